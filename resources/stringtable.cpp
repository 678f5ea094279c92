// The compiled-in string table: parsed once, then shared read-only.
#include "resources/stringtable.h"

#include <QStringDecoder>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>

namespace resources {
namespace detail {
// Turns the embedded bytes into a hash from id to text and answers look-ups from it. The first
// call that needs the hash runs the parser over the whole data; later calls reuse the result. The
// parser works line by line on views of the data, undoing escapes on the raw bytes before decoding
// them as UTF-8.
extern const char kStringTableText[];
extern const std::size_t kStringTableSize;
}  // namespace detail

namespace {

bool unescape(QByteArrayView raw, QByteArray& out) {
  out.clear();
  out.reserve(raw.size());
  for (qsizetype i = 0; i < raw.size(); ++i) {
    const char c = raw[i];
    if (c != '\\') {
      out.append(c);
      continue;
    }
    // Steps onto the character after the backslash; a backslash that ends the text has none and is
    // refused.
    if (++i == raw.size()) return false;
    switch (raw[i]) {
      case '\\': out.append('\\'); break;
      case 'n': out.append('\n'); break;
      case 'r': out.append('\r'); break;
      case 't': out.append('\t'); break;
      default: return false;
    }
  }
  return true;
}

const QHash<int, QString>& table() {
  // A local static is initialised once even when threads race here, and nothing changes the hash
  // afterwards, which keeps the pointers given out by stringTableText valid.
  static const QHash<int, QString> parsed = [] {
    QHash<int, QString> t;
    QString error;
    // The data is checked by the tests; should it ever be broken, the texts
    // before the bad line still serve and the rest read as missing.
    if (!parseStringTable(stringTableData(), t, &error))
      qWarning("string table: %s", qPrintable(error));
    return t;
  }();
  return parsed;
}

}  // namespace

QByteArrayView stringTableData() {
  return QByteArrayView(detail::kStringTableText, qsizetype(detail::kStringTableSize));
}

bool parseStringTable(QByteArrayView data, QHash<int, QString>& out, QString* error) {
  out.clear();
  auto fail = [error](int line, const char* why) {
    if (error) *error = QStringLiteral("line %1: %2").arg(line).arg(QLatin1String(why));
    return false;
  };
  int lineNumber = 0;
  qsizetype pos = 0;
  QByteArray text;
  while (pos < data.size()) {
    ++lineNumber;
    qsizetype end = data.indexOf('\n', pos);
    // A last line without a line feed runs to the end of the data; pos then passes the size and
    // the loop ends.
    if (end < 0) end = data.size();
    QByteArrayView line = data.sliced(pos, end - pos);
    pos = end + 1;
    if (line.endsWith('\r')) line.chop(1);
    if (line.isEmpty() || line.startsWith('#')) continue;

    const qsizetype tab = line.indexOf('\t');
    // Refuses both a missing tab (-1) and an empty id (0). With "200", a tab and "Hola", tab is 3
    // and the text starts at 4; later tabs stay in the text.
    if (tab <= 0) return fail(lineNumber, "no id and tab");
    const QByteArrayView idText = line.first(tab);
    // toInt alone would also accept a sign or surrounding blanks; a number too large for int is
    // left for its ok flag.
    if (!std::all_of(idText.begin(), idText.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return fail(lineNumber, "the id is not a number");
    bool ok = false;
    const int id = idText.toInt(&ok);
    if (!ok || id <= 0) return fail(lineNumber, "the id is not a positive number");
    if (out.contains(id)) return fail(lineNumber, "the id appears twice");
    if (!unescape(line.sliced(tab + 1), text)) return fail(lineNumber, "unknown escape");
    QStringDecoder decoder(QStringDecoder::Utf8);
    QString value = decoder.decode(text);
    if (decoder.hasError()) return fail(lineNumber, "invalid UTF-8");
    out.insert(id, value);
  }
  return true;
}

const QString* stringTableText(int id) {
  const QHash<int, QString>& t = table();
  auto it = t.constFind(id);
  return it == t.constEnd() ? nullptr : &it.value();
}

QList<int> stringTableIds() {
  QList<int> ids = table().keys();
  std::sort(ids.begin(), ids.end());
  return ids;
}

}  // namespace resources
