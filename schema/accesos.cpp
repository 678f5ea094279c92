// Access columns and client access rows of SecSeg.
#include "schema/accesos.h"

#include "foundation/appstate.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "schema/campos.h"
#include "schema/integridad.h"

#include <QHash>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <future>
#include <optional>
#include <vector>

namespace schema {

using base::ErrorTrap;
using base::Variant;
using foundation::app;

namespace {

const QString kSecSeg = QStringLiteral("SecSeg");

QString dos(int n) { return base::Format(Variant(qint32(n)), QStringLiteral("00")); }
QString sgd(int s) { return QStringLiteral("SGD") + dos(s); }
QString spg(int s, int t) { return QStringLiteral("SPG") + dos(s) + dos(t); }
QString spp(int s, int t) { return QStringLiteral("SPP") + dos(s) + dos(t); }
bool esNivel(const QString& columna) { return columna.startsWith(QLatin1String("SPP"), Qt::CaseInsensitive); }
bool esClave(const QString& columna) {
  return MismoNombre(columna, QStringLiteral("Empresa")) || MismoNombre(columna, QStringLiteral("Delegacion"));
}

QStringList columnasSecSeg() {
  ErrorTrap trap;
  QStringList nombres;
  trap.run([&] {
    db::Fields campos = app().BaseDatos.TableDefs()[kSecSeg].Fields();
    for (int i = 0; i < campos.Count(); ++i) nombres << campos[i].Name();
  });
  return nombres;
}

bool tieneColumna(const QStringList& columnas, const QString& nombre) {
  return columnas.contains(nombre, Qt::CaseInsensitive);
}

void agregarColumna(QStringList& columnas, const QString& nombre) {
  if (tieneColumna(columnas, nombre)) return;
  ErrorTrap trap;
  QString inicial = QStringLiteral("?");
  trap.run([&] {
    if (foundation::CrearTablaCampo(false, kSecSeg, nombre, false, inicial, QString(), QString(), QString(),
                                    QString(), 1))
      columnas << nombre;
  });
}

// Mode 1.
void adaptarColumnas(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  const int sectores = qMin(int(a.Perfil.NumSectores), foundation::kSectorSlots);
  QStringList columnas = columnasSecSeg();
  for (int s = 0; s < sectores; ++s) {
    agregarColumna(columnas, sgd(s));
    for (int t = 0; t < ApartadosDeSector(s); ++t) {
      agregarColumna(columnas, spg(s, t));
      agregarColumna(columnas, spp(s, t));
    }
    trabajo.vista.setEstado(tag + QStringLiteral(" (Sectores") + QString::number(s) + QStringLiteral(")"));
  }

  // Leftovers go by name, one scan after another, until a scan removes
  // nothing: a column that cannot be removed ends the step instead of
  // making it scan for ever.
  for (;;) {
    trabajo.vista.setEstado(tag + QStringLiteral("(Columnas)") + QStringLiteral(")"));
    bool quitada = false;
    for (const QString& nombre : columnasSecSeg()) {
      if (esClave(nombre)) continue;
      const int s = int(base::Val(base::Mid(nombre, 4, 2)));
      bool sobra = false;
      if (s >= a.Perfil.NumSectores) {
        a.SectorActual = s;
        sobra = true;
      } else if (nombre.size() > 5) {
        const int t = int(base::Val(base::Mid(nombre, 6, 2)));
        if (t >= NumeroItem(a.Perfil.DefSectores(s), 3)) {
          a.SectorActual = s;
          a.ApartadoActual = quint8(t);
          sobra = true;
        }
      }
      if (!sobra) continue;
      ErrorTrap trap;
      if (trap.run([&] { a.BaseDatos.TableDefs()[kSecSeg].Fields().Delete(nombre); })) quitada = true;
    }
    if (!quitada) break;
  }
}

// A client and its access rows are matched by the key the integrity review
// (step 10) leaves them with: quotes and bars cleaned, a company of "?"
// marked. The review repairs the client tables before the access rows, so a
// review cut between the two (a closing job of an upgrade killed, then run
// again at the next start) leaves a repaired client beside its rows still
// unrepaired; matched by their raw texts the client would look rowless and
// get a second row.
QString claveReparada(const QString& texto, bool empresa) {
  QString t = LimpiarComillasYBarras(texto);
  if (empresa && t == QLatin1String("?")) t = QStringLiteral("1Invalid name");
  return ClaveTexto(t);
}
QString claveCliente(const QString& empresa, const QString& delegacion) {
  return claveReparada(empresa, true) + QChar(1) + claveReparada(delegacion, false);
}

// Mode 3, client pass.
//
// The access rows read and their grouping by client live in a few large
// arrays, never a heap block or two per row: a million small blocks freed
// at the end of the pass were merged by the allocator in one go at the next
// large allocation, over half a second of a large firm with the window
// waiting, however gradually they were freed.
class FilasAcceso {
public:
  explicit FilasAcceso(int sectores) : sectores_(size_t(sectores)) {}

  // Room for the rows expected, taken at once: grown as rows come, the
  // arrays of a million rows were copied whole at each doubling, with the
  // window waiting.
  void reservar(size_t filas) {
    previstas_ = filas;
    finMarca_.reserve(filas);
    gestores_.reserve(filas * sectores_);
    siguiente_.reserve(filas);
  }
  // A new row (its bookmark), with no manager text in any sector.
  int agregar(const QByteArray& marca) {
    if (marcas_.isEmpty() && previstas_ > 0) marcas_.reserve(qsizetype(previstas_) * (marca.size() + 1));
    marcas_.append(marca);
    finMarca_.push_back(marcas_.size());
    gestores_.resize(gestores_.size() + sectores_, kSinTexto);
    siguiente_.push_back(-1);
    return int(finMarca_.size() - 1);
  }
  QByteArray marca(int k) const {
    const qsizetype desde = k == 0 ? 0 : finMarca_[size_t(k) - 1];
    return marcas_.mid(desde, finMarca_[size_t(k)] - desde);
  }
  // A sector's SGD cell of row k: whether it holds a text, and which.
  bool tieneTexto(int k, int s) const { return celda(k, s) != kSinTexto; }
  const QString& texto(int k, int s) const { return textos_[size_t(celda(k, s))]; }
  void setGestor(int k, int s, const Variant& v) {
    gestores_[size_t(k) * sectores_ + size_t(s)] = v.isString() ? indiceTexto(v.stringRef()) : kSinTexto;
  }
  // The rows of one client are chained in the order they were added.
  int siguiente(int k) const { return siguiente_[size_t(k)]; }
  void enlazar(int k, int despues) { siguiente_[size_t(k)] = despues; }

private:
  static constexpr int kSinTexto = -1;  // Null, Empty (no such column) or not a text
  int celda(int k, int s) const { return gestores_[size_t(k) * sectores_ + size_t(s)]; }
  // The managers' texts are few: each is kept once.
  int indiceTexto(const QString& t) {
    const auto it = indices_.constFind(t);
    if (it != indices_.cend()) return it.value();
    textos_.push_back(t);
    indices_.insert(t, int(textos_.size() - 1));
    return int(textos_.size() - 1);
  }
  size_t sectores_;
  size_t previstas_ = 0;
  QByteArray marcas_;
  std::vector<qsizetype> finMarca_;
  std::vector<int> gestores_;  // sectores_ per row: an index into textos_, or kSinTexto
  std::vector<int> siguiente_;
  std::vector<QString> textos_;
  QHash<QString, int> indices_;
};

// The clients' keys, each with the first and last of its access rows: the
// keys' texts in one string, found through an open table of positions.
class PorCliente {
public:
  PorCliente() : huecos_(8, -1) {}
  // Room for the keys expected, as FilasAcceso::reservar: the table of
  // positions made for `claves` keys, the keys themselves (their groups, and
  // their texts at twice the first's length) for up to `maximo`, which only
  // takes address space until they come.
  void reservar(size_t claves, size_t maximo) {
    previstas_ = maximo;
    grupos_.reserve(maximo);
    size_t huecos = huecos_.size();
    while (huecos < 2 * claves + 2) huecos *= 2;
    if (huecos > huecos_.size() && grupos_.empty()) huecos_.assign(huecos, -1);
  }
  // The group of a key, added without rows when it is new.
  int grupo(const QString& clave) {
    if (claves_.isEmpty() && previstas_ > 0) claves_.reserve(qsizetype(previstas_) * 2 * (clave.size() + 1));
    const size_t h = qHash(QStringView(clave));
    size_t i = h & (huecos_.size() - 1);
    for (; huecos_[i] >= 0; i = (i + 1) & (huecos_.size() - 1)) {
      const Grupo& g = grupos_[size_t(huecos_[i])];
      if (g.hash == h && QStringView(claves_).mid(g.desde, g.largo) == clave) return huecos_[i];
    }
    grupos_.push_back({h, claves_.size(), clave.size()});
    claves_.append(clave);
    huecos_[i] = int(grupos_.size() - 1);
    if (grupos_.size() * 2 > huecos_.size()) crecer();
    return int(grupos_.size() - 1);
  }
  int primera(int g) const { return grupos_[size_t(g)].primera; }
  // Row k goes last among the group's rows.
  void agregarFila(int g, int k, FilasAcceso& filas) {
    Grupo& grupo = grupos_[size_t(g)];
    if (grupo.ultima < 0)
      grupo.primera = k;
    else
      filas.enlazar(grupo.ultima, k);
    grupo.ultima = k;
  }

private:
  struct Grupo {
    size_t hash;
    qsizetype desde, largo;
    int primera = -1, ultima = -1;
  };
  void crecer() {
    std::vector<int> nuevos(huecos_.size() * 2, -1);
    for (size_t g = 0; g < grupos_.size(); ++g) {
      size_t i = grupos_[g].hash & (nuevos.size() - 1);
      while (nuevos[i] >= 0) i = (i + 1) & (nuevos.size() - 1);
      nuevos[i] = int(g);
    }
    huecos_.swap(nuevos);
  }
  size_t previstas_ = 0;
  QString claves_;
  std::vector<Grupo> grupos_;
  std::vector<int> huecos_;  // a group's position, or -1; the size a power of two
};

// The rows of a table, counted by the database (an index of it serves):
// walking a set to its last row to count it reads every row once more,
// a second or more of a large firm with the window waiting. The count of a
// million rows is one statement of 100 ms and more, so it runs on a
// connection of its own beside the window's thread, which gets its turns
// meanwhile; on this connection when that one cannot read the file, or
// while this one has a transaction open (the other would wait for it).
long filasDe(Trabajo& trabajo, const QString& tabla) {
  // client rows: administrator
  const QString sql = QStringLiteral("SELECT Count(*) FROM [%1]").arg(tabla);
  const auto contar = [&sql](db::Database& base, long& n) {
    ErrorTrap trap;
    return trap.run([&] {
      base.ReadRows(sql, {}, [&](const std::vector<Variant>& f) {
        n = f.empty() ? 0 : long(f[0].number());
        return false;
      });
    });
  };
  long n = 0;
  if (app().BaseDatos.TransLevel() > 0) {
    contar(app().BaseDatos, n);
    return n;
  }
  const QString ruta = app().BaseDatos.Name();
  const int espera = app().BaseDatos.QueryTimeout();
  std::future<std::optional<long>> aparte = std::async(std::launch::async, [&contar, ruta, espera] {
    std::optional<long> n;
    ErrorTrap trap;
    trap.run([&] {
      db::Database propia = db::OpenDatabase(ruta, true);
      propia.setQueryTimeout(espera);
      long cuenta = 0;
      if (contar(propia, cuenta)) n = cuenta;
      propia.Close();
    });
    return n;
  });
  while (aparte.wait_for(std::chrono::milliseconds(5)) != std::future_status::ready) trabajo.vista.procesarEventos();
  if (const std::optional<long> aparteN = aparte.get()) return *aparteN;
  contar(app().BaseDatos, n);
  return n;
}

void comprobarClientes(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  const int sectores = qMin(int(a.Perfil.NumSectores), foundation::kSectorSlots);
  ErrorTrap trap;
  db::Recordset clientes, sec;
  if (!trap.run([&] {
        // client rows: administrator
        clientes = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT Empresa, Delegacion FROM Clientes;"),
                                             db::dbOpenDynaset);
        // client rows: administrator
        sec = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"), db::dbOpenDynaset);
      })) {
    trap.run([&] { clientes.Close(); });
    return;
  }

  // SecSeg is read once, its rows grouped by client in table order, instead
  // of one search per client over a table that has no index.
  const QStringList columnas = columnasSecSeg();
  std::vector<int> indiceSgd(size_t(sectores), -1);
  for (int s = 0; s < sectores; ++s)
    for (int i = 0; i < columnas.size(); ++i)
      if (MismoNombre(columnas[i], sgd(s))) indiceSgd[size_t(s)] = i;

  // Field handles taken once: one per read would cost more than the read.
  db::Field campoEmpresa, campoDelegacion;
  std::vector<db::Field> campoSgd(static_cast<size_t>(sectores));
  trap.run([&] {
    campoEmpresa = sec.Fields(QStringLiteral("Empresa"));
    campoDelegacion = sec.Fields(QStringLiteral("Delegacion"));
    for (int s = 0; s < sectores; ++s)
      if (indiceSgd[size_t(s)] >= 0) campoSgd[size_t(s)] = sec.Fields(indiceSgd[size_t(s)]);
  });
  FilasAcceso filas(sectores);
  PorCliente porCliente;
  trabajo.vista.procesarEventos();
  // Each client has one access row: the clients' count gives the room (a
  // count of the access rows too would be one more long statement). The
  // keys are the access rows' and then the clients' own where they differ
  // (a client's key repaired before its access rows), and so are the rows
  // (an access row added for such a client): room for both, which takes
  // only address space until they come.
  const long cuenta = filasDe(trabajo, QStringLiteral("Clientes"));
  trabajo.vista.procesarEventos();
  const size_t previstas = size_t(std::max(0L, cuenta));
  filas.reservar(2 * previstas);
  porCliente.reservar(previstas, 2 * previstas);
  while (trap.value([&] { return !sec.EOF(); }, false)) {
    trap.run([&] {
      const Variant empresa = campoEmpresa.Value();
      const Variant delegacion = campoDelegacion.Value();
      const QByteArray marca = sec.Bookmark();
      std::vector<Variant> celdas(static_cast<size_t>(sectores));
      for (int s = 0; s < sectores; ++s)
        if (indiceSgd[size_t(s)] >= 0) celdas[size_t(s)] = campoSgd[size_t(s)].Value();
      const int k = filas.agregar(marca);
      for (int s = 0; s < sectores; ++s) filas.setGestor(k, s, celdas[size_t(s)]);
      // A row without company or branch is nobody's: "=" never finds Null.
      if (!empresa.isNull() && !delegacion.isNull())
        porCliente.agregarFila(porCliente.grupo(claveCliente(empresa.text(), delegacion.text())), k, filas);
    });
    if (!trap.run([&] { sec.MoveNext(); })) break;
    // Reading a large access table takes a while: let the window repaint.
    trabajo.vista.procesarEventos();
  }

  WalkProgress avance(cuenta);
  LoteEscritura lote(a.BaseDatos, &trabajo);
  double recordado = 0;
  const QString texto = tag + QStringLiteral("..Comprobar gestión de seguridad en clientes");
  while (!trabajo.stopped() && trap.value([&] { return !clientes.EOF(); }, false)) {
    const double pos = avance.percent();
    if (pos >= recordado + 2) {
      trabajo.vista.setEstado(pos > 98 ? texto + QStringLiteral(" (un momento por favor...)")
                                       : TextoPorcentaje(texto, pos));
      recordado = pos;
    }
    Variant empresa, delegacion;
    trap.run([&] {
      empresa = clientes.Fields(0).Value();
      delegacion = clientes.Fields(1).Value();
    });
    // A client whose company or branch is empty is looked for as "".
    const QString e = empresa.text(), d = delegacion.text();
    const int grupo = porCliente.grupo(claveCliente(e, d));

    if (porCliente.primera(grupo) < 0) {
      lote.antesDeEscribir();
      trap.run([&] {
        sec.AddNew();
        db::Fields campos = sec.Fields();
        for (int i = 0; i < campos.Count(); ++i) {
          const QString nombre = campos[i].Name();
          if (MismoNombre(nombre, QStringLiteral("Empresa"))) {
            campos[i].setValue(e);
          } else if (MismoNombre(nombre, QStringLiteral("Delegacion"))) {
            campos[i].setValue(d);
          } else {
            campos[i].setValue(esNivel(nombre) ? Variant(quint8(0)) : Variant(QStringLiteral("?")));
          }
        }
        sec.Update();
        const int k = filas.agregar(sec.LastModified());
        for (int s = 0; s < sectores; ++s)
          if (indiceSgd[size_t(s)] >= 0) filas.setGestor(k, s, Variant(QStringLiteral("?")));
        porCliente.agregarFila(grupo, k, filas);
      });
      trap.run([&] {
        if (sec.EditMode() != db::dbEditNone) sec.CancelUpdate();
      });
    }

    // The manager of each sector: the last row that names one.
    std::vector<QString> gestor(static_cast<size_t>(sectores));
    const int primera = porCliente.primera(grupo);
    for (int k = primera; k >= 0; k = filas.siguiente(k))
      for (int s = 0; s < sectores; ++s)
        if (filas.tieneTexto(k, s) && filas.texto(k, s) != QLatin1String("?")) gestor[size_t(s)] = filas.texto(k, s);
    for (int k = primera; k >= 0; k = filas.siguiente(k)) {
      bool editando = false;
      trap.run([&] {
        for (int s = 0; s < sectores; ++s) {
          // A Null cell is left to the null pass.
          if (gestor[size_t(s)].isEmpty() || !filas.tieneTexto(k, s) || filas.texto(k, s) == gestor[size_t(s)])
            continue;
          if (!editando) {
            lote.antesDeEscribir();
            sec.setBookmark(filas.marca(k));
            sec.Edit();
            editando = true;
          }
          sec.Fields(indiceSgd[size_t(s)]).setValue(gestor[size_t(s)]);
          filas.setGestor(k, s, Variant(gestor[size_t(s)]));
        }
        if (editando) sec.Update();
      });
      trap.run([&] {
        if (sec.EditMode() != db::dbEditNone) sec.CancelUpdate();
      });
    }
    if (trap.run([&] { clientes.MoveNext(); })) avance.moved();
    trabajo.vista.procesarEventos();
  }
  lote.terminar();
  trabajo.vista.procesarEventos();
  trap.run([&] { clientes.Close(); });
  trap.run([&] { sec.Close(); });
  trabajo.vista.procesarEventos();
}

// Mode 3, null pass.
void rellenarNulos(Trabajo& trabajo, const QString& tag) {
  foundation::AppState& a = app();
  ErrorTrap trap;
  db::Recordset sec;
  // client rows: administrator
  if (!trap.run([&] { sec = a.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg;"), db::dbOpenDynaset); }))
    return;
  trabajo.vista.setEstado(tag + QStringLiteral("...Comporbar integridad") + QStringLiteral("(00%)"));
  const long cuenta = filasDe(trabajo, kSecSeg);
  trabajo.vista.procesarEventos();
  WalkProgress avance(cuenta);
  QList<bool> nivel;
  std::vector<db::Field> campo;  // taken once, as above
  trap.run([&] {
    db::Fields campos = sec.Fields();
    for (int i = 0; i < campos.Count(); ++i) {
      nivel << esNivel(campos[i].Name());
      campo.push_back(campos[i]);
    }
  });
  LoteEscritura lote(a.BaseDatos, &trabajo);
  double recordado = 0;
  while (!trabajo.stopped() && trap.value([&] { return !sec.EOF(); }, false)) {
    const double pos = avance.percent();
    if (pos >= recordado + 5) {
      trabajo.vista.setEstado(tag + QStringLiteral("...Comporbar integridad") + QStringLiteral("(") +
                              dos(int(std::lround(pos))) + QStringLiteral("%)"));
      recordado = pos;
    }
    bool editando = false;
    for (int i = 0; i < nivel.size(); ++i) {
      trap.run([&] {
        // Only whether the cell is empty matters: its value is not decoded.
        if (!campo[size_t(i)].IsNull()) return;
        if (!editando) {
          lote.antesDeEscribir();
          sec.Edit();
          editando = true;
        }
        campo[size_t(i)].setValue(nivel[i] ? Variant(quint8(0)) : Variant(QStringLiteral("?")));
      });
    }
    if (editando && !trap.run([&] { sec.Update(); })) trap.run([&] { sec.CancelUpdate(); });
    if (!trap.run([&] { sec.MoveNext(); })) break;
    avance.moved();
    trabajo.vista.procesarEventos();
  }
  lote.terminar();
  trap.run([&] { sec.Close(); });
}

}  // namespace

QString ClaveTexto(const QString& texto) {
  QString clave;
  clave.reserve(texto.size());
  for (const QChar c : texto) {
    const char16_t u = c.unicode();
    if (u < 0x80) {
      clave += (u >= 'A' && u <= 'Z') ? QChar(char16_t(u + 32)) : c;
    } else if (u == 0xD1 || u == 0xF1) {
      clave += QChar(char16_t(0xF1));
    } else {
      clave += base::foldForCompare(QString(c));
    }
  }
  return clave;
}

void PasoSeguridadApartados(Trabajo& trabajo) {
  const QString tag = trabajo.vista.etiquetaEstado();
  switch (trabajo.modo) {
    case 0: foundation::CrearSecSeg(1); break;
    case 1: adaptarColumnas(trabajo, tag); break;
    case 2:
      trabajo.vista.setEstado(tag + QStringLiteral(" (Crear y comprobar seguridad)"));
      foundation::BorrarTabla(kSecSeg);
      foundation::CrearSecSeg(1);
      break;
    case 3:
      trabajo.vista.setEstado(tag + QStringLiteral(" (Comprobar seguridad)"));
      comprobarClientes(trabajo, tag);
      if (!trabajo.stopped()) rellenarNulos(trabajo, tag);
      break;
    default: break;
  }
}

}  // namespace schema
