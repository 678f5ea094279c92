// The deliverables' file names; see entregables.h. One table maps each name
// the system's rules and records use to this system's file in the program
// folder, so the distribution, the updater and the class factory can never
// disagree on a file's name.
#include "platform/com/entregables.h"

namespace com {

namespace {

struct Entregable {
  const char* sistema;
  const char* fichero;
};

constexpr Entregable kEntregables[] = {
    {"Velnaris.exe", "velnaris"},
    {"updater.exe", "velnaris-updater"},
    {"Reportes.dll", "velnaris-reportes.so"},
    {"Import.dll", "velnaris-import.so"},
    {"Lector.exe", "velnaris-lector"},
    {"Velnaris.bak", "velnaris.bak"},
    {"*.dll", "*.so"},
};

}  // namespace

QString deliverableFile(const QString& systemName) {
  for (const Entregable& e : kEntregables)
    if (systemName.compare(QLatin1String(e.sistema), Qt::CaseInsensitive) == 0) return QLatin1String(e.fichero);
  return systemName;
}

QString modulePattern() { return deliverableFile(QStringLiteral("*.dll")); }
QString registryFileName() { return QStringLiteral("velnaris-clases.reg"); }
QString manifestFileName() { return QStringLiteral("velnaris-publicacion.sha256"); }

QString publisherPinFileName() { return QStringLiteral("velnaris-publicador.pub"); }

QString refusalFileName() { return QStringLiteral("velnaris-rechazada"); }

}  // namespace com
