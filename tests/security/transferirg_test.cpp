// The transfer window driven as a user: a number filter, a date filter and a
// chosen subset of sectors, and the refusals.
#include "security/transferirg.h"

#include "foundation/textosventanas.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "tests/security/accesos_prueba.h"
#include "tests/support/avisos.h"

#include <QTimer>

using accesostest::AccesosPrueba;
using security::Transferirg;

namespace {

class VentanaTransferir : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({1, 1, 1});
    gestores({"Ana", "Luis"});
    db::TableDef c = st->BaseDatos.TableDefs()["Clientes"];
    c.Fields().Append(c.CreateField("Alta", db::dbDate));
    c.Fields().Append(c.CreateField("Empleados", db::dbDouble));
    for (int i = 0; i < foundation::kFieldSlots; ++i) st->Perfil.DefCampos(i) = "255";
    st->Perfil.DefCampos(4) = campo("Empleados", "Empleados", "5", "0");
    st->Perfil.DefCampos(7) = campo("Fecha de alta", "Alta", "0", "7");
    st->Perfil.DefCampos(9) = campo("Oculto", "Ciudad", "1", "3");  // another group: not offered
    for (const auto& [e, emp, dia] : {std::tuple{"A", 5.0, 1}, std::tuple{"B", 15.0, 10}, std::tuple{"C", 25.0, 20}}) {
      cliente(e);
      st->BaseDatos.Execute("UPDATE Clientes SET Empleados = ?, Alta = ? WHERE Empresa = ?",
                            {emp, base::Variant(base::Date::fromParts(2024, 5, dia)), QString(e)});
      fila(e, {{"SGD00", "Ana"}, {"SGD01", "Ana"}, {"SGD02", "Ana"}});
    }
  }
  // A field descriptor: items counted from the right, 12 caption, 10
  // column, 9 type, 3 group.
  static QString campo(const QString& caption, const QString& columna, const QString& tipo, const QString& grupo) {
    QStringList items(12);
    items[12 - 12] = caption;
    items[12 - 10] = columna;
    items[12 - 9] = tipo;
    items[12 - 3] = grupo;
    return items.join(',');
  }
  // Without `usuario` the window is expected not to open (one that opens
  // has no callback and fails the case).
  void mostrar(const std::function<void(Transferirg&)>& usuario) {
    if (usuario) driver.onModal<Transferirg>("Transferirg", usuario);
    Transferirg w;
    driver.run([&] { w.Show(ui::vbModal); });
  }
  QString sgd(const QString& e) {
    return columna(e, "SGD00") + "," + columna(e, "SGD01") + "," + columna(e, "SGD02");
  }
};

TEST_F(VentanaTransferir, NumberAndDateFiltersOverAChosenSubsetOfSectors) {
  mostrar([&](Transferirg& w) {
    EXPECT_TRUE(foundation::TextosTransferirg(w).isEmpty());
    EXPECT_EQ(w.DGestor.Text(), "Sin Gestor");
    EXPECT_EQ(w.AGestor.Text(), "Luis");
    QStringList campos;
    for (int i = 0; i < w.SelFiltro.ListCount(); ++i) campos << w.SelFiltro.List(i);
    EXPECT_EQ(campos, QStringList({"Todos los clientes de este Gestor", "Empleados", "Fecha de alta"}));
    EXPECT_FALSE(w.Apartados.Enabled());
    driver.pick(w.DGestor, "Ana");
    // Sectors 0 and 2 only.
    driver.click(w.CTodos);
    EXPECT_TRUE(w.Apartados.Enabled());
    driver.tick(w.Apartados, 0);
    driver.tick(w.Apartados, 2);
    // Numbers: letters cannot be typed.
    driver.pick(w.SelFiltro, "Empleados");
    EXPECT_TRUE(w.TD.Visible() && w.TH.Visible());
    EXPECT_FALSE(w.Filtro.Visible());
    driver.type(w.TD, "1x0");
    driver.type(w.TH, "20");
    EXPECT_EQ(w.TD.Text(), "10");
    EXPECT_FALSE(w.BTransferir.Enabled());
    // A click in a manager list enables the button again.
    driver.pick(w.AGestor, "Ana");
    driver.pick(w.AGestor, "Luis");
    driver.answer(ui::vbOK);
    driver.click(w.BTransferir);
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Se traspasaron : 1 registros.");
    // Dates: both days included.
    driver.pick(w.SelFiltro, "Fecha de alta");
    EXPECT_TRUE(w.D1.Visible() && w.D2.Visible());
    driver.setDate(w.D1, base::Date::fromParts(2024, 5, 1));
    driver.setDate(w.D2, base::Date::fromParts(2024, 5, 20));
    driver.answer(ui::vbOK);
    driver.click(w.BTransferir);
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Se traspasaron : 2 registros.");
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(sgd("A"), "Luis,Ana,Luis");
  EXPECT_EQ(sgd("B"), "Luis,Ana,Luis");
  EXPECT_EQ(sgd("C"), "Luis,Ana,Luis");
}

// The window answers between the batches of a run: what it is asked then
// must not start a second run nor close it under the first.
TEST_F(VentanaTransferir, DuringATransferTheWindowAnswersButNeitherClosesNorStartsAnother) {
  bool respondio = false, cancelar = true, transferir = true, cargada = false;
  mostrar([&](Transferirg& w) {
    driver.pick(w.DGestor, "Ana");
    driver.pick(w.AGestor, "Luis");
    // Runs at the window's first turn, which is inside the run.
    QTimer::singleShot(0, [&] {
      respondio = true;
      cancelar = w.BCancelar.Enabled();
      transferir = w.BTransferir.Enabled();
      w.Unload();
      cargada = w.Loaded();
    });
    driver.answer(ui::vbOK);
    driver.click(w.BTransferir);
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Se traspasaron : 3 registros.");
    EXPECT_TRUE(w.BCancelar.Enabled());
    EXPECT_TRUE(w.BTransferir.Enabled());
    driver.click(w.BCancelar);
  });
  ASSERT_TRUE(respondio) << "the window never took a turn during the run";
  EXPECT_FALSE(cancelar);
  EXPECT_FALSE(transferir);
  EXPECT_TRUE(cargada) << "closed under the run";
  EXPECT_EQ(sgd("A") + " " + sgd("C"), "Luis,Luis,Luis Luis,Luis,Luis");
}

TEST_F(VentanaTransferir, RefusalsWriteNothing) {
  mostrar([&](Transferirg& w) {
    driver.pick(w.DGestor, "Luis");
    driver.pick(w.AGestor, "Luis");
    EXPECT_FALSE(w.BTransferir.Enabled());
    driver.pick(w.DGestor, "Ana");
    driver.click(w.CTodos);
    driver.answer(ui::vbOK);
    driver.click(w.BTransferir);
    EXPECT_EQ(testsupport::ultimoAviso(driver),
              "Debe seleccionar al menos un apartado donde el gestor es el Gestor por defecto.");
    w.Cantidad.setText({});
    driver.type(w.Cantidad, "a-2");
    EXPECT_EQ(w.Cantidad.Text(), "2");
    driver.click(w.BCancelar);
  });
  EXPECT_EQ(sgd("A"), "Ana,Ana,Ana");
}

TEST_F(VentanaTransferir, PastedTextPassesTheKeyFilters) {
  mostrar([&](Transferirg& w) {
    driver.pick(w.DGestor, "Ana");
    driver.pick(w.SelFiltro, "Empleados");
    // What a paste puts in is filtered as typing would have been.
    struct Caso {
      ui::TextBox* caja;
      const char* pegado;
      const char* queda;
    } casos[] = {
        {&w.Cantidad, "2.", "2"},  {&w.Cantidad, "-1 5", "15"}, {&w.Cantidad, "12", "12"},
        {&w.TD, "-1,5.5x", "-1,55"}, {&w.TH, "2-0", "20"},
    };
    for (const Caso& c : casos) {
      c.caja->setText({});
      ui::Clipboard::SetText(c.pegado);
      driver.press(*c.caja, 'V', ui::vbCtrlMask);
      if (c.caja->Text().isEmpty()) c.caja->setSelText(c.pegado);  // the edit menu's paste
      EXPECT_EQ(c.caja->Text(), c.queda) << c.pegado;
    }
    driver.click(w.BCancelar);
  });
}

// The transfer button's own checks, reached with the button enabled: a
// right taken away while the window is open (another window of this
// workstation changed the manager's record) and the same manager on both
// sides (a date filter enables the button whatever the managers).
TEST_F(VentanaTransferir, TheButtonChecksTheRightAndTheManagersAgain) {
  struct Caso {
    const char* que;
    const char* desde;
    bool quitarDerecho;
    QString aviso;
  } casos[] = {
      {"right taken away", "Ana", true,
       QString::fromUtf8("No tiene permisos para esta operación.Contacte con su administrador de Seguridad.")},
      {"same manager", "Luis", false,
       QStringLiteral("El Gestor de origen y el de destino son el mismo: no hay nada que transferir.")},
  };
  st->CabeceraSeguridad.Nombre = "3";
  st->BaseDatos.Execute("UPDATE SecSeg SET SGD01 = 'Luis' WHERE Empresa = 'B'");
  for (const Caso& c : casos) {
    st->GestorActual.PermAdmin = 1;
    mostrar([&](Transferirg& w) {
      driver.pick(w.DGestor, c.desde);
      driver.pick(w.AGestor, "Luis");
      driver.pick(w.SelFiltro, "Fecha de alta");
      driver.setDate(w.D1, base::Date::fromParts(2024, 1, 1));
      driver.setDate(w.D2, base::Date::fromParts(2024, 12, 31));
      ASSERT_TRUE(w.BTransferir.Enabled()) << c.que;
      if (c.quitarDerecho) st->GestorActual.PermAdmin = 0;
      driver.answer(ui::vbOK);
      driver.click(w.BTransferir);
      EXPECT_EQ(testsupport::ultimoAviso(driver), c.aviso) << c.que;
      driver.click(w.BCancelar);
    });
  }
  EXPECT_EQ(sgd("A"), "Ana,Ana,Ana");
  EXPECT_EQ(sgd("B"), "Ana,Luis,Ana");
}

// Opened by a manager without the right at high security, the window says
// so and closes before it lists anything.
TEST_F(VentanaTransferir, WithoutTheRightTheWindowDoesNotOpen) {
  st->CabeceraSeguridad.Nombre = "3";
  st->GestorActual.PermAdmin = 0;
  driver.answer(ui::vbOK);
  mostrar({});
  EXPECT_EQ(driver.modalCount("Transferirg"), 0);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("No tiene permisos para esta operación")));
}

}  // namespace
