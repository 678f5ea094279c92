// The managers list maintenance.
#include "lookup/gestores.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/secseg.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"

#include <QStringList>

namespace lookup {

namespace {

using base::Variant;
using foundation::app;

// Pads to two digits, the form the SecSeg column names carry: sector 3 gives "03". A number of
// three digits is not cut.
QString dosCifras(int n) { return QString::number(n).rightJustified(2, QLatin1Char('0')); }

// Item 3 of the sector's descriptor, read as a number. An empty item counts as 0, which gives the
// sector no SPG columns in columnasGestor.
int tabsDe(int sector) {
  return int(base::Val(foundation::readItem(app().Perfil.DefSectores(sector), 3)));
}

// "SGD00 = ? OR SGD01 = ? ..." for every sector, or the SPG columns of every
// tab of every sector; the column names, one per condition.
QStringList columnasGestor(bool deApartados) {
  QStringList columnas;
  // Two sectors of 2 and 1 tabs give SGD00 and SGD01 or, for the tabs, SPG0000, SPG0001 and
  // SPG0100. The list may come out empty, so both callers test for that before building SQL.
  for (int ss = 0; ss < app().Perfil.NumSectores; ++ss) {
    if (!deApartados) {
      columnas << QStringLiteral("SGD") + dosCifras(ss);
      continue;
    }
    for (int tt = 0; tt < tabsDe(ss); ++tt) columnas << QStringLiteral("SPG") + dosCifras(ss) + dosCifras(tt);
  }
  return columnas;
}

// Puts one placeholder per column, so the statement needs as many parameters as there are columns;
// repetido supplies them. An empty list would leave nothing after Where.
QString condicion(const QStringList& columnas) {
  QStringList partes;
  for (const QString& c : columnas) partes << QStringLiteral("SecSeg.[%1] = ?").arg(c);
  return partes.join(QStringLiteral(" or "));
}

db::Params repetido(const QString& valor, qsizetype veces) { return db::Params(veces, Variant(valor)); }

void avisoError(const base::RuntimeError& e) {
  ui::MsgBox(QStringLiteral("Error en Base de Datos: ") +
                 (e.description().isEmpty() ? base::errorDescription(e.number()) : e.description()),
             ui::vbOKOnly + ui::vbCritical);
}

bool esNivelAlto() { return base::Trim(app().NivelSeguridad()) != QLatin1String("0") && !base::Trim(app().NivelSeguridad()).isEmpty(); }

// Writes to s.RsAux, which GestionarGestor has just opened. A database error passes up to it
// before Unload is reached, so the window stays open.
void agregar(FNStatico& w, const QString& nombre) {
  foundation::AppState& s = app();
  s.RsAux.AddNew();
  s.RsAux["Gestor"].setValue(nombre);
  s.RsAux.Update();
  w.avanzar(50);
  w.avanzar(100);
  if (base::Trim(s.NivelSeguridad()) == QLatin1String("3") && foundation::windowTable().VPermisosForManager)
    foundation::windowTable().VPermisosForManager(nombre);
  w.Unload();
}

// Releases the manager's tabs and collaborator rows and his manager row,
// all or nothing.
void borrar(const QString& nombre) {
  foundation::AppState& s = app();
  db::TransactionGuard t(s.BaseDatos);
  const QStringList tabs = columnasGestor(true);
  if (!tabs.isEmpty()) {
    // A recordset of its own: s.RsAux has to stay on the manager's row, which is deleted further
    // down.
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        // client rows: administrator
        QStringLiteral("SELECT * FROM SecSeg Where %1 ;").arg(condicion(tabs)), db::dbOpenDynaset,
        repetido(nombre, tabs.size()));
    while (!rs.EOF()) {
      rs.Edit();
      // A row is selected when one of its columns matches, and its other tabs may belong to other
      // managers, so each column is compared again before it is released.
      for (const QString& spg : tabs) {
        const Variant v = rs[spg].Value();
        if (v.isNull() || base::compareText(v.text(), nombre) != 0) continue;
        rs[spg].setValue(QStringLiteral("?"));
        // The SPP column shares the digits after the prefix: SPG0102 goes with SPP0102.
        rs[QStringLiteral("SPP") + spg.mid(3)].setValue(quint8(0));
      }
      rs.Update();
      rs.MoveNext();
    }
    rs.Close();
  }
  // A database may lack this table, and the delete would then fail and undo the released tabs with
  // it.
  if (s.BaseDatos.TableDefs().contains(QStringLiteral("SegColaboradores")))
    s.BaseDatos.Execute(QStringLiteral("DELETE FROM SegColaboradores Where Gestor = ? or Colaborador = ?;"),
                        {Variant(nombre), Variant(nombre)});
  // Deletes the row FindFirst stopped on in GestionarGestor; moving s.RsAux in between would
  // delete another manager.
  s.RsAux.Delete();
  t.commit();
}

}  // namespace

void GestionarGestor(FNStatico& w, bool borrando) {
  foundation::AppState& s = app();
  const QString nombre = base::Trim(w.LDatos.Text());
  w.LDatos.setText(nombre);
  if (nombre.size() > kLargoGestor) {
    ui::MsgBox(QString::fromUtf8("El nombre de un gestor no puede tener más de %1 caracteres.").arg(kLargoGestor),
               ui::vbOKOnly);
    return;
  }
  foundation::AbrirGestores();
  base::ErrorTrap trap;
  bool hallado = false;
  // A failed search leaves hallado false: a deletion then ends with the not-found message, while
  // an addition goes on to agregar.
  trap.run([&] {
    s.RsAux.FindFirst(QStringLiteral("Gestor = ?"), {Variant(nombre)});
    hallado = !s.RsAux.NoMatch();
  });
  if (!borrando) {
    if (hallado) {
      ui::MsgBox(QStringLiteral("Ya existe"), ui::vbOKOnly);
      return;
    }
    try {
      agregar(w, nombre);
    } catch (const base::RuntimeError& e) {
      avisoError(e);
    }
    return;
  }
  if (!hallado) {
    ui::MsgBox(QString::fromUtf8("No se encuentra al gestor selecciónado, haga doble click de nuevo sobre el y pruebe "
                                 "de nuevo."),
               ui::vbOKOnly);
    return;
  }
  // From here on the name is the stored one, not the typed one, which the search may have matched
  // with other capitals.
  const QString guardado = s.RsAux["Gestor"].Value().text();
  if (esNivelAlto() && base::compareText(guardado, base::Trim(s.GestorActual.Nombre.value)) == 0) {
    foundation::Mensaje(58);
    w.Unload();
    return;
  }
  try {
    w.avanzar(30);
    const QStringList sectores = columnasGestor(false);
    bool conClientes = false;
    // With no sector nobody can be a sector manager.
    if (!sectores.isEmpty()) {
      db::Recordset rs = s.BaseDatos.OpenRecordset(
          // client rows: administrator
          QStringLiteral("SELECT TOP 1 * FROM SecSeg Where %1 ;").arg(condicion(sectores)), db::dbOpenDynaset,
          repetido(guardado, sectores.size()));
      conClientes = !rs.EOF();
      rs.Close();
    }
    w.avanzar(60);
    if (conClientes) {
      const QString aviso =
          guardado +
          QStringLiteral(
              " Tiene clientes asignados,para poder borrar al gestor, es necesario transferir los clientes a otro "
              "gestor.");
      const auto& transferir = foundation::windowTable().Transferirg;
      if (!transferir) {
        ui::MsgBox(aviso, ui::vbOKOnly, QStringLiteral("Transferir clientes"));
        w.Unload();
        return;
      }
      if (ui::MsgBox(aviso + QChar(13) + QString::fromUtf8("¿Quiere transferir los clientes a otro gestor?"),
                     ui::vbYesNo, QStringLiteral("Transferir clientes")) == ui::vbYes) {
        // Nothing is deleted after the transfer: Borrar has to be pressed again, and the SecSeg
        // check then runs afresh.
        transferir();
        w.avanzar(0);
        return;
      }
      w.Unload();
      return;
    }
    w.avanzar(80);
    borrar(guardado);
    w.avanzar(90);
    w.avanzar(100);
  } catch (const base::RuntimeError& e) {
    avisoError(e);
    return;
  }
  // Reached once the deletion is committed; a database error has returned above, so the preference
  // is kept when the manager is.
  if (base::compareText(s.Preferencias.GestorOrdenador, guardado) == 0) {
    s.Preferencias.GestorOrdenador.clear();
    foundation::GuardarPreferencias(foundation::kGuardarPersonal);
  }
  w.Unload();
}

}  // namespace lookup
