// Competitor units and product catalogues.
#include "upgrade/competencia.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "upgrade/basedatos.h"

#include <algorithm>
#include <iterator>

namespace upgrade {

namespace {

using base::Variant;
using foundation::app;
using foundation::CambiarDato;
using foundation::LeerDato;

// Retypes the unit counts of the competitor tables and moves the brand tables into wide product
// catalogues, then redirects the profile's list columns to them. Position ties the brand work
// together: entry i of kMarcas is copied into catalogo(i), and ApuntarColumnasAProductos repeats
// the same pairs by name, so a change of order must be made in both places. The database work runs
// in transactions, while the profile is touched only after the brand copy has been committed.
const char* const kCompetencia[] = {"CompetenciaT", "CompetenciaOf", "CompetenciaInf"};
const char* const kMarcas[] = {"Marcas", "MarcasInf", "MarcasT"};
constexpr int kNiveles = 20;

// Counts from 1 in the name: index 0 gives Products1 and index 2 gives Products3.
QString catalogo(int i) { return QStringLiteral("Products") + QString::number(i + 1); }

// Alternates a text Level and a memo Note for each of the kNiveles levels, 40 fields in all; the
// table joins the database only with the final Append.
void crearCatalogo(const QString& nombre) {
  foundation::AppState& s = app();
  s.TablaAux = s.BaseDatos.CreateTableDef(nombre);
  for (int k = 0; k < kNiveles; ++k) {
    s.CampoAux = s.TablaAux.CreateField(QStringLiteral("Level") + QString::number(k), db::dbText);
    s.TablaAux.Fields().Append(s.CampoAux);
    s.CampoAux = s.TablaAux.CreateField(QStringLiteral("Note") + QString::number(k), db::dbMemo);
    s.TablaAux.Fields().Append(s.CampoAux);
  }
  s.BaseDatos.TableDefs().Append(s.TablaAux);
}

// Both names go into the SQL as they are, without brackets, so they must be plain table names such
// as the fixed ones passed here.
void copiarMarcas(const QString& viejo, const QString& nuevo) {
  foundation::AppState& s = app();
  // client rows: administrator
  db::Recordset destino = s.BaseDatos.OpenRecordset(QStringLiteral("Select * FROM %1;").arg(nuevo));
  db::Recordset origen =
      // client rows: administrator
      s.BaseDatos.OpenRecordset(QStringLiteral("Select * FROM %1;").arg(viejo), db::dbOpenSnapshot);
  while (!origen.EOF()) {
    const Variant marca = origen["Marca"].Value();
    // Null is tested before the text is compared; a skipped row writes nothing to the catalogue.
    if (!marca.isNull() && marca.text() != QLatin1String("PRODUCTO")) {
      destino.AddNew();
      destino["Level0"].setValue(marca);
      destino["Level1"].setValue(origen["Modelo"].Value());
      destino["Note0"].setValue(QStringLiteral("?"));
      destino["Note1"].setValue(QStringLiteral("?"));
      // Starts at 2 because levels 0 and 1 were filled above.
      for (int k = 2; k < kNiveles; ++k) {
        destino[QStringLiteral("Level") + QString::number(k)].setValue(QStringLiteral("?"));
        destino[QStringLiteral("Note") + QString::number(k)].setValue(QStringLiteral("?"));
      }
      destino.Update();
    }
    origen.MoveNext();
  }
  origen.Close();
  destino.Close();
}

// The first exact match wins, and a value not in the list comes back unchanged, so a name outside
// the pairs is kept.
QString mapear(const QString& valor, std::initializer_list<std::pair<const char*, const char*>> pares) {
  for (const auto& [de, a] : pares)
    if (valor == QLatin1String(de)) return QString::fromLatin1(a);
  return valor;
}

}  // namespace

void ConvertirUnidadesCompetencia() {
  const Variant cero(0.0);
  for (const char* nombre : kCompetencia) {
    const QString tabla = QString::fromLatin1(nombre);
    if (!campoExiste(tabla, QStringLiteral("Unidades"))) continue;
    // Lets a repeated run pass over tables converted before.
    if (app().BaseDatos.TableDefs()[tabla].Fields(QStringLiteral("Unidades")).Type() == db::dbCurrency) continue;
    cerrarRecordsetsCompartidos();
    // The guard lives for one turn of the loop: if the second table fails, the first stays
    // converted and the third is not reached.
    db::TransactionGuard paso(app().BaseDatos);
    cambiarTipoCampo(tabla, QStringLiteral("Unidades"), db::dbCurrency, QStringLiteral("Unidades0"), &cero);
    paso.commit();
  }
}

void CrearProductosDesdeMarcas() {
  foundation::AppState& s = app();
  cerrarRecordsetsCompartidos();
  db::TransactionGuard paso(app().BaseDatos);
  // Remembers which brand tables were there at the start, as the later loops and the final test
  // need this after the tables are deleted.
  bool copiar[3] = {};
  for (int i = 0; i < 3; ++i) {
    copiar[i] = tablaExiste(QString::fromLatin1(kMarcas[i]));
    if (!tablaExiste(catalogo(i))) {
      crearCatalogo(catalogo(i));
    } else if (copiar[i]) {
      // Copying into a catalogue that holds products of its own would mix them.
      base::raise(3010, catalogo(i));
    }
  }
  // Copying waits until all three pairs have passed the check above. With only MarcasT present,
  // Products1 and Products2 stay as they are or are created empty, and Products3 receives the
  // rows.
  for (int i = 0; i < 3; ++i)
    if (copiar[i]) copiarMarcas(QString::fromLatin1(kMarcas[i]), catalogo(i));
  // Sources are deleted after every copy has finished and closed its recordsets.
  for (int i = 0; i < 3; ++i)
    if (copiar[i]) s.BaseDatos.TableDefs().Delete(QString::fromLatin1(kMarcas[i]));
  paso.commit();
  // The list columns follow the brands into the catalogues only once the
  // brands are there: without brand tables, or when the copy was undone,
  // the columns keep their sources and their default values.
  if (std::find(std::begin(copiar), std::end(copiar), true) != std::end(copiar)) ApuntarColumnasAProductos();
}

void ApuntarColumnasAProductos() {
  foundation::Perfil& p = app().Perfil;
  for (int sector = 0; sector < p.NumSectores; ++sector) {
    // Val turns an empty item into 0, so a sector without a tab count is passed over.
    const int tabs = int(base::Val(LeerDato(p.DefSectores(sector), 3)));
    for (int tab = 0; tab < tabs; ++tab) {
      const int columnas = int(base::Val(LeerDato(p.DefApartados(sector, tab), 3)));
      for (int c = 0; c < columnas; ++c) {
        // A reference into the profile: the assignment at the end of the loop body changes the
        // column itself.
        QString& param = p.ParamColumnas(sector, tab, c);
        if (p.TipoColumnas(sector, tab, c) != 30 || LeerDato(param, 7) != QLatin1String("0")) continue;
        QString nuevo = CambiarDato(param, 5,
                                    mapear(LeerDato(param, 5), {{"Marcas", "Products1"},
                                                                {"MarcasInf", "Products2"},
                                                                {"MarcasT", "Products3"}}));
        // Works on nuevo, not param, to keep the item 5 just replaced. Items 5 and 4 holding
        // MarcasT and Modelo end as Products3 and Level1.
        nuevo = CambiarDato(nuevo, 4, mapear(LeerDato(nuevo, 4), {{"Marca", "Level0"}, {"Modelo", "Level1"}}));
        param = CambiarDato(nuevo, 6, QStringLiteral("?"));
      }
    }
  }
}

}  // namespace upgrade
