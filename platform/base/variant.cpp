// Variant: the kinds, conversions and comparisons of the values the system
// stores and passes around.
#include "platform/base/variant.h"

#include "platform/base/errors.h"
#include "platform/base/exactnumber.h"
#include "platform/base/text.h"

#include <cfenv>
#include <charconv>
#include <cmath>
#include <limits>

namespace base {

namespace {

// Half-to-even rounding, as the platform's integer conversions round.
double roundEven(double v) {
  // 2.5 gives 2 and 3.5 gives 4, unlike Format, which rounds halves away from zero.
  const double r = std::nearbyint(v);  // default rounding mode: to nearest, ties to even
  return r;
}

double checkedRange(double v, double lo, double hi) {
  if (!std::isfinite(v)) raise(6);
  const double r = roundEven(v);
  if (r < lo || r > hi) raise(6);
  return r;
}

// Writes the number with a point; callers change it to the comma. Testing for 0 first also keeps
// negative zero from being written as "-0".
QString cStyleNumber(double v, int significant) {
  if (v == 0) return QStringLiteral("0");
  QString s = QString::asprintf("%.*g", significant, v);
  // "1e+15" -> "1E+15", "1e-06" -> "1E-06".
  const qsizetype e = s.indexOf('e');
  if (e >= 0) s[e] = 'E';
  return s;
}

// A currency value's text, every digit it holds, with the decimal comma and
// no trailing zeros ("-922337203685477,5808", "12,5", "3").
QString currencyText(Currency c) {
  // The magnitude as unsigned: the smallest value has no positive twin.
  const bool negative = c.scaled < 0;
  const quint64 magnitude = negative ? quint64(0) - quint64(c.scaled) : quint64(c.scaled);
  QString text = QString::number(magnitude / 10000);
  quint64 decimals = magnitude % 10000;
  if (decimals != 0) {
    // Padding to four digits keeps the place of the decimals: 10025 is 1 and 25, written "0025",
    // which gives "1,0025". For 125000 the zeros of "5000" are cut and "12,5" remains.
    QString d = QStringLiteral("%1").arg(decimals, 4, 10, QLatin1Char('0'));
    while (d.endsWith(QLatin1Char('0'))) d.chop(1);
    text += QLatin1Char(',') + d;
  }
  return negative ? QLatin1Char('-') + text : text;
}

}  // namespace

// The bound keeps v * 10000 inside 64 bits, so the cast is defined. Halves of the fourth decimal
// go to even: 0.03125 scales to 312.5 and becomes 0.0312.
Currency Currency::fromDouble(double v) {
  if (!std::isfinite(v) || std::fabs(v) > 922337203685477.0) raise(6);
  return Currency{qint64(roundEven(v * 10000.0))};
}

// Builds the scaled integer digit by digit, without a double, so no digit is lost: "12" and "5"
// give 125000. It refuses what it cannot hold exactly instead of rounding: decimals "23450" pass,
// "23456" do not. out is written only on success.
bool Currency::fromDigits(bool negative, QStringView whole, QStringView decimals, Currency& out) {
  constexpr qsizetype kDecimals = 4;
  for (qsizetype i = kDecimals; i < decimals.size(); ++i)
    if (decimals[i] != QLatin1Char('0')) return false;
  constexpr quint64 kLargest = quint64(std::numeric_limits<qint64>::max());  // 922337203685477,5807
  quint64 scaled = 0;
  const auto add = [&](QChar c) {
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
    const quint64 digit = quint64(c.unicode() - '0');
    // Tests before multiplying, because an unsigned overflow would wrap unnoticed. As the
    // magnitude never exceeds the largest qint64, negating it at the end cannot overflow.
    if (scaled > (kLargest - digit) / 10) return false;
    scaled = scaled * 10 + digit;
    return true;
  };
  for (const QChar c : whole)
    if (!add(c)) return false;
  // Runs four times whatever the length of decimals; missing ones count as 0, which gives the
  // scale of 10000.
  for (qsizetype i = 0; i < kDecimals; ++i)
    if (!add(i < decimals.size() ? decimals[i] : QLatin1Char('0'))) return false;
  out = Currency{negative ? -qint64(scaled) : qint64(scaled)};
  return true;
}

// Takes a sign, digits and a decimal point, without grouping, blanks or exponent. A second point
// lands in the decimals, where fromDigits refuses it, so "1.2.3" gives false.
bool Currency::fromPlain(QStringView text, Currency& out) {
  const bool negative = text.startsWith(QLatin1Char('-'));
  if (negative || text.startsWith(QLatin1Char('+'))) text = text.mid(1);
  const qsizetype point = text.indexOf(QLatin1Char('.'));
  return fromDigits(negative, point < 0 ? text : text.left(point), point < 0 ? QStringView() : text.mid(point + 1), out);
}

Variant Variant::null() {
  Variant v;
  v.type_ = VarType::Null;
  return v;
}

// Gives the number the requested kind, under the same range rules as the to... conversions: a
// whole-number kind rounds to even and raises 6 outside its range. Boolean takes any value but 0
// as true.
Variant Variant::fromDouble(VarType type, double v) {
  switch (type) {
    case VarType::Integer: return Variant(qint16(checkedRange(v, -32768, 32767)));
    case VarType::Long: return Variant(qint32(checkedRange(v, -2147483648.0, 2147483647.0)));
    case VarType::Byte: return Variant(quint8(checkedRange(v, 0, 255)));
    case VarType::Boolean: return Variant(v != 0);
    case VarType::Single:
      // Only a finite value can be too large here; infinity and NaN pass on to float unchanged.
      if (std::isfinite(v) && std::fabs(v) > std::numeric_limits<float>::max()) raise(6);
      return Variant(float(v));
    case VarType::Double: return Variant(v);
    case VarType::Currency: return Variant(Currency::fromDouble(v));
    case VarType::Date: return Variant(Date(v));
    case VarType::String: return Variant(formatNumber(v));
    case VarType::Empty: return Variant();
    case VarType::Null: return null();
  }
  raise(13);
}

// A Date is not a number here, although number() gives its serial. Empty is not one either;
// isNumeric adds it.
bool Variant::isNumber() const {
  switch (type_) {
    case VarType::Integer: case VarType::Long: case VarType::Byte: case VarType::Boolean:
    case VarType::Single: case VarType::Double: case VarType::Currency:
      return true;
    default:
      return false;
  }
}

// A text counts only if parseNumber reads the whole of it: "1.250,5" is numeric, "12 kg" and ""
// are not.
bool Variant::isNumeric() const {
  if (isNumber() || isEmpty()) return true;
  double d;
  return isString() && parseNumber(stringRef(), d);
}

bool Variant::isDate() const {
  if (type_ == VarType::Date) return true;
  Date d;
  return isString() && parseDate(stringRef(), d);
}

// Whole kinds and Boolean are held as qint64, Currency as qint64 in ten-thousandths (125000 is
// 12.5), Single, Double and Date as double. Empty, Null and String raise 13, so callers deal with
// those first.
double Variant::number() const {
  switch (type_) {
    case VarType::Integer: case VarType::Long: case VarType::Byte: case VarType::Boolean:
      return double(std::get<qint64>(v_));
    case VarType::Currency:
      return double(std::get<qint64>(v_)) / 10000.0;
    case VarType::Single: case VarType::Double: case VarType::Date:
      return std::get<double>(v_);
    default:
      raise(13);
  }
}

// Kinds other than String share one static empty text, so the reference is valid for them too.
// compare relies on this to treat Empty as "".
const QString& Variant::stringRef() const {
  static const QString empty;
  return isString() ? std::get<QString>(v_) : empty;
}

QString Variant::toString() const {
  switch (type_) {
    case VarType::Empty: return QString();
    case VarType::Null: raise(94);
    case VarType::String: return stringRef();
    case VarType::Boolean: return std::get<qint64>(v_) ? QStringLiteral("Verdadero") : QStringLiteral("Falso");
    case VarType::Integer: case VarType::Long: case VarType::Byte:
      return QString::number(std::get<qint64>(v_));
    // Seven digits hide what widening to double adds: a Single of 0.1 is held as 0.10000000149...
    // and is written "0,1".
    case VarType::Single: return cStyleNumber(std::get<double>(v_), 7).replace('.', ',');
    case VarType::Double: return formatNumber(std::get<double>(v_));
    case VarType::Currency: return currencyText(Currency{std::get<qint64>(v_)});
    case VarType::Date: return Date(std::get<double>(v_)).general();
  }
  raise(13);
}

QString Variant::text() const { return isNull() ? QString() : toString(); }

// A String must be a number as a whole: "" raises 13 here, where Val gives 0. A Date gives its
// serial.
double Variant::toDouble() const {
  switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: raise(94);
    case VarType::String: {
      double d;
      if (!parseNumber(stringRef(), d)) raise(13);
      return d;
    }
    default: return number();
  }
}

qint16 Variant::toInt() const { return qint16(checkedRange(toDouble(), -32768, 32767)); }
qint32 Variant::toLong() const { return qint32(checkedRange(toDouble(), -2147483648.0, 2147483647.0)); }
quint8 Variant::toByte() const { return quint8(checkedRange(toDouble(), 0, 255)); }

float Variant::toSingle() const {
  const double d = toDouble();
  if (std::isfinite(d) && std::fabs(d) > std::numeric_limits<float>::max()) raise(6);
  return float(d);
}

Currency Variant::toCurrency() const {
  // Every digit of a currency value and of a whole number is kept: a double
  // holds only 15 or 16 of the 19 a currency value may have.
  switch (type_) {
    case VarType::Currency: return Currency{std::get<qint64>(v_)};
    case VarType::Integer: case VarType::Long: case VarType::Byte: case VarType::Boolean:
      // The widest of these kinds has 32 bits, so multiplying by 10000 stays far inside 64.
      return Currency{std::get<qint64>(v_) * 10000};
    default: return Currency::fromDouble(toDouble());
  }
}

// The words are accepted in Spanish and English, with any case and surrounding blanks. Any other
// text must be a number, so "0" is false, "-1" is true and "" raises 13; Null raises 94.
bool Variant::toBool() const {
  if (isString()) {
    const QString s = stringRef().trimmed();
    if (s.compare(QLatin1String("Verdadero"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
      return true;
    if (s.compare(QLatin1String("Falso"), Qt::CaseInsensitive) == 0 ||
        s.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
      return false;
  }
  return toDouble() != 0;
}

Date Variant::toDate() const {
  switch (type_) {
    case VarType::Date: return Date(std::get<double>(v_));
    case VarType::Null: raise(94);
    case VarType::String: {
      Date d;
      // The date reading comes first; a text is tried as a serial number only when parseDate
      // refuses it.
      if (parseDate(stringRef(), d)) return d;
      double n;
      if (parseNumber(stringRef(), n)) return Date(n);
      raise(13);
    }
    default: return Date(toDouble());
  }
}

// Gives -1, 0 or 1. Null equals Null and sorts before everything else. Two numbers or dates
// compare by value, two texts as texts, and a number against a text by what the text can be read
// as.
int Variant::compare(const Variant& other, bool caseInsensitive) const {
  const Variant& a = *this;
  const Variant& b = other;
  if (a.isNull() || b.isNull()) return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
  auto cmpNum = [](double x, double y) { return x < y ? -1 : (x > y ? 1 : 0); };
  const bool aText = a.isString() || a.isEmpty();
  const bool bText = b.isString() || b.isEmpty();
  // Empty acts as "" against a String. Two Empty values fail the last condition and meet further
  // down as 0 and 0, which are equal.
  if ((a.isString() || a.isEmpty()) && (b.isString() || b.isEmpty()) && (a.isString() || b.isString())) {
    const int c = a.stringRef().compare(b.stringRef(), caseInsensitive ? Qt::CaseInsensitive : Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
  }
  if (!aText && !bText) return cmpNum(a.number(), b.number());
  if (a.isEmpty() || b.isEmpty()) {
    // Empty against a number counts as 0.
    return cmpNum(a.isEmpty() ? 0 : a.number(), b.isEmpty() ? 0 : b.number());
  }
  // One number (or date) against one text.
  const Variant& num = aText ? b : a;
  const Variant& str = aText ? a : b;
  // The comparisons below always put the number first, so the sign turns the result when the text
  // was on the left: "10" against 9 computes 9 against 10, -1, and answers 1.
  const int sign = aText ? -1 : 1;
  double d;
  Date dt;
  // A Date tries the text as a date first and falls through to the number reading if that fails.
  if (num.type() == VarType::Date && parseDate(str.stringRef(), dt))
    return sign * cmpNum(num.number(), dt.serial());
  if (parseNumber(str.stringRef(), d)) return sign * cmpNum(num.number(), d);
  return sign * -1;  // a number sorts before a text
}

// Stricter than compare: a Long 5 and a Double 5 compare as 0 but are not identical, because the
// kinds differ.
bool Variant::identical(const Variant& other) const { return type_ == other.type_ && v_ == other.v_; }

bool parseNumber(const QString& text, double& out) {
  const QString s = text.trimmed();
  if (s.isEmpty()) return false;
  qsizetype i = 0;
  if (s.startsWith(QLatin1String("&H"), Qt::CaseInsensitive) || s.startsWith(QLatin1String("&O"), Qt::CaseInsensitive)) {
    bool ok = false;
    const qlonglong v = s.mid(2).toLongLong(&ok, s[1].toUpper() == 'H' ? 16 : 8);
    if (!ok) return false;
    out = double(v);
    return true;
  }
  QString digits;
  if (s[i] == '+' || s[i] == '-') digits += s[i++];
  bool anyDigit = false, decimal = false;
  for (; i < s.size(); ++i) {
    const QChar c = s[i];
    // isDigit also accepts the digits of other scripts; the second test keeps to ASCII.
    if (c.isDigit() && c.unicode() < 128) {
      digits += c;
      anyDigit = true;
    } else if (c == '.' && !decimal) {
      // The position of the points is not checked, so "1.5" reads as 15. After the decimal comma a
      // point stops the loop, and "1,250.5" is refused.
      continue;  // thousands separator
    } else if (c == ',' && !decimal) {
      digits += '.';
      decimal = true;
    } else {
      break;
    }
  }
  if (!anyDigit) return false;
  // An exponent letter without digits refuses the text, where Val would drop the letter and keep
  // the number.
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E' || s[i] == 'd' || s[i] == 'D')) {
    QString exp = "e";
    qsizetype j = i + 1;
    if (j < s.size() && (s[j] == '+' || s[j] == '-')) exp += s[j++];
    const qsizetype start = j;
    while (j < s.size() && s[j].isDigit() && s[j].unicode() < 128) exp += s[j++];
    if (j == start) return false;
    digits += exp;
    i = j;
  }
  if (i != s.size()) return false;
  bool ok = false;
  // out may be written even when the answer is false, for instance with "1E400", which is too
  // large for a double; callers must test the result first.
  out = digits.toDouble(&ok);
  return ok && std::isfinite(out);
}

QString formatNumber(double v) { return cStyleNumber(v, 15).replace('.', ','); }

QString exactNumberText(double v) {
  if (!std::isfinite(v)) return formatNumber(v);
  if (v == 0) return QStringLiteral("0");  // -0 too
  // Enough for both forms, so r.ec is not tested: a whole number below 10^21 takes at most 21
  // digits and a sign, and the shortest form of a double at most 24 characters.
  char buffer[64];
  std::to_chars_result r;
  // The shortest form would lose digits of large whole numbers: 2^64 would come out as
  // 1.8446744073709552e+19 instead of 18446744073709551616.
  if (std::fabs(v) < 1e21 && v == std::trunc(v))
    r = std::to_chars(buffer, buffer + sizeof buffer, v, std::chars_format::fixed, 0);  // every digit, exactly
  else
    r = std::to_chars(buffer, buffer + sizeof buffer, v);  // the shortest text that reads back the same
  // to_chars writes no closing zero, so the length comes from r.ptr.
  QString s = QString::fromLatin1(buffer, int(r.ptr - buffer));
  const qsizetype e = s.indexOf(QLatin1Char('e'));
  if (e >= 0) s[e] = QLatin1Char('E');
  return s.replace(QLatin1Char('.'), QLatin1Char(','));
}

}  // namespace base
