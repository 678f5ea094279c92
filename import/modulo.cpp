// The entry points of the module velnaris-import.so: its registration in the
// program folder's class registry and the creation of its one class.
#include "import/importv5.h"
#include "platform/base/errors.h"
#include "platform/base/numerico.h"
#include "platform/com/factory.h"
#include "resources/stringtable.h"

#include <QByteArray>

#define EXPORTADO extern "C" __attribute__((visibility("default")))

// A host that loads the module may have left the C library with its
// desktop's numbers: the module's files keep the C ones (see numerico.h).
// Its raises take their texts from the string table, handed down here.
EXPORTADO long DllRegisterServer() {
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  base::ErrorTrap trap;
  const QString yo = com::moduleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
  trap.run([&] { com::registerClass(QLatin1String(com::ImportV5::kClassId), yo); });
  return trap.number();
}

EXPORTADO long DllUnregisterServer() {
  base::ErrorTrap trap;
  trap.run([&] { com::unregisterClass(QLatin1String(com::ImportV5::kClassId)); });
  return trap.number();
}

EXPORTADO void* DllGetClassObject(const char* clase, const char* interfaz) {
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  if (QByteArray(clase).toUpper() == com::ImportV5::kClassId && QByteArray(interfaz) == com::ImportV5::kInterfaceId)
    return static_cast<com::ImportV5*>(new importacion::ImportV5);
  return nullptr;
}

// Objects may be released at any time: the module stays loaded.
EXPORTADO long DllCanUnloadNow() { return 1; }
