// The write path of a cursor: Update of an Edit or an AddNew and Delete.
// Edit reads an image of each of the row's tables; Update writes, in one
// statement per table, the fields that were set and nothing else, testing
// the image in the same statement, so another workstation's change since
// Edit (3197) or deletion (3167) is found inside the write and nothing is
// written then. A change of several tables is one savepoint.

#include "platform/db/recordset_cursor.h"

namespace db::detail {

void RecordsetImpl::update() {
  RowSet& r = s();
  if (mode == dbEditNone) raiseDb(3020);
  r.db->refuseAfterUndo();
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
  // The texts, built once for the statement on this connection.
  SetTexts fresh;
  SetTexts& texts = r.texts ? *r.texts : fresh;
  if (!texts.imagesKnown) {
    texts.images.assign(r.width(), {});
    for (size_t k = 0; k < r.width(); ++k) {
      QStringList names;
      for (const ColumnInfo& c : r.columns)
        if (c.keyTable == int(k)) names << sql::quoteName(c.column);
      if (names.isEmpty()) continue;
      QStringList calls;
      for (int from = 0; from < names.size(); from += kImageArguments)
        calls << QStringLiteral("vel_rowimage(") + names.mid(from, kImageArguments).join(QStringLiteral(", ")) +
                     QLatin1Char(')');
      SetTexts::ImageTexts& image = texts.images[k];
      image.chunks = int(calls.size());
      image.read = (QStringLiteral("SELECT ") + calls.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                    sql::quoteName(r.keyTables[k].name) + QStringLiteral(" WHERE rowid = ?"))
                       .toUtf8();
      for (const QString& call : calls) image.test += QStringLiteral(" AND ") + call + QStringLiteral(" IS ?");
    }
    texts.imagesKnown = true;
  }
  auto p = std::make_unique<WritePlans>();
  p->images.resize(r.width());
  for (size_t k = 0; k < r.width() && k < texts.images.size(); ++k) {
    const SetTexts::ImageTexts& known = texts.images[k];
    if (known.read.isEmpty()) continue;
    WritePlans::Image& image = p->images[k];
    image.chunks = known.chunks;
    image.test = known.test;
    // From the connection's kept statements: an editor opens a new set on
    // its row each time, and each would prepare the same reading again.
    image.read = std::make_unique<Statement>(r.db->statement(known.read, Context::Query));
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
  // Written in place: made for every row a set adds or edits.
  QByteArray id(2 + 2 * qsizetype(cols.size()), Qt::Uninitialized);
  char* d = id.data();
  *d++ = insert ? 'I' : 'U';
  *d++ = char(table);
  for (int i : cols) {
    *d++ = char(i & 0xff);
    *d++ = char(i >> 8);
  }
  auto it = p.changes.find(id);
  if (it == p.changes.end() && r.texts) {
    const auto known = r.texts->changes.find(id);
    if (known != r.texts->changes.end())
      it = p.changes.emplace(id, std::make_unique<Statement>(r.db->statement(known->second, Context::Write))).first;
  }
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
    const QByteArray utf8 = text.toUtf8();
    if (r.texts) r.texts->changes[id] = utf8;
    it = p.changes.emplace(id, std::make_unique<Statement>(r.db->statement(utf8, Context::Write))).first;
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
  r.db->refuseAfterUndo();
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

}  // namespace db::detail
