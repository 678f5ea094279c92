// Access files (.mdb of Jet 3 and 4, .accdb), read with mdbtools' libmdb.
// The library reads values as texts in the formats set here; they are
// turned back into values by the column's type. Dates and double numbers
// are read from their stored 8 bytes instead: the library's text of a date
// holds only the years it knows, and of a double one digit less.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>
#include <QFileInfo>

#include <mdbtools.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace importacion::detail {

namespace {

// The library cuts a value (a memo) at its bind size, whose default is
// 16 KB: it is kTamanoEnlace (origenes_impl.h) here. Each column's buffer is
// this long; only the bytes written are ever touched.

class FilasMdb : public FilasOrigen {
public:
  FilasMdb(MdbHandle* mdb, MdbTableDef* tabla, const QString& fichero)
      : mdb_(mdb), tabla_(tabla), fichero_(fichero), maxFilas_(QFileInfo(fichero).size() / 4 + 1000) {
    mdb_read_columns(tabla_);
    mdb_rewind_table(tabla_);
    for (unsigned int i = 0; i < tabla_->num_cols; ++i) {
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(tabla_->columns, i));
      columnas_ << QString::fromUtf8(col->name);
      cols_.push_back(col);
      buffers_.emplace_back(new char[mdb->bind_size + 1]);
      buffers_.back()[0] = '\0';
      longitudes_.push_back(0);
    }
    // A text or memo column is read from its stored bytes (convertir): the
    // library hands a text over as a C string, which ends at its first NUL.
    for (unsigned int i = 0; i < tabla_->num_cols; ++i)
      if (cols_[i]->col_type != MDB_TEXT && cols_[i]->col_type != MDB_MEMO)
        mdb_bind_column(tabla_, int(i) + 1, buffers_[i].get(), &longitudes_[i]);
    trozo_.resize(size_t(mdb_->fmt->pg_size) + 1);
    valores_.resize(tabla_->num_cols);
  }
  ~FilasMdb() override { mdb_free_tabledef(tabla_); }

  bool siguiente() override {
    for (auto& l : longitudes_) l = 0;
    for (auto& b : buffers_) b[0] = '\0';
    fallos_.fill(QString(), columnas_.size());
    if (!mdb_fetch_row(tabla_)) {
      fin_ = true;
      return false;
    }
    // A damaged page chain can lead the library round the same pages.
    if (++leidas_ > maxFilas_)
      rechazar(3049, QStringLiteral("está dañado: su tabla da más filas de las que caben en el fichero."), fichero_);
    for (size_t i = 0; i < buffers_.size(); ++i) valores_[i] = convertir(i);
    return true;
  }
  QString fallo(int i) const override { return !fin_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString(); }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fin_) base::raise(3021);
    return i >= 0 && size_t(i) < valores_.size() ? valores_[size_t(i)] : nulo;
  }
  long total() const override { return long(tabla_->num_rows); }

private:
  void fallido(size_t i, const QString& motivo) {
    fallos_[qsizetype(i)] = QStringLiteral("el campo %1 %2").arg(columnas_[qsizetype(i)], motivo);
  }

  base::Variant convertir(size_t i) {
    const MdbColumn* col = cols_[i];
    // The stored 8 bytes of a date or a double, when the value is not Null.
    if (col->col_type == MDB_DATETIME || col->col_type == MDB_DOUBLE) {
      if (col->cur_value_len == 0) return base::Variant::null();
      if (col->cur_value_len != 8 || col->cur_value_start < 0 ||
          size_t(col->cur_value_start) + 8 > size_t(mdb_->fmt->pg_size)) {
        fallido(i, QStringLiteral("no se puede leer: su valor no tiene el tamaño de su tipo."));
        return base::Variant::null();
      }
      const double n = mdb_get_double(mdb_->pg_buf, col->cur_value_start);
      if (col->col_type == MDB_DOUBLE) {
        if (std::isfinite(n)) return base::Variant(n);
        fallido(i, QStringLiteral("tiene un número que no se puede leer."));
        return base::Variant::null();
      }
      if (fechaPosible(n)) return base::Variant(base::Date(n));
      fallido(i, QStringLiteral("tiene una fecha que no se puede leer (su número de día, %1, no es de ningún año "
                                "entre el 100 y el 9999).")
                     .arg(std::isfinite(n) ? base::formatNumber(n) : QStringLiteral("no es un número")));
      return base::Variant::null();
    }
    if (col->col_type == MDB_TEXT || col->col_type == MDB_MEMO) {
      if (col->cur_value_len == 0) return base::Variant::null();
      if (col->cur_value_start < 0 || col->cur_value_len < 0 ||
          size_t(col->cur_value_start) + size_t(col->cur_value_len) > size_t(mdb_->fmt->pg_size)) {
        fallido(i, QStringLiteral("no se puede leer: su valor no cabe en su página."));
        return base::Variant::null();
      }
      const char* bytes = reinterpret_cast<const char*>(mdb_->pg_buf) + col->cur_value_start;
      size_t cuantos = size_t(col->cur_value_len);
      if (col->col_type == MDB_MEMO) {
        if (!memoEntero(i)) return base::Variant::null();
        bytes = memo_.constData();
        cuantos = size_t(memo_.size());
      }
      // The library's own conversion of the stored bytes (the file's code
      // page, or UCS-2 and its compressed form), whose length counts every
      // character, a NUL too.
      const int n = cuantos == 0 ? 0 : mdb_unicode2ascii(mdb_, bytes, cuantos, buffers_[i].get(), mdb_->bind_size);
      // A text that fills the whole buffer may have been cut.
      if (size_t(qMax(n, 0)) + 4 >= mdb_->bind_size) {
        fallido(i, muyLargo());
        return base::Variant::null();
      }
      const QString texto = QString::fromUtf8(buffers_[i].get(), qMax(n, 0));
      return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    }
    const int largo = qMin<int>(longitudes_[i], int(mdb_->bind_size));
    const QString texto = QString::fromUtf8(buffers_[i].get(), qMax(largo, 0));
    if (texto.isEmpty()) return base::Variant::null();
    double n = 0;
    switch (col->col_type) {
      case MDB_BOOL: return base::Variant(texto != QLatin1String("0"));
      case MDB_BYTE:
      case MDB_INT:
      case MDB_LONGINT:
        if (numeroDeTexto(texto, n)) return base::Variant(qint32(n));
        return base::Variant::null();
      case MDB_MONEY:
      case MDB_FLOAT:
      case MDB_NUMERIC:
        if (numeroDeTexto(texto, n)) return base::Variant(n);
        return base::Variant::null();
      case MDB_REPID:
        // A text that fills the whole buffer may have been cut.
        if (size_t(largo) + 4 >= mdb_->bind_size) {
          fallido(i, muyLargo());
          return base::Variant::null();
        }
        return base::Variant(texto);
      default: return base::Variant::null();  // binary, OLE objects, attachments
    }
  }

  QString muyLargo() const {
    return QStringLiteral("tiene un texto de más de %1 MB, que no se puede leer entero.").arg(mdb_->bind_size >> 20);
  }

  // A memo's stored bytes into memo_, walked through its pages by the
  // library itself; false, with the field failed, when they are more than
  // the longest text can take (a chain of pages that goes round stops
  // there too).
  bool memoEntero(size_t i) {
    auto* col = const_cast<MdbColumn*>(cols_[i]);
    memo_.resize(0);
    if (col->cur_value_len < MDB_MEMO_OVERHEAD) return true;
    char cabecera[MDB_MEMO_OVERHEAD];
    std::memcpy(cabecera, mdb_->pg_buf + col->cur_value_start, MDB_MEMO_OVERHEAD);
    // Each part is at most a page: the library writes it where the column
    // points, here a buffer of a page.
    void* antes = col->bind_ptr;
    col->bind_ptr = trozo_.data();
    const qsizetype tope = qsizetype(2 * mdb_->bind_size + 2);
    bool cabe = true;
    for (size_t n = mdb_ole_read(mdb_, col, cabecera, trozo_.size()); n > 0 && cabe;
         n = mdb_ole_read_next(mdb_, col, cabecera)) {
      memo_.append(trozo_.data(), qsizetype(qMin(n, trozo_.size())));
      cabe = memo_.size() <= tope;
    }
    col->bind_ptr = antes;
    if (!cabe) fallido(i, muyLargo());
    return cabe;
  }

  MdbHandle* mdb_;
  MdbTableDef* tabla_;
  QString fichero_;
  qint64 maxFilas_;
  std::vector<char> trozo_;
  QByteArray memo_;
  qint64 leidas_ = 0;
  std::vector<const MdbColumn*> cols_;
  std::vector<std::unique_ptr<char[]>> buffers_;
  std::vector<int> longitudes_;
  std::vector<base::Variant> valores_;
  QStringList fallos_;
  bool fin_ = false;
};

class OrigenMdb : public Origen {
public:
  OrigenMdb(const QString& fichero, MdbHandle* mdb) : mdb_(mdb) {
    fichero_ = fichero;
    mdb_set_date_fmt(mdb_, "%Y-%m-%d %H:%M:%S");
    mdb_set_shortdate_fmt(mdb_, "%Y-%m-%d");
    mdb_set_boolean_fmt_numbers(mdb_);
    mdb_set_bind_size(mdb_, size_t(kTamanoEnlace));
    if (!mdb_read_catalog(mdb_, MDB_TABLE)) {
      mdb_close(mdb_);
      mdb_ = nullptr;
      rechazar(3049, QStringLiteral("está dañado: no se puede leer su lista de tablas."), fichero);
    }
    for (unsigned int i = 0; i < mdb_->num_catalog; ++i) {
      auto* e = static_cast<MdbCatalogEntry*>(g_ptr_array_index(mdb_->catalog, i));
      // Only plain tables: the engine's own (MSys...) and hidden ones stay out.
      if (e->object_type != MDB_TABLE || mdb_is_system_table(e)) continue;
      if (e->flags & 0x80000000) continue;
      tablas_ << QString::fromUtf8(e->object_name);
    }
  }
  ~OrigenMdb() override {
    if (mdb_) mdb_close(mdb_);
  }

  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int i = buscarTabla(tablas_, tabla);
    if (i < 0) base::raise(3078, base::tableText(3716).arg(tabla));
    QByteArray nombre = tablas_[i].toUtf8();
    MdbTableDef* t = mdb_read_table_by_name(mdb_, nombre.data(), MDB_TABLE);
    if (!t) rechazar(3049, QStringLiteral("está dañado: no se puede leer la tabla %1.").arg(tabla), fichero_);
    return std::make_unique<FilasMdb>(mdb_, t, fichero_);
  }

private:
  MdbHandle* mdb_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> abrirMdb(const QString& fichero) {
  // Jet 3 files are made of 2 KB pages, later ones of 4 KB: a file cut short
  // is refused before the library follows a page past its end.
  QFile f(fichero);
  QByteArray cabecera;
  if (f.open(QIODevice::ReadOnly)) cabecera = f.read(32);
  const int pagina = cabecera.size() > 0x14 && cabecera.at(0x14) == 0 ? 2048 : 4096;
  const qint64 tamano = QFileInfo(fichero).size();
  if (tamano < 2 * pagina || tamano % pagina != 0)
    rechazar(3049, QStringLiteral("está incompleto o dañado: no se puede leer como base de datos Access."), fichero);
  MdbHandle* mdb = mdb_open(QFile::encodeName(fichero).constData(), MDB_NOFLAGS);
  if (!mdb) rechazar(3049, QStringLiteral("está dañado: no se puede leer como base de datos Access."), fichero);
  return std::make_unique<OrigenMdb>(fichero, mdb);
}

}  // namespace importacion::detail
