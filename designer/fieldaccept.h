// The data work of the field designer's accept (NCampo) for one field of the
// client card, without a window: once the dialog has checked the field and
// asked what it asks, the field's column (added, removed, or converted to
// the new type keeping what it can hold), the list table of a drop-down
// field, and the profile's descriptors change together.
//
// While the column changes, the sets of the program on the card's tables
// are closed (the database refuses to change a table with an open set) and
// opened again afterwards: RsClientes on the same rows and client, the
// client window's own through the opening's CerrarConjuntos. The column's
// work and the profile run in one transaction that commits only once the
// profile is saved (foundation::CambiarTablasYPerfil). On a failure the
// result says why; the caller puts the profile's field descriptors back from
// its copies and shows the card again.
#pragma once

#include "designer/aceptacion.h"
#include "foundation/windowtable.h"
#include "platform/db/types.h"

#include <QString>
#include <functional>

namespace designer {

// What a save does to the field's column.
enum class ColumnWork { None, Create, Remove, Convert };

struct FieldAcceptInput {
  int slot = 0;          // the DefCampos slot the field takes
  QString descriptor;    // the field's descriptor as the dialog made it
  QString previous;      // the descriptor it had when the dialog opened
  bool isNew = false;    // a new field (the client window renumbers the group's places)
  ColumnWork work = ColumnWork::None;
  QString table;         // the field's table (its descriptor's item Tabla)
  QString oldField;      // the column as it was (the previous descriptor's item Campo)
  db::DataType type = db::dbText;  // the column's type after the change
  // A drop-down field (type "32"): its list table and field, created when
  // newListTable, and their texts for InventarioTablas.
  bool list = false;
  bool newListTable = false;
  QString listTable, listField, listDescription, listShortName;
  // The client window's part: closing its sets, renumbering a group.
  const foundation::AperturaCampo* opening = nullptr;
};

struct FieldAcceptResult : AcceptResult {
  // Another field lost the main-search mark this one took.
  bool searchFieldChanged = false;
};

class FieldAccept : public DesignerAccept<FieldAcceptInput> {
public:
  using DesignerAccept::DesignerAccept;

  // Does the work; progress, when given, receives the progress bar's value
  // at its steps (30 once the sets are closed, 50, 70, 80 in the transaction).
  FieldAcceptResult run(const std::function<void(int)>& progress = {});

  // The type a column of the card's table has now.
  static db::DataType currentType(const QString& table, const QString& field);
  // How many stored values of the column a change to `type` would lose (for
  // a removal, type 0: every value that means something).
  static int lostValues(const QString& table, const QString& field, int type);
  // The captions that follow the field's (descriptor): the related-client
  // fields of Empresa and Delegacion, and the "other field" fields (type 31)
  // that show this one.
  static void renameFollowingCaptions(const QString& descriptor);
};

}  // namespace designer
