// The collation VELNARIS, the like function and the dialect's functions,
// registered on every connection.
//
// Text comparison ignores letter case only: accents and ñ are letters of
// their own, so "Peña", "Pena" and "Péna" are three different texts. The
// order keeps accented letters beside their base letter (accents are a
// second difference, weighed only when the texts agree without them) and
// sorts ñ right after n; digits come before letters, other signs before
// digits. Like follows the dialect's patterns: * any run, ? one character,
// # one digit, [abc] [a-z] [!abc] a character set, compared without regard
// to case alone; an unclosed [ stands for itself.
// A function that fails reports "vel:<number> <text>", which the layer turns
// back into that numbered error.
#include "platform/db/engine.h"

#ifdef VELNARIS_SQLITE_EXTENSION
// Built into the loadable extension: SQLite is called through the routines
// of the program that loaded it.
#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT3
#endif

#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstring>
#include <limits>
#include <optional>
#include <vector>

namespace db::detail {
namespace {

// ------------------------------------------------------------------ folding

constexpr char32_t kEnye = 0xF1;

struct FoldEntry {
  char32_t c[3];
  quint8 n;
};

// Folds one code point into at most three (0 for a mark that folds away).
int foldInto(char32_t cp, char32_t* out) {
  if (cp < 0x80) {
    out[0] = (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
    return 1;
  }
  if (cp == 0xD1 || cp == 0xF1) {
    out[0] = kEnye;
    return 1;
  }
  constexpr char32_t kTableEnd = 0x250;
  static const std::vector<FoldEntry> table = [] {
    std::vector<FoldEntry> t(kTableEnd);
    for (char32_t c = 0x80; c < kTableEnd; ++c) {
      const QString f = base::foldForCompare(QString(QChar(char16_t(c))));
      FoldEntry e{{0, 0, 0}, 0};
      for (int i = 0; i < f.size() && i < 3; ++i) e.c[e.n++] = f[i].unicode();
      t[c] = e;
    }
    return t;
  }();
  if (cp < kTableEnd) {
    const FoldEntry& e = table[cp];
    for (int i = 0; i < e.n; ++i) out[i] = e.c[i];
    return e.n;
  }
  if (cp < 0x10000 && !(cp >= 0xD800 && cp < 0xE000)) {
    const QString f = base::foldForCompare(QString(QChar(char16_t(cp))));
    int n = 0;
    for (int i = 0; i < f.size() && n < 3; ++i) out[n++] = f[i].unicode();
    return n;
  }
  out[0] = cp;
  return 1;
}

char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end);

// The lower-case form of one code point; accents stay.
char32_t caseFold(char32_t cp) {
  if (cp < 0x80) return (cp >= 'A' && cp <= 'Z') ? cp + 32 : cp;
  if (cp < 0x10000 && !(cp >= 0xD800 && cp < 0xE000)) return QChar::toLower(char16_t(cp));
  return cp;
}

char32_t decodeUtf8(const unsigned char*& p, const unsigned char* end) {
  const unsigned char b = *p++;
  if (b < 0x80) return b;
  int extra = 0;
  char32_t cp = 0;
  if ((b & 0xE0) == 0xC0) { cp = b & 0x1F; extra = 1; }
  else if ((b & 0xF0) == 0xE0) { cp = b & 0x0F; extra = 2; }
  else if ((b & 0xF8) == 0xF0) { cp = b & 0x07; extra = 3; }
  else return b;
  for (int i = 0; i < extra; ++i) {
    if (p >= end || (*p & 0xC0) != 0x80) return 0xFFFD;
    cp = (cp << 6) | (*p++ & 0x3F);
  }
  return cp;
}

// Sort weight of a folded code point.
quint32 weight(char32_t c) {
  if (c >= 'a' && c <= 'z') return 0x1000 + (c - 'a') * 2 + (c > 'n' ? 2 : 0);
  if (c == kEnye) return 0x1000 + ('n' - 'a') * 2 + 2;
  if (c >= '0' && c <= '9') return 0x800 + c;
  if (c < 0x80) return c;
  return 0x10000 + c;
}

class FoldCursor {
public:
  FoldCursor(const void* data, int size)
      : p_(static_cast<const unsigned char*>(data)), end_(p_ + (size > 0 ? size : 0)) {}
  // Next folded code point, or -1 at the end.
  qint64 next() {
    while (at_ >= count_) {
      if (p_ >= end_) return -1;
      const unsigned char b = *p_;
      if (b < 0x80) {
        ++p_;
        return (b >= 'A' && b <= 'Z') ? b + 32 : b;
      }
      count_ = foldInto(decodeUtf8(p_, end_), buf_);
      at_ = 0;
    }
    return buf_[at_++];
  }

private:
  const unsigned char* p_;
  const unsigned char* end_;
  char32_t buf_[3] = {0, 0, 0};
  int count_ = 0;
  int at_ = 0;
};

// Texts that agree with their accents folded away: the first code point
// (case aside) where they differ decides.
int compareAccents(const void* a, int na, const void* b, int nb) {
  const auto* p = static_cast<const unsigned char*>(a);
  const auto* q = static_cast<const unsigned char*>(b);
  const unsigned char* pe = p + (na > 0 ? na : 0);
  const unsigned char* qe = q + (nb > 0 ? nb : 0);
  while (p < pe && q < qe) {
    const char32_t x = caseFold(decodeUtf8(p, pe)), y = caseFold(decodeUtf8(q, qe));
    if (x != y) return x < y ? -1 : 1;
  }
  return p < pe ? 1 : (q < qe ? -1 : 0);
}

int compareUtf8(const void* a, int na, const void* b, int nb) {
  // The same bytes are the same text. An index's range of equal keys asks
  // this for every entry it steps over (the company and branch of each of a
  // client's rows), and the two folding walks below would find it only at
  // the end of both texts.
  if (na == nb && (na <= 0 || std::memcmp(a, b, size_t(na)) == 0)) return 0;
  FoldCursor x(a, na), y(b, nb);
  for (;;) {
    const qint64 cx = x.next();
    const qint64 cy = y.next();
    if (cx < 0 || cy < 0) {
      if (cx >= 0) return 1;
      if (cy >= 0) return -1;
      return compareAccents(a, na, b, nb);
    }
    if (cx != cy) {
      const quint32 wx = weight(char32_t(cx)), wy = weight(char32_t(cy));
      if (wx != wy) return wx < wy ? -1 : 1;
      return cx < cy ? -1 : 1;
    }
  }
}

int collate(void*, int na, const void* a, int nb, const void* b) { return compareUtf8(a, na, b, nb); }

void foldText(const unsigned char* text, int size, std::vector<char32_t>& out) {
  out.clear();
  const unsigned char* p = text;
  const unsigned char* end = text + (size > 0 ? size : 0);
  while (p < end) out.push_back(caseFold(decodeUtf8(p, end)));
}

// --------------------------------------------------------------------- Like

struct PatternItem {
  enum Kind { Any, One, Digit, Literal, Set };
  PatternItem(Kind k = Any) : kind(k) {}
  Kind kind;
  char32_t c = 0;
  bool negated = false;
  std::vector<std::pair<char32_t, char32_t>> ranges;
};

using Pattern = std::vector<PatternItem>;

Pattern compilePattern(const unsigned char* text, int size) {
  std::vector<char32_t> cps;
  {
    const unsigned char* p = text;
    const unsigned char* end = text + size;
    while (p < end) cps.push_back(decodeUtf8(p, end));
  }
  Pattern out;
  auto literal = [&](char32_t cp) {
    PatternItem it(PatternItem::Literal);
    it.c = caseFold(cp);
    out.push_back(it);
  };
  auto folded = caseFold;
  for (size_t i = 0; i < cps.size(); ++i) {
    const char32_t c = cps[i];
    if (c == '*') {
      if (out.empty() || out.back().kind != PatternItem::Any) out.push_back(PatternItem(PatternItem::Any));
    } else if (c == '?') {
      out.push_back(PatternItem(PatternItem::One));
    } else if (c == '#') {
      out.push_back(PatternItem(PatternItem::Digit));
    } else if (c == '[') {
      size_t j = i + 1;
      while (j < cps.size() && cps[j] != ']') ++j;
      if (j >= cps.size()) {  // unclosed: the bracket itself
        literal(c);
        continue;
      }
      PatternItem it(PatternItem::Set);
      size_t k = i + 1;
      if (k < j && cps[k] == '!' && j > k + 1) {
        it.negated = true;
        ++k;
      }
      if (j == i + 1) {  // "[]" matches the empty text: no item
        i = j;
        continue;
      }
      for (; k < j; ++k) {
        const char32_t lo = folded(cps[k]);
        if (k + 2 < j && cps[k + 1] == '-') {
          const char32_t hi = folded(cps[k + 2]);
          it.ranges.push_back({qMin(lo, hi), qMax(lo, hi)});
          k += 2;
        } else {
          it.ranges.push_back({lo, lo});
        }
      }
      out.push_back(it);
      i = j;
    } else {
      literal(c);
    }
  }
  return out;
}

bool itemMatches(const PatternItem& it, char32_t c) {
  switch (it.kind) {
    case PatternItem::One: return true;
    case PatternItem::Digit: return c >= '0' && c <= '9';
    case PatternItem::Literal: return it.c == c;
    case PatternItem::Set: {
      bool in = false;
      for (const auto& r : it.ranges)
        if (c >= r.first && c <= r.second) { in = true; break; }
      return in != it.negated;
    }
    case PatternItem::Any: return false;
  }
  return false;
}

bool likeMatch(const Pattern& p, const std::vector<char32_t>& v) {
  size_t pi = 0, vi = 0, starP = size_t(-1), starV = 0;
  while (vi < v.size()) {
    if (pi < p.size() && p[pi].kind == PatternItem::Any) {
      starP = pi++;
      starV = vi;
    } else if (pi < p.size() && itemMatches(p[pi], v[vi])) {
      ++pi;
      ++vi;
    } else if (starP != size_t(-1)) {
      pi = starP + 1;
      vi = ++starV;
    } else {
      return false;
    }
  }
  while (pi < p.size() && p[pi].kind == PatternItem::Any) ++pi;
  return pi == p.size();
}

void likeFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  // like(pattern, value) is how SQLite calls "value LIKE pattern".
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  auto* pattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
  if (!pattern) {
    const auto* text = sqlite3_value_text(argv[0]);
    pattern = new Pattern(compilePattern(text, sqlite3_value_bytes(argv[0])));
    sqlite3_set_auxdata(ctx, 0, pattern, [](void* p) { delete static_cast<Pattern*>(p); });
    pattern = static_cast<Pattern*>(sqlite3_get_auxdata(ctx, 0));
    if (!pattern) {  // not kept by SQLite: use it once
      const auto* t2 = sqlite3_value_text(argv[0]);
      const Pattern once = compilePattern(t2, sqlite3_value_bytes(argv[0]));
      thread_local std::vector<char32_t> value;
      foldText(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), value);
      sqlite3_result_int(ctx, likeMatch(once, value) ? 1 : 0);
      return;
    }
  }
  thread_local std::vector<char32_t> value;
  foldText(sqlite3_value_text(argv[1]), sqlite3_value_bytes(argv[1]), value);
  sqlite3_result_int(ctx, likeMatch(*pattern, value) ? 1 : 0);
}

// ------------------------------------------------------------------ amounts
//
// A currency column holds an amount as a REAL, a whole one as the INTEGER of
// the amount, and one a double cannot keep with its decimals as the INTEGER
// of its ten-thousandths, always beyond ±922337203685477 (engine.cpp): the
// stored form. An expression over amounts hands them on in that form, tagged
// (kAmountTag) where a function of the dialect is to read the value as a
// currency value, not as the number SQLite sees.

// The largest whole amount, beyond which an INTEGER in a currency column is
// the ten-thousandths of an amount.
constexpr sqlite3_int64 kLargestWholeAmount = 922337203685477;
constexpr sqlite3_int64 kScale = 10000;
// The subtype of a value that is an amount in its stored form. A function
// that gives one says so (SQLITE_RESULT_SUBTYPE; SQLite before 3.45 has no
// such flag and ignores the bit).
constexpr unsigned int kAmountTag = 0xA3;
#ifdef SQLITE_RESULT_SUBTYPE
constexpr int kGivesAmounts = SQLITE_RESULT_SUBTYPE;
#else
constexpr int kGivesAmounts = 0x001000000;
#endif

bool isTaggedAmount(sqlite3_value* v) { return sqlite3_value_subtype(v) == kAmountTag; }

// The ten-thousandths of a value of the stored form; none for Null, a text
// or a blob, or a REAL beyond the type's range.
std::optional<qint64> storedAmount(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 n = sqlite3_value_int64(v);
      return n > kLargestWholeAmount || n < -kLargestWholeAmount ? n : n * kScale;
    }
    case SQLITE_FLOAT: {
      const double scaled = sqlite3_value_double(v) * double(kScale);
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return std::nullopt;
      return qint64(std::nearbyint(scaled));
    }
    default: return std::nullopt;
  }
}

// The ten-thousandths of a number given as it is (a literal, a parameter,
// another column): an INTEGER is whole, a REAL counts when it has no more
// decimals than an amount, a text when it is a plain decimal one; none
// otherwise.
std::optional<qint64> exactAmountOfNumber(sqlite3_value* v) {
  switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: {
      const sqlite3_int64 n = sqlite3_value_int64(v);
      if (n > kLargestWholeAmount || n < -kLargestWholeAmount) return std::nullopt;
      return n * kScale;
    }
    case SQLITE_FLOAT: {
      const double r = sqlite3_value_double(v);
      const double scaled = r * double(kScale);
      if (!std::isfinite(scaled) || std::fabs(scaled) >= 9.2e18) return std::nullopt;
      const qint64 n = std::llround(scaled);
      if (double(n) / double(kScale) != r) return std::nullopt;
      return n;
    }
    case SQLITE_TEXT: {
      base::Currency c;
      const QString text = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                             sqlite3_value_bytes(v)).trimmed();
      if (!text.isEmpty() && base::Currency::fromPlain(text, c)) return c.scaled;
      return std::nullopt;
    }
    default: return std::nullopt;
  }
}

// Whether the double nearest to the amount reads back as the same
// ten-thousandths (engine.cpp keeps such an amount as a REAL).
bool amountInDouble(qint64 scaled) {
  constexpr qint64 kExact = qint64(1) << 53;
  if (scaled >= kExact || scaled <= -kExact) return false;
  return std::nearbyint(double(scaled) / double(kScale) * double(kScale)) == double(scaled);
}

QString notInDouble(qint64 scaled) {
  return QStringLiteral("el importe %1 no cabe en un número doble").arg(base::Variant(base::Currency{scaled}).text());
}

// The refusal of an amount beyond the type's range or that a double cannot
// hold where one is computed: thrown inside a function of the dialect, or
// given as the result's error.
[[noreturn]] void refuseAmount(const QString& what) {
  base::raise(6, base::errorDescription(6) + QStringLiteral(": ") + what);
}

void resultRefusal(sqlite3_context* ctx, const QString& what) {
  const QByteArray text = QStringLiteral("vel:6 %1: %2").arg(base::errorDescription(6), what).toUtf8();
  sqlite3_result_error(ctx, text.constData(), int(text.size()));
}

QString beyondRange(__int128 scaled) {
  const bool negative = scaled < 0;
  unsigned __int128 n = negative ? -static_cast<unsigned __int128>(scaled) : static_cast<unsigned __int128>(scaled);
  QString digits;
  do {
    digits.prepend(QLatin1Char(char('0' + int(n % 10))));
    n /= 10;
  } while (n);
  digits = digits.rightJustified(5, QLatin1Char('0'));
  QString decimals = digits.right(4);
  while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
  QString text = digits.left(digits.size() - 4);
  if (!decimals.isEmpty()) text += QLatin1Char(',') + decimals;
  return QStringLiteral("el importe %1%2 sale del intervalo de la moneda (±922337203685477,5807)")
      .arg(negative ? QStringLiteral("-") : QString(), text);
}

// An exact result: its ten-thousandths in the stored form, tagged; beyond
// the type's range it is refused.
void resultAmount(sqlite3_context* ctx, __int128 scaled) {
  if (scaled > std::numeric_limits<qint64>::max() || scaled < std::numeric_limits<qint64>::min()) {
    resultRefusal(ctx, beyondRange(scaled));
    return;
  }
  const qint64 n = qint64(scaled);
  if (n % kScale == 0) sqlite3_result_int64(ctx, n / kScale);
  else if (amountInDouble(n) || (n <= kLargestWholeAmount && n >= -kLargestWholeAmount))
    sqlite3_result_double(ctx, double(n) / double(kScale));
  else sqlite3_result_int64(ctx, n);
  sqlite3_result_subtype(ctx, kAmountTag);
}

// ---------------------------------------------------------------- functions

base::Variant argValue(sqlite3_value* v) {
  if (isTaggedAmount(v)) {
    if (const std::optional<qint64> scaled = storedAmount(v)) return base::Variant(base::Currency{*scaled});
  }
  switch (sqlite3_value_type(v)) {
    case SQLITE_NULL: return base::Variant::null();
    case SQLITE_INTEGER: {
      const qint64 n = sqlite3_value_int64(v);
      if (n >= INT32_MIN && n <= INT32_MAX) return base::Variant(qint32(n));
      return base::Variant(double(n));
    }
    case SQLITE_FLOAT: return base::Variant(sqlite3_value_double(v));
    default: {
      const auto* text = reinterpret_cast<const char*>(sqlite3_value_text(v));
      return base::Variant(QString::fromUtf8(text, sqlite3_value_bytes(v)));
    }
  }
}

void setResult(sqlite3_context* ctx, const base::Variant& v) {
  using base::VarType;
  switch (v.type()) {
    case VarType::Empty:
    case VarType::Null: sqlite3_result_null(ctx); break;
    case VarType::String: {
      const QByteArray text = v.stringRef().toUtf8();
      sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
      break;
    }
    case VarType::Boolean: sqlite3_result_int(ctx, v.toBool() ? -1 : 0); break;
    case VarType::Integer:
    case VarType::Long:
    case VarType::Byte: sqlite3_result_int64(ctx, qint64(v.number())); break;
    case VarType::Currency: resultAmount(ctx, v.toCurrency().scaled); break;
    default: sqlite3_result_double(ctx, v.number()); break;
  }
}

QString textOf(const base::Variant& v) { return v.isString() ? v.stringRef() : v.toString(); }

base::Date dateOf(const base::Variant& v) {
  if (v.isString()) {
    const QString s = v.stringRef().trimmed();
    base::Date d;
    if (base::parseDate(s, d)) return d;
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    const auto m = iso.match(s);
    if (m.hasMatch()) {
      try {
        return base::Date::fromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                     m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
      } catch (const base::RuntimeError&) {
      }
    }
    base::raise(3464);
  }
  return base::Date(v.number());
}

bool looksLikeDatePattern(const QString& pattern) {
  static const QStringList numberForms = {
      QStringLiteral("general number"), QStringLiteral("currency"), QStringLiteral("fixed"),
      QStringLiteral("standard"), QStringLiteral("percent"), QStringLiteral("scientific"),
      QStringLiteral("yes/no"), QStringLiteral("true/false"), QStringLiteral("on/off")};
  if (numberForms.contains(pattern.trimmed().toLower())) return false;
  for (const QChar c : pattern) {
    const QChar l = c.toLower();
    if (l == QLatin1Char('d') || l == QLatin1Char('m') || l == QLatin1Char('y') || l == QLatin1Char('h') ||
        l == QLatin1Char('n') || l == QLatin1Char('s'))
      return true;
  }
  return false;
}

double roundHalfEven(double v) { return std::nearbyint(v); }

using Args = std::array<base::Variant, 4>;
using Impl = base::Variant (*)(const Args& a, int n);

struct Function {
  const char* name;
  int args;        // -1: variable
  bool nullsGiveNull;
  bool deterministic;
  Impl impl;
};

const Function kFunctions[] = {
    {"vel_datevalue", 1, true, true, [](const Args& a, int) { return base::Variant(dateOf(a[0]).datePart()); }},
    {"vel_cdate", 1, true, true, [](const Args& a, int) { return base::Variant(dateOf(a[0])); }},
    {"vel_dateserial", 3, true, true,
     [](const Args& a, int) {
       return base::Variant(base::Date::fromParts(a[0].toInt(), a[1].toInt(), a[2].toInt()));
     }},
    {"vel_format", -1, false, true,
     [](const Args& a, int n) {
       if (a[0].isNull()) return base::Variant(QString());
       const QString pattern = n > 1 ? textOf(a[1]) : QString();
       // An amount is formatted through a double: refused where that is not
       // the amount itself.
       if (a[0].type() == base::VarType::Currency && !pattern.isEmpty() && !amountInDouble(a[0].toCurrency().scaled))
         refuseAmount(notInDouble(a[0].toCurrency().scaled));
       base::Variant v = a[0];
       if (v.isNumber() && !pattern.isEmpty() && looksLikeDatePattern(pattern)) v = base::Variant(base::Date(v.number()));
       return base::Variant(base::Format(v, pattern));
     }},
    {"vel_year", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).year())); }},
    {"vel_month", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).month())); }},
    {"vel_day", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).day())); }},
    {"vel_hour", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).hour())); }},
    {"vel_minute", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).minute())); }},
    {"vel_second", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).second())); }},
    {"vel_weekday", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(dateOf(a[0]).weekday())); }},
    {"vel_now", 0, false, false, [](const Args&, int) { return base::Variant(base::Date::now()); }},
    {"vel_date", 0, false, false, [](const Args&, int) { return base::Variant(base::Date::today()); }},
    {"vel_time", 0, false, false,
     [](const Args&, int) { return base::Variant(base::Date(base::Date::now().timePart())); }},
    {"vel_ucase", 1, true, true, [](const Args& a, int) { return base::Variant(base::UCase(textOf(a[0]))); }},
    {"vel_lcase", 1, true, true, [](const Args& a, int) { return base::Variant(base::LCase(textOf(a[0]))); }},
    {"vel_left", 2, true, true,
     [](const Args& a, int) { return base::Variant(base::Left(textOf(a[0]), a[1].toLong())); }},
    {"vel_right", 2, true, true,
     [](const Args& a, int) { return base::Variant(base::Right(textOf(a[0]), a[1].toLong())); }},
    {"vel_mid", -1, true, true,
     [](const Args& a, int n) {
       return base::Variant(base::Mid(textOf(a[0]), a[1].toLong(), n > 2 ? a[2].toLong() : -1));
     }},
    {"vel_len", 1, true, true, [](const Args& a, int) { return base::Variant(qint32(textOf(a[0]).size())); }},
    {"vel_trim", 1, true, true, [](const Args& a, int) { return base::Variant(base::Trim(textOf(a[0]))); }},
    {"vel_ltrim", 1, true, true, [](const Args& a, int) { return base::Variant(base::LTrim(textOf(a[0]))); }},
    {"vel_rtrim", 1, true, true, [](const Args& a, int) { return base::Variant(base::RTrim(textOf(a[0]))); }},
    {"vel_space", 1, true, true, [](const Args& a, int) { return base::Variant(base::Space(a[0].toLong())); }},
    {"vel_replace", 3, true, true,
     [](const Args& a, int) { return base::Variant(base::Replace(textOf(a[0]), textOf(a[1]), textOf(a[2]))); }},
    {"vel_val", 1, true, true, [](const Args& a, int) { return base::Variant(base::Val(textOf(a[0]))); }},
    {"vel_str", 1, true, true,
     [](const Args& a, int) {
       if (a[0].type() != base::VarType::Currency) return base::Variant(base::Str(a[0]));
       // Every digit of the amount, with the point Str writes.
       QString text = a[0].text().replace(QLatin1Char(','), QLatin1Char('.'));
       if (text.startsWith(QLatin1String("0."))) text.remove(0, 1);
       else if (text.startsWith(QLatin1String("-0."))) text.remove(1, 1);
       return base::Variant(text.startsWith(QLatin1Char('-')) ? text : QLatin1Char(' ') + text);
     }},
    {"vel_cstr", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].toString()); }},
    {"vel_cint", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].toInt()); }},
    {"vel_clng", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].toLong()); }},
    {"vel_cdbl", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].toDouble()); }},
    {"vel_cbool", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].toBool()); }},
    {"vel_instr", -1, true, true,
     [](const Args& a, int n) {
       // InStr(s, find) or InStr(start, s, find[, compare]); texts compare
       // without regard to case unless compare is 0.
       qsizetype start = 1;
       int first = 0;
       bool caseless = true;
       if (n >= 3) {
         start = a[0].toLong();
         first = 1;
         if (n == 4) caseless = a[3].toLong() != 0;
       }
       if (start < 1) base::raise(5);
       return base::Variant(qint32(base::InStr(start, textOf(a[first]), textOf(a[first + 1]), caseless)));
     }},
    {"vel_asc", 1, true, true, [](const Args& a, int) { return base::Variant(qint16(base::Asc(textOf(a[0])))); }},
    {"vel_chr", 1, true, true, [](const Args& a, int) { return base::Variant(base::Chr(a[0].toLong())); }},
    {"vel_int", 1, true, true,
     [](const Args& a, int) {
       if (a[0].type() != base::VarType::Currency) return base::Variant(std::floor(a[0].toDouble()));
       const qint64 n = a[0].toCurrency().scaled, whole = n / kScale;
       return base::Variant(base::Currency{(n % kScale < 0 ? whole - 1 : whole) * kScale});
     }},
    {"vel_fix", 1, true, true,
     [](const Args& a, int) {
       if (a[0].type() != base::VarType::Currency) return base::Variant(std::trunc(a[0].toDouble()));
       return base::Variant(base::Currency{a[0].toCurrency().scaled / kScale * kScale});
     }},
    {"vel_abs", 1, true, true,
     [](const Args& a, int) {
       if (a[0].type() != base::VarType::Currency) return base::Variant(std::fabs(a[0].toDouble()));
       const qint64 n = a[0].toCurrency().scaled;
       if (n == std::numeric_limits<qint64>::min()) refuseAmount(beyondRange(-static_cast<__int128>(n)));
       return base::Variant(base::Currency{n < 0 ? -n : n});
     }},
    {"vel_sgn", 1, true, true,
     [](const Args& a, int) {
       const double v = a[0].toDouble();
       return base::Variant(qint16(v > 0 ? 1 : (v < 0 ? -1 : 0)));
     }},
    {"vel_round", -1, true, true,
     [](const Args& a, int n) {
       const int digits = n > 1 ? a[1].toInt() : 0;
       if (a[0].type() == base::VarType::Currency && digits >= 0) {
         // To `digits` decimals of the ten-thousandths, half to even.
         if (digits >= 4) return a[0];
         qint64 unit = kScale;
         for (int k = 0; k < digits; ++k) unit /= 10;
         const qint64 v = a[0].toCurrency().scaled;
         qint64 q = v / unit, r = v % unit;
         if (r < 0) { --q; r += unit; }
         if (2 * r > unit || (2 * r == unit && q % 2 != 0)) ++q;
         return base::Variant(base::Currency{q * unit});
       }
       const double scale = std::pow(10.0, digits);
       return base::Variant(roundHalfEven(a[0].toDouble() * scale) / scale);
     }},
    {"vel_isnull", 1, false, true, [](const Args& a, int) { return base::Variant(a[0].isNull()); }},
    {"vel_concat", 2, false, true,
     [](const Args& a, int) {
       // a & b: Null only when both are Null; a Null side counts as "".
       if (a[0].isNull() && a[1].isNull()) return base::Variant::null();
       return base::Variant(a[0].text() + a[1].text());
     }},
    {"vel_mod", 2, true, true,
     [](const Args& a, int) {
       const double x = roundHalfEven(a[0].toDouble()), y = roundHalfEven(a[1].toDouble());
       if (y == 0) return base::Variant::null();
       return base::Variant(double(std::fmod(x, y)));
     }},
    {"vel_intdiv", 2, true, true,
     [](const Args& a, int) {
       const double x = roundHalfEven(a[0].toDouble()), y = roundHalfEven(a[1].toDouble());
       if (y == 0) return base::Variant::null();
       return base::Variant(std::trunc(x / y));
     }},
};

void callFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  const auto* f = static_cast<const Function*>(sqlite3_user_data(ctx));
  if (argc > 4) {
    sqlite3_result_error(ctx, "vel:3075 demasiados argumentos", -1);
    return;
  }
  // The functions that read an amount as a currency value; the others
  // compute with a double, which must hold the amount itself.
  static const char* const exact[] = {
      "vel_cstr", "vel_str",   "vel_format", "vel_int",  "vel_fix",   "vel_abs",   "vel_round",   "vel_sgn",
      "vel_isnull", "vel_cbool", "vel_cint", "vel_clng", "vel_cdbl",  "vel_concat", "vel_ucase",  "vel_lcase",
      "vel_left",  "vel_right", "vel_mid",   "vel_len",  "vel_trim",  "vel_ltrim", "vel_rtrim",   "vel_replace",
      "vel_instr", "vel_asc"};
  const auto readsAmounts = [f] {
    return std::any_of(std::begin(exact), std::end(exact), [f](const char* name) { return std::strcmp(name, f->name) == 0; });
  };
  Args args;
  try {
    for (int i = 0; i < argc; ++i) {
      args[i] = argValue(argv[i]);
      if (f->nullsGiveNull && args[i].isNull()) {
        sqlite3_result_null(ctx);
        return;
      }
      if (args[i].type() == base::VarType::Currency && !readsAmounts()) {
        const qint64 scaled = args[i].toCurrency().scaled;
        if (!amountInDouble(scaled)) refuseAmount(notInDouble(scaled));
        args[i] = base::Variant(double(scaled) / double(kScale));
      }
    }
    setResult(ctx, f->impl(args, argc));
  } catch (const base::RuntimeError& e) {
    const QByteArray text = QStringLiteral("vel:%1 %2").arg(e.number()).arg(e.description()).toUtf8();
    sqlite3_result_error(ctx, text.constData(), int(text.size()));
  }
}

// vel_concat of any number of terms: the texts one after another, a Null as
// ""; Null only when every term is Null.
void concatFunction(sqlite3_context* ctx, int argc, sqlite3_value** argv) {
  QString text;
  bool allNull = true;
  for (int i = 0; i < argc; ++i) {
    if (sqlite3_value_type(argv[i]) == SQLITE_NULL) continue;
    allNull = false;
    text += argValue(argv[i]).text();
  }
  if (allNull) sqlite3_result_null(ctx);
  else setResult(ctx, base::Variant(text));
}

// vel_importe of a stored value: a currency value stored as the integer of
// its ten-thousandths as its amount, as a double; any other value as it is.
// Kept for the sqlite3 tool (sum(vel_importe(col)) through the extension);
// the dialect's sums are vel_amount_sum and vel_amount_avg.
void doubleAmountFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_INTEGER) {
    const sqlite3_int64 v = sqlite3_value_int64(argv[0]);
    if (v > kLargestWholeAmount || v < -kLargestWholeAmount) {
      sqlite3_result_double(ctx, double(v) / double(kScale));
      return;
    }
  }
  sqlite3_result_value(ctx, argv[0]);
}

// vel_amount: the stored value tagged as an amount, for a function of the
// dialect to read as a currency value.
void tagAmountFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  sqlite3_result_value(ctx, argv[0]);
  if (storedAmount(argv[0])) sqlite3_result_subtype(ctx, kAmountTag);
}

// vel_amount_text: the number of an amount as SQLite writes a number's
// text, with every decimal ("12.5", "-99999999999999.9999", "15"); any
// other value as it is.
void amountTextFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::optional<qint64> scaled = storedAmount(argv[0]);
  if (!scaled) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  const QByteArray text =
      base::Variant(base::Currency{*scaled}).text().replace(QLatin1Char(','), QLatin1Char('.')).toUtf8();
  sqlite3_result_text(ctx, text.constData(), int(text.size()), SQLITE_TRANSIENT);
}

// vel_amount_real: the amount as the double that holds it exactly, for
// SQLite's own arithmetic; refused where no double does.
void realAmountFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::optional<qint64> scaled = storedAmount(argv[0]);
  if (!scaled) {
    sqlite3_result_value(ctx, argv[0]);
    return;
  }
  if (!amountInDouble(*scaled)) {
    resultRefusal(ctx, notInDouble(*scaled));
    return;
  }
  sqlite3_result_double(ctx, double(*scaled) / double(kScale));
}

// One side of an exact operation: a tagged amount by its stored form, any
// other number as the amount it is.
std::optional<qint64> operandAmount(sqlite3_value* v) {
  return isTaggedAmount(v) ? storedAmount(v) : exactAmountOfNumber(v);
}

// vel_amount_add, _subtract, _multiply (kOperation '+', '-', '*') of two
// sides, one of them an amount: exact, the result an amount; a side that is
// no exact amount (a REAL of more decimals) makes the result the double the
// dialect computes, where the doubles hold the amounts themselves.
template <char kOperation>
void amountOperationFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL || sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  const std::optional<qint64> x = operandAmount(argv[0]), y = operandAmount(argv[1]);
  if (x && y) {
    const __int128 a = *x, b = *y;
    if (kOperation == '+') resultAmount(ctx, a + b);
    else if (kOperation == '-') resultAmount(ctx, a - b);
    else {
      // The product of two amounts has eight decimals: to four, half to even.
      const __int128 p = a * b;
      __int128 q = p / kScale, r = p % kScale;
      if (r < 0) { --q; r += kScale; }
      if (2 * r > kScale || (2 * r == kScale && q % 2 != 0)) ++q;
      resultAmount(ctx, q);
    }
    return;
  }
  double sides[2];
  for (int i = 0; i < 2; ++i) {
    const std::optional<qint64> amount = i == 0 ? x : y;
    if (amount && !amountInDouble(*amount)) {
      resultRefusal(ctx, notInDouble(*amount));
      return;
    }
    sides[i] = amount ? double(*amount) / double(kScale) : sqlite3_value_double(argv[i]);
  }
  sqlite3_result_double(ctx, kOperation == '+' ? sides[0] + sides[1]
                             : kOperation == '-' ? sides[0] - sides[1]
                                                 : sides[0] * sides[1]);
}

void negateAmountFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const std::optional<qint64> x = operandAmount(argv[0]);
  if (!x) {
    if (sqlite3_value_type(argv[0]) == SQLITE_NULL) sqlite3_result_null(ctx);
    else sqlite3_result_double(ctx, -sqlite3_value_double(argv[0]));
    return;
  }
  resultAmount(ctx, -static_cast<__int128>(*x));
}

// vel_amount_sum and vel_amount_avg of amounts: added exactly in 128 bits;
// the sum, or the average to four decimals (half to even), an amount, or
// refused beyond the type's range. Null over no amount, as sum and avg.
struct AmountTotal {
  __int128 sum;
  qint64 count;
};

void amountTotalStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto* total = static_cast<AmountTotal*>(sqlite3_aggregate_context(ctx, sizeof(AmountTotal)));
  if (!total) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  const std::optional<qint64> amount = storedAmount(argv[0]);
  if (!amount && sqlite3_value_type(argv[0]) == SQLITE_FLOAT) {
    resultRefusal(ctx, QStringLiteral("el valor %1 no es un importe").arg(sqlite3_value_double(argv[0])));
    return;
  }
  // A value that is no number adds nothing, as SQLite's sum counts a text.
  total->sum += amount.value_or(0);
  ++total->count;
}

template <bool kAverage>
void amountTotalFinal(sqlite3_context* ctx) {
  const auto* total = static_cast<AmountTotal*>(sqlite3_aggregate_context(ctx, 0));
  if (!total || total->count == 0) {
    sqlite3_result_null(ctx);
    return;
  }
  if (!kAverage) {
    resultAmount(ctx, total->sum);
    return;
  }
  __int128 q = total->sum / total->count, r = total->sum % total->count;
  if (r < 0) { --q; r += total->count; }
  if (2 * r > total->count || (2 * r == total->count && q % 2 != 0)) ++q;
  resultAmount(ctx, q);
}

// ---------------------------------------------------- the order of amounts
//
// SQLite alone would order the ten-thousandths form as a number ten
// thousand times larger; vel_clave gives every amount one key, its
// ten-thousandths, so that sorts and comparisons over a currency column see
// every amount as a number.

// The key of one value: the INTEGER of an amount's ten-thousandths; a REAL
// with more decimals than an amount keeps its ten-thousandths as a REAL;
// Null, a text that is no number and a blob as they are.
struct AmountKey {
  int type = SQLITE_NULL;  // SQLITE_INTEGER, SQLITE_FLOAT, or the value's own class
  sqlite3_int64 scaled = 0;
  double real = 0;
};

AmountKey keyOf(sqlite3_value* v) {
  AmountKey k;
  int type = sqlite3_value_type(v);
  if (type == SQLITE_TEXT) {
    // A text compared with a currency column (a parameter bound as text) is
    // read as the decimal it writes where it is a plain one, else as a
    // number where it is one, as the column's numeric affinity would.
    if (const std::optional<qint64> exactText = exactAmountOfNumber(v)) {
      k.type = SQLITE_INTEGER;
      k.scaled = *exactText;
      return k;
    }
    type = sqlite3_value_numeric_type(v);
  }
  k.type = type;
  if (type == SQLITE_INTEGER) {
    const sqlite3_int64 n = sqlite3_value_int64(v);
    k.scaled = n > kLargestWholeAmount || n < -kLargestWholeAmount ? n : n * kScale;
  } else if (type == SQLITE_FLOAT) {
    const double r = sqlite3_value_double(v);
    const double scaled = r * double(kScale);
    if (std::isfinite(scaled) && std::fabs(scaled) < 9.2e18 && double(std::llround(scaled)) / double(kScale) == r) {
      k.type = SQLITE_INTEGER;
      k.scaled = std::llround(scaled);
    } else {
      k.real = scaled;
    }
  }
  return k;
}

// The order of two keys of numbers, exact (long double holds every 64-bit
// integer).
int compareKeys(const AmountKey& a, const AmountKey& b) {
  if (a.type == SQLITE_INTEGER && b.type == SQLITE_INTEGER) return a.scaled < b.scaled ? -1 : a.scaled > b.scaled;
  const long double x = a.type == SQLITE_INTEGER ? static_cast<long double>(a.scaled) : a.real;
  const long double y = b.type == SQLITE_INTEGER ? static_cast<long double>(b.scaled) : b.real;
  return x < y ? -1 : x > y;
}

bool isNumberKey(const AmountKey& k) { return k.type == SQLITE_INTEGER || k.type == SQLITE_FLOAT; }

void keyFunction(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const AmountKey k = keyOf(argv[0]);
  if (k.type == SQLITE_INTEGER) sqlite3_result_int64(ctx, k.scaled);
  else if (k.type == SQLITE_FLOAT) sqlite3_result_double(ctx, k.real);
  else sqlite3_result_value(ctx, argv[0]);
}

// The order of two values of a currency column for vel_max and vel_min:
// numbers by their keys, before texts (by the collation) and blobs, as
// SQLite orders the classes.
int compareStored(sqlite3_value* a, sqlite3_value* b) {
  const AmountKey x = keyOf(a), y = keyOf(b);
  const auto rank = [](const AmountKey& k) { return isNumberKey(k) ? 0 : k.type == SQLITE_TEXT ? 1 : 2; };
  if (rank(x) != rank(y)) return rank(x) < rank(y) ? -1 : 1;
  if (rank(x) == 0) return compareKeys(x, y);
  const int na = sqlite3_value_bytes(a), nb = sqlite3_value_bytes(b);
  if (rank(x) == 1) return compareUtf8(sqlite3_value_text(a), na, sqlite3_value_text(b), nb);
  const int c = std::memcmp(sqlite3_value_blob(a), sqlite3_value_blob(b), size_t(std::min(na, nb)));
  return c != 0 ? c : (na < nb ? -1 : na > nb);
}

// vel_max and vel_min of a currency column: the value itself (in its stored
// form, read as the column's type) whose amount is the largest or smallest.
template <int kSign>
void extremeStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[0]) == SQLITE_NULL) return;
  auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, sizeof(sqlite3_value*)));
  if (!kept) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  if (*kept && compareStored(argv[0], *kept) * kSign <= 0) return;
  sqlite3_value* copy = sqlite3_value_dup(argv[0]);
  if (!copy) {
    sqlite3_result_error_nomem(ctx);
    return;
  }
  sqlite3_value_free(*kept);
  *kept = copy;
}

void extremeFinal(sqlite3_context* ctx) {
  auto** kept = static_cast<sqlite3_value**>(sqlite3_aggregate_context(ctx, 0));
  if (!kept || !*kept) {
    sqlite3_result_null(ctx);
    return;
  }
  sqlite3_result_value(ctx, *kept);
  sqlite3_value_free(*kept);
  *kept = nullptr;
}

}  // namespace

void registerFunctions(sqlite3* db, bool dialectLike) {
  sqlite3_create_collation_v2(db, "VELNARIS", SQLITE_UTF8, nullptr, collate, nullptr);
  if (dialectLike)
    sqlite3_create_function_v2(db, "like", 2, SQLITE_UTF8 | SQLITE_DETERMINISTIC, nullptr, likeFunction, nullptr,
                               nullptr, nullptr);
  sqlite3_create_function_v2(db, "vel_concat", -1, SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_SUBTYPE, nullptr, concatFunction,
                             nullptr, nullptr, nullptr);
  constexpr int kPure = SQLITE_UTF8 | SQLITE_DETERMINISTIC | SQLITE_INNOCUOUS;
  const struct {
    const char* name;
    int args;
    void (*function)(sqlite3_context*, int, sqlite3_value**);
  } amountFunctions[] = {
      {"vel_importe", 1, doubleAmountFunction},
      {"vel_clave", 1, keyFunction},
      {"vel_amount", 1, tagAmountFunction},
      {"vel_amount_real", 1, realAmountFunction},
      {"vel_amount_text", 1, amountTextFunction},
      {"vel_amount_add", 2, amountOperationFunction<'+'>},
      {"vel_amount_subtract", 2, amountOperationFunction<'-'>},
      {"vel_amount_multiply", 2, amountOperationFunction<'*'>},
      {"vel_amount_negate", 1, negateAmountFunction},
  };
  for (const auto& f : amountFunctions)
    sqlite3_create_function_v2(db, f.name, f.args, kPure | SQLITE_SUBTYPE | kGivesAmounts, nullptr, f.function,
                               nullptr, nullptr, nullptr);
  sqlite3_create_function_v2(db, "vel_max", 1, kPure, nullptr, nullptr, extremeStep<1>, extremeFinal, nullptr);
  sqlite3_create_function_v2(db, "vel_min", 1, kPure, nullptr, nullptr, extremeStep<-1>, extremeFinal, nullptr);
  sqlite3_create_function_v2(db, "vel_amount_sum", 1, kPure | kGivesAmounts, nullptr, nullptr, amountTotalStep,
                             amountTotalFinal<false>, nullptr);
  sqlite3_create_function_v2(db, "vel_amount_avg", 1, kPure | kGivesAmounts, nullptr, nullptr, amountTotalStep,
                             amountTotalFinal<true>, nullptr);
  for (const Function& f : kFunctions) {
    const int flags = SQLITE_UTF8 | SQLITE_SUBTYPE | kGivesAmounts | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function_v2(db, f.name, f.args, flags, const_cast<Function*>(&f), callFunction, nullptr, nullptr,
                               nullptr);
  }
}

int compareTexts(const QString& a, const QString& b) {
  const QByteArray x = a.toUtf8(), y = b.toUtf8();
  return compareUtf8(x.constData(), int(x.size()), y.constData(), int(y.size()));
}

}  // namespace db::detail
