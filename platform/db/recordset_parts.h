// The pieces the recordset layer's files share: the bounds of its reads,
// the description of a set's columns, the packed copy of a set read whole,
// the sort texts a sorted set keeps, a boundary value of a set read in
// pages, and the prepared statements of Find, of the write path and of a
// read's decoding. Inside platform/db only: the public handle is
// recordset.h, the set itself recordset_rowset.h.
#pragma once

#include "platform/db/database.h"
#include "platform/db/engine.h"
#include "platform/db/recordset.h"
#include "platform/db/sqltranslate.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"

#include <QDataStream>
#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <functional>
#include <array>
#include <atomic>
#include <cstring>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace db::detail {

constexpr qint64 kNullKey = std::numeric_limits<qint64>::min();
constexpr qint64 kCacheMs = 100;
constexpr int kListIds = 64;  // ids per statement of a list fetch
// A single read of rows stays short however wide the rows are: its number
// of rows is bounded by a number of cells (rows times columns).
constexpr size_t kBlockCells = 8192;   // a block of the row cache: 256 rows of 32 columns
constexpr size_t kChunkCells = 32768;  // a chunk of a lazy walk: 1,024 rows of 32 columns
// A lazy set's first page: a few rows of a wide set (a first field or an EOF
// needs one), more of a narrow one (a list of names walks on, and each page
// is a read of its own: the file's lock taken again).
constexpr size_t kFirstPageCells = 48;
// The sort columns a sorted set keeps from its key query: at most this many
// columns, this many bytes of text in all, and entries confirmed against the
// database this many at a time (as a block of the row cache would be read).
constexpr size_t kMostSortTexts = 4;
constexpr qsizetype kSortTextBytes = 64 * 1024 * 1024;
// With columns kept only because the last set read them, a smaller bound:
// past it, the rows' values are read by their ids as without them.
constexpr qsizetype kReadTextBytes = 16 * 1024 * 1024;
constexpr size_t kSortTextWindow = 256;
// Whether rows read at `since` (coarse clock) are older than kCacheMs. The
// clock is read once per row served; its tick is taken off the limit, so no
// row is kept longer than the limit says.
inline bool cacheExpired(qint64 since) {
  return base::coarseMilliseconds() - since > kCacheMs - base::coarseTickMilliseconds();
}
inline size_t rowsFor(size_t cells, size_t columns, size_t least, size_t most) {
  const size_t n = cells / std::max<size_t>(columns, 1);
  return std::clamp(n, least, most);
}
inline std::atomic<quint32> g_serial{1};
// Numbers each filling of a row cache, across every set of the process, so
// a cursor that kept a pointer into a cache can tell whether it still holds.
inline std::atomic<quint64> g_cacheFills{1};

// The statements of a lazy set's pages.
enum PageFlags {
  kPageForward = 1,
  kPageValues = 2,
  kPageAfterFront = 4,   // bounded by the front's last row
  kPageBeforeTail = 8,   // bounded by the tail's first row
  kPageCount = 16,       // count(*) of all the set's rows
  kPageUpToFront = 32,   // count(*) of the rows up to the front's last, inclusive
  kPageFromTail = 64,    // count(*) of the rows from the tail's first, inclusive
};
// A page of values in stored order reads the row id after the select list.
constexpr int kPageExtraColumns = 1;

inline void bindParams(sqlite3_stmt* stmt, const Params& params) {
  const int count = sqlite3_bind_parameter_count(stmt);
  for (int i = 0; i < params.size() && i < count; ++i) bindValue(stmt, i + 1, params[i]);
}

// Counts of deleted entries, for positions from 0 among the live rows.
class Fenwick {
public:
  void reset(const std::vector<uint8_t>& flags) {
    tree_.assign(flags.size() + 1, 0);
    for (size_t i = 0; i < flags.size(); ++i)
      if (flags[i]) add(i);
  }
  void add(size_t i) {
    for (size_t k = i + 1; k < tree_.size(); k += k & (~k + 1)) ++tree_[k];
  }
  // Appends one entry in O(log n): entries only ever grow at the end, so
  // the set's additions never rebuild the counts.
  void push(bool flag) {
    if (tree_.empty()) tree_.push_back(0);
    const size_t k = tree_.size();
    const size_t low = k & (~k + 1);
    tree_.push_back(quint32((flag ? 1 : 0) + before(k - 1) - before(k - low)));
  }
  // Deleted entries among [0, n).
  size_t before(size_t n) const {
    size_t s = 0;
    for (size_t k = qMin(n, tree_.size() - 1); k > 0; k -= k & (~k + 1)) s += tree_[k];
    return s;
  }
  size_t size() const { return tree_.empty() ? 0 : tree_.size() - 1; }

private:
  std::vector<quint32> tree_;
};

struct ColumnInfo {
  QString name;
  QString table;   // the table it comes from (schema spelling), "" when computed
  QString column;
  int keyTable = -1;  // the key table it writes to, -1 when it cannot be written
  DataType type = dbText;
  int size = 0;
  bool untyped = false;
  bool typeKnown = true;
};

struct KeyTable {
  QString name;
  QString ref;
};

// What a statement's columns are, as a set describes them, kept per
// connection by the statement's text while the schema holds.
struct Description {
  std::vector<ColumnInfo> columns;
  QHash<QString, int> byName;
  QHash<QString, int> exactNames;
  // The columns the last set of this statement read, when it closed: a
  // sorted set of the same statement reads their texts with its ids (see
  // RowSet::sortTextsToKeep), as the code will likely read them again.
  mutable std::vector<uint8_t> lastRead;
};

// The texts of the statements the sets of one statement run, in UTF-8: the
// fetch by ids, the remaining ids, the Null check of the order, and the pages
// (by their flags and, for a page of some columns, those columns).
struct SetTexts {
  QByteArray fetch, restKeys, nulls;
  QByteArray storedOrder;  // a set read whole in stored order
  std::map<std::pair<int, QByteArray>, QByteArray> pages;
  // The walks of finds between the sides, by page flags and condition (a
  // few: the conditions' values vary).
  std::map<std::pair<int, QString>, QByteArray> gaps;
  // The write statements of a set that edits or adds (WritePlans): each
  // table's image reading and test, and each UPDATE or INSERT by its table
  // and columns. A window opens a new set on its row for every edit, and
  // each would build the same texts again.
  struct ImageTexts {
    QByteArray read;  // empty: no column of the set comes from that table
    QString test;
    int chunks = 0;
  };
  std::vector<ImageTexts> images;
  bool imagesKnown = false;
  std::map<QByteArray, QByteArray> changes;
};

// A read transaction around several statements, when none is open: one lock
// of the file for them all instead of one per statement.
class ReadTransaction {
public:
  ReadTransaction(DatabaseImpl& db, bool wanted) : db_(db), own_(wanted && db.beginRead()) {}
  ~ReadTransaction() {
    if (own_) db_.endRead();
  }
  ReadTransaction(const ReadTransaction&) = delete;
  ReadTransaction& operator=(const ReadTransaction&) = delete;

private:
  DatabaseImpl& db_;
  bool own_;
};

using Row = std::vector<base::Variant>;

// The rows of a set read whole at open (DISTINCT, grouping, UNION, a
// snapshot), packed: a kind byte per value and its bytes, texts as UTF-8, so
// a copy of many rows takes about what the file takes for them rather than
// a value object and a text object per cell. A row is unpacked when it is
// read; the last few unpacked rows are kept, so a value just read stays
// valid while a clone reads another row.
class PackedRows {
public:
  void clear() {
    blocks_.clear();
    bytes_.clear();
    starts_.clear();
    starts_.shrink_to_fit();
    for (Slot& s : slots_) s.entry = kNone;
  }
  size_t size() const { return starts_.size(); }
  void append(const Row& row) {
    bytes_.resize(0);  // the row is packed here, then copied into a block
    for (const base::Variant& v : row) {
      const base::VarType t = v.type();
      bytes_.append(char(quint8(t)));
      switch (t) {
        case base::VarType::Empty:
        case base::VarType::Null: break;
        case base::VarType::Integer:
        case base::VarType::Long:
        case base::VarType::Byte: putNumber(v.toLong()); break;
        case base::VarType::Boolean: putNumber(v.toBool() ? -1 : 0); break;
        case base::VarType::Currency: putNumber(v.toCurrency().scaled); break;
        case base::VarType::Single:
        case base::VarType::Double:
        case base::VarType::Date: {
          const double d = v.number();
          bytes_.append(reinterpret_cast<const char*>(&d), sizeof d);
          break;
        }
        case base::VarType::String: {
          const QByteArray text = v.stringRef().toUtf8();
          putNumber(text.size());
          bytes_.append(text);
          break;
        }
      }
    }
    // Blocks of a fixed size, never moved: a growing copy would hold twice
    // its size while it grows.
    const qsizetype n = bytes_.size();
    if (blocks_.empty() || blocks_.back().size() + n > blocks_.back().capacity()) {
      blocks_.emplace_back();
      blocks_.back().reserve(qMax(kBlockBytes, n));
    }
    QByteArray& block = blocks_.back();
    starts_.push_back((quint64(blocks_.size() - 1) << 32) | quint64(block.size()));
    block.append(bytes_);
  }
  const Row& at(size_t e, size_t width) {
    for (Slot& s : slots_)
      if (s.entry == e) return s.row;
    Slot& s = slots_[next_];
    next_ = (next_ + 1) % slots_.size();
    s.entry = e;
    s.row.resize(width);
    const char* p = blocks_[size_t(starts_[e] >> 32)].constData() + (starts_[e] & 0xffffffffu);
    for (size_t i = 0; i < width; ++i) {
      const auto t = base::VarType(quint8(*p++));
      base::Variant& out = s.row[i];
      switch (t) {
        case base::VarType::Empty: out = base::Variant(); break;
        case base::VarType::Null: out = base::Variant::null(); break;
        case base::VarType::Integer: out = base::Variant(qint16(getNumber(p))); break;
        case base::VarType::Long: out = base::Variant(qint32(getNumber(p))); break;
        case base::VarType::Byte: out = base::Variant(quint8(getNumber(p))); break;
        case base::VarType::Boolean: out = base::Variant(getNumber(p) != 0); break;
        case base::VarType::Currency: out = base::Variant(base::Currency{getNumber(p)}); break;
        case base::VarType::Single:
        case base::VarType::Double:
        case base::VarType::Date: {
          double d;
          std::memcpy(&d, p, sizeof d);
          p += sizeof d;
          out = t == base::VarType::Date     ? base::Variant(base::Date(d))
                : t == base::VarType::Single ? base::Variant(float(d))
                                             : base::Variant(d);
          break;
        }
        case base::VarType::String: {
          const qint64 n = getNumber(p);
          out = base::Variant(QString::fromUtf8(p, qsizetype(n)));
          p += n;
          break;
        }
      }
    }
    return s.row;
  }

private:
  static constexpr size_t kNone = std::numeric_limits<size_t>::max();
  static constexpr qsizetype kBlockBytes = 256 * 1024;
  // Numbers in 7-bit groups, the sign folded into the lowest bit.
  void putNumber(qint64 v) {
    quint64 u = (quint64(v) << 1) ^ quint64(v >> 63);
    while (u >= 0x80) {
      bytes_.append(char(u | 0x80));
      u >>= 7;
    }
    bytes_.append(char(u));
  }
  static qint64 getNumber(const char*& p) {
    quint64 u = 0;
    for (int shift = 0;; shift += 7) {
      const quint8 b = quint8(*p++);
      u |= quint64(b & 0x7f) << shift;
      if (!(b & 0x80)) break;
    }
    return qint64(u >> 1) ^ -qint64(u & 1);
  }
  struct Slot {
    size_t entry = kNone;
    Row row;
  };
  std::vector<QByteArray> blocks_;
  QByteArray bytes_;               // the row being packed
  std::vector<quint64> starts_;    // per row: its block, and where it starts there
  std::array<Slot, 4> slots_{};
  size_t next_ = 0;
};

// The last text a column gave, as stored, and its value: a text equal to it
// shares that value, since columns repeat ("Central", "?") and a new text
// costs an allocation.
struct TextMemo {
  QByteArray bytes;
  base::Variant value;
  // Makes value the text's; false when it was already.
  bool take(const char* text, qsizetype size) {
    if (value.isString() && bytes.size() == size && std::memcmp(bytes.constData(), text, size_t(size)) == 0)
      return false;
    value = base::Variant(QString::fromUtf8(text, size));
    bytes.resize(size);  // keeps its room: no allocation for texts no longer than before
    std::memcpy(bytes.data(), text, size_t(size));
    return true;
  }
};

// The texts of a sorted set's sort columns, as its key query read them with
// the ids: per entry and column the stored bytes (UTF-8), Null, or nothing
// (a value that is not a text, left to the row's own read).
struct SortTexts {
  enum Kind : uint8_t { Text, Null, Absent };
  std::vector<int> position;  // per column of the set, its place here or -1
  size_t width = 0;           // columns kept
  size_t entries = 0;         // entries kept, from the first
  std::vector<quint32> starts;  // per cell, where its bytes start; one more at the end
  std::vector<uint8_t> kinds;   // per cell
  QByteArray bytes;
  bool full = false;
  qsizetype limit = kSortTextBytes;
  // The database as the key query saw it.
  quint64 epoch = 0;
  qint64 version = 0;
  // The entries last confirmed unchanged, and when.
  size_t windowStart = 0, windowEnd = 0;
  qint64 windowMs = 0;  // coarse clock
  qint64 lastEntry = -1;
  // Per column kept, the value served last.
  struct Served {
    qint64 entry = -1;
    TextMemo text;
  };
  std::vector<Served> served;

  void add(sqlite3_stmt* st, const std::vector<int>& from) {
    if (full) return;
    if (bytes.size() > limit) {
      full = true;
      return;
    }
    for (const int col : from) {
      starts.push_back(quint32(bytes.size()));
      const int kind = sqlite3_column_type(st, col);
      if (kind == SQLITE_NULL) {
        kinds.push_back(Null);
      } else if (kind == SQLITE_BLOB || kind == SQLITE_FLOAT) {
        // A number's text is made by the row's own read, not the engine's.
        kinds.push_back(Absent);
      } else {
        const char* text = reinterpret_cast<const char*>(sqlite3_column_text(st, col));
        bytes.append(text, sqlite3_column_bytes(st, col));
        kinds.push_back(Text);
      }
    }
    ++entries;
  }
  const base::Variant& value(size_t e, size_t j) {
    Served& s = served[j];
    if (s.entry == qint64(e)) return s.text.value;
    s.entry = qint64(e);
    const size_t cell = e * width + j;
    if (kinds[cell] == Null) s.text.value = base::Variant::null();
    else s.text.take(bytes.constData() + starts[cell], qsizetype(starts[cell + 1] - starts[cell]));
    return s.text.value;
  }
};

// A value of a lazy set's order column at a boundary row, kept to bind.
struct KeyValue {
  int type = SQLITE_NULL;
  qint64 integer = 0;
  double real = 0;
  QByteArray bytes;
  void take(sqlite3_stmt* st, int col) {
    type = sqlite3_column_type(st, col);
    if (type == SQLITE_INTEGER) {
      integer = sqlite3_column_int64(st, col);
    } else if (type == SQLITE_FLOAT) {
      real = sqlite3_column_double(st, col);
    } else if (type != SQLITE_NULL) {
      const void* b = type == SQLITE_TEXT ? static_cast<const void*>(sqlite3_column_text(st, col)) : sqlite3_column_blob(st, col);
      const int n = sqlite3_column_bytes(st, col);
      bytes.resize(n);  // keeps its room
      if (n > 0) std::memcpy(bytes.data(), b, size_t(n));
    }
  }
  void bind(sqlite3_stmt* st, int index) const {
    switch (type) {
      case SQLITE_INTEGER: sqlite3_bind_int64(st, index, integer); break;
      case SQLITE_FLOAT: sqlite3_bind_double(st, index, real); break;
      case SQLITE_TEXT: sqlite3_bind_text(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
      case SQLITE_BLOB: sqlite3_bind_blob(st, index, bytes.constData(), int(bytes.size()), SQLITE_TRANSIENT); break;
      default: sqlite3_bind_null(st, index); break;
    }
  }
};

// How a Find tests rows, prepared once per condition and direction.
//  - Copy: a materialized set's temp copy, read by entry number from the
//    start entry on, stopping at the first match.
//  - Scan: one table in stored order, whose ids rise with the entries. The
//    table is stepped in rowid order from the start entry's row with the
//    condition, each match looked up among the ids (a row that is not in the
//    set is passed over). Past the ids read so far, one statement reads the
//    set's next ids (vel_step) up to the first match and stops there. Either
//    way the walk costs what the distance to the match costs.
//  - Probe: any other keyed set. Each entry from the start entry on is
//    tested by its ids (a lookup per entry) until one matches.
struct FindStatement {
  enum class Kind { Copy, Scan, Probe } kind = Kind::Probe;
  Statement st;
  Statement next;      // Scan, forward: the ids not read yet, up to the first match
  QString stText;      // Scan, forward: st, prepared when first needed (a fresh set needs only next)
  int findFirst = 1;   // number of the condition's first marker
  int findCount = 0;   // markers of the condition
  int bound = 0;       // the marker of the start row (Copy, Scan) or first id (Probe)
  // Probe on a set read in pages through an index: the rows between its two
  // sides are walked by one statement in the set's order (a page statement
  // that also answers the condition), by the page's bounds; the condition's
  // markers follow the page's (gapFirst).
  QString gapCond;     // empty: not tried yet; "-": the condition cannot be asked so
  int gapFirst = 0;
  std::map<int, std::unique_ptr<Statement>> gaps;  // by page flags
};

// The write path's statements of one set, prepared when first needed and
// kept: per key table the read of the image of its row (the set's columns of
// that table, through vel_rowimage) that Edit takes and Update compares, and
// one UPDATE or INSERT per table and set of changed columns, so a change of
// two fields of a wide row binds two values and builds no text.
struct WritePlans {
  struct Image {
    std::unique_ptr<Statement> read;  // null: no column of the set comes from that table
    QString test;                     // " AND vel_rowimage(...) IS ?n ...", markers from 1
    int chunks = 0;
  };
  std::vector<Image> images;
  std::map<QByteArray, std::unique_ptr<Statement>> changes;
};

// How one read decodes each row's columns, worked out once for the read
// from the columns the code has asked for, so that each row visits only the
// columns it decodes. The cells a plan does not visit stay Empty.
struct ColumnPlan {
  enum Mode : uint8_t {
    Text,      // a text column, decoded (a text equal to the column's last shares it)
    Other,     // any other column, decoded as its type
    NullOnly,  // asked only whether it is Null: Null, or Empty for a value
    Probe,     // asked only for texts holding some characters: those decoded, Null, or Empty
  };
  struct Step {
    int column;  // the set's column
    int place;   // its place in the statement
    Mode mode;
  };
  std::vector<Step> steps;
  std::vector<uint8_t> visited;  // per column of the set
  bool all = false;              // every column decoded
};

}  // namespace db::detail
