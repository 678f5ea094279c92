// Typed views over the profile's descriptors; see modelodescriptores.h.
#include "foundation/modelodescriptores.h"

#include "foundation/descriptores.h"
#include "platform/base/text.h"

#include <algorithm>

namespace foundation {

QString dato(const QString& descriptor, int n) { return readItem(descriptor, n); }

int numeroDato(const QString& descriptor, int n) { return int(base::Val(dato(descriptor, n))); }

bool marcaDato(const QString& descriptor, int n) { return numeroDato(descriptor, n) == 1; }

QString dato(int numero) { return QString::number(numero); }

int ColumnaPerfil::nivelProducto() const {
  bool ok = false;
  const int nivel = param(item_lista::Origen).right(2).toInt(&ok);
  return ok ? nivel : -1;
}

int ApartadoPerfil::columnas() const {
  return std::clamp(numeroDato(descriptor(), item_apartado::Columnas), 0, kColumnSlots);
}

int SectorPerfil::apartados() const {
  if (libre()) return 0;
  return std::clamp(numeroDato(descriptor(), item_sector::Apartados), 0, kTabSlots);
}

void DefectoPorTipo(Perfil& p, int s, int t, int c, quint8 tipo) {
  p.TipoColumnas(s, t, c) = tipo;
  const char* disposicion = nullptr;
  QString parametros;
  switch (tipo) {
    case tipo_columna::Fecha: disposicion = "1,0,1000"; parametros = QStringLiteral("0,1,1,,1,0"); break;
    case tipo_columna::Texto:
    case tipo_columna::Memo: disposicion = "1,1,2000"; parametros = QStringLiteral("3,?,?"); break;
    case tipo_columna::Casilla: disposicion = "1,0,405"; parametros = QStringLiteral("0,0"); break;
    case tipo_columna::Numero: disposicion = "1,0,800"; parametros = QStringLiteral(",0,1,3,,0,0"); break;
    case tipo_columna::Anual: disposicion = "1,0,1000"; parametros = QStringLiteral("3,0"); break;
    case tipo_columna::Documentos: disposicion = "1,0,500"; parametros = QStringLiteral("0,1,1,1"); break;
    case tipo_columna::Lista:
      disposicion = "1,0,2000";
      parametros = QStringLiteral("3,0,2,?,") + ApartadoPerfil{p, s, t}.tabla() + QLatin1Char(',') +
                   ColumnaPerfil{p, s, t, c}.campo() + QStringLiteral(",pcontactos-PersContacto,1,0");
      break;
    default: return;
  }
  p.DefColumnas(s, t, c) = QLatin1String(disposicion);
  p.ParamColumnas(s, t, c) = parametros;
}

}  // namespace foundation
