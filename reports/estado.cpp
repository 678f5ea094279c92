// The reports library's own state: what the program handed over and the
// library's own connection.
#include "reports/estado.h"

#include "foundation/rutas.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"

namespace reports {

namespace {

// Holds the library's one state object and fills it from the database and install folders.
// estado() makes the object on first use; the path functions and CargarEntorno read the
// handed-over fields from it, so those must be set before a load. CargarEntorno then replaces the
// profile, the settings and the connection in place.
std::unique_ptr<EstadoInformes>& almacen() {
  static std::unique_ptr<EstadoInformes> e;
  return e;
}

// Reads a settings record whole; anything else leaves it empty.
template <class R>
void leerRegistro(const QString& ruta, R& r) {
  base::ErrorTrap trap;
  // An error raised while reading counts as a failed read, and the reset then drops whatever part
  // was already filled in.
  const bool entero = trap.value([&] { return files::readRecordFileChecked(ruta, r) == files::RecordFit::Whole; }, false);
  if (!entero) r = R();
}

QString ruta(const QString& carpeta, const QString& nombre) { return files::joinPath(carpeta, nombre); }

}  // namespace

bool EstadoInformes::puedeUsar(int sector, int tab) const {
  if (sector < 0 || sector > 10 || tab < 0 || tab > 15) return false;
  // Eleven sectors per tab: sector 3 of tab 2 is byte 3 + 22 = 25, and the last byte is 10 + 165 =
  // 175.
  return TablaSeguridad[std::size_t(sector + 11 * tab)] == 1;
}

EstadoInformes& estado() {
  if (!almacen()) almacen() = std::make_unique<EstadoInformes>();
  return *almacen();
}

void reiniciarEstado() { almacen() = std::make_unique<EstadoInformes>(); }

QString RutaPerfilInformes() { return ruta(estado().Direc_BD, QStringLiteral("Perfilreal.pfl")); }

QString CarpetaInformes() { return estado().Direc_BD + QStringLiteral("Reports"); }
QString CarpetaRptEsp() { return estado().Direc_BD + QStringLiteral("RptEsp"); }

QString CarpetaPrefreps() {
  const EstadoInformes& e = estado();
  const QString base = ruta(e.Install_Dir, QStringLiteral("Prefreps"));
  // A manager's name becomes exactly one folder level below Prefreps.
  return e.Gestor_Actual.isEmpty() ? base : ruta(base, foundation::NombreCarpetaSegura(e.Gestor_Actual));
}

bool CargarEntorno() {
  EstadoInformes& e = estado();
  base::ErrorTrap trap;
  const QString rutaPerfil = RutaPerfilInformes();
  foundation::clearProfile(*e.Perfil);
  e.PerfilLeido = trap.value(
      [&] {
        return files::readRecordFileChecked(rutaPerfil, *e.Perfil, true) == files::RecordFit::Whole &&
               foundation::PerfilPosible(*e.Perfil);
      },
      false);
  if (!e.PerfilLeido) foundation::clearProfile(*e.Perfil);
  leerRegistro(ruta(e.Direc_BD, QStringLiteral("VelPref.ini")), e.PreferenciasBase);
  leerRegistro(ruta(e.Install_Dir, QStringLiteral("Personal.ini")), e.Preferencias);

  // The result of the last run is let go before its database is closed.
  e.RsInforme = db::Recordset();
  if (e.BaseInformes.isOpen()) trap.run([&] { e.BaseInformes.Close(); });
  e.BaseInformes = db::Database();
  // Errors from the profile read or the close are forgotten here, since the failed() tests below
  // must speak only of opening the database.
  trap.clear();
  if (e.Nombre_BD.isEmpty()) trap.run([] { base::raise(3024); });
  if (!trap.failed()) trap.run([&] { e.BaseInformes = db::OpenDatabase(ruta(e.Direc_BD, e.Nombre_BD)); });
  if (trap.failed()) {
    ui::MsgBox(e.Direc_BD + QLatin1Char(' ') + e.Nombre_BD);
    return false;
  }
  // By now the database is open, and it stays open although the answer is false.
  if (!e.PerfilLeido) {
    ui::MsgBox(QStringLiteral("No es posible leer el perfil %1: no se puede generar ningún informe.").arg(rutaPerfil));
    return false;
  }
  return true;
}

}  // namespace reports
