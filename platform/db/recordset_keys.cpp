// The open of a set and its ids: which kind of reading a statement gets (read
// whole, keyed by a key query, or read in pages), the key query prepared at
// open and run when the ids are first needed, the first read that checks
// whether any row matches, and the texts of the sort columns a sorted set
// keeps with its ids while nothing has written to the database since.

#include "platform/db/recordset_rowset.h"

namespace db::detail {

// True when every column of the result comes from that one table (no
// expression, no column of another joined table).
bool onlyColumnsOf(const std::vector<ColumnInfo>& columns, const QString& table) {
  for (const ColumnInfo& c : columns)
    if (c.table.isEmpty() || c.table.compare(table, Qt::CaseInsensitive) != 0) return false;
  return !columns.empty();
}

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
    if (oneTable && tr.orderBy.isEmpty() && !givenKeys) {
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

    if (givenKeys) {
      takeGivenKeys(generation);
      return;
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
      // Its text built once while the schema holds, as the sets' other texts.
      if (texts->storedOrder.isEmpty())
        texts->storedOrder = (QStringLiteral("SELECT ") + tr.selectList + QStringLiteral(" FROM ") + tr.from +
                              (tr.where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + tr.where) +
                              QStringLiteral(" ORDER BY ") + sql::quoteName(tr.tables[0].ref) + QStringLiteral(".rowid") +
                              (tr.limit.isEmpty() ? QString() : QStringLiteral(" LIMIT ") + tr.limit))
                                 .toUtf8();
      all = db->statement(texts->storedOrder, Context::Query);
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
  // Kept for the next read of the same text: a caller asking one row at a
  // time (the import asks several for each source row) would otherwise
  // prepare it again every time, which costs more than the read.
  db->recycle(all);
  if (visit && visited == 0) giveTypes();
  count = data.size();
  original = count;
  deleted.assign(count, 0);
  preparedFor = generation;
}

void RowSet::takeGivenKeys(quint64 generation) {
  lazy = false;
  complete = true;
  keysRising = false;
  keys = std::move(*givenKeys);
  givenKeys.reset();
  count = original = keys.size() / width();
  deleted.assign(count, 0);
  unread = false;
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

}  // namespace db::detail
