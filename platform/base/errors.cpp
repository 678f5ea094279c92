// Numbered runtime errors, their Spanish texts, and the error trap.
#include "platform/base/errors.h"

#include <QHash>
#include <atomic>

namespace base {

// Looks the number up in a hash built on the first call and kept for the rest of the process. The
// text comes back as stored, with %1 still in it: 3024 gives "No se encuentra el archivo '%1'.". A
// caller that shows it must fill the marker in, or drop it as RuntimeError does through
// withoutDetail. A new entry needs a number not yet listed, since the hash holds one text per
// number.
QString errorDescription(int number) {
  // As a Spanish desktop of the platform showed them: every layer's numbers
  // in one table, so that whatever raises a number shows the same Spanish
  // text. The database's texts that name a table, field or file carry %1
  // for it (db::detail::raiseDb fills it in).
  static const QHash<int, const char*> texts = {
      {3, "Return sin GoSub"},
      {5, "Llamada a procedimiento o argumento no válido"},
      {6, "Desbordamiento"},
      {7, "Memoria insuficiente"},
      {9, "El subíndice está fuera del intervalo"},
      {11, "División por cero"},
      {13, "No coinciden los tipos"},
      {48, "Error al cargar la biblioteca"},
      {51, "Error interno"},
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
      {429, "El componente no puede crear el objeto"},
      {430, "La clase no admite la automatización o la interfaz esperada"},
      {438, "El objeto no admite esta propiedad o método"},
      {453, "No se encuentra el punto de entrada especificado de la biblioteca"},
      {458, "La variable usa un tipo de automatización no admitido"},
      {481, "Imagen no válida"},
      {3000, "Error reservado (%1); no hay ningún mensaje para este error."},
      {3001, "Argumento no válido."},
      {3003, "No se pudo iniciar la transacción; hay demasiadas transacciones anidadas."},
      {3010, "La tabla '%1' ya existe."},
      {3020, "Update o CancelUpdate sin AddNew o Edit."},
      {3021, "No hay ningún registro activo."},
      {3022, "Los cambios solicitados en la tabla no se realizaron porque crearían valores duplicados."},
      {3024, "No se encuentra el archivo '%1'."},
      {3026, "No hay suficiente espacio en el disco."},
      {3027, "No se puede actualizar. La base de datos o el objeto es de sólo lectura."},
      {3034, "Ha intentado confirmar o deshacer una transacción sin iniciarla primero."},
      {3043, "Error de disco o de red."},
      {3044, "'%1' no es una ruta válida."},
      {3045, "No se pudo usar '%1'; el archivo ya está en uso."},
      {3049, "No se puede abrir la base de datos '%1'. Puede que no sea una base de datos reconocida o que el archivo esté dañado."},
      {3051, "No se puede abrir el archivo '%1'. Ya está abierto en modo exclusivo por otro usuario o necesita permiso para ver sus datos."},
      {3059, "Operación cancelada por el usuario."},
      {3061, "Pocos parámetros. Se esperaba %1."},
      {3065, "No se puede ejecutar una consulta de selección."},
      {3070, "El motor de base de datos no reconoce '%1' como un nombre de campo o una expresión válida."},
      {3075, "Error de sintaxis (falta operador) en la expresión de consulta '%1'."},
      {3077, "Error de sintaxis en la expresión."},
      {3078, "El motor de base de datos no encuentra la tabla o consulta de entrada '%1'. Asegúrese de que existe y de que su nombre está escrito correctamente."},
      {3079, "El campo especificado '%1' podría referirse a más de una tabla de la cláusula FROM."},
      {3085, "Función '%1' no definida en la expresión."},
      {3122, "Ha intentado ejecutar una consulta que no incluye la expresión especificada como parte de una función de agregado."},
      {3125, "'%1' no es un nombre válido. Asegúrese de que no incluye caracteres o puntuación no válidos y de que no es demasiado largo."},
      {3159, "No es un marcador válido."},
      {3163, "El campo es demasiado pequeño para aceptar la cantidad de datos que intentó agregar."},
      {3164, "No se puede actualizar el campo."},
      {3167, "El registro se ha eliminado."},
      {3191, "No se puede definir el campo '%1' más de una vez."},
      {3197, "El motor de base de datos detuvo el proceso porque usted y otro usuario están intentando cambiar los mismos datos al mismo tiempo."},
      {3204, "La base de datos ya existe."},
      {3211, "El motor de base de datos no pudo bloquear la tabla '%1' porque otra persona o proceso ya la está utilizando."},
      {3218, "No se pudo actualizar; bloqueado actualmente."},
      {3219, "Operación no válida."},
      {3251, "La operación no es válida para este tipo de objeto."},
      {3264, "No hay campos definidos; no se puede anexar el objeto TableDef."},
      {3265, "Elemento no encontrado en esta colección."},
      {3274, "El formato de la tabla externa no es el esperado."},
      {3343, "Formato de base de datos '%1' no reconocido."},
      {3349, "Desbordamiento de campo numérico."},
      {3367, "No se puede anexar. Ya existe en la colección un objeto con ese nombre."},
      {3420, "El objeto no es válido o ya no está definido."},
      {3421, "Error de conversión de tipo de datos."},
      {3464, "No coinciden los tipos de datos en la expresión de criterios."},
      {30009, "Valor de fila no válido"},
      {30010, "Valor de columna no válido"},
      {32755, "Se ha seleccionado Cancelar"},
      {35600, "Índice fuera de los límites"},
      {35601, "No se encontró el elemento"},
      {35602, "La clave no es única en la colección"},
  };
  auto it = texts.find(number);
  // The literals are narrow strings with accented letters, so they are decoded as UTF-8
  // explicitly.
  if (it != texts.end()) return QString::fromUtf8(it.value());
  // A number without an entry, such as 1000, is no failure: it gets this general text, so the
  // result is never empty and RuntimeError always has something to show.
  return QString::fromUtf8("Error definido por la aplicación o el objeto");
}

namespace {
// Null until setTextTable installs a lookup; until then tableText answers with the numbers
// themselves.
std::atomic<TextTable> textTable{nullptr};
}

// Replaces the lookup for the whole process; a null one puts tableText back to answering numbers.
// The release store pairs with the acquire load in tableText, so what the installing thread
// prepared beforehand is visible to a thread that finds the lookup.
void setTextTable(TextTable table) { textTable.store(table, std::memory_order_release); }

QString tableText(int id) {
  // Loaded once into a local, so that the null test and the call use the same lookup even if
  // another thread replaces it in between.
  const TextTable table = textTable.load(std::memory_order_acquire);
  const QString* t = table ? table(id) : nullptr;
  // Both a missing lookup and an id it does not know end here as the id in decimal, so id 120
  // shows as "120". The text is returned by value, and the caller keeps no pointer into the table.
  return t ? *t : QString::number(id);
}

namespace {
// The standard text alone, where a raise names no table, field or file.
QString withoutDetail(QString text) {
  // The order matters: the quoted marker goes first together with one neighbouring blank, then the
  // bare one. 3010, "La tabla '%1' ya existe.", becomes "La tabla ya existe."; 3044, which starts
  // with the marker, loses the blank after it instead. Removing the bare %1 first would leave
  // empty quotes behind. The last step serves texts such as 3000, where the marker has no quotes.
  return text.replace(QLatin1String(" '%1'"), QString()).replace(QLatin1String("'%1' "), QString()).remove(QLatin1String("%1"));
}
}  // namespace

// An empty description means the standard text for the number, with its marker removed. A
// description that was passed in is kept exactly as given, even if it contains %1.
RuntimeError::RuntimeError(int number, QString description)
    : number_(number), description_(description.isEmpty() ? withoutDetail(errorDescription(number)) : std::move(description)) {
  // Built in the body because it needs both members set. The number fills %1 first and the
  // description goes in last, so a marker inside the description is not replaced. Error 6 without
  // a description gives "6: Desbordamiento", held as UTF-8.
  what_ = QString("%1: %2").arg(number_).arg(description_).toStdString();
}

// Never returns, and callers count on that: split in date.cpp raises 6 for a value that is not
// finite, and the conversion to whole days after it must not run.
void raise(int number, const QString& description) { throw RuntimeError(number, description); }

}  // namespace base
