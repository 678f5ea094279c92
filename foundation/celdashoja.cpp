#include "foundation/celdashoja.h"

#include "platform/base/date.h"

#include <QRegularExpression>

namespace foundation {

namespace {

QString escapar(const QString& texto) {
  static const QRegularExpression secuencia(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
  if (!texto.contains(QLatin1String("_x"))) return texto;
  return QString(texto).replace(secuencia, QStringLiteral("_x005F_\\1"));
}

QString izquierda(const QString& s, qsizetype n) {
  if (n > 0 && n < s.size() && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
  return s.left(n);
}

}  // namespace

bool SerieHoja(const base::Date& fecha, double& serie) {
  // The 8-byte date's 1 January 1900 is day 2, its 1 March 1900 day 61.
  const double dia = fecha.serial();
  if (!(dia >= 2.0)) return false;
  serie = dia < 61.0 ? dia - 1.0 : dia;
  return true;
}

QString DateText(const base::Date& fecha) { return fecha.serial() == 0 ? fecha.shortDate() : fecha.general(); }

QByteArray TextoCelda(const QString& texto, bool* cortado) {
  // Counted in UTF-16 units, as spreadsheet programs count a cell's text
  // (never fewer than the writer's count of characters).
  QString escrito = escapar(texto);
  const bool cabe = escrito.size() <= kMaxTextoCelda;
  if (!cabe) {
    // Escaping lengthens a text: cut the original until its escaped form fits.
    qsizetype largo = kMaxTextoCelda;
    do {
      escrito = escapar(izquierda(texto, largo));
      largo -= qMax<qsizetype>(1, escrito.size() - kMaxTextoCelda);
    } while (escrito.size() > kMaxTextoCelda);
  }
  if (cortado) *cortado = !cabe;
  return escrito.toUtf8();
}

QString AvisoTextosCortados(const TextosCortados& cortados) {
  const QString donde = QStringLiteral("fila %1, \"%2\"").arg(cortados.fila).arg(cortados.columna);
  if (cortados.cuantos == 1)
    return QString::fromUtf8("Un texto tenía más de 32.767 caracteres, lo más que cabe en una celda de la hoja, y se "
                             "escribió cortado (%1).").arg(donde);
  return QString::fromUtf8("%1 textos tenían más de 32.767 caracteres, lo más que cabe en una celda de la hoja, y se "
                           "escribieron cortados (el primero en la %2).").arg(cortados.cuantos).arg(donde);
}

}  // namespace foundation
