// The data work of the column designer's accept (NColumna), without a
// window: what the dialog decided, once it has checked everything and asked
// what it asks, becomes the tab's table and the profile's descriptors
// together.
//
// The schema work (a new column's field filled with its first value, a
// retyped field keeping what the new type holds, a new list table, a code
// prefix reserved in Alfanumericos) and the column's descriptors run in one
// transaction that commits only once the profile is saved
// (foundation::CambiarTablasYPerfil): whole or nothing whenever the program
// stops. Before a schema change the tab's cursors close and the database is
// opened again (a table held by a cursor cannot change), the current client
// found again on the new connection. On a failure the tab's descriptors in
// the profile in memory are as they were and the result says why; the caller
// then puts back its own copies and tells the user.
#pragma once

#include "designer/aceptacion.h"

#include <QString>
#include <functional>
#include <vector>

namespace designer {

struct ColumnAcceptInput {
  int sector = 0, tab = 0, column = 0;
  bool isNew = false;   // a new column: its field is added to the table
  bool retype = false;  // an existing column whose field changes type
  quint8 type = 0;      // the column's type code
  // The column's parameters; with newCodePrefix a free two-letter prefix is
  // reserved and put into them (item_numero::Prefijo) inside the transaction.
  QString params;
  bool newCodePrefix = false;
  QString title;         // item_nombres::Titulo
  QString field;         // the field: a new one's free name, or the column's own
  QString initialValue;  // what a new column's field holds in every row
  QString width;         // item_disposicion::Ancho; "0" hides the column
  bool expand = false;   // item_disposicion::Ampliar
  // Other columns of a products catalogue whose parameters and layout follow
  // this one's.
  struct Sibling {
    int column;
    QString params, layout;
  };
  std::vector<Sibling> siblings{};
  // A list column whose page asks for a new value table: its description
  // and short name for InventarioTablas ("?" when the user gave none).
  bool newListTable = false;
  QString listDescription{}, listShortName{};
};

struct ColumnAcceptResult : AcceptResult {
  // The tab's cursors were closed for a schema change: the caller opens the
  // tab again (foundation::AbrirApartado), stored or not.
  bool schemaChanged = false;
};

class ColumnAccept : public DesignerAccept<ColumnAcceptInput> {
public:
  using DesignerAccept::DesignerAccept;

  // Does the work; progress, when given, receives the progress bar's value
  // at the transaction's steps (70 with the descriptors, 80 at its end).
  ColumnAcceptResult run(const std::function<void(int)>& progress = {});

  // The next free two-letter code prefix of Alfanumericos ("AA" for an empty
  // table, else the first of A..Z followed by B..Z not stored), "" when all
  // 651 are taken.
  static QString freeCodePrefix();
  // Reserves and answers the next free prefix; "" when all are taken
  // (nothing is added then).
  static QString reserveCodePrefix();

private:
  void createListTable();
};

}  // namespace designer
