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

// Whether the store can be used: its folder exists and can be written. It
// only looks: a folder that is gone (its file system unmounted, removed by
// hand) is not made again, since a calendar written there would be one
// nobody reads, and raises 76 with the Spanish text naming the folder. The
// preferences' check before the periodic run is switched on.
bool AlmacenDisponible();
// Raises 76 as above when the store folder is gone; makes nothing.
void ComprobarCarpetaAlmacen();
// Makes the store folder when it is missing and is the program's own, the
// default one in the user's data folder (as on a first switch-on); a folder
// that VELNARIS_CALENDARIO names is someone's setting, never made here.
// Answers whether the folder is there afterwards.
bool CrearAlmacenPropio();

// The name shown for a default folder ("Calendario", "Contactos", "Tareas");
// empty for any other number.
QString NombreCarpetaPredeterminada(int numero);

}  // namespace pim
