// The document window GestDoc ("Gestion de Documentos nuevos"): serves the
// documents cell of the record grid's current record and column.
//
// Loaded hidden by the grid's double click (AbrirGestDoc) with the main
// window disabled; 300 ms later its first fill either opens the stored
// document and closes, or offers the sector's templates (shown), or goes
// straight to the file chooser (hidden). A new document is a copy of the
// chosen template (or file) in the client's documents folder, named "F",
// the record's Fecha as "mmddyyyy", a blank and the file's name, made unique
// in its folder (" H" and the time as "hhmm", then "-2", "-3" ...); its path
// is stored in the cell, it is opened with the desktop's program for its
// type, the main window is minimised and the window closes. Every close
// gives the main window back.
//
// What is opened and what is changed:
//  - only a regular file is opened, through the desktop's program; a file
//    with execute permission, a folder or a path that does not resolve is
//    refused with a message naming it;
//  - files copied or whose read-only attribute is set lie below the
//    documents root (a linked file, attach option not 1, is opened where it
//    lies and never has its permissions changed); a copy never keeps an
//    execute permission;
//  - a stored document that is missing clears its cell only when its folder
//    is there and the user agrees (message 75 follows); no program for its
//    type gives the "No hay un programa asociado" notice, and a new document
//    that cannot be opened is reported, not counted as opened.
#pragma once

#include "agenda/fplantillas.h"
#include "platform/base/date.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"

namespace ui {
class RecordGrid;
}

namespace agenda {

class GestDoc : public ui::Form {
public:
  explicit GestDoc(ui::RecordGrid& RGrid);

  ui::Label Label1{this, "Label1"};
  // The folder list: the sector's template folder and its sub-folders (each
  // node's key is its folder's path).
  ui::TreeView DocDir{this, "DocDir"};
  ui::Label Label2{this, "Label2"};
  // The templates of the folder shown: key the file's name, text the name up
  // to and including its last dot, the picture of its kind.
  ui::TreeView DocFile2{this, "DocFile2"};
  ui::RichTextBox TInfo{this, "TInfo"};
  ui::Label Label3{this, "Label3"};
  ui::TextBox DirText{this, "DirText"};
  ui::CheckBox Check{this, "Check"};
  ui::Label Label5{this, "Label5"};
  ui::Label Label4{this, "Label4"};
  ui::ProgressBar Bar{this, "Bar"};
  ui::CommandButton BFin{this, "BFin"};
  ui::CommandButton BSalir{this, "BSalir"};
  ui::CommandButton BAnadir{this, "BAñadir"};
  ui::CommonDialog VerFicheros{this, "VerFicheros"};
  ui::Timer Timer1{this, "Timer1"};
  ui::ImageList IL{this, "IL"};

  // The folder the list shows, in drive form.
  const QString& CarpetaDocDir() const { return docDir_; }
  // Changes the folder list's folder, with its guard: while Check is clear a
  // folder above the sector's template folder brings the list back to it.
  // Lists that folder's templates, shows its path in DirText and disables BFin.
  void setCarpetaDocDir(const QString& carpeta);
  // Lists the templates of a folder in DocFile2.
  void ListarPlantillas(const QString& carpeta);

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Timer1_Timer();
  void DocFile2_NodeClick(ui::Node node);
  void Check_Click();
  void BuscarDocumento();
  void BFin_Click();
  void BSalir_Click();
  void BAnadir_Click();

  // The template wizard this window opens.
  FPlantillas Plantillas;

private:
  // DirText shows the path as the desktop does; ruta_ keeps it.
  void mostrarRuta(const QString& ruta);
  void abrirGuardado(const QString& ruta);
  void terminar(bool abierto);
  void llenarCarpetas(const QString& raiz);
  int columna_ = 0;
  ui::RecordGrid& RGrid_;
  QString docDir_;
  QString carpetaSector_;  // the sector's template folder ("" until prepared)
  QString elegido_;        // the file the chooser gave
  QString ruta_;           // what DirText shows, in drive form
};

// Loads the document window hidden for the record grid's current record
// (RsApartado stands on it) and current column; it closes itself. Answers
// the window (the one still open when there is one).
GestDoc* AbrirGestDoc(ui::RecordGrid& RGrid);

// The name of a new document for a record dated fecha made from the file
// named fichero, free in carpeta (drive form): "F" + "mmddyyyy" + " " +
// fichero; when taken, "F" + "mmddyyyy" + " H" + "hhmm" + " " + fichero;
// when that is taken too, "-2", "-3" ... after the time.
QString NombreDocumentoNuevo(const QString& carpeta, base::Date fecha, const QString& fichero);

// Why a stored path is not opened (naming it), or "" when it may be: it
// must resolve to a regular file without execute permission.
QString MotivoNoAbrir(const QString& ruta);

}  // namespace agenda
