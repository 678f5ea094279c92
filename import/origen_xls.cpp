// Spreadsheets of the .xls kind (BIFF in an OLE2 file), read with libfreexl.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>

#include <freexl.h>

namespace importacion::detail {

namespace {

base::Variant valorCelda(const FreeXL_CellValue& c) {
  switch (c.type) {
    case FREEXL_CELL_INT: return base::Variant(qint32(c.value.int_value));
    case FREEXL_CELL_DOUBLE: return base::Variant(c.value.double_value);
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
    QList<QList<base::Variant>> datos;
    datos.reserve(filas);
    for (unsigned int r = 0; r < filas; ++r) {
      QList<base::Variant> fila;
      fila.reserve(columnas);
      for (unsigned short c = 0; c < columnas; ++c) {
        FreeXL_CellValue celda;
        fila << (freexl_get_cell_value(handle_, r, c, &celda) == FREEXL_OK ? valorCelda(celda)
                                                                            : base::Variant::null());
      }
      datos << fila;
    }
    const QStringList nombres = nombresColumnas(datos.isEmpty() ? QList<base::Variant>() : datos.first(), columnas);
    if (!datos.isEmpty()) datos.removeFirst();
    return std::make_unique<FilasEnMemoria>(nombres, std::move(datos));
  }

private:
  const void* handle_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> abrirXls(const QString& fichero) {
  const void* handle = nullptr;
  const int r = freexl_open(QFile::encodeName(fichero).constData(), &handle);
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
