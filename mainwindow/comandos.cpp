// The command dispatcher: every click of the main window's three bars and
// of the pop-ups shown through CmdBar(0) arrives in CmdBar_ButtonClick.
//
// A failure inside a command that has no failure path of its own (a locked
// row, a failed copy, a missing access row) never ends the program: the
// dispatcher traps it and shows its number and description.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/personalizar.h"
#include "foundation/preferencias.h"
#include "foundation/producto.h"
#include "foundation/selecperfil.h"
#include "foundation/textos.h"
#include "foundation/windowtable.h"
#include "mainwindow/dondebase.h"
#include "mainwindow/informativas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/com/clases.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "sectors/ladoregistros.h"
#include "security/programa.h"

namespace mainwindow {

namespace {

constexpr int kMensajeCambioPerfil = 63;
constexpr int kTextoGestor = 241;
// Told after an import whose integrity check did not run or failed; names
// the menu entry and the option that run it later.
const char* const kIntegridadPendiente =
    "No se han podido hacer las Tareas de Integridad de datos. Hágalas más tarde desde \"Gestion de la Base de "
    "Datos\", opción \"Comprobar y reparar Datos\". Estos cambios requieren un reinicio de La Velnaris.";

using Comando = void (*)(VPrincipal&, ui::CommandEntry&, bool&);

// The number is filled in first and the description last, so a %1 or %2 inside the description is
// shown as it stands.
void mostrarError(int numero, const QString& descripcion) {
  ui::MsgBox(QStringLiteral("Error %1: %2").arg(numero).arg(descripcion));
}

// The value of the main search field in the current client row ("" when
// there is none).
QString valorBusqueda(const QString& descriptor) {
  const db::Recordset& rs = foundation::app().RsClientes;
  // The tests run from left to right: the recordset is asked for its position only when it is
  // open, and a field is read only when there is a current row.
  if (descriptor.isEmpty() || !rs.isOpen() || rs.BOF() || rs.EOF()) return QString();
  // Item 10 of the descriptor is the name of the column. Nz comes before toString so that a Null
  // field is dealt with before it is turned into text.
  return base::Nz(rs[foundation::LeerDato(descriptor, 10)].Value()).toString();
}

// The window lives on the stack and is destroyed when Show returns, so this fits only windows
// shown modally.
template <class W>
void mostrarModal() {
  W ventana;
  ventana.Show(ui::vbModal);
}

// Calling an empty std::function throws std::bad_function_call, which the dispatcher's catch of
// base::RuntimeError would not stop. Hooks that may be unset therefore go through here and do
// nothing.
void llamar(const std::function<void()>& f) {
  if (f) f();
}

// Commands of the record side, wired when that side is built.
bool registros(const QString& clave) {
  // False means either that the hook is not wired or that the hook itself said no. The two cases
  // cannot be told apart by the caller.
  return foundation::windowTable().ComandoRegistros && foundation::windowTable().ComandoRegistros(clave);
}

}  // namespace

// --- The table ---------------------------------------------------------------

namespace {

// A row ties a key to what it runs and to a test of whether it can run. Only ConectarComandos asks
// that test; the dispatcher does not, so a command built on an optional hook still has to check
// the hook itself.
struct FilaComando {
  const char* clave;
  Comando comando;
  // Whether the command has what it runs; an entry without stays disabled.
  bool (*disponible)();
};

bool siempre() { return true; }
bool lado(const std::function<void()>& f) { return bool(f); }
bool ladoRegistros() { return bool(foundation::windowTable().ComandoRegistros); }

}  // namespace

// All functions share the signature of Comando so that their addresses fit the table. Only
// cargarPerfil writes to the bool; the others leave it unnamed, and so cannot ask for the close
// that follows a profile change.
struct TablaComandos {
  static void color(VPrincipal& v, ui::CommandEntry&, bool&) { v.CambiarColorFondo(); }
  static void importar(VPrincipal& v, ui::CommandEntry&, bool&) { v.Importar(); }
  static void reportes(VPrincipal& v, ui::CommandEntry&, bool&) { v.Reportes(); }
  static void avanzada(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().FBAvanzada); }
  static void buscar(VPrincipal& v, ui::CommandEntry&, bool&) { v.BuscarCliente(); }
  static void otros(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().BuscarOtrosCampos); }
  static void clave(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().FCambiarClave); }
  static void editar(VPrincipal& v, ui::CommandEntry& b, bool&) { v.EditarCliente(b); }
  static void imprimir(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().ImprimirDatosCliente); }
  static void plantillas(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().FPlantillas); }
  static void nivel(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().NSeguridad); }
  static void permisos(VPrincipal&, ui::CommandEntry&, bool&) {
    // The mode has to be set before the window opens. MHPERMISOS and MHRESETCLAVE both run this
    // function, so both open it in the same mode.
    foundation::app().ConfigInicio.ModoPermisos = QStringLiteral("2");
    llamar(foundation::windowTable().VPermisos);
  }
  static void transferir(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().Transferirg); }
  static void gestores(VPrincipal& v, ui::CommandEntry& b, bool&) { v.Gestores(b); }
  static void base(VPrincipal& v, ui::CommandEntry&, bool&) { v.GestionBase(); }
  static void productos(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().FProductos); }
  static void cargarPerfil(VPrincipal& v, ui::CommandEntry&, bool& cambio) { v.CargarPerfil(cambio); }
  static void exportarPerfil(VPrincipal& v, ui::CommandEntry& b, bool&) { v.ExportarPerfil(b); }
  static void campos(VPrincipal&, ui::CommandEntry&, bool&) {
    foundation::Personalizar ventana;
    ventana.Show(ui::vbModal);
  }
  static void preferencias(VPrincipal&, ui::CommandEntry&, bool&) { llamar(foundation::windowTable().FPropiedades); }
  static void copia(VPrincipal&, ui::CommandEntry&, bool&) { mostrarModal<FBkup>(); }
  static void manuales(VPrincipal&, ui::CommandEntry&, bool&) {
    AbrirPaginaWeb(QString::fromUtf8(foundation::kPaginaManuales));
  }
  static void acercaDe(VPrincipal&, ui::CommandEntry&, bool&) { mostrarModal<Info1>(); }
  static void opinion(VPrincipal& v, ui::CommandEntry&, bool&) {
    mostrarModal<Opinion>();
    // Runs after the modal window has closed and puts the activity view back in the main window.
    v.VistaActividad();
  }
  // Passes on the key of the clicked entry, so one function serves every record command.
  // ConectarComandos also compares against its address to recognise those rows.
  static void registro(VPrincipal&, ui::CommandEntry& b, bool&) { registros(b.Key()); }
};

namespace {

using T = TablaComandos;

// In dispatch order; the first exact (case-sensitive) match runs.
const FilaComando kComandos[] = {
    {"CAMBIARCOLORFONDOGRID", T::color, siempre},
    {"MHIMPORTAR", T::importar, siempre},
    {"REPORTES", T::reportes, siempre},
    {"BAVANZADA", T::avanzada, [] { return lado(foundation::windowTable().FBAvanzada); }},
    {"CBPB", T::buscar, [] { return lado(foundation::windowTable().BCliente); }},
    {"IBA", T::otros, [] { return lado(foundation::windowTable().BuscarOtrosCampos); }},
    {"MUCLAVE", T::clave, [] { return lado(foundation::windowTable().FCambiarClave); }},
    {"MCEDITAR", T::editar, [] { return lado(foundation::windowTable().MostrarVCliente); }},
    {"MCIMPRIMIR", T::imprimir, [] { return lado(foundation::windowTable().ImprimirDatosCliente); }},
    {"MHPLANTILLAS", T::plantillas, [] { return lado(foundation::windowTable().FPlantillas); }},
    {"MHNIVELSEGURIDAD", T::nivel, [] { return lado(foundation::windowTable().NSeguridad); }},
    {"MHPERMISOS", T::permisos, [] { return lado(foundation::windowTable().VPermisos); }},
    {"MHRESETCLAVE", T::permisos, [] { return lado(foundation::windowTable().VPermisos); }},
    {"MHTRANSFERIR", T::transferir, [] { return lado(foundation::windowTable().Transferirg); }},
    {"MHGESTORES", T::gestores, [] { return bool(foundation::windowTable().FNStaticoGestores); }},
    {"MHGESTIONBASE", T::base, siempre},
    {"MHPRODUCTOS", T::productos, [] { return lado(foundation::windowTable().FProductos); }},
    {"MHAPERFIL", T::cargarPerfil, siempre},
    {"MHAEXPORTAR", T::exportarPerfil, siempre},
    {"MHACAMPOS", T::campos, siempre},
    {"MHPREFERENCIAS", T::preferencias, [] { return lado(foundation::windowTable().FPropiedades); }},
    {"MABACKUP", T::copia, siempre},
    {"MAMANUALES", T::manuales, siempre},
    {"MAACERCADE", T::acercaDe, siempre},
    {"MAOPINION", T::opinion, siempre},
    {"ANADIRSECPEST", T::registro, ladoRegistros},
    {"ANADIRPEST", T::registro, ladoRegistros},
    {"BORRARSECPEST", T::registro, ladoRegistros},
    {"VERAVISOENAGENDA", T::registro, ladoRegistros},
    {"PROPIEDADESSECPEST", T::registro, ladoRegistros},
    {"GUARDARCOLUMNA", T::registro, ladoRegistros},
    {"ANADIRCOLUMNA", T::registro, ladoRegistros},
    {"BORRARCOLUMNA", T::registro, ladoRegistros},
    {"PROPIEDADESCOLUMNA", T::registro, ladoRegistros},
    {"AGENDA", T::registro, ladoRegistros},
    {"COPIARSELECCION", T::registro, ladoRegistros},
    {"BORRARSELECCION", T::registro, ladoRegistros},
    {"NUEVAENTRADA", T::registro, ladoRegistros},
    {"FINACCION", T::registro, ladoRegistros},
};

// The windows that may borrow the first bar for a pop-up.
const char* const kPrestatarios[] = {"vcliente", "eregistros", "fproductos"};

}  // namespace

// A click takes one of two ways. If the first bar carries a tag, a window has borrowed it and gets
// the key; otherwise the key goes to the main window's own table through comando.
void VPrincipal::CmdBar_ButtonClick(int Index, ui::CommandEntry& Btn) {
  bool cambioPerfil = false;
  // Taken as a copy, so the name stays valid even if the handler changes the tag of the bar while
  // it runs.
  const QString prestada = CmdBar.exists(0) ? CmdBar(0).Tag() : QString();
  if (!prestada.isEmpty()) {
    // Only the listed names are served. A tag with another name runs nothing and does not fall
    // back to the main window's own commands.
    for (const char* ventana : kPrestatarios)
      if (prestada == QLatin1String(ventana)) {
        if (foundation::windowTable().bTnAction) foundation::windowTable().bTnAction(prestada, Index, Btn.Key());
        break;
      }
  } else {
    comando(Btn.Key(), Btn, cambioPerfil);
  }
  // The loan lasts for one click: the tag is emptied after either way, or the next click would
  // still go to the borrower. The bar is asked for again because a command such as Importar may
  // have unloaded the window meanwhile.
  base::ErrorTrap trap;
  trap.run([this] {
    if (CmdBar.exists(0)) CmdBar(0).setTag(QString());
  });
  // The close comes last, when the command has returned and the bar is no longer needed. It is
  // skipped when the program is already on its way out.
  if (cambioPerfil && !foundation::app().Saliendo) Unload();
}

// A key with no row does nothing. That is the case for heads such as MUSUARIO, which only drop
// down a bar.
void VPrincipal::comando(const QString& clave, ui::CommandEntry& btn, bool& cambioPerfil) {
  for (const FilaComando& f : kComandos) {
    if (clave != QLatin1String(f.clave)) continue;
    // The logged-in manager's rights are asked again here: a disabled entry
    // is not the only thing between a manager and a command he may not use.
    if (!security::ComprobarDerecho(security::PuedeUsarComando(clave))) return;
    // Only base::RuntimeError is caught here; any other exception passes through to the caller.
    try {
      f.comando(*this, btn, cambioPerfil);
    } catch (const base::RuntimeError& e) {
      mostrarError(e.number(), e.description());
    }
    // The search ends at the first match, whether the command worked or failed.
    return;
  }
}

// It only disables and never enables, so the hooks and the record side must be wired before it
// runs. The entries must be in the store too, because a key that find does not know is passed over
// silently.
void VPrincipal::ConectarComandos() {
  ui::CommandStore& store = ui::CommandStore::shared();
  // Record rows need two answers: the hook must be wired and registros_ must accept the key. The
  // order matters, as registros_ is asked only for those rows and only once the hook is known to
  // exist. A row with siempre, such as MHIMPORTAR, is never disabled here.
  for (const FilaComando& f : kComandos)
    if (!f.disponible() || (f.comando == T::registro && !registros_->ComandoDisponible(QLatin1String(f.clave))))
      if (ui::CommandEntry* e = store.find(QLatin1String(f.clave))) e->setEnabled(false);
}

void VPrincipal::CmdBar_NewInstance(int, ui::CommandBar*& Instance) {
  // The new bar takes the index after the highest one: with an upper bound of 2 it becomes 3.
  ui::CommandBar& b = CmdBar.load(CmdBar.UBound() + 1);
  b.setAlign(ui::vbAlignNone);
  // Clicks of the new bar join the same dispatcher under their own index. The handler captures
  // this window, so the bar must not outlive it.
  b.ButtonClick = [this](int i, ui::CommandEntry& e) { CmdBar_ButtonClick(i, e); };
  Instance = &b;
}

// --- Commands with logic of their own -------------------------------------------

void VPrincipal::GestionBase() {
  foundation::AppState& s = foundation::app();
  if (s.ModoPersonalizar) {
    ui::MsgBox(QString::fromUtf8(
        "En modo personalizar `La Velnaris´ no es posible hacer tareas de mantenimiento de la Base de Datos"));
    return;
  }
  // The company and the branch of the current row are noted before the chooser opens, to see
  // afterwards whether the data changed. If they cannot be read, the texts stay empty and the
  // command goes on.
  base::ErrorTrap trap;
  QString empresa, delegacion;
  trap.run([&] {
    empresa = base::Nz(s.RsClientes[QStringLiteral("Empresa")].Value()).toString();
    delegacion = base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString();
  });
  {
    DondeBase chooser;
    chooser.Show(ui::vbModal);
  }
  // The chooser may itself have started the exit, and then neither the message nor a second Unload
  // is wanted.
  if (s.Saliendo) return;
  // Clears a failure left over from the first reading, so that the second one starts afresh.
  trap.clear();
  // A row that cannot be read any more counts as changed, because the fallback is false. If
  // company and branch read the same as before, the program stays open; if either differs, it
  // closes.
  const bool mismo = trap.value(
      [&] {
        return base::Nz(s.RsClientes[QStringLiteral("Empresa")].Value()).toString() == empresa &&
               base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString() == delegacion;
      },
      false);
  if (mismo) return;
  ui::MsgBox(QStringLiteral("Es necesario cerrar La Velnaris tras esta tarea, para posteriormente seguir con normalidad"));
  Unload();
}

void VPrincipal::CargarPerfil(bool& cambioPerfil) {
  foundation::Mensaje(kMensajeCambioPerfil);
  foundation::SelecPerfil& selector = foundation::selecPerfil();
  selector.Load();
  // The tag must be read before Unload. The window is not closed here: the flag goes back to
  // CmdBar_ButtonClick, which closes it after releasing the bar.
  if (selector.Tag() == QLatin1String("1")) cambioPerfil = true;
  selector.Unload();
}

void VPrincipal::ExportarPerfil(ui::CommandEntry& btn) {
  foundation::AppState& s = foundation::app();
  // The tag is "1" while the selector is loaded for an export and is emptied again at the end. It
  // therefore has to be set before Load.
  btn.setTag(QStringLiteral("1"));
  foundation::SelecPerfil& selector = foundation::selecPerfil();
  selector.Load();
  base::ErrorTrap trap;
  // A failure here is ignored on purpose of the trap: the export goes on from whatever folder is
  // current.
  trap.run([&] { files::setCurrentFolder(s.RutaPrograma); });
  // Copied out before the selector is unloaded. An empty name means there is nothing to export,
  // and only the clean-up below runs.
  const QString destino = selector.BPerfil.FileName;
  if (!destino.isEmpty()) {
    // A copy that fails is told and changes nothing else. The live profile
    // is kept read-only; the exported copy is the user's and stays writable,
    // and a copy the user chose to replace is replaced.
    const bool copiado = trap.run([&] {
      // Overwriting a read-only file would fail, so the attributes of an existing target are reset
      // before the copy.
      if (files::fileExists(destino)) files::setAttributes(destino, files::Normal);
      files::copyFile(s.CarpetaBase + QStringLiteral("PerfilReal.pfl"), destino);
      files::setAttributes(destino, files::Normal);
    });
    if (!copiado) mostrarError(trap.number(), trap.description());
  }
  btn.setTag(QString());
  selector.Unload();
}

void VPrincipal::Importar() {
  foundation::AppState& s = foundation::app();
  std::unique_ptr<com::ImportV5> importacion;
  try {
    // Without the import object nothing has been touched yet, so this is the one failure that
    // leaves the program open.
    importacion = com::CreateObject<com::ImportV5>(QLatin1String(com::ImportV5::kClassId));
  } catch (const base::RuntimeError& e) {
    ui::MsgBox(QStringLiteral("No es posible iniciar la importación de datos: ") + e.description() +
               QStringLiteral("   ") + QString::number(e.number()));
    return;
  }
  // Both values are handed over as local copies, so nothing done to them during the import reaches
  // the application state.
  base::Variant ruta(s.RutaBase);
  quint8 codigo = s.PreferenciasBase.CodigoCliente;
  QString gestor = foundation::GestorClienteNuevo();
  // The manager for new clients has to be given before Ver, which runs the import.
  importacion->GestorClientesNuevos(gestor);
  // A wizard that failed may have imported part of the data: it is told,
  // and the integrity check still runs.
  try {
    importacion->Ver(ruta, codigo);
  } catch (const base::RuntimeError& e) {
    ui::MsgBox(QStringLiteral("La importación de datos no ha terminado: ") + e.description() +
               QStringLiteral("   ") + QString::number(e.number()));
  }
  // The program ends either way: what the wizard imported needs a restart.
  // A check refused (another workstation holds the maintenance lock) or
  // failed is not told as done, and the user learns where to run it later.
  if (EjecutarTrabajo(QStringLiteral("3")))
    ui::MsgBox(QStringLiteral(
        "Tareas de Integridad de datos completadas.Estos cambios requieren un reinicio de La Velnaris."));
  else
    ui::MsgBox(QString::fromUtf8(kIntegridadPendiente));
  // Released by hand, because otherwise the object would live until the end of the function and so
  // outlast the unloading of the window.
  importacion.reset();
  Unload();
}

void VPrincipal::Reportes() {
  foundation::AppState& s = foundation::app();
  std::unique_ptr<com::VelRep> informes;
  try {
    informes = com::CreateObject<com::VelRep>(QLatin1String(com::VelRep::kClassId));
  } catch (const base::RuntimeError& e) {
    ui::MsgBox(e.description() + QStringLiteral("   ") + QString::number(e.number()));
    return;
  }
  base::ErrorTrap trap;
  const foundation::Perfil& p = s.Perfil;
  for (int sector = 0; sector < p.NumSectores; ++sector) {
    // Item 3 of the sector's descriptor is its number of tabs. If it cannot be read it counts as 0
    // and the sector is skipped.
    const int pestanas = trap.value([&] { return int(base::Val(foundation::LeerDato(p.DefSectores(sector), 3))); }, 0);
    for (int t = 0; t < pestanas; ++t) {
      // Each tab is trapped on its own, so one that fails does not keep the others from being
      // passed on.
      trap.run([&] {
        // The rights lie in one flat list with eleven sectors for each tab: sector 2 of tab 3 is
        // at 2 + 11 * 3 = 35. A sector number above 10 would run into the entries of the next tab.
        base::Variant valor(int(s.GestorActual.AccesoApartados.at(sector + 11 * t)));
        base::Variant sec(sector);
        quint8 pest = quint8(t);
        informes->GetSeg(valor, sec, pest);
      });
    }
  }
  // These steps are trapped as one: if any value cannot be had, ConectorVelnaris is not called,
  // though the start further down is still tried.
  trap.run([&] {
    quint8 nivel = quint8(base::Val(s.CabeceraSeguridad.Nombre.value));
    QString gestor = s.GestorActual.Nombre.value.trimmed();
    // A manager name of "0" is replaced by the manager set in the preferences.
    if (gestor == QLatin1String("0")) gestor = s.Preferencias.GestorOrdenador;
    // Cuts the folder off the front of the path, which must begin with it. A folder of 9
    // characters and a path of 17 leave the last 8, the file name.
    QString nombre = s.RutaBase.right(s.RutaBase.size() - s.CarpetaBase.size());
    QString carpeta = s.CarpetaBase;
    bool admin = s.GestorActual.PermAdmin != 0;
    base::Variant programa(s.RutaPrograma);
    informes->ConectorVelnaris(nivel, gestor, nombre, carpeta, admin, programa);
  });
  trap.clear();
  // A failure and a plain refusal both end as false, so the user gets the same message for either.
  const bool empezado = trap.value([&] { return informes->IniciarInforme(); }, false);
  if (!empezado) ui::MsgBox(QStringLiteral("Hay un problema para iniciar el sistema de reportes"));
}

void VPrincipal::Gestores(const ui::CommandEntry& btn) {
  // Tested first so that the managers' recordset is not opened when there is no window to fill.
  if (!foundation::windowTable().FNStaticoGestores) return;
  foundation::AbrirGestores();
  QStringList nombres;
  base::ErrorTrap trap;
  // If the reading breaks off half way, the names gathered so far are kept and the window still
  // opens with them.
  trap.run([&] {
    db::Recordset& rs = foundation::app().RsAux;
    for (rs.MoveFirst(); !rs.EOF(); rs.MoveNext())
      nombres << base::Nz(rs[QStringLiteral("Gestor")].Value()).toString();
  });
  // The caption of the clicked entry goes along with the names.
  foundation::windowTable().FNStaticoGestores(btn.Caption(), nombres);
}

void VPrincipal::EditarCliente(ui::CommandEntry& btn) {
  llamar(foundation::windowTable().MostrarVCliente);
  foundation::AppState& s = foundation::app();
  // Read only after the client window's hook has returned, so a tag set meanwhile is the one that
  // counts.
  const QString tag = btn.Tag();
  // The move has to come before the search box is refilled, or the box would show the value of the
  // earlier row.
  if (tag == QLatin1String("1")) s.RsClientes.MoveFirst();
  C_.setText(valorBusqueda(C_.Tag()));
  if (tag == QLatin1String("1") || tag == QLatin1String("2")) {
    // Tag "1" passes true and tag "2" passes false. Any other tag skips the branches altogether.
    if (foundation::windowTable().VerDelegaciones) foundation::windowTable().VerDelegaciones(tag == QLatin1String("1"));
    // Reset so that the next use of the entry does not move to the first row or show the branches
    // again.
    btn.setTag(QStringLiteral("0"));
  }
  llamar(foundation::windowTable().CargarCamposBusqueda);
  AcTree(255);
}

void VPrincipal::BuscarCliente() {
  const foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  TerminarAviso();  // the search is for the box's own text, never the prompt's
  // The timer is switched on only if the preference is 0 and the box still holds the current
  // client's own value. A value that cannot be read counts as different.
  if (s.Preferencias.Mostrar(0) == 0 &&
      trap.value([this] { return C_.Text() == valorBusqueda(C_.Tag()); }, false))
    TInfo.setEnabled(true);
  // The search runs in every case; the test above only decides about TInfo.
  llamar(foundation::windowTable().BCliente);
}

void VPrincipal::CambiarColorFondo() {
  base::ErrorTrap trap;
  trap.run([this] {
    // With CancelError set, closing the dialog with Cancel raises an error. The trap takes it and
    // the rest of the block is skipped, so no colour is saved and nothing is redrawn.
    ColorFondo.CancelError = true;
    ColorFondo.ShowColor();
    foundation::AppState& s = foundation::app();
    // The colour goes into the preferences before they are saved, and the views are refilled only
    // after that. If saving fails, the refills are skipped as well.
    s.Preferencias.ColorSeleccion = base::Variant(qint32(ColorFondo.Color));
    foundation::GuardarPreferencias(foundation::kGuardarPersonal);
    if (foundation::windowTable().RellenarFichaCliente)
      foundation::windowTable().RellenarFichaCliente(base::Nz(s.RsClientes[QStringLiteral("Empresa")].Value()).toString(),
                                     base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString());
    if (foundation::windowTable().RellenarArbolCliente) foundation::windowTable().RellenarArbolCliente(true);
    VerApartados();
  });
}

void VPrincipal::VistaActividad() {
  base::ErrorTrap trap;
  VerApartados();
  // A missing picture is no reason to stop: the failure is trapped and the panels are still
  // switched.
  trap.run([this] { PicInfo.setPicture(IList2.ListImages(30)); });
  // The grid gives way to the tree. Either panel may be absent, so each pointer is tested before
  // use.
  if (paneles_.RGrid) paneles_.RGrid->setVisible(false);
  AcTree(255);
  if (paneles_.Tree) paneles_.Tree->setVisible(true);
}

}  // namespace mainwindow
