#include "platform/pim/calendario.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/pim/pliegue.h"
#include "platform/pim/vigia.h"

#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QThread>
#include <QTimeZone>
#include <QUrl>
#include <QSet>
#include <QUuid>

#include <libical/ical.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <cerrno>
#include <cmath>
#include <deque>
#include <map>
#include <mutex>
#include <set>
#include <thread>
#include <tuple>
#include <ctime>
#include <sys/stat.h>

namespace pim {

namespace {

constexpr const char* kMarcaRegistro = "X-VELNARIS-REGISTRO";
constexpr const char* kMarcaCliente = "X-VELNARIS-CLIENTE";
constexpr const char* kNombreAdjunto = "X-FILENAME";
constexpr int kNoSeAbre = 429;
constexpr int kEnUso = 70;
// Not an error number: what motivo says of a change refused because one of
// this process is writing the calendar (raised as kEnUso).
constexpr int kEnCursoAqui = -70;
// How often one change is written again on top of another program's save
// that came between its read and its write, before it gives up (as when the
// lock is held).
constexpr int kIntentos = 100;
constexpr int kPausaBloqueoMs = 20;

std::function<void(Paso, Momento)>& puntoPrueba() {
  static std::function<void(Paso, Momento)> punto;
  return punto;
}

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

// The calendar files a change of this process holds the lock of, with its
// file work done apart: a change of one of them asked for in a turn of the
// waiting window would wait for a lock that is let go only once it returns.
std::mutex g_enCursoMutex;
std::set<QString> g_enCurso;

struct EnCurso {
  QString archivo;
  explicit EnCurso(QString a) : archivo(std::move(a)) {
    std::lock_guard<std::mutex> g(g_enCursoMutex);
    g_enCurso.insert(archivo);
  }
  ~EnCurso() {
    std::lock_guard<std::mutex> g(g_enCursoMutex);
    g_enCurso.erase(archivo);
  }
  EnCurso(const EnCurso&) = delete;
  EnCurso& operator=(const EnCurso&) = delete;
  static bool hay(const QString& archivo) {
    std::lock_guard<std::mutex> g(g_enCursoMutex);
    return g_enCurso.count(archivo) > 0;
  }
};

// What a user reads when the calendar could not be changed.
QString motivo(int numero, const QString& archivo) {
  switch (numero) {
    case 61: return QString::fromUtf8("No queda espacio en el disco para el calendario %1.").arg(archivo);
    case kEnUso: return QString::fromUtf8("El calendario %1 está en uso en otro puesto.").arg(archivo);
    case kEnCursoAqui:
      return QString::fromUtf8("El calendario %1 se está escribiendo ahora en este puesto.").arg(archivo);
    case 75:
      return QString::fromUtf8("No se puede escribir el calendario %1: el archivo o su carpeta son de sólo lectura.")
          .arg(archivo);
    case 76: return QString::fromUtf8("No se encuentra la carpeta del calendario %1.").arg(archivo);
    default:
      return QString::fromUtf8("No se puede escribir el calendario %1: %2.").arg(archivo, base::errorDescription(numero));
  }
}

struct Libre {
  void operator()(icalcomponent* c) const { icalcomponent_free(c); }
};
using Componente = std::unique_ptr<icalcomponent, Libre>;

icalcomponent_kind tipo(Clase c) { return c == Clase::Cita ? ICAL_VEVENT_COMPONENT : ICAL_VTODO_COMPONENT; }

QString texto(const char* s) { return s ? QString::fromUtf8(s) : QString(); }

// The file's identity as the host keeps it: a change by anyone changes it.
// Empty when there is no file.
using Firma = std::optional<files::FileStamp>;

// Seconds kept between two dates, bounded to four thousand years either way
// so that far-off or damaged dates never overflow what holds them (the
// minutes of the longest still fit a whole number).
constexpr double kMaxSegundos = 86400.0 * 366 * 4000;
// The times a calendar file can hold: years 1 to 9999, in seconds from 1970.
constexpr qint64 kPrimerSegundo = -62135596800;
constexpr qint64 kUltimoSegundo = 253402300799;

qint64 segundosEntre(base::Date desde, base::Date hasta) {
  return qint64(std::llround(std::clamp((hasta.serial() - desde.serial()) * 86400.0, -kMaxSegundos, kMaxSegundos)));
}

// The offset from UTC of the host's clock at that instant.
qint64 desfaseLocal(qint64 instante) {
  const time_t t = time_t(instante);
  struct tm partes {};
  if (!::localtime_r(&t, &partes)) return 0;
  return partes.tm_gmtoff;
}

// The instant of a local time, by one rule whatever was converted before
// (the C library's own conversion guesses an hour the clock shows twice from
// its previous call, so one run could read one entry in summer time and the
// next in winter time): an hour shown twice is its first pass, in summer
// time; a time inside a daylight-saving gap moves forward by the gap.
qint64 instanteLocal(base::Date d) {
  const qint64 ingenuo =
      QDateTime(QDate(d.year(), d.month(), d.day()), QTime(d.hour(), d.minute(), d.second()), Qt::UTC)
          .toSecsSinceEpoch();
  const qint64 antes = desfaseLocal(ingenuo - 86400), despues = desfaseLocal(ingenuo + 86400);
  const qint64 primero = ingenuo - antes, segundo = ingenuo - despues;
  const bool valePrimero = desfaseLocal(primero) == antes, valeSegundo = desfaseLocal(segundo) == despues;
  if (valePrimero && valeSegundo) return std::min(primero, segundo);
  if (valeSegundo) return segundo;
  return primero;  // valid, or inside a gap: the offset before it moves the time forward
}

// A local time in UTC, by the rule above.
icaltimetype utc(base::Date d, qint64 masSegundos = 0) {
  const qint64 s = std::clamp(instanteLocal(d) + masSegundos, kPrimerSegundo, kUltimoSegundo);
  return icaltime_from_timet_with_zone(time_t(s), 0, icaltimezone_get_utc_timezone());
}

// The end of an item: its start as resolved plus the length the item asks
// for, so that an item never ends before it starts, whatever the clock does
// in between.
icaltimetype fin(const std::optional<base::Date>& inicio, base::Date fin) {
  return inicio ? utc(*inicio, segundosEntre(*inicio, fin)) : utc(fin);
}

// A time as any writer may have put it: UTC, with a time zone, floating (the
// reader's local time) or a whole day.
std::optional<base::Date> fecha(icaltimetype t) {
  if (icaltime_is_null_time(t) || !icaltime_is_valid_time(t)) return std::nullopt;
  if (t.is_date || (!icaltime_is_utc(t) && !t.zone)) {
    return base::Date::fromParts(t.year, t.month, t.day, t.is_date ? 0 : t.hour, t.is_date ? 0 : t.minute,
                                 t.is_date ? 0 : t.second);
  }
  const time_t s = icaltime_is_utc(t) ? icaltime_as_timet_with_zone(t, icaltimezone_get_utc_timezone())
                                      : icaltime_as_timet_with_zone(t, t.zone);
  // The host's local time of that instant, straight from the C library
  // (the same answer as Qt's local time, at a fraction of its cost: a large
  // calendar reads thousands of times at once).
  struct tm partes {};
  if (!::localtime_r(&s, &partes)) return base::Date::fromQDateTime(QDateTime::fromSecsSinceEpoch(qint64(s)));
  return base::Date::fromParts(partes.tm_year + 1900, partes.tm_mon + 1, partes.tm_mday, partes.tm_hour, partes.tm_min,
                               partes.tm_sec);
}

// An empty value is left out: readers take a property without one for a fault.
void propiedadX(icalcomponent* c, const char* nombre, const QString& valor) {
  if (valor.isEmpty()) return;
  icalproperty* p = icalproperty_new_x(valor.toUtf8().constData());
  icalproperty_set_x_name(p, nombre);
  icalcomponent_add_property(c, p);
}

QString leerX(icalcomponent* c, const char* nombre) {
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_X_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_X_PROPERTY)) {
    if (qstrcmp(icalproperty_get_x_name(p), nombre) == 0) return texto(icalproperty_get_x(p));
  }
  return QString();
}

QString leerParametroX(icalproperty* p, const char* nombre) {
  for (icalparameter* q = icalproperty_get_first_parameter(p, ICAL_X_PARAMETER); q;
       q = icalproperty_get_next_parameter(p, ICAL_X_PARAMETER)) {
    if (qstrcmp(icalparameter_get_xname(q), nombre) == 0) return texto(icalparameter_get_xvalue(q));
  }
  return QString();
}

void alarma(icalcomponent* c, const QString& descripcion, icaltriggertype disparo) {
  icalcomponent* a = icalcomponent_new(ICAL_VALARM_COMPONENT);
  icalcomponent_add_property(a, icalproperty_new_action(ICAL_ACTION_DISPLAY));
  icalcomponent_add_property(a, icalproperty_new_description(descripcion.toUtf8().constData()));
  icalcomponent_add_property(a, icalproperty_new_trigger(disparo));
  icalcomponent_add_component(c, a);
}

// Line breaks as the calendar keeps them (a carriage return, alone or before
// a line feed, is one line feed).
QString lineas(QString texto) {
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return texto;
}

icalcomponent* componenteDe(const Elemento& e) {
  icalcomponent* c = icalcomponent_new(tipo(e.clase));
  const auto utf8 = [](const QString& s) { return s.toUtf8(); };
  icalcomponent_set_uid(c, utf8(e.uid).constData());
  icalcomponent_set_dtstamp(c, icaltime_current_time_with_zone(icaltimezone_get_utc_timezone()));
  propiedadX(c, kMarcaRegistro, TextoGuardado(e.Mileage));
  propiedadX(c, kMarcaCliente, TextoGuardado(e.BillingInformation));
  if (!e.Subject.isEmpty()) icalcomponent_set_summary(c, utf8(e.Subject).constData());
  if (!e.Location.isEmpty()) icalcomponent_set_location(c, utf8(e.Location).constData());
  if (!e.Body.isEmpty()) icalcomponent_set_description(c, utf8(lineas(e.Body)).constData());
  if (!e.Companies.isEmpty())
    icalcomponent_add_property(c, icalproperty_new_categories(utf8(e.Companies).constData()));
  if (e.clase == Clase::Cita) {
    if (e.Start) icalcomponent_set_dtstart(c, utc(*e.Start));
    if (e.End) icalcomponent_set_dtend(c, fin(e.Start, *e.End));
    if (e.ReminderMinutesBeforeStart) {
      icaltriggertype t = icaltriggertype_from_int(0);
      t.duration = icaldurationtype_from_int(-60 * *e.ReminderMinutesBeforeStart);
      alarma(c, e.Subject, t);
    }
  } else {
    if (e.StartDate) icalcomponent_set_dtstart(c, utc(*e.StartDate));
    if (e.DueDate) icalcomponent_set_due(c, fin(e.StartDate, *e.DueDate));
    if (e.ReminderSet && e.ReminderTime) {
      icaltriggertype t = icaltriggertype_from_int(0);
      t.time = utc(*e.ReminderTime);
      alarma(c, e.Subject, t);
    }
  }
  for (const Adjunto& a : e.Attachments) {
    icalattach* adj = icalattach_new_from_url(utf8(QUrl::fromLocalFile(a.ruta).toString(QUrl::FullyEncoded)).constData());
    icalproperty* p = icalproperty_new_attach(adj);
    icalattach_unref(adj);
    icalparameter* nombre = icalparameter_new_x(utf8(a.nombre).constData());
    icalparameter_set_xname(nombre, kNombreAdjunto);
    icalproperty_add_parameter(p, nombre);
    icalcomponent_add_property(c, p);
  }
  return c;
}

Elemento elementoDe(icalcomponent* c, Clase clase) {
  Elemento e;
  e.clase = clase;
  e.uid = texto(icalcomponent_get_uid(c));
  e.Mileage = leerX(c, kMarcaRegistro);
  e.BillingInformation = leerX(c, kMarcaCliente);
  e.Subject = texto(icalcomponent_get_summary(c));
  e.Location = texto(icalcomponent_get_location(c));
  e.Body = texto(icalcomponent_get_description(c));
  if (icalproperty* p = icalcomponent_get_first_property(c, ICAL_CATEGORIES_PROPERTY))
    e.Companies = texto(icalproperty_get_categories(p));
  const std::optional<base::Date> inicio = fecha(icalcomponent_get_dtstart(c));
  if (clase == Clase::Cita) {
    e.Start = inicio;
    e.End = fecha(icalcomponent_get_dtend(c));
  } else {
    e.StartDate = inicio;
    e.DueDate = fecha(icalcomponent_get_due(c));
  }
  for (icalcomponent* a = icalcomponent_get_first_component(c, ICAL_VALARM_COMPONENT); a;
       a = icalcomponent_get_next_component(c, ICAL_VALARM_COMPONENT)) {
    icalproperty* p = icalcomponent_get_first_property(a, ICAL_TRIGGER_PROPERTY);
    if (!p) continue;
    const icaltriggertype t = icalproperty_get_trigger(p);
    if (!icaltime_is_null_time(t.time)) {
      e.ReminderTime = fecha(t.time);
      e.ReminderSet = e.ReminderTime.has_value();
    } else {
      e.ReminderMinutesBeforeStart = -icaldurationtype_as_int(t.duration) / 60;
      e.ReminderSet = true;
    }
    break;
  }
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ATTACH_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ATTACH_PROPERTY)) {
    icalattach* adj = icalproperty_get_attach(p);
    if (!adj || !icalattach_get_is_url(adj)) continue;
    e.Attachments << Adjunto{leerParametroX(p, kNombreAdjunto),
                             QUrl(texto(icalattach_get_url(adj))).toLocalFile()};
  }
  return e;
}

// The folder of the calendar's own copies of attachments, beside the file.
QString raizAdjuntos(const QString& archivo) {
  QString base = archivo;
  if (base.endsWith(QLatin1String(".ics"), Qt::CaseInsensitive)) base.chop(4);
  return base + QStringLiteral(".adjuntos");
}

QString carpetaAdjuntos(const QString& archivo, const QString& uid) {
  return raizAdjuntos(archivo) + QLatin1Char('/') + files::safeFolderName(uid);
}

}  // namespace

int Elemento::Duration() const {
  if (!Start || !End) return 0;
  return int(segundosEntre(*Start, *End) / 60);
}

namespace {

// A component with a uid, by its kind, uid and the occurrence it stands for
// (a recurring event's exceptions share its uid): what another program's
// save and this program's file are matched by.
using Clave = std::pair<int, QByteArray>;

Clave claveDe(icalcomponent* c) {
  QByteArray uid(icalcomponent_get_uid(c));
  if (icalproperty* r = icalcomponent_get_first_property(c, ICAL_RECURRENCEID_PROPERTY))
    uid += '\x1f' + QByteArray(icalproperty_get_value_as_string(r));
  return {int(icalcomponent_isa(c)), uid};
}

// What each item of a calendar is decided by in a merge, as one number per
// item (see huellaDe).
using Huellas = QHash<Clave, quint64>;

}  // namespace

struct Calendario::Leido {
  quint64 lectura = 0;  // which read of the file this is (a new number each)
  Firma firma;
  QByteArray bytes;  // the file's content as read (empty for no file)
  Componente raiz;
  // The fingerprints of raiz as it stands, once asked for (kept up to date
  // by the changes made on it).
  std::optional<Huellas> huellas;
  // What the change in hand wrote or removed: in a merge, it stays as this
  // change leaves it.
  QSet<Clave> propios;
  // Whether the file read was a save made on an older file of ours, with
  // the last one laid on it: what it held is not yet in the file.
  bool reparado = false;
};

Calendario::Calendario(QString archivo, QString nombre) : archivo_(std::move(archivo)), nombre_(std::move(nombre)) {}

Calendario::~Calendario() = default;

namespace {

// How long a read waits for a calendar program that is writing the file in
// place (a half-written file does not parse): a few tries a few
// milliseconds apart before the file counts as damaged.
constexpr int kLecturasMedias = 25;
constexpr int kPausaLecturaMs = 8;

Componente analizar(const QByteArray& bytes) {
  Componente raiz(icalparser_parse_string(bytes.constData()));
  if (!raiz || icalcomponent_isa(raiz.get()) != ICAL_VCALENDAR_COMPONENT || icalcomponent_count_errors(raiz.get()) > 0)
    return nullptr;
  return raiz;
}

// The file's content as read through one open, with the identity of what
// was read.
bool leerArchivo(const QString& archivo, QByteArray& bytes, Firma& firma) {
  QFile file(archivo);
  if (!file.open(QIODevice::ReadOnly)) return false;
  struct stat st {};
  if (::fstat(file.handle(), &st) != 0) return false;
  firma = files::FileStamp{quint64(st.st_dev), quint64(st.st_ino), qint64(st.st_size),
                           qint64(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
  bytes = file.readAll();
  return true;
}

Componente vacio(const QString& nombre);
Componente reparar(const QString& archivo, Componente suyo, const Firma& firma, std::optional<Huellas>& huellas,
                   bool& reparado);

}  // namespace

Calendario::Leido& Calendario::leer() {
  Vigilar(archivo_);
  const Firma f = files::hostStamp(archivo_);
  // There, but not to be looked at (errno is the asking thread's own).
  const bool vedado = !f && errno != ENOENT;
  if (leido_ && leido_->firma == f) return *leido_;
  leido_.reset();
  aparte([&] {
    static std::atomic<quint64> lecturas{0};
    auto nuevo = std::make_unique<Leido>();
    nuevo->lectura = ++lecturas;
    if (!f) {
      if (vedado) base::raise(kNoSeAbre);
      nuevo->raiz = vacio(nombre_);
    } else {
      for (int intento = 1;; ++intento) {
        if (!leerArchivo(archivo_, nuevo->bytes, nuevo->firma)) base::raise(kNoSeAbre);
        nuevo->raiz = reparar(archivo_, analizar(nuevo->bytes), nuevo->firma, nuevo->huellas, nuevo->reparado);
        if (nuevo->raiz) break;
        if (intento >= kLecturasMedias)
          base::raise(kNoSeAbre, QStringLiteral("El calendario %1 está dañado.").arg(archivo_));
        QThread::msleep(kPausaLecturaMs);
      }
    }
    leido_ = std::move(nuevo);
  });
  return *leido_;
}

void Calendario::aparte(const std::function<void()>& trabajo, std::optional<Paso> paso) {
  // Without a turn to give, or on the thread of a work apart already, here.
  if (!mientrasEspera_ || t_relevo) {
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
  if (const std::exception_ptr error = relevo.esperar(mientrasEspera_)) std::rethrow_exception(error);
}

namespace {

QByteArray textoDe(icalcomponent* c) {
  char* s = icalcomponent_as_ical_string_r(c);
  const QByteArray bytes(s);
  icalmemory_free_buffer(s);
  return bytes;
}

// The properties whose value is one text though the library writes their
// commas and semicolons bare (it takes an unknown property for a list):
// without the escapes some readers cut the value at its first comma.
bool textoSuelto(const QByteArray& linea) {
  for (const char* nombre : {kMarcaRegistro, kMarcaCliente, "X-WR-CALNAME"})
    if (linea.startsWith(QByteArray(nombre) + ':')) return true;
  return false;
}

// The file's text with those values escaped as text values are; every other
// line stays as the library wrote it.
QByteArray conTextosEscapados(const QByteArray& ical) {
  const QList<QByteArray> fisicas = ical.split('\n');
  const auto sinCr = [](QByteArray l) {
    if (l.endsWith('\r')) l.chop(1);
    return l;
  };
  QByteArray out;
  out.reserve(ical.size() + 64);
  for (qsizetype i = 0; i < fisicas.size();) {
    // One content line: a physical line and the folded ones after it.
    qsizetype j = i + 1;
    while (j < fisicas.size() && (fisicas[j].startsWith(' ') || fisicas[j].startsWith('\t'))) ++j;
    // Those properties' names all begin with X: any other line is copied
    // without being put together.
    QByteArray linea;
    if (fisicas[i].startsWith('X')) {
      linea = sinCr(fisicas[i]);
      for (qsizetype k = i + 1; k < j; ++k) linea += sinCr(fisicas[k]).mid(1);
    }
    if (!textoSuelto(linea)) {
      for (qsizetype k = i; k < j; ++k) {
        out += fisicas[k];
        if (k + 1 < fisicas.size()) out += '\n';
      }
    } else {
      const qsizetype dos = linea.indexOf(':');
      QByteArray valor;
      for (qsizetype k = dos + 1; k < linea.size(); ++k) {
        const char ch = linea[k];
        if (ch == '\\' && k + 1 < linea.size()) {
          valor += ch;
          valor += linea[++k];  // an escape the library wrote
          continue;
        }
        if (ch == ',' || ch == ';') valor += '\\';
        valor += ch;
      }
      AnadirLinea(out, linea.left(dos + 1) + valor);
      if (j >= fisicas.size()) out.chop(2);  // the text ended without a line end
    }
    i = j;
  }
  return out;
}

}  // namespace

namespace {

Componente vacio(const QString& nombre) {
  icalcomponent* raiz = icalcomponent_new(ICAL_VCALENDAR_COMPONENT);
  icalcomponent_add_property(raiz, icalproperty_new_version("2.0"));
  icalcomponent_add_property(raiz, icalproperty_new_prodid("-//Velnaris//Agenda//ES"));
  if (!nombre.isEmpty()) propiedadX(raiz, "X-WR-CALNAME", nombre);
  return Componente(raiz);
}

}  // namespace

QString TextoGuardado(const QString& marca) {
  QString out;
  out.reserve(marca.size());
  for (const QChar c : lineas(marca))
    if (c.unicode() >= 0x20 || c == QLatin1Char('\n') || c == QLatin1Char('\t')) out += c;
  return out.trimmed();
}

void setPuntoPrueba(std::function<void(Paso, Momento)> punto) { puntoPrueba() = std::move(punto); }

void Calendario::setEspera(int maxMs, std::function<void()> mientras) {
  esperaMaxMs_ = maxMs;
  mientrasEspera_ = std::move(mientras);
}

void Calendario::Abrir() { leer(); }

namespace {

QList<Elemento> itemsDe(icalcomponent* raiz, Clase clase) {
  QList<Elemento> out;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, tipo(clase)); c;
       c = icalcomponent_get_next_component(raiz, tipo(clase)))
    out << elementoDe(c, clase);
  return out;
}

}  // namespace

QList<Elemento> Calendario::Items(Clase clase) { return itemsDe(leer().raiz.get(), clase); }

int Calendario::Count(Clase clase) { return int(Items(clase).size()); }

QList<Elemento> Calendario::Find(Clase clase, Marca marca, const QString& valor) {
  const QString buscado = TextoGuardado(valor);
  QList<Elemento> out;
  for (const Elemento& e : Items(clase))
    if (e.marca(marca) == buscado) out << e;
  return out;
}

Elemento Calendario::CreateItem(Clase clase) const {
  Elemento e;
  e.clase = clase;
  e.uid = QUuid::createUuid().toString(QUuid::WithoutBraces) + QStringLiteral("@velnaris");
  return e;
}

namespace {

// Holds the store's lock for one change. The lock is the platform's
// advisory lock of "<file>.lock": it ends when its holder lets it go or
// dies, never by age, and the file itself stays (a leftover one, empty or
// not, is nobody's lock). Another holder is waited for, trying again every
// few milliseconds with mientras run in between, up to maxMs.
class Bloqueo {
public:
  Bloqueo(const QString& archivo, Paso paso, int maxMs, const std::function<void()>& mientras) {
    QElapsedTimer reloj;
    reloj.start();
    bool esperando = false;
    for (;;) {
      base::ErrorTrap trap;
      if (trap.run([&] { lock_.emplace(files::FileLock::Host{archivo + QStringLiteral(".lock")}); })) return;
      if (trap.number() != kEnUso) base::raise(trap.number(), motivo(trap.number(), archivo));
      if (!esperando) en(paso, Momento::Esperando);
      esperando = true;
      if (reloj.elapsed() >= maxMs) base::raise(kEnUso, motivo(kEnUso, archivo));
      if (mientras) mientras();
      QThread::msleep(kPausaBloqueoMs);
    }
  }

private:
  std::optional<files::FileLock> lock_;
};

icalcomponent* componenteDeUid(icalcomponent* raiz, icalcomponent_kind kind, const QString& uid) {
  const QByteArray u = uid.toUtf8();
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, kind); c;
       c = icalcomponent_get_next_component(raiz, kind))
    if (qstrcmp(icalcomponent_get_uid(c), u.constData()) == 0) return c;
  return nullptr;
}

// Gives viejo the properties and components of nuevo, which is freed: the
// component keeps its place in the file.
void trasladar(icalcomponent* viejo, icalcomponent* nuevo) {
  while (icalproperty* p = icalcomponent_get_first_property(viejo, ICAL_ANY_PROPERTY)) {
    icalcomponent_remove_property(viejo, p);
    icalproperty_free(p);
  }
  while (icalcomponent* c = icalcomponent_get_first_component(viejo, ICAL_ANY_COMPONENT)) {
    icalcomponent_remove_component(viejo, c);
    icalcomponent_free(c);
  }
  while (icalproperty* p = icalcomponent_get_first_property(nuevo, ICAL_ANY_PROPERTY)) {
    icalcomponent_remove_property(nuevo, p);
    icalcomponent_add_property(viejo, p);
  }
  while (icalcomponent* c = icalcomponent_get_first_component(nuevo, ICAL_ANY_COMPONENT)) {
    icalcomponent_remove_component(nuevo, c);
    icalcomponent_add_component(viejo, c);
  }
  icalcomponent_free(nuevo);
}

// Replaces the component of the item's uid where it stands (the file keeps
// its order, so the item found first stays the first), or adds one. Answers
// the component.
icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento, icalcomponent* viejo) {
  icalcomponent* nuevo = componenteDe(elemento);
  if (!viejo) {
    icalcomponent_add_component(raiz, nuevo);
    return nuevo;
  }
  trasladar(viejo, nuevo);
  return viejo;
}

icalcomponent* poner(icalcomponent* raiz, const Elemento& elemento) {
  return poner(raiz, elemento, componenteDeUid(raiz, tipo(elemento.clase), elemento.uid));
}

void quitar(icalcomponent* raiz, icalcomponent* c) {
  icalcomponent_remove_component(raiz, c);
  icalcomponent_free(c);
}

}  // namespace

namespace {

// Every file this program writes carries an identity of its own in the
// calendar's properties (calendar programs keep properties they do not know).
constexpr const char* kEscritura = "X-VELNARIS-ESCRITURA";

// What the clean-up decides an item by: its markers and the properties this
// program writes, as values. A calendar program's save may reorder, refold
// or re-escape the properties of every item; that changes nothing here.
QString huella(icalcomponent* c) {
  const Clase clase = icalcomponent_isa(c) == ICAL_VTODO_COMPONENT ? Clase::Tarea : Clase::Cita;
  const Elemento e = elementoDe(c, clase);
  const auto f = [](const std::optional<base::Date>& d) {
    return d ? QString::number(d->serial(), 'g', 17) : QStringLiteral("-");
  };
  QStringList partes{QString::number(int(clase)), e.Mileage, e.BillingInformation, e.Subject, e.Location,
                     e.Companies, e.Body, f(e.Start), f(e.End), f(e.StartDate), f(e.DueDate),
                     e.ReminderMinutesBeforeStart ? QString::number(*e.ReminderMinutesBeforeStart) : QStringLiteral("-"),
                     f(e.ReminderTime), QString::number(int(e.ReminderSet))};
  for (const Adjunto& a : e.Attachments) partes << a.nombre << a.ruta;
  return partes.join(QChar(0x1f));
}

bool esNuestro(icalcomponent* c) {
  return !leerX(c, kMarcaRegistro).isEmpty() || !leerX(c, kMarcaCliente).isEmpty();
}

// The texts of a component's properties and of its components, in no
// particular order: a program that writes them in another order leaves it
// the same.
QByteArray textoSinOrden(icalcomponent* c) {
  QList<QByteArray> partes;
  for (icalproperty* p = icalcomponent_get_first_property(c, ICAL_ANY_PROPERTY); p;
       p = icalcomponent_get_next_property(c, ICAL_ANY_PROPERTY)) {
    char* t = icalproperty_as_ical_string_r(p);
    partes << QByteArray(t);
    icalmemory_free_buffer(t);
  }
  for (icalcomponent* k = icalcomponent_get_first_component(c, ICAL_ANY_COMPONENT); k;
       k = icalcomponent_get_next_component(c, ICAL_ANY_COMPONENT))
    partes << '\x1e' + textoSinOrden(k) + '\x1f';
  std::sort(partes.begin(), partes.end());
  return QByteArray::number(int(icalcomponent_isa(c))) + '\n' + partes.join('\n');
}

// What a merge decides an item by: for an item of this program's (it
// carries one of the markers), the values this program writes (huella);
// for any other, everything it holds, in any order.
quint64 huellaDe(icalcomponent* c) {
  const QByteArray t = esNuestro(c) ? huella(c).toUtf8() : textoSinOrden(c);
  return quint64(qHashBits(t.constData(), size_t(t.size()), 0x76656c6e));
}

Huellas huellasDe(icalcomponent* raiz) {
  Huellas out;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(raiz, ICAL_ANY_COMPONENT))
    if (icalcomponent_get_uid(c)) {
      const Clave k = claveDe(c);
      if (!out.contains(k)) out.insert(k, huellaDe(c));  // the first of one item, as a merge takes it
    }
  return out;
}

std::optional<quint64> huellaEn(const Huellas& h, const Clave& k) {
  const auto i = h.constFind(k);
  if (i == h.cend()) return std::nullopt;
  return *i;
}

// Which side an item is taken from, given what it is in this program's
// calendar (n), in the file of ours the other program's save was made on
// (x) and in that save (s); nullopt where it is not there.
enum class Lado { Suyo, Nuestro };
Lado elegir(std::optional<quint64> n, std::optional<quint64> x, std::optional<quint64> s, bool propio) {
  if (n == s) return Lado::Suyo;  // the same on both sides: theirs stays as it is
  if (propio) return Lado::Nuestro;  // this change on top
  if (s == x) return Lado::Nuestro;  // they left it as they found it
  return Lado::Suyo;  // they added, changed or removed it since
}

// What another program saved (suyo) with this program's calendar laid on
// it: nuestro with its fingerprints hn; hx, the fingerprints of the file of
// ours the save was made on (as this program wrote it: an item missing from
// the save that file did not hold either was never the other program's to
// remove); propios, what this change wrote or removed, which stays as it
// leaves it. Anything else the other program added, changed or removed
// since that file is taken as it left it, and so are its time zones and
// calendar properties. Answers the merged calendar (suyo's tree) and, in
// hecho, its fingerprints.
Componente fusionar(icalcomponent* nuestro, const Huellas& hn, const Huellas& hx, Componente suyo,
                    const QSet<Clave>& propios, Huellas& hecho) {
  QHash<Clave, icalcomponent*> nuestros;
  QList<Clave> orden;
  for (icalcomponent* c = icalcomponent_get_first_component(nuestro, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(nuestro, ICAL_ANY_COMPONENT)) {
    if (!icalcomponent_get_uid(c)) continue;
    const Clave k = claveDe(c);
    if (nuestros.contains(k)) continue;
    nuestros.insert(k, c);
    orden << k;
  }
  const auto huellaNuestra = [&](const Clave& k) -> std::optional<quint64> {
    if (const auto h = huellaEn(hn, k)) return h;
    if (icalcomponent* c = nuestros.value(k)) return huellaDe(c);
    return std::nullopt;
  };
  QList<icalcomponent*> suyos;
  for (icalcomponent* c = icalcomponent_get_first_component(suyo.get(), ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(suyo.get(), ICAL_ANY_COMPONENT))
    if (icalcomponent_get_uid(c)) suyos << c;
  hecho.clear();
  hecho.reserve(qMax(hn.size(), suyos.size()));
  QSet<Clave> vistos;
  for (icalcomponent* c : suyos) {
    const Clave k = claveDe(c);
    if (vistos.contains(k)) continue;  // a second component of one item: left as it is
    vistos.insert(k);
    const quint64 s = huellaDe(c);
    const std::optional<quint64> n = huellaNuestra(k);
    if (elegir(n, huellaEn(hx, k), s, propios.contains(k)) == Lado::Suyo) {
      hecho.insert(k, s);
    } else if (icalcomponent* mio = nuestros.value(k)) {
      trasladar(c, icalcomponent_new_clone(mio));
      hecho.insert(k, *n);
    } else {
      quitar(suyo.get(), c);
    }
  }
  for (const Clave& k : orden) {
    if (vistos.contains(k)) continue;
    const std::optional<quint64> n = huellaNuestra(k);
    if (elegir(n, huellaEn(hx, k), std::nullopt, propios.contains(k)) == Lado::Suyo) continue;
    icalcomponent_add_component(suyo.get(), icalcomponent_new_clone(nuestros.value(k)));
    hecho.insert(k, *n);
  }
  return suyo;
}

// Every file this program writes carries an identity of its own in the
// calendar's properties (calendar programs keep properties they do not
// know), and this process remembers the last files it put in the
// calendar's place: their identity, their stamp there and the fingerprints
// of their items as written. A save another program makes on one of them
// names it by the identity it kept, and is merged on what that file held;
// the newest is kept whole too, for a save that lacks what it holds.
struct Puesto {
  QString id;
  files::FileStamp firma;
  Huellas huellas;
};
struct Puestos {
  std::deque<Puesto> lista;  // oldest first
  QByteArray ultimo;         // the newest's content
};
// Enough for the rounds of the longest change and the changes after it
// that a slow save of the other program may still be made on.
constexpr size_t kPuestosGuardados = 64;
std::mutex g_puestosMutex;
std::map<QString, Puestos> g_puestos;  // by calendar file

void anotarPuesto(const QString& archivo, Puesto puesto, const QByteArray& bytes) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  Puestos& p = g_puestos[archivo];
  p.lista.push_back(std::move(puesto));
  p.ultimo = bytes;
  while (p.lista.size() > kPuestosGuardados) p.lista.pop_front();
}

// The fingerprints of the file of ours of that identity, when this process
// put it in place.
std::optional<Huellas> huellasPuestas(const QString& archivo, const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const auto p = g_puestos.find(archivo);
  if (p == g_puestos.end()) return std::nullopt;
  for (auto e = p->second.lista.crbegin(); e != p->second.lista.crend(); ++e)
    if (e->id == id) return e->huellas;
  return std::nullopt;
}

// A file read whole (suyo) as this process's calendar stands: when it is a
// save another program made on a file of ours older than the one this
// process last put in place (that file stood for a moment only, before a
// merge took its place, or the save was long under way), the newest file's
// content is laid on it as a merge would have. Answers it with its
// fingerprints when they are known without working them out.
Componente reparar(const QString& archivo, Componente suyo, const Firma& firma, std::optional<Huellas>& huellas,
                   bool& reparado) {
  if (!suyo) return suyo;
  const QString id = leerX(suyo.get(), kEscritura);
  if (id.isEmpty()) return suyo;
  Huellas base, ultimas;
  QByteArray ultimo;
  {
    std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
    const auto p = g_puestos.find(archivo);
    if (p == g_puestos.end() || p->second.lista.empty()) return suyo;
    const Puesto& nuevo = p->second.lista.back();
    if (nuevo.id == id) {
      if (firma && *firma == nuevo.firma) huellas = nuevo.huellas;  // our own file, as we left it
      return suyo;
    }
    const auto e = std::find_if(p->second.lista.cbegin(), p->second.lista.cend(),
                                [&](const Puesto& x) { return x.id == id; });
    if (e == p->second.lista.cend()) return suyo;
    base = e->huellas;
    ultimas = nuevo.huellas;
    ultimo = p->second.ultimo;
  }
  const Componente nuestro = analizar(ultimo);
  if (!nuestro) return suyo;
  // Only a merge that brings something back makes the file one to write
  // again: a save that lacks nothing of ours is the other program's file as
  // it left it.
  const Huellas guardadas = huellasDe(suyo.get());
  Huellas hechas;
  suyo = fusionar(nuestro.get(), ultimas, base, std::move(suyo), {}, hechas);
  reparado = hechas != guardadas;
  huellas = std::move(hechas);
  return suyo;
}

void ponerEscritura(icalcomponent* raiz, const QString& id) {
  for (icalproperty* p = icalcomponent_get_first_property(raiz, ICAL_X_PROPERTY); p;) {
    icalproperty* siguiente = icalcomponent_get_next_property(raiz, ICAL_X_PROPERTY);
    if (qstrcmp(icalproperty_get_x_name(p), kEscritura) == 0) {
      icalcomponent_remove_property(raiz, p);
      icalproperty_free(p);
    }
    p = siguiente;
  }
  propiedadX(raiz, kEscritura, id);
}

// What another program saved, read from the file taken out of the file's
// place; a program writing the file in place may be in the middle of it, so
// a text that does not parse is read again a few times. Empty when it never
// parses (nothing of it can be kept) or nothing was there.
Componente leerEstable(const std::function<QByteArray()>& leerSacado) {
  for (int intento = 1; intento <= kLecturasMedias; ++intento) {
    const QByteArray bytes = leerSacado();
    if (Componente raiz = analizar(bytes)) return raiz;
    QThread::msleep(kPausaLecturaMs);
  }
  return nullptr;
}

}  // namespace

namespace {

// An item this change wrote (as it now stands) or is about to remove, noted
// for the merge: its fingerprint follows, and it stays as this change
// leaves it.
void notarEscrito(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c) {
  const Clave k = claveDe(c);
  propios.insert(k);
  if (huellas) huellas->insert(k, huellaDe(c));
}

void notarQuitado(std::optional<Huellas>& huellas, QSet<Clave>& propios, icalcomponent* c) {
  const Clave k = claveDe(c);
  propios.insert(k);
  if (huellas) huellas->remove(k);
}

}  // namespace

bool Calendario::cambiar(Paso paso, const std::function<bool(Leido&)>& cambio) {
  // A folder that is gone (its file system unmounted, removed by hand) is
  // not made again: a calendar written there would be one nobody reads.
  const QString carpeta = QFileInfo(archivo_).absolutePath();
  if (!QFileInfo(carpeta).isDir()) base::raise(76, motivo(76, archivo_));
  // Asked for in a turn the window takes while a change of this process
  // holds the lock: refused at once, not waited for.
  if (EnCurso::hay(archivo_)) base::raise(kEnUso, motivo(kEnCursoAqui, archivo_));
  Bloqueo bloqueo(archivo_, paso, esperaMaxMs_, mientrasEspera_);
  const EnCurso enCurso(archivo_);
  // A change applied to the parsed copy and never written must not be taken
  // for the file: the copy goes unless the step ends well.
  struct Olvido {
    std::unique_ptr<Leido>& leido;
    bool guardado = false;
    ~Olvido() {
      if (!guardado) leido.reset();
    }
  } olvido{leido_};
  en(paso, Momento::AntesDeLeer);
  Leido& l = leer();
  l.propios.clear();
  en(paso, Momento::Leido);
  bool escribe = false;
  // The change on the tree and the file work, with the window's turns given
  // meanwhile (the change's own callbacks run on this thread all the same).
  aparte([&] {
    if (!cambio(l)) return;
    escribe = true;
    en(paso, Momento::AntesDeEscribir);
    // What this change expects to take out of the file's place: anything
    // else is another program's save.
    Firma esperada = l.firma;
    // The file this change was made on, for a save that names no file of
    // ours (its fingerprints worked out only then), and the file put in
    // place by the round before.
    const QByteArray leidoBytes = l.bytes;
    std::optional<Huellas> anterior;
    if (!l.huellas) l.huellas = huellasDe(l.raiz.get());
    for (int ronda = 1;; ++ronda) {
      const QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
      ponerEscritura(l.raiz.get(), id);
      const QByteArray bytes = conTextosEscapados(textoDe(l.raiz.get()));
      Componente suyo;
      base::ErrorTrap trap;
      files::FileStamp escrito;
      const bool hecho = trap.run([&] {
        escrito = files::exchangeHostContent(archivo_, bytes, [&](const Firma& sacado, const auto& leerSacado) {
          if (sacado == esperada || !sacado) return;  // nothing there now: nothing of anyone's to keep
          suyo = leerEstable(leerSacado);
          en(paso, Momento::Sacado);
        });
      });
      if (!hecho) base::raise(trap.number(), motivo(trap.number(), archivo_));
      anotarPuesto(archivo_, Puesto{id, escrito, *l.huellas}, bytes);
      if (!suyo) {
        l.firma = escrito;
        l.bytes = bytes;
        l.propios.clear();
        l.reparado = false;
        olvido.guardado = true;
        return;
      }
      // Another program saved the file meanwhile: its save is now out of the
      // file's place, and this calendar is laid on it, on what the file of
      // ours it was made on held, and written again in place of this round's
      // file.
      std::optional<Huellas> base = huellasPuestas(archivo_, leerX(suyo.get(), kEscritura));
      if (!base && ronda == 1) {
        const Componente leido = leidoBytes.isEmpty() ? Componente() : analizar(leidoBytes);
        base = leido ? huellasDe(leido.get()) : Huellas();
      }
      if (!base) base = anterior;
      Huellas hechas;
      l.raiz = fusionar(l.raiz.get(), *l.huellas, *base, std::move(suyo), l.propios, hechas);
      anterior = std::exchange(*l.huellas, std::move(hechas));
      esperada = escrito;
      if (ronda >= kIntentos) base::raise(kEnUso, motivo(kEnUso, archivo_));
    }
  }, paso);
  if (!escribe) olvido.guardado = true;
  return escribe;
}

void Calendario::Save(const Elemento& elemento) {
  cambiar(Paso::Guardar, [&](Leido& l) {
    notarEscrito(l.huellas, l.propios, poner(l.raiz.get(), elemento));
    return true;
  });
}

Elemento Calendario::Escribir(Clase clase, Marca marca, const QString& valor,
                              const std::function<void(Elemento&)>& rellenar) {
  return WriteAll({ItemWrite{clase, marca, valor, rellenar}}).value(0);
}

QList<Elemento> Calendario::WriteAll(const QList<ItemWrite>& escrituras) {
  QList<Elemento> out;
  if (escrituras.isEmpty()) return out;
  cambiar(Paso::Escribir, [&](Leido& l) {
    out.clear();
    // Looked up under the lock: two processes writing one marker at once
    // find each other's item instead of adding one each. The first item of
    // each marker, by class and kind of marker, found once for the step.
    std::map<std::tuple<int, int, QString>, icalcomponent*> primeros;
    const auto clave = [](Clase c, Marca m, const QString& v) { return std::tuple(int(c), int(m), v); };
    for (const Clase c : {Clase::Cita, Clase::Tarea}) {
      for (icalcomponent* k = icalcomponent_get_first_component(l.raiz.get(), tipo(c)); k;
           k = icalcomponent_get_next_component(l.raiz.get(), tipo(c))) {
        primeros.emplace(clave(c, Marca::Registro, leerX(k, kMarcaRegistro)), k);
        primeros.emplace(clave(c, Marca::Cliente, leerX(k, kMarcaCliente)), k);
      }
    }
    for (const ItemWrite& w : escrituras) {
      const auto hallado = primeros.find(clave(w.clase, w.marca, TextoGuardado(w.valor)));
      icalcomponent* viejo = hallado != primeros.end() ? hallado->second : nullptr;
      Elemento e = viejo ? elementoDe(viejo, w.clase) : CreateItem(w.clase);
      enElQuePide([&] { w.rellenar(e); });
      e.clase = w.clase;
      if (viejo && e.uid != texto(icalcomponent_get_uid(viejo))) viejo = componenteDeUid(l.raiz.get(), tipo(e.clase), e.uid);
      icalcomponent* puesto = poner(l.raiz.get(), e, viejo);
      notarEscrito(l.huellas, l.propios, puesto);
      // A later write of the marker the item now carries finds it.
      primeros.emplace(clave(w.clase, Marca::Registro, TextoGuardado(e.Mileage)), puesto);
      primeros.emplace(clave(w.clase, Marca::Cliente, TextoGuardado(e.BillingInformation)), puesto);
      out << e;
    }
    return true;
  });
  return out;
}

bool Calendario::Cambiar(Clase clase, const QString& uid, const std::function<Accion(Elemento&)>& cambio) {
  bool hallado = false;
  bool borrado = false;
  cambiar(Paso::Cambiar, [&](Leido& l) {
    icalcomponent* c = componenteDeUid(l.raiz.get(), tipo(clase), uid);
    hallado = c != nullptr;
    borrado = false;
    if (!c) return false;
    Elemento e = elementoDe(c, clase);
    Accion accion = Accion::Nada;
    enElQuePide([&] { accion = cambio(e); });
    switch (accion) {
      case Accion::Nada: return false;
      case Accion::Guardar:
        e.uid = uid;
        notarEscrito(l.huellas, l.propios, poner(l.raiz.get(), e));
        return true;
      case Accion::Borrar:
        notarQuitado(l.huellas, l.propios, c);
        quitar(l.raiz.get(), c);
        borrado = true;
        return true;
    }
    return false;
  });
  if (borrado) quitarCarpeta(carpetaAdjuntos(archivo_, uid));
  return hallado;
}

namespace {

}  // namespace

int Calendario::Depurar(const std::function<bool(const QString& marca)>& vigente) {
  // The file as it is now, without the lock: its markers and what each of
  // its items then held.
  en(Paso::Depurar, Momento::AntesDeLeer);
  QHash<QString, QString> antes;
  QStringList marcas;
  quint64 lectura = 0;
  aparte([&] {
    Leido& l = leer();
    lectura = l.lectura;
    en(Paso::Depurar, Momento::Leido);
    QSet<QString> vistas;
    for (const Clase clase : {Clase::Cita, Clase::Tarea}) {
      for (icalcomponent* c = icalcomponent_get_first_component(l.raiz.get(), tipo(clase)); c;
           c = icalcomponent_get_next_component(l.raiz.get(), tipo(clase))) {
        const QString marca = leerX(c, kMarcaRegistro);
        if (marca.isEmpty()) continue;
        antes.insert(texto(icalcomponent_get_uid(c)), huella(c));
        if (!vistas.contains(marca)) marcas << marca;
        vistas.insert(marca);
      }
    }
  });
  // The database is asked with the store free.
  QHash<QString, bool> respuestas;
  for (const QString& m : marcas) respuestas.insert(m, vigente(m));

  QStringList uids;
  // On the very read that was asked about, every item is as it was then;
  // on another, each item is compared with what it held.
  const auto decidir = [&](const Leido& l, QList<icalcomponent*>& sobran) {
    icalcomponent* raiz = l.raiz.get();
    const bool mismaLectura = l.lectura == lectura;
    sobran.clear();
    uids.clear();
    for (const Clase clase : {Clase::Cita, Clase::Tarea}) {
      QSet<QString> vistas;
      for (icalcomponent* c = icalcomponent_get_first_component(raiz, tipo(clase)); c;
           c = icalcomponent_get_next_component(raiz, tipo(clase))) {
        const QString marca = leerX(c, kMarcaRegistro);
        if (marca.isEmpty()) continue;  // the user's own item
        const QString uid = texto(icalcomponent_get_uid(c));
        // Only an item as it was when the database was asked is decided on.
        const auto previo = antes.constFind(uid);
        const bool decidido = previo != antes.cend() && respuestas.contains(marca) && (mismaLectura || *previo == huella(c));
        if (!vistas.contains(marca) && (!decidido || respuestas.value(marca))) {
          vistas.insert(marca);
          continue;
        }
        sobran << c;
        uids << uid;
      }
    }
  };
  QList<icalcomponent*> sobran;
  bool reparado = false;
  aparte([&] {
    Leido& l = leer();
    decidir(l, sobran);
    reparado = l.reparado;
  });
  // Nothing to take away: the file is not touched, unless it is a save
  // another program made on an older file of ours, which gets back what
  // that file lacked now rather than at the next change.
  if (sobran.isEmpty() && !reparado) return 0;
  cambiar(Paso::Depurar, [&](Leido& l) {
    decidir(l, sobran);
    for (icalcomponent* c : sobran) {
      notarQuitado(l.huellas, l.propios, c);
      quitar(l.raiz.get(), c);
    }
    return !sobran.isEmpty() || l.reparado;
  });
  for (const QString& uid : uids) quitarCarpeta(carpetaAdjuntos(archivo_, uid));
  return int(sobran.size());
}

std::optional<bool> Calendario::Reparar() {
  struct Visto {
    ~Visto() { en(Paso::Reparar, Momento::Visto); }
  } visto;
  if (EnCurso::hay(archivo_)) return std::nullopt;
  const Firma f = files::hostStamp(archivo_);
  if (!f) return false;
  // The last file of ours, as we put it in place: nothing to look at.
  QByteArray ultimoId;
  {
    std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
    const auto p = g_puestos.find(archivo_);
    if (p == g_puestos.end() || p->second.lista.empty() || p->second.lista.back().firma == *f) return false;
    ultimoId = QByteArray(kEscritura) + ':' + p->second.lista.back().id.toUtf8();
  }
  bool falta = false;
  aparte([&] {
    QByteArray bytes;
    Firma leida;
    if (!leerArchivo(archivo_, bytes, leida)) return;  // gone meanwhile: nothing there to write on
    // No file of ours, or a save made on our last one (it names it): the
    // file is not parsed for that.
    if (!bytes.contains(kEscritura) || bytes.contains(ultimoId)) return;
    falta = leer().reparado;
  });
  if (!falta) return false;
  return cambiar(Paso::Reparar, [](Leido& l) { return l.reparado; });
}

void Calendario::Delete(const Elemento& elemento) {
  cambiar(Paso::Borrar, [&](Leido& l) {
    icalcomponent* viejo = componenteDeUid(l.raiz.get(), tipo(elemento.clase), elemento.uid);
    if (!viejo) return false;
    notarQuitado(l.huellas, l.propios, viejo);
    quitar(l.raiz.get(), viejo);
    return true;
  });
  quitarCarpeta(carpetaAdjuntos(archivo_, elemento.uid));
}

bool Calendario::Propio(const QString& ruta) const {
  // The real folder beside the file, its own last level not followed: a
  // link there leads outside the store.
  const QString adjuntos = raizAdjuntos(archivo_);
  const QString carpeta = QFileInfo(QFileInfo(archivo_).absolutePath()).canonicalFilePath();
  if (carpeta.isEmpty() || QFileInfo(adjuntos).isSymLink()) return false;
  const QString raiz = carpeta + QLatin1Char('/') + QFileInfo(adjuntos).fileName();
  const QString real = QFileInfo(ruta).canonicalFilePath();
  return !real.isEmpty() && real.startsWith(raiz + QLatin1Char('/'));
}

void Calendario::quitarArchivo(const QString& ruta) const {
  if (QFileInfo(ruta).isFile() && Propio(ruta)) QFile::remove(ruta);
}

void Calendario::quitarCarpeta(const QString& ruta) const {
  if (QFileInfo(ruta).isDir() && Propio(ruta)) QDir(QFileInfo(ruta).canonicalFilePath()).removeRecursively();
}

void Calendario::AddAttachment(Elemento& elemento, const QString& origen, const QString& nombre) {
  const QFileInfo fuente(origen);
  if (!fuente.isFile()) base::raise(53);
  const QString carpeta = carpetaAdjuntos(archivo_, elemento.uid);
  const QString destino = carpeta + QLatin1Char('/') + files::safeFolderName(fuente.fileName());
  for (qsizetype i = 0; i < elemento.Attachments.size(); ++i) {
    if (elemento.Attachments[i].nombre != nombre) continue;
    if (QFileInfo(elemento.Attachments[i].ruta).fileName() == QFileInfo(destino).fileName() &&
        QFileInfo::exists(elemento.Attachments[i].ruta) && Propio(elemento.Attachments[i].ruta))
      return;
    // The item names a file: only the calendar's own copy is ever removed.
    quitarArchivo(elemento.Attachments[i].ruta);
    elemento.Attachments.removeAt(i);
    break;
  }
  // The store folder is never made again here either (see cambiar).
  if (!QFileInfo(QFileInfo(archivo_).absolutePath()).isDir()) base::raise(76, motivo(76, archivo_));
  const QString noSeAdjunta =
      QString::fromUtf8("No se puede adjuntar el documento %1 al calendario %2: la carpeta de adjuntos %3 no es "
                        "del calendario o no se puede escribir.")
          .arg(nombre, archivo_, raizAdjuntos(archivo_));
  // A folder of attachments that is a link leads elsewhere: nothing is made
  // there, not even the item's folder.
  if (QFileInfo(raizAdjuntos(archivo_)).isSymLink()) base::raise(75, noSeAdjunta);
  if (!QDir().mkpath(carpeta) || !Propio(carpeta)) base::raise(75, noSeAdjunta);
  quitarArchivo(destino);
  if (QFileInfo::exists(destino) || QFileInfo(destino).isSymLink()) base::raise(75, noSeAdjunta);
  // Whole or not at all: a copy cut short (a full disk, a kill) never stands
  // under the name an item would read as the attachment.
  base::ErrorTrap trap;
  if (!trap.run([&] { files::copyHostFileAsNew(fuente.absoluteFilePath(), destino); })) {
    if (trap.number() == 58) base::raise(75, noSeAdjunta);  // made there meanwhile: as when it was there before
    base::raise(trap.number(), trap.description());
  }
  elemento.Attachments << Adjunto{nombre, destino};
}

QByteArray Fusionar(const QByteArray& nuestro, const QByteArray& base, const QByteArray& suyo,
                    const QStringList& propios) {
  const Componente n = analizar(nuestro), b = analizar(base);
  Componente s = analizar(suyo);
  if (!n || !b || !s) base::raise(kNoSeAbre);
  QSet<Clave> mios;
  for (const QString& uid : propios)
    for (const icalcomponent_kind k : {ICAL_VEVENT_COMPONENT, ICAL_VTODO_COMPONENT}) mios.insert({int(k), uid.toUtf8()});
  Huellas hechas;
  const Componente hecho = fusionar(n.get(), huellasDe(n.get()), huellasDe(b.get()), std::move(s), mios, hechas);
  return textoDe(hecho.get());
}

}  // namespace pim
