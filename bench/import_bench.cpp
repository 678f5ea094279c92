// Importing 10,000 rows into the large firm (bench/firmagrande.h): from an
// .xlsx and from a SQLite file, through the import run, against reading the
// same rows with a plain reader of the plain side's own (the sheet as a
// stream through libzip and a plain XML stream reader; the SQLite file with
// one statement) and writing the same records with plain SQLite in batches,
// in the same run.
//
// The rows (built once in $VELNARIS_BENCH_DIR/import): a company, a contact
// person, a telephone, a fax and a head count; one row in ten names a company
// the firm has (so it is found, not made again), the others new companies, in
// random order. The mapping: company (the relation field), contact person,
// telephone, fax, head count; client numbers given out by the run (option 1).
//
// The plain side does the same work a good engineer would write for it on
// plain SQLite, the program's schema and its indexes: for each row the
// client asked by its company of VelIdx_Clientes, an UPDATE by rowid of the
// found client or an INSERT of the new one (every column, the firm's
// defaults where the row gives nothing, the next free number, asked of
// VelIdxNr_Clientes) with its access row in SecSeg unless it has one (asked
// of VelIdx_SecSeg), and an INSERT of the contact unless the client has it
// (its contacts asked of VelIdx_PContactos; the first one a client gets is
// its default), with prepared statements, 5,000 rows per transaction,
// SQLite maintaining the program's indexes on each insert as it does for
// the program. Both sides leave the same rows in the firm. The integrity
// check the wizard runs after every import (its own job, schema_bench) is
// left out on both sides.
//
// Both sides show the import's progress bar and paint it as it moves: ours
// the wizard's bar and percentage, moved as the wizard moves them; the plain
// side a plain bar and label of the same sizes.
//
// Each side imports into its own fresh copy of the firm (copied untimed and
// written to the disk before the round), in a child process of its own, so that
// its memory peak is its own; the sides alternate round by round, the first
// side swapping. Times are wall time from the user's click (the source opened,
// our reader helper started) to the last row written and the helper ended, as
// medians of the rounds; the processor times are counters. The memory is
// counted two ways, over the process tree the side runs in (the bench's own
// process, of which the side's child is a fork, the child and the child's
// children: our reader helper velnaris-lector), sampled every 5 ms at the same
// moments on both sides, as the growth of the peak over the start: the sum of
// the proportional sets (layer_tree_pss_mb, sqlite_tree_pss_mb), which counts
// a page the tree's processes share once across them, so the pages of the
// libraries the helper maps that the program maps too are not counted twice;
// and the resident pages of the tree (layer_tree_rss_mb, sqlite_tree_rss_mb):
// the bench process's resident set and the private pages of every other
// process, so a page the child copied on writing it counts once more, and a
// library page the helper shares with the program does not. The earlier
// measure stays beside them: the growth of the child's own pages (its private
// pages, those it copied from the bench's process on writing them included)
// plus the peak of the helper's anonymous pages (layer_peak_mb), the helper's
// whole peak (reader_peak_mb). A child's resident set counts what it shares
// with the process it was forked from as its own from the start, and a copy
// on write leaves it as it was: its growth read a side that works in memory
// it inherited as almost nothing (the plain side 1.2 MB against 9.9 MB of
// proportional set), and the sum of resident sets as nothing at all.
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfil.h"
#include "import/ejecutar.h"
#include "import/origenes.h"
#include "platform/db/db.h"
#include "platform/base/heap.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/engine.h"
#include "platform/files/records.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QXmlStreamReader>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <xlsxwriter.h>
#include <zip.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QProgressBar>
#include <QWidget>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <thread>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// The rows imported: VELNARIS_BENCH_FILAS_IMPORT when it holds a positive
// number, else 10,000.
int filasImportar() {
  bool ok = false;
  const int n = qEnvironmentVariableIntValue("VELNARIS_BENCH_FILAS_IMPORT", &ok);
  return ok && n > 0 ? n : 10000;
}
const int kFilas = filasImportar();

// VELNARIS_BENCH_SOLO_CAPA: one round of one side alone, ours (for a
// profiler: valgrind --trace-children=yes follows the helper too), or the
// plain side's with the value "plano".
const bool kSoloNuestro = !qEnvironmentVariableIsEmpty("VELNARIS_BENCH_SOLO_CAPA");
const bool kSoloPlano = qEnvironmentVariable("VELNARIS_BENCH_SOLO_CAPA") == QLatin1String("plano");

QString g_carpeta;  // the benchmark's folder

// A source of kFilas rows: fuente-N.xlsx / fuente-N.db, so one count is
// never taken for another.
QString rutaFuente(const char* extension) {
  return g_carpeta + QStringLiteral("/fuente-%1.").arg(kFilas) + QLatin1String(extension);
}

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
  if (QFile::exists(rutaFuente("db")) && QFile::exists(rutaFuente("xlsx"))) return;
  const std::vector<Fila> f = filas();
  escribirXlsx(rutaFuente("xlsx"), f);
  escribirSqlite(rutaFuente("db"), f);
}

// The resident memory now and its peak since the last reset, in megabytes.
double memoriaMb(const char* clave) {
  QFile f(QStringLiteral("/proc/self/status"));
  if (!f.open(QIODevice::ReadOnly)) return 0;
  for (const QByteArray& l : f.readAll().split('\n'))
    if (l.startsWith(clave)) return l.mid(qsizetype(strlen(clave))).trimmed().split(' ').first().toDouble() / 1024.0;
  return 0;
}
void reiniciarPico() {
  QFile f(QStringLiteral("/proc/self/clear_refs"));
  if (f.open(QIODevice::WriteOnly)) f.write("5");
}

// One side's figures: its processor and wall seconds, the growth of its
// private pages' peak over what it started with plus its children's
// anonymous peak (picoMb), the process's own peak (picoTotalMb: the child starts as a
// copy of the parent, so that is the whole process's), the rows it wrote.
struct Medida {
  double cpu = 0, pared = 0, picoMb = 0, picoTotalMb = 0;
  double hijosCpu = 0;  // the processor time of the side's own child processes (our source reader)
  double hijosPicoMb = 0;  // the largest resident peak among them
  double hijosPropiaMb = 0;  // the largest anonymous memory among them, sampled
  double hijosPssMb = 0;  // the largest proportional set among them, sampled
  // The growth over the start of the process tree's memory peak (MuestreoArbol):
  // the sum of its proportional sets, and the sum of its resident sets.
  double arbolPssMb = 0, arbolRssMb = 0;
  double propiaMb = 0;  // the growth of the child's private pages' peak
  long filas = 0;
  double huecoMs = 0;  // our side: the longest stretch without the window's events
};

// The processor seconds of the calling process's children that have ended,
// and the largest resident peak among them (a process ends its reader
// before it starts another, so that is what one of them held at most).
void deHijos(Medida& m) {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  m.hijosCpu =
      double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) * 1e-6;
  m.hijosPicoMb = double(u.ru_maxrss) / 1024.0;
}

// The memory of the process tree a side runs in, sampled every 5 ms on a
// thread of its own from construction to destruction (and once at
// construction, the start): the bench's own process (the side's child is a
// fork of it, so it holds the pages they still share), the side's child
// (the calling process) and its children (our reader helper). Each sample
// reads every process's /proc/<pid>/smaps_rollup at once and sums two
// measures over the tree: its proportional set (Pss:, a page the tree's
// processes share counted once across them, a page shared with processes
// outside it in its share) and its resident sets (Rss:, a shared page counted
// in every process that maps it). It also keeps the children's own
// largest Pss and their largest anonymous memory (RssAnon and RssShmem of
// /proc/<pid>/status). Plain POSIX calls only: it runs in a forked child of
// a threaded process.
class MuestreoArbol {
 public:
  MuestreoArbol() : yo_(std::to_string(getpid())), padre_(std::to_string(getppid())), propio_(programa(yo_)) {
    muestrear();
    inicioPssKb_ = pssKb_;
    inicioRssKb_ = rssKb_;
    inicioPropiaKb_ = propiaKb_;
    hilo_ = std::thread([this] {
      while (!fin_) {
        const timespec espera{0, 5'000'000};
        nanosleep(&espera, nullptr);
        muestrear();
      }
    });
  }
  ~MuestreoArbol() {
    fin_ = true;
    hilo_.join();
  }
  // The peaks' growth over the start, and the children's own peaks.
  double pssMb() const { return double(pssKb_ - inicioPssKb_) / 1024.0; }
  double rssMb() const { return double(rssKb_ - inicioRssKb_) / 1024.0; }
  double propiaMb() const { return double(propiaKb_ - inicioPropiaKb_) / 1024.0; }
  double hijosPssMb() const { return double(hijosPssKb_) / 1024.0; }
  double hijosPropiaMb() const { return double(hijosAnonKb_) / 1024.0; }

 private:
  static long leerKb(const std::string& texto, const char* clave) {
    const std::size_t i = texto.find(clave);
    return i == std::string::npos ? 0 : std::strtol(texto.c_str() + i + std::strlen(clave), nullptr, 10);
  }
  static std::string leer(const std::string& ruta) {
    std::string out;
    const int fd = ::open(ruta.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return out;
    char b[4096];
    for (ssize_t n; (n = ::read(fd, b, sizeof b)) > 0;) out.append(b, std::size_t(n));
    ::close(fd);
    return out;
  }
  static std::string programa(const std::string& pid) {
    char b[4096];
    const ssize_t n = readlink(("/proc/" + pid + "/exe").c_str(), b, sizeof b);
    return n > 0 ? std::string(b, std::size_t(n)) : std::string();
  }
  // The children of a process, from the lists of all its threads.
  static std::vector<std::string> hijos(const std::string& pid) {
    std::vector<std::string> out;
    const std::string tareas = "/proc/" + pid + "/task";
    if (DIR* d = opendir(tareas.c_str())) {
      while (const dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        const std::string lista = leer(tareas + "/" + e->d_name + "/children");
        for (const char* p = lista.c_str(); *p;) {
          char* fin = nullptr;
          const long h = std::strtol(p, &fin, 10);
          if (fin == p) break;
          p = fin;
          out.push_back(std::to_string(h));
        }
      }
      closedir(d);
    }
    return out;
  }
  void muestrear() {
    long pss = 0, rss = 0, hijosPss = 0, propia = 0;
    // The bench's process counts its resident set; every other process its
    // private pages, those it holds alone (copied on writing included).
    const auto sumar = [&](const std::string& pid, bool entero) {
      const std::string r = leer("/proc/" + pid + "/smaps_rollup");
      const long p = leerKb(r, "\nPss:");
      pss += p;
      propia = leerKb(r, "\nPrivate_Clean:") + leerKb(r, "\nPrivate_Dirty:");
      rss += entero ? leerKb(r, "\nRss:") : propia;
      return p;
    };
    sumar(padre_, true);
    sumar(yo_, false);
    propiaKb_ = std::max(propiaKb_.load(), propia);
    std::vector<std::string> pendientes = hijos(yo_);
    while (!pendientes.empty()) {
      const std::string pid = pendientes.back();
      pendientes.pop_back();
      // A child forked and not yet started its own program still shares
      // this process's pages, which its resident set counts again.
      if (programa(pid) == propio_) continue;
      hijosPss += sumar(pid, false);
      const std::string status = leer("/proc/" + pid + "/status");
      hijosAnonKb_ = std::max(hijosAnonKb_.load(), leerKb(status, "RssAnon:") + leerKb(status, "RssShmem:"));
      for (std::string& n : hijos(pid)) pendientes.push_back(std::move(n));
    }
    pssKb_ = std::max(pssKb_.load(), pss);
    rssKb_ = std::max(rssKb_.load(), rss);
    hijosPssKb_ = std::max(hijosPssKb_.load(), hijosPss);
  }
  const std::string yo_, padre_, propio_;
  long inicioPssKb_ = 0, inicioRssKb_ = 0, inicioPropiaKb_ = 0;
  std::atomic<bool> fin_{false};
  std::atomic<long> pssKb_{0}, rssKb_{0}, propiaKb_{0}, hijosPssKb_{0}, hijosAnonKb_{0};
  std::thread hilo_;
};

// Runs one side in a child process, so that its memory peak is its own (not
// what the other side left in the allocator) and both start alike.
//
// Both children keep the top of their heap as the program's processes do
// (base::keepHeapTop): SQLite builds and drops a temporary b-tree for each
// three-value IN of a CHECK constraint on every row it writes (the firm's
// typed columns have one each: 17 on an access row), and a child whose heap
// ends in those blocks gave them back and faulted them in again each time
// (the plain side took 107 to 139 s of processor time for its 10 s of
// work). The same for both sides; the peak is what each side holds at once
// either way.
Medida enHijo(const std::function<long(Medida&)>& trabajo) {
  int tubo[2];
  if (pipe(tubo) != 0) return {};
  const pid_t pid = fork();
  if (pid == 0) {
    close(tubo[0]);
    base::keepHeapTop();
    reiniciarPico();
    Medida m;
    QElapsedTimer reloj;
    reloj.start();
    {
      MuestreoArbol arbol;
      m.cpu = benchdatos::segundos([&] { m.filas = trabajo(m); });
      m.pared = double(reloj.nsecsElapsed()) * 1e-9;
      m.hijosPropiaMb = arbol.hijosPropiaMb();
      m.hijosPssMb = arbol.hijosPssMb();
      m.arbolPssMb = arbol.pssMb();
      m.arbolRssMb = arbol.rssMb();
      m.propiaMb = arbol.propiaMb();
    }
    m.picoTotalMb = memoriaMb("VmHWM:");
    deHijos(m);
    // The child's own pages' growth, not its resident set's (see above).
    m.picoMb = m.propiaMb + m.hijosPropiaMb;
    const ssize_t escrito = write(tubo[1], &m, sizeof m);
    _exit(escrito == ssize_t(sizeof m) ? 0 : 1);
  }
  close(tubo[1]);
  Medida m;
  if (pid < 0 || read(tubo[0], &m, sizeof m) != ssize_t(sizeof m)) m = {};
  close(tubo[0]);
  if (pid > 0) waitpid(pid, nullptr, 0);
  return m;
}

// Both sides of one round, in the order the pair's turn gives: ours, then
// the plain side's.
std::pair<Medida, Medida> ronda(const benchdatos::Pareja& par, const std::function<Medida()>& nuestro,
                                const std::function<Medida()>& suyo) {
  Medida a, b;
  if (par.nuestroPrimero()) {
    a = nuestro();
    b = suyo();
  } else {
    b = suyo();
    a = nuestro();
  }
  return {a, b};
}

// The run's window, with no user: the wizard's bar and percentage, of the
// wizard's controls and sizes, shown and painted as the run moves them; it
// answers every box with OK and notes the longest stretch the run went
// without offering the window its events (what a user sees as the window not
// answering), from the click to the end.
class VistaMuda : public importacion::VistaImportacion {
public:
  VistaMuda() {
    ventana_.Move(0, 0, 9000, 4500);
    Status_.Move(2400, 2400, 5670, 330);
    Status_.setShowText(false);
    LStat_.Move(7200, 2040, 870, 255);
    LStat_.setAlignment(ui::vbRightJustify);
    LStat_.setCaption(QStringLiteral("00%"));
    ventana_.Show();
    QApplication::processEvents();
    desde_.start();
  }
  bool detenida() override { return false; }
  void detener() override {}
  // As the wizard shows it.
  void progreso(double porcentaje) override {
    if (porcentaje > 0) Status_.setValue(porcentaje);
    const int mostrado = porcentaje > 0 ? qRound(porcentaje) : -1;
    if (mostrado == mostrado_) return;
    mostrado_ = mostrado;
    LStat_.setCaption((mostrado >= 0 ? QString::number(mostrado) : QString()) + QStringLiteral("%"));
  }
  void eventos() override {
    marcar();
    ui::doEvents();
  }
  int mensaje(const QString&, int) override { return 1; }
  // The stretch since the last offer counted as well; answers the longest, in ms.
  double mayorHuecoMs() {
    marcar();
    return double(mayor_) * 1e-6;
  }

private:
  void marcar() {
    mayor_ = std::max(mayor_, desde_.nsecsElapsed());
    desde_.start();
  }
  ui::Form ventana_{"frmWizard"};
  ui::ProgressBar Status_{&ventana_, "Status"};
  ui::Label LStat_{&ventana_, "LStat"};
  QElapsedTimer desde_;
  qint64 mayor_ = 0;
  int mostrado_ = -1;
};

// The plain side's window: a progress bar and its percentage in a label, of
// the same sizes, moved when the percentage changes; the events run every
// 20 ms, as a plain program's loop would offer them.
class BarraPlana {
public:
  BarraPlana() {
    ventana_.resize(600, 300);
    barra_.setGeometry(160, 160, 378, 22);
    barra_.setTextVisible(false);
    etiqueta_.setGeometry(480, 136, 58, 17);
    etiqueta_.setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    etiqueta_.setText(QStringLiteral("00%"));
    ventana_.show();
    QApplication::processEvents();
    reloj_.start();
  }
  void fila(long numero, long total) {
    const int porcentaje = total > 0 ? int(100 * numero / total) : 0;
    if (porcentaje != porcentaje_) {
      porcentaje_ = porcentaje;
      barra_.setValue(porcentaje);
      etiqueta_.setText(QString::number(porcentaje) + QLatin1Char('%'));
    }
    if (reloj_.elapsed() >= 20) {
      QApplication::processEvents();
      reloj_.start();
    }
  }
  void fin() { QApplication::processEvents(); }

private:
  QWidget ventana_;
  QProgressBar barra_{&ventana_};
  QLabel etiqueta_{&ventana_};
  QElapsedTimer reloj_;
  int porcentaje_ = -1;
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

// A column the plain side writes in every row it adds, with the firm's
// default for it: the text of the profile's first card field on that table
// and column (else "0"), stored as the column's type stores it.
struct Defecto {
  QByteArray columna;
  bool texto = true;
  QByteArray valor;
  double numero = 0;
};

std::vector<Defecto> defectosPlanos(const QString& base, const foundation::Perfil& p, const char* tabla) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(QFile::encodeName(base).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, "SELECT name, type FROM pragma_table_info(?)", -1, &st, nullptr);
  sqlite3_bind_text(st, 1, tabla, -1, SQLITE_STATIC);
  std::vector<Defecto> out;
  while (sqlite3_step(st) == SQLITE_ROW) {
    Defecto d;
    d.columna = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
    const QByteArray tipo = reinterpret_cast<const char*>(sqlite3_column_text(st, 1));
    QString texto = QStringLiteral("0"), codigo;
    for (int c = 0; c < foundation::kFieldSlots; ++c) {
      const QString& desc = p.DefCampos(c);
      if (desc != QLatin1String("255") && foundation::readItem(desc, 11).compare(QLatin1String(tabla), Qt::CaseInsensitive) == 0 &&
          foundation::readItem(desc, 10).compare(QString::fromUtf8(d.columna), Qt::CaseInsensitive) == 0) {
        texto = foundation::readItem(desc, 14);
        codigo = foundation::readItem(desc, 9);
        break;
      }
    }
    base::Date fecha;
    if (tipo == "DATETIME" && qstrcmp(tabla, "Clientes") == 0 && codigo == QLatin1String("0") &&
        (texto == QLatin1String("01/01/2200") || !base::parseDate(texto, fecha))) {
      // A client's date field without a real default takes the day it is
      // added, as every client the program adds does.
      d.texto = false;
      d.numero = base::Date::today().serial();
    } else if (tipo == "DATETIME") {
      d.texto = false;
      d.numero = base::Variant(texto).toDate().serial();
    } else if (tipo == "CURRENCY" || tipo == "TINYINT") {
      d.texto = false;
      d.numero = base::Val(texto);
    } else if (tipo.startsWith("VARCHAR") || tipo == "LONGTEXT") {
      d.valor = texto.toUtf8();
    } else {
      continue;
    }
    out.push_back(d);
  }
  sqlite3_finalize(st);
  sqlite3_close(h);
  return out;
}

// A prepared INSERT of every default column, the row's own values bound
// over the defaults by column name.
class InsercionPlana {
public:
  InsercionPlana(sqlite3* h, const char* tabla, std::vector<Defecto> defectos) : defectos_(std::move(defectos)) {
    QByteArray columnas, marcas;
    for (const Defecto& d : defectos_) {
      columnas += (columnas.isEmpty() ? "\"" : ", \"") + d.columna + '"';
      marcas += marcas.isEmpty() ? "?" : ", ?";
    }
    sqlite3_prepare_v2(h, "INSERT INTO " + QByteArray(tabla) + " (" + columnas + ") VALUES (" + marcas + ")", -1, &st_,
                       nullptr);
  }
  ~InsercionPlana() { sqlite3_finalize(st_); }
  int indice(const char* columna) const {
    for (size_t i = 0; i < defectos_.size(); ++i)
      if (defectos_[i].columna == columna) return int(i) + 1;
    return 0;
  }
  void defectos() {
    for (size_t i = 0; i < defectos_.size(); ++i) {
      const Defecto& d = defectos_[i];
      if (d.texto) sqlite3_bind_text(st_, int(i) + 1, d.valor.constData(), int(d.valor.size()), SQLITE_STATIC);
      else sqlite3_bind_double(st_, int(i) + 1, d.numero);
    }
  }
  sqlite3_stmt* get() const { return st_; }
  void ejecutar() {
    sqlite3_step(st_);
    sqlite3_reset(st_);
  }

private:
  std::vector<Defecto> defectos_;
  sqlite3_stmt* st_ = nullptr;
};

// The plain side's readers of the source, its own, with no part of ours: the
// columns by the first row's names, then each row's texts.
class FilasPlanas {
public:
  virtual ~FilasPlanas() = default;
  virtual bool siguiente() = 0;
  virtual QByteArray texto(int i) const = 0;
  int columna(const QString& nombre) const { return int(nombres_.indexOf(nombre)); }
  // The rows after the names' row, for the progress bar.
  long total() const { return total_; }

protected:
  QStringList nombres_;
  long total_ = 0;
};

// The sheet of an .xlsx read as a stream: libzip hands the entries' bytes in
// pieces of 64 KB to a plain XML stream reader; the shared strings are read
// first (every streaming reader needs them), the first sheet's rows one at
// a time, each cell placed by the column of its reference.
class HojaPlana : public FilasPlanas {
public:
  explicit HojaPlana(const QString& fichero) {
    int error = 0;
    zip_ = zip_open(QFile::encodeName(fichero).constData(), ZIP_RDONLY, &error);
    if (!zip_) return;
    if (zip_file_t* f = zip_fopen(zip_, "xl/sharedStrings.xml", 0)) {
      QXmlStreamReader x;
      QString si;
      bool enTexto = false;
      while (leer(f, x)) {
        if (x.isStartElement() && x.name() == QLatin1String("si")) si.clear();
        else if (x.isStartElement() && x.name() == QLatin1String("t")) enTexto = true;
        else if (x.isEndElement() && x.name() == QLatin1String("t")) enTexto = false;
        else if (x.isCharacters() && enTexto) si += x.text();
        else if (x.isEndElement() && x.name() == QLatin1String("si")) compartidas_ << si;
      }
      zip_fclose(f);
    }
    hoja_ = zip_fopen(zip_, "xl/worksheets/sheet1.xml", 0);
    if (siguiente())
      for (const QByteArray& n : fila_) nombres_ << QString::fromUtf8(n);
  }
  ~HojaPlana() override {
    if (hoja_) zip_fclose(hoja_);
    if (zip_) zip_close(zip_);
  }
  bool siguiente() override {
    if (!hoja_) return false;
    fila_.clear();
    QByteArray valor;
    QByteArray tipo;
    int col = 0;
    bool enValor = false;
    while (leer(hoja_, x_)) {
      if (x_.isStartElement()) {
        if (x_.name() == QLatin1String("dimension")) {
          // "A1:E10001": the last row's number, the names' row among them.
          const QStringView ref = x_.attributes().value(QLatin1String("ref"));
          qsizetype i = ref.size();
          while (i > 0 && ref[i - 1].isDigit()) --i;
          total_ = std::max(0L, ref.mid(i).toString().toLong() - 1);
        } else if (x_.name() == QLatin1String("c")) {
          const QStringView r = x_.attributes().value(QLatin1String("r"));
          col = 0;
          for (const QChar ch : r) {
            if (!ch.isLetter()) break;
            col = col * 26 + (ch.unicode() - 'A' + 1);
          }
          --col;
          tipo = x_.attributes().value(QLatin1String("t")).toUtf8();
          valor.clear();
        } else if (x_.name() == QLatin1String("v") || x_.name() == QLatin1String("t")) {
          enValor = true;
        }
      } else if (x_.isCharacters() && enValor) {
        valor += x_.text().toUtf8();
      } else if (x_.isEndElement()) {
        if (x_.name() == QLatin1String("v") || x_.name() == QLatin1String("t")) {
          enValor = false;
        } else if (x_.name() == QLatin1String("c") && col >= 0) {
          if (tipo == "s") valor = compartidas_.value(valor.toInt()).toUtf8();
          if (fila_.size() <= col) fila_.resize(col + 1);
          fila_[col] = valor;
        } else if (x_.name() == QLatin1String("row")) {
          return true;
        }
      }
    }
    return false;
  }
  QByteArray texto(int i) const override { return i >= 0 && i < fila_.size() ? fila_[i] : QByteArray(); }

private:
  // The next token, feeding the reader the entry's next piece when it asks
  // for more; false at the entry's end.
  static bool leer(zip_file_t* f, QXmlStreamReader& x) {
    for (;;) {
      x.readNext();
      if (x.error() != QXmlStreamReader::PrematureEndOfDocumentError) return !x.atEnd() && !x.hasError();
      char trozo[65536];
      const zip_int64_t n = zip_fread(f, trozo, sizeof trozo);
      if (n <= 0) return false;
      x.addData(QByteArray(trozo, int(n)));
    }
  }

  zip_t* zip_ = nullptr;
  zip_file_t* hoja_ = nullptr;
  QXmlStreamReader x_;
  QStringList compartidas_;
  QList<QByteArray> fila_;
};

// The table of a SQLite file read with one plain statement.
class TablaPlana : public FilasPlanas {
public:
  TablaPlana(const QString& fichero, const char* tabla) {
    sqlite3_open_v2(QFile::encodeName(fichero).constData(), &h_, SQLITE_OPEN_READONLY | SQLITE_OPEN_NOMUTEX, nullptr);
    sqlite3_stmt* cuenta = nullptr;
    sqlite3_prepare_v2(h_, (QByteArray("SELECT count(*) FROM \"") + tabla + "\"").constData(), -1, &cuenta, nullptr);
    if (sqlite3_step(cuenta) == SQLITE_ROW) total_ = long(sqlite3_column_int64(cuenta, 0));
    sqlite3_finalize(cuenta);
    sqlite3_prepare_v2(h_, (QByteArray("SELECT * FROM \"") + tabla + "\"").constData(), -1, &st_, nullptr);
    for (int i = 0; st_ && i < sqlite3_column_count(st_); ++i) nombres_ << QString::fromUtf8(sqlite3_column_name(st_, i));
  }
  ~TablaPlana() override {
    sqlite3_finalize(st_);
    sqlite3_close(h_);
  }
  bool siguiente() override { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
  QByteArray texto(int i) const override {
    if (i < 0 || sqlite3_column_type(st_, i) == SQLITE_NULL) return QByteArray();
    return QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st_, i)), sqlite3_column_bytes(st_, i));
  }

private:
  sqlite3* h_ = nullptr;
  sqlite3_stmt* st_ = nullptr;
};

// The access row a new client gets, as the program writes it: the manager in
// every sector (SGD..), nobody in every tab (SPG.. = "?"), no level (SPP.. =
// 0), so that both sides leave the firm with every client's access row. The
// columns come from the table itself (the sectors and tabs are the profile's).
class AccesoPlano {
public:
  AccesoPlano(sqlite3* h, const QByteArray& gestor) : gestor_(gestor) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT name FROM pragma_table_info('SecSeg')", -1, &st, nullptr);
    QByteArray columnas, marcas;
    while (sqlite3_step(st) == SQLITE_ROW) {
      const QByteArray c = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
      const QByteArray prefijo = c.left(3).toUpper();
      int clase = -1;
      if (c.compare("Empresa", Qt::CaseInsensitive) == 0) clase = 0;
      else if (c.compare("Delegacion", Qt::CaseInsensitive) == 0) clase = 1;
      else if (prefijo == "SGD") clase = 2;
      else if (prefijo == "SPG") clase = 3;
      else if (prefijo == "SPP") clase = 4;
      if (clase < 0) continue;
      clases_.push_back(clase);
      columnas += (columnas.isEmpty() ? "\"" : ", \"") + c + '"';
      marcas += marcas.isEmpty() ? "?" : ", ?";
    }
    sqlite3_finalize(st);
    sqlite3_prepare_v2(h, "INSERT INTO SecSeg (" + columnas + ") VALUES (" + marcas + ")", -1, &st_, nullptr);
  }
  ~AccesoPlano() { sqlite3_finalize(st_); }
  void agregar(const QByteArray& empresa, const QByteArray& delegacion) {
    for (size_t i = 0; i < clases_.size(); ++i) {
      const int n = int(i) + 1;
      switch (clases_[i]) {
        case 0: sqlite3_bind_text(st_, n, empresa.constData(), int(empresa.size()), SQLITE_STATIC); break;
        case 1: sqlite3_bind_text(st_, n, delegacion.constData(), int(delegacion.size()), SQLITE_STATIC); break;
        case 2: sqlite3_bind_text(st_, n, gestor_.constData(), int(gestor_.size()), SQLITE_STATIC); break;
        case 3: sqlite3_bind_text(st_, n, "?", 1, SQLITE_STATIC); break;
        default: sqlite3_bind_int(st_, n, 0); break;
      }
    }
    sqlite3_step(st_);
    sqlite3_reset(st_);
  }

private:
  QByteArray gestor_;
  std::vector<int> clases_;
  sqlite3_stmt* st_ = nullptr;
};

// A prepared statement stepped with bound texts: each call binds, steps and
// resets it.
class Consulta {
public:
  Consulta(sqlite3* h, const char* sql) { sqlite3_prepare_v2(h, sql, -1, &st_, nullptr); }
  ~Consulta() { sqlite3_finalize(st_); }
  sqlite3_stmt* abrir(std::initializer_list<const QByteArray*> valores) {
    sqlite3_reset(st_);
    int n = 0;
    for (const QByteArray* v : valores) sqlite3_bind_text(st_, ++n, v->constData(), int(v->size()), SQLITE_STATIC);
    return st_;
  }
  bool fila() { return sqlite3_step(st_) == SQLITE_ROW; }

private:
  sqlite3_stmt* st_ = nullptr;
};

// The plain side: its own reader of the source (above) and plain SQLite on
// the program's schema and indexes, asking each row's questions of them:
// the client by its company (VelIdx_Clientes; the first in stored order),
// whether a number is taken (VelIdxNr_Clientes), whether a new client has
// its access row (VelIdx_SecSeg) and the client's contacts (VelIdx_PContactos);
// found clients updated by rowid, new clients, contacts and access rows
// written whole with the firm's defaults, 5,000 rows a transaction. The
// firm's size is counted once, where the numbers start.
long importarPlano(const QString& fichero, importacion::TipoOrigen tipo, const QString& base,
                   const std::vector<Defecto>& defClientes, const std::vector<Defecto>& defContactos) {
  std::unique_ptr<FilasPlanas> f;
  if (tipo == importacion::TipoOrigen::Excel) f = std::make_unique<HojaPlana>(fichero);
  else f = std::make_unique<TablaPlana>(fichero, "Clientes");
  sqlite3* h = nullptr;
  sqlite3_open_v2(QFile::encodeName(base).constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  long clientes = 0;
  {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, "SELECT count(*) FROM Clientes", -1, &st, nullptr);
    if (sqlite3_step(st) == SQLITE_ROW) clientes = long(sqlite3_column_int64(st, 0));
    sqlite3_finalize(st);
  }
  // The columns' collation (the program's, registered above) ignores case,
  // as the program's comparisons do.
  Consulta cliente(h, "SELECT rowid, Delegacion FROM Clientes WHERE Empresa = ? ORDER BY rowid LIMIT 1");
  Consulta numero(h, "SELECT 1 FROM Clientes WHERE NrCliente = ? LIMIT 1");
  Consulta tieneAcceso(h, "SELECT 1 FROM SecSeg WHERE Empresa = ? AND Delegacion = ? LIMIT 1");
  Consulta contactos(h, "SELECT PersContacto FROM PContactos WHERE Empresa = ? AND Delegacion = ?");
  InsercionPlana nuevo(h, "Clientes", defClientes), contacto(h, "PContactos", defContactos);
  AccesoPlano acceso(h, QByteArrayLiteral("?"));
  const int nEmpresa = nuevo.indice("Empresa"), nNumero = nuevo.indice("NrCliente"), nTelefono = nuevo.indice("Telefono1"),
            nFax = nuevo.indice("Fax"), nEmpleados = nuevo.indice("Empleados"), nDelegacion = nuevo.indice("Delegacion");
  const int cEmpresa = contacto.indice("Empresa"), cDelegacion = contacto.indice("Delegacion"),
            cPersona = contacto.indice("PersContacto"), cDefault = contacto.indice("Default");
  QByteArray delegacionNueva;
  for (const Defecto& d : defClientes)
    if (d.columna == "Delegacion") delegacionNueva = d.valor;
  sqlite3_stmt* editar = nullptr;
  sqlite3_prepare_v2(h, "UPDATE Clientes SET Telefono1 = ?, Fax = ?, Empleados = ? WHERE rowid = ?", -1, &editar,
                     nullptr);
  const int ce = f->columna(QStringLiteral("Empresa")), cc = f->columna(QStringLiteral("Contacto")),
            ct = f->columna(QStringLiteral("Telefono")), cf = f->columna(QStringLiteral("Fax")),
            cn = f->columna(QStringLiteral("Empleados"));
  long escritas = 0;
  BarraPlana barra;
  const long total = f->total();
  sqlite3_exec(h, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
  while (f->siguiente()) {
    const QByteArray e = f->texto(ce), c = f->texto(cc), t = f->texto(ct), x = f->texto(cf), n = f->texto(cn);
    QByteArray delegacion;
    sqlite3_stmt* hallado = cliente.abrir({&e});
    const bool encontrado = cliente.fila();
    const sqlite3_int64 fila = encontrado ? sqlite3_column_int64(hallado, 0) : 0;
    if (encontrado) delegacion = reinterpret_cast<const char*>(sqlite3_column_text(hallado, 1));
    cliente.abrir({});  // released before the client's row is written
    if (encontrado) {
      sqlite3_bind_text(editar, 1, t.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(editar, 2, x.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(editar, 3, n.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_int64(editar, 4, fila);
      sqlite3_step(editar);
      sqlite3_reset(editar);
    } else {
      delegacion = delegacionNueva;
      // The program's numbers end at 999998: past them a client gets "0".
      constexpr long kMayorNumero = 999998;
      long siguiente = clientes + 1;
      QByteArray nr = QByteArray::number(siguiente);
      for (; siguiente <= kMayorNumero; nr = QByteArray::number(++siguiente)) {
        numero.abrir({&nr});
        if (!numero.fila()) break;
      }
      if (siguiente > kMayorNumero) nr = QByteArrayLiteral("0");
      nuevo.defectos();
      sqlite3_bind_text(nuevo.get(), nEmpresa, e.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo.get(), nDelegacion, delegacion.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo.get(), nNumero, nr.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo.get(), nTelefono, t.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo.get(), nFax, x.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(nuevo.get(), nEmpleados, n.constData(), -1, SQLITE_STATIC);
      numero.abrir({});
      nuevo.ejecutar();
      tieneAcceso.abrir({&e, &delegacion});
      const bool conAcceso = tieneAcceso.fila();
      tieneAcceso.abrir({});
      if (!conAcceso) acceso.agregar(e, delegacion);
      ++clientes;
    }
    bool conAlguno = false, conEste = false;
    sqlite3_stmt* suyos = contactos.abrir({&e, &delegacion});
    const QString persona = QString::fromUtf8(c).toLower();
    while (!conEste && contactos.fila()) {
      conAlguno = true;
      conEste = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(suyos, 0))).toLower() == persona;
    }
    contactos.abrir({});
    if (!conEste) {
      contacto.defectos();
      sqlite3_bind_text(contacto.get(), cEmpresa, e.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(contacto.get(), cDelegacion, delegacion.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_text(contacto.get(), cPersona, c.constData(), -1, SQLITE_STATIC);
      sqlite3_bind_int(contacto.get(), cDefault, conAlguno ? 0 : 1);
      contacto.ejecutar();
    }
    if (++escritas % 5000 == 0) sqlite3_exec(h, "COMMIT; BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    barra.fila(escritas, total);
  }
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  barra.fin();
  sqlite3_finalize(editar);
  sqlite3_close(h);
  return escritas;
}

// A digest of the tables both sides write, every column of every row in
// row order: two firms left alike give the same one.
QByteArray huella(const QString& base) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(QFile::encodeName(base).constData(), &h, SQLITE_OPEN_READONLY, nullptr);
  db::detail::registerFunctions(h);
  QCryptographicHash hash(QCryptographicHash::Sha1);
  for (const char* tabla : {"Clientes", "PContactos", "SecSeg"}) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, (QByteArray("SELECT * FROM ") + tabla + " ORDER BY rowid").constData(), -1, &st, nullptr);
    while (sqlite3_step(st) == SQLITE_ROW)
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        hash.addData(QByteArray::number(sqlite3_column_type(st, i)));
        hash.addData(QByteArray(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i)));
        hash.addData("\x1f");
      }
    sqlite3_finalize(st);
  }
  sqlite3_close(h);
  return hash.result();
}

// The files of a copied firm written to the disk, and the folder's entries:
// left in the page cache, the copy's pages were written out during the round,
// and the first commit waited for them, a wait no user's firm has.
void alDisco(const QString& carpeta) {
  for (const QString& f : QDir(carpeta).entryList(QDir::Files)) {
    const int fd = ::open(QFile::encodeName(QDir(carpeta).filePath(f)).constData(), O_RDONLY);
    if (fd < 0) continue;
    ::fsync(fd);
    ::close(fd);
  }
  const int fd = ::open(QFile::encodeName(carpeta).constData(), O_RDONLY | O_DIRECTORY);
  if (fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
}

// A memory figure's median over the rounds under nombre, its smallest and
// largest round under nombre_min and nombre_max.
void conExtremos(benchmark::State& state, const std::string& nombre, const std::vector<double>& v) {
  if (v.empty()) return;
  state.counters[nombre] = benchdatos::Pareja::mediana(v);
  state.counters[nombre + "_min"] = *std::min_element(v.begin(), v.end());
  state.counters[nombre + "_max"] = *std::max_element(v.begin(), v.end());
}

void importacionPar(benchmark::State& state, const QString& fuente, importacion::TipoOrigen tipo) {
  const QString nuestra = g_carpeta + QStringLiteral("/nuestra"), plana = g_carpeta + QStringLiteral("/plana");
  benchdatos::Pareja par;
  std::vector<double> cpuOurs, cpuPlain, picoOurs, picoPlain, lector, lectorPropia, lectorPss, conBibliotecas;
  std::vector<double> pssOurs, pssPlain, rssOurs, rssPlain;
  double mayorHueco = 0;
  for (auto _ : state) {
    const QString rutaNuestra = benchdatos::CopiarFirmaGrande(nuestra);
    benchdatos::CopiarFirmaGrande(plana);
    alDisco(nuestra);
    alDisco(plana);
    const QString basePlana = plana + QStringLiteral("/Clientes.mdb");
    const QString rutaNuestraHost = nuestra + QStringLiteral("/Clientes.mdb");
    const auto p = perfil(nuestra);
    const auto nodos = mapeo(*p);
    const std::vector<Defecto> defClientes = defectosPlanos(basePlana, *p, "Clientes"),
                               defContactos = defectosPlanos(basePlana, *p, "PContactos");
    const auto nuestro = [&] {
      return enHijo([&](Medida& m) {
        VistaMuda vista;
        // As the wizard opens it: while it waits for the helper, the window's
        // events run (about every 20 ms).
        auto origen = importacion::AbrirOrigen(fuente, tipo, [&vista] {
          vista.eventos();
          return true;
        });
        db::Database destino = db::OpenDatabase(rutaNuestra);
        const long importadas = importacion::EjecutarImportacion(nodos, *origen, destino, *p, 1, vista).importadas;
        destino.Close();
        m.huecoMs = vista.mayorHuecoMs();
        return importadas;
      });
    };
    const auto suyo = [&] {
      return enHijo([&](Medida&) { return importarPlano(fuente, tipo, basePlana, defClientes, defContactos); });
    };
    if (kSoloNuestro) {
      const Medida m = kSoloPlano ? suyo() : nuestro();
      if (m.filas != kFilas) state.SkipWithError("not every row was imported");
      state.SetIterationTime(m.pared);
      state.counters["layer_ms"] = m.pared * 1000;
      state.counters["layer_peak_mb"] = m.picoMb;
      state.counters["max_gap_ms"] = m.huecoMs;
      continue;
    }
    const auto [ours, plain] = ronda(par, nuestro, suyo);
    if (ours.filas != kFilas || plain.filas != kFilas) state.SkipWithError("not every row was imported");
    // The first round's firms compared, untimed: both sides did the same work.
    if (cpuOurs.empty() && huella(rutaNuestraHost) != huella(basePlana))
      state.SkipWithError("the two sides left different firms");
    par.anotar(ours.pared, plain.pared);
    state.SetIterationTime(ours.pared);
    cpuOurs.push_back(ours.cpu + ours.hijosCpu);
    cpuPlain.push_back(plain.cpu);
    picoOurs.push_back(ours.picoMb);
    picoPlain.push_back(plain.picoMb);
    lector.push_back(ours.hijosPicoMb);
    lectorPropia.push_back(ours.hijosPropiaMb);
    conBibliotecas.push_back(ours.picoMb - ours.hijosPropiaMb + ours.hijosPicoMb);
    lectorPss.push_back(ours.hijosPssMb);
    pssOurs.push_back(ours.arbolPssMb);
    pssPlain.push_back(plain.arbolPssMb);
    rssOurs.push_back(ours.arbolRssMb);
    rssPlain.push_back(plain.arbolRssMb);
    mayorHueco = std::max(mayorHueco, ours.huecoMs);
  }
  if (kSoloNuestro) return;
  using benchdatos::Pareja;
  par.informar(state, "layer_ms");
  state.counters["layer_cpu_ms"] = Pareja::mediana(cpuOurs) * 1000;
  state.counters["sqlite_cpu_ms"] = Pareja::mediana(cpuPlain) * 1000;
  state.counters["layer_peak_mb"] = Pareja::mediana(picoOurs);
  state.counters["sqlite_peak_mb"] = Pareja::mediana(picoPlain);
  state.counters["mem_ratio"] =
      Pareja::mediana(picoPlain) > 0 ? Pareja::mediana(picoOurs) / Pareja::mediana(picoPlain) : 0;
  state.counters["reader_peak_mb"] = Pareja::mediana(lector);
  state.counters["reader_own_mb"] = Pareja::mediana(lectorPropia);
  // The same with the helper's whole resident peak, its libraries' pages too.
  state.counters["layer_peak_with_reader_libs_mb"] = Pareja::mediana(conBibliotecas);
  // The process tree's memory, both sides sampled alike (MuestreoArbol): the
  // sum of the proportional sets, the measure of what the tree takes of the
  // machine's memory, and beside it the sum of the resident sets, which
  // counts the pages the helper shares with the program twice.
  conExtremos(state, "layer_tree_pss_mb", pssOurs);
  conExtremos(state, "sqlite_tree_pss_mb", pssPlain);
  conExtremos(state, "layer_tree_rss_mb", rssOurs);
  conExtremos(state, "sqlite_tree_rss_mb", rssPlain);
  state.counters["tree_pss_ratio"] =
      Pareja::mediana(pssPlain) > 0 ? Pareja::mediana(pssOurs) / Pareja::mediana(pssPlain) : 0;
  state.counters["tree_rss_ratio"] =
      Pareja::mediana(rssPlain) > 0 ? Pareja::mediana(rssOurs) / Pareja::mediana(rssPlain) : 0;
  state.counters["reader_pss_mb"] = Pareja::mediana(lectorPss);
  state.counters["max_gap_ms"] = mayorHueco;
  state.counters["clients"] = benchdatos::ClientesFirma();
}

// The reading alone: every row and value of the SQLite source, through our
// reader (the helper process and its pipe) against the plain side's one
// statement, each in a child of its own, alternated. Wall time (the
// helper's processor time is another process's: layer_reader_cpu_ms).
void BM_LeerSqlite(benchmark::State& state) {
  const QString fuente = rutaFuente("db");
  benchdatos::Pareja par;
  std::vector<double> lector;
  const auto nuestro = [&] {
    return enHijo([&](Medida&) {
      auto origen = importacion::AbrirOrigen(fuente, importacion::TipoOrigen::Access);
      auto filas = origen->filas(QStringLiteral("Clientes"));
      const int n = int(filas->columnas().size());
      long leidas = 0;
      qsizetype caracteres = 0;
      while (filas->siguiente()) {
        for (int i = 0; i < n; ++i) caracteres += filas->valor(i).text().size();
        ++leidas;
      }
      benchmark::DoNotOptimize(caracteres);
      return leidas;
    });
  };
  const auto suyo = [&] {
    return enHijo([&](Medida&) {
      TablaPlana t(fuente, "Clientes");
      long leidas = 0;
      qsizetype caracteres = 0;
      while (t.siguiente()) {
        for (int i = 0; i < 5; ++i) caracteres += QString::fromUtf8(t.texto(i)).size();
        ++leidas;
      }
      benchmark::DoNotOptimize(caracteres);
      return leidas;
    });
  };
  for (auto _ : state) {
    const auto [ours, plain] = ronda(par, nuestro, suyo);
    if (ours.filas != kFilas || plain.filas != kFilas) state.SkipWithError("not every row was read");
    par.anotar(ours.pared, plain.pared);
    state.SetIterationTime(ours.pared);
    lector.push_back(ours.hijosCpu);
  }
  par.informar(state, "layer_ms");
  state.counters["layer_reader_cpu_ms"] = benchdatos::Pareja::mediana(lector) * 1000;
}

void BM_ImportarXlsx(benchmark::State& state) {
  importacionPar(state, rutaFuente("xlsx"), importacion::TipoOrigen::Excel);
}
void BM_ImportarSqlite(benchmark::State& state) {
  importacionPar(state, rutaFuente("db"), importacion::TipoOrigen::Access);
}

}  // namespace

BENCHMARK(BM_ImportarXlsx)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSoloNuestro ? 1 : 5);
BENCHMARK(BM_ImportarSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(kSoloNuestro ? 1 : 5);
BENCHMARK(BM_LeerSqlite)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) { return benchdatos::EjecutarSobreFirma(argc, argv, construir); }
