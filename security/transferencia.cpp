// The transfer query and its run.
#include "security/transferencia.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/rutas.h"
#include "foundation/secseg.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QHash>
#include <QSet>
#include <QStringList>
#include <algorithm>
#include <cmath>
#include <optional>
#include <utility>
#include <vector>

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

namespace {

// The table of a transfer in progress: a head row (Fila 0) with the request,
// when and where it began and how many rows it had, and one row per access
// row still to move (Fila its row in SecSeg, with the client it held).
const char kTablaPendiente[] = "TransferenciaPendiente";

QString rutaMarca() { return foundation::app().RutaBase + QStringLiteral(".traspaso"); }

// The hold on the mark of the transfer this process runs.
files::HeldFile& marca() {
  static files::HeldFile* held = new files::HeldFile;
  return *held;
}

struct Cabecera {
  QString origen, destino, inicio, equipo;
  QList<int> sectores;
  long total = 0;
};

struct Fila {
  qint64 fila = 0;       // the row in SecSeg
  qint64 pendiente = 0;  // its row in TransferenciaPendiente
  QString empresa, delegacion;
};

// The rows of one client, in the order they were found.
using Cliente = QList<Fila>;

bool hayTabla(db::Database& base) { return base.TableDefs().contains(QLatin1String(kTablaPendiente)); }

void crearTabla(db::Database& base) {
  if (hayTabla(base)) return;
  db::TableDef t = base.CreateTableDef(QLatin1String(kTablaPendiente));
  t.Fields().Append(t.CreateField(QStringLiteral("Fila"), db::dbDouble));
  for (const char* campo : {"Empresa", "Delegacion", "Origen", "Destino"})
    t.Fields().Append(t.CreateField(QLatin1String(campo), db::dbMemo));
  for (const char* campo : {"Sectores", "Inicio", "Equipo"})
    t.Fields().Append(t.CreateField(QLatin1String(campo), db::dbText));
  t.Fields().Append(t.CreateField(QStringLiteral("Total"), db::dbDouble));
  base.TableDefs().Append(t);
}

QString textoDe(const base::Variant& v) { return v.isNull() ? QString() : v.text(); }

// A key as the database's collation tells keys apart: case aside, each
// character (accents kept) lowered as the collation lowers it, so "Alfa"
// and "ALFA" are one client and "Alfa" and "Álfa" two.
QString claveComoLaBase(const QString& clave) {
  QString out = clave;
  for (QChar& c : out)
    if (!c.isSurrogate()) c = c.toLower();
  return out;
}

// A client's key as the database compares it.
std::pair<QString, QString> clienteDe(const Fila& f) {
  return {claveComoLaBase(f.empresa), claveComoLaBase(f.delegacion)};
}

// Groups rows by client, a client where its first row was found.
QList<Cliente> porCliente(const QList<Fila>& filas) {
  QList<Cliente> clientes;
  QHash<std::pair<QString, QString>, qsizetype> donde;
  for (const Fila& f : filas) {
    const auto clave = clienteDe(f);
    const auto it = donde.constFind(clave);
    if (it != donde.constEnd()) {
      clientes[*it] << f;
    } else {
      donde.insert(clave, clientes.size());
      clientes << Cliente{f};
    }
  }
  return clientes;
}

// What is written down of a transfer; nothing when no head row is there.
std::optional<std::pair<Cabecera, QList<Fila>>> leerPendiente(db::Database& base) {
  if (!hayTabla(base)) return std::nullopt;
  std::optional<Cabecera> cabecera;
  QList<Fila> filas;
  db::PreparedStatement(base, QStringLiteral("SELECT rowid, Fila, Empresa, Delegacion, Origen, Destino, Sectores, "
                                             "Inicio, Equipo, Total FROM TransferenciaPendiente ORDER BY rowid"))
      .ReadRows({}, [&](const std::vector<base::Variant>& v) {
        const qint64 fila = v[1].isNull() ? 0 : qint64(v[1].toDouble());
        if (fila == 0) {
          Cabecera c{textoDe(v[4]), textoDe(v[5]), textoDe(v[7]), textoDe(v[8]), {},
                     v[9].isNull() ? 0 : long(v[9].toDouble())};
          for (const QString& s : textoDe(v[6]).split(QLatin1Char(','), Qt::SkipEmptyParts)) c.sectores << s.toInt();
          cabecera = c;
        } else {
          filas << Fila{fila, qint64(v[0].toDouble()), textoDe(v[2]), textoDe(v[3])};
        }
        return true;
      });
  if (!cabecera) return std::nullopt;
  return std::pair(*cabecera, filas);
}

// Writes the request and its rows down, in one transaction of its own:
// before it commits nothing is pending, after it everything is.
void anotar(db::Database& base, const Cabecera& c, QList<Fila>& filas) {
  db::TransactionGuard t(base);
  crearTabla(base);
  QStringList sectores;
  for (int s : c.sectores) sectores << QString::number(s);
  base.Execute(QStringLiteral("INSERT INTO TransferenciaPendiente (Fila, Origen, Destino, Sectores, Inicio, Equipo, "
                              "Total) VALUES (0, ?, ?, ?, ?, ?, ?)"),
               {c.origen, c.destino, sectores.join(QLatin1Char(',')), c.inicio, c.equipo, double(c.total)});
  db::PreparedStatement alta(
      base, QStringLiteral("INSERT INTO TransferenciaPendiente (Fila, Empresa, Delegacion) VALUES (?, ?, ?)"));
  for (Fila& f : filas) {
    alta.Execute({double(f.fila), f.empresa, f.delegacion});
    f.pendiente = alta.LastRowId();
  }
  t.commit();
}

// Why a step was refused; when another connection held the database past
// the wait, also who holds it and for how long it was waited for.
QString motivo(const base::ErrorTrap& trap, const db::Database& base) {
  return trap.description() + (db::isLockRefusal(trap.number()) ? foundation::BaseEnUso(base.QueryTimeout()) : QString());
}

struct Avance {
  long cambiadas = 0;
  QString detenida;
  bool quedanPendientes = false;
};

// Moves the clients written down, a batch of whole clients per transaction,
// each batch taking its rows off the table; the last one clears it.
Avance mover(db::Database& base, const Cabecera& c, const QList<Fila>& filas, const std::function<void(int)>& barra,
             const TransferBatching& lotes) {
  Avance a;
  const QList<Cliente> clientes = porCliente(filas);
  QStringList columnas;
  for (int s : c.sectores) columnas << foundation::ColumnaSGD(s);
  base::ErrorTrap trap;
  const int porLote = std::max(1, lotes.clientsPerBatch);
  qsizetype hechos = 0;
  do {
    const qsizetype fin = std::min(clientes.size(), hechos + porLote);
    const bool ultimo = fin == clientes.size();
    long cambiadas = 0;
    if (!trap.run([&] {
          db::TransactionGuard t(base);
          db::PreparedStatement leer(base, QStringLiteral("SELECT Empresa, Delegacion, ") +
                                               columnas.join(QStringLiteral(", ")) +
                                               QStringLiteral(" FROM SecSeg WHERE rowid = ?"));
          QList<db::PreparedStatement> escribir;
          for (const QString& col : columnas)
            escribir << db::PreparedStatement(base, QStringLiteral("UPDATE SecSeg SET %1 = ? WHERE rowid = ?").arg(col));
          db::PreparedStatement quitar(base, QStringLiteral("DELETE FROM TransferenciaPendiente WHERE rowid = ?"));
          for (qsizetype i = hechos; i < fin; ++i) {
            for (const Fila& f : clientes[i]) {
              std::vector<base::Variant> ahora;
              leer.ReadRows({double(f.fila)}, [&](const std::vector<base::Variant>& v) {
                ahora = v;
                return false;
              });
              // Still this client's row: a row deleted, or given to another
              // client on its number, is left.
              bool movida = false;
              if (!ahora.empty() && textoDe(ahora[0]) == f.empresa && textoDe(ahora[1]) == f.delegacion) {
                for (qsizetype k = 0; k < columnas.size(); ++k) {
                  const base::Variant& v = ahora[std::size_t(k) + 2];
                  if (v.isNull() || v.text() != c.origen) continue;
                  if (escribir[k].Execute({c.destino, double(f.fila)}) > 0) movida = true;
                }
              }
              if (movida) ++cambiadas;
              if (!ultimo) quitar.Execute({double(f.pendiente)});
            }
          }
          if (ultimo) base.Execute(QStringLiteral("DELETE FROM TransferenciaPendiente"));
          t.commit();
        })) {
      a.detenida = motivo(trap, base);
      break;
    }
    a.cambiadas += cambiadas;
    hechos = fin;
    if (barra) barra(clientes.isEmpty() ? 100 : int(std::lround(hechos * 100.0 / clientes.size())));
  } while (hechos < clientes.size());
  if (!a.detenida.isEmpty()) {
    // The rest is not moved: taken off the table, or, when even that is
    // refused, left for the next start to finish.
    a.quedanPendientes = !base::ErrorTrap().run([&] {
      db::TransactionGuard t(base);
      base.Execute(QStringLiteral("DELETE FROM TransferenciaPendiente"));
      t.commit();
    });
  }
  return a;
}

void soltarMarca() {
  marca().close();
  base::ErrorTrap trap;
  const QString ruta = rutaMarca();
  if (trap.value([&] { return files::fileExists(ruta) && !files::isHeld(ruta); }, false))
    trap.run([&] { files::removeFile(ruta); });
}

// Takes the mark for this process; false when another holds it.
bool tomarMarca(QString* porque) {
  base::ErrorTrap trap;
  if (trap.run([&] { marca().open(rutaMarca()); })) return true;
  if (porque)
    *porque = trap.number() == 70
                  ? QString::fromUtf8("Otro puesto está traspasando clientes ahora: espere a que termine.")
                  : QString::fromUtf8("No se pudo escribir la marca del traspaso %1 (%2). No se ha cambiado nada.")
                        .arg(foundation::RutaParaMostrar(rutaMarca()), trap.description());
  return false;
}

// The first `limite` rows in the query's order, and every later row of a
// client they reached: a client moves whole or not at all. A client is
// told by its key as the database compares it, so access rows that spell
// it in another case (as another program or an import can leave them) go
// with it.
QList<Fila> hastaElLimite(const QList<Fila>& filas, long limite) {
  QSet<std::pair<QString, QString>> alcanzados;
  QList<Fila> dentro;
  long leidas = 0;
  for (const Fila& f : filas) {
    const auto cliente = clienteDe(f);
    if (leidas++ < limite) alcanzados.insert(cliente);
    if (alcanzados.contains(cliente)) dentro << f;
  }
  return dentro;
}

QString nombreGestor(const QString& g) { return g == QLatin1String("?") ? QStringLiteral("Sin Gestor") : g; }

}  // namespace

ResultadoTransferencia Transferir(const PeticionTransferencia& p, const std::function<void(int)>& barra,
                                  const TransferBatching& lotes) {
  foundation::AppState& s = foundation::app();
  ResultadoTransferencia r;
  QString porque;
  if (!tomarMarca(&porque)) {
    r.rehusada = porque;
    return r;
  }
  // A transfer cut before is finished before this one reads its rows.
  r.anterior = FinishCutTransfer(barra, lotes);
  // The limit is applied to the rows gathered, not by the query: a limit
  // that ends between two access rows of a client would leave him with a
  // sector under each manager.
  PeticionTransferencia sinLimite = p;
  sinLimite.limite = 0;
  db::Params params;
  const QString sql = ConsultaTransferencia(sinLimite, params);
  base::ErrorTrap trap;
  QList<Fila> filas;
  if (!trap.run([&] {
        db::Recordset rs = s.BaseDatos.OpenRecordset(sql, db::dbOpenDynaset, params);
        for (; !rs.EOF(); rs.MoveNext()) {
          filas << Fila{rs.RowId(), 0, textoDe(rs["Empresa"].Value()), textoDe(rs["Delegacion"].Value())};
          if (barra && filas.size() % 1000 == 0) barra(0);
        }
        rs.Close();
      })) {
    soltarMarca();
    // Held by another connection, nothing could be read: that is said as
    // such, not as a query that found nothing.
    if (db::isLockRefusal(trap.number()))
      r.rehusada = QString::fromUtf8("No se ha traspasado ningún cliente: ") + motivo(trap, s.BaseDatos);
    else
      r.error = trap.description();
    return r;
  }
  r.abierta = true;
  if (p.limite > 0) filas = hastaElLimite(filas, p.limite);
  r.filas = long(filas.size());
  if (!filas.isEmpty()) {
    // The time is written with its numbers only: the same under every locale.
    const Cabecera c{p.origen,   p.destino, base::wallClock().toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                     foundation::NombreOrdenador(), p.sectores, r.filas};
    if (!trap.run([&] { anotar(s.BaseDatos, c, filas); })) {
      r.detenida = motivo(trap, s.BaseDatos);
    } else {
      const Avance a = mover(s.BaseDatos, c, filas, barra, lotes);
      r.cambiadas = a.cambiadas;
      r.detenida = a.detenida;
      r.quedanPendientes = a.quedanPendientes;
    }
  }
  if (barra) barra(100);
  soltarMarca();
  return r;
}

QString FinishCutTransfer(const std::function<void(int)>& barra, const TransferBatching& lotes) {
  foundation::AppState& s = foundation::app();
  if (s.RutaBase.isEmpty() || !s.BaseDatos.isOpen()) return QString();
  base::ErrorTrap trap;
  const auto pendiente = trap.value([&] { return leerPendiente(s.BaseDatos); },
                                    std::optional<std::pair<Cabecera, QList<Fila>>>());
  // Without a head row nothing was written down (a run cut before its rows
  // were, or one that ended): a mark nobody holds is only left over.
  if (!pendiente) {
    if (!marca().isOpen()) soltarMarca();
    return QString();
  }
  // This process holds the mark for the transfer it is starting; any
  // other holder is a transfer still running, which finishes it itself.
  const bool propia = marca().isOpen();
  if (!propia && !tomarMarca(nullptr)) return QString();
  const auto& [c, filas] = *pendiente;
  QString aviso = QString::fromUtf8("El último traspaso de clientes (de %1 a %2, empezado el %3 en %4) no terminó: "
                                    "faltaban %5 de sus %6 registros.\r")
                      .arg(nombreGestor(c.origen), c.destino, c.inicio, c.equipo)
                      .arg(filas.size())
                      .arg(c.total);
  const Avance a = mover(s.BaseDatos, c, filas, barra, lotes);
  if (!propia) soltarMarca();
  if (!a.detenida.isEmpty()) {
    aviso += QString::fromUtf8("No se pudo terminar ahora (%1): se traspasaron %2 registros más. %3")
                 .arg(a.detenida)
                 .arg(a.cambiadas)
                 .arg(a.quedanPendientes ? QString::fromUtf8("Se intentará en el próximo inicio.")
                                         : QString::fromUtf8("Los demás clientes no se han traspasado."));
    return aviso;
  }
  return aviso + QString::fromUtf8("Se ha terminado ahora: se traspasaron %1 registros más.").arg(a.cambiadas);
}

void FinishCutTransferAtStart() {
  const QString aviso = FinishCutTransfer();
  if (!aviso.isEmpty()) ui::MsgBox(aviso, ui::vbOKOnly + ui::vbExclamation);
}

QStringList ValoresLista(const QString& origen) {
  QStringList out;
  const qsizetype guion = origen.indexOf(QLatin1Char('-'));
  if (guion <= 0) return out;
  const QString campo = corchetes(origen.mid(guion + 1));
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
        // client rows: administrator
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
  QString t = r.anterior.isEmpty() ? QString() : r.anterior + QStringLiteral("\r\r");
  t += QStringLiteral("Se traspasaron : ") + QString::number(r.cambiadas) + QStringLiteral(" registros.");
  if (!r.detenida.isEmpty())
    t += QString::fromUtf8("\rEl traspaso se detuvo: ") + r.detenida +
         (r.quedanPendientes ? QString::fromUtf8(" Los demás clientes se traspasarán en el próximo inicio.")
                             : QString::fromUtf8(" Los demás clientes no se han traspasado."));
  return t;
}

}  // namespace security
