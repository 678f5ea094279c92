// Tables and fields added, dropped and named at run time.
#include "foundation/tablas.h"

#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QRegularExpression>
#include <functional>

namespace foundation {

namespace {

// The two accented texts need a conversion from UTF-8; this one is shown by CambiarTipoCampo
// alone, and only when its caller asks for confirmation.
const QString kTextoCambioTipo = QString::fromUtf8(
    "El nuevo tipo de campo elegido, no soporta el formato de datos anterior.¿Esta seguro que quiere borrar "
    "todo el contenido de este campo en la velnaris?");
// Shared by CambiarTipoCampo and BorrarTabla, for a schema that cannot be read as well as for one
// that still lists what was to go.
const QString kTextoErrorBase =
    QStringLiteral("Error en Base de Datos.Compruebe que La Velnaris no este iniciado en otro Ordenador.");
const QString kTituloAviso = QStringLiteral("Aviso La Velnaris");

// The field type for a column type: this routine's own map.
db::DataType tipoCampo(quint8 tipoColumna) {
  // A code without a case of its own falls to text, so a new column type that stores something
  // else needs its case here. Memo is not chosen here: CrearTablaCampo puts it in place of this
  // answer when esMemo is set.
  switch (tipoColumna) {
    case 0:
    case 6:
      return db::dbDate;
    case 5:
      return db::dbCurrency;
    default:
      return db::dbText;
  }
}

// CampoAux is shared state and ends up holding the last field added. CrearTablaCampo calls this
// before the table is appended to the database, so here the fields only gather in the definition.
void anadirCampo(db::TableDef& tabla, const QString& nombre, db::DataType tipo) {
  AppState& s = app();
  s.CampoAux = tabla.CreateField(nombre, tipo);
  tabla.Fields().Append(s.CampoAux);
}

// The initial values of a field just added to every row of its table.
// Failures are ignored row by row: a row that cannot take its value keeps Null.
void rellenarCampo(const QString& tabla, const QString& campo, QString& valorInicial, const QString& propiedades,
                   quint8 tipoColumna) {
  AppState& s = app();
  // One trap serves the whole filling, the closing of the recordset included, so no step run
  // through it stops the caller.
  base::ErrorTrap trap;
  db::Recordset filas;
  if (!trap.run([&] {
        // client rows: administrator
        filas = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM %1;").arg(bracketed(tabla)),
                                          db::dbOpenDynaset);
      }))
    return;

  // The row step may fail without stopping the walk, but a failed MoveNext must end it, or the
  // same row would be tried for ever. An EOF that cannot be read counts as the end.
  const auto recorrer = [&](const std::function<void()>& fila, bool ceder) {
    while (trap.value([&] { return !filas.EOF(); }, false)) {
      trap.run(fila);
      if (ceder) ui::doEvents();
      if (!trap.run([&] { filas.MoveNext(); })) break;
    }
  };
  // Update comes last, so a value refused by the assignment raises before anything is stored;
  // recorrer traps that and goes on to the next row.
  const auto guardar = [&](const base::Variant& valor) {
    filas.Edit();
    filas[campo].setValue(valor);
    filas.Update();
  };

  // Three fillings meet here. Type 5 with item 6 equal to "1" is numbered; type 0 with propiedades
  // takes the date branch below; the rest, such as type 0 with empty propiedades, stores
  // valorInicial as it is.
  if (propiedades.isEmpty() || tipoColumna != 0) {
    // Properties that cannot be read give an empty text, which is not "1", so the column gets the
    // plain filling.
    const bool numerado = tipoColumna == 5 && trap.value([&] { return LeerDato(propiedades, 6); }, QString()) ==
                                                  QLatin1String("1");
    if (numerado) {
      // Each row's number is given and stored in one write transaction, so a
      // record another workstation adds meanwhile never gets the same number.
      recorrer(
          [&] {
            db::TransactionGuard t(app().BaseDatos);
            // The field goes first and the table second, the reverse of this routine's own order.
            // Both are strings, so the compiler would accept them swapped.
            const qint64 n = SiguienteNumero(campo, tabla);
            guardar(base::Variant(double(n)));
            t.commit();
          },
          true);
    } else {
      recorrer([&] { guardar(base::Variant(valorInicial)); }, true);
    }
  } else {
    // Item 3 names another field of the same table. When it is empty or cannot be read, the rows
    // get valorInicial unchanged.
    const QString base = trap.value([&] { return LeerDato(propiedades, 3); }, QString());
    if (base.isEmpty()) {
      recorrer([&] { guardar(base::Variant(valorInicial)); }, false);
    } else {
      // This writes through the reference, so the caller's own string changes too. If item 1
      // cannot be read, the value that came in is kept.
      valorInicial = trap.value([&] { return LeerDato(propiedades, 1); }, valorInicial);
      recorrer(
          [&] {
            // Converted inside the trapped row step, so a failure here costs rows and not the
            // call. With item 1 "30", a base date of 1 March gives 31 March.
            const double dias = base::Variant(valorInicial).toDouble();
            const base::Variant fecha = filas[base].Value();
            guardar(fecha.isNull() ? base::Variant::null() : base::Variant(fecha.toDate().addDays(dias)));
          },
          false);
    }
  }
  // Trapped as well, so that a failed close cannot turn a finished filling into an error.
  trap.run([&] { filas.Close(); });
}

// The database can be read and lists the table (or the field of the table).
bool existeEnEsquema(const QString& tabla, const QString& campo, bool& existe) {
  // Two answers: the return value says whether the schema could be read, and existe what it
  // showed. After a failure existe keeps what the caller put there, so callers start it at true
  // and test both.
  base::ErrorTrap trap;
  return trap.run([&] {
    db::TableDefs tablas = app().BaseDatos.TableDefs();
    existe = tablas.contains(tabla) && (campo.isEmpty() || tablas[tabla].Fields().contains(campo));
  });
}

// The first catalogue row of a table that went.
void borrarFilaInventario(const QString& nombreTabla) {
  // The name travels as a parameter, so a quote in it cannot break the statement. At most one row
  // goes; others with the same name stay.
  db::Recordset filas = app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM InventarioTablas WHERE NombreTabla = ?;"), db::dbOpenDynaset,
      {base::Variant(nombreTabla)});
  if (!filas.EOF()) filas.Delete();
  filas.Close();
}

// "Fecha (alta)" becomes "Fechaalta". A name made only of these characters comes out empty, which
// NombreCampoValido tests after each call.
QString limpiarNombre(const QString& nombre) {
  QString out = nombre;
  out.remove(QRegularExpression(QStringLiteral("[ ().=!]")));
  return out;
}

}  // namespace

// Brackets inside the name are refused, not escaped: "Mi Tabla" gives "[Mi Tabla]", while "a]b"
// raises.
QString bracketed(const QString& nombre) {
  if (nombre.contains(QLatin1Char('[')) || nombre.contains(QLatin1Char(']'))) base::raise(3125, nombre);
  return QLatin1Char('[') + nombre + QLatin1Char(']');
}

// The client must be read before the close, which also ends RsClientes. RutaBase has to name the
// database already, since the new connection is opened from it.
ClienteRecordado reopenDatabaseKeepingClient() {
  AppState& s = app();
  ClienteRecordado cliente;
  if (s.RsClientes.isOpen()) {
    cliente.Empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().text();
    cliente.Delegacion = s.RsClientes.field(QStringLiteral("Delegacion")).Value().text();
    cliente.recordado = true;
  }
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  ui::doEvents();
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  return cliente;
}

void refindClient(const ClienteRecordado& cliente) {
  if (!cliente.recordado) return;
  AppState& s = app();
  s.RsClientes = s.BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT * FROM Clientes WHERE Empresa Like ? AND Delegacion Like ?;"), db::dbOpenDynaset,
      {base::Variant(db::LikeLiteral(cliente.Empresa)), base::Variant(db::LikeLiteral(cliente.Delegacion))});
}

// The two modes share only the type map and the trap. In both, success is judged by reading the
// name back from the database and comparing it exactly, letter case included.
bool CrearTablaCampo(bool crearTabla, const QString& tabla, const QString& campo, bool esMemo,
                     QString& valorInicial, const QString& tipoInventario, const QString& descripcion,
                     const QString& nombreDescriptivo, const QString& propiedades, quint8 tipoColumna) {
  AppState& s = app();
  const db::DataType tipo = tipoCampo(tipoColumna);
  base::ErrorTrap trap;

  if (crearTabla) {
    if (tabla.isEmpty() || tipoInventario.isEmpty() || nombreDescriptivo.isEmpty() || descripcion.isEmpty())
      return false;
    s.TablaAux = s.BaseDatos.CreateTableDef(tabla);
    anadirCampo(s.TablaAux, campo, tipo);
    if (tipoInventario == QLatin1String("4")) {
      anadirCampo(s.TablaAux, QStringLiteral("Empresa"), db::dbText);
      anadirCampo(s.TablaAux, QStringLiteral("Delegacion"), db::dbText);
    }
    // The fields had to be in the definition by now: this append is what makes the table in the
    // database.
    if (!trap.run([&] { s.BaseDatos.TableDefs().Append(s.TablaAux); })) return false;
    const QString creada = trap.value([&] { return s.BaseDatos.TableDefs()[tabla].Name(); }, QString());
    if (creada != tabla) return false;
    // The result of this step is not looked at: true tells the caller that the table exists, not
    // that its catalogue row was written.
    trap.run([&] {
      s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas;"), db::dbOpenDynaset);
      s.RsAux.AddNew();
      s.RsAux[QStringLiteral("NombreTabla")].setValue(tabla);
      s.RsAux[QStringLiteral("Tipo")].setValue(tipoInventario);
      s.RsAux[QStringLiteral("Descripcion")].setValue(descripcion);
      s.RsAux[QStringLiteral("NombreDescriptivo")].setValue(nombreDescriptivo);
      s.RsAux.Update();
      s.RsAux.Close();
    });
    return true;
  }

  if (campo.isEmpty() || tabla.isEmpty()) return false;
  // Outside the trap, like the next two lines, so these failures reach the caller instead of
  // becoming false.
  const ClienteRecordado cliente = reopenDatabaseKeepingClient();
  s.TablaAux = s.BaseDatos.TableDefs()[tabla];
  s.CampoAux = s.TablaAux.CreateField(campo, esMemo ? db::dbMemo : tipo);
  const bool anadido = trap.run([&] { s.TablaAux.Fields().Append(s.CampoAux); });
  // Done before anadido is tested, so that a refused field still leaves RsClientes back on its
  // client.
  trap.run([&] { refindClient(cliente); });
  if (!anadido) return false;
  const QString nombre = trap.value([&] { return s.BaseDatos.TableDefs()[tabla].Fields()[campo].Name(); }, QString());
  if (nombre != campo) return false;
  // Numbered columns depend on this too: they never store the text of valorInicial, but it must
  // not be empty for the numbers to be given.
  if (valorInicial.isEmpty()) return true;
  rellenarCampo(tabla, campo, valorInicial, propiedades, tipoColumna);
  return true;
}

bool CambiarTipoCampo(const QString& tabla, const QString& campo, bool confirmar) {
  if (campo.isEmpty() || tabla.isEmpty()) return false;
  // Asked before the connection is touched, so a refusal leaves BaseDatos and its recordsets open.
  if (confirmar && ui::MsgBox(kTextoCambioTipo, ui::vbOKCancel, kTituloAviso) != ui::vbOK) return false;
  AppState& s = app();
  const ClienteRecordado cliente = reopenDatabaseKeepingClient();
  s.TablaAux = s.BaseDatos.TableDefs()[tabla];
  s.TablaAux.Fields().Delete(campo);
  refindClient(cliente);

  // Starting at true makes a schema that cannot be read count as a field that is still there.
  bool existe = true;
  if (!existeEnEsquema(tabla, campo, existe) || existe) {
    ui::MsgBox(kTextoErrorBase, ui::vbOKOnly);
    return false;
  }
  return true;
}

bool BorrarTabla(const QString& nombreTabla) {
  if (nombreTabla.isEmpty()) return false;
  AppState& s = app();
  base::ErrorTrap trap;

  // Without a current client the empty texts are remembered, so RsClientes
  // comes back holding no row.
  ClienteRecordado cliente;
  cliente.recordado = true;
  // Trapped one by one, so a failure with the company does not lose the branch.
  trap.run([&] { cliente.Empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().text(); });
  trap.run([&] { cliente.Delegacion = s.RsClientes.field(QStringLiteral("Delegacion")).Value().text(); });
  trap.run([&] {
    if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  });
  ui::doEvents();
  // If this fails, the steps after it fail inside their own traps, and the schema check below
  // turns that into the message and false.
  trap.run([&] { s.BaseDatos = db::OpenDatabase(s.RutaBase); });
  trap.run([&] { s.BaseDatos.TableDefs().Delete(nombreTabla); });
  trap.run([&] { refindClient(cliente); });

  // Gone only when the database can be read and no longer lists the table: a
  // database that could not be reopened deleted nothing.
  bool existe = true;
  if (!existeEnEsquema(nombreTabla, QString(), existe) || existe) {
    ui::MsgBox(kTextoErrorBase, ui::vbOKOnly);
    return false;
  }
  // The table is already gone, so a failure with the catalogue row does not change the answer.
  trap.run([&] { borrarFilaInventario(nombreTabla); });
  return true;
}

void QuitarTabla(const QString& nombreTabla) {
  if (nombreTabla.isEmpty()) base::raise(5, base::tableText(3760));
  db::TableDefs tablas = app().BaseDatos.TableDefs();
  // A table the database lacks is passed over, yet its catalogue row is still removed.
  if (tablas.contains(nombreTabla)) tablas.Delete(nombreTabla);
  borrarFilaInventario(nombreTabla);
}

// All three arguments may be changed in place. With tabla empty, campo "Ventas.", nombre "Importe"
// and a table Ventas0 present, tabla becomes "Ventas1" and the answer is "Ventas1,Importe0".
QString NombreCampoValido(QString& tabla, QString& campo, QString& nombre) {
  AppState& s = app();
  constexpr int kUltimo = 1000;
  QString resultado;

  if (tabla.isEmpty() && !campo.isEmpty()) {
    campo = limpiarNombre(campo);
    // A name made only of what a name may not hold ("..") would name the
    // table by its number alone.
    if (campo.isEmpty()) return QString();
    bool libre = false;
    for (int n = 0; n <= kUltimo && !libre; ++n) {
      const QString candidato = campo + QString::number(n);
      base::ErrorTrap trap;
      // The look-up raising is the sign of a free name. Each candidate has its own trap, so no
      // earlier error is carried over.
      if (!trap.run([&] { s.BaseDatos.TableDefs()[candidato]; })) {
        resultado = candidato;
        tabla = candidato;
        libre = true;
      }
    }
    if (!libre) return QString();
  }

  // tabla may have been filled just above; that table does not exist yet, so the first candidate,
  // ending in 0, is taken.
  if (!nombre.isEmpty() && !tabla.isEmpty()) {
    nombre = limpiarNombre(nombre);
    if (nombre.isEmpty()) return QString();
    for (int n = 0; n <= kUltimo; ++n) {
      const QString candidato = nombre + QString::number(n);
      base::ErrorTrap trap;
      trap.run([&] { s.BaseDatos.TableDefs()[tabla].Fields()[candidato]; });
      // Only "item not found" frees the name; after another error the search goes on. When the
      // caller gave both tabla and campo, resultado is still empty and the answer begins with the
      // comma.
      if (trap.number() == 3265) return campo.isEmpty() ? candidato : resultado + QLatin1Char(',') + candidato;
    }
    return QString();
  }
  return resultado;
}

}  // namespace foundation

namespace foundation {

// Gives other files a way to the filling, whose own function is local to this one.
void RellenarCampoNuevo(const QString& tabla, const QString& campo, QString& valorInicial, const QString& propiedades,
                        quint8 tipoColumna) {
  rellenarCampo(tabla, campo, valorInicial, propiedades, tipoColumna);
}

}  // namespace foundation
