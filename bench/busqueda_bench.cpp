// The advanced search on the large firm (bench/firmagrande.h): a search on a
// text field of the client card and one on a text column of a tab's
// records, through the search window, against the same statement in plain
// SQLite filling the same lists, in the same run.
//
// Both sides list the companies found, each once, in company order, into
// the main window's C and LEmpresa (a window holding the client controls,
// tests/clients/ventana_prueba.h); neither side refreshes the branches
// afterwards. The window's side is the whole click on "Buscar": the names
// checked against the schema, the statement built with bound values, run
// and walked on the search's own thread and connection while the window
// gets its turns, the clients' set opened on the ids found, the lists
// filled. Each round also gives the longest stop of the event loop during
// each side (the longest gap between the ticks of a precise 1 ms timer).
#include "bench/firmagrande.h"
#include "bench/plano_cliente.h"
#include "bench/tiempo.h"
#include "clients/fbavanzada.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "platform/db/db.h"
#include "tests/clients/ventana_prueba.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QObject>
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#include <sys/resource.h>

#include <algorithm>
#include <functional>
#include <vector>

namespace {

using benchdatos::segundos;
using foundation::LeerDato;

QString g_host;

// The firm opened as the program opens it, with the client controls.
struct Firma {
  Firma() {
    foundation::AppState& s = foundation::app();
    s.RutaBase = benchdatos::RutaUnidad(g_host + QStringLiteral("/Clientes.mdb"));
    s.ConfigInicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
    foundation::CargarPerfil(benchdatos::RutaUnidad(g_host) + QLatin1Char('\\'));
    s.BaseDatos = db::OpenDatabase(s.RutaBase);
    s.PreferenciasBase.DelegacionDefecto = QStringLiteral("Central");
    for (int n = 0; n < foundation::kFieldSlots; ++n)
      if (LeerDato(s.Perfil.DefCampos(n), 6) == QLatin1String("1")) v.C_.setTag(s.Perfil.DefCampos(n));
    s.RsClientes = s.BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM Clientes;"));
    s.VPrincipal = &v;
    v.Show();
  }
  ~Firma() {
    foundation::app().VPrincipal = nullptr;
    foundation::app().BaseDatos.Close();
  }
  foundation::ScopedAppState estado;
  pruebas::VentanaClientes v;
};

// Picks the entry of a list that carries that item data.
bool elegir(ui::ComboBox& lista, int dato) {
  for (int i = 0; i < lista.ListCount(); ++i)
    if (lista.ItemData(i) == dato) {
      lista.setListIndex(i);
      return true;
    }
  return false;
}

// The plain side: the statement a good engineer writes, stepped, each
// company once into C and LEmpresa.
void listarPlano(benchdatos::ConexionPlana& c, pruebas::VentanaClientes& v, const QByteArray& sql,
                 const QString& patron, const QString& campoListado) {
  QStringList valores, empresas;
  int listado = -1, empresa = -1;
  c.paso(sql, {QVariant(patron)}, [&](sqlite3_stmt* st) {
    if (empresa < 0)
      for (int i = 0; i < sqlite3_column_count(st); ++i) {
        const QString n = QString::fromUtf8(sqlite3_column_name(st, i));
        if (n == QLatin1String("Empresa")) empresa = i;
        if (n == campoListado) listado = i;
      }
    const QString e = benchdatos::textoColumna(st, empresa);
    if (empresas.size() >= 69000 || (!empresas.isEmpty() && empresas.constLast() == e)) return;
    empresas << e;
    valores << benchdatos::textoColumna(st, listado);
  });
  v.C_.Clear();
  v.LEmpresa_.Clear();
  v.C_.AddItems(valores);
  v.LEmpresa_.AddItems(empresas);
  v.C_.setText(v.C_.List(0));
}

// The event loop's turns while a side runs: the ticks of a precise 1 ms
// timer, whose longest gap (from the start of the side to its end) is the
// longest the window went without answering.
class Turnos : public QObject {
public:
  double paradaMs(const std::function<void()>& lado) {
    reloj_.start();
    const int timer = startTimer(1, Qt::PreciseTimer);
    QCoreApplication::processEvents();
    ultimo_ = reloj_.nsecsElapsed();
    mayor_ = 0;
    lado();
    QCoreApplication::processEvents();
    tick();
    killTimer(timer);
    return double(mayor_) / 1e6;
  }

protected:
  void timerEvent(QTimerEvent*) override { tick(); }

private:
  void tick() {
    const qint64 ahora = reloj_.nsecsElapsed();
    mayor_ = std::max(mayor_, ahora - ultimo_);
    ultimo_ = ahora;
  }
  QElapsedTimer reloj_;
  qint64 ultimo_ = 0, mayor_ = 0;
};

void medir(benchmark::State& state, const std::function<void()>& nuestro, const std::function<void()>& suyo) {
  Turnos turnos;
  std::vector<double> paradas, paradasPlanas;
  benchdatos::medirPar(
      state, [&] { paradas.push_back(turnos.paradaMs(nuestro)); },
      [&] { paradasPlanas.push_back(turnos.paradaMs(suyo)); }, "search_ms");
  state.counters["longest_stop_ms"] = benchdatos::Pareja::mediana(paradas);
  state.counters["longest_stop_max_ms"] = *std::max_element(paradas.begin(), paradas.end());
  state.counters["plain_longest_stop_ms"] = benchdatos::Pareja::mediana(paradasPlanas);
  rusage uso{};
  getrusage(RUSAGE_SELF, &uso);
  state.counters["maxrss_mb"] = double(uso.ru_maxrss) / 1024;
}

// The texts a list holds, in order.
template <typename Lista>
QStringList textos(const Lista& lista) {
  QStringList out;
  for (int i = 0; i < lista.ListCount(); ++i) out << lista.List(i);
  return out;
}

// Runs a pair on a window whose choices `preparar` made, after checking
// that both sides list the same companies with the same values, in the same
// order.
void par(benchmark::State& state, Firma& f, clients::FBAvanzada& w, const QByteArray& sql, const QString& texto) {
  benchdatos::ConexionPlana plano(g_host + QStringLiteral("/Clientes.mdb"));
  const QString listado = LeerDato(f.v.C_.Tag(), 10);
  auto nuestro = [&] {
    w.C5.setText(texto);
    w.BuscarAvanzado();
  };
  auto suyo = [&] { listarPlano(plano, f.v, sql, texto + QLatin1Char('*'), listado); };
  nuestro();
  const QStringList empresas = textos(f.v.LEmpresa_), valores = textos(f.v.C_);
  suyo();
  const QStringList empresasPlano = textos(f.v.LEmpresa_), valoresPlano = textos(f.v.C_);
  if (empresas.isEmpty() || empresas != empresasPlano || valores != valoresPlano) {
    qsizetype i = 0;
    while (i < empresas.size() && i < empresasPlano.size() && empresas[i] == empresasPlano[i] &&
           valores.value(i) == valoresPlano.value(i))
      ++i;
    state.SkipWithError(QStringLiteral("the window lists %1 companies, plain SQLite %2; they differ first at %3 (%4 / %5)")
                            .arg(empresas.size())
                            .arg(empresasPlano.size())
                            .arg(i)
                            .arg(empresas.value(i), empresasPlano.value(i))
                            .toStdString()
                            .c_str());
    return;
  }
  state.counters["companies"] = double(empresas.size());
  medir(state, nuestro, suyo);
}

// A text field of the card: Localidad, whose values begin "Localidad 1" in
// about one client in nine.
void BM_AdvancedSearchClientField(benchmark::State& state) {
  Firma f;
  clients::FBAvanzada w;
  w.Show();
  const foundation::Perfil& p = foundation::app().Perfil;
  int slot = -1;
  for (int n = 0; n < foundation::kFieldSlots && slot < 0; ++n)
    if (LeerDato(p.DefCampos(n), 10) == QLatin1String("Localidad")) slot = n;
  int grupo = -1;
  for (int g = 0; g < foundation::kGroupSlots && slot >= 0; ++g)
    if (p.DefSegmentos(g) != QLatin1String("255") && LeerDato(p.DefSegmentos(g), 4) == LeerDato(p.DefCampos(slot), 3))
      grupo = g;
  w.C1.setListIndex(0);
  if (slot < 0 || !elegir(w.C2, grupo) || !elegir(w.C3, slot)) {
    state.SkipWithError("no Localidad field");
    return;
  }
  par(state, f, w,
      "SELECT Clientes.* FROM Clientes WHERE Clientes.Localidad LIKE ?1 ORDER BY Clientes.Empresa",
      QStringLiteral("Localidad 1"));
}

// A text column of the first tab of the first sector, joined to the
// clients: a client with several matching rows is listed once. The plain
// side asks for the clients whose key is among the matching rows' keys
// (IN on a sub-select, which SQLite reads once into a key set), the form
// that gives one row per client without comparing whole rows.
void BM_AdvancedSearchTabColumn(benchmark::State& state) {
  Firma f;
  clients::FBAvanzada w;
  w.Show();
  const foundation::Perfil& p = foundation::app().Perfil;
  const QString tabla = LeerDato(p.DefApartados(0, 0), 2);
  const int columnas = int(LeerDato(p.DefApartados(0, 0), 3).toInt());
  int columna = -1;
  for (int c = 1; c < columnas && columna < 0; ++c)
    if (p.TipoColumnas(0, 0, c) == 1) columna = c;
  w.C1.setListIndex(1);
  if (columna < 0 || !elegir(w.C2, 0) || !elegir(w.C3, 0) || !elegir(w.C4, columna)) {
    state.SkipWithError("no text column in the first tab");
    return;
  }
  const QByteArray campo = LeerDato(p.NombreColumnas(0, 0, columna), 2).toUtf8();
  const QByteArray t = tabla.toUtf8();
  par(state, f, w,
      "SELECT * FROM Clientes WHERE (Empresa, Delegacion) IN (SELECT Empresa, Delegacion FROM [" + t +
          "] WHERE [" + campo + "] LIKE ?1) ORDER BY Clientes.Empresa",
      LeerDato(p.NombreColumnas(0, 0, columna), 2) + QStringLiteral(" 1"));
}

}  // namespace

BENCHMARK(BM_AdvancedSearchClientField)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_AdvancedSearchTabColumn)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);

int main(int argc, char** argv) {
  return benchdatos::EjecutarSobreFirma(argc, argv, [] { g_host = benchdatos::FirmaGrande(); });
}
