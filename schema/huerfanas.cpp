// Step 8 of the schema job: tables the profile no longer uses are offered
// for deletion, fields it no longer names are dropped.
#include "schema/huerfanas.h"

#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/importacioncortada.h"
#include "foundation/clientrenames.h"
#include "foundation/perfil.h"
#include "foundation/perfilestandar.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/files/records.h"
#include "schema/campos.h"

#include <memory>
#include <optional>

namespace schema {

namespace {

const char* const kFijas[] = {"InventarioTablas", "SecSeg",          "NotaAgenda",       "Products1", "Products2",
                              "Products3",        "StaticoGestores", "Alfanumericos",    "SegColaboradores", "SID",
                              // the record that high security was switched on
                              "SeguridadInstalacion",
                              // the mark of the last profile change committed with its tables
                              foundation::kTablaCambioPerfil,
                              // the record of client renames
                              foundation::kTablaRenombres,
                              // the rows each import in progress has committed
                              foundation::kTablaImportacion,
                              // the clients a client transfer still has to move
                              "TransferenciaPendiente"};

// Lists the orphan with the names of the first row of InventarioTablas that
// names it (without regard to case), else with its own name and "?".
void listarHuerfana(VistaTrabajo& vista, const QString& tabla) {
  QString nombre = tabla;
  QString descripcion = QStringLiteral("?");
  base::ErrorTrap trap;
  db::Recordset rs;
  trap.run([&] {
    rs = foundation::app().BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = ?;"), db::dbOpenSnapshot, {tabla});
    // The database's comparison also ignores accents; only a row naming
    // this very table (case aside) may give the name that the apply button
    // deletes by.
    for (; !rs.EOF(); rs.MoveNext()) {
      const QString enCatalogo = base::Nz(rs.Fields("NombreTabla").Value()).toString();
      if (!MismoNombre(enCatalogo, tabla)) continue;
      nombre = enCatalogo;
      descripcion = base::Nz(rs.Fields("NombreDescriptivo").Value()).toString();
      break;
    }
  });
  trap.run([&] {
    if (rs.isOpen()) rs.Close();
  });
  vista.agregarHuerfana(nombre, descripcion);
  vista.setTagAplicar(QStringLiteral("1"));
}

// What the step judges by: the profile in memory and, when another
// workstation saved the live profile since this one read it, that file's
// profile too. A table or field either names is in use, so a workstation
// whose profile is behind never drops what another has just added.
struct Usados {
  std::unique_ptr<foundation::Perfil> otro;
  bool usado(const QString& tabla, const QString& campo) const {
    return DBExistInLwite(tabla, campo) || (otro && DBExistInLwite(*otro, tabla, campo));
  }
};

// False when the live profile differs from what this workstation read and
// cannot be read: nothing may then be judged unused.
bool leerPerfilDeOtroPuesto(Usados& usados) {
  const QByteArray enDisco = foundation::LeerPerfilVivo();
  const QByteArray& leido = foundation::app().PerfilEnDisco;
  if (enDisco.isEmpty() || enDisco == leido) return true;
  auto otro = std::make_unique<foundation::Perfil>();
  if (!files::decodeRecord(enDisco, *otro) || !foundation::PerfilPosible(*otro)) return false;
  usados.otro = std::move(otro);
  return true;
}

// Drops the fields of a table in use that the profile no longer names.
void limpiarCampos(db::TableDef& td, const QString& tabla, const Usados& usados) {
  base::ErrorTrap trap;
  // The names first: deleting from the collection while walking it would
  // pass over the field after each deleted one.
  QStringList campos;
  trap.run([&] {
    const db::Fields f = td.Fields();
    for (int i = 0; i < f.Count(); ++i) campos << f[i].Name();
  });
  const bool esClientes = MismoNombre(tabla, QStringLiteral("Clientes"));
  for (const QString& campo : campos) {
    if (!esClientes && (MismoNombre(campo, QStringLiteral("Empresa")) || MismoNombre(campo, QStringLiteral("Delegacion"))))
      continue;
    if (usados.usado(tabla, campo)) continue;
    // Refused when the table is open on another workstation: it stays
    // until a later job.
    trap.run([&] { td.Fields().Delete(campo); });
  }
}

// The standard model, built once.
const foundation::Perfil& perfilEstandar() {
  static const std::unique_ptr<foundation::Perfil> perfil = [] {
    auto p = std::make_unique<foundation::Perfil>();
    foundation::clearProfile(*p);
    foundation::RellenarPerfilEstandar(*p);
    return p;
  }();
  return *perfil;
}

}  // namespace

bool EsTablaFija(const QString& tabla) {
  for (const char* f : kFijas)
    if (MismoNombre(tabla, QString::fromLatin1(f))) return true;
  return false;
}

QString TextoBorrando(const QString& tabla) { return QStringLiteral("Borrando tabla : ") + tabla; }

void PasoTablasHuerfanas(Trabajo& trabajo) {
  if (trabajo.modo < 1 || trabajo.modo > 3) return;
  VistaTrabajo& vista = trabajo.vista;
  foundation::AppState& s = foundation::app();
  // Judged by a profile that did not load whole, every table would look
  // unused.
  if (s.PerfilDanado) return;
  base::ErrorTrap trap;
  // Under the profile lock no other workstation's change of tables and
  // profile can land while the step judges; without it nothing is judged.
  // A change another workstation committed but did not put in place is
  // settled first, as every holder of the lock does.
  std::optional<foundation::TurnoPerfil> turno;
  if (!trap.run([&] { turno.emplace(); })) return;
  foundation::ResolverCambiosPendientes();
  Usados usados;
  if (!leerPerfilDeOtroPuesto(usados)) return;
  db::TableDefs tablas;
  if (!trap.run([&] { tablas = s.BaseDatos.TableDefs(); })) return;
  const int total = tablas.Count();
  for (int i = 0; i < total; ++i) {
    db::TableDef td;
    QString nombre;
    qint64 atributos = -1;
    if (!trap.run([&] {
          td = tablas[i];
          nombre = td.Name();
          atributos = td.Attributes();
        }))
      continue;
    if (atributos != 0 || EsTablaFija(nombre)) continue;
    vista.setEstado(vista.etiquetaEstado() + QStringLiteral(" (") + QString::number(i) + QStringLiteral(")"));
    // The standard model's tables are the firm's core: never offered,
    // whatever a profile says.
    if (!usados.usado(nombre, QString())) {
      if (!DBExistInLwite(perfilEstandar(), nombre, QString())) listarHuerfana(vista, nombre);
    }
    else limpiarCampos(td, nombre, usados);
  }
}

void BorrarTablasMarcadas(VistaTrabajo& vista, const QStringList& tablas) {
  for (const QString& tabla : tablas) {
    if (EsTablaFija(tabla)) continue;
    vista.setEstado(TextoBorrando(tabla));
    base::ErrorTrap trap;
    trap.run([&] { foundation::BorrarTabla(tabla); });
  }
}

}  // namespace schema
