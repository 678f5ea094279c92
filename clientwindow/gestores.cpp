// GuardarenSecSeg: the one writer of the current client's sector managers
// and tab collaborators in SecSeg. A name goes into the first of the client's
// rows whose column is free ("?"), or into a new row ("?" in every manager
// column, 0 in every level); a collaborator already named on that tab keeps
// his row, which gets the new level. The slot is looked for and written in
// one transaction.
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"

namespace clientwindow {

void VCliente::GuardarenSecSeg(const QString& LwiteGestores, const QString& Gestor, quint8 Permiso) {
  if (foundation::readItem(LwiteGestores, 3) != QLatin1String("6")) return;
  foundation::AppState& s = foundation::app();
  const QString c = foundation::readItem(LwiteGestores, 15);
  const QString col = ColumnaSql(QStringLiteral("SecSeg"), c);  // raises for a column SecSeg lacks
  const bool colaborador = c.startsWith(QLatin1String("SPG"));
  const QString nivel = QStringLiteral("SPP") + c.mid(3, 4);
  if (colaborador) ColumnaSql(QStringLiteral("SecSeg"), nivel);
  const QString E = EmpresaActual(), D = DelegacionActual();

  const auto abrir = [&](const QString& valor) {
    return s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM [SecSeg] WHERE [Empresa] = ? AND [Delegacion] = ? AND %1 = ?").arg(col),
        db::dbOpenDynaset, {base::Variant(E), base::Variant(D), base::Variant(valor)});
  };
  // The free slot is looked for and taken in one transaction: two
  // workstations naming two people at once never take the same slot.
  db::Database& base = s.BaseDatos;
  base.BeginTrans();
  try {
    s.RsAux = colaborador ? abrir(Gestor) : db::Recordset();
    if (!s.RsAux.isOpen() || s.RsAux.EOF()) s.RsAux = abrir(QStringLiteral("?"));
    db::Recordset& rs = s.RsAux;
    if (!rs.EOF()) {
      rs.Edit();
    } else {
      rs.AddNew();
      const db::Fields campos = rs.Fields();
      for (int i = 0; i < campos.Count(); ++i) {
        db::Field f = campos[i];
        const QString n = f.Name();
        if (n.startsWith(QLatin1String("SGD"), Qt::CaseInsensitive) ||
            n.startsWith(QLatin1String("SPG"), Qt::CaseInsensitive))
          f.setValue(base::Variant(QStringLiteral("?")));
        else if (n.startsWith(QLatin1String("SPP"), Qt::CaseInsensitive))
          f.setValue(base::Variant(quint8(0)));
      }
      rs[QStringLiteral("Empresa")].setValue(base::Variant(E));
      rs[QStringLiteral("Delegacion")].setValue(base::Variant(D));
    }
    rs[c].setValue(base::Variant(Gestor));
    if (colaborador) rs[nivel].setValue(base::Variant(Permiso));
    rs.Update();
    base.CommitTrans();
  } catch (const base::RuntimeError&) {
    base.Rollback();
    throw;
  }
}

}  // namespace clientwindow
