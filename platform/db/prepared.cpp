// PreparedStatement: a statement translated and prepared once, run many
// times. Its columns are described as a set's are (RowSet::describeColumns),
// at its first row and again whenever SQLite has prepared it anew for a
// changed schema.
#include "platform/db/recordset_rowset.h"

#include <cmath>

namespace db {

using detail::raiseDb;

namespace {

// The same value of the same kind, bit for bit (0 and -0 differ).
bool alike(const base::Variant& a, const base::Variant& b) {
  if (!a.identical(b)) return false;
  const base::VarType t = a.type();
  if (t == base::VarType::Double || t == base::VarType::Single || t == base::VarType::Date)
    return std::signbit(a.number()) == std::signbit(b.number());
  return true;
}

}  // namespace

struct PreparedStatement::Impl : detail::Closable {
  std::shared_ptr<detail::DatabaseImpl> db;
  sql::Translation tr;
  detail::Statement st;
  // The columns' types, as a set of this text types them.
  detail::RowSet columns;
  bool described = false;
  int preparedAs = -1;  // SQLite's count of its new preparations when described
  std::vector<base::Variant> row;
  // The values bound last, by marker: a binding holds across runs, so a
  // value the same as the last one (a default written in every row) is not
  // bound again.
  std::vector<base::Variant> bound;

  void closeNow() override {
    st = detail::Statement();
    bound.clear();
  }
  detail::Statement& statement() {
    db->checkOpen();
    if (!st) raiseDb(3420);
    st.reset();
    return st;
  }
  void bind(const Params& params) {
    if (params.size() < tr.parameters) raiseDb(3061, QString::number(tr.parameters - params.size()));
    if (params.size() > tr.parameters) raiseDb(3001);
    if (bound.size() < size_t(params.size())) bound.resize(size_t(params.size()));
    for (int i = 0; i < params.size(); ++i) {
      base::Variant& last = bound[size_t(i)];
      if (!last.isEmpty() && alike(last, params[i])) continue;
      last = base::Variant();
      st.bind(i + 1, params[i]);
      last = params[i];
    }
  }
};

PreparedStatement::PreparedStatement(Database& database, const QString& text) {
  database.impl();
  auto impl = std::make_shared<Impl>();
  impl->db = database.impl_;
  impl->tr = sql::translate(text, detail::currencyColumnsOf(impl->db->handle()));
  if (impl->tr.kind == sql::StatementKind::SelectInto) raiseDb(3219);
  const bool select = impl->tr.kind == sql::StatementKind::Select;
  impl->st = detail::Statement(impl->db->handle(), impl->tr.sql, select ? detail::Context::Query : detail::Context::Write);
  impl->columns.db = impl->db;
  impl->columns.tr = impl->tr;
  impl->columns.type = dbOpenSnapshot;
  impl->db->attach(impl);
  impl_ = std::move(impl);
}

void PreparedStatement::ReadRows(const Params& params,
                                 const std::function<bool(const std::vector<base::Variant>&)>& visit) {
  if (!impl_) raiseDb(3420);
  Impl& p = *impl_;
  if (p.tr.kind != sql::StatementKind::Select) raiseDb(3219);
  detail::Statement& st = p.statement();
  p.bind(params);
  struct Reset {
    detail::Statement& st;
    ~Reset() { st.reset(); }
  } reset{st};
  bool first = true;
  while (st.step()) {
    const int again = sqlite3_stmt_status(st.get(), SQLITE_STMTSTATUS_REPREPARE, 0);
    if (!p.described || again != p.preparedAs) {
      // Described from the statement itself: what the connection keeps by
      // its text may be of the schema before.
      p.columns.describeColumns(st.get(), sqlite3_column_count(st.get()));
      p.described = true;
      p.preparedAs = again;
      first = true;
    }
    const int n = int(p.columns.columns.size());
    p.row.resize(size_t(n));
    for (int i = 0; i < n; ++i) {
      const detail::ColumnInfo& c = p.columns.columns[size_t(i)];
      p.row[size_t(i)] = detail::readColumn(st.get(), i, c.type, c.untyped);
    }
    // A column without a declared type takes its type from its first value,
    // as a set's does.
    if (first) p.columns.inferTypes(p.row);
    first = false;
    if (!visit(p.row)) break;
  }
}

long PreparedStatement::Execute(const Params& params) {
  if (!impl_) raiseDb(3420);
  Impl& p = *impl_;
  if (p.tr.kind == sql::StatementKind::Select) raiseDb(3065);
  detail::Statement& st = p.statement();
  p.bind(params);
  p.db->refuseAfterUndo();
  struct Reset {
    detail::Statement& st;
    ~Reset() { st.reset(); }
  } reset{st};
  st.step();
  const long changed = long(sqlite3_changes(p.db->handle()));
  detail::bumpWriteEpoch();
  p.db->affected = changed;
  return changed;
}

qint64 PreparedStatement::LastRowId() const {
  if (!impl_) raiseDb(3420);
  return qint64(sqlite3_last_insert_rowid(impl_->db->handle()));
}

}  // namespace db
