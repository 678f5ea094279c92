// The profile record on disk: its layout against bytes built by hand, its
// size, byte-for-byte round trips of arbitrary content, the bounds of its
// arrays, and files that are no profile at all.
#include "foundation/perfil.h"

#include "platform/files/records.h"
#include "tests/support/testdir.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>
#include <random>
#include <utility>
#include <vector>

using namespace foundation;

namespace {

// 21 integers in the leading block, VersionPerfil and Reservado1 take 2 bytes each (46),
// NumSectores 1, TipoColumnas 3520 and Reservado3 8: 3575 in all.
constexpr int kNumberBytes = 3575;
// 129 strings in the leading block, 201 fields, 13 groups, three column arrays of 3520, 11
// sectors, 176 tabs, Reservado2 and Distribuidor: 129 + 201 + 13 + 10560 + 11 + 176 + 2 = 11092. A
// new member has to be added to one of these two sums.
constexpr int kStrings = 11092;
constexpr int kEmptyProfileSize = kNumberBytes + 2 * kStrings;

// Builds the expected file by hand, apart from the record writer, so that a mistake in the writer
// cannot repeat itself in the expectation. Each call appends at the end and returns the object, so
// the calls have to follow the file's order.
struct PerfilBytes {
  QByteArray data;
  PerfilBytes& u8(int v) {
    data.append(char(quint8(v)));
    return *this;
  }
  // Low byte first: 0x1234 goes out as 34 12, and -1 as FF FF.
  PerfilBytes& i16(int v) {
    const quint16 u = quint16(qint16(v));
    data.append(char(u & 0xFF)).append(char(u >> 8));
    return *this;
  }
  PerfilBytes& zeros(int n) {
    data.append(QByteArray(n, '\0'));
    return *this;
  }
  // The prefix counts code page bytes, not UTF-8 ones, so callers pass text already converted:
  // Ofimática has length 9.
  PerfilBytes& str(const QByteArray& cp1252) {
    i16(int(cp1252.size()));
    data.append(cp1252);
    return *this;
  }
  PerfilBytes& empties(int n) { return zeros(2 * n); }
};

std::unique_ptr<Perfil> newPerfil() { return std::make_unique<Perfil>(); }

// Raw bytes shaped like a profile with arbitrary content: every string a
// random length of random bytes (the first holds all 256 byte values, the
// five the code page leaves undefined among them), every number random.
struct RandomProfileBytes {
  // The seed is fixed, so every call of randomProfileBytes() returns the same bytes and a failure
  // can be repeated.
  std::mt19937 rng{20240305};
  QByteArray out;
  bool first = true;

  void operator()(QString&) {
    QByteArray s;
    if (first) {
      for (int b = 0; b < 256; ++b) s.append(char(b));
      first = false;
    } else {
      const int n = int(rng() % 12);
      for (int k = 0; k < n; ++k) s.append(char(rng()));
    }
    // Length low byte first: the 256-byte first string gets 00 01, the one case here that needs
    // the high byte.
    out.append(char(s.size() & 0xFF)).append(char(s.size() >> 8)).append(s);
  }
  void operator()(qint16&) { out.append(char(rng())).append(char(rng())); }
  void operator()(quint8&) { out.append(char(rng())); }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }
};

QByteArray randomProfileBytes() {
  auto shape = newPerfil();
  RandomProfileBytes r;
  shape->members(r);
  return r.out;
}

// Passes only for a base::RuntimeError numbered 9; another type of exception is not caught here
// and reaches the test.
void expectError9(const std::function<void()>& access) {
  try {
    access();
    ADD_FAILURE() << "no error";
  } catch (const base::RuntimeError& e) {
    EXPECT_EQ(e.number(), 9);
  }
}

}  // namespace

TEST(PerfilLayout, GoldenBytesFollowTheMemberOrderAndIndexFormula) {
  auto p = newPerfil();
  p->PerfilV4.NombreSectorV4(0) = QString::fromUtf8("Ofimática");
  p->PerfilV4.VisibleSectorV4(2) = -1;
  p->PerfilV4.NombreApartadoV4(17) = "Competencia";
  p->PerfilV4.VisibleApartadoV4(0) = -1;
  p->PerfilV4.TituloColumnaV4(1) = "Fecha";
  p->TituloGrupo() = "Tipo";
  p->TituloEmpresa() = "Empresa";
  p->TituloDelegacion() = "Sede";
  p->TituloNrCliente() = "Nr";
  p->TituloCif() = "CIF";
  p->SIDPerfil() = "SID-1";
  p->VersionPerfil = 10;
  p->DefCampos(0) = "Tipo Cliente,Clientes";
  p->DefCampos(200) = "255";
  p->DefSegmentos(12) = "255";
  p->NumSectores = 3;
  // Sector runs fastest, then tab, then column: slot = s + 11*t + 176*c. With three different
  // indices, swapped factors would put the text at another place in the bytes below.
  p->DefColumnas(1, 2, 3) = "1,1,5000";
  p->TipoColumnas(0, 1, 0) = 30;
  p->TipoColumnas(10, 15, 19) = 255;
  p->ParamColumnas(0, 0, 1) = "1,,0,+0";
  p->NombreColumnas(10, 0, 0) = "Fecha,Fecha";
  p->DefSectores(10) = "255";
  p->DefApartados(3, 15) = "T";
  p->Reservado1 = 0x1234;
  p->Reservado2 = "r";
  p->Reservado3 = {1, 2, 3, 4, 5, 6, 7, 8};
  p->Distribuidor = QString::fromUtf8("{\\rtf1 España}");

  PerfilBytes b;
  // Leading block: 3 strings, 3 integers, 18 strings, 18 integers, 108 strings.
  b.str("Ofim\xE1" "tica").empties(2).i16(0).i16(0).i16(-1);
  b.empties(17).str("Competencia");
  b.i16(-1).zeros(34);
  // The 108 strings that close the leading block, by position: Fecha at 0, Tipo at 88, Empresa 90,
  // Sede 91, Nr 97, CIF 103 and SID-1 at 107, the last. The counts of empties between them must
  // add up to that.
  b.str("Fecha").empties(87).str("Tipo").empties(1).str("Empresa").str("Sede");
  b.empties(5).str("Nr").empties(5).str("CIF").empties(3).str("SID-1");
  b.i16(10);                                                     // VersionPerfil
  b.str("Tipo Cliente,Clientes").empties(199).str("255");        // DefCampos
  b.empties(12).str("255");                                      // DefSegmentos
  b.u8(3);                                                       // NumSectores
  b.empties(551).str("1,1,5000").empties(3520 - 552);            // DefColumnas: 1 + 11*2 + 176*3
  b.zeros(11).u8(30).zeros(3519 - 12).u8(255);                   // TipoColumnas: 11 and 3519
  b.empties(176).str("1,,0,+0").empties(3520 - 177);             // ParamColumnas
  b.empties(10).str("Fecha,Fecha").empties(3520 - 11);           // NombreColumnas
  b.empties(10).str("255");                                      // DefSectores
  b.empties(168).str("T").empties(176 - 169);                    // DefApartados: 3 + 11*15
  b.i16(0x1234).str("r").u8(1).u8(2).u8(3).u8(4).u8(5).u8(6).u8(7).u8(8);
  // The literal is split because a hex escape takes every hex digit after it: unsplit, the a would
  // join F1.
  b.str("{\\rtf1 Espa\xF1" "a}");

  const QByteArray encoded = files::encodeRecord(*p);
  ASSERT_EQ(encoded.size(), b.data.size());
  EXPECT_TRUE(encoded == b.data);

  int characters = 0;
  for (const char* s : {"Ofimática", "Competencia", "Fecha", "Tipo", "Empresa", "Sede", "Nr", "CIF",
                        "SID-1", "Tipo Cliente,Clientes", "255", "255", "1,1,5000", "1,,0,+0",
                        "Fecha,Fecha", "255", "T", "r", "{\\rtf1 España}"})
    characters += int(QString::fromUtf8(s).size());
  // The code page has one byte per character, so the count is taken from the decoded QString,
  // where á is one character, and not from the UTF-8 literal, where it is two bytes.
  EXPECT_EQ(encoded.size(), kNumberBytes + 2 * kStrings + characters);

  testsupport::TestDir dir;
  dir.write("PerfilReal.pfl", b.data);
  auto back = newPerfil();
  EXPECT_TRUE(files::readRecordFile("C:\\PerfilReal.pfl", *back));
  EXPECT_EQ(back->TituloGrupo(), "Tipo");
  EXPECT_EQ(back->PerfilV4.Cadenas(88), "Tipo");
  EXPECT_EQ(back->SIDPerfil(), "SID-1");
  EXPECT_EQ(back->DefColumnas(1, 2, 3), "1,1,5000");
  EXPECT_EQ(back->TipoColumnas(10, 15, 19), 255);
  EXPECT_EQ(back->DefApartados(3, 15), "T");
  EXPECT_EQ(back->Distribuidor, QString::fromUtf8("{\\rtf1 España}"));
}

TEST(PerfilLayout, EmptyProfileSizeAndClearing) {
  auto p = newPerfil();
  const QByteArray empty = files::encodeRecord(*p);
  EXPECT_EQ(empty.size(), kEmptyProfileSize);
  EXPECT_EQ(empty, QByteArray(kEmptyProfileSize, '\0'));

  ASSERT_TRUE(files::decodeRecord(randomProfileBytes(), *p));
  // Makes sure the record really was filled; otherwise clearProfile() could do nothing and the
  // last check would still pass.
  ASSERT_NE(files::encodeRecord(*p), empty);
  clearProfile(*p);
  EXPECT_EQ(files::encodeRecord(*p), empty);
}

TEST(PerfilLayout, NewProfileReservedTouchesOnlyTheReservedMembers) {
  auto p = newPerfil();
  ASSERT_TRUE(files::decodeRecord(randomProfileBytes(), *p));
  const QString distribuidor = p->Distribuidor;
  const QString sid = p->SIDPerfil();
  const QString campo = p->DefCampos(200);
  setNewProfileReserved(*p);
  EXPECT_EQ(p->Reservado1, 0);
  EXPECT_TRUE(p->Reservado2.isEmpty());
  EXPECT_EQ(p->Reservado3, (std::array<quint8, 8>{}));
  EXPECT_EQ(p->Distribuidor, distribuidor);
  EXPECT_EQ(p->SIDPerfil(), sid);
  EXPECT_EQ(p->DefCampos(200), campo);
}

TEST(PerfilRoundTrip, ArbitraryContentIsWrittenBackByteForByte) {
  // raw is both the input and the expected output: a string byte lost in the trip through QString,
  // even one with no character in the code page, would show in the files below.
  const QByteArray raw = randomProfileBytes();
  testsupport::TestDir dir;
  dir.write("PerfilReal.pfl", raw);

  auto p = newPerfil();
  ASSERT_TRUE(files::readRecordFile("C:\\PerfilReal.pfl", *p));
  files::writeRecordFile("C:\\ExPerfil.pfl", *p);
  EXPECT_TRUE(dir.read("ExPerfil.pfl") == raw);

  // Written over the file it came from, the file does not change either.
  files::writeRecordFile("C:\\PerfilReal.pfl", *p);
  EXPECT_TRUE(dir.read("PerfilReal.pfl") == raw);

  // And a second read gives the same record.
  auto again = newPerfil();
  ASSERT_TRUE(files::readRecordFile("C:\\ExPerfil.pfl", *again));
  EXPECT_TRUE(files::encodeRecord(*again) == raw);
}

TEST(PerfilIndexing, CornersAndBounds) {
  auto p = newPerfil();
  // Addresses are compared, so each accessor has to return a reference into the flat array: 10 +
  // 11*15 + 176*19 = 3519, the last slot.
  EXPECT_EQ(&p->DefColumnas(10, 15, 19), &p->DefColumnas.flat[3519]);
  EXPECT_EQ(&p->TipoColumnas(0, 0, 19), &p->TipoColumnas.flat[176 * 19]);
  EXPECT_EQ(&p->DefApartados(10, 15), &p->DefApartados.flat[175]);
  // The old captions and texts count from 1 and lie end to end: caption 73 is string 72, text 1 is
  // string 73, and text 15 is string 87, just before TituloGrupo.
  EXPECT_EQ(&p->PerfilV4.TituloColumnaV4(73), &p->PerfilV4.Cadenas.flat[72]);
  EXPECT_EQ(&p->PerfilV4.TextoV4(1), &p->PerfilV4.Cadenas.flat[73]);
  EXPECT_EQ(&p->PerfilV4.TextoV4(15), &p->PerfilV4.Cadenas.flat[87]);
  EXPECT_EQ(&p->PerfilV4.TituloCalle(), &p->PerfilV4.Cadenas.flat[106]);

  // Each index needs its own check, since the formula alone would hide some of these: sector 11
  // gives slot 11, which is tab 1 of sector 0, and tab 16 gives 176, which is column 1 of tab 0.
  const std::vector<std::pair<const char*, std::function<void()>>> outside = {
      {"sector -1", [&] { p->DefColumnas(-1, 0, 0) = "x"; }},
      {"sector 11", [&] { p->DefColumnas(11, 0, 0) = "x"; }},
      {"tab -1", [&] { p->ParamColumnas(0, -1, 0) = "x"; }},
      {"tab 16", [&] { p->NombreColumnas(0, 16, 0) = "x"; }},
      {"column -1", [&] { p->TipoColumnas(0, 0, -1) = 1; }},
      {"column 20", [&] { p->TipoColumnas(0, 0, 20) = 1; }},
      {"tab slot sector 11", [&] { p->DefApartados(11, 0) = "x"; }},
      {"tab slot tab 16", [&] { p->DefApartados(0, 16) = "x"; }},
      {"field 201", [&] { p->DefCampos(201) = "x"; }},
      {"group 13", [&] { p->DefSegmentos(13) = "x"; }},
      {"sector slot 11", [&] { p->DefSectores(11) = "x"; }},
      {"old sector 3", [&] { p->PerfilV4.NombreSectorV4(3) = "x"; }},
      {"old caption 0", [&] { p->PerfilV4.TituloColumnaV4(0) = "x"; }},
      {"old caption 74", [&] { p->PerfilV4.TituloColumnaV4(74) = "x"; }},
      {"old text 0", [&] { p->PerfilV4.TextoV4(0) = "x"; }},
      {"old text 16", [&] { p->PerfilV4.TextoV4(16) = "x"; }},
  };
  for (const auto& [name, access] : outside) {
    SCOPED_TRACE(name);
    expectError9(access);
  }
  // No refused write may have landed in another slot: the record still encodes as empty.
  EXPECT_EQ(files::encodeRecord(*p), QByteArray(kEmptyProfileSize, '\0'));
}

// Files that are not a whole profile: read without a crash, the file left as
// it was, the members beyond the end keeping their values with strings cleared.
TEST(PerfilBadInput, TruncatedEmptyAndForeignFiles) {
  auto sample = newPerfil();
  ASSERT_TRUE(files::decodeRecord(randomProfileBytes(), *sample));
  const QByteArray whole = files::encodeRecord(*sample);
  // The leading block alone: 129 strings and 21 integers, ending just before VersionPerfil.
  files::RecordWriter block;
  // members() of the block alone gives its length in bytes, which depends on the random strings,
  // so the cut is measured and not a constant.
  sample->PerfilV4.members(block);
  const qsizetype blockEnd = block.bytes().size();
  std::mt19937 rng(7);
  QByteArray noise;
  for (int k = 0; k < 300000; ++k) noise.append(char(rng()));

  struct Case {
    const char* name;
    QByteArray bytes;
    // Left empty for content whose outcome is not laid down: the answer is then not compared, but
    // the read must still not throw nor touch the file.
    std::optional<bool> complete;      // expected answer of the read, when known
    std::optional<qint16> version;     // expected VersionPerfil after it
  };
  const std::vector<Case> cases = {
      {"empty file", QByteArray(), false, 1},
      {"cut inside the leading block", whole.left(10), false, 1},
      {"ends before VersionPerfil", whole.left(blockEnd), false, 1},
      {"cut inside the column arrays", whole.left(whole.size() / 2), false, sample->VersionPerfil},
      {"cut inside the reserved bytes", whole.left(whole.size() - int(sample->Distribuidor.size()) - 2 - 3),
       false, sample->VersionPerfil},
      {"text file", "[Velnaris]\r\nBase=c:\\Veldb\\Clientes.mdb\r\n", std::nullopt, std::nullopt},
      {"all bytes 0xFF", QByteArray(70000, char(0xFF)), false, std::nullopt},
      {"random bytes", noise, std::nullopt, std::nullopt},
      {"image header", QByteArray("\x89PNG\r\n\x1a\n", 8) + noise.left(5000), std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    testsupport::TestDir dir;
    dir.write("PerfilReal.pfl", c.bytes);
    auto p = newPerfil();
    p->VersionPerfil = 1;  // as the loader presets it
    p->NumSectores = 7;
    p->Reservado3.fill(9);
    p->DefCampos(0) = "x";
    p->Distribuidor = "old";
    bool complete = false;
    EXPECT_NO_THROW(complete = files::readRecordFile("C:\\PerfilReal.pfl", *p));
    if (c.complete) {
      EXPECT_EQ(complete, *c.complete);
    }
    if (c.version) {
      EXPECT_EQ(p->VersionPerfil, *c.version);
    }
    // Distribuidor is the last member, so a short read never completes it: the old text must be
    // gone even though numbers past the end stay.
    if (!complete) {
      EXPECT_TRUE(p->Distribuidor.isEmpty());
    }
    EXPECT_TRUE(dir.read("PerfilReal.pfl") == c.bytes);
  }

  // Members after the end keep their numbers: a file that ends inside the
  // reserved bytes leaves the rest of them as they were.
  auto p = newPerfil();
  p->Reservado3.fill(9);
  // Counted back from the end: Distribuidor's text at one byte per character, its 2 length bytes,
  // and the 8 reserved bytes. Five bytes further on, the read has filled Reservado3[0] to [4] and
  // the last three keep their 9.
  const qsizetype reservedStart = whole.size() - sample->Distribuidor.size() - 2 - 8;
  EXPECT_FALSE(files::decodeRecord(whole.left(reservedStart + 5), *p));
  EXPECT_EQ(p->Reservado3, (std::array<quint8, 8>{sample->Reservado3[0], sample->Reservado3[1],
                                                   sample->Reservado3[2], sample->Reservado3[3],
                                                   sample->Reservado3[4], 9, 9, 9}));
  EXPECT_EQ(p->NumSectores, sample->NumSectores);
  EXPECT_EQ(p->DefApartados(10, 15), sample->DefApartados(10, 15));
}
