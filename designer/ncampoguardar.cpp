// The field designer's loading (VerDatos, VerSeg) and its accept: a group's
// texts, or a field's save with the work its column needs; see ncampo.h.
#include "designer/aceptacion.h"
#include "designer/fieldaccept.h"
#include "designer/ncampo.h"
#include "designer/ncampocomun.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/ui/dialogs.h"

namespace designer {

using namespace foundation;
using namespace ncampo;

namespace {

constexpr int kLargoNombre = 50;  // of a field or a group
const char* const kSinNombre = "El nombre del Campo no puede estar en Blanco";
const char* const kSinColumna = "Error en BD, no es posible crear el nuevo Campo";
// Asked by GuardarCampo when the change of column would lose at least one stored value; any answer
// but OK ends the accept without a further message.
const char* const kRestablecer =
    "El cambio de <Tipo de Campo> hace necesario restablecer los datos (borrar el contenido) del campo.¿Esta seguro "
    "que quiere seguir?";

}  // namespace

// --- Loading -----------------------------------------------------------------

void NCampo::VerDatos() {
  const Perfil& p = app().Perfil;
  // The copies are taken before the dialog does anything else, because restaurarPerfil writes all
  // of them back after a failed accept.
  for (int i = 0; i < kFieldSlots; ++i) copiaCampos_[i] = p.DefCampos(i);
  for (int i = 0; i < kGroupSlots; ++i) copiaSegmentos_[i] = p.DefSegmentos(i);
  for (int i = 0; i < kPaginas; ++i) Tab.setTabVisible(i, false);
  // Kept before lwDat is touched: GuardarCampo finds an existing field's slot by comparing the
  // whole descriptor with this text, so an edited copy would match no slot.
  lwDatAnterior = lwDat;
  EjFecha.setValue(base::Date::today());
  if (!item(item_campo::Titulo).isEmpty()) {
    CampoNuevo = false;
  } else {
    CampoNuevo = true;
    // A descriptor without a caption marks a new field. Its table, group and position are read
    // from the caller's descriptor within the same expression that replaces it; a position of 0 or
    // less becomes 1.
    const int lugar = numeroDato(lwDat, item_campo::Posicion);
    lwDat = QStringLiteral("01/01/2200,0,NewDate,") + item(item_campo::Tabla) + QStringLiteral(",NewDate,0,,0,0,0,0,") +
            item(item_campo::Segmento) + QLatin1Char(',') + dato(lugar > 0 ? lugar : 1) + QStringLiteral(",0");
  }
  if (item(item_campo::Bloqueo) == QLatin1String("2")) {
    CVVP.setEnabled(false);
    CCbP.setEnabled(false);
    NombreCampo.setLocked(true);
  }
  QString titulo = Caption();
  // A field stores only the number of its group, so the group's name for the title is looked up
  // among the occupied group slots.
  for (int s = 0; s < kGroupSlots; ++s) {
    const QString& d = p.DefSegmentos(s);
    if (d != kSlotLibre && readItem(d, item_segmento::Numero) == item(item_campo::Segmento))
      titulo += QLatin1Char(' ') + readItem(d, item_segmento::Nombre);
  }
  setCaption(titulo);
  NombreCampo.setText(item(item_campo::Titulo));
  CVVP.setValue(item(item_campo::Principal) == QLatin1String("1") ? ui::vbChecked : ui::vbUnchecked);
  CCbP.setValue(item(item_campo::Busqueda) == QLatin1String("1") ? ui::vbChecked : ui::vbUnchecked);
  Tipo.Clear();
  for (const char* t : kTiposTexto) Tipo.AddItem(QString::fromUtf8(t));
  // This is the list entry, not the type code: code "32" is entry 9, and a code outside the list
  // gives entry 0.
  TipoAnterior = qint16(IndiceDeTipo(item(item_campo::Tipo)));
  Tipo.setListIndex(TipoAnterior);
}

void NCampo::VerSeg() {
  const Perfil& p = app().Perfil;
  for (int i = 0; i < kFieldSlots; ++i) copiaCampos_[i] = p.DefCampos(i);
  for (int i = 0; i < kGroupSlots; ++i) copiaSegmentos_[i] = p.DefSegmentos(i);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Label5, &Tipo, &CCbP, &Tab}) c->setVisible(false);
  const QString numero = item(item_segmento::Numero);
  // Group "6" has no catalogue texts to edit, so the page stays hidden; guardarSegmento makes the
  // same exception before its UPDATE.
  if (numero == QLatin1String("6")) return;
  TablaSegmento.clear();
  // The group's table is taken from the first field that belongs to the group. A group without
  // fields leaves TablaSegmento empty, LeerCatalogo then finds nothing and the accept leaves
  // InventarioTablas alone.
  for (int i = 0; i < kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d != kSlotLibre && readItem(d, item_campo::Segmento) == numero) {
      TablaSegmento = readItem(d, item_campo::Tabla);
      break;
    }
  }
  const FilaCatalogo fila = LeerCatalogo(TablaSegmento);
  if (fila.encontrada) {
    TCorto.setText(fila.descriptivo);
    TLargo.setText(fila.descripcion);
  }
  TTablaSegmento.setText(TablaSegmento);
  TTablaSegmento.setVisible(true);
  mostrarPagina(kPaginaSegmento);
}

// --- Accept --------------------------------------------------------------------

void NCampo::BAceptar_Click() {
  // A box still being edited hands its text over first, as leaving it would.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&NombreCampo, &T2, &T3, &TValorPorDefecto, &T6, &TCorto,
                                                              &TLargo, &NombCorto})
    if (c->hasFocus() && c->LostFocus) c->LostFocus();
  // Cleared before each attempt, so that the test after the save reflects a collision in this
  // accept and not in an earlier one.
  app().PerfilEnConflicto = false;
  const QString nombre = NombreCampo.Text().trimmed();
  if (!nombreAdmitido(nombre, kLargoNombre, foundation::reservedSigns(foundation::NameKind::CardField))) return;
  if (!nombre.isEmpty()) poner(Segmento ? item_segmento::Nombre : item_campo::Titulo, nombre);
  const bool hecho = Segmento ? guardarSegmento() : GuardarCampo();
  // After another workstation's colliding change the dialog's copies are
  // older than the profile: it closes rather than store them again.
  if (hecho || app().PerfilEnConflicto) Unload();
}

void NCampo::restaurarPerfil() {
  // Only the profile in memory is put back here; the database is rolled back by the transaction.
  // It must run before recargarTrasChoque, because after a collision these copies are older than
  // what another workstation stored.
  Perfil& p = app().Perfil;
  for (int i = 0; i < kFieldSlots; ++i) p.DefCampos(i) = copiaCampos_[i];
  for (int i = 0; i < kGroupSlots; ++i) p.DefSegmentos(i) = copiaSegmentos_[i];
}

bool NCampo::guardarSegmento() {
  // Aceptar stays disabled while the work runs. Each refusal goes through fallo, which empties the
  // bar, enables the button again and returns false, so that BAceptar_Click keeps the dialog open
  // unless there was a collision.
  BAceptar.setEnabled(false);
  const auto fallo = [this](const QString& texto) {
    avisar(texto);
    Bar1.setValue(0);
    BAceptar.setEnabled(true);
    return false;
  };
  if (!puedeDisenar()) return fallo(QStringLiteral("Solo se pueden cambiar los apartados en modo personalizar, como administrador."));
  if (item(item_segmento::Nombre).trimmed().isEmpty()) return fallo(QString::fromLatin1(kSinNombre));
  Perfil& p = app().Perfil;
  const QString numero = item(item_segmento::Numero);
  // The slot is found by the group's number and not by its name, since the name is what the user
  // may just have changed.
  int ranura = -1;
  for (int i = 0; i < kGroupSlots && ranura < 0; ++i)
    if (p.DefSegmentos(i) != kSlotLibre && readItem(p.DefSegmentos(i), item_segmento::Numero) == numero) ranura = i;
  if (ranura < 0) return fallo(QStringLiteral("No se encuentra este apartado en el perfil."));
  for (int i = 0; i < kGroupSlots; ++i)
    if (i != ranura && p.DefSegmentos(i) != kSlotLibre &&
        readItem(p.DefSegmentos(i), item_segmento::Nombre).compare(item(item_segmento::Nombre), Qt::CaseInsensitive) == 0)
      return fallo(QStringLiteral("Ya existe un apartado con este nombre."));
  Bar1.setValue(50);
  try {
    enTransaccion([&] {
      // The profile is changed inside the transaction, but a rollback does not reach memory; that
      // is why the catch restores the copies itself.
      p.DefSegmentos(ranura) = lwDat;
      // The catalogue texts are written only where a row already exists; a group whose table has
      // no row saves its descriptor alone.
      if (numero != QLatin1String("6") && LeerCatalogo(TablaSegmento).encontrada)
        app().BaseDatos.Execute(
            QStringLiteral("UPDATE InventarioTablas SET NombreDescriptivo = ?, Descripcion = ? WHERE NombreTabla = ?"),
            {base::Variant(TCorto.Text()), base::Variant(TLargo.Text()), base::Variant(TablaSegmento)});
    });
  } catch (const base::RuntimeError& e) {
    restaurarPerfil();
    recargarTrasChoque();
    return fallo(QStringLiteral("No se ha podido guardar el apartado: ") + descripcionDe(e));
  }
  Bar1.setValue(100);
  // The change is already stored at this point, so an error while the client window redraws is
  // trapped and does not turn the accept into a failure.
  base::ErrorTrap trap;
  if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
  return true;
}

void NCampo::CambiarNombresCampos(const QString& StrAcLwite) { FieldAccept::renameFollowingCaptions(StrAcLwite); }

bool NCampo::GuardarCampo() {
  BAceptar.setEnabled(false);
  const auto fallo = [this](const QString& texto) {
    // An empty text means the user has just answered no to the question about lost data, so there
    // is nothing more to tell.
    if (!texto.isEmpty()) avisar(texto);
    Bar1.setValue(0);
    BAceptar.setEnabled(true);
    return false;
  };
  // Everything is checked before anything changes.
  if (!puedeDisenar()) return fallo(QStringLiteral("Solo se pueden cambiar los campos en modo personalizar, como administrador."));
  const QString titulo = NombreCampo.Text().trimmed();
  if (titulo.isEmpty()) return fallo(QString::fromLatin1(kSinNombre));
  Perfil& p = app().Perfil;
  // A new field takes the first free slot. An existing one must still be in the profile exactly as
  // it was loaded; if its descriptor has changed meanwhile, no slot matches and the accept stops.
  int ranura = -1;
  for (int i = 0; i < kFieldSlots && ranura < 0; ++i)
    if (CampoNuevo ? p.DefCampos(i) == kSlotLibre : p.DefCampos(i) == lwDatAnterior) ranura = i;
  if (ranura < 0)
    return fallo(CampoNuevo ? QStringLiteral("No es posible crear mas campos: la ficha ya tiene 201.")
                            : QStringLiteral("No se encuentra este campo en el perfil."));
  // Captions need to be unique within one group only and are compared without regard to case. The
  // field's own slot is skipped, otherwise an unchanged caption would clash with itself.
  const int grupo = numeroDato(lwDat, item_campo::Segmento);
  for (int i = 0; i < kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    if (d == kSlotLibre || (!CampoNuevo && i == ranura) || numeroDato(d, item_campo::Segmento) != grupo) continue;
    if (readItem(d, item_campo::Titulo).compare(titulo, Qt::CaseInsensitive) == 0)
      return fallo(QStringLiteral("Ya existe un campo con este nombre en el apartado."));
  }

  const QString viejo = readItem(lwDatAnterior, item_campo::Tipo), nuevo = item(item_campo::Tipo);
  const QString tabla = item(item_campo::Tabla);
  const QString campoViejo = readItem(lwDatAnterior, item_campo::Campo);
  // Type 31 shows another field's value and has no column of its own, which decides the work: "31"
  // to "1" creates a column, "1" to "31" removes it if it exists, "1" to "5" converts it, and a
  // new field of type 31 needs none.
  ColumnWork obra = ColumnWork::None;
  if (CampoNuevo || (viejo == QLatin1String("31") && nuevo != QLatin1String("31")))
    obra = nuevo == QLatin1String("31") ? ColumnWork::None : ColumnWork::Create;
  else if (nuevo == QLatin1String("31") && viejo != QLatin1String("31"))
    obra = ColumnaExiste(readItem(lwDatAnterior, item_campo::Tabla), campoViejo) ? ColumnWork::Remove : ColumnWork::None;
  else if (TipoCambiado && viejo != nuevo && ColumnaExiste(tabla, campoViejo))
    obra = ColumnWork::Convert;

  db::DataType destino = TipoColumna(nuevo);
  int perdidos = 0;
  try {
    if (obra == ColumnWork::Create) {
      if (!TablaExiste(tabla)) base::raise(3078, base::tableText(3753).arg(tabla));
      QString t = tabla, sinTabla, nombre = titulo;
      // The free column name must be in lwDat before the FieldAcceptInput is built, because the
      // descriptor is handed over from there. An empty answer means no name could be found.
      const QString campo = NombreCampoValido(t, sinTabla, nombre);
      if (campo.isEmpty()) return fallo(QString::fromLatin1(kSinColumna));
      poner(item_campo::Campo, campo);
    } else if (obra == ColumnWork::Remove) {
      perdidos = FieldAccept::lostValues(readItem(lwDatAnterior, item_campo::Tabla), campoViejo, 0);
    } else if (obra == ColumnWork::Convert) {
      const db::DataType actual = FieldAccept::currentType(tabla, campoViejo);
      // A memo column already holds any text: a memo that becomes a text
      // field keeps it, and loses nothing.
      if (destino == db::dbText && actual == db::dbMemo) destino = db::dbMemo;
      // When the column already has the target type only the descriptor changes, so no values are
      // counted and the user is not asked.
      if (destino == actual)
        obra = ColumnWork::None;
      else
        perdidos = FieldAccept::lostValues(tabla, campoViejo, destino);
    }
  } catch (const base::RuntimeError& e) {
    return fallo(QStringLiteral("No se ha podido guardar el campo: ") + descripcionDe(e));
  }
  QString tablaLista, campoLista;
  bool listaNueva = false;
  if (nuevo == QLatin1String("32")) {
    const QString lista = item(item_campo::Lista);
    // The source is stored as "table-field" and split at the first dash, so "A-B-C" gives table
    // "A" and field "B-C".
    tablaLista = lista.section(QLatin1Char('-'), 0, 0);
    campoLista = lista.section(QLatin1Char('-'), 1);
    if (tablaLista.isEmpty() || tablaLista == QLatin1String("-") || campoLista.isEmpty() || campoLista == QLatin1String("-"))
      return fallo(QStringLiteral("Elija la tabla y el campo de la lista desplegable."));
    // A new list table can only come from a source the user has changed (or from a new field), and
    // only if the catalogue has no row for it.
    const bool cambiada = CampoNuevo || lista != readItem(lwDatAnterior, item_campo::Lista);
    // A list whose stored table is gone keeps its source untouched.
    listaNueva = cambiada && !LeerCatalogo(tablaLista).encontrada;
    if (listaNueva) {
      try {
        // The results are not used: the calls are made so that a name bracketed refuses ends the
        // accept here, before the schema work starts.
        bracketed(tablaLista);
        bracketed(campoLista);
      } catch (const base::RuntimeError& e) {
        return fallo(QStringLiteral("No se ha podido guardar el campo: ") + descripcionDe(e));
      }
    }
  }
  // The question comes after the other checks, so the user is not asked to give up data for an
  // accept that would be refused anyway.
  if (perdidos > 0 &&
      ui::MsgBox(QString::fromUtf8(kRestablecer), ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return fallo(QString());

  Bar1.setValue(10);
  // destino may have been turned from text into memo above, and ranura, tabla and campoViejo are
  // the values the checks were made with, so the work is done on what was checked.
  FieldAcceptInput cambio{.slot = ranura, .descriptor = lwDat, .previous = lwDatAnterior, .isNew = CampoNuevo,
                          .work = obra, .table = tabla, .oldField = campoViejo, .type = destino,
                          .list = nuevo == QLatin1String("32"), .newListTable = listaNueva, .listTable = tablaLista,
                          .listField = campoLista, .listDescription = DescCampo.Text(),
                          .listShortName = NombCorto.Text(), .opening = &apertura};
  // The work reports its progress through the callback; failure comes back in the result, with its
  // text, and not as an exception handled here.
  const FieldAcceptResult hecho = FieldAccept(std::move(cambio)).run([this](int valor) { Bar1.setValue(valor); });
  if (!hecho.stored) {
    // First the loaded copies, then the reload: in the other order the older copies would
    // overwrite what the reload brought in.
    restaurarPerfil();
    recargarTrasChoque();
    // The client window's sets were closed for the column: it shows the
    // card again from the profile as it was.
    base::ErrorTrap trap;
    if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
    return fallo(QStringLiteral("No se ha podido guardar el campo: ") + hecho.failure);
  }
  Bar1.setValue(100);
  if (hecho.searchFieldChanged)
    ui::MsgBox(QString::fromUtf8("Ha cambiado el campo de ´busqueda principal`, para aplicar este cambio en la ventana "
                                 "principal, ") +
               QLatin1Char('\r') + QStringLiteral("es necesario cerrar y iniciar de nuevo el programa."));
  base::ErrorTrap trap;
  if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
  return true;
}

}  // namespace designer
