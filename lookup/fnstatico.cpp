// The lookup-list entry editor.
#include "lookup/fnstatico.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/names.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanacliente.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "lookup/gestores.h"
#include "lookup/modrelacion.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/ui/dialogs.h"

#include <QListWidget>

#include <algorithm>
#include <functional>

namespace lookup {

namespace {

using foundation::app;

constexpr int kIntro = 13;

// A descriptor that cannot be read has no items.
QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

QString barraPrestada() { return app().VPrincipal ? app().VPrincipal->CmdBarTag() : QString(); }

foundation::VentanaCliente* cliente() { return foundation::windowTable().VCliente; }

struct Lista {
  QString tabla;
  QString columna;
};

// "Tabla-Columna": the table before the first "-", the column after it.
Lista partirOrigen(const QString& origen) {
  const qsizetype guion = origen.indexOf(QLatin1Char('-'));
  if (guion < 0) return {origen, QString()};
  return {origen.left(guion), origen.mid(guion + 1)};
}

bool esListaDeTabla(const QString& tipo) { return tipo == QLatin1String("30") || tipo == QLatin1String("32"); }

// The table and column of a client-card field: its lookup source for the
// list types, else its own table and column.
Lista listaDeCampo(const QString& descriptor, bool deOrigen) {
  if (deOrigen) return partirOrigen(item(descriptor, 8));
  return {item(descriptor, 11), item(descriptor, 10)};
}

void avisoFallo(const base::RuntimeError& e) {
  ui::MsgBox(QStringLiteral("No es posible guardar la entrada: ") +
                 (e.description().isEmpty() ? base::errorDescription(e.number()) : e.description()),
             ui::vbOKOnly + ui::vbExclamation);
}

void cancelarEdicion(db::Recordset& rs) {
  base::ErrorTrap trap;
  trap.run([&] {
    if (rs.isOpen() && rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
  });
}

// Whether the list's rows hold exactly texto now: its statement is run again
// (inside the caller's transaction, so that what another workstation added
// or deleted since the window opened counts) and every row is walked, a
// dynaset's record count only counting the rows read so far. The database's
// own comparison would take "DIRECTOR" for "Director". Leaves rs on the
// first such row.
bool hayEntrada(db::Recordset& rs, const QString& columna, const QString& texto) {
  rs.Requery();
  for (; !rs.EOF(); rs.MoveNext()) {
    const base::Variant v = rs[columna].Value();
    if (!v.isNull() && v.text() == texto) return true;
  }
  return false;
}

// Adds a list entry in one transaction: `write` fills the new row, or
// answers false before adding one when the entry is there by now. A
// failure leaves nothing and is told. True when the entry was stored.
bool storeEntry(db::Recordset& rs, const std::function<bool()>& write) {
  try {
    db::TransactionGuard t(app().BaseDatos);
    if (!write()) return false;
    rs.Update();
    t.commit();
  } catch (const base::RuntimeError& e) {
    cancelarEdicion(rs);
    avisoFallo(e);
    return false;
  }
  return true;
}

}  // namespace

FNStatico::FNStatico() : Form("FNStatico") {
  setCaption(QStringLiteral("Nuevo"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  // Its callers give it captions as long as "Introduzca el Nombre del Cliente
  // Nuevo": the window widens to show them whole.
  setFitsCaption(true);
  Move(0, 0, kAnchoDisenado, 4710);

  Nombre.setCaption(QStringLiteral("Entrada"));
  LDatos.setMaxLength(foundation::kUncutBox);  // a name too long is refused whole (AgregarStaticos)
  Label1.setCaption(QStringLiteral("Ya existen:"));
  List.setSorted(true);
  // The list may hold a firm's every company: laid out a batch at a time
  // between the event loop's turns, the window draws and answers at once.
  List.list()->setLayoutMode(QListView::Batched);
  List.list()->setBatchSize(2000);
  colocar();
  Timer1.setInterval(10);

  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  LDatos.Change = [this] { LDatos_Change(); };
  LDatos.KeyPress = [this](int& k) { LDatos_KeyPress(k); };
  List.Click = [this] { List_Click(); };
  List.DblClick = [this] { List_DblClick(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BBorrar.Click = [this] { BBorrar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  // Escape leaves as Salir does, handing back nothing.
  BCancelar.setCancel(true);
}

void FNStatico::colocar() {
  // Wider than designed, the boxes widen with the window and the buttons keep
  // to its left, middle and right.
  const int mas = std::max(0, Width() - kAnchoDisenado);
  const int ancho = 3780 + mas;
  Nombre.Move(120, 120, ancho, 255);
  LDatos.Move(120, 390, ancho, 315);
  Bar1.Move(120, 735, ancho, 90);
  Label1.Move(120, 885, ancho, 255);
  List.Move(120, 1155, ancho, 2520);
  BAceptar.Move(120, 3795, 1200, 375);
  BBorrar.Move(1410 + mas / 2, 3795, 1200, 375);
  BCancelar.Move(2700 + mas, 3795, 1200, 375);
}

void FNStatico::Form_Resize() { colocar(); }

FNStatico::Modo FNStatico::modo() const {
  const QString& tag = Nombre.Tag();
  if (tag == QLatin1String("Empresa")) return Modo::Empresa;
  if (tag == QLatin1String("Delegacion")) return Modo::Delegacion;
  if (tag == QLatin1String("Gestor")) return Modo::Gestor;
  const QString barra = barraPrestada();
  if (barra == QLatin1String("vcliente")) {
    const QString grupo = item(tag, 3);
    if (grupo == QLatin1String("6")) return Modo::GestorCliente;
    if (grupo == QLatin1String("8")) return Modo::Relacion;
    return Modo::ListaCliente;
  }
  if (barra == QLatin1String("eregistros")) return Modo::ListaColumna;
  return Modo::Ninguno;
}

void FNStatico::Form_Load() {
  base::ErrorTrap trap;
  trap.run([&] { foundation::TextosFNStatico(*this); });
  trap.run([&] { BBorrar.setCaption(foundation::Texto(408, app().OffsetIdioma)); });
  if (Tag() == QLatin1String("NoBorrar")) BBorrar.setVisible(false);
  Timer1.setEnabled(true);
}

void FNStatico::Form_Activate() {
  // In these two modes the Borrar of the original added like Aceptar.
  const Modo m = modo();
  if (m == Modo::GestorCliente || m == Modo::Relacion) BBorrar.setVisible(false);
  // Añadir waits for a manager picked from the list.
  if (m == Modo::GestorCliente) BAceptar.setEnabled(!LDatos.Text().isEmpty());
}

void FNStatico::Timer1_Timer() {
  if (!LDatos.reachable()) return;
  base::ErrorTrap trap;
  if (trap.run([&] { LDatos.SetFocus(); })) Timer1.setEnabled(false);
}

// The signs an entry of the mode may not hold (besides control characters),
// typed or pasted alike. The apostrophe marks a new company or branch in
// what the window hands back, and the bar separates the permissions
// window's entries; a relation only searches a name, a bound value, so
// O'Brien can be typed there.
QString FNStatico::refusedSigns() const {
  switch (modo()) {
    case Modo::Empresa: return foundation::reservedSigns(foundation::NameKind::Company);
    case Modo::Relacion: return QStringLiteral("|");
    default: return foundation::reservedSigns(foundation::NameKind::ListEntry);
  }
}

void FNStatico::LDatos_KeyPress(int& KeyAscii) {
  const Modo m = modo();
  if (m == Modo::GestorCliente) {
    KeyAscii = 0;  // a manager is picked from the list
    return;
  }
  // A refused sign is said to be refused: "O'Brien" never becomes "OBrien"
  // without a word.
  if (const QString motivo = foundation::keyRefusal(KeyAscii, refusedSigns()); !motivo.isEmpty()) {
    KeyAscii = 0;
    ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  // A manager's name must fit the security record.
  if (m == Modo::Gestor && KeyAscii >= 32 && LDatos.Text().size() - LDatos.SelLength() >= kLargoGestor) KeyAscii = 0;
  if (KeyAscii == kIntro && BAceptar.Enabled()) {
    KeyAscii = 0;
    AgregarStaticos(false);
  }
}

void FNStatico::LDatos_Change() {
  const QString texto = LDatos.Text();
  int hallada = -1;
  // A manager picked from the list stays the one picked: the search would
  // move to the first name that differs from it only by case.
  if (modo() != Modo::GestorCliente)
    for (int i = 0; i < List.ListCount(); ++i)
      if (List.List(i).left(texto.size()).compare(texto, Qt::CaseInsensitive) == 0) {
        List.setListIndex(i);
        hallada = i;
        break;
      }
  BAceptar.setEnabled(!texto.isEmpty());
  if (hallada < 0 || List.List(hallada) != texto) BBorrar.setEnabled(false);
}

// A manager of the client card is picked, never typed: the entry picked in
// the list, by a click, the arrow keys or a double click, is the one Añadir
// stores, and the box shows it.
void FNStatico::List_Click() {
  if (modo() == Modo::GestorCliente) LDatos.setText(List.Text());
}

void FNStatico::List_DblClick() {
  if (Tag() == QLatin1String("N")) return;
  LDatos.setText(List.Text());
  if (Tag() != QLatin1String("NoBorrar")) BBorrar.setEnabled(true);
}

void FNStatico::BCancelar_Click() {
  entregar(QString());
  Unload();
}

void FNStatico::avanzar(int valor) { Bar1.setValue(valor); }

void FNStatico::entregar(const QString& valor) {
  if (foundation::VentanaCliente* v = cliente()) v->setNewReg(valor);
}

bool FNStatico::yaExiste() {
  const QString texto = LDatos.Text();
  for (int i = 0; i < List.ListCount(); ++i)
    if (List.List(i) == texto) {
      ui::MsgBox(QStringLiteral("Ya existe"), ui::vbOKOnly);
      return true;
    }
  return false;
}

bool FNStatico::yaExisteAhora(const QString& columna) {
  const QString texto = LDatos.Text();
  if (!hayEntrada(app().RsAux, columna, texto)) return false;
  // Another workstation added it since the window opened: it is listed now.
  List.AddItem(texto);
  ui::MsgBox(QStringLiteral("Ya existe"), ui::vbOKOnly);
  return true;
}

bool FNStatico::borrarEntrada(const QString& columna) {
  foundation::AppState& s = app();
  db::Recordset& rs = s.RsAux;
  const QString texto = LDatos.Text();
  try {
    db::TransactionGuard t(s.BaseDatos);
    if (!hayEntrada(rs, columna, texto)) {
      // Deleted elsewhere since the window opened: it goes from the list too.
      for (int i = List.ListCount() - 1; i >= 0; --i)
        if (List.List(i) == texto) List.RemoveItem(i);
      BBorrar.setEnabled(false);
      ui::MsgBox(QString::fromUtf8("No se pudo borrar la entrada: otro puesto ya la ha borrado."),
                 ui::vbOKOnly + ui::vbExclamation);
      return false;
    }
    rs.Delete();
    t.commit();
  } catch (const base::RuntimeError& e) {
    cancelarEdicion(rs);
    ui::MsgBox(QStringLiteral("No se pudo borrar la entrada: ") +
                   (e.description().isEmpty() ? base::errorDescription(e.number()) : e.description()),
               ui::vbOKOnly + ui::vbExclamation);
    return false;
  }
  return true;
}

void FNStatico::AgregarStaticos(bool Borrar) {
  if (LDatos.Text().isEmpty()) return;
  // The whole entry, as the key filter would have let it through: a pasted
  // one too. A manager field of the client card and a deletion store no name.
  if (!Borrar && modo() != Modo::GestorCliente) {
    QString motivo = foundation::nameRefusal(LDatos.Text(), refusedSigns());
    // A manager's name has its own limit, said by GestionarGestor.
    if (motivo.isEmpty() && modo() != Modo::Gestor) motivo = foundation::nameTooLong(LDatos.Text(), foundation::kLongestEntry);
    if (!motivo.isEmpty()) {
      ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
      return;
    }
  }
  switch (modo()) {
    case Modo::Empresa:
      entregar(base::Trim(LDatos.Text()) + QLatin1Char('\''));
      Unload();
      return;
    case Modo::Delegacion:
      entregar(QLatin1Char('\'') + base::Trim(LDatos.Text()));
      Unload();
      return;
    case Modo::Gestor: GestionarGestor(*this, Borrar); return;
    case Modo::ListaCliente: listaCliente(Borrar); return;
    case Modo::GestorCliente:
      if (!Borrar) gestorCliente();
      return;
    case Modo::Relacion:
      if (!Borrar) relacion();
      return;
    case Modo::ListaColumna: listaColumna(Borrar); return;
    case Modo::Ninguno: Unload(); return;
  }
}

void FNStatico::listaCliente(bool borrar) {
  foundation::AppState& s = app();
  const QString campo = Nombre.Tag();
  const bool deOrigen = esListaDeTabla(item(campo, 9));
  const Lista lista = listaDeCampo(campo, deOrigen);
  db::Recordset& rs = s.RsAux;
  if (borrar) {
    if (borrarEntrada(lista.columna)) Unload();
    return;
  }
  if (yaExiste()) return;
  // A list drawn from the client table itself would make a client of the entry.
  if (lista.tabla.compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0) {
    ui::MsgBox(QString::fromUtf8("Esta lista se forma con los datos de los clientes: no admite entradas nuevas."),
               ui::vbOKOnly);
    return;
  }
  const bool guardada = storeEntry(rs, [&] {
    if (yaExisteAhora(lista.columna)) return false;
    const bool vacia = rs.BOF() && rs.EOF();
    rs.AddNew();
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& otro = s.Perfil.DefCampos(i);
      const Lista suya = listaDeCampo(otro, deOrigen);
      if (suya.tabla.isEmpty() || suya.tabla.compare(lista.tabla, Qt::CaseInsensitive) != 0) continue;
      if (suya.columna.compare(lista.columna, Qt::CaseInsensitive) == 0) {
        rs[lista.columna].setValue(LDatos.Text());
        continue;
      }
      const QString defecto = item(otro, 14);
      if (item(otro, 9) == QLatin1String("0") && defecto == QLatin1String("01/01/2200")) {
        rs[suya.columna].setValue(base::Date::today());
      } else {
        rs[suya.columna].setValue(defecto);
      }
    }
    const QString grupo = item(campo, 3);
    const QString tipo = item(campo, 9);
    if (grupo == QLatin1String("2") && tipo == QLatin1String("1") && vacia) rs["Default"].setValue(quint8(1));
    if ((grupo == QLatin1String("1") || grupo == QLatin1String("2") || grupo == QLatin1String("3")) && !deOrigen) {
      rs["Empresa"].setValue(s.RsClientes["Empresa"].Value());
      rs["Delegacion"].setValue(s.RsClientes["Delegacion"].Value());
    }
    return true;
  });
  if (!guardada) return;
  if (foundation::VentanaCliente* v = cliente()) v->RefreshF5();
  // A client's entries come several at a time (a company's contacts): the
  // window stays for the next one, which would otherwise be typed into the
  // client window behind it and go nowhere. "Salir" closes it.
  List.AddItem(LDatos.Text());
  LDatos.setText(QString());
  base::ErrorTrap trap;
  trap.run([&] { LDatos.SetFocus(); });
}

void FNStatico::gestorCliente() {
  foundation::VentanaCliente* v = cliente();
  if (!v) {
    Unload();
    return;
  }
  foundation::AppState& s = app();
  const QString campo = Nombre.Tag();
  const QString nombre = LDatos.Text();
  const QString columna = item(campo, 15);
  v->GuardarenSecSeg(campo, nombre, 0);
  const QString ss = columna.mid(3, 2);
  const QString sector = QString::number(ss.toInt());
  const QString clave = QStringLiteral("P6") + ss + nombre +
                        QString::number(v->HijosSeleccionado() + 1).rightJustified(2, QLatin1Char('0'));
  const QString padre = QStringLiteral("P6") + sector;
  if (columna.startsWith(QLatin1String("SGD"))) {
    v->AgregarNodo(padre, clave, nombre, 23, QStringLiteral("1,6,2,") + sector, false);
    if (foundation::windowTable().AplicarPlantillaCliente) {
      base::ErrorTrap trap;
      trap.run([&] {
        foundation::windowTable().AplicarPlantillaCliente(nombre, s.RsClientes["Empresa"].Value().text(),
                                                                  s.RsClientes["Delegacion"].Value().text(),
                                                                  quint8(ss.toInt()));
      });
    }
    v->RefreshF5();
  } else {
    v->AgregarNodo(padre, clave, nombre, 16, QStringLiteral("2,6,2,") + sector, true);
  }
  Unload();
}

void FNStatico::relacion() {
  ModRelacion editor(*this);
  editor.Load();
  if (editor.Loaded()) editor.Show(ui::vbModal);
  if (foundation::VentanaCliente* v = cliente()) v->RefreshF5();
  Unload();
}

void FNStatico::listaColumna(bool borrar) {
  foundation::AppState& s = app();
  const QString param = Nombre.Tag();
  const bool deCliente = item(param, 7) == QLatin1String("1");
  const QString origen = item(param, deCliente ? 4 : 3);
  const qsizetype guion = origen.indexOf(QLatin1Char('-'));
  const QString columna = guion < 0 ? origen : origen.mid(guion + 1);
  db::Recordset& rs = s.RsAux;
  if (borrar) {
    if (borrarEntrada(columna)) Unload();
    return;
  }
  if (yaExiste()) return;
  const bool guardada = storeEntry(rs, [&] {
    if (yaExisteAhora(columna)) return false;
    rs.AddNew();
    if (deCliente) {
      rs["Empresa"].setValue(s.RsClientes["Empresa"].Value());
      rs["Delegacion"].setValue(s.RsClientes["Delegacion"].Value());
    }
    rs[columna].setValue(LDatos.Text());
    return true;
  });
  if (guardada) Unload();
}

void MostrarGestores(const QString& caption, bool conLista) {
  foundation::AppState& s = app();
  FNStatico w;
  w.Load();
  w.Nombre.setCaption(foundation::Texto(241, s.OffsetIdioma));
  w.setCaption(caption);
  w.Nombre.setTag(QStringLiteral("Gestor"));
  foundation::AbrirGestores();
  if (conLista && s.RsAux.isOpen()) {
    base::ErrorTrap trap;
    trap.run([&] {
      while (!s.RsAux.EOF()) {
        const base::Variant g = s.RsAux["Gestor"].Value();
        if (!g.isNull()) w.List.AddItem(g.text());
        s.RsAux.MoveNext();
      }
    });
  }
  w.Show(ui::vbModal);
}

}  // namespace lookup
