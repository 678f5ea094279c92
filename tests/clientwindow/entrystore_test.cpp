// The jobs on a group's entries and on the card's fields, without a window:
// each finds again inside its transaction what the card showed (another
// workstation, a second process of this program, changes the database in
// between), and a failure in the middle of its writes (a trigger another
// program left on the table) keeps nothing of them.
#include "tests/clientwindow/cliente_prueba.h"

#include "clientwindow/clientstore.h"
#include "clientwindow/datos.h"
#include "clientwindow/entrystore.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "platform/base/testing/clock.h"
#include "platform/files/paths.h"
#include "tests/support/otropuesto.h"

#include <QProcess>

#include <sqlite3.h>

namespace {

using clientwindow::EntryDeletion;
using clientwindow::EntryDeletionInput;
using clientwindow::FieldDeletion;
using clientwindow::NewAlert;
using clientwindow::NewAlertInput;
using clientwindow::NewAlertResult;
using clientwindow::SectorPersonRemoval;
using clientwindow::StoreOutcome;
using clientwindow::StoreResult;
using clientwindow::ValueStore;
using clientwindow::ValueStoreInput;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;
using pruebas::kOtra;

// The platform's text of a write a trigger aborted.
const char* const kAbortada = "Los cambios solicitados en la tabla no se realizaron porque crearían valores duplicados.";

class EntryStoreTest : public ClientWindowTest {
protected:
  // Another workstation runs one statement on the firm's database and ends
  // (the case OtroPuestoSql.DISABLED_Ejecuta of the store jobs' tests).
  static void otroPuestoEjecuta(const QString& sql) {
    auto p = pruebas::OtroPuesto("OtroPuestoSql.DISABLED_Ejecuta", QStringLiteral("VELNARIS_PRUEBA_SQL"), sql);
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p->exitCode(), 0) << sql.toStdString();
  }
  // Another program leaves SQL on the file (a trigger that makes a write fail).
  void otroProgramaEjecuta(const QString& sql) {
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &otro), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(otro, sql.toUtf8().constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sql.toStdString();
    sqlite3_close(otro);
  }
  qint64 fila(const QString& sql, const db::Params& p = {}) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot, p);
    return rs.EOF() ? -1 : qint64(rs.Fields(0).Value().toDouble());
  }
  int cuantas(const QString& tabla, const QString& where, const db::Params& p = {}) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(tabla, where), db::dbOpenSnapshot, p);
    return int(rs["n"].Value().toDouble());
  }
};

// The entry G2 showed (the contact Luis) is deleted only while its row is
// still Luis of this client: a row deleted, renamed, or deleted and its
// number given to another client's contact is left alone and said; a
// failure of the deletion keeps the row.
TEST_F(EntryStoreTest, AnEntryIsDeletedOnlyWhileItsRowIsTheEntryTheCardShowed) {
  const qint64 luis = fila("SELECT rowid FROM PContactos WHERE PersContacto = 'Luis'");
  ASSERT_GT(luis, 0);
  const QString borrada = QString::fromUtf8("Otro puesto ya ha borrado esta entrada.");
  const QString cambiada =
      QString::fromUtf8("Otro puesto ha cambiado esta entrada mientras usted la veía. No se borró nada.");
  struct Caso {
    const char* nombre;
    QString otroPuesto;   // run by another workstation before the job
    QString otroPrograma;  // a trigger left on the table
    QString tabla;
    StoreOutcome resultado;
    QString mensaje;
    QString despues;  // the name on Luis's row afterwards ("<none>": no row)
  };
  const Caso casos[] = {
      {"renamed meanwhile", QStringLiteral("UPDATE PContactos SET PersContacto = 'Luisa' WHERE rowid = %1").arg(luis), "",
       "PContactos", StoreOutcome::ChangedElsewhere, cambiada, "Luisa"},
      {"the deletion fails halfway", "",
       "CREATE TRIGGER NoBorrar BEFORE DELETE ON PContactos BEGIN SELECT RAISE(ABORT, 'no'); END;",
       "PContactos", StoreOutcome::Failed,
       QString::fromUtf8("No se pudo borrar la entrada: %1 No se borro nada.").arg(QString::fromUtf8(kAbortada)), "Luis"},
      {"a row of the client table", "", "", "Clientes", StoreOutcome::Refused, "", "Luis"},
      {"untouched", "", "", "PContactos", StoreOutcome::Done, "", "<none>"},
      {"deleted meanwhile", "", "", "PContactos", StoreOutcome::DeletedElsewhere, borrada, "<none>"},
      {"deleted and the row given to another client's contact",
       QStringLiteral("INSERT INTO PContactos (rowid, Empresa, Delegacion, PersContacto) VALUES (%1, 'Señor Uno', "
                      "'CENTRAL', 'Luis')")
           .arg(luis),
       "", "PContactos", StoreOutcome::ChangedElsewhere, cambiada, "Luis"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    if (QString(c.nombre) == "deleted meanwhile") {
      // Luis is gone since the case before: the card still shows him.
      ASSERT_EQ(cuantas("PContactos", "rowid = ?", {base::Variant(double(luis))}), 0);
    }
    if (!c.otroPuesto.isEmpty()) ASSERT_NO_FATAL_FAILURE(otroPuestoEjecuta(c.otroPuesto));
    if (!c.otroPrograma.isEmpty()) ASSERT_NO_FATAL_FAILURE(otroProgramaEjecuta(c.otroPrograma));
    const int otras = cuantas("PContactos", "rowid <> ?", {base::Variant(double(luis))});
    const StoreResult r =
        EntryDeletion(EntryDeletionInput{c.tabla, luis, kEmpresa, "CENTRAL", "PersContacto", base::Variant("Luis")}).run();
    EXPECT_EQ(r.outcome, c.resultado);
    EXPECT_EQ(r.message, c.mensaje);
    EXPECT_EQ(columna(QStringLiteral("SELECT PersContacto FROM PContactos WHERE rowid = %1").arg(luis), "PersContacto")
                  .value(0, "<none>"),
              c.despues);
    EXPECT_EQ(cuantas("PContactos", "rowid <> ?", {base::Variant(double(luis))}), otras) << "no other row goes";
    // Each case starts again from Luis as the fixture has him.
    otroProgramaEjecuta("DROP TRIGGER IF EXISTS NoBorrar;");
    if (QString(c.nombre) == "renamed meanwhile") ejecutar("UPDATE PContactos SET PersContacto = 'Luis' WHERE rowid = ?", {base::Variant(double(luis))});
  }
}

// Taking Luis off sector 1 frees every column of the client's access rows
// that names him there, in every row, or none: a failure at the second row
// keeps the first; a person another workstation took off is said so.
TEST_F(EntryStoreTest, APersonLeavesEveryColumnOfTheSectorOrNone) {
  // A second access row names him on another tab of the sector.
  ejecutar("INSERT INTO SecSeg (Empresa, Delegacion, SGD01, SPG0101, SPP0101) VALUES (?, 'CENTRAL', '?', 'Luis', 2)",
           {base::Variant(kEmpresa)});
  const auto columnas = [&] {
    return filas(QStringLiteral("SELECT SGD01, SPG0100, SPP0100, SPG0101, SPP0101, SPG0102, SPP0102 FROM SecSeg WHERE "
                                "Empresa = '%1' AND Delegacion = 'CENTRAL' ORDER BY rowid")
                     .arg(kEmpresa));
  };
  const QStringList antes = columnas();
  ASSERT_EQ(antes.size(), 2);

  otroProgramaEjecuta("CREATE TRIGGER NoQuitar BEFORE UPDATE ON SecSeg WHEN OLD.SPG0101 = 'Luis' BEGIN "
                      "SELECT RAISE(ABORT, 'no'); END;");
  const StoreResult fallida = SectorPersonRemoval({kEmpresa, "CENTRAL", 1, "Luis"}).run();
  EXPECT_EQ(fallida.outcome, StoreOutcome::Failed);
  EXPECT_EQ(fallida.message,
            QString::fromUtf8("No se pudo quitar a Luis del sector: %1. No se cambio nada.").arg(QString::fromUtf8(kAbortada)));
  EXPECT_EQ(columnas(), antes) << "the first row keeps him too";
  otroProgramaEjecuta("DROP TRIGGER NoQuitar;");

  const StoreResult r = SectorPersonRemoval({kEmpresa, "CENTRAL", 1, "Luis"}).run();
  EXPECT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
  // His levels stay as stored; Pablo, the sector's manager, stays.
  EXPECT_EQ(columnas(), (QStringList{"Pablo|?|2|?|0|?|1", "?|<null>|<null>|?|2|<null>|<null>"}));
  EXPECT_EQ(cuantas("SecSeg", "SPG0100 = 'Luis' OR SPG0102 = 'Luis'"), 0);

  const StoreResult otra = SectorPersonRemoval({kEmpresa, "CENTRAL", 1, "Luis"}).run();
  EXPECT_EQ(otra.outcome, StoreOutcome::DeletedElsewhere);
  EXPECT_EQ(otra.message, "Otro puesto ya ha quitado a Luis de este sector.");
}

// A new alert takes the first type of the list the client has not, read
// inside its transaction: an alert another workstation gave the client
// meanwhile is counted. An empty list gets "VIP" with the alert, or neither
// when the alert's row fails.
TEST_F(EntryStoreTest, ANewAlertTakesAFreeTypeOrNothingAtAll) {
  const auto alertas = [&] {
    return columna(QStringLiteral("SELECT Alerta FROM ClAlert WHERE Empresa = '%1' ORDER BY Alerta").arg(kEmpresa),
                   "Alerta");
  };
  const auto tipos = [&] { return columna("SELECT Alerta FROM StaticoTipoAlertas ORDER BY Alerta", "Alerta"); };
  const NewAlertInput in{kEmpresa, "CENTRAL", "ClAlert", "0", "StaticoTipoAlertas", "Alerta", false};
  ejecutar("DELETE FROM StaticoTipoAlertas");

  // An empty list whose alert row fails: the list stays empty.
  otroProgramaEjecuta("CREATE TRIGGER NoAlertas BEFORE INSERT ON ClAlert BEGIN SELECT RAISE(ABORT, 'no'); END;");
  const NewAlertResult fallida = NewAlert(in).run();
  EXPECT_EQ(fallida.outcome, StoreOutcome::Failed);
  EXPECT_EQ(fallida.message, QString::fromUtf8(kAbortada));
  EXPECT_EQ(tipos(), QStringList());
  EXPECT_EQ(alertas(), QStringList{"Impago"});
  otroProgramaEjecuta("DROP TRIGGER NoAlertas;");

  // The alert's other fields get their defaults, and a date field whose
  // default is the empty date today's: here Descripcion made a date.
  auto& d = estado->Perfil.DefCampos;
  int descripcion = 0;
  while (descripcion < foundation::kFieldSlots && foundation::readItem(d(descripcion), 10) != "Descripcion") ++descripcion;
  ASSERT_LT(descripcion, foundation::kFieldSlots);
  d(descripcion) = foundation::CambiarDato(foundation::CambiarDato(d(descripcion), 14, "01/01/2200"), 9, "0");
  const base::testing::HeldClock held(QDateTime(QDate(2027, 3, 1), QTime(23, 59, 59)));
  const NewAlertResult vip = NewAlert(in).run();
  EXPECT_EQ(vip.outcome, StoreOutcome::Done) << vip.message.toStdString();
  EXPECT_EQ(vip.alert, "VIP");
  EXPECT_EQ(tipos(), QStringList{"VIP"});
  EXPECT_EQ(alertas(), (QStringList{"Impago", "VIP"}));
  const auto deLaAlerta = [&](const char* columna, const char* alerta) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(
        QStringLiteral("SELECT %1 FROM ClAlert WHERE Empresa = ? AND Alerta = ?").arg(QLatin1String(columna)),
        db::dbOpenSnapshot, {base::Variant(kEmpresa), base::Variant(QLatin1String(alerta))});
    return rs.EOF() ? base::Variant() : rs.Fields(0).Value();
  };
  // A text column keeps the date as its number, 46447 for 1 March 2027.
  ASSERT_EQ(base::Variant(base::Date::fromParts(2027, 3, 1)).toDouble(), 46447);
  EXPECT_EQ(deLaAlerta("Descripcion", "VIP").text(), "46447.0");
  EXPECT_EQ(deLaAlerta("Referencia", "VIP").text(), "?");

  for (const char* t : {"Impago", "Moroso", "Riesgo"})
    ejecutar("INSERT INTO StaticoTipoAlertas (Alerta) VALUES (?)", {base::Variant(t)});
  // Meanwhile another workstation gives the client "Moroso".
  ASSERT_NO_FATAL_FAILURE(otroPuestoEjecuta(
      QStringLiteral("INSERT INTO ClAlert (Empresa, Delegacion, Alerta) VALUES ('%1', 'CENTRAL', 'Moroso')").arg(kEmpresa)));
  const NewAlertResult riesgo = NewAlert(in).run();
  EXPECT_EQ(riesgo.outcome, StoreOutcome::Done) << riesgo.message.toStdString();
  EXPECT_EQ(riesgo.alert, "Riesgo");
  EXPECT_EQ(alertas(), (QStringList{"Impago", "Moroso", "Riesgo", "VIP"}));

  const NewAlertResult ninguna = NewAlert(in).run();
  EXPECT_EQ(ninguna.outcome, StoreOutcome::Refused);
  EXPECT_EQ(ninguna.message, "Todos las Alertas estan asignadas,debe crear antes mas Tipos de Alertas");
  EXPECT_EQ(alertas().size(), 4);
  EXPECT_EQ(cuantas("ClAlert", "Empresa IS NULL"), 0) << "no alert without its client";
}

// Marking a contact as the client's default clears every other contact's
// mark in the same transaction, the one another workstation set meanwhile
// included; when clearing fails, the new mark is not kept either.
TEST_F(EntryStoreTest, ADefaultContactClearsTheOthersInItsOwnTransaction) {
  const qint64 luis = fila("SELECT rowid FROM PContactos WHERE PersContacto = 'Luis'");
  ejecutar("UPDATE PContactos SET [Default] = 1 WHERE PersContacto = 'Ana' AND Telefono1 = '911'");
  const auto marcas = [&] {
    return filas(QStringLiteral("SELECT PersContacto, Telefono1, [Default] FROM PContactos WHERE Empresa = '%1' ORDER BY "
                                "Telefono1")
                     .arg(kEmpresa));
  };
  const auto marcar = [&] {
    ValueStoreInput in;
    in.table = "PContactos";
    in.column = "Default";
    in.row = estado->BaseDatos.OpenRecordset("SELECT * FROM PContactos WHERE rowid = ?", db::dbOpenDynaset,
                                             {base::Variant(double(luis))});
    in.cloneRow = true;
    in.value = base::Variant(qint32(1));
    in.defaultContact = true;
    in.empresa = kEmpresa;
    in.delegacion = "CENTRAL";
    return ValueStore(std::move(in)).run();
  };
  const QStringList antes = marcas();

  otroProgramaEjecuta("CREATE TRIGGER NoDesmarcar BEFORE UPDATE ON PContactos WHEN NEW.[Default] = 0 BEGIN "
                      "SELECT RAISE(ABORT, 'no'); END;");
  const StoreResult fallida = marcar();
  EXPECT_EQ(fallida.outcome, StoreOutcome::Failed);
  EXPECT_EQ(fallida.message, QString::fromUtf8("No se guardo el dato: ") + QString::fromUtf8(kAbortada));
  EXPECT_EQ(marcas(), antes) << "Luis is not marked beside Ana";
  otroProgramaEjecuta("DROP TRIGGER NoDesmarcar;");

  // Another workstation marks the other Ana meanwhile.
  ASSERT_NO_FATAL_FAILURE(otroPuestoEjecuta("UPDATE PContactos SET [Default] = 1 WHERE Telefono1 = '913'"));
  const StoreResult r = marcar();
  EXPECT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
  const QStringList despues = marcas();
  ASSERT_EQ(despues.size(), 3);
  EXPECT_TRUE(despues[0].endsWith("|0")) << despues[0].toStdString();
  EXPECT_FALSE(despues[1].endsWith("|0")) << despues[1].toStdString();
  EXPECT_TRUE(despues[2].endsWith("|0")) << despues[2].toStdString();
  // Another client's contacts keep what they had.
  EXPECT_EQ(cuantas("PContactos", "Empresa = ?", {base::Variant(kOtra)}), 1);
}

// A field of the card goes with its column in one change of tables and
// profile: stopped before its commit, nothing changed; done, both gone and
// the client set back on the client; a column another workstation dropped
// meanwhile is said so.
TEST_F(EntryStoreTest, AFieldGoesWithItsColumnOrNotAtAll) {
  estado->ModoPersonalizar = true;
  const auto ranura = [&]() -> int {
    for (int i = 0; i < foundation::kFieldSlots; ++i)
      if (foundation::LeerDato(estado->Perfil.DefCampos(i), 10) == "Descuentos") return i;
    return -1;
  };
  const int slot = ranura();
  ASSERT_GE(slot, 0);
  const QString descriptor = estado->Perfil.DefCampos(slot);

  foundation::setParadaCambioPerfil([](int punto) {
    if (punto == 1) base::raise(61, "disco lleno");
  });
  const StoreResult fallida = FieldDeletion(descriptor).run();
  foundation::setParadaCambioPerfil({});
  EXPECT_EQ(fallida.outcome, StoreOutcome::Failed);
  EXPECT_TRUE(clientwindow::ColumnaExiste("Clientes", "Descuentos"));
  EXPECT_EQ(ranura(), slot) << "the profile keeps the field";
  EXPECT_EQ(clientwindow::EmpresaActual(), kEmpresa) << "the client set stands on the client again";

  QList<int> avance;
  const StoreResult r = FieldDeletion(descriptor).run([&](int v) { avance << v; });
  EXPECT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
  EXPECT_FALSE(clientwindow::ColumnaExiste("Clientes", "Descuentos"));
  EXPECT_EQ(ranura(), -1);
  EXPECT_EQ(estado->Perfil.DefCampos(slot), "255");
  EXPECT_EQ(clientwindow::EmpresaActual(), kEmpresa);
  EXPECT_EQ(clientwindow::DelegacionActual(), "CENTRAL");
  ASSERT_FALSE(avance.isEmpty());
  EXPECT_EQ(avance.last(), 100);

  // The web address field: another workstation drops its column first.
  int web = -1;
  for (int i = 0; i < foundation::kFieldSlots && web < 0; ++i)
    if (foundation::LeerDato(estado->Perfil.DefCampos(i), 10) == "web") web = i;
  ASSERT_GE(web, 0);
  // (A table in use here cannot change its columns: this workstation's
  // set on it rests meanwhile.)
  estado->RsClientes.Close();
  const QString ruta = estado->RutaBase;
  testsupport::OtroPuesto otroPuesto([&](testsupport::OtroPuesto&) {
    db::Database b = db::OpenDatabase(ruta);
    b.TableDefs()["Clientes"].Fields().Delete("web");
    b.Close();
    return 0;
  });
  ASSERT_EQ(otroPuesto.terminar(), 0);
  irA(kEmpresa, "CENTRAL");
  ASSERT_FALSE(clientwindow::ColumnaExiste("Clientes", "web"));
  const QString deWeb = estado->Perfil.DefCampos(web);
  const StoreResult otra = FieldDeletion(deWeb).run();
  EXPECT_EQ(otra.outcome, StoreOutcome::ChangedElsewhere);
  EXPECT_EQ(otra.message, QString::fromUtf8("Otro puesto ya ha borrado este campo. No se cambió nada."));
  EXPECT_EQ(estado->Perfil.DefCampos(web), deWeb);
}

}  // namespace
