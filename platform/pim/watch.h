// The watch of the calendar files this process uses, between its changes.
//
// A calendar program may save the calendar, after a change of ours ended,
// on a file of ours that stood in its place for a moment only (one round of
// the change, before the merge that followed put back what that round took
// out): its save then lacks what the merge kept. Nothing of ours would
// touch the file until the next change, and a program that ends before it
// leaves the loss for good. So, once a watch is set, every calendar file
// this process reads or writes is watched (the file, its path watched again
// after every file renamed into its place, and its folder for those
// renames), and a change of it is answered on the watch's thread, a short
// while after the last signal of a burst: Calendario::Reparar writes it
// again when such a save lacks anything, and leaves it untouched otherwise.
// The work runs as a change's does (apart, the window given its turns by
// the watch's meanwhile); a failure is said through its onFailure, the file
// left as it was.
#pragma once

#include <QString>
#include <functional>

namespace pim {

struct Watch {
  int waitMs = 10000;                                     // how long a repair waits for the lock
  std::function<void()> meanwhile;                        // the window's turns meanwhile
  std::function<void(const QString& reason)> onFailure;  // says a repair that failed, with its reason
};

// Sets the watch (again); the files watched so far stay watched. Runs on the
// application's thread; nothing is watched without an application.
void setWatch(Watch watch);
// Ends the watch of every file, and watches nothing more until it is set
// again. On the application's thread.
void endWatch();
// Watches that calendar file from now on, when a watch is set (every
// calendar does this when it reads its file). Any thread.
void watchFile(const QString& file);

}  // namespace pim
