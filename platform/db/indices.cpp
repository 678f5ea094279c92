// The indexes the program keeps for its own lookups, and the prefix range of
// the collation that lets a prefix search read one of them instead of every
// row.
//
// The range follows the collation of sqlfunctions.cpp: texts compare by
// their folded code points (case and accents folded away, ñ kept), each
// weighed so that signs come first, then digits, then the letters with ñ
// after n, then every other code point by its value.
#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/db/sqltranslate.h"

#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace db {

namespace {

constexpr char32_t kEnye = 0xF1;
constexpr char32_t kLastCodePoint = 0x10FFFF;

bool surrogate(char32_t c) { return c >= 0xD800 && c < 0xE000; }

// The collation's folding of one code point (it may give none or several).
std::u32string fold(char32_t c) {
  if (c < 0x80) return std::u32string(1, (c >= 'A' && c <= 'Z') ? c + 32 : c);
  if (c == 0xD1 || c == kEnye) return std::u32string(1, kEnye);
  if (c >= 0x10000) return std::u32string(1, c);
  const QString f = base::foldForCompare(QString(QChar(char16_t(c))));
  std::u32string out;
  for (const char32_t x : f.toUcs4()) out += x;
  return out;
}

bool foldsToItself(char32_t c) {
  const std::u32string f = fold(c);
  return f.size() == 1 && f[0] == c;
}

// The first code point that folds to itself and weighs more than c, a folded
// code point; 0 when none does.
char32_t successor(char32_t c) {
  if (c >= 'a' && c <= 'z') {
    if (c == 'n') return kEnye;
    if (c == 'z') return 0x80;  // every other code point weighs more than the letters
    return c + 1;
  }
  if (c == kEnye) return 'o';
  if (c >= '0' && c <= '9') return c == '9' ? 'a' : c + 1;
  if (c < 0x80) {
    for (char32_t d = c + 1; d < 0x80; ++d) {
      const bool letterOrDigit = (d >= '0' && d <= '9') || (d >= 'A' && d <= 'Z') || (d >= 'a' && d <= 'z');
      if (!letterOrDigit) return d;
    }
    return '0';
  }
  for (char32_t d = c + 1; d <= kLastCodePoint; ++d) {
    if (surrogate(d) || d == 0xD1 || d == kEnye) continue;
    if (d >= 0x10000 || foldsToItself(d)) return d;
  }
  return 0;
}

QString fromCodePoints(const std::u32string& s) {
  return QString::fromUcs4(s.data(), qsizetype(s.size()));
}

}  // namespace

PrefixRange CollationPrefixRange(const QString& prefix) {
  std::u32string folded;
  for (const char32_t c : prefix.toUcs4()) folded += fold(c);
  PrefixRange range;
  if (folded.empty()) return range;
  range.from = fromCodePoints(folded);
  // The prefix with its last code point that has a successor raised to it,
  // and what follows that point dropped.
  for (size_t n = folded.size(); n > 0; --n) {
    const char32_t next = successor(folded[n - 1]);
    if (next == 0) continue;
    std::u32string to = folded.substr(0, n - 1);
    to += next;
    range.to = fromCodePoints(to);
    range.bounded = true;
    return range;
  }
  range.from.clear();  // nothing weighs more: no range narrows it
  return range;
}

int CollationCompare(const QString& a, const QString& b) { return detail::compareTexts(a, b); }

using detail::Context;
using detail::raiseDb;

bool Database::IndexExists(const QString& name) const {
  detail::Statement s(impl().handle(),
                      QStringLiteral("SELECT 1 FROM sqlite_schema WHERE type = 'index' AND name = ?1 COLLATE NOCASE"),
                      Context::Query);
  s.bind(1, base::Variant(name));
  return s.step();
}

bool Database::CreateIndex(const QString& name, const QString& table, const QStringList& columns) {
  detail::DatabaseImpl& d = impl();
  sqlite3* h = d.handle();
  QString actual;
  {
    detail::Statement s(h,
                        QStringLiteral("SELECT name FROM sqlite_schema WHERE type = 'table' AND name = ?1 "
                                       "COLLATE NOCASE"),
                        Context::Query);
    s.bind(1, base::Variant(table));
    if (!s.step()) raiseDb(3078, table);
    actual = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 0)));
  }
  QStringList present;
  {
    detail::Statement s(h, QStringLiteral("PRAGMA table_info(%1)").arg(sql::quoteName(actual)), Context::Query);
    while (s.step()) present << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s.get(), 1)));
  }
  QStringList quoted;
  for (const QString& c : columns) {
    if (!present.contains(c, Qt::CaseInsensitive)) raiseDb(3265, c);
    quoted << sql::quoteName(c);
  }
  if (columns.isEmpty()) raiseDb(3265);
  if (IndexExists(name)) return false;
  detail::checkTableFree(d.host, actual);
  detail::exec(h,
               QStringLiteral("CREATE INDEX %1 ON %2 (%3)")
                   .arg(sql::quoteName(name), sql::quoteName(actual), quoted.join(QStringLiteral(", "))),
               Context::Schema);
  return true;
}

void Database::DropIndex(const QString& name) {
  if (!IndexExists(name)) return;
  detail::exec(impl().handle(), QStringLiteral("DROP INDEX %1").arg(sql::quoteName(name)), Context::Schema);
}

}  // namespace db
