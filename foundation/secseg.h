// The two access tables of the client database.
//
// SecSeg: one row per client (Empresa, Delegacion) and, sector by sector from
// slot 0, SGDss (Text, the sector's manager) followed for each tab of the
// sector by SPGsstt (Text, the tab's collaborator) and SPPsstt (Byte, the
// level granted: 0 none, 1 read, 2 write); ss and tt are two-digit slot
// numbers, "?" stands for nobody. The column numbers follow the profile's
// sector and tab slots, so removing a sector or tab renumbers the columns.
//
// SegColaboradores: per manager, the collaborator templates copied into
// SecSeg when a manager takes a client's sector: Gestor, NbTabla,
// Colaborador (Text) and Permiso (Byte), at most one row per (Gestor,
// NbTabla, Colaborador).
//
// All three routines work on app().BaseDatos and read the profile
// app().Perfil; the table definitions are built in app().TablaAux and
// app().CampoAux. Tables get no index and no key; Text fields take the
// engine's default size.
#pragma once

#include <QString>
#include <QtGlobal>

namespace foundation {

struct Perfil;

// SecSeg's column names: SGDss, SPGsstt, SPPsstt with two-digit numbers.
QString ColumnaSGD(int sector);
QString ColumnaSPG(int sector, int tab);
QString ColumnaSPP(int sector, int tab);
// A sector's tab count, item 3 of its descriptor, taken as a number (a text
// that is no number counts as 0) and kept within 0..16; an unreadable
// descriptor or a sector outside 0..10 counts as one without tabs.
int ApartadosDelSector(const Perfil& perfil, int sector);
// The profile's sectors in use, NumSectores kept within 0..11.
int SectoresEnUso(const Perfil& perfil);

// Creates SecSeg from the profile's sectors (slots 0 .. NumSectores - 1) and
// their tabs (item 3 of each DefSectores entry) when the table is missing;
// an existing table is left exactly as it is, columns and rows. With conFilas
// non-zero every client of Clientes then gets one row ("?" for every manager,
// 0 for every level), two clients with the same key two rows. Errors are
// ignored: a failing step leaves the table as far as it got; rows are added
// only to a table this call created. Nothing is shown.
void CrearSecSeg(int conFilas);

// Removes from SecSeg the access columns of sector app().SectorActual
// (esSector non-zero) or of its tab app().ApartadoActual (esSector zero),
// and renames the columns of the later sectors or tabs one slot down. Call
// it while the profile still describes the sectors and tabs as they were
// before the removal. A sector's tab count is item 3 of its descriptor (an
// empty item, as for a free slot "255", is 0); in tab mode a sector whose
// item 3 is "0" is left alone. The first failure ends the routine and is
// raised (3265 for a column the table lacks, 9 for a SectorActual outside
// 0..10, 3211 while a recordset is open on SecSeg); what was done before it
// stays done.
void AjustarSecSeg(int esSector);

// Makes sure SegColaboradores exists, then:
//   1  nothing more
//   2  deletes every row of manager gestor
//   3  deletes every row of collaborator colaborador
//   4  writes the template entry (gestor, nbTabla, colaborador) with permiso:
//      updates the row that exists, or adds it
//   5  deletes every row of tab table nbTabla
//   any other operation: nothing more.
// Values are compared exactly (without regard to case, as the database
// compares texts) and passed as parameters, so names with quotes or pattern
// characters select only themselves. Errors are ignored.
void PermisosColaborador(quint8 operacion, const QString& gestor, const QString& nbTabla,
                         const QString& colaborador, quint8 permiso);

}  // namespace foundation
