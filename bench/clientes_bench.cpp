// Choosing a client on the large firm (bench/firmagrande.h): the keystrokes
// of a company search and a switch between two branches, through the client
// side, against the same queries in plain SQLite filling the same widgets,
// in the same run.
//
// The keystrokes and the card-only switch run on a window holding the main
// window's client controls (tests/clients/ventana_prueba.h); the record side
// (sector tree, activity tree) is not in it, and the plain side does not do
// it either. The whole switch (BM_ClientSwitchWholeChain) runs on the real
// main window, started as the program starts, against the plain side of
// bench/plano_cliente.h filling the same panes.
#include "bench/firmagrande.h"
#include "bench/inicio_programa.h"
#include "bench/plano_cliente.h"
#include "bench/tiempo.h"
#include "clients/fichacliente.h"
#include "clients/ladoclientes.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfil.h"
#include "foundation/perfilfichero.h"
#include "foundation/windowtable.h"
#include "mainwindow/vprincipal.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/testing/driver.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "resources/imagelists.h"
#include "tests/clients/ventana_prueba.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <sys/resource.h>
#include <functional>
#include <utility>

namespace {

using benchdatos::PanelesPlanos;
using benchdatos::segundos;

QString g_host;  // host folder of the firm

// The firm opened as the program opens it, with the client side's window.
struct Firma {
  Firma() {
    foundation::AppState& s = foundation::app();
    s.RutaBase = benchdatos::RutaUnidad(g_host + QStringLiteral("/Clientes.mdb"));
    s.ConfigInicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
    foundation::CargarPerfil(benchdatos::RutaUnidad(g_host) + QLatin1Char('\\'));
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    s.PreferenciasBase.DelegacionDefecto = QStringLiteral("Central");
    for (int n = 0; n < foundation::kFieldSlots; ++n)
      if (foundation::LeerDato(s.Perfil.DefCampos(n), 6) == QLatin1String("1")) v.C_.setTag(s.Perfil.DefCampos(n));
    s.RsClientes = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM Clientes;"));
    v.Show();
  }
  ~Firma() { foundation::app().BaseDatos.Close(); }
  foundation::ScopedAppState estado;
  pruebas::VentanaClientes v;
};


// A company with two branches, for the switch.
QString empresaConDosDelegaciones() {
  db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
      QStringLiteral("SELECT * FROM Clientes WHERE Delegacion = 'Norte'"), db::dbOpenSnapshot);
  return rs["Empresa"].Value().text();
}

// The company search as a user types it, on the real main window started as
// the program starts (its own copy in $VELNARIS_BENCH_DIR/tecleo): each
// keystroke's search (BCliente) runs the whole chain (the prefix range of
// the company index, the list, the branch listing's exact query, the card,
// the overview tree, the activity tree over the 17 tab tables, the sector
// tree). The plain side does the same reads on SQLite with plain Qt
// widgets: the companies of the prefix range (the same index) each once
// into a QComboBox, the company's branches into another, and the client
// shown by plano_cliente in panes of the same size. Wall time.
//   - keystrokes: "Empresa 0" ... "Empresa 044444", narrowing to one company;
//   - broad letters: "E", "Em", "Emp", each matching every client (the list
//     shows its first kPrimerasEntradas companies; before it was filled
//     only as far as it shows, its first 69,000);
//   - two branches: the whole name of a company with two branches, landing
//     on it.
// The texts are chosen once the program is started.
void tecleo(benchmark::State& state, const std::function<QStringList()>& textos);

void BM_PrefixSearchKeystrokes(benchmark::State& state) {
  tecleo(state, [] {
    const QString nombre = QString::fromLatin1(benchdatos::kEmpresaElegida);
    QStringList prefijos;
    for (int n = int(nombre.indexOf(QLatin1Char(' '))) + 2; n <= nombre.size(); ++n) prefijos << nombre.left(n);
    return prefijos;
  });
}

void BM_PrefixSearchBroadLetters(benchmark::State& state) {
  tecleo(state, [] { return QStringList{QStringLiteral("E"), QStringLiteral("Em"), QStringLiteral("Emp")}; });
}

void BM_SearchLandsOnTwoBranches(benchmark::State& state) {
  tecleo(state, [] { return QStringList{empresaConDosDelegaciones()}; });
}

// Switching between the two branches of one company on the window of the
// client controls: the branch box's chain (the row found in the company's
// set, the card filled); the plain side reads the row by its id, as the set
// holds them, and fills the card dressed the same way.
void BM_BranchSwitch(benchmark::State& state) {
  Firma f;
  const QString empresa = empresaConDosDelegaciones();
  f.v.C_.setText(empresa);
  f.v.lado.BCliente();
  if (f.v.C2.ListCount() != 2) state.SkipWithError("no company with two branches");
  int actual = f.v.C2.ListIndex();
  auto nuestro = [&] {
    for (int i = 0; i < 10; ++i) {
      actual = 1 - actual;
      f.v.C2.setListIndex(actual);
    }
  };
  // The card as the client side dresses it (fonts, colours, fitted
  // heights), in a plain table of the same size.
  benchdatos::ConexionPlana conexion(g_host + QStringLiteral("/Clientes.mdb"));
  benchdatos::ClientePlano cliente(conexion, foundation::app().Perfil, foundation::app().Preferencias.Historicos);
  QList<qint64> filas;
  conexion.paso("SELECT rowid FROM Clientes WHERE Empresa = ?1 ORDER BY Delegacion", {empresa},
                [&](sqlite3_stmt* st) { filas << sqlite3_column_int64(st, 0); });
  QWidget otra;
  QTableWidget G1(&otra);
  otra.resize(f.v.widget()->size());
  G1.setGeometry(QRect(f.v.G1.widget()->mapTo(f.v.G1.widget()->window(), QPoint(0, 0)), f.v.G1.widget()->size()));
  benchdatos::PrepararFichaPlana(G1);
  otra.show();
  const auto ficha = [&](qint64 fila) {
    conexion.paso("SELECT * FROM Clientes WHERE rowid = ?1", {QVariant(fila)},
                  [&](sqlite3_stmt* st) { cliente.Ficha(G1, st); });
  };
  auto suyo = [&] {
    for (int i = 0; i < 10; ++i) ficha(filas.value((actual + 1 + i) % 2));
  };
  nuestro();
  suyo();
  // C2 is sorted as the ids are listed here: both sides show the same card.
  for (int i = 0; i < 2; ++i) {
    f.v.C2.setListIndex(i);
    ficha(filas.value(i));
    if (!benchdatos::MismasVistas(benchdatos::VistaFicha(f.v.G1), benchdatos::VistaFicha(G1)))
      state.SkipWithError("the two cards differ");
  }
  actual = 1;
  benchdatos::medirPar(state, nuestro, suyo, "switch_ms", 10);
}

void tecleo(benchmark::State& state, const std::function<QStringList()>& textos) {
  const QString base = benchdatos::PrepararPrograma(QStringLiteral("tecleo"));
  benchdatos::InicioPrograma inicio(QStringLiteral("tecleo"));
  mainwindow::VPrincipal& v = inicio.Arrancar();
  const QStringList prefijos = textos();
  auto nuestro = [&] {
    for (const QString& p : prefijos) {
      v.C().setText(p);
      foundation::windowTable().BCliente();
      QApplication::processEvents();
    }
  };

  benchdatos::ConexionPlana conexion(files::toHost(base));
  benchdatos::ClientePlano cliente(conexion, foundation::app().Perfil, foundation::app().Preferencias.Historicos);
  PanelesPlanos planos(v);
  QComboBox C(&planos.form);
  QComboBox& C2 = planos.C2;
  C.setGeometry(v.C().widget()->geometry());
  const QString defecto = foundation::app().PreferenciasBase.DelegacionDefecto;
  QStringList lEmpresa;
  auto buscarPlano = [&](const QString& p) {
    const db::PrefixRange r = db::CollationPrefixRange(p);
    // The first entries the list shows, as ours reads them: the statement
    // stepped until the entry after them, or its end.
    QStringList empresas;
    {
      sqlite3_stmt* st = nullptr;
      sqlite3_prepare_v2(conexion.h,
                         "SELECT Empresa FROM Clientes WHERE Empresa >= ?1 AND Empresa < ?2 AND Empresa LIKE ?3 "
                         "ORDER BY Empresa",
                         -1, &st, nullptr);
      const QByteArray desde = r.from.toUtf8(), hasta = r.to.toUtf8(), patron = (p + QLatin1Char('*')).toUtf8();
      sqlite3_bind_text(st, 1, desde.constData(), int(desde.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 2, hasta.constData(), int(hasta.size()), SQLITE_STATIC);
      sqlite3_bind_text(st, 3, patron.constData(), int(patron.size()), SQLITE_STATIC);
      while (sqlite3_step(st) == SQLITE_ROW) {
        const QString e = benchdatos::textoColumna(st, 0);
        if (!empresas.isEmpty() && empresas.constLast() == e) continue;
        if (empresas.size() >= clients::kPrimerasEntradas) break;
        empresas << e;
      }
      sqlite3_finalize(st);
    }
    C.clear();
    C.addItems(empresas);
    lEmpresa = empresas;
    if (empresas.isEmpty()) return;
    C.setCurrentIndex(0);
    QStringList delegaciones;
    QList<qint64> filas;
    conexion.paso("SELECT rowid, Delegacion FROM Clientes WHERE Empresa = ?1 ORDER BY Delegacion",
                  {empresas.first()}, [&](sqlite3_stmt* st) {
                    filas << sqlite3_column_int64(st, 0);
                    delegaciones << benchdatos::textoColumna(st, 1);
                  });
    C2.clear();
    C2.addItems(delegaciones);
    const int elegida = std::max(0, int(delegaciones.indexOf(v.C2.Text().isEmpty() ? defecto : v.C2.Text())));
    C2.setCurrentIndex(elegida);
    C2.setEnabled(delegaciones.size() > 1);
    cliente.Mostrar(planos.paneles, filas.value(elegida));
  };
  auto suyo = [&] {
    for (const QString& p : prefijos) {
      buscarPlano(p);
      QApplication::processEvents();
    }
  };

  // The same warm-up on both sides; then, keystroke by keystroke, both
  // must list the same companies and show the same client.
  nuestro();
  suyo();
  for (const QString& p : prefijos) {
    v.C().setText(p);
    foundation::windowTable().BCliente();
    buscarPlano(p);
    QStringList nuestras;
    for (int i = 0; i < v.LEmpresa().ListCount(); ++i) nuestras << v.LEmpresa().List(i);
    if (nuestras != lEmpresa || !benchdatos::MismosPaneles(benchdatos::PanelesDe(v), planos.paneles)) {
      state.SkipWithError(QStringLiteral("%1: ours lists %2, plain %3, or the panes differ")
                              .arg(p)
                              .arg(nuestras.size())
                              .arg(lEmpresa.size())
                              .toStdString()
                              .c_str());
      return;
    }
  }
  state.counters["companies_first"] = v.LEmpresa().ListCount();
  state.counters["branches_last"] = v.C2.ListCount();
  benchdatos::Pareja par;
  for (auto _ : state) par.rondaDePared(state, nuestro, suyo);
  par.informar(state, "keystroke_ms", int(prefijos.size()));
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["maxrss_mb"] = double(uso.ru_maxrss) / 1024;
}

// Scrolling the list of the broad first letter ("E", every client) to its
// end, 69,000 companies, on the real main window: the search itself is not
// timed; then each step the list asks for (as many entries again as it
// holds, at least 400, at most kMasEntradasPaso) until nothing follows. Ours opens the names' set again
// at each step and goes on after the last row read; the plain side keeps one
// statement open over the index range and steps it on, the same entries
// into a QComboBox in the same steps. Wall time.
void BM_ScrollBroadListToItsEnd(benchmark::State& state) {
  benchdatos::PrepararPrograma(QStringLiteral("tecleo"));
  benchdatos::InicioPrograma inicio(QStringLiteral("tecleo"));
  mainwindow::VPrincipal& v = inicio.Arrancar();
  const QString base = foundation::app().RutaBase;
  benchdatos::ConexionPlana conexion(files::toHost(base));
  QComboBox C;
  const QString letra = QStringLiteral("E");
  auto buscar = [&] {
    v.C().setText(letra);
    foundation::windowTable().BCliente();
  };
  auto nuestro = [&] {
    while (v.C().MoreEntries) {
      const std::function<void()> mas = v.C().MoreEntries;
      mas();
    }
  };
  sqlite3_stmt* st = nullptr;
  QByteArray desde, hasta, patron;
  QString ultima;
  bool fin = false;
  // The first entries, as the search shows them.
  auto buscarPlano = [&] {
    const db::PrefixRange r = db::CollationPrefixRange(letra);
    desde = r.from.toUtf8();
    hasta = r.to.toUtf8();
    patron = (letra + QLatin1Char('*')).toUtf8();
    if (st) sqlite3_finalize(st);
    sqlite3_prepare_v2(conexion.h,
                       "SELECT Empresa FROM Clientes WHERE Empresa >= ?1 AND Empresa < ?2 AND Empresa LIKE ?3 "
                       "ORDER BY Empresa",
                       -1, &st, nullptr);
    sqlite3_bind_text(st, 1, desde.constData(), int(desde.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 2, hasta.constData(), int(hasta.size()), SQLITE_STATIC);
    sqlite3_bind_text(st, 3, patron.constData(), int(patron.size()), SQLITE_STATIC);
    C.clear();
    ultima.clear();
    fin = false;
  };
  // Up to n more entries; the row after them stays in the statement.
  QString pendiente;
  auto leerPlano = [&](int n) {
    QStringList empresas;
    if (!pendiente.isEmpty()) {
      empresas << pendiente;
      ultima = pendiente;
      pendiente.clear();
    }
    while (C.count() + empresas.size() < clients::kMaxEntradasBusqueda) {
      if (sqlite3_step(st) != SQLITE_ROW) {
        fin = true;
        break;
      }
      const QString e = benchdatos::textoColumna(st, 0);
      if ((!empresas.isEmpty() || C.count() > 0) && e == ultima) continue;
      if (empresas.size() >= n) {
        pendiente = e;
        break;
      }
      empresas << e;
      ultima = e;
    }
    if (C.count() + empresas.size() >= clients::kMaxEntradasBusqueda) fin = true;
    C.addItems(empresas);
  };
  auto suyo = [&] {
    while (!fin) leerPlano(std::clamp(C.count(), 4 * clients::kPrimerasEntradas, clients::kMasEntradasPaso));
  };
  auto preparar = [&] {
    buscar();
    buscarPlano();
    leerPlano(clients::kPrimerasEntradas);
  };
  preparar();
  nuestro();
  suyo();
  if (v.LEmpresa().ListCount() != C.count() || v.C().List(C.count() - 1) != C.itemText(C.count() - 1)) {
    state.SkipWithError(QStringLiteral("ours lists %1, plain %2").arg(v.LEmpresa().ListCount()).arg(C.count()).toStdString().c_str());
    sqlite3_finalize(st);
    return;
  }
  state.counters["entries"] = C.count();
  benchdatos::Pareja par;
  for (auto _ : state) {
    preparar();
    par.rondaDePared(state, nuestro, suyo);
  }
  sqlite3_finalize(st);
  par.informar(state, "scroll_ms");
}

// The whole switch between the two branches of one company on the real
// main window: C2's selection runs the chain (the row found in the
// company's set, the card, the overview tree, the activity tree over every
// tab table, the sector tree). The plain side reads the branch's row by its
// id and shows it in the same panes with the same queries.
void BM_ClientSwitchWholeChain(benchmark::State& state) {
  const QString base = benchdatos::PrepararPrograma(QStringLiteral("cadena"));
  benchdatos::InicioPrograma inicio(QStringLiteral("cadena"));
  mainwindow::VPrincipal& v = inicio.Arrancar();
  const QString empresa = empresaConDosDelegaciones();
  v.C().setText(empresa);
  foundation::windowTable().BCliente();
  if (v.C2.ListCount() != 2) state.SkipWithError("no company with two branches");
  int actual = v.C2.ListIndex();
  auto nuestro = [&] {
    for (int i = 0; i < 10; ++i) {
      actual = 1 - actual;
      v.C2.setListIndex(actual);
    }
  };

  // SQLite's default page cache, which the program's connection keeps too.
  benchdatos::ConexionPlana conexion(files::toHost(base));
  benchdatos::ClientePlano cliente(conexion, foundation::app().Perfil, foundation::app().Preferencias.Historicos);
  PanelesPlanos planos(v);
  QList<qint64> filas;
  conexion.paso("SELECT rowid FROM Clientes WHERE Empresa LIKE ?1 ORDER BY Delegacion", {empresa},
                [&](sqlite3_stmt* st) { filas << sqlite3_column_int64(st, 0); });
  // C2 lists the branches sorted, as the rows are read here.
  auto suyo = [&] {
    for (int i = 0; i < 10; ++i) cliente.Mostrar(planos.paneles, filas.value((actual + 1 + i) % 2));
  };

  // The same warm-up on both sides: one untimed round each; then both
  // must show the same, branch by branch.
  nuestro();
  suyo();
  if (!planos.MismosQueLaVentana(v, cliente, filas)) {
    state.SkipWithError("the two sides show different panes");
    return;
  }
  actual = 1;
  state.counters["tree_nodes"] = v.Tree.Count() + v.T1.Count() + v.T2.Count();
  benchdatos::medirPar(state, nuestro, suyo, "switch_ms", 10);
}

}  // namespace

BENCHMARK(BM_ClientSwitchWholeChain)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_PrefixSearchKeystrokes)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_PrefixSearchBroadLetters)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ScrollBroadListToItsEnd)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_SearchLandsOnTwoBranches)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);
BENCHMARK(BM_BranchSwitch)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  return benchdatos::EjecutarComoElPrograma(argc, argv, [] { g_host = benchdatos::FirmaGrande(); });
}
