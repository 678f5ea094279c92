// Data integrity review: the catalogue's tables, the main search field and
// the identifier shared by the database and the profile.
#include "schema/integridad.h"

#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "schema/campos.h"

#include <QHash>
#include <QStringList>
#include <functional>
#include <optional>

namespace schema {

using base::ErrorTrap;
using base::Variant;
using foundation::app;

QString LimpiarComillasYBarras(const QString& valor) {
  QString s = valor;
  for (;;) {
    qsizetype p = s.indexOf(QLatin1Char('\''));
    if (p < 0) p = s.indexOf(QLatin1Char('|'));
    if (p < 0) return s;
    if (s.size() == 1) {
      s = QStringLiteral("?");
    } else if (p == 0) {
      s.remove(0, 1);
    } else {
      s[p] = QLatin1Char('`');
    }
  }
}

namespace {

bool esTexto(db::DataType t) { return t == db::dbText || t == db::dbMemo; }

// What the rules look for in a text: a quote or a bar, and in the company
// also the "?" left for an empty one.
constexpr const char* kSonda = "'|";
constexpr const char* kSondaEmpresa = "'|?";

// Most texts hold neither: one pass over them instead of a cleaned copy.
bool tieneComillaOBarra(const QString& s) {
  for (const QChar c : s)
    if (c == QLatin1Char('\'') || c == QLatin1Char('|')) return true;
  return false;
}

// The value a tab column of the given type gives an empty field.
std::optional<Variant> valorDeColumna(quint8 tipo, const QString& param) {
  switch (tipo) {
    case 1:
    case 2: return Variant(Item(param, 2));
    case 4:
    case 5: return Variant(base::formatNumber(base::Val(Item(param, 1))));
    case 30:
    case 255: return Variant(QStringLiteral("?"));
    default: return std::nullopt;
  }
}

}  // namespace

// For a tab table: the repair value of each field that a column of a tab on
// the table names (the last match in sector, tab, column order), by the
// field's name in lower case.
QHash<QString, std::optional<Variant>> ValoresDeApartado(const QString& tabla) {
  QHash<QString, std::optional<Variant>> valores;
  const foundation::Perfil& p = app().Perfil;
  for (int s = 0; s < p.NumSectores && s < foundation::kSectorSlots; ++s)
    for (int t = 0; t < ApartadosDeSector(s); ++t) {
      if (!MismoNombre(Item(p.DefApartados(s, t), 2), tabla)) continue;
      for (int c = 0; c < ColumnasDeApartado(s, t); ++c) {
        const QString campo = Item(p.NombreColumnas(s, t, c), 2).toLower();
        if (campo.isEmpty()) continue;
        valores[campo] = valorDeColumna(p.TipoColumnas(s, t, c), p.ParamColumnas(s, t, c));
      }
    }
  return valores;
}

namespace {

// Walks a table a stretch of row ids at a time, so that no set of the walk
// holds more than `ids` rows and no search of one takes longer than such a
// stretch: porTramo gets each stretch's first row id and the id after its
// last, and answers whether the stretch held a row. After a stretch without
// rows the walk goes on from the next row id the table has, so ids far apart
// make no run of empty stretches. False when the table cannot be walked by
// row id (nothing was walked then).
bool porTramos(Trabajo& trabajo, const QString& nombre, double ids,
               const std::function<bool(const Variant& desde, const Variant& hasta)>& porTramo) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  std::optional<double> desde;
  // The table's first row id, or its first from `tras` on.
  const auto primera = [&](const std::optional<double>& tras) {
    desde.reset();
    return trap.run([&] {
      const QString desdeTras = tras ? QStringLiteral(" WHERE rowid >= ?") : QString();
      a.BaseDatos.ReadRows(
          // client rows: administrator
          QStringLiteral("SELECT Min(rowid) FROM %1%2").arg(nombre, desdeTras),
          tras ? db::Params{Variant(*tras)} : db::Params{}, [&](const std::vector<Variant>& f) {
            if (!f.empty() && !f[0].isNull()) desde = f[0].number();
            return false;
          });
    });
  };
  if (!primera(std::nullopt)) return false;
  trabajo.vista.procesarEventos();
  while (desde && !trabajo.stopped()) {
    const double hasta = *desde + ids;
    if (porTramo(Variant(*desde), Variant(hasta))) desde = hasta;
    else if (!primera(hasta)) break;
    trabajo.vista.procesarEventos();
  }
  return true;
}

// The row ids of a stretch, in order, that also meet `y` (a condition, or
// nothing): read in one statement, so that the set of the stretch is opened
// on them and asks no more of the table. A set opened on the stretch's
// condition reads its rows in pages whose first one the engine searches
// from the table's start, which made the walk of a large table quadratic.
std::vector<qint64> idsDelTramo(const QString& nombre, const QString& y, const db::Params& params) {
  std::vector<qint64> ids;
  ErrorTrap trap;
  trap.run([&] {
    app().BaseDatos.ReadRows(
        // client rows: administrator
        QStringLiteral("SELECT rowid FROM %1 WHERE rowid >= ? AND rowid < ?%2 ORDER BY rowid").arg(nombre, y), params,
        [&](const std::vector<Variant>& f) {
          if (!f.empty()) ids.push_back(qint64(f[0].number()));
          return true;
        });
  });
  return ids;
}

// Reviews every record of one catalogued table.
void revisarTabla(Trabajo& trabajo, const QString& tabla, const QString& tipoTabla) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  const QString nombre = foundation::bracketed(tabla);
  // The set the walk stands on: the whole table, then each stretch of it.
  db::Recordset rs;
  if (!trap.run([&] {
        // client rows: administrator
        rs = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM  %1;").arg(nombre), db::dbOpenDynaset);
      }))
    return;

  trabajo.vista.procesarEventos();
  const bool apartado = tipoTabla == QLatin1String("4");
  const bool reglaEmpresa = apartado || tipoTabla == QLatin1String("1") || tipoTabla == QLatin1String("5");
  const QHash<QString, std::optional<Variant>> deColumnas = apartado ? ValoresDeApartado(tabla)
                                                                     : QHash<QString, std::optional<Variant>>();
  // Per field: its type and the value an empty cell gets.
  struct Columna {
    db::DataType tipo;
    std::optional<Variant> reparacion;
    db::Field campo;  // taken once a set: a field handle per read costs more than the read
    bool revisar;     // false: no value of it can change (no repair, not a text)
  };
  QList<Columna> columnas;
  int indiceEmpresa = -1;
  trap.run([&] {
    db::Fields campos = rs.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
      const db::Field f = campos[i];
      Columna c{f.Type(), std::nullopt, f, true};
      if (esTexto(c.tipo)) {
        if (!apartado) {
          c.reparacion = Variant(QStringLiteral("?"));
        } else if (auto it = deColumnas.constFind(f.Name().toLower()); it != deColumnas.constEnd()) {
          c.reparacion = *it;
        }
      } else if (c.tipo == db::dbByte || c.tipo == db::dbNumeric) {
        c.reparacion = Variant(quint8(0));
      }
      if (MismoNombre(f.Name(), QStringLiteral("Empresa"))) indiceEmpresa = i;
      c.revisar = c.reparacion || c.tipo == db::dbDate || esTexto(c.tipo) || indiceEmpresa == i;
      columnas << c;
    }
  });
  const Variant hoy(base::Date::today());
  const Variant interrogacion(QStringLiteral("?"));

  LoteEscritura lote(a.BaseDatos, &trabajo);
  const auto recorrer = [&] {
    trap.run([&] {
      db::Fields campos = rs.Fields();
      for (int i = 0; i < columnas.size() && i < campos.Count(); ++i) columnas[i].campo = campos[i];
    });
    while (!trabajo.stopped() && trap.value([&] { return !rs.EOF(); }, false)) {
      bool editando = false;
      bool editable = true;
      // Puts the record into editing at its first change.
      auto escribir = [&](int i, const Variant& v) {
        if (!editable) return false;
        if (!editando) {
          lote.antesDeEscribir();
          if (!trap.run([&] { rs.Edit(); })) {
            editable = false;
            return false;
          }
          editando = true;
        }
        return trap.run([&] { columnas[i].campo.setValue(v); });
      };
      // Of the company only whether it is "?" matters, as read and as repaired.
      auto esInterrogacion = [](const Variant& v) { return v.isString() && v.stringRef() == QLatin1String("?"); };
      bool empresaEsInterrogacion =
          indiceEmpresa >= 0 &&
          trap.value([&] { return esInterrogacion(columnas[indiceEmpresa].campo.ValueRefIfHolds(kSondaEmpresa)); },
                     false);

      for (int i = 0; i < columnas.size(); ++i) {
        const Columna& c = columnas[i];
        const bool empresaInterrogacion = reglaEmpresa && empresaEsInterrogacion;
        // A field no rule can change is not read (reading decodes it), unless
        // its being empty or not decides the company rule.
        if (!c.revisar && !empresaInterrogacion) continue;
        // A text is read in place (a copy per field costs more than the rules'
        // checks), and only when it holds what a rule looks for (a text holding
        // none reads Empty, undecoded); of any other field only whether it is
        // Null matters, which needs no value. The text is not used after a
        // write (a write may replace the value it refers to).
        const Variant* texto = nullptr;
        bool nulo = false;
        if (!trap.run([&] {
              if (esTexto(c.tipo)) {
                texto = &c.campo.ValueRefIfHolds(i == indiceEmpresa ? kSondaEmpresa : kSonda);
                nulo = texto->isNull();
              } else {
                nulo = c.campo.IsNull();
              }
            }))
          continue;
        if (nulo) {
          const Variant* nuevo = c.tipo == db::dbDate ? &hoy : (c.reparacion ? &*c.reparacion : nullptr);
          if (nuevo && escribir(i, *nuevo) && i == indiceEmpresa) empresaEsInterrogacion = esInterrogacion(*nuevo);
          continue;
        }
        if (texto && texto->isString() && tieneComillaOBarra(texto->stringRef())) {
          const QString limpio = LimpiarComillasYBarras(texto->stringRef());
          if (limpio != texto->stringRef() && escribir(i, Variant(limpio)) && i == indiceEmpresa)
            empresaEsInterrogacion = limpio == QLatin1String("?");
        }
        if (reglaEmpresa && empresaEsInterrogacion) {
          const Variant invalido(QStringLiteral("1Invalid name"));
          if (escribir(indiceEmpresa, invalido)) empresaEsInterrogacion = false;
        }
      }
      trabajo.vista.procesarEventos();
      if (editando && !trap.run([&] { rs.Update(); })) trap.run([&] { rs.CancelUpdate(); });
      if (!trap.run([&] { rs.MoveNext(); })) break;
    }
  };
  // A stretch of row ids a set: a set of the whole table keeps an id for
  // every row it has passed, and at ten million rows growing that list
  // stopped the window for up to 850 ms at a time. A stretch's ids are read
  // in one statement: 20,000 took 40 to 70 ms.
  constexpr double kIdsPorTramo = 5000;
  const bool porTramo = porTramos(trabajo, nombre, kIdsPorTramo, [&](const Variant& desde, const Variant& hasta) {
    trap.run([&] { rs.Close(); });
    trabajo.vista.procesarEventos();
    const std::vector<qint64> ids = idsDelTramo(nombre, QString(), {desde, hasta});
    if (ids.empty()) return false;
    // client rows: administrator
    const QString todo = QStringLiteral("SELECT * FROM  %1;").arg(nombre);
    if (trap.run([&] { rs = a.BaseDatos.OpenRecordsetOnRows(todo, {}, ids); })) recorrer();
    return true;
  });
  if (!porTramo) recorrer();
  // The last group's commit may wait for the disk: the window gets its turn
  // after it, and after the set's close.
  lote.terminar();
  trabajo.vista.procesarEventos();
  trap.run([&] { rs.Close(); });
  trabajo.vista.procesarEventos();
}

// A client key of a table the catalogue does not list (SecSeg), repaired as
// the review repairs it in the client tables, so the rows keep naming their
// client: an empty key becomes "?", quotes and bars are cleaned, and a company
// left as "?" becomes the invalid-name marker.
Variant claveReparada(const Variant& v, bool empresa) {
  QString s = v.isNull() ? QStringLiteral("?") : LimpiarComillasYBarras(v.text());
  if (empresa && s == QLatin1String("?")) s = QStringLiteral("1Invalid name");
  return Variant(s);
}

void repararClaves(Trabajo& trabajo, const QString& tabla) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  // Only the rows that need it are read, a stretch of row ids at a time: the
  // search reads the whole table (the table holds a row for every client),
  // and in one piece it kept the window waiting a second at a million. A
  // stretch is searched without a turn for the window (the rows between two
  // matches are one step of the statement), so it is short: 50,000 rows of
  // the access table took 150 to 290 ms, 5,000 take a tenth of that.
  constexpr double kIdsPorTramo = 5000;
  const QString nombre = foundation::bracketed(tabla);
  const Variant comilla(QStringLiteral("*'*")), barra(QStringLiteral("*|*"));
  LoteEscritura lote(a.BaseDatos, &trabajo);
  porTramos(trabajo, nombre, kIdsPorTramo, [&](const Variant& desde, const Variant& hasta) {
    // Whether the stretch holds a row at all, so that an empty one moves the
    // walk on to the next row id there is.
    bool conFilas = false;
    trap.run([&] {
      // client rows: administrator
      a.BaseDatos.ReadRows(QStringLiteral("SELECT 1 FROM %1 WHERE rowid >= ? AND rowid < ?").arg(nombre),
                           {desde, hasta}, [&](const std::vector<Variant>&) {
                             conFilas = true;
                             return false;
                           });
    });
    if (!conFilas) return false;
    const QString rota = QStringLiteral(
        " AND (Empresa Is Null OR Delegacion Is Null OR Empresa = '?' OR Empresa Like ? OR Empresa Like ? OR "
        "Delegacion Like ? OR Delegacion Like ?)");
    std::vector<qint64> ids = idsDelTramo(nombre, rota, {desde, hasta, comilla, barra, comilla, barra});
    if (ids.empty()) return true;
    db::Recordset rs;
    if (!trap.run([&] {
          // client rows: administrator
          rs = a.BaseDatos.OpenRecordsetOnRows(QStringLiteral("SELECT Empresa, Delegacion FROM %1;").arg(nombre), {},
                                               std::move(ids));
        }))
      return true;
    while (!trabajo.stopped() && trap.value([&] { return !rs.EOF(); }, false)) {
      lote.antesDeEscribir();
      trap.run([&] {
        rs.Edit();
        for (int i = 0; i < 2; ++i) rs.Fields(i).setValue(claveReparada(rs.Fields(i).Value(), i == 0));
        rs.Update();
      });
      trabajo.vista.procesarEventos();
      if (!trap.run([&] { rs.MoveNext(); })) break;
    }
    trap.run([&] { rs.Close(); });
    return true;
  });
  lote.terminar();
}

// Tables holding client keys (Empresa and Delegacion) that have no catalogue row.
QStringList tablasConClavesSinInventario(Trabajo& trabajo) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  QStringList catalogadas, tablas;
  trap.run([&] {
    db::Recordset rs = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT NombreTabla FROM InventarioTablas;"),
                                                 db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) catalogadas << rs.Fields(0).Value().text().toLower();
  });
  trap.run([&] {
    db::TableDefs defs = a.BaseDatos.TableDefs();
    for (int i = 0; i < defs.Count(); ++i) {
      trabajo.vista.procesarEventos();
      const db::TableDef t = defs[i];
      if (catalogadas.contains(t.Name().toLower())) continue;
      ErrorTrap campos;
      if (campos.run([&] { t.Fields(QStringLiteral("Empresa")); t.Fields(QStringLiteral("Delegacion")); }))
        tablas << t.Name();
    }
  });
  return tablas;
}

}  // namespace

void PasoRevisarInventario(Trabajo& trabajo) {
  if (trabajo.modo != 3) return;
  foundation::AppState& a = app();
  ErrorTrap trap;
  if (!trap.run([&] {
        a.RsAux = a.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT * FROM InventarioTablas Where Tipo <> '") + QStringLiteral("3") +
                QStringLiteral("';"),
            db::dbOpenDynaset);
      }))
    return;
  trap.run([&] {
    if (!a.RsAux.EOF()) {
      a.RsAux.MoveLast();
      a.RsAux.MoveFirst();
    }
  });
  // The catalogue is read whole first: the tables' reviews must not depend on
  // a recordset that stays open on it.
  struct Fila {
    QString tabla;
    QString tipo;
    double porcentaje;
  };
  QList<Fila> filas;
  while (trap.value([&] { return !a.RsAux.EOF(); }, false)) {
    trap.run([&] {
      filas << Fila{a.RsAux.Fields(QStringLiteral("NombreTabla")).Value().text(),
                    a.RsAux.Fields(QStringLiteral("Tipo")).Value().text(), a.RsAux.PercentPosition()};
    });
    if (!trap.run([&] { a.RsAux.MoveNext(); })) break;
  }
  const QString tag = trabajo.vista.etiquetaEstado();
  for (const Fila& f : filas) {
    if (trabajo.stopped()) return;
    trabajo.vista.setEstado(TextoPorcentaje(tag, f.porcentaje));
    // Showing the status lets no events run: a run of empty tables would
    // otherwise go without a turn.
    trabajo.vista.procesarEventos();
    if (!f.tabla.isEmpty()) revisarTabla(trabajo, f.tabla, f.tipo);
  }
  for (const QString& tabla : tablasConClavesSinInventario(trabajo))
    if (!trabajo.stopped()) repararClaves(trabajo, tabla);
  trabajo.vista.procesarEventos();
}

void PasoCampoBusqueda(Trabajo& trabajo) {
  if (trabajo.modo > 3) return;
  foundation::Perfil& p = app().Perfil;
  const QString libre = QStringLiteral("255");
  const QString uno = QStringLiteral("1");
  ErrorTrap trap;
  int marcados = 0;
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (p.DefCampos(i) != libre && Item(p.DefCampos(i), 6) == uno) ++marcados;
  if (marcados == 1) return;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    QString& d = p.DefCampos(i);
    if (d == libre) continue;
    const bool empresa = Item(d, 5) == uno;
    if (marcados == 0) {
      if (!empresa) continue;
      trap.run([&] { d = foundation::CambiarDato(d, 6, uno); });
      return;
    }
    trap.run([&] { d = foundation::CambiarDato(d, 6, empresa ? uno : QStringLiteral("0")); });
  }
}

void PasoGuardarIdentificador(Trabajo& trabajo) {
  if (trabajo.modo > 2) return;
  foundation::AppState& a = app();
  const QString consulta = QStringLiteral("SELECT * FROM SID;");
  ErrorTrap trap;
  if (!trap.run([&] { a.RsAux = a.BaseDatos.OpenRecordset(consulta, db::dbOpenDynaset); })) {
    trap.run([&] {
      a.TablaAux = a.BaseDatos.CreateTableDef(QStringLiteral("SID"));
      a.CampoAux = a.TablaAux.CreateField(QStringLiteral("SID"), db::dbText);
      a.TablaAux.Fields().Append(a.CampoAux);
      a.BaseDatos.TableDefs().Append(a.TablaAux);
    });
    trap.run([&] { a.RsAux = a.BaseDatos.OpenRecordset(consulta, db::dbOpenDynaset); });
  }
  trap.run([&] {
    bool nuevo = false;
    if (a.RsAux.EOF()) {
      a.RsAux.AddNew();
      nuevo = true;
    } else {
      const Variant actual = a.RsAux.Fields(QStringLiteral("SID")).Value();
      if (!actual.isNull() && actual.text() != a.Perfil.SIDPerfil()) {
        a.RsAux.Edit();
        nuevo = true;
      }
    }
    if (!nuevo) return;
    // The profile takes the identifier only once the database holds it.
    const QString id = foundation::GenerarId();
    a.RsAux.Fields(QStringLiteral("SID")).setValue(id);
    a.RsAux.Update();
    a.Perfil.SIDPerfil() = id;
  });
  trap.run([&] {
    if (a.RsAux.EditMode() != db::dbEditNone) a.RsAux.CancelUpdate();
  });
  foundation::GuardarPerfil();
}

}  // namespace schema
