// The memory of the files put in a calendar's place, in this process and
// beside the calendar; see placedfiles.h.
#include "platform/pim/placedfiles.h"

#include "platform/base/errors.h"

#include <QDataStream>
#include <QFile>

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>
#include <deque>
#include <map>
#include <mutex>
#include <utility>

namespace pim::detail {

namespace {

struct Puestos {
  std::deque<Puesto> lista;  // oldest first
  QByteArray ultimo;         // the newest's content
  QByteArray previo;         // the content of the one before, while the newest may yet be refused
  // The memory file beside the calendar as this process last wrote or read
  // it: another stamp there is another process's memory, read again.
  std::optional<files::FileStamp> disco;
};
// Enough for the rounds of the longest change and the changes after it
// that a slow save of the other program may still be made on.
constexpr size_t kPuestosGuardados = 64;
// Of them, the newest kept beside the calendar: the rounds of the last
// changes, all a save made after the process ended can be made on.
constexpr size_t kPuestosEnDisco = 8;
std::mutex g_puestosMutex;
std::map<QString, Puestos> g_puestos;  // by calendar file

constexpr quint32 kMarcaDisco = 0x56504c31;  // "VPL1"

// A file's fingerprints written as what differs from the next one's: the
// rounds of a change, and the changes after it, differ in few items.
QByteArray diferencia(const Huellas& viejas, const Huellas& nuevas) {
  QList<std::pair<Clave, std::optional<quint64>>> cambios;
  for (auto i = viejas.cbegin(); i != viejas.cend(); ++i) {
    const auto n = nuevas.constFind(i.key());
    if (n == nuevas.cend() || *n != i.value()) cambios.append({i.key(), i.value()});
  }
  for (auto i = nuevas.cbegin(); i != nuevas.cend(); ++i)
    if (!viejas.contains(i.key())) cambios.append({i.key(), std::nullopt});
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << quint32(cambios.size());
  for (const auto& [k, h] : cambios) out << qint32(k.first) << k.second << bool(h) << quint64(h.value_or(0));
  return bytes;
}

std::optional<Huellas> aplicarDiferencia(const QByteArray& bytes, const Huellas& nuevas) {
  QDataStream in(bytes);
  in.setVersion(QDataStream::Qt_6_0);
  Huellas h = nuevas;
  quint32 n = 0;
  in >> n;
  for (quint32 i = 0; i < n && in.status() == QDataStream::Ok; ++i) {
    qint32 tipo = 0;
    QByteArray uid;
    bool hay = false;
    quint64 valor = 0;
    in >> tipo >> uid >> hay >> valor;
    if (hay)
      h.insert({tipo, uid}, valor);
    else
      h.remove({tipo, uid});
  }
  if (in.status() != QDataStream::Ok || !in.atEnd()) return std::nullopt;
  return h;
}

// What comes before the newest's content, which follows as it stands: the
// content is as large as the calendar, and copying it into the stream cost
// as much as the write. The stream's own form of a byte array (its length,
// then its bytes) for any that fits its 32-bit length; a larger one goes in
// the stream.
bool contenidoAparte(const Puestos& p) { return p.ultimo.size() < qsizetype(0xfffffffe); }

QByteArray memoriaEnDisco(const Puestos& p) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  const size_t desde = p.lista.size() > kPuestosEnDisco ? p.lista.size() - kPuestosEnDisco : 0;
  out << kMarcaDisco << quint32(p.lista.size() - desde - 1);
  for (size_t i = desde; i + 1 < p.lista.size(); ++i) out << p.lista[i].id << p.lista[i].diferencia;
  out << p.lista.back().id;
  if (contenidoAparte(p)) out << quint32(p.ultimo.size());
  else out << p.ultimo;
  return bytes;
}

// The memory another process left beside the calendar, in place of this
// one's, when it is newer than what this process last wrote or read there.
void leerDisco(const QString& archivo, Puestos& p) {
  const std::optional<files::FileStamp> f = files::hostStamp(archivoPuestos(archivo));
  if (!f || f == p.disco) return;
  p.disco = f;
  QFile entrada(archivoPuestos(archivo));
  if (!entrada.open(QIODevice::ReadOnly)) return;
  QDataStream in(entrada.readAll());
  in.setVersion(QDataStream::Qt_6_0);
  quint32 marca = 0, viejos = 0;
  in >> marca >> viejos;
  if (in.status() != QDataStream::Ok || marca != kMarcaDisco || viejos >= kPuestosGuardados) return;
  std::deque<Puesto> lista(viejos + 1);
  for (Puesto& e : lista) {
    in >> e.id;
    if (&e != &lista.back()) in >> e.diferencia;
  }
  QByteArray ultimo;
  in >> ultimo;
  if (in.status() != QDataStream::Ok || !in.atEnd() || lista.back().id.isEmpty()) return;
  const Componente raiz = analizar(ultimo);
  if (!raiz) return;
  // Each older file's fingerprints from the next one's, the newest's from
  // its content.
  lista.back().huellas = huellasDe(raiz.get());
  for (size_t i = lista.size() - 1; i-- > 0;) {
    const std::optional<Huellas> h = aplicarDiferencia(lista[i].diferencia, lista[i + 1].huellas);
    if (!h) return;
    lista[i].huellas = *h;
  }
  for (Puesto& e : lista)
    for (const Puesto& visto : p.lista)
      if (visto.id == e.id) e.firma = visto.firma;  // the others this process never saw in place
  p.lista = std::move(lista);
  p.ultimo = std::move(ultimo);
}

// Written whole under a name of its own and renamed into place, so a kill
// leaves the old memory or the new one, never part of one. It is not
// flushed to the disk as the calendar is: the memory is an aid to the
// repair, and one a power cut took is no memory (the calendar holds all
// that is its own). The store's lock keeps one writer at a time, so the
// one name is enough and a leftover of a killed write is written over.
[[noreturn]] void fallo(int err) {
  switch (err) {
    case ENOENT: case ENOTDIR: base::raise(76);
    case ENOSPC: case EDQUOT: case EFBIG: base::raise(61);
    default: base::raise(75);
  }
}

// Written whole under a name of its own and renamed into place; flushed to
// the disk first when it must outlive a power cut as the calendar does.
void escribirEntero(const QByteArray& destino, const QList<QByteArray>& partes, bool alDisco) {
  const QByteArray nuevo = destino + ".new";
  const int fd = ::open(nuevo.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) fallo(errno);
  for (const QByteArray& bytes : partes) {
    for (qsizetype hecho = 0; hecho < bytes.size();) {
      const ssize_t n = ::write(fd, bytes.constData() + hecho, size_t(bytes.size() - hecho));
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) {
        const int err = n < 0 ? errno : ENOSPC;
        ::close(fd);
        ::unlink(nuevo.constData());
        fallo(err);
      }
      hecho += n;
    }
  }
  int err = alDisco && ::fsync(fd) != 0 ? errno : 0;
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err == 0 && ::rename(nuevo.constData(), destino.constData()) != 0) err = errno;
  if (err != 0) {
    ::unlink(nuevo.constData());
    fallo(err);
  }
}

void escribirDisco(const QString& archivo, Puestos& p) {
  const QByteArray destino = QFile::encodeName(archivoPuestos(archivo));
  const QByteArray cabeza = memoriaEnDisco(p);
  escribirEntero(destino, contenidoAparte(p) ? QList{cabeza, p.ultimo} : QList{cabeza}, false);
  p.disco = files::hostStamp(QFile::decodeName(destino));
}

Puestos* puestosDe(const QString& archivo) {
  Puestos& p = g_puestos[archivo];
  leerDisco(archivo, p);
  return p.lista.empty() ? nullptr : &p;
}

}  // namespace

QString archivoPuestos(const QString& archivo) { return archivo + QStringLiteral(".placed"); }

void anunciarPuesto(const QString& archivo, const QString& id, const Huellas& huellas, const QByteArray& bytes) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  Puestos& p = g_puestos[archivo];
  leerDisco(archivo, p);
  // Kept here only once it is beside the calendar: a memory the calendar's
  // folder refused is no memory of a file that took its place.
  Puestos nuevos = p;
  if (!nuevos.lista.empty()) nuevos.lista.back().diferencia = diferencia(nuevos.lista.back().huellas, huellas);
  nuevos.lista.push_back(Puesto{id, files::FileStamp{}, huellas});
  nuevos.previo = std::exchange(nuevos.ultimo, bytes);
  while (nuevos.lista.size() > kPuestosGuardados) nuevos.lista.pop_front();
  escribirDisco(archivo, nuevos);
  p = std::move(nuevos);
}

void anotarPuesto(const QString& archivo, const QString& id, const files::FileStamp& firma) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  for (Puesto& e : g_puestos[archivo].lista)
    if (e.id == id) e.firma = firma;
}

void olvidarPuesto(const QString& archivo, const QString& id) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  Puestos& p = g_puestos[archivo];
  if (p.lista.empty() || p.lista.back().id != id) return;
  p.lista.pop_back();
  if (!p.lista.empty()) p.lista.back().diferencia.clear();
  p.ultimo = std::exchange(p.previo, QByteArray());
  base::ErrorTrap trap;
  if (!p.lista.empty() && !p.ultimo.isEmpty() && trap.run([&] { escribirDisco(archivo, p); })) return;
  // No memory at all rather than one that names the refused file as the
  // newest: a later read would lay it on the calendar.
  p.lista.clear();
  p.ultimo.clear();
  QFile::remove(archivoPuestos(archivo));
  p.disco.reset();
}

std::optional<Huellas> huellasPuestas(const QString& archivo, const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const Puestos* p = puestosDe(archivo);
  if (!p) return std::nullopt;
  for (auto e = p->lista.crbegin(); e != p->lista.crend(); ++e)
    if (e->id == id) return e->huellas;
  return std::nullopt;
}

std::optional<Puesto> ultimoPuesto(const QString& archivo) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const Puestos* p = puestosDe(archivo);
  if (!p) return std::nullopt;
  return p->lista.back();
}

bool comoEsta(const QString& archivo, const QString& id) {
  if (id.isEmpty()) return true;
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const Puestos* p = puestosDe(archivo);
  return !p || p->lista.back().id == id ||
         std::none_of(p->lista.cbegin(), p->lista.cend(), [&](const Puesto& x) { return x.id == id; });
}

Componente reparar(const QString& archivo, Componente suyo, const Firma& firma, std::optional<Huellas>& huellas,
                   bool& reparado) {
  if (!suyo) return suyo;
  const QString id = leerX(suyo.get(), kEscritura);
  if (id.isEmpty()) return suyo;
  Huellas base, ultimas;
  QByteArray ultimo;
  {
    std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
    const Puestos* p = puestosDe(archivo);
    if (!p) return suyo;
    const Puesto& nuevo = p->lista.back();
    if (nuevo.id == id) {
      if (firma && *firma == nuevo.firma) huellas = nuevo.huellas;  // our own file, as we left it
      return suyo;
    }
    const auto e = std::find_if(p->lista.cbegin(), p->lista.cend(), [&](const Puesto& x) { return x.id == id; });
    if (e == p->lista.cend()) return suyo;
    base = e->huellas;
    ultimas = nuevo.huellas;
    ultimo = p->ultimo;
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

QString archivoSacados(const QString& archivo) { return archivo + QStringLiteral(".taken"); }

namespace {
constexpr quint32 kMarcaSacados = 0x56544b31;  // "VTK1"
}  // namespace

void guardarSacados(const QString& archivo, const QList<QByteArray>& sacados) {
  QByteArray bytes;
  QDataStream out(&bytes, QIODevice::WriteOnly);
  out.setVersion(QDataStream::Qt_6_0);
  out << kMarcaSacados << sacados;
  escribirEntero(QFile::encodeName(archivoSacados(archivo)), {bytes}, true);
}

QList<QByteArray> sacadosGuardados(const QString& archivo) {
  QFile entrada(archivoSacados(archivo));
  if (!entrada.open(QIODevice::ReadOnly)) return {};
  QDataStream in(entrada.readAll());
  in.setVersion(QDataStream::Qt_6_0);
  quint32 marca = 0;
  QList<QByteArray> sacados;
  in >> marca >> sacados;
  if (in.status() != QDataStream::Ok || marca != kMarcaSacados || !in.atEnd()) return {};
  return sacados;
}

void olvidarSacados(const QString& archivo) { QFile::remove(archivoSacados(archivo)); }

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

}  // namespace pim::detail
