// The product catalogue window: the tree of branches, their notes and the
// commands that change them.
#include "catalog/fproductos.h"

#include "catalog/catalogo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/names.h"
#include "foundation/preferencias.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/database.h"
#include "platform/db/transaction.h"
#include "platform/ui/clipboard.h"
#include "platform/ui/dialogs.h"

#include <QPoint>
#include <QWidget>

namespace catalog {

namespace {

using foundation::app;

// Joins a tree view to the rows of one catalogue table at a time. The index chosen in C1 picks the
// table name from the hidden List1, and construirArbol turns that table's rows into nodes. The
// captions from a node up to the root, collected by Ruta, form the address handed to Catalogo for
// reading or writing a branch. Writes answer with a Catalogo::Cambio: after Hecho the tree may
// follow, while a clash with other data leads to a full rebuild. The line YPos splits the window,
// and ColocarControles derives the positions of the controls around it from its X.
const QString kEtiqueta = QStringLiteral("Caracteristicas de : ");
// The message in nombreAdmitido spells this limit out as 40, so the two must be changed together.
constexpr int kMaxNombre = 40;
constexpr int kAnchoMinimo = 7000;
constexpr int kAltoMinimo = 4000;

// The result can be null when the store has no such command, so callers test it before use.
ui::CommandEntry* entrada(const char* clave) { return ui::CommandStore::shared().find(QLatin1String(clave)); }

void informar(const QString& que, const base::RuntimeError& e) {
  ui::MsgBox(que + QStringLiteral(": ") + e.description() + QStringLiteral(" (error ") + QString::number(e.number()) +
             QLatin1Char(')'));
}

}  // namespace

FProductos::FProductos() : Form("FProductos") {
  setCaption(QStringLiteral("Gestion de Productos"));
  setBorderStyle(ui::vbSizable);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 11400, 7935);

  Label1.Move(120, 120, 1800, 720);
  Label1.setCaption(QStringLiteral("Gestionar          productos y servicios de:"));
  Label1.setWordWrap(true);
  C1.Move(1980, 180, 3480, 315);
  C1.setStyle(ui::vbComboDropdownList);
  // List1 is never shown. It runs parallel to C1: entry i of C1 is the descriptive name and entry
  // i of List1 the table name, so the two must be filled together and in the same order.
  List1.setVisible(false);
  NomTabla.Move(5700, 120, 4200, 315);
  NomTabla.setBorderStyle(0);
  NomTabla.setLocked(true);
  NomTabla.setFontBold(true);
  NomTabla.setText(QStringLiteral("Nombre base producto"));
  InfoTabla.Move(5700, 450, 4200, 480);
  InfoTabla.setLocked(true);
  InfoTabla.setBorderStyle(0);
  Image1.Move(10290, 60, 960, 900);
  Im1.Move(0, 1020, 10000, 45);
  Im1.setStretch(true);
  Tree.Move(120, 1140, 4750, 6300);
  InfoVacio.setMultiLine(true);
  InfoVacio.setAlignment(ui::vbCenter);
  InfoVacio.setLocked(true);
  InfoVacio.setVisible(false);
  YPos.setBorderColor(0xFF8080);
  YPos.setBorderWidth(6);
  cmdBar.Move(5040, 1140, 3000, 375);
  Label2.Move(5040, 1560, 6000, 255);
  // The tag keeps the bare prefix. Captions are rebuilt as tag plus branch name, so a new name
  // replaces the last one instead of being appended to it.
  Label2.setTag(kEtiqueta);
  Label2.setCaption(kEtiqueta);
  Im2.Move(5040, 1830, 6000, 45);
  Im2.setStretch(true);
  RT1.Move(5040, 1920, 6100, 5520);

  C1.Click = [this] { C1_Click(); };
  Tree.NodeClick = [this](ui::Node) { AbrirMemoRama(); };
  Tree.MouseUp = [this](int b, int s, float x, float y) { Tree_MouseUp(b, s, x, y); };
  Tree.MouseMove = [this](int, int, float, float) { setMousePointer(ui::vbArrow); };
  RT1.MouseMove = [this](int, int, float, float) { setMousePointer(ui::vbArrow); };
  RT1.GotFocus = [this] { RT1_GotFocus(); };
  RT1.LostFocus = [this] { RT1_LostFocus(); };
  RT1.SelChange = [this] { RT1_SelChange(); };
  // Both header boxes share one save method; the flag says which column is written, false for the
  // name and true for the description.
  NomTabla.LostFocus = [this] { guardarNombre(false); };
  InfoTabla.LostFocus = [this] { guardarNombre(true); };
  cmdBar.ButtonClick = [this](int index, ui::CommandEntry& btn) { bTnAction(index, btn); };
}

// The level is trimmed first, so "3 " counts as level 3. At another level the manager's own right
// is not looked at.
bool FProductos::PuedeEditar() {
  const foundation::AppState& s = app();
  return base::Trim(s.NivelSeguridad()) != QLatin1String("3") || s.GestorActual.PermProductos == 1;
}

// With nothing chosen in C1 the index is negative and the result is an empty name.
QString FProductos::tablaActual() const { return C1.ListIndex() >= 0 ? List1.List(C1.ListIndex()) : QString(); }

// Reads captions, not keys, because keys go stale: a renamed branch keeps its old key and a new
// one keeps a generated key. Walking up from C under B under A prepends each caption and gives [A,
// B, C], the order Catalogo takes. A null node gives an empty path, as the root does.
QStringList FProductos::Ruta(const ui::Node& nodo) const {
  QStringList ruta;
  for (ui::Node n = nodo; !n.isNull() && n.Key() != ClaveRaiz; n = n.Parent()) ruta.prepend(n.Text());
  return ruta;
}

// --- Opening ---------------------------------------------------------------------

void FProductos::Form_Load() {
  foundation::AppState& s = app();
  const foundation::PosVentana& pos = s.PosVentana;
  base::ErrorTrap trap;
  S7.Move(C1.Left() - 10, C1.Top() - 20, C1.Width() + 30, C1.Height() + 30);
  // A stored 0 means that no position has been saved. The default 4920 reproduces the
  // constructor's layout: the tree ends 50 before the line, 4920 - 120 - 50 = 4750 wide, and the
  // editor starts 120 after it, at 5040.
  const int x = pos.SeparadorProductos != 0 ? pos.SeparadorProductos : 4920;
  YPos.setPoints(x, Tree.Top(), x, Height());
  // The width alone decides whether a saved size exists; the height is then taken from the same
  // saved pair.
  if (pos.AnchoProductos != 0) Move(Left(), Top(), pos.AnchoProductos, pos.AltoProductos);
  else Move(Left(), Top(), 11400, 7935);

  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas WHERE Tipo = '3';"),
                                                 db::dbOpenDynaset);
    // Both lists get their entry in the same pass, which keeps their indexes aligned.
    for (; !rs.EOF(); rs.MoveNext()) {
      C1.AddItem(rs[QStringLiteral("NombreDescriptivo")].Value().text());
      List1.AddItem(rs[QStringLiteral("NombreTabla")].Value().text());
    }
  });
  if (C1.ListCount() > 0) {
    // Entry 0 is the fallback: it stays chosen when the loop below finds no catalogue with rows.
    C1.setListIndex(0);
    // The first catalogue that holds rows.
    for (int i = 0; i < C1.ListCount(); ++i) {
      // A table that cannot be read counts as one without rows, so the search goes on to the next
      // entry.
      const bool filas = trap.value(
          [&] { return !Catalogo(List1.List(i)).Filas({}).EOF(); }, false);
      if (filas) {
        if (i != 0) C1.setListIndex(i);
        break;
      }
    }
  }
  trap.run([&] { cmdBar.setBar(QStringLiteral("FORMATBAR")); });
  sinInformacion();
  // The lock is set once, on loading. RT1_LostFocus asks PuedeEditar again before it stores
  // anything.
  RT1.setLocked(!PuedeEditar());
  // The mode is read here only to open the boxes for typing; guardarNombre reads it again when a
  // box loses the focus.
  if (s.ModoPersonalizar) {
    NomTabla.setBorderStyle(1);
    NomTabla.setLocked(false);
    InfoTabla.setLocked(false);
  }
  ColocarControles();
}

// Matches the table name in List1, not the name the user sees, and ignores case. When the
// catalogue is already the chosen one the index is left alone and the answer is still true.
bool FProductos::ElegirCatalogo(const QString& tabla) {
  for (int i = 0; i < List1.ListCount(); ++i)
    if (List1.List(i).compare(tabla, Qt::CaseInsensitive) == 0) {
      if (C1.ListIndex() != i) C1.setListIndex(i);
      return true;
    }
  return false;
}

void FProductos::C1_Click() { construirArbol(); }

// Rebuilds everything from the table: header texts, nodes and the empty notice. Node handles taken
// before the call must not be used after it, because the tree is cleared on the way.
void FProductos::construirArbol() {
  foundation::AppState& s = app();
  const QString tabla = tablaActual();
  base::ErrorTrap trap;
  // RT1_LostFocus does not store an empty editor, so emptying it here keeps the old catalogue's
  // note from being written under the new one.
  RT1.setText(QString());
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = ?;"),
                                                 db::dbOpenDynaset, {base::Variant(tabla)});
    // Leaves only this trapped step: the tree below is still built, and the two header boxes keep
    // their former text.
    if (rs.EOF()) return;
    NomTabla.setText(rs[QStringLiteral("NombreDescriptivo")].Value().text());
    InfoTabla.setText(rs[QStringLiteral("Descripcion")].Value().text());
  });
  Tree.Clear();
  ui::Node raiz = Tree.Add(ui::Node(), ui::tvwLast, ClaveRaiz, QStringLiteral("Arbol de Productos"));
  // Tags hold the level as text. With -1 on the root, a child's level is its parent's tag plus
  // one, starting at 0.
  raiz.setTag(QStringLiteral("-1"));
  raiz.setForeColor(0xFF8080);
  trap.run([&] {
    const Catalogo catalogo(tabla);
    for (db::Recordset rs = catalogo.FilasOrdenadas(); !rs.EOF(); rs.MoveNext()) {
      ui::Node padre = raiz;
      QString clave;
      // Each row holds a whole path, one level per column. For the values A, B, C the key grows as
      // "KA", "KB,KA", "KC,KB,KA", with the deepest level in front. Rows that share their first
      // levels find those nodes already present and hang only the remaining ones below them.
      for (int n = 0; n < kNiveles; ++n) {
        const base::Variant v = rs[CampoNivel(n)].Value();
        const QString valor = v.isNull() ? kVacio : v.text();
        // The first empty level ends the path; columns after it are not read. A null is treated as
        // the empty mark.
        if (valor == kVacio) break;
        clave = n == 0 ? QStringLiteral("K") + valor : QStringLiteral("K") + valor + QLatin1Char(',') + clave;
        ui::Node nodo = Tree.find(clave);
        if (nodo.isNull()) {
          // This inner trap confines a failed insertion to its own row. In the outer trap the same
          // error would end the fill for the rows still to come.
          base::ErrorTrap alta;
          alta.run([&] {
            nodo = Tree.Add(padre, ui::tvwChild, clave, valor);
            nodo.setTag(QString::number(n));
            if (n == 0) {
              nodo.setBold(true);
              nodo.setForeColor(0x404040);
            }
          });
          // Without this node the deeper levels of the row would have no parent to hang from.
          if (nodo.isNull()) break;
        }
        padre = nodo;
      }
    }
  });
  // A count of 1 is the root alone, so the catalogue has no branches and the notice is brought in
  // front of the tree.
  if (Tree.Count() == 1) {
    InfoVacio.setText(QStringLiteral("La base de Datos esta vacia, puede empezar a crear entradas pulsando con el botón "
                                     "derecho del ratón en <Arbol de Productos> en esta area."));
    InfoVacio.setVisible(true);
    InfoVacio.ZOrder(0);
  } else {
    InfoVacio.setVisible(false);
    raiz.setExpanded(true);
  }
}

// --- Showing a branch --------------------------------------------------------------

void FProductos::sinInformacion() {
  marcarFormato(false, false, false);
  RT1.setText(kSinInformacion);
  RT1.setSelStart(0);
  RT1.setSelLength(int(RT1.Text().size()));
  RT1.setSelFontSize(8);
  RT1.setSelLength(0);
}

// Changes only the check marks of the shared commands, not the text. The formatting itself is
// applied in bTnAction, which reads those marks.
void FProductos::marcarFormato(bool bold, bool italic, bool underline) {
  const std::pair<const char*, bool> marcas[] = {{"BOLD", bold}, {"ITALIC", italic}, {"UNDERLINE", underline}};
  for (const auto& [clave, on] : marcas)
    if (ui::CommandEntry* e = entrada(clave)) e->setChecked(on);
}

// Works on the tree's selected node, so callers must set the selection first. If the branch has no
// rows in the table, caption and editor stay as they were. An empty note is shown as the
// placeholder.
void FProductos::AbrirMemoRama() {
  const ui::Node nodo = Tree.SelectedItem();
  if (Tree.Count() == 0 || nodo.isNull() || nodo.Key() == ClaveRaiz) return;
  const QStringList ruta = Ruta(nodo);
  base::ErrorTrap trap;
  trap.run([&] {
    const Catalogo catalogo(tablaActual());
    db::Recordset rs = catalogo.Filas(ruta);
    if (rs.EOF()) return;
    Label2.setCaption(Label2.Tag() + ruta.last());
    const QString nota = catalogo.Nota(ruta);
    if (nota == kVacio) {
      sinInformacion();
      return;
    }
    RT1.setText(QStringLiteral("Cargando...."));
    RT1.setTextRTF(nota);
  });
}

// --- The commands -------------------------------------------------------------------

void FProductos::Tree_MouseUp(int Button, int, float X, float Y) {
  if (Button != ui::vbRightButton || !PuedeEditar()) return;
  const ui::Node nodo = Tree.SelectedItem();
  if (nodo.isNull()) return;
  // The right press selected the branch under the pointer: its note shows
  // beside the menu that acts on it.
  AbrirMemoRama();
  // Levels run from 0, and a branch tagged 19 takes no children; nuevaRama refuses the same tag.
  if (ui::CommandEntry* e = entrada("NUEVARAMA")) e->setEnabled(nodo.Tag() != QLatin1String("19"));
  // The root stands for the catalogue itself and has no row, so it can be neither renamed nor
  // deleted.
  for (const char* clave : {"BORRARRAMA", "EDITARRAMA"})
    if (ui::CommandEntry* e = entrada(clave)) e->setEnabled(nodo.Key() != ClaveRaiz);
  // The mouse position is relative to the tree. Adding the tree's own offset makes it relative to
  // the form, and ClientToScreen then turns x and y, in place, into the screen position the menu
  // needs. The extra 90 puts the menu a little below the pointer.
  int x = ui::pixels(Tree.Left() + int(X));
  int y = ui::pixels(Tree.Top() + int(Y) + 90);
  ui::CommandBar::ClientToScreen(*this, x, y);
  base::ErrorTrap trap;
  trap.run([&] { cmdBar.ShowPopupMenu(QStringLiteral("POPUPPRODUCTOS"), x, y); });
}

// Commands from the format bar and from the pop-up menu both arrive here and are told apart by key
// alone. The right to edit is asked again for each click, so the enabled state of a menu entry is
// not what guards the data.
void FProductos::bTnAction(int, ui::CommandEntry& btn) {
  const QString clave = btn.Key();
  const bool editar = PuedeEditar();
  if (clave == QLatin1String("NUEVARAMA")) {
    if (editar) nuevaRama();
  } else if (clave == QLatin1String("EDITARRAMA")) {
    if (editar) editarRama(Tree.SelectedItem());
  } else if (clave == QLatin1String("BORRARRAMA")) {
    if (editar) borrarRama();
  } else if (clave == QLatin1String("BOLD")) {
    if (editar) RT1.setSelBold(btn.Checked());
  } else if (clave == QLatin1String("ITALIC")) {
    if (editar) RT1.setSelItalic(btn.Checked());
  } else if (clave == QLatin1String("UNDERLINE")) {
    if (editar) RT1.setSelUnderline(btn.Checked());
  } else if (clave == QLatin1String("PEGARCARACTERISTICAS")) {
    const QString rtf = ui::Clipboard::GetRTF();
    // Replaces the whole note, not just the selection. Empty rich text is ignored, so it cannot
    // wipe what is shown.
    if (editar && !Tree.SelectedItem().isNull() && !rtf.isEmpty()) RT1.setTextRTF(rtf);
  }
}

void FProductos::nuevaRama() {
  ui::Node padre = Tree.SelectedItem();
  if (padre.isNull() || padre.Tag() == QLatin1String("19")) return;
  // Level of the new branch: under the root, -1 + 1 = 0; under a branch tagged 3, 4.
  const int m = int(base::Val(padre.Tag())) + 1;
  const bool bajoRaiz = padre.Key() == ClaveRaiz;
  QString clave, nombre;
  // Looks for the first number whose key is free in the tree. Under the root the candidates are
  // "Nuevo0", "Nuevo1" and so on; under the branch "KB,KA" they are "Nuevo0,KB,KA",
  // "Nuevo1,KB,KA".
  for (int i = 0; i <= 30000; ++i) {
    nombre = QStringLiteral("Nuevo") + QString::number(i);
    clave = bajoRaiz ? nombre : nombre + QLatin1Char(',') + padre.Key();
    if (!Tree.contains(clave)) break;
  }
  // The caption is asked before anything is stored, and the branch stored
  // with it in one step: a program ended between the two would leave the
  // typed caption lost. An abandoned edit keeps the "Nuevo" caption.
  const QString tecleado =
      ui::InputBox(QStringLiteral("Nombre de la rama:"), QStringLiteral("Editar Rama"), nombre);
  if (!tecleado.isEmpty() && tecleado != nombre) {
    if (!nombreAdmitido(tecleado, padre)) return;
    nombre = tecleado;
  }
  Catalogo::Cambio hecho = Catalogo::Cambio::Hecho;
  try {
    hecho = Catalogo(tablaActual()).NuevaRama(Ruta(padre), nombre);
  } catch (const base::RuntimeError& e) {
    informar(QStringLiteral("No se pudo crear la rama"), e);
    return;
  }
  // The last level was reached: nothing was stored, so no node is added and no message is shown.
  if (hecho == Catalogo::Cambio::UltimoNivel) return;
  if (hecho == Catalogo::Cambio::Otro) {
    // The path is worked out before the call starts. The rebuild inside makes padre useless, hence
    // the return straight after it.
    cambiadoEnOtroPuesto(QStringLiteral("creado la rama"), Ruta(padre));
    return;
  }
  // The key keeps the generated number even when another caption was typed. Table access is not
  // affected, since Ruta goes by captions.
  ui::Node nodo = Tree.Add(padre, ui::tvwChild, clave, nombre);
  nodo.setTag(QString::number(m));
  padre.setExpanded(true);
  InfoVacio.setVisible(false);
  Tree.setSelectedItem(nodo);
  Label2.setCaption(Label2.Tag() + nombre);
  sinInformacion();
}

// The quote and the general name rule end the check at once. Length and duplicates are both
// tested, so a name that breaks both rules brings two messages.
bool FProductos::nombreAdmitido(const QString& nuevo, const ui::Node& padre) {
  if (nuevo.contains(QLatin1Char('\''))) {
    ui::MsgBox(QString::fromUtf8("El nombre de una Rama no puede llevar comillas simples ('). No se ha cambiado."));
    return false;
  }
  // The names' rule, typed or pasted alike: no line break, none of the signs
  // the catalogue's rows and keys reserve, and not the empty level's "?".
  if (const QString motivo = foundation::nameRefusal(nuevo, foundation::NameKind::CatalogueBranch);
      !motivo.isEmpty()) {
    ui::MsgBox(motivo + QString::fromUtf8(" No se ha cambiado."));
    return false;
  }
  bool admitido = true;
  if (nuevo.size() > kMaxNombre) {
    ui::MsgBox(QStringLiteral("En nombre de una Rama no puede superar 40 caracteres"));
    admitido = false;
  }
  // Only the children of the same parent count: the same caption may appear elsewhere in the tree.
  // The comparison is exact, so "Agua" and "agua" differ here.
  for (const ui::Node& hermano : padre.childNodes())
    if (hermano.Text() == nuevo) {
      ui::MsgBox(QStringLiteral("Ya existe el nombre ") + nuevo);
      admitido = false;
      break;
    }
  return admitido;
}

void FProductos::editarRama(ui::Node nodo) {
  if (nodo.isNull() || nodo.Key() == ClaveRaiz || !PuedeEditar()) return;
  const QString nuevo = ui::InputBox(QStringLiteral("Nombre de la rama:"), QStringLiteral("Editar Rama"), nodo.Text());
  // An abandoned edit, or the same caption confirmed unchanged by cancel, keeps it.
  if (nuevo.isEmpty() || !nombreAdmitido(nuevo, nodo.Parent())) return;
  Catalogo::Cambio hecho = Catalogo::Cambio::Hecho;
  try {
    // The path must be read while the node still has its old caption, because that caption is what
    // finds the rows to rename.
    hecho = Catalogo(tablaActual()).Renombrar(Ruta(nodo), nuevo);
  } catch (const base::RuntimeError& e) {
    informar(QStringLiteral("No se pudo cambiar el nombre de la rama"), e);
    return;
  }
  if (hecho != Catalogo::Cambio::Hecho) {
    cambiadoEnOtroPuesto(QStringLiteral("cambiado el nombre de la rama"), Ruta(nodo));
    return;
  }
  // Only the caption changes; the key stays the old one until the next rebuild.
  nodo.setText(nuevo);
  if (nodo.Selected()) Label2.setCaption(Label2.Tag() + nuevo);
}

// The order matters: the path comes from the node's captions, the table is changed next, and the
// node is removed only after Hecho. An error or a clash leaves by an earlier return.
void FProductos::borrarRama() {
  ui::Node nodo = Tree.SelectedItem();
  if (nodo.isNull() || nodo.Key() == ClaveRaiz) return;
  Catalogo::Cambio hecho = Catalogo::Cambio::Hecho;
  try {
    hecho = Catalogo(tablaActual()).Borrar(Ruta(nodo));
  } catch (const base::RuntimeError& e) {
    informar(QStringLiteral("No se pudo borrar la rama"), e);
    return;
  }
  if (hecho != Catalogo::Cambio::Hecho) {
    cambiadoEnOtroPuesto(QStringLiteral("borrado la rama"), Ruta(nodo));
    return;
  }
  Tree.Remove(nodo);
}

void FProductos::cambiadoEnOtroPuesto(const QString& noHecho, const QStringList& ruta) {
  ui::MsgBox(QString::fromUtf8("Otro puesto ha cambiado el catálogo: no se ha %1. Se muestra el catálogo como está "
                               "ahora.")
                 .arg(noHecho),
             ui::vbOKOnly + ui::vbExclamation);
  construirArbol();
  // The branch acted on, or the nearest of its parents still there.
  for (qsizetype n = ruta.size(); n >= 0; --n) {
    const QString clave = n == 0 ? ClaveRaiz : ClaveRama(ruta.first(n));
    if (!Tree.contains(clave)) continue;
    ui::Node nodo = Tree.Nodes(clave);
    nodo.EnsureVisible();
    // Must come before AbrirMemoRama, which takes its branch from the selection.
    Tree.setSelectedItem(nodo);
    if (n > 0) {
      AbrirMemoRama();
    } else {
      // The root has no note: the caption goes back to the bare prefix and the editor to the
      // placeholder.
      Label2.setCaption(Label2.Tag());
      sinInformacion();
    }
    break;
  }
}

// --- The characteristics editor --------------------------------------------------------

void FProductos::RT1_GotFocus() {
  if (RT1.Text() != kSinInformacion) return;
  RT1.setText(QString());
  marcarFormato(false, false, false);
}

void FProductos::RT1_SelChange() { marcarFormato(RT1.SelBold(), RT1.SelItalic(), RT1.SelUnderline()); }

// Stores the note under the branch selected at this moment, so the selection must not have moved
// before the focus leaves. Neither the placeholder nor an empty editor is stored, which covers a
// placeholder cleared on entry and left with nothing typed. The text is not compared with the
// stored one: leaving an unchanged note writes it again.
void FProductos::RT1_LostFocus() {
  const ui::Node nodo = Tree.SelectedItem();
  if (!PuedeEditar() || RT1.Text().isEmpty() || RT1.Text() == kSinInformacion || nodo.isNull() ||
      nodo.Key() == ClaveRaiz)
    return;
  Catalogo::Cambio hecho = Catalogo::Cambio::Hecho;
  try {
    hecho = Catalogo(tablaActual()).GuardarNota(Ruta(nodo), RT1.TextRTF());
  } catch (const base::RuntimeError& e) {
    informar(QStringLiteral("No se pudieron guardar las caracteristicas"), e);
    return;
  }
  if (hecho != Catalogo::Cambio::Hecho)
    cambiadoEnOtroPuesto(QString::fromUtf8("guardado las características"), Ruta(nodo));
}

// The table name from tablaActual identifies the row, since the descriptive name is the very thing
// that may change. Empty text is not stored.
void FProductos::guardarNombre(bool descripcion) {
  foundation::AppState& s = app();
  const QString texto = descripcion ? InfoTabla.Text() : NomTabla.Text();
  if (!s.ModoPersonalizar || texto.isEmpty() || C1.ListIndex() < 0) return;
  try {
    db::TransactionGuard t(s.BaseDatos);
    s.BaseDatos.Execute(descripcion ? QStringLiteral("UPDATE InventarioTablas SET Descripcion = ? WHERE NombreTabla = ?;")
                                    : QStringLiteral("UPDATE InventarioTablas SET NombreDescriptivo = ? WHERE NombreTabla = ?;"),
                        {base::Variant(texto), base::Variant(tablaActual())});
    t.commit();
  } catch (const base::RuntimeError& e) {
    informar(QStringLiteral("No se pudo guardar el catálogo"), e);
    return;
  }
  // Follows the commit, so the list shows the new name only once it has been stored. List1 needs
  // no change, as the table name stays the same.
  if (!descripcion) C1.setList(C1.ListIndex(), texto);
}

// --- Layout -----------------------------------------------------------------------

void FProductos::ColocarControles() {
  const int x = YPos.X1();
  base::ErrorTrap trap;
  trap.run([&] {
    Tree.Move(Tree.Left(), Tree.Top(), qMax(300, x - Tree.Left() - 50), qMax(300, Height() - Tree.Top() - 500));
    const int izquierda = x + 120;
    RT1.Move(izquierda, RT1.Top(), qMax(300, Width() - izquierda - 250), qMax(300, Height() - RT1.Top() - 500));
    Im2.Move(izquierda, Im2.Top(), RT1.Width(), Im2.Height());
    Label2.Move(izquierda, Label2.Top(), Label2.Width(), Label2.Height());
    cmdBar.Move(izquierda, cmdBar.Top(), cmdBar.Width(), cmdBar.Height());
    // True when the line has reached the picture or the last 1000 of the width; the picture then
    // stands a little further left. At a width of 11400 and a line at 4920 it is false, and the
    // picture goes to 11400 - 1110 = 10290.
    const bool cerca = x >= Image1.Left() || x >= Width() - 1000;
    Image1.Move(cerca ? Width() - Image1.Width() - 350 : Width() - 1110, Image1.Top(), Image1.Width(), Image1.Height());
    Im1.Move(Im1.Left(), Im1.Top(), Image1.Left() + 100, Im1.Height());
    YPos.setPoints(x, Tree.Top(), x, Height());
    InfoVacio.Move(Tree.Left() + 240, Tree.Top() + 1200, qMax(300, Tree.Width() - 480), 1200);
  });
}

void FProductos::Form_Resize() {
  if (WindowState() == ui::vbMinimized) return;
  if (Width() < kAnchoMinimo) {
    setWidth(kAnchoMinimo);
    return;
  }
  // The line must stay inside the window. With the line at 8000 and a width of 7500, the window is
  // widened to 8500.
  if (YPos.X1() >= Width()) {
    setWidth(YPos.X1() + 500);
    return;
  }
  if (Height() < kAltoMinimo) setHeight(kAltoMinimo);
  if (Visible()) ColocarControles();
}

// A drag starts only within 50 of the line, on either side, and not within 1000 of the window's
// edges.
void FProductos::Form_MouseDown(int Button, int, float X, float) {
  if (Button == ui::vbLeftButton && X > 1000 && X < Width() - 1000 && std::abs(X - YPos.X1()) <= 50)
    arrastrando_ = true;
}

void FProductos::Form_MouseMove(int Button, int, float X, float Y) {
  // The same margins bound the drag: at a width of 11400, positions up to 1000 or from 10400 are
  // ignored and the line keeps its last accepted place.
  if (X <= 1000 || X >= Width() - 1000) return;
  if (arrastrando_ && (Button & ui::vbLeftButton)) {
    setMousePointer(ui::vbSizeWE);
    YPos.setPoints(int(X), YPos.Y1(), int(X), YPos.Y2());
    ColocarControles();
    return;
  }
  setMousePointer(std::abs(X - YPos.X1()) <= 50 && Y > YPos.Y1() ? ui::vbSizeWE : ui::vbArrow);
}

void FProductos::Form_MouseUp(int Button, int, float, float) {
  if (Button != ui::vbLeftButton || !arrastrando_) return;
  arrastrando_ = false;
  foundation::PosVentana& pos = app().PosVentana;
  // Nothing is written when the line and the size match the stored values, as after a click
  // without a drag.
  if (pos.SeparadorProductos == YPos.X1() && pos.AltoProductos == Height() && pos.AnchoProductos == Width()) return;
  pos.SeparadorProductos = qint16(YPos.X1());
  // The stored fields take 16 bits, so a larger size is capped: 40000 becomes 32767 instead of
  // wrapping to a negative number.
  pos.AltoProductos = qint16(qMin(Height(), 32767));
  pos.AnchoProductos = qint16(qMin(Width(), 32767));
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

void FProductos::Form_Unload(int&) {
  foundation::PosVentana& pos = app().PosVentana;
  // A minimised, maximised or hidden window does not show the size to return to, so the stored one
  // is kept. The line's position is stored by Form_MouseUp, not here.
  if (WindowState() != ui::vbNormal || !Visible()) return;
  if (pos.AnchoProductos == Width() && pos.AltoProductos == Height()) return;
  pos.AnchoProductos = qint16(qMin(Width(), 32767));
  pos.AltoProductos = qint16(qMin(Height(), 32767));
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

}  // namespace catalog
