// The relation editor.
#include "lookup/modrelacion.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/ownclients.h"
#include "foundation/clientrenames.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "lookup/fnstatico.h"
#include "platform/base/errors.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"

namespace lookup {

namespace {

using base::Variant;
using foundation::app;

// A descriptor that cannot be read has no items.
QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

// The first client-card field that matches, "" when none does.
QString campo(const std::function<bool(const QString&)>& cumple) {
  const foundation::Perfil& p = app().Perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (cumple(p.DefCampos(i))) return p.DefCampos(i);
  return QString();
}

// Item 3 has to hold the group and item 2 "0". An empty result means the profile has no such
// field, and the callers test for it.
QString campoDeGrupo(const char* grupo) {
  return campo([grupo](const QString& d) {
    return item(d, 3) == QLatin1String(grupo) && item(d, 2) == QLatin1String("0");
  });
}

// The contact persons of a client: column values of the contact field's table.
QStringList contactos(const QString& empresa, const QString& delegacion) {
  const QString contacto = campoDeGrupo("2");
  QStringList nombres;
  if (contacto.isEmpty()) return nombres;
  const QString columna = item(contacto, 10);
  // Table and column names cannot be bound as parameters, so they are bracketed into the text
  // while the client's names are bound. These go through LikeLiteral because Like would otherwise
  // read a wildcard character in a name as a pattern.
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT %1 FROM %2 Where Empresa Like ? AND Delegacion Like ?;")
          .arg(foundation::bracketed(columna), foundation::bracketed(item(contacto, 11))),
      db::dbOpenSnapshot, {Variant(db::LikeLiteral(empresa)), Variant(db::LikeLiteral(delegacion))});
  while (!rs.EOF()) {
    const Variant v = rs.Fields(0).Value();
    nombres << (v.isNull() ? QString() : v.text());
    rs.MoveNext();
  }
  return nombres;
}

// Runs before the contacts are added, so that these two entries take positions 0 and 1;
// CDContacto_LostFocus counts on it. If the text cannot be read, the second entry stands alone at
// 0.
void entradasFijas(ui::ComboBox& lista) {
  base::ErrorTrap trap;
  trap.run([&] { lista.AddItem(foundation::Texto(3310, app().OffsetIdioma)); });
  lista.AddItem(app().TextoSinContacto);
}

QString actual(const char* campo) {
  const Variant v = app().RsClientes[campo].Value();
  return v.isNull() ? QString() : v.text();
}

}  // namespace

// The editor goes on reading origen's LDatos after construction, in Form_Load and BAceptar_Click,
// so that window has to outlive it. FNStatico::relacion sees to this by showing the editor modally
// before it unloads itself.
ModRelacion::ModRelacion(FNStatico& origen) : Form("ModRelacion"), origen_(origen) {
  setCaption(QString::fromUtf8("Editar Relaciónes entre Clientes"));
  setBorderStyle(ui::vbFixedDialog);
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpOwner);
  Move(0, 0, 5415, 4530);

  Frame1.Move(120, 120, 5055, 1575);
  DEmpresa.Move(120, 300, 4815, 255);
  Label5.Move(120, 690, 4815, 255);
  CDContacto.Move(120, 960, 4815, 315);
  Frame2.Move(120, 1800, 5055, 2025);
  TEmpresa.Move(120, 300, 4815, 255);
  Label1.Move(120, 630, 2280, 255);
  CDelegaciones.Move(120, 900, 4815, 315);
  Label2.Move(120, 1320, 4815, 255);
  CContacto.Move(120, 1590, 4815, 315);
  BAceptar.Move(2520, 3960, 1275, 375);
  BCancelar.Move(3900, 3960, 1275, 375);
  for (ui::ComboBox* c : {&CDContacto, &CDelegaciones, &CContacto}) c->setStyle(ui::vbComboDropdownList);

  CDelegaciones.Click = [this] { CDelegaciones_Click(); };
  CDContacto.LostFocus = [this] { CDContacto_LostFocus(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void ModRelacion::Form_Load() {
  foundation::AppState& s = app();
  base::ErrorTrap trap;
  trap.run([&] { foundation::TextosModRelacion(*this); });
  const std::pair<ui::ComboBox*, ui::Shape*> marcos[] = {{&CDContacto, &S1}, {&CContacto, &S2}, {&CDelegaciones, &S3}};
  // Each shape surrounds its combo: one at 120, 960 measuring 4815 by 315 gets a shape at 110, 950
  // measuring 4845 by 345, which leaves 10 at the left and top and 20 at the right and bottom.
  for (const auto& [lista, marco] : marcos)
    marco->Move(lista->Left() - 10, lista->Top() - 10, lista->Width() + 30, lista->Height() + 30);

  const QString sede = campo([](const QString& d) { return item(d, 4) == QLatin1String("1"); });
  if (!sede.isEmpty()) Label1.setCaption(item(sede, 12));
  trap.run([&] { DEmpresa.setCaption(actual("Empresa") + QStringLiteral(" (") + actual("Delegacion") + QLatin1Char(')')); });
  entradasFijas(CDContacto);
  const QString contacto = campoDeGrupo("2");
  if (!contacto.isEmpty()) {
    Label5.setCaption(item(contacto, 12));
    Label2.setCaption(item(contacto, 12));
  }
  trap.run([&] {
    for (const QString& c : contactos(actual("Empresa"), actual("Delegacion"))) CDContacto.AddItem(c);
  });

  trap.run([&] {
    // The client is fixed here: BAceptar_Click stores the relation under these names and checks
    // cliente_ against the database, whatever row RsClientes has moved to.
    empresa_ = actual("Empresa");
    delegacion_ = actual("Delegacion");
    cliente_ = foundation::SeeClient(s.BaseDatos, empresa_, delegacion_);
  });
  // The other company's branches the manager may see: a manager limited to
  // his own clients finds no other's client here, as if it did not exist.
  trap.run([&] {
    const QList<std::pair<QString, QString>> filas = foundation::VisibleClientsOf(origen_.LDatos.Text());
    if (filas.isEmpty()) return;
    // The first row decides the company; rows whose company differs from it, even in capitals, are
    // skipped below.
    otraEmpresa_ = filas.first().first;
    TEmpresa.setCaption(otraEmpresa_);
    for (const auto& [e, d] : filas) {
      if (e != otraEmpresa_) continue;
      CDelegaciones.AddItem(d);
      // otros_ runs parallel to CDelegaciones, and BAceptar_Click uses the list position as its
      // index. The entry is added first, so an error in SeeClient leaves a branch with no
      // counterpart in otros_, which BAceptar_Click refuses.
      otros_.push_back(foundation::SeeClient(s.BaseDatos, e, d));
    }
  });
  if (CDelegaciones.ListCount() > 0) CDelegaciones.setListIndex(0);
}

void ModRelacion::CDelegaciones_Click() {
  // CContacto is rebuilt for the branch now selected, since a contact left from another branch
  // could be stored as DPersona. When the branch has contacts, position 0 is chosen, which is a
  // fixed entry and not a contact.
  CContacto.Clear();
  entradasFijas(CContacto);
  base::ErrorTrap trap;
  trap.run([&] {
    const QStringList nombres = contactos(otraEmpresa_, CDelegaciones.Text());
    for (const QString& c : nombres) CContacto.AddItem(c);
    if (!nombres.isEmpty()) CContacto.setListIndex(0);
  });
}

void ModRelacion::CDContacto_LostFocus() {
  // A box left with no choice falls to position 1, the TextoSinContacto entry when both fixed
  // entries are there. The count test keeps the index in range.
  if (CDContacto.ListIndex() == -1 && CDContacto.ListCount() > 1) CDContacto.setListIndex(1);
}

void ModRelacion::BAceptar_Click() {
  foundation::AppState& s = app();
  const QString relacion = campoDeGrupo("8");
  if (relacion.isEmpty()) {
    ui::MsgBox(QString::fromUtf8("El perfil no tiene un campo de relaciones: no es posible guardar la relación."),
               ui::vbOKOnly);
    return;
  }
  if (otraEmpresa_.isEmpty() || CDelegaciones.ListIndex() < 0) {
    ui::MsgBox(QString::fromUtf8("No existe ningún cliente ") + origen_.LDatos.Text() +
                   QString::fromUtf8(": no es posible guardar la relación."),
               ui::vbOKOnly);
    return;
  }
  const QString tabla = foundation::bracketed(item(relacion, 11));
  const QString& empresa = empresa_;
  const QString& delegacion = delegacion_;
  const QString conDelegacion = CDelegaciones.Text();
  const int elegida = CDelegaciones.ListIndex();
  // What stops the store, found inside its transaction: the relation there
  // already (another workstation may have stored it since the editor
  // opened), or either client deleted, renamed or replaced meanwhile. The
  // boxes are shown once the transaction is over.
  QString rechazo;
  bool clienteActual = false;  // the refusal is the current client's
  bool existe = false;
  const auto cambiado = [](const QString& e, const QString& d) {
    return QString::fromUtf8("No es posible guardar la relación: otro puesto ha borrado o cambiado el cliente %1 "
                             "(%2) mientras usted la editaba. No se ha guardado nada.")
        .arg(e, d);
  };
  try {
    // The work sits in a lambda called at once, so that its returns end the transaction guard
    // without a commit and still reach the messages below.
    [&] {
      const Variant L(db::LikeLiteral(otraEmpresa_)), CD(db::LikeLiteral(conDelegacion)), E(db::LikeLiteral(empresa)),
          D(db::LikeLiteral(delegacion));
      db::TransactionGuard transaccion(s.BaseDatos);
      // Any state other than Same counts as changed, so a deleted and a renamed client get the
      // same message.
      const auto sigue = [&](const QString& e, const QString& d, const foundation::ClientSeen& visto) {
        return foundation::FindClientNow(s.BaseDatos, e, d, visto).state == foundation::ClientNow::State::Same;
      };
      if (!sigue(empresa, delegacion, cliente_)) {
        rechazo = cambiado(empresa, delegacion);
        clienteActual = true;
        return;
      }
      // The size test has to come first: it keeps otros_ from being indexed past its end.
      // Visibility is asked again because it may have changed since Form_Load.
      if (elegida >= int(otros_.size()) || !foundation::IsVisibleClient(otraEmpresa_, conDelegacion) ||
          !sigue(otraEmpresa_, conDelegacion, otros_[size_t(elegida)])) {
        rechazo = cambiado(otraEmpresa_, conDelegacion);
        return;
      }
      // Looks for the relation in both directions: with A shown and B chosen, a row with Empresa A
      // and ConEmpresa B matches, and so does one stored from B's side. The placeholders are
      // positional, so the four values are passed twice in the same order.
      s.RsAux = s.BaseDatos.OpenRecordset(
          // client rows: shown client
          QStringLiteral("SELECT * FROM %1 Where ((ConEmpresa Like ? AND ConDelegacion Like ?) AND (Empresa Like ? AND "
                         "Delegacion Like ?)) OR ((Empresa Like ? AND Delegacion Like ?) AND (ConEmpresa Like ? AND "
                         "ConDelegacion Like ?));")
              .arg(tabla),
          db::dbOpenDynaset, {L, CD, E, D, L, CD, E, D});
      existe = !s.RsAux.EOF();
      if (!existe) {
        s.RsAux.AddNew();
        for (int i = 0; i < foundation::kFieldSlots; ++i) {
          const QString& d = s.Perfil.DefCampos(i);
          if (item(d, 3) != QLatin1String("8")) continue;
          const QString columna = item(d, 10);
          // Item 14 is the value stored unless the column is one of the four named below.
          QString valor = item(d, 14);
          if (columna == QLatin1String("ConEmpresa")) valor = otraEmpresa_;
          else if (columna == QLatin1String("ConDelegacion")) valor = conDelegacion;
          else if (columna == QLatin1String("Persona")) valor = CDContacto.Text();
          else if (columna == QLatin1String("DPersona")) valor = CContacto.Text();
          s.RsAux[columna].setValue(valor);
        }
        // Set after the loop so that a default from a group "8" field on these columns cannot
        // replace the current client.
        s.RsAux["Empresa"].setValue(empresa);
        s.RsAux["Delegacion"].setValue(delegacion);
        s.RsAux.Update();
        transaccion.commit();
      }
    }();
  } catch (const base::RuntimeError& e) {
    // RsAux is shared through the application state, so a row begun by AddNew is cancelled rather
    // than left pending. The trap keeps an error here from hiding e, which is shown next.
    base::ErrorTrap trap;
    trap.run([&] {
      if (s.RsAux.isOpen() && s.RsAux.EditMode() != db::dbEditNone) s.RsAux.CancelUpdate();
    });
    ui::MsgBox(QString::fromUtf8("No es posible guardar la relación: ") +
                   (e.description().isEmpty() ? base::errorDescription(e.number()) : e.description()),
               ui::vbOKOnly + ui::vbExclamation);
    Unload();
    return;
  }
  if (existe) {
    ui::MsgBox(QString::fromUtf8("Esta Relación ya existe"), ui::vbOKOnly);
    // The editor stays open, so another branch can be chosen.
    return;
  }
  if (!rechazo.isEmpty()) {
    ui::MsgBox(rechazo, ui::vbOKOnly + ui::vbExclamation);
    // Another branch of the other company may still be chosen; the current
    // client's relation cannot be stored at all.
    if (!clienteActual) return;
  }
  Unload();
}

}  // namespace lookup
