// The tables the import run writes, as it reads them from the database
// itself (so that only names it has reach a statement), the records it
// adds or edits in them, each value converted to its field's type or
// refused with the reason, and the statements that write them.
#pragma once

#include "foundation/perfil.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <algorithm>
#include <map>
#include <optional>

namespace importacion::detail {

using base::Variant;

// A table of the database as the run writes it: its fields and types, read
// from the database itself, so that only names it has reach a statement.
struct Tabla {
  QString nombre;
  QStringList campos;
  QList<db::DataType> tipos;
  QList<int> tamanos;
  QList<std::optional<base::Variant>> defectos;  // each field's default, when it has one (leerDefectos)
  int indice(const QString& campo) const {
    // Every row asks for the same few names: each is compared with the
    // fields once, and its answer kept by its exact text.
    const auto hecho = indices_.constFind(campo);
    if (hecho != indices_.constEnd()) return *hecho;
    int i = -1;
    for (int k = 0; k < campos.size() && i < 0; ++k)
      if (campos[k].compare(campo, Qt::CaseInsensitive) == 0) i = k;
    indices_.insert(campo, i);
    return i;
  }

private:
  mutable QHash<QString, int> indices_;
};

QString corchetes(const QString& nombre);

std::optional<Tabla> leerTabla(db::Database& base, const QString& nombre);

// The number a value starts with, read with a point as decimal separator.
double numeroInicial(const Variant& v);

// Why a value for a date field names no date ("" when it does): a number
// (or a text that reads only as a number) that is no day of the calendar
// fails its row, as a number that is none at all does.
QString fechaImposible(const Variant& v, const QString& campo);

// The longest text a memo field takes: what the client card takes typed.
constexpr int kLongestMemo = 65000;

// The value converted to the field's type; nothing when it cannot be (a
// text longer than its field takes).
std::optional<Variant> comoCampo(const Variant& v, db::DataType tipo, int tamano);

// Why a value that is not empty could not go into the field (it keeps its
// default): the words of the closing notice.
QString porQueNoCabe(const Variant& v, db::DataType tipo, int tamano);

// One record being added or edited: the values set, by field.
struct Registro {
  const Tabla* tabla = nullptr;
  QList<Variant> valores;
  QList<bool> puestos;
  explicit Registro(const Tabla& t) : tabla(&t), valores(t.campos.size()), puestos(t.campos.size(), false) {}
  bool poner(const QString& campo, const Variant& v) {
    const int i = tabla->indice(campo);
    if (i < 0) return false;
    const auto c = comoCampo(v, tabla->tipos[i], tabla->tamanos[i]);
    if (!c) return false;
    valores[i] = *c;
    puestos[i] = true;
    return true;
  }
  Variant valor(const QString& campo) const {
    const int i = tabla->indice(campo);
    return i < 0 ? Variant::null() : valores[i];
  }
};

// The defaults of an added record, worked out once per run (the profile
// does not change while it runs): for each field, item 14 of the first
// client-card field of that table and field, else "0", taken by the field's
// type; none for other types or a text the field cannot hold.
// A date field of a client (type code "0") whose default is the empty-date
// marker or no date takes the day of the run, as a client made in the
// client window takes today.
void leerDefectos(Tabla& t, const foundation::Perfil& perfil);

void ponerDefectos(Registro& r);

// The statements of one table that a run writes again and again, each
// translated and prepared once for the run, not once a row: an INSERT and an
// UPDATE for each set of fields a record sets (a run's records set the same
// few sets row after row).
class Escritor {
public:
  Escritor(db::Database& base, const Tabla& t) : base_(base), tabla_(t) {}
  // Adds the record with the values set and answers its row identity; on a
  // failure nothing is added and the error goes to the caller.
  qint64 agregar(const Registro& r) {
    db::PreparedStatement& st = sentencia(r, 'I');
    st.Execute(valores(r));
    return st.LastRowId();
  }
  // Updates the client's row: by its row identity when it is known (fila >
  // 0), which finds it without reading the table, else by its key.
  void actualizar(const Registro& r, qint64 fila, const QString& empresa, const QString& delegacion) {
    if (std::find(r.puestos.begin(), r.puestos.end(), true) == r.puestos.end()) return;
    db::Params& v = valores(r);
    if (fila > 0) {
      v << Variant(double(fila));
      sentencia(r, 'F').Execute(v);
      return;
    }
    v << Variant(empresa) << Variant(delegacion);
    sentencia(r, 'K').Execute(v);
  }

private:
  // The values set, in field order, in one list kept for every row.
  db::Params& valores(const Registro& r) {
    valores_.resize(0);
    for (int i = 0; i < r.valores.size(); ++i)
      if (r.puestos[i]) valores_ << r.valores[i];
    return valores_;
  }
  // The statement of that kind (I: insert; F: update by row; K: update by
  // key) for the fields the record sets.
  db::PreparedStatement& sentencia(const Registro& r, char clase) {
    QByteArray clave(1 + r.puestos.size(), Qt::Uninitialized);
    clave[0] = clase;
    for (int i = 0; i < r.puestos.size(); ++i) clave[1 + i] = r.puestos[i] ? '1' : '0';
    auto it = sentencias_.find(clave);
    if (it != sentencias_.end()) return it->second;
    QStringList campos, marcas;
    for (int i = 0; i < tabla_.campos.size(); ++i) {
      if (!r.puestos[i]) continue;
      campos << corchetes(tabla_.campos[i]);
      marcas << QStringLiteral("?");
    }
    const QString tabla = corchetes(tabla_.nombre);
    QString texto;
    if (clase == 'I')
      texto = campos.isEmpty() ? QStringLiteral("INSERT INTO %1 DEFAULT VALUES").arg(tabla)
                               : QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
                                     .arg(tabla, campos.join(QStringLiteral(", ")), marcas.join(QStringLiteral(", ")));
    else
      texto = QStringLiteral("UPDATE %1 SET %2 = ? WHERE ").arg(tabla, campos.join(QStringLiteral(" = ?, "))) +
              (clase == 'F' ? QStringLiteral("rowid = ?") : QStringLiteral("Empresa = ? AND Delegacion = ?"));
    return sentencias_.emplace(clave, db::PreparedStatement(base_, texto)).first->second;
  }

  db::Database& base_;
  const Tabla& tabla_;
  std::map<QByteArray, db::PreparedStatement> sentencias_;
  db::Params valores_;
};

// A number that changes when another connection (another workstation, or
// another window of this one) commits a change to the database, and stays
// as it is for this connection's own commits; -1 when it cannot be read.
qint64 versionDatos(db::Database& base);

// Whether an index of the table starts with the column: a lookup by that
// column then reads a few rows, not the whole table.
bool indiceEmpiezaPor(db::Database& base, const QString& tabla, const QString& columna);

// How many clients the table holds; 0 when it cannot be read.
long contarClientes(db::Database& base, const QString& tabla);

}  // namespace importacion::detail
