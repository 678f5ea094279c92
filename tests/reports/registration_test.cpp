// The communication register's work without its window, on a tab another
// workstation (a process of its own) gave columns after this library read
// its profile: every entry gets what those columns gave every row there
// was, each entry its own code.
#include "tests/reports/firma_prueba.h"

#include "foundation/modelodescriptores.h"
#include "reports/registration.h"
#include "tests/support/otropuesto.h"

#include <QSet>

namespace {

namespace fd = foundation;

class RegistrationTest : public pruebas::FirmaPrueba {
protected:
  // The other workstation: its own connection adds the fields, fills the
  // rows there are, and saves the profile that describes them.
  void addColumnsElsewhere() {
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
      d.BeginTrans();
      db::TableDef t = d.TableDefs()["IncidenciasTel"];
      t.Fields().Append(t.CreateField("Motivo", db::dbText));
      t.Fields().Append(t.CreateField("Ref", db::dbCurrency));
      d.Execute("UPDATE IncidenciasTel SET Motivo = 'Pendiente', Ref = rowid");
      fd::Perfil& p = *perfil;
      p.DefApartados(0, 0) = "1,5,IncidenciasTel,Llamadas";
      p.NombreColumnas(0, 0, 3) = "Motivo,Motivo";
      p.TipoColumnas(0, 0, 3) = fd::tipo_columna::Texto;
      p.ParamColumnas(0, 0, 3) = ",?,Pendiente";
      p.NombreColumnas(0, 0, 4) = "Ref,Ref";
      p.TipoColumnas(0, 0, 4) = fd::tipo_columna::Numero;
      p.ParamColumnas(0, 0, 4) = "CD,1,0,0,,0,0";
      guardarPerfil();
      d.CommitTrans();
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
  }
};

TEST_F(RegistrationTest, EveryEntryGetsTheColumnsAddedAfterTheProfileWasRead) {
  const fd::Perfil leido = *perfil;  // as the library read it at its start
  addColumnsElsewhere();
  db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
  reports::RegistrationInput in;
  in.database = d;
  in.profile = &leido;
  in.profilePath = reports::RutaPerfilInformes();
  in.result = d.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes ORDER BY Empresa", db::dbOpenSnapshot);
  in.resultFields = {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"};
  // The grid as the library's profile made it: no date typed, a subject.
  in.rows.push_back({0, "Fecha", ""});
  in.rows.push_back({1, "Asunto", "Mailing"});
  QList<int> avance;
  in.progress = [&](int v) { avance << v; };
  const reports::RegistrationResult r = reports::Registration(std::move(in)).run();
  ASSERT_TRUE(r.stored) << r.message.toStdString();
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(r.message, "Registrado el comunicado: 3 entradas nuevas en el apartado Llamadas.");
  EXPECT_EQ(avance, (QList<int>{0, 33, 67, 100}));
  d.Close();
  EXPECT_EQ(filas("C:\\db\\Clientes.mdb", "SELECT Motivo FROM IncidenciasTel WHERE Asunto = 'Mailing'"),
            (QStringList{"Pendiente", "Pendiente", "Pendiente"}));
  const QStringList codigos = filas("C:\\db\\Clientes.mdb", "SELECT Ref FROM IncidenciasTel");
  ASSERT_EQ(codigos.size(), 5);
  EXPECT_EQ(QSet<QString>(codigos.begin(), codigos.end()).size(), 5) << codigos.join(' ').toStdString();
}

// The file held by another workstation's write when the run begins:
// nothing is written, the user is told why, and a reopened date still shows
// the seconds it would have been stored with.
TEST_F(RegistrationTest, AFileHeldByAnotherWriteUndoesTheRunAndSaysWhy) {
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
    db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
    d.BeginTrans();
    d.Execute("INSERT INTO IncidenciasTel (Empresa, Delegacion, Asunto) VALUES ('Otro', 'X', 'Suyo')");
    yo.listo();
    d.Rollback();
    return 0;
  });
  ASSERT_TRUE(otro.esperar());
  db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
  d.setQueryTimeout(0);
  reports::RegistrationInput in;
  in.database = d;
  in.profile = perfil.get();
  in.profilePath = reports::RutaPerfilInformes();
  in.result = d.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes", db::dbOpenSnapshot);
  in.resultFields = {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"};
  in.rows.push_back({0, "Fecha", "10/01/2026 10:30:01"});
  in.rows.push_back({1, "Asunto", "Mailing"});
  const reports::RegistrationResult r = reports::Registration(std::move(in)).run();
  otro.seguir();
  ASSERT_EQ(otro.terminar(), 0);
  EXPECT_FALSE(r.stored);
  EXPECT_TRUE(r.message.startsWith("No se ha registrado el comunicado: ")) << r.message.toStdString();
  EXPECT_EQ(r.written, 0);
  EXPECT_EQ(r.cells, (QList<std::pair<int, QString>>{{0, "10/01/2026 10:30:02"}}));
  d.Close();
  EXPECT_EQ(filas("C:\\db\\Clientes.mdb", "SELECT Asunto FROM IncidenciasTel ORDER BY Asunto"),
            (QStringList{"Llamada", "Visita"}));
}

}  // namespace
