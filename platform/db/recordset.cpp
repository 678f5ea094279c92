// Recordsets.
//
// A keyed set (dynaset or table) has a key query that yields the rowids of
// its tables for every matching row in order. An ordered or joined set
// prepares it at open (a statement that cannot run fails there) and checks
// with a cheap probe, without the order, whether any row matches; it runs the
// key query to its end, and so sorts, only when its ids are first needed (a
// move, a count, a field's value, a Find, a bookmark, a change). Rows added
// by others between the open and that moment may then belong to the set, as
// a key set filling after its open would take them; when the rows the probe
// saw are all gone by then, the set has one entry, deleted, where its first
// row stood. The key query finishes once run, so no lock is held between
// calls. A set of one table without an order, or ordered by one column an
// index serves (rowid breaking ties), reads its rowids in that order a page
// at a time with the rows' values, as the cursor moves on: forward from the
// first row (all of them for AddNew, those up to its match for a Find), and
// for MoveLast or FindLast backward from the last row, each side's pages
// bounded by the other side's first row (see kTailEnd); the rows between
// are counted only when a count or a position needs them. Once the code has
// read some fields, pages and blocks read only the columns it has asked for.
// The values of a row are read by a fetch statement (the select list over the same FROM, chosen by those rowids) when
// a field is read; rows are fetched in small blocks inside one read
// transaction and kept for 100 ms or until any write of this process.
// A query that cannot be keyed (DISTINCT, grouping, UNION, a subquery in
// FROM) and every snapshot is read whole at open into memory, packed.
//
// Rows are entries of the set, never removed: a deletion marks its entry, and
// AddNew appends one. Bookmarks are entry numbers with the set's serial.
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
#include <string>
#include <string_view>

namespace db::detail {

namespace {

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
bool cacheExpired(qint64 since) {
  return base::coarseMilliseconds() - since > kCacheMs - base::coarseTickMilliseconds();
}
size_t rowsFor(size_t cells, size_t columns, size_t least, size_t most) {
  const size_t n = cells / std::max<size_t>(columns, 1);
  return std::clamp(n, least, most);
}
std::atomic<quint32> g_serial{1};
// Numbers each filling of a row cache, across every set of the process, so
// a cursor that kept a pointer into a cache can tell whether it still holds.
std::atomic<quint64> g_cacheFills{1};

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


void bindParams(sqlite3_stmt* stmt, const Params& params) {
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

}  // namespace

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
  std::map<std::pair<int, QByteArray>, QByteArray> pages;
  // The walks of finds between the sides, by page flags and condition (a
  // few: the conditions' values vary).
  std::map<std::pair<int, QString>, QByteArray> gaps;
};

namespace {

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

}  // namespace

// True when every column of the result comes from that one table (no
// expression, no column of another joined table).
bool onlyColumnsOf(const std::vector<ColumnInfo>& columns, const QString& table) {
  for (const ColumnInfo& c : columns)
    if (c.table.isEmpty() || c.table.compare(table, Qt::CaseInsensitive) != 0) return false;
  return !columns.empty();
}

using Row = std::vector<base::Variant>;

// The names an ORDER BY text mentions (identifiers, quoted or not), without
// its string literals.
QStringList namesIn(const QString& text) {
  QStringList out;
  const qsizetype n = text.size();
  for (qsizetype i = 0; i < n;) {
    const QChar ch = text[i];
    if (ch == QLatin1Char('\'')) {
      for (++i; i < n; ++i) {
        if (text[i] != QLatin1Char('\'')) continue;
        if (i + 1 < n && text[i + 1] == QLatin1Char('\'')) ++i;
        else break;
      }
      ++i;
    } else if (ch == QLatin1Char('"') || ch == QLatin1Char('[') || ch == QLatin1Char('`')) {
      const QChar close = ch == QLatin1Char('[') ? QLatin1Char(']') : ch;
      QString name;
      for (++i; i < n; ++i) {
        if (text[i] != close) {
          name += text[i];
        } else if (i + 1 < n && text[i + 1] == close && close != QLatin1Char(']')) {
          name += close;
          ++i;
        } else {
          break;
        }
      }
      ++i;
      out << name;
    } else if (ch.isLetterOrNumber() || ch == QLatin1Char('_')) {
      const qsizetype start = i;
      while (i < n && (text[i].isLetterOrNumber() || text[i] == QLatin1Char('_'))) ++i;
      if (!ch.isDigit()) out << text.mid(start, i - start);
    } else {
      ++i;
    }
  }
  return out;
}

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
      } else if (kind == SQLITE_BLOB) {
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

class RowSet : public Closable {
public:
  ~RowSet() override { closeNow(); }

  std::shared_ptr<DatabaseImpl> db;
  QString source;
  RecordsetType type = dbOpenDynaset;
  Params params;
  sql::Translation tr;
  bool keyed = false;
  bool updatable = false;
  bool open = true;
  quint32 serial = 0;
  std::vector<ColumnInfo> columns;
  QHash<QString, int> byName;      // lower-case names
  QHash<QString, int> exactNames;  // names as spelt, looked up first
  std::vector<KeyTable> keyTables;

  // A set walked once (Database::ReadRows): each row goes to visit, never
  // into data; visited counts them.
  const std::function<bool(const std::vector<base::Variant>&)>* visit = nullptr;
  size_t visited = 0;
  std::vector<DataType>* visitTypes = nullptr;  // set before the first visit
  void giveTypes() {
    if (!visitTypes) return;
    visitTypes->clear();
    for (const ColumnInfo& c : columns) visitTypes->push_back(c.type);
  }

  // Entries.
  std::vector<qint64> keys;  // keyTables.size() per entry
  PackedRows data;           // materialized sets
  size_t count = 0;          // entries, deleted included
  size_t original = 0;       // entries the query gave
  std::vector<uint8_t> deleted;
  size_t deletedCount = 0;
  Fenwick fenwick;
  bool fenwickValid = false;
  long reached = -1;

  // Fetching keyed rows.
  Statement fetch;
  Statement rangeFetch;       // one table: the rows of a rowid range at once
  Statement listFetch;        // one key table: the rows of a list of rowids at once
  QString rowFrom;            // what fetch, rangeFetch and listFetch read rows from
  bool rangeTried = false;
  bool listTried = false;
  std::vector<uint8_t> read;  // columns the code has read
  // Columns the code has only asked whether they are Null, and the first
  // block that records that of them (a cell then reads Null, or stays Empty
  // for a value not decoded).
  std::vector<uint8_t> nullOnly;
  std::vector<size_t> nullOnlyFrom;
  // Text columns the code has only asked for texts holding some characters
  // (ValueRefIfHolds), those characters, and the first block that decodes
  // only such texts of them (the other cells read Null or stay Empty).
  std::vector<QByteArray> probeChars;
  std::vector<size_t> probeFrom;
  // Per column, the last text read (as stored) and its value.
  struct LastText : TextMemo {
    int misses = 0;  // texts in a row that differed from the one before
    int plain = 0;   // texts still to decode without comparing
  };
  std::vector<LastText> lastTexts;
  size_t blocksFetched = 0;
  std::map<QString, std::unique_ptr<Statement>> writes;  // INSERT/UPDATE/DELETE, prepared once
  std::unique_ptr<WritePlans> plans;
  std::map<QString, std::unique_ptr<FindStatement>> finds;  // by direction and condition
  size_t cacheStart = 0;
  std::vector<Row> cacheRows;
  // Moves on whenever the cache's rows may move or be replaced (see
  // RecordsetImpl::servedRow).
  quint64 cacheFill = 0;
  void cacheChanged() { cacheFill = g_cacheFills.fetch_add(1, std::memory_order_relaxed); }
  std::vector<uint8_t> cacheGone;
  quint64 cacheEpoch = 0;
  qint64 cacheMs = 0;  // when the cached rows were read, coarse clock
  size_t blockSize = 8;
  qint64 lastFetched = -2;
  qint64 lastServed = -1;
  // One table in stored order: ids are read in chunks as the walk needs them,
  // with the rows' values, instead of all at open.
  bool lazy = false;
  bool complete = true;
  qint64 lastKey = kNullKey;
  size_t chunkSize = 64;
  size_t maxChunk() const { return rowsFor(kChunkCells, columns.size(), 16, 1024); }
  Statement restKeys;
  // A lazy set reads its entries in pages through an order SQLite serves
  // without sorting: the stored order, or one column an index serves
  // (pageKey, rowid breaking ties; pageDesc for a descending order). Pages
  // are read forward from the first row and, once the end is asked for
  // (MoveLast, FindLast), backward from the last: those entries (the tail)
  // are numbered down from kTailEnd, and the rows the set adds while it has
  // a tail are numbered up from there. Each side's pages stop at the other
  // side's boundary row, so when a page comes back short the two sides meet
  // and the set is complete; the rows between them (the gap) are counted
  // only when a count or a position needs them.
  static constexpr size_t kTailEnd = size_t(1) << 31;
  QString pageKey;   // the order column as the statement names it; empty: stored order
  bool pageDesc = false;
  std::vector<qint64> tailKeys;  // reversed: [j] is entry kTailEnd - 1 - j
  std::vector<uint8_t> tailDeleted;
  std::vector<qint64> addKeys;  // [i] is entry kTailEnd + i
  std::vector<uint8_t> addDeleted;
  // The first page from the end is the last row alone: MoveLast needs no
  // more, a walk back doubles its pages.
  size_t tailChunk = 1;
  // The boundary rows: the front's last (lastKey) and the tail's first, with
  // their order column's values.
  qint64 tailKey = kNullKey;
  KeyValue frontValue, tailValue;
  bool reachedEnd = false;  // the cursor has stood in the tail
  // The gap's rows, counted for the sides' sizes as they were then.
  qint64 gapRows = -1;
  size_t gapFront = 0, gapTail = 0;
  std::map<int, std::unique_ptr<Statement>> pages;  // by pageFlags
  std::map<std::pair<int, QByteArray>, std::unique_ptr<Statement>> narrowPages;  // by pageFlags and columns
  bool tailMode() const { return !tailKeys.empty(); }
  size_t tailStart() const { return kTailEnd - tailKeys.size(); }
  size_t tailEnd() const { return kTailEnd + addKeys.size(); }
  bool validEntry(size_t e) const { return e < count || (tailMode() && e >= tailStart() && e < tailEnd()); }
  qint64 keyOf(size_t e, size_t k = 0) const {
    if (e < count) return keys[e * width() + k];
    if (e < kTailEnd) return tailKeys[kTailEnd - 1 - e];
    return addKeys[e - kTailEnd];
  }
  uint8_t& deletedFlag(size_t e) {
    if (e < count) return deleted[e];
    if (e < kTailEnd) return tailDeleted[kTailEnd - 1 - e];
    return addDeleted[e - kTailEnd];
  }
  // The entries before the first / after the last one this side holds.
  void segmentOf(size_t e, size_t* lo, size_t* hi) const {
    if (e < count) {
      *lo = 0;
      *hi = count;
    } else if (e < kTailEnd) {
      *lo = tailStart();
      *hi = kTailEnd;
    } else {
      *lo = kTailEnd;
      *hi = tailEnd();
    }
  }
  // Entries in order, reading pages as needed; -1 past either end (e = -1:
  // the first entry / the last).
  qint64 nextEntry(qint64 e);
  qint64 prevEntry(qint64 e);
  qint64 lastEntry();
  // Reads one page forward (after the front) or backward (before the tail);
  // most < 0: every row up to the other side. values: with the rows' values,
  // which become the row cache. Answers the entries read.
  size_t readPage(bool forward, qint64 most, bool values);
  // list: the select list of a narrow page (see narrowList), keyed by mask.
  Statement& pageStatement(int flags, const QString* list = nullptr, const QByteArray* mask = nullptr);
  // An order of one column of the table, in one direction, that an index
  // serves without a sort and that holds no Null (the boundaries' row
  // comparisons would pass Nulls over): sets pageKey and pageDesc.
  bool choosePageKey();
  // One table read without an order or a grouping: its rows come in stored
  // order, whatever index SQLite would rather read them through.
  bool storedOrderApplies() const;
  qint64 gapCount();
  void clearTail();
  // Live entries of the tail and the additions before entry e (e in them).
  size_t tailLiveBefore(size_t e);
  // An ordered or joined set: the key query prepared at open, run when the
  // ids are first needed; the ids start at keyOffset in its columns.
  Statement keyQuery;
  int keyOffset = 0;
  // The key query is held only until it has run.
  bool keysPending() const { return bool(keyQuery); }
  void needKeys() {
    if (keysPending()) runKeyQuery(true);
  }
  // afterProbe: a cursor already stands on the first entry.
  void runKeyQuery(bool afterProbe);
  // The sort columns' texts the key query reads with the ids (the sort has
  // them at hand): while nothing has written to the database since, they are
  // the rows' values as they are now, so a walk that reads only them (a list
  // by name) reads no row again by its id. Whether the database is unchanged
  // is asked as a block of the row cache would be read again: every
  // kSortTextWindow entries and after kCacheMs.
  std::vector<int> sortTextColumns;  // planned at open: columns
  bool sortTextsRead = false;        // some of them kept because the last set read them
  std::shared_ptr<const Description> description;  // of the statement, kept by its text
  std::vector<int> sortTextFrom;     // their places in the key query's results
  std::unique_ptr<SortTexts> sortTexts;
  Statement versionQuery;
  std::vector<int> sortTextsToKeep();
  qint64 dataVersion();
  // The kept text of column i at entry e, or null: read the row.
  const base::Variant* sortText(size_t e, int i);
  // Names asked for as literals: pointer, column.
  struct Literal {
    const char* name = nullptr;
    QByteArray bytes;  // the text it pointed to
    int index = -1;
  };
  std::array<Literal, 8> literals{};
  int nextLiteral = 0;

  QStringList usedTables;
  QString tempTable;
  bool keysRising = true;    // one table in stored order: ids rise with the entries

  void closeNow() override {
    if (!open) return;
    open = false;
    // What this set read, for the next set of the same statement.
    if (description && description->columns.size() == read.size() &&
        std::find(read.begin(), read.end(), 1) != read.end())
      description->lastRead = read;
    // The statements go back to the connection, for the next set that runs them.
    for (Statement* st : {&fetch, &rangeFetch, &listFetch, &restKeys, &keyQuery, &versionQuery}) db->recycle(*st);
    for (auto& page : pages) db->recycle(*page.second);
    for (auto& page : narrowPages) db->recycle(*page.second);
    narrowPages.clear();
    for (auto& l : narrowLists) db->recycle(*l.second);
    narrowLists.clear();
    for (auto& f : finds) {
      db->recycle(f.second->st);
      db->recycle(f.second->next);
      for (auto& gap : f.second->gaps) db->recycle(*gap.second);
    }
    pages.clear();
    clearTail();
    sortTexts.reset();
    finds.clear();
    writes.clear();
    plans.reset();
    if (!tempTable.isEmpty() && db) {
      try {
        if (sqlite3* h = db->handle()) exec(h, QStringLiteral("DROP TABLE IF EXISTS temp.%1").arg(sql::quoteName(tempTable)), Context::Query);
      } catch (const base::RuntimeError&) {
        // The connection is going anyway.
      }
    }
    for (const QString& t : usedTables) useTable(db->host, t, -1);
    usedTables.clear();
    data.clear();
    keys.clear();
    cacheRows.clear();
    lastTexts.clear();
  }

  // The columns a block decodes: all of them for the first block, or while
  // the code has asked for none (a move to the end reads a page before any
  // field is read); then only those read so far (null: all).
  const std::vector<uint8_t>* decodedColumns() const {
    if (blocksFetched == 0) return nullptr;
    const auto asked = [](const auto& flags) {
      return std::any_of(flags.begin(), flags.end(), [](const auto& f) { return !f.isEmpty(); });
    };
    if (std::find(read.begin(), read.end(), 1) == read.end() &&
        std::find(nullOnly.begin(), nullOnly.end(), 1) == nullOnly.end() && !asked(probeChars))
      return nullptr;
    return &read;
  }
  void sizeAskedColumns() {
    if (nullOnly.size() == columns.size()) return;
    nullOnly.assign(columns.size(), 0);
    nullOnlyFrom.assign(columns.size(), 0);
    probeChars.assign(columns.size(), QByteArray());
    probeFrom.assign(columns.size(), 0);
  }
  size_t width() const { return keyTables.size(); }
  bool isDeleted(size_t e) const { return const_cast<RowSet*>(this)->deletedFlag(e) != 0; }
  size_t deletedBefore(size_t n) {
    needKeys();
    if (deletedCount == 0) return 0;
    if (!fenwickValid) {
      fenwick.reset(deleted);
      fenwickValid = true;
    }
    // Entries added since (AddNew, ids read later) join the counts one by one.
    while (fenwick.size() < count) fenwick.push(deleted[fenwick.size()] != 0);
    return fenwick.before(n);
  }
  void markDeleted(size_t e) {
    uint8_t& flag = deletedFlag(e);
    if (flag) return;
    flag = 1;
    ++deletedCount;
    // An entry the counts do not hold yet is counted when it joins them.
    if (fenwickValid && e < fenwick.size()) fenwick.add(e);
  }
  size_t liveCount() const { return count + tailKeys.size() + addKeys.size() - deletedCount; }

  void invalidateCache() {
    cacheRows.clear();
    cacheGone.clear();
    cacheChanged();
  }
  // After a write of this set to entry e: the other cached rows still hold
  // (one table: no other entry shows that row), this one is read again.
  void afterOwnWrite(qint64 e, quint64 epochBefore, bool rowDeleted) {
    const bool keep = width() == 1 && cacheEpoch == epochBefore && !cacheRows.empty();
    bumpWriteEpoch();
    cacheChanged();
    if (!keep) {
      invalidateCache();
      return;
    }
    if (e >= qint64(cacheStart) && e < qint64(cacheStart + cacheRows.size())) {
      const size_t i = size_t(e) - cacheStart;
      cacheWritten();
      if (rowDeleted || !fetchOne(size_t(e), cacheRows[i])) cacheGone[i] = 1;
    }
    cacheEpoch = writeEpoch();
  }

  // The open: the statements prepared (one that cannot run fails here) and,
  // for a set read whole or sorted by its key query, its first read.
  void load();
  // A keyed set's first read, at the first call that needs it (see
  // RecordsetImpl::settle): the schema's version (what was prepared for an
  // older schema is prepared again), whether the order's column holds Null,
  // and for a set sorted by its key query whether any row matches. Until
  // then the open has not touched the file, so an open and its first move
  // or find take the file's lock once.
  void firstRead();
  std::shared_ptr<SetTexts> texts;  // of this statement, on this connection
  // The text kept in slot, built by make the first time.
  const QByteArray& kept(QByteArray& slot, const std::function<QString()>& make) {
    if (slot.isEmpty()) slot = make().toUtf8();
    return slot;
  }
  bool unread = false;
  // The first read is taken at open all the same: a set sorted by its key
  // query (whether any row matches is known at open), and one whose
  // statement calls a function, which may fail on the first row read.
  bool readsAtOpen = false;
  bool nullsUnchecked = false;  // the order an index serves: its column's Nulls not looked for yet
  quint64 preparedFor = 0;      // the connection's schema generation the statements were prepared in
  void prepareKeyQuery();
  // The markers' test of the row ids (after the statement's own markers).
  QString keyTests() const;
  // The fetch of a row by its ids and the ids after the last read (stored
  // order), prepared at their first need.
  Statement& fetchStatement();
  Statement& restKeysStatement();
  // A set read in pages from here: nothing read yet.
  void startPages(quint64 generation);
  // Whether the set's statement calls a function (see readsAtOpen).
  bool callsFunctions();
  // Whether the order's column holds Null among the set's rows (a read).
  bool orderHoldsNull();
  const QByteArray& nullsText();
  void fetchChunk();
  // Reads ids until entry n exists or the rows end.
  void ensure(size_t n) {
    needKeys();
    while (!complete && count <= n) fetchChunk();
  }
  void ensureAll();
  void describeColumns(sqlite3_stmt* stmt, int count);
  // The columns of stmt, as described before for its text or now.
  // The columns of stmt, less the last `extra` (ones the layer adds).
  void describe(sqlite3_stmt* stmt, int extra = 0);
  void inferTypes(const Row& row);
  const Row* row(size_t e);
  bool fetchOne(size_t e, Row& out, const std::vector<uint8_t>* only = nullptr, const struct ColumnPlan* plan = nullptr);
  void fetchRange(size_t start, size_t end, const std::vector<uint8_t>* only);
  void fetchList(size_t start, size_t end, const std::vector<uint8_t>* only);
  bool prepareListFetch();
  // The list fetch's text for a select list.
  QString listFetchText(const QString& list) const;
  std::map<QByteArray, std::unique_ptr<Statement>> narrowLists;  // by the columns read
  // How the rows of one read are decoded (see ColumnPlan): only, the
  // columns to decode (null: all); at, per column its place in the
  // statement (-1: not read, left Empty; null: the same place).
  ColumnPlan planColumns(const std::vector<uint8_t>* only, const std::vector<int>* at = nullptr);
  void readColumns(sqlite3_stmt* st, Row& out, const ColumnPlan& plan);
  // Before a read into the cache's rows with plan: every cell the plan does
  // not visit is Empty in every cached row (cacheClean says which columns
  // may hold values; empty: any).
  void cleanCache(const ColumnPlan& plan);
  std::vector<uint8_t> cacheClean;
  // A cached row was written outside a planned read (whole, or its edited
  // fields): any of its cells may hold a value.
  void cacheWritten() { cacheClean.clear(); }
  // The select list of only the columns a block decodes (only), when that
  // is fewer than the set's and each is a column of its one table: the
  // statement reads no more of a wide row than the code uses. Sets list, at
  // (per column its place in the list, -1 when not read) and mask (the
  // columns read, a key for the statement); false: the whole select list.
  bool narrowList(const std::vector<uint8_t>* only, QString* list, std::vector<int>* at, QByteArray* mask) const;
  std::vector<int> narrowAt;  // the last narrow page's places
  Statement& write(const QString& sql) {
    auto it = writes.find(sql);
    if (it == writes.end())
      it = writes.emplace(sql, std::make_unique<Statement>(db->handle(), sql, Context::Write)).first;
    it->second->reset();
    sqlite3_clear_bindings(it->second->get());
    return *it->second;
  }
  Row fetchFresh(size_t e);
  // Entry e's row in the cache read again, whole: for a column its block did
  // not decode. 3167 when the row is gone.
  Row& refetchCached(size_t e) {
    Row& cached = cacheRows[e - cacheStart];
    cacheWritten();
    if (!fetchOne(e, cached)) raiseDb(3167);
    return cached;
  }
  // The entry of the first row from entry `from` on (backwards when not
  // forward) that matches the condition, or -1.
  qint64 findFrom(const QString& criteria, const Params& findParams, qint64 from, bool forward);
  FindStatement& findStatement(const QString& criteria, bool forward);
  // A set read in pages through an index: the rows between its sides read
  // forward after the front (or backward before the tail) up to the first
  // that matches, which is answered with its values as the row cache; -1
  // when none does (the sides then meet). Null: the condition cannot be
  // asked so (a name of the result).
  Statement* gapStatement(FindStatement& f, const QString& criteria, int flags);
  qint64 walkGap(FindStatement& f, const QString& criteria, const Params& findParams, bool forward, bool* asked);
  // From the end of a set read in pages whose end has not been read (FindLast).
  static constexpr qint64 kFromEnd = -2;
  // The text of a page's statement (see pageStatement); extra: one more
  // column after the order's.
  QString pageText(int flags, const QString& values, const QString& extra) const;
  // A set in stored order: the entry read whose row has that id, or -1.
  qint64 entryOfId(qint64 id) const;
  void ensureTempTable();
};

// ------------------------------------------------------------- columns

namespace {

// Two names alike but for case; the same spelling is the common answer.
bool sameName(const QString& a, const QString& b) { return a == b || a.compare(b, Qt::CaseInsensitive) == 0; }

// A column's field type from its declared type, as typeFromDeclared reads
// it, remembered by the declaration (a schema has a handful of them).
struct Declared {
  DataType type = dbText;
  int size = 0;
  bool untyped = false;
};
const Declared& declared(const char* decl) {
  thread_local std::map<std::string, Declared, std::less<>> known;
  const std::string_view text(decl ? decl : "");
  auto it = known.find(text);
  if (it == known.end()) {
    if (known.size() >= 256) known.clear();
    Declared d;
    d.type = typeFromDeclared(QString::fromUtf8(text.data(), qsizetype(text.size())), &d.size, &d.untyped);
    it = known.emplace(std::string(text), d).first;
  }
  return it->second;
}

}  // namespace

void RowSet::describeColumns(sqlite3_stmt* stmt, int n) {
  columns.clear();
  columns.reserve(size_t(std::max(n, 0)));
  sqlite3* h = db->handle();
  const char* lastTable = nullptr;  // the table of the column before, as SQLite named it
  for (int i = 0; i < n; ++i) {
    ColumnInfo c;
    const char* before = lastTable;
    lastTable = nullptr;
    const QString name = QString::fromUtf8(sqlite3_column_name(stmt, i));
    const char* table = sqlite3_column_table_name(stmt, i);
    const char* origin = sqlite3_column_origin_name(stmt, i);
    const char* decl = sqlite3_column_decltype(stmt, i);
    if (origin) {
      // The columns of one table come one after another: its name once.
      c.table = before && table && std::strcmp(before, table) == 0 ? columns.back().table : QString::fromUtf8(table);
      lastTable = table;
      c.column = QString::fromUtf8(origin);
      c.name = sameName(name, c.column) ? c.column : name;
      const Declared& d = declared(decl);
      c.type = d.type;
      c.size = d.size;
      c.untyped = d.untyped;
    } else {
      c.name = name;
      c.typeKnown = false;
      c.untyped = true;
      for (const auto& hint : tr.hints) {
        if (hint.first != name.toLower()) continue;
        if (hint.second.type) {
          c.type = DataType(hint.second.type);
          c.size = defaultSize(c.type);
          c.untyped = false;
          c.typeKnown = true;
        } else if (!hint.second.sameAsColumn.isEmpty()) {
          // Min/Max/Nz of a column: that column's type.
          QString t = hint.second.sameAsTable;
          for (const auto& ref : tr.tables)
            if (!t.isEmpty() && ref.ref.compare(t, Qt::CaseInsensitive) == 0) t = ref.name;
          QStringList candidates;
          if (!t.isEmpty()) candidates << t;
          else for (const auto& ref : tr.tables) candidates << ref.name;
          for (const QString& cand : candidates) {
            const char* d = nullptr;
            const QByteArray tb = cand.toUtf8(), cb = hint.second.sameAsColumn.toUtf8();
            if (sqlite3_table_column_metadata(h, nullptr, tb.constData(), cb.constData(), &d, nullptr, nullptr,
                                              nullptr, nullptr) == SQLITE_OK) {
              c.type = typeFromDeclared(QString::fromUtf8(d ? d : ""), &c.size, &c.untyped);
              c.typeKnown = !c.untyped;
              break;
            }
          }
        }
        break;
      }
      if (!c.typeKnown) c.type = dbText;
    }
    columns.push_back(c);
  }
  // Key tables the columns write to (a table keyed twice is not writable).
  for (ColumnInfo& c : columns) {
    if (c.table.isEmpty() || !keyed) continue;
    int found = -1, hits = 0;
    for (size_t k = 0; k < keyTables.size(); ++k) {
      if (sameName(keyTables[k].name, c.table)) {
        found = int(k);
        ++hits;
      }
    }
    if (hits == 1) c.keyTable = found;
  }
  // Two columns of one name are named "Table.Field", as the original engine
  // does (found as the names are indexed: a name already there).
  std::vector<QString> lower;
  lower.reserve(columns.size());
  for (const ColumnInfo& c : columns) lower.push_back(c.name.toLower());
  byName.clear();
  exactNames.clear();
  byName.reserve(qsizetype(columns.size() * 2));
  exactNames.reserve(qsizetype(columns.size()));
  const auto indexNames = [&] {
    bool twice = false;
    for (int i = 0; i < int(columns.size()); ++i) {
      if (byName.contains(lower[size_t(i)])) twice = true;
      else byName.insert(lower[size_t(i)], i);
    }
    return twice;
  };
  if (indexNames()) {
    QHash<QString, int> seen;
    for (const QString& l : lower) seen[l] += 1;
    for (size_t i = 0; i < columns.size(); ++i) {
      ColumnInfo& c = columns[i];
      if (seen.value(lower[i]) < 2 || c.table.isEmpty()) continue;
      QString ref = c.table;
      for (const auto& t : tr.tables)
        if (sameName(t.name, c.table)) ref = t.ref;
      c.name = ref + QLatin1Char('.') + c.column;
      lower[i] = c.name.toLower();
    }
    byName.clear();
    indexNames();
  }
  read.assign(columns.size(), 0);
  for (int i = 0; i < int(columns.size()); ++i)
    if (!exactNames.contains(columns[size_t(i)].name)) exactNames.insert(columns[size_t(i)].name, i);
  // Also "Table.Field" for every column of a table (the names it is known
  // by in the statement, in lower case: worked out once per table).
  QString refsOf;
  QStringList refs;
  for (int i = 0; i < int(columns.size()); ++i) {
    const ColumnInfo& c = columns[size_t(i)];
    if (c.table.isEmpty()) continue;
    if (refs.isEmpty() || c.table != refsOf) {
      refsOf = c.table;
      refs = QStringList{c.table.toLower()};
      for (const auto& t : tr.tables)
        if (sameName(t.name, c.table) && !refs.contains(t.ref.toLower())) refs << t.ref.toLower();
    }
    const QString column = c.column.toLower();
    for (const QString& r : refs) {
      const QString key = r + QLatin1Char('.') + column;
      if (!byName.contains(key)) byName.insert(key, i);
    }
  }
}

void RowSet::describe(sqlite3_stmt* stmt, int extra) {
  QByteArray key(sqlite3_sql(stmt));
  key.prepend(keyed ? 'k' : 'c');
  const auto it = db->descriptions.find(key);
  if (it != db->descriptions.end()) {
    columns = it->second->columns;
    byName = it->second->byName;
    exactNames = it->second->exactNames;
    read.assign(columns.size(), 0);
    description = it->second;
    return;
  }
  describeColumns(stmt, sqlite3_column_count(stmt) - extra);
  auto made = std::make_shared<Description>();
  made->columns = columns;
  made->byName = byName;
  made->exactNames = exactNames;
  description = made;
  if (db->descriptions.size() >= 256) db->descriptions.clear();
  db->descriptions.emplace(std::move(key), std::move(made));
}

void RowSet::inferTypes(const Row& r) {
  for (size_t i = 0; i < columns.size() && i < r.size(); ++i) {
    ColumnInfo& c = columns[i];
    if (c.typeKnown || r[i].isNull() || r[i].isEmpty()) continue;
    switch (r[i].type()) {
      case base::VarType::Long: c.type = dbLong; break;
      case base::VarType::Double: c.type = dbDouble; break;
      default: c.type = dbText; break;
    }
    c.size = defaultSize(c.type);
    c.typeKnown = true;
  }
}

// ---------------------------------------------------------------- open

bool RowSet::storedOrderApplies() const {
  return tr.tables.size() == 1 && tr.orderBy.isEmpty() && tr.groupBy.isEmpty() && tr.having.isEmpty() &&
         !tr.grouped && !tr.compound && !tr.fromSubquery;
}

const QByteArray& RowSet::nullsText() {
  return kept(texts->nulls, [&] {
    return QStringLiteral("SELECT 1 FROM ") + tr.from + QStringLiteral(" WHERE ") + pageKey + QStringLiteral(" IS NULL") +
           (tr.where.isEmpty() ? QString() : QStringLiteral(" AND (") + tr.where + QLatin1Char(')')) +
           QStringLiteral(" LIMIT 1");
  });
}

bool RowSet::orderHoldsNull() {
  Statement nulls = db->statement(nullsText(), Context::Query);
  bindParams(nulls.get(), params);
  const bool anyNull = nulls.step();
  db->recycle(nulls);
  return anyNull;
}

bool RowSet::choosePageKey() {
  static const QRegularExpression term(QStringLiteral(
      R"(^((?:"(?:[^"]|"")*"|[A-Za-z_][A-Za-z0-9_]*)(?:\.(?:"(?:[^"]|"")*"|[A-Za-z_][A-Za-z0-9_]*))?)(?:\s+(ASC|DESC))?$)"),
                                          QRegularExpression::CaseInsensitiveOption);
  const QRegularExpressionMatch m = term.match(tr.orderBy.trimmed());
  if (!m.hasMatch()) return false;
  const QString key = m.captured(1);
  if (key.compare(QStringLiteral("rowid"), Qt::CaseInsensitive) == 0) return false;
  sqlite3* h = db->handle();
  pageKey = key;
  pageDesc = m.captured(2).compare(QStringLiteral("DESC"), Qt::CaseInsensitive) == 0;
  try {
    // Whether an index serves the order, from the query plans of the pages
    // (asked once per statement while the schema holds), before whether the
    // column holds Null: without an index that would scan the table.
    const QString planKey = tr.sql;
    const auto known = db->servedOrders.find(planKey);
    bool served = known == db->servedOrders.end() || known->second;
    if (known == db->servedOrders.end()) {
      // Both directions from a boundary must be ranges of an index in order.
      for (const int flags : {kPageForward | kPageValues | kPageAfterFront, kPageValues | kPageBeforeTail}) {
        if (!served) break;
        const char* text = sqlite3_sql(pageStatement(flags).get());
        Statement plan(h, QStringLiteral("EXPLAIN QUERY PLAN ") + QString::fromUtf8(text), Context::Query);
        bool search = false;
        while (plan.step()) {
          const QByteArray detail(reinterpret_cast<const char*>(sqlite3_column_text(plan.get(), 3)));
          if (detail.contains("TEMP B-TREE")) served = false;
          if (detail.startsWith("SEARCH")) search = true;
        }
        if (!search) served = false;
      }
      if (db->servedOrders.size() > 256) db->servedOrders.clear();
      db->servedOrders[planKey] = served;
    }
    if (served) {
      // Whether the column holds Null is asked at the first read.
      Statement nulls = db->statement(nullsText(), Context::Query);
      db->recycle(nulls);
      nullsUnchecked = true;
      return true;
    }
  } catch (const base::RuntimeError&) {
    // A name of the result rather than of the table: sorted as any order.
  }
  pages.clear();
  pageKey.clear();
  pageDesc = false;
  return false;
}

void RowSet::load() {
  db->checkOpen();
  const quint64 generation = db->generation();
  unread = false;
  nullsUnchecked = false;
  serial = g_serial.fetch_add(1);
  keys.clear();
  data.clear();
  deleted.clear();
  keyQuery = Statement();
  sortTexts.reset();
  sortTextFrom.clear();
  deletedCount = 0;
  fenwickValid = false;
  keysRising = true;
  reached = -1;
  invalidateCache();
  lastFetched = -2;
  blockSize = 8;
  std::shared_ptr<SetTexts>& known = db->setTexts[tr.sql];
  if (!known) {
    if (db->setTexts.size() > 256) {
      db->setTexts.clear();
      texts = db->setTexts[tr.sql] = std::make_shared<SetTexts>();
    } else {
      known = std::make_shared<SetTexts>();
      texts = known;
    }
  } else {
    texts = known;
  }
  if (keyed) {
    // Statements of the schema before (a set read again) are not reused.
    fetch = Statement();
    restKeys = Statement();
    rowFrom = tr.from;
    const bool oneTable = keyTables.size() == 1 && tr.tables.size() == 1 && tr.groupBy.isEmpty() &&
                          tr.limit.isEmpty() && tr.having.isEmpty();
    pages.clear();
    clearTail();
    pageKey.clear();
    pageDesc = false;
    if (oneTable && tr.orderBy.isEmpty()) {
      // In stored order: the first page's statement holds the select list
      // over the same FROM and WHERE, so it says what the columns are (and
      // fails as the statement would); the fetch by ids and the remaining
      // ids wait for their first need.
      lazy = true;
      keysRising = true;
      Statement& first = pageStatement(kPageForward | kPageValues | kPageAfterFront | kPageBeforeTail);
      if (columns.empty()) describe(first.get(), kPageExtraColumns);
      startPages(generation);
      return;
    }
    fetchStatement();
    if (columns.empty()) describe(fetch.get());
    // A join that shows the columns of its one keyed table alone (the
    // access-filtered client query) reads each row from that table by its id:
    // through the whole join every fetch would scan the other table again.
    if (keyTables.size() == 1 && tr.tables.size() > 1 && onlyColumnsOf(columns, keyTables[0].name)) {
      const QString narrow = sql::quoteName(keyTables[0].name) +
                             (keyTables[0].ref.compare(keyTables[0].name, Qt::CaseInsensitive) == 0
                                  ? QString()
                                  : QStringLiteral(" AS ") + sql::quoteName(keyTables[0].ref));
      try {
        Statement one = db->statement(
                      QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(" FROM ") + narrow +
                          QStringLiteral(" WHERE ") + keyTests() + QStringLiteral(" LIMIT 1"),
                      Context::Query);
        if (one.columns() == int(columns.size())) {
          bindParams(one.get(), params);
          fetch = std::move(one);
          rowFrom = narrow;
        }
      } catch (const base::RuntimeError&) {
        // keep the fetch through the join
      }
    }

    lazy = oneTable && choosePageKey();
    keysRising = pageKey.isEmpty();
    if (lazy) {
      startPages(generation);
      return;
    }
    prepareKeyQuery();
    unread = true;
    preparedFor = generation;
    return;
  }
  // One table read whole without an order comes in stored order, as a
  // keyed set of it walks, whatever index the program keeps on it (an
  // index that holds every column asked for would give its own order).
  Statement all;
  if (storedOrderApplies() && !tr.distinct) {
    try {
      all = db->statement(
                      QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(" FROM ") + tr.from +
                          (tr.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + tr.where) +
                          QStringLiteral(" ORDER BY ") + sql::quoteName(tr.tables[0].ref) + QStringLiteral(".rowid") +
                          (tr.limit.isEmpty() ? QString() : QStringLiteral(" LIMIT ") + tr.limit),
                      Context::Query);
    } catch (const base::RuntimeError&) {
      // a view or a table without row ids: its own order
    }
  }
  if (!all.get()) all = db->statement(tr.sql, Context::Query);
  bindParams(all.get(), params);
  if (columns.empty()) describe(all.get());
  const int n = int(columns.size());
  Row r(static_cast<size_t>(n));
  while (all.step()) {
    for (int i = 0; i < n; ++i) r[size_t(i)] = readColumn(all.get(), i, columns[size_t(i)].type, columns[size_t(i)].untyped);
    if (data.size() == 0 && visited == 0) inferTypes(r);
    if (visit) {
      if (visited++ == 0) giveTypes();
      if (!(*visit)(r)) break;
      continue;
    }
    data.append(r);
  }
  if (visit && visited == 0) giveTypes();
  count = data.size();
  original = count;
  deleted.assign(count, 0);
  preparedFor = generation;
}

QString RowSet::keyTests() const {
  QStringList tests;
  for (size_t k = 0; k < keyTables.size(); ++k)
    tests << sql::quoteName(keyTables[k].ref) + QStringLiteral(".rowid IS ?") + QString::number(tr.parameters + 1 + int(k));
  return tests.join(QStringLiteral(" AND "));
}

Statement& RowSet::fetchStatement() {
  if (!fetch) {
    fetch = db->statement(kept(texts->fetch, [&] {
                            return QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(" FROM ") + tr.from +
                                   QStringLiteral(" WHERE ") + keyTests() + QStringLiteral(" LIMIT 1");
                          }),
                          Context::Query);
    bindParams(fetch.get(), params);
  }
  return fetch;
}

Statement& RowSet::restKeysStatement() {
  if (!restKeys) {
    const int p = tr.parameters;
    const QString ref = sql::quoteName(keyTables[0].ref) + QStringLiteral(".rowid");
    restKeys = db->statement(kept(texts->restKeys, [&] {
                               return QStringLiteral("SELECT vel_ids(") + ref + QStringLiteral(", ?%1) FROM ").arg(p + 2) +
                                      tr.from + QStringLiteral(" WHERE ") + ref + QStringLiteral(" > ?%1").arg(p + 1) +
                                      (tr.where.isEmpty() ? QString() : QStringLiteral(" AND (") + tr.where + QLatin1Char(')'));
                             }),
                             Context::Query);
    bindParams(restKeys.get(), params);
  }
  return restKeys;
}

void RowSet::startPages(quint64 generation) {
  complete = false;
  lastKey = kNullKey;
  // The first page is read when the cursor first needs it (MoveLast and
  // the finds read none): of a wide set 8 rows in stored order, 2 through
  // an index.
  chunkSize = rowsFor(kFirstPageCells, columns.size(), pageKey.isEmpty() ? 8 : 2, maxChunk());
  count = 0;
  original = 0;
  unread = true;
  preparedFor = generation;
}

bool RowSet::callsFunctions() {
  // A set in stored order asks its first page's statement, which holds all
  // of its own (the set's) and was compiled at the open.
  if (lazy && pageKey.isEmpty()) {
    const auto first = pages.find(kPageForward | kPageValues | kPageAfterFront | kPageBeforeTail);
    if (first != pages.end()) return db->callsFunctions(QByteArray(sqlite3_sql(first->second->get())));
  }
  return db->callsFunctions(tr.sql);
}

void RowSet::prepareKeyQuery() {
  {
    QStringList keyCols;
    for (size_t k = 0; k < keyTables.size(); ++k) keyCols << sql::quoteName(keyTables[k].ref) + QStringLiteral(".rowid");
    QString tail;
    if (!tr.where.isEmpty()) tail += QStringLiteral(" WHERE ") + tr.where;
    if (!tr.groupBy.isEmpty()) tail += QStringLiteral(" GROUP BY ") + tr.groupBy;
    if (!tr.having.isEmpty()) tail += QStringLiteral(" HAVING ") + tr.having;
    if (!tr.orderBy.isEmpty()) tail += QStringLiteral(" ORDER BY ") + tr.orderBy;
    // One table without an order keeps its stored order, though an index
    // holds every id (a TOP 1 would give the first company by name).
    else if (storedOrderApplies()) tail += QStringLiteral(" ORDER BY ") + keyCols.front();
    if (!tr.limit.isEmpty()) tail += QStringLiteral(" LIMIT ") + tr.limit;
    const QString keyList = keyCols.join(QStringLiteral(", "));
    keyOffset = 0;
    const std::vector<int> texts = sortTextsToKeep();
    if (!texts.empty()) {
      QStringList read;
      for (const int i : texts)
        read << sql::quoteName(keyTables[size_t(columns[size_t(i)].keyTable)].ref) + QLatin1Char('.') +
                    sql::quoteName(columns[size_t(i)].column);
      try {
        keyQuery = db->statement(
                             QStringLiteral("SELECT ") + keyList + QStringLiteral(", ") + read.join(QStringLiteral(", ")) +
                                 QStringLiteral(" FROM ") + tr.from + tail,
                             Context::Query);
        for (size_t j = 0; j < texts.size(); ++j) sortTextFrom.push_back(int(keyTables.size() + j));
      } catch (const base::RuntimeError&) {
        // the forms below, which say why the statement cannot run
      }
    }
    if (!keyQuery) {
      try {
        keyQuery = db->statement(QStringLiteral("SELECT ") + keyList + QStringLiteral(" FROM ") + tr.from + tail, Context::Query);
      } catch (const base::RuntimeError&) {
        // ORDER BY may name result columns: read the keys after the select list.
        keyQuery = db->statement(QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(", ") + keyList +
                                    QStringLiteral(" FROM ") + tr.from + tail,
                             Context::Query);
        keyOffset = int(columns.size());
        sortTextFrom = texts;  // the select list holds them
      }
    }
    sortTextColumns = sortTextFrom.empty() ? std::vector<int>() : texts;
    bindParams(keyQuery.get(), params);
    count = 0;
    original = 0;
    deleted.clear();
  }
}

void RowSet::firstRead() {
  if (!unread) return;
  ReadTransaction transaction(*db, true);
  db->checkSchema();
  if (db->generation() != preparedFor) {
    // The schema moved since the open (another program's change): the
    // statements and the columns are those of the new one.
    columns.clear();
    load();
  }
  if (lazy && nullsUnchecked) {
    nullsUnchecked = false;
    if (orderHoldsNull()) {
      // The pages' boundaries would pass Nulls over: the ids are sorted.
      for (auto& page : pages) db->recycle(*page.second);
      pages.clear();
      pageKey.clear();
      pageDesc = false;
      lazy = false;
      complete = true;
      keysRising = true;
      prepareKeyQuery();
    }
  }
  if (lazy) {
    unread = false;
    return;
  }
  // Whether any row matches, without the order: the sort waits for the
  // first need of the ids. A LIMIT or HAVING decides which rows match only
  // with the whole query, and a join's first row costs the whole join
  // (SQLite indexes the tables for it), so such a set runs it now.
  const bool atOnce = !tr.limit.isEmpty() || !tr.having.isEmpty() || tr.tables.size() > 1;
  bool any = true;
  if (!atOnce) {
    Statement probe = db->statement(
                    QStringLiteral("SELECT 1 FROM ") + tr.from +
                        (tr.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + tr.where) +
                        QStringLiteral(" LIMIT 1"),
                    Context::Query);
    bindParams(probe.get(), params);
    any = probe.step();
    db->recycle(probe);
  }
  if (!any) {
    db->recycle(keyQuery);
    original = count = 0;
    deleted.clear();
  } else if (atOnce) {
    runKeyQuery(false);
  }
  unread = false;
}

void RowSet::runKeyQuery(bool afterProbe) {
  const size_t w = width();
  std::vector<qint64> ids;
  sqlite3_stmt* st = keyQuery.get();
  std::unique_ptr<SortTexts> texts;
  if (!sortTextFrom.empty()) {
    texts = std::make_unique<SortTexts>();
    // The version is taken before the rows: a change in between makes the
    // texts look older than they are, never newer.
    texts->epoch = writeEpoch();
    texts->version = dataVersion();
    texts->width = sortTextFrom.size();
    if (sortTextsRead) texts->limit = kReadTextBytes;
    texts->position.assign(columns.size(), -1);
    for (size_t j = 0; j < sortTextColumns.size(); ++j) texts->position[size_t(sortTextColumns[j])] = int(j);
  }
  try {
    while (keyQuery.step()) {
      for (size_t k = 0; k < w; ++k)
        ids.push_back(sqlite3_column_type(st, keyOffset + int(k)) == SQLITE_NULL
                          ? kNullKey
                          : sqlite3_column_int64(st, keyOffset + int(k)));
      if (texts) texts->add(st, sortTextFrom);
    }
  } catch (const base::RuntimeError&) {
    keyQuery.reset();  // tried again at the next need
    throw;
  }
  db->recycle(keyQuery);
  if (texts && texts->entries > 0) {
    texts->starts.push_back(quint32(texts->bytes.size()));
    texts->served.resize(texts->width);
    sortTexts = std::move(texts);
  }
  keys = std::move(ids);
  count = keys.size() / (w ? w : 1);
  deleted.assign(count, 0);
  deletedCount = 0;
  fenwickValid = false;
  if (count == 0 && afterProbe) {
    // The rows seen at open are gone: the cursor stands on a deleted entry.
    keys.assign(w, kNullKey);
    deleted.assign(1, 1);
    deletedCount = 1;
    count = 1;
  }
  original = count;
}

std::vector<int> RowSet::sortTextsToKeep() {
  std::vector<int> out;
  sortTextsRead = false;
  if (tr.orderBy.isEmpty()) return out;
  const QStringList names = namesIn(tr.orderBy);
  const auto keepable = [&](size_t i) {
    const ColumnInfo& c = columns[i];
    return c.type == dbText && !c.untyped && c.typeKnown && c.keyTable >= 0 && !c.column.isEmpty();
  };
  for (int i = 0; i < int(columns.size()) && out.size() < kMostSortTexts; ++i)
    if (keepable(size_t(i)) && names.contains(columns[size_t(i)].column, Qt::CaseInsensitive)) out.push_back(i);
  // Then the texts the last set of this statement read: the sort carries
  // them with the ids, so the walk reads no row again by its id.
  const std::vector<uint8_t>* last = description ? &description->lastRead : nullptr;
  for (int i = 0; last && i < int(columns.size()) && size_t(i) < last->size() && out.size() < kMostSortTexts; ++i) {
    if (!(*last)[size_t(i)] || !keepable(size_t(i)) || std::find(out.begin(), out.end(), i) != out.end()) continue;
    out.push_back(i);
    sortTextsRead = true;
  }
  return out;
}

qint64 RowSet::dataVersion() {
  if (!versionQuery) versionQuery = db->statement(QStringLiteral("PRAGMA data_version"), Context::Query);
  const qint64 v = versionQuery.step() ? sqlite3_column_int64(versionQuery.get(), 0) : -1;
  versionQuery.reset();
  return v;
}

const base::Variant* RowSet::sortText(size_t e, int i) {
  SortTexts* t = sortTexts.get();
  if (!t || e >= t->entries) return nullptr;
  const int j = t->position[size_t(i)];
  if (j < 0 || t->kinds[e * t->width + size_t(j)] == SortTexts::Absent) return nullptr;
  const bool confirmed = t->epoch == writeEpoch() && e >= t->windowStart && e < t->windowEnd &&
                         (qint64(e) == t->lastEntry || !cacheExpired(t->windowMs));
  if (!confirmed) {
    if (t->epoch != writeEpoch() || dataVersion() != t->version) {
      sortTexts.reset();  // the rows are read as they are now
      return nullptr;
    }
    // The entries ahead in the walk's direction count as confirmed with it.
    const bool backwards = e + 1 == t->windowStart;
    t->windowStart = backwards ? (e + 1 > kSortTextWindow ? e + 1 - kSortTextWindow : 0) : e;
    t->windowEnd = backwards ? e + 1 : e + kSortTextWindow;
    t->windowMs = base::coarseMilliseconds();
  }
  t->lastEntry = qint64(e);
  return &t->value(e, size_t(j));
}

// ----------------------------------------------------------------- rows

void RowSet::fetchChunk() {
  readPage(true, qint64(chunkSize), true);
  chunkSize = qMin<size_t>(chunkSize * 2, maxChunk());
}

// Markers after the statement's own: ?p+1, ?p+2 the front's last row (its
// order value and rowid), ?p+3, ?p+4 the tail's first, ?p+5 the LIMIT.
Statement& RowSet::pageStatement(int flags, const QString* list, const QByteArray* mask) {
  if (list) {
    auto it = narrowPages.find({flags, *mask});
    if (it != narrowPages.end()) {
      it->second->reset();
      return *it->second;
    }
  } else {
    auto it = pages.find(flags);
    if (it != pages.end()) {
      it->second->reset();
      return *it->second;
    }
  }
  // Through the index or in stored order, of all columns or of some.
  QByteArray& text = texts->pages[{flags | (pageKey.isEmpty() ? 0 : 1 << 16), list ? *mask : QByteArray()}];
  auto made = std::make_unique<Statement>(
      db->statement(kept(text, [&] { return pageText(flags, list ? *list : tr.selectList, QString()); }), Context::Query));
  bindParams(made->get(), params);
  if (list) {
    if (narrowPages.size() >= 16) {
      for (auto& page : narrowPages) db->recycle(*page.second);
      narrowPages.clear();
    }
    return *narrowPages.emplace(std::make_pair(flags, *mask), std::move(made)).first->second;
  }
  return *pages.emplace(flags, std::move(made)).first->second;
}

QString RowSet::pageText(int flags, const QString& values, const QString& extra) const {
  const int p = tr.parameters;
  const QString rowid = sql::quoteName(keyTables[0].ref) + QStringLiteral(".rowid");
  const bool stored = pageKey.isEmpty();
  const QString tuple = stored ? rowid : QStringLiteral("(") + pageKey + QStringLiteral(", ") + rowid + QLatin1Char(')');
  auto bound = [&](int first) {
    return stored ? QStringLiteral("?%1").arg(first + 1) : QStringLiteral("(?%1, ?%2)").arg(first).arg(first + 1);
  };
  // In the set's order, "after" is greater for an ascending order.
  const QString after = pageDesc ? QStringLiteral(" < ") : QStringLiteral(" > ");
  const QString before = pageDesc ? QStringLiteral(" > ") : QStringLiteral(" < ");
  QStringList conds;
  if (flags & kPageAfterFront) conds << tuple + after + bound(p + 1);
  if (flags & kPageBeforeTail) conds << tuple + before + bound(p + 3);
  if (flags & kPageUpToFront) conds << tuple + (pageDesc ? QStringLiteral(" >= ") : QStringLiteral(" <= ")) + bound(p + 1);
  if (flags & kPageFromTail) conds << tuple + (pageDesc ? QStringLiteral(" <= ") : QStringLiteral(" >= ")) + bound(p + 3);
  if (!tr.where.isEmpty()) conds << QStringLiteral("(") + tr.where + QLatin1Char(')');
  const QString where = conds.isEmpty() ? QString() : QStringLiteral(" WHERE ") + conds.join(QStringLiteral(" AND "));
  QString text;
  if (flags & (kPageCount | kPageUpToFront | kPageFromTail)) {
    text = QStringLiteral("SELECT count(*) FROM ") + tr.from + where;
  } else {
    const bool up = bool(flags & kPageForward) != pageDesc;
    const QString dir = up ? QString() : QStringLiteral(" DESC");
    text = QStringLiteral("SELECT ") + ((flags & kPageValues) && !values.isEmpty() ? values + QStringLiteral(", ") : QString()) + rowid +
           (stored ? QString() : QStringLiteral(", ") + pageKey) + (extra.isEmpty() ? QString() : QStringLiteral(", ") + extra) +
           QStringLiteral(" FROM ") + tr.from + where +
           QStringLiteral(" ORDER BY ") + (stored ? QString() : pageKey + dir + QStringLiteral(", ")) + rowid + dir +
           QStringLiteral(" LIMIT ?%1").arg(p + 5);
  }
  return text;
}

size_t RowSet::readPage(bool forward, qint64 most, bool values) {
  const bool stored = pageKey.isEmpty();
  const bool afterFront = stored || lastKey != kNullKey;
  const bool beforeTail = stored || tailMode();
  const std::vector<uint8_t>* only = values ? decodedColumns() : nullptr;
  QString list;
  QByteArray mask;
  const bool narrow = only && narrowList(only, &list, &narrowAt, &mask);
  const std::vector<int>* at = narrow ? &narrowAt : nullptr;
  const int flags = (forward ? kPageForward : 0) | (values ? kPageValues : 0) | (afterFront ? kPageAfterFront : 0) |
                    (beforeTail ? kPageBeforeTail : 0);
  Statement& page = narrow ? pageStatement(flags, &list, &mask) : pageStatement(flags);
  sqlite3_stmt* st = page.get();
  const int p = tr.parameters;
  if (afterFront) {
    if (!stored) frontValue.bind(st, p + 1);
    sqlite3_bind_int64(st, p + 2, lastKey);
  }
  if (beforeTail) {
    if (!stored) tailValue.bind(st, p + 3);
    sqlite3_bind_int64(st, p + 4, tailMode() ? tailKey : std::numeric_limits<qint64>::max());
  }
  sqlite3_bind_int64(st, p + 5, most);
  ColumnPlan plan;
  if (values) {
    ++blocksFetched;
    cacheChanged();
    plan = planColumns(only, at);
  }
  const int keyColumn = !values ? 0 : narrow ? int(list.isEmpty() ? 0 : std::count(mask.begin(), mask.end(), '1')) : int(columns.size());
  if (values) {
    cacheRows.resize(size_t(most));
    cleanCache(plan);
  }
  size_t got = 0;
  try {
    while (page.step()) {
      const qint64 key = sqlite3_column_int64(st, keyColumn);
      if (forward) {
        keys.push_back(key);
        deleted.push_back(0);
        lastKey = key;
        if (!stored) frontValue.take(st, keyColumn + 1);
      } else {
        tailKeys.push_back(key);
        tailDeleted.push_back(0);
        tailKey = key;
        if (!stored) tailValue.take(st, keyColumn + 1);
      }
      if (values) readColumns(st, cacheRows[got], plan);
      ++got;
    }
  } catch (...) {
    page.reset();
    if (forward) {
      count += got;
      original = count;
    }
    invalidateCache();
    throw;
  }
  page.reset();
  if (forward) {
    count += got;
    original = count;
  }
  if (most < 0 || got < size_t(most)) complete = true;  // the end, or the other side
  if (!values) return got;
  // The values read with the ids are the cache of those rows.
  cacheRows.resize(got);
  cacheGone.assign(got, 0);
  if (forward) {
    cacheStart = count - got;
    lastFetched = qint64(count) - 1;
  } else {
    std::reverse(cacheRows.begin(), cacheRows.end());
    cacheStart = tailStart();
    lastFetched = qint64(cacheStart);
  }
  cacheEpoch = writeEpoch();
  cacheMs = base::coarseMilliseconds();
  if (got == 0) {
    invalidateCache();
  } else {
    for (const ColumnInfo& c : columns) {
      if (!c.typeKnown) {
        inferTypes(cacheRows[0]);
        break;
      }
    }
  }
  return got;
}

qint64 RowSet::nextEntry(qint64 e) {
  needKeys();
  if (e < 0 || size_t(e) < count) {
    const size_t n = e < 0 ? 0 : size_t(e) + 1;
    if (n >= count) ensure(n);
    if (n < count) return qint64(n);
    return tailMode() ? qint64(tailStart()) : -1;  // the front is complete here
  }
  const size_t n = size_t(e) + 1;
  return n < tailEnd() ? qint64(n) : -1;
}

qint64 RowSet::prevEntry(qint64 e) {
  needKeys();
  if (e < 0) return lastEntry();
  if (size_t(e) < count) return e - 1;
  if (size_t(e) > tailStart()) return e - 1;
  if (!complete) {
    readPage(false, qint64(tailChunk), true);
    tailChunk = qMin<size_t>(tailChunk * 2, maxChunk());
    if (size_t(e) > tailStart()) return e - 1;
  }
  return count > 0 ? qint64(count) - 1 : -1;
}

qint64 RowSet::lastEntry() {
  needKeys();
  // The last rows are read backward, in pages, in stored order too: the rows
  // between are counted only if a count asks for them (count(*) of a whole
  // table is the count SQLite answers from its smallest index).
  if (lazy && !complete && !tailMode()) {
    readPage(false, qint64(tailChunk), true);
    tailChunk = qMin<size_t>(tailChunk * 2, maxChunk());
  }
  if (tailMode()) return qint64(tailEnd()) - 1;
  ensureAll();
  return count > 0 ? qint64(count) - 1 : -1;
}

qint64 RowSet::gapCount() {
  if (complete) return 0;
  if (gapRows >= 0 && gapFront == count && gapTail == tailKeys.size()) return gapRows;
  const bool stored = pageKey.isEmpty();
  const int p = tr.parameters;
  auto counted = [&](int flags) {
    Statement& st = pageStatement(flags);
    if (flags & kPageUpToFront) {
      if (!stored) frontValue.bind(st.get(), p + 1);
      sqlite3_bind_int64(st.get(), p + 2, lastKey);
    }
    if (flags & kPageFromTail) {
      if (!stored) tailValue.bind(st.get(), p + 3);
      sqlite3_bind_int64(st.get(), p + 4, tailKey);
    }
    const qint64 n = st.step() ? sqlite3_column_int64(st.get(), 0) : 0;
    st.reset();
    return n;
  };
  // The whole count less the rows up to each side's boundary: a count of
  // all rows is the one SQLite answers fastest.
  qint64 n = 0;
  {
    ReadTransaction transaction(*db, true);
    n = counted(kPageCount);
    if (lastKey != kNullKey) n -= counted(kPageUpToFront);
    if (tailMode()) n -= counted(kPageFromTail);
  }
  gapRows = qMax<qint64>(n, 0);
  gapFront = count;
  gapTail = tailKeys.size();
  return gapRows;
}

void RowSet::clearTail() {
  tailKeys.clear();
  tailDeleted.clear();
  addKeys.clear();
  addDeleted.clear();
  tailChunk = 1;
  tailKey = kNullKey;
  frontValue = KeyValue();
  tailValue = KeyValue();
  reachedEnd = false;
  gapRows = -1;
}

size_t RowSet::tailLiveBefore(size_t e) {
  size_t n = 0;
  for (size_t i = tailStart(); i < e; ++i)
    if (!isDeleted(i)) ++n;
  return n;
}

void RowSet::ensureAll() {
  needKeys();
  if (complete) return;
  if (!pageKey.isEmpty() || tailMode()) {
    readPage(true, -1, false);
    return;
  }
  Statement& keysAfter = restKeysStatement();
  sqlite3_stmt* st = keysAfter.get();
  std::vector<qint64> rest;
  sqlite3_bind_int64(st, tr.parameters + 1, lastKey);
  sqlite3_bind_pointer(st, tr.parameters + 2, &rest, "vel_ids", nullptr);
  try {
    while (keysAfter.step()) {
    }
  } catch (...) {
    keysAfter.reset();
    sqlite3_bind_null(st, tr.parameters + 2);
    throw;
  }
  keysAfter.reset();
  sqlite3_bind_null(st, tr.parameters + 2);
  // An index chosen for the condition may give the rows in its own order.
  if (!std::is_sorted(rest.begin(), rest.end())) std::sort(rest.begin(), rest.end());
  keys.insert(keys.end(), rest.begin(), rest.end());
  deleted.resize(deleted.size() + rest.size(), 0);
  count += rest.size();
  if (!rest.empty()) lastKey = rest.back();
  original = count;
  complete = true;
}

namespace {

bool holdsAnyOf(const char* text, size_t bytes, const QByteArray& chars) {
  for (const char ch : chars)
    if (std::memchr(text, ch, bytes)) return true;
  return false;
}

}  // namespace

bool RowSet::narrowList(const std::vector<uint8_t>* only, QString* list, std::vector<int>* at, QByteArray* mask) const {
  if (!only || width() != 1) return false;
  at->assign(columns.size(), -1);
  mask->fill('0', qsizetype(columns.size()));
  QStringList names;
  for (size_t i = 0; i < columns.size(); ++i) {
    const bool asked = (*only)[i] || (i < nullOnly.size() && nullOnly[i]) ||
                       (i < probeChars.size() && !probeChars[i].isEmpty());
    if (!asked) continue;
    const ColumnInfo& c = columns[i];
    if (c.keyTable != 0 || c.column.isEmpty()) return false;  // computed: the whole list
    (*at)[i] = int(names.size());
    (*mask)[qsizetype(i)] = '1';
    names << sql::quoteName(keyTables[0].ref) + QLatin1Char('.') + sql::quoteName(c.column);
  }
  if (names.size() == qsizetype(columns.size())) return false;
  *list = names.join(QStringLiteral(", "));
  return true;
}

ColumnPlan RowSet::planColumns(const std::vector<uint8_t>* only, const std::vector<int>* at) {
  const size_t n = columns.size();
  if (lastTexts.size() != n) lastTexts.assign(n, LastText());
  ColumnPlan plan;
  plan.visited.assign(n, 0);
  plan.all = !at;
  for (size_t k = 0; k < n; ++k) {
    const ColumnInfo& c = columns[k];
    // k: the set's column; i: its place in the statement.
    const int i = at ? (*at)[k] : int(k);
    if (i < 0) {
      plan.all = false;
      continue;
    }
    const bool textColumn = (c.type == dbText || c.type == dbMemo) && !c.untyped;
    ColumnPlan::Mode mode = textColumn ? ColumnPlan::Text : ColumnPlan::Other;
    if (only && !(*only)[k]) {
      // A column the code has not read yet stays Empty: it is read when
      // asked. Of one asked only whether it is Null, a Null cell reads Null;
      // of one asked only for texts holding some characters, such a text is
      // decoded, and the other cells say only whether they are Null.
      plan.all = false;
      if (textColumn && k < probeChars.size() && !probeChars[k].isEmpty()) mode = ColumnPlan::Probe;
      else if (k < nullOnly.size() && nullOnly[k]) mode = ColumnPlan::NullOnly;
      else continue;
    }
    plan.visited[k] = 1;
    plan.steps.push_back({int(k), i, mode});
  }
  return plan;
}

void RowSet::cleanCache(const ColumnPlan& plan) {
  if (plan.all) return;  // every cell is written
  bool clean = cacheClean.size() == plan.visited.size();
  for (size_t k = 0; clean && k < cacheClean.size(); ++k)
    if (cacheClean[k] && !plan.visited[k]) clean = false;
  if (!clean) {
    for (Row& r : cacheRows)
      for (size_t k = 0; k < r.size() && k < plan.visited.size(); ++k)
        if (!plan.visited[k] && !r[k].isEmpty()) r[k] = base::Variant();
  }
  cacheClean = plan.visited;
}

void RowSet::readColumns(sqlite3_stmt* st, Row& out, const ColumnPlan& plan) {
  out.resize(columns.size());
  for (const ColumnPlan::Step& step : plan.steps) {
    const size_t k = size_t(step.column);
    const int i = step.place;
    base::Variant& slot = out[k];
    if (step.mode == ColumnPlan::Other) {
      slot = readColumn(st, i, columns[k].type, columns[k].untyped);
      continue;
    }
    // The cell's value is asked once for its kind, its text and its length
    // (each sqlite3_column_ call looks the cell up again). The connection is
    // used by one thread at a time (it is opened without SQLite's mutex), so
    // reading the value directly is safe.
    sqlite3_value* value = sqlite3_column_value(st, i);
    const int kind = sqlite3_value_type(value);
    switch (step.mode) {
      case ColumnPlan::NullOnly:
        slot = kind == SQLITE_NULL ? base::Variant::null() : base::Variant();
        continue;
      case ColumnPlan::Probe:
        if (kind == SQLITE_NULL) {
          slot = base::Variant::null();
          continue;
        }
        if (kind == SQLITE_BLOB || !holdsAnyOf(reinterpret_cast<const char*>(sqlite3_value_text(value)),
                                               size_t(sqlite3_value_bytes(value)), probeChars[k])) {
          slot = base::Variant();
          continue;
        }
        break;  // decoded as a text
      case ColumnPlan::Other:
      case ColumnPlan::Text: break;
    }
    if (kind == SQLITE_NULL || kind == SQLITE_BLOB) {
      slot = readColumn(st, i, columns[k].type, columns[k].untyped);
      continue;
    }
    // A text equal to the one this column read last shares its value:
    // columns repeat ("Central", "?") and a new text costs an allocation.
    const char* text = reinterpret_cast<const char*>(sqlite3_value_text(value));
    const int bytes = sqlite3_value_bytes(value);
    LastText& last = lastTexts[k];
    // A column whose texts keep differing (names, descriptions) is decoded
    // for a while without the comparison and the shared copy, which would
    // only cost there; then it is tried again.
    constexpr int kMissesBeforePlain = 16, kPlainTexts = 1024;
    if (last.plain > 0) {
      --last.plain;
      slot = base::Variant(QString::fromUtf8(text, bytes));
      continue;
    }
    if (last.take(text, bytes)) {
      if (++last.misses >= kMissesBeforePlain) {
        last.misses = 0;
        last.plain = kPlainTexts;
        slot = std::move(last.value);
        last.value = base::Variant();
        continue;
      }
    } else {
      last.misses = 0;
    }
    // The cache's rows are reused block after block: a slot that holds
    // this very text already keeps it (a copy costs two reference counts).
    if (!slot.isString() || !slot.stringRef().isSharedWith(last.value.stringRef())) slot = last.value;
  }
}

bool RowSet::fetchOne(size_t e, Row& out, const std::vector<uint8_t>* only, const ColumnPlan* plan) {
  Statement& byId = fetchStatement();
  sqlite3_stmt* st = byId.get();
  const int p = tr.parameters;
  const size_t w = width();
  for (size_t k = 0; k < w; ++k) {
    const qint64 key = keyOf(e, k);
    if (key == kNullKey) sqlite3_bind_null(st, p + 1 + int(k));
    else sqlite3_bind_int64(st, p + 1 + int(k), key);
  }
  const bool found = byId.step();
  if (found) readColumns(st, out, plan ? *plan : planColumns(only));
  byId.reset();
  return found;
}

// The rows of entries [start, end) when their rowids rise within a narrow
// range: one scan of that range instead of a lookup per row. The ids rise
// with the entries, so the scan's rows and the entries are matched in step.
void RowSet::fetchRange(size_t start, size_t end, const std::vector<uint8_t>* only) {
  sqlite3_stmt* st = rangeFetch.get();
  const int p = tr.parameters;
  sqlite3_bind_int64(st, p + 1, keyOf(start));
  sqlite3_bind_int64(st, p + 2, keyOf(end - 1));
  const int keyColumn = int(columns.size());
  std::vector<uint8_t> seen(end - start, 0);
  const ColumnPlan plan = planColumns(only);
  cleanCache(plan);
  size_t e = start;
  try {
    while (e < end && rangeFetch.step()) {
      const qint64 id = sqlite3_column_int64(st, keyColumn);
      while (e < end && keyOf(e) < id) ++e;  // entries whose row is gone
      if (e == end || keyOf(e) != id) continue;  // a row that is not in the set
      if (!isDeleted(e)) {
        seen[e - start] = 1;
        readColumns(st, cacheRows[e - start], plan);
      }
      ++e;
    }
  } catch (...) {
    rangeFetch.reset();
    throw;
  }
  rangeFetch.reset();
  for (size_t i = 0; i < seen.size(); ++i)
    if (!seen[i]) cacheGone[i] = 1;
}

QString RowSet::listFetchText(const QString& list) const {
  const QString ref = sql::quoteName(keyTables[0].ref) + QStringLiteral(".rowid");
  const int p = tr.parameters;
  QStringList marks;
  for (int k = 0; k < kListIds; ++k) marks << QStringLiteral("?%1").arg(p + 1 + k);
  return QStringLiteral("SELECT ") + (list.isEmpty() ? QString() : list + QStringLiteral(", ")) + ref +
         QStringLiteral(" FROM ") + rowFrom + QStringLiteral(" WHERE ") + ref + QStringLiteral(" IN (") +
         marks.join(QStringLiteral(", ")) + QLatin1Char(')');
}

bool RowSet::prepareListFetch() {
  if (listTried) return bool(listFetch);
  listTried = true;
  try {
    listFetch = db->statement(listFetchText(tr.selectList), Context::Query);
    bindParams(listFetch.get(), params);
  } catch (const base::RuntimeError&) {
    listFetch = Statement();
  }
  return bool(listFetch);
}

// The rows of entries [start, end) whose ids come in no useful order (a
// sorted set): one statement per group of ids (rowid IN (...)) instead of a
// statement run per row. A row that is gone is marked so.
void RowSet::fetchList(size_t start, size_t end, const std::vector<uint8_t>* only) {
  std::vector<std::pair<qint64, size_t>> wanted;  // id, entry; by id
  wanted.reserve(end - start);
  for (size_t e = start; e < end; ++e)
    if (!isDeleted(e) && keyOf(e) != kNullKey) wanted.emplace_back(keyOf(e), e);
  std::sort(wanted.begin(), wanted.end());
  std::vector<uint8_t> seen(end - start, 0);
  // Only the columns the code reads, once it reads some.
  QString list;
  QByteArray mask;
  std::vector<int> at;
  const bool narrow = narrowList(only, &list, &at, &mask);
  Statement* chosen = &listFetch;
  if (narrow) {
    auto it = narrowLists.find(mask);
    if (it == narrowLists.end()) {
      if (narrowLists.size() >= 16) {
        for (auto& l : narrowLists) db->recycle(*l.second);
        narrowLists.clear();
      }
      auto made = std::make_unique<Statement>(db->statement(listFetchText(list), Context::Query));
      bindParams(made->get(), params);
      it = narrowLists.emplace(mask, std::move(made)).first;
    }
    chosen = it->second.get();
  }
  Statement& listFetch = *chosen;
  sqlite3_stmt* st = listFetch.get();
  const int p = tr.parameters;
  const int keyColumn = narrow ? int(std::count(mask.begin(), mask.end(), '1')) : int(columns.size());
  const ColumnPlan plan = planColumns(only, narrow ? &at : nullptr);
  cleanCache(plan);
  size_t next = 0;
  while (next < wanted.size()) {
    // Up to kListIds distinct ids; the markers left over match nothing.
    int bound = 0;
    for (; next < wanted.size() && bound < kListIds; ++next)
      if (bound == 0 || wanted[next].first != wanted[next - 1].first)
        sqlite3_bind_int64(st, p + 1 + bound++, wanted[next].first);
    while (next < wanted.size() && wanted[next].first == wanted[next - 1].first) ++next;
    for (int k = bound; k < kListIds; ++k) sqlite3_bind_null(st, p + 1 + k);
    try {
      while (listFetch.step()) {
        const qint64 id = sqlite3_column_int64(st, keyColumn);
        auto it = std::lower_bound(wanted.begin(), wanted.end(), std::make_pair(id, size_t(0)));
        // A join keyed on one table may give a row id twice: its first row counts.
        for (; it != wanted.end() && it->first == id; ++it) {
          const size_t i = it->second - start;
          if (seen[i]) continue;
          seen[i] = 1;
          readColumns(st, cacheRows[i], plan);
        }
      }
    } catch (...) {
      listFetch.reset();
      throw;
    }
    listFetch.reset();
  }
  for (size_t i = 0; i < seen.size(); ++i)
    if (!seen[i]) cacheGone[i] = 1;
}

Row RowSet::fetchFresh(size_t e) {
  if (!keyed) return data.at(e, columns.size());
  Row r;
  if (!fetchOne(e, r)) raiseDb(3167);
  return r;
}

const Row* RowSet::row(size_t e) {
  if (!keyed) return &data.at(e, columns.size());
  needKeys();
  // The clock is read once per row, not once per field.
  if (!cacheRows.empty() &&
      (cacheEpoch != writeEpoch() || (qint64(e) != lastServed && cacheExpired(cacheMs))))
    invalidateCache();
  lastServed = qint64(e);
  if (!cacheRows.empty() && e >= cacheStart && e < cacheStart + cacheRows.size())
    return cacheGone[e - cacheStart] ? nullptr : &cacheRows[e - cacheStart];
  // A forward walk reads ever larger blocks ahead, a backward walk behind;
  // a jump reads a small block.
  size_t start = e;
  size_t lo = 0, hi = 0;
  segmentOf(e, &lo, &hi);
  const size_t most = rowsFor(kBlockCells, columns.size(), 8, 256);
  if (qint64(e) == lastFetched + 1) {
    blockSize = qMin<size_t>(blockSize * 2, most);
  } else if (qint64(e) == lastFetched - 1) {
    blockSize = qMin<size_t>(blockSize * 2, most);
    start = qMax(lo, e + 1 >= blockSize ? e + 1 - blockSize : 0);
  } else {
    blockSize = 8;
  }
  const size_t end = qMin(hi, start + blockSize);
  cacheStart = start;
  cacheChanged();
  cacheRows.resize(end - start);  // the rows' storage is reused
  cacheGone.assign(end - start, 0);
  // After the first block only the columns read so far are decoded.
  const std::vector<uint8_t>* only = decodedColumns();
  ++blocksFetched;
  bool rising = width() == 1 && end - start > 4;
  for (size_t i = start; rising && i < end; ++i)
    if (keyOf(i) == kNullKey || (i > start && keyOf(i) <= keyOf(i - 1))) rising = false;
  if (rising && keyOf(end - 1) - keyOf(start) > qint64(4 * (end - start))) rising = false;
  if (rising && !rangeTried) {
    rangeTried = true;
    const QString ref = sql::quoteName(keyTables[0].ref) + QStringLiteral(".rowid");
    const int p = tr.parameters;
    try {
      rangeFetch = db->statement(
                             QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(", ") + ref +
                                 QStringLiteral(" FROM ") + rowFrom + QStringLiteral(" WHERE ") + ref +
                                 QStringLiteral(" BETWEEN ?%1 AND ?%2").arg(p + 1).arg(p + 2) +
                                 QStringLiteral(" ORDER BY ") + ref,  // matched to the entries in step
                             Context::Query);
      bindParams(rangeFetch.get(), params);
    } catch (const base::RuntimeError&) {
      rangeFetch = Statement();
    }
  }
  if (!rangeFetch) rising = false;
  const bool listed = !rising && width() == 1 && end - start > 1 && prepareListFetch();
  try {
    ReadTransaction transaction(*db, end - start > 1);
    for (size_t i = start; i < end; ++i)
      if (isDeleted(i)) cacheGone[i - start] = 1;
    if (rising) {
      fetchRange(start, end, only);
    } else if (listed) {
      fetchList(start, end, only);
    } else {
      const ColumnPlan plan = planColumns(only);
      cleanCache(plan);
      for (size_t i = start; i < end; ++i) {
        if (isDeleted(i)) continue;
        if (!fetchOne(i, cacheRows[i - start], only, &plan)) cacheGone[i - start] = 1;
      }
    }
  } catch (const base::RuntimeError&) {
    invalidateCache();
    throw;
  }
  cacheEpoch = writeEpoch();
  cacheMs = base::coarseMilliseconds();
  // The entry next to the block in the walk's direction continues the walk.
  lastFetched = start == e ? qint64(end) - 1 : qint64(start);
  if (cacheGone[e - start]) return nullptr;
  const Row* r = &cacheRows[e - start];
  for (const ColumnInfo& c : columns) {
    if (!c.typeKnown) {
      inferTypes(*r);
      break;
    }
  }
  return r;
}

// ---------------------------------------------------------------- Find

void RowSet::ensureTempTable() {
  if (!tempTable.isEmpty()) return;
  sqlite3* h = db->handle();
  const QString name = QStringLiteral("vel_copy_%1").arg(serial);
  QStringList cols{QStringLiteral("\"vel_entry\" INTEGER PRIMARY KEY")};
  QStringList marks{QStringLiteral("?")};
  for (const ColumnInfo& c : columns) {
    QString def = sql::quoteName(c.name);
    if (c.type == dbText || c.type == dbMemo) def += QStringLiteral(" TEXT COLLATE VELNARIS");
    cols << def;
    marks << QStringLiteral("?");
  }
  exec(h, QStringLiteral("CREATE TEMP TABLE %1 (%2)").arg(sql::quoteName(name), cols.join(QStringLiteral(", "))),
       Context::Query);
  tempTable = name;
  Statement ins(h, QStringLiteral("INSERT INTO temp.%1 VALUES (%2)").arg(sql::quoteName(name), marks.join(QStringLiteral(", "))),
                Context::Query);
  for (size_t e = 0; e < data.size(); ++e) {
    sqlite3_bind_int64(ins.get(), 1, qint64(e));
    const Row& r = data.at(e, columns.size());
    for (size_t i = 0; i < columns.size(); ++i) bindValue(ins.get(), int(i) + 2, r[i]);
    ins.step();
    ins.reset();
  }
}

namespace {

QString truth(const QString& condition) {
  return QStringLiteral("CASE WHEN (") + condition + QStringLiteral(") THEN 1 ELSE 0 END");
}

}  // namespace

FindStatement& RowSet::findStatement(const QString& criteria, bool forward) {
  // A set in stored order is scanned while its ids rise with the entries (an
  // id taken again by AddNew after others' deletions breaks that: probes).
  const bool scan = lazy && keysRising;
  const QString key = (forward ? QStringLiteral("+") : QStringLiteral("-")) + (scan ? QString() : QStringLiteral("p")) +
                      criteria;
  auto it = finds.find(key);
  if (it != finds.end()) return *it->second;
  if (finds.size() >= 16) finds.clear();
  sqlite3* h = db->handle();
  auto f = std::make_unique<FindStatement>();
  const QString order = forward ? QStringLiteral(" >= ") : QStringLiteral(" <= ");
  const QString direction = forward ? QString() : QStringLiteral(" DESC");
  const int p = tr.parameters;
  if (!keyed) {
    ensureTempTable();
    const QString cond = sql::translateCriteria(criteria, &f->findCount, 1);
    f->kind = FindStatement::Kind::Copy;
    f->findFirst = 1;
    f->bound = f->findCount + 1;
    f->st = Statement(h,
                      QStringLiteral("SELECT \"vel_entry\" FROM temp.%1 WHERE \"vel_entry\"%2?%3 AND (%4) ORDER BY "
                                     "\"vel_entry\"%5")
                          .arg(sql::quoteName(tempTable), order)
                          .arg(f->bound)
                          .arg(cond, direction),
                      Context::Find);
    return *finds.emplace(key, std::move(f)).first->second;
  }
  const QString cond = sql::translateCriteria(criteria, &f->findCount, p + 1);
  f->findFirst = p + 1;
  f->bound = p + f->findCount + 1;
  if (scan) {
    const QString ref = sql::quoteName(keyTables[0].ref) + QStringLiteral(".rowid");
    try {
      // Between the start row and the last id read (?bound + 1).
      f->stText = QStringLiteral("SELECT ") + ref + QStringLiteral(" FROM ") + tr.from + QStringLiteral(" WHERE ") + ref +
                  order + QStringLiteral("?%1").arg(f->bound) +
                  (forward ? QStringLiteral(" AND ") + ref + QStringLiteral(" <= ?%1").arg(f->bound + 1) : QString()) +
                  QStringLiteral(" AND (") + cond + QStringLiteral(") ORDER BY ") + ref + direction;
      if (!forward) {
        f->st = db->statement(f->stText, Context::Find);
        bindParams(f->st.get(), params);
      } else {
        f->next = db->statement(
                            QStringLiteral("SELECT ") + ref + QStringLiteral(" FROM ") + tr.from +
                                QStringLiteral(" WHERE ") + ref + QStringLiteral(" > ?%1 AND vel_step(").arg(f->bound) +
                                ref + QStringLiteral(", ") + truth(tr.where.isEmpty() ? QStringLiteral("1") : tr.where) +
                                QStringLiteral(", ") + truth(cond) +
                                QStringLiteral(", ?%1) AND ").arg(f->bound + 1) + ref +
                                QStringLiteral(" < ?%1 ORDER BY ").arg(f->bound + 2) + ref + QStringLiteral(" LIMIT 1"),
                            Context::Find);
        bindParams(f->next.get(), params);
      }
      f->kind = FindStatement::Kind::Scan;
      return *finds.emplace(key, std::move(f)).first->second;
    } catch (const base::RuntimeError&) {
      // A condition on the result's own names: tested entry by entry below.
    }
  }
  f->kind = FindStatement::Kind::Probe;
  QStringList keyTests;
  for (size_t k = 0; k < keyTables.size(); ++k)
    keyTests << sql::quoteName(keyTables[k].ref) + QStringLiteral(".rowid IS ?") + QString::number(f->bound + int(k));
  try {
    f->st = db->statement(
                      QStringLiteral("SELECT ") + truth(cond) + QStringLiteral(" FROM ") + tr.from +
                          QStringLiteral(" WHERE ") + keyTests.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"),
                      Context::Find);
  } catch (const base::RuntimeError& e) {
    if (e.number() != 3070) throw;
    // The condition names result columns (an alias, "Expr1000"): test it
    // over the select list.
    QStringList aliases, names;
    for (size_t k = 0; k < keyTables.size(); ++k) {
      aliases << sql::quoteName(keyTables[k].ref) + QStringLiteral(".rowid AS \"vel_key%1\"").arg(k);
      names << QStringLiteral("\"vel_key%1\" IS ?%2").arg(k).arg(f->bound + int(k));
    }
    f->st = db->statement(
                      QStringLiteral("SELECT ") + truth(cond) + QStringLiteral(" FROM (SELECT ") + tr.selectList +
                          QStringLiteral(", ") + aliases.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") + tr.from +
                          QStringLiteral(") WHERE ") + names.join(QStringLiteral(" AND ")) + QStringLiteral(" LIMIT 1"),
                      Context::Find);
  }
  bindParams(f->st.get(), params);
  return *finds.emplace(key, std::move(f)).first->second;
}

qint64 RowSet::findFrom(const QString& criteria, const Params& findParams, qint64 from, bool forward) {
  FindStatement& f = findStatement(criteria, forward);
  if (findParams.size() < f.findCount) raiseDb(3061, QString::number(f.findCount - findParams.size()));
  if (findParams.size() > f.findCount) raiseDb(3001);
  sqlite3_stmt* st = f.st.get();
  if (st)
    for (int i = 0; i < f.findCount; ++i) bindValue(st, f.findFirst + i, findParams[i]);
  // A set read in pages through an index: the entries read are tested one
  // by one, the rows between its sides walked by one statement.
  const bool sides = f.kind == FindStatement::Kind::Probe && lazy && !pageKey.isEmpty();
  if (from == kFromEnd && !sides) from = lastEntry();
  if (from != kFromEnd && (from < 0 || (!validEntry(size_t(from)) && (complete || !forward)))) return -1;
  // One statement stepped holds its own read lock; probes need one around them.
  ReadTransaction transaction(*db, f.kind == FindStatement::Kind::Probe);
  struct Reset {
    Statement& s;
    ~Reset() { s.reset(); }
  } resetAfter{f.st};

  if (f.kind == FindStatement::Kind::Copy) {
    sqlite3_bind_int64(st, f.bound, from);
    while (f.st.step()) {
      const qint64 e = sqlite3_column_int64(st, 0);
      if (e >= 0 && e < qint64(count) && !deleted[size_t(e)]) return e;
    }
    return -1;
  }

  // Entry by entry; ids are read on as the walk needs them.
  auto test = [&](qint64 e) {
    if (isDeleted(size_t(e))) return false;
    for (size_t k = 0; k < width(); ++k) {
      const qint64 id = keyOf(size_t(e), k);
      if (id == kNullKey) sqlite3_bind_null(st, f.bound + int(k));
      else sqlite3_bind_int64(st, f.bound + int(k), id);
    }
    const bool hit = f.st.step() && sqlite3_column_int(st, 0) != 0;
    f.st.reset();
    return hit;
  };
  auto probe = [&](qint64 e) -> qint64 {
    if (e >= 0 && !validEntry(size_t(e))) {
      // Past the ids read so far (forward): the next ones.
      ensure(size_t(e));
      if (!validEntry(size_t(e))) e = tailMode() && size_t(e) >= count ? qint64(tailStart()) : -1;
    }
    for (; e >= 0; e = forward ? nextEntry(e) : prevEntry(e))
      if (test(e)) return e;
    return qint64(-1);
  };
  if (sides) {
    bool asked = true;
    qint64 e = from;
    if (forward) {
      for (; e >= 0 && e < qint64(count); ++e)
        if (test(e)) return e;
      if (e >= qint64(count) && (!tailMode() || e < qint64(tailStart()))) {
        // Past the front: the rows up to the tail, then the tail.
        if (!complete) {
          const qint64 hit = walkGap(f, criteria, findParams, true, &asked);
          if (hit >= 0) return hit;
          if (!asked) return probe(e);
        }
        e = tailMode() ? qint64(tailStart()) : -1;
      }
      for (; e >= 0 && e < qint64(tailEnd()); ++e)
        if (test(e)) return e;
      return -1;
    }
    if (e == kFromEnd && complete) e = tailMode() ? qint64(tailEnd()) - 1 : qint64(count) - 1;
    if (tailMode() && e >= qint64(tailStart())) {
      for (; e >= qint64(tailStart()); --e)
        if (test(e)) return e;
      e = kFromEnd;
    }
    if (e == kFromEnd) {
      // Before the tail (or from the end): the rows down to the front, then the front.
      if (!complete) {
        const qint64 hit = walkGap(f, criteria, findParams, false, &asked);
        if (hit >= 0) return hit;
        if (!asked) return probe(tailMode() ? prevEntry(qint64(tailStart())) : lastEntry());
      }
      e = qint64(count) - 1;
    }
    for (; e >= 0; --e)
      if (test(e)) return e;
    return -1;
  }
  if (f.kind == FindStatement::Kind::Probe) return probe(from);

  // Scan: the table stepped in rowid order with the condition, each match
  // looked up among the entries read (the front, and the tail once the end
  // was asked for); the rows between the two are read as a match needs them.
  for (int i = 0; i < f.findCount; ++i) bindValue(f.next.get(), f.findFirst + i, findParams[i]);
  auto scanStatement = [&]() {
    if (!f.st) {
      f.st = db->statement(f.stText, Context::Find);
      bindParams(f.st.get(), params);
      for (int i = 0; i < f.findCount; ++i) bindValue(f.st.get(), f.findFirst + i, findParams[i]);
    }
    f.st.reset();
    return f.st.get();
  };
  if (!forward) {
    // Every row of the set before the start entry's has a lower id.
    st = scanStatement();
    sqlite3_bind_int64(st, f.bound, keyOf(size_t(from)));
    while (f.st.step()) {
      const qint64 id = sqlite3_column_int64(st, 0);
      if (count > 0 && id < keys[0]) return -1;  // before the set's first row
      qint64 e = entryOfId(id);
      if (e < 0 && !complete && id > lastKey && (!tailMode() || id < tailKey)) {
        ensureAll();  // a match between the front and the tail: their rows are read
        e = entryOfId(id);
      }
      if (e >= 0 && !isDeleted(size_t(e))) return e;
    }
    return -1;
  }
  const bool fromTail = tailMode() && size_t(from) >= tailStart();
  if (!fromTail && from < qint64(count)) {
    st = scanStatement();
    sqlite3_bind_int64(st, f.bound, keys[size_t(from)]);
    sqlite3_bind_int64(st, f.bound + 1, keys[count - 1]);
    const auto begin = keys.begin();
    qint64 e = from;
    while (f.st.step()) {
      const qint64 id = sqlite3_column_int64(st, 0);
      // The match's entry, if the row is one of the set's.
      const auto it = std::lower_bound(begin + e, begin + qint64(count), id);
      e = it - begin;
      if (it != begin + qint64(count) && *it == id && !deleted[size_t(e)]) return e;
    }
  }
  if (!fromTail && !complete) {
    // Past the front: the next ids, read up to the first match or the tail.
    std::vector<qint64> more;
    sqlite3_stmt* next = f.next.get();
    sqlite3_bind_int64(next, f.bound, lastKey);
    sqlite3_bind_pointer(next, f.bound + 1, &more, "vel_ids", nullptr);
    sqlite3_bind_int64(next, f.bound + 2, tailMode() ? tailKey : std::numeric_limits<qint64>::max());
    bool hit = false;
    try {
      hit = f.next.step();
    } catch (const base::RuntimeError&) {
      f.next.reset();
      sqlite3_bind_null(next, f.bound + 1);
      throw;
    }
    f.next.reset();
    sqlite3_bind_null(next, f.bound + 1);
    keys.insert(keys.end(), more.begin(), more.end());
    deleted.resize(deleted.size() + more.size(), 0);
    count += more.size();
    original = count;
    if (!more.empty()) lastKey = more.back();
    if (hit) return qint64(count) - 1;
    complete = true;  // the table's end, or the tail's first row: every id is read
  }
  if (!tailMode()) return -1;
  // The tail, from its first entry or the start entry.
  st = scanStatement();
  sqlite3_bind_int64(st, f.bound, keyOf(fromTail ? size_t(from) : tailStart()));
  sqlite3_bind_int64(st, f.bound + 1, tailKeys.front());
  while (f.st.step()) {
    const qint64 e = entryOfId(sqlite3_column_int64(st, 0));
    if (e >= 0 && !isDeleted(size_t(e))) return e;
  }
  return -1;
}

Statement* RowSet::gapStatement(FindStatement& f, const QString& criteria, int flags) {
  if (f.gapCond == QLatin1String("-")) return nullptr;
  const auto it = f.gaps.find(flags);
  if (it != f.gaps.end()) {
    it->second->reset();
    return it->second.get();
  }
  // After the page's markers (its bounds and its LIMIT).
  const int first = tr.parameters + 6;
  try {
    if (f.gapCond.isEmpty()) {
      int n = 0;
      f.gapCond = sql::translateCriteria(criteria, &n, first);
      f.gapFirst = first;
    }
    if (texts->gaps.size() >= 64) texts->gaps.clear();
    QByteArray& text = texts->gaps[{flags, criteria}];
    auto made = std::make_unique<Statement>(
        db->statement(kept(text, [&] { return pageText(flags, QString(), truth(f.gapCond)); }), Context::Find));
    bindParams(made->get(), params);
    return f.gaps.emplace(flags, std::move(made)).first->second.get();
  } catch (const base::RuntimeError& e) {
    if (e.number() != 3070) throw;
    // The condition names result columns: the rows are read in pages and
    // tested one by one.
    f.gapCond = QStringLiteral("-");
    return nullptr;
  }
}

qint64 RowSet::walkGap(FindStatement& f, const QString& criteria, const Params& findParams, bool forward, bool* asked) {
  const bool afterFront = lastKey != kNullKey;
  const bool beforeTail = tailMode();
  // The ids, the order's values and the condition's answer: the match's
  // values are read by its id, the other rows' are not read at all.
  const int flags = (forward ? kPageForward : 0) | (afterFront ? kPageAfterFront : 0) | (beforeTail ? kPageBeforeTail : 0);
  Statement* gap = gapStatement(f, criteria, flags);
  *asked = gap != nullptr;
  if (!gap) return -1;
  sqlite3_stmt* st = gap->get();
  const int p = tr.parameters;
  if (afterFront) {
    frontValue.bind(st, p + 1);
    sqlite3_bind_int64(st, p + 2, lastKey);
  }
  if (beforeTail) {
    tailValue.bind(st, p + 3);
    sqlite3_bind_int64(st, p + 4, tailKey);
  }
  sqlite3_bind_int64(st, p + 5, -1);
  for (int i = 0; i < int(findParams.size()); ++i) bindValue(st, f.gapFirst + i, findParams[i]);
  const int keyColumn = 0;
  struct Reset {
    Statement& s;
    ~Reset() { s.reset(); }
  } resetAfter{*gap};
  // Every row passed joins its side, as a page would take it; the match's
  // values become the row cache.
  while (gap->step()) {
    const qint64 key = sqlite3_column_int64(st, keyColumn);
    size_t e;
    if (forward) {
      keys.push_back(key);
      deleted.push_back(0);
      lastKey = key;
      frontValue.take(st, keyColumn + 1);
      e = count++;
      original = count;
    } else {
      tailKeys.push_back(key);
      tailDeleted.push_back(0);
      tailKey = key;
      tailValue.take(st, keyColumn + 1);
      e = tailStart();
    }
    if (sqlite3_column_int(st, keyColumn + 2) == 0) continue;
    gap->reset();
    const std::vector<uint8_t>* only = decodedColumns();
    ++blocksFetched;
    cacheChanged();
    cacheRows.resize(1);
    const ColumnPlan plan = planColumns(only);
    cleanCache(plan);
    cacheGone.assign(1, fetchOne(e, cacheRows[0], only, &plan) ? 0 : 1);
    cacheStart = e;
    lastFetched = qint64(e);
    cacheEpoch = writeEpoch();
    cacheMs = base::coarseMilliseconds();
    for (const ColumnInfo& c : columns) {
      if (!c.typeKnown) {
        inferTypes(cacheRows[0]);
        break;
      }
    }
    return qint64(e);
  }
  complete = true;  // the other side, or the set's end: the sides meet
  return -1;
}

qint64 RowSet::entryOfId(qint64 id) const {
  if (count > 0 && id <= keys[count - 1]) {
    const auto it = std::lower_bound(keys.begin(), keys.begin() + qint64(count), id);
    return *it == id ? qint64(it - keys.begin()) : -1;
  }
  if (tailMode() && id >= tailKey) {
    const auto it = std::lower_bound(tailKeys.begin(), tailKeys.end(), id, std::greater<qint64>());
    if (it != tailKeys.end() && *it == id) return qint64(kTailEnd - 1) - qint64(it - tailKeys.begin());
  }
  return -1;
}

// ------------------------------------------------------------ the cursor

class RecordsetImpl final : public FieldSource, public FieldCollection {
public:
  std::shared_ptr<RowSet> set;
  std::weak_ptr<RecordsetImpl> self;
  enum class At { Before, Row, After };
  At at = At::Before;
  size_t entry = 0;
  bool noMatch = false;
  EditModeEnum mode = dbEditNone;
  mutable Row pending;
  mutable bool pendingRead = false;  // Edit: the values not set have been read
  std::vector<uint8_t> dirty;
  std::vector<std::vector<QByteArray>> images;  // Edit: per key table, the row's image
  qint64 lastModified = -1;
  // The cached row the last field read of this cursor came from, while the
  // set's cache holds it unchanged (its fill), the cursor stands on it and it
  // is still the row the cache served last: the next fields of that row are
  // read without the cache's checks, which are made once per row.
  mutable const Row* servedRow = nullptr;
  mutable size_t servedEntry = 0;
  mutable quint64 servedFill = 0;

  static std::shared_ptr<RecordsetImpl> make(std::shared_ptr<RowSet> set) {
    auto r = std::make_shared<RecordsetImpl>();
    r->self = r;
    r->set = std::move(set);
    return r;
  }
  static Recordset wrap(std::shared_ptr<RecordsetImpl> impl) { return Recordset(std::move(impl)); }

  void checkValid() const override {
    if (!set || !set->open) raiseDb(3420);
    set->db->checkOpen();
  }
  // The set, its first read done and the cursor on its first row if the open
  // left it there (see settle).
  RowSet& s() const {
    checkValid();
    const_cast<RecordsetImpl*>(this)->settle(false);
    return *set;
  }
  // The same for a call that places the cursor itself whatever it stood on
  // (MoveFirst, MoveLast, FindFirst, FindLast): the first row is not read
  // for it.
  RowSet& placing() {
    checkValid();
    settle(true);
    return *set;
  }

  // The open reads nothing (a set read in pages): the set's first read and
  // the cursor's first row wait for the first call that needs them, inside
  // that call's own read (see Reading), so an open and its MoveLast or its
  // FindFirst take the file's lock once, as one statement does.
  bool startPending = true;
  bool unsettled() const { return set && set->open && (startPending || set->unread); }
  void settle(bool placed) {
    if (!unsettled()) return;
    ReadTransaction transaction(*set->db, true);
    set->firstRead();
    if (startPending && !placed) startAtFirst();
  }
  void restart() {
    at = At::Before;
    entry = 0;
    startPending = true;
  }
  // Around a call that reads: while the set is unsettled, its first read and
  // the call's own share one read transaction.
  class Reading {
  public:
    explicit Reading(const RecordsetImpl& r) : transaction_(r.database(), r.unsettled()) {}

  private:
    ReadTransaction transaction_;
  };
  DatabaseImpl& database() const {
    checkValid();
    return *set->db;
  }
  const ColumnInfo& column(int i) const {
    RowSet& r = s();
    if (i < 0 || i >= int(r.columns.size())) raiseDb(3265, QString::number(i));
    return r.columns[size_t(i)];
  }

  // Positions.
  void reach(size_t e) {
    if (set->tailMode() && e >= set->tailStart()) set->reachedEnd = true;  // the tail: read from the end
    else if (long(e) > set->reached) set->reached = long(e);
  }
  void reachEnd() {
    set->reached = long(set->count) - 1;
    if (set->tailMode()) set->reachedEnd = true;
  }
  void goTo(size_t e) {
    at = At::Row;
    entry = e;
    startPending = false;
    reach(e);
  }
  // The live entry after e (e = -1: the first), before e, and the last.
  qint64 liveAfter(qint64 e) const {
    do {
      e = set->nextEntry(e);
    } while (e >= 0 && set->isDeleted(size_t(e)));
    return e;
  }
  qint64 liveBefore(qint64 e) const {
    if (e < 0) return -1;
    do {
      e = set->prevEntry(e);
    } while (e >= 0 && set->isDeleted(size_t(e)));
    return e;
  }
  qint64 lastLive() const {
    qint64 e = set->lastEntry();
    while (e >= 0 && set->isDeleted(size_t(e))) e = set->prevEntry(e);
    return e;
  }
  void dropEdit() { mode = dbEditNone; }
  bool hasCurrent() const {
    if (at != At::Row) return false;
    set->needKeys();
    return !set->isDeleted(entry);
  }
  void needCurrent() const {
    if (at != At::Row) raiseDb(3021);
    set->needKeys();
    if (set->isDeleted(entry)) raiseDb(3167);
  }
  void startAtFirst() {
    startPending = false;
    if (set->keysPending()) {
      goTo(0);  // the probe saw a row; the ids are read when needed
      return;
    }
    const qint64 e = liveAfter(-1);
    if (e < 0) {
      at = At::Before;  // no rows: BOF and EOF
      entry = 0;
    } else {
      goTo(size_t(e));
    }
  }
  bool empty() const {
    if (set->keysPending()) return false;
    set->ensure(0);
    return set->liveCount() == 0;
  }

  bool eof() const {
    const Reading read(*this);
    s();
    return at == At::After || empty();
  }
  bool bof() const {
    const Reading read(*this);
    s();
    return at == At::Before || empty();
  }

  void moveFirst() {
    const Reading read(*this);
    placing();
    dropEdit();
    const qint64 e = liveAfter(-1);
    if (e < 0) raiseDb(3021);
    goTo(size_t(e));
  }
  void moveLast() {
    const Reading read(*this);
    placing();
    dropEdit();
    const qint64 e = lastLive();
    if (e < 0) raiseDb(3021);
    reachEnd();
    goTo(size_t(e));
  }
  void moveNext() {
    const Reading read(*this);
    s();
    dropEdit();
    // From a deleted current row the move is still allowed.
    if (at == At::After || (empty() && at != At::Row)) raiseDb(3021);
    const qint64 e = liveAfter(at == At::Before ? -1 : qint64(entry));
    if (e < 0) {
      at = At::After;
      reachEnd();
    } else {
      goTo(size_t(e));
    }
  }
  void movePrevious() {
    const Reading read(*this);
    s();
    dropEdit();
    if (at == At::Before || (empty() && at != At::Row)) raiseDb(3021);
    const qint64 e = at == At::After ? lastLive() : liveBefore(qint64(entry));
    if (e < 0) at = At::Before;
    else goTo(size_t(e));
  }
  void move(long n) {
    const Reading read(*this);
    s();
    if (at != At::Row) raiseDb(3021);
    set->needKeys();
    dropEdit();
    if (n == 0) {
      needCurrent();
      return;
    }
    qint64 e = qint64(entry);
    if (set->deletedCount == 0 && !set->tailMode()) {
      e += n;
      if (e >= 0) set->ensure(size_t(e));
      if (e >= qint64(set->count)) {
        at = At::After;
        reachEnd();
      } else if (e < 0) {
        at = At::Before;
      } else {
        goTo(size_t(e));
      }
      return;
    }
    long steps = n > 0 ? n : -n;
    while (steps-- > 0) {
      e = n > 0 ? liveAfter(e) : liveBefore(e);
      if (e < 0) {
        at = n > 0 ? At::After : At::Before;
        if (n > 0) reachEnd();
        return;
      }
    }
    goTo(size_t(e));
  }

  long recordCount() const {
    const Reading read(*this);
    RowSet& r = s();
    r.needKeys();
    if (r.type == dbOpenTable) r.ensureAll();
    if (r.complete && (r.type == dbOpenTable || r.reached >= long(r.count) - 1 || r.reachedEnd))
      return long(r.liveCount());
    // From the end: the rows between the two sides are counted now.
    if (r.reachedEnd) return long(r.liveCount()) + long(r.gapCount());
    if (r.count == 0) return 0;
    const size_t upTo = size_t(qMin<long>(r.reached, long(r.original) - 1) + 1);
    size_t live = upTo - r.deletedBefore(upTo);
    // Rows added here count at once.
    if (r.count > r.original) live += (r.count - r.original) - (r.deletedBefore(r.count) - r.deletedBefore(r.original));
    return long(live);
  }
  long absolutePosition() const {
    const Reading read(*this);
    RowSet& r = s();
    if (r.type == dbOpenTable) raiseDb(3251);
    if (!hasCurrent()) return -1;
    if (entry < r.count) return long(entry - r.deletedBefore(entry));
    const size_t front = r.count - r.deletedBefore(r.count);
    return long(front) + long(r.gapCount()) + long(r.tailLiveBefore(entry));
  }
  void setAbsolutePosition(long p) {
    const Reading read(*this);
    RowSet& r = s();
    if (r.type == dbOpenTable) raiseDb(3251);
    r.ensureAll();
    if (p < 0 || size_t(p) >= r.liveCount()) raiseDb(3001);
    dropEdit();
    const size_t front = r.count - r.deletedBefore(r.count);
    if (size_t(p) >= front) {
      // In the tail (the gap is read: the sides meet).
      long left = p - long(front);
      for (size_t e = r.tailStart(); e < r.tailEnd(); ++e) {
        if (r.isDeleted(e)) continue;
        if (left-- == 0) {
          goTo(e);
          return;
        }
      }
      raiseDb(3001);
    }
    if (r.deletedCount == 0) {
      goTo(size_t(p));
      return;
    }
    // The entry with p live entries before it.
    size_t lo = 0, hi = r.count;
    while (lo < hi) {
      const size_t mid = (lo + hi) / 2;
      if (mid + 1 - r.deletedBefore(mid + 1) > size_t(p)) hi = mid;
      else lo = mid + 1;
    }
    goTo(lo);
  }

  void find(const QString& criteria, const Params& params, int how) {
    const Reading read(*this);
    // FindFirst and FindLast place the cursor whatever it stood on.
    RowSet& r = how < 2 ? placing() : s();
    if (r.type == dbOpenTable) raiseDb(3251);
    dropEdit();
    r.needKeys();
    qint64 from;
    if (r.lazy && (r.tailMode() || (how == 1 && !r.complete))) {
      // Entries in order from either end, read as the walk needs them.
      // Through an index, a find from the end whose end is not read yet
      // walks back to its match in one statement (RowSet::walkGap).
      // So does one that goes on past the front's last row or before the
      // tail's first: no page is read for it first.
      const bool sides = !r.pageKey.isEmpty() && !r.complete;
      const bool fromEnd = sides && !r.tailMode();
      const auto after = [&](qint64 e) {
        return sides && e + 1 == qint64(r.count) ? qint64(r.count) : r.nextEntry(e);
      };
      const auto before = [&](qint64 e) {
        return sides && r.tailMode() && e == qint64(r.tailStart()) ? RowSet::kFromEnd : r.prevEntry(e);
      };
      switch (how) {
        case 0: from = after(-1); break;
        case 1: from = fromEnd ? RowSet::kFromEnd : r.lastEntry(); break;
        case 2: from = at == At::Before ? after(-1) : (at == At::After ? -1 : after(qint64(entry))); break;
        default:
          from = at == At::After ? (fromEnd ? RowSet::kFromEnd : r.lastEntry())
                                 : (at == At::Before ? -1 : before(qint64(entry)));
          break;
      }
    } else {
    if (how == 1) r.ensureAll();
    switch (how) {
      case 0: from = 0; break;                                         // first
      case 1: from = qint64(r.count) - 1; break;                       // last
      case 2:                                                          // next
        from = at == At::Before ? 0 : (at == At::After ? qint64(r.count) : qint64(entry) + 1);
        if (at == At::After) r.ensureAll();
        break;
      default:                                                         // previous
        if (at == At::After) r.ensureAll();
        from = at == At::After ? qint64(r.count) - 1 : (at == At::Before ? -1 : qint64(entry) - 1);
        break;
    }
    }
    noMatch = true;
    const qint64 e = r.findFrom(criteria, params, from, how == 0 || how == 2);
    if (e < 0) return;
    noMatch = false;
    goTo(size_t(e));
    if (how == 1) reachEnd();
  }

  QByteArray bookmarkOf(qint64 e) const {
    QByteArray b(8, '\0');
    const quint32 ser = set->serial, en = quint32(e);
    memcpy(b.data(), &ser, 4);
    memcpy(b.data() + 4, &en, 4);
    return b;
  }
  QByteArray bookmark() const {
    s();
    if (at != At::Row) raiseDb(3021);
    return bookmarkOf(qint64(entry));
  }
  void setBookmark(const QByteArray& b) {
    const Reading read(*this);
    RowSet& r = s();
    if (b.size() != 8) raiseDb(3159);
    quint32 ser, en;
    memcpy(&ser, b.constData(), 4);
    memcpy(&en, b.constData() + 4, 4);
    r.needKeys();
    if (ser != r.serial || !r.validEntry(en)) raiseDb(3159);
    if (r.isDeleted(en)) raiseDb(3167);
    dropEdit();
    goTo(en);
  }

  // Editing.
  void checkUpdatable() const {
    if (!s().updatable) raiseDb(3027);
  }
  void edit() {
    checkUpdatable();
    needCurrent();
    readImages();
    // The values are read when the code first reads one: an Edit that only
    // sets fields reads no more of a wide row than its image.
    pending.assign(set->columns.size(), base::Variant());
    pendingRead = false;
    dirty.assign(set->columns.size(), 0);
    mode = dbEditInProgress;
  }
  void addNew() {
    checkUpdatable();
    set->needKeys();
    pending.assign(set->columns.size(), base::Variant::null());
    dirty.assign(set->columns.size(), 0);
    mode = dbEditAdd;
  }
  void cancelUpdate() {
    s();
    if (mode == dbEditNone) raiseDb(3020);
    mode = dbEditNone;
  }
  void update();
  void remove();

private:
  WritePlans& plans();
  void readImages();
  const base::Variant& pendingValue(size_t i) const;
  Statement& changeStatement(bool insert, size_t table, const std::vector<int>& cols);
  void afterOwnUpdate(quint64 epochBefore);

public:

  // FieldSource.
  QString fieldName(int i) const override { return column(i).name; }
  void setFieldName(int, const QString&) override { raiseDb(3219); }
  DataType fieldType(int i) const override { return column(i).type; }
  int fieldSize(int i) const override {
    const ColumnInfo& c = column(i);
    return c.size > 0 ? c.size : defaultSize(c.type);
  }
  int fieldOrdinal(int i) const override {
    column(i);
    return i;
  }
  QString fieldSourceTable(int i) const override { return column(i).table; }
  QString fieldSourceField(int i) const override { return column(i).column; }
  base::Variant fieldValue(int i) const override { return fieldValueRef(i); }
  const base::Variant& fieldValueRef(int i) const override {
    const base::Variant* v = servedValue(i);
    return v ? *v : readValue(i);
  }
  // The value of field i when it comes from the row the last read was served
  // from and that row still stands as row() would serve it (see servedRow);
  // otherwise null, and readValue makes every check.
  const base::Variant* servedValue(int i) const {
    RowSet* rs = set.get();
    if (!rs || !rs->open || at != At::Row || mode != dbEditNone || rs->cacheEpoch != writeEpoch() ||
        (rs->sortTexts && size_t(i) < rs->sortTexts->position.size() && rs->sortTexts->position[size_t(i)] >= 0))
      return nullptr;
    if ((!servedRow || entry != servedEntry || rs->cacheFill != servedFill || rs->lastServed != qint64(entry)) &&
        !serveFromCache(*rs))
      return nullptr;
    if (size_t(i) >= servedRow->size()) return nullptr;
    const base::Variant& v = (*servedRow)[size_t(i)];
    if (v.isEmpty()) return nullptr;
    rs->read[size_t(i)] = 1;
    return &v;
  }
  // The current row when the cache holds it as row() would serve it (a
  // live row of the front, the cache within its age): the next row of a
  // walk through a block. False: readValue makes every check.
  bool serveFromCache(RowSet& rs) const {
    const size_t e = entry;
    if (rs.keysPending() || e >= rs.count || rs.deleted[e] || rs.cacheRows.empty() || e < rs.cacheStart ||
        e >= rs.cacheStart + rs.cacheRows.size() || rs.cacheGone[e - rs.cacheStart])
      return false;
    if (qint64(e) != rs.lastServed && cacheExpired(rs.cacheMs)) return false;
    rs.lastServed = qint64(e);
    servedRow = &rs.cacheRows[e - rs.cacheStart];
    servedEntry = e;
    servedFill = rs.cacheFill;
    return true;
  }
  // The value through every check: the pending values of an edit, the
  // current row's state, the sort's kept texts, the row cache.
  const base::Variant& readValue(int i) const {
    column(i);
    if (mode != dbEditNone) return pendingValue(size_t(i));
    needCurrent();
    RowSet& rs = *set;
    rs.read[size_t(i)] = 1;
    if (const base::Variant* v = rs.sortText(entry, i)) return *v;
    const Row* r = rs.row(entry);
    if (!r) raiseDb(3167);
    servedRow = r;
    servedEntry = entry;
    servedFill = rs.cacheFill;
    if ((*r)[size_t(i)].isEmpty()) {
      // A column not decoded with its block: read the row again, whole.
      return rs.refetchCached(entry)[size_t(i)];
    }
    return (*r)[size_t(i)];
  }
  bool fieldIsNull(int i) const override {
    column(i);
    if (mode != dbEditNone) return pendingValue(size_t(i)).isNull();
    needCurrent();
    RowSet& rs = *set;
    if (const base::Variant* kept = rs.sortText(entry, i)) return kept->isNull();
    rs.sizeAskedColumns();
    // A column whose values the code never reads: the next blocks record
    // only whether its cells are Null.
    if (!rs.read[size_t(i)] && !rs.nullOnly[size_t(i)]) {
      rs.nullOnly[size_t(i)] = 1;
      rs.nullOnlyFrom[size_t(i)] = rs.blocksFetched + 1;
    }
    const Row* r = rs.row(entry);
    if (!r) raiseDb(3167);
    const base::Variant& v = (*r)[size_t(i)];
    if (!v.isEmpty()) return v.isNull();
    // The cache holds the last block read: one that recorded the Nulls of
    // this column leaves Empty only where a value is.
    if ((rs.nullOnly[size_t(i)] && rs.blocksFetched >= rs.nullOnlyFrom[size_t(i)]) ||
        (!rs.probeChars[size_t(i)].isEmpty() && rs.blocksFetched >= rs.probeFrom[size_t(i)]))
      return false;
    // A block read before the column was asked: read the row again, whole.
    return rs.refetchCached(entry)[size_t(i)].isNull();
  }
  const base::Variant& fieldValueRefIfHolds(int i, const char* chars) const override {
    const ColumnInfo& c = column(i);
    RowSet& rs = *set;
    const bool textColumn = (c.type == dbText || c.type == dbMemo) && !c.untyped;
    bool ascii = chars && *chars;
    for (const char* p = chars; ascii && *p; ++p) ascii = static_cast<unsigned char>(*p) < 0x80;
    if (mode != dbEditNone || !rs.keyed || !textColumn || !ascii || rs.read[size_t(i)])
      return FieldSource::fieldValueRefIfHolds(i, chars);
    needCurrent();
    static const base::Variant empty;
    if (const base::Variant* kept = rs.sortText(entry, i))
      return kept->isString() && !textHoldsAnyOf(kept->stringRef(), chars) ? empty : *kept;
    rs.sizeAskedColumns();
    // The next blocks decode only the texts that hold any of chars.
    QByteArray& asked = rs.probeChars[size_t(i)];
    if (std::strcmp(asked.constData(), chars) != 0) {
      asked = chars;
      rs.probeFrom[size_t(i)] = rs.blocksFetched + 1;
    }
    const Row* r = rs.row(entry);
    if (!r) raiseDb(3167);
    const base::Variant* v = &(*r)[size_t(i)];
    if (v->isEmpty()) {
      // A block that decoded only such texts: this one holds none.
      if (rs.blocksFetched >= rs.probeFrom[size_t(i)]) return empty;
      // A block read before: the row again, whole.
      v = &rs.refetchCached(entry)[size_t(i)];
    }
    return v->isString() && !textHoldsAnyOf(v->stringRef(), chars) ? empty : *v;
  }
  void setFieldValue(int i, const base::Variant& v) override {
    const ColumnInfo& c = column(i);
    if (mode == dbEditNone) raiseDb(3020);
    if (c.keyTable < 0) raiseDb(3164, c.name);
    pending[size_t(i)] = c.untyped ? (v.isEmpty() ? base::Variant::null() : v) : convertForField(v, c.type, c.size);
    dirty[size_t(i)] = 1;
  }

  // FieldCollection.
  int count() const override { return int(s().columns.size()); }
  static FieldRef ref(RecordsetImpl& r, int index) { return FieldRef(&r, index); }
  // The column of a name written as a literal: the literals asked before are
  // found by their address, once their text is confirmed. 3265 when none.
  int literalColumn(const char* name) {
    RowSet& set = *this->set;  // checked by the caller
    for (const auto& l : set.literals)
      if (l.name == name && std::strcmp(l.bytes.constData(), name) == 0) return l.index;
    const int i = find(QString::fromUtf8(name));
    if (i < 0) raiseDb(3265, QString::fromUtf8(name));
    set.literals[size_t(set.nextLiteral)] = {name, QByteArray(name), i};
    set.nextLiteral = (set.nextLiteral + 1) % int(set.literals.size());
    return i;
  }
  Field item(int index) const override {
    column(index);
    std::shared_ptr<FieldSource> me = self.lock();
    return FieldSource::make(std::move(me), index);
  }
  int find(const QString& name) const override {
    const RowSet& r = s();
    const auto it = r.exactNames.constFind(name);
    if (it != r.exactNames.constEnd()) return *it;
    return r.byName.value(name.toLower(), -1);
  }
};

void RecordsetImpl::update() {
  RowSet& r = s();
  if (mode == dbEditNone) raiseDb(3020);
  r.needKeys();
  sqlite3* h = r.db->handle();
  const quint64 epochBefore = writeEpoch();
  const size_t w = r.width();
  // The tables that receive values.
  std::vector<std::vector<int>> perTable(w);
  for (size_t i = 0; i < r.columns.size(); ++i)
    if (dirty[i] && r.columns[i].keyTable >= 0) perTable[size_t(r.columns[i].keyTable)].push_back(int(i));
  const bool several = std::count_if(perTable.begin(), perTable.end(), [](const auto& v) { return !v.empty(); }) > 1;
  if (several) exec(h, QStringLiteral("SAVEPOINT vel_update"), Context::Write);
  try {
    if (mode == dbEditAdd) {
      // The new row goes after every row of the query. A set in stored order
      // that has read its last rows holds the new row after them as it is:
      // SQLite numbers it past every row, so it never falls between the two
      // sides and the rows between need not be read. Otherwise every row of
      // the query is read first.
      if (!(r.tailMode() && r.pageKey.isEmpty())) r.ensureAll();
      std::vector<qint64> newKey(w, kNullKey);
      bool any = false;
      for (size_t k = 0; k < w; ++k) {
        const std::vector<int>& cols = perTable[k];
        if (cols.empty() && (any || k + 1 < w)) continue;
        Statement& ins = changeStatement(true, k, cols);
        for (int j = 0; j < int(cols.size()); ++j) ins.bind(j + 1, pending[size_t(cols[size_t(j)])]);
        ins.step();
        newKey[k] = sqlite3_last_insert_rowid(h);
        ins.reset();
        any = true;
      }
      if (several) exec(h, QStringLiteral("RELEASE vel_update"), Context::Write);
      if (r.tailMode()) {
        // After the tail, as its rows are numbered.
        r.addKeys.push_back(newKey[0]);
        r.addDeleted.push_back(0);
        r.keysRising = false;
        lastModified = qint64(r.tailEnd()) - 1;
      } else {
        if (w == 1 && r.count > 0 && newKey[0] <= r.keys[r.count - 1]) r.keysRising = false;
        r.keys.insert(r.keys.end(), newKey.begin(), newKey.end());
        r.deleted.push_back(0);
        ++r.count;
        lastModified = qint64(r.count) - 1;
      }
    } else {
      for (size_t k = 0; k < w; ++k) {
        const std::vector<int>& cols = perTable[k];
        if (cols.empty()) continue;
        const qint64 key = r.keyOf(entry, k);
        if (key == kNullKey) raiseDb(3027);
        // Nothing is written when another user changed the row since Edit:
        // its image must still be the one Edit read.
        Statement& up = changeStatement(false, k, cols);
        int n = 0;
        for (int i : cols) up.bind(++n, pending[size_t(i)]);
        sqlite3_bind_int64(up.get(), ++n, key);
        for (const QByteArray& image : images[k])
          sqlite3_bind_blob(up.get(), ++n, image.constData(), int(image.size()), SQLITE_STATIC);
        up.step();
        up.reset();
        if (sqlite3_changes(h) == 0) {
          Statement there(h, QStringLiteral("SELECT 1 FROM %1 WHERE rowid = ?").arg(sql::quoteName(r.keyTables[k].name)),
                          Context::Query);
          sqlite3_bind_int64(there.get(), 1, key);
          const bool exists = there.step();
          mode = dbEditNone;
          raiseDb(exists ? 3197 : 3167);
        }
      }
      if (several) exec(h, QStringLiteral("RELEASE vel_update"), Context::Write);
      lastModified = qint64(entry);
    }
  } catch (...) {
    if (several) {
      sqlite3_exec(h, "ROLLBACK TO vel_update", nullptr, nullptr, nullptr);
      sqlite3_exec(h, "RELEASE vel_update", nullptr, nullptr, nullptr);
    }
    r.invalidateCache();
    throw;
  }
  const bool added = mode == dbEditAdd;
  mode = dbEditNone;
  if (added) r.afterOwnWrite(lastModified, epochBefore, false);
  else afterOwnUpdate(epochBefore);
}

// Arguments of one vel_rowimage call: SQLite allows up to 127 a function.
constexpr int kImageArguments = 100;

WritePlans& RecordsetImpl::plans() {
  RowSet& r = *set;
  if (r.plans) return *r.plans;
  auto p = std::make_unique<WritePlans>();
  p->images.resize(r.width());
  for (size_t k = 0; k < r.width(); ++k) {
    QStringList names;
    for (const ColumnInfo& c : r.columns)
      if (c.keyTable == int(k)) names << sql::quoteName(c.column);
    if (names.isEmpty()) continue;
    QStringList calls;
    for (int from = 0; from < names.size(); from += kImageArguments)
      calls << QStringLiteral("vel_rowimage(") + names.mid(from, kImageArguments).join(QStringLiteral(", ")) +
                   QLatin1Char(')');
    WritePlans::Image& image = p->images[k];
    image.chunks = int(calls.size());
    image.read = std::make_unique<Statement>(r.db->handle(),
                                             QStringLiteral("SELECT ") + calls.join(QStringLiteral(", ")) +
                                                 QStringLiteral(" FROM ") + sql::quoteName(r.keyTables[k].name) +
                                                 QStringLiteral(" WHERE rowid = ?"),
                                             Context::Query);
    for (const QString& call : calls) image.test += QStringLiteral(" AND ") + call + QStringLiteral(" IS ?");
  }
  r.plans = std::move(p);
  return *r.plans;
}

// The image of each of the current row's tables, read before any of its
// values, so a change made between the two readings makes Update refuse
// rather than write over a change nobody saw. 3167 when a row is gone.
void RecordsetImpl::readImages() {
  RowSet& r = *set;
  WritePlans& p = plans();
  const size_t w = r.width();
  std::vector<std::vector<QByteArray>> read(w);
  for (size_t k = 0; k < w; ++k) {
    WritePlans::Image& image = p.images[k];
    const qint64 key = r.keyOf(entry, k);
    if (!image.read || key == kNullKey) continue;
    Statement& st = *image.read;
    st.reset();
    sqlite3_bind_int64(st.get(), 1, key);
    if (!st.step()) {
      st.reset();
      raiseDb(3167);
    }
    for (int c = 0; c < image.chunks; ++c) {
      const void* bytes = sqlite3_column_blob(st.get(), c);
      read[k].emplace_back(static_cast<const char*>(bytes), sqlite3_column_bytes(st.get(), c));
    }
    st.reset();
  }
  images = std::move(read);
}

const base::Variant& RecordsetImpl::pendingValue(size_t i) const {
  if (mode == dbEditInProgress && !pendingRead && !dirty[i]) {
    Row fresh = set->fetchFresh(entry);
    for (size_t j = 0; j < fresh.size() && j < pending.size(); ++j)
      if (!dirty[j]) pending[j] = std::move(fresh[j]);
    pendingRead = true;
  }
  return pending[i];
}

// The UPDATE (with the image test) or INSERT of one table for one set of
// changed columns, built the first time that set is written.
Statement& RecordsetImpl::changeStatement(bool insert, size_t table, const std::vector<int>& cols) {
  RowSet& r = *set;
  WritePlans& p = plans();
  QByteArray id;
  id.reserve(2 + 2 * int(cols.size()));
  id.append(insert ? 'I' : 'U').append(char(table));
  for (int i : cols) id.append(char(i & 0xff)).append(char(i >> 8));
  auto it = p.changes.find(id);
  if (it == p.changes.end()) {
    QStringList names, marks;
    for (int i : cols) {
      names << sql::quoteName(r.columns[size_t(i)].column);
      marks << QStringLiteral("?");
    }
    const QString target = sql::quoteName(r.keyTables[table].name);
    QString text;
    if (!insert)
      text = QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?").arg(target, names.join(QStringLiteral(" = ?, "))) +
             p.images[table].test;
    else if (cols.empty())
      text = QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(target);
    else
      text = QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                 .arg(target, names.join(QStringLiteral(", ")), marks.join(QStringLiteral(", ")));
    it = p.changes.emplace(id, std::make_unique<Statement>(r.db->handle(), text, Context::Write)).first;
  }
  it->second->reset();
  sqlite3_clear_bindings(it->second->get());
  return *it->second;
}

namespace {

// Types whose values read back exactly as Update bound them.
bool storedAsGiven(const ColumnInfo& c) {
  if (c.untyped || !c.typeKnown) return false;
  switch (c.type) {
    case dbText:
    case dbMemo:
    case dbBoolean:
    case dbByte:
    case dbInteger:
    case dbLong: return true;
    default: return false;
  }
}

}  // namespace

// After Update of an Edit the cached copy of the row takes the values just
// written instead of reading the whole row back; a type that may not read
// back as bound (dates, money, untyped columns), or a set with computed
// columns, reads the row again.
void RecordsetImpl::afterOwnUpdate(quint64 epochBefore) {
  RowSet& r = *set;
  bool exact = r.width() == 1 && r.cacheEpoch == epochBefore && !r.cacheRows.empty() && entry >= r.cacheStart &&
               entry < r.cacheStart + r.cacheRows.size() && !r.cacheGone[entry - r.cacheStart];
  for (size_t i = 0; exact && i < dirty.size(); ++i)
    if (dirty[i] && !storedAsGiven(r.columns[i])) exact = false;
  // A computed column may follow the values written: read the row again.
  for (size_t i = 0; exact && i < r.columns.size(); ++i)
    if (r.columns[i].keyTable < 0) exact = false;
  if (!exact) {
    r.afterOwnWrite(qint64(entry), epochBefore, false);
    return;
  }
  bumpWriteEpoch();
  r.cacheChanged();
  r.cacheWritten();
  Row& cached = r.cacheRows[entry - r.cacheStart];
  for (size_t i = 0; i < dirty.size() && i < cached.size(); ++i)
    if (dirty[i]) cached[i] = pending[i];
  r.cacheEpoch = writeEpoch();
}

void RecordsetImpl::remove() {
  RowSet& r = s();
  checkUpdatable();
  needCurrent();
  dropEdit();
  const size_t w = r.width();
  // The table whose row goes: the only key table, or the only one whose
  // fields the recordset shows.
  int target = w == 1 ? 0 : -1;
  if (target < 0) {
    QSet<int> shown;
    for (const ColumnInfo& c : r.columns)
      if (c.keyTable >= 0) shown.insert(c.keyTable);
    if (shown.size() == 1) target = *shown.begin();
  }
  if (target < 0) raiseDb(3027);
  const qint64 key = r.keyOf(entry, size_t(target));
  if (key == kNullKey) raiseDb(3167);
  sqlite3* h = r.db->handle();
  const quint64 epochBefore = writeEpoch();
  Statement& del = r.write(QStringLiteral("DELETE FROM %1 WHERE rowid = ?").arg(sql::quoteName(r.keyTables[size_t(target)].name)));
  sqlite3_bind_int64(del.get(), 1, key);
  del.step();
  del.reset();
  if (sqlite3_changes(h) == 0) raiseDb(3167);
  // Every entry of that row is gone (several in a join).
  if (w == 1) {
    r.markDeleted(entry);
  } else {
    for (size_t e = 0; e < r.count; ++e)
      if (r.keys[e * w + size_t(target)] == key) r.markDeleted(e);
  }
  r.afterOwnWrite(qint64(entry), epochBefore, true);
}

namespace {

// A text that begins with the word SELECT is a statement, never the name of
// a table (a reserved word): its words need not be read to know that.
bool startsWithSelect(const QString& text) {
  qsizetype i = 0;
  while (i < text.size() && text[i].isSpace()) ++i;
  if (text.size() - i < 7 || QStringView(text).mid(i, 6).compare(QLatin1String("select"), Qt::CaseInsensitive) != 0)
    return false;
  const QChar next = text[i + 6];
  return !next.isLetterOrNumber() && next != QLatin1Char('_');
}

}  // namespace

// A set read whole is read here; the first read of a keyed set waits for its
// first call (see RowSet::firstRead) unless it reads at open (readsAtOpen).
std::shared_ptr<RowSet> openRowSet(const std::shared_ptr<DatabaseImpl>& db, const QString& source, RecordsetType type,
                                   const Params& params) {
  db->checkOpen();
  if (type != dbOpenTable && type != dbOpenDynaset && type != dbOpenSnapshot) raiseDb(3001);
  auto set = std::make_shared<RowSet>();
  set->db = db;
  set->source = source;
  set->type = type;
  set->params = params;
  QString table;
  const bool isTable = !startsWithSelect(source) && sql::isTableName(source, &table);
  if (type == dbOpenTable && !isTable) raiseDb(3219);
  set->tr = sql::translate(isTable ? QStringLiteral("SELECT * FROM [%1]").arg(table) : source);
  const sql::Translation& tr = set->tr;
  if (tr.kind != sql::StatementKind::Select) raiseDb(3219);
  if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
  if (params.size() > tr.parameters) raiseDb(3001);
  set->keyed = type != dbOpenSnapshot && !tr.distinct && !tr.grouped && !tr.compound && !tr.fromSubquery &&
               !tr.tables.isEmpty();
  if (set->keyed) {
    if (!tr.distinctRowTables.isEmpty()) {
      for (int k : tr.distinctRowTables) set->keyTables.push_back({tr.tables[k].name, tr.tables[k].ref});
    } else {
      for (const auto& t : tr.tables) {
        if (!t.keyable) set->keyed = false;
        set->keyTables.push_back({t.name, t.ref});
      }
    }
  }
  if (!set->keyed) set->keyTables.clear();
  {
    // A copy read whole reads the schema's version inside its own read.
    ReadTransaction transaction(*db, !set->keyed);
    if (!set->keyed || db->schemaMovedHere()) db->checkSchema();
    try {
      set->load();
    } catch (const base::RuntimeError&) {
      // A statement that fails on the schema the connection knew is tried
      // again on the file's (another program may have added the table).
      const quint64 before = db->generation();
      db->checkSchema();
      if (db->generation() == before) throw;
      set->columns.clear();
      set->load();
    }
    set->readsAtOpen = set->keyed && (!set->lazy || set->callsFunctions());
  }
  set->updatable = set->keyed && !db->host.isEmpty();
  for (const auto& t : tr.tables) {
    if (t.name.isEmpty() || set->usedTables.contains(t.name, Qt::CaseInsensitive)) continue;
    set->usedTables << t.name;
    useTable(db->host, t.name, +1);
  }
  db->attach(set);
  return set;
}

void readRows(const std::shared_ptr<DatabaseImpl>& db, const QString& source, const Params& params,
              const std::function<bool(const std::vector<base::Variant>&)>& visit, std::vector<DataType>* types) {
  db->checkOpen();
  RowSet set;
  set.db = db;
  set.source = source;
  set.type = dbOpenSnapshot;
  set.params = params;
  set.tr = sql::translate(source);
  const sql::Translation& tr = set.tr;
  if (tr.kind != sql::StatementKind::Select) raiseDb(3219);
  if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
  if (params.size() > tr.parameters) raiseDb(3001);
  set.visit = &visit;
  set.visitTypes = types;
  ReadTransaction transaction(*db, true);
  db->checkSchema();
  try {
    set.load();
  } catch (const base::RuntimeError&) {
    // As a set read whole: a statement that fails on the schema the
    // connection knew is tried again on the file's, unless rows went out.
    const quint64 before = db->generation();
    if (set.visited > 0) throw;
    db->checkSchema();
    if (db->generation() == before) throw;
    set.columns.clear();
    set.load();
  }
}

Recordset openRecordset(const std::shared_ptr<DatabaseImpl>& db, const QString& source, RecordsetType type,
                        const Params& params) {
  db->checkOpen();
  // The cursor stands on the first row once the first call looks (settle).
  auto impl = RecordsetImpl::make(openRowSet(db, source, type, params));
  if (impl->set->readsAtOpen) impl->settle(false);
  return RecordsetImpl::wrap(impl);
}

}  // namespace db::detail

// ------------------------------------------------------------ Recordset

namespace db {

using detail::raiseDb;

detail::RecordsetImpl& Recordset::impl() const {
  if (!impl_) raiseDb(3420);
  impl_->checkValid();
  return *impl_;
}

bool Recordset::isOpen() const {
  if (!impl_ || !impl_->set || !impl_->set->open) return false;
  try {
    impl_->set->db->checkOpen();
  } catch (const base::RuntimeError&) {
    return false;
  }
  return true;
}

QString Recordset::Name() const { return impl().set->source; }
RecordsetType Recordset::Type() const { return impl().set->type; }
bool Recordset::Updatable() const { return impl().set->updatable; }
bool Recordset::EOF() const { return impl().eof(); }
bool Recordset::BOF() const { return impl().bof(); }
void Recordset::MoveFirst() { impl().moveFirst(); }
void Recordset::MoveLast() { impl().moveLast(); }
void Recordset::MoveNext() { impl().moveNext(); }
void Recordset::MovePrevious() { impl().movePrevious(); }
void Recordset::Move(long rows) { impl().move(rows); }
long Recordset::RecordCount() const { return impl().recordCount(); }
long Recordset::AbsolutePosition() const { return impl().absolutePosition(); }
void Recordset::setAbsolutePosition(long position) { impl().setAbsolutePosition(position); }

double Recordset::PercentPosition() const {
  detail::RecordsetImpl& r = impl();
  const long n = r.recordCount();
  const long p = r.absolutePosition();
  if (n <= 0 || p < 0) return 0;
  return double(p) * 100.0 / double(n);
}

void Recordset::setPercentPosition(double percent) {
  detail::RecordsetImpl& r = impl();
  const long n = r.recordCount();
  if (n <= 0) raiseDb(3021);
  long p = long(percent * double(n) / 100.0);
  r.setAbsolutePosition(qBound(0L, p, n - 1));
}

void Recordset::FindFirst(const QString& c, const Params& p) { impl().find(c, p, 0); }
void Recordset::FindLast(const QString& c, const Params& p) { impl().find(c, p, 1); }
void Recordset::FindNext(const QString& c, const Params& p) { impl().find(c, p, 2); }
void Recordset::FindPrevious(const QString& c, const Params& p) { impl().find(c, p, 3); }
bool Recordset::NoMatch() const { return impl().noMatch; }
QByteArray Recordset::Bookmark() const { return impl().bookmark(); }
void Recordset::setBookmark(const QByteArray& bookmark) { impl().setBookmark(bookmark); }

qint64 Recordset::RowId() const {
  detail::RecordsetImpl& r = impl();
  detail::RowSet& rows = r.s();
  r.needCurrent();
  if (rows.width() == 0) detail::raiseDb(3251);
  return rows.keyOf(r.entry);
}

QByteArray Recordset::LastModified() const {
  detail::RecordsetImpl& r = impl();
  return r.lastModified < 0 ? QByteArray() : r.bookmarkOf(r.lastModified);
}

Recordset Recordset::Clone() const {
  detail::RecordsetImpl& r = impl();
  auto copy = detail::RecordsetImpl::make(r.set);
  copy->at = r.at;
  copy->entry = r.entry;
  copy->startPending = r.startPending;
  return detail::RecordsetImpl::wrap(copy);
}

void Recordset::AddNew() { impl().addNew(); }
void Recordset::Edit() { impl().edit(); }
void Recordset::Update() { impl().update(); }
void Recordset::CancelUpdate() { impl().cancelUpdate(); }
void Recordset::Delete() { impl().remove(); }
EditModeEnum Recordset::EditMode() const { return impl().mode; }

void Recordset::Requery() {
  detail::RecordsetImpl& r = impl();
  r.dropEdit();
  const detail::RowSet& old = *r.set;
  r.set = detail::openRowSet(old.db, old.source, old.type, old.params);
  r.noMatch = false;
  r.lastModified = -1;
  r.restart();
  if (r.set->readsAtOpen) r.settle(false);
}

void Recordset::Close() {
  if (!impl_) raiseDb(3420);
  impl_->dropEdit();
  impl_->set.reset();
}

db::Fields Recordset::Fields() const {
  detail::RecordsetImpl& r = impl();
  return detail::FieldCollection::make(std::static_pointer_cast<detail::FieldCollection>(r.self.lock()));
}

Field Recordset::Fields(int index) const { return impl().item(index); }

Field Recordset::Fields(const char* name) const {
  detail::RecordsetImpl& r = impl();
  return r.item(r.literalColumn(name));
}

Field Recordset::Fields(const QString& name) const {
  detail::RecordsetImpl& r = impl();
  const int i = r.find(name);
  if (i < 0) raiseDb(3265, name);
  return r.item(i);
}

FieldRef Recordset::operator[](int index) const {
  detail::RecordsetImpl& r = impl();
  r.column(index);
  return detail::RecordsetImpl::ref(r, index);
}

FieldRef Recordset::operator[](const QString& name) const {
  detail::RecordsetImpl& r = impl();
  const int i = r.find(name);
  if (i < 0) raiseDb(3265, name);
  return detail::RecordsetImpl::ref(r, i);
}

FieldRef Recordset::operator[](const char* name) const {
  detail::RecordsetImpl& r = impl();
  return detail::RecordsetImpl::ref(r, r.literalColumn(name));
}

// ------------------------------------------------------------ FieldRef

Field FieldRef::field() const { return source_->item(index_); }
FieldRef::operator Field() && { return field(); }
QString FieldRef::Name() && { return source_->fieldName(index_); }
void FieldRef::setName(const QString& name) && { source_->setFieldName(index_, name); }
DataType FieldRef::Type() && { return source_->fieldType(index_); }
void FieldRef::setType(DataType type) && { source_->setFieldType(index_, type); }
int FieldRef::Size() && { return source_->fieldSize(index_); }
void FieldRef::setSize(int size) && { source_->setFieldSize(index_, size); }
int FieldRef::OrdinalPosition() && { return source_->fieldOrdinal(index_); }
QString FieldRef::SourceTable() && { return source_->fieldSourceTable(index_); }
QString FieldRef::SourceField() && { return source_->fieldSourceField(index_); }
base::Variant FieldRef::Value() && {
  const base::Variant* v = source_->servedValue(index_);
  return v ? *v : source_->readValue(index_);
}
const base::Variant& FieldRef::ValueRef() && {
  const base::Variant* v = source_->servedValue(index_);
  return v ? *v : source_->readValue(index_);
}
bool FieldRef::IsNull() && { return source_->fieldIsNull(index_); }
const base::Variant& FieldRef::ValueRefIfHolds(const char* chars) && {
  return source_->fieldValueRefIfHolds(index_, chars);
}
void FieldRef::setValue(const base::Variant& value) && { source_->setFieldValue(index_, value); }

}  // namespace db
