// The client card filled from the profile's fields and the current client:
// rows in the order of their positions, each value dressed by its field's
// type, read back through the test driver; fields that cannot be shown are
// left off and reported without stopping the fill.
#include "clients/fichacliente.h"
#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "tests/clients/campos_prueba.h"
#include "tests/foundation/basedatos_prueba.h"

#include <QStringList>
#include <gtest/gtest.h>

namespace {

using foundation::app;
using pruebas::Def;
using pruebas::descriptor;

// A window with one grid, prepared once in the constructor and then filled as often as a test
// likes. The 6495 twips given to the grid are not arbitrary: the width expected of the value
// column is worked out from them.
class VentanaFicha : public ui::Form {
public:
  VentanaFicha() : Form("VPrincipal") {
    Move(0, 0, 7000, 6000);
    G1.Move(120, 120, 6495, 5500);
    clients::PrepararGridFicha(G1);
  }
  ui::Grid G1{this, "G1"};
};

// Sets up what the fill reads besides its arguments: the field descriptors and the caption colour
// held in app(), and the current record of RsClientes. A test describes its fields in DefCampos,
// stores a client with cliente(), calls RellenarFichaCliente and then inspects the grid and the
// list of problems it returns.
class FichaCliente : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    // Every slot gets a value that yields neither a row nor a problem, so only the slots a test
    // fills itself count towards the rows and reports it expects.
    for (int n = 0; n < foundation::kFieldSlots; ++n) app().Perfil.DefCampos(n) = "255";
    // Gives each test the same starting colour, as one of them sets its own.
    app().Preferencias.ColorSeleccion = base::Variant(qint32(clients::kColorRotuloPorDefecto));
  }
  // A client table with these text columns and one client holding the values.
  void cliente(const QStringList& columnas, const db::Params& valores) {
    db::TableDef t = estado->BaseDatos.CreateTableDef("Clientes");
    // The name decides the type: a column called Alta is created as a date, the rest as text. A
    // test that needs a real date value rather than text that looks like one must use that name.
    for (const QString& c : columnas)
      t.Fields().Append(t.CreateField(c, c == "Alta" ? db::dbDate : db::dbText));
    estado->BaseDatos.TableDefs().Append(t);
    QStringList marcas;
    // One placeholder for each column, so three columns give VALUES (?,?,?); the values must come
    // in the same number and order as the columns.
    for (int i = 0; i < columnas.size(); ++i) marcas << "?";
    ejecutar("INSERT INTO Clientes (" + columnas.join(',') + ") VALUES (" + marcas.join(',') + ")", valores);
    // Opened after the insert so that the recordset includes the new client and stands on it,
    // which makes it the current client for the fill.
    estado->RsClientes = estado->BaseDatos.OpenRecordset("Clientes", db::dbOpenDynaset);
  }
  QStringList columnaFicha(const QString& clave) {
    QStringList out;
    // Grid rows count from 1, so the last one is Rows() itself.
    for (int r = 1; r <= v.G1.Rows(); ++r) out << v.G1.CellText(r, clave);
    return out;
  }

  VentanaFicha v;
  // A fixed today, passed to the fill, keeps the expected day counts independent of the clock.
  const base::Date hoy = base::Date::fromParts(2026, 3, 3);
};

TEST_F(FichaCliente, RowsFollowPositionsAndCarryTheirDescriptors) {
  cliente({"Empresa", "Delegacion", "Notas", "Telefono", "Fax", "Oculto", "Web", "Correo"},
          {"ACME", "Central", "Una nota", "912345678", "", "no", "www.acme.es", "info@acme.es"});
  // Slot numbers are deliberately out of step with positions: slots 20, 7, 8, 5 and 42 must come
  // out in that order. Slots 30 and 31 both claim position 3, but neither gives a row, one for its
  // principal of 0 and the other for its group. Positions 3 and 5 therefore stay empty, and the
  // rows close up without gaps or reports.
  auto& d = app().Perfil.DefCampos;
  d(20) = descriptor({.posicion = 0, .columna = "Empresa", .rotulo = "Empresa", .empresa = true});
  d(5) = descriptor({.posicion = 4, .columna = "Telefono", .rotulo = "Teléfono"});
  d(7) = descriptor({.posicion = 1, .columna = "Delegacion", .rotulo = "Delegación", .delegacion = true});
  d(8) = descriptor({.posicion = 2, .tipo = "2", .columna = "Notas", .rotulo = "Notas"});
  d(30) = descriptor({.posicion = 3, .principal = "0", .columna = "Oculto", .rotulo = "Oculto"});
  d(31) = descriptor({.posicion = 3, .grupo = "1", .columna = "Oculto", .rotulo = "Otro grupo"});
  d(40) = descriptor({.posicion = 5, .columna = "Fax", .rotulo = "Fax"});  // empty value: no row
  d(41) = descriptor({.posicion = 6, .tipo = "8", .columna = "Web", .rotulo = "Web"});
  d(42) = descriptor({.posicion = 6, .tipo = "7", .columna = "Correo", .rotulo = "Correo"});  // same place, wins
  app().Preferencias.ColorSeleccion = base::Variant(qint32(0x00FFCC));

  EXPECT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());

  ui::Grid& g = v.G1;
  ASSERT_EQ(g.Columns(), 3);
  EXPECT_EQ(g.ColumnKey(1), "Label");
  EXPECT_EQ(g.ColumnKey(2), "Datos");
  EXPECT_EQ(g.ColumnKey(3), "ColLWite");
  EXPECT_EQ(g.ColumnWidth(1), 150);
  EXPECT_EQ(g.ColumnWidth(2), 263);  // 6495 twips at 15 a pixel, less 170
  EXPECT_FALSE(g.ColumnVisible(3));
  EXPECT_TRUE(g.Redraw());

  EXPECT_EQ(columnaFicha("Label"), (QStringList{"Empresa", "Delegación", "Notas", "Teléfono", "Correo"}));
  EXPECT_EQ(columnaFicha("Datos"), (QStringList{"ACME", "Central", "Una nota", "912345678", "info@acme.es"}));
  // The hidden third column keeps the whole descriptor of the field, so each row can be traced
  // back to the field it came from.
  EXPECT_EQ(columnaFicha("ColLWite"), (QStringList{d(20), d(7), d(8), d(5), d(42)}));

  const auto rotulo = [&](int r) { return driver.cell(g, r, 1); };
  const auto valor = [&](int r) { return driver.cell(g, r, 2); };
  // The company row has a bold 10 point caption and the branch row a plain one of the same size
  // with a coloured value; both values are 9 point. Row 4 stands for an ordinary field, at 8 point
  // in both cells.
  EXPECT_EQ(rotulo(1).font, (ui::Font{"Verdana", 10, true}));
  EXPECT_EQ(valor(1).font, (ui::Font{"Verdana", 9}));
  EXPECT_EQ(valor(1).foreColor, -1);
  EXPECT_EQ(rotulo(2).font, (ui::Font{"Verdana", 10}));
  EXPECT_EQ(valor(2).font, (ui::Font{"Verdana", 9}));
  EXPECT_EQ(valor(2).foreColor, 0xC000);
  EXPECT_EQ(rotulo(4).font, (ui::Font{"Verdana", 8}));
  EXPECT_EQ(valor(4).font, (ui::Font{"Verdana", 8}));
  for (int r = 1; r <= g.Rows(); ++r) {
    EXPECT_EQ(rotulo(r).backColor, 0x00FFCC) << r;
    EXPECT_EQ(valor(r).backColor, ui::vbWhite) << r;
    EXPECT_EQ(rotulo(r).alignment, 0x18012) << r;
    // The hidden column is left without the alignment given to the two visible ones.
    EXPECT_EQ(driver.cell(g, r, 3).alignment, 0) << r;
  }
  EXPECT_EQ(valor(4).alignment, 0x18010);
  EXPECT_EQ(g.RowHeight(3), 76);  // a one-line memo
  EXPECT_EQ(g.RowHeight(4), 19);
}

TEST_F(FichaCliente, ValuesAreDressedByFieldType) {
  // One field with its expected cell. The defaults describe a plain cell, where -1 means no icon
  // or no colour of its own, so a case spells out just what differs.
  struct Caso {
    const char* tipo;
    const char* simbolo;
    base::Variant valor;
    QString texto;
    int icono = -1;
    bool negrita = false, subrayado = false;
    int color = -1;
  };
  // Dates show day and month with the days left until the next anniversary, counted from 3 March
  // 2026: 15/03 is 12 days away, while 02/03 has just passed and is 364 days away. On the day
  // itself there is no count, but bold type and a colour. A date still to come, such as
  // 01/01/2200, gives 00/00 without an icon. Type 5 joins value and symbol with a space, which
  // remains when the symbol is empty. Type 4 shows its state by icon alone, and an empty value
  // counts as unmarked.
  const QList<Caso> casos = {
      {"5", "€", "1500", "1500 €"},
      {"5", "", "7", "7 "},
      {"4", "", "1", " ", clients::kImagenMarcada},
      {"4", "", "0", " ", clients::kImagenVacia},
      {"4", "", "", " ", clients::kImagenVacia},
      {"6", "", "15/03/1980", "15/03   ->  12 D", clients::kImagenFechaAnual},
      {"6", "", "02/03/1990", "02/03   ->  364 D", clients::kImagenFechaAnual},
      {"6", "", "04/03/1990", "04/03   ->  1 D", clients::kImagenFechaAnual},
      {"6", "", "01/01/2200", "00/00"},
      {"7", "", "ana@ejemplo.es", "ana@ejemplo.es", -1, false, true, clients::kColorEnlace},
      {"6", "", base::Date::fromParts(1975, 3, 3), "03/03", clients::kImagenFechaAnual, true, false,
       clients::kColorHoy},
      {"7", "", "sin arroba", "sin arroba", -1, false, true, clients::kColorEnlace},
      {"8", "", "www.ejemplo.es", "www.ejemplo.es", -1, false, true, clients::kColorEnlace},
      {"32", "", "Madrid", "Madrid"},
      {"0", "", "01/01/2200", "01/01/2200"},
  };
  QStringList columnas;
  db::Params valores;
  for (int i = 0; i < casos.size(); ++i) {
    // Each case has its own column, named by its index, except a date value, which needs the Alta
    // column. Only one case can hold a date value, since a second would repeat the column name.
    const QString col = casos[i].valor.type() == base::VarType::Date ? "Alta" : "C" + QString::number(i);
    columnas << col;
    valores << casos[i].valor;
    // The position equals the index, so case i is expected in row i + 1.
    app().Perfil.DefCampos(i) = descriptor(
        {.posicion = i, .tipo = casos[i].tipo, .columna = col, .rotulo = "R" + QString::number(i),
         .simbolo = QString::fromUtf8(casos[i].simbolo)});
  }
  cliente(columnas, valores);

  EXPECT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());

  // Stops here if a row is missing, because the loop below would then compare cases with the wrong
  // rows.
  ASSERT_EQ(v.G1.Rows(), casos.size());
  for (int i = 0; i < casos.size(); ++i) {
    const Caso& c = casos[i];
    const auto celda = driver.cell(v.G1, i + 1, 2);
    SCOPED_TRACE(c.texto.toStdString());
    EXPECT_EQ(celda.text, c.texto);
    EXPECT_EQ(celda.icon, c.icono);
    EXPECT_EQ(celda.font, (ui::Font{"Verdana", 8, c.negrita, false, c.subrayado}));
    EXPECT_EQ(celda.foreColor, c.color);
    EXPECT_EQ(celda.alignment, 0x18010);
  }
}

TEST_F(FichaCliente, ABadFieldIsLeftOffAndReportedOnceAndTheFillGoesOn) {
  cliente({"Nombre", "Fax", "Aniversario", "Casilla"},
          {"ACME", base::Variant::null(), "pronto", base::Variant::null()});
  auto& d = app().Perfil.DefCampos;
  d(0) = descriptor({.posicion = 0, .columna = "NoExiste", .rotulo = "Sin columna"});
  d(1) = descriptor({.posicion = 1, .columna = "Fax", .rotulo = "Fax"});
  d(2) = descriptor({.posicion = 2, .tipo = "x", .columna = "Nombre", .rotulo = "Tipo malo"});
  // The good descriptor is preceded by a first part of 300 characters, which makes the field
  // unusable although the rest is well formed.
  d(3) = QString(300, 'a') + "," + descriptor({.posicion = 3, .columna = "Nombre", .rotulo = "Largo"});
  // The text "pronto" cannot be read as a date, so this field is reported, whereas the null in the
  // next slot, also of type 6, gives an empty row.
  d(4) = descriptor({.posicion = 4, .tipo = "6", .columna = "Aniversario", .rotulo = "Aniversario"});
  d(5) = descriptor({.posicion = 5, .tipo = "6", .columna = "Fax", .rotulo = "Fecha nula"});
  d(6) = descriptor({.posicion = 6, .tipo = "4", .columna = "Casilla", .rotulo = "Casilla nula"});
  // Comes after all the bad fields, so its row proves that the fill carried on past them.
  d(7) = descriptor({.posicion = 7, .columna = "Nombre", .rotulo = "Nombre"});

  const QStringList problemas = clients::RellenarFichaCliente(v.G1, nullptr, hoy);

  // The four that cannot be shown; the fields without a value are shown
  // empty and are nothing to report.
  EXPECT_EQ(problemas.size(), 4) << problemas.join('\n').toStdString();
  EXPECT_EQ(columnaFicha("Label"), (QStringList{"Fax", "Fecha nula", "Casilla nula", "Nombre"}));
  // A null keeps its row with an empty value, unlike the empty string of the first test, which
  // drops the row of a text field.
  EXPECT_EQ(v.G1.CellText(1, "Datos"), "");
  EXPECT_EQ(v.G1.CellText(2, "Datos"), "");
  EXPECT_EQ(driver.cell(v.G1, 3, 2).icon, clients::kImagenVacia);
  EXPECT_EQ(v.G1.CellText(4, "Datos"), "ACME");
  // Drawing must be on again even after a fill that had problems.
  EXPECT_TRUE(v.G1.Redraw());
}

TEST_F(FichaCliente, WithoutACurrentClientOrShownFieldsTheCardIsEmpty) {
  cliente({"Nombre"}, {"ACME"});
  app().Perfil.DefCampos(0) = descriptor({.posicion = 0, .columna = "Nombre", .rotulo = "Nombre"});
  estado->RsClientes.MoveNext();  // past the only client

  // Having no current client is itself reported, once, and leaves no rows.
  EXPECT_EQ(clients::RellenarFichaCliente(v.G1, nullptr, hoy).size(), 1);
  EXPECT_EQ(v.G1.Rows(), 0);

  // Back on a valid client, so that the hidden field is the only reason for the empty card. This
  // is a normal outcome and is not reported.
  estado->RsClientes.MoveFirst();
  app().Perfil.DefCampos(0) = descriptor({.posicion = 0, .principal = "0", .columna = "Nombre", .rotulo = "Nombre"});
  EXPECT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());
  EXPECT_EQ(v.G1.Columns(), 3);
  EXPECT_EQ(v.G1.Rows(), 0);
}

// The card is refilled on the same grid at every switch: nothing of the
// client, the profile or the width it was filled for before stays.
TEST_F(FichaCliente, ARefillShowsTheNewClientTheNewProfileAndTheNewWidth) {
  cliente({"Nombre", "Fax", "Alta"}, {"ACME", "915550000", base::Date::fromParts(1975, 3, 3)});
  ejecutar("INSERT INTO Clientes (Nombre, Fax, Alta) VALUES (?, ?, ?)",
           {"Beta", "", base::Date::fromParts(1990, 3, 4)});
  // Reopened to take in the second client; it starts on ACME again, and MoveNext later leads to
  // Beta.
  estado->RsClientes = estado->BaseDatos.OpenRecordset("Clientes", db::dbOpenDynaset);
  auto& d = app().Perfil.DefCampos;
  d(0) = descriptor({.posicion = 0, .columna = "Nombre", .rotulo = "Nombre"});
  d(1) = descriptor({.posicion = 1, .columna = "Fax", .rotulo = "Fax"});
  d(2) = descriptor({.posicion = 2, .tipo = "6", .columna = "Alta", .rotulo = "Alta"});

  ASSERT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());
  ASSERT_EQ(columnaFicha("Datos"), (QStringList{"ACME", "915550000", "03/03"}));
  EXPECT_EQ(driver.cell(v.G1, 3, 2).font, (ui::Font{"Verdana", 8, true}));
  EXPECT_EQ(driver.cell(v.G1, 3, 2).foreColor, clients::kColorHoy);

  estado->RsClientes.MoveNext();
  ASSERT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());
  // Beta has an empty Fax, so that row goes and Alta moves up from row 3 to row 2.
  EXPECT_EQ(columnaFicha("Label"), (QStringList{"Nombre", "Alta"}));
  EXPECT_EQ(columnaFicha("Datos"), (QStringList{"Beta", "04/03   ->  1 D"}));
  EXPECT_EQ(columnaFicha("ColLWite"), (QStringList{d(0), d(2)}));
  const auto alta = driver.cell(v.G1, 2, 2);
  // For ACME the date fell on today and was bold and coloured; for Beta it is one day off, so
  // neither may remain.
  EXPECT_EQ(alta.font, (ui::Font{"Verdana", 8}));
  EXPECT_EQ(alta.foreColor, -1);
  EXPECT_EQ(alta.icon, clients::kImagenFechaAnual);
  EXPECT_EQ(driver.cell(v.G1, 2, 1).font, (ui::Font{"Verdana", 8}));

  // Another caption and place in the profile, and a wider grid.
  d(0) = descriptor({.posicion = 3, .columna = "Nombre", .rotulo = "Razón social"});
  // PrepararGridFicha is not called again, so the refill has to adapt the columns to the new
  // width. The caption column stays at 150 and the value column takes the extra 100 pixels.
  v.G1.Move(120, 120, 7995, 5500);
  ASSERT_TRUE(clients::RellenarFichaCliente(v.G1, nullptr, hoy).isEmpty());
  // Position 3 now puts the renamed field after Alta, which is still at 2.
  EXPECT_EQ(columnaFicha("Label"), (QStringList{"Alta", "Razón social"}));
  EXPECT_EQ(columnaFicha("ColLWite"), (QStringList{d(2), d(0)}));
  EXPECT_EQ(v.G1.ColumnWidth(1), 150);
  EXPECT_EQ(v.G1.ColumnWidth(2), 363);  // 7995 twips at 15 a pixel, less 170
  EXPECT_FALSE(v.G1.ColumnVisible(3));
}

}  // namespace
