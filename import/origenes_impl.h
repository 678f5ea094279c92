// What the readers of each kind of source file share (for the readers only).
#pragma once

#include "import/origenes.h"

#include <QList>
#include <QString>
#include <QStringList>
#include <memory>

namespace importacion::detail {

// The file named in every message: its path as the user chose it.
[[noreturn]] void rechazar(int numero, const QString& motivo, const QString& fichero);

// Rows already read into memory (a sheet): the first row of `celdas` is the
// heading row.
class FilasEnMemoria : public FilasOrigen {
public:
  FilasEnMemoria(QStringList columnas, QList<QList<base::Variant>> filas);
  bool siguiente() override;
  const base::Variant& valor(int i) const override;
  long total() const override { return long(filas_.size()); }

private:
  QList<QList<base::Variant>> filas_;
  qsizetype actual_ = -1;
};

// The heading row's texts as column names: an empty heading becomes "F" and
// the column number (from 1).
QStringList nombresColumnas(const QList<base::Variant>& cabecera, int columnas);

// The number of a text a file library wrote with a point (or, under some
// locales, a comma) as its decimal separator; false when it is none.
bool numeroDeTexto(const QString& texto, double& numero);
// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" as a date; false when it is none.
bool fechaIso(const QString& texto, base::Date& fecha);

// Every table of the name, compared without regard to case; -1 when none.
int buscarTabla(const QStringList& tablas, const QString& nombre);

std::unique_ptr<Origen> abrirXls(const QString& fichero);
std::unique_ptr<Origen> abrirXlsx(const QString& fichero);
std::unique_ptr<Origen> abrirMdb(const QString& fichero);
std::unique_ptr<Origen> abrirSqlite(const QString& fichero);

}  // namespace importacion::detail
