// A recordset's rows: the set (RowSet) that every cursor over the same rows
// shares, and what it holds and reads. Inside platform/db only.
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
//
// Its work is in five files by job: recordset_columns.cpp (what the
// columns are), recordset_keys.cpp (the statements prepared at open, the
// key query and the kept sort texts), recordset_pages.cpp (the ids read in
// pages from either end), recordset_rows.cpp (the row cache and the reads
// of rows by their ids) and recordset_find.cpp (Find). The cursor over a
// set is recordset_cursor.h.
#pragma once

#include "platform/db/recordset_parts.h"

namespace db::detail {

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
  // A set opened on rows another connection found (Database::
  // OpenRecordsetOnRows): their ids, which the open takes as its entries
  // instead of running the key query. Taken once: a Requery runs it.
  std::optional<std::vector<qint64>> givenKeys;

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
    for (auto& w : writes) db->recycle(*w.second);
    if (plans) {
      for (auto& image : plans->images)
        if (image.read) db->recycle(*image.read);
      for (auto& change : plans->changes) db->recycle(*change.second);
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
  // The entries of givenKeys, for a set opened on rows already found: no
  // key query, nothing left to read at the first call.
  void takeGivenKeys(quint64 generation);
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
      it = writes.emplace(sql, std::make_unique<Statement>(db->statement(sql, Context::Write))).first;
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
  sql::AmountColumns findAmounts() const;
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

}  // namespace db::detail
