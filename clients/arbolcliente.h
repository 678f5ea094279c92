// The client overview tree T1: one node per shown field group, under it the
// client's own values (groups kept in the client record) or one node per row
// of the group's table for the client (alerts, contacts, related clients,
// branches ...) with that row's values, and the client's manager of every
// shown sector. Filling it also switches the main window's alert indicator:
// on while the client has a row in the alerts group.
//
// A click on an e-mail value starts a mail to it; a click on a web value
// opens it when it is a web address (see enlacesficha.h).
#pragma once

#include "platform/base/date.h"
#include "platform/db/types.h"

#include <QString>
#include <QStringList>
#include <functional>

namespace ui {
class Form;
class TreeView;
class ImageList;
class Timer;
class Image;
class Node;
}  // namespace ui

namespace clients {

// Row-node text colour (dark blue) and the manager-node picture.
inline constexpr int kColorFilaArbol = 0x400000;
inline constexpr int kImagenGestor = 21;

// The caption of the record editor when a mail is recorded before it is sent.
QString TituloRegistroCorreo();

// The tree's read of the client's (E, D) rows of a group's table: the
// relations (group 8) from either side ordered by the related company, the
// branches (group 9) by the company alone ordered by branch, any other group
// (and the managers, group 6, in SecSeg) by both keys. A key matches as Like
// matches it literally (case aside), through the table's index on the key.
struct LecturaFilas {
  QString sql;
  db::Params params;
};
LecturaFilas LecturaFilasCliente(int grupo, const QString& tabla, const QString& E, const QString& D);

// The alert indicator of the main window: the blinking timer, the picture
// and the command-bar items "ALERTA", "TALERTAS" and "SEP2" together.
void MostrarAlertas(ui::Timer& TAlertas, ui::Image& Im1, bool encendidas);

class ArbolCliente {
public:
  // ITree: the image list the nodes take their pictures from (may be null).
  ArbolCliente(ui::Form& ventana, ui::TreeView& T1, ui::ImageList* ITree, ui::Timer& TAlertas, ui::Image& Im1);

  // Rebuilds the tree for the current row of RsClientes when opcion is true
  // (false leaves the tree as it is) and keeps the selected node, or its
  // parent, selected. Nothing stops the fill half-way: a field or group the
  // data does not back (a descriptor too long, a column or table that is not
  // there, a yearly date that is no date, a manager column missing) is left
  // out and named once in the answer, for the caller to report; the rest of
  // the tree is built. A group lists at most its first 30 rows.
  QStringList RellenarArbolCliente(bool opcion, base::Date hoy = base::Date::today());

  // A click on a node: e-mail values (link nodes only) start a new mail,
  // first recording it through RegistrarCorreo when the shared settings
  // name a tab for it and the record editor exists; web values open when
  // they are web addresses. Other nodes do nothing.
  void T1_NodeClick(const ui::Node& node);
  // Over the tree the pointer is the default one (the arrow in
  // customisation mode): the card grid's hand goes away.
  void T1_MouseMove(int Button, int Shift, float X, float Y);

  // Records the mail as an entry of the tab SectorActual/ApartadoActual (set
  // before the call): shows that tab's records and the record editor with
  // the caption given, modally, and returns when it is closed. Empty while
  // the record editor does not exist: the mail then opens at once.
  std::function<void(const QString& caption)> RegistrarCorreo;

private:
  ui::Form& ventana_;
  ui::TreeView& T1_;
  ui::ImageList* ITree_;
  ui::Timer& TAlertas_;
  ui::Image& Im1_;
};

}  // namespace clients
