// The watch of the calendar files between this process's changes; see
// watch.h. One QFileSystemWatcher on the application's thread watches each
// file and its folder; a burst of signals is answered once, by
// Calendario::Reparar on a calendar of its own, and a file whose look is
// under way or refused for a change of ours is looked at again later, so no
// save of another program goes unlooked at.
#include "platform/pim/watch.h"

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
std::optional<Watch> g_watch;
std::set<QString> g_pedidos;  // the files asked to be watched

struct WatchedFile {
  QString archivo;  // as the calendar names it
  QString ruta, carpeta;
  QTimer temporizador;
  QElapsedTimer rafaga;
  std::optional<files::FileStamp> visto;  // the file as last looked at
  bool mirando = false;
};

// Lives on the application's thread, a child of the application.
class Watcher : public QObject {
public:
  explicit Watcher(QObject* padre) : QObject(padre), watcher_(this) {
    QObject::connect(&watcher_, &QFileSystemWatcher::fileChanged, this, [this](const QString& ruta) {
      for (const auto& [clave, v] : vigilados_)
        if (v->ruta == ruta) onSignal(v);
    });
    QObject::connect(&watcher_, &QFileSystemWatcher::directoryChanged, this, [this](const QString& carpeta) {
      for (const auto& [clave, v] : vigilados_)
        if (v->carpeta == carpeta) onSignal(v);
    });
  }

  void add(const QString& archivo) {
    if (vigilados_.count(archivo)) return;
    auto v = std::make_shared<WatchedFile>();
    v->archivo = archivo;
    const QFileInfo info(archivo);
    v->ruta = info.absoluteFilePath();
    v->carpeta = info.absolutePath();
    v->visto = files::hostStamp(archivo);
    v->temporizador.setSingleShot(true);
    const std::weak_ptr<WatchedFile> debil = v;
    QObject::connect(&v->temporizador, &QTimer::timeout, this, [this, debil] {
      if (const std::shared_ptr<WatchedFile> w = debil.lock()) look(w);
    });
    vigilados_.emplace(archivo, v);
    watchPaths(*v);
  }

  void clear() {
    vigilados_.clear();
    for (const QStringList& rutas : {watcher_.files(), watcher_.directories()})
      if (!rutas.isEmpty()) watcher_.removePaths(rutas);
  }

private:
  // The folder, and the file as it is now: a file renamed into its place
  // is another one, whose changes the path's old watch no longer sees.
  void watchPaths(const WatchedFile& v) {
    if (!watcher_.directories().contains(v.carpeta) && QFileInfo(v.carpeta).isDir()) watcher_.addPath(v.carpeta);
    if (!watcher_.files().contains(v.ruta) && QFileInfo(v.ruta).isFile()) watcher_.addPath(v.ruta);
  }

  void onSignal(const std::shared_ptr<WatchedFile>& v) {
    watchPaths(*v);
    if (files::hostStamp(v->archivo) == v->visto) return;  // another file of the folder
    schedule(*v);
  }

  static void schedule(WatchedFile& v) {
    if (!v.temporizador.isActive()) v.rafaga.start();
    if (v.rafaga.elapsed() < kDemoraMaxMs) v.temporizador.start(kDemoraMs);
  }

  static void look(const std::shared_ptr<WatchedFile>& v) {
    // A look under way (this one asked for in one of its own turns) or a
    // change of ours writing the file: looked at again once it is done.
    if (v->mirando) {
      schedule(*v);
      return;
    }
    const std::optional<files::FileStamp> firma = files::hostStamp(v->archivo);
    if (firma == v->visto) return;
    Watch watch;
    {
      std::lock_guard<std::mutex> g(g_mutex);
      if (!g_watch) return;
      watch = *g_watch;
    }
    v->mirando = true;
    struct Fin {
      WatchedFile& v;
      ~Fin() { v.mirando = false; }
    } fin{*v};
    Calendario cal(v->archivo);
    cal.setEspera(watch.waitMs, watch.meanwhile);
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
      schedule(*v);
      return;
    }
    v->visto = firma;
    if (!bien && watch.onFailure) watch.onFailure(trap.description());
  }

  QFileSystemWatcher watcher_;
  std::map<QString, std::shared_ptr<WatchedFile>> vigilados_;
};

QPointer<Watcher>& watcher() {
  static QPointer<Watcher> w;
  return w;
}

// On the application's thread.
void addFile(const QString& archivo) {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (!g_watch || !g_pedidos.count(archivo)) return;  // the watch ended meanwhile
  }
  if (!watcher()) watcher() = new Watcher(QCoreApplication::instance());
  watcher()->add(archivo);
}

}  // namespace

void setWatch(Watch watch) {
  std::lock_guard<std::mutex> g(g_mutex);
  g_watch = std::move(watch);
}

void endWatch() {
  {
    std::lock_guard<std::mutex> g(g_mutex);
    g_watch.reset();
    g_pedidos.clear();
  }
  if (watcher()) watcher()->clear();
}

void watchFile(const QString& archivo) {
  QCoreApplication* app = QCoreApplication::instance();
  if (!app) return;
  {
    std::lock_guard<std::mutex> g(g_mutex);
    if (!g_watch || !g_pedidos.insert(archivo).second) return;
  }
  if (QThread::currentThread() == app->thread()) addFile(archivo);
  else QMetaObject::invokeMethod(app, [archivo] { addFile(archivo); }, Qt::QueuedConnection);
}

}  // namespace pim
