// The record grid fill: the current tab's records of the current client,
// one column per column of the tab and one row per record, newest Fecha
// first, each value shown by its column type.
//
// Layout after a fill: row 0 the bold captions; rows 1..N the N records of
// RsApartado in its order (the record of grid row r is found by re-running
// the query and moving r - 1 rows on from the first); max(11, N + 2) rows, so
// there is always an empty row after the last record; every column aligned
// left and centred vertically. A row holds a record exactly when its cell in
// column 0 has text.
//
// Shown by type: 0 dates (general date form; seconds 01 is the done marker:
// that cell grey and struck through, every cell to its right brown and
// struck through; an agenda date before now brown), 1 text, 2 memo and 4
// check box as pictures, 5 numbers with their code prefix and symbols, 6
// annual dates as day/month with the days to go, 30 lists (catalogue levels
// joined into the first level's cell), 255 documents as an icon by file type.
// Pictures are the main window's record-grid pictures (VPrincipal.IIcon).
#pragma once

#include "designer/entrysave.h"
#include "foundation/windowtable.h"

#include <QHash>
#include <QSet>
#include <QString>
#include <QtGlobal>
#include <optional>

class QDate;

namespace foundation {
struct Perfil;
}

namespace ui {
class Control;
class RecordGrid;
}

namespace sectors {

// Rebuilds RGrid from the column descriptors of tab (app().SectorActual,
// app().ApartadoActual) and from app().RsApartado, whose query it runs again
// (a caller that changes tab or client opens it first with AbrirApartado).
// At access level 0 (RGrid's Tag read as a number, see accesogrid.h) no
// record is listed: the header and ten empty rows show. Errors of the layout
// (a tab out of bounds) reach the caller; from the records on, a failing
// cell is left empty and the fill goes on. Afterwards RsApartado stands at
// its end and, when there were records, the current cell is the first empty
// row, last column. The column widths come from GridPaint (columnasgrid.h),
// with proportional columns sized against RGrid's window less the sector
// tree T2 (null: no tree beside the grid). Document paths are shown
// re-rooted as ControlDocumento says; those it says to store are written
// after the pass in one transaction (a failed write leaves that path as it
// was), and RsApartado is left at its end again.
void RellenarRGrid(ui::RecordGrid& RGrid, const ui::Control* T2 = nullptr);

// The widest text column c of tab (s, t) shows by its type, as RellenarRGrid
// writes it: a date with its time, an annual date with its days to come, a
// number with its code prefix or its decimals, its unit and the currency
// symbol `simbolo` when the column shows it; empty for the types whose
// cells wrap or show a picture.
QString TextoMasAncho(const foundation::Perfil& p, int s, int t, int c, const QString& simbolo);

// The client whose records the last fill of RGrid listed, as it was then:
// its key and its row in Clientes with that row's values. A row pasted into
// the grid goes to that client, found again by it (designer::FindClientNow),
// not to whatever client another workstation has since put on its row.
// Null before RGrid's first fill.
struct ClienteDelGrid {
  QString empresa, delegacion;
  designer::ClientSeen visto;
};
const ClienteDelGrid* ClienteMostrado(const ui::RecordGrid& RGrid);
// The same client as the record editor opened over RGrid takes it (none
// before the first fill).
std::optional<foundation::AperturaRegistro::Cliente> ShownClientForEditor(const ui::RecordGrid& RGrid);

// Where a stored document path is to be found now that the database may
// sit in another folder than the one it was stored from. A path below
// carpetaDocumentos, or one whose last five components would leave the root
// ("..", ".", an empty component, a drive), or with fewer components, is
// left as stored (such a path is refused when it is opened). A value
// without any "\" is no path: it becomes "?", and is stored so. Otherwise
// the path re-rooted is carpetaDocumentos followed by the stored path's last
// five components (client initial, company, sector, tab, file): it is shown
// and opened, and stored, only when the file is there; when it is not, the
// stored path stays as it is (a copied or renamed database whose documents
// stayed behind keeps pointing at them) and is the one opened when its file
// exists.
struct RutaDocumento {
  QString ruta;          // the path to show and open
  bool guardar = false;  // store ruta in place of the stored value
};
// Whether files exist, answered as files::fileExists answers, with each
// folder's names read once: a fill asks about many files of a few folders,
// and a name that is in no case in its folder is missing without another
// look at the disk. For the length of one fill (files made meanwhile by
// another program may be missed until the next one).
class FicherosPresentes {
public:
  bool existe(const QString& ruta);

private:
  struct Carpeta {
    bool leida = false;  // false: the folder could not be listed, ask the disk
    QSet<QString> nombres;  // case-folded
  };
  QHash<QString, Carpeta> carpetas_;
  // Each folder's key as written: a grid's paths share a few folders, and
  // folding a folder's name for each path cost more than the lookup.
  QHash<QString, QString> claves_;
};

RutaDocumento ReubicarDocumento(const QString& guardada, const QString& carpetaDocumentos,
                                FicherosPresentes* ficheros = nullptr);

// ReubicarDocumento for documents column Columna of the current record of
// RsApartado against app().CarpetaDocumentos; a column whose documents are
// not kept by the system (ParamColumnas item 1 = 0) is left as stored. Reads
// only: the fill stores what is to be stored after its pass, all of it in
// one transaction.
RutaDocumento ControlDocumento(quint8 Columna, FicherosPresentes* ficheros = nullptr);

// Days from hoy to the next (day, month) anniversary, 0 on the day itself;
// 29 February falls on 28 February in a common year.
int DiasHastaAniversario(const QDate& hoy, int mes, int dia);

}  // namespace sectors
