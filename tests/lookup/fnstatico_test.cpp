// The lookup-list entry editor through the test driver: key filters, prefix
// search, double-click copy, window Tag flags, and each list mode's add and
// delete.
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "tests/lookup/fixture.h"
#include "tests/support/paste.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <QFontDatabase>
#include <QFontMetrics>
#include <QWidget>

namespace pruebas {
namespace {

using lookup::FNStatico;

TEST_F(EditorListas, LoadsItsCaptionsAndTakesTheFocus) {
  FNStatico w;
  w.Load();
  EXPECT_EQ(w.BAceptar.Caption(), QString::fromUtf8("Añadir"));
  EXPECT_EQ(w.BBorrar.Caption(), "Borrar");
  EXPECT_EQ(w.BCancelar.Caption(), "Salir");
  EXPECT_TRUE(foundation::TextosFNStatico(w).isEmpty());
  w.setTag("NoBorrar");
  w.Unload();
  w.Load();
  EXPECT_FALSE(w.BBorrar.Visible());
  driver.onModal<FNStatico>("FNStatico", [&](FNStatico& f) {
    driver.fire(f.Timer1);
    EXPECT_TRUE(f.LDatos.hasFocus());
    EXPECT_FALSE(f.Timer1.Enabled());
    driver.click(f.BCancelar);
  });
  w.Show(ui::vbModal);
}

// A caption longer than the designed window (the new client's) widens it so
// the desktop's title bar shows it whole; the boxes widen with it and the
// buttons keep clear of one another inside it. A short caption keeps the
// designed layout.
TEST_F(EditorListas, TheWindowIsWideEnoughForItsWholeCaption) {
  QFont titulo = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  titulo.setBold(true);
  const struct {
    QString caption;
    bool disenada;
  } casos[] = {{foundation::Texto(542, 0), false}, {"Nuevo", true}};
  ASSERT_EQ(casos[0].caption, "Introduzca el Nombre del Cliente Nuevo");
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caption.toStdString());
    FNStatico w;
    w.Load();
    w.setCaption(c.caption);
    bool visto = false;
    driver.onModal<FNStatico>("FNStatico", [&](FNStatico& f) {
      visto = true;
      // The caption in the bold title font, and at least a title bar's icon
      // and three buttons of 16 pixels with their margins.
      const int minimo = (QFontMetrics(titulo).horizontalAdvance(c.caption) + 96) * ui::Screen::TwipsPerPixelX();
      EXPECT_GE(f.Width(), minimo);
      EXPECT_GE(f.Width(), ui::TitleBarWidth(c.caption));
      if (c.disenada) {
        EXPECT_EQ(f.Width(), 4110);
      } else {
        EXPECT_GT(f.Width(), 4110);
      }
      for (const ui::Control* k : std::initializer_list<const ui::Control*>{&f.Nombre, &f.LDatos, &f.Bar1,
                                                                           &f.Label1, &f.List}) {
        EXPECT_EQ(k->Left(), 120) << k->Name().toStdString();
        EXPECT_EQ(k->Left() + k->Width(), f.Width() - 210) << k->Name().toStdString();
      }
      EXPECT_EQ(f.BAceptar.Left(), 120);
      EXPECT_LT(f.BAceptar.Left() + f.BAceptar.Width(), f.BBorrar.Left());
      EXPECT_LT(f.BBorrar.Left() + f.BBorrar.Width(), f.BCancelar.Left());
      EXPECT_EQ(f.BCancelar.Left() + f.BCancelar.Width(), f.List.Left() + f.List.Width());
      if (c.disenada) EXPECT_EQ(f.BBorrar.Left(), 1410);
      f.Unload();
    });
    w.Show(ui::vbModal);
    EXPECT_TRUE(visto);
  }
}

// A refused sign is said to be refused as it is typed, once per key: a name
// never changes without a word.
TEST_F(EditorListas, KeyFiltersByModeSayWhatTheyRefuse) {
  const struct {
    QString tag;
    QString barra;
    QString tecleado;
    QString queda;
    QString rechazados;  // the refused signs, in the order typed
  } casos[] = {
      {"Empresa", "", "A/B*C", "ABC", "/*"},
      {"Empresa", "", "a-b:c<d>e?f\\g'h|i", "abcdefghi", "-:<>?\\'|"},
      {"Delegacion", "", "A/B*C", "A/B*C", ""},
      {"Delegacion", "", "O'Neil|x", "ONeilx", "'|"},
      {"Gestor", "", "Ana 'Q'|", "Ana Q", "''|"},
      // The relation search: a name, so the apostrophe is kept.
      {"?,1,Empresa,Relaciones,ConEmpresa,1,,1,0,0,0,8,0,1", "vcliente", "O'Brien|", "O'Brien", "|"},
      // A manager field of the client card: picked from the list only, every key refused.
      {"SGD00,?,0,Gestor,SecSeg,SGD00,1,,0,0,0,0,6,0,1", "vcliente", "abc", "", ""},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.tecleado.toStdString());
    principal.barra = c.barra;
    driver.clearShown();
    QStringList esperados;
    for (const QChar signo : c.rechazados) {
      driver.answer(ui::vbOK);
      esperados << QString::fromUtf8("Este texto no puede llevar el signo %1.").arg(signo);
    }
    abrir(c.tag, {}, [&](FNStatico& f) {
      driver.type(f.LDatos, c.tecleado);
      EXPECT_EQ(f.LDatos.Text(), c.queda);
      driver.click(f.BCancelar);
    });
    EXPECT_EQ(driver.prompts(), esperados);
  }
}

// What the key filter stops cannot come in by the clipboard: an entry is
// checked whole when it is stored, with the reason, and the window stays
// open with the entry as pasted.
TEST_F(EditorListas, APastedEntryIsCheckedWholeBeforeItIsHandedBack) {
  const struct {
    const char* tag;
    QString pegado;
    QString motivo;
  } casos[] = {
      {"Empresa", "Nueva/SA", "El nombre no puede llevar estos signos: /. Quítelos y acepte de nuevo."},
      {"Delegacion", "Sur|Este", "El nombre no puede llevar estos signos: |. Quítelos y acepte de nuevo."},
      {"Delegacion", "Sur\tEste",
       "El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de control. Quítelos y acepte de "
       "nuevo."},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pegado.toStdString());
    driver.clearShown();
    vcliente.NewReg = "sin tocar";
    driver.answer(ui::vbOK);
    abrir(c.tag, {}, [&](FNStatico& f) {
      f.LDatos.setText(c.pegado);  // as a paste leaves it
      driver.click(f.BAceptar);
      EXPECT_TRUE(f.Loaded());
      EXPECT_EQ(f.LDatos.Text(), c.pegado);
      driver.click(f.BCancelar);
    });
    EXPECT_EQ(driver.prompts(), QStringList{c.motivo});
    EXPECT_EQ(vcliente.NewReg, "") << "nothing handed back but the cancel";
  }
}

// A new company or branch longer than the editor takes, typed or pasted
// (the paste made with Ctrl+V, as the user makes it), is refused with the
// length it has and the length it may have; none is cut and handed back.
TEST_F(EditorListas, AnEntryTooLongIsRefusedWithItsRealLengthTypedOrPasted) {
  const QString demasiado = QString::fromUtf8("El nombre tiene %1 caracteres y admite 50 como mucho. Acórtelo y acepte de nuevo.");
  const struct {
    const char* caso;
    const char* tag;
    QString texto;
    bool pegado;
    QString aviso;  // empty: handed back whole
  } casos[] = {
      {"a hundred thousand pasted as a company", "Empresa", QString(100000, 'x'), true, demasiado.arg(100000)},
      {"51 typed as a company", "Empresa", QString(51, 'y'), false, demasiado.arg(51)},
      {"60 pasted as a branch", "Delegacion", QString(60, 'z'), true, demasiado.arg(60)},
      {"50 pasted as a company", "Empresa", QString(50, 'w'), true, QString()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    vcliente.NewReg = "sin tocar";
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    abrir(c.tag, {}, [&](FNStatico& f) {
      ASSERT_TRUE(c.pegado ? testsupport::pegar(driver, f.LDatos, c.texto) : driver.type(f.LDatos, c.texto));
      EXPECT_EQ(f.LDatos.Text().size(), c.texto.size()) << "the box keeps what came in";
      driver.click(f.BAceptar);
      if (f.Loaded()) driver.click(f.BCancelar);
    });
    if (c.aviso.isEmpty()) {
      EXPECT_TRUE(driver.prompts().isEmpty());
      EXPECT_EQ(vcliente.NewReg, QString(c.tag) == QLatin1String("Empresa") ? c.texto + "'" : "'" + c.texto);
    } else {
      EXPECT_EQ(driver.prompts(), QStringList{c.aviso});
      EXPECT_EQ(vcliente.NewReg, "") << "nothing handed back but the cancel";
    }
  }
}

TEST_F(EditorListas, ManagerNamesCannotBeTypedPastTheSecurityRecord) {
  abrir("Gestor", {}, [&](FNStatico& f) {
    driver.type(f.LDatos, QString(45, 'x'));
    EXPECT_EQ(f.LDatos.Text().size(), 40);
    driver.click(f.BCancelar);
  });
}

TEST_F(EditorListas, PrefixSearchAndDoubleClick) {
  abrir("Empresa", {"Abcd", "abce", "Zeta"}, [&](FNStatico& f) {
    EXPECT_TRUE(f.BBorrar.Enabled());
    driver.type(f.LDatos, "ab");
    EXPECT_EQ(f.List.Text(), "Abcd");
    EXPECT_FALSE(f.BBorrar.Enabled());
    EXPECT_TRUE(f.BAceptar.Enabled());
    f.LDatos.setText("");
    driver.type(f.LDatos, "ABCD");
    EXPECT_EQ(f.List.Text(), "Abcd");
    EXPECT_FALSE(f.BBorrar.Enabled());  // an exact name does not enable it again
    f.LDatos.setText("");
    EXPECT_FALSE(f.BAceptar.Enabled());
    driver.type(f.LDatos, "q");
    EXPECT_EQ(f.List.Text(), "Abcd");  // nothing found: the selection stays
    driver.pick(f.List, 1);
    driver.doubleClick(f.List);
    EXPECT_EQ(f.LDatos.Text(), "abce");
    EXPECT_TRUE(f.BBorrar.Enabled());
    driver.click(f.BCancelar);
  });
  for (const char* flag : {"N", "NoBorrar"}) {
    SCOPED_TRACE(flag);
    abrir("Empresa", {"Abcd", "abce"}, [&](FNStatico& f) {
      driver.type(f.LDatos, "x");
      driver.pick(f.List, 1);
      driver.doubleClick(f.List);
      EXPECT_EQ(f.LDatos.Text(), QString(flag) == "N" ? "x" : "abce");
      EXPECT_FALSE(f.BBorrar.Enabled());
      driver.click(f.BCancelar);
    }, flag);
  }
}

TEST_F(EditorListas, NewCompanyAndBranchNamesAreHandedBack) {
  const struct {
    const char* tag;
    bool intro;
    const char* esperado;
  } casos[] = {{"Empresa", false, "Nueva SA'"}, {"Delegacion", true, "'Nueva SA"}};
  for (const auto& c : casos) {
    abrir(c.tag, {}, [&](FNStatico& f) {
      driver.type(f.LDatos, "  Nueva SA ");
      if (c.intro) {
        driver.press(f.LDatos, 13);
      } else {
        driver.click(f.BAceptar);
      }
    });
    EXPECT_FALSE(quedoAbierta);
    EXPECT_EQ(vcliente.NewReg, c.esperado);
  }
  abrir("Empresa", {}, [&](FNStatico& f) {
    driver.click(f.BAceptar);  // an empty entry does nothing
    EXPECT_TRUE(f.Loaded());
    driver.click(f.BCancelar);
  });
  EXPECT_EQ(vcliente.NewReg, "");
  // Escape while typing leaves as Salir does: nothing typed is handed back.
  vcliente.NewReg = "sin tocar";
  abrir("Empresa", {}, [&](FNStatico& f) {
    driver.type(f.LDatos, "Nueva SA");
    ASSERT_TRUE(driver.press(f.LDatos, ui::vbKeyEscape));
  });
  EXPECT_FALSE(quedoAbierta);
  EXPECT_EQ(vcliente.NewReg, "");
}

// A list field of the client card drawing on StaticoCargo, and the contacts
// of a client with a sibling date field.
class ListasCliente : public EditorListas {
protected:
  void SetUp() override {
    EditorListas::SetUp();
    principal.barra = "vcliente";
    clienteActual("Hotel Sol", "CENTRAL");
    for (int i = 0; i < foundation::kFieldSlots; ++i) estado->Perfil.DefCampos(i) = "255";
    tabla("StaticoCargo", {{"Cargo", db::dbText}});
    for (const char* v : {"Director", "Jefe", "Jefe", "Jefe"}) ejecutar("INSERT INTO StaticoCargo VALUES (?)", {v});
    estado->Perfil.DefCampos(0) = kCargo;
  }
  void abrirRs(const QString& sql) { estado->RsAux = estado->BaseDatos.OpenRecordset(sql); }
  const QString kCargo = "?,0,Cargo,PContactos,Cargo,32,StaticoCargo-Cargo,1,0,0,0,2,2,1";
};

TEST_F(ListasCliente, AddRefusesAnExactDuplicateAndDeleteTakesTheFirstMatch) {
  abrirRs("SELECT * FROM StaticoCargo");
  abrir(kCargo, {"Director", "Jefe"}, [&](FNStatico& f) {
    driver.answer(ui::vbOK);
    driver.type(f.LDatos, "Director");
    driver.click(f.BAceptar);
    EXPECT_EQ(testsupport::ultimoAviso(driver), "Ya existe");
    EXPECT_EQ(f.LDatos.Text(), "Director");
    f.LDatos.setText("DIRECTOR");
    driver.click(f.BAceptar);
  }, QString(), true);
  EXPECT_TRUE(quedoAbierta);
  EXPECT_EQ(columna("SELECT * FROM StaticoCargo ORDER BY Cargo", "Cargo").count("DIRECTOR") +
                columna("SELECT * FROM StaticoCargo", "Cargo").count("Director"),
            2);
  EXPECT_EQ(vcliente.refrescos, 1);

  abrirRs("SELECT * FROM StaticoCargo");
  abrir(kCargo, {"Director", "Jefe"}, [&](FNStatico& f) {
    driver.pick(f.List, 1);
    driver.doubleClick(f.List);
    driver.click(f.BBorrar);
  });
  EXPECT_EQ(columna("SELECT * FROM StaticoCargo", "Cargo").count("Jefe"), 2);
}

TEST_F(ListasCliente, ContactsTakeTheClientDefaultsAndTheFirstBecomesTheDefaultOne) {
  tabla("PContactos", {{"Empresa", db::dbText},
                       {"Delegacion", db::dbText},
                       {"PersContacto", db::dbText},
                       {"Nacimiento", db::dbDate},
                       {"Movil", db::dbText},
                       {"Cargo", db::dbText},
                       {"Default", db::dbByte}});
  foundation::Perfil& p = estado->Perfil;
  const QString persona = "01/01/2200,0,Contactos,PContactos,PersContacto,1,,1,0,0,0,2,0,1";
  p.DefCampos(1) = persona;
  p.DefCampos(2) = "01/01/2200,0,Cumple,PContactos,Nacimiento,0,,1,0,0,0,2,6,1";
  p.DefCampos(3) = "?,0,Movil,PContactos,Movil,1,,1,0,0,0,2,4,1";
  // One opening takes a company's contacts one after another: the window
  // waits for the next with the one added listed, its box empty and focused.
  abrirRs("SELECT * FROM PContactos WHERE Empresa = 'Hotel Sol'");
  abrir(persona, {}, [&](FNStatico& f) {
    for (const char* nombre : {"Eva", "Luis"}) {
      ASSERT_TRUE(driver.type(f.LDatos, nombre));
      ASSERT_TRUE(driver.click(f.BAceptar));
      ASSERT_TRUE(f.Loaded()) << nombre;
      EXPECT_EQ(f.LDatos.Text(), "");
    }
    EXPECT_EQ(f.List.ListCount(), 2);
    EXPECT_TRUE(f.LDatos.widget()->hasFocus());
    ASSERT_TRUE(driver.click(f.BCancelar));
  });
  EXPECT_FALSE(quedoAbierta);
  EXPECT_EQ(vcliente.refrescos, 2);  // the client window shows each one as it is added
  const QString sql = "SELECT * FROM PContactos ORDER BY PersContacto";
  EXPECT_EQ(columna(sql, "PersContacto"), QStringList({"Eva", "Luis"}));
  EXPECT_EQ(columna(sql, "Default"), QStringList({"1", "<null>"}));
  EXPECT_EQ(columna(sql, "Movil"), QStringList({"?", "?"}));
  EXPECT_EQ(columna(sql, "Empresa"), QStringList({"Hotel Sol", "Hotel Sol"}));
  EXPECT_EQ(testsupport::entryOf(columna(sql, "Nacimiento"), 0), base::Variant(base::Date::today()).text());
}

TEST_F(ListasCliente, AListOfTheClientTableTakesNoNewEntryAndAFailureKeepsTheWindowOpen) {
  const QString pais = "?,0,Pais,Clientes,Pais,1,,1,0,0,0,0,7,1";
  abrirRs("SELECT * FROM Clientes");
  abrir(pais, {}, [&](FNStatico& f) {
    driver.answer(ui::vbOK);
    driver.type(f.LDatos, "Chile");
    driver.click(f.BAceptar);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("Esta lista se forma con los datos de los clientes"));
  }, QString(), true);
  EXPECT_TRUE(quedoAbierta);

  estado->RsAux.Close();  // the caller did not open the list's rows
  abrir(kCargo, {}, [&](FNStatico& f) {
    driver.answer(ui::vbOK);
    driver.type(f.LDatos, "Socio");
    driver.click(f.BAceptar);
    EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("No es posible guardar la entrada: "));
  }, QString(), true);
  EXPECT_TRUE(quedoAbierta);
}

TEST_F(ListasCliente, ColumnListsOfTheRecordEditor) {
  principal.barra = "eregistros";
  tabla("Marcas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Marca", db::dbText}});
  const struct {
    QString parametros;
    QString empresa;
  } casos[] = {{"3,0,1,?,Marcas,Marca,,1,1", "Hotel Sol"},  // kind "1": the client's rows
               {"3,0,2,?,,,Marcas-Marca,1,1", "<null>"}};
  for (const auto& c : casos) {
    ejecutar("DELETE FROM Marcas");
    abrirRs("SELECT * FROM Marcas");
    abrir(c.parametros, {}, [&](FNStatico& f) {
      driver.type(f.LDatos, "Acme");
      driver.click(f.BAceptar);
    });
    EXPECT_EQ(columna("SELECT * FROM Marcas", "Marca"), QStringList({"Acme"}));
    EXPECT_EQ(columna("SELECT * FROM Marcas", "Empresa"), QStringList({c.empresa}));
    abrirRs("SELECT * FROM Marcas");
    abrir(c.parametros, {"Acme"}, [&](FNStatico& f) {
      driver.pick(f.List, 0);
      driver.doubleClick(f.List);
      driver.click(f.BBorrar);
    });
    EXPECT_TRUE(columna("SELECT * FROM Marcas", "Marca").isEmpty());
  }
  EXPECT_EQ(vcliente.refrescos, 0);
}

// Another workstation adds or deletes an entry while the window shows the
// list: the add looks the entry up again inside its transaction and says
// "Ya existe" instead of storing it twice; a deletion of an entry already
// gone says it could not be deleted. Either way the window stays, with its
// list as the table now is.
TEST_F(ListasCliente, AnEntryAddedOrDeletedElsewhereWhileTheListIsOpenIsSaid) {
  tabla("Marcas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Marca", db::dbText}});
  const struct {
    const char* nombre;
    const char* barra;
    QString tag;
    const char* tabla;
    const char* columna;
    const char* otroAntes;  // the other workstation's row, as the table's values
  } listas[] = {
      {"a card field's list", "vcliente", kCargo, "StaticoCargo", "Cargo", "'Gerente'"},
      {"a column's list", "eregistros", "3,0,2,?,,,Marcas-Marca,1,1", "Marcas", "Marca", "NULL, NULL, 'Gerente'"},
      {"a column's list of the client", "eregistros", "3,0,1,?,Marcas,Marca,,1,1", "Marcas", "Marca",
       "'Hotel Sol', 'CENTRAL', 'Gerente'"},
  };
  for (const auto& l : listas) {
    SCOPED_TRACE(l.nombre);
    principal.barra = l.barra;
    const QString contar = QStringLiteral("SELECT * FROM %1 WHERE %2 = 'Gerente'").arg(l.tabla, l.columna);
    // Added elsewhere after the window listed the entries.
    ejecutar(QStringLiteral("DELETE FROM %1 WHERE %2 = 'Gerente'").arg(l.tabla, l.columna));
    abrirRs(QStringLiteral("SELECT * FROM %1").arg(l.tabla));
    abrir(l.tag, {"Director"}, [&](FNStatico& f) {
      testsupport::runElsewhere(estado->RutaBase,
                                {QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(l.tabla, l.otroAntes)});
      driver.clearShown();
      driver.answer(ui::vbOK);
      driver.type(f.LDatos, "Gerente");
      driver.click(f.BAceptar);
      EXPECT_EQ(driver.prompts(), QStringList{"Ya existe"});
      EXPECT_TRUE(f.Loaded());
      EXPECT_EQ(f.List.ListCount(), 2) << "the entry made elsewhere is listed now";
    }, QString(), true);
    EXPECT_EQ(columna(contar, l.columna).size(), 1);

    // Deleted elsewhere after the window listed it.
    abrirRs(QStringLiteral("SELECT * FROM %1").arg(l.tabla));
    abrir(l.tag, {"Director", "Gerente"}, [&](FNStatico& f) {
      testsupport::runElsewhere(estado->RutaBase,
                                {QStringLiteral("DELETE FROM %1 WHERE %2 = 'Gerente'").arg(l.tabla, l.columna)});
      driver.clearShown();
      driver.answer(ui::vbOK);
      driver.pick(f.List, 1);
      driver.doubleClick(f.List);
      driver.click(f.BBorrar);
      EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8("No se pudo borrar la entrada: otro puesto ya la ha "
                                                                "borrado.")});
      EXPECT_TRUE(f.Loaded());
      EXPECT_EQ(f.List.ListCount(), 1);
    }, QString(), true);
    EXPECT_TRUE(columna(contar, l.columna).isEmpty());
  }
}

TEST_F(ListasCliente, AManagerFieldStoresTheManagerAndAddsItsNode) {
  const struct {
    QString descriptor;
    QString nodo;
    int refrescos;
  } casos[] = {
      {"SGD02,?,0,Gestor,SecSeg,SGD02,1,,0,0,0,0,6,0,1", "P62|P602Ana04|Ana|23|1,6,2,2|0", 1},
      {"SPG0103,?,0,Gestor,SecSeg,SPG0103,1,,0,0,0,0,6,0,1", "P61|P601Ana04|Ana|16|2,6,2,1|1", 0},
  };
  QStringList plantillas;
  foundation::windowTable().AplicarPlantillaCliente = [&](const QString& g, const QString& e,
                                                                  const QString& d, quint8 s) {
    plantillas << QStringList({g, e, d, QString::number(s)}).join("|");
  };
  vcliente.hijos = 3;
  for (const auto& c : casos) {
    vcliente.nodos.clear();
    vcliente.refrescos = 0;
    abrir(c.descriptor, {"Ana", "Luis"}, [&](FNStatico& f) {
      EXPECT_FALSE(f.BBorrar.Visible());  // Borrar would add here
      driver.pick(f.List, 0);
      driver.doubleClick(f.List);
      driver.click(f.BAceptar);
    });
    EXPECT_EQ(testsupport::lastEntry(vcliente.guardados), c.descriptor + "|Ana|0");
    EXPECT_EQ(vcliente.nodos, QStringList({c.nodo}));
    EXPECT_EQ(vcliente.refrescos, c.refrescos);
  }
  EXPECT_EQ(plantillas, QStringList({"Ana|Hotel Sol|CENTRAL|2"}));
}

// A manager of the client card cannot be typed, so the list is the only way
// to name one: the entry picked by one click or by the arrow keys is the one
// stored, even beside a name that differs from it only by case, and Añadir
// waits until one is picked.
TEST_F(ListasCliente, AManagerPickedWithOneClickOrTheArrowKeysIsTheOneStored) {
  const QString descriptor = "SGD02,?,0,Gestor,SecSeg,SGD02,1,,0,0,0,0,6,0,1";
  enum class Forma { Clic, Flechas };
  const struct {
    Forma forma;
    QStringList gestores;
    int elegido;
  } casos[] = {
      {Forma::Clic, {"Ana", "Ana & Co", "Luis"}, 1},
      {Forma::Flechas, {"Ana", "Ana & Co", "Luis"}, 1},
      {Forma::Clic, {"ANA & CO", "Ana & Co"}, 1},
      {Forma::Clic, {"ANA & CO", "Ana & Co"}, 0},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.gestores.join("/").toStdString() + " " + std::to_string(c.elegido));
    vcliente.guardados.clear();
    QString esperado;
    abrir(descriptor, c.gestores, [&](FNStatico& f) {
      EXPECT_FALSE(f.BAceptar.Enabled());
      esperado = f.List.List(c.elegido);
      if (c.forma == Forma::Clic) {
        ASSERT_TRUE(driver.pick(f.List, c.elegido));
      } else {
        // The focus may already put the list on its first entry.
        ASSERT_TRUE(driver.focus(f.List));
        for (int n = 0; n < 4 && f.List.ListIndex() < c.elegido; ++n) ASSERT_TRUE(driver.press(f.List, ui::vbKeyDown));
      }
      EXPECT_EQ(f.List.ListIndex(), c.elegido);
      EXPECT_EQ(f.LDatos.Text(), esperado);
      EXPECT_TRUE(f.BAceptar.Enabled());
      driver.click(f.BAceptar);
    });
    EXPECT_FALSE(quedoAbierta);
    EXPECT_EQ(vcliente.guardados, QStringList({descriptor + "|" + esperado + "|0"}));
  }
}

}  // namespace
}  // namespace pruebas
