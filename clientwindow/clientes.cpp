// New clients and branches, and the deletion of a client: the window asks
// (the name, the confirmation) and shows; the work is NewClient's and
// ClientDeletion's (clientstore.h).
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/ownclients.h"
#include "foundation/primercliente.h"
#include "foundation/textos.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"

#include <QElapsedTimer>

namespace clientwindow {

namespace {

using namespace comun;
using foundation::readItem;

int primerCampo(int item) {
  const foundation::Perfil& p = st().Perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i)
    if (p.DefCampos(i) != QLatin1String("255") && readItem(p.DefCampos(i), item) == QLatin1String("1")) return i;
  return -1;
}

}  // namespace

bool VCliente::Permitido(quint8 derecho, bool propio) const {
  const foundation::AppState& s = st();
  if (s.CabeceraSeguridad.Nombre.value.trimmed() != QLatin1String("3")) return true;
  if (derecho == 0) return false;
  return !propio || s.GestorActual.SoloPropios != 1 || EsClientePropio();
}

// --- New client, new branch -----------------------------------------------------------

void VCliente::NuevoCliente(bool sede) {
  foundation::AppState& s = st();
  const foundation::RegUsuario& g = s.GestorActual;
  if (!Permitido(sede ? g.PermSede : g.PermNuevo, sede)) return;
  base::ErrorTrap trap;
  const int campoEmpresa = primerCampo(5);
  const QString dEmpresa = campoEmpresa >= 0 ? s.Perfil.DefCampos(campoEmpresa) : QString();
  // The dialog's wait says "Creando nuevo registro....": a command that ends
  // without a new client (no name given, a name refused, a failed store)
  // gives the info line back what it said of the window before.
  const QString infoAntes = Info.Text();
  const auto sinCliente = [&] { Info.setText(infoAntes); };

  if (!sede && readItem(dEmpresa, 13) == QLatin1String("1")) {
    NewReg = foundation::NombreEmpresaLibre(readItem(dEmpresa, 14)) + QLatin1Char('\'');
  } else {
    lookup::FNStatico dialogo;
    dialogo.Load();
    const int campo = primerCampo(sede ? 4 : 5);
    const QString dCampo = campo >= 0 ? s.Perfil.DefCampos(campo) : QString();
    dialogo.Nombre.setCaption(readItem(dCampo, 12));
    dialogo.Nombre.setTag(sede ? QStringLiteral("Delegacion") : QStringLiteral("Empresa"));
    trap.run([&] { dialogo.setCaption(foundation::Texto(542, s.OffsetIdioma)); });
    dialogo.setTag(QStringLiteral("N"));
    dialogo.BBorrar.setVisible(false);
    dialogo.List.setToolTipText(QString());
    trap.run([&] {
      // Only the clients the manager may see: a manager limited to his own
      // learns nothing of the others' here (a name one of them has is still
      // refused by the store, by its name alone).
      QStringList nombres;
      if (sede) {
        for (const auto& [e, d] : foundation::VisibleClientsOf(EmpresaActual()))
          if (e == EmpresaActual()) nombres << d;
      } else {
        nombres = foundation::VisibleCompanies();
      }
      dialogo.LDatos.setText(QString());
      dialogo.List.setVisible(false);
      // A short pause that lets the window draw what it has.
      QElapsedTimer reloj;
      reloj.start();
      do ui::doEvents();
      while (reloj.elapsed() < PausaNombresMs);
      // In one step: the sorted list places them as one by one, without
      // searching itself for each (a firm of 50,000 companies froze the
      // window for minutes).
      if (!sede && !nombres.isEmpty()) Info.setText(QStringLiteral("Buscando Empresas"));
      ui::doEvents();  // between the reading and the filling, each a long stretch on a big firm
      dialogo.List.AddItems(nombres);
      Info.setValue(100);
      Info.setText(QStringLiteral("Creando nuevo registro...."));
    });
    dialogo.List.setVisible(true);
    NewReg.clear();
    dialogo.Show(ui::vbModal, this);
    Info.setValue(0);
  }
  if (NewReg.isEmpty()) {
    sinCliente();
    return;
  }
  ui::doEvents();
  const qsizetype comilla = NewReg.indexOf(QLatin1Char('\''));
  NewClientInput in;
  in.company = comilla == NewReg.size() - 1;
  in.name = in.company ? NewReg.left(comilla) : NewReg.mid(comilla + 1);
  in.empresa = EmpresaActual();
  in.delegacion = DelegacionActual();
  NewReg.clear();
  in.manager = foundation::GestorClienteNuevo();
  const NewClientResult r = NewClient(std::move(in)).run();
  if (!r.ok()) {
    sinCliente();
    ui::MsgBox(r.message);
    return;
  }
  if (r.lost) {
    ui::MsgBox(r.message);
    ui::endProgram();
  }
  const QString& E = r.empresa;
  const QString& D = r.delegacion;
  // The tree's click fills the lower grid with the reselected node and makes
  // it the active grid, so the general data is filled into G1 after it: the
  // upper grid shows the new client, the lower one what its line names.
  CargarArbol(0);
  MarcarRefresco(QStringLiteral("2"));
  if (ui::CommandEntry* e = ui::CommandStore::shared().find(QStringLiteral("BEDITAR"))) e->setChecked(true);
  setEditable(true);
  GridActivo = &G1;
  LlenarGridSegmento(0, 1, 0, base::Variant(E), D);
}

// --- Client deletion ----------------------------------------------------------------

void VCliente::BorrarCliente() {
  foundation::AppState& s = st();
  if (!Permitido(s.GestorActual.PermBorrar, true)) return;
  if (ui::MsgBox(QString::fromUtf8("¿Quiere borrar este registro y todos los datos asocioados a el?"),
                 ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return;
  KeyProgress progreso;
  progreso.begin = [this] {
    Info.setValue(0);
    Info.setText(QStringLiteral("Borrando datos del registro actual y todas las dependencias."));
    Ocupado = true;
    setEnabled(false);
  };
  progreso.table = [this](const QString& tabla) {
    if (PasoRenombre) PasoRenombre(tabla);
  };
  progreso.done = [this](int porcentaje) { Info.setValue(porcentaje); };
  const ClientDeletionResult r = ClientDeletion(EmpresaActual(), DelegacionActual()).run(progreso);
  setEnabled(true);
  Ocupado = false;
  Info.setValue(0);
  if (!r.ok()) {
    ui::MsgBox(r.message);
    return;
  }
  if (r.sampleCreated) ui::MsgBox(r.message);
  MarcarRefresco(QStringLiteral("1"));
  Unload();
}

}  // namespace clientwindow
