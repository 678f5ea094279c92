// The communication register's work; see registration.h.
#include "reports/registration.h"

#include "designer/editorescelda.h"
#include "designer/newentry.h"
#include "foundation/codigos.h"
#include "foundation/modelodescriptores.h"
#include "foundation/clientrenames.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "reports/consulta.h"
#include "reports/definiciones.h"

#include <QRandomGenerator>
#include <QSet>
#include <algorithm>
#include <cmath>
#include <optional>

namespace reports {

namespace {

using namespace foundation;

constexpr int kMaximoFallosMostrados = 10;

const char* const kNumeroInvalido = "El numero introducido, no es valido.";
const char* const kErrorRelaciones = "Hay un error en los campos de relaciónes.";

QString dosCifras(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

// Halves to even, as the system rounds.
int redondear(double x) { return int(std::nearbyint(x)); }

// "hh:mm" as hours and minutes, minutes past the hour carried into it;
// false when it is no time of day.
bool leerJornada(const QString& jornada, int& hora, int& minutos) {
  if (!designer::readWorkingDay(jornada, hora, minutos)) return false;
  hora += minutos / 60;
  minutos %= 60;
  return hora <= 23;
}

// One value the entries take, read from the grid once.
struct Valor {
  QString campo;
  enum Clase { Fijo, Codigo, Agenda } clase = Fijo;
  base::Variant valor;  // Codigo: the number shown; Agenda: the grid's date
};

// What the access table says of one client for tab (s, t): whether it still
// has its row there, and the manager's level as the record grid gives it: 2
// when he manages the client's sector, else the client's level for the tab
// (0 when none is written).
struct Acceso {
  bool fila = false;
  int nivel = 0;
};
Acceso accesoCliente(db::Database& base, const QString& gestor, const Esquema& esquema, const QString& empresa,
                     const QString& delegacion, int s, int t) {
  Acceso acceso;
  const QString secseg = esquema.tabla(QStringLiteral("SecSeg"));
  if (secseg.isEmpty()) return acceso;
  const QString sgd = esquema.campo(secseg, QStringLiteral("SGD") + dosCifras(s));
  const QString spp = esquema.campo(secseg, QStringLiteral("SPP") + dosCifras(s) + dosCifras(t));
  QStringList columnas{QStringLiteral("1 AS [Hay]")};
  if (!sgd.isEmpty()) columnas << bracketed(sgd);
  if (!spp.isEmpty()) columnas << bracketed(spp);
  // client rows: shown client
  db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 WHERE [Empresa] = ? AND [Delegacion] = ?")
                                            .arg(columnas.join(QStringLiteral(", ")), bracketed(secseg)),
                                        db::dbOpenSnapshot, {empresa, delegacion});
  for (; !rs.EOF(); rs.MoveNext()) {
    acceso.fila = true;
    if (acceso.nivel >= 2) continue;
    if (!sgd.isEmpty()) {
      const base::Variant jefe = rs[sgd].Value();
      if (!jefe.isNull() && jefe.text() == gestor) acceso.nivel = 2;
    }
    if (acceso.nivel < 2 && !spp.isEmpty()) {
      const base::Variant v = rs[spp].Value();
      if (!v.isNull()) acceso.nivel = std::max(acceso.nivel, int(base::Val(v.text())));
    }
  }
  rs.Close();
  return acceso;
}

// The client a result row names, as it is now. The report read the key
// with the renames' mark taken before its rows: the client is the row that
// held that key then, which is the row of the first rename (or deletion)
// since the mark that starts from the key, or else the row that holds the
// key now. No such record and no row with the key: a program that records
// neither changed the key (or deleted the client), which is said as a change,
// never as the deletion the program records.
ClientNow clienteAhora(db::Database& base, const QString& empresa, const QString& delegacion, qint64 marca) {
  ClientSeen visto;
  visto.renames = marca;
  if (base.TableDefs().contains(QLatin1String(kTablaRenombres))) {
    db::Recordset rs = base.OpenRecordset(
        QStringLiteral("SELECT TOP 1 Fila FROM RenombreCliente WHERE rowid > ? AND EmpresaAntes = ? AND "
                       "DelegacionAntes = ? ORDER BY rowid"),
        db::dbOpenSnapshot, {base::Variant(double(marca)), empresa, delegacion});
    if (!rs.EOF()) visto.row = qint64(rs.Fields(0).Value().toDouble());
    rs.Close();
  }
  ClientNow ahora = FindClientNow(base, empresa, delegacion, visto);
  if (visto.row < 0 && ahora.state == ClientNow::State::Deleted) ahora.state = ClientNow::State::Replaced;
  return ahora;
}

// The result fields that hold the client key (-1 when none does).
void columnasClave(const QStringList& campos, int& empresa, int& delegacion) {
  empresa = delegacion = -1;
  for (int i = 0; i < campos.size(); ++i) {
    const QString campo = Descriptor::de(campos[i]).campo;
    if (empresa < 0 && campo.compare(QLatin1String("Empresa"), Qt::CaseInsensitive) == 0) empresa = i;
    if (delegacion < 0 && campo.compare(QLatin1String("Delegacion"), Qt::CaseInsensitive) == 0) delegacion = i;
  }
}

QString clave(const QString& empresa, const QString& delegacion) {
  return QStringLiteral("%1 / %2").arg(empresa, delegacion);
}

}  // namespace

int DiasPorDefecto(long n) {
  struct Tramo {
    long hasta;
    int dias;
  };
  static const Tramo tramos[] = {{2, 0},   {10, 1},   {20, 2},   {30, 3},   {50, 5},    {70, 7},   {140, 14},
                                 {240, 24}, {300, 30}, {600, 60}, {1200, 90}, {2400, 180}};
  for (const Tramo& t : tramos)
    if (n <= t.hasta) return t.dias;
  return 365;
}

base::Date RepartirFecha(const base::Date& x, int d, const QString& jornada) {
  int hora = 8, minutos = 0;
  if (!leerJornada(jornada, hora, minutos)) {
    hora = 8;
    minutos = 0;
  }
  QRandomGenerator& azar = *QRandomGenerator::global();
  const int m = int(std::nearbyint(float(azar.generateDouble()) * 600.0f));
  base::Date r = x.datePart().addSeconds(qint64(hora) * 3600 + qint64(minutos + m) * 60);
  if (d <= 1) return r;
  const int n = int(std::nearbyint(float(d) * float(azar.generateDouble())));
  return r.addDays(n);
}

Recipients::Recipients(const QStringList& resultFields) { columnasClave(resultFields, company_, branch_); }

void Recipients::add(long row, const std::vector<base::Variant>& values) {
  ++rows_;
  if (!hasKey()) return;
  const auto valor = [&](int c) { return size_t(c) < values.size() ? values[size_t(c)] : base::Variant::null(); };
  const base::Variant empresa = valor(company_), delegacion = valor(branch_);
  Client cliente;
  cliente.row = row;
  cliente.keyed = !empresa.isNull() && !delegacion.isNull();
  if (cliente.keyed) {
    cliente.company = empresa.text();
    cliente.branch = delegacion.text();
    if (seen_.contains({cliente.company, cliente.branch})) return;
    seen_.insert({cliente.company, cliente.branch});
  }
  clients_.push_back(std::move(cliente));
}

RegistrationResult Registration::run() {
  RegistrationResult result;
  try {
    write(result);
  } catch (const base::RuntimeError& error) {
    // Whatever was written is undone with the transaction.
    result.stored = false;
    result.written = 0;
    result.warning = false;
    result.message = QString::fromUtf8("No se ha registrado el comunicado: ") + error.description();
  }
  return result;
}

void Registration::write(RegistrationResult& result) {
  const auto rechazo = [&](const QString& texto) { result.message = texto; };
  if (in_.restricted && !in_.tabAllowed)
    return rechazo(QString::fromUtf8("El gestor no tiene acceso a este apartado: no se ha registrado nada."));
  db::Database& base = in_.database;
  const ApartadoPerfil tab{*in_.profile, in_.sector, in_.tab};
  const Esquema esquema = Esquema::de(base);
  const QString tabla = esquema.tabla(tab.tabla());
  if (tabla.isEmpty())
    return rechazo(QString::fromUtf8("No existe la tabla %1 del apartado %2: no se ha registrado nada.")
                       .arg(tab.tabla(), tab.nombre()));

  if (!in_.recipients.hasKey()) return rechazo(QString::fromUtf8(kErrorRelaciones) + base::errorDescription(3265));

  // The values every entry takes, read and checked before anything is
  // written.
  const bool hecho = in_.done;
  QList<Valor> valores;
  QStringList mostrados;
  for (int r = 0; r < int(in_.rows.size()); ++r) {
    const designer::EntryRow& fila = in_.rows[size_t(r)];
    const ColumnaPerfil col = tab.columna(fila.column);
    const QString& campo = fila.field;
    const QString& celda = fila.text;
    if (campo.isEmpty()) continue;
    mostrados << campo;
    Valor v;
    v.campo = campo;
    switch (col.tipo()) {
      case tipo_columna::Numero:
        if (col.esCodigo()) {
          v.clase = Valor::Codigo;
          v.valor = base::Variant(double(qint64(base::Val(celda.mid(2)))));
        } else {
          // Read as the cell shows it ("1.2.3" is no number, not 123).
          base::Currency n;
          if (!designer::LeerNumero(celda, n)) return rechazo(QString::fromUtf8(kNumeroInvalido));
          v.valor = base::Variant(n);
        }
        break;
      case tipo_columna::Casilla: v.valor = base::Variant(qint16(fila.boxMarked ? 1 : 0)); break;
      case tipo_columna::Fecha: {
        base::Date d;
        if (!base::parseDate(celda, d)) continue;  // no date: the field stays empty
        if (hecho) {
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1);
        } else {
          if (d.second() == 1) {
            // Reopened: stored as not done; the grid keeps the new text.
            d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 2);
            result.cells.push_back({r, d.general()});
          }
          if (in_.spread && col.esAgenda()) v.clase = Valor::Agenda;
        }
        v.valor = base::Variant(d);
        break;
      }
      case tipo_columna::Anual: {
        base::Date d = designer::FechaVacia();
        if (celda != QLatin1String("00/00") &&
            !base::parseDate(celda + QLatin1Char('/') + QString::number(base::Date::today().year()), d))
          continue;
        v.valor = base::Variant(d);
        break;
      }
      case tipo_columna::Documentos: v.valor = base::Variant(QStringLiteral("?")); break;
      default: v.valor = base::Variant(celda.isEmpty() ? QStringLiteral("?") : celda); break;
    }
    valores << v;
  }

  const std::vector<Recipients::Client>& destinatarios = in_.recipients.clients();
  const long total = std::max(long(destinatarios.size()), 1L);
  // The renames are counted from before the output read its rows; without
  // that mark, from now.
  const qint64 marca = in_.renamesSeen >= 0 ? in_.renamesSeen : MarcaRenombres(base);
  const QString sector = SectorPerfil{*in_.profile, in_.sector}.nombre();
  // Every entry in one transaction, undone when anything fails. The table
  // is read inside it: as it is when the entries are written; and so is
  // every recipient, so that no deletion or rename by another workstation
  // comes between the check and the write.
  std::optional<db::TransactionGuard> transaccion;
  transaccion.emplace(base);
  db::Recordset destino =
      // client rows: count
      base.OpenRecordset(QStringLiteral("SELECT TOP 1 * FROM %1;").arg(bracketed(tabla)), db::dbOpenDynaset);
  const db::Fields campos = destino.Fields();
  for (qsizetype i = valores.size() - 1; i >= 0; --i)
    if (!campos.contains(valores[i].campo)) valores.removeAt(i);  // a field the table lacks is passed over
  const designer::UnshownColumns sinMostrar(base, campos, tabla, in_.sector, in_.tab, mostrados, in_.profilePath);
  if (in_.progress) in_.progress(0);
  QStringList fallos, renombrados;
  long hechos = 0, escritas = 0;
  for (const Recipients::Client& destinatario : destinatarios) {
    if (in_.beforeRow) in_.beforeRow();
    const QString& empresa = destinatario.company;
    const QString& delegacion = destinatario.branch;
    const QString quien = QStringLiteral("%1 (%2)").arg(destinatario.row).arg(clave(empresa, delegacion));
    base::ErrorTrap trap;
    if (!destinatario.keyed) {
      fallos << quien + QStringLiteral(": ") + QString::fromUtf8(kErrorRelaciones) + base::errorDescription(94);
    } else {
      ClientNow ahora;
      Acceso acceso;
      const bool leido = trap.run([&] {
        ahora = clienteAhora(base, empresa, delegacion, marca);
        if (ahora.found())
          acceso = accesoCliente(base, in_.manager, esquema, ahora.company, ahora.branch, in_.sector, in_.tab);
      });
      if (!leido) {
        fallos << quien + QStringLiteral(": ") +
                      (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
      } else if (ahora.state == ClientNow::State::Deleted) {
        fallos << quien + QString::fromUtf8(": el cliente ya no existe, lo ha borrado otro puesto");
      } else if (ahora.state == ClientNow::State::Replaced) {
        fallos << quien + QString::fromUtf8(": otro puesto ha borrado o cambiado el cliente");
      } else if (!acceso.fila) {
        fallos << quien + QString::fromUtf8(": el cliente ya no está en la tabla de accesos (SecSeg)");
      } else if (in_.restricted && acceso.nivel < 2) {
        fallos << quien + QString::fromUtf8(": %1 no es gestor de este cliente en el sector %2 y no puede escribir en "
                                            "el apartado %3")
                              .arg(in_.manager, sector, tab.nombre());
      } else if (!trap.run([&] {
                   destino.AddNew();
                   destino[QStringLiteral("Empresa")].setValue(ahora.company);
                   destino[QStringLiteral("Delegacion")].setValue(ahora.branch);
                   for (const Valor& v : valores) {
                     base::Variant valor = v.valor;
                     if (v.clase == Valor::Codigo)
                       valor = base::Variant(double(ConfirmarNumero(base, qint64(v.valor.toDouble()), v.campo, tabla)));
                     else if (v.clase == Valor::Agenda)
                       valor = base::Variant(RepartirFecha(v.valor.toDate(), in_.days, in_.workingDay));
                     destino[v.campo].setValue(valor);
                   }
                   sinMostrar.fill(destino);
                   destino.Update();
                 })) {
        base::ErrorTrap cancelar;
        cancelar.run([&] {
          if (destino.EditMode() != db::dbEditNone) destino.CancelUpdate();
        });
        fallos << quien + QStringLiteral(": ") +
                      (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
      } else {
        ++escritas;
        if (ahora.state == ClientNow::State::Renamed)
          renombrados << clave(empresa, delegacion) + QString::fromUtf8(": ahora es ") + clave(ahora.company, ahora.branch);
      }
    }
    if (in_.progress) in_.progress(redondear(100.0 * double(++hechos) / double(total)));
  }
  base::ErrorTrap cierre;
  cierre.run([&] { destino.Close(); });
  const auto lista = [](const QStringList& lineas) {
    QStringList mostradas = lineas.mid(0, kMaximoFallosMostrados);
    if (lineas.size() > kMaximoFallosMostrados)
      mostradas << QString::fromUtf8("... y %1 más").arg(lineas.size() - kMaximoFallosMostrados);
    return mostradas.join(QLatin1Char('\r'));
  };
  if (!fallos.isEmpty()) {
    transaccion.reset();  // undone before anyone is asked anything
    result.warning = true;
    return rechazo(QString::fromUtf8("No se ha registrado el comunicado: no se ha escrito ninguna entrada.") +
                   QLatin1Char('\r') + QStringLiteral("Filas con error:") + QLatin1Char('\r') + lista(fallos));
  }
  transaccion->commit();
  transaccion.reset();
  result.stored = true;
  result.written = escritas;
  result.message = QString::fromUtf8("Registrado el comunicado: %1 %2 en el apartado %3.")
                       .arg(escritas)
                       .arg(escritas == 1 ? QStringLiteral("entrada nueva") : QStringLiteral("entradas nuevas"), tab.nombre());
  if (!renombrados.isEmpty()) {
    result.warning = true;
    result.message += QLatin1Char('\r') +
                      QString::fromUtf8("Otro puesto ha cambiado el nombre de estos clientes; sus entradas llevan el nombre nuevo:") +
                      QLatin1Char('\r') + lista(renombrados);
  }
}

}  // namespace reports
