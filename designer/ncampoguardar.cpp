// The field designer's loading (VerDatos, VerSeg) and its accept: a group's
// texts, or a field's save with the work its column needs; see ncampo.h.
#include "designer/aceptacion.h"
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
const char* const kRestablecer =
    "El cambio de <Tipo de Campo> hace necesario restablecer los datos (borrar el contenido) del campo.¿Esta seguro "
    "que quiere seguir?";

// What a save does to the field's column.
enum class Obra { Ninguna, Crear, Quitar, Convertir };

// The sets of this program on the card's tables are closed while a column
// changes (the database refuses to change a table with an open set) and
// opened again afterwards: RsClientes on the same rows and client, the
// client window's own sets by its RefreshF5.
class Conjuntos {
public:
  explicit Conjuntos(const AperturaCampo& apertura) {
    AppState& s = app();
    base::ErrorTrap trap;
    if (apertura.CerrarConjuntos) trap.run([&] { apertura.CerrarConjuntos(); });
    if (s.RsAux.isOpen()) trap.run([&] { s.RsAux.Close(); });
    if (!s.RsClientes.isOpen()) return;
    abierto_ = true;
    trap.run([&] { origen_ = s.RsClientes.Name(); });
    trap.run([&] {
      if (s.RsClientes.EOF() || s.RsClientes.BOF()) return;
      empresa_ = s.RsClientes[QStringLiteral("Empresa")].Value().text();
      delegacion_ = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
      conCliente_ = true;
    });
    trap.run([&] { s.RsClientes.Close(); });
  }
  ~Conjuntos() {
    if (!abierto_) return;
    AppState& s = app();
    const db::Params clave{base::Variant(empresa_), base::Variant(delegacion_)};
    base::ErrorTrap trap;
    trap.run([&] {
      s.RsClientes = !origen_.isEmpty() && !origen_.contains(QLatin1Char('?'))
                         ? s.BaseDatos.OpenRecordset(origen_, db::dbOpenDynaset)
                         : s.BaseDatos.OpenRecordset(
                               QStringLiteral("SELECT * FROM [Clientes] WHERE [Empresa] = ? AND [Delegacion] = ?"),
                               db::dbOpenDynaset, clave);
      if (conCliente_) s.RsClientes.FindFirst(QStringLiteral("[Empresa] = ? AND [Delegacion] = ?"), clave);
    });
  }
  Conjuntos(const Conjuntos&) = delete;
  Conjuntos& operator=(const Conjuntos&) = delete;

private:
  bool abierto_ = false, conCliente_ = false;
  QString origen_, empresa_, delegacion_;
};

db::DataType tipoActual(const QString& tabla, const QString& campo) {
  return app().BaseDatos.TableDefs()[tabla].Fields()[campo].Type();
}

// How many stored values of the column a change to `tipo` would lose (for a
// removal, tipo 0: every value that means something).
int valoresPerdidos(const QString& tabla, const QString& campo, int tipo) {
  db::Recordset rs = app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT %1 FROM %2").arg(bracketed(campo), bracketed(tabla)), db::dbOpenSnapshot);
  int perdidos = 0;
  for (; !rs.EOF(); rs.MoveNext()) {
    const base::Variant& v = rs.Fields(0).ValueRef();
    if (tipo == 0 ? !SinValor(v) : !Convertir(v, db::DataType(tipo), base::Variant::null())) ++perdidos;
  }
  return perdidos;
}

// Replaces column campo of tabla by one of type tipo holding every value
// converted (a value that means nothing takes vacio, one that cannot be
// carried over takes perdido). Inside the caller's transaction.
void convertirColumna(const QString& tabla, const QString& campo, db::DataType tipo, const base::Variant& vacio,
                      const base::Variant& perdido) {
  db::Database& base = app().BaseDatos;
  QString t = tabla, sinTabla, nombre = campo + QStringLiteral("Tmp");
  const QString temporal = NombreCampoValido(t, sinTabla, nombre);
  if (temporal.isEmpty()) base::raise(3191);
  db::TableDef def = base.TableDefs()[tabla];
  def.Fields().Append(def.CreateField(temporal, tipo));
  {
    db::Recordset rs = base.OpenRecordset(
        QStringLiteral("SELECT %1, %2 FROM %3").arg(bracketed(campo), bracketed(temporal), bracketed(tabla)),
        db::dbOpenDynaset);
    for (; !rs.EOF(); rs.MoveNext()) {
      const base::Variant nuevo = Convertir(rs.Fields(0).Value(), tipo, vacio).value_or(perdido);
      if (nuevo.isNull()) continue;
      rs.Edit();
      rs.Fields(1).setValue(nuevo);
      rs.Update();
    }
    rs.Close();
  }
  def = base.TableDefs()[tabla];
  def.Fields().Delete(campo);
  base.TableDefs()[tabla].Fields()[temporal].setName(campo);
}

}  // namespace

// --- Loading -----------------------------------------------------------------

void NCampo::VerDatos() {
  const Perfil& p = app().Perfil;
  for (int i = 0; i < kFieldSlots; ++i) copiaCampos_[i] = p.DefCampos(i);
  for (int i = 0; i < kGroupSlots; ++i) copiaSegmentos_[i] = p.DefSegmentos(i);
  for (int i = 0; i < kPaginas; ++i) Tab.setTabVisible(i, false);
  lwDatAnterior = lwDat;
  EjFecha.setValue(base::Date::today());
  if (!item(item_campo::Titulo).isEmpty()) {
    CampoNuevo = false;
  } else {
    CampoNuevo = true;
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
  TipoAnterior = qint16(IndiceDeTipo(item(item_campo::Tipo)));
  Tipo.setListIndex(TipoAnterior);
}

void NCampo::VerSeg() {
  const Perfil& p = app().Perfil;
  for (int i = 0; i < kFieldSlots; ++i) copiaCampos_[i] = p.DefCampos(i);
  for (int i = 0; i < kGroupSlots; ++i) copiaSegmentos_[i] = p.DefSegmentos(i);
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Label5, &Tipo, &CCbP, &Tab}) c->setVisible(false);
  const QString numero = item(item_segmento::Numero);
  if (numero == QLatin1String("6")) return;
  TablaSegmento.clear();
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
  app().PerfilEnConflicto = false;
  const QString nombre = NombreCampo.Text().trimmed();
  if (!nombreAdmitido(nombre, kLargoNombre, QStringLiteral(","))) return;
  if (!nombre.isEmpty()) poner(Segmento ? item_segmento::Nombre : item_campo::Titulo, nombre);
  const bool hecho = Segmento ? guardarSegmento() : GuardarCampo();
  // After another workstation's colliding change the dialog's copies are
  // older than the profile: it closes rather than store them again.
  if (hecho || app().PerfilEnConflicto) Unload();
}

void NCampo::restaurarPerfil() {
  Perfil& p = app().Perfil;
  for (int i = 0; i < kFieldSlots; ++i) p.DefCampos(i) = copiaCampos_[i];
  for (int i = 0; i < kGroupSlots; ++i) p.DefSegmentos(i) = copiaSegmentos_[i];
}

bool NCampo::guardarSegmento() {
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
      p.DefSegmentos(ranura) = lwDat;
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
  base::ErrorTrap trap;
  if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
  return true;
}

void NCampo::CambiarNombresCampos(const QString& StrAcLwite) {
  Perfil& p = app().Perfil;
  const QString tabla = readItem(StrAcLwite, item_campo::Tabla), campo = readItem(StrAcLwite, item_campo::Campo);
  const QString titulo = readItem(StrAcLwite, item_campo::Titulo);
  base::ErrorTrap trap;
  if (tabla == QLatin1String("Clientes") && (campo == QLatin1String("Empresa") || campo == QLatin1String("Delegacion"))) {
    const QString relacion = campo == QLatin1String("Empresa") ? QStringLiteral("ConEmpresa") : QStringLiteral("ConDelegacion");
    for (int i = 0; i < kFieldSlots; ++i) {
      QString& d = p.DefCampos(i);
      if (d == kSlotLibre || readItem(d, item_campo::Segmento) != QLatin1String("8") ||
          readItem(d, item_campo::Campo) != relacion)
        continue;
      trap.run([&] { d = CambiarDato(d, item_campo::Titulo, titulo); });
      break;
    }
  }
  if (readItem(StrAcLwite, item_campo::Tipo) == QLatin1String("31")) return;
  for (int i = 0; i < kFieldSlots; ++i) {
    QString& d = p.DefCampos(i);
    if (d == kSlotLibre || readItem(d, item_campo::Tipo) != QLatin1String("31")) continue;
    if (readItem(d, item_campo::Campo) == campo && readItem(d, item_campo::Tabla) == tabla)
      trap.run([&] { d = CambiarDato(d, item_campo::Titulo, titulo); });
  }
}

bool NCampo::GuardarCampo() {
  BAceptar.setEnabled(false);
  const auto fallo = [this](const QString& texto) {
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
  int ranura = -1;
  for (int i = 0; i < kFieldSlots && ranura < 0; ++i)
    if (CampoNuevo ? p.DefCampos(i) == kSlotLibre : p.DefCampos(i) == lwDatAnterior) ranura = i;
  if (ranura < 0)
    return fallo(CampoNuevo ? QStringLiteral("No es posible crear mas campos: la ficha ya tiene 201.")
                            : QStringLiteral("No se encuentra este campo en el perfil."));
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
  Obra obra = Obra::Ninguna;
  if (CampoNuevo || (viejo == QLatin1String("31") && nuevo != QLatin1String("31")))
    obra = nuevo == QLatin1String("31") ? Obra::Ninguna : Obra::Crear;
  else if (nuevo == QLatin1String("31") && viejo != QLatin1String("31"))
    obra = ColumnaExiste(readItem(lwDatAnterior, item_campo::Tabla), campoViejo) ? Obra::Quitar : Obra::Ninguna;
  else if (TipoCambiado && viejo != nuevo && ColumnaExiste(tabla, campoViejo))
    obra = Obra::Convertir;

  db::DataType destino = TipoColumna(nuevo);
  int perdidos = 0;
  try {
    if (obra == Obra::Crear) {
      if (!TablaExiste(tabla)) base::raise(3078, QStringLiteral("No existe la tabla ") + tabla);
      QString t = tabla, sinTabla, nombre = titulo;
      const QString campo = NombreCampoValido(t, sinTabla, nombre);
      if (campo.isEmpty()) return fallo(QString::fromLatin1(kSinColumna));
      poner(item_campo::Campo, campo);
    } else if (obra == Obra::Quitar) {
      perdidos = valoresPerdidos(readItem(lwDatAnterior, item_campo::Tabla), campoViejo, 0);
    } else if (obra == Obra::Convertir) {
      const db::DataType actual = tipoActual(tabla, campoViejo);
      // A memo column already holds any text: a memo that becomes a text
      // field keeps it, and loses nothing.
      if (destino == db::dbText && actual == db::dbMemo) destino = db::dbMemo;
      if (destino == actual)
        obra = Obra::Ninguna;
      else
        perdidos = valoresPerdidos(tabla, campoViejo, destino);
    }
  } catch (const base::RuntimeError& e) {
    return fallo(QStringLiteral("No se ha podido guardar el campo: ") + descripcionDe(e));
  }
  QString tablaLista, campoLista;
  bool listaNueva = false;
  if (nuevo == QLatin1String("32")) {
    const QString lista = item(item_campo::Lista);
    tablaLista = lista.section(QLatin1Char('-'), 0, 0);
    campoLista = lista.section(QLatin1Char('-'), 1);
    if (tablaLista.isEmpty() || tablaLista == QLatin1String("-") || campoLista.isEmpty() || campoLista == QLatin1String("-"))
      return fallo(QStringLiteral("Elija la tabla y el campo de la lista desplegable."));
    const bool cambiada = CampoNuevo || lista != readItem(lwDatAnterior, item_campo::Lista);
    // A list whose stored table is gone keeps its source untouched.
    listaNueva = cambiada && !LeerCatalogo(tablaLista).encontrada;
    if (listaNueva) {
      try {
        bracketed(tablaLista);
        bracketed(campoLista);
      } catch (const base::RuntimeError& e) {
        return fallo(QStringLiteral("No se ha podido guardar el campo: ") + descripcionDe(e));
      }
    }
  }
  if (perdidos > 0 &&
      ui::MsgBox(QString::fromUtf8(kRestablecer), ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) != ui::vbOK)
    return fallo(QString());

  Bar1.setValue(10);
  bool busquedaCambiada = false;
  try {
    const Conjuntos conjuntos(apertura);
    Bar1.setValue(30);
    enTransaccion([&] {
      db::Database& base = app().BaseDatos;
      const QString campo = item(item_campo::Campo);
      const base::Variant vacio = ValorInicial(destino, item(item_campo::Defecto));
      switch (obra) {
        case Obra::Crear: {
          db::TableDef def = base.TableDefs()[tabla];
          def.Fields().Append(def.CreateField(campo, destino));
          if (!vacio.isNull())
            base.Execute(QStringLiteral("UPDATE %1 SET %2 = ?").arg(bracketed(tabla), bracketed(campo)), {vacio});
          break;
        }
        case Obra::Quitar:
          base.TableDefs()[readItem(lwDatAnterior, item_campo::Tabla)].Fields().Delete(campoViejo);
          break;
        case Obra::Convertir: {
          // A text that is no number gets the number type's default, 0 (a
          // number field's item 14 is its unit), never no value; a value
          // that meant nothing stays empty.
          const base::Variant perdido = destino == db::dbCurrency ? base::Variant(base::Currency::fromDouble(0)) : vacio;
          convertirColumna(tabla, campoViejo, destino, vacio, perdido);
          break;
        }
        case Obra::Ninguna: break;
      }
      Bar1.setValue(50);
      if (CampoNuevo) {
        if (apertura.AjustePosiciones) apertura.AjustePosiciones(lwDat, false, false);
        // The renumbering moves places only: the free slot stays free.
      }
      p.DefCampos(ranura) = lwDat;
      // Steps that follow from this field, made with its store.
      if (item(item_campo::Busqueda) == QLatin1String("1")) {
        for (int i = 0; i < kFieldSlots; ++i) {
          QString& d = p.DefCampos(i);
          if (i == ranura || d == kSlotLibre || readItem(d, item_campo::Busqueda) != QLatin1String("1")) continue;
          d = CambiarDato(d, item_campo::Busqueda, QStringLiteral("0"));
          busquedaCambiada = true;
          break;
        }
      }
      CambiarNombresCampos(lwDat);
      Bar1.setValue(70);
      if (nuevo == QLatin1String("32")) {
        if (listaNueva) {
          if (!TablaExiste(tablaLista)) {
            db::TableDef def = base.CreateTableDef(tablaLista);
            def.Fields().Append(def.CreateField(campoLista, db::dbText));
            base.TableDefs().Append(def);
          } else if (!ColumnaExiste(tablaLista, campoLista)) {
            db::TableDef def = base.TableDefs()[tablaLista];
            def.Fields().Append(def.CreateField(campoLista, db::dbText));
          }
          base.Execute(QStringLiteral("INSERT INTO InventarioTablas (NombreTabla, Descripcion, NombreDescriptivo, Tipo) "
                                      "VALUES (?, ?, ?, '2')"),
                       {base::Variant(tablaLista), base::Variant(DescCampo.Text()), base::Variant(NombCorto.Text())});
        } else if (LeerCatalogo(tablaLista).encontrada) {
          base.Execute(
              QStringLiteral("UPDATE InventarioTablas SET Descripcion = ?, NombreDescriptivo = ? WHERE NombreTabla = ?"),
              {base::Variant(DescCampo.Text()), base::Variant(NombCorto.Text()), base::Variant(tablaLista)});
        }
      }
      Bar1.setValue(80);
    });
  } catch (const base::RuntimeError& e) {
    restaurarPerfil();
    recargarTrasChoque();
    // The client window's sets were closed for the column: it shows the
    // card again from the profile as it was.
    base::ErrorTrap trap;
    if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
    return fallo(QStringLiteral("No se ha podido guardar el campo: ") + descripcionDe(e));
  }
  Bar1.setValue(100);
  if (busquedaCambiada)
    ui::MsgBox(QString::fromUtf8("Ha cambiado el campo de ´busqueda principal`, para aplicar este cambio en la ventana "
                                 "principal, ") +
               QLatin1Char('\r') + QStringLiteral("es necesario cerrar y iniciar de nuevo el programa."));
  base::ErrorTrap trap;
  if (apertura.RefreshF5) trap.run([&] { apertura.RefreshF5(); });
  return true;
}

}  // namespace designer
