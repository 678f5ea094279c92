// The per-slot rule, the template applied to one client, and its deployment
// over every client of a manager.
#include "security/plantillas.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

#include <QElapsedTimer>
#include <QHash>
#include <QSet>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <utility>
#include <vector>

namespace security {

using foundation::ColumnaSGD;
using foundation::ColumnaSPG;
using foundation::ColumnaSPP;

namespace {

const QString kLibre = QStringLiteral("?");

// Texts of the database compare without regard to case; the keys of the
// maps below do the same.
QString clave(const QString& a) { return a.toCaseFolded(); }
QString clave(const QString& a, const QString& b) { return clave(a) + QChar(0) + clave(b); }

QString textoDe(const base::Variant& v) { return v.isNull() ? QString() : v.text(); }

// A manager's template: (table, collaborator) -> level; the first row counts.
using Plantilla = QHash<QString, int>;

Plantilla leerPlantilla(const QString& gestor) {
  Plantilla out;
  db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM [SegColaboradores] WHERE [Gestor] = ?"), db::dbOpenSnapshot, {gestor});
  while (!rs.EOF()) {
    base::ErrorTrap trap;
    trap.run([&] {
      const QString k = clave(textoDe(rs["NbTabla"].Value()), textoDe(rs["Colaborador"].Value()));
      if (!out.contains(k)) out.insert(k, int(base::Val(textoDe(rs["Permiso"].Value()))));
    });
    rs.MoveNext();
  }
  return out;
}

std::optional<int> nivelEn(const Plantilla& p, const QString& tabla, const QString& colaborador) {
  auto it = p.constFind(clave(tabla, colaborador));
  if (it == p.constEnd()) return std::nullopt;
  return *it;
}

// The other managers, in the table's order.
QStringList otrosGestores(const QString& gestor) {
  QStringList out;
  db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM [StaticoGestores] WHERE [Gestor] <> ?"), db::dbOpenSnapshot, {gestor});
  while (!rs.EOF()) {
    out << textoDe(rs["Gestor"].Value());
    rs.MoveNext();
  }
  return out;
}

// The sectors and tabs of the profile: for each sector its tabs' tables.
struct Apartados {
  QList<QStringList> tablas;  // [sector][tab]

  static Apartados delPerfil() {
    const foundation::Perfil& p = foundation::app().Perfil;
    Apartados a;
    for (int s = 0; s < foundation::SectoresEnUso(p); ++s) {
      QStringList t;
      for (int tab = 0; tab < foundation::ApartadosDelSector(p, s); ++tab)
        t << foundation::LeerDato(p.DefApartados(s, tab), 2);
      a.tablas << t;
    }
    return a;
  }
};

// One client's access rows inside an open dynaset on SecSeg, by bookmark.
// Each value is read from its row once per client and pass (the rows are
// read afresh for each client and collaborator), and each change is one
// Edit and Update whose values the cache then holds.
class FilasCliente {
public:
  FilasCliente(db::Recordset& rs, QList<QByteArray>& marcas, QString empresa, QString delegacion)
      : rs_(rs), marcas_(marcas), empresa_(std::move(empresa)), delegacion_(std::move(delegacion)) {}

  int count() const { return int(marcas_.size()); }
  QString texto(int fila, const QString& columna) { return textoDe(valor(fila, columna)); }
  int byte(int fila, const QString& columna) { return int(base::Val(texto(fila, columna))); }
  void escribir(int fila, const QString& spg, const QString& colaborador, const QString& spp, int nivel,
                bool conColaborador) {
    irA(fila);
    rs_.Edit();
    if (conColaborador) rs_[spg].setValue(colaborador);
    rs_[spp].setValue(base::Variant(quint8(nivel)));
    rs_.Update();
    if (conColaborador) cache_[fila].insert(spg, colaborador);
    cache_[fila].insert(spp, base::Variant(quint8(nivel)));
  }
  // A new row of the client: its key, the sector managers of its first
  // row, every slot free, then the collaborator's slot on one tab.
  void anadir(int sectores, const QList<int>& tabs, const QString& empresa, const QString& delegacion, int sector,
              int tab, const QString& colaborador, int nivel) {
    QStringList gestores;
    for (int s = 0; s < sectores; ++s) gestores << texto(0, ColumnaSGD(s));
    rs_.AddNew();
    rs_["Empresa"].setValue(empresa);
    rs_["Delegacion"].setValue(delegacion);
    for (int s = 0; s < sectores; ++s) {
      rs_[ColumnaSGD(s)].setValue(gestores[s]);
      for (int t = 0; t < tabs[s]; ++t) {
        rs_[ColumnaSPG(s, t)].setValue(kLibre);
        rs_[ColumnaSPP(s, t)].setValue(base::Variant(quint8(0)));
      }
    }
    rs_[ColumnaSPG(sector, tab)].setValue(colaborador);
    rs_[ColumnaSPP(sector, tab)].setValue(base::Variant(quint8(nivel)));
    rs_.Update();
    marcas_.append(rs_.LastModified());
  }
  // A row of the client was deleted, or is another client's, since the walk
  // found it: nothing more is read or written for this client.
  bool ajena() const { return ajena_; }

private:
  // The walk's bookmark is the row's number, which SQLite gives to the next
  // row added once the row is deleted: the row is the client's while it
  // still holds the client's key (as the walk groups them, case aside).
  // Checked inside the slice's transaction the write is part of.
  void irA(int fila) {
    if (ajena_) base::raise(3167);
    base::ErrorTrap borrada;
    const bool suya = borrada.run([&] { rs_.setBookmark(marcas_[fila]); }) &&
                      clave(textoDe(rs_["Empresa"].Value()), textoDe(rs_["Delegacion"].Value())) ==
                          clave(empresa_, delegacion_);
    if (!suya) {
      ajena_ = true;
      base::raise(3167);
    }
  }
  base::Variant valor(int fila, const QString& columna) {
    QHash<QString, base::Variant>& c = cache_[fila];
    auto it = c.constFind(columna);
    if (it != c.constEnd()) return *it;
    irA(fila);
    const base::Variant v = rs_[columna].Value();
    c.insert(columna, v);
    return v;
  }
  db::Recordset& rs_;
  QList<QByteArray>& marcas_;
  const QString empresa_, delegacion_;
  QHash<int, QHash<QString, base::Variant>> cache_;
  bool ajena_ = false;
};

struct Cuenta {
  long cambios = 0;
  long fallos = 0;
};

// Brings one collaborator's slot on one tab in line; failures are passed over.
void alinear(FilasCliente& filas, const Apartados& ap, const QString& empresa, const QString& delegacion,
             int sector, int tab, const QString& colaborador, std::optional<int> nivel, Cuenta& cuenta) {
  const QString spg = ColumnaSPG(sector, tab);
  const QString spp = ColumnaSPP(sector, tab);
  base::ErrorTrap trap;
  QStringList holders;
  QList<int> niveles;
  if (!trap.run([&] {
        for (int f = 0; f < filas.count(); ++f) {
          holders << filas.texto(f, spg);
          niveles << filas.byte(f, spp);
        }
      })) {
    ++cuenta.fallos;
    return;
  }
  const AccionHueco a = ReglaHueco(holders, niveles, colaborador, nivel);
  bool hecho = true;
  switch (a.tipo) {
    case AccionHueco::Nada: return;
    case AccionHueco::Liberar:
      hecho = trap.run([&] { filas.escribir(a.fila, spg, kLibre, spp, 0, true); });
      break;
    case AccionHueco::Nivel:
      hecho = trap.run([&] { filas.escribir(a.fila, spg, QString(), spp, a.nivel, false); });
      break;
    case AccionHueco::Tomar:
      hecho = trap.run([&] { filas.escribir(a.fila, spg, colaborador, spp, a.nivel, true); });
      break;
    case AccionHueco::Anadir:
      hecho = trap.run([&] {
        QList<int> tabs;
        for (const QStringList& t : ap.tablas) tabs << int(t.size());
        filas.anadir(int(ap.tablas.size()), tabs, empresa, delegacion, sector, tab, colaborador, a.nivel);
      });
      break;
  }
  if (!hecho && filas.ajena()) return;  // counted once for the client, by its caller
  ++(hecho ? cuenta.cambios : cuenta.fallos);
}

// Every tab of one sector of one client, for one collaborator.
void alinearSector(FilasCliente& filas, const Apartados& ap, const Plantilla& plantilla, const QString& empresa,
                   const QString& delegacion, int sector, const QString& colaborador, Cuenta& cuenta) {
  const QStringList& tablas = ap.tablas[sector];
  for (int t = 0; t < tablas.size(); ++t)
    alinear(filas, ap, empresa, delegacion, sector, t, colaborador, nivelEn(plantilla, tablas[t], colaborador),
            cuenta);
}

QList<QByteArray> marcasDe(db::Recordset& rs) {
  QList<QByteArray> out;
  while (!rs.EOF()) {
    out << rs.Bookmark();
    rs.MoveNext();
  }
  return out;
}

}  // namespace

AccionHueco ReglaHueco(const QStringList& spg, const QList<int>& spp, const QString& colaborador,
                       std::optional<int> nivel) {
  int libre = -1;
  for (int f = 0; f < spg.size(); ++f) {
    if (spg[f] == colaborador) {
      if (!nivel || *nivel <= 0) return {AccionHueco::Liberar, f, 0};
      if (f < spp.size() && spp[f] == *nivel) return {};
      return {AccionHueco::Nivel, f, *nivel};
    }
    if (libre < 0 && spg[f] == kLibre) libre = f;
  }
  if (libre >= 0) {
    if (nivel && *nivel > 0) return {AccionHueco::Tomar, libre, *nivel};
    return {};
  }
  if (nivel && !spg.isEmpty()) return {AccionHueco::Anadir, -1, *nivel};
  return {};
}

void AplicarPlantillaCliente(const QString& gestor, const QString& empresa, const QString& delegacion,
                             quint8 sector) {
  foundation::AppState& s = foundation::app();
  const Plantilla plantilla = leerPlantilla(gestor);
  if (plantilla.isEmpty()) return;
  const QStringList otros = otrosGestores(gestor);
  if (otros.isEmpty()) return;
  db::Recordset rs = s.BaseDatos.OpenRecordset(
      // client rows: shown client
      QStringLiteral("SELECT * FROM [SecSeg] WHERE [Empresa] = ? AND [Delegacion] = ?"), db::dbOpenDynaset,
      {empresa, delegacion});
  QList<QByteArray> marcas = marcasDe(rs);
  if (marcas.isEmpty()) return;
  const Apartados ap = Apartados::delPerfil();
  if (sector >= ap.tablas.size()) return;
  FilasCliente filas(rs, marcas, empresa, delegacion);
  // The first row does not change during the run: either every other
  // manager is processed or none.
  if (filas.texto(0, ColumnaSGD(sector)) != gestor) return;
  Cuenta cuenta;
  for (const QString& c : otros) alinearSector(filas, ap, plantilla, empresa, delegacion, sector, c, cuenta);
}

QString ConsultaClientesGestor(const QString& gestor) {
  const foundation::Perfil& p = foundation::app().Perfil;
  const QString nombre = base::SqlQuoted(base::Trim(gestor));
  QStringList terminos;
  const int sectores = foundation::SectoresEnUso(p);
  for (int s = 0; s < sectores; ++s) terminos << QStringLiteral("[SecSeg].[%1] = %2").arg(ColumnaSGD(s), nombre);
  for (int s = 0; s < sectores; ++s)
    for (int t = 0; t < foundation::ApartadosDelSector(p, s); ++t)
      terminos << QStringLiteral("[SecSeg].[%1] = %2").arg(ColumnaSPG(s, t), nombre);
  // No sector: no column can name the manager, and no client is his.
  const QString condicion = terminos.isEmpty() ? QStringLiteral("1 = 0") : terminos.join(QStringLiteral(" or "));
  return QStringLiteral(
             // client rows: administrator
             "SELECT DISTINCTROW [Clientes].* FROM [Clientes] INNER JOIN [SecSeg] ON ([SecSeg].[Empresa] = "
             "[Clientes].[Empresa] and [SecSeg].[Delegacion] = [Clientes].[Delegacion]) Where (%1);")
      .arg(condicion);
}

namespace {

// Groups the writes between two yields into one transaction, and yields
// when a slice has run for long enough.
class Tramos {
public:
  explicit Tramos(VistaDespliegue& vista) : vista_(vista) {
    reloj_.start();
    abrir();
  }
  ~Tramos() { cerrar(); }
  void quizaCeder() {
    if (reloj_.elapsed() < kTramoMs) return;
    ceder();
  }
  // The commit waits for the disk: the window gets its events before and
  // after it, so the slice and the commit never add up into one wait.
  void ceder() {
    vista_.ceder();
    cerrar();
    vista_.ceder();
    reloj_.restart();
    abrir();
  }

private:
  static constexpr int kTramoMs = 25;
  void abrir() {
    base::ErrorTrap trap;
    trap.run([this] { tramo_.emplace(foundation::app().BaseDatos); });
  }
  void cerrar() {
    if (!tramo_) return;
    base::ErrorTrap trap;
    // A slice the commit could not keep is rolled back as its guard goes,
    // so the next slice begins a transaction of its own.
    trap.run([this] { tramo_->commit(); });
    tramo_.reset();
  }
  VistaDespliegue& vista_;
  QElapsedTimer reloj_;
  std::optional<db::TransactionGuard> tramo_;
};

}  // namespace

namespace {

// The manager's clients: their number and their keys (clave).
struct Clientes {
  long numero = 0;
  QSet<QString> claves;
};

// The keys of the manager's clients, in the order of the query. The query
// joins every client with its access rows and takes seconds on a large
// file, so it runs in a second thread on a connection of its own (a
// connection serves one thread) while this thread keeps the window's events
// going. Its rows are the query's on the file as committed: the deployment
// runs outside any transaction of the caller.
bool leerClientes(const QString& gestor, VistaDespliegue& vista, Clientes& out, base::ErrorTrap& trap) {
  struct Lectura {
    Clientes clientes;
    base::ErrorTrap trap;
    bool ok = false;
  };
  const QString ruta = foundation::app().BaseDatos.Name();
  const QString sql = ConsultaClientesGestor(gestor);
  std::future<Lectura> tarea = std::async(std::launch::async, [ruta, sql] {
    Lectura l;
    l.ok = l.trap.run([&] {
      db::Database propia = db::OpenDatabase(ruta, true);
      db::Recordset rs = propia.OpenRecordset(sql, db::dbOpenDynaset);
      while (!rs.EOF()) {
        ++l.clientes.numero;
        l.clientes.claves.insert(clave(textoDe(rs["Empresa"].Value()), textoDe(rs["Delegacion"].Value())));
        rs.MoveNext();
      }
      rs.Close();
      propia.Close();
    });
    return l;
  });
  while (tarea.wait_for(std::chrono::milliseconds(20)) != std::future_status::ready) vista.ceder();
  Lectura l = tarea.get();
  if (!l.ok) {
    trap = l.trap;
    return false;
  }
  out = std::move(l.clientes);
  return true;
}

// One client's access rows in the pass's walk of SecSeg.
struct Grupo {
  QString empresa, delegacion;
  QList<QByteArray> marcas;
};

}  // namespace

ResultadoDespliegue DesplegarPermisos(const QString& gestor, VistaDespliegue& vista) {
  foundation::AppState& s = foundation::app();
  ResultadoDespliegue r;
  base::ErrorTrap trap;

  Clientes clientes;
  if (!leerClientes(gestor, vista, clientes, trap)) {
    vista.mensaje(QStringLiteral("No es posible leer los clientes del Gestor : ") + gestor +
                  QStringLiteral(". ") + trap.description());
    return r;
  }
  if (clientes.numero == 0) {
    vista.mensaje(QStringLiteral("No se encuentran clientes del Gestor : ") + gestor);
    return r;
  }
  r.clientes = clientes.numero;
  QStringList colaboradores;
  Plantilla plantilla;
  if (!trap.run([&] { colaboradores = otrosGestores(gestor); }) ||
      !trap.run([&] { plantilla = leerPlantilla(gestor); })) {
    vista.mensaje(QStringLiteral("No es posible leer los Gestores o la plantilla de : ") + gestor +
                  QStringLiteral(". ") + trap.description());
    return r;
  }
  if (colaboradores.isEmpty()) {
    vista.mensaje(QStringLiteral("No hay Colaboradores posibles de : ") + gestor);
    return r;
  }
  const Apartados ap = Apartados::delPerfil();
  const QSet<QString>& deseados = clientes.claves;
  QSet<QString> sinFilas, cambiadosFuera;

  r.completo = true;
  const int total = int(colaboradores.size());
  qint64 pasoAnteriorMs = -1;
  for (int i = 0; i < total; ++i) {
    // What the last pass leaves behind is let go between two yields.
    vista.ceder();
    if (vista.parar()) {
      r.parado = true;
      break;
    }
    const QString& x = colaboradores[i];
    const double porcentaje = i * 100.0 / total;
    QString info = QStringLiteral("Espere por favor...procesando ") + QString::number(r.clientes);
    // The last pass's real length gives the time left for this pass and
    // the ones after it.
    if (pasoAnteriorMs >= 1000) {
      const long minutos = std::lround(pasoAnteriorMs / 1000.0 * (total - i) / 60.0);
      info += QStringLiteral(" Reg, quedan : ") + (minutos ? QString::number(minutos) : QString()) +
              QStringLiteral("minutos");
    } else {
      info += QStringLiteral(" Reg.");
    }
    vista.info(info);
    vista.colaborador(QStringLiteral("Aplicando: ") + x, int(std::lround(porcentaje)));
    const qint64 inicioPaso = vista.relojMs();

    Tramos tramos(vista);
    Cuenta cuenta;
    // The access rows of this pass, read afresh: one walk of SecSeg in its
    // stored order (the table's order), whose ids and keys come a chunk at
    // a time between yields, gathers each client's rows; rows added during
    // the pass join their client's list.
    db::Recordset rs;
    if (!trap.run([&] {
          // client rows: administrator
          rs = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM [SecSeg]"), db::dbOpenDynaset);
        })) {
      vista.mensaje(QStringLiteral("No es posible leer la tabla de accesos. ") + trap.description());
      r.completo = false;
      break;
    }
    std::vector<Grupo> grupos;
    QHash<QString, int> indice;
    bool recorrido = false;
    while (!r.parado) {
      bool fin = false;
      if (!trap.run([&] { fin = rs.EOF(); })) {
        ++cuenta.fallos;
        break;
      }
      if (fin) {
        recorrido = true;
        break;
      }
      if (vista.parar()) {
        r.parado = true;
        break;
      }
      QString e, d;
      QByteArray marca;
      if (trap.run([&] {
            e = textoDe(rs["Empresa"].Value());
            d = textoDe(rs["Delegacion"].Value());
            marca = rs.Bookmark();
          })) {
        const QString k = clave(e, d);
        if (deseados.contains(k)) {
          auto it = indice.constFind(k);
          if (it == indice.constEnd()) {
            it = indice.insert(k, int(grupos.size()));
            grupos.push_back({e, d, {}});
          }
          grupos[size_t(*it)].marcas.append(marca);
        }
      } else {
        ++cuenta.fallos;
      }
      tramos.quizaCeder();
      if (!trap.run([&] { rs.MoveNext(); })) {
        ++cuenta.fallos;
        break;
      }
    }
    tramos.ceder();
    // The clients, in the order of their first rows.
    long hechos = 0;
    for (Grupo& g : grupos) {
      if (r.parado) break;
      if (vista.parar()) {
        r.parado = true;
        break;
      }
      vista.barra(int(std::lround(hechos * 100.0 / double(clientes.numero))));
      ++hechos;
      FilasCliente f(rs, g.marcas, g.empresa, g.delegacion);
      for (int sec = 0; sec < ap.tablas.size() && !f.ajena(); ++sec) {
        if (vista.parar()) {
          r.parado = true;
          break;
        }
        QString jefe;
        if (!trap.run([&] { jefe = f.texto(0, ColumnaSGD(sec)); })) continue;
        if (jefe == gestor) alinearSector(f, ap, plantilla, g.empresa, g.delegacion, sec, x, cuenta);
      }
      if (f.ajena()) cambiadosFuera.insert(clave(g.empresa, g.delegacion));
      tramos.quizaCeder();
    }
    tramos.ceder();
    // Clients the whole walk did not find have no access rows.
    if (recorrido)
      for (const QString& k : deseados)
        if (!indice.contains(k)) sinFilas.insert(k);
    r.cambios += cuenta.cambios;
    r.fallos += cuenta.fallos;
    if (r.parado) break;
    pasoAnteriorMs = vista.relojMs() - inicioPaso;
  }
  if (!r.parado && r.completo) vista.colaborador(QStringLiteral("Aplicando: ") + colaboradores.last(), 100);
  r.sinFilas = long(sinFilas.size());
  r.cambiadosFuera = long(cambiadosFuera.size());
  return r;
}

qint64 VistaDespliegue::relojMs() {
  static const QElapsedTimer reloj = [] {
    QElapsedTimer t;
    t.start();
    return t;
  }();
  return reloj.elapsed();
}

QString TextoFinDespliegue(const ResultadoDespliegue& r) {
  QString t = QStringLiteral("Permisos desplegados");
  if (r.sinFilas)
    t += QStringLiteral("\r") + QString::number(r.sinFilas) +
         QStringLiteral(" clientes no tienen filas de acceso y no se trataron.");
  if (r.fallos)
    t += QStringLiteral("\r") + QString::number(r.fallos) + QStringLiteral(" cambios no se pudieron guardar.");
  if (r.cambiadosFuera)
    t += QStringLiteral("\r") + QString::number(r.cambiadosFuera) +
         QString::fromUtf8(" clientes tenían filas de acceso que otro puesto cambió o borró durante el "
                           "despliegue: no se tocaron.");
  return t;
}

}  // namespace security
