#include "platform/pim/vigia.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/pim/calendario.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFileSystemWatcher>
#include <QPointer>
#include <QThread>
#include <QTimer>

#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <set>

namespace pim {

namespace {

// A burst of signals (a program writing the file in pieces, our own swap's
// temporary file coming and going) is answered once: this long after its
// last signal, and never later than the longest delay after its first.
constexpr int kDemoraMs = 100;
constexpr int kDemoraMaxMs = 500;

std::mutex g_mutex;
std::optional<Vigilancia> g_vigilancia;
std::set<QString> g_pedidos;  // the files asked to be watched

struct Vigilado {
  QString archivo;  // as the calendar names it
  QString ruta, carpeta;
  QTimer temporizador;
  QElapsedTimer rafaga;
  std::optional<files::FileStamp> visto;  // the file as last looked at
  bool mirando = false;
};

// Lives on the application's thread, a child of the application.
class Vigia : public QObject {
public:
  explicit Vigia(QObject* padre) : QObject(padre), watcher_(this) {
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& ruta) {
      for (const auto& [clave, v] : vigilados_)
        if (v->ruta == ruta) senal(v);
    });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& carpeta) {
      for (const auto& [clave, v] : vigilados_)
        if (v->carpeta == carpeta) senal(v);
    });
  }

  void anadir(const QString& archivo) {
    if (vigilados_.count(archivo)) return;
    auto v = std::make_shared<Vigilado>();
    v->archivo = archivo;
    const QFileInfo info(archivo);
    v->ruta = info.absoluteFilePath();
    v->carpeta = info.absolutePath();
    v->visto = files::hostStamp(archivo);
    v->temporizador.setSingleShot(true);
    const std::weak_ptr<Vigilado> debil = v;
    QObject::connect(&v->temporizador, &QTimer::timeout, this, [this, debil] {
      if (const std::shared_ptr<Vigilado> w = debil.lock()) mirar(w);
    });
    vigilados_.emplace(archivo, v);
    vigilar(*v);
  }

  void quitar() {
    vigilados_.clear();
    for (const QStringList& rutas : {watcher_.files(), watcher_.directories()})
      if (!rutas.isEmpty()) watcher_.removePaths(rutas);
  }

private:
  // The folder, and the file as it is now: a file renamed into its place
  // is another one, whose changes the path's old watch no longer sees.
  void vigilar(const Vigilado& v) {
    if (!watcher_.directories().contains(v.carpeta) && QFileInfo(v.carpeta).isDir()) watcher_.addPath(v.carpeta);
    if (!watcher_.files().contains(v.ruta) && QFileInfo(v.ruta).isFile()) watcher_.addPath(v.ruta);
  }

  void senal(const std::shared_ptr<Vigilado>& v) {
    vigilar(*v);
    if (files::hostStamp(v->archivo) == v->visto) return;  // another file of the folder
    programar(*v);
  }

  static void programar(Vigilado& v) {
    if (!v.temporizador.isActive()) v.rafaga.start();
    if (v.rafaga.elapsed() < kDemoraMaxMs) v.temporizador.start(kDemoraMs);
  }

  static void mirar(const std::shared_ptr<Vigilado>& v) {
    // A look under way (this one asked for in one of its own turns) or a
    // change of ours writing the file: looked at again once it is done.
    if (v->mirando) {
      programar(*v);
      return;
    }
    const std::optional<files::FileStamp> firma = files::hostStamp(v->archivo);
    if (firma == v->visto) return;
    Vigilancia vigilancia;
    {
      std::lock_guard<std::mutex> g(g_mutex);
      if (!g_vigilancia) return;
      vigilancia = *g_vigilancia;
    }
    v->mirando = true;
    struct Fin {
      Vigilado& v;
      ~Fin() { v.mirando = false; }
    } fin{*v};
    Calendario cal(v->archivo);
    cal.setEspera(vigilancia.esperaMs, vigilancia.mientras);
    base::ErrorTrap trap;
    std::optional<bool> hecho;
    bool bien = false;
    try {
      bien = trap.run([&] { hecho = cal.Reparar(); });
    } catch (...) {
      // Anything else (the program ending in one of the window's turns)
      // is for the code around the event loop to meet, never for the
      // loop itself: the file is left as it was.
      return;
    }
    if (bien && !hecho) {
      programar(*v);
      return;
    }
    v->visto = firma;
    if (!bien && vigilancia.fallo) vigilancia.fallo(trap.description());
  }

  QFileSystemWatcher watcher_;
  std::map<QString, std::shared_ptr<Vigilado>> vigilados_;
};

QPointer<Vigia>& vigia() {
  static QPointer<Vigia> v;
  return v;
}

// On the application's thread.
void anadir(const QString& archivo) {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (!g_vigilancia || !g_pedidos.count(archivo)) return;  // the watch ended meanwhile
  }
  if (!vigia()) vigia() = new Vigia(QCoreApplication::instance());
  vigia()->anadir(archivo);
}

}  // namespace

void setVigilancia(Vigilancia vigilancia) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_vigilancia = std::move(vigilancia);
}

void quitarVigilancia() {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    g_vigilancia.reset();
    g_pedidos.clear();
  }
  if (vigia()) vigia()->quitar();
}

void Vigilar(const QString& archivo) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (!g_vigilancia || !g_pedidos.insert(archivo).second) return;
  }
  if (QThread::currentThread() == app->thread()) anadir(archivo);
  else QMetaObject::invokeMethod(app, [archivo] { anadir(archivo); }, Qt::QueuedConnection);
}

}  // namespace pim
