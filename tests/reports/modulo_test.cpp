// The module velnaris-reportes.so as the program reaches it: registered by
// its entry point, VelRep created through the class factory, the hand-over
// and the start, its window joining the program's windows.
#include "tests/reports/firma_prueba.h"

#include "platform/com/clases.h"
#include "platform/com/factory.h"

#include "tests/support/errorof.h"
#include "tests/support/escritorio.h"

#include <QDir>

#include <clocale>

namespace {

using pruebas::FirmaPrueba;

class ModuloTest : public FirmaPrueba {
protected:
  void SetUp() override {
    FirmaPrueba::SetUp();
    com::setProgramFolder(dir.host("prog"));
    ASSERT_EQ(com::registerServer(VELNARIS_MODULO_INFORMES), 0);
  }
  void TearDown() override {
    com::setProgramFolder(QString());
    FirmaPrueba::TearDown();
  }
};

TEST_F(ModuloTest, SeRegistraYCreaVelRep) {
  EXPECT_EQ(QDir(com::registeredModule(com::VelRep::kClassId)).absolutePath(),
            QDir(VELNARIS_MODULO_INFORMES).absolutePath());
  EXPECT_NE(com::CreateObject<com::VelRep>(com::VelRep::kClassId), nullptr);
}

// A host on a Spanish desktop that never set the C library's numbers back:
// the module does, before it writes anything; the rest stays the desktop's.
TEST_F(ModuloTest, EnUnAnfitrionEnEspanolLosNumerosQuedanLosDelFormato) {
  testsupport::EscritorioEn en("es_ES.UTF-8", false);
  ASSERT_TRUE(en.ok()) << en.falta();
  ASSERT_TRUE(en.comaDecimal());
  EXPECT_NE(com::CreateObject<com::VelRep>(com::VelRep::kClassId), nullptr);
  EXPECT_STREQ(std::setlocale(LC_NUMERIC, nullptr), "C");
  EXPECT_STREQ(std::setlocale(LC_CTYPE, nullptr), "es_ES.UTF-8");
}

TEST_F(ModuloTest, SinEntregaNoEmpiezaYLoDice) {
  reports::reiniciarEstado();  // a library just loaded
  auto informes = com::CreateObject<com::VelRep>(com::VelRep::kClassId);
  driver.answer(ui::vbOK);
  EXPECT_FALSE(informes->IniciarInforme());
  EXPECT_EQ(driver.prompts(), QStringList({" "}));
}

TEST_F(ModuloTest, LaEntregaYElArranqueMuestranLaVentana) {
  guardar("a.Vrp", definicion("Clientes", {}, {"1,Clientes,Empresa,"}));
  auto informes = com::CreateObject<com::VelRep>(com::VelRep::kClassId);
  base::Variant valor(1), sector(0);
  quint8 pestana = 0;
  informes->GetSeg(valor, sector, pestana);
  base::Variant fuera(11);
  EXPECT_EQ(testsupport::errorOf([&] { informes->GetSeg(valor, fuera, pestana); }), 9);
  quint8 nivel = 0;
  QString gestor = "Ana", nombre = "Clientes.mdb", carpeta = "C:\\db\\";
  bool admin = false;
  base::Variant programa("C:\\prog");
  informes->ConectorVelnaris(nivel, gestor, nombre, carpeta, admin, programa);
  QStringList vistos;
  driver.onModal("VInformes", [&](ui::Form& w) {
    auto& v = static_cast<reports::VInformes&>(w);
    for (int i = 0; i < v.L1.ListCount(); ++i) vistos << v.L1.List(i);
    vistos << v.CGestor.Text();
    w.Unload();
  });
  EXPECT_TRUE(informes->IniciarInforme());
  // Level 0: an administrator whatever was handed over; Ana is chosen.
  EXPECT_EQ(vistos, QStringList({"Clientes", "Ana"}));
}

}  // namespace
