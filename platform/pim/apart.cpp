// The work apart and the test points of a calendar change; see apart.h.
#include "platform/pim/apart.h"

#include "platform/base/errors.h"
#include "platform/pim/refusals.h"

#include <QElapsedTimer>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <thread>

namespace pim {

namespace detail {

std::function<void(Paso, Momento)>& puntoPrueba() {
  static std::function<void(Paso, Momento)> punto;
  return punto;
}

namespace {

// The waiting thread of a calendar's file work done apart (see
// Calendario::aparte), and what the work hands it: the test points run
// there, between its turns, as they would with the work done in line.
class Relevo {
public:
  // On the work's thread: f runs on the waiting thread, and this one waits
  // for it; what f raises is raised here. Once the waiting thread gave up
  // waiting (a turn of its own raised: it is unwinding), f is not run: a
  // test point is passed over, anything else (obligatorio) raises.
  void pedir(const std::function<void()>& f, bool obligatorio) {
    std::unique_lock<std::mutex> g(m_);
    if (!abandonado_) {
      pedido_ = &f;
      errorPedido_ = nullptr;
      cv_.notify_all();
      cv_.wait(g, [&] { return pedido_ == nullptr || abandonado_; });
      if (pedido_ == nullptr) {
        if (errorPedido_) std::rethrow_exception(std::exchange(errorPedido_, nullptr));
        return;
      }
    }
    pedido_ = nullptr;
    if (obligatorio) base::raise(kEnUso);
  }
  // On the work's thread, at its end.
  void terminar(std::exception_ptr error) {
    std::lock_guard<std::mutex> g(m_);
    hecho_ = true;
    error_ = std::move(error);
    cv_.notify_all();
  }
  // On the waiting thread: until the work ends, runs what it hands over and
  // turno at least every few milliseconds. Answers what the work raised.
  std::exception_ptr esperar(const std::function<void()>& turno) {
    QElapsedTimer desdeTurno;
    desdeTurno.start();
    for (;;) {
      const std::function<void()>* pedido = nullptr;
      {
        std::unique_lock<std::mutex> g(m_);
        cv_.wait_for(g, std::chrono::milliseconds(kTurnoMs), [&] { return hecho_ || pedido_ != nullptr; });
        if (pedido_) pedido = pedido_;
        else if (hecho_) return error_;
      }
      if (pedido) {
        std::exception_ptr error;
        // Raised on the work's thread, which asked for it.
        try {
          (*pedido)();
        } catch (...) {
          error = std::current_exception();
        }
        std::lock_guard<std::mutex> g(m_);
        errorPedido_ = error;
        pedido_ = nullptr;
        cv_.notify_all();
        if (desdeTurno.elapsed() < kTurnoMs) continue;
      }
      turno();
      desdeTurno.restart();
    }
  }
  // On the waiting thread, when it leaves early.
  void abandonar() {
    std::lock_guard<std::mutex> g(m_);
    abandonado_ = true;
    cv_.notify_all();
  }

private:
  static constexpr int kTurnoMs = 5;
  std::mutex m_;
  std::condition_variable cv_;
  const std::function<void()>* pedido_ = nullptr;
  std::exception_ptr errorPedido_;
  bool hecho_ = false, abandonado_ = false;
  std::exception_ptr error_;
};

// The waiting thread's relay, on the thread of a file work done apart.
thread_local Relevo* t_relevo = nullptr;

}  // namespace

void en(Paso paso, Momento momento) {
  if (!puntoPrueba()) return;
  const std::function<void()> punto = [&] { puntoPrueba()(paso, momento); };
  if (t_relevo) t_relevo->pedir(punto, false);
  else punto();
}

// Runs a change's own callback on the thread that asked for the change,
// wherever the change's work runs.
void enElQuePide(const std::function<void()>& f) {
  if (t_relevo) t_relevo->pedir(f, true);
  else f();
}

void aparte(const std::function<void()>& trabajo, const std::function<void()>& mientras, std::optional<Paso> paso) {
  // Without a turn to give, or on the thread of a work apart already, here.
  if (!mientras || t_relevo) {
    trabajo();
    return;
  }
  Relevo relevo;
  std::thread hilo([&] {
    if (paso && puntoPrueba()) puntoPrueba()(*paso, Momento::Aparte);
    t_relevo = &relevo;
    std::exception_ptr error;
    // Whatever the work raises is raised on the waiting thread, not lost.
    try {
      trabajo();
    } catch (...) {
      error = std::current_exception();
    }
    t_relevo = nullptr;
    relevo.terminar(error);
  });
  // Leaving early (a turn raised) waits for the work: it holds this
  // calendar's state, and the file's lock is let go only after it.
  struct Fin {
    Relevo& relevo;
    std::thread& hilo;
    ~Fin() {
      relevo.abandonar();
      hilo.join();
    }
  } fin{relevo, hilo};
  if (const std::exception_ptr error = relevo.esperar(mientras)) std::rethrow_exception(error);
}

}  // namespace detail

void setPuntoPrueba(std::function<void(Paso, Momento)> punto) { detail::puntoPrueba() = std::move(punto); }

}  // namespace pim
