// Typed dates read part by part; see fechatecleada.h.
#include "foundation/fechatecleada.h"

#include <QDate>
#include <QtGlobal>

#include <algorithm>

namespace foundation {

PartesFecha PartesDe(const base::Date& fecha) {
  return {fecha.day(), fecha.month(), fecha.year(), fecha.hour(), fecha.minute()};
}

bool PartesExisten(const PartesFecha& p) {
  // Any time of that day: a cell shows the day alone, so 01/01/2200 10:15
  // would show, and be kept, as no date too.
  const bool vacia = p.ano == 2200 && p.mes == 1 && p.dia == 1;
  return QDate(p.ano, p.mes, p.dia).isValid() && p.ano >= 1601 && !vacia && p.hora >= 0 && p.hora < 24 &&
         p.minuto >= 0 && p.minuto < 60;
}

namespace {

// The signs a date's day, month and year are written apart with: "21/12/2026",
// "21-12-2026", "21.12.2026".
bool separaFecha(QChar c) { return c == QLatin1Char('/') || c == QLatin1Char('-') || c == QLatin1Char('.'); }

}  // namespace

void TecleoFecha::empezar() {
  tecleo_.clear();
}

bool TecleoFecha::tecla(int caracter, int parteActual, const PartesFecha& antes) {
  if (!((caracter >= '0' && caracter <= '9') || separaFecha(QChar(caracter)) || caracter == ':' || caracter == ' '))
    return false;
  if (tecleo_.isEmpty()) {
    inicio_ = parteActual;
    antes_ = antes;
  }
  tecleo_ += QChar(caracter);
  return true;
}

bool TecleoFecha::leer(const QString& tecleo, int inicio, int partes, bool anual, PartesFecha& p, int* siguiente,
                       int& ultima) {
  // The run's end closes its last part; what vista shows keeps it open.
  const bool alCerrar = siguiente == nullptr;
  constexpr int kMaxPartes = 5;
  static const int anchos[kMaxPartes] = {2, 2, 4, 2, 2};
  static const int primeraMayor[kMaxPartes] = {3, 1, 9, 2, 5};  // a larger first digit fills the part
  const int n = qMin(partes, kMaxPartes);
  // Lays the run over a copy of the parts from part `desde`; answers whether
  // every digit found a part.
  int escrita = -1;  // the last part the run wrote
  const auto desde = [&](int primera, PartesFecha& q, bool& alguna, int& proxima) {
    escrita = -1;
    int* valores[kMaxPartes] = {&q.dia, &q.mes, &q.ano, &q.hora, &q.minuto};
    int i = qBound(0, primera, n);
    QString actual;
    alguna = false;
    // cerrada: the part ended (a separator after it, or the run's end). A
    // year of two digits names its century as a typed date's does
    // ("21-12-26" is 2026, "05.03.95" 1995), and so does one of one digit
    // once ended; while typed, two digits show as that year.
    auto fin = [&](bool cerrada) {
      if (!actual.isEmpty() && i < n) {
        escrita = i;
        int v = actual.toInt();
        if (i == 2 && (actual.size() == 2 || (cerrada && actual.size() == 1))) v = v < 30 ? 2000 + v : 1900 + v;
        *valores[i++] = v;
        alguna = true;
      }
      actual.clear();
    };
    for (const QChar ch : tecleo) {
      if (!ch.isDigit()) {
        fin(true);
        continue;
      }
      if (i >= n) return false;
      actual += ch;
      if (actual.size() == anchos[i] || (actual.size() == 1 && ch.digitValue() > primeraMayor[i])) fin(false);
    }
    // A part still being typed is where the next digit goes.
    proxima = actual.isEmpty() ? qMin(i, n - 1) : i;
    fin(alCerrar);
    return true;
  };
  // The separators typed name parts the run cannot hold from where it
  // began (after End, or in a part the pointer chose): it begins as far back
  // as they need, so its last "/" stands before the date's last part (a
  // yearly date's: its month) and its last ":" before the minutes.
  const int barras = int(std::count_if(tecleo.begin(), tecleo.end(), separaFecha));
  const int dosPuntos = int(tecleo.count(QLatin1Char(':')));
  const int ultimaParteFecha = anual || n < 3 ? 1 : 2;
  if (barras > 0)
    inicio = qMax(0, qMin(inicio, ultimaParteFecha - barras));
  else if (dosPuntos > 0 && n >= 5)
    inicio = qMax(0, qMin(inicio, 4 - dosPuntos));
  PartesFecha leidas = p;
  bool alguna = false;
  int proxima = 0;
  if (!desde(inicio, leidas, alguna, proxima)) {
    // More digits than the parts from there hold ("15012027" after End):
    // a whole date typed in one go, read from its first part. A run that
    // not even the whole date holds names no date.
    leidas = p;
    if (inicio == 0 || !desde(0, leidas, alguna, proxima)) {
      p.dia = 0;
      if (siguiente) *siguiente = n - 1;
      return true;
    }
  }
  p = leidas;
  if (siguiente) *siguiente = proxima;
  ultima = escrita;
  return alguna;
}

bool TecleoFecha::cerrar(int partes, PartesFecha& p, bool anual) {
  ultimaParte_ = -1;
  const QString tecleo = tecleo_;
  tecleo_.clear();
  if (tecleo.isEmpty() || partes <= 0) return false;
  p = antes_;
  return leer(tecleo, inicio_, partes, anual, p, nullptr, ultimaParte_);
}

bool TecleoFecha::vista(int partes, PartesFecha& p, bool anual, int& siguiente, int* ultima) const {
  if (tecleo_.isEmpty() || partes <= 0) return false;
  p = antes_;
  int escrita = -1;
  const bool leida = leer(tecleo_, inicio_, partes, anual, p, &siguiente, escrita);
  if (ultima) *ultima = escrita;
  return leida;
}

}  // namespace foundation
