// The integrity check's row work on SQLite's C API (see integridad_plana.h).
// Written as a careful program of its own would be: each walk steps one
// statement, reads only what its checks need, looks at texts as the file
// stores them (UTF-8) and turns a value into a QString only to repair it or
// to match clients as the database compares texts.
#include "bench/integridad_plana.h"

#include "foundation/appstate.h"
#include "platform/base/date.h"
#include "platform/db/engine.h"
#include "schema/accesos.h"
#include "schema/campos.h"
#include "schema/integridad.h"

#include <QByteArray>
#include <QHash>
#include <QStringList>
#include <sqlite3.h>

#include <cstring>
#include <ctime>
#include <map>
#include <memory>
#include <optional>
#include <vector>

namespace bench {

namespace {

using base::Variant;

// The limit is checked before a write, so a lot holds at most 500 rows and the last one is usually
// shorter.
constexpr int kFilasPorLote = 500;

// Processor time of the calling thread, in seconds: waits for the disk or for a lock do not count.
// Only the difference between two readings taken on the same thread means anything.
double segundosDeHilo() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

// Table and column names cannot be bound as parameters, so they go into the SQL quoted, with inner
// quotes doubled: a"b becomes "a""b".
QByteArray citado(const QString& nombre) {
  QString n = nombre;
  n.replace(QLatin1Char('"'), QStringLiteral("\"\""));
  return ("\"" + n + "\"").toUtf8();
}

// A NULL cell comes out as an empty string; callers that must tell the two apart ask for the
// column type first.
QString texto(sqlite3_stmt* s, int i) {
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, i)), sqlite3_column_bytes(s, i));
}

// Compares bytes, case included, without making a QString. The length is checked first, so memcmp
// does not read past the shorter text.
bool esTextoDe(sqlite3_stmt* s, int i, const char* valor) {
  const int n = sqlite3_column_bytes(s, i);
  return n == int(std::strlen(valor)) && std::memcmp(sqlite3_column_text(s, i), valor, size_t(n)) == 0;
}

// Owns the database handle and the cached write statements. It must outlive any Lote made on it,
// whose destructor still commits through it. Statements from preparar belong to the caller, those
// from escritura to this class.
class Conexion {
public:
  explicit Conexion(const QString& ruta) {
    // Without SQLITE_OPEN_CREATE a missing file is not created. NOMUTEX leaves out SQLite's own
    // locking of the connection, so two threads may not use it at once.
    sqlite3_open_v2(ruta.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
    // The file's text columns use the program's collation.
    db::detail::registerFunctions(h);
    // A lock held by another connection is waited for up to 60 seconds before a statement fails as
    // busy.
    sqlite3_busy_timeout(h, 60000);
    // A negative cache_size is in KiB: 16384 KiB, that is 16 MB of pages.
    sqlite3_exec(h, "PRAGMA cache_size = -16384", nullptr, nullptr, nullptr);
  }
  ~Conexion() {
    // Statements go before the handle: sqlite3_close refuses to close a connection that still has
    // unfinalized ones.
    for (auto& [sql, st] : escrituras) sqlite3_finalize(st);
    sqlite3_close(h);
  }
  // Answers nullptr when the SQL does not compile, for instance because the table does not exist;
  // the walks use this to skip a table.
  sqlite3_stmt* preparar(const QByteArray& sql) const {
    sqlite3_stmt* s = nullptr;
    if (sqlite3_prepare_v2(h, sql.constData(), int(sql.size()), &s, nullptr) != SQLITE_OK) {
      sqlite3_finalize(s);
      return nullptr;
    }
    return s;
  }
  // Write statements are prepared once each.
  sqlite3_stmt* escritura(const QByteArray& sql) {
    // The SQL text is the key, so rows that change the same set of columns share one statement. A
    // failed preparation is kept as nullptr and not tried again.
    auto it = escrituras.find(sql);
    if (it == escrituras.end()) it = escrituras.emplace(sql, preparar(sql)).first;
    return it->second;
  }
  void exec(const char* sql) const { sqlite3_exec(h, sql, nullptr, nullptr, nullptr); }

  sqlite3* h = nullptr;
  std::map<QByteArray, sqlite3_stmt*> escrituras;
};

// Writes grouped in transactions of kFilasPorLote rows, as the job groups them.
class Lote {
public:
  explicit Lote(Conexion& c) : c_(c) {}
  // Commits the last, partly filled lot when the walk's function returns.
  ~Lote() { terminar(); }
  // To be called once before each row written. The transaction opens with the first write, so a
  // walk that changes nothing opens none. With 1200 writes the commits come after rows 500 and
  // 1000, and the destructor commits the last 200.
  void antesDeEscribir() {
    if (abierta_ && filas_ >= kFilasPorLote) terminar();
    if (!abierta_) {
      c_.exec("BEGIN");
      abierta_ = true;
      filas_ = 0;
    }
    ++filas_;
  }
  void terminar() {
    // The SELECT being walked may still be open here: SQLite lets pending reads go on across a
    // COMMIT.
    if (abierta_) c_.exec("COMMIT");
    abierta_ = false;
  }

private:
  Conexion& c_;
  int filas_ = 0;
  bool abierta_ = false;
};

// One row's changes, written with one UPDATE by rowid.
struct Cambios {
  std::vector<std::pair<int, Variant>> valores;  // column (from 0 among the table's), value
  // Keeps one value per column, the last one put. A cell can be repaired first and then replaced
  // by the company rule, and the UPDATE must not name its column twice.
  void poner(int columna, const Variant& v) {
    for (auto& [c, valor] : valores)
      if (c == columna) {
        valor = v;
        return;
      }
    valores.emplace_back(columna, v);
  }
};

// The values take parameters 1 to n and the rowid n + 1: changes to columns A and D give SET "A" =
// ?1, "D" = ?2 WHERE rowid = ?3. The table name comes ready for SQL, quoted if it needs it; the
// column names come unquoted. The change list must not be empty.
void escribir(Conexion& c, Lote& lote, const QByteArray& tabla, const QStringList& columnas, qint64 rowid,
              const Cambios& cambios, CuentaPlana& cuenta) {
  QByteArray sql = "UPDATE " + tabla + " SET ";
  for (size_t i = 0; i < cambios.valores.size(); ++i)
    sql += (i ? ", " : "") + citado(columnas[cambios.valores[i].first]) + " = ?" + QByteArray::number(int(i) + 1);
  sql += " WHERE rowid = ?" + QByteArray::number(int(cambios.valores.size()) + 1);
  sqlite3_stmt* s = c.escritura(sql);
  // Leaves before a transaction is opened or the row is counted.
  if (!s) return;
  lote.antesDeEscribir();
  for (size_t i = 0; i < cambios.valores.size(); ++i) db::detail::bindValue(s, int(i) + 1, cambios.valores[i].second);
  sqlite3_bind_int64(s, int(cambios.valores.size()) + 1, rowid);
  sqlite3_step(s);
  // A cached statement must be reset before it can be bound and run for the next row.
  sqlite3_reset(s);
  ++cuenta.filasEscritas;
}

QStringList columnasDe(Conexion& c, const QString& tabla) {
  QStringList nombres;
  sqlite3_stmt* s = c.preparar("SELECT name FROM pragma_table_info(?1)");
  const QByteArray t = tabla.toUtf8();
  // SQLITE_STATIC makes no copy, so t has to live until the statement is finalized.
  sqlite3_bind_text(s, 1, t.constData(), -1, SQLITE_STATIC);
  while (sqlite3_step(s) == SQLITE_ROW) nombres << texto(s, 0);
  sqlite3_finalize(s);
  return nombres;
}

// Two digits, as in the column names: 3 gives "03", 12 gives "12".
QString dos(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// SecSeg against the clients: every client gets a row, the rows of one
// client name the same manager per sector.
void comprobarClientes(Conexion& c, CuentaPlana& cuenta) {
  foundation::AppState& a = foundation::app();
  const int sectores = qMin(int(a.Perfil.NumSectores), foundation::kSectorSlots);
  const QStringList columnas = columnasDe(c, QStringLiteral("SecSeg"));
  // Result columns 0 to 2 are rowid, Empresa and Delegacion, so the first sector found gets 3.
  // With three sectors and no SGD01 in the table, sgd is {3, -1, 4}.
  std::vector<int> sgd(size_t(sectores), -1);  // column of SGDss among the read ones
  QByteArray lista = "rowid, Empresa, Delegacion";
  int leidas = 3;
  for (int s = 0; s < sectores; ++s)
    if (columnas.contains(QStringLiteral("SGD") + dos(s), Qt::CaseInsensitive)) {
      lista += ", " + citado(QStringLiteral("SGD") + dos(s));
      sgd[size_t(s)] = leidas++;
    }

  struct Fila {
    qint64 rowid;
    std::vector<std::optional<QByteArray>> gestores;  // nullopt: not a text
  };
  // The whole table is held in memory because the rows of one client need not be adjacent. The map
  // keeps indexes, not pointers, since filas reallocates as it grows.
  std::vector<Fila> filas;
  QHash<QString, std::vector<int>> porCliente;
  sqlite3_stmt* s = c.preparar("SELECT " + lista + " FROM SecSeg");
  if (!s) return;
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++cuenta.filasLeidas;
    Fila f{sqlite3_column_int64(s, 0), std::vector<std::optional<QByteArray>>(size_t(sectores))};
    for (int k = 0; k < sectores; ++k)
      if (sgd[size_t(k)] >= 0 && sqlite3_column_type(s, sgd[size_t(k)]) == SQLITE_TEXT)
        f.gestores[size_t(k)] = QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(s, sgd[size_t(k)])),
                                           sqlite3_column_bytes(s, sgd[size_t(k)]));
    filas.push_back(std::move(f));
    // A row with a NULL key belongs to no client and is left to rellenarNulos. The separator
    // character keeps "ab" + "c" apart from "a" + "bc".
    if (sqlite3_column_type(s, 1) != SQLITE_NULL && sqlite3_column_type(s, 2) != SQLITE_NULL)
      porCliente[schema::ClaveTexto(texto(s, 1)) + QChar(1) + schema::ClaveTexto(texto(s, 2))].push_back(
          int(filas.size() - 1));
  }
  sqlite3_finalize(s);

  // Names every column of the table, so parameter i + 1 is always columnas[i].
  QByteArray alta = "INSERT INTO SecSeg (";
  QByteArray marcas;
  for (int i = 0; i < columnas.size(); ++i) {
    alta += (i ? ", " : "") + citado(columnas[i]);
    marcas += (i ? ", ?" : "?") + QByteArray::number(i + 1);
  }
  alta += ") VALUES (" + marcas + ")";

  Lote lote(c);
  s = c.preparar("SELECT Empresa, Delegacion FROM Clientes");
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    ++cuenta.filasLeidas;
    const QString e = texto(s, 0), d = texto(s, 1);
    // The lookup creates an empty list for a client without rows, which is what triggers the
    // insert below. The new row's index is then added, so a second Clientes row with the same key
    // inserts nothing.
    std::vector<int>& suyas = porCliente[schema::ClaveTexto(e) + QChar(1) + schema::ClaveTexto(d)];
    if (suyas.empty()) {
      sqlite3_stmt* ins = c.escritura(alta);
      lote.antesDeEscribir();
      for (int i = 0; i < columnas.size(); ++i) {
        const QString& n = columnas[i];
        // A new row carries the client's own keys, 0 in the SPP columns and "?" in the rest.
        // SQLITE_TRANSIENT has SQLite copy v, which is gone before the statement is stepped.
        const QByteArray v = schema::MismoNombre(n, QStringLiteral("Empresa"))      ? e.toUtf8()
                             : schema::MismoNombre(n, QStringLiteral("Delegacion")) ? d.toUtf8()
                                                                                     : QByteArray("?");
        if (n.startsWith(QLatin1String("SPP"), Qt::CaseInsensitive)) sqlite3_bind_int(ins, i + 1, 0);
        else sqlite3_bind_text(ins, i + 1, v.constData(), int(v.size()), SQLITE_TRANSIENT);
      }
      sqlite3_step(ins);
      sqlite3_reset(ins);
      ++cuenta.filasEscritas;
      // The rowid must be read before another insert on this connection. The copy in memory
      // mirrors the row just written, so the steps below treat it like one read from the file.
      Fila f{sqlite3_last_insert_rowid(c.h), std::vector<std::optional<QByteArray>>(size_t(sectores))};
      for (int k = 0; k < sectores; ++k)
        if (sgd[size_t(k)] >= 0) f.gestores[size_t(k)] = QByteArray("?");
      filas.push_back(std::move(f));
      suyas.push_back(int(filas.size() - 1));
    }
    // The last manager other than "?" wins, in the order the rows were read: with "?", "7" and "9"
    // the sector's manager is "9", and the first two rows are rewritten.
    std::vector<QByteArray> gestor(static_cast<size_t>(sectores));
    for (int k : suyas)
      for (int t = 0; t < sectores; ++t) {
        const auto& g = filas[size_t(k)].gestores[size_t(t)];
        if (g && *g != QByteArrayLiteral("?")) gestor[size_t(t)] = *g;
      }
    for (int k : suyas) {
      Fila& f = filas[size_t(k)];
      QByteArray sql;
      std::vector<int> cambiados;
      for (int t = 0; t < sectores; ++t) {
        auto& g = f.gestores[size_t(t)];
        // A sector without a manager is left alone, and so is a cell that held no text: NULL cells
        // are filled later by rellenarNulos.
        if (gestor[size_t(t)].isEmpty() || !g || *g == gestor[size_t(t)]) continue;
        cambiados.push_back(t);
        // The copy in memory is updated too, so a repeated client finds its rows already alike and
        // writes nothing.
        g = gestor[size_t(t)];
      }
      if (cambiados.empty()) continue;
      // Only the sectors that differ are named, so each combination of changed sectors has its own
      // cached statement.
      sql = "UPDATE SecSeg SET ";
      for (size_t i = 0; i < cambiados.size(); ++i)
        sql += (i ? ", " : "") + citado(QStringLiteral("SGD") + dos(cambiados[i])) + " = ?" + QByteArray::number(int(i) + 1);
      sql += " WHERE rowid = ?" + QByteArray::number(int(cambiados.size()) + 1);
      sqlite3_stmt* up = c.escritura(sql);
      lote.antesDeEscribir();
      for (size_t i = 0; i < cambiados.size(); ++i)
        sqlite3_bind_text(up, int(i) + 1, gestor[size_t(cambiados[i])].constData(),
                          int(gestor[size_t(cambiados[i])].size()), SQLITE_TRANSIENT);
      sqlite3_bind_int64(up, int(cambiados.size()) + 1, f.rowid);
      sqlite3_step(up);
      sqlite3_reset(up);
      ++cuenta.filasEscritas;
    }
  }
  sqlite3_finalize(s);
}

// Every empty cell of SecSeg filled: 0 in the level columns, "?" elsewhere.
void rellenarNulos(Conexion& c, CuentaPlana& cuenta) {
  sqlite3_stmt* s = c.preparar("SELECT rowid, * FROM SecSeg");
  if (!s) return;
  QStringList columnas;
  std::vector<uint8_t> nivel;
  // Column 0 is the rowid, so the table's column i is result column i + 1; columnas and nivel
  // count from 0 without it.
  for (int i = 1; i < sqlite3_column_count(s); ++i) {
    columnas << QString::fromUtf8(sqlite3_column_name(s, i));
    nivel.push_back(columnas.last().startsWith(QLatin1String("SPP"), Qt::CaseInsensitive));
  }
  const Variant cero(quint8(0)), interrogacion(QStringLiteral("?"));
  Lote lote(c);
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++cuenta.filasLeidas;
    Cambios cambios;
    for (int i = 0; i < columnas.size(); ++i)
      if (sqlite3_column_type(s, i + 1) == SQLITE_NULL) cambios.poner(i, nivel[size_t(i)] ? cero : interrogacion);
    // A row without NULL cells costs no UPDATE and opens no transaction.
    if (!cambios.valores.empty())
      escribir(c, lote, "SecSeg", columnas, sqlite3_column_int64(s, 0), cambios, cuenta);
  }
  sqlite3_finalize(s);
}

bool esTexto(db::DataType t) { return t == db::dbText || t == db::dbMemo; }

// Every record of one catalogued table, with the job's rules (schema/integridad.h).
void revisarTabla(Conexion& c, const QString& tabla, const QString& tipo, CuentaPlana& cuenta) {
  const QByteArray nombre = citado(tabla);
  sqlite3_stmt* s = c.preparar("SELECT rowid, * FROM " + nombre);
  if (!s) return;
  const bool apartado = tipo == QLatin1String("4");
  // The company rule, which replaces a "?" company with "1Invalid name", holds for types "1", "4"
  // and "5" only.
  const bool reglaEmpresa = apartado || tipo == QLatin1String("1") || tipo == QLatin1String("5");
  // Type "4" tables have their own repair per text column. A column that is not in the map, or has
  // no value there, keeps its NULL.
  const auto deColumnas = apartado ? schema::ValoresDeApartado(tabla) : QHash<QString, std::optional<Variant>>();
  struct Columna {
    bool texto;
    std::optional<Variant> reparacion;
  };
  std::vector<Columna> cols;
  QStringList nombres;
  int empresa = -1;
  // Read once per table, so its rows get the same date even if midnight passes during the walk.
  const Variant hoy(base::Date::today());
  for (int i = 1; i < sqlite3_column_count(s); ++i) {
    const QString n = QString::fromUtf8(sqlite3_column_name(s, i));
    // SQLite gives a null pointer for a column declared without a type; it is passed on as an
    // empty declaration.
    const char* decl = sqlite3_column_decltype(s, i);
    int size = 0;
    const db::DataType t = db::detail::typeFromDeclared(QString::fromUtf8(decl ? decl : ""), &size);
    Columna col{esTexto(t), std::nullopt};
    if (col.texto) {
      // Outside type "4" an empty text becomes "?". Bytes and numerics become 0 and dates today; a
      // column of another type gets no repair, so its NULL stays.
      if (!apartado) col.reparacion = Variant(QStringLiteral("?"));
      else if (auto it = deColumnas.constFind(n.toLower()); it != deColumnas.constEnd()) col.reparacion = *it;
    } else if (t == db::dbByte || t == db::dbNumeric) {
      col.reparacion = Variant(quint8(0));
    } else if (t == db::dbDate) {
      col.reparacion = hoy;
    }
    if (schema::MismoNombre(n, QStringLiteral("Empresa"))) empresa = int(cols.size());
    cols.push_back(col);
    nombres << n;
  }
  const Variant invalido(QStringLiteral("1Invalid name"));
  Lote lote(c);
  while (sqlite3_step(s) == SQLITE_ROW) {
    ++cuenta.filasLeidas;
    Cambios cambios;
    // The company as the rule sees it: "?" or not, once repairs are counted.
    bool empresaInterrogacion = empresa >= 0 && sqlite3_column_type(s, empresa + 1) == SQLITE_TEXT &&
                                esTextoDe(s, empresa + 1, "?");
    // The rule is tested at each non-NULL cell, from left to right. With a type "1" table whose
    // first columns are Empresa NULL and Delegacion "Norte", the first pass puts "?" and sets the
    // flag, and the second replaces it with "1Invalid name".
    for (int i = 0; i < int(cols.size()); ++i) {
      const Columna& col = cols[size_t(i)];
      const int k = i + 1;
      const int tipoValor = sqlite3_column_type(s, k);
      if (tipoValor == SQLITE_NULL) {
        if (col.reparacion) {
          cambios.poner(i, *col.reparacion);
          if (i == empresa) empresaInterrogacion = col.reparacion->isString() && col.reparacion->stringRef() == QLatin1String("?");
        }
        // Skips the company rule too, which then waits for the next cell that is not NULL.
        continue;
      }
      // Both tests are needed: SQLite can store a number in a column declared as text, and such a
      // value is left as it is.
      if (col.texto && tipoValor == SQLITE_TEXT) {
        const char* v = reinterpret_cast<const char*>(sqlite3_column_text(s, k));
        const size_t n = size_t(sqlite3_column_bytes(s, k));
        // Searching the raw bytes is enough, because in UTF-8 an ASCII character is never part of
        // a longer one. A QString is made only when there is something to repair.
        if (std::memchr(v, '\'', n) || std::memchr(v, '|', n)) {
          const QString limpio = schema::LimpiarComillasYBarras(QString::fromUtf8(v, int(n)));
          cambios.poner(i, Variant(limpio));
          // The flag follows the cleaned text, which is what the row will hold.
          if (i == empresa) empresaInterrogacion = limpio == QLatin1String("?");
        }
      }
      if (reglaEmpresa && empresaInterrogacion) {
        cambios.poner(empresa, invalido);
        // Cleared so that the rule fires once. The flag can only be set when the table has an
        // Empresa column, so the index used above is valid.
        empresaInterrogacion = false;
      }
    }
    if (!cambios.valores.empty())
      escribir(c, lote, nombre, nombres, sqlite3_column_int64(s, 0), cambios, cuenta);
  }
  sqlite3_finalize(s);
}

// The client keys of the tables with Empresa and Delegacion that the
// catalogue does not list; only the rows that need it are read.
void repararClaves(Conexion& c, const QStringList& catalogadas, CuentaPlana& cuenta) {
  // The names are collected and the statement finalized before a table is written, so the schema
  // is not being walked meanwhile.
  QStringList tablas;
  sqlite3_stmt* s = c.preparar("SELECT name FROM sqlite_schema WHERE type = 'table'");
  while (sqlite3_step(s) == SQLITE_ROW) tablas << texto(s, 0);
  sqlite3_finalize(s);
  for (const QString& t : tablas) {
    // The caller passes the names in lower case. They include the type "3" tables, which therefore
    // get neither revisarTabla nor this repair.
    if (catalogadas.contains(t.toLower())) continue;
    const QStringList columnas = columnasDe(c, t);
    if (!columnas.contains(QStringLiteral("Empresa"), Qt::CaseInsensitive) ||
        !columnas.contains(QStringLiteral("Delegacion"), Qt::CaseInsensitive))
      continue;
    const QByteArray nombre = citado(t);
    // In SQL '''' is a single quote character. A "?" is looked for in Empresa only, since it is a
    // valid value for Delegacion.
    s = c.preparar("SELECT rowid, Empresa, Delegacion FROM " + nombre +
                   " WHERE Empresa IS NULL OR Delegacion IS NULL OR Empresa = '?' OR instr(Empresa, '''') OR "
                   "instr(Empresa, '|') OR instr(Delegacion, '''') OR instr(Delegacion, '|')");
    if (!s) continue;
    Lote lote(c);
    // Stands for the table's columns in escribir, so indexes 0 and 1 are the two keys wherever
    // they sit in the table.
    const QStringList claves{QStringLiteral("Empresa"), QStringLiteral("Delegacion")};
    while (sqlite3_step(s) == SQLITE_ROW) {
      ++cuenta.filasLeidas;
      Cambios cambios;
      for (int i = 0; i < 2; ++i) {
        // Both keys are put for every row, so one UPDATE statement serves the whole table. A NULL
        // company goes to "?" and then to "1Invalid name", while a NULL branch stays at "?".
        QString v = sqlite3_column_type(s, i + 1) == SQLITE_NULL ? QStringLiteral("?")
                                                                  : schema::LimpiarComillasYBarras(texto(s, i + 1));
        if (i == 0 && v == QLatin1String("?")) v = QStringLiteral("1Invalid name");
        cambios.poner(i, Variant(v));
      }
      escribir(c, lote, nombre, claves, sqlite3_column_int64(s, 0), cambios, cuenta);
    }
    sqlite3_finalize(s);
  }
}

}  // namespace

CuentaPlana RevisarIntegridadPlana(const QString& ruta) {
  CuentaPlana cuenta;
  Conexion c(ruta);
  // Read after the connection is open, so opening the file is not counted.
  const double inicio = segundosDeHilo();
  // The order matters: a NULL manager is passed over here and becomes "?" in the next step. With
  // the steps swapped it would already be "?" and would take the client's manager instead.
  comprobarClientes(c, cuenta);
  rellenarNulos(c, cuenta);
  const double accesos = segundosDeHilo();
  cuenta.segundosAccesos = accesos - inicio;
  QStringList catalogadas;
  std::vector<std::pair<QString, QString>> revisar;
  // The catalogue is read to the end before its tables are changed. If it cannot be read, both
  // lists stay empty and repararClaves goes through every table that has the two keys.
  sqlite3_stmt* s = c.preparar("SELECT NombreTabla, Tipo FROM InventarioTablas");
  while (s && sqlite3_step(s) == SQLITE_ROW) {
    catalogadas << texto(s, 0).toLower();
    if (texto(s, 1) != QLatin1String("3") && !texto(s, 0).isEmpty()) revisar.emplace_back(texto(s, 0), texto(s, 1));
  }
  sqlite3_finalize(s);
  for (const auto& [tabla, tipo] : revisar) revisarTabla(c, tabla, tipo, cuenta);
  repararClaves(c, catalogadas, cuenta);
  // Covers reading the catalogue, the table reviews and the key repairs. Each walk commits its
  // last lot before it returns, so that work falls within its own part.
  cuenta.segundosRevision = segundosDeHilo() - accesos;
  return cuenta;
}

}  // namespace bench
