// The text and conversion functions the system's code calls, with the original
// platform's semantics: positions count from 1, blanks are the only characters
// Trim removes, Val reads a leading number with a decimal point, Str puts a
// blank before a non-negative number.
#pragma once

#include "platform/base/variant.h"

#include <QString>

namespace base {

// Val: the leading number of a text. Blanks, tabs and line feeds are skipped
// anywhere; "&H"/"&O" prefixes read hex and octal; the decimal separator is
// always "."; reading stops at the first character that does not fit. "" is 0.
double Val(const QString& text);
// Str: the number with "." as decimal separator and a leading blank when it is
// not negative (" 5", "-5", " 1.5").
QString Str(double v);
QString Str(const Variant& v);

inline QString CStr(const Variant& v) { return v.toString(); }
inline qint16 CInt(const Variant& v) { return v.toInt(); }
inline qint32 CLng(const Variant& v) { return v.toLong(); }
inline double CDbl(const Variant& v) { return v.toDouble(); }
inline bool CBool(const Variant& v) { return v.toBool(); }
inline Date CDate(const Variant& v) { return v.toDate(); }
inline quint8 CByte(const Variant& v) { return v.toByte(); }
// Nz: the value, or the replacement when it is Null (or Empty).
Variant Nz(const Variant& v, const Variant& replacement = Variant(QString()));

// Format with the patterns the system uses: digit patterns ("000000", "00",
// "0.00", "#,##0"), date and time patterns built from d, dd, m, mm, yy, yyyy,
// h, hh, n, nn, s, ss and literal separators ("ddmmyyyy", "hhmmss",
// "dd/mm/yyyy", "dd/mm/yyyy hh:mm:ss"; "mm" right after an hour means minutes),
// and the named forms "Short Date", "Long Time", "General Date". An empty
// pattern gives the value's text. Null gives "".
QString Format(const Variant& v, const QString& pattern = QString());

QString Left(const QString& s, qsizetype n);   // n < 0 raises 5
QString Right(const QString& s, qsizetype n);  // n < 0 raises 5
// Mid(s, start[, length]): start counts from 1 (start < 1 raises 5); a length
// past the end takes what there is; length < 0 means to the end.
QString Mid(const QString& s, qsizetype start, qsizetype length = -1);
QString Trim(const QString& s);   // blanks only
QString LTrim(const QString& s);
QString RTrim(const QString& s);
QString UCase(const QString& s);
QString LCase(const QString& s);
// InStr(start, s, find): position from 1 of find in s at or after start, 0 when
// absent; an empty find answers start (when start <= Len(s) + 1).
qsizetype InStr(qsizetype start, const QString& s, const QString& find, bool caseInsensitive = false);
inline qsizetype InStr(const QString& s, const QString& find) { return InStr(1, s, find); }
// InStrRev: position of the last occurrence, 0 when absent.
qsizetype InStrRev(const QString& s, const QString& find);
QString Replace(const QString& s, const QString& find, const QString& with);
QString Space(qsizetype n);
// Chr and Asc through Windows-1252.
QString Chr(int code);
int Asc(const QString& s);  // "" raises 5
bool IsNumeric(const Variant& v);
bool IsDate(const Variant& v);
// A text between single quotes with every single quote inside doubled, as the
// system writes values into SQL text.
QString SqlQuoted(const QString& s);

// The general sort order of the database engine, without regard to case:
// letters compare first by their base letter (accents removed, so "é" sorts
// with "e" and "ñ" with "n"), and only texts equal on base letters compare by
// their accents ("e" < "é" < "f"; "n" < "ñ" < "o"). Texts that differ only in
// case compare equal; texts that differ in accents do not.
int compareText(const QString& a, const QString& b);
// The base-letter form used by compareText's first level: lower case, accents
// and other combining marks removed ("Ñandú" -> "nandu").
QString foldForCompare(const QString& s);

}  // namespace base
