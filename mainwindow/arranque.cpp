// The start-up road, step by step.
#include "mainwindow/arranque.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/ficherodanado.h"
#include "foundation/gestores.h"
#include "foundation/importacioncortada.h"
#include "foundation/mensaje.h"
#include "foundation/mensajes.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "foundation/primercliente.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/windowtable.h"
#include "mainwindow/distribucion.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/favisos.h"
#include "mainwindow/vprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "schema/cutcheck.h"
#include "security/transferencia.h"
#include "security/programa.h"
#include "security/seguridad.h"

#include <memory>

namespace mainwindow {

namespace {

constexpr int kAnchoDefecto = 11955;
constexpr int kAltoDefecto = 8955;
constexpr qint16 kMinutosInicio = 30000;
constexpr int kMensajeSinServidor = 18;
// The security file that cannot be read, named.
constexpr int kMensajeFicheroSeguridad = 130;

QString ficheroInicio() { return foundation::app().RutaPrograma + QStringLiteral("\\Velnaris.ini"); }

bool hayClienteActual() {
  const db::Recordset& rs = foundation::app().RsClientes;
  base::ErrorTrap trap;
  return trap.value([&] { return rs.isOpen() && !rs.BOF() && !rs.EOF(); }, false);
}

bool existe(const QString& ruta) {
  base::ErrorTrap trap;
  return !ruta.isEmpty() && trap.value([&] { return files::fileExists(ruta); }, false);
}

template <class C>
C* control(ui::Form* f, const char* nombre) {
  return f ? dynamic_cast<C*>(f->component(QLatin1String(nombre))) : nullptr;
}

}  // namespace

QString DescriptorCampoBusqueda() {
  const foundation::Perfil& p = foundation::app().Perfil;
  // A descriptor too long to be read (a damaged profile) is no search field;
  // it must not end the start with an untrapped error.
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d != QLatin1String("255") && foundation::readItem(d, 6) == QLatin1String("1")) return d;
  }
  return QString();
}

QString CarpetaDeBase(const QString& rutaBase) {
  const qsizetype p = rutaBase.lastIndexOf(QLatin1Char('\\'));
  return p < 0 ? rutaBase.left(1) : rutaBase.left(p + 1);
}

bool Arranque::saliendo() const { return foundation::app().Saliendo; }

void Arranque::estado(const QString& texto) {
  v_.PasosArranque << QStringLiteral("LAction: ") + texto;
  estado_ = texto;
  esperando_ = false;
  if (auto* l = control<ui::Label>(splash_, "LAction")) l->setCaption(texto);
}

void Arranque::esperaBase(int segundos, int plazo) {
  const QString texto = foundation::EsperandoBase(segundos, plazo);
  v_.PasosArranque << QStringLiteral("Espera: ") + texto;
  esperando_ = true;
  // Painted at once: the wait runs inside the engine, where no event may be
  // let in.
  if (auto* l = control<ui::Label>(splash_, "LAction")) {
    l->setCaption(texto);
    l->Refresh();
  }
}

void Arranque::progreso(int valor) {
  if (esperando_) {  // the wait is over: the road's own status again
    esperando_ = false;
    if (auto* l = control<ui::Label>(splash_, "LAction")) l->setCaption(estado_);
  }
  v_.PasosArranque << QStringLiteral("Bar: %1").arg(valor);
  if (auto* b = control<ui::ProgressBar>(splash_, "Bar")) b->setValue(valor);
}

void Arranque::cerrarSplash() {
  if (splash_) splash_->Unload();
}

void Arranque::terminar() {
  cerrarSplash();
  ui::endProgram();
}

bool Arranque::ejecutar() {
  if (saliendo()) {  // created again while the program closes
    v_.Unload();
    return false;
  }
  hayRegistro_ = LeerConfigInicio();
  MostrarSplash();
  // Every statement of the start-up that finds the database held by another
  // workstation (a schema job, an upgrade, a repair) says so while it waits,
  // up to the connection's timeout.
  struct Aviso {
    db::BusyNotice anterior;
    ~Aviso() { db::setBusyNotice(std::move(anterior)); }
  } aviso{db::setBusyNotice(nullptr)};
  db::setBusyNotice([this, anterior = aviso.anterior](int segundos, int plazo) {
    esperaBase(segundos, plazo);
    if (anterior) anterior(segundos, plazo);
  });
  if (!hayRegistro_) {
    if (!AvisoPrimerosPasos()) return false;
    Barras();
    PrimeraEjecucion();
    return false;
  }
  if (!ComprobarBase()) return false;
  CargarConfiguracion();
  if (saliendo() || !ComprobarBloqueo()) return false;
  Titulo();
  if (!Distribucion() || !ComprobarBaseDeNuevo()) return false;
  AbrirBaseDatos();
  if (!CargarPerfilBase()) return false;
  if (const auto corte = schema::unfinishedCheck(); corte && !corte->running) {
    huboCorte_ = true;
    corteAntes_ = schema::cutCheckNotice(*corte, QString::fromUtf8("Se ha terminado ahora."));
  }
  if (!VersionDatos()) return false;
  FinishCutCheck();
  security::FinishCutTransferAtStart();
  Barras();
  if (!Seguridad()) return false;
  v_.ColocarPaneles();
  MostrarCliente();
  if (!MostrarVentana()) return false;
  PrimerGestor();
  Terminar();
  return !saliendo();
}

bool Arranque::LeerConfigInicio() {
  foundation::AppState& s = foundation::app();
  s.MinutosOutlook = kMinutosInicio;
  v_.Hide();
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

void Arranque::MostrarSplash() {
  base::ErrorTrap trap;
  trap.run([this] {
    if (foundation::windowTable().Intro) splash_ = foundation::windowTable().Intro();
    if (splash_) splash_->Show();
  });
  progreso(10);
}

bool Arranque::AvisoPrimerosPasos() {
  auto aviso = std::make_unique<FAvisos>();
  aviso->Show();
  while (aviso->Loaded() && aviso->BAceptar.Tag() == QLatin1String("0")) ui::waitEvents();
  aviso->BAceptar.setTag(QStringLiteral("1"));  // its unload no longer ends the program
  aviso->Unload();
  return !saliendo();
}

void Arranque::PrimeraEjecucion() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  trap.run([] {
    DondeBase chooser;
    chooser.Show(ui::vbModal);
  });
  s.ConfigInicio.BaseInicio.clear();
  s.ConfigInicio.ReservadoInicio.clear();
  // The chooser closes the program after every change; a chooser left
  // without one (a job that failed) must not lead into a main window that
  // has no database behind it.
  if (!saliendo()) {
    cerrarSplash();
    v_.Unload();
  }
}

bool Arranque::ComprobarBase() {
  const QString& ruta = foundation::app().RutaBase;
  base::ErrorTrap trap;
  if (!ruta.isEmpty() && trap.value([&] { return files::fileExists(ruta); }, false)) return true;
  // The notice tells what is wrong: no such file.
  trap.run([&] { foundation::Mensaje(foundation::kMensajeErrorBase, QString(), trap.failed() ? trap.number() : 53); });
  terminar();  // nothing runs without a database
}

void Arranque::CargarConfiguracion() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  s.CarpetaBase = CarpetaDeBase(s.RutaBase);
  trap.run([] { foundation::CargarPreferencias(0, 0); });
  trap.run([this] {
    if (splash_) foundation::TextosIntro(*splash_);
  });
  trap.run([&] {
    const foundation::TextosCompartidos t = foundation::TextosVPrincipal(s.OffsetIdioma);
    s.TextoSinContacto = t.TextoSinContacto;
    s.TextoProducto = t.TextoProducto;
  });
  Medidas();
}

void Arranque::Medidas() {
  const foundation::PosVentana& pos = foundation::app().PosVentana;
  base::ErrorTrap trap;
  // The stored width decides for both sizes: a width never saved gives the
  // default window.
  trap.run([&] {
    v_.setWidth(pos.AnchoPrincipal == 0 ? kAnchoDefecto : pos.AnchoPrincipal);
    v_.setHeight(pos.AnchoPrincipal == 0 ? kAltoDefecto : pos.AltoPrincipal);
  });
  v_.ColocarSeparadores();
}

bool Arranque::ComprobarBloqueo() {
  estado(QString::fromUtf8("Comprobando si se están realizando tareas de mantenimiento en La Velnaris."));
  progreso(15);
  base::ErrorTrap trap;
  if (trap.value([] { return foundation::BloqueoMantenimiento(false); }, false)) terminar();
  return true;
}

void Arranque::Titulo() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  trap.run([&] { estado(foundation::Texto(2732, s.OffsetIdioma)); });
  progreso(20);
  ui::doEvents();
  trap.run([&] {
    v_.setCaption(foundation::Texto(242, s.OffsetIdioma) + foundation::Texto(243, s.OffsetIdioma) +
                  QStringLiteral(" 5"));
  });
  trap.run([&] { estado(foundation::Texto(2733, s.OffsetIdioma)); });
  progreso(30);
  ui::doEvents();
}

bool Arranque::Distribucion() {
  foundation::AppState& s = foundation::app();
  if (s.CarpetaBase.size() >= s.RutaBase.size()) return true;
  if (saliendo()) return false;
  base::ErrorTrap trap;
  AvisosDistribucion avisos{[this](const QString& t) { estado(t); }, [this](int p) { progreso(p); }};
  const ResultadoDistribucion r = trap.value(
      [&] { return DistribuirPrograma(s.RutaPrograma, s.CarpetaBase, avisos, s.OffsetIdioma); },
      ResultadoDistribucion::Nada);
  if (r == ResultadoDistribucion::Actualizar) {
    trap.run([&] {
      const QString aviso = foundation::Texto(2734, s.OffsetIdioma);
      v_.PasosArranque << QStringLiteral("CambioVer: ") + aviso;
      if (auto* l = control<ui::Label>(splash_, "LAction")) l->setVisible(false);
      if (auto* c = control<ui::Label>(splash_, "CambioVer")) {
        c->setVisible(true);
        c->setCaption(aviso);
      }
    });
    ui::doEvents();
    IniciarActualizador(s.RutaPrograma);
    cerrarSplash();
    v_.Unload();
    s.Saliendo = true;
    return false;
  }
  trap.run([&] { estado(foundation::Texto(2736, s.OffsetIdioma)); });
  ui::doEvents();
  return true;
}

bool Arranque::ComprobarBaseDeNuevo() {
  if (existe(foundation::app().RutaBase)) return true;
  base::ErrorTrap trap;
  trap.run([] { foundation::Mensaje(kMensajeSinServidor); });
  terminar();
}

void Arranque::AbrirBaseDatos() {
  foundation::AppState& s = foundation::app();
  const qsizetype punto = s.RutaBase.indexOf(QLatin1Char('.'));
  const QString raiz = punto < 0 ? QString() : s.RutaBase.left(punto);
  s.CarpetaDocumentos = punto < 0 ? QString() : raiz + QStringLiteral(" Documentos");
  s.CarpetaPlantillas = punto < 0 ? QString() : raiz + QStringLiteral(" Plantillas");
  base::ErrorTrap trap;
  ui::doEvents();
  trap.run([&] { estado(foundation::Texto(2748, s.OffsetIdioma)); });
  trap.run([] { foundation::AbrirBase(false); });
  progreso(45);
  ui::doEvents();
  progreso(50);
  ui::doEvents();
  trap.run([&] { files::makeFolder(s.CarpetaPlantillas); });
  progreso(55);
}

bool Arranque::CargarPerfilBase() {
  base::ErrorTrap trap;
  // A profile file that cannot be used has been reported by name; nothing
  // may run on the empty model that takes its place.
  if (!trap.run([] { foundation::CargarPerfil(foundation::app().CarpetaBase); }) && foundation::app().PerfilDanado)
    ui::endProgram();
  // A change of the design a kill cut is finished or undone as the profile
  // loads: said, as a cut check is.
  if (const QString resueltos = foundation::CambiosResueltos(); !resueltos.isEmpty())
    trap.run([&] { ui::MsgBox(resueltos, ui::vbOKOnly + ui::vbExclamation); });
  if (saliendo()) return false;
  progreso(60);
  return true;
}

bool Arranque::VersionDatos() {
  base::ErrorTrap trap;
  if (foundation::windowTable().ComprobarVersionDatos) trap.run([] { foundation::windowTable().ComprobarVersionDatos(); });
  // An upgrade closes the program once it is done: a cut check it found it
  // said and finished before it said it was complete.
  if (saliendo()) return false;
  progreso(70);
  return true;
}

void Arranque::decirCorteTerminado() {
  if (!huboCorte_ || schema::unfinishedCheck()) return;
  huboCorte_ = false;
  base::ErrorTrap trap;
  trap.run([this] { ui::MsgBox(corteAntes_, ui::vbOKOnly + ui::vbExclamation); });
}

void Arranque::FinishCutCheck() {
  if (saliendo()) return;
  base::ErrorTrap trap;
  trap.run([this] {
    // The job reopens the database for its steps: the client recordset is
    // opened again after it, as after the data upgrade's adaptation.
    if (schema::finishCutCheck([] { EjecutarTrabajo(QStringLiteral("3")); })) {
      foundation::AbrirBase(true);
    } else {
      // The data upgrade ran the check again and finished it: the cut is
      // said all the same, as any start says it.
      decirCorteTerminado();
    }
  });
}

void Arranque::Barras() {
  if (saliendo()) return;
  // The company, branch and search boxes get no outside helper object: it
  // only restyled the boxes, nothing reads anything back from it, and our
  // boxes already draw in the desktop's own style.
  v_.MostrarBarras();
  progreso(75);
}

bool Arranque::Seguridad() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // Only an installation without any security file runs at low security; a
  // file that is there but cannot be used never opens the door, nor does a
  // read that fails on its way.
  bool seguir = false;
  if (!trap.run([&] { seguir = security::LeerCabeceraArranque(); })) {
    base::ErrorTrap aviso;
    aviso.run([] { foundation::Mensaje(kMensajeFicheroSeguridad, security::FicheroSeguridad()); });
  }
  if (!seguir) {
    cerrarSplash();
    ui::endProgram();
  }
  progreso(80);

  const QString nivel = s.GestorEditado.Nombre.value.trimmed();
  // Only the two levels the program writes: anything else is no level at
  // all, and never low security.
  if (nivel != QLatin1String("0") && nivel != QLatin1String("3")) {
    base::ErrorTrap aviso;
    aviso.run([] { foundation::Mensaje(kMensajeFicheroSeguridad, security::FicheroSeguridad()); });
    cerrarSplash();
    ui::endProgram();
  }
  if (nivel != QLatin1String("3")) {
    ui::doEvents();
    estado(QStringLiteral("Inicializando clientes..."));
    trap.run([] { foundation::AbrirBase(true); });
    if (foundation::windowTable().AplicarPermisos) trap.run([] { foundation::windowTable().AplicarPermisos(); });
    v_.ConectarComandos();
    cerrarSplash();
    return !saliendo();
  }

  cerrarSplash();
  s.ConfigInicio.ModoPermisos = QStringLiteral("3");
  // Without a login window nobody can log in: high security stays closed.
  ui::Form* login = nullptr;
  trap.run([&] {
    if (foundation::windowTable().Intro) login = foundation::windowTable().Intro();
    if (login) login->Show(ui::vbModal, &v_);
  });
  if (!login || s.ConfigInicio.ModoPermisos.isEmpty()) {
    v_.Unload();
    return false;
  }
  if (saliendo()) return false;
  v_.ConectarComandos();
  if (s.GestorEditado.CambiarClave != 0) {
    if (foundation::windowTable().FCambiarClave) trap.run([] { foundation::windowTable().FCambiarClave(); });
    if (s.GestorEditado.CambiarClave != 0) {
      v_.Unload();
      return false;
    }
  }
  // At high security the window layout is the manager's own, read by the
  // login: sized before it, the window would never come back as the
  // manager left it, and its closing would save the default over it.
  Medidas();
  return true;
}

void Arranque::MostrarCliente() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  if (hayClienteActual()) {
    trap.run([&] { s.RsClientes.MoveFirst(); });
  } else {
    trap.run([] { foundation::PrimerCliente(); });
    trap.run([] { foundation::AbrirBase(true); });
    ui::MsgBox(QStringLiteral("Se creo un cliente de muestra"));
  }
  v_.MostrarClienteActual();
  QString empresa, delegacion;
  trap.run([&] {
    empresa = base::Nz(s.RsClientes[QStringLiteral("Empresa")].Value()).toString();
    delegacion = base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString();
  });
  foundation::WindowTable& e = foundation::windowTable();
  if (e.VerDelegaciones) trap.run([&] { e.VerDelegaciones(true); });
  if (e.RellenarFichaCliente) trap.run([&] { e.RellenarFichaCliente(empresa, delegacion); });
  if (e.RellenarArbolCliente) trap.run([&] { e.RellenarArbolCliente(true); });
  if (e.CargarCamposBusqueda) trap.run([&] { e.CargarCamposBusqueda(); });
  trap.run([this] { v_.VerApartados(); });
  trap.run([this] { v_.AjustarAnchoApartados(); });
}

bool Arranque::MostrarVentana() {
  if (saliendo()) return false;
  const foundation::Preferencias& p = foundation::app().Preferencias;
  v_.PicInfo.setVisible(true);
  v_.InfoBar.setValue(0);
  v_.setEnabled(true);
  v_.Show();
  if (hayClienteActual() && p.AcOutlook != 0) v_.OutlookCheck().setEnabled(true);
  return true;
}

void Arranque::PrimerGestor() {
  if (saliendo() || !hayClienteActual()) return;
  base::ErrorTrap trap;
  trap.run([] { foundation::AbrirGestores(); });
  const bool vacia = trap.value(
      [] {
        db::Recordset& rs = foundation::app().RsAux;
        return !rs.isOpen() || (rs.BOF() && rs.EOF());
      },
      false);
  if (!vacia) return;
  ui::MsgBox(QStringLiteral("Debe crear al menos un Gestor.\r"
                            "Un gestor puede ser un Comercial,Tecnico,Responsable de cuenta, etc... de su "
                            "organización.\r"
                            "Cada gestor suele tener su identificación como Nombre Apellido"));
  if (foundation::windowTable().FNStaticoGestores)
    trap.run([] { foundation::windowTable().FNStaticoGestores(QStringLiteral("Crear el primer Gestor"), QStringList()); });
}

void Arranque::Terminar() {
  if (saliendo()) return;
  if (foundation::app().Preferencias.Mostrar(1) != 0) v_.setWindowState(ui::vbMaximized);
  v_.TInfo.setEnabled(true);
  // An import that never ended is told once, over the main window.
  base::ErrorTrap trap;
  trap.run([] { foundation::AvisarImportacionCortada(); });
}

}  // namespace mainwindow
