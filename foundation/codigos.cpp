// Numbered codes given out under a write transaction, their display, and the
// 20-character identifier.
#include "foundation/codigos.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/tablas.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

#include <chrono>
#include <random>

namespace foundation {

namespace {

// The search itself, inside the caller's transaction: one ordered read of
// the values from the row count plus one upwards, so no yield is needed
// while the write lock is held.
qint64 buscarLibre(db::Database& base, const QString& campo, const QString& tabla) {
  const QString columna = bracketed(campo);
  const QString origen = bracketed(tabla);

  db::Recordset filas =
      // client rows: count
      base.OpenRecordset(QStringLiteral("SELECT %1 FROM %2;").arg(columna, origen), db::dbOpenDynaset);
  if (filas.EOF()) {
    filas.Close();
    return 1;
  }
  filas.MoveLast();
  qint64 n = filas.RecordCount() + 1;
  filas.Close();

  // Every value from n upwards, in order: the first gap is the answer. A
  // value between two whole numbers takes neither of them.
  db::Recordset usados = base.OpenRecordset(
      // client rows: count
      QStringLiteral("SELECT %1 FROM %2 WHERE %1 >= ? ORDER BY %1;").arg(columna, origen), db::dbOpenSnapshot,
      {base::Variant(double(n))});
  while (!usados.EOF()) {
    const double v = usados.Fields(0).Value().toDouble();
    if (v > double(n)) break;
    if (v == double(n)) ++n;
    usados.MoveNext();
  }
  usados.Close();
  return n;
}

}  // namespace

qint64 SiguienteNumero(const QString& campo, const QString& tabla) { return SiguienteNumero(app().BaseDatos, campo, tabla); }

qint64 SiguienteNumero(const db::Database& base, const QString& campo, const QString& tabla) {
  db::Database bd = base;
  db::TransactionGuard t(bd);
  const qint64 n = buscarLibre(bd, campo, tabla);
  t.commit();
  return n;
}

QString SiguienteCodigo(const QString& prefijo, const QString& campo, const QString& tabla) {
  return SiguienteCodigo(app().BaseDatos, prefijo, campo, tabla);
}

QString SiguienteCodigo(const db::Database& base, const QString& prefijo, const QString& campo, const QString& tabla) {
  return prefijo + base::Format(base::Variant(double(SiguienteNumero(base, campo, tabla))), QStringLiteral("000000"));
}

qint64 ConfirmarNumero(qint64 propuesto, const QString& campo, const QString& tabla) {
  return ConfirmarNumero(app().BaseDatos, propuesto, campo, tabla);
}

qint64 ConfirmarNumero(const db::Database& base, qint64 propuesto, const QString& campo, const QString& tabla) {
  db::Database bd = base;
  db::TransactionGuard t(bd);
  db::Recordset mismo = bd.OpenRecordset(
      // client rows: count
      QStringLiteral("SELECT %1 FROM %2 WHERE %1 = ?;").arg(bracketed(campo), bracketed(tabla)),
      db::dbOpenSnapshot, {base::Variant(double(propuesto))});
  const bool libre = mismo.EOF();
  mismo.Close();
  const qint64 n = libre ? propuesto : buscarLibre(bd, campo, tabla);
  t.commit();
  return n;
}

QString FormatoCodigo(const QString& propiedades, base::Currency valor) {
  // The plain form with its sign position, but with the decimal comma: the
  // card and the agenda show it beside the grid's "12,5", and to a Spanish
  // reader "1.250" is a thousand and more, not one and a quarter.
  if (LeerDato(propiedades, 6) != QLatin1String("1"))
    return base::Str(base::Variant(valor)).replace(QLatin1Char('.'), QLatin1Char(','));
  return LeerDato(propiedades, 7) + base::Format(base::Variant(valor), QStringLiteral("000000"));
}

namespace {

class Azar {
public:
  Azar() { resembrar(); }
  void resembrar() {
    gen_.seed(std::mt19937::result_type(std::chrono::high_resolution_clock::now().time_since_epoch().count()));
  }
  double r() { return std::uniform_real_distribution<double>(0.0, 1.0)(gen_); }
  QString caracter() { return QString(QChar(ushort(int(r() * 70 + 50)))); }

private:
  std::mt19937 gen_;
};

}  // namespace

QString GenerarId() {
  // One reading of the clock for the date and the time, so an identifier made
  // at midnight never pairs one day's date with the next day's time.
  const base::Date ahora = base::Date::now();
  Azar azar;
  QString id = base::Format(base::Variant(ahora), QStringLiteral("ddmmyyyy"));
  id.prepend(azar.caracter());
  azar.resembrar();
  id.prepend(azar.caracter());
  id.prepend(base::Format(base::Variant(ahora), QStringLiteral("hhmmss")));
  id.prepend(base::Format(base::Variant(double(int(azar.r() * 99))), QStringLiteral("00")));
  azar.resembrar();
  id.prepend(azar.caracter());
  azar.resembrar();
  id.prepend(azar.caracter());
  return id;
}

}  // namespace foundation
