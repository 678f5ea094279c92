// How the benchmarks time one side of a pair: the processor time of the
// calling thread (user and system, so reading the file counts), not wall
// time, since on the shared machine wall time mostly measures the others.
#pragma once

#include <functional>

namespace benchmark {
class State;
}

namespace benchdatos {

double segundosDeHilo();

// The thread's processor seconds that work takes.
double segundos(const std::function<void()>& work);

// The wall-clock seconds that work takes: what a user waits, disk waits and
// other threads included.
double segundosDePared(const std::function<void()>& work);

// The timed rounds of a pair, both sides warmed up already, each side timed
// with segundos: our time is the reported one; the counters give each side's
// milliseconds per step (pasos steps a round; ours under contador, the plain
// side's as sqlite_ms) and the ratio.
void medirPar(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
              const char* contador, int pasos = 1);

// The same in wall time (what a user waits, disk waits included), with
// despues run untimed after each side's round (to put written data back).
void medirParDePared(benchmark::State& state, const std::function<void()>& nuestro,
                     const std::function<void()>& suyo, const char* contador, int pasos = 1,
                     const std::function<void()>& despues = {});

}  // namespace benchdatos
