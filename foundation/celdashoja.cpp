// What the spreadsheet writers put into a cell, the same for every output.
#include "foundation/celdashoja.h"

#include "platform/base/date.h"

#include <QRegularExpression>

#include <xlsxwriter.h>

namespace foundation {

namespace {

// Each match grows by six units: "_x0041_" (7) becomes "_x005F_x0041_" (13). A reader turns
// "_x005F_" back into "_" and so shows "_x0041_" again.
QString escapar(const QString& texto) {
  static const QRegularExpression secuencia(QStringLiteral("_(x[0-9A-Fa-f]{4}_)"));
  // The pattern only matches a lower-case x, so this cheap test cannot miss a match; other texts
  // skip the regular expression.
  if (!texto.contains(QLatin1String("_x"))) return texto;
  return QString(texto).replace(secuencia, QStringLiteral("_x005F_\\1"));
}

// The first n UTF-16 units, or n - 1 when the cut would fall between the two halves of a surrogate
// pair. The bounds are tested first because both s[n - 1] and s[n] are read.
QString izquierda(const QString& s, qsizetype n) {
  if (n > 0 && n < s.size() && s[n - 1].isHighSurrogate() && s[n].isLowSurrogate()) --n;
  return s.left(n);
}

}  // namespace

bool SerieHoja(const base::Date& fecha, double& serie) {
  // The 8-byte date's 1 January 1900 is day 2, its 1 March 1900 day 61.
  const double dia = fecha.serial();
  // Written as a negation so that a NaN fails too; serie is left untouched on false.
  if (!(dia >= 2.0)) return false;
  // Noon on 28 February 1900 is 60.5 and gives 59.5; 1 March is 61 and stays 61. No date therefore
  // yields a serial from 60 up to 61, the day that never was.
  serie = dia < 61.0 ? dia - 1.0 : dia;
  return true;
}

QString DateText(const base::Date& fecha) { return fecha.serial() == 0 ? fecha.shortDate() : fecha.general(); }

QByteArray TextoCelda(const QString& texto, bool* cortado) {
  // Counted in UTF-16 units, as spreadsheet programs count a cell's text
  // (never fewer than the writer's count of characters).
  QString escrito = escapar(texto);
  // Measured on the escaped form: a text of 32,765 units with one sequence escapes to 32,771 and
  // is cut, though the original would fit.
  const bool cabe = escrito.size() <= kMaxTextoCelda;
  if (!cabe) {
    // Escaping lengthens a text: cut the original until its escaped form fits.
    qsizetype largo = kMaxTextoCelda;
    // Cutting the escaped form could split an "_x005F_", so each pass cuts the original and
    // escapes it again. With one sequence near the start, 32,767 units escape to 32,773; the
    // excess of 6 makes the next cut 32,761, which escapes to 32,767 and fits. Escaping never
    // doubles a text, so largo stays above zero.
    do {
      escrito = escapar(izquierda(texto, largo));
      largo -= qMax<qsizetype>(1, escrito.size() - kMaxTextoCelda);
    } while (escrito.size() > kMaxTextoCelda);
  }
  // Set on both outcomes, so the caller's flag needs no initial value.
  if (cortado) *cortado = !cabe;
  return escrito.toUtf8();
}

QString AvisoTextosCortados(const TextosCortados& cortados) {
  // Expects at least one noted text: with none, fila is 0 and columna empty.
  const QString donde = QStringLiteral("fila %1, \"%2\"").arg(cortados.fila).arg(cortados.columna);
  if (cortados.cuantos == 1)
    return QString::fromUtf8("Un texto tenía más de 32.767 caracteres, lo más que cabe en una celda de la hoja, y se "
                             "escribió cortado (%1).").arg(donde);
  // The count goes in before donde: a column header may itself contain "%1" or "%2", and a later
  // arg() would replace it.
  return QString::fromUtf8("%1 textos tenían más de 32.767 caracteres, lo más que cabe en una celda de la hoja, y se "
                           "escribieron cortados (el primero en la %2).").arg(cortados.cuantos).arg(donde);
}

QString SheetWriterErrorText(int code) {
  // Stays null for a code without a text of its own, which selects the numbered message at the
  // end.
  const char* texto = nullptr;
  switch (lxw_error(code)) {
    case LXW_NO_ERROR: texto = "sin error"; break;
    case LXW_ERROR_MEMORY_MALLOC_FAILED: texto = "no hay memoria suficiente"; break;
    case LXW_ERROR_CREATING_XLSX_FILE:
      texto = "no se puede crear el fichero del libro (compruebe que la carpeta existe y que se puede escribir en ella)";
      break;
    case LXW_ERROR_CREATING_TMPFILE: texto = "no se puede crear un fichero temporal para montar el libro"; break;
    case LXW_ERROR_READING_TMPFILE: texto = "no se puede leer un fichero temporal del libro"; break;
    case LXW_ERROR_ZIP_FILE_OPERATION:
      texto = "no se puede escribir el fichero comprimido del libro (puede que el disco esté lleno)";
      break;
    case LXW_ERROR_ZIP_PARAMETER_ERROR: texto = "un dato no válido al comprimir el libro"; break;
    case LXW_ERROR_ZIP_BAD_ZIP_FILE: texto = "el libro es demasiado grande para comprimirlo"; break;
    case LXW_ERROR_ZIP_INTERNAL_ERROR: texto = "un fallo interno al comprimir el libro"; break;
    case LXW_ERROR_ZIP_FILE_ADD: texto = "no se puede añadir una parte al fichero del libro"; break;
    case LXW_ERROR_ZIP_CLOSE: texto = "no se puede cerrar el fichero del libro"; break;
    case LXW_ERROR_FEATURE_NOT_SUPPORTED: texto = "esta instalación no puede escribir una parte del libro"; break;
    case LXW_ERROR_NULL_PARAMETER_IGNORED: texto = "falta un dato que el libro necesita"; break;
    case LXW_ERROR_PARAMETER_VALIDATION: texto = "un dato del libro no es válido"; break;
    case LXW_ERROR_SHEETNAME_LENGTH_EXCEEDED: texto = "el nombre de la hoja tiene más de 31 caracteres"; break;
    case LXW_ERROR_INVALID_SHEETNAME_CHARACTER:
      texto = "el nombre de la hoja tiene caracteres que no admite: [ ] : * ? / \\";
      break;
    case LXW_ERROR_SHEETNAME_START_END_APOSTROPHE:
      texto = "el nombre de la hoja no puede empezar ni acabar con un apóstrofo";
      break;
    case LXW_ERROR_SHEETNAME_ALREADY_USED: texto = "ya hay una hoja con ese nombre en el libro"; break;
    case LXW_ERROR_32_STRING_LENGTH_EXCEEDED: texto = "un texto del libro tiene más de 32 caracteres"; break;
    case LXW_ERROR_128_STRING_LENGTH_EXCEEDED: texto = "un texto del libro tiene más de 128 caracteres"; break;
    case LXW_ERROR_255_STRING_LENGTH_EXCEEDED: texto = "un texto del libro tiene más de 255 caracteres"; break;
    case LXW_ERROR_MAX_STRING_LENGTH_EXCEEDED: texto = "un texto tiene más de 32.767 caracteres, lo más que cabe en una celda"; break;
    case LXW_ERROR_SHARED_STRING_INDEX_NOT_FOUND: texto = "no se encuentra un texto compartido del libro"; break;
    case LXW_ERROR_WORKSHEET_INDEX_OUT_OF_RANGE: texto = "una fila o columna está fuera de los límites de la hoja"; break;
    case LXW_ERROR_WORKSHEET_MAX_URL_LENGTH_EXCEEDED: texto = "un vínculo tiene más de 2.079 caracteres"; break;
    case LXW_ERROR_WORKSHEET_MAX_NUMBER_URLS_EXCEEDED: texto = "la hoja tiene más de 65.530 vínculos"; break;
    case LXW_ERROR_IMAGE_DIMENSIONS: texto = "no se pueden leer las medidas de una imagen"; break;
    // The enumeration's end marker, not an error: it takes the numbered message, as does a value
    // that matches no case.
    case LXW_MAX_ERRNO: break;
  }
  if (texto) return QString::fromUtf8(texto);
  return QString::fromUtf8("fallo %1 del programa que escribe el libro").arg(code);
}

}  // namespace foundation
