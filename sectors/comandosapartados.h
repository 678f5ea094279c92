// Shaping the sectors and tabs from the tree T2 in customisation mode: the
// tree's pop-up "ADAPTARSECPEST" and its four commands. The commands work on
// app().SectorActual and app().ApartadoActual as the right click left them;
// the entry's Tag says whether a command concerns the sector ("SEC") or one
// of its tabs ("PEST").
#pragma once

#include <QString>
#include <functional>

namespace ui {
class Node;
class ProgressBar;
}  // namespace ui

namespace sectors {

// The sector and tab properties dialog: CargaForm(SecOPestEs0, UnoNuevo)
// and shown modally (0: the current sector, 1: the current tab).
using DialogoNArbol = std::function<void(int SecOPestEs0, bool UnoNuevo)>;

// Prepares the pop-up for a right click on nodo, outside customisation mode
// changes nothing and answers false. Otherwise selects the node, makes its
// sector (and, for a tab node, its tab) current, with SectorActual 11 for a
// top-level node that names no sector ("Historial", or a sector whose name
// has blanks at its ends), sets the captions, Tags, visibility and enabled
// state of the four entries in the shared command store (the properties
// entry, which opens the dialog, enabled only while conDialogo) and answers
// true; the caller shows the pop-up.
bool PrepararMenuApartados(const ui::Node& nodo, bool conDialogo);

// "ANADIRSECPEST" / "ANADIRPEST": a new sector (tag other than "PEST"),
// refused at 10 sectors with "No es posible crear mas Secciones"; or a new
// tab of the current sector (tag "PEST"): nothing without sectors or with no
// current sector, refused at 15 tabs with "No es posible crear mas
// apartados". Otherwise the dialog for a new one.
void AnadirSectorApartado(const QString& tag, const DialogoNArbol& NArbol);

// "PROPIEDADESSECPEST": the dialog on the current sector (tag other than
// "PEST") or tab; nothing without sectors or with no current sector.
void PropiedadesSectorApartado(const QString& tag, const DialogoNArbol& NArbol);

// "BORRARSECPEST": after the question (OK and Cancel, "Aviso La Velnaris"),
// deletes the current tab (tag other than "SEC") or the current sector with
// all its tabs: each tab's table with its catalogue row and its collaborator
// rows, its access columns in SecSeg, its place in the profile. The tables
// and the profile change together (CambiarTablasYPerfil), so that a stop at
// any moment leaves both with the tab or sector or both without it; a table
// that cannot go (another workstation holds the database) or a profile that
// cannot be written deletes nothing, with "Error en Base de Datos.Compruebe
// que La Velnaris no este iniciado en otro Ordenador."; a tab without a
// table name deletes nothing, silently. The access rows and columns are passed
// over when they fail and named in one message at the end. InfoBar shows the
// progress and ends at 0. Answers whether anything was deleted (the caller
// then rebuilds the tree).
bool BorrarSectorApartado(const QString& tag, ui::ProgressBar& InfoBar);

}  // namespace sectors
