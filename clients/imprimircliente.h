// The export of the current client to a spreadsheet: one block per field
// group of the card (the group's name, then caption and value of each filled
// field, in two column pairs when the block has more than three), one block
// per row for groups kept in tables of their own, and the client's manager
// in every visible sector. The records of the tabs are not exported.
//
// The workbook is a real .xlsx file, written into a fresh file of the user's
// temporary folder and opened with the desktop's program for spreadsheets;
// the user prints or saves it from there. Verdana 8 throughout, headers bold
// 9, captions bold blue, columns A to D fitted to their texts, landscape and
// fitted to one page, no grid lines on screen or paper.
#pragma once

#include <QString>

namespace ui {
class ProgressBar;
}
namespace foundation {
struct TextosCortados;
}

namespace clients {

// Writes the current client's sheet into the file at rutaHost (a host path),
// moving InfoBar (may be null) as it goes. A field or group that cannot be
// read is written as far as it can be (an empty value, a block without
// lines). Dates and texts are written as the spreadsheet writers of the
// program write them (foundation/celdashoja.h): a text longer than a cell
// holds is cut and counted in cortados. Answers false, with the reason in
// error, when the file cannot be written.
bool EscribirLibroCliente(const QString& rutaHost, QString* error = nullptr, ui::ProgressBar* InfoBar = nullptr,
                          foundation::TextosCortados* cortados = nullptr);

// The command "Imprimir datos Cliente": writes the sheet into a new file of
// the temporary folder and opens it. A file that cannot be written, or a
// desktop without a program for spreadsheets, is told in a message box, and
// so are texts that were cut; the bar ends at 0 either way.
void ImprimirDatosCliente(ui::ProgressBar& InfoBar);

}  // namespace clients
