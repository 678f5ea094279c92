// The sector manager assignment window.
#include "security/fgestores.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/secseg.h"
#include "foundation/textosventanas.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/picture.h"
#include "resources/imagelists.h"
#include "security/plantillas.h"
#include "security/programa.h"

namespace security {

FGestores::FGestores() : ui::Form(QStringLiteral("FGestores")) {
  ComoVentanaDeSeguridad(*this, QStringLiteral("Asignar Gestores"), 5190, 3060);

  LInfo.Move(240, 180, 3840, 615);
  LInfo.setWordWrap(true);
  LInfo.setBackStyle(0);
  Image1.Move(4320, 120, 600, 600);
  Image1.setStretch(true);
  LSector.Move(240, 900, 4680, 255);
  LSector.setFontBold(true);
  LSector.setBackStyle(0);
  LGestor.Move(240, 1260, 900, 255);
  LGestor.setBackStyle(0);
  CManager.Move(1200, 1230, 3720, 315);
  CManager.setStyle(ui::vbComboDropdownList);
  BAceptar.Move(3585, 1740, 1335, 375);
  // Off until a manager is picked: CManager_Click enables it, so opening the window and pressing
  // the button cannot assign anything by accident.
  BAceptar.setEnabled(false);
  LnuevoGestor.Move(240, 2280, 4680, 255);
  LnuevoGestor.setCaption(QStringLiteral("Si no encuentra el Gestor correspondiente"));
  LnuevoGestor.setBackStyle(0);
  NGestor.Move(240, 2580, 1620, 255);
  NGestor.setFont(ui::Font{QStringLiteral("Verdana"), 8.25, false, false, true});
  NGestor.setForeColor(ui::vbBlue);
  NGestor.setBackStyle(0);
  NGestor.setMousePointer(ui::vbCustom);

  CManager.Click = [this] { CManager_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  NGestor.Click = [this] { NGestor_Click(); };
}

// An empty list returns before Clear, so the combo then keeps whatever entries it had.
void FGestores::llenarGestores() {
  const QStringList gestores = ListaGestores();
  if (gestores.isEmpty()) return;
  CManager.Clear();
  for (const QString& g : gestores) CManager.AddItem(g);
}

void FGestores::Form_Load() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // Draws the frame around the combo: with 1200, 1230, 3720 by 315 from the constructor it gets
  // 1190, 1220, 3750 by 345, which is 10 units out at the left and top and 20 at the right and
  // bottom.
  S7.Move(CManager.Left() - 10, CManager.Top() - 10, CManager.Width() + 30, CManager.Height() + 30);
  // Texts, picture and sector caption are trapped one by one, so a failure in one leaves the rest
  // of the load to go on.
  trap.run([&] { foundation::TextosFGestores(*this); });
  trap.run([&] { Image1.setPicture(pictures::picture(QStringLiteral("FGestores.Image1"), 1)); });
  llenarGestores();
  bool enlace = bool(foundation::windowTable().FNStatico);
  // At level 3 the link needs both the editor's slot and PermAdmin 1; at other levels the slot
  // alone decides.
  if (base::Trim(s.NivelSeguridad()) == QLatin1String("3")) enlace = enlace && s.GestorActual.PermAdmin == 1;
  NGestor.setEnabled(enlace);
  LnuevoGestor.setEnabled(enlace);
  trap.run([&] { LSector.setCaption(foundation::LeerDato(s.Perfil.DefSectores(s.SectorActual), 1)); });
}

void FGestores::Form_KeyDown(int& KeyCode, int) {
  if (KeyCode != ui::vbKeyEscape) return;
  KeyCode = 0;
  Unload();
}

void FGestores::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  const QString gestor = CManager.Text();
  if (gestor.isEmpty()) return;
  QString empresa, delegacion;
  base::ErrorTrap trap;
  // The client's key is read before anything is opened; if the current row cannot be read, the
  // click ends with nothing written and no message.
  if (!trap.run([&] {
        empresa = s.RsClientes["Empresa"].Value().text();
        delegacion = s.RsClientes["Delegacion"].Value().text();
      }))
    return;
  // The manager and his collaborator template in one transaction, with
  // the client's access row read inside it: either both reach the client or
  // neither does.
  bool hayFilas = false;
  const bool escrito = trap.run([&] {
    db::TransactionGuard transaccion(s.BaseDatos);
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT * FROM [SecSeg] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenDynaset,
        {empresa, delegacion});
    // This return leaves only the lambda, so the run counts as successful; hayFilas, still false,
    // is what tells the code below that no row was found.
    if (rs.EOF()) return;
    hayFilas = true;
    rs.Edit();
    // The column depends on the current sector, so managers of the client's other sectors stay as
    // they are.
    rs[foundation::ColumnaSGD(s.SectorActual)].setValue(gestor);
    rs.Update();
    rs.Close();
    AplicarPlantillaCliente(gestor, empresa, delegacion, quint8(s.SectorActual));
    transaccion.commit();
  });
  if (!escrito) {
    ui::MsgBox(QStringLiteral("No fue posible asignar el Gestor al cliente: ") + trap.description(), ui::vbOKOnly);
    return;
  }
  // A client without access rows has no manager slot: nothing is written
  // and the window stays.
  if (!hayFilas) return;
  Unload();
}

// The right is tested again at the click, because Form_Load set the link's state only once. The
// combo is refilled after the slot returns to pick up changes to the list; if that leaves nothing
// chosen, BAceptar_Click stops at the empty text.
void FGestores::NGestor_Click() {
  const auto& slot = foundation::windowTable().FNStatico;
  if (!slot) return;
  foundation::AppState& s = foundation::app();
  if (base::Trim(s.NivelSeguridad()) == QLatin1String("3") && !ComprobarDerecho(s.GestorActual.PermAdmin == 1))
    return;
  slot();
  llenarGestores();
}

}  // namespace security
