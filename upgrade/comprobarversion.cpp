// The start-up version check and the upgrade road of an older profile.
#include "upgrade/comprobarversion.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/producto.h"
#include "foundation/textos.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "upgrade/actualizar.h"
#include "upgrade/basedatos.h"
#include "upgrade/perfilv4.h"

namespace upgrade {

namespace {

using foundation::app;
const QChar kCr(13);

// The older profile's road up to the driver: minimum version, backup, units,
// profile conversion, security file. Failures of the unit conversion go to
// fallos; any other error is raised.
void caminoActualizacion(Arranque& arranque, Fallos& fallos) {
  foundation::AppState& s = app();
  ComprobarVersionMinima(arranque);
  if (!PrepararActualizacion(arranque))
    base::raise(3197, base::tableText(3769));
  arranque.setBarra(80);
  for (const char* tabla : {"CompetenciaOf", "CompetenciaInf", "CompetenciaT"}) {
    base::ErrorTrap trap;
    if (!trap.run([&] { CambiarTipoUnidades(arranque, QString::fromLatin1(tabla)); }))
      fallos << QStringLiteral("CambiarTipoUnidades ") + QLatin1String(tabla) + QStringLiteral(": ") +
                    (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description());
  }
  if (s.Perfil.DefSectores(0).isEmpty() && !ConvertirPerfilV4())
    base::raise(75, base::tableText(3770));
  arranque.setBarra(95);
  RecuperarFicheroSeguridad();
  arranque.setBarra(100);
}

void compararIdentidad(Arranque& arranque) {
  foundation::AppState& s = app();
  base::ErrorTrap trap;
  if (!trap.value([] { return tablaExiste(QStringLiteral("SID")); }, false)) return;
  base::Variant guardado;
  const bool leido = trap.run([&] {
    s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SID;"));
    if (s.RsAux.EOF()) base::raise(3021);
    guardado = s.RsAux["SID"].Value();
  });
  // The adaptation job changes tables; the scratch recordset must not hold one.
  trap.run([&] { s.RsAux.Close(); });
  if (!leido || guardado.isNull() || guardado.text() == s.Perfil.SIDPerfil()) return;
  const QString pregunta =
      QString::fromUtf8("El perfil actual o la base de datos han cambiado.Es necesario realizar una comprobación y "
                        "adaptación de los datos.") +
      kCr + QString::fromUtf8("Este paso puede cambiar columnas de datos y provocar perdida de información.") + kCr +
      QString::fromUtf8("Se intenta realizar una copia de seguridad antes de seguir.Si esta seguro que quiere seguir "
                        "pulse (SI).") +
      kCr + QString::fromUtf8("Si pulsa (No), no podrá seguir iniciando La Velnaris");
  if (ui::MsgBox(pregunta, ui::vbYesNo + ui::vbDefaultButton1, QStringLiteral("Aviso La Velnaris")) != ui::vbYes) {
    CerrarVentanaPrincipal();
    ui::endProgram();
  }
  arranque.setVisible(false);
  trap.run([&] { arranque.trabajoEsquema(QStringLiteral("13")); });
  foundation::AbrirBase(true);
}

}  // namespace

void ComprobarVersionMinima(Arranque& arranque) {
  foundation::AppState& s = app();
  const db::Fields campos = s.RsClientes.Fields();
  bool conPais = false;
  for (int i = 1; i < campos.Count() && !conPais; ++i) conPais = campos[i].Name() == QLatin1String("Pais");
  if (conPais && !s.Perfil.TituloGrupo().isEmpty()) return;
  ui::MsgBox(QString::fromUtf8("Su versión de La Velnaris es demasiado antigua, para realizar una actualización a la "
                               "versión 5.0") +
                 kCr +
                 QString::fromUtf8("Por ello debe primero actualizar a la versión 4.0 R14 que encontará en  nuestra "
                                   "pagina web ") +
                 QLatin1String(foundation::kDireccionWeb) + kCr +
                 QString::fromUtf8("Sentimos este pequeño inconveniente."),
             ui::vbOKOnly);
  arranque.setVisible(false);
  CerrarVentanaPrincipal();
  ui::endProgram();
}

void CambiarTipoUnidades(Arranque& arranque, const QString& tabla) {
  foundation::AppState& s = app();
  if (!campoExiste(tabla, QStringLiteral("Unidades"))) return;
  if (s.BaseDatos.TableDefs()[tabla].Fields(QStringLiteral("Unidades")).Type() != db::dbLong) return;
  if (s.BaseDatos.TableDefs()[tabla].RecordCount() > 1000)
    arranque.setEstado(foundation::Texto(2755, s.OffsetIdioma));
  cerrarRecordsetsCompartidos();
  db::TransactionGuard paso(app().BaseDatos);
  // Double, not Single: every Long value is kept exactly on its way to the
  // Currency of the current model (through Single, 16777217 would become
  // 16777216 and 2147483647 2147483648).
  cambiarTipoCampo(tabla, QStringLiteral("Unidades"), db::dbDouble, QStringLiteral("Unidades2"));
  paso.commit();
}

void RecuperarFicheroSeguridad() {
  const QString& ruta = app().RutaBase;
  const QString carpeta = base::Left(ruta, base::InStrRev(ruta, QStringLiteral("\\")));
  base::ErrorTrap trap;
  trap.run([&] {
    const QString destino = carpeta + QStringLiteral("VelSeg.ini");
    if (files::fileExists(destino)) return;
    for (const char* origen : {"Run.ini", "Registro.ini"})
      if (files::fileExists(carpeta + QLatin1String(origen))) {
        files::copyFile(carpeta + QLatin1String(origen), destino);
        return;
      }
  });
}

void ComprobarVersionDatos(Arranque& arranque) {
  foundation::AppState& s = app();
  {
    // Only the status line: a language without the text shows none.
    base::ErrorTrap trap;
    trap.run([&] { arranque.setEstado(foundation::Texto(2754, s.OffsetIdioma)); });
  }
  // An upgrade cut short after the closing job saved the profile as
  // version 10 is finished, not forgotten.
  if (s.Perfil.VersionPerfil >= 10 && ActualizacionPendiente()) {
    ReanudarActualizacion(arranque);
    return;
  }
  if (s.Perfil.VersionPerfil < 10) {
    Fallos fallos;
    base::ErrorTrap trap;
    if (!trap.run([&] { caminoActualizacion(arranque, fallos); })) {
      ui::MsgBox(QString::fromUtf8("No es posible comprobar o actualizar la versión de los datos: ") + kCr +
                     (trap.description().isEmpty() ? base::errorDescription(trap.number()) : trap.description()) +
                     kCr + QString::fromUtf8("La Velnaris se cerrará sin cambiar la versión del perfil."),
                 ui::vbOKOnly + ui::vbCritical);
      CerrarVentanaPrincipal();
      return;
    }
    ActualizarDatosV5(arranque, fallos);
  }
  // After an upgrade the start-up stops; nothing is left to ask.
  if (s.Saliendo) return;
  compararIdentidad(arranque);
}

}  // namespace upgrade
