// The preferences dialog: its tabs, its load and accept, the calendar and
// registration options.
#include "preferences/fpropiedades.h"

#include "platform/com/publicacion.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/com/publicacion.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "preferences/almacencalendario.h"
#include "upgrade/perfilv4.h"

#include <algorithm>

#include <QStringList>
#include <cmath>

namespace preferences {

namespace {

using foundation::app;
using foundation::readItem;

// Shown by GuardarPropiedades when the start-up record cannot be written after the remote mode
// changed.
constexpr int kMensajeNoEscribe = 111;
// Shown when the calendar store does not open and the error is not kCarpetaPerdida, which brings
// its own text. An empty Disponible slot ends here too.
constexpr int kMensajeSinCalendario = 112;
// The calendar store's refusal of a folder that is gone.
constexpr int kCarpetaPerdida = 76;
// A descriptor that is this whole text marks an unused slot. It is compared before any item is
// read, so a free slot cannot match a search by accident.
const QString kLibre = QStringLiteral("255");

// The reminder list: text and minutes.
const struct {
  // Position matters as well as content: CargarPropiedades falls back to entry 3, "30 Minutos", so
  // a row inserted above it moves that default. The texts are read as UTF-8.
  const char* texto;
  int minutos;
} kTiempos[] = {
    {"5 Minutos", 5},   {"10 Minutos", 10}, {"15 Minutos", 15}, {"30 Minutos", 30}, {"1 Hora", 60},
    {"2 Horas", 120},   {"3 Horas", 180},   {"4 Horas", 240},   {"5 Horas", 300},   {"6 Horas", 360},
    {"7 Horas", 420},   {"8 Horas", 480},   {"9 Horas", 540},   {"10Horas", 600},   {"11Horas", 660},
    {"18Horas", 1080},  {"1 Día", 1440},    {"2 Días", 2880},   {"3 Días", 4320},   {"4 Días", 5760},
    {"5 Días", 7200},   {"1 Semana", 10080}, {"2 Semanas", 20160},
};

// The first client-card field slot that matches, -1 when none does.
int primerCampo(const foundation::Perfil& p, int item, const QString& valor) {
  // Slots are scanned upwards, so the lowest one wins when several match. Callers must test for a
  // result of 0 or more before they index DefCampos with it.
  for (int n = 0; n < foundation::kFieldSlots; ++n)
    if (p.DefCampos(n) != kLibre && readItem(p.DefCampos(n), item) == valor) return n;
  return -1;
}

// Item n of every field whose item `item` is `valor` set to texto; answers
// whether a descriptor changed.
bool ponerEnCampos(foundation::Perfil& p, int item, const QString& valor, int n, const QString& texto) {
  // Becomes true only after a descriptor was really rewritten. guardarPerfil relies on this to
  // leave without saving when nothing differs.
  bool cambio = false;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    QString& d = p.DefCampos(i);
    // A descriptor that already holds the text is skipped, so accepting the same value again
    // counts as no change.
    if (d == kLibre || readItem(d, item) != valor || readItem(d, n) == texto) continue;
    // Each slot has a trap of its own: when CambiarDato raises, that descriptor keeps its old
    // text, is not counted as changed, and the loop goes on with the next slot.
    base::ErrorTrap trap;
    trap.run([&] {
      d = foundation::CambiarDato(d, n, texto);
      cambio = true;
    });
  }
  return cambio;
}

// Descriptors are lists of items parted by commas, so a comma typed in a value would shift the
// items around it. guardarPerfil passes the country and the delegation through here first.
QString sinComas(QString texto) { return upgrade::QuitarComas(texto); }

// The keys Cif, Delegacion and Symbolo refuse.
bool teclaProhibida(int k) {
  // The range test comes before the QChar is built, so codes outside 1 to 255 are never looked up.
  // Backspace (8) is not in the list and passes.
  static const QString prohibidas = QStringLiteral("'*,-/:<>?\\|");
  return k > 0 && k < 256 && prohibidas.contains(QChar(k));
}


// The digits and backspace the interval lists take; 0 only after a non-zero value.
void filtroMinutos(ui::ComboBox& lista, int& k) {
  // The key is refused by setting k to 0. With an empty list a "0" is dropped, while after "1" it
  // is taken and gives "10", so typing cannot start a number with zero.
  if (k == 8 || (k >= '1' && k <= '9')) return;
  if (k == '0' && base::Val(lista.Text()) != 0) return;
  k = 0;
}

}  // namespace

// The values the dialog showed when it loaded, to tell what the user changed.
struct FPropiedades::Cargado {
  // Copy of the shared preferences taken as loading starts. guardarCompartidas compares the
  // accepted values with it and not with the file, which another workstation may have changed
  // meanwhile.
  foundation::PreferenciasBase base;
};

PestanasPropiedades::PestanasPropiedades(ui::Container* container, const QString& name)
    : ui::TabStrip(container, name) {
  setTabs(5);
}

// Lays out the controls tab by tab, gives them their fallback texts and connects the handlers.
// Nothing of the profile or the preferences is read here; Form_Load does that, and many texts set
// here stay only when it finds nothing to replace them.
FPropiedades::FPropiedades() : Form("FPropiedades"), cargado_(std::make_unique<Cargado>()) {
  setCaption(QStringLiteral("Propiedades de La Velnaris"));
  setBorderStyle(ui::vbFixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 12600, 6900);
  Aviso0.setIndex(0);
  Aviso1.setIndex(1);
  Aviso2.setIndex(2);
  PrefTab.Move(120, 120, 12360, 6060);
  BAceptar.Move(9780, 6300, 1275, 420);
  BCancelar.Move(11205, 6300, 1275, 420);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);
  LHuella.Move(120, 6240, 9480, 540);
  LHuella.setVisible(false);

  // Tab 0.
  Frame1.Move(240, 480, 11880, 1080);
  Label1.Move(180, 300, 3600, 255);
  PDefecto.Move(180, 600, 4200, 315);
  Frame2.Move(240, 1680, 11880, 1080);
  Label2.Move(180, 300, 3600, 255);
  Cif.Move(180, 600, 1800, 315);
  Cif.setMaxLength(7);
  Cif.setText(QStringLiteral("CIF"));
  Frame4.Move(240, 2880, 11880, 1080);
  Label4.Move(180, 300, 3600, 255);
  Symbolo.Move(180, 600, 1800, 315);
  Symbolo.setMaxLength(7);
  Symbolo.setText(QString::fromUtf8("€"));
  Frame3.Move(240, 4080, 11880, 1080);
  Label3.Move(180, 300, 6000, 255);
  Idioma.Move(180, 600, 2400, 315);
  Idioma.setStyle(ui::vbComboDropdownList);
  Idioma.AddItem(QStringLiteral("Spain"));
  Aviso2.Move(240, 5340, 11880, 255);

  // Tab 1.
  Frame8.Move(240, 480, 11880, 3060);
  Label8.Move(180, 330, 900, 255);
  Gestor.Move(1080, 300, 3000, 315);
  Gestor.setStyle(ui::vbComboDropdownList);
  // Being sorted, the list may put the "no manager" entry anywhere, although cargarGestores adds
  // it first. That is why the code looks entries up by text and not by position.
  Gestor.setSorted(true);
  AcOutlook.Move(4200, 300, 7500, 315);
  AcOutlook.setCaption(QStringLiteral("Actualizar Outlook Inmediatamente y ....."));
  AcOutlook.setToolTipText(QStringLiteral("Solo"));
  Label14.Move(180, 750, 600, 255);
  AcCada.Move(780, 720, 900, 315);
  LMin.Move(1740, 750, 500, 255);
  Label15.Move(2280, 750, 2640, 255);
  ProxDias.Move(4920, 720, 900, 315);
  LDias.Move(5880, 750, 600, 255);
  // These are offers, not limits: neither list is made a drop-down list, and a typed number passes
  // through filtroMinutos. Both values are kept as text and turned into numbers with Val where
  // they are used.
  for (const char* m : {"10", "20", "30", "40", "50", "60", "120", "180", "1440"}) AcCada.AddItem(QString::fromLatin1(m));
  for (const char* d : {"1", "7", "14", "30", "60", "90", "180"}) ProxDias.AddItem(QString::fromLatin1(d));
  LActualizar.Move(180, 1140, 6000, 255);
  LActualizar.setCaption(QStringLiteral("Actualizar Outlook solo de los siguentes Datos (Apartados):"));
  PActualizar.Move(180, 1410, 7200, 1500);
  // A hidden companion of PActualizar: entry i holds the tab number of entry i there, whose item
  // data already carries the sector. The two lists must be filled and cleared together.
  NrPest.setVisible(false);
  Bar1.Move(7560, 1410, 4140, 300);
  Bar1.setText(QStringLiteral("Count Down siguente actualización"));
  BAManual.Move(7560, 1800, 1800, 375);
  BAManual.setCaption(QString::fromUtf8("Ac.¡Ya!"));
  Frame5.Move(240, 3600, 6900, 1320);
  Mostrar.Move(120, 270, 6660, 960);
  Frame6.Move(7260, 3600, 4860, 1320);
  Label5.Move(180, 330, 3840, 255);
  Jornada.Move(180, 660, 1200, 315);
  Jornada.setStyle(ui::vbComboDropdownList);
  // Half-hour steps starting at 00:30. i = 47 gives 23:30, and i = 48 gives 1440 % 1440 = 0, so
  // 00:00 closes the list instead of opening it.
  for (int i = 1; i <= 48; ++i) {
    const int minutos = (i * 30) % (24 * 60);
    Jornada.AddItem(QStringLiteral("%1:%2").arg(minutos / 60, 2, 10, QLatin1Char('0')).arg(minutos % 60, 2, 10, QLatin1Char('0')));
  }
  Label17.Move(1500, 690, 900, 255);
  FHistoricos.Move(240, 4980, 11880, 960);
  FHistoricos.setCaption(QString::fromUtf8("Históricos en pantalla principal"));
  Label6.Move(180, 270, 11520, 600);
  Label6.setWordWrap(true);
  Historicos.Move(8520, 300, 3180, 315);
  Historicos.setStyle(ui::vbComboDropdownList);

  // Tab 2.
  FGestores.Move(240, 480, 11880, 900);
  ObligarGestor.Move(180, 300, 11520, 480);
  Frame15.Move(240, 1440, 11880, 780);
  NoModFecha.Move(180, 300, 11520, 315);
  Frame16.Move(240, 2280, 11880, 1140);
  CodigoCliente.Move(180, 270, 11520, 480);
  NoborrarCodigo.Move(480, 750, 6000, 315);
  NoborrarCodigo.setCaption(QStringLiteral("Impedir el cambio del codigo asignado"));
  FDelegacion.Move(240, 3480, 11880, 900);
  FDelegacion.setCaption(QString::fromUtf8("Delegaciónes"));
  Label9.Move(180, 360, 4200, 255);
  Delegacion.Move(4440, 300, 3600, 315);
  Delegacion.setText(QStringLiteral("CENTRAL"));
  FCIF.Move(240, 4440, 11880, 780);
  FCIF.setCaption(QStringLiteral("Comprobar CIF"));
  CCIF.Move(180, 300, 11520, 315);
  Aviso0.Move(240, 5340, 11880, 255);

  // Tab 3.
  Frame10.Move(240, 480, 11880, 3540);
  // Four rows, 780 twips apart (tops at 300, 1080, 1860 and 2640), each with a tick box, an "ask
  // first" box and its sector and tab lists. The list elements are created here by load(k), so
  // this must run before anything uses RSectores(k) or RPestanas(k).
  for (int k = 0; k < 4; ++k) {
    const int y = 300 + 780 * k;
    casilla(k).Move(180, y, 7800, 315);
    preguntar(k).Move(8100, y, 3600, 315);
    preguntar(k).setCaption(QStringLiteral("Mejor preguntar siempre antes"));
    ui::ComboBox& s = RSectores.load(k);
    s.Move(480, y + 345, 3600, 315);
    ui::ComboBox& t = RPestanas.load(k);
    t.Move(4200, y + 345, 3600, 315);
    for (ui::ComboBox* c : {&s, &t}) {
      c->setStyle(ui::vbComboDropdownList);
      c->setEnabled(false);
      c->KeyPress = [](int& tecla) { tecla = 0; };
    }
    // k is captured by value, since the loop variable is gone by the time the click arrives.
    s.Click = [this, k] { RSectores_Click(k); };
    casilla(k).Click = [this, k] { Registro_Click(k); };
  }
  RFaxing.setEnabled(false);
  PreCorreos.setEnabled(false);
  PreFaxing.setEnabled(false);
  Frame11.Move(240, 4080, 11880, 1140);
  OPara.Move(180, 300, 11520, 315);
  OCopiaOculta.Move(180, 690, 11520, 315);
  Aviso1.Move(240, 5340, 11880, 255);

  // Tab 4.
  Frame9.Move(240, 480, 11880, 2460);
  OOrdenado.Move(180, 300, 6900, 315);
  OJunto.Move(180, 660, 6900, 315);
  AcContactos.Move(180, 1080, 6900, 480);
  AcContactos.setCaption(QString::fromUtf8("Actualizar los contactos del Gestor en la próxima actualización"));
  AcContactos.setToolTipText(QString::fromUtf8("Esta opción se desactivara tras la actualización"));
  ReemplazarContactos.Move(180, 1620, 6900, 480);
  Label10.Move(7200, 300, 1200, 255);
  Tree.Move(7200, 570, 4500, 1740);
  Frame13.Move(240, 3000, 11880, 1200);
  OCalendario.Move(180, 300, 5400, 315);
  OTareas.Move(180, 690, 5400, 315);
  VerDefault.Move(6000, 300, 3000, 375);
  VerDefault.setCaption(QStringLiteral("La carpeta en Outlook se llama:"));
  CarpetaDefecto.Move(6000, 720, 5700, 300);
  CarpetaDefecto.setText(QStringLiteral("Pulsar para ver."));
  Frame12.Move(240, 4260, 5880, 1260);
  Label12.Move(180, 270, 5520, 480);
  Label12.setWordWrap(true);
  Tiempo.Move(180, 780, 2400, 315);
  Frame14.Move(6240, 4260, 5880, 1260);
  OAdjuntar.Move(180, 300, 5520, 315);
  ONoAdjuntar.Move(180, 690, 5520, 315);
  // These start disabled and are released in a chain: Gestor_Click releases AcOutlook and
  // PActualizar, AcOutlook_Click releases AcContactos, and AcContactos_Click releases the two
  // order options and ReemplazarContactos. BAManual follows the countdown timer.
  for (ui::Control* c : {static_cast<ui::Control*>(&AcOutlook), static_cast<ui::Control*>(&PActualizar),
                         static_cast<ui::Control*>(&BAManual), static_cast<ui::Control*>(&AcContactos),
                         static_cast<ui::Control*>(&OOrdenado), static_cast<ui::Control*>(&OJunto),
                         static_cast<ui::Control*>(&ReemplazarContactos)})
    c->setEnabled(false);
  for (ui::Label* l : {&Aviso0, &Aviso1, &Aviso2}) {
    l->setVisible(false);
    l->setForeColor(ui::vbRed);
  }
  TCountDown.setInterval(2000);

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { Unload(); };
  AcOutlook.Click = [this] { AcOutlook_Click(); };
  AcContactos.Click = [this] { AcContactos_Click(); };
  Gestor.Click = [this] { Gestor_Click(); };
  Gestor.KeyPress = [](int& k) { k = 0; };
  CodigoCliente.Click = [this] { CodigoCliente_Click(); };
  // The other half of the exclusion in Registro_Click: ticking REMailing clears PreMailing, and
  // ticking PreMailing clears REMailing, so the first row never asks and registers at once.
  PreMailing.Click = [this] {
    if (PreMailing.Value() == ui::vbChecked) REMailing.setValue(ui::vbUnchecked);
  };
  OOrdenado.Click = [this] { EjemploContactos(true); };
  OJunto.Click = [this] { EjemploContactos(false); };
  OCalendario.Click = [this] { Carpeta_Click(true); };
  OTareas.Click = [this] { Carpeta_Click(false); };
  VerDefault.Click = [this] { VerDefault_Click(); };
  // Only shortens the shared countdown to its last minute. The update itself is not run from this
  // dialog.
  BAManual.Click = [] { app().MinutosOutlook = 1; };
  TCountDown.TimerEvent = [this] { TCountDown_Timer(); };
  for (ui::ComboBox* c : {&Idioma, &Jornada, &Historicos, &PDefecto}) c->KeyPress = [](int& k) { k = 0; };
  // guardarCompartidas stores the country without testing for an empty text, as it does for Cif
  // and Symbolo, so a blank is replaced here when the focus leaves.
  PDefecto.LostFocus = [this] {
    if (PDefecto.Text().isEmpty()) PDefecto.setText(QStringLiteral("?"));
  };
  for (ui::TextBox* t : {&Cif, &Delegacion})
    t->KeyPress = [](int& k) {
      // Letters are raised to capitals only when the capital still fits in one byte: 241 (ñ)
      // becomes 209 (Ñ), but 255 (ÿ) has its capital at 376 and stays as typed.
      if (teclaProhibida(k)) k = 0;
      else if (k > 0 && k < 256) k = QChar(k).toUpper().unicode() < 256 ? QChar(k).toUpper().unicode() : k;
    };
  Symbolo.KeyPress = [](int& k) {
    if (teclaProhibida(k)) k = 0;
  };
  AcCada.KeyPress = [this](int& k) { filtroMinutos(AcCada, k); };
  ProxDias.KeyPress = [this](int& k) { filtroMinutos(ProxDias, k); };
  Tiempo.KeyPress = [this](int& k) { filtroMinutos(Tiempo, k); };
}

// Defined here because cargado_ is a unique_ptr to Cargado, and its deletion needs the complete
// type, which only this file has.
FPropiedades::~FPropiedades() = default;

// False only for security level "3" without PermAdmin. It decides which managers are listed, which
// controls are locked and, in GuardarPropiedades, whether the profile and the shared preferences
// are written at all.
bool FPropiedades::puedeCompartidas() const {
  const foundation::AppState& s = app();
  return base::Trim(s.NivelSeguridad()) != QLatin1String("3") || s.GestorActual.PermAdmin != 0;
}

// The row order (mailing, mails, letters, fax) is a contract: preguntar, the array in
// CargarPropiedades and the calls of valorRegistro in guardarCompartidas use the same numbers. k
// must be 0 to 3.
ui::CheckBox& FPropiedades::casilla(int k) {
  ui::CheckBox* c[] = {&REMailing, &RCorreos, &RCartas, &RFaxing};
  return *c[k];
}

ui::CheckBox& FPropiedades::preguntar(int k) {
  ui::CheckBox* c[] = {&PreMailing, &PreCorreos, &PreCartas, &PreFaxing};
  return *c[k];
}

// --- Load --------------------------------------------------------------------------

void FPropiedades::mostrarHuella() {
  // With no pinned key the label stays hidden. Otherwise the pinned key is compared with this
  // workstation's own public key to choose between "publishes" and "installs", and only the
  // fingerprint is shown, never the key.
  const QByteArray fijada = com::pinnedPublisher(app().RutaPrograma);
  if (fijada.isEmpty()) return;
  const bool propia = fijada == com::publisherPublicKey();
  LHuella.setCaption((propia ? QString::fromUtf8("Este puesto publica el programa. Huella de su clave: ")
                             : QString::fromUtf8("Este puesto instala lo que publica la clave de huella: ")) +
                     QChar(10) + com::keyFingerprint(fijada));
  LHuella.setVisible(true);
}

// The order of the steps matters. Captions come first because CargarPropiedades appends to them,
// SinGestor and the sector lists must be ready before stored choices are looked up in them, and
// the restriction comes last so that no handler run by loading enables a locked control again.
void FPropiedades::Form_Load() {
  foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  base::ErrorTrap trap;
  trap.run([this] { foundation::TextosFPropiedades(*this); });
  // Puts the main window's mark at "0", the value TCountDown_Timer wants to see before it enables
  // BAManual.
  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setTag(QStringLiteral("0"));

  // The delegation field is the first one whose item 4 is "1"; item 12 is its caption and item 14
  // the default value that guardarPerfil writes back. Without such a field the texts of the
  // constructor remain.
  const int sede = primerCampo(p, 4, QStringLiteral("1"));
  if (sede >= 0) {
    FDelegacion.setCaption(readItem(p.DefCampos(sede), 12));
    Delegacion.setText(readItem(p.DefCampos(sede), 14));
  }
  // Set before the lookup so that a failing Texto still leaves a usable entry. This exact text is
  // later compared with the chosen manager to recognise "none".
  SinGestor = QStringLiteral("No Definido");
  trap.run([&] { SinGestor = foundation::Texto(3504, s.OffsetIdioma); });

  // Only sectors whose item 2 is "1" are listed, so positions and sector numbers drift apart: with
  // sectors 0 and 2 shown, entry 1 carries 2. The item data keeps the real number, and every later
  // use reads that.
  for (int sector = 0; sector < qMin(int(p.NumSectores), foundation::kSectorSlots); ++sector) {
    const QString d = p.DefSectores(sector);
    if (readItem(d, 2) != QLatin1String("1")) continue;
    for (int k = 0; k < 4; ++k) {
      RSectores(k).AddItem(readItem(d, 1));
      RSectores(k).setItemData(RSectores(k).NewIndex(), sector);
    }
  }
  CargarPropiedades();
  aplicarRestriccion();
  mostrarHuella();
  PrefTab.setTab(1);
  EjemploContactos(s.Preferencias.OOrdenado != 0);
}

void FPropiedades::CargarPropiedades() {
  foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  const foundation::Preferencias& pr = s.Preferencias;
  const foundation::PreferenciasBase& pb = s.PreferenciasBase;
  base::ErrorTrap trap;
  // Taken before any control is filled, so it holds the stored values and not what the controls
  // make of them.
  cargado_->base = pb;

  trap.run([&] { Idioma.setText(pr.Idioma); });
  cargarGestores();
  // Must follow cargarGestores, whose selection sets the state of this box. A ticked value goes
  // through AcOutlook_Click, which probes the store and takes the tick away when it does not open;
  // as the dialog is not visible yet, no folder is made.
  trap.run([&] { AcOutlook.setValue(pr.AcOutlook); });
  if (pr.AcContactos != 0) AcContactos.setValue(ui::vbChecked);

  const int numero = primerCampo(p, 10, QStringLiteral("NrCliente"));
  if (numero >= 0) CodigoCliente.setCaption(CodigoCliente.Caption() + ui::literalCaption(readItem(p.DefCampos(numero), 12)));
  const int sede = primerCampo(p, 4, QStringLiteral("1"));
  if (sede >= 0) Label9.setCaption(Label9.Caption() + QLatin1Char(' ') + readItem(p.DefCampos(sede), 12));

  cargarPestanasOutlook();
  Mostrar.setSelected(0, pr.Mostrar(0) != 0);
  Mostrar.setSelected(1, pr.Mostrar(1) != 0);
  Mostrar.setSelected(2, s.ConfigInicio.ModoRemoto != 0);
  trap.run([&] { Jornada.setText(pr.Jornada); });
  // Entries are matched by item data, and the last one is the fallback. An empty list gives -1,
  // nothing is selected, and the accept then leaves the stored depth alone.
  int historico = Historicos.ListCount() - 1;
  for (int i = 0; i < Historicos.ListCount(); ++i)
    if (Historicos.ItemData(i) == pr.Historicos) {
      historico = i;
      break;
    }
  if (historico >= 0) Historicos.setListIndex(historico);

  (pr.OAdjuntar != 0 ? OAdjuntar : ONoAdjuntar).setValue(true);
  (pr.OCalendario != 0 ? OCalendario : OTareas).setValue(true);
  (pr.OOrdenado != 0 ? OOrdenado : OJunto).setValue(true);
  trap.run([&] { ReemplazarContactos.setValue(pr.ReemplazarContactos); });
  AcCada.setText(pr.AcCada);
  ProxDias.setText(pr.ProxDias);
  for (ui::Control* c : {static_cast<ui::Control*>(&LMin), static_cast<ui::Control*>(&LDias),
                         static_cast<ui::Control*>(&AcCada), static_cast<ui::Control*>(&ProxDias)})
    c->setEnabled(pr.AcOutlook != 0);

  // The list is filled in the order of kTiempos, so an index into the table is also a list index.
  // A stored 1440 selects entry 16, "1 Día"; a stored 45 matches none and shows entry 3, so an
  // accept then stores 30.
  int tiempo = -1;
  for (int i = 0; i < int(std::size(kTiempos)); ++i) {
    Tiempo.AddItem(QString::fromUtf8(kTiempos[i].texto));
    Tiempo.setItemData(Tiempo.NewIndex(), kTiempos[i].minutos);
    if (tiempo < 0 && kTiempos[i].minutos == pr.Tiempo) tiempo = i;
  }
  // A reminder the list does not offer shows "30 Minutos".
  if (tiempo < 0) tiempo = 3;
  Tiempo.setListIndex(tiempo);

  cargarPaises();
  // An empty stored value does not blank the box: the "CIF" and "€" put in by the constructor
  // stay.
  if (!pb.Cif.isEmpty()) Cif.setText(pb.Cif);
  if (!pb.Symbolo.isEmpty()) Symbolo.setText(pb.Symbolo);
  trap.run([&] { ObligarGestor.setValue(pb.ObligarGestor); });
  trap.run([&] { CCIF.setValue(pb.CCIF); });
  const QString registros[] = {pb.REMailing, pb.RCorreos, pb.RCartas, pb.RFaxing};
  for (int k = 0; k < 4; ++k) cargarRegistro(k, registros[k]);
  (pb.OPara != 0 ? OCopiaOculta : OPara).setValue(true);
  trap.run([&] { NoModFecha.setValue(pb.NoModFecha); });
  trap.run([&] { CodigoCliente.setValue(pb.CodigoCliente); });
  // Called directly so that NoborrarCodigo is enabled or not according to the value just set,
  // whether or not setting it raised a click. It must come before the loop below, because it
  // unticks NoborrarCodigo when the option is off.
  CodigoCliente_Click();
  for (int n = 0; n < foundation::kFieldSlots; ++n)
    if (p.DefCampos(n) != kLibre && readItem(p.DefCampos(n), 10) == QLatin1String("NrCliente"))
      trap.run([&] { NoborrarCodigo.setValue(int(base::Val(readItem(p.DefCampos(n), 13)))); });
}

// Fills the list with "none" plus the managers of the table, then selects the stored one. If the
// table cannot be opened, the trap leaves just the "none" entry and the dialog still loads.
void FPropiedades::cargarGestores() {
  const foundation::AppState& s = app();
  Gestor.Clear();
  Gestor.AddItem(SinGestor);
  // A manager who is no administrator names only himself at level 3.
  const QString propio = base::Trim(s.GestorActual.Nombre.value);
  // The same test that locks the shared options. A restricted user finds only his own name here,
  // and GuardarPropiedades checks it again before storing.
  const bool soloPropio = !puedeCompartidas();
  base::ErrorTrap trap;
  trap.run([&] {
    foundation::AbrirGestores();
    db::Recordset& rs = app().RsAux;
    if (!rs.isOpen()) return;
    for (; !rs.EOF(); rs.MoveNext()) {
      const base::Variant v = rs[QStringLiteral("Gestor")].Value();
      const QString nombre = v.isNull() ? QString() : v.text();
      if (!nombre.isEmpty() && (!soloPropio || nombre == propio)) Gestor.AddItem(nombre);
    }
  });
  // An empty preference selects the "none" entry. A stored name that is no longer listed selects
  // nothing, which GuardarPropiedades treats like "none".
  const QString elegido = s.Preferencias.GestorOrdenador;
  for (int i = 0; i < Gestor.ListCount(); ++i)
    if ((elegido.isEmpty() && Gestor.List(i) == SinGestor) || (!elegido.isEmpty() && Gestor.List(i) == elegido)) {
      Gestor.setListIndex(i);
      break;
    }
}

// Offers the tabs that can feed the calendar: sector and tab both switched on ("1" in item 2 and
// item 4) and at least one calendar column in the tab. The result is one entry in PActualizar and
// its twin in NrPest.
void FPropiedades::cargarPestanasOutlook() {
  const foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  PActualizar.Clear();
  NrPest.Clear();
  for (int sector = 0; sector < qMin(int(p.NumSectores), foundation::kSectorSlots); ++sector) {
    const QString ds = p.DefSectores(sector);
    if (ds == kLibre || readItem(ds, 2) != QLatin1String("1")) continue;
    // The count comes from profile text, so it is held between 0 and the number of slots; a wrong
    // or missing number cannot take the loop past the arrays. The column count below is treated
    // alike.
    const int pestanas = qBound(0, int(base::Val(readItem(ds, 3))), foundation::kTabSlots);
    for (int t = 0; t < pestanas; ++t) {
      const QString dt = p.DefApartados(sector, t);
      if (readItem(dt, 4) != QLatin1String("1")) continue;
      const int columnas = qBound(0, int(base::Val(readItem(dt, 3))), foundation::kColumnSlots);
      // The first column of type 0 whose parameter has "1" in item 2 is taken, and the loop stops
      // there. Its name closes the entry's text; a tab without one is left out.
      int agenda = -1;
      for (int c = 0; c < columnas && agenda < 0; ++c)
        if (p.TipoColumnas(sector, t, c) == 0 && readItem(p.ParamColumnas(sector, t, c), 2) == QLatin1String("1"))
          agenda = c;
      if (agenda < 0) continue;
      PActualizar.AddItem(readItem(ds, 1) + QLatin1Char('|') + readItem(dt, 1) + QStringLiteral("-->") +
                          readItem(p.NombreColumnas(sector, t, agenda), 1));
      const int entrada = PActualizar.NewIndex();
      PActualizar.setItemData(entrada, sector);
      NrPest.AddItem(QString::number(t));
      // Stored slots read "sector,tab,mark", and items count from the right: "2,5,1" has sector 2
      // as item 3, tab 5 as item 2 and the mark as item 1. Slots for tabs no longer offered match
      // nothing.
      for (const QString& slot : s.Preferencias.PActualizar.flat)
        if (!slot.isEmpty() && readItem(slot, 3) == QString::number(sector) && readItem(slot, 2) == QString::number(t))
          PActualizar.setSelected(entrada, base::Val(readItem(slot, 1)) != 0);
    }
  }
}

// Fills the country list from the table named by the client card's country field, and makes sure
// the stored country is in it. Only the first field that names a source is used.
void FPropiedades::cargarPaises() {
  foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  QString pais = s.PreferenciasBase.PDefecto;
  if (pais.isEmpty()) pais = QString::fromUtf8("España");
  PDefecto.setText(pais);
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString d = p.DefCampos(n);
    if (d == kLibre || readItem(d, 11) != QLatin1String("Clientes") || readItem(d, 10) != QLatin1String("Pais") ||
        readItem(d, 8).isEmpty())
      continue;
    // The source is written as table and column with a dash between them: "Paises-Nombre" would
    // read column Nombre of table Paises. The split is at the first dash, so a later one belongs
    // to the column.
    const QString origen = readItem(d, 8);
    const int guion = int(origen.indexOf(QLatin1Char('-')));
    const QString tabla = guion < 0 ? origen : origen.left(guion);
    const QString campo = guion < 0 ? QString() : origen.mid(guion + 1);
    // Values are collected before the list is touched, so a query that fails halfway leaves the
    // list as it was; the stored country is still added after the loop.
    QStringList valores;
    base::ErrorTrap trap;
    if (!trap.run([&] {
          db::Recordset rs = s.BaseDatos.OpenRecordset(
              // client rows: lookup list
              QStringLiteral("SELECT %1 FROM %2;").arg(foundation::bracketed(campo), foundation::bracketed(tabla)),
              db::dbOpenDynaset);
          for (; !rs.EOF(); rs.MoveNext()) valores << rs.Fields(0).Value().text();
        }))
      break;
    const QString texto = PDefecto.Text();
    PDefecto.Clear();
    PDefecto.AddItems(valores);
    PDefecto.setText(texto);
    break;
  }
  // The stored country is always listed and shown.
  bool listado = false;
  // Looked for first so that a country already in the table does not appear twice.
  for (int i = 0; i < PDefecto.ListCount() && !listado; ++i) listado = PDefecto.List(i) == pais;
  if (!listado) PDefecto.AddItem(pais);
  PDefecto.setText(pais);
}

// Reads back what valorRegistro wrote, with items counted from the right: in "0,4,2" the flag is
// 0, the sector 4 and the tab 2, and the box is ticked. "0,," leaves both boxes clear, and "1,0,0"
// ticks only the "ask first" box.
void FPropiedades::cargarRegistro(int k, const QString& valor) {
  const QString primero = readItem(valor, 3);
  const QString sector = readItem(valor, 2);
  const QString pestana = readItem(valor, 1);
  casilla(k).setValue(primero == QLatin1String("0") && !sector.isEmpty() ? ui::vbChecked : ui::vbUnchecked);
  if (!pestana.isEmpty()) {
    ui::ComboBox& s = RSectores(k);
    for (int i = 0; i < s.ListCount(); ++i)
      if (s.ItemData(i) == int(base::Val(sector))) {
        // Choosing the sector runs RSectores_Click, which fills the tab list. The tab can only be
        // selected afterwards, hence the ListCount test that follows.
        s.setListIndex(i);
        break;
      }
    const int t = int(base::Val(pestana));
    if (s.ListIndex() >= 0 && t >= 0 && t < RPestanas(k).ListCount()) RPestanas(k).setListIndex(t);
  }
  // The boxes always disabled still show the stored state.
  base::ErrorTrap trap;
  // Done last because ticking the row's main box clears this one through Registro_Click.
  trap.run([&] { preguntar(k).setValue(primero == QLatin1String("1") ? ui::vbChecked : ui::vbUnchecked); });
}

// Locks the options that belong to all workstations and shows the red notices, leaving the
// personal ones usable. This is only the visible side: GuardarPropiedades makes the same test
// before it writes.
void FPropiedades::aplicarRestriccion() {
  if (puedeCompartidas()) return;
  for (ui::Control* c :
       {static_cast<ui::Control*>(&ObligarGestor), static_cast<ui::Control*>(&Delegacion),
        static_cast<ui::Control*>(&CCIF), static_cast<ui::Control*>(&CodigoCliente),
        static_cast<ui::Control*>(&NoborrarCodigo), static_cast<ui::Control*>(&NoModFecha),
        static_cast<ui::Control*>(&PDefecto), static_cast<ui::Control*>(&Label1), static_cast<ui::Control*>(&Cif),
        static_cast<ui::Control*>(&Label2), static_cast<ui::Control*>(&Symbolo), static_cast<ui::Control*>(&Label4),
        static_cast<ui::Control*>(&Frame10), static_cast<ui::Control*>(&Frame11)})
    c->setEnabled(false);
  for (ui::Label* l : {&Aviso0, &Aviso1, &Aviso2}) l->setVisible(true);
}

// --- The option groups --------------------------------------------------------------

void FPropiedades::Gestor_Click() {
  // Without a manager the update options are disabled but AcOutlook keeps its tick;
  // GuardarPropiedades stores 0 for it in that case.
  const bool alguno = Gestor.ListIndex() >= 0 && Gestor.Text() != SinGestor;
  AcOutlook.setEnabled(alguno);
  PActualizar.setEnabled(alguno);
  if (alguno)
    AcOutlook.setCaption(QString::fromUtf8("Activar la actualización automatica en Outlook para las acciónes de : ") +
                         ui::literalCaption(Gestor.Text()));
}

// Ticking the box is a request that the store can turn down. The store is probed, and on failure
// the user gets a message and the tick is withdrawn; the dependent controls are enabled only after
// a successful probe.
void FPropiedades::AcOutlook_Click() {
  const auto dependientes = [this](bool on) {
    for (ui::Control* c : {static_cast<ui::Control*>(&LMin), static_cast<ui::Control*>(&LDias),
                           static_cast<ui::Control*>(&AcCada), static_cast<ui::Control*>(&ProxDias),
                           static_cast<ui::Control*>(&AcContactos)})
      c->setEnabled(on);
  };
  if (AcOutlook.Value() != ui::vbChecked) {
    dependientes(false);
    return;
  }
  const AlmacenCalendario& almacen = almacenCalendario();
  base::ErrorTrap trap;
  // Ticked by the user, the program's own store folder is made on a first
  // switch-on; the probe as the dialog opens only looks.
  if (Visible() && almacen.Crear) trap.run([&] { almacen.Crear(); });
  // Forgets an error raised by Crear, so that the number tested below can only come from the
  // probe.
  trap.clear();
  // An empty slot counts as a store that does not open. It leaves no error number, so the general
  // message is the one shown.
  const bool abre = almacen.Disponible && trap.value([&] { return almacen.Disponible(); }, false);
  if (!abre) {
    // A store folder that is gone is named; anything else is a store that
    // cannot be opened.
    if (trap.number() == kCarpetaPerdida)
      ui::MsgBox(trap.description(), ui::vbOKOnly + ui::vbExclamation);
    else
      foundation::Mensaje(kMensajeSinCalendario);
    AcOutlook.setValue(ui::vbUnchecked);
    return;
  }
  dependientes(true);
  // Ticked by the user, the update is on from now: a countdown never
  // started (the start-up's 30000) gives the first run at the timer's next
  // tick, and the countdown and "Ac.¡Ya!" work at once.
  if (!Visible()) return;
  foundation::AppState& s = app();
  // With a period of 20, a count of 30000 drops to 1, while a count of 12 already under way is
  // left alone. A period of 0 or an empty box changes nothing.
  const int cada = int(base::Val(AcCada.Text()));
  if (cada > 0 && s.MinutosOutlook > cada) s.MinutosOutlook = 1;
  // Refreshes the bar and the manual button at once instead of waiting for the next tick.
  TCountDown_Timer();
}

void FPropiedades::AcContactos_Click() {
  const bool on = AcContactos.Value() == ui::vbChecked;
  for (ui::Control* c : {static_cast<ui::Control*>(&OOrdenado), static_cast<ui::Control*>(&OJunto),
                         static_cast<ui::Control*>(&ReemplazarContactos)})
    c->setEnabled(on);
}

void FPropiedades::CodigoCliente_Click() {
  const bool on = CodigoCliente.Value() == ui::vbChecked;
  if (!on) NoborrarCodigo.setValue(ui::vbUnchecked);
  // The rights are tested here as well, since this handler could otherwise enable a box that
  // aplicarRestriccion has locked.
  NoborrarCodigo.setEnabled(on && puedeCompartidas());
}

void FPropiedades::Registro_Click(int k) {
  const bool on = casilla(k).Value() == ui::vbChecked;
  RSectores(k).setEnabled(on);
  RPestanas(k).setEnabled(on);
  if (!on) return;
  base::ErrorTrap trap;
  // Registering at once and asking first exclude each other, so the newly ticked option wins.
  trap.run([&] { preguntar(k).setValue(ui::vbUnchecked); });
  // Trapped because the handler also runs while the dialog loads, when a control that is not yet
  // shown may refuse the focus.
  if (k == 0) trap.run([&] { RSectores(0).SetFocus(); });
}

// Rebuilds the tab list for the chosen sector. No tab is skipped, so list position and tab number
// are the same here, and cargarRegistro relies on that when it uses a stored tab number as an
// index.
void FPropiedades::RSectores_Click(int k) {
  const foundation::Perfil& p = app().Perfil;
  ui::ComboBox& pestanas = RPestanas(k);
  pestanas.Clear();
  if (RSectores(k).ListIndex() < 0) return;
  const int sector = RSectores(k).ItemData(RSectores(k).ListIndex());
  const int n = qBound(0, int(base::Val(readItem(p.DefSectores(sector), 3))), foundation::kTabSlots);
  for (int t = 0; t < n; ++t) {
    pestanas.AddItem(readItem(p.DefApartados(sector, t), 1));
    pestanas.setItemData(pestanas.NewIndex(), t);
  }
}

// Asks the store for the name of its calendar or task folder and shows it in the gauge, whose text
// doubles as the status line. The store is probed on each call, so a store that has become
// available is found without reopening the dialog.
void FPropiedades::Carpeta_Click(bool calendario) {
  CarpetaDefecto.setText(QStringLiteral("Un momento..."));
  const AlmacenCalendario& almacen = almacenCalendario();
  base::ErrorTrap trap;
  const bool abre = almacen.Disponible && trap.value([&] { return almacen.Disponible(); }, false);
  if (!abre || !almacen.NombreCarpeta) {
    CarpetaDefecto.setText(QStringLiteral("No hay contacto con Outlook"));
    return;
  }
  CarpetaDefecto.setValue(30);
  trap.run([&] {
    const QString nombre = almacen.NombreCarpeta(calendario);
    CarpetaDefecto.setValue(100);
    CarpetaDefecto.setText(nombre);
    CarpetaDefecto.setValue(0);
  });
}

void FPropiedades::VerDefault_Click() {
  const AlmacenCalendario& almacen = almacenCalendario();
  base::ErrorTrap trap;
  const bool abre = almacen.Disponible && trap.value([&] { return almacen.Disponible(); }, false);
  // Once the store has answered, the button has done its work; while it does not open, the button
  // stays enabled for another try.
  if (abre) VerDefault.setEnabled(false);
  Carpeta_Click(app().Preferencias.OCalendario != 0);
}

// Shows the time to the next update. The count belongs to the application state and is only read
// here, so the display cannot disturb the update's own rhythm.
void FPropiedades::TCountDown_Timer() {
  const foundation::AppState& s = app();
  // The option ticked in the dialog counts before the accept, with the
  // period the dialog shows.
  const bool guardado = s.Preferencias.AcOutlook != 0;
  const bool activo = guardado || AcOutlook.Value() == ui::vbChecked;
  const int cada = int(base::Val(guardado ? s.Preferencias.AcCada : AcCada.Text()));
  // Also protects the division below from a period of 0, which an empty box would give.
  if (!activo || cada <= 0) return;
  // A count longer than the period (the start-up's, never started yet) is
  // cut to the period at the main window's next tick: that is what shows.
  const int minutos = std::min<int>(s.MinutosOutlook, cada);
  BAManual.setEnabled(s.VPrincipal && s.VPrincipal->OutlookCheck().Tag() == QLatin1String("0"));
  // The bar fills as the time runs out: with a period of 20, a count of 20 gives 0, a count of 5
  // gives 75 and a count of 0 gives 100.
  Bar1.setValue(std::round(100.0 - 100.0 * minutos / cada));
  Bar1.setText(QString::fromUtf8("Siguente actualización en ") + QString::number(minutos) +
               QStringLiteral(" Minutos"));
}

// Draws a small sample of how the contact folders will look: under a letter when ordered, or side
// by side in the manager's folder otherwise. No real contact is read.
void FPropiedades::EjemploContactos(bool ordenado) {
  const foundation::AppState& s = app();
  // Needed before each redraw: the nodes use their texts as keys, and adding a key that is still
  // in the tree raises 35602.
  Tree.Clear();
  QString raiz = QStringLiteral("Contactos");
  base::ErrorTrap trap;
  trap.run([&] { raiz = foundation::Texto(3505, s.OffsetIdioma); });
  ui::Node r = Tree.Add(ui::Node(), ui::tvwLast, raiz, raiz);
  r.setBold(true);
  const QString carpeta = QStringLiteral("LaVelnaris(Gestor)");
  ui::Node g = Tree.Add(r, ui::tvwChild, carpeta, carpeta);
  ui::Node ultimo;
  if (ordenado) {
    ui::Node a = Tree.Add(g, ui::tvwChild, QStringLiteral("A"), QStringLiteral("A"));
    ultimo = Tree.Add(a, ui::tvwChild, QStringLiteral("Acme Distribuciones"), QStringLiteral("Acme Distribuciones"));
  } else {
    // A profile without the old company caption names the company field's.
    QString titulo = s.Perfil.PerfilV4.Cadenas.flat[90];
    // The field whose item 5 is "1" serves as the company field; its caption is only used when the
    // older profile text is empty.
    const int empresa = primerCampo(s.Perfil, 5, QStringLiteral("1"));
    if (titulo.isEmpty() && empresa >= 0) titulo = readItem(s.Perfil.DefCampos(empresa), 12);
    for (const char* n : {"1", "2"}) {
      // The closing digit keeps the two keys different, even when no title was found.
      const QString texto = QStringLiteral("Contactos de ") + titulo + QString::fromLatin1(n);
      ultimo = Tree.Add(g, ui::tvwChild, texto, texto);
    }
  }
  // Expands the ancestors of the deepest sample node, so the whole branch is open without a click.
  ultimo.EnsureVisible();
}

// --- Accept ---------------------------------------------------------------------

void FPropiedades::BAceptar_Click() {
  // Tested before anything is stored, so a refused accept leaves preferences and profile untouched
  // and the dialog open.
  if (Delegacion.Text().isEmpty()) {
    ui::MsgBox(QString::fromUtf8("El apartado Delegación(Sede) no puede estar en blanco."));
    return;
  }
  GuardarPropiedades();
  Unload();
}

// Takes the personal options straight into the application state, then lets the shared ones be
// saved by their own methods when the user may change them, and writes the personal preferences
// last.
void FPropiedades::GuardarPropiedades() {
  foundation::AppState& s = app();
  foundation::Preferencias& pr = s.Preferencias;
  base::ErrorTrap trap;

  pr.Idioma = Idioma.Text();
  // The last condition repeats the restriction of cargarGestores: a restricted user can only store
  // his own name.
  const bool alguno = Gestor.ListIndex() >= 0 && Gestor.Text() != SinGestor &&
                      (puedeCompartidas() || Gestor.Text() == base::Trim(s.GestorActual.Nombre.value));
  pr.GestorOrdenador = alguno ? Gestor.Text() : QString();
  pr.AcOutlook = alguno ? quint8(AcOutlook.Value() == ui::vbChecked ? 1 : 0) : 0;
  // With no tab on offer the stored marks are kept. Otherwise all slots are cleared and rewritten
  // as "sector,tab,mark", for example "2,5,1", and entries beyond the number of slots are dropped.
  if (PActualizar.ListCount() > 0) {
    for (QString& slot : pr.PActualizar.flat) slot.clear();
    for (int i = 0; i < PActualizar.ListCount() && i < int(pr.PActualizar.flat.size()); ++i)
      pr.PActualizar.flat[i] = QString::number(PActualizar.ItemData(i)) + QLatin1Char(',') + NrPest.List(i) +
                               QLatin1Char(',') + (PActualizar.Selected(i) ? QLatin1Char('1') : QLatin1Char('0'));
  }
  pr.Mostrar(0) = Mostrar.Selected(0) ? -1 : 0;
  pr.Mostrar(1) = Mostrar.Selected(1) ? -1 : 0;
  const qint16 remoto = Mostrar.Selected(2) ? -1 : 0;
  // Compared as yes or no, because any number other than 0 means on. The start-up record is
  // written only on a real change; if that fails the user is told and the rest of the accept goes
  // on.
  if ((remoto != 0) != (s.ConfigInicio.ModoRemoto != 0)) {
    s.ConfigInicio.ModoRemoto = remoto;
    if (!trap.run([&] { files::writeRecordFile(s.RutaPrograma + QStringLiteral("\\Velnaris.ini"), s.ConfigInicio); }))
      foundation::Mensaje(kMensajeNoEscribe);
  }
  pr.Jornada = Jornada.Text();
  // With no entry chosen the history depth stays as it was.
  if (Historicos.ListIndex() >= 0) pr.Historicos = Historicos.ItemData(Historicos.ListIndex());
  pr.OAdjuntar = OAdjuntar.Value() ? -1 : 0;
  pr.OCalendario = OCalendario.Value() ? -1 : 0;
  pr.OOrdenado = OOrdenado.Value() ? -1 : 0;
  if (Tiempo.ListIndex() >= 0) pr.Tiempo = Tiempo.ItemData(Tiempo.ListIndex());
  pr.ReemplazarContactos = quint8(ReemplazarContactos.Value() == ui::vbChecked ? 1 : 0);
  pr.AcCada = AcCada.Text();
  pr.ProxDias = ProxDias.Text();
  pr.AcContactos = AcContactos.Value() == ui::vbChecked ? -1 : 0;

  if (puedeCompartidas()) {
    guardarPerfil();
    guardarCompartidas();
  }
  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setEnabled(pr.AcOutlook != 0);
  foundation::GuardarPreferencias(foundation::kGuardarPersonal);
}

// Builds the text cargarRegistro reads. Sector 4 with tab 2 gives "0,4,2". A ticked box without
// both choices is not enough and falls through to the "ask first" test, ending as "1,0,0" or
// "0,,".
QString FPropiedades::valorRegistro(int k) {
  const ui::ComboBox& sector = RSectores(k);
  const ui::ComboBox& pestana = RPestanas(k);
  if (casilla(k).Value() == ui::vbChecked && sector.ListIndex() >= 0 && pestana.ListIndex() >= 0)
    return QStringLiteral("0,") + QString::number(sector.ItemData(sector.ListIndex())) + QLatin1Char(',') +
           QString::number(pestana.ItemData(pestana.ListIndex()));
  if (preguntar(k).Value() == ui::vbChecked) return QStringLiteral("1,0,0");
  return QStringLiteral("0,,");
}

// Merges three versions: what was loaded, what the dialog holds now and what the file contains. If
// only the currency symbol was changed here while another workstation stored a new Cif, the file's
// Cif survives and just the symbol is replaced.
void FPropiedades::guardarCompartidas() {
  foundation::AppState& s = app();
  const foundation::PreferenciasBase& antes = cargado_->base;
  // Starting from the loaded copy makes everything the dialog does not set compare as unchanged.
  // Cif, Symbolo and Delegacion left empty keep their loaded value for the same reason.
  foundation::PreferenciasBase nueva = antes;
  nueva.PDefecto = PDefecto.Text();
  if (!Cif.Text().isEmpty()) nueva.Cif = Cif.Text();
  nueva.CCIF = quint8(CCIF.Value() == ui::vbChecked ? 1 : 0);
  if (!Symbolo.Text().isEmpty()) nueva.Symbolo = Symbolo.Text();
  nueva.ObligarGestor = quint8(ObligarGestor.Value() == ui::vbChecked ? 1 : 0);
  if (!Delegacion.Text().isEmpty()) nueva.DelegacionDefecto = Delegacion.Text();
  nueva.REMailing = valorRegistro(0);
  nueva.RCorreos = valorRegistro(1);
  nueva.RCartas = valorRegistro(2);
  nueva.RFaxing = valorRegistro(3);
  nueva.OPara = OCopiaOculta.Value() ? -1 : 0;
  nueva.NoModFecha = quint8(NoModFecha.Value() == ui::vbChecked ? 1 : 0);
  nueva.CodigoCliente = quint8(CodigoCliente.Value() == ui::vbChecked ? 1 : 0);

  // What the file holds now, with only the values changed here replaced.
  foundation::PreferenciasBase actual = s.PreferenciasBase;
  // The file is used as the base only if it reads whole and has a delegation. In any other case,
  // errors included, the copy in memory is the base.
  base::ErrorTrap trap;
  trap.run([&] {
    foundation::PreferenciasBase leida;
    if (files::readRecordFileChecked(s.CarpetaBase + QStringLiteral("VelPref.ini"), leida) == files::RecordFit::Whole &&
        !leida.DelegacionDefecto.isEmpty())
      actual = leida;
  });
  bool cambio = false;
  // Takes a pointer to a member, so one body serves fields of different types. A field the dialog
  // edits needs its own call below, or its change is silently left out of the save.
  const auto tomar = [&](auto miembro) {
    if (nueva.*miembro != antes.*miembro) {
      actual.*miembro = nueva.*miembro;
      cambio = true;
    }
  };
  using PB = foundation::PreferenciasBase;
  tomar(&PB::PDefecto);
  tomar(&PB::Cif);
  tomar(&PB::Symbolo);
  tomar(&PB::ObligarGestor);
  tomar(&PB::REMailing);
  tomar(&PB::RCartas);
  tomar(&PB::RCorreos);
  tomar(&PB::RFaxing);
  tomar(&PB::OPara);
  tomar(&PB::DelegacionDefecto);
  tomar(&PB::NoModFecha);
  tomar(&PB::CodigoCliente);
  tomar(&PB::CCIF);
  // With nothing changed here, neither the file nor the copy in memory is touched, even if the
  // file has newer values.
  if (!cambio) return;
  s.PreferenciasBase = actual;
  foundation::GuardarPreferencias(foundation::kGuardarBase);
}

// Writes the country, the delegation and the lock on the client code into the field descriptors.
// The items go into the profile in memory first, then into a fresh copy of the file, so that other
// changes stored meanwhile are not overwritten.
void FPropiedades::guardarPerfil() {
  foundation::AppState& s = app();
  const QString pais = sinComas(PDefecto.Text());
  const QString delegacion = sinComas(Delegacion.Text());
  const QString noBorrar = NoborrarCodigo.Value() == ui::vbChecked ? QStringLiteral("1") : QStringLiteral("0");
  // The items of a descriptor this dialog writes, on one profile.
  const auto aplicar = [&](foundation::Perfil& p) {
    bool cambio = ponerEnCampos(p, 10, QStringLiteral("Pais"), 14, pais);
    // The call stands before "|| cambio" on purpose: the other way round, an earlier change would
    // skip it and the item would not be written.
    cambio = ponerEnCampos(p, 4, QStringLiteral("1"), 14, delegacion) || cambio;
    cambio = ponerEnCampos(p, 10, QStringLiteral("NrCliente"), 13, noBorrar) || cambio;
    return cambio;
  };
  if (!aplicar(s.Perfil)) return;

  // The file as another workstation may have left it, with the same items.
  auto fichero = std::make_unique<foundation::Perfil>();
  const QString nombre = s.ConfigInicio.NombrePerfil.isEmpty() ? QString::fromLatin1(foundation::kPerfilReal)
                                                               : s.ConfigInicio.NombrePerfil;
  base::ErrorTrap trap;
  // The stored profile is used only when it reads whole and PerfilPosible accepts it. If not, the
  // profile in memory, which already has the new items, is saved instead.
  const bool leido = trap.value(
      [&] {
        return files::readRecordFileChecked(s.CarpetaBase + nombre, *fichero, true) == files::RecordFit::Whole &&
               foundation::PerfilPosible(*fichero);
      },
      false);
  if (!leido) {
    foundation::GuardarPerfil();
    return;
  }
  aplicar(*fichero);
  // After the swap the file's version is the one GuardarPerfil saves, and *fichero keeps the
  // previous one from memory in case it has to come back.
  std::swap(s.Perfil, *fichero);
  // Saved, this workstation goes on with the profile as stored; refused
  // because another workstation changed the same items, with the stored one
  // the save has loaded. Kept apart from the file either way, a later accept
  // of the same values would take them for no change and store nothing.
  s.PerfilEnConflicto = false;
  // A save that failed for any reason but a conflict puts back the profile this workstation was
  // using. After a conflict the one in place is kept, since it is the stored one.
  if (!foundation::GuardarPerfil() && !s.PerfilEnConflicto) std::swap(s.Perfil, *fichero);
}

AlmacenCalendario& almacenCalendario() {
  // Created on the first call and kept until the program ends, so references to it stay valid. Its
  // slots start empty, and each caller tests them before use.
  static AlmacenCalendario almacen;
  return almacen;
}

}  // namespace preferences
