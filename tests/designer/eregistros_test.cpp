// The record editor on a tab with a column of every type: what it shows for
// a stored entry and for a new one, editing in place and storing, the
// checks before anything is written, the calendar items that follow a
// store, the list pop-up, and dependent dates that stop on a cycle.
#include "designer/eregistros.h"

#include "clientwindow/clientstore.h"

#include "foundation/abrirbase.h"
#include "foundation/ficherodanado.h"
#include "foundation/preferencias.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "platform/base/testing/clock.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/recordgrid.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/clientjobs.h"
#include "tests/support/otropuesto.h"
#include "tests/support/signos.h"
#include "tests/support/viaseditor.h"

#include <limits>
#include <QAbstractItemView>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QScrollBar>
#include <QTest>
#include <sqlite3.h>

namespace {

using foundation::AperturaRegistro;
using foundation::AvisoOutlook;
using ui::testing::Driver;

// The instant the tests that read the year or the day hold the clock at: a
// yearly date is stored in the year of "today", which must not change
// between the editor's reading and the test's (a run across New Year's
// midnight). Not a leap year, so that 29 February goes to an earlier one.
const QDateTime kHeldToday(QDate(2027, 6, 15), QTime(10, 0));

// The main window as far as the editor reaches it: its size, the Outlook
// timer and the borrowed bar's mark.
class Principal : public foundation::VentanaPrincipal {
public:
  ui::Form& Ventana() override { return ventana; }
  ui::Timer& OutlookCheck() override { return timer; }
  ui::ComboBox& C() override { return combo; }
  ui::ListBox& VerMucho() override { return lista; }
  ui::ListBox& LEmpresa() override { return lista; }
  QString CmdBarTag() const override { return marca; }
  void setCmdBarTag(const QString& tag) override { marca = tag; }
  ui::Form ventana{"VPrincipal"};
  ui::Timer timer{&ventana, "OutlookCheck"};
  ui::ComboBox combo{&ventana, "C"};
  ui::ListBox lista{&ventana, "L"};
  QString marca;
};

// Rows of tab (0, 0) "Visitas", by column number.
enum Fila { kFecha, kTexto, kMemo, kLista, kNumero, kCodigo, kDocs, kCasilla, kAnual, kAviso, kProducto0, kProducto1 };

class ERegistrosTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    foundation::AbrirBase(false);
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('O''Brien', 'Central')");
    estado->RsClientes = estado->BaseDatos.OpenRecordset(
        "SELECT * FROM Clientes WHERE Empresa = ?", db::dbOpenDynaset, {QStringLiteral("O'Brien")});
    estado->VPrincipal = &principal;
    estado->Preferencias.Jornada = QStringLiteral("08:00");
    estado->Preferencias.AcOutlook = 1;
    foundation::windowTable().ModificarAvisoOutlook = [this](const AvisoOutlook& a) { avisos << a; };
    ui::CommandStore& store = ui::CommandStore::shared();
    for (const char* clave : {"EDIT:NEW", "EDIT:DELETE", "EDIT:NEWDELETE"})
      if (!store.find(clave)) store.Add(clave, clave).setTag(QString::fromUtf8("Añadir/Quitar entradas en"));
    if (!store.findBar("VERMEDIT")) store.AddBar("VERMEDIT").Add("EDIT:NEW").Add("EDIT:DELETE").Add("EDIT:NEWDELETE");

    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 1;
    p.DefSectores(0) = ",1,1,Ventas";
    struct Col {
      quint8 tipo;
      const char* nombres;
      const char* param;
      db::DataType campo;
    } columnas[] = {
        {0, "Fecha,Fecha", "0,0,1,,0,+0", db::dbDate},
        {1, "Asunto,Asunto", "3,?,?", db::dbText},
        {2, "Notas,Notas", "3,?,?", db::dbMemo},
        {30, "Estado,Estado", "3,0,2,?,,,EstadoLista-Estado,1,0", db::dbText},
        {5, "Importe,Importe", ",0,1,3,,0,0", db::dbCurrency},
        {5, "Ref,Ref", "AB,1,1,3,,0,0", db::dbCurrency},
        {255, "Docs,Docs", "0,1,1,1", db::dbText},
        {4, "Hecho,Hecho", "0,0", db::dbText},
        {6, "Aniversario,Aniversario", "3,0", db::dbDate},
        {0, "Aviso,Aviso", "0,1,1,Fecha,1,+7", db::dbDate},
        {30, "Familia,Familia", "0,1,0,?,Products1,Level0,000000,1,0", db::dbText},
        {30, "Producto,Producto", "0,1,0,?,Products1,Level1,000001,1,0", db::dbText},
    };
    p.DefApartados(0, 0) = QStringLiteral(",1,%1,Visitas,Visitas").arg(std::size(columnas));
    db::TableDef t = estado->BaseDatos.CreateTableDef("Visitas");
    t.Fields().Append(t.CreateField("Empresa", db::dbText));
    t.Fields().Append(t.CreateField("Delegacion", db::dbText));
    for (size_t c = 0; c < std::size(columnas); ++c) {
      p.TipoColumnas(0, 0, int(c)) = columnas[c].tipo;
      p.NombreColumnas(0, 0, int(c)) = QString::fromUtf8(columnas[c].nombres);
      p.ParamColumnas(0, 0, int(c)) = QString::fromUtf8(columnas[c].param);
      p.DefColumnas(0, 0, int(c)) = "1,0,1000";
      t.Fields().Append(t.CreateField(QString::fromUtf8(columnas[c].nombres).section(',', 1), columnas[c].campo));
    }
    estado->BaseDatos.TableDefs().Append(t);
    tabla("EstadoLista", {{"Estado", db::dbText}});
    ejecutar("INSERT INTO EstadoLista VALUES ('Abierto')");
    ejecutar("INSERT INTO EstadoLista VALUES ('Cerrado')");
    tabla("Products1", {{"Level0", db::dbText}, {"Level1", db::dbText}});
    for (const char* par : {"A,A1", "A,A2", "B,B1"})
      ejecutar("INSERT INTO Products1 VALUES (?, ?)",
               {QString(par).section(',', 0, 0), QString(par).section(',', 1)});
  }
  void TearDown() override {
    foundation::windowTable() = {};
    estado->VPrincipal = nullptr;
  }

  qint64 registro(const QString& fecha, const QString& aviso = "20/12/2026 09:00:05") {
    ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Asunto, Notas, Estado, Importe, Ref, Docs, Hecho, "
             "Aniversario, Aviso, Familia, Producto) VALUES ('O''Brien', 'Central', ?, 'Llamar', 'Nota', "
             "'Cerrado', 12.5, 42, '?', '1', ?, ?, 'A', 'A2')",
             {base::Variant(fecha_(fecha)), base::Variant(fecha_("25/12/1990")), base::Variant(fecha_(aviso))});
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM Visitas ORDER BY Fecha DESC", db::dbOpenDynaset);
    rs.FindFirst("Fecha = ?", {base::Variant(fecha_(fecha))});
    return rs.RowId();
  }
  static base::Date fecha_(const QString& texto) {
    base::Date d;
    base::parseDate(texto, d);
    return d;
  }
  QString guardado(const QString& campo, qint64 clave) {
    db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM Visitas WHERE rowid = ?", db::dbOpenSnapshot,
                                                       {base::Variant(double(clave))});
    return rs.EOF() ? QStringLiteral("<none>") : rs[campo].Value().text();
  }
  // Opens the editor as the record grid does and lets `uso` drive it.
  // With `cliente`, the client as the grid read it; without, the editor
  // reads the current client as it opens.
  void abrir(std::optional<qint64> clave, const std::function<void(designer::ERegistros&)>& uso, int nivel = 2,
             std::optional<AperturaRegistro::Cliente> cliente = std::nullopt) {
    driver.onModal<designer::ERegistros>("ERegistros", [&](designer::ERegistros& w) {
      uso(w);
      if (w.Loaded()) w.Unload();
    });
    AperturaRegistro a;
    a.clave = clave;
    a.nivel = nivel;
    a.cliente = cliente;
    a.guardado = [this](qint64 k) { guardados << k; };
    designer::MostrarERegistros(a);
  }
  QString ultimoAviso() { return testsupport::ultimoAviso(driver); }
  // Presses Aceptar on a new entry whose client another workstation touched:
  // the notice given (none when empty), and the editor closed only when the
  // entry was stored.
  void aceptarTrasOtroPuesto(designer::ERegistros& w, const QString& aviso, bool seGuarda) {
    if (!aviso.isEmpty()) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    if (aviso.isEmpty())
      EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();
    else
      EXPECT_EQ(ultimoAviso(), aviso);
    EXPECT_EQ(w.Loaded(), !seGuarda);
  }
  // Opens the row's date editor (`editor`, made at its first use), types
  // `texto` and ends the edit: a date that does not exist is refused with the
  // date message.
  void teclearFecha(designer::ERegistros& w, int fila, ui::DatePicker& (designer::EditoresCelda::*editor)(),
                    const char* texto, bool rechazada) {
    ASSERT_TRUE(driver.clickCell(w.Dat, fila, designer::kColValor));
    ui::DatePicker& d = (w.editores.*editor)();
    ASSERT_TRUE(d.Visible());
    const QString abierto = d.Value().general();
    ASSERT_TRUE(driver.type(d, QString::fromUtf8(texto)));
    // While what is typed names no date, the picker shows the date it had.
    if (rechazada) EXPECT_EQ(d.Value().general(), abierto) << texto;
    if (rechazada) driver.answer(ui::vbOK);
    EXPECT_EQ(w.editores.escribir(), !rechazada) << texto;
    if (rechazada) {
      EXPECT_EQ(ultimoAviso(), "Fecha Incorrecta ,no valida use  P.ej. 15/12/1999") << texto;
    }
  }
  static QString celda(designer::ERegistros& w, int fila) { return w.Dat.TextMatrix(fila, designer::kColValor); }
  static void escribir(designer::ERegistros& w, Driver& d, int fila, const QString& texto) {
    d.clickCell(w.Dat, fila, designer::kColValor);
    w.editores.RT().setText(QString());
    d.type(w.editores.RT(), texto);
    w.editores.escribir();
  }

  Principal principal;
  QList<AvisoOutlook> avisos;
  QList<qint64> guardados;
};

TEST_F(ERegistrosTest, AStoredEntryShowsEachColumnByItsType) {
  const qint64 clave = registro("10/12/2026 10:30:01");
  // A newer entry added after it: the editor shows the entry of its key.
  registro("11/12/2026 11:00:07");
  abrir(clave, [&](designer::ERegistros& w) {
    EXPECT_FALSE(w.EsNuevo);
    EXPECT_EQ(w.Dat.Rows(), 12);
    EXPECT_EQ(w.Dat.TextMatrix(kTexto, 0), "Asunto :");
    EXPECT_EQ(celda(w, kFecha), "10/12/2026 10:30:01");
    EXPECT_EQ(w.CH1.Value(), ui::vbChecked) << "seconds 01 are the done mark";
    EXPECT_EQ(celda(w, kTexto), "Llamar");
    EXPECT_EQ(celda(w, kLista), "Cerrado");
    EXPECT_EQ(celda(w, kNumero), "12,5");
    EXPECT_EQ(celda(w, kCodigo), "AB000042");
    EXPECT_EQ(celda(w, kAnual), "25/12");
    EXPECT_TRUE(designer::esImagen(w.Dat.cellPicture(kCasilla, 1), designer::kImagenMarcada));
    EXPECT_TRUE(designer::esImagen(w.Dat.cellPicture(kDocs, 1), designer::kImagenSinDocumento));
    EXPECT_TRUE(w.Dat.cellFont(kLista, 0).Underline) << "a list of values can be maintained from here";
    EXPECT_FALSE(w.Dat.cellFont(kProducto0, 0).Underline);
    EXPECT_TRUE(w.BAceptar.Enabled());
  });
}

TEST_F(ERegistrosTest, ANewEntryStartsFromTheDefaults) {
  const base::testing::HeldClock held(kHeldToday);
  ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Ref) VALUES ('Otra', 'X', #1/1/2026#, 1)");
  abrir(std::nullopt, [&](designer::ERegistros& w) {
    EXPECT_TRUE(w.EsNuevo);
    EXPECT_EQ(w.CH1.Value(), ui::vbUnchecked);
    EXPECT_EQ(celda(w, kTexto), "?");
    EXPECT_EQ(celda(w, kLista), "?");
    EXPECT_EQ(celda(w, kNumero), " 0");
    EXPECT_EQ(celda(w, kAnual), "00/00");
    EXPECT_EQ(celda(w, kDocs), "?");
    EXPECT_EQ(celda(w, kCodigo), "AB000002");
    base::Date fecha, aviso;
    ASSERT_TRUE(base::parseDate(celda(w, kFecha), fecha));
    ASSERT_TRUE(base::parseDate(celda(w, kAviso), aviso)) << celda(w, kAviso).toStdString();
    EXPECT_NE(fecha.second(), 1);
    EXPECT_EQ(fecha.datePart(), base::Date::fromParts(2027, 6, 15));
    EXPECT_EQ(aviso.datePart(), base::Date::fromParts(2027, 6, 22)) << "counted from Fecha";
    EXPECT_EQ(aviso.hour(), 8) << "an agenda date starts with the working day";
    EXPECT_LE(aviso.minute(), 10);
  });
}

// A number's default is stored with the decimal point (no comma may sit in
// a descriptor); a new entry shows it with the comma and stores its value.
TEST_F(ERegistrosTest, ANumberDefaultWithADecimalPointKeepsItsValue) {
  estado->Perfil.ParamColumnas(0, 0, int(kNumero)) = ",0,1,3,,0,2.5";
  abrir(std::nullopt, [&](designer::ERegistros& w) {
    EXPECT_EQ(celda(w, kNumero), " 2,5");
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(columna("SELECT Importe FROM Visitas", "Importe"), QStringList{"2,5"});
}

TEST_F(ERegistrosTest, EditedValuesAreStoredAsTyped) {
  const base::testing::HeldClock held(kHeldToday);
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    escribir(w, driver, kTexto, "Visitar");
    escribir(w, driver, kNumero, "7,25");
    escribir(w, driver, kCodigo, "123");
    driver.clickCell(w.Dat, kCasilla, 1);
    EXPECT_EQ(w.editores.Check().Value(), ui::vbUnchecked) << "the box opens with the opposite state";
    w.editores.escribir();
    driver.clickCell(w.Dat, kLista, 1);
    ASSERT_TRUE(w.editores.C().Visible());
    EXPECT_EQ(w.editores.C().Text(), "Cerrado");
    driver.pick(w.editores.C(), "Abierto");
    w.editores.escribir();
    driver.clickCell(w.Dat, kAnual, 1);
    driver.setDate(w.editores.DEvent(), base::Date::fromParts(2000, 3, 4));
    w.editores.escribir();
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(guardado("Asunto", clave), "Visitar");
  EXPECT_EQ(guardado("Importe", clave), "7,25");
  EXPECT_EQ(guardado("Ref", clave), "123") << "no prefix typed: nothing is cut";
  EXPECT_EQ(guardado("Hecho", clave), "0");
  EXPECT_EQ(guardado("Estado", clave), "Abierto");
  EXPECT_EQ(guardado("Aniversario", clave), "04/03/2027") << "in the year of today";
  EXPECT_EQ(guardado("Fecha", clave), "10/12/2026 10:30:07") << "an unchanged date keeps its seconds";
  EXPECT_EQ(guardados, QList<qint64>{clave});
}

TEST_F(ERegistrosTest, CatalogueChoicesFollowTheirParentAndClearDeeperLevels) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    driver.clickCell(w.Dat, kProducto1, 1);
    ui::ComboBox& nivel1 = w.editores.C();
    EXPECT_EQ(nivel1.ListCount(), 2) << "only the values under the family A";
    w.editores.escribir();
    driver.clickCell(w.Dat, kProducto0, 1);
    driver.pick(w.editores.C(), "B");
    w.editores.escribir();
    EXPECT_EQ(celda(w, kProducto1), "") << "a new family empties the product";
    w.Unload();
  });
}

TEST_F(ERegistrosTest, ARefusedNumberStoresNothingAndKeepsTheEditorOpen) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    w.CH1.setValue(ui::vbChecked);
    escribir(w, driver, kTexto, "Cambiado");
    driver.clickCell(w.Dat, kNumero, 1);
    w.editores.RT().setText("12a");  // a pasted text passes no key filter
    w.editores.escribir();
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_EQ(ultimoAviso(), "El numero introducido, no es valido.");
    EXPECT_EQ(celda(w, kTexto), "Cambiado") << "the user's values stay";
    w.Unload();
  });
  EXPECT_EQ(guardado("Asunto", clave), "Llamar");
  EXPECT_TRUE(avisos.isEmpty()) << "the calendar is untouched";
  EXPECT_TRUE(guardados.isEmpty());
}

// A column whose field the table no longer has (another workstation took
// it away) would take what was typed nowhere: the save is refused with a
// message naming the table, the field and the column, the editor stays
// open with the user's values, and nothing at all is stored, for an edited
// entry as for a new one.
TEST_F(ERegistrosTest, AColumnTheTableLacksRefusesTheSaveAndStoresNothing) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  estado->BaseDatos.TableDefs()["Visitas"].Fields().Delete("Notas");
  const QString aviso =
      QString::fromUtf8("No es posible guardar el registro: la tabla Visitas no tiene el campo Notas de la columna \"Notas\".");
  for (const bool nuevo : {false, true}) {
    driver.clearShown();
    abrir(nuevo ? std::nullopt : std::optional<qint64>(clave), [&](designer::ERegistros& w) {
      escribir(w, driver, kTexto, "Cambiado");
      driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
      EXPECT_TRUE(w.Loaded()) << nuevo;
      EXPECT_EQ(ultimoAviso(), aviso) << nuevo;
      EXPECT_EQ(celda(w, kTexto), "Cambiado") << "the user's values stay";
      w.Unload();
    });
  }
  EXPECT_EQ(columna("SELECT Asunto FROM Visitas", "Asunto"), QStringList{"Llamar"}) << "no entry added or changed";
  EXPECT_TRUE(avisos.isEmpty()) << "the calendar is untouched";
  EXPECT_TRUE(guardados.isEmpty());
}

TEST_F(ERegistrosTest, ReadAccessCannotStore) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(
      clave,
      [&](designer::ERegistros& w) {
        EXPECT_FALSE(w.BAceptar.Enabled());
        escribir(w, driver, kTexto, "Cambiado");
        EXPECT_FALSE(w.BAceptar.Enabled()) << "typing enables it at write access only";
        w.BAceptar_Click();
      },
      1);
  EXPECT_EQ(guardado("Asunto", clave), "Llamar");
}

TEST_F(ERegistrosTest, FinishingAnEntryMarksEveryDateAndDeletesItsCalendarItems) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    driver.click(w.CH1);
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Fecha", clave), "10/12/2026 10:30:01");
  EXPECT_EQ(guardado("Aviso", clave), "20/12/2026 09:00:01");
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_EQ(avisos[0].modo, 3);
  EXPECT_EQ(avisos[0].columna, int(kAviso));
  EXPECT_EQ(avisos[0].fechaRegistro.toDate(), fecha_("10/12/2026 10:30:07")) << "the stored Fecha finds the items";
  EXPECT_EQ(avisos[0].vencimiento.toDate(), fecha_("20/12/2026 09:00:05"));
  EXPECT_EQ(avisos[0].empresa, "O'Brien");
}

TEST_F(ERegistrosTest, MovingTheEntryDateMovesItsOpenAgendaItems) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    w.editores.setValor(kFecha, "11/12/2026 10:30:07");
    driver.click(w.BAceptar);
  });
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_EQ(avisos[0].modo, 0);
  EXPECT_EQ(avisos[0].fechaRegistro.toDate(), fecha_("10/12/2026 10:30:07"));
  EXPECT_EQ(avisos[0].nuevaFechaRegistro.toDate(), fecha_("11/12/2026 10:30:07"));
}

TEST_F(ERegistrosTest, ReopeningADoneEntryGivesItsDatesSeconds02) {
  const qint64 clave = registro("10/12/2026 10:30:01", "20/12/2026 09:00:01");
  abrir(clave, [&](designer::ERegistros& w) {
    ASSERT_EQ(w.CH1.Value(), ui::vbChecked);
    driver.click(w.CH1);
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Fecha", clave), "10/12/2026 10:30:02");
  EXPECT_EQ(guardado("Aviso", clave), "20/12/2026 09:00:02");
  EXPECT_TRUE(avisos.isEmpty()) << "done dates had no items to move";
}

TEST_F(ERegistrosTest, ANewEntryIsStoredForTheCurrentClientWithItsCode) {
  abrir(std::nullopt, [&](designer::ERegistros& w) {
    escribir(w, driver, kTexto, "Primera");
    driver.click(w.BAceptar);
  });
  ASSERT_EQ(guardados.size(), 1);
  EXPECT_EQ(guardado("Empresa", guardados[0]), "O'Brien");
  EXPECT_EQ(guardado("Asunto", guardados[0]), "Primera");
  EXPECT_EQ(guardado("Ref", guardados[0]), "1");
  EXPECT_EQ(guardado("Docs", guardados[0]), "?");
  EXPECT_EQ(guardado("Notas", guardados[0]), "?");
  EXPECT_TRUE(avisos.isEmpty()) << "a new entry moves no items";
}

TEST_F(ERegistrosTest, AnEntryDeletedMeanwhileIsReportedAndOpensNothing) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  ejecutar("DELETE FROM Visitas");
  driver.answer(ui::vbOK);
  AperturaRegistro a;
  a.clave = clave;
  a.nivel = 2;
  designer::MostrarERegistros(a);
  EXPECT_EQ(driver.modalCount("ERegistros"), 0);
  EXPECT_EQ(ultimoAviso(), "Este registro ya no existe: lo ha borrado otro puesto.");
}

TEST_F(ERegistrosTest, TheListPopUpOpensTheListDialogOnTheColumnsValues) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  QStringList vistos;
  QString marca;
  driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    for (int i = 0; i < f.List.ListCount(); ++i) vistos << f.List.List(i);
    marca = principal.marca;
    f.Unload();
  });
  abrir(clave, [&](designer::ERegistros& w) {
    driver.choose("EDIT:NEWDELETE");
    driver.rightClickCell(w.Dat, kLista, 0);
    driver.dismissMenu();
    driver.rightClickCell(w.Dat, kProducto0, 0);  // not underlined: no menu
    driver.rightClickCell(w.Dat, kLista, 0);
    w.Unload();
  });
  EXPECT_EQ(vistos, (QStringList{"Abierto", "Cerrado"}));
  EXPECT_EQ(marca, "eregistros");
  EXPECT_EQ(principal.marca, "") << "the mark goes with the pop-up, chosen or not";
}

TEST_F(ERegistrosTest, DependentDatesFollowInChainsAndStopOnACycle) {
  foundation::Perfil& p = estado->Perfil;
  // Aviso counts from Fecha (+7); Fecha counts from Aviso (a cycle).
  p.ParamColumnas(0, 0, int(kFecha)) = "0,0,1,Aviso,0,+1";
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    w.editores.setValor(kFecha, "01/01/2027 10:30:07");
    w.Dat.setRow(kFecha);
    w.editores.RecalcularFechas();
    EXPECT_EQ(celda(w, kAviso), "08/01/2027 09:00:05") << "its own time, Fecha's day moved by 7";
    EXPECT_EQ(celda(w, kFecha), "01/01/2027 10:30:07") << "the cycle stops at the date it started from";
    w.Unload();
  });
}

// Another workstation (a program of its own, with no cache shared with this
// one) between the editor's open and its Aceptar: the entry deleted, or the
// file held by its write.
class OtroPuesto {
public:
  explicit OtroPuesto(const QString& ruta) { sqlite3_open(files::toHost(ruta).toUtf8().constData(), &h_); }
  ~OtroPuesto() { sqlite3_close(h_); }
  // One statement with numbers bound in order.
  int ejecutar(const char* sql, std::initializer_list<double> valores = {}) {
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h_, sql, -1, &st, nullptr) != SQLITE_OK) return -1;
    int i = 0;
    for (double v : valores) sqlite3_bind_double(st, ++i, v);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    return rc;
  }

private:
  sqlite3* h_ = nullptr;
};

TEST_F(ERegistrosTest, AnEntryDeletedAfterItOpenedIsReportedOnSaveAndNothingFollows) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  OtroPuesto otro(estado->RutaBase);
  abrir(clave, [&](designer::ERegistros& w) {
    escribir(w, driver, kTexto, "Cambiado");
    w.editores.setValor(kFecha, "11/12/2026 10:30:07");
    ASSERT_EQ(otro.ejecutar("DELETE FROM Visitas WHERE rowid = ?", {double(clave)}), SQLITE_DONE);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_EQ(ultimoAviso(), "Este registro ya no existe: lo ha borrado otro puesto.");
    EXPECT_EQ(celda(w, kTexto), "Cambiado") << "the user's values stay";
    w.Unload();
  });
  EXPECT_EQ(columna("SELECT Asunto FROM Visitas", "Asunto"), QStringList{}) << "not added back";
  EXPECT_TRUE(avisos.isEmpty());
  EXPECT_TRUE(guardados.isEmpty());
}

// Another workstation (a process of its own) deletes the entry and makes
// one of another client, which SQLite puts on the deleted one's key, before
// the editor opens on the grid's row or while it is open: the editor takes
// the entry as gone, opens nothing or stores nothing, and the other
// client's entry keeps its values.
TEST_F(ERegistrosTest, AnEntryMadeOnADeletedOnesKeyIsAnotherEntry) {
  const QString gone = "Este registro ya no existe: lo ha borrado otro puesto.";
  const auto reemplazar = [&](qint64 clave) {
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      db::Database base = db::OpenDatabase(estado->RutaBase);
      base.BeginTrans();
      base.Execute("DELETE FROM Visitas WHERE rowid = ?", {base::Variant(double(clave))});
      base.Execute("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Asunto) VALUES ('Otra SL', 'Central', ?, 'Suyo')",
                   {base::Variant(fecha_("02/01/2027 08:00:00"))});
      base.CommitTrans();
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
    ASSERT_EQ(columna("SELECT rowid AS n FROM Visitas", "n"), QStringList{QString::number(clave)})
        << "the new entry took the deleted one's key";
  };

  // Before the editor opens: the opener showed the entry's Fecha.
  const qint64 clave = registro("10/12/2026 10:30:07");
  reemplazar(clave);
  driver.answer(ui::vbOK);
  AperturaRegistro a;
  a.clave = clave;
  a.fecha = base::Variant(fecha_("10/12/2026 10:30:07"));
  a.nivel = 2;
  designer::MostrarERegistros(a);
  EXPECT_EQ(driver.modalCount("ERegistros"), 0);
  EXPECT_EQ(ultimoAviso(), gone);

  // While it is open.
  ejecutar("DELETE FROM Visitas");
  const qint64 otra = registro("10/12/2026 10:30:07");
  abrir(otra, [&](designer::ERegistros& w) {
    escribir(w, driver, kTexto, "Cambiado");
    reemplazar(otra);
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.click(w.BAceptar));
    EXPECT_TRUE(w.Loaded());
    EXPECT_EQ(ultimoAviso(), gone);
    EXPECT_EQ(celda(w, kTexto), "Cambiado") << "the user's values stay";
  });
  EXPECT_EQ(columna("SELECT Empresa FROM Visitas", "Empresa"), QStringList{"Otra SL"});
  EXPECT_EQ(columna("SELECT Asunto FROM Visitas", "Asunto"), QStringList{"Suyo"});
  EXPECT_TRUE(guardados.isEmpty());
}

TEST_F(ERegistrosTest, ASaveRefusedWhileAnotherWorkstationWritesStoresEveryValueOnTheNextAceptar) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  estado->BaseDatos.setQueryTimeout(0);
  OtroPuesto otro(estado->RutaBase);
  abrir(clave, [&](designer::ERegistros& w) {
    escribir(w, driver, kTexto, "Visitar");
    escribir(w, driver, kNumero, "7,25");
    w.editores.setValor(kFecha, "11/12/2026 10:30:07");
    // The other workstation moves the reminder and is still writing.
    ASSERT_EQ(otro.ejecutar("BEGIN IMMEDIATE"), SQLITE_DONE);
    ASSERT_EQ(otro.ejecutar("UPDATE Visitas SET Aviso = ? WHERE rowid = ?",
                            {fecha_("21/12/2026 09:00:05").serial(), double(clave)}),
              SQLITE_DONE);
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_TRUE(ultimoAviso().startsWith("No es posible guardar el registro: "))
        << ultimoAviso().toStdString();
    EXPECT_TRUE(avisos.isEmpty()) << "nothing follows a save that failed";
    ASSERT_EQ(otro.ejecutar("COMMIT"), SQLITE_DONE);
    // Its reminder is one the editor writes: the user is told first, and the
    // next Aceptar stores what the editor shows.
    driver.answer(ui::vbOK);
    driver.click(w.BAceptar);
    EXPECT_TRUE(w.Loaded());
    EXPECT_EQ(ultimoAviso(), QString::fromUtf8("Otro puesto ha cambiado este registro mientras usted lo editaba; ahora "
                                               "\"Aviso\" es 21/12/2026 09:00:05. No se guardó su cambio. Si pulsa "
                                               "Aceptar otra vez, se guardará lo que muestra el editor."));
    EXPECT_EQ(guardado("Asunto", clave), "Llamar");
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(guardado("Asunto", clave), "Visitar");
  EXPECT_EQ(guardado("Importe", clave), "7,25");
  EXPECT_EQ(guardado("Fecha", clave), "11/12/2026 10:30:07");
  EXPECT_EQ(guardado("Notas", clave), "Nota") << "values not edited are written as shown";
  EXPECT_EQ(guardado("Aviso", clave), "20/12/2026 09:00:05");
  ASSERT_EQ(avisos.size(), 1);
  EXPECT_EQ(avisos[0].fechaRegistro.toDate(), fecha_("10/12/2026 10:30:07"));
  EXPECT_EQ(avisos[0].vencimiento.toDate(), fecha_("21/12/2026 09:00:05"))
      << "the item is found by the date stored when the save ran, not when the editor opened";
  EXPECT_EQ(guardados, QList<qint64>{clave});
}

// Another workstation (a process of its own) writes the entry between the
// editor's opening and its Aceptar: nothing, a column the editor shows and
// writes (Asunto; nothing is stored, the editor stays open with what was
// typed), or one it does not write on an edited entry (Docs; stored, and
// the other workstation's value stays).
TEST_F(ERegistrosTest, AnEditedEntryChangedElsewhereWhileOpenIsNotOverwritten) {
  struct Caso {
    const char* cambio;  // the other workstation's statement; nullptr: none
    bool guardado;
    const char* asunto;  // Asunto stored afterwards
    const char* docs;    // Docs stored afterwards
  } casos[] = {
      {nullptr, true, "Visitar", "?"},
      {"UPDATE Visitas SET Asunto = 'Suyo'", false, "Suyo", "?"},
      {"UPDATE Visitas SET Docs = 'carta.doc'", true, "Visitar", "carta.doc"},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.cambio ? c.cambio : "untouched");
    ejecutar("DELETE FROM Visitas");
    guardados.clear();
    const qint64 clave = registro("10/12/2026 10:30:07");
    abrir(clave, [&](designer::ERegistros& w) {
      escribir(w, driver, kTexto, "Visitar");
      if (c.cambio) testsupport::runElsewhere(estado->RutaBase, {QString::fromUtf8(c.cambio)});
      if (!c.guardado) driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.click(w.BAceptar));
      EXPECT_EQ(w.Loaded(), !c.guardado);
      if (!c.guardado) {
        EXPECT_EQ(ultimoAviso(), QString::fromUtf8("Otro puesto ha cambiado este registro mientras usted lo editaba; "
                                                   "ahora \"Asunto\" es Suyo. No se guardó su cambio. Si pulsa "
                                                   "Aceptar otra vez, se guardará lo que muestra el editor."));
        EXPECT_EQ(celda(w, kTexto), "Visitar") << "what was typed stays";
        EXPECT_EQ(guardado("Fecha", clave), "10/12/2026 10:30:07");
      }
    });
    EXPECT_EQ(guardado("Asunto", clave), c.asunto);
    EXPECT_EQ(guardado("Docs", clave), c.docs);
    EXPECT_EQ(guardado("Notas", clave), "Nota");
    EXPECT_EQ(guardados, c.guardado ? QList<qint64>{clave} : QList<qint64>{});
  }
}

// A new entry open on this workstation while another (a process of its
// own, writing SQL) leaves its client alone, renames it without recording
// the rename, deletes it, deletes it and creates another client (which
// SQLite puts on the deleted one's row), or deletes the tab with its table:
// the save finds that out inside its transaction. Unless the client is
// untouched the save is refused with its message, the editor
// stays open with what was typed, and nothing is stored under a name that
// is not the client's the editor opened for.
TEST_F(ERegistrosTest, ANewEntryFollowsWhatAnotherWorkstationDidToItsClientOrTab) {
  // A card field besides the key, by which a rename is told from another client.
  estado->RsClientes.Close();
  db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
  clientes.Fields().Append(clientes.CreateField("Telefono1", db::dbText));
  ejecutar("UPDATE Clientes SET Telefono1 = '91'");
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?", db::dbOpenDynaset,
                                                       {QStringLiteral("O'Brien")});
  const QStringList borrado{"DELETE FROM Visitas WHERE Empresa = 'O''Brien'",
                            "DELETE FROM Clientes WHERE Empresa = 'O''Brien'"};
  const struct {
    const char* caso;
    QStringList sql;       // what the other workstation does, in one transaction
    bool borraApartado;    // and whether it deletes the tab with its table
    QString aviso;         // the message the save shows ("" none)
    QString guardado;      // the client the entry is stored under ("" not stored)
  } casos[] = {
      {"sin cambios", {}, false, "", "O'Brien"},
      // A program that records no rename: the row cannot tell it from
      // another client, and nothing is stored.
      {"renombrado sin anotarlo",
       {"UPDATE Clientes SET Empresa = 'Nueva SA' WHERE Empresa = 'O''Brien'",
        "UPDATE Visitas SET Empresa = 'Nueva SA' WHERE Empresa = 'O''Brien'"},
       false,
       QString::fromUtf8("No es posible guardar el registro: otro puesto ha borrado o cambiado el cliente O'Brien "
                         "(Central) mientras usted escribía. No se ha guardado nada."),
       ""},
      {"cliente borrado", borrado, false,
       "No es posible guardar el registro: el cliente O'Brien (Central) ya no existe, lo ha borrado otro puesto.", ""},
      {"cliente borrado y otro creado en su fila",
       borrado + QStringList{"INSERT INTO Clientes (Empresa, Delegacion, Telefono1) VALUES ('Otra SL', 'Central', '93')"},
       false,
       QString::fromUtf8("No es posible guardar el registro: otro puesto ha borrado o cambiado el cliente O'Brien "
                         "(Central) mientras usted escribía. No se ha guardado nada."),
       ""},
      {"apartado borrado", {}, true,
       "No es posible guardar el registro: el apartado \"Visitas\" ya no existe, lo ha borrado otro puesto.", ""},
  };
  const auto filaDe = [&](const char* empresa) {
    return columna(QStringLiteral("SELECT rowid AS n FROM Clientes WHERE Empresa = '%1'").arg(empresa), "n");
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    guardados.clear();
    const QStringList fila = filaDe("O''Brien");
    abrir(std::nullopt, [&](designer::ERegistros& w) {
      escribir(w, driver, kTexto, "Tecleado");
      // The other workstation: a process of its own with its own connection.
      testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
        db::Database base = db::OpenDatabase(estado->RutaBase);
        base.BeginTrans();
        for (const QString& sql : c.sql) base.Execute(sql);
        if (c.borraApartado) base.TableDefs().Delete("Visitas");
        base.CommitTrans();
        return 0;
      });
      ASSERT_EQ(otro.terminar(), 0);
      if (c.sql.size() == 3) ASSERT_EQ(filaDe("Otra SL"), fila) << "the new client took the deleted one's row";
      aceptarTrasOtroPuesto(w, c.aviso, !c.guardado.isEmpty());
      EXPECT_FALSE(driver.ended());
      if (w.Loaded()) EXPECT_EQ(celda(w, kTexto), "Tecleado") << "what was typed stays on the screen";
    });
    if (c.borraApartado) continue;
    EXPECT_EQ(columna("SELECT Asunto FROM Visitas", "Asunto"),
              c.guardado.isEmpty() ? QStringList{} : QStringList{"Tecleado"});
    EXPECT_EQ(columna("SELECT Empresa FROM Visitas", "Empresa"),
              c.guardado.isEmpty() ? QStringList{} : QStringList{c.guardado});
    // The client as the fixture made it, for the next case.
    ejecutar("DELETE FROM Visitas");
    ejecutar("DELETE FROM Clientes");
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Telefono1) VALUES ('O''Brien', 'Central', '91')");
  }
}

// Clients made by the new-client job, as "Añadir Nuevo" makes them from a
// name alone: two made on one day differ only in their key. A new entry is
// open for Cliente Cinco while another workstation (a process of its own,
// through the client window's jobs) leaves it alone, renames it, deletes
// it, or deletes it and makes Cliente Seis, which SQLite puts on its row:
// only the rename, which its job recorded, is followed; Cliente Seis never
// gets the entry. The editor starts from the client as the record grid read
// it, so what the other workstation did between that read and the editor's
// opening (a rename, and a new client under the old name) is followed too.
TEST_F(ERegistrosTest, ANewEntryTellsARenameFromAnotherClientMadeOnItsRow) {
  using testsupport::ClientJob;
  testsupport::giveKeyFields(estado->Perfil, "Central");
  const QString reemplazado =
      QString::fromUtf8("No es posible guardar el registro: otro puesto ha borrado o cambiado el cliente Cliente Cinco "
                        "(Central) mientras usted escribía. No se ha guardado nada.");
  const struct {
    const char* caso;
    QList<ClientJob> trabajos;  // what the other workstation does
    QString aviso;              // the message the save shows ("" none)
    QString guardado;           // the client the entry is stored under ("" not stored)
    QStringList sql = {};       // what it does first in SQL, as a program that records nothing
    bool antesDeAbrir = false;  // done after the grid read the client, before the editor opened
  } casos[] = {
      {"sin cambios", {}, "", "Cliente Cinco"},
      {"renombrado",
       {{ClientJob::Rename, "Cliente Cinco", "Central", "Cliente Cinco SA"}},
       "Otro puesto ha cambiado el nombre del cliente Cliente Cinco (Central): ahora es Cliente Cinco SA (Central). "
       "El registro se ha guardado con el nombre nuevo.",
       "Cliente Cinco SA"},
      {"sede renombrada",
       {{ClientJob::RenameBranch, "Cliente Cinco", "Central", "Norte"}},
       "Otro puesto ha cambiado el nombre del cliente Cliente Cinco (Central): ahora es Cliente Cinco (Norte). "
       "El registro se ha guardado con el nombre nuevo.",
       "Cliente Cinco"},
      {"borrado",
       {{ClientJob::Delete, "Cliente Cinco", "Central"}},
       "No es posible guardar el registro: el cliente Cliente Cinco (Central) ya no existe, lo ha borrado otro puesto.",
       ""},
      {"borrado y otro creado en su fila",
       {{ClientJob::Delete, "Cliente Cinco", "Central"}, {ClientJob::Make, "O'Brien", "Central", "Cliente Seis"}},
       reemplazado,
       ""},
      // Its deletion makes the client made again under its name another,
      // with the editor open or opened after it.
      {"borrado y creado de nuevo con su nombre en su fila",
       {{ClientJob::Delete, "Cliente Cinco", "Central"}, {ClientJob::Make, "O'Brien", "Central", "Cliente Cinco"}},
       reemplazado,
       ""},
      {"borrado y creado de nuevo con su nombre en su fila antes de abrir el editor",
       {{ClientJob::Delete, "Cliente Cinco", "Central"}, {ClientJob::Make, "O'Brien", "Central", "Cliente Cinco"}},
       reemplazado,
       "",
       {},
       true},
      // Before the editor opened, an earlier client on the row was renamed
      // from Cliente Cinco to Cliente Seis and deleted: that rename is older
      // than what the editor read, and says nothing of the row now.
      {"borrado y otro creado con el nombre que tomó otro cliente de su fila",
       {{ClientJob::Delete, "Cliente Cinco", "Central"}, {ClientJob::Make, "O'Brien", "Central", "Cliente Seis"}},
       reemplazado,
       ""},
      // The deletion ends the chain the rename began: the client made on the
      // row under the name the rename gave is another client.
      {"renombrado, borrado y otro creado en su fila con el nombre nuevo",
       {{ClientJob::Rename, "Cliente Cinco", "Central", "Cliente Seis"},
        {ClientJob::Delete, "Cliente Seis", "Central"},
        {ClientJob::Make, "O'Brien", "Central", "Cliente Seis"}},
       reemplazado,
       ""},
      // Deleted by a program that records nothing, another client made on
      // its row and renamed by the rename job: that rename starts from
      // another key than the one read, and leads nowhere.
      {"borrado sin anotarlo, otro creado en su fila y renombrado",
       {{ClientJob::Make, "O'Brien", "Central", "Cliente Seis"},
        {ClientJob::Rename, "Cliente Seis", "Central", "Cliente Siete"}},
       reemplazado,
       "",
       {"DELETE FROM Clientes WHERE Empresa = 'Cliente Cinco'"}},
      {"renombrado y su nombre dado a otro cliente antes de abrir el editor",
       {{ClientJob::Rename, "Cliente Cinco", "Central", "Cliente Cinco SA"},
        {ClientJob::Make, "O'Brien", "Central", "Cliente Cinco"}},
       "Otro puesto ha cambiado el nombre del cliente Cliente Cinco (Central): ahora es Cliente Cinco SA (Central). "
       "El registro se ha guardado con el nombre nuevo.",
       "Cliente Cinco SA",
       {},
       true},
  };
  const auto filaDe = [&](const QString& empresa) {
    return columna(QStringLiteral("SELECT rowid AS n FROM Clientes WHERE Empresa = '%1'").arg(empresa), "n");
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    driver.clearShown();
    ejecutar("DELETE FROM Visitas");
    ejecutar("DELETE FROM Clientes WHERE Empresa <> 'O''Brien'");
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?",
                                                         db::dbOpenDynaset, {QStringLiteral("O'Brien")});
    // Made here as "Añadir Nuevo" makes it.
    const auto hacer = [&] {
      const clientwindow::NewClientResult r =
          clientwindow::NewClient({true, "Cliente Cinco", "O'Brien", "Central", "?"}).run();
      ASSERT_EQ(r.outcome, clientwindow::StoreOutcome::Done) << r.message.toStdString();
    };
    hacer();
    if (QByteArray(c.caso).contains("otro cliente de su fila")) {
      const QStringList antes = filaDe("Cliente Cinco");
      const auto r = clientwindow::KeyRename({"Cliente Cinco", "Central", "Empresa", "Cliente Seis", std::nullopt}).run();
      ASSERT_EQ(r.outcome, clientwindow::StoreOutcome::Done) << r.message.toStdString();
      QString tabla;
      clientwindow::ClientDeletion("Cliente Seis", "Central").deleteRows({}, tabla);
      hacer();
      ASSERT_EQ(filaDe("Cliente Cinco"), antes) << "the client made again took the deleted one's row";
    }
    const QStringList fila = filaDe("Cliente Cinco");
    ASSERT_EQ(fila.size(), 1);
    // The client as the record grid's fill read it.
    const AperturaRegistro::Cliente leido{"Cliente Cinco", "Central",
                                          designer::SeeClient(estado->BaseDatos, "Cliente Cinco", "Central")};
    if (c.antesDeAbrir) testsupport::runClientJobsElsewhere(c.trabajos);
    abrir(std::nullopt, [&](designer::ERegistros& w) {
      escribir(w, driver, kTexto, "Tecleado");
      if (c.antesDeAbrir) {
        aceptarTrasOtroPuesto(w, c.aviso, !c.guardado.isEmpty());
        return;
      }
      if (!c.sql.isEmpty()) testsupport::runElsewhere(estado->RutaBase, c.sql);
      testsupport::runClientJobsElsewhere(c.trabajos);
      if (c.trabajos.size() >= 2) {
        ASSERT_EQ(filaDe(c.trabajos.last().name), fila) << "the new client took the deleted one's row";
        ASSERT_EQ(columna("SELECT * FROM Clientes WHERE Empresa <> 'O''Brien'", "Delegacion"),
                  QStringList{"Central"});
      }
      aceptarTrasOtroPuesto(w, c.aviso, !c.guardado.isEmpty());
    }, 2, leido);
    EXPECT_EQ(columna("SELECT Empresa FROM Visitas", "Empresa"),
              c.guardado.isEmpty() ? QStringList{} : QStringList{c.guardado});
  }
}

TEST_F(ERegistrosTest, ThePositionsFileIsWrittenOnlyWhenTheEditorWasMovedOrSized) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  const QString posiciones = foundation::CarpetaPreferencias() + QStringLiteral("\\VelPos.ini");
  abrir(clave, [&](designer::ERegistros& w) { w.Unload(); });
  ASSERT_TRUE(files::fileExists(posiciones)) << "the first close stores where it stood";
  files::removeFile(posiciones);
  abrir(clave, [&](designer::ERegistros& w) { w.Unload(); });
  EXPECT_FALSE(files::fileExists(posiciones)) << "closed where it opened";
  int alto = 0;
  abrir(clave, [&](designer::ERegistros& w) {
    w.setHeight(w.Height() + 600);
    alto = w.Height();
    w.Unload();
  });
  ASSERT_TRUE(files::fileExists(posiciones));
  foundation::PosVentana leidas;
  ASSERT_TRUE(foundation::LeerAjustes(posiciones, leidas));
  EXPECT_EQ(leidas.PosEditor(2), alto);
}

// What a Spanish user types or pastes into a number cell is stored as the
// number the cell shows once the edit ends; what reads as no number is
// refused before anything is stored. The cell opens on the default " 0"
// selected, so what is typed replaces it.
TEST_F(ERegistrosTest, ANumberCellStoresTheNumberItShows) {
  const struct {
    const char* entrada;
    bool pegado;     // through the clipboard (Ctrl+V), past the key filter
    bool todo;       // Ctrl+A first
    const char* muestra;   // the cell once the edit ended
    const char* guardado;  // read back from the table; nullptr: refused
    int teclasRechazadas = 0;  // keys refused with the number message as they are typed
  } casos[] = {
      {"12,5", false, false, "12,5", "12,5"},
      {"-3", false, false, "-3", "-3"},
      {"1.234,5", false, false, "1234,5", "1234,5"},
      {"35", false, false, "35", "35"},
      {"7", false, true, "7", "7"},
      {"12.5", true, false, "12,5", "12,5"},
      {"1.234.567", true, false, "1234567", "1234567"},
      {"-0,25", true, false, "-0,25", "-0,25"},
      {"abc", false, false, "0", "0"},  // letters cannot be typed: the default stays
      {"abc", true, false, "abc", nullptr},
      {"12,5,3", true, false, "12,5,3", nullptr},
      {"1.2.3", true, false, "1.2.3", nullptr},
      {"99999999999999999999", false, false, "99999999999999999999", nullptr},  // beyond a number field
      // Every digit a number field holds, to the largest; never rounded.
      {"99999999999999,9999", false, false, "99999999999999,9999", "99999999999999,9999"},
      {"123456789012,3457", false, false, "123456789012,3457", "123456789012,3457"},
      {"922337203685477,5807", false, false, "922337203685477,5807", "922337203685477,5807"},
      {"-99999999999999,999", false, false, "-99999999999999,999", "-99999999999999,999"},
      {"922337203685477,5808", false, false, "922337203685477,5808", nullptr},
      // The most negative, also with its thousands points: the cell holds it whole.
      {"-922337203685477,5807", false, false, "-922337203685477,5807", "-922337203685477,5807"},
      {"-922.337.203.685.477,5807", false, false, "-922337203685477,5807", "-922337203685477,5807"},
      // Digits of another script are no digits of a number: each refused with
      // the number message as it is typed.
      {"١٢٣", false, false, "0", "0", 3},
      {"1٢3", false, false, "13", "13", 1},
  };
  for (const auto& c : casos) {
    ejecutar("DELETE FROM Visitas");
    driver.clearShown();
    abrir(std::nullopt, [&](designer::ERegistros& w) {
      ASSERT_TRUE(driver.clickCell(w.Dat, kNumero, designer::kColValor));
      ui::TextBox& rt = w.editores.RT();
      ASSERT_TRUE(rt.Visible());
      EXPECT_EQ(rt.SelText(), " 0") << "the default is selected";
      if (c.todo) {
        rt.setSelStart(int(rt.Text().size()));  // nothing selected
        ASSERT_TRUE(driver.press(rt, 'A', ui::vbCtrlMask));
        EXPECT_EQ(rt.SelText(), rt.Text()) << "Ctrl+A selects all";
      }
      if (c.pegado) {
        ui::Clipboard::SetText(QString::fromUtf8(c.entrada));
        ASSERT_TRUE(driver.press(rt, 'V', ui::vbCtrlMask));
      } else {
        for (int i = 0; i < c.teclasRechazadas; ++i) driver.answer(ui::vbOK);
        ASSERT_TRUE(driver.type(rt, QString::fromUtf8(c.entrada)));
        EXPECT_EQ(driver.prompts(), QStringList(c.teclasRechazadas, "El numero introducido, no es valido."))
            << c.entrada;
      }
      ASSERT_TRUE(driver.type(rt, "\r"));  // Enter ends the edit
      EXPECT_FALSE(rt.Visible()) << c.entrada;
      EXPECT_EQ(celda(w, kNumero), QString::fromUtf8(c.muestra)) << c.entrada;
      if (!c.guardado) driver.answer(ui::vbOK);
      driver.click(w.BAceptar);
      if (!c.guardado) {
        EXPECT_TRUE(w.Loaded()) << c.entrada;
        EXPECT_EQ(ultimoAviso(), "El numero introducido, no es valido.") << c.entrada;
      }
    });
    const QStringList importes = columna("SELECT Importe FROM Visitas", "Importe");
    if (c.guardado) {
      EXPECT_EQ(importes, QStringList{QString::fromUtf8(c.guardado)}) << c.entrada;
    } else {
      EXPECT_TRUE(importes.isEmpty()) << c.entrada << " stored " << importes.join('|').toStdString();
    }
  }
}

// Every way the cursor gets into a cell ends with what was typed stored, or
// refused with a message: the editor opened by a click or a double click
// (whose second click lands in the open editor), then typing at once, or
// after End, Home, Ctrl+A or a turn of the wheel; Escape drops the typing.
// Before the edit ends the editor shows what was typed where the cursor
// stood (a date: the date it names). The edit ends with Enter where the
// cell has a line, else on Aceptar.
TEST_F(ERegistrosTest, EveryWayIntoACellStoresWhatWasTypedOrRefusesIt) {
  using testsupport::Via;
  const base::testing::HeldClock held(kHeldToday);
  const QString ano = QStringLiteral("2027");
  // The list is an editable one here, so a value can be typed into it.
  estado->Perfil.ParamColumnas(0, 0, int(kLista)) = "3,0,2,?,,,EstadoLista-Estado,1,1";
  const char* const kNumeroMal = "El numero introducido, no es valido.";
  const char* const kFechaMal = "Fecha Incorrecta ,no valida use  P.ej. 15/12/1999";
  struct Caso {
    Fila fila;
    const char* campo;
    const char* tecleado;
    QString sustituido, alFinal, alPrincipio;  // stored after each way; "" refused
    QString antes;                              // stored when nothing changes
    const char* aviso;                          // the refusal's message
  };
  const QString fechaAntes = "10/12/2026 10:30:07", anualAntes = "25/12/" + ano;
  const Caso casos[] = {
      {kNumero, "Importe", "12,5", "12,5", "", "", "12,5", kNumeroMal},  // a second comma shows, and is refused
      {kNumero, "Importe", "-3", "-3", "", "-312,5", "12,5", kNumeroMal},
      {kNumero, "Importe", "1.234,5", "1234,5", "", "", "12,5", kNumeroMal},
      // Decimals a number field cannot keep, never rounded.
      {kNumero, "Importe", "0,00001", "", "", "", "12,5", kNumeroMal},
      {kNumero, "Importe", "12,59999", "", "", "", "12,5", kNumeroMal},
      {kNumero, "Importe", "0,0001", "0,0001", "", "", "12,5", kNumeroMal},
      {kTexto, "Asunto", "Visita", "Visita", "LlamarVisita", "VisitaLlamar", "Llamar", nullptr},
      {kLista, "Estado", "Mayorista", "Mayorista", "CerradoMayorista", "MayoristaCerrado", "Cerrado", nullptr},
      {kFecha, "Fecha", "17/12/2026 10:00", "17/12/2026 10:00:07", "17/12/2026 10:00:07", "17/12/2026 10:00:07",
       fechaAntes, kFechaMal},
      // A whole date typed in one go, wherever the cursor stood.
      {kFecha, "Fecha", "15012027", "15/01/2027 10:30:07", "15/01/2027 10:30:07", "15/01/2027 10:30:07", fechaAntes,
       kFechaMal},
      {kFecha, "Fecha", "29/02/2025 10:15", "", "", "", fechaAntes, kFechaMal},
      // "-" and "." separate a date's parts as "/" does, with or without
      // its time; a two-digit year is of this century up to 29.
      {kFecha, "Fecha", "21-12-2026 11:15", "21/12/2026 11:15:07", "21/12/2026 11:15:07", "21/12/2026 11:15:07",
       fechaAntes, kFechaMal},
      {kFecha, "Fecha", "21.12.2026 11:15", "21/12/2026 11:15:07", "21/12/2026 11:15:07", "21/12/2026 11:15:07",
       fechaAntes, kFechaMal},
      {kFecha, "Fecha", "21-12-2026", "21/12/2026 10:30:07", "21/12/2026 10:30:07", "21/12/2026 10:30:07",
       fechaAntes, kFechaMal},
      {kFecha, "Fecha", "21.12.26", "21/12/2026 10:30:07", "21/12/2026 10:30:07", "21/12/2026 10:30:07", fechaAntes,
       kFechaMal},
      {kFecha, "Fecha", "31-04-2026 10:15", "", "", "", fechaAntes, kFechaMal},
      // Two digits go into the part the cursor stands in: the day, or after
      // End the minutes; the picker shows what Aceptar stores.
      {kFecha, "Fecha", "15", "15/12/2026 10:30:07", "10/12/2026 10:15:07", "15/12/2026 10:30:07", fechaAntes,
       kFechaMal},
      {kAnual, "Aniversario", "20-04", "20/04/" + ano, "20/04/" + ano, "20/04/" + ano, anualAntes, kFechaMal},
      {kFecha, "Fecha", "31/04/2026 10:15", "", "", "", fechaAntes, kFechaMal},
      {kAnual, "Aniversario", "20/04", "20/04/" + ano, "20/04/" + ano, "20/04/" + ano, anualAntes, kFechaMal},
      {kAnual, "Aniversario", "31/04", "", "", "", anualAntes, kFechaMal},
      // The empty date typed in full would empty the cell without a word.
      {kFecha, "Fecha", "01/01/2200", "", "", "", fechaAntes, kFechaMal},
      {kFecha, "Fecha", "01-01-2200 10:15", "", "", "", fechaAntes, kFechaMal},
      // Backspace or Delete empties the part the cursor stands in; what is
      // typed after it goes into that part, and a date that does not exist
      // is still refused.
      {kFecha, "Fecha", "\b15", "15/12/2026 10:30:07", "10/12/2026 10:15:07", "15/12/2026 10:30:07", fechaAntes,
       kFechaMal},
      {kFecha, "Fecha", "\x7f" "15", "15/12/2026 10:30:07", "10/12/2026 10:15:07", "15/12/2026 10:30:07", fechaAntes,
       kFechaMal},
      {kFecha, "Fecha", "\b31/04/2026 10:15", "", "", "", fechaAntes, kFechaMal},
      {kAnual, "Aniversario", "\b04", "04/12/" + ano, "25/04/" + ano, "04/12/" + ano, anualAntes, kFechaMal},
  };
  for (const Caso& c : casos) {
    for (const Via via : testsupport::kVias) {
      SCOPED_TRACE(testing::Message() << c.campo << " \"" << c.tecleado << "\" " << testsupport::nombreVia(via));
      ejecutar("DELETE FROM Visitas");
      const qint64 clave = registro(fechaAntes.toStdString().c_str());
      driver.clearShown();
      const QString esperado = testsupport::esperadoPorVia(via, c.sustituido, c.alFinal, c.alPrincipio, c.antes);
      const bool rechazado = esperado.isEmpty();
      const bool esNumero = c.fila == kNumero;
      abrir(clave, [&](designer::ERegistros& w) {
        ui::Control* editor = testsupport::teclearPorVia(
            driver, via, [&] { return driver.clickCell(w.Dat, c.fila, designer::kColValor); },
            [&] { return driver.doubleClickCell(w.Dat, c.fila, designer::kColValor); },
            [&] { return w.editores.EditorActual; }, QString::fromUtf8(c.tecleado));
        ASSERT_TRUE(editor);
        // What the cell shows while it is edited.
        if (editor == &w.editores.RT() || editor == &w.editores.C2()) {
          const QString& antes = c.antes;
          const QString tecleado = QString::fromUtf8(c.tecleado);
          const QString visto = via == Via::Fin      ? antes + tecleado
                                : via == Via::Inicio ? tecleado + antes
                                                     : tecleado;
          const QString texto = editor == &w.editores.RT() ? w.editores.RT().Text() : w.editores.C2().Text();
          EXPECT_EQ(texto, visto) << "the editor shows what was typed";
        } else if (auto* picker = dynamic_cast<ui::DatePicker*>(editor); picker && !esperado.isEmpty() &&
                                                                          via != Via::Escape) {
          EXPECT_EQ(picker->Text(), esperado.left(picker->CustomFormat().size())) << "the picker shows the date typed";
        }
        if (via == Via::Escape) {
          ASSERT_TRUE(driver.press(*editor, ui::vbKeyEscape));
          EXPECT_FALSE(editor->Visible()) << "Escape ends the edit";
          EXPECT_TRUE(w.Loaded()) << "and closes nothing";
        } else if (editor == &w.editores.RT()) {
          ASSERT_TRUE(driver.type(*editor, "\r"));
        }
        if (rechazado) driver.answer(ui::vbOK);
        ASSERT_TRUE(driver.click(w.BAceptar));
        if (rechazado) EXPECT_EQ(ultimoAviso(), c.aviso);
        if (rechazado && esNumero) {
          EXPECT_TRUE(w.Loaded()) << "a refused number stores nothing";
          w.Unload();
        }
        EXPECT_FALSE(w.Loaded());
      });
      EXPECT_EQ(guardado(c.campo, clave), rechazado ? c.antes : esperado);
    }
  }
}

// A one-line cell full to its limit (120 characters for text, 25 for a
// number), however the cursor got in: each key past it is refused with the
// message and the cell shows, and stores, what fitted. A longer value
// stored another way opens whole and is stored whole unless replaced.
TEST_F(ERegistrosTest, EveryWayIntoAFullCellRefusesTheKeysPastItsLimit) {
  using testsupport::Via;
  const QString x114(114, QLatin1Char('x')), x120(120, QLatin1Char('x')), y130(130, QLatin1Char('y'));
  struct Caso {
    Fila fila;
    const char* campo;
    QString antes;  // stored before it opens (a number as the cell shows it)
    QString tecleado;
    QString sustituido, alFinal, alPrincipio;  // shown after each way
    int deMas, deMasAlLado;  // keys refused replacing / after End or Home
    int limite;
  };
  const Caso casos[] = {
      {kTexto, "Asunto", "Llamar", QString(121, QLatin1Char('x')), x120, "Llamar" + x114, x114 + "Llamar", 1, 7, 120},
      {kTexto, "Asunto", y130, "z", "z", y130, y130, 0, 1, 120},
      {kNumero, "Importe", "12,5", QString(26, QLatin1Char('1')), QString(25, QLatin1Char('1')),
       "12,5" + QString(21, QLatin1Char('1')), QString(21, QLatin1Char('1')) + "12,5", 1, 5, 25},
  };
  for (const Caso& c : casos) {
    for (const Via via : testsupport::kVias) {
      SCOPED_TRACE(testing::Message() << c.campo << " " << c.antes.left(10).toStdString() << " "
                                      << testsupport::nombreVia(via));
      ejecutar("DELETE FROM Visitas");
      const qint64 clave = registro("10/12/2026 10:30:07");
      ejecutar(QStringLiteral("UPDATE Visitas SET %1 = ?").arg(c.campo),
               db::Params{c.fila == kNumero ? base::Variant(QString(c.antes).replace(',', '.').toDouble()) : base::Variant(c.antes)});
      const bool alLado = via == Via::Fin || via == Via::Inicio;
      const int deMas = alLado ? c.deMasAlLado : c.deMas;
      const QString visto = testsupport::esperadoPorVia(via, c.sustituido, c.alFinal, c.alPrincipio, c.sustituido);
      driver.clearShown();
      for (int i = 0; i < deMas; ++i) driver.answer(ui::vbOK);
      abrir(clave, [&](designer::ERegistros& w) {
        ui::Control* editor = testsupport::teclearPorVia(
            driver, via, [&] { return driver.clickCell(w.Dat, c.fila, designer::kColValor); },
            [&] { return driver.doubleClickCell(w.Dat, c.fila, designer::kColValor); },
            [&] { return w.editores.EditorActual; }, c.tecleado);
        ASSERT_EQ(editor, &w.editores.RT());
        EXPECT_EQ(w.editores.RT().Text(), visto);
        EXPECT_EQ(driver.prompts(), QStringList(deMas, QStringLiteral("El texto es demasiado largo, limitelo a %1 "
                                                                      "Caracteres")
                                                           .arg(c.limite)));
        ASSERT_TRUE(driver.press(*editor, via == Via::Escape ? ui::vbKeyEscape : ui::vbKeyReturn));
        EXPECT_EQ(celda(w, c.fila), via == Via::Escape ? c.antes : visto);
        if (c.fila == kNumero) return;  // twenty digits are no number the save takes
        ASSERT_TRUE(driver.click(w.BAceptar));
        EXPECT_FALSE(w.Loaded());
      });
      if (c.fila != kNumero) EXPECT_EQ(guardado(c.campo, clave), via == Via::Escape ? c.antes : visto);
    }
  }
}

// A date typed into the date editor: one that exists is taken with the
// seconds the cell had (the done mark), and the dates counted from it
// follow; one that does not exist is refused with a message and every cell
// keeps what it had.
TEST_F(ERegistrosTest, ATypedDateThatDoesNotExistIsRefusedAndTheCellsKeepTheirValues) {
  const struct {
    const char* tecleado;
    const char* fecha;  // Fecha once the edit ended; nullptr: as before
    const char* aviso;  // Aviso (counted from Fecha, +7)
  } casos[] = {
      {"28/02/2025 10:15", "28/02/2025 10:15:07", "07/03/2025 09:00:05"},
      {"29/02/2025 10:15", nullptr, nullptr},
      {"31/04/2026 10:15", nullptr, nullptr},
      {"29/02/2028 10:15", "29/02/2028 10:15:07", "07/03/2028 09:00:05"},
      // The empty date, typed in full, is no date the cell can hold.
      {"01/01/2200 10:15", nullptr, nullptr},
      {"01/01/2200", nullptr, nullptr},
      {"31/12/2199 10:15", "31/12/2199 10:15:07", "07/01/2200 09:00:05"},
  };
  for (const auto& c : casos) {
    ejecutar("DELETE FROM Visitas");
    const qint64 clave = registro("10/12/2026 10:30:07");
    driver.clearShown();
    abrir(clave, [&](designer::ERegistros& w) {
      ASSERT_NO_FATAL_FAILURE(teclearFecha(w, kFecha, &designer::EditoresCelda::D, c.tecleado, !c.fecha));
      EXPECT_EQ(celda(w, kFecha), c.fecha ? c.fecha : "10/12/2026 10:30:07") << c.tecleado;
      EXPECT_EQ(celda(w, kAviso), c.aviso ? c.aviso : "20/12/2026 09:00:05") << c.tecleado;
      driver.click(w.BAceptar);
      EXPECT_FALSE(w.Loaded());
    });
    EXPECT_EQ(guardado("Fecha", clave), c.fecha ? c.fecha : "10/12/2026 10:30:07") << c.tecleado;
  }
}

// A yearly date is typed as day and month: one that exists in no year is
// refused with the date message and the cell keeps its value; 29 February
// is taken, also on an empty cell (whose stored year, 2200, has none), and
// stored in a year that has it.
TEST_F(ERegistrosTest, ATypedYearlyDateThatDoesNotExistIsRefusedAnd29FebruaryIsTaken) {
  const base::testing::HeldClock held(kHeldToday);
  const QString bisiesto = QStringLiteral("2024");  // the last leap year before the held one
  const QString ano = QStringLiteral("2027");
  const struct {
    bool nuevo;
    const char* tecleado;
    const char* celda;    // the cell once the edit ended; nullptr: refused, as before
    QString guardado;     // what the entry stores
  } casos[] = {
      {false, "29/02", "29/02", "29/02/" + bisiesto},
      {false, "31/02", nullptr, "25/12/" + ano},
      {false, "31/04", nullptr, "25/12/" + ano},
      {false, "00/05", nullptr, "25/12/" + ano},
      {false, "15/13", nullptr, "25/12/" + ano},
      {false, "30/04", "30/04", "30/04/" + ano},
      {true, "29/02", "29/02", "29/02/" + bisiesto},
      {true, "30/02", nullptr, "01/01/2200"},
      // 1 January typed into an empty cell is that day, not the empty date.
      {true, "1-1", "01/01", "01/01/" + ano},
      {true, "01/01", "01/01", "01/01/" + ano},
      {true, "15-03", "15/03", "15/03/" + ano},
  };
  for (const auto& c : casos) {
    ejecutar("DELETE FROM Visitas");
    const qint64 clave = registro("10/12/2026 10:30:07");
    const QString antes = c.nuevo ? "00/00" : "25/12";
    driver.clearShown();
    guardados.clear();
    abrir(c.nuevo ? std::nullopt : std::optional<qint64>(clave), [&](designer::ERegistros& w) {
      ASSERT_EQ(celda(w, kAnual), antes);
      ASSERT_NO_FATAL_FAILURE(teclearFecha(w, kAnual, &designer::EditoresCelda::DEvent, c.tecleado, !c.celda));
      EXPECT_EQ(celda(w, kAnual), c.celda ? QString(c.celda) : antes) << c.tecleado;
      driver.click(w.BAceptar);
      EXPECT_FALSE(w.Loaded()) << c.tecleado;
    });
    ASSERT_EQ(guardados.size(), 1) << c.tecleado;
    EXPECT_EQ(guardado("Aniversario", guardados.first()), c.guardado) << c.tecleado << (c.nuevo ? " new" : "");
  }
}

// The date editor writes back the seconds the cell had: 01 on a finished
// entry stays 01, so the entry stays finished.
TEST_F(ERegistrosTest, TheDateEditorKeepsTheSecondsOfTheDoneMark) {
  const qint64 clave = registro("10/12/2026 10:30:01", "20/12/2026 09:00:01");
  abrir(clave, [&](designer::ERegistros& w) {
    ASSERT_EQ(w.CH1.Value(), ui::vbChecked);
    ASSERT_TRUE(driver.clickCell(w.Dat, kAviso, designer::kColValor));
    ASSERT_TRUE(driver.type(w.editores.D(), "22/12/2026 09:30"));
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kAviso), "22/12/2026 09:30:01");
    ASSERT_TRUE(driver.clickCell(w.Dat, kFecha, designer::kColValor));
    ASSERT_TRUE(w.editores.escribir());  // opened and left unchanged
    EXPECT_EQ(celda(w, kFecha), "10/12/2026 10:30:01");
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Aviso", clave), "22/12/2026 09:30:01");
  EXPECT_EQ(guardado("Fecha", clave), "10/12/2026 10:30:01");
}

// Text cells: one line within 120 characters, Enter ends the edit; code
// cells within 20 (each key past the limit refused with a message); memo
// cells take any length and line breaks. An emptied text or memo stores "?".
TEST_F(ERegistrosTest, TextCellsKeepTheirLimitsAndEnterEndsAOneLineEdit) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  const QString largo = QString(130, QLatin1Char('x'));
  // Types into the open editor, answering the refusal of each key past the
  // limit.
  const auto teclearDeMas = [&](designer::ERegistros& w, const QString& texto, int deMas, int limite) {
    driver.clearShown();
    for (int i = 0; i < deMas; ++i) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.type(w.editores.RT(), texto));
    EXPECT_EQ(driver.prompts(),
              QStringList(deMas, QStringLiteral("El texto es demasiado largo, limitelo a %1 Caracteres").arg(limite)));
  };
  abrir(clave, [&](designer::ERegistros& w) {
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    EXPECT_EQ(w.editores.RT().SelText(), "Llamar") << "the value is selected";
    ASSERT_TRUE(driver.type(w.editores.RT(), "Llamada de seguimiento\r"));
    EXPECT_FALSE(w.editores.RT().Visible()) << "Enter ends the edit";
    EXPECT_EQ(celda(w, kTexto), "Llamada de seguimiento");
    ASSERT_TRUE(driver.clickCell(w.Dat, kCodigo, designer::kColValor));
    teclearDeMas(w, QString(25, QLatin1Char('9')), 5, 20);
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kCodigo).size(), 20);
    w.editores.setValor(kCodigo, "AB000042");
    ASSERT_TRUE(driver.clickCell(w.Dat, kMemo, designer::kColValor));
    ASSERT_TRUE(driver.type(w.editores.RT(), "Uno\rDos"));
    EXPECT_TRUE(w.editores.RT().Visible()) << "Enter breaks the line of a memo";
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kMemo), "Uno\r\nDos");
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Asunto", clave), "Llamada de seguimiento");
  EXPECT_EQ(guardado("Notas", clave), "Uno\r\nDos");

  abrir(clave, [&](designer::ERegistros& w) {
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    teclearDeMas(w, largo, 10, 120);
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kTexto), largo.left(120));
    // A paste the one-line cell cannot take whole is refused with a message,
    // never cut nor kept with its line break.
    w.editores.setValor(kTexto, "Llamar");
    const struct {
      QString pegado;
      const char* aviso;
    } pegados[] = {
        {QString(300, QLatin1Char('y')), "El texto copiado tiene 300 caracteres y en esta celda caben 120: no se ha pegado."},
        {"Uno\r\nDos", "El texto copiado tiene varias líneas y esta celda es de una sola: no se ha pegado."},
    };
    for (const auto& p : pegados) {
      ui::Clipboard::SetText(p.pegado);
      ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
      driver.answer(ui::vbOK);
      ASSERT_TRUE(driver.press(w.editores.RT(), 'V', ui::vbCtrlMask));
      EXPECT_EQ(ultimoAviso(), QString::fromUtf8(p.aviso));
      if (w.editores.abierto()) ASSERT_TRUE(w.editores.escribir());
      EXPECT_EQ(celda(w, kTexto), "Llamar");
    }
    ui::Clipboard::SetText("Uno\r\nDos");
    ASSERT_TRUE(driver.clickCell(w.Dat, kMemo, designer::kColValor));
    ASSERT_TRUE(driver.press(w.editores.RT(), 'V', ui::vbCtrlMask));
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kMemo), "Uno\r\nDos") << "a memo takes the lines";
    ui::Clipboard::SetText(largo);
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    teclearDeMas(w, largo, 10, 120);
    ASSERT_TRUE(w.editores.escribir());
    ASSERT_TRUE(driver.clickCell(w.Dat, kMemo, designer::kColValor));
    ASSERT_TRUE(driver.type(w.editores.RT(), "\b"));
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kMemo), "");
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Asunto", clave), largo.left(120));
  EXPECT_EQ(guardado("Notas", clave), "?") << "an emptied memo stores the empty mark";

  abrir(clave, [&](designer::ERegistros& w) {
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    ASSERT_TRUE(driver.type(w.editores.RT(), "\b\r"));
    EXPECT_EQ(celda(w, kTexto), "");
    driver.click(w.BAceptar);
  });
  EXPECT_EQ(guardado("Asunto", clave), "?") << "an emptied text stores the empty mark";
}

// "?" marks an empty text: its editor opens empty, so a click that lands in
// it (the second of a double click) leaves no marker in front of what is
// typed; left as it opened, the cell keeps its marker.
TEST_F(ERegistrosTest, AnEmptyTextOpensEmptySoAClickInItKeepsNoMarker) {
  abrir(std::nullopt, [&](designer::ERegistros& w) {
    ASSERT_EQ(celda(w, kTexto), "?");
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    EXPECT_EQ(w.editores.RT().Text(), "");
    ASSERT_TRUE(w.editores.escribir());
    EXPECT_EQ(celda(w, kTexto), "?");
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    ASSERT_TRUE(driver.click(w.editores.RT()));
    ASSERT_TRUE(driver.type(w.editores.RT(), "Visitar\r"));
    EXPECT_EQ(celda(w, kTexto), "Visitar");
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  EXPECT_EQ(columna("SELECT Asunto FROM Visitas", "Asunto"), QStringList{"Visitar"});
}

// A scroll of the grid moves the cells from under the open editor: the edit
// ends, with what was typed kept in its cell.
TEST_F(ERegistrosTest, AScrollOfTheGridEndsTheOpenEdit) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  abrir(clave, [&](designer::ERegistros& w) {
    w.setHeight(2925);  // too low for every row: the grid scrolls
    ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
    ASSERT_TRUE(driver.type(w.editores.RT(), "Escrito"));
    QScrollBar* barra = w.Dat.area()->verticalScrollBar();
    ASSERT_GT(barra->maximum(), 0);
    barra->setValue(barra->maximum());
    EXPECT_FALSE(w.editores.RT().Visible());
    EXPECT_EQ(celda(w, kTexto), "Escrito");
    w.Unload();
  });
}

// Without a kept place the editor opens centred over its owner, on the
// screen, tall enough for its rows; a place the user gave it is kept; a
// kept place off the screen is not used.
TEST_F(ERegistrosTest, TheEditorOpensOnTheScreenTallEnoughAndWhereTheUserLeftIt) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  const int anchoPantalla = ui::Screen::Width(), altoPantalla = ui::Screen::Height();
  principal.ventana.Move(0, 0, anchoPantalla, altoPantalla - 900);
  estado->PosVentana.PosEditor(0) = 0;
  estado->PosVentana.PosEditor(1) = 0;
  estado->PosVentana.PosEditor(2) = 0;
  int filas = 0;
  abrir(clave, [&](designer::ERegistros& w) {
    for (int i = 0; i < w.Dat.Rows(); ++i) filas += w.Dat.RowHeight(i);
    EXPECT_GE(w.Height(), std::min(filas + 700, altoPantalla - 900)) << "every row in sight";
    EXPECT_GE(w.Left(), 0);
    EXPECT_GE(w.Top(), 0);
    EXPECT_LE(w.Left() + w.Width(), anchoPantalla);
    EXPECT_LE(w.Top() + w.Height(), altoPantalla);
    EXPECT_NEAR(w.Left() + w.Width() / 2, anchoPantalla / 2, 300) << "centred over its owner";
    w.Move(1500, 600, w.Width(), w.Height() + 300);
    w.Unload();
  });
  const int alto = estado->PosVentana.PosEditor(2);
  abrir(clave, [&](designer::ERegistros& w) {
    EXPECT_EQ(w.Left(), 1500);
    EXPECT_EQ(w.Top(), 600);
    EXPECT_EQ(w.Height(), alto);
    w.Unload();
  });
  estado->PosVentana.PosEditor(0) = -60000;  // a place on a desktop that is gone
  abrir(clave, [&](designer::ERegistros& w) {
    EXPECT_GE(w.Left(), 0);
    EXPECT_LE(w.Left() + w.Width(), anchoPantalla);
    w.Unload();
  });
}

// Two workstations add an entry at the same time: the code the editor
// proposed when it opened is taken by the other one before this one saves.
// The save checks it again inside its own transaction and stores the next.
TEST_F(ERegistrosTest, ACodeTakenByAnotherWorkstationMeanwhileIsNotStoredTwice) {
  const QString ruta = files::toHost(estado->RutaBase);
  abrir(std::nullopt, [&](designer::ERegistros& w) {
    EXPECT_EQ(celda(w, kCodigo), "AB000001");
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      sqlite3* h = nullptr;
      if (sqlite3_open(ruta.toUtf8().constData(), &h) != SQLITE_OK) return 2;
      const int rc = sqlite3_exec(h, "INSERT INTO Visitas (Empresa, Delegacion, Ref) VALUES ('Otro', 'X', 1)",
                                  nullptr, nullptr, nullptr);
      sqlite3_close(h);
      return rc == SQLITE_OK ? 0 : 3;
    });
    ASSERT_EQ(otro.terminar(), 0);
    driver.click(w.BAceptar);
    EXPECT_FALSE(w.Loaded());
  });
  ASSERT_EQ(guardados.size(), 1);
  EXPECT_EQ(guardado("Ref", guardados[0]), "2");
  EXPECT_EQ(columna("SELECT Ref FROM Visitas ORDER BY Ref", "Ref"), (QStringList{"1", "2"}));
}

// Every sign typed key by key into a text cell is stored as typed: a key's
// code comes from the key, so "&" or "(" is never taken for Up or Down.
TEST_F(ERegistrosTest, EverySignTypedIntoATextCellIsStoredAsTyped) {
  const qint64 clave = registro("10/12/2026 10:30:07");
  for (const QString& signo : testsupport::signosTecleados()) {
    SCOPED_TRACE(signo.toStdString());
    const QString tecleado = "A" + signo + "B";
    driver.clearShown();
    abrir(clave, [&](designer::ERegistros& w) {
      ASSERT_TRUE(driver.clickCell(w.Dat, kTexto, designer::kColValor));
      ui::TextBox& rt = w.editores.RT();
      ASSERT_TRUE(rt.Visible());
      ASSERT_TRUE(driver.type(rt, tecleado));
      EXPECT_EQ(rt.Text(), tecleado);
      EXPECT_TRUE(rt.Visible()) << "the edit is still open";
      ASSERT_TRUE(driver.type(rt, "\r"));
      EXPECT_EQ(celda(w, kTexto), tecleado);
      EXPECT_EQ(celda(w, kMemo), "Nota") << "the next cell untouched";
      ASSERT_TRUE(driver.click(w.BAceptar));
      EXPECT_FALSE(w.Loaded());
    });
    EXPECT_EQ(driver.prompts(), QStringList());
    EXPECT_EQ(guardado("Asunto", clave), tecleado);
    EXPECT_EQ(guardado("Notas", clave), "Nota");
  }
}

// A number cell's text is read digit by digit into ten-thousandths: every
// value a number field holds, to its last decimal, and none beyond.
TEST(LeerNumero, ReadsEveryDigitOfTheFieldsRangeAndNothingBeyond) {
  constexpr qint64 kMax = std::numeric_limits<qint64>::max();
  const struct {
    const char* texto;
    bool leido;
    qint64 diezmilesimas;
  } casos[] = {
      {"0", true, 0},
      {"12,5", true, 125000},
      {"-0,0001", true, -1},
      {"1.234,5", true, 12345000},
      {"12.5", true, 125000},
      {",5", true, 5000},
      {"12,50000", true, 125000},
      {"123456789012,3457", true, 1234567890123457},
      {"99999999999999,9999", true, 999999999999999999},
      {"922.337.203.685.477,5807", true, kMax},
      {"922337203685477,5807", true, kMax},
      {"-922337203685477,5807", true, -kMax},
      {"922337203685477,5808", false, 0},
      {"-922337203685477,5808", false, 0},
      {"922337203685478", false, 0},
      {"99999999999999999999", false, 0},
      {"12,00001", false, 0},
      {"1.2.3", false, 0},
      {"12,5,3", false, 0},
      {"abc", false, 0},
      {"", false, 0},
  };
  for (const auto& c : casos) {
    base::Currency n{-7};
    EXPECT_EQ(designer::LeerNumero(QString::fromUtf8(c.texto), n), c.leido) << c.texto;
    if (c.leido) {
      EXPECT_EQ(n.scaled, c.diezmilesimas) << c.texto;
    }
  }
  EXPECT_EQ(designer::TextoNumero(base::Currency{kMax}), "922337203685477,5807");
  EXPECT_EQ(designer::TextoNumero(base::Currency{-125000}), "-12,5");
}

TEST(DesplazarFecha, MovesByTheOffsetAtTheGivenTime) {
  const base::Date dia = base::Date::fromParts(2026, 1, 10, 9, 0, 0);
  const struct {
    const char* desfase;
    int dia;
  } casos[] = {{"-3", 7}, {"12", 22}, {"+7", 17}, {"abc", 10}, {"", 10}};
  for (const auto& c : casos) {
    const base::Date d = designer::DesplazarFecha(0.5, dia, c.desfase);
    EXPECT_EQ(d.day(), c.dia) << c.desfase;
    EXPECT_EQ(d.hour(), 12) << c.desfase;
  }
}

}  // namespace

namespace {

// A click on a list cell's arrow opens its list, as in the client window,
// for a list to choose from and for one whose value may be typed; the
// editor stays open over its cell until an entry is picked.
TEST_F(ERegistrosTest, AClickOnAListCellsArrowOpensTheList) {
  for (const bool tecleable : {false, true}) {
    SCOPED_TRACE(tecleable ? "a value may be typed" : "chosen from the list");
    estado->Perfil.ParamColumnas(0, 0, int(kLista)) =
        tecleable ? "3,0,2,?,,,EstadoLista-Estado,1,1" : "3,0,2,?,,,EstadoLista-Estado,1,0";
    abrir(std::nullopt, [&](designer::ERegistros& w) {
      ASSERT_TRUE(driver.clickCell(w.Dat, kLista, designer::kColValor));
      auto* lista = dynamic_cast<ui::ComboBox*>(w.editores.EditorActual);
      ASSERT_TRUE(lista && lista->Visible());
      // Past the opening double click's time: this click is one of its own.
      QTest::qWait(QApplication::doubleClickInterval() + 50);
      ASSERT_TRUE(lista->Visible()) << "the editor stays open by itself";
      const float x = float(lista->Width() - 120), y = float(lista->Height() / 2);
      ASSERT_TRUE(driver.mouseDown(*lista, ui::vbLeftButton, 0, x, y));
      ASSERT_TRUE(driver.mouseUp(*lista, ui::vbLeftButton, 0, x, y));
      EXPECT_TRUE(lista->combo()->view()->isVisible()) << "the list opened";
      EXPECT_TRUE(lista->Visible()) << "the editor stays over its cell";
      EXPECT_EQ(w.editores.EditorActual, lista);
      ASSERT_TRUE(driver.pick(*lista, "Abierto"));
      EXPECT_TRUE(lista->Visible());
      driver.click(w.BAceptar);
    });
  }
}

}  // namespace
