// Typed views over the profile's descriptors; see modelodescriptores.h.
#include "foundation/modelodescriptores.h"

#include "foundation/descriptores.h"
#include "platform/base/text.h"

#include <algorithm>

namespace foundation {

// Items of a descriptor are read as text, then as a number, then as a flag, each reader built on
// the one before, and the counts and levels of the views rest on them. The writing half gives a
// column its type, layout and parameters together, taking the width from the same table that
// AnchoDelDisenador compares with.
QString dato(const QString& descriptor, int n) { return readItem(descriptor, n); }

int numeroDato(const QString& descriptor, int n) { return int(base::Val(dato(descriptor, n))); }

bool marcaDato(const QString& descriptor, int n) { return numeroDato(descriptor, n) == 1; }

QString dato(int numero) { return QString::number(numero); }

int ColumnaPerfil::nivelProducto() const {
  bool ok = false;
  // An item ending in "03" gives 3, while "" or one ending in "x3" gives -1, so a failed reading
  // is not confused with level 0.
  const int nivel = param(item_lista::Origen).right(2).toInt(&ok);
  return ok ? nivel : -1;
}

int ApartadoPerfil::columnas() const {
  // A stored 25 comes back as 20 and a negative or unreadable count as 0, so a loop up to the
  // result stays inside the slots.
  return std::clamp(numeroDato(descriptor(), item_apartado::Columnas), 0, kColumnSlots);
}

int SectorPerfil::apartados() const {
  if (libre()) return 0;
  return std::clamp(numeroDato(descriptor(), item_sector::Apartados), 0, kTabSlots);
}

int AnchoPorTipo(quint8 tipo) {
  switch (tipo) {
    case tipo_columna::Fecha:
    case tipo_columna::Anual: return 1000;
    case tipo_columna::Texto:
    case tipo_columna::Memo:
    case tipo_columna::Lista: return 2000;
    case tipo_columna::Casilla: return 405;
    case tipo_columna::Numero: return 800;
    case tipo_columna::Documentos: return 500;
    default: return 0;
  }
}

bool AnchoDelDisenador(quint8 tipo, double ancho) {
  // The widths in the table are whole numbers, which a double holds exactly, so == is enough.
  // Without the test for ancho > 0, a width of 0 would match the 0 that AnchoPorTipo gives for an
  // unknown type.
  return ancho == kAnchoVisibleDisenador || (ancho > 0 && ancho == AnchoPorTipo(tipo));
}

void DefectoPorTipo(Perfil& p, int s, int t, int c, quint8 tipo) {
  p.TipoColumnas(s, t, c) = tipo;
  // Shown; text and memo columns grow their rows to their text.
  const char* marcas = "1,0,";
  // Items count from the right, so each text reads backwards against its namespace: in the date
  // text "0,1,1,,1,0" item 1 (Desfase) is 0, item 2 (Avisos) is 1 and item 3 (Origen) is empty. A
  // new date column therefore answers true to esAgenda.
  QString parametros;
  switch (tipo) {
    case tipo_columna::Fecha: parametros = QStringLiteral("0,1,1,,1,0"); break;
    case tipo_columna::Texto:
    case tipo_columna::Memo: marcas = "1,1,"; parametros = QStringLiteral("3,?,?"); break;
    case tipo_columna::Casilla: parametros = QStringLiteral("0,0"); break;
    case tipo_columna::Numero: parametros = QStringLiteral(",0,1,3,,0,0"); break;
    case tipo_columna::Anual: parametros = QStringLiteral("3,0"); break;
    case tipo_columna::Documentos: parametros = QStringLiteral("0,1,1,1"); break;
    case tipo_columna::Lista:
      // The tab's table and the column's field are copied at this moment, so both names must
      // already be in the profile. They land in items 5 and 4, and the 2 before the "?" is item 7,
      // the Valores class.
      parametros = QStringLiteral("3,0,2,?,") + ApartadoPerfil{p, s, t}.tabla() + QLatin1Char(',') +
                   ColumnaPerfil{p, s, t, c}.campo() + QStringLiteral(",pcontactos-PersContacto,1,0");
      break;
    default: return;
  }
  // A list column gets "1,0,2000": from the right, width 2000, not growing, shown.
  p.DefColumnas(s, t, c) = QLatin1String(marcas) + QString::number(AnchoPorTipo(tipo));
  p.ParamColumnas(s, t, c) = parametros;
}

}  // namespace foundation
