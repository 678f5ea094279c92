// Builds the benchmarks' large firm once (see firmagrande.h). The tables
// come from the schema job, so they are exactly what the program makes; the
// rows go in through SQLite's C API with prepared statements in one
// transaction, which takes seconds where the layer's AddNew would take
// minutes.
#include "bench/firmagrande.h"

#include "foundation/appstate.h"
#include "foundation/perfilestandar.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/testing/driver.h"
#include "schema/campos.h"
#include "schema/fdbcheck.h"
#include "schema/indices.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace benchdatos {

namespace {

// The mark of a finished build: the last table made. A firm without it was
// cut short and is built again.
const QString kMarca = QStringLiteral("FirmaGrandeLista");
constexpr unsigned kSemilla = 20261215;
constexpr int kTamanoComun = 100000;
// Beside a complete firm, for those who wait for a build; never copied.
const QString kFicheroLista = QStringLiteral("LISTA");

QString carpetaFirma() {
  return CarpetaCopia(QStringLiteral("firmagrande"));
}
QString hostBase() { return carpetaFirma() + QStringLiteral("/Clientes.mdb"); }

bool lista() {
  if (!QFile::exists(hostBase())) return false;
  db::Database d = db::OpenDatabase(RutaUnidad(hostBase()), true);
  // A firm built before the schema job made the program's indexes lacks
  // them, and would time scans the program no longer does: built again.
  const bool hecha =
      d.TableDefs().contains(kMarca) && d.IndexExists(schema::NombreIndicePrograma(QStringLiteral("Clientes"))) &&
      d.IndexExists(schema::NombreIndiceNumero());
  d.Close();
  return hecha;
}

struct Columna {
  QByteArray nombre;
  db::DataType tipo;
  int largo;
};

// The columns of a table as the layer defines them.
std::vector<Columna> columnas(db::Database& d, const QString& tabla) {
  std::vector<Columna> out;
  const db::Fields campos = d.TableDefs()[tabla].Fields();
  for (int i = 0; i < campos.Count(); ++i) {
    const db::Field f = campos[i];
    out.push_back({f.Name().toUtf8(), f.Type(), f.Size()});
  }
  return out;
}

// One prepared INSERT naming every column of a table.
sqlite3_stmt* insercion(sqlite3* h, const QString& tabla, const std::vector<Columna>& cols) {
  QByteArray nombres, marcas;
  for (size_t i = 0; i < cols.size(); ++i) {
    nombres += (i ? ", [" : "[") + cols[i].nombre + "]";
    marcas += i ? ", ?" : "?";
  }
  const QByteArray sql = "INSERT INTO [" + tabla.toUtf8() + "] (" + nombres + ") VALUES (" + marcas + ")";
  sqlite3_stmt* st = nullptr;
  if (sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "%s: %s\n", sql.constData(), sqlite3_errmsg(h));
  return st;
}

// A plausible value of a column's type for row n; the date is given.
void enlazar(sqlite3_stmt* st, int i, const Columna& c, int n, double fecha) {
  switch (c.tipo) {
    case db::dbText:
    case db::dbMemo: {
      QByteArray t = c.nombre + ' ' + QByteArray::number(n % 9973);
      if (c.tipo == db::dbText && t.size() > c.largo) t.truncate(c.largo);
      sqlite3_bind_text(st, i, t.constData(), int(t.size()), SQLITE_TRANSIENT);
      break;
    }
    case db::dbDate:
      sqlite3_bind_double(st, i, fecha);
      break;
    case db::dbBoolean:
      sqlite3_bind_int(st, i, n % 3 == 0 ? -1 : 0);
      break;
    case db::dbByte:
    case db::dbInteger:
    case db::dbLong:
      sqlite3_bind_int(st, i, n % 100);
      break;
    case db::dbLongBinary:
      sqlite3_bind_null(st, i);
      break;
    default:  // the number types held as real numbers
      sqlite3_bind_double(st, i, double(n % 1000) / 4);
      break;
  }
}

struct Cliente {
  QByteArray empresa, delegacion;
};

// The clients in their stored order: the company numbers shuffled, so that
// neither an order by name nor one by branch is the order of the row ids.
// The first row is the chosen client.
std::vector<Cliente> clientes(std::mt19937& azar) {
  const size_t total = size_t(ClientesFirma());
  std::vector<Cliente> out;
  out.reserve(total);
  // Every eighth company has two branches: 88,889 companies for 100,000
  // clients; the last company's second branch is left out where the count
  // asks for it.
  for (int c = 0; out.size() < total; ++c) {
    const QByteArray empresa = QStringLiteral("Empresa %1").arg(c, 6, 10, QLatin1Char('0')).toUtf8();
    out.push_back({empresa, "Central"});
    if (c % 8 == 7 && out.size() < total) out.push_back({empresa, "Norte"});
  }
  std::shuffle(out.begin(), out.end(), azar);
  // The chosen client is the first stored row: the one a start-up shows.
  const auto elegido = std::find_if(out.begin(), out.end(), [](const Cliente& c) {
    return c.empresa == kEmpresaElegida && c.delegacion == kDelegacionElegida;
  });
  std::iter_swap(out.begin(), elegido);
  return out;
}

// The rows, on a connection of its own: the layer's is closed meanwhile.
void rellenar(const QString& fichero, const std::vector<Columna>& colsClientes, const std::vector<QString>& apartados,
              const std::vector<std::vector<Columna>>& cols) {
  std::mt19937 azar(kSemilla);
  const std::vector<Cliente> todos = clientes(azar);
  sqlite3* h = nullptr;
  sqlite3_open_v2(fichero.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE, nullptr);
  db::detail::registerFunctions(h);
  // A build cut short is built again, so the fill needs no journal and no
  // waits for the disk; the cache holds what a million rows touch.
  sqlite3_exec(h, "PRAGMA journal_mode = OFF; PRAGMA synchronous = OFF; PRAGMA cache_size = -262144", nullptr, nullptr,
               nullptr);
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);

  sqlite3_stmt* st = insercion(h, QStringLiteral("Clientes"), colsClientes);
  const double alta = base::Date::fromParts(2020, 1, 1).serial();
  for (size_t n = 0; n < todos.size(); ++n) {
    for (size_t i = 0; i < colsClientes.size(); ++i) {
      const Columna& c = colsClientes[i];
      if (c.nombre == "Empresa") sqlite3_bind_text(st, int(i + 1), todos[n].empresa.constData(), -1, SQLITE_STATIC);
      else if (c.nombre == "Delegacion")
        sqlite3_bind_text(st, int(i + 1), todos[n].delegacion.constData(), -1, SQLITE_STATIC);
      else enlazar(st, int(i + 1), c, int(n), alta + double(n % 2000));
    }
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);

  std::vector<sqlite3_stmt*> inserciones;
  for (size_t a = 0; a < apartados.size(); ++a) inserciones.push_back(insercion(h, apartados[a], cols[a]));
  const Cliente elegido{kEmpresaElegida, kDelegacionElegida};
  std::uniform_int_distribution<int> dia(0, 7 * 365);
  std::uniform_int_distribution<int> cliente(0, int(todos.size()) - 1);
  std::uniform_int_distribution<int> apartado(0, int(apartados.size()) - 1);
  const int filas = FilasFirma(), filasElegido = FilasElegida();
  for (int n = 0; n < filas; ++n) {
    const bool delElegido = n < filasElegido;
    const Cliente& c = delElegido ? elegido : todos[size_t(cliente(azar))];
    const size_t a = delElegido ? 0 : size_t(apartado(azar));
    sqlite3_stmt* ins = inserciones[a];
    const double fecha = alta + dia(azar) + 0.375;
    for (size_t i = 0; i < cols[a].size(); ++i) {
      const Columna& col = cols[a][i];
      if (col.nombre == "Empresa") sqlite3_bind_text(ins, int(i + 1), c.empresa.constData(), -1, SQLITE_STATIC);
      else if (col.nombre == "Delegacion")
        sqlite3_bind_text(ins, int(i + 1), c.delegacion.constData(), -1, SQLITE_STATIC);
      else enlazar(ins, int(i + 1), col, n, fecha);
    }
    sqlite3_step(ins);
    sqlite3_reset(ins);
  }
  for (sqlite3_stmt* s : inserciones) sqlite3_finalize(s);
  sqlite3_exec(h, "INSERT INTO StaticoGestores (Gestor) VALUES ('Ana')", nullptr, nullptr, nullptr);
  if (sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK)
    std::fprintf(stderr, "firmagrande: %s\n", sqlite3_errmsg(h));
  sqlite3_close(h);
}

// Built in a folder of its own and renamed into place when complete, so a
// benchmark started meanwhile never finds a half-built firm, and two built
// at once do not write into one file (the second is thrown away).
void construir() {
  const QString obra = carpetaFirma() + QStringLiteral(".obra%1").arg(QCoreApplication::applicationPid());
  const QString base = obra + QStringLiteral("/Clientes.mdb");
  std::fprintf(stderr, "Building %s (%d clients) ...\n", qPrintable(hostBase()), ClientesFirma());
  QElapsedTimer reloj;
  reloj.start();
  foundation::AppState& s = foundation::app();
  if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  QDir(obra).removeRecursively();
  QDir().mkpath(obra);
  s.RutaBase = RutaUnidad(base);
  s.CarpetaBase = RutaUnidad(obra) + QLatin1Char('\\');
  s.ConfigInicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
  foundation::PerfilEstandar();

  // What a new database gets from the job that creates it, before its first
  // integrity check.
  schema::FDBCheck w;
  for (quint8 modo = 0; modo <= 2; ++modo) w.CheckDB(modo);

  std::vector<QString> apartados;
  const foundation::Perfil& p = s.Perfil;
  for (int sector = 0; sector < p.NumSectores; ++sector)
    for (int a = 0; a < foundation::kTabSlots; ++a) {
      const QString& def = p.DefApartados(sector, a);
      if (def.isEmpty() || def == QLatin1String("255")) continue;
      apartados.push_back(schema::Item(def, 2));
    }
  // The chosen client's rows go to the first tab of the first sector.
  if (apartados.empty() || apartados.front() != QLatin1String(kApartadoElegido))
    std::fprintf(stderr, "firmagrande: the first tab is not %s\n", kApartadoElegido);
  std::vector<std::vector<Columna>> cols;
  for (const QString& a : apartados) cols.push_back(columnas(s.BaseDatos, a));
  const std::vector<Columna> colsClientes = columnas(s.BaseDatos, QStringLiteral("Clientes"));
  // The program's own indexes are made again by the check (mode 3 makes
  // those missing): one sort after the fill instead of a random insert into
  // each index for every row.
  for (const QString& t : QStringList{QStringLiteral("Clientes"), QStringLiteral("SecSeg")} +
                              QStringList(apartados.begin(), apartados.end()))
    s.BaseDatos.DropIndex(schema::NombreIndicePrograma(t));
  s.BaseDatos.DropIndex(schema::NombreIndiceNumero());
  s.BaseDatos.Close();
  std::fprintf(stderr, "firmagrande: tables made (%.0f s)\n", reloj.elapsed() / 1000.0);
  rellenar(base, colsClientes, apartados, cols);
  std::fprintf(stderr, "firmagrande: rows in (%.0f s)\n", reloj.elapsed() / 1000.0);

  w.CheckDB(3);
  std::fprintf(stderr, "firmagrande: checked (%.0f s)\n", reloj.elapsed() / 1000.0);
  if (!s.BaseDatos.isOpen()) s.BaseDatos = db::OpenDatabase(s.RutaBase);
  db::TableDef marca = s.BaseDatos.CreateTableDef(kMarca);
  marca.Fields().Append(marca.CreateField(QStringLiteral("X"), db::dbText));
  s.BaseDatos.TableDefs().Append(marca);
  s.BaseDatos.Close();
  QFile marcaLista(obra + QLatin1Char('/') + kFicheroLista);
  if (marcaLista.open(QIODevice::WriteOnly))
    marcaLista.write(QStringLiteral("%1 clients, %2 tab rows\n").arg(ClientesFirma()).arg(FilasFirma()).toUtf8());
  marcaLista.close();
  if (!lista()) {
    QDir(carpetaFirma()).removeRecursively();  // one cut short
    if (QDir().rename(obra, carpetaFirma())) return;
  }
  QDir(obra).removeRecursively();
}

}  // namespace

int ClientesFirma() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VELNARIS_BENCH_CLIENTES", &ok);
  return ok && n >= 50000 ? n : kTamanoComun;
}

int FilasFirma() { return ClientesFirma() * 10; }

int FilasElegida() { return ClientesFirma() / 100; }

QString RutaUnidad(const QString& host) { return files::toDrivePath(QFileInfo(host).absoluteFilePath()); }

QString FirmaGrande() {
  if (!lista()) construir();
  return carpetaFirma();
}

QString CopiarFirmaGrande(const QString& carpeta) {
  const QString origen = FirmaGrande();
  QDir().mkpath(carpeta);
  for (const QString& f : QDir(origen).entryList(QDir::Files)) {
    if (f == kFicheroLista) continue;
    const QString destino = QDir(carpeta).filePath(f);
    QFile(destino).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    QFile::remove(destino);
    QFile::copy(QDir(origen).filePath(f), destino);
  }
  return RutaUnidad(QDir(carpeta).filePath(QStringLiteral("Clientes.mdb")));
}

QString CarpetaBench(const QString& nombre) {
  return qEnvironmentVariable("VELNARIS_BENCH_DIR", QStringLiteral("/tmp/velnaris-bench")) + QLatin1Char('/') + nombre;
}

QString CarpetaCopia(const QString& nombre) {
  const int n = ClientesFirma();
  return CarpetaBench(n == kTamanoComun ? nombre : QStringLiteral("%1-%2").arg(nombre).arg(n));
}

void PrepararEntorno() {
  qputenv("VELNARIS_DRIVES", "C=" + QDir::homePath().toUtf8() + ";Z=/");
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
}

int EjecutarSobreFirma(int argc, char** argv, const std::function<void()>& preparar) {
  PrepararEntorno();
  QApplication app(argc, argv);
  return EjecutarEnAplicacion(argc, argv, preparar);
}

int EjecutarEnAplicacion(int argc, char** argv, const std::function<void()>& preparar) {
  ui::testing::Driver sinUsuario;
  {
    foundation::ScopedAppState estado;
    if (preparar)
      preparar();
    else
      FirmaGrande();
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}

}  // namespace benchdatos
