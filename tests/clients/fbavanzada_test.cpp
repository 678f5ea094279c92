// The advanced search window driven as the user drives it, over a small
// firm: a search by each kind of value (text with accents, apostrophes and
// wildcards; a date range whose end day holds a record after midnight;
// number ranges, good and bad; check boxes) with the companies landing in
// the main window's lists; an own-clients manager; a tab's records, several
// for one client and spread over a company's branches; a search that finds
// nothing; one that finds more companies than the list holds; the choices
// kept between openings; the window answering while a search runs on its
// own thread, Salir or closing during it, a database error on that thread,
// a row another workstation deletes before the clients' set is made.
#include "clients/fbavanzada.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/files/records.h"
#include "tests/clients/campos_prueba.h"
#include "tests/clients/ventana_prueba.h"
#include "tests/foundation/basedatos_prueba.h"

#include "tests/support/fileholder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>
#include <memory>

namespace {

using clients::FBAvanzada;
using foundation::app;
using foundation::CambiarDato;
using pruebas::Def;
using pruebas::descriptor;

class BusquedaAvanzada : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    app().RutaPrograma = QStringLiteral("C:\\Programa");
    QDir().mkpath(dir.host("Programa"));
    app().PreferenciasBase.DelegacionDefecto = QStringLiteral("CENTRAL");
    foundation::Perfil& p = app().Perfil;
    for (int g = 0; g < foundation::kGroupSlots; ++g) p.DefSegmentos(g) = "255";
    p.DefSegmentos(0) = pruebas::grupo("Generales", 0, 0);
    p.DefSegmentos(1) = pruebas::grupo("Gestores", 6, 1);
    p.DefSegmentos(2) = pruebas::grupo("Comercial", 3, 2);
    auto& d = p.DefCampos;
    for (int n = 0; n < foundation::kFieldSlots; ++n) d(n) = "255";
    d(0) = descriptor({.posicion = 0, .columna = "Empresa", .tabla = "Clientes", .rotulo = "Empresa", .empresa = true});
    d(1) = descriptor({.posicion = 1, .columna = "Delegacion", .tabla = "Clientes", .rotulo = "Delegación", .delegacion = true});
    d(2) = CambiarDato(descriptor({.posicion = 2, .tipo = "32", .columna = "Poblacion", .tabla = "Clientes",
                                   .rotulo = "Población"}),
                       8, "Poblaciones-Nombre");
    d(3) = descriptor({.posicion = 0, .grupo = "3", .tipo = "0", .columna = "Alta", .tabla = "Clientes", .rotulo = "Alta"});
    d(4) = descriptor({.posicion = 1, .grupo = "3", .tipo = "5", .columna = "Ventas", .tabla = "Clientes", .rotulo = "Ventas"});
    d(5) = descriptor({.posicion = 2, .grupo = "3", .tipo = "4", .columna = "Moroso", .tabla = "Clientes", .rotulo = "Moroso"});
    d(6) = descriptor({.posicion = 3, .grupo = "3", .columna = "NoHay", .tabla = "Clientes", .rotulo = "Perdido"});
    p.NumSectores = 1;
    for (int s = 0; s < foundation::kSectorSlots; ++s) p.DefSectores(s) = "255";
    p.DefSectores(0) = "2,1,Ventas";
    p.DefApartados(0, 0) = "1,3,Visitas,Visitas";
    p.DefApartados(0, 1) = "1,1,Ofertas,Ofertas";
    p.NombreColumnas(0, 0, 0) = "Fecha,Fecha";
    p.NombreColumnas(0, 0, 1) = "Nota,Nota";
    p.NombreColumnas(0, 0, 2) = "Importe,Importe";
    p.TipoColumnas(0, 0, 0) = 0;
    p.TipoColumnas(0, 0, 1) = 1;
    p.TipoColumnas(0, 0, 2) = 5;
    p.NombreColumnas(0, 1, 0) = "Fecha,Fecha";

    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Poblacion", db::dbText},
                       {"Alta", db::dbDate}, {"Ventas", db::dbCurrency}, {"Moroso", db::dbByte}});
    tabla("Visitas", {{"Fecha", db::dbDate}, {"Nota", db::dbText}, {"Importe", db::dbCurrency},
                      {"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    tabla("Poblaciones", {{"Nombre", db::dbText}});
    for (const char* n : {"Málaga", "Ávila", "Cádiz"}) ejecutar("INSERT INTO Poblaciones VALUES (?)", {QString::fromUtf8(n)});
    cliente("Zeta", "CENTRAL", "Málaga", base::Date::fromParts(2024, 3, 1), 1500, 1);
    cliente("Acme", "Sur", "Ávila", base::Date::fromParts(2024, 3, 10), 200, 0);
    cliente("Acme", "Norte", "Ávila", base::Date::fromParts(2024, 3, 12), 900, 0);
    cliente("O'Brien", "CENTRAL", "L'Hospitalet", base::Date::fromParts(2024, 4, 2), 50, 1);
    cliente("Beta", "CENTRAL", "Cádiz", base::Date::fromParts(2023, 1, 5), 10, 0);
    visita("Acme", "Sur", base::Date::fromParts(2024, 5, 10, 18, 30), "llamada", 30);
    visita("Acme", "Sur", base::Date::fromParts(2024, 5, 11), "visita 50%", 40);
    visita("Beta", "CENTRAL", base::Date::fromParts(2024, 5, 9), "correo", 5);
    visita("Zeta", "CENTRAL", base::Date::fromParts(2024, 5, 12), "visita", 10);

    app().RsClientes = app().BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Beta'");
    v.C_.setTag(d(0));
    app().VPrincipal = &v;
    v.Show();
  }
  void TearDown() override {
    clients::setSearchTestPoint(nullptr);
    app().VPrincipal = nullptr;
  }

  void cliente(const char* e, const char* dl, const char* pob, base::Date alta, double ventas, int moroso) {
    ejecutar("INSERT INTO Clientes VALUES (?, ?, ?, ?, ?, ?)",
             {QString::fromUtf8(e), QString::fromUtf8(dl), QString::fromUtf8(pob), alta, ventas, qint32(moroso)});
  }
  void visita(const char* e, const char* dl, base::Date fecha, const char* nota, double importe) {
    ejecutar("INSERT INTO Visitas VALUES (?, ?, ?, ?, ?)",
             {fecha, QString::fromUtf8(nota), importe, QString::fromUtf8(e), QString::fromUtf8(dl)});
  }

  // Opens the window as the command does and picks mode, list 2 and list 3
  // by their texts (and the column in tab mode).
  void abrir(FBAvanzada& w, int modo, const QString& c2, const QString& c3, const QString& c4 = QString()) {
    w.VerDelegaciones = [this](bool b) { v.lado.VerDelegaciones(b); };
    w.Show();
    ASSERT_TRUE(driver.pick(w.C1, modo));
    ASSERT_TRUE(driver.pick(w.C2, c2));
    ASSERT_TRUE(driver.pick(w.C3, c3));
    if (!c4.isEmpty()) ASSERT_TRUE(driver.pick(w.C4, c4));
  }
  static QStringList lista(const ui::ComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }
  static QStringList lista(const ui::ListBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }
  QString actual() {
    return app().RsClientes["Empresa"].Value().text() + "/" + app().RsClientes["Delegacion"].Value().text();
  }
  void buscarTexto(FBAvanzada& w, const QString& texto) {
    w.C5.setText(QString());
    ASSERT_TRUE(driver.type(w.C5, texto));
    ASSERT_TRUE(driver.press(w.C5, 13));
  }

  // What runs on the search's own thread at one of its steps.
  static void alPaso(clients::SearchStep paso, std::function<void()> que) {
    clients::setSearchTestPoint([paso, que](clients::SearchStep aqui) {
      if (aqui == paso) que();
    });
  }
  // From the search's thread: runs que on the window's thread at its next
  // turn and waits for it (up to 30 seconds: a window that never turns);
  // answers whether it ran.
  static bool enUnTurno(std::function<void()> que) {
    auto hecho = std::make_shared<std::promise<void>>();
    std::future<void> fin = hecho->get_future();
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [que, hecho] {
          que();
          hecho->set_value();
        },
        Qt::QueuedConnection);
    return fin.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  }
  // Another workstation that holds the file whole when told (a write under way).
  std::unique_ptr<testsupport::FileHolder> quienBloquea() {
    return std::make_unique<testsupport::FileHolder>(QFile::encodeName(dir.host("db/Clientes.mdb")));
  }
  // What the clients' side shows and works on.
  QString estadoClientes() {
    return lista(v.C_).join(",") + "|" + lista(v.LEmpresa_).join(",") + "|" + app().RsClientes.Name() + "|" + actual();
  }

  pruebas::VentanaClientes v;
};

TEST_F(BusquedaAvanzada, TheListsFollowEachOtherAndTheFieldsType) {
  FBAvanzada w;
  abrir(w, 0, "Generales", QString::fromUtf8("Población"));
  // The managers group is not offered; C4 only in tab mode.
  EXPECT_EQ(lista(w.C2), QStringList({"Generales", "Comercial"}));
  EXPECT_FALSE(w.C4.Visible());
  // A lookup-list field offers its lookup table's values.
  EXPECT_EQ(lista(w.C5), QStringList({QString::fromUtf8("Ávila"), QString::fromUtf8("Cádiz"), QString::fromUtf8("Málaga")}));
  EXPECT_TRUE(w.C5.Visible());
  EXPECT_FALSE(w.BBuscar.Enabled());
  ASSERT_TRUE(driver.pick(w.C2, "Comercial"));
  EXPECT_EQ(w.C3.Text(), "Alta");  // a new group: its first field
  EXPECT_TRUE(w.D1.Visible() && w.D2.Visible());
  EXPECT_FALSE(w.C5.Visible());
  EXPECT_EQ(w.Label2.Caption(), "Escriba entre que valores");
  ASSERT_TRUE(driver.setDate(w.D2, w.D1.Value().addDays(-1)));
  EXPECT_FALSE(w.BBuscar.Enabled());
  ASSERT_TRUE(driver.setDate(w.D2, w.D1.Value()));
  EXPECT_TRUE(w.BBuscar.Enabled());  // one day is a range

  ASSERT_TRUE(driver.pick(w.C1, 1));
  EXPECT_EQ(lista(w.C2), QStringList({"Ventas"}));
  EXPECT_EQ(lista(w.C3), QStringList({"Visitas", "Ofertas"}));
  EXPECT_EQ(lista(w.C4), QStringList({"Fecha", "Nota", "Importe"}));
  ASSERT_TRUE(driver.pick(w.C4, "Importe"));
  EXPECT_TRUE(w.TD.Visible() && w.TH.Visible());
  EXPECT_EQ(w.Label2.Caption(), "Escriba entre <=> que valores");
  w.TD.setText("");
  w.TH.setText("");
  ASSERT_TRUE(driver.type(w.TD, "1"));
  ASSERT_TRUE(driver.type(w.TH, "9"));
  EXPECT_FALSE(w.BBuscar.Enabled());  // TH was still empty when the key came
  ASSERT_TRUE(driver.type(w.TH, "9"));
  EXPECT_TRUE(w.BBuscar.Enabled());
  ASSERT_TRUE(driver.type(w.TD, "'"));  // the apostrophe key is dropped
  EXPECT_EQ(w.TD.Text(), "1");
}

TEST_F(BusquedaAvanzada, TextSearchesMatchTheStartWithTheUsersWildcardsAndApostrophes) {
  const struct {
    const char* texto;
    QStringList empresas;
  } casos[] = {
      {"ávi", {"Acme"}},                 // accents and case ignored, one entry for two branches
      {"*laga", {"Zeta"}},               // the user's own wildcard
      {"C?diz", {"Beta"}},
      {"L'Hosp", {"O'Brien"}},           // typed apostrophes are dropped: "LHosp" finds nothing
      {"*", {"Acme", "Beta", "O'Brien", "Zeta"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    FBAvanzada w;
    abrir(w, 0, "Generales", QString::fromUtf8("Población"));
    buscarTexto(w, QString::fromUtf8(c.texto));
    if (QString::fromUtf8(c.texto) == "L'Hosp") {
      EXPECT_EQ(w.C5.Text(), "LHosp");
      EXPECT_EQ(w.Label6.Caption(), QString::fromUtf8("NO hay coincidencias, no se encontro ningún registro"));
      // Picked from the list or pasted, the apostrophe is found as written.
      w.C5.setText("L'Hosp");
      ASSERT_TRUE(driver.click(w.BBuscar));
    }
    EXPECT_EQ(lista(v.C_), c.empresas);
    EXPECT_EQ(lista(v.LEmpresa_), c.empresas);
    EXPECT_EQ(v.C_.Text(), c.empresas.first());
    EXPECT_EQ(w.Label6.Caption(), "Registros encontrados:");
    EXPECT_EQ(w.LAviso.Caption(), QString::fromUtf8("Se cargó un total de %1 registros.").arg(c.empresas.size()) +
                                      "\rAhora puede cerrar la ventana de busqueda y trabajar sobre los registros cargados.");
    EXPECT_TRUE(actual().startsWith(c.empresas.first() + "/"));
    EXPECT_FALSE(w.BBuscar.Enabled());
    w.Unload();
  }
  // The branches of the company found are listed by the main window.
  FBAvanzada w;
  abrir(w, 0, "Generales", QString::fromUtf8("Población"));
  buscarTexto(w, "av");
  EXPECT_EQ(lista(v.C2), QStringList({"Norte", "Sur"}));
}

TEST_F(BusquedaAvanzada, DatesNumbersAndCheckBoxesOfFieldsAndColumns) {
  const auto fechas = [&](FBAvanzada& w, base::Date desde, base::Date hasta) {
    w.D1.setValue(desde);
    w.D2.setValue(hasta);
    ASSERT_TRUE(driver.click(w.BBuscar));
  };
  {
    // A record at 18:30 on the end day is inside the range.
    FBAvanzada w;
    abrir(w, 1, "Ventas", "Visitas", "Fecha");
    fechas(w, base::Date::fromParts(2024, 5, 9), base::Date::fromParts(2024, 5, 10));
    EXPECT_EQ(lista(v.C_), QStringList({"Acme", "Beta"}));
  }
  {
    FBAvanzada w;
    abrir(w, 0, "Comercial", "Alta");
    fechas(w, base::Date::fromParts(2024, 3, 10), base::Date::fromParts(2024, 4, 2));
    EXPECT_EQ(lista(v.C_), QStringList({"Acme", "O'Brien"}));
  }
  const struct {
    const char* campo;
    const char* desde;
    const char* hasta;
    QStringList empresas;
  } numeros[] = {
      {"Ventas", "200", "1500", {"Acme", "Zeta"}},  // both bounds included
      {"Ventas", "0,5", "50", {"Beta", "O'Brien"}},
      // Bounds of every digit an amount holds, which a double rounds to
      // 100000000000000.
      {"Ventas", "99999999999999,9999", "99999999999999,9999", {"Grande"}},
      {"Ventas", "1500", "99999999999999,9998", {"Zeta"}},
  };
  // A client whose sales only the engine's integer form holds exactly, for
  // the numbers alone.
  ejecutar("INSERT INTO Clientes VALUES ('Grande', 'CENTRAL', 'Cádiz', Null, ?, 0)",
           {base::Variant(base::Currency{999999999999999999})});
  for (const auto& n : numeros) {
    SCOPED_TRACE(n.desde);
    FBAvanzada w;
    abrir(w, 0, "Comercial", n.campo);
    ASSERT_TRUE(driver.type(w.TD, n.desde));
    ASSERT_TRUE(driver.type(w.TH, n.hasta));
    ASSERT_TRUE(driver.press(w.TH, 13));  // Enter in TH searches
    EXPECT_EQ(lista(v.C_), n.empresas);
  }
  ejecutar("DELETE FROM Clientes WHERE Empresa = 'Grande'");
  {
    FBAvanzada w;
    abrir(w, 1, "Ventas", "Visitas", "Importe");
    ASSERT_TRUE(driver.type(w.TD, "35"));
    ASSERT_TRUE(driver.type(w.TH, "40"));
    ASSERT_TRUE(driver.press(w.TD, 13));  // Enter in TD does not
    EXPECT_EQ(w.Label6.Caption(), "Info de busqueda:");
    ASSERT_TRUE(driver.click(w.BBuscar));
    EXPECT_EQ(lista(v.C_), QStringList({"Acme"}));
  }
  for (int marcado : {1, 0}) {
    FBAvanzada w;
    abrir(w, 0, "Comercial", "Moroso");
    EXPECT_FALSE(w.BBuscar.Enabled());
    w.Ch.setValue(marcado ? 0 : 1);
    ASSERT_TRUE(driver.click(w.Ch));
    ASSERT_TRUE(driver.click(w.BBuscar));
    EXPECT_EQ(lista(v.C_), marcado ? QStringList({"O'Brien", "Zeta"}) : QStringList({"Acme", "Beta"}));
  }
}

TEST_F(BusquedaAvanzada, ASearchThatCannotRunSaysWhyAndChangesNothing) {
  const QStringList antes = lista(v.C_);
  const QString cliente = actual();
  {
    FBAvanzada w;
    abrir(w, 0, "Comercial", "Ventas");
    ASSERT_TRUE(driver.type(w.TD, "1"));
    ASSERT_TRUE(driver.type(w.TH, "diez"));
    ASSERT_TRUE(driver.click(w.BBuscar));
    EXPECT_EQ(w.Label6.Caption(), QString::fromUtf8("No se pudo hacer la búsqueda."));
    EXPECT_TRUE(w.LAviso.Caption().contains("numero"));
    EXPECT_TRUE(w.BBuscar.Enabled());
  }
  {
    // A field of the profile that the database lacks.
    FBAvanzada w;
    abrir(w, 0, "Comercial", "Perdido");
    buscarTexto(w, "x");
    EXPECT_EQ(w.Label6.Caption(), QString::fromUtf8("No se pudo hacer la búsqueda."));
    EXPECT_TRUE(w.LAviso.Caption().contains("NoHay"));
  }
  {
    // Nothing found: the two hints, and the lists stay.
    FBAvanzada w;
    abrir(w, 0, "Generales", QString::fromUtf8("Población"));
    buscarTexto(w, "Lugo");
    EXPECT_EQ(w.Label6.Caption(), QString::fromUtf8("NO hay coincidencias, no se encontro ningún registro"));
    EXPECT_TRUE(w.LAviso.Caption().contains("*España"));
    EXPECT_FALSE(w.BBuscar.Enabled());
  }
  EXPECT_EQ(lista(v.C_), antes);
  EXPECT_EQ(actual(), cliente);
  EXPECT_TRUE(driver.prompts().isEmpty());
}

TEST_F(BusquedaAvanzada, AnOwnClientsManagerFindsOnlyHisClients) {
  tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                   {"SPG0000", db::dbText}, {"SPG0001", db::dbText}});
  ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Norte', 'Ana', '?', '?')");
  ejecutar("INSERT INTO SecSeg VALUES ('Zeta', 'CENTRAL', '?', '?', 'Ana')");
  ejecutar("INSERT INTO SecSeg VALUES ('Beta', 'CENTRAL', 'Luis', 'Pedro', '?')");
  app().CabeceraSeguridad.Nombre = QStringLiteral("3");
  app().GestorActual.Nombre = QStringLiteral("Ana");
  const struct {
    quint8 soloPropios;
    int modo;
    QStringList empresas;
  } casos[] = {
      {1, 0, {"Acme", "Zeta"}},
      // Through a tab's records: Acme's visits are of its branch Sur, not his.
      {1, 1, {"Zeta"}},
      {0, 0, {"Acme", "Beta", "O'Brien", "Zeta"}},
  };
  for (const auto& c : casos) {
    app().GestorActual.SoloPropios = c.soloPropios;
    FBAvanzada w;
    if (c.modo == 0) {
      abrir(w, 0, "Generales", QString::fromUtf8("Población"));
      buscarTexto(w, "*");
    } else {
      abrir(w, 1, "Ventas", "Visitas", "Nota");
      buscarTexto(w, "*");
    }
    EXPECT_EQ(lista(v.C_), c.empresas);
  }
}

// A tab column whose records are many for one client and spread over the
// branches of one company: each client is found once, only through the
// records of its own branch, and a manager restricted to his clients finds
// no other, whatever the kind of value (a number range binds two values in
// each test of the statement).
TEST_F(BusquedaAvanzada, TabColumnsWithSeveralRecordsAClientFindEachOwnClientOnce) {
  visita("Acme", "Norte", base::Date::fromParts(2024, 6, 1), "correo", 70);
  visita("Zeta", "CENTRAL", base::Date::fromParts(2024, 6, 2), "visita 2", 35);
  visita("Zeta", "CENTRAL", base::Date::fromParts(2024, 6, 3), "Visita 3", 38);
  visita("O'Brien", "CENTRAL", base::Date::fromParts(2024, 6, 4), "visita", 36);
  tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                   {"SPG0000", db::dbText}, {"SPG0001", db::dbText}});
  ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Norte', 'Ana', '?', '?')");
  ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Sur', 'Luis', '?', '?')");
  ejecutar("INSERT INTO SecSeg VALUES ('Zeta', 'CENTRAL', '?', '?', 'Ana')");
  ejecutar("INSERT INTO SecSeg VALUES ('O''Brien', 'CENTRAL', 'Luis', '?', '?')");
  app().CabeceraSeguridad.Nombre = QStringLiteral("3");
  app().GestorActual.Nombre = QStringLiteral("Ana");
  // The rows of the clients' set, in order.
  const auto filas = [] {
    QStringList out;
    db::Recordset rs = app().RsClientes.Clone();
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
      out << rs["Empresa"].Value().text() + "/" + rs["Delegacion"].Value().text();
    return out;
  };
  const struct {
    quint8 soloPropios;
    const char* columna;
    const char* texto;  // Nota
    const char* desde;  // Importe
    const char* hasta;
    QStringList filas;
  } casos[] = {
      // Acme/Norte's record does not match, so Acme is found by Sur alone.
      {0, "Nota", "visita", nullptr, nullptr, {"Acme/Sur", "O'Brien/CENTRAL", "Zeta/CENTRAL"}},
      // Acme/Sur matches but is Luis's; Acme/Norte is Ana's but does not match.
      {1, "Nota", "visita", nullptr, nullptr, {"Zeta/CENTRAL"}},
      {0, "Importe", nullptr, "35", "40", {"Acme/Sur", "O'Brien/CENTRAL", "Zeta/CENTRAL"}},
      {1, "Importe", nullptr, "35", "40", {"Zeta/CENTRAL"}},
      {1, "Importe", nullptr, "60", "80", {"Acme/Norte"}},
      {0, "Importe", nullptr, "60", "80", {"Acme/Norte"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(QStringLiteral("%1 %2 %3").arg(c.soloPropios).arg(c.columna).arg(c.filas.join(",")).toStdString());
    app().GestorActual.SoloPropios = c.soloPropios;
    FBAvanzada w;
    abrir(w, 1, "Ventas", "Visitas", c.columna);
    // The clients' set as the search leaves it: the main window's branch
    // refresh would replace it with the first company's branches.
    w.VerDelegaciones = nullptr;
    if (c.texto) {
      buscarTexto(w, c.texto);
    } else {
      ASSERT_TRUE(driver.type(w.TD, c.desde));
      ASSERT_TRUE(driver.type(w.TH, c.hasta));
      ASSERT_TRUE(driver.click(w.BBuscar));
    }
    EXPECT_EQ(filas(), c.filas);
    QStringList empresas;
    for (const QString& f : c.filas)
      if (!empresas.contains(f.section('/', 0, 0))) empresas << f.section('/', 0, 0);
    EXPECT_EQ(lista(v.C_), empresas);
    EXPECT_EQ(actual(), c.filas.first());
    EXPECT_EQ(w.LAviso.Caption(), QString::fromUtf8("Se cargó un total de %1 registros.").arg(empresas.size()) +
                                      "\rAhora puede cerrar la ventana de busqueda y trabajar sobre los registros cargados.");
  }
}

TEST_F(BusquedaAvanzada, MoreCompaniesThanTheListHoldsAreCutAndTheUserIsTold) {
  tabla("Digitos", {{"n", db::dbText}});
  for (int i = 0; i < 10; ++i) ejecutar("INSERT INTO Digitos VALUES (?)", {QString::number(i)});
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Poblacion) SELECT 'E' & a.n & b.n & c.n & d.n & e.n, "
           "'CENTRAL', 'Mas' FROM Digitos a, Digitos b, Digitos c, Digitos d, Digitos e");
  app().Preferencias.Mostrar(0) = -1;  // the extended list
  FBAvanzada w;
  abrir(w, 0, "Generales", QString::fromUtf8("Población"));
  buscarTexto(w, "Mas");
  EXPECT_EQ(v.LEmpresa_.ListCount(), 69000);
  EXPECT_EQ(v.VerMucho_.ListCount(), 69000);
  EXPECT_EQ(v.C_.ListCount(), 1);
  EXPECT_EQ(v.LEmpresa_.List(68999), "E68999");
  EXPECT_TRUE(w.LAviso.Caption().startsWith(QString::fromUtf8("Se cargó un total de 69000 registros.")));
  EXPECT_TRUE(w.LAviso.Caption().contains(QString::fromUtf8("la lista se cortó")));
}

TEST_F(BusquedaAvanzada, TheChoicesAreKeptBetweenOpeningsAndInTheLayoutFile) {
  {
    FBAvanzada w;
    abrir(w, 1, "Ventas", "Visitas", "Importe");
    w.Unload();
  }
  foundation::PosVentana leida;
  ASSERT_TRUE(files::readRecordFile("C:\\Programa\\VelPos.ini", leida));
  EXPECT_EQ(leida.OpcionesBusqueda.flat, (std::array<quint8, 4>{1, 0, 0, 2}));
  {
    FBAvanzada w;
    w.Show();
    EXPECT_EQ(w.C1.ListIndex(), 1);
    EXPECT_EQ(w.C3.Text(), "Visitas");
    EXPECT_EQ(w.C4.Text(), "Importe");
    EXPECT_TRUE(w.TD.Visible());
    w.Unload();
  }
  // The tab lost its last column: its first column, and the byte reset.
  app().Perfil.DefApartados(0, 0) = "1,2,Visitas,Visitas";
  FBAvanzada w;
  w.Show();
  EXPECT_EQ(w.C4.Text(), "Fecha");
  EXPECT_EQ(app().PosVentana.OpcionesBusqueda(3), 0);
}

// The window keeps answering while the search runs on its own thread:
// "Buscando...." shows and Buscar is locked there; what it finds is what it
// finds in one go.
TEST_F(BusquedaAvanzada, TheWindowAnswersWhileASearchRunsAndFindsTheSame) {
  const struct {
    int modo;
    const char* c2;
    const char* c3;
    const char* c4;
    const char* texto;
    QStringList empresas;
  } casos[] = {
      {0, "Generales", "Población", "", "ávi", {"Acme"}},
      {1, "Ventas", "Visitas", "Nota", "visita", {"Acme", "Zeta"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.texto);
    FBAvanzada w;
    abrir(w, c.modo, QString::fromUtf8(c.c2), QString::fromUtf8(c.c3), QString::fromUtf8(c.c4));
    std::atomic<bool> pasado{false}, giro{false};
    QString rotulo;
    bool buscar = true, texto = true;
    alPaso(clients::SearchStep::Opened, [&] {
      pasado = true;
      giro = enUnTurno([&] {
        rotulo = w.Label6.Caption();
        buscar = w.BBuscar.Enabled();
        texto = w.C5.Enabled();
      });
    });
    buscarTexto(w, QString::fromUtf8(c.texto));
    ASSERT_TRUE(pasado) << "the search did not run on a thread of its own";
    EXPECT_TRUE(giro) << "the window got no turn while the search ran";
    EXPECT_EQ(rotulo, "Buscando....");
    EXPECT_FALSE(buscar);
    EXPECT_FALSE(texto);
    EXPECT_EQ(lista(v.C_), c.empresas);
    EXPECT_EQ(lista(v.LEmpresa_), c.empresas);
    EXPECT_TRUE(actual().startsWith(c.empresas.first() + "/"));
    EXPECT_EQ(w.Label6.Caption(), "Registros encontrados:");
    EXPECT_EQ(w.LAviso.Caption(), QString::fromUtf8("Se cargó un total de %1 registros.").arg(c.empresas.size()) +
                                      "\rAhora puede cerrar la ventana de busqueda y trabajar sobre los registros cargados.");
    EXPECT_FALSE(w.BBuscar.Enabled());
    EXPECT_TRUE(w.C5.Enabled());
  }
}

// Salir, or closing the window, during a search stops it, whether its
// statement waits for the file another workstation holds or has not begun:
// the window closes and the lists and the clients' set stay as they were.
TEST_F(BusquedaAvanzada, SalirOrClosingDuringASearchStopsItAndChangesNothing) {
  const QString antes = estadoClientes();
  for (const bool esperando : {true, false}) {
    SCOPED_TRACE(esperando ? "Salir while the statement waits for the file" : "closing before the statement");
    FBAvanzada w;
    abrir(w, 0, "Generales", QString::fromUtf8("Población"));
    std::unique_ptr<testsupport::FileHolder> otro;
    std::atomic<bool> dicho{false};
    db::BusyNotice previo;
    if (esperando) {
      otro = quienBloquea();
      alPaso(clients::SearchStep::Opened, [&] { otro->take(); });
      // A second of the wait told: the user leaves.
      previo = db::setBusyNotice([&](int, int) {
        if (!dicho.exchange(true)) enUnTurno([&] { driver.click(w.BCancelar); });
      });
    } else {
      alPaso(clients::SearchStep::Opened, [&] { enUnTurno([&] { w.Unload(); }); });
    }
    buscarTexto(w, "*");
    if (esperando) {
      db::setBusyNotice(previo);
      EXPECT_TRUE(dicho) << "the search never waited for the file";
      EXPECT_EQ(otro->release(), 0) << "the search went on waiting for the file after Salir";
    }
    EXPECT_FALSE(w.Loaded());
    EXPECT_EQ(estadoClientes(), antes);
  }
  EXPECT_TRUE(driver.prompts().isEmpty());
}

// A refusal of the database on the search's thread is said as the search
// says it (the statement refused, or its rows that cannot be read), and
// nothing changes.
TEST_F(BusquedaAvanzada, ADatabaseErrorDuringTheSearchIsSaidAndChangesNothing) {
  const QString antes = estadoClientes();
  const struct {
    bool bloqueada;        // another workstation holds the file past the wait
    const char* listado;   // the column the main window lists
    const char* aviso;
  } casos[] = {
      {true, "Empresa",
       "La base de datos no acepta la búsqueda: No se pudo actualizar; bloqueado actualmente. (error 3218)."},
      {false, "NoHay",
       "No se pudo leer el resultado: Elemento no encontrado en esta colección. 'NoHay' (error 3265)."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.aviso);
    v.C_.setTag(
        descriptor({.posicion = 0, .columna = c.listado, .tabla = "Clientes", .rotulo = "Empresa", .empresa = true}));
    app().BaseDatos.setQueryTimeout(1);
    FBAvanzada w;
    abrir(w, 0, "Generales", QString::fromUtf8("Población"));
    std::unique_ptr<testsupport::FileHolder> otro;
    if (c.bloqueada) {
      otro = quienBloquea();
      alPaso(clients::SearchStep::Opened, [&] { otro->take(); });
    }
    buscarTexto(w, "*");
    if (otro) {
      EXPECT_EQ(otro->release(), 0);
    }
    EXPECT_EQ(w.Label6.Caption(), QString::fromUtf8("No se pudo hacer la búsqueda."));
    EXPECT_EQ(w.LAviso.Caption(), QString::fromUtf8(c.aviso));
    EXPECT_TRUE(w.BBuscar.Enabled());
    EXPECT_EQ(estadoClientes(), antes);
    clients::setSearchTestPoint(nullptr);
  }
}

// Clients another workstation deletes or adds after the search found its
// rows and before the clients' set is made: the rows are gathered again,
// so no client stands on the identity of one deleted (SQLite gives a new
// row the number of the last row deleted); changed at every gathering, the
// last set reads the rows deleted since as deleted.
TEST_F(BusquedaAvanzada, ClientsChangedBeforeTheSetIsMadeAreGatheredAgainOrReadAsDeleted) {
  const struct {
    std::vector<QStringList> cambios;  // another workstation's, after each gathering
    QStringList empresas, filas;
  } casos[] = {
      {{{"DELETE FROM Clientes WHERE Empresa = 'Beta'",
         "INSERT INTO Clientes (Empresa, Delegacion, Poblacion) VALUES ('Nuevo', 'CENTRAL', 'Cádiz')"}},
       {"Acme", "Nuevo", "O'Brien", "Zeta"},
       {"Acme/Norte", "Acme/Sur", "Nuevo/CENTRAL", "O'Brien/CENTRAL", "Zeta/CENTRAL"}},
      {{{"DELETE FROM Clientes WHERE Empresa = 'Beta'"},
        {"DELETE FROM Clientes WHERE Empresa = 'O''Brien'"},
        {"DELETE FROM Clientes WHERE Empresa = 'Zeta'"}},
       {"Acme", "Zeta"},
       {"3167", "Acme/Norte", "Acme/Sur"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.empresas.join(",").toStdString());
    FBAvanzada w;
    abrir(w, 0, "Generales", QString::fromUtf8("Población"));
    w.VerDelegaciones = nullptr;
    size_t reuniones = 0;
    alPaso(clients::SearchStep::Gathered, [&] {
      if (reuniones >= c.cambios.size()) return;
      db::Database otro = db::OpenDatabase(app().BaseDatos.Name());
      for (const QString& sql : c.cambios[reuniones++]) otro.Execute(sql);
      otro.Close();
    });
    buscarTexto(w, "*");
    EXPECT_EQ(reuniones, c.cambios.size());
    EXPECT_EQ(lista(v.C_), c.empresas);
    QStringList filas;
    db::Recordset rs = app().RsClientes.Clone();
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext()) {
      QString fila;
      const int error =
          pruebas::errorDe([&] { fila = rs["Empresa"].Value().text() + "/" + rs["Delegacion"].Value().text(); });
      filas << (error ? QString::number(error) : fila);
    }
    filas.sort();
    EXPECT_EQ(filas, c.filas);
    EXPECT_TRUE(actual().startsWith("Acme/"));
    // The firm as it was, for the next case.
    ejecutar("DELETE FROM Clientes WHERE Empresa <> 'Acme'");
    cliente("Zeta", "CENTRAL", "Málaga", base::Date::fromParts(2024, 3, 1), 1500, 1);
    cliente("O'Brien", "CENTRAL", "L'Hospitalet", base::Date::fromParts(2024, 4, 2), 50, 1);
    cliente("Beta", "CENTRAL", "Cádiz", base::Date::fromParts(2023, 1, 5), 10, 0);
  }
}

}  // namespace
