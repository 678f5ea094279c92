// FProductos, the product catalogue window ("Gestion de Productos"): the
// catalogues of the register (InventarioTablas, Tipo "3") one at a time as
// a tree of branches, with the rich-text characteristics (the note) of the
// selected branch beside it, and the catalogue's name and description above.
// It stays open beside the main window.
//
// Tree keys: the root's is ClaveRaiz; a branch's is ClaveRama of its path
// ("KC,KB,KA" for C under B under A); a branch made here keeps its "Nuevo"
// key until the tree is built again. The record grid finds a branch by the
// key it builds from a record's values.
//
// Editing (new, rename and delete branch from the tree's pop-up menu, the
// note in RT1 with the format bar) needs the logged-in manager's right
// PermProductos at security level 3. Every change goes to the table first
// and to the tree after it has been stored; a change the database refuses
// is reported and leaves the tree as it was. A change whose rows another
// workstation renamed, deleted or already added meanwhile writes nothing:
// the user is told, and the tree is built again from the table. A rename asks for the new
// caption in an input box. The note is stored when the editor loses the
// focus. The catalogue's name and description are edited in customisation
// mode only.
//
// The window shows the main window's bar FORMATBAR on its own command bar
// and pops up POPUPPRODUCTOS over the tree; both arrive in bTnAction.
#pragma once

#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

#include <QString>
#include <QStringList>

namespace catalog {

// The root's key: 44 letters and digits that no branch key can be.
inline const QString ClaveRaiz = QStringLiteral("ArbolProductosRaiz00000000000000000000000000");
inline const QString kSinInformacion = QString::fromUtf8("No hay disponible Información sobre la selección");

class FProductos : public ui::Form {
public:
  FProductos();

  ui::Label Label1{this, "Label1"};
  ui::Shape S7{this, "S7"};
  ui::ComboBox C1{this, "C1"};
  ui::ListBox List1{this, "List1"};
  ui::TextBox NomTabla{this, "NomTabla"};
  ui::RichTextBox InfoTabla{this, "InfoTabla"};
  ui::Image Image1{this, "Image1"};
  ui::Image Im1{this, "Im1"};
  ui::Image Im2{this, "Im2"};
  ui::TreeView Tree{this, "Tree"};
  ui::TextBox InfoVacio{this, "InfoVacio"};
  ui::Line YPos{this, "YPos"};
  ui::CommandBar cmdBar{this, "cmdBar"};
  ui::Label Label2{this, "Label2"};
  ui::RichTextBox RT1{this, "RT1"};

  // Shows the selected branch's characteristics and caption.
  void AbrirMemoRama();
  // The window's commands: the format bar and the tree's pop-up.
  void bTnAction(int index, ui::CommandEntry& btn);
  // The path of a node (captions from level 0), empty for the root.
  QStringList Ruta(const ui::Node& nodo) const;
  // The layout step.
  void ColocarControles();
  // Whether the user may change the catalogue now.
  static bool PuedeEditar();
  // Chooses the catalogue whose table is `tabla` (false when none is).
  bool ElegirCatalogo(const QString& tabla);

  void Form_Load() override;
  void Form_Resize() override;
  void Form_Unload(int& Cancel) override;
  void Form_MouseDown(int Button, int Shift, float X, float Y) override;
  void Form_MouseMove(int Button, int Shift, float X, float Y) override;
  void Form_MouseUp(int Button, int Shift, float X, float Y) override;
  void C1_Click();
  void Tree_MouseUp(int Button, int Shift, float X, float Y);
  void RT1_GotFocus();
  void RT1_LostFocus();
  void RT1_SelChange();

private:
  QString tablaActual() const;
  void construirArbol();
  void nuevaRama();
  void editarRama(ui::Node nodo);
  // Whether a branch among the children of padre may take the caption
  // typed; a refusal is told with its reason.
  static bool nombreAdmitido(const QString& nuevo, const ui::Node& padre);
  void borrarRama();
  // Another workstation changed the rows a change was meant for: says that
  // nothing was written and shows the tree as the table now is, the branch
  // at ruta (or its nearest parent still there) selected.
  void cambiadoEnOtroPuesto(const QString& noHecho, const QStringList& ruta);
  void marcarFormato(bool bold, bool italic, bool underline);
  void sinInformacion();
  void guardarNombre(bool descripcion);
  bool arrastrando_ = false;
};

}  // namespace catalog
