#include "bench/tiempo.h"

#include <benchmark/benchmark.h>

#include <ctime>

namespace benchdatos {

double segundosDeHilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

double segundos(const std::function<void()>& work) {
  const double inicio = segundosDeHilo();
  work();
  return segundosDeHilo() - inicio;
}

double segundosDePared(const std::function<void()>& work) {
  timespec a{}, b{};
  clock_gettime(CLOCK_MONOTONIC, &a);
  work();
  clock_gettime(CLOCK_MONOTONIC, &b);
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

namespace {

void medir(benchmark::State& state, double (*reloj)(const std::function<void()>&),
           const std::function<void()>& nuestro, const std::function<void()>& suyo, const char* contador, int pasos,
           const std::function<void()>& despues) {
  double ours = 0, theirs = 0;
  int rounds = 0;
  for (auto _ : state) {
    const double t = reloj(nuestro);
    state.SetIterationTime(t);
    ours += t;
    if (despues) despues();
    theirs += reloj(suyo);
    if (despues) despues();
    ++rounds;
  }
  if (rounds == 0) return;
  state.counters[contador] = ours * 1000 / rounds / pasos;
  state.counters["sqlite_ms"] = theirs * 1000 / rounds / pasos;
  state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
}

}  // namespace

void medirPar(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
              const char* contador, int pasos) {
  medir(state, segundos, nuestro, suyo, contador, pasos, {});
}

void medirParDePared(benchmark::State& state, const std::function<void()>& nuestro,
                     const std::function<void()>& suyo, const char* contador, int pasos,
                     const std::function<void()>& despues) {
  medir(state, segundosDePared, nuestro, suyo, contador, pasos, despues);
}

}  // namespace benchdatos
