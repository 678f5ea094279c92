// The report designer: a definition designed from the tree of fields,
// saved, opened again (version and identifier rules) and run.
#include "tests/reports/firma_prueba.h"

#include "reports/vdiseno.h"
#include "tests/support/avisos.h"
#include "tests/support/paste.h"

#include <QRegularExpression>

namespace {

using pruebas::FirmaPrueba;
using reports::VDiseno;

// Adds to the window fixture the mouse gestures of the designer and readers for its lists and for
// the saved definition.
class DisenoTest : public FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    // The base SetUp must come first, as it provides perfil. Changes to the profile count once
    // guardarPerfil has stored them, so it follows them here and in the tests.
    perfil->DefColumnas(0, 0, 0) = "1,0,0";
    perfil->DefColumnas(0, 0, 1) = "1,0,0";
    guardarPerfil();
    e().Gestor_Actual = "Ana";
  }
  // Drags a node of the tree onto a list, as the user does with the mouse.
  bool arrastrar(VDiseno& d, const QString& clave, ui::Grid& lista) {
    ui::Node n = d.T1.find(clave);
    if (!n) {
      ADD_FAILURE() << "no node " << clave.toStdString();
      return false;
    }
    // Only a node that is on show can be hit, so the tree is scrolled before its rows are
    // searched.
    n.EnsureVisible();
    // The position of the node is found by probing down the tree in steps of 15 twips, one pixel
    // at 96 dpi.
    for (int y = 15; y < d.T1.Height(); y += 15)
      if (d.T1.HitTest(1500, float(y)) == n) {
        // The release is sent to the tree, where the button went down, so the drop point is given
        // in the tree's coordinates. The difference of the two Left values moves the origin to the
        // list, and 600 twips more fall inside it.
        const float x = float(lista.Left() - d.T1.Left() + 600), yl = float(lista.Top() - d.T1.Top() + 600);
        return driver.mouseDown(d.T1, ui::vbLeftButton, 0, 1500, float(y)) &&
               driver.mouseUp(d.T1, ui::vbLeftButton, 0, x, yl);
      }
    ADD_FAILURE() << "node not shown " << clave.toStdString();
    return false;
  }
  // A point inside a row of a list, in twips of the list.
  static float yDeFila(ui::Grid& lista, int fila) {
    for (int y = 0; y < lista.Height(); y += 15) {
      int r = 0, c = 0;
      lista.CellFromPoint(300, float(y), r, c);
      // The first point that hits the row is its upper edge; 60 twips further down stays clear of
      // the border.
      if (r == fila) return float(y + 60);
    }
    ADD_FAILURE() << "no row " << fila;
    return 0;
  }
  static QStringList filas(ui::Grid& lista) {
    QStringList out;
    for (int r = 1; r <= lista.Rows(); ++r) out << lista.CellText(r, 1) + "|" + lista.CellText(r, 2);
    return out;
  }
  reports::RegInforme leer() {
    const QStringList ficheros = files::list("C:\\db\\Reports\\*.vrp");
    // A function that returns a value cannot use ASSERT, so a wrong count is only recorded. With
    // no file at all an empty record is returned and the caller's comparisons fail.
    EXPECT_EQ(ficheros.size(), 1);
    reports::RegInforme r;
    if (!ficheros.isEmpty()) reports::LeerInforme("C:\\db\\Reports\\" + ficheros[0], r);
    return r;
  }
};

TEST_F(DisenoTest, UnInformeDisenadoDesdeElArbolSeGuardaSeReabreYSeEjecuta) {
  // Answers are queued ahead of the action that raises the notice, here the opening of the window.
  driver.answer(ui::vbOK);  // no reports yet
  abrir([&](reports::VInformes& w) {
    ASSERT_TRUE(w.BCrearReport.Enabled());
    // The handler is registered before the button is clicked, because the click does not return
    // until the designer closes.
    driver.onModal<VDiseno>("VDiseno", [&](VDiseno& d) {
      EXPECT_EQ(d.InfoAutor.Caption(), "Ana");
      ASSERT_TRUE(arrastrar(d, "SCL002", d.DCampos));
      ASSERT_TRUE(arrastrar(d, "SCL000", d.VCampos));
      // For the next drop: a field already in the list is refused with a notice, and Empresa stays
      // there once.
      driver.answer(ui::vbOK);
      ASSERT_TRUE(arrastrar(d, "SCL000", d.VCampos));
      // The manager's node is refused as a filter, again with a notice, but the drop after it
      // shows that it is accepted as a column.
      driver.answer(ui::vbOK);
      ASSERT_TRUE(arrastrar(d, "GES00", d.DCampos));
      ASSERT_TRUE(arrastrar(d, "GES00", d.VCampos));
      ASSERT_TRUE(arrastrar(d, "COL000001", d.VCampos));
      EXPECT_EQ(filas(d.DCampos), QStringList({QString::fromUtf8("Datos Principales|Facturación")}));
      EXPECT_EQ(filas(d.VCampos), QStringList({"Datos Principales|Empresa", "Gestor de |Comercial",
                                               "Llamadas|Asunto de la llamada"}));
      // The manager's row moves to the end.
      ASSERT_TRUE(driver.mouseDown(d.VCampos, ui::vbLeftButton, 0, 300, yDeFila(d.VCampos, 2)));
      // Row 2 is released over row 3 and takes its place, and the row that was there moves up.
      ASSERT_TRUE(driver.mouseUp(d.VCampos, ui::vbLeftButton, 0, 300, yDeFila(d.VCampos, 3)));
      EXPECT_EQ(filas(d.VCampos), QStringList({"Datos Principales|Empresa", "Llamadas|Asunto de la llamada",
                                               "Gestor de |Comercial"}));
      ASSERT_TRUE(driver.type(d.TNombre, "Llamadas de clientes"));
      ASSERT_TRUE(driver.tick(d.L1, 0));  // Ana
      ASSERT_TRUE(driver.click(d.BAceptar));
    });
    ASSERT_TRUE(driver.click(w.BCrearReport));
    ASSERT_EQ(w.L1.ListCount(), 1);
    EXPECT_EQ(w.L1.List(0), "Llamadas de clientes");
  });
  reports::RegInforme r = leer();
  EXPECT_EQ(r.Nombre, "Llamadas de clientes");
  // A description left blank is stored as "?".
  EXPECT_EQ(r.Descripcion.toString(), "?");
  EXPECT_EQ(r.Autor, "Ana");
  EXPECT_EQ(r.Version, 1);
  EXPECT_TRUE(QRegularExpression("^[0-9]{20}$").match(r.IdInforme).hasMatch());
  EXPECT_EQ(r.Gestores[0], "Ana");
  // Slot 0 stays unused, marked "255", and the first filter or column goes in slot 1.
  EXPECT_EQ(r.Filtros[0], "255");
  EXPECT_EQ(r.Filtros[1], "1,Clientes,Facturacion,");
  EXPECT_EQ(r.Campos[1], "1,Clientes,Empresa,");
  EXPECT_EQ(r.Campos[2], "1,IncidenciasTel,Asunto,");
  // The columns are saved in the order left by the move, with the manager's last.
  EXPECT_EQ(r.Campos[3], "GES,secseg,SGD00,");
  const QString id = r.IdInforme;

  // Opened again and accepted: one version more, the same identifier.
  abrir([&](reports::VInformes& w) {
    driver.onModal<VDiseno>("VDiseno", [&](VDiseno& d) {
      EXPECT_EQ(d.TNombre.Text(), "Llamadas de clientes");
      EXPECT_EQ(filas(d.VCampos).size(), 3);
      EXPECT_TRUE(d.L1.Selected(0));
      // The filter row goes, after its question.
      ASSERT_TRUE(driver.clickCell(d.DCampos, 1, 1));
      // Deleting a row asks first, and only this Yes lets the click below remove it.
      driver.answer(ui::vbYes);
      ASSERT_TRUE(driver.click(d.BBorrar1));
      EXPECT_EQ(d.DCampos.Rows(), 0);
      ASSERT_TRUE(driver.click(d.BAceptar));
    });
    // The menu choice is set before the right click, since the popup menu waits for it while the
    // mouse event is handled.
    driver.choose("PM(0)");
    ASSERT_TRUE(driver.mouseUp(w.L1, ui::vbRightButton, 0, 300, 100));
    ASSERT_TRUE(driver.click(w.BAceptar));
  });
  r = leer();
  // Accepting the designer raises the version, which makes filter values saved for version 1
  // invalid. The identifier stays, so it is still the same report.
  EXPECT_EQ(r.Version, 2);
  EXPECT_EQ(r.IdInforme, id);
  // The slot of the deleted filter goes back to the unused mark.
  EXPECT_EQ(r.Filtros[1], "255");
  // The single document comes from accepting the report window, which runs the edited definition.
  ASSERT_EQ(escritorio.documents.size(), 1);
}

TEST_F(DisenoTest, UnNombreQueLaBaseNoTieneNoSeGuarda) {
  tabla("Huerfana", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Dato", db::dbText}});
  perfil->DefCampos(7) = pruebas::campoFicha("Dato", "Huerfana", "Dato", 1);
  guardarPerfil();
  // The table goes after the profile has been stored, so the tree still offers a field that the
  // database no longer has.
  base.TableDefs().Delete("Huerfana");
  driver.answer(ui::vbOK);  // no reports yet
  abrir([&](reports::VInformes& w) {
    driver.onModal<VDiseno>("VDiseno", [&](VDiseno& d) {
      ASSERT_TRUE(arrastrar(d, "SCL007", d.VCampos));
      driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(d.BAceptar));
      // The refusal leaves the designer open with the work in it, so the test has to cancel it for
      // the modal call to return.
      EXPECT_TRUE(d.Loaded());
      EXPECT_TRUE(testsupport::ultimoAviso(driver).contains("\"Huerfana.Dato\""));
      ASSERT_TRUE(driver.click(d.BCancelar));
    });
    ASSERT_TRUE(driver.click(w.BCrearReport));
  });
  EXPECT_TRUE(files::list("C:\\db\\Reports\\*.vrp").isEmpty());
}

// A report's name is listed on one line: pasted with a line break or another
// control character it is refused with the reason and nothing is saved; the
// signs other names reserve are typed and stored exactly.
TEST_F(DisenoTest, ANameIsStoredAsTypedOrRefusedWithItsReason) {
  const QString control = QString::fromUtf8(
      "El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de control. Quítelos y acepte de "
      "nuevo.");
  // The text holds the comma and the bar, which separate the parts of descriptors and filter
  // values, as well as signs that file names do not allow.
  const QString escrito = QString::fromUtf8("Llamadas, 'clientes' | *?/\\ <ñ>");
  driver.answer(ui::vbOK);  // no reports yet
  abrir([&](reports::VInformes& w) {
    driver.onModal<VDiseno>("VDiseno", [&](VDiseno& d) {
      ASSERT_TRUE(arrastrar(d, "SCL000", d.VCampos));
      // The last case, U+2028, is a line separator and not a control character by its code, yet it
      // gets the same refusal.
      for (const QString& pegado : {QStringLiteral("Llamadas\nde clientes"), QStringLiteral("Llamadas\r"),
                                    QStringLiteral("Llamadas\tmes"), QStringLiteral("Llamadas") + QChar(0x2028)}) {
        SCOPED_TRACE(pegado.toStdString());
        // Clears the notices of the previous pass, so the comparison below sees exactly one.
        driver.clearShown();
        d.TNombre.setText(pegado);  // as a paste leaves it
        driver.answer(ui::vbOK);
        ASSERT_TRUE(driver.click(d.BAceptar));
        EXPECT_TRUE(d.Loaded());
        EXPECT_EQ(driver.prompts(), QStringList{control});
      }
      // Pasted too long, it is refused with its length, not cut.
      for (const int largo : {100000, 256}) {
        // 256 is the first length over the limit, and 100000 shows that the text box does not cut
        // a long paste either.
        SCOPED_TRACE(largo);
        driver.clearShown();
        // Emptied first, so that the length of the text is the length of the paste.
        d.TNombre.setText(QString());
        ASSERT_TRUE(testsupport::pegar(driver, d.TNombre, QString(largo, QLatin1Char('n'))));
        EXPECT_EQ(d.TNombre.Text().size(), largo);
        driver.answer(ui::vbOK);
        ASSERT_TRUE(driver.click(d.BAceptar));
        EXPECT_TRUE(d.Loaded());
        EXPECT_EQ(driver.prompts(),
                  QStringList{QString::fromUtf8("El nombre tiene %1 caracteres y admite 255 como mucho. Acórtelo y "
                                                "acepte de nuevo.")
                                  .arg(largo)});
      }
      d.TNombre.setText(QString());
      ASSERT_TRUE(driver.type(d.TNombre, escrito));
      ASSERT_TRUE(driver.click(d.BAceptar));
    });
    ASSERT_TRUE(driver.click(w.BCrearReport));
    // One file after six refusals and one acceptance: no refused attempt left a definition behind.
    EXPECT_TRUE(files::list("C:\\db\\Reports\\*.vrp").size() == 1);
  });
  EXPECT_EQ(leer().Nombre, escrito);
}

}  // namespace
