// The sector and tab commands of the tree T2 in customisation mode: adding,
// properties and deleting with the profile.
#include "sectors/comandosapartados.h"

#include "designer/aceptacion.h"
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

#include <algorithm>
#include <cmath>

namespace sectors {

namespace {

constexpr int kSinSector = 11;
constexpr int kMaxSectores = 10;
const QString kTextoErrorBase =
    QStringLiteral("Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador.");

// The deletion undone: another workstation holding a table that goes keeps
// it there, which is what the database's error text asks to check; any other
// failure (a full disk, a read-only or vanished folder) is named as it is.
void avisoNoBorrado(const base::ErrorTrap& trap) {
  const int n = trap.number();
  if (n == 3211 || n == 3218 || n == 3045 || n == 3260) {
    ui::MsgBox(kTextoErrorBase, ui::vbOKOnly);
    return;
  }
  ui::MsgBox(QString::fromUtf8("No se ha borrado nada: ") +
                 (trap.description().isEmpty() ? base::errorDescription(n) : trap.description()),
             ui::vbOKOnly);
}

ui::CommandEntry& entrada(const char* clave) { return ui::CommandStore::shared().Item(QLatin1String(clave)); }

bool esPestana(const QString& tag) { return tag == QLatin1String("PEST"); }

// A current sector that names a sector in use.
bool haySectorActual() {
  const foundation::AppState& s = foundation::app();
  return s.SectorActual >= 0 && s.SectorActual < foundation::SectoresEnUso(s.Perfil) && s.SectorActual < kSinSector;
}

// The steps that may fail without undoing the deletion (the access rows
// and columns, which the schema check makes again from the profile): each
// is done even when an earlier one failed, and the failures are told
// together at the end.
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

// The table of tab t of the current sector, with its catalogue row and its
// collaborator rows.
void quitarTablaDe(int t, Pasos& pasos) {
  foundation::AppState& s = foundation::app();
  const QString tabla = foundation::LeerDato(s.Perfil.DefApartados(s.SectorActual, t), 2);
  foundation::QuitarTabla(tabla);
  pasos.paso(QStringLiteral("SegColaboradores"), [&] { foundation::PermisosColaborador(5, QString(), tabla, QString(), 0); });
}

// The tables of the tabs that go (tab `tab`, or every tab of the sector
// when esSector), the sector's or tab's access columns and its place in the
// profile, all in one change of tables and profile: after a stop at any
// moment the next start finds both as they were, or both without it; while
// another workstation holds the database the user is told and may give up.
// False, with nothing changed, when a table cannot go (the box says so).
bool borrarConPerfil(bool esSector, int tab, Pasos& pasos, ui::ProgressBar& InfoBar) {
  foundation::AppState& s = foundation::app();
  const int n = esSector ? foundation::ApartadosDelSector(s.Perfil, s.SectorActual) : 1;
  for (int t = 0; t < n; ++t)
    if (foundation::LeerDato(s.Perfil.DefApartados(s.SectorActual, esSector ? t : tab), 2).isEmpty()) return false;

  // No cursor of ours may hold a table that goes: the database is opened
  // afresh, as for every change to an existing table.
  base::ErrorTrap trap;
  foundation::ClienteRecordado cliente;
  if (!trap.run([&] { cliente = foundation::reopenDatabaseKeepingClient(); })) {
    avisoNoBorrado(trap);
    return false;
  }
  const quint8 apartadoAntes = s.ApartadoActual;
  const bool hecho = trap.run([&] {
    designer::enTransaccion([&] {
      // A try given up on while another workstation held the database is
      // rolled back whole and runs again from the start.
      pasos.fallos.clear();
      if (!esSector) {
        s.ApartadoActual = quint8(tab);
        quitarTablaDe(tab, pasos);
        pasos.progreso(InfoBar, 20);
        pasos.paso(QStringLiteral("SecSeg"), [] { foundation::AjustarSecSeg(0); });
        foundation::DesplazarSectores(quint8(tab), false, 1);
        pasos.progreso(InfoBar, 50);
        return;
      }
      for (int t = 0; t < n; ++t) {
        s.ApartadoActual = quint8(t);
        quitarTablaDe(t, pasos);
        if (n > 1) pasos.progreso(InfoBar, std::round(70.0 * t / (n - 1)));
      }
      pasos.paso(QStringLiteral("SecSeg"), [] { foundation::AjustarSecSeg(1); });
      foundation::DesplazarSectores(quint8(s.SectorActual), true, 1);
      pasos.progreso(InfoBar, 80);
    });
  });
  if (hecho && esSector) s.ApartadoActual = quint8(std::max(n - 1, 0));
  base::ErrorTrap reapertura;
  reapertura.run([&] { foundation::refindClient(cliente); });
  if (!hecho) {
    pasos.fallos.clear();
    s.ApartadoActual = apartadoAntes;
    // Another workstation's colliding change of the profile has been told.
    if (!s.PerfilEnConflicto) avisoNoBorrado(trap);
  }
  return hecho;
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
  const QString textoPropiedades = QStringLiteral("Propiedades de ") + ui::literalCaption(n.Text());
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
  const bool borrado = borrarConPerfil(tag == QLatin1String("SEC"), s.ApartadoActual, pasos, InfoBar);
  if (borrado) pasos.progreso(InfoBar, 100);
  pasos.progreso(InfoBar, 0);
  if (!pasos.fallos.isEmpty())
    ui::MsgBox(QStringLiteral("El borrado no se ha completado del todo:\r") + pasos.fallos.join(QLatin1Char('\r')));
  return borrado;
}

}  // namespace sectors
