// One manager's calendar: its reads and its changes, each one step under
// the store's lock on the file as it is then, written by an atomic swap and
// merged again with another program's save found there; see calendario.h.
// The file's text, the items' components, the merge, the memory of the
// files put in place, the work apart and the attachments are each in a file
// of their own beside this one.
#include "platform/pim/calendario.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/pim/apart.h"
#include "platform/pim/attachments.h"
#include "platform/pim/calendarfile.h"
#include "platform/pim/components.h"
#include "platform/pim/merge.h"
#include "platform/pim/placedfiles.h"
#include "platform/pim/refusals.h"
#include "platform/pim/watch.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QUuid>
#include <QVarLengthArray>

#include <atomic>
#include <cerrno>
#include <map>
#include <mutex>
#include <set>
#include <tuple>

namespace pim {

using namespace detail;

namespace {

// How often one change is written again on top of another program's save
// that came between its read and its write, before it gives up (as when the
// lock is held).
constexpr int kIntentos = 100;
constexpr int kPausaBloqueoMs = 20;
// The longest slice of a step's items run at once on the thread that asked.
constexpr int kTrozoMs = 3;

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

// Calls f(component, class) for each appointment of the tree in file order,
// then for each task, in one walk of the tree (a walk by kind visits every
// component all the same). f must not change the tree.
template <typename F>
void citasYTareas(icalcomponent* raiz, F&& f) {
  QVarLengthArray<icalcomponent*, 64> tareas;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, ICAL_ANY_COMPONENT); c;
       c = icalcomponent_get_next_component(raiz, ICAL_ANY_COMPONENT)) {
    const icalcomponent_kind k = icalcomponent_isa(c);
    if (k == ICAL_VEVENT_COMPONENT) f(c, Clase::Cita);
    else if (k == ICAL_VTODO_COMPONENT) tareas.append(c);
  }
  for (icalcomponent* c : tareas) f(c, Clase::Tarea);
}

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
  // The items' texts as the file holds them, while the tree is the file's:
  // a write takes them again for the items it did not change.
  Textos textos;
  // The parts of the tree's components as found (merge.h), kept with the
  // tree from one change and one run to the next: every change of a
  // component drops its entry, a tree of a merge starts without any.
  PartesConocidas conocidas;
};

// What a clean-up read of the file, with the store free, and what the
// database answered about its markers: each item with a marker as it was
// then, by uid; then, decided on a tree, the items it removes.
struct Calendario::Depuracion {
  quint64 lectura = 0;
  QHash<QString, quint64> antes;  // by uid, its fingerprint then
  QStringList marcas;             // each once, in file order
  QHash<QString, bool> respuestas;
  QList<icalcomponent*> sobran;
  QStringList uids;
};

// A periodic run makes a calendar of its own each time: the tree the last
// one read or wrote is handed on to the next, which takes it while the
// file's stamp says nobody changed it, instead of parsing the file again.
struct Calendario::Dejados {
  std::mutex mutex;
  std::map<QString, std::unique_ptr<Leido>> porArchivo;
};

Calendario::Dejados& Calendario::dejados() {
  static Dejados d;
  return d;
}

Calendario::Calendario(QString archivo, QString nombre) : archivo_(std::move(archivo)), nombre_(std::move(nombre)) {}

Calendario::~Calendario() {
  if (!leido_ || !leido_->firma) return;
  leido_->propios.clear();
  Dejados& d = dejados();
  std::lock_guard<std::mutex> g(d.mutex);
  d.porArchivo[archivo_] = std::move(leido_);
}

Calendario::Leido& Calendario::leer() {
  watchFile(archivo_);
  const Firma f = files::hostStamp(archivo_);
  // There, but not to be looked at (errno is the asking thread's own).
  const bool vedado = !f && errno != ENOENT;
  if (leido_ && leido_->firma == f) return *leido_;
  // The tree read before, for a file saved since with the same bytes (a
  // calendar program saves the calendar it holds between two runs).
  std::unique_ptr<Leido> previo = std::move(leido_);
  if (f) {
    Dejados& d = dejados();
    std::lock_guard<std::mutex> g(d.mutex);
    const auto dejado = d.porArchivo.find(archivo_);
    if (dejado != d.porArchivo.end()) {
      std::unique_ptr<Leido> l = std::move(dejado->second);
      d.porArchivo.erase(dejado);
      if (l->firma == f) {
        leido_ = std::move(l);
        return *leido_;
      }
      if (!previo) previo = std::move(l);
    }
  }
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
        // The same bytes parse to the same tree: the one read before is
        // this file's, unless it had a newer file of ours laid on it, or
        // the file is one a newer file of ours is to be laid on now.
        if (previo && previo->raiz && !previo->reparado && !previo->bytes.isEmpty() &&
            previo->bytes == nuevo->bytes && comoEsta(archivo_, leerX(previo->raiz.get(), kEscritura))) {
          previo->firma = nuevo->firma;
          leido_ = std::move(previo);
          return;
        }
        // A calendar program saves the whole file when its user changed
        // one appointment of its own: the tree takes that one item.
        if (previo && previo->raiz && !previo->reparado && !previo->bytes.isEmpty() &&
            comoEsta(archivo_, leerX(previo->raiz.get(), kEscritura)) && tomarCambioAjeno(*previo, nuevo->bytes)) {
          previo->firma = nuevo->firma;
          leido_ = std::move(previo);
          return;
        }
        nuevo->raiz = reparar(archivo_, analizar(nuevo->bytes), nuevo->firma, nuevo->huellas, nuevo->reparado);
        if (nuevo->raiz) {
          if (!nuevo->reparado) nuevo->textos = textosDe(nuevo->bytes, nuevo->raiz.get());
          break;
        }
        if (intento >= kLecturasMedias)
          base::raise(kNoSeAbre, base::tableText(3742).arg(archivo_));
        QThread::msleep(kPausaLecturaMs);
      }
    }
    leido_ = std::move(nuevo);
  });
  return *leido_;
}

bool Calendario::tomarCambioAjeno(Leido& l, const QByteArray& bytes) {
  if (l.textos.isEmpty()) return false;
  const std::optional<BloqueCambiado> b = bloqueAjenoCambiado(l.bytes, bytes);
  if (!b) return false;
  const QByteArray ahora = bytes.mid(b->inicio, b->largoAhora);
  Componente nuevo(icalparser_parse_string(ahora.constData()));
  if (!nuevo || icalcomponent_count_errors(nuevo.get()) > 0) return false;
  const icalcomponent_kind kind = icalcomponent_isa(nuevo.get());
  if (kind != ICAL_VEVENT_COMPONENT && kind != ICAL_VTODO_COMPONENT) return false;
  // The item of the same key whose text the tree was read from: the text's
  // own for that key (a key two items share has none).
  const std::optional<Clave> clave = claveConUid(nuevo.get());
  if (!clave) return false;
  const auto texto = l.textos.constFind(*clave);
  if (texto == l.textos.cend() || *texto != QByteArrayView(l.bytes).sliced(b->inicio, b->largoAntes)) return false;
  icalcomponent* raiz = l.raiz.get();
  icalcomponent* viejo = nullptr;
  for (icalcomponent* c = icalcomponent_get_first_component(raiz, kind); c;
       c = icalcomponent_get_next_component(raiz, kind))
    if (claveConUid(c, &l.conocidas) == clave) {
      if (viejo) return false;
      viejo = c;
    }
  if (!viejo) return false;
  // The old component keeps its place in the tree (the file's order) and
  // takes the new one's properties and alarms, in their order.
  l.conocidas.remove(viejo);
  trasladar(viejo, nuevo.release());
  l.textos.insert(*clave, ahora);
  if (l.huellas) l.huellas->insert(*clave, huellaDe(viejo));
  l.bytes = bytes;
  // The items of this program's are as they were: a clean-up's read of the
  // tree (its number, lectura) still holds for them.
  return true;
}

void Calendario::aparte(const std::function<void()>& trabajo, std::optional<Paso> paso) {
  detail::aparte(trabajo, mientrasEspera_, paso);
}

void Calendario::setEspera(int maxMs, std::function<void()> mientras) {
  esperaMaxMs_ = maxMs;
  mientrasEspera_ = std::move(mientras);
}

void Calendario::Abrir() { leer(); }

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
  // Saves of another program that a change ended between its swap and its
  // merge round left beside the calendar: merged back on the file as it
  // stands, and written with this change.
  QList<QByteArray> sacados = sacadosGuardados(archivo_);
  if (!sacados.isEmpty()) aparte([&] { devolver(l, sacados); });
  en(paso, Momento::Leido);
  bool escribe = false;
  // The change on the tree and the file work, with the window's turns given
  // meanwhile (the change's own callbacks run on this thread all the same).
  aparte([&] {
    if (!cambio(l) && sacados.isEmpty()) return;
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
      Textos textos;
      const QByteArray bytes = textoEscrito(l.raiz.get(), l.textos, l.propios, textos, &l.conocidas);
      Componente suyo;
      base::ErrorTrap trap;
      files::FileStamp escrito;
      // Remembered beside the calendar before it takes the file's place: a
      // save made on this round's file after this process ended, or was
      // killed before the next round, still gets what the next run lays on it.
      if (!trap.run([&] { anunciarPuesto(archivo_, id, *l.huellas, bytes); }))
        base::raise(trap.number(), motivo(trap.number(), archivo_));
      const bool hecho = trap.run([&] {
        escrito = files::exchangeHostContent(archivo_, bytes, [&](const Firma& sacado, const auto& leerSacado) {
          if (sacado == esperada || !sacado) return;  // nothing there now: nothing of anyone's to keep
          QByteArray bytesSacados;
          suyo = leerEstable([&] { return bytesSacados = leerSacado(); });
          if (suyo) {
            // Out of the calendar's place, the save lives only here until a
            // merge holding it is in place: kept beside the calendar first,
            // for a kill before then. A folder that refuses it leaves the
            // merge to this process alone, as it would be without it.
            sacados << bytesSacados;
            base::ErrorTrap trapSacados;
            trapSacados.run([&] { guardarSacados(archivo_, sacados); });
          }
          en(paso, Momento::Sacado);
        });
      });
      if (!hecho) {
        olvidarPuesto(archivo_, id);
        base::raise(trap.number(), motivo(trap.number(), archivo_));
      }
      anotarPuesto(archivo_, id, escrito);
      if (!suyo) {
        // Every save taken out is in the file in place now.
        if (!sacados.isEmpty()) olvidarSacados(archivo_);
        l.firma = escrito;
        l.bytes = bytes;
        l.textos = std::move(textos);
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
      l.textos.clear();  // the tree is the other program's save now
      l.conocidas.clear();
      anterior = std::exchange(*l.huellas, std::move(hechas));
      esperada = escrito;
      if (ronda >= kIntentos) base::raise(kEnUso, motivo(kEnUso, archivo_));
    }
  }, paso);
  if (!escribe) olvido.guardado = true;
  return escribe;
}

void Calendario::devolver(Leido& l, const QList<QByteArray>& sacados) {
  if (!l.huellas) l.huellas = huellasDe(l.raiz.get());
  for (const QByteArray& bytes : sacados) {
    Componente suyo = analizar(bytes);
    if (!suyo) continue;
    // Merged on the file of ours it was made on, as the ended change would
    // have; with that file forgotten, nothing of either side is taken for
    // removed by the other.
    const std::optional<Huellas> base = huellasPuestas(archivo_, leerX(suyo.get(), kEscritura));
    Huellas hechas;
    l.raiz = fusionar(l.raiz.get(), *l.huellas, base.value_or(Huellas()), std::move(suyo), l.propios, hechas);
    l.huellas = std::move(hechas);
    l.textos.clear();  // the tree is that save's now
    l.conocidas.clear();
  }
}

void Calendario::Save(const Elemento& elemento) {
  cambiar(Paso::Guardar, [&](Leido& l) {
    icalcomponent* c = poner(l.raiz.get(), elemento);
    l.conocidas.remove(c);
    notarEscrito(l.huellas, l.propios, c);
    return true;
  });
}

Elemento Calendario::Escribir(Clase clase, Marca marca, const QString& valor,
                              const std::function<void(Elemento&)>& rellenar) {
  return WriteAll({ItemWrite{clase, marca, valor, rellenar}}).value(0);
}

QList<Elemento> Calendario::WriteAll(const QList<ItemWrite>& escrituras) { return WriteAll(escrituras, nullptr, {}); }

QList<Elemento> Calendario::WriteAll(const QList<ItemWrite>& escrituras, Depuracion* depuracion,
                                     const std::function<bool(const QString& marca)>& vigente) {
  QList<Elemento> out;
  if (escrituras.isEmpty()) {
    if (depuracion) depurar(*depuracion, vigente);
    return out;
  }
  if (depuracion) preguntar(*depuracion, vigente);
  cambiar(Paso::Escribir, [&](Leido& l) {
    out.clear();
    // Looked up under the lock: two processes writing one marker at once
    // find each other's item instead of adding one each. The first item of
    // each marker, by class and kind of marker, found once for the step.
    struct Primeros {
      using Marcada = std::pair<int, QString>;
      QHash<Marcada, icalcomponent*> porClave;
      // The class and the kind of marker beside the marker's text.
      static Marcada clave(Clase c, Marca m, const QString& v) { return {int(c) * 2 + int(m), v}; }
      void emplace(const Marcada& k, icalcomponent* c) {
        if (!porClave.contains(k)) porClave.insert(k, c);
      }
      icalcomponent* find(const Marcada& k) const { return porClave.value(k); }
    } primeros;
    // Two markers an item, sized once rather than grown on the way.
    primeros.porClave.reserve(2 * ((l.huellas ? l.huellas->size() : 0) + escrituras.size()));
    const auto clave = &Primeros::clave;
    // Each component walked at most once (its parts kept with the tree): the
    // clean-up's decision and the text's write after the items, and the
    // next run, take them from there.
    l.conocidas.reserve((l.huellas ? l.huellas->size() : 0) + escrituras.size());
    citasYTareas(l.raiz.get(), [&](icalcomponent* k, Clase c) {
      const Partes& partes = partesConocidas(k, l.conocidas);
      primeros.emplace(clave(c, Marca::Registro, partes.registroTexto), k);
      primeros.emplace(clave(c, Marca::Cliente, partes.clienteTexto), k);
    });
    const auto escribir = [&](const ItemWrite& w) {
      icalcomponent* viejo = primeros.find(clave(w.clase, w.marca, TextoGuardado(w.valor)));
      Elemento e;
      if (!viejo) {
        e = CreateItem(w.clase);
      } else if (!w.soloUidYAdjuntos) {
        e = elementoDe(viejo, w.clase);
      } else {
        const Partes partes = partesDe(viejo, &l.conocidas);
        e.clase = w.clase;
        e.uid = uidTexto(partes);
        if (partes.adjuntos) e.Attachments = adjuntosDe(viejo);
      }
      w.rellenar(e);
      e.clase = w.clase;
      if (viejo && e.uid != uidTexto(partesDe(viejo, &l.conocidas)))
        viejo = componenteDeUid(l.raiz.get(), tipo(e.clase), e.uid);
      // An item the run writes as the file holds it is left there as it is.
      icalcomponent* puesto = ponerSiCambia(l.raiz.get(), e, viejo, l.huellas, l.propios, &l.conocidas);
      // It may hold other parts now: found again while it is at hand, not
      // by a later pass over the whole tree, and so is its text.
      l.conocidas.remove(puesto);
      partesDe(puesto, &l.conocidas);
      l.conocidas[puesto].texto = textoPropio(puesto);
      // A later write of the marker the item now carries finds it.
      primeros.emplace(clave(w.clase, Marca::Registro, TextoGuardado(e.Mileage)), puesto);
      primeros.emplace(clave(w.clase, Marca::Cliente, TextoGuardado(e.BillingInformation)), puesto);
      out << e;
    };
    // The items go in turn on the thread that asked (their callbacks are
    // its own), a few milliseconds of them at each hand-over: one hand-over
    // an item cost more than the items themselves, and the window still
    // gets its turn between the slices.
    for (qsizetype i = 0; i < escrituras.size();) {
      enElQuePide([&] {
        QElapsedTimer trozo;
        trozo.start();
        do escribir(escrituras[i++]);
        while (i < escrituras.size() && trozo.elapsed() < kTrozoMs);
      });
    }
    // The clean-up on the tree as the items left it: an item written now
    // carries a marker the run answered for, and one made now was never
    // asked about, so neither goes.
    if (depuracion) quitarSobrantes(*depuracion, l);
    return true;
  });
  if (depuracion)
    for (const QString& uid : depuracion->uids) quitarCarpeta(carpetaAdjuntos(archivo_, uid));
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
      case Accion::Guardar: {
        e.uid = uid;
        icalcomponent* puesto = poner(l.raiz.get(), e);
        l.conocidas.remove(puesto);
        notarEscrito(l.huellas, l.propios, puesto);
        return true;
      }
      case Accion::Borrar:
        notarQuitado(l.huellas, l.propios, c);
        l.conocidas.remove(c);
        quitar(l.raiz.get(), c);
        borrado = true;
        return true;
    }
    return false;
  });
  if (borrado) quitarCarpeta(carpetaAdjuntos(archivo_, uid));
  return hallado;
}

std::shared_ptr<Calendario::Depuracion> Calendario::LeerParaDepurar() {
  auto d = std::make_shared<Depuracion>();
  // The file as it is now, without the lock: its markers and what each of
  // its items then held.
  en(Paso::Depurar, Momento::AntesDeLeer);
  aparte([&] {
    Leido& l = leer();
    d->lectura = l.lectura;
    en(Paso::Depurar, Momento::Leido);
    // What each item holds, by its fingerprint: the read's own, kept for the
    // first component of each item, or worked out for any other. A
    // component no earlier one shares its uid with is the first of its item.
    if (!l.huellas) l.huellas = huellasDe(l.raiz.get());
    QSet<QByteArray> uids;
    uids.reserve(l.huellas->size() + 16);  // about one uid an item: no growing on the way
    QSet<QString> vistas;
    vistas.reserve(l.huellas->size() + 16);
    citasYTareas(l.raiz.get(), [&](icalcomponent* c, Clase) {
      // Its uid, marker and key as kept with the tree, or one walk of its
      // properties.
      const Partes& partes = partesConocidas(c, l.conocidas);
      const char* uid = partes.uid;
      bool primero = false;
      if (uid) {
        const qsizetype antes = uids.size();
        uids.insert(QByteArray::fromRawData(uid, qstrlen(uid)));
        primero = uids.size() != antes;
      }
      const QString& marca = partes.registroTexto;
      if (marca.isEmpty()) return;
      const auto h = primero ? l.huellas->constFind(partes.clave) : l.huellas->cend();
      d->antes.insert(partes.uidTexto, h != l.huellas->cend() ? *h : huellaDe(c));
      if (!vistas.contains(marca)) d->marcas << marca;
      vistas.insert(marca);
    });
  });
  return d;
}

void Calendario::preguntar(Depuracion& d, const std::function<bool(const QString& marca)>& vigente) {
  // The database is asked with the store free.
  for (const QString& m : d.marcas)
    if (!d.respuestas.contains(m)) d.respuestas.insert(m, vigente(m));
}

void Calendario::decidir(Depuracion& d, Leido& l) {
  // On the very read that was asked about, every item is as it was then;
  // on another, each item is compared with what it held.
  icalcomponent* raiz = l.raiz.get();
  const bool mismaLectura = l.lectura == d.lectura;
  d.sobran.clear();
  d.uids.clear();
  // The markers kept, one class at a time.
  QSet<QString> vistas;
  vistas.reserve(d.antes.size() + 16);
  std::optional<Clase> enCurso;
  citasYTareas(raiz, [&](icalcomponent* c, Clase clase) {
    if (enCurso != clase) vistas.clear();
    enCurso = clase;
    const Partes& partes = partesConocidas(c, l.conocidas);
    const QString& marca = partes.registroTexto;
    if (marca.isEmpty()) return;  // the user's own item
    const QString& uid = partes.uidTexto;
    // Only an item as it was when the database was asked is decided on.
    const auto previo = d.antes.constFind(uid);
    const bool decidido = previo != d.antes.cend() && d.respuestas.contains(marca) &&
                          (mismaLectura || *previo == huellaDe(c));
    if (!vistas.contains(marca) && (!decidido || d.respuestas.value(marca))) {
      vistas.insert(marca);
      return;
    }
    d.sobran << c;
    d.uids << uid;
  });
}

void Calendario::quitarSobrantes(Depuracion& d, Leido& l) {
  decidir(d, l);
  for (icalcomponent* c : d.sobran) {
    notarQuitado(l.huellas, l.propios, c);
    l.conocidas.remove(c);
    quitar(l.raiz.get(), c);
  }
}

int Calendario::Depurar(const std::function<bool(const QString& marca)>& vigente) {
  return depurar(*LeerParaDepurar(), vigente);
}

int Calendario::depurar(Depuracion& d, const std::function<bool(const QString& marca)>& vigente) {
  preguntar(d, vigente);
  bool reparado = false;
  aparte([&] {
    Leido& l = leer();
    decidir(d, l);
    reparado = l.reparado;
  });
  // Nothing to take away: the file is not touched, unless it is a save
  // another program made on an older file of ours, which gets back what
  // that file lacked now rather than at the next change.
  if (d.sobran.isEmpty() && !reparado && sacadosGuardados(archivo_).isEmpty()) return 0;
  cambiar(Paso::Depurar, [&](Leido& l) {
    quitarSobrantes(d, l);
    return !d.sobran.isEmpty() || l.reparado;
  });
  for (const QString& uid : d.uids) quitarCarpeta(carpetaAdjuntos(archivo_, uid));
  return int(d.sobran.size());
}

std::optional<bool> Calendario::Reparar() {
  struct Visto {
    ~Visto() { en(Paso::Reparar, Momento::Visto); }
  } visto;
  if (EnCurso::hay(archivo_)) return std::nullopt;
  // Saves a change ended before it merged them back: put back now.
  if (!sacadosGuardados(archivo_).isEmpty()) return cambiar(Paso::Reparar, [](Leido& l) { return l.reparado; });
  const Firma f = files::hostStamp(archivo_);
  if (!f) return false;
  // The last file of ours, as we put it in place: nothing to look at.
  const std::optional<Puesto> ultimo = ultimoPuesto(archivo_);
  if (!ultimo || ultimo->firma == *f) return false;
  const QByteArray ultimoId = QByteArray(kEscritura) + ':' + ultimo->id.toUtf8();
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
    l.conocidas.remove(viejo);
    quitar(l.raiz.get(), viejo);
    return true;
  });
  quitarCarpeta(carpetaAdjuntos(archivo_, elemento.uid));
}

}  // namespace pim
