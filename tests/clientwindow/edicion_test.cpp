// Editing the card: the editor each type gets, the keys of an open edit,
// the checks and the store of a value (a refused or failed store puts the
// old text back), the tax identifier check, client numbers, and the key
// rename carried into every table in one transaction.
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/clientjobs.h"
#include "tests/support/otropuesto.h"
#include "tests/support/signos.h"
#include "tests/support/viaseditor.h"

#include "clients/arbolcliente.h"
#include "foundation/descriptores.h"
#include "foundation/primercliente.h"
#include "foundation/clientrenames.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tree.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QTimer>

#include <algorithm>
#include <cstring>
#include <sqlite3.h>

namespace {

using clientwindow::VCliente;
using foundation::CambiarDato;
using foundation::LeerDato;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;
using pruebas::kOtra;

class Edicion : public ClientWindowTest {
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
  EXPECT_EQ(valor("CodPostal"), "");  // untouched: nothing stored, not even "?"
  EXPECT_EQ(valor("Calle"), "Sol 1");
  ASSERT_TRUE(driver.pressShortcut(v, ui::vbKeyEscape));
  EXPECT_TRUE(v.Loaded());
}

TEST_F(Edicion, RefusedValuesShowTheirMessageAndKeepTheOldText) {
  const QString kControl = QString::fromUtf8(
      "El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de control. Quítelos y acepte de "
      "nuevo.");
  const QString kLineas =
      QString::fromUtf8("El texto copiado tiene varias líneas y esta celda es de una sola: no se ha pegado.");
  struct Caso {
    const char* columna;
    QString texto;
    QString mensaje;
  };
  const Caso casos[] = {
      {"web", "sinpunto", "La Direccion de Internet no es valida"},
      {"Calle", QString(256, 'x'), "El texto es demasiado largo, limitelo a 255 Caracteres"},
      {"Empresa", "Uno/Dos", "Este campo no admite simbolos especiales como \\/:*?<>|"},
      {"Empresa", "Uno:Dos", "Este campo no admite simbolos especiales como \\/:*?<>|"},
      {"Delegacion", "SUR:ESTE", "Este campo no admite simbolos especiales como \\/:*?<>|"},
      // A pasted line break never reaches a one-line cell; another control
      // character, which that message does not name, is refused with the
      // names' rule's reason.
      {"Empresa", "Uno\nDos", kLineas},
      {"Empresa", "Uno\r\n", kLineas},
      {"Delegacion", "SUR\tESTE", kControl},
      {"Delegacion", QStringLiteral("SUR") + QChar(0x85), kControl},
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
  EXPECT_EQ(valor("Delegacion"), "CENTRAL");
}

TEST_F(Edicion, NumbersAreCheckedWholeWithTheirUnitTakenOff) {
  auto& d = estado->Perfil.DefCampos;
  d(35) = CambiarDato(d(35), 14, QString::fromUtf8("€"));  // Descuentos habituales, group 7
  struct Caso {
    QString texto;
    bool guardado;
    QString enBase;
    int tecleadoConAvisos = -1;  // typed key by key, so many keys refused as typed; -1 put in whole
  };
  const Caso casos[] = {
      {"12", true, "12"}, {QString::fromUtf8("15 €"), true, "15"}, {"12 abc", false, "15"}, {"abc", false, "15"},
      // A digit of another script is refused with the number message as it
      // is typed, never dropped without a word.
      {QString::fromUtf8("١٢٣"), true, "15", 3}, {QString::fromUtf8("1٢3"), true, "13", 1},
      {"", true, "0"},
  };
  VCliente& v = abrirEditando();
  v.GridActivo = &v.G2;
  ASSERT_TRUE(driver.clickNode(v.T1, "P7"));
  for (const Caso& c : casos) {
    driver.clearShown();
    if (c.tecleadoConAvisos >= 0) {
      for (int i = 0; i < c.tecleadoConAvisos; ++i) driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.clickCell(v.G2, fila(v.G2, "Descuentos"), 2));
      ASSERT_TRUE(driver.type(v.RT, c.texto));
      ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
      EXPECT_EQ(driver.prompts(), QStringList(c.tecleadoConAvisos, "El numero introducido, no es valido."))
          << c.texto.toStdString();
    } else {
      if (!c.guardado) driver.answer(ui::vbOK);
      escribir(v, v.G2, "Descuentos", c.texto);
      EXPECT_EQ(driver.boxes().size(), c.guardado ? 0 : 1) << c.texto.toStdString();
    }
    EXPECT_EQ(valor("Descuentos"), c.enBase) << c.texto.toStdString();
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
}

// A number field without a value shows empty on the window's card, as on
// the main window's, not its unit alone; once a number is stored it shows
// with its unit, and an edit that changes nothing leaves the cell empty.
TEST_F(Edicion, AnEmptyNumberShowsEmptyAndAStoredOneWithItsUnit) {
  auto& d = estado->Perfil.DefCampos;
  d(35) = CambiarDato(d(35), 14, QString::fromUtf8("€"));  // Descuentos habituales, group 7
  ASSERT_EQ(valor("Descuentos"), "");
  VCliente& v = abrirEditando();
  v.GridActivo = &v.G2;
  ASSERT_TRUE(driver.clickNode(v.T1, "P7"));
  const int r = fila(v.G2, "Descuentos");
  ASSERT_GT(r, 0);
  EXPECT_EQ(driver.cell(v.G2, r, 2).text, "");

  // Opened and left with nothing typed: nothing stored, still empty.
  ASSERT_TRUE(driver.clickCell(v.G2, r, 2));
  ASSERT_TRUE(v.RT.Visible());
  EXPECT_EQ(v.RT.Text(), "");
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyEscape));
  EXPECT_EQ(driver.cell(v.G2, r, 2).text, "");
  EXPECT_EQ(valor("Descuentos"), "");

  escribir(v, v.G2, "Descuentos", "12");
  EXPECT_EQ(valor("Descuentos"), "12");
  EXPECT_EQ(driver.cell(v.G2, r, 2).text, QString::fromUtf8("12 €"));
}

// The published rules for Spanish tax identifiers, read apart from the
// window's code: what the check must answer for a value ("" when valid).
namespace publicado {

const QString kCorto = "El Valor Introducido no corresponde a un CIF";
const QString kNoValido = "El Valor Introducido no es valido";
const QString kLetra = "La Letra Introducida no corresponde a un CIF";
const QString kControl = QString::fromUtf8("El CIF no es correcto, el Dígito de Control no coincide");
const char* const kTablaDni = "TRWAGMYFPDXBNJZSQVHLCKE";
const char* const kLetrasControl = "JABCDEFGHI";

// The Luhn check digit of a company's seven digits: from the right, every
// other digit doubled (its digits added), the sum made up to a ten.
int luhn(const QString& siete) {
  int suma = 0;
  for (int i = 0; i < 7; ++i) {
    int d = siete.at(6 - i).digitValue();
    if (i % 2 == 0) d = d * 2 > 9 ? d * 2 - 9 : d * 2;
    suma += d;
  }
  return (10 - suma % 10) % 10;
}
QChar letraDni(const QString& numero) { return QLatin1Char(kTablaDni[numero.toLongLong() % 23]); }

// What a company identifier with these seven digits may end in, by the kind
// of organisation its letter names.
QStringList controlesEmpresa(QChar tipo, const QString& siete) {
  const int c = luhn(siete);
  const QString digito = QString::number(c), letra = QString(QLatin1Char(kLetrasControl[c]));
  if (QString("ABEH").contains(tipo)) return {digito};
  if (QString("NPQRSW").contains(tipo)) return {letra};
  return {digito, letra};  // C D F G J U V
}

QString respuesta(QString v) {
  v = v.trimmed().toUpper();
  if (v.size() < 9) return kCorto;
  const auto cifra = [](QChar c) { return c.unicode() >= '0' && c.unicode() <= '9'; };
  const int desde = cifra(v.at(1)) ? 1 : 2;  // "B-...": a separator after the first character
  const QString siete = v.mid(desde, 7), resto = v.mid(desde + 7);
  if (siete.size() < 7 || !std::all_of(siete.begin(), siete.end(), cifra)) return kNoValido;
  const QChar p = v.at(0);
  QStringList validos;
  if (cifra(p)) validos << QString(letraDni(p + siete));
  else if (p == 'X' || p == 'Y' || p == 'Z') validos << QString(letraDni(QString::number(p.unicode() - 'X') + siete));
  else if (p == 'K' || p == 'L' || p == 'M') validos << QString(letraDni(siete));
  else if (QString("ABCDEFGHJNPQRSUVW").contains(p)) validos = controlesEmpresa(p, siete);
  else return kLetra;
  return validos.contains(resto) ? QString() : kControl;
}

}  // namespace publicado

TEST_F(Edicion, TaxIdentifiersFollowThePublishedRules) {
  // The reference agrees with published examples.
  for (const char* ejemplo : {"B61029476", "P6102947F", "Q7305918J", "B73059180", "12345678Z", "00000000T",
                              "X1234567L", "Y1234567X", "Z1234567R", "A58818501"})
    ASSERT_EQ(publicado::respuesta(ejemplo), "") << ejemplo;
  QStringList casos;
  // Every kind of organisation, both control forms, for two bodies.
  for (const QChar tipo : QString("ABCDEFGHJNPQRSUVW"))
    for (const QString siete : {"6102947", "7305918"}) {
      const int c = publicado::luhn(siete);
      casos << tipo + siete + QString::number(c) << tipo + siete + QLatin1Char(publicado::kLetrasControl[c]);
    }
  // People: identity cards, foreigners, the identifiers without a card;
  // each with its letter and with the next letter of the table.
  for (const QString numero : {"12345678", "00000000", "99999999", "X1234567", "Y7654321", "Z0000001", "K1234567",
                                "L0000001", "M9999999"}) {
    const QString cifras = QString(numero).replace('X', "0").replace('Y', "1").replace('Z', "2");
    const QString sinLetra = numero.at(0).isDigit() || QString("XYZ").contains(numero.at(0)) ? cifras : numero.mid(1);
    const char* t = publicado::kTablaDni;
    const int k = int(strchr(t, publicado::letraDni(sinLetra).toLatin1()) - t);
    casos << numero + QLatin1Char(t[k]) << numero + QLatin1Char(t[(k + 1) % 23]);
  }
  // Layouts, case, blanks around, and what is no identifier.
  casos << "b61029476" << " B61029476 " << "B-61029476" << "B-6102947F" << "q7305918j" << "B6102947"
        << "B61A29476" << "I61029476" << "O61029476" << "T61029476" << "B610294761" << "12345678-Z"
        << "1234567Z" << QString::fromUtf8("Ñ61029476") << "  x1234567l";
  ASSERT_GE(casos.size(), 40);
  VCliente v;
  for (const QString& c : casos) {
    const QString esperado = publicado::respuesta(c);
    driver.clearShown();
    if (!esperado.isEmpty()) driver.answer(ui::vbOK);
    QString valor = c;
    EXPECT_EQ(v.fVerificar_CIF(valor), esperado.isEmpty()) << c.toStdString();
    EXPECT_EQ(driver.prompts(), esperado.isEmpty() ? QStringList() : QStringList{esperado}) << c.toStdString();
  }
}

TEST_F(Edicion, ATaxIdentifierIsStoredAsTypedOnceItPasses) {
  estado->PreferenciasBase.CCIF = 1;
  VCliente& v = abrirEditando();
  escribir(v, v.G1, "Cif", "b-61029476");
  EXPECT_EQ(valor("Cif"), "b-61029476");
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  driver.clearShown();
  driver.answer(ui::vbOK);
  driver.answer(ui::vbOK);
  escribir(v, v.G1, "Cif", "B61029477");
  EXPECT_EQ(driver.prompts(), (QStringList{publicado::kControl, "No se guardo el dato"}));
  EXPECT_EQ(valor("Cif"), "b-61029476");
}

TEST_F(Edicion, ClientNumbersAreFreeNumbersComparedAsTexts) {
  struct Caso {
    QStringList numeros;
    QString pedido, respuesta;
    int masClientes = 0;  // clients without a number added before the case
  };
  const Caso casos[] = {
      {{}, "0", "6"},  // five clients without a number: the count plus one
      {{"6"}, "0", "7"},
      {{"7"}, "7", "0"},  // another client's number
      {{"7"}, "007", "007"},
      {{"123"}, "124", "124"},
      // 999,997 clients: the next is 999998, the highest number given; taken, none is left.
      {{"999998"}, "0", "0", 999992},
      {{}, "0", "999998"},  // the same clients, with it free
  };
  for (const Caso& c : casos) {
    ejecutar("UPDATE Clientes SET NrCliente = '?'");
    if (c.masClientes > 0) {
      // In one statement, through a connection of its own: the dialect has no recursive query.
      sqlite3* otra = nullptr;
      ASSERT_EQ(sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &otra), SQLITE_OK);
      db::detail::registerFunctions(otra);  // the collation of the table's keys
      const QByteArray sql = QByteArray("WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
                             QByteArray::number(c.masClientes) +
                             ") INSERT INTO Clientes (Empresa, Delegacion) SELECT printf('Relleno %07d', i), 'D' FROM n";
      EXPECT_EQ(sqlite3_exec(otra, sql.constData(), nullptr, nullptr, nullptr), SQLITE_OK) << sqlite3_errmsg(otra);
      sqlite3_close(otra);
    }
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

// A contact's own checks in G2: an address without "@", the name of another
// contact of the client, and the one default contact.
TEST_F(Edicion, AContactsValuesAreCheckedAgainstTheClientsOtherContacts) {
  VCliente& v = abrirEditando();
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  const auto contacto = [&](const QString& campo, const QString& nombre) {
    return columna(QStringLiteral("SELECT [%1] AS v FROM PContactos WHERE Empresa = ? AND PersContacto = ?").arg(campo),
                   "v", {base::Variant(kEmpresa), base::Variant(nombre)});
  };
  struct Caso {
    const char* columna;
    QString texto;
    QString mensaje;  // "" when stored
    QString enBase;
  };
  const Caso casos[] = {
      {"EMail1", "luis.senor.es", "La Direccion de correo no es valida", "luis@senor.es"},
      {"EMail1", "?", "", "?"},
      {"EMail1", "luis@otra.es", "", "luis@otra.es"},
      {"PersContacto", "Ana", "Nombre Duplicado", "Luis"},
  };
  for (const Caso& c : casos) {
    driver.clearShown();
    if (!c.mensaje.isEmpty()) driver.answer(ui::vbOK);
    escribir(v, v.G2, c.columna, c.texto);
    EXPECT_EQ(driver.prompts(), c.mensaje.isEmpty() ? QStringList() : QStringList{c.mensaje}) << c.columna;
    const QString campo = c.columna;
    EXPECT_EQ(campo == "PersContacto" ? columna("SELECT PersContacto FROM PContactos WHERE Telefono1 = '912'",
                                                "PersContacto")
                                      : contacto(campo, "Luis"),
              QStringList{c.enBase})
        << c.columna << " " << c.texto.toStdString();
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
  EXPECT_TRUE(v.T1.contains("2Luis"));
  // Marking Luis as the default contact takes the mark from Ana.
  ejecutar("UPDATE PContactos SET [Default] = 1 WHERE PersContacto = 'Ana'");
  ejecutar("UPDATE PContactos SET [Default] = 0 WHERE PersContacto = 'Luis'");
  ASSERT_TRUE(driver.clickNode(v.T1, "2Ana"));
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  const int marca = fila(v.G2, "Default");
  ASSERT_TRUE(driver.clickCell(v.G2, marca, 2));
  ASSERT_EQ(v.EditorActivo, &v.Check);
  ASSERT_TRUE(driver.press(v.Check, ui::vbKeyTab));
  EXPECT_EQ(contacto("Default", "Luis"), QStringList{"1"});
  EXPECT_EQ(contacto("Default", "Ana"), (QStringList{"0", "0"}));
  EXPECT_EQ(cuenta("PContactos", "[Default] = 1 AND Empresa = ?", {base::Variant(kEmpresa)}), 1);
}

// G2's entry is the row the group found by its client and its node's key.
// Another workstation deleting it and putting another client's contact, or
// another contact of the same client, on its row number, with the very
// address the card showed, gets nothing written into that contact; the
// card's own entry, renamed in the card
// first, still takes the next value.
TEST_F(Edicion, AnEntrysValueIsNeverWrittenIntoAnotherRowOnItsRowNumber) {
  VCliente& v = abrirEditando();
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  const QString fila = columna("SELECT rowid AS n FROM PContactos WHERE PersContacto = 'Luis'", "n").value(0);
  ASSERT_FALSE(fila.isEmpty());
  const auto enFila = [&](const QString& campo) {
    return columna(QStringLiteral("SELECT [%1] AS v FROM PContactos WHERE rowid = %2").arg(campo, fila), "v")
        .value(0, "<none>");
  };
  const auto otroPuesto = [](const QString& sql) {
    auto p = pruebas::OtroPuesto("OtroPuestoSql.DISABLED_Ejecuta", "VELNARIS_PRUEBA_SQL", sql);
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitCode(), 0) << sql.toStdString();
  };
  // Put on its row number: another client's contact of the same name, then
  // another contact of the card's own client (the same client, another
  // node's key).
  const struct {
    const char* caso;
    QString empresa, persona;
  } otros[] = {{"another client's Luis", kOtra, "Luis"}, {"its own client's Pedro", kEmpresa, "Pedro"}};
  for (const auto& o : otros) {
    SCOPED_TRACE(o.caso);
    // The card reads Luis again (the row his again after the case before).
    ejecutar(QStringLiteral("UPDATE PContactos SET Empresa = ?, PersContacto = 'Luis' WHERE rowid = %1").arg(fila),
             {base::Variant(kEmpresa)});
    ASSERT_TRUE(driver.clickNode(v.T1, "2Ana"));
    ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
    otroPuesto(QStringLiteral("DELETE FROM PContactos WHERE rowid = %1").arg(fila));
    otroPuesto(QString::fromUtf8("INSERT INTO PContactos (rowid, Empresa, Delegacion, PersContacto, EMail1) VALUES "
                                 "(%1, '%2', 'CENTRAL', '%3', 'luis@senor.es')")
                   .arg(fila, o.empresa, o.persona));
    driver.clearShown();
    driver.answer(ui::vbOK);
    escribir(v, v.G2, "EMail1", "nuevo@senor.es");
    EXPECT_EQ(driver.prompts(),
              QStringList{QString::fromUtf8(
                  "Otro puesto ha borrado estos datos mientras usted los editaba. No se guardó su cambio.")});
    EXPECT_EQ(enFila("EMail1"), "luis@senor.es") << "the contact on the row keeps its address";
    EXPECT_EQ(enFila("Empresa"), o.empresa);
    EXPECT_EQ(enFila("PersContacto"), o.persona);
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }

  // The row is the card's contact again: read anew, renamed in the card, it
  // takes the next value under its new name.
  ejecutar(QStringLiteral("UPDATE PContactos SET Empresa = ?, PersContacto = 'Luis' WHERE rowid = %1").arg(fila),
           {base::Variant(kEmpresa)});
  ASSERT_TRUE(driver.clickNode(v.T1, "2Ana"));
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  driver.clearShown();
  escribir(v, v.G2, "PersContacto", "Luisa");
  escribir(v, v.G2, "EMail1", "luisa@senor.es");
  EXPECT_EQ(driver.prompts(), QStringList());
  EXPECT_EQ(enFila("PersContacto"), "Luisa");
  EXPECT_EQ(enFila("EMail1"), "luisa@senor.es");
}

// Another workstation renamed the card's client while it was shown: the
// row is the same, under another key, and the card says it was renamed
// (not deleted) and writes nothing.
// A card value refused because another workstation renamed the client says
// it was renamed only when the program's rename job recorded that rename: a
// rename made by a program that records none looks like another client on
// the row, and is said as the client gone. Nothing is stored either way.
class CardRenamedElsewhere : public Edicion {
protected:
  void refusedAfterARenameElsewhere(bool byTheRenameJob, const char* notice);
};

void CardRenamedElsewhere::refusedAfterARenameElsewhere(bool byTheRenameJob, const char* notice) {
  VCliente& v = abrirEditando();
  if (byTheRenameJob) {
    testsupport::runClientJobsElsewhere(
        {{testsupport::ClientJob::Rename, kEmpresa, "CENTRAL", QString::fromUtf8("Señor Dos")}});
  } else {
    auto p = pruebas::OtroPuesto("OtroPuestoSql.DISABLED_Ejecuta", "VELNARIS_PRUEBA_SQL",
                                 QString::fromUtf8("UPDATE Clientes SET Empresa = 'Señor Dos' WHERE "
                                                   "Empresa = 'Señor*Uno' AND Delegacion = 'CENTRAL'"));
    ASSERT_TRUE(p->waitForFinished(60000));
    ASSERT_EQ(p->exitCode(), 0);
  }
  driver.clearShown();
  driver.answer(ui::vbOK);
  escribir(v, v.G1, "Calle", "Calle nueva");
  EXPECT_EQ(driver.prompts(), QStringList{QString::fromUtf8(notice)});
  EXPECT_EQ(valor("Calle", QString::fromUtf8("Señor Dos")), "Calle Mayor 1");
  if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
}

TEST_F(CardRenamedElsewhere, AValueOfAClientTheRenameJobRenamedMeanwhileIsRefusedSayingSo) {
  refusedAfterARenameElsewhere(
      true, "Otro puesto ha cambiado el nombre de estos datos mientras usted los editaba. No se guardó su cambio.");
}

TEST_F(CardRenamedElsewhere, AValueOfAClientRenamedByAProgramThatRecordsNoRenameIsRefusedAsGone) {
  refusedAfterARenameElsewhere(
      false, "Otro puesto ha borrado estos datos mientras usted los editaba. No se guardó su cambio.");
}

// The card counts the renames from what it read: one recorded before it was
// filled (the row was Señor Cero, renamed to the card's client) is history,
// and the rename made meanwhile is still told as a rename.
TEST_F(CardRenamedElsewhere, ARenameRecordedBeforeTheCardWasFilledIsNotPartOfWhatItFollows) {
  ejecutar(QString::fromUtf8("UPDATE Clientes SET Empresa = 'Señor Cero' WHERE Empresa = ? AND Delegacion = 'CENTRAL'"),
           {base::Variant(kEmpresa)});
  foundation::AnotarRenombre(estado->BaseDatos, QString::fromUtf8("Señor Cero"), "CENTRAL", kEmpresa, "CENTRAL", false);
  ejecutar(QString::fromUtf8("UPDATE Clientes SET Empresa = ? WHERE Empresa = 'Señor Cero'"), {base::Variant(kEmpresa)});
  refusedAfterARenameElsewhere(
      true, "Otro puesto ha cambiado el nombre de estos datos mientras usted los editaba. No se guardó su cambio.");
}

TEST_F(Edicion, ListEditorsStoreWhatIsTypedOrOneOfTheirEntries) {
  auto& d = estado->Perfil.DefCampos;
  d(5) = CambiarDato(d(5), 13, "2");  // Comunidad: only from its list
  for (const char* c : {"Madrid", "Aragon"})
    ejecutar("INSERT INTO StaticoComunidad (Comunidad) VALUES (?)", {base::Variant(c)});
  VCliente& v = abrirEditando();
  // An open list: its value selected, so what is typed replaces it.
  const int localidad = fila(v.G1, "Localidad");
  ASSERT_TRUE(driver.clickCell(v.G1, localidad, 2));
  ASSERT_EQ(v.EditorActivo, &v.C);
  EXPECT_EQ(v.C.SelStart(), 0);
  EXPECT_EQ(v.C.SelLength(), v.C.Text().size());
  ASSERT_TRUE(driver.type(v.C, "Madrid"));
  ASSERT_TRUE(driver.press(v.C, ui::vbKeyReturn));
  EXPECT_EQ(valor("Localidad"), "Madrid");
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  // A closed list whose value is none of its entries: Enter without a choice
  // stores nothing; a choice stores that entry.
  const int comunidad = fila(v.G1, "Comunidad");
  ASSERT_TRUE(driver.clickCell(v.G1, comunidad, 2));
  ASSERT_EQ(v.EditorActivo, &v.C2);
  ASSERT_TRUE(driver.press(v.C2, ui::vbKeyReturn));
  EXPECT_EQ(valor("Comunidad"), "");
  EXPECT_EQ(v.G1.CellText(comunidad, 2), "");
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  ASSERT_TRUE(driver.clickCell(v.G1, comunidad, 2));
  ASSERT_TRUE(driver.pick(v.C2, "Madrid"));
  ASSERT_TRUE(driver.press(v.C2, ui::vbKeyReturn));
  EXPECT_EQ(valor("Comunidad"), "Madrid");
}

// "?" marks an empty field: the text and list editors open empty, so a click
// that lands in the open editor (the second of a double click) leaves no
// marker in front of what is typed.
TEST_F(Edicion, AnEmptyFieldOpensEmptySoAClickInItKeepsNoMarker) {
  ejecutar("UPDATE Clientes SET Localidad = '?', Calle = '?' WHERE Empresa = ?", {base::Variant(kEmpresa)});
  VCliente& v = abrirEditando();
  struct Caso {
    const char* campo;
    const char* texto;
  } casos[] = {{"Localidad", "Madrid"}, {"Calle", "Calle Mayor, 12"}};
  for (const Caso& c : casos) {
    const int f = fila(v.G1, c.campo);
    ASSERT_EQ(v.G1.CellText(f, 2), "?") << c.campo;
    ASSERT_TRUE(driver.clickCell(v.G1, f, 2));
    ASSERT_NE(v.EditorActivo, nullptr);
    // The second click of a double click puts the cursor after the text.
    if (v.EditorActivo == &v.RT) v.RT.setSelStart(int(v.RT.Text().size()));
    else if (v.EditorActivo == &v.C) v.C.setSelStart(int(v.C.Text().size()));
    else FAIL() << c.campo;
    ASSERT_TRUE(driver.type(*v.EditorActivo, c.texto));
    ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyReturn));
    EXPECT_EQ(v.G1.CellText(f, 2), c.texto) << c.campo;
    if (v.EditorActivo && v.EditorActivo->Visible()) ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyEscape));
  }
  EXPECT_EQ(valor("Localidad"), "Madrid");
  EXPECT_EQ(valor("Calle"), "Calle Mayor, 12");
}

// A second Enter that arrives while a date is being stored ("Un momento por
// favor") is dropped: the date is stored and shown, and the edit moves on once.
TEST_F(Edicion, KeysArrivingWhileAValueIsStoredAreDropped) {
  VCliente& v = abrirEditando();
  v.EsperaMs = 30;
  const int fecha = fila(v.G1, "Fecha");
  ASSERT_TRUE(driver.clickCell(v.G1, fecha, 2));
  ASSERT_EQ(v.EditorActivo, &v.DF);
  ASSERT_TRUE(driver.setDate(v.DF, base::Date::fromParts(2026, 5, 20)));
  driver.clearShown();
  QWidget* w = v.DF.focusWidget();
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier));
  QCoreApplication::postEvent(w, new QKeyEvent(QEvent::KeyRelease, Qt::Key_Return, Qt::NoModifier));
  ASSERT_TRUE(driver.press(v.DF, ui::vbKeyReturn));
  ui::doEvents();
  EXPECT_EQ(driver.prompts(), QStringList());
  EXPECT_EQ(valor("Fecha"), "20/05/2026");
  EXPECT_EQ(v.G1.CellText(fecha, 2), "20/05/2026");
  EXPECT_EQ(v.editRow_, fecha + 1);
  EXPECT_EQ(v.RT.Text(), v.G1.CellText(fecha + 1, 2));
  EXPECT_FALSE(v.Ocupado);
}

// Moving onto a check box with the keys leaves it as it is: only a value the
// user changed is stored.
TEST_F(Edicion, MovingThroughACheckBoxChangesNothing) {
  VCliente& v = abrirEditando();
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  const int marca = fila(v.G2, "Default");
  ASSERT_GT(marca, 1);
  ASSERT_TRUE(driver.clickCell(v.G2, marca - 1, 2));
  ASSERT_TRUE(driver.press(*v.EditorActivo, ui::vbKeyTab));
  ASSERT_EQ(v.EditorActivo, &v.Check);
  ASSERT_TRUE(driver.press(v.Check, ui::vbKeyTab));
  EXPECT_EQ(cuenta("PContactos", "[Default] = 1 AND PersContacto = 'Luis'", {}), 0);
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
  EXPECT_EQ(testsupport::entryOf(conEmpresa("Nueva"), 0), "Clientes:0");
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), kEmpresa);
  EXPECT_TRUE(v.Enabled());
  EXPECT_FALSE(v.Ocupado);
}

// The rename is stored, but by the time the card reads the client back
// another workstation has renamed it again: the window says the rename was
// stored and the card could not follow, and the calendar was told.
TEST_F(Renombre, ARenameStoredThatTheCardCannotFollowIsToldAsStored) {
  estado->Preferencias.AcOutlook = 1;
  QStringList avisos;
  struct Restaurar {
    std::function<void(const foundation::AvisoOutlook&)> antes = foundation::windowTable().ModificarAvisoOutlook;
    ~Restaurar() { foundation::windowTable().ModificarAvisoOutlook = antes; }
  } restaurar;
  foundation::windowTable().ModificarAvisoOutlook = [&](const foundation::AvisoOutlook& a) {
    avisos << QStringLiteral("%1 %2/%3 -> %4/%5").arg(a.modo).arg(a.empresa, a.delegacion, a.nuevaEmpresa,
                                                          a.nuevaDelegacion);
    ejecutar("UPDATE Clientes SET Empresa = 'Otra' WHERE Empresa = 'Nueva'");
  };
  const QStringList antes = conEmpresa(kEmpresa);
  VCliente& v = abrirEditando();
  driver.answer(ui::vbOK);
  escribir(v, v.G1, "Empresa", "Nueva");
  EXPECT_EQ(avisos, QStringList{QStringLiteral("1 %1/CENTRAL -> Nueva/CENTRAL").arg(kEmpresa)});
  const QString aviso = testsupport::ultimoAviso(driver);
  EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("Se cambió el nombre del cliente, pero no se pudo volver a abrir su "
                                                 "ficha")))
      << aviso.toStdString();
  EXPECT_FALSE(aviso.contains("No se cambio nada")) << aviso.toStdString();
  EXPECT_EQ(conEmpresa("Nueva").mid(1), antes.mid(1));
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
  EXPECT_EQ(testsupport::entryOf(conEmpresa(kEmpresa), 0), "Clientes:3");
  EXPECT_EQ(testsupport::entryOf(conEmpresa(kEmpresa), 2), "PContactos:3");
}

// A company rename moves every branch: it is refused when any of them would
// meet a branch of the new company, not only the shown one.
TEST_F(Renombre, ACompanyRenameIsRefusedWhenAnyBranchWouldMeetAnother) {
  const QStringList antes = conEmpresa(kEmpresa);
  VCliente& v = abrirEditando();
  driver.answer(ui::vbOK);
  escribir(v, v.G1, "Empresa", "ACME");  // ACME has NORTE and SUR, no CENTRAL
  EXPECT_EQ(driver.prompts(), QStringList{"Ya existe el nombre : ACME"});
  EXPECT_EQ(conEmpresa(kEmpresa), antes);
  EXPECT_EQ(cuenta("Clientes", "Empresa = 'ACME'", {}), 2);
}

// The delete command checks the right itself: a forwarded click or a
// shortcut deletes nothing for a manager without it.
TEST_F(Renombre, ADeletionWithoutTheRightAsksNothingAndDeletesNothing) {
  nivel3("Marta");
  estado->GestorActual.PermBorrar = 0;
  const QStringList antes = conEmpresa(kEmpresa);
  VCliente& v = abrirEditando();
  EXPECT_FALSE(ui::CommandStore::shared().Item("BBORRAR").Enabled());
  driver.clearShown();
  v.bTnAction(0, "BBORRAR");
  EXPECT_TRUE(driver.boxes().isEmpty());
  EXPECT_TRUE(v.Loaded());
  EXPECT_EQ(conEmpresa(kEmpresa), antes);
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
  driver.clearShown();
  driver.answer(ui::vbOK);
  nuevo("BSEDEMAS", "'SUR");
  EXPECT_EQ(driver.prompts(), QStringList{"Ya existe el nombre : SUR"});
  EXPECT_EQ(cuenta("Clientes", "Empresa = 'Nueva SL'", {}), 2);
  // A new client of a company that exists is refused too, whatever its
  // branches (ACME has no CENTRAL).
  driver.clearShown();
  driver.answer(ui::vbOK);
  nuevo("BMASCLIENTES", "ACME'");
  EXPECT_EQ(driver.prompts(), QStringList{"Nombre Duplicado"});
  EXPECT_EQ(columna("SELECT Delegacion FROM Clientes WHERE Empresa = 'ACME' ORDER BY Delegacion", "Delegacion"),
            (QStringList{"NORTE", "SUR"}));
  EXPECT_EQ(cuenta("SecSeg", "Empresa = 'ACME'", {}), 2);
  // The window still shows the last client it made.
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Delegacion"), 2), "SUR");
}

// The main window's client tree over the current client of the shared state.
class MainWindowTree : public ui::Form {
public:
  MainWindowTree() : Form("VPrincipal") {
    Move(0, 0, 7000, 9000);
    T1.Move(120, 120, 6600, 8500);
  }
  // "caption value" of the nodes under a group node, after a fill.
  QStringList group(const QString& clave) {
    arbol.RellenarArbolCliente(true);
    QStringList out;
    for (const ui::Node& n : T1.Nodes(clave).childNodes()) out << n.Text();
    return out;
  }
  ui::TreeView T1{this, "T1"};
  ui::Timer TAlertas{this, "TAlertas"};
  ui::Image Im1{this, "Im1"};
  clients::ArbolCliente arbol{*this, T1, nullptr, TAlertas, Im1};
};

// What a client's phone and number fields hold and show on a new firm: the
// sample client of a new database holds "?" in every text field and 0 in its
// numbers; a client "Añadir Nuevo" makes takes each field's default, which is
// "0" for the standard profile's phones and figures. The main window's tree
// shows each as stored.
TEST_F(Edicion, ANewClientHoldsItsFieldsDefaultsAndTheSampleItsOwnAndTheTreeShowsEachAsStored) {
  ejecutar("DELETE FROM Clientes");
  ejecutar("DELETE FROM SecSeg");
  foundation::PrimerCliente();
  VCliente& v = abrirEditando();
  driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    v.setNewReg("Nueva SL'");
    f.Unload();
  });
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
  v.Unload();

  const struct {
    const char* empresa;
    const char* delegacion;
    const char* telefonos;  // Telefono1 to 3 and Fax
    const char* cifras;     // Empleados, Facturacion, Inversion, Descuentos
    QStringList tree4, tree5;
  } casos[] = {
      {"Primer Cliente", "MUESTRA", "?|?|?|?", "?|?|?|0", {"Tel1 ?", "Tel2 ?", "Tel3 ?"}, {"Fax ?", "ubicación ?"}},
      // The fax's place has no default of its own: "?".
      {"Nueva SL", "CENTRAL", "0|0|0|0", "0|0|0|0", {"Tel1 0", "Tel2 0", "Tel3 0"}, {"Fax 0", "ubicación ?"}},
  };
  MainWindowTree principal;
  principal.Show();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.empresa);
    QStringList telefonos, cifras;
    for (const char* col : {"Telefono1", "Telefono2", "Telefono3", "Fax"}) telefonos << valor(col, c.empresa, c.delegacion);
    for (const char* col : {"Empleados", "Facturacion", "Inversion", "Descuentos"})
      cifras << valor(col, c.empresa, c.delegacion);
    EXPECT_EQ(telefonos.join('|'), c.telefonos);
    EXPECT_EQ(cifras.join('|'), c.cifras);
    irA(c.empresa, c.delegacion);
    EXPECT_EQ(principal.group("P4"), c.tree4);
    EXPECT_EQ(principal.group("P5"), c.tree5);
  }
}

// After a new branch (or client) the upper grid shows the new client's
// general data, and the lower grid shows the group its line names, for the
// new client: never the general data under another group's name.
TEST_F(Edicion, AfterANewBranchEachGridShowsWhatItsCaptionNames) {
  VCliente& v = abrirEditando();
  const QString grupo = v.T1.Nodes("P4").Text();
  ASSERT_FALSE(grupo.isEmpty());
  struct Caso {
    const char* boton;
    QString respuesta, empresa, delegacion;
  };
  const Caso casos[] = {{"BSEDEMAS", "'SUR", kEmpresa, "SUR"}, {"BMASCLIENTES", "Nueva SL'", "Nueva SL", "CENTRAL"}};
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.boton);
    ASSERT_TRUE(driver.clickNode(v.T1, "P4"));
    driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
      v.setNewReg(c.respuesta);
      f.Unload();
    });
    ASSERT_TRUE(driver.clickCommand(v.cmdBar, c.boton));
    ASSERT_EQ(valor("Empresa", c.empresa, c.delegacion), c.empresa);
    EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), c.empresa);
    EXPECT_EQ(v.G1.CellText(fila(v.G1, "Delegacion"), 2), c.delegacion);
    ASSERT_EQ(v.T1.SelectedItem().Key(), "P4");
    EXPECT_EQ(v.Info.Text(), "Contenido del apartado " + grupo);
    EXPECT_TRUE(v.G2.Visible());
    // Every row of the lower grid is a field of that group (rows without a
    // field are the filler rows between positions).
    int campos = 0;
    for (int r = 1; r <= v.G2.Rows(); ++r) {
      const QString d = v.G2.CellText(r, "ColLWite");
      if (d.isEmpty()) continue;
      ++campos;
      EXPECT_EQ(LeerDato(d, 3), "4") << v.G2.CellText(r, "Label").toStdString();
    }
    EXPECT_GT(campos, 0);
    EXPECT_EQ(fila(v.G2, "Empresa"), 0);
    EXPECT_TRUE(v.Editable());
  }
}

TEST_F(Edicion, TheNewClientCommandPausesYieldingAndEndsItsProgressFull) {
  VCliente& v = abrirEditando();
  v.PausaNombresMs = 20;
  bool cedio = false;
  QTimer::singleShot(0, [&] { cedio = true; });
  driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    EXPECT_TRUE(cedio);
    EXPECT_TRUE(f.List.Visible());
    EXPECT_EQ(f.List.ListCount(), 3);  // the three companies, once each
    QStringList mostradas;  // in the list's order, case-blind
    for (int i = 0; i < f.List.ListCount(); ++i) mostradas << f.List.List(i);
    EXPECT_EQ(mostradas, QStringList({"ACME", QString::fromUtf8("Señor Uno"), QString::fromUtf8("Señor*Uno")}));
    EXPECT_EQ(v.Info.Value(), 100);
    EXPECT_EQ(v.Info.Text(), "Creando nuevo registro....");
    f.Unload();
  });
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
  EXPECT_EQ(driver.modalCount("FNStatico"), 1);
  EXPECT_EQ(v.Info.Value(), 0);
  EXPECT_EQ(cuenta("Clientes", "1 = 1", {}), 5);
}

// The dialog's wait leaves "Creando nuevo registro...." on the info line: a
// command that makes no client gives back what the line said before.
TEST_F(Edicion, ANewClientThatIsNotMadeLeavesTheInfoLineAsItWas) {
  VCliente& v = abrirEditando();
  const QString antes = v.Info.Text();
  ASSERT_NE(antes, "Creando nuevo registro....");
  struct Caso {
    const char* nombre;
    const char* boton;
    QString respuesta;  // "" closes the dialog without a name
    QString aviso;
  };
  const Caso casos[] = {
      {"no name given", "BMASCLIENTES", "", ""},
      {"a company that exists", "BMASCLIENTES", "ACME'", "Nombre Duplicado"},
      {"a branch that exists", "BSEDEMAS", "'CENTRAL", "Ya existe el nombre : CENTRAL"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    driver.clearShown();
    QString durante;
    driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
      durante = v.Info.Text();
      v.setNewReg(c.respuesta);
      f.Unload();
    });
    if (!c.aviso.isEmpty()) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.clickCommand(v.cmdBar, c.boton));
    EXPECT_EQ(durante, "Creando nuevo registro....");
    EXPECT_EQ(driver.prompts(), c.aviso.isEmpty() ? QStringList() : QStringList{c.aviso});
    EXPECT_EQ(v.Info.Text(), antes);
  }
  EXPECT_EQ(cuenta("Clientes", "1 = 1", {}), 5);
  // A client made: the line speaks of the new client's card.
  driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    v.setNewReg("Nueva SL'");
    f.Unload();
  });
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
  ASSERT_EQ(cuenta("Clientes", "1 = 1", {}), 6);
  EXPECT_NE(v.Info.Text(), "Creando nuevo registro....");
}

// A manager limited to his own clients (level 3) adds a client or relates
// his client to another: "Añadir Nuevo" and "Crear Relaciones" list only the
// companies of which he holds a client, and a name another manager's client
// has is still refused, by its name alone.
TEST_F(Edicion, AManagerLimitedToHisClientsListsOnlyHisCompaniesToAddOrRelate) {
  nivel3("Marta", 1);
  ejecutar("UPDATE SecSeg SET SGD00 = 'Luis'");
  ejecutar("UPDATE SecSeg SET SGD00 = 'Marta' WHERE Empresa = ? OR (Empresa = 'ACME' AND Delegacion = 'NORTE')",
           {base::Variant(kEmpresa)});
  VCliente& v = abrirEditando();
  QStringList listados;
  const auto listar = [&](const QString& respuesta) {
    driver.onModal<lookup::FNStatico>("FNStatico", [&, respuesta](lookup::FNStatico& f) {
      listados.clear();
      for (int i = 0; i < f.List.ListCount(); ++i) listados << f.List.List(i);
      v.setNewReg(respuesta);
      f.Unload();
    });
  };
  listar("");
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
  EXPECT_EQ(listados, (QStringList{"ACME", kEmpresa}));
  listar(QString::fromUtf8("Señor Uno'"));
  driver.clearShown();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BMASCLIENTES"));
  EXPECT_EQ(driver.prompts(), QStringList{"Nombre Duplicado"}) << "another manager's company, refused by its name";
  EXPECT_FALSE(listados.contains(kOtra));

  int relacion = -1;
  for (int i = 0; i < foundation::kFieldSlots && relacion < 0; ++i)
    if (LeerDato(estado->Perfil.DefCampos(i), 3) == "8" && LeerDato(estado->Perfil.DefCampos(i), 2) == "0") relacion = i;
  ASSERT_GE(relacion, 0);
  v.LwiteMenu = estado->Perfil.DefCampos(relacion);
  driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    listados.clear();
    for (int i = 0; i < f.List.ListCount(); ++i) listados << f.List.List(i);
    f.Unload();
  });
  v.bTnAction(0, "EDIT:NEW");
  EXPECT_EQ(driver.modalCount("FNStatico"), 3);
  EXPECT_EQ(listados, QStringList{"ACME"}) << "his other company alone, never his client's own";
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

// A manager limited to his own clients opens his branch of a company: under
// "Sedes" he sees only the branches that are his clients, and under
// "Relaciones" only the relations whose other side is his client. A node the
// tree listed while its client was his, which another workstation (a
// process of its own) then gave to another manager, shows nothing when
// clicked, and what is typed into one shown before is not stored.
TEST_F(Edicion, ARestrictedManagerReachesOnlyHisOwnBranchesAndRelatedClients) {
  auto& d = estado->Perfil.DefCampos;
  d(45) = CambiarDato(d(45), 13, "0");  // the branches' street, made editable
  d(45) = CambiarDato(d(45), 9, "1");
  const auto ajeno = [](const QString& empresa, const QString& delegacion) {
    return QString::fromUtf8("%1 (%2) no es un cliente suyo: no se muestran ni se guardan sus datos.")
        .arg(empresa, delegacion);
  };
  const QString norte = ajeno(kEmpresa, "NORTE"), acme = ajeno("ACME", "NORTE");
  const QString aOtro = QStringLiteral("UPDATE SecSeg SET SGD00 = 'Otro' WHERE Delegacion = 'NORTE'");
  const struct {
    const char* caso;
    const char* gestor;  // the sector manager of kEmpresa NORTE and ACME NORTE when the window opens
    QStringList sql;     // what another workstation does after the tree was built
    bool trasMostrar;    // and whether after the click, before the typing
    QStringList sedes, relaciones;  // the nodes listed
    QStringList dice;    // what the clicks (and the typing) say
    QString calle;       // kEmpresa NORTE's street afterwards
  } casos[] = {
      {"another manager's", "Otro", {}, false, {"9CENTRAL"}, {}, {}, "Avenida Norte 2"},
      {"nobody's", "?", {}, false, {"9CENTRAL"}, {}, {}, "Avenida Norte 2"},
      {"his own", "Marta", {}, false, {"9CENTRAL", "9NORTE"}, {"8ACMENORTE"}, {}, "Calle del Norte 3"},
      {"his, given to another manager before the click", "Marta", {aOtro}, false, {"9CENTRAL", "9NORTE"},
       {"8ACMENORTE"}, {acme, norte}, "Avenida Norte 2"},
      {"his, given to another manager while shown", "Marta", {aOtro}, true, {"9CENTRAL", "9NORTE"},
       {"8ACMENORTE"}, {norte}, "Avenida Norte 2"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    ejecutar("UPDATE Clientes SET Calle = 'Avenida Norte 2' WHERE Delegacion = 'NORTE'");
    ejecutar("UPDATE SecSeg SET SGD00 = ? WHERE Delegacion = 'NORTE'", {base::Variant(c.gestor)});
    nivel3("Marta", 1);
    VCliente& v = abrirEditando();
    EXPECT_EQ(hijos(v.T1, "P9"), c.sedes);
    EXPECT_EQ(hijos(v.T1, "P8"), c.relaciones);
    if (!c.sedes.contains("9NORTE")) {
      v.Unload();
      continue;
    }
    if (!c.trasMostrar) testsupport::runElsewhere(estado->RutaBase, c.sql);
    driver.clearShown();
    for (int i = 0; i < c.dice.size(); ++i) driver.answer(ui::vbOK);
    const bool seMuestra = c.dice.isEmpty() || c.trasMostrar;
    // The other side of a relation: shown, or nothing of it.
    v.T1.Nodes("P8").setExpanded(true);
    ASSERT_TRUE(driver.clickNode(v.T1, "8ACMENORTE"));
    EXPECT_EQ(v.G2.Rows() >= 3 ? v.G2.CellText(3, "Datos") : QString(), seMuestra ? "proveedor" : "");
    // The branch: shown and written, or nothing of it.
    v.T1.Nodes("P9").setExpanded(true);
    ASSERT_TRUE(driver.clickNode(v.T1, "9NORTE"));
    if (c.trasMostrar) testsupport::runElsewhere(estado->RutaBase, c.sql);
    const int calle = fila(v.G2, "Calle");
    EXPECT_EQ(calle > 0, seMuestra);
    if (calle > 0) escribir(v, v.G2, "Calle", "Calle del Norte 3");
    EXPECT_EQ(driver.prompts(), c.dice);
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
    EXPECT_EQ(valor("Calle", kEmpresa, "NORTE"), c.calle);
    EXPECT_EQ(valor("Calle"), "Calle Mayor 1");
    v.Unload();
  }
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

// The tree's pop-up follows item 1 of the node: contacts may be deleted
// there, branches never (they are clients: only "¡Borrar Cliente!" deletes
// one, with its question and its right).
TEST_F(Menus, ABranchIsNeverDeletedFromTheTree) {
  VCliente& v = abrirEditando();
  driver.dismissMenu();
  ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
  ASSERT_TRUE(driver.rightClickNode(v.T1, "2Luis"));
  ASSERT_EQ(menus().size(), 1);
  EXPECT_EQ(menus()[0].entries, QStringList{"EDIT:DELETE"});
  EXPECT_EQ(ui::CommandStore::shared().Item("EDIT:DELETE").Caption(), "Borrar Luis");
  const QString contactos = v.LwiteMenu;
  for (const char* sede : {"9NORTE", "9CENTRAL"}) {
    v.T1.Nodes("P9").setExpanded(true);
    ASSERT_TRUE(driver.clickNode(v.T1, sede));
    driver.clearShown();
    ASSERT_TRUE(driver.rightClickNode(v.T1, sede));
    EXPECT_TRUE(menus().isEmpty()) << sede;
    // A delete that reaches the window anyway (a pop-up opened elsewhere)
    // deletes no client row.
    for (const QString& lwite : {estado->Perfil.DefCampos(43), contactos}) {
      v.LwiteMenu = lwite;
      v.bTnAction(0, "EDIT:DELETE");
      EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(kEmpresa)}), 2) << sede;
      EXPECT_EQ(cuenta("PContactos", "Empresa = ? AND Delegacion = 'CENTRAL'", {base::Variant(kEmpresa)}), 3);
    }
  }
  EXPECT_TRUE(v.Loaded());
  EXPECT_EQ(v.G1.CellText(fila(v.G1, "Empresa"), 2), kEmpresa);
}

// A right-click on a contact offers that contact's deletion, whichever node
// was selected before, and the window shows the contact it names.
TEST_F(Menus, ARightClickOffersTheContactUnderThePointer) {
  VCliente& v = abrirEditando();
  ASSERT_TRUE(driver.clickNode(v.T1, "2Ana"));
  const QString anaEnG2 = v.G2.CellText(1, 2);
  driver.dismissMenu();
  ASSERT_TRUE(driver.rightClickNode(v.T1, "2Luis"));
  ASSERT_EQ(menus().size(), 1);
  EXPECT_EQ(menus()[0].entries, QStringList{"EDIT:DELETE"});
  EXPECT_EQ(ui::CommandStore::shared().Item("EDIT:DELETE").Caption(), "Borrar Luis");
  EXPECT_EQ(v.T1.SelectedItem().Key(), "2Luis");
  EXPECT_NE(v.G2.CellText(1, 2), anaEnG2);  // the grid shows Luis now, not Ana
}

// Every way the cursor gets into a cell of the card ends with what was typed
// stored, or refused with a message: the editor opened by a click or a
// double click (whose second click lands in the open editor), then typing
// at once, or after End, Home, Ctrl+A or a turn of the wheel; Enter stores,
// Escape stores nothing. Before that the editor shows what was typed where
// the cursor stood (a date picker: the date typed); a number is stored as
// shown, never rounded to what the field keeps.
TEST_F(Edicion, EveryWayIntoACellStoresWhatWasTypedOrRefusesIt) {
  using testsupport::Via;
  struct Caso {
    const char* campo;
    const char* nodo;      // the group or contact whose grid G2 shows; nullptr: G1
    const char* tecleado;
    QString sustituido, alFinal, alPrincipio;  // stored after each way; "" refused
    QString antes;
  };
  const Caso casos[] = {
      {"Descuentos", "P7", "12,5", "12,5", "", "", "12,5"},
      {"Descuentos", "P7", "-3", "-3", "", "-312,5", "12,5"},
      {"Descuentos", "P7", "0,00001", "", "", "", "12,5"},
      {"Descuentos", "P7", "12,599999999999999999999", "", "", "", "12,5"},
      {"Descuentos", "P7", "1.234,5", "1234,5", "", "", "12,5"},
      // Every digit a number field holds, none rounded; beyond it refused.
      {"Descuentos", "P7", "99999999999999,9999", "99999999999999,9999", "", "", "12,5"},
      {"Descuentos", "P7", "123456789012,3457", "123456789012,3457", "", "", "12,5"},
      {"Descuentos", "P7", "922337203685477,5807", "922337203685477,5807", "", "", "12,5"},
      {"Descuentos", "P7", "922337203685477,5808", "", "", "", "12,5"},
      {"Calle", nullptr, "Gran Via", "Gran Via", "Calle Mayor 1Gran Via", "Gran ViaCalle Mayor 1", "Calle Mayor 1"},
      {"Localidad", nullptr, "Mayorista", "Mayorista", "Tipo EmpresaMayorista", "MayoristaTipo Empresa",
       "Tipo Empresa"},
      {"Fecha", nullptr, "17/12/2026", "17/12/2026", "17/12/2026", "17/12/2026", "16/12/2020"},
      {"Fecha", nullptr, "29/02/2025", "", "", "", "16/12/2020"},
      {"Fecha", nullptr, "31/04/2026", "", "", "", "16/12/2020"},
      {"Fecha", nullptr, "05-03-2021", "05/03/2021", "05/03/2021", "05/03/2021", "16/12/2020"},
      {"Fecha", nullptr, "21.12.26", "21/12/2026", "21/12/2026", "21/12/2026", "16/12/2020"},
      {"Nacimiento", "2Luis", "20/04/1975", "20/04/1975", "20/04/1975", "20/04/1975", "15/03/1990"},
      {"Nacimiento", "2Luis", "31/04/1975", "", "", "", "15/03/1990"},
      {"Nacimiento", "2Luis", "31/04", "", "", "", "15/03/1990"},
      {"Fecha", nullptr, "01/01/2200", "", "", "", "16/12/2020"},
      {"Nacimiento", "2Luis", "01/01/2200", "", "", "", "15/03/1990"},
      // Backspace or Delete empties the part the cursor stands in; what is
      // typed after it goes into that part.
      {"Fecha", nullptr, "\b15", "15/12/2020", "16/12/2015", "15/12/2020", "16/12/2020"},
      {"Fecha", nullptr, "\x7f" "15", "15/12/2020", "16/12/2015", "15/12/2020", "16/12/2020"},
      {"Fecha", nullptr, "\b31/04/2026", "", "", "", "16/12/2020"},
  };
  const auto guardado = [&](const Caso& c) {
    return c.nodo && QString(c.nodo) == "2Luis"
               ? columna_("SELECT Nacimiento FROM PContactos WHERE PersContacto = 'Luis'", "Nacimiento", {})
               : valor(c.campo);
  };
  for (const Caso& c : casos) {
    for (const Via via : testsupport::kVias) {
      SCOPED_TRACE(testing::Message() << c.campo << " \"" << c.tecleado << "\" " << testsupport::nombreVia(via));
      ejecutar("UPDATE Clientes SET Descuentos = 12.5, Calle = 'Calle Mayor 1', Localidad = 'Tipo Empresa', "
               "Fecha = ? WHERE Empresa = ? AND Delegacion = 'CENTRAL'",
               {base::Variant(base::Date::fromParts(2020, 12, 16)), base::Variant(kEmpresa)});
      ejecutar("UPDATE PContactos SET Nacimiento = ? WHERE PersContacto = 'Luis'",
               {base::Variant(base::Date::fromParts(1990, 3, 15))});
      const QString esperado = testsupport::esperadoPorVia(via, c.sustituido, c.alFinal, c.alPrincipio, c.antes);
      VCliente& v = abrirEditando();
      ui::Grid& g = c.nodo ? v.G2 : v.G1;
      v.GridActivo = &g;
      if (c.nodo) ASSERT_TRUE(driver.clickNode(v.T1, c.nodo));
      const int r = fila(g, c.campo);
      ASSERT_GT(r, 0);
      driver.clearShown();
      ui::Control* editor = testsupport::teclearPorVia(
          driver, via, [&] { return driver.clickCell(g, r, 2); }, [&] { return driver.doubleClickCell(g, r, 2); },
          [&] { return v.EditorActivo; }, QString::fromUtf8(c.tecleado));
      ASSERT_TRUE(editor);
      // What the cell shows while it is edited.
      if (editor == &v.RT) {
        const QString antes = c.antes, tecleado = QString::fromUtf8(c.tecleado);
        EXPECT_EQ(v.RT.Text(), via == Via::Fin      ? antes + tecleado
                               : via == Via::Inicio ? tecleado + antes
                                                    : tecleado)
            << "the editor shows what was typed";
      } else if (editor == &v.DF && via != Via::Escape && !esperado.isEmpty()) {
        EXPECT_EQ(v.DF.Text(), esperado) << "the picker shows the date typed";
      }
      if (esperado.isEmpty()) driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.press(*editor, via == Via::Escape ? ui::vbKeyEscape : ui::vbKeyReturn));
      EXPECT_EQ(driver.boxes().size(), esperado.isEmpty() ? 1 : 0) << "refused with a message, stored without";
      EXPECT_EQ(guardado(c), esperado.isEmpty() ? c.antes : esperado);
      if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
      ventana.reset();
    }
  }
}

// A date typed on the card is read as typed: one that does not exist is
// refused with the card's date message and stores nothing (the picker would
// have made another date of it); a yearly date counts only its day and
// month, so 29 February is taken (kept in a leap year) and 31 February
// refused, while a plain date of 29/02/2026 is refused.
TEST_F(Edicion, ATypedDateThatDoesNotExistIsRefusedAndAYearly29FebruaryIsTaken) {
  const QString aviso = "El formato de fecha es incorrecto.";
  struct Caso {
    bool anual;           // Nacimiento of the contact Luis; else the client's Fecha
    const char* tecleado;
    const char* guardado;  // nullptr: refused, nothing stored; %1 the current year
    // The date the birthday and the client's date hold before it is typed
    // (kVacia: the empty date); nullptr: what the row above left.
    const char* antes = nullptr;
  };
  static const char kVacia[] = "01/01/2200";
  const Caso casos[] = {
      {true, "31/02/2026", nullptr},      {true, "31/04/2026", nullptr},      {true, "29/02", "29/02/2024"},
      {true, "15/03/1990", "15/03/1990"}, {true, "29/02/2028", "29/02/2028"}, {true, "00/03/2026", nullptr},
      // Typed with its year, a yearly date names that year, as in the
      // record editor; its day and month alone take the last leap year.
      {true, "29/02/2026", nullptr},      {true, "29/02/2025", nullptr},
      {false, "29/02/2026", nullptr},     {false, "29/02/2028", "29/02/2028"}, {false, "31/04/2026", nullptr},
      {false, "30/04/2026", "30/04/2026"},
      // "-" and "." separate the parts as "/" does; a two-digit year is of
      // this century up to 29.
      {false, "05-03-2021", "05/03/2021"}, {false, "21.12.2026", "21/12/2026"}, {false, "21-12-26", "21/12/2026"},
      {false, "31.04.2026", nullptr},      {true, "15-03-1990", "15/03/1990"}, {true, "29.02.2028", "29/02/2028"},
      // A year of two digits is this century up to 29, of one digit this
      // century once ended.
      {false, "21-12-29", "21/12/2029"},   {false, "21-12-30", "21/12/1930"},   {false, "1-1-7", "01/01/2007"},
      // An empty birthday takes the day typed in the current year, 1
      // January too: no day typed is the empty date.
      {true, "1-1", "01/01/%1", kVacia},     {true, "01/01", "01/01/%1", kVacia},  {true, "15-03", "15/03/%1", kVacia},
      {true, "31/04", nullptr, kVacia},
      // So does an empty date.
      {false, "1-1", "01/01/%1", kVacia},    {false, "15-03", "15/03/%1", kVacia},
      // The empty date typed in full is no date the field can hold: it
      // would empty it without a word.
      {false, "01/01/2200", nullptr, "16/12/2020"}, {true, "01/01/2200", nullptr, "15/03/1990"},
      {false, "01/01/2200", nullptr, kVacia},       {true, "01/01/2200", nullptr, kVacia},
      // A birthday that holds 29 February opens in a leap year; a day and
      // month typed over it are this year's, as on any other birthday.
      {true, "01/01", "01/01/%1", "29/02/2024"},    {true, "15/03", "15/03/%1", "29/02/2024"},
      {true, "29/02", "29/02/2024", "29/02/2024"},
  };
  VCliente* ventanaAbierta = &abrirEditando();
  const auto guardado = [&](bool anual) {
    return anual ? columna_("SELECT Nacimiento FROM PContactos WHERE PersContacto = 'Luis'", "Nacimiento", {})
                 : valor("Fecha");
  };
  for (const Caso& c : casos) {
    if (c.antes) {
      ventana.reset();
      base::Date d;
      ASSERT_TRUE(base::parseDate(c.antes, d)) << c.antes;
      ejecutar("UPDATE PContactos SET Nacimiento = ? WHERE PersContacto = 'Luis'", {base::Variant(d)});
      ejecutar("UPDATE Clientes SET Fecha = ? WHERE Empresa = ? AND Delegacion = 'CENTRAL'",
               {base::Variant(d), base::Variant(kEmpresa)});
      ventanaAbierta = &abrirEditando();
    }
    VCliente& v = *ventanaAbierta;
    const QString esperado =
        c.guardado ? QString(c.guardado).replace("%1", QString::number(v.Hoy.year())) : QString();
    ui::Grid& g = c.anual ? v.G2 : v.G1;
    v.GridActivo = &g;
    if (c.anual) {
      ASSERT_TRUE(driver.clickNode(v.T1, "2Luis"));
    }
    const int r = fila(g, c.anual ? "Nacimiento" : "Fecha");
    ASSERT_GT(r, 0) << c.tecleado;
    const QString antes = guardado(c.anual), celdaAntes = g.CellText(r, 2);
    driver.clearShown();
    ASSERT_TRUE(driver.clickCell(g, r, 2));
    ASSERT_EQ(v.EditorActivo, &v.DF);
    const base::Date abierto = v.DF.Value();
    if (c.antes == kVacia && c.anual) EXPECT_EQ(abierto.general(), base::Date::fromParts(v.Hoy.year(), 1, 1).general());
    if (!c.guardado) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.type(v.DF, c.tecleado));
    // While it names no date, the picker stays on the date it opened on.
    if (!c.guardado) EXPECT_EQ(v.DF.Value().general(), abierto.general()) << c.tecleado;
    ASSERT_TRUE(driver.press(v.DF, ui::vbKeyReturn));
    EXPECT_EQ(driver.prompts(), c.guardado ? QStringList() : QStringList{aviso}) << c.tecleado;
    EXPECT_EQ(guardado(c.anual), c.guardado ? esperado : antes) << c.tecleado;
    if (!c.guardado) {
      EXPECT_EQ(g.CellText(r, 2), celdaAntes) << c.tecleado;
    } else {
      EXPECT_TRUE(g.CellText(r, 2).startsWith(esperado.left(c.anual ? 5 : 10)))
          << c.tecleado << ": " << g.CellText(r, 2).toStdString();
    }
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
}

}  // namespace

namespace {

// A paste goes into the card's text editor as the clipboard's plain text;
// one with line breaks is refused in a one-line field ("Calle y Nr"), with
// the record editor's words, and taken in a memo ("Anotaciónes"). A line
// break that reaches a one-line field another way is refused when stored.
TEST_F(Edicion, APasteWithLineBreaksIsRefusedInAOneLineField) {
  const QString varias = QString::fromUtf8("El texto copiado tiene varias líneas y esta celda es de una sola: no se ha pegado.");
  struct Caso {
    const char* campo;
    const char* nodo;  // the group G2 shows; nullptr: G1
    QString pegado;
    QString guardado;  // "" refused: the value stays
  };
  const Caso casos[] = {
      {"Calle", nullptr, "Gran Via 2", "Gran Via 2"},
      {"Calle", nullptr, "Gran Via 2\r\nPiso 3", ""},
      {"Calle", nullptr, "Gran Via 2\nPiso 3", ""},
      {"Curiosidades", "P7", "Primera\nSegunda", "Primera\nSegunda"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.pegado.toStdString());
    ejecutar("UPDATE Clientes SET Calle = 'Calle Mayor 1', Curiosidades = 'Nada' WHERE Empresa = ? AND "
             "Delegacion = 'CENTRAL'",
             {base::Variant(kEmpresa)});
    VCliente& v = abrirEditando();
    ui::Grid& g = c.nodo ? v.G2 : v.G1;
    v.GridActivo = &g;
    if (c.nodo) ASSERT_TRUE(driver.clickNode(v.T1, c.nodo));
    const int r = fila(g, c.campo);
    ASSERT_GT(r, 0);
    driver.clearShown();
    ASSERT_TRUE(driver.clickCell(g, r, 2));
    ASSERT_TRUE(v.RT.Visible());
    ui::Clipboard::SetText(c.pegado);
    if (c.guardado.isEmpty()) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.press(v.RT, 'V', ui::vbCtrlMask));
    EXPECT_EQ(driver.prompts(), c.guardado.isEmpty() ? QStringList{varias} : QStringList());
    EXPECT_EQ(v.RT.Text().contains('\n') || v.RT.Text().contains('\r'), !c.guardado.isEmpty() && c.nodo != nullptr);
    // Enter ends a one-line field; a memo ends with Tab.
    ASSERT_TRUE(driver.press(v.RT, c.nodo ? ui::vbKeyTab : ui::vbKeyReturn));
    QString ahora = valor(c.campo);
    ahora.replace("\r\n", "\n");
    EXPECT_EQ(ahora, c.guardado.isEmpty() ? QString("Calle Mayor 1") : c.guardado);
    ventana.reset();
  }

  // A line break put there some other way (a drop) is refused at the store.
  VCliente& v = abrirEditando();
  const int r = fila(v.G1, "Calle");
  ASSERT_TRUE(driver.clickCell(v.G1, r, 2));
  v.RT.setText("Gran Via 2\nPiso 3");
  driver.clearShown();
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
  EXPECT_EQ(driver.prompts(), QStringList{varias});
  EXPECT_EQ(valor("Calle"), "Calle Mayor 1");
}

}  // namespace

namespace {

// Every sign typed key by key into the card's text field and into the
// company name is stored as typed, or refused with its reason: a key's code
// comes from the key, so "&" or "(" never ends the edit as Up or Down would
// and the next field is never reached.
TEST_F(Edicion, EverySignTypedIsStoredAsTypedOrRefusedWithItsReason) {
  const QString comilla = "Este texto no puede llevar el signo '.";
  const QString clave = "Este campo no admite simbolos especiales como \\/:*?<>|";
  VCliente& v = abrirEditando();
  QString empresa = kEmpresa;
  int vuelta = 0;
  for (const QString& signo : testsupport::signosTecleados()) {
    SCOPED_TRACE(signo.toStdString());
    const QString tecleado = "A" + signo + "B";
    // Each company name a new one ("AñB" and "AÑB" are one name).
    const QString nombre = tecleado + QString::number(++vuelta);
    // Calle: a plain text, the next field untouched.
    const QString siguiente = valor("CodPostal", empresa);
    driver.clearShown();
    if (signo == "'") driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, "Calle"), 2));
    ASSERT_TRUE(driver.type(v.RT, tecleado));
    EXPECT_EQ(v.EditorActivo, &v.RT) << "the edit is still open";
    ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
    EXPECT_EQ(driver.prompts(), signo == "'" ? QStringList{comilla} : QStringList());
    EXPECT_EQ(valor("Calle", empresa), signo == "'" ? QString("AB") : tecleado);
    EXPECT_EQ(valor("CodPostal", empresa), siguiente);
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);

    // Empresa: the client's key, whose rule refuses some signs whole.
    const bool reservado = QString("/\\*?<>|:").contains(signo);
    driver.clearShown();
    if (signo == "'" || reservado) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.clickCell(v.G1, fila(v.G1, "Empresa"), 2));
    ASSERT_TRUE(v.RT.Visible());
    ASSERT_TRUE(driver.type(v.RT, nombre));
    ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
    const QString nueva = signo == "'" ? "AB" + QString::number(vuelta) : nombre;
    if (reservado) {
      EXPECT_EQ(driver.prompts(), QStringList{clave});
    } else {
      EXPECT_EQ(driver.prompts(), signo == "'" ? QStringList{comilla} : QStringList());
      if (nueva != empresa) {
        EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(empresa)}), 0) << "renamed whole";
        empresa = nueva;
      }
    }
    EXPECT_EQ(valor("Calle", empresa), signo == "'" ? QString("AB") : tecleado) << "the client under its key";
    if (signo == "&") {
      EXPECT_EQ(ui::CommandStore::shared().Item("BSEDEMAS").Caption(), QString::fromUtf8("Añadir Sede a A&&B") +
                                                                           QString::number(vuelta))
          << "the company's sign shows in the command, not as its access key";
    }
    EXPECT_EQ(cuenta("Clientes", "Empresa = ?", {base::Variant(empresa)}), 2) << "both branches";
    if (v.EditorActivo && v.EditorActivo->Visible()) driver.press(*v.EditorActivo, ui::vbKeyEscape);
  }
}

}  // namespace
