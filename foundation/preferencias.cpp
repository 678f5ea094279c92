// The settings records on disk: which file, when the defaults apply, and the
// manager check of GestorOrdenador.
#include "foundation/preferencias.h"

#include "foundation/rutas.h"

#include "foundation/appstate.h"
#include "foundation/ficherodanado.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/textos.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"

namespace foundation {

namespace {

constexpr int kMensajeNoGuardado = 111;
constexpr int kOffsetAleman = 10000;

QString ficheroPersonal(const QString& carpeta) { return carpeta + QStringLiteral("\\Personal.ini"); }
QString ficheroPosiciones(const QString& carpeta) { return carpeta + QStringLiteral("\\VelPos.ini"); }
QString ficheroBase() { return app().CarpetaBase + QStringLiteral("VelPref.ini"); }

bool nivelTres() { return base::Val(app().NivelSeguridad()) == 3.0; }

// The shared defaults' texts in the running language; a language without
// them (the table holds Spanish alone) gets the Spanish ones instead of
// stopping the start-up with error 326.
QString textoIdioma(int id) {
  base::ErrorTrap trap;
  QString texto;
  if (trap.run([&] { texto = Texto(id, app().OffsetIdioma); })) return texto;
  return Texto(id, 0);
}

template <class R>
void escribir(const QString& ruta, R& registro) {
  // The whole save runs with errors ignored, the notice too: its text may not
  // exist in the running language (326).
  base::ErrorTrap trap;
  if (!trap.run([&] { files::writeRecordFile(ruta, registro); })) trap.run([] { Mensaje(kMensajeNoGuardado); });
}

}  // namespace

QString CarpetaPreferencias() {
  const AppState& s = app();
  const QString gestor = base::Trim(s.GestorActual.Nombre.value);
  // Nobody logged in: the program folder itself, not a folder named after nobody.
  if (!nivelTres() || gestor.isEmpty()) return s.RutaPrograma;
  return s.RutaPrograma + QStringLiteral("\\") + NombreCarpetaSegura(gestor);
}

void GuardarPreferencias(quint8 operacion) {
  AppState& s = app();
  const QString carpeta = CarpetaPreferencias();
  base::ErrorTrap trap;
  if (nivelTres()) trap.run([&] { files::makeFolder(carpeta); });  // an existing folder is fine

  if (operacion == kGuardarPosiciones) escribir(ficheroPosiciones(carpeta), s.PosVentana);
  if (operacion == kGuardarPersonal || operacion == kGuardarAmbos) escribir(ficheroPersonal(carpeta), s.Preferencias);
  if (operacion == kGuardarBase || operacion == kGuardarAmbos) escribir(ficheroBase(), s.PreferenciasBase);
  if (operacion == kBorrarPersonal) {
    trap.clear();
    trap.run([&] { files::removeFile(ficheroPersonal(carpeta)); });
  }
}

void CargarPreferencias(qint16 porDefecto, qint16 sinBase) {
  AppState& s = app();
  if (s.RutaBase.isEmpty()) return;
  const QString carpeta = CarpetaPreferencias();

  const QString posiciones = ficheroPosiciones(carpeta);
  // A damaged or unreadable file is reported by name and counts as missing.
  if (!files::fileExists(posiciones) || !LeerAjustes(posiciones, s.PosVentana)) AplicarDefectos(s.PosVentana);

  const QString personal = ficheroPersonal(carpeta);
  if (!files::fileExists(personal) || porDefecto == -1 || !LeerAjustes(personal, s.Preferencias))
    s.Preferencias.Jornada.clear();
  if (s.Preferencias.Jornada.isEmpty() || porDefecto != 0) AplicarDefectos(s.Preferencias);

  if (s.VPrincipal) s.VPrincipal->OutlookCheck().setEnabled(s.Preferencias.AcOutlook != 0);

  if (s.Preferencias.Idioma == QLatin1String("Spain"))
    s.OffsetIdioma = 0;
  else if (s.Preferencias.Idioma == QLatin1String("German"))
    s.OffsetIdioma = kOffsetAleman;

  if (sinBase != 0) return;

  if (s.RsClientes.isOpen()) {
    if (!s.Preferencias.GestorOrdenador.isEmpty()) {
      AbrirGestores();
      // A managers table that cannot be read counts as one without rows:
      // the name is kept.
      if (s.RsAux.isOpen() && !(s.RsAux.BOF() && s.RsAux.EOF())) {
        s.RsAux.FindFirst(QStringLiteral("Gestor = ?"), {base::Variant(s.Preferencias.GestorOrdenador)});
        if (s.RsAux.NoMatch()) s.Preferencias.GestorOrdenador.clear();
      }
    }
    GuardarPreferencias(kGuardarPersonal);
  }

  const QString compartido = ficheroBase();
  // The shared file is every workstation's: a damaged one is kept aside
  // under a dated name before the defaults replace it, and one that cannot
  // be read (or copied) is never overwritten.
  bool reescribir = true;
  if (files::fileExists(compartido) && porDefecto != -1) {
    const PreferenciasBase antes = s.PreferenciasBase;
    int error = 0;
    const EstadoFichero estado = LeerFicheroRegistro(compartido, s.PreferenciasBase, false, error);
    if (estado != EstadoFichero::Bueno) {
      s.PreferenciasBase = antes;
      s.PreferenciasBase.DelegacionDefecto.clear();
      const QString copia = estado == EstadoFichero::Danado ? ApartarFicheroDanado(compartido) : QString();
      reescribir = !copia.isEmpty();
      AvisoFicheroDanado(compartido, error, copia);
    }
  }
  if (s.PreferenciasBase.DelegacionDefecto.isEmpty()) {
    AplicarDefectos(s.PreferenciasBase, textoIdioma(3571), textoIdioma(3570));
    if (reescribir) GuardarPreferencias(kGuardarBase);
  }
}

}  // namespace foundation
