// Moving the old client fields into their own tables.
#include "upgrade/datosclientes.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/form.h"
#include "upgrade/basedatos.h"

#include <QStringList>

#include <functional>

namespace upgrade {

namespace {

using base::Variant;
using foundation::app;

const QString kClientes = QStringLiteral("Clientes");

// The fields of `nombres` that Clientes has, in that order.
QStringList camposPresentes(const QStringList& nombres) {
  QStringList presentes;
  for (const QString& n : nombres)
    if (campoExiste(kClientes, n)) presentes << n;
  return presentes;
}

// Every client in company order, with Empresa, Delegacion and the given fields.
db::Recordset clientes(const QStringList& campos) {
  QStringList columnas{QStringLiteral("Empresa"), QStringLiteral("Delegacion")};
  for (const QString& c : campos) columnas << foundation::bracketed(c);
  return app().BaseDatos.OpenRecordset(
      // client rows: administrator
      QStringLiteral("SELECT %1 FROM Clientes ORDER BY Empresa ASC;").arg(columnas.join(QStringLiteral(", "))),
      db::dbOpenSnapshot);
}

void borrarCampos(const QStringList& campos) {
  foundation::AppState& s = app();
  for (const QString& c : campos) {
    s.TablaAux = s.BaseDatos.TableDefs()[kClientes];
    s.TablaAux.Fields().Delete(c);
  }
}

// A new row of destino for the client at origen's current row.
void nuevaFila(db::Recordset& destino, const db::Recordset& origen) {
  destino.AddNew();
  destino["Empresa"].setValue(origen["Empresa"].Value());
  destino["Delegacion"].setValue(origen["Delegacion"].Value());
}

QString dosCifras(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// One move of old client fields into a table of their own: when the table
// is missing, in one transaction, `create` makes it, `copy` writes what
// each client's row gives (origen on that row, destino the new table), and
// the old fields go. The window takes its turn after every client, so a
// firm's many clients never freeze it. A table whose rows come from the old
// fields alone (fromFieldsAlone) is only made when none of them is there.
// False when the table was there already.
bool moveClientFields(const QString& table, const QStringList& oldFields, bool fromFieldsAlone,
                      const std::function<void()>& create,
                      const std::function<void(const db::Recordset& origen, db::Recordset& destino,
                                               const QStringList& presentes)>& copy) {
  if (tablaExiste(table)) return false;
  const QStringList presentes = camposPresentes(oldFields);
  cerrarRecordsetsCompartidos();
  db::TransactionGuard paso(app().BaseDatos);
  create();
  if (!fromFieldsAlone || !presentes.isEmpty()) {
    db::Recordset origen = clientes(presentes);
    // client rows: administrator
    db::Recordset destino = app().BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM %1;").arg(table));
    while (!origen.EOF()) {
      copy(origen, destino, presentes);
      ui::doEvents();
      origen.MoveNext();
    }
    destino.Close();
    origen.Close();
  }
  borrarCampos(presentes);
  paso.commit();
  return true;
}

}  // namespace

void CrearSeguridadClientes() {
  foundation::AppState& s = app();
  const QStringList viejos{QStringLiteral("GestorOf"), QStringLiteral("GestorIn"), QStringLiteral("GestorTe")};
  const auto crear = [] {
    foundation::CrearSecSeg(0);
    // CrearSecSeg ignores its errors: a table it could not make is this step's failure.
    if (!tablaExiste(QStringLiteral("SecSeg"))) base::raise(3010, QStringLiteral("SecSeg"));
  };
  const auto copiar = [&](const db::Recordset& origen, db::Recordset& destino, const QStringList& presentes) {
    nuevaFila(destino, origen);
    for (int ss = 0; ss < s.Perfil.NumSectores; ++ss) {
      Variant gestor;
      if (ss < viejos.size() && presentes.contains(viejos[ss])) gestor = origen[viejos[ss]].Value();
      destino[QStringLiteral("SGD") + dosCifras(ss)].setValue(vacio(gestor) ? Variant("?") : gestor);
      const int tabs = int(base::Val(foundation::LeerDato(s.Perfil.DefSectores(ss), 3)));
      for (int tt = 0; tt < tabs; ++tt) {
        destino[QStringLiteral("SPP") + dosCifras(ss) + dosCifras(tt)].setValue(Variant(quint8(0)));
        destino[QStringLiteral("SPG") + dosCifras(ss) + dosCifras(tt)].setValue(Variant("?"));
      }
    }
    destino.Update();
  };
  if (moveClientFields(QStringLiteral("SecSeg"), viejos, false, crear, copiar)) foundation::AbrirBase(true);
}

void CrearMailsGenericos() {
  exigirActualizable();
  const auto crear = [] {
    crearTabla(QStringLiteral("MailsGenericos"),
               {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Descripcion", db::dbText}, {"Mail", db::dbText}});
  };
  const auto copiar = [](const db::Recordset& origen, db::Recordset& destino, const QStringList& presentes) {
    const QChar separador(127);
    for (const QString& campo : presentes) {
      const Variant valor = origen[campo].Value();
      if (valor.isNull()) continue;
      const QString texto = valor.text();
      const qsizetype p = texto.indexOf(separador) + 1;  // from 1; 0 when there is none
      if (texto.size() <= 2 || p < 3) continue;
      const QString direccion = texto.left(p - 2);
      const QString descripcion = texto.mid(p);
      nuevaFila(destino, origen);
      destino["Mail"].setValue(direccion);
      destino["Descripcion"].setValue(descripcion.isEmpty() ? QStringLiteral("?") : descripcion);
      destino.Update();
    }
  };
  moveClientFields(QStringLiteral("MailsGenericos"),
                   {QStringLiteral("E_Mail1"), QStringLiteral("E_Mail2"), QStringLiteral("E_Mail3")}, true, crear,
                   copiar);
}

void CrearAlertasClientes() {
  exigirActualizable();
  foundation::AppState& s = app();
  const auto crear = [] {
    crearTabla(QStringLiteral("ClAlert"), {{"Empresa", db::dbText},
                                           {"Delegacion", db::dbText},
                                           {"Descripcion", db::dbMemo},
                                           {"Alerta", db::dbText},
                                           {"Referencia", db::dbText}});
  };
  const auto copiar = [&](const db::Recordset& origen, db::Recordset& destino, const QStringList&) {
    const Variant marca = origen["Cocktail"].Value();
    if (marca.isNull() || marca.text() == QLatin1String("?")) return;
    nuevaFila(destino, origen);
    destino["Referencia"].setValue(QStringLiteral("Robinson"));
    destino["Descripcion"].setValue(QStringLiteral("?"));
    destino["Alerta"].setValue(s.Perfil.PerfilV4.TituloRobinson());
    destino.Update();
  };
  moveClientFields(QStringLiteral("ClAlert"), {QStringLiteral("Cocktail")}, true, crear, copiar);
}

void CrearTiposEmpresa() {
  exigirActualizable();
  foundation::AppState& s = app();
  if (tablaExiste(QStringLiteral("TiposEmpresa"))) return;
  db::TransactionGuard paso(app().BaseDatos);
  crearTabla(QStringLiteral("TiposEmpresa"), {{"Tipos", db::dbText}});
  if (campoExiste(kClientes, QStringLiteral("Grupo"))) {
    db::Recordset destino = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM TiposEmpresa;"));
    db::Recordset tipos = s.BaseDatos.OpenRecordset(
        // client rows: administrator
        QStringLiteral("SELECT DISTINCT Grupo FROM Clientes Where Grupo <> ? ORDER BY Grupo ASC;"), db::dbOpenSnapshot,
        {Variant(QString::fromUtf8("No pertenece a ningún Tipo de Empresa"))});
    while (!tipos.EOF()) {
      const Variant tipo = tipos["Grupo"].Value();
      if (!vacio(tipo)) {
        destino.AddNew();
        destino["Tipos"].setValue(tipo);
        destino.Update();
      }
      tipos.MoveNext();
    }
    tipos.Close();
    destino.Close();
  }
  paso.commit();
}

}  // namespace upgrade
