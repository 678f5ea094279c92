// Where the calendar and contacts store lives, and what the preferences ask
// of it: the store folder, one calendar file per manager, the contacts
// folder, whether the store can be used, and the names of its default
// folders.
//
// The store folder is VELNARIS_CALENDARIO when that is set (a host folder),
// else "velnaris" in the user's data folder (~/.local/share/velnaris). It
// holds "<manager>.ics" for each manager (the appointments and tasks, with
// the attachments' copies beside it in "<manager>.adjuntos") and the folder
// "Contactos" (the contacts tree).
#pragma once

#include <QString>
#include <QStringList>

namespace pim {

// The default folders the system asks for by number.
enum CarpetaPredeterminada : int {
  kCalendario = 9,
  kContactos = 10,
  kTareas = 13,
};

// The store folder as above (host path, not created).
QString CarpetaAlmacen();
// The calendar file of that manager in the store folder; the manager's name
// made one safe file name.
QString ArchivoCalendario(const QString& gestor);
// Every calendar file of the store folder, in name order.
QStringList ArchivosCalendario();
// The root of the contacts tree (host path, not created).
QString CarpetaContactos();

// Whether the store can be used: its folder exists or can be made and can be
// written. The preferences' check before the periodic run is switched on.
bool AlmacenDisponible();

// The name shown for a default folder ("Calendario", "Contactos", "Tareas");
// empty for any other number.
QString NombreCarpetaPredeterminada(int numero);

}  // namespace pim
