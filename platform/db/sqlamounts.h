// The translator's rules for currency columns, in one place; the parser
// (sqltranslate.cpp) reads the text and asks these rules how to write each
// term that may be an amount. Internal to the translator.
//
// Why there are rules at all: a currency column keeps an amount as a REAL, a
// whole one as the INTEGER of the amount, and one a double cannot hold with
// its decimals as the INTEGER of its ten-thousandths, always beyond
// ±922337203685477 (engine.cpp, bindCurrency). SQLite alone would read that
// last form as a number ten thousand times larger, so no statement may hand
// a currency column's stored value to SQLite's own arithmetic, comparison,
// order or functions.
//
// What is rewritten (only for the columns AmountColumns calls currency, a
// derived table's columns that are such columns, and expressions built from
// them: "amounts" below):
//  - a comparison (=, <>, <, <=, >, >=, Between, In) with an amount on
//    either side compares both sides by their keys (vel_clave: the
//    ten-thousandths as one exact INTEGER); a number literal there is
//    written as its exact key; a text (a parameter bound as text) is read
//    as the decimal it writes;
//  - an ORDER BY term of an amount, also named by its position in the select
//    list or as a union's result column, sorts by its key;
//  - Max and Min of an amount are vel_max and vel_min (the stored value of
//    the largest or smallest amount); Sum and Avg are vel_amount_sum and
//    vel_amount_avg, added exactly in 128 bits, the average to four decimals
//    (half to even);
//  - +, - and * with an amount on a side (vel_amount_add, _subtract,
//    _multiply) and a negation (vel_amount_negate) are exact: the other side
//    a whole number or one of at most four decimals (a literal of more
//    decimals makes it a double's, through vel_amount_real);
//  - an amount handed to a function of the dialect or to & is tagged
//    (vel_amount), so that the function reads it as a currency value: CStr,
//    Str, Format without a pattern, the text functions and & see every
//    digit; Abs (vel_abs), Int, Fix and Round keep it an amount;
//  - an amount / (or ^) computes with vel_amount_real, the double that holds
//    the amount, as does a function of the dialect that computes with a
//    double (\, Mod, Val, the date functions ...);
//  - an expression that is an amount (a sum, IIf or Nz of an amount ...) is
//    read back as a currency value (its hint), in its stored form;
//  - the select list is read knowing its FROM clause's tables, and an
//    UPDATE's values knowing its target's columns, a join's ON condition
//    knowing the tables it joins;
//  - Like matches an amount's number written with every decimal and a
//    point (vel_amount_text), as it matches the text of any number.
//
// What is refused, while the statement runs, with number 6 and a message
// that names the amount: a result beyond the type's range
// (±922337203685477,5807) of a sum, an average, +, -, *, a negation or Abs,
// and an amount no double holds where a double is computed. No statement
// answers another number than the amount.
//
// What the caches keep: translate and translateCriteria keep their last
// translations by text (and first parameter), made with or without asking
// the columns, in two pairs of caches apart. A translation made asking keeps
// every (table, column) it asked with the answer; before it is reused each
// one is asked again, and when one answers otherwise (a column made a
// currency column, or no longer one, since) the text is translated again.
#pragma once

#include "platform/db/sqltranslate.h"

#include <QHash>
#include <QMutex>
#include <QMutexLocker>

#include <optional>

namespace db::sql {

// A term the parser has read: its SQLite text and what the rules need.
struct Expr {
  QString sql;
  bool columnRef = false;
  QString table;   // qualifier of a column reference
  QString column;
  bool integerLiteral = false;
  // An expression whose value is an amount in its stored form (a Max or Min,
  // a Sum, an exact + ...); whether a column reference is one is asked.
  bool amount = false;
  // Its sql is a function that tags its amount already (vel_amount ...).
  bool tagged = false;
  // A number literal's key as an amount, written exactly (its
  // ten-thousandths): SQLite would read 99999999999999.9999 as the double
  // 100000000000000.
  QString key;
  TypeHint hint;
};

// How an expression uses a term that may be an amount.
enum class AmountUse {
  Exact,  // reads it as a currency value (the tagged stored form)
  Real,   // computes with a double: the amount as a double, exact or refused
};

class AmountRules {
public:
  explicit AmountRules(AmountColumns columns) : columns_(std::move(columns)) {}

  bool asking() const { return bool(columns_); }
  QList<AskedColumn> asked() const { return asked_; }

  // The tables whose columns the clause being read names, entered while a
  // select's clauses (or a DELETE's or an UPDATE's WHERE) are read; the
  // enclosing queries' tables stay behind it, the nearest last.
  class Scope {
  public:
    Scope(AmountRules& rules, const QList<TableRef>* tables) : rules_(rules), before_(rules.scope_) {
      rules.outer_.append(before_);
      rules.scope_ = tables;
    }
    ~Scope() {
      rules_.scope_ = before_;
      rules_.outer_.removeLast();
    }
    Scope(const Scope&) = delete;
    Scope& operator=(const Scope&) = delete;

  private:
    AmountRules& rules_;
    const QList<TableRef>* before_;
  };
  // A Find's condition: its columns are the set's, asked by their qualifier
  // as written ("" for none).
  const QList<TableRef>* setColumns() const { return &setColumns_; }

  // Whether e is an amount: an amount expression, or a column of amounts of
  // the tables in scope (a qualified one of an enclosing query found in that
  // query's tables).
  bool isAmount(const Expr& e);

  // The SQL of a term compared or sorted by its amount.
  static QString key(const Expr& e);
  // The key of a number literal (see Expr::key).
  static QString literalKey(const QString& text);

  // A comparison l op r (op one of = <> < <= > >=).
  QString comparison(const Expr& l, const QString& op, const Expr& r);
  // Whether a Between or an In compares by amounts; then each side is
  // written by key().
  bool byAmount(std::initializer_list<const Expr*> terms);
  // The left side of a Like: an amount as the text of its number.
  QString likeOperand(const Expr& e);
  // An ORDER BY term of a plain select: its key, or empty for a term that
  // is no amount.
  QString orderTerm(const Expr& e);

  // The SQL of a term an expression uses: as it is, or, an amount, through
  // the form `use` needs.
  QString operand(const Expr& e, AmountUse use);
  // l + r, l - r, l * r (op '+', '-', '*') with an amount on either side:
  // exact, an amount; none when neither side is one.
  std::optional<Expr> arithmetic(const Expr& l, char op, const Expr& r);
  // -e of an amount; none for another term.
  std::optional<Expr> negation(const Expr& e);
  // The dialect function `function` (lower case) written `sqlName` of
  // `args`: the SQL of the call, each argument through operand(); `result`
  // becomes an amount where the function keeps its argument's type.
  QString call(const QString& function, const char* sqlName, const QList<Expr>& args, Expr& result);
  // A term that is one of the branches of IIf or the value of Nz: the
  // result holds its stored form, an amount where one of them is.
  void branches(const QList<Expr>& terms, Expr& result);
  // Makes e an amount expression, read as a currency value.
  static void markAmount(Expr& e);

  // The aggregate `function` (count sum avg max min, lower case) of one
  // argument; its hint is the parser's.
  Expr aggregate(const QString& function, const Expr& argument);

private:
  bool ask(const QString& table, const QString& column);
  std::optional<bool> amountIn(const QList<TableRef>& tables, const Expr& e);

  AmountColumns columns_;
  const QList<TableRef>* scope_ = nullptr;
  QList<const QList<TableRef>*> outer_;
  const QList<TableRef> setColumns_;
  QList<AskedColumn> asked_;
};

// The translations of the texts seen last, by text: the windows open the
// same statements (and find with the same few conditions) again and again.
// A text that cannot be read is translated (and raises) every time.
template <typename Key, typename Value>
class KeptTranslations {
public:
  std::optional<Value> find(const Key& key) {
    QMutexLocker lock(&mutex_);
    const auto it = kept_.constFind(key);
    if (it == kept_.constEnd()) return std::nullopt;
    return *it;
  }
  void keep(const Key& key, const Value& value) {
    QMutexLocker lock(&mutex_);
    if (kept_.size() >= kMax) kept_.clear();
    kept_.insert(key, value);
  }

private:
  static constexpr qsizetype kMax = 256;
  QMutex mutex_;
  QHash<Key, Value> kept_;
};

// Whether the database still answers every column a kept translation asked
// about as it did then.
bool stillAnswered(const QList<AskedColumn>& asked, const AmountColumns& columns);

}  // namespace db::sql
