// The upgrade driver.
#include "upgrade/actualizar.h"

#include "foundation/appstate.h"
#include "foundation/desplazarsectores.h"
#include "foundation/mensaje.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "schema/cutcheck.h"
#include "schema/indices.h"
#include "upgrade/basedatos.h"
#include "upgrade/competencia.h"
#include "upgrade/datosclientes.h"
#include "upgrade/inventario.h"
#include "upgrade/perfilv5.h"
#include "upgrade/tablasnuevas.h"

#include <functional>

namespace upgrade {

namespace {

using foundation::app;
const QChar kCr(13);

QString marca() { return app().CarpetaBase + QLatin1String(kMarcaActualizacion); }

// The pending upgrade's mark: how far it got ("pasos" the conversion steps,
// "adaptacion" the closing adaptation job, "preferencias" VelPref.ini
// converted and written) and the backup set taken before its first change.
// A mark of an earlier program is empty: its run was in the closing job.
struct Marca {
  QString etapa;
  QString copia;
};

Marca leerMarca() {
  Marca m;
  base::ErrorTrap trap;
  const QString texto = trap.value([] { return QString::fromUtf8(files::readAll(marca())); }, QString());
  for (const QString& linea : texto.split(QLatin1Char('\n'))) {
    if (linea.startsWith(QLatin1String("etapa="))) m.etapa = linea.mid(6).trimmed();
    if (linea.startsWith(QLatin1String("copia="))) m.copia = linea.mid(6).trimmed();
  }
  return m;
}

void escribirMarca(const Marca& m) {
  files::replaceContent(marca(), QStringLiteral("etapa=%1\ncopia=%2\n").arg(m.etapa, m.copia).toUtf8());
}

QString carpetaCopias() { return app().CarpetaBase + QStringLiteral("CambiosBkup\\"); }

QStringList conjuntos() {
  base::ErrorTrap trap;
  return trap.value([] { return files::list(carpetaCopias() + QStringLiteral("*"), files::ListKind::Folders); },
                    QStringList());
}

// The settings the upgrade resets or removes that the backup job does not
// copy: the security file itself, and the program folder's personal files.
QStringList ficherosExtra() {
  foundation::AppState& s = app();
  return {s.CarpetaBase + QStringLiteral("VelSeg.ini"), s.RutaPrograma + QStringLiteral("\\Personal.ini"),
          s.RutaPrograma + QStringLiteral("\\VelPos.ini")};
}

QString nombreDe(const QString& ruta) { return ruta.mid(ruta.lastIndexOf(QLatin1Char('\\')) + 1); }

// Where the backup set of the mark keeps its copy of the file at ruta.
QString enLaCopia(const Marca& m, const QString& ruta) {
  return carpetaCopias() + m.copia + QLatin1Char('\\') + nombreDe(ruta);
}

// A failed run leaves the personal files as the backup holds them.
void restaurarPersonales(const Marca& m) {
  if (m.copia.isEmpty()) return;
  base::ErrorTrap trap;
  const QStringList extra = ficherosExtra();
  for (int i = 1; i < extra.size(); ++i) {
    const QString copia = enLaCopia(m, extra[i]);
    trap.run([&] {
      if (files::fileExists(copia)) files::copyFile(copia, extra[i]);
    });
  }
}

// The personal files are still as the backup holds them: a failed closing
// job put them back, and the conversion of the personal settings (the
// fifth step of the road) is to be done again before the upgrade is
// complete.
bool personalesSinConvertir(const Marca& m) {
  if (m.copia.isEmpty()) return false;
  base::ErrorTrap trap;
  const QStringList extra = ficherosExtra();
  for (int i = 1; i < extra.size(); ++i) {
    const QString copia = enLaCopia(m, extra[i]);
    if (trap.value([&] { return files::fileExists(copia) && files::fileExists(extra[i]) &&
                                files::readAll(copia) == files::readAll(extra[i]); },
                   false))
      return true;
  }
  return false;
}

void borrarSiExiste(const QString& ruta) {
  base::ErrorTrap trap;
  trap.run([&] {
    if (files::fileExists(ruta)) files::removeFile(ruta);
  });
}

void terminar(Arranque& arranque) {
  arranque.setVisible(false);
  ui::endProgram();
}

void avisoIncompleta(const QStringList& fallos) {
  ui::MsgBox(QString::fromUtf8("La actualización de versión no se ha completado. Fallaron estos pasos:") + kCr +
                 fallos.join(kCr) + kCr + QString::fromUtf8("La actualización continuará en el próximo inicio."),
             ui::vbOKOnly + ui::vbCritical);
}

struct Paso {
  const char* nombre;
  std::function<void()> accion;
  int barra;
};

}  // namespace

void CerrarVentanaPrincipal() {
  foundation::AppState& s = app();
  if (s.VPrincipal) s.VPrincipal->Ventana().Unload();
  s.Saliendo = true;
}

bool PrepararActualizacion(Arranque& arranque) {
  if (tablaExiste(QStringLiteral("SecSeg")) && !files::fileExists(marca())) {
    ui::MsgBox(QString::fromUtf8("Se detecto un problema, ya que la versión del perfil(configuración de La Velnaris) "
                                 "es mas antiguo que la base de datos.") +
                   kCr + QStringLiteral("Para solucionarlo, debe copiar de un backup, el fichero de configuracion actual.") +
                   kCr + QStringLiteral("Puede recuperar el fichero de unos de los directorios ") + QChar(96) +
                   QStringLiteral("CambiosBkup") + QChar(180),
               ui::vbOKOnly);
    terminar(arranque);
  }
  // A pending upgrade keeps the backup it took before its first change: a
  // start that takes it up again holds the data of a half-done run.
  Marca m = leerMarca();
  if (!m.copia.isEmpty() && conjuntos().contains(m.copia)) return true;
  const QStringList antes = conjuntos();
  escribirMarca(Marca{QStringLiteral("pasos"), QString()});
  ui::doEvents();
  const bool copia = arranque.trabajoEsquema(QStringLiteral("7"));
  ui::doEvents();
  if (!copia) return false;
  for (const QString& c : conjuntos())
    if (!antes.contains(c)) m.copia = c;
  base::ErrorTrap trap;
  for (const QString& f : ficherosExtra())
    trap.run([&] {
      if (!m.copia.isEmpty() && files::fileExists(f))
        files::copyFile(f, enLaCopia(m, f));
    });
  m.etapa = QStringLiteral("pasos");
  escribirMarca(m);
  return true;
}

void ActualizarPreferenciasOutlook() {
  foundation::Preferencias& p = app().Preferencias;
  for (int i = 1; i < 177; ++i) p.PActualizar(i).clear();
  struct Entrada {
    int sector, apartado, opcion;
  };
  const Entrada entradas[6] = {{1, 5, 1}, {1, 2, 5}, {1, 4, 3}, {0, 2, 0}, {2, 3, 4}, {2, 5, 2}};
  for (int i = 0; i < 6; ++i) {
    const Entrada& e = entradas[i];
    p.PActualizar(i) = QStringLiteral("%1,%2,%3").arg(e.sector).arg(e.apartado).arg(p.OpcionesAntiguas(e.opcion) ? 1 : 0);
  }
  p.AcContactos = 0;
  if (p.GestorOrdenador.isEmpty() && p.AcOutlook == 1) p.AcOutlook = 0;
  if (base::Val(p.AcCada) < 10) p.AcCada = QStringLiteral("10");
  borrarSiExiste(app().RutaPrograma + QStringLiteral("\\VelPos.ini"));
  foundation::GuardarPreferencias(foundation::kGuardarPersonal);
}

void ActualizarPreferenciasV5() {
  foundation::PreferenciasBase& p = app().PreferenciasBase;
  for (QString* valor : {&p.REMailing, &p.RFaxing, &p.RCartas, &p.RCorreos})
    *valor = valor->isEmpty() ? QStringLiteral("0,,") : QStringLiteral("0,") + *valor;
}

void QuitarCumpleContactos() {
  exigirActualizable();
  if (!campoExiste(QStringLiteral("PContactos"), QStringLiteral("Cumple"))) return;
  cerrarRecordsetsCompartidos();
  foundation::AppState& s = app();
  s.TablaAux = s.BaseDatos.TableDefs()[QStringLiteral("PContactos")];
  s.TablaAux.Fields().Delete(QStringLiteral("Cumple"));
}

void ActualizarDatosV5(Arranque& arranque, Fallos& fallos) {
  foundation::AppState& s = app();
  if (s.Perfil.VersionPerfil >= 10) return;
  arranque.mostrarAviso(QString::fromUtf8("Actualizando Datos a Versión nueva: ") + QStringLiteral("5,Release 4,7") +
                        QStringLiteral("  Este proceso puede tardar varios minutos.NO cancele este proceso."));

  const Paso pasos[] = {
      {"AjustarSectoresV5", [] { AjustarSectoresV5(); }, 5},
      {"DesplazarSectores",
       [&s] {
         s.SectorActual = 2;
         foundation::DesplazarSectores(1, false, -1);
       },
       7},
      {"CargarPreferencias", [] { foundation::CargarPreferencias(-1, 0); }, 10},
      {"CrearPerfilV5", [] { CrearPerfilV5(); }, 15},
      {"ActualizarPreferenciasOutlook", [] { ActualizarPreferenciasOutlook(); }, 18},
      {"ActualizarPreferenciasV5", [] { ActualizarPreferenciasV5(); }, 20},
      {"QuitarCumpleContactos", [] { QuitarCumpleContactos(); }, 25},
      {"CrearSeguridadClientes", [] { CrearSeguridadClientes(); }, 35},
      {"CrearMailsGenericos", [] { CrearMailsGenericos(); }, 40},
      {"CrearAlertasClientes", [] { CrearAlertasClientes(); }, 45},
      {"CrearTiposEmpresa", [] { CrearTiposEmpresa(); }, 50},
      {"CrearTiposAlerta", [] { CrearTiposAlerta(); }, 55},
      {"ConvertirUnidadesCompetencia", [] { ConvertirUnidadesCompetencia(); }, 58},
      {"CrearTitulosPersona", [] { CrearTitulosPersona(); }, 60},
      {"CrearProductosDesdeMarcas", [] { CrearProductosDesdeMarcas(); }, 65},
      {"CrearAlfanumericos", [] { CrearAlfanumericos(); }, 68},
      {"CrearInventarioTablas", [] { CrearInventarioTablas(); }, 70},
  };
  for (const Paso& paso : pasos) {
    base::ErrorTrap trap;
    if (!trap.run(paso.accion)) {
      const QString descripcion = trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description();
      fallos << QString::fromLatin1(paso.nombre) + QStringLiteral(": ") + descripcion;
    }
    if (paso.barra == 5) arranque.setBarra(3);
    arranque.setBarra(paso.barra);
  }

  if (fallos.isEmpty()) {
    TerminarActualizacion(arranque, fallos, false);
  } else {
    restaurarPersonales(leerMarca());
    avisoIncompleta(fallos);
  }
  CerrarVentanaPrincipal();
}

void TerminarActualizacion(Arranque& arranque, Fallos& fallos, bool reanudada) {
  foundation::AppState& s = app();
  Marca m = leerMarca();
  const qint16 anterior = s.Perfil.VersionPerfil;
  // A run taken up again after its closing part failed: the personal files
  // came back from the backup, unconverted, and are converted again first,
  // as the road did before its closing job.
  if (reanudada && personalesSinConvertir(m)) {
    base::ErrorTrap trap;
    if (!trap.run([] {
          foundation::CargarPreferencias(-1, 0);
          ActualizarPreferenciasOutlook();
        }))
      fallos << QStringLiteral("ActualizarPreferenciasOutlook: ") +
                    (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
  }
  if (!fallos.isEmpty()) {
    restaurarPersonales(m);
    avisoIncompleta(fallos);
    return;
  }
  // A check cut before the upgrade could end (killed inside its closing
  // job's check, whichever stage the mark says) is said and finished now, as
  // any start finishes one, before the upgrade goes on to say it is complete.
  if (const auto corte = schema::unfinishedCheck(); corte && !corte->running) {
    arranque.setVisible(false);
    base::ErrorTrap trap;
    trap.run([&] { schema::finishCutCheck([&] { arranque.trabajoEsquema(QStringLiteral("3")); }); });
    arranque.setVisible(true);
  }
  if (m.etapa != QLatin1String("preferencias")) {
    m.etapa = QStringLiteral("adaptacion");
    escribirMarca(m);
    // The adaptation job saves the profile: it must carry the new version.
    // Until the mark goes, a profile of version 10 is not a finished one.
    s.Perfil.VersionPerfil = 10;
    arranque.setVisible(false);
    const bool adaptada = arranque.trabajoEsquema(QStringLiteral("5"));
    arranque.setVisible(true);
    arranque.setBarra(90);
    if (!adaptada) {
      s.Perfil.VersionPerfil = anterior;
      // A check the job could not finish (it said what refused its writes)
      // is the cause: its mark finishes it at the next start, with the rest.
      const auto corte = schema::unfinishedCheck();
      fallos << QString::fromUtf8("Adaptación de la base de datos (trabajo 5)") +
                    (corte && !corte->running
                         ? QString::fromUtf8(": la comprobación y reparación de datos no ha terminado")
                         : QString());
    } else {
      // A run taken up again loaded VelPref.ini in its older form.
      if (reanudada) ActualizarPreferenciasV5();
      foundation::GuardarPreferencias(foundation::kGuardarBase);
      m.etapa = QStringLiteral("preferencias");
      escribirMarca(m);
    }
  }
  if (fallos.isEmpty()) {
    s.Perfil.VersionPerfil = 10;
    if (!foundation::GuardarPerfil()) fallos << QStringLiteral("GuardarPerfil");
  }
  if (!fallos.isEmpty()) {
    restaurarPersonales(m);
    avisoIncompleta(fallos);
    return;
  }
  // The indexes the program keeps, made again where a step rebuilt a table.
  schema::CrearIndicesPrograma();
  arranque.setBarra(95);
  // The security files stay: the firm keeps its level, its managers and
  // their passwords.
  borrarSiExiste(marca());
  arranque.setBarra(100);
  foundation::Mensaje(118);
}

bool ActualizacionPendiente() { return files::fileExists(marca()); }

void ReanudarActualizacion(Arranque& arranque) {
  arranque.mostrarAviso(QString::fromUtf8("Actualizando Datos a Versión nueva: ") + QStringLiteral("5,Release 4,7") +
                        QStringLiteral("  Este proceso puede tardar varios minutos.NO cancele este proceso."));
  Fallos fallos;
  base::ErrorTrap trap;
  if (!trap.run([&] { TerminarActualizacion(arranque, fallos, true); })) {
    fallos << (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
    avisoIncompleta(fallos);
  }
  CerrarVentanaPrincipal();
}

}  // namespace upgrade
