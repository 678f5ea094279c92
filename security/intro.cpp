// The splash and login window and the password change.
#include "security/intro.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/producto.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "security/programa.h"

namespace security {

namespace {

// The character shown for every character of a password (code 149).
const QString kCaracterClave = QString(QChar(0x2022));

// Message numbers handed to foundation::Mensaje by the login and the password change.
constexpr int kRegistroNoEncontrado = 52;
constexpr int kClaveIncorrecta = 53;
constexpr int kMismaClave = 55;
constexpr int kRepeticionDistinta = 59;
constexpr int kClaveAntiguaIncorrecta = 60;
constexpr int kClaveCambiada = 61;
constexpr int kClaveTemporal = 62;
constexpr int kClaveNoGuardada = 131;

// Null while the program has no main window yet, so callers test the result before using it.
ui::Form* ventanaPrincipal() {
  foundation::VentanaPrincipal* v = foundation::app().VPrincipal;
  return v ? &v->Ventana() : nullptr;
}

// Setting the focus can fail, for instance on a control that is not shown yet; the trap keeps that
// from breaking off the caller's work.
void enfocar(ui::Control& c) {
  base::ErrorTrap trap;
  trap.run([&] { c.SetFocus(); });
}

// Leaves the whole text selected, so the next key typed replaces it.
void seleccionarTodo(ui::TextBox& t) {
  enfocar(t);
  t.setSelStart(0);
  t.setSelLength(int(t.Text().size()));
}

}  // namespace

// ---------------------------------------------------------------------------
// Intro

Intro::Intro() : ui::Form(QStringLiteral("Intro")) {
  setCaption(QStringLiteral("La Velnaris"));
  setBorderStyle(ui::vbBSNone);
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::RGB(236, 240, 246));
  setWidth(7680);
  setHeight(5760);

  Image2.Move(0, 0, 7680, 5760);
  Image2.setStretch(true);
  LTitulo.Move(480, 600, 6720, 900);
  LTitulo.setCaption(QStringLiteral("La Velnaris"));
  LTitulo.setAlignment(ui::vbCenter);
  LTitulo.setBackStyle(0);
  LTitulo.setFont(ui::Font{QStringLiteral("Verdana"), 27.75, true});
  LTitulo.setForeColor(ui::RGB(32, 64, 112));

  // The remote-access layout's decoration.
  Shape3.Move(120, 120, 7440, 5520);
  Shape1.Move(2280, 2400, 3240, 1320);
  Shape6.Move(2280, 4200, 3240, 495);
  Line1.setPoints(240, 2160, 7440, 2160);
  Image1.Move(240, 240, 480, 480);
  Image3.Move(6960, 240, 480, 480);
  Image4.Move(240, 4920, 480, 480);
  LIniciando.Move(2280, 1800, 3240, 255);
  LIniciando.setCaption(QStringLiteral("Iniciando La Velnaris..."));
  LIniciando.setBackStyle(0);
  // Hidden by default; Form_Load shows them in remote mode, with Shape6 waiting until the login is
  // prepared.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Shape3, &Shape1, &Shape6, &Line1, &Image1, &Image3,
                                                            &Image4, &LIniciando})
    c->setVisible(false);

  LUser.Move(2400, 2160, 2880, 255);
  LUser.setCaption(QStringLiteral("Nombre Gestor:"));
  LUser.setBackStyle(0);
  CUser.Move(2400, 2400, 2880, 315);
  CUser.setStyle(ui::vbComboDropdownList);
  LPw.Move(2400, 2820, 2880, 255);
  LPw.setCaption(QStringLiteral("Clave de Acceso:"));
  LPw.setBackStyle(0);
  TPw.Move(2400, 3060, 2880, 315);
  BAceptar.Move(2400, 3600, 1380, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BCancelar.Move(3900, 3600, 1380, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  LAction.Move(240, 4560, 7200, 255);
  LAction.setCaption(QStringLiteral("Cargando Datos............."));
  LAction.setBackStyle(0);
  Bar.Move(240, 4860, 7200, 150);
  Bar.setShowText(false);
  Bar.setValue(50);
  // The notices of an update run to two lines or three at this width: the
  // label reaches down over the status line, hidden while a notice shows.
  CambioVer.Move(240, 4200, 7200, 600);
  CambioVer.setBackStyle(0);
  CambioVer.setForeColor(ui::vbRed);
  CambioVer.setVisible(false);

  ui::Font enlace{QStringLiteral("MS Sans Serif"), 8.25, false, false, true};
  Label2.Move(240, 5280, 3600, 255);
  Label2.setFont(enlace);
  Label2.setBackStyle(0);
  Label2.setMousePointer(ui::vbCustom);
  Label6.Move(3960, 5280, 3480, 255);
  Label6.setFont(enlace);
  Label6.setBackStyle(0);
  Label6.setAlignment(ui::vbRightJustify);
  Label6.setMousePointer(ui::vbCustom);

  CDetalles.setVisible(false);
  BStop.setVisible(false);
  // The login controls start hidden; PrepararLogin shows them at security level 3 only.
  mostrarLogin(false);

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  CUser.Click = [this] { CUser_Click(); };
  CUser.KeyPress = [this](int& k) { CUser_KeyPress(k); };
  TPw.KeyPress = [this](int& k) { TPw_KeyPress(k); };
  Label2.Click = [this] { Label2_Click(); };
  Label6.Click = [this] { Label6_Click(); };
}

void Intro::mostrarLogin(bool visible) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{&LUser, &CUser, &LPw, &TPw, &BAceptar, &BCancelar})
    c->setVisible(visible);
}

void Intro::Form_Load() {
  foundation::AppState& s = foundation::app();
  remoto_ = s.ConfigInicio.ModoRemoto != 0;
  if (remoto_) {
    Image2.setVisible(false);
    LTitulo.setVisible(false);
    // The remote layout moves the controls into its frames: the buttons go from 3600 to 4320,
    // within Shape6, which spans 4200 to 4695, and the name and password go inside Shape1, which
    // spans 2400 to 3720.
    BAceptar.setTop(4320);
    BCancelar.setTop(4320);
    for (ui::Control* c :
         std::initializer_list<ui::Control*>{&Shape3, &Shape1, &LIniciando, &Image1, &Line1, &Image4, &Image3})
      c->setVisible(true);
    Label2.setForeColor(ui::RGB(64, 64, 64));
    Label6.setForeColor(ui::RGB(64, 64, 64));
    LUser.setTop(2520);
    CUser.setTop(2760);
    LPw.setTop(3150);
    TPw.setTop(3360);
  }
  base::ErrorTrap trap;
  trap.run([&] { foundation::TextosIntro(*this); });
  const foundation::WindowTable& ranuras = foundation::windowTable();
  Label2.setEnabled(bool(ranuras.EnviarCorreo));
  Label6.setEnabled(bool(ranuras.AbrirDireccionWeb));
  LAction.setCaption(QStringLiteral("Comprobando seguridad.."));
  // Only mode "3" asks for a login; otherwise the window stays a plain splash screen and the rest
  // of the load is skipped.
  login_ = s.ConfigInicio.ModoPermisos == QLatin1String("3");
  if (!login_) return;
  PrepararLogin(1);
  if (remoto_) {
    Shape6.setVisible(true);
    LIniciando.setVisible(false);
  }
  // Emptied once the login is ready; AceptarLogin sets it to "2" on success, so it stays empty if
  // the user cancels or does not complete a required password change.
  s.ConfigInicio.ModoPermisos.clear();
}

// The focus is set again here because a window still loading is not visible and its controls may
// refuse it.
void Intro::Form_Activate() {
  if (login_ && TPw.Visible()) enfocar(TPw);
}

// The security level is read from GestorEditado.Nombre, so that field must hold the level and not
// a manager's name when this is called. AccesoSeguridad is given the chosen manager only later, in
// AceptarLogin.
void Intro::PrepararLogin(qint16 modo) {
  foundation::AppState& s = foundation::app();
  const QString nivel = base::Trim(s.GestorEditado.Nombre.value);
  if (base::Val(nivel) == 3) {
    mostrarLogin(true);
    TPw.setPasswordChar(kCaracterClave);
    if (ui::Form* v = ventanaPrincipal()) v->setEnabled(false);
  }
  // Without level 3 there is nobody to identify: the header and the current manager are both
  // marked "0" and no list is loaded.
  if (nivel != QLatin1String("3")) {
    s.CabeceraSeguridad.Nombre = QStringLiteral("0");
    s.GestorActual.Nombre = QStringLiteral("0");
    return;
  }
  base::ErrorTrap trap;
  CUser.Clear();
  const QStringList gestores = ListaGestores();
  for (const QString& g : gestores) CUser.AddItem(g);
  if (CUser.ListCount() > 0) CUser.setListIndex(0);
  QString& habitual = s.Preferencias.GestorOrdenador;
  // A usual manager who is no longer in the list, or any when the list is empty, is forgotten and
  // the preferences are saved. The save is trapped, so its failure does not stop the login.
  if (gestores.isEmpty() || (!habitual.isEmpty() && !gestores.contains(habitual))) {
    habitual.clear();
    trap.run([] { foundation::GuardarPreferencias(1); });
  }
  // The check above guarantees that a name still set here is in the list, so indexOf cannot return
  // -1. With no usual manager the first entry stays selected.
  if (!habitual.isEmpty()) CUser.setListIndex(int(gestores.indexOf(habitual)));
  if (ui::Form* v = ventanaPrincipal()) v->setVisible(false);
  s.CabeceraSeguridad.Nombre = QStringLiteral("3");
  enfocar(TPw);
}

// Finds the chosen manager's record, checks the password against it, makes him the current
// manager, enforces a pending password change and then loads preferences and data. Each refusal
// returns early and leaves ModoPermisos without its success value.
void Intro::AceptarLogin() {
  foundation::AppState& s = foundation::app();
  ContextoSeguridad ctx = ContextoPrograma();
  const QString nombre = CUser.Text();
  if (AccesoSeguridad(ctx, 3, nombre) != 0) {
    foundation::Mensaje(kRegistroNoEncontrado);
    return;
  }
  const QString clave = TPw.Text();
  // The name stays chosen; only the password box is emptied and focused for another try.
  if (!ComprobarClave(s.GestorEditado, clave)) {
    foundation::Mensaje(kClaveIncorrecta);
    TPw.setText(QString());
    enfocar(TPw);
    return;
  }
  base::ErrorTrap trap;
  // Done here because the password as typed is at hand and has just been accepted. If encoding
  // fails nothing is saved, and the result of GuardarClave is not consulted, so the login
  // continues either way.
  if (isLegacyDigitForm(s.GestorEditado.Clave.value)) {
    // Encoded from the password exactly as typed: the record's member is
    // shorter than what may be typed, and a blank counts.
    // Only the password's form is written: the record stays as the file
    // holds it.
    if (trap.run([&] { s.GestorEditado.Clave = encodePassword(clave); })) GuardarClave(ctx, nombre);
  }
  // Copied after the possible re-encoding, so GestorActual holds the form of the password that
  // FCambiarClave will check the old one against.
  s.GestorActual = s.GestorEditado;
  MostrarGestorIniciado(s.GestorActual.Nombre.value);
  // The dialog is modal and clears this flag only when the new password has been saved. If it is
  // still set afterwards, the change was cancelled or failed, so the main window and this one are
  // unloaded and the login does not go on.
  if (s.GestorActual.CambiarClave) {
    FCambiarClave cambio;
    cambio.Show(ui::vbModal);
    if (s.GestorActual.CambiarClave) {
      if (ui::Form* v = ventanaPrincipal()) v->Unload();
      Unload();
      return;
    }
  }
  // Placed after the required change, so a login abandoned there never reaches it. The preferences
  // and the client base are trapped: a failure in either still lets the login finish with mode
  // "2".
  EstablecerGestorActual(ctx, 3);
  trap.run([] { foundation::CargarPreferencias(0, 0); });
  if (base::Val(base::Trim(s.NivelSeguridad())) == 3) {
    LAction.setCaption(QStringLiteral("Inicializando clientes..."));
    trap.run([] { foundation::AbrirBase(true); });
  }
  s.ConfigInicio.ModoPermisos = QStringLiteral("2");
  Unload();
}

// Does nothing unless the level is 3. There, refusing to log in closes the window first and then
// ends the program.
void Intro::BCancelar_Click() {
  if (base::Trim(foundation::app().NivelSeguridad()) != QLatin1String("3")) return;
  Unload();
  ui::endProgram();
}

void Intro::CUser_Click() {
  // Choosing an entry from code while the window loads may also raise this Click; the focus moves
  // only once the window is shown.
  if (Visible()) enfocar(TPw);
}

void Intro::TPw_KeyPress(int& KeyAscii) {
  // Enter accepts the login and is then zeroed so the text box does not handle it too; other keys
  // pass unchanged.
  if (KeyAscii != 13) return;
  KeyAscii = 0;
  AceptarLogin();
}

void Intro::Label2_Click() {
  const auto& slot = foundation::windowTable().EnviarCorreo;
  if (slot)
    slot(QString::fromUtf8(foundation::kCorreoSoporte), QStringLiteral("Consulta de Soporte"),
         QStringLiteral("Consulta de Spoporte"));
}

void Intro::Label6_Click() {
  const auto& slot = foundation::windowTable().AbrirDireccionWeb;
  // A failure to open the address is absorbed here, so it cannot disturb the login.
  base::ErrorTrap trap;
  if (slot) trap.run([&] { slot(QString::fromUtf8(foundation::kDireccionWeb)); });
}

// ---------------------------------------------------------------------------
// FCambiarClave

bool TeclaDeClave(int k) { return k == 8 || (k >= '0' && k <= '9') || (k >= 65 && k <= 122); }

FCambiarClave::FCambiarClave() : ui::Form(QStringLiteral("FCambiarClave")) {
  setCaption(QStringLiteral("Cambiar Clave de Acceso"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpOwner);
  setWidth(5400);
  setHeight(3480);

  Label5.Move(240, 120, 4920, 630);
  Label5.setWordWrap(true);
  Label5.setCaption(QStringLiteral(
      "Por su seguridad, cambie su clave de acceso de vez en cuando y no la comunique a nadie."));
  Label1.Move(240, 900, 2520, 255);
  Label1.setCaption(QStringLiteral("Clave Antigua :"));
  TPAntiguo.Move(2880, 870, 2280, 315);
  TPAntiguo.setMaxLength(50);
  Label2.Move(240, 1380, 2640, 435);
  Label2.setWordWrap(true);
  Label2.setCaption(QStringLiteral("Clave Nueva   min:3 max:13 Digitos:"));
  TPNuevo.Move(2880, 1380, 2280, 315);
  TPNuevo.setMaxLength(13);
  Label3.Move(240, 1920, 2640, 255);
  Label3.setCaption(QStringLiteral("Repetir Nueva    Clave :"));
  TPRnuevo.Move(2880, 1890, 2280, 315);
  TPRnuevo.setMaxLength(13);
  Label4.Move(240, 2280, 4920, 255);
  Label4.setAlignment(ui::vbRightJustify);
  Label4.setCaption(QStringLiteral("Solo numeros y letras (0..9 y Az)"));
  BAceptar.Move(2280, 2760, 1335, 375);
  BAceptar.setCaption(QStringLiteral("Cambiar"));
  BCancelar.Move(3825, 2760, 1335, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  TPAntiguo.Change = [this] { TPAntiguo_Change(); };
  TPNuevo.Change = [this] { TPNuevo_Change(); };
  TPRnuevo.Change = [this] { TPRnuevo_Change(); };
  TPNuevo.KeyPress = [this](int& k) { TPNuevo_KeyPress(k); };
  TPRnuevo.KeyPress = [this](int& k) { TPRnuevo_KeyPress(k); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void FCambiarClave::Form_Load() {
  for (ui::TextBox* t : {&TPAntiguo, &TPNuevo, &TPRnuevo}) t->setPasswordChar(kCaracterClave);
}

// Reminds the user that the password is still temporary. BAceptar_Click clears the flag before it
// unloads, so a successful change closes without this notice.
void FCambiarClave::Form_Unload(int&) {
  if (foundation::app().GestorActual.CambiarClave) foundation::Mensaje(kClaveTemporal);
}

// Each box opens the next step at three characters: two keep it disabled, three enable it. A
// handler looks only at its own box, so shortening TPNuevo later leaves BAceptar enabled; that is
// why BAceptar_Click checks the length again.
void FCambiarClave::TPAntiguo_Change() { TPNuevo.setEnabled(TPAntiguo.Text().size() > 2); }
void FCambiarClave::TPNuevo_Change() { TPRnuevo.setEnabled(TPNuevo.Text().size() > 2); }
void FCambiarClave::TPRnuevo_Change() { BAceptar.setEnabled(TPRnuevo.Text().size() > 2); }

void FCambiarClave::TPNuevo_KeyPress(int& KeyAscii) {
  // A zeroed key is discarded. Code 8, Backspace, is let through so that typing can be corrected.
  if (!TeclaDeClave(KeyAscii)) KeyAscii = 0;
}

void FCambiarClave::TPRnuevo_KeyPress(int& KeyAscii) {
  if (KeyAscii == 13) {
    KeyAscii = 0;
    // Enter works as the button does, but only while the button is enabled, so it cannot skip the
    // minimum length of the repetition.
    if (BAceptar.Enabled()) BAceptar_Click();
    return;
  }
  if (!TeclaDeClave(KeyAscii)) KeyAscii = 0;
}

// Checks the old password, then that the new one differs, its length and its repetition; the first
// failure reports and returns with nothing changed. Only then is the new password encoded and
// saved.
void FCambiarClave::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarClave(s.GestorActual, TPAntiguo.Text())) {
    foundation::Mensaje(kClaveAntiguaIncorrecta);
    seleccionarTodo(TPAntiguo);
    return;
  }
  if (TPNuevo.Text() == TPAntiguo.Text()) {
    foundation::Mensaje(kMismaClave);
    TPNuevo.setText(QString());
    TPRnuevo.setText(QString());
    seleccionarTodo(TPAntiguo);
    return;
  }
  if (TPNuevo.Text().size() < 3) {
    // Cut back after the repetition was typed: the fault is the length.
    ui::MsgBox(QString::fromUtf8("La clave nueva es demasiado corta: debe tener al menos 3 caracteres."));
    TPRnuevo.setText(QString());
    seleccionarTodo(TPNuevo);
    return;
  }
  if (TPRnuevo.Text() != TPNuevo.Text()) {
    foundation::Mensaje(kRepeticionDistinta);
    TPRnuevo.setText(QString());
    seleccionarTodo(TPNuevo);
    return;
  }
  ContextoSeguridad ctx = ContextoPrograma();
  // The change is prepared in GestorEditado, so GestorActual keeps the old password until the save
  // has succeeded and a retry can still be checked against it.
  s.GestorEditado = s.GestorActual;
  s.GestorEditado.Clave = TPRnuevo.Text();
  s.GestorEditado.CambiarClave = 0;
  base::ErrorTrap trap;
  // Starts as a failure: if encoding throws, GuardarClave is not called and 2 is reported as not
  // written. A result of 1 means the manager has no record, and 0 is success.
  qint16 r = 2;
  if (trap.run([&] { CodificarClave(s, true); }))
    r = GuardarClave(ctx, base::Trim(s.GestorActual.Nombre.value));
  if (r != 0) {
    // The old password stays in force; the user may try again or cancel.
    const QString porque = r == 1 ? QStringLiteral("(el Gestor ya no tiene registro de seguridad)")
                                  : QStringLiteral("(no se pudo escribir)");
    foundation::Mensaje(kClaveNoGuardada, FicheroSeguridad() + QLatin1Char(' ') + porque);
    return;
  }
  // Only now does the running session take over the new password and the cleared flag;
  // AceptarLogin reads that flag after the dialog closes to decide whether to go on.
  s.GestorActual.Clave = s.GestorEditado.Clave;
  s.GestorActual.CambiarClave = s.GestorEditado.CambiarClave;
  foundation::Mensaje(kClaveCambiada);
  Unload();
}

}  // namespace security
