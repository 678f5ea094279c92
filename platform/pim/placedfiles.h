// The files put in a calendar's place, remembered so that a save another
// program made on one of them is merged on what that file held.
//
// Every file this program writes carries an identity of its own in the
// calendar's properties (calendar programs keep properties they do not
// know), and the last files put in the calendar's place are remembered:
// their identity, their stamp there and the fingerprints of their items as
// written. A save another program makes on one of them names it by the
// identity it kept, and is merged on what that file held; the newest is kept
// whole too, for a save that lacks what it holds.
//
// The memory lives beside the calendar too ("<file>.placed", written whole
// under the store's lock before each file takes the calendar's place), so a
// process that starts later, on this workstation or another, knows the files
// an ended one put in place: a save made on one of them after that process
// ended (or was killed between its rounds) still gets back what the newest
// held. A memory file that cannot be read is no memory; the calendar stays
// the judge of what it holds.
//
// Guarantees: the memory is shared by every calendar of the process and
// safe from any thread; it keeps the last files of each calendar, enough for
// the rounds of the longest change and the changes after it.
#pragma once

#include "platform/files/fileops.h"
#include "platform/pim/calendarfile.h"
#include "platform/pim/merge.h"

#include <optional>

namespace pim::detail {

// The calendar property a file's identity is written in.
constexpr const char* kEscritura = "X-VELNARIS-ESCRITURA";

struct Puesto {
  QString id;
  files::FileStamp firma;
  Huellas huellas;
  // Its fingerprints as they differ from the next file's, once there is
  // one: what the memory beside the calendar keeps of it.
  QByteArray diferencia = {};
};

// The file beside the calendar that keeps its memory.
QString archivoPuestos(const QString& archivo);
// Remembers a file of ours about to take the calendar's place, with its
// identity, the fingerprints of its items and its content, here and beside
// the calendar (under the store's lock). Raises as a write of the store does.
void anunciarPuesto(const QString& archivo, const QString& id, const Huellas& huellas, const QByteArray& bytes);
// The file of that identity took the calendar's place with that stamp.
void anotarPuesto(const QString& archivo, const QString& id, const files::FileStamp& firma);
// The file of that identity never took the calendar's place (its write was
// refused): forgotten, so no later read lays it on the calendar.
void olvidarPuesto(const QString& archivo, const QString& id);
// The fingerprints of the file of ours of that identity, when it is
// remembered.
std::optional<Huellas> huellasPuestas(const QString& archivo, const QString& id);
// The last file of ours put in the calendar's place.
std::optional<Puesto> ultimoPuesto(const QString& archivo);
// Whether a file of ours of that identity (empty: none) is taken as it is
// by reparar: it names no file put in place but the newest, so nothing is
// laid on it.
bool comoEsta(const QString& archivo, const QString& id);
// A file read whole (suyo) as this process's calendar stands: when it is a
// save another program made on a file of ours older than the one last put
// in place (that file stood for a moment only, before a
// merge took its place, or the save was long under way), the newest file's
// content is laid on it as a merge would have. Answers it with its
// fingerprints when they are known without working them out.
Componente reparar(const QString& archivo, Componente suyo, const Firma& firma, std::optional<Huellas>& huellas,
                   bool& reparado);
// The saves of another program a change took out of the calendar's place
// and has not yet put back by a merge written in place: until then they
// live nowhere else. Kept beside the calendar ("<file>.taken", written
// whole and flushed, under the store's lock), so a change killed between
// the swap and its merge round leaves them for the next change of any
// process to merge back; forgotten once a merge that holds them is in
// place. A file of them that cannot be read holds none.
QString archivoSacados(const QString& archivo);
// Raises as a write of the store does.
void guardarSacados(const QString& archivo, const QList<QByteArray>& sacados);
QList<QByteArray> sacadosGuardados(const QString& archivo);
void olvidarSacados(const QString& archivo);
// Gives the tree that identity (in place of any it held).
void ponerEscritura(icalcomponent* raiz, const QString& id);

}  // namespace pim::detail
