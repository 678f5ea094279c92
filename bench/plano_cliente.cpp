#include "bench/plano_cliente.h"

#include "clients/arbolcliente.h"
#include "clients/fichacliente.h"
#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/textos.h"
#include "mainwindow/vprincipal.h"
#include "resources/imagelists.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "platform/db/db.h"
#include "platform/db/engine.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/impl.h"
#include "platform/ui/lists.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/arbolapartados.h"

#include <QFileInfo>
#include <QFontMetrics>
#include <QHash>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace benchdatos {

namespace {

using foundation::LeerDato;
using foundation::readItem;

constexpr int kAzul = 16711680;
constexpr int kColorDelegacion = 0xC000;
constexpr int kFormatoRotulo = ui::DT_RIGHT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFormatoValor = ui::DT_LEFT | ui::DT_WORDBREAK | ui::DT_END_ELLIPSIS | ui::DT_MODIFYSTRING;
constexpr int kFilasPorGrupo = 30;

int numero(const QString& item) { return int(base::Val(item)); }

ui::Font verdana(double size, bool bold = false, bool subrayada = false) {
  ui::Font f;
  f.Name = QStringLiteral("Verdana");
  f.Size = size;
  f.Bold = bold;
  f.Underline = subrayada;
  return f;
}

bool esEnlace(int tipo) { return tipo == clients::TipoCorreo || tipo == clients::TipoWeb; }

int imagenGrupo(int g) {
  static const int tabla[] = {-1, 17, 12, 18, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : 6;
}
int imagenFila(int g) {
  static const int tabla[] = {-1, 19, 11, 13, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : 6;
}

ValorPlano valorDe(const QString& descriptor) {
  ValorPlano v;
  v.tipo = numero(LeerDato(descriptor, 9));
  if (v.tipo == clients::TipoNumero) v.unidad = LeerDato(descriptor, 14);
  return v;
}

// The column's index in the statement by name; -1 when it has none.
int indice(sqlite3_stmt* st, const QString& nombre) {
  const QByteArray n = nombre.toUtf8();
  for (int i = 0; i < sqlite3_column_count(st); ++i)
    if (qstricmp(sqlite3_column_name(st, i), n.constData()) == 0) return i;
  return -1;
}

}  // namespace

ConexionPlana::ConexionPlana(const QString& fichero, qint64 cacheKiB) {
  sqlite3_open_v2(fichero.toUtf8().constData(), &h, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr);
  db::detail::registerFunctions(h);
  sqlite3_busy_timeout(h, 60000);
  const QByteArray cache =
      "PRAGMA cache_size = -" + QByteArray::number(cacheKiB > 0 ? cacheKiB : QFileInfo(fichero).size() / 1024 + 1024);
  sqlite3_exec(h, cache.constData(), nullptr, nullptr, nullptr);
}

ConexionPlana::~ConexionPlana() { sqlite3_close(h); }

void ConexionPlana::paso(const QByteArray& sql, const QVariantList& valores,
                         const std::function<void(sqlite3_stmt*)>& fila) {
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  for (int i = 0; i < valores.size(); ++i) {
    const QVariant& v = valores[i];
    if (v.typeId() == QMetaType::Double) {
      sqlite3_bind_double(st, i + 1, v.toDouble());
    } else if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int) {
      sqlite3_bind_int64(st, i + 1, v.toLongLong());
    } else {
      const QByteArray b = v.toString().toUtf8();
      sqlite3_bind_text(st, i + 1, b.constData(), int(b.size()), SQLITE_TRANSIENT);
    }
  }
  while (sqlite3_step(st) == SQLITE_ROW) fila(st);
  sqlite3_finalize(st);
}

QString textoColumna(sqlite3_stmt* st, int i) {
  if (i < 0) return QString();
  return QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, i)), sqlite3_column_bytes(st, i));
}

QStringList VistaPaneles(const PanelesCliente& p) {
  QStringList out;
  ui::Grid& G1 = p.G1;
  for (int r = 1; r <= G1.Rows(); ++r) {
    QString fila = QString::number(G1.RowHeight(r));
    for (int c = 1; c <= G1.Columns(); ++c) {
      const ui::Font f = G1.CellFont(r, c);
      fila += QStringLiteral(" | %1 %2 %3 %4 %5 %6 %7 %8")
                  .arg(G1.CellText(r, c), f.Name)
                  .arg(f.Size)
                  .arg(f.Bold)
                  .arg(f.Underline)
                  .arg(G1.CellForeColor(r, c))
                  .arg(G1.CellBackColor(r, c))
                  .arg(G1.CellIcon(r, c));
    }
    out << fila;
  }
  for (ui::TreeView* t : {&p.T1, &p.T2, &p.Tree}) {
    std::function<void(const ui::Node&)> nodo = [&](const ui::Node& n) {
      out << QStringLiteral("%1 [%2] %3 %4 %5").arg(t->Name(), n.Key(), n.Text()).arg(n.Image()).arg(n.Bold());
      for (const ui::Node& h : n.childNodes()) nodo(h);
    };
    for (const ui::Node& n : t->topLevelNodes()) nodo(n);
  }
  return out;
}

bool MismosPaneles(const PanelesCliente& nuestros, const PanelesCliente& planos) {
  const QStringList a = VistaPaneles(nuestros), b = VistaPaneles(planos);
  if (a == b && !a.isEmpty()) return true;
  int mostradas = 0;
  for (int k = 0; k < std::max(a.size(), b.size()) && mostradas < 10; ++k)
    if (a.value(k) != b.value(k)) {
      std::fprintf(stderr, "ours:  %s\nplain: %s\n", qPrintable(a.value(k)), qPrintable(b.value(k)));
      ++mostradas;
    }
  return false;
}

// --- The plan ------------------------------------------------------------------

ClientePlano::ClientePlano(ConexionPlana& conexion, const foundation::Perfil& p, int historicos)
    : c_(conexion), historicos_(historicos) {
  const foundation::AppState& s = foundation::app();
  fondo_ = s.Preferencias.ColorSeleccion.isNumber() ? int(s.Preferencias.ColorSeleccion.toLong())
                                                    : clients::kColorRotuloPorDefecto;
  textoRaiz_ = foundation::Texto(249, s.OffsetIdioma);
  textoUltima_ = foundation::Texto(263, s.OffsetIdioma);

  // The card: the general fields marked for it, by their places.
  std::vector<std::pair<int, CampoFicha>> ficha;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString& d = p.DefCampos(n);
    if (d == QLatin1String("255") || numero(LeerDato(d, 3)) != 0 || LeerDato(d, 7) != QLatin1String("1")) continue;
    CampoFicha c;
    c.rotulo = LeerDato(d, 12);
    c.columna = LeerDato(d, 10);
    c.descriptor = d;
    c.valor = valorDe(d);
    c.fuenteRotulo = verdana(8);
    c.fuenteDato = verdana(8);
    if (numero(LeerDato(d, 5)) == 1) {
      c.fuenteRotulo = verdana(10, true);
      c.fuenteDato = verdana(9);
    } else if (numero(LeerDato(d, 4)) == 1) {
      c.fuenteRotulo = verdana(10);
      c.fuenteDato = verdana(9);
      c.color = kColorDelegacion;
    }
    if (esEnlace(c.valor.tipo)) {
      c.fuenteDato = verdana(8, false, true);
      c.color = clients::kColorEnlace;
    }
    if (c.valor.tipo == clients::TipoMemo) c.alto = 4 * 19;
    c.medidaRotulo = ui::detail::toQFont(c.fuenteRotulo);
    c.medidaDato = ui::detail::toQFont(c.fuenteDato);
    ficha.emplace_back(numero(LeerDato(d, 2)), c);
  }
  std::stable_sort(ficha.begin(), ficha.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& f : ficha) ficha_.push_back(f.second);

  // The overview tree: the group nodes in the order of their places, then
  // the fields in slot order.
  QStringList ocultos;
  for (int j = 0; j < foundation::kGroupSlots; ++j) {
    const QString& d = p.DefSegmentos(j);
    if (d != QLatin1String("255") && LeerDato(d, 2) == QLatin1String("0")) ocultos << LeerDato(d, 4);
  }
  for (int lugar = 1; lugar <= 12; ++lugar)
    for (int j = 1; j < foundation::kGroupSlots; ++j) {
      const QString& d = p.DefSegmentos(j);
      if (d == QLatin1String("255") || numero(LeerDato(d, 3)) != lugar) continue;
      if (readItem(d, 2) == QLatin1String("1"))
        grupos_.push_back({QStringLiteral("P") + readItem(d, 4), readItem(d, 5) + QStringLiteral("  "), d,
                           imagenGrupo(numero(readItem(d, 4)))});
      break;
    }
  std::vector<CampoResumen> campos;
  std::vector<QString> posiciones;
  for (int n = 0; n < foundation::kFieldSlots; ++n) {
    const QString& d = p.DefCampos(n);
    if (d == QLatin1String("255") || LeerDato(d, 7) != QLatin1String("1")) continue;
    campos.push_back({LeerDato(d, 3), LeerDato(d, 10), LeerDato(d, 12), d, valorDe(d)});
    posiciones.push_back(LeerDato(d, 2));
  }
  for (size_t i = 0; i < campos.size(); ++i) {
    const CampoResumen& c = campos[i];
    if (ocultos.contains(c.grupo) || c.grupo == QLatin1String("0")) continue;
    const int g = numero(c.grupo);
    PasoResumen paso;
    paso.campo = c;
    paso.grupo = g;
    if (g == 4 || g == 5 || g == 7) {
      pasos_.push_back(paso);
    } else if (posiciones[i] == QLatin1String("0")) {
      paso.filas = true;
      paso.tabla = LeerDato(c.descriptor, 11);
      paso.imagenFila = imagenFila(g);
      for (size_t k = 0; k < campos.size(); ++k)
        if (campos[k].grupo == c.grupo && posiciones[k] != QLatin1String("0")) paso.valores.push_back(campos[k]);
      pasos_.push_back(paso);
    }
  }
  gestores_ = readItem(p.DefSegmentos(6), 2) == QLatin1String("1");
  for (int sector = 0; sector < p.NumSectores && sector < foundation::kSectorSlots; ++sector) {
    const QString& d = p.DefSectores(sector);
    if (d != QLatin1String("255") && readItem(d, 2) != QLatin1String("0"))
      columnasGestor_.emplace_back(readItem(d, 1), foundation::ColumnaSGD(sector));
  }

  // The activity tree's tabs and the sector tree.
  sectores_ = foundation::SectoresEnUso(p);
  for (int sector = 0; sector < sectores_; ++sector) {
    const QString defS = p.DefSectores(sector);
    if (defS == QLatin1String("255")) continue;
    const QString visible = LeerDato(defS, 2);
    const QString nombreSector = LeerDato(defS, 1);
    const int pestanas = foundation::ApartadosDelSector(p, sector);
    if (visible == QLatin1String("1")) {
      SectorApartados sa;
      sa.clave = QStringLiteral("S") + nombreSector;
      sa.texto = nombreSector + QStringLiteral("  ");
      sa.tag = QStringLiteral("1,,,,,,,,%1,").arg(sector) + defS;
      for (int t = 0; t < pestanas; ++t) {
        const QString defT = p.DefApartados(sector, t);
        if (LeerDato(defT, 4) != QLatin1String("1")) continue;
        sa.pestanas.push_back({QString::number(sector) + LeerDato(defT, 2), LeerDato(defT, 1),
                               QStringLiteral("0,,,,,,%1,%2,").arg(sector).arg(t) + defT});
      }
      apartados_.push_back(sa);
    }
    if (visible != QLatin1String("1")) continue;
    for (int t = 0; t < pestanas; ++t) {
      const QString defT = p.DefApartados(sector, t);
      if (LeerDato(defT, 4) != QLatin1String("1")) continue;
      ApartadoActividad a;
      a.sector = sector;
      a.apartado = t;
      a.nombreSector = nombreSector;
      a.nombre = LeerDato(defT, 1);
      a.sql = "SELECT * FROM [" + LeerDato(defT, 2).toUtf8() +
              "] WHERE Empresa = ?1 AND Delegacion = ?2 AND Fecha >= ?3 AND Fecha < ?4";
      const int columnas = std::min(numero(LeerDato(defT, 3)), 20);
      for (int c = 0; c < columnas && a.resumen.size() < 3; ++c) {
        const QString campo = LeerDato(p.NombreColumnas(sector, t, c), 2);
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0 || p.TipoColumnas(sector, t, c) == 255)
          continue;
        a.resumen << campo;
      }
      actividad_.push_back(a);
    }
  }
}

// --- Showing a client ----------------------------------------------------------

QString ClientePlano::texto(sqlite3_stmt* st, const QString& nombre, const ValorPlano& v,
                            QHash<QString, int>* columnas) const {
  int i;
  if (columnas) {
    auto it = columnas->constFind(nombre);
    if (it == columnas->constEnd()) it = columnas->insert(nombre, indice(st, nombre));
    i = *it;
  } else {
    i = indice(st, nombre);
  }
  if (i < 0 || sqlite3_column_type(st, i) == SQLITE_NULL) return QString();
  QString t;
  const char* tipo = sqlite3_column_decltype(st, i);
  if (tipo && std::strcmp(tipo, "DATETIME") == 0)
    t = base::Date(sqlite3_column_double(st, i)).general();
  else
    t = textoColumna(st, i);
  if (v.tipo == clients::TipoNumero && !t.isEmpty()) t += QLatin1Char(' ') + v.unidad;
  return t;
}

void ClientePlano::Mostrar(PanelesCliente& p, qint64 fila) {
  c_.paso("SELECT * FROM Clientes WHERE rowid = ?1", {QVariant(fila)}, [&](sqlite3_stmt* st) { Mostrar(p, st); });
}

void ClientePlano::Mostrar(PanelesCliente& p, sqlite3_stmt* st) {
  const QString empresa = texto(st, QStringLiteral("Empresa"), {}, &columnasClientes_);
  const QString delegacion = texto(st, QStringLiteral("Delegacion"), {}, &columnasClientes_);
  Ficha(p.G1, p.ITree, st);
  Resumen(p.T1, p.ITree, st);
  Actividad(p.Tree, p.info, p.InfoBar, empresa, delegacion);
  Apartados(p.T2, p.ITree);
}

void ClientePlano::Ficha(ui::Grid& g, ui::ImageList* imagenes, sqlite3_stmt* st) {
  QStringList valores;
  int filas = 0;
  for (const CampoFicha& c : ficha_) {
    valores << texto(st, c.columna, c.valor, &columnasClientes_);
    if (!valores.constLast().isEmpty()) ++filas;
  }
  g.setImageList(imagenes);
  g.Clear(true);
  const int anchoDatos = std::max(int(std::lround(double(g.Width()) / ui::Screen::TwipsPerPixelX() - 150 - 20)), 1);
  g.AddColumn(QStringLiteral("Label"), QStringLiteral("Label"), ui::ecgHdrTextALignLeft, -1, 150);
  g.AddColumn(QStringLiteral("Datos"), QStringLiteral("Datos"), ui::ecgHdrTextALignLeft, -1, anchoDatos);
  g.AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false, true);
  g.setRedraw(false);
  g.setRows(filas);
  const int anchoRotulo = g.ColumnWidth(1) - 4, anchoValor = g.ColumnWidth(2) - 4;
  int fila = 0;
  for (size_t i = 0; i < ficha_.size(); ++i) {
    const QString& valor = valores[int(i)];
    if (valor.isEmpty()) continue;
    const CampoFicha& c = ficha_[i];
    ++fila;
    g.CellDetails(fila, 1, c.rotulo, kFormatoRotulo);
    g.CellDetails(fila, 2, valor, kFormatoValor);
    g.CellDetails(fila, 3, c.descriptor, 0);
    g.setCellFont(fila, 1, c.fuenteRotulo);
    g.setCellFont(fila, 2, c.fuenteDato);
    if (c.color != -1) g.setCellForeColor(fila, 2, c.color);
    g.setCellBackColor(fila, 1, fondo_);
    g.setCellBackColor(fila, 2, ui::vbWhite);
    // The lines the wrapped text takes, each a line's spacing high.
    const auto alto = [](const QFont& f, int ancho, const QString& t) {
      const QFontMetrics fm(f);
      const int h = fm.boundingRect(QRect(0, 0, ancho, 100000), Qt::TextWordWrap | Qt::TextWrapAnywhere, t).height();
      return qMax(1, qRound(double(h + fm.leading()) / fm.lineSpacing())) * fm.lineSpacing() + 4;
    };
    g.setRowHeight(fila, std::min(std::max({c.alto, alto(c.medidaRotulo, anchoRotulo, c.rotulo),
                                            alto(c.medidaDato, anchoValor, valor)}),
                                  1000));
  }
  g.setRedraw(true);
}

void ClientePlano::valorResumen(ui::TreeView& T1, const QString& padre, const CampoResumen& c, const QString& valor) {
  const bool enlace = c.valor.tipo == clients::TipoWeb || (c.valor.tipo == clients::TipoCorreo && valor.contains(QLatin1Char('@')));
  const int imagen = c.valor.tipo == clients::TipoCorreo ? clients::kImagenCorreo
                     : c.valor.tipo == clients::TipoWeb  ? clients::kImagenWeb
                                                         : clients::kImagenValor;
  if (c.valor.tipo == clients::TipoFechaAnual) {
    // A yearly date (a contact's birthday): its day and month and the days
    // to the next one, marked when it is today, as the tree shows it.
    base::ErrorTrap trap;
    const clients::ValorMostrado v = trap.value(
        [&] { return clients::ClasificarValor(c.valor.tipo, c.descriptor, valor, base::Date::today()); },
        clients::ValorMostrado{});
    if (trap.number() != 0) return;
    const bool hoy = v.clase == clients::ValorMostrado::FechaHoy;
    ui::Node nodo = T1.Add(padre, ui::tvwChild, QString::number(T1.Count()) + c.grupo + (hoy ? v.diaMes : v.texto),
                           c.rotulo + QLatin1Char(' ') + v.texto,
                           v.clase == clients::ValorMostrado::FechaVacia ? -1 : clients::kImagenValor);
    if (hoy) {
      nodo.setBold(true);
      nodo.setForeColor(clients::kColorHoy);
    }
    return;
  }
  ui::Node nodo = T1.Add(padre, ui::tvwChild, QString::number(T1.Count()) + c.grupo + valor,
                         c.rotulo + QLatin1Char(' ') + valor, imagen);
  if (enlace) {
    ui::Font f;
    f.Name = QStringLiteral("Tahoma");
    f.Size = 8;
    f.Underline = true;
    nodo.setFont(f);
    nodo.setForeColor(clients::kColorEnlace);
    nodo.setTag(c.descriptor);
  }
}

void ClientePlano::filasResumen(ui::TreeView& T1, const PasoResumen& paso, const QString& E, const QString& D) {
  // The keys' equality (the collation's, case aside), which the program's
  // index on the client key serves, as a plain program asks for a key.
  const QByteArray tabla = "[" + paso.tabla.toUtf8() + "]";
  QByteArray sql;
  QVariantList params{E, D};
  if (paso.grupo == 8) {
    sql = "SELECT * FROM " + tabla +
          " WHERE (Empresa = ?1 AND Delegacion = ?2) OR (ConEmpresa = ?1 AND ConDelegacion = ?2) ORDER BY ConEmpresa";
  } else if (paso.grupo == 9) {
    sql = "SELECT * FROM " + tabla + " WHERE Empresa = ?1 ORDER BY Delegacion";
    params = {E};
  } else {
    sql = "SELECT * FROM " + tabla + " WHERE Empresa = ?1 AND Delegacion = ?2";
  }
  const QString grupo = QStringLiteral("P") + paso.campo.grupo;
  if (!T1.contains(grupo)) return;
  int n = 0;
  QHash<QString, int> columnas;
  c_.paso(sql, params, [&](sqlite3_stmt* st) {
    if (n++ >= kFilasPorGrupo) return;
    const QString clave = texto(st, paso.campo.columna, {}, &columnas);
    if (clave.isEmpty() || T1.contains(paso.campo.grupo + clave)) return;
    QString mostrado = clave, textoNodo, claveNodo;
    if (paso.grupo == 8) {
      if (base::compareText(clave, E) == 0) mostrado = texto(st, QStringLiteral("Empresa"), {}, &columnas);
      const bool desdeOtro = base::compareText(texto(st, QStringLiteral("ConEmpresa"), {}, &columnas), E) == 0;
      const QString delegacion =
          texto(st, desdeOtro ? QStringLiteral("Delegacion") : QStringLiteral("ConDelegacion"), {}, &columnas);
      textoNodo = mostrado + QStringLiteral(" <") + delegacion + QLatin1Char('>');
      claveNodo = paso.campo.grupo + mostrado + delegacion;
    } else {
      textoNodo = mostrado;
      claveNodo = paso.campo.grupo + mostrado;
    }
    ui::Node fila = T1.Add(grupo, ui::tvwChild, claveNodo, textoNodo, paso.imagenFila);
    fila.setTag(paso.campo.descriptor);
    fila.setBold(true);
    fila.setForeColor(clients::kColorFilaArbol);
    fila.setBackColor(fondo_);
    for (const CampoResumen& c : paso.valores) {
      const QString v = texto(st, c.columna, c.valor, &columnas);
      if (!v.isEmpty()) valorResumen(T1, claveNodo, c, v);
    }
  });
}

void ClientePlano::Resumen(ui::TreeView& T1, ui::ImageList* imagenes, sqlite3_stmt* st) {
  T1.setImageList(imagenes);
  T1.setBackColor(fondo_);
  QString clave = QStringLiteral("P2"), clavePadre;
  const ui::Node sel = T1.SelectedItem();
  if (T1.Count() > 0 && !sel.isNull()) {
    clave = sel.Key();
    const ui::Node padre = sel.Parent();
    clavePadre = padre.isNull() ? T1.FirstNode().Key() : padre.Key();
  }
  T1.Clear();
  const ui::Font tahoma{QStringLiteral("Tahoma"), 8, true};
  for (const GrupoResumen& g : grupos_) {
    ui::Node n = T1.Add(ui::Node(), ui::tvwLast, g.clave, g.texto, g.imagen);
    n.setFont(tahoma);
    n.setBackColor(fondo_);
    n.setForeColor(ui::vbWindowText);
    n.setTag(g.tag);
  }
  const QString E = texto(st, QStringLiteral("Empresa"), {}, &columnasClientes_);
  const QString D = texto(st, QStringLiteral("Delegacion"), {}, &columnasClientes_);
  for (const PasoResumen& paso : pasos_) {
    if (paso.filas) {
      filasResumen(T1, paso, E, D);
      continue;
    }
    const QString padre = QStringLiteral("P") + paso.campo.grupo;
    if (!T1.contains(padre)) continue;
    const QString v = texto(st, paso.campo.columna, paso.campo.valor, &columnasClientes_);
    if (!v.isEmpty()) valorResumen(T1, padre, paso.campo, v);
  }
  if (gestores_ && T1.contains(QStringLiteral("P6"))) {
    bool hecho = false;
    c_.paso("SELECT * FROM SecSeg WHERE Empresa = ?1 AND Delegacion = ?2", {E, D}, [&](sqlite3_stmt* fila) {
              if (hecho) return;
              hecho = true;
              QHash<QString, int> columnas;
              for (size_t s = 0; s < columnasGestor_.size(); ++s)
                T1.Add(QStringLiteral("P6"), ui::tvwChild, QStringLiteral("P6") + QString::number(s),
                       columnasGestor_[s].first + QStringLiteral(" > ") + texto(fila, columnasGestor_[s].second, {}, &columnas),
                       clients::kImagenGestor);
            });
  }
  ui::Node elegido = T1.find(clave);
  if (elegido.isNull() && !clavePadre.isEmpty()) elegido = T1.find(clavePadre);
  if (!elegido.isNull()) {
    elegido.setSelected(true);
    elegido.setExpanded(true);
  }
  for (const char* g : {"P2", "P4", "P1"}) {
    ui::Node n = T1.find(QLatin1String(g));
    if (!n.isNull()) n.setExpanded(true);
  }
}

void ClientePlano::Actividad(ui::TreeView& Tree, ui::RichTextBox& info, ui::ProgressBar& InfoBar,
                             const QString& empresa, const QString& delegacion) {
  const QString cabeza = QStringLiteral("Actividad");
  info.setText(cabeza + QStringLiteral(" \nTotal registrada en los últimos  ") + QString::number(historicos_) +
               QStringLiteral(" días."));
  info.setSelStart(0);
  info.setSelLength(int(cabeza.size()));
  info.setSelBold(true);
  info.setSelStart(0);

  const base::Date hoy = base::Date::today();
  Tree.Clear();
  Tree.setStyle(ui::tvwTreelinesPlusMinusPictureText);
  ui::Node raiz = Tree.Add(ui::Node(), ui::tvwLast, textoRaiz_, textoRaiz_);
  raiz.setBold(true);
  raiz.setSorted(true);
  ui::Node ultimo;
  double fechaUltimo = 0;
  int contador = 0;
  int sector = -1;
  const QVariantList params{empresa, delegacion, hoy.addDays(-historicos_).serial(), hoy.addDays(1).serial()};
  for (const ApartadoActividad& a : actividad_) {
    if (a.sector != sector) {
      if (sector >= 0) ui::doEvents();
      sector = a.sector;
      if (sectores_ > 1) InfoBar.setValue(sector * 100 / (sectores_ - 1));
    }
    int fechaCol = -1;
    QList<int> resumen;
    c_.paso(a.sql, params, [&](sqlite3_stmt* st) {
      if (fechaCol < 0) {
        fechaCol = indice(st, QStringLiteral("Fecha"));
        for (const QString& c : a.resumen) resumen << indice(st, c);
      }
      const base::Date fecha(sqlite3_column_double(st, fechaCol));
      QString r;
      for (int c : resumen) {
        // A date column's day number as a date; another number with the
        // decimal comma of the firm's language.
        const int tipo = c >= 0 ? sqlite3_column_type(st, c) : SQLITE_NULL;
        const char* declarado = c >= 0 ? sqlite3_column_decltype(st, c) : nullptr;
        QString v = (tipo == SQLITE_FLOAT || tipo == SQLITE_INTEGER) && declarado && std::strcmp(declarado, "DATETIME") == 0
                        ? base::Variant(base::Date(sqlite3_column_double(st, c))).text()
                    : tipo == SQLITE_FLOAT
                        ? QString::number(sqlite3_column_double(st, c), 'g', 15).replace(QLatin1Char('.'), QLatin1Char(','))
                        : textoColumna(st, c);
        const qsizetype cr = v.indexOf(QLatin1Char('\r'));
        if (cr >= 0) v = v.left(cr) + QStringLiteral("...");
        if (!v.isEmpty()) r += QStringLiteral(" | ") + v;
      }
      const QString claveDia = fecha.shortDate();
      ui::Node dia = Tree.find(claveDia);
      if (dia.isNull()) dia = Tree.Add(raiz, ui::tvwChild, claveDia, base::Format(fecha, QStringLiteral("yyyy/mm/dd")));
      const QString claveSector = claveDia + QLatin1Char('|') + a.nombreSector;
      ui::Node nodoSector = Tree.find(claveSector);
      if (nodoSector.isNull()) {
        nodoSector = Tree.Add(dia, ui::tvwChild, claveSector, a.nombreSector);
        nodoSector.setBold(true);
        nodoSector.setExpanded(true);
        nodoSector.setSorted(true);
      }
      ui::Node nodo = Tree.Add(nodoSector, ui::tvwChild, QString::number(contador++) + QLatin1Char('|') + a.nombre,
                               base::Format(fecha, QStringLiteral("hh:nn")) + QLatin1Char(' ') + a.nombre +
                                   QStringLiteral(" - ") + r);
      nodo.setTag(QStringLiteral("%1,%2,").arg(a.sector).arg(a.apartado) + fecha.general());
      if (fecha.serial() > fechaUltimo) {
        fechaUltimo = fecha.serial();
        ultimo = nodo;
      }
    });
    ui::doEvents();
  }
  ui::doEvents();
  for (ui::Node dia : raiz.childNodes()) {
    int registros = 0;
    for (const ui::Node& s : dia.childNodes()) registros += s.Children();
    base::Date fecha;
    base::parseDate(dia.Key(), fecha);
    dia.setText(fecha.shortDate() + QStringLiteral(" (") + QString::number(registros) + QLatin1Char(')'));
    dia.setForeColor(kAzul);
  }
  if (raiz.Children() == 0) {
    const QString mensaje = QStringLiteral("No se registro actividad en los ultimos ") + QString::number(historicos_) +
                            QStringLiteral(" días.");
    ui::Node nada = Tree.Add(raiz, ui::tvwChild, mensaje, mensaje);
    nada.setForeColor(kAzul);
    nada.setExpanded(true);
    nada.EnsureVisible();
  } else {
    Tree.setVisible(true);
    if (!ultimo.isNull()) {
      ultimo.EnsureVisible();
      ultimo.setText(ultimo.Text() + textoUltima_);
      ultimo.setBold(true);
      ultimo.setExpanded(true);
    }
  }
  InfoBar.setValue(0);
}

void ClientePlano::Apartados(ui::TreeView& T2, ui::ImageList* imagenes) {
  T2.Clear();
  T2.setImageList(imagenes);
  T2.setBackColor(fondo_);
  for (const SectorApartados& s : apartados_) {
    ui::Node nodo = T2.Add(ui::Node(), ui::tvwLast, s.clave, s.texto, sectors::kImagenSector);
    nodo.setTag(s.tag);
    nodo.setBold(true);
    nodo.setExpanded(true);
    for (const SectorApartados::Pestana& t : s.pestanas) {
      ui::Node hijo = T2.Add(nodo, ui::tvwChild, t.clave, t.texto, sectors::kImagenApartado);
      hijo.setTag(t.tag);
    }
  }
  ui::Node historial = T2.Add(ui::Node(), ui::tvwLast, QStringLiteral("HHISTORY"), QStringLiteral("Historial"),
                              sectors::kImagenHistorial);
  historial.setBold(true);
  historial.setTag(QStringLiteral("HHISTORY"));
  historial.setSelected(true);
  T2.FirstNode().EnsureVisible();
  T2.setVisible(true);
}

qint64 ClientePlano::Delegaciones(ui::ComboBox& C2, const QString& empresa) {
  QStringList delegaciones;
  qint64 primera = 0;
  // The collation's equality is the case-only match the program's exact
  // query makes, and the program's index on the company serves it: a good
  // engineer does not scan the table with Like for a key.
  c_.paso("SELECT rowid, * FROM Clientes WHERE Empresa = ?1 ORDER BY Empresa", {empresa},
          [&](sqlite3_stmt* st) {
            if (delegaciones.isEmpty()) primera = sqlite3_column_int64(st, 0);
            delegaciones << textoColumna(st, indice(st, QStringLiteral("Delegacion")));
          });
  C2.Clear();
  C2.AddItems(delegaciones);
  C2.setEnabled(delegaciones.size() > 1);
  return primera;
}

PanelesPlanos::PanelesPlanos(mainwindow::VPrincipal& v) {
  form.Move(v.Left(), v.Top(), v.Width(), v.Height());
  for (auto [nuestro, suyo] : {std::pair<ui::Control*, ui::Control*>{&v.G1, &G1}, {&v.T1, &T1}, {&v.T2, &T2},
                               {&v.Tree, &Tree}, {&v.info, &info}, {&v.InfoBar, &InfoBar}})
    suyo->Move(nuestro->Left(), nuestro->Top(), nuestro->Width(), nuestro->Height());
  clients::PrepararGridFicha(G1);
  pictures::fillImageList(ITree, QStringLiteral("VPrincipal.ITree"));
  form.Show();
}

bool PanelesPlanos::MismosQueLaVentana(mainwindow::VPrincipal& v, ClientePlano& cliente, const QList<qint64>& filas) {
  for (int i = 0; i < filas.size(); ++i) {
    v.C2.setListIndex(i);
    cliente.Mostrar(paneles, filas[i]);
    PanelesCliente nuestros{v.G1, v.T1, v.T2, v.Tree, v.info, v.InfoBar, &v.ITree};
    if (!MismosPaneles(nuestros, paneles)) return false;
  }
  return true;
}

}  // namespace benchdatos
