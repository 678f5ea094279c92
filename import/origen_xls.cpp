// Spreadsheets of the .xls kind (BIFF in an OLE2 file), read with libfreexl.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>

#include <freexl.h>

namespace importacion::detail {

namespace {

base::Variant valorCelda(const FreeXL_CellValue& c) {
  switch (c.type) {
    case FREEXL_CELL_INT: return entero(c.value.int_value);
    case FREEXL_CELL_DOUBLE: return numeroDe(c.value.double_value);
    case FREEXL_CELL_TEXT:
    case FREEXL_CELL_SST_TEXT: {
      const QString t = QString::fromUtf8(c.value.text_value ? c.value.text_value : "");
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    case FREEXL_CELL_DATE:
    case FREEXL_CELL_DATETIME:
    case FREEXL_CELL_TIME: {
      const QString t = QString::fromUtf8(c.value.text_value ? c.value.text_value : "");
      base::Date d;
      if (fechaIso(t, d)) return base::Variant(d);
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    default: return base::Variant::null();
  }
}

// The rows of the active sheet, read from the library's cells one row at a
// time; the first row is the heading.
class FilasXls : public FilasOrigen {
public:
  FilasXls(const void* handle, unsigned int filas, unsigned short columnas)
      : handle_(handle), filas_(filas), ancho_(columnas) {
    QList<base::Variant> cabecera;
    if (filas_ > 0) leer(0, cabecera);
    columnas_ = nombresColumnas(cabecera, ancho_);
  }
  bool siguiente() override {
    if (fila_ < filas_) ++fila_;
    if (fila_ >= filas_) return false;
    leer(fila_, actual_);
    return true;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fila_ == 0 || fila_ >= filas_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return filas_ > 0 ? long(filas_) - 1 : 0; }

private:
  void leer(unsigned int r, QList<base::Variant>& out) const {
    out.clear();
    out.reserve(ancho_);
    for (unsigned short c = 0; c < ancho_; ++c) {
      FreeXL_CellValue celda;
      out << (freexl_get_cell_value(handle_, r, c, &celda) == FREEXL_OK ? valorCelda(celda) : base::Variant::null());
    }
  }

  const void* handle_;
  unsigned int filas_;
  unsigned short ancho_;
  unsigned int fila_ = 0;  // 0: before the first data row
  QList<base::Variant> actual_;
};

class OrigenXls : public Origen {
public:
  OrigenXls(const QString& fichero, const void* handle) : handle_(handle) {
    fichero_ = fichero;
    unsigned int hojas = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &hojas) != FREEXL_OK) hojas = 0;
    for (unsigned int i = 0; i < hojas && i < 65535; ++i) {
      const char* nombre = nullptr;
      if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &nombre) == FREEXL_OK && nombre)
        tablas_ << QString::fromUtf8(nombre);
      else
        tablas_ << QStringLiteral("Hoja%1").arg(i + 1);
    }
  }
  ~OrigenXls() override { freexl_close(handle_); }

  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int hoja = buscarTabla(tablas_, tabla);
    if (hoja < 0) base::raise(3078, QStringLiteral("El fichero no tiene la hoja %1").arg(tabla));
    unsigned int filas = 0;
    unsigned short columnas = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(hoja)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &filas, &columnas) != FREEXL_OK)
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(tabla), fichero_);
    return std::make_unique<FilasXls>(handle_, filas, columnas);
  }

private:
  const void* handle_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> abrirXls(const QString& fichero) {
  const void* handle = nullptr;
  const int r = freexl_open(QFile::encodeName(fichero).constData(), &handle);
  if (r == FREEXL_OK && !handle)
    // The library answers so, with no error, for a sound file whose table of
    // texts holds a text it cannot put together: one of more than about
    // 8,000 characters, which the file keeps in several records.
    rechazar(3274,
             QStringLiteral("no se puede importar: tiene en alguna celda un texto muy largo (de más de unos 8.000 "
                            "caracteres), que el lector de hojas .xls no sabe leer. Guárdelo desde su hoja de "
                            "cálculo como libro .xlsx e impórtelo de nuevo."),
             fichero);
  if (r != FREEXL_OK || !handle) {
    if (handle) freexl_close(handle);
    rechazar(3049, QStringLiteral("está dañado o incompleto: no se puede leer como hoja de Excel."), fichero);
  }
  unsigned int protegido = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle);
    rechazar(3031, QStringLiteral("está protegido por contraseña: quite la protección antes de importarlo."),
             fichero);
  }
  return std::make_unique<OrigenXls>(fichero, handle);
}

}  // namespace importacion::detail
