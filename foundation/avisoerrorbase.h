// AvisoErrorBase: the database-error notice that numbered message 23 shows
// modally. It says why the database cannot be reached (with the failure's
// description and the two folders involved) and offers two ways on: choose
// another database location at the next start (Velnaris.ini is deleted) or
// delete the personal preferences (Personal.ini), which a foreign profile may
// have made unusable.
//
// Every way out ends the program: OKButton after message 45, CancelButton and
// the close box by unloading the main window (its closing handler runs) and
// then ui::endProgram(), so that the code that asked for message 23 (the main
// window's load, the database opening) does not go on without a database.
// BBorrarpref alone leaves the window open.
#pragma once

#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QString>

namespace foundation {

class AvisoErrorBase : public ui::Form {
public:
  AvisoErrorBase();

  // Set before the window loads: the description of the failure that led to
  // message 23, shown after " Error: " in LInfo.
  QString DescripcionError;

  ui::Label LInfo{this, "LInfo"};
  ui::CommandButton CancelButton{this, "CancelButton"};
  ui::Shape Image1{this, "Image1"};  // a decorative rule under the heading
  ui::Label Label2{this, "Label2"};
  ui::Frame FCausas{this, "FCausas"};
  ui::Label L1{&FCausas, "L1"};
  ui::Label L2{&FCausas, "L2"};
  ui::Label L3{&FCausas, "L3"};
  ui::Label L5{&FCausas, "L5"};
  ui::Line Line2{&FCausas, "Line2"};
  ui::Label L4{&FCausas, "L4"};
  ui::CommandButton OKButton{&FCausas, "OKButton"};
  ui::Label Label1{&FCausas, "Label1"};
  ui::CommandButton BBorrarpref{&FCausas, "BBorrarpref"};
  ui::ControlArray<ui::Shape> Shape1{&FCausas, "Shape1"};  // bullets 0..5

  // Captions of the language, an empty RutaBase named as such (the shared
  // RutaBase takes that text), the failure and the two folders appended (a
  // folder name wider than its row carries zero-width break opportunities);
  // then the rows grow to their texts.
  void Form_Load() override;
  // Unloads the main window and ends the program, unless the program is
  // ending already through OKButton.
  void Form_Unload(int& Cancel) override;

  // Deletes RutaPrograma\velnaris.ini (a missing file is no error), shows
  // message 45, unloads the main window and ends the program.
  void OKButton_Click();
  // Deletes Personal.ini and disables itself; the window stays.
  void BBorrarpref_Click();
  // Unloads the splash window Intro (when loaded) and this window.
  void CancelButton_Click();

private:
  // Grows the rows of causes to their texts (long folders), pushing the rows
  // below, the frame and the window down; nothing overlaps.
  void AjustarAlTexto();
  bool saliendo_ = false;
};

// The location shown when RutaBase is empty.
inline constexpr const char kSinUbicacionBase[] = "No hay ubicación de base de Datos";

}  // namespace foundation
