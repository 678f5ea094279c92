// The communication register's work without its window: on a tab another
// workstation (a process of its own) gave columns after this library read
// its profile, every entry gets what those columns gave every row there
// was, each entry its own code; recipients another workstation deleted or
// renamed after the report are found again when the entries are written;
// the register is run on the clients the output wrote, whatever the report's
// query would answer later; a client the result repeats gets one entry.
#include "tests/reports/firma_prueba.h"

#include "foundation/appstate.h"
#include "foundation/modelodescriptores.h"
#include "foundation/clientrenames.h"
#include "reports/registration.h"
#include "reports/salidas.h"
#include "tests/support/clientjobs.h"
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

  static inline const QStringList kClave = {"1,Clientes,Empresa,", "1,Clientes,Delegacion,"};

  // The clients an output of every row of `resultado` goes to.
  static reports::Recipients destinatarios(db::Recordset resultado, const QStringList& campos = kClave) {
    reports::Recipients r(campos);
    long fila = 0;
    reports::FilasDe(resultado)([&](const reports::Fila& valores) {
      r.add(++fila, valores);
      return true;
    });
    return r;
  }

  // A registration on the tab Llamadas of `recipients`, with the renames'
  // mark read before the output read its rows.
  reports::RegistrationResult registrar(db::Database& d, const reports::Recipients& recipients, qint64 marca) {
    reports::RegistrationInput in;
    in.database = d;
    in.profile = perfil.get();
    in.profilePath = reports::RutaPerfilInformes();
    in.recipients = recipients;
    in.renamesSeen = marca;
    in.rows.push_back({0, "Fecha", "10/01/2026 10:30"});
    in.rows.push_back({1, "Asunto", "Mailing"});
    return reports::Registration(std::move(in)).run();
  }
  // The state the other workstation's client jobs start from; the new-client
  // job's card: the key alone.
  foundation::AppState& stateForClientJobs() {
    foundation::AppState& s = foundation::app();
    s.RutaBase = "C:\\db\\Clientes.mdb";
    s.Perfil = *perfil;
    s.Perfil.DefCampos.flat.fill("255");
    testsupport::giveKeyFields(s.Perfil, "CENTRAL");
    return s;
  }
  // Acme, Beta and Gamma alone, without entries.
  void threeClientsAnew() {
    for (const char* t : {"Clientes", "SecSeg", "IncidenciasTel"}) base.Execute(QStringLiteral("DELETE FROM %1").arg(t));
    cliente("Acme", "CENTRAL", "Alta", 10, 1, "ventas@acme.example", "Ana", "Luis");
    cliente("Beta", "CENTRAL", "Baja", 250, 0, "info@beta.example", "Luis", "Luis");
    cliente("Gamma", "Norte", "Alta", 40, 0, "?", "Ana", "?");
  }
  QStringList registradas() {
    return filas("C:\\db\\Clientes.mdb",
                 "SELECT Empresa, Delegacion FROM IncidenciasTel WHERE Asunto = 'Mailing' ORDER BY Empresa");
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
  in.recipients = destinatarios(d.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes ORDER BY Empresa", db::dbOpenSnapshot));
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
  in.recipients = destinatarios(d.OpenRecordset("SELECT Empresa, Delegacion FROM Clientes", db::dbOpenSnapshot));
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

// Between the report and Aceptar another workstation works on a recipient
// through the client window's own jobs (or in SQL). Each recipient is found
// again inside the register's write: one deleted, or whose access row is
// gone, is refused by name and nothing is written; one renamed gets its
// entry under its new name, said; a client that took a renamed one's old
// name after the report was none of its recipients and gets nothing.
TEST_F(RegistrationTest, RecipientsChangedElsewhereAfterTheReportAreFoundAgainWhenWritten) {
  using testsupport::ClientJob;
  const foundation::AppState& s = stateForClientJobs();
  const struct {
    const char* caso;
    QList<ClientJob> trabajos;
    QStringList sql;
    bool guardado;
    QStringList dice;  // what the message holds
    QStringList entradas;
  } casos[] = {
      {"untouched", {}, {}, true, {"3 entradas nuevas"},
       {"Acme|CENTRAL", "Beta|CENTRAL", "Gamma|Norte"}},
      {"deleted",
       {{ClientJob::Delete, "Beta", "CENTRAL"}},
       {},
       false,
       {"no se ha escrito ninguna entrada", "2 (Beta / CENTRAL): el cliente ya no existe, lo ha borrado otro puesto"},
       {}},
      {"its access row gone",
       {},
       {"DELETE FROM SecSeg WHERE Empresa = 'Gamma'"},
       false,
       {"3 (Gamma / Norte): el cliente ya no está en la tabla de accesos"},
       {}},
      {"renamed",
       {{ClientJob::Rename, "Acme", "CENTRAL", "Acme Ibérica"}},
       {},
       true,
       {"3 entradas nuevas", "Otro puesto ha cambiado el nombre de estos clientes",
        "Acme / CENTRAL: ahora es Acme Ibérica / CENTRAL"},
       {"Acme Ibérica|CENTRAL", "Beta|CENTRAL", "Gamma|Norte"}},
      {"renamed, and a new client under its old name",
       {{ClientJob::Rename, "Beta", "CENTRAL", "Beta SA"}, {ClientJob::Make, "Acme", "CENTRAL", "Beta"}},
       {},
       true,
       {"Beta / CENTRAL: ahora es Beta SA / CENTRAL"},
       {"Acme|CENTRAL", "Beta SA|CENTRAL", "Gamma|Norte"}},
      {"renamed by a program that records no rename",
       {},
       {"UPDATE Clientes SET Empresa = 'Gamma SL' WHERE Empresa = 'Gamma'"},
       false,
       {"3 (Gamma / Norte): otro puesto ha borrado o cambiado el cliente"},
       {}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    threeClientsAnew();
    db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
    // The report: its rows read after the mark, as the report window does.
    const qint64 marca = foundation::MarcaRenombres(d);
    const reports::Recipients enviados = destinatarios(
        d.OpenRecordset("SELECT DISTINCT Empresa, Delegacion FROM Clientes ORDER BY Empresa", db::dbOpenDynaset));
    if (!c.trabajos.isEmpty()) testsupport::runClientJobsElsewhere(c.trabajos);
    if (!c.sql.isEmpty()) testsupport::runElsewhere(s.RutaBase, c.sql);
    const reports::RegistrationResult r = registrar(d, enviados, marca);
    d.Close();
    EXPECT_EQ(r.stored, c.guardado) << r.message.toStdString();
    for (const QString& texto : c.dice)
      EXPECT_TRUE(r.message.contains(texto)) << r.message.toStdString() << "\n  lacks: " << texto.toStdString();
    EXPECT_EQ(registradas(), c.entradas);
  }
}

// A report to a database file, then its register: between the two another
// workstation deletes a recipient, or changes one so that the report's query
// no longer finds it. The register is run on the clients the file holds:
// the deleted one is refused by name and nothing is written; the changed one
// got the file and gets its entry. A client the query finds only now got
// nothing and gets nothing.
TEST_F(RegistrationTest, ADatabaseFilesRecipientsAreRegisteredWhateverTheQueryFindsLater) {
  using testsupport::ClientJob;
  const foundation::AppState& s = stateForClientJobs();
  const QString informe = "SELECT Empresa, Delegacion FROM Clientes WHERE Empleados >= 40 ORDER BY Empresa";
  const struct {
    const char* caso;
    QList<ClientJob> trabajos;
    QStringList sql;
    bool guardado;
    QStringList dice;
    QStringList entradas;
  } casos[] = {
      {"deleted",
       {{ClientJob::Delete, "Beta", "CENTRAL"}},
       {},
       false,
       {"no se ha escrito ninguna entrada", "1 (Beta / CENTRAL): el cliente ya no existe, lo ha borrado otro puesto"},
       {}},
      {"no longer found by the query, another one found instead",
       {},
       {"UPDATE Clientes SET Empleados = 5 WHERE Empresa = 'Beta'",
        "UPDATE Clientes SET Empleados = 99 WHERE Empresa = 'Acme'"},
       true,
       {"Registrado el comunicado: 2 entradas nuevas"},
       {"Beta|CENTRAL", "Gamma|Norte"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    threeClientsAnew();
    const QString ruta = "C:\\salida\\Reporte.mdb";
    if (files::fileExists(ruta)) files::removeSharedFile(ruta);
    db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
    const qint64 marca = foundation::MarcaRenombres(d);
    reports::Recipients enviados(kClave);
    reports::EscribirBaseResultado(d, informe, {}, reports::NombresResultado(kClave), ruta, {},
                                   [&](long fila, const reports::Fila& valores) { enviados.add(fila, valores); });
    if (!c.trabajos.isEmpty()) testsupport::runClientJobsElsewhere(c.trabajos);
    if (!c.sql.isEmpty()) testsupport::runElsewhere(s.RutaBase, c.sql);
    const reports::RegistrationResult r = registrar(d, enviados, marca);
    d.Close();
    EXPECT_EQ(filas(ruta, "SELECT Empresa FROM ResultadoReport ORDER BY Empresa"),
              (QStringList{"Beta", "Gamma"}));
    EXPECT_EQ(r.stored, c.guardado) << r.message.toStdString();
    for (const QString& texto : c.dice)
      EXPECT_TRUE(r.message.contains(texto)) << r.message.toStdString() << "\n  lacks: " << texto.toStdString();
    EXPECT_EQ(registradas(), c.entradas);
  }
}

// A result that shows a tab's rows repeats a client once per row: the
// communication is registered once on each client. After a mailing, a
// client gets his entry when any of his rows holds an address.
TEST_F(RegistrationTest, AClientTheResultRepeatsGetsOneEntry) {
  entrada("Acme", "CENTRAL", base::Date::fromParts(2025, 12, 3, 9, 0, 0), "Otra visita");
  db::Database d = db::OpenDatabase("C:\\db\\Clientes.mdb");
  const auto informe = [&](const QString& sql) { return d.OpenRecordset(sql, db::dbOpenSnapshot); };
  const QStringList campos = {"1,Clientes,Empresa,", "1,Clientes,Delegacion,", "1,IncidenciasTel,Asunto,"};
  const db::Recordset conVisitas =
      informe("SELECT DISTINCT Clientes.Empresa, Clientes.Delegacion, IncidenciasTel.Asunto FROM IncidenciasTel "
              "RIGHT JOIN Clientes ON IncidenciasTel.Empresa = Clientes.Empresa AND IncidenciasTel.Delegacion = "
              "Clientes.Delegacion ORDER BY Clientes.Empresa, IncidenciasTel.Asunto");
  const reports::Recipients visitados = destinatarios(conVisitas, campos);
  // What the register's window proposes its spreading for; each client at
  // its first row.
  EXPECT_EQ(visitados.count(), 3);
  QList<long> primeras;
  for (const reports::Recipients::Client& c : visitados.clients()) primeras << c.row;
  EXPECT_EQ(primeras, (QList<long>{1, 3, 4}));
  const reports::RegistrationResult r = registrar(d, visitados, foundation::MarcaRenombres(d));
  EXPECT_TRUE(r.stored) << r.message.toStdString();
  EXPECT_EQ(r.written, 3);
  EXPECT_EQ(registradas(), (QStringList{"Acme|CENTRAL", "Beta|CENTRAL", "Gamma|Norte"}));

  // A client's contacts, his first row without an address: Acme and Beta
  // get one entry each, Gamma (no address on any row) none.
  base.Execute("DELETE FROM IncidenciasTel WHERE Asunto = 'Mailing'");
  tabla("Contactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Orden", db::dbLong}, {"Mail", db::dbText}});
  for (const auto& [empresa, delegacion, orden, mail] :
       QList<std::tuple<const char*, const char*, int, const char*>>{{"Acme", "CENTRAL", 1, "x"},
                                                                   {"Acme", "CENTRAL", 2, "ventas@acme.example"},
                                                                   {"Beta", "CENTRAL", 1, nullptr},
                                                                   {"Beta", "CENTRAL", 2, "info@beta.example"},
                                                                   {"Gamma", "Norte", 1, "?"}})
    base.Execute("INSERT INTO Contactos VALUES (?, ?, ?, ?)",
                 {QString(empresa), QString(delegacion), orden,
                  mail ? base::Variant(QString(mail)) : base::Variant::null()});
  // The mail's recipients as its list of addresses is made.
  reports::Recipients conCorreo({"1,Contactos,Empresa,", "1,Contactos,Delegacion,", "7,Contactos,Mail,"});
  db::Recordset contactos = informe("SELECT Empresa, Delegacion, Mail FROM Contactos ORDER BY Empresa, Orden");
  EXPECT_EQ(reports::DireccionesCorreo(contactos, {2}, {},
                                       [&](long fila, const reports::Fila& valores) { conCorreo.add(fila, valores); }),
            (QStringList{"ventas@acme.example", "info@beta.example"}));
  EXPECT_EQ(conCorreo.count(), 2);
  const reports::RegistrationResult correo = registrar(d, conCorreo, foundation::MarcaRenombres(d));
  d.Close();
  EXPECT_TRUE(correo.stored) << correo.message.toStdString();
  EXPECT_EQ(correo.written, 2);
  EXPECT_EQ(registradas(), (QStringList{"Acme|CENTRAL", "Beta|CENTRAL"}));
}

}  // namespace
