// The agenda's writes of one entry; see agendastore.h.
#include "agenda/agendastore.h"

#include "foundation/appstate.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/transaction.h"
#include "sectors/accesogrid.h"

#include <cmath>

namespace agenda {

namespace {

// Same text the agenda grid puts in a note's position cell; here it stands in for the client key
// in a note's calendar notice.
const QString kPrivat = QStringLiteral("PRIVAT");

const char* const kTareaCambiada =
    "Otro puesto ha cambiado o borrado esta tarea mientras la agenda la mostraba; no se ha cambiado nada.";
const char* const kApunteCambiado =
    "Otro puesto ha cambiado o borrado este apunte mientras la agenda lo mostraba; no se ha cambiado nada.";
const char* const kSinPermiso = "No tiene permiso para cambiar las tareas de esta pestaña.";

}  // namespace

// Looks the row up by rowid, then compares it with the shown texts, since a rowid alone may by now
// belong to another record. Callers test isOpen(): a closed set means gone or changed, while a
// database error is raised.
db::Recordset EntradaMostrada(db::Database& base, const ShownEntry& e) {
  // A default ShownEntry (row -1) stops here, as does a task without a main search field, because
  // the client query below needs that column.
  if (e.table.isEmpty() || e.row < 0 || (!e.note && e.clientField.isEmpty())) return {};
  db::Recordset rs = base.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT * FROM %1 WHERE rowid = ?").arg(foundation::bracketed(e.table)), db::dbOpenDynaset,
      {base::Variant(double(e.row))});
  if (rs.EOF()) return {};
  bool igual;
  if (e.note) {
    igual = FechaMostrada(rs[QStringLiteral("FechaV")].Value()) == e.due &&
            rs[QStringLiteral("Gestor")].Value().text() == e.manager &&
            rs[QStringLiteral("Producto")].Value().text() == e.text;
  } else {
    igual = FechaMostrada(rs[e.field].Value()) == e.due &&
            FechaMostrada(rs[QStringLiteral("Fecha")].Value()) == e.entryDate;
    // Its client is still there, still the manager's in that sector, and
    // still shows as the row showed it.
    if (igual) {
      // The manager is held per sector in a two-digit column of SecSeg, so sector 3 reads SGD03. A
      // client handed to another manager gives no row and counts as changed.
      db::Recordset cliente = base.OpenRecordset(
          // client rows: managed
          QStringLiteral("SELECT Clientes.%1 AS [CampoAgenda] FROM Clientes INNER JOIN SecSeg ON (Clientes.Empresa = "
                         "SecSeg.Empresa) AND (Clientes.Delegacion = SecSeg.Delegacion) WHERE Clientes.Empresa = ? "
                         "AND Clientes.Delegacion = ? AND SecSeg.%2 = ?")
              .arg(foundation::bracketed(e.clientField),
                   foundation::bracketed(QStringLiteral("SGD%1").arg(e.sector, 2, 10, QLatin1Char('0')))),
          db::dbOpenSnapshot,
          {rs[QStringLiteral("Empresa")].Value(), rs[QStringLiteral("Delegacion")].Value(), base::Variant(e.manager)});
      igual = !cliente.EOF() && cliente[QStringLiteral("CampoAgenda")].Value().text() == e.text;
    }
  }
  return igual ? rs : db::Recordset();
}

// Null and empty values both give an empty text, so a record without a Fecha still matches its
// blank grid cell.
QString FechaMostrada(const base::Variant& v) {
  return v.isNull() || v.isEmpty() ? QString() : v.toDate().general();
}

// The fill shows a task from level 1, while run() writes only from level 2. A failed read gives 0,
// so an error denies access instead of granting it.
int NivelTarea(int s, int t, const QString& empresa, const QString& delegacion) {
  foundation::AppState& a = foundation::app();
  if (a.NivelSeguridad().trimmed() != QLatin1String("3") || a.GestorActual.PermAdmin != 0) return 2;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::Recordset filas = a.BaseDatos.OpenRecordset(
            // client rows: shown client
            QStringLiteral("SELECT * FROM SecSeg WHERE Empresa = ? AND Delegacion = ?"), db::dbOpenSnapshot,
            {base::Variant(empresa), base::Variant(delegacion)});
        return int(std::lround(base::Val(sectors::NivelEnFilas(filas, s, t))));
      },
      0);
}

// Finds, checks and writes the entry inside one transaction, then turns the way the lambda ended
// into an outcome. It sends nothing to the calendar itself; the caller does that from r.calendar.
AgendaEntryResult AgendaEntryStore::run() {
  AgendaEntryResult r;
  const ShownEntry& e = in_.entry;
  // Seconds of exactly 1 mark a finished entry, such as 10:30:01. Deleting one passes that same
  // date, so erase is ruled out first.
  const bool termina = !in_.erase && in_.newDue.second() == 1;
  bool cambiada = false, sinPermiso = false;
  foundation::AvisoOutlook aviso;
  base::ErrorTrap trap;
  const bool escrito = trap.run([&] {
    db::Database& base = foundation::app().BaseDatos;
    db::TransactionGuard transaccion(base);
    db::Recordset rs = EntradaMostrada(base, e);
    if (!rs.isOpen()) {
      cambiada = true;
      return;  // rolled back: nothing written
    }
    const QString campo = e.note ? QStringLiteral("FechaV") : e.field;
    // Only the notice of a finished task carries today's date; the row itself still gets newDue
    // below.
    aviso.nuevaFecha = termina && !e.note ? base::Variant(base::Date::today()) : base::Variant(in_.newDue);
    // Mode 3 removes the calendar items of a deleted or finished entry; mode 0 moves them to the
    // new date.
    aviso.modo = in_.erase || termina ? 3 : 0;
    // Must be read before the row is edited: the calendar items are found by a marker holding the
    // old due date.
    aviso.vencimiento = rs[campo].Value();
    aviso.nuevaFechaRegistro = rs[QStringLiteral("Fecha")].Value();
    aviso.fechaRegistro = aviso.nuevaFechaRegistro;
    if (e.note) {
      // Sector 255 makes ModificarAvisoOutlook search by the note marker, which is built from the
      // due date, manager and Fecha.
      aviso.sector = 255;
      aviso.apartado = 255;
      aviso.empresa = aviso.delegacion = aviso.nuevaEmpresa = aviso.nuevaDelegacion = kPrivat;
      aviso.gestor = rs[QStringLiteral("Gestor")].Value().text();
    } else {
      aviso.sector = e.sector;
      aviso.apartado = quint8(e.tab);
      aviso.columna = e.column;
      aviso.empresa = rs[QStringLiteral("Empresa")].Value().text();
      aviso.delegacion = rs[QStringLiteral("Delegacion")].Value().text();
      // Checked against the client read from the row within the transaction. A level 1 manager
      // sees the task but is refused here.
      if (NivelTarea(e.sector, e.tab, aviso.empresa, aviso.delegacion) < 2) {
        sinPermiso = true;
        return;
      }
    }
    if (in_.erase) {
      rs.Delete();
    } else {
      rs.Edit();
      rs[campo].setValue(base::Variant(in_.newDue));
      rs.Update();
    }
    // The early returns and any raised error skip this line, so the guard rolls back.
    transaccion.commit();
  });
  // These two flags come before escrito: their early returns end the lambda normally, so escrito
  // is true for them too and they would otherwise be reported as Done.
  if (cambiada) {
    r.outcome = AgendaEntryResult::Outcome::ChangedElsewhere;
    r.message = QString::fromUtf8(e.note ? kApunteCambiado : kTareaCambiada);
  } else if (sinPermiso) {
    r.outcome = AgendaEntryResult::Outcome::Refused;
    r.message = QString::fromUtf8(kSinPermiso);
  } else if (!escrito) {
    r.outcome = AgendaEntryResult::Outcome::Failed;
    r.error = trap.number();
    r.message = (e.note ? QStringLiteral("No se ha podido guardar el apunte: ")
                        : QStringLiteral("No se ha podido guardar la tarea: ")) +
                trap.description();
  } else {
    r.outcome = AgendaEntryResult::Outcome::Done;
    r.calendar = aviso;
  }
  return r;
}

}  // namespace agenda
