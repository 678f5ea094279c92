// The field designer's accept without its window: a card field's column,
// profile slot and lists changed in one transaction.
#include "designer/fieldaccept.h"

#include "designer/aceptacion.h"
#include "designer/ncampocomun.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"

namespace designer {

using namespace foundation;
using namespace ncampo;

namespace {

// The sets of this program on the card's tables are closed while a column
// changes (the database refuses to change a table with an open set) and
// opened again afterwards: RsClientes on the same rows and client, the
// client window's own sets by its RefreshF5.
class Conjuntos {
public:
  // Notes what the destructor needs before anything is closed. The steps run in traps of their
  // own, so a set that fails to close doesn't keep the next ones from being tried.
  explicit Conjuntos(const AperturaCampo* apertura) {
    AppState& s = app();
    base::ErrorTrap trap;
    if (apertura && apertura->CerrarConjuntos) trap.run([&] { apertura->CerrarConjuntos(); });
    if (s.RsAux.isOpen()) trap.run([&] { s.RsAux.Close(); });
    if (!s.RsClientes.isOpen()) return;
    // Set only past the early return: an RsClientes that was not open is not opened by the
    // destructor either.
    abierto_ = true;
    trap.run([&] { origen_ = s.RsClientes.Name(); });
    trap.run([&] {
      // At either end of the set there is no current row to read. conCliente_ is set after both
      // reads, so it tells that the whole key of the client was obtained, not half of it.
      if (s.RsClientes.EOF() || s.RsClientes.BOF()) return;
      empresa_ = s.RsClientes[QStringLiteral("Empresa")].Value().text();
      delegacion_ = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
      conCliente_ = true;
    });
    trap.run([&] { s.RsClientes.Close(); });
  }
  // Runs when run() leaves its try block, after the transaction has ended, on success and on
  // failure alike. The work is trapped because an exception leaving a destructor would end the
  // program.
  ~Conjuntos() {
    if (!abierto_) return;
    AppState& s = app();
    const db::Params clave{base::Variant(empresa_), base::Variant(delegacion_)};
    base::ErrorTrap trap;
    trap.run([&] {
      // A source text with "?" needs parameter values that were not kept, so it cannot be opened
      // again by its text alone. In that case, or when the source could not be read, the set is
      // opened on the noted client's key instead.
      s.RsClientes = !origen_.isEmpty() && !origen_.contains(QLatin1Char('?'))
                         ? s.BaseDatos.OpenRecordset(origen_, db::dbOpenDynaset)
                         : s.BaseDatos.OpenRecordset(
                               // client rows: shown client
                               QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                               db::dbOpenDynaset, clave);
      if (conCliente_) s.RsClientes.FindFirst(QStringLiteral("[Empresa] = ? AND [Delegacion] = ?"), clave);
    });
  }
  Conjuntos(const Conjuntos&) = delete;
  Conjuntos& operator=(const Conjuntos&) = delete;

private:
  bool abierto_ = false, conCliente_ = false;
  QString origen_, empresa_, delegacion_;
};

// Replaces column campo of tabla by one of type tipo holding every value
// converted (a value that means nothing takes vacio, one that cannot be
// carried over takes perdido). Inside the caller's transaction.
void convertirColumna(const QString& tabla, const QString& campo, db::DataType tipo, const base::Variant& vacio,
                      const base::Variant& perdido) {
  // The type changes by way of a second column: add it, copy the values row by row, delete the old
  // column, give the new one its name. Both columns exist during the copy, so a value is read and
  // written in the same row.
  db::Database& base = app().BaseDatos;
  QString t = tabla, sinTabla, nombre = campo + QStringLiteral("Tmp");
  const QString temporal = NombreCampoValido(t, sinTabla, nombre);
  // Raised before the table is touched, when no valid working name can be made from campo plus
  // "Tmp".
  if (temporal.isEmpty()) base::raise(3191);
  db::TableDef def = base.TableDefs()[tabla];
  def.Fields().Append(def.CreateField(temporal, tipo));
  {
    // The block ends the set's life before the old column is deleted below; the table cannot be
    // changed while a set on it is open.
    db::Recordset rs = base.OpenRecordset(
        // client rows: administrator
        QStringLiteral("SELECT %1, %2 FROM %3").arg(bracketed(campo), bracketed(temporal), bracketed(tabla)),
        db::dbOpenDynaset);
    for (; !rs.EOF(); rs.MoveNext()) {
      // No result from Convertir means the value cannot be carried over, and perdido takes its
      // place. A result that is null is still a result, and the next line leaves that row as it
      // is.
      const base::Variant nuevo = Convertir(rs.Fields(0).Value(), tipo, vacio).value_or(perdido);
      if (nuevo.isNull()) continue;
      rs.Edit();
      rs.Fields(1).setValue(nuevo);
      rs.Update();
    }
    rs.Close();
  }
  def = base.TableDefs()[tabla];
  // The old column must go before the rename, since two columns of a table cannot share a name.
  def.Fields().Delete(campo);
  base.TableDefs()[tabla].Fields()[temporal].setName(campo);
}

}  // namespace

db::DataType FieldAccept::currentType(const QString& tabla, const QString& campo) {
  return app().BaseDatos.TableDefs()[tabla].Fields()[campo].Type();
}

int FieldAccept::lostValues(const QString& tabla, const QString& campo, int tipo) {
  // Reads the whole column without changing it. It asks the same Convertir as convertirColumna, so
  // the count agrees with the rows that would take perdido there.
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: administrator
      QStringLiteral("SELECT %1 FROM %2").arg(bracketed(campo), bracketed(tabla)), db::dbOpenSnapshot);
  int perdidos = 0;
  for (; !rs.EOF(); rs.MoveNext()) {
    const base::Variant& v = rs.Fields(0).ValueRef();
    // With type 0 a value counts unless SinValor finds it empty. Otherwise a row counts only when
    // Convertir gives no result; the null passed as the empty value is a result, so empty rows are
    // not counted as lost.
    if (tipo == 0 ? !SinValor(v) : !Convertir(v, db::DataType(tipo), base::Variant::null())) ++perdidos;
  }
  return perdidos;
}

void FieldAccept::renameFollowingCaptions(const QString& StrAcLwite) {
  // Changes the profile in memory only. Saving it is the caller's part, which run() covers by
  // calling this inside its transaction.
  Perfil& p = app().Perfil;
  const QString tabla = readItem(StrAcLwite, item_campo::Tabla), campo = readItem(StrAcLwite, item_campo::Campo);
  const QString titulo = readItem(StrAcLwite, item_campo::Titulo);
  base::ErrorTrap trap;
  if (tabla == QLatin1String("Clientes") && (campo == QLatin1String("Empresa") || campo == QLatin1String("Delegacion"))) {
    const QString relacion = campo == QLatin1String("Empresa") ? QStringLiteral("ConEmpresa") : QStringLiteral("ConDelegacion");
    // Stops at the first match: when Empresa is retitled "Firma", the first field of Segmento 8 on
    // ConEmpresa becomes "Firma" too.
    for (int i = 0; i < kFieldSlots; ++i) {
      QString& d = p.DefCampos(i);
      if (d == kSlotLibre || readItem(d, item_campo::Segmento) != QLatin1String("8") ||
          readItem(d, item_campo::Campo) != relacion)
        continue;
      trap.run([&] { d = CambiarDato(d, item_campo::Titulo, titulo); });
      break;
    }
  }
  // A field of type 31 names another field's column in its Tabla and Campo. Without this return,
  // changing its own caption would retitle the other type 31 fields on that column.
  if (readItem(StrAcLwite, item_campo::Tipo) == QLatin1String("31")) return;
  for (int i = 0; i < kFieldSlots; ++i) {
    QString& d = p.DefCampos(i);
    // Here the loop goes through all slots, since several type 31 fields may show the same column.
    // Table and column must both match, as two tables can have columns of the same name.
    if (d == kSlotLibre || readItem(d, item_campo::Tipo) != QLatin1String("31")) continue;
    if (readItem(d, item_campo::Campo) == campo && readItem(d, item_campo::Tabla) == tabla)
      trap.run([&] { d = CambiarDato(d, item_campo::Titulo, titulo); });
  }
}

FieldAcceptResult FieldAccept::run(const std::function<void(int)>& progress) {
  Perfil& p = app().Perfil;
  const auto avance = [&](int valor) {
    if (progress) progress(valor);
  };
  FieldAcceptResult result;
  try {
    // Declared before the transaction so that it outlives it: the sets stay closed until the
    // commit or the rollback is over, and are open again when the catch below runs.
    const Conjuntos conjuntos(in_.opening);
    avance(30);
    enTransaccion([&] {
      db::Database& base = app().BaseDatos;
      const QString campo = readItem(in_.descriptor, item_campo::Campo);
      // Serves two cases: it fills the existing rows of a new column, and it replaces the
      // meaningless values of a converted one.
      const base::Variant vacio = ValorInicial(in_.type, readItem(in_.descriptor, item_campo::Defecto));
      switch (in_.work) {
        case ColumnWork::Create: {
          db::TableDef def = base.TableDefs()[in_.table];
          def.Fields().Append(def.CreateField(campo, in_.type));
          // The rows already in the table have no value in the new column, so the update goes to
          // all of them. With a null initial value there is nothing to write.
          if (!vacio.isNull())
            base.Execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(bracketed(in_.table), bracketed(campo)), {vacio});
          break;
        }
        case ColumnWork::Remove:
          // The table comes from the previous descriptor, because the column to delete is the one
          // the field had before the change.
          base.TableDefs()[readItem(in_.previous, item_campo::Tabla)].Fields().Delete(in_.oldField);
          break;
        case ColumnWork::Convert: {
          // A text that is no number gets the number type's default, 0 (a
          // number field's item 14 is its unit), never no value; a value
          // that meant nothing stays empty.
          const base::Variant perdido =
              in_.type == db::dbCurrency ? base::Variant(base::Currency::fromDouble(0)) : vacio;
          convertirColumna(in_.table, in_.oldField, in_.type, vacio, perdido);
          break;
        }
        case ColumnWork::None: break;
      }
      avance(50);
      if (in_.isNew) {
        // Called before the slot takes the descriptor, so the renumbering works on the profile as
        // it is without the new field.
        if (in_.opening && in_.opening->AjustePosiciones) in_.opening->AjustePosiciones(in_.descriptor, false, false);
        // The renumbering moves places only: the free slot stays free.
      }
      p.DefCampos(in_.slot) = in_.descriptor;
      // Steps that follow from this field, made with its store.
      if (readItem(in_.descriptor, item_campo::Busqueda) == QLatin1String("1")) {
        // One field at most holds the search mark. If slot 4 takes it while slot 9 has it, slot 9
        // goes to "0"; the loop can stop there because the rule allows no third holder.
        for (int i = 0; i < kFieldSlots; ++i) {
          QString& d = p.DefCampos(i);
          if (i == in_.slot || d == kSlotLibre || readItem(d, item_campo::Busqueda) != QLatin1String("1")) continue;
          d = CambiarDato(d, item_campo::Busqueda, QStringLiteral("0"));
          result.searchFieldChanged = true;
          break;
        }
      }
      renameFollowingCaptions(in_.descriptor);
      avance(70);
      if (in_.list) {
        if (in_.newListTable) {
          // A missing table is made with its one text field, an existing table without the field
          // gets it, and one that has both is used as it is. The INSERT below follows in all three
          // cases.
          if (!TablaExiste(in_.listTable)) {
            db::TableDef def = base.CreateTableDef(in_.listTable);
            def.Fields().Append(def.CreateField(in_.listField, db::dbText));
            base.TableDefs().Append(def);
          } else if (!ColumnaExiste(in_.listTable, in_.listField)) {
            db::TableDef def = base.TableDefs()[in_.listTable];
            def.Fields().Append(def.CreateField(in_.listField, db::dbText));
          }
          base.Execute(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Descripcion, NombreDescriptivo, Tipo) "
                                      "VALUES (?, ?, ?, '2')"),
                       {base::Variant(in_.listTable), base::Variant(in_.listDescription), base::Variant(in_.listShortName)});
        } else if (LeerCatalogo(in_.listTable).encontrada) {
          base.Execute(
              QStringLiteral("UPDATE InventarioTablas SET Descripcion = ?, NombreDescriptivo = ? WHERE NombreTabla = ?"),
              {base::Variant(in_.listDescription), base::Variant(in_.listShortName), base::Variant(in_.listTable)});
        }
      }
      avance(80);
    });
  } catch (const base::RuntimeError& e) {
    result.failure = descripcionDe(e);
    return result;
  }
  // Reached only when the transaction has returned without an error, so stored and failure are
  // never both set here.
  result.stored = true;
  return result;
}

}  // namespace designer
