// Reading a source file in the helper program, the program's side: it
// starts the helper with limits, reads its messages (import/lector_protocol.h)
// while it lets the window's events run, and stops the helper when it is
// done, stopped, or no longer advancing. The helper's side is
// import/lector_helper.cpp.
//
// The program takes what the helper sends as outside input: the helper
// parses hostile files with libraries that may be made to misbehave inside
// it. Every count is checked against the bytes its message still holds
// before anything is allocated, every value against its kind, a row must
// hold exactly its table's columns and a message nothing more than its
// parts; anything else is a damaged read.
//
// A hang is told from slowness by what the helper does, not by how long it
// takes: it is ended when it has read the file's bytes over and over since
// its last message, used a good deal of processor time without reading a
// byte or sending a message, beaten its heart a long time without moving at
// all, or sent more rows than the file can hold. A helper that sends nothing
// at all, not even its beats, is ended only after a generous wait.
#include "import/lector.h"

#include "import/lector_protocol.h"
#include "import/origenes_impl.h"
#include "platform/base/errors.h"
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
#include <cmath>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace importacion {

namespace {

using namespace protocolo;

// The helper's limits: its memory (the heap and private mappings), and its
// processor time as a last guard; a hang is found sooner by what it does.
constexpr rlim_t kMemoria = rlim_t(3) << 30;
constexpr rlim_t kProcesador = 1800;
// How long the program waits for a helper that sends nothing at all, not
// even the beats its own thread sends twice a second: only a helper that
// the system no longer runs gets there.
constexpr int kPlazoMs = 300000;
// A helper no longer advances when, since its last message or its last
// byte read of the file, it has used this much processor time...
constexpr qint64 kProcessorWithoutProgressMs = 30000;
// ...or sent this many beats (some five minutes of them) without moving...
constexpr qint64 kQuietBeats = 600;
// ...or read, since its last message, the file this many times over (plus
// a margin for small files): the library goes round the same pages.
constexpr qint64 kReadsOfTheFile = 8;
constexpr qint64 kReadMargin = qint64(32) << 20;
// How often the program lets the window's events run while it waits: as
// often as the import run gives them their turn between rows, so that a wait
// for the helper's next rows does not add its own stop to the run's.
constexpr int kPasoMs = 20;
// How long one wait lasts where no window waits with it.
constexpr int kPasoSinVentanaMs = 1000;
// The most the program reads from the pipe at once.
constexpr qsizetype kTrozo = 65536;
// The most messages a batch not yet written can hold: each is its length
// and its kind at the least, and a batch is written once it passes
// kLoteBytes.
constexpr quint64 kHeldBackMessages = kLoteBytes / 5 + 1;
// How much of what the helper says of a refusal, or of a value it could not
// read, the program shows.
constexpr qsizetype kHelperDetailChars = 300;
// The longest text a cell of a spreadsheet holds: any file may give a text
// that long (one shared string stands for many cells).
constexpr qint64 kCellChars = 32767;
// The table list, a table's columns and a refusal carry names and words:
// the bytes of what the file can give, eight over (names are UTF-16 with
// their lengths), beside a floor for a library's own words.
constexpr qint64 kNamesFloor = qint64(64) << 10;
// No message is ever larger than this, whatever the file.
constexpr qint64 kLargestMessage = qint64(1) << 30;
// A reader's reason for a value it could not read names the column and
// says why in a sentence of its own, no longer than this beside the name.
constexpr qint64 kReasonChars = 1024;

qint64 setting(const char* variable, qint64 porDefecto) {
  bool ok = false;
  const qint64 n = qEnvironmentVariable(variable).toLongLong(&ok);
  return ok && n > 0 ? n : porDefecto;
}

bool ejecutable(const QString& ruta) {
  const QFileInfo f(ruta);
  return f.isFile() && f.isExecutable();
}

// The helper: the setting's, else the program folder's (beside the module,
// the folder the program runs from, beside the running program).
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
  return QString();
}

// A message of the helper as it is read: every count and value checked
// against what the message still holds and what it may be.
class MessageReader {
public:
  explicit MessageReader(const QByteArray& c) : c_(c) {
    b_.setData(c_);
    b_.open(QIODevice::ReadOnly);
    s_.setDevice(&b_);
    enOrden(s_);
    qint8 tipo;
    s_ >> tipo;
  }
  QDataStream& stream() { return s_; }
  bool ok() const { return s_.status() == QDataStream::Ok; }
  qint64 left() const { return b_.size() - b_.pos(); }
  // A count of items of at least `minimo` bytes each: false when it is
  // negative or more than the message can hold.
  bool count(qint32& n, qint64 minimo) {
    n = -1;
    s_ >> n;
    return ok() && n >= 0 && qint64(n) * minimo <= left();
  }
  bool texts(QStringList& out) {
    qint32 n = 0;
    out.clear();
    if (!count(n, 4)) return false;
    out.reserve(n);
    for (qint32 i = 0; i < n && ok(); ++i) {
      QString t;
      s_ >> t;
      out << t;
    }
    return ok();
  }
  // The message held its parts and nothing more.
  bool whole() const { return ok() && left() == 0; }

private:
  QByteArray c_;
  QBuffer b_;
  QDataStream s_;
};

// What the helper said of its refusal, as the detail of the program's own
// message: on one line, without the file's name it may begin with (the
// program's message names it), and no longer than kHelperDetailChars.
QString boundedLine(QString texto);

QString helperDetail(QString texto, const QString& fichero) {
  const QString suyo = QStringLiteral("El fichero %1 ").arg(QFileInfo(fichero).fileName());
  if (texto.startsWith(suyo)) texto.remove(0, suyo.size());
  return boundedLine(std::move(texto));
}

// A text of the helper on one line and no longer than kHelperDetailChars.
QString boundedLine(QString texto) {
  for (QChar& c : texto)
    if (c.unicode() < 32 || c.unicode() == 127 || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
      c = QLatin1Char(' ');
  texto = texto.simplified();
  if (texto.size() <= kHelperDetailChars) return texto;
  qsizetype corte = kHelperDetailChars - 1;
  if (texto.at(corte - 1).isHighSurrogate()) --corte;
  return texto.left(corte) + QChar(0x2026);
}

// A number the import cannot hold: infinity or no number at all (NaN), as
// the helper may send them, or a Single beyond its range, which becomes
// infinity.
bool notANumber(const base::Variant& v) {
  return (v.type() == base::VarType::Single || v.type() == base::VarType::Double) && !std::isfinite(v.number());
}

// A value as the helper sent it; false when it is no value of its kind or a
// text longer than `maxChars` (`demasiado` then set), which is refused from
// its length, before it is kept.
bool leerValor(QDataStream& s, base::Variant& v, qint64 maxChars, bool& demasiado) {
  qint16 tipo = -1;
  s >> tipo;
  qint64 n = 0;
  double d = 0;
  bool b = false;
  QString t;
  switch (base::VarType(tipo)) {
    case base::VarType::Empty: v = base::Variant(); return true;
    case base::VarType::Null: v = base::Variant::null(); return true;
    case base::VarType::Integer:
      s >> n;
      v = base::Variant(qint16(n));
      return n >= INT16_MIN && n <= INT16_MAX;
    case base::VarType::Long:
      s >> n;
      v = base::Variant(qint32(n));
      return n >= INT32_MIN && n <= INT32_MAX;
    case base::VarType::Byte:
      s >> n;
      v = base::Variant(quint8(n));
      return n >= 0 && n <= 255;
    case base::VarType::Boolean: s >> b; v = base::Variant(b); return true;
    case base::VarType::Currency: s >> n; v = base::Variant(base::Currency{n}); return true;
    case base::VarType::Single: s >> d; v = base::Variant(float(d)); return true;
    case base::VarType::Double: s >> d; v = base::Variant(d); return true;
    case base::VarType::Date:
      s >> d;
      v = base::Variant(base::Date(detail::fechaPosible(d) ? d : 0.0));
      return detail::fechaPosible(d);
    case base::VarType::String: {
      // A text as QDataStream writes it: its length in bytes (all ones for
      // a null text), then its UTF-16 as the stream's order has it, which
      // is the machine's.
      quint32 bytes = 0;
      s >> bytes;
      if (s.status() != QDataStream::Ok) return false;
      if (bytes == 0xFFFFFFFFu) {
        v = base::Variant(QString());
        return true;
      }
      if (bytes % 2 != 0) return false;
      demasiado = qint64(bytes / 2) > maxChars;
      if (demasiado) return false;
      t.resize(qsizetype(bytes / 2));
      if (s.readRawData(reinterpret_cast<char*>(t.data()), int(bytes)) != int(bytes)) return false;
      v = base::Variant(t);
      return true;
    }
  }
  return false;
}

// One helper process at work and the pipe it writes to.
class Canal {
public:
  Canal(const QStringList& args, const QString& fichero, detail::Lector lector, const Espera& espera)
      : fichero_(fichero), lector_(lector), espera_(espera), plazo_(setting("VELNARIS_PLAZO_LECTOR", kPlazoMs)),
        processorAllowance_(setting("VELNARIS_PROCESADOR_LECTOR", kProcessorWithoutProgressMs)),
        fileSize_(QFileInfo(fichero).size()) {
    const QString programa = programaLector();
    if (programa.isEmpty())
      base::raise(3274, texto(kTxtSinPrograma).arg(QFileInfo(fichero).fileName(), nombreLector()));
    // Everything the child needs is made before it exists: between fork
    // and exec it may only make system calls.
    std::vector<std::string> texts = {QFile::encodeName(programa).toStdString(), kVersion};
    for (const QString& a : args) texts.push_back(QFile::encodeName(a).toStdString());
    std::vector<char*> argv;
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    const auto sinLector = [&] {
      base::raise(3274, texto(kTxtNoSeInicia).arg(QFileInfo(fichero).fileName(), nombreLector()));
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
    try {
      return leerMensaje(tipo);
    } catch (const std::bad_alloc&) {
      sinMemoria();
    }
  }

  // An allocation the system refuses while a message is kept or read: the
  // program's own refusal, naming the file, never an escape from the run.
  [[noreturn]] void sinMemoria() {
    buf_ = QByteArray();
    pos_ = 0;
    danado(texto(kTxtSinMemoria));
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

  // The file's size: what bounds how much of it can come out.
  qint64 fileSize() const { return fileSize_; }
  // The most characters one text of this file can have as the helper
  // sends it: its reader's bound, and never more than any field takes.
  qint64 longestValue() { return qMin(kTextoMasLargo, longestTextOfFile()); }
  // The most characters the file can give in one text at all (a text sent
  // by its length alone is no longer).
  qint64 longestTextOfFile() {
    if (longestText_ < 0) longestText_ = qMin(longestText(), kLargestMessage);
    return longestText_;
  }
  // The columns of the table being read, which bound its rows' messages.
  void setColumns(qint64 n) { columns_ = n; }

private:
  QByteArray leerMensaje(Mensaje& tipo) {
    QByteArray c;
    for (;;) {
      // What was handed out before is done with: dropped once it is as much
      // as one read brings, so the buffer holds about two reads, not the
      // rows of a whole megabyte.
      if (pos_ >= kTrozo) {
        buf_.remove(0, pos_);
        pos_ = 0;
      }
      // The length and the kind: a message larger than its kind can be from
      // this file is refused before a byte of it is kept.
      if (!llenar(5)) perdido();
      quint32 largo = 0;
      for (int i = 0; i < 4; ++i) largo |= quint32(quint8(buf_[pos_ + i])) << (8 * i);
      const qint64 cota = largestOf(Mensaje(buf_.at(pos_ + 4)));
      if (largo < 1 || cota == 0) danado(texto(kTxtDanado));  // no kind of the protocol
      if (qint64(largo) > cota) danado(texto(kTxtMensajeGrande));
      pos_ += 4;
      if (!llenar(qsizetype(largo))) perdido();
      c = QByteArray::fromRawData(buf_.constData() + pos_, qsizetype(largo));
      pos_ += qsizetype(largo);
      tipo = Mensaje(c.at(0));
      if (tipo != kLatido) break;
      onBeat(c);
    }
    // A message is the helper's progress: what it does next is measured from here.
    ++messages_;
    bytesAtMessage_ = bytesAtProgress_;
    processorAtProgress_ = processor_;
    writtenAtProgress_ = written_;
    quietBeats_ = 0;
    if (tipo == kError) {
      MessageReader l(c);
      qint32 numero = 0;
      QString descripcion;
      l.stream() >> numero >> descripcion;
      if (!l.whole()) danado(texto(kTxtDanado));
      terminar();
      // The helper's number and words are not the program's to show as
      // they come: a library made to misbehave chooses them. The user reads
      // the program's own refusal, with what the helper said as its detail.
      const QString detalle = helperDetail(descripcion, fichero_);
      detail::rechazar(3049, detalle.isEmpty() ? texto(kTxtNoSeLee) : texto(kTxtSuLectorDice).arg(detalle),
                       fichero_);
    }
    return c;
  }

  // The most characters one text of this file can have.
  // What the helper's own reader lets the file give, whatever the file's
  // size: a message past it is no message that reader can send.
  qint64 longestText() const { return qMax(kCellChars, detail::longestTextOf(lector_, fileSize_)); }
  // The largest message of that kind the file can give.
  qint64 largestOf(Mensaje tipo) {
    const qint64 texto = 4 + 2 * longestTextOfFile();
    qint64 cota = 0;
    switch (tipo) {
      case kLatido: cota = 1 + 4 * 8; break;
      case kFin: cota = 1; break;
      // Its values (a kind's code, then a number or a text no longer than
      // any field takes), the reasons of those it could not read (a column
      // and a text naming a column, whose name is such a text) and the
      // lengths of the texts too long (a column and a count).
      case kFila:
        cota = 1 + 4 + 4 + 4 +
               columns_ * (2 + 8 + 4 + 2 * longestValue() + 4 + 4 + 2 * (longestValue() + kReasonChars) + 4 + 8);
        break;
      case kTablas:
      case kColumnas:
      case kError: cota = kNamesFloor + 8 * texto; break;
      default: break;  // no kind of the protocol
    }
    return qMin(cota, kLargestMessage);
  }

  // A beat: the helper's counts since it started. A helper that no longer
  // advances is ended, by what it did since its last message.
  void onBeat(const QByteArray& c) {
    MessageReader l(c);
    quint64 enviados = 0, bytes = 0, procesador = 0, escritos = 0;
    l.stream() >> enviados >> bytes >> procesador >> escritos;
    // Counts only grow, and the messages told of are at most those received
    // and the ones a batch the helper has not written yet can hold.
    if (!l.whole() || qint64(enviados) < 0 || qint64(bytes) < 0 || qint64(procesador) < 0 || qint64(escritos) < 0 ||
        qint64(bytes) < bytesAtProgress_ || qint64(procesador) < processor_ || qint64(escritos) < written_ ||
        enviados < beatMessages_ || enviados > messages_ + kHeldBackMessages)
      danado(texto(kTxtDanado));
    written_ = qint64(escritos);
    beatMessages_ = enviados;
    // Messages are progress when they arrive (siguiente), not when a beat
    // claims them: a helper that claims ever more while none comes has not
    // moved.
    const bool avanza = qint64(bytes) != bytesAtProgress_;
    processor_ = qint64(procesador);
    if (avanza) {
      bytesAtProgress_ = qint64(bytes);
      processorAtProgress_ = processor_;
      writtenAtProgress_ = written_;
      quietBeats_ = 0;
    } else {
      ++quietBeats_;
    }
    const QString noAvanza = texto(kTxtNoAvanza);
    if (bytesAtProgress_ - bytesAtMessage_ > kReadsOfTheFile * qMax<qint64>(fileSize_, 0) + kReadMargin)
      danado(noAvanza.arg(texto(kTxtRelee)));
    if (processor_ - processorAtProgress_ > processorAllowance_)
      danado(noAvanza.arg(texto(kTxtSinLeer)));
    // A library that writes its warnings without end, reading nothing and
    // sending nothing, goes round in circles however fast the machine is.
    if (written_ - writtenAtProgress_ > kReadsOfTheFile * qMax<qint64>(fileSize_, 0) + kReadMargin)
      danado(noAvanza.arg(texto(kTxtSinLeer)));
    if (quietBeats_ > kQuietBeats) danado(noAvanza.arg(texto(kTxtParado)));
  }

  // Waits until n bytes past pos_ are in; false when the helper ended first.
  bool llenar(qsizetype n) {
    // The silence is counted from when the program starts waiting: rows the
    // helper wrote while the program was busy are in the pipe already.
    if (buf_.size() - pos_ < n) reloj_.restart();
    while (buf_.size() - pos_ < n) {
      if (fd_ < 0) return false;
      pollfd p = {fd_, POLLIN, 0};
      const qint64 resta = plazo_ - reloj_.elapsed();
      const int r = ::poll(&p, 1, espera_ ? kPasoMs : int(qBound(qint64(1), resta, qint64(kPasoSinVentanaMs))));
      if (r < 0 && errno != EINTR) return false;
      if (r > 0) {
        char trozo[kTrozo];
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
        base::raise(kLecturaDetenida, texto(kTxtDetenida).arg(QFileInfo(fichero_).fileName()));
      }
      if (reloj_.elapsed() > plazo_)
        danado(texto(kTxtCallado).arg(plazo_ / 1000));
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
      detail::rechazar(3049, texto(kTxtNoTermina), fichero_);
    if (pid > 0 && WIFSIGNALED(estado) && WTERMSIG(estado) == SIGABRT)
      detail::rechazar(3049, texto(kTxtMemoria), fichero_);
    if (pid > 0 && WIFEXITED(estado) && WEXITSTATUS(estado) == 127)
      base::raise(3274, texto(kTxtNoSeInicia).arg(QFileInfo(fichero_).fileName(), nombreLector()));
    detail::rechazar(3049, texto(kTxtFallo), fichero_);
  }

  QString fichero_;
  detail::Lector lector_;
  Espera espera_;
  qint64 plazo_;
  qint64 processorAllowance_;
  qint64 fileSize_;
  qint64 longestText_ = -1;  // worked out at the first message
  qint64 columns_ = 0;
  pid_t pid_ = -1;
  int fd_ = -1;
  QByteArray buf_;
  qsizetype pos_ = 0;
  QElapsedTimer reloj_;
  // What the beats told: messages, bytes read and processor time (ms) when
  // the helper last advanced, and the beats since then that did not move.
  quint64 messages_ = 0, beatMessages_ = 0;
  qint64 bytesAtProgress_ = 0, bytesAtMessage_ = 0, processor_ = 0, processorAtProgress_ = 0, quietBeats_ = 0;
  // The bytes it wrote other than its messages, and as many when it last advanced.
  qint64 written_ = 0, writtenAtProgress_ = 0;
};

class FilasHijo : public FilasOrigen {
public:
  explicit FilasHijo(std::unique_ptr<Canal> canal) : canal_(std::move(canal)) {
    Mensaje tipo;
    const QByteArray c = canal_->siguiente(tipo);
    if (tipo != kColumnas) canal_->danado(texto(kTxtDanado));
    MessageReader l(c);
    qint64 total = -1;
    const bool ok = l.texts(columnas_);
    l.stream() >> total;
    if (!ok || !l.whole() || total < -1) canal_->danado(texto(kTxtDanado));
    total_ = long(total);
    canal_->setColumns(columnas_.size());
    // Each row of any file kind takes a byte of the file at the least.
    maxRows_ = 2 * qMax<qint64>(canal_->fileSize(), 0) + (qint64(1) << 20);
  }
  bool siguiente() override {
    try {
      return leerFila();
    } catch (const std::bad_alloc&) {
      actual_.clear();
      fallos_.clear();
      canal_->sinMemoria();
    }
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fin_ || !enFila_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return total_; }
  QString fallo(int i) const override { return enFila_ && !fin_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString(); }
  qint64 cortado(int i) const override {
    return enFila_ && !fin_ && i >= 0 && i < cortados_.size() ? cortados_[i] : -1;
  }

private:
  bool leerFila() {
    if (fin_) return false;
    Mensaje tipo;
    const QByteArray c = canal_->siguiente(tipo);
    if (tipo == kFin) {
      if (c.size() != 1) canal_->danado(texto(kTxtDanado));
      fin_ = true;
      enFila_ = false;
      actual_.clear();
      canal_->terminar();
      return false;
    }
    if (tipo != kFila) canal_->danado(texto(kTxtDanado));
    if (++rowsRead_ > maxRows_)
      canal_->danado(texto(kTxtMasFilas));
    MessageReader l(c);
    QDataStream& s = l.stream();
    const qint32 ancho = qint32(columnas_.size());
    qint32 n = 0, fallidas = 0, largos = 0;
    // A row holds its table's columns, each value at least its kind's code.
    if (!l.count(n, 2) || n != ancho) canal_->danado(texto(kTxtDanado));
    actual_.resize(n);
    sinNumero_.resize(0);
    const qint64 maxChars = canal_->longestValue();
    for (qint32 i = 0; i < n; ++i) {
      bool demasiado = false;
      if (!leerValor(s, actual_[i], maxChars, demasiado))
        // A text longer than the file's reader can give: no text to keep.
        canal_->danado(texto(demasiado ? kTxtMensajeGrande : kTxtDanado));
      if (!l.ok()) canal_->danado(texto(kTxtDanado));
      if (notANumber(actual_[i])) sinNumero_ << i;
    }
    fallos_.fill(QString(), n);
    // Each failure is a column and a text: 8 bytes at the least.
    if (!l.count(fallidas, 8) || fallidas > n) canal_->danado(texto(kTxtDanado));
    for (qint32 k = 0; k < fallidas; ++k) {
      qint32 i = -1;
      QString motivo;
      s >> i >> motivo;
      if (!l.ok() || i < 0 || i >= n || motivo.isEmpty() || !fallos_[i].isEmpty()) canal_->danado(texto(kTxtDanado));
      // The reader's words are the helper's: shown on one line and cut short.
      fallos_[i] = boundedLine(std::move(motivo));
      if (fallos_[i].isEmpty()) fallos_[i] = texto(kTxtNoSeLee);
    }
    // The texts too long for any field, each a column and its length: a
    // Null sent for a text no longer than the file can give.
    cortados_.fill(-1, n);
    if (!l.count(largos, 12) || largos > n) canal_->danado(texto(kTxtDanado));
    for (qint32 k = 0; k < largos; ++k) {
      qint32 i = -1;
      qint64 largo = -1;
      s >> i >> largo;
      if (!l.ok() || i < 0 || i >= n || cortados_[i] >= 0 || !actual_[i].isNull() || largo <= kTextoMasLargo ||
          largo > canal_->longestTextOfFile())
        canal_->danado(texto(kTxtDanado));
      cortados_[i] = largo;
      if (fallos_[i].isEmpty())
        fallos_[i] = texto(kTxtTextoLargo).arg(columnas_.value(i)).arg(largo).arg(kTextoMasLargo);
    }
    if (!l.whole()) canal_->danado(texto(kTxtDanado));
    // Such a number fails its value, naming the field, as a reader's own
    // failures do: it would reach the database as no value, or as one no
    // other program reads back.
    for (qint32 i : sinNumero_) {
      actual_[i] = base::Variant::null();
      if (fallos_[i].isEmpty())
        fallos_[i] = texto(kTxtSinNumero).arg(columnas_.value(i));
    }
    // So does a text that is no Unicode (half of a character without its
    // other half, as a spreadsheet's "_xD800_" gives): the database keeps
    // texts as UTF-8, which would hold a "?" in its place.
    for (qint32 i = 0; i < n; ++i)
      if (actual_[i].isString() && !actual_[i].stringRef().isValidUtf16()) {
        actual_[i] = base::Variant::null();
        if (fallos_[i].isEmpty()) fallos_[i] = texto(kTxtSinUnicode).arg(columnas_.value(i));
      }
    enFila_ = true;
    return true;
  }

  std::unique_ptr<Canal> canal_;
  QList<base::Variant> actual_;
  QStringList fallos_;
  QList<qint32> sinNumero_;
  QList<qint64> cortados_;
  long total_ = -1;
  qint64 rowsRead_ = 0, maxRows_ = 0;
  bool fin_ = false, enFila_ = false;
};

QString textoTipo(TipoOrigen tipo) { return tipo == TipoOrigen::Access ? QStringLiteral("1") : QStringLiteral("0"); }

class OrigenHijo : public Origen {
public:
  OrigenHijo(const QString& fichero, TipoOrigen tipo, detail::Lector lector, Espera espera)
      : tipo_(tipo), lector_(lector), espera_(std::move(espera)) {
    fichero_ = fichero;
    Canal canal({QStringLiteral("tablas"), textoTipo(tipo_), fichero_}, fichero_, lector_, espera_);
    Mensaje t;
    const QByteArray c = canal.siguiente(t);
    if (t != kTablas) canal.danado(texto(kTxtSinTablas));
    try {
      MessageReader l(c);
      if (!l.texts(tablas_) || !l.whole()) canal.danado(texto(kTxtSinTablas));
    } catch (const std::bad_alloc&) {
      tablas_.clear();
      canal.sinMemoria();
    }
  }
  QStringList tablas() const override { return tablas_; }
  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    if (detail::buscarTabla(tablas_, tabla) < 0)
      base::raise(3078, texto(kTxtNoTabla).arg(tabla));
    return std::make_unique<FilasHijo>(std::make_unique<Canal>(
        QStringList{QStringLiteral("filas"), textoTipo(tipo_), fichero_, tabla}, fichero_, lector_, espera_));
  }

private:
  TipoOrigen tipo_;
  detail::Lector lector_;
  Espera espera_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> AbrirOrigen(const QString& hostPath, TipoOrigen tipo, Espera espera) {
  // A file refused by its name or first bytes is refused here, at once.
  const detail::Lector lector = detail::lectorDe(hostPath, tipo);
  return std::make_unique<OrigenHijo>(hostPath, tipo, lector, std::move(espera));
}

}  // namespace importacion
