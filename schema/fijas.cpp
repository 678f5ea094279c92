// Steps 1 to 6 of the schema job: the fixed tables and the templates folders.
#include "schema/fijas.h"

#include "foundation/appstate.h"
#include "foundation/rutas.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "schema/campos.h"

#include <functional>
#include <utility>
#include <vector>

namespace schema {

using base::ErrorTrap;
using base::Variant;
using foundation::app;

namespace {

using Campos = std::vector<std::pair<QString, db::DataType>>;

// Creates the table with its fields in order. An existing table refuses the
// append and stays unchanged.
void crearTabla(const QString& nombre, const Campos& campos) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  // The definition is built in memory and enters the database only with the last Append. One trap
  // holds all the steps, so an error in any field skips that Append and no half-made table is left
  // behind.
  trap.run([&] {
    a.TablaAux = a.BaseDatos.CreateTableDef(nombre);
    for (const auto& [campo, tipo] : campos) {
      a.CampoAux = a.TablaAux.CreateField(campo, tipo);
      a.TablaAux.Fields().Append(a.CampoAux);
    }
    a.BaseDatos.TableDefs().Append(a.TablaAux);
  });
}

// The two field types that can hold the "?" filler; fields of other types, such as dates, keep
// their nulls.
bool esTexto(const db::Field& f) { return f.Type() == db::dbText || f.Type() == db::dbMemo; }

// What decidir answers for the current row. Nada is also the answer used when decidir raises, so a
// row that cannot be judged is left alone.
enum class Accion { Nada, Borrar, Rellenar };

// Walks every row of the table in a dynaset and, per row, deletes it or gives
// its empty Text and Memo fields "?" (saved once), as decidir says. A table
// that cannot be opened is skipped; the walk ends where the job stops. With
// mostrar, the row progress shows on the status line.
void repararTabla(Trabajo& trabajo, const QString& tabla, const std::function<Accion(db::Recordset&)>& decidir,
                  bool mostrar = false) {
  Trabajo* progreso = mostrar ? &trabajo : nullptr;
  foundation::AppState& a = app();
  ErrorTrap trap;
  db::Recordset rs;
  if (!trap.run([&] {
        // client rows: administrator
        rs = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM %1;").arg(foundation::bracketed(tabla)), db::dbOpenDynaset);
      }))
    return;
  // Stays 0 for an empty table or when counting fails; the walk goes on regardless, since the
  // count feeds only the percentage.
  long cuenta = 0;
  trap.run([&] {
    if (!rs.EOF()) {
      // A dynaset counts the rows it has visited, so the last row is reached before RecordCount is
      // read. MoveFirst then puts the walk back at the start.
      rs.MoveLast();
      cuenta = rs.RecordCount();
      rs.MoveFirst();
    }
  });
  WalkProgress avance(cuenta);
  // Read once, before the loop, so that each percentage is built on the same base text and not on
  // the one shown for the previous row.
  const QString tag = progreso ? progreso->vista.etiquetaEstado() : QString();
  LoteEscritura lote(a.BaseDatos, &trabajo);
  // The stop request is looked at before each row, never in the middle of one. An error from EOF
  // counts as the end of the table.
  while (!trabajo.stopped() && trap.value([&] { return !rs.EOF(); }, false)) {
    if (progreso) progreso->vista.setEstado(TextoPorcentaje(tag, avance.percent()));
    const Accion accion = trap.value([&] { return decidir(rs); }, Accion::Nada);
    if (accion == Accion::Borrar) {
      // The batch is told before each write, here and ahead of Edit below. Rows that need no
      // change never reach it.
      lote.antesDeEscribir();
      if (trap.run([&] { rs.Delete(); })) avance.deleted();
    } else if (accion == Accion::Rellenar) {
      // Declared outside the trap, so that the code after it still knows whether an edit was begun
      // when a later field raised.
      bool editando = false;
      trap.run([&] {
        db::Fields campos = rs.Fields();
        for (int i = 0; i < campos.Count(); ++i) {
          db::Field f = campos[i];
          if (!esTexto(f) || !f.Value().isNull()) continue;
          // Edit waits for the first null text field. A row with two null texts gets one Edit, two
          // values and one Update; a row with none is not written at all.
          if (!editando) {
            lote.antesDeEscribir();
            rs.Edit();
            editando = true;
          }
          f.setValue(Variant(QStringLiteral("?")));
        }
        if (editando) rs.Update();
      });
      // If a value or the Update failed, the edit is still pending here and is dropped, leaving
      // the row as it was before the cursor moves. After a successful Update there is nothing to
      // cancel.
      if (editando) trap.run([&] {
        if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
      });
    }
    // Deleted rows are stepped over by this same move. When it fails the walk must end, because
    // the cursor could stay on the same row and the loop would never finish.
    if (!trap.run([&] { rs.MoveNext(); })) break;
    avance.moved();
  }
  // Reached from every way out of the loop, a stopped job included, and done while the recordset
  // is still open.
  lote.terminar();
  trap.run([&] { rs.Close(); });
}

bool algunNulo(db::Recordset& rs) {
  // Fields of any type count, not only texts. The tables judged this way are created with a single
  // field, so one null means that the whole row is empty.
  db::Fields campos = rs.Fields();
  for (int i = 0; i < campos.Count(); ++i)
    if (campos[i].Value().isNull()) return true;
  return false;
}

// Rows with an empty field are deleted (a manager without a name, a prefix
// without letters).
Accion borrarSiNulo(db::Recordset& rs) { return algunNulo(rs) ? Accion::Borrar : Accion::Nada; }
// The row is not looked at here: repararTabla finds the null fields itself and leaves complete
// rows unwritten.
Accion rellenarNulos(db::Recordset&) { return Accion::Rellenar; }

bool modo(const Trabajo& t, std::initializer_list<int> modos) {
  for (int m : modos)
    if (t.modo == m) return true;
  return false;
}

}  // namespace

// ------------------------------------------------------------ catalogue rows

FilaCatalogo CatalogoGestores() {
  // The first text must match the name PasoGestores gives to crearTabla, because EscribirCatalogo
  // searches for the table by it. The same holds for the other catalogue rows below.
  return {QStringLiteral("StaticoGestores"), QStringLiteral("2"),
          QStringLiteral("Contiene los Gestores(Agentes,Comerciales,) creados para asocialos a los Clientes."),
          QStringLiteral("Inventario Gestores")};
}

FilaCatalogo CatalogoProductos(int n) {
  // The number goes into both the name and the description: n = 2 gives "Products2" and a
  // description that starts with "2 Inventario".
  return {QStringLiteral("Products") + QString::number(n), QStringLiteral("3"),
          QString::number(n) + QStringLiteral(" Inventario de productos y servicios, contiene datos de la BD Products"),
          QStringLiteral("Gestión de productos y servicios")};
}

FilaCatalogo CatalogoAlfanumericos() {
  return {QStringLiteral("Alfanumericos"), QStringLiteral("6"),
          QStringLiteral("Contiene los diferentes codigos creados para asignar numeraciónes unicas a campos "
                         "numericos."),
          QStringLiteral("Inventarios de codigos alfanumericos")};
}

FilaCatalogo CatalogoNotaAgenda() {
  return {QStringLiteral("NotaAgenda"), QStringLiteral("5"),
          QStringLiteral("Todas las anotaciónes libres(personales) que se añaden a la agenda, se guardan aqui."),
          QStringLiteral("Notas en la Agenda")};
}

bool EscribirCatalogo(const FilaCatalogo& fila) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  // Becomes true only when a row was found or Update has succeeded, so an error anywhere in
  // between answers false.
  bool nombrada = false;
  trap.run([&] {
    a.RsAux = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = ?;"),
                                        db::dbOpenDynaset, {Variant(fila.NombreTabla)});
    if (!a.RsAux.EOF()) {
      nombrada = true;
      // Leaves the lambda only; the recordset is still closed below.
      return;
    }
    a.RsAux.AddNew();
    a.RsAux.Fields(QStringLiteral("NombreTabla")).setValue(fila.NombreTabla);
    a.RsAux.Fields(QStringLiteral("Tipo")).setValue(fila.Tipo);
    a.RsAux.Fields(QStringLiteral("Descripcion")).setValue(fila.Descripcion);
    a.RsAux.Fields(QStringLiteral("NombreDescriptivo")).setValue(fila.NombreDescriptivo);
    a.RsAux.Update();
    nombrada = true;
  });
  trap.run([&] { a.RsAux.Close(); });
  return nombrada;
}

// ------------------------------------------------------------ steps

void PasoDirectoriosPlantillas(Trabajo& trabajo) {
  if (trabajo.modo != 3) return;
  foundation::AppState& a = app();
  ErrorTrap trap;
  // Each folder has its own trap, so one that cannot be made does not keep the others from being
  // tried.
  trap.run([&] { files::makeFolder(a.CarpetaPlantillas); });
  trap.run([&] { files::makeFolder(a.CarpetaDocumentos); });
  // Bounded by the slots of the profile as well as by its own count, so a count that is too large
  // never reads past the last sector.
  for (int s = 0; s < a.Perfil.NumSectores && s < foundation::kSectorSlots; ++s) {
    // A sector name forms exactly one folder level inside the templates root.
    const QString nombre = foundation::NombreCarpetaSegura(Item(a.Perfil.DefSectores(s), 1));
    trap.run([&] { files::makeFolder(a.CarpetaPlantillas + QLatin1Char('\\') + nombre); });
  }
}

void PasoInventarioTablas(Trabajo& trabajo) {
  if (trabajo.modo == 0) {
    // The other steps write their rows into this table through EscribirCatalogo, so it has to be
    // created before they run. It gets no catalogue row of its own.
    crearTabla(QStringLiteral("InventarioTablas"), {{QStringLiteral("NombreTabla"), db::dbText},
                                                    {QStringLiteral("Tipo"), db::dbText},
                                                    {QStringLiteral("Descripcion"), db::dbMemo},
                                                    {QStringLiteral("NombreDescriptivo"), db::dbText}});
    return;
  }
  if (trabajo.modo != 3) return;
  repararTabla(
      trabajo, QStringLiteral("InventarioTablas"),
      [](db::Recordset& rs) {
        const Variant nombre = rs.Fields(QStringLiteral("NombreTabla")).Value();
        // A row named "?" identifies no table, so it is deleted like one without a name. Rows that
        // pass have both name and type, which leaves only Descripcion and NombreDescriptivo to be
        // filled.
        if (nombre.isNull() || (nombre.isString() && nombre.stringRef() == QLatin1String("?")) ||
            rs.Fields(QStringLiteral("Tipo")).Value().isNull())
          return Accion::Borrar;
        return Accion::Rellenar;
      },
      true);
}

void PasoGestores(Trabajo& trabajo) {
  if (trabajo.modo == 0) {
    crearTabla(QStringLiteral("StaticoGestores"), {{QStringLiteral("Gestor"), db::dbText}});
    // Runs even when the table already existed, so a table that lacks its catalogue row gets one.
    EscribirCatalogo(CatalogoGestores());
  } else if (trabajo.modo == 3) {
    repararTabla(trabajo, QStringLiteral("StaticoGestores"), borrarSiNulo);
  } else {
    // Modes 1 and 2 leave here, so the permissions call below follows only a creation or a repair.
    return;
  }
  foundation::PermisosColaborador(1, QString(), QString(), QString(), 0);
}

void PasoProductos(Trabajo& trabajo) {
  if (!modo(trabajo, {0, 3})) return;
  // A stop request is also honoured between tables, in mode 0 too, where no row walk would notice
  // it.
  for (int n = 1; n <= 3 && !trabajo.stopped(); ++n) {
    const QString tabla = QStringLiteral("Products") + QString::number(n);
    if (trabajo.modo == 0) {
      Campos campos;
      // Gives 40 fields in pairs: Level0, Note0, Level1, Note1 and so on up to Level19, Note19.
      for (int k = 0; k < 20; ++k) {
        campos.push_back({QStringLiteral("Level") + QString::number(k), db::dbText});
        campos.push_back({QStringLiteral("Note") + QString::number(k), db::dbMemo});
      }
      crearTabla(tabla, campos);
      EscribirCatalogo(CatalogoProductos(n));
    } else {
      repararTabla(trabajo, tabla, rellenarNulos);
    }
  }
}

void PasoAlfanumericos(Trabajo& trabajo) {
  if (trabajo.modo == 0) {
    crearTabla(QStringLiteral("Alfanumericos"), {{QStringLiteral("Alfanumerico"), db::dbText}});
    EscribirCatalogo(CatalogoAlfanumericos());
  } else if (trabajo.modo == 3) {
    // A prefix row is deleted and not filled, since a "?" would stand there as if it were a real
    // prefix.
    repararTabla(trabajo, QStringLiteral("Alfanumericos"), borrarSiNulo);
  }
}

void PasoNotasAgenda(Trabajo& trabajo) {
  if (trabajo.modo == 0) {
    crearTabla(QStringLiteral("NotaAgenda"), {{QStringLiteral("Empresa"), db::dbText},
                                              {QStringLiteral("Delegacion"), db::dbText},
                                              {QStringLiteral("Producto"), db::dbText},
                                              {QStringLiteral("FechaV"), db::dbDate},
                                              {QStringLiteral("Fecha"), db::dbDate},
                                              {QStringLiteral("P_Contacto"), db::dbText},
                                              {QStringLiteral("Info"), db::dbMemo},
                                              {QStringLiteral("Gestor"), db::dbText}});
    EscribirCatalogo(CatalogoNotaAgenda());
  } else if (trabajo.modo == 3) {
    // Empty dates stay empty: "?" is not a date.
    repararTabla(trabajo, QStringLiteral("NotaAgenda"), rellenarNulos);
  }
}

}  // namespace schema
