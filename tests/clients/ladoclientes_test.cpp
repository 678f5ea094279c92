// Choosing the current client on a window holding the main window's client
// controls, driven as the user drives them: the company search with its
// result list, the branches, the refresh chain, the search by another field
// and its remembered field; searches that find nothing, names holding
// pattern characters or quotes, and fields the client table lacks.
#include "clients/ladoclientes.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/ventanaprincipal.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/tree.h"
#include "tests/clients/campos_prueba.h"
#include "tests/clients/ventana_prueba.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/otropuesto.h"
#include "tests/support/avisos.h"

#include <QDir>
#include <QSet>
#include <QStringList>
#include <gtest/gtest.h>

#include <tuple>

namespace {

using foundation::app;
using pruebas::Def;
using pruebas::descriptor;
using pruebas::VentanaClientes;

const QString kNoEncontrado = QStringLiteral("No encontrado.");

class SeleccionCliente : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    app().RutaPrograma = QStringLiteral("C:\\Programa");
    QDir().mkpath(dir.host("Programa"));
    app().PreferenciasBase.DelegacionDefecto = QStringLiteral("CENTRAL");
    auto& d = app().Perfil.DefCampos;
    for (int n = 0; n < foundation::kFieldSlots; ++n) d(n) = "255";
    d(0) = descriptor({.posicion = 0, .columna = "Empresa", .rotulo = "Empresa", .empresa = true});
    d(1) = descriptor({.posicion = 1, .columna = "Delegacion", .rotulo = "Delegación", .delegacion = true});
    d(2) = descriptor({.posicion = 2, .columna = "CP", .rotulo = "Código postal"});
    d(3) = descriptor({.posicion = 3, .columna = "Telefono", .rotulo = "Teléfono"});
    d(4) = descriptor({.posicion = 4, .grupo = "1", .columna = "Telefono", .rotulo = "Aviso"});
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"CP", db::dbText},
                       {"Telefono", db::dbText}});
    // Stored in no order, as a firm's clients are.
    for (const auto& [e, dl, cp] : std::initializer_list<std::tuple<const char*, const char*, const char*>>{
             {"Beta", "CENTRAL", "08001"},
             {"Acme", "Sur", "28010"},
             {"Acero", "CENTRAL", "46001"},
             {"Acme", "Norte", "28020"},
             {"O'Brien", "CENTRAL", "28003"},
             {"Acme", "Este", "28030"},
             {"A*", "CENTRAL", "01001"},
             {"AB", "CENTRAL", "01002"},
         })
      ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES (?, ?, ?, ?)",
               {QString::fromUtf8(e), QString::fromUtf8(dl), QString::fromUtf8(cp), QStringLiteral("91")});
    app().RsClientes = app().BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Beta'");
    v.C_.setTag(foundation::CambiarDato(d(0), 11, "Clientes"));
    v.Show();
  }

  // Types into the company box and presses Enter.
  void buscar(const QString& texto) {
    v.C_.setText(QString());
    ASSERT_TRUE(driver.type(v.C_, texto));
    ASSERT_TRUE(driver.press(v.C_, 13));
  }
  QStringList lista(const ui::ComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }
  QStringList lista(const ui::ListBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }
  QString actual(const QString& campo) { return app().RsClientes[campo].Value().text(); }
  // Companies "Lote 0000" ... stored last to first, every third with a
  // second branch: a list longer than the search reads at once.
  QStringList lote(int n) {
    QStringList empresas;
    app().BaseDatos.BeginTrans();
    for (int i = n - 1; i >= 0; --i) {
      const QString e = QString("Lote %1").arg(i, 4, 10, QChar('0'));
      empresas.prepend(e);
      ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES (?, 'CENTRAL', ?, '91')",
               {e, QString("L%1").arg(i)});
      if (i % 3 == 0)
        ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES (?, 'Norte', ?, '92')",
                 {e, QString("L%1").arg(i)});
    }
    app().BaseDatos.CommitTrans();
    return empresas;
  }
  // Scrolls the result list to its end until it grows no more; answers the
  // number of entries after each scroll that brought some.
  QList<int> hastaElFinal(ui::ComboBox& c) {
    QList<int> pasos;
    for (int antes = -1; c.ListCount() != antes;) {
      antes = c.ListCount();
      EXPECT_TRUE(driver.scrollToEnd(c));
      if (c.ListCount() != antes) pasos << c.ListCount();
    }
    return pasos;
  }
  QString cliente() { return actual("Empresa") + "/" + actual("Delegacion"); }
  // Ana, a manager who sees only her own clients at level "3", is the
  // current manager; every third of the companies is hers (answered).
  QStringList soloSuyas(const QStringList& empresas) {
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
    QStringList suyas;
    app().BaseDatos.BeginTrans();
    for (int i = 0; i < empresas.size(); ++i) {
      const bool suya = i % 3 == 1;
      if (suya) suyas << empresas[i];
      ejecutar("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES (?, 'CENTRAL', ?)",
               {empresas[i], suya ? QString("Ana") : QString("Luis")});
    }
    app().BaseDatos.CommitTrans();
    for (int s = 0; s < foundation::kSectorSlots; ++s) app().Perfil.DefSectores(s) = "255";
    app().Perfil.DefSectores(0) = "Sector 0,0,1,1";
    app().Perfil.NumSectores = 1;
    app().CabeceraSeguridad.Nombre = QString("3");
    app().GestorActual.SoloPropios = 1;
    app().GestorActual.Nombre = QString("Ana");
    return suyas;
  }
  // The value shown on the card for a caption.
  QString ficha(const QString& rotulo) {
    for (int r = 1; r <= v.G1.Rows(); ++r)
      if (v.G1.CellText(r, "Label") == rotulo) return v.G1.CellText(r, "Datos");
    return "<no row>";
  }

  VentanaClientes v;
};

TEST_F(SeleccionCliente, APrefixSearchListsEachCompanyOnceAndAPickRunsTheChain) {
  buscar("ac");
  EXPECT_EQ(lista(v.C_), QStringList({"Acero", "Acme"}));  // Acme's three branches make one entry
  EXPECT_EQ(lista(v.LEmpresa_), QStringList({"Acero", "Acme"}));
  EXPECT_EQ(v.C_.Text(), "Acero");
  // One branch: selected, the box disabled; the card and the record side follow.
  EXPECT_EQ(lista(v.C2), QStringList({"CENTRAL"}));
  EXPECT_FALSE(v.C2.Enabled());
  EXPECT_EQ(cliente(), "Acero/CENTRAL");
  EXPECT_EQ(ficha("Código postal"), "46001");
  EXPECT_TRUE(v.llamadas.contains("VerApartados"));
  EXPECT_EQ(testsupport::lastEntry(v.llamadas), "AcTree 255");
  EXPECT_TRUE(v.Tree.Visible());
  EXPECT_FALSE(v.RGrid.Visible());

  // Acme is not in the set of Acero's rows: searched again, then listed.
  // No branch of Acme is called CENTRAL: the first alphabetically.
  v.llamadas.clear();
  ASSERT_TRUE(driver.pick(v.C_, 1));
  EXPECT_EQ(lista(v.C2), QStringList({"Este", "Norte", "Sur"}));
  EXPECT_TRUE(v.C2.Enabled());
  EXPECT_EQ(cliente(), "Acme/Este");
  EXPECT_EQ(ficha("Código postal"), "28030");
  // The activity tree is built once, at the end of the chain.
  EXPECT_EQ(v.llamadas, QStringList({"VerApartados", "AcTree 255"}));

  ASSERT_TRUE(driver.pick(v.C2, "Sur"));
  EXPECT_EQ(cliente(), "Acme/Sur");
  EXPECT_EQ(ficha("Código postal"), "28010");
  EXPECT_TRUE(driver.prompts().isEmpty());
}

TEST_F(SeleccionCliente, TheBranchShownIsKeptWhenTheNextCompanyHasIt) {
  for (const char* d : {"Sur", "Alfa"})
    ejecutar("INSERT INTO Clientes VALUES ('Beta', ?, '08002', '93')", {QString::fromLatin1(d)});
  buscar("acme");
  ASSERT_TRUE(driver.pick(v.C2, "Sur"));
  buscar("beta");  // Beta has Alfa, CENTRAL and Sur: Sur stays
  EXPECT_EQ(cliente(), "Beta/Sur");
  buscar("acero");  // no Sur: its only branch
  EXPECT_EQ(cliente(), "Acero/CENTRAL");
  v.C2.Clear();  // no branch shown: the default branch is preferred
  app().PreferenciasBase.DelegacionDefecto = "Alfa";
  buscar("beta");
  EXPECT_EQ(cliente(), "Beta/Alfa");
}

TEST_F(SeleccionCliente, ASearchThatFindsNothingChangesNothing) {
  buscar("ac");
  ASSERT_TRUE(driver.pick(v.C_, 1));
  ASSERT_TRUE(driver.pick(v.C2, "Norte"));
  const QStringList antes = lista(v.C_);

  driver.answer(ui::vbOK);
  buscar("zz");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(kNoEncontrado));
  EXPECT_EQ(cliente(), "Acme/Norte");
  EXPECT_EQ(lista(v.C_), antes);
  EXPECT_EQ(lista(v.C2), QStringList({"Este", "Norte", "Sur"}));

  // The branch listing's exact re-query on a text that names no company
  // (as after the client window changed it): the client shown stays.
  driver.clearShown();
  driver.answer(ui::vbOK);
  v.C_.setText("Acm");
  v.lado.VerDelegaciones(true);
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(kNoEncontrado));
  EXPECT_EQ(cliente(), "Acme/Norte");
  EXPECT_EQ(lista(v.C2), QStringList({"Este", "Norte", "Sur"}));
  EXPECT_EQ(v.C2.Text(), "Norte");
}

TEST_F(SeleccionCliente, CompanyNamesAreKeysAndTypedTextIsData) {
  // "A*" is a company: picking it lists its rows alone, not AB's.
  buscar("a");
  ASSERT_EQ(lista(v.C_), QStringList({"A*", "AB", "Acero", "Acme"}));
  EXPECT_EQ(cliente(), "A*/CENTRAL");
  EXPECT_EQ(app().RsClientes.RecordCount(), 1);
  ASSERT_TRUE(driver.pick(v.C_, 1));
  EXPECT_EQ(cliente(), "AB/CENTRAL");

  buscar("o'b");
  EXPECT_EQ(cliente(), "O'Brien/CENTRAL");
  EXPECT_EQ(lista(v.C2), QStringList({"CENTRAL"}));

  // A quote that would close the literal stays text: nothing found.
  driver.answer(ui::vbOK);
  buscar("x' or 'a'='a");
  EXPECT_EQ(cliente(), "O'Brien/CENTRAL");

  // "*" lists every client.
  buscar("*");
  const QStringList todas = lista(v.C_);
  EXPECT_EQ(QSet<QString>(todas.begin(), todas.end()),
            QSet<QString>({"A*", "AB", "Acero", "Acme", "Beta", "O'Brien"}));
}

TEST_F(SeleccionCliente, ExtendedListSelectsWhileTypingAndLoadsWhatTheUserReaches) {
  app().Preferencias.Mostrar(0) = 1;
  buscar("a");
  EXPECT_EQ(lista(v.VerMucho_), QStringList({"A*", "AB", "Acero", "Acme"}));
  EXPECT_EQ(lista(v.C_), QStringList({"A*"}));
  EXPECT_EQ(cliente(), "A*/CENTRAL");

  // Typing selects the first entry that begins with the text, in any case,
  // without loading it.
  v.C_.setText(QString());
  ASSERT_TRUE(driver.focus(v.C4));  // the user comes back into the box
  ASSERT_TRUE(driver.type(v.C_, "ab"));
  EXPECT_TRUE(v.VerMucho_.Visible());
  EXPECT_EQ(v.VerMucho_.Text(), "AB");
  EXPECT_EQ(cliente(), "A*/CENTRAL");

  // Down moves into the list; each move there loads the company reached.
  ASSERT_TRUE(driver.press(v.C_, 40));
  ASSERT_TRUE(driver.press(v.VerMucho_, 40));
  EXPECT_EQ(v.C_.Text(), "Acero");
  EXPECT_EQ(cliente(), "Acero/CENTRAL");
  ASSERT_TRUE(driver.press(v.VerMucho_, 40));
  EXPECT_EQ(cliente(), "Acme/Este");
  // Leaving the list closes it.
  ASSERT_TRUE(driver.focus(v.C4));
  EXPECT_FALSE(v.VerMucho_.Visible());
}

TEST_F(SeleccionCliente, TheSearchFieldListAndItsRememberedPosition) {
  struct Caso {
    int recordado;
    QString elegido;
  };
  // Código postal, Empresa, Teléfono: the branch name and other groups are not offered.
  for (const Caso& c : {Caso{2, "Teléfono"}, Caso{3, "Código postal"}, Caso{200, "Código postal"}}) {
    SCOPED_TRACE(c.recordado);
    app().PosVentana.CampoBusqueda = quint8(c.recordado);
    v.lado.CargarCamposBusqueda();
    EXPECT_EQ(lista(v.C3), QStringList({"Código postal", "Empresa", "Teléfono"}));
    EXPECT_EQ(v.C3.Text(), c.elegido);
  }
  // The user's choice is remembered in the window-layout file.
  ASSERT_TRUE(driver.pick(v.C3, "Empresa"));
  EXPECT_EQ(app().PosVentana.CampoBusqueda, 1);
  EXPECT_TRUE(files::fileExists("C:\\Programa\\VelPos.ini"));
}

TEST_F(SeleccionCliente, SearchByAnotherFieldListsEveryMatchingRowAndShowsTheFirst) {
  v.lado.CargarCamposBusqueda();
  ASSERT_TRUE(driver.pick(v.C3, "Código postal"));
  v.C4.setText(QString());
  ASSERT_TRUE(driver.type(v.C4, "28"));
  ASSERT_TRUE(driver.press(v.C4, 13));
  // By postal code, one entry per row: Acme's three branches three times.
  EXPECT_EQ(lista(v.C_), QStringList({"O'Brien", "Acme", "Acme", "Acme"}));
  EXPECT_EQ(cliente(), "O'Brien/CENTRAL");
  EXPECT_EQ(lista(v.C4), QStringList({"28"}));

  ASSERT_TRUE(driver.pick(v.C_, 2));
  EXPECT_EQ(actual("Empresa"), "Acme");

  driver.answer(ui::vbOK);
  v.C4.setText("99");
  v.lado.BuscarOtrosCampos();
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(kNoEncontrado));
  EXPECT_EQ(actual("Empresa"), "Acme");
  EXPECT_EQ(lista(v.C4), QStringList({"28"}));

  // "*" lists every client and adds an empty entry.
  v.C4.setText("*");
  v.lado.BuscarOtrosCampos();
  EXPECT_EQ(v.C_.ListCount(), 8);
  EXPECT_EQ(lista(v.C4), QStringList({"", "28"}));

  // Of two group-0 fields with one caption, the higher slot is searched.
  app().Perfil.DefCampos(9) = descriptor({.posicion = 9, .columna = "Telefono", .rotulo = "Código postal"});
  v.C4.setText("91");
  v.lado.BuscarOtrosCampos();
  EXPECT_EQ(v.C_.ListCount(), 8);
  EXPECT_EQ(driver.prompts().size(), 1);
}

TEST_F(SeleccionCliente, AFieldTheTableLacksIsReportedOnceAndNothingEnds) {
  buscar("acme");
  const QString antes = cliente();
  // The main search field names no column: the search is refused, once told.
  v.C_.setTag(foundation::CambiarDato(v.C_.Tag(), 10, "NoHay"));
  driver.answer(ui::vbOK);
  buscar("a");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("No se pudo hacer la búsqueda")) << driver.prompts()[0].toStdString();
  EXPECT_EQ(cliente(), antes);
  buscar("a");
  EXPECT_EQ(driver.prompts().size(), 1);

  // A card field whose column is gone: left off, told once, the chain goes on.
  v.C_.setTag(foundation::CambiarDato(v.C_.Tag(), 10, "Empresa"));
  app().Perfil.DefCampos(5) = descriptor({.posicion = 5, .columna = "Fax", .rotulo = "Fax"});
  driver.clearShown();
  driver.answer(ui::vbOK);
  buscar("acme");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("Fax"));
  EXPECT_EQ(ficha("Fax"), "<no row>");
  EXPECT_EQ(ficha("Código postal"), "28030");
  ASSERT_TRUE(driver.pick(v.C2, "Sur"));
  EXPECT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(cliente(), "Acme/Sur");
}

TEST_F(SeleccionCliente, APickedCompanyDeletedMeanwhileLeavesTheClientShownCurrent) {
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES ('Acme Dos', 'CENTRAL', '28040', '91')");
  buscar("ac");
  ASSERT_EQ(lista(v.C_), QStringList({"Acero", "Acme", "Acme Dos"}));
  ASSERT_EQ(cliente(), "Acero/CENTRAL");
  // Another workstation deletes Acme; its prefix still finds Acme Dos.
  ejecutar("DELETE FROM Clientes WHERE Empresa = 'Acme'");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.pick(v.C_, 1));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith(kNoEncontrado));
  EXPECT_EQ(cliente(), "Acero/CENTRAL");
  EXPECT_EQ(ficha("Código postal"), "46001");
}

TEST_F(SeleccionCliente, ASearchByAnotherFieldShowsTheBranchItFound) {
  buscar("acme");
  ASSERT_TRUE(driver.pick(v.C2, "Sur"));
  v.lado.CargarCamposBusqueda();
  ASSERT_TRUE(driver.pick(v.C3, "Código postal"));
  for (const auto& [cp, esperado] : {std::pair{"28020", "Acme/Norte"}, std::pair{"2803", "Acme/Este"}}) {
    v.C4.setText(QString::fromLatin1(cp));
    v.lado.BuscarOtrosCampos();
    EXPECT_EQ(cliente(), esperado) << cp;
    EXPECT_EQ(v.C2.Text(), QString(esperado).section('/', 1)) << cp;
  }
}

TEST_F(SeleccionCliente, ThePrefixSearchAndItsListIgnoreAccentsAsTheyIgnoreCase) {
  for (const char* e : {"Álvarez", "alvarado", "Alba", "Peña", "Pena"})
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES (?, 'CENTRAL', '1', '91')",
             {QString::fromUtf8(e)});
  struct Caso {
    const char* escrito;
    QStringList lista;
  } casos[] = {
      {"alv", {"alvarado", "Álvarez"}},
      {"ÁLV", {"alvarado", "Álvarez"}},
      {"alv[!a]", {}},
      {"pen", {"Pena"}},  // ñ is a letter of its own
  };
  for (const Caso& c : casos) {
    if (c.lista.isEmpty()) driver.answer(ui::vbOK);
    buscar(QString::fromUtf8(c.escrito));
    if (!c.lista.isEmpty()) EXPECT_EQ(lista(v.C_), c.lista) << c.escrito;
  }
  // The extended list selects while typing in the same way.
  app().Preferencias.Mostrar(0) = 1;
  buscar("a");
  v.C_.setText(QString());
  ASSERT_TRUE(driver.focus(v.C4));
  ASSERT_TRUE(driver.type(v.C_, QString::fromUtf8("alvare")));
  EXPECT_EQ(v.VerMucho_.Text(), QString::fromUtf8("Álvarez"));
  ASSERT_TRUE(driver.focus(v.C4));  // the list closes before the window goes
}

// The company search reads a range of the program's index on Clientes
// (the collation's range of the typed prefix): the same companies, in the
// same order, as without it.
TEST_F(SeleccionCliente, ThePrefixSearchListsTheSameThroughTheProgramsIndex) {
  for (const char* e : {"Álvarez", "alvarado", "Alba", "Peña", "Pena", "Zúñiga", "Zz Top", "Ñandú", "Nube", "9 Cero"})
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, CP, Telefono) VALUES (?, 'CENTRAL', '1', '91')",
             {QString::fromUtf8(e)});
  struct Caso {
    const char* escrito;
    std::vector<const char*> lista;  // empty: compared between both runs only
  } casos[] = {
      {"alv", {"alvarado", "Álvarez"}},
      {"ÁLV", {"alvarado", "Álvarez"}},
      {"a", {"A*", "AB", "Acero", "Acme", "Alba", "alvarado", "Álvarez"}},
      {"pen", {"Pena"}},
      {"peñ", {"Peña"}},
      {"n", {"Nube"}},
      {"ñ", {"Ñandú"}},
      {"z", {"Zúñiga", "Zz Top"}},  // a prefix ending in the last letter
      {"zz", {"Zz Top"}},
      {"zu", {"Zúñiga"}},
      {"o'b", {"O'Brien"}},
      {"9", {"9 Cero"}},
      {"a*", {"A*", "AB", "Acero", "Acme", "Alba", "alvarado", "Álvarez"}},  // the user's own wildcard
      {"[ab]c", {"Acero", "Acme"}},
      {"", {}},
  };
  std::vector<QStringList> sinIndice;
  for (const Caso& c : casos) {
    buscar(QString::fromUtf8(c.escrito));
    sinIndice.push_back(lista(v.C_));
  }
  app().RsClientes.Close();  // the table is free while its index is made
  ASSERT_TRUE(app().BaseDatos.CreateIndex("VelIdx_Clientes", "Clientes", {"Empresa"}));
  for (size_t i = 0; i < std::size(casos); ++i) {
    const Caso& c = casos[i];
    buscar(QString::fromUtf8(c.escrito));
    EXPECT_EQ(lista(v.C_), sinIndice[i]) << c.escrito;
    if (c.lista.empty()) continue;
    QStringList esperada;
    for (const char* e : c.lista) esperada << QString::fromUtf8(e);
    EXPECT_EQ(lista(v.C_), esperada) << c.escrito;
    // The pick of the first company is the exact query, through the same index.
    EXPECT_EQ(actual("Empresa"), esperada.first()) << c.escrito;
  }
  EXPECT_TRUE(driver.prompts().isEmpty());
}

// A long result list holds the entries the user sees, in order, and the
// next ones as the list is scrolled; LEmpresa keeps step with it, a pick far
// down loads that company, and no set stays open between the steps.
TEST_F(SeleccionCliente, ALongListIsReadAsFarAsTheUserScrolls) {
  const QStringList empresas = lote(700);
  buscar("lote");
  ASSERT_EQ(v.C_.ListCount(), clients::kPrimerasEntradas);
  EXPECT_EQ(lista(v.C_), empresas.mid(0, clients::kPrimerasEntradas));
  EXPECT_EQ(lista(v.LEmpresa_), lista(v.C_));
  EXPECT_EQ(cliente(), "Lote 0000/CENTRAL");

  // Each scroll to the end reads on: four screenfuls, then as many again as
  // the list holds, up to the last company.
  EXPECT_EQ(hastaElFinal(v.C_), QList<int>({500, 700}));
  EXPECT_EQ(lista(v.C_), empresas);  // each company once, its branches merged
  EXPECT_EQ(lista(v.LEmpresa_), empresas);

  ASSERT_TRUE(driver.pick(v.C_, 651));
  EXPECT_EQ(cliente(), "Lote 0651/CENTRAL");
  EXPECT_EQ(ficha("Código postal"), "L651");
  ASSERT_TRUE(driver.pick(v.C_, 698));
  EXPECT_EQ(lista(v.C2), QStringList({"CENTRAL"}));
  ASSERT_TRUE(driver.pick(v.C_, 699));
  EXPECT_EQ(lista(v.C2), QStringList({"CENTRAL", "Norte"}));

  // A search whose list is not read to its end leaves the table free: its
  // fields can be changed once the current set is closed.
  buscar("lote");
  ASSERT_EQ(v.C_.ListCount(), clients::kPrimerasEntradas);
  app().RsClientes.Close();
  db::TableDef def = app().BaseDatos.TableDefs()["Clientes"];
  EXPECT_EQ(pruebas::errorDe([&] { def.Fields().Append(def.CreateField("Fax", db::dbText)); }), 0);
  EXPECT_TRUE(driver.prompts().isEmpty());
}

// Rows added and deleted by another workstation between two steps: the
// list goes on after the last company it read, each company once.
TEST_F(SeleccionCliente, TheListGoesOnAfterItsLastCompanyWhenOthersChangeRows) {
  QStringList empresas = lote(300);
  buscar("lote");
  ASSERT_EQ(v.C_.ListCount(), clients::kPrimerasEntradas);
  ejecutar("DELETE FROM Clientes WHERE Empresa IN ('Lote 0010', 'Lote 0020')");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Lote 0001a', 'CENTRAL')");
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Lote 0200a', 'CENTRAL')");
  hastaElFinal(v.C_);
  empresas.insert(201, "Lote 0200a");
  EXPECT_EQ(lista(v.C_), empresas);
}

// Another fill of the result list (the search by another field) is not
// continued with the entries of the company search before it.
TEST_F(SeleccionCliente, AListFilledAnewIsNotContinuedWithAnEarlierSearch) {
  lote(300);
  buscar("lote");
  ASSERT_EQ(v.C_.ListCount(), clients::kPrimerasEntradas);
  v.lado.CargarCamposBusqueda();
  ASSERT_TRUE(driver.pick(v.C3, "Código postal"));
  v.C4.setText("28");
  v.lado.BuscarOtrosCampos();
  const QStringList porCodigo = lista(v.C_);
  ASSERT_EQ(porCodigo, QStringList({"O'Brien", "Acme", "Acme", "Acme"}));
  EXPECT_TRUE(driver.scrollToEnd(v.C_));
  EXPECT_EQ(lista(v.C_), porCodigo);
  EXPECT_EQ(lista(v.LEmpresa_), porCodigo);
}

// The extended list: typing selects the first entry that begins with the
// text, read on from the database when it lies past the entries read; moving
// down onto the last entry read brings the next.
TEST_F(SeleccionCliente, TheExtendedListReadsOnToTheEntryTyped) {
  const QStringList empresas = lote(2000);
  app().Preferencias.Mostrar(0) = 1;
  buscar("lote");
  ASSERT_EQ(v.VerMucho_.ListCount(), clients::kPrimerasEntradas);
  EXPECT_EQ(lista(v.C_), QStringList({"Lote 0000"}));

  v.C_.setText(QString());
  ASSERT_TRUE(driver.focus(v.C4));
  ASSERT_TRUE(driver.type(v.C_, "lote 063"));
  EXPECT_EQ(v.VerMucho_.Text(), "Lote 0630");
  const int leidas = v.VerMucho_.ListCount();
  EXPECT_LT(leidas, empresas.size());
  EXPECT_EQ(lista(v.VerMucho_), empresas.mid(0, leidas));
  EXPECT_EQ(cliente(), "Lote 0000/CENTRAL");  // selecting while typing loads nothing

  // A text no company begins with: the list is read no further than where
  // such a text would sort.
  ASSERT_TRUE(driver.type(v.C_, "x"));  // "lote 063x"
  EXPECT_EQ(v.VerMucho_.ListCount(), leidas);

  // Down into the list and on to its last entry read: the next come.
  v.C_.setText(QString());
  ASSERT_TRUE(driver.focus(v.C4));
  ASSERT_TRUE(driver.type(v.C_, "lote 0000"));
  ASSERT_TRUE(driver.pick(v.VerMucho_, leidas - 1));
  EXPECT_GT(v.VerMucho_.ListCount(), leidas);
  EXPECT_EQ(lista(v.VerMucho_), empresas.mid(0, v.VerMucho_.ListCount()));
  ASSERT_TRUE(driver.focus(v.C4));
}

// A manager who sees only his own clients lists those alone, in every step.
TEST_F(SeleccionCliente, ARestrictedManagersListHoldsOnlyHisClients) {
  const QStringList suyas = soloSuyas(lote(400));
  buscar("lote");
  EXPECT_EQ(lista(v.C_), suyas.mid(0, clients::kPrimerasEntradas));
  EXPECT_EQ(cliente(), "Lote 0001/CENTRAL");
  hastaElFinal(v.C_);
  EXPECT_EQ(lista(v.C_), suyas);
  EXPECT_EQ(lista(v.LEmpresa_), suyas);
}

// The start-up's extended list (AbrirBase in the extended list mode): read as
// far as it shows, as the company search's list is.
class ListaAmpliada : public SeleccionCliente {
protected:
  void SetUp() override {
    SeleccionCliente::SetUp();
    app().VPrincipal = &v;
    app().Perfil.VersionPerfil = 10;
    app().Preferencias.Mostrar(0) = 1;
  }
  // The search field of the company box: its descriptor's item 10.
  void porCampo(const QString& columna) { v.C_.setTag(foundation::CambiarDato(v.C_.Tag(), 10, columna)); }
  // The list opened below the company box and scrolled to its end until it
  // grows no more.
  void verEntera() {
    ASSERT_TRUE(driver.focus(v.C4));
    ASSERT_TRUE(driver.focus(v.C_));
    for (int antes = -1; v.VerMucho_.ListCount() != antes;) {
      antes = v.VerMucho_.ListCount();
      ASSERT_TRUE(driver.scrollToEnd(v.VerMucho_));
    }
  }
  // Every client's value of the field in the order the list has, with
  // their companies.
  std::pair<QStringList, QStringList> todas(const QString& columna) {
    QStringList valores, empresas;
    const QString lista = columna == "Empresa" ? QString("Empresa") : QString("[%1], Empresa").arg(columna);
    db::Recordset rs = app().BaseDatos.OpenRecordset(
        QString("SELECT %1 FROM Clientes WHERE [%2] Like '*' ORDER BY [%2]").arg(lista, columna), db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) {
      valores << rs[columna].Value().text();
      empresas << rs["Empresa"].Value().text();
    }
    return {valores, empresas};
  }
};

// By company: the first entries at once, each company once; the others as
// the list is scrolled; C and the client shown are not touched; a pick far
// down loads that company, and typing selects an entry past those read.
TEST_F(ListaAmpliada, TheStartUpListShowsItsFirstEntriesAndReadsOnAsItIsReached) {
  QStringList empresas = lote(700);
  empresas = QStringList{"A*", "AB", "Acero", "Acme", "Beta"} + empresas + QStringList{"O'Brien"};
  v.C_.setText("Beta");
  foundation::AbrirBase(true);
  EXPECT_EQ(lista(v.VerMucho_), empresas.mid(0, clients::kPrimerasEntradas));
  EXPECT_EQ(lista(v.LEmpresa_), lista(v.VerMucho_));
  EXPECT_EQ(v.C_.ListCount(), 0);
  EXPECT_EQ(v.C_.Text(), "Beta");
  EXPECT_EQ(cliente(), "Beta/CENTRAL");

  // Typed: the entry is read on to, without loading it.
  v.C_.setText(QString());
  ASSERT_TRUE(driver.focus(v.C4));
  ASSERT_TRUE(driver.type(v.C_, "lote 042"));
  EXPECT_EQ(v.VerMucho_.Text(), "Lote 0420");
  const int leidas = v.VerMucho_.ListCount();
  EXPECT_LT(leidas, empresas.size());
  EXPECT_EQ(cliente(), "Beta/CENTRAL");

  verEntera();
  EXPECT_EQ(lista(v.VerMucho_), empresas);
  EXPECT_EQ(lista(v.LEmpresa_), empresas);
  // The focus going into the list by its scroll bar (no entry pressed)
  // leaves it open.
  ASSERT_TRUE(driver.focus(v.VerMucho_));
  EXPECT_TRUE(v.VerMucho_.Visible());
  ASSERT_TRUE(driver.pick(v.VerMucho_, 656));
  EXPECT_EQ(v.C_.Text(), "Lote 0651");
  EXPECT_EQ(cliente(), "Lote 0651/CENTRAL");
  EXPECT_EQ(lista(v.C2), QStringList({"CENTRAL", "Norte"}));
  ASSERT_TRUE(driver.focus(v.C4));
  EXPECT_TRUE(driver.prompts().isEmpty());

  // A start-up list not read to its end leaves the table free.
  foundation::AbrirBase(true);
  ASSERT_EQ(v.VerMucho_.ListCount(), clients::kPrimerasEntradas);
  app().RsClientes.Close();
  db::TableDef def = app().BaseDatos.TableDefs()["Clientes"];
  EXPECT_EQ(pruebas::errorDe([&] { def.Fields().Append(def.CreateField("Fax", db::dbText)); }), 0);
}

// By another field each row is one entry, its company beside it, in every
// step; at level "3" without restriction a client without a value lists as
// an empty entry, at level "0" the bare wildcard leaves it out.
TEST_F(ListaAmpliada, ByAnotherFieldEachRowIsAnEntryWithItsCompany) {
  lote(300);
  ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Sin CP', 'CENTRAL')");
  porCampo("CP");
  for (const char* nivel : {"0", "3"}) {
    app().CabeceraSeguridad.Nombre = QString(nivel);
    foundation::AbrirBase(true);
    ASSERT_EQ(v.VerMucho_.ListCount(), clients::kPrimerasEntradas) << nivel;
    verEntera();
    auto [valores, empresas] = todas("CP");
    if (QString(nivel) == "3") {
      valores.prepend("");
      empresas.prepend("Sin CP");
    }
    EXPECT_EQ(valores.count("L0"), 2);  // the two branches of Lote 0000
    EXPECT_EQ(lista(v.VerMucho_), valores) << nivel;
    EXPECT_EQ(lista(v.LEmpresa_), empresas) << nivel;
    ASSERT_TRUE(driver.focus(v.C4));
  }
}

// A manager who sees only his own clients lists those alone, in every step.
TEST_F(ListaAmpliada, ARestrictedManagersStartUpListHoldsOnlyHisClients) {
  const QStringList suyas = soloSuyas(lote(400));
  foundation::AbrirBase(true);
  EXPECT_EQ(lista(v.VerMucho_), suyas.mid(0, clients::kPrimerasEntradas));
  verEntera();
  EXPECT_EQ(lista(v.VerMucho_), suyas);
  EXPECT_EQ(lista(v.LEmpresa_), suyas);
  ASSERT_TRUE(driver.focus(v.C4));
}

// A list filled anew (the start-up again, a company search) is not continued
// with the entries of the fill before it.
TEST_F(ListaAmpliada, AStartUpListFilledAnewIsNotContinued) {
  QStringList empresas = lote(300);
  empresas = QStringList{"A*", "AB", "Acero", "Acme", "Beta"} + empresas + QStringList{"O'Brien"};
  foundation::AbrirBase(true);
  foundation::AbrirBase(true);
  verEntera();
  EXPECT_EQ(lista(v.VerMucho_), empresas);
  ASSERT_TRUE(driver.focus(v.C4));

  foundation::AbrirBase(true);
  buscar("ac");
  EXPECT_EQ(lista(v.VerMucho_), QStringList({"Acero", "Acme"}));
  verEntera();
  EXPECT_EQ(lista(v.VerMucho_), QStringList({"Acero", "Acme"}));
  EXPECT_EQ(lista(v.LEmpresa_), QStringList({"Acero", "Acme"}));
  ASSERT_TRUE(driver.focus(v.C4));
}

// Another workstation, between two steps of a list by another field, deletes
// the last row read and adds a client (SQLite gives it the same row number),
// or changes that row's value: the list goes on where it stood, the rows
// after it and the new value each shown, never jumping to the row now on
// that number. Untouched, it goes on after it.
TEST_F(ListaAmpliada, AListByAnotherFieldGoesOnWhereItStoodWhenItsLastRowIsReplaced) {
  struct Caso {
    const char* nombre;
    const char* sql;  // run elsewhere on the row last read (?1) between the steps
    const char* anadido;
  };
  const Caso casos[] = {
      {"borrada y otra en su número",
       "DELETE FROM Clientes WHERE rowid = ?; INSERT INTO Clientes (Empresa, Delegacion, CP) VALUES ('Zeta', "
       "'CENTRAL', 'Z1')",
       "Z1"},
      {"cambiada", "UPDATE Clientes SET CP = 'Z2' WHERE rowid = ?", "Z2"},
      {"intacta", nullptr, nullptr},
  };
  lote(300);
  porCampo("CP");
  const QString ruta = app().RutaBase;
  for (const Caso& c : casos) {
    // The row the first step ends on holds the largest row number, the one
    // SQLite gives the next client after it is deleted.
    auto [valores, empresas] = todas("CP");
    const int ultima = clients::kPrimerasEntradas - 1;
    db::Recordset fila = app().BaseDatos.OpenRecordset(
        "SELECT rowid FROM Clientes WHERE CP = ? AND Empresa = ? AND Delegacion = 'CENTRAL'", db::dbOpenSnapshot,
        {valores[ultima], empresas[ultima]});
    ASSERT_FALSE(fila.EOF()) << c.nombre;
    const qint64 numero = qint64(fila.Fields(0).Value().toDouble());
    fila.Close();
    ejecutar("UPDATE Clientes SET rowid = (SELECT max(rowid) + 1 FROM Clientes) WHERE rowid = ?",
             {base::Variant(double(numero))});
    ejecutar("DELETE FROM Clientes WHERE Empresa = ? AND Delegacion <> 'CENTRAL' AND CP = ?",
             {empresas[ultima], valores[ultima]});
    std::tie(valores, empresas) = todas("CP");
    foundation::AbrirBase(true);
    ASSERT_EQ(lista(v.VerMucho_), valores.mid(0, clients::kPrimerasEntradas)) << c.nombre;
    db::Recordset mayor = app().BaseDatos.OpenRecordset("SELECT max(rowid) FROM Clientes", db::dbOpenSnapshot);
    const double suya = mayor.Fields(0).Value().toDouble();
    mayor.Close();
    if (c.sql) {
      const QString sql = QString(c.sql);
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
        db::Database b = db::OpenDatabase(ruta);
        for (const QString& paso : sql.split("; ")) {
          if (paso.contains('?')) b.Execute(paso, {base::Variant(suya)});
          else b.Execute(paso);
        }
        b.Close();
        return 0;
      });
      ASSERT_EQ(otro.terminar(), 0) << c.nombre;
    }
    if (c.anadido) {
      // The new row takes the deleted one's number: the case holds what it says.
      db::Recordset n = app().BaseDatos.OpenRecordset("SELECT rowid FROM Clientes WHERE CP = ?", db::dbOpenSnapshot,
                                                      {QString(c.anadido)});
      ASSERT_FALSE(n.EOF()) << c.nombre;
      EXPECT_EQ(n.Fields(0).Value().toDouble(), suya) << c.nombre;
      n.Close();
    }
    verEntera();
    QStringList esperada = valores;
    if (c.anadido) esperada << c.anadido;
    EXPECT_EQ(lista(v.VerMucho_), esperada) << c.nombre;
    ASSERT_TRUE(driver.focus(v.C4));
    if (c.anadido) ejecutar("DELETE FROM Clientes WHERE CP = ?", {QString(c.anadido)});
  }
  EXPECT_TRUE(driver.prompts().isEmpty());
}

// Companies the collation takes as equal (case aside) where a step ends:
// the next step goes on after the last one read, each listed once, in the
// order of the whole list.
TEST_F(ListaAmpliada, CompaniesEqualButForCaseAcrossAStepAreEachListedOnce) {
  lote(600);
  // Entries 99 and 499 of the list are Lote 0094 and Lote 0494.
  app().BaseDatos.BeginTrans();
  for (const char* e : {"LOTE 0094", "lote 0094", "LoTe 0094", "LOTE 0494", "lote 0494"})
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'CENTRAL')", {QString(e)});
  app().BaseDatos.CommitTrans();
  QStringList esperadas = todas("Empresa").first;
  esperadas.removeDuplicates();  // a company's branches make one entry
  foundation::AbrirBase(true);
  verEntera();
  EXPECT_EQ(lista(v.VerMucho_), esperadas);
  EXPECT_EQ(lista(v.LEmpresa_), esperadas);
  ASSERT_TRUE(driver.focus(v.C4));
}

// The last entry read reached with the keyboard: the next entries come, and
// the entry reached stays the selected one, in view, and is loaded.
TEST_F(ListaAmpliada, TheLastEntryReachedByKeyStaysSelectedAsTheNextCome) {
  lote(2000);
  foundation::AbrirBase(true);
  ASSERT_TRUE(driver.focus(v.C4));
  ASSERT_TRUE(driver.focus(v.C_));
  ASSERT_TRUE(driver.press(v.C_, 40));  // Down: into the list
  struct Paso {
    int leidas, elegida;
    const char* empresa;
  } pasos[] = {{500, 99, "Lote 0094"}, {1000, 499, "Lote 0494"}};
  for (const Paso& p : pasos) {
    ASSERT_TRUE(driver.press(v.VerMucho_, 35));  // End
    EXPECT_EQ(v.VerMucho_.ListCount(), p.leidas);
    EXPECT_EQ(v.VerMucho_.ListIndex(), p.elegida);
    EXPECT_GT(v.VerMucho_.TopIndex(), p.elegida - 20);
    EXPECT_EQ(cliente(), QString(p.empresa) + "/CENTRAL");
  }
  ASSERT_TRUE(driver.focus(v.C4));
}

// A search field the client table lacks: the database error at start-up,
// as before (the notice, then the end).
TEST_F(ListaAmpliada, ASearchFieldTheTableLacksIsTheDatabaseError) {
  porCampo("NoExiste");
  driver.onModal("AvisoErrorBase", [](ui::Form& f) { f.Unload(); });
  EXPECT_TRUE(driver.run([] { foundation::AbrirBase(true); }));
  EXPECT_EQ(driver.modalCount("AvisoErrorBase"), 1);
}

}  // namespace
