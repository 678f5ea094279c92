// Editing the card: the editor each type gets, the keys of an open edit,
// the checks and the store of a value (a refused or failed store puts the
// old text back), the tax identifier check, client numbers, and the key
// rename carried into every table in one transaction.
#include "tests/clientwindow/cliente_prueba.h"

#include "foundation/descriptores.h"
#include "foundation/ventanaprincipal.h"
#include "lookup/fnstatico.h"
#include "platform/ui/dialogs.h"

namespace {

using clientwindow::VCliente;
using foundation::CambiarDato;
using foundation::LeerDato;
using pruebas::ClientePrueba;
using pruebas::kEmpresa;
using pruebas::kOtra;

class Edicion : public ClientePrueba {
protected:
  VCliente& abrirEditando() {
    VCliente& v = abrir();
    v.EsperaMs = 0;
    EXPECT_TRUE(v.Editable());
    return v;
  }
  // The G1 row of the field whose column is `columna`.
  static int fila(const ui::Grid& g, const QString& columna) {
    for (int r = 1; r <= g.Rows(); ++r)
      if (LeerDato(g.CellText(r, "ColLWite"), 10) == columna) return r;
    return 0;
  }
  // Types a new text into the cell's text editor and presses Enter.
  void escribir(VCliente& v, ui::Grid& g, const QString& columna, const QString& texto) {
    const int r = fila(g, columna);
    ASSERT_GT(r, 0) << columna.toStdString();
    ASSERT_TRUE(driver.clickCell(g, r, 2));
    ASSERT_TRUE(v.RT.Visible());
    v.RT.setText(texto);
    ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
  }
  QString valor(const QString& columna, const QString& empresa = kEmpresa, const QString& delegacion = "CENTRAL") {
    return columna_(QStringLiteral("SELECT %1 FROM Clientes WHERE Empresa = ? AND Delegacion = ?").arg(columna),
                    columna, {base::Variant(empresa), base::Variant(delegacion)});
  }
  QString columna_(const QString& sql, const QString& campo, const db::Params& p) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot, p);
    return rs.EOF() ? QStringLiteral("<none>") : rs[campo].Value().text();
  }
  int cuenta(const QString& tabla, const QString& where, const db::Params& p) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset(
        QStringLiteral("SELECT COUNT(*) AS n FROM %1 WHERE %2").arg(tabla, where), db::dbOpenSnapshot, p);
    return int(rs["n"].Value().toDouble());
  }
};

TEST_F(Edicion, EachTypeOpensItsEditorAndLockedFieldsOpenNone) {
  VCliente& v = abrirEditando();
  struct Caso {
    const char* columna;
    ui::Control* editor;
    QString texto;
  };
  const Caso casos[] = {
      {"Calle", &v.RT, "Calle Mayor 1"},
      {"Fecha", &v.DF, ""},
      {"Localidad", &v.C, ""},
      {"Grupo", &v.C, ""},
  };
  for (const Caso& c : casos) {
    ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, c.columna), 2)) << c.columna;
    EXPECT_EQ(v.EditorActivo, c.editor) << c.columna;
    EXPECT_TRUE(c.editor->Visible()) << c.columna;
    if (c.editor == &v.RT) {
      EXPECT_EQ(v.RT.Text(), c.texto);
    }
    ASSERT_TRUE(driver.press(*c.editor, ui::vbKeyEscape));
    EXPECT_FALSE(c.editor->Visible()) << c.columna;
  }
  // A caption opens nothing.
  ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, "Calle"), 1));
  EXPECT_FALSE(v.RT.Visible());
}

TEST_F(Edicion, EnterStoresAndMovesOnEscapeStoresNothing) {
  VCliente& v = abrirEditando();
  escribir(v, v.G1, "Calle", "Gran Via 9");
  EXPECT_EQ(valor("Calle"), "Gran Via 9");
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Calle"), 2), "Gran Via 9");
  // Enter opened the editor on the next row.
  EXPECT_EQ(v.editRow_, fila(v.G1, "Calle") + 1);
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  // An emptied text stores "?".
  escribir(v, v.G1, "Calle", "");
  EXPECT_EQ(valor("Calle"), "?");
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, "Calle"), 2));
  v.RT.setText("no se guarda");
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyEscape));
  EXPECT_EQ(valor("Calle"), "?");
  EXPECT_TRUE(v.Loaded());  // Esc in an editor is not the window's "Aceptar"
  // Typed Enter and Tab end the edit and type nothing into the next value.
  ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, "Calle"), 2));
  ASSERT_TRUE(driver.type(v.RT, "Sol 1\r"));
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyTab));
  EXPECT_EQ(valor("CodPostal"), "?");
  EXPECT_EQ(valor("Calle"), "Sol 1");
  ASSERT_TRUE(driver.pressShortcut(v, ui::vbKeyEscape));
  EXPECT_TRUE(v.Loaded());
}

TEST_F(Edicion, RefusedValuesShowTheirMessageAndKeepTheOldText) {
  struct Caso {
    const char* columna;
    QString texto;
    QString mensaje;
  };
  const Caso casos[] = {
      {"web", "sinpunto", "La Direccion de Internet no es valida"},
      {"Calle", QString(256, 'x'), "El texto es demasiado largo, limitelo a 255 Caracteres"},
      {"Empresa", "Uno/Dos", "Este campo no admite simbolos especiales como \\/:*?<>|"},
      {"Delegacion", "NORTE", QString::fromUtf8("Ya existe el nombre : NORTE")},
  };
  VCliente& v = abrirEditando();
  for (const Caso& c : casos) {
    const int r = fila(v.G1, c.columna);
    const QString antes = v.G1.CellText(r, 2);
    driver.clearShown();
    driver.answer(ui::vbOK);
    escribir(v, v.G1, c.columna, c.texto);
    EXPECT_EQ(driver.prompts(), QStringList{c.mensaje}) << c.columna;
    EXPECT_EQ(v.G1.CellText(r, 2), antes) << c.columna;
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
  EXPECT_EQ(valor("web"), "https://www.senor.es");
  EXPECT_EQ(valor("Empresa"), kEmpresa);
}

TEST_F(Edicion, NumbersAreCheckedWholeWithTheirUnitTakenOff) {
  auto& d = estado->Perfil.DefCampos;
  d(35) = CambiarDato(d(35), 14, QString::fromUtf8("€"));  // Descuentos habituales, group 7
  struct Caso {
    QString texto;
    bool guardado;
    QString enBase;
  };
  const Caso casos[] = {
      {"12", true, "12"}, {QString::fromUtf8("15 €"), true, "15"}, {"12 abc", false, "15"}, {"abc", false, "15"},
      {"", true, "0"},
  };
  VCliente& v = abrirEditando();
  v.GridActivo = &v.G2;
  ASSERT_TRUE(driver.clickNode(v.T1, "P7"));
  for (const Caso& c : casos) {
    driver.clearShown();
    if (!c.guardado) driver.answer(ui::vbOK);
    escribir(v, v.G2, "Descuentos", c.texto);
    EXPECT_EQ(driver.boxes().size(), c.guardado ? 0 : 1) << c.texto.toStdString();
    EXPECT_EQ(valor("Descuentos"), c.enBase) << c.texto.toStdString();
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
}

TEST_F(Edicion, TaxIdentifiers) {
  struct Caso {
    const char* valor;
    const char* mensaje;  // "" when valid
  };
  const Caso casos[] = {
      {"B61029476", ""},
      {"b61029476", ""},
      {"B-61029476", ""},
      {"P6102947F", ""},
      {"Q7305918J", ""},
      {"B73059180", ""},
      {"B08123457", ""},  // a body starting with 0 keeps the nine-character layout
      {"X1234567L", ""},  // a foreigner's identity number
      {"X1234567A", "El CIF no es correcto, el Dígito de Control no coincide"},
      {"B61029477", "El CIF no es correcto, el Dígito de Control no coincide"},
      {"P61029476", "El CIF no es correcto, el Dígito de Control no coincide"},
      {"B610294761", "El CIF no es correcto, el Dígito de Control no coincide"},
      {"B6102947", "El Valor Introducido no corresponde a un CIF"},
      {"B61A29476", "El Valor Introducido no es valido"},
      {"Z61029476", "La Letra Introducida no corresponde a un CIF"},
      {"12345678Z", "La Letra Introducida no corresponde a un CIF"},  // a person's NIF is no CIF
  };
  VCliente v;
  for (const Caso& c : casos) {
    driver.clearShown();
    const bool valido = QString(c.mensaje).isEmpty();
    if (!valido) driver.answer(ui::vbOK);
    QString valor = c.valor;
    EXPECT_EQ(v.fVerificar_CIF(valor), valido) << c.valor;
    EXPECT_EQ(driver.prompts(), valido ? QStringList() : QStringList{QString::fromUtf8(c.mensaje)}) << c.valor;
  }
}

TEST_F(Edicion, ClientNumbersAreFreeNumbersComparedAsTexts) {
  struct Caso {
    QStringList numeros;
    QString pedido, respuesta;
  };
  const Caso casos[] = {
      {{}, "0", "6"},  // five clients without a number: the count plus one
      {{"6"}, "0", "7"},
      {{"7"}, "7", "0"},  // another client's number
      {{"7"}, "007", "007"},
      {{"123"}, "124", "124"},
  };
  for (const Caso& c : casos) {
    ejecutar("UPDATE Clientes SET NrCliente = '?'");
    for (int i = 0; i < c.numeros.size(); ++i)
      ejecutar("UPDATE Clientes SET NrCliente = ? WHERE Empresa = 'ACME' AND Delegacion = ?",
               {base::Variant(c.numeros[i]), base::Variant(i == 0 ? "NORTE" : "SUR")});
    VCliente v;
    EXPECT_EQ(v.NuevoNrCliente(c.pedido), c.respuesta) << c.pedido.toStdString();
  }
  // The current client keeps its own number.
  ejecutar("UPDATE Clientes SET NrCliente = '42' WHERE Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)});
  irA(kEmpresa, "CENTRAL");
  VCliente v;
  EXPECT_EQ(v.NuevoNrCliente("42"), "42");
}

class Renombre : public Edicion {
protected:
  void SetUp() override {
    Edicion::SetUp();
    cliente(kEmpresa, "SUR");
    // Rows of every branch in a tab table and a detail table.
    for (const char* d : {"CENTRAL", "NORTE", "SUR"}) {
      ejecutar("INSERT INTO CompetenciaOf (Fecha, Empresa, Delegacion, Comentario) VALUES (?,?,?,?)",
               {base::Variant(base::Date::fromParts(2026, 1, 1)), base::Variant(kEmpresa), base::Variant(d),
                base::Variant("r")});
      ejecutar("INSERT INTO MailsGenericos (Empresa, Delegacion, Descripcion, Mail) VALUES (?,?,?,?)",
               {base::Variant(kEmpresa), base::Variant(d), base::Variant("m"), base::Variant("m@x.es")});
    }
    irA(kEmpresa, "CENTRAL");
  }
  // Rows that carry each company name, table by table.
  QStringList conEmpresa(const QString& e) {
    QStringList out;
    for (const char* t : {"Clientes", "SecSeg", "PContactos", "ClAlert", "CompetenciaOf", "MailsGenericos"})
      out << QStringLiteral("%1:%2").arg(t).arg(cuenta(t, "Empresa = ?", {base::Variant(e)}));
    out << QStringLiteral("Relaciones:%1")
               .arg(cuenta("Relaciones", "Empresa = ? OR ConEmpresa = ?", {base::Variant(e), base::Variant(e)}));
    return out;
  }
};

TEST_F(Renombre, ACompanyRenameReachesEveryBranchInEveryTableInOneStep) {
  const QStringList antes = conEmpresa(kEmpresa);
  EXPECT_EQ(antes, (QStringList{"Clientes:3", "SecSeg:3", "PContactos:3", "ClAlert:1", "CompetenciaOf:3",
                                "MailsGenericos:3", "Relaciones:2"}));
  VCliente& v = abrirEditando();
  escribir(v, v.G1, "Empresa", QString::fromUtf8("Señora Dos"));
  EXPECT_EQ(conEmpresa(QString::fromUtf8("Señora Dos")), antes);
  EXPECT_EQ(conEmpresa(kEmpresa), (QStringList{"Clientes:0", "SecSeg:0", "PContactos:0", "ClAlert:0",
                                               "CompetenciaOf:0", "MailsGenericos:0", "Relaciones:0"}));
  // The other company whose name the old one matched as a pattern is untouched.
  EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(kOtra)}), 1);
  EXPECT_EQ(cuenta("PContactos", "Empresa = ?", {base::Variant(kOtra)}), 1);
  // The relation stored on the other side now names the new key.
  EXPECT_EQ(cuenta("Relaciones", "ConEmpresa = ? AND ConDelegacion = 'CENTRAL'",
                   {base::Variant(QString::fromUtf8("Señora Dos"))}),
            1);
  // The window shows the client under its new key.
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), QString::fromUtf8("Señora Dos"));
  EXPECT_EQ(LeerDato(v.T1.Nodes("2Ana").Tag(), 26), QString::fromUtf8("Señora Dos"));
}

TEST_F(Renombre, AFailureHalfwayLeavesEveryRowWithTheOldKey) {
  const QStringList antes = conEmpresa(kEmpresa);
  VCliente& v = abrirEditando();
  v.PasoRenombre = [](const QString& tabla) {
    if (tabla == "SecSeg") throw base::RuntimeError(3218, "bloqueada");
  };
  driver.answer(ui::vbOK);
  escribir(v, v.G1, "Empresa", "Nueva");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("SecSeg")) << driver.prompts()[0].toStdString();
  EXPECT_EQ(conEmpresa(kEmpresa), antes);
  EXPECT_EQ(conEmpresa("Nueva")[0], "Clientes:0");
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), kEmpresa);
  EXPECT_TRUE(v.Enabled());
  EXPECT_FALSE(v.Ocupado);
}

TEST_F(Renombre, ABranchRenameMovesOnlyThatBranch) {
  VCliente& v = abrirEditando();
  escribir(v, v.G1, "Delegacion", "ESTE");
  EXPECT_EQ(cuenta("CompetenciaOf", "Empresa = ? AND Delegacion = 'ESTE'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("CompetenciaOf", "Empresa = ? AND Delegacion = 'NORTE'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("Relaciones", "ConEmpresa = ? AND ConDelegacion = 'ESTE'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("SecSeg", "Empresa = ? AND Delegacion = 'ESTE'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(valor("Delegacion", kEmpresa, "ESTE"), "ESTE");
}

TEST_F(Renombre, DeletionRemovesEveryRowOfTheClientAndNothingElse) {
  VCliente& v = abrirEditando();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BBORRAR"));
  EXPECT_FALSE(v.Loaded());
  EXPECT_EQ(ui::CommandStore::shared().Item("MCEDITAR").Tag(), "1");
  EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(kEmpresa)}), 2);
  for (const char* t : {"SecSeg", "PContactos", "ClAlert", "CompetenciaOf", "MailsGenericos"})
    EXPECT_EQ(cuenta(t, "Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)}), 0) << t;
  EXPECT_EQ(cuenta("Relaciones", "(Empresa = ? AND Delegacion = 'CENTRAL') OR (ConEmpresa = ? AND ConDelegacion = 'CENTRAL')",
                   {base::Variant(kEmpresa), base::Variant(kEmpresa)}),
            0);
  EXPECT_EQ(cuenta("CompetenciaOf", "Empresa = ? AND Delegacion = 'NORTE'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("PContactos", "Empresa = ?", {base::Variant(kOtra)}), 1);
}

TEST_F(Renombre, ADeletionThatFailsHalfwayDeletesNothing) {
  VCliente& v = abrirEditando();
  v.PasoRenombre = [](const QString& tabla) {
    if (tabla == "SecSeg") throw base::RuntimeError(3218, "bloqueada");
  };
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BBORRAR"));
  EXPECT_TRUE(v.Loaded());
  EXPECT_EQ(conEmpresa(kEmpresa)[0], "Clientes:3");
  EXPECT_EQ(conEmpresa(kEmpresa)[2], "PContactos:3");
}

TEST_F(Edicion, NewClientsAndBranchesWithUniqueKeysAndNumbers) {
  estado->PreferenciasBase.CodigoCliente = 1;
  VCliente& v = abrirEditando();
  const auto nuevo = [&](const char* boton, const QString& respuesta) {
    driver.onModal<lookup::FNStatico>("FNStatico", [&, respuesta](lookup::FNStatico& f) {
      v.setNewReg(respuesta);
      f.Unload();
    });
    driver.clickCommand(v.cmdBar, boton);
  };
  nuevo("BMASCLIENTES", "Nueva SL'");
  EXPECT_EQ(valor("Empresa", "Nueva SL", "CENTRAL"), "Nueva SL");  // the branch field's default
  EXPECT_EQ(valor("NrCliente", "Nueva SL", "CENTRAL"), "6");
  EXPECT_EQ(cuenta("SecSeg", "Empresa = 'Nueva SL'", {}), 1);
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), "Nueva SL");
  EXPECT_EQ(ui::CommandStore::shared().Item("MCEDITAR").Tag(), "2");
  nuevo("BSEDEMAS", "'SUR");
  EXPECT_EQ(valor("NrCliente", "Nueva SL", "SUR"), "7");
  // An existing key is refused.
  driver.answer(ui::vbOK);
  nuevo("BSEDEMAS", "'SUR");
  EXPECT_EQ(driver.prompts().last(), "Ya existe el nombre : SUR");
  EXPECT_EQ(cuenta("Clientes", "Empresa = 'Nueva SL'", {}), 2);
  driver.answer(ui::vbOK);
  nuevo("BMASCLIENTES", "ACME'");  // ACME has no CENTRAL branch: a new client
  EXPECT_EQ(cuenta("Clientes", "Empresa = 'ACME'", {}), 3);
  nuevo("BMASCLIENTES", "ACME'");
  EXPECT_EQ(cuenta("Clientes", "Empresa = 'ACME'", {}), 3);
}

TEST_F(Edicion, ABranchEntryStoresIntoThatBranchsRow) {
  auto& d = estado->Perfil.DefCampos;
  d(45) = CambiarDato(d(45), 13, "0");  // the branches' street, made editable
  d(45) = CambiarDato(d(45), 9, "1");
  VCliente& v = abrirEditando();
  v.T1.Nodes("P9").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "9NORTE"));
  escribir(v, v.G2, "Calle", "Calle del Norte 3");
  EXPECT_EQ(valor("Calle", kEmpresa, "NORTE"), "Calle del Norte 3");
  EXPECT_EQ(valor("Calle"), "Calle Mayor 1");
}

TEST_F(Edicion, ACollaboratorsLevelChangesHisOwnRowAndStaysWithinTheManagersLevel) {
  nivel3("Pablo");
  estado->GestorActual.AccesoApartados[1 + 11 * 2] = 1;
  VCliente& v = abrirEditando();
  v.T1.Nodes("P6").setExpanded(true);
  v.T1.Nodes("P61").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P601Luis"));
  // Tab 2 of sector 1: Luis reads it; the manager may grant at most reading.
  ASSERT_TRUE(driver.clickCell(v.G2, 3, 2));
  ASSERT_EQ(v.EditorActivo, &v.C2);
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.pick(v.C2, 2));
  ASSERT_TRUE(driver.press(v.C2, ui::vbKeyReturn));
  EXPECT_EQ(driver.prompts().size(), 1);
  ASSERT_TRUE(driver.clickCell(v.G2, 3, 2));
  ASSERT_TRUE(driver.pick(v.C2, 0));
  ASSERT_TRUE(driver.press(v.C2, ui::vbKeyTab));
  EXPECT_EQ(cuenta("SecSeg", "Empresa = ? AND SPG0102 = 'Luis'", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("SecSeg", "Empresa = ? AND SPG0102 = 'Luis' AND SPP0102 = 0", {base::Variant(kEmpresa)}), 1);
  EXPECT_EQ(cuenta("SecSeg", "Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)}), 1);
}

}  // namespace

namespace {

// The main window as the pop-ups meet it: its first bar, whose clicks go to
// the client window while the bar's Tag says "vcliente".
class Principal : public ui::Form, public foundation::VentanaPrincipal {
public:
  Principal() : Form("VPrincipal") {
    CmdBar.ButtonClick = [this](int i, ui::CommandEntry& e) {
      if (CmdBar.Tag() == "vcliente")
        clientwindow::ComandoReenviado(i, e.Key());
      else
        otros << e.Key();

      CmdBar.setTag(QString());
    };
  }
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return timer; }
  ui::ComboBox& C() override { return c; }
  ui::ListBox& VerMucho() override { return l1; }
  ui::ListBox& LEmpresa() override { return l2; }
  ui::CommandBar* BarraPrincipal() override { return &CmdBar; }
  ui::CommandBar CmdBar{this, "CmdBar"};
  ui::Timer timer{this, "OutlookCheck"};
  ui::ComboBox c{this, "C"};
  ui::ListBox l1{this, "VerMucho"}, l2{this, "LEmpresa"};
  QStringList otros;
};

class Menus : public Edicion {
protected:
  void SetUp() override {
    Edicion::SetUp();
    estado->VPrincipal = &principal;
    principal.Show();
  }
  void TearDown() override {
    estado->VPrincipal = nullptr;
    Edicion::TearDown();
  }
  QList<ui::testing::Shown> menus() const {
    QList<ui::testing::Shown> out;
    for (const auto& s : driver.shown())
      if (s.kind == ui::testing::Shown::Kind::PopupMenu) out << s;
    return out;
  }
  Principal principal;
};

TEST_F(Menus, ListFieldsOfferTheirEntriesToManagersWithTheListsRight) {
  struct Caso {
    bool nivel3, listas;
    bool menu;
  };
  for (const Caso& c : {Caso{false, false, true}, Caso{true, true, true}, Caso{true, false, false}}) {
    if (c.nivel3) {
      nivel3("Marta");
      estado->GestorActual.PermListas = c.listas ? 1 : 0;
    }
    VCliente& v = abrirEditando();
    driver.clearShown();
    if (c.menu) driver.dismissMenu();
    ASSERT_TRUE(driver.rightClickCell(v.G1, fila(v.G1, "Localidad"), 1));
    ASSERT_EQ(menus().size(), c.menu ? 1 : 0);
    if (c.menu) {
      EXPECT_EQ(menus()[0].entries, QStringList{"EDIT:NEWDELETE"});
      EXPECT_EQ(ui::CommandStore::shared().Item("EDIT:NEWDELETE").Caption(),
                QString::fromUtf8("Añadir/Quitar entradas en  Localidad"));
    }
    // A text field offers nothing.
    ASSERT_TRUE(driver.rightClickCell(v.G1, fila(v.G1, "Calle"), 1));
    EXPECT_EQ(menus().size(), c.menu ? 1 : 0);
    v.Unload();
  }
}

TEST_F(Menus, ADismissedPopupClearsTheForwardingMark) {
  VCliente& v = abrirEditando();
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickCell(v.G1, fila(v.G1, "Localidad"), 1));
  // The main window's next command is its own again.
  EXPECT_EQ(principal.CmdBar.Tag(), "");
  // A chosen entry reaches the client window through the main window's bar.
  driver.choose("EDIT:NEWDELETE");
  driver.onModal<lookup::FNStatico>("FNStatico", [](lookup::FNStatico& f) { f.Unload(); });
  ASSERT_TRUE(driver.rightClickCell(v.G1, fila(v.G1, "Localidad"), 1));
  EXPECT_EQ(driver.modalCount("FNStatico"), 1);
  EXPECT_TRUE(principal.otros.isEmpty());
  EXPECT_EQ(principal.CmdBar.Tag(), "");
}

TEST_F(Menus, TheTreeOffersAManagerForASectorWithoutOne) {
  VCliente& v = abrirEditando();
  v.T1.Nodes("P6").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P62"));
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(v.T1, "P62"));
  ASSERT_EQ(menus().size(), 1);
  EXPECT_EQ(menus()[0].entries, QStringList{"EDIT:NEW"});
  EXPECT_EQ(ui::CommandStore::shared().Item("EDIT:NEW").Caption(), "Crear  Gestor");
  EXPECT_EQ(v.LwiteMenu.left(5), "SGD02");
  // A greyed sector of another manager offers nothing.
  v.Unload();
  nivel3("Marta", 1);
  VCliente& w = abrirEditando();
  w.T1.Nodes("P6").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(w.T1, "P61"));
  driver.clearShown();
  ASSERT_TRUE(driver.rightClickNode(w.T1, "P61"));
  EXPECT_TRUE(menus().isEmpty());
}

}  // namespace
