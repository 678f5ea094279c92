// Importing 100,000 rows into the large firm (bench/firmagrande.h): from an
// .xlsx and from a SQLite file, through the import run, against reading the
// same rows with the same reader and inserting them with plain SQLite in
// batches, in the same run.
//
// The rows (built once in $VELNARIS_BENCH_DIR/import): a company, a contact
// person, a telephone, a fax and a head count; one row in ten names a company
// the firm has (so it is found, not made again), the others new companies, in
// random order. The mapping: company (the relation field), contact person,
// telephone, fax, head count; client numbers given out by the run (option 1).
//
// The plain side does the same work a good engineer would write for it: one
// read of the firm's company names into a hash set, then for each row an
// INSERT of the new client (or an UPDATE of the found one) and an INSERT of
// the contact, with prepared statements, 5,000 rows per transaction, and the
// next client number counted in memory.
//
// Each side imports into its own fresh copy of the firm (copied untimed).
// Times are the thread's processor time; the peak resident memory of each
// side is measured from a reset of the process's peak (Linux clear_refs).
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfil.h"
#include "import/ejecutar.h"
#include "import/origenes.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/records.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>

#include <memory>
#include <random>

namespace {

constexpr int kFilas = 100000;

QString g_carpeta;  // the benchmark's folder

struct Fila {
  QString empresa, contacto, telefono, fax;
  int empleados;
};

std::vector<Fila> filas() {
  std::mt19937 azar(37);
  std::vector<Fila> out;
  out.reserve(kFilas);
  for (int i = 0; i < kFilas; ++i) {
    const bool conocida = i % 10 == 0;
    const QString empresa = conocida ? QStringLiteral("Empresa %1").arg(int(azar() % 88889), 6, 10, QLatin1Char('0'))
                                     : QStringLiteral("Nueva %1").arg(i, 6, 10, QLatin1Char('0'));
    out.push_back({empresa, QStringLiteral("Persona %1").arg(int(azar() % 1000000)),
                   QStringLiteral("9%1").arg(int(azar() % 100000000), 8, 10, QLatin1Char('0')),
                   QStringLiteral("8%1").arg(int(azar() % 100000000), 8, 10, QLatin1Char('0')), int(azar() % 500)});
  }
  std::shuffle(out.begin(), out.end(), azar);
  return out;
}

void escribirXlsx(const QString& ruta, const std::vector<Fila>& f) {
  lxw_workbook* wb = workbook_new(QFile::encodeName(ruta).constData());
  lxw_worksheet* ws = workbook_add_worksheet(wb, "Clientes");
  const char* cabecera[] = {"Empresa", "Contacto", "Telefono", "Fax", "Empleados"};
  for (int c = 0; c < 5; ++c) worksheet_write_string(ws, 0, lxw_col_t(c), cabecera[c], nullptr);
  for (size_t r = 0; r < f.size(); ++r) {
    const lxw_row_t fila = lxw_row_t(r + 1);
    worksheet_write_string(ws, fila, 0, f[r].empresa.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, fila, 1, f[r].contacto.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, fila, 2, f[r].telefono.toUtf8().constData(), nullptr);
    worksheet_write_string(ws, fila, 3, f[r].fax.toUtf8().constData(), nullptr);
    worksheet_write_number(ws, fila, 4, f[r].empleados, nullptr);
  }
  workbook_close(wb);
}

void escribirSqlite(const QString& ruta, const std::vector<Fila>& f) {
  QFile::remove(ruta);
  sqlite3* h = nullptr;
  sqlite3_open(QFile::encodeName(ruta).constData(), &h);
  sqlite3_exec(h, "CREATE TABLE Clientes (Empresa TEXT, Contacto TEXT, Telefono TEXT, Fax TEXT, Empleados INTEGER);"
                  "BEGIN",
               nullptr, nullptr, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "INSERT INTO Clientes VALUES (?, ?, ?, ?, ?)", -1, &st, nullptr);
  for (const Fila& r : f) {
    const QByteArray a = r.empresa.toUtf8(), b = r.contacto.toUtf8(), c = r.telefono.toUtf8(), d = r.fax.toUtf8();
    sqlite3_bind_text(st, 1, a.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, b.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, c.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 4, d.constData(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_int(st, 5, r.empleados);
    sqlite3_step(st);
    sqlite3_reset(st);
  }
  sqlite3_finalize(st);
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_close(h);
}

void construir() {
  benchdatos::FirmaGrande();
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("import"));
  QDir().mkpath(g_carpeta);
  if (QFile::exists(g_carpeta + QStringLiteral("/fuente.db")) && QFile::exists(g_carpeta + QStringLiteral("/fuente.xlsx")))
    return;
  const std::vector<Fila> f = filas();
  escribirXlsx(g_carpeta + QStringLiteral("/fuente.xlsx"), f);
  escribirSqlite(g_carpeta + QStringLiteral("/fuente.db"), f);
}

// The peak resident memory since the last reset, in megabytes.
void reiniciarPico() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}
double picoMb() {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith("VmHWM:")) return l.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}

class VistaMuda : public importacion::VistaImportacion {
public:
  bool detenida() override { return false; }
  void detener() override {}
  void progreso(double) override {}
  void eventos() override {}
  int mensaje(const QString&, int) override { return 1; }
};

std::unique_ptr<foundation::Perfil> perfil(const QString& carpetaFirma) {
  auto p = std::make_unique<foundation::Perfil>();
  foundation::clearProfile(*p);
  files::readRecordFileChecked(benchdatos::RutaUnidad(carpetaFirma + QStringLiteral("/PerfilReal.pfl")), *p, true);
  return p;
}

QList<importacion::NodoMapeo> mapeo(const foundation::Perfil& p) {
  const std::pair<const char*, const char*> columnas[] = {{"ClientesEmpresa", "Empresa"},
                                                          {"PContactosPersContacto", "Contacto"},
                                                          {"ClientesTelefono1", "Telefono"},
                                                          {"ClientesFax", "Fax"},
                                                          {"ClientesEmpleados", "Empleados"}};
  QList<importacion::NodoMapeo> out;
  for (int c = 0; c < foundation::kFieldSlots; ++c) {
    const QString& d = p.DefCampos(c);
    const QString g = foundation::readItem(d, 3);
    if (d == QLatin1String("255") || !QStringList({"0", "2", "3", "4", "5", "7"}).contains(g)) continue;
    importacion::NodoMapeo n;
    n.descriptor = d;
    const QString clave = foundation::readItem(d, 11) + foundation::readItem(d, 10);
    for (const auto& [k, col] : columnas)
      if (clave == QLatin1String(k)) {
        n.mapeado = true;
        n.tabla = QStringLiteral("Clientes");
        n.columna = QLatin1String(col);
      }
    n.relacion = clave == QLatin1String("ClientesEmpresa");
    out << n;
  }
  return out;
}

// The plain side: the same reader, plain SQLite writing.
long importarPlano(const QString& fichero, importacion::TipoOrigen tipo, const QString& base) {
  auto origen = importacion::AbrirOrigen(fichero, tipo);
  auto f = origen->filas(QStringLiteral("Clientes"));
  sqlite3* h = nullptr;
  sqlite3_open_v2(QFile::encodeName(base).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  QSet<QString> empresas;
  long clientes = 0;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT Empresa FROM Clientes", -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW) {
      empresas.insert(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))).toLower());
      ++clientes;
    }
    sqlite3_finalize(st);
  }
  sqlite3_stmt *nuevo = nullptr, *editar = nullptr, *contacto = nullptr;
  sqlite3_prepare_v2(h,
                     "INSERT INTO Clientes (Empresa, Delegacion, NrCliente, Telefono1, Fax, Empleados) VALUES (?, "
                     "'Central', ?, ?, ?, ?)",
                     -1, &nuevo, nullptr);
  sqlite3_prepare_v2(h, "UPDATE Clientes SET Telefono1 = ?, Fax = ?, Empleados = ? WHERE Empresa = ?", -1, &editar,
                     nullptr);
  sqlite3_prepare_v2(h, "INSERT INTO PContactos (Empresa, Delegacion, PersContacto) VALUES (?, 'Central', ?)", -1,
                     &contacto, nullptr);
  const int ce = f->columna(QStringLiteral("Empresa")), cc = f->columna(QStringLiteral("Contacto")),
            ct = f->columna(QStringLiteral("Telefono")), cf = f->columna(QStringLiteral("Fax")),
            cn = f->columna(QStringLiteral("Empleados"));
  long escritas = 0;
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  while (f->siguiente()) {
    const QByteArray e = f->valor(ce).text().toUtf8(), c = f->valor(cc).text().toUtf8(),
                     t = f->valor(ct).text().toUtf8(), x = f->valor(cf).text().toUtf8(),
                     n = f->valor(cn).text().toUtf8();
    const QString clave = QString::fromUtf8(e).toLower();
    if (empresas.contains(clave)) {
      sqlite3_bind_text(editar, 1, t.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(editar, 2, x.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(editar, 3, n.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(editar, 4, e.constData(), -1, SQLITE_STATIC);
      sqlite3_step(editar);
      sqlite3_reset(editar);
    } else {
      const QByteArray nr = QByteArray::number(++clientes);
      sqlite3_bind_text(nuevo, 1, e.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo, 2, nr.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo, 3, t.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo, 4, x.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo, 5, n.constData(), -1, SQLITE_STATIC);
      sqlite3_step(nuevo);
      sqlite3_reset(nuevo);
      empresas.insert(clave);
    }
    sqlite3_bind_text(contacto, 1, e.constData(), -1, SQLITE_STATIC);
    sqlite3_bind_text(contacto, 2, c.constData(), -1, SQLITE_STATIC);
    sqlite3_step(contacto);
    sqlite3_reset(contacto);
    if (++escritas % 5000 == 0) sqlite3_exec(h, "COMMIT; BEGIN", nullptr, nullptr, nullptr);
  }
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  sqlite3_finalize(nuevo);
  sqlite3_finalize(editar);
  sqlite3_finalize(contacto);
  sqlite3_close(h);
  return escritas;
}

void importacionPar(benchmark::State& state, const QString& fuente, importacion::TipoOrigen tipo) {
  const QString nuestra = g_carpeta + QStringLiteral("/nuestra"), plana = g_carpeta + QStringLiteral("/plana");
  double ours = 0, plain = 0, memOurs = 0, memPlain = 0;
  int rondas = 0;
  for (auto _ : state) {
    const QString rutaNuestra = benchdatos::CopiarFirmaGrande(nuestra);
    benchdatos::CopiarFirmaGrande(plana);
    const auto p = perfil(nuestra);
    const auto nodos = mapeo(*p);
    long importadas = 0;
    reiniciarPico();
    const double a = benchdatos::segundos([&] {
      auto origen = importacion::AbrirOrigen(fuente, tipo);
      db::Database destino = db::OpenDatabase(rutaNuestra);
      VistaMuda vista;
      importadas = importacion::EjecutarImportacion(nodos, *origen, destino, *p, 1, vista).importadas;
      destino.Close();
    });
    memOurs = picoMb();
    long escritas = 0;
    reiniciarPico();
    const double b = benchdatos::segundos(
        [&] { escritas = importarPlano(fuente, tipo, plana + QStringLiteral("/Clientes.mdb")); });
    memPlain = picoMb();
    if (importadas != kFilas || escritas != kFilas) state.SkipWithError("not every row was imported");
    ours += a;
    plain += b;
    ++rondas;
    state.SetIterationTime(a);
  }
  state.counters["layer_ms"] = ours * 1000 / rondas;
  state.counters["sqlite_ms"] = plain * 1000 / rondas;
  state.counters["ratio"] = plain > 0 ? ours / plain : 0;
  state.counters["layer_peak_mb"] = memOurs;
  state.counters["sqlite_peak_mb"] = memPlain;
}

void BM_ImportarXlsx(benchmark::State& state) {
  importacionPar(state, g_carpeta + QStringLiteral("/fuente.xlsx"), importacion::TipoOrigen::Excel);
}
void BM_ImportarSqlite(benchmark::State& state) {
  importacionPar(state, g_carpeta + QStringLiteral("/fuente.db"), importacion::TipoOrigen::Access);
}

}  // namespace

BENCHMARK(BM_ImportarXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_ImportarSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

int main(int argc, char** argv) { return benchdatos::EjecutarSobreFirma(argc, argv, construir); }
