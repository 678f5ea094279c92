// The field customisation commands: a field deleted with its column, and
// the designer's commands (new field, field and group properties), which
// open the field designer through its slot.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/entrystore.h"
#include "clientwindow/vcliente.h"

#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "security/programa.h"

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

}  // namespace

// DELETE: the selected row's field and its column go, through the field
// deletion job (entrystore.h), which closes the sets on its table for the
// drop and opens RsClientes again on the same rows and client.
void VCliente::BorrarCampo() {
  foundation::AppState& s = st();
  if (!s.ModoPersonalizar) return;
  ui::Grid& grid = *GridActivo;
  const int fila = grid.SelectedRow();
  if (fila < 1 || fila > grid.Rows()) return;
  const QString lwite = grid.CellText(fila, NumColLWite);
  if (lwite.isEmpty() || numero(readItem(lwite, 1)) > 0) return;
  if (!security::ComprobarDerecho(security::PuedeCambiarEsquema())) return;
  const bool conColumna = readItem(lwite, 9) != QLatin1String("31");
  if (conColumna &&
      ui::MsgBox(QString::fromUtf8("¿Quiere borrar el campo seleccionado y todo su contenido en la Base de Datos?"),
                 ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return;
  Info.setTag(Info.Text());
  Info.setText(QStringLiteral("-- Borrando campo y datos del campo --"));
  Info.setValue(10);
  base::ErrorTrap trap;
  // The entry shown in G2 is a set on the column's table: closed for it.
  if (conColumna && RsSegmento.isOpen()) trap.run([&] { RsSegmento.Close(); });
  const StoreResult r = FieldDeletion(lwite).run([this](int v) { Info.setValue(v); });
  if (!r.ok() && !r.message.isEmpty()) ui::MsgBox(r.message);
  trap.run([this] { RefreshF5(); });
  Info.setValue(0);
  Info.setText(Info.Tag());
}

// The field designer on the selected row: its descriptor as it stands, or,
// for a new field, with the caption emptied so that the designer places a
// new field in that row's group, table and place.
void VCliente::DisenarCampo(bool nuevo) {
  const auto& abrir = foundation::windowTable().NCampo;
  if (!abrir || !st().ModoPersonalizar) return;
  ui::Grid& grid = *GridActivo;
  const int fila = grid.SelectedRow();
  if (fila < 1 || fila > grid.Rows()) return;
  QString lwite = grid.CellText(fila, NumColLWite);
  if (lwite.isEmpty()) return;
  base::ErrorTrap trap;
  if (nuevo && !trap.run([&] { lwite = foundation::CambiarDato(lwite, 12, QString()); })) return;
  foundation::AperturaCampo a = aperturaDisenador();
  a.lwDat = lwite;
  abrir(a);
}

// The field designer on the tree's selected group, with its name and
// visible flag shown.
void VCliente::DisenarGrupo() {
  const auto& abrir = foundation::windowTable().NCampo;
  if (!abrir || !st().ModoPersonalizar) return;
  const ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull() || !nodo.Parent().isNull() || nodo.Tag().isEmpty()) return;
  foundation::AperturaCampo a = aperturaDisenador();
  a.segmento = true;
  a.lwDat = nodo.Tag();
  a.nombre = readItem(a.lwDat, 5);
  a.visible = numero(readItem(a.lwDat, 2)) != 0;
  abrir(a);
}

foundation::AperturaCampo VCliente::aperturaDisenador() {
  foundation::AperturaCampo a;
  a.AjustePosiciones = [this](const QString& d, bool borrar, bool segmento) { AjustePosiciones(d, borrar, segmento); };
  a.CerrarConjuntos = [this] {
    base::ErrorTrap trap;
    if (RsSegmento.isOpen()) trap.run([&] { RsSegmento.Close(); });
  };
  a.RefreshF5 = [this] { RefreshF5(); };
  return a;
}

}  // namespace clientwindow
