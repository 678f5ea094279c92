// The sample report definitions shipped with the program.
#include "foundation/informesejemplo.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

namespace foundation {

// Copies the sample report definitions from the program's folder into the database's Reports
// folder, trapping each file step so that one failure does not stop the rest.
void CopiarInformesEjemplo() {
  const AppState& s = app();
  const QString destino = s.CarpetaBase + QStringLiteral("Reports");
  const QString origen = files::joinPath(s.RutaPrograma, QStringLiteral("ejreps"));
  base::ErrorTrap trap;
  trap.run([&] { files::makeFolder(destino); });  // an existing folder is fine
  QStringList nombres;
  // When the listing fails, nombres stays empty and the loop below does nothing.
  trap.run([&] { nombres = files::list(files::joinPath(origen, QStringLiteral("*.vrp")), files::ListKind::Files); });
  for (const QString& nombre : nombres) {
    // "Ventas.VRP" passes here; a name such as "ventas.vrpx" is skipped.
    if (!nombre.endsWith(QLatin1String(".vrp"), Qt::CaseInsensitive)) continue;
    trap.run([&] { files::copyFile(files::joinPath(origen, nombre), files::joinPath(destino, nombre)); });
  }
}

}  // namespace foundation
