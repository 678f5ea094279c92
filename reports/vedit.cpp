// The interval editor VEdit of the report window's filter rows.
#include "reports/vedit.h"

#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/variant.h"
#include "reports/perfilinformes.h"
#include "reports/vinformes.h"

namespace reports {

namespace {

void etiqueta(ui::Label& l, int left, int top, const QString& texto) {
  l.Move(left, top, 1500, 240);
  l.setCaption(texto);
  l.setBackStyle(0);
}

// The order of the two entries matters: index 0 means inside the interval (">=<") and index 1
// outside it ("<>"). Preparar and BAceptar_Click translate by position, not by text.
void condiciones(ui::ComboBox& c, const char* segunda) {
  c.setStyle(ui::vbComboDropdownList);
  c.setForeColor(ui::vbBlue);
  c.AddItem(QStringLiteral("desde --> hasta"));
  c.AddItem(QString::fromUtf8(segunda));
}

}  // namespace

// Finds the separator by trying a conversion: if "10.4" reads as 104, the point was taken as a
// thousands mark and the decimal separator is the comma; otherwise it is the point.
QString SeparadorDecimal() {
  return base::Variant(QStringLiteral("10.4")).toDouble() == 104 ? QStringLiteral(",") : QStringLiteral(".");
}

// Builds two hidden frames, one for dates and one for numbers; Preparar shows the one that suits
// the field. RowAct, ColLWite and CollPref must identify the row and columns of the report
// window's grid before BAceptar_Click runs, as it writes the interval back there.
VEdit::VEdit(VInformes& informes) : Form(QStringLiteral("VEdit")), informes_(informes) {
  setCaption(QStringLiteral("Valores"));
  setBackColor(ui::vbWhite);
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpOwner);
  setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  setWidth(9135);
  setHeight(3120);

  FFecha.Move(120, 120, 8895, 1695);
  FFecha.setCaption(QStringLiteral("Nombre Campo"));
  FFecha.setVisible(false);
  etiqueta(LDesde, 240, 360, QStringLiteral("Desde"));
  DT1.Move(240, 600, 2655, 330);
  DT1.setCustomFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
  etiqueta(LCondicion, 3120, 360, QString::fromUtf8("Condición"));
  Comp.Move(3120, 600, 2655, 315);
  condiciones(Comp, "fuera del intervalo de fechas");
  etiqueta(LHasta, 6000, 360, QStringLiteral("Hasta"));
  DT2.Move(6000, 600, 2655, 330);
  DT2.setCustomFormat(QStringLiteral("dd/MM/yyyy HH:mm"));
  LFecha.Move(240, 1140, 8400, 400);
  LFecha.setCaption(QStringLiteral("Especifique el intervalo de fechas que quiere para el campo."));
  LFecha.setBackStyle(0);

  FNr.Move(240, 960, 8775, 1575);
  FNr.setCaption(QStringLiteral("CampoNr"));
  FNr.setVisible(false);
  etiqueta(LDesde2, 240, 360, QStringLiteral("Desde"));
  T1.Move(240, 600, 2655, 315);
  etiqueta(LCondicion2, 3120, 360, QString::fromUtf8("Condición"));
  Comp2.Move(3120, 600, 2655, 315);
  condiciones(Comp2, "diferente del Intervalo");
  etiqueta(LHasta2, 6000, 360, QStringLiteral("Hasta"));
  T2.Move(6000, 600, 2655, 315);
  LNr.Move(240, 1080, 8400, 400);
  LNr.setCaption(QStringLiteral("Especifique el intervalo de Numeración que desea optener"));
  LNr.setBackStyle(0);

  BAceptar.Move(6480, 2040, 1215, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.setDefault(true);
  BCancelar.Move(7800, 2040, 1215, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  T1.KeyPress = [this](int& k) { T_KeyPress(T1, k); };
  T2.KeyPress = [this](int& k) { T_KeyPress(T2, k); };
  T1.KeyDown = [this](int& k, int shift) { T_KeyDown(k, shift); };
  T2.KeyDown = [this](int& k, int shift) { T_KeyDown(k, shift); };
}

// Loads a stored interval, with its parts numbered from the right: "5|>=<|20" gives 5 as part 3,
// the operator as part 2 and 20 as part 1.
void VEdit::Preparar(const QString& tipo, const QString& valor, const QString& etiquetaFila) {
  const QString v1 = foundation::LeerCampoBarra(valor, 3), op = foundation::LeerCampoBarra(valor, 2),
                v2 = foundation::LeerCampoBarra(valor, 1);
  // An unknown operator gives -1, which selects no condition; unless the user picks one, accepting
  // then leaves the row's values as they were.
  const int indice = op == QLatin1String(">=<") ? 0 : op == QLatin1String("<>") ? 1 : -1;
  if (tipo == QLatin1String("5")) {
    // The number frame is moved onto the place of the date frame, which stays hidden.
    FNr.Move(FFecha.Left(), FFecha.Top(), FNr.Width(), FNr.Height());
    FNr.setCaption(etiquetaFila);
    FNr.setVisible(true);
    if (valor.isEmpty()) {
      T1.setText(QStringLiteral("0"));
      T2.setText(QStringLiteral("100"));
      Comp2.setListIndex(0);
    } else {
      T1.setText(v1);
      T2.setText(v2);
      Comp2.setListIndex(indice);
    }
    return;
  }
  FFecha.setCaption(etiquetaFila);
  FFecha.setVisible(true);
  base::Date desde, hasta;
  // Both dates have to parse, or the pair is replaced by the default: from today until seven days
  // later plus 23 hours 59 minutes. If today is 1 March at 00:00, the end is 8 March at 23:59.
  if (!valor.isEmpty() && base::parseDate(v1, desde) && base::parseDate(v2, hasta)) {
    DT1.setValue(desde);
    DT2.setValue(hasta);
    Comp.setListIndex(indice);
  } else {
    const base::Date hoy = base::Date::today();
    DT1.setValue(hoy);
    DT2.setValue(hoy.addDays(7).addSeconds(23 * 3600 + 59 * 60));
    Comp.setListIndex(0);
  }
}

void VEdit::BAceptar_Click() {
  ui::Grid& G1 = informes_.G1;
  const int datos = G1.ColumnIndex(QStringLiteral("Datos"));
  const int oper = G1.ColumnIndex(QStringLiteral("Oper"));
  const QString tipo = item(G1.CellText(RowAct, ColLWite), 4);
  QString a, b;
  int indice = -1;
  // Types 0 and 6 read the date boxes and type 5 the number boxes. Any other type leaves indice at
  // -1, so no cell is written, though the preferences are still refreshed and the window closes.
  if (tipo == QLatin1String("0") || tipo == QLatin1String("6")) {
    a = DT1.Value().general();
    b = DT2.Value().general();
    indice = Comp.ListIndex();
  } else if (tipo == QLatin1String("5")) {
    a = T1.Text();
    b = T2.Text();
    indice = Comp2.ListIndex();
  }
  if (indice == 0 || indice == 1) {
    const QString op = indice == 0 ? QStringLiteral(">=<") : QStringLiteral("<>");
    // The form with bars is the one Preparar can take apart again; the form with spaces goes to
    // the Datos column and the operator alone to Oper.
    G1.setCellText(RowAct, CollPref, a + QLatin1Char('|') + op + QLatin1Char('|') + b);
    G1.setCellText(RowAct, datos, a + QLatin1Char(' ') + op + QLatin1Char(' ') + b);
    G1.setCellText(RowAct, oper, op);
  }
  informes_.RellenarPreferencias();
  Unload();
}

void VEdit::BCancelar_Click() { Unload(); }

void VEdit::T_KeyDown(int& KeyCode, int Shift) {
  // A key press is preceded by its key down, so T_KeyPress can tell from this field whether Ctrl
  // was held and with which key. Zero means no Ctrl, and each key down sets it anew.
  teclaConControl_ = (Shift & ui::vbCtrlMask) != 0 ? KeyCode : 0;
  // Shift+Insert pastes as Ctrl+V does, and types no character to refuse.
  if (KeyCode == ui::vbKeyInsert && (Shift & ui::vbShiftMask) != 0) KeyCode = 0;
}

void VEdit::T_KeyPress(ui::TextBox& caja, int& KeyAscii) {
  // Backspace (8) and the digits (48 to 57) pass without further tests.
  if (KeyAscii == 8 || (KeyAscii >= 48 && KeyAscii <= 57)) return;
  // The editing keys work here as in every text box: Ctrl+A selects all,
  // Ctrl+C copies, Ctrl+X cuts, Ctrl+Z and Ctrl+Y undo and redo what was
  // typed. The key's code says which (the character a key with Ctrl gives
  // differs between desktops); any other, Ctrl+V among them (it would paste
  // what the box refuses typed), is swallowed.
  if (teclaConControl_ != 0) {
    if (!QByteArrayView("ACXYZ").contains(char(teclaConControl_))) KeyAscii = 0;
    return;
  }
  // Comma (44) and point (46) pass only if they are the decimal separator in use and the box has
  // none yet: where it is the comma, "3,5" refuses a second comma, and a point is refused in any
  // case.
  if (KeyAscii == 44 || KeyAscii == 46) {
    const QString separador = SeparadorDecimal();
    if (QString(QChar(KeyAscii)) != separador || caja.Text().contains(separador)) KeyAscii = 0;
    return;
  }
  // Everything else is swallowed, the minus sign included, so a negative number cannot be typed.
  KeyAscii = 0;
}

}  // namespace reports
