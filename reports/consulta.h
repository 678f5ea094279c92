// The report query builder: the current definition, its filter values and
// the chosen manager turned into one statement in the system's dialect.
//
// The statement starts from the access table SecSeg, joins every table the
// definition names on the client key (Empresa, Delegacion), each one to the
// table listed before it, keeps the clients whose sector manager is the
// chosen one (or, for "Todos", every client with a manager text), and adds
// one condition per filter field.
//
// Safety: every table and field of the definition is looked up in the
// database's schema (without regard to case) and written as the schema
// spells it, between brackets; values reach the statement as bound
// parameters, numbers only after they read as plain decimal numbers and
// dates only after they read as dates. A definition that names a table or
// field the database lacks, or whose values are no numbers or dates where
// they must be, is refused: ConstruirConsulta raises base::RuntimeError
// (3265 for a name, 13 for a value) whose description names what is wrong.
//
// Access: for a restricted manager (security level 3, no administrator) a
// tab whose access byte is not 1 joins no row, and a tab's rows of a client
// join only where the manager may see them in the record grid (he is the
// sector's manager, or the tab's level for the client is not 0).
//
// Dates: an interval includes its last day: up to the minute shown (23:59
// included), or the whole day when the upper date has no time. Numbers: an
// interval includes both bounds. "Outside" is exactly what "inside" leaves
// of the clients with a value; one with no value is in neither.
//
// Clients: the key fields of the result (Empresa, Delegacion) come from
// Clientes when the statement joins it, else from SecSeg, whatever table
// their descriptor names: a tab's side of a join is empty for a client
// without rows there. A filter on a tab holds only for the tab's rows: a
// client without rows there never matches it (an unticked box matches a
// row whose box is empty, not a row that is not there).
#pragma once

#include "platform/db/types.h"

#include <QHash>
#include <QString>
#include <QStringList>

namespace db {
class Database;
}

namespace reports {

struct EstadoInformes;

// The tables and fields of a database, found without regard to case.
class Esquema {
public:
  static Esquema de(const db::Database& base);
  void anadir(const QString& tabla, const QStringList& campos);
  // The schema's spelling; "" when there is none.
  QString tabla(const QString& nombre) const;
  QString campo(const QString& tabla, const QString& nombre) const;

private:
  struct Tabla {
    QString nombre;
    QHash<QString, QString> campos;  // lower case -> spelling
  };
  QHash<QString, Tabla> tablas_;
};

struct Consulta {
  QString sql;
  db::Params params;
  // The result fields in order: the descriptor of each (its Campos slot).
  QStringList campos;
};

// The manager list's choice: every manager, or one by name.
struct EleccionGestor {
  bool todos = true;
  QString gestor;
};

Consulta ConstruirConsulta(const EstadoInformes& e, const EleccionGestor& eleccion, const Esquema& esquema);

// The text unchanged without a comma; else item 2, ".", item 1 (from the right).
QString PuntoDecimal(const QString& texto);

// The field names of a result in the way the database engine names them: a
// field's own name, or table "." field when two result fields share a name.
QStringList NombresResultado(const QStringList& descriptores);

}  // namespace reports
