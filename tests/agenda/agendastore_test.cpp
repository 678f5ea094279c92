// The agenda's writes of one entry without a window: a task or a note moved,
// finished or deleted as the day grid showed it, while another workstation
// (a process of its own) moved, changed or deleted it, or gave its row
// number to a new one; and a write that fails half way.
#include "agenda/agendastore.h"

#include "platform/files/paths.h"
#include "tests/agenda/firma_prueba.h"
#include "tests/support/otropuesto.h"

#include <sqlite3.h>

namespace {

using agenda::AgendaEntryInput;
using agenda::AgendaEntryResult;
using agenda::AgendaEntryStore;
using agenda::ShownEntry;
using base::Date;
using base::Variant;
using Outcome = AgendaEntryResult::Outcome;

class AgendaStore : public pruebas::FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    cliente("Acme", "Ana");
    cliente("Bodega", "Ana");
  }
  // The last row of a table: the one a new row just took.
  qint64 ultimaFila(const QString& tabla) {
    return qint64(valores("SELECT max(rowid) AS n FROM " + tabla, "n").value(0).toDouble());
  }
  // A task of Acme's at diez, as the day grid shows it.
  ShownEntry tarea() {
    visita("Acme", dia, Variant(diez), Variant());
    ShownEntry e;
    e.table = "Visitas";
    e.row = ultimaFila("Visitas");
    e.due = diez.general();
    e.entryDate = dia.general();
    e.sector = 0;
    e.tab = 0;
    e.column = 1;
    e.field = "Proxima";
    e.text = "Acme";
    e.clientField = "Empresa";
    e.manager = "Ana";
    return e;
  }
  ShownEntry apunte() {
    nota("Ana", diez, "Llamar");
    ShownEntry e;
    e.note = true;
    e.table = "NotaAgenda";
    e.row = ultimaFila("NotaAgenda");
    e.due = diez.general();
    e.text = "Llamar";
    e.manager = "Ana";
    return e;
  }
  // Another workstation runs sql on the database, in one transaction.
  void otroPuesto(const QStringList& sql) { testsupport::runElsewhere(estado->RutaBase, sql); }
  // Another program on the database file, below our own layer.
  void otroPrograma(const char* sql) {
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &h), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(h, sql, nullptr, nullptr, nullptr), SQLITE_OK) << sql;
    sqlite3_close(h);
  }
  // Each row of a table as "first second", by row.
  QStringList filas(const QString& tabla, const char* primero, const char* segundo) {
    QStringList out;
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM " + tabla + " ORDER BY rowid", db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) out << rs[primero].Value().text() + " " + rs[segundo].Value().text();
    return out;
  }
  QStringList visitas() { return filas("Visitas", "Empresa", "Proxima"); }

  const Date dia = Date::fromParts(2024, 3, 5);
  const Date diez = dia.addSeconds(10 * 3600);
  const Date doce = dia.addSeconds(12 * 3600 + 7);
};

// A task moved as the grid showed it, after another workstation did
// something to it: the move is stored only when the task is still what the
// grid showed; otherwise nothing changes, no calendar item follows, and the
// user is told another workstation was first.
TEST_F(AgendaStore, ATaskMovesOnlyWhileItIsWhatTheGridShowed) {
  const QString cambiada = QString::fromUtf8(
      "Otro puesto ha cambiado o borrado esta tarea mientras la agenda la mostraba; no se ha cambiado nada.");
  const Date once = dia.addSeconds(11 * 3600);
  const struct {
    const char* caso;
    QStringList sql;        // what the other workstation does before the move
    Outcome resultado;
    QStringList despues;    // Visitas afterwards, by row
  } casos[] = {
      {"untouched", {}, Outcome::Done, {"Acme " + doce.general()}},
      {"moved there first", {"UPDATE Visitas SET Proxima = #03/05/2024 11:00:00#"}, Outcome::ChangedElsewhere,
       {"Acme " + once.general()}},
      {"deleted", {"DELETE FROM Visitas"}, Outcome::ChangedElsewhere, {}},
      // SQLite gives the new task the deleted one's row number.
      {"deleted, and another client's task added at the same time",
       {"DELETE FROM Visitas",
        "INSERT INTO Visitas (Empresa, Delegacion, Fecha, Proxima) VALUES ('Bodega', 'Central', #03/05/2024#, "
        "#03/05/2024 10:00:00#)"},
       Outcome::ChangedElsewhere, {"Bodega " + diez.general()}},
      {"deleted, and another task of its client due at the same time added",
       {"DELETE FROM Visitas",
        "INSERT INTO Visitas (Empresa, Delegacion, Fecha, Proxima) VALUES ('Acme', 'Central', #03/04/2024#, "
        "#03/05/2024 10:00:00#)"},
       Outcome::ChangedElsewhere, {"Acme " + diez.general()}},
      {"its client given to another manager", {"UPDATE SecSeg SET SGD00 = 'Luis' WHERE Empresa = 'Acme'"},
       Outcome::ChangedElsewhere, {"Acme " + diez.general()}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ejecutar("DELETE FROM Visitas");
    ejecutar("UPDATE SecSeg SET SGD00 = 'Ana'");
    const ShownEntry e = tarea();
    otroPuesto(c.sql);
    if (c.sql.size() == 2) ASSERT_EQ(ultimaFila("Visitas"), e.row) << "the new task took the deleted one's row";
    const AgendaEntryResult r = AgendaEntryStore(AgendaEntryInput{e, doce, false}).run();
    EXPECT_EQ(r.outcome, c.resultado);
    EXPECT_EQ(visitas(), c.despues);
    if (r.ok()) {
      EXPECT_TRUE(r.message.isEmpty());
      ASSERT_TRUE(r.calendar.has_value());
      EXPECT_EQ(r.calendar->modo, 0);
      EXPECT_EQ(r.calendar->vencimiento, Variant(diez)) << "the item is found by the date it had";
      EXPECT_EQ(r.calendar->nuevaFecha, Variant(doce));
      EXPECT_EQ(r.calendar->empresa, "Acme");
    } else {
      EXPECT_EQ(r.message, cambiada);
      EXPECT_FALSE(r.calendar.has_value());
    }
  }
}

// A note is found by its row while its due date-time, its manager and its
// text are those the grid showed: a new note on a deleted one's row is
// another note, and finishing or deleting the stale one touches it not.
TEST_F(AgendaStore, ANoteOnTheRowOfADeletedOneIsAnotherNote) {
  const QString cambiado = QString::fromUtf8(
      "Otro puesto ha cambiado o borrado este apunte mientras la agenda lo mostraba; no se ha cambiado nada.");
  for (const bool borrar : {false, true}) {
    SCOPED_TRACE(borrar ? "delete" : "finish");
    ejecutar("DELETE FROM NotaAgenda");
    const ShownEntry e = apunte();
    otroPuesto({"DELETE FROM NotaAgenda",
                "INSERT INTO NotaAgenda (Empresa, Delegacion, Producto, FechaV, Gestor) VALUES ('PRIVAT', 'PRIVAT', "
                "'Otra', #03/05/2024 10:00:00#, 'Ana')"});
    ASSERT_EQ(ultimaFila("NotaAgenda"), e.row);
    const AgendaEntryResult r = AgendaEntryStore(AgendaEntryInput{e, borrar ? diez : diez.addSeconds(1), borrar}).run();
    EXPECT_EQ(r.outcome, Outcome::ChangedElsewhere);
    EXPECT_EQ(r.message, cambiado);
    EXPECT_EQ(filas("NotaAgenda", "Producto", "FechaV"), QStringList{"Otra " + diez.general()});
  }
  // Untouched, it is finished: seconds 01, and its item goes.
  ejecutar("DELETE FROM NotaAgenda");
  const AgendaEntryResult r = AgendaEntryStore(AgendaEntryInput{apunte(), diez.addSeconds(1), false}).run();
  ASSERT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(valores("SELECT FechaV FROM NotaAgenda", "FechaV"), QStringList{diez.addSeconds(1).general()});
  ASSERT_TRUE(r.calendar.has_value());
  EXPECT_EQ(r.calendar->modo, 3);
  EXPECT_EQ(r.calendar->sector, 255);
  EXPECT_EQ(r.calendar->gestor, "Ana");
}

// The write fails after it began (the database refuses the row's change):
// the row stays as it was, the result says why, and no calendar item
// follows; a finish and a delete alike.
TEST_F(AgendaStore, AWriteThatFailsHalfWayLeavesTheTaskAndItsCalendarItem) {
  const ShownEntry e = tarea();
  otroPrograma("CREATE TRIGGER falla_u AFTER UPDATE ON Visitas BEGIN SELECT RAISE(ABORT, 'disco averiado'); END;"
               "CREATE TRIGGER falla_d AFTER DELETE ON Visitas BEGIN SELECT RAISE(ABORT, 'disco averiado'); END;");
  for (const bool borrar : {false, true}) {
    SCOPED_TRACE(borrar ? "delete" : "finish");
    const AgendaEntryResult r = AgendaEntryStore(AgendaEntryInput{e, borrar ? diez : diez.addSeconds(1), borrar}).run();
    EXPECT_EQ(r.outcome, Outcome::Failed);
    EXPECT_NE(r.error, 0);
    EXPECT_TRUE(r.message.startsWith("No se ha podido guardar la tarea: ")) << r.message.toStdString();
    EXPECT_FALSE(r.calendar.has_value());
    EXPECT_EQ(visitas(), QStringList{"Acme " + diez.general()});
  }
  // Once the database takes it, the same entry is finished.
  otroPrograma("DROP TRIGGER falla_u; DROP TRIGGER falla_d;");
  const AgendaEntryResult r = AgendaEntryStore(AgendaEntryInput{e, diez.addSeconds(1), false}).run();
  ASSERT_EQ(r.outcome, Outcome::Done);
  EXPECT_EQ(visitas(), QStringList{"Acme " + diez.addSeconds(1).general()});
  ASSERT_TRUE(r.calendar.has_value());
  EXPECT_EQ(r.calendar->modo, 3);
  EXPECT_EQ(r.calendar->nuevaFecha, Variant(Date::today()));
}

}  // namespace
