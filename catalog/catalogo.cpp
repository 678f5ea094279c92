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

QString texto(const db::Recordset& rs, const QString& campo) {
  const base::Variant v = rs[campo].Value();
  return v.isNull() ? kVacio : v.text();
}

}  // namespace

QString CampoNivel(int n) { return QStringLiteral("Level") + QString::number(n); }
QString CampoNota(int n) { return QStringLiteral("Note") + QString::number(n); }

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
  tabla_ = base().TableDefs()[tabla].Name();
  nombre_ = foundation::bracketed(tabla_);
}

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
  return base().OpenRecordset(QStringLiteral("SELECT * FROM ") + nombre_ + donde + QLatin1Char(';'), db::dbOpenDynaset,
                              params);
}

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

bool Catalogo::NuevaRama(const QStringList& padre, const QString& nombre) const {
  const int m = int(padre.size());
  if (m >= kNiveles) return false;
  db::TransactionGuard t(base());
  {
    db::Recordset rs = Filas(padre);
    QStringList camino;
    bool primera = true, puesta = false;
    for (; !rs.EOF(); rs.MoveNext()) {
      if (primera)
        for (int k = 0; k < m; ++k) camino << texto(rs, CampoNivel(k));
      primera = false;
      if (texto(rs, CampoNivel(m)) == kVacio) {
        rs.Edit();
        rs[CampoNivel(m)].setValue(nombre);
        rs.Update();
        puesta = true;
        break;
      }
    }
    if (!puesta) {
      rs.AddNew();
      for (int k = 0; k < kNiveles; ++k) {
        rs[CampoNivel(k)].setValue(k < camino.size() ? camino[k] : k == m ? nombre : kVacio);
        rs[CampoNota(k)].setValue(kVacio);
      }
      rs.Update();
    }
  }
  t.commit();
  return true;
}

void Catalogo::Renombrar(const QStringList& ruta, const QString& nombre) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return;
  db::TransactionGuard t(base());
  for (db::Recordset rs = Filas(ruta); !rs.EOF(); rs.MoveNext()) {
    rs.Edit();
    rs[CampoNivel(n)].setValue(nombre);
    rs.Update();
  }
  t.commit();
}

void Catalogo::Borrar(const QStringList& ruta) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return;
  db::TransactionGuard t(base());
  if (db::Recordset rs = Filas(ruta); !rs.EOF()) {
    // The first row stays; the notes of the levels above reach it.
    const QByteArray primera = rs.Bookmark();
    QStringList notas;
    for (int k = 0; k <= n; ++k) notas << texto(rs, CampoNota(k));
    int filas = 1;
    for (rs.MoveNext(); !rs.EOF(); rs.MoveNext()) {
      for (int k = 0; k <= n; ++k) {
        const QString nota = texto(rs, CampoNota(k));
        if (nota != kVacio) notas[k] = nota;
      }
      rs.Delete();
      ++filas;
    }
    rs.setBookmark(primera);
    if (filas == 1 && n == 0) {
      rs.Delete();
    } else {
      rs.Edit();
      for (int k = 0; k < n; ++k) rs[CampoNota(k)].setValue(notas[k]);
      for (int k = n; k < kNiveles; ++k) {
        rs[CampoNivel(k)].setValue(kVacio);
        rs[CampoNota(k)].setValue(kVacio);
      }
      rs.Update();
    }
  }
  t.commit();
}

bool Catalogo::GuardarNota(const QStringList& ruta, const QString& rtf) const {
  const int n = int(ruta.size()) - 1;
  if (n < 0) return false;
  bool guardada = false;
  db::TransactionGuard t(base());
  if (db::Recordset rs = Filas(ruta); !rs.EOF()) {
    const QByteArray primera = rs.Bookmark();
    bool encontrada = false;
    for (; !rs.EOF() && !encontrada; rs.MoveNext())
      if (texto(rs, CampoNota(n)) != kVacio) {
        encontrada = true;
        break;
      }
    if (!encontrada) rs.setBookmark(primera);
    rs.Edit();
    rs[CampoNota(n)].setValue(rtf);
    rs.Update();
    guardada = true;
  }
  t.commit();
  return guardada;
}

}  // namespace catalog
