// The reader helper's side: it opens the file it is given with the file's
// library, in this very process, and writes what it read as the protocol's
// messages (import/lector_protocol.h) to its standard output, a batch at a
// time, while a thread of its own beats whatever the library does. The
// program's side is import/lector.cpp.
#include "import/lector.h"

#include "import/lector_protocol.h"
#include "import/origenes_impl.h"
#include "platform/base/errors.h"

#include <QBuffer>
#include <QByteArray>
#include <QDataStream>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <mutex>
#include <new>
#include <thread>
#include <unistd.h>

namespace importacion {

namespace {

using namespace protocolo;

void escribirValor(QDataStream& s, const base::Variant& v) {
  s << qint16(v.type());
  switch (v.type()) {
    case base::VarType::Empty:
    case base::VarType::Null: break;
    case base::VarType::Integer:
    case base::VarType::Long:
    case base::VarType::Byte: s << qint64(v.number()); break;
    case base::VarType::Boolean: s << bool(v.toBool()); break;
    case base::VarType::Currency: s << qint64(v.toCurrency().scaled); break;
    case base::VarType::Single:
    case base::VarType::Double:
    case base::VarType::Date: s << v.number(); break;
    case base::VarType::String: s << v.stringRef(); break;
  }
}


// How far the helper has gone, for its beats.
std::atomic<quint64> messagesSent{0};
// The bytes the helper has written to the program (its messages, beats too).
std::atomic<quint64> bytesSent{0};

// The bytes the helper has read, from the system's count of them, less what
// reading that count itself took, and the bytes it has written other than
// its messages (a library's warnings, written without end while it goes
// round in circles); 0 where the system does not say.
struct Contadores {
  quint64 leidos = 0, escritos = 0;
};
Contadores ioCounts() {
  static quint64 propios = 0;
  // Its messages are counted before they are written: the count read
  // holds no more of them than this.
  const quint64 enviados = bytesSent.load();
  const int fd = ::open("/proc/self/io", O_RDONLY | O_CLOEXEC);
  if (fd < 0) return {};
  char texto[512];
  const ssize_t n = ::read(fd, texto, sizeof texto - 1);
  ::close(fd);
  if (n <= 0) return {};
  texto[n] = '\0';
  // The count shown does not hold the read that shows it yet.
  const quint64 antes = propios;
  propios += quint64(n);
  Contadores c;
  if (const char* r = std::strstr(texto, "rchar:")) {
    const quint64 rchar = std::strtoull(r + 6, nullptr, 10);
    c.leidos = rchar > antes ? rchar - antes : 0;
  }
  if (const char* w = std::strstr(texto, "wchar:")) {
    const quint64 wchar = std::strtoull(w + 6, nullptr, 10);
    c.escritos = wchar > enviados ? wchar - enviados : 0;
  }
  return c;
}

quint64 processorMs() {
  timespec t{};
  if (::clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t) != 0) return 0;
  return quint64(t.tv_sec) * 1000 + quint64(t.tv_nsec) / 1000000;
}

// A beat: the messages sent, the bytes read, the processor time used, the
// bytes written elsewhere.
QByteArray beatFrame() {
  QByteArray b;
  QDataStream s(&b, QIODevice::WriteOnly);
  enOrden(s);
  const Contadores io = ioCounts();
  s << quint32(0) << qint8(kLatido) << quint64(messagesSent.load()) << quint64(io.leidos) << quint64(processorMs())
    << quint64(io.escritos);
  const quint32 largo = quint32(b.size() - 4);
  for (int i = 0; i < 4; ++i) b[i] = char((largo >> (8 * i)) & 0xff);
  return b;
}

// Writes the bytes whole to standard output; ends the helper when the
// program no longer listens.
void writeAll(const char* datos, qsizetype largo) {
  bytesSent += quint64(largo);
  qsizetype hecho = 0;
  while (hecho < largo) {
    const ssize_t n = ::write(STDOUT_FILENO, datos + hecho, size_t(largo - hecho));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) ::_exit(0);
    hecho += n;
  }
}

// Messages written to standard output, a batch at a time: sent when the
// batch is large or has waited a little. Each message is written straight
// into the batch (one stream over it for the whole read, its length set once
// its payload is in), so a row costs no allocation and no system call. The
// beats of the helper's thread go between two batches, never inside one.
class Salida {
public:
  Salida() : buffer_(&lote_) {
    lote_.reserve(kLoteBytes + 4096);
    buffer_.open(QIODevice::WriteOnly);
    flujo_.setDevice(&buffer_);
    enOrden(flujo_);
  }
  template <class F>
  void enviar(Mensaje tipo, F&& escribir) {
    const qsizetype inicio = lote_.size();
    buffer_.seek(inicio);
    escribiendo_ = true;
    flujo_ << quint32(0) << qint8(tipo);
    escribir(flujo_);
    escribiendo_ = false;
    const quint32 largo = quint32(lote_.size() - inicio - 4);
    for (int i = 0; i < 4; ++i) lote_[inicio + i] = char((largo >> (8 * i)) & 0xff);
    if (tipo != kLatido) ++messagesSent;
    if (!reloj_.isValid()) reloj_.start();
    if (lote_.size() >= kLoteBytes || reloj_.elapsed() >= kLoteMs) vaciar();
  }
  // A message is being written: another may not start inside it.
  bool escribiendo() const { return escribiendo_; }
  void vaciar() {
    {
      const std::lock_guard<std::mutex> l(escritura_);
      writeAll(lote_.constData(), lote_.size());
    }
    lote_.resize(0);  // keeps its block for the next batch
    buffer_.seek(0);
    reloj_.restart();
  }
  // A beat, from any thread.
  void beat() {
    const QByteArray b = beatFrame();
    const std::lock_guard<std::mutex> l(escritura_);
    writeAll(b.constData(), b.size());
  }

private:
  QByteArray lote_;
  QBuffer buffer_;
  QDataStream flujo_;
  QElapsedTimer reloj_;
  std::mutex escritura_;
  bool escribiendo_ = false;
};

// The thread that beats while the helper works, whatever its library does.
class Heartbeat {
public:
  explicit Heartbeat(Salida& salida) : hilo_([this, &salida] {
      std::unique_lock<std::mutex> l(m_);
      while (!fin_.wait_for(l, std::chrono::milliseconds(kBeatMs), [this] { return parar_; })) {
        l.unlock();
        salida.beat();
        l.lock();
      }
    }) {}
  ~Heartbeat() {
    {
      const std::lock_guard<std::mutex> l(m_);
      parar_ = true;
    }
    fin_.notify_all();
    hilo_.join();
  }

private:
  std::mutex m_;
  std::condition_variable fin_;
  bool parar_ = false;
  std::thread hilo_;
};

void writeTexts(QDataStream& s, const QStringList& texts) {
  s << qint32(texts.size());
  for (const QString& t : texts) s << t;
}

void servir(Salida& salida, const QStringList& args) {
  const QString orden = args.value(0);
  const TipoOrigen tipo = args.value(1) == QLatin1String("1") ? TipoOrigen::Access : TipoOrigen::Excel;
  const QString fichero = args.value(2);
  const std::unique_ptr<Origen> origen = detail::abrirAqui(fichero, tipo);
  if (orden == QLatin1String("tablas")) {
    salida.enviar(kTablas, [&](QDataStream& s) { writeTexts(s, origen->tablas()); });
    return;
  }
  const std::unique_ptr<FilasOrigen> filas = origen->filas(args.value(3));
  salida.enviar(kColumnas, [&](QDataStream& s) {
    writeTexts(s, filas->columnas());
    s << qint64(filas->total());
  });
  salida.vaciar();
  const int n = int(filas->columnas().size());
  QList<qint32> fallidas;
  QList<std::pair<qint32, qint64>> largos;
  while (filas->siguiente()) {
    salida.enviar(kFila, [&](QDataStream& s) {
      s << qint32(n);
      largos.resize(0);
      for (int i = 0; i < n; ++i) {
        // A text longer than any field takes goes as its length alone.
        const base::Variant& v = filas->valor(i);
        qint64 largo = filas->cortado(i);
        if (largo < 0 && v.isString() && v.stringRef().size() > kTextoMasLargo) largo = v.stringRef().size();
        if (largo >= 0) largos << std::pair{qint32(i), largo};
        escribirValor(s, largo >= 0 ? base::Variant::null() : v);
      }
      fallidas.resize(0);
      for (int i = 0; i < n; ++i)
        if (!filas->fallo(i).isEmpty()) fallidas << qint32(i);
      s << qint32(fallidas.size());
      for (qint32 i : fallidas) s << i << filas->fallo(i);
      s << qint32(largos.size());
      for (const auto& [i, largo] : largos) s << i << largo;
    });
  }
  salida.enviar(kFin, [](QDataStream&) {});
}

Salida* salidaDelLector = nullptr;

}  // namespace

int servirLector(int argc, char** argv) {
  Salida salida;
  salidaDelLector = &salida;
  const Heartbeat corazon(salida);
  const auto refusar = [&](int numero, const QString& descripcion) {
    salida.enviar(kError, [&](QDataStream& s) { s << qint32(numero) << descripcion; });
    salida.vaciar();
  };
  if (argc < 2 || QByteArray(argv[1]) != kVersion) {
    refusar(3274, texto(kTxtVersion).arg(nombreLector()));
    return 2;
  }
  QStringList args;
  for (int i = 2; i < argc; ++i) args << QFile::decodeName(argv[i]);
  try {
    servir(salida, args);
  } catch (const base::RuntimeError& e) {
    refusar(e.number(), e.description());
    return 1;
  } catch (const std::bad_alloc&) {
    refusar(3049, texto(kTxtMemoriaLector).arg(QFileInfo(args.value(2)).fileName()));
    return 1;
  }
  salida.vaciar();
  return 0;
}

namespace detail {

void latido() {
  // The beats go from their own thread: here the rows gathered so far are
  // sent, so that they flow while a long step goes on.
  static QElapsedTimer reloj;
  if (!salidaDelLector || salidaDelLector->escribiendo() || (reloj.isValid() && reloj.elapsed() < kBeatMs)) return;
  reloj.start();
  salidaDelLector->vaciar();
}


std::unique_ptr<Origen> abrirAqui(const QString& hostPath, TipoOrigen tipo) {
  switch (lectorDe(hostPath, tipo)) {
    case Lector::Xls: return abrirXls(hostPath);
    case Lector::Xlsx: return abrirXlsx(hostPath);
    case Lector::Mdb: return abrirMdb(hostPath);
    case Lector::Sqlite: return abrirSqlite(hostPath);
  }
  base::raise(5);
}

}  // namespace detail

}  // namespace importacion
