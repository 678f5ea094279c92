// The translator's currency rules (see sqlamounts.h).
#include "platform/db/sqlamounts.h"

#include "platform/db/types.h"

#include <algorithm>

namespace db::sql {

bool AmountRules::ask(const QString& table, const QString& column) {
  // Once a column each: a kept translation asks every one again at each use.
  for (const AskedColumn& c : std::as_const(asked_))
    if (c.table.compare(table, Qt::CaseInsensitive) == 0 && c.column.compare(column, Qt::CaseInsensitive) == 0)
      return c.amount;
  const bool amount = columns_(table, column);
  asked_.append({table, column, amount});
  return amount;
}

std::optional<bool> AmountRules::amountIn(const QList<TableRef>& tables, const Expr& e) {
  if (&tables == &setColumns_) return ask(e.table, e.column);
  bool named = e.table.isEmpty();
  for (const TableRef& t : tables) {
    if (!e.table.isEmpty() && t.ref.compare(e.table, Qt::CaseInsensitive) != 0 &&
        t.name.compare(e.table, Qt::CaseInsensitive) != 0)
      continue;
    named = true;
    if (t.derived) {
      // A select's columns: those it names amounts, and its *'s tables'.
      if (t.amountColumns.contains(e.column, Qt::CaseInsensitive)) return true;
      for (const QString& table : t.starTables)
        if (ask(table, e.column)) return true;
      continue;
    }
    if (ask(t.name, e.column)) return true;
  }
  if (!named) return std::nullopt;
  return false;
}

bool AmountRules::isAmount(const Expr& e) {
  if (e.amount) return true;
  if (!columns_ || !e.columnRef) return false;
  // A qualified column of a correlated subquery may name a table of an
  // enclosing query: the nearest one with that name holds it, as in SQL. An
  // unqualified one is taken from its own query's tables.
  const QList<TableRef>* tables = scope_;
  for (qsizetype k = outer_.size(); tables; tables = k > 0 ? outer_[--k] : nullptr) {
    if (const std::optional<bool> amount = amountIn(*tables, e)) return *amount;
  }
  return false;
}

QString AmountRules::key(const Expr& e) {
  return e.key.isEmpty() ? QStringLiteral("vel_clave(") + e.sql + QLatin1Char(')') : e.key;
}

// Its ten-thousandths as an INTEGER where they are whole and fit one, else
// the literal scaled as a REAL; none for a literal with an exponent, a REAL
// that vel_clave scales alike.
QString AmountRules::literalKey(const QString& text) {
  if (text.contains(QLatin1Char('e'), Qt::CaseInsensitive)) return {};
  const qsizetype dot = text.indexOf(QLatin1Char('.'));
  QString decimals = dot < 0 ? QString() : text.mid(dot + 1);
  while (decimals.endsWith(QLatin1Char('0'))) decimals.chop(1);
  if (decimals.size() <= 4) {
    bool ok = false;
    const QString whole = dot < 0 ? text : text.left(dot);
    const qint64 n = (whole + decimals.leftJustified(4, QLatin1Char('0'))).toLongLong(&ok);
    if (ok) return QString::number(n);
  }
  return QLatin1Char('(') + text + QStringLiteral("e4)");
}

QString AmountRules::comparison(const Expr& l, const QString& op, const Expr& r) {
  // Every comparison, equality too: a literal is compared by its exact key.
  const bool amounts = isAmount(l) || isAmount(r);
  return QLatin1Char('(') + (amounts ? key(l) : l.sql) + QLatin1Char(' ') + op + QLatin1Char(' ') +
         (amounts ? key(r) : r.sql) + QLatin1Char(')');
}

bool AmountRules::byAmount(std::initializer_list<const Expr*> terms) {
  return std::any_of(terms.begin(), terms.end(), [this](const Expr* e) { return isAmount(*e); });
}

QString AmountRules::likeOperand(const Expr& e) {
  return isAmount(e) ? QStringLiteral("vel_amount_text(") + e.sql + QLatin1Char(')') : e.sql;
}

QString AmountRules::orderTerm(const Expr& e) { return isAmount(e) ? key(e) : QString(); }

Expr AmountRules::aggregate(const QString& function, const Expr& argument) {
  Expr e;
  const bool total = function == QLatin1String("sum") || function == QLatin1String("avg");
  const bool extreme = function == QLatin1String("max") || function == QLatin1String("min");
  if ((total || extreme) && isAmount(argument)) {
    // Sums and averages added exactly; the largest or smallest amount by its
    // amount, handed back in its stored form.
    e.sql = (total ? QStringLiteral("vel_amount_") : QStringLiteral("vel_")) + function + QLatin1Char('(') +
            argument.sql + QLatin1Char(')');
    e.tagged = total;
    markAmount(e);
  } else if (total && argument.columnRef && !asking()) {
    // Not knowing the columns: a stored ten-thousandths form is read as its
    // amount all the same.
    e.sql = function + QStringLiteral("(vel_importe(") + argument.sql + QStringLiteral("))");
  } else {
    e.sql = function + QLatin1Char('(') + argument.sql + QLatin1Char(')');
  }
  return e;
}

void AmountRules::markAmount(Expr& e) {
  e.amount = true;
  e.hint = TypeHint{db::dbCurrency, {}, {}};
}

QString AmountRules::operand(const Expr& e, AmountUse use) {
  if (!isAmount(e)) return e.sql;
  if (use == AmountUse::Real) return QStringLiteral("vel_amount_real(") + e.sql + QLatin1Char(')');
  return e.tagged ? e.sql : QStringLiteral("vel_amount(") + e.sql + QLatin1Char(')');
}

std::optional<Expr> AmountRules::arithmetic(const Expr& l, char op, const Expr& r) {
  if (!isAmount(l) && !isAmount(r)) return std::nullopt;
  // With a literal of more decimals than an amount the dialect computes a
  // double, from the double that holds the amount.
  const auto finer = [](const Expr& e) { return e.key.endsWith(QLatin1String("e4)")); };
  if (finer(l) || finer(r)) {
    Expr e;
    e.sql = QLatin1Char('(') + operand(l, AmountUse::Real) + QLatin1Char(' ') + QLatin1Char(op) + QLatin1Char(' ') +
            operand(r, AmountUse::Real) + QLatin1Char(')');
    e.hint.type = db::dbDouble;
    return e;
  }
  const char* function = op == '+' ? "vel_amount_add(" : op == '-' ? "vel_amount_subtract(" : "vel_amount_multiply(";
  Expr e;
  e.sql = QLatin1String(function) + operand(l, AmountUse::Exact) + QStringLiteral(", ") + operand(r, AmountUse::Exact) +
          QLatin1Char(')');
  e.tagged = true;
  markAmount(e);
  return e;
}

std::optional<Expr> AmountRules::negation(const Expr& e) {
  if (!isAmount(e)) return std::nullopt;
  Expr n;
  n.sql = QStringLiteral("vel_amount_negate(") + operand(e, AmountUse::Exact) + QLatin1Char(')');
  n.tagged = true;
  markAmount(n);
  return n;
}

QString AmountRules::call(const QString& function, const char* sqlName, const QList<Expr>& args, Expr& result) {
  QStringList sql;
  bool first = true, firstAmount = false;
  for (const Expr& a : args) {
    const bool amount = isAmount(a);
    if (first) firstAmount = amount;
    first = false;
    sql << (amount ? operand(a, AmountUse::Exact) : a.sql);
  }
  // SQLite's own abs would read the stored form: the dialect's reads the
  // amount, and refuses the one whose opposite the type cannot hold.
  QString name = QLatin1String(sqlName);
  if (firstAmount && function == QLatin1String("abs")) name = QStringLiteral("vel_abs");
  static const QStringList keepType = {QStringLiteral("abs"), QStringLiteral("int"), QStringLiteral("fix"),
                                       QStringLiteral("round")};
  if (firstAmount && keepType.contains(function)) {
    result.tagged = true;
    markAmount(result);
  }
  return name + QLatin1Char('(') + sql.join(QStringLiteral(", ")) + QLatin1Char(')');
}

void AmountRules::branches(const QList<Expr>& terms, Expr& result) {
  for (const Expr& t : terms) {
    if (isAmount(t)) {
      markAmount(result);
      return;
    }
  }
}

bool stillAnswered(const QList<AskedColumn>& asked, const AmountColumns& columns) {
  return std::all_of(asked.cbegin(), asked.cend(),
                     [&](const AskedColumn& c) { return columns(c.table, c.column) == c.amount; });
}

}  // namespace db::sql
