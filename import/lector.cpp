// Reading a source file in the helper program: the helper's side (it reads
// with the file's library and writes messages) and the program's side (it
// starts the helper with limits, reads the messages while it lets the
// window's events run, and stops the helper when it is done, stopped, or
// silent for too long).
//
// Each message is a 32-bit length and a QDataStream payload (little-endian,
// so the texts' UTF-16 goes as it is in memory) whose first byte says what
// it is: the tables of the file, the columns of a table and
// its row count, one row, the end of the rows, or a refusal (a number and a
// description). A row is its failure text ("" when it reads whole) and its
// values, each as its kind's code and its value, then the values that could
// not be read: their column and why. A beat (a message of nothing) says
// that a long step of the library goes on.
#include "import/lector.h"

#include "import/origenes_impl.h"
#include "platform/base/errors.h"
#include "platform/com/entregables.h"
#include "platform/com/factory.h"

#include <QBuffer>
#include <QByteArray>
#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <new>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace importacion {

namespace {

// Both sides must speak the same: a helper of another version refuses.
constexpr char kVersion[] = "2";

enum Mensaje : qint8 { kTablas = 'T', kColumnas = 'C', kFila = 'R', kFin = 'F', kError = 'E', kLatido = 'L' };

// The helper's limits: its memory (the heap and private mappings), and its
// processor time as a last guard; a hang is found sooner by the silence.
constexpr rlim_t kMemoria = rlim_t(3) << 30;
constexpr rlim_t kProcesador = 1800;
// How long the program waits for a helper that says nothing.
constexpr int kPlazoMs = 10000;
// How often the program lets the window's events run while it waits.
constexpr int kPasoMs = 50;
// The messages the helper gathers before it writes them, and how long it
// holds them at most, so that rows flow while a slow read goes on.
constexpr qsizetype kLoteBytes = 65536;
constexpr qint64 kLoteMs = 50;

// Every stream of the protocol, on both sides: little-endian, the byte order
// of the machines the program runs on, so numbers and texts are copied, not
// turned around byte by byte.
void enOrden(QDataStream& s) { s.setByteOrder(QDataStream::LittleEndian); }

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

base::Variant leerValor(QDataStream& s) {
  qint16 tipo = 0;
  s >> tipo;
  qint64 n = 0;
  double d = 0;
  bool b = false;
  QString t;
  switch (base::VarType(tipo)) {
    case base::VarType::Empty: return base::Variant();
    case base::VarType::Null: return base::Variant::null();
    case base::VarType::Integer: s >> n; return base::Variant(qint16(n));
    case base::VarType::Long: s >> n; return base::Variant(qint32(n));
    case base::VarType::Byte: s >> n; return base::Variant(quint8(n));
    case base::VarType::Boolean: s >> b; return base::Variant(b);
    case base::VarType::Currency: s >> n; return base::Variant(base::Currency{n});
    case base::VarType::Single: s >> d; return base::Variant(float(d));
    case base::VarType::Double: s >> d; return base::Variant(d);
    case base::VarType::Date: s >> d; return base::Variant(base::Date(d));
    case base::VarType::String: s >> t; return base::Variant(t);
  }
  s.setStatus(QDataStream::ReadCorruptData);
  return base::Variant::null();
}

// ---- the helper's side ----

// Messages written to standard output, a batch at a time: sent when the
// batch is large or has waited a little. Each message is written straight
// into the batch (one stream over it for the whole read, its length set once
// its payload is in), so a row costs no allocation and no system call.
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
    if (!reloj_.isValid()) reloj_.start();
    if (lote_.size() >= kLoteBytes || reloj_.elapsed() >= kLoteMs) vaciar();
  }
  // A message is being written: another may not start inside it.
  bool escribiendo() const { return escribiendo_; }
  void vaciar() {
    qsizetype hecho = 0;
    while (hecho < lote_.size()) {
      const ssize_t n = ::write(STDOUT_FILENO, lote_.constData() + hecho, size_t(lote_.size() - hecho));
      if (n < 0 && errno == EINTR) continue;
      // The program stopped listening: nothing more to do.
      if (n <= 0) ::_exit(0);
      hecho += n;
    }
    lote_.resize(0);  // keeps its block for the next batch
    buffer_.seek(0);
    reloj_.restart();
  }

private:
  QByteArray lote_;
  QBuffer buffer_;
  QDataStream flujo_;
  QElapsedTimer reloj_;
  bool escribiendo_ = false;
};

void servir(Salida& salida, const QStringList& args) {
  const QString orden = args.value(0);
  const TipoOrigen tipo = args.value(1) == QLatin1String("1") ? TipoOrigen::Access : TipoOrigen::Excel;
  const QString fichero = args.value(2);
  const std::unique_ptr<Origen> origen = detail::abrirAqui(fichero, tipo);
  if (orden == QLatin1String("tablas")) {
    salida.enviar(kTablas, [&](QDataStream& s) { s << origen->tablas(); });
    return;
  }
  const std::unique_ptr<FilasOrigen> filas = origen->filas(args.value(3));
  salida.enviar(kColumnas, [&](QDataStream& s) { s << filas->columnas() << qint64(filas->total()); });
  salida.vaciar();
  const int n = int(filas->columnas().size());
  QList<qint32> fallidas;
  while (filas->siguiente()) {
    salida.enviar(kFila, [&](QDataStream& s) {
      s << qint32(n);
      for (int i = 0; i < n; ++i) escribirValor(s, filas->valor(i));
      fallidas.resize(0);
      for (int i = 0; i < n; ++i)
        if (!filas->fallo(i).isEmpty()) fallidas << qint32(i);
      s << qint32(fallidas.size());
      for (qint32 i : fallidas) s << i << filas->fallo(i);
    });
  }
  salida.enviar(kFin, [](QDataStream&) {});
}

Salida* salidaDelLector = nullptr;

// ---- the program's side ----

int plazoMs() {
  bool ok = false;
  const int ms = qEnvironmentVariableIntValue("VELNARIS_PLAZO_LECTOR", &ok);
  return ok && ms > 0 ? ms : kPlazoMs;
}

bool ejecutable(const QString& ruta) {
  const QFileInfo f(ruta);
  return f.isFile() && f.isExecutable();
}

// The helper: beside the module, in the program folder, beside the running
// program, or where the build put it.
QString programaLector() {
  const QString propio = qEnvironmentVariable("VELNARIS_LECTOR");
  if (!propio.isEmpty()) return propio;
  static const int ancla = 0;
  QStringList carpetas = {QFileInfo(com::moduleFileOf(&ancla)).absolutePath(), com::programFolder()};
  if (QCoreApplication::instance()) carpetas << QCoreApplication::applicationDirPath();
  for (const QString& c : carpetas) {
    const QString ruta = QDir(c).filePath(nombreLector());
    if (ejecutable(ruta)) return ruta;
  }
#ifdef VELNARIS_LECTOR_CONSTRUIDO
  if (ejecutable(QStringLiteral(VELNARIS_LECTOR_CONSTRUIDO))) return QStringLiteral(VELNARIS_LECTOR_CONSTRUIDO);
#endif
  return QString();
}

// One helper process at work and the pipe it writes to.
class Canal {
public:
  Canal(const QStringList& args, const QString& fichero, const Espera& espera)
      : fichero_(fichero), espera_(espera), plazo_(plazoMs()) {
    const QString programa = programaLector();
    if (programa.isEmpty())
      base::raise(3274, QStringLiteral("No se puede leer el fichero %1: falta el programa %2 en la carpeta del "
                                       "programa; vuelva a instalar el programa.")
                            .arg(QFileInfo(fichero).fileName(), nombreLector()));
    // Everything the child needs is made before it exists: between fork
    // and exec it may only make system calls.
    std::vector<std::string> textos = {QFile::encodeName(programa).toStdString(), kVersion};
    for (const QString& a : args) textos.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& t : textos) argv.push_back(t.data());
    argv.push_back(nullptr);
    const auto sinLector = [&] {
      base::raise(3274, QStringLiteral("No se puede leer el fichero %1: el programa %2 no se puede iniciar.")
                            .arg(QFileInfo(fichero).fileName(), nombreLector()));
    };
    int tubo[2];
    if (::pipe2(tubo, O_CLOEXEC) != 0) sinLector();
    const int nulo = ::open("/dev/null", O_RDWR | O_CLOEXEC);
    const pid_t pid = ::fork();
    if (pid == 0) {
      ::dup2(tubo[1], STDOUT_FILENO);
      if (nulo >= 0) {
        ::dup2(nulo, STDIN_FILENO);
        ::dup2(nulo, STDERR_FILENO);  // the libraries' endless warnings go nowhere
      }
      const struct rlimit memoria = {kMemoria, kMemoria}, cpu = {kProcesador, kProcesador}, nucleo = {0, 0};
      ::setrlimit(RLIMIT_DATA, &memoria);
      ::setrlimit(RLIMIT_CPU, &cpu);
      ::setrlimit(RLIMIT_CORE, &nucleo);
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      sigset_t ninguna;
      sigemptyset(&ninguna);
      ::sigprocmask(SIG_SETMASK, &ninguna, nullptr);
      ::signal(SIGPIPE, SIG_DFL);
      ::execv(argv[0], argv.data());
      ::_exit(127);
    }
    ::close(tubo[1]);
    if (nulo >= 0) ::close(nulo);
    if (pid < 0) {
      ::close(tubo[0]);
      sinLector();
    }
    pid_ = pid;
    fd_ = tubo[0];
    reloj_.start();
  }
  ~Canal() { terminar(); }
  Canal(const Canal&) = delete;
  Canal& operator=(const Canal&) = delete;

  // The next message's payload, its kind read off; a refusal of the helper
  // is raised as it was raised there. The payload is a view into what was
  // read, valid until the next call.
  QByteArray siguiente(Mensaje& tipo) {
    QByteArray c;
    do {
      // What was handed out before is done with: dropped now and then.
      if (pos_ > (1 << 20)) {
        buf_.remove(0, pos_);
        pos_ = 0;
      }
      if (!llenar(4)) perdido();
      quint32 largo = 0;
      for (int i = 0; i < 4; ++i) largo |= quint32(quint8(buf_[pos_ + i])) << (8 * i);
      pos_ += 4;
      if (largo < 1 || largo > (quint32(1) << 30)) perdido();
      if (!llenar(qsizetype(largo))) perdido();
      c = QByteArray::fromRawData(buf_.constData() + pos_, qsizetype(largo));
      pos_ += qsizetype(largo);
      tipo = Mensaje(c.at(0));
    } while (tipo == kLatido);
    if (tipo == kError) {
      QDataStream s(c);
      enOrden(s);
      qint8 t;
      qint32 numero = 0;
      QString descripcion;
      s >> t >> numero >> descripcion;
      terminar();
      base::raise(numero, descripcion);
    }
    return c;
  }

  // The helper is no longer needed.
  void terminar() {
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      int estado = 0;
      while (::waitpid(pid_, &estado, 0) < 0 && errno == EINTR) {
      }
      pid_ = -1;
    }
  }

  [[noreturn]] void danado(const QString& motivo) {
    terminar();
    detail::rechazar(3049, motivo, fichero_);
  }

private:
  // Waits until n bytes past pos_ are in; false when the helper ended first.
  bool llenar(qsizetype n) {
    // The silence is counted from when the program starts waiting: rows the
    // helper wrote while the program was busy are in the pipe already.
    if (buf_.size() - pos_ < n) reloj_.restart();
    while (buf_.size() - pos_ < n) {
      if (fd_ < 0) return false;
      pollfd p = {fd_, POLLIN, 0};
      const qint64 resta = plazo_ - reloj_.elapsed();
      const int r = ::poll(&p, 1, espera_ ? kPasoMs : int(qBound(qint64(1), resta, qint64(kPasoMs) * 20)));
      if (r < 0 && errno != EINTR) return false;
      if (r > 0) {
        char trozo[65536];
        const ssize_t k = ::read(fd_, trozo, sizeof trozo);
        if (k > 0) {
          buf_.append(trozo, qsizetype(k));
          reloj_.restart();
          continue;
        }
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) continue;
        ::close(fd_);
        fd_ = -1;
        return false;
      }
      if (espera_ && !espera_()) {
        terminar();
        base::raise(kLecturaDetenida, QStringLiteral("Se ha detenido la lectura del fichero %1.")
                                          .arg(QFileInfo(fichero_).fileName()));
      }
      if (reloj_.elapsed() > plazo_)
        danado(QStringLiteral("está dañado: su lectura no avanza (el lector no ha dado nada en %1 segundos).")
                   .arg(plazo_ / 1000));
    }
    return true;
  }

  // The helper ended without its last word: how it ended says why.
  [[noreturn]] void perdido() {
    int estado = 0;
    if (fd_ >= 0) ::close(fd_);
    fd_ = -1;
    pid_t pid = pid_;
    pid_ = -1;
    while (pid > 0 && ::waitpid(pid, &estado, 0) < 0 && errno == EINTR) {
    }
    if (pid > 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGXCPU)
      detail::rechazar(3049, QStringLiteral("está dañado: su lectura no termina."), fichero_);
    if (pid > 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGABRT)
      detail::rechazar(3049,
                       QStringLiteral("está dañado o es demasiado grande: su lectura necesita más memoria de la que "
                                      "se le permite."),
                       fichero_);
    if (pid > 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 127)
      base::raise(3274, QStringLiteral("No se puede leer el fichero %1: el programa %2 no se puede iniciar.")
                            .arg(QFileInfo(fichero_).fileName(), nombreLector()));
    detail::rechazar(3049, QStringLiteral("está dañado: no se puede leer (su lectura se detuvo con un fallo)."),
                     fichero_);
  }

  QString fichero_;
  Espera espera_;
  qint64 plazo_;
  pid_t pid_ = -1;
  int fd_ = -1;
  QByteArray buf_;
  qsizetype pos_ = 0;
  QElapsedTimer reloj_;
};

class FilasHijo : public FilasOrigen {
public:
  explicit FilasHijo(std::unique_ptr<Canal> canal) : canal_(std::move(canal)) {
    enOrden(flujo_);
    Mensaje tipo;
    const QByteArray c = canal_->siguiente(tipo);
    if (tipo != kColumnas) canal_->danado(QStringLiteral("está dañado: no se puede leer."));
    QDataStream s(c);
    enOrden(s);
    qint8 t;
    qint64 total = -1;
    s >> t >> columnas_ >> total;
    total_ = long(total);
  }
  bool siguiente() override {
    if (fin_) return false;
    Mensaje tipo;
    const QByteArray c = canal_->siguiente(tipo);
    if (tipo == kFin) {
      fin_ = true;
      actual_.clear();
      canal_->terminar();
      return false;
    }
    if (tipo != kFila) canal_->danado(QStringLiteral("está dañado: no se puede leer."));
    // One stream for every row, over each row's bytes in turn.
    fila_.close();
    fila_.setData(c);
    fila_.open(QIODevice::ReadOnly);
    QDataStream& s = flujo_;
    s.resetStatus();
    qint8 t;
    qint32 n = 0, fallidas = 0;
    s >> t >> n;
    actual_.clear();
    for (qint32 i = 0; i < n && s.status() == QDataStream::Ok; ++i) actual_ << leerValor(s);
    fallos_.fill(QString(), n);
    s >> fallidas;
    for (qint32 k = 0; k < fallidas && s.status() == QDataStream::Ok; ++k) {
      qint32 i = -1;
      QString motivo;
      s >> i >> motivo;
      if (i >= 0 && i < n) fallos_[i] = motivo;
    }
    if (s.status() != QDataStream::Ok) canal_->danado(QStringLiteral("está dañado: no se puede leer."));
    enFila_ = true;
    return true;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fin_ || !enFila_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return total_; }
  QString fallo(int i) const override { return enFila_ && !fin_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString(); }

private:
  std::unique_ptr<Canal> canal_;
  QBuffer fila_;
  QDataStream flujo_{&fila_};
  QList<base::Variant> actual_;
  QStringList fallos_;
  long total_ = -1;
  bool fin_ = false, enFila_ = false;
};

QString textoTipo(TipoOrigen tipo) { return tipo == TipoOrigen::Access ? QStringLiteral("1") : QStringLiteral("0"); }

class OrigenHijo : public Origen {
public:
  OrigenHijo(const QString& fichero, TipoOrigen tipo, Espera espera) : tipo_(tipo), espera_(std::move(espera)) {
    fichero_ = fichero;
    Canal canal({QStringLiteral("tablas"), textoTipo(tipo_), fichero_}, fichero_, espera_);
    Mensaje t;
    const QByteArray c = canal.siguiente(t);
    if (t != kTablas) canal.danado(QStringLiteral("está dañado: no se puede leer su lista de tablas."));
    QDataStream s(c);
    enOrden(s);
    qint8 k;
    s >> k >> tablas_;
  }
  QStringList tablas() const override { return tablas_; }
  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    if (detail::buscarTabla(tablas_, tabla) < 0)
      base::raise(3078, QStringLiteral("El fichero no tiene la tabla %1").arg(tabla));
    return std::make_unique<FilasHijo>(std::make_unique<Canal>(
        QStringList{QStringLiteral("filas"), textoTipo(tipo_), fichero_, tabla}, fichero_, espera_));
  }

private:
  TipoOrigen tipo_;
  Espera espera_;
  QStringList tablas_;
};

}  // namespace

QString nombreLector() { return com::deliverableFile(QStringLiteral("Lector.exe")); }

int servirLector(int argc, char** argv) {
  Salida salida;
  salidaDelLector = &salida;
  const auto refusar = [&](int numero, const QString& descripcion) {
    salida.enviar(kError, [&](QDataStream& s) { s << qint32(numero) << descripcion; });
    salida.vaciar();
  };
  if (argc < 2 || QByteArray(argv[1]) != kVersion) {
    refusar(3274, QStringLiteral("El programa %1 no es de la versión del programa; vuelva a instalar el programa.")
                      .arg(nombreLector()));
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
    refusar(3049, QStringLiteral("El fichero %1 está dañado o es demasiado grande: su lectura necesita más memoria "
                                 "de la que se le permite.")
                      .arg(QFileInfo(args.value(2)).fileName()));
    return 1;
  }
  salida.vaciar();
  return 0;
}

namespace detail {

void latido() {
  static QElapsedTimer reloj;
  if (!salidaDelLector || salidaDelLector->escribiendo() || (reloj.isValid() && reloj.elapsed() < 500)) return;
  reloj.start();
  salidaDelLector->enviar(kLatido, [](QDataStream&) {});
  salidaDelLector->vaciar();
}

std::unique_ptr<Origen> abrirEnHijo(const QString& hostPath, TipoOrigen tipo, Espera espera) {
  return std::make_unique<OrigenHijo>(hostPath, tipo, std::move(espera));
}

}  // namespace detail

}  // namespace importacion
