// What a set's columns are: their names, the table and column each comes
// from, the key table it writes to, and its field type as its declaration
// (or, for an untyped or computed column, the first row's values) gives it.
// A statement's description is kept per connection by its text while the
// schema holds, so a set opened again on the same text describes nothing.

#include "platform/db/recordset_rowset.h"

namespace db::detail {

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

}  // namespace db::detail
