// The cursor over a set (RecordsetImpl): the current row, the moves and
// positions, bookmarks, the fields' values as the code reads them, and the
// pending values of an Edit or an AddNew. Several cursors (clones) share one
// RowSet. Its write path (Update, Delete) is recordset_update.cpp. Inside
// platform/db only: the public handle is recordset.h.
#pragma once

#include "platform/db/recordset_rowset.h"

namespace db::detail {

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

}  // namespace db::detail
