// One rule for every folder made from a name, and the client's documents folder.
#include "foundation/rutas.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/ui/form.h"

namespace foundation {

namespace {

constexpr int kMaxBytesNombre = 255;

// The look-alike of a character a folder name cannot hold, or a null QChar
// when the character may stay.
QChar lookAlike(QChar c) {
  const ushort u = c.unicode();
  if (u < 32) return QChar(ushort(0x2400 + u));  // control pictures
  switch (u) {
    case '\\': case '/': case ':': case '*': case '?':
    case '"': case '<': case '>': case '|':
      return QChar(ushort(0xFF00 + (u - 0x20)));  // full-width forms
    default:
      return QChar();
  }
}

}  // namespace

QString NombreCarpetaSegura(const QString& nombre) {
  if (nombre.isEmpty()) return QStringLiteral("_");
  if (nombre == QLatin1String(".") || nombre == QLatin1String(".."))
    return QString(nombre.size(), QChar(ushort(0xFF0E)));
  QString out;
  out.reserve(nombre.size());
  for (const QChar c : nombre) {
    const QChar sustituto = lookAlike(c);
    out.append(sustituto.isNull() ? c : sustituto);
  }
  // Cut whole characters (never half a surrogate pair) until the host takes it.
  while (out.toUtf8().size() > kMaxBytesNombre) {
    out.chop(out.size() >= 2 && out.back().isLowSurrogate() ? 2 : 1);
  }
  return out;
}

QString RutaDocumentosCliente() {
  AppState& s = app();
  const QString empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().toString();

  // From here on nothing is reported: a level that exists already or cannot
  // be made is found out by whoever uses the folder.
  base::ErrorTrap trap;
  QString ruta = s.CarpetaDocumentos;
  const auto nivel = [&](const QString& nombre) {
    ruta += QLatin1Char('\\') + NombreCarpetaSegura(nombre);
    trap.run([&] { files::makeFolder(ruta); });
  };
  nivel(empresa.left(empresa.size() >= 2 && empresa.front().isHighSurrogate() ? 2 : 1));
  nivel(empresa);
  QString sector;
  if (trap.run([&] { sector = LeerDato(s.Perfil.DefSectores(s.SectorActual), 1); })) nivel(sector);
  QString apartado;
  if (trap.run([&] { apartado = LeerDato(s.Perfil.DefApartados(s.SectorActual, s.ApartadoActual), 1); }))
    nivel(apartado);
  ui::doEvents();
  return ruta;
}

}  // namespace foundation
