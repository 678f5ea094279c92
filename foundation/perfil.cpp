// The profile record: numbered access to the leading block and the values
// of a new profile.
#include "foundation/perfil.h"

#include "platform/base/errors.h"

namespace foundation {

QString& BloquePerfilV4::TituloColumnaV4(int numero) {
  if (numero < 1 || numero > 73) base::raise(9);
  return Cadenas.flat[numero - 1];
}

QString& BloquePerfilV4::TextoV4(int numero) {
  if (numero < 1 || numero > 15) base::raise(9);
  return Cadenas.flat[72 + numero];
}

void setNewProfileReserved(Perfil& p) {
  p.Reservado1 = 0;
  p.Reservado2.clear();
  p.Reservado3.fill(0);
}

namespace {

// Empties strings and zeroes numbers, whatever the member.
struct Clearer {
  void operator()(QString& s) { s.clear(); }
  template <class T>
  void operator()(T& n) { n = T(0); }
  template <class T, std::size_t N>
  void operator()(std::array<T, N>& a) {
    for (auto& e : a) (*this)(e);
  }
};

}  // namespace

bool PerfilPosible(const Perfil& p) { return p.NumSectores <= kSectorSlots - 1 && p.VersionPerfil >= 0; }

void clearProfile(Perfil& p) {
  Clearer c;
  p.members(c);
  setNewProfileReserved(p);
}

}  // namespace foundation
