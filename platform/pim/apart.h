// A calendar change's file work done on a thread of its own while the
// asking thread gives the window its turns, and the test points of a change.
//
// Guarantees: whatever the work raises is raised on the asking thread; a
// change's own callbacks and the test points run on the asking thread,
// wherever the work runs; the asking thread runs its turns at least every
// few milliseconds until the work ends, and waits for the work before it
// leaves, even when one of its turns raised (the work holds the calendar's
// state and its lock).
#pragma once

#include "platform/pim/testpoints.h"

#include <functional>
#include <optional>

namespace pim::detail {

// The test point setPuntoPrueba set (empty when none).
std::function<void(Paso, Momento)>& puntoPrueba();

// Reports that moment of the change to the test point, on the thread that
// asked for the change.
void en(Paso paso, Momento momento);

// Runs a change's own callback on the thread that asked for the change,
// wherever the change's work runs; 70 when that thread gave up waiting.
void enElQuePide(const std::function<void()>& f);

// Runs trabajo on a thread of its own while this one runs mientras every few
// milliseconds; in line when mientras is empty or this is already the thread
// of a work apart. With paso, the work reports Momento::Aparte as it starts.
void aparte(const std::function<void()>& trabajo, const std::function<void()>& mientras,
            std::optional<Paso> paso = std::nullopt);

}  // namespace pim::detail
