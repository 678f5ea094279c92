// The client side of the main window: company and branch selection, the
// search by another field, and the refresh chain that shows the chosen client.
#include "clients/ladoclientes.h"

#include "clients/fichacliente.h"
#include "foundation/appstate.h"
#include "foundation/consultasegura.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/base/variant.h"
#include "platform/db/db.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/tree.h"

#include <QPoint>
#include <QWidget>
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace clients {

namespace {

constexpr int kMensajeNoEncontrado = 3;
constexpr int kTeclaIntro = 13;
constexpr int kTeclaAbajo = 40;
// VerMucho opens this far below the company box.
constexpr int kSeparacionLista = 350;

const QString kSecSeg = QStringLiteral("SecSeg");
const QString kEmpresa = QStringLiteral("Empresa");
const QString kDelegacion = QStringLiteral("Delegacion");

foundation::AppState& estado() { return foundation::app(); }

// The text of a field of the current row; "" for Null.
QString texto(const db::Recordset& rs, const QString& campo) { return rs[campo].Value().text(); }

bool vacio(const db::Recordset& rs) { return !rs.isOpen() || (rs.BOF() && rs.EOF()); }

// A letter without its accents (Á -> A, ü -> u, ç -> c); ñ stays a letter
// of its own, as in Spanish.
QChar sinAcento(QChar c) {
  if (c == QChar(0xF1) || c == QChar(0xD1)) return c;
  const QString d = QString(c).normalized(QString::NormalizationForm_D);
  return d.isEmpty() ? c : d.at(0);
}

QString plegarAcentos(const QString& texto) {
  QString out = texto;
  for (QChar& c : out) c = sinAcento(c);
  return out;
}

// The typed prefix as a pattern that ignores accents as Like ignores case:
// each letter that takes accents becomes the set of its forms; the user's
// own pattern characters and sets keep their meaning.
QString patronSinAcentos(const QString& texto) {
  static const QString kFormas[] = {QString::fromUtf8("aáàâäã"), QString::fromUtf8("eéèêë"),
                                    QString::fromUtf8("iíìîï"), QString::fromUtf8("oóòôöõ"),
                                    QString::fromUtf8("uúùûü"), QString::fromUtf8("cç")};
  QString out;
  bool enConjunto = false;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    const QChar c = texto.at(i);
    if (enConjunto) {
      out += c;
      if (c == QLatin1Char(']')) enConjunto = false;
      continue;
    }
    if (c == QLatin1Char('[')) {
      enConjunto = texto.indexOf(QLatin1Char(']'), i) >= 0;
      out += c;
      continue;
    }
    const QChar base = sinAcento(c).toLower();
    const QString* formas = nullptr;
    for (const QString& f : kFormas)
      if (f.at(0) == base) formas = &f;
    out += formas ? QLatin1Char('[') + *formas + QLatin1Char(']') : QString(c);
  }
  return out;
}

// A client field descriptor offered in C3: in use, general data (group 0),
// not the branch name.
struct CampoBuscable {
  QString rotulo;
  QString columna;
};
bool campoBuscable(const QString& descriptor, bool conDelegacion, CampoBuscable& campo) {
  if (descriptor == QLatin1String("255")) return false;
  if (foundation::LeerDato(descriptor, 3) != QLatin1String("0")) return false;
  if (!conDelegacion && foundation::LeerDato(descriptor, 4) == QLatin1String("1")) return false;
  campo.rotulo = foundation::LeerDato(descriptor, 12);
  campo.columna = foundation::LeerDato(descriptor, 10);
  return true;
}

}  // namespace

LadoClientes::LadoClientes(const ControlesClientes& controles) : c_(controles) {}

void LadoClientes::Conectar() {
  ui::ComboBox& C = c_.principal.C();
  ui::ListBox& verMucho = c_.principal.VerMucho();
  const ui::Font verdana{QStringLiteral("Verdana"), 8.25};
  for (ui::Control* box : {static_cast<ui::Control*>(&C), static_cast<ui::Control*>(&c_.C2),
                           static_cast<ui::Control*>(&c_.C4), static_cast<ui::Control*>(&verMucho)}) {
    box->setFont(verdana);
    box->setBackColor(ui::vbWhite);
  }
  c_.C2.setStyle(ui::vbComboDropdownList);
  c_.C2.setSorted(true);
  c_.C3.setStyle(ui::vbComboDropdownList);
  c_.C3.setSorted(true);
  c_.C3.setForeColor(0x404040);
  c_.C3.setFont(ui::Font{QStringLiteral("Tahoma"), 8.25, true});
  c_.C4.setSorted(true);
  if (C.Text().isEmpty()) C.setText(QStringLiteral("Empresa"));
  if (c_.C4.Text().isEmpty()) c_.C4.setText(QStringLiteral("Otros Campos"));
  PrepararGridFicha(c_.G1);

  C.Change = [this] { C_Change(); };
  C.Click = [this] { C_Click(); };
  C.KeyDown = [this](int& k, int s) { C_KeyDown(k, s); };
  C.GotFocus = [this] { C_GotFocus(); };
  C.LostFocus = [this] { C_LostFocus(); };
  C.DropDown = [this] { C_DropDown(); };
  c_.C2.Click = [this] { C2_Click(); };
  c_.C2.DropDown = [this] { C2_DropDown(); };
  c_.C2.LostFocus = [this] { C2_LostFocus(); };
  c_.C3.Click = [this] { C3_Click(); };
  c_.C3.DropDown = [this] { C3_DropDown(); };
  c_.C3.LostFocus = [this] { C3_LostFocus(); };
  c_.C4.KeyDown = [this](int& k, int s) { C4_KeyDown(k, s); };
  c_.C4.DropDown = [this] { C4_DropDown(); };
  c_.C4.LostFocus = [this] { C4_LostFocus(); };
  verMucho.Click = [this] { VerMucho_Click(); };
  verMucho.GotFocus = [this] { VerMucho_Activo(); };
  verMucho.KeyDown = [this](int&, int) { VerMucho_Activo(); };
  verMucho.KeyUp = [this](int&, int) { VerMucho_Activo(); };
  verMucho.MouseDown = [this](int, int, float, float) { VerMucho_Activo(); };
  verMucho.LostFocus = [this] { VerMucho_LostFocus(); };
  c_.G1.MouseDown = [this](int b, int s, float x, float y) {
    if (G1_MouseDown) G1_MouseDown(b, s, x, y);
  };
  c_.G1.MouseMove = [this](int b, int s, float x, float y) {
    if (G1_MouseMove) G1_MouseMove(b, s, x, y);
  };
  c_.G1.MouseUp = [this](int b, int s, float x, float y) {
    if (G1_MouseUp) G1_MouseUp(b, s, x, y);
  };
  c_.T1.NodeClick = [this](ui::Node node) {
    if (T1_NodeClick) T1_NodeClick(node);
  };
}

bool LadoClientes::modoLista() const { return estado().Preferencias.Mostrar(0) != 0; }

ui::ListBox& LadoClientes::listaResultados() const { return c_.principal.VerMucho(); }

bool LadoClientes::buscar(const QString& sql) {
  switch (reabrir(sql)) {
    case Resultado::Filas:
      return true;
    case Resultado::SinFilas: {
      base::ErrorTrap trap;
      trap.run([] { foundation::Mensaje(kMensajeNoEncontrado); });
      return false;
    }
    case Resultado::Error:
      break;
  }
  return false;
}

void LadoClientes::informar(const QStringList& problemas) {
  QStringList nuevos;
  for (const QString& p : problemas)
    if (!informados_.contains(p)) {
      informados_.insert(p);
      nuevos << p;
    }
  if (!nuevos.isEmpty()) ui::MsgBox(nuevos.join(QLatin1Char('\r')), ui::vbExclamation);
}

LadoClientes::Resultado LadoClientes::reabrir(const QString& sql) {
  foundation::AppState& s = estado();
  base::ErrorTrap trap;
  db::Recordset nuevo;
  if (!trap.run([&] { nuevo = s.BaseDatos.OpenRecordset(sql, db::dbOpenDynaset); })) {
    informar({QStringLiteral("No se pudo hacer la búsqueda: %1 (error %2).").arg(trap.description()).arg(trap.number())});
    return Resultado::Error;
  }
  if (vacio(nuevo)) {
    trap.run([&] { nuevo.Close(); });
    return Resultado::SinFilas;
  }
  // The set held until now is dropped (a caller may still hold a copy).
  s.RsClientes = nuevo;
  return Resultado::Filas;
}

bool LadoClientes::campoPrincipal(QString& tabla, QString& campo) {
  base::ErrorTrap trap;
  const QString tag = c_.principal.C().Tag();
  if (trap.run([&] {
        tabla = foundation::LeerDato(tag, 11);
        campo = foundation::LeerDato(tag, 10);
      }))
    return true;
  informar({QStringLiteral("El campo de búsqueda principal no se puede leer (%1).").arg(trap.description())});
  return false;
}

bool LadoClientes::buscarEmpresa(const QString& empresa) {
  db::Recordset& rs = estado().RsClientes;
  base::ErrorTrap trap;
  return trap.value(
      [&] {
        if (vacio(rs)) return false;
        rs.FindFirst(QStringLiteral("[Empresa] Like ?"), {db::LikeLiteral(empresa)});
        return !rs.NoMatch();
      },
      false);
}

// --- The company search ------------------------------------------------------

// The entries of a company search, read from a set of the listed field and
// the company alone (ConsultaSegura with those columns: the same rows, the
// same order, the same access filter), in steps: the first screenfuls at the
// search, the next as the result list asks for them. Rows of one company in a
// row make one entry; at most kMaxEntradasBusqueda entries. No set stays open
// between steps (a table a recordset reads cannot have its fields changed):
// each step opens the query again and goes on after the last row it read,
// found again by its identity, so rows others add or delete meanwhile before
// it shift nothing. A list by company opens it from the last company read
// on (its rows the collation takes as equal, a handful, read again), so a
// step costs what it reads; another field opens it whole and walks to where
// the last step stopped.
//
// The start-up's extended list (Ampliada) is read the same way, with the
// rules it has always had: every client the manager may see (no limit), by
// company each company once, by another field each row its own entry, and
// only VerMucho and LEmpresa get entries (C keeps what it holds).
class LadoClientes::ListaEmpresas {
public:
  enum class Uso { Busqueda, Ampliada };
  // consulta: the query text, from a company on (empty: from the first).
  ListaEmpresas(LadoClientes& lado, std::function<QString(const QString&)> consulta, QString campo,
                Uso uso = Uso::Busqueda)
      : lado_(lado), consulta_(std::move(consulta)), campo_(std::move(campo)), porEmpresa_(campo_ == kEmpresa),
        enLista_(uso == Uso::Ampliada || lado.modoLista()), busqueda_(uso == Uso::Busqueda),
        maximo_(busqueda_ ? kMaxEntradasBusqueda : std::numeric_limits<int>::max()) {}

  // Reads up to n more entries into the lists; answers whether any came.
  // A failure ends the list: reported, or with fallo given, left there for
  // the caller.
  bool leer(int n, base::ErrorTrap* fallo = nullptr);
  // No entry follows those read.
  bool completa() const { return completa_; }
  int entradas() const { return entradas_; }
  bool enLista() const { return enLista_; }
  // The last entry read sorts after every text that begins with texto (in
  // the collation the set is ordered by): no later entry begins with it.
  bool pasada(const QString& texto) const;

private:
  // Rows of one company text in a row.
  struct Grupo {
    QString empresa;
    long filas;
  };
  // desde_ and iguales_ after a step that read grupos (not empty); antes:
  // rows were read in earlier steps.
  void seguirDesde(const std::vector<Grupo>& grupos, bool antes);
  // Puts rs, opened from desde_ on, on the first row not read yet.
  void seguirPorEmpresa(db::Recordset& rs, const db::Field& empresa);
  // Puts rs, opened whole, on the first row not read yet.
  void seguir(db::Recordset& rs);
  qint64 identidad(const db::Recordset& rs) const {
    base::ErrorTrap sinIdentidad;
    return sinIdentidad.value([&] { return rs.RowId(); }, qint64(-1));
  }
  // rs stands on the last row read: its row and what the list read of it.
  // SQLite gives a deleted row's number to the next row added, so the number
  // alone may be another client by the next step.
  bool esLaUltima(const db::Recordset& rs) const {
    if (rs.EOF() || identidad(rs) != ultimaFila_) return false;
    base::ErrorTrap sinCampos;
    return sinCampos.value([&] { return texto(rs, kEmpresa) == ultima_ && texto(rs, campo_) == ultimoLeido_; }, false);
  }

  LadoClientes& lado_;
  const std::function<QString(const QString&)> consulta_;
  const QString campo_;
  const bool porEmpresa_;
  // The entries go to VerMucho (the extended list mode at the search) or C.
  const bool enLista_;
  // The company search (C holds VerMucho's first entry, rows of one company
  // in a row make one entry) or the start-up's list (neither).
  const bool busqueda_;
  const int maximo_;
  long filas_ = 0;          // rows read so far
  qint64 ultimaFila_ = -1;  // the row of the last one (-1: none known)
  QString ultima_;          // its company
  QString ultimoLeido_;     // and its value of the field listed
  // A list by company: the first company of the last rows read that the
  // collation takes as equal, and how many rows those are.
  QString desde_;
  long iguales_ = 0;
  QString ultimoValor_;     // the last entry
  int entradas_ = 0;
  bool completa_ = false;
};

void LadoClientes::ListaEmpresas::seguirDesde(const std::vector<Grupo>& grupos, bool antes) {
  // The last rows the collation takes as equal, back from the last one.
  const QString& ultima = grupos.back().empresa;
  size_t k = grupos.size() - 1;
  long iguales = grupos[k].filas;
  while (k > 0 && db::CollationCompare(grupos[k - 1].empresa, ultima) == 0) iguales += grupos[--k].filas;
  if (k == 0 && antes && db::CollationCompare(desde_, ultima) == 0) {
    iguales_ += iguales;  // they began in an earlier step
  } else {
    desde_ = grupos[k].empresa;
    iguales_ = iguales;
  }
}

void LadoClientes::ListaEmpresas::seguirPorEmpresa(db::Recordset& rs, const db::Field& empresa) {
  if (filas_ == 0 || rs.EOF()) return;
  // The set starts with the rows equal to desde_, those read among them first.
  if (iguales_ > 1) rs.Move(iguales_ - 1);
  if (ultimaFila_ < 0 || esLaUltima(rs)) {
    if (!rs.EOF()) rs.MoveNext();
    return;
  }
  // Rows came or went among them since the last step: the last one read is
  // found again among them, or the list goes on after them.
  rs.MoveFirst();
  for (; !rs.EOF() && db::CollationCompare(empresa.Value().text(), desde_) == 0; rs.MoveNext()) {
    if (esLaUltima(rs)) {
      rs.MoveNext();
      return;
    }
  }
}

void LadoClientes::ListaEmpresas::seguir(db::Recordset& rs) {
  if (filas_ == 0 || rs.EOF()) return;
  rs.Move(filas_ - 1);
  if (ultimaFila_ < 0 || esLaUltima(rs)) {
    if (!rs.EOF()) rs.MoveNext();
    return;
  }
  // Rows came or went before it since the last step: find it again.
  rs.MoveFirst();
  for (long n = 1; !rs.EOF(); rs.MoveNext(), ++n) {
    if (esLaUltima(rs)) {
      filas_ = n;
      rs.MoveNext();
      return;
    }
  }
  // Gone itself: on at the place it had, among the rows read less itself;
  // an entry shown twice is better than one never shown.
  filas_ = std::max(filas_ - 1, 0L);
  rs.MoveFirst();
  rs.Move(filas_);
}

bool LadoClientes::ListaEmpresas::leer(int n, base::ErrorTrap* fallo) {
  if (completa_ || n <= 0) return false;
  QStringList valores, empresas;
  ui::ProgressBar& barra = lado_.c_.InfoBar;
  // A long read shows how far it has come.
  const bool conBarra = n > 100;
  int marcado = 0;
  db::Recordset rs;
  base::ErrorTrap trap;
  trap.run([&] {
    const bool desdeEmpresa = porEmpresa_ && filas_ > 0;
    rs = estado().BaseDatos.OpenRecordset(consulta_(desdeEmpresa ? desde_ : QString()), db::dbOpenDynaset);
    const db::Field valor = rs.Fields(campo_);
    const db::Field empresa = rs.Fields(kEmpresa);
    if (desdeEmpresa) seguirPorEmpresa(rs, empresa);
    else seguir(rs);
    // By another field the start-up's list makes an entry of every row.
    const bool cadaFila = !busqueda_ && !porEmpresa_;
    // A list by company: the rows read, each company's in a row together,
    // for where the next step goes on (weighed once at the end of the step).
    std::vector<Grupo> grupos;
    const long filasAntes = filas_;
    while (!rs.EOF() && entradas_ + valores.size() < maximo_) {
      const QString e = empresa.Value().text();
      const bool nueva = cadaFila || filas_ == 0 || e != ultima_;
      if (nueva && valores.size() >= n) break;
      if (porEmpresa_) {
        if (grupos.empty() || e != grupos.back().empresa) grupos.push_back({e, 0});
        ++grupos.back().filas;
      }
      if (nueva) {
        valores << (porEmpresa_ ? e : valor.Value().text());
        empresas << e;
        ultima_ = e;
        if (conBarra && 100 * valores.size() / n > marcado) {
          marcado = int(100 * valores.size() / n);
          barra.setValue(std::min(marcado, 100));
        }
      }
      ++filas_;
      rs.MoveNext();
    }
    if (!grupos.empty()) seguirDesde(grupos, filasAntes > 0);
    completa_ = rs.EOF() || entradas_ + valores.size() >= maximo_;
    // The identity of the last row read, to go on after it.
    if (!completa_ && filas_ > 0) {
      rs.MovePrevious();
      ultimaFila_ = identidad(rs);
      ultimoLeido_ = texto(rs, campo_);
    }
  });
  base::ErrorTrap cierre;
  cierre.run([&] {
    if (rs.isOpen()) rs.Close();
  });
  if (trap.failed()) {
    completa_ = true;
    if (fallo) *fallo = trap;
    else lado_.informar({QStringLiteral("La lista de empresas quedó incompleta: %1.").arg(trap.description())});
  }
  if (conBarra) barra.setValue(0);
  entradas_ += int(valores.size());
  if (!valores.isEmpty()) ultimoValor_ = valores.constLast();
  lado_.anadirEntradas(valores, empresas, enLista_, busqueda_);
  return !valores.isEmpty();
}

bool LadoClientes::ListaEmpresas::pasada(const QString& texto) const {
  // Another field than the company may not be ordered as texts are.
  if (!porEmpresa_ || entradas_ == 0) return false;
  const db::PrefixRange rango = db::CollationPrefixRange(texto);
  return rango.bounded && db::CollationCompare(ultimoValor_, rango.to) >= 0;
}

void LadoClientes::BCliente() {
  ui::ComboBox& C = c_.principal.C();

  if (C.Text() == QLatin1String("*")) C.setText(QString());
  QString tabla, campo;
  if (!campoPrincipal(tabla, campo)) return;
  // "*" alone stays the whole list; any other text is a prefix that ignores accents.
  const QString prefijo = C.Text() == QLatin1String("*") ? C.Text() : patronSinAcentos(C.Text());
  // RsClientes becomes the set of the whole rows (opening it reads none);
  // the list reads the names alone, as far as it is seen.
  if (!buscar(foundation::ConsultaSegura(tabla, kSecSeg, campo, prefijo, QString(), QStringLiteral("0"), true, false)))
    return;
  delegacionesHalladas_.clear();
  const QStringList columnas = campo == kEmpresa ? QStringList{kEmpresa} : QStringList{campo, kEmpresa};
  auto lista = std::make_shared<ListaEmpresas>(
      *this,
      [tabla, campo, prefijo, columnas](const QString& desde) {
        return foundation::ConsultaSegura(tabla, kSecSeg, campo, prefijo, QString(), QStringLiteral("0"), true, false,
                                          foundation::LecturaLista{columnas, desde});
      },
      campo);

  vaciarListas();
  c_.InfoBar.setValue(0);
  lista->leer(kPrimerasEntradas);
  leerAlLlegar(lista, modoLista() ? listaResultados().MoreEntries : C.MoreEntries);
  terminarListas();
  c_.InfoBar.setValue(0);
  VerDelegaciones(false);
}

void LadoClientes::leerAlLlegar(const std::shared_ptr<ListaEmpresas>& lista, std::function<void()>& mas) {
  if (lista->completa()) return;
  // The result list asks for the next entries as the user reaches them:
  // as many again as it holds, at least four screenfuls and at most
  // kMasEntradasPaso, so that no step keeps the user waiting.
  mas = [lista, &mas] {
    lista->leer(std::clamp(lista->entradas(), 4 * kPrimerasEntradas, kMasEntradasPaso));
    if (lista->completa()) mas = nullptr;
  };
  listaEmpresas_ = lista;
}

void LadoClientes::RellenarListaAmpliada() {
  ui::ListBox& verMucho = listaResultados();
  verMucho.Clear();
  c_.principal.LEmpresa().Clear();
  const QString campo = foundation::LeerDato(c_.principal.C().Tag(), 10);
  // The columns the lists show, not whole rows: by the company, the
  // program's index on it holds them all and the walk reads no row.
  QStringList columnas;
  if (!campo.isEmpty()) columnas << campo;
  if (!columnas.isEmpty() && campo != kEmpresa) columnas << kEmpresa;
  auto lista = std::make_shared<ListaEmpresas>(
      *this,
      [campo, columnas](const QString& desde) {
        return foundation::ConsultaSegura(QStringLiteral("Clientes"), kSecSeg, campo, QStringLiteral("*"), QString(),
                                          QStringLiteral("0"), true, false,
                                          foundation::LecturaLista{columnas, desde});
      },
      campo, ListaEmpresas::Uso::Ampliada);
  // A database that cannot be read at the first entries goes to the caller,
  // as the whole list's reading did.
  base::ErrorTrap fallo;
  lista->leer(kPrimerasEntradas, &fallo);
  if (fallo.failed()) base::raise(fallo.number(), fallo.description());
  leerAlLlegar(lista, verMucho.MoreEntries);
}

void LadoClientes::vaciarListas() {
  ui::ComboBox& C = c_.principal.C();
  C.Clear();
  c_.principal.LEmpresa().Clear();
  listaResultados().MoreEntries = nullptr;
  if (modoLista()) listaResultados().Clear();
}

void LadoClientes::anadirEntradas(const QStringList& valores, const QStringList& empresas, bool enLista,
                                  bool primeraEnC) {
  ui::ComboBox& C = c_.principal.C();
  if (enLista) {
    if (primeraEnC && C.ListCount() == 0 && !valores.isEmpty()) C.AddItem(valores.first());
    listaResultados().AddItems(valores);
  } else {
    C.AddItems(valores);
  }
  c_.principal.LEmpresa().AddItems(empresas);
}

void LadoClientes::terminarListas() {
  ui::ComboBox& C = c_.principal.C();
  base::ErrorTrap trap;
  trap.run([] { estado().RsClientes.MoveFirst(); });
  C.setText(C.List(0));
}

void LadoClientes::mostrarResultados(const QStringList& valores, const QStringList& empresas) {
  vaciarListas();
  anadirEntradas(valores, empresas, modoLista());
  terminarListas();
}

bool LadoClientes::leerHasta(const QString& texto) {
  const std::shared_ptr<ListaEmpresas> lista = listaEmpresas_.lock();
  if (!lista || !lista->enLista() || lista->completa() || lista->pasada(texto)) return false;
  return lista->leer(std::max(4 * kPrimerasEntradas, listaResultados().ListCount()));
}

// --- Picking a company -------------------------------------------------------

void LadoClientes::C_Click() {
  ui::ComboBox& C = c_.principal.C();
  const QString clave = c_.principal.LEmpresa().List(C.ListIndex());
  // The set shown until now: it stays current when the company picked is
  // gone (another workstation deleted it after the search).
  const db::Recordset previo = estado().RsClientes;
  if (!buscarEmpresa(clave)) {
    // The list belongs to an earlier search: search its text again.
    QString tabla, campo;
    if (campoPrincipal(tabla, campo))
      reabrir(foundation::ConsultaSegura(tabla, kSecSeg, campo, C.Text(), QString(), QStringLiteral("0"), true,
                                         false));
  }
  if (!verDelegaciones()) estado().RsClientes = previo;
}

void LadoClientes::C_KeyDown(int& KeyCode, int) {
  if (KeyCode == kTeclaIntro) {
    BCliente();
  } else if (KeyCode == kTeclaAbajo && modoLista()) {
    ui::ListBox& verMucho = listaResultados();
    verMucho.setTag(QStringLiteral("1"));
    base::ErrorTrap trap;
    trap.run([&] { verMucho.SetFocus(); });
  }
}

void LadoClientes::C_Change() {
  if (!modoLista()) return;
  ui::ComboBox& C = c_.principal.C();
  ui::ListBox& verMucho = listaResultados();
  const QString texto = C.Text();
  if (texto.isEmpty()) return;
  verMucho.setTag(QString());
  if (texto == verMucho.Text()) return;
  const QString buscado = plegarAcentos(texto).toUpper();
  int i = 0;
  do {
    for (const int n = verMucho.ListCount(); i < n; ++i) {
      if (plegarAcentos(verMucho.List(i).left(int(texto.size()))).toUpper() == buscado) {
        // The tag is empty: this selection loads nothing.
        verMucho.setListIndex(i);
        return;
      }
    }
    // Not among the entries read so far: read on while one may begin so.
  } while (leerHasta(texto));
}

void LadoClientes::C_GotFocus() {
  if (!modoLista()) return;
  ui::ComboBox& C = c_.principal.C();
  ui::ListBox& verMucho = listaResultados();
  verMucho.setTag(QString());
  // The box sits in a bar's panel: its place in the window comes from
  // where it is drawn, not from its own position inside the panel.
  int left = C.Left(), top = C.Top();
  QWidget* ventana = c_.principal.Ventana().widget();
  if (C.widget() && ventana && C.widget()->window() == ventana->window()) {
    const QPoint p = C.widget()->mapTo(ventana->window(), QPoint(0, 0));
    const QPoint origen = ventana->mapTo(ventana->window(), QPoint(0, 0));
    left = ui::twips(p.x() - origen.x());
    top = ui::twips(p.y() - origen.y());
  }
  verMucho.Move(left, top + C.Height() + kSeparacionLista, C.Width(), verMucho.Height());
  verMucho.setVisible(true);
  verMucho.ZOrder(0);
}

void LadoClientes::C_LostFocus() {
  if (modoLista()) {
    ui::ListBox& verMucho = listaResultados();
    // Tag "1": the focus is going into the list, which stays open. So it
    // does when the focus goes there by the list's scroll bar, which no
    // press on an entry marked.
    if (verMucho.Tag() == QLatin1String("1")) verMucho.setTag(QString());
    else if (!verMucho.hasFocus()) verMucho.setVisible(false);
  }
  if (c_.barraCliente) c_.barraCliente->setShortcutsOn(true);
}

void LadoClientes::C_DropDown() {
  if (c_.barraCliente) c_.barraCliente->setShortcutsOn(false);
}

void LadoClientes::VerMucho_Activo() { listaResultados().setTag(QStringLiteral("1")); }

void LadoClientes::VerMucho_LostFocus() { listaResultados().setVisible(false); }

void LadoClientes::VerMucho_Click() {
  ui::ListBox& verMucho = listaResultados();
  if (verMucho.Tag() != QLatin1String("1")) return;
  ui::ComboBox& C = c_.principal.C();
  ui::ListBox& lEmpresa = c_.principal.LEmpresa();
  const int indice = verMucho.ListIndex();
  C.setText(verMucho.List(indice));
  // Writing C's text cleared the tag; the user is still in the list.
  verMucho.setTag(QStringLiteral("1"));
  base::ErrorTrap trap;
  trap.run([&] { lEmpresa.setListIndex(indice); });
  const QString clave = lEmpresa.List(indice);
  if (buscarEmpresa(clave)) {
    VerDelegaciones(false);
    return;
  }
  db::Recordset previo = estado().RsClientes;
  if (reabrir(foundation::ConsultaSegura(QStringLiteral("Clientes"), kSecSeg, kEmpresa, QStringLiteral("*"),
                                         QString(), QStringLiteral("0"), false, false)) != Resultado::Filas)
    return;
  if (buscarEmpresa(clave)) {
    VerDelegaciones(false);
  } else {
    // Not even among every client: the set shown before stays.
    estado().RsClientes = previo;
  }
}

// --- Branches and the refresh chain --------------------------------------------

void LadoClientes::VerDelegaciones(bool) { verDelegaciones(); }

bool LadoClientes::verDelegaciones() {
  foundation::AppState& s = estado();
  ui::ComboBox& C = c_.principal.C();
  ui::ListBox& lEmpresa = c_.principal.LEmpresa();
  base::ErrorTrap trap;

  QString buscada = c_.C2.Text().isEmpty() ? s.PreferenciasBase.DelegacionDefecto : c_.C2.Text();
  QString tabla, campo;
  if (!campoPrincipal(tabla, campo)) return false;
  int indice = -1;
  if (modoLista()) {
    const ui::ListBox& verMucho = listaResultados();
    if (verMucho.ListIndex() >= 0 && C.Text() == verMucho.Text()) indice = verMucho.ListIndex();
  } else if (C.ListIndex() >= 0 && C.Text() == C.List(C.ListIndex())) {
    indice = C.ListIndex();
  }
  // An entry of a search by another field stands for the row it found.
  if (indice >= 0 && indice < delegacionesHalladas_.size()) buscada = delegacionesHalladas_[indice];
  const QString sql = indice >= 0
                          ? foundation::ConsultaSegura(tabla, kSecSeg, kEmpresa, lEmpresa.List(indice), QString(),
                                                       QString(), true, true)
                          : foundation::ConsultaSegura(tabla, kSecSeg, campo, C.Text(), QString(), QString(), true,
                                                       true);
  // Nothing of that company (a text whose pattern characters match
  // nothing): the client shown stays current, with its branches.
  if (!buscar(sql)) return false;

  db::Recordset& rs = s.RsClientes;
  QStringList delegaciones;
  trap.run([&] {
    const db::Field delegacion = rs.Fields(kDelegacion);
    for (; !rs.EOF(); rs.MoveNext()) delegaciones << delegacion.Value().text();
  });
  trap.run([&] { rs.MoveFirst(); });
  c_.C2.Clear();
  c_.C2.AddItems(delegaciones);
  // The branch selected below runs the refresh chain, which this chain ends
  // with the activity tree itself: the tree is built once.
  enCadena_ = true;
  struct FinCadena {
    bool& enCadena;
    ~FinCadena() { enCadena = false; }
  } finCadena{enCadena_};

  if (c_.C2.ListCount() == 1) {
    c_.C2.setEnabled(false);
    c_.C2.setListIndex(0);
  } else if (c_.C2.ListCount() > 1) {
    c_.C2.setEnabled(true);
    int elegida = 0;
    for (int i = 0; i < c_.C2.ListCount(); ++i)
      if (c_.C2.List(i) == buscada) {
        elegida = i;
        break;
      }
    // Selecting the branch runs the refresh chain now.
    c_.C2.setListIndex(elegida);
  }

  c_.RGrid.setVisible(false);
  c_.Tree.setVisible(true);
  trap.run([&] { c_.principal.AcTree(255); });
  return true;
}

void LadoClientes::C2_Click() {
  foundation::AppState& s = estado();
  db::Recordset& rs = s.RsClientes;
  base::ErrorTrap trap;
  const QString elegida = c_.C2.Text();
  const bool visible = c_.principal.Ventana().Visible();
  // During the start-up the start-up shows the first client itself.
  if (!visible && trap.value([&] { return elegida == texto(rs, kDelegacion); }, false)) return;

  trap.run([&] {
    const QString empresa = texto(rs, kEmpresa);
    if (elegida.isEmpty())
      rs.FindFirst(QStringLiteral("[Empresa] Like ? And ([Delegacion] Is Null Or [Delegacion] = '')"),
                   {db::LikeLiteral(empresa)});
    else
      rs.FindFirst(QStringLiteral("[Empresa] Like ? And [Delegacion] Like ?"),
                   {db::LikeLiteral(empresa), db::LikeLiteral(elegida)});
  });
  RellenarFichaCliente();
  if (RellenarArbolCliente) trap.run([&] { RellenarArbolCliente(true); });
  if (!enCadena_ && (c_.C2.ListCount() > 1 || c_.RGrid.Visible())) {
    trap.run([&] { c_.principal.AcTree(255); });
    c_.Tree.setVisible(true);
    c_.RGrid.setVisible(false);
  }
  if (ClienteCambiado) trap.run([&] { ClienteCambiado(); });
}

void LadoClientes::C2_DropDown() {
  if (c_.barraCliente) c_.barraCliente->setShortcutsOn(false);
}

void LadoClientes::C2_LostFocus() {
  if (c_.barraCliente) c_.barraCliente->setShortcutsOn(true);
}

void LadoClientes::RellenarFichaCliente() {
  QStringList problemas;
  base::ErrorTrap trap;
  trap.run([&] { problemas = clients::RellenarFichaCliente(c_.G1, c_.ITree); });
  if (trap.failed()) problemas << QStringLiteral("La ficha del cliente no se pudo rellenar: %1.").arg(trap.description());
  informar(problemas);
}

// --- The search by another field ---------------------------------------------

void LadoClientes::CargarCamposBusqueda() {
  const foundation::AppState& s = estado();
  c_.C3.Clear();
  QStringList rotulos;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    base::ErrorTrap trap;
    CampoBuscable campo;
    if (trap.value([&] { return campoBuscable(s.Perfil.DefCampos(n), false, campo); }, false))
      rotulos << campo.rotulo;
  }
  c_.C3.AddItems(rotulos);
  if (c_.C3.ListCount() == 0) return;
  // The remembered position; one the list no longer reaches (fewer fields
  // than when it was chosen) falls back to the first field.
  int indice = s.PosVentana.CampoBusqueda;
  if (indice >= c_.C3.ListCount()) indice = 0;
  c_.C3.setListIndex(indice);
}

void LadoClientes::C3_Click() {
  foundation::AppState& s = estado();
  const int indice = c_.C3.ListIndex();
  if (indice < 0 || indice == s.PosVentana.CampoBusqueda) return;
  // The record keeps a byte.
  if (indice > 255) return;
  s.PosVentana.CampoBusqueda = quint8(indice);
  foundation::GuardarPreferencias(foundation::kGuardarPosiciones);
}

void LadoClientes::C3_DropDown() {
  if (c_.barraBusqueda) c_.barraBusqueda->setShortcutsOn(false);
}

void LadoClientes::C3_LostFocus() {
  if (c_.barraBusqueda) c_.barraBusqueda->setShortcutsOn(true);
}

void LadoClientes::C4_KeyDown(int& KeyCode, int) {
  if (KeyCode == kTeclaIntro) BuscarOtrosCampos();
}

void LadoClientes::C4_DropDown() {
  if (c_.barraBusqueda) c_.barraBusqueda->setShortcutsOn(false);
}

void LadoClientes::C4_LostFocus() {
  if (c_.barraBusqueda) c_.barraBusqueda->setShortcutsOn(true);
}

void LadoClientes::BuscarOtrosCampos() {
  foundation::AppState& s = estado();
  ui::ComboBox& C = c_.principal.C();
  base::ErrorTrap trap;

  // Of two fields with the same caption, the one in the higher slot.
  QString columna;
  const QString elegido = c_.C3.Text();
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    base::ErrorTrap lectura;
    CampoBuscable campo;
    if (lectura.value([&] { return campoBuscable(s.Perfil.DefCampos(n), true, campo); }, false) &&
        campo.rotulo == elegido)
      columna = campo.columna;
  }
  if (c_.C4.Text() == QLatin1String("*")) c_.C4.setText(QString());
  QString principal;
  if (!trap.run([&] { principal = foundation::LeerDato(C.Tag(), 10); })) {
    informar({QStringLiteral("El campo de búsqueda principal no se puede leer (%1).").arg(trap.description())});
    return;
  }
  const QString texto = c_.C4.Text();
  if (!buscar(foundation::ConsultaSegura(QStringLiteral("Clientes"), kSecSeg, columna, texto + QLatin1Char('*'),
                                         QString(), QStringLiteral("0"), true, false)))
    return;

  c_.C4.AddItem(texto);
  db::Recordset& rs = s.RsClientes;
  QStringList valores, empresas, delegaciones;
  trap.run([&] {
    const db::Field valor = rs.Fields(principal);
    const db::Field empresa = rs.Fields(kEmpresa);
    const db::Field delegacion = rs.Fields(kDelegacion);
    for (; !rs.EOF() && valores.size() < kMaxEntradasOtrosCampos; rs.MoveNext()) {
      valores << valor.Value().text();
      empresas << empresa.Value().text();
      delegaciones << delegacion.Value().text();
    }
  });
  if (trap.failed())
    informar({QStringLiteral("La lista de empresas quedó incompleta: %1.").arg(trap.description())});
  mostrarResultados(valores, empresas);
  delegacionesHalladas_ = delegaciones;
  // Entry 0 picked: the first company found is loaded. Writing the text
  // selected that entry already, without the pick's event.
  if (C.ListCount() > 0) C_Click();
  c_.InfoBar.setValue(0);
}

}  // namespace clients
