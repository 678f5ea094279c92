// The main window's record side: tree, record grid and activity tree in one
// pane, and the information box.
#include "sectors/ladoregistros.h"

#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/errors.h"
#include "platform/db/database.h"
#include "platform/files/records.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/accesogrid.h"
#include "sectors/actividad.h"
#include "sectors/arbolapartados.h"
#include "sectors/comandosapartados.h"
#include "sectors/comandosgrid.h"
#include "sectors/ratongrid.h"
#include "sectors/rellenarrgrid.h"
#include "sectors/textoinfo.h"
#include "security/fgestores.h"

#include <QCursor>
#include <QWidget>

namespace sectors {

namespace {

// The word under a tab whose table the database did not have.
QString TextoTablaQueFaltaba(const QString& tabla, foundation::AperturaApartado apertura) {
  if (apertura == foundation::AperturaApartado::Creada)
    return QString::fromUtf8("La tabla %1 de este apartado no estaba en la base de datos: se ha creado vacía. "
                             "\"Comprobar y reparar Datos\" le añade los campos de sus columnas.")
        .arg(tabla);
  return QString::fromUtf8("No es posible abrir la tabla %1 de este apartado: falta en la base de datos o no se "
                           "puede leer. No se muestran registros.")
      .arg(tabla);
}

const char* const kApartadoBorrado = "Este apartado ya no existe: lo ha borrado otro puesto.";

// The live profile in place of the one in memory when another workstation
// has saved it since this one read it (its tabs may be gone, or have moved
// to other slots). Answers whether it was taken; a file that cannot be read
// leaves the profile as it is.
bool TomarPerfilDeOtroPuesto() {
  foundation::AppState& s = foundation::app();
  const QByteArray enDisco = foundation::LeerPerfilVivo();
  const QByteArray leido = s.PerfilEnDisco.isEmpty() ? files::encodeRecord(s.Perfil) : s.PerfilEnDisco;
  if (enDisco.isEmpty() || enDisco == leido) return false;
  auto nuevo = std::make_unique<foundation::Perfil>();
  if (!files::decodeRecord(enDisco, *nuevo) || !foundation::PerfilPosible(*nuevo)) return false;
  s.Perfil = *nuevo;
  s.PerfilEnDisco = enDisco;
  return true;
}

constexpr int kImagenHistoria = 30;
constexpr int kImagenSectorInfo = 31;

void imagenInfo(const ControlesRegistros& c, int numero) {
  base::ErrorTrap trap;
  trap.run([&] { c.PicInfo.setPicture(c.IList2.ListImages(numero)); });
}

QString tagDe(const QString& clave) {
  const ui::CommandEntry* e = ui::CommandStore::shared().find(clave);
  return e ? e->Tag() : QString();
}

// --- The commands of the side, by key ------------------------------------------

using Comando = void (*)(LadoRegistros&, const QString& clave);
using Disponible = bool (*)(const LadoRegistros&);

bool siempre(const LadoRegistros&) { return true; }
bool conNArbol(const LadoRegistros& l) { return bool(l.ventanas().NArbol); }

void anadir(LadoRegistros& l, const QString& clave) { AnadirSectorApartado(tagDe(clave), l.ventanas().NArbol); }
void propiedades(LadoRegistros& l, const QString& clave) {
  PropiedadesSectorApartado(tagDe(clave), l.ventanas().NArbol);
}
void borrar(LadoRegistros& l, const QString& clave) {
  if (!BorrarSectorApartado(tagDe(clave), l.controles().InfoBar)) return;
  // The grid may list rows of a table that is gone: the pane goes back to the
  // activity of all sectors.
  l.VerApartados();
  l.MostrarActividad();
}

struct FilaComando {
  const char* clave;
  Comando ejecutar;
  Disponible disponible;
};

const FilaComando kComandos[] = {
    {"ANADIRSECPEST", anadir, conNArbol},
    {"ANADIRPEST", anadir, conNArbol},
    {"PROPIEDADESSECPEST", propiedades, conNArbol},
    {"BORRARSECPEST", borrar, siempre},
};

const FilaComando* fila(const QString& clave) {
  for (const FilaComando& f : kComandos)
    if (clave == QLatin1String(f.clave)) return &f;
  return nullptr;
}

}  // namespace

// The column drag's controls on the main window: the caption box that
// follows the pointer and the marker where the column will land.
struct LadoRegistros::Arrastre {
  explicit Arrastre(ui::Form& ventana) : LDrag(&ventana, "LDrag"), VColPos(&ventana, "VColPos"), TVpos(&ventana, "TVpos") {
    LDrag.setVisible(false);
    LDrag.Move(0, 0, 1815, 285);
    LDrag.setBackColor(0xE0E0E0);
    LDrag.setText(QStringLiteral("Text1"));
    VColPos.setVisible(false);
    VColPos.Move(0, 0, 50, 255);
    VColPos.setBackColor(14737632);
    VColPos.setBarColor(255);
    VColPos.setShowText(false);
    VColPos.setValue(100);
    TVpos.setInterval(15);
    TVpos.setEnabled(false);
  }
  ui::TextBox LDrag;
  ui::ProgressBar VColPos;
  ui::Timer TVpos;
};

LadoRegistros::~LadoRegistros() = default;

LadoRegistros::LadoRegistros(const ControlesRegistros& controles)
    : c_(controles), arrastre_(std::make_unique<Arrastre>(controles.ventana.Ventana())) {
  raton_ = std::make_unique<RatonRGrid>(c_.RGrid, arrastre_->LDrag, arrastre_->VColPos, arrastre_->TVpos, c_.InfoBar,
                                        &c_.T2, RatonRGrid::MenuDeBarra(c_.CmdBar0));
  arrastre_->LDrag.MouseMove = [this](int b, int s, float x, float y) { raton_->LDrag_MouseMove(b, s, x, y); };
  arrastre_->TVpos.TimerEvent = [this] { raton_->TVpos_Timer(); };
  // The grid shows once a fill has given it a tab's columns.
  c_.RGrid.setVisible(false);
  c_.T2.NodeClick = [this](ui::Node n) { T2_NodeClick(n); };
  c_.T2.NodeRightClick = [this](ui::Node n) { T2_NodeRightClick(n); };
  c_.T2.MouseMove = [this](int b, int s, float x, float y) { T2_MouseMove(b, s, x, y); };
  c_.Tree.DblClick = [this] { Tree_DblClick(); };
  c_.Tree.MouseMove = [this](int b, int s, float x, float y) { Tree_MouseMove(b, s, x, y); };
  c_.RGrid.Click = [this] { RGrid_Click(); };
  c_.RGrid.DblClick = [this] { RGrid_DblClick(); };
  c_.RGrid.MouseDown = [this](int b, int s, float x, float y) { RGrid_MouseDown(b, s, x, y); };
  c_.RGrid.MouseMove = [this](int b, int s, float x, float y) { RGrid_MouseMove(b, s, x, y); };
  c_.RGrid.MouseUp = [this](int b, int s, float x, float y) { RGrid_MouseUp(b, s, x, y); };
  // The box is the pane's header, not a place to type; the selected row's
  // text stays dark on the light selection colour the fill gives the grid.
  c_.info.setLocked(true);
  c_.RGrid.setForeColorSel(0);
}

// --- What the shell calls ------------------------------------------------------

void LadoRegistros::VerApartados() {
  if (!letrasPreparadas_) {
    letrasPreparadas_ = true;
    // The grid's first paint would make every glyph its cells show: a
    // tab's first view paid that, the views after it not.
    c_.RGrid.PrepareGlyphs();
  }
  sectors::VerApartados(c_.T2, c_.ITree);
  imagenInfo(c_, kImagenHistoria);
}

void LadoRegistros::AcTree(quint8 NrSector) { sectors::AcTree(c_.Tree, c_.info, c_.InfoBar, c_.RGrid, NrSector); }

void LadoRegistros::ClienteCambiado(bool variasDelegaciones) {
  base::ErrorTrap trap;
  if (variasDelegaciones || c_.RGrid.Visible()) trap.run([this] { MostrarActividad(); });
  trap.run([this] { VerApartados(); });
}

void LadoRegistros::MostrarActividad() {
  c_.RGrid.setVisible(false);
  AcTree(255);
  c_.Tree.setVisible(true);
}

void LadoRegistros::MostrarApartado(int sector, quint8 apartado) {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // A tab whose table is gone because another workstation deleted it is not
  // made again empty: the profile is read as that workstation left it and
  // the tree shows it so.
  {
    const QString pedida = trap.value([&] { return foundation::LeerDato(s.Perfil.DefApartados(sector, apartado), 2); },
                                      QString());
    const bool falta = !pedida.isEmpty() && !trap.value([&] { return s.BaseDatos.TableDefs().contains(pedida); }, true);
    if (falta && TomarPerfilDeOtroPuesto()) {
      trap.run([this] { VerApartados(); });
      trap.run([this] { MostrarActividad(); });
      ui::MsgBox(QString::fromUtf8(kApartadoBorrado), ui::vbOKOnly + ui::vbExclamation);
      return;
    }
  }
  s.SectorActual = sector;
  s.ApartadoActual = apartado;
  const foundation::AperturaApartado apertura = foundation::AbrirApartado(sector, apartado);
  // A tab whose rows cannot be read lists none, never the rows of the tab
  // shown before it.
  if (apertura == foundation::AperturaApartado::NoAbierta) s.RsApartado = db::Recordset();
  // The level decides what the fill lists, so it comes first.
  const bool nivelLeido = trap.run([this] { ComprobarSeguridadAccesoGrid(c_.RGrid); });
  c_.RGrid.setVisible(true);
  c_.Tree.setVisible(false);
  trap.run([this] { RellenarRGrid(c_.RGrid, &c_.T2); });
  SeleccionarNodoApartado(c_.T2, sector, apartado);

  const QString tabla = foundation::LeerDato(s.Perfil.DefApartados(sector, apartado), 2);
  QString nombre, descripcion;
  const bool catalogado = trap.value(
      [&] {
        db::Recordset rs = s.BaseDatos.OpenRecordset(
            QStringLiteral("SELECT NombreDescriptivo, Descripcion FROM InventarioTablas WHERE Tipo = '4' AND "
                           "NombreTabla = ?"),
            db::dbOpenSnapshot, {tabla});
        if (rs.EOF()) return false;
        nombre = rs[QStringLiteral("NombreDescriptivo")].Value().text();
        descripcion = rs[QStringLiteral("Descripcion")].Value().text();
        return true;
      },
      false);
  if (c_.RGrid.Tag().trimmed().toDouble() == 0) {
    if (!catalogado) nombre = foundation::LeerDato(s.Perfil.DefApartados(sector, apartado), 1);
    EscribirInfo(c_.info, nombre,
                 nivelLeido ? QStringLiteral("\rEl gestor no tiene acceso a los registros de este apartado para "
                                             "este cliente.")
                            : QStringLiteral("\rNo es posible leer los permisos de este apartado para este cliente; "
                                             "no se muestran sus registros."));
  } else if (catalogado) {
    EscribirInfo(c_.info, nombre, QStringLiteral("\r") + descripcion);
  }
  if (apertura != foundation::AperturaApartado::Abierto) {
    // The empty grid says why: the tab's table was missing from the database.
    if (!catalogado) nombre = foundation::LeerDato(s.Perfil.DefApartados(sector, apartado), 1);
    EscribirInfo(c_.info, nombre, QStringLiteral("\r") + TextoTablaQueFaltaba(tabla, apertura));
  }
  imagenInfo(c_, kImagenSectorInfo);
}

bool LadoRegistros::ComandoRegistros(const QString& clave) {
  const FilaComando* f = fila(clave);
  // The column, record and agenda commands work on the grid (comandosgrid.h).
  if (!f) return ComandoGrid(clave, ControlesGrid{c_.RGrid, &c_.T2, c_.info, c_.InfoBar, *raton_});
  if (f->disponible(*this)) f->ejecutar(*this, clave);
  return true;
}

bool LadoRegistros::ComandoDisponible(const QString& clave) const {
  const FilaComando* f = fila(clave);
  if (!f) return ClavesComandosGrid().contains(clave) && ComandoGridDisponible(clave);
  return f->disponible(*this);
}

// --- Handlers ------------------------------------------------------------------

void LadoRegistros::punteroFlecha() {
  ui::Form& v = c_.ventana.Ventana();
  if (v.MousePointer() != ui::vbArrow) v.setMousePointer(ui::vbArrow);
}

void LadoRegistros::T2_NodeClick(const ui::Node& Node) {
  const NodoApartados nodo = LeerNodo(Node.Tag());
  switch (nodo.tipo) {
    case NodoApartados::Sector: clicSector(nodo.sector); break;
    case NodoApartados::Apartado: MostrarApartado(nodo.sector, quint8(nodo.apartado)); break;
    case NodoApartados::Historial:
      imagenInfo(c_, kImagenHistoria);
      MostrarActividad();
      break;
    case NodoApartados::Ninguno: break;
  }
}

void LadoRegistros::clicSector(int sector) {
  foundation::AppState& s = foundation::app();
  const int anterior = s.SectorActual;
  s.SectorActual = sector;
  c_.info.setText(QString());
  base::ErrorTrap trap;
  QString gestor;
  bool hayFila = false;
  const auto leerGestor = [&] {
    return trap.run([&] {
      const QString empresa = s.RsClientes[QStringLiteral("Empresa")].Value().text();
      const QString delegacion = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
      s.RsAux = s.BaseDatos.OpenRecordset(
          // client rows: shown client
          QStringLiteral("SELECT [%1] FROM SecSeg WHERE Empresa = ? AND Delegacion = ?")
              .arg(foundation::ColumnaSGD(sector)),
          db::dbOpenDynaset, {empresa, delegacion});
      hayFila = !s.RsAux.EOF();
      gestor = hayFila ? s.RsAux[foundation::ColumnaSGD(sector)].Value().text() : QString();
    });
  };
  if (!leerGestor()) {
    ui::MsgBox(QStringLiteral("Existe un problema en la relación del Cliente con los apartados.Contacte son el "
                              "soporte tecnico"));
    return;
  }
  const auto sinGestor = [&] { return hayFila && (gestor.isEmpty() || gestor == QLatin1String("?")); };
  if (sinGestor() && s.PreferenciasBase.ObligarGestor == 1) {
    trap.run([] {
      security::FGestores ventana;
      ventana.Show(ui::vbModal);
    });
    // Asked once: asking again and again would leave the user no way out.
    // Closed without a manager, the sector shows as it does where a manager
    // is not required, its summary saying that none is assigned.
    if (!leerGestor()) {
      s.SectorActual = anterior;
      trap.run([&] { s.RsAux.Close(); });
      if (c_.RGrid.Visible()) SeleccionarNodoApartado(c_.T2, anterior, s.ApartadoActual);
      return;
    }
  }
  if (sinGestor())
    EscribirInfo(c_.info, QStringLiteral("No hay un Gestor asignado"),
                 QStringLiteral(" a este apartado, debe asignar el Gestor cuanto antes.La agenda,informes, etc no "
                                "contienen datos del apartado."));
  else if (hayFila)
    EscribirInfo(c_.info, QStringLiteral("Gestor : "), gestor);
  trap.run([&] { s.RsAux.Close(); });
  imagenInfo(c_, kImagenSectorInfo);
  c_.RGrid.setVisible(false);
  AcTree(quint8(sector));
  c_.Tree.setVisible(true);
}

void LadoRegistros::T2_NodeRightClick(const ui::Node& Node) {
  foundation::AppState& s = foundation::app();
  const int sector = s.SectorActual;
  const int apartado = s.ApartadoActual;
  base::ErrorTrap trap;
  const bool conDialogo = ComandoDisponible(QStringLiteral("PROPIEDADESSECPEST"));
  if (!trap.value([&] { return PrepararMenuApartados(Node, conDialogo); }, false)) return;
  // The grid must not go on listing one tab's rows while another is current:
  // the column and record commands work on the current tab.
  if (c_.RGrid.Visible() && (s.SectorActual != sector || s.ApartadoActual != apartado)) {
    c_.RGrid.setVisible(false);
    c_.Tree.setVisible(true);
  }
  trap.run([this] { c_.CmdBar0.setTag(QString()); });
  // Just below the pointer, in the main window's terms.
  QWidget* arbol = c_.T2.widget();
  const QPoint dentro = arbol ? arbol->mapFromGlobal(QCursor::pos()) : QPoint();
  int x = c_.T2.Left() / ui::Screen::TwipsPerPixelX() + dentro.x();
  int y = (c_.T2.Top() + 90) / ui::Screen::TwipsPerPixelY() + dentro.y();
  trap.run([&] {
    ui::CommandBar::ClientToScreen(c_.ventana.Ventana(), x, y);
    c_.CmdBar0.ShowPopupMenu(QStringLiteral("ADAPTARSECPEST"), x, y);
  });
}

void LadoRegistros::T2_MouseMove(int, int, float, float) { punteroFlecha(); }

void LadoRegistros::Tree_DblClick() {
  ui::Node nodo = c_.Tree.SelectedItem();
  if (nodo.isNull() || nodo.Parent().isNull() || nodo.Children() > 0) return;
  RegistroActividad r;
  if (!LeerRegistroActividad(nodo.Tag(), r)) return;
  MostrarApartado(r.sector, quint8(r.apartado));
  base::ErrorTrap trap;
  trap.run([&] {
    const int fila = FilaDeRegistro(c_.RGrid, r.sector, r.apartado, r.fecha);
    if (fila == 0) return;
    c_.RGrid.setRow(fila);
    c_.RGrid.setCol(0);
    c_.RGrid.setRowSel(fila);
    c_.RGrid.setColSel(c_.RGrid.Cols() - 1);
  });
}

void LadoRegistros::Tree_MouseMove(int, int, float, float) { punteroFlecha(); }

// The record grid's events go to its mouse (ratongrid.h); a click does
// nothing more than the release has done.
void LadoRegistros::RGrid_Click() {}
void LadoRegistros::RGrid_DblClick() { raton_->RGrid_DblClick(); }
void LadoRegistros::RGrid_MouseDown(int b, int s, float x, float y) { raton_->RGrid_MouseDown(b, s, x, y); }
void LadoRegistros::RGrid_MouseMove(int b, int s, float x, float y) { raton_->RGrid_MouseMove(b, s, x, y); }
void LadoRegistros::RGrid_MouseUp(int b, int s, float x, float y) { raton_->RGrid_MouseUp(b, s, x, y); }

}  // namespace sectors
