// How the benchmarks time a pair: our side and a plain side doing the same
// work, in wall time (what a user waits, disk waits and other threads
// included), round by round, the side that goes first swapping every round so
// that neither always runs on the caches the other warmed; reported as each
// side's median with its spread, since on the shared machine a mean is moved
// by the one round another program's build took the core.
#pragma once

#include <functional>
#include <vector>

namespace benchmark {
class State;
}

namespace benchdatos {

// The processor time of the calling thread (user and system).
double segundosDeHilo();

// The thread's processor seconds that work takes.
double segundos(const std::function<void()>& work);

// The wall-clock seconds that work takes.
double segundosDePared(const std::function<void()>& work);

// The rounds of one pair. Each round runs both sides once, each side a
// function answering the seconds it took (so it can set up before its clock
// starts, or time a process of its own); informar writes the counters.
class Pareja {
public:
  // One round of the two sides, in the order this round's turn gives, our
  // time given to the State as the iteration's.
  void ronda(benchmark::State& state, const std::function<double()>& nuestro, const std::function<double()>& suyo);
  // The same for two tasks, each timed on the wall clock, with
  // despues run untimed after each side (to put written data back).
  void rondaDePared(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
                    const std::function<void()>& despues = {});
  // A round timed elsewhere, in the order nuestroPrimero() gave.
  void anotar(double nuestro, double suyo);
  // Whether our side goes first in the next round: the first round ours,
  // then every other one.
  bool nuestroPrimero() const { return nuestros_.size() % 2 == 0; }
  int rondas() const { return int(nuestros_.size()); }

  // Counters, in milliseconds per step (pasos steps a round): ours under
  // contador and the plain side's under sqlite_ms (the medians), each side's
  // fastest and slowest round (contador_min, contador_max, sqlite_min,
  // sqlite_max), the ratio of the medians and the number of rounds.
  void informar(benchmark::State& state, const char* contador, int pasos = 1) const;

  static double mediana(std::vector<double> v);

private:
  std::vector<double> nuestros_, suyos_;
};

// A whole pair of Pareja rounds, both sides warmed up already, each side timed
// on the wall clock; despues runs untimed after each side (to put written
// data back).
void medirPar(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
              const char* contador, int pasos = 1, const std::function<void()>& despues = {});

}  // namespace benchdatos
