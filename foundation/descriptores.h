// Descriptor strings: the comma-separated definitions kept in the profile and
// the settings records (fields, groups, sectors, tabs, columns, registration
// targets).
//
// Items are numbered from the right end: item 1 is the text after the last
// comma, the leftmost item has the number (commas + 1). So a definition can
// gain new items at its left without renumbering the old ones. There is no
// quoting: an item never holds a comma. Items may be empty; the empty string
// is one empty item.
//
// The reader refuses descriptors longer than 255 characters (its positions
// are bytes); the writer does not check that limit. Both raise
// base::RuntimeError and leave their argument untouched, so a caller that
// ignores errors keeps its previous value.
#pragma once

#include <QString>

namespace foundation {

// The longest descriptor LeerDato reads.
inline constexpr int kMaxDescriptor = 255;

// Item n of the descriptor counted from the right. Empty when n is 0, when the
// descriptor has fewer than n items and when the item itself is empty.
// Raises 6 (overflow) when the descriptor is longer than 255 characters or n
// is outside 0..255.
QString LeerDato(const QString& descriptor, int n);

// The descriptor with item n (counted from the right) replaced by valor; every
// other character, commas included, is copied unchanged. valor is inserted as
// it is, so a comma inside it adds items (and renumbers those to its left).
// Replacing item 1 of the empty string gives valor alone.
// Raises 5 (invalid argument) when the descriptor has fewer than n items or n
// is 0, and 6 (overflow) when n is above 255 or the descriptor is longer than
// 32767 characters. Results longer than 255 characters are produced; keeping
// descriptors short is the duty of whoever composes them.
QString CambiarDato(const QString& descriptor, int n, const QString& valor);

// LeerDato for code that treats an unreadable descriptor as one without the
// item: "" where LeerDato would raise.
QString readItem(const QString& descriptor, int n);

// LeerDato with "|" in place of ",": the filter lists of the reports library.
QString LeerCampoBarra(const QString& lista, int n);

}  // namespace foundation
