// Typed dates read part by part; see fechatecleada.h.
#include "foundation/fechatecleada.h"

#include <QDate>
#include <QtGlobal>

namespace foundation {

PartesFecha PartesDe(const base::Date& fecha) {
  return {fecha.day(), fecha.month(), fecha.year(), fecha.hour(), fecha.minute()};
}

bool PartesExisten(const PartesFecha& p) {
  return QDate(p.ano, p.mes, p.dia).isValid() && p.ano >= 1601 && p.hora >= 0 && p.hora < 24 && p.minuto >= 0 &&
         p.minuto < 60;
}

void TecleoFecha::empezar() {
  tecleo_.clear();
  valido_ = true;
}

bool TecleoFecha::tecla(int caracter, int parteActual) {
  if (!((caracter >= '0' && caracter <= '9') || caracter == '/' || caracter == ':' || caracter == ' ')) return false;
  if (tecleo_.isEmpty()) inicio_ = parteActual;
  tecleo_ += QChar(caracter);
  return true;
}

bool TecleoFecha::cerrar(bool seguir, int partes, PartesFecha& p) {
  const QString tecleo = valido_ ? tecleo_ : QString();
  tecleo_.clear();
  valido_ = seguir;
  if (tecleo.isEmpty() || partes <= 0) return false;
  constexpr int kMaxPartes = 5;
  static const int anchos[kMaxPartes] = {2, 2, 4, 2, 2};
  static const int primeraMayor[kMaxPartes] = {3, 1, 9, 2, 5};  // a larger first digit fills the part
  int* valores[kMaxPartes] = {&p.dia, &p.mes, &p.ano, &p.hora, &p.minuto};
  const int n = qMin(partes, kMaxPartes);
  // The separators typed name parts the run cannot hold from where it
  // began (after End, or in a part the pointer chose): it begins as far back
  // as they need, so its last "/" stands before the date's last part and
  // its last ":" before the minutes.
  int inicio = inicio_;
  const int barras = int(tecleo.count(QLatin1Char('/')));
  const int dosPuntos = int(tecleo.count(QLatin1Char(':')));
  const int ultimaParteFecha = n >= 3 ? 2 : 1;
  if (barras > 0)
    inicio = qMax(0, qMin(inicio, ultimaParteFecha - barras));
  else if (dosPuntos > 0 && n >= 5)
    inicio = qMax(0, qMin(inicio, 4 - dosPuntos));
  int i = qBound(0, inicio, n);
  QString actual;
  bool alguna = false;
  auto fin = [&] {
    if (!actual.isEmpty() && i < n) {
      *valores[i++] = actual.toInt();
      alguna = true;
    }
    actual.clear();
  };
  for (const QChar ch : tecleo) {
    if (i >= n) break;
    if (!ch.isDigit()) {
      fin();
      continue;
    }
    actual += ch;
    if (actual.size() == anchos[i] || (actual.size() == 1 && ch.digitValue() > primeraMayor[i])) fin();
  }
  fin();
  return alguna;
}

}  // namespace foundation
