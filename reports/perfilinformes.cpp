// Where report field descriptors' tables and fields live in the library's
// profile, and their readable labels.
#include "reports/perfilinformes.h"

#include "foundation/descriptores.h"
#include "foundation/perfil.h"
#include "foundation/secseg.h"
#include "platform/base/text.h"

namespace reports {

namespace {

// Turns a table and field name into a comma-separated locator, and a locator back into the texts
// shown to the user. LocalizarCampo builds the locator from slot indexes into the profile's
// arrays; EtiquetaCampo and CabeceraCampo split it again with item, which counts from the right,
// and use the indexes to fetch captions. Locators therefore only make sense with the profile they
// were built from. ApartadoDeTabla is a separate lookup by table alone.
bool igual(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

}  // namespace

QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

QString LocalizarCampo(const foundation::Perfil& p, const QString& tabla, const QString& campo) {
  for (int f = 0; f < foundation::kFieldSlots; ++f) {
    const QString& d = p.DefCampos.flat[std::size_t(f)];
    if (!igual(item(d, 11), tabla) || !igual(item(d, 10), campo)) continue;
    // Without a match g stops at kGroupSlots, one past the last group; the label functions test
    // for that value and show an empty group name.
    int g = 0;
    while (g < foundation::kGroupSlots && item(p.DefSegmentos.flat[std::size_t(g)], 4) != item(d, 3)) ++g;
    return QStringLiteral("1,,%1,%2").arg(g).arg(f);
  }
  // From here a match doesn't end the search, so a later column overwrites an earlier one;
  // client-card fields have already returned and take precedence.
  QString resultado;
  const int sectores = foundation::SectoresEnUso(p);
  for (int s = 0; s < sectores; ++s) {
    const int tabs = foundation::ApartadosDelSector(p, s);
    for (int t = 0; t < tabs; ++t) {
      const QString& apartado = p.DefApartados(s, t);
      if (!igual(item(apartado, 2), tabla)) continue;
      // The count is text in the descriptor, so it is clamped to the column slots before it bounds
      // the loop.
      const int columnas = qBound(0, int(base::Val(item(apartado, 3))), foundation::kColumnSlots);
      for (int c = 0; c < columnas; ++c)
        if (igual(item(p.NombreColumnas(s, t, c), 2), campo)) resultado = QStringLiteral("0,%1,%2,%3").arg(s).arg(t).arg(c);
    }
  }
  // Checked last, so for this table the manager locator replaces any column found above.
  if (igual(tabla, QStringLiteral("secseg"))) {
    // The sector number is the field's last two characters: SGD07 gives 7.
    const int n = int(base::Val(campo.right(2)));
    const QString nombre = n >= 0 && n < foundation::kSectorSlots ? item(p.DefSectores(n), 1) : QString();
    return QStringLiteral("SEG,Gestor de ,") + nombre + QLatin1Char(',');
  }
  return resultado;
}

QString EtiquetaCampo(const foundation::Perfil& p, const QString& localizador) {
  const int a = int(base::Val(item(localizador, 1)));
  const int b = int(base::Val(item(localizador, 2)));
  // Counted from the right, "0,2,5,3" has class 0 in item 4, sector 2 in item 3, tab 5 in item 2
  // and column 3 in item 1.
  if (item(localizador, 4) == QLatin1String("0")) {
    const int s = int(base::Val(item(localizador, 3)));
    return item(p.DefSectores(s), 1) + QLatin1Char('|') + item(p.DefApartados(s, b), 1) + QStringLiteral("| ") +
           item(p.NombreColumnas(s, b, a), 1);
  }
  // The manager locator ends in a comma, so item 1 is empty, item 2 is the sector's name and item
  // 3 the "Gestor de " prefix.
  if (item(localizador, 4) == QLatin1String("SEG")) return item(localizador, 3) + item(localizador, 2);
  const QString grupo = b >= 0 && b < foundation::kGroupSlots ? item(p.DefSegmentos(b), 5) : QString();
  return grupo + QStringLiteral("| ") + item(p.DefCampos(a), 12);
}

void CabeceraCampo(const foundation::Perfil& p, const QString& localizador, QString& cabecera, QString& comentario) {
  // Cleared first because an empty locator matches no class below and must leave both texts empty.
  cabecera.clear();
  comentario.clear();
  const QString clase = item(localizador, 4);
  const int a = int(base::Val(item(localizador, 1)));
  const int b = int(base::Val(item(localizador, 2)));
  if (clase == QLatin1String("0")) {
    const int s = int(base::Val(item(localizador, 3)));
    cabecera = item(p.NombreColumnas(s, b, a), 1);
    comentario = item(p.DefSectores(s), 1) + QLatin1Char('|') + item(p.DefApartados(s, b), 1);
  } else if (clase == QLatin1String("1")) {
    cabecera = item(p.DefCampos(a), 12);
    comentario = b >= 0 && b < foundation::kGroupSlots ? item(p.DefSegmentos(b), 5) : QString();
  } else if (clase == QLatin1String("SEG")) {
    cabecera = QStringLiteral("Gestor de ") + item(localizador, 2);
  }
}

// Stops at the first match, unlike the column search in LocalizarCampo; sector and tab keep their
// previous values when it returns false.
bool ApartadoDeTabla(const foundation::Perfil& p, const QString& tabla, int& sector, int& tab) {
  const int sectores = foundation::SectoresEnUso(p);
  for (int s = 0; s < sectores; ++s) {
    const int tabs = foundation::ApartadosDelSector(p, s);
    for (int t = 0; t < tabs; ++t)
      if (igual(item(p.DefApartados(s, t), 2), tabla)) {
        sector = s;
        tab = t;
        return true;
      }
  }
  return false;
}

}  // namespace reports
