// The client window's reads of the database; see datos.h. A table or
// column named by the profile is looked up in the schema before its name
// reaches SQL (a missing one raises, naming it), and a client's rows are
// selected by its key bound as values, never pasted into the statement.
#include "clientwindow/datos.h"

#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"

#include <QHash>
#include <QSet>

namespace clientwindow {

namespace {

// Shared by TablaSql and ColumnaSql, so the message text, not the number, tells a missing table
// from a missing column.
constexpr int kNoEncontrado = 3265;

// The schema as read once while an EsquemaFijo lives: the tables by their
// name in lower case, each with its columns (read when first asked).
struct Esquema {
  // How many EsquemaFijo objects are alive; tablaFija uses the cache only while this is above
  // zero.
  int vivos = 0;
  // Kept apart from porNombre being empty, so a database without tables is not read again at every
  // call.
  bool leido = false;
  db::TableDefs tablas;
  QHash<QString, db::TableDef> porNombre;
  // Filled by ColumnaExiste, one table at a time; a table whose columns nobody asked for has no
  // entry here.
  QHash<QString, QSet<QString>> columnas;
};
Esquema& esquema() {
  static Esquema e;
  return e;
}

// The table of the fixed schema; false when there is none to use.
bool tablaFija(const QString& tabla, db::TableDef* def) {
  Esquema& e = esquema();
  if (e.vivos == 0) return false;
  if (!e.leido) {
    e.tablas = foundation::app().BaseDatos.TableDefs();
    for (int i = 0; i < e.tablas.Count(); ++i) e.porNombre.insert(e.tablas[i].Name().toLower(), e.tablas[i]);
    // Set only after the loop: if reading the schema raises, the next call starts the reading
    // again instead of trusting a partial map.
    e.leido = true;
  }
  const auto t = e.porNombre.constFind(tabla.toLower());
  // True here means only that the cache answers. def stays untouched for a missing table, so
  // callers look the name up in porNombre before they use def.
  if (t == e.porNombre.constEnd()) return true;
  *def = *t;
  return true;
}

}  // namespace

// Reads nothing yet; the first lookup made while the object lives does.
EsquemaFijo::EsquemaFijo() { ++esquema().vivos; }

EsquemaFijo::~EsquemaFijo() {
  Esquema& e = esquema();
  // With two nested instances the count goes from 2 to 1 when the inner one ends, and the cache
  // stays for the outer one.
  if (--e.vivos > 0) return;
  // Dropping everything makes the next EsquemaFijo read afresh, so it sees tables created or
  // removed in between.
  e = Esquema();
}

bool TablaExiste(const QString& tabla) {
  if (tabla.isEmpty()) return false;
  // An error while reading the schema ends as false, so a schema that cannot be read looks the
  // same as a missing table.
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::TableDef def;
        if (tablaFija(tabla, &def)) return esquema().porNombre.contains(tabla.toLower());
        return foundation::app().BaseDatos.TableDefs().contains(tabla);
      },
      false);
}

bool ColumnaExiste(const QString& tabla, const QString& columna) {
  if (tabla.isEmpty() || columna.isEmpty()) return false;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        db::TableDef def;
        if (tablaFija(tabla, &def)) {
          if (!esquema().porNombre.contains(tabla.toLower())) return false;
          QHash<QString, QSet<QString>>& columnas = esquema().columnas;
          auto c = columnas.find(tabla.toLower());
          if (c == columnas.end()) {
            QSet<QString> nombres;
            const db::Fields f = def.Fields();
            for (int i = 0; i < f.Count(); ++i) nombres.insert(f[i].Name().toLower());
            // Stored only once every name is collected, so an error halfway leaves no partial
            // column set behind.
            c = columnas.insert(tabla.toLower(), nombres);
          }
          return c->contains(columna.toLower());
        }
        const db::TableDefs t = foundation::app().BaseDatos.TableDefs();
        // The table is tested first, so t is never indexed with a name it lacks.
        return t.contains(tabla) && t[tabla].Fields().contains(columna);
      },
      false);
}

QString TablaSql(const QString& tabla) {
  if (!TablaExiste(tabla)) throw base::RuntimeError(kNoEncontrado, base::tableText(3753).arg(tabla));
  return foundation::bracketed(tabla);
}

QString ColumnaSql(const QString& tabla, const QString& columna) {
  if (!ColumnaExiste(tabla, columna))
    throw base::RuntimeError(kNoEncontrado, base::tableText(3754).arg(columna, tabla));
  return foundation::bracketed(columna);
}

db::Recordset FilasCliente(const QString& tabla, const QString& empresa, const QString& delegacion,
                           const QString& orden) {
  // client rows: shown client
  QString sql = QStringLiteral("SELECT * FROM %1 WHERE [Empresa] = ? AND [Delegacion] = ?").arg(TablaSql(tabla));
  // A column name cannot be bound as a value, so it goes through ColumnaSql, which raises before
  // the query is opened.
  if (!orden.isEmpty()) sql += QStringLiteral(" ORDER BY ") + ColumnaSql(tabla, orden);
  return foundation::app().BaseDatos.OpenRecordset(sql, db::dbOpenDynaset,
                                                   {base::Variant(empresa), base::Variant(delegacion)});
}

// Leaves filas on the row that matched, or at EOF when none did, so a caller can go on working
// with that same row.
base::Variant NivelColaborador(db::Recordset& filas, int sector, int tab, const QString& persona) {
  const QString spg = foundation::ColumnaSPG(sector, tab), spp = foundation::ColumnaSPP(sector, tab);
  // EOF and BOF together mean no rows, where MoveFirst would fail; a set left at its end by an
  // earlier walk is still rewound.
  if (!filas.EOF() || !filas.BOF()) filas.MoveFirst();
  for (; !filas.EOF(); filas.MoveNext())
    if (TextoColumna(filas, spg) == persona) return base::Variant(TextoColumna(filas, spp));
  // Differs from a row that names the person but holds no level: that one gives an empty text, not
  // Null.
  return base::Variant::null();
}

base::Variant ValorColumna(const db::Recordset& rs, const QString& columna, bool* leido) {
  base::Variant v;
  base::ErrorTrap trap;
  const bool ok = trap.run([&] {
    // Error 3021, no current row, is raised only to leave the lambda; the trap catches it and ok
    // becomes false.
    if (!rs.isOpen() || rs.EOF() || rs.BOF()) throw base::RuntimeError(3021);
    v = rs[columna].Value();
  });
  // Without leido a caller cannot tell a failed read from a stored value that is itself Empty.
  if (leido) *leido = ok;
  return ok ? v : base::Variant();
}

QString TextoColumna(const db::Recordset& rs, const QString& columna) {
  const base::Variant v = ValorColumna(rs, columna);
  return v.isNull() || v.isEmpty() ? QString() : v.text();
}

QString EmpresaActual() { return TextoColumna(foundation::app().RsClientes, QStringLiteral("Empresa")); }
QString DelegacionActual() { return TextoColumna(foundation::app().RsClientes, QStringLiteral("Delegacion")); }

}  // namespace clientwindow

#include "foundation/descriptores.h"

namespace clientwindow {

QList<LugarClave> LugaresDeLaClave() {
  foundation::AppState& s = foundation::app();
  QList<LugarClave> out;
  // Seeded with the two tables appended by hand at the end, so anadir skips them even if the
  // catalogue or a field names them.
  QStringList vistas{QStringLiteral("clientes"), QStringLiteral("secseg")};
  const QString E = QStringLiteral("Empresa"), D = QStringLiteral("Delegacion");
  const auto anadir = [&](const QString& tabla) {
    if (tabla.isEmpty() || vistas.contains(tabla.toLower())) return;
    // Marked as seen before the columns are checked, so a table without the key is not examined
    // again.
    vistas << tabla.toLower();
    if (ColumnaExiste(tabla, E) && ColumnaExiste(tabla, D)) out << LugarClave{tabla, E, D};
  };
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255") || foundation::readItem(d, 3) != QLatin1String("8")) continue;
    const QString tabla = foundation::readItem(d, 11);
    if (ColumnaExiste(tabla, QStringLiteral("ConEmpresa")) && ColumnaExiste(tabla, QStringLiteral("ConDelegacion"))) {
      // One table gives two entries: rows where the client is the owner, then rows where it is the
      // related client. A change through the first pair alone would leave the old key in the
      // second.
      anadir(tabla);
      out << LugarClave{tabla, QStringLiteral("ConEmpresa"), QStringLiteral("ConDelegacion")};
    }
    // Only the first field whose item 3 is "8" counts, even when its table lacks the related key's
    // columns.
    break;
  }
  // If the catalogue cannot be read, the tables gathered so far stay and the walk goes on with
  // those the fields name.
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset cat = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT [NombreTabla] FROM [InventarioTablas] WHERE [Tipo] = '4' OR [Tipo] = '5'"),
        db::dbOpenSnapshot);
    for (; !cat.EOF(); cat.MoveNext()) anadir(TextoColumna(cat, QStringLiteral("NombreTabla")));
  });
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d != QLatin1String("255")) anadir(foundation::readItem(d, 11));
  }
  if (ColumnaExiste(QStringLiteral("SecSeg"), E)) out << LugarClave{QStringLiteral("SecSeg"), E, D};
  // Added without a check, so the list is never empty.
  out << LugarClave{QStringLiteral("Clientes"), E, D};
  return out;
}

bool MismoValor(const base::Variant& a, const base::Variant& b) {
  const bool vacioA = a.isNull() || a.isEmpty(), vacioB = b.isNull() || b.isEmpty();
  // Null against Empty gives true, Null against 0 gives false; compare only ever sees two real
  // values.
  if (vacioA || vacioB) return vacioA == vacioB;
  return a.compare(b) == 0;
}

}  // namespace clientwindow
