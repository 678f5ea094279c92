// Profile reference test and field creation, and the helpers of the steps.
#include "schema/campos.h"
#include "schema/vista.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"

#include <cmath>

namespace schema {

using base::ErrorTrap;
using base::RuntimeError;
using base::Variant;
using foundation::app;

// ------------------------------------------------------------ helpers

QString Item(const QString& descriptor, int n) {
  ErrorTrap trap;
  return trap.value([&] { return foundation::LeerDato(descriptor, n); }, QString());
}

int NumeroItem(const QString& descriptor, int n) {
  const double v = base::Val(Item(descriptor, n));
  if (!std::isfinite(v) || v < 0) return 0;
  return v > 1e6 ? 1000000 : int(v);
}

int ApartadosDeSector(int s) {
  if (s < 0 || s >= foundation::kSectorSlots) return 0;
  return qMin(NumeroItem(app().Perfil.DefSectores(s), 3), foundation::kTabSlots);
}

int ColumnasDeApartado(int s, int t) {
  if (s < 0 || s >= foundation::kSectorSlots || t < 0 || t >= foundation::kTabSlots) return 0;
  return qMin(NumeroItem(app().Perfil.DefApartados(s, t), 3), foundation::kColumnSlots);
}

void PartirOrigen(const QString& origen, QString& tabla, QString& campo) {
  const qsizetype guion = origen.indexOf(QLatin1Char('-'));
  if (guion < 0) {
    tabla = origen;
    campo.clear();
    return;
  }
  tabla = origen.left(guion);
  campo = origen.mid(guion + 1);
}

bool MismoNombre(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

QString TextoPorcentaje(const QString& tag, double porcentaje) {
  const long entero = std::lround(porcentaje);
  return tag + QStringLiteral(" (") + base::Format(Variant(qint32(entero)), QStringLiteral("00")) +
         QStringLiteral("%)");
}

// The pages a job's group may keep changed until its commit: a group of
// 500 rows of a large table changes a few megabytes of pages, more than the
// page cache holds, and writing them ahead of the commit waits for a sync
// of the journal on the window's thread.
constexpr int kPaginasDelLote = 16384;

LoteEscritura::LoteEscritura(db::Database& base, Trabajo* trabajo, int filasPorLote)
    : base_(base), trabajo_(trabajo), filasPorLote_(filasPorLote) {
  if (trabajo_) {
    ErrorTrap trap;
    trap.run([&] { base_.SetPagesBeforeSpill(kPaginasDelLote); });
  }
}

LoteEscritura::~LoteEscritura() {
  terminar();
  if (trabajo_) {
    ErrorTrap trap;
    trap.run([&] { base_.SetPagesBeforeSpill(0); });
  }
}

void LoteEscritura::antesDeEscribir() {
  if (lote_ && filas_ >= filasPorLote_) terminar();
  if (trabajo_ && trabajo_->stopped()) return;
  if (!lote_) {
    ErrorTrap trap;
    // Without a transaction each row is written on its own, which is slower
    // but just as correct.
    trap.run([&] { lote_.emplace(base_); });
    filas_ = 0;
  }
  ++filas_;
}

void LoteEscritura::terminar() {
  if (!lote_) return;
  ErrorTrap trap;
  // A group the commit could not keep (or the engine had undone) is rolled
  // back as its guard goes, so that the next one begins a transaction of its own.
  // A job's commit waits for the disk on a thread of its own while the
  // window gets its turns: on a busy disk one sync may take a second.
  if (trabajo_)
    trap.run([&] { lote_->commitBeside([this] { trabajo_->vista.procesarEventos(); }); });
  else
    trap.run([&] { lote_->commit(); });
  lote_.reset();
}

QString TextoCampoNoCreado(const QString& campo, const QString& error) {
  return QStringLiteral("No es posible crear un campo indicado: ") + campo + QStringLiteral("  Err: ") + error;
}

// ------------------------------------------------------------ DBExistInLwite

db::DataType TipoCampoControl(quint8 ctrol) {
  switch (ctrol) {
    case 0:
    case 6: return db::dbDate;
    case 2: return db::dbMemo;
    case 5: return db::dbCurrency;
    case 4: return db::dbByte;
    default: return db::dbText;
  }
}

bool DBExistInLwite(const QString& StrTabla, const QString& StrCampo) {
  return DBExistInLwite(app().Perfil, StrTabla, StrCampo);
}

bool DBExistInLwite(const foundation::Perfil& p, const QString& StrTabla, const QString& StrCampo) {
  if (StrTabla.isEmpty()) return false;
  const QString libre = QStringLiteral("255");
  const bool conCampo = !StrCampo.isEmpty();

  // A descriptor that cannot be read might name anything: the answer is then
  // true, so that nothing is taken for unused because of it.
  struct Ilegible {};
  auto leer = [](const QString& descriptor, int n) {
    ErrorTrap trap;
    QString item;
    if (!trap.run([&] { item = foundation::LeerDato(descriptor, n); })) throw Ilegible{};
    return item;
  };
  auto numero = [&](const QString& descriptor, int n, int tope) {
    const double v = base::Val(leer(descriptor, n));
    return v > 0 ? int(qMin(v, double(tope))) : 0;
  };

  try {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = p.DefCampos(i);
      if (d == libre) continue;
      if (!MismoNombre(leer(d, 11), StrTabla)) continue;
      if (!conCampo || MismoNombre(leer(d, 10), StrCampo)) return true;
    }

    const int sectores = qMin(int(p.NumSectores), foundation::kSectorSlots);
    for (int s = 0; s < sectores; ++s) {
      const int tabs = numero(p.DefSectores(s), 3, foundation::kTabSlots);
      for (int t = 0; t < tabs; ++t) {
        if (!MismoNombre(leer(p.DefApartados(s, t), 2), StrTabla)) continue;
        if (!conCampo) return true;
        const int columnas = numero(p.DefApartados(s, t), 3, foundation::kColumnSlots);
        for (int c = 0; c < columnas; ++c)
          if (MismoNombre(leer(p.NombreColumnas(s, t, c), 2), StrCampo)) return true;
      }
    }

    QString tabla, campo;
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = p.DefCampos(i);
      if (d == libre) continue;
      const QString origen = leer(d, 8);
      if (origen.isEmpty()) continue;
      PartirOrigen(origen, tabla, campo);
      if (MismoNombre(tabla, StrTabla)) return true;
    }

    for (int s = 0; s < sectores; ++s) {
      const int tabs = numero(p.DefSectores(s), 3, foundation::kTabSlots);
      for (int t = 0; t < tabs; ++t) {
        const int columnas = numero(p.DefApartados(s, t), 3, foundation::kColumnSlots);
        for (int c = 0; c < columnas; ++c) {
          if (p.TipoColumnas(s, t, c) != 30) continue;
          const QString& param = p.ParamColumnas(s, t, c);
          const QString clase = leer(param, 7);
          if (clase == QLatin1String("2")) {
            const QString origen = leer(param, 3);
            if (origen.isEmpty()) continue;
            PartirOrigen(origen, tabla, campo);
            if (MismoNombre(tabla, StrTabla)) return true;
          } else if (clase == QLatin1String("1")) {
            if (MismoNombre(leer(param, 5), StrTabla)) return true;
          }
        }
      }
    }
  } catch (const Ilegible&) {
    return true;
  }
  return false;
}

// ------------------------------------------------------------ CheckTablaCampo

namespace {

struct ClaseTabla {
  QString nombreDescriptivo;  // empty: left unset
  QString descripcion;
  int tipo = 0;
  bool claves = false;
};

ClaseTabla claseDe(const QString& tipoTabla, const QString& tabla) {
  const QString entre = QStringLiteral("(") + tabla + QStringLiteral(")");
  const QString lista = QStringLiteral("Lista desplegable de selección.") + entre;
  const QString opciones =
      QStringLiteral("Contiene opciónes que puede elejir al modificar ,crear un cliente/nuevo.");
  if (tipoTabla == QLatin1String("0") || tipoTabla == QLatin1String("4") || tipoTabla == QLatin1String("5") ||
      tipoTabla == QLatin1String("7"))
    return {QStringLiteral("Tabla de detalles de Clientes"),
            QStringLiteral("Contiene todo lo relevante a los datos de Clientes, en detalle podemos consultar "
                           "información útil."),
            1, false};
  if (tipoTabla == QLatin1String("1"))
    return {QStringLiteral("Datos de Alertas") + entre,
            QStringLiteral("Nos muestra información sobre detalles importantes a tener en cuenta cuando "
                           "contactamos o tratamos con el cliente, nos podrán ayudar y avisar sobre detalles "
                           "importantes para nuestro negocio."),
            5, true};
  if (tipoTabla == QLatin1String("2"))
    return {QStringLiteral("Datos de Contactos") + entre,
            QStringLiteral("Contiene datos de las Personas asociadas al cliente,aqui encontramos información "
                           "detallada y actualizada."),
            5, true};
  if (tipoTabla == QLatin1String("3"))
    return {QStringLiteral("Listado de e-mails genericos asociados a mas de una persona."),
            QStringLiteral("Contiene Datos de Mails de Departamentos de un Cliente") + entre, 5, true};
  if (tipoTabla == QLatin1String("8"))
    return {QStringLiteral("Posibles relaciones entre sus clientes"),
            QStringLiteral("Contiene Datos sobre las relaciones que tienen los clientes entre ellos.Asi podemos "
                           "facilmente saber las conexiones entre nuestros clientes y atender mejor las "
                           "comunicaciónes y referencias cruzadas."),
            5, true};
  if (tipoTabla == QLatin1String("20"))
    return {QStringLiteral("Apartado de datos relacionados con el cliente actual."),
            QStringLiteral("Contiene Información sobre las acciones realizadas en el cliente."), 4, true};
  if (tipoTabla == QLatin1String("21")) return {lista, opciones, 2, false};
  if (tipoTabla == QLatin1String("22")) return {lista, opciones, 5, true};
  return {};
}

bool tablaExiste(const QString& tabla) {
  ErrorTrap trap;
  return trap.value([&] { return app().BaseDatos.TableDefs().contains(tabla); }, false);
}

// The field's type in the table, or 0 when the table or field is missing.
int tipoDeCampo(const QString& tabla, const QString& campo) {
  ErrorTrap trap;
  return trap.value(
      [&] {
        db::TableDef td = app().BaseDatos.TableDefs()[tabla];
        if (!td.Fields().contains(campo)) return 0;
        return int(td.Fields(campo).Type());
      },
      0);
}

void agregarCampo(const QString& tabla, const QString& campo, db::DataType tipo) {
  foundation::AppState& a = app();
  a.TablaAux = a.BaseDatos.TableDefs()[tabla];
  a.CampoAux = a.TablaAux.CreateField(campo, tipo);
  a.TablaAux.Fields().Append(a.CampoAux);
}

// A free field name for the replacement: the field's name cleaned and
// followed by the first number that the table lacks.
QString nombreTemporal(const QString& tabla, const QString& campo) {
  QString t = tabla, sinTabla, nombre = campo;
  return foundation::NombreCampoValido(t, sinTabla, nombre);
}

// A value of the old field as the new field takes it: texts that mean no
// value become Null outside Text and Memo fields, True is 1 in a Byte field;
// everything else is converted by the field itself when it is stored.
Variant valorParaTipo(const Variant& v, db::DataType tipo) {
  if (v.isNull() || v.isEmpty()) return Variant::null();
  if (tipo == db::dbText || tipo == db::dbMemo) return v;
  if (v.isString()) {
    const QString t = base::Trim(v.stringRef());
    if (t.isEmpty() || t == QLatin1String("?")) return Variant::null();
  }
  if (tipo == db::dbByte && v.type() == base::VarType::Boolean) return Variant(quint8(v.toBool() ? 1 : 0));
  return v;
}

// The key of the current row for a message: its company and branch when the
// table has them, else its position.
QString claveDeFila(db::Recordset& rs, bool conClaves, int posicion) {
  if (!conClaves) return QStringLiteral("fila ") + QString::number(posicion);
  return QStringLiteral("Empresa \"") + rs.Fields(2).Value().text() + QStringLiteral("\", Delegacion \"") +
         rs.Fields(3).Value().text() + QLatin1Char('"');
}

// Replaces field campo of tabla by one of type tipo with the same values, in
// one transaction: either the table ends with the new field under the name
// campo, or it stays as it was. Every row is tried, so that values that do
// not convert are all counted. Answers "" on success, else the description
// of the failure (its number in numero): for values that do not convert,
// the first such row's key and value and how many rows hold one.
QString reemplazarCampo(const QString& tabla, const QString& campo, db::DataType tipo, int& numero) {
  foundation::AppState& a = app();
  db::Database& base = a.BaseDatos;
  QString error;
  numero = 0;
  db::Recordset rs;
  std::optional<db::TransactionGuard> transaccion;
  try {
    const QString temporal = nombreTemporal(tabla, campo);
    if (temporal.isEmpty()) base::raise(3191);
    const bool conClaves = !MismoNombre(campo, QStringLiteral("Empresa")) &&
                           !MismoNombre(campo, QStringLiteral("Delegacion")) &&
                           tipoDeCampo(tabla, QStringLiteral("Empresa")) != 0 &&
                           tipoDeCampo(tabla, QStringLiteral("Delegacion")) != 0;
    transaccion.emplace(base);
    agregarCampo(tabla, temporal, tipo);
    // client rows: administrator
    rs = base.OpenRecordset(QStringLiteral("SELECT %1, %2%3 FROM %4;")
                                .arg(foundation::bracketed(campo), foundation::bracketed(temporal),
                                     conClaves ? QStringLiteral(", Empresa, Delegacion") : QString(),
                                     foundation::bracketed(tabla)),
                            db::dbOpenDynaset);
    int posicion = 0, fallidas = 0, numeroFallo = 0;
    QString primera;
    while (!rs.EOF()) {
      ++posicion;
      const Variant viejo = rs.Fields(0).Value();
      const Variant nuevo = valorParaTipo(viejo, tipo);
      ErrorTrap fila;
      if (!nuevo.isNull() && !fila.run([&] {
            rs.Edit();
            rs.Fields(1).setValue(nuevo);
            rs.Update();
          })) {
        fila.run([&] { rs.CancelUpdate(); });
        if (fallidas++ == 0) {
          numeroFallo = fila.number();
          primera = claveDeFila(rs, conClaves, posicion) + QStringLiteral(", valor \"") + viejo.text() +
                    QLatin1Char('"');
        }
      }
      rs.MoveNext();
    }
    if (fallidas > 0)
      base::raise(numeroFallo, base::tableText(3767).arg(QString::number(fallidas), primera));
    rs.Close();
    a.TablaAux = base.TableDefs()[tabla];
    a.TablaAux.Fields().Delete(campo);
    a.CampoAux = a.TablaAux.Fields(temporal);
    a.CampoAux.setName(campo);
    transaccion->commit();
  } catch (const RuntimeError& e) {
    error = e.description();
    numero = e.number();
    ErrorTrap trap;
    trap.run([&] {
      if (rs.isOpen()) {
        if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
        rs.Close();
      }
    });
    transaccion.reset();
    if (error.isEmpty()) error = base::errorDescription(e.number());
  }
  return error;
}

// Opened again by the windows' thread even when a step asks on a thread of
// its own: the connection is the one lent to the steps, and the one opened
// in its place is lent to them again when the windows' thread is done.
void reabrirBase() {
  foundation::AppState& a = app();
  ui::onWindowThread([&] {
    ErrorTrap trap;
    trap.run([&] { a.BaseDatos.Close(); });
    trap.run([&] { a.BaseDatos = db::OpenDatabase(a.RutaBase); });
  });
}

void registrarTabla(const QString& nombreReal, const ClaseTabla& clase) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  trap.run([&] {
    a.RsAux = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas;"), db::dbOpenDynaset);
    a.RsAux.AddNew();
    a.RsAux.Fields(QStringLiteral("NombreTabla")).setValue(nombreReal);
    if (!clase.nombreDescriptivo.isEmpty())
      a.RsAux.Fields(QStringLiteral("NombreDescriptivo")).setValue(clase.nombreDescriptivo);
    if (!clase.descripcion.isEmpty()) a.RsAux.Fields(QStringLiteral("Descripcion")).setValue(clase.descripcion);
    a.RsAux.Fields(QStringLiteral("Tipo")).setValue(QString::number(clase.tipo));
    a.RsAux.Update();
  });
  // The catalogue stays free for later changes of its own table.
  trap.run([&] { a.RsAux.Close(); });
}

}  // namespace

bool CheckTablaCampo(const QString& StrTabla, const QString& StrCampo, quint8 Ctrol, const QString& TipoTabla,
                     DetalleCampo* detalle) {
  DetalleCampo local;
  DetalleCampo& d = detalle ? *detalle : local;
  d = DetalleCampo();
  if (StrTabla.isEmpty()) {
    d.error = base::errorDescription(5);
    return false;
  }
  foundation::AppState& a = app();
  const db::DataType tipo = TipoCampoControl(Ctrol);
  const ClaseTabla clase = claseDe(TipoTabla, StrTabla);
  const QString empresa = QStringLiteral("Empresa");
  const QString delegacion = QStringLiteral("Delegacion");
  ErrorTrap trap;

  if (tablaExiste(StrTabla)) {
    if (clase.claves) {
      for (const QString& clave : {empresa, delegacion})
        if (tipoDeCampo(StrTabla, clave) == 0) trap.run([&] { agregarCampo(StrTabla, clave, db::dbText); });
    }
    const int actual = tipoDeCampo(StrTabla, StrCampo);
    if (actual == int(tipo)) return true;
    if (actual == 0) {
      trap.clear();
      if (!trap.run([&] { agregarCampo(StrTabla, StrCampo, tipo); }) && trap.number() == 3211) {
        reabrirBase();
        trap.clear();
        trap.run([&] { agregarCampo(StrTabla, StrCampo, tipo); });
      }
      if (tipoDeCampo(StrTabla, StrCampo) == int(tipo)) return true;
      d.error = trap.failed() ? trap.description() : base::errorDescription(3265);
    } else {
      int numero = 0;
      d.error = reemplazarCampo(StrTabla, StrCampo, tipo, numero);
      if (numero == 3211) {
        reabrirBase();
        d.error = reemplazarCampo(StrTabla, StrCampo, tipo, numero);
      }
      if (d.error.isEmpty() && tipoDeCampo(StrTabla, StrCampo) == int(tipo)) return true;
      if (d.error.isEmpty()) d.error = base::errorDescription(3421);
      // The field stays as it was; a caller that collects these reports them.
      d.tipoConservado = true;
      if (detalle) return false;
    }
    ui::MsgBox(TextoCampoNoCreado(StrCampo, d.error), ui::vbOKOnly);
    d.avisado = true;
    return false;
  }

  if (StrCampo.isEmpty()) {
    d.error = base::errorDescription(5);
    return false;
  }
  QString nombreReal;
  const bool creada = trap.run([&] {
    a.TablaAux = a.BaseDatos.CreateTableDef(StrTabla);
    a.CampoAux = a.TablaAux.CreateField(StrCampo, tipo);
    a.TablaAux.Fields().Append(a.CampoAux);
    if (clase.claves) {
      for (const QString& clave : {empresa, delegacion}) {
        if (a.TablaAux.Fields().contains(clave)) continue;
        a.CampoAux = a.TablaAux.CreateField(clave, db::dbText);
        a.TablaAux.Fields().Append(a.CampoAux);
      }
    }
    db::TableDefs tablas = a.BaseDatos.TableDefs();
    tablas.Append(a.TablaAux);
    tablas.Refresh();
    nombreReal = tablas[StrTabla].Name();
  });
  if (!creada || !tablaExiste(StrTabla)) {
    d.error = trap.description();
    return false;
  }
  registrarTabla(nombreReal, clase);
  return true;
}

}  // namespace schema
