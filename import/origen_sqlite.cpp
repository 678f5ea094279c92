// SQLite files (the program's own database format), read with SQLite itself,
// read-only. Table names reach SQL only as quoted identifiers.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>
#include <QFileInfo>

#include <sqlite3.h>

#include <vector>

namespace importacion::detail {

namespace {

QString identificador(const QString& nombre) {
  return QLatin1Char('"') + QString(nombre).replace(QLatin1Char('"'), QStringLiteral("\"\"")) + QLatin1Char('"');
}

class FilasSqlite : public FilasOrigen {
public:
  FilasSqlite(sqlite3_stmt* st, long total) : st_(st), total_(total) {
    const int n = sqlite3_column_count(st_);
    for (int i = 0; i < n; ++i) {
      columnas_ << QString::fromUtf8(sqlite3_column_name(st_, i));
      const QString tipo = QString::fromUtf8(sqlite3_column_decltype(st_, i)).toUpper();
      fechas_.push_back(tipo.contains(QLatin1String("DATE")) || tipo.contains(QLatin1String("TIME")));
      logicos_.push_back(tipo.contains(QLatin1String("BOOL")) || tipo.contains(QLatin1String("BIT")));
    }
    valores_.resize(size_t(n));
  }
  ~FilasSqlite() override { sqlite3_finalize(st_); }

  bool siguiente() override {
    if (fin_) return false;
    const int r = sqlite3_step(st_);
    if (r != SQLITE_ROW) {
      fin_ = true;
      if (r != SQLITE_DONE) base::raise(3049);
      return false;
    }
    fallos_.fill(QString(), qsizetype(valores_.size()));
    for (size_t i = 0; i < valores_.size(); ++i) valores_[i] = convertir(int(i));
    return true;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fin_) base::raise(3021);
    return i >= 0 && size_t(i) < valores_.size() ? valores_[size_t(i)] : nulo;
  }
  long total() const override { return total_; }
  QString fallo(int i) const override { return !fin_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString(); }

private:
  base::Variant convertir(int i) {
    switch (sqlite3_column_type(st_, i)) {
      case SQLITE_INTEGER: {
        const sqlite3_int64 v = sqlite3_column_int64(st_, i);
        if (fechas_[size_t(i)]) return base::Variant(base::Date(double(v)));
        if (logicos_[size_t(i)]) return base::Variant(v != 0);
        // Exact: beyond Long, its digits (a Double would lose them past 2^53).
        return entero(v);
      }
      case SQLITE_FLOAT: {
        const double v = sqlite3_column_double(st_, i);
        return fechas_[size_t(i)] ? base::Variant(base::Date(v)) : base::Variant(v);
      }
      case SQLITE_TEXT: {
        const QByteArrayView bytes(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)),
                                   sqlite3_column_bytes(st_, i));
        // Bytes that are no UTF-8 would arrive as other characters (U+FFFD).
        if (!bytes.isValidUtf8()) {
          fallos_[i] = QStringLiteral("el campo %1 tiene un texto que no es UTF-8 válido, que no se puede guardar tal "
                                      "como está.")
                           .arg(columnas_.value(i));
          return base::Variant::null();
        }
        const QString t = QString::fromUtf8(bytes);
        return t.isEmpty() ? base::Variant::null() : base::Variant(t);
      }
      default: return base::Variant::null();
    }
  }

  sqlite3_stmt* st_;
  long total_;
  std::vector<bool> fechas_, logicos_;
  std::vector<base::Variant> valores_;
  QStringList fallos_;
  bool fin_ = false;
};

class OrigenSqlite : public Origen {
public:
  OrigenSqlite(const QString& fichero, sqlite3* db) : db_(db) {
    fichero_ = fichero;
    sqlite3_stmt* st = nullptr;
    // A damaged or truncated file is refused whole, before any row is read.
    bool sano = sqlite3_prepare_v2(db_, "PRAGMA quick_check(1)", -1, &st, nullptr) == SQLITE_OK &&
                sqlite3_step(st) == SQLITE_ROW &&
                QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))) == "ok";
    sqlite3_finalize(st);
    st = nullptr;
    if (!sano) {
      sqlite3_close(db_);
      db_ = nullptr;
      rechazar(3049, QStringLiteral("está dañado o incompleto: no se puede leer como base de datos."), fichero);
    }
    const int r = sqlite3_prepare_v2(
        db_, "SELECT name FROM sqlite_schema WHERE type = 'table' AND name NOT LIKE 'sqlite\\_%' ESCAPE '\\' ORDER BY rowid",
        -1, &st, nullptr);
    if (r != SQLITE_OK) {
      sqlite3_close(db_);
      db_ = nullptr;
      rechazar(r == SQLITE_NOTADB ? 3343 : 3049, QStringLiteral("está dañado: no se puede leer su lista de tablas."),
               fichero);
    }
    int paso;
    while ((paso = sqlite3_step(st)) == SQLITE_ROW)
      tablas_ << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (paso != SQLITE_DONE) {
      sqlite3_close(db_);
      db_ = nullptr;
      rechazar(3049, QStringLiteral("está dañado: no se puede leer su lista de tablas."), fichero);
    }
  }
  ~OrigenSqlite() override {
    if (db_) sqlite3_close(db_);
  }

  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int i = buscarTabla(tablas_, tabla);
    if (i < 0) base::raise(3078, base::tableText(3716).arg(tabla));
    const QString nombre = identificador(tablas_[i]);
    long total = -1;
    sqlite3_stmt* st = nullptr;
    // client rows: administrator
    if (sqlite3_prepare_v2(db_, (QStringLiteral("SELECT count(*) FROM ") + nombre).toUtf8().constData(), -1, &st,
                           nullptr) == SQLITE_OK &&
        sqlite3_step(st) == SQLITE_ROW)
      total = long(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
    st = nullptr;
    // client rows: administrator
    if (sqlite3_prepare_v2(db_, (QStringLiteral("SELECT * FROM ") + nombre).toUtf8().constData(), -1, &st,
                           nullptr) != SQLITE_OK) {
      sqlite3_finalize(st);
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la tabla %1.").arg(tabla), fichero_);
    }
    return std::make_unique<FilasSqlite>(st, total);
  }

private:
  sqlite3* db_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> abrirSqlite(const QString& fichero) {
  QFile f(fichero);
  if (QFileInfo(fichero).size() < 512)
    rechazar(3049, QStringLiteral("está incompleto o dañado: no se puede leer como base de datos."), fichero);
  sqlite3* db = nullptr;
  const int r = sqlite3_open_v2(QFile::encodeName(fichero).constData(), &db, SQLITE_OPEN_READONLY, nullptr);
  if (r != SQLITE_OK) {
    sqlite3_close(db);
    rechazar(3049, QStringLiteral("no se puede abrir como base de datos."), fichero);
  }
  // A busy file (another program writing it) is waited for a little, not for ever.
  sqlite3_busy_timeout(db, 5000);
  return std::make_unique<OrigenSqlite>(fichero, db);
}

}  // namespace importacion::detail
