// The database helpers of the upgrade steps.
#include "upgrade/basedatos.h"

#include "foundation/appstate.h"
#include "foundation/mensaje.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/form.h"

namespace upgrade {

using foundation::app;

// Answers what the open database holds, ends the program when it cannot be written, and builds or
// retypes fields through table definitions. The database is reached through app(), and crearTabla
// and cambiarTipoCampo leave their last table and field in the shared TablaAux and CampoAux, so
// callers must not expect those to survive a call. Nothing here opens a transaction; the functions
// that change the structure rely on the caller's.
bool tablaExiste(const QString& tabla) { return app().BaseDatos.TableDefs().contains(tabla); }

// The table is tested first, so a missing one answers false without being looked up.
bool campoExiste(const QString& tabla, const QString& campo) {
  const db::TableDefs tablas = app().BaseDatos.TableDefs();
  return tablas.contains(tabla) && tablas[tabla].Fields().contains(campo);
}

void exigirActualizable() {
  base::ErrorTrap trap;
  // An error while asking counts as not writable, because the trap then answers false.
  if (trap.value([] { return app().BaseDatos.Updatable(); }, false)) return;
  foundation::Mensaje(117);
  ui::endProgram();
}

void crearTabla(const QString& tabla, std::initializer_list<CampoNuevo> campos) {
  foundation::AppState& s = app();
  s.TablaAux = s.BaseDatos.CreateTableDef(tabla);
  for (const CampoNuevo& c : campos) {
    s.CampoAux = s.TablaAux.CreateField(QString::fromLatin1(c.nombre), c.tipo);
    s.TablaAux.Fields().Append(s.CampoAux);
  }
  s.BaseDatos.TableDefs().Append(s.TablaAux);
}

// Adds the new field beside the old one, copies row by row, then deletes the old field and renames
// the new.
void cambiarTipoCampo(const QString& tabla, const QString& campo, db::DataType tipo, const QString& temporal,
                      const base::Variant* nuloComo) {
  foundation::AppState& s = app();
  s.TablaAux = s.BaseDatos.TableDefs()[tabla];
  s.CampoAux = s.TablaAux.CreateField(temporal, tipo);
  s.TablaAux.Fields().Append(s.CampoAux);
  {
    // The client key of the row comes along, to name a value that cannot be
    // converted.
    const db::Fields todos = s.TablaAux.Fields();
    const bool conClave = todos.contains(QStringLiteral("Empresa")) && todos.contains(QStringLiteral("Delegacion"));
    // Read by position below: 0 is the old value, 1 the new one, 2 and 3 the client key when
    // conClave is true.
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        // client rows: administrator
        QStringLiteral("SELECT %1, %2%4 FROM %3;")
            .arg(foundation::bracketed(campo), foundation::bracketed(temporal), foundation::bracketed(tabla),
                 conClave ? QStringLiteral(", Empresa, Delegacion") : QString()));
    for (int fila = 1; !rs.EOF(); ++fila) {
      base::Variant valor = rs.Fields(0).Value();
      if (valor.isNull() && nuloComo) valor = *nuloComo;
      if (!valor.isNull()) {
        rs.Edit();
        try {
          rs.Fields(1).setValue(valor);
          rs.Update();
        } catch (const base::RuntimeError& e) {
          const QString clave = conClave ? QStringLiteral("Empresa \"%1\", Delegacion \"%2\"")
                                               .arg(base::Nz(rs.Fields(2).Value()).toString(),
                                                    base::Nz(rs.Fields(3).Value()).toString())
                                         : QStringLiteral("fila %1").arg(fila);
          ::base::ErrorTrap deshacer;
          // Trapped separately, so that a failing cancel cannot replace the conversion error
          // raised next.
          deshacer.run([&] { rs.CancelUpdate(); });
          base::raise(e.number(), base::tableText(3768).arg(tabla, clave, valor.text(), campo, e.description()));
        }
      }
      rs.MoveNext();
    }
    rs.Close();
  }
  s.TablaAux = s.BaseDatos.TableDefs()[tabla];
  // The old field goes first, since two fields of one table cannot share a name.
  s.TablaAux.Fields().Delete(campo);
  s.TablaAux.Fields(temporal).setName(campo);
}

void cerrarRecordsetsCompartidos() {
  foundation::AppState& s = app();
  base::ErrorTrap trap;
  // One trap run per recordset: a failed close does not keep the remaining ones open.
  for (db::Recordset* rs : {&s.RsClientes, &s.RsAux, &s.RsApartado, &s.RsAux2, &s.RsNotaAgenda, &s.RsPortapapeles})
    trap.run([&] {
      if (rs->isOpen()) rs->Close();
    });
}

bool vacio(const base::Variant& v) { return v.isNull() || v.text().isEmpty(); }

}  // namespace upgrade
