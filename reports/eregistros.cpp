// The communication register; see eregistros.h.
#include "reports/eregistros.h"

#include "designer/newentry.h"
#include "foundation/codigos.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"
#include "reports/registration.h"

#include <algorithm>

namespace reports {

namespace {

using namespace foundation;
using designer::kColCampo;
using designer::kColNumero;
using designer::kColTitulo;
using designer::kColValor;

constexpr int kAncho = 9840;
constexpr int kAlto = 5160;
// The height kept free above and below the grid. At kAlto 5160 the grid gets 2560 and, starting at
// 1560, ends at 4120, just above the spreading label that Form_Resize puts at 4160.
constexpr int kMargenGrid = 2600;
constexpr int kAnchoTitulo = 2700;
constexpr int kAnchoValor = 5350;
constexpr int kColorAzul = 0xFF0000;  // BGR: blue

struct Opcion {
  const char* texto;
  // The number of days stored as the item's data. 0 means no spreading, as registrar() asks for at
  // least 1.
  int dias;
};
// Form_Load preselects the entry whose days equal what DiasPorDefecto answers. A number that is
// not in this table selects nothing, and registrar() then passes 0 days.
const Opcion kOpciones[] = {
    {"Todos en las fechas indicadas", 0},
    {"Repartir en el mismo dia y horario de trabajo", 1},
    {"Repartir en 2 días y en horario de trabajo", 2},
    {"Repartir en 3 días y en horario de trabajo", 3},
    {"Repartir en 5 días y en horario de trabajo", 5},
    {"Repartir en 7 días y en horario de trabajo", 7},
    {"Repartir en 14 días y en horario de trabajo", 14},
    {"Repartir en 24 días y en horario de trabajo", 24},
    {"Repartir en 30 días y en horario de trabajo", 30},
    {"Repartir en 60 días y en horario de trabajo", 60},
    {"Repartir en 90 días y en horario de trabajo", 90},
    {"Repartir en 180 días y en horario de trabajo", 180},
    {"Repartir en 365 días y en horario de trabajo", 365},
};

ApartadoPerfil tabDe(int s, int t) { return ApartadoPerfil{*estado().Perfil, s, t}; }

}  // namespace

ERegistros::ERegistros() : Form(QStringLiteral("ERegistros")) {
  setCaption(QStringLiteral("Registrar comunicados"));
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
  setBackColor(ui::vbWindowBackground);
  Move(0, 0, 9720, kAlto);

  Image1.Move(120, 120, 8055, 1335);
  Image1.setStretch(true);
  Label1.Move(240, 200, 7695, 390);
  Label1.setCaption(QString::fromUtf8(
      "Registre en todos los destinatarios del comunicado , esta acción. Para así tener constancia de la misma.Indique "
      "donde se debe guardar el comunicado. "));
  Label1.setBackStyle(0);
  Label1.setWordWrap(true);
  InfoBar.Move(120, 640, 8055, 200);
  InfoBar.setText(QStringLiteral("Registrado el comunicado."));
  InfoBar.setBackColor(ui::vbWhite);
  InfoBar.setBarColor(12632256);
  InfoBar.setForeColor(4210752);
  LSector.Move(240, 840, 4095, 255);
  LSector.setCaption(QStringLiteral("Sector"));
  LSector.setBackStyle(0);
  cSector.Move(240, 1080, 4095, 315);
  cSector.setStyle(ui::vbComboDropdownList);
  LPestana.Move(4440, 840, 3495, 255);
  LPestana.setCaption(QStringLiteral("Apartado"));
  LPestana.setBackStyle(0);
  CPestana.Move(4440, 1080, 3495, 315);
  CPestana.setStyle(ui::vbComboDropdownList);
  Image2.Move(8280, 120, 1440, 1200);
  Image2.setStretch(true);
  CH1.Move(8280, 1320, 1335, 495);
  // The box wraps its caption into the lines its height holds; a break of
  // our own would make a third line, whose centring cuts the first.
  CH1.setCaption(QStringLiteral("Tachar   (fin accion)"));
  CH1.setForeColor(kColorAzul);
  CH1.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  Dat.Move(120, 1560, 7935, 1095);
  Dat.setCols(4);
  Dat.setFixedCols(1);
  Dat.setFixedRows(0);
  Dat.setRows(2);
  Dat.setWordWrap(true);
  BAceptar.Move(8280, 2040, 1215, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setEnabled(false);
  BCancelar.Move(8280, 2640, 1215, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  Image6.Move(120, 4680, 5520, 405);
  Image6.setStretch(true);
  LSaturacion.Move(120, 4680, 5415, 405);
  LSaturacion.setCaption(QString::fromUtf8(
      "Dilatar las fechas de vencimiento para evitar saturaciónes ,segun esta indicación:"));
  LSaturacion.setAlignment(ui::vbRightJustify);
  LSaturacion.setBackStyle(0);
  LSaturacion.setWordWrap(true);
  CSaturacion.Move(5760, 4680, 3615, 315);
  CSaturacion.setStyle(ui::vbComboDropdownList);
  S1.setBorderColor(ui::vbInactiveCaptionText);

  // Backspace in an empty text editor turns Aceptar off until the next key.
  editores.habilitarAceptar = [this](bool on) {
    // Turning it on goes through habilitar() instead of enabling the button directly, so an editor
    // cannot enable Aceptar while no tab is loaded or a registration runs.
    if (on)
      habilitar();
    else
      BAceptar.setEnabled(false);
  };
  // The clicked cell is made current before the editor opens, because Dat_Click is not told which
  // cell was meant. A negative mouse row or column leaves the current cell as it was. Without a
  // loaded tab (elegido_ false) no editor opens.
  Dat.Click = [this] {
    if (registrando_) return;
    if (Dat.MouseRow() >= 0 && Dat.MouseCol() >= 0) {
      Dat.setRow(Dat.MouseRow());
      Dat.setCol(Dat.MouseCol());
    }
    if (elegido_) editores.Dat_Click();
  };
  Dat.MouseUp = [this](int, int, float, float) {
    if (Dat.MouseRow() >= 0 && Dat.MouseCol() >= 0) {
      Dat.setRow(Dat.MouseRow());
      Dat.setCol(Dat.MouseCol());
    }
  };
  cSector.Click = [this] { cSector_Click(); };
  CPestana.Click = [this] { CPestana_Click(); };
  CH1.Click = [this] { CH1_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

// Destinatarios must be set before the window loads, since its count decides the suggested
// spreading and the caption. The editors get their profile and database here, before CargarGrid
// uses them for a tab. The sector list is not filled here; RellenarSector does that.
void ERegistros::Form_Load() {
  EstadoInformes& e = estado();
  InfoBar.setVisible(false);
  InfoBar.setValue(0);
  // The editors work on the library's own profile, database and settings;
  // an entry for many clients offers no one client's own values.
  editores.perfil = e.Perfil.get();
  editores.baseDatos = &e.BaseInformes;
  editores.preferenciasBase = &e.PreferenciasBase;
  editores.listasDeCliente = false;

  S1.Move(CSaturacion.Left() - 10, CSaturacion.Top() - 10, CSaturacion.Width() + 30, CSaturacion.Height() + 40);
  CSaturacion.Clear();
  for (const Opcion& o : kOpciones) {
    CSaturacion.AddItem(QString::fromUtf8(o.texto));
    CSaturacion.setItemData(CSaturacion.NewIndex(), o.dias);
  }
  // The entries the register will write: one per client.
  const long n = Destinatarios.count();
  // A negative count is treated as 0 for the suggestion, and the caption set by the constructor
  // then stays, as there is no total to show.
  const int dias = DiasPorDefecto(std::max(n, 0L));
  for (int i = 0; i < CSaturacion.ListCount(); ++i)
    if (CSaturacion.ItemData(i) == dias) CSaturacion.setListIndex(i);
  CSaturacion.setVisible(true);
  if (n >= 0)
    LSaturacion.setCaption(QStringLiteral("Se recomienda dilatar los avisos de la fecha indicada") +
                           QStringLiteral(" para un total de ") + QString::number(n) +
                           QStringLiteral(" en este baremo de peroido propuesto : "));

  Dat.setColWidth(kColTitulo, kAnchoTitulo);
  // The values take the grid's width beside the captions and a scroll bar,
  // so that no cell or editor runs past the grid's edge.
  Dat.setColWidth(kColValor, std::min(kAnchoValor, Dat.Width() - kAnchoTitulo - 360));
  // The field name and column number have no width but are still needed: registrar() reads them
  // from the grid to tell which field each value belongs to.
  Dat.setColWidth(kColCampo, 0);
  Dat.setColWidth(kColNumero, 0);
  Dat.setColAlignment(kColTitulo, ui::flexAlignRightCenter);
  Dat.setColAlignment(kColValor, ui::flexAlignLeftCenter);
  Dat.setToolTipText(QStringLiteral("Pulse sobre los campos en blanco para modificarlos"));
}

void ERegistros::Form_Resize() {
  base::ErrorTrap trap;
  trap.run([&] {
    // The width is fixed and only the height may change. Testing first avoids setting a width that
    // is already right, which could otherwise call for another resize.
    if (Width() != kAncho) setWidth(kAncho);
    // The lower limit of 300 keeps the grid's height from reaching zero or below when the window
    // is made lower than kMargenGrid.
    Dat.Move(Dat.Left(), Dat.Top(), Dat.Width(), std::max(Height() - kMargenGrid, 300));
    LSaturacion.setTop(Height() - 1000);
    CSaturacion.setTop(Height() - 980);
    Image6.setTop(LSaturacion.Top());
    S1.setTop(CSaturacion.Top() - 30);
  });
}

// A restricted manager is offered a sector when he may use at least one of its tabs, or when it
// has no tabs at all; anyone else gets them all. Sectors may be skipped, so the position in the
// list is not the sector number, which travels as item data: with sectors 0 and 2 offered,
// position 1 holds 2.
void ERegistros::RellenarSector() {
  const EstadoInformes& e = estado();
  const Perfil& p = *e.Perfil;
  cSector.Clear();
  for (int s = 0; s < p.NumSectores && s < kSectorSlots; ++s) {
    const SectorPerfil sector{p, s};
    bool ofrecido = !e.restringido() || sector.apartados() == 0;
    for (int t = 0; t < sector.apartados() && !ofrecido; ++t) ofrecido = e.puedeUsar(s, t);
    if (!ofrecido) continue;
    cSector.AddItem(sector.nombre());
    cSector.setItemData(cSector.NewIndex(), s);
  }
}

// Takes the sector number from the item data and rebuilds the tab list for it. The tabs can have
// gaps too, so their numbers are also kept as item data.
void ERegistros::cSector_Click() {
  const EstadoInformes& e = estado();
  if (cSector.ListIndex() < 0) return;
  Snr = cSector.ItemData(cSector.ListIndex());
  CPestana.Clear();
  const SectorPerfil sector{*e.Perfil, Snr};
  // Only the tabs the manager may write in, whatever the setting asks.
  for (int t = 0; t < sector.apartados(); ++t) {
    if (e.restringido() && !e.puedeUsar(Snr, t)) continue;
    CPestana.AddItem(sector.apartado(t).nombre());
    CPestana.setItemData(CPestana.NewIndex(), t);
  }
  if (CPestana.ListCount() > 0) {
    // Nothing loads the grid in this branch directly. It relies on the selection raising Click,
    // which runs CPestana_Click and from there CargarGrid.
    CPestana.setListIndex(0);
    return;
  }
  // No tab to write in: nothing is chosen and nothing can be registered.
  editores.ocultar();
  elegido_ = false;
  Dat.Clear();
  Dat.setRows(2);
  habilitar();
}

void ERegistros::CPestana_Click() {
  if (CPestana.ListIndex() < 0) return;
  Pnr = quint8(CPestana.ItemData(CPestana.ListIndex()));
  CargarGrid();
}

// Builds one grid row per column of the chosen tab, with the starting values of a new entry. The
// order matters: the spreading list is turned off first because valorNuevo turns it on again when
// it meets an agenda date, and elegido_ stays false until the end so that no click opens an editor
// on a half-built grid.
void ERegistros::CargarGrid() {
  CSaturacion.setEnabled(false);
  EsNuevo = false;
  elegido_ = false;
  editores.ocultar();
  editores.EditorActual = nullptr;
  editores.sector = Snr;
  editores.apartado = Pnr;
  const ApartadoPerfil tab = tabDe(Snr, Pnr);
  const int filas = tab.columnas();
  Dat.Clear();
  // The grid is built with at least two rows and cut to the real number afterwards. A tab with one
  // column is built with 2 rows and ends with 1; a tab with none keeps 2 empty rows and Aceptar
  // stays off.
  Dat.setRows(std::max(filas, 2));
  base::ErrorTrap trap;
  // The trap is entered once per row, not once around the loop, so that an error belongs to its
  // own row and the other rows are still built.
  for (int i = 0; i < filas; ++i) trap.run([&] { construirFila(i); });
  for (int i = 0; i < filas; ++i) Dat.setTextMatrix(i, kColTitulo, Dat.TextMatrix(i, kColTitulo) + QStringLiteral(" :"));
  if (filas > 0) Dat.setRows(filas);
  // 2 is the lowest level that habilitar() and BAceptar_Click accept. It can be set without a
  // check here because cSector_Click has already left out the tabs a restricted manager may not
  // use.
  NivelAcceso = 2;
  editores.NivelAcceso = NivelAcceso;
  // construirFila sets EsNuevo, so it is true here as soon as one row was attempted and false for
  // a tab without columns.
  if (EsNuevo) {
    // The dates counted from another date show their computed value.
    for (int i = 0; i < filas; ++i) {
      const ColumnaPerfil col = tab.columna(i);
      // Rows with an Origen are passed over. The recalculation is started from the dates that have
      // none, with the grid standing on the value cell of each in turn.
      if (col.tipo() != tipo_columna::Fecha || !col.param(item_fecha::Origen).isEmpty()) continue;
      trap.run([&] {
        Dat.setRow(i);
        Dat.setCol(kColValor);
        editores.RecalcularFechas();
      });
    }
  }
  trap.run([&] { Dat.setCol(kColValor); });
  // From here on clicks may open editors and habilitar() may turn Aceptar on. A tab without
  // columns offers nothing to register.
  elegido_ = filas > 0;
  habilitar();
}

void ERegistros::construirFila(int fila) {
  EsNuevo = true;
  // The shared row builder of the designer lays out the row and receives valorNuevo as a callback
  // for its starting value. EsNuevo is set before the call, so it already holds when that callback
  // runs.
  designer::construirFila(Dat, *estado().Perfil, tabDe(Snr, Pnr).columna(fila), fila, designer::kRegisterRows,
                          [&] { valorNuevo(fila); });
}

// Finds the starting value by the column's type: mostly the default in the profile, a computed
// date, or the next code. The text is written once at the end; a type without a case leaves the
// cell as it is.
void ERegistros::valorNuevo(int fila) {
  const ApartadoPerfil tab = tabDe(Snr, Pnr);
  const ColumnaPerfil col = tab.columna(fila);
  QString texto;
  switch (col.tipo()) {
    case tipo_columna::Texto:
    case tipo_columna::Memo: texto = col.param(item_texto::Defecto); break;
    case tipo_columna::Fecha:
      // One agenda date is enough to offer spreading for the whole tab. CargarGrid turned the list
      // off before the first row, so a tab without such a date leaves it off.
      if (col.esAgenda()) CSaturacion.setEnabled(true);
      texto = designer::fechaNueva(col, estado().Preferencias.Jornada, designer::kRegisterDates);
      break;
    case tipo_columna::Lista: texto = col.param(item_lista::Defecto); break;
    case tipo_columna::Casilla:
      // The picture goes to the grid's current cell, unlike the text below, which names its row
      // and column. The row's value cell must therefore be current when this runs. The return
      // keeps text out of a box's cell.
      Dat.setCellPicture(designer::imagen(col.param(item_casilla::Marcado) == QLatin1String("1")
                                              ? designer::kImagenMarcada
                                              : designer::kImagenVacia));
      Dat.setCellPictureAlignment(ui::flexAlignLeftCenter);
      return;
    case tipo_columna::Numero:
      if (col.esCodigo()) {
        // A code that cannot be obtained leaves an empty value instead of ending the construction
        // of the row.
        base::ErrorTrap trap;
        texto = trap.value(
            [&] {
              return SiguienteCodigo(estado().BaseInformes, col.param(item_numero::Prefijo), col.campo(), tab.tabla());
            },
            QString());
      } else {
        texto = base::Str(base::Val(col.param(item_numero::Defecto)));
      }
      break;
    case tipo_columna::Anual: texto = QStringLiteral("00/00"); break;
    case tipo_columna::Documentos: texto = QStringLiteral("?"); break;
    default: return;
  }
  Dat.setTextMatrix(fila, kColValor, texto);
}

// The one place that decides whether Aceptar is on: a tab is loaded, no registration is running
// and the level allows writing. Call it after changing any of the three.
void ERegistros::habilitar() { BAceptar.setEnabled(elegido_ && !registrando_ && NivelAcceso > 1); }

// Locks the window for a registration and afterwards gives each control back the state it had.
// Calls must come in pairs: a second lock in a row would record the controls as disabled and the
// unlock would leave them so. Aceptar is not in the list, because habilitar() derives its state
// from registrando_.
void ERegistros::bloquear(bool on) {
  registrando_ = on;
  // Recorded before the loop disables the list. registrar() runs while everything is locked and
  // could no longer learn from the control whether spreading was on offer.
  if (on) saturacionHabilitada_ = CSaturacion.Enabled();
  ui::Control* controles[] = {&BCancelar, &cSector, &CPestana, &Dat, &CH1, &CSaturacion};
  if (on) habilitados_.clear();
  for (std::size_t i = 0; i < std::size(controles); ++i) {
    if (on) {
      habilitados_ << controles[i]->Enabled();
      // States are kept by position, so the array must have the same controls in the same order
      // when locking and unlocking.
      controles[i]->setEnabled(false);
    } else if (qsizetype(i) < habilitados_.size()) {
      controles[i]->setEnabled(habilitados_[qsizetype(i)]);
    }
  }
  habilitar();
}

// Strikes the caption through while the box is ticked, as a visible sign of the state. The value
// itself is read from the box when registering.
void ERegistros::CH1_Click() {
  ui::Font f = CH1.Font();
  f.Strikethrough = CH1.Value() == ui::vbChecked;
  CH1.setFont(f);
  habilitar();
}

void ERegistros::ActualizarFechasRelacionadas() { editores.RecalcularFechas(); }

void ERegistros::LimpiarListasDependientes() { editores.LimpiarNivelesInferiores(); }

void ERegistros::BCancelar_Click() {
  if (registrando_) return;
  if (ui::MsgBox(QString::fromUtf8("¿Esta seguro que no quiere registar el comunicado realizado?Pulse (SI) para salir o "
                                   "(No) para cancelar."),
                 ui::vbYesNo) == ui::vbYes)
    Unload();
}

void ERegistros::BAceptar_Click() {
  // One registration at a time: a click that arrives while one runs (the
  // run lets pending events through) registers nothing.
  if (registrando_) return;
  // An open editor may hold a value the grid does not have yet. It is written back first, since
  // registrar() takes its values from the grid.
  if (editores.EditorActual && editores.EditorActual->Visible()) editores.escribir();
  if (!elegido_ || NivelAcceso < 2) return;
  bloquear(true);
  bool hecho = false;
  try {
    // A runtime error leaves hecho false: the message is shown, the controls come back and the
    // window stays open with its values for another try.
    hecho = registrar();
  } catch (const base::RuntimeError& error) {
    ui::MsgBox(QString::fromUtf8("No se ha registrado el comunicado: ") + error.description());
  }
  bloquear(false);
  InfoBar.setVisible(false);
  InfoBar.setValue(0);
  if (hecho) Unload();
}

// Gathers the window's state into one input record, runs the registration, puts the returned cells
// back into the grid and shows the message. The answer says whether the entry was stored, which
// decides whether BAceptar_Click closes the window.
bool ERegistros::registrar() {
  EstadoInformes& e = estado();
  RegistrationInput entrada;
  entrada.database = e.BaseInformes;
  entrada.profile = e.Perfil.get();
  entrada.profilePath = RutaPerfilInformes();
  entrada.sector = Snr;
  entrada.tab = Pnr;
  entrada.restricted = e.restringido();
  entrada.tabAllowed = e.puedeUsar(Snr, Pnr);
  entrada.manager = e.Gestor_Actual;
  entrada.recipients = Destinatarios;
  entrada.renamesSeen = MarcaRenombres;
  // Each row carries its column number and field from the hidden columns, its value, and two
  // separate marks for the empty and the ticked picture. A cell that is no box has neither mark,
  // so it is not mistaken for an unticked one.
  for (int r = 0; r < Dat.Rows(); ++r)
    entrada.rows.push_back({int(base::Val(Dat.TextMatrix(r, kColNumero))), Dat.TextMatrix(r, kColCampo), editores.valor(r),
                            designer::esImagen(Dat.cellPicture(r, kColValor), designer::kImagenVacia),
                            designer::esImagen(Dat.cellPicture(r, kColValor), designer::kImagenMarcada)});
  entrada.done = CH1.Value() == ui::vbChecked;
  entrada.days = CSaturacion.ListIndex() >= 0 ? CSaturacion.ItemData(CSaturacion.ListIndex()) : 0;
  // The choice counts only while it was enabled (a tab with an agenda date).
  entrada.spread = saturacionHabilitada_ && entrada.days >= 1;
  entrada.workingDay = e.Preferencias.Jornada;
  // Lets the window process pending events during the run. That is why bloquear(true) must come
  // first: otherwise the user could change the tab or the grid midway.
  entrada.beforeRow = [] { ui::doEvents(); };
  entrada.progress = [this](int valor) {
    InfoBar.setValue(valor);
    InfoBar.setVisible(true);
  };
  const RegistrationResult hecho = Registration(std::move(entrada)).run();
  // Written back so that the grid shows the values of the registration if the window stays open.
  for (const auto& [fila, texto] : hecho.cells) editores.setValor(fila, texto);
  if (hecho.warning)
    ui::MsgBox(hecho.message, ui::vbOKOnly | ui::vbExclamation);
  else
    ui::MsgBox(hecho.message);
  // The warning flag chooses only the style of the message; closing depends on stored alone.
  return hecho.stored;
}

}  // namespace reports
