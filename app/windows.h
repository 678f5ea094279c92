// Filling the window table (foundation/windowtable.h): which window of which
// folder answers each entry. This is the one place that says it. The
// program calls connectWindows before its main window exists and
// connectMainWindow once it does; a test calls the groups its case drives.
#pragma once

namespace mainwindow {
class VPrincipal;
}

namespace app {

// The windows the lower folders open: the record editor, the field
// designer, the managers' windows, the profile chooser, the job window, the
// products window on a catalogue branch, mail and web addresses, and the
// calendar store the preferences ask.
void connectFoundationWindows();
// The start-up's windows (the splash and login window, the rights, the
// version check) and the windows of the main window's commands.
void connectMainWindowCommands();
// Both: the program as its main window's start-up meets it.
void connectProgramWindows();
// The calendar items' updates that every window calls and the record
// grid's calendar items.
void connectAgenda();
// The client window (the main window's command and the info card's button
// open it, its pop-ups on the main window's first bar come back to it) and
// the info card beside an open document.
void connectClientWindow();
// Everything the program fills before its main window exists.
void connectWindows();
// The entries that need the main window itself: the document window and the
// agenda over its record grid, the Outlook run on its bar.
void connectMainWindow(mainwindow::VPrincipal& vprincipal);

}  // namespace app
