// The settings records and the lock record on disk: golden bytes built by
// hand from the layouts, short files, shorter records over longer files, and
// the default values.
#include "foundation/registros.h"

#include "platform/files/records.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace foundation;

namespace {

// Little-endian bytes composed by hand, independent of the record writer.
struct Bytes {
  QByteArray data;
  // Each method returns the object itself, so a golden record can be written as one chain in the
  // order of the file.
  Bytes& u8(int v) {
    data.append(char(quint8(v)));
    return *this;
  }
  Bytes& i16(int v) {
    // The cast to unsigned keeps the two's complement bits, and the low byte goes first: -2
    // becomes FE FF.
    const quint16 u = quint16(qint16(v));
    data.append(char(u & 0xFF)).append(char(u >> 8));
    return *this;
  }
  Bytes& i32(qint64 v) {
    const quint32 u = quint32(qint32(v));
    // The lowest byte goes first, so 70000, which is 11170 in hex, becomes 70 11 01 00.
    for (int k = 0; k < 4; ++k) data.append(char((u >> (8 * k)) & 0xFF));
    return *this;
  }
  // A variable string: 16-bit count, then the Windows-1252 bytes as given.
  Bytes& str(const QByteArray& cp1252) {
    // The count is in Windows-1252 bytes, one per character here. The name with two accented
    // characters counts 7, where UTF-8 would give 9.
    i16(int(cp1252.size()));
    data.append(cp1252);
    return *this;
  }
  Bytes& raw(const QByteArray& b) {
    data.append(b);
    return *this;
  }
};

template <class R>
QByteArray encode(R& r) {
  return files::encodeRecord(r);
}

// Writes the record to a file, expects exactly the golden bytes on disk, and
// reads the file back into a fresh record, which must encode to them again.
template <class R>
R expectGolden(R& record, const QByteArray& golden) {
  // A folder of its own for each call, so no longer file from an earlier record can leave a tail
  // that spoils the exact comparison.
  testsupport::TestDir dir;
  files::writeRecordFile("C:\\rec.ini", record);
  EXPECT_EQ(dir.read("rec.ini").toHex(' '), golden.toHex(' '));
  R back;
  // Only a complete record reads as true. The second encoding then shows that no member was lost
  // on the way back.
  EXPECT_TRUE(files::readRecordFile("C:\\rec.ini", back));
  EXPECT_EQ(encode(back).toHex(' '), golden.toHex(' '));
  return back;
}

// The values are chosen to expose a wrong width or byte order: 70000 does not fit in 16 bits, 200
// does not fit in a signed byte, and 0x1234 has two different bytes.
Preferencias samplePreferencias() {
  Preferencias p;
  p.Idioma = "Spain";
  p.Mostrar(0) = 1;
  p.Jornada = "08:30";
  p.Mostrar(1) = -1;
  p.Historicos = 70000;
  p.GestorOrdenador = QString::fromUtf8("José Mª");
  p.AcOutlook = 1;
  p.OpcionesAntiguas.flat = {1, 2, 3, 4, 5, -2};
  p.OOrdenado = 7;
  p.OCalendario = -1;
  p.Tiempo = -5;
  p.OAdjuntar = 0x1234;
  p.ReemplazarContactos = 200;
  p.AcCada = "15";
  p.ProxDias = "7";
  p.PActualizar(0) = "1,3,1";
  p.PActualizar(176) = "9,4,0";
  p.AcContactos = -1;
  p.ColorSeleccion = base::Variant(qint32(16773087));
  return p;
}

QByteArray samplePreferenciasBytes() {
  Bytes b;
  b.str("Spain").i16(1).str("08:30").i16(-1).i32(70000).str("Jos\xE9 M\xAA").u8(1);
  for (int v : {1, 2, 3, 4, 5, -2}) b.i16(v);
  b.i16(7).i16(-1).i32(-5).i16(0x1234).u8(200).str("15").str("7");
  b.str("1,3,1");
  // Elements 1 to 175 are empty but still stored, each as a zero count of two bytes, 350 bytes in
  // all. Leaving them out would shift everything that follows.
  for (int k = 1; k < 176; ++k) b.str("");
  b.str("9,4,0");
  b.i16(-1);
  // 16773087 is FFEFDF in hex, so its four bytes run DF EF FF 00 after the two-byte type code.
  b.raw(QByteArray::fromHex("0300dfefff00"));  // type code 3, then 16773087
  return b.data;
}

PosVentana samplePosVentana() {
  PosVentana p;
  p.AltoAgenda = 0x01020304;
  p.AnchoAgenda = -2;
  p.OpcionesBusqueda.flat = {5, 6, 7, 8};
  p.PosEditor.flat = {100000, 200, -300};
  p.CampoBusqueda = 9;
  p.SeparadorPrincipal1 = 1000;
  p.SeparadorPrincipal2 = 2000;
  p.SeparadorPrincipal3 = 3000;
  p.SeparadorCliente1 = 4000;
  p.SeparadorCliente2 = 5000;
  p.AnchoPrincipal = 12000;
  p.AltoPrincipal = 9000;
  p.MedidasCliente.flat = {11000, 8000};
  p.SeparadorProductos = 6000;
  p.AltoProductos = 7000;
  p.AnchoProductos = -1;
  return p;
}

QByteArray samplePosVentanaBytes() {
  Bytes b;
  // Nothing here has a count or padding: 4 + 4 + 4 × 1 + 3 × 4 + 1 makes 25 bytes, and the twelve
  // 16-bit values bring the total to 49.
  b.i32(0x01020304).i32(-2).u8(5).u8(6).u8(7).u8(8).i32(100000).i32(200).i32(-300).u8(9);
  for (int v : {1000, 2000, 3000, 4000, 5000, 12000, 9000, 11000, 8000, 6000, 7000, -1}) b.i16(v);
  return b.data;
}

}  // namespace

TEST(RecordGolden, ConfigInicioIsFourStringsAndAnInteger) {
  ConfigInicio c;
  c.BaseInicio = "c:\\Veldb\\Clientes.mdb";
  c.ReservadoInicio = "?";
  c.NombrePerfil = "PerfilReal.pfl";
  c.ModoPermisos = "3";
  c.ModoRemoto = -1;
  const QByteArray golden =
      Bytes().str("c:\\Veldb\\Clientes.mdb").str("?").str("PerfilReal.pfl").str("3").i16(-1).data;
  // A missing ModoRemoto would shorten the file by two bytes. As -1 it is stored as FF FF.
  ConfigInicio back = expectGolden(c, golden);
  EXPECT_EQ(back.BaseInicio, "c:\\Veldb\\Clientes.mdb");
  EXPECT_EQ(back.ModoRemoto, -1);
}

TEST(RecordGolden, PreferenciasInFileOrderWithColourAsLongVariant) {
  Preferencias p = samplePreferencias();
  const QByteArray golden = samplePreferenciasBytes();
  Preferencias back = expectGolden(p, golden);
  // The colour takes six bytes: type code 3 and the 32-bit value.
  EXPECT_EQ(golden.right(6), QByteArray::fromHex("0300dfefff00"));
  // The value must come back as the same kind of number too, since the type code is part of the
  // file.
  EXPECT_TRUE(back.ColorSeleccion.identical(base::Variant(qint32(16773087))));
  EXPECT_EQ(back.GestorOrdenador, QString::fromUtf8("José Mª"));
  EXPECT_EQ(back.Mostrar(0), 1);
  EXPECT_EQ(back.Mostrar(1), -1);
  EXPECT_EQ(back.PActualizar(176), "9,4,0");
}

TEST(RecordGolden, PosVentanaIsFortyNineBytesOfNumbers) {
  PosVentana p = samplePosVentana();
  const QByteArray golden = samplePosVentanaBytes();
  ASSERT_EQ(golden.size(), 49);
  PosVentana back = expectGolden(p, golden);
  EXPECT_EQ(back.PosEditor(2), -300);
  EXPECT_EQ(back.MedidasCliente(1), 8000);
  EXPECT_EQ(back.AnchoProductos, -1);
}

TEST(RecordGolden, PreferenciasBaseDefaultsWithEuroAndAccents) {
  PreferenciasBase p;
  AplicarDefectos(p, QString::fromUtf8("España"), "CIF");
  p.CCIF = 1;
  // The literal for España is split because a hex escape takes in all the hex digits that follow,
  // and the final a is one of them. The euro sign is the single byte 80 in Windows-1252.
  const QByteArray golden = Bytes()
                                .str("Espa\xF1" "a")
                                .str("CIF")
                                .str("\x80")
                                .u8(1)
                                .str("0,,")
                                .str("0,,")
                                .str("0,,")
                                .str("0,,")
                                .i16(-1)
                                .str("CENTRAL")
                                .u8(0)
                                .u8(1)
                                .u8(1)
                                .data;
  PreferenciasBase back = expectGolden(p, golden);
  EXPECT_EQ(back.Symbolo, QString::fromUtf8("€"));
  EXPECT_EQ(back.PDefecto, QString::fromUtf8("España"));
}

TEST(RecordGolden, RegBloqueoIsAStringAndAnEightByteDate) {
  RegBloqueo r;
  r.Quien = "PC-OFICINA";
  r.Cuando = base::Date::fromParts(2024, 3, 5, 12, 0, 0);  // serial 45356.5
  // The date is a little-endian double. Read from the last byte back it is 40E6259000000000, which
  // is 45356.5: whole days, plus half a day for noon.
  const QByteArray golden = Bytes().str("PC-OFICINA").raw(QByteArray::fromHex("000000009025e640")).data;
  RegBloqueo back = expectGolden(r, golden);
  EXPECT_EQ(back.Quien, "PC-OFICINA");
  EXPECT_EQ(back.Cuando, r.Cuando);
}

// A file cut at any byte: the members that fit entirely are read, every later
// member keeps the value it held. Boundaries from the layout table.
TEST(ShortFile, PosVentanaCutAtEveryByte) {
  // These are the running ends of the members, with each array element counted as a member. A
  // change in the layout of PosVentana must be carried over here.
  const std::vector<int> boundaries = {0,  4,  8,  9,  10, 11, 12, 16, 20, 24, 25,
                                       27, 29, 31, 33, 35, 37, 39, 41, 43, 45, 47, 49};
  PosVentana sample = samplePosVentana();
  const QByteArray full = encode(sample);
  PosVentana before;  // distinct from the sample in every byte
  for (auto& b : before.OpcionesBusqueda.flat) b = 0xEE;
  // This number is EEEEEEEE in hex, so each of its bytes matches the fill used for the smaller
  // members.
  before.AltoAgenda = before.AnchoAgenda = -0x11111112;
  before.PosEditor.flat.fill(-0x11111112);
  before.CampoBusqueda = 0xEE;
  for (qint16* v : {&before.SeparadorPrincipal1, &before.SeparadorPrincipal2, &before.SeparadorPrincipal3,
                    &before.SeparadorCliente1, &before.SeparadorCliente2, &before.AnchoPrincipal,
                    &before.AltoPrincipal, &before.MedidasCliente.flat[0], &before.MedidasCliente.flat[1],
                    &before.SeparadorProductos, &before.AltoProductos, &before.AnchoProductos})
    *v = qint16(0xEEEE);
  const QByteArray beforeBytes = encode(before);
  ASSERT_EQ(beforeBytes, QByteArray(49, char(0xEE)));

  for (int cut = 0; cut <= 49; ++cut) {
    SCOPED_TRACE(cut);
    // Finds the last member end that is not past the cut. With 14 bytes that is 12: the two sizes
    // and the four options are read, and PosEditor(0) keeps its old value despite its two bytes.
    int whole = 0;
    for (int b : boundaries)
      if (b <= cut) whole = b;
    PosVentana r = before;
    // Even one missing byte makes the result false, although the members before it have already
    // been stored in r.
    EXPECT_EQ(files::decodeRecord(full.left(cut), r), cut == 49);
    EXPECT_EQ(encode(r), full.left(whole) + beforeBytes.mid(whole));
  }
}

TEST(ShortFile, PreferenciasCutInsideAStringClearsTheStringsAndKeepsLaterNumbers) {
  Preferencias sample = samplePreferencias();
  // Idioma (7 bytes), Mostrar(0) (2), Jornada's count and two of its characters.
  const QByteArray cut = encode(sample).left(7 + 2 + 2 + 2);
  testsupport::TestDir dir;
  dir.write("Personal.ini", cut);

  Preferencias r;
  // The record starts with values of its own, so the checks can tell a member that was cleared
  // from one that was left alone.
  r.Jornada = "09:00";
  r.Mostrar(1) = 5;
  r.Historicos = 90;
  r.GestorOrdenador = "ANA";
  r.AcOutlook = 1;
  r.PActualizar(3) = "1,2,1";
  r.AcContactos = 4;
  r.ColorSeleccion = base::Variant(qint32(255));
  EXPECT_FALSE(files::readRecordFile("C:\\Personal.ini", r));

  EXPECT_EQ(r.Idioma, "Spain");
  EXPECT_EQ(r.Mostrar(0), 1);
  EXPECT_TRUE(r.Jornada.isEmpty());  // the cut string and every later one are cleared
  EXPECT_TRUE(r.GestorOrdenador.isEmpty());
  EXPECT_TRUE(r.PActualizar(3).isEmpty());
  // Numbers after the cut are not cleared as the strings are; they keep what the record held
  // before the read.
  EXPECT_EQ(r.Mostrar(1), 5);
  EXPECT_EQ(r.Historicos, 90);
  EXPECT_EQ(r.AcOutlook, 1);
  EXPECT_EQ(r.AcContactos, 4);
  EXPECT_TRUE(r.ColorSeleccion.identical(base::Variant(qint32(255))));
  EXPECT_EQ(dir.read("Personal.ini"), cut);
}

TEST(ShortFile, PreferenciasEndingInsideTheColourKeepsTheColour) {
  Preferencias sample = samplePreferencias();
  const QByteArray full = encode(sample);
  Preferencias r;
  r.ColorSeleccion = base::Variant(qint32(255));
  // Two bytes short leaves the type code and half of the value. The colour must stay at 255 and
  // not take a half-read number.
  EXPECT_FALSE(files::decodeRecord(full.left(full.size() - 2), r));
  EXPECT_TRUE(r.ColorSeleccion.identical(base::Variant(qint32(255))));
  EXPECT_EQ(r.AcContactos, -1);
  EXPECT_EQ(r.PActualizar(176), "9,4,0");
}

TEST(ShorterOverLonger, TailStaysAndReadsBackAsTheNewRecord) {
  testsupport::TestDir dir;
  Preferencias longer = samplePreferencias();
  // Seven characters in each of 177 strings make 1239, against 10 in the sample, so this file is
  // 1229 bytes longer.
  for (auto& s : longer.PActualizar.flat) s = "10,15,1";
  files::writeRecordFile("C:\\Personal.ini", longer);
  const QByteArray oldBytes = dir.read("Personal.ini");

  Preferencias shorter = samplePreferencias();
  const QByteArray newBytes = encode(shorter);
  // Without this difference in length there would be no tail, and the checks below would prove
  // nothing.
  ASSERT_LT(newBytes.size(), oldBytes.size());
  files::writeRecordFile("C:\\Personal.ini", shorter);

  const QByteArray onDisk = dir.read("Personal.ini");
  // The file is not truncated by the second write. Code that compares sizes or raw bytes after a
  // save must allow for the old tail.
  ASSERT_EQ(onDisk.size(), oldBytes.size());
  EXPECT_EQ(onDisk.left(newBytes.size()), newBytes);
  EXPECT_EQ(onDisk.mid(newBytes.size()), oldBytes.mid(newBytes.size()));

  Preferencias back;
  // Reading stops where the record ends, so the leftover bytes neither fail the read nor reach a
  // member.
  EXPECT_TRUE(files::readRecordFile("C:\\Personal.ini", back));
  EXPECT_EQ(encode(back), newBytes);
  EXPECT_EQ(back.PActualizar(1), "");
}

TEST(Defaults, PreferenciasFollowTheTableAndLeaveTheOthersAlone) {
  Preferencias p = samplePreferencias();
  // Starts as text, so the default has to replace the type of the value as well as the value.
  p.ColorSeleccion = base::Variant(QString("rojo"));
  p.PActualizar(7) = "3,1,1";
  p.AcContactos = 2;
  AplicarDefectos(p);

  EXPECT_EQ(p.Idioma, "Spain");
  EXPECT_EQ(p.Mostrar(0), 0);
  EXPECT_EQ(p.Jornada, "08:00");
  EXPECT_EQ(p.Mostrar(1), 0);
  EXPECT_EQ(p.Historicos, 180);
  EXPECT_EQ(p.GestorOrdenador, "");
  EXPECT_EQ(p.AcOutlook, 0);
  for (qint16 v : p.OpcionesAntiguas.flat) EXPECT_EQ(v, -1);
  EXPECT_EQ(p.OOrdenado, 0);
  EXPECT_EQ(p.OCalendario, -1);
  EXPECT_EQ(p.Tiempo, 30);
  EXPECT_EQ(p.OAdjuntar, -1);
  EXPECT_EQ(p.ReemplazarContactos, 1);
  EXPECT_EQ(p.AcCada, "30");
  EXPECT_EQ(p.ProxDias, "14");
  EXPECT_TRUE(p.ColorSeleccion.identical(base::Variant(qint32(16773087))));
  // Not among the defaults.
  EXPECT_EQ(p.PActualizar(0), "1,3,1");
  EXPECT_EQ(p.PActualizar(7), "3,1,1");
  EXPECT_EQ(p.AcContactos, 2);
}

TEST(Defaults, PosVentanaZeroKeepsEditorLeftAndProductWindow) {
  PosVentana p = samplePosVentana();
  AplicarDefectos(p);
  Bytes b;
  b.i32(0).i32(0).u8(0).u8(0).u8(0).u8(0).i32(100000).i32(0).i32(0).u8(0);
  // The nine zeros are the five separators of the main and client windows, the two main window
  // sizes and the two elements of MedidasCliente. The three product window values after them
  // survive.
  for (int k = 0; k < 9; ++k) b.i16(0);
  b.i16(6000).i16(7000).i16(-1);
  EXPECT_EQ(encode(p).toHex(' '), b.data.toHex(' '));
}

TEST(Defaults, PreferenciasBaseKeepsCCIF) {
  // A blank record with a few members set against the defaults: NoModFecha must drop to 0 and
  // CodigoCliente rise to 1, while CCIF stays as it was.
  PreferenciasBase p;
  p.CCIF = 1;
  p.NoModFecha = 1;
  p.DelegacionDefecto = "";
  AplicarDefectos(p, "Alemania", "NIF");
  EXPECT_EQ(p.PDefecto, "Alemania");
  EXPECT_EQ(p.Cif, "NIF");
  EXPECT_EQ(p.NoModFecha, 0);
  EXPECT_EQ(p.CodigoCliente, 1);
  EXPECT_EQ(p.DelegacionDefecto, "CENTRAL");
  EXPECT_EQ(p.CCIF, 1);
}

TEST(CheckedArrayBounds, OutsideRaisesSubscriptError) {
  Preferencias p;
  PosVentana v;
  // Reaching the failure line means the access raised nothing. A different kind of exception is
  // not caught here and fails the test by itself.
  const auto expect9 = [](auto&& access) {
    try {
      access();
      ADD_FAILURE() << "no error";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 9);
    }
  };
  // The last valid index is 176, so 177 is the first one outside.
  expect9([&] { p.PActualizar(177) = "x"; });
  expect9([&] { p.PActualizar(-1) = "x"; });
  expect9([&] { p.Mostrar(2) = 1; });  // the third option is ConfigInicio.ModoRemoto
  expect9([&] { v.OpcionesBusqueda(4) = 1; });
  expect9([&] { v.PosEditor(3) = 1; });
  // None of the refused assignments may have changed the record. The blank one is made on the heap
  // because encode takes a reference that cannot bind to a temporary, while a dereferenced pointer
  // is accepted.
  EXPECT_EQ(encode(p), encode(*std::make_unique<Preferencias>()));
}
