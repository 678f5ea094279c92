// The product catalogue window over catalogue tables of a few rows: the
// tree and its keys, the notes in RTF, new, renamed and deleted branches
// as the table and the tree show them, the pop-up's entries, and the
// editing right.
#include "catalog/fproductos.h"

#include "catalog/catalogo.h"
#include "foundation/appstate.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/dialogs.h"
#include "tests/foundation/basedatos_prueba.h"

#include "platform/files/paths.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <QDir>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using catalog::ClaveRaiz;
using catalog::FProductos;
using foundation::app;

// A note as a word processor writes it.
const QString kNotaMotor = QStringLiteral(
    "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0\\fswiss Arial;}}\\viewkind4\\uc1\\pard\\f0\\fs20 "
    "Motor \\b di\\'e9sel\\b0  de 2 litros\\par\n}");

class Catalogo : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    app().RutaPrograma = "C:\\Programa";
    QDir().mkpath(dir.host("Programa"));
    tabla("InventarioTablas", {{"NombreTabla", db::dbText}, {"Tipo", db::dbText}, {"Descripcion", db::dbText},
                               {"NombreDescriptivo", db::dbText}});
    for (int n = 1; n <= 3; ++n) {
      const QString t = QStringLiteral("Products%1").arg(n);
      db::TableDef def = app().BaseDatos.CreateTableDef(t);
      for (int k = 0; k < catalog::kNiveles; ++k) {
        def.Fields().Append(def.CreateField(catalog::CampoNivel(k), db::dbText));
        def.Fields().Append(def.CreateField(catalog::CampoNota(k), db::dbMemo));
      }
      app().BaseDatos.TableDefs().Append(def);
      ejecutar("INSERT INTO InventarioTablas VALUES (?, '3', ?, ?)",
               {t, QStringLiteral("Descripción %1").arg(n), QStringLiteral("Catálogo %1").arg(n)});
    }
    // The main window's entries and bars that the window uses.
    ui::CommandStore& store = ui::CommandStore::shared();
    store.Clear();
    for (const char* k : {"BOLD", "ITALIC", "UNDERLINE"}) store.Add(k, k, -1, ui::CommandStyle::Check);
    for (const char* k : {"PEGARCARACTERISTICAS", "NUEVARAMA", "BORRARRAMA", "EDITARRAMA"}) store.Add(k, k);
    store.AddBar("FORMATBAR", "Format").Add("BOLD").Add("ITALIC").Add("UNDERLINE").Add("PEGARCARACTERISTICAS");
    store.AddBar("POPUPPRODUCTOS").Add("NUEVARAMA").Add("BORRARRAMA").Add("EDITARRAMA");
  }
  void TearDown() override { ui::CommandStore::shared().Clear(); }

  // A row of Products2: its levels and the notes by level ("" for "?").
  void fila(const QStringList& niveles, const QStringList& notas = {}, const QString& tabla = "Products2") {
    QStringList campos;
    db::Params valores;
    for (int k = 0; k < catalog::kNiveles; ++k) {
      campos << catalog::CampoNivel(k) << catalog::CampoNota(k);
      valores << base::Variant(k < niveles.size() ? niveles[k] : "?")
              << base::Variant(k < notas.size() && !notas[k].isEmpty() ? notas[k] : "?");
    }
    ejecutar(QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(tabla, campos.join(","), QStringList(campos.size(), "?").join(",")),
             valores);
  }
  // Coches/Seat/Ibiza, Coches/Seat/Leon, Coches/Audi and Motos.
  void cochesYMotos() {
    fila({"Coches", "Seat", "Ibiza"});
    fila({"Coches", "Seat", "Leon"});
    fila({"Coches", "Audi"});
    fila({"Motos"});
  }
  // Every row as its filled levels joined by "/", in stored order.
  QStringList filas(const QString& tabla = "Products2") {
    QStringList out;
    db::Recordset rs = app().BaseDatos.OpenRecordset("SELECT * FROM " + tabla, db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) {
      QStringList niveles;
      for (int k = 0; k < catalog::kNiveles; ++k)
        if (rs[catalog::CampoNivel(k)].Value().text() != "?") niveles << rs[catalog::CampoNivel(k)].Value().text();
      out << niveles.join("/");
    }
    return out;
  }
  QString nota(const QString& donde, int nivel) {
    return columna("SELECT " + catalog::CampoNota(nivel) + " FROM Products2 WHERE " + donde, catalog::CampoNota(nivel))
        .value(0);
  }
  static QStringList hijos(const ui::Node& n) {
    QStringList out;
    for (const ui::Node& h : n.childNodes()) out << h.Text();
    return out;
  }
  void elegir(FProductos& w, const QString& clave) {
    w.Tree.Nodes(clave).EnsureVisible();
    ASSERT_TRUE(driver.clickNode(w.Tree, clave));
  }
  // Right click on the selected node and a choice from the pop-up.
  // `respuestas` queues the answers the command then needs.
  void menu(FProductos& w, const QString& clave, const char* eleccion,
            const std::function<void()>& respuestas = [] {}) {
    driver.choose(eleccion);
    respuestas();
    ASSERT_TRUE(driver.rightClickNode(w.Tree, clave));
  }
};

TEST_F(Catalogo, TheTreeShowsTheFirstCatalogueWithRowsBranchByBranch) {
  fila({"Motos", "Honda"});
  fila({"Coches", "Seat", "Ibiza"}, {"", "", kNotaMotor});
  fila({"Coches", "Audi"});
  fila({"Coches", "Seat", "Leon"});
  fila({});  // an empty row shows nothing
  FProductos w;
  w.Show();
  EXPECT_EQ(w.C1.Text(), QString::fromUtf8("Catálogo 2"));
  EXPECT_EQ(w.NomTabla.Text(), QString::fromUtf8("Catálogo 2"));
  EXPECT_EQ(w.InfoTabla.Text(), QString::fromUtf8("Descripción 2"));
  const ui::Node raiz = w.Tree.Nodes(ClaveRaiz);
  EXPECT_EQ(raiz.Text(), "Arbol de Productos");
  EXPECT_EQ(hijos(raiz), QStringList({"Coches", "Motos"}));  // level 0 by caption
  EXPECT_EQ(hijos(w.Tree.Nodes("KCoches")), QStringList({"Seat", "Audi"}));  // deeper ones by row
  EXPECT_EQ(hijos(w.Tree.Nodes("KSeat,KCoches")), QStringList({"Ibiza", "Leon"}));
  EXPECT_TRUE(w.Tree.Nodes("KCoches").Bold());
  EXPECT_FALSE(w.Tree.Nodes("KSeat,KCoches").Bold());
  EXPECT_EQ(w.Tree.Nodes("KIbiza,KSeat,KCoches").Tag(), "2");
  EXPECT_FALSE(w.InfoVacio.Visible());

  // A branch's note, in RTF; one without shows the notice at 8 points.
  elegir(w, "KIbiza,KSeat,KCoches");
  EXPECT_EQ(w.Label2.Caption(), "Caracteristicas de : Ibiza");
  EXPECT_EQ(w.RT1.Text(), QString::fromUtf8("Motor diésel de 2 litros"));
  elegir(w, "KAudi,KCoches");
  EXPECT_EQ(w.RT1.Text(), catalog::kSinInformacion);
  w.RT1.setSelStart(0);
  w.RT1.setSelLength(3);
  EXPECT_EQ(w.RT1.SelFontSize(), 8);
  EXPECT_FALSE(ui::CommandStore::shared().Item("BOLD").Checked());

  // An empty catalogue: the root alone, with the notice.
  ASSERT_TRUE(driver.pick(w.C1, 0));
  EXPECT_EQ(w.Tree.Count(), 1);
  EXPECT_TRUE(w.InfoVacio.Visible());
}

TEST_F(Catalogo, NewBranchesAreStoredBeforeTheTreeShowsThem) {
  FProductos w;
  w.Show();  // every catalogue empty: the first
  elegir(w, ClaveRaiz);
  // The caption edit abandoned: "Nuevo0" stays.
  menu(w, ClaveRaiz, "NUEVARAMA", [&] { driver.cancelInput(); });
  EXPECT_EQ(filas("Products1"), QStringList({"Nuevo0"}));
  EXPECT_TRUE(w.Tree.contains("Nuevo0"));
  EXPECT_FALSE(w.InfoVacio.Visible());
  elegir(w, ClaveRaiz);
  menu(w, ClaveRaiz, "NUEVARAMA", [&] { driver.answerInput("Coches"); });
  EXPECT_EQ(filas("Products1"), QStringList({"Nuevo0", "Coches"}));
  EXPECT_EQ(w.Tree.Nodes("Nuevo1").Text(), "Coches");  // the key waits for the next build

  // Under a branch whose only row ends there: the row grows; once it has a
  // sub-branch, a new row copies the path.
  elegir(w, "Nuevo1");
  menu(w, "Nuevo1", "NUEVARAMA", [&] { driver.answerInput("Seat"); });
  elegir(w, "Nuevo1");
  menu(w, "Nuevo1", "NUEVARAMA", [&] { driver.answerInput("Audi"); });
  EXPECT_EQ(filas("Products1"), QStringList({"Nuevo0", "Coches/Seat", "Coches/Audi"}));
  EXPECT_EQ(hijos(w.Tree.Nodes("Nuevo1")), QStringList({"Seat", "Audi"}));

  // The caption is asked before anything is stored: one refused stores no
  // branch at all, so no "Nuevo" branch is ever left without the caption
  // the user typed.
  elegir(w, "Nuevo1");
  driver.clearShown();
  menu(w, "Nuevo1", "NUEVARAMA", [&] {
    driver.answerInput("Seat");
    driver.answer(ui::vbOK);  // it exists
  });
  EXPECT_EQ(testsupport::primerAviso(driver), "Ya existe el nombre Seat");
  EXPECT_EQ(filas("Products1"), QStringList({"Nuevo0", "Coches/Seat", "Coches/Audi"}));
  EXPECT_EQ(hijos(w.Tree.Nodes("Nuevo1")), QStringList({"Seat", "Audi"}));
}

TEST_F(Catalogo, RenamingChecksTheCaptionAndChangesEveryRowOfTheBranch) {
  cochesYMotos();
  FProductos w;
  w.Show();
  elegir(w, "KSeat,KCoches");
  const struct {
    QString nuevo;
    QStringList mensajes;
  } rechazos[] = {
      {QString(41, 'x'), {"En nombre de una Rama no puede superar 40 caracteres"}},
      {"Audi", {"Ya existe el nombre Audi"}},
      {"Seat", {"Ya existe el nombre Seat"}},  // its own caption too
      {"O'Neil", {"El nombre de una Rama no puede llevar comillas simples ('). No se ha cambiado."}},
      // Pasted or typed alike, a caption reaches the rows whole: a line
      // break, the comma the tree's keys join levels with, and the empty
      // level's mark are refused with their reason.
      {"Seat\nIbiza", {QString::fromUtf8("El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres "
                                        "de control. Quítelos y acepte de nuevo. No se ha cambiado.")}},
      {"Seat\tIbiza", {QString::fromUtf8("El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres "
                                        "de control. Quítelos y acepte de nuevo. No se ha cambiado.")}},
      {"Seat, Ibiza", {QString::fromUtf8("El nombre no puede llevar estos signos: ,. Quítelos y acepte de nuevo. No se "
                                         "ha cambiado.")}},
      {"?", {QString::fromUtf8("El nombre no puede ser solo el signo ?, que el catálogo guarda como un nivel vacío. "
                               "Cambie el nombre y acepte de nuevo. No se ha cambiado.")}},
  };
  for (const auto& r : rechazos) {
    driver.clearShown();
    menu(w, "KSeat,KCoches", "EDITARRAMA", [&] {
      driver.answerInput(r.nuevo);
      for (int i = 0; i < r.mensajes.size(); ++i) driver.answer(ui::vbOK);
    });
    EXPECT_EQ(driver.prompts(), r.mensajes);
  }
  EXPECT_EQ(w.Tree.Nodes("KSeat,KCoches").Text(), "Seat");
  // Another case is another caption.
  menu(w, "KSeat,KCoches", "EDITARRAMA", [&] { driver.answerInput("SEAT"); });
  EXPECT_EQ(filas(), QStringList({"Coches/SEAT/Ibiza", "Coches/SEAT/Leon", "Coches/Audi", "Motos"}));
  EXPECT_EQ(w.Label2.Caption(), "Caracteristicas de : SEAT");
  // Its sub-branches still reach their rows under the new caption.
  elegir(w, "KIbiza,KSeat,KCoches");
  EXPECT_EQ(w.Label2.Caption(), "Caracteristicas de : Ibiza");
  // Signs other names reserve, and a "?" within a caption, are stored as given.
  elegir(w, "KSeat,KCoches");
  driver.clearShown();
  menu(w, "KSeat,KCoches", "EDITARRAMA", [&] { driver.answerInput(QString::fromUtf8("¿Seat? 1/2 *|<>")); });
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join("|").toStdString();
  EXPECT_EQ(filas(), QStringList({QString::fromUtf8("Coches/¿Seat? 1/2 *|<>/Ibiza"),
                                  QString::fromUtf8("Coches/¿Seat? 1/2 *|<>/Leon"), "Coches/Audi", "Motos"}));
}

// The hint says to right-click a branch: the pop-up is that branch's, with
// no left click first, whichever branch was selected before.
TEST_F(Catalogo, ARightClickActsOnTheBranchUnderThePointer) {
  fila({"Coches", "Seat"}, {"", "nota seat"});
  fila({"Motos", "Honda"});
  FProductos w;
  w.Show();
  ASSERT_TRUE(w.Tree.SelectedItem().isNull() || w.Tree.SelectedItem().Key() == ClaveRaiz);
  w.Tree.Nodes("KSeat,KCoches").EnsureVisible();
  // The branch clicked shows its note beside the menu, as a left click would.
  menu(w, "KSeat,KCoches", "EDITARRAMA", [&] { driver.cancelInput(); });
  EXPECT_EQ(w.Label2.Caption(), "Caracteristicas de : Seat");
  EXPECT_EQ(w.RT1.Text(), "nota seat");
  elegir(w, "KMotos");
  menu(w, "KSeat,KCoches", "EDITARRAMA", [&] { driver.answerInput("Ibiza"); });
  EXPECT_EQ(filas(), QStringList({"Coches/Ibiza", "Motos/Honda"}));

  // A note being typed stays with its branch when another is right-clicked.
  elegir(w, "KHonda,KMotos");
  ASSERT_TRUE(driver.type(w.RT1, "Moto de carretera"));
  menu(w, "KSeat,KCoches", "EDITARRAMA", [&] { driver.cancelInput(); });
  EXPECT_TRUE(nota("Level1 = 'Honda'", 1).contains("Moto de carretera"));
  EXPECT_FALSE(nota("Level1 = 'Ibiza'", 1).contains("Moto de carretera"));

  // Another branch selected before: the right-click's branch is the one deleted.
  elegir(w, "KMotos");
  menu(w, "KCoches", "BORRARRAMA");
  EXPECT_EQ(filas(), QStringList({"Motos/Honda"}));
  EXPECT_TRUE(w.Tree.contains("KMotos"));
  EXPECT_FALSE(w.Tree.contains("KCoches"));
}

TEST_F(Catalogo, DeletingABranchKeepsOneRowWithTheNotesAbove) {
  fila({"Coches", "Seat", "Ibiza"}, {"", "", "nota ibiza"});
  fila({"Coches", "Seat", "Leon"}, {"nota coches", "nota seat"});
  fila({"Coches", "Audi"});
  fila({"Motos", "Honda", "CB"});
  fila({"Barcos"});
  FProductos w;
  w.Show();
  elegir(w, "KSeat,KCoches");
  menu(w, "KSeat,KCoches", "BORRARRAMA");
  // Two rows held Seat: one goes; the other keeps the path Coches and the
  // ancestors' notes of both, not Seat's.
  EXPECT_EQ(filas(), QStringList({"Coches", "Coches/Audi", "Motos/Honda/CB", "Barcos"}));
  EXPECT_FALSE(w.Tree.contains("KSeat,KCoches"));
  EXPECT_EQ(nota("Level0 = 'Coches' AND Level1 = '?'", 0), "nota coches");
  EXPECT_EQ(nota("Level0 = 'Coches' AND Level1 = '?'", 1), "?");
  elegir(w, "KCB,KHonda,KMotos");
  menu(w, "KCB,KHonda,KMotos", "BORRARRAMA");
  EXPECT_EQ(filas(), QStringList({"Coches", "Coches/Audi", "Motos/Honda", "Barcos"}));
  elegir(w, "KBarcos");
  menu(w, "KBarcos", "BORRARRAMA");  // a level-0 branch of one row: the row goes
  EXPECT_EQ(filas(), QStringList({"Coches", "Coches/Audi", "Motos/Honda"}));
  // The root offers no deletion.
  elegir(w, ClaveRaiz);
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(w.Tree, ClaveRaiz));
  EXPECT_FALSE(ui::CommandStore::shared().Item("BORRARRAMA").Enabled());
  EXPECT_TRUE(ui::CommandStore::shared().Item("NUEVARAMA").Enabled());
  EXPECT_TRUE(testsupport::lastOf(driver.shown()).entries.contains("NUEVARAMA"));
}

TEST_F(Catalogo, ADeletionThatFailsOnItsSecondRowLeavesTheTableAsItWas) {
  fila({"Coches", "Seat", "Ibiza"}, {"", "", "nota ibiza"});
  fila({"Coches", "Seat", "Leon"}, {"nota coches", "nota seat"});
  fila({"Coches", "Seat", "Arona"});
  fila({"Coches", "Seat", "Toledo"});
  fila({"Motos"});
  const QStringList antes = filas();
  const QString notaAntes = nota("Level2 = 'Ibiza'", 0);
  {
    // Another program refuses a second row of Seat going: the first went.
    sqlite3* otro = nullptr;
    ASSERT_EQ(sqlite3_open(files::toHost(app().RutaBase).toUtf8().constData(), &otro), SQLITE_OK);
    EXPECT_EQ(sqlite3_exec(otro,
                           "CREATE TRIGGER UnaSola BEFORE DELETE ON Products2 WHEN (SELECT count(*) FROM Products2 "
                           "WHERE Level1 = 'Seat') < 4 BEGIN SELECT RAISE(ABORT, 'no'); END;",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(otro);
  }
  FProductos w;
  w.Show();
  elegir(w, "KSeat,KCoches");
  const qsizetype avisos = driver.prompts().size();
  menu(w, "KSeat,KCoches", "BORRARRAMA", [&] { driver.answer(ui::vbOK); });
  ASSERT_EQ(driver.prompts().size(), avisos + 1);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No se pudo borrar la rama")) << testsupport::ultimoAviso(driver).toStdString();
  EXPECT_EQ(filas(), antes);
  EXPECT_EQ(nota("Level2 = 'Ibiza'", 0), notaAntes);
  EXPECT_TRUE(w.Tree.contains("KSeat,KCoches"));
}

// Another workstation changes the catalogue while this window shows it; then
// a change is made here on the tree it showed. When the rows that change was
// meant for are no longer there (renamed, deleted, or a branch of the name
// already made), nothing is written, the user is told, and the tree is
// built again as the table now is.
TEST_F(Catalogo, AChangeMadeAfterAnotherWorkstationsChangeWritesNothingAndShowsTheTableAsItIs) {
  struct Caso {
    const char* nombre;
    QStringList otro;    // what the other workstation runs
    QString rama;        // the branch acted on here
    const char* accion;  // the pop-up's entry
    const char* nuevo;   // the caption typed, for a rename
    const char* noHecho;  // what the notice says was not done; nullptr: the change is made
    QStringList filasAl;  // the table at the end
  };
  const QString seatASEAT = "UPDATE Products2 SET Level1 = 'SEAT' WHERE Level1 = 'Seat'";
  const QString sinSeat = "DELETE FROM Products2 WHERE Level1 = 'Seat'";
  // A whole row as the program writes one: every other level and note "?".
  const auto alta = [](const QStringList& niveles) {
    QStringList campos, valores;
    for (int k = 0; k < catalog::kNiveles; ++k) {
      campos << catalog::CampoNivel(k) << catalog::CampoNota(k);
      valores << "'" + (k < niveles.size() ? niveles[k] : "?") + "'" << "'?'";
    }
    return QStringLiteral("INSERT INTO Products2 (%1) VALUES (%2)").arg(campos.join(","), valores.join(","));
  };
  const QString cupra = alta({"Coches", "Cupra"});
  const Caso casos[] = {
      {"rename of a branch renamed elsewhere", {seatASEAT}, "KSeat,KCoches", "EDITARRAMA", "Cupra",
       "cambiado el nombre de la rama", {"Coches/SEAT/Ibiza", "Coches/SEAT/Leon", "Coches/Audi", "Motos"}},
      {"rename of a branch deleted elsewhere", {sinSeat}, "KSeat,KCoches", "EDITARRAMA", "Cupra",
       "cambiado el nombre de la rama", {"Coches/Audi", "Motos"}},
      {"rename to a caption a branch was given elsewhere", {cupra}, "KSeat,KCoches", "EDITARRAMA", "Cupra",
       "cambiado el nombre de la rama", {"Coches/Seat/Ibiza", "Coches/Seat/Leon", "Coches/Audi", "Motos", "Coches/Cupra"}},
      {"deletion of a branch renamed elsewhere", {seatASEAT}, "KSeat,KCoches", "BORRARRAMA", nullptr,
       "borrado la rama", {"Coches/SEAT/Ibiza", "Coches/SEAT/Leon", "Coches/Audi", "Motos"}},
      {"deletion of a branch deleted elsewhere", {sinSeat}, "KSeat,KCoches", "BORRARRAMA", nullptr, "borrado la rama",
       {"Coches/Audi", "Motos"}},
      {"new branch under a branch renamed elsewhere", {seatASEAT}, "KSeat,KCoches", "NUEVARAMA", nullptr,
       "creado la rama", {"Coches/SEAT/Ibiza", "Coches/SEAT/Leon", "Coches/Audi", "Motos"}},
      {"new branch of a name made elsewhere", {alta({"Nuevo0"})}, ClaveRaiz,
       "NUEVARAMA", nullptr, "creado la rama", {"Coches/Seat/Ibiza", "Coches/Seat/Leon", "Coches/Audi", "Motos", "Nuevo0"}},
      // A change elsewhere that leaves the branch as it was shown keeps it.
      {"rename beside another branch renamed elsewhere", {"UPDATE Products2 SET Level1 = 'A4' WHERE Level1 = 'Audi'"},
       "KSeat,KCoches", "EDITARRAMA", "Cupra", nullptr, {"Coches/Cupra/Ibiza", "Coches/Cupra/Leon", "Coches/A4", "Motos"}},
      {"deletion beside another branch deleted elsewhere", {"DELETE FROM Products2 WHERE Level0 = 'Motos'"},
       "KSeat,KCoches", "BORRARRAMA", nullptr, nullptr, {"Coches", "Coches/Audi"}},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    ejecutar("DELETE FROM Products2");
    cochesYMotos();
    FProductos w;
    w.Show();
    ASSERT_TRUE(w.Tree.contains(c.rama));
    elegir(w, c.rama);
    testsupport::runElsewhere(app().RutaBase, c.otro);
    driver.clearShown();
    menu(w, c.rama, c.accion, [&] {
      if (c.nuevo) driver.answerInput(c.nuevo);
      else if (QLatin1String(c.accion) == QLatin1String("NUEVARAMA")) driver.cancelInput();
      if (c.noHecho) driver.answer(ui::vbOK);
    });
    EXPECT_EQ(filas(), c.filasAl);
    if (!c.noHecho) {
      EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join("|").toStdString();
      continue;
    }
    ASSERT_EQ(driver.prompts().size(), 1);
    EXPECT_EQ(testsupport::primerAviso(driver),
              QString::fromUtf8("Otro puesto ha cambiado el catálogo: no se ha %1. Se muestra el catálogo como está "
                                "ahora.")
                  .arg(QString::fromUtf8(c.noHecho)));
    // The tree holds every branch the rows hold, and no other.
    QStringList enTabla, enArbol;
    for (const QString& f : filas()) {
      QStringList ruta;
      for (const QString& nivel : f.split('/')) {
        ruta << nivel;
        if (!enTabla.contains(ruta.join('/'))) enTabla << ruta.join('/');
      }
    }
    std::function<void(const ui::Node&, const QString&)> recorrer = [&](const ui::Node& n, const QString& arriba) {
      for (const ui::Node& h : n.childNodes()) {
        const QString ruta = arriba.isEmpty() ? h.Text() : arriba + '/' + h.Text();
        enArbol << ruta;
        recorrer(h, ruta);
      }
    };
    recorrer(w.Tree.Nodes(ClaveRaiz), QString());
    enTabla.sort();
    enArbol.sort();
    EXPECT_EQ(enArbol, enTabla);
    // The branch acted on is selected when it is still there, else its parent.
    EXPECT_EQ(w.Tree.SelectedItem().Key(), w.Tree.contains(c.rama) ? c.rama : QString("KCoches"))
        << w.Tree.SelectedItem().Key().toStdString();
  }
}

TEST_F(Catalogo, TheNoteIsStoredWhenTheEditorLosesTheFocus) {
  fila({"Arbol de Productos"});
  fila({"Coches", "Seat"});
  fila({"Coches", "Seat"}, {"", kNotaMotor});
  FProductos w;
  w.Show();
  // The second row's note is the branch's, and it takes the edit.
  elegir(w, "KSeat,KCoches");
  ASSERT_TRUE(driver.focus(w.RT1));
  w.RT1.setSelStart(0);
  w.RT1.setSelText("Nuevo: ");
  elegir(w, "KCoches");
  EXPECT_TRUE(nota("Note1 <> '?'", 1).startsWith("{\\rtf"));
  EXPECT_EQ(columna("SELECT Note1 FROM Products2", "Note1").count("?"), 2);
  elegir(w, "KSeat,KCoches");
  EXPECT_EQ(w.RT1.Text(), QString::fromUtf8("Nuevo: Motor diésel de 2 litros"));

  // Emptied, the editor stores nothing.
  ASSERT_TRUE(driver.focus(w.RT1));
  w.RT1.setText("");
  elegir(w, "KCoches");
  elegir(w, "KSeat,KCoches");
  EXPECT_EQ(w.RT1.Text(), QString::fromUtf8("Nuevo: Motor diésel de 2 litros"));

  // A branch that only shares the root's caption keeps its note.
  elegir(w, "KArbol de Productos");
  ASSERT_TRUE(driver.focus(w.RT1));
  EXPECT_EQ(w.RT1.Text(), "");  // the notice goes when the editor is entered
  ASSERT_TRUE(driver.type(w.RT1, "raiz falsa"));
  elegir(w, "KCoches");
  EXPECT_TRUE(nota("Level0 = 'Arbol de Productos'", 0).startsWith("{\\rtf"));
}

TEST_F(Catalogo, WithoutTheRightNothingChanges) {
  fila({"Coches"}, {kNotaMotor});
  app().CabeceraSeguridad.Nombre = QStringLiteral("3");
  app().GestorActual.PermProductos = 0;
  app().GestorEditado.PermProductos = 1;  // the manager last edited is not the one logged in
  FProductos w;
  w.Show();
  EXPECT_TRUE(w.RT1.Locked());
  elegir(w, "KCoches");
  ASSERT_TRUE(driver.rightClickNode(w.Tree, "KCoches"));  // no pop-up at all
  ui::CommandEntry& nueva = ui::CommandStore::shared().Item("NUEVARAMA");
  w.bTnAction(0, nueva);
  ui::CommandEntry& borrar = ui::CommandStore::shared().Item("BORRARRAMA");
  w.bTnAction(0, borrar);
  EXPECT_EQ(filas(), QStringList({"Coches"}));
  EXPECT_TRUE(driver.shown().isEmpty());
  app().GestorActual.PermProductos = 1;
  FProductos w2;
  w2.Show();
  EXPECT_FALSE(w2.RT1.Locked());
}

}  // namespace
