// The record editor on the large firm: opening ERegistros on one entry of a
// 19-column tab that holds 100,000 entries of the chosen client, and saving
// it after one value was changed, against the same read and the same write
// in plain SQLite with a plain QTableWidget filled with the same captions
// and values, in the same run.
//
// The tab is the firm's first (PresupuestosOf) on its own copy of the firm
// in $VELNARIS_BENCH_DIR/eregistros, with 15 text columns added to its 4 and
// 99,000 entries added to the chosen client's 1,000 (random dates and
// texts), so the client has 100,000 among the firm's 1,099,000 tab rows. The
// entry opened is one in the middle of the client's, by its identity, as
// the record grid opens it.
//
// Ours: the editor loaded and shown (its grid of 19 rows built from the
// profile and the entry), then, for the save, one text cell changed and
// "Aceptar" (every value read and checked, the entry written in one
// transaction, the window closed). Plain: SELECT * of the entry by rowid, a
// 19-row QTableWidget filled with caption and value (dates in the same
// form, the documents cell its picture) and shown; for the save, the same
// cell changed to a text of its own, an UPDATE of the 19 columns by rowid in
// one transaction and the window closed. Both sides time the same: the
// window's closing is its hiding, and each side's window object is let go
// after the timed part (the editor's when the round ends, the plain table's
// in cerrar). Wall time, with each side's thread processor time in the
// counters.
#include "bench/firmagrande.h"
#include "bench/tiempo.h"
#include "designer/eregistros.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "platform/base/date.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/picture.h"
#include "resources/imagelists.h"

#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QHeaderView>
#include <QTableWidget>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <cstdio>
#include <functional>
#include <memory>

namespace {

constexpr int kColumnas = 19;
constexpr int kAnadidas = 15;  // the tab's own columns are Fecha, Concepto, Presentado, Fichero
constexpr int kEntradas = 100000;
QString g_carpeta;

QString nombreAnadida(int i) { return QStringLiteral("C%1").arg(i + 5, 2, 10, QLatin1Char('0')); }

sqlite3* abrirPlano(const QString& base) {
  sqlite3* h = nullptr;
  sqlite3_open_v2(files::toHost(base).toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  return h;
}

// The copy with the wider, fuller tab; answers the entry to open.
qint64 prepararBase(const QString& base) {
  db::Database bd = db::OpenDatabase(base);
  db::TableDef t = bd.TableDefs()[QString::fromLatin1(benchdatos::kApartadoElegido)];
  for (int i = 0; i < kAnadidas; ++i) t.Fields().Append(t.CreateField(nombreAnadida(i), db::dbText));
  bd.Close();

  sqlite3* h = abrirPlano(base);
  sqlite3_exec(h, "BEGIN", nullptr, nullptr, nullptr);
  QString columnas, valores, sets;
  for (int i = 0; i < kAnadidas; ++i) {
    const QString n = QLatin1Char('[') + nombreAnadida(i) + QLatin1Char(']');
    const QString v = QStringLiteral("printf('") + nombreAnadida(i) + QStringLiteral(" %09d', abs(random()) % 1000000000)");
    columnas += QStringLiteral(", ") + n;
    valores += QStringLiteral(", ") + v;
    sets += (i ? QStringLiteral(", ") : QString()) + n + QStringLiteral(" = ") + v;
  }
  const QString tabla = QString::fromLatin1(benchdatos::kApartadoElegido);
  auto ejecutar = [&](const QString& sql, int veces) {
    sqlite3_stmt* st = nullptr;
    sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr);
    for (int i = 0; i < veces; ++i) {
      sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
      sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
      if (sqlite3_step(st) != SQLITE_DONE) std::fprintf(stderr, "filling the tab: %s\n", sqlite3_errmsg(h));
      sqlite3_reset(st);
    }
    sqlite3_finalize(st);
  };
  ejecutar(QStringLiteral("UPDATE %1 SET %2 WHERE Empresa = ?1 AND Delegacion = ?2").arg(tabla, sets), 1);
  ejecutar(QStringLiteral("INSERT INTO %1 (Empresa, Delegacion, Fecha, Concepto, Presentado, Fichero%2) VALUES (?1, ?2, "
                          "40000 + abs(random()) % 9000 + (abs(random()) % 86400) / 86400.0, printf('Concepto %%d', "
                          "abs(random()) % 1000000), 'No', '?'%3)")
               .arg(tabla, columnas, valores),
           kEntradas - benchdatos::FilasElegida());
  sqlite3_exec(h, "COMMIT", nullptr, nullptr, nullptr);
  // The entry in the middle of the client's, by rowid.
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h,
                     QStringLiteral("SELECT rowid FROM %1 WHERE Empresa = ?1 AND Delegacion = ?2 ORDER BY rowid LIMIT 1 "
                                    "OFFSET %2")
                         .arg(tabla)
                         .arg(kEntradas / 2)
                         .toUtf8()
                         .constData(),
                     -1, &st, nullptr);
  sqlite3_bind_text(st, 1, benchdatos::kEmpresaElegida, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, benchdatos::kDelegacionElegida, -1, SQLITE_STATIC);
  const qint64 clave = sqlite3_step(st) == SQLITE_ROW ? sqlite3_column_int64(st, 0) : -1;
  sqlite3_finalize(st);
  sqlite3_close(h);
  return clave;
}

// The shared state of a running program on that copy: the profile with the
// tab's 19 columns, the chosen client current, no calendar.
void prepararEstado(const QString& base) {
  foundation::AppState& s = foundation::app();
  files::readRecordFile(benchdatos::RutaUnidad(g_carpeta + QStringLiteral("/PerfilReal.pfl")), s.Perfil);
  foundation::Perfil& p = s.Perfil;
  p.DefApartados(0, 0) = foundation::CambiarDato(p.DefApartados(0, 0), 3, QString::number(kColumnas));
  for (int i = 0; i < kAnadidas; ++i) {
    const int c = 4 + i;
    p.TipoColumnas(0, 0, c) = foundation::tipo_columna::Texto;
    p.NombreColumnas(0, 0, c) = nombreAnadida(i) + QLatin1Char(',') + nombreAnadida(i);
    p.DefColumnas(0, 0, c) = QStringLiteral("1,0,1200");
    p.ParamColumnas(0, 0, c) = QStringLiteral("3,?,?");
  }
  s.RutaBase = base;
  s.CarpetaBase = base.left(base.lastIndexOf(QLatin1Char('\\')) + 1);
  s.CarpetaDocumentos = s.CarpetaBase + QStringLiteral("Clientes Documentos");
  s.BaseDatos = db::OpenDatabase(base);
  s.RsClientes = s.BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?"), db::dbOpenDynaset,
      {QString::fromLatin1(benchdatos::kEmpresaElegida), QString::fromLatin1(benchdatos::kDelegacionElegida)});
  s.GestorActual.Nombre = QStringLiteral("Ana");
  s.Preferencias.AcOutlook = 0;
  s.SectorActual = 0;
  s.ApartadoActual = 0;
}

// The plain side: one window with a QTableWidget of caption and value.
class Plano {
public:
  Plano(sqlite3* h, qint64 clave) : h_(h), clave_(clave) {
    const foundation::Perfil& p = foundation::app().Perfil;
    QStringList nombres;
    for (int c = 0; c < kColumnas; ++c) {
      campos_ << foundation::LeerDato(p.NombreColumnas(0, 0, c), 2);
      titulos_ << foundation::LeerDato(p.NombreColumnas(0, 0, c), 1) + QStringLiteral(" :");
      tipos_ << p.TipoColumnas(0, 0, c);
      nombres << QLatin1Char('[') + campos_.last() + QLatin1Char(']');
    }
    const QString tabla = QString::fromLatin1(benchdatos::kApartadoElegido);
    sqlite3_prepare_v2(h_, QStringLiteral("SELECT %1 FROM %2 WHERE rowid = ?").arg(nombres.join(QStringLiteral(", ")), tabla).toUtf8().constData(),
                       -1, &leer_, nullptr);
    sqlite3_prepare_v2(h_,
                       QStringLiteral("UPDATE %1 SET %2 = ? WHERE rowid = ?")
                           .arg(tabla, nombres.join(QStringLiteral(" = ?, ")))
                           .toUtf8()
                           .constData(),
                       -1, &escribir_, nullptr);
    sinDocumento_ = QIcon(pictures::picture(QStringLiteral("VPrincipal.IIcon"), 2).pixmap());
  }
  ~Plano() {
    sqlite3_finalize(leer_);
    sqlite3_finalize(escribir_);
  }

  void abrir() {
    tabla_ = std::make_unique<QTableWidget>(kColumnas, 2);
    tabla_->resize(600, 700);
    tabla_->horizontalHeader()->hide();
    tabla_->verticalHeader()->hide();
    sqlite3_bind_int64(leer_, 1, clave_);
    if (sqlite3_step(leer_) == SQLITE_ROW) {
      for (int c = 0; c < kColumnas; ++c) {
        auto* titulo = new QTableWidgetItem(titulos_[c]);
        QFont f = titulo->font();
        f.setBold(true);
        titulo->setFont(f);
        tabla_->setItem(c, 0, titulo);
        auto* valor = new QTableWidgetItem;
        if (tipos_[c] == foundation::tipo_columna::Fecha)
          valor->setText(base::Date(sqlite3_column_double(leer_, c)).general());
        else if (tipos_[c] == foundation::tipo_columna::Documentos)
          valor->setIcon(sinDocumento_);
        else
          valor->setText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(leer_, c)),
                                           sqlite3_column_bytes(leer_, c)));
        tabla_->setItem(c, 1, valor);
      }
    }
    sqlite3_reset(leer_);
    tabla_->show();
    QApplication::processEvents();
  }

  void guardar(const QString& nuevo, int fila) {
    tabla_->item(fila, 1)->setText(nuevo);
    sqlite3_exec(h_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr);
    QList<QByteArray> textos;
    for (int c = 0; c < kColumnas; ++c) {
      if (tipos_[c] == foundation::tipo_columna::Fecha) {
        base::Date d;
        base::parseDate(tabla_->item(c, 1)->text(), d);
        sqlite3_bind_double(escribir_, c + 1, d.serial());
      } else if (tipos_[c] == foundation::tipo_columna::Documentos) {
        sqlite3_bind_text(escribir_, c + 1, "?", -1, SQLITE_STATIC);
      } else {
        textos << tabla_->item(c, 1)->text().toUtf8();
        sqlite3_bind_text(escribir_, c + 1, textos.last().constData(), -1, SQLITE_STATIC);
      }
    }
    sqlite3_bind_int64(escribir_, kColumnas + 1, clave_);
    if (sqlite3_step(escribir_) != SQLITE_DONE || sqlite3_changes(h_) != 1)
      std::fprintf(stderr, "plain save: %s\n", sqlite3_errmsg(h_));
    sqlite3_reset(escribir_);
    if (sqlite3_exec(h_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) {
      std::fprintf(stderr, "plain save: %s\n", sqlite3_errmsg(h_));
      sqlite3_exec(h_, "ROLLBACK", nullptr, nullptr, nullptr);
    }
    // The window closes as the editor's does when it has saved: hidden, its
    // widgets kept until their owner lets them go (cerrar, untimed on both
    // sides).
    tabla_->hide();
    QApplication::processEvents();
  }

  void cerrar() { tabla_.reset(); }

  QString valor(int fila) const { return tabla_ ? tabla_->item(fila, 1)->text() : QString(); }

private:
  sqlite3* h_;
  qint64 clave_;
  sqlite3_stmt *leer_ = nullptr, *escribir_ = nullptr;
  QStringList campos_, titulos_;
  QList<quint8> tipos_;
  QIcon sinDocumento_;
  std::unique_ptr<QTableWidget> tabla_;
};

struct Preparado {
  QString base;
  qint64 clave = -1;
};

Preparado& preparado() {
  static Preparado p = [] {
    Preparado r;
    r.base = benchdatos::CopiarFirmaGrande(g_carpeta);
    r.clave = prepararBase(r.base);
    return r;
  }();
  return p;
}

std::unique_ptr<designer::ERegistros> abrirNuestro(qint64 clave) {
  auto f = std::make_unique<designer::ERegistros>();
  f->apertura.clave = clave;
  f->apertura.nivel = 2;
  f->Show();
  QApplication::processEvents();
  return f;
}

// The row of the editor's grid and of the plain table that holds column C10.
constexpr int kFilaCambiada = 9;

// The file's change counter (its header's bytes 24 to 27), which the engine
// raises with every commit that wrote a page. The engine leaves a page alone
// when a row is rewritten with the bytes it holds, and then commits without
// a sync: a save round that wrote nothing would time no disk at all.
quint32 contadorDeCambios(const QString& base) {
  QFile f(files::toHost(base));
  if (!f.open(QIODevice::ReadOnly) || !f.seek(24)) return 0;
  const QByteArray b = f.read(4);
  if (b.size() != 4) return 0;
  return quint32(quint8(b[0])) << 24 | quint32(quint8(b[1])) << 16 | quint32(quint8(b[2])) << 8 | quint8(b[3]);
}

// A text for one save that no earlier save wrote: the benchmark runs its
// function several times on the same copy, so a count that starts again
// with each run would write the values of the run before.
QString textoNuevo(const char* lado) {
  static const qint64 proceso = QDateTime::currentMSecsSinceEpoch();
  static int cuenta = 0;
  return QStringLiteral("%1 %2 %3").arg(QLatin1String(lado)).arg(proceso).arg(++cuenta);
}

void editorPar(benchmark::State& state, bool guardando) {
  const Preparado& pr = preparado();
  if (pr.clave < 0) state.SkipWithError("no entry to open");
  foundation::ScopedAppState estado;
  prepararEstado(pr.base);
  sqlite3* h = abrirPlano(pr.base);
  Plano plano(h, pr.clave);

  // Each side's wall time (what the user waits, the commit's syncs
  // included) and the thread's processor time of the same work.
  struct Tiempo {
    double pared = 0, hilo = 0;
  };
  auto medir = [](const std::function<void()>& trabajo) {
    const double hilo = benchdatos::segundosDeHilo();
    Tiempo t;
    t.pared = benchdatos::segundosDePared(trabajo);
    t.hilo = benchdatos::segundosDeHilo() - hilo;
    return t;
  };

  // A save round: the same cell changed on each side to a text the entry
  // has never held (each side's own), so both really write the row and
  // sync it; each save is checked to have moved the file's change counter.
  auto escribio = [&](quint32 antes, const char* lado) {
    if (contadorDeCambios(pr.base) == antes) {
      std::fprintf(stderr, "%s save wrote nothing\n", lado);
      state.SkipWithError("a save wrote nothing");
    }
  };
  auto guardarNuestro = [&] {
    auto f = abrirNuestro(pr.clave);
    f->Dat.setTextMatrix(kFilaCambiada, designer::kColValor, textoNuevo("Nuestro"));
    const quint32 antes = contadorDeCambios(pr.base);
    const Tiempo t = medir([&] {
      f->BAceptar_Click();
      QApplication::processEvents();
    });
    if (f->Visible()) state.SkipWithError("the editor did not save");
    escribio(antes, "our");
    return t;
  };
  auto guardarPlano = [&] {
    plano.abrir();
    const QString nuevo = textoNuevo("Plano");
    const quint32 antes = contadorDeCambios(pr.base);
    const Tiempo t = medir([&] { plano.guardar(nuevo, kFilaCambiada); });
    escribio(antes, "plain");
    plano.cerrar();
    return t;
  };
  auto abrirUno = [&] {
    std::unique_ptr<designer::ERegistros> f;
    const Tiempo t = medir([&] { f = abrirNuestro(pr.clave); });
    f->Unload();
    return t;
  };
  auto abrirPlano = [&] {
    const Tiempo u = medir([&] { plano.abrir(); });
    plano.guardar(plano.valor(kFilaCambiada), kFilaCambiada);
    plano.cerrar();
    return u;
  };
  // The same warm-up on both sides: one untimed round each.
  {
    auto f = abrirNuestro(pr.clave);
    plano.abrir();
    if (f->Dat.Rows() != kColumnas || f->Dat.TextMatrix(kFilaCambiada, designer::kColValor) != plano.valor(kFilaCambiada) ||
        plano.valor(kFilaCambiada).isEmpty())
      state.SkipWithError("the two grids differ");
    f->Unload();
    plano.guardar(plano.valor(kFilaCambiada), kFilaCambiada);
    plano.cerrar();
    if (guardando) {
      guardarNuestro();
      guardarPlano();
    }
  }

  // The sides alternated, the first swapping every round; the wall time's
  // medians are the pair's, the processor time's beside them.
  benchdatos::Pareja par;
  std::vector<double> cpuNuestra, cpuPlana;
  for (auto _ : state) {
    par.ronda(
        state,
        [&] {
          const Tiempo t = guardando ? guardarNuestro() : abrirUno();
          cpuNuestra.push_back(t.hilo);
          return t.pared;
        },
        [&] {
          const Tiempo u = guardando ? guardarPlano() : abrirPlano();
          cpuPlana.push_back(u.hilo);
          return u.pared;
        });
  }
  sqlite3_close(h);
  par.informar(state, "layer_ms");
  const double a = benchdatos::Pareja::mediana(cpuNuestra), b = benchdatos::Pareja::mediana(cpuPlana);
  state.counters["layer_cpu_ms"] = a * 1000;
  state.counters["sqlite_cpu_ms"] = b * 1000;
  state.counters["cpu_ratio"] = b > 0 ? a / b : 0;
}

void BM_OpenEntryOf100000(benchmark::State& state) { editorPar(state, false); }
void BM_SaveEntryOf100000(benchmark::State& state) { editorPar(state, true); }

}  // namespace

BENCHMARK(BM_OpenEntryOf100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_SaveEntryOf100000)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
  g_carpeta = benchdatos::CarpetaBench(QStringLiteral("eregistros"));
  return benchdatos::EjecutarSobreFirma(argc, argv);
}
