// The client window's store jobs without a window: what another workstation
// did between the card's reading and the write (a second process of this
// program changes the database at the job's start), the failures that keep
// nothing, a rename of a company with many rows, and the refusals that come
// before any write.
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/support/otropuesto.h"
#include "tests/support/fulldisk.h"

#include "clientwindow/clientstore.h"
#include "clientwindow/datos.h"
#include "foundation/clientrenames.h"
#include "tests/support/avisos.h"
#include "tests/support/clientjobs.h"

#include <QProcess>

#include <algorithm>

namespace {

using clientwindow::AccessLevelInput;
using clientwindow::AccessLevelStore;
using clientwindow::ClientDeletion;
using clientwindow::ClientDeletionResult;
using clientwindow::KeyProgress;
using clientwindow::KeyRename;
using clientwindow::KeyRenameResult;
using clientwindow::LugarClave;
using clientwindow::StoreOutcome;
using clientwindow::StoreResult;
using clientwindow::TextoColumna;
using clientwindow::ValueStore;
using clientwindow::ValueStoreInput;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;

const QString kVariableSql = QStringLiteral("VELNARIS_PRUEBA_SQL");

class Almacen : public ClientWindowTest {
protected:
  int cuenta(const QString& tabla, const QString& where, const db::Params& p = {}) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(tabla, where), db::dbOpenSnapshot, p);
    return int(rs["n"].Value().toDouble());
  }
  // Another workstation runs one statement on the firm's database and ends.
  static void otroPuesto(const QString& sql) {
    auto p = pruebas::OtroPuesto("OtroPuestoSql.DISABLED_Ejecuta", kVariableSql, sql);
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitStatus(), QProcess::NormalExit);
    ASSERT_EQ(p->exitCode(), 0) << sql.toStdString();
  }
  // The fixture's client as a card has read it (its set's rows fetched).
  qint64 leerFicha() {
    irA(kEmpresa, "CENTRAL");
    return estado->RsClientes.RowId();
  }
  // Rows that carry the company's name, table by table.
  QStringList conEmpresa(const QString& e) {
    QStringList out;
    for (const char* t : {"Clientes", "SecSeg", "PContactos", "ClAlert"})
      out << QStringLiteral("%1:%2").arg(t).arg(cuenta(t, "Empresa = ?", {base::Variant(e)}));
    out << QStringLiteral("Relaciones:%1")
               .arg(cuenta("Relaciones", "Empresa = ? OR ConEmpresa = ?", {base::Variant(e), base::Variant(e)}));
    return out;
  }
};

// The other workstation of the cases below.
TEST(OtroPuestoSql, DISABLED_Ejecuta) {
  const QString sql = qEnvironmentVariable("VELNARIS_PRUEBA_SQL");
  if (sql.isEmpty()) GTEST_SKIP() << "started by Almacen only";
  db::Database base = db::OpenDatabase(QStringLiteral("C:\\db\\Clientes.mdb"));
  base.Execute(sql);
  base.Close();
}

// Between the rename's own check and its transaction another workstation
// renames the client or takes the new key: the transaction sees it and keeps
// nothing. A name the card showed that RsClientes no longer holds is refused
// before anything.
TEST_F(Almacen, ARenameSeesInsideItsTransactionWhatAnotherWorkstationDid) {
  const QStringList antes = conEmpresa(kEmpresa);
  const qint64 fila = leerFicha();
  struct Caso {
    const char* nombre;
    QString sql;  // what the other workstation runs once the rename began
    std::optional<base::Variant> visto;
    StoreOutcome resultado;
    int error;
    QString mensaje;
    bool antes = false;  // the other workstation is done before the rename begins
  };
  const QString otroPrimero = QString::fromUtf8(
      "No se pudo cambiar el nombre del cliente: otro puesto ha cambiado este cliente antes que usted; cierre su "
      "ficha y vuelva a abrirla para verlo como está ahora. No se cambio nada.");
  const Caso casos[] = {
      {"the client renamed before, the card not yet refreshed",
       QStringLiteral("UPDATE Clientes SET Empresa = 'Movida' WHERE rowid = %1").arg(fila), std::nullopt,
       StoreOutcome::Failed, 3197, otroPrimero, true},
      {"the client renamed meanwhile", QStringLiteral("UPDATE Clientes SET Empresa = 'Movida' WHERE rowid = %1").arg(fila),
       std::nullopt, StoreOutcome::Failed, 3197, otroPrimero},
      {"the new key taken meanwhile",
       "INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Nueva', 'CENTRAL')", std::nullopt, StoreOutcome::Failed, 3022,
       "No se pudo cambiar el nombre del cliente: Ya existe el nombre : Nueva. No se cambio nada."},
      {"a name the card showed that is no longer the stored one", "", base::Variant("Antes"),
       StoreOutcome::ChangedElsewhere, 0,
       QString::fromUtf8("Otro puesto ha cambiado este dato mientras usted lo editaba; ahora es: ") + kEmpresa +
           QString::fromUtf8(". No se guardó su cambio.")},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_EQ(leerFicha(), fila);
    QStringList tablas;
    KeyProgress progreso;
    if (c.antes) {
      // The card's set opened again and not read since: it no longer finds
      // its row once the key changed.
      irA(kEmpresa, "CENTRAL");
      otroPuesto(c.sql);
    }
    progreso.begin = [&] {
      if (!c.sql.isEmpty() && !c.antes) otroPuesto(c.sql);
    };
    progreso.table = [&](const QString& t) { tablas << t; };
    const KeyRenameResult r =
        KeyRename({kEmpresa, "CENTRAL", "Empresa", "Nueva", c.visto}).run(progreso);
    EXPECT_EQ(r.outcome, c.resultado);
    EXPECT_EQ(r.error, c.error);
    EXPECT_EQ(r.message, c.mensaje);
    EXPECT_TRUE(tablas.isEmpty()) << tablas.join(',').toStdString();
    // Nothing of this workstation's rename was written.
    EXPECT_EQ(cuenta("PContactos", "Empresa = 'Nueva'"), 0);
    EXPECT_EQ(cuenta("SecSeg", "Empresa = 'Nueva'"), 0);
    const QStringList ahora = conEmpresa(kEmpresa);
    EXPECT_EQ(ahora.mid(1), antes.mid(1));
    // Undo what the other workstation did.
    ejecutar(QStringLiteral("UPDATE Clientes SET Empresa = ? WHERE rowid = %1").arg(fila), {base::Variant(kEmpresa)});
    ejecutar("DELETE FROM Clientes WHERE Empresa = 'Nueva'");
  }
}

// A company with thousands of rows over its branches: a failure at the
// last table keeps every row under the old name; the rename then moves
// every one, table by table in the order of the key's places.
TEST_F(Almacen, ARenameOfACompanyWithManyRowsMovesThemAllOrNone) {
  constexpr int kContactos = 3000;
  estado->BaseDatos.BeginTrans();
  for (int i = 0; i < kContactos; ++i)
    ejecutar("INSERT INTO PContactos (Empresa, Delegacion, PersContacto) VALUES (?,?,?)",
             {base::Variant(kEmpresa), base::Variant(i % 2 ? "CENTRAL" : "NORTE"), base::Variant(QString::number(i))});
  estado->BaseDatos.CommitTrans();
  const QStringList antes = conEmpresa(kEmpresa);
  ASSERT_EQ(testsupport::entryOf(antes, 2), QStringLiteral("PContactos:%1").arg(kContactos + 3));
  QStringList esperadas;
  for (const LugarClave& l : clientwindow::LugaresDeLaClave()) esperadas << l.tabla;
  ASSERT_EQ(esperadas.last(), "Clientes");

  KeyProgress falla;
  falla.table = [](const QString& t) {
    if (t == "Clientes") throw base::RuntimeError(3218, "bloqueada");
  };
  const KeyRenameResult fallida = KeyRename({kEmpresa, "CENTRAL", "Empresa", "Grande", std::nullopt}).run(falla);
  EXPECT_EQ(fallida.outcome, StoreOutcome::Failed);
  EXPECT_EQ(fallida.table, "Clientes");
  EXPECT_EQ(fallida.message, "No se pudo cambiar el nombre del cliente (Clientes): bloqueada. No se cambio nada.");
  EXPECT_EQ(conEmpresa(kEmpresa), antes);
  EXPECT_EQ(conEmpresa("Grande"), (QStringList{"Clientes:0", "SecSeg:0", "PContactos:0", "ClAlert:0", "Relaciones:0"}));
  // The record of the rename goes with it: no window may follow a rename
  // that never happened.
  const auto renombres = [&] {
    if (!estado->BaseDatos.TableDefs().contains("RenombreCliente")) return QStringList();
    return columna("SELECT Fila, EmpresaAntes, DelegacionAntes, EmpresaNueva, DelegacionNueva FROM RenombreCliente "
                   "ORDER BY Fila",
                   "DelegacionNueva");
  };
  EXPECT_EQ(renombres(), QStringList{});
  const QStringList sedes = columna("SELECT Delegacion FROM Clientes WHERE Empresa = ? ORDER BY rowid", "Delegacion",
                                    {base::Variant(kEmpresa)});

  QStringList tablas;
  QList<int> hechos;
  KeyProgress progreso;
  progreso.table = [&](const QString& t) { tablas << t; };
  progreso.done = [&](int p) { hechos << p; };
  const KeyRenameResult r = KeyRename({kEmpresa, "CENTRAL", "Empresa", "Grande", std::nullopt}).run(progreso);
  ASSERT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
  EXPECT_FALSE(r.notReopened) << r.message.toStdString();
  EXPECT_EQ(conEmpresa("Grande"), antes);
  EXPECT_EQ(conEmpresa(kEmpresa), (QStringList{"Clientes:0", "SecSeg:0", "PContactos:0", "ClAlert:0", "Relaciones:0"}));
  EXPECT_EQ(renombres(), sedes) << "one record for every branch that moved";
  EXPECT_EQ(columna("SELECT EmpresaNueva FROM RenombreCliente", "EmpresaNueva"),
            QStringList(sedes.size(), "Grande"));
  EXPECT_EQ(tablas, esperadas);
  ASSERT_EQ(hechos.size(), esperadas.size());
  EXPECT_TRUE(std::is_sorted(hechos.begin(), hechos.end()));
  EXPECT_EQ(hechos.last(), 100);
  // The shared client set stands on the client under its new key.
  EXPECT_EQ(TextoColumna(estado->RsClientes, "Empresa"), "Grande");
  EXPECT_EQ(TextoColumna(estado->RsClientes, "Delegacion"), "CENTRAL");
}

// Once the rename has committed, another workstation renames the client
// again before this one reads it back: the rename is reported as stored,
// with the card that could not follow it, and the calendar still follows.
TEST_F(Almacen, ARenameStoredButNotReadBackIsToldAsStored) {
  const QStringList antes = conEmpresa(kEmpresa);
  const qint64 fila = leerFicha();
  QStringList pasos;
  KeyProgress progreso;
  progreso.calendar = [&] {
    pasos << "calendar";
    otroPuesto("UPDATE Clientes SET Empresa = 'Otra' WHERE Empresa = 'Nueva'");
  };
  const KeyRenameResult r = KeyRename({kEmpresa, "CENTRAL", "Empresa", "Nueva", std::nullopt}).run(progreso);
  EXPECT_EQ(pasos, QStringList{"calendar"});
  EXPECT_EQ(r.outcome, StoreOutcome::Done);
  EXPECT_TRUE(r.notReopened);
  EXPECT_EQ(r.error, 3021);
  EXPECT_EQ(r.message, QString::fromUtf8("Se cambió el nombre del cliente, pero no se pudo volver a abrir su ficha: "
                                         "el cliente ya no tiene ese nombre   3021"));
  // Every row this workstation renamed stayed renamed; the client itself is
  // under the other workstation's name.
  QStringList esperado = antes;
  esperado[0] = "Clientes:0";
  EXPECT_EQ(conEmpresa("Nueva"), esperado);
  EXPECT_EQ(cuenta("Clientes", "rowid = ? AND Empresa = 'Otra'", {base::Variant(double(fila))}), 1);
}

// A value is written only over the one the card showed, on a row that is
// still there; a failure of the database keeps nothing and says why.
TEST_F(Almacen, AValueIsWrittenOnlyOverWhatTheCardShowedOrNotAtAll) {
  estado->PreferenciasBase.CodigoCliente = 1;
  ejecutar("UPDATE Clientes SET NrCliente = '41' WHERE Empresa = 'ACME' AND Delegacion = 'NORTE'");
  ejecutar("UPDATE Clientes SET NrCliente = '42' WHERE Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)});
  const qint64 fila = leerFicha();
  struct Caso {
    const char* nombre;
    QString sql;  // the other workstation, once the card was read
    QString columna;
    bool entrada;  // the row of an entry set that has no current row
    QString visto, valor;
    StoreOutcome resultado;
    QString mensaje;
    int mensajeSistema;
    QString guardado;  // the column's value afterwards ("<none>": the row is gone)
  };
  const Caso casos[] = {
      {"a column the table lacks", "", "NoHay", false, "", "x", StoreOutcome::Failed,
       "No se guardo el dato: No existe la columna NoHay en Clientes", 0, "<none>"},
      {"an entry set without a current row", "", "Calle", true, "Calle Mayor 1", "x", StoreOutcome::Failed, "", 0,
       "Calle Mayor 1"},
      {"a client number another client has", "", "NrCliente", false, "42", "41", StoreOutcome::Refused, "", 109, "42"},
      {"the client's own number typed again", "", "NrCliente", false, "42", "42", StoreOutcome::Done, "", 0, "42"},
      // Last: the row does not come back.
      {"the row deleted meanwhile", QStringLiteral("DELETE FROM Clientes WHERE rowid = %1").arg(fila), "Calle", false,
       "Calle Mayor 1", "Calle nueva", StoreOutcome::DeletedElsewhere,
       QString::fromUtf8("Otro puesto ha borrado estos datos mientras usted los editaba. No se guardó su cambio."), 0,
       "<none>"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_EQ(leerFicha(), fila);
    if (!c.sql.isEmpty()) {
      ASSERT_NO_FATAL_FAILURE(otroPuesto(c.sql));
    }
    ValueStoreInput in;
    in.table = "Clientes";
    in.column = c.columna;
    in.row = c.entrada ? db::Recordset() : estado->RsClientes;
    in.cloneRow = c.entrada;
    in.value = base::Variant(c.valor);
    in.seen = base::Variant(c.visto);
    in.clientNumber = c.columna == "NrCliente";
    in.typedNumber = c.valor;
    in.storedNumber = c.visto;
    const StoreResult r = ValueStore(in).run();
    EXPECT_EQ(r.outcome, c.resultado);
    if (c.entrada) EXPECT_EQ(r.error, 3021);
    else EXPECT_EQ(r.message, c.mensaje);
    EXPECT_EQ(r.systemMessage, c.mensajeSistema);
    if (c.columna != "NoHay") {
      const QStringList v = columna(QStringLiteral("SELECT %1 FROM Clientes WHERE rowid = %2").arg(c.columna).arg(fila),
                                    c.columna);
      EXPECT_EQ(v.value(0, "<none>"), c.guardado);
    }
  }
}

// A manager at level "3" grants a collaborator at most his own level on a
// tab: more is refused before anything is read or written.
// Another workstation deleted the card's client and made another on its row
// number whose street is the one the card showed: given the card's key, the
// store writes nothing into the other client and says the data are gone;
// the card's own client, untouched, takes the value.
TEST_F(Almacen, AValueIsNeverWrittenIntoAnotherClientOnTheCardsRow) {
  const qint64 fila = leerFicha();
  const auto guardar = [&] {
    ValueStoreInput in;
    in.table = "Clientes";
    in.column = "Calle";
    in.row = estado->RsClientes;
    in.value = base::Variant("Calle nueva");
    in.seen = base::Variant("Calle Mayor 1");
    in.rowKey = {{"Empresa", kEmpresa}, {"Delegacion", "CENTRAL"}};
    return ValueStore(in).run();
  };
  const auto calle = [&] {
    return columna(QStringLiteral("SELECT Empresa, Calle FROM Clientes WHERE rowid = %1").arg(fila), "Calle")
        .value(0, "<none>");
  };
  ASSERT_EQ(calle(), "Calle Mayor 1");
  otroPuesto(QStringLiteral("DELETE FROM Clientes WHERE rowid = %1").arg(fila));
  otroPuesto(QStringLiteral("INSERT INTO Clientes (rowid, Empresa, Delegacion, Calle) VALUES (%1, 'Otra', "
                            "'CENTRAL', 'Calle Mayor 1')")
                 .arg(fila));
  const StoreResult r = guardar();
  EXPECT_EQ(r.outcome, StoreOutcome::DeletedElsewhere);
  EXPECT_EQ(r.message,
            QString::fromUtf8("Otro puesto ha borrado estos datos mientras usted los editaba. No se guardó su cambio."));
  EXPECT_EQ(calle(), "Calle Mayor 1") << "the other client keeps its street";

  ejecutar(QStringLiteral("UPDATE Clientes SET Empresa = ? WHERE rowid = %1").arg(fila), {base::Variant(kEmpresa)});
  EXPECT_EQ(guardar().outcome, StoreOutcome::Done);
  EXPECT_EQ(calle(), "Calle nueva");
}

// Clients made by the new-client job, as "Añadir Nuevo" makes them from a
// name alone, differ only in their key. A value of Cliente Cinco's card is
// stored after another workstation (a process of its own, through the same
// jobs) left it alone, renamed it, deleted it, or deleted it and made
// Cliente Seis, or Cliente Cinco again, which SQLite puts on its row: only
// the untouched client takes the value, and no other client's row is
// written. The card says a rename only when the renames recorded since it
// read the client lead to the row's key now: a client made under the
// renamed one's name after its deletion is no rename, for the deletion is
// recorded too.
TEST_F(Almacen, ACardsValueGoesOnlyToTheClientTheNewClientJobMade) {
  using testsupport::ClientJob;
  const QString borrado =
      QString::fromUtf8("Otro puesto ha borrado estos datos mientras usted los editaba. No se guardó su cambio.");
  const QString renombrado = QString::fromUtf8(
      "Otro puesto ha cambiado el nombre de estos datos mientras usted los editaba. No se guardó su cambio.");
  const struct {
    const char* caso;
    QList<ClientJob> trabajos;
    StoreOutcome resultado;
    QString mensaje;
  } casos[] = {
      {"untouched", {}, StoreOutcome::Done, {}},
      {"renamed", {{ClientJob::Rename, "Cliente Cinco", "", "Cliente Cinco SA"}}, StoreOutcome::DeletedElsewhere,
       renombrado},
      {"deleted", {{ClientJob::Delete, "Cliente Cinco", ""}}, StoreOutcome::DeletedElsewhere, borrado},
      {"deleted, and another client made on its row",
       {{ClientJob::Delete, "Cliente Cinco", ""}, {ClientJob::Make, kEmpresa, "CENTRAL", "Cliente Seis"}},
       StoreOutcome::DeletedElsewhere, borrado},
      {"deleted, and made again with its name on its row",
       {{ClientJob::Delete, "Cliente Cinco", ""}, {ClientJob::Make, kEmpresa, "CENTRAL", "Cliente Cinco"}},
       StoreOutcome::DeletedElsewhere, borrado},
      {"renamed, deleted, and a client of the new name made on its row",
       {{ClientJob::Rename, "Cliente Cinco", "", "Cliente Cinco SA"},
        {ClientJob::Delete, "Cliente Cinco SA", ""},
        {ClientJob::Make, kEmpresa, "CENTRAL", "Cliente Cinco SA"}},
       StoreOutcome::DeletedElsewhere, borrado},
  };
  const auto calles = [&] {
    return columna("SELECT Empresa, Calle FROM Clientes WHERE Empresa LIKE 'Cliente *' ORDER BY rowid", "Calle");
  };
  for (auto c : casos) {
    SCOPED_TRACE(c.caso);
    ejecutar("DELETE FROM Clientes WHERE Empresa LIKE 'Cliente *'");
    irA(kEmpresa, "CENTRAL");
    const clientwindow::NewClientResult hecho =
        clientwindow::NewClient({true, "Cliente Cinco", kEmpresa, "CENTRAL", "?"}).run();
    ASSERT_EQ(hecho.outcome, StoreOutcome::Done) << hecho.message.toStdString();
    for (ClientJob& j : c.trabajos)
      if (j.delegacion.isEmpty()) j.delegacion = hecho.delegacion;
    // What the card reads with the client: its row and the renames' mark.
    const qint64 marca = foundation::MarcaRenombres(estado->BaseDatos);
    const qint64 fila = estado->RsClientes.RowId();
    const QStringList antes = calles();
    ASSERT_EQ(antes.size(), 1);
    testsupport::runClientJobsElsewhere(c.trabajos);
    if (!c.trabajos.isEmpty() && c.trabajos.last().kind == ClientJob::Make) {
      ASSERT_EQ(columna("SELECT rowid AS n FROM Clientes WHERE Empresa = ?", "n", {base::Variant(c.trabajos.last().name)}),
                QStringList{QString::number(fila)})
          << "the new client took the deleted one's row";
      ASSERT_EQ(columna("SELECT Delegacion FROM Clientes WHERE rowid = " + QString::number(fila), "Delegacion"),
                QStringList{hecho.delegacion})
          << "the new client holds the key the rename gave";
    }
    ValueStoreInput in;
    in.table = "Clientes";
    in.column = "Calle";
    in.row = estado->RsClientes;
    in.value = base::Variant("Calle nueva");
    in.seen = base::Variant(antes[0] == "<null>" ? QString() : antes[0]);
    in.rowKey = {{"Empresa", "Cliente Cinco"}, {"Delegacion", hecho.delegacion}};
    in.clientRow = fila;
    in.renamesSeen = marca;
    in.empresa = "Cliente Cinco";
    in.delegacion = hecho.delegacion;
    const StoreResult r = ValueStore(in).run();
    EXPECT_EQ(r.outcome, c.resultado) << r.message.toStdString();
    EXPECT_EQ(r.message, c.mensaje);
    if (c.resultado == StoreOutcome::Done) {
      EXPECT_EQ(calles(), QStringList{"Calle nueva"});
    } else {
      EXPECT_FALSE(calles().contains("Calle nueva")) << "no client took the value";
    }
  }
}

TEST_F(Almacen, ACollaboratorsLevelAboveTheManagersOwnIsRefused) {
  nivel3("Marta");
  estado->GestorActual.PermAdmin = 0;
  estado->GestorActual.access(1, 0) = 1;
  // The managers group's row descriptor, as the access writer is given it
  // after the tab's column.
  const QString descriptor = ",2,,SegSec,Gestores,32,,,,,,6,1,2";
  for (int nivel : {2, 1}) {
    SCOPED_TRACE(nivel);
    const AccessLevelInput in{kEmpresa, "CENTRAL", descriptor, 1, 0, "Luis", nivel, base::Variant("2")};
    const StoreResult r = AccessLevelStore(in).run();
    const QStringList guardado = columna(
        "SELECT SPP0100 FROM SecSeg WHERE Empresa = ? AND Delegacion = 'CENTRAL' AND SPG0100 = 'Luis'", "SPP0100",
        {base::Variant(kEmpresa)});
    if (nivel == 2) {
      EXPECT_EQ(r.outcome, StoreOutcome::Refused);
      EXPECT_EQ(r.message, "No puede conceder en este apartado un acceso mayor que el suyo");
      EXPECT_EQ(guardado, QStringList{"2"});
    } else {
      EXPECT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
      EXPECT_EQ(guardado, QStringList{"1"});
    }
  }
}

// Deleting the last client leaves the sample client in its place, and the
// result says so for the user.
TEST_F(Almacen, DeletingTheLastClientLeavesTheSampleClient) {
  ejecutar("DELETE FROM Clientes WHERE NOT (Empresa = ? AND Delegacion = 'CENTRAL')", {base::Variant(kEmpresa)});
  irA(kEmpresa, "CENTRAL");
  const ClientDeletionResult r = ClientDeletion(kEmpresa, "CENTRAL").run();
  ASSERT_EQ(r.outcome, StoreOutcome::Done) << r.message.toStdString();
  EXPECT_TRUE(r.sampleCreated);
  EXPECT_EQ(r.message, QString::fromUtf8("Borró el ultimo cliente.Por ello se creo de nuevo un cliente ejemplo"));
  EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(kEmpresa)}), 0);
  EXPECT_EQ(cuenta("PContactos", "Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)}), 0);
  EXPECT_EQ(cuenta("Clientes", "1 = 1"), 1);
  EXPECT_FALSE(estado->RsClientes.EOF());
}

// In a read-only database folder a new client and a deletion say why in a
// sentence of their own: the description first (the number after it, as the
// other failure boxes give it), and one full stop before "No se borro nada.".
TEST_F(Almacen, ANewClientAndADeletionInAReadOnlyFolderSayItInOneSentence) {
  const QString carpeta = dir.host("db");
  const QString soloLectura =
      QString::fromUtf8("No se puede actualizar: la carpeta de la base de datos '%1' es de sólo lectura.")
          .arg(QDir::toNativeSeparators(carpeta));
  irA(kEmpresa, "CENTRAL");
  estado->RsClientes.Close();
  estado->BaseDatos.Close();
  testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
    if (testsupport::makeSmallDisk(carpeta, testsupport::DiskState::ReadOnly) == testsupport::FullDisk::Failed) return 2;
    estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    irA(kEmpresa, "CENTRAL");
    const clientwindow::NewClientResult nuevo =
        clientwindow::NewClient({true, "Cliente Seis", kEmpresa, "CENTRAL", "?"}).run();
    const ClientDeletionResult borrado = ClientDeletion(kEmpresa, "CENTRAL").run();
    std::fprintf(stderr, "new client: %s\ndeletion: %s\n", qPrintable(nuevo.message), qPrintable(borrado.message));
    if (nuevo.outcome != StoreOutcome::Failed || nuevo.message != soloLectura + QStringLiteral("   3027")) return 3;
    if (borrado.outcome != StoreOutcome::Failed || !borrado.message.startsWith("No se pudo borrar el cliente (") ||
        !borrado.message.endsWith(QString::fromUtf8(": ") + soloLectura.chopped(1) + QString::fromUtf8(". No se borro nada.")))
      return 4;
    return 0;
  });
  const int rc = hijo.terminar();
  if (rc == 2) GTEST_SKIP() << "no read-only disk can be had here";
  EXPECT_EQ(rc, 0) << "3 the new client's text, 4 the deletion's";
}

}  // namespace
