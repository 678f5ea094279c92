// A set read in pages: one table in stored order, or ordered by one column
// an index serves, reads its ids a page at a time with the rows' values,
// forward from the first row and, once the end is asked for, backward from
// the last, each side stopping at the other's boundary row. The entries in
// order (nextEntry, prevEntry, lastEntry) read the pages they need; the rows
// between the sides are counted only when a count or a position needs them.

#include "platform/db/recordset_rowset.h"

namespace db::detail {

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

}  // namespace db::detail
