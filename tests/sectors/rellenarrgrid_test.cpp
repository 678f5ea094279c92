// The record grid fill read back from the grid's cells.
#include "sectors/rellenarrgrid.h"

#include "platform/base/testing/clock.h"
#include "platform/files/fileops.h"
#include "resources/imagelists.h"
#include "tests/sectors/sectores_prueba.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QPixmap>

using pruebas::Columna;

namespace {

// Fills a record grid from a table made for one tab, then reads back what its cells show: text,
// fonts, colours, pictures and row heights. apartado must run first, because it creates the table
// that registro inserts into; rellenar then opens the tab, puts the access level in the grid's tag
// and runs the fill, and celda reads the result. The fill lists the newest Fecha first, so the
// days given to the records decide which row each one lands on. Fills over document columns also
// write to the table, so that test reads the stored fields too. The anniversary count, the
// re-rooting of paths and the file lookup are also called directly, without a grid.
base::Date fecha(int dia, int hora, int segundo = 0) { return base::Date::fromParts(2024, 3, dia, hora, 0, segundo); }

// Compares pixels, not handles, with entry numero of the image list. The null check comes first
// because two null images compare equal, and a cell without a picture must not pass.
bool mismaImagen(const ui::Picture& a, int numero) {
  return !a.isNull() && a.pixmap().toImage() == pictures::picture("VPrincipal.IIcon", numero).pixmap().toImage();
}

class RellenarRGridTest : public pruebas::SectoresPrueba {};

TEST_F(RellenarRGridTest, DatesCarryTheDoneMarkerAndTheOverdueColour) {
  // Parameter numbers count from the right of eight items, so {2, "1"} lands in items[6] of the
  // joined string.
  apartado({{0, "Fecha"}, {1, "Antes"}, {0, "Aviso", {{2, "1"}}}, {1, "Despues"}});
  const base::Date ahora = base::Date::now();
  // A minute ago, on any second but 1, which marks a task done.
  base::Date vencida = ahora.addSeconds(-60);
  // For example, a test run at 10:05:01 gets 10:04:01, which would read as done; one second less
  // gives 10:04:00, still overdue.
  if (vencida.second() == 1) vencida = vencida.addSeconds(-1);
  const QStringList campos{"Fecha", "Antes", "Aviso", "Despues"};
  registro(campos, {fecha(5, 10), "a", fecha(9, 11, 1), "b"});            // done task
  registro(campos, {fecha(4, 10), "a", vencida, "b"});                   // overdue
  // datePart leaves midnight, second 0, so tomorrow's date cannot carry the done marker by chance.
  registro(campos, {fecha(3, 10), "a", ahora.addDays(1).datePart(), "b"});  // to come
  registro(campos, {fecha(2, 10), "a", base::Date::fromParts(2200, 1, 1), "b"});  // no date
  registro(campos, {fecha(1, 10, 1), "a", fecha(1, 12), "b"});  // the record itself done
  rellenar();

  EXPECT_EQ(celda(0, 2).text, "T2");
  EXPECT_TRUE(celda(0, 2).font.Bold);
  EXPECT_EQ(celda(1, 0).text, "05/03/2024 10:00:00");
  // Done: the marker cell grey, the cells to its right brown, those to its left unchanged.
  EXPECT_FALSE(celda(1, 1).font.Strikethrough);
  EXPECT_EQ(celda(1, 1).foreColor, 0);
  EXPECT_TRUE(celda(1, 2).font.Strikethrough);
  EXPECT_EQ(celda(1, 2).foreColor, 8421504);
  EXPECT_TRUE(celda(1, 3).font.Strikethrough);
  // 16512 is 0x004080; with red in the low byte that is red 128, green 64, blue 0.
  EXPECT_EQ(celda(1, 3).foreColor, 16512);
  // The next row is drawn normally again, on the shaded background.
  EXPECT_FALSE(celda(2, 3).font.Strikethrough);
  EXPECT_EQ(celda(2, 3).foreColor, 0);
  EXPECT_EQ(celda(2, 3).backColor, ui::vbButtonShadow);
  EXPECT_EQ(celda(1, 3).backColor, 0);
  // An overdue date colours its own cell: column 3 of this same row was just seen to keep colour
  // 0.
  EXPECT_EQ(celda(2, 2).foreColor, 16512);
  EXPECT_EQ(celda(3, 2).foreColor, 0);
  EXPECT_EQ(celda(4, 2).text, "01/01/2200");
  EXPECT_EQ(celda(4, 2).foreColor, 0);
  // Here the marker is in column 0, so nothing lies to its left and the whole row is struck, the
  // marker's cell included.
  for (int c = 0; c < 4; ++c) EXPECT_TRUE(celda(5, c).font.Strikethrough) << c;
  // Five records: eleven rows, the first empty row current, the last column.
  EXPECT_EQ(RGrid.Rows(), 11);
  EXPECT_EQ(RGrid.Row(), 6);
  EXPECT_EQ(RGrid.Col(), 3);
  EXPECT_EQ(celda(6, 0).text, "");
  EXPECT_TRUE(RGrid.Visible());
}

TEST_F(RellenarRGridTest, ElevenRecordsLeaveOneEmptyRowAfterThem) {
  apartado({{0, "Fecha"}});
  // Days rise while rows run newest first, so day 1 ends up in row 11, the last record.
  for (int d = 1; d <= 11; ++d) registro({"Fecha"}, {fecha(d, 9)});
  rellenar();
  // One header, eleven records and one empty row make 13, beyond the 11 rows that a short list
  // gets.
  EXPECT_EQ(RGrid.Rows(), 13);
  EXPECT_EQ(celda(11, 0).text, "01/03/2024 09:00:00");
  EXPECT_EQ(celda(12, 0).text, "");
  EXPECT_EQ(RGrid.Row(), 12);
}

TEST_F(RellenarRGridTest, NoAccessListsNoRecordsButTheHeader) {
  apartado({{0, "Fecha"}, {1, "Nota"}});
  registro({"Fecha", "Nota"}, {fecha(1, 9), "secreto"});
  // An empty level must act as level 0. The record stays in the table through both fills, so the
  // empty rows come from the level.
  for (const char* nivel : {"0", ""}) {
    rellenar(nivel);
    EXPECT_EQ(celda(0, 1).text, "T1") << nivel;
    EXPECT_EQ(RGrid.Rows(), 11) << nivel;
    for (int f = 1; f < RGrid.Rows(); ++f) EXPECT_EQ(celda(f, 0).text, "") << nivel;
    EXPECT_EQ(RGrid.Row(), 1);
  }
  // The same grid filled again with level 1 lists the record, which shows that the earlier fills
  // hid it and that no state of theirs lingers.
  rellenar("1");
  EXPECT_EQ(celda(1, 1).text, "secreto");
}

TEST_F(RellenarRGridTest, NumbersShowTheirCodePrefixAndSymbols) {
  estado->PreferenciasBase.Symbolo = "€";
  apartado({{0, "Fecha"},
            {5, "Codigo", {{6, "1"}, {7, "AB"}}, db::dbLong},
            {5, "Peso", {{3, "kg"}, {2, "1"}}, db::dbLong},
            {5, "Cantidad", {}, db::dbLong}});
  registro({"Fecha", "Codigo", "Peso", "Cantidad"}, {fecha(1, 9), 42, 3, 17});
  rellenar();
  // With items 6 and 7 set, 42 is padded to six digits, 000042, behind the prefix AB.
  EXPECT_EQ(celda(1, 1).text, "AB000042");
  // Item 3 gives the unit placed right after the number, and item 2 adds the currency symbol from
  // the preferences after it.
  EXPECT_EQ(celda(1, 2).text, "3kg€");
  EXPECT_EQ(celda(1, 3).text, "17");
}

TEST_F(RellenarRGridTest, MemosAndCheckBoxesArePictures) {
  apartado({{0, "Fecha"}, {2, "Nota", {}, db::dbMemo}, {4, "Hecho"}});
  registro({"Fecha", "Nota", "Hecho"}, {fecha(2, 9), "Llamar", "1"});
  // A memo holding "?" counts as empty and gets picture 4 instead of 3; an unticked box gets 10
  // instead of 9.
  registro({"Fecha", "Nota", "Hecho"}, {fecha(1, 9), "?", "0"});
  rellenar();
  EXPECT_TRUE(mismaImagen(celda(1, 1).picture, 3));
  EXPECT_TRUE(mismaImagen(celda(1, 2).picture, 9));
  EXPECT_TRUE(mismaImagen(celda(2, 1).picture, 4));
  EXPECT_TRUE(mismaImagen(celda(2, 2).picture, 10));
  EXPECT_EQ(celda(1, 1).text, "");
}

TEST_F(RellenarRGridTest, AnnualDatesShowTheDaysToTheirNextDay) {
  apartado({{0, "Fecha"}, {6, "Cumple"}});
  // The last second of a day: a fill read against the real clock would count from the next one.
  const base::testing::HeldClock held(QDateTime(QDate(2027, 3, 1), QTime(23, 59, 59, 999)));
  // Must be the same day as the held clock, since the expected texts are worked out from it.
  const QDate hoy(2027, 3, 1);
  const QDate ayer = hoy.addDays(-1);
  registro({"Fecha", "Cumple"}, {fecha(3, 9), base::Date::fromParts(1980, hoy.month(), hoy.day())});
  registro({"Fecha", "Cumple"}, {fecha(2, 9), base::Date::fromParts(1980, ayer.month(), ayer.day())});
  registro({"Fecha", "Cumple"}, {fecha(1, 9), base::Date::fromParts(2200, 1, 1)});
  rellenar();
  EXPECT_EQ(celda(1, 1).text, hoy.toString("dd/MM"));
  EXPECT_TRUE(celda(1, 1).font.Bold);
  EXPECT_EQ(celda(1, 1).foreColor, 192);
  // Yesterday is 28 February 2027, so its next day is 28 February 2028 and the cell reads "28/02
  // ->  364 Days". The stored year, 1980, plays no part.
  EXPECT_EQ(celda(2, 1).text, ayer.toString("dd/MM") + "   ->  " + QString::number(hoy.daysTo(ayer.addYears(1))) + " Days");
  // 1 January 2200 stands for no date, so it gets neither a day nor a count.
  EXPECT_EQ(celda(3, 1).text, "00/00");
}

// Today is passed in, so no clock needs holding. A day already past this year is counted to next
// year: from 15 December 2026, 14 December is 364 days away.
TEST(DiasHastaAniversario, CountsToTheRealNextDate) {
  struct Caso {
    QDate hoy;
    int mes, dia, dias;
  } casos[] = {
      {{2026, 12, 15}, 12, 15, 0},
      {{2026, 12, 15}, 12, 14, 364},
      {{2027, 12, 15}, 12, 14, 365},  // across 29 February 2028
      {{2026, 12, 15}, 12, 16, 1},
      {{2026, 2, 27}, 2, 29, 1},      // a common year: on 28 February
      {{2026, 2, 28}, 2, 29, 0},
      {{2028, 2, 28}, 2, 29, 1},      // a leap year keeps its day
      {{2026, 3, 1}, 2, 29, 364},     // next on 29 February 2027 -> 28 February
  };
  for (const Caso& c : casos)
    EXPECT_EQ(sectors::DiasHastaAniversario(c.hoy, c.mes, c.dia), c.dias) << c.hoy.toString().toStdString();
}

TEST_F(RellenarRGridTest, CatalogueLevelsJoinTheFirstLevelsCell) {
  apartado({{0, "Fecha"},
            {30, "Familia", {{8, "1"}, {3, "Cat00"}}},
            {30, "Grupo", {{8, "1"}, {3, "Cat01"}}},
            {30, "Articulo", {{8, "1"}, {3, "Cat02"}}}});
  registro({"Fecha", "Familia", "Grupo", "Articulo"}, {fecha(2, 9), "Motores", "Diesel", "D200"});
  // The "?" level is left out of the joined text without leaving a blank line, so this row has two
  // lines, not three.
  registro({"Fecha", "Familia", "Grupo", "Articulo"}, {fecha(1, 9), "Motores", "?", "D300"});
  rellenar();
  EXPECT_EQ(celda(1, 1).text, "Motores\nDiesel\nD200");
  EXPECT_TRUE(celda(1, 1).font.Underline);
  EXPECT_EQ(celda(1, 1).foreColor, 16711680);
  EXPECT_EQ(celda(1, 2).text, "");
  EXPECT_EQ(celda(1, 3).text, "");
  // Each joined line adds 240 to the height: three lines give 720, the two of the next record 480.
  EXPECT_EQ(RGrid.RowHeight(1), 720);
  EXPECT_EQ(celda(2, 1).text, "Motores\nD300");
  EXPECT_EQ(RGrid.RowHeight(2), 480);
}

TEST_F(RellenarRGridTest, DocumentsShowAnIconByFileTypeAndFollowTheMovedDatabase) {
  // Item 4 chooses the icon: "0" picks it by file type, while "5" shows picture 5 whatever the
  // file is.
  apartado({{0, "Fecha"}, {255, "Fichero", {{1, "1"}, {4, "0"}}}, {255, "Otro", {{4, "5"}}}});
  struct Caso {
    const char* guardado;
    int imagen;
    const char* despues;
  } casos[] = {
      {"?", 2, "?"},
      {"", 2, ""},
      {"C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\carta.Doc", 1,
       "C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\carta.Doc"},
      // Moved with its documents: the file is under the current root, so
      // the path is stored re-rooted.
      {"D:\\viejo\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\hoja.xls", 6,
       "C:\\db\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\hoja.xls"},
      // Copied without them (or the folder kept its old name): no file under
      // the current root, the stored path stays, whether its own file is
      // there or not.
      {"C:\\antigua\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\sigue.doc", 1,
       "C:\\antigua\\Clientes Documentos\\A\\Acme\\Ventas\\Visitas\\sigue.doc"},
      {"D:\\viejo\\Clientes Documentos\\B\\Beta\\Ventas\\Visitas\\falta.doc", 1,
       "D:\\viejo\\Clientes Documentos\\B\\Beta\\Ventas\\Visitas\\falta.doc"},
      {"charla.ppt", 7, "?"},
      {"D:\\x\\Docs\\..\\..\\Windows\\win.ini", 8, "D:\\x\\Docs\\..\\..\\Windows\\win.ini"},
      {"D:\\corto\\nota.txt", 8, "D:\\corto\\nota.txt"},
  };
  // Just two of the files exist: hoja.xls under the current root, where its stored path does not
  // point, and sigue.doc at its own stored path.
  for (const char* f : {"db/Clientes Documentos/A/Acme/Ventas/Visitas/hoja.xls",
                        "antigua/Clientes Documentos/A/Acme/Ventas/Visitas/sigue.doc"}) {
    QDir().mkpath(QFileInfo(dir.host(f)).path());
    QFile(dir.host(f)).open(QIODevice::WriteOnly);
  }
  int dia = 28;
  // Days count down from 28, so the cases fill rows 1 to 9 in the order of the array.
  for (const Caso& c : casos) registro({"Fecha", "Fichero", "Otro"}, {fecha(dia--, 9), c.guardado, "x.doc"});
  rellenar();
  int fila = 1;
  QStringList esperados;
  for (const Caso& c : casos) {
    // The icon follows the path as it was stored: charla.ppt still shows picture 7 although its
    // field becomes "?".
    EXPECT_TRUE(mismaImagen(celda(fila, 1).picture, c.imagen)) << c.guardado;
    EXPECT_EQ(RGrid.cellPictureAlignment(fila, 1), ui::flexAlignCenterCenter) << c.guardado;
    EXPECT_EQ(celda(fila, 1).text, "") << c.guardado;
    EXPECT_TRUE(mismaImagen(celda(fila, 2).picture, 5)) << c.guardado;
    esperados << c.despues;
    ++fila;
  }
  EXPECT_EQ(celda(3, 1).foreColor, 16777215);
  // Sorted as the grid is, so the stored paths line up with esperados.
  EXPECT_EQ(columna("SELECT * FROM Visitas ORDER BY Fecha DESC", "Fichero"), esperados);
  // The second column's documents are not kept by the system: never re-based.
  EXPECT_EQ(columna("SELECT * FROM Visitas", "Otro"), QStringList(int(std::size(casos)), "x.doc"));
  // The set stands at its end after the writes, as after any fill.
  EXPECT_TRUE(estado->RsApartado.EOF());
}

TEST_F(RellenarRGridTest, AMovedPathIsShownAndOpenedWhereItsFileIs) {
  const QString raiz = "C:\\db\\Clientes Documentos";
  const QString cola = "\\A\\Acme\\Ventas\\Visitas\\";
  QDir().mkpath(dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas"));
  QDir().mkpath(dir.host("antigua/Clientes Documentos/A/Acme/Ventas/Visitas"));
  QFile(dir.host("db/Clientes Documentos/A/Acme/Ventas/Visitas/aqui.doc")).open(QIODevice::WriteOnly);
  QFile(dir.host("antigua/Clientes Documentos/A/Acme/Ventas/Visitas/alli.doc")).open(QIODevice::WriteOnly);
  // ruta is the path to show and open, guardar whether it should replace the stored one. A file
  // found nowhere, such as nada.doc, is pointed at the current root but not saved, so the stored
  // path survives.
  const struct {
    QString guardada;
    QString ruta;
    bool guardar;
  } casos[] = {
      {"D:\\x\\Docs" + cola + "aqui.doc", raiz + cola + "aqui.doc", true},
      {"C:\\antigua\\Clientes Documentos" + cola + "alli.doc", "C:\\antigua\\Clientes Documentos" + cola + "alli.doc", false},
      {"D:\\x\\Docs" + cola + "nada.doc", raiz + cola + "nada.doc", false},
      {raiz + cola + "nada.doc", raiz + cola + "nada.doc", false},
      {"suelto.doc", "?", true},
      {"D:\\x\\Docs\\..\\..\\..\\Windows\\win.ini", "D:\\x\\Docs\\..\\..\\..\\Windows\\win.ini", false},
      // Names resolve without regard to case, in the folder read once as in another.
      {"D:\\x\\Docs\\a\\ACME\\ventas\\VISITAS\\Aqui.DOC", raiz + "\\a\\ACME\\ventas\\VISITAS\\Aqui.DOC", true},
      {"D:\\x\\Docs\\A\\Otra\\Ventas\\Visitas\\aqui.doc", raiz + "\\A\\Otra\\Ventas\\Visitas\\aqui.doc", false},
  };
  // Alone, and with one record of the folders for every path, as a fill asks.
  sectors::FicherosPresentes presentes;
  // The null pass looks without a shared record; the second keeps one across the cases, so later
  // paths in a folder already read must get the same answers.
  for (sectors::FicherosPresentes* ficheros : {static_cast<sectors::FicherosPresentes*>(nullptr), &presentes})
    for (const auto& c : casos) {
      const sectors::RutaDocumento r = sectors::ReubicarDocumento(c.guardada, raiz, ficheros);
      EXPECT_EQ(r.ruta, c.ruta) << c.guardada.toStdString();
      EXPECT_EQ(r.guardar, c.guardar) << c.guardada.toStdString();
    }
}

TEST_F(RellenarRGridTest, TheRecordOfFoldersAnswersAsTheDisk) {
  // Makes a folder with a document's name, to check that both lookups treat it alike.
  QDir().mkpath(dir.host("docs/Sub/carpeta.doc"));
  QFile(dir.host("docs/Sub/Uno.doc")).open(QIODevice::WriteOnly);
  QFile(dir.host("docs/Sub/dos.DOC")).open(QIODevice::WriteOnly);
  sectors::FicherosPresentes presentes;
  // The expected answer comes from files::fileExists itself, so the two must agree on letter case,
  // missing folders, an absent drive, a bare name and a path ending in a backslash.
  for (const char* ruta : {"C:\\docs\\Sub\\Uno.doc", "C:\\docs\\sub\\uno.DOC", "c:\\DOCS\\SUB\\DOS.doc",
                           "C:\\docs\\Sub\\tres.doc", "C:\\docs\\Sub\\carpeta.doc", "C:\\docs\\Nada\\Uno.doc",
                           "Q:\\docs\\Sub\\Uno.doc", "Uno.doc", "C:\\docs\\Sub\\"})
    EXPECT_EQ(presentes.existe(ruta), files::fileExists(ruta)) << ruta;
}

TEST_F(RellenarRGridTest, HiddenColumnsAreMarkedInCustomisationMode) {
  apartado({{0, "Fecha"}, {1, "Nota"}});
  // Has to follow apartado, which writes "1,0,1200" for each column; the leading 0 hides this one.
  estado->Perfil.DefColumnas(0, 0, 1) = "0,0,1200";
  rellenar();
  EXPECT_EQ(celda(0, 1).text, "T1");
  estado->ModoPersonalizar = true;
  rellenar();
  EXPECT_EQ(celda(0, 1).text, "T1 ( oculto )");
}

}  // namespace

TEST_F(RellenarRGridTest, TheSelectedRowStaysReadableOnTheUsersSelectionColour) {
  apartado({{0, "Fecha"}});
  // The light background keeps the window text colour, while the dark 0x400000 needs white.
  for (const auto& [fondo, texto] : {std::pair{16773087, ui::vbWindowText}, {0x400000, 0xFFFFFF}}) {
    estado->Preferencias.ColorSeleccion = base::Variant(qint32(fondo));
    // The fill applies the selection colours, so it has to run again after each change of the
    // preference.
    rellenar();
    EXPECT_EQ(RGrid.BackColorSel(), fondo);
    EXPECT_EQ(RGrid.ForeColorSel(), texto);
  }
}
