// The sector and tab designer: a new tab gets its table, catalogue row and
// access columns with the profile; refused names change nothing; a failure
// inside the accept leaves profile and schema as they were.
#include "designer/narbol.h"

#include "foundation/abrirbase.h"
#include "foundation/modelodescriptores.h"
#include "platform/ui/dialogs.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/paste.h"
#include "tests/support/signos.h"

namespace {

using namespace foundation;

class NArbolTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    AbrirBase(false);
    estado->ModoPersonalizar = true;
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    ejecutar("INSERT INTO SecSeg VALUES ('Acme', 'Central')");
    estado->CarpetaPlantillas = QStringLiteral("C:\\db\\Clientes Plantillas");
    QDir().mkpath(dir.host("db/Clientes Plantillas/Ventas"));
    Perfil& p = estado->Perfil;
    p.NumSectores = 2;
    p.DefSectores(0) = ",0,1,Ventas";
    p.DefSectores(1) = ",0,1,Compras";
    for (int i = 2; i < kSectorSlots; ++i) p.DefSectores(i) = kSlotLibre;
  }
  // Accepts the dialog prepared for (sector or tab, new) with that name.
  void aceptar(int pestana, bool nuevo, const QString& nombre) {
    driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
      w.TModificar.setText(nombre);
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    designer::MostrarNArbol(pestana, nuevo);
  }
  bool abierto = false;
};

TEST_F(NArbolTest, ANewTabGetsItsTableCatalogueRowAccessColumnsAndDateColumn) {
  estado->SectorActual = 1;
  aceptar(1, true, "Visitas (2024)");
  EXPECT_FALSE(abierto);
  const Perfil& p = estado->Perfil;
  EXPECT_EQ(p.DefApartados(1, 0), ",1,1,Visitas20240,Visitas (2024)");
  EXPECT_EQ((SectorPerfil{p, 1}.apartados()), 1);
  EXPECT_EQ(p.ParamColumnas(1, 0, 0), "0,0,1,,0,+0");
  EXPECT_EQ(p.NombreColumnas(1, 0, 0), "Fecha,Date");
  EXPECT_EQ(campos("Visitas20240"), (QStringList{"Fecha", "Empresa", "Delegacion"}));
  EXPECT_EQ(columna("SELECT Tipo FROM InventarioTablas WHERE NombreTabla = 'Visitas20240'", "Tipo"), QStringList{"4"});
  EXPECT_TRUE(campos("SecSeg").contains("SPG0100"));
  EXPECT_TRUE(campos("SecSeg").contains("SPP0100"));
  EXPECT_EQ(columna("SELECT SPG0100 FROM SecSeg", "SPG0100"), QStringList{"?"});
}

TEST_F(NArbolTest, SectorNamesThatCannotBeFoldersOrRepeatAreRefused) {
  const struct {
    const char* nombre;
    const char* aviso;
  } casos[] = {{"..", "El nombre elegido no es valido"}, {"a/b", "El nombre elegido no es valido"},
               {"VENTAS", "Ya existe este nombre de Sector"}, {"a,b", "El nombre elegido no es valido"}};
  for (const auto& c : casos) {
    driver.clearShown();
    driver.answer(ui::vbOK);
    aceptar(0, true, c.nombre);
    EXPECT_TRUE(abierto) << c.nombre;
    ASSERT_FALSE(driver.prompts().isEmpty());
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8(c.aviso))) << c.nombre;
    EXPECT_EQ(estado->Perfil.NumSectores, 2);
    EXPECT_EQ(estado->Perfil.DefSectores(2), kSlotLibre);
  }
  estado->SectorActual = 1;
  driver.answer(ui::vbOK);
  aceptar(0, false, "ventas");
  EXPECT_TRUE(abierto) << "a rename onto another sector's name is refused too";
}

// A tab's name and short name are stored as typed or refused with the
// reason: a typed sign is refused as it is typed, a pasted name or short
// name is checked whole at the accept, and nothing changes.
TEST_F(NArbolTest, TabNamesAreRefusedWithTheirReasonTypedOrPasted) {
  estado->SectorActual = 1;
  const QString signos = QString::fromUtf8("El nombre no puede llevar estos signos: %1. Quítelos y acepte de nuevo.");
  const struct {
    QString nombre;
    QString corto;
    QString aviso;
  } casos[] = {
      {"Visitas, mes", "Visitas", signos.arg(",")},
      {"Visitas\nmes", "Visitas", QString::fromUtf8("El nombre no puede llevar saltos de línea, tabuladores ni otros "
                                                    "caracteres de control. Quítelos y acepte de nuevo.")},
      {"Visitas", "Corta, rara", signos.arg(",")},
      {"Visitas", "D'Angelo", signos.arg("'")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre.toStdString() + " / " + c.corto.toStdString());
    driver.clearShown();
    driver.answer(ui::vbOK);
    driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
      w.TModificar.setText(c.nombre);  // as a paste leaves them
      w.NombCorto.setText(c.corto);
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    designer::MostrarNArbol(1, true);
    EXPECT_TRUE(abierto);
    EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
    EXPECT_EQ((SectorPerfil{estado->Perfil, 1}.apartados()), 0);
  }

  driver.clearShown();
  driver.answer(ui::vbOK);
  driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
    w.NombCorto.setText("");
    driver.type(w.NombCorto, "a,b");
    EXPECT_EQ(w.NombCorto.Text(), "ab");
    w.Unload();
  });
  designer::MostrarNArbol(1, true);
  EXPECT_EQ(driver.prompts(), QStringList{"Este texto no puede llevar el signo ,."});
}

// Every sign typed key by key into a tab's name box: stored as typed, or
// refused with its reason as it is typed where the name box keeps it out
// (the signs a tab's name or its templates folder reserves).
TEST_F(NArbolTest, EverySignTypedIntoATabsNameIsStoredAsTypedOrRefused) {
  estado->SectorActual = 1;
  aceptar(1, true, "Visitas");
  ASSERT_FALSE(abierto);
  estado->ApartadoActual = 0;
  for (const QString& signo : testsupport::signosTecleados()) {
    SCOPED_TRACE(signo.toStdString());
    const QString tecleado = "Tab" + signo + "B";
    const bool reservado = QString("'*,-/:<>?\\|").contains(signo);
    driver.clearShown();
    if (reservado) driver.answer(ui::vbOK);
    driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
      w.TModificar.setText("");
      ASSERT_TRUE(driver.type(w.TModificar, tecleado));
      EXPECT_EQ(w.TModificar.Text(), reservado ? QString("TabB") : tecleado);
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    designer::MostrarNArbol(1, false);  // the tab renamed
    if (reservado) {
      EXPECT_EQ(driver.prompts(), QStringList{"Este texto no puede llevar el signo " + signo + "."});
    } else {
      EXPECT_EQ(driver.prompts(), QStringList());
    }
    EXPECT_FALSE(abierto);
    ASSERT_EQ((SectorPerfil{estado->Perfil, 1}.apartados()), 1);
    EXPECT_EQ(LeerDato(estado->Perfil.DefApartados(1, 0), 1), reservado ? QString("TabB") : tecleado);
  }
}

// A sector's or a tab's name pasted too long (with Ctrl+V, as the user
// pastes) is refused with the length it has, not the length a box cut it to.
TEST_F(NArbolTest, ANamePastedTooLongIsRefusedWithItsRealLength) {
  const QString largo = QString::fromUtf8("El nombre es demasiado largo: puede tener %1 caracteres como mucho y tiene %2.");
  const struct {
    const char* caso;
    int pestana;
    QString nombre, corto;
    QString aviso;
  } casos[] = {
      {"a sector of a hundred thousand", 0, QString(100000, 's'), QString(), largo.arg(30).arg(100000)},
      {"a sector of 31", 0, QString(31, 's'), QString(), largo.arg(30).arg(31)},
      {"a tab's short name of 40", 1, QStringLiteral("Visitas"), QString(40, 'c'),
       QString::fromUtf8("El nombre descriptivo es demasiado largo: puede tener 30 caracteres como mucho y tiene 40.")},
  };
  estado->SectorActual = 1;
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    driver.answer(ui::vbOK);
    driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
      w.TModificar.setText(QString());
      ASSERT_TRUE(testsupport::pegar(driver, w.TModificar, c.nombre));
      EXPECT_EQ(w.TModificar.Text().size(), c.nombre.size());
      if (!c.corto.isEmpty()) {
        w.NombCorto.setText(QString());
        ASSERT_TRUE(testsupport::pegar(driver, w.NombCorto, c.corto));
      }
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    designer::MostrarNArbol(c.pestana, true);
    EXPECT_TRUE(abierto);
    EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
  }
  EXPECT_EQ(estado->Perfil.NumSectores, 2);
  EXPECT_EQ((SectorPerfil{estado->Perfil, 1}.apartados()), 0);
}

// A tab whose descriptive name was stored longer than the box takes (the
// shipped tabs' are 53 characters) is renamed with that name kept as
// stored; a descriptive name the user changes is held to the box's limit,
// and the refusal names that box.
TEST_F(NArbolTest, ATabWithALongerStoredDescriptiveNameIsRenamedAndKeepsIt) {
  const QString guardado = QString::fromUtf8("Apartado de datos relacionados con el cliente actual.");
  const struct {
    const char* caso;
    QString anadido;  // typed at the end of the descriptive name
    QString aviso;
    QString nombre, corto;  // stored after the accept
  } casos[] = {
      {"left as stored", QString(), QString(), "Contratos 2", guardado},
      {"one letter typed onto it", "x",
       QString::fromUtf8("El nombre descriptivo es demasiado largo: puede tener 30 caracteres como mucho y tiene 54."),
       "Contratos", guardado},
  };
  estado->SectorActual = 1;
  aceptar(1, true, "Contratos");
  ASSERT_FALSE(abierto);
  estado->ApartadoActual = 0;
  const QString tabla = LeerDato(estado->Perfil.DefApartados(1, 0), 2);
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    estado->Perfil.DefApartados(1, 0) = CambiarDato(estado->Perfil.DefApartados(1, 0), 1, "Contratos");
    ejecutar("UPDATE InventarioTablas SET NombreDescriptivo = ? WHERE NombreTabla = ?", {guardado, tabla});
    driver.clearShown();
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    driver.onModal<designer::NArbol>("NArbol", [&](designer::NArbol& w) {
      EXPECT_EQ(w.NombCorto.Text(), guardado);
      w.TModificar.setText(QString());
      ASSERT_TRUE(driver.type(w.TModificar, "Contratos 2"));
      if (!c.anadido.isEmpty()) {
        w.NombCorto.setSelStart(int(guardado.size()));
        ASSERT_TRUE(driver.type(w.NombCorto, c.anadido));
      }
      driver.click(w.BAceptar);
      abierto = w.Loaded();
      if (abierto) w.Unload();
    });
    designer::MostrarNArbol(1, false);
    EXPECT_EQ(abierto, !c.aviso.isEmpty());
    EXPECT_EQ(driver.prompts(), c.aviso.isEmpty() ? QStringList{} : QStringList{c.aviso});
    EXPECT_EQ(LeerDato(estado->Perfil.DefApartados(1, 0), 1), c.nombre);
    EXPECT_EQ(columna("SELECT NombreDescriptivo FROM InventarioTablas WHERE NombreTabla = '" + tabla + "'",
                      "NombreDescriptivo"),
              QStringList{c.corto});
  }
}

TEST_F(NArbolTest, ARenamedSectorTakesItsTemplatesFolderAlong) {
  estado->SectorActual = 0;
  aceptar(0, false, "  Ventas Norte ");
  EXPECT_FALSE(abierto);
  EXPECT_EQ((SectorPerfil{estado->Perfil, 0}.nombre()), "Ventas Norte");
  EXPECT_TRUE(QDir(dir.host("db/Clientes Plantillas/Ventas Norte")).exists());
  EXPECT_FALSE(QDir(dir.host("db/Clientes Plantillas/Ventas")).exists());
}

TEST_F(NArbolTest, AFailureInsideTheAcceptLeavesProfileAndSchemaAsTheyWere) {
  estado->SectorActual = 1;
  // SecSeg cannot take the tab's access columns: it is gone.
  estado->BaseDatos.TableDefs().Delete("SecSeg");
  driver.answer(ui::vbOK);
  aceptar(1, true, "Visitas");
  EXPECT_TRUE(abierto);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No se ha podido guardar el apartado"));
  const Perfil& p = estado->Perfil;
  EXPECT_EQ(p.DefSectores(1), ",0,1,Compras");
  EXPECT_EQ(p.DefApartados(1, 0), "");
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("Visitas0")) << "the new table is rolled back";
  EXPECT_EQ(columna("SELECT NombreTabla FROM InventarioTablas WHERE NombreTabla = 'Visitas0'", "NombreTabla"),
            QStringList{});
}

}  // namespace

namespace {

// Every refusal of the accept, one case each: the one box it shows, in its
// words, and a dialog left open with nothing changed. A refusal that lost its
// box, or showed another, fails here.
TEST_F(NArbolTest, EachRefusalOfTheAcceptSaysItsReasonAndChangesNothing) {
  struct Case {
    const char* what;
    int pestana;  // 0 a sector, 1 a tab
    bool nuevo;
    QString nombre;
    std::function<void()> preparar;
    QString aviso;
  };
  const Case cases[] = {
      {"outside customisation mode", 0, true, "Nuevo", [this] { estado->ModoPersonalizar = false; },
       "Solo se pueden cambiar sectores y apartados en modo personalizar, como administrador."},
      {"an empty sector name", 0, true, "   ", [] {}, "El campo nombre no puede estar vacio."},
      {"an empty tab name", 1, true, "", [] {}, "El campo nombre no puede estar vacio."},
      {"a sector past the last", 0, true, "Nuevo",
       [this] {
         Perfil& p = estado->Perfil;
         for (int i = 2; i < 10; ++i) p.DefSectores(i) = QStringLiteral(",0,1,S%1").arg(i);
         p.NumSectores = 10;
       },
       "No es posible crear mas Secciones"},
      {"a tab past the last", 1, true, "Nuevo", [this] { estado->Perfil.DefSectores(1) = ",15,1,Compras"; },
       "No es posible crear mas apartados"},
      {"a sector name taken", 0, true, "compras", [] {}, "Ya existe este nombre de Sector"},
  };
  const Perfil inicial = estado->Perfil;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    estado->Perfil = inicial;
    estado->ModoPersonalizar = true;
    estado->SectorActual = 1;
    c.preparar();
    const Perfil antes = estado->Perfil;
    const QStringList tablas = campos("SecSeg");
    driver.clearShown();
    driver.answer(ui::vbOK);
    aceptar(c.pestana, c.nuevo, c.nombre);
    EXPECT_TRUE(abierto) << "a refusal leaves the dialog open";
    EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
    EXPECT_EQ(estado->Perfil.NumSectores, antes.NumSectores);
    EXPECT_EQ(estado->Perfil.DefSectores(1), antes.DefSectores(1));
    EXPECT_EQ(campos("SecSeg"), tablas);
  }
}

}  // namespace
