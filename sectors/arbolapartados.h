// The sector and tab tree T2: the sectors and, under each, the tabs that the
// logged-in manager may see for the current client, then "Historial".
//
// Node tags are descriptor strings read with LeerDato (items from the right):
//  - sector s: "1,,,,,,,," s "," and the sector's descriptor; item 13 is "1",
//    item 5 the slot s (a sector descriptor has exactly four items);
//  - tab t of sector s: "0,,,,,," s "," t "," and the tab's descriptor; item
//    13 is "0", item 7 the sector slot, item 6 the tab slot;
//  - "HHISTORY" for the history node (item 13 reads as empty).
// Keys: "S" and the sector's name; the sector slot in decimal followed by the
// tab's table name (how the record grid fill finds the open tab's node);
// "HHISTORY".
#pragma once

#include <QString>

namespace db {
class Recordset;
}

namespace ui {
class ImageList;
class Node;
class TreeView;
}  // namespace ui

namespace sectors {

// Picture numbers of the tree in the main window's ITree list.
inline constexpr int kImagenHistorial = 2;
inline constexpr int kImagenApartado = 15;
inline constexpr int kImagenSector = 16;
// Sectors and tabs hidden outside customisation mode are drawn in grey.
inline constexpr int kGrisOculto = 12632256;

// What a node of T2 is, read from its tag.
struct NodoApartados {
  enum Tipo { Ninguno, Sector, Apartado, Historial } tipo = Ninguno;
  int sector = 0;
  int apartado = 0;
};
NodoApartados LeerNodo(const QString& tag);

// The key of tab t's node of sector s: s in decimal and the table's name.
QString ClaveApartado(int sector, int apartado);

// Whether the manager (his trimmed name) is named for the client in one of the
// access rows rs: as the sector's manager (SGDss), or, for tab `apartado`, as
// its collaborator (SPGsstt) with a level (SPPsstt) above 0; apartado -1
// asks about any tab below the sector's tab count. A row whose columns cannot
// be read grants nothing.
bool GestorNombrado(db::Recordset& rs, const QString& gestor, int sector, int apartado);

// A restricted manager sees only the clients, sectors and tabs that the
// client's access rows name him for: security level "3" and SoloPropios 1.
bool GestorRestringido();

// Rebuilds T2 from the profile and the access data: removes every node,
// takes its pictures from ITree and paints it on ColorSeleccion (when set);
// for each sector slot in use (free slots "255" and, outside customisation
// mode, sectors and tabs whose visible flag is not "1" left out) the sector
// node, bold and expanded, and its tab nodes as the manager may see them (see GestorNombrado and
// the access bytes of GestorActual at security level "3"); then "Historial",
// bold and selected. For a restricted manager the client's access rows are
// read into app().RsAux (an unreadable access table shows no sector). A
// sector whose key is taken already (two sectors with one name) gets its
// slot appended to the key. Raises nothing.
void VerApartados(ui::TreeView& T2, ui::ImageList& ITree);

// Selects the node of tab (sector, apartado) and expands its sector's node,
// without the tree's click; does nothing when the tab has no node.
void SeleccionarNodoApartado(ui::TreeView& T2, int sector, int apartado);

}  // namespace sectors
