// The record editor's save; see entrysave.h.
#include "designer/entrysave.h"

#include "designer/editorescelda.h"
#include "designer/newentry.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <cmath>

namespace designer {

namespace {

using namespace foundation;

constexpr double kMayorCodigo = 922337203685477.0;  // the largest a number field holds
constexpr int kTablaQueFalta = 3078;
constexpr int kBorradoPorOtro = 3167;

const char* const kNumeroInvalido = "El numero introducido, no es valido.";
const char* const kApartadoBorrado =
    "No es posible guardar el registro: el apartado \"%1\" ya no existe, lo ha borrado otro puesto.";

db::Recordset abrirPorClave(db::Database& base, const QString& tabla, qint64 clave) {
  return base.OpenRecordset(QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(bracketed(tabla)),
                            db::dbOpenDynaset, {base::Variant(double(clave))});
}

// One value to store, read and checked before anything is written.
struct Valor {
  QString campo;
  base::Variant valor;
  std::optional<qint64> codigoPropuesto{};  // a new entry's running code
};

// An agenda date of the entry: the row it is on, and its date as typed and
// as stored.
struct Agenda {
  int fila;
  int columna;
  QString campo;
  base::Date nueva;
  base::Variant guardada;
};

}  // namespace

std::optional<ClientNow> FindClientNow(db::Database& database, qint64 row, const QString& company,
                                       const QString& branch) {
  db::Recordset cli =
      row >= 0 ? database.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes WHERE rowid = ?"),
                                        db::dbOpenSnapshot, {base::Variant(double(row))})
               : database.OpenRecordset(
                     QStringLiteral("SELECT Empresa, Delegacion FROM Clientes WHERE Empresa = ? AND Delegacion = ?"),
                     db::dbOpenSnapshot, {company, branch});
  if (cli.EOF()) return std::nullopt;
  return ClientNow{cli[QStringLiteral("Empresa")].Value().text(), cli[QStringLiteral("Delegacion")].Value().text()};
}

QString ClientGoneText(const QString& company, const QString& branch) {
  return QString::fromUtf8(
             "No es posible guardar el registro: el cliente %1 (%2) ya no existe, lo ha borrado otro puesto.")
      .arg(company, branch);
}

QString ClientRenamedText(const QString& company, const QString& branch, const ClientNow& now) {
  return QString::fromUtf8("Otro puesto ha cambiado el nombre del cliente %1 (%2): ahora es %3 (%4). El registro se "
                           "ha guardado con el nombre nuevo.")
      .arg(company, branch, now.company, now.branch);
}

EntrySaveResult EntrySave::run() {
  EntrySaveResult result;
  result.company = in_.company;
  result.branch = in_.branch;
  const ApartadoPerfil tab{*in_.profile, in_.sector, in_.tab};
  const bool nuevo = !in_.key.has_value();
  const bool hecho = in_.done;
  const QString tabla = tab.tabla();
  db::Database& base = in_.database;

  const auto rechazo = [&](const QString& texto, int error = 0) {
    result.outcome = EntrySaveResult::Outcome::Refused;
    result.message = texto;
    result.error = error;
    return result;
  };
  // Why the entry could not be stored: its tab gone with its table, or the
  // database's own reason.
  const auto noGuardado = [&](const base::ErrorTrap& trap) {
    if (trap.number() == kTablaQueFalta) return rechazo(QString::fromUtf8(kApartadoBorrado).arg(tab.nombre()), trap.number());
    return rechazo(QStringLiteral("No es posible guardar el registro: ") +
                       (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description()),
                   trap.number());
  };

  // An edited entry is written through the set the editor opened it with
  // (by its key); a new one is added through an empty set of the table.
  db::Recordset rs = in_.record;
  if (nuevo) {
    base::ErrorTrap trap;
    if (!trap.run([&] { rs = abrirPorClave(base, tabla, -1); })) return noGuardado(trap);
  }
  // The set reads its table at its first use: a table another workstation
  // dropped with its tab fails here.
  {
    base::ErrorTrap trap;
    if (!trap.run([&] { (void)rs.Fields().contains(QStringLiteral("Empresa")); })) return noGuardado(trap);
  }

  // Every value read and checked first.
  QList<Valor> valores;
  QStringList mostrados;
  base::Variant fechaNuevaRegistro, fechaGuardadaRegistro;
  QString campoFecha;
  QList<Agenda> agenda;
  for (int i = 0; i < int(in_.rows.size()); ++i) {
    const EntryRow& fila = in_.rows[size_t(i)];
    const ColumnaPerfil col = tab.columna(fila.column);
    const QString& campo = fila.field;
    const QString& texto = fila.text;
    if (campo.isEmpty()) continue;
    mostrados << campo;
    // A column the table lacks would take the value nowhere: nothing is
    // stored rather than part of what was typed.
    if (!rs.Fields().contains(campo))
      return rechazo(QString::fromUtf8("No es posible guardar el registro: la tabla %1 no tiene el campo %2 de la "
                                       "columna \"%3\".")
                         .arg(tabla, campo, col.titulo()));
    switch (col.tipo()) {
      case tipo_columna::Casilla:
        valores.push_back({campo, fila.boxEmpty ? QStringLiteral("0") : QStringLiteral("1")});
        break;
      case tipo_columna::Numero:
        if (col.esCodigo()) {
          if (texto.size() < 2) break;
          const QString prefijo = col.param(item_numero::Prefijo);
          const QString numero = !prefijo.isEmpty() && texto.startsWith(prefijo) ? texto.mid(prefijo.size()) : texto;
          const double n = base::Val(numero);
          if (!std::isfinite(n) || std::fabs(n) > kMayorCodigo) return rechazo(QString::fromUtf8(kNumeroInvalido));
          Valor v{campo, base::Variant(base::Currency::fromDouble(n))};
          if (nuevo) v.codigoPropuesto = qint64(n);
          valores.push_back(v);
        } else {
          double n;
          if (!LeerNumero(texto, n)) return rechazo(QString::fromUtf8(kNumeroInvalido));
          valores.push_back({campo, base::Variant(base::Currency::fromDouble(n))});
        }
        break;
      case tipo_columna::Fecha: {
        base::Date d;
        if (!base::parseDate(texto, d)) break;
        if (hecho) {
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1);
        } else if (d.second() == 1) {
          // Reopened: seconds 02, kept in the grid as the user sees it.
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 2);
          result.cells.push_back({i, d.general()});
        }
        valores.push_back({campo, base::Variant(d)});
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) {
          fechaNuevaRegistro = base::Variant(d);
          campoFecha = campo;
        }
        if (col.esAgenda()) agenda.push_back({i, fila.column, campo, d, base::Variant::null()});
        break;
      }
      case tipo_columna::Anual: {
        base::Date d;
        if (!FechaAnualGuardada(texto, d)) break;
        valores.push_back({campo, base::Variant(d)});
        break;
      }
      case tipo_columna::Documentos:
        if (nuevo) valores.push_back({campo, QStringLiteral("?")});
        break;
      default: valores.push_back({campo, texto.isEmpty() ? QStringLiteral("?") : texto}); break;
    }
  }

  // The entry written, in one transaction with the codes it takes. An
  // edited entry's stored dates, which its calendar items are found by, are
  // read inside it, after Edit: as they are now, and nobody can change them
  // before the commit.
  qint64 clave = nuevo ? -1 : *in_.key;
  // A new entry belongs to the client as it is when the entry is written:
  // found again inside the transaction, so that no rename or deletion by
  // another workstation can come between the check and the write.
  bool clienteBorrado = false;
  QString empresaAhora = in_.company, delegacionAhora = in_.branch;
  {
    base::ErrorTrap trap;
    const bool escrito = trap.run([&] {
      db::TransactionGuard transaccion(base);
      if (nuevo) {
        const std::optional<ClientNow> cli = FindClientNow(base, in_.clientRow, in_.company, in_.branch);
        if (!cli) {
          clienteBorrado = true;
          return;  // rolled back: nothing written
        }
        empresaAhora = cli->company;
        delegacionAhora = cli->branch;
        // The table as it is now, with any column another workstation added
        // since the editor opened.
        rs = abrirPorClave(base, tabla, -1);
        rs.AddNew();
        rs[QStringLiteral("Empresa")].setValue(empresaAhora);
        rs[QStringLiteral("Delegacion")].setValue(delegacionAhora);
      } else {
        rs.Edit();
        auto guardado = [&](const QString& campo) {
          base::ErrorTrap lectura;
          return lectura.value([&] { return rs[campo].Value(); }, base::Variant::null());
        };
        if (!campoFecha.isEmpty()) fechaGuardadaRegistro = guardado(campoFecha);
        for (Agenda& a : agenda) a.guardada = guardado(a.campo);
      }
      for (const Valor& v : valores) {
        base::Variant valor = v.valor;
        if (v.codigoPropuesto)
          valor = base::Variant(base::Currency::fromDouble(double(ConfirmarNumero(base, *v.codigoPropuesto, v.campo, tabla))));
        rs[v.campo].setValue(valor);
      }
      if (nuevo) UnshownColumns(base, rs.Fields(), tabla, in_.sector, in_.tab, mostrados).fill(rs);
      rs.Update();
      if (nuevo) {
        rs.setBookmark(rs.LastModified());
        clave = rs.RowId();
      }
      transaccion.commit();
    });
    if (!escrito) {
      base::ErrorTrap cancelar;
      cancelar.run([&] {
        if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
      });
      if (!nuevo && trap.number() == kBorradoPorOtro) {
        // Deleted by another workstation since the editor opened it.
        result.outcome = EntrySaveResult::Outcome::EntryGone;
        result.message = QString::fromUtf8(kEntryGoneText);
        result.error = trap.number();
        return result;
      }
      return noGuardado(trap);
    }
    if (clienteBorrado) return rechazo(ClientGoneText(in_.company, in_.branch));
  }
  result.outcome = EntrySaveResult::Outcome::Stored;
  result.key = clave;
  if (empresaAhora != in_.company || delegacionAhora != in_.branch) {
    result.message = ClientRenamedText(in_.company, in_.branch, {empresaAhora, delegacionAhora});
    result.company = empresaAhora;
    result.branch = delegacionAhora;
  }

  // Stored: the calendar items of the agenda dates follow.
  if (in_.notices) {
    const bool fechaMovida = !nuevo && !fechaGuardadaRegistro.isNull() && fechaNuevaRegistro != fechaGuardadaRegistro;
    for (const Agenda& a : agenda) {
      AvisoOutlook aviso;
      aviso.sector = in_.sector;
      aviso.apartado = quint8(in_.tab);
      aviso.empresa = result.company;
      aviso.delegacion = result.branch;
      aviso.columna = a.columna;
      aviso.nuevaFechaRegistro = fechaNuevaRegistro;
      // The items carry the entry's stored Fecha: that is how they are found.
      aviso.fechaRegistro = nuevo || fechaGuardadaRegistro.isNull() ? fechaNuevaRegistro : fechaGuardadaRegistro;
      if (hecho) {
        aviso.modo = 3;
        aviso.nuevaFecha = base::Variant(base::Date::today());
        aviso.vencimiento = nuevo || a.guardada.isNull() ? base::Variant(a.nueva) : a.guardada;
      } else {
        if (nuevo || a.guardada.isNull() || a.guardada.toDate().second() == 1) continue;
        if (a.guardada.toDate() == a.nueva && !fechaMovida) continue;
        aviso.modo = 0;
        aviso.nuevaFecha = base::Variant(a.nueva);
        aviso.vencimiento = a.guardada;
      }
      result.calendar.push_back(aviso);
    }
  }

  // Catalogue levels shown in the first level's cell hide their own columns.
  if (!nuevo) {
    for (const EntryRow& fila : in_.rows) {
      const ColumnaPerfil col = tab.columna(fila.column);
      if (!col.esProducto() || col.param(item_lista::Origen).isEmpty() || !col.paramMarca(item_lista::UnaColumna) ||
          col.nivelProducto() == 0 || col.nivelProducto() < 0)
        continue;
      base::ErrorTrap trap;
      trap.run([&] {
        QString& d = in_.profile->DefColumnas(col.s, col.t, col.c);
        d = CambiarDato(d, item_disposicion::Mostrada, QStringLiteral("0"));
      });
    }
  }
  return result;
}

}  // namespace designer
