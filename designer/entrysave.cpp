// The record editor's save (see entrysave.h): the checks of what the grid
// holds, the write in one transaction with the client found again inside
// it, and the calendar items that follow a stored entry.
#include "designer/entrysave.h"

#include "designer/editorescelda.h"
#include "designer/newentry.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/clientrenames.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"

#include <QHash>

#include <algorithm>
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
  // client rows: shown client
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

namespace {

bool sameValue(const base::Variant& a, const base::Variant& b) {
  const bool emptyA = a.isNull() || a.isEmpty(), emptyB = b.isNull() || b.isEmpty();
  if (emptyA || emptyB) return emptyA == emptyB;
  return a.compare(b) == 0;
}

}  // namespace

QString EntryChangedText(const QList<std::pair<QString, QString>>& changed) {
  QStringList ahora;
  for (const auto& [titulo, valor] : changed)
    ahora << QStringLiteral("\"%1\" es %2").arg(titulo, valor.isEmpty() ? QString::fromUtf8("(vacío)") : valor);
  return QString::fromUtf8("Otro puesto ha cambiado este registro mientras usted lo editaba; ahora ") +
         ahora.join(QStringLiteral(", ")) +
         QString::fromUtf8(". No se guardó su cambio. Si pulsa Aceptar otra vez, se guardará lo que muestra el editor.");
}

QString ClientGoneText(const QString& company, const QString& branch) {
  return QString::fromUtf8(
             "No es posible guardar el registro: el cliente %1 (%2) ya no existe, lo ha borrado otro puesto.")
      .arg(company, branch);
}

QString ClientReplacedText(const QString& company, const QString& branch) {
  return QString::fromUtf8("No es posible guardar el registro: otro puesto ha borrado o cambiado el cliente %1 (%2) "
                           "mientras usted escribía. No se ha guardado nada.")
      .arg(company, branch);
}

QString ClientNotFoundText(const QString& company, const QString& branch, const ClientNow& now) {
  return now.state == ClientNow::State::Replaced ? ClientReplacedText(company, branch) : ClientGoneText(company, branch);
}

QString ClientRenamedText(const QString& company, const QString& branch, const ClientNow& now) {
  return QString::fromUtf8("Otro puesto ha cambiado el nombre del cliente %1 (%2): ahora es %3 (%4). El registro se "
                           "ha guardado con el nombre nuevo.")
      .arg(company, branch, now.company, now.branch);
}

// What the save has read and checked before it writes, and what the write
// found.
struct EntrySave::Checked {
  QList<Valor> values;
  QStringList shown;  // the fields the editor shows
  QHash<QString, QString> titles;  // their columns' titles, by field
  QList<std::pair<QString, base::Variant>> changed;  // by another workstation since the editor opened
  base::Variant newEntryDate, storedEntryDate;
  QString entryDateField;
  QList<Agenda> agenda;
  qint64 key = -1;
  ClientNow client;
};

EntrySaveResult EntrySave::refused(const QString& text, int error) {
  EntrySaveResult r = result_;
  r.outcome = EntrySaveResult::Outcome::Refused;
  r.message = text;
  r.error = error;
  return r;
}

// Why the entry could not be stored: its tab gone with its table, or the
// database's own reason.
EntrySaveResult EntrySave::notStored(const base::ErrorTrap& trap) {
  const ApartadoPerfil tab{*in_.profile, in_.sector, in_.tab};
  if (trap.number() == kTablaQueFalta) return refused(QString::fromUtf8(kApartadoBorrado).arg(tab.nombre()), trap.number());
  return refused(QStringLiteral("No es posible guardar el registro: ") +
                     (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description()),
                 trap.number());
}

// An edited entry is written through the set the editor opened it with (by
// its key); a new one is added through an empty set of the table. The set
// reads its table at its first use: a table another workstation dropped
// with its tab fails here.
std::optional<EntrySaveResult> EntrySave::openTable(db::Recordset& rs) {
  const QString tabla = ApartadoPerfil{*in_.profile, in_.sector, in_.tab}.tabla();
  rs = in_.record;
  base::ErrorTrap trap;
  if (!in_.key && !trap.run([&] { rs = abrirPorClave(in_.database, tabla, -1); })) return notStored(trap);
  if (!trap.run([&] { (void)rs.Fields().contains(QStringLiteral("Empresa")); })) return notStored(trap);
  return std::nullopt;
}

// Every value read and checked before anything is written.
std::optional<EntrySaveResult> EntrySave::readValues(const db::Recordset& rs, Checked& checked) {
  const ApartadoPerfil tab{*in_.profile, in_.sector, in_.tab};
  const bool nuevo = !in_.key.has_value();
  for (int i = 0; i < int(in_.rows.size()); ++i) {
    const EntryRow& fila = in_.rows[size_t(i)];
    const ColumnaPerfil col = tab.columna(fila.column);
    const QString& campo = fila.field;
    const QString& texto = fila.text;
    if (campo.isEmpty()) continue;
    checked.shown << campo;
    checked.titles.insert(campo, col.titulo());
    // A column the table lacks would take the value nowhere: nothing is
    // stored rather than part of what was typed.
    if (!rs.Fields().contains(campo))
      return refused(QString::fromUtf8("No es posible guardar el registro: la tabla %1 no tiene el campo %2 de la "
                                       "columna \"%3\".")
                         .arg(tab.tabla(), campo, col.titulo()));
    switch (col.tipo()) {
      case tipo_columna::Casilla:
        checked.values.push_back({campo, fila.boxEmpty ? QStringLiteral("0") : QStringLiteral("1")});
        break;
      case tipo_columna::Numero:
        if (col.esCodigo()) {
          if (texto.size() < 2) break;
          const QString prefijo = col.param(item_numero::Prefijo);
          const QString numero = !prefijo.isEmpty() && texto.startsWith(prefijo) ? texto.mid(prefijo.size()) : texto;
          const double n = base::Val(numero);
          if (!std::isfinite(n) || std::fabs(n) > kMayorCodigo) return refused(QString::fromUtf8(kNumeroInvalido));
          Valor v{campo, base::Variant(base::Currency::fromDouble(n))};
          if (nuevo) v.codigoPropuesto = qint64(n);
          checked.values.push_back(v);
        } else {
          base::Currency n;
          if (!LeerNumero(texto, n)) return refused(QString::fromUtf8(kNumeroInvalido));
          checked.values.push_back({campo, base::Variant(n)});
        }
        break;
      case tipo_columna::Fecha: {
        base::Date d;
        if (!base::parseDate(texto, d)) break;
        if (in_.done) {
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1);
        } else if (d.second() == 1) {
          // Reopened: seconds 02, kept in the grid as the user sees it.
          d = base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 2);
          result_.cells.push_back({i, d.general()});
        }
        checked.values.push_back({campo, base::Variant(d)});
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0) {
          checked.newEntryDate = base::Variant(d);
          checked.entryDateField = campo;
        }
        if (col.esAgenda()) checked.agenda.push_back({i, fila.column, campo, d, base::Variant::null()});
        break;
      }
      case tipo_columna::Anual: {
        base::Date d;
        if (!FechaAnualGuardada(texto, d)) break;
        checked.values.push_back({campo, base::Variant(d)});
        break;
      }
      case tipo_columna::Documentos:
        if (nuevo) checked.values.push_back({campo, QStringLiteral("?")});
        break;
      default: checked.values.push_back({campo, texto.isEmpty() ? QStringLiteral("?") : texto}); break;
    }
  }
  return std::nullopt;
}

// The entry written, in one transaction with the codes it takes. A new entry
// belongs to its client as it is when the entry is written: found again
// inside the transaction, so that no rename or deletion by another
// workstation can come between the check and the write. An edited entry's
// stored dates, which its calendar items are found by, are read inside it,
// after Edit: as they are now, and nobody can change them before the commit.
std::optional<EntrySaveResult> EntrySave::write(db::Recordset& rs, Checked& checked) {
  const QString tabla = ApartadoPerfil{*in_.profile, in_.sector, in_.tab}.tabla();
  const bool nuevo = !in_.key.has_value();
  db::Database& base = in_.database;
  checked.key = nuevo ? -1 : *in_.key;
  checked.client.state = ClientNow::State::Same;
  checked.client.company = in_.company;
  checked.client.branch = in_.branch;
  base::ErrorTrap trap;
  const bool escrito = trap.run([&] {
    db::TransactionGuard transaccion(base);
    if (nuevo) {
      checked.client = FindClientNow(base, in_.company, in_.branch, in_.client);
      if (!checked.client.found()) return;  // rolled back: nothing written
      // The table as it is now, with any column another workstation added
      // since the editor opened.
      rs = abrirPorClave(base, tabla, -1);
      rs.AddNew();
      rs[QStringLiteral("Empresa")].setValue(checked.client.company);
      rs[QStringLiteral("Delegacion")].setValue(checked.client.branch);
    } else {
      rs.Edit();
      if (in_.entryDate && !sameValue(rs[QStringLiteral("Fecha")].Value(), *in_.entryDate))
        throw base::RuntimeError(kBorradoPorOtro);
      auto guardado = [&](const QString& campo) {
        base::ErrorTrap lectura;
        return lectura.value([&] { return rs[campo].Value(); }, base::Variant::null());
      };
      // What the editor writes must still be what it read when it opened:
      // another workstation's change since then is not overwritten unseen.
      for (const Valor& v : checked.values) {
        const auto leido = std::find_if(in_.opened.cbegin(), in_.opened.cend(), [&](const auto& p) {
          return p.first.compare(v.campo, Qt::CaseInsensitive) == 0;
        });
        if (leido == in_.opened.cend()) continue;
        const base::Variant ahora = guardado(v.campo);
        if (!sameValue(ahora, leido->second)) checked.changed.push_back({v.campo, ahora});
      }
      if (!checked.changed.isEmpty()) return;  // rolled back: nothing written
      if (!checked.entryDateField.isEmpty()) checked.storedEntryDate = guardado(checked.entryDateField);
      for (Agenda& a : checked.agenda) a.guardada = guardado(a.campo);
    }
    for (const Valor& v : checked.values) {
      base::Variant valor = v.valor;
      if (v.codigoPropuesto)
        valor = base::Variant(base::Currency::fromDouble(double(ConfirmarNumero(base, *v.codigoPropuesto, v.campo, tabla))));
      rs[v.campo].setValue(valor);
    }
    if (nuevo) UnshownColumns(base, rs.Fields(), tabla, in_.sector, in_.tab, checked.shown).fill(rs);
    rs.Update();
    if (nuevo) {
      rs.setBookmark(rs.LastModified());
      checked.key = rs.RowId();
    }
    transaccion.commit();
  });
  if (!escrito || !checked.changed.isEmpty()) {
    base::ErrorTrap cancelar;
    cancelar.run([&] {
      if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
    });
  }
  if (escrito && !checked.changed.isEmpty()) {
    QList<std::pair<QString, QString>> textos;
    for (const auto& [campo, valor] : checked.changed) textos.push_back({checked.titles.value(campo, campo), valor.text()});
    EntrySaveResult r = refused(EntryChangedText(textos));
    r.outcome = EntrySaveResult::Outcome::ChangedElsewhere;
    r.now = checked.changed;
    return r;
  }
  if (!escrito) {
    if (!nuevo && trap.number() == kBorradoPorOtro) {
      // Deleted by another workstation since the editor opened it.
      EntrySaveResult r = result_;
      r.outcome = EntrySaveResult::Outcome::EntryGone;
      r.message = QString::fromUtf8(kEntryGoneText);
      r.error = trap.number();
      return r;
    }
    return notStored(trap);
  }
  if (!checked.client.found()) return refused(ClientNotFoundText(in_.company, in_.branch, checked.client));
  return std::nullopt;
}

// Stored: the calendar items of the agenda dates follow.
void EntrySave::followCalendar(Checked& checked) {
  if (!in_.notices) return;
  const bool nuevo = !in_.key.has_value();
  const bool fechaMovida =
      !nuevo && !checked.storedEntryDate.isNull() && checked.newEntryDate != checked.storedEntryDate;
  for (const Agenda& a : checked.agenda) {
    AvisoOutlook aviso;
    aviso.sector = in_.sector;
    aviso.apartado = quint8(in_.tab);
    aviso.empresa = result_.company;
    aviso.delegacion = result_.branch;
    aviso.columna = a.columna;
    aviso.nuevaFechaRegistro = checked.newEntryDate;
    // The items carry the entry's stored Fecha: that is how they are found.
    aviso.fechaRegistro =
        nuevo || checked.storedEntryDate.isNull() ? checked.newEntryDate : checked.storedEntryDate;
    if (in_.done) {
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
    result_.calendar.push_back(aviso);
  }
}

// Catalogue levels shown in the first level's cell hide their own columns.
void EntrySave::hideCatalogueLevels() {
  const ApartadoPerfil tab{*in_.profile, in_.sector, in_.tab};
  for (const EntryRow& fila : in_.rows) {
    const ColumnaPerfil col = tab.columna(fila.column);
    if (!col.esProducto() || col.param(item_lista::Origen).isEmpty() || !col.paramMarca(item_lista::UnaColumna) ||
        col.nivelProducto() <= 0)
      continue;
    base::ErrorTrap trap;
    trap.run([&] {
      QString& d = in_.profile->DefColumnas(col.s, col.t, col.c);
      d = CambiarDato(d, item_disposicion::Mostrada, QStringLiteral("0"));
    });
  }
}

EntrySaveResult EntrySave::run() {
  result_ = EntrySaveResult();
  result_.company = in_.company;
  result_.branch = in_.branch;
  db::Recordset rs;
  Checked checked;
  if (auto r = openTable(rs)) return *r;
  if (auto r = readValues(rs, checked)) return *r;
  if (auto r = write(rs, checked)) return *r;
  result_.outcome = EntrySaveResult::Outcome::Stored;
  result_.key = checked.key;
  if (checked.client.state == ClientNow::State::Renamed) {
    result_.message = ClientRenamedText(in_.company, in_.branch, checked.client);
    result_.company = checked.client.company;
    result_.branch = checked.client.branch;
  }
  followCalendar(checked);
  if (in_.key) hideCatalogueLevels();
  return result_;
}

}  // namespace designer
