// The import module's own state while it stays loaded.
#include "import/estado.h"

namespace importacion {

namespace {
std::unique_ptr<Estado>& instancia() {
  static std::unique_ptr<Estado> e;
  return e;
}
}  // namespace

Estado& estado() {
  auto& e = instancia();
  if (!e) {
    e = std::make_unique<Estado>();
    e->Perfil = std::make_unique<foundation::Perfil>();
    foundation::clearProfile(*e->Perfil);
  }
  return *e;
}

void reiniciarEstado() {
  auto& e = instancia();
  if (e && e->BaseDestino.isOpen()) e->BaseDestino.Close();
  e.reset();
}

}  // namespace importacion
