// The start-up road, step by step.
#include "mainwindow/arranque.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/descriptores.h"
#include "foundation/ficherodanado.h"
#include "foundation/mensaje.h"
#include "foundation/mensajes.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "foundation/textos.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"

namespace mainwindow {

namespace {

constexpr int kAnchoDefecto = 11955;
constexpr int kAltoDefecto = 8955;
constexpr qint16 kMinutosInicio = 30000;

QString ficheroInicio() { return foundation::app().RutaPrograma + QStringLiteral("\\Velnaris.ini"); }

bool hayClienteActual() {
  const db::Recordset& rs = foundation::app().RsClientes;
  base::ErrorTrap trap;
  return trap.value([&] { return rs.isOpen() && !rs.BOF() && !rs.EOF(); }, false);
}

}  // namespace

QString DescriptorCampoBusqueda() {
  const foundation::Perfil& p = foundation::app().Perfil;
  // A descriptor too long to be read (a damaged profile) is no search field;
  // it must not end the start with an untrapped error.
  base::ErrorTrap trap;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d != QLatin1String("255") &&
        trap.value([&] { return foundation::LeerDato(d, 6); }, QString()) == QLatin1String("1"))
      return d;
  }
  return QString();
}

QString CarpetaDeBase(const QString& rutaBase) {
  const qsizetype p = rutaBase.lastIndexOf(QLatin1Char('\\'));
  return p < 0 ? rutaBase.left(1) : rutaBase.left(p + 1);
}

bool Arranque::saliendo() const { return foundation::app().Saliendo; }

bool Arranque::ejecutar() {
  if (saliendo()) {  // created again while the program closes
    v_.Unload();
    return false;
  }
  if (!LeerConfigInicio()) {
    PrimeraEjecucion();
    return false;
  }
  if (!ComprobarBase()) return false;
  CargarConfiguracion();
  if (saliendo() || !ComprobarBloqueo()) return false;
  AbrirBaseDatos();
  if (!CargarPerfilBase()) return false;
  CampoBusqueda();
  AbrirClientes();
  if (saliendo()) return false;
  MostrarCliente();
  PrepararVentana();
  return !saliendo();
}

bool Arranque::LeerConfigInicio() {
  foundation::AppState& s = foundation::app();
  s.MinutosOutlook = kMinutosInicio;
  if (s.RutaPrograma.isEmpty()) s.RutaPrograma = files::currentFolder();
  s.ConfigInicio.ModoPermisos.clear();
  s.ConfigInicio.ModoRemoto = 0;
  if (!files::fileExists(ficheroInicio())) return false;
  // A start-up record that cannot be used is reported by name; the chooser
  // then asks for the database as on a first start.
  if (!foundation::LeerAjustes(ficheroInicio(), s.ConfigInicio)) return false;
  s.RutaBase = s.ConfigInicio.BaseInicio;
  return true;
}

void Arranque::PrimeraEjecucion() {
  foundation::AppState& s = foundation::app();
  {
    DondeBase chooser;
    chooser.Show(ui::vbModal);
  }
  s.ConfigInicio.BaseInicio.clear();
  s.ConfigInicio.ReservadoInicio.clear();
  // The chooser closes the program after every change; a chooser left
  // without one (a job that failed) must not lead into a main window that
  // has no database behind it.
  if (!saliendo()) v_.Unload();
}

bool Arranque::ComprobarBase() {
  const QString& ruta = foundation::app().RutaBase;
  base::ErrorTrap trap;
  if (!ruta.isEmpty() && trap.value([&] { return files::fileExists(ruta); }, false)) return true;
  // The notice tells what is wrong: no such file.
  foundation::Mensaje(foundation::kMensajeErrorBase, QString(), trap.failed() ? trap.number() : 53);
  ui::endProgram();  // the notice ends the program; nothing runs without a database
}

void Arranque::CargarConfiguracion() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  s.CarpetaBase = CarpetaDeBase(s.RutaBase);
  trap.run([] { foundation::CargarPreferencias(0, 0); });
  trap.run([&] {
    const foundation::TextosCompartidos t = foundation::TextosVPrincipal(s.OffsetIdioma);
    s.TextoSinContacto = t.TextoSinContacto;
    s.TextoProducto = t.TextoProducto;
  });

  // The stored width decides for both sizes: a width never saved gives the
  // default window.
  const foundation::PosVentana& pos = s.PosVentana;
  if (pos.AnchoPrincipal == 0) {
    v_.setWidth(kAnchoDefecto);
    v_.setHeight(kAltoDefecto);
  } else {
    v_.setWidth(pos.AnchoPrincipal);
    v_.setHeight(pos.AltoPrincipal);
  }
  trap.run([&] {
    v_.setCaption(foundation::Texto(242, s.OffsetIdioma) + foundation::Texto(243, s.OffsetIdioma) +
                  QStringLiteral(" 5"));
  });
}

bool Arranque::ComprobarBloqueo() {
  base::ErrorTrap trap;
  if (!trap.value([] { return foundation::BloqueoMantenimiento(false); }, false)) return true;
  ui::endProgram();
}

void Arranque::AbrirBaseDatos() {
  foundation::AppState& s = foundation::app();
  const qsizetype punto = s.RutaBase.indexOf(QLatin1Char('.'));
  const QString raiz = punto < 0 ? QString() : s.RutaBase.left(punto);
  s.CarpetaDocumentos = punto < 0 ? QString() : raiz + QStringLiteral(" Documentos");
  s.CarpetaPlantillas = punto < 0 ? QString() : raiz + QStringLiteral(" Plantillas");
  base::ErrorTrap trap;
  trap.run([] { foundation::AbrirBase(false); });
}

bool Arranque::CargarPerfilBase() {
  base::ErrorTrap trap;
  // A profile file that cannot be used has been reported by name; nothing
  // may run on the empty model that takes its place.
  if (!trap.run([] { foundation::CargarPerfil(foundation::app().CarpetaBase); }) && foundation::app().PerfilDanado)
    ui::endProgram();
  return !saliendo();
}

void Arranque::CampoBusqueda() { v_.C().setTag(DescriptorCampoBusqueda()); }

void Arranque::AbrirClientes() {
  base::ErrorTrap trap;
  trap.run([] { foundation::AbrirBase(true); });
}

void Arranque::MostrarCliente() {
  if (hayClienteActual()) {
    base::ErrorTrap trap;
    trap.run([] { foundation::app().RsClientes.MoveFirst(); });
  }
  v_.MostrarClienteActual();
}

void Arranque::PrepararVentana() {
  const foundation::Preferencias& p = foundation::app().Preferencias;
  v_.OutlookCheck().setEnabled(hayClienteActual() && p.AcOutlook != 0);
  if (p.Mostrar(1) != 0) v_.setWindowState(ui::vbMaximized);
}

}  // namespace mainwindow
