// The client card's links and its colour menu: a left click on an e-mail
// value of the card grid G1 starts a mail to it, a left click on a web value
// opens it, the pointer is a hand over both, and a right click on a caption
// offers the "COLORES" pop-up whose entry changes the caption colour. In
// customisation mode the card has no links (the menu still opens).
//
// Stored web values are addresses, never commands: a value opens only when it
// is an http or https address ("www.example.es" is taken as http); anything
// else ("javascript:...", "file:...", a program path) is refused with a
// message. Mail values go to the desktop's mail program as one recipient.
#pragma once

#include <QString>

namespace ui {
class Form;
class Grid;
class CommandBar;
}  // namespace ui

namespace clients {

// Opens a stored web value in the browser; refuses anything that is not a
// web address with a message box naming the value. A desktop without a
// browser, or one that refuses the address, gives no message.
void AbrirValorWeb(const QString& valor);

// The prompt of the message for a refused web value.
QString TextoWebRechazada(const QString& valor);

class EnlacesFicha {
public:
  // ventana: the window whose pointer changes; CmdBar: the command-bar
  // control that shows the pop-up (the main window's first one).
  EnlacesFicha(ui::Form& ventana, ui::Grid& G1, ui::CommandBar& CmdBar);

  // The mouse handlers of G1 (X, Y in twips from the grid's corner).
  void G1_MouseDown(int Button, int Shift, float X, float Y);
  void G1_MouseMove(int Button, int Shift, float X, float Y);
  void G1_MouseUp(int Button, int Shift, float X, float Y);

private:
  ui::Form& ventana_;
  ui::Grid& G1_;
  ui::CommandBar& CmdBar_;
};

}  // namespace clients
