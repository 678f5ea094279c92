// Windows-1252 both ways, with our own table.
#include "platform/base/cp1252.h"

#include <QHash>

namespace base {

namespace {

// Characters of bytes 0x80..0x9F. The five bytes the code page leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) map onto the C1 control of the same value.
constexpr char16_t kHigh[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char>& reverseHigh() {
  static const QHash<char16_t, char> table = [] {
    QHash<char16_t, char> t;
    for (int i = 0; i < 32; ++i) t.insert(kHigh[i], char(0x80 + i));
    return t;
  }();
  return table;
}

}  // namespace

char cp1252Byte(QChar c) {
  const char16_t u = c.unicode();
  if (u < 0x80 || (u >= 0xA0 && u <= 0xFF)) return char(u);
  auto it = reverseHigh().find(u);
  return it == reverseHigh().end() ? '?' : it.value();
}

QByteArray toCp1252(const QString& text) {
  QByteArray out;
  out.resize(text.size());
  for (qsizetype i = 0; i < text.size(); ++i) out[i] = cp1252Byte(text[i]);
  return out;
}

QString fromCp1252(const char* data, qsizetype size) {
  QString out;
  out.resize(size);
  for (qsizetype i = 0; i < size; ++i) {
    const unsigned char b = static_cast<unsigned char>(data[i]);
    out[i] = (b >= 0x80 && b < 0xA0) ? QChar(kHigh[b - 0x80]) : QChar(char16_t(b));
  }
  return out;
}

QString fromCp1252(const QByteArray& bytes) { return fromCp1252(bytes.constData(), bytes.size()); }

}  // namespace base
