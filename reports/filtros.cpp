// The report window's filter grid: its rows built from the definition and
// the saved values, the copy of the values back, and the in-place editors.
#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "reports/catalogo.h"
#include "reports/consulta.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"
#include "reports/vedit.h"
#include "reports/vinformes.h"

#include <QTableWidget>

namespace reports {

namespace {

// Turns the filter slots of the current definition into grid rows and takes edited values back
// into the shared state. Each row keeps its slot's descriptor in ColLWite and its stored value,
// first|operator|second, in ColPref; the other cells are for display. A click or a confirming key
// leads to PrepararEditor, which lays one control over the cell or opens the interval window;
// Confirmar writes to the row and RellenarPreferencias copies the rows to their slots.
// CargarFiltros must run first, because it sets the column indexes and the slot of each row.
constexpr int kFlagsEtiqueta = 98322;  // right, word break, end ellipsis
constexpr int kFlagsValor = 98320;     // left, word break, end ellipsis
const ui::Font kVerdana8{QStringLiteral("Verdana"), 8};

QString tipoDe(const QString& descriptor) { return item(descriptor, 4); }
// Kinds with two bounds: their value is edited in the interval window and their operator cell
// opens no editor.
bool esIntervalo(const QString& tipo) {
  return tipo == QLatin1String("0") || tipo == QLatin1String("6") || tipo == QLatin1String("5");
}

// The default filter value text of a kind and what the grid shows of it.
bool valorPorDefecto(const QString& tipo, QString& valor, QString& mostrado, int& icono) {
  // A kind without a default answers false and leaves valor as the caller passed it; icono stays
  // -1 except for the check kind.
  icono = -1;
  if (tipo == QLatin1String("0") || tipo == QLatin1String("6")) {
    const base::Date hoy = base::Date::today();
    const QString desde = hoy.shortDate(), hasta = hoy.addDays(7).shortDate() + QStringLiteral(" 23:59");
    valor = desde + QStringLiteral("|>=<|") + hasta;
    mostrado = desde + QStringLiteral(" 00:00 >=< ") + hasta;
    return true;
  }
  if (tipo == QLatin1String("5")) {
    // Shown whole, as a saved interval is: the row holds the interval.
    valor = QStringLiteral("0|>=<|100");
    mostrado = QStringLiteral("0 >=< 100");
    return true;
  }
  if (tipo == QLatin1String("4")) {
    // Kind 4 is shown by icon alone: 0 is the checked picture and 1 the unchecked one, the reverse
    // of the stored 1 and 0.
    valor = QStringLiteral("0|=|");
    mostrado.clear();
    icono = 1;
    return true;
  }
  static const QStringList textos = {"1", "2", "7", "8", "30", "32", "255"};
  if (textos.contains(tipo)) {
    valor = QStringLiteral("*|=|");
    mostrado = QStringLiteral("*");
    return true;
  }
  return false;
}

}  // namespace

void VInformes::CargarFiltros() {
  EstadoInformes& e = estado();
  const foundation::Perfil& p = *e.Perfil;
  const base::Variant& color = e.Preferencias.ColorSeleccion;
  const int fondoEtiqueta = color.isNull() || color.isEmpty() ? int(0x80000013u) : int(color.toLong());
  // An open editor belongs to a row that Clear is about to remove, so it is closed while its row
  // can still be read.
  Cancelar();
  G1.setRedraw(false);
  G1.Clear(true);
  G1.AddColumn(QStringLiteral("Label"), QStringLiteral("Label"), ui::ecgHdrTextALignLeft, -1, 200);
  G1.AddColumn(QStringLiteral("Oper"), QStringLiteral("Oper"), ui::ecgHdrTextALignLeft, -1, 45);
  // Width() is in twips and the column widths are in pixels, so a grid 600 pixels wide leaves 335
  // for the values.
  G1.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1,
               qRound(double(G1.Width()) / ui::Screen::TwipsPerPixelX()) - 265);
  G1.AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false, true);
  G1.AddColumn(QStringLiteral("CollPref"), QStringLiteral("CollPref"), ui::ecgHdrTextALignLeft, -1, 1, false, true);
  ColLabel = G1.ColumnIndex(QStringLiteral("Label"));
  ColDatos = G1.ColumnIndex(QStringLiteral("Datos"));
  ColLWite = G1.ColumnIndex(QStringLiteral("ColLWite"));
  ColPref = G1.ColumnIndex(QStringLiteral("CollPref"));
  ColOper = G1.ColumnIndex(QStringLiteral("Oper"));
  filaRanura_.clear();

  // Without a saved-filter file the values left in the state are ignored and rows start from the
  // default of their kind.
  const bool guardadas = !e.FicheroPreferencias.isEmpty();
  for (int i = 0; i < kRanuras; ++i) {
    QString& filtro = e.InformeActual.Filtros[std::size_t(i)];
    if (libre(filtro)) continue;
    const Descriptor d = Descriptor::de(filtro);
    const QString localizador = LocalizarCampo(p, d.tabla, d.campo);
    if (localizador.isEmpty()) {
      // A field the profile no longer has leaves the definition; never on a
      // profile that could not be read.
      if (!e.PerfilLeido) continue;
      filtro = kLibre;
      // Each dropped filter is saved at once; when the save fails the loop ends and the later
      // slots get no row.
      if (!GuardarInformeActual(false)) {
        ui::MsgBox(QStringLiteral("No es posible borrar un campo fantasma"));
        break;
      }
      continue;
    }
    const int r = G1.AddRow();
    // Free or dropped slots give no row, so row and slot numbers drift apart: with slots 0 and 3
    // in use, row 2 belongs to slot 3.
    filaRanura_ << i;
    G1.CellDetails(r, ColLabel, EtiquetaCampo(p, localizador), kFlagsEtiqueta, -1, fondoEtiqueta);
    // A reference, so a default filled in below becomes the value in the state without the user
    // editing anything.
    QString& valor = e.PreferenciasInforme.Valores[std::size_t(i)];
    QString mostrado;
    int icono = -1;
    if (guardadas && !valor.isEmpty() && !libre(valor)) {
      // The parts are numbered from the right: 3 is the first value, 2 the operator and 1 the
      // second value, so 0|>=<|100 reads 0, >=<, 100.
      const QString v1 = foundation::LeerCampoBarra(valor, 3);
      if (d.tipo == QLatin1String("0") || d.tipo == QLatin1String("6") || d.tipo == QLatin1String("5"))
        mostrado = v1 + QLatin1Char(' ') + foundation::LeerCampoBarra(valor, 2) + QLatin1Char(' ') +
                   foundation::LeerCampoBarra(valor, 1);
      else if (d.tipo == QLatin1String("4"))
        icono = v1 == QLatin1String("1") ? 0 : 1;
      else
        mostrado = v1;
    } else {
      QString defecto;
      if (valorPorDefecto(d.tipo, defecto, mostrado, icono)) valor = defecto;
    }
    G1.CellDetails(r, ColDatos, mostrado, kFlagsValor, icono);
    G1.CellDetails(r, ColOper, foundation::LeerCampoBarra(valor, 2), kFlagsValor, -1, 0xFFC0C0);
    G1.CellDetails(r, ColLWite, filtro, kFlagsValor);
    G1.CellDetails(r, ColPref, valor, kFlagsValor);
    G1.setCellFont(r, ColLabel, kVerdana8);
    G1.setCellFont(r, ColDatos, kVerdana8);
    G1.AutoHeightRow(r);
  }
  G1.setRedraw(true);

  // Mail needs a result column of kind 7. Each load with one goes back to OExcel even if OMail was
  // chosen; without one, only a chosen OMail is replaced.
  bool conCorreo = false;
  for (const QString& c : e.InformeActual.Campos)
    if (!libre(c) && tipoDe(c) == QLatin1String("7")) conCorreo = true;
  if (conCorreo) {
    OExcel.setValue(true);
    OMail.setEnabled(true);
  } else {
    OMail.setEnabled(false);
    if (OMail.Value()) OExcel.setValue(true);
  }
}

void VInformes::DepurarCampos() {
  EstadoInformes& e = estado();
  // With an unread profile every field would look missing and the definition would lose its
  // columns.
  if (!e.PerfilLeido) return;
  bool quitado = false;
  for (QString& c : e.InformeActual.Campos) {
    if (libre(c)) continue;
    const Descriptor d = Descriptor::de(c);
    if (LocalizarCampo(*e.Perfil, d.tabla, d.campo).isEmpty()) {
      c = kLibre;
      quitado = true;
    }
  }
  if (quitado) GuardarInformeActual(false);
}

void VInformes::RellenarPreferencias() {
  EstadoInformes& e = estado();
  e.PreferenciasInforme.Valores.fill(kLibre);
  // Row r holds the filter of the r-th slot it was built from, so two
  // filters on the same field keep a value each.
  for (int r = 1; r <= G1.Rows() && r <= filaRanura_.size(); ++r)
    e.PreferenciasInforme.Valores[std::size_t(filaRanura_[r - 1])] = G1.CellText(r, ColPref);
}

int VInformes::TeclasEditor(int KeyCode) {
  if (FilaEditada < 1 || FilaEditada > G1.Rows()) return KeyCode;
  // Kind 2 keeps Return and the arrows for its own text; only Tab confirms it.
  const bool memo = tipoDe(G1.CellText(FilaEditada, ColLWite)) == QLatin1String("2");
  const bool confirma = KeyCode == ui::vbKeyTab ||
                        (!memo && (KeyCode == ui::vbKeyReturn || KeyCode == ui::vbKeyDown || KeyCode == ui::vbKeyUp));
  if (confirma) {
    const bool abajo = KeyCode != ui::vbKeyUp;
    // In a grid of five rows, Down on row 5 gives 6, which falls back to 5.
    int destino = abajo ? FilaEditada + 1 : FilaEditada - 1;
    // Past the first or the last row what was typed is kept all the same,
    // and the editor stays on its row.
    if (destino < 1 || destino > G1.Rows()) destino = FilaEditada;
    const int col = ColEditada;
    Confirmar();
    PrepararEditor(destino, col);
    teclaTomada_ = KeyCode == ui::vbKeyReturn || KeyCode == ui::vbKeyTab;
    return 0;
  }
  if (KeyCode == ui::vbKeyEscape) {
    Cancelar();
    return 0;
  }
  return KeyCode;
}

void VInformes::G1_CellClick(int Row, int Col) {
  if (Row < 1 || Col < 1) return;
  PrepararEditor(Row, Col);
}

void VInformes::PrepararEditor(int Row, int Col) {
  if (EditorActual) Confirmar();
  // Set before the early returns, so the key handler knows the row even when the cell opens no
  // editor.
  FilaEditada = Row;
  ColEditada = Col;
  if (Col == ColLabel || G1.CellText(Row, ColLWite).isEmpty()) return;
  const QString tipo = tipoDe(G1.CellText(Row, ColLWite));
  if (Col == ColOper) {
    if (esIntervalo(tipo)) return;
    L3.setListIndex(G1.CellText(Row, ColOper) == QLatin1String("=") ? 0 : 1);
    L3.setBackColor(0xFFC0C0);
    // Set before the control is placed: ColocarEditor swallows its errors, and Confirmar and
    // Cancelar find the open control only through this pointer.
    EditorActual = &L3;
    ColocarEditor(L3, Row, Col, false);
    return;
  }
  if (Col != ColDatos) return;
  if (esIntervalo(tipo)) {
    EditarIntervalo(Row);
    return;
  }
  const int codigo = int(base::Val(tipo));
  if (codigo == 30 || codigo == 32) {
    ListaEditor(Row);
    EditorActual = &C1;
    ColocarEditor(C1, Row, Col, false);
  } else if (codigo == 4) {
    Ch1.setValue(G1.CellIcon(Row, ColDatos) == 0 ? ui::vbChecked : ui::vbUnchecked);
    G1.setCellText(Row, ColDatos, QString());
    EditorActual = &Ch1;
    ColocarEditor(Ch1, Row, Col, true);
  } else if (codigo == 1 || codigo == 2 || codigo == 7 || codigo == 8 || codigo == 31 || codigo == 255) {
    const QString texto = G1.CellText(Row, ColDatos);
    RT2.setText(texto);
    RT2.setSelStart(0);
    RT2.setSelLength(int(texto.size()));
    const int fondo = G1.CellBackColor(Row, ColDatos);
    RT2.setBackColor(fondo != -1 ? fondo : ui::vbWhite);
    EditorActual = &RT2;
    ColocarEditor(RT2, Row, Col, true);
  }
}

void VInformes::ColocarEditor(ui::Control& editor, int Row, int Col, bool conAlto) {
  base::ErrorTrap trap;
  trap.run([&] {
    QTableWidget* t = G1.table();
    // The grid counts from 1 and the Qt model from 0, so row 1, column 3 is index (0, 2).
    const QRect celda = t->visualRect(t->model()->index(Row - 1, Col - 1));
    // The cell rectangle is relative to the viewport; mapping it to the table adds the header
    // offset before the change to twips.
    const QPoint esquina = t->viewport()->mapTo(t, celda.topLeft());
    editor.setFont(G1.CellFont(Row, Col));
    const int left = G1.Left() + ui::twips(esquina.x());
    const int top = G1.Top() + ui::twips(esquina.y()) + ui::Screen::TwipsPerPixelY();
    if (conAlto)
      editor.Move(left, top, ui::twips(celda.width()), ui::twips(celda.height()));
    else
      editor.Move(left, top, ui::twips(celda.width()), editor.Height());
    editor.setVisible(true);
    editor.ZOrder(0);
    if (editor.Enabled()) editor.SetFocus();
  });
}

void VInformes::Confirmar() {
  ui::Control* editor = EditorActual;
  const int fila = FilaEditada;
  if (!editor || fila < 1 || fila > G1.Rows()) return;
  // Cleared first, so that a second call while the control is being hidden finds nothing to
  // confirm.
  EditorActual = nullptr;
  const QString actual = G1.CellText(fila, ColPref);
  const QString oper = G1.CellText(fila, ColOper);
  if (editor == &L3) {
    // Only the operator part changes: both values are taken over from the stored text, so the 7 of
    // 7|=| stays.
    G1.setCellText(fila, ColPref, foundation::LeerCampoBarra(actual, 3) + QLatin1Char('|') + L3.Text() +
                                      QLatin1Char('|') + foundation::LeerCampoBarra(actual, 1));
    G1.setCellText(fila, ColOper, L3.Text());
  } else if (editor == &RT2) {
    // These kinds have one value, so the last part stays empty: typing 250 with the operator =
    // stores 250|=|.
    G1.setCellText(fila, ColPref, RT2.Text() + QLatin1Char('|') + oper + QLatin1Char('|'));
    G1.setCellText(fila, ColDatos, RT2.Text());
  } else if (editor == &C1) {
    G1.setCellText(fila, ColPref, C1.Text() + QLatin1Char('|') + oper + QLatin1Char('|'));
    G1.setCellText(fila, ColDatos, C1.Text());
    C1.Clear();
  } else if (editor == &Ch1) {
    const bool marcado = Ch1.Value() == ui::vbChecked;
    G1.setCellText(fila, ColPref, (marcado ? QStringLiteral("1") : QStringLiteral("0")) + QLatin1Char('|') + oper +
                                      QLatin1Char('|'));
    G1.CellDetails(fila, ColDatos, QString(), kFlagsValor, marcado ? 0 : 1);
  }
  editor->setVisible(false);
  RellenarPreferencias();
}

void VInformes::Cancelar() {
  ui::Control* editor = EditorActual;
  // Text and list edits reach the row only in Confirmar, so hiding the control is enough to drop
  // them.
  EditorActual = nullptr;
  if (editor) {
    editor->setVisible(false);
    if (editor == &Ch1 && FilaEditada >= 1 && FilaEditada <= G1.Rows()) {
      // The check row shows its stored value again.
      const QString v1 = foundation::LeerCampoBarra(G1.CellText(FilaEditada, ColPref), 3);
      G1.CellDetails(FilaEditada, ColDatos, QString(), kFlagsValor, v1 == QLatin1String("1") ? 0 : 1);
    }
  }
}

void VInformes::ListaEditor(int Row) {
  EstadoInformes& e = estado();
  const foundation::Perfil& p = *e.Perfil;
  C1.Clear();
  const QString descriptor = G1.CellText(Row, ColLWite);
  const QString tipo = tipoDe(descriptor);
  const QString origen = item(descriptor, 1);
  const QString actual = G1.CellText(Row, ColDatos);
  base::ErrorTrap trap;
  const Esquema esquema = trap.value([&] { return Esquema::de(e.BaseInformes); }, Esquema());

  // The table and field of a list column by its list code.
  const auto columnaDeLista = [&](const QString& codigo, QString& tabla, QString& campo) {
    // A list code has six characters: 031201 means sector 3, tab 12 and, in its last two digits,
    // level 1 of the list.
    const int s = int(base::Val(codigo.left(2))), t = int(base::Val(codigo.mid(2, 2)));
    if (codigo.size() != 6 || s > 10 || t > 15) return false;
    const int n = qBound(0, int(base::Val(item(p.DefApartados(s, t), 3))), 19);
    bool hallado = false;
    // The scan runs to the end, so with two matching columns the later one counts.
    for (int c = 0; c <= n; ++c) {
      const QString& par = p.ParamColumnas(s, t, c);
      if (p.TipoColumnas(s, t, c) == 30 && item(par, 7) == QLatin1String("0") && item(par, 3) == codigo) {
        tabla = item(par, 5);
        campo = item(par, 4);
        hallado = true;
      }
    }
    return hallado;
  };

  QString tabla, campo, padre, campoPadre;
  bool conPadre = false;
  if (tipo == QLatin1String("32")) {
    // Kind 32 names its source as table-field, split at the first hyphen; without a hyphen the
    // list stays empty.
    const qsizetype guion = origen.indexOf(QLatin1Char('-'));
    if (guion < 0) return;
    tabla = origen.left(guion);
    campo = origen.mid(guion + 1);
  } else {
    if (!columnaDeLista(origen, tabla, campo)) return;
    const int nivel = int(base::Val(origen.right(2)));
    if (nivel > 0) {
      // A list of level 2 depends on the filter row whose code ends in 01.
      const QString nivelPadre = QStringLiteral("%1").arg(nivel - 1, 2, 10, QLatin1Char('0'));
      for (int r = 1; r <= G1.Rows(); ++r) {
        const QString d = G1.CellText(r, ColLWite);
        // The parent must be a list row with the same item 3 as this one; its value is the one the
        // grid shows now.
        if (int(base::Val(tipoDe(d))) == 30 && item(d, 1).right(2) == nivelPadre && item(d, 3) == item(descriptor, 3)) {
          QString t2;
          if (columnaDeLista(item(d, 1), t2, campoPadre)) {
            padre = G1.CellText(r, ColDatos);
            conPadre = true;
          }
        }
      }
      if (!conPadre) return;
    }
  }
  // Only names the database has reach the statement.
  const QString t = esquema.tabla(tabla), f = esquema.campo(tabla, campo);
  // Left empty for a list without a parent, which the check below tells apart from a parent field
  // the database lacks.
  const QString fp = conPadre ? esquema.campo(tabla, campoPadre) : QString();
  if (t.isEmpty() || f.isEmpty() || (conPadre && fp.isEmpty())) return;
  // client rows: lookup list
  const QString sql = QStringLiteral("SELECT %1[%2] FROM [%3]%4 Order by [%2] ASC;")
                          .arg(tipo == QLatin1String("32") ? QString() : QStringLiteral("DISTINCT "), f, t,
                               conPadre ? QStringLiteral(" WHERE [%1] = ?").arg(fp) : QString());
  // The parent's value travels as a parameter, outside the statement text. A query that fails
  // midway leaves the list with the rows read so far.
  trap.run([&] {
    db::Recordset rs = e.BaseInformes.OpenRecordset(sql, db::dbOpenDynaset,
                                                    conPadre ? db::Params{base::Variant(padre)} : db::Params{});
    while (!rs.EOF()) {
      const base::Variant v = rs.Fields(0).Value();
      if (!v.isNull() && !v.toString().isEmpty()) C1.AddItem(v.toString());
      rs.MoveNext();
    }
  });
  for (int i = 0; i < C1.ListCount(); ++i)
    if (C1.List(i) == actual) {
      C1.setListIndex(i);
      return;
    }
  // The current value stays shown, so that opening the list changes nothing.
  C1.AddItem(actual);
  C1.setListIndex(C1.NewIndex());
}

void VInformes::EditarIntervalo(int Row) {
  const QString tipo = tipoDe(G1.CellText(Row, ColLWite));
  const QString valor = G1.CellText(Row, ColPref);
  // The window lives in this call, which works because the modal Show returns only once it is
  // closed. No EditorActual is set for it, so Confirmar has no part in intervals.
  VEdit ventana(*this);
  ventana.Load();
  ventana.RowAct = Row;
  ventana.CollPref = ColPref;
  ventana.ColLWite = ColLWite;
  ventana.setCaption(QStringLiteral(" Valor"));
  ventana.Preparar(tipo, valor, G1.CellText(Row, ColLabel));
  G1.setEnabled(false);
  ventana.Show(ui::vbModal, this);
  G1.setEnabled(true);
}

}  // namespace reports
