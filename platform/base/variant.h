// Variant: the value the system stores and passes around, with the kinds,
// conversions and comparisons of the original platform.
//
// Conversions raise RuntimeError: 13 type mismatch (a text that is no number
// or date), 6 overflow (out of the target's range), 94 invalid use of Null.
// Texts are read and written with the Spanish regional settings the system
// assumes: decimal comma, day first. Integer conversions round half to even.
#pragma once

#include "platform/base/date.h"

#include <QString>
#include <cstdint>
#include <variant>

namespace base {

// The type codes are the platform's: a variant written to a record file
// carries its code (0 empty, 3 long, 8 string, ...).
enum class VarType : qint16 {
  Empty = 0,
  Null = 1,
  Integer = 2,   // 16-bit
  Long = 3,      // 32-bit
  Single = 4,
  Double = 5,
  Currency = 6,  // 64-bit scaled by 10,000
  Date = 7,
  String = 8,
  Boolean = 11,  // true is -1
  Byte = 17,
};

struct Currency {
  qint64 scaled = 0;  // value x 10,000
  static Currency fromDouble(double v);
  // The amount of a decimal written as its whole digits and its decimals
  // (ASCII digits only, either part may be empty), read digit by digit,
  // never through a double, which keeps only 15 or 16 of the 19 digits an
  // amount may have. False when it cannot be kept exactly: a fifth decimal
  // other than 0, or beyond ±922337203685477,5807.
  static bool fromDigits(bool negative, QStringView whole, QStringView decimals, Currency& out);
  // The same of a plain decimal: an optional sign, digits, an optional
  // point and its digits ("-12.5", ".5").
  static bool fromPlain(QStringView text, Currency& out);
  double toDouble() const { return double(scaled) / 10000.0; }
  friend bool operator==(Currency, Currency) = default;
};

class Variant {
public:
  Variant() = default;  // Empty
  Variant(qint16 v) : type_(VarType::Integer), v_(qint64(v)) {}
  Variant(qint32 v) : type_(VarType::Long), v_(qint64(v)) {}
  Variant(quint8 v) : type_(VarType::Byte), v_(qint64(v)) {}
  Variant(bool v) : type_(VarType::Boolean), v_(qint64(v ? -1 : 0)) {}
  Variant(float v) : type_(VarType::Single), v_(double(v)) {}
  Variant(double v) : type_(VarType::Double), v_(v) {}
  Variant(Currency v) : type_(VarType::Currency), v_(v.scaled) {}
  Variant(Date v) : type_(VarType::Date), v_(v.serial()) {}
  Variant(const QString& v) : type_(VarType::String), v_(v) {}
  Variant(const char* v) : type_(VarType::String), v_(QString::fromUtf8(v)) {}

  static Variant null();
  // A value of the given kind from a double, with range checks (6 overflow).
  static Variant fromDouble(VarType type, double v);

  VarType type() const { return type_; }
  bool isEmpty() const { return type_ == VarType::Empty; }
  bool isNull() const { return type_ == VarType::Null; }
  bool isString() const { return type_ == VarType::String; }
  // A number kind (Integer, Long, Byte, Boolean, Single, Double, Currency).
  bool isNumber() const;
  // The platform's IsNumeric: numbers, Empty, and texts that read as numbers.
  bool isNumeric() const;
  // The platform's IsDate: dates and texts that read as dates.
  bool isDate() const;

  // CStr: Null raises 94; Empty is ""; Boolean "Verdadero"/"Falso"; numbers
  // with the decimal comma and no grouping; dates in their general form.
  QString toString() const;
  // The text of the value, Null and Empty giving "" (what a text box shows).
  QString text() const;
  double toDouble() const;          // CDbl
  qint16 toInt() const;             // CInt
  qint32 toLong() const;            // CLng
  quint8 toByte() const;            // CByte
  bool toBool() const;              // CBool
  Date toDate() const;              // CDate
  Currency toCurrency() const;      // CCur
  float toSingle() const;           // CSng

  // The raw number behind a number or date kind (no conversion of texts).
  double number() const;
  const QString& stringRef() const;

  // Comparison as the platform's "=" and "<" do for two variants: numbers by
  // value, texts by characters (or without regard to case when asked), a
  // number against a text that reads as a number by value, Empty as 0 or "".
  // Null compares as less than everything and equal only to Null.
  int compare(const Variant& other, bool caseInsensitive = false) const;
  friend bool operator==(const Variant& a, const Variant& b) { return a.compare(b) == 0; }
  friend bool operator!=(const Variant& a, const Variant& b) { return a.compare(b) != 0; }
  // Exact equality: same kind and same value (used by tests and caches).
  bool identical(const Variant& other) const;

private:
  VarType type_ = VarType::Empty;
  std::variant<std::monostate, qint64, double, QString> v_;
};

// Converts a text to a number with the Spanish regional rules ("1.234,5",
// "-3", "1e3"); answers false when it is no number.
bool parseNumber(const QString& text, double& out);
// A number as the Spanish regional settings write it: up to 15 significant
// digits, decimal comma, no grouping, exponent form for very large or small values.
QString formatNumber(double v);

}  // namespace base
