// Loading, saving and installing the live profile file.
#include "foundation/perfilfichero.h"

#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/ficherodanado.h"
#include "foundation/informesejemplo.h"
#include "foundation/perfilestandar.h"
#include "foundation/preferencias.h"
#include "foundation/rutas.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QElapsedTimer>
#include <QThread>
#include <optional>
#include <QTime>

namespace foundation {

namespace {

// Tries of a profile save: the first and one after each of four waits.
constexpr int kIntentosGuardar = 5;

// The database folder: RutaBase up to and including its last "\".
QString carpetaDeBase() {
  const QString& ruta = app().RutaBase;
  return base::Left(ruta, base::InStrRev(ruta, QStringLiteral("\\")));
}

QString ficheroInicio() { return app().RutaPrograma + QStringLiteral("\\Velnaris.ini"); }

void avisoErrorPerfil(const base::ErrorTrap& trap) { AvisoErrorPerfil(trap.number(), trap.description()); }

int segundoActual() { return base::timeOfDay().msecsSinceStartOfDay() / 1000; }

}  // namespace

void waitForNextSecond() { waitForNextSecond(segundoActual); }

void waitForNextSecond(const std::function<int()>& segundoDelDia) {
  // Compared for a change, not for a later value, so that the wait also ends
  // when the clock passes midnight.
  // A clock that does not move (a test's held one) ends it after a second.
  const int inicio = segundoDelDia();
  QElapsedTimer espera;
  espera.start();
  while (segundoDelDia() == inicio && espera.elapsed() < 1000) {
    ui::doEvents();
    QThread::msleep(10);
  }
}

void CargarPerfil(const QString& carpeta) {
  AppState& s = app();
  const QString nombreReal = QString::fromLatin1(kPerfilReal);
  if (s.ConfigInicio.NombrePerfil.isEmpty() && files::fileExists(carpeta + nombreReal)) {
    s.ConfigInicio.NombrePerfil = nombreReal;
    files::writeRecordFile(ficheroInicio(), s.ConfigInicio);
  }

  const QString ruta = carpeta + s.ConfigInicio.NombrePerfil;
  const bool conNombre = !s.ConfigInicio.NombrePerfil.isEmpty();
  // A change of tables and profile that a stopped workstation left half
  // done is finished or undone first, as the tables say.
  if (conNombre) {
    base::ErrorTrap turnoTrap;
    std::optional<TurnoPerfil> turno;
    turnoTrap.run([&] {
      if (files::toHost(ruta) != files::toHost(RutaPerfilVivo())) return;
      turno.emplace();
      ResolverCambiosPendientes();
    });
  }
  // Another workstation may be between deleting and writing the file.
  if (conNombre && !files::fileExists(ruta)) waitForNextSecond();

  if (conNombre && files::fileExists(ruta)) {
    // A file that ends early, runs past the record or holds what no profile
    // can hold is damaged, not an older profile: loaded, it would make the
    // firm's tables look unused to the schema job. Profiles are always
    // written whole, so nothing may follow the record.
    // A file longer than any profile is refused below without being read
    // into memory first.
    base::ErrorTrap lectura;
    const QByteArray leido = lectura.value(
        [&] { return files::fileLength(ruta) > files::maxRecordSize(s.Perfil) ? QByteArray() : files::readAll(ruta); },
        QByteArray());
    files::RecordFit encaje = files::RecordFit::Whole;
    lectura.run([&] { encaje = files::readRecordFileChecked(ruta, s.Perfil, true); });
    // A profile of the fourth version is its leading block: an older
    // profile for the upgrade, not a damaged one. Bytes may follow it (a
    // rewrite never shortens a file): unless they begin with a version of
    // the later layout (1 to 10), which a later profile cut short would
    // still carry, they are the tail of an earlier, longer block.
    if (!lectura.failed() && encaje == files::RecordFit::EndsEarly) {
      BloquePerfilV4 bloque;
      base::ErrorTrap soloBloque;
      const bool entero = soloBloque.value(
          [&] { return files::decodeRecord(files::readPart(ruta, 0, files::maxRecordSize(bloque)), bloque); }, false);
      const QByteArray tras = entero ? soloBloque.value(
                                           [&] { return files::readPart(ruta, files::encodeRecord(bloque).size(), 2); },
                                           QByteArray())
                                     : QByteArray();
      const int version = tras.size() < 2 ? 0 : qint16(quint8(tras[0]) | (quint8(tras[1]) << 8));
      // With bytes after it, a block of nothing but empty texts is no
      // profile (a file of zeros reads as one).
      bool conTexto = tras.isEmpty();
      for (const QString& t : bloque.Cadenas.flat) conTexto = conTexto || !t.isEmpty();
      if (entero && conTexto && (version < 1 || version > 10)) {
        clearProfile(s.Perfil);
        s.Perfil.PerfilV4 = bloque;
        s.Perfil.VersionPerfil = 0;
        encaje = files::RecordFit::Whole;
      }
    }
    if (lectura.failed() || encaje != files::RecordFit::Whole || !PerfilPosible(s.Perfil)) {
      const int error = lectura.failed() ? lectura.number() : 0;
      clearProfile(s.Perfil);
      s.PerfilDanado = true;
      s.PerfilEnDisco.clear();
      AvisoFicheroDanado(ruta, error);
      base::raise(error != 0 ? error : kErrorPerfilDanado);
    }
    s.PerfilDanado = false;
    s.PerfilEnDisco = leido;
    if (s.Perfil.VersionPerfil != 0) {
      base::ErrorTrap trap;
      const QString titulo = trap.value([&] { return LeerDato(s.Perfil.DefCampos(0), 12); }, QString());
      if (trap.failed() || titulo.isEmpty()) s.Perfil.VersionPerfil = 1;
    }
    ui::doEvents();
    return;
  }

  const QString pregunta =
      QString::fromUtf8("No es posible encontrar un perfil.(El perfil es la configuración de La Velnaris)") + QChar(13) +
      QString::fromUtf8(
          "Marque (Si), si quiere cargar un perfil estandart, de lo contrario, pulse en (NO), en tal caso debe "
          "añadir manualmente el perfil.");
  switch (ui::MsgBox(pregunta, ui::vbYesNoCancel)) {
    case ui::vbYes:
      PerfilEstandar();
      CopiarInformesEjemplo();
      break;
    case ui::vbNo:
      if (foundation::windowTable().SelecPerfil) foundation::windowTable().SelecPerfil();
      break;
    default:
      if (s.VPrincipal) s.VPrincipal->Ventana().Unload();
      break;
  }
}

bool GuardarPerfil() {
  AppState& s = app();
  // Inside a change of tables and profile together, the change writes the
  // profile once its tables are ready.
  if (CambioDePerfilEnCurso()) return true;
  // Without a recorded name (an old start-up record) the profile still goes
  // to its usual file, where the next load finds and records it.
  const QString ruta = RutaPerfilVivo();
  base::ErrorTrap trap;
  std::optional<TurnoPerfil> turno;
  QByteArray contenido;
  // Another workstation's save is waited for, and what it saved is kept.
  // A record that cannot be encoded (a text too long for the file) fails
  // before the file is touched; trying again would not help.
  if (trap.run([&] { turno.emplace(); })) {
    ResolverCambiosPendientes();
    bool listo = false;
    if (trap.run([&] { listo = PerfilParaGuardar(contenido); }) && !listo) return false;
  }
  if (!trap.failed()) {
    for (int intento = 1;; ++intento) {
      trap.clear();
      // The live file is read-only between writes: the new one arrives
      // read-only in one step, so a save cut short leaves the old file
      // whole and marked.
      const bool hecho = trap.run([&] { files::replaceReadOnlyContent(ruta, contenido); });
      if (hecho) {
        s.PerfilEnDisco = contenido;
        return true;
      }
      if (intento == kIntentosGuardar) break;
      waitForNextSecond();
    }
    // The old file stays, read-only as between writes.
    base::ErrorTrap atributo;
    atributo.run([&] {
      if (files::fileExists(ruta)) files::setAttributes(ruta, files::ReadOnly);
    });
  }
  // The folder is named: the same refusal of a read-only disk means
  // nothing without it.
  if (trap.number() == 75 || trap.number() == 61 || trap.number() == 76)
    AvisoErrorPerfil(trap.number(), QStringLiteral("%1: %2").arg(RutaParaMostrar(files::folderOf(ruta)), trap.description()));
  else
    avisoErrorPerfil(trap);
  return false;
}

bool InstalarPerfil(const QString& ruta) {
  AppState& s = app();
  const QString destino = carpetaDeBase() + QString::fromLatin1(kPerfilReal);
  base::ErrorTrap trap;
  bool copiado = false;
  trap.run([&] {
    // Choosing the live file itself leaves nothing to copy.
    if (files::fileExists(destino) && files::toHost(ruta) == files::toHost(destino)) {
      copiado = true;
      return;
    }
    if (files::fileExists(destino)) files::setAttributes(destino, files::Normal);
    files::copyFile(ruta, destino);
    copiado = true;
  });
  const base::ErrorTrap fallo = trap;
  trap.run([&] {
    if (files::fileExists(destino)) files::setAttributes(destino, files::ReadOnly);
  });
  if (!copiado) {
    avisoErrorPerfil(fallo);
    return false;
  }

  s.ConfigInicio.NombrePerfil = QString::fromLatin1(kPerfilReal);
  trap.run([&] { files::writeRecordFile(ficheroInicio(), s.ConfigInicio); });
  GuardarPreferencias(kBorrarPersonal);
  return true;
}

}  // namespace foundation
