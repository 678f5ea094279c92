// Values as the source holds them: a table of dates written into .xls and
// .xlsx by xlwt and by LibreOffice, in books of both date systems, arrives
// exactly in both formats or fails naming the field; the .xlsx escapes are
// undone. And the helper's answers taken as outside input: hand-made
// messages fed to the program's side of the pipe (counts that lie, rows that
// do not fit their columns, frames cut short, a helper that ends without its
// last word or that no longer advances) are damaged reads, never a crash, a
// huge allocation or a silently short table.
#include "import/origenes.h"

#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "tests/import/ficheros_prueba.h"
#include "tests/support/testdir.h"

#include <QByteArray>
#include <QDataStream>
#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QProcess>

#include <functional>
#include <limits>
#include <new>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

using importacion::AbrirOrigen;
using importacion::TipoOrigen;

// ---- dates of both systems, by both writers, in both formats ----

// The date a row of the table must arrive as, by its name (column A); false
// for the rows that must fail.
bool expectedDate(const QString& nombre, bool libro1904, base::Date& fecha) {
  const QDate cero(1899, 12, 30);
  const auto dia = [&](const QDate& d) { return base::Date(double(cero.daysTo(d))); };
  if (nombre == QLatin1String("Dia0")) {
    fecha = libro1904 ? dia(QDate(1904, 1, 1)) : base::Date(0.0);
    return true;
  }
  if (nombre == QLatin1String("Hora")) {
    fecha = base::Date(0.25);  // 06:00, a time alone
    return true;
  }
  if (nombre == QLatin1String("DiaHora")) {
    fecha = base::Date::fromParts(2023, 3, 15, 18, 0, 0);
    return true;
  }
  if (nombre == QLatin1String("Fuera")) return false;
  if (nombre.startsWith(QLatin1Char('S'))) {
    const int n = nombre.mid(1).toInt();
    if (libro1904) {
      fecha = dia(QDate(1904, 1, 1).addDays(n));
      return true;
    }
    // Day n of the 1900 system: 1 is 1 January; 60 the day that never was.
    if (n == 60) return false;
    fecha = dia(QDate(1900, 1, 1).addDays(n < 60 ? n - 1 : n - 2));
    return true;
  }
  fecha = dia(QDate::fromString(nombre.mid(1), QStringLiteral("yyyyMMdd")));
  return true;
}

struct DatesCase {
  const char* nombre;
  const char* fichero;  // in data/dates, or written by its xlwt mode
  bool libro1904;
};

class DatesTest : public ::testing::TestWithParam<DatesCase> {};

TEST_P(DatesTest, EveryDateArrivesAsWrittenOrFailsNamingTheField) {
  testsupport::TestDir dir;
  QString ruta = pruebas::datosPrueba(QStringLiteral("dates/") + QLatin1String(GetParam().fichero));
  if (!QFileInfo::exists(ruta)) {
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {pruebas::datosPrueba(QStringLiteral("dates/dates.py")), QStringLiteral("xlwt"), dir.host()});
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ruta = dir.host(QLatin1String(GetParam().fichero));
  }
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  const int valor = f->columna(QStringLiteral("Valor"));
  ASSERT_EQ(valor, 1);
  int filas = 0, fallidas = 0;
  while (f->siguiente()) {
    ++filas;
    const QString nombre = f->valor(0).text();
    base::Date fecha;
    if (!expectedDate(nombre, GetParam().libro1904, fecha)) {
      ++fallidas;
      EXPECT_TRUE(f->valor(valor).isNull()) << nombre.toStdString();
      EXPECT_TRUE(f->fallo(valor).startsWith(QStringLiteral("el campo Valor "))) << nombre.toStdString() << ": "
                                                                                 << f->fallo(valor).toStdString();
      continue;
    }
    EXPECT_TRUE(f->fallo(valor).isEmpty()) << nombre.toStdString() << ": " << f->fallo(valor).toStdString();
    ASSERT_EQ(f->valor(valor).type(), base::VarType::Date) << nombre.toStdString();
    EXPECT_EQ(f->valor(valor).number(), fecha.serial())
        << nombre.toStdString() << ": " << base::Date(f->valor(valor).number()).general().toStdString() << " for "
        << fecha.general().toStdString();
  }
  EXPECT_EQ(filas, GetParam().libro1904 ? 10 : 70);
  EXPECT_EQ(fallidas, GetParam().libro1904 ? 1 : 2);
}

INSTANTIATE_TEST_SUITE_P(
    Writers, DatesTest,
    ::testing::Values(DatesCase{"xlwt_xls_1900", "xlwt-1900.xls", false},
                      DatesCase{"xlwt_xls_1904", "xlwt-1904.xls", true},
                      DatesCase{"libreoffice_xls_1900", "libreoffice-1900.xls", false},
                      DatesCase{"libreoffice_xls_1904", "libreoffice-1904.xls", true},
                      DatesCase{"libreoffice_xlsx_1900", "libreoffice-1900.xlsx", false},
                      DatesCase{"libreoffice_xlsx_1904", "libreoffice-1904.xlsx", true}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(HojaXlsx, TheFormatsEscapesAreUndone) {
  // LibreOffice writes the text "_x0041_ literal" as "_x005F_x0041_ literal".
  const auto f = AbrirOrigen(pruebas::datosPrueba("dates/libreoffice-1900.xlsx"), TipoOrigen::Excel)
                     ->filas(QStringLiteral("Hoja"));
  const int texto = f->columna(QStringLiteral("Texto"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(texto).text(), QStringLiteral("_x0041_ literal"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(texto).text(), QStringLiteral("a_x_b"));

  // A control character and a letter written escaped, as the format writes
  // what XML cannot carry, in shared and inline texts.
  testsupport::TestDir dir;
  const QString ruta = dir.host("escapes.xlsx");
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import sys, openpyxl, zipfile\n"
                          "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Hoja'\n"
                          "ws.append(['Texto']); ws.append(['MARCA1']); ws.append(['MARCA2'])\n"
                          "wb.save(sys.argv[1] + '.tmp')\n"
                          "src = zipfile.ZipFile(sys.argv[1] + '.tmp'); dst = zipfile.ZipFile(sys.argv[1], 'w')\n"
                          "for i in src.infolist():\n"
                          "    b = src.read(i.filename)\n"
                          "    b = b.replace(b'MARCA1', b'tab_x0009_y_x0041__x005f_x0042_')\n"
                          // A line's end as LibreOffice writes it: escaped, at the very end.
                          "    b = b.replace(b'MARCA2', b'fin_x000D_')\n"
                          "    dst.writestr(i, b)\n"
                          "dst.close()\n"),
           ruta});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const auto g = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(g->siguiente());
  EXPECT_EQ(g->valor(0).text(), QStringLiteral("tab\ty") + QStringLiteral("A_x0042_"));
  ASSERT_TRUE(g->siguiente());
  EXPECT_EQ(g->valor(0).text(), QStringLiteral("fin\r"));
}

// The day number of an .xls date is read from the file's own records and
// taken only when the library's text of the cell shows that same day. A
// cell written twice, the second time by a formula whose last result is a
// number, is a day the library does not read (it keeps the first) and the
// records do (they keep the last): the field fails, naming it, rather than
// arriving as a day the sheet does not show.
TEST(HojaXls, ADayNumberTheLibrarysTextDoesNotShowFailsNamingTheField) {
  testsupport::TestDir dir;
  const QString ruta = dir.host("doble.xls");
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"),
          {QStringLiteral("-c"),
           QStringLiteral("import struct, sys, xlwt\n"
                          "wb = xlwt.Workbook(); ws = wb.add_sheet('Hoja')\n"
                          "fecha = xlwt.easyxf(num_format_str='DD/MM/YYYY')\n"
                          "ws.write(0, 0, 'Nombre'); ws.write(0, 1, 'Valor')\n"
                          "ws.write(1, 0, 'doble'); ws.write(1, 1, 40000.1234567, fecha)\n"
                          "ws.write(2, 0, 'formula'); ws.write(2, 1, xlwt.Formula('1+1'), fecha)\n"
                          "wb.save(sys.argv[1])\n"
                          "b = bytearray(open(sys.argv[1], 'rb').read())\n"
                          // The formula's record (FORMULA, row 2, column 1): onto the first
                          // date's cell, with the number 12345 as its last result.
                          "i = b.find(struct.pack('<HHHH', 0x0006, 29, 2, 1))\n"
                          "assert i > 0\n"
                          "b[i + 4:i + 6] = struct.pack('<H', 1)\n"
                          "b[i + 10:i + 18] = struct.pack('<d', 12345.0)\n"
                          "open(sys.argv[1], 'wb').write(b)\n"),
           ruta});
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
  const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->valor(0).text(), QStringLiteral("doble"));
  EXPECT_TRUE(f->valor(1).isNull()) << base::Date(f->valor(1).number()).general().toStdString();
  EXPECT_EQ(f->fallo(1), QStringLiteral("el campo Valor tiene una fecha que no se puede leer (la hoja no guarda su "
                                        "número de día)."));
}

// A day number below day 0 is no date in either system, whatever the cell's
// format says: it fails naming the field instead of arriving as a day of
// 1899 (or, in a 1904 book, of the years before) that the sheet never shows.
TEST(HojaXlsx, NegativeDayNumbersFailNamingTheField) {
  testsupport::TestDir dir;
  for (const bool libro1904 : {false, true}) {
    SCOPED_TRACE(libro1904 ? "1904" : "1900");
    const QString ruta = dir.host(libro1904 ? "negativos1904.xlsx" : "negativos1900.xlsx");
    QProcess p;
    p.start(QStringLiteral("/usr/bin/python3"),
            {QStringLiteral("-c"),
             QStringLiteral("import sys, openpyxl\n"
                            "from openpyxl.utils.datetime import CALENDAR_MAC_1904\n"
                            "wb = openpyxl.Workbook(); ws = wb.active; ws.title = 'Hoja'\n"
                            "if sys.argv[2] == '1': wb.epoch = CALENDAR_MAC_1904\n"
                            "ws.append(['Nombre', 'Valor'])\n"
                            "for n in (-1, -0.25, -700000, 2):\n"
                            "    ws.append([str(n), n]); ws.cell(ws.max_row, 2).number_format = 'DD/MM/YYYY'\n"
                            "wb.save(sys.argv[1])\n"),
             ruta, libro1904 ? QStringLiteral("1") : QStringLiteral("0")});
    ASSERT_TRUE(p.waitForFinished(60000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    const auto f = AbrirOrigen(ruta, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
    for (const char* n : {"-1", "-0.25", "-700000"}) {
      SCOPED_TRACE(n);
      ASSERT_TRUE(f->siguiente());
      EXPECT_EQ(f->valor(0).text(), QLatin1String(n));
      EXPECT_TRUE(f->valor(1).isNull()) << f->valor(1).text().toStdString();
      EXPECT_TRUE(f->fallo(1).startsWith(QStringLiteral("el campo Valor tiene el número "))) << f->fallo(1).toStdString();
    }
    // A day after day 0 is still a date: the book is read as dates.
    ASSERT_TRUE(f->siguiente());
    EXPECT_EQ(f->valor(1).type(), base::VarType::Date);
    EXPECT_TRUE(f->fallo(1).isEmpty()) << f->fallo(1).toStdString();
  }
}

// ---- the helper's answers, hand-made ----

// A message as the helper frames it: its length, its kind, its payload.
QByteArray message(char tipo, const std::function<void(QDataStream&)>& cuerpo = {}) {
  QByteArray datos;
  QDataStream s(&datos, QIODevice::WriteOnly);
  s.setByteOrder(QDataStream::LittleEndian);
  s << qint8(tipo);
  if (cuerpo) cuerpo(s);
  QByteArray out;
  QDataStream m(&out, QIODevice::WriteOnly);
  m.setByteOrder(QDataStream::LittleEndian);
  m << quint32(datos.size());
  out += datos;
  return out;
}
QByteArray tablesMessage(const QStringList& t) {
  return message('T', [&](QDataStream& s) {
    s << qint32(t.size());
    for (const QString& x : t) s << x;
  });
}
QByteArray columnsMessage(const QStringList& c, qint64 total = 2) {
  return message('C', [&](QDataStream& s) {
    s << qint32(c.size());
    for (const QString& x : c) s << x;
    s << total;
  });
}
// A row of texts, with no failures and no text too long.
QByteArray rowMessage(const QStringList& valores) {
  return message('R', [&](QDataStream& s) {
    s << qint32(valores.size());
    for (const QString& v : valores) s << qint16(base::VarType::String) << v;
    s << qint32(0) << qint32(0);
  });
}
QByteArray beatMessage(quint64 mensajes, quint64 bytes, quint64 procesadorMs, quint64 escritos = 0) {
  return message('L', [&](QDataStream& s) { s << mensajes << bytes << procesadorMs << escritos; });
}
const QByteArray kEndMessage = message('F');

// A helper that answers the table list and the rows with the bytes given,
// then ends; the file is a small .xlsx only by its first bytes.
class HelperPipeTest : public ::testing::Test {
protected:
  void SetUp() override {
    antes_ = qgetenv("VELNARIS_LECTOR");
    fichero = dir.host("hoja.xlsx");
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("PK\x03\x04", 4) + QByteArray(1020, '\0'));
  }
  void TearDown() override {
    if (antes_.isNull()) qunsetenv("VELNARIS_LECTOR");
    else qputenv("VELNARIS_LECTOR", antes_);
  }
  // `despues`: a shell command whose output follows the bytes of each answer.
  void fakeHelper(const QByteArray& deTablas, const QByteArray& deFilas, const QString& despues = QString()) {
    for (const auto& [nombre, bytes] : {std::pair{"tablas.bin", deTablas}, std::pair{"filas.bin", deFilas}}) {
      QFile f(dir.host(nombre));
      ASSERT_TRUE(f.open(QIODevice::WriteOnly));
      f.write(bytes);
    }
    const QString guion = dir.host("lector.sh");
    QFile g(guion);
    ASSERT_TRUE(g.open(QIODevice::WriteOnly));
    // $1 is the protocol's version, $2 what to read.
    g.write((despues.isEmpty() ? QStringLiteral("#!/bin/sh\nexec cat \"%1/$2.bin\"\n").arg(dir.host())
                               : QStringLiteral("#!/bin/sh\ncat \"%1/$2.bin\"\n%2\n").arg(dir.host(), despues))
                .toUtf8());
    g.close();
    g.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("VELNARIS_LECTOR", QFile::encodeName(guion));
  }
  // Every row of the sheet "Hoja", as "a|b" texts; raises as the read does.
  QStringList readAll() {
    const auto f = AbrirOrigen(fichero, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
    QStringList out;
    while (f->siguiente()) {
      QStringList v;
      for (int i = 0; i < f->columnas().size(); ++i) v << f->valor(i).text();
      out << v.join(QLatin1Char('|'));
    }
    return out;
  }
  // How a read in a child ended: refused (with its number and text), read
  // whole (the rows in text), or by an allocation the limit refused; and how
  // much its address space grew at its peak.
  struct Outcome {
    enum How { Refused, Read, OutOfMemory, Crashed } how = Crashed;
    int number = 0;
    QString text;
    qint64 peakGrowthKb = -1;
  };
  // The process's peak address space, in KB (VmPeak); -1 when unknown.
  static qint64 peakKb() {
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly)) return -1;
    for (const QByteArray& linea : f.readAll().split('\n'))
      if (linea.startsWith("VmPeak:")) return linea.mid(7).trimmed().split(' ').value(0).toLongLong();
    return -1;
  }
  // readAll in a child process whose address space may grow by 4 GB at
  // most: a count taken on trust shows as the space its allocation takes
  // (the lists' reservations fail without a word once past the limit, so
  // the limit only keeps the machine safe; the peak tells), never as a
  // harm to the machine.
  Outcome readUnderAddressLimit(rlim_t crecimiento = rlim_t(4) << 30) {
    int tubo[2];
    if (::pipe(tubo) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::close(tubo[0]);
      const qint64 antes = peakKb();
      const rlim_t cota = rlim_t(qMax<qint64>(antes, 0)) * 1024 + crecimiento;
      const struct rlimit limite = {cota, cota};
      ::setrlimit(RLIMIT_AS, &limite);
      QByteArray salida;
      try {
        salida = "R\n" + readAll().join(QLatin1Char(',')).toUtf8();
      } catch (const base::RuntimeError& e) {
        salida = "E" + QByteArray::number(e.number()) + "\n" + e.description().toUtf8();
      } catch (const std::bad_alloc&) {
        salida = "M\n";
      }
      const qint64 despues = peakKb();
      salida = QByteArray::number(antes < 0 || despues < 0 ? -1 : despues - antes) + ' ' + salida;
      for (qsizetype hecho = 0; hecho < salida.size();) {
        const ssize_t n = ::write(tubo[1], salida.constData() + hecho, size_t(salida.size() - hecho));
        if (n <= 0) break;
        hecho += n;
      }
      ::_exit(0);
    }
    ::close(tubo[1]);
    QByteArray leido;
    char trozo[4096];
    for (ssize_t n; (n = ::read(tubo[0], trozo, sizeof trozo)) > 0;) leido.append(trozo, n);
    ::close(tubo[0]);
    int estado = 0;
    ::waitpid(pid, &estado, 0);
    Outcome r;
    const qsizetype blanco = leido.indexOf(' ');
    if (blanco > 0) {
      r.peakGrowthKb = leido.left(blanco).toLongLong();
      leido.remove(0, blanco + 1);
    }
    const qsizetype fin = leido.indexOf('\n');
    if (!WIFEXITED(estado) || fin < 0) {
      r.text = QStringLiteral("the child ended with status %1").arg(estado);
      return r;
    }
    r.text = QString::fromUtf8(leido.mid(fin + 1));
    if (leido.startsWith('E')) {
      r.how = Outcome::Refused;
      r.number = leido.mid(1, fin - 1).toInt();
    } else {
      r.how = leido.startsWith('M') ? Outcome::OutOfMemory : Outcome::Read;
    }
    return r;
  }
  testsupport::TestDir dir;
  QString fichero;
  QByteArray antes_;
};

TEST_F(HelperPipeTest, ASoundAnswerIsReadWhole) {
  // Beats between the messages, slow but advancing: a long read, not a hang.
  QByteArray filas = columnsMessage({"A", "B"});
  for (quint64 k = 1; k <= 100; ++k) filas += beatMessage(1, 4096 * k, 1000 * k);
  filas += rowMessage({"x", "1"}) + beatMessage(2, 500000, 200000) + rowMessage({"y", "2"}) + kEndMessage;
  fakeHelper(tablesMessage({"Hoja"}), filas);
  EXPECT_EQ(readAll(), QStringList({"x|1", "y|2"}));
}

struct MessageCase {
  const char* nombre;
  std::function<QByteArray()> tables, rows;
  const char* motivo;  // part of the refusal's description
};

class HelperMessagesTest : public HelperPipeTest, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(HelperMessagesTest, AMessageThatDoesNotHoldWhatItSaysIsADamagedRead) {
  fakeHelper(GetParam().tables(), GetParam().rows());
  // Read in a child that may not take much more memory than it has, so that
  // a count believed before it is checked shows as the space it reserves.
  const Outcome r = readUnderAddressLimit();
  ASSERT_EQ(r.how, Outcome::Refused) << r.text.toStdString();
  // Nothing was reserved for what the message only claimed.
  ASSERT_GE(r.peakGrowthKb, 0);
  EXPECT_LT(r.peakGrowthKb, 256 * 1024) << "the read's address space grew by " << r.peakGrowthKb << " KB";
  EXPECT_EQ(r.number, 3049) << r.text.toStdString();
  EXPECT_TRUE(r.text.startsWith(QStringLiteral("El fichero hoja.xlsx está dañado"))) << r.text.toStdString();
  EXPECT_TRUE(r.text.contains(QString::fromUtf8(GetParam().motivo))) << r.text.toStdString();
}

const auto soundTables = [] { return tablesMessage({"Hoja"}); };
const auto twoColumns = [] { return columnsMessage({"A", "B"}); };
QByteArray rowOf(qint32 n, const std::function<void(QDataStream&)>& resto) {
  return message('R', [&](QDataStream& s) {
    s << n;
    resto(s);
  });
}
QByteArray countMessage(char tipo, qint32 n) { return message(tipo, [&](QDataStream& s) { s << n; }); }

INSTANTIATE_TEST_SUITE_P(
    Messages, HelperMessagesTest,
    ::testing::Values(
        MessageCase{"negative_table_count", [] { return countMessage('T', -1); }, [] { return QByteArray(); },
                    "no se puede leer su lista de tablas"},
        MessageCase{"huge_table_count", [] { return countMessage('T', 0x7fffffff); }, [] { return QByteArray(); },
                    "no se puede leer su lista de tablas"},
        MessageCase{"huge_column_count", soundTables, [] { return countMessage('C', 100000000); }, "no se puede leer"},
        MessageCase{"negative_row_count", soundTables,
                    [] { return twoColumns() + rowOf(-5, [](QDataStream& s) { s << qint32(0); }); },
                    "no se puede leer"},
        MessageCase{"huge_row_count", soundTables,
                    [] { return twoColumns() + rowOf(0x7fffffff, [](QDataStream& s) { s << qint32(0); }); },
                    "no se puede leer"},
        MessageCase{"fewer_values_than_columns", soundTables, [] { return twoColumns() + rowMessage({"x"}) + kEndMessage; },
                    "no se puede leer"},
        MessageCase{"more_values_than_columns", soundTables, [] { return twoColumns() + rowMessage({"x", "y", "z"}) + kEndMessage; },
                    "no se puede leer"},
        MessageCase{"long_beyond_32_bits", soundTables,
                    [] {
                      return twoColumns() + rowOf(2, [](QDataStream& s) {
                               s << qint16(base::VarType::String) << QStringLiteral("x");
                               s << qint16(base::VarType::Long) << (qint64(1) << 40);
                               s << qint32(0);
                             }) +
                             kEndMessage;
                    },
                    "no se puede leer"},
        MessageCase{"failure_of_a_column_not_there", soundTables,
                    [] {
                      return twoColumns() + rowOf(2, [](QDataStream& s) {
                               s << qint16(base::VarType::Null) << qint16(base::VarType::Null);
                               s << qint32(1) << qint32(7) << QStringLiteral("el campo G no se lee");
                             }) +
                             kEndMessage;
                    },
                    "no se puede leer"},
        MessageCase{"bytes_left_over", soundTables, [] { return twoColumns() + rowMessage({"x", "y"}).append('!') + kEndMessage; },
                    "no se puede leer"},
        MessageCase{"truncated_frame", soundTables, [] { return twoColumns() + rowMessage({"x", "y"}).left(12); },
                    "se detuvo con un fallo"},
        // The rows so far, then the helper ends without its last word: never
        // a table read whole that is short.
        MessageCase{"no_end_of_rows", soundTables, [] { return twoColumns() + rowMessage({"x", "y"}) + rowMessage({"z", "w"}); },
                    "se detuvo con un fallo"},
        // Processor time spent with no byte read and no message sent.
        MessageCase{"working_without_reading", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      for (quint64 k = 1; k <= 400; ++k) b += beatMessage(1, 1000, 1000 * k);
                      return b + kEndMessage;
                    },
                    "trabaja sin leer nada"},
        // The file read over and over since the last message.
        MessageCase{"reading_the_same_pages_again", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      for (quint64 k = 1; k <= 400; ++k) b += beatMessage(1, k << 20, k);
                      return b + kEndMessage;
                    },
                    "lee una y otra vez"},
        // A library that writes its warnings without end and reads nothing.
        MessageCase{"writing_without_reading", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      for (quint64 k = 1; k <= 400; ++k) b += beatMessage(1, 1000, 10, k << 20);
                      return b + kEndMessage;
                    },
                    "trabaja sin leer nada"},
        // Beats and nothing else.
        MessageCase{"only_beating", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      for (int k = 1; k <= 700; ++k) b += beatMessage(1, 1000, 10);
                      return b + kEndMessage;
                    },
                    "el lector está parado"},
        // Beats that claim ever more messages while none arrives.
        MessageCase{"claiming_messages_that_never_come", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      for (quint64 k = 1; k <= 700; ++k) b += beatMessage(1 + k, 1000, 10);
                      return b + kEndMessage;
                    },
                    "el lector está parado"},
        // More messages than a batch the helper holds back could hold.
        MessageCase{"claiming_more_than_it_can_hold_back", soundTables,
                    [] { return twoColumns() + beatMessage(1000000, 1000, 10) + kEndMessage; }, "no se puede leer"},
        MessageCase{"counts_that_go_back", soundTables,
                    [] { return twoColumns() + beatMessage(1, 5000, 100) + beatMessage(1, 4000, 100) + kEndMessage; },
                    "no se puede leer"},
        // More rows than a file of 1 KB can hold.
        MessageCase{"more_rows_than_the_file_holds", soundTables,
                    [] {
                      QByteArray b = twoColumns();
                      const QByteArray f = rowMessage({"", ""});
                      b.reserve(f.size() * 1051000);
                      for (int k = 0; k < 1051000; ++k) b += f;
                      return b + kEndMessage;
                    },
                    "más filas de las que caben"}),
    [](const auto& info) { return std::string(info.param.nombre); });

// A message announcing far more than a file of 1 KB can give (a gigabyte,
// whose bytes then keep coming) is refused from its length, before the
// program keeps any of it: its address space hardly grows.
TEST_F(HelperPipeTest, AMessageLargerThanTheFileCouldGiveIsRefusedBeforeItIsKept) {
  const auto gigabyte = [](char tipo) {
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << (quint32(1) << 30) << qint8(tipo);
    return b;
  };
  const struct {
    const char* caso;
    QByteArray tablas, filas;
  } casos[] = {
      {"a table list", gigabyte('T'), QByteArray()},
      {"a row", tablesMessage({"Hoja"}), columnsMessage({"A", "B"}) + gigabyte('R')},
      {"a refusal", gigabyte('E'), QByteArray()},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    fakeHelper(c.tablas, c.filas, QStringLiteral("exec head -c 700000000 /dev/zero"));
    const Outcome r = readUnderAddressLimit();
    ASSERT_EQ(r.how, Outcome::Refused) << r.text.toStdString();
    EXPECT_EQ(r.number, 3049);
    EXPECT_EQ(r.text, QStringLiteral("El fichero hoja.xlsx está dañado: su lector envía un mensaje mayor de lo que el "
                                     "fichero puede dar."));
    ASSERT_GE(r.peakGrowthKb, 0);
    EXPECT_LT(r.peakGrowthKb, 64 * 1024) << "the read's address space grew by " << r.peakGrowthKb << " KB";
  }
}

// The bound follows what the helper's own reader lets the file give,
// whatever the file's size: each value of a row no longer than any field
// takes (a longer text goes by its length alone), so from an .xlsx of 1 MB
// a row frame of a gigabyte, or of megabytes in two columns, is no frame
// that reader can send, and is refused from its length; so is a text past
// that bound inside a frame within it. A frame within the bound that the
// program has no room for, under an address limit, is the program's own
// refusal naming the file, never an allocation failure escaping the read.
TEST_F(HelperPipeTest, AFramePastWhatTheReadersUnpackLimitLetsTheFileGiveIsRefusedWhateverItsSize) {
  {
    QFile f(fichero);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("PK\x03\x04", 4) + QByteArray((1 << 20) - 4, '\0'));
  }
  const auto cabecera = [](quint32 largo) {
    QByteArray b;
    QDataStream s(&b, QIODevice::WriteOnly);
    s.setByteOrder(QDataStream::LittleEndian);
    s << largo << qint8('R');
    return b;
  };
  const auto columnas = [](int n) {
    QStringList c;
    for (int i = 1; i <= n; ++i) c << QStringLiteral("C%1").arg(i);
    return c;
  };
  // A sound row but for one text of more characters than any field takes:
  // its reader sends such a text by its length alone.
  const QByteArray unTextoDeMas = rowOf(2, [](QDataStream& s) {
    s << qint16(base::VarType::String) << QString(int(importacion::kTextoMasLargo) + 1, QLatin1Char('x'))
      << qint16(base::VarType::Null) << qint32(0) << qint32(0);
  });
  const QString mayor =
      QString::fromUtf8("El fichero hoja.xlsx está dañado: su lector envía un mensaje mayor de lo que el fichero puede dar.");
  const struct {
    const char* caso;
    int columnas;
    QByteArray fila;  // followed by zeros to its length
    rlim_t crecimiento;
    QString dice;
  } casos[] = {
      {"a gigabyte", 1, cabecera(quint32(1) << 30), rlim_t(4) << 30, mayor},
      {"a gigabyte in two columns", 2, cabecera(quint32(1) << 30), rlim_t(4) << 30, mayor},
      {"two columns, far less than a gigabyte", 2, cabecera(quint32(8) << 20), rlim_t(4) << 30, mayor},
      {"one text longer than its reader gives", 2, unTextoDeMas, rlim_t(4) << 30, mayor},
      // Each column's values are bounded: a frame this large is within the
      // bound of thousands of columns only.
      {"within the bound, without room for it", 4000, cabecera(700000000u), rlim_t(400) << 20,
       QString::fromUtf8("El fichero hoja.xlsx no se puede leer: su lectura necesita más memoria de la que queda libre "
                         "en este equipo.")},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    fakeHelper(tablesMessage({"Hoja"}), columnsMessage(columnas(c.columnas)) + c.fila,
               QStringLiteral("exec head -c 800000000 /dev/zero"));
    const Outcome r = readUnderAddressLimit(c.crecimiento);
    ASSERT_EQ(r.how, Outcome::Refused) << r.text.toStdString();
    EXPECT_EQ(r.number, 3049);
    EXPECT_EQ(r.text, c.dice);
    // Refused from its length: nothing of it was kept.
    if (c.dice == mayor) {
      ASSERT_GE(r.peakGrowthKb, 0);
      EXPECT_LT(r.peakGrowthKb, 64 * 1024) << "the read's address space grew by " << r.peakGrowthKb << " KB";
    }
  }
}

// A sound .xlsx of a megabyte or two whose memo has 209,715,200 characters
// (packed as a real sheet packs, well within what the reader lets a part
// grow):
// its reader counts the text as it unpacks and never holds it, so the
// program and its helper read it under an address limit that a text held
// whole would pass many times over, and the memo is told by its length,
// its row read.
TEST_F(HelperPipeTest, AMemoOfTwoHundredMillionCharactersIsCountedNotHeldUnderAnAddressLimit) {
  QFile::remove(fichero);
  pruebas::escribirXlsxEnTrozos(fichero, QStringLiteral("[[[(b'Empresa', 1)], [(b'Notas', 1)]], "
                                                        "[[(b'ACME', 1)], [(bytes(__import__('random').Random(7)"
                                                        ".choices(b'abcdefghij', k=16384)), 12800)]], "
                                                        "[[(b'Beta', 1)], [(b'corta', 1)]]]"));
  ASSERT_LT(QFileInfo(fichero).size(), 4 << 20);
  const Outcome r = readUnderAddressLimit(rlim_t(256) << 20);
  ASSERT_EQ(r.how, Outcome::Read) << r.number << " " << r.text.toStdString();
  EXPECT_EQ(r.text, QStringLiteral("ACME|,Beta|corta"));
  ASSERT_GE(r.peakGrowthKb, 0);
  EXPECT_LT(r.peakGrowthKb, 64 * 1024) << "the read's address space grew by " << r.peakGrowthKb << " KB";
  const auto f = AbrirOrigen(fichero, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(f->siguiente());
  EXPECT_EQ(f->cortado(1), 209715200);
  EXPECT_EQ(f->fallo(1), QString::fromUtf8("el campo Notas tiene un texto de 209715200 caracteres, y ningún campo "
                                           "admite más de 65000."));
}

// The reason the helper gives for a value it could not read is its words,
// as a refusal's are: shown on one line and cut short, however long a
// reader's reason can be (a column's name, a text, and a sentence).
TEST_F(HelperPipeTest, AValuesFailureIsShownOnOneLineAndCutShort) {
  const QString largo = QStringLiteral("uno\ndos ") + QString(65000, QLatin1Char('x'));
  fakeHelper(tablesMessage({"Hoja"}), columnsMessage({"A", "B"}) + rowOf(2, [&](QDataStream& s) {
                                        s << qint16(base::VarType::String) << QStringLiteral("a")
                                          << qint16(base::VarType::Null);
                                        s << qint32(1) << qint32(1) << largo << qint32(0);
                                      }) + kEndMessage);
  const auto rows = AbrirOrigen(fichero, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  ASSERT_TRUE(rows->siguiente());
  EXPECT_EQ(rows->fallo(1), QStringLiteral("uno dos ") + QString(291, QLatin1Char('x')) + QChar(0x2026));
  EXPECT_TRUE(rows->fallo(0).isEmpty());
  EXPECT_FALSE(rows->siguiente());
}

// What the helper says of its refusal is outside input too: the user reads
// the program's own refusal naming the file, with the helper's words only as
// its detail, on one line and cut short.
TEST_F(HelperPipeTest, AHelpersRefusalIsTheProgramsOwnWithTheHelpersWordsAsABoundedDetail) {
  const QString propio = QStringLiteral("El fichero hoja.xlsx no se puede leer.");
  const QString dice = QStringLiteral("El fichero hoja.xlsx no se puede leer. Su lector dice: ");
  const QString largo = QStringLiteral("uno\ndos\r\t") + QString(100000, QLatin1Char('x'));
  const struct {
    const char* caso;
    qint32 numero;
    QString texto, mostrado;
  } casos[] = {
      {"a number of its own", 7, QStringLiteral("mal"), dice + QStringLiteral("mal")},
      {"a stop the user did not ask", importacion::kLecturaDetenida, QStringLiteral("está dañado: parado"),
       dice + QStringLiteral("está dañado: parado")},
      {"no number and no words", 0, QString(), propio},
      {"its own kind of refusal, naming the file", 3274,
       QStringLiteral("El fichero hoja.xlsx no se puede importar: tiene un texto muy largo."),
       dice + QStringLiteral("no se puede importar: tiene un texto muy largo.")},
      {"lines and a hundred thousand characters", 3049, largo,
       dice + QStringLiteral("uno dos ") + QString(291, QLatin1Char('x')) + QChar(0x2026)},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    fakeHelper(message('E', [&](QDataStream& s) { s << c.numero << c.texto; }), QByteArray());
    try {
      AbrirOrigen(fichero, TipoOrigen::Excel);
      ADD_FAILURE() << "opened";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 3049);
      EXPECT_EQ(e.description(), c.mostrado);
    }
  }
}

// A number the import cannot hold fails its value, naming the field, and the
// row's other values and the sound numbers arrive as sent.
TEST_F(HelperPipeTest, InfiniteAndUndefinedNumbersFailTheirFieldNamingIt) {
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    const char* nombre;
    base::VarType tipo;
    double numero;
    bool falla;
  } filas[] = {
      {"infinito", base::VarType::Double, inf, true},
      {"menos infinito", base::VarType::Double, -inf, true},
      {"indefinido", base::VarType::Double, std::numeric_limits<double>::quiet_NaN(), true},
      {"single enorme", base::VarType::Single, 1e300, true},
      {"single indefinido", base::VarType::Single, std::numeric_limits<double>::quiet_NaN(), true},
      {"double", base::VarType::Double, 2.5, false},
      {"double enorme", base::VarType::Double, 1e300, false},
      {"single", base::VarType::Single, 1.5, false},
  };
  QByteArray respuesta = columnsMessage({"A", "B"});
  for (const auto& f : filas)
    respuesta += rowOf(2, [&](QDataStream& s) {
      s << qint16(base::VarType::String) << QString::fromUtf8(f.nombre) << qint16(f.tipo) << f.numero << qint32(0)
        << qint32(0);
    });
  fakeHelper(tablesMessage({"Hoja"}), respuesta + kEndMessage);
  const auto rows = AbrirOrigen(fichero, TipoOrigen::Excel)->filas(QStringLiteral("Hoja"));
  for (const auto& f : filas) {
    SCOPED_TRACE(f.nombre);
    ASSERT_TRUE(rows->siguiente());
    EXPECT_EQ(rows->valor(0).text(), QString::fromUtf8(f.nombre));
    if (f.falla) {
      EXPECT_TRUE(rows->valor(1).isNull()) << rows->valor(1).text().toStdString();
      EXPECT_EQ(rows->fallo(1), QStringLiteral("el campo B tiene un número que no es ninguno (infinito o indefinido)."));
    } else {
      EXPECT_EQ(rows->valor(1).type(), f.tipo);
      EXPECT_EQ(rows->valor(1).number(), f.numero);
      EXPECT_TRUE(rows->fallo(1).isEmpty()) << rows->fallo(1).toStdString();
    }
    EXPECT_TRUE(rows->fallo(0).isEmpty());
  }
  EXPECT_FALSE(rows->siguiente());
}

// The limits the program sets on the helper, as the helper itself finds them.
TEST_F(HelperPipeTest, TheHelperRunsWithItsMemoryLimit) {
  const QString guion = dir.host("limites.py");
  QFile g(guion);
  ASSERT_TRUE(g.open(QIODevice::WriteOnly));
  g.write("#!/usr/bin/python3\n"
          "import resource, struct, sys\n"
          "t = str(resource.getrlimit(resource.RLIMIT_DATA)[0]).encode('utf-16-le')\n"
          "p = b'T' + struct.pack('<iI', 1, len(t)) + t\n"
          "sys.stdout.buffer.write(struct.pack('<I', len(p)) + p)\n");
  g.close();
  g.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  qputenv("VELNARIS_LECTOR", QFile::encodeName(guion));
  const auto origen = AbrirOrigen(fichero, TipoOrigen::Excel);
  EXPECT_EQ(origen->tablas(), QStringList({QString::number(qint64(3) << 30)}));
}

}  // namespace
