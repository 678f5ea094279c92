// The info card InfoCliente: a small window beside an open client document
// that lists the current client's general data marked for the card and the
// fields of the record on the main window's record-grid row, and copies
// their values to the clipboard (values only, each followed by a carriage
// return alone). A button opens the client window for the same client. The
// card only reads; it is filled once.
#pragma once

#include "platform/db/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/picture.h"

#include <QString>
#include <functional>

namespace clientwindow {

class InfoCliente : public ui::Form {
public:
  InfoCliente();

  ui::Label Label2{this, "Label2"};
  ui::Image Picture1{this, "Picture1"};
  ui::Label Label1{this, "Label1"};
  ui::Image Image3{this, "Image3"};
  ui::Grid G{this, "G"};
  ui::Image Image2{this, "Image2"};
  ui::Image Image1{this, "Image1"};
  ui::Label Label6{this, "Label6"};
  ui::CommandButton BMasdatos{this, "BMasdatos"};
  ui::Label Clip{this, "Clip"};
  ui::Label Label4{this, "Label4"};

  // The card's record: the tab's record on the record grid's current row,
  // or the tab's newest when that row holds none.
  db::Recordset RsApartadoInfo;

  // Builds the card's rows for the current client, sector and tab.
  void VerDatosCliente();
  // Replaces the clipboard with the values of mode 0 (general data), 1 (the
  // card's record) or 3 (both).
  void CopiarPortapapeles(quint8 modo);
  // The text CopiarPortapapeles puts on the clipboard.
  QString TextoCopia(quint8 modo) const;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void BMasdatos_Click();
  void G_MouseDown(int Button, int Shift, float X, float Y);
  void G_MouseMove(int Button, int Shift, float X, float Y);

private:
  // The visible columns of the current tab, in order (column numbers).
  QList<int> columnasVisibles() const;
  QString valorCopia(int columna) const;
};

// The card beside an open client document, one at a time: the card shown
// before goes (unloaded and deleted), a new one is loaded, filled for the
// current client, sector and tab as far as it can be (a failure of the fill
// is ignored) and shown without modality. A card that is closed is deleted
// once its unload is over (at the next turn of the event loop). Answers the
// card shown.
ui::Form* MostrarInfoCliente();

}  // namespace clientwindow
