// The window table's filling: which window of which folder answers each
// entry, in one place.
#include "app/windows.h"

#include "agenda/avisos.h"
#include "agenda/fagenda.h"
#include "agenda/fplantillas.h"
#include "agenda/gestdoc.h"
#include "agenda/sincronizar.h"
#include "catalog/fproductos.h"
#include "clients/fbavanzada.h"
#include "clientwindow/infocliente.h"
#include "clientwindow/vcliente.h"
#include "designer/eregistros.h"
#include "designer/ncampo.h"
#include "foundation/appstate.h"
#include "foundation/enviarcorreo.h"
#include "foundation/selecperfil.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/errors.h"
#include "platform/pim/almacen.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "preferences/almacencalendario.h"
#include "preferences/fpropiedades.h"
#include "security/intro.h"
#include "security/nseguridad.h"
#include "security/plantillas.h"
#include "security/programa.h"
#include "security/transferirg.h"
#include "security/vpermisos.h"
#include "upgrade/arranque.h"
#include "upgrade/comprobarversion.h"

namespace app {

namespace {

template <class W>
void mostrarModal() {
  W ventana;
  ventana.Show(ui::vbModal);
}

// The splash and login window. One window plays both roles (its role is
// fixed at each load), so the start-up may keep the pointer it was given
// while it asks again. It is never destroyed: the program may reach it until
// its end, and a window must not outlive the application object.
ui::Form* intro() {
  static security::Intro* ventana = new security::Intro;
  return ventana;
}

template <class C>
C* control(ui::Form* f, const char* nombre) {
  return f ? dynamic_cast<C*>(f->component(QLatin1String(nombre))) : nullptr;
}

// What the version check writes on the splash and the schema jobs it runs.
class ArranqueVersion : public upgrade::Arranque {
public:
  explicit ArranqueVersion(ui::Form* splash) : splash_(splash) {}

  void setEstado(const QString& texto) override {
    if (auto* l = control<ui::Label>(splash_, "LAction")) l->setCaption(texto);
  }
  void setBarra(int valor) override {
    if (auto* b = control<ui::ProgressBar>(splash_, "Bar")) b->setValue(valor);
  }
  void mostrarAviso(const QString& texto) override {
    if (auto* l = control<ui::Label>(splash_, "LAction")) l->setVisible(false);
    if (auto* c = control<ui::Label>(splash_, "CambioVer")) {
      c->setVisible(true);
      c->setCaption(texto);
      c->Refresh();
    }
  }
  void setVisible(bool visible) override {
    if (splash_) splash_->setVisible(visible);
  }
  bool trabajoEsquema(const QString& numero) override { return mainwindow::EjecutarTrabajo(numero); }

private:
  ui::Form* splash_;
};

// The products window: one, kept beside the main window from its first
// opening to the end of the program (as the splash, never destroyed).
catalog::FProductos& productos() {
  static catalog::FProductos* ventana = new catalog::FProductos;
  return *ventana;
}

// Loads it when needed and shows it without modality.
catalog::FProductos& mostrarProductos() {
  catalog::FProductos& w = productos();
  if (!w.Loaded()) w.Load();
  w.setVisible(true);
  return w;
}

// VPermisos in administration, on one manager when he is in its list.
void permisosDe(const QString& gestor) {
  foundation::app().ConfigInicio.ModoPermisos = QStringLiteral("2");
  security::VPermisos ventana;
  ventana.Load();
  if (!ventana.Loaded()) return;
  for (int i = 0; i < ventana.CG.ListCount(); ++i) {
    if (security::NombreGestorEntrada(ventana.CG.List(i), 2) == gestor.trimmed()) {
      ventana.CG.setListIndex(i);
      break;
    }
  }
  ventana.Show(ui::vbModal);
}


}  // namespace

void connectFoundationWindows() {
  foundation::WindowTable& v = foundation::windowTable();
  v.SelecPerfil = [] { foundation::AbrirSelecPerfil(); };
  // The transfer window: the main window's command and the managers list.
  v.Transferirg = [] { mostrarModal<security::Transferirg>(); };
  v.VPermisosForManager = [](const QString& gestor) { permisosDe(gestor); };
  v.AplicarPlantillaCliente = [](const QString& gestor, const QString& empresa, const QString& delegacion,
                                 quint8 sector) { security::AplicarPlantillaCliente(gestor, empresa, delegacion, sector); };
  v.FNStatico = [] { lookup::MostrarGestores(QString::fromUtf8("Gestión de Gestores")); };
  v.EnviarCorreo = [](const QString& direccion, const QString& nombre, const QString& asunto) {
    // Message 89 for a mail that cannot be composed, silent for error 13.
    foundation::EnviarCorreoConTexto(direccion, nombre, asunto, QString());
  };
  v.AbrirDireccionWeb = [](const QString& direccion) {
    base::ErrorTrap trap;
    trap.run([&] { shell::openAddress(direccion); });
  };
  // The record editor, opened by the record grid, the agenda and the client window.
  v.ERegistros = [](const foundation::AperturaRegistro& apertura) { designer::MostrarERegistros(apertura); };
  // The field designer, for the client window's field commands.
  v.NCampo = [](const foundation::AperturaCampo& apertura) { designer::MostrarNCampo(apertura); };
  // The job window, for the backup before a profile import.
  v.FDBCheck = [](const QString& trabajo) { mainwindow::EjecutarTrabajo(trabajo); };
  // The record grid's catalogue cells open the window on their branch.
  v.FProductosOnBranch = [](const QString& tabla, const QString& clave) {
    catalog::FProductos& w = mostrarProductos();
    if (!w.ElegirCatalogo(tabla)) return;
    ui::Node nodo = w.Tree.find(clave);
    if (nodo.isNull()) return;
    nodo.EnsureVisible();
    w.Tree.setSelectedItem(nodo);
    w.AbrirMemoRama();
  };
  // The preferences' calendar options ask the calendar store.
  preferences::AlmacenCalendario& almacen = preferences::almacenCalendario();
  almacen.Disponible = [] { return pim::AlmacenDisponible(); };
  almacen.Crear = [] { pim::CrearAlmacenPropio(); };
  almacen.NombreCarpeta = [](bool calendario) {
    return pim::NombreCarpetaPredeterminada(calendario ? pim::kCalendario : pim::kTareas);
  };
}

void connectMainWindowCommands() {
  foundation::WindowTable& e = foundation::windowTable();
  e.Intro = [] { return intro(); };
  e.AplicarPermisos = [] { security::AplicarPermisos(); };
  e.ComprobarVersionDatos = [] {
    ArranqueVersion arranque(foundation::windowTable().Intro ? foundation::windowTable().Intro() : nullptr);
    upgrade::ComprobarVersionDatos(arranque);
  };
  e.FCambiarClave = [] { mostrarModal<security::FCambiarClave>(); };
  e.NSeguridad = [] { mostrarModal<security::NSeguridad>(); };
  e.VPermisos = [] { mostrarModal<security::VPermisos>(); };
  // The editor fills its list from the managers table itself.
  e.FNStaticoGestores = [](const QString& caption, const QStringList&) { lookup::MostrarGestores(caption); };
  // The advanced search refreshes the main window's branches after it.
  e.FBAvanzada = [] {
    clients::FBAvanzada ventana;
    ventana.VerDelegaciones = foundation::windowTable().VerDelegaciones;
    ventana.Show(ui::vbModal);
  };
  e.FPropiedades = [] { mostrarModal<preferences::FPropiedades>(); };
  e.FProductos = [] { mostrarProductos(); };
  // The commands the products window borrowed the first bar for.
  e.bTnAction = [previo = e.bTnAction](const QString& ventana, int index, const QString& clave) {
    if (ventana == QLatin1String("fproductos")) {
      if (ui::CommandEntry* btn = ui::CommandStore::shared().find(clave)) productos().bTnAction(index, *btn);
    } else if (previo) {
      previo(ventana, index, clave);
    }
  };
}

void connectProgramWindows() {
  connectFoundationWindows();
  connectMainWindowCommands();
}

void connectAgenda() {
  foundation::WindowTable& v = foundation::windowTable();
  v.ModificarAvisoOutlook = [](const foundation::AvisoOutlook& aviso) { agenda::ModificarAvisoOutlook(aviso); };
  // The record grid deletes the items of one record's date: whichever of its
  // columns they stand for.
  v.ModificarAvisoOutlookOfRecord = [](int modo, int sector, int apartado, const base::Date& hoy,
                                       const base::Variant& fechaColumna, const base::Variant& fecha,
                                       const QString& empresa, const QString& delegacion) {
    foundation::AvisoOutlook aviso;
    aviso.modo = quint8(modo);
    aviso.sector = sector;
    aviso.apartado = quint8(apartado);
    aviso.nuevaFecha = base::Variant(hoy);
    aviso.vencimiento = fechaColumna;
    aviso.nuevaFechaRegistro = fecha;
    aviso.fechaRegistro = fecha;
    aviso.empresa = empresa;
    aviso.delegacion = delegacion;
    agenda::ModificarAvisoOutlook(aviso);
  };
}

void connectClientWindow() {
  foundation::WindowTable& e = foundation::windowTable();
  e.MostrarVCliente = [] { clientwindow::MostrarVCliente(); };
  // One card at a time, deleted when it closes.
  e.MostrarInfoCliente = [] { return clientwindow::MostrarInfoCliente(); };
  // Other windows' forwarding is kept.
  auto otros = e.bTnAction;
  e.bTnAction = [otros](const QString& ventana, int index, const QString& clave) {
    if (ventana == QLatin1String("vcliente"))
      clientwindow::ComandoReenviado(index, clave);
    else if (otros)
      otros(ventana, index, clave);
  };
}

void connectWindows() {
  connectProgramWindows();
  // The calendar and contacts synchronisation, the template wizard and the
  // document window.
  connectAgenda();
  foundation::windowTable().FPlantillas = [] { agenda::MostrarFPlantillas(); };
  connectClientWindow();
}

void connectMainWindow(mainwindow::VPrincipal& vprincipal) {
  vprincipal.ActualizarOutlook = [&vprincipal] {
    agenda::ActualizarOutlook(agenda::Barra{vprincipal.OutlookCheck(), vprincipal.InfoBar});
  };
  foundation::WindowTable& v = foundation::windowTable();
  v.GestDoc = [&vprincipal] { agenda::AbrirGestDoc(vprincipal.RGrid); };
  v.AbrirAgenda = [&vprincipal](const QString& gestor, const base::Date& dia) {
    agenda::AbrirAgenda(gestor, dia, &vprincipal.RGrid);
  };
}

}  // namespace app
