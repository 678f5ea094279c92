// The transfer query and its run.
#include "security/transferencia.h"

#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

#include <QStringList>
#include <cmath>

namespace security {

namespace {

QString corchetes(const QString& nombre) {
  // A name holding a bracket cannot be written as one; the query then
  // names a column no table has, and opening it fails.
  if (nombre.contains(QLatin1Char(']')) || nombre.contains(QLatin1Char('[')))
    return QStringLiteral("[?nombre no valido?]");
  return QLatin1Char('[') + nombre + QLatin1Char(']');
}

}  // namespace

QString ConsultaTransferencia(const PeticionTransferencia& p, db::Params& params) {
  const FiltroTransferencia& f = p.filtro;
  const bool conFiltro = f.tipo != FiltroTransferencia::Ninguno;
  QString sql = QStringLiteral("SELECT DISTINCTROW ");
  if (p.limite > 0) sql += QStringLiteral("Top %1 ").arg(p.limite);
  sql += QStringLiteral("[SecSeg].* FROM [SecSeg]");
  if (conFiltro)
    sql += QStringLiteral(
        " INNER JOIN [Clientes] ON ([SecSeg].[Empresa] = [Clientes].[Empresa] and [SecSeg].[Delegacion] = "
        "[Clientes].[Delegacion])");
  QStringList terminos;
  for (int s : p.sectores) {
    terminos << QStringLiteral("[SecSeg].[%1] = ?").arg(foundation::ColumnaSGD(s));
    params << p.origen;
  }
  sql += QStringLiteral(" Where (") + (terminos.isEmpty() ? QStringLiteral("1 = 0") : terminos.join(" or ")) +
         QLatin1Char(')');
  const QString col = QStringLiteral("[Clientes].") + corchetes(f.columna);
  switch (f.tipo) {
    case FiltroTransferencia::Ninguno: break;
    case FiltroTransferencia::Texto:
      sql += QStringLiteral(" and ") + col + QStringLiteral(" Like ?");
      params << f.patron;
      break;
    case FiltroTransferencia::Fechas:
      // Whole days: a stored time of day on the last day still counts.
      sql += QStringLiteral(" and ") + col + QStringLiteral(" >= ? and ") + col + QStringLiteral(" < ?");
      params << std::floor(f.desde) << std::floor(f.hasta) + 1;
      break;
    case FiltroTransferencia::Numeros:
      sql += QStringLiteral(" and ") + col + QStringLiteral(" Between ? And ?");
      params << f.desde << f.hasta;
      break;
    case FiltroTransferencia::Casilla:
      // A ticked box is stored as True (-1) or 1: any value but 0 is ticked.
      sql += QStringLiteral(" and ") + (f.marcada ? col + QStringLiteral(" <> 0")
                                                  : QStringLiteral("(") + col + QStringLiteral(" = 0 or ") + col +
                                                        QStringLiteral(" Is Null)"));
      break;
  }
  return sql + QLatin1Char(';');
}

ResultadoTransferencia Transferir(const PeticionTransferencia& p, const std::function<void(int)>& barra,
                                  const std::function<void()>& antesDeGuardar) {
  foundation::AppState& s = foundation::app();
  ResultadoTransferencia r;
  db::Params params;
  const QString sql = ConsultaTransferencia(p, params);
  base::ErrorTrap trap;
  db::Recordset rs;
  // Each row by its bookmark and the client key it held: the bookmark is
  // the row's number, which SQLite gives to the next row added once the
  // row is deleted.
  struct Fila {
    QByteArray marca;
    QString empresa, delegacion;
  };
  QList<Fila> marcas;
  const auto clave = [&] { return std::pair(rs["Empresa"].Value().text(), rs["Delegacion"].Value().text()); };
  if (!trap.run([&] {
        rs = s.BaseDatos.OpenRecordset(sql, db::dbOpenDynaset, params);
        while (!rs.EOF()) {
          const auto [empresa, delegacion] = clave();
          marcas << Fila{rs.Bookmark(), empresa, delegacion};
          rs.MoveNext();
        }
      })) {
    r.error = trap.description();
    return r;
  }
  r.abierta = true;
  r.filas = long(marcas.size());
  // One sector of the current row: read under the Edit, and written only
  // while the row is still the client's and still names the source. A row
  // that another workstation moved or gave to another client meanwhile is
  // left as it is; a change made between the read and
  // the write makes the Update refuse (3197), and the sector is read again
  // once, so a row moved by then is left, not reported as a failure.
  enum class Paso { Movido, Dejado, Fallo };
  const auto moverSector = [&](const Fila& fila, const QString& col) {
    for (int intento = 0;; ++intento) {
      base::ErrorTrap paso;
      bool toca = false;
      if (paso.run([&] {
            rs.setBookmark(fila.marca);
            rs.Edit();
            const base::Variant v = rs[col].Value();
            toca = !v.isNull() && v.text() == p.origen && clave() == std::pair(fila.empresa, fila.delegacion);
            if (!toca) {
              rs.CancelUpdate();
              return;
            }
            if (antesDeGuardar) antesDeGuardar();
            rs[col].setValue(p.destino);
            rs.Update();
          }))
        return toca ? Paso::Movido : Paso::Dejado;
      base::ErrorTrap().run([&] {
        if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
      });
      if (paso.number() != 3197 || intento > 0) return Paso::Fallo;
    }
  };
  for (int i = 0; i < marcas.size(); ++i) {
    bool cambiada = false;
    for (int sector : p.sectores) {
      switch (moverSector(marcas[i], foundation::ColumnaSGD(sector))) {
        case Paso::Movido: cambiada = true; break;
        case Paso::Dejado: break;
        case Paso::Fallo: ++r.fallos; break;
      }
    }
    if (cambiada) ++r.cambiadas;
    if (barra) barra(int(std::lround((i + 1) * 100.0 / marcas.size())));
  }
  return r;
}

QStringList ValoresLista(const QString& origen) {
  QStringList out;
  const qsizetype guion = origen.indexOf(QLatin1Char('-'));
  if (guion <= 0) return out;
  const QString campo = corchetes(origen.mid(guion + 1));
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
        QStringLiteral("SELECT DISTINCT %1 FROM %2 ORDER BY %1 ASC;").arg(campo, corchetes(origen.left(guion))),
        db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) {
      const base::Variant v = rs[0].Value();
      if (!v.isNull()) out << v.text();
    }
  });
  return out;
}

QString TextoFinTransferencia(const ResultadoTransferencia& r) {
  QString t = QStringLiteral("Se traspasaron : ") + QString::number(r.cambiadas) + QStringLiteral(" registros.");
  if (r.fallos)
    t += QStringLiteral("\r") + QString::number(r.fallos) +
         QStringLiteral(" cambios no se pudieron guardar (otro puesto puede estar usando esos registros).");
  return t;
}

}  // namespace security
