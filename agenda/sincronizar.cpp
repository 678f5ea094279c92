// The periodic run into the calendar and contacts store; see sincronizar.h.
// Every item of a run is written, and the items of entries no longer
// pending removed, in one step of the calendar (WriteAll), so the file is
// replaced once however many entries change; the clean-up asks the
// database with the store free, before that step, and removes only items it
// decided on;
// a failure of the store is said on the InfoBar and leaves the calendar as
// it was, to be brought up to date by the next run.
#include "agenda/sincronizar.h"

#include "agenda/avisos.h"
#include "agenda/marcas.h"
#include "foundation/appstate.h"
#include "foundation/codigos.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/pim/almacen.h"
#include "platform/pim/calendario.h"
#include "platform/pim/contactos.h"
#include "platform/pim/watch.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QElapsedTimer>
#include <QPointer>
#include <QWidget>
#include <QSet>
#include <QThread>
#include <cmath>
#include <utility>
#include <functional>
#include <limits>
#include <map>
#include <optional>
#include <set>
#include <tuple>

namespace agenda {

namespace {

constexpr int kMensajeSinCalendario = 112;
constexpr int kTextoCompanias = 826;
constexpr int kNaranja = 192 + 64 * 256;  // red 192, green 64, blue 0
constexpr int kVerde = 192 * 256;         // red 0, green 192, blue 0
constexpr int kCamposCliente = 200;

bool parar(const Barra& b) { return b.OutlookCheck.Tag() == QLatin1String("0"); }

QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

// The number a text begins with (0 when none).
int numero(const QString& texto) { return int(std::lround(base::Val(texto))); }

bool hecha(base::Date d) { return d.second() == 1; }

// The value of a field of a row of a joined query: table-qualified first
// (a name both tables hold is the table's own there), then plain; Empty
// when the row has neither.
db::Field campoDe(const db::Fields& f, const QString& tabla, const QString& campo) {
  if (!tabla.isEmpty() && f.contains(tabla + QLatin1Char('.') + campo)) return f[tabla + QLatin1Char('.') + campo];
  if (f.contains(campo)) return f[campo];
  return db::Field();
}

base::Variant valor(const db::Recordset& rs, const QString& tabla, const QString& campo) {
  const db::Field f = campoDe(rs.Fields(), tabla, campo);
  return f.isValid() ? f.Value() : base::Variant();
}

// valor for a walk over many rows of one recordset: each field is found by
// its name once, then read from the row the recordset stands on.
class Fila {
public:
  explicit Fila(const db::Recordset& rs) : campos_(rs.Fields()) {}
  base::Variant operator()(const QString& tabla, const QString& campo) {
    const db::Field& f = hallar(tabla, campo);
    return f.isValid() ? f.Value() : base::Variant();
  }
  bool tiene(const QString& tabla, const QString& campo) { return hallar(tabla, campo).isValid(); }

private:
  const db::Field& hallar(const QString& tabla, const QString& campo) {
    const auto [it, nuevo] = hallados_.try_emplace(std::pair(tabla, campo));
    if (nuevo) it->second = campoDe(campos_, tabla, campo);
    return it->second;
  }
  db::Fields campos_;
  std::map<std::pair<QString, QString>, db::Field> hallados_;
};

QString texto(const base::Variant& v) {
  if (v.type() == base::VarType::Date) return TextoFecha(v);
  return v.text();
}

// The main search field and the branch caption of the client card.
struct CampoPrincipal {
  QString titulo, campo, tabla, tituloDelegacion;
};

CampoPrincipal campoPrincipal(const foundation::Perfil& p) {
  CampoPrincipal c;
  for (int i = 0; i <= kCamposCliente; ++i) {
    const QString d = p.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    if (item(d, 6) == QLatin1String("1")) {
      c.titulo = item(d, 12);
      c.campo = item(d, 10);
      c.tabla = item(d, 11);
    }
    if (item(d, 4) == QLatin1String("1") && item(d, 7) == QLatin1String("1")) c.tituloDelegacion = item(d, 12);
  }
  return c;
}

// The lead of a task's reminder (see agenda/avisos.cpp): whole days above
// 1440 minutes, else minutes.
base::Date recordatorio(qint32 tiempo, base::Date inicioTarea, base::Date vence, int desfase) {
  if (tiempo > 1440) return inicioTarea.addDays(-(tiempo / 1440));
  return vence.addSeconds(qint64(desfase - tiempo) * 60);
}

// One tab's columns as the run reads them. What a row's item takes from the
// profile is read once a tab, not once a row (a descriptor that cannot be
// read raises each time it is asked, as it did).
struct Pestana {
  Pestana(const foundation::Perfil& perfil, int sector, int apartado) : p(perfil), s(sector), t(apartado) {}
  const foundation::Perfil& p;
  int s, t;
  QString tabla() const { return leido(tabla_, [&] { return item(p.DefApartados(s, t), 2); }); }
  QString nombre() const { return leido(nombre_, [&] { return item(p.DefApartados(s, t), 1); }); }
  QString sector() const { return leido(sector_, [&] { return item(p.DefSectores(s), 1); }); }
  int columnas() const {
    return leido(columnas_, [&] { return numero(item(p.DefApartados(s, t), 3)); });
  }
  quint8 tipo(int c) const { return p.TipoColumnas(s, t, c); }
  QString param(int c, int n) const { return item(p.ParamColumnas(s, t, c), n); }
  QString titulo(int c) const { return leido(titulos_[c], [&] { return item(p.NombreColumnas(s, t, c), 1); }); }
  QString campo(int c) const {
    return leido(campos_[c], [&] { return c == 0 ? QStringLiteral("Fecha") : item(p.NombreColumnas(s, t, c), 2); });
  }
  bool agenda(int c) const { return tipo(c) == 0 && param(c, 2) == QLatin1String("1"); }
  bool enCuerpo(int c) const { return leido(enCuerpo_[c], [&] { return mostrada(c); }); }

private:
  template <typename T, typename F>
  static T leido(std::optional<T>& guardado, const F& leer) {
    if (!guardado) guardado = leer();
    return *guardado;
  }
  mutable std::optional<QString> tabla_, nombre_, sector_;
  mutable std::optional<int> columnas_;
  mutable std::map<int, std::optional<QString>> titulos_, campos_;
  mutable std::map<int, std::optional<bool>> enCuerpo_;

  // Whether the column shows in an item's body.
  bool mostrada(int c) const {
    const auto dos = [](const QString& v) { return v == QLatin1String("2") || v == QLatin1String("3"); };
    switch (tipo(c)) {
      case 0: return param(c, 2) == QLatin1String("1");
      case 1: case 2: return dos(param(c, 3));
      case 4: case 6: return dos(param(c, 2));
      case 5: return dos(param(c, 4));
      case 30: return dos(param(c, 9));
      default: return false;
    }
  }
};

// What a run keeps while it writes the items. The items are gathered and
// written in one step at the end, with the clean-up's removals
// (escribirYDepurar; writeGathered when a stop request ends the run): the
// file is replaced once a run, not once an entry, so a calendar program
// saving beside the run meets one replacement, not hundreds.
// The window's turn while a run works through its rows: given at the first
// call and then once a few milliseconds have passed, well under the 100 ms
// the window may stop. A turn for every item gathered was a share of a run
// of a thousand items of its own.
class Turno {
public:
  void dar() {
    if (reloj_.isValid() && reloj_.elapsed() < kTurnoMs) return;
    ui::doEvents();
    reloj_.start();
  }

private:
  static constexpr int kTurnoMs = 5;
  QElapsedTimer reloj_;
};

struct Escritura {
  pim::Calendario& cal;
  pim::Clase clase;
  qint32 tiempo;
  QString companias;
  std::optional<int> desfase;  // the last one drawn
  QList<pim::Calendario::ItemWrite> pendientes;
  QSet<QString> escritas;  // the markers written, as the calendar keeps them
  QString aviso;           // an attachment the calendar could not take, said at the end
  Turno turno;             // the window's, between the items gathered
};

// Writes the items gathered so far, in one step under the calendar's lock.
void writeGathered(Escritura& w) {
  if (w.pendientes.isEmpty()) return;
  ui::doEvents();
  const QList<pim::Calendario::ItemWrite> lote = std::exchange(w.pendientes, {});
  w.cal.WriteAll(lote);
  ui::doEvents();
}

// An attachment a record asks for: the host path of its document and the
// name it shows.
struct Documento {
  QString ruta, nombre;
};

// Gathers the item of that marker for the run's one write: the one found
// then (its properties of an earlier writing replaced by datos, its
// attachments kept) or a new one. datos was read from the database before:
// the store is never held while the database is read. Two workstations
// writing the same entry at once leave one item. An attachment the calendar
// refuses (its folder of attachments a link elsewhere, or read-only) leaves
// the item without it, and the run says so at its end; a document that is
// not there is passed over.
void escribirElemento(Escritura& w, const QString& marca, const pim::Elemento& datos,
                      const QList<Documento>& documentos = {}) {
  w.escritas.insert(pim::TextoGuardado(marca));
  w.pendientes << pim::Calendario::ItemWrite{
      w.clase, pim::Marca::Registro, marca, [&w, marca, datos, documentos](pim::Elemento& e) {
        pim::Elemento nuevo = datos;
        nuevo.clase = w.clase;
        nuevo.uid = e.uid;
        nuevo.Attachments = e.Attachments;
        nuevo.Mileage = marca;
        for (const Documento& d : documentos) {
          base::ErrorTrap trap;
          if (!trap.run([&] { w.cal.AddAttachment(nuevo, d.ruta, d.nombre); }) && trap.number() != 53 &&
              w.aviso.isEmpty())
            w.aviso = trap.description();
        }
        e = nuevo;
      },
      true};  // only the uid and the attachments are taken from the item found
}

void fechas(Escritura& w, pim::Elemento& e, base::Date vence, int desfase, bool conFin) {
  if (w.clase == pim::Clase::Cita) {
    e.Start = vence.addSeconds(qint64(desfase) * 60);
    e.ReminderMinutesBeforeStart = w.tiempo;
    if (conFin) e.End = e.Start->addSeconds(30 * 60);
  } else {
    e.StartDate = vence;
    e.ReminderTime = recordatorio(w.tiempo, vence, vence, desfase);
    e.ReminderSet = true;
    if (conFin) e.DueDate = vence.addSeconds(30 * 60);
  }
}

// The record marker of a pending action of the row (the tab's date column c
// holding vence).
QString marcaPendiente(Fila& fila, const Pestana& tab, int c, base::Date vence) {
  return MarcaRegistro(c, tab.s, tab.t, base::Variant(vence), fila(tab.tabla(), QStringLiteral("Fecha")),
                       fila(QStringLiteral("Clientes"), QStringLiteral("Empresa")).text(),
                       fila(QStringLiteral("Clientes"), QStringLiteral("Delegacion")).text());
}

void escribirPendiente(Escritura& w, Fila& fila, const Pestana& tab, int c, base::Date vence,
                       const CampoPrincipal& principal, bool adjuntar) {
  base::ErrorTrap trap;
  const QString tabla = tab.tabla();
  const QString empresa = fila(QStringLiteral("Clientes"), QStringLiteral("Empresa")).text();
  const QString delegacion = fila(QStringLiteral("Clientes"), QStringLiteral("Delegacion")).text();
  const QString marca = marcaPendiente(fila, tab, c, vence);
  w.turno.dar();
  // Everything the item shows is read from the row first; a step that fails
  // leaves its property out and the item is still written.
  pim::Elemento e;
  e.clase = w.clase;
  QList<Documento> documentos;
  trap.run([&] {
    const QString principalValor = texto(fila(principal.tabla, principal.campo));
    e.Subject = tab.sector() + QStringLiteral("->") + tab.nombre() + QStringLiteral("->") +
                tab.titulo(c) + QStringLiteral(" <") + principalValor + QLatin1Char('>');
    e.BillingInformation = MarcaCliente(empresa, delegacion);
    if (w.clase == pim::Clase::Cita && fila.tiene(QStringLiteral("Clientes"), QStringLiteral("Calle")))
      e.Location = texto(fila(QStringLiteral("Clientes"), QStringLiteral("Calle")));
    w.desfase = DesfaseInicio();
    fechas(w, e, vence, *w.desfase, true);
    e.Companies = w.companias;

    // Built in place, each column's line added whole once every step of it
    // is done: a step that fails leaves the body the earlier columns made.
    QString& cuerpo = e.Body;
    cuerpo = principal.titulo + QLatin1Char(' ') + principalValor;
    if (!principal.tituloDelegacion.isEmpty())
      cuerpo += QLatin1Char(' ') + principal.tituloDelegacion + QLatin1Char(' ') + delegacion;
    cuerpo += QLatin1Char('\r');
    for (int k = 0; k < tab.columnas(); ++k) {
      const base::Variant v = fila(tabla, tab.campo(k));
      if (tab.enCuerpo(k)) {
        QString mostrado = texto(v);
        if (tab.tipo(k) == 5)
          trap.run([&] { mostrado = foundation::FormatoCodigo(tab.p.ParamColumnas(tab.s, tab.t, k), v.toCurrency()); });
        const QString titulo = tab.titulo(k);
        cuerpo += titulo;
        cuerpo += QLatin1Char(' ');
        cuerpo += mostrado;
        cuerpo += QLatin1Char('\r');
      } else if (tab.tipo(k) == 255 && adjuntar) {
        const QString ruta = v.text();
        if (!ruta.isEmpty() && ruta != QLatin1String("?"))
          trap.run([&] { documentos << Documento{files::toHost(ruta), tab.titulo(k)}; });
      }
    }
  });
  escribirElemento(w, marca, e, documentos);
}

void escribirNota(Escritura& w, const db::Recordset& rs, const QString& gestor) {
  base::ErrorTrap trap;
  const base::Variant fechaV = rs[QStringLiteral("FechaV")].Value();
  const base::Variant fecha = rs[QStringLiteral("Fecha")].Value();
  pim::Elemento e;
  e.clase = w.clase;
  trap.run([&] {
    const QString producto = rs[QStringLiteral("Producto")].Value().text();
    e.Subject = QStringLiteral("Aviso personal > ") + producto;
    e.BillingInformation = MarcaClienteNota();
    fechas(w, e, fechaV.toDate(), w.desfase.value_or(0), false);
    e.Body = QStringLiteral("Fecha entrada : ") + TextoFecha(fecha) + QLatin1Char('\r') +
             QStringLiteral("Aviso : ") + TextoFecha(fechaV) + QLatin1Char('\r') + QStringLiteral("Asunto : ") +
             producto + QLatin1Char('\r') + QStringLiteral("Contacto : ") +
             rs[QStringLiteral("P_Contacto")].Value().text() + QLatin1Char('\r') + QStringLiteral("Comentario : ") +
             rs[QStringLiteral("Info")].Value().text();
  });
  escribirElemento(w, MarcaNota(fechaV, gestor, fecha), e);
}

// The columns of the client a pending entry's marker names it by (the tab's
// own columns come whole): what the check of the calendar's items reads
// instead of the whole client card.
const QString kColumnasMarca = QStringLiteral("Clientes.Empresa, Clientes.Delegacion");

// The query of one tab's pending actions of the manager, with its bound
// values: those dated in [hoy, limite) in one of the columns, or, without a
// window, every row dated in one of them; deClientes, the client's columns.
QString consultaPestana(const Pestana& tab, const QList<int>& columnas, const QString& gestor,
                        std::optional<std::pair<base::Date, base::Date>> ventana, db::Params& params,
                        const QString& deClientes = QStringLiteral("Clientes.*")) {
  const QString t = foundation::bracketed(tab.tabla());
  QStringList condiciones;
  params = {base::Variant(gestor)};
  for (int c : columnas) {
    const QString col = t + QLatin1Char('.') + foundation::bracketed(tab.campo(c));
    if (!ventana) {
      condiciones << QStringLiteral("%1 IS NOT NULL").arg(col);
      continue;
    }
    condiciones << QStringLiteral("(%1 >= ? AND %1 < ?)").arg(col);
    params << base::Variant(ventana->first) << base::Variant(ventana->second);
  }
  // client rows: managed
  return QStringLiteral("SELECT %4, %1.* FROM (Clientes INNER JOIN %1 ON (Clientes.Delegacion = "
                        "%1.Delegacion) AND (Clientes.Empresa = %1.Empresa)) INNER JOIN SecSeg ON (%1.Empresa = "
                        "SecSeg.Empresa) AND (%1.Delegacion = SecSeg.Delegacion) WHERE SecSeg.%2 = ? AND (%3)")
      .arg(t, foundation::bracketed(QStringLiteral("SGD%1").arg(tab.s, 2, 10, QLatin1Char('0'))),
           condiciones.join(QStringLiteral(" OR ")), deClientes);
}

QList<int> columnasAgenda(const Pestana& tab) {
  QList<int> columnas;
  base::ErrorTrap trap;
  trap.run([&] {
    for (int c = 0; c < tab.columnas(); ++c)
      if (tab.agenda(c)) columnas << c;
  });
  return columnas;
}

// Whether a marker of the calendar still names a pending entry of the
// manager, whatever its date: an open date of an agenda date column of the
// tab it names, for a client he manages, or an open personal note of his.
// A marker written in this run is pending by what the run read. Any other is
// looked up by the company it names, through the tab's index on the client
// key, so a clean-up costs a small query per item of the calendar, never a
// read of a whole tab, and the window gets its turn between them. A query
// that fails keeps the markers it was to decide: nothing is removed on a
// guess. The markers are compared as the calendar keeps them
// (pim::TextoGuardado), the form the calendar's markers come in.
class Vigentes {
public:
  Vigentes(const QString& gestor, const QSet<QString>& escritas) : gestor_(gestor), escritas_(escritas) {
    turno_.start();
  }

  bool acepta(const QString& marca) {
    if (escritas_.contains(marca)) return true;
    // The window is given its turn while the clean-up asks.
    if (turno_.elapsed() >= kTurnoMs) {
      ui::doEvents();
      turno_.restart();
    }
    // column|sector|tab|due date|Fecha|Empresa|Delegacion; a note's names
    // sector 255.
    const QString sector = marca.section(QLatin1Char('|'), 1, 1);
    if (sector == QLatin1String("255")) {
      leerNotas();
      return marcas_.contains(marca) || !notasLeidas_;
    }
    // The marker comes from the calendar's file: its numbers may be
    // anything. The numbers and the dates hold no "|"; the company and the
    // branch may, so each way of splitting the rest is looked up.
    bool sec = false, pes = false;
    const int s = sector.toInt(&sec);
    const int t = marca.section(QLatin1Char('|'), 2, 2).toInt(&pes);
    if (!sec || !pes) return false;
    const QString resto = marca.section(QLatin1Char('|'), 5);
    bool leido = true;
    for (qsizetype k = resto.indexOf(QLatin1Char('|')); k >= 0; k = resto.indexOf(QLatin1Char('|'), k + 1))
      leido = leerEmpresa(s, t, resto.left(k)) && leido;
    return marcas_.contains(marca) || !leido;
  }

private:
  static constexpr int kTurnoMs = 20;

  // The pending markers of one company's rows of the tab, once; false when
  // the tab could not be read. A tab the profile does not hold (or without
  // agenda date columns) has none.
  bool leerEmpresa(int sec, int t, const QString& empresa) {
    foundation::AppState& s = foundation::app();
    if (sec < 0 || sec >= s.Perfil.NumSectores || t < 0) return true;
    const auto clave = std::tuple(sec, t, empresa);
    if (const auto hecho = leidas_.find(clave); hecho != leidas_.end()) return hecho->second;
    base::ErrorTrap trap;
    const int pestanas = trap.value([&] { return numero(item(s.Perfil.DefSectores(sec), 3)); }, 0);
    if (t >= pestanas) return leidas_[clave] = true;
    const Pestana tab{s.Perfil, sec, t};
    const QList<int> columnas = columnasAgenda(tab);
    if (columnas.isEmpty()) return leidas_[clave] = true;
    const bool leida = trap.run([&] {
      db::Params params;
      const QString sql = consultaPestana(tab, columnas, gestor_, std::nullopt, params, kColumnasMarca) +
                          QStringLiteral(" AND %1.Empresa = ?").arg(foundation::bracketed(tab.tabla()));
      params << base::Variant(empresa);
      db::Recordset rs = s.BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot, params);
      Fila fila(rs);
      for (; !rs.EOF(); rs.MoveNext()) {
        for (int c : columnas) {
          const base::Variant v = fila(tab.tabla(), tab.campo(c));
          if (v.type() == base::VarType::Date && !hecha(v.toDate()))
            marcas_.insert(pim::TextoGuardado(marcaPendiente(fila, tab, c, v.toDate())));
        }
      }
    });
    return leidas_[clave] = leida;
  }

  void leerNotas() {
    if (notasPedidas_) return;
    notasPedidas_ = true;
    foundation::AppState& s = foundation::app();
    base::ErrorTrap trap;
    notasLeidas_ = trap.run([&] {
      db::Recordset rs = s.BaseDatos.OpenRecordset(
          QStringLiteral("SELECT FechaV, Fecha FROM NotaAgenda WHERE Gestor = ?"), db::dbOpenSnapshot,
          {base::Variant(gestor_)});
      for (; !rs.EOF(); rs.MoveNext()) {
        const base::Variant v = rs[QStringLiteral("FechaV")].Value();
        if (v.type() == base::VarType::Date && !hecha(v.toDate()))
          marcas_.insert(pim::TextoGuardado(MarcaNota(v, gestor_, rs[QStringLiteral("Fecha")].Value())));
      }
    });
  }

  QString gestor_;
  const QSet<QString>& escritas_;
  QElapsedTimer turno_;
  std::map<std::tuple<int, int, QString>, bool> leidas_;
  QSet<QString> marcas_;
  bool notasPedidas_ = false;
  bool notasLeidas_ = false;
};

// Writes the items gathered and leaves in the manager's calendar only the
// items of his pending entries, in one step: the file is replaced once. An
// item whose entry moved (its old marker), was finished, deleted or handed
// to another manager goes, and so does a second item of one entry. The
// calendar was read for that (limpieza) before the run read the database,
// and the database is asked about the markers it held with the store free;
// an item written or changed since that read (by another workstation, or a
// calendar program) is left for the next run to decide on, so an entry
// stored after the run's read keeps its item.
void escribirYDepurar(Escritura& w, pim::Calendario::Depuracion& limpieza, const QString& gestor) {
  ui::doEvents();
  const QList<pim::Calendario::ItemWrite> lote = std::exchange(w.pendientes, {});
  std::optional<Vigentes> vigentes;
  w.cal.WriteAll(lote, &limpieza, [&](const QString& marca) {
    if (!vigentes) vigentes.emplace(gestor, w.escritas);
    return vigentes->acepta(marca);
  });
  ui::doEvents();
}

// What the InfoBar's tooltip says when the calendar could not take a run's
// items: the reason, and that nothing was lost.
QString falloCalendario(const QString& motivo) {
  return motivo + QString::fromUtf8(" El calendario no ha cambiado; se pondrá al día en la próxima actualización.");
}

// From the first run on, the calendar's file is watched between runs: a
// calendar program's save that lacks what a change of ours kept is written
// again at once (pim::watchFile), with the window's turns the run's own
// changes give; a repair that fails is said where a run's failure is.
void vigilar(const pim::Calendario& cal, Barra barra) {
  const QPointer<QWidget> viva = barra.InfoBar.widget();
  ui::ProgressBar* info = &barra.InfoBar;
  pim::setWatch(pim::Watch{cal.esperaMaxMs(), cal.mientrasEspera(), [viva, info](const QString& motivo) {
                             if (viva) info->setToolTipText(falloCalendario(motivo));
                           }});
}

}  // namespace

void Esperar(int ms) {
  QElapsedTimer reloj;
  reloj.start();
  while (reloj.elapsed() < ms) {
    ui::doEvents();
    QThread::msleep(10);
  }
}

namespace {

// Writes the pending actions of the chosen tabs, then the personal notes,
// then clears away the items of entries no longer pending; false when a
// stop request ended it. The calendar's refusal of an item raises.
// A stop request ends the run: the items gathered until then are written,
// as they would have been one by one.
bool stopped(Escritura& w) {
  writeGathered(w);
  return false;
}

// The client's columns the run's items are made of: its key, its street and
// the card's main field (by its name, as a row finds it). The rest of the
// card is never read for the rows; when the client table cannot be looked
// at, the whole card is read, as a row then finds the same.
QString columnasDelCliente(const CampoPrincipal& principal) {
  QStringList columnas{QStringLiteral("Clientes.Empresa"), QStringLiteral("Clientes.Delegacion")};
  QStringList nombres{QStringLiteral("Empresa"), QStringLiteral("Delegacion")};
  base::ErrorTrap trap;
  const bool vistas = trap.run([&] {
    const db::Fields campos = foundation::app().BaseDatos.TableDefs()[QStringLiteral("Clientes")].Fields();
    for (const QString& c : {QStringLiteral("Calle"), principal.campo}) {
      if (c.isEmpty() || !campos.contains(c) || nombres.contains(c, Qt::CaseInsensitive)) continue;
      nombres << c;
      columnas << QStringLiteral("Clientes.") + foundation::bracketed(c);
    }
  });
  return vistas ? columnas.join(QStringLiteral(", ")) : QStringLiteral("Clientes.*");
}

bool pendientesYNotas(Barra barra, Escritura& w, const QString& gestor, const CampoPrincipal& principal,
                      base::Date hoy, base::Date limite) {
  foundation::AppState& s = foundation::app();
  const foundation::Preferencias& pref = s.Preferencias;
  base::ErrorTrap trap;
  int elegidas = 0;
  for (int i = 0; i < 177; ++i)
    if (!pref.PActualizar(i).isEmpty() && item(pref.PActualizar(i), 1) == QLatin1String("1")) ++elegidas;
  const int paso = elegidas > 0 ? 90 / elegidas : 0;
  // The calendar as it is before the database is read, for the clean-up.
  const std::shared_ptr<pim::Calendario::Depuracion> limpieza = w.cal.LeerParaDepurar();
  const QString deClientes = columnasDelCliente(principal);

  for (int i = 0; i < 177; ++i) {
    if (parar(barra)) return stopped(w);
    const QString entrada = pref.PActualizar(i);
    if (entrada.isEmpty() || item(entrada, 1) != QLatin1String("1")) continue;
    const Pestana tab{s.Perfil, numero(item(entrada, 3)), numero(item(entrada, 2))};
    const QList<int> columnas = columnasAgenda(tab);
    db::Recordset rs;
    db::Params params;
    // The run only reads the rows, once, first to last: a copy taken at
    // open reads each once, where a dynaset would read every row again by
    // its key as the walk reached it.
    const bool abierta = !columnas.isEmpty() && trap.run([&] {
      rs = s.BaseDatos.OpenRecordset(consultaPestana(tab, columnas, gestor, std::pair(hoy, limite), params, deClientes),
                                     db::dbOpenSnapshot, params);
    });
    if (abierta && !(rs.BOF() && rs.EOF())) {
      if (parar(barra)) return stopped(w);
      Fila fila(rs);
      for (; !rs.EOF(); rs.MoveNext()) {
        for (int c : columnas) {
          if (parar(barra)) return stopped(w);
          const base::Variant v = fila(tab.tabla(), tab.campo(c));
          if (v.type() != base::VarType::Date) continue;
          const base::Date d = v.toDate();
          if (d < hoy || d >= limite || hecha(d)) continue;
          escribirPendiente(w, fila, tab, c, d, principal, pref.OAdjuntar != 0);
        }
      }
    }
    barra.InfoBar.setValue(barra.InfoBar.Value() + paso);
  }

  ui::doEvents();
  db::Recordset notas;
  if (trap.run([&] {
        notas = s.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT * FROM NotaAgenda WHERE FechaV >= ? AND FechaV < ? AND Gestor = ? ORDER BY FechaV"),
            db::dbOpenSnapshot, {base::Variant(hoy), base::Variant(limite), base::Variant(gestor)});
      })) {
    for (; !notas.EOF(); notas.MoveNext()) {
      const base::Variant v = notas[QStringLiteral("FechaV")].Value();
      if (v.type() != base::VarType::Date || hecha(v.toDate())) continue;
      escribirNota(w, notas, gestor);
    }
  }
  escribirYDepurar(w, *limpieza, gestor);
  return true;
}

// The pending actions' run; answers what the tooltip must say when the
// calendar refused its items or an attachment (empty when it took them all,
// or nothing was written).
QString tareas(Barra barra) {
  foundation::AppState& s = foundation::app();
  if (parar(barra)) return QString();
  barra.InfoBar.setToolTipText(QString::fromUtf8("Actualizando información en Outlook (Acciónes pendientes)"));
  barra.InfoBar.setValue(0);
  const foundation::Preferencias& pref = s.Preferencias;
  const CampoPrincipal principal = campoPrincipal(s.Perfil);
  const base::Date hoy = base::Date::today();
  const base::Date limite = hoy.addDays(numero(pref.ProxDias) + 1);
  const QString gestor = GestorSincronizado();
  if (gestor.isEmpty()) return QString();  // no row and no note is anyone's

  base::ErrorTrap trap;
  pim::Calendario cal(pim::ArchivoCalendario(gestor), QStringLiteral("Velnaris: ") + gestor);
  EsperarConVentana(cal);
  vigilar(cal, barra);
  if (!trap.run([&] { cal.Abrir(); })) {
    trap.run([] { foundation::Mensaje(kMensajeSinCalendario); });
    return QString();
  }
  ui::doEvents();
  barra.InfoBar.setValue(10);
  ui::doEvents();
  Escritura w{cal, ClaseElementos(), pref.Tiempo,
              trap.value([&] { return foundation::Texto(kTextoCompanias, s.OffsetIdioma); }, QString()), {}, {}, {}, {}, {}};
  ui::doEvents();

  // The calendar's refusal of an item (a full disk, a read-only store, the
  // store held elsewhere for the whole wait) ends the run: every later item
  // would meet it too.
  base::ErrorTrap escritura;
  bool parado = false;
  const bool escrito = escritura.run([&] {
    parado = !pendientesYNotas(barra, w, gestor, principal, hoy, limite);
  });
  if (!escrito) return falloCalendario(escritura.description());
  if (parado) return w.aviso;
  barra.InfoBar.setValue(0);
  barra.InfoBar.setToolTipText(QString());
  return w.aviso.isEmpty() ? QString() : w.aviso + QString::fromUtf8(" El aviso se ha guardado sin ese documento.");
}

}  // namespace

void GenerarTareasOutlook(Barra barra) {
  const QString fallo = tareas(barra);
  if (!fallo.isEmpty()) barra.InfoBar.setToolTipText(fallo);
}

namespace {

// The contact-person table and its name field: the first field of group 2
// at position 0.
struct TablaContactos {
  QString tabla, campo;
};

std::optional<TablaContactos> tablaContactos(const foundation::Perfil& p) {
  for (int i = 1; i <= kCamposCliente; ++i) {
    const QString d = p.DefCampos(i);
    if (d == QLatin1String("255")) continue;
    if (item(d, 3) == QLatin1String("2") && item(d, 2) == QLatin1String("0"))
      return TablaContactos{item(d, 11), item(d, 10)};
  }
  return std::nullopt;
}

QString consultaContactos(const foundation::Perfil& p, const TablaContactos& t, const QString& gestor,
                          db::Params& params) {
  const QString tabla = foundation::bracketed(t.tabla);
  QStringList gestores;
  for (int s = 0; s < p.NumSectores; ++s) {
    if (item(p.DefSectores(s), 2) != QLatin1String("1")) continue;
    gestores << QStringLiteral("SecSeg.%1 = ?").arg(foundation::bracketed(QStringLiteral("SGD%1").arg(s, 2, 10, QLatin1Char('0'))));
    params << base::Variant(gestor);
  }
  if (gestores.isEmpty()) base::raise(3061);  // no visible sector: no query to open
  // client rows: managed
  return QStringLiteral("SELECT DISTINCTROW Clientes.*, %1.* FROM (Clientes INNER JOIN %1 ON (Clientes.Empresa = "
                        "%1.Empresa) AND (Clientes.Delegacion = %1.Delegacion)) INNER JOIN SecSeg ON (%1.Empresa = "
                        "SecSeg.Empresa) AND (%1.Delegacion = SecSeg.Delegacion) WHERE %2 ORDER BY Clientes.Empresa DESC")
      .arg(tabla, gestores.join(QStringLiteral(" OR ")));
}

QString carpetaGestor(const QString& gestor, bool ordenado) {
  return QStringLiteral("CRM La Velnaris(") + gestor + QLatin1Char(')') +
         (ordenado ? QStringLiteral(" agrupado") : QString());
}

QString letraDe(const QString& empresa) {
  const QChar c = empresa.isEmpty() ? QChar() : empresa.front();
  return c.unicode() >= 'A' && c.unicode() <= 'Z' ? QString(c) : QStringLiteral("(Otros)");
}

// A folder made when missing (one that exists is no error), then found by
// its name.
std::optional<pim::Carpeta> entrar(const pim::Carpeta& padre, const QString& nombre, pim::Carpeta::Tipo tipo) {
  base::ErrorTrap trap;
  trap.run([&] { padre.AddFolder(nombre, tipo); });
  return padre.Folder(nombre);
}

bool largo(const QString& v) { return v.size() > 1; }

void rellenarContacto(pim::Contacto& c, const foundation::Perfil& p, const TablaContactos& t,
                      const db::Recordset& rs) {
  const QString empresa = valor(rs, QStringLiteral("Clientes"), QStringLiteral("Empresa")).text();
  const QString delegacion = valor(rs, QStringLiteral("Clientes"), QStringLiteral("Delegacion")).text();
  QString cuerpo;
  for (int i = 1; i <= kCamposCliente; ++i) {
    const QString d = p.DefCampos(i);
    if (d == QLatin1String("255") || item(d, 7) != QLatin1String("1")) continue;
    const QString campo = item(d, 10);
    const QString linea = item(d, 12) + QLatin1Char(' ');
    if (item(d, 11).compare(QLatin1String("Clientes"), Qt::CaseInsensitive) == 0) {
      const QString v = texto(valor(rs, QStringLiteral("Clientes"), campo));
      const auto es = [&](const char* n) { return campo.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
      if (es("Empresa") || es("Delegacion"))
        c.CompanyName = MarcaCliente(empresa, delegacion);
      else if (es("Calle")) { if (largo(v)) c.BusinessAddressStreet = v; }
      else if (es("Localidad")) { if (largo(v)) c.BusinessAddressCity = v; }
      else if (es("CodPostal")) { if (largo(v)) c.BusinessAddressPostalCode = v; }
      else if (es("Comunidad")) { if (largo(v)) c.BusinessAddressState = v; }
      else if (es("Fax")) { if (largo(v)) c.BusinessFaxNumber = v; }
      else cuerpo += linea + v + QLatin1Char('\r');
    } else if (item(d, 3) == QLatin1String("2")) {
      const QString v = texto(valor(rs, t.tabla, campo));
      const auto es = [&](const char* n) { return campo.compare(QLatin1String(n), Qt::CaseInsensitive) == 0; };
      if (campo.compare(t.campo, Qt::CaseInsensitive) == 0) c.FirstName = v;
      else if (es("Movil")) { if (largo(v)) c.MobileTelephoneNumber = v; }
      else if (es("EMail1")) { if (largo(v)) c.Email1Address = v; }
      else if (es("Telefono1")) { if (largo(v)) c.BusinessTelephoneNumber = v; }
      else if (es("Cargo")) { if (largo(v)) c.JobTitle = v; }
      else cuerpo += linea + v + QLatin1Char('\r');
    }
    ui::doEvents();
  }
  c.Body = cuerpo;
}

}  // namespace

void GenerarContactosOutlook(Barra barra, const Esperas& esperas) {
  foundation::AppState& s = foundation::app();
  foundation::Preferencias& pref = s.Preferencias;
  const QString gestor = GestorSincronizado();
  const auto esperar = [&](int ms) { esperas.esperar ? esperas.esperar(ms) : Esperar(ms); };
  base::ErrorTrap trap;
  const std::optional<TablaContactos> t = tablaContactos(s.Perfil);
  if (!t) return;
  db::Recordset rs;
  db::Params params;
  if (!trap.run([&] { rs = s.BaseDatos.OpenRecordset(consultaContactos(s.Perfil, *t, gestor, params), db::dbOpenDynaset, params); }))
    return;
  if (parar(barra)) return;
  std::optional<pim::Carpeta> raiz;
  if (!trap.run([&] { raiz = pim::Carpeta::Raiz(); })) {
    trap.run([] { foundation::Mensaje(kMensajeSinCalendario); });
    return;
  }
  const bool ordenado = pref.OOrdenado != 0;
  const QString nombre = carpetaGestor(gestor, ordenado);
  std::optional<pim::Carpeta> delGestor;
  for (const QString& f : raiz->Folders()) {
    if (f == files::safeFolderName(nombre)) delGestor = raiz->Folder(nombre);
    ui::doEvents();
  }
  if (!delGestor && !trap.run([&] { delGestor = raiz->AddFolder(nombre); })) return;

  long filas = 0;
  trap.run([&] {
    if (!(rs.BOF() && rs.EOF())) {
      rs.MoveLast();
      filas = rs.RecordCount();
      rs.MoveFirst();
    }
  });
  trap.run([&] {
    delGestor->setDescription(QString::fromUtf8("En esta carpeta de Contactos encontrará todas la Empresas (") +
                              QString::number(filas) +
                              QString::fromUtf8(") pertenecientes al Gestor , ordenados Alfabeticamente.También esta "
                                                "habilitado para cada empresa una bandeja de correo entrante para "
                                                "poder clasificar el correo."));
  });
  barra.InfoBar.setToolTipText(QString::fromUtf8("Actualizando información en Outlook (Contactos)"));

  long posicion = 0;
  while (!rs.EOF()) {
    esperar(esperas.antesEmpresaMs);
    if (parar(barra)) return;
    barra.InfoBar.setValue(filas > 0 ? std::lround(100.0 * double(posicion) / double(filas)) : 0);
    ui::doEvents();
    const QString empresa = valor(rs, QStringLiteral("Clientes"), QStringLiteral("Empresa")).text();
    std::optional<pim::Carpeta> carpeta = delGestor;
    if (ordenado) {
      carpeta = entrar(*delGestor, letraDe(empresa), pim::Carpeta::Tipo::Contactos);
      if (!carpeta) return;
      carpeta = entrar(*carpeta, empresa, pim::Carpeta::Tipo::Contactos);
      if (!carpeta) return;
    } else if (std::optional<pim::Carpeta> propia = delGestor->Folder(empresa);
               propia && propia->tipo() == pim::Carpeta::Tipo::Contactos) {
      carpeta = propia;
    }
    for (; !rs.EOF() && valor(rs, QStringLiteral("Clientes"), QStringLiteral("Empresa")).text() == empresa;
         rs.MoveNext(), ++posicion) {
      esperar(esperas.antesContactoMs);
      if (parar(barra)) return;
      ui::doEvents();
      trap.run([&] {
        // The same contact: first name and company as the row gives them.
        const QList<pim::Contacto> mismos =
            carpeta->Count() > 0
                ? carpeta->Find(texto(valor(rs, t->tabla, t->campo)),
                                MarcaCliente(empresa, valor(rs, QStringLiteral("Clientes"),
                                                            QStringLiteral("Delegacion")).text()))
                : QList<pim::Contacto>();
        if (!mismos.isEmpty()) {
          if (pref.ReemplazarContactos != 1) return;
          carpeta->Delete(mismos.front());
        }
        pim::Contacto nuevo = carpeta->CreateItem();
        rellenarContacto(nuevo, s.Perfil, *t, rs);
        carpeta->Save(nuevo);
      });
    }
    ui::doEvents();
    trap.run([&] { carpeta->AddFolder(QStringLiteral("Correos:") + empresa, pim::Carpeta::Tipo::Correo); });
  }
  pref.AcContactos = 0;
  foundation::GuardarPreferencias(foundation::kGuardarPersonal);
  barra.InfoBar.setValue(0);
  barra.InfoBar.setToolTipText(QString());
}

void ActualizarOutlook(Barra barra, const Esperas& esperas) {
  foundation::AppState& s = foundation::app();
  if (s.Preferencias.AcOutlook == 0 || s.ModoPersonalizar) return;
  barra.OutlookCheck.setEnabled(false);
  base::ErrorTrap trap;
  QString fallo;
  const bool hecho = trap.run([&] {
    if (!GestorSincronizado().isEmpty() && s.Preferencias.AcContactos != 0) {
      barra.InfoBar.setBackColor(kNaranja);
      GenerarContactosOutlook(barra, esperas);
    }
    for (int i = 0; i < 177; ++i) {
      if (s.Preferencias.PActualizar(i).isEmpty()) continue;
      barra.InfoBar.setBarColor(kVerde);
      fallo = tareas(barra);
      barra.InfoBar.setBarColor(kNaranja);
      break;
    }
  });
  s.MinutosOutlook = trap.value([&] { return base::Variant(base::Val(s.Preferencias.AcCada)).toInt(); }, qint16(0));
  barra.InfoBar.setToolTipText(hecho ? fallo
                                     : QStringLiteral("Error %1 al actualizar: %2").arg(trap.number()).arg(trap.description()));
  barra.InfoBar.setBarColor(kNaranja);
  barra.OutlookCheck.setEnabled(true);
}

}  // namespace agenda
