// The 273-byte layout of a manager's security record.
#include "tests/security/fixture.h"

#include "platform/base/errors.h"

namespace securitytest {
namespace {

// Bytes built by hand from the layout table.
QByteArray handMadeRecord() {
  // Zero-filled first, so that every access byte not set below reads as no access.
  QByteArray e(273, '\0');
  e.replace(0, 40, QByteArray("Ana") + QByteArray(37, ' '));
  e[40] = char(0xFF);  // CambiarClave -1
  e[41] = char(0xFF);
  // The sector varies fastest, with 11 sectors to a tab: sector 2, tab 3 is 42 + 2 + 33 = byte 77.
  // The last pair, 10 and 15, lands on 217, just before the rights at 218.
  e[42 + 2 + 11 * 3] = 1;    // sector 2, tab 3
  e[42 + 10 + 11 * 15] = 7;  // sector 10, tab 15: the last access byte
  for (int i = 0; i < 12; ++i) e[218 + i] = char(i + 1);  // PermNuevo .. PermReservado
  // The escape ends at "u" because that is no hex digit. Two characters and 40 blanks fill bytes
  // 230 to 271, leaving 272 for the last member.
  e.replace(230, 42, QByteArray("\xf1u") + QByteArray(40, ' '));  // "ñu" in Windows-1252
  e[272] = 1;
  return e;
}

// Holds the same values as handMadeRecord, set through the members; a change to one needs the same
// change in the other.
RegUsuario knownRecord() {
  RegUsuario r;
  r.Nombre = QStringLiteral("Ana");
  r.CambiarClave = -1;
  r.access(2, 3) = 1;
  r.access(10, 15) = 7;
  // Listed in layout order. Each gets a different value, so two members swapped in the layout
  // would show up in the byte comparison.
  quint8* rights[] = {&r.PermNuevo, &r.PermSede, &r.PermBorrar, &r.PermEditar,
                      &r.PermListas, &r.PermAdmin, &r.PermProductos, &r.PermPlantillas,
                      &r.PermInformes, &r.PermBusqueda, &r.PermAgenda, &r.PermReservado};
  for (int i = 0; i < 12; ++i) *rights[i] = quint8(i + 1);
  r.Clave = QStringLiteral("ñu");
  r.SoloPropios = 1;
  return r;
}

TEST(RegUsuarioLayout, GoldenBytesAndBack) {
  RegUsuario r = knownRecord();
  const QByteArray expected = handMadeRecord();
  EXPECT_EQ(files::encodeRecord(r), expected);

  RegUsuario back;
  ASSERT_TRUE(files::decodeRecord(expected, back));
  // Decoding keeps the blanks that pad the field to its 40 characters.
  EXPECT_EQ(back.Nombre.value, QStringLiteral("Ana") + QString(37, ' '));
  EXPECT_EQ(back.CambiarClave, -1);
  EXPECT_EQ(back.access(2, 3), 1);
  EXPECT_EQ(back.access(10, 15), 7);
  EXPECT_EQ(back.PermNuevo, 1);
  EXPECT_EQ(back.PermAdmin, 6);
  EXPECT_EQ(back.PermAgenda, 11);
  EXPECT_EQ(back.PermReservado, 12);
  EXPECT_EQ(back.Clave.value.trimmed(), QStringLiteral("ñu"));
  EXPECT_EQ(back.SoloPropios, 1);
}

// An empty text is stored as blanks, not as NUL bytes.
TEST(RegUsuarioLayout, DefaultRecordIsBlankTextsAndZeros) {
  RegUsuario r;
  QByteArray expected(273, '\0');
  expected.replace(0, 40, QByteArray(40, ' '));
  expected.replace(230, 42, QByteArray(42, ' '));
  EXPECT_EQ(files::encodeRecord(r), expected);
}

TEST(RegUsuarioLayout, ShortDataIsReportedAndLeavesLaterMembers) {
  RegUsuario r = knownRecord();
  // 100 bytes end inside AccesoApartados: Nombre and CambiarClave are read,
  // the rest keeps what the record held.
  QByteArray data(100, '\0');
  // Bytes 40 and 41 stay zero, so CambiarClave must go from -1 to 0, which proves it was read.
  // PermAdmin, at byte 223, lies past the data and keeps its 6.
  data.replace(0, 40, QByteArray("Luis") + QByteArray(36, ' '));
  EXPECT_FALSE(files::decodeRecord(data, r));
  EXPECT_EQ(r.Nombre.value.trimmed(), QStringLiteral("Luis"));
  EXPECT_EQ(r.CambiarClave, 0);
  EXPECT_EQ(r.PermAdmin, 6);
  EXPECT_EQ(r.SoloPropios, 1);
}

TEST(RegUsuarioLayout, AccessOutsideTheTableRaises9) {
  RegUsuario r;
  // Each pair is one step outside a single bound. Sector 11, tab 0 would fall on the byte of
  // sector 0, tab 1, so a check on the combined offset alone would let it through.
  const std::pair<int, int> bad[] = {{-1, 0}, {11, 0}, {0, -1}, {0, 16}};
  for (auto [sector, tab] : bad) {
    try {
      r.access(sector, tab) = 1;
      ADD_FAILURE() << sector << "," << tab;
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 9);
    }
  }
  EXPECT_EQ(bytesOf(r), bytesOf(RegUsuario()));  // nothing was set
}

// The record written through the security file lands at its offset with the
// same bytes, and reads back into the working record.
TEST_F(SecurityFileTest, RecordOnDiskHasTheLayoutBytes) {
  // The header takes record 1, so the manager saved by acceso(6) becomes record 2 and the file
  // holds two records.
  writeFile({header("3")});
  estado.GestorEditado = knownRecord();
  ASSERT_EQ(acceso(6), 0);
  EXPECT_EQ(velSeg().size(), 2 * 273);
  EXPECT_EQ(recordBytes(2), handMadeRecord());

  // Blanked so that the comparisons below can only pass on what acceso(3) reads from disk.
  estado.GestorEditado = RegUsuario();
  ASSERT_EQ(acceso(3, QStringLiteral("Ana")), 0);
  EXPECT_EQ(bytesOf(estado.GestorEditado), handMadeRecord());
  EXPECT_EQ(estado.GestorEditado.Nombre.value, QStringLiteral("Ana"));
  EXPECT_EQ(estado.GestorEditado.Clave.value, QStringLiteral("ñu"));
}

TEST_F(SecurityFileTest, LongNameIsCutTo40AndNotFoundByItsFullText) {
  writeFile({header("3")});
  // 43 characters: the cut at 40 keeps the 38 x and two of the y.
  const QString longName = QString(38, 'x') + QStringLiteral("yyyyy");
  estado.GestorEditado = manager(longName);
  ASSERT_EQ(acceso(6), 0);
  // The search doesn't shorten the name it is given, so the full text matches no stored name and
  // gives 1.
  EXPECT_EQ(acceso(3, longName), 1);
  EXPECT_EQ(acceso(3, longName.left(40)), 0);
  EXPECT_EQ(estado.GestorEditado.Nombre.value, longName.left(40));
}

}  // namespace
}  // namespace securitytest
