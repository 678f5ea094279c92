// The managers table, created on first use.
#include "foundation/gestores.h"

#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"

namespace foundation {

namespace {
const QString kConsultaGestores = QStringLiteral("SELECT * FROM StaticoGestores;");
}

void AbrirGestores() {
  AppState& s = app();
  base::ErrorTrap trap;
  if (trap.run([&] { s.RsAux = s.BaseDatos.OpenRecordset(kConsultaGestores, db::dbOpenDynaset); })) return;
  // The query failed: no table yet (or none we can read). RsAux must not keep
  // the rows of whatever it held before.
  s.RsAux = db::Recordset();
  trap.clear();
  trap.run([&] {
    db::TableDef tabla = s.BaseDatos.CreateTableDef(QStringLiteral("StaticoGestores"));
    tabla.Fields().Append(tabla.CreateField(QStringLiteral("Gestor"), db::dbText));
    s.BaseDatos.TableDefs().Append(tabla);
  });
  trap.clear();
  trap.run([&] { s.RsAux = s.BaseDatos.OpenRecordset(kConsultaGestores, db::dbOpenDynaset); });
}

QString GestorClienteNuevo() {
  const AppState& s = app();
  const bool nivel3 = s.CabeceraSeguridad.Nombre.value.trimmed() == QLatin1String("3");
  if (nivel3) return s.GestorActual.Nombre.value.trimmed();
  if (!s.Preferencias.GestorOrdenador.isEmpty()) return s.Preferencias.GestorOrdenador;
  return QStringLiteral("?");
}

}  // namespace foundation
