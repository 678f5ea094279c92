// The rows of a product catalogue: a table of branch paths of up to twenty
// levels (Level0 ... Level19, text, "?" after the last filled one) with the
// rich-text note of each level (Note0 ... Note19, memo, "?" for none). A
// branch at level n is the set of rows whose Level0 ... Leveln hold its path;
// its note is Noten of the first of them whose Noten is not "?".
//
// A branch is named by its path: the captions from level 0 down to the
// branch itself. Every caption reaches the database as a bound value; the
// table is one of the register's catalogues (InventarioTablas, Tipo "3"),
// bracketed. Each change runs in one transaction: it is made whole or not
// at all, and a failure is raised to the caller (base::RuntimeError).
#pragma once

#include "platform/db/recordset.h"

#include <QString>
#include <QStringList>

namespace catalog {

inline constexpr int kNiveles = 20;
inline const QString kVacio = QStringLiteral("?");

// "Level"n and "Note"n.
QString CampoNivel(int n);
QString CampoNota(int n);

// The tree key of the branch with that path: "K" + the branch's caption,
// then for each higher level "," + "K" + that level's caption, down to 0.
QString ClaveRama(const QStringList& ruta);

class Catalogo {
public:
  // A catalogue table of the register; raises 3078 when the register lists
  // no catalogue of that name or the table is missing.
  explicit Catalogo(const QString& tabla);
  const QString& tabla() const { return tabla_; }

  // Every row (an empty path), or the rows of a branch, as a dynaset in the
  // table's order.
  db::Recordset Filas(const QStringList& ruta) const;
  // Every row ordered by Level0, for building the tree.
  db::Recordset FilasOrdenadas() const;
  // The branch's note, "?" when it has none (or no rows).
  QString Nota(const QStringList& ruta) const;

  // What a change found inside its transaction. Otro: the rows it was meant
  // for are no longer as the caller saw them (another workstation renamed
  // or deleted the branch, or already made one of that name there), and
  // nothing was written. UltimoNivel: a new branch past the last level.
  enum class Cambio { Hecho, Otro, UltimoNivel };

  // The rows of a branch are those whose levels hold its path exactly: the
  // database's own comparison would take "Seat" for "SEAT".

  // A new branch `nombre` under the branch `padre` (empty: under the root),
  // at level padre.size(): the first row of the parent whose level is "?"
  // takes it (under the root, the first empty row); otherwise a new row
  // copies the parent's path. Otro when the parent has no rows now or
  // already has a branch `nombre`.
  Cambio NuevaRama(const QStringList& padre, const QString& nombre) const;
  // Every row of the branch takes the new caption at the branch's level.
  // Otro when the branch has no rows now or a sister branch already has the
  // caption.
  Cambio Renombrar(const QStringList& ruta, const QString& nombre) const;
  // Deletes the branch and its sub-branches. One row is kept (the first of
  // the branch) with the path of the branch's parent, and the ancestors'
  // notes of the rows deleted reach it; for a level-0 branch of one row the
  // row goes. Otro when the branch has no rows now.
  Cambio Borrar(const QStringList& ruta) const;
  // Stores the note of the branch in the first of its rows that holds one
  // at its level, else in its first row. Otro when the branch has no rows.
  Cambio GuardarNota(const QStringList& ruta, const QString& rtf) const;

private:
  QString condicion(const QStringList& ruta, db::Params& params) const;
  // Whether the current row of rs holds the path exactly.
  static bool DeLaRama(const db::Recordset& rs, const QStringList& ruta);
  // Whether some row holds the path exactly.
  bool HayRama(const QStringList& ruta) const;
  QString tabla_;
  QString nombre_;  // bracketed
};

}  // namespace catalog
