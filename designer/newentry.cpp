#include "designer/newentry.h"

#include "designer/campocolumna.h"
#include "designer/editorescelda.h"
#include "foundation/cambioperfil.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfil.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/files/records.h"

#include <memory>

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

UnshownColumns::UnshownColumns(db::Database base, const db::Fields& fields, const QString& table, int sector, int tab,
                               const QStringList& shown, const QString& profilePath)
    : base_(base), table_(table) {
  using namespace foundation;
  const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
  QStringList unshown;
  for (int i = 0; i < fields.Count(); ++i) {
    const QString field = fields[i].Name();
    if (same(field, QStringLiteral("Empresa")) || same(field, QStringLiteral("Delegacion")) ||
        shown.contains(field, Qt::CaseInsensitive))
      continue;
    unshown << field;
  }
  // Every field shown: the profile is not read at all.
  if (unshown.isEmpty()) return;
  auto profile = std::make_unique<Perfil>();
  if (!files::decodeRecord(LeerPerfilConfirmado(base_, profilePath), *profile) || !PerfilPosible(*profile)) return;

  const auto tabOfTable = [&](int s, int t) {
    return s >= 0 && s < kSectorSlots && t >= 0 && t < kTabSlots && same(ApartadoPerfil{*profile, s, t}.tabla(), table);
  };
  int s = sector, t = tab;
  if (!tabOfTable(s, t)) {
    s = -1;
    for (int i = 0; i < kSectorSlots && s < 0; ++i)
      for (int j = 0; j < kTabSlots && s < 0; ++j)
        if (tabOfTable(i, j)) s = i, t = j;
    if (s < 0) return;
  }
  const ApartadoPerfil apartado{*profile, s, t};
  for (int c = 0; c < apartado.columnas(); ++c) {
    const ColumnaPerfil col = apartado.columna(c);
    const QString field = col.campo();
    if (field.isEmpty() || !unshown.contains(field, Qt::CaseInsensitive)) continue;
    columns_.push_back({field, col.parametros(), col.tipo()});
  }
}

void UnshownColumns::fill(db::Recordset& rs) const {
  // A date counted from a field the row lacks is left empty, as the column's
  // filling leaves it.
  const auto row = [&](const QString& field) {
    base::ErrorTrap trap;
    return trap.value([&] { return rs[field].Value(); }, base::Variant::null());
  };
  for (const Column& c : columns_) {
    base::Variant value;
    if (ValorFilaNueva(base_, table_, c.field, c.type, c.params, row, value)) rs[c.field].setValue(value);
  }
}

}  // namespace designer
