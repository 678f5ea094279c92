// Backup sets: the set's name, the files it holds, the progress it shows, a
// copy taken while another connection has the database open (or is in the
// middle of a change), the failed copy that ends the program, and a backup
// killed at any of its steps.
#include "schema/copia.h"

#include "foundation/appstate.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "tests/schema/checkdb_registro.h"
#include "tests/support/otropuesto.h"

#include <QDateTime>
#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <csignal>

namespace {

using registro::VentanaPrincipalPrueba;

TEST(CopiaNombre, DatabaseNameWithoutItsExtensionThenDateAndTime) {
  EXPECT_EQ(schema::NombreConjuntoCopia("Clientes.mdb", QDateTime(QDate(2026, 12, 14), QTime(2, 10, 45))),
            "Clientes14122026021045");
  EXPECT_EQ(schema::NombreConjuntoCopia("Clientes.mdb", QDateTime(QDate(2027, 3, 1), QTime(9, 5, 7))),
            "Clientes01032027090507");
  EXPECT_EQ(schema::NombreConjuntoCopia("Mi Base.sqlite", QDateTime(QDate(2027, 3, 1), QTime(23, 59, 0))),
            "Mi Base.sq01032027235900");
  EXPECT_EQ(schema::NombreConjuntoCopia("a.b", QDateTime(QDate(2027, 3, 1), QTime(0, 0, 0))), "01032027000000");
}

class Copia : public registro::BaseDePrueba {
protected:
  registro::VistaRegistro vista;

  void SetUp() override {
    BaseDePrueba::SetUp();
    crearBase();
    crearTabla("Visitas", {"Empresa", "Nota"});
    for (int i = 0; i < 50; ++i) estado->BaseDatos.Execute("INSERT INTO Visitas (Empresa, Nota) VALUES (?, ?);", {QString("E%1").arg(i), QString("n")});
    dir.write("db/PerfilReal.pfl", "perfil");
    dir.write("db/Registro.ini", "registro");
    dir.write("db/Run.ini", "run");
    dir.write("db/VelPref.ini", "pref");
    dir.write("db/VelSeg.ini", "seguridad");
  }

  // The sets under CambiosBkup.
  QStringList conjuntos() const {
    return QDir(dir.host("db/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot);
  }
  QStringList ficheros(const QString& conjunto) const {
    return QDir(dir.host("db/CambiosBkup/" + conjunto)).entryList(QDir::Files, QDir::Name);
  }
  // Rows of Visitas in a copy.
  long filasEnCopia(const QString& conjunto) const {
    db::Database copia = db::OpenDatabase("C:\\db\\CambiosBkup\\" + conjunto + "\\Clientes.mdb", true);
    db::Recordset rs = copia.OpenRecordset("SELECT * FROM Visitas;", db::dbOpenSnapshot);
    if (!rs.EOF()) rs.MoveLast();
    const long n = rs.EOF() ? 0 : rs.RecordCount();
    copia.Close();
    return n;
  }
  void copia() {
    schema::Trabajo t{vista, 4};
    schema::CopiaSeguridad(t);
  }
};

TEST_F(Copia, ASetHoldsTheProfileTheSecurityMirrorThePreferencesAndTheDatabase) {
  const QDateTime antes = QDateTime::currentDateTime().addSecs(-1);
  copia();
  const QDateTime despues = QDateTime::currentDateTime().addSecs(1);

  ASSERT_EQ(conjuntos().size(), 1);  // CambiosBkup made on the first backup
  const QString conjunto = conjuntos()[0];
  const QDateTime cuando = QDateTime::fromString(conjunto.mid(8), "ddMMyyyyHHmmss");
  EXPECT_TRUE(conjunto.startsWith("Clientes"));
  EXPECT_TRUE(cuando.isValid() && cuando >= antes.addMSecs(-antes.time().msec()) && cuando <= despues) << conjunto.toStdString();

  // VelSeg.ini itself is not copied: its mirror is.
  EXPECT_EQ(ficheros(conjunto), QStringList({"Clientes.mdb", "PerfilReal.pfl", "Registro.ini", "Run.ini", "VelPref.ini"}));
  EXPECT_EQ(dir.read("db/CambiosBkup/" + conjunto + "/Registro.ini"), QByteArray("registro"));
  EXPECT_EQ(filasEnCopia(conjunto), 50);

  EXPECT_EQ(vista.solo({"linea:", "marca:", "estado:", "progreso:"}),
            QStringList({"linea:Copia:Realizar Copia de Seguridad antes de aplicar cambios.", "progreso:20",
                         "estado:Perfil ok", "progreso:30", "progreso:40", "progreso:50", "estado:Preferencias ok",
                         "progreso:60", "estado:Copiando Base de Datos....", "progreso:100", "progreso:100",
                         "estado:Copia de seguridad finalizada.", "marca:Copia:Terminada"}));
  EXPECT_TRUE(estado->BaseDatos.isOpen());
  EXPECT_FALSE(driver.ended());
}

TEST_F(Copia, AMissingSettingsFileIsSimplyAbsentAndTheProgressGoesOn) {
  QFile::remove(dir.host("db/Run.ini"));
  QFile::remove(dir.host("db/PerfilReal.pfl"));
  copia();
  ASSERT_EQ(conjuntos().size(), 1);
  EXPECT_EQ(ficheros(conjuntos()[0]), QStringList({"Clientes.mdb", "Registro.ini", "VelPref.ini"}));
  EXPECT_EQ(vista.solo({"progreso:"}).mid(0, 4), QStringList({"progreso:20", "progreso:30", "progreso:40", "progreso:50"}));
  EXPECT_EQ(vista.estado(), "Copia de seguridad finalizada.");
}

TEST_F(Copia, TheCopyIsTheCommittedStateWhileAnotherConnectionWorksOnTheFile) {
  // Another workstation: its own connection, a recordset open on the table
  // and a change begun but not committed.
  db::Database otra = db::OpenDatabase(kRuta);
  db::Recordset abierto = otra.OpenRecordset("SELECT * FROM Visitas;");
  otra.BeginTrans();
  otra.Execute("INSERT INTO Visitas (Empresa, Nota) VALUES ('Nueva', 'x');");
  otra.Execute("DELETE FROM Visitas WHERE Empresa = 'E1';");

  copia();
  ASSERT_EQ(conjuntos().size(), 1);
  EXPECT_EQ(filasEnCopia(conjuntos()[0]), 50);
  EXPECT_TRUE(driver.boxes().isEmpty());
  EXPECT_FALSE(driver.ended());
  otra.Rollback();
  otra.Close();
}

TEST_F(Copia, WithoutADatabasePathNothingIsMade) {
  estado->RutaBase.clear();
  estado->BaseDatos.Close();
  copia();
  EXPECT_FALSE(QDir(dir.host("db/CambiosBkup")).exists());
  EXPECT_EQ(vista.solo({"linea:", "estado:", "progreso:"}),
            QStringList({"linea:Copia:Realizar Copia de Seguridad antes de aplicar cambios."}));
  EXPECT_FALSE(estado->BaseDatos.isOpen());
}

TEST_F(Copia, AFailedDatabaseCopyRemovesTheSetShowsWhyAndEndsTheProgram) {
  estado->BaseDatos.Close();
  dir.write("db/Clientes.mdb", QByteArray(8192, 'x'));  // not a database any more
  VentanaPrincipalPrueba principal;
  principal.Load();
  estado->VPrincipal = &principal;

  driver.answer(ui::vbOK);
  EXPECT_TRUE(driver.run([&] { copia(); }));
  EXPECT_TRUE(driver.ended());
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_EQ(driver.boxes()[0].prompt, schema::TextoCopiaFallida());
  EXPECT_EQ(driver.boxes()[0].style, ui::vbOKOnly);
  EXPECT_EQ(schema::TextoCopiaFallida().count(QChar(13)), 2);
  EXPECT_TRUE(conjuntos().isEmpty());  // CambiosBkup stays, the set goes
  EXPECT_EQ(principal.descargas, 1);
  EXPECT_EQ(vista.progreso(), 0);
  EXPECT_FALSE(vista.llamadas.contains("estado:Copia de seguridad finalizada."));
  estado->VPrincipal = nullptr;
}

TEST_F(Copia, ACopyWaitsForACommitInProgressAndGivesUpAfterItsTime) {
  estado->BaseDatos.Close();
  // An exclusive lock, as a workstation holds it while it writes a commit.
  sqlite3* otra = nullptr;
  ASSERT_EQ(sqlite3_open(files::toHost(kRuta).toUtf8().constData(), &otra), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(otra, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);

  int esperas = 0;
  QString error;
  EXPECT_FALSE(schema::CopiarBaseDatos(kRuta, "C:\\db\\copia.mdb", 1, [&] { ++esperas; }, &error));
  EXPECT_GT(esperas, 0);
  EXPECT_FALSE(error.isEmpty());
  EXPECT_FALSE(dir.exists("db/copia.mdb"));

  sqlite3_exec(otra, "ROLLBACK", nullptr, nullptr, nullptr);
  sqlite3_close(otra);
  EXPECT_TRUE(schema::CopiarBaseDatos(kRuta, "C:\\db\\copia.mdb", 1));
  EXPECT_TRUE(dir.exists("db/copia.mdb"));
  // A target that exists is refused, and kept.
  EXPECT_FALSE(schema::CopiarBaseDatos(kRuta, "C:\\db\\copia.mdb", 1));
  EXPECT_TRUE(dir.exists("db/copia.mdb"));
}

// A job view whose process dies (kill -9) at its n-th call: the backup
// stopped between any two of its steps, or while it waits for the file.
class VistaMortal : public registro::VistaRegistro {
public:
  explicit VistaMortal(int corte) : corte_(corte) {}
  void setEstado(const QString& t) override { paso(), VistaRegistro::setEstado(t); }
  void setProgreso(int v) override { paso(), VistaRegistro::setProgreso(v); }
  void mostrarLinea(Linea l, const QString& c) override { paso(), VistaRegistro::mostrarLinea(l, c); }
  void marcarLinea(Linea l, Marca m) override { paso(), VistaRegistro::marcarLinea(l, m); }
  void procesarEventos() override { paso(), VistaRegistro::procesarEventos(); }

private:
  void paso() {
    if (++llamada_ == corte_) ::kill(::getpid(), SIGKILL);
  }
  int corte_;
  int llamada_ = 0;
};

TEST_F(Copia, ABackupKilledAtAnyStepNeverLeavesASetThatLooksWholeAndTheNextOneClearsIt) {
  estado->BaseDatos.Close();
  const QStringList completo = {"Clientes.mdb", "PerfilReal.pfl", "Registro.ini", "Run.ini", "VelPref.ini"};
  // Every set that carries a set's name holds the whole set.
  auto conjuntosEnteros = [&] {
    for (const QString& c : conjuntos()) {
      if (c.endsWith(schema::kSufijoIncompleto)) continue;
      EXPECT_EQ(ficheros(c), completo) << c.toStdString();
      if (ficheros(c).contains("Clientes.mdb")) EXPECT_EQ(filasEnCopia(c), 50) << c.toStdString();
    }
  };
  struct Caso {
    bool ocupada;  // another workstation is writing: the copy waits
    int desde, hasta;
  };
  // Without a writer, from the first step on until a backup outlives its
  // cut; with one, the cuts land while the copy waits for the file.
  for (const Caso& caso : {Caso{false, 1, 60}, Caso{true, 11, 14}}) {
    for (int corte = caso.desde; corte <= caso.hasta; ++corte) {
      SCOPED_TRACE(std::to_string(corte) + (caso.ocupada ? " busy" : ""));
      sqlite3* escritor = nullptr;
      if (caso.ocupada) {
        ASSERT_EQ(sqlite3_open(files::toHost(kRuta).toUtf8().constData(), &escritor), SQLITE_OK);
        ASSERT_EQ(sqlite3_exec(escritor, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr), SQLITE_OK);
      }
      testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
        VistaMortal vista(corte);
        schema::Trabajo t{vista, 4};
        schema::CopiaSeguridad(t);
        return 0;
      });
      const int fin = hijo.terminar();
      if (escritor) {
        sqlite3_exec(escritor, "ROLLBACK", nullptr, nullptr, nullptr);
        sqlite3_close(escritor);
      }
      conjuntosEnteros();
      if (fin == 0) {
        EXPECT_FALSE(caso.ocupada);
        break;  // this cut came after the last step: the backup ended
      }
      EXPECT_EQ(fin, -1);
    }
  }
  // The next backup removes what the cut ones left and makes a whole set.
  copia();
  EXPECT_FALSE(driver.ended());
  for (const QString& c : conjuntos()) EXPECT_FALSE(c.endsWith(schema::kSufijoIncompleto)) << c.toStdString();
  conjuntosEnteros();
  EXPECT_FALSE(conjuntos().isEmpty());
}

}  // namespace
