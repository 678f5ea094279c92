// The client card's links through the mouse: a click on an e-mail value
// starts a mail, a click on a web value opens it only when it is a web
// address, the pointer is a hand over both, customisation mode switches the
// links off, and a right click on a caption offers the colour menu.
#include "clients/enlacesficha.h"
#include "clients/fichacliente.h"
#include "foundation/appstate.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/form.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/grid.h"
#include "tests/clients/campos_prueba.h"
#include "tests/foundation/basedatos_prueba.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using foundation::app;
using pruebas::descriptor;

// Stands in for the main window: the grid's mouse events go straight to the links object, as wired
// here. The lambdas capture this, so the object must stay where it was built.
class VentanaEnlaces : public ui::Form {
public:
  VentanaEnlaces() : Form("VPrincipal") {
    Move(0, 0, 7000, 6000);
    CmdBar.Move(0, 0, 7000, 400);
    G1.Move(120, 500, 6495, 5000);
    clients::PrepararGridFicha(G1);
    G1.MouseDown = [this](int b, int s, float x, float y) { enlaces.G1_MouseDown(b, s, x, y); };
    G1.MouseMove = [this](int b, int s, float x, float y) { enlaces.G1_MouseMove(b, s, x, y); };
    G1.MouseUp = [this](int b, int s, float x, float y) { enlaces.G1_MouseUp(b, s, x, y); };
    // Keeps the key of each entry pressed, which lets the menu test see that the chosen command
    // reached the bar.
    CmdBar.ButtonClick = [this](int, ui::CommandEntry& e) { pulsadas << e.Key(); };
  }
  ui::CommandBar CmdBar{this, "CmdBar"};
  ui::Grid G1{this, "G1"};
  // Must stay below CmdBar and G1: members are built in declaration order, and this one receives
  // both.
  clients::EnlacesFicha enlaces{*this, G1, CmdBar};
  QStringList pulsadas;
};

class EnlacesFicha : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    // The store is shared, so it is emptied first; COLORES then holds a single entry, which the
    // menu test compares exactly.
    ui::CommandStore& store = ui::CommandStore::shared();
    store.Clear();
    store.Add("CAMBIARCOLORFONDOGRID", "Cambiar color de fondo");
    store.AddBar("COLORES").Add("CAMBIARCOLORFONDOGRID");
    auto& d = app().Perfil.DefCampos;
    // Overwrites every slot, so that only the seven descriptors set below differ from "255".
    for (int n = 0; n < foundation::kFieldSlots; ++n) d(n) = "255";
    const QStringList columnas = {"Empresa", "Correo", "SinArroba", "Web", "Script", "Fichero", "Vacia"};
    // Runs parallel to columnas: Correo and SinArroba get type 7, the four from Web on get type 8.
    const QStringList tipos = {"1", "7", "7", "8", "8", "8", "8"};
    tabla("Clientes", {{"Empresa", db::dbText}, {"Correo", db::dbText}, {"SinArroba", db::dbText},
                       {"Web", db::dbText}, {"Script", db::dbText}, {"Fichero", db::dbText}, {"Vacia", db::dbText}});
    for (int i = 0; i < columnas.size(); ++i) {
      // For i = 3 this gives ",,Web,,Web,8,,1,,0,0,0,3,": caption, column, type and position, with
      // the table left empty.
      d(i) = descriptor({.posicion = i, .tipo = tipos[i], .columna = columnas[i], .rotulo = columnas[i]});
    }
    // There is no column list, so the values must keep the order in which the table was created.
    ejecutar("INSERT INTO Clientes VALUES ('ACME', 'info@acme.es', 'sin arroba', 'www.acme.es', "
             "'javascript:alert(1)', 'file:///etc/passwd', '?')");
    estado->RsClientes = estado->BaseDatos.OpenRecordset("Clientes", db::dbOpenDynaset);
    // A fatal failure here makes gtest skip the test body, so no test clicks on a card that was
    // not filled.
    ASSERT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr).isEmpty());
    v.Show();
  }
  // The card row of a caption.
  int fila(const QString& rotulo) {
    for (int r = 1; r <= v.G1.Rows(); ++r)
      if (v.G1.CellText(r, 1) == rotulo) return r;
    // A missing caption fails the test without stopping it; row 1 is returned only so that the
    // caller has a number to go on with.
    ADD_FAILURE() << rotulo.toStdString();
    return 1;
  }

  // Declared before the window, so it is built first and destroyed last.
  shell::testing::Recorder escritorio;
  VentanaEnlaces v;
};

TEST_F(EnlacesFicha, AClickOnAValueOpensWhatItSafelyCan) {
  struct Caso {
    const char* rotulo;
    QStringList correos, direcciones;
    QString aviso;  // the message shown, "" for none
  };
  const QList<Caso> casos = {
      {"Correo", {"info@acme.es"}, {}},
      {"SinArroba", {}, {}},
      {"Web", {}, {"http://www.acme.es"}},
      {"Script", {}, {}, clients::TextoWebRechazada("javascript:alert(1)")},
      {"Fichero", {}, {}, clients::TextoWebRechazada("file:///etc/passwd")},
      {"Vacia", {}, {}},
      {"Empresa", {}, {}},
  };
  for (const Caso& c : casos) {
    escritorio.mails.clear();
    escritorio.addresses.clear();
    driver.clearShown();
    // The reply is queued before the click, because the message comes up while the click is being
    // handled.
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.clickCell(v.G1, fila(c.rotulo), 2)) << c.rotulo;
    QStringList correos;
    for (const shell::Mail& m : escritorio.mails) correos << m.to;
    EXPECT_EQ(correos, c.correos) << c.rotulo;
    EXPECT_EQ(escritorio.addresses, c.direcciones) << c.rotulo;
    // Compares the whole list, so an unexpected message fails as well as a missing one.
    EXPECT_EQ(driver.prompts(), c.aviso.isEmpty() ? QStringList() : QStringList{c.aviso}) << c.rotulo;
  }

  // Captions are no links; in customisation mode values are none either.
  ASSERT_TRUE(driver.clickCell(v.G1, fila("Correo"), 1));
  app().ModoPersonalizar = true;
  ASSERT_TRUE(driver.clickCell(v.G1, fila("Correo"), 2));
  ASSERT_TRUE(driver.clickCell(v.G1, fila("Web"), 2));
  // The loop's last case, Empresa, left both lists empty, so these checks cover the caption click
  // and the two clicks in customisation mode.
  EXPECT_TRUE(escritorio.mails.isEmpty());
  EXPECT_TRUE(escritorio.addresses.isEmpty());
}

TEST_F(EnlacesFicha, ThePointerIsAHandOverLinkValuesOnly) {
  // The hand follows the field's type, not its value: SinArroba and Vacia show it although a click
  // there opens nothing. Empresa comes after them, so it also proves that the hand is taken off
  // again.
  const struct {
    const char* rotulo;
    int columna;
    int puntero;
  } casos[] = {
      {"Correo", 2, ui::vbCustom}, {"SinArroba", 2, ui::vbCustom}, {"Vacia", 2, ui::vbCustom},
      {"Empresa", 2, ui::vbDefault}, {"Correo", 1, ui::vbDefault},
  };
  for (const auto& c : casos) {
    ASSERT_TRUE(driver.hoverCell(v.G1, fila(c.rotulo), c.columna));
    EXPECT_EQ(v.MousePointer(), c.puntero) << c.rotulo << ' ' << c.columna;
  }
  app().ModoPersonalizar = true;
  ASSERT_TRUE(driver.hoverCell(v.G1, fila("Correo"), 2));
  EXPECT_EQ(v.MousePointer(), ui::vbArrow);
}

TEST_F(EnlacesFicha, ARightClickOnACaptionOffersTheColourMenu) {
  driver.choose("CAMBIARCOLORFONDOGRID");
  ASSERT_TRUE(driver.rightClickCell(v.G1, fila("Web"), 1));
  EXPECT_EQ(v.pulsadas, QStringList{"CAMBIARCOLORFONDOGRID"});
  ASSERT_EQ(driver.shown().size(), 1);
  EXPECT_EQ(driver.shown()[0].entries, QStringList{"CAMBIARCOLORFONDOGRID"});

  // Not on a value; in customisation mode still on a caption.
  ASSERT_TRUE(driver.rightClickCell(v.G1, fila("Web"), 2));
  app().ModoPersonalizar = true;
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickCell(v.G1, fila("Empresa"), 1));
  // One menu from the first caption and one from this; the click on the value added none. The
  // dismissed menu presses nothing, so pulsadas stays at one.
  EXPECT_EQ(driver.shown().size(), 2);
  EXPECT_EQ(v.pulsadas.size(), 1);
}

}  // namespace
