// The SQL dialect translator: turns the statements the system writes (the
// original engine's dialect) into SQLite statements.
//
// One tokenizer reads the text; quoted literals are taken whole and never
// rewritten inside. On top of it a small recursive parser understands the
// statement kinds the system uses (SELECT, SELECT ... INTO, INSERT, UPDATE,
// DELETE), the FROM clause with parenthesised and nested INNER/LEFT/RIGHT
// joins, and expressions with the dialect's operator precedence:
//   Like with * ? # [abc] [!abc] (through the connection's own like function),
//   [bracketed names], reserved words used as names, "double-quoted" texts,
//   DISTINCTROW, Top n, #month/day/year# literals, &, True/False as -1/0,
//   Is Null, Mod, \, ^, and the functions the code calls (DateValue, CDate,
//   IIf, Format, Nz, Year, Month, Day, Now, Date, UCase, LCase, Left, Right,
//   Mid, Len, Trim, Val, CStr, CInt, CLng, InStr, ...).
// "?" outside a literal is a positional parameter bound by the caller; it is
// written as ?1, ?2, ... in order of appearance.
//
// Errors: a text that cannot be read raises base::RuntimeError with the
// original engine's numbers: 3075 (expression), 3131 (FROM clause), 3138
// (ORDER BY), 3141 (SELECT list), 3129 (not a statement kind it knows), 3134
// (INSERT), 3144 (UPDATE), 3128 (DELETE), 3142 (text after the end), 3085
// (unknown function), 3077 (criteria of a Find), 3360 (nested more than 200
// levels deep: parentheses, function calls, subqueries, NOT, signs, FROM
// groups). Translation never touches the database; its time grows linearly
// with the length of an & chain, as of an OR or AND chain.
#pragma once

#include <QList>
#include <QString>

#include <functional>

namespace db::sql {

enum class StatementKind { Select, SelectInto, Insert, Update, Delete };

// A table of the FROM clause.
struct TableRef {
  QString name;      // the table's name as written (without brackets)
  QString ref;       // the name SQL uses for it: its alias, or its name
  bool keyable = true;  // its rowid can be read in the statement's scope
  // A select in FROM: its result columns that are amounts, and the tables
  // whose columns its * selects.
  bool derived = false;
  QStringList amountColumns;
  QStringList starTables;
};

// How the type of an unaliased expression column is known.
struct TypeHint {
  int type = 0;           // a db::DataType number, 0 when unknown
  QString sameAsTable;    // or: the type of this column (Min/Max/Nz of a column)
  QString sameAsColumn;
};

// Whether a table's column holds amounts (a currency column). A currency
// column keeps most amounts as numbers, but one a double cannot hold with
// its decimals as the INTEGER of its ten-thousandths (engine.cpp): every
// term over such a column is written so that it sees the amount, or the
// statement is refused while it runs (the rules: sqlamounts.h).
using AmountColumns = std::function<bool(const QString& table, const QString& column)>;

// A column a translation asked AmountColumns about, with the answer.
struct AskedColumn {
  QString table, column;
  bool amount = false;
};

struct Translation {
  StatementKind kind = StatementKind::Select;
  QString sql;            // the complete SQLite statement

  // Parts of the outermost SELECT (also filled for SELECT ... INTO).
  QString selectList;     // SQLite text of the select list
  QString from;           // SQLite text after FROM (empty when there is none)
  QString where;          // condition text, empty for none
  QString groupBy;        // our own grouping of DISTINCTROW included
  QString having;
  QString orderBy;        // terms text without the keywords
  QString limit;          // the number of Top n, empty for none
  bool distinct = false;  // DISTINCT (not DISTINCTROW)
  bool grouped = false;   // GROUP BY, HAVING or an aggregate in the select list
  bool compound = false;  // UNION
  bool fromSubquery = false;  // a subquery or an unflattened group in FROM
  bool selectsAll = false;    // a bare * in the select list
  QList<TableRef> tables;
  // Tables whose rows DISTINCTROW keeps once each (empty: no DISTINCTROW effect).
  QList<int> distinctRowTables;
  // Types of generated expression names ("expr1000" -> hint), lower-case keys.
  QList<QPair<QString, TypeHint>> hints;

  QString intoTable;      // SELECT ... INTO
  QString intoFile;       // ... IN 'file' (drive form), empty for the same database

  QString target;         // INSERT/UPDATE/DELETE: the table written
  int parameters = 0;     // number of ? markers
  QList<AskedColumn> asked;  // what the translation depends on besides its text
};

// Translates one statement. Raises RuntimeError (numbers above). With
// `amounts`, the columns it names that hold amounts are read as amounts in
// every clause (see AmountColumns).
Translation translate(const QString& text, const AmountColumns& amounts = {});

// Translates a criteria text (a Find condition) into an SQLite expression.
// Raises 3077 when it cannot be read, 3085 for an unknown function. Its "?"
// markers are numbered from firstParameter. With `amounts`, asked of the
// set's columns by their qualifier as written ("" for none), its columns of
// amounts are compared by their amounts.
QString translateCriteria(const QString& text, int* parameters = nullptr, int firstParameter = 1,
                          const AmountColumns& amounts = {});

// Quotes an identifier for SQLite ("a""b").
QString quoteName(const QString& name);

// A text that, used as a Like pattern, matches exactly the text given: every
// pattern character (* ? # [) is enclosed in brackets.
QString likeLiteral(const QString& text);

// True when the text is one bare table name ("Clientes", "[Mis datos]").
bool isTableName(const QString& text, QString* name = nullptr);

}  // namespace db::sql
