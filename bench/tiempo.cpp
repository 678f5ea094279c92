#include "bench/tiempo.h"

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

}  // namespace benchdatos
