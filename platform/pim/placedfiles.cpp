// The memory of the files this process put in a calendar's place; see
// placedfiles.h.
#include "platform/pim/placedfiles.h"

#include <algorithm>
#include <deque>
#include <map>
#include <mutex>

namespace pim::detail {

namespace {

struct Puestos {
  std::deque<Puesto> lista;  // oldest first
  QByteArray ultimo;         // the newest's content
};
// Enough for the rounds of the longest change and the changes after it
// that a slow save of the other program may still be made on.
constexpr size_t kPuestosGuardados = 64;
std::mutex g_puestosMutex;
std::map<QString, Puestos> g_puestos;  // by calendar file

}  // namespace

void anotarPuesto(const QString& archivo, Puesto puesto, const QByteArray& bytes) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  Puestos& p = g_puestos[archivo];
  p.lista.push_back(std::move(puesto));
  p.ultimo = bytes;
  while (p.lista.size() > kPuestosGuardados) p.lista.pop_front();
}

std::optional<Huellas> huellasPuestas(const QString& archivo, const QString& id) {
  if (id.isEmpty()) return std::nullopt;
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const auto p = g_puestos.find(archivo);
  if (p == g_puestos.end()) return std::nullopt;
  for (auto e = p->second.lista.crbegin(); e != p->second.lista.crend(); ++e)
    if (e->id == id) return e->huellas;
  return std::nullopt;
}

std::optional<Puesto> ultimoPuesto(const QString& archivo) {
  std::lock_guard<std::mutex> cerrojo(g_puestosMutex);
  const auto p = g_puestos.find(archivo);
  if (p == g_puestos.end() || p->second.lista.empty()) return std::nullopt;
  return p->second.lista.back();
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

}  // namespace pim::detail
