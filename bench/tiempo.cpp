/*
 * Takes seconds from the thread's processor clock or the monotonic clock and reduces paired runs
 * to benchmark counters. medirPar drives a whole pair: each pass of the State's loop wraps both
 * tasks in wall timers, ronda runs them and anotar stores both times. informar reads those stored
 * rounds, so it comes after the loop.
 */
#include "bench/tiempo.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <string>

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
  // The nanosecond part may be negative: from 1.9 s to 2.1 s gives 1 - 0.8 = 0.2.
  return double(b.tv_sec - a.tv_sec) + double(b.tv_nsec - a.tv_nsec) * 1e-9;
}

void Pareja::ronda(benchmark::State& state, const std::function<double()>& nuestro,
                   const std::function<double()>& suyo) {
  double a = 0, b = 0;
  // Asked before anotar, which adds a round and so flips the turn.
  if (nuestroPrimero()) {
    a = nuestro();
    b = suyo();
  } else {
    b = suyo();
    a = nuestro();
  }
  state.SetIterationTime(a);
  anotar(a, b);
}

void Pareja::rondaDePared(benchmark::State& state, const std::function<void()>& nuestro,
                          const std::function<void()>& suyo, const std::function<void()>& despues) {
  auto lado = [&](const std::function<void()>& work) {
    return [&] {
      // t is fixed before despues runs, which keeps the restoring out of the figure.
      const double t = segundosDePared(work);
      if (despues) despues();
      return t;
    };
  };
  ronda(state, lado(nuestro), lado(suyo));
}

// Both vectors grow together, so informar's one emptiness test covers both.
void Pareja::anotar(double nuestro, double suyo) {
  nuestros_.push_back(nuestro);
  suyos_.push_back(suyo);
}

// Sorts its own copy, leaving the rounds in order; 1, 2, 4, 9 gives (2 + 4) / 2 = 3.
double Pareja::mediana(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t m = v.size() / 2;
  return v.size() % 2 ? v[m] : (v[m - 1] + v[m]) / 2;
}

void Pareja::informar(benchmark::State& state, const char* contador, int pasos) const {
  if (nuestros_.empty()) return;
  // Seconds a round to milliseconds a step: 0.018 s over 9 steps is 2 ms; pasos must not be 0.
  const double escala = 1000.0 / double(pasos);
  const double a = mediana(nuestros_), b = mediana(suyos_);
  const std::string c = contador;
  state.counters[c] = a * escala;
  state.counters[c + "_min"] = *std::min_element(nuestros_.begin(), nuestros_.end()) * escala;
  state.counters[c + "_max"] = *std::max_element(nuestros_.begin(), nuestros_.end()) * escala;
  state.counters["sqlite_ms"] = b * escala;
  state.counters["sqlite_min"] = *std::min_element(suyos_.begin(), suyos_.end()) * escala;
  state.counters["sqlite_max"] = *std::max_element(suyos_.begin(), suyos_.end()) * escala;
  // Below 1 our side is the faster; 0 stands for a plain median of zero.
  state.counters["ratio"] = b > 0 ? a / b : 0;
  state.counters["rounds"] = double(nuestros_.size());
}

void medirPar(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo,
              const char* contador, int pasos, const std::function<void()>& despues) {
  Pareja par;
  for (auto _ : state) par.rondaDePared(state, nuestro, suyo, despues);
  par.informar(state, contador, pasos);
}

}  // namespace benchdatos
