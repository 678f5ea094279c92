#include "sectors/comandosapartados.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/desplazarsectores.h"
#include "foundation/perfilfichero.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tree.h"
#include "sectors/arbolapartados.h"
#include "security/programa.h"

#include <cmath>

namespace sectors {

namespace {

constexpr int kSinSector = 11;
constexpr int kMaxSectores = 10;

ui::CommandEntry& entrada(const char* clave) { return ui::CommandStore::shared().Item(QLatin1String(clave)); }

bool esPestana(const QString& tag) { return tag == QLatin1String("PEST"); }

// A current sector that names a sector in use.
bool haySectorActual() {
  const foundation::AppState& s = foundation::app();
  return s.SectorActual >= 0 && s.SectorActual < foundation::SectoresEnUso(s.Perfil) && s.SectorActual < kSinSector;
}

// The steps after a table was dropped: each is done even when an earlier one
// failed, and the failures are told together at the end.
struct Pasos {
  QStringList fallos;
  void paso(const QString& nombre, const std::function<void()>& f) {
    base::ErrorTrap trap;
    if (!trap.run(f)) fallos << nombre + QStringLiteral(": ") + trap.description();
  }
  void progreso(ui::ProgressBar& bar, double valor) {
    base::ErrorTrap trap;
    trap.run([&] { bar.setValue(valor); });
  }
};

// Drops tab t of the current sector: its table (false, with the profile
// untouched, when the table is still there), its collaborator rows, its
// access columns and its slot in the profile, then saves the profile.
bool borrarPestana(int t, Pasos& pasos, ui::ProgressBar& InfoBar, double progresoAntes, double progresoDespues) {
  foundation::AppState& s = foundation::app();
  s.ApartadoActual = quint8(t);
  const QString tabla = foundation::LeerDato(s.Perfil.DefApartados(s.SectorActual, t), 2);
  if (!foundation::BorrarTabla(tabla)) return false;
  pasos.paso(QStringLiteral("SegColaboradores"), [&] { foundation::PermisosColaborador(5, QString(), tabla, QString(), 0); });
  pasos.progreso(InfoBar, progresoAntes);
  pasos.paso(QStringLiteral("SecSeg"), [] { foundation::AjustarSecSeg(0); });
  pasos.paso(QStringLiteral("Perfil"), [&] { foundation::DesplazarSectores(quint8(t), false, 1); });
  pasos.paso(QStringLiteral("PerfilReal.pfl"), [] { foundation::GuardarPerfil(); });
  pasos.progreso(InfoBar, progresoDespues);
  return true;
}

}  // namespace

bool PrepararMenuApartados(const ui::Node& nodo, bool conDialogo) {
  foundation::AppState& s = foundation::app();
  if (!s.ModoPersonalizar || nodo.isNull()) return false;
  ui::Node n = nodo;
  n.setSelected(true);
  ui::CommandEntry& anadirPest = entrada("ANADIRPEST");
  ui::CommandEntry& anadir = entrada("ANADIRSECPEST");
  ui::CommandEntry& borrar = entrada("BORRARSECPEST");
  ui::CommandEntry& propiedades = entrada("PROPIEDADESSECPEST");
  const QString textoPropiedades = QStringLiteral("Propiedades de ") + n.Text();
  if (!n.Parent().isNull()) {
    const NodoApartados leido = LeerNodo(n.Tag());
    s.SectorActual = leido.sector;
    s.ApartadoActual = quint8(leido.apartado);
    anadirPest.setVisible(false);
    anadir.setTag(QStringLiteral("PEST")).setCaption(QStringLiteral("Añadir apartado"));
    borrar.setTag(QStringLiteral("PEST")).setCaption(QStringLiteral("Borrar apartado")).setEnabled(true);
    propiedades.setTag(QStringLiteral("PEST")).setCaption(textoPropiedades).setEnabled(conDialogo);
  } else {
    const QString nombre = base::Trim(n.Text());
    int sector = 0;
    for (; sector < kSinSector; ++sector)
      if (foundation::LeerDato(s.Perfil.DefSectores(sector), 1) == nombre) break;
    s.SectorActual = sector;
    const bool hay = sector < kSinSector && s.Perfil.NumSectores > 0;
    anadirPest.setVisible(hay && n.Children() == 0);
    if (anadirPest.Visible()) anadirPest.setTag(QStringLiteral("PEST")).setCaption(QStringLiteral("Añadir apartado"));
    anadir.setTag(QStringLiteral("SEC")).setCaption(QStringLiteral("Añadir Sector"));
    borrar.setTag(QStringLiteral("SEC")).setCaption(QStringLiteral("Borrar Sector")).setEnabled(hay);
    propiedades.setTag(QStringLiteral("SEC")).setCaption(textoPropiedades).setEnabled(hay && conDialogo);
  }
  return true;
}

void AnadirSectorApartado(const QString& tag, const DialogoNArbol& NArbol) {
  const foundation::AppState& s = foundation::app();
  if (!esPestana(tag)) {
    if (s.Perfil.NumSectores >= kMaxSectores) {
      ui::MsgBox(QStringLiteral("No es posible crear mas Secciones"));
      return;
    }
    if (NArbol) NArbol(0, true);
    return;
  }
  if (s.Perfil.NumSectores == 0 || !haySectorActual()) return;
  if (foundation::LeerDato(s.Perfil.DefSectores(s.SectorActual), 3) == QLatin1String("15")) {
    ui::MsgBox(QStringLiteral("No es posible crear mas apartados"));
    return;
  }
  if (NArbol) NArbol(1, true);
}

void PropiedadesSectorApartado(const QString& tag, const DialogoNArbol& NArbol) {
  if (foundation::app().Perfil.NumSectores == 0 || !haySectorActual()) return;
  if (NArbol) NArbol(esPestana(tag) ? 1 : 0, false);
}

bool BorrarSectorApartado(const QString& tag, ui::ProgressBar& InfoBar) {
  foundation::AppState& s = foundation::app();
  // Whoever reaches the command, by whatever bar, needs the right.
  if (!security::ComprobarDerecho(security::PuedeCambiarEsquema())) return false;
  if (ui::MsgBox(QString::fromUtf8("¿Quiere borrar el apartado seleccionado y todo su contenido en la Base de "
                                   "Datos?Tambien tiene la opción de ocultar este apartado en las propiedades "
                                   "del mismo."),
                 ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return false;
  if (!haySectorActual()) return false;

  Pasos pasos;
  bool borrado = false;
  if (tag != QLatin1String("SEC")) {
    borrado = borrarPestana(s.ApartadoActual, pasos, InfoBar, 20, 50);
  } else {
    // Tab 0 again and again: each deletion moves the later tabs down, and
    // the profile saved after each one names only the tables still there.
    const int n = foundation::ApartadosDelSector(s.Perfil, s.SectorActual);
    bool completo = true;
    for (int t = 0; t < n; ++t) {
      const double progreso = n > 1 ? std::round(70.0 * t / (n - 1)) : 0;
      if (!borrarPestana(0, pasos, InfoBar, progreso, progreso)) {
        completo = false;
        break;
      }
      borrado = true;
    }
    if (completo) {
      s.ApartadoActual = quint8(std::max(n - 1, 0));
      pasos.paso(QStringLiteral("SecSeg"), [] { foundation::AjustarSecSeg(1); });
      pasos.paso(QStringLiteral("Perfil"), [&] { foundation::DesplazarSectores(quint8(s.SectorActual), true, 1); });
      pasos.paso(QStringLiteral("PerfilReal.pfl"), [] { foundation::GuardarPerfil(); });
      pasos.progreso(InfoBar, 80);
      borrado = true;
    }
  }
  if (borrado) pasos.progreso(InfoBar, 100);
  pasos.progreso(InfoBar, 0);
  if (!pasos.fallos.isEmpty())
    ui::MsgBox(QStringLiteral("El borrado no se ha completado del todo:\r") + pasos.fallos.join(QLatin1Char('\r')));
  return borrado;
}

}  // namespace sectors
