// The program's side of the security routines.
#include "security/programa.h"

#include "platform/ui/form.h"

#include "foundation/appstate.h"
#include "foundation/gestores.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "foundation/mensaje.h"
#include "foundation/names.h"
#include "foundation/rutas.h"
#include "platform/base/text.h"
#include "platform/files/paths.h"
// commandbar.h keeps a QPointer<QWidget>, which needs the complete type.
#include <QWidget>
#include "platform/ui/commandbar.h"
#include "platform/ui/dialogs.h"

#include <sodium.h>

namespace security {

namespace {

// The numbered messages of the security file and the rights.
constexpr int kFicheroIlegible = 130;
constexpr int kSinDerecho = 134;
constexpr int kNombreLargo = 135;
constexpr int kFicherosAusentes = 137;

// The existence checks and the creation of the table use this constant, but the SQL texts below
// spell the name out, so a rename must change both.
const QString kTablaSeguridad = QStringLiteral("SeguridadInstalacion");

// Compares the trimmed text, so " 3 " counts as high security and every other text, the empty one
// included, as low.
bool altaSeguridad() { return base::Trim(foundation::app().NivelSeguridad()) == QLatin1String("3"); }

}  // namespace

// The context works on the shared state itself: what AccesoSeguridad reads through it lands in
// app(), which is why LeerCabeceraArranque can look at GestorEditado straight after the call. The
// two callbacks give the routines their messages and the refresh of the commands without tying
// them to the user interface.
ContextoSeguridad ContextoPrograma() {
  foundation::AppState& s = foundation::app();
  return ContextoSeguridad{s, s.RutaBase, [](int n) { foundation::Mensaje(n); },
                           [] { AplicarPermisos(); }};
}

QStringList ListaGestores() {
  foundation::AppState& s = foundation::app();
  // Declared outside the trapped block, so names gathered before an error in the middle of the
  // walk are still returned.
  QStringList gestores;
  base::ErrorTrap trap;
  trap.run([&] {
    foundation::AbrirGestores();
    // The open test comes first so that EOF is not asked of a recordset that AbrirGestores left
    // closed.
    while (s.RsAux.isOpen() && !s.RsAux.EOF()) {
      const base::Variant v = s.RsAux["Gestor"].Value();
      // A null Gestor gives an empty string, not a skipped row, so the list keeps one entry per
      // row of the table.
      gestores << (v.isNull() ? QString() : v.text());
      s.RsAux.MoveNext();
    }
  });
  return gestores;
}

qint16 BuscarRegistro(const QString& nombre, RegUsuario* registro, FalloSeguridad* fallo) {
  // The search fills the local state, not app(), and the context's callbacks are empty. A lookup
  // during a session therefore cannot replace the GestorEditado that a window is working on.
  EstadoSeguridad aparte;
  ContextoSeguridad ctx{aparte, foundation::app().RutaBase, {}, {}};
  const qint16 r = AccesoSeguridad(ctx, 3, nombre, fallo);
  // The record is copied out only on answer 0; with any other answer the caller's registro keeps
  // what it held.
  if (r == 0 && registro) *registro = aparte.GestorEditado;
  return r;
}

QString FicheroSeguridad() {
  return foundation::RutaParaMostrar(files::folderOf(foundation::app().RutaBase) + QStringLiteral("VelSeg.ini"));
}

bool SeguridadActivadaEnBase() {
  db::Database& base = foundation::app().BaseDatos;
  base::ErrorTrap trap;
  // The first of two traps with opposite defaults. A failure while looking for the table answers
  // false; once the table is known to exist, a failure to read it answers true.
  if (!trap.value([&] { return base.isOpen() && base.TableDefs().contains(kTablaSeguridad); }, false)) return false;
  // A record that cannot be read counts as there: the door stays shut.
  return trap.value(
      [&] {
        db::Recordset rs = base.OpenRecordset(
            QStringLiteral("SELECT Nivel FROM SeguridadInstalacion WHERE Nivel = '3';"), db::dbOpenSnapshot);
        // A table without a row "3" answers false, which is the state
        // RegistrarSeguridadActivada(false) leaves behind.
        return !rs.EOF();
      },
      true);
}

void RegistrarSeguridadActivada(bool activada) {
  db::Database& base = foundation::app().BaseDatos;
  // The table is created only when there is something to record. Clearing a record in a database
  // that has no such table returns early and leaves the schema as it was.
  if (!base.TableDefs().contains(kTablaSeguridad)) {
    if (!activada) return;
    db::TableDef tabla = base.CreateTableDef(kTablaSeguridad);
    // The column goes into the definition before the definition is appended to the database,
    // because that append creates the table.
    tabla.Fields().Append(tabla.CreateField(QStringLiteral("Nivel"), db::dbText));
    base.TableDefs().Append(tabla);
  }
  // Emptying the table first keeps it at one row however often activation is recorded: two calls
  // with true still leave a single "3".
  base.Execute(QStringLiteral("DELETE FROM SeguridadInstalacion;"));
  if (activada) base.Execute(QStringLiteral("INSERT INTO SeguridadInstalacion (Nivel) VALUES ('3');"));
}

bool LeerCabeceraArranque() {
  foundation::AppState& s = foundation::app();
  ContextoSeguridad ctx = ContextoPrograma();
  FalloSeguridad fallo = FalloSeguridad::Ninguno;
  if (AccesoSeguridad(ctx, 7, QString(), &fallo) == 0) {
    // Firms that switched high security on before the database kept the
    // record get it at their next start.
    if (base::Trim(s.GestorEditado.Nombre.value) == QLatin1String("3") && !SeguridadActivadaEnBase()) {
      // Recording is a side task of the start-up, so a failure here, for instance in a read-only
      // database, does not stop it. The row is then still absent and the next start at "3" tries
      // again.
      base::ErrorTrap trap;
      trap.run([] { RegistrarSeguridadActivada(true); });
    }
    return true;
  }
  // This test must stay ahead of the plain SinFichero branch below. Otherwise deleting the
  // security files of a database that records high security would open the program at level "0".
  if (fallo == FalloSeguridad::SinFichero && SeguridadActivadaEnBase()) {
    const QString carpeta = files::folderOf(s.RutaBase);
    foundation::Mensaje(kFicherosAusentes, foundation::RutaParaMostrar(carpeta + QStringLiteral("VelSeg.ini")) +
                                               QStringLiteral(", ") +
                                               foundation::RutaParaMostrar(carpeta + QStringLiteral("Registro.ini")));
    return false;
  }
  if (fallo == FalloSeguridad::SinFichero) {
    s.CabeceraSeguridad.Nombre = QStringLiteral("0");
    s.GestorActual.Nombre = QStringLiteral("0");
    s.GestorEditado.Nombre = QStringLiteral("0");
    return true;
  }
  // Reached for every failure other than a missing file, so a file that exists but cannot be used
  // ends in false, with no fallback to level "0".
  foundation::Mensaje(kFicheroIlegible, FicheroSeguridad());
  return false;
}

QString ClaveTemporalNueva() {
  // sodium_init answers 0 the first time and 1 when the library is already initialised, so only a
  // negative result is a failure. It must succeed before random numbers are drawn; otherwise an
  // error is raised and no password is given.
  if (sodium_init() < 0) base::raise(7);
  // randombytes_uniform gives 0 to 999999, each equally likely, and the padding keeps six digits:
  // a draw of 42 becomes "000042".
  return QStringLiteral("%1").arg(randombytes_uniform(1000000), 6, 10, QLatin1Char('0'));
}

bool NombreGestorValido(const QString& nombre) {
  if (const QString motivo = foundation::nameRefusal(nombre, foundation::NameKind::Manager); !motivo.isEmpty()) {
    ui::MsgBox(motivo + QStringLiteral(" (") + base::Trim(nombre) + QLatin1Char(')'), ui::vbOKOnly + ui::vbExclamation);
    return false;
  }
  // The length is measured without surrounding blanks and the limit is inclusive: 40 characters
  // pass, 41 are refused.
  if (base::Trim(nombre).size() <= kLargoNombreGestor) return true;
  foundation::Mensaje(kNombreLargo, base::Trim(nombre));
  return false;
}

// Differs from PuedeUsarHerramientasSeguridad at low security, where this one answers false for
// everybody and that one true.
bool PuedeAdministrarSeguridad() { return altaSeguridad() && foundation::app().GestorActual.PermAdmin != 0; }

bool PuedeUsarHerramientasSeguridad() { return !altaSeguridad() || foundation::app().GestorActual.PermAdmin != 0; }

namespace {

// The texts are pointers to string literals, which live as long as the program. The field de stays
// null except in Dentro rows, and DerechoDeComando turns that null into an empty string.
struct FilaDerecho {
  const char* clave;
  Guarda guarda;
  const char* de = nullptr;
};

// Every command of the program's bars and pop-ups with what guards it.
const FilaDerecho kDerechos[] = {
    // AplicarPermisos' rows.
    {"MUSUARIO", Guarda::Nivel},
    {"MHPERMISOS", Guarda::Nivel},
    {"MHRESETCLAVE", Guarda::Nivel},
    {"MHGESTIONBASE", Guarda::Nivel},
    {"MHIMPORTAR", Guarda::Nivel},
    {"MHADAPTAR", Guarda::Nivel},
    {"MHSEGURIDAD", Guarda::Nivel},
    {"REPORTES", Guarda::Nivel},
    {"MCIMPRIMIR", Guarda::Nivel},
    {"BAVANZADA", Guarda::Nivel},
    {"AGENDA", Guarda::Nivel},
    {"MHPLANTILLAS", Guarda::Nivel},
    // The entries of those rows' menus, reached only through them, and the
    // record grid's "Ver en Agenda", which opens the agenda.
    {"MUCLAVE", Guarda::Dentro, "MUSUARIO"},
    {"MHGESTORES", Guarda::Dentro, "MHSEGURIDAD"},
    {"MHTRANSFERIR", Guarda::Dentro, "MHSEGURIDAD"},
    {"MHNIVELSEGURIDAD", Guarda::Dentro, "MHSEGURIDAD"},
    {"MHAPERFIL", Guarda::Dentro, "MHADAPTAR"},
    {"MHAEXPORTAR", Guarda::Dentro, "MHADAPTAR"},
    {"MHACAMPOS", Guarda::Dentro, "MHADAPTAR"},
    {"VERAVISOENAGENDA", Guarda::Dentro, "AGENDA"},
    {"TGESTOR", Guarda::Dentro, "AGENDA"},
    {"TVER", Guarda::Dentro, "AGENDA"},
    // Open to every manager: menus, searches, help, the card's colour.
    {"MCLIENTE", Guarda::Ninguna},
    {"MHERRAMIENTAS", Guarda::Ninguna},
    {"MAYUDA", Guarda::Ninguna},
    {"TALERTAS", Guarda::Ninguna},
    {"MCEDITAR", Guarda::Ninguna},
    {"MAOPINION", Guarda::Ninguna},
    {"MABACKUP", Guarda::Ninguna},
    {"MAMANUALES", Guarda::Ninguna},
    {"MAACERCADE", Guarda::Ninguna},
    {"CBPT", Guarda::Ninguna},
    {"CBPB", Guarda::Ninguna},
    {"IBA", Guarda::Ninguna},
    {"CAMBIARCOLORFONDOGRID", Guarda::Ninguna},
    {"BACEPTAR", Guarda::Ninguna},
    {"CODIGOMANUAL", Guarda::Ninguna},
    // The client window's buttons and pop-ups.
    {"BMASCLIENTES", Guarda::Ficha},
    {"BSEDEMAS", Guarda::Ficha},
    {"BBORRAR", Guarda::Ficha},
    {"BEDITAR", Guarda::Ficha},
    {"VERMEDIT", Guarda::Ficha},
    {"EDIT:NEW", Guarda::Ficha},
    {"EDIT:DELETE", Guarda::Ficha},
    {"EDIT:NEWDELETE", Guarda::Ficha},
    {"NEWCODIGOCLIENTE", Guarda::Ficha},
    // The designers and the deletions of the data model.
    {"VERMADAPTAR", Guarda::Esquema},
    {"NEW", Guarda::Esquema},
    {"DELETE", Guarda::Esquema},
    {"PROPERTIES", Guarda::Esquema},
    {"PROPERTIESSEG", Guarda::Esquema},
    {"GUARDARCOLUMNA", Guarda::Esquema},
    {"ANADIRCOLUMNA", Guarda::Esquema},
    {"BORRARCOLUMNA", Guarda::Esquema},
    {"PROPIEDADESCOLUMNA", Guarda::Esquema},
    {"ANADIRPEST", Guarda::Esquema},
    {"ANADIRSECPEST", Guarda::Esquema},
    {"BORRARSECPEST", Guarda::Esquema},
    {"PROPIEDADESSECPEST", Guarda::Esquema},
    // The record grid's rows, by the tab's level.
    {"COPIARSELECCION", Guarda::Apartado},
    {"BORRARSELECCION", Guarda::Apartado},
    {"NUEVAENTRADA", Guarda::Apartado},
    {"FINACCION", Guarda::Apartado},
    // The product catalogue.
    {"MHPRODUCTOS", Guarda::Productos},
    {"NUEVARAMA", Guarda::Productos},
    {"BORRARRAMA", Guarda::Productos},
    {"EDITARRAMA", Guarda::Productos},
    {"BOLD", Guarda::Productos},
    {"ITALIC", Guarda::Productos},
    {"UNDERLINE", Guarda::Productos},
    {"PEGARCARACTERISTICAS", Guarda::Productos},
    // The shared settings of the preferences window.
    {"MHPREFERENCIAS", Guarda::Administrador},
};

}  // namespace

std::optional<DerechoComando> DerechoDeComando(const QString& clave) {
  // Keys are compared exactly, case included, and the first match wins, so a second row for the
  // same key would have no effect.
  for (const FilaDerecho& f : kDerechos)
    if (clave == QLatin1String(f.clave))
      return DerechoComando{f.guarda, f.de ? QString::fromLatin1(f.de) : QString()};
  return std::nullopt;
}

bool PuedeUsarComando(const QString& clave) {
  const foundation::AppState& s = foundation::app();
  const std::optional<DerechoComando> derecho = DerechoDeComando(clave);
  // Redirects one step only, so the command named in de must itself be a Nivel row, as all the
  // present ones are. "TVER", for example, is looked up as "AGENDA" and so follows PermAgenda at
  // level 3.
  const QString guardado = derecho && derecho->guarda == Guarda::Dentro ? derecho->de : clave;
  for (const auto& [k, activo] : PermisosComandos(s.NivelSeguridad(), s.GestorActual))
    if (k == guardado) return activo;
  // True here means only that PermisosComandos does not close the command. Keys guarded as Ficha,
  // Esquema, Apartado, Productos or Administrador also end here, and their own right has to be
  // asked where the command runs.
  return true;
}

bool PuedeCambiarEsquema() {
  return !altaSeguridad() || foundation::app().GestorActual.PermAdmin == 1;
}

// Answers its argument unchanged, so a caller can wrap a check in it and leave at once when the
// result is false.
bool ComprobarDerecho(bool permitido) {
  if (!permitido) foundation::Mensaje(kSinDerecho);
  return permitido;
}

QList<std::pair<QString, bool>> PermisosComandos(const QString& nivelSeguridad, const RegUsuario& g) {
  using Cambios = QList<std::pair<QString, bool>>;
  // The level is the number the text spells; anything else counts as 0.
  bool numero = false;
  const int nivel = base::Trim(nivelSeguridad).toInt(&numero);
  const int n = numero ? nivel : 0;
  // Text that is not a number, such as an empty level, also comes here and closes the three
  // commands.
  if (n == 0)
    return Cambios{{QStringLiteral("MUSUARIO"), false},
                   {QStringLiteral("MHPERMISOS"), false},
                   {QStringLiteral("MHRESETCLAVE"), false}};
  if (n != 3) return {};
  // An administrator's list names just the three commands that level 0 closes. The others are
  // absent from it, and PuedeUsarComando reads absence as allowed.
  if (g.PermAdmin != 0)
    return Cambios{{QStringLiteral("MUSUARIO"), true},
                   {QStringLiteral("MHPERMISOS"), true},
                   {QStringLiteral("MHRESETCLAVE"), true}};
  // These rows are fixed for a manager without PermAdmin; his other rights do not reopen them.
  Cambios c{{QStringLiteral("MUSUARIO"), true},       {QStringLiteral("MHPERMISOS"), false},
            {QStringLiteral("MHRESETCLAVE"), false},  {QStringLiteral("MHGESTIONBASE"), false},
            {QStringLiteral("MHIMPORTAR"), false},    {QStringLiteral("MHADAPTAR"), false},
            {QStringLiteral("MHSEGURIDAD"), false}};
  // Each remaining command follows one right, where anything but 0 opens it. With PermInformes 1
  // and PermAgenda 0, REPORTES and MCIMPRIMIR are enabled and AGENDA is disabled.
  const std::pair<const char*, quint8> porDerecho[] = {{"REPORTES", g.PermInformes},
                                                       {"MCIMPRIMIR", g.PermInformes},
                                                       {"BAVANZADA", g.PermBusqueda},
                                                       {"AGENDA", g.PermAgenda},
                                                       {"MHPLANTILLAS", g.PermPlantillas}};
  for (const auto& [clave, derecho] : porDerecho) c.append({QString::fromLatin1(clave), derecho != 0});
  return c;
}

// Uses the same list as PuedeUsarComando, so what the menus show and what the check answers come
// from one rule; change the rights in PermisosComandos, not here.
void AplicarPermisos(ui::CommandStore& store) {
  const QList<std::pair<QString, bool>> cambios =
      PermisosComandos(foundation::app().NivelSeguridad(), foundation::app().GestorActual);
  for (const auto& [clave, activo] : cambios)
    if (ui::CommandEntry* e = store.find(clave)) e->setEnabled(activo);
}

void AplicarPermisos() { AplicarPermisos(ui::CommandStore::shared()); }

void MostrarGestorIniciado(const QString& nombre) {
  // Without a MUSUARIO entry in the store the call does nothing.
  if (ui::CommandEntry* e = ui::CommandStore::shared().find(QStringLiteral("MUSUARIO")))
    e->setCaption(QStringLiteral("Iniciado ") + ui::literalCaption(base::Trim(nombre)));
}

void ComoVentanaDeSeguridad(ui::Form& ventana, const QString& caption, int ancho, int alto) {
  ventana.setCaption(caption);
  ventana.setBorderStyle(ui::vbFixedSingle);
  ventana.setMinButton(false);
  ventana.setMaxButton(false);
  ventana.setStartUpPosition(ui::vbStartUpScreen);
  ventana.setBackColor(ui::vbWhite);
  ventana.setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  // Twips are 1440 to the inch, so an ancho of 5760 asks for a window four inches wide.
  ventana.setWidth(ancho);
  ventana.setHeight(alto);
}

}  // namespace security
