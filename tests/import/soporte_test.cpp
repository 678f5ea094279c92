// Client numbers and generated company names given out by the import, and
// the profile read beside the client database.
#include "import/soporte.h"

#include "foundation/perfilestandar.h"
#include "import/estado.h"
#include "platform/db/db.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/avisos.h"
#include "tests/support/testdir.h"

#include <QDir>

namespace {

// Row i takes empresas[i], or "E" and i where that list is shorter: clientes({"25"}) stores E0,
// CENTRAL, 25. The folder db must exist already, so the tests create it first.
db::Database clientes(const QStringList& numeros, const QStringList& empresas = {}) {
  db::Database base = db::CreateDatabase(QStringLiteral("C:\\db\\Clientes.mdb"));
  db::TableDef t = base.CreateTableDef(QStringLiteral("Clientes"));
  // NrCliente is a text field, so "0025" and "O'1" are stored exactly as written.
  for (const char* c : {"Empresa", "Delegacion", "NrCliente"}) t.Fields().Append(t.CreateField(c, db::dbText));
  base.TableDefs().Append(t);
  // The values go in as parameters, so a quote inside a number needs no escaping.
  for (int i = 0; i < numeros.size(); ++i)
    base.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, NrCliente) VALUES (?, 'CENTRAL', ?)"),
                 {i < empresas.size() ? empresas[i] : QStringLiteral("E%1").arg(i), numeros[i]});
  return base;
}

// n consecutive numbers from desde on: unoA(12, 2) gives 2 to 13.
QStringList unoA(int n, int desde = 1) {
  QStringList out;
  for (int i = desde; i < desde + n; ++i) out << QString::number(i);
  return out;
}

struct CasoNumero {
  const char* nombre;
  QStringList numeros;
  // The number asked for; empty or "0" asks for the next free one.
  QString pedido;
  // The number the client already has, which does not count as taken for that client; empty for a
  // new one.
  QString propio;
  // "0" means refused.
  QString respuesta;
};

class NumerosPrueba : public ::testing::TestWithParam<CasoNumero> {};

TEST_P(NumerosPrueba, CheckedOrGivenOut) {
  testsupport::TestDir dir;
  QDir().mkpath(dir.host("db"));
  db::Database base = clientes(GetParam().numeros);
  importacion::ClientesConocidos conocidos;
  conocidos.leer(base);
  EXPECT_EQ(importacion::NuevoNrCliente(conocidos, GetParam().pedido, GetParam().propio), GetParam().respuesta);
  // The overload that takes the database has no argument for an own number, so it is compared only
  // in the cases without one. There both must give the same answer.
  if (GetParam().propio.isEmpty()) {
    EXPECT_EQ(importacion::NuevoNrCliente(base, GetParam().pedido), GetParam().respuesta);
  }
}

// The answers fit a search that starts at the number of clients plus one and goes up. With 1 to 12
// and 14 there are 13 clients, 14 is taken and 15 is given. With 2 to 13 there are 12, 13 is taken
// and 14 is given, though 1 is free.
INSTANTIATE_TEST_SUITE_P(
    Casos, NumerosPrueba,
    ::testing::Values(CasoNumero{"empty_table", {}, "", "", "1"},
                      CasoNumero{"twelve_clients", unoA(12), "", "", "13"},
                      CasoNumero{"zero_is_empty", unoA(12), "0", "", "13"},
                      CasoNumero{"next_taken", unoA(12) << "14", "", "", "15"},
                      CasoNumero{"gap_below_stays", unoA(12, 2), "", "", "14"},
                      CasoNumero{"taken", {"25"}, "25", "", "0"},
                      CasoNumero{"free_above_count", {"3"}, "25", "", "25"},
                      CasoNumero{"compared_as_text", {"25"}, "0025", "", "0025"},
                      CasoNumero{"quote_inside", {"O'1"}, "O'1", "", "0"},
                      CasoNumero{"quote_inside_free", {"1"}, "O'2", "", "O'2"},
                      CasoNumero{"own_number_kept", {"7", "8"}, "7", "7", "7"},
                      CasoNumero{"anothers_number_refused", {"7", "8"}, "8", "7", "0"}),
    [](const auto& info) { return std::string(info.param.nombre); });

TEST(NumerosPrueba, NoneLeftBelow999999) {
  importacion::ClientesConocidos conocidos;
  // Fills 1 to 999998 without a database. The next number would be 999999, which is not given out,
  // so the answer is the refusal "0".
  for (int i = 0; i < 999998; ++i) conocidos.agregado(QString::number(i + 1), QString());
  EXPECT_EQ(importacion::NuevoNrCliente(conocidos, QString()), QStringLiteral("0"));
}

TEST(EmpresasPrueba, GeneratedNameIsCheckedByItsWholeText) {
  testsupport::TestDir dir;
  QDir().mkpath(dir.host("db"));
  // Two clients, after a deletion: the names 000001 and 000003 are taken.
  db::Database base = clientes({"1", "2"}, {"CLI000001", "CLI000003"});
  importacion::ClientesConocidos conocidos;
  conocidos.leer(base);
  // Two clients make the search start at 3; CLI000003 is taken, so 4 follows. With the prefix X
  // nothing is taken and 3 itself is given.
  EXPECT_EQ(importacion::SiguienteEmpresa(conocidos, QStringLiteral("CLI")), QStringLiteral("CLI000004"));
  EXPECT_EQ(importacion::SiguienteEmpresa(conocidos, QStringLiteral("X")), QStringLiteral("X000003"));
  // Adds a client in memory only, with no row in the table. The count is now 3 and the lower-case
  // name still blocks CLI000004, so 5 follows.
  conocidos.agregado(QStringLiteral("3"), QStringLiteral("cli000004"));
  EXPECT_EQ(importacion::SiguienteEmpresa(conocidos, QStringLiteral("CLI")), QStringLiteral("CLI000005"));
}

struct CasoPerfil {
  const char* nombre;
  // Null for a case in which no profile file is written.
  QByteArray (*contenido)();
  bool leido;
  // How many message boxes LeerPerfil must show.
  int avisos;
};

QByteArray perfilEntero() {
  auto p = std::make_unique<foundation::Perfil>();
  // Cleared before the standard values are filled in, so that whatever these do not set has a
  // known content in the bytes.
  foundation::clearProfile(*p);
  foundation::RellenarPerfilEstandar(*p);
  files::RecordWriter w;
  p->members(w);
  return w.bytes();
}

class PerfilPrueba : public ::testing::TestWithParam<CasoPerfil> {};

TEST_P(PerfilPrueba, ReadBesideTheDatabase) {
  testsupport::TestDir dir;
  ui::testing::TestDriver driver;
  // The state is shared by the whole process, so it is reset before the path is set; otherwise a
  // profile read by an earlier case could show up in this one.
  importacion::reiniciarEstado();
  // The profile is looked for in this file's folder. "Db" here and "db" on disk differ in case and
  // must still meet.
  importacion::estado().UbicacionBase = QStringLiteral("C:\\Db\\Clientes.mdb");
  if (GetParam().contenido) dir.write(QStringLiteral("db/perfilreal.PFL"), GetParam().contenido());
  // The answer is queued beforehand, because the box opens and waits inside LeerPerfil.
  if (GetParam().avisos) driver.answer(ui::vbOK);
  importacion::LeerPerfil();
  const QString empresa = importacion::estado().Perfil->DefCampos(1);
  EXPECT_EQ(importacion::LeerDato(empresa, 10), GetParam().leido ? QStringLiteral("Empresa") : QString());
  // Stops the test on a wrong count, since the check below reads the first box.
  ASSERT_EQ(driver.boxes().size(), GetParam().avisos);
  // The file is named as the desktop names it: its folder and its own spelling.
  if (GetParam().avisos)
    EXPECT_TRUE(testsupport::primerAviso(driver).contains(dir.host(QStringLiteral("db/perfilreal.PFL"))))
        << testsupport::primerAviso(driver).toStdString();
}

// A missing profile is passed over in silence, while one cut to 5000 bytes gives one message. In
// both cases the field reads as empty.
INSTANTIATE_TEST_SUITE_P(
    Ficheros, PerfilPrueba,
    ::testing::Values(CasoPerfil{"missing", nullptr, false, 0}, CasoPerfil{"whole", perfilEntero, true, 0},
                      CasoPerfil{"truncated", [] { return perfilEntero().left(5000); }, false, 1}),
    [](const auto& info) { return std::string(info.param.nombre); });

// Keys without regard to case agree with the lower-case forms, in equality
// and in hash, also where a character outside Latin-1 lowers into it.
struct CasoClave {
  const char16_t* a;
  const char16_t* b;
};

class ClavesPrueba : public ::testing::TestWithParam<CasoClave> {};

TEST_P(ClavesPrueba, EqualExactlyWhenTheLowerCaseFormsAre) {
  const QString a = QString::fromUtf16(GetParam().a), b = QString::fromUtf16(GetParam().b);
  // Taken from QString itself, so a new pair needs no expected result written beside it.
  const bool iguales = a.toLower() == b.toLower();
  EXPECT_EQ(importacion::SinCaso(a) == importacion::SinCaso(b), iguales);
  // Equal keys must hash alike under the same seed. Unequal ones may collide, so nothing is asked
  // of their hashes.
  if (iguales) EXPECT_EQ(qHash(importacion::SinCaso(a), 7), qHash(importacion::SinCaso(b), 7));
}

INSTANTIATE_TEST_SUITE_P(
    Claves, ClavesPrueba,
    ::testing::Values(CasoClave{u"ACME", u"acme"}, CasoClave{u"\u00D1and\u00FA", u"\u00F1AND\u00DA"},
                      CasoClave{u"\u212A", u"k"},  // the Kelvin sign lowers to k
                      CasoClave{u"\u0394elta", u"\u03B4ELTA"}, CasoClave{u"ACME", u"ACM"}, CasoClave{u"a", u"b"},
                      CasoClave{u"", u""}));

// The key text is QString::toLower's, character by character over Latin-1
// and beyond it, and the two-part key is the parts' keys joined.
TEST(Claves, TheKeyIsTheLowerCaseFormAndTheTwoPartKeyItsPartsJoined) {
  // Covers Latin-1, up to 0xFF, and 0x100 to 0x24F beyond it. That includes U+0130, whose
  // lower-case form is two characters, so a key can be longer than its text.
  for (char16_t c = 0; c < 0x250; ++c) {
    // The character stands at both ends, around a capital and a small letter, so a change needed
    // only at the start or only at the end is seen too.
    const QString t = QString(QChar(c)) + QStringLiteral("Ab") + QChar(c);
    EXPECT_EQ(importacion::ClientesConocidos::clave(t), t.toLower()) << int(c);
    // The separator keeps the parts apart: without it "ab" with "c" and "a" with "bc" would give
    // the same key.
    EXPECT_EQ(importacion::ClientesConocidos::clave(t, QChar(0x1F), QStringLiteral("CENTRAL")),
              t.toLower() + QChar(0x1F) + QStringLiteral("central"))
        << int(c);
  }
  const QString yaMinuscula = QStringLiteral("empresa 1");
  EXPECT_EQ(importacion::ClientesConocidos::clave(yaMinuscula), yaMinuscula);
  // Two empty parts still leave the separator, so this key differs from that of a single empty
  // text.
  EXPECT_EQ(importacion::ClientesConocidos::clave(QString(), QChar(0x1F), QString()), QString(QChar(0x1F)));
}

}  // namespace
