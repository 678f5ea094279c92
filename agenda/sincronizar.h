// The periodic run that writes the workstation manager's data into the
// calendar and contacts store: the contacts of his clients
// (GenerarContactosOutlook), his pending actions and personal notes as
// appointments or tasks (GenerarTareasOutlook), and the run that calls them
// and restarts the countdown (ActualizarOutlook).
//
// The manager is GestorSincronizado() (agenda/avisos.h). Every run works on
// the user-interface thread, yields to the event loop between items, shows
// its progress on the main window's InfoBar and stops at its next check when
// another window sets OutlookCheck's Tag to "0".
#pragma once

#include <functional>

namespace ui {
class ProgressBar;
class Timer;
}  // namespace ui

namespace agenda {

// What a run shows its progress on and reads its stop request from.
struct Barra {
  ui::Timer& OutlookCheck;
  ui::ProgressBar& InfoBar;
};

// How the contacts run waits before each company and each contact (about
// 0.9 and 0.4 seconds, yielding to the event loop on a monotonic clock);
// tests wait less.
struct Esperas {
  int antesEmpresaMs = 900;
  int antesContactoMs = 400;
  // The wait itself: by default the event loop runs until the time is up.
  std::function<void(int ms)> esperar;
};

// Waits that many milliseconds on a monotonic clock, the event loop running
// meanwhile (a wait never stretched or cut short by the time of day).
void Esperar(int ms);

// Writes the pending actions of the tabs chosen in PActualizar that fall in
// the look-ahead window (today and the next ProxDias days), and the
// manager's open personal notes of the same window, each as one item with
// its record and client markers, found again by its record marker and
// rewritten in place on later runs. Nothing when the Tag reads "0" at the
// start. A store that cannot be opened shows message 112.
void GenerarTareasOutlook(Barra barra);

// Writes the contact persons of the manager's clients into his folder of the
// contacts tree ("CRM La Velnaris(<manager>)", " agrupado" added and one
// folder per initial and company when OOrdenado), with a mail folder per
// company; clears and saves AcContactos when every client has been written.
void GenerarContactosOutlook(Barra barra, const Esperas& esperas = Esperas());

// One periodic run: nothing while AcOutlook is 0 or customisation mode is on;
// otherwise the timer is off while it works, the contacts (when asked for and
// there is a manager) and the pending actions (when a tab is listed) are
// written, the countdown MinutosOutlook restarts at AcCada and the timer is
// on again. An error inside the run is reported on the InfoBar's tooltip,
// and the timer and the countdown are restored all the same.
void ActualizarOutlook(Barra barra, const Esperas& esperas = Esperas());

}  // namespace agenda
