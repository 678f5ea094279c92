// The column designer: a new column of each type lands in the profile and
// in the tab's table with its initial values; a retyped column keeps what
// the new type can hold; a failure inside the accept leaves profile and
// schema as they were and the dialog usable; a dependent-date cycle and a
// missing list source are handled before anything changes.
#include "designer/ncolumna.h"

#include "foundation/abrirbase.h"
#include "foundation/modelodescriptores.h"
#include "platform/ui/dialogs.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/avisos.h"

#include <QAbstractButton>
#include <QFontMetrics>
#include <QStyle>
#include <QWidget>

#include <functional>

namespace {

using namespace foundation;
using designer::NColumna;

class NColumnaTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    AbrirBase(false);
    estado->ModoPersonalizar = true;
    tabla("Alfanumericos", {{"Alfanumerico", db::dbText}});
    tabla("Visitas0", {{"Fecha", db::dbDate}, {"Empresa", db::dbText}, {"Delegacion", db::dbText},
                       {"Nota", db::dbText}});
    ejecutar("INSERT INTO InventarioTablas VALUES ('Visitas0', '4', 'Visitas', 'Visitas')");
    ejecutar("INSERT INTO Visitas0 (Fecha, Empresa, Delegacion, Nota) VALUES (#05/03/2024#, 'Acme', 'Central', '12')");
    ejecutar("INSERT INTO Visitas0 (Fecha, Empresa, Delegacion, Nota) VALUES (#06/03/2024#, 'Acme', 'Central', 'abc')");
    Perfil& p = estado->Perfil;
    p.NumSectores = 1;
    p.DefSectores(0) = ",0,1,Ventas";
    p.DefApartados(0, 0) = ",1,2,Visitas0,Visitas";
    p.DefColumnas(0, 0, 0) = "1,0,1000";
    p.TipoColumnas(0, 0, 0) = tipo_columna::Fecha;
    p.ParamColumnas(0, 0, 0) = "0,0,1,,0,+0";
    p.NombreColumnas(0, 0, 0) = "Fecha,Date";
    p.DefColumnas(0, 0, 1) = "1,1,2000";
    p.TipoColumnas(0, 0, 1) = tipo_columna::Texto;
    p.ParamColumnas(0, 0, 1) = "3,?,?";
    p.NombreColumnas(0, 0, 1) = "Nota,Nota";
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
  }

  // Opens the designer (a new column, or column `columna`), lets `pasos`
  // work on it and presses Aceptar; abierto tells whether it stayed open.
  void disenar(bool nueva, int columna, const std::function<void(NColumna&)>& pasos, bool luegoCancelar = true) {
    driver.onModal<NColumna>("NColumna", [&](NColumna& w) {
      pasos(w);
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      botonesActivos = w.BAceptar.Enabled() && w.BCancelar.Enabled();
      if (abierto && despuesDelFallo) despuesDelFallo(w);
      if (w.Loaded() && luegoCancelar) driver.click(w.BCancelar);
    });
    designer::MostrarNColumna(nueva, columna);
  }
  db::DataType tipoDe(const QString& campo) {
    return db::DataType(estado->BaseDatos.TableDefs()["Visitas0"].Fields(campo).Type());
  }
  ColumnaPerfil col(int c) { return ColumnaPerfil{estado->Perfil, 0, 0, c}; }

  bool abierto = false;
  bool botonesActivos = false;
  std::function<void(NColumna&)> despuesDelFallo;
};

// One new column of each type, captioned "Dato": descriptors, field type and
// the value every existing row received.
struct CasoTipo {
  const char* nombre;
  int entrada;  // of CTypo
  quint8 tipo;
  const char* parametros;
  const char* disposicion;
  db::DataType campo;
  const char* inicial;  // of each existing row
  std::function<void(NColumna&)> preparar;
};

void PrintTo(const CasoTipo& c, std::ostream* os) { *os << c.nombre; }

class NColumnaTipos : public NColumnaTest, public ::testing::WithParamInterface<CasoTipo> {};

TEST_P(NColumnaTipos, ANewColumnLandsInProfileAndTable) {
  const CasoTipo& caso = GetParam();
  disenar(true, 0, [&](NColumna& w) {
    driver.pick(w.CTypo, caso.entrada);
    w.TModificar.setText("Dato");
    if (caso.preparar) caso.preparar(w);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(estado->Perfil.DefApartados(0, 0), ",1,3,Visitas0,Visitas");
  EXPECT_EQ(col(2).nombres(), "Dato0,Dato");
  EXPECT_EQ(col(2).tipo(), caso.tipo);
  EXPECT_EQ(col(2).parametros(), caso.parametros);
  EXPECT_EQ(col(2).disposicion(), caso.disposicion);
  EXPECT_EQ(tipoDe("Dato0"), caso.campo);
  EXPECT_EQ(columna("SELECT Dato0 FROM Visitas0", "Dato0"), (QStringList{caso.inicial, caso.inicial}));
}

INSTANTIATE_TEST_SUITE_P(
    Tipos, NColumnaTipos,
    ::testing::Values(
        CasoTipo{"Fecha", 0, 0, "0,1,1,,1,0", "1,0,1000", db::dbDate, "01/01/2200", {}},
        CasoTipo{"Texto", 1, 1, "3,?,Primera", "1,1,2000", db::dbText, "Primera",
                 [](NColumna& w) { w.T2.setText("Primera"); }},
        CasoTipo{"Memo", 2, 2, "3,?,", "1,1,2000", db::dbMemo, "?", {}},
        // A default typed with the decimal comma is stored with the point.
        CasoTipo{"Numero", 4, 5, ",0,1,3,,0,2.5", "1,0,800", db::dbCurrency, "2,5",
                 [](NColumna& w) { w.T4.setText("2,5"); }},
        CasoTipo{"Documentos", 5, 255, "0,1,1,1", "1,0,500", db::dbText, "?", {}},
        CasoTipo{"Casilla", 6, 4, "0,1", "1,0,405", db::dbText, "1",
                 [](NColumna& w) { w.Check2.setValue(ui::vbChecked); }},
        CasoTipo{"Anual", 7, 6, "3,0", "1,0,1000", db::dbDate, "01/01/2200", {}}),
    [](const ::testing::TestParamInfo<CasoTipo>& i) { return std::string(i.param.nombre); });

TEST_F(NColumnaTest, ACodeColumnTakesTheFirstPrefixAndNumbersTheRowsThere) {
  disenar(true, 0, [&](NColumna& w) {
    driver.pick(w.CTypo, 4);
    w.TModificar.setText("Ref");
    driver.click(w.ONum2);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(col(2).param(item_numero::Codigo), "1");
  EXPECT_EQ(col(2).param(item_numero::Prefijo), "AA");
  EXPECT_EQ(columna("SELECT Alfanumerico FROM Alfanumericos", "Alfanumerico"), QStringList{"AA"});
  // Numbers start above the row count (two rows: 3 and 4).
  QStringList codigos = columna("SELECT Ref0 FROM Visitas0", "Ref0");
  codigos.sort();
  EXPECT_EQ(codigos, (QStringList{"3", "4"}));
}

// The number page at 96 dpi: each option shows its whole caption within its
// own box (the long one on two lines), and no control of the page lies over
// another or past the page.
TEST_F(NColumnaTest, TheNumberPageShowsEveryCaptionWholeAndNothingOverlaps) {
  bool visto = false;
  disenar(true, 0, [&](NColumna& w) {
    visto = true;
    driver.pick(w.CTypo, 4);
    ASSERT_TRUE(w.ONum2.widget()->isVisible());
    for (ui::OptionButton* o : {&w.ONum1, &w.ONum2}) {
      SCOPED_TRACE(o->Name().toStdString());
      auto* b = static_cast<QAbstractButton*>(o->widget());
      const QFontMetrics fm(b->font());
      const int texto = b->width() - b->style()->pixelMetric(QStyle::PM_ExclusiveIndicatorWidth) -
                        b->style()->pixelMetric(QStyle::PM_RadioButtonLabelSpacing);
      const QStringList lineas = b->text().split('\n');
      EXPECT_EQ(lineas.join(' '), o->Caption());
      EXPECT_LE(int(lineas.size()) * fm.lineSpacing(), b->height());
      for (const QString& l : lineas) EXPECT_LE(fm.horizontalAdvance(l), texto) << l.toStdString();
    }
    const std::initializer_list<ui::Control*> pagina{&w.ONum1, &w.ONum2, &w.Label3, &w.T4, &w.Label6, &w.T5};
    const QRect dentro = w.ONum2.widget()->parentWidget()->rect();
    for (ui::Control* a : pagina) {
      EXPECT_TRUE(dentro.contains(a->widget()->geometry())) << a->Name().toStdString();
      for (ui::Control* b : pagina)
        if (a != b)
          EXPECT_FALSE(a->widget()->geometry().intersects(b->widget()->geometry()))
              << a->Name().toStdString() << " / " << b->Name().toStdString();
    }
  });
  EXPECT_TRUE(visto);
}

TEST_F(NColumnaTest, ANewValueListMakesItsTableAndCatalogueRow) {
  disenar(true, 0, [&](NColumna& w) {
    w.TModificar.setText("Estado");
    driver.pick(w.CTypo, 3);
    driver.pick(w.CTipoDesplegable, 2);
    driver.click(w.OpNuevaTabla);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(col(2).tipo(), tipo_columna::Lista);
  EXPECT_EQ(col(2).parametros(), "3,0,2,,,,Estado0-Estado0,1,0");
  EXPECT_EQ(campos("Estado0"), QStringList{"Estado0"});
  EXPECT_EQ(columna("SELECT Tipo FROM InventarioTablas WHERE NombreTabla = 'Estado0'", "Tipo"), QStringList{"2"});
  EXPECT_EQ(columna("SELECT Estado0 FROM Visitas0", "Estado0"), (QStringList{"?", "?"}));
}

// The prefixes: "AA" first, then A..Z followed by B..Z; none when all are
// given, and nothing is added then.
TEST_F(NColumnaTest, CodePrefixesRunFromAAThroughAllSixHundredFiftyOne) {
  NColumna w(false, 1);
  EXPECT_EQ(w.NuevoCodigoAlfa(), "AA");
  EXPECT_EQ(w.NuevoCodigoAlfa(), "AB");
  QString ultimo;
  estado->BaseDatos.BeginTrans();  // as inside an accept: one write for them all
  for (int i = 2; i < 651; ++i) ultimo = w.NuevoCodigoAlfa();
  estado->BaseDatos.CommitTrans();
  EXPECT_EQ(ultimo, "ZZ");
  EXPECT_EQ(w.NuevoCodigoAlfa(), "");
  EXPECT_EQ(columna("SELECT Alfanumerico FROM Alfanumericos", "Alfanumerico").size(), 651);
}

// A text column holding "12" and "abc" retyped: the question comes first;
// refused, nothing changes; accepted, "12" is kept as a number and only
// "abc" is lost. Text to long text needs no question and loses nothing.
TEST_F(NColumnaTest, ARetypedColumnKeepsWhatTheNewTypeCanHold) {
  driver.answer(ui::vbCancel);
  disenar(false, 1, [&](NColumna& w) { driver.pick(w.CTypo, 4); });
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("El nuevo tipo de campo elegido, no soporta el formato"));
  EXPECT_TRUE(testsupport::ultimoAviso(driver).contains("1 registro"));
  EXPECT_EQ(col(1).tipo(), tipo_columna::Texto) << "the cancel puts the column back";
  EXPECT_EQ(tipoDe("Nota"), db::dbText);
  EXPECT_EQ(columna("SELECT Nota FROM Visitas0", "Nota"), (QStringList{"12", "abc"}));

  driver.clearShown();
  disenar(false, 1, [&](NColumna& w) { driver.pick(w.CTypo, 2); });
  EXPECT_FALSE(abierto);
  EXPECT_TRUE(driver.prompts().isEmpty());
  EXPECT_EQ(col(1).tipo(), tipo_columna::Memo);
  EXPECT_EQ(col(1).parametros(), "3,?,") << "text and memo share their parameters";
  EXPECT_EQ(tipoDe("Nota"), db::dbMemo);
  EXPECT_EQ(columna("SELECT Nota FROM Visitas0", "Nota"), (QStringList{"12", "abc"}));

  driver.answer(ui::vbOK);
  disenar(false, 1, [&](NColumna& w) { driver.pick(w.CTypo, 4); });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(col(1).tipo(), tipo_columna::Numero);
  EXPECT_EQ(tipoDe("Nota"), db::dbCurrency);
  EXPECT_EQ(columna("SELECT Nota FROM Visitas0", "Nota"), (QStringList{"12", "<null>"}));
}

// What a column keeps when its type changes: between text and memo its
// default, its agenda and Outlook code and its layout; to or from any other
// type it starts from the new type's defaults (those of a new column of
// that type).
TEST_F(NColumnaTest, ARetypedColumnKeepsItsSettingsOnlyBetweenTextAndMemo) {
  ejecutar("DELETE FROM Visitas0");  // no value to lose, so no question
  // Default "Hola", shown in the agenda only (code 1), 3500 wide, not grown.
  const char* kTextoPropio = "1,?,Hola";
  const char* kNumeroPropio = ",0,1,1,,0,7";
  const char* kDisposicionPropia = "1,0,3500";
  struct Caso {
    const char* nombre;
    quint8 antes;
    const char* parametrosAntes;
    int entrada;  // of CTypo
    quint8 despues;
    const char* parametros;
    const char* disposicion;
  };
  const Caso casos[] = {
      {"text to memo keeps", tipo_columna::Texto, kTextoPropio, 2, tipo_columna::Memo, kTextoPropio, kDisposicionPropia},
      {"memo to text keeps", tipo_columna::Memo, kTextoPropio, 1, tipo_columna::Texto, kTextoPropio, kDisposicionPropia},
      {"text staying text keeps", tipo_columna::Texto, kTextoPropio, 1, tipo_columna::Texto, kTextoPropio,
       kDisposicionPropia},
      {"text to number resets", tipo_columna::Texto, kTextoPropio, 4, tipo_columna::Numero, ",0,1,3,,0,0", "1,0,800"},
      {"memo to date resets", tipo_columna::Memo, kTextoPropio, 0, tipo_columna::Fecha, "0,1,1,,1,0", "1,0,1000"},
      {"text to check box resets", tipo_columna::Texto, kTextoPropio, 6, tipo_columna::Casilla, "0,0", "1,0,405"},
      {"number to text resets", tipo_columna::Numero, kNumeroPropio, 1, tipo_columna::Texto, "3,?,", "1,1,2000"},
      {"number to memo resets", tipo_columna::Numero, kNumeroPropio, 2, tipo_columna::Memo, "3,?,", "1,1,2000"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    Perfil& p = estado->Perfil;
    p.TipoColumnas(0, 0, 1) = c.antes;
    p.ParamColumnas(0, 0, 1) = c.parametrosAntes;
    p.DefColumnas(0, 0, 1) = kDisposicionPropia;
    disenar(false, 1, [&](NColumna& w) { driver.pick(w.CTypo, c.entrada); });
    EXPECT_FALSE(abierto);
    EXPECT_EQ(col(1).tipo(), c.despues);
    EXPECT_EQ(col(1).parametros(), c.parametros);
    EXPECT_EQ(col(1).disposicion(), c.disposicion);
  }
}

// The profile file cannot be written: the new field is rolled back, the
// profile in memory holds the copies taken at load, the dialog stays open
// and usable, and a second accept once the file can be written succeeds.
TEST_F(NColumnaTest, AFailureInsideTheAcceptLeavesProfileAndSchemaAsTheyWere) {
  const Perfil antes = estado->Perfil;
  estado->Perfil.Distribuidor = QString(70000, QChar('x'));  // no profile record can hold it
  driver.answer(ui::vbOK);  // the save's own message
  driver.answer(ui::vbOK);  // what failed
  bool segundo = false;
  despuesDelFallo = [&](NColumna& w) {
    EXPECT_EQ(estado->Perfil.DefApartados(0, 0), antes.DefApartados(0, 0));
    EXPECT_EQ(estado->Perfil.NombreColumnas(0, 0, 2), antes.NombreColumnas(0, 0, 2));
    EXPECT_EQ(estado->Perfil.ParamColumnas(0, 0, 2), antes.ParamColumnas(0, 0, 2));
    EXPECT_FALSE(campos("Visitas0").contains("Dato0")) << "the field is rolled back";
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No se ha podido guardar la columna"));
    estado->Perfil.Distribuidor.clear();
    driver.click(w.BAceptar);
    segundo = !w.Loaded();
  };
  disenar(true, 0, [&](NColumna& w) {
    driver.pick(w.CTypo, 5);
    w.TModificar.setText("Dato");
  });
  EXPECT_TRUE(abierto);
  EXPECT_TRUE(botonesActivos);
  EXPECT_TRUE(segundo) << "the dialog is usable again";
  EXPECT_EQ(col(2).tipo(), tipo_columna::Documentos);
  EXPECT_EQ(estado->Perfil.DefApartados(0, 0), ",1,3,Visitas0,Visitas");
  EXPECT_EQ(tipoDe("Dato0"), db::dbText);
}

// Date A counts from B and B from C: C may not count from A.
TEST_F(NColumnaTest, ADependentDateCycleIsRefusedBeforeAnythingChanges) {
  Perfil& p = estado->Perfil;
  p.DefApartados(0, 0) = ",1,4,Visitas0,Visitas";
  const char* fechas[][2] = {{"A,Alta", "0,1,1,B,1,+1"}, {"B,Baja", "0,1,1,C,1,+1"}, {"C,Cierre", "0,1,1,,1,+1"}};
  for (int i = 0; i < 3; ++i) {
    p.DefColumnas(0, 0, i + 1) = "1,0,1000";
    p.TipoColumnas(0, 0, i + 1) = tipo_columna::Fecha;
    p.NombreColumnas(0, 0, i + 1) = fechas[i][0];
    p.ParamColumnas(0, 0, i + 1) = fechas[i][1];
  }
  disenar(false, 3, [&](NColumna& w) {
    // B counts from C, so it is not offered; A is.
    QStringList ofrecidas;
    for (int i = 0; i < w.CF.ListCount(); ++i) ofrecidas << w.CF.List(i);
    EXPECT_EQ(ofrecidas, (QStringList{"Fecha Actual", "Date", "Alta"}));
    driver.answer(ui::vbOK);
    driver.pick(w.CF, 2);
  });
  EXPECT_TRUE(abierto);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).contains("a partir de esta misma columna"));
  EXPECT_EQ(col(3).parametros(), "0,1,1,,1,+1");
}

// An existing list whose stored table is gone keeps that source and shows
// it as missing rather than taking the first table of its kind.
TEST_F(NColumnaTest, AListWhoseSourceTableIsGoneKeepsItsSource) {
  tabla("Paises0", {{"Pais", db::dbText}});
  ejecutar("INSERT INTO InventarioTablas VALUES ('Paises0', '2', 'Paises', 'Paises')");
  Perfil& p = estado->Perfil;
  p.TipoColumnas(0, 0, 1) = tipo_columna::Lista;
  p.DefColumnas(0, 0, 1) = "1,0,2000";
  p.ParamColumnas(0, 0, 1) = "3,0,2,?,,,Estados0-Estado,1,0";
  disenar(false, 1, [&](NColumna& w) {
    EXPECT_EQ(w.CTablaStatico.Text(), "Estados0 (no existe)");
    EXPECT_EQ(w.CCampoStatico.ListCount(), 0);
  });
  EXPECT_FALSE(abierto);
  EXPECT_EQ(col(1).param(item_lista::Origen), "Estados0-Estado");
  EXPECT_EQ(tipoDe("Nota"), db::dbText) << "no change of kind, no change of field";
}

}  // namespace

namespace {

// Closing with the close box is the cancel: the slot taken for the new
// column and the type chosen meanwhile go back; nothing reaches the table.
TEST_F(NColumnaTest, TheCloseBoxPutsTheColumnBack) {
  const Perfil antes = estado->Perfil;
  driver.onModal<NColumna>("NColumna", [&](NColumna& w) {
    driver.pick(w.CTypo, 4);
    EXPECT_EQ(estado->Perfil.DefApartados(0, 0), ",1,3,Visitas0,Visitas") << "the new slot is held while open";
    driver.close(w);
  });
  designer::MostrarNColumna(true, 0);
  const Perfil& p = estado->Perfil;
  EXPECT_EQ(p.DefApartados(0, 0), antes.DefApartados(0, 0));
  EXPECT_EQ(p.TipoColumnas(0, 0, 2), antes.TipoColumnas(0, 0, 2));
  EXPECT_EQ(p.ParamColumnas(0, 0, 2), antes.ParamColumnas(0, 0, 2));
  EXPECT_EQ(p.NombreColumnas(0, 0, 2), antes.NombreColumnas(0, 0, 2));
  EXPECT_EQ(campos("Visitas0"), (QStringList{"Fecha", "Empresa", "Delegacion", "Nota"}));
}

}  // namespace

namespace {

// A second catalogue level added after a tab's root level column (which
// shows the whole catalogue in one column) takes the next free level, is
// hidden, and is moved to just after its parent.
TEST_F(NColumnaTest, ADeeperCatalogueLevelFollowsItsParent) {
  tabla("Products1", {{"Level0", db::dbText}, {"Level1", db::dbText}});
  ejecutar("INSERT INTO InventarioTablas VALUES ('Products1', '3', 'Catalogo', 'Catalogo')");
  Perfil& p = estado->Perfil;
  p.DefApartados(0, 0) = ",1,3,Visitas0,Visitas";
  p.DefColumnas(0, 0, 2) = p.DefColumnas(0, 0, 1);
  p.TipoColumnas(0, 0, 2) = p.TipoColumnas(0, 0, 1);
  p.ParamColumnas(0, 0, 2) = p.ParamColumnas(0, 0, 1);
  p.NombreColumnas(0, 0, 2) = p.NombreColumnas(0, 0, 1);
  p.DefColumnas(0, 0, 1) = "1,0,2000";
  p.TipoColumnas(0, 0, 1) = tipo_columna::Lista;
  p.ParamColumnas(0, 0, 1) = "3,1,0,?,Products1,Level0,000000,1,0";
  p.NombreColumnas(0, 0, 1) = "Familia0,Familia";
  QList<QPair<int, int>> movidas;
  designer::RetornoNColumna retorno;
  retorno.AjustePosiciones = [&](int de, int a) { movidas.append({de, a}); };
  driver.onModal<NColumna>("NColumna", [&](NColumna& w) {
    w.TModificar.setText("Producto");
    driver.pick(w.CTypo, 3);
    driver.pick(w.CTipoDesplegable, 0);
    EXPECT_EQ(w.CTablaStatico.Text(), "Products1");
    EXPECT_EQ(w.CCampoStatico.ListCount(), 1) << "only the first free level";
    EXPECT_EQ(w.CCampoStatico.Text(), "Level1");
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  designer::MostrarNColumna(true, 0, retorno);
  const ColumnaPerfil nueva = col(3);
  EXPECT_EQ(nueva.param(item_lista::TablaOrigen), "Products1");
  EXPECT_EQ(nueva.param(item_lista::CampoOrigen), "Level1");
  EXPECT_EQ(nueva.param(item_lista::Origen), "000001");
  EXPECT_EQ(nueva.param(item_lista::UnaColumna), "1");
  EXPECT_EQ(nueva.disposicion(), "0,0,0") << "hidden under its parent";
  EXPECT_EQ(movidas, (QList<QPair<int, int>>{{3, 2}}));
}

}  // namespace

namespace {

// A tab holds 19 columns, Fecha included (the count compared as a number).
TEST_F(NColumnaTest, ATabOfNineteenColumnsTakesNoMore) {
  estado->Perfil.DefApartados(0, 0) = ",1, 19,Visitas0,Visitas";
  driver.answer(ui::vbOK);
  designer::MostrarNColumna(true, 0);
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8("No es posible añadir mas columnas")});
  EXPECT_EQ(estado->Perfil.DefApartados(0, 0), ",1, 19,Visitas0,Visitas");
  EXPECT_EQ(driver.modalCount("NColumna"), 0);
}

}  // namespace

namespace {

// Every refusal of the accept a user can reach from the pages, one case
// each: the one box it shows, in its words, the dialog left open, and the
// profile and the table as they were. A refusal that lost its box, or showed
// another, fails here.
TEST_F(NColumnaTest, EachRefusalOfTheAcceptSaysItsReasonAndChangesNothing) {
  struct Case {
    const char* what;
    std::function<void()> preparar;
    std::function<void(NColumna&)> pasos;
    QString aviso;
  };
  const Case cases[] = {
      {"an empty name", [] {}, [](NColumna& w) { w.TModificar.setText("  "); },
       "El campo nombre no puede estar vacio."},
      {"a number default that is no number", [] {},
       [this](NColumna& w) {
         driver.pick(w.CTypo, 4);
         w.TModificar.setText("Dato");
         w.T4.setText("doce");
       },
       "El valor por defecto tiene que ser un numero."},
      {"a code column with every prefix given out",
       [this] {
         NColumna otra(false, 1);
         db::TransactionGuard t(estado->BaseDatos);  // one write for them all
         while (!otra.NuevoCodigoAlfa().isEmpty()) {
         }
         t.commit();
       },
       [this](NColumna& w) {
         driver.pick(w.CTypo, 4);
         w.TModificar.setText("Dato");
         driver.click(w.ONum2);
       },
       "Todos los Alfanumericos estan asignados"},
  };
  const Perfil inicial = estado->Perfil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    estado->Perfil = inicial;
    c.preparar();
    driver.clearShown();
    driver.answer(ui::vbOK);
    disenar(true, 0, c.pasos);
    EXPECT_TRUE(abierto) << "a refusal leaves the dialog open";
    EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
    EXPECT_EQ(estado->Perfil.DefApartados(0, 0), inicial.DefApartados(0, 0));
    EXPECT_EQ(campos("Visitas0"), (QStringList{"Fecha", "Empresa", "Delegacion", "Nota"}));
  }
}

}  // namespace
