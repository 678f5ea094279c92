// Sector and tab removal in the profile record.
#include "foundation/desplazarsectores.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace foundation {

namespace {

const QString kLibre = QStringLiteral("255");

// Item 3 of a descriptor as a number: the tab count of a sector, the column
// count of a tab (0 when empty).
int cuenta(const QString& descriptor) { return int(base::Val(LeerDato(descriptor, 3))); }

void vaciarColumna(Perfil& p, int s, int t, int c) {
  p.DefColumnas(s, t, c).clear();
  p.TipoColumnas(s, t, c) = 0;
  p.ParamColumnas(s, t, c).clear();
  p.NombreColumnas(s, t, c).clear();
}

void copiarColumna(Perfil& p, int s, int t, int c, int des, int det) {
  p.DefColumnas(s, t, c) = p.DefColumnas(des, det, c);
  p.TipoColumnas(s, t, c) = p.TipoColumnas(des, det, c);
  p.ParamColumnas(s, t, c) = p.ParamColumnas(des, det, c);
  p.NombreColumnas(s, t, c) = p.NombreColumnas(des, det, c);
}

}  // namespace

void DesplazarSectores(quint8 posicion, bool esSector, int activo) {
  if (activo == 0) return;
  AppState& st = app();
  Perfil& p = st.Perfil;

  // Every copy reads the slot above the one it writes and the walk runs
  // upwards, so each value is moved before its own slot is overwritten.
  if (esSector) {
    for (int s = posicion; s < kSectorSlots; ++s) {
      const bool ultimo = s == kSectorSlots - 1;
      const QString d = ultimo ? kLibre : p.DefSectores(s + 1);
      p.DefSectores(s) = d;
      const bool libre = d == kLibre;
      const int n = cuenta(d);
      for (int t = 0; t < kTabSlots; ++t) {
        const bool vacio = libre || t >= n;
        const int columnas = vacio ? 0 : cuenta(p.DefApartados(s + 1, t));
        p.DefApartados(s, t) = vacio ? QString() : p.DefApartados(s + 1, t);
        for (int c = 0; c < kColumnSlots; ++c) {
          if (vacio || c >= columnas)
            vaciarColumna(p, s, t, c);
          else
            copiarColumna(p, s, t, c, s + 1, t);
        }
      }
    }
    if (p.NumSectores == 0) base::raise(6);
    --p.NumSectores;
    return;
  }

  const int ss = st.SectorActual;
  const int n = cuenta(p.DefSectores(ss));
  for (int t = posicion; t < kTabSlots; ++t) {
    if (t + 1 == n || t >= n) {
      p.DefApartados(ss, t).clear();
      for (int c = 0; c < kColumnSlots; ++c) vaciarColumna(p, ss, t, c);
    } else {
      p.DefApartados(ss, t) = p.DefApartados(ss, t + 1);
      for (int c = 0; c < kColumnSlots; ++c) copiarColumna(p, ss, t, c, ss, t + 1);
    }
  }
  p.DefSectores(ss) = CambiarDato(p.DefSectores(ss), 3, QString::number(n - 1));
}

}  // namespace foundation
