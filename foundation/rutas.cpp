// One rule for every folder made from a name, and the client's documents folder.
#include "foundation/rutas.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/form.h"

#include <QDir>

namespace foundation {

QString NombreCarpetaSegura(const QString& nombre) { return files::safeFolderName(nombre); }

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

QString RutaParaMostrar(const QString& ruta) { return files::displayPath(ruta); }

QString RutaEscrita(const QString& texto) {
  QString ruta = texto.trimmed();
  // "~/" is the user's home folder, as the desktop's shells write it.
  if (ruta.startsWith(QLatin1String("~/"))) ruta = QDir::homePath() + ruta.mid(1);
  if (!ruta.startsWith(QLatin1Char('/'))) return texto;
  base::ErrorTrap trap;
  return trap.value([&] { return files::toDrivePath(ruta); }, texto);
}

}  // namespace foundation
