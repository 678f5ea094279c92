// Password forms, the copies between the global records and the change of the
// logged-in manager.
#include "tests/security/fixture.h"

namespace securitytest {
namespace {

using security::CodificarClave;
using security::ComprobarClave;
using security::CopiarRegistroSeguridad;

RegUsuario withClave(const QString& nombre, const QString& clave) {
  RegUsuario r;
  r.Nombre = nombre;
  r.Clave = clave;
  return r;
}

QString encoded(EstadoSeguridad& estado, const QString& plain) {
  estado.GestorEditado.Clave = plain;
  CodificarClave(estado, true);
  return estado.GestorEditado.Clave.value;
}

// --- The one-way form -------------------------------------------------------

TEST(OneWayForm, FitsTheMemberAndNeverLooksLikeDigits) {
  EstadoSeguridad estado;
  const QString form = encoded(estado, "secreto");
  EXPECT_LE(form.size(), 42);
  EXPECT_FALSE(form.at(0).isDigit());
  EXPECT_FALSE(security::isLegacyDigitForm(form));
  for (QChar c : form) EXPECT_TRUE(c.unicode() > 32 && c.unicode() < 127) << form.toStdString();
  EXPECT_FALSE(form.contains("secreto"));
}

TEST(OneWayForm, TwoEncodingsDifferAndBothVerify) {
  EstadoSeguridad estado;
  const QString a = encoded(estado, "secreto");
  const QString b = encoded(estado, "secreto");
  EXPECT_NE(a, b);
  for (const QString& form : {a, b}) {
    const RegUsuario r = withClave("Ana", form);
    EXPECT_TRUE(ComprobarClave(r, "secreto"));
    for (const char* wrong : {"Secreto", "secreto ", " secreto", "secret", ""})
      EXPECT_FALSE(ComprobarClave(r, wrong)) << wrong;
  }
}

TEST(OneWayForm, PlainTextIsTrimmedBeforeEncoding) {
  EstadoSeguridad estado;
  const QString form = encoded(estado, "  abc  ");
  EXPECT_TRUE(ComprobarClave(withClave("Ana", form), "abc"));
}

// A stored form made outside this program: the reference Argon2id tool with
// 2 passes, 64 MiB, one lane, 16-byte digest, over the Windows-1252 bytes of
// "añoÑ€" (61 F1 6F D1 80) and the salt "SalDeVelnaris16b", written as marker,
// Z85 salt and Z85 digest. Forms already stored must keep verifying whatever
// changes here: costs, encoding of the text, order of the parts.
TEST(OneWayForm, VerifiesAFormMadeByTheReferenceTool) {
  const RegUsuario r = withClave("Ana", "Aq^<GgwMAwUzEEN1B1]NZ)?t/Io#RY#zg3hPIAp}4");
  EXPECT_TRUE(ComprobarClave(r, "añoÑ€"));
  EXPECT_FALSE(ComprobarClave(r, "anoN€"));
  EXPECT_FALSE(ComprobarClave(r, "AÑOñ€"));
}

TEST(OneWayForm, EncodingOffChangesNothing) {
  EstadoSeguridad estado;
  estado.GestorEditado.Clave = "plain";
  CodificarClave(estado, false);
  EXPECT_EQ(estado.GestorEditado.Clave.value, "plain");
}

TEST(OneWayForm, DamagedFormsMatchNothing) {
  EstadoSeguridad estado;
  const QString good = encoded(estado, "pw");
  QString flipped = good;
  flipped[30] = flipped[30] == QLatin1Char('0') ? QLatin1Char('1') : QLatin1Char('0');
  const QString damaged[] = {
      flipped,                       // another digest
      good.left(40),                 // cut short
      good + "0",                    // too long
      QString(good).replace(5, 1, "~"),  // a character outside the alphabet
      "Z" + good.mid(1),             // an unknown marker
  };
  for (const QString& form : damaged) EXPECT_FALSE(ComprobarClave(withClave("Ana", form), "pw")) << form.toStdString();
}

// Letter case counts for every kind of password, not only a mixed-case one:
// each other spelling of its letters is refused.
TEST(OneWayForm, EveryOtherLetterCaseIsRefused) {
  for (const char* clave : {"clave", "CLAVE", "Mi_Clave9", "a1B2c3"}) {
    const QString c = QString::fromUtf8(clave);
    RegUsuario r;
    r.Nombre = QStringLiteral("Ana");
    r.Clave = security::encodePassword(c);
    EXPECT_TRUE(ComprobarClave(r, c)) << clave;
    QString invertida = c;
    for (QChar& ch : invertida) ch = ch.isUpper() ? ch.toLower() : ch.toUpper();
    for (const QString& otra : {c.toUpper(), c.toLower(), invertida})
      if (otra != c) EXPECT_FALSE(ComprobarClave(r, otra)) << clave << " / " << otra.toStdString();
  }
}

// --- The legacy digit form ------------------------------------------------

TEST(LegacyForm, AcceptedExactlyForItsPassword) {
  const struct {
    const char* nombre;
    const char* clave;   // as stored by earlier versions
    const char* typed;
    bool accepted;
  } cases[] = {
      // Codes below 100 for the password, 100 ("d") for the name: 49 50 65 | 100.
      {"dario", "495065100", "12A", true},
      {"dario", "495065100", "12a", false},
      {"dario", "495065100", "12A ", false},
      {"dario", "495065100", "", false},
      {"  dario", "495065100", "12A", true},          // leading blanks of the name skipped
      {"dario", "  495065100  ", "12A", true},        // stored form read trimmed
      {"Dario", "495065100", "12A", false},           // "D" is 68
      {"Ana", "24165", "\xc3\xb1", true},             // "ñ" is 241 in the code page
      {"Ana", "12865", "\xe2\x82\xac", true},         // "€" is 128 there, not its Unicode 8364
      {"Ana", "65", "", true},                        // an empty password as earlier versions stored it
      {"", "4950", "12", false},                      // a nameless record has no such form
  };
  for (const auto& c : cases) {
    EXPECT_EQ(ComprobarClave(withClave(QString::fromUtf8(c.nombre), c.clave), QString::fromUtf8(c.typed)), c.accepted)
        << c.nombre << " / " << c.clave << " / " << c.typed;
  }
  EXPECT_EQ(security::legacyDigitForm("12A", "dario"), "495065100");
}

TEST(StoredForms, EmptyOrForeignClaveMatchesNothing) {
  for (const char* stored : {"", "     ", "abc", "12a5"}) {
    const RegUsuario r = withClave("Ana", stored);
    for (const char* typed : {"", " ", "abc", "12a5"}) EXPECT_FALSE(ComprobarClave(r, typed)) << stored << "/" << typed;
  }
}

// A manager whose record still holds the digit form logs in, gets the one-way
// form written back, and logs in with it again.
TEST_F(SecurityFileTest, LegacyRecordIsRewrittenInTheOneWayForm) {
  writeFile({header("3"), withClave("dario", "495065100")});
  ASSERT_EQ(acceso(3, "dario"), 0);
  ASSERT_TRUE(ComprobarClave(estado.GestorEditado, "12A"));
  ASSERT_TRUE(security::isLegacyDigitForm(estado.GestorEditado.Clave));
  estado.GestorEditado.Clave = "12A";
  CodificarClave(estado, true);
  ASSERT_EQ(acceso(5, "dario"), 0);

  estado = EstadoSeguridad();
  ASSERT_EQ(acceso(3, "dario"), 0);
  EXPECT_FALSE(security::isLegacyDigitForm(estado.GestorEditado.Clave));
  EXPECT_FALSE(velSeg().contains("495065100"));
  EXPECT_TRUE(ComprobarClave(estado.GestorEditado, "12A"));
  EXPECT_FALSE(ComprobarClave(estado.GestorEditado, "12a"));
}

// --- Copies between the records and the logged-in manager -------------------

TEST(CopiarRegistro, ModesCopyWhatTheySay) {
  EstadoSeguridad e;
  e.GestorEditado = manager("  Ana  ", 1, "  k1  ");
  e.BufferSeguridad = manager("  Luis  ", 0, "  k2  ");
  e.GestorActual = manager("Eva");
  const EstadoSeguridad start = e;

  EXPECT_EQ(CopiarRegistroSeguridad(e, "  texto  ", 1), "texto");
  EXPECT_EQ(bytesOf(e.GestorEditado), bytesOf(start.GestorEditado));
  EXPECT_EQ(bytesOf(e.BufferSeguridad), bytesOf(start.BufferSeguridad));

  e = start;
  EXPECT_EQ(CopiarRegistroSeguridad(e, "x", 2), "");
  EXPECT_EQ(e.BufferSeguridad.Nombre.value, "  Ana  ");  // whole, untrimmed
  EXPECT_EQ(e.BufferSeguridad.PermAdmin, 1);

  e = start;
  CopiarRegistroSeguridad(e, "", 3);
  EXPECT_EQ(e.GestorEditado.Nombre.value, "Luis");
  EXPECT_EQ(e.GestorEditado.Clave.value, "k2");
  EXPECT_EQ(e.GestorEditado.PermAdmin, 0);

  e = start;
  CopiarRegistroSeguridad(e, "", 4);
  EXPECT_EQ(e.GestorActual.Nombre.value, "Ana");  // name and password from the working record
  EXPECT_EQ(e.GestorActual.Clave.value, "k1");
  EXPECT_EQ(e.GestorActual.PermAdmin, 0);         // the rest from the buffer
  EXPECT_EQ(e.GestorActual.PermReservado, 9);
  EXPECT_EQ(bytesOf(e.GestorEditado), bytesOf(start.GestorEditado));

  e = start;
  EXPECT_EQ(CopiarRegistroSeguridad(e, "x", 7), "");
  EXPECT_EQ(bytesOf(e.GestorActual), bytesOf(start.GestorActual));
  EXPECT_EQ(bytesOf(e.GestorEditado), bytesOf(start.GestorEditado));
}

TEST_F(SecurityFileTest, LoggedInManagerIsTheRecordJustReadAndRightsAreApplied) {
  writeFile({header("3"), manager("Ana", 1, "k")});
  ASSERT_EQ(acceso(3, "Ana"), 0);
  security::EstablecerGestorActual(ctx, 3);
  EXPECT_EQ(estado.GestorActual.Nombre.value, "Ana");
  EXPECT_EQ(estado.GestorActual.PermAdmin, 1);
  EXPECT_EQ(aplicados, 1);

  estado.GestorActual = RegUsuario();
  security::EstablecerGestorActual(ctx, 1);
  EXPECT_EQ(estado.GestorActual.Nombre.value, "");
  EXPECT_EQ(aplicados, 2);

  ctx.AplicarPermisos = nullptr;
  security::EstablecerGestorActual(ctx, 3);
  EXPECT_EQ(estado.GestorActual.Nombre.value, "Ana");
}

}  // namespace
}  // namespace securitytest
