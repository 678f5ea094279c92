// The rows of a product catalogue.
#include "catalog/catalogo.h"

#include "foundation/appstate.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

namespace catalog {

namespace {

db::Database& base() { return foundation::app().BaseDatos; }

// Null and "?" both come back as "?", so callers test for an empty level or note with one
// comparison.
QString texto(const db::Recordset& rs, const QString& campo) {
  const base::Variant v = rs[campo].Value();
  return v.isNull() ? kVacio : v.text();
}

}  // namespace

QString CampoNivel(int n) { return QStringLiteral("Level") + QString::number(n); }
QString CampoNota(int n) { return QStringLiteral("Note") + QString::number(n); }

// Each deeper level is put in front of the key so far: the path A, B gives "KA" and then "KB,KA".
// An empty path gives an empty key.
QString ClaveRama(const QStringList& ruta) {
  QString clave;
  for (const QString& nivel : ruta)
    clave = clave.isEmpty() ? QStringLiteral("K") + nivel : QStringLiteral("K") + nivel + QLatin1Char(',') + clave;
  return clave;
}

Catalogo::Catalogo(const QString& tabla) {
  db::Recordset rs = base().OpenRecordset(
      QStringLiteral("SELECT NombreTabla FROM InventarioTablas WHERE NombreTabla = ? AND Tipo = '3';"),
      db::dbOpenSnapshot, {base::Variant(tabla)});
  if (rs.EOF() || !base().TableDefs().contains(tabla)) base::raise(3078);
  // A table name cannot be a bound value, so it goes into the SQL text, and only after both checks
  // above have passed.
  tabla_ = base().TableDefs()[tabla].Name();
  nombre_ = foundation::bracketed(tabla_);
}

// Placeholders and values are appended in the same pass, so the k-th "?" takes ruta[k]. The path
// A, B gives " WHERE Level0 = ? AND Level1 = ?"; an empty path gives no condition, hence the whole
// table.
QString Catalogo::condicion(const QStringList& ruta, db::Params& params) const {
  QStringList partes;
  for (int k = 0; k < ruta.size(); ++k) {
    partes << CampoNivel(k) + QStringLiteral(" = ?");
    params << base::Variant(ruta[k]);
  }
  return partes.isEmpty() ? QString() : QStringLiteral(" WHERE ") + partes.join(QStringLiteral(" AND "));
}

db::Recordset Catalogo::Filas(const QStringList& ruta) const {
  db::Params params;
  const QString donde = condicion(ruta, params);
  // client rows: lookup list
  return base().OpenRecordset(QStringLiteral("SELECT * FROM ") + nombre_ + donde + QLatin1Char(';'), db::dbOpenDynaset,
                              params);
}

// Only Level0 is ordered; the order of rows within one Level0 caption is not fixed here.
db::Recordset Catalogo::FilasOrdenadas() const {
  return base().OpenRecordset(QStringLiteral("SELECT * FROM ") + nombre_ + QStringLiteral(" ORDER BY Level0;"),
                              db::dbOpenDynaset);
}

QString Catalogo::Nota(const QStringList& ruta) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return kVacio;
  for (db::Recordset rs = Filas(ruta); !rs.EOF(); rs.MoveNext()) {
    const QString nota = texto(rs, CampoNota(n));
    if (nota != kVacio) return nota;
  }
  return kVacio;
}

// An empty path matches every row, which NuevaRama relies on when the parent is the root.
bool Catalogo::DeLaRama(const db::Recordset& rs, const QStringList& ruta) {
  for (int k = 0; k < ruta.size(); ++k)
    if (texto(rs, CampoNivel(k)) != ruta[k]) return false;
  return true;
}

bool Catalogo::HayRama(const QStringList& ruta) const {
  for (db::Recordset rs = Filas(ruta); !rs.EOF(); rs.MoveNext())
    if (DeLaRama(rs, ruta)) return true;
  return false;
}

Catalogo::Cambio Catalogo::NuevaRama(const QStringList& padre, const QString& nombre) const {
  const int m = int(padre.size());
  if (m >= kNiveles) return Cambio::UltimoNivel;
  // The guard opens before the check for an existing branch, so check and write share one
  // transaction. The returns before commit() come with nothing written.
  db::TransactionGuard t(base());
  if (HayRama(padre + QStringList{nombre})) return Cambio::Otro;
  {
    db::Recordset rs = Filas(padre);
    bool hayPadre = false, puesta = false;
    for (; !rs.EOF(); rs.MoveNext()) {
      if (!DeLaRama(rs, padre)) continue;
      hayPadre = true;
      // A "?" at level m marks a parent row with no child yet. Adding B under A turns the row A, ?
      // into A, B; if A has only the row A, X, a second row A, B is added below.
      if (texto(rs, CampoNivel(m)) == kVacio) {
        rs.Edit();
        rs[CampoNivel(m)].setValue(nombre);
        rs.Update();
        puesta = true;
        break;
      }
    }
    // The root needs no row of its own, so a first branch can go into an empty table.
    if (m > 0 && !hayPadre) return Cambio::Otro;
    if (!puesta) {
      rs.AddNew();
      for (int k = 0; k < kNiveles; ++k) {
        rs[CampoNivel(k)].setValue(k < m ? padre[k] : k == m ? nombre : kVacio);
        // The new row starts without notes, even for the parent's levels: Nota searches all the
        // rows of a branch and finds them where they already are.
        rs[CampoNota(k)].setValue(kVacio);
      }
      rs.Update();
    }
  }
  t.commit();
  return Cambio::Hecho;
}

Catalogo::Cambio Catalogo::Renombrar(const QStringList& ruta, const QString& nombre) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return Cambio::Otro;
  db::TransactionGuard t(base());
  QStringList hermana = ruta;
  hermana.last() = nombre;
  // An unchanged caption skips this check, since the branch would find itself. A change of case
  // alone, "Seat" to "SEAT", passes it because HayRama compares exactly.
  if (nombre != ruta.last() && HayRama(hermana)) return Cambio::Otro;
  bool alguna = false;
  for (db::Recordset rs = Filas(ruta); !rs.EOF(); rs.MoveNext()) {
    if (!DeLaRama(rs, ruta)) continue;
    rs.Edit();
    rs[CampoNivel(n)].setValue(nombre);
    rs.Update();
    alguna = true;
  }
  if (!alguna) return Cambio::Otro;
  t.commit();
  return Cambio::Hecho;
}

Catalogo::Cambio Catalogo::Borrar(const QStringList& ruta) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return Cambio::Otro;
  db::TransactionGuard t(base());
  db::Recordset rs = Filas(ruta);
  while (!rs.EOF() && !DeLaRama(rs, ruta)) rs.MoveNext();
  if (rs.EOF()) return Cambio::Otro;
  // The first row stays; the notes of the levels above reach it.
  const QByteArray primera = rs.Bookmark();
  QStringList notas;
  // Gathering starts from the kept row's notes; a later row replaces one only with a note other
  // than "?".
  for (int k = 0; k <= n; ++k) notas << texto(rs, CampoNota(k));
  int filas = 1;
  for (rs.MoveNext(); !rs.EOF(); rs.MoveNext()) {
    if (!DeLaRama(rs, ruta)) continue;
    for (int k = 0; k <= n; ++k) {
      const QString nota = texto(rs, CampoNota(k));
      if (nota != kVacio) notas[k] = nota;
    }
    rs.Delete();
    ++filas;
  }
  // The loop has run to the end of the rows, so the kept row must be made current again before it
  // is edited or deleted.
  rs.setBookmark(primera);
  // filas counts the kept row too. A level-0 branch with several rows leaves one wholly empty row,
  // which NuevaRama fills again under the root.
  if (filas == 1 && n == 0) {
    rs.Delete();
  } else {
    rs.Edit();
    // For the path A, B (n = 1), Level0 already holds A and only Note0 is written; levels 1 to 19
    // and their notes go back to "?".
    for (int k = 0; k < n; ++k) rs[CampoNota(k)].setValue(notas[k]);
    for (int k = n; k < kNiveles; ++k) {
      rs[CampoNivel(k)].setValue(kVacio);
      rs[CampoNota(k)].setValue(kVacio);
    }
    rs.Update();
  }
  rs.Close();
  t.commit();
  return Cambio::Hecho;
}

Catalogo::Cambio Catalogo::GuardarNota(const QStringList& ruta, const QString& rtf) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return Cambio::Otro;
  db::TransactionGuard t(base());
  db::Recordset rs = Filas(ruta);
  QByteArray primera, conNota;
  for (; !rs.EOF(); rs.MoveNext()) {
    if (!DeLaRama(rs, ruta)) continue;
    // An empty bookmark means "not found yet", so only the first matching row is remembered here.
    if (primera.isEmpty()) primera = rs.Bookmark();
    if (texto(rs, CampoNota(n)) != kVacio) {
      conNota = rs.Bookmark();
      break;
    }
  }
  if (primera.isEmpty()) return Cambio::Otro;
  // Overwriting the row that already holds the note keeps Nota consistent: if the third row held
  // it and the first were written instead, storing "?" later would bring the old text back.
  rs.setBookmark(conNota.isEmpty() ? primera : conNota);
  rs.Edit();
  rs[CampoNota(n)].setValue(rtf);
  rs.Update();
  rs.Close();
  t.commit();
  return Cambio::Hecho;
}

}  // namespace catalog
