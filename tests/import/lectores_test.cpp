// Reading source files apart from the program: damaged and hostile files
// refused within a bound and by name, a read stopped at once, and values
// that arrive exactly as stored (dates of every year, long texts, whole
// numbers beyond 32 and 53 bits, the spreadsheets' first days of 1900).
#include "import/origenes.h"

#include "platform/base/errors.h"
#include "tests/import/ficheros_prueba.h"
#include "tests/import/importacion_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTimer>

#include <cmath>
#include <cstring>
#include <limits>
#include <mdbtools.h>
#include <sqlite3.h>

namespace {

using importacion::AbrirOrigen;
using importacion::FilasOrigen;
using importacion::TipoOrigen;

// The helper's allowance of processor time without progress, for one test.
class ProcessorAllowance {
public:
  explicit ProcessorAllowance(const char* ms) : antes_(qgetenv("VELNARIS_PROCESADOR_LECTOR")) {
    qputenv("VELNARIS_PROCESADOR_LECTOR", ms);
  }
  ~ProcessorAllowance() {
    if (antes_.isNull()) qunsetenv("VELNARIS_PROCESADOR_LECTOR");
    else qputenv("VELNARIS_PROCESADOR_LECTOR", antes_);
  }

private:
  QByteArray antes_;
};

// A generous bound: only a hang would pass it.
constexpr qint64 kCotaMs = 60000;

QString python() { return QStringLiteral("/usr/bin/python3"); }

void correrPython(const QString& codigo, const QStringList& args = {}) {
  QProcess p;
  p.start(python(), QStringList{QStringLiteral("-c"), codigo} + args);
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// The two damaged copies of nwind.mdb, made in the folder.
void danarNwind(const QString& carpeta) {
  QProcess p;
  p.start(python(), {pruebas::datosPrueba("damaged_nwind.py"), carpeta});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

// Every table of the file read to its end.
void leerTodo(const QString& ruta, TipoOrigen tipo) {
  const auto origen = AbrirOrigen(ruta, tipo);
  for (const QString& t : origen->tablas()) {
    const auto f = origen->filas(t);
    while (f->siguiente()) {
      for (int i = 0; i < f->columnas().size(); ++i) f->valor(i);
    }
  }
}

struct CasoLectorDanado {
  const char* nombre;
  const char* fichero;  // in data/damaged, or made by damaged_nwind.py
  TipoOrigen tipo;
  // Refused; else read whole (its damage lies where no table's rows are).
  bool rechazado = true;
};

class DanadoPrueba : public ::testing::TestWithParam<CasoLectorDanado> {};

TEST_P(DanadoPrueba, RefusedWithinTheBoundByNameAndTheProgramGoesOn) {
  testsupport::TestDir dir;
  // A file that hangs its reader is refused by what the reader does (here
  // after two seconds of its processor time without reading anything), not
  // by how long it takes, however loaded the machine is.
  const ProcessorAllowance allowance("2000");
  QString ruta = pruebas::datosPrueba(QStringLiteral("damaged/") + QLatin1String(GetParam().fichero));
  if (!QFileInfo::exists(ruta)) {
    danarNwind(dir.host());
    ruta = dir.host(QLatin1String(GetParam().fichero));
    ASSERT_TRUE(QFileInfo::exists(ruta));
  }
  QElapsedTimer reloj;
  reloj.start();
  try {
    leerTodo(ruta, GetParam().tipo);
    EXPECT_FALSE(GetParam().rechazado) << "read whole";
  } catch (const base::RuntimeError& e) {
    EXPECT_TRUE(GetParam().rechazado) << e.description().toStdString();
    EXPECT_EQ(e.number(), 3049) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QFileInfo(ruta).fileName())) << e.description().toStdString();
  }
  EXPECT_LT(reloj.elapsed(), kCotaMs);
  // The program is still here and reads a sound file as before.
  const auto sano = AbrirOrigen(pruebas::datosPrueba("nwind.mdb"), TipoOrigen::Access);
  EXPECT_FALSE(sano->tablas().isEmpty());
}

INSTANTIATE_TEST_SUITE_P(
    Ficheros, DanadoPrueba,
    ::testing::Values(CasoLectorDanado{"xls_segv", "xls-segv.xls", TipoOrigen::Excel},
                      CasoLectorDanado{"xls_underflow_1", "xls-underflow-1.xls", TipoOrigen::Excel},
                      CasoLectorDanado{"xls_underflow_2", "xls-underflow-2.xls", TipoOrigen::Excel},
                      CasoLectorDanado{"xls_underflow_3", "xls-underflow-3.xls", TipoOrigen::Excel},
                      CasoLectorDanado{"accdb_endless", "accdb-endless.accdb", TipoOrigen::Access},
                      CasoLectorDanado{"nwind_damaged_1", "nwind-damaged-1.mdb", TipoOrigen::Access},
                      CasoLectorDanado{"nwind_damaged_2", "nwind-damaged-2.mdb", TipoOrigen::Access, false}),
    [](const auto& info) { return std::string(info.param.nombre); });

// The files whose library writes its warnings without end, reading nothing
// more, are refused by that work alone: with no allowance of processor time
// to end them, they are refused, saying so, once the library has written
// some times the file's size, however fast or loaded the machine is.
TEST(DanadoPorEscritura, ALibraryWritingWithoutEndIsRefusedByWhatItWrote) {
  testsupport::TestDir dir;
  const ProcessorAllowance allowance("3600000");
  danarNwind(dir.host());
  for (const QString& ruta : {pruebas::datosPrueba(QStringLiteral("damaged/accdb-endless.accdb")),
                              dir.host(QStringLiteral("nwind-damaged-1.mdb"))}) {
    SCOPED_TRACE(ruta.toStdString());
    QElapsedTimer reloj;
    reloj.start();
    try {
      leerTodo(ruta, TipoOrigen::Access);
      ADD_FAILURE() << "read whole";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 3049) << e.description().toStdString();
      EXPECT_EQ(e.description(), QString::fromUtf8("El fichero %1 está dañado: su lectura no avanza (el lector trabaja "
                                                   "sin leer nada más del fichero).")
                                     .arg(QFileInfo(ruta).fileName()));
    }
    EXPECT_LT(reloj.elapsed(), kCotaMs);
  }
}

TEST(LecturaDetenida, TheWaitsAnswerStopsAHangingReadAtOnce) {
  testsupport::TestDir dir;
  // Long enough that only the wait's answer can end the read here.
  const ProcessorAllowance allowance("600000");
  danarNwind(dir.host());
  // The wait lets the read go on twice and stops it at its third answer,
  // however long each took: the read ends there, and asks nothing more.
  int llamadas = 0;
  const importacion::Espera espera = [&] { return ++llamadas < 3; };
  try {
    AbrirOrigen(dir.host("nwind-damaged-1.mdb"), TipoOrigen::Access, espera);
    ADD_FAILURE() << "opened";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), importacion::kLecturaDetenida) << e.description().toStdString();
  }
  EXPECT_EQ(llamadas, 3);
}

// A sheet whose part unpacks to hundreds of megabytes of almost nothing.
TEST(BombaZip, RefusedBeforeItIsReadWithItsSizeSaid) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("bomba.xlsx");
  pruebas::escribirXlsx(ruta, {{QStringLiteral("Hoja1"), {QStringLiteral("A")}, {{QStringLiteral("x")}}}});
  // The sheet replaced by one of 300 MB: a row, then blanks.
  correrPython(QStringLiteral(
                   "import sys, zipfile\n"
                   "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
                   "for i in src.infolist():\n"
                   "    if i.filename != 'xl/worksheets/sheet1.xml': dst.writestr(i, src.read(i.filename))\n"
                   "with dst.open('xl/worksheets/sheet1.xml', 'w', force_zip64=True) as f:\n"
                   "    f.write(b'<worksheet xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>"
                   "<row r=\"1\"><c r=\"A1\" t=\"inlineStr\"><is><t>A</t></is></c></row>')\n"
                   "    blanco = b' ' * (1 << 20)\n"
                   "    for _ in range(300): f.write(blanco)\n"
                   "    f.write(b'</sheetData></worksheet>')\n"
                   "dst.close()\n"),
               {ruta, dir.host("bomba2.xlsx")});
  QElapsedTimer reloj;
  reloj.start();
  try {
    const auto origen = AbrirOrigen(dir.host("bomba2.xlsx"), TipoOrigen::Excel);
    origen->filas(QStringLiteral("Hoja1"));
    ADD_FAILURE() << "read";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), 3049);
    EXPECT_TRUE(e.description().contains(QStringLiteral("bomba2.xlsx"))) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("300 MB"))) << e.description().toStdString();
  }
  EXPECT_LT(reloj.elapsed(), kCotaMs);
}

// A book whose shared texts are damaged lists its sheets (listing reads
// only the workbook) and refuses its rows, naming the file and why.
TEST(TextosDanados, SheetsListedRowsRefused) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("textos.xlsx");
  pruebas::escribirXlsx(ruta, {{QStringLiteral("Hoja1"), {QStringLiteral("A")}, {{QStringLiteral("x")}}},
                               {QStringLiteral("Hoja2"), {QStringLiteral("B")}, {{QStringLiteral("y")}}}});
  correrPython(QStringLiteral(
                   "import sys, zipfile\n"
                   "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[2], 'w', zipfile.ZIP_DEFLATED)\n"
                   "for i in src.infolist():\n"
                   "    if i.filename != 'xl/sharedStrings.xml': dst.writestr(i, src.read(i.filename))\n"
                   "dst.writestr('xl/sharedStrings.xml', b'<sst xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/"
                   "2006/main\"><si><t>A</si></sst>')\n"
                   "dst.close()\n"),
               {ruta, dir.host("textos2.xlsx")});
  const auto origen = AbrirOrigen(dir.host("textos2.xlsx"), TipoOrigen::Excel);
  EXPECT_EQ(origen->tablas(), QStringList({QStringLiteral("Hoja1"), QStringLiteral("Hoja2")}));
  for (const QString& hoja : origen->tablas()) {
    try {
      origen->filas(hoja);
      ADD_FAILURE() << "read " << hoja.toStdString();
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 3049);
      EXPECT_TRUE(e.description().contains(QStringLiteral("textos2.xlsx"))) << e.description().toStdString();
      EXPECT_TRUE(e.description().contains(QStringLiteral("sus textos"))) << e.description().toStdString();
    }
  }
}

// ---- values as stored ----

// An .xlsx written by openpyxl: numbers as given, the first four with a date
// format.
// openpyxl writes whole numbers through a double; the numbers past 2^53 are
// then written back with their digits, as writers that keep them do (and
// 424242424242 stands for a number of 27 digits).
void escribirConOpenpyxl(const QString& ruta, const QString& filas) {
  correrPython(QStringLiteral("import sys, openpyxl, zipfile\n"
                              "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Hoja'\n"
                              "ws.append(['Empresa', 'Valor'])\n"
                              "for nombre, valor, fecha in %1:\n"
                              "    ws.append([nombre, valor])\n"
                              "    if fecha: ws.cell(row=ws.max_row, column=2).number_format = 'DD/MM/YYYY'\n"
                              "wb.save(sys.argv[1] + '.tmp')\n"
                              "src = zipfile.ZipFile(sys.argv[1] + '.tmp'); dst = zipfile.ZipFile(sys.argv[1], 'w')\n"
                              "for i in src.infolist():\n"
                              "    b = src.read(i.filename)\n"
                              "    if i.filename == 'xl/worksheets/sheet1.xml':\n"
                              "        b = b.replace(b'>9007199254740992<', b'>9007199254740993<')\n"
                              "        b = b.replace(b'>-9007199254740992<', b'>-9007199254740993<')\n"
                              "        b = b.replace(b'>424242424242<', b'>123456789012345678901234567<')\n"
                              "        b = b.replace(b'>-424242424242<', b'>-123456789012345678901234567<')\n"
                              "    dst.writestr(i, b)\n"
                              "dst.close()\n")
                   .arg(filas),
               {ruta});
}

// What openpyxl itself reads in column B (dates as dd/mm/yyyy).
QStringList leidoPorOpenpyxl(const QString& ruta) {
  QProcess p;
  p.start(python(), {QStringLiteral("-c"),
                     QStringLiteral("import sys, openpyxl, datetime\n"
                                    "ws = openpyxl.load_workbook(sys.argv[1]).active\n"
                                    "for (v,) in ws.iter_rows(min_row=2, min_col=2, max_col=2, values_only=True):\n"
                                    "    print(v.strftime('%d/%m/%Y') if isinstance(v, datetime.datetime) else v)\n"),
                     ruta});
  EXPECT_TRUE(p.waitForFinished(60000));
  return QString::fromUtf8(p.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

TEST(HojaXlsx, FirstDaysOf1900AsTheSpreadsheetShowsThemAndThePhantomDayFails) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("fechas.xlsx");
  escribirConOpenpyxl(ruta, QStringLiteral("[('uno', 1, True), ('cincuenta y nueve', 59, True), ('sesenta', 60, True), "
                                           "('sesenta y uno', 61, True), ('mediodia', 45000.5, True)]"));
  const QStringList independiente = leidoPorOpenpyxl(ruta);
  ASSERT_EQ(independiente.size(), 5);
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  struct Esperado {
    int fila;
    const char* fecha;  // "" for the failed one
  };
  const Esperado casos[] = {{0, "01/01/1900"}, {1, "28/02/1900"}, {2, ""}, {3, "01/03/1900"}, {4, "15/03/2023 12:00:00"}};
  for (const Esperado& c : casos) {
    ASSERT_TRUE(f->siguiente()) << c.fila;
    if (QByteArray(c.fecha).isEmpty()) {
      EXPECT_TRUE(f->valor(1).isNull());
      EXPECT_TRUE(f->fallo(1).contains(QStringLiteral("Valor"))) << f->fallo(1).toStdString();
      EXPECT_TRUE(f->fallo(1).contains(QStringLiteral("29/02/1900"))) << f->fallo(1).toStdString();
      continue;
    }
    EXPECT_TRUE(f->fallo(1).isEmpty()) << f->fallo(1).toStdString();
    ASSERT_EQ(f->valor(1).type(), base::VarType::Date) << c.fila;
    EXPECT_EQ(base::Date(f->valor(1).number()).general(), QLatin1String(c.fecha));
    // The same day openpyxl reads.
    EXPECT_EQ(base::Date(f->valor(1).number()).shortDate(), independiente[c.fila]) << c.fila;
  }
  EXPECT_FALSE(f->siguiente());
}

TEST(HojaXlsx, WholeNumbersBeyond32And53BitsAndLongTextsArriveWhole) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("numeros.xlsx");
  escribirConOpenpyxl(ruta, QStringLiteral("[('telefono', 3000000000, False), ('grande', 9007199254740993, False), "
                                           "('negativo', -9007199254740993, False), ('decimal', 2.5, False), "
                                           "('largo', 'x' * 30000 + 'fin', False), ('pequeno', 42, False), "
                                           "('enorme', 424242424242, False), ('enorme negativo', -424242424242, False)]"));
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).text(), QStringLiteral("3000000000"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).text(), QStringLiteral("9007199254740993"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).text(), QStringLiteral("-9007199254740993"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).type(), base::VarType::Double);
  EXPECT_EQ(f->valor(1).number(), 2.5);
  ASSERT_TRUE(f->siguiente());
  const QString largo = QString(30000, QLatin1Char('x')) + QStringLiteral("fin");
  EXPECT_EQ(f->valor(1).text().size(), largo.size());
  EXPECT_TRUE(f->valor(1).text() == largo);
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).type(), base::VarType::Long);
  EXPECT_EQ(f->valor(1).number(), 42);
  // Past 64 bits: every digit, as a text, never a number that lost them.
  for (const char* digitos : {"123456789012345678901234567", "-123456789012345678901234567"}) {
    ASSERT_TRUE(f->siguiente());
    EXPECT_EQ(f->valor(1).type(), base::VarType::String);
    EXPECT_EQ(f->valor(1).text(), QLatin1String(digitos));
  }
  EXPECT_FALSE(f->siguiente());
}

// A text longer than any field takes is counted as it streams by and never
// held: the cell reads Null, says why and how long it is, counted as the
// spreadsheet's own reader counts it (an entity, a line break "\r\n", an
// escape "_xHHHH_" one character; a character beyond the first plane two);
// one of just the longest a field takes arrives whole.
TEST(HojaXlsx, ATextLongerThanAnyFieldIsCountedNotHeld) {
  const qint64 cota = importacion::kTextoMasLargo;
  const struct {
    const char* nombre;
    const char* trozos;  // the cell's raw XML, as (bytes, times) chunks in Python
    qint64 caracteres;   // the text's length
    bool entero;         // arrives whole
  } casos[] = {
      {"the longest a field takes", "(b'x', 65000)", cota, true},
      {"one more", "(b'x', 65001)", cota + 1, false},
      {"cut as it streams", "(b'x' * 1000, 1000)", 1000000, false},
      {"entities", "(b'&amp;&#x41;&#65;&lt;', 150000), (b'y', 10)", 600010, false},
      {"line breaks", "(b'a\\r\\nb\\rc\\n', 100000)", 600000, false},
      {"escapes", "(b'_x0041_', 80000)", 80000, false},
      {"escapes that leave the longest a field takes", "(b'_x0041_', 65000)", cota, true},
      {"beyond the first plane", "(('\\U0001F600' * 1000).encode(), 300)", 600000, false},
      {"accents", "(('\\u00e1' * 1000).encode(), 700)", 700000, false},
      {"a CDATA section", "(b'<![CDATA[', 1), (b'z]' * 1000, 500), (b']]>', 1)", 1000000, false},
  };
  QStringList filas = {QStringLiteral("[[(b'Nombre', 1)], [(b'Texto', 1)]]")};
  for (const auto& c : casos)
    filas << QStringLiteral("[[(b'%1', 1)], [%2]]").arg(QLatin1String(c.nombre), QLatin1String(c.trozos));
  testsupport::TestDir dir;
  const QString ruta = dir.host("largos.xlsx");
  pruebas::escribirXlsxEnTrozos(ruta, QLatin1Char('[') + filas.join(QStringLiteral(", ")) + QLatin1Char(']'));
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  for (const auto& c : casos) {
    SCOPED_TRACE(c.nombre);
    ASSERT_TRUE(f->siguiente());
    EXPECT_EQ(f->valor(0).text(), QLatin1String(c.nombre));
    if (c.entero) {
      EXPECT_EQ(f->valor(1).text().size(), c.caracteres);
      EXPECT_EQ(f->cortado(1), -1);
      EXPECT_TRUE(f->fallo(1).isEmpty()) << f->fallo(1).toStdString();
    } else {
      EXPECT_TRUE(f->valor(1).isNull()) << f->valor(1).text().size();
      EXPECT_EQ(f->cortado(1), c.caracteres);
      EXPECT_EQ(f->fallo(1), QString::fromUtf8("el campo Texto tiene un texto de %1 caracteres, y ningún campo admite "
                                               "más de 65000.")
                                 .arg(c.caracteres));
    }
    EXPECT_EQ(f->cortado(0), -1);
  }
  EXPECT_FALSE(f->siguiente());
}

TEST(HojaXlsx, TheBigPhoneOfARealFileIsReadWhole) {
  const auto origen = AbrirOrigen(pruebas::datosPrueba("damaged/xlsx-big-phone.xlsx"), TipoOrigen::Excel);
  ASSERT_FALSE(origen->tablas().isEmpty());
  const auto f = origen->filas(origen->tablas().first());
  bool visto = false;
  while (f->siguiente())
    for (int i = 0; i < f->columnas().size(); ++i) visto = visto || f->valor(i).text() == QLatin1String("3000000000");
  EXPECT_TRUE(visto);
}

TEST(HojaXls, ASoundFileWithAVeryLongTextIsNotCalledDamaged) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("largo.xls");
  correrPython(QStringLiteral("import sys, xlwt\n"
                              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Hoja')\n"
                              "ws.write(0, 0, 'Empresa'); ws.write(0, 1, 'Nota')\n"
                              "ws.write(1, 0, 'ACME'); ws.write(1, 1, 'x' * 20000)\n"
                              "wb.save(sys.argv[1])\n"),
               {ruta});
  try {
    leerTodo(ruta, TipoOrigen::Excel);
    // A reader that can put the text together is as good.
    SUCCEED();
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), 3049) << e.description().toStdString();
    EXPECT_FALSE(e.description().contains(QStringLiteral("dañado"))) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("Guárdelo desde su hoja de cálculo como libro .xlsx")))
        << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("largo.xls"))) << e.description().toStdString();
    EXPECT_TRUE(e.description().contains(QStringLiteral("texto muy largo"))) << e.description().toStdString();
  }
}

// Half a character (a lone surrogate) in the string table, which the .xls
// library opens no book with, fails its field alone with its reason, as
// from the other sources; the book's other texts arrive, a NUL among them.
TEST(HojaXls, HalfACharacterInTheStringTableFailsItsFieldAlone) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("medio.xls");
  correrPython(QStringLiteral("import sys, xlwt\n"
                              "wb = xlwt.Workbook(encoding='utf-8'); ws = wb.add_sheet('Hoja')\n"
                              "ws.write(0, 0, 'Empresa'); ws.write(0, 1, 'Nota')\n"
                              "ws.write(1, 0, 'ACME'); ws.write(1, 1, 'Medio\\u0100caracter')\n"
                              "ws.write(2, 0, 'Beta'); ws.write(2, 1, 'sana \\u00e1')\n"
                              "ws.write(3, 0, 'Gamma'); ws.write(3, 1, 'con\\x00nul')\n"
                              "wb.save(sys.argv[1])\n"
                              "b = open(sys.argv[1], 'rb').read()\n"
                              "m = 'Medio\\u0100caracter'.encode('utf-16-le')\n"
                              "assert b.count(m) == 1\n"
                              "open(sys.argv[1], 'wb').write(b.replace(m, m.replace(b'\\x00\\x01', b'\\x00\\xd8')))\n"),
               {ruta});
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(0).text(), QStringLiteral("ACME"));
  EXPECT_TRUE(f->valor(1).isNull()) << f->valor(1).text().toStdString();
  EXPECT_EQ(f->fallo(1), QString::fromUtf8("el campo Nota tiene un texto que no es Unicode válido (medio carácter sin "
                                           "su otra mitad), que no se puede guardar tal como está."));
  EXPECT_TRUE(f->fallo(0).isEmpty());
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).text(), QString::fromUtf8("sana á"));
  EXPECT_TRUE(f->fallo(1).isEmpty()) << f->fallo(1).toStdString();
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(1).text(), QStringLiteral("con") + QChar(0) + QStringLiteral("nul"));
  EXPECT_FALSE(f->siguiente());
}

TEST(BaseSqlite, IntegersStayExactWhateverTheirSize) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("enteros.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db,
                         "CREATE TABLE Clientes (Empresa TEXT, Numero INTEGER);"
                         "INSERT INTO Clientes VALUES ('a', 9007199254740993), ('b', -9223372036854775808),"
                         " ('c', 9223372036854775807), ('d', 2147483647), ('e', 2147483648);",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
  const auto f = AbrirOrigen(ruta, TipoOrigen::Access)->filas(QStringLiteral("Clientes"));
  QStringList leidos;
  while (f->siguiente()) leidos << f->valor(1).text();
  EXPECT_EQ(leidos, QStringList({"9007199254740993", "-9223372036854775808", "9223372036854775807", "2147483647",
                                 "2147483648"}));
}

// Many rows of every kind cross the helper's pipe in many batches (several
// megabytes, some rows far longer than the rest): each arrives whole, of its
// kind, in order, and the count is exact.
TEST(BaseSqlite, ManyRowsOfEveryKindArriveWholeAndInOrder) {
  constexpr int kFilas = 40000;
  const auto texto = [](int i) {
    QString t = QString::fromUtf8("Compañía «%1» ñÑ€").arg(i);
    if (i % 997 == 0) t += QString(20000, QChar(u'á'));
    return t;
  };
  testsupport::TestDir dir;
  const QString ruta = dir.host("muchas.db");
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(QFile::encodeName(ruta).constData(), &db), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(db, "CREATE TABLE Clientes (Empresa TEXT, Numero INTEGER, Importe REAL, Alta DATE); BEGIN",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_stmt* st = nullptr;
  ASSERT_EQ(sqlite3_prepare_v2(db, "INSERT INTO Clientes VALUES (?, ?, ?, ?)", -1, &st, nullptr), SQLITE_OK);
  for (int i = 0; i < kFilas; ++i) {
    const QByteArray t = texto(i).toUtf8();
    sqlite3_bind_text(st, 1, t.constData(), int(t.size()), SQLITE_TRANSIENT);
    if (i % 5 == 0) sqlite3_bind_null(st, 2);
    else sqlite3_bind_int64(st, 2, qint64(i) * 7919 - 1000000);
    sqlite3_bind_double(st, 3, i / 8.0);
    sqlite3_bind_double(st, 4, 40000.0 + i + 0.25);
    ASSERT_EQ(sqlite3_step(st), SQLITE_DONE);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  ASSERT_EQ(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);

  const auto f = AbrirOrigen(ruta, TipoOrigen::Access)->filas(QStringLiteral("Clientes"));
  EXPECT_EQ(f->total(), kFilas);
  int i = 0;
  QStringList distintas;
  while (f->siguiente()) {
    const bool sinNumero = i % 5 == 0;
    const bool igual = f->valor(0).type() == base::VarType::String && f->valor(0).stringRef() == texto(i) &&
                       (sinNumero ? f->valor(1).isNull() : f->valor(1).number() == double(qint64(i) * 7919 - 1000000)) &&
                       f->valor(2).type() == base::VarType::Double && f->valor(2).number() == i / 8.0 &&
                       f->valor(3).type() == base::VarType::Date && f->valor(3).number() == 40000.0 + i + 0.25 &&
                       f->fallo(0).isEmpty() && f->fallo(3).isEmpty();
    if (!igual && distintas.size() < 5) distintas << QString::number(i);
    ++i;
  }
  EXPECT_EQ(i, kFilas);
  EXPECT_EQ(distintas, QStringList());
}

// ---- Access values, written into a copy of a real file ----

using pruebas::escribirEn;
using pruebas::Lugar;
using pruebas::lugarDe;

QByteArray bytesDe(double d) { return QByteArray(reinterpret_cast<const char*>(&d), 8); }
QByteArray bytesDe(quint32 n) { return QByteArray(reinterpret_cast<const char*>(&n), 4); }

TEST(BaseAccess, DatesOfEveryYearAndTimeArriveAsStoredAndAnImpossibleOneFailsItsRow) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("fechas.mdb");
  ASSERT_TRUE(QFile::copy(pruebas::datosPrueba("nwind.mdb"), ruta));
  QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The first Orders rows' OrderDate, stored as these day numbers.
  const double dias[] = {-657434.0,           // 1 January 100
                         0.0,                 // the epoch itself, 30 December 1899
                         -1.25,               // 29 December 1899 06:00
                         -36522.0,            // 1 January 1800
                         1.0,                 // 31 December 1899
                         60.0,                // 28 February 1900
                         0.5,                 // a time alone
                         2958465.999988426,   // 31 December 9999 23:59:59
                         36525.75,            // 1 January 2000 18:00
                         1e10,                // no year at all
                         nan};
  const int n = int(std::size(dias));
  QByteArray bytes;
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    bytes = f.readAll();
  }
  for (int i = 0; i < n; ++i) {
    const Lugar l = lugarDe(ruta, "Orders", "OrderDate", i);
    ASSERT_EQ(l.largo, 8) << i;
    escribirEn(bytes, l.posicion, bytesDe(dias[i]));
  }
  {
    QFile f(ruta);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
  }
  const auto filas = AbrirOrigen(ruta, TipoOrigen::Access)->filas(QStringLiteral("Orders"));
  const int col = filas->columna(QStringLiteral("OrderDate"));
  ASSERT_GE(col, 0);
  for (int i = 0; i < n; ++i) {
    ASSERT_TRUE(filas->siguiente()) << i;
    const base::Variant& v = filas->valor(col);
    if (!std::isfinite(dias[i]) || dias[i] > 3e6) {
      EXPECT_TRUE(v.isNull()) << i;
      EXPECT_TRUE(filas->fallo(col).contains(QStringLiteral("OrderDate"))) << filas->fallo(col).toStdString();
      continue;
    }
    EXPECT_TRUE(filas->fallo(col).isEmpty()) << i << filas->fallo(col).toStdString();
    ASSERT_EQ(v.type(), base::VarType::Date) << i;
    EXPECT_EQ(v.number(), dias[i]) << i;
  }
  // The rows after them are as the file had them.
  ASSERT_TRUE(filas->siguiente());
  EXPECT_EQ(filas->valor(col).type(), base::VarType::Date);
  EXPECT_TRUE(filas->fallo(col).isEmpty());
}

// A memo on many pages of its own arrives whole, up to the longest a field
// takes; one of a hundred kilobytes is counted whole, page after page, and
// not held.
TEST(BaseAccess, AMemoOnManyPagesArrivesWholeOrIsCountedPastWhatAFieldTakes) {
  for (const qsizetype largo : {qsizetype(importacion::kTextoMasLargo), qsizetype(100 * 1024)}) {
    SCOPED_TRACE(largo);
    testsupport::TestDir dir;
    const QString ruta = dir.host("memo.mdb");
    ASSERT_TRUE(QFile::copy(pruebas::datosPrueba("nwind.mdb"), ruta));
    QFile::setPermissions(ruta, QFile::ReadOwner | QFile::WriteOwner);
    const Lugar l = lugarDe(ruta, "Employees", "Notes", 0);
    ASSERT_GE(l.largo, 12);
    QByteArray bytes;
    {
      QFile f(ruta);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      bytes = f.readAll();
    }
    // The text, on pages of its own added at the end of the file (Jet 3: pages
    // of 2 KB, each holding one row: the next part's page and row, then text).
    QString texto;
    for (int i = 0; texto.size() < largo; ++i) texto += QStringLiteral("Nota %1; ").arg(i);
    texto.truncate(largo);
    const QByteArray datos = texto.toLatin1();
    constexpr int kPagina = 2048, kCabe = kPagina - 12 - 4;
    const int primera = int(bytes.size() / kPagina);
    const int paginas = int((datos.size() + kCabe - 1) / kCabe);
    for (int p = 0; p < paginas; ++p) {
      const QByteArray parte = datos.mid(qsizetype(p) * kCabe, kCabe);
      // A page's one row runs to the page's end: the last, shorter one starts later.
      const int inicio = kPagina - 4 - int(parte.size());
      QByteArray pagina(kPagina, '\0');
      pagina[0] = 0x01;
      pagina[1] = 0x01;
      pagina[8] = 1;  // one row
      pagina[10] = char(inicio & 0xff);
      pagina[11] = char(inicio >> 8);
      const quint32 siguiente = p + 1 < paginas ? quint32(primera + p + 1) << 8 : 0;
      escribirEn(pagina, inicio, bytesDe(siguiente) + parte);
      bytes += pagina;
    }
    escribirEn(bytes, l.posicion, bytesDe(quint32(datos.size())) + bytesDe(quint32(primera) << 8) + bytesDe(quint32(0)));
    {
      QFile f(ruta);
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    const auto filas = AbrirOrigen(ruta, TipoOrigen::Access)->filas(QStringLiteral("Employees"));
    const int col = filas->columna(QStringLiteral("Notes"));
    ASSERT_GE(col, 0);
    ASSERT_TRUE(filas->siguiente());
    if (largo > importacion::kTextoMasLargo) {
      EXPECT_EQ(filas->cortado(col), largo);
      EXPECT_TRUE(filas->valor(col).isNull());
      EXPECT_EQ(filas->fallo(col), QString::fromUtf8("el campo Notes tiene un texto de %1 caracteres, y ningún campo "
                                                     "admite más de 65000.")
                                       .arg(largo));
      continue;
    }
    EXPECT_TRUE(filas->fallo(col).isEmpty()) << filas->fallo(col).toStdString();
    const QString leido = filas->valor(col).text();
    EXPECT_EQ(leido.size(), texto.size());
    EXPECT_TRUE(leido == texto) << leido.left(80).toStdString() << " ... " << leido.right(80).toStdString();
  }
}

// ---- through the wizard ----

class AsistentePrueba : public pruebas::ImportacionPrueba {
protected:
  // The wizard up to the file step, with the path typed.
  void hastaFichero(importacion::frmWizard& w, int tipo, const QString& rutaDrive) {
    w.Show();
    ASSERT_TRUE(driver.click(w.cmdNav3));
    ASSERT_TRUE(driver.pick(w.TDato, 0));
    ASSERT_TRUE(driver.click(w.cmdNav3));
    ASSERT_TRUE(driver.pick(w.STipo, tipo));
    ASSERT_TRUE(driver.click(w.cmdNav3));
    ASSERT_TRUE(driver.type(w.Ubicacion, rutaDrive));
  }
};

TEST_F(AsistentePrueba, CancelarDuringAHangingReadClosesTheWizardAtOnceAndSaysNothing) {
  const ProcessorAllowance allowance("600000");
  QDir().mkpath(dir.host("origen"));
  danarNwind(dir.host("origen"));
  const QStringList antes = filas(QStringLiteral("SELECT Empresa FROM Clientes"));
  importacion::frmWizard w;
  hastaFichero(w, 1, QStringLiteral("C:\\origen\\nwind-damaged-1.mdb"));
  bool pulsado = false;
  QTimer::singleShot(300, [&] {
    pulsado = true;
    // Only "Cancelar" can be pressed while the file is read.
    EXPECT_FALSE(w.cmdNav3.Enabled());
    EXPECT_TRUE(driver.click(w.cmdNav1));
  });
  QElapsedTimer reloj;
  reloj.start();
  ASSERT_TRUE(driver.click(w.cmdNav3));
  EXPECT_TRUE(pulsado);
  EXPECT_LT(reloj.elapsed(), 30000);
  EXPECT_FALSE(w.Loaded());
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join(QLatin1Char('|')).toStdString();
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa FROM Clientes")), antes);
}

TEST_F(AsistentePrueba, AFileThatHangsItsLibraryIsRefusedByNameAndTheFirmIsUntouched) {
  const ProcessorAllowance allowance("2000");
  QDir().mkpath(dir.host("origen"));
  danarNwind(dir.host("origen"));
  const QStringList antes = filas(QStringLiteral("SELECT Empresa FROM Clientes"));
  importacion::frmWizard w;
  hastaFichero(w, 1, QStringLiteral("C:\\origen\\nwind-damaged-1.mdb"));
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.cmdNav3));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(testsupport::primerAviso(driver).startsWith(
      QStringLiteral("Hay un problema para abrir el fichero de Importación.\r3049 El fichero nwind-damaged-1.mdb está dañado")))
      << testsupport::primerAviso(driver).toStdString();
  EXPECT_EQ(w.PasoActual, 4);
  EXPECT_EQ(w.Tablas.ListCount(), 0);
  EXPECT_TRUE(w.Loaded());
  EXPECT_EQ(filas(QStringLiteral("SELECT Empresa FROM Clientes")), antes);
}

// A value the file cannot give fails its row only when that column is
// imported: the closing notice counts the row and names the field.
struct CasoFallida {
  const char* nombre;
  bool conFecha;  // the date column is mapped
  const char* resumen;
};

class FallidaPrueba : public AsistentePrueba, public ::testing::WithParamInterface<CasoFallida> {};

TEST_P(FallidaPrueba, ThePhantomDayFailsItsRowOnlyWhereItIsImported) {
  QDir().mkpath(dir.host("origen"));
  escribirConOpenpyxl(dir.host("origen/fechas.xlsx"),
                      QStringLiteral("[('Uno', 1, True), ('Dos', 59, True), ('Fantasma', 60, True), ('Cuatro', 61, True)]"));
  importacion::frmWizard w;
  hastaMapeo(w, 0, QStringLiteral("C:\\origen\\fechas.xlsx"), {QStringLiteral("Hoja")});
  arrastrar(w, QStringLiteral("Empresa"), QStringLiteral("ClientesEmpresa"));
  if (GetParam().conFecha) arrastrar(w, QStringLiteral("Valor"), QStringLiteral("ClientesFax"));
  finalizar(w);
  EXPECT_FALSE(w.Loaded());
  EXPECT_EQ(w.Confirmacion.LResumen.Caption(), QString::fromUtf8(GetParam().resumen));
  const QStringList empresas = filas(QStringLiteral("SELECT Empresa FROM Clientes WHERE Empresa IN ('Uno', 'Dos', 'Fantasma', 'Cuatro') ORDER BY Empresa"));
  EXPECT_EQ(empresas.contains(QStringLiteral("Fantasma")), !GetParam().conFecha);
  EXPECT_TRUE(empresas.contains(QStringLiteral("Cuatro")));
}

INSTANTIATE_TEST_SUITE_P(
    Casos, FallidaPrueba,
    ::testing::Values(CasoFallida{"mapped", true,
                                  "Filas importadas: 3. Sin empresa (omitidas): 0. Con errores (no importadas): 1.\r"
                                  "Fila 3: el campo Valor tiene la fecha 29/02/1900, un día que no existe (las hojas de "
                                  "cálculo lo cuentan por error)."},
                      CasoFallida{"not_mapped", false,
                                  "Filas importadas: 4. Sin empresa (omitidas): 0. Con errores (no importadas): 0."}),
    [](const auto& info) { return std::string(info.param.nombre); });

}  // namespace
