// The field customisation commands: a field deleted with its column, and
// the designer's commands (new field, field and group properties), which
// open the field designer through its slot.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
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

// DELETE: the selected row's field and its column go. The column is dropped
// on the open database: the sets on its table are closed for the drop and
// RsClientes is opened again on the same rows and client.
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
  const QString tabla = readItem(lwite, 11), campo = readItem(lwite, 10);
  const QString E = EmpresaActual(), D = DelegacionActual();
  const QString origen = s.RsClientes.isOpen() ? s.RsClientes.Name() : QString();
  const bool deClientes = conColumna && tabla.compare(QStringLiteral("Clientes"), Qt::CaseInsensitive) == 0;
  if (conColumna) {
    Info.setValue(30);
    for (db::Recordset* rs : {&RsSegmento, &s.RsAux})
      if (rs->isOpen()) trap.run([&] { rs->Close(); });
    if (deClientes && s.RsClientes.isOpen()) trap.run([&] { s.RsClientes.Close(); });
    Info.setValue(50);
  }
  // The column and the profile go together: both or neither, whenever the
  // program stops.
  trap.clear();
  const bool borrado = trap.run([&] {
    foundation::CambiarTablasYPerfil([&] {
      if (conColumna) s.BaseDatos.TableDefs()[tabla].Fields().Delete(campo);
      AjustePosiciones(lwite, true, false);
    });
  });
  if (conColumna) {
    Info.setValue(70);
    if (deClientes) {
      // The client list keeps its rows; the current client stays current.
      trap.run([&] {
        const bool conParametros = origen.contains(QLatin1Char('?'));
        s.RsClientes = !origen.isEmpty() && !conParametros
                           ? s.BaseDatos.OpenRecordset(origen, db::dbOpenDynaset)
                           : s.BaseDatos.OpenRecordset(
                                 QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                                 db::dbOpenDynaset, {base::Variant(E), base::Variant(D)});
        s.RsClientes.FindFirst(QStringLiteral("[Empresa] = ? AND [Delegacion] = ?"),
                               {base::Variant(E), base::Variant(D)});
      });
    }
  }
  if (!borrado || (conColumna && ColumnaExiste(tabla, campo))) {
    // Another workstation's colliding change has been told already.
    if (!s.PerfilEnConflicto)
      ui::MsgBox(QStringLiteral("No fue posible borrar el campo,asegurese que nadie este trabajando con La Velnaris"));
    trap.run([this] { RefreshF5(); });
    Info.setValue(0);
    Info.setText(Info.Tag());
    return;
  }
  Info.setValue(100);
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
