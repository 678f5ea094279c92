#include "platform/base/errors.h"

#include <QHash>

namespace base {

QString errorDescription(int number) {
  // As a Spanish desktop of the platform showed them.
  static const QHash<int, const char*> texts = {
      {3, "Return sin GoSub"},
      {5, "Llamada a procedimiento o argumento no válido"},
      {6, "Desbordamiento"},
      {7, "Memoria insuficiente"},
      {9, "El subíndice está fuera del intervalo"},
      {11, "División por cero"},
      {13, "No coinciden los tipos"},
      {52, "Nombre o número de archivo incorrecto"},
      {53, "No se encontró el archivo"},
      {54, "Modo de archivo incorrecto"},
      {55, "El archivo ya está abierto"},
      {57, "Error de E/S en el dispositivo"},
      {58, "El archivo ya existe"},
      {59, "Longitud de registro incorrecta"},
      {61, "Disco lleno"},
      {62, "La entrada sobrepasa el final del archivo"},
      {63, "Número de registro incorrecto"},
      {67, "Demasiados archivos"},
      {68, "Dispositivo no disponible"},
      {70, "Permiso denegado"},
      {71, "El disco no está listo"},
      {74, "No se puede cambiar el nombre con una unidad diferente"},
      {75, "Error de acceso a la ruta o el archivo"},
      {76, "No se encontró la ruta de acceso"},
      {91, "Variable de objeto o bloque With no establecido"},
      {94, "Uso no válido de Null"},
      {326, "No se encontró el recurso con el identificador especificado"},
      {340, "El elemento de la matriz de controles no existe"},
      {360, "El objeto ya está cargado"},
      {364, "Se descargó el objeto"},
      {380, "Valor de propiedad no válido"},
      {381, "Índice de matriz de propiedades no válido"},
      {383, "La propiedad es de sólo lectura"},
      {400, "Formulario ya mostrado; no se puede mostrar de forma modal"},
      {438, "El objeto no admite esta propiedad o método"},
      {458, "La variable usa un tipo de automatización no admitido"},
      {481, "Imagen no válida"},
      {35600, "Índice fuera de los límites"},
      {35601, "No se encontró el elemento"},
      {32755, "Se ha seleccionado Cancelar"},
  };
  auto it = texts.find(number);
  if (it != texts.end()) return QString::fromUtf8(it.value());
  return QString::fromUtf8("Error definido por la aplicación o el objeto");
}

RuntimeError::RuntimeError(int number, QString description)
    : number_(number), description_(description.isEmpty() ? errorDescription(number) : std::move(description)) {
  what_ = QString("%1: %2").arg(number_).arg(description_).toStdString();
}

void raise(int number, const QString& description) { throw RuntimeError(number, description); }

}  // namespace base
