// The column designer's accept and cancel; see ncolumna.h.
#include "designer/aceptacion.h"
#include "designer/campocolumna.h"
#include "designer/columnaccept.h"
#include "designer/ncolumna.h"

#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

#include <QSet>
#include <array>
#include <vector>

namespace designer {

namespace {

using namespace foundation;

// The limit is compared with ColumnaActual, an index from zero: a new column at index 18 still
// goes in, one at index 19 is refused.
constexpr int kMaxColumnas = 19;
constexpr int kLargoTitulo = 50;
const char* const kTituloAviso = "Aviso La Velnaris";

QString marca(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }
// Each CR LF pair turns into a single blank before limpio sees the text, so two lines "a" and "b"
// come out as "a b".
QString sinSaltos(QString t) { return limpio(t.replace(QLatin1String("\r\n"), QLatin1String(" "))); }

}  // namespace

// --- Accept ----------------------------------------------------------------

void NColumna::BAceptar_Click() {
  // A second click that arrives while a message box or the storing is under way ends here.
  // Form_QueryUnload reads the same flag to keep the window open, so it has to be cleared on the
  // way out whether the accept worked or not.
  if (aceptando_) return;
  if (!puedeDisenar()) {
    avisar(QStringLiteral("Solo se pueden cambiar las columnas en modo personalizar, como administrador."));
    return;
  }
  aceptando_ = true;
  // Cleared first, so that the test after aceptar sees a collision met by this accept and not one
  // left from earlier.
  app().PerfilEnConflicto = false;
  Timer1.setEnabled(true);
  BAceptar.setEnabled(false);
  BCancelar.setEnabled(false);
  // -1 means the column stays where it is; a deeper catalogue level puts here the place just after
  // its parent level.
  int destino = -1;
  const bool hecho = aceptar(destino);
  Timer1.setEnabled(false);
  Info.setVisible(false);
  Info.setValue(0);
  BAceptar.setEnabled(true);
  BCancelar.setEnabled(true);
  aceptando_ = false;
  // A refusal or an ordinary failure leaves the dialog open with its entries, so that the user can
  // correct them and accept again.
  if (!hecho && !app().PerfilEnConflicto) {
    Bar1.setValue(0);
    return;
  }
  base::ErrorTrap trap;
  // After another workstation's colliding change the dialog's copies are
  // older than the profile: it closes rather than store them again.
  if (!hecho) destino = -1;
  // The move comes before the grid is refilled, so the grid is drawn with the columns in their new
  // order. With the column at 6 and its parent level at 3, destino is 4 and the callback gets (6,
  // 4). Both callbacks run under the trap, so that an error in them does not keep the dialog from
  // closing.
  if (destino >= 0 && destino != ColumnaActual && retorno_.AjustePosiciones)
    trap.run([&] { retorno_.AjustePosiciones(ColumnaActual, destino); });
  Bar1.setValue(100);
  if (retorno_.RellenarRGrid) trap.run([&] { retorno_.RellenarRGrid(); });
  // Has to be set before Unload: Form_QueryUnload takes an unset flag for a cancel and would put
  // the old copies back over what was just stored.
  cerrado_ = true;
  Unload();
}

// What an accept gathers from the page before anything changes: the
// column's items, the value the rows get, its width, and the columns of its
// catalogue that change with it.
struct NColumna::Aceptacion {
  explicit Aceptacion(const ApartadoPerfil& profileTab) : tab(profileTab) {}
  ApartadoPerfil tab;
  QString tabla;  // the tab's table as the accept began
  quint8 tipo = 0;
  // param starts as the column's present item string. The date, number, list and document pages
  // change single items in it, while the text, memo, yearly and check box pages build it anew.
  // inicial and ancho are held as text, as the save takes them.
  QString param, inicial, ancho;
  bool cambioTipo = false, prefijo = false;
  // Filled by the top level of a catalogue. The new strings wait here, and the siblings in the
  // profile stay untouched until the save.
  std::vector<ColumnAcceptInput::Sibling> hermanas;
  // Set by a catalogue level below the top, to the index after its parent level.
  int destino = -1;
};

bool NColumna::aceptar(int& destino) {
  AppState& s = app();
  // Has to come before the profile is read: after a failed save the profile holds its former state
  // again, and the dialog's own work is kept in trabajo_.
  retomarTrabajo();
  const QString titulo = TModificar.Text();
  if (!tituloAdmitido(titulo)) return false;
  Aceptacion a{ApartadoPerfil{s.Perfil, s.SectorActual, s.ApartadoActual}};
  a.tabla = a.tab.tabla();
  // The page's caption carries the type as a number. A caption that is no number gives 0.
  a.tipo = quint8(Tab.TabCaption(Tab.Tab()).toInt());
  a.param = s.Perfil.ParamColumnas(s.SectorActual, s.ApartadoActual, ColumnaActual);
  // A new column has no values to convert, so it never counts as a change of type. leerLista can
  // still raise the flag for a list that stays a list but changes its kind.
  a.cambioTipo = !nueva_ && a.tipo != TipoGuardado;
  // Text that does not start with a number gives 0 and 12000 gives 9999. leerNivelDeCatalogo may
  // replace the result afterwards.
  a.ancho = dato(std::clamp(int(base::Val(T1.Text())), 0, 9999));  // a deeper catalogue level may be hidden
  if (!leerPagina(a)) return false;
  // Handed out before the last checks and the save, so it can hold a place even when the accept
  // then fails; the caller resets it in that case.
  destino = a.destino;
  QString campo;
  if (!campoDeLaColumna(a, titulo, campo)) return false;
  return guardar(a, titulo, campo);
}

// Everything is checked before anything changes: room for a new column, and
// its title.
bool NColumna::tituloAdmitido(const QString& titulo) {
  // Changing an existing column takes no further place, so the limit does not apply to it.
  if (nueva_ && ColumnaActual >= kMaxColumnas) {
    ui::MsgBox(QString::fromUtf8("No es posible añadir mas columnas"));
    return false;
  }
  // Trimming serves this test alone; the title goes on as typed, with its outer blanks.
  if (titulo.trimmed().isEmpty()) {
    ui::MsgBox(QStringLiteral("El campo nombre no puede estar vacio."));
    return false;
  }
  return nombreAdmitido(titulo, kLargoTitulo, foundation::reservedSigns(foundation::NameKind::Column));
}

// The mark of entry i of the page's options list.
QString NColumna::entrada(int i) const { return marca(i < L2.ListCount() && L2.Selected(i)); }

// The calendar and agenda marks of the options list's entries outlook and agenda.
QString NColumna::oa(int outlook, int agenda) const {
  // Both marks share one item: the calendar adds 2 and the agenda 1, so the calendar alone gives
  // "2" and both give "3". The positions are passed in because the two entries stand at different
  // places in each type's list.
  const bool o = outlook < L2.ListCount() && L2.Selected(outlook);
  const bool g = agenda < L2.ListCount() && L2.Selected(agenda);
  return QString::number((o ? 2 : 0) + (g ? 1 : 0));
}

// The items of the column's type from its page; false after the box that
// says why the page cannot be taken.
bool NColumna::leerPagina(Aceptacion& a) {
  QString& param = a.param;
  switch (a.tipo) {
    case tipo_columna::Fecha: return leerFecha(a);
    case tipo_columna::Texto:
    case tipo_columna::Memo: {
      const QString defecto = sinSaltos((a.tipo == tipo_columna::Texto ? T2 : T3).Text());
      // The string is built whole, so items left from another type do not stay. A default of "abc"
      // gives ",?,abc" before the marks are put in.
      param = QStringLiteral(",?,") + defecto;
      param = ponerDato(param, item_texto::OA, oa(0, 1));
      // Without a default the rows get "?", while the default inside the items stays empty.
      a.inicial = defecto.isEmpty() ? QStringLiteral("?") : defecto;
      return true;
    }
    case tipo_columna::Numero: return leerNumero(a);
    case tipo_columna::Lista: return leerLista(a);
    case tipo_columna::Anual:
      param = QStringLiteral(",");
      param = ponerDato(param, item_anual::OA, oa(0, 1));
      param = ponerDato(param, item_anual::Ocultar, entrada(2));
      a.inicial = QStringLiteral("01/01/2200");
      return true;
    case tipo_columna::Documentos:
      // These items go into the present string, so the others a document column has are kept.
      param = ponerDato(param, item_documentos::Adjuntar, entrada(0));
      param = ponerDato(param, item_documentos::VerInfo, entrada(1));
      param = ponerDato(param, item_documentos::Plantillas, entrada(2));
      // The icon's tag is stored unless the box is checked or the tag is empty; both of those
      // store "0".
      param = ponerDato(param, item_documentos::Icono,
                        Check1.Value() == ui::vbChecked || I1.Tag().isEmpty() ? QStringLiteral("0") : I1.Tag());
      a.inicial = QStringLiteral("?");
      return true;
    case tipo_columna::Casilla:
      param = QStringLiteral(",");
      param = ponerDato(param, item_casilla::OA, oa(0, 1));
      param = ponerDato(param, item_casilla::Marcado, marca(Check2.Value() == ui::vbChecked));
      // Read back from the item just written, so the rows that are there start with the same mark
      // as later ones.
      a.inicial = dato(param, item_casilla::Marcado);
      return true;
    default: return false;
  }
}

bool NColumna::leerFecha(Aceptacion& a) {
  QString& param = a.param;
  param = ponerDato(param, item_fecha::Desfase, limpio(T.Text()));
  param = ponerDato(param, item_fecha::Avisos, entrada(0));
  param = ponerDato(param, item_fecha::Modificable, entrada(1));
  param = ponerDato(param, item_fecha::Borrable, entrada(2));
  param = ponerDato(param, item_fecha::Ocultar, entrada(3));
  // CF and RegCampos run side by side: the entry chosen in one gives the field name at the same
  // index in the other. Entry 0, or no choice at all, means the date is counted from no other
  // field.
  const int i = CF.ListIndex();
  const QString origen = i <= 0 ? QString() : RegCampos.List(i);
  param = ponerDato(param, item_fecha::Origen, origen);
  a.inicial = QStringLiteral("01/01/2200");
  // No date may end up counted from itself through other dates.
  const int c = ColumnaActual;
  // Fields already walked through. Without them a ring among other dates, such as B from C and C
  // from B, would keep the loop going for ever.
  QSet<QString> vistos;
  for (QString f = origen; !f.isEmpty() && !vistos.contains(f);) {
    // Say this column A is to count from B, B counts from C and C from A: the walk goes B, C, A
    // and stops here with a refusal. A ring that does not pass through this column is not refused.
    if (f.compare(a.tab.columna(c).campo(), Qt::CaseInsensitive) == 0) {
      ui::MsgBox(QString::fromUtf8(
          "La fecha elegida se calcula, a través de otras fechas, a partir de esta misma columna. Elija otra "
          "relación."));
      return false;
    }
    vistos.insert(f);
    // Stays empty when the field belongs to no other date column or that column has no origin,
    // which ends the walk.
    QString siguiente;
    for (int j = 0; j < a.tab.columnas(); ++j)
      if (j != c && a.tab.columna(j).tipo() == tipo_columna::Fecha && a.tab.columna(j).campo() == f)
        siguiente = a.tab.columna(j).param(item_fecha::Origen);
    f = siguiente;
  }
  return true;
}

bool NColumna::leerNumero(Aceptacion& a) {
  QString& param = a.param;
  // Stored with the decimal point, whatever the locale shows.
  QString defecto = T4.Text().trimmed();
  defecto.replace(QLatin1Char(','), QLatin1Char('.'));
  bool ok = true;
  // An empty default is allowed and is not put to the number test.
  if (!defecto.isEmpty()) defecto.toDouble(&ok);
  if (!ok) {
    ui::MsgBox(QStringLiteral("El valor por defecto tiene que ser un numero."));
    return false;
  }
  param = ponerDato(param, item_numero::Defecto, defecto);
  param = ponerDato(param, item_numero::Moneda, entrada(0));
  param = ponerDato(param, item_numero::Simbolo, limpio(T5.Text()));
  param = ponerDato(param, item_numero::OA, oa(1, 2));
  param = ponerDato(param, item_numero::Modificable, entrada(3));
  param = ponerDato(param, item_numero::Codigo, marca(ONum2.Value()));
  // A column that already has a prefix keeps it. Otherwise this asks whether one is free without
  // reserving it; a.prefijo passes the need for one on to the save. An error while asking gives an
  // empty prefix and so ends in the same box.
  if (ONum2.Value() && dato(param, item_numero::Prefijo).isEmpty()) {
    base::ErrorTrap trap;
    if (trap.value([] { return ColumnAccept::freeCodePrefix(); }, QString()).isEmpty()) {
      ui::MsgBox(QStringLiteral("Todos los Alfanumericos estan asignados"));
      return false;
    }
    a.prefijo = true;
  }
  // A code column gives every row that is there a code of its own.
  a.inicial = ONum2.Value() ? QStringLiteral("0") : defecto;
  return true;
}

bool NColumna::leerLista(Aceptacion& a) {
  QString& param = a.param;
  // No choice in the box gives -1, which is taken as kind 0.
  const int k = std::max(0, CTipoDesplegable.ListIndex());
  // Compared with the items the column had when stored, since a.param may already carry changes
  // made in the dialog.
  const bool otraClase = TipoGuardado == tipo_columna::Lista && numeroDato(ParamGuardado, item_lista::Clase) != k;
  if (k == clase_lista::Cliente || k == clase_lista::OtrosApartados) {
    param = ponerDato(param, item_lista::Origen, QString());
    // The type stays a list, so the comparison in aceptar sees no change. Raising the flag here
    // makes the question about lost values and the conversion run for a new kind as well.
    if (otraClase && !nueva_) a.cambioTipo = true;
  } else if (k == clase_lista::Valores) {
    if (otraClase && !nueva_) a.cambioTipo = true;
    // The source table and field of the former kind must not stay in the items of a value list.
    param = ponerDato(param, item_lista::TablaOrigen, QString());
    param = ponerDato(param, item_lista::CampoOrigen, QString());
  } else if (!leerNivelDeCatalogo(a)) {
    return false;
  }
  const QString defecto = limpio(T6.Text());
  param = ponerDato(param, item_lista::Clase, QString::number(k));
  param = ponerDato(param, item_lista::Defecto, defecto);
  param = ponerDato(param, item_lista::Editable, entrada(1));
  param = ponerDato(param, item_lista::Seleccionable, entrada(0));
  param = ponerDato(param, item_lista::OA, oa(2, 3));
  a.inicial = defecto.isEmpty() ? QStringLiteral("?") : defecto;
  return true;
}

// A level of a product catalogue: its catalogue's level field, and the
// columns of the same catalogue that show with it.
bool NColumna::leerNivelDeCatalogo(Aceptacion& a) {
  QString& param = a.param;
  const int c = ColumnaActual;
  Bar1.setValue(10);
  // The level is the number in the last two characters of the origin: one that ends in "02" is
  // level 2 and belongs to the field "Level2".
  const auto nivelDe = [](const QString& origen) { return int(base::Val(origen.right(2))); };
  const int nivel = nivelDe(dato(param, item_lista::Origen));
  if (nueva_) {
    const QString catalogo = LTablaNueva.Caption();
    const QString campo = QStringLiteral("Level") + QString::number(nivel);
    // A catalogue that cannot be opened counts as one without the level, so the user gets the box
    // and not an error.
    base::ErrorTrap trap;
    const bool existe =
        trap.value([&] { return app().BaseDatos.TableDefs()[catalogo].Fields().contains(campo); }, false);
    if (!existe) {
      ui::MsgBox(QStringLiteral("El catalogo ") + catalogo + QStringLiteral(" no tiene el nivel ") + campo +
                 QStringLiteral("."));
      return false;
    }
    // Written for a new column; an existing one keeps the table and field it has, and the search
    // for its siblings below relies on them.
    param = ponerDato(param, item_lista::TablaOrigen, catalogo);
    param = ponerDato(param, item_lista::CampoOrigen, campo);
  }
  const QString catalogo = dato(param, item_lista::TablaOrigen);
  const auto mismoCatalogo = [&](int j) {
    const ColumnaPerfil otra = a.tab.columna(j);
    return otra.esProducto() && otra.param(item_lista::TablaOrigen) == catalogo;
  };
  if (nivel == 0) {
    const QString una = entrada(4);
    param = ponerDato(param, item_lista::UnaColumna, una);
    // The top level decides for the columns of its catalogue that stand after it; those before it
    // are not visited.
    for (int j = c + 1; j < a.tab.columnas(); ++j) {
      if (!mismoCatalogo(j)) continue;
      const ColumnaPerfil otra = a.tab.columna(j);
      QString d = otra.disposicion();
      // With one column for the whole catalogue the deeper levels are hidden and keep their width.
      // Without it they are shown again, and get the standard width because a hidden level may
      // have been stored with width 0.
      if (una == QLatin1String("1") && otra.nivelProducto() > 0) {
        d = ponerDato(d, item_disposicion::Mostrada, QStringLiteral("0"));
      } else {
        d = ponerDato(d, item_disposicion::Ancho, QString::number(kAnchoVisibleDisenador));
        d = ponerDato(d, item_disposicion::Ampliar, QStringLiteral("1"));
        d = ponerDato(d, item_disposicion::Mostrada, QStringLiteral("1"));
      }
      a.hermanas.push_back({j, ponerDato(otra.parametros(), item_lista::UnaColumna, una), d});
    }
  } else {
    for (int j = 0; j < a.tab.columnas(); ++j) {
      // The parent is the column of the same catalogue exactly one level up: level 2 looks for
      // level 1, and finding it at index 4 gives destino 5. Without a parent the place, the width
      // and the one-column mark stay as they were.
      if (j == c || !mismoCatalogo(j) || a.tab.columna(j).nivelProducto() != nivel - 1) continue;
      a.destino = j + 1;
      // The parent's mark is passed down: a catalogue shown in one column gives this level width
      // 0, whatever was typed. Otherwise a width of 0 is raised to the standard one, or the level
      // could not be seen.
      if (a.tab.columna(j).param(item_lista::UnaColumna) == QLatin1String("1")) {
        param = ponerDato(param, item_lista::UnaColumna, QStringLiteral("1"));
        a.ancho = QStringLiteral("0");
      } else {
        param = ponerDato(param, item_lista::UnaColumna, QStringLiteral("0"));
        if (a.ancho == QLatin1String("0")) a.ancho = QString::number(kAnchoVisibleDisenador);
      }
    }
  }
  Bar1.setValue(30);
  return true;
}

// The field of a new column, and the consent to drop what a new type
// cannot hold.
bool NColumna::campoDeLaColumna(const Aceptacion& a, const QString& titulo, QString& campo) {
  // An existing column keeps its field under a new title, so its data stays where it is.
  campo = a.tab.columna(ColumnaActual).campo();
  if (nueva_) {
    // Local copies go into the call, so the title the save needs stays as typed.
    QString t = a.tabla, vacio, nombre = titulo;
    base::ErrorTrap trap;
    campo = trap.value([&] { return NombreCampoValido(t, vacio, nombre); }, QString());
    if (campo.isEmpty()) {
      avisar(QStringLiteral("No es posible dar nombre al campo de esta columna."));
      return false;
    }
  } else if (a.cambioTipo) {
    // Counted before anything is converted, so a cancel leaves the table as it was. When no value
    // would be lost, no question is asked.
    int perdidos = 0;
    try {
      perdidos = ValoresQueSePierden(a.tabla, campo, a.tipo);
    } catch (const base::RuntimeError& e) {
      // Without a count the user cannot be told what would go, so a failed count ends the accept.
      avisar(QStringLiteral("No se ha podido cambiar el tipo de la columna: ") + descripcionDe(e));
      return false;
    }
    if (perdidos > 0 &&
        ui::MsgBox(QString::fromUtf8("El nuevo tipo de campo elegido, no soporta el formato de datos anterior.¿Esta "
                                     "seguro que quiere borrar el contenido de este campo en %1 registro(s)?")
                       .arg(perdidos),
                   ui::vbOKCancel, QLatin1String(kTituloAviso)) != ui::vbOK)
      return false;
  }
  return true;
}

// The schema work and the profile, together; a failure puts the profile
// and the dialog's work back and says why.
bool NColumna::guardar(const Aceptacion& a, const QString& titulo, const QString& campo) {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  // Taken before the save touches the profile; it holds what the dialog has worked out so far and
  // goes into trabajo_ if the save fails.
  const Trabajo trabajo{p.DefApartados(sec, ap), p.NombreColumnas(sec, ap, c), p.ParamColumnas(sec, ap, c),
                        p.DefColumnas(sec, ap, c), p.TipoColumnas(sec, ap, c)};
  ColumnAcceptInput cambio{.sector = sec, .tab = ap, .column = c, .isNew = nueva_, .retype = a.cambioTipo,
                           .type = a.tipo, .params = a.param, .newCodePrefix = a.prefijo, .title = titulo,
                           .field = campo, .initialValue = a.inicial, .width = a.ancho,
                           .expand = L1.ListCount() > 0 && L1.Selected(0), .siblings = a.hermanas};
  // A list column's page may ask for a new value table.
  cambio.newListTable = Tab.Tab() == 3 && OpNuevaTabla.Value();
  if (cambio.newListTable) {
    // The "?" goes into the box itself, so the user sees what is stored for an empty description.
    if (DescCampo.Text().isEmpty()) DescCampo.setText(QStringLiteral("?"));
    if (NombCorto.Text().isEmpty()) NombCorto.setText(QStringLiteral("?"));
    cambio.listDescription = limpio(DescCampo.Text());
    cambio.listShortName = limpio(NombCorto.Text());
  }
  // cambio is moved from here and must not be read afterwards. The callback moves the progress bar
  // while the work runs.
  const ColumnAcceptResult hecho = ColumnAccept(std::move(cambio)).run([this](int valor) { Bar1.setValue(valor); });
  if (!hecho.stored) {
    // The snapshot in trabajo was made earlier, so putting the stored copies back does not lose
    // what the user entered.
    restaurarCopias();
    recargarTrasChoque();
    trabajo_ = trabajo;
    // The tables can have changed although the profile was not stored, so the tab is opened again
    // in this case too. The trap keeps an error in that from hiding the message below.
    if (hecho.schemaChanged) {
      base::ErrorTrap trap;
      trap.run([&] { AbrirApartado(sec, quint8(ap)); });
    }
    avisar(QStringLiteral("No se ha podido guardar la columna: ") + hecho.failure);
    return false;
  }
  // Shows the width that was really stored, which can differ from the typed one after the limits
  // or the catalogue's rule.
  T1.setText(a.ancho);
  if (hecho.schemaChanged) {
    base::ErrorTrap trap;
    trap.run([&] { AbrirApartado(sec, quint8(ap)); });
  }
  return true;
}

// Unlike the question leerNumero asks, this reserves the prefix it returns, so it should be called
// when the prefix is going to be used.
QString NColumna::NuevoCodigoAlfa() { return ColumnAccept::reserveCodePrefix(); }

// --- Cancel ----------------------------------------------------------------

void NColumna::BCancelar_Click() {
  // The copies go back before the window closes; cerrado_ then keeps Form_QueryUnload from doing
  // the same work again.
  restaurarCopias();
  trabajo_.reset();
  cerrado_ = true;
  Unload();
}

void NColumna::Form_QueryUnload(int& Cancel, int) {
  // No closing while an accept works; the close box is the cancel.
  if (aceptando_) {
    // A value other than 0 keeps the window open.
    Cancel = 1;
    return;
  }
  // Set by an accept or a cancel that has already settled the profile; restoring here would undo a
  // finished accept.
  if (cerrado_) return;
  restaurarCopias();
  trabajo_.reset();
  cerrado_ = true;
}

}  // namespace designer
