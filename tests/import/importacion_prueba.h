// A client database built from the standard profile (with PerfilReal.pfl
// beside it), the module's state pointing at it, per-user settings in the
// scratch folder, and helpers to drive the wizard and read rows back.
#pragma once

#include "import/asistente.h"
#include "import/estado.h"
#include "tests/import/ficheros_prueba.h"
#include "tests/schema/pasos_prueba.h"

#include <QSettings>
#include <QTreeWidget>

namespace pruebas {

class ImportacionPrueba : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    qputenv("XDG_CONFIG_HOME", dir.host("config").toUtf8());
    baseEstandar();
    importacion::reiniciarEstado();
    importacion::estado().UbicacionBase = estado->RutaBase;
    importacion::estado().CrearCodigoCliente = 1;
  }
  void TearDown() override { importacion::reiniciarEstado(); }

  void ajuste(const QString& clave, const QString& valor) {
    QSettings s(dir.host("config/velnaris/Wizards.ini"), QSettings::IniFormat);
    s.setValue(QStringLiteral("WizardTemplate/") + clave, valor);
  }

  // The wizard shown, up to the step that asks for the source file of that kind.
  void hastaFichero(importacion::frmWizard& w, int tipo) {
    w.Show();
    ASSERT_TRUE(driver.click(w.cmdNav3));             // presentation -> data kind
    ASSERT_TRUE(driver.pick(w.TDato, 0));
    ASSERT_TRUE(driver.click(w.cmdNav3));             // -> source kind
    ASSERT_TRUE(driver.pick(w.STipo, tipo));
    ASSERT_TRUE(driver.click(w.cmdNav3));             // -> file
    ASSERT_EQ(w.PasoActual, 3);
  }

  // The wizard up to the mapping step with the file and the tables given.
  void hastaMapeo(importacion::frmWizard& w, int tipo, const QString& rutaDrive, const QStringList& tablas) {
    ASSERT_NO_FATAL_FAILURE(hastaFichero(w, tipo));
    ASSERT_TRUE(driver.type(w.Ubicacion, rutaDrive));
    ASSERT_TRUE(driver.click(w.cmdNav3));             // -> tables
    for (const QString& t : tablas) {
      int i = 0;
      while (i < w.Tablas.ListCount() && w.Tablas.List(i) != t) ++i;
      ASSERT_LT(i, w.Tablas.ListCount()) << t.toStdString();
      ASSERT_TRUE(driver.tick(w.Tablas, i));
    }
    ASSERT_TRUE(driver.click(w.cmdNav3));             // -> mapping
    ASSERT_EQ(w.PasoActual, 5);
  }

  // A point (twips of the control) over a grid row / a tree node.
  static bool puntoDeFila(const ui::Grid& g, int fila, float& x, float& y) {
    x = float(g.Width()) / 4;
    for (int t = 0; t < g.Height(); t += 15) {
      int r = 0, c = 0;
      g.CellFromPoint(x, float(t), r, c);
      if (r == fila) {
        y = float(t + 60);
        return true;
      }
    }
    return false;
  }
  static bool puntoDeNodo(const ui::TreeView& tree, const QString& clave, float& x, float& y) {
    ui::Node n = tree.Nodes(clave);
    n.EnsureVisible();
    for (int t = 0; t < tree.Height(); t += 15)
      for (int s = 300; s < tree.Width() / 2; s += 300)
        if (tree.HitTest(float(s), float(t)) == n) {
          x = float(s);
          y = float(t + 60);
          return true;
        }
    return false;
  }

  // Drags the grid row holding the column onto the node, as the user does.
  void arrastrar(importacion::frmWizard& w, const QString& columna, const QString& clave) {
    int fila = 1;
    while (fila <= w.DGrid.Rows() && w.DGrid.CellText(fila, 1) != columna) ++fila;
    ASSERT_LE(fila, w.DGrid.Rows()) << columna.toStdString();
    float gx = 0, gy = 0, tx = 0, ty = 0;
    ASSERT_TRUE(puntoDeFila(w.DGrid, fila, gx, gy));
    ASSERT_TRUE(puntoDeNodo(w.Tree, clave, tx, ty)) << clave.toStdString();
    // The release is reported to the grid, where the press was.
    const float rx = tx + float(w.Tree.Left() - w.DGrid.Left()), ry = ty + float(w.Tree.Top() - w.DGrid.Top());
    ASSERT_TRUE(driver.mouseDown(w.DGrid, ui::vbLeftButton, 0, gx, gy));
    ASSERT_TRUE(driver.mouseMove(w.DGrid, ui::vbLeftButton, 0, (gx + rx) / 2, (gy + ry) / 2));
    ASSERT_TRUE(driver.mouseMove(w.DGrid, ui::vbLeftButton, 0, rx, ry));
    ASSERT_TRUE(driver.mouseUp(w.DGrid, ui::vbLeftButton, 0, rx, ry));
  }

  // "&Finalizar" after the check; the closing notice is closed as the user does.
  void finalizar(importacion::frmWizard& w) {
    driver.onModal("frmConfirm", [this](ui::Form& f) { driver.click(static_cast<importacion::frmConfirm&>(f).cmdOK); });
    ASSERT_TRUE(driver.click(w.cmdNav3));
    ASSERT_EQ(w.PasoActual, 6);
    ASSERT_TRUE(driver.click(w.cmdNav4));
  }
};

}  // namespace pruebas
