/*
 * Checks the byte format of records, then the files that hold them. A record type lists its
 * members in members(), and visitors such as RecordReader and StringClearer walk that list, so its
 * order is the order of the bytes. The encoding cases compare against hand-written bytes and
 * decode into records holding other values, which shows what a short or damaged input leaves
 * untouched. The file cases write and read through C: paths that land in a TestDir, so that object
 * must exist before the first path is used. Errors are compared by number through errorOf.
 */
#include "platform/files/records.h"

#include "platform/files/fileops.h"
#include "tests/support/errorof.h"
#include "tests/support/escritorio.h"
#include "tests/support/testdir.h"

#include <QFile>
#include <cmath>
#include <functional>
#include <gtest/gtest.h>
#include <limits>

namespace {

using testsupport::errorOf;

QByteArray hex(const char* text) { return QByteArray::fromHex(QByteArray(text).replace(' ', "")); }

// One member of every kind a record file holds.
struct Sample {
  quint8 Octeto = 0;
  qint16 Entero = 0;
  qint32 Largo = 0;
  float Simple = 0;
  double Doble = 0;
  base::Date Fecha;
  QString Texto;
  QString Vacio;
  files::FixedString<5> Fijo;
  files::FixedString<3> Cortado;
  base::Variant VLargo;
  base::Variant VTexto;
  base::Variant VVacio;
  std::array<qint16, 3> Lista{};
  std::array<QString, 2> Textos;
  std::array<std::array<quint8, 2>, 2> Tabla{};  // Tabla(i, j) is Tabla[j][i]: first index fastest

  // The order of these calls is the file layout. No names or offsets are stored, so moving a
  // member shifts the bytes of the ones after it, and kSampleBytes has to be changed to match.
  template <class V>
  void members(V& v) {
    v(Octeto); v(Entero); v(Largo); v(Simple); v(Doble); v(Fecha); v(Texto); v(Vacio);
    v(Fijo); v(Cortado); v(VLargo); v(VTexto); v(VVacio); v(Lista); v(Textos); v(Tabla);
  }
};

Sample filledSample() {
  Sample s;
  s.Octeto = 0xAB;
  s.Entero = -2;
  // 16773087 is 0x00FFEFDF, four different bytes, so a wrong byte order cannot pass unnoticed: the
  // low byte comes first, giving df ef ff 00.
  s.Largo = 16773087;
  s.Simple = 1.5f;
  s.Doble = -0.5;
  s.Fecha = base::Date(37000.5);
  // Five characters that make five bytes in Windows-1252 but eight in UTF-8, so both the count and
  // the text would differ if the wrong encoding were used.
  s.Texto = QString::fromUtf8("Año €");
  // One text shorter than its fixed length and, on the next line, one longer, to cover both
  // padding and cutting. Fixed strings carry no count in the bytes.
  s.Fijo = QString("ab");
  s.Cortado = QString("abcdef");
  s.VLargo = base::Variant(qint32(16773087));
  s.VTexto = base::Variant(QString::fromUtf8("ñ"));
  s.Lista = {1, -1, 256};
  s.Textos = {QString("a"), QString()};
  // Stored as 01 02 03 04. With the first index fastest, the second byte is Tabla(1, 0), which is
  // Tabla[0][1] = 2.
  s.Tabla = {{{1, 2}, {3, 4}}};
  return s;
}

// The bytes of filledSample(), member by member.
const QByteArray kSampleBytes = hex(
    "ab"                          // byte
    "feff"                        // 16-bit -2
    "dfefff00"                    // 32-bit 16773087
    "0000c03f"                    // single 1.5
    "000000000000e0bf"            // double -0.5
    "000000001011e240"            // date 37000.5
    "0500 41f16f2080"             // "Año €" in Windows-1252
    "0000"                        // ""
    "6162202020"                  // fixed 5, padded with blanks
    "616263"                      // fixed 3, cut
    "0300 dfefff00"               // variant long: six bytes
    "0800 0100 f1"                // variant string "ñ"
    "0000"                        // variant empty
    "0100 ffff 0001"              // three 16-bit integers
    "0100 61 0000"                // two strings
    "01020304");                  // 2 x 2 bytes, first index fastest

// A record that every member is changed from, to see which ones a read set.
Sample sentinelSample() {
  // No member here equals its counterpart in filledSample(), so a member the reader skipped keeps
  // a 7 or "old" and fails the comparison.
  Sample s;
  s.Octeto = 7;
  s.Entero = 7;
  s.Largo = 7;
  s.Simple = 7;
  s.Doble = 7;
  s.Fecha = base::Date(7);
  s.Texto = "old";
  s.Vacio = "old";
  s.Fijo = QString("old");
  s.Cortado = QString("old");
  s.VLargo = base::Variant(qint32(7));
  s.VTexto = base::Variant(QString("old"));
  s.VVacio = base::Variant(qint32(7));
  s.Lista = {7, 7, 7};
  s.Textos = {QString("old"), QString("old")};
  s.Tabla = {{{7, 7}, {7, 7}}};
  return s;
}

// Floating point members are compared exactly, which works because 1.5, -0.5 and 37000.5 have
// exact binary forms. Use values of that sort when adding cases.
void expectSame(const Sample& a, const Sample& b) {
  EXPECT_EQ(a.Octeto, b.Octeto);
  EXPECT_EQ(a.Entero, b.Entero);
  EXPECT_EQ(a.Largo, b.Largo);
  EXPECT_EQ(a.Simple, b.Simple);
  EXPECT_EQ(a.Doble, b.Doble);
  EXPECT_EQ(a.Fecha, b.Fecha);
  EXPECT_EQ(a.Texto, b.Texto);
  EXPECT_EQ(a.Vacio, b.Vacio);
  EXPECT_EQ(a.Fijo.value, b.Fijo.value);
  EXPECT_EQ(a.Cortado.value, b.Cortado.value);
  EXPECT_TRUE(a.VLargo.identical(b.VLargo));
  EXPECT_TRUE(a.VTexto.identical(b.VTexto));
  EXPECT_TRUE(a.VVacio.identical(b.VVacio));
  EXPECT_EQ(a.Lista, b.Lista);
  EXPECT_EQ(a.Textos, b.Textos);
  EXPECT_EQ(a.Tabla, b.Tabla);
}

TEST(RecordEncoding, GoldenBytesForEveryMemberKind) {
  Sample s = filledSample();
  EXPECT_EQ(files::encodeRecord(s).toHex(' '), kSampleBytes.toHex(' '));

  // Starting from the sentinel matters most for the empty members: in a fresh Sample, Vacio and
  // VVacio would look right even if nothing had been read.
  Sample back = sentinelSample();
  EXPECT_TRUE(files::decodeRecord(kSampleBytes, back));
  Sample expected = filledSample();
  expected.Fijo = QString("ab   ");  // the reader gives all five characters
  expected.Cortado = QString("abc");
  expectSame(back, expected);
}

// The profile and settings records are the same bytes on a desktop in any
// language.
TEST(RecordEncoding, TheSameBytesOnEveryDesktop) {
  for (const char* escritorio : testsupport::kEscritorios) {
    SCOPED_TRACE(escritorio);
    testsupport::EscritorioEn en(escritorio);
    // ASSERT ends the whole test at the first desktop that cannot be set up, so the ones after it
    // in the list are not tried.
    ASSERT_TRUE(en.ok()) << en.falta();
    Sample s = filledSample();
    EXPECT_EQ(files::encodeRecord(s).toHex(' '), kSampleBytes.toHex(' '));
  }
}

struct Variants {
  std::array<base::Variant, 11> v;
  template <class V>
  void members(V& w) { w(v); }
};

TEST(RecordEncoding, EveryVariantKind) {
  Variants rec;
  rec.v = {base::Variant(),
           base::Variant::null(),
           base::Variant(qint16(-2)),
           base::Variant(qint32(-70000)),
           base::Variant(-3.0f),
           base::Variant(2.25),
           base::Variant(base::Currency{15000}),
           base::Variant(base::Date(37000.5)),
           base::Variant(QString::fromUtf8("€")),
           base::Variant(true),
           base::Variant(quint8(200))};
  // A two-byte type code comes before the value. Empty and null are the code alone, true is stored
  // as ffff, and the currency is its integer 15000 (0x3a98) in eight bytes. For -70000 the 32-bit
  // pattern is fffeee90, written 90 ee fe ff.
  const QByteArray golden = hex(
      "0000" "0100" "0200 feff" "0300 90eefeff" "0400 000040c0" "0500 0000000000000240"
      "0600 983a000000000000" "0700 000000001011e240" "0800 0100 80" "0b00 ffff" "1100 c8");
  EXPECT_EQ(files::encodeRecord(rec).toHex(' '), golden.toHex(' '));
  Variants back;
  // Filled with strings so that the empty and null variants, too, have to be set by the read
  // instead of being right from the start.
  for (auto& v : back.v) v = base::Variant(QString("old"));
  EXPECT_TRUE(files::decodeRecord(golden, back));
  for (size_t i = 0; i < rec.v.size(); ++i)
    EXPECT_TRUE(back.v[i].identical(rec.v[i])) << "kind " << int(rec.v[i].type());
}

TEST(RecordEncoding, TruncatedDataLeavesLaterMembersAsTheyWere) {
  // Every cut: no crash, an answer of "ended", nothing read past the cut.
  for (qsizetype cut = 0; cut < kSampleBytes.size(); ++cut) {
    // Clears and reads by hand, in the order decodeRecord relies on, because the reader itself is
    // needed afterwards to ask for its position. Clearing after the read would wipe the strings
    // just read. The loop stops short of the full size, where the record is complete.
    Sample s = sentinelSample();
    const QByteArray part = kSampleBytes.left(cut);
    files::RecordReader r(part);
    files::StringClearer c;
    s.members(c);
    s.members(r);
    EXPECT_TRUE(r.ended()) << cut;
    EXPECT_LE(r.position(), cut);
  }
  {
    // Inside the 32-bit integer: the two members before it are read, the rest kept.
    Sample s = sentinelSample();
    // Five bytes are the byte, the 16-bit integer and two of the four bytes of Largo. The
    // half-read value is dropped, not merged into the member.
    EXPECT_FALSE(files::decodeRecord(kSampleBytes.left(5), s));
    EXPECT_EQ(s.Octeto, 0xAB);
    EXPECT_EQ(s.Entero, -2);
    EXPECT_EQ(s.Largo, 7);
    EXPECT_EQ(s.Fecha, base::Date(7));
    EXPECT_TRUE(s.VLargo.identical(base::Variant(qint32(7))));
    // Strings are cleared before the read, so those not reached are empty.
    EXPECT_EQ(s.Texto, "");
    EXPECT_EQ(s.Fijo.value, "");
    // A variant is cleared according to what it holds at that moment: VTexto held a string and
    // becomes an empty one, while VLargo held a number and stays 7.
    EXPECT_TRUE(s.VTexto.identical(base::Variant(QString())));
    EXPECT_EQ(s.Textos, (std::array<QString, 2>{}));
    EXPECT_EQ(s.Lista, (std::array<qint16, 3>{7, 7, 7}));
  }
  {
    // Inside the characters of the first string.
    Sample s = sentinelSample();
    // The first six members take 27 bytes. Then come the count 5 and three of the five characters,
    // and the partial text is not handed over.
    EXPECT_FALSE(files::decodeRecord(kSampleBytes.left(1 + 2 + 4 + 4 + 8 + 8 + 2 + 3), s));
    EXPECT_EQ(s.Fecha, base::Date(37000.5));
    EXPECT_EQ(s.Texto, "");
    EXPECT_EQ(s.Vacio, "");
  }
  {
    // Inside the value of the variant long: the variant keeps its value.
    Sample s = sentinelSample();
    // Cuts at byte 48. VLargo starts at 44, so its type code and two of its four value bytes are
    // there.
    EXPECT_FALSE(files::decodeRecord(kSampleBytes.left(1 + 2 + 4 + 4 + 8 + 8 + 7 + 2 + 5 + 3 + 4), s));
    EXPECT_EQ(s.Cortado.value, "abc");
    EXPECT_TRUE(s.VLargo.identical(base::Variant(qint32(7))));
  }
  {
    // All but the last byte.
    Sample s = sentinelSample();
    // 71 of 72 bytes. Arrays are filled element by element, so Tabla keeps 7 in its last place
    // while the three before it are already set.
    EXPECT_FALSE(files::decodeRecord(kSampleBytes.left(kSampleBytes.size() - 1), s));
    EXPECT_EQ(s.Textos, (std::array<QString, 2>{QString("a"), QString()}));
    EXPECT_EQ(s.Tabla[1][0], 3);
    EXPECT_EQ(s.Tabla[1][1], 7);
  }
}

// The number after the string shows whether the reader went on. It must stay 7 once the string has
// failed, even if two more bytes could be taken for it.
struct StringThenNumber {
  QString s = "old";
  qint16 n = 7;
  template <class V>
  void members(V& v) { v(s); v(n); }
};

struct VariantThenNumber {
  base::Variant v = base::Variant(qint32(7));
  qint16 n = 7;
  template <class V>
  void members(V& w) { w(v); w(n); }
};

// Counts are unsigned and low byte first: 0080 is 32768, not a negative number. A count beyond the
// remaining bytes ends the read with the string empty.
TEST(RecordEncoding, BadLengthsAndCodes) {
  struct Case {
    const char* bytes;
    const char* what;
  } cases[] = {
      {"ffff 4142 0500", "the largest count, past the end"},
      {"0080 4142", "a count that is negative as a signed number"},
      {"0300 4142", "one character short"},
      {"01", "half a count"},
  };
  for (const Case& c : cases) {
    StringThenNumber r;
    EXPECT_FALSE(files::decodeRecord(hex(c.bytes), r)) << c.what;
    EXPECT_EQ(r.s, "") << c.what;
    EXPECT_EQ(r.n, 7) << c.what;
  }
  // Codes 0x63 and 9 are not among those EveryVariantKind stores. The size of such a value is
  // unknown, so the next member cannot be located and the read ends there. The third input has a
  // known code but one of its four value bytes.
  for (const char* bytes : {"6300 0102 0500", "0900 0500", "0300 01"}) {
    VariantThenNumber r;
    EXPECT_FALSE(files::decodeRecord(hex(bytes), r)) << bytes;
    EXPECT_TRUE(r.v.identical(base::Variant(qint32(7)))) << bytes;
    EXPECT_EQ(r.n, 7) << bytes;
  }
}

struct DateThenNumber {
  base::Date d = base::Date(7);
  qint16 n = 7;
  template <class V>
  void members(V& v) { v(d); v(n); }
};

TEST(RecordEncoding, DatesOutsideThePlatformRangeKeepTheMember) {
  using Rec = DateThenNumber;
  // A bad date is not a failed read: its eight bytes are consumed, the member keeps its value, and
  // the number after it is still read as 5. The last value, 2958466, is the first one past the
  // upper limit.
  for (double bad : {std::numeric_limits<double>::quiet_NaN(), std::numeric_limits<double>::infinity(),
                     1e300, -700000.0, 2958466.0}) {
    // Copies the double in the machine's own byte order, which matches the record format on a
    // little-endian host.
    QByteArray bytes(reinterpret_cast<const char*>(&bad), 8);
    bytes += hex("0500");
    Rec r;
    EXPECT_TRUE(files::decodeRecord(bytes, r)) << bad;
    EXPECT_EQ(r.d, base::Date(7)) << bad;
    EXPECT_EQ(r.n, 5) << bad;
  }
  const double last = 2958465.99998;  // 31/12/9999 23:59:58
  QByteArray bytes(reinterpret_cast<const char*>(&last), 8);
  Rec r;
  // The input stops after the date, so the result is not checked: the record is incomplete, yet
  // the date has been set.
  files::decodeRecord(bytes, r);
  EXPECT_EQ(r.d, base::Date(last));
}

TEST(RecordEncoding, TooLongStringIsRefusedBeforeWriting) {
  testsupport::TestDir dir;
  dir.write("r.ini", "before");
  StringThenNumber r;
  // The count has 16 bits, so 65535 characters is the most a string can have. The record is
  // encoded before the file is touched, which is why the old contents survive the error.
  r.s = QString(65536, 'x');
  EXPECT_EQ(errorOf([&] { files::writeRecordFile("c:\\r.ini", r); }), 6);
  EXPECT_EQ(dir.read("r.ini"), "before");
  r.s = QString(65535, 'x');
  files::writeRecordFile("c:\\r.ini", r);
  StringThenNumber back;
  EXPECT_TRUE(files::readRecordFile("c:\\r.ini", back));
  EXPECT_EQ(back.s.size(), 65535);
}

TEST(RecordFiles, WriteAndReadBackThroughAFile) {
  testsupport::TestDir dir;
  Sample s = filledSample();
  files::writeRecordFile("c:\\Velnaris.ini", s);
  EXPECT_EQ(dir.read("Velnaris.ini"), kSampleBytes);
  Sample back = sentinelSample();
  EXPECT_TRUE(files::readRecordFile("c:\\VELNARIS.INI", back));  // the same file
  // Members are compared one at a time because expectSame would fail here: Fijo comes back padded
  // as "ab   ".
  EXPECT_EQ(back.Texto, s.Texto);
  EXPECT_EQ(back.Tabla, s.Tabla);
}

TEST(RecordFiles, WritingNeverShortensAndTheOldTailIsNeverRead) {
  testsupport::TestDir dir;
  StringThenNumber longer;
  longer.s = "a long value";
  longer.n = 1;
  files::writeRecordFile("c:\\Personal.ini", longer);
  StringThenNumber shorter;
  shorter.s = "ab";
  shorter.n = 2;
  files::writeRecordFile("c:\\personal.ini", shorter);
  // The longer record takes 2 + 12 + 2 = 16 bytes and the shorter one 2 + 2 + 2 = 6. The ten bytes
  // after those stay: "ng value" and the old number 1.
  EXPECT_EQ(dir.read("Personal.ini"), hex("0200 6162 0200") + QByteArray("ng value") + hex("0100"));
  StringThenNumber back;
  EXPECT_TRUE(files::readRecordFile("c:\\personal.ini", back));
  EXPECT_EQ(back.s, "ab");
  EXPECT_EQ(back.n, 2);
}

struct OlderPrefs {
  QString Idioma;
  qint16 Mostrar = 0;
  template <class V>
  void members(V& v) { v(Idioma); v(Mostrar); }
};

// Starts with the members of OlderPrefs in the same order. New members can go only at the end, or
// older files would be read into the wrong ones.
struct NewerPrefs {
  QString Idioma = "old";
  qint16 Mostrar = 0;
  QString Jornada = "old";
  qint32 Historicos = 180;
  template <class V>
  void members(V& v) { v(Idioma); v(Mostrar); v(Jornada); v(Historicos); }
};

TEST(RecordFiles, AFileOfAnOlderShorterRecord) {
  testsupport::TestDir dir;
  OlderPrefs older{"Spain", -1};
  files::writeRecordFile("c:\\Personal.ini", older);
  NewerPrefs newer;
  // False here means the file ended early, not that nothing was read. The two old members are set,
  // Jornada was cleared beforehand, and Historicos keeps its default, so the caller can go on with
  // the record.
  EXPECT_FALSE(files::readRecordFile("c:\\personal.ini", newer));
  EXPECT_EQ(newer.Idioma, "Spain");
  EXPECT_EQ(newer.Mostrar, -1);
  EXPECT_EQ(newer.Jornada, "");
  EXPECT_EQ(newer.Historicos, 180);
}

TEST(RecordFiles, AHugeFileIsReadOnlyAsFarAsTheRecordReaches) {
  testsupport::TestDir dir;
  dir.write("Velnaris.ini", hex("0200 6162 0500"));
  {
    QFile f(dir.host("Velnaris.ini"));
    // ReadWrite keeps the six bytes already written; WriteOnly alone would truncate the file on
    // opening.
    ASSERT_TRUE(f.open(QIODevice::ReadWrite));
    // 3 GiB is beyond a signed 32-bit size, and the qint64 keeps the shift itself from
    // overflowing.
    ASSERT_TRUE(f.resize(qint64(3) << 30));  // sparse: takes no room
  }
  StringThenNumber r;
  // The bound comes from the member types, not from the current contents: a string counts as 2
  // bytes of count plus 65535 characters, even while it is short.
  EXPECT_EQ(files::maxRecordSize(r), 2 + 65535 + 2);
  EXPECT_EQ(files::detail::readRecordBytes("c:\\velnaris.ini", files::maxRecordSize(r)).size(), 2 + 65535 + 2);
  EXPECT_TRUE(files::readRecordFile("c:\\velnaris.ini", r));
  EXPECT_EQ(r.s, "ab");
  EXPECT_EQ(r.n, 5);
  Sample s;
  // A variant may hold a string, so it counts as 2 bytes of code plus 65537. The sum is 458810
  // bytes.
  EXPECT_EQ(files::maxRecordSize(s), 1 + 2 + 4 + 4 + 8 + 8 + 2 * 65537 + 5 + 3 + 3 * 65539 + 6 + 2 * 65537 + 4);
}

TEST(RecordFiles, FileRefusals) {
  testsupport::TestDir dir;
  dir.write("ro.ini", "x");
  files::setAttributes("c:\\ro.ini", files::ReadOnly);
  // Stays open to the end of the test. While it is held, writing to the file by path gives 70, but
  // reading by path works.
  files::HeldFile held;
  held.open("c:\\Bloqueo.bin");
  StringThenNumber r;
  EXPECT_EQ(errorOf([&] { files::writeRecordFile("c:\\falta\\x.ini", r); }), 76);
  EXPECT_EQ(errorOf([&] { files::writeRecordFile("c:\\RO.INI", r); }), 75);
  EXPECT_EQ(errorOf([&] { files::writeRecordFile("c:\\bloqueo.bin", r); }), 70);
  EXPECT_EQ(errorOf([&] { files::readRecordFile("c:\\falta.ini", r); }), 53);
  EXPECT_EQ(errorOf([&] { files::writeRecordFile("q:\\x.ini", r); }), 68);
  EXPECT_EQ(dir.read("ro.ini"), "x");
  // The holder writes through its own open file, and others read what it wrote.
  StringThenNumber lock;
  lock.s = "Ana";
  held.write(files::encodeRecord(lock));
  StringThenNumber seen;
  EXPECT_TRUE(files::readRecordFile("c:\\bloqueo.bin", seen));
  EXPECT_EQ(seen.s, "Ana");
}

// Nombre, the count of Clave and Nivel take 20 + 2 + 2 = 24 bytes, which leaves 249 of a 273-byte
// record for the characters of Clave.
struct Security {
  files::FixedString<20> Nombre;
  QString Clave;
  qint16 Nivel = 0;
  template <class V>
  void members(V& v) { v(Nombre); v(Clave); v(Nivel); }
};

TEST(RandomAccess, FixedLengthRecordsByNumber) {
  testsupport::TestDir dir;
  files::RandomAccessFile f("c:\\VelSeg.ini", 273);
  EXPECT_EQ(f.count(), 0);
  Security header;
  header.Nombre = QString("3");
  header.Clave = "x";
  f.write(1, header);
  Security ana;
  ana.Nombre = QString("Ana");
  ana.Clave = "clave";
  ana.Nivel = 2;
  // Record n starts at (n - 1) * 273, so this one goes to byte 546 and record 2 comes into being
  // as a gap. The file is 819 bytes long although this record encodes to 29, since the last one
  // also takes its full length.
  f.write(3, ana);
  EXPECT_EQ(f.count(), 3);
  EXPECT_EQ(dir.read("VelSeg.ini").size(), 3 * 273);
  EXPECT_EQ(dir.read("VelSeg.ini").mid(2 * 273, 20), QByteArray("Ana") + QByteArray(17, ' '));

  Security back;
  EXPECT_TRUE(f.read(3, back));
  EXPECT_EQ(back.Nombre.value.trimmed(), "Ana");
  EXPECT_EQ(back.Clave, "clave");
  EXPECT_EQ(back.Nivel, 2);
  // Rewriting record 2 leaves its neighbours alone.
  f.write(2, ana);
  EXPECT_TRUE(f.read(1, back));
  EXPECT_EQ(back.Nombre.value.trimmed(), "3");
  EXPECT_EQ(back.Clave, "x");
  EXPECT_EQ(f.count(), 3);

  // Past the end: strings cleared, numbers kept.
  back.Nivel = 9;
  EXPECT_FALSE(f.read(4, back));
  EXPECT_EQ(back.Clave, "");
  EXPECT_EQ(back.Nivel, 9);
  EXPECT_EQ(f.readBytes(4), "");
  // A missing file reads as empty here, whereas readRecordFile raises 53 for it.
  EXPECT_EQ(files::RandomAccessFile("c:\\falta.ini", 273).readBytes(1), "");

  Security tooLong;
  tooLong.Clave = QString(300, 'x');
  // Encodes to 20 + 2 + 300 + 2 = 324 bytes, over the record length of 273, and is refused instead
  // of running into record 2.
  EXPECT_EQ(errorOf([&] { f.write(1, tooLong); }), 59);
  // Records are numbered from 1, so 0 is an error, while a number past the end, like 4 above, is
  // just a read that returns false.
  EXPECT_EQ(errorOf([&] { f.read(0, back); }), 63);
  EXPECT_EQ(errorOf([&] { f.write(0, ana); }), 63);
  EXPECT_EQ(errorOf([&] { files::RandomAccessFile("c:\\x.ini", 0).count(); }), 59);
  EXPECT_EQ(f.count(), 3);
}

}  // namespace
