// The client transfer window.
#include "security/transferirg.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/descriptores.h"
#include "foundation/perfil.h"
#include "foundation/secseg.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/ui/dialogs.h"
#include "security/programa.h"
#include "security/transferencia.h"

namespace security {

namespace {

// Item data that stands for no ordinary entry: kSinGestor marks the "Sin Gestor" line of DGestor,
// kTodos the unfiltered line of SelFiltro. The other entries of SelFiltro carry a field slot
// number, and the handlers tell the two apart by testing against 200, so a slot above 200 would be
// taken for "no filter".
constexpr int kSinGestor = 254;
constexpr int kTodos = 255;

void mensaje(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly); }

// The field types of the client card by what the filter does with them.
enum class TipoFiltro { Texto, Fechas, Numeros, Casilla, Ninguno };
// The number is item 9 of a field descriptor. SelFiltro_Click picks the editor and
// BTransferir_Click builds the request through this one mapping, so a type moved here changes
// both.
TipoFiltro tipoFiltro(int tipo) {
  switch (tipo) {
    case 1: case 2: case 7: case 8: case 30: case 31: case 32: return TipoFiltro::Texto;
    case 0: case 6: return TipoFiltro::Fechas;
    case 5: return TipoFiltro::Numeros;
    case 4: return TipoFiltro::Casilla;
    default: return TipoFiltro::Ninguno;
  }
}

// The key filters of the number boxes, as rules on the text before the key:
// Cantidad takes digits only; TD and TH also one decimal comma or point and
// a minus sign at the start.
bool teclaAdmitida(const QString& antes, int posicion, int tecla, bool decimal) {
  // 8 is the backspace key, which has to pass in every box or nothing typed could be removed.
  if (tecla == 8 || (tecla >= '0' && tecla <= '9')) return true;
  if (!decimal) return false;
  // Comma and point share one allowance: after "12,5" a point is refused as well as a second
  // comma.
  if ((tecla == ',' || tecla == '.') && !antes.contains(QLatin1Char(',')) && !antes.contains(QLatin1Char('.')))
    return true;
  return tecla == '-' && posicion == 0 && !antes.contains(QLatin1Char('-'));
}

}  // namespace

// Lays out the controls and wires the handlers; whatever depends on the profile or the list of
// managers waits for Form_Load.
Transferirg::Transferirg() : ui::Form(QStringLiteral("Transferirg")) {
  ComoVentanaDeSeguridad(*this, QStringLiteral("Transferir Clientes de un Gestor a otro."), 8400, 6600);

  Image1.Move(240, 180, 480, 480);
  Image2.Move(7680, 180, 480, 480);
  Label3.Move(840, 180, 6720, 255);
  Label3.setCaption(QStringLiteral("Trasferir y reasignar gestores."));
  Label3.setFontBold(true);
  Label3.setBackStyle(0);
  Info.Move(840, 480, 6720, 615);
  Info.setWordWrap(true);
  Info.setBackStyle(0);
  Info.setCaption(QString::fromUtf8("Para poder gestiónar sus clientes, deben estar correctamente atendidos por el "
                                    "Gestor correspondiente.Tranfiera y reasigne gestores."));
  LDGestor.Move(240, 1260, 1800, 255);
  LDGestor.setCaption(QStringLiteral("Desde Gestor"));
  LDGestor.setBackStyle(0);
  DGestor.Move(240, 1500, 3720, 315);
  DGestor.setStyle(ui::vbComboDropdownList);
  Label6.Move(4320, 1260, 1800, 255);
  Label6.setBackStyle(0);
  AGestor.Move(4320, 1500, 3720, 315);
  AGestor.setStyle(ui::vbComboDropdownList);
  Label5.Move(240, 1980, 5400, 255);
  Label5.setCaption(QStringLiteral("Cantidad de registros a traspasar 0 todos."));
  Label5.setBackStyle(0);
  Cantidad.Move(5760, 1950, 1200, 315);
  Cantidad.setMaxLength(6);
  Cantidad.setText(QStringLiteral("0"));
  Label1.Move(240, 2460, 3720, 255);
  Label1.setCaption(QStringLiteral("Filtrar clientes"));
  Label1.setBackStyle(0);
  SelFiltro.Move(240, 2700, 3720, 315);
  SelFiltro.setStyle(ui::vbComboDropdownList);
  Label2.Move(4320, 2460, 3720, 255);
  Label2.setCaption(QStringLiteral("Filtro"));
  Label2.setBackStyle(0);
  Filtro.Move(4320, 2700, 3720, 315);
  Filtro.setToolTipText(QString::fromUtf8("Escriba o seleccióne el criterio del filtro"));
  // Both dates start at today, so a range left untouched covers today alone.
  for (ui::DatePicker* d : {&D1, &D2}) {
    d->setCustomFormat(QStringLiteral("dd/MM/yyyy"));
    d->setValue(base::Date::today());
    d->setVisible(false);
  }
  TD.setText(QStringLiteral("desde"));
  TH.setText(QStringLiteral("hasta"));
  TD.setVisible(false);
  TH.setVisible(false);
  Ch.setCaption(QStringLiteral("Indique el estado"));
  Ch.setBackColor(ui::vbWhite);
  Ch.setVisible(false);
  FApartados.Move(240, 3240, 7800, 2160);
  FApartados.setCaption(QString::fromUtf8("Opciónes de apartados"));
  CTodos.Move(120, 300, 4200, 315);
  CTodos.setCaption(QStringLiteral("Siendo gestor en todos los apartados"));
  Label4.Move(4440, 300, 3240, 255);
  Label4.setCaption(QStringLiteral("Traspasar solo de estos apartados"));
  Apartados.Move(4440, 600, 3240, 1440);
  Bar.Move(240, 5520, 7800, 255);
  BTransferir.Move(4800, 5940, 1800, 375);
  BTransferir.setCaption(QStringLiteral("Transferir Clientes"));
  BCancelar.Move(6720, 5940, 1320, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  // The handlers are wired after the initial texts are set: with TD.Change in place, "desde" would
  // be stripped at once, as none of its letters is admitted.
  DGestor.Click = [this] { DGestor_Click(); };
  AGestor.Click = [this] { AGestor_Click(); };
  CTodos.Click = [this] { CTodos_Click(); };
  Cantidad.KeyPress = [this](int& k) { Cantidad_KeyPress(k); };
  TD.KeyPress = [this](int& k) { TD_KeyPress(k); };
  TH.KeyPress = [this](int& k) { TH_KeyPress(k); };
  // KeyPress judges single keys; Change also covers text that arrives without them, such as a
  // paste.
  Cantidad.Change = [this] { soloTeclasAdmitidas(Cantidad, false); };
  TD.Change = [this] { soloTeclasAdmitidas(TD, true); };
  TH.Change = [this] { soloTeclasAdmitidas(TH, true); };
  Filtro.Click = [this] { Filtro_Click(); };
  Filtro.KeyPress = [this](int& k) { Filtro_KeyPress(k); };
  SelFiltro.Click = [this] { SelFiltro_Click(); };
  BTransferir.Click = [this] { BTransferir_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

// The right is checked before anything is filled in, and without it the window unloads itself.
void Transferirg::Form_Load() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarDerecho(PuedeUsarHerramientasSeguridad())) {
    Unload();
    return;
  }
  base::ErrorTrap trap;
  // The other editors take the place of Filtro, with each pair splitting its width: 3720 gives two
  // boxes of 1860, side by side. mostrarEditor later shows the one that fits the field.
  const int x = Filtro.Left(), y = Filtro.Top(), h = Filtro.Height(), mitad = Filtro.Width() / 2;
  D1.Move(x, y, mitad, h);
  D2.Move(x + mitad, y, mitad, h);
  TD.Move(x, y, mitad, h);
  TH.Move(x + mitad, y, mitad, h);
  Ch.Move(x, y, Filtro.Width(), h);
  ui::Shape* marcos[] = {&S1, &S2, &S3, &S4};
  ui::Control* listas[] = {&DGestor, &AGestor, &SelFiltro, &Filtro};
  // Each frame starts 10 units before its list and is 30 larger, so it stands out 10 at the left
  // and top and 20 at the right and bottom.
  for (int i = 0; i < 4; ++i)
    marcos[i]->Move(listas[i]->Left() - 10, listas[i]->Top() - 10, listas[i]->Width() + 30, listas[i]->Height() + 30);

  const QStringList gestores = ListaGestores();
  if (!gestores.isEmpty()) {
    DGestor.Clear();
    AGestor.Clear();
    // Only the source list gets this entry: rows without a manager can be given to one, but a
    // transfer always needs a named target.
    DGestor.AddItem(QStringLiteral("Sin Gestor"));
    DGestor.setItemData(DGestor.NewIndex(), kSinGestor);
    for (const QString& g : gestores) {
      DGestor.AddItem(g);
      AGestor.AddItem(g);
    }
  }
  // Each selection is trapped by itself, so one that is refused, as index 1 may be when there is a
  // single manager, does not stop the load. BTransferir_Click checks again that both lists have a
  // selection.
  trap.run([&] { DGestor.setListIndex(0); });
  trap.run([&] { AGestor.setListIndex(1); });

  SelFiltro.AddItem(QStringLiteral("Todos los clientes de este Gestor"));
  SelFiltro.setItemData(SelFiltro.NewIndex(), kTodos);
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    // Skipped slots make the list position differ from the slot number, which is why the slot is
    // kept as item data below.
    if (d == QLatin1String("255")) continue;
    const QString grupo = foundation::LeerDato(d, 3);
    if (grupo != QLatin1String("0") && grupo != QLatin1String("7")) continue;
    SelFiltro.AddItem(foundation::LeerDato(d, 12));
    SelFiltro.setItemData(SelFiltro.NewIndex(), i);
  }
  SelFiltro.setListIndex(0);
  trap.run([&] { foundation::TextosTransferirg(*this); });
  CTodos.setValue(ui::vbChecked);
  // Sectors are added in order from 0, so a list position is the sector number; BTransferir_Click
  // relies on this when it reads Selected(sec). Sorting or leaving out entries would move the
  // wrong sectors.
  Apartados.Clear();
  for (int sec = 0; sec < foundation::SectoresEnUso(s.Perfil); ++sec)
    Apartados.AddItem(foundation::LeerDato(s.Perfil.DefSectores(sec), 1));
}

void Transferirg::Form_Unload(int& Cancel) {
  // The transfer's batches go on between the window's turns: it closes
  // once they are done.
  if (transfiriendo_) {
    Cancel = 1;
    return;
  }
  // The main window is enabled again only when this one really closes; a refused close has already
  // returned.
  if (foundation::VentanaPrincipal* v = foundation::app().VPrincipal) v->Ventana().setEnabled(true);
}

// Equal names switch the button off. Other handlers switch it on without looking at the managers,
// so BTransferir_Click repeats this comparison.
void Transferirg::gestoresElegidos() { BTransferir.setEnabled(DGestor.Text() != AGestor.Text()); }

// A key set to 0 is dropped before it reaches the box.
void Transferirg::Cantidad_KeyPress(int& KeyAscii) {
  if (!teclaAdmitida(Cantidad.Text(), Cantidad.SelStart(), KeyAscii, false)) KeyAscii = 0;
}

void Transferirg::teclaNumero(ui::TextBox& caja, int& KeyAscii) {
  if (!teclaAdmitida(caja.Text(), caja.SelStart(), KeyAscii, true)) KeyAscii = 0;
}

// Rebuilds the text one character at a time, judging each against what was kept so far. With
// decimals, "-1a2.5,3" becomes "-12.53": the letter goes, and so does the comma, because a point
// is already there. Code 8 is excluded here since teclaAdmitida would let it through as the
// backspace key.
void Transferirg::soloTeclasAdmitidas(ui::TextBox& caja, bool decimal) {
  const QString texto = caja.Text();
  QString admitido;
  for (const QChar c : texto)
    if (c.unicode() < 256 && c.unicode() != 8 && teclaAdmitida(admitido, int(admitido.size()), c.unicode(), decimal))
      admitido += c;
  if (admitido == texto) return;
  caja.setText(admitido);  // fires Change again, which then finds nothing to drop
  // The whole text was replaced, so the caret is put back at its end for typing to go on.
  caja.setSelStart(int(admitido.size()));
}

// The key comes before the text changes: in an empty box, any key but backspace (8) already counts
// as a criterion.
void Transferirg::Filtro_KeyPress(int& KeyAscii) {
  BTransferir.setEnabled(!Filtro.Text().isEmpty() || KeyAscii != 8);
}

// D1 and TD stand for their pairs and bring D2 and TH with them, so callers pass the first of a
// pair; passing D2 or TH would show that box alone.
void Transferirg::mostrarEditor(ui::Control* editor) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Filtro, &D1, &D2, &TD, &TH, &Ch})
    c->setVisible(c == editor || (editor == &D1 && c == &D2) || (editor == &TD && c == &TH));
}

void Transferirg::SelFiltro_Click() {
  // No selection is treated like the unfiltered entry, here and in BTransferir_Click.
  const int dato = SelFiltro.ListIndex() < 0 ? kTodos : SelFiltro.ItemData(SelFiltro.ListIndex());
  if (dato > 200) {
    mostrarEditor(&Filtro);
    Filtro.Clear();
    Filtro.setText(QString());
    Filtro.setEnabled(false);
    return;
  }
  const QString d = foundation::app().Perfil.DefCampos(dato);
  switch (tipoFiltro(int(base::Val(foundation::LeerDato(d, 9))))) {
    case TipoFiltro::Fechas:
      Label2.setCaption(QStringLiteral("Escriba entre que valores"));
      mostrarEditor(&D1);
      // The date boxes hold a valid day from the start, so the transfer can be offered at once;
      // the number boxes below begin empty.
      BTransferir.setEnabled(true);
      break;
    case TipoFiltro::Numeros:
      Label2.setCaption(QStringLiteral("Escriba entre que valores"));
      mostrarEditor(&TD);
      TD.setText(QString());
      TH.setText(QString());
      BTransferir.setEnabled(false);
      break;
    case TipoFiltro::Casilla:
      Label2.setCaption(QStringLiteral("Indique si buscar los marcado o no marcados."));
      mostrarEditor(&Ch);
      BTransferir.setEnabled(false);
      break;
    default:
      Label2.setCaption(QStringLiteral("Elija o escriba aqui el texto a buscar"));
      mostrarEditor(&Filtro);
      Filtro.Clear();
      Filtro.setText(QString());
      Filtro.setEnabled(true);
      // Type 32 is a text field with a lookup source in item 8. When ValoresLista cannot read that
      // source it answers an empty list, and the criterion can still be typed.
      if (foundation::LeerDato(d, 9) == QLatin1String("32"))
        for (const QString& v : ValoresLista(foundation::LeerDato(d, 8))) Filtro.AddItem(v);
      BTransferir.setEnabled(false);
      break;
  }
}

// Checks the choices, turns them into a PeticionTransferencia and runs it. Every check returns
// before transfiriendo_ is set, so a rejected request leaves the window as it was.
void Transferirg::BTransferir_Click() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarDerecho(PuedeUsarHerramientasSeguridad())) return;
  if (DGestor.ListIndex() < 0 || AGestor.ListIndex() < 0 || AGestor.Text().isEmpty()) {
    mensaje(QStringLiteral("Elija el Gestor de origen y el Gestor al que se transfieren los clientes."));
    return;
  }
  if (DGestor.Text() == AGestor.Text()) {
    mensaje(QStringLiteral("El Gestor de origen y el de destino son el mismo: no hay nada que transferir."));
    return;
  }
  PeticionTransferencia p;
  const QString cantidad = base::Trim(Cantidad.Text());
  // Starts true because an empty box skips the conversion and means 0, no limit; toLong sets it to
  // false for text that is no whole number or does not fit.
  bool entero = true;
  p.limite = cantidad.isEmpty() ? 0 : cantidad.toLong(&entero);
  if (!entero || p.limite < 0) {
    // A limit read as "no limit" would move every row.
    mensaje(QString::fromUtf8("La cantidad de registros a traspasar debe ser un número entero (0 para todos)."));
    return;
  }
  // SecSeg holds "?" where a sector has no manager; the caption "Sin Gestor" would match no such
  // row.
  p.origen = DGestor.ItemData(DGestor.ListIndex()) == kSinGestor ? QStringLiteral("?") : DGestor.Text();
  p.destino = AGestor.Text();
  const int sectores = foundation::SectoresEnUso(s.Perfil);
  // The sector count is read anew, so the list length is checked before Selected is asked about a
  // position.
  for (int sec = 0; sec < sectores; ++sec)
    if (CTodos.Value() == ui::vbChecked || (sec < Apartados.ListCount() && Apartados.Selected(sec)))
      p.sectores << sec;
  if (p.sectores.isEmpty()) {
    mensaje(QStringLiteral("Debe seleccionar al menos un apartado donde el gestor es el Gestor por defecto."));
    return;
  }
  const int dato = SelFiltro.ListIndex() < 0 ? kTodos : SelFiltro.ItemData(SelFiltro.ListIndex());
  if (dato <= 200) {
    const QString d = s.Perfil.DefCampos(dato);
    FiltroTransferencia& f = p.filtro;
    f.columna = foundation::LeerDato(d, 10);
    switch (tipoFiltro(int(base::Val(foundation::LeerDato(d, 9))))) {
      case TipoFiltro::Texto:
        f.tipo = FiltroTransferencia::Texto;
        f.patron = Filtro.Text();
        break;
      case TipoFiltro::Fechas:
        f.tipo = FiltroTransferencia::Fechas;
        // Day numbers, both days included: ConsultaTransferencia turns 10 and 12 into ">= 10 and <
        // 13".
        f.desde = D1.Value().serial();
        f.hasta = D2.Value().serial();
        break;
      case TipoFiltro::Numeros:
        f.tipo = FiltroTransferencia::Numeros;
        if (!base::parseNumber(TD.Text(), f.desde) || !base::parseNumber(TH.Text(), f.hasta)) {
          mensaje(QString::fromUtf8("Escriba un número en los campos desde y hasta."));
          return;
        }
        break;
      case TipoFiltro::Casilla:
        f.tipo = FiltroTransferencia::Casilla;
        f.marcada = Ch.Value() == ui::vbChecked;
        break;
      case TipoFiltro::Ninguno: break;
    }
  }
  // The window answers between batches, with the buttons that would start
  // another transfer or close this one disabled until the run is done.
  transfiriendo_ = true;
  // The flag is needed besides the buttons: doEvents in the progress call can deliver a close from
  // the window's frame, which Form_Unload then refuses.
  BTransferir.setEnabled(false);
  BCancelar.setEnabled(false);
  // A wait for the database another workstation holds is said while it
  // lasts, in place of the window's explanation; the wait runs inside the
  // engine, so the text is painted at once.
  struct Espera {
    // Members are initialised in this order, and it matters: info comes first because the next two
    // use it, and the caption is saved before the notice that may replace it is installed.
    ui::Label& info;
    QString explicacion = info.Caption();
    db::BusyNotice anterior = db::setBusyNotice([this](int segundos, int plazo) {
      info.setCaption(foundation::EsperandoBase(segundos, plazo));
      info.Refresh();
    });
    // Runs on every way out of the handler. The earlier notice is put back so that no later wait
    // calls the lambda, which points into this object.
    ~Espera() {
      db::setBusyNotice(std::move(anterior));
      info.setCaption(explicacion);
    }
  } espera{Info};
  // A progress call means the engine is no longer waiting, so the explanation returns in place of
  // the waiting text. doEvents then lets the window repaint and answer.
  const ResultadoTransferencia r = Transferir(p, [this, &espera](int v) {
    Info.setCaption(espera.explicacion);
    Bar.setValue(v);
    ui::doEvents();
  });
  transfiriendo_ = false;
  BTransferir.setEnabled(true);
  BCancelar.setEnabled(true);
  // Tested before abierta, which is false for a refused run too; otherwise a lock would be
  // reported as a search without results.
  if (!r.rehusada.isEmpty()) {
    mensaje(r.rehusada);
    return;
  }
  if (!r.abierta) {
    // TextoFinTransferencia, which normally leads with this text, is not reached here, so what an
    // earlier cut transfer finished is told separately.
    if (!r.anterior.isEmpty()) mensaje(r.anterior);
    mensaje(QString::fromUtf8("No se encontraron registros con las especificaciónes indicadas. ErrNr ") + r.error);
    return;
  }
  Bar.setValue(0);
  mensaje(TextoFinTransferencia(r));
}

}  // namespace security
