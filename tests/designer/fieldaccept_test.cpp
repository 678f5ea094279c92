// The field designer's data work without its window, on the standard firm:
// a new field's column and descriptor together with the client window's
// part, a failure (before it starts or in its middle) that leaves profile
// and table as they were, and the main search mark handed over.
#include "designer/fieldaccept.h"

#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "tests/designer/campo_prueba.h"

#include <gtest/gtest.h>

namespace {

using designer::ColumnWork;
using designer::FieldAccept;
using designer::FieldAcceptInput;
namespace fd = foundation;

class FieldAcceptTest : public pruebas::DisenoCampoPrueba {
protected:
  int freeSlot() const {
    for (int i = 0; i < fd::kFieldSlots; ++i)
      if (estado->Perfil.DefCampos(i) == fd::kSlotLibre) return i;
    return -1;
  }
  // A new text field of Calle's group kept in column `campo` of Clientes.
  FieldAcceptInput newField(const QString& campo) {
    QString d = estado->Perfil.DefCampos(ranura("Calle"));
    d = fd::CambiarDato(d, fd::item_campo::Campo, campo);
    d = fd::CambiarDato(d, fd::item_campo::Titulo, campo);
    d = fd::CambiarDato(d, fd::item_campo::Busqueda, "0");
    FieldAcceptInput in;
    in.slot = freeSlot();
    in.descriptor = d;
    in.previous = d;
    in.isNew = true;
    in.work = ColumnWork::Create;
    in.table = "Clientes";
    in.type = db::dbText;
    in.opening = &opening;
    return in;
  }
  QStringList clientColumns() const {
    QStringList out;
    const db::Fields f = estado->BaseDatos.TableDefs()["Clientes"].Fields();
    for (int i = 0; i < f.Count(); ++i) out << f[i].Name();
    return out;
  }
  fd::AperturaCampo opening;
};

TEST_F(FieldAcceptTest, ANewFieldGetsItsColumnAndDescriptorWithTheClientWindowsPart) {
  int closed = 0;
  QStringList renumbered;
  opening.CerrarConjuntos = [&] { ++closed; };
  opening.AjustePosiciones = [&](const QString& d, bool, bool) { renumbered << fd::readItem(d, fd::item_campo::Campo); };
  const FieldAcceptInput in = newField("Zona");
  QList<int> steps;
  const auto r = FieldAccept(in).run([&](int v) { steps << v; });
  ASSERT_TRUE(r.stored) << r.failure.toStdString();
  EXPECT_FALSE(r.searchFieldChanged);
  EXPECT_EQ(steps, (QList<int>{30, 50, 70, 80}));
  EXPECT_EQ(closed, 1);
  EXPECT_EQ(renumbered, QStringList{"Zona"});
  EXPECT_TRUE(clientColumns().contains("Zona"));
  EXPECT_EQ(estado->Perfil.DefCampos(in.slot), in.descriptor);
  // The client recordset is open again on the same client.
  ASSERT_TRUE(estado->RsClientes.isOpen());
  EXPECT_FALSE(estado->RsClientes.EOF());
}

TEST_F(FieldAcceptTest, AFailureLeavesProfileAndTableAsTheyWere) {
  FieldAcceptInput in = newField("Zona");
  in.table = "NoHayTabla";
  const QStringList before = clientColumns();
  const auto r = FieldAccept(in).run();
  EXPECT_FALSE(r.stored);
  EXPECT_FALSE(r.failure.isEmpty());
  EXPECT_EQ(estado->Perfil.DefCampos(in.slot), fd::kSlotLibre);
  EXPECT_EQ(clientColumns(), before);
}

// Stopped in the middle, once the column is made and the new profile is
// written beside the live one but before the commit: neither the column nor
// the field stays.
TEST_F(FieldAcceptTest, AFailureInTheMiddleKeepsNeitherColumnNorField) {
  FieldAcceptInput in = newField("Zona");
  const QStringList before = clientColumns();
  foundation::setParadaCambioPerfil([](int punto) {
    if (punto == 1) base::raise(61, "disco lleno");
  });
  const auto r = FieldAccept(in).run();
  foundation::setParadaCambioPerfil({});
  EXPECT_FALSE(r.stored);
  EXPECT_EQ(estado->Perfil.DefCampos(in.slot), fd::kSlotLibre);
  EXPECT_EQ(clientColumns(), before);
}

TEST_F(FieldAcceptTest, TheMainSearchMarkMovesToTheFieldThatTakesIt) {
  int marcados = 0, anterior = -1;
  for (int i = 0; i < fd::kFieldSlots; ++i) {
    const QString& d = estado->Perfil.DefCampos(i);
    if (d != fd::kSlotLibre && fd::readItem(d, fd::item_campo::Busqueda) == "1") ++marcados, anterior = i;
  }
  ASSERT_EQ(marcados, 1);
  FieldAcceptInput in = newField("Zona");
  in.descriptor = fd::CambiarDato(in.descriptor, fd::item_campo::Busqueda, "1");
  const auto r = FieldAccept(in).run();
  ASSERT_TRUE(r.stored) << r.failure.toStdString();
  EXPECT_TRUE(r.searchFieldChanged);
  EXPECT_EQ(fd::readItem(estado->Perfil.DefCampos(anterior), fd::item_campo::Busqueda), "0");
  EXPECT_EQ(fd::readItem(estado->Perfil.DefCampos(in.slot), fd::item_campo::Busqueda), "1");
}

}  // namespace
