// One manager's calendar: the appointments and tasks the system writes, kept
// as VEVENT and VTODO components of one iCalendar file that the desktop's
// calendar programs open and subscribe to.
//
// Items carry the system's two markers in properties of their own
// (X-VELNARIS-REGISTRO for the record marker, X-VELNARIS-CLIENTE for the
// client marker); every other component of the file (events the user made in
// another program, time zones) is kept as it is.
//
// Guarantees:
//  - Every change (Save, Delete, Escribir, WriteAll, Cambiar, Depurar) is
//    one short step under the store's lock (an advisory lock of
//    "<file>.lock", which ends with its holder, never by age): the file is
//    read as it is then, changed and written whole under a temporary name
//    that is swapped with the file in one atomic step. A calendar program
//    does not take the lock: when the file swapped out is not the one read
//    (the program saved meanwhile, by replacing the file or writing it in
//    place), its save is merged (what it added, changed or removed, with
//    this change on top) and written again. So what another program or
//    workstation wrote is never lost, and a failed write (a full disk, a
//    read-only folder or file) leaves the old file as it was. A save the
//    other program makes after the swap goes into the new file. Each file
//    written carries an identity of its own (X-VELNARIS-ESCRITURA): a save
//    the other program made on top of a file that stood for a moment only
//    (written on its previous save, before the merge) is known by it when
//    it is next read, or at once by the watch of the file (watch.h), and
//    gets back what the merge added; the memory of those files is kept
//    beside the calendar too ("<file>.placed"), so the next read in any
//    process does so after the one that wrote them ended or was killed.
//  - A store folder that is gone is not made again: every change raises 76
//    and writes nothing.
//  - A change waits for another holder of the lock at most the wait set by
//    setEspera, running its callback between tries (a window stays alive),
//    then raises 70. With that callback set, the file work (reading and
//    parsing the file, writing it, the merges) runs on a thread of its own
//    while the calling thread runs the callback every few milliseconds, so
//    the window never stops for the file's sake; a change of the same file
//    asked for meanwhile in this process (from a turn of the window) is
//    refused at once with 70, since it would wait for a lock let go only
//    after it. Nothing else outside this class runs while the lock is held
//    except a change's own callback (Escribir, Cambiar), on the calling
//    thread, which must not read the database or yield. A kill at any
//    moment leaves the file whole (the swap is one step) and the lock free.
//  - A file that is not a calendar, or that the reader finds faults in, is
//    never written: every call raises 429 (the calendar cannot be started)
//    and the file stays as it was. A missing file is an empty calendar,
//    created by the first Save.
//  - The two markers are written as text values (commas, semicolons and
//    backslashes escaped), so every reader gets the same text. The file
//    cannot carry every text: a marker is kept as TextoGuardado gives it,
//    and markers are found and compared in that form.
//  - Times are written in UTC and read back in local time, to the second.
//
// Errors: 429 the calendar cannot be opened or read (damaged file, folder
// that cannot be read); 76 the calendar's folder is gone; 53 an attachment's source file is missing;
// 61 the disk is full; 70 the lock stayed with another holder for the whole
// wait; 75 the calendar or an attachment cannot be written (a read-only
// file or folder). Each comes with a Spanish description naming the file.
#pragma once

#include "platform/base/date.h"
#include "platform/pim/items.h"
#include "platform/pim/testpoints.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <optional>

namespace pim {

// The merge a change makes when another program saved the calendar while
// the change was being written, on calendar texts (tests drive it): suyo is
// the other program's save, made on the file of ours base; nuestro is this
// program's calendar; propios, the uids of the items this change wrote or
// removed, which stay as it leaves them. What the other program added,
// changed or removed since base is taken as it left it; an item of
// nuestro that base did not hold is kept, whether or not the save holds it.
// Items are compared by what decides them (for this program's items, the
// markers and the values it writes; for any other, everything they hold, in
// any order), never by their text. Answers the merged calendar's text; 429
// when a text is no calendar.
QByteArray Fusionar(const QByteArray& nuestro, const QByteArray& base, const QByteArray& suyo,
                    const QStringList& propios);

class Calendario {
public:
  // The calendar of that host file; nombre is the name a new file shows in
  // calendar programs. Nothing is read yet.
  explicit Calendario(QString archivo, QString nombre = QString());
  ~Calendario();
  Calendario(const Calendario&) = delete;
  Calendario& operator=(const Calendario&) = delete;

  const QString& archivo() const { return archivo_; }

  // How long a change waits for another holder of the lock (10 seconds
  // unless set), and what runs between its tries and while the file work
  // runs apart (nothing: the work is done in line, the thread sleeps between
  // tries); a window passes one that runs its event loop.
  void setEspera(int maxMs, std::function<void()> mientras);
  int esperaMaxMs() const { return esperaMaxMs_; }
  const std::function<void()>& mientrasEspera() const { return mientrasEspera_; }

  // Reads the file (a missing one is empty); 429 as above. Every call below
  // does this first, so it is the probe of a calendar.
  void Abrir();

  // The items of one class in the file, in file order.
  QList<Elemento> Items(Clase clase);
  int Count(Clase clase);
  // The items of that class whose marker equals valor character for
  // character, in file order (the first is the one a find gives, the others
  // what find-next gives in turn).
  QList<Elemento> Find(Clase clase, Marca marca, const QString& valor);

  // A new item of that class with a fresh uid; not in the file until saved.
  Elemento CreateItem(Clase clase) const;
  // Writes the item: replaces the component of its uid, or adds one.
  void Save(const Elemento& elemento);
  // Removes the item of that uid and its attachments' copies; an item no
  // longer in the file is no error.
  void Delete(const Elemento& elemento);

  // One step under the file's lock, on the file as it is then: the first
  // item of that class whose marker equals valor (a new one when there is
  // none) is given to rellenar and saved as rellenar leaves it, so that any
  // number of processes writing the item of one marker at once leave one
  // item. rellenar must not change the file itself (AddAttachment is fine).
  // Answers the item as saved.
  Elemento Escribir(Clase clase, Marca marca, const QString& valor, const std::function<void(Elemento&)>& rellenar);

  // Escribir for many items in one step, and one write of the file: each
  // item is given to its rellenar in turn, on the file as the earlier ones
  // left it (a later write of a marker finds the item an earlier one made).
  // A periodic run writes all its items this way, so that it replaces the
  // file once, not once per entry. Answers the items as saved, in order.
  struct ItemWrite {
    Clase clase;
    Marca marca;
    QString valor;
    std::function<void(Elemento&)> rellenar;
    // What rellenar is given of the item found: everything it holds, or,
    // for a writer that sets every other value itself, its uid and
    // attachments alone (the rest of the old item is not read).
    bool soloUidYAdjuntos = false;
  };
  QList<Elemento> WriteAll(const QList<ItemWrite>& escrituras);
  // A clean-up (Depurar) done with a run's WriteAll, so that the file is
  // replaced once for both: LeerParaDepurar reads the file as it is (the
  // first half of Depurar: its markers and what each item holds, without
  // the lock); WriteAll with it asks vigente about those markers, with the
  // store free, then writes the items and removes the items refused in the
  // one step under the lock, on the file as it is then and as the items
  // left it (an item added or changed since the read is kept). Without
  // items, Depurar's second half alone.
  struct Depuracion;
  std::shared_ptr<Depuracion> LeerParaDepurar();
  QList<Elemento> WriteAll(const QList<ItemWrite>& escrituras, Depuracion* depuracion,
                           const std::function<bool(const QString& marca)>& vigente);

  // What Cambiar does with the item.
  enum class Accion { Nada, Guardar, Borrar };
  // One step under the lock, on the file as it is then: the item of that
  // uid (when it is still there) is given to cambio, and saved or deleted as
  // cambio answers. Answers whether the item was there.
  bool Cambiar(Clase clase, const QString& uid, const std::function<Accion(Elemento&)>& cambio);

  // Removes every item (of either class) whose record marker vigente
  // refuses, and every later item of a marker already kept, with their
  // attachments' copies. vigente is asked first, without the lock (it may
  // read a database for a long time), about the markers of the file as it
  // was then; the removal is then one step under the lock on the file as it
  // is, and an item added or changed since vigente was asked is kept (the
  // next clearing decides on it). Items without a record marker (made by
  // the user in another program) are never touched. A file found to be a
  // save another program made on an older file of ours (one that stood for
  // a moment during a change) and lacks what the last file of ours held is
  // written back with it, even when nothing is removed. Answers how many
  // were removed.
  int Depurar(const std::function<bool(const QString& marca)>& vigente);

  // What the watch of the file (platform/pim/watch.h) does when the file
  // changed: when it is now a save another program made on a file of ours
  // older than the last one this process put in place, and laying that last
  // one on it brings back what the save lacks (an item that older file
  // never held, a later write of ours), the calendar is written again with
  // it, as a change is (the lock, the swap and its merges). Anything else
  // (our own file, a save made on our last file, a file of another
  // process's or program's) is left untouched. Answers whether it wrote;
  // nullopt when a change of this process is writing the file now (the
  // file is to be looked at again once it is done). Raises as a change
  // does.
  std::optional<bool> Reparar();

  // Copies the file at origen (host path) into the calendar's folder of
  // attachments and adds it to the item by that name (saved with the item).
  // An attachment of the same name whose copy has the same file name is
  // kept as it is (added once, however often the item is written again);
  // one of the same name from another file is replaced. Only the calendar's
  // own copies are ever removed or written: a path an item names outside the
  // calendar's folder of attachments (the file is outside input; its links
  // and ".." resolved) is left alone. 53 when origen is no file, 75 when
  // the copy's name is taken by what is not the calendar's; a copy that
  // fails (61 a full disk) leaves nothing under that name, a kill likewise.
  void AddAttachment(Elemento& elemento, const QString& origen, const QString& nombre);

  // Whether that host path lies, resolved, inside the calendar's folder of
  // attachments (the only files the calendar removes). The folder is the
  // real "<manager>.adjuntos" beside the file: when it is itself a link to
  // another folder, nothing there is the calendar's own.
  bool Propio(const QString& ruta) const;

private:
  struct Leido;
  // The clean-up's halves: the database asked (preguntar), the items of a
  // tree it removes (decidir; quitarSobrantes removes them), and Depurar's
  // own step once the file was read.
  void preguntar(Depuracion& d, const std::function<bool(const QString& marca)>& vigente);
  static void decidir(Depuracion& d, Leido& l);
  static void quitarSobrantes(Depuracion& d, Leido& l);
  int depurar(Depuracion& d, const std::function<bool(const QString& marca)>& vigente);
  // The file as the last calendar of this process that ended left it read,
  // by calendar file: the next one takes it while the file is unchanged.
  struct Dejados;
  static Dejados& dejados();
  void quitarArchivo(const QString& ruta) const;
  void quitarCarpeta(const QString& ruta) const;
  // The file as it is now, parsed (kept while the file does not change).
  Leido& leer();
  // A file another program saved with one of its own events or tasks
  // changed and every other byte as l's tree was read from: that item
  // alone parsed and put in its old component's place, l then the new
  // bytes' tree. False, l untouched, for any other change.
  static bool tomarCambioAjeno(Leido& l, const QByteArray& bytes);
  // One change under the lock: cambio changes the tree read and answers
  // whether there is anything to write; started again on the new file when
  // the file moved before the write. Answers whether it wrote.
  bool cambiar(Paso paso, const std::function<bool(Leido& leido)>& cambio);
  // Lays the saves of another program an ended change took out of the
  // file's place (and never merged back) on the tree read.
  void devolver(Leido& l, const QList<QByteArray>& sacados);
  // Runs trabajo (the file's reading and writing, the merges) on a thread
  // of its own while this one runs the wait's callback every few
  // milliseconds; in line when there is none.
  // With paso, the work reports Momento::Aparte as it starts.
  void aparte(const std::function<void()>& trabajo, std::optional<Paso> paso = std::nullopt);
  QString archivo_;
  QString nombre_;
  int esperaMaxMs_ = 10000;
  std::function<void()> mientrasEspera_;
  std::unique_ptr<Leido> leido_;
};

}  // namespace pim
