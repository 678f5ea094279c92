// What the card-field designer's tests share: a firm in customisation mode
// whose field commands open the designer, with Calle's type free to change
// (the standard profile fixes it), and the profile slot of a field.
#pragma once

#include "designer/ncampo.h"
#include "foundation/descriptores.h"
#include "foundation/windowtable.h"
#include "tests/clientwindow/cliente_prueba.h"

namespace pruebas {

class DisenoCampoPrueba : public ClientWindowTest {
protected:
  void SetUp() override {
    ClientWindowTest::SetUp();
    estado->ModoPersonalizar = true;
    foundation::windowTable().NCampo = [](const foundation::AperturaCampo& a) { designer::MostrarNCampo(a); };
    QString& calle = estado->Perfil.DefCampos(ranura("Calle"));
    calle = foundation::CambiarDato(calle, 1, "0");
  }
  void TearDown() override {
    foundation::windowTable().NCampo = nullptr;
    ClientWindowTest::TearDown();
  }
  // The profile slot of the field of group `grupo` kept in column campo (-1: none).
  int ranura(const QString& campo, const QString& grupo = "0") {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = estado->Perfil.DefCampos(i);
      if (d != "255" && foundation::readItem(d, 10) == campo && foundation::readItem(d, 3) == grupo) return i;
    }
    return -1;
  }
};

}  // namespace pruebas
