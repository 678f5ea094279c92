// New clients and branches, and the deletion of a client. A new key that a
// client has already is refused; a new client's number is taken in the same
// transaction as its row. The deletion is one transaction over every table
// that holds the client's key.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/abrirbase.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/primercliente.h"
#include "foundation/tablas.h"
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

bool existeCliente(const QString& e, const QString& d) {
  db::Recordset rs = st().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenSnapshot,
      {base::Variant(e), base::Variant(d)});
  return !rs.EOF();
}

bool existeEmpresa(const QString& e) {
  db::Recordset rs = st().BaseDatos.OpenRecordset(QStringLiteral("SELECT [Empresa] FROM [Clientes] WHERE [Empresa] = ?"),
                                                  db::dbOpenSnapshot, {base::Variant(e)});
  return !rs.EOF();
}

// The new client's access row: every sector managed by gestor ("?" for
// none), no collaborator, every level 0.
void filaAccesos(const QString& E, const QString& D, const QString& gestor) {
  foundation::AppState& s = st();
  s.RsAux = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM [SecSeg] WHERE 1 = 0"));
  s.RsAux.AddNew();
  s.RsAux[QStringLiteral("Empresa")].setValue(base::Variant(E));
  s.RsAux[QStringLiteral("Delegacion")].setValue(base::Variant(D));
  const db::Fields campos = s.RsAux.Fields();
  for (int i = 0; i < campos.Count(); ++i) {
    db::Field f = campos[i];
    const QString n = f.Name().left(3).toUpper();
    if (n == QLatin1String("SGD")) f.setValue(base::Variant(gestor));
    else if (n == QLatin1String("SPG")) f.setValue(base::Variant(QStringLiteral("?")));
    else if (n == QLatin1String("SPP")) f.setValue(base::Variant(quint8(0)));
  }
  s.RsAux.Update();
  s.RsAux.Close();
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
      db::Recordset rs =
          sede ? s.BaseDatos.OpenRecordset(
                     QStringLiteral("SELECT [Delegacion] FROM [Clientes] WHERE [Empresa] = ? ORDER BY [Delegacion]"),
                     db::dbOpenDynaset, {base::Variant(EmpresaActual())})
               : s.BaseDatos.OpenRecordset(QStringLiteral("SELECT DISTINCT [Empresa] FROM [Clientes] ORDER BY [Empresa]"));
      dialogo.LDatos.setText(QString());
      dialogo.List.setVisible(false);
      // A short pause that lets the window draw what it has.
      QElapsedTimer reloj;
      reloj.start();
      do ui::doEvents();
      while (reloj.elapsed() < PausaNombresMs);
      // The companies' progress in steps of more than ten points.
      if (!sede && !rs.EOF()) {
        rs.MoveLast();
        rs.MoveFirst();
      }
      for (; !rs.EOF(); rs.MoveNext()) {
        dialogo.List.AddItem(TextoColumna(rs, sede ? QStringLiteral("Delegacion") : QStringLiteral("Empresa")));
        if (sede) continue;
        Info.setText(QStringLiteral("Buscando Empresas"));
        const int posicion = int(rs.PercentPosition());
        if (posicion > Info.Value() + 10) Info.setValue(posicion);
      }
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
  QString E = EmpresaActual(), D = DelegacionActual();
  const qsizetype comilla = NewReg.indexOf(QLatin1Char('\''));
  const bool empresa = comilla == NewReg.size() - 1;
  const QString nombre = empresa ? NewReg.left(comilla) : NewReg.mid(comilla + 1);
  NewReg.clear();

  // The new row's values from the fields' defaults.
  QStringList columnas;
  db::Params valores;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = s.Perfil.DefCampos(i);
    if (d == QLatin1String("255") || readItem(d, 3) == QLatin1String("9") || readItem(d, 11) != QLatin1String("Clientes"))
      continue;
    const QString col = readItem(d, 10);
    if (columnas.contains(col, Qt::CaseInsensitive) || !ColumnaExiste(QStringLiteral("Clientes"), col)) continue;
    const QString defecto = readItem(d, 14);
    base::Variant v;
    if (col == QLatin1String("Empresa") && empresa) {
      v = base::Variant(nombre);
      E = nombre;
    } else if (col == QLatin1String("Delegacion") && !empresa) {
      v = base::Variant(nombre);
      D = nombre;
    } else if (col == QLatin1String("Empresa")) {
      v = base::Variant(E);
    } else if (readItem(d, 9) == QLatin1String("0")) {
      base::Date f;
      v = defecto == QLatin1String("01/01/2200") || !base::parseDate(defecto, f) ? base::Variant(base::Date::today())
                                                                                : base::Variant(f);
    } else if (readItem(d, 9) == QLatin1String("5")) {
      double n = 0;
      v = base::Variant(base::parseNumber(defecto, n) ? n : 0.0);
    } else {
      v = base::Variant(defecto.isEmpty() ? QStringLiteral("?") : defecto);
    }
    if (col == QLatin1String("Delegacion") && empresa) D = v.toString();
    columnas << col;
    valores << v;
  }
  if (!columnas.contains(QStringLiteral("Empresa"))) {
    columnas << QStringLiteral("Empresa");
    valores << base::Variant(E);
  }
  if (!columnas.contains(QStringLiteral("Delegacion"))) {
    columnas << QStringLiteral("Delegacion");
    valores << base::Variant(D);
  }
  const QString gestor = foundation::GestorClienteNuevo();

  const bool numerar = s.PreferenciasBase.CodigoCliente == 1 && ColumnaExiste(QStringLiteral("Clientes"), QStringLiteral("NrCliente"));
  QString rechazo;
  const bool guardado = trap.run([&] {
    db::Database& base = s.BaseDatos;
    base.BeginTrans();
    try {
      // The key and the number are checked in the transaction that stores
      // them, so of two workstations creating the same client or taking the
      // same number at once, one is refused. A new client's company must be
      // new; a new branch, new within its company.
      if (empresa && existeEmpresa(E)) rechazo = QStringLiteral("Nombre Duplicado");
      else if (existeCliente(E, D)) rechazo = QStringLiteral("Ya existe el nombre : ") + nombre;
      if (!rechazo.isEmpty()) {
        base.Rollback();
        return;
      }
      if (numerar) {
        const int k = int(columnas.indexOf(QStringLiteral("NrCliente")));
        const base::Variant n(NuevoNrCliente(QStringLiteral("0")));
        if (k >= 0) valores[k] = n;
        else {
          columnas << QStringLiteral("NrCliente");
          valores << n;
        }
      }
      QStringList nombres, marcas;
      for (const QString& c : columnas) {
        nombres << foundation::bracketed(c);
        marcas << QStringLiteral("?");
      }
      base.Execute(QStringLiteral("INSERT INTO [Clientes] (%1) VALUES (%2)").arg(nombres.join(','), marcas.join(',')),
                   valores);
      // The access row with it: a client is never left without one. A
      // failure here is no reason to lose the client.
      base::ErrorTrap accesos;
      accesos.run([&] { filaAccesos(E, D, gestor); });
      base.CommitTrans();
    } catch (const base::RuntimeError&) {
      base.Rollback();
      throw;
    }
  });
  if (!rechazo.isEmpty()) {
    sinCliente();
    ui::MsgBox(rechazo);
    return;
  }
  if (!guardado) {
    sinCliente();
    ui::MsgBox(QString::number(trap.number()) + QLatin1Char(' ') + trap.description());
    return;
  }

  // The collaborator templates of the new client's sector managers.
  trap.run([&] {
    if (gestor != QLatin1String("?") && foundation::windowTable().AplicarPlantillaCliente)
      for (int sec = 0; sec < s.Perfil.NumSectores; ++sec)
        foundation::windowTable().AplicarPlantillaCliente(gestor, E, D, quint8(sec));
  });

  if (!trap.run([&] {
        s.RsClientes = s.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenDynaset,
            {base::Variant(E), base::Variant(D)});
        if (s.RsClientes.EOF()) throw base::RuntimeError(3021);
      })) {
    ui::MsgBox(QStringLiteral("Se a producido el error: ") + QString::number(trap.number()) + QStringLiteral("   ") +
               trap.description() + QStringLiteral("  En un error grave."));
    ui::endProgram();
  }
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

void VCliente::BorrarFilasCliente(const QString& E, const QString& D, QString& paso) {
  const db::Params clave = {base::Variant(E), base::Variant(D)};
  enCadaLugar(paso, [&](db::Database& base, const LugarClave& l) {
    base.Execute(QStringLiteral("DELETE FROM %1 WHERE %2 = ? AND %3 = ?")
                     .arg(TablaSql(l.tabla), ColumnaSql(l.tabla, l.colEmpresa), ColumnaSql(l.tabla, l.colDelegacion)),
                 clave);
  });
}

void VCliente::BorrarCliente() {
  foundation::AppState& s = st();
  if (!Permitido(s.GestorActual.PermBorrar, true)) return;
  if (ui::MsgBox(QString::fromUtf8("¿Quiere borrar este registro y todos los datos asocioados a el?"),
                 ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return;
  const QString E = EmpresaActual(), D = DelegacionActual();
  Info.setValue(0);
  Info.setText(QStringLiteral("Borrando datos del registro actual y todas las dependencias."));
  Ocupado = true;
  setEnabled(false);
  QString paso;
  base::ErrorTrap trap;
  const bool hecho = trap.run([&] { BorrarFilasCliente(E, D, paso); });
  setEnabled(true);
  Ocupado = false;
  Info.setValue(0);
  if (!hecho) {
    ui::MsgBox(QStringLiteral("No se pudo borrar el cliente (") + paso + QStringLiteral("): ") + trap.description() +
               QStringLiteral(". No se borro nada."));
    return;
  }
  if (s.Preferencias.AcOutlook == 1) AvisarOutlook(2, E, D, QString(), QString());
  // The main window starts again from its first client.
  trap.run([&] {
    foundation::AbrirBase(true);
    if (s.RsClientes.EOF() && s.RsClientes.BOF()) {
      foundation::PrimerCliente();
      ui::MsgBox(QString::fromUtf8("Borró el ultimo cliente.Por ello se creo de nuevo un cliente ejemplo"));
    }
    if (!s.RsClientes.EOF() || !s.RsClientes.BOF()) s.RsClientes.MoveFirst();
  });
  MarcarRefresco(QStringLiteral("1"));
  Unload();
}

}  // namespace clientwindow
