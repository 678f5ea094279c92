// The integrity check's steps on a thread of their own.
#include "schema/aparte.h"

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
struct Canal {
  std::mutex m;
  std::condition_variable cv;
  std::deque<std::function<void()>> pendientes;  // under m
  quint64 enviados = 0, hechos = 0;               // under m
  bool terminado = false;                         // under m: the steps have ended
  std::atomic<bool> dejado{false};                // the window's side has ended
  std::exception_ptr fallo;                       // what ended it, for its thread to raise
};

// The steps' view: passes each call on to the window's thread.
class VistaAparte : public VistaTrabajo {
public:
  VistaAparte(VistaTrabajo& real, Canal& canal)
      : real_(real),
        canal_(canal),
        estado_(real.estado()),
        etiqueta_(real.etiquetaEstado()),
        tag_(real.tagAplicar()),
        progreso_(real.progreso()) {}

  void setEstado(const QString& texto) override {
    estado_ = texto;
    pasar([this, texto] { real_.setEstado(texto); }, false);
  }
  QString estado() const override { return estado_; }
  void setProgreso(int valor) override {
    progreso_ = valor;
    pasar([this, valor] { real_.setProgreso(valor); }, false);
  }
  int progreso() const override { return progreso_; }
  void setEtiquetaEstado(const QString& texto) override {
    etiqueta_ = texto;
    pasar([this, texto] { real_.setEtiquetaEstado(texto); }, false);
  }
  QString etiquetaEstado() const override { return etiqueta_; }
  void reiniciarHuerfanas() override {
    pasar([this] { real_.reiniciarHuerfanas(); }, true);
  }
  void agregarHuerfana(const QString& tabla, const QString& descripcion) override {
    pasar([this, tabla, descripcion] { real_.agregarHuerfana(tabla, descripcion); }, true);
  }
  void setTagAplicar(const QString& tag) override {
    tag_ = tag;
    pasar([this, tag] { real_.setTagAplicar(tag); }, true);
  }
  QString tagAplicar() const override { return tag_; }
  void mostrarLinea(Linea linea, const QString& caption) override {
    pasar([this, linea, caption] { real_.mostrarLinea(linea, caption); }, true);
  }
  void marcarLinea(Linea linea, Marca marca) override {
    pasar([this, linea, marca] { real_.marcarLinea(linea, marca); }, true);
  }
  // Offered after every row: passed on at most every 10 ms, as the window
  // takes its own turns anyway.
  void procesarEventos() override {
    const qint64 ahora = base::coarseMilliseconds();
    if (ultimaCesionMs_ >= 0 && ahora - ultimaCesionMs_ < 10) return;
    pasar([this] { real_.procesarEventos(); }, true);
    ultimaCesionMs_ = base::coarseMilliseconds();
  }

  // On the steps' thread: the database's connection is this thread's until
  // devolver(), but while it waits for the window's thread. It is always
  // the window's thread that lends it, from outside any statement of its own.
  void prestar() {
    db::Database& base = foundation::app().BaseDatos;
    if (prestada_ || !base.isOpen()) return;
    prestada_.emplace(base, false);
    prestarDeNuevo();
  }
  void devolver() { prestada_.reset(); }
  // A box a step asks for is shown by the window's thread, which may use the
  // connection meanwhile, and lends it again once the box is answered.
  void antesDeCaja() {
    if (prestada_) prestada_->suspend();
  }
  void trasCaja() { prestarDeNuevo(); }

private:
  // A call waited for is the steps' yield: meanwhile the window's thread may
  // use the connection (what a turn runs, as it could when the steps ran on
  // it), and lends it back to the steps once the call is done, from outside
  // any statement of its own.
  void pasar(std::function<void()> llamada, bool esperar) {
    if (!esperar) {
      const std::lock_guard<std::mutex> lock(canal_.m);
      if (canal_.dejado) return;
      canal_.pendientes.push_back(std::move(llamada));
      ++canal_.enviados;
      return;
    }
    esperarVentana(std::move(llamada), true);
  }
  void prestarDeNuevo() {
    if (prestada_) esperarVentana([this] { prestada_->resume(); }, false);
  }
  void esperarVentana(std::function<void()> llamada, bool soltar) {
    std::unique_lock<std::mutex> lock(canal_.m);
    if (canal_.dejado) return;
    const bool suelta = soltar && prestada_.has_value();
    if (suelta) prestada_->suspend();
    canal_.pendientes.push_back([this, suelta, llamada = std::move(llamada)] {
      // Lent again however the call ended.
      struct Volver {
        VistaAparte* v;
        bool suelta;
        ~Volver() {
          if (suelta) v->prestada_->resume();
        }
      } volver{this, suelta};
      llamada();
    });
    const quint64 mia = ++canal_.enviados;
    canal_.cv.notify_all();
    canal_.cv.wait(lock, [&] { return canal_.hechos >= mia || canal_.dejado; });
  }

  VistaTrabajo& real_;
  Canal& canal_;
  QString estado_, etiqueta_, tag_;
  int progreso_;
  qint64 ultimaCesionMs_ = -1;
  std::optional<db::LentConnection> prestada_;
};

// What a job's steps set in it, from one job to another of other views.
void copiarEstado(const Trabajo& de, Trabajo& a) {
  a.fallido = de.fallido;
  a.faultsAtStart = de.faultsAtStart;
  a.halted = de.halted;
  a.stopReason = de.stopReason;
  a.stopByLock = de.stopByLock;
  a.waitBefore = de.waitBefore;
}

}  // namespace

bool PasosAparte(Trabajo& trabajo, const std::function<bool(Trabajo&)>& pasos) {
  Canal canal;
  VistaAparte vista(trabajo.vista, canal);
  Trabajo aparte{vista, trabajo.modo};
  copiarEstado(trabajo, aparte);
  aparte.dejado = &canal.dejado;

  bool respuesta = false;
  std::exception_ptr falloPasos;
  std::thread hilo([&] {
    try {
      vista.prestar();
      const ui::WhileBoxShown enCaja([&] { vista.antesDeCaja(); }, [&] { vista.trasCaja(); });
      respuesta = pasos(aparte);
    } catch (...) {
      falloPasos = std::current_exception();
    }
    vista.devolver();
    const std::lock_guard<std::mutex> lock(canal.m);
    canal.terminado = true;
    canal.cv.notify_all();
  });

  // The window's side: what the steps handed over, in order, and a turn
  // every few milliseconds, until the steps have ended and nothing is left.
  // The view's calls end with the program; the turns do not (see below).
  const auto hacer = [&](auto&& llamada, bool tambienDejado) {
    try {
      if (tambienDejado || !canal.dejado) llamada();
    } catch (...) {
      if (!canal.fallo) canal.fallo = std::current_exception();
      canal.dejado = true;
    }
  };
  qint64 ultimoTurno = base::coarseMilliseconds();
  int avisado = 0;
  std::unique_lock<std::mutex> lock(canal.m);
  for (;;) {
    canal.cv.wait_for(lock, std::chrono::milliseconds(5),
                      [&] { return canal.terminado || !canal.pendientes.empty(); });
    while (!canal.pendientes.empty()) {
      std::function<void()> llamada = std::move(canal.pendientes.front());
      canal.pendientes.pop_front();
      lock.unlock();
      hacer(llamada, false);
      lock.lock();
      ++canal.hechos;
      canal.cv.notify_all();
    }
    if (canal.terminado) break;
    if (base::coarseMilliseconds() - ultimoTurno < 5) continue;
    lock.unlock();
    hacer(
        [&] {
          db::LentConnection::tellWait(avisado);
          // Once the program has ended no turn is taken, but a box a step
          // asked for in the meantime is still delivered, to raise the end
          // there.
          if (canal.dejado) QCoreApplication::sendPostedEvents(qApp, QEvent::MetaCall);
          else ui::doEvents();
        },
        true);
    ultimoTurno = base::coarseMilliseconds();
    lock.lock();
    if (canal.dejado) canal.cv.notify_all();
  }
  lock.unlock();
  hilo.join();

  copiarEstado(aparte, trabajo);
  if (canal.fallo) std::rethrow_exception(canal.fallo);
  if (falloPasos) std::rethrow_exception(falloPasos);
  return respuesta;
}

}  // namespace schema
