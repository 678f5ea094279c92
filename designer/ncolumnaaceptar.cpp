// The column designer's accept and cancel; see ncolumna.h.
#include "designer/aceptacion.h"
#include "designer/campocolumna.h"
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

constexpr int kMaxColumnas = 19;
constexpr int kLargoTitulo = 50;
const char* const kTituloAviso = "Aviso La Velnaris";

QString marca(bool on) { return on ? QStringLiteral("1") : QStringLiteral("0"); }

// The next free prefix of Alfanumericos, "" when every one is taken: "AA"
// for an empty table, else the first of A..Z followed by B..Z not stored.
QString codigoAlfaLibre() {
  db::Recordset rs = app().BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM Alfanumericos;"), db::dbOpenSnapshot);
  QSet<QString> usados;
  for (; !rs.EOF(); rs.MoveNext()) usados.insert(rs[QStringLiteral("Alfanumerico")].Value().text());
  rs.Close();
  if (usados.isEmpty()) return QStringLiteral("AA");
  for (char a = 'A'; a <= 'Z'; ++a)
    for (char b = 'B'; b <= 'Z'; ++b) {
      const QString par = QString(QLatin1Char(a)) + QLatin1Char(b);
      if (!usados.contains(par)) return par;
    }
  return QString();
}

// The tab's columns as they stand, to put back on a failure (a products
// column's accept changes its sibling columns too).
struct CopiaApartado {
  CopiaApartado(const Perfil& p, int s, int t) : s(s), t(t), apartado(p.DefApartados(s, t)) {
    for (int c = 0; c < kColumnSlots; ++c) {
      columnas[size_t(c)] = {p.DefColumnas(s, t, c), p.ParamColumnas(s, t, c), p.NombreColumnas(s, t, c)};
      tipos[size_t(c)] = p.TipoColumnas(s, t, c);
    }
  }
  void restaurar(Perfil& p) const {
    p.DefApartados(s, t) = apartado;
    for (int c = 0; c < kColumnSlots; ++c) {
      p.DefColumnas(s, t, c) = columnas[size_t(c)][0];
      p.ParamColumnas(s, t, c) = columnas[size_t(c)][1];
      p.NombreColumnas(s, t, c) = columnas[size_t(c)][2];
      p.TipoColumnas(s, t, c) = tipos[size_t(c)];
    }
  }
  int s, t;
  QString apartado;
  std::array<std::array<QString, 3>, kColumnSlots> columnas;
  std::array<quint8, kColumnSlots> tipos{};
};

}  // namespace

// --- Accept ----------------------------------------------------------------

void NColumna::BAceptar_Click() {
  if (aceptando_) return;
  if (!puedeDisenar()) {
    avisar(QStringLiteral("Solo se pueden cambiar las columnas en modo personalizar, como administrador."));
    return;
  }
  aceptando_ = true;
  app().PerfilEnConflicto = false;
  Timer1.setEnabled(true);
  BAceptar.setEnabled(false);
  BCancelar.setEnabled(false);
  int destino = -1;
  const bool hecho = aceptar(destino);
  Timer1.setEnabled(false);
  Info.setVisible(false);
  Info.setValue(0);
  BAceptar.setEnabled(true);
  BCancelar.setEnabled(true);
  aceptando_ = false;
  if (!hecho && !app().PerfilEnConflicto) {
    Bar1.setValue(0);
    return;
  }
  base::ErrorTrap trap;
  // After another workstation's colliding change the dialog's copies are
  // older than the profile: it closes rather than store them again.
  if (!hecho) destino = -1;
  if (destino >= 0 && destino != ColumnaActual && retorno_.AjustePosiciones)
    trap.run([&] { retorno_.AjustePosiciones(ColumnaActual, destino); });
  Bar1.setValue(100);
  if (retorno_.RellenarRGrid) trap.run([&] { retorno_.RellenarRGrid(); });
  cerrado_ = true;
  Unload();
}

bool NColumna::aceptar(int& destino) {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sec = s.SectorActual, ap = s.ApartadoActual, c = ColumnaActual;
  retomarTrabajo();
  const ApartadoPerfil tab{p, sec, ap};
  const QString tabla = tab.tabla();
  const int pagina = Tab.Tab();
  const quint8 tipo = quint8(Tab.TabCaption(pagina).toInt());
  const auto entrada = [this](int i) { return marca(i < L2.ListCount() && L2.Selected(i)); };
  const auto oa = [this](int outlook, int agenda) {
    const bool o = outlook < L2.ListCount() && L2.Selected(outlook);
    const bool a = agenda < L2.ListCount() && L2.Selected(agenda);
    return QString::number((o ? 2 : 0) + (a ? 1 : 0));
  };
  const auto sinSaltos = [](QString t) { return limpio(t.replace(QLatin1String("\r\n"), QLatin1String(" "))); };

  // Everything is checked before anything changes.
  if (nueva_ && c >= kMaxColumnas) {
    ui::MsgBox(QString::fromUtf8("No es posible añadir mas columnas"));
    return false;
  }
  const QString titulo = TModificar.Text();
  if (titulo.trimmed().isEmpty()) {
    ui::MsgBox(QStringLiteral("El campo nombre no puede estar vacio."));
    return false;
  }
  if (!nombreAdmitido(titulo, kLargoTitulo)) return false;
  const QString ancho = dato(std::clamp(int(base::Val(T1.Text())), 0, 9999));

  QString param = p.ParamColumnas(sec, ap, c);
  QString inicial;
  bool cambioTipo = !nueva_ && tipo != TipoGuardado;
  bool prefijo = false;
  QString anchoFinal = ancho;  // a deeper catalogue level may be hidden
  struct Hermana {
    int columna;
    QString param, disposicion;
  };
  std::vector<Hermana> hermanas;
  const ColumnaPerfil col = tab.columna(c);
  switch (tipo) {
    case tipo_columna::Fecha: {
      param = ponerDato(param, item_fecha::Desfase, limpio(T.Text()));
      param = ponerDato(param, item_fecha::Avisos, entrada(0));
      param = ponerDato(param, item_fecha::Modificable, entrada(1));
      param = ponerDato(param, item_fecha::Borrable, entrada(2));
      param = ponerDato(param, item_fecha::Ocultar, entrada(3));
      const int i = CF.ListIndex();
      const QString origen = i <= 0 ? QString() : RegCampos.List(i);
      param = ponerDato(param, item_fecha::Origen, origen);
      inicial = QStringLiteral("01/01/2200");
      // No date may end up counted from itself through other dates.
      QSet<QString> vistos;
      for (QString f = origen; !f.isEmpty() && !vistos.contains(f);) {
        if (f.compare(col.campo(), Qt::CaseInsensitive) == 0) {
          ui::MsgBox(QString::fromUtf8(
              "La fecha elegida se calcula, a través de otras fechas, a partir de esta misma columna. Elija otra "
              "relación."));
          return false;
        }
        vistos.insert(f);
        QString siguiente;
        for (int j = 0; j < tab.columnas(); ++j)
          if (j != c && tab.columna(j).tipo() == tipo_columna::Fecha && tab.columna(j).campo() == f)
            siguiente = tab.columna(j).param(item_fecha::Origen);
        f = siguiente;
      }
      break;
    }
    case tipo_columna::Texto:
    case tipo_columna::Memo: {
      const QString defecto = sinSaltos((tipo == tipo_columna::Texto ? T2 : T3).Text());
      param = QStringLiteral(",?,") + defecto;
      param = ponerDato(param, item_texto::OA, oa(0, 1));
      inicial = defecto.isEmpty() ? QStringLiteral("?") : defecto;
      break;
    }
    case tipo_columna::Numero: {
      // Stored with the decimal point, whatever the locale shows.
      QString defecto = T4.Text().trimmed();
      defecto.replace(QLatin1Char(','), QLatin1Char('.'));
      bool ok = true;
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
      if (ONum2.Value() && dato(param, item_numero::Prefijo).isEmpty()) {
        base::ErrorTrap trap;
        if (trap.value([] { return codigoAlfaLibre(); }, QString()).isEmpty()) {
          ui::MsgBox(QStringLiteral("Todos los Alfanumericos estan asignados"));
          return false;
        }
        prefijo = true;
      }
      // A code column gives every row that is there a code of its own.
      inicial = ONum2.Value() ? QStringLiteral("0") : defecto;
      break;
    }
    case tipo_columna::Lista: {
      const int k = std::max(0, CTipoDesplegable.ListIndex());
      const bool otraClase = TipoGuardado == tipo_columna::Lista && numeroDato(ParamGuardado, item_lista::Clase) != k;
      if (k == clase_lista::Cliente || k == clase_lista::OtrosApartados) {
        param = ponerDato(param, item_lista::Origen, QString());
        if (otraClase && !nueva_) cambioTipo = true;
      } else if (k == clase_lista::Valores) {
        if (otraClase && !nueva_) cambioTipo = true;
        param = ponerDato(param, item_lista::TablaOrigen, QString());
        param = ponerDato(param, item_lista::CampoOrigen, QString());
      } else {
        Bar1.setValue(10);
        const auto nivelDe = [](const QString& origen) { return int(base::Val(origen.right(2))); };
        const int nivel = nivelDe(dato(param, item_lista::Origen));
        if (nueva_) {
          const QString catalogo = LTablaNueva.Caption();
          const QString campo = QStringLiteral("Level") + QString::number(nivel);
          base::ErrorTrap trap;
          const bool existe = trap.value(
              [&] { return s.BaseDatos.TableDefs()[catalogo].Fields().contains(campo); }, false);
          if (!existe) {
            ui::MsgBox(QStringLiteral("El catalogo ") + catalogo + QStringLiteral(" no tiene el nivel ") + campo +
                       QStringLiteral("."));
            return false;
          }
          param = ponerDato(param, item_lista::TablaOrigen, catalogo);
          param = ponerDato(param, item_lista::CampoOrigen, campo);
        }
        const QString catalogo = dato(param, item_lista::TablaOrigen);
        const auto mismoCatalogo = [&](int j) {
          const ColumnaPerfil otra = tab.columna(j);
          return otra.esProducto() && otra.param(item_lista::TablaOrigen) == catalogo;
        };
        if (nivel == 0) {
          const QString una = entrada(4);
          param = ponerDato(param, item_lista::UnaColumna, una);
          for (int j = c + 1; j < tab.columnas(); ++j) {
            if (!mismoCatalogo(j)) continue;
            const ColumnaPerfil otra = tab.columna(j);
            QString d = otra.disposicion();
            if (una == QLatin1String("1") && otra.nivelProducto() > 0) {
              d = ponerDato(d, item_disposicion::Mostrada, QStringLiteral("0"));
            } else {
              d = ponerDato(d, item_disposicion::Ancho, QString::number(kAnchoVisibleDisenador));
              d = ponerDato(d, item_disposicion::Ampliar, QStringLiteral("1"));
              d = ponerDato(d, item_disposicion::Mostrada, QStringLiteral("1"));
            }
            hermanas.push_back({j, ponerDato(otra.parametros(), item_lista::UnaColumna, una), d});
          }
        } else {
          for (int j = 0; j < tab.columnas(); ++j) {
            if (j == c || !mismoCatalogo(j) || tab.columna(j).nivelProducto() != nivel - 1) continue;
            destino = j + 1;
            if (tab.columna(j).param(item_lista::UnaColumna) == QLatin1String("1")) {
              param = ponerDato(param, item_lista::UnaColumna, QStringLiteral("1"));
              anchoFinal = QStringLiteral("0");
            } else {
              param = ponerDato(param, item_lista::UnaColumna, QStringLiteral("0"));
              if (anchoFinal == QLatin1String("0")) anchoFinal = QString::number(kAnchoVisibleDisenador);
            }
          }
        }
        Bar1.setValue(30);
      }
      const QString defecto = limpio(T6.Text());
      param = ponerDato(param, item_lista::Clase, QString::number(k));
      param = ponerDato(param, item_lista::Defecto, defecto);
      param = ponerDato(param, item_lista::Editable, entrada(1));
      param = ponerDato(param, item_lista::Seleccionable, entrada(0));
      param = ponerDato(param, item_lista::OA, oa(2, 3));
      inicial = defecto.isEmpty() ? QStringLiteral("?") : defecto;
      break;
    }
    case tipo_columna::Anual:
      param = QStringLiteral(",");
      param = ponerDato(param, item_anual::OA, oa(0, 1));
      param = ponerDato(param, item_anual::Ocultar, entrada(2));
      inicial = QStringLiteral("01/01/2200");
      break;
    case tipo_columna::Documentos:
      param = ponerDato(param, item_documentos::Adjuntar, entrada(0));
      param = ponerDato(param, item_documentos::VerInfo, entrada(1));
      param = ponerDato(param, item_documentos::Plantillas, entrada(2));
      param = ponerDato(param, item_documentos::Icono,
                        Check1.Value() == ui::vbChecked || I1.Tag().isEmpty() ? QStringLiteral("0") : I1.Tag());
      inicial = QStringLiteral("?");
      break;
    case tipo_columna::Casilla:
      param = QStringLiteral(",");
      param = ponerDato(param, item_casilla::OA, oa(0, 1));
      param = ponerDato(param, item_casilla::Marcado, marca(Check2.Value() == ui::vbChecked));
      inicial = dato(param, item_casilla::Marcado);
      break;
    default: return false;
  }

  // The field of a new column, and the consent to drop what a new type
  // cannot hold.
  QString campo = col.campo();
  if (nueva_) {
    QString t = tabla, vacio, nombre = titulo;
    base::ErrorTrap trap;
    campo = trap.value([&] { return NombreCampoValido(t, vacio, nombre); }, QString());
    if (campo.isEmpty()) {
      avisar(QStringLiteral("No es posible dar nombre al campo de esta columna."));
      return false;
    }
  } else if (cambioTipo) {
    int perdidos = 0;
    try {
      perdidos = ValoresQueSePierden(tabla, campo, tipo);
    } catch (const base::RuntimeError& e) {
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

  // The schema work and the profile, together.
  const CopiaApartado copia(p, sec, ap);
  const Trabajo trabajo{p.DefApartados(sec, ap), p.NombreColumnas(sec, ap, c), p.ParamColumnas(sec, ap, c),
                        p.DefColumnas(sec, ap, c), p.TipoColumnas(sec, ap, c)};
  const bool esquema = nueva_ || cambioTipo;
  try {
    if (esquema) {
      // A table held by a cursor cannot change: the tab's cursors go first.
      base::ErrorTrap trap;
      trap.run([&] { s.RsApartado.Close(); });
      trap.run([&] { s.RsPortapapeles.Close(); });
      // The current client comes back on the new connection; without one
      // RsClientes comes back holding no row.
      ClienteRecordado cliente;
      cliente.recordado = true;
      trap.run([&] { cliente.Empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().text(); });
      trap.run([&] { cliente.Delegacion = s.RsClientes.field(QStringLiteral("Delegacion")).Value().text(); });
      if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
      ui::doEvents();
      s.BaseDatos = db::OpenDatabase(s.RutaBase);
      trap.run([&] { refindClient(cliente); });
    }
    enTransaccion([&] {
      if (prefijo) {
        const QString codigo = NuevoCodigoAlfa();
        if (codigo.isEmpty()) base::raise(3022, QStringLiteral("Todos los Alfanumericos estan asignados"));
        param = ponerDato(param, item_numero::Prefijo, codigo);
      }
      p.TipoColumnas(sec, ap, c) = tipo;
      p.ParamColumnas(sec, ap, c) = param;
      Bar1.setValue(70);
      if (nueva_) {
        p.NombreColumnas(sec, ap, c) = ponerDato(p.NombreColumnas(sec, ap, c), item_nombres::Campo, campo);
        AnadirCampoColumna(tabla, campo, tipo, inicial, param);
      } else if (cambioTipo) {
        RetiparCampoColumna(tabla, campo, tipo);
      }
      CrearTablaLista();
      p.NombreColumnas(sec, ap, c) = ponerDato(p.NombreColumnas(sec, ap, c), item_nombres::Titulo, titulo);
      for (const Hermana& h : hermanas) {
        p.ParamColumnas(sec, ap, h.columna) = h.param;
        p.DefColumnas(sec, ap, h.columna) = h.disposicion;
      }
      QString d = p.DefColumnas(sec, ap, c);
      d = ponerDato(d, item_disposicion::Ancho, anchoFinal);
      d = ponerDato(d, item_disposicion::Ampliar, marca(L1.ListCount() > 0 && L1.Selected(0)));
      d = ponerDato(d, item_disposicion::Mostrada, marca(anchoFinal != QLatin1String("0")));
      p.DefColumnas(sec, ap, c) = d;
      Bar1.setValue(80);
    });
  } catch (const base::RuntimeError& e) {
    copia.restaurar(p);
    restaurarCopias();
    recargarTrasChoque();
    trabajo_ = trabajo;
    if (esquema) {
      base::ErrorTrap trap;
      trap.run([&] { AbrirApartado(sec, quint8(ap)); });
    }
    avisar(QStringLiteral("No se ha podido guardar la columna: ") + descripcionDe(e));
    return false;
  }
  T1.setText(anchoFinal);
  if (esquema) {
    base::ErrorTrap trap;
    trap.run([&] { AbrirApartado(sec, quint8(ap)); });
  }
  return true;
}

QString NColumna::NuevoCodigoAlfa() {
  const QString codigo = codigoAlfaLibre();
  if (codigo.isEmpty()) return codigo;
  app().BaseDatos.Execute(QStringLiteral("INSERT INTO Alfanumericos (Alfanumerico) VALUES (?)"), {base::Variant(codigo)});
  return codigo;
}

void NColumna::CrearTablaLista() {
  if (Tab.Tab() != 3 || !OpNuevaTabla.Value()) return;
  if (DescCampo.Text().isEmpty()) DescCampo.setText(QStringLiteral("?"));
  if (NombCorto.Text().isEmpty()) NombCorto.setText(QStringLiteral("?"));
  const ColumnaPerfil col = columnaActual();
  if (col.tipo() != tipo_columna::Lista) return;
  const QString clase = col.param(item_lista::Clase);
  QString tabla, campo, tipoInventario;
  if (clase == QLatin1String("2")) {
    const QString origen = col.param(item_lista::Origen);
    tabla = origen.section(QLatin1Char('-'), 0, 0);
    campo = origen.section(QLatin1Char('-'), 1);
    tipoInventario = QStringLiteral("2");
  } else if (clase == QLatin1String("1")) {
    tabla = col.param(item_lista::TablaOrigen);
    campo = col.param(item_lista::CampoOrigen);
    tipoInventario = QStringLiteral("5");
  } else {
    return;
  }
  QString sinValor;
  if (!CrearTablaCampo(true, tabla, campo, false, sinValor, tipoInventario, limpio(DescCampo.Text()),
                       limpio(NombCorto.Text()), col.parametros(), col.tipo()))
    base::raise(3010, QStringLiteral("la tabla ") + tabla + QStringLiteral(" no se puede crear"));
  if (clase != QLatin1String("1")) return;
  // A client detail table is kept by client: the new table is held by no
  // cursor, so its key fields go in on this same connection.
  db::TableDef def = app().BaseDatos.TableDefs()[tabla];
  def.Fields().Append(def.CreateField(QStringLiteral("Empresa"), db::dbText));
  def.Fields().Append(def.CreateField(QStringLiteral("Delegacion"), db::dbText));
}

// --- Cancel ----------------------------------------------------------------

void NColumna::BCancelar_Click() {
  restaurarCopias();
  trabajo_.reset();
  cerrado_ = true;
  Unload();
}

void NColumna::Form_QueryUnload(int& Cancel, int) {
  // No closing while an accept works; the close box is the cancel.
  if (aceptando_) {
    Cancel = 1;
    return;
  }
  if (cerrado_) return;
  restaurarCopias();
  trabajo_.reset();
  cerrado_ = true;
}

}  // namespace designer
