// The program velnaris: the shared state, the slots of the windows that the
// foundation opens, and the main window, whose load is the start-up. The
// program folder is the current folder when the program starts.
#include "agenda/conectar.h"
#include "agenda/fagenda.h"
#include "agenda/fplantillas.h"
#include "agenda/gestdoc.h"
#include "agenda/sincronizar.h"
#include "clientwindow/infocliente.h"
#include "clientwindow/vcliente.h"
#include "foundation/appstate.h"
#include "foundation/ventanasposteriores.h"
#include "mainwindow/enlaces.h"
#include "mainwindow/ventanas.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/heap.h"
#include "platform/base/numerico.h"
#include "platform/com/factory.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "sectors/ventanasgrid.h"

#include <QApplication>
#include <QDir>

namespace {

// The client window: the main window's MCEDITAR and the info card's button
// open it; the pop-ups it shows on the main window's first bar come back to
// it through the dispatcher. Other windows' forwarding is kept.
void conectarVentanaCliente() {
  mainwindow::EnlacesPrincipal& e = mainwindow::enlaces();
  e.VCliente = [] { clientwindow::MostrarVCliente(); };
  clientwindow::InfoCliente::AbrirVCliente() = [] { clientwindow::MostrarVCliente(); };
  // One card at a time, deleted when it closes.
  foundation::ventanasPosteriores().MostrarInfoCliente = [] { return clientwindow::MostrarInfoCliente(); };
  auto otros = e.bTnAction;
  e.bTnAction = [otros](const QString& ventana, int index, const QString& clave) {
    if (ventana == QLatin1String("vcliente"))
      clientwindow::ComandoReenviado(index, clave);
    else if (otros)
      otros(ventana, index, clave);
  };
}

}  // namespace

int main(int argc, char** argv) {
  base::keepHeapTop();
  QApplication qapp(argc, argv);
  // Qt took the desktop's locale for the C library: files keep the C one's numbers.
  base::useCNumericLocale();
  QApplication::setApplicationName(QStringLiteral("Velnaris"));
  ui::loadSpanishTranslations();

  // The program owns its shared state: it goes (the database and its
  // recordsets closed) before the program's static objects do.
  foundation::ScopedAppState estado;
  foundation::AppState& s = *estado;
  s.RutaPrograma = files::currentFolder();
  // The outside classes are registered in the program folder; file dialogs
  // may move the current folder later.
  com::setProgramFolder(QDir::currentPath());
  mainwindow::ConectarVentanasPosteriores();
  // The calendar and contacts synchronisation, the template wizard and the
  // document window.
  agenda::ConectarAgenda();
  mainwindow::enlaces().FPlantillas = [] { agenda::MostrarFPlantillas(); };
  conectarVentanaCliente();

  mainwindow::VPrincipal vprincipal;
  vprincipal.ActualizarOutlook = [&vprincipal] {
    agenda::ActualizarOutlook(agenda::Barra{vprincipal.OutlookCheck(), vprincipal.InfoBar});
  };
  sectors::ventanasGrid().GestDoc = [&vprincipal] { agenda::AbrirGestDoc(vprincipal.RGrid); };
  sectors::ventanasGrid().AbrirAgenda = [&vprincipal](const QString& gestor, const base::Date& dia) {
    agenda::AbrirAgenda(gestor, dia, &vprincipal.RGrid);
  };
  return ui::run([&] { vprincipal.Show(); });
}
