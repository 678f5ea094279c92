// The text and conversion functions of the system's code, with positions
// from 1 and the original platform's rules.
#include "platform/base/text.h"

#include "platform/base/cp1252.h"
#include "platform/base/errors.h"

#include <QLocale>
#include <cmath>

namespace base {

double Val(const QString& text) {
  QString digits;
  qsizetype i = 0;
  const qsizetype n = text.size();
  auto skip = [&] {
    while (i < n && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n')) ++i;
  };
  skip();
  if (i + 1 < n && text[i] == '&') {
    const QChar kind = text[i + 1].toUpper();
    if (kind == 'H' || kind == 'O') {
      i += 2;
      QString body;
      for (; i < n; ++i) {
        const QChar c = text[i];
        if (c == ' ' || c == '\t' || c == '\n') continue;
        const bool ok = kind == 'H' ? (c.isDigit() || QStringLiteral("abcdefABCDEF").contains(c)) : (c >= '0' && c <= '7');
        if (!ok) break;
        body += c;
      }
      // toLongLong refuses an empty body or a value that does not fit in 64 signed bits, so "&H"
      // alone gives 0; "&HFF" gives 255.
      bool ok = false;
      const qlonglong v = body.toLongLong(&ok, kind == 'H' ? 16 : 8);
      return ok ? double(v) : 0.0;
    }
  }
  if (i < n && (text[i] == '+' || text[i] == '-')) {
    digits += text[i++];
  }
  bool point = false, any = false;
  for (; i < n; ++i) {
    const QChar c = text[i];
    if (c == ' ' || c == '\t' || c == '\n') continue;
    if (c >= '0' && c <= '9') {
      digits += c;
      any = true;
    } else if (c == '.' && !point) {
      digits += c;
      point = true;
    } else {
      break;
    }
  }
  if (!any) return 0.0;
  if (i < n && (text[i] == 'e' || text[i] == 'E' || text[i] == 'd' || text[i] == 'D')) {
    qsizetype j = i + 1;
    QString exp = "e";
    while (j < n && text[j] == ' ') ++j;
    if (j < n && (text[j] == '+' || text[j] == '-')) exp += text[j++];
    const qsizetype start = exp.size();
    while (j < n && text[j] >= '0' && text[j] <= '9') exp += text[j++];
    if (exp.size() > start) digits += exp;
  }
  bool ok = false;
  const double v = digits.toDouble(&ok);
  return ok ? v : 0.0;
}

QString Str(double v) {
  QString s = QString::asprintf("%.15g", v);
  const qsizetype e = s.indexOf('e');
  if (e >= 0) s[e] = 'E';
  // The platform writes no zero before the point: " .5", "-.5".
  if (s.startsWith(QLatin1String("0."))) s.remove(0, 1);
  else if (s.startsWith(QLatin1String("-0."))) s.remove(1, 1);
  return v >= 0 ? ' ' + s : s;
}

// A String is read with the decimal comma before it is written with the point: "1,5" gives " 1.5",
// and a text that is no number raises 13. Empty has to be replaced by 0 here because number()
// raises 13 for it.
QString Str(const Variant& v) {
  if (v.isNull()) raise(94);
  if (v.isString()) return Str(v.toDouble());
  if (v.type() == VarType::Date) return ' ' + v.toString();
  return Str(v.isEmpty() ? 0.0 : v.number());
}

// An empty String is neither Null nor Empty, so it is kept and not replaced.
Variant Nz(const Variant& v, const Variant& replacement) {
  return (v.isNull() || v.isEmpty()) ? replacement : v;
}

namespace {

const char* const kMonths[] = {"enero", "febrero", "marzo", "abril", "mayo", "junio", "julio",
                               "agosto", "septiembre", "octubre", "noviembre", "diciembre"};
// Indexed by weekday() - 1, so day 1 is Sunday. The names are decoded from UTF-8 before they are
// cut to three letters, as the accented letters take two bytes.
const char* const kDays[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};

// One date letter outside double quotes is enough to make a date pattern; "#,##0" has none and
// goes to formatDigits.
bool isDatePattern(const QString& p) {
  bool quoted = false;
  for (const QChar c : p) {
    if (c == '"') quoted = !quoted;
    if (quoted) continue;
    const QChar l = c.toLower();
    if (l == 'd' || l == 'm' || l == 'y' || l == 'h' || l == 'n' || l == 's') return true;
  }
  return false;
}

// Walks the pattern in runs of the same letter, case ignored; the length of a run chooses the
// form: for 5 March 2024 "d" gives 5, "dd" 05, "mmm" mar and "mmmm" marzo.
QString formatDate(Date d, const QString& p) {
  QString out;
  bool afterHour = false;
  qsizetype i = 0;
  while (i < p.size()) {
    const QChar c = p[i];
    const QChar l = c.toLower();
    if (c == '"') {
      const qsizetype end = p.indexOf('"', i + 1);
      // Without a closing quote the rest of the pattern is literal text.
      out += p.mid(i + 1, end < 0 ? -1 : end - i - 1);
      i = end < 0 ? p.size() : end + 1;
      continue;
    }
    if (c == '\\' && i + 1 < p.size()) {
      out += p[i + 1];
      i += 2;
      continue;
    }
    qsizetype run = 1;
    while (i + run < p.size() && p[i + run].toLower() == l) ++run;
    auto two = [](int v) { return QString::asprintf("%02d", v); };
    if (l == 'd') {
      if (run == 1) out += QString::number(d.day());
      else if (run == 2) out += two(d.day());
      else if (run == 3) out += QString::fromUtf8(kDays[d.weekday() - 1]).left(3);
      else out += QString::fromUtf8(kDays[d.weekday() - 1]);
    } else if (l == 'm') {
      // In "dd/mm/yyyy hh:mm" the first mm is the month and the second the minutes. Three or more
      // m's are a month name even after an hour.
      if (afterHour && run <= 2) {
        out += run == 1 ? QString::number(d.minute()) : two(d.minute());
      } else if (run == 1) {
        out += QString::number(d.month());
      } else if (run == 2) {
        out += two(d.month());
      } else if (run == 3) {
        out += QString::fromUtf8(kMonths[d.month() - 1]).left(3);
      } else {
        out += QString::fromUtf8(kMonths[d.month() - 1]);
      }
    } else if (l == 'y') {
      if (run <= 2) out += two(d.year() % 100);
      else out += QString::asprintf("%04d", d.year());
    } else if (l == 'h') {
      out += run == 1 ? QString::number(d.hour()) : two(d.hour());
    } else if (l == 'n') {
      out += run == 1 ? QString::number(d.minute()) : two(d.minute());
    } else if (l == 's') {
      out += run == 1 ? QString::number(d.second()) : two(d.second());
    } else {
      out += QString(run, c);
    }
    // Separators such as ":" leave the flag as it is, so the mm of "hh:mm" still sees the hour;
    // any other letter ends it. Quoted and escaped text has already left the loop body and does
    // not touch it either.
    if (l == 'h') afterHour = true;
    else if (l.isLetter()) afterHour = false;
    i += run;
  }
  return out;
}

// Only the counts of 0 and #, the point and the presence of a comma are taken from the pattern.
// The result is written in Spanish form: 1234.5 under "#,##0.00" gives "1.234,50".
QString formatDigits(double v, const QString& p) {
  const qsizetype point = p.indexOf('.');
  const QString intPat = point < 0 ? p : p.left(point);
  const QString fracPat = point < 0 ? QString() : p.mid(point + 1);
  const bool group = intPat.contains(',');
  const int minInt = int(intPat.count('0'));
  int fracDigits = 0, minFrac = 0;
  for (const QChar c : fracPat) {
    if (c == '0' || c == '#') ++fracDigits;
    // The last 0 sets how many decimals must stay: under "0.0#" two are computed and one is kept,
    // so 1.5 gives "1,5" and 1.25 gives "1,25".
    if (c == '0') minFrac = fracDigits;
  }
  const bool negative = v < 0;
  // The tiny addition below makes up for halves that binary stores just under: 1.005 * 100 is
  // 100.49999999999999, yet it rounds to 1.01. Working on the absolute value sends -2.5 to -3.
  const double scale = std::pow(10.0, fracDigits);
  // Format rounds halves away from zero.
  const double rounded = std::floor(std::fabs(v) * scale + 0.5 + 1e-9) / scale;
  QString s = QString::number(rounded, 'f', fracDigits);
  QString ip = s.section('.', 0, 0), fp = s.section('.', 1);
  while (fp.size() > minFrac && fp.endsWith('0')) fp.chop(1);
  // A pattern without a 0 before the point drops a lone zero: 0.5 under "#.00" gives ",50".
  if (ip == "0" && minInt == 0) ip.clear();
  while (ip.size() < minInt) ip.prepend('0');
  if (group) {
    // Inserting from the right keeps the smaller positions valid: 1234567 becomes 1234.567, then
    // 1.234.567. Stopping at 0 avoids a leading point.
    for (qsizetype k = ip.size() - 3; k > 0; k -= 3) ip.insert(k, '.');
  }
  QString out = ip;
  if (!fp.isEmpty()) out += ',' + fp;
  if (out.isEmpty()) out = QStringLiteral("0");
  // The sign depends on the rounded value, so -0.001 under "0.00" gives "0,00" without a minus.
  if (negative && rounded != 0) out.prepend('-');
  return out;
}

}  // namespace

// The named forms must be tested before isDatePattern, which would take the letters of "Short
// Date" for a date pattern.
QString Format(const Variant& v, const QString& pattern) {
  if (v.isNull()) return QString();
  if (pattern.isEmpty()) return v.text();
  const QString named = pattern.toLower();
  if (named == QLatin1String("short date")) return v.toDate().shortDate();
  if (named == QLatin1String("long time")) return v.toDate().longTime();
  if (named == QLatin1String("general date")) return v.toDate().general();
  if (isDatePattern(pattern)) {
    // Such a text would make toDate raise 13, so it comes back unchanged.
    if (v.isString() && !v.isDate() && !v.isNumeric()) return v.stringRef();
    return formatDate(v.toDate(), pattern);
  }
  if (v.isString() && !v.isNumeric()) return v.stringRef();
  return formatDigits(v.isEmpty() ? 0.0 : v.toDouble(), pattern);
}

QString Left(const QString& s, qsizetype n) {
  if (n < 0) raise(5);
  return s.left(n);
}

QString Right(const QString& s, qsizetype n) {
  if (n < 0) raise(5);
  return s.right(n);
}

// A start just past the last character, or further, gives "" and is no error. Mid("abcdef", 2, 3)
// is "bcd".
QString Mid(const QString& s, qsizetype start, qsizetype length) {
  if (start < 1) raise(5);
  if (start > s.size()) return QString();
  return length < 0 ? s.mid(start - 1) : s.mid(start - 1, length);
}

// Compares with the blank itself because QString::trimmed would also take tabs and line breaks.
QString LTrim(const QString& s) {
  qsizetype i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  return s.mid(i);
}

QString RTrim(const QString& s) {
  qsizetype n = s.size();
  while (n > 0 && s[n - 1] == ' ') --n;
  return s.left(n);
}

QString Trim(const QString& s) { return LTrim(RTrim(s)); }
QString UCase(const QString& s) { return s.toUpper(); }
QString LCase(const QString& s) { return s.toLower(); }

// A start one past the end is still valid, so that an empty find can answer it; beyond that the
// result is 0. The position shifts by one on the way in and on the way out: "c" in "abc" is at
// index 2 and answers 3.
qsizetype InStr(qsizetype start, const QString& s, const QString& find, bool caseInsensitive) {
  if (start < 1) raise(5);
  if (start > s.size() + 1) return 0;
  if (find.isEmpty()) return start;
  const qsizetype at = s.indexOf(find, start - 1, caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
  return at < 0 ? 0 : at + 1;
}

qsizetype InStrRev(const QString& s, const QString& find) {
  if (find.isEmpty()) return s.size();
  const qsizetype at = s.lastIndexOf(find);
  return at < 0 ? 0 : at + 1;
}

QString Replace(const QString& s, const QString& find, const QString& with) {
  // QString::replace would insert the new text around every character if find were empty.
  if (find.isEmpty()) return s;
  QString out = s;
  return out.replace(find, with);
}

QString Space(qsizetype n) {
  if (n < 0) raise(5);
  return QString(n, ' ');
}

QString Chr(int code) {
  if (code < 0 || code > 255) raise(5);
  const char b = char(code);
  return fromCp1252(&b, 1);
}

// Looks at the first character only. The cast keeps bytes from 128 up positive: "é" is 233, where
// a signed char would give -23.
int Asc(const QString& s) {
  if (s.isEmpty()) raise(5);
  return static_cast<unsigned char>(cp1252Byte(s[0]));
}

bool IsNumeric(const Variant& v) { return v.isNumeric(); }
bool IsDate(const Variant& v) { return v.isDate(); }

QString SqlQuoted(const QString& s) {
  QString out = s;
  out.replace('\'', QLatin1String("''"));
  return '\'' + out + '\'';
}

// Decomposition splits "ñ" into "n" and a combining tilde, and the loop drops the tilde. A letter
// with no decomposition, such as "ø", stays as it is.
QString foldForCompare(const QString& s) {
  const QString decomposed = s.toLower().normalized(QString::NormalizationForm_D);
  QString out;
  out.reserve(decomposed.size());
  for (const QChar c : decomposed) {
    if (c.category() != QChar::Mark_NonSpacing) out += c;
  }
  return out;
}

int compareText(const QString& a, const QString& b) {
  auto sign = [](int c) { return c < 0 ? -1 : (c > 0 ? 1 : 0); };
  // Plain ASCII texts need no decomposition: the common case stays fast.
  auto ascii = [](const QString& s) {
    for (const QChar c : s)
      if (c.unicode() >= 128) return false;
    return true;
  };
  // Folding changes nothing but case in ASCII, so this shortcut gives the order the two levels
  // below would give.
  if (ascii(a) && ascii(b)) return sign(a.compare(b, Qt::CaseInsensitive));
  const int primary = foldForCompare(a).compare(foldForCompare(b));
  if (primary != 0) return sign(primary);
  // Reached only when the base letters agree: "PAPÁ" against "papa" is decided here, as "papá"
  // against "papa", and gives 1.
  return sign(a.toLower().compare(b.toLower()));
}

}  // namespace base
