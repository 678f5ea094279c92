// The tree's commands that add a sector or a tab: past the last slot each is
// refused with its own box and opens nothing; below it the designer opens
// for the new sector or tab, with no box.
#include "sectors/comandosapartados.h"

#include "foundation/modelodescriptores.h"
#include "platform/ui/dialogs.h"
#include "tests/foundation/basedatos_prueba.h"

#include <functional>
#include <optional>
#include <utility>

namespace {

class SectorCommands : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 2;
    p.DefSectores(0) = ",0,1,Ventas";
    p.DefSectores(1) = ",3,1,Compras";
    for (int i = 2; i < foundation::kSectorSlots; ++i) p.DefSectores(i) = foundation::kSlotLibre;
    estado->SectorActual = 1;
  }
};

TEST_F(SectorCommands, AddingPastTheLastSlotIsRefusedWithItsBox) {
  struct Case {
    const char* what;
    const char* tag;
    std::function<void(foundation::Perfil&)> preparar;
    QString aviso;                                  // empty: no box
    std::optional<std::pair<int, bool>> designer;   // what the designer opens on
  };
  const Case cases[] = {
      {"a sector below the last", "SEC", [](foundation::Perfil&) {}, {}, std::pair{0, true}},
      {"a sector past the last", "SEC",
       [](foundation::Perfil& p) {
         for (int i = 2; i < 10; ++i) p.DefSectores(i) = QStringLiteral(",0,1,S%1").arg(i);
         p.NumSectores = 10;
       },
       "No es posible crear mas Secciones", std::nullopt},
      {"a tab below the last", "PEST", [](foundation::Perfil&) {}, {}, std::pair{1, true}},
      {"a tab past the last", "PEST", [](foundation::Perfil& p) { p.DefSectores(1) = ",15,1,Compras"; },
       "No es posible crear mas apartados", std::nullopt},
  };
  const foundation::Perfil inicial = estado->Perfil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    estado->Perfil = inicial;
    c.preparar(estado->Perfil);
    driver.clearShown();
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    std::optional<std::pair<int, bool>> abierto;
    sectors::AnadirSectorApartado(c.tag, [&](int pestana, bool nuevo) { abierto = std::pair{pestana, nuevo}; });
    EXPECT_EQ(driver.prompts(), c.aviso.isEmpty() ? QStringList() : QStringList{c.aviso});
    EXPECT_EQ(abierto, c.designer);
  }
}

}  // namespace
