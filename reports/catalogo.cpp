// The report catalogue: the definitions a manager may use, loaded and saved.
#include "reports/catalogo.h"

#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/dialogs.h"
#include "reports/definiciones.h"
#include "reports/estado.h"

namespace reports {

namespace {

QString en(const QString& carpeta, const QString& nombre) { return files::joinPath(carpeta, nombre); }

// A failure here is swallowed, so callers carry on and the trouble shows only when the later
// listing or write in that folder fails.
void crearCarpeta(const QString& carpeta) {
  base::ErrorTrap trap;
  if (!files::folderExists(carpeta)) trap.run([&] { files::makeFolder(carpeta); });
}

}  // namespace

// Reads each .vrp definition in full to learn its name and managers, then appends the .rpt files.
// A definition that does not read whole is left out of the list, and its file name goes to danados
// when the caller passes one.
QList<EntradaCatalogo> ListarInformes(QStringList* danados) {
  EstadoInformes& e = estado();
  QList<EntradaCatalogo> lista;
  base::ErrorTrap trap;
  QStringList ficheros;
  trap.run([&] { ficheros = files::list(en(CarpetaInformes(), QStringLiteral("*.vrp"))); });
  for (const QString& f : ficheros) {
    RegInforme r;
    const bool entero =
        trap.value([&] { return LeerInforme(en(CarpetaInformes(), f), r) == Lectura::Entera; }, false);
    if (!entero) {
      if (danados) *danados << f;
      continue;
    }
    // An administrator is offered every readable definition; another manager must be named in
    // Gestores, so an empty list hides the report from him.
    const bool ofrecido = e.EsUn_Admin || std::find(r.Gestores.cbegin(), r.Gestores.cend(), e.Gestor_Actual) != r.Gestores.cend();
    if (ofrecido) lista << EntradaCatalogo{r.Nombre, f, false};
  }
  QStringList rpts;
  trap.run([&] { rpts = files::list(en(CarpetaRptEsp(), QStringLiteral("*.rpt"))); });
  // These entries are not opened or filtered by manager, and the file name doubles as the
  // displayed name.
  for (const QString& f : rpts) lista << EntradaCatalogo{f, f, true};
  // Listing also drops the current selection: unless CargarInforme runs in between,
  // GuardarInformeActual will pick a new file name instead of writing to the earlier file.
  e.FicheroInforme.clear();
  e.InformeActual.IdInforme.clear();
  return lista;
}

// Reads into a local record first, so a failed read leaves the report already in memory and its
// file name as they were.
bool CargarInforme(const QString& fichero) {
  EstadoInformes& e = estado();
  RegInforme r;
  base::ErrorTrap trap;
  if (!trap.value([&] { return LeerInforme(en(CarpetaInformes(), fichero), r) == Lectura::Entera; }, false)) return false;
  e.InformeActual = r;
  e.FicheroInforme = fichero;
  return true;
}

bool GuardarInformeActual(bool avisar) {
  EstadoInformes& e = estado();
  crearCarpeta(CarpetaInformes());
  const QString nombre = e.FicheroInforme.isEmpty() ? NuevoNombreInforme(CarpetaInformes(), base::Date::now())
                                                    : e.FicheroInforme;
  base::ErrorTrap trap;
  if (!trap.run([&] { EscribirInforme(en(CarpetaInformes(), nombre), e.InformeActual); })) {
    if (avisar) ui::MsgBox(QStringLiteral("Algo impide cambiar el reporte, intentelo mas tarde"));
    return false;
  }
  // The name is kept only after the write succeeds; a new report whose first save fails therefore
  // still counts as unsaved.
  e.FicheroInforme = nombre;
  return true;
}

// Needs the current report in place, since it matches on its identifier, version and file name.
// The first matching file wins; without one the preferences are reset to empty and the result is
// false.
bool CargarPreferenciasInforme(QString* danado) {
  EstadoInformes& e = estado();
  const QString carpeta = CarpetaPrefreps();
  base::ErrorTrap trap;
  crearCarpeta(en(e.Install_Dir, QStringLiteral("Prefreps")));
  crearCarpeta(carpeta);
  QStringList ficheros;
  trap.run([&] { ficheros = files::list(en(carpeta, QStringLiteral("*.vpr"))); });
  const QString propio = NombrePreferencias(e.FicheroInforme);
  QString propioDanado;
  for (const QString& f : ficheros) {
    RegPrefInforme r;
    if (!trap.value([&] { return LeerPreferencias(en(carpeta, f), r) == Lectura::Entera; }, false)) {
      // An unreadable record gives no identifier to compare, so only the file name can tie it to
      // this report.
      if (!e.FicheroInforme.isEmpty() && f.compare(propio, Qt::CaseInsensitive) == 0) propioDanado = f;
      continue;
    }
    // A definition without identifier owns only the file named after it.
    const bool suyo = e.InformeActual.IdInforme.isEmpty()
                          ? f.compare(propio, Qt::CaseInsensitive) == 0
                          : r.IdInforme == e.InformeActual.IdInforme;
    // The version must agree too: with the report at version 3, preferences stored for version 2
    // are passed over and the search goes on.
    if (suyo && r.IdInforme == e.InformeActual.IdInforme && r.Version == e.InformeActual.Version) {
      e.PreferenciasInforme = r;
      e.FicheroPreferencias = f;
      return true;
    }
  }
  e.PreferenciasInforme = PreferenciasVacias();
  e.FicheroPreferencias.clear();
  if (danado) *danado = propioDanado;
  return false;
}

bool GuardarPreferenciasInforme() {
  EstadoInformes& e = estado();
  const QString carpeta = CarpetaPrefreps();
  crearCarpeta(en(e.Install_Dir, QStringLiteral("Prefreps")));
  crearCarpeta(carpeta);
  const QString nombre = e.FicheroPreferencias.isEmpty() ? NombrePreferencias(e.FicheroInforme) : e.FicheroPreferencias;
  // Stamps the report's present identifier and version before writing, because
  // CargarPreferenciasInforme accepts the file only if both match.
  e.PreferenciasInforme.IdInforme = e.InformeActual.IdInforme;
  e.PreferenciasInforme.Version = e.InformeActual.Version;
  base::ErrorTrap trap;
  if (nombre.isEmpty() || !trap.run([&] { EscribirPreferencias(en(carpeta, nombre), e.PreferenciasInforme); })) {
    ui::MsgBox(QStringLiteral("No es posible guardar las preferencias del informe: ") + trap.description());
    return false;
  }
  e.FicheroPreferencias = nombre;
  return true;
}

bool BorrarInforme(const QString& fichero) {
  base::ErrorTrap trap;
  return trap.run([&] { files::removeFile(en(CarpetaInformes(), fichero)); });
}

}  // namespace reports
