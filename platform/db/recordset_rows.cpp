// The rows of a keyed set, read by their ids: the row cache (blocks of rows
// kept for 100 ms or until any write of this process), the reads of a block
// by a range of ids or a list of them, and the plan of which columns a read
// decodes, so a read of a wide row decodes only the columns the code asked
// for. row(e) is the one way in: it answers the row of entry e, or null for
// a row that is gone.

#include "platform/db/recordset_rowset.h"

namespace db::detail {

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
        if (kind == SQLITE_FLOAT) {
          // A number's text is the layer's own (readColumn), not the engine's.
          slot = readColumn(st, i, columns[k].type, columns[k].untyped);
          const QByteArray text = slot.isString() ? slot.stringRef().toUtf8() : QByteArray();
          if (slot.isString() && !holdsAnyOf(text.constData(), size_t(text.size()), probeChars[k])) slot = base::Variant();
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
    if (kind == SQLITE_NULL || kind == SQLITE_BLOB || kind == SQLITE_FLOAT) {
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

}  // namespace db::detail
