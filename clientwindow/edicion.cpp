// In-place editing of the card: in edit mode a click on a value cell lays
// one of five editors over it (a date picker, a text box, a check box, an
// editable or a list-only combo box) chosen by the field's type; Tab, Enter
// and the arrows store the value and move on, Esc drops it. Storing goes
// through GuardarDato, which checks the value and writes it at once.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "designer/editorescelda.h"
#include "foundation/names.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

const QString kMarcaVacia = QStringLiteral("?");  // what an empty text or list field holds

bool nivelSeguridad3() { return st().CabeceraSeguridad.Nombre.value.trimmed() == QLatin1String("3"); }

base::Date comoFechaTexto(const QString& texto) {
  base::Date d;
  if (!base::parseDate(texto, d)) d = base::Date::fromParts(2200, 1, 1);
  return d;
}

}  // namespace

void VCliente::ElegirEditor(const QString& lwite) {
  const int tipo = numero(readItem(lwite, 9));
  switch (tipo) {
    case 0:
      EditorActivo = &DF;
      FechaEditada.clear();
      break;
    case 6: EditorActivo = &DF; break;
    case 1: case 2: case 5: case 7: case 8: case 31: EditorActivo = &RT; break;
    case 4: EditorActivo = &Check; break;
    case 30: case 32:
      EditorActivo = readItem(lwite, 13) == QLatin1String("0") ? static_cast<ui::Control*>(&C) : &C2;
      break;
    default: break;
  }
}

ui::ComboBox* VCliente::comboActivo() const {
  if (EditorActivo == &C) return const_cast<ui::ComboBox*>(&C);
  if (EditorActivo == &C2) return const_cast<ui::ComboBox*>(&C2);
  return nullptr;
}

// The window's shortcuts come back once no editor is open and the key that
// closed the last one has been released.
void VCliente::ReactivarAtajos() {
  if (!EditorActivo || !EditorActivo->Visible()) cmdBar.setShortcutsOn(true);
}

void VCliente::Grid_CellClick(ui::Grid& grid, int fila, int col) {
  // A click while a value is being stored waits for nothing: it is dropped.
  if (Ocupado) return;
  GridActivo = &grid;
  ReactivarAtajos();
  if (EditorActivo && EditorActivo->Visible()) {
    if (&grid == editGrid_ && fila == editRow_ && col == editCol_) {
      VolverAlEditor();
      return;
    }
    TerminarEdicion(true);
  }
  if (!Editable() || foundation::app().ModoPersonalizar) return;
  IniciarEdicion(grid, fila, col);
}

void VCliente::VolverAlEditor() {
  if (const auto g = guardas_.find(EditorActivo); g != guardas_.end()) g->second->clicEnSuCelda();
}

void VCliente::IniciarEdicion(ui::Grid& grid, int fila, int col, bool porClic) {
  GridActivo = &grid;
  if (fila < 1 || fila > grid.Rows() || col < 1) return;
  if (grid.ColumnKey(col) == QLatin1String("Label")) return;
  const QString lwite = grid.CellText(fila, NumColLWite);
  if (lwite.isEmpty()) return;
  int x = 0, y = 0, w = 0, h = 0;
  grid.CellBoundary(fila, col, x, y, w, h);
  QString v = grid.CellText(fila, col);
  ElegirEditor(lwite);
  if (!EditorActivo) return;
  if (readItem(lwite, 13) == QLatin1String("1")) return;
  editGrid_ = &grid;
  editRow_ = fila;
  editCol_ = col;
  textoAntes_ = v;
  iconoAntes_ = grid.CellIcon(fila, col);
  {
    const QHash<int, Visto>& vistos = Vistos(grid);
    const auto visto = vistos.constFind(fila);
    cambioPrevio_ = visto != vistos.constEnd() && visto->texto != v;
  }
  const int tipo = numero(readItem(lwite, 9));
  base::ErrorTrap trap;
  switch (tipo) {
    case 0:
    case 6: {
      if (v == QLatin1String("00/00/0000")) v = QStringLiteral("01/01/2200");
      base::Date d = comoFechaTexto(v);
      if (tipo == 6) {
        // A yearly date opens on its day and month in the current year, an
        // empty one on 1 January: a day typed into it is that day of this
        // year, never the empty date's year. 29 February opens in the last
        // leap year, not as no date at all.
        int ano = Hoy.year();
        base::Date diaMes;
        while (ano > Hoy.year() - 4 &&
               !base::parseDate(v.left(5) + QStringLiteral("/") + QString::number(ano), diaMes))
          --ano;
        d = ano > Hoy.year() - 4 ? diaMes : comoFechaTexto(QString());
      }
      tecleoDF_.empezar();
      fechaImposible_ = false;
      fechaTecleada_ = false;
      trap.run([&] { DF.setValue(d); });
      DF.setEnabled(true);
      break;
    }
    case 30:
    case 32: {
      ui::ComboBox& box = *comboActivo();
      box.setLocked(false);
      box.Clear();
      if (readItem(lwite, 3) == QLatin1String("6")) {
        const ui::Node nodo = T1.SelectedItem();
        const int sector = nodo.isNull() ? 0 : numero(readItem(nodo.Tag(), 1));
        const int tab = fila - 1;
        if (nivelSeguridad3() && sector >= 0 && sector < foundation::kSectorSlots && tab >= 0 &&
            tab < foundation::kTabSlots && st().GestorActual.AccesoApartados.at(sector + 11 * tab) == 0)
          box.setLocked(true);
        for (int n = 0; n < 3; ++n) box.AddItem(TextoAcceso(n));
        for (int n = 0; n < 3; ++n)
          if (box.List(n) == v) {
            box.setListIndex(n);
            break;
          }
        break;
      }
      const QString origen = readItem(lwite, 8);
      const qsizetype guion = origen.indexOf(QLatin1Char('-'));
      const QString tabla = guion < 0 ? QString() : origen.left(guion);
      const QString campo = guion < 0 ? QString() : origen.mid(guion + 1);
      trap.run([&] {
        const QString t = TablaSql(tabla), c = ColumnaSql(tabla, campo);
        db::Recordset rs =
            // client rows: lookup list
            tipo == 32 ? st().BaseDatos.OpenRecordset(QStringLiteral("SELECT %1 FROM %2 ORDER BY %1").arg(c, t))
                       : st().BaseDatos.OpenRecordset(
                             // client rows: shown client
                             QStringLiteral("SELECT %1 FROM %2 WHERE [Empresa] = ? AND [Delegacion] = ? ORDER BY %1")
                                 .arg(c, t),
                             db::dbOpenDynaset, {base::Variant(EmpresaActual()), base::Variant(DelegacionActual())});
        for (; !rs.EOF(); rs.MoveNext()) box.AddItem(TextoColumna(rs, campo));
      });
      int encontrado = -1;
      for (int n = 0; n < box.ListCount(); ++n)
        if (box.List(n) == v) {
          encontrado = n;
          break;
        }
      if (encontrado < 0) {
        box.AddItem(v);
        encontrado = 0;
      }
      box.setListIndex(encontrado);
      if (&box == &C) box.setText(v == kMarcaVacia ? QString() : box.List(encontrado));
      break;
    }
    case 4: {
      const bool marcada = grid.CellIcon(fila, col) == 0;
      if (readItem(lwite, 10) == QLatin1String("Default") && readItem(lwite, 1) == QLatin1String("2") &&
          readItem(lwite, 3) == QLatin1String("2") && marcada) {
        Check.setValue(1);
        EditorActivo = nullptr;  // the default contact is never unmarked here
        return;
      }
      // A click toggles the box; moving into it with the keys does not.
      Check.setValue(marcada != porClic ? 1 : 0);
      grid.CellDetails(fila, col, QString());
      grid.setCellIcon(fila, col, -1);
      grid.CellBoundary(fila, col, x, y, w, h);
      break;
    }
    default: {
      if (tipo == 5) {
        const QString unidad = readItem(lwite, 14);
        if (v.endsWith(unidad)) v.truncate(std::max<qsizetype>(0, v.size() - unidad.size() - 1));
      }
      // "?" only marks an empty field: the editor opens empty, so a click
      // that lands in it (the second of a double click) cannot leave the
      // marker in front of what is typed. Left empty, the commit writes the
      // marker back and nothing changes.
      if (tipo != 5 && v == kMarcaVacia) v.clear();
      RT.setText(v);
      RT.setSelStart(0);
      RT.setSelLength(int(v.size()));
      const int fondo = grid.CellBackColor(fila, col);
      RT.setBackColor(fondo == -1 ? grid.BackColor() : fondo);
      RT.setEnabled(true);
      break;
    }
  }
  trap.run([&] { EditorActivo->setFont(grid.CellFont(fila, col)); });
  trap.run([&] {
    EditorActivo->Move(grid.Left() + x, grid.Top() + y + ui::Screen::TwipsPerPixelY(), w,
                       comboActivo() ? EditorActivo->Height() : h);
  });
  Mayusculas = readItem(lwite, 4) == QLatin1String("1");
  SoloNumeros = tipo == 5;
  inicial_ = tipo == 4 ? QString::number(iconoAntes_ == 0 ? 1 : 0) : TextoEditor();
  trap.run([&] {
    // While an editor is open the window's shortcuts rest: Esc abandons
    // the edit instead of closing the window ("Aceptar" answers Esc).
    cmdBar.setShortcutsOn(false);
    EditorActivo->setVisible(true);
    EditorActivo->ZOrder(0);
    if (EditorActivo->Enabled()) EditorActivo->SetFocus();
  });
  // What is typed replaces the value: an editable list opens with its text
  // selected, as the text editor does, and a date on its first part.
  if (EditorActivo == &C)
    trap.run([&] {
      C.setSelStart(0);
      C.setSelLength(int(C.Text().size()));
    });
  if (EditorActivo == &DF) trap.run([&] { foundation::SeleccionarPrimeraParte(DF); });
  if (const auto g = guardas_.find(EditorActivo); g != guardas_.end()) g->second->abierto();
}

namespace {

// A yearly date's day and month count alone: 29 February is one, kept in
// the last leap year up to the year shown when that year has none. False
// for a day and month of no year.
bool fechaAnual(foundation::PartesFecha& p, int anoHoy) {
  // The year the picker held counts for nothing: a birthday that held 29
  // February opened in a leap year, and 01/01 typed over it is this year's
  // 1 January, as on any other birthday.
  p.ano = anoHoy;
  foundation::PartesFecha bisiesto = p;
  bisiesto.ano = 2000;
  if (!foundation::PartesExisten(bisiesto)) return false;
  if (!foundation::PartesExisten(p))
    for (p.ano = anoHoy; !foundation::PartesExisten(p); --p.ano) {
    }
  return true;
}

}  // namespace

void VCliente::mostrarTecleoDF() {
  const int tipo = editGrid_ && editRow_ >= 1 ? numero(readItem(editGrid_->CellText(editRow_, NumColLWite), 9)) : 0;
  foundation::PartesFecha p;
  int siguiente = 0, ultima = -1;
  if (!tecleoDF_.vista(3, p, tipo == 6, siguiente, &ultima)) return;
  base::ErrorTrap trap;
  // While what is typed names no date, the picker stays on the date it had
  // when the typing began: it never shows a date nobody typed (a yearly
  // date typed with its year names that year, as when it is stored).
  const bool conAno = ultima >= 2;
  const bool esFecha = !(tipo == 6 && !conAno && !fechaAnual(p, Hoy.year())) && foundation::PartesExisten(p);
  const base::Date d = esFecha ? base::Date::fromParts(p.ano, p.mes, p.dia) : fechaAlTeclear_;
  if (d != DF.Value()) trap.run([&] { DF.setValue(d); });
  trap.run([&] { foundation::SeleccionarParte(DF, siguiente); });
}

void VCliente::cerrarTecleoDF() {
  const int tipo = editGrid_ && editRow_ >= 1 ? numero(readItem(editGrid_->CellText(editRow_, NumColLWite), 9)) : 0;
  foundation::PartesFecha p;
  if (!tecleoDF_.cerrar(3, p, tipo == 6)) return;
  // A yearly date typed with its year names that year: 29/02/2025 is no
  // date, as in the record editor, never 29/02/2024 without a word.
  const bool conAno = tecleoDF_.ultimaParte() >= 2;
  if (tipo == 6 && (conAno ? !foundation::PartesExisten(p) : !fechaAnual(p, Hoy.year()))) {
    fechaImposible_ = true;
    return;
  }
  if (!foundation::PartesExisten(p)) {
    fechaImposible_ = true;
    return;
  }
  const base::Date d = base::Date::fromParts(p.ano, p.mes, p.dia);
  base::ErrorTrap trap;
  if (d != DF.Value()) trap.run([&] { DF.setValue(d); });
  FechaEditada = DF.Text();  // what the commit stores and shows
  fechaTecleada_ = true;
}

int VCliente::TeclaEdicion(int tecla) {
  // Keys that arrive while a value is being stored are dropped: the commit
  // in progress ends the edit it began with.
  if (Ocupado) return 0;
  if (!editGrid_ || editRow_ < 1) return tecla;
  ui::Grid& grid = *editGrid_;
  const bool memo = readItem(grid.CellText(editRow_, NumColLWite), 9) == QLatin1String("2");
  const bool adelante = tecla == ui::vbKeyTab || (!memo && (tecla == ui::vbKeyReturn || tecla == ui::vbKeyDown));
  const bool atras = !memo && tecla == ui::vbKeyUp;
  if (adelante || atras) {
    const int fila = editRow_, col = editCol_;
    if (adelante && fila < grid.Rows()) {
      TerminarEdicion(true);
      IniciarEdicion(grid, fila + 1, col, false);
    } else if (atras && fila > 1) {
      TerminarEdicion(true);
      IniciarEdicion(grid, fila - 1, col, false);
    }
    return 0;
  }
  if (tecla == ui::vbKeyEscape) {
    TerminarEdicion(false);
    return 0;  // the key ends here: it is not the window's "Aceptar"
  }
  return tecla;
}

void VCliente::FiltroTeclas(ui::Control& editor, int& KeyAscii) {
  if (Ocupado) {  // nothing is typed into a value while it is being stored
    KeyAscii = 0;
    return;
  }
  // The keys that end an edit type nothing: Tab always, Enter outside memos.
  const bool memo = editGrid_ && editRow_ >= 1 && editRow_ <= editGrid_->Rows() &&
                    readItem(editGrid_->CellText(editRow_, NumColLWite), 9) == QLatin1String("2");
  if (KeyAscii == 9 || (KeyAscii == 13 && !memo)) {
    KeyAscii = 0;
    return;
  }
  if (KeyAscii == 39) {
    // No value typed here holds a single quote; the key is refused with its
    // reason, never dropped without a word.
    KeyAscii = 0;
    ui::MsgBox(foundation::keyRefusal(39, QStringLiteral("'")), ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  if (&editor == &RT && SoloNumeros) {
    // Digits, the decimal comma, the points and the minus go in wherever the
    // cursor stands, so the cell holds what was typed; the store's check of
    // the whole text refuses what is then no number.
    const bool digito = KeyAscii >= 48 && KeyAscii <= 57;
    if (!digito && designer::CifraDeOtraEscritura()) {
      // A digit of another script is no digit of a number: refused with the
      // number's message, never dropped without a word.
      KeyAscii = 0;
      ui::MsgBox(designer::NumeroNoValido());
      return;
    }
    if (!digito && KeyAscii != '.' && KeyAscii != ',' && KeyAscii != '-' && KeyAscii != 8) {
      KeyAscii = 0;
      return;
    }
  }
  if (Mayusculas && KeyAscii > 0) {
    const QString c = base::UCase(base::Chr(KeyAscii));
    if (!c.isEmpty()) KeyAscii = c.at(0).unicode() < 256 ? c.at(0).unicode() : KeyAscii;
  }
}

bool VCliente::PegadoRechazado(int KeyCode, int Shift) {
  const bool pegar = (KeyCode == 'V' && (Shift & ui::vbCtrlMask)) || (KeyCode == ui::vbKeyInsert && (Shift & ui::vbShiftMask));
  if (!pegar || Ocupado || EditorActivo != &RT || !editGrid_ || editRow_ < 1 || editRow_ > editGrid_->Rows()) return false;
  // Only a memo is edited on several lines.
  const bool memo = readItem(editGrid_->CellText(editRow_, NumColLWite), 9) == QLatin1String("2");
  const QString pegado = ui::Clipboard::GetText();
  const QString aviso = designer::PegadoQueNoCabe(pegado, !memo);
  if (!aviso.isEmpty()) {
    ui::MsgBox(aviso, ui::vbOKOnly + ui::vbExclamation);
  } else {
    // The paste is the clipboard's plain text where the cursor stands (the
    // editor's own paste would take the clipboard's formatting, and reads
    // an empty desktop clipboard as no data at all).
    RT.setSelText(pegado);
  }
  return true;
}

QString VCliente::TextoEditor() const {
  if (EditorActivo == &DF) return DF.Text();
  if (EditorActivo == &Check) return QString::number(Check.Value());
  if (EditorActivo == &RT) return RT.Text();
  if (const ui::ComboBox* c = comboActivo()) return c->Text();
  return QString();
}

base::Variant VCliente::ValorEditor() const {
  if (EditorActivo == &DF) return base::Variant(DF.Value());
  if (EditorActivo == &Check) return base::Variant(qint32(Check.Value()));
  return base::Variant(TextoEditor());
}

void VCliente::OcultarEditor() {
  if (!EditorActivo) return;
  EditorActivo->setVisible(false);
  if (ui::ComboBox* c = comboActivo()) c->Clear();
}

// The wait display of date and check-box commits: "Un momento por favor" on
// the info bar for about a second and a half (EsperaMs), the bar filling.
void VCliente::Espera(int colorTexto) {
  const QString texto = Info.Text();
  Info.setTag(texto);
  Info.setValue(0);
  Info.setText(QStringLiteral("Un momento por favor"));
  Info.setForeColor(colorTexto);
  QElapsedTimer reloj;
  reloj.start();
  while (reloj.elapsed() < EsperaMs) {
    if (Info.Value() < 100) Info.setValue(Info.Value() + 1);
  }
  Info.setValue(0);
  Info.setForeColor(14737632);
  Info.setText(Info.Tag());
}

void VCliente::TerminarEdicion(bool guardar) {
  // While a value is being stored, the commit that runs ends its own edit.
  if (Ocupado) return;
  if (!EditorActivo || !editGrid_) {
    if (EditorActivo) OcultarEditor();
    return;
  }
  if (!EditorActivo->Visible()) return;
  if (guardar) Confirmar();
  OcultarEditor();
  editRow_ = 0;
}

// The commit of an edit (the grids' commit): checks and stores the value
// with GuardarDato and shows it; a value that is not stored leaves the cell
// with what it showed before, a value the user did not change is not
// stored at all, and after another workstation's change the grid shows
// what the database holds.
void VCliente::Confirmar() {
  ui::Grid& grid = *editGrid_;
  const bool esG2 = &grid == &G2;
  const int fila = editRow_, col = editCol_;
  const QString lwite = grid.CellText(fila, NumColLWite);
  const int tipo = numero(readItem(lwite, 9));
  const auto restaurar = [&] {
    grid.setCellText(fila, col, textoAntes_);
    if (tipo == 4) grid.setCellIcon(fila, col, iconoAntes_);
  };
  if (EditorActivo == &DF) {
    cerrarTecleoDF();
    // A date that does not exist is stored as nothing, and not as the
    // other date the picker made of it.
    if (fechaImposible_) {
      fechaImposible_ = false;
      ui::MsgBox(QStringLiteral("El formato de fecha es incorrecto."));
      restaurar();
      return;
    }
  }
  // A day typed into an empty yearly date is stored even where it is the
  // day the picker opened on (1 January): the cell held no date.
  const bool tecleadaEnVacia = EditorActivo == &DF && fechaTecleada_ && textoAntes_ == QLatin1String("00/00/0000");
  if (!cambioPrevio_ && !tecleadaEnVacia && TextoEditor() == inicial_) {
    restaurar();
    return;
  }
  Ocupado = true;
  struct Libre {
    bool& ocupado;
    ~Libre() { ocupado = false; }
  } libre{Ocupado};
  if (!esG2) {
    ui::doEvents();
    if (!Visible() && !Loaded()) return;
  }
  QString texto;
  if (tipo == 0 || tipo == 4 || tipo == 6) {
    Espera(esG2 ? 192 : 0);
    if (FechaEditada.isEmpty() || tipo == 4) FechaEditada = TextoEditor();
    texto = FechaEditada;
  } else {
    texto = TextoEditor();
  }
  if (!esG2) ui::doEvents();
  const bool clave = readItem(lwite, 5) == QLatin1String("1") || readItem(lwite, 4) == QLatin1String("1");
  rechazo_ = Rechazo::Ninguno;
  if (!GuardarDato(fila, esG2, texto)) {
    if (rechazo_ == Rechazo::OtroPuesto) {
      mostrarComoGuardado(grid);
    } else if (rechazo_ == Rechazo::Numero) {
      grid.setCellText(fila, col, QStringLiteral("?"));
    } else {
      restaurar();
    }
    return;
  }
  const QString mostrado = TextoEditor();
  base::ErrorTrap trap;
  switch (tipo) {
    case 0:
      grid.setCellText(fila, col, texto);
      if (!esG2) trap.run([&] { DF.setValue(base::Date::today()); });
      break;
    case 4:
      trap.run([&] { FormatoCelda(lwite, fila, 4, ui::Font{QStringLiteral("Verdana"), 8}, ValorEditor()); });
      break;
    case 6:
      trap.run([&] { FormatoCelda(lwite, fila, 6, ui::Font{QStringLiteral("Verdana"), 8}, ValorEditor()); });
      break;
    case 5:
      trap.run([&] {
        FormatoCelda(lwite, fila, 5, ui::Font{QStringLiteral("Verdana"), 8},
                     base::Variant(mostrado.isEmpty() ? QStringLiteral("0") : mostrado));
      });
      break;
    default:
      grid.setCellText(fila, col, mostrado.isEmpty() ? QStringLiteral("?") : mostrado);
      break;
  }
  if (auto visto = Vistos(grid).find(fila); visto != Vistos(grid).end()) visto->texto = grid.CellText(fila, col);
  // The entry keeps its place in the tree under its new name.
  if (esG2 && numero(readItem(lwite, 2)) == 0) {
    ui::Node n = T1.SelectedItem();
    if (!n.isNull() && textoAntes_ == n.Text()) n.setText(mostrado);
  }
  if (!esG2 && clave) {
    Ocupado = false;
    OcultarEditor();
    editRow_ = 0;
    RefreshF5();
  }
}

void VCliente::mostrarComoGuardado(ui::Grid& grid) {
  base::ErrorTrap trap;
  if (&grid == &G1) {
    GridActivo = &G1;
    trap.run([&] { LlenarGridSegmento(0, 1, 0, base::Variant(EmpresaActual()), DelegacionActual()); });
  } else {
    trap.run([&] { T1_NodeClick(); });
  }
}

}  // namespace clientwindow
