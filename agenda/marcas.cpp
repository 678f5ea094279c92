// The markers written into calendar items and read back from them to find
// the system's entry an item stands for.
#include "agenda/marcas.h"

#include "platform/base/errors.h"

#include <QStringList>

namespace agenda {

QString TextoFecha(const base::Variant& valor) {
  if (valor.isNull() || valor.isEmpty()) return QString();
  if (valor.isString()) return valor.text();
  return valor.toDate().general();
}

QString CambiarCampoBarra(const QString& texto, int n, const QString& valor) {
  if (n < 1) base::raise(5);
  // Separator positions from the right: the n-th one before the field and
  // the (n-1)-th one after it (the end of the text for the last field).
  qsizetype fin = texto.size();
  qsizetype inicio = texto.size();
  for (int paso = 0; paso < n; ++paso) {
    if (inicio < 0) base::raise(5);
    fin = inicio;
    inicio = inicio == 0 ? -1 : texto.lastIndexOf(QLatin1Char('|'), inicio - 1);
  }
  return texto.left(inicio + 1) + valor + texto.mid(fin);
}

QString CampoBarra(const QString& texto, int n) {
  const QStringList campos = texto.split(QLatin1Char('|'));
  return n >= 1 && n <= campos.size() ? campos[campos.size() - n] : QString();
}

QString MarcaRegistro(int columna, int sector, int apartado, const base::Variant& vencimiento,
                      const base::Variant& fecha, const QString& empresa, const QString& delegacion) {
  return QStringList{QString::number(columna), QString::number(sector), QString::number(apartado),
                     TextoFecha(vencimiento), TextoFecha(fecha), empresa, delegacion}
      .join(QLatin1Char('|'));
}

QString MarcaNota(const base::Variant& fechaV, const QString& gestor, const base::Variant& fecha) {
  return QStringLiteral("255|255|") + TextoFecha(fechaV) + QLatin1Char('|') + gestor + QLatin1Char('|') +
         TextoFecha(fecha);
}

QString MarcaCliente(const QString& empresa, const QString& delegacion) {
  return empresa + QLatin1Char('(') + delegacion + QLatin1Char(')');
}

QString MarcaClienteNota() { return QStringLiteral("Privat(Privat)"); }

}  // namespace agenda
