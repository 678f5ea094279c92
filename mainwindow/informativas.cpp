// The help menu's small windows Info1, FBkup and Opinion; see
// informativas.h. Their texts come from their caption routines in the
// language of OffsetIdioma; a link the desktop cannot open is said, with
// the address, never dropped in silence.
#include "mainwindow/informativas.h"

#include "foundation/appstate.h"
#include "foundation/enviarcorreo.h"
#include "foundation/perfilfichero.h"
#include "foundation/producto.h"
#include "foundation/rutas.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"

namespace mainwindow {

namespace {

// The bytes run blue, green, red: C0 is 192 of blue, with no green or red.
constexpr int kAzulEnlace = 0xC00000;  // &H00C00000&: dark blue, as links show

// Changes the look only; each caller connects Click itself. The label's current font is copied and
// just the underline is added, so a font set on the label must be set before this call or the
// underline is lost.
void comoEnlace(ui::Label& l, const QString& ayuda = QString()) {
  l.setForeColor(kAzulEnlace);
  ui::Font f = l.Font();
  f.Underline = true;
  l.setFont(f);
  l.setMousePointer(ui::vbCustom);
  if (!ayuda.isEmpty()) l.setToolTipText(ayuda);
}


// The pointer is tested first because there may be no main window yet.
bool ventanaPrincipalVisible() {
  foundation::VentanaPrincipal* v = foundation::app().VPrincipal;
  return v && v->Ventana().Visible();
}

}  // namespace

// The first trap turns a failed opening into the message below; a true result means that the
// opening raised no error, not that the page loaded.
bool AbrirPaginaWeb(const QString& direccion) {
  base::ErrorTrap trap;
  if (trap.run([&] { shell::openAddress(direccion); })) return true;
  // Starts as the address exactly as given. If webAddress fails as well, the second trap leaves
  // that value in place and the message still has an address to show.
  QString mostrada = direccion;
  base::ErrorTrap().run([&] { mostrada = shell::webAddress(direccion); });
  ui::MsgBox(QString::fromUtf8("Ningún programa de este escritorio pudo abrir la dirección ") + mostrada +
             QString::fromUtf8(" (¿hay un navegador instalado?)."));
  return false;
}

// --- Info1 -------------------------------------------------------------------

Info1::Info1() : Form("Info1") {
  setCaption(QStringLiteral("Acerca de"));
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 7200, 6600);

  Label8.Move(240, 180, 6720, 375);
  Label8.setFont(ui::Font{QStringLiteral("Verdana"), 12, true});
  LBuild.Move(240, 600, 2400, 255);
  Revision.Move(2760, 600, 2400, 255);
  IDPerfil.Move(240, 900, 6720, 285);
  // Without border and locked, the text box looks like a label, yet its identifier can still be
  // selected and copied.
  IDPerfil.setBorderStyle(0);
  IDPerfil.setLocked(true);
  Info.Move(240, 1260, 6720, 1455);
  Info.setWordWrap(true);
  Info2.Move(240, 2760, 6720, 495);
  Info2.setWordWrap(true);

  // The contact frame is wide enough for the whole support address and web
  // page; the distributor's box gives up the room.
  Frame1.Move(240, 3300, 3960, 2520);
  Label2.Move(120, 300, 1440, 255);
  Label3.Move(1560, 300, 2280, 255);
  Label4.Move(120, 660, 1440, 255);
  Label5.Move(1560, 660, 2280, 255);
  comoEnlace(Label5, QStringLiteral("Soporte y Consultas"));
  Label6.Move(120, 1020, 1440, 255);
  Label7.Move(1560, 1020, 2280, 255);
  comoEnlace(Label7, QStringLiteral("Parches y Novedades"));
  Label9.Move(120, 1440, 3720, 855);
  Label9.setWordWrap(true);

  Frame2.Move(4320, 3300, 2640, 2520);
  Frame2.setCaption(QStringLiteral("Datos de su Distribuidor"));
  DDistribuidor.Move(120, 300, 2400, 2100);
  // Locked from the start; Form_Load unlocks it only when ModoPersonalizar is on.
  DDistribuidor.setLocked(true);

  BAceptar.Move(5760, 5940, 1200, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setCancel(true);

  Label5.Click = [this] { Label5_Click(); };
  Label7.Click = [this] { Label7_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
}

void Info1::Form_Load() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // The caption routine has its own trap, so if it fails the build, the revision and the profile
  // data are still filled in. Those lines come after it, so their values are the ones that remain.
  trap.run([this] { foundation::TextosInfo1(*this); });
  LBuild.setCaption(QStringLiteral("Build : 7"));
  // Also read back by Label5_Click, which appends this caption to the subject of the support mail.
  Revision.setCaption(QStringLiteral("Release 4"));
  // This text is what Form_Unload compares against to find out whether the user changed anything.
  DDistribuidor.setText(s.Perfil.Distribuidor);
  IDPerfil.setText(QStringLiteral("ID Perfil: ") + s.Perfil.SIDPerfil());
  DDistribuidor.setLocked(!s.ModoPersonalizar);
}

// Saving happens here and not in BAceptar_Click, so every way of closing the window keeps an edit;
// there is no way to discard one. An unchanged text writes nothing.
void Info1::Form_Unload(int&) {
  foundation::AppState& s = foundation::app();
  if (s.ModoPersonalizar && DDistribuidor.Text() != s.Perfil.Distribuidor) {
    // The profile in memory must take the new text before GuardarPerfil is called, since that call
    // is given no text.
    s.Perfil.Distribuidor = DDistribuidor.Text();
    foundation::GuardarPerfil();
  }
  // The main window is enabled again whether or not anything was saved, and skipped when there is
  // none.
  if (s.VPrincipal) s.VPrincipal->Ventana().setEnabled(true);
}

// The recipient is the caption on screen, so the mail goes to the address the user sees. Subject
// and body are fetched in separate runs: if one text fails, that part stays empty and the mail is
// still composed with the other.
void Info1::Label5_Click() {
  base::ErrorTrap trap;
  QString asunto, cuerpo;
  trap.run([&] { asunto = foundation::Texto(2114, foundation::app().OffsetIdioma) + Revision.Caption(); });
  trap.run([&] { cuerpo = foundation::Texto(2115, foundation::app().OffsetIdioma); });
  foundation::EnviarCorreoConTexto(Label5.Caption(), QString::fromUtf8(foundation::kNombreFabricante), asunto,
                                   cuerpo);
}

// The result can be dropped because AbrirPaginaWeb has already told the user about a failure.
void Info1::Label7_Click() { AbrirPaginaWeb(QString::fromUtf8(foundation::kDireccionWeb)); }

void Info1::BAceptar_Click() { Unload(); }

// --- FBkup -------------------------------------------------------------------

FBkup::FBkup() : Form("FBkup") {
  setCaption(QStringLiteral("Copias de seguridad"));
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpOwner);
  Move(0, 0, 6600, 4560);

  Label3.Move(240, 180, 6120, 375);
  Label3.setFont(ui::Font{QStringLiteral("Verdana"), 12, true});
  Label3.setForeColor(0x0000C0);
  Label1.Move(240, 660, 6120, 855);
  Label1.setWordWrap(true);
  Label2.Move(240, 1620, 6120, 615);
  Label2.setWordWrap(true);
  LDirecBase.Move(240, 2340, 6120, 315);
  LDirecBase.setFontBold(true);
  Label4.Move(240, 2880, 4440, 495);
  Label4.setWordWrap(true);
  Image1.Move(4800, 2760, 720, 720);
  BAceptar.Move(5160, 3840, 1200, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setDefault(true);

  BAceptar.Click = [this] { BAceptar_Click(); };
}

void FBkup::Form_Load() {
  base::ErrorTrap trap;
  trap.run([this] { foundation::TextosFBkup(*this); });
  // A reference to the program's own path, which is only read here.
  const QString& ruta = foundation::app().RutaBase;
  // For "c:\Veldb\Clientes.mdb" the last backslash is at index 8, and the first 8 characters give
  // "c:\Veldb". Without a backslash lastIndexOf answers -1; the maximum turns that into 0 and
  // gives an empty folder, where left(-1) would return the whole path.
  LDirecBase.setCaption(
      foundation::RutaParaMostrar(ruta.left(std::max<qsizetype>(ruta.lastIndexOf(QLatin1Char('\\')), 0))));
}

void FBkup::BAceptar_Click() { Unload(); }

// --- Opinion -----------------------------------------------------------------

Opinion::Opinion() : Form("Opinion") {
  setCaption(QStringLiteral("Opinión"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 6840, 5400);

  Label1.Move(240, 180, 6360, 615);
  Label1.setWordWrap(true);
  Label1.setFontBold(true);
  Label2.Move(240, 840, 6360, 255);
  Label3.Move(240, 1260, 2160, 255);
  Label4.Move(2400, 1260, 4200, 255);
  comoEnlace(Label4);
  Label6.Move(240, 1620, 2880, 255);
  Label5.Move(3120, 1620, 3480, 255);
  Label5.setCaption(QString::fromUtf8("Pulse aquí para consultar la ayuda online"));
  comoEnlace(Label5);
  Frame1.Move(240, 2040, 6360, 2400);
  Frame1.setCaption(QStringLiteral("Datos de su Distribuidor"));
  DDistribuidor.Move(120, 300, 6120, 1980);
  BCancelar.Move(240, 4620, 2640, 375);
  BCancelar.setCaption(QStringLiteral("Dejar para mas adelante"));
  // Escape acts as this button and Enter as BOpinar, so leaving by keyboard opens no page.
  BCancelar.setCancel(true);
  BOpinar.Move(5160, 4620, 1440, 375);
  BOpinar.setCaption(QStringLiteral("Opinar"));
  BOpinar.setDefault(true);

  BCancelar.Click = [this] { BCancelar_Click(); };
  BOpinar.Click = [this] { BOpinar_Click(); };
  Label4.Click = [this] { Label4_Click(); };
  Label5.Click = [this] { Label5_Click(); };
}

void Opinion::Form_Load() {
  // With no main window on screen, the window keeps the captions set in the constructor and an
  // empty distributor box.
  if (!ventanaPrincipalVisible()) return;
  base::ErrorTrap trap;
  trap.run([this] { foundation::TextosOpinion(*this); });
  DDistribuidor.setText(foundation::app().Perfil.Distribuidor);
}

void Opinion::BCancelar_Click() { Unload(); }

// The page is tried only when OffsetIdioma is 0. With any other value the && stops before
// AbrirPaginaWeb, and the button simply closes the window.
void Opinion::BOpinar_Click() {
  // A page that could not be opened keeps the window and what was typed in it.
  if (foundation::app().OffsetIdioma == 0 && !AbrirPaginaWeb(QString::fromUtf8(foundation::kPaginaOpinion))) return;
  Unload();
}

// The address comes from the product settings and not from the label's caption, so the mail does
// not depend on Form_Load having filled in the texts.
void Opinion::Label4_Click() {
  QString direccion = QString::fromUtf8(foundation::kCorreoSoporte);
  QString nombre = QStringLiteral("Contactar");
  QString asunto = QStringLiteral("Consulta");
  foundation::EnviarCorreo(direccion, nombre, asunto);
}

// Unlike BOpinar_Click, this leaves the window open whether or not the page could be opened.
void Opinion::Label5_Click() { AbrirPaginaWeb(QString::fromUtf8(foundation::kPaginaAyuda)); }

}  // namespace mainwindow
