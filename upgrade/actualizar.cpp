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
  files::replaceContent(marca(), QByteArray());
  ui::doEvents();
  const bool copia = arranque.trabajoEsquema(QStringLiteral("7"));
  ui::doEvents();
  return copia;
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
      {"CrearProductosDesdeMarcas", [] { CrearProductosDesdeMarcas(); }, 63},
      {"ApuntarColumnasAProductos", [] { ApuntarColumnasAProductos(); }, 65},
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
    const qint16 anterior = s.Perfil.VersionPerfil;
    // The adaptation job saves the profile: it must carry the new version.
    s.Perfil.VersionPerfil = 10;
    arranque.setVisible(false);
    const bool adaptada = arranque.trabajoEsquema(QStringLiteral("5"));
    arranque.setVisible(true);
    arranque.setBarra(90);
    if (!adaptada) {
      s.Perfil.VersionPerfil = anterior;
      fallos << QString::fromUtf8("Adaptación de la base de datos (trabajo 5)");
    } else if (!foundation::GuardarPerfil()) {
      s.Perfil.VersionPerfil = anterior;
      fallos << QStringLiteral("GuardarPerfil");
    }
  }

  if (fallos.isEmpty()) {
    foundation::GuardarPreferencias(foundation::kGuardarBase);
    arranque.setBarra(95);
    borrarSiExiste(s.CarpetaBase + QStringLiteral("Registro.ini"));
    borrarSiExiste(s.CarpetaBase + QStringLiteral("VelSeg.ini"));
    borrarSiExiste(marca());
    arranque.setBarra(100);
    foundation::Mensaje(118);
  } else {
    ui::MsgBox(QString::fromUtf8("La actualización de versión no se ha completado. Fallaron estos pasos:") + kCr +
                   fallos.join(kCr) + kCr + QString::fromUtf8("La actualización continuará en el próximo inicio."),
               ui::vbOKOnly + ui::vbCritical);
  }
  CerrarVentanaPrincipal();
}

}  // namespace upgrade
