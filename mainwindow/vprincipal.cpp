// The main window: start-up, shut-down, the Outlook timer and the commands
// of its menu.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/personalizar.h"
#include "foundation/preferencias.h"
#include "foundation/selecperfil.h"
#include "mainwindow/arranque.h"
#include "mainwindow/dondebase.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"

#include <algorithm>

namespace mainwindow {

namespace {

constexpr int kMensajeCambioPerfil = 63;

// The windows the closing handler unloads, in this order; any other window
// still loaded goes after them.
const char* const kOrdenCierre[] = {
    "Intro",        "Opinion",  "FPropiedades", "FProductos", "AvisoBorrar", "AvisoErrorBase", "DondeBase",
    "ERegistros",   "FAgenda",  "FAvisos",      "FBAvanzada", "FBkup",       "FCambiarClave",  "FDBCheck",
    "FGestores",    "FNStatico", "FPlantillas", "Info1",      "InfoCliente", "ModRegAgenda",   "ModRelacion",
    "NArbol",       "NCampo",   "NColumna",     "NSeguridad", "Personalizar", "SelecPerfil",   "Transferirg",
    "VCliente",     "VPermisos",
};

QString campoDeBusqueda(const QString& descriptor) {
  return descriptor.isEmpty() ? QString() : foundation::LeerDato(descriptor, 10);
}

}  // namespace

VPrincipal::VPrincipal() : Form("VPrincipal") {
  setCaption(QStringLiteral("La Velnaris"));
  setBorderStyle(ui::vbSizable);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 11955, 8955);

  BHerramientas.Move(60, 60, 1500, 345);
  BHerramientas.setCaption(QStringLiteral("Herramientas"));
  MENUHERRAMIENTAS.setCaption(QStringLiteral("Herramientas"));
  MHGESTIONBASE.setCaption(QStringLiteral("Gestion de la Base de Datos"));
  SEP1.setCaption(QStringLiteral("-"));
  MHAPERFIL.setCaption(QStringLiteral("Cargar Perfil"));
  MHAEXPORTAR.setCaption(QStringLiteral("Exportar Perfil"));
  MHACAMPOS.setCaption(QStringLiteral("Adaptar Campos"));

  FichaCliente.setCaption(QStringLiteral("Cliente"));
  LC.setCaption(QStringLiteral("Empresa"));
  LC.setFontBold(true);
  C_.setLocked(true);
  LDelegacion.setWordWrap(false);
  VerMucho_.setVisible(false);
  LEmpresa_.setVisible(false);
  colocar();

  OutlookCheck_.setInterval(60000);
  OutlookCheck_.setTag(QStringLiteral("0"));

  OutlookCheck_.TimerEvent = [this] { OutlookCheck_Timer(); };
  BHerramientas.Click = [this] { BHerramientas_Click(); };
  for (ui::Menu* m : MENUHERRAMIENTAS.entries()) {
    if (m->isSeparator()) continue;
    const QString clave = m->Name();
    m->Click = [this, clave] { Comando(clave); };
  }

  foundation::app().VPrincipal = this;
}

VPrincipal::~VPrincipal() {
  foundation::AppState& s = foundation::app();
  if (s.VPrincipal == this) s.VPrincipal = nullptr;
}

void VPrincipal::colocar() {
  const int ancho = std::max(Width() - 240, 3000);
  FichaCliente.Move(120, 525, ancho, 1095);
  LC.Move(180, 300, 1500, 255);
  C_.Move(1740, 255, std::min(4200, ancho - 1860), 315);
  LDelegacion.Move(1740, 660, std::min(4200, ancho - 1860), 255);
}

void VPrincipal::Form_Resize() { colocar(); }

void VPrincipal::Form_Load() {
  Arranque arranque(*this);
  arranque.ejecutar();
}

void VPrincipal::Form_Unload(int&) {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  if (WindowState() == ui::vbNormal && Visible()) {
    foundation::PosVentana& pos = s.PosVentana;
    if ((Width() != pos.AnchoPrincipal || Height() != pos.AltoPrincipal) && !s.RutaPrograma.isEmpty()) {
      // The record holds 16-bit sizes: a larger window keeps the largest.
      pos.AnchoPrincipal = qint16(std::min(Width(), 32767));
      pos.AltoPrincipal = qint16(std::min(Height(), 32767));
      trap.run([] { foundation::GuardarPreferencias(foundation::kGuardarPosiciones); });
    }
  }
  Hide();
  for (const char* nombre : kOrdenCierre)
    if (ui::Form* f = ui::findForm(QLatin1String(nombre))) f->Unload();
  for (ui::Form* f : ui::Forms())
    if (f != this) f->Unload();
  s.Saliendo = true;
}

void VPrincipal::OutlookCheck_Timer() {
  foundation::AppState& s = foundation::app();
  OutlookCheck_.setInterval(60000);
  if (s.Preferencias.AcOutlook == 0 || s.ModoPersonalizar) return;
  base::ErrorTrap trap;
  // AcCada read as a number and rounded; a value past the 16-bit range
  // leaves the count as it is.
  const qint16 m = trap.value([&] { return base::CInt(base::Variant(base::Val(s.Preferencias.AcCada))); },
                              s.MinutosOutlook);
  if (m < s.MinutosOutlook) s.MinutosOutlook = m;
  if (s.MinutosOutlook < 0)
    s.MinutosOutlook = m;
  else
    --s.MinutosOutlook;
  if (s.Preferencias.AcOutlook == 1 && s.MinutosOutlook <= 0 && OutlookCheck_.Tag() == QLatin1String("0")) {
    OutlookCheck_.setTag(QStringLiteral("1"));
    if (ActualizarOutlook) trap.run([this] { ActualizarOutlook(); });
    OutlookCheck_.setTag(QStringLiteral("0"));
  }
}

void VPrincipal::BHerramientas_Click() {
  PopupMenu(MENUHERRAMIENTAS, float(BHerramientas.Left()), float(BHerramientas.Top() + BHerramientas.Height()));
}

ui::Menu* VPrincipal::comando(const QString& clave) const {
  for (ui::Menu* m : MENUHERRAMIENTAS.entries())
    if (m->Name().compare(clave, Qt::CaseInsensitive) == 0) return m;
  return nullptr;
}

QString VPrincipal::ComandoTag(const QString& clave) const {
  const ui::Menu* m = comando(clave);
  if (!m) base::raise(35601);  // "Element not found", as a missing button of the bar
  return m->Tag();
}

void VPrincipal::setComandoTag(const QString& clave, const QString& tag) {
  ui::Menu* m = comando(clave);
  if (!m) base::raise(35601);
  m->setTag(tag);
}

void VPrincipal::setComandoEnabled(const QString& clave, bool enabled) {
  ui::Menu* m = comando(clave);
  if (!m) base::raise(35601);
  m->setEnabled(enabled);
}

void VPrincipal::Comando(const QString& clave) {
  const QString k = clave.toUpper();
  if (k == QLatin1String("MHGESTIONBASE"))
    GestionBase();
  else if (k == QLatin1String("MHAPERFIL"))
    CargarPerfil();
  else if (k == QLatin1String("MHAEXPORTAR"))
    ExportarPerfil();
  else if (k == QLatin1String("MHACAMPOS"))
    AdaptarCampos();
}

void VPrincipal::GestionBase() {
  if (foundation::app().ModoPersonalizar) {
    ui::MsgBox(QString::fromUtf8(
        "En modo personalizar `La Velnaris´ no es posible hacer tareas de mantenimiento de la Base de Datos"));
    return;
  }
  DondeBase chooser;
  chooser.Show(ui::vbModal);
}

void VPrincipal::CargarPerfil() {
  foundation::Mensaje(kMensajeCambioPerfil);
  foundation::SelecPerfil& selector = foundation::selecPerfil();
  selector.Load();
  const bool instalado = selector.Tag() == QLatin1String("1");
  selector.Unload();
  // The running program keeps the old profile in memory: it starts again
  // (the chooser has closed the main window after its message already).
  if (instalado) Unload();
}

void VPrincipal::ExportarPerfil() {
  foundation::AppState& s = foundation::app();
  setComandoTag(QStringLiteral("MHAEXPORTAR"), QStringLiteral("1"));
  foundation::SelecPerfil& selector = foundation::selecPerfil();
  selector.Load();
  base::ErrorTrap trap;
  trap.run([&] { files::setCurrentFolder(s.RutaPrograma); });
  const QString destino = selector.BPerfil.FileName;
  if (!destino.isEmpty()) {
    // A copy that fails is told and changes nothing else. The live profile
    // is kept read-only; the exported copy is the user's and stays writable,
    // and a copy the user chose to replace is replaced.
    const bool copiado = trap.run([&] {
      if (files::fileExists(destino)) files::setAttributes(destino, files::Normal);
      files::copyFile(s.CarpetaBase + QStringLiteral("PerfilReal.pfl"), destino);
      files::setAttributes(destino, files::Normal);
    });
    if (!copiado) ui::MsgBox(QStringLiteral("Error %1: %2").arg(trap.number()).arg(trap.description()));
  }
  setComandoTag(QStringLiteral("MHAEXPORTAR"), QString());
  selector.Unload();
}

void VPrincipal::AdaptarCampos() {
  foundation::Personalizar ventana;
  ventana.Show(ui::vbModal);
}

void VPrincipal::MostrarClienteActual() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  const QString campo = campoDeBusqueda(C_.Tag());
  QString empresa;
  QString delegacion;
  trap.run([&] {
    if (!s.RsClientes.isOpen() || s.RsClientes.BOF() || s.RsClientes.EOF()) return;
    if (!campo.isEmpty()) empresa = base::Nz(s.RsClientes[campo].Value()).toString();
    delegacion = base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString();
  });
  if (!C_.Tag().isEmpty()) trap.run([&] { LC.setCaption(foundation::LeerDato(C_.Tag(), 12)); });
  C_.setText(empresa);
  LDelegacion.setCaption(delegacion.isEmpty() ? QString() : QString::fromUtf8("Delegación: ") + delegacion);
}

}  // namespace mainwindow
