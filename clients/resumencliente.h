// Hooks the client summary's own routines into the client side: the
// overview tree's fill, its node clicks and pointer, the card's links,
// pointer and colour pop-up, and the export of the current client.
#pragma once

namespace ui {
class CommandBar;
}

namespace clients {

class ArbolCliente;
class LadoClientes;

// Fills the side's slots for the tree, the links and the export (before
// the main window hands the side's slots to the program). CmdBar shows the
// colour pop-up; its clicks reach the command dispatcher. The fill's
// problems are told in one message box, each problem once while the side
// lives. Answers the tree, whose RegistrarCorreo the main window fills with
// the record editor.
ArbolCliente& ConectarResumenCliente(LadoClientes& lado, ui::CommandBar& CmdBar);

}  // namespace clients
