// The integrity check's steps on a thread of their own.
#include "schema/beside.h"

#include "foundation/appstate.h"
#include "platform/base/clock.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QCoreApplication>
#include <QEvent>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>

namespace schema {

namespace {

// What the steps' thread hands to the window's thread, in order.
struct Handover {
  std::mutex m;
  std::condition_variable cv;
  struct Call {
    std::function<void()> run;
    bool evenEnded;  // run even once the window's side has ended
  };
  std::deque<Call> pending;                   // under m
  quint64 sent = 0, done = 0;                 // under m
  bool stepsEnded = false;                    // under m
  std::atomic<bool> windowEnded{false};       // the window's side has ended
  std::exception_ptr failure;                 // what ended it, for its thread to raise
};

// The steps' view: passes each call on to the window's thread.
class BesideView : public VistaTrabajo {
public:
  BesideView(VistaTrabajo& real, Handover& handover)
      : real_(real),
        handover_(handover),
        estado_(real.estado()),
        etiqueta_(real.etiquetaEstado()),
        tag_(real.tagAplicar()),
        progreso_(real.progreso()) {}

  void setEstado(const QString& texto) override {
    estado_ = texto;
    handOver([this, texto] { real_.setEstado(texto); }, false);
  }
  QString estado() const override { return estado_; }
  void setProgreso(int valor) override {
    progreso_ = valor;
    handOver([this, valor] { real_.setProgreso(valor); }, false);
  }
  int progreso() const override { return progreso_; }
  void setEtiquetaEstado(const QString& texto) override {
    etiqueta_ = texto;
    handOver([this, texto] { real_.setEtiquetaEstado(texto); }, false);
  }
  QString etiquetaEstado() const override { return etiqueta_; }
  void reiniciarHuerfanas() override {
    handOver([this] { real_.reiniciarHuerfanas(); }, true);
  }
  void agregarHuerfana(const QString& tabla, const QString& descripcion) override {
    handOver([this, tabla, descripcion] { real_.agregarHuerfana(tabla, descripcion); }, true);
  }
  void setTagAplicar(const QString& tag) override {
    tag_ = tag;
    handOver([this, tag] { real_.setTagAplicar(tag); }, true);
  }
  QString tagAplicar() const override { return tag_; }
  void mostrarLinea(Linea linea, const QString& caption) override {
    handOver([this, linea, caption] { real_.mostrarLinea(linea, caption); }, true);
  }
  void marcarLinea(Linea linea, Marca marca) override {
    handOver([this, linea, marca] { real_.marcarLinea(linea, marca); }, true);
  }
  // Offered after every row: passed on at most every 10 ms, as the window
  // takes its own turns anyway.
  void procesarEventos() override {
    const qint64 now = base::coarseMilliseconds();
    if (lastYieldMs_ >= 0 && now - lastYieldMs_ < 10) return;
    handOver([this] { real_.procesarEventos(); }, true);
    lastYieldMs_ = base::coarseMilliseconds();
  }

  // On the steps' thread: the database's connection is this thread's until
  // giveBack(), but while it waits for the window's thread. It is always
  // the window's thread that lends it, from outside any statement of its own.
  void lend() {
    db::Database& base = foundation::app().BaseDatos;
    if (lent_ || !base.isOpen()) return;
    lent_.emplace(base, false);
    lendAgain();
  }
  void giveBack() {
    if (!lent_) return;
    lent_->giveBack();
    lent_.reset();
  }
  // A box a step asks for is shown by the window's thread, which may use the
  // connection meanwhile, and lends it again once the box is answered.
  void beforeBox() {
    if (!lent_) return;
    lent_->suspend();
    lent_->waitingForLender(true);
  }
  void afterBox() {
    if (lent_) lent_->waitingForLender(false);
    lendAgain();
  }

private:
  // A call waited for is the steps' yield: meanwhile the window's thread may
  // use the connection (what a turn runs, as it could when the steps ran on
  // it), and lends it back to the steps once the call is done, from outside
  // any statement of its own.
  void handOver(std::function<void()> call, bool wait) {
    if (!wait) {
      const std::lock_guard<std::mutex> lock(handover_.m);
      if (handover_.windowEnded) return;
      handover_.pending.push_back({std::move(call), false});
      ++handover_.sent;
      return;
    }
    {
      const std::lock_guard<std::mutex> lock(handover_.m);
      if (handover_.windowEnded) return;
    }
    if (!lent_) {
      awaitWindow(std::move(call), false);
      return;
    }
    // Given back for the call, and lent again once it is done however it
    // ended, even after the program's end: the steps stop with it lent.
    lent_->suspend();
    awaitWindow(
        [this, call = std::move(call)] {
          std::exception_ptr fault;
          try {
            lent_->checkGivenBack();
            if (!handover_.windowEnded) call();
          } catch (...) {
            fault = std::current_exception();
          }
          lent_->resume();
          if (fault) std::rethrow_exception(fault);
        },
        true);
  }
  void lendAgain() {
    if (lent_) awaitWindow([this] { lent_->resume(); }, true);
  }
  // Hands the call to the window's thread and waits until it is done;
  // evenEnded: done even once the window's side has ended.
  void awaitWindow(std::function<void()> call, bool evenEnded) {
    std::unique_lock<std::mutex> lock(handover_.m);
    if (handover_.windowEnded && !evenEnded) return;
    if (lent_) lent_->waitingForLender(true);
    handover_.pending.push_back({std::move(call), evenEnded});
    const quint64 mine = ++handover_.sent;
    handover_.cv.notify_all();
    handover_.cv.wait(lock, [&] { return handover_.done >= mine || (handover_.windowEnded && !evenEnded); });
    if (lent_) lent_->waitingForLender(false);
  }

  VistaTrabajo& real_;
  Handover& handover_;
  QString estado_, etiqueta_, tag_;
  int progreso_;
  qint64 lastYieldMs_ = -1;
  std::optional<db::LentConnection> lent_;
};

// What a job's steps set in it, from one job to another of other views.
void copyJobState(const Trabajo& de, Trabajo& a) {
  a.fallido = de.fallido;
  a.faultsAtStart = de.faultsAtStart;
  a.halted = de.halted;
  a.stopReason = de.stopReason;
  a.stopByLock = de.stopByLock;
  a.waitBefore = de.waitBefore;
}

}  // namespace

bool RunStepsBeside(Trabajo& trabajo, const std::function<bool(Trabajo&)>& pasos) {
  Handover handover;
  BesideView view(trabajo.vista, handover);
  Trabajo beside{view, trabajo.modo};
  copyJobState(trabajo, beside);
  beside.dejado = &handover.windowEnded;

  bool answer = false;
  std::exception_ptr stepsFailure;
  std::thread steps([&] {
    try {
      view.lend();
      const ui::WhileBoxShown duringBox([&] { view.beforeBox(); }, [&] { view.afterBox(); });
      answer = pasos(beside);
    } catch (...) {
      stepsFailure = std::current_exception();
    }
    try {
      view.giveBack();
    } catch (...) {
      if (!stepsFailure) stepsFailure = std::current_exception();
    }
    const std::lock_guard<std::mutex> lock(handover.m);
    handover.stepsEnded = true;
    handover.cv.notify_all();
  });

  // The window's side: what the steps handed over, in order, and a turn
  // every few milliseconds, until the steps have ended and nothing is left.
  // The view's calls end with the program; the turns do not (see below).
  const auto runHere = [&](auto&& call, bool evenEnded) {
    try {
      if (evenEnded || !handover.windowEnded) call();
    } catch (...) {
      if (!handover.failure) handover.failure = std::current_exception();
      handover.windowEnded = true;
    }
  };
  qint64 lastTurn = base::coarseMilliseconds();
  int told = 0;
  std::unique_lock<std::mutex> lock(handover.m);
  for (;;) {
    handover.cv.wait_for(lock, std::chrono::milliseconds(5),
                         [&] { return handover.stepsEnded || !handover.pending.empty(); });
    while (!handover.pending.empty()) {
      Handover::Call call = std::move(handover.pending.front());
      handover.pending.pop_front();
      lock.unlock();
      runHere(call.run, call.evenEnded);
      lock.lock();
      ++handover.done;
      handover.cv.notify_all();
    }
    if (handover.stepsEnded) break;
    if (base::coarseMilliseconds() - lastTurn < 5) continue;
    lock.unlock();
    runHere(
        [&] {
          db::LentConnection::tellWait(told);
          // Once the program has ended no turn is taken, but a box a step
          // asked for in the meantime is still delivered, to raise the end
          // there.
          if (handover.windowEnded) QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
          else ui::doEvents();
        },
        true);
    lastTurn = base::coarseMilliseconds();
    lock.lock();
    if (handover.windowEnded) handover.cv.notify_all();
  }
  lock.unlock();
  steps.join();

  copyJobState(beside, trabajo);
  if (handover.failure) std::rethrow_exception(handover.failure);
  if (stepsFailure) std::rethrow_exception(stepsFailure);
  return answer;
}

}  // namespace schema
