#include "designer/newentry.h"

#include "designer/editorescelda.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfil.h"
#include "platform/base/date.h"

#include <QRandomGenerator>
#include <QStringList>
#include <cmath>

namespace designer {

namespace {

double drawn(const RandomDraw& draw) { return draw ? draw() : QRandomGenerator::global()->generateDouble(); }

// Halves to even, as the system rounds.
int rounded(double x) { return int(std::nearbyint(x)); }

}  // namespace

bool readWorkingDay(const QString& jornada, int& hora, int& minutos) {
  const QStringList partes = jornada.trimmed().split(QLatin1Char(':'));
  if (partes.size() != 2) return false;
  bool h = false, m = false;
  hora = partes[0].trimmed().toInt(&h);
  minutos = partes[1].trimmed().toInt(&m);
  return h && m && hora >= 0 && minutos >= 0;
}

int segundosNuevos(int most, const RandomDraw& draw) {
  int s;
  do s = rounded(drawn(draw) * most);
  while (s == 1);
  return s;
}

QString fechaNueva(const foundation::ColumnaPerfil& col, const QString& jornada, const NewDateRule& rule,
                   const RandomDraw& draw) {
  const base::Date dia = DesplazarFecha(0, base::Date::today(), col.param(foundation::item_fecha::Desfase));
  const int segundos = segundosNuevos(rule.mostSeconds, draw);
  int hora = 0, minutos = 0;
  if (col.paramMarca(foundation::item_fecha::Avisos)) {
    if (!readWorkingDay(jornada, hora, minutos)) return dia.general();
    if (rule.mostExtraMinutes > 0) minutos += rounded(drawn(draw) * rule.mostExtraMinutes);
  } else {
    const base::Date ahora = base::Date::now();
    hora = ahora.hour();
    minutos = ahora.minute();
  }
  if (hora > 23 || minutos > 59) return dia.general();
  return base::Date::fromParts(dia.year(), dia.month(), dia.day(), hora, minutos, segundos).general();
}

int alturaTexto(const QString& texto, int ancho, int porCaracter) {
  if (ancho <= 0 || porCaracter <= 0) return 0;
  return rounded(double(texto.size()) / (double(ancho) / double(porCaracter)) * 300.0);
}

bool tablaDeFicha(const foundation::Perfil& perfil, const QString& tabla) {
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (perfil.DefCampos(i) != foundation::kSlotLibre &&
        foundation::dato(perfil.DefCampos(i), foundation::item_campo::Tabla) == tabla)
      return true;
  return false;
}

}  // namespace designer
