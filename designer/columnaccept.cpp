// The column designer's accept without its window: the profile, the table
// and the rows changed in one transaction.
#include "designer/columnaccept.h"

#include "designer/aceptacion.h"
#include "designer/campocolumna.h"

#include "foundation/appstate.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/form.h"

#include <QSet>
#include <array>

namespace designer {

namespace {

using namespace foundation;

QString marca(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The tab's columns as they stand, to put back on a failure (a products
// column's accept changes its sibling columns too).
struct CopiaApartado {
  // Copies all kColumnSlots slots, so the slot a new column is about to take is put back too. It
  // must be built before the first write to the profile.
  CopiaApartado(const Perfil& p, int s, int t) : s(s), t(t), apartado(p.DefApartados(s, t)) {
    for (int c = 0; c < kColumnSlots; ++c) {
      columnas[size_t(c)] = {p.DefColumnas(s, t, c), p.ParamColumnas(s, t, c), p.NombreColumnas(s, t, c)};
      tipos[size_t(c)] = p.TipoColumnas(s, t, c);
    }
  }
  void restaurar(Perfil& p) const {
    p.DefApartados(s, t) = apartado;
    for (int c = 0; c < kColumnSlots; ++c) {
      p.DefColumnas(s, t, c) = columnas[size_t(c)][0];
      p.ParamColumnas(s, t, c) = columnas[size_t(c)][1];
      p.NombreColumnas(s, t, c) = columnas[size_t(c)][2];
      p.TipoColumnas(s, t, c) = tipos[size_t(c)];
    }
  }
  int s, t;
  QString apartado;
  std::array<std::array<QString, 3>, kColumnSlots> columnas;
  std::array<quint8, kColumnSlots> tipos{};
};

}  // namespace

QString ColumnAccept::freeCodePrefix() {
  db::Recordset rs = app().BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM Alfanumericos;"), db::dbOpenSnapshot);
  QSet<QString> usados;
  for (; !rs.EOF(); rs.MoveNext()) usados.insert(rs[QStringLiteral("Alfanumerico")].Value().text());
  rs.Close();
  if (usados.isEmpty()) return QStringLiteral("AA");
  // The second letter starts at B, so BB follows AZ. A gap is filled again: with AA and AC stored
  // the answer is AB. AA itself comes only from the empty table above.
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'B'; b <= 'Z'; ++b) {
      const QString par = QString(QLatin1Char(a)) + QLatin1Char(b);
      if (!usados.contains(par)) return par;
    }
  return QString();
}

// Opens no transaction of its own: run calls it inside enTransaccion, so a later failure also
// gives the prefix back.
QString ColumnAccept::reserveCodePrefix() {
  const QString codigo = freeCodePrefix();
  if (codigo.isEmpty()) return codigo;
  app().BaseDatos.Execute(QStringLiteral("INSERT INTO Alfanumericos (Alfanumerico) VALUES (?)"), {base::Variant(codigo)});
  return codigo;
}

ColumnAcceptResult ColumnAccept::run(const std::function<void(int)>& progress) {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = in_.sector, ap = in_.tab, c = in_.column;
  const QString tabla = ApartadoPerfil{p, sec, ap}.tabla();
  // Calling an empty std::function throws, so progress is tested first.
  const auto avance = [&](int valor) {
    if (progress) progress(valor);
  };
  ColumnAcceptResult result;
  QString param = in_.params;
  const CopiaApartado copia(p, sec, ap);
  // Set before any work, so a failed result also tells the caller that the cursors were closed.
  result.schemaChanged = in_.isNew || in_.retype;
  try {
    if (result.schemaChanged) {
      // A table held by a cursor cannot change: the tab's cursors go first.
      base::ErrorTrap trap;
      // Each step has its own trap: a recordset that cannot be closed or read does not stop the
      // rest.
      trap.run([&] { s.RsApartado.Close(); });
      trap.run([&] { s.RsPortapapeles.Close(); });
      // The current client comes back on the new connection; without one
      // RsClientes comes back holding no row.
      ClienteRecordado cliente;
      cliente.recordado = true;
      // The client's two keys are read while RsClientes still has its connection; refindClient
      // needs them once the database is open again.
      trap.run([&] { cliente.Empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().text(); });
      trap.run([&] { cliente.Delegacion = s.RsClientes.field(QStringLiteral("Delegacion")).Value().text(); });
      if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
      ui::doEvents();
      s.BaseDatos = db::OpenDatabase(s.RutaBase);
      trap.run([&] { refindClient(cliente); });
    }
    enTransaccion([&] {
      if (in_.newCodePrefix) {
        const QString codigo = reserveCodePrefix();
        if (codigo.isEmpty()) base::raise(3022, base::tableText(3756));
        // The reserved prefix must be in param before param is stored below and handed to
        // AnadirCampoColumna, which numbers the rows of a code column.
        param = ponerDato(param, item_numero::Prefijo, codigo);
      }
      p.TipoColumnas(sec, ap, c) = in_.type;
      p.ParamColumnas(sec, ap, c) = param;
      avance(70);
      if (in_.isNew) {
        // Only a new column gets its field name written; a retyped one keeps the name it has.
        p.NombreColumnas(sec, ap, c) = ponerDato(p.NombreColumnas(sec, ap, c), item_nombres::Campo, in_.field);
        AnadirCampoColumna(tabla, in_.field, in_.type, in_.initialValue, param);
      } else if (in_.retype) {
        RetiparCampoColumna(tabla, in_.field, in_.type);
      }
      // Reads the column's type and parameters back from the profile, so it must follow the two
      // assignments above. Its failure undoes the field change as well.
      createListTable();
      p.NombreColumnas(sec, ap, c) = ponerDato(p.NombreColumnas(sec, ap, c), item_nombres::Titulo, in_.title);
      for (const ColumnAcceptInput::Sibling& h : in_.siblings) {
        p.ParamColumnas(sec, ap, h.column) = h.params;
        p.DefColumnas(sec, ap, h.column) = h.layout;
      }
      QString d = p.DefColumnas(sec, ap, c);
      d = ponerDato(d, item_disposicion::Ancho, in_.width);
      d = ponerDato(d, item_disposicion::Ampliar, marca(in_.expand));
      // Compared as text: width "0" stores Mostrada as "0", while "1200" stores "1".
      d = ponerDato(d, item_disposicion::Mostrada, marca(in_.width != QLatin1String("0")));
      p.DefColumnas(sec, ap, c) = d;
      avance(80);
    });
  } catch (const base::RuntimeError& e) {
    // The rollback covers the tables only; the profile in memory was already changed and is put
    // back here. The reopened connection stays in use.
    copia.restaurar(p);
    result.failure = descripcionDe(e);
    return result;
  }
  result.stored = true;
  return result;
}

void ColumnAccept::createListTable() {
  if (!in_.newListTable) return;
  const ColumnaPerfil col{app().Perfil, in_.sector, in_.tab, in_.column};
  if (col.tipo() != tipo_columna::Lista) return;
  const QString clase = col.param(item_lista::Clase);
  QString tabla, campo, tipoInventario;
  if (clase == QLatin1String("2")) {
    // Split at the first hyphen only: "Colores-Nombre-Corto" gives table "Colores" and field
    // "Nombre-Corto".
    const QString origen = col.param(item_lista::Origen);
    tabla = origen.section(QLatin1Char('-'), 0, 0);
    campo = origen.section(QLatin1Char('-'), 1);
    tipoInventario = QStringLiteral("2");
  } else if (clase == QLatin1String("1")) {
    tabla = col.param(item_lista::TablaOrigen);
    campo = col.param(item_lista::CampoOrigen);
    tipoInventario = QStringLiteral("5");
  } else {
    return;
  }
  QString sinValor;
  // A refusal is raised, not returned, so that run's transaction is undone and its message reaches
  // the result.
  if (!CrearTablaCampo(true, tabla, campo, false, sinValor, tipoInventario, in_.listDescription, in_.listShortName,
                       col.parametros(), col.tipo()))
    base::raise(3010, base::tableText(3757).arg(tabla));
  if (clase != QLatin1String("1")) return;
  // A client detail table is kept by client: the new table is held by no
  // cursor, so its key fields go in on this same connection.
  db::TableDef def = app().BaseDatos.TableDefs()[tabla];
  // EditoresCelda::abrirLista filters a list of this kind by Empresa and Delegacion. Without both
  // fields its query would fail and the list would offer just the cell's own value.
  def.Fields().Append(def.CreateField(QStringLiteral("Empresa"), db::dbText));
  def.Fields().Append(def.CreateField(QStringLiteral("Delegacion"), db::dbText));
}

}  // namespace designer
