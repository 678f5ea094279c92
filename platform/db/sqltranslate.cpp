// The dialect translator: tokenizer, recursive parser and SQLite text writer.
// Every binary operation is written inside its own parentheses, so the
// dialect's precedence (& below + and above comparisons, Mod below \ below *)
// holds whatever SQLite's own precedence is. How a term that may be an
// amount of a currency column is written is asked of the currency rules
// (sqlamounts.h); the caches of translations are kept at the end.
#include "platform/db/sqltranslate.h"

#include "platform/db/sqlamounts.h"

#include "platform/base/date.h"
#include "platform/base/errors.h"

#include <QHash>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <optional>

#include <memory>
#include <vector>

namespace db::sql {
namespace {

// Data type numbers used as hints (the public enum lives in platform/db/types.h).
constexpr int kBoolean = 1, kInteger = 3, kLong = 4, kDouble = 7, kDate = 8, kText = 10;

// A Word is bare text and may be a keyword; a Name came in brackets or backquotes and is never
// compared with one, so [Order] can name a table.
enum class Tk { Word, Name, String, Number, Date, Op, Param, End };

// The text is held without its quotes or brackets. `pos` is the offset in the source, from which
// near() cuts the piece shown in an error.
struct Token {
  Tk kind = Tk::End;
  QString text;   // word, name, literal content, number text, operator
  double date = 0;
  int pos = 0;
};

// Raises the dialect's error `number` with its Spanish text and, when given, the detail in quotes
// after it. It never returns, which is why callers such as primary can end on it without a return
// value.
[[noreturn]] void fail(int number, const QString& detail = QString()) {
  QString text;
  switch (number) {
    case 3075: text = QStringLiteral("Error de sintaxis (falta operador) en la expresión de consulta"); break;
    case 3077: text = QStringLiteral("Error de sintaxis en la expresión"); break;
    case 3131: text = QStringLiteral("Error de sintaxis en la cláusula FROM."); break;
    case 3138: text = QStringLiteral("Error de sintaxis en la cláusula ORDER BY."); break;
    case 3141: text = QStringLiteral("La instrucción SELECT incluye una palabra reservada o un nombre de argumento que está mal escrito o falta, o la puntuación es incorrecta."); break;
    case 3129: text = QStringLiteral("Instrucción SQL no válida; se esperaba 'DELETE', 'INSERT', 'PROCEDURE', 'SELECT' o 'UPDATE'."); break;
    case 3134: text = QStringLiteral("Error de sintaxis en la instrucción INSERT INTO."); break;
    case 3144: text = QStringLiteral("Error de sintaxis en la instrucción UPDATE."); break;
    case 3128: text = QStringLiteral("Especifique la tabla que contiene los registros que desea eliminar."); break;
    case 3142: text = QStringLiteral("Se encontraron caracteres después del final de la instrucción SQL."); break;
    case 3085: text = QStringLiteral("Función no definida en la expresión."); break;
    case 3360: text = QStringLiteral("La consulta es demasiado compleja."); break;
    default: text = base::errorDescription(number); break;
  }
  if (!detail.isEmpty()) text += QStringLiteral(" '") + detail + QLatin1Char('\'');
  base::raise(number, text);
}

// The deepest nesting of expressions (parentheses, function arguments,
// subqueries, NOT and signs) and of FROM items a statement may have, as the
// original engine has one: deeper text raises kTooComplex instead of running
// the parser (and the stack) out. Far above anything the system writes, and
// its translation stays within SQLite's own expression depth.
constexpr int kMaxNesting = 200;
// fail() spells this number as a literal in its switch, so the two have to change together.
constexpr int kTooComplex = 3360;

// Counts one level of nesting while it lives.
class Nesting {
public:
  // A constructor that throws gets no destructor call, so the count is taken back by hand first.
  // With 200 levels open, the next one raises and leaves the depth at 200.
  explicit Nesting(int& depth) : depth_(depth) {
    if (++depth_ > kMaxNesting) {
      --depth_;
      fail(kTooComplex);
    }
  }
  // This runs when an error unwinds too. select() relies on it: it catches a fault in a FROM
  // clause and reads the clause again, which must start from the right depth.
  ~Nesting() { --depth_; }
  Nesting(const Nesting&) = delete;
  Nesting& operator=(const Nesting&) = delete;

private:
  int& depth_;
};

// ---------------------------------------------------------------- tokenizer

QList<Token> tokenize(const QString& s, int errorNumber) {
  // Each pass skips a space or takes one token, and each branch has to move i forward or the loop
  // would not end. Faults raise `errorNumber`, which is 3075 for statements and 3077 for criteria.
  QList<Token> out;
  const int n = int(s.size());
  int i = 0;
  auto isWordStart = [](QChar c) { return c.isLetter() || c == QLatin1Char('_'); };
  auto isWordChar = [](QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); };
  while (i < n) {
    const QChar c = s[i];
    if (c.isSpace()) { ++i; continue; }
    Token t;
    t.pos = i;
    if (isWordStart(c)) {
      int j = i + 1;
      while (j < n && isWordChar(s[j])) ++j;
      // The $ is taken with the word and then cut off, so Left$ and Left give the same token and
      // one entry in the function table serves both.
      if (j < n && s[j] == QLatin1Char('$')) ++j;  // Left$, Mid$ ...
      t.kind = Tk::Word;
      t.text = s.mid(i, j - i);
      if (t.text.endsWith(QLatin1Char('$'))) t.text.chop(1);
      i = j;
    } else if (c.isDigit() || (c == QLatin1Char('.') && i + 1 < n && s[i + 1].isDigit())) {
      // The first loop may read nothing: in .5 the point comes at once and the digits after it are
      // read by the second.
      int j = i;
      while (j < n && s[j].isDigit()) ++j;
      if (j < n && s[j] == QLatin1Char('.')) {
        ++j;
        while (j < n && s[j].isDigit()) ++j;
      }
      if (j < n && (s[j] == QLatin1Char('e') || s[j] == QLatin1Char('E'))) {
        // k looks ahead and j follows only when a digit is found, so 1E+5 is one number while 2e
        // is the number 2 followed by the word e.
        int k = j + 1;
        if (k < n && (s[k] == QLatin1Char('+') || s[k] == QLatin1Char('-'))) ++k;
        if (k < n && s[k].isDigit()) {
          while (k < n && s[k].isDigit()) ++k;
          j = k;
        }
      }
      t.kind = Tk::Number;
      t.text = s.mid(i, j - i);
      i = j;
    } else if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
      // A text literal; the quote doubled inside stands for itself.
      QString text;
      int j = i + 1;
      bool closed = false;
      while (j < n) {
        if (s[j] == c) {
          // 'a''b' gives a'b. Only the quote that opened the literal is special, so "a'b" needs no
          // doubling.
          if (j + 1 < n && s[j + 1] == c) { text += c; j += 2; continue; }
          closed = true;
          ++j;
          break;
        }
        text += s[j++];
      }
      if (!closed) fail(errorNumber, s.mid(i));
      t.kind = Tk::String;
      t.text = text;
      i = j;
    } else if (c == QLatin1Char('[') || c == QLatin1Char('`')) {
      const QChar close = c == QLatin1Char('[') ? QLatin1Char(']') : QLatin1Char('`');
      const int j = int(s.indexOf(close, i + 1));
      // There is no way to write the closing mark inside a name: the first one ends it. An empty
      // name is a fault.
      if (j < 0 || j == i + 1) fail(errorNumber, s.mid(i));
      t.kind = Tk::Name;
      t.text = s.mid(i + 1, j - i - 1);
      i = j + 1;
    } else if (c == QLatin1Char('#')) {
      const int j = int(s.indexOf(QLatin1Char('#'), i + 1));
      if (j < 0) fail(errorNumber, s.mid(i));
      const QString body = s.mid(i + 1, j - i - 1).trimmed();
      base::Date d;
      bool ok = base::parseUsDate(body, d);
      if (!ok) {
        // The year-first form is read too (#2024-03-15#).
        static const QRegularExpression iso(
            QStringLiteral("^(\\d{4})-(\\d{1,2})-(\\d{1,2})(?:[ T](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
        const auto m = iso.match(body);
        if (m.hasMatch()) {
          try {
            // Time groups that are absent come back as empty captures, which toInt turns into 0,
            // so #2024-03-15# is midnight of that day.
            d = base::Date::fromParts(m.captured(1).toInt(), m.captured(2).toInt(), m.captured(3).toInt(),
                                      m.captured(4).toInt(), m.captured(5).toInt(), m.captured(6).toInt());
            ok = true;
          } catch (const base::RuntimeError&) {
            // A date that fromParts refuses is then told as a fault of the literal, under
            // `errorNumber`, and not with the error fromParts raised.
            ok = false;
          }
        }
      }
      if (!ok) fail(errorNumber, s.mid(i, j - i + 1));
      t.kind = Tk::Date;
      t.date = d.serial();
      t.text = s.mid(i, j - i + 1);
      i = j + 1;
    } else if (c == QLatin1Char('?')) {
      t.kind = Tk::Param;
      t.text = QStringLiteral("?");
      ++i;
    } else {
      static const QString two[] = {QStringLiteral("<>"), QStringLiteral("<="), QStringLiteral(">="),
                                    QStringLiteral("=<"), QStringLiteral("=>"), QStringLiteral("!=")};
      bool matched = false;
      // Pairs are tried before single characters, or <= would be read as < and then =. The
      // spellings =<, => and != are turned into <=, >= and <>, so comparison() has only six
      // operators to know.
      for (const QString& op : two) {
        if (s.mid(i, 2) == op) {
          t.kind = Tk::Op;
          t.text = op == QLatin1String("=<") ? QStringLiteral("<=")
                   : op == QLatin1String("=>") ? QStringLiteral(">=")
                   : op == QLatin1String("!=") ? QStringLiteral("<>")
                                               : op;
          i += 2;
          matched = true;
          break;
        }
      }
      if (!matched) {
        static const QString single = QStringLiteral("=<>+-*/\\^&(),.;!");
        // A character outside this list raises here; one inside it but out of place, such as a
        // stray comma, is found later by the parser.
        if (!single.contains(c)) fail(errorNumber, QString(c));
        t.kind = Tk::Op;
        t.text = QString(c);
        ++i;
      }
    }
    out.append(t);
  }
  Token end;
  // The list always closes with End, so it is never empty; peek() depends on that.
  end.kind = Tk::End;
  end.pos = n;
  out.append(end);
  return out;
}

// Words that are never names unless bracketed.
bool isReserved(const QString& word) {
  // takeName and atName use this to tell where a name stops. Without it, the WHERE in FROM
  // Clientes WHERE would be read as an alias of the table.
  static const QSet<QString> words = {
      QStringLiteral("SELECT"), QStringLiteral("FROM"), QStringLiteral("WHERE"), QStringLiteral("AND"),
      QStringLiteral("OR"), QStringLiteral("NOT"), QStringLiteral("LIKE"), QStringLiteral("IS"),
      QStringLiteral("NULL"), QStringLiteral("IN"), QStringLiteral("BETWEEN"), QStringLiteral("ORDER"),
      QStringLiteral("BY"), QStringLiteral("GROUP"), QStringLiteral("HAVING"), QStringLiteral("AS"),
      QStringLiteral("ON"), QStringLiteral("INNER"), QStringLiteral("LEFT"), QStringLiteral("RIGHT"),
      QStringLiteral("OUTER"), QStringLiteral("JOIN"), QStringLiteral("DISTINCT"), QStringLiteral("DISTINCTROW"),
      QStringLiteral("TOP"), QStringLiteral("PERCENT"), QStringLiteral("ASC"), QStringLiteral("DESC"),
      QStringLiteral("INTO"), QStringLiteral("UNION"), QStringLiteral("ALL"), QStringLiteral("TRUE"),
      QStringLiteral("FALSE"), QStringLiteral("INSERT"), QStringLiteral("VALUES"), QStringLiteral("UPDATE"),
      QStringLiteral("SET"), QStringLiteral("DELETE"), QStringLiteral("EXISTS"), QStringLiteral("MOD"),
      QStringLiteral("XOR"), QStringLiteral("EQV"), QStringLiteral("IMP"), QStringLiteral("CROSS")};
  return words.contains(word.toUpper());
}

// What a function is written as in SQLite, how many arguments it takes and the type hint of its
// result. A type of 0 means the result takes the hint of its first argument, as with Int and Abs.
struct FunctionInfo {
  const char* sqlName;
  int minArgs;
  int maxArgs;
  int type;
};

// Keys are in lower case because functionCall looks them up that way. The aggregates, IIf and Nz
// are missing on purpose: functionCall handles them before it looks here. The vel_ functions are
// not SQLite's own, so a connection that runs the translation must have them registered.
const QHash<QString, FunctionInfo>& functions() {
  static const QHash<QString, FunctionInfo> table = {
      {QStringLiteral("datevalue"), {"vel_datevalue", 1, 1, kDate}},
      {QStringLiteral("cdate"), {"vel_cdate", 1, 1, kDate}},
      {QStringLiteral("cvdate"), {"vel_cdate", 1, 1, kDate}},
      {QStringLiteral("dateserial"), {"vel_dateserial", 3, 3, kDate}},
      {QStringLiteral("format"), {"vel_format", 1, 2, kText}},
      {QStringLiteral("year"), {"vel_year", 1, 1, kInteger}},
      {QStringLiteral("month"), {"vel_month", 1, 1, kInteger}},
      {QStringLiteral("day"), {"vel_day", 1, 1, kInteger}},
      {QStringLiteral("hour"), {"vel_hour", 1, 1, kInteger}},
      {QStringLiteral("minute"), {"vel_minute", 1, 1, kInteger}},
      {QStringLiteral("second"), {"vel_second", 1, 1, kInteger}},
      {QStringLiteral("weekday"), {"vel_weekday", 1, 1, kInteger}},
      {QStringLiteral("ucase"), {"vel_ucase", 1, 1, kText}},
      {QStringLiteral("lcase"), {"vel_lcase", 1, 1, kText}},
      {QStringLiteral("left"), {"vel_left", 2, 2, kText}},
      {QStringLiteral("right"), {"vel_right", 2, 2, kText}},
      {QStringLiteral("mid"), {"vel_mid", 2, 3, kText}},
      {QStringLiteral("len"), {"vel_len", 1, 1, kLong}},
      {QStringLiteral("trim"), {"vel_trim", 1, 1, kText}},
      {QStringLiteral("ltrim"), {"vel_ltrim", 1, 1, kText}},
      {QStringLiteral("rtrim"), {"vel_rtrim", 1, 1, kText}},
      {QStringLiteral("space"), {"vel_space", 1, 1, kText}},
      {QStringLiteral("replace"), {"vel_replace", 3, 3, kText}},
      {QStringLiteral("val"), {"vel_val", 1, 1, kDouble}},
      {QStringLiteral("str"), {"vel_str", 1, 1, kText}},
      {QStringLiteral("cstr"), {"vel_cstr", 1, 1, kText}},
      {QStringLiteral("cint"), {"vel_cint", 1, 1, kInteger}},
      {QStringLiteral("clng"), {"vel_clng", 1, 1, kLong}},
      {QStringLiteral("cdbl"), {"vel_cdbl", 1, 1, kDouble}},
      {QStringLiteral("cbool"), {"vel_cbool", 1, 1, kBoolean}},
      {QStringLiteral("instr"), {"vel_instr", 2, 4, kLong}},
      {QStringLiteral("asc"), {"vel_asc", 1, 1, kInteger}},
      {QStringLiteral("chr"), {"vel_chr", 1, 1, kText}},
      {QStringLiteral("int"), {"vel_int", 1, 1, 0}},
      {QStringLiteral("fix"), {"vel_fix", 1, 1, 0}},
      {QStringLiteral("sgn"), {"vel_sgn", 1, 1, kInteger}},
      {QStringLiteral("abs"), {"abs", 1, 1, 0}},
      {QStringLiteral("round"), {"vel_round", 1, 2, kDouble}},
      {QStringLiteral("isnull"), {"vel_isnull", 1, 1, kBoolean}},
      {QStringLiteral("now"), {"vel_now", 0, 0, kDate}},
      {QStringLiteral("date"), {"vel_date", 0, 0, kDate}},
      {QStringLiteral("time"), {"vel_time", 0, 0, kDate}},
  };
  return table;
}

// ------------------------------------------------------------------- parser

struct FromNode {
  // A Leaf is a table or a derived table; the other kinds own their two sides. `on` and `subSql`
  // hold text already translated, so the tree can be rearranged without reading the source again.
  enum Type { Leaf, Inner, LeftJoin, RightJoin };
  Type type = Leaf;
  QString name, alias;
  bool subquery = false;
  QString subSql;
  QStringList amountColumns, starTables;  // of a subquery (see TableRef)
  std::unique_ptr<FromNode> left, right;
  QString on;
};

// One link of the flat chain that toSequence makes of a join tree. `type` and `on` tell how it
// joins what stands before it. `node` is not owned: the tree must live until the chain is written.
// `verbatim` marks a group that keeps its parentheses.
struct Step {
  FromNode::Type type = FromNode::Leaf;
  FromNode* node = nullptr;
  QString on;
  bool verbatim = false;
};

// What the later clauses need to know of one item: ORDER BY finds it by position or alias, and
// DISTINCTROW reads from `qualifiers` and `unqualified` which tables it touches.
struct SelectItemInfo {
  bool star = false;
  QString starTable;
  Expr expr;
  QString alias;
  QStringList qualifiers;
  bool unqualified = false;
};

// Recursive descent over the tokens, one object for each text. Each expression method reads its
// operands with the next tighter one, in the order orExpr, andExpr, notExpr, comparison, concat,
// additive, modulo, intDivision, multiplicative, unary, power, primary; moving a call to another
// level changes the dialect's precedence.
class Parser {
public:
  // The whole text is tokenized here, so a literal left open raises from the constructor, before
  // any grammar is read.
  Parser(const QString& text, int exprError, int firstParameter = 1, AmountColumns amounts = {})
      : text_(text), exprError_(exprError), rules_(std::move(amounts)), firstParam_(firstParameter) {
    t_ = tokenize(text, exprError);
  }
  // Complete only once statement() or criteria() has run, since the columns are asked while the
  // text is read.
  QList<AskedColumn> asked() const { return rules_.asked(); }

  Translation statement();
  // A Find's condition; with `amounts`, its columns are those of the set
  // searched, asked of AmountColumns by their qualifier as written ("" for
  // none).
  QString criteria();
  int parameters() const { return params_; }

private:
  // Looking past the end gives the End token again, so callers can look two tokens ahead without
  // checking the size.
  const Token& peek(int k = 0) const {
    const int j = qMin(i_ + k, int(t_.size()) - 1);
    return t_[j];
  }
  // Only a bare word can match, in any case of letters; a bracketed name never does.
  bool isWord(const char* kw, int k = 0) const {
    const Token& t = peek(k);
    return t.kind == Tk::Word && t.text.compare(QLatin1String(kw), Qt::CaseInsensitive) == 0;
  }
  bool isOp(const char* op, int k = 0) const {
    const Token& t = peek(k);
    return t.kind == Tk::Op && t.text == QLatin1String(op);
  }
  bool acceptWord(const char* kw) {
    if (!isWord(kw)) return false;
    ++i_;
    return true;
  }
  bool acceptOp(const char* op) {
    if (!isOp(op)) return false;
    ++i_;
    return true;
  }
  void expectOp(const char* op, int number) {
    if (!acceptOp(op)) fail(number, near());
  }
  void expectWord(const char* kw, int number) {
    if (!acceptWord(kw)) fail(number, near());
  }
  // At the end of the text there is nothing left to show, so the whole statement is told;
  // elsewhere, up to 40 characters from the current token on.
  QString near() const {
    const Token& t = peek();
    if (t.kind == Tk::End) return text_.trimmed();
    return text_.mid(t.pos).left(40);
  }
  // A name token (bracketed, or a word that is not reserved).
  bool atName(int k = 0) const {
    const Token& t = peek(k);
    return t.kind == Tk::Name || (t.kind == Tk::Word && !isReserved(t.text));
  }
  // End is not a name, so this cannot step past the last token.
  QString takeName(int number) {
    if (!atName()) fail(number, near());
    return t_[i_++].text;
  }

  QString select(Translation* out, bool outer);
  QString selectItems(QList<SelectItemInfo>& items);
  // The token FROM of the select whose list starts here, or -1.
  int fromOfList() const;
  void fromClause(Translation& tr);
  std::unique_ptr<FromNode> joinExpr();
  std::unique_ptr<FromNode> fromItem();
  void toSequence(FromNode* node, std::vector<Step>& seq, Translation& tr);
  QString treeText(FromNode* node, Translation& tr);
  QString leafText(FromNode* node, Translation& tr, bool keyable);
  // A column of amounts sorts by its amount. A UNION's terms name the
  // result's columns (`compound`, the first select's items) and cannot be
  // keys: when one is of amounts, `outside` is set to the terms that sort
  // the union's rows from a select around it.
  // A number term is a position in the select list (`items`).
  QString orderTerms(const QList<SelectItemInfo>& items, const QList<SelectItemInfo>* compound, QString* outside);

  Expr orExpr();
  Expr andExpr();
  Expr notExpr();
  Expr comparison();
  Expr concat();
  Expr additive();
  Expr modulo();
  Expr intDivision();
  Expr multiplicative();
  Expr unary();
  Expr power();
  Expr primary();
  Expr functionCall();
  QString subquery();

  Translation insertStatement();
  Translation updateStatement();
  Translation deleteStatement();
  void finish();

  QString text_;
  QList<Token> t_;
  // Index of the current token. select() saves it and jumps with it when it reads the FROM clause
  // ahead of the select list.
  int i_ = 0;
  int exprError_;
  AmountRules rules_;
  // The result columns of the select read last that are amounts, and the
  // tables of its * (a derived table's, see TableRef).
  QStringList lastAmountColumns_, lastStarTables_;
  bool derivedWanted_ = false;  // the select read next is a derived table
  // Set just before the select that follows a UNION is read. That select takes the flag and clears
  // it at once, so that selects nested inside it do not take it for theirs.
  bool unionArm_ = false;
  int params_ = 0;
  int firstParam_ = 1;
  // Set by functionCall and read by select to know whether its list aggregates. select clears and
  // restores it, so an aggregate in a subquery does not make the outer query a grouped one.
  bool sawAggregate_ = false;
  // The table names written before columns in the select item being read, together with whether
  // any column had none. selectItems clears both for each item; DISTINCTROW uses them.
  QStringList qualifiers_;
  bool unqualified_ = false;
  int depth_ = 0;  // expressions and FROM items open around the current token
};

QString binary(const QString& a, const char* op, const QString& b) {
  return QLatin1Char('(') + a + QLatin1Char(' ') + QLatin1String(op) + QLatin1Char(' ') + b + QLatin1Char(')');
}

// The new Expr carries the SQL and a type and nothing else: column, key and amount mark of the
// terms inside are not passed on. Callers that need them, such as primary with its parentheses,
// set them again.
Expr plain(const QString& sql, int type = 0) {
  Expr e;
  e.sql = sql;
  e.hint.type = type;
  return e;
}

// A chain of OR (or of AND) is written flat inside one pair of parentheses:
// both are associative, and nesting each term one level deeper would stop a
// long chain (an access query ORs 160 columns) at SQLite's parser depth.
Expr Parser::orExpr() {
  // Parentheses, function arguments and the items of an IN list all come back through here, so
  // this is where their nesting is counted.
  const Nesting level(depth_);
  Expr e = andExpr();
  QStringList terms{e.sql};
  while (acceptWord("OR")) terms << andExpr().sql;
  // A single term goes up untouched, with its hint and column reference, which the select list and
  // ORDER BY need. Three terms become (a OR b OR c).
  if (terms.size() > 1) e = plain(QLatin1Char('(') + terms.join(QStringLiteral(" OR ")) + QLatin1Char(')'));
  return e;
}

Expr Parser::andExpr() {
  Expr e = notExpr();
  QStringList terms{e.sql};
  while (acceptWord("AND")) terms << notExpr().sql;
  if (terms.size() > 1) e = plain(QLatin1Char('(') + terms.join(QStringLiteral(" AND ")) + QLatin1Char(')'));
  return e;
}

Expr Parser::notExpr() {
  // NOT takes the whole comparison after it: NOT a = b negates the result of a = b. A run of NOTs
  // calls itself without passing through orExpr, hence its own count of nesting.
  if (acceptWord("NOT")) {
    const Nesting level(depth_);
    const Expr e = notExpr();
    return plain(QStringLiteral("(NOT ") + e.sql + QLatin1Char(')'));
  }
  return comparison();
}

// The loop makes comparisons group from the left: a = b = c compares the result of a = b with c.
Expr Parser::comparison() {
  Expr e = concat();
  for (;;) {
    const Token& t = peek();
    if (t.kind == Tk::Op &&
        (t.text == QLatin1String("=") || t.text == QLatin1String("<>") || t.text == QLatin1String("<") ||
         t.text == QLatin1String(">") || t.text == QLatin1String("<=") || t.text == QLatin1String(">="))) {
      const QString op = t.text;
      ++i_;
      const Expr r = concat();
      e = plain(rules_.comparison(e, op, r));
      continue;
    }
    bool negated = false;
    // Here NOT belongs to the operator after it, as in x NOT IN (1, 2). Two tokens are checked
    // before it is taken; a NOT in front of a comparison is notExpr's.
    if (isWord("NOT") && (isWord("LIKE", 1) || isWord("IN", 1) || isWord("BETWEEN", 1))) {
      negated = true;
      ++i_;
    }
    if (acceptWord("LIKE")) {
      // The pattern is passed on as written: the dialect's wildcards * and ? are not turned into %
      // and _ here.
      const Expr r = concat();
      e = plain(binary(rules_.likeOperand(e), negated ? "NOT LIKE" : "LIKE", r.sql));
      continue;
    }
    if (acceptWord("BETWEEN")) {
      const Expr lo = concat();
      // The bounds are read by concat, which does not take AND, so the first AND is the one of
      // BETWEEN: x BETWEEN 1 AND 5 AND y is (x BETWEEN 1 AND 5) AND y.
      expectWord("AND", exprError_);
      const Expr hi = concat();
      // Either all three sides are written as keys or none is, since a key set against a plain
      // value would not compare by amount.
      const bool byAmount = rules_.byAmount({&e, &lo, &hi});
      const auto side = [&](const Expr& x) { return byAmount ? AmountRules::key(x) : x.sql; };
      e = plain(QLatin1Char('(') + side(e) + (negated ? QStringLiteral(" NOT BETWEEN ") : QStringLiteral(" BETWEEN ")) +
                side(lo) + QStringLiteral(" AND ") + side(hi) + QLatin1Char(')'));
      continue;
    }
    if (acceptWord("IN")) {
      expectOp("(", exprError_);
      QString list;
      QString left = e.sql;
      if (isWord("SELECT")) {
        list = select(nullptr, false);
      } else {
        // The left side alone decides whether the list is compared by keys; every item is then
        // written the same way as it.
        const bool byAmount = rules_.byAmount({&e});
        if (byAmount) left = AmountRules::key(e);
        QStringList parts;
        do {
          const Expr item = orExpr();
          parts << (byAmount ? AmountRules::key(item) : item.sql);
        } while (acceptOp(","));
        list = parts.join(QStringLiteral(", "));
      }
      expectOp(")", exprError_);
      e = plain(QLatin1Char('(') + left + (negated ? QStringLiteral(" NOT IN (") : QStringLiteral(" IN (")) + list +
                QStringLiteral("))"));
      continue;
    }
    if (negated) fail(exprError_, near());
    if (acceptWord("IS")) {
      const bool isNot = acceptWord("NOT");
      expectWord("NULL", exprError_);
      e = plain(QLatin1Char('(') + e.sql + (isNot ? QStringLiteral(" IS NOT NULL)") : QStringLiteral(" IS NULL)")),
                kBoolean);
      continue;
    }
    break;
  }
  return e;
}

// A chain a & b & c ... is one concatenation of all its terms (the same
// text: only a chain of Nulls alone gives Null), written in calls of at most
// kConcatArgs terms each, so that its text grows linearly with the chain and
// its depth stays far within SQLite's.
Expr Parser::concat() {
  Expr e = additive();
  if (!isOp("&")) return e;
  // From here on the chain is text. With no & at all the method has already returned the term
  // unchanged, hint included.
  QStringList terms{rules_.operand(e, AmountUse::Exact)};
  while (acceptOp("&")) terms << rules_.operand(additive(), AmountUse::Exact);
  constexpr int kConcatArgs = 64;
  while (terms.size() > 1) {
    QStringList calls;
    // Each pass turns every 64 terms into one call, until one call is left. 100 terms give calls
    // of 64 and 36, then one call of those two; 65 give 64 and 1, so vel_concat must also take a
    // single argument.
    for (qsizetype i = 0; i < terms.size(); i += kConcatArgs)
      calls << QStringLiteral("vel_concat(") + terms.mid(i, kConcatArgs).join(QStringLiteral(", ")) + QLatin1Char(')');
    terms = calls;
  }
  return plain(terms.first(), kText);
}

Expr Parser::additive() {
  Expr e = modulo();
  for (;;) {
    const bool plus = isOp("+");
    if (!plus && !isOp("-")) break;
    ++i_;
    const Expr r = modulo();
    // When the currency rules give no expression of their own, the operation is written as it
    // stands. Either way the result becomes the left side of the next turn: a - b - c is ((a - b)
    // - c).
    if (std::optional<Expr> amount = rules_.arithmetic(e, plus ? '+' : '-', r)) e = *amount;
    else e = plain(binary(e.sql, plus ? "+" : "-", r.sql));
  }
  return e;
}

Expr Parser::modulo() {
  Expr e = intDivision();
  while (acceptWord("MOD")) {
    const Expr r = intDivision();
    e = plain(QStringLiteral("vel_mod(") + rules_.operand(e, AmountUse::Exact) + QStringLiteral(", ") +
              rules_.operand(r, AmountUse::Exact) + QLatin1Char(')'));
  }
  return e;
}

Expr Parser::intDivision() {
  Expr e = multiplicative();
  while (acceptOp("\\")) {
    const Expr r = multiplicative();
    e = plain(QStringLiteral("vel_intdiv(") + rules_.operand(e, AmountUse::Exact) + QStringLiteral(", ") +
              rules_.operand(r, AmountUse::Exact) + QLatin1Char(')'));
  }
  return e;
}

Expr Parser::multiplicative() {
  Expr e = unary();
  for (;;) {
    // * and / share one level and go from left to right: 12 / 2 * 3 is 18.
    if (acceptOp("*")) {
      const Expr r = unary();
      if (std::optional<Expr> amount = rules_.arithmetic(e, '*', r)) e = *amount;
      else e = plain(binary(e.sql, "*", r.sql));
    } else if (acceptOp("/")) {
      // The dialect's / always divides as real numbers.
      const Expr r = unary();
      // SQLite divides two integers as integers, 7 / 2 giving 3. One REAL side is enough to make
      // the division real and give 3.5, so only the left one is cast.
      e = plain(QStringLiteral("(CAST(") + rules_.operand(e, AmountUse::Real) + QStringLiteral(" AS REAL) / ") +
                    rules_.operand(r, AmountUse::Real) + QLatin1Char(')'),
                kDouble);
    } else {
      break;
    }
  }
  return e;
}

Expr Parser::unary() {
  // The sign is looser than ^, as unary reads power: -2 ^ 2 is -(2 ^ 2), that is -4. The space
  // after the minus and the parentheses keep two signs from ever meeting as --, which starts a
  // comment in SQLite.
  if (acceptOp("-")) {
    const Nesting level(depth_);
    const Expr inner = unary();
    if (std::optional<Expr> amount = rules_.negation(inner)) {
      // The key has to follow the sign, or a negated value would be compared by the key of the
      // positive one.
      if (!inner.key.isEmpty()) amount->key = QStringLiteral("(- ") + inner.key + QLatin1Char(')');
      return *amount;
    }
    Expr e = plain(QStringLiteral("(- ") + inner.sql + QLatin1Char(')'));
    if (!inner.key.isEmpty()) e.key = QStringLiteral("(- ") + inner.key + QLatin1Char(')');
    return e;
  }
  if (acceptOp("+")) {
    // A plus sign changes nothing and is dropped, but it still counts as nesting, because a long
    // run of signs recurses here.
    const Nesting level(depth_);
    return unary();
  }
  return power();
}

Expr Parser::power() {
  Expr e = primary();
  // Powers go from left to right: 2 ^ 3 ^ 2 is pow(pow(2, 3), 2), which gives 64.
  while (acceptOp("^")) {
    // A signed exponent is read by unary, which takes any power after the sign with it: 2 ^ -3 ^ 2
    // raises 2 to -(3 ^ 2), or -9.
    const Expr r = isOp("-") ? unary() : primary();
    e = plain(QStringLiteral("pow(") + rules_.operand(e, AmountUse::Real) + QStringLiteral(", ") +
                  rules_.operand(r, AmountUse::Real) + QLatin1Char(')'),
              kDouble);
  }
  return e;
}

QString Parser::subquery() {
  // Current token is SELECT inside parentheses already consumed.
  const bool saveAgg = sawAggregate_;
  const QStringList saveQ = qualifiers_;
  const bool saveU = unqualified_;
  QString sql = select(nullptr, false);
  sawAggregate_ = saveAgg;
  qualifiers_ = saveQ;
  unqualified_ = saveU;
  return sql;
}

Expr Parser::primary() {
  const Token t = peek();
  switch (t.kind) {
    case Tk::Number: {
      ++i_;
      Expr e = plain(t.text);
      // Only a plain run of digits counts, since orderTerms takes such a number as a position in
      // the select list: ORDER BY 2 is a position, ORDER BY 2.0 is not.
      e.integerLiteral = !t.text.contains(QLatin1Char('.')) && !t.text.contains(QLatin1Char('e'), Qt::CaseInsensitive);
      e.key = AmountRules::literalKey(t.text);
      return e;
    }
    case Tk::String: {
      ++i_;
      QString s = t.text;
      // Whatever quotes the source used, the text is written in single ones: "it's" becomes
      // 'it''s'. Double quotes would make it a name in SQLite.
      s.replace(QLatin1Char('\''), QStringLiteral("''"));
      // SQLite reads a statement only up to a NUL: a NUL inside a text is
      // data, written as char(0) between the pieces around it.
      if (s.contains(QChar(0)))
        return plain(QStringLiteral("('") + s.split(QChar(0)).join(QStringLiteral("' || char(0) || '")) +
                         QStringLiteral("')"),
                     kText);
      return plain(QLatin1Char('\'') + s + QLatin1Char('\''), kText);
    }
    case Tk::Date:
      ++i_;
      // Dates are written as their serial number. Seventeen significant digits bring back exactly
      // the same double, so equality with a stored date is not lost to rounding.
      return plain(QString::number(t.date, 'g', 17), kDate);
    case Tk::Param:
      // Numbered, so that statements built from parts bind the same values.
      ++i_;
      // With a first parameter of 3, the second ? of the text is written ?4. params_ is also the
      // count given to the caller.
      return plain(QLatin1Char('?') + QString::number(firstParam_ + params_++));
    case Tk::Op:
      if (t.text == QLatin1String("(")) {
        ++i_;
        if (isWord("SELECT")) {
          const QString sql = subquery();
          expectOp(")", exprError_);
          return plain(QLatin1Char('(') + sql + QLatin1Char(')'));
        }
        Expr inner = orExpr();
        expectOp(")", exprError_);
        Expr e = plain(QLatin1Char('(') + inner.sql + QLatin1Char(')'));
        e.hint = inner.hint;
        // A column in parentheses is still the column, an amount still one.
        if (rules_.isAmount(inner)) {
          AmountRules::markAmount(e);
          e.tagged = inner.tagged;
        }
        return e;
      }
      fail(exprError_, near());
    case Tk::Word:
    case Tk::Name: {
      if (t.kind == Tk::Word) {
        // True is the dialect's -1, not the 1 that SQLite's own comparisons give.
        if (isWord("TRUE")) { ++i_; return plain(QStringLiteral("-1"), kBoolean); }
        if (isWord("FALSE")) { ++i_; return plain(QStringLiteral("0"), kBoolean); }
        if (isWord("NULL")) { ++i_; return plain(QStringLiteral("NULL")); }
        // EXISTS is a reserved word, so it has to be tried before the check below that refuses
        // those.
        if (isWord("EXISTS") && isOp("(", 1)) {
          i_ += 2;
          if (!isWord("SELECT")) fail(exprError_, near());
          const QString sql = subquery();
          expectOp(")", exprError_);
          return plain(QStringLiteral("EXISTS (") + sql + QLatin1Char(')'), kBoolean);
        }
        // LEFT and RIGHT are reserved for joins, yet with a parenthesis after them they are the
        // text functions. No other reserved word can open a call.
        if (isOp("(", 1) && (!isReserved(t.text) || isWord("LEFT") || isWord("RIGHT"))) return functionCall();
        if (isReserved(t.text)) fail(exprError_, near());
      }
      // A name, possibly qualified: table.field, table!field.
      QStringList parts;
      parts << t.text;
      ++i_;
      // After the point or the ! any word is accepted, reserved ones too, because nothing but a
      // name can stand there: Pedidos.Order works without brackets.
      while ((isOp(".") || isOp("!")) && (peek(1).kind == Tk::Name || peek(1).kind == Tk::Word)) {
        parts << peek(1).text;
        i_ += 2;
      }
      Expr e;
      QStringList quoted;
      for (const QString& p : parts) quoted << quoteName(p);
      e.sql = quoted.join(QLatin1Char('.'));
      e.columnRef = true;
      e.column = parts.last();
      // Of a longer name, the part just before the column counts as its table. Both separators are
      // written as a point: a!b becomes "a"."b".
      if (parts.size() > 1) {
        e.table = parts[parts.size() - 2];
        qualifiers_ << e.table;
      } else {
        unqualified_ = true;
      }
      return e;
    }
    case Tk::End:
      break;
  }
  fail(exprError_, near());
}

Expr Parser::functionCall() {
  const QString name = peek().text;
  const QString lower = name.toLower();
  // primary calls this only after seeing a word with a parenthesis next to it, so both can be
  // skipped unchecked.
  i_ += 2;  // name and "("
  QList<Expr> args;
  bool star = false;
  if (!isOp(")")) {
    // The star is accepted for Count alone; in another function it goes to orExpr, which raises on
    // it.
    if (isOp("*") && lower == QLatin1String("count")) {
      ++i_;
      star = true;
    } else {
      do {
        args << orExpr();
      } while (acceptOp(","));
    }
  }
  expectOp(")", exprError_);

  static const QSet<QString> aggregates = {QStringLiteral("count"), QStringLiteral("sum"), QStringLiteral("avg"),
                                           QStringLiteral("min"), QStringLiteral("max")};
  if (aggregates.contains(lower)) {
    if (!star && args.size() != 1) fail(exprError_, name);
    sawAggregate_ = true;
    Expr e = star ? plain(QStringLiteral("count(*)")) : rules_.aggregate(lower, args[0]);
    // Count is a Long, and Sum and Avg are Doubles unless they are amounts. Min and Max return one
    // of their argument's values, so they keep its type: a plain column is passed on by table and
    // name for its type to be looked up, anything else by its hint.
    if (lower == QLatin1String("count")) {
      e.hint.type = kLong;
    } else if (lower == QLatin1String("sum") || lower == QLatin1String("avg")) {
      if (!e.amount) e.hint.type = kDouble;
    } else if (args[0].columnRef) {
      e.hint.sameAsTable = args[0].table;
      e.hint.sameAsColumn = args[0].column;
    } else {
      e.hint = args[0].hint;
    }
    return e;
  }
  if (lower == QLatin1String("iif")) {
    if (args.size() != 3) fail(exprError_, name);
    Expr e = plain(QStringLiteral("(CASE WHEN ") + args[0].sql + QStringLiteral(" THEN ") + args[1].sql +
                   QStringLiteral(" ELSE ") + args[2].sql + QStringLiteral(" END)"));
    // The first branch with a known type gives the type of the whole: IIf(x, Null, 'a') is text,
    // because Null has none.
    e.hint = args[1].hint.type ? args[1].hint : args[2].hint;
    rules_.branches({args[1], args[2]}, e);
    return e;
  }
  if (lower == QLatin1String("nz")) {
    if (args.isEmpty() || args.size() > 2) fail(exprError_, name);
    Expr e = plain(QStringLiteral("COALESCE(") + args[0].sql + QStringLiteral(", ") +
                   (args.size() == 2 ? args[1].sql : QStringLiteral("''")) + QLatin1Char(')'));
    // The result has the type of the first argument, as the second only stands in where the first
    // is Null.
    if (args[0].columnRef) {
      e.hint.sameAsTable = args[0].table;
      e.hint.sameAsColumn = args[0].column;
    } else {
      e.hint = args[0].hint;
    }
    rules_.branches(args, e);
    return e;
  }
  const auto it = functions().constFind(lower);
  // An unknown name raises 3085 with the name; a known one with the wrong number of arguments
  // raises the general expression error instead.
  if (it == functions().constEnd() || star) fail(3085, name);
  if (args.size() < it->minArgs || args.size() > it->maxArgs) fail(exprError_, name);
  Expr e = plain(QString(), it->type);
  if (it->type == 0 && !args.isEmpty()) e.hint = args[0].hint;
  e.sql = rules_.call(lower, it->sqlName, args, e);
  return e;
}

// ------------------------------------------------------------ FROM clause

std::unique_ptr<FromNode> Parser::fromItem() {
  const Nesting level(depth_);
  auto node = std::make_unique<FromNode>();
  // Parentheses hold either a derived table or a group of joins. A group is returned as its bare
  // tree; toSequence decides later whether its parentheses have to be written again.
  if (acceptOp("(")) {
    if (isWord("SELECT")) {
      node->subquery = true;
      // The flag must be set right before the select it is meant for, and the two lists copied
      // right after it, since the next select to end overwrites them.
      derivedWanted_ = true;
      node->subSql = subquery();
      node->amountColumns = lastAmountColumns_;
      node->starTables = lastStarTables_;
      expectOp(")", 3131);
      acceptWord("AS");
      // AS may be left out but the alias may not: it is the only name by which the outer query can
      // reach the derived table's columns.
      node->alias = takeName(3131);
      node->name = node->alias;
      return node;
    }
    std::unique_ptr<FromNode> inner = joinExpr();
    expectOp(")", 3131);
    return inner;
  }
  node->name = takeName(3131);
  if (acceptWord("AS")) {
    node->alias = takeName(3131);
  } else if (atName()) {
    // An alias without AS. Reserved words are not names, so the INNER or WHERE that follows a
    // table is left alone.
    node->alias = takeName(3131);
  }
  if (isWord("IN")) fail(3131, near());  // tables of another file are not read
  return node;
}

// The tables of a join tree, as its ON condition names them.
void leavesOf(const FromNode* n, QList<TableRef>& out) {
  // Builds the same TableRef as leafText, except that keyable is not set; a change to how a table
  // is named has to be made in both.
  if (n->type != FromNode::Leaf) {
    leavesOf(n->left.get(), out);
    leavesOf(n->right.get(), out);
    return;
  }
  TableRef ref;
  ref.name = n->name;
  ref.ref = n->alias.isEmpty() ? n->name : n->alias;
  ref.derived = n->subquery;
  ref.amountColumns = n->amountColumns;
  ref.starTables = n->starTables;
  out << ref;
}

std::unique_ptr<FromNode> Parser::joinExpr() {
  // Joins group from the left: a JOIN b ON p JOIN c ON q is the join of (a, b) with c. Each turn
  // makes the tree so far the left side of a new node.
  std::unique_ptr<FromNode> node = fromItem();
  for (;;) {
    FromNode::Type type;
    if (isWord("INNER") && isWord("JOIN", 1)) {
      type = FromNode::Inner;
      i_ += 2;
    } else if (isWord("JOIN")) {
      type = FromNode::Inner;
      ++i_;
    } else if (isWord("LEFT") || isWord("RIGHT")) {
      type = isWord("LEFT") ? FromNode::LeftJoin : FromNode::RightJoin;
      ++i_;
      acceptWord("OUTER");
      expectWord("JOIN", 3131);
    } else {
      break;
    }
    std::unique_ptr<FromNode> right = fromItem();
    expectWord("ON", 3131);
    // The condition reads the columns of the tables it joins.
    QList<TableRef> joined;
    leavesOf(node.get(), joined);
    leavesOf(right.get(), joined);
    // The scope is given the address of `joined`, so the list is declared first and outlives it.
    // The tables must also be gathered before node and right are moved into the new join below.
    const AmountRules::Scope scope(rules_, &joined);
    const Expr on = orExpr();
    auto join = std::make_unique<FromNode>();
    join->type = type;
    join->left = std::move(node);
    join->right = std::move(right);
    join->on = on.sql;
    node = std::move(join);
  }
  return node;
}

// True for a single table and for a group with no outer join at any depth. Only such a group can
// be taken apart without changing which rows come out.
bool onlyInner(const FromNode* n) {
  if (n->type == FromNode::Leaf) return true;
  return n->type == FromNode::Inner && onlyInner(n->left.get()) && onlyInner(n->right.get());
}

// Writes the join tree as a left-deep chain where that keeps its meaning,
// because SQLite cannot read the rowid of a table inside a parenthesised
// join group. RIGHT JOIN becomes LEFT JOIN with its sides exchanged; an inner
// group on the right of an inner join is flattened with its conditions moved
// onto its last join; an outer join of a group stays a group.
void Parser::toSequence(FromNode* node, std::vector<Step>& seq, Translation& tr) {
  // The first table of a chain has nothing to join to, so its step stays a Leaf.
  if (node->type == FromNode::Leaf) {
    Step s;
    s.node = node;
    seq.push_back(s);
    return;
  }
  if (node->type == FromNode::RightJoin) {
    // The tree itself is changed, so what follows sees only left joins at this level: (a INNER
    // JOIN b) RIGHT JOIN c continues as c LEFT JOIN of the group (a, b).
    std::swap(node->left, node->right);
    node->type = FromNode::LeftJoin;
  }
  // The left side can always be laid flat, because a chain of joins without parentheses groups
  // from the left anyway.
  toSequence(node->left.get(), seq, tr);
  FromNode* right = node->right.get();
  if (right->type == FromNode::Leaf) {
    Step s;
    s.type = node->type;
    s.node = right;
    s.on = node->on;
    seq.push_back(s);
    return;
  }
  // a INNER JOIN (b INNER JOIN c ON p) ON q becomes a INNER JOIN b ON 1 INNER JOIN c ON (p) AND
  // (q). The condition q may name c, so it cannot stand before c has been joined; the 1 fills the
  // place it leaves.
  if (node->type == FromNode::Inner && onlyInner(right)) {
    std::vector<Step> sub;
    toSequence(right, sub, tr);
    sub.front().type = FromNode::Inner;
    sub.front().on = QStringLiteral("1");
    sub.back().on = QLatin1Char('(') + sub.back().on + QStringLiteral(") AND (") + node->on + QLatin1Char(')');
    seq.insert(seq.end(), sub.begin(), sub.end());
    return;
  }
  // The condition of an outer join decides about the group as a whole. In a LEFT JOIN (b INNER
  // JOIN c), a flat chain would let the inner join drop rows of a that have no match.
  Step s;
  s.type = node->type;
  s.node = right;
  s.on = node->on;
  s.verbatim = true;
  seq.push_back(s);
}

// Besides giving the text, this adds the table to tr.tables, so each leaf must be written exactly
// once. `keyable` tells whether the table's rowid can be read: not inside a group, and not for a
// derived table.
QString Parser::leafText(FromNode* node, Translation& tr, bool keyable) {
  TableRef ref;
  ref.name = node->name;
  ref.ref = node->alias.isEmpty() ? node->name : node->alias;
  ref.keyable = keyable && !node->subquery;
  ref.derived = node->subquery;
  ref.amountColumns = node->amountColumns;
  ref.starTables = node->starTables;
  if (node->subquery) tr.fromSubquery = true;
  tr.tables << ref;
  QString text = node->subquery ? QLatin1Char('(') + node->subSql + QLatin1Char(')') : quoteName(node->name);
  if (!node->alias.isEmpty()) text += QStringLiteral(" AS ") + quoteName(node->alias);
  return text;
}

// Writes a group with its parentheses and join kinds as they were read, RIGHT JOIN included. Its
// tables are passed as not keyable, and fromSubquery is set so that deleteStatement does not take
// the FROM for a single table.
QString Parser::treeText(FromNode* node, Translation& tr) {
  if (node->type == FromNode::Leaf) return leafText(node, tr, false);
  tr.fromSubquery = true;
  const char* kw = node->type == FromNode::Inner ? " INNER JOIN " : node->type == FromNode::LeftJoin ? " LEFT JOIN " : " RIGHT JOIN ";
  return QLatin1Char('(') + treeText(node->left.get(), tr) + QLatin1String(kw) + treeText(node->right.get(), tr) +
         QStringLiteral(" ON ") + node->on + QLatin1Char(')');
}

void Parser::fromClause(Translation& tr) {
  QStringList parts;
  do {
    std::unique_ptr<FromNode> tree = joinExpr();
    // The steps point into `tree`, which is therefore kept until the text is complete.
    std::vector<Step> seq;
    toSequence(tree.get(), seq, tr);
    QString text;
    for (const Step& s : seq) {
      // Only the first step of a chain is a Leaf: toSequence gives every later one a join kind,
      // the first table of a flattened group included.
      if (s.type == FromNode::Leaf) {
        text += leafText(s.node, tr, true);
        continue;
      }
      // No right join can turn up here, as toSequence has exchanged their sides.
      text += s.type == FromNode::Inner ? QStringLiteral(" INNER JOIN ") : QStringLiteral(" LEFT JOIN ");
      text += s.verbatim ? treeText(s.node, tr) : leafText(s.node, tr, true);
      text += QStringLiteral(" ON ") + s.on;
    }
    parts << text;
  } while (acceptOp(","));
  tr.from = parts.join(QStringLiteral(", "));
}

// ----------------------------------------------------------------- SELECT

QString Parser::selectItems(QList<SelectItemInfo>& items) {
  QStringList out;
  // Unnamed expressions are called Expr1000, Expr1001 and so on. The number moves on for each item
  // that is not a plain column, named or not: a+1, b+1 AS x, c+1 gives Expr1000, x, Expr1002.
  int exprNumber = 1000;
  do {
    SelectItemInfo item;
    qualifiers_.clear();
    unqualified_ = false;
    if (acceptOp("*")) {
      item.star = true;
      out << QStringLiteral("*");
    } else if (atName() && (isOp(".", 1) || isOp("!", 1)) && isOp("*", 2)) {
      item.star = true;
      item.starTable = peek().text;
      i_ += 3;
      out << quoteName(item.starTable) + QStringLiteral(".*");
    } else {
      item.expr = orExpr();
      if (acceptWord("AS")) {
        if (peek().kind == Tk::String) {
          item.alias = t_[i_++].text;
        } else {
          item.alias = takeName(3141);
        }
      } else if (!item.expr.columnRef) {
        item.alias = QStringLiteral("Expr%1").arg(exprNumber);
      }
      if (!item.expr.columnRef) ++exprNumber;
      // Taken after the expression is read, because primary fills them as it meets each column.
      item.qualifiers = qualifiers_;
      item.unqualified = unqualified_;
      out << (item.alias.isEmpty() ? item.expr.sql : item.expr.sql + QStringLiteral(" AS ") + quoteName(item.alias));
    }
    items << item;
  } while (acceptOp(","));
  return out.join(QStringLiteral(", "));
}

QString Parser::orderTerms(const QList<SelectItemInfo>& items, const QList<SelectItemInfo>* compound,
                           QString* outside) {
  // Two versions of every term are built side by side: `terms` for the select itself and `around`
  // for a select wrapped about a union.
  QStringList terms, around;
  bool byAmount = false;
  // Whether a term names a result column of amounts: one of the tables', or
  // an alias of one.
  const auto ofAmounts = [&](const Expr& e) {
    if (rules_.isAmount(e)) return true;
    for (const SelectItemInfo& item : *compound)
      if (e.table.isEmpty() && item.alias.compare(e.column, Qt::CaseInsensitive) == 0) return rules_.isAmount(item.expr);
    return false;
  };
  // The item a number term names (none past a bare *, whose columns are
  // not known here).
  const auto atPosition = [&](const Expr& e) -> const SelectItemInfo* {
    // A number too large for an int gives 0 here, which names no item.
    const int n = e.integerLiteral ? e.sql.toInt() : 0;
    if (n < 1 || n > items.size()) return nullptr;
    for (int k = 0; k < n; ++k)
      if (items[k].star) return nullptr;
    return &items[n - 1];
  };
  do {
    const Expr e = orExpr();
    QString term = e.sql;
    QString outer = e.sql;
    const SelectItemInfo* item = atPosition(e);
    const QString key = compound ? QString() : rules_.orderTerm(item ? item->expr : e);
    if (item && compound && rules_.isAmount(item->expr)) {
      // The union's column by its name, sorted from around it.
      outer = QStringLiteral("vel_clave(") +
              quoteName(item->alias.isEmpty() ? item->expr.column : item->alias) + QLatin1Char(')');
      byAmount = true;
    } else if (!key.isEmpty()) {
      term = key;
    } else if (!e.columnRef && !e.integerLiteral) {
      // Column references sort by their column's collation already.
      term += QStringLiteral(" COLLATE VELNARIS");
      outer = term;
    } else if (compound && e.columnRef) {
      // From around the union only the names of its result columns can be seen, so a qualifier is
      // dropped: t.Total is written "Total".
      outer = quoteName(e.column);
      if (ofAmounts(e)) {
        outer = QStringLiteral("vel_clave(") + outer + QLatin1Char(')');
        byAmount = true;
      }
    }
    const QString direction = acceptWord("DESC") ? QStringLiteral(" DESC")
                              : acceptWord("ASC") ? QStringLiteral(" ASC")
                                                  : QString();
    terms << term + direction;
    around << outer + direction;
  } while (acceptOp(","));
  // byAmount is set only for the terms of a union. Without it `outside` stays empty and select()
  // keeps the ORDER BY in its usual place.
  if (outside && byAmount) *outside = around.join(QStringLiteral(", "));
  return terms.join(QStringLiteral(", "));
}

QString Parser::select(Translation* out, bool outer) {
  Translation local;
  // Nested selects pass no `out`: their Translation is thrown away, and only the text and the two
  // last lists reach the caller.
  Translation& tr = out ? *out : local;
  const bool saveAgg = sawAggregate_;
  sawAggregate_ = false;
  // Both flags are meant for this select alone. They are taken and cleared before anything else is
  // read, or the first subquery inside would act on them.
  const bool derived = derivedWanted_;
  derivedWanted_ = false;
  // A select after UNION leaves the ORDER BY that follows it to the union.
  const bool arm = unionArm_;
  unionArm_ = false;
  expectWord("SELECT", 3141);
  bool distinctRow = false;
  if (acceptWord("DISTINCT")) {
    tr.distinct = true;
  } else if (acceptWord("DISTINCTROW")) {
    distinctRow = true;
  } else {
    acceptWord("ALL");
  }
  if (acceptWord("TOP")) {
    const Token& n = peek();
    if (n.kind != Tk::Number || n.text.contains(QLatin1Char('.'))) fail(3141, near());
    tr.limit = n.text;
    ++i_;
    // TOP is written as a LIMIT, which counts rows and knows no percentage.
    if (isWord("PERCENT")) fail(3141, near());
  }
  QList<SelectItemInfo> items;
  if (peek().kind == Tk::End || isWord("FROM")) fail(3141, near());
  // With the columns asked, the FROM clause is read first, so that the
  // select list knows its tables (a Max, a comparison, a derived table's
  // column); its "?" are numbered after the list's all the same. A FROM
  // that cannot be read is read again in its place, so that the first
  // fault of the text is the one told.
  const int listStart = i_, paramsBefore = params_;
  // Reading ahead is done only when amounts are asked about; otherwise fromAt is -1 and the
  // clauses are read in the order written.
  const int fromAt = rules_.asking() ? fromOfList() : -1;
  int fromEnd = -1, paramsAfterFrom = 0;
  if (fromAt >= 0) {
    i_ = fromAt + 1;
    // The list's ? marks are counted without being parsed. In SELECT ?, a FROM t INNER JOIN u ON
    // t.x = ? the count is 1, so the one in ON becomes ?2 although it is read first.
    for (int k = listStart; k < fromAt; ++k) params_ += t_[k].kind == Tk::Param ? 1 : 0;
    try {
      // Its ON conditions read the tables they join alone.
      const AmountRules::Scope none(rules_, nullptr);
      fromClause(tr);
      fromEnd = i_;
      paramsAfterFrom = params_;
    } catch (const base::RuntimeError&) {
      // What the failed attempt already put in tr must go, or the second reading would add the
      // same tables again.
      tr.tables.clear();
      tr.from.clear();
      tr.fromSubquery = false;
    }
    i_ = listStart;
    params_ = paramsBefore;
  }
  // The select list's tables, before the enclosing queries' ones.
  std::optional<AmountRules::Scope> scope;
  scope.emplace(rules_, fromEnd >= 0 ? &tr.tables : nullptr);
  tr.selectList = selectItems(items);
  // Kept now, because an aggregate in HAVING sets the same flag and this is to speak of the list
  // only.
  const bool listAggregates = sawAggregate_;
  // INTO is read only in the outermost select. It is not written into the SQL: the text stays a
  // plain SELECT, and the caller learns the table and file from the Translation.
  if (outer && acceptWord("INTO")) {
    tr.intoTable = takeName(3141);
    if (acceptWord("IN")) {
      if (peek().kind != Tk::String) fail(3141, near());
      tr.intoFile = t_[i_++].text;
    }
    tr.kind = StatementKind::SelectInto;
  }
  if (fromEnd >= 0) {
    // The list has to end exactly at the FROM found beforehand. Then the clause already read is
    // skipped, and the count of parameters goes on from where it ended.
    if (i_ != fromAt) fail(3141, near());
    i_ = fromEnd;
    params_ = paramsAfterFrom;
  } else if (acceptWord("FROM")) {
    fromClause(tr);
  } else if (!(peek().kind == Tk::End || isOp(";") || isOp(")") || isWord("UNION"))) {
    // A select without FROM can only be followed by its end or a UNION; a WHERE there is a fault.
    fail(3141, near());
  }
  scope.reset();
  // The remaining clauses see the tables just read, also when the FROM was read in place and the
  // list had to do without them.
  scope.emplace(rules_, &tr.tables);
  if (acceptWord("WHERE")) tr.where = orExpr().sql;
  QString groupBy;
  if (isWord("GROUP")) {
    ++i_;
    expectWord("BY", 3141);
    QStringList parts;
    do {
      parts << orExpr().sql;
    } while (acceptOp(","));
    groupBy = parts.join(QStringLiteral(", "));
  }
  if (acceptWord("HAVING")) tr.having = orExpr().sql;
  tr.grouped = listAggregates || !groupBy.isEmpty() || !tr.having.isEmpty();

  // DISTINCTROW: each row of the tables whose fields are selected at most
  // once; with every table selected it changes nothing.
  for (const SelectItemInfo& item : items) {
    if (item.star && item.starTable.isEmpty()) tr.selectsAll = true;
  }
  if (distinctRow && !tr.grouped && tr.tables.size() > 1) {
    QSet<int> chosen;
    // `all` means that no rows are to be merged. It is the answer whenever the tables of an item
    // cannot be told: a column with no qualifier, or a qualifier that is not in the FROM.
    bool all = tr.selectsAll;
    auto tableIndex = [&](const QString& name) {
      for (int k = 0; k < tr.tables.size(); ++k)
        if (tr.tables[k].ref.compare(name, Qt::CaseInsensitive) == 0) return k;
      return -1;
    };
    for (const SelectItemInfo& item : items) {
      if (item.star) {
        if (item.starTable.isEmpty()) continue;
        const int k = tableIndex(item.starTable);
        if (k < 0) all = true; else chosen.insert(k);
        continue;
      }
      if (item.unqualified) all = true;
      for (const QString& q : item.qualifiers) {
        const int k = tableIndex(q);
        if (k < 0) all = true; else chosen.insert(k);
      }
    }
    // SELECT DISTINCTROW c.Nombre FROM Clientes AS c INNER JOIN Pedidos AS p ... chooses one table
    // of two and is grouped by "c".rowid: one row per client, even if two share a name. Where a
    // rowid cannot be read, DISTINCT is used, which merges by the values selected.
    if (!all && chosen.size() < tr.tables.size()) {
      QList<int> sorted = chosen.values();
      // A QSet has no fixed order; sorting makes the same query give the same text every time.
      std::sort(sorted.begin(), sorted.end());
      bool keyable = true;
      for (int k : sorted) keyable = keyable && tr.tables[k].keyable;
      if (keyable) {
        tr.distinctRowTables = sorted;
        QStringList keys;
        for (int k : sorted) keys << quoteName(tr.tables[k].ref) + QStringLiteral(".rowid");
        groupBy = keys.join(QStringLiteral(", "));
      } else {
        tr.distinct = true;
      }
    }
  }
  tr.groupBy = groupBy;

  QString compound;
  QString unionOrder;
  while (isWord("UNION")) {
    ++i_;
    const bool all = acceptWord("ALL");
    compound += all ? QStringLiteral(" UNION ALL ") : QStringLiteral(" UNION ");
    // The select read next takes the UNIONs after it as its own, so a plain chain A UNION B UNION
    // C is read by recursion while its text still comes out in the order written.
    unionArm_ = true;
    compound += subquery();
    tr.compound = true;
  }
  // One with a TOP keeps it: its LIMIT must follow the ORDER BY.
  if ((!arm || !tr.limit.isEmpty()) && isWord("ORDER")) {
    ++i_;
    if (!acceptWord("BY")) fail(3138, near());
    // In an arm, `outside` is null: only the select that heads the union can be wrapped to sort
    // its rows.
    tr.orderBy = orderTerms(items, tr.compound || arm ? &items : nullptr, arm ? nullptr : &unionOrder);
  }

  for (const SelectItemInfo& item : items) {
    // Hints are kept by alias in lower case. An alias of a plain column points to that column,
    // while a column without an alias gets no hint.
    if (!item.alias.isEmpty() && !item.star) {
      TypeHint hint = item.expr.hint;
      if (item.expr.columnRef) {
        hint.sameAsTable = item.expr.table;
        hint.sameAsColumn = item.expr.column;
      }
      tr.hints.append(qMakePair(item.alias.toLower(), hint));
    }
  }

  // The clauses are joined in the order SQL requires. The parts also stay in tr, and the numbered
  // parameters let them be put together again in another order.
  QString sql = QStringLiteral("SELECT ");
  if (tr.distinct) sql += QStringLiteral("DISTINCT ");
  sql += tr.selectList;
  if (!tr.from.isEmpty()) sql += QStringLiteral(" FROM ") + tr.from;
  if (!tr.where.isEmpty()) sql += QStringLiteral(" WHERE ") + tr.where;
  if (!tr.groupBy.isEmpty()) sql += QStringLiteral(" GROUP BY ") + tr.groupBy;
  if (!tr.having.isEmpty()) sql += QStringLiteral(" HAVING ") + tr.having;
  sql += compound;
  // A union of amounts comes out as SELECT * FROM (... UNION ...) ORDER BY vel_clave("Total"),
  // since the union's own ORDER BY cannot hold such a call.
  if (!unionOrder.isEmpty()) {
    // The union's rows sorted by their amounts from around it.
    sql = QStringLiteral("SELECT * FROM (") + sql + QStringLiteral(") ORDER BY ") + unionOrder;
  } else if (!tr.orderBy.isEmpty()) {
    sql += QStringLiteral(" ORDER BY ") + tr.orderBy;
  }
  if (!tr.limit.isEmpty()) sql += QStringLiteral(" LIMIT ") + tr.limit;
  sawAggregate_ = saveAgg;
  tr.sql = sql;
  // What a select around this one, reading it as a table, finds amounts.
  lastAmountColumns_.clear();
  lastStarTables_.clear();
  // For a select that is not a derived table both lists are left empty.
  for (const SelectItemInfo& item : derived ? items : QList<SelectItemInfo>()) {
    if (!item.star) {
      if (rules_.isAmount(item.expr)) lastAmountColumns_ << (item.alias.isEmpty() ? item.expr.column : item.alias);
      continue;
    }
    for (const TableRef& t : std::as_const(tr.tables)) {
      // The columns behind a * are not known by name here, so its tables are passed on instead: a
      // real table by its name, a derived one by the lists it brought itself.
      if (!item.starTable.isEmpty() && t.ref.compare(item.starTable, Qt::CaseInsensitive) != 0) continue;
      if (t.derived) {
        lastAmountColumns_ << t.amountColumns;
        lastStarTables_ << t.starTables;
      } else {
        lastStarTables_ << t.name;
      }
    }
  }
  return sql;
}

// Tokens at the select list's own level up to its FROM; none when the
// list ends first (a select without FROM, or a text that cannot be read).
int Parser::fromOfList() const {
  // In (SELECT x FROM y) AS z FROM t the first FROM is at depth 1 and is passed over. A closing
  // parenthesis that takes the depth below 0 ends the subquery this list belongs to.
  int depth = 0;
  for (int k = i_; k < int(t_.size()); ++k) {
    const Token& t = t_[k];
    if (t.kind == Tk::End) return -1;
    if (t.kind == Tk::Op) {
      if (t.text == QLatin1String("(")) ++depth;
      else if (t.text == QLatin1String(")") && --depth < 0) return -1;
      else if (t.text == QLatin1String(";") && depth == 0) return -1;
      continue;
    }
    if (depth > 0 || t.kind != Tk::Word) continue;
    if (t.text.compare(QLatin1String("FROM"), Qt::CaseInsensitive) == 0) return k;
    static const QStringList ends = {QStringLiteral("WHERE"), QStringLiteral("GROUP"), QStringLiteral("HAVING"),
                                     QStringLiteral("ORDER"), QStringLiteral("UNION")};
    for (const QString& end : ends)
      if (t.text.compare(end, Qt::CaseInsensitive) == 0) return -1;
  }
  return -1;
}

// ------------------------------------------------------ other statements

Translation Parser::insertStatement() {
  Translation tr;
  tr.kind = StatementKind::Insert;
  expectWord("INSERT", 3134);
  expectWord("INTO", 3134);
  tr.target = takeName(3134);
  if (isWord("IN")) fail(3134, near());
  QString sql = QStringLiteral("INSERT INTO ") + quoteName(tr.target);
  // A parenthesis after the table opens the list of columns unless SELECT follows it.
  if (isOp("(") && !isWord("SELECT", 1)) {
    ++i_;
    QStringList cols;
    do {
      // Of a qualified name only the last part is kept, as SQLite takes bare names in this list.
      QString name = takeName(3134);
      while (acceptOp(".") || acceptOp("!")) name = takeName(3134);
      cols << quoteName(name);
    } while (acceptOp(","));
    expectOp(")", 3134);
    sql += QStringLiteral(" (") + cols.join(QStringLiteral(", ")) + QLatin1Char(')');
  }
  if (acceptWord("VALUES")) {
    expectOp("(", 3134);
    QStringList values;
    do {
      values << orExpr().sql;
    } while (acceptOp(","));
    expectOp(")", 3134);
    sql += QStringLiteral(" VALUES (") + values.join(QStringLiteral(", ")) + QLatin1Char(')');
  } else if (isWord("SELECT")) {
    sql += QLatin1Char(' ') + select(nullptr, false);
  } else if (isOp("(") && isWord("SELECT", 1)) {
    // The parentheses around the select are taken off, so the text reads INSERT INTO t SELECT ...
    ++i_;
    sql += QLatin1Char(' ') + select(nullptr, false);
    expectOp(")", 3134);
  } else {
    fail(3134, near());
  }
  tr.sql = sql;
  return tr;
}

Translation Parser::updateStatement() {
  Translation tr;
  tr.kind = StatementKind::Update;
  expectWord("UPDATE", 3144);
  tr.target = takeName(3144);
  // An update through a join or of several tables is refused, not translated.
  if (isWord("INNER") || isWord("LEFT") || isWord("RIGHT") || isWord("JOIN") || isOp(",")) fail(3144, near());
  expectWord("SET", 3144);
  // The values set and the condition read the target's columns.
  TableRef written;
  // With no alias allowed, the table is known by its own name. The list is declared before the
  // scope that points to it, so it outlives it.
  written.name = written.ref = tr.target;
  const QList<TableRef> target{written};
  const AmountRules::Scope scope(rules_, &target);
  QStringList sets;
  do {
    // SET t.a = 1 is written "a" = 1: the column on the left of an assignment takes no qualifier
    // in SQLite.
    QString name = takeName(3144);
    while (acceptOp(".") || acceptOp("!")) name = takeName(3144);
    expectOp("=", 3144);
    sets << quoteName(name) + QStringLiteral(" = ") + orExpr().sql;
  } while (acceptOp(","));
  QString sql = QStringLiteral("UPDATE ") + quoteName(tr.target) + QStringLiteral(" SET ") + sets.join(QStringLiteral(", "));
  if (acceptWord("WHERE")) sql += QStringLiteral(" WHERE ") + orExpr().sql;
  tr.sql = sql;
  return tr;
}

Translation Parser::deleteStatement() {
  Translation tr;
  tr.kind = StatementKind::Delete;
  expectWord("DELETE", 3128);
  QString target;
  // Four forms are read: DELETE *, DELETE t.*, DELETE t and a bare DELETE, each followed by FROM.
  // The first and last leave `target` empty.
  if (acceptOp("*")) {
  } else if (atName() && (isOp(".", 1) || isOp("!", 1)) && isOp("*", 2)) {
    target = peek().text;
    i_ += 3;
  } else if (atName() && !isWord("FROM")) {
    target = takeName(3128);
  }
  expectWord("FROM", 3128);
  fromClause(tr);
  const AmountRules::Scope scope(rules_, &tr.tables);
  QString where;
  if (acceptWord("WHERE")) where = orExpr().sql;
  if (tr.tables.size() == 1 && !tr.fromSubquery) {
    tr.target = tr.tables[0].name;
    QString sql = QStringLiteral("DELETE FROM ") + quoteName(tr.target);
    // The condition may name the alias, which a plain DELETE FROM the table would not know, hence
    // the inner select that has it.
    if (!tr.tables[0].ref.isEmpty() && tr.tables[0].ref != tr.tables[0].name) {
      // An alias: select the rows through it.
      sql += QStringLiteral(" WHERE rowid IN (SELECT ") + quoteName(tr.tables[0].ref) + QStringLiteral(".rowid FROM ") +
             tr.from + (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QLatin1Char(')');
    } else if (!where.isEmpty()) {
      sql += QStringLiteral(" WHERE ") + where;
    }
    tr.sql = sql;
    return tr;
  }
  // Rows of one table chosen through a join.
  int k = -1;
  // The target is matched by alias or by name, and the first match is used; with no target, the
  // first table.
  for (int j = 0; j < tr.tables.size(); ++j) {
    if (target.isEmpty() || tr.tables[j].ref.compare(target, Qt::CaseInsensitive) == 0 ||
        tr.tables[j].name.compare(target, Qt::CaseInsensitive) == 0) {
      k = j;
      break;
    }
  }
  // Rows are picked by rowid, which cannot be read from a derived table or from one inside a
  // group.
  if (k < 0 || !tr.tables[k].keyable) fail(3128, target);
  tr.target = tr.tables[k].name;
  // A row that the join matches several times appears several times in the inner list, but IN
  // deletes it once.
  tr.sql = QStringLiteral("DELETE FROM ") + quoteName(tr.target) + QStringLiteral(" WHERE rowid IN (SELECT ") +
           quoteName(tr.tables[k].ref) + QStringLiteral(".rowid FROM ") + tr.from +
           (where.isEmpty() ? QString() : QStringLiteral(" WHERE ") + where) + QLatin1Char(')');
  return tr;
}

// One closing semicolon is allowed; whatever comes after it raises 3142.
void Parser::finish() {
  acceptOp(";");
  if (peek().kind != Tk::End) fail(3142, near());
}

Translation Parser::statement() {
  Translation tr;
  // Picks the reader by the first word. A select may also stand whole in parentheses, which are
  // not written out.
  if (isWord("SELECT")) {
    select(&tr, true);
  } else if (isOp("(") && isWord("SELECT", 1)) {
    ++i_;
    select(&tr, true);
    expectOp(")", 3141);
  } else if (isWord("INSERT")) {
    tr = insertStatement();
  } else if (isWord("UPDATE")) {
    tr = updateStatement();
  } else if (isWord("DELETE")) {
    tr = deleteStatement();
  } else {
    fail(3129);
  }
  finish();
  tr.parameters = params_;
  return tr;
}

QString Parser::criteria() {
  // The columns read are those of the set being searched, and only when amounts are asked about.
  // Unlike a statement, a condition may not be empty or end in a semicolon.
  const AmountRules::Scope scope(rules_, rules_.asking() ? rules_.setColumns() : nullptr);
  if (peek().kind == Tk::End) fail(exprError_);
  const Expr e = orExpr();
  if (peek().kind != Tk::End) fail(exprError_, near());
  return e.sql;
}

}  // namespace

Translation translate(const QString& text, const AmountColumns& amounts) {
  // Translations made knowing the columns of amounts are kept apart, with
  // the answers they depend on (see sqlamounts.h).
  static KeptTranslations<QString, Translation> plainKept, askingKept;
  KeptTranslations<QString, Translation>& kept = amounts ? askingKept : plainKept;
  if (std::optional<Translation> tr = kept.find(text)) {
    // A kept translation is used only while every column it asked about still gets the same
    // answer; if not, the text is translated anew and kept again.
    if (stillAnswered(tr->asked, amounts)) return *tr;
  }
  Parser parser(text, 3075, 1, amounts);
  Translation tr = parser.statement();
  // Asked after statement(), when the list is complete. A text that raises never reaches keep(),
  // so its error is found again on each call.
  tr.asked = parser.asked();
  kept.keep(text, tr);
  return tr;
}

QString translateCriteria(const QString& text, int* parameters, int firstParameter, const AmountColumns& amounts) {
  struct KeptCriteria {
    QString sql;
    int parameters = 0;
    QList<AskedColumn> asked;
  };
  // As translate keeps its translations.
  static KeptTranslations<QPair<QString, int>, KeptCriteria> plainKept, askingKept;
  KeptTranslations<QPair<QString, int>, KeptCriteria>& kept = amounts ? askingKept : plainKept;
  // The first number is part of the key because it is written into the text: x = ? ends in ?1 or
  // in ?3 depending on it.
  const QPair<QString, int> key(text, firstParameter);
  std::optional<KeptCriteria> c = kept.find(key);
  if (c && !stillAnswered(c->asked, amounts)) c.reset();
  if (!c) {
    Parser parser(text, 3077, firstParameter, amounts);
    // Values in braces are evaluated from left to right, so criteria() has run when parameters()
    // is asked. In the parentheses of a call that order would not be certain.
    c = KeptCriteria{parser.criteria(), parser.parameters(), {}};
    c->asked = parser.asked();
    kept.keep(key, *c);
  }
  if (parameters) *parameters = c->parameters;
  return c->sql;
}

QString quoteName(const QString& name) {
  // A double quote inside the name is doubled: a"b becomes "a""b".
  QString n = name;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return QLatin1Char('"') + n + QLatin1Char('"');
}

// Makes text match itself inside a LIKE pattern by putting each wildcard in a class of its own:
// 50* becomes 50[*]. A closing bracket alone has no special meaning and stays as it is.
QString likeLiteral(const QString& text) {
  QString out;
  out.reserve(text.size() + 8);
  for (const QChar c : text) {
    if (c == QLatin1Char('*') || c == QLatin1Char('?') || c == QLatin1Char('#') || c == QLatin1Char('[')) {
      out += QLatin1Char('[');
      out += c;
      out += QLatin1Char(']');
    } else {
      out += c;
    }
  }
  return out;
}

// Tells whether the text is nothing but one table name, with or without a semicolon: Clientes; and
// [Mis datos] are, SELECT is not. Text that cannot be tokenized gives false instead of raising,
// and `name` is written only on success, without brackets.
bool isTableName(const QString& text, QString* name) {
  QList<Token> tokens;
  try {
    tokens = tokenize(text, 3075);
  } catch (const base::RuntimeError&) {
    return false;
  }
  int n = int(tokens.size()) - 1;  // without End
  if (n == 2 && tokens[1].kind == Tk::Op && tokens[1].text == QLatin1String(";")) n = 1;
  if (n != 1) return false;
  const Token& t = tokens[0];
  if (t.kind == Tk::Name || (t.kind == Tk::Word && !isReserved(t.text))) {
    if (name) *name = t.text;
    return true;
  }
  return false;
}

}  // namespace db::sql
