// The new lookup tables of the current model.
#include "upgrade/tablasnuevas.h"

#include "foundation/appstate.h"
#include "upgrade/basedatos.h"

#include <QStringList>

namespace upgrade {

namespace {

// Creates the one-column lookup tables and their first rows; the three public functions differ
// only in the table, field and values they pass to crearLista. An existing table is left alone,
// rows included, so values changed since then survive another run.
void crearLista(const char* tabla, const char* campo, const QStringList& filas) {
  exigirActualizable();
  const QString nombre = QString::fromLatin1(tabla);
  if (tablaExiste(nombre)) return;
  db::TransactionGuard paso(foundation::app().BaseDatos);
  crearTabla(nombre, {{campo, db::dbText}});
  // An empty list, as for Alfanumericos, leaves a table without rows.
  if (!filas.isEmpty()) {
    db::Recordset rs =
        // client rows: administrator
        foundation::app().BaseDatos.OpenRecordset(QStringLiteral("SELECT %1 FROM %2;").arg(QLatin1String(campo), nombre));
    for (const QString& fila : filas) {
      rs.AddNew();
      rs.Fields(0).setValue(fila);
      rs.Update();
    }
    rs.Close();
  }
  paso.commit();
}

}  // namespace

void CrearTitulosPersona() {
  crearLista("StaticoTitulosPersona", "Titulo",
             {QStringLiteral("Sr"), QStringLiteral("Sra"), QStringLiteral("Srta"), QStringLiteral("Don"),
              QString::fromUtf8("Doña")});
}

// Reads TituloRobinson at the time of the call, so the profile must be converted first.
void CrearTiposAlerta() {
  crearLista("StaticoTipoAlertas", "Alerta",
             {foundation::app().Perfil.PerfilV4.TituloRobinson(), QStringLiteral("Vip")});
}

void CrearAlfanumericos() { crearLista("Alfanumericos", "Alfanumerico", {}); }

}  // namespace upgrade
