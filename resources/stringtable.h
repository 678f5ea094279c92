// The string table: every text of the program's windows and messages that is
// not a literal of the code, and every description a raise gives in the
// program's own words, under a numeric id (200 to 3910), all in Spanish.
//
// The data lives in resources/strings.tsv, one text a line: the id, a tab and
// the text, blanks included; "\\", "\n", "\r" and "\t" stand for a backslash,
// a line feed, a carriage return and a tab; lines that are empty or begin with
// "#" are ignored. It is compiled into the program and read once, on the
// first look-up, so look-ups are cheap and never touch the disk.
#pragma once

#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>

namespace resources {

// The text stored under id, or nullptr when the table has none. The pointer
// stays valid for the life of the program.
const QString* stringTableText(int id);

// Every id of the table in ascending order.
QList<int> stringTableIds();

// Reads text in the format above into out (which is cleared first). Answers
// false at the first line that is malformed (no tab, an id that is not a
// positive number, an unknown escape, invalid UTF-8) or repeats an id, and
// then describes it in error with its line number.
bool parseStringTable(QByteArrayView data, QHash<int, QString>& out, QString* error = nullptr);

// The table's text as compiled in (the content of strings.tsv).
QByteArrayView stringTableData();

}  // namespace resources
