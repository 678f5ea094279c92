// The integrity check's steps on a thread of their own.
//
// The steps read and write the whole database a page at a time: on a busy
// disk one page read, or the first write that makes a transaction's journal,
// keeps its thread waiting for the disk a tenth of a second or more. Run on
// the window's thread, each such wait is a window that stops answering.
// RunStepsBeside runs them on a thread of their own, the database's connection
// lent to it (db::LentConnection), while the window's thread only takes its
// turns (ui::doEvents) every few milliseconds and shows what the steps tell
// their view:
//   - the status line's text and value and the step's tag are passed on in
//     order, without the steps waiting for the window;
//   - the orphan list, the apply button's tag and the job lines, and the
//     steps' own yields (procesarEventos, at most every 10 ms), are passed on
//     and waited for, so that the view has done them before the steps go on;
//   - a box a step asks for is shown by the window's thread (ui::MsgBox,
//     ui::InputBox), the step waiting for its answer, and so is what a step
//     must not do beside the window (ui::onWindowThread: the database
//     opened again, the new connection then lent in place of the old);
//   - the connection is given back to the window's thread for each call
//     waited for and each box, and lent again by that thread once it is
//     done, even after the program ended; a lend out of turn raises
//     (db::LentConnection), and the run ends with it;
//   - a wait for another workstation's lock is told to the busy notice on
//     the window's thread, between turns.
// The steps see the same job: what they set in it (fallido, the stop and its
// reason) is the job's when they end. When the program ends inside a turn,
// the steps are told to stop (Trabajo::stopped) and the end is raised on the
// window's thread once they have; so is anything the steps did not catch.
#pragma once

#include "schema/vista.h"

#include <functional>

namespace schema {

// Runs pasos(job) as above and answers what it answered.
bool RunStepsBeside(Trabajo& trabajo, const std::function<bool(Trabajo&)>& pasos);

}  // namespace schema
