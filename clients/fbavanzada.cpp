// The advanced search window and its search.
#include "clients/fbavanzada.h"

#include "clients/buscaravanzado.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/preferencias.h"
#include "foundation/tablas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"

#include <QStringList>
#include <atomic>
#include <chrono>
#include <cmath>
#include <future>
#include <mutex>
#include <vector>

namespace clients {

namespace {

using foundation::app;
using foundation::readItem;

// Runs the search window from choice to result. Each list's click refills the list below it, down
// to the field or column, whose type decides which value controls show. BuscarAvanzado turns the
// choice into a statement, has a second thread gather the matching rows over its own connection
// while the window keeps handling events, and then loads the main window's lists and the shared
// RsClientes. A set busqueda_ marks a search under way: it blocks a second one and turns closing
// the window into a stop request.
constexpr int kApostrofe = 39;
constexpr int kIntro = 13;
// The most companies one search lists.
constexpr int kMaxEmpresas = 69000;

// A group, field or sector slot whose descriptor is this text is skipped when the lists are
// filled.
const QString kLibre = QStringLiteral("255");

// A null field reads as empty text, so a client without the listed value still gets its entry and
// the lists stay in step.
QString textoDe(const db::Field& f) {
  const base::Variant v = f.Value();
  return v.isNull() ? QString() : v.text();
}

int numero(const QString& texto) { return int(base::Val(texto)); }

}  // namespace

FBAvanzada::FBAvanzada() : Form("FBAvanzada") {
  setCaption(QStringLiteral("Buscar por mas campos"));
  setBorderStyle(ui::vbBSNone);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::vbWhite);
  Move(0, 0, 6600, 4860);

  Shape1.Move(0, 0, 6600, 4860);
  Shape1.setBorderColor(0xFF8080);
  Shape1.setBorderWidth(2);
  const int izquierda = 1560, ancho = 4860;
  L1.Move(180, 240, 1320, 255);
  C1.Move(izquierda, 200, ancho, 315);
  L2.Move(180, 660, 1320, 255);
  C2.Move(izquierda, 620, ancho, 315);
  L3.Move(180, 1080, 1320, 255);
  C3.Move(izquierda, 1040, ancho, 315);
  L4.Move(180, 1500, 1320, 255);
  C4.Move(izquierda, 1460, ancho, 315);
  Label2.Move(180, 1940, 6240, 255);
  C5.Move(180, 2220, 6240, 315);
  // The five value controls get only their size here; Form_Load moves them onto the place of C5,
  // and mostrarValores shows those that fit the type.
  D1.Move(0, 0, 1800, 315);
  D2.Move(0, 0, 1800, 315);
  TD.Move(0, 0, 1500, 315);
  TH.Move(0, 0, 1500, 315);
  Ch.Move(0, 0, 3000, 315);
  Label6.Move(180, 2700, 6240, 255);
  LAviso.Move(180, 2970, 6240, 1140);
  LAviso.setWordWrap(true);
  Bar.Move(180, 4320, 3420, 240);
  Bar.setShowText(false);
  BBuscar.Move(3840, 4230, 1200, 375);
  BCancelar.Move(5220, 4230, 1200, 375);
  for (ui::Label* l : {&L1, &L2, &L3, &L4, &Label2, &Label6, &LAviso}) l->setBackStyle(0);
  for (ui::ComboBox* c : {&C1, &C2, &C3, &C4}) c->setStyle(ui::vbComboDropdownList);
  for (ui::Shape* s : {&S1, &S2, &S3, &S4, &S5}) s->setBorderColor(0xC0C0C0);
  for (ui::DatePicker* d : {&D1, &D2}) d->setCustomFormat(QStringLiteral("dd/MM/yyyy"));

  L1.setCaption(QStringLiteral("Buscar en :"));
  L4.setCaption(QStringLiteral("Columna :"));
  C1.AddItem(QStringLiteral("Datos de cliente"));
  C1.AddItem(QStringLiteral("Accciones de Cliente"));
  C5.setEnabled(false);
  TD.setText(QStringLiteral("desde"));
  TH.setText(QStringLiteral("hasta"));
  Ch.setCaption(QStringLiteral("Indique el estado"));
  Label2.setCaption(QStringLiteral("Escriba aqui el texto o numero a buscar"));
  BBuscar.setCaption(QStringLiteral("Buscar"));
  BCancelar.setCaption(QStringLiteral("Salir"));
  Label6.setCaption(QStringLiteral("Encontrado:"));
  LAviso.setCaption(QStringLiteral("Resultado: "));
  for (ui::Control* c : {static_cast<ui::Control*>(&D1), static_cast<ui::Control*>(&D2),
                         static_cast<ui::Control*>(&TD), static_cast<ui::Control*>(&TH),
                         static_cast<ui::Control*>(&Ch)})
    c->setVisible(false);

  C1.Click = [this] { C1_Click(); };
  C2.Click = [this] { C2_Click(); };
  C3.Click = [this] { C3_Click(); };
  C4.Click = [this] { C4_Click(); };
  C5.Change = [this] { C5_Change(); };
  // Picking an entry counts as typing it, so Buscar is enabled either way.
  C5.Click = [this] { C5_Change(); };
  C5.KeyPress = [this](int& k) { C5_KeyPress(k); };
  // For a card field mostrarValores turns Buscar off, and this click is what turns it on again.
  Ch.Click = [this] { BBuscar.setEnabled(true); };
  D1.Change = [this] { D_Change(); };
  D2.Change = [this] { D_Change(); };
  // The whole text is selected on entry, so typing replaces the "desde" hint.
  TD.GotFocus = [this] {
    TD.setSelStart(0);
    TD.setSelLength(int(TD.Text().size()));
  };
  TH.GotFocus = [this] {
    TH.setSelStart(0);
    TH.setSelLength(int(TH.Text().size()));
  };
  TD.KeyPress = [this](int& k) { TD_KeyPress(k); };
  TH.KeyPress = [this](int& k) { TH_KeyPress(k); };
  BBuscar.Click = [this] { BuscarAvanzado(); };
  BCancelar.Click = [this] { Unload(); };
}

// --- Opening and closing -------------------------------------------------------

void FBAvanzada::Form_Load() {
  // While this is true elegir takes the remembered positions. It must be set before C1 is selected
  // below, since that selection fills the other lists in turn.
  Cargando = true;
  D1.Move(C5.Left(), C5.Top(), D1.Width(), D1.Height());
  D2.Move(D1.Left() + D1.Width(), C5.Top(), D2.Width(), D2.Height());
  TD.Move(C5.Left(), C5.Top(), TD.Width(), TD.Height());
  TH.Move(TD.Left() + TD.Width(), C5.Top(), TH.Width(), TH.Height());
  Ch.Move(C5.Left(), C5.Top(), Ch.Width(), Ch.Height());
  const base::Date hoy = base::Date::today();
  D1.setValue(hoy);
  D2.setValue(hoy.addDays(30));
  const std::pair<ui::ComboBox*, ui::Shape*> marcos[] = {{&C1, &S1}, {&C2, &S2}, {&C3, &S3}, {&C4, &S4}, {&C5, &S5}};
  // The frame surrounds its list: a list from 1560 to 6420 gets a frame from 1550 to 6440.
  for (const auto& [lista, marco] : marcos)
    marco->Move(lista->Left() - 10, lista->Top() - 10, lista->Width() + 30, lista->Height() + 30);
  Bar.setValue(0);

  base::ErrorTrap trap;
  // Selecting in C1 fires its click, which fills C2, and so on down the lists. A remembered
  // position that C1 refuses is trapped, so Cargando is still cleared afterwards.
  trap.run([this] { C1.setListIndex(app().PosVentana.OpcionesBusqueda(0)); });
  Label6.setCaption(QStringLiteral("Info de busqueda:"));
  Cargando = false;
}

void FBAvanzada::Form_Unload(int&) {
  foundation::PosVentana& pos = app().PosVentana;
  ui::ComboBox* listas[] = {&C1, &C2, &C3, &C4};
  // Positions are stored in one byte. A list with nothing selected (-1) or a position above 255
  // keeps the value remembered before.
  for (int i = 0; i < 4; ++i)
    if (listas[i]->ListIndex() >= 0 && listas[i]->ListIndex() <= 255)
      pos.OpcionesBusqueda(i) = quint8(listas[i]->ListIndex());
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

// Selects an entry so that its click fills the next list. Only during loading is the remembered
// position used, and only if the list is long enough: position 5 in a list of 3 becomes 0. After
// loading, the first entry is always taken.
void FBAvanzada::elegir(ui::ComboBox& lista, int recordada) {
  if (lista.ListCount() == 0) return;
  int posicion = 0;
  if (Cargando && recordada < lista.ListCount()) posicion = recordada;
  // A list left on the same entry would not fill the one below it.
  if (lista.ListIndex() == posicion) lista.setListIndex(-1);
  lista.setListIndex(posicion);
}

// --- The choice lists ------------------------------------------------------------

void FBAvanzada::C1_Click() {
  const foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  C2.Clear();
  const bool apartados = modoApartados();
  L4.setVisible(apartados);
  C4.setVisible(apartados);
  S4.setVisible(apartados);
  if (!apartados) {
    for (int g = 0; g < foundation::kGroupSlots; ++g) {
      const QString d = p.DefSegmentos(g);
      if (d == kLibre || readItem(d, 4) == QLatin1String("6")) continue;
      C2.AddItem(readItem(d, 5));
      // Skipped slots make list positions differ from profile slots, so each entry carries its
      // slot: if slots 0 and 2 are listed, position 1 carries 2.
      C2.setItemData(C2.NewIndex(), g);
    }
    L2.setCaption(QStringLiteral("Segmento:"));
    L3.setCaption(QStringLiteral("Campo:"));
  } else {
    L2.setCaption(QStringLiteral("Sector :"));
    L3.setCaption(QStringLiteral("Apartado :"));
    bool primero = true;
    for (int sector = 0; sector < foundation::kSectorSlots; ++sector) {
      const QString d = p.DefSectores(sector);
      if (d == kLibre || readItem(d, 2) != QLatin1String("1")) continue;
      C2.AddItem(readItem(d, 1));
      C2.setItemData(C2.NewIndex(), sector);
      // The first listed sector is taken as the chosen one before C2 is selected; the click on C2
      // then sets the sector actually picked.
      if (primero) SectorElegido = quint8(sector);
      primero = false;
    }
  }
  elegir(C2, s.PosVentana.OpcionesBusqueda(1));
}

void FBAvanzada::C2_Click() {
  const foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  // elegir may clear the selection before setting it, so a click can arrive with nothing selected.
  if (C2.ListIndex() < 0) return;
  const int slot = C2.ItemData(C2.ListIndex());
  C3.Clear();
  if (!modoApartados()) {
    grupo_ = p.DefSegmentos(slot);
    // The group number goes through a number and back to text, because the fields' item 3 is
    // compared with it as text.
    const QString numeroGrupo = QString::number(numero(readItem(grupo_, 4)));
    for (int n = 0; n < foundation::kFieldSlots; ++n) {
      const QString d = p.DefCampos(n);
      if (d == kLibre || readItem(d, 3) != numeroGrupo) continue;
      // The contacts flag of the fixed contacts field is no field to search.
      if (readItem(d, 1) == QLatin1String("2") && readItem(d, 3) == QLatin1String("2") &&
          readItem(d, 10) == QLatin1String("Default"))
        continue;
      C3.AddItem(readItem(d, 12));
      C3.setItemData(C3.NewIndex(), n);
    }
  } else {
    SectorElegido = quint8(slot);
    // The tab count comes from the descriptor text, so it is held between 0 and the slots the
    // profile has before it drives the loop.
    const int pestanas = qBound(0, numero(readItem(p.DefSectores(slot), 3)), foundation::kTabSlots);
    for (int t = 0; t < pestanas; ++t) {
      const QString d = p.DefApartados(slot, t);
      if (readItem(d, 4) != QLatin1String("1")) continue;
      C3.AddItem(readItem(d, 1));
      C3.setItemData(C3.NewIndex(), t);
    }
  }
  elegir(C3, s.PosVentana.OpcionesBusqueda(2));
}

void FBAvanzada::C3_Click() {
  foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  if (C3.ListIndex() < 0) return;
  const int slot = C3.ItemData(C3.ListIndex());
  if (!modoApartados()) {
    C5.Clear();
    // The whole descriptor is kept, since BuscarAvanzado later reads the table, the database field
    // and the type from it.
    campo_ = p.DefCampos(slot);
    const QString tipo = readItem(campo_, 9);
    switch (TipoDeCampo(tipo)) {
      case CriterioAvanzado::Tipo::Fecha: mostrarValores(Valor::Fecha, false); break;
      case CriterioAvanzado::Tipo::Numero: mostrarValores(Valor::Numero, false); break;
      case CriterioAvanzado::Tipo::Casilla: mostrarValores(Valor::Casilla, false); break;
      case CriterioAvanzado::Tipo::Texto:
        mostrarValores(Valor::Texto, false);
        // Type "32" is searched as text like the others, but its item 8 names a source of values
        // to offer in C5.
        if (tipo == QLatin1String("32")) rellenarC5(readItem(campo_, 8));
        break;
    }
    return;
  }
  C4.Clear();
  if (C2.ListIndex() >= 0) SectorElegido = quint8(C2.ItemData(C2.ListIndex()));
  ApartadoElegido = quint8(slot);
  const int columnas =
      qBound(0, numero(readItem(p.DefApartados(SectorElegido, ApartadoElegido), 3)), foundation::kColumnSlots);
  for (int c = 0; c < columnas; ++c) {
    C4.AddItem(readItem(p.NombreColumnas(SectorElegido, ApartadoElegido, c), 1));
    C4.setItemData(C4.NewIndex(), c);
  }
  // A remembered column beyond this tab's list is reset in the stored positions themselves, not
  // just ignored for this selection.
  if (Cargando && C4.ListCount() > 0 && s.PosVentana.OpcionesBusqueda(3) >= C4.ListCount())
    s.PosVentana.OpcionesBusqueda(3) = 0;
  elegir(C4, s.PosVentana.OpcionesBusqueda(3));
}

void FBAvanzada::C4_Click() {
  const foundation::Perfil& p = app().Perfil;
  if (C4.ListIndex() < 0) return;
  // Set before the lookups below, which use sector, tab and column together to find the type and
  // its parameters.
  ColumnaElegida = quint8(C4.ItemData(C4.ListIndex()));
  C5.Clear();
  const int tipo = p.TipoColumnas(SectorElegido, ApartadoElegido, ColumnaElegida);
  switch (TipoDeColumna(tipo)) {
    case CriterioAvanzado::Tipo::Fecha: mostrarValores(Valor::Fecha, true); break;
    case CriterioAvanzado::Tipo::Numero: mostrarValores(Valor::Numero, true); break;
    case CriterioAvanzado::Tipo::Casilla: mostrarValores(Valor::Casilla, true); break;
    case CriterioAvanzado::Tipo::Texto: {
      mostrarValores(Valor::Texto, true);
      const QString param = p.ParamColumnas(SectorElegido, ApartadoElegido, ColumnaElegida);
      // Only a column of type 30 whose parameter item 7 is "2" has a table to offer values from;
      // item 3 names it.
      if (tipo == 30 && readItem(param, 7) == QLatin1String("2")) rellenarC5(readItem(param, 3));
      break;
    }
  }
}

// Shows the controls of one kind of value and hides the rest, which share the same place. With a
// card field, the number, check box and text kinds turn Buscar off until a value is given; with a
// column its state is left as it was.
void FBAvanzada::mostrarValores(Valor tipo, bool columna) {
  C5.setVisible(tipo == Valor::Texto);
  D1.setVisible(tipo == Valor::Fecha);
  D2.setVisible(tipo == Valor::Fecha);
  TD.setVisible(tipo == Valor::Numero);
  TH.setVisible(tipo == Valor::Numero);
  Ch.setVisible(tipo == Valor::Casilla);
  const QString entre = columna ? QStringLiteral("Escriba entre <=> que valores") : QStringLiteral("Escriba entre que valores");
  switch (tipo) {
    case Valor::Fecha:
      Label2.setCaption(entre);
      // The date pickers already hold dates from Form_Load, so the search can start without
      // typing.
      BBuscar.setEnabled(true);
      break;
    case Valor::Numero:
      Label2.setCaption(entre);
      if (!columna) {
        TD.setText(QString());
        TH.setText(QString());
        BBuscar.setEnabled(false);
      }
      break;
    case Valor::Casilla:
      Label2.setCaption(QStringLiteral("Indique si buscar los marcado o no marcados."));
      if (!columna) BBuscar.setEnabled(false);
      break;
    case Valor::Texto:
      C5.setEnabled(true);
      Label2.setCaption(QStringLiteral("Elija o escriba aqui el texto a buscar"));
      if (!columna) BBuscar.setEnabled(false);
      break;
  }
}

// The source is written as table, hyphen, field and is split at the first hyphen: "Paises-Nombre"
// reads Nombre from Paises. Without a hyphen nothing is offered.
void FBAvanzada::rellenarC5(const QString& origen) {
  const int guion = int(origen.indexOf(QLatin1Char('-')));
  if (guion < 0) return;
  const QString tabla = origen.left(guion);
  const QString campo = origen.mid(guion + 1);
  // Values are gathered here first and added in one go, so a read that fails half-way does not
  // leave a partial list.
  QStringList valores;
  base::ErrorTrap trap;
  trap.run([&] {
    const QString c = foundation::bracketed(campo);
    db::Recordset rs = app().BaseDatos.OpenRecordset(
        // client rows: lookup list
        QStringLiteral("SELECT %1 FROM %2 ORDER BY %1 ASC;").arg(c, foundation::bracketed(tabla)), db::dbOpenDynaset);
    const db::Field f = rs.Fields(0);
    for (; !rs.EOF(); rs.MoveNext())
      if (!f.Value().isNull()) valores << f.Value().text();
  });
  // A source that cannot be read leaves the list empty; typing still works.
  if (!trap.failed()) C5.AddItems(valores);
}

// --- Value controls ---------------------------------------------------------------

void FBAvanzada::C5_Change() { BBuscar.setEnabled(!C5.Text().isEmpty()); }

// Setting KeyAscii to 0 swallows the key. An apostrophe is never typed, and Enter starts the
// search only while Buscar is enabled.
void FBAvanzada::C5_KeyPress(int& KeyAscii) {
  if (KeyAscii == kApostrofe) {
    KeyAscii = 0;
    return;
  }
  if (KeyAscii == kIntro) {
    KeyAscii = 0;
    if (BBuscar.Enabled()) BuscarAvanzado();
  }
}

void FBAvanzada::D_Change() {
  // Only whole days are compared, so a range within one day is accepted even if the second time of
  // day is the earlier one.
  BBuscar.setEnabled(std::floor(D2.Value().serial()) >= std::floor(D1.Value().serial()));
}

void FBAvanzada::rangoTecla(int& KeyAscii, bool intro) {
  if (KeyAscii == kApostrofe) {
    KeyAscii = 0;
    return;
  }
  // Both bounds must hold some text; whether they are numbers is checked only when the statement
  // is built, which reports it.
  BBuscar.setEnabled(!TD.Text().isEmpty() && !TH.Text().isEmpty());
  // Enter starts the search from TH only; in TD the key passes through unchanged.
  if (intro && KeyAscii == kIntro) {
    KeyAscii = 0;
    if (BBuscar.Enabled()) BuscarAvanzado();
  }
}

void FBAvanzada::TD_KeyPress(int& KeyAscii) { rangoTecla(KeyAscii, false); }

void FBAvanzada::TH_KeyPress(int& KeyAscii) { rangoTecla(KeyAscii, true); }

// --- The search ---------------------------------------------------------------------

namespace {

std::function<void(SearchStep)>& testPoint() {
  static std::function<void(SearchStep)> point;
  return point;
}

// Does nothing unless a test point is set. The search calls it on its own thread, not on the
// window's.
void at(SearchStep step) {
  if (testPoint()) testPoint()(step);
}

// How long the window waits for the search at most between two turns.
constexpr std::chrono::milliseconds kTurno{10};
// How many times a search gathers its rows while other workstations change
// the file under it.
constexpr int kIntentos = 3;

}  // namespace

// The function is stored without a lock while the search's thread reads it, so set it only when no
// search is running.
void setSearchTestPoint(std::function<void(SearchStep)> point) { testPoint() = std::move(point); }

// What the search's thread gathers: the companies listed, each once in the
// statement's order, with their listed values (at most kMaxEmpresas), and
// the identity of every client found, for the clients' set.
struct SearchGathered {
  // The two lists run in parallel: entry n of one belongs to entry n of the other, and the main
  // window's lists rely on that.
  QStringList valores, empresas;
  std::vector<qint64> ids;
  bool cortada = false;
  // A refusal of the statement (its open) or of the walk of its rows.
  base::ErrorTrap apertura, lectura;
};

// A search under way, shared by the window's thread and the search's own.
struct SearchRun {
  // Stops the search: its walk at the next row, its statement (or a wait of
  // it for the file) at once.
  void detener() {
    // The flag goes up before the interrupt. If the thread has not published its connection yet,
    // there is nothing to interrupt, but leer then finds the flag and opens no statement.
    parar = true;
    const std::lock_guard<std::mutex> lock(mutex);
    conexion.Interrupt();
  }

  // Runs on the search's thread and touches no control. Failures are not thrown to the caller but
  // left in the traps of the result: apertura for opening the file or the statement, lectura for
  // walking the rows.
  SearchGathered reunir(const QString& ruta, int espera, const QString& sql, const db::Params& params,
                        const QString& campoListado, bool recorrer) {
    SearchGathered r;
    db::Database propia;
    if (!r.apertura.run([&] {
          propia = db::OpenDatabase(ruta, true);
          propia.setQueryTimeout(espera);
        }))
      return r;
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // From here on detener can reach the connection; the lock keeps it from interrupting one
      // that is just being replaced.
      conexion = propia;
    }
    // The statement and the walk of its rows inside one read of the file:
    // the identities agree with the companies listed.
    const auto leer = [&] {
      at(SearchStep::Opened);
      if (parar) return;
      db::ReadGuard lectura(propia);
      db::Recordset rs;
      if (!r.apertura.run([&] { rs = propia.OpenRecordset(sql, db::dbOpenDynaset, params); })) return;
      r.lectura.run([&] {
        // Without a main window there are no lists to fill, so one row is enough to tell a match
        // from none.
        if (!recorrer) {
          if (!rs.EOF()) r.ids.push_back(rs.RowId());
          return;
        }
        const db::Field listado = rs.Fields(campoListado);
        const db::Field empresa = rs.Fields(QStringLiteral("Empresa"));
        QString ultima;
        for (; !rs.EOF() && !parar; rs.MoveNext()) {
          r.ids.push_back(rs.RowId());
          // Past the limit, rows still give their identity: only the list is cut, and the clients'
          // set stays complete.
          if (r.cortada) continue;
          const QString e = textoDe(empresa);
          // The statement orders by company, so rows of one company follow each other and
          // comparing with the last one is enough. Rows A, A, B give three identities but two
          // entries. The isEmpty test lets a first company with an empty name be listed.
          if (!r.empresas.isEmpty() && e == ultima) continue;
          if (r.empresas.size() >= kMaxEmpresas) {
            r.cortada = true;
            continue;
          }
          r.valores << textoDe(listado);
          r.empresas << e;
          ultima = e;
        }
      });
    };
    // The recordset and the read guard live inside leer, so both are gone before the connection is
    // closed below.
    leer();
    {
      const std::lock_guard<std::mutex> lock(mutex);
      // The shared handle is dropped under the lock before closing, so a late detener cannot
      // interrupt a connection that is being closed.
      conexion = db::Database();
    }
    // An error while closing is dropped; the rows already gathered remain valid.
    base::ErrorTrap cierre;
    cierre.run([&] { propia.Close(); });
    at(SearchStep::Gathered);
    return r;
  }

  // Written by the window's thread and read by the search's, hence atomic.
  std::atomic<bool> parar{false};
  // Guards conexion only.
  std::mutex mutex;
  db::Database conexion;  // the search's connection while it is open
};

void FBAvanzada::Form_QueryUnload(int& Cancel, int) {
  if (!busqueda_) return;
  // Closing during a search stops it; the window closes once it has.
  busqueda_->detener();
  // BuscarAvanzado is still running further up the call stack, so the unload is refused now; it
  // sees this flag once the search has stopped and unloads the window itself.
  cerrar_ = true;
  Cancel = 1;
}

// Runs one gathering on its own thread while the window goes on handling events. Gives false when
// the search was stopped, even if its rows had already been gathered.
bool FBAvanzada::reunir(const SentenciaAvanzada& sentencia, const QString& campoListado, bool recorrer,
                        SearchGathered& r) {
  const foundation::AppState& s = app();
  // Shared with the thread, which holds its own reference, so the run outlives whichever side
  // finishes first.
  auto busqueda = std::make_shared<SearchRun>();
  // While the search runs the choices and Buscar stay as they are.
  struct EnCurso {
    FBAvanzada& w;
    std::vector<std::pair<ui::Control*, bool>> estados;
    // Locals are destroyed in reverse order: parada stops the search if needed, tarea waits for
    // its thread, and only then are the controls given back their earlier state.
    ~EnCurso() {
      w.busqueda_.reset();
      for (const auto& [control, habilitado] : estados) control->setEnabled(habilitado);
    }
  } enCurso{*this, {}};
  const std::initializer_list<ui::Control*> elecciones{&C1, &C2, &C3, &C4, &C5, &D1, &D2, &TD, &TH, &Ch, &BBuscar};
  for (ui::Control* c : elecciones) {
    // Each control's own state is kept, so one that was already disabled stays disabled
    // afterwards.
    enCurso.estados.emplace_back(c, c->Enabled());
    c->setEnabled(false);
  }
  busqueda_ = busqueda;
  // The async policy forces a real thread; a deferred task would never become ready in the wait
  // loop. File name, timeout and statement are copied in here, so the thread does not read the
  // application's state.
  std::future<SearchGathered> tarea =
      std::async(std::launch::async, [busqueda, ruta = s.BaseDatos.Name(), espera = s.BaseDatos.QueryTimeout(),
                                      sentencia, campoListado, recorrer] {
        return busqueda->reunir(ruta, espera, sentencia.sql, sentencia.params, campoListado, recorrer);
      });
  // Leaving early (the program ending during a turn) stops the search; the
  // future then waits for its thread as it goes.
  struct Parada {
    SearchRun& b;
    bool hecha = false;
    ~Parada() {
      if (!hecha) b.detener();
    }
  } parada{*busqueda};
  while (tarea.wait_for(kTurno) != std::future_status::ready) ui::doEvents();
  // Set before get, which may rethrow an error of the thread: by then the search has ended and
  // needs no stop.
  parada.hecha = true;
  r = tarea.get();
  return !busqueda->parar;
}

void FBAvanzada::BuscarAvanzado() {
  // Events are handled while a search runs, so this can be called again in the middle of one.
  if (busqueda_) return;
  foundation::AppState& s = app();
  const foundation::Perfil& p = s.Perfil;
  CriterioAvanzado criterio;
  if (!modoApartados()) {
    if (C1.ListIndex() != 0 || C3.ListIndex() < 0) return;
    criterio.tabla = readItem(campo_, 11);
    criterio.campo = readItem(campo_, 10);
    criterio.tipo = TipoDeCampo(readItem(campo_, 9));
  } else {
    if (C4.ListIndex() < 0) return;
    criterio.tabla = readItem(p.DefApartados(SectorElegido, ApartadoElegido), 2);
    criterio.campo = readItem(p.NombreColumnas(SectorElegido, ApartadoElegido, ColumnaElegida), 2);
    criterio.tipo = TipoDeColumna(p.TipoColumnas(SectorElegido, ApartadoElegido, ColumnaElegida));
  }
  const QString antes = Label6.Caption();
  Label6.setCaption(QStringLiteral("Buscando...."));
  // Repaints at once, because building the statement below still occupies the window's thread.
  Label6.Refresh();
  // Every value control is copied whatever the type; the statement reads only those its type calls
  // for.
  criterio.texto = C5.Text();
  criterio.desde = D1.Value();
  criterio.hasta = D2.Value();
  criterio.minimo = TD.Text();
  criterio.maximo = TH.Text();
  criterio.marcado = Ch.Value() == ui::vbChecked;

  // A search that cannot run says why and changes nothing.
  const auto rechazada = [this](const QString& motivo) {
    Label6.setCaption(QStringLiteral("No se pudo hacer la búsqueda."));
    LAviso.setCaption(motivo);
  };
  const auto noAceptada = [&](int numero, const QString& descripcion) {
    rechazada(QStringLiteral("La base de datos no acepta la búsqueda: %1 (error %2).").arg(descripcion).arg(numero));
  };
  const SentenciaAvanzada sentencia = SentenciaBusquedaAvanzada(criterio);
  if (!sentencia.error.isEmpty()) {
    rechazada(sentencia.error);
    return;
  }
  foundation::VentanaPrincipal* principal = s.VPrincipal;
  // Item 10 of the tag on the main window's list names the field whose values are listed there.
  const QString campoListado = principal ? readItem(principal->C().Tag(), 10) : QString();

  cerrar_ = false;
  SearchGathered r;
  db::Recordset resultado;
  for (int intento = 1;; ++intento) {
    base::ErrorTrap version;
    // Counted before the gathering and again after the set is opened; equal counts mean no other
    // workstation changed the file in between. A count that cannot be read gives -1.
    const qint64 antesDeReunir = version.value([&] { return s.BaseDatos.ChangesOfOthers(); }, qint64(-1));
    if (!reunir(sentencia, campoListado, principal != nullptr, r)) {
      // Stopped: nothing changes, and the window goes if that was asked for.
      Label6.setCaption(antes);
      // By now reunir has cleared busqueda_, so Form_QueryUnload lets this unload through.
      if (cerrar_) Unload();
      return;
    }
    if (r.apertura.failed()) {
      noAceptada(r.apertura.number(), r.apertura.description());
      return;
    }
    if (r.lectura.failed()) {
      rechazada(QStringLiteral("No se pudo leer el resultado: %1 (error %2).")
                    .arg(r.lectura.description())
                    .arg(r.lectura.number()));
      Bar.setValue(0);
      return;
    }
    // No match: the main window keeps its lists and its current client.
    if (r.ids.empty()) {
      LAviso.setCaption(
          QString::fromUtf8("Para encontrar datos en cualquier parte del campo, le recomendamos que use * antes del "
                            "texto.Por ejemplo: *España . Asi encuentra el nombre españa en cualquier parte del campo") +
          QLatin1Char('\r') +
          QString::fromUtf8("Tambien puede usar * sin indicar nada mas, para mostrar todos los registros.Esta opción "
                            "la puede usar tando en la ventana principal con en reportes o aqui."));
      Label6.setCaption(QString::fromUtf8("NO hay coincidencias, no se encontro ningún registro"));
      BBuscar.setEnabled(false);
      return;
    }
    if (!principal) return;
    // The clients' set on the clients found, before anything changes: a set
    // that cannot be opened leaves the lists and the current client as they
    // were.
    try {
      // The identities are moved out, which is fine for another round because reunir fills r anew.
      resultado = s.BaseDatos.OpenRecordsetOnRows(sentencia.sql, sentencia.params, std::move(r.ids));
    } catch (const base::RuntimeError& e) {
      noAceptada(e.number(), e.description());
      return;
    }
    // A change another workstation committed meanwhile may have given the
    // identity of a client it deleted to a new one (SQLite reuses the
    // number of the last row): the rows are gathered again, a few times at
    // most; then they are taken as any keyed set takes its rows.
    const qint64 ahora = version.value([&] { return s.BaseDatos.ChangesOfOthers(); }, qint64(-1));
    // The third attempt is accepted even if the file changed again, so a busy file cannot keep the
    // search looping.
    if (ahora == antesDeReunir || intento == kIntentos) break;
    resultado.Close();
  }

  ui::ComboBox& C = principal->C();
  ui::ListBox& lEmpresa = principal->LEmpresa();
  ui::ListBox& verMucho = principal->VerMucho();
  const bool extendida = s.Preferencias.Mostrar(0) != 0;
  Bar.setValue(0);
  C.Clear();
  lEmpresa.Clear();
  if (extendida) {
    verMucho.Clear();
    // In extended mode C shows only the first value and VerMucho holds them all. The first row
    // walked always adds an entry, so with at least one row found first() has a value.
    C.AddItem(r.valores.first());
    verMucho.AddItems(r.valores);
  } else {
    C.AddItems(r.valores);
  }
  lEmpresa.AddItems(r.empresas);
  // C holds a single entry in extended mode, so the companies are counted instead.
  const int cuenta = extendida ? lEmpresa.ListCount() : C.ListCount();
  Label6.setCaption(QStringLiteral("Registros encontrados:"));
  QString aviso = QString::fromUtf8("Se cargó un total de ") + QString::number(cuenta) + QStringLiteral(" registros.");
  if (r.cortada)
    aviso += QString::fromUtf8(" Hay más empresas que cumplen la búsqueda: la lista se cortó en las primeras %1 "
                               "(por orden de empresa). Afine la búsqueda para ver las demás.")
                 .arg(kMaxEmpresas);
  LAviso.setCaption(aviso + QLatin1Char('\r') +
                    QStringLiteral("Ahora puede cerrar la ventana de busqueda y trabajar sobre los registros cargados."));

  // The shared set is replaced only now, when no refusal can end the search any more.
  s.RsClientes = resultado;
  base::ErrorTrap trap;
  trap.run([&] { s.RsClientes.MoveFirst(); });
  C.setText(C.List(0));
  // The hook is optional, and an error in it does not undo the loaded result.
  if (VerDelegaciones) trap.run([&] { VerDelegaciones(true); });
  Bar.setValue(0);
  // The same search is not offered again until a choice or a value changes.
  BBuscar.setEnabled(false);
}

}  // namespace clients
