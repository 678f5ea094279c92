// Find: the first row from a start entry on, in either direction, that
// matches a condition in the system's dialect. A set read whole is searched
// in a temporary copy, a set in stored order by a scan of its table, any
// other keyed set by a probe of each entry's ids; a set read in pages
// through an index walks the rows between its sides with one statement.
// Either way a Find costs what the distance to the match costs.

#include "platform/db/recordset_rowset.h"

namespace db::detail {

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

// The columns of amounts a Find's condition names: the set's own columns by
// their names (a copy holds only those), then the columns of its tables,
// which a scan or a probe can name too.
sql::AmountColumns RowSet::findAmounts() const {
  return [this, deTablas = currencyColumnsOf(db->handle())](const QString& qualifier, const QString& column) {
    if (qualifier.isEmpty()) {
      for (const ColumnInfo& c : columns)
        if (c.name.compare(column, Qt::CaseInsensitive) == 0) return c.type == dbCurrency;
    }
    for (const sql::TableRef& t : tr.tables) {
      if (!qualifier.isEmpty() && t.ref.compare(qualifier, Qt::CaseInsensitive) != 0 &&
          t.name.compare(qualifier, Qt::CaseInsensitive) != 0)
        continue;
      if (deTablas(t.name, column)) return true;
    }
    return false;
  };
}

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
    const QString cond = sql::translateCriteria(criteria, &f->findCount, 1, findAmounts());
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
  const QString cond = sql::translateCriteria(criteria, &f->findCount, p + 1, findAmounts());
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
      f.gapCond = sql::translateCriteria(criteria, &n, first, findAmounts());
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

}  // namespace db::detail
