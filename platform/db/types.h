// Constants of the database engine layer, with the numbers the system's code
// and its record files know (field types, recordset types, edit modes,
// attributes), and the safe form for Like patterns.
#pragma once

#include "platform/base/variant.h"

#include <QList>
#include <QString>

namespace db {

// Field data types. A field reads back with the type it was created with,
// also after the file is reopened (the type is kept in the file's schema).
enum DataType : int {
  dbBoolean = 1,    // stored -1 / 0, read as a Boolean variant
  dbByte = 2,
  dbInteger = 3,    // 16-bit
  dbLong = 4,       // 32-bit
  dbCurrency = 5,
  dbSingle = 6,
  dbDouble = 7,
  dbDate = 8,       // the 8-byte day number
  dbLongBinary = 11,
  dbText = 10,      // at most Size characters (255 when created without a size)
  dbMemo = 12,
  dbNumeric = 19,   // read back from files made elsewhere
  dbDecimal = 20,
};

enum RecordsetType : int {
  dbOpenTable = 1,     // a whole table in its stored order; exact RecordCount
  dbOpenDynaset = 2,   // updatable where its rows come from tables
  dbOpenSnapshot = 4,  // a read-only copy taken at open
};

enum EditModeEnum : int {
  dbEditNone = 0,
  dbEditInProgress = 1,  // after Edit
  dbEditAdd = 2,         // after AddNew
};

// TableDef attributes: non-zero for the engine's own tables.
constexpr qint64 dbSystemObject = qint64(0x80000002);

// Values bound to the "?" markers of a statement, in order.
using Params = QList<base::Variant>;

// A Like pattern that matches exactly the given text and nothing else:
// every pattern character (* ? # [) is put between brackets, so a company
// named "A*" matches only "A*", never "AB". The result is a pattern, not a
// quoted literal: bind it as a parameter, or quote it with base::SqlQuoted.
QString LikeLiteral(const QString& text);

// The prefix range of the collation VELNARIS, for reading the texts that
// start with a prefix through an index instead of testing every row. Every
// text whose start equals prefix with case and accents aside (ñ stays a
// letter of its own) sorts at or after `from` and before `to`; texts outside
// the range cannot start so. The range may hold a few more texts (an accented
// form of the prefix itself, "peñ..." for "pen" never): it narrows a search,
// the search's own test still decides. `bounded` is false when there is no
// range to give (an empty prefix): then every text qualifies.
struct PrefixRange {
  QString from;
  QString to;
  bool bounded = false;
};
PrefixRange CollationPrefixRange(const QString& prefix);

// Compares two texts as the collation VELNARIS orders them (the order of an
// ORDER BY on a Text field): negative, 0 or positive.
int CollationCompare(const QString& a, const QString& b);

}  // namespace db
