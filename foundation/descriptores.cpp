// Item access on descriptor strings; see descriptores.h for the numbering.
#include "foundation/descriptores.h"

#include "platform/base/errors.h"

namespace foundation {
namespace {

// Item n from the right with the given separator. Walks leftwards from the
// end: each pass takes the characters after the last separator at or before
// position p, then continues before that separator.
QString readItem(const QString& s, int n, QChar separator) {
  if (s.size() > kMaxDescriptor || n < 0 || n > 255) base::raise(6);
  qsizetype p = s.size();  // 1-based end of the unread characters; 0 when none are left
  QString item;
  for (int pass = 0; pass < n; ++pass) {
    if (p == 0) {
      item.clear();
      continue;
    }
    const qsizetype c = s.lastIndexOf(separator, p - 1) + 1;  // 1-based, 0 when none
    item = s.mid(c, p - c);
    p = c > 0 ? c - 1 : 0;
  }
  return item;
}

}  // namespace

QString LeerDato(const QString& descriptor, int n) { return readItem(descriptor, n, QLatin1Char(',')); }

QString LeerCampoBarra(const QString& lista, int n) { return readItem(lista, n, QLatin1Char('|')); }

QString CambiarDato(const QString& descriptor, int n, const QString& valor) {
  if (n > 255 || n < 0 || descriptor.size() > 32767) base::raise(6);
  // With n = 0 the walk below never moves and the result would be the
  // descriptor twice around the value: refuse it like a missing item.
  if (n == 0) base::raise(5);
  const qsizetype len = descriptor.size();
  qsizetype p = len;  // ends one before the separator that opens the item
  qsizetype d = 0;    // 1-based end of the item
  for (int pass = 0; pass < n; ++pass) {
    d = p;
    if (p > 0) p = descriptor.lastIndexOf(QLatin1Char(','), p - 1) + 1;
    p = p - 1;
  }
  // Fewer items than n: the kept prefix would have a negative length.
  if (p + 1 < 0) base::raise(5);
  return descriptor.left(p + 1) + valor + descriptor.right(len - d);
}

QString readItem(const QString& descriptor, int n) {
  base::ErrorTrap trap;
  return trap.value([&] { return LeerDato(descriptor, n); }, QString());
}

}  // namespace foundation
