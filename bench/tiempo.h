// How the benchmarks time one side of a pair: the processor time of the
// calling thread (user and system, so reading the file counts), not wall
// time, since on the shared machine wall time mostly measures the others.
#pragma once

#include <functional>

namespace benchdatos {

double segundosDeHilo();

// The thread's processor seconds that work takes.
double segundos(const std::function<void()>& work);

// The wall-clock seconds that work takes: what a user waits, disk waits and
// other threads included.
double segundosDePared(const std::function<void()>& work);

}  // namespace benchdatos
