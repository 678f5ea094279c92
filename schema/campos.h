// The link between the live profile and the tables of the client database:
// whether the profile still refers to a table or field (DBExistInLwite), and
// making sure a table and one of its fields exist with the data type the
// profile's control type asks for (CheckTablaCampo). Plus the small helpers
// every step of the schema job shares: descriptor numbers, the row-progress
// text, name comparison and batched writes.
//
// Table and field names are compared without regard to case throughout, as
// the database engine compares them: a field stored as "email1" is the field
// the profile calls "EMail1".
#pragma once

#include "foundation/perfil.h"
#include "platform/db/transaction.h"
#include "platform/db/types.h"

#include <QString>
#include <QtGlobal>
#include <optional>

namespace db {
class Database;
}

namespace schema {

struct Trabajo;


// Field type the schema job gives a profile field of control type ctrol:
// 0 and 6 Date, 2 Memo, 5 Currency, 4 Byte, every other code Text.
db::DataType TipoCampoControl(quint8 ctrol);

// True when the live profile (app().Perfil) refers to the table StrTabla, or,
// with StrCampo not empty, to that field of it: through a field descriptor
// (items 11 and 10), through a column of a tab on that table (tab item 2,
// column item 2), or to the table as a whole through a field's lookup source
// (item 8) or a drop-down list column's source (kind "2": parameters item 3,
// kind "1": parameters item 5), in which case every field of it counts as
// referred to. Free slots ("255") never match. Names compare without regard
// to case. An empty StrTabla answers false. A lookup source without "-"
// names its table with the whole text. A descriptor that cannot be read
// (longer than a descriptor may be) answers true: nothing is taken for
// unused because of it. Reads only the profile; never raises.
bool DBExistInLwite(const QString& StrTabla, const QString& StrCampo);
// The same question asked of another profile than the live one.
bool DBExistInLwite(const foundation::Perfil& perfil, const QString& StrTabla, const QString& StrCampo);

// What CheckTablaCampo leaves for a caller that reports failures itself.
struct DetalleCampo {
  bool avisado = false;  // the routine showed its own message box
  QString error;         // the description of the failure that decided the answer
  // A field of another type could not be replaced and kept its type and
  // values; with a detail given, the routine shows no box for it.
  bool tipoConservado = false;
};

// Makes sure table StrTabla holds field StrCampo with the type
// TipoCampoControl(Ctrol). TipoTabla is the table class ("20" tab table, "21"
// lookup list, "22" relation source, "1", "2", "3", "8" client detail tables,
// "0", "4", "5", "7" client fields, anything else: no class texts):
//   - a missing table is created with StrCampo (then Empresa and Delegacion
//     for the classes 1, 2, 3, 8, 20 and 22) and registered in
//     InventarioTablas with the class's texts and Tipo;
//   - an existing table of the classes 1, 2, 3, 8, 20 and 22 gains Empresa
//     and Delegacion when it lacks them;
//   - a missing field is added (after error 3211 the database is reopened
//     from RutaBase and the addition tried once more);
//   - a field of another type is replaced by one of the mapped type that
//     carries every value over, converted ("?" and blank texts become Null
//     in Date, number and Byte fields, True becomes 1 in a Byte field). The
//     replacement is all or nothing: when a value does not convert, or a step
//     of it fails, the table keeps its old field with all its values (the
//     error then names the first row's key and value and how many rows did
//     not convert; with a detail given, no box is shown for it).
// Answers true when the table holds the field with the mapped type at the
// end. A field that cannot be added or replaced in an existing table shows
// "No es posible crear un campo indicado: " + StrCampo + "  Err: " + the
// error's description in an OK box without title of its own, once per call.
// An empty StrTabla, or a missing table with an empty StrCampo, answers false
// and changes nothing. Errors are not raised.
bool CheckTablaCampo(const QString& StrTabla, const QString& StrCampo, quint8 Ctrol, const QString& TipoTabla,
                     DetalleCampo* detalle = nullptr);

// The message CheckTablaCampo shows for a field it cannot create.
QString TextoCampoNoCreado(const QString& campo, const QString& error);

// ---- Helpers shared by the steps of the schema job.

// The numeric value (Val) of item n of a descriptor; 0 when the item is empty
// or the descriptor cannot be read.
int NumeroItem(const QString& descriptor, int n);
// Item n of a descriptor, "" when it cannot be read.
QString Item(const QString& descriptor, int n);
// Tabs of profile sector s (item 3 of DefSectores(s)), limited to the tab
// slots; 0 for a slot outside 0..10.
int ApartadosDeSector(int s);
// Columns of tab t of sector s (item 3 of DefApartados(s, t)), limited to the
// column slots.
int ColumnasDeApartado(int s, int t);
// Splits a lookup source "Tabla-Campo" at its first "-"; without "-" the
// whole text is the table and the field is empty.
void PartirOrigen(const QString& origen, QString& tabla, QString& campo);
// Names of tables and fields are equal without regard to case.
bool MismoNombre(const QString& a, const QString& b);
// The row-progress text: tag, " (", the percentage rounded and written with
// at least two digits, "%)".
QString TextoPorcentaje(const QString& tag, double porcentaje);

// Where a walk over a recordset stands, in percent of its rows, as the
// recordset's PercentPosition answers it, without asking the recordset: a
// set that reads its rows in pages would count the rows it has not reached
// again at every page, so the whole walk would cost a count per page. The
// rows are counted once, before the walk (after MoveLast the count is
// exact); the walk says each move and each row it deletes, which leaves the
// count and the positions after it, as it leaves the recordset's.
class WalkProgress {
public:
  explicit WalkProgress(long rows) : rows_(rows) {}
  // 0 for the first row, and for a set without rows.
  double percent() const {
    const long n = rows_ - deleted_, p = position_ - deleted_;
    return n <= 0 || p < 0 ? 0 : double(p) * 100.0 / double(n);
  }
  void moved() { ++position_; }
  void deleted() { ++deleted_; }

private:
  long rows_;
  long position_ = 0;
  long deleted_ = 0;
};

// Groups the row writes of a long walk into transactions of a few hundred
// rows, so that a repair of many rows does not wait for the disk once per
// row, while other workstations still get the file between groups. The first
// write of a group begins it; the destructor commits what is pending. Given
// the job, a group whose commit stopped the job (Trabajo::stopped) begins no
// other: the walk's next row is refused at once and the walk ends there; and
// each commit waits for the disk on a thread of its own while the job's
// window gets its turns (db::Database::CommitTransBeside), the group's pages
// kept in memory until then (db::Database::SetPagesBeforeSpill).
class LoteEscritura {
public:
  explicit LoteEscritura(db::Database& base, Trabajo* trabajo = nullptr, int filasPorLote = 500);
  ~LoteEscritura();
  LoteEscritura(const LoteEscritura&) = delete;
  LoteEscritura& operator=(const LoteEscritura&) = delete;
  // Call before changing a row; commits the group when it is full.
  void antesDeEscribir();
  void terminar();

private:
  db::Database& base_;
  Trabajo* trabajo_;
  int filasPorLote_;
  int filas_ = 0;
  std::optional<db::TransactionGuard> lote_;
};

}  // namespace schema
