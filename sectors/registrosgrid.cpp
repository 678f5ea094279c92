// The record grid's commands on the records of the current tab; see
// registrosgrid.h. Each command reaches its record by the identity and
// Fecha the grid's fill read, never by its place in the grid, and those that
// change records do nothing below the tab's access level 2.
#include "sectors/registrosgrid.h"

#include "designer/entrysave.h"
#include "designer/newentry.h"
#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/rutas.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "sectors/avisoborrar.h"
#include "sectors/clavesgrid.h"
#include "sectors/documentosregistro.h"
#include "sectors/rellenarrgrid.h"

#include <optional>
#include <vector>

namespace sectors {

namespace {

constexpr int kMensajeSinCopia = 74;
constexpr int kMensajeTiposDistintos = 115;

int numero(const QString& texto) { return int(texto.trimmed().toDouble()); }

// The columns of one tab, read from the profile.
struct Columnas {
  const foundation::Perfil& p;
  int s;
  int t;
  int cuantas() const { return numero(foundation::LeerDato(p.DefApartados(s, t), 3)); }
  QString tabla() const { return foundation::LeerDato(p.DefApartados(s, t), 2); }
  quint8 tipo(int c) const { return p.TipoColumnas(s, t, c); }
  QString campo(int c) const { return foundation::LeerDato(p.NombreColumnas(s, t, c), 2); }
  QString param(int c, int item) const { return foundation::LeerDato(p.ParamColumnas(s, t, c), item); }
  bool agenda(int c) const { return tipo(c) == 0 && param(c, 2) == QLatin1String("1"); }
};

Columnas actuales() {
  const foundation::AppState& s = foundation::app();
  return Columnas{s.Perfil, s.SectorActual, s.ApartadoActual};
}

QString texto(const base::Variant& v) { return v.isNull() ? QString() : v.toString(); }

QString cliente(const char* campo) { return texto(foundation::app().RsClientes[campo].Value()); }

// The Outlook items of the current record of rs, one call per agenda column.
void borrarAvisosOutlook(const db::Recordset& rs, const Columnas& cols) {
  foundation::AppState& s = foundation::app();
  const auto& outlook = foundation::windowTable().ModificarAvisoOutlookOfRecord;
  if (s.Preferencias.AcOutlook != 1 || !outlook) return;
  for (int c = 0; c < cols.cuantas(); ++c)
    if (cols.agenda(c))
      outlook(3, cols.s, cols.t, base::Date::today(), rs[cols.campo(c)].Value(), rs["Fecha"].Value(),
              cliente("Empresa"), cliente("Delegacion"));
}

void avisar(const QStringList& lineas) {
  if (!lineas.isEmpty()) ui::MsgBox(lineas.join(QChar(13)));
}

// A copy of the document at origen in the current client's documents folder
// of the current tab; "?" when it cannot be made (the user is told why). The
// file copied is added to `copiado` (the document root's own path of it).
QString copiarDocumento(const QString& origen, QString& copiado) {
  const QString dentro = DocumentoDentroDeRaiz(origen);
  if (dentro.isEmpty()) {
    ui::MsgBox(TextoFueraDeRaiz(origen));
    return QStringLiteral("?");
  }
  base::ErrorTrap trap;
  QString destino;
  const bool hecho = trap.run([&] {
    const QString carpeta = foundation::RutaDocumentosCliente();
    destino = files::joinPath(carpeta, NombreLibre(carpeta, files::fileNameOf(dentro)));
    ui::doEvents();
    files::copyFile(dentro, destino);
  });
  if (!hecho) {
    foundation::Mensaje(kMensajeSinCopia);
    return QStringLiteral("?");
  }
  copiado = dentro;
  return destino;
}

void pegar(ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AppState& s = foundation::app();
  const QString reg = s.PortapapelesReg;
  const Columnas origen{s.Perfil, numero(foundation::LeerDato(reg, 2)), numero(foundation::LeerDato(reg, 1))};
  const Columnas destino = actuales();
  bool iguales = foundation::LeerDato(s.Perfil.DefApartados(origen.s, origen.t), 3) ==
                 foundation::LeerDato(s.Perfil.DefApartados(destino.s, destino.t), 3);
  for (int c = 0; iguales && c < destino.cuantas(); ++c) iguales = origen.tipo(c) == destino.tipo(c);
  if (!iguales) {
    foundation::Mensaje(kMensajeTiposDistintos);
    return;
  }

  // What the row takes from the copied one, worked out first: a document is
  // copied (and the user told when it cannot be) before anything is locked.
  db::Recordset& fuente = s.RsPortapapeles;
  struct Valor {
    QString campo;
    base::Variant valor;
    bool codigo = false;  // a running code: the next free number, taken when written
  };
  std::vector<Valor> valores;
  QStringList mostrados{QStringLiteral("Fecha")};
  // The documents copied, which go again when the row is not stored.
  QStringList copias;
  const auto sinCopias = [&] {
    base::ErrorTrap trap;
    for (const QString& c : copias) trap.run([&] { files::removeFile(c); });
  };
  // The client as the grid showed it when it was filled: another
  // workstation may have renamed it (its key changes, its row does not) or
  // deleted it since, and given its row to a new client, which the write
  // finds out.
  const ClienteDelGrid* mostrado = ClienteMostrado(RGrid);
  const QString empresa = mostrado ? mostrado->empresa : cliente("Empresa");
  const QString delegacion = mostrado ? mostrado->delegacion : cliente("Delegacion");
  const designer::ClientSeen visto = mostrado ? mostrado->visto : designer::SeeClient(s.BaseDatos, empresa, delegacion);
  designer::ClientNow ahora;
  try {
    for (int c = 0; c < destino.cuantas(); ++c) {
      const QString f = destino.campo(c);
      mostrados << f;
      if (destino.tipo(c) == 255) {
        if (destino.param(c, 1) != QLatin1String("1")) continue;
        const QString ruta = texto(fuente[f].Value());
        QString copiado;
        const QString copia = ruta.size() <= 2 ? QStringLiteral("?") : copiarDocumento(ruta, copiado);
        if (!copiado.isEmpty()) copias << copia;
        valores.push_back({f, copia});
      } else if (destino.tipo(c) == 5 && destino.param(c, 6) == QLatin1String("1")) {
        valores.push_back({f, base::Variant::null(), true});
      } else {
        valores.push_back({f, fuente[f].Value()});
      }
    }

    // The row written in one transaction with the codes it takes. The table
    // is read inside it, as it is now: a column another workstation added
    // since the grid loaded gets what every other row got when it was added,
    // and the row goes under its client as it is now.
    {
      db::Database base = s.BaseDatos;
      const QString tabla = destino.tabla();
      db::TransactionGuard transaccion(base);
      ahora = designer::FindClientNow(base, empresa, delegacion, visto);
      if (ahora.found()) {
        db::Recordset rs = base.OpenRecordset(
            // client rows: count
            QStringLiteral("SELECT * FROM %1 WHERE rowid = -1").arg(foundation::bracketed(tabla)), db::dbOpenDynaset);
        rs.AddNew();
        rs["Empresa"].setValue(ahora.company);
        rs["Delegacion"].setValue(ahora.branch);
        for (const Valor& v : valores)
          rs[v.campo].setValue(v.codigo ? base::Variant(double(foundation::SiguienteNumero(base, v.campo, tabla)))
                                        : v.valor);
        rs["Fecha"].setValue(base::Date::now());
        designer::UnshownColumns(base, rs.Fields(), tabla, destino.s, destino.t, mostrados).fill(rs);
        rs.Update();
        transaccion.commit();
      }  // a client gone: rolled back, nothing written
    }
  } catch (const base::RuntimeError&) {
    // Nothing stored: the copied row's files stay where they were, the
    // copies made for it go, and the clipboard keeps the row.
    sinCopias();
    throw;
  }
  if (!ahora.found()) {
    sinCopias();
    ui::MsgBox(designer::ClientNotFoundText(empresa, delegacion, ahora));
    return;
  }
  s.PortapapelesReg.clear();
  if (ahora.state == designer::ClientNow::State::Renamed)
    ui::MsgBox(designer::ClientRenamedText(empresa, delegacion, ahora));
  RellenarRGrid(RGrid, T2);
}

}  // namespace

int NivelGrid(const ui::RecordGrid& RGrid) { return numero(RGrid.Tag()); }

bool FilaConRegistro(const ui::RecordGrid& RGrid, int fila) {
  if (fila < 1 || fila >= RGrid.Rows()) return false;
  return !RGrid.TextMatrix(fila, 0).isEmpty() || !RGrid.cellPicture(fila, 0).isNull();
}

bool PosicionarRegistro(const ui::RecordGrid& RGrid, int fila) {
  db::Recordset& rs = foundation::app().RsApartado;
  if (!ClaveFila(RGrid, fila)) return false;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        rs.Requery();
        for (; !rs.EOF(); rs.MoveNext())
          if (MismoRegistro(RGrid, fila, rs)) return true;
        return false;
      },
      false);
}

namespace {

// Makes current in RsApartado the record grid row fila showed; when another
// workstation deleted it (or made another on its number) the user is told
// and, given the tree beside the grid, the grid is filled again.
bool registroMostrado(ui::RecordGrid& RGrid, int fila, const ui::Control* T2, bool rellenar = true) {
  if (PosicionarRegistro(RGrid, fila)) return true;
  ui::MsgBox(QString::fromUtf8(designer::kEntryGoneText));
  base::ErrorTrap trap;
  if (rellenar) trap.run([&] { RellenarRGrid(RGrid, T2); });
  return false;
}

}  // namespace

void BorrarSeleccionRegGrid(ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AppState& s = foundation::app();
  RGrid.setCol(0);
  const int fila = RGrid.Row();
  if (NivelGrid(RGrid) < 2 || !FilaConRegistro(RGrid, fila)) return;
  if (!registroMostrado(RGrid, fila, T2)) return;
  const Columnas cols = actuales();
  QStringList documentos;
  for (int c = 0; c < cols.cuantas(); ++c) {
    if (cols.tipo(c) != 255) continue;
    const QString valor = texto(s.RsApartado[cols.campo(c)].Value());
    if (HayDocumento(valor)) documentos << valor;
  }
  if (!documentos.isEmpty()) {
    ui::Form* ventana = RGrid.form();
    if (ventana) ventana->setEnabled(false);
    const bool borrar = PreguntarBorrar();
    if (ventana) ventana->setEnabled(true);
    if (!borrar) return;
  }

  base::ErrorTrap trap;
  trap.run([&] { borrarAvisosOutlook(s.RsApartado, cols); });
  // Deleted only while it is still the record the row showed: the warning
  // may have waited long enough for another workstation to change that.
  bool otro = false;
  try {
    db::TransactionGuard transaccion(s.BaseDatos);
    otro = !MismoRegistro(RGrid, fila, s.RsApartado);
    if (!otro) {
      s.RsApartado.Delete();
      transaccion.commit();
    }
  } catch (const base::RuntimeError& e) {
    ui::MsgBox(QString::fromUtf8("No es posible borrar el registro; se conserva con sus documentos.") + QChar(13) +
               e.description());
    RellenarRGrid(RGrid, T2);
    return;
  }
  if (otro) {
    ui::MsgBox(QString::fromUtf8(designer::kEntryGoneText));
    RellenarRGrid(RGrid, T2);
    return;
  }
  avisar(BorrarDocumentos(documentos));
  RGrid.setEnabled(true);
  RellenarRGrid(RGrid, T2);
}

void MoverCopiarPegarRegGrid(quint8 Operacion, ui::RecordGrid& RGrid, const ui::Control* T2) {
  foundation::AppState& s = foundation::app();
  if (NivelGrid(RGrid) < 2) return;
  // Only the copy and the paste: no command of the program cuts a record,
  // and a cut would have to delete its source by a row number another
  // workstation may since have given to another record.
  if (Operacion == 1) {
    if (!FilaConRegistro(RGrid, RGrid.Row()) || !registroMostrado(RGrid, RGrid.Row(), T2)) return;
    s.PortapapelesReg =
        QStringLiteral(" %1,%2,%3").arg(Operacion).arg(s.SectorActual).arg(s.ApartadoActual);
    s.RsPortapapeles = s.RsApartado.Clone();
  } else if (Operacion == 3 && !s.PortapapelesReg.isEmpty()) {
    pegar(RGrid, T2);
  }
}

void DuplicarRegistro(ui::RecordGrid& RGrid, const ui::Control* T2, ui::ProgressBar& InfoBar) {
  MoverCopiarPegarRegGrid(1, RGrid, T2);
  InfoBar.setValue(100);
  MoverCopiarPegarRegGrid(3, RGrid, T2);
  InfoBar.setValue(0);
}

void FinAccion(ui::RecordGrid& RGrid) {
  foundation::AppState& s = foundation::app();
  const int fila = RGrid.Row();
  if (NivelGrid(RGrid) < 2 || !FilaConRegistro(RGrid, fila) || !registroMostrado(RGrid, fila, nullptr, false)) return;
  for (int c = 0; c < RGrid.Cols(); ++c) {
    if (!RGrid.cellPicture(fila, c).isNull()) continue;
    RGrid.setRow(fila);
    RGrid.setCol(c);
    RGrid.setCellFontStrikeThrough(true);
  }
  if (RGrid.MouseCol() >= 0 && RGrid.MouseCol() < RGrid.Cols()) RGrid.setCol(RGrid.MouseCol());

  const Columnas cols = actuales();
  base::ErrorTrap trap;
  trap.run([&] { borrarAvisosOutlook(s.RsApartado, cols); });
  s.RsApartado.Edit();
  for (int c = 0; c < cols.cuantas(); ++c) {
    if (cols.tipo(c) != 0) continue;
    const base::Variant valor = s.RsApartado[cols.campo(c)].Value();
    if (valor.isNull()) continue;
    const base::Date d = valor.toDate();
    s.RsApartado[cols.campo(c)].setValue(
        base::Date::fromParts(d.year(), d.month(), d.day(), d.hour(), d.minute(), 1));
  }
  s.RsApartado.Update();
}

void NuevaEntrada(ui::RecordGrid& RGrid, const std::function<void(int columna)>& abrirFila) {
  RGrid.setRows(RGrid.Rows() + 1);
  RGrid.setRow(RGrid.Rows() - 1);
  base::ErrorTrap trap;
  trap.run([&] { RGrid.SetFocus(); });
  RGrid.setCol(0);
  if (abrirFila) abrirFila(RGrid.Col());
  RGrid.Refresh();
}

void AgendaPropia() {
  foundation::AppState& s = foundation::app();
  foundation::CrearNotaAgenda();
  const QString gestor = s.NivelSeguridad().trimmed() == QLatin1String("3") ? s.GestorActual.Nombre.value.trimmed()
                                                                           : s.Preferencias.GestorOrdenador.trimmed();
  if (foundation::windowTable().AbrirAgenda) foundation::windowTable().AbrirAgenda(gestor, base::Date::today());
}

void VerAvisoEnAgenda(const ui::RecordGrid& RGrid) {
  foundation::AppState& s = foundation::app();
  foundation::CrearNotaAgenda();
  const Columnas cols = actuales();
  int columna = -1;
  for (int c = 0; c < cols.cuantas() && columna < 0; ++c)
    if (cols.agenda(c)) columna = c;
  if (columna < 0) {
    ui::MsgBox(QStringLiteral("Este apartado no tiene ninguna fecha visible en la agenda"));
    return;
  }
  const QString sgd = foundation::ColumnaSGD(cols.s);
  QString gestor;
  base::ErrorTrap trap;
  trap.run([&] {
    s.RsAux = s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT [%1] FROM SecSeg WHERE Empresa Like ? AND Delegacion Like ?").arg(sgd),
        db::dbOpenDynaset, {db::LikeLiteral(cliente("Empresa")), db::LikeLiteral(cliente("Delegacion"))});
    if (!s.RsAux.EOF()) gestor = texto(s.RsAux[sgd].Value()).trimmed();
  });
  if (gestor.isEmpty() || gestor == QLatin1String("?")) {
    ui::MsgBox(QStringLiteral("No existe gestor asociado"));
    return;
  }
  base::Date dia;
  if (!base::parseDate(RGrid.TextMatrix(RGrid.RowSel(), columna), dia)) {
    ui::MsgBox(QString::fromUtf8("La fila seleccionada no tiene fecha en la agenda."));
    return;
  }
  if (foundation::windowTable().AbrirAgenda) foundation::windowTable().AbrirAgenda(gestor, dia);
}

}  // namespace sectors
