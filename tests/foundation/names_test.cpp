// The one rule for names, kind by kind: every control character refused
// whole (a paste), each sign the kind's storage reserves refused typed and
// pasted with the sign named, and the signs other kinds reserve admitted.
#include "foundation/names.h"

#include <gtest/gtest.h>

#include <QString>

namespace {

using foundation::NameKind;

const QString kControlReason = QString::fromUtf8(
    "El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de control. Quítelos y acepte de "
    "nuevo.");

struct KindCase {
  const char* nombre;
  NameKind kind;
  QString reservados;  // refused, typed or pasted
  QString admitidos;   // signs other kinds reserve, stored as given
};

const KindCase kKinds[] = {
    {"Manager", NameKind::Manager, "|", ",'*?/\\:<>-\""},
    {"ListEntry", NameKind::ListEntry, "'|", ",*?/\\:<>-\""},
    {"Company", NameKind::Company, "'*-/:<>?\\|", ",\"[]"},
    {"Sector", NameKind::Sector, "", ",'|*?/:<>\""},
    {"Tab", NameKind::Tab, ",'", "|*?/\\:<>\""},
    {"Column", NameKind::Column, ",'", "|*?/\\:<>\""},
    {"CardField", NameKind::CardField, ",", "'|*?/\\:<>\""},
    {"CatalogueBranch", NameKind::CatalogueBranch, "',", "|*?/\\:<>\"-"},
    {"ReportDefinition", NameKind::ReportDefinition, "", ",'|*?/\\:<>\""},
    {"TemplateFile", NameKind::TemplateFile, "\\/:*?\"<>|", ",'[]-"},
    {"ClientKey", NameKind::ClientKey, "/\\*?<>|:", ",'[]-\""},
};

class NameRuleTest : public ::testing::TestWithParam<KindCase> {};

TEST_P(NameRuleTest, ControlsAndReservedSignsAreRefusedByNameAndTheRestStored) {
  const KindCase& k = GetParam();
  // What the kind's refusal begins with: a template's names the file.
  const QString sujeto =
      k.kind == NameKind::TemplateFile ? QStringLiteral("El nombre de la plantilla") : QStringLiteral("El nombre");
  EXPECT_EQ(foundation::reservedSigns(k.kind), k.reservados);

  // Line breaks, tabs and every other control, C0 and C1, and the two
  // separators a text box breaks a line at: only a paste brings them.
  for (const char16_t c : {u'\n', u'\r', u'\t', u'\x01', u'\x1f', u'\x7f', u'\x85', u'\x9f', u'\u2028', u'\u2029'}) {
    const QString nombre = QStringLiteral("Uno") + QChar(c) + QStringLiteral("Dos");
    const QString motivo = foundation::nameRefusal(nombre, k.kind);
    EXPECT_TRUE(motivo.startsWith(sujeto + QString::fromUtf8(" no puede llevar saltos de línea, tabuladores")))
        << int(c) << ": " << motivo.toStdString();
  }
  if (k.kind != NameKind::TemplateFile) EXPECT_EQ(foundation::nameRefusal(QStringLiteral("a\nb"), k.kind), kControlReason);

  for (const QChar c : k.reservados) {
    SCOPED_TRACE(QString(c).toStdString());
    const QString motivo = foundation::nameRefusal(QStringLiteral("Uno") + c + QStringLiteral("Dos"), k.kind);
    EXPECT_TRUE(motivo.startsWith(sujeto + QStringLiteral(" no puede llevar estos signos: ") + c + QLatin1Char('.')))
        << motivo.toStdString();
    EXPECT_EQ(foundation::keyRefusal(c.unicode(), k.kind), QStringLiteral("Este texto no puede llevar el signo %1.").arg(c));
  }
  // All of them at once are all named, in one refusal.
  if (k.reservados.size() > 1) {
    const QString motivo = foundation::nameRefusal(QStringLiteral("a") + k.reservados, k.kind);
    QStringList signos;
    for (const QChar c : k.reservados) signos << QString(c);
    EXPECT_TRUE(motivo.contains(QStringLiteral("signos: ") + signos.join(QLatin1Char(' ')) + QLatin1Char('.')))
        << motivo.toStdString();
  }
  for (const QChar c : k.admitidos) {
    SCOPED_TRACE(QString(c).toStdString());
    EXPECT_EQ(foundation::nameRefusal(QStringLiteral("Uno") + c + QStringLiteral("Dos"), k.kind), QString());
    EXPECT_EQ(foundation::keyRefusal(c.unicode(), k.kind), QString());
  }
  EXPECT_EQ(foundation::nameRefusal(QString::fromUtf8("Señora Núñez ¡Olé! 1.º (2)"), k.kind), QString());
}

INSTANTIATE_TEST_SUITE_P(EveryKind, NameRuleTest, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.nombre); });

// A catalogue branch named "?" alone would be read back as an empty level.
TEST(NameRule, ACatalogueBranchIsNeverTheEmptyLevelsMark) {
  for (const char* nombre : {"?", " ? "})
    EXPECT_TRUE(foundation::nameRefusal(QString::fromLatin1(nombre), NameKind::CatalogueBranch)
                    .startsWith(QStringLiteral("El nombre no puede ser solo el signo ?")))
        << nombre;
  for (const char* nombre : {"??", "?a", "Qué?"})
    EXPECT_EQ(foundation::nameRefusal(QString::fromUtf8(nombre), NameKind::CatalogueBranch), QString()) << nombre;
  // Another kind may be named "?".
  EXPECT_EQ(foundation::nameRefusal(QStringLiteral("?"), NameKind::ReportDefinition), QString());
}

}  // namespace
