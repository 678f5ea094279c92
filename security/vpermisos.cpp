// The permissions window.
#include "security/vpermisos.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/gestores.h"
#include "foundation/mensaje.h"
#include "foundation/perfil.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "security/gplantillas.h"
#include "resources/imagelists.h"
#include "security/programa.h"

#include <QHash>

namespace security {

namespace {

constexpr int kClaveTemporalAsignada = 50;
constexpr int kPermisosNoGuardados = 132;
constexpr int kRegistroIlegible = 136;
constexpr int kSi = 0;  // the grid's mark pictures: SI first, NO second
constexpr int kNo = 1;

// The rights of each list, by position: caption and record member.
struct Derecho {
  const char* caption;
  quint8 RegUsuario::*miembro;
};
const Derecho kClientes[] = {{"Crear", &RegUsuario::PermNuevo},
                             {"Cambiar", &RegUsuario::PermEditar},
                             {"Borrar", &RegUsuario::PermBorrar},
                             {"Crear delegaciónes", &RegUsuario::PermSede},
                             {"Añadir valores en listas", &RegUsuario::PermListas}};
const Derecho kHerramientas[] = {{"Crear productos/servicios", &RegUsuario::PermProductos},
                                 {"Crear plantillas office", &RegUsuario::PermPlantillas},
                                 {"Acceso a Informes/Imprimir cliente", &RegUsuario::PermInformes},
                                 {"Acceso a busqueda avanzada", &RegUsuario::PermBusqueda},
                                 {"Acceso a Agenda", &RegUsuario::PermAgenda}};

// One write; true when it answered done, or made the file that was missing
// (the file layer then answers 2 although the record is there).
bool escrito(ContextoSeguridad& ctx, qint16 operacion, const QString& nombre) {
  FalloSeguridad f = FalloSeguridad::Ninguno;
  const qint16 r = AccesoSeguridad(ctx, operacion, nombre, &f);
  return r == 0 || (r == 2 && f == FalloSeguridad::SinFichero);
}

// Writes GestorEditado as the record of nombre: over it when the file holds
// it, else into the first free slot or at the end.
// A look-up that fails writes nothing: a manager whose record cannot be read
// is never added a second time.
bool escribirPorNombre(ContextoSeguridad& ctx, const QString& nombre) {
  FalloSeguridad fallo = FalloSeguridad::Ninguno;
  const qint16 r = BuscarRegistro(nombre, nullptr, &fallo);
  if (r == 2 && fallo != FalloSeguridad::SinFichero) return false;
  return escrito(ctx, r == 0 ? 5 : 6, nombre);
}

// The security file has a header record.
bool tieneCabecera() {
  EstadoSeguridad aparte;
  ContextoSeguridad ctx{aparte, foundation::app().RutaBase, {}, {}};
  return AccesoSeguridad(ctx, 7, QString()) == 0;
}

}  // namespace

QString NombreGestorEntrada(const QString& texto, int n) {
  const QString item = base::Trim(foundation::LeerCampoBarra(texto, n));
  return item.isEmpty() ? texto : item;
}

VPermisos::VPermisos() : ui::Form(QStringLiteral("VPermisos")) {
  ComoVentanaDeSeguridad(*this, QStringLiteral("Permisos de acceso"), 10455, 7275);

  L0.Move(240, 150, 4200, 255);
  L0.setCaption(QStringLiteral("Permisos del Gestor"));
  L0.setFontBold(true);
  L0.setBackStyle(0);
  CG.Move(240, 480, 3720, 315);
  CG.setStyle(ui::vbComboDropdownList);
  Ch2.Move(4080, 480, 3360, 315);
  Ch2.setCaption(QStringLiteral("El Gestor administra `La Velnaris´"));
  Ch2.setBackColor(ui::vbWhite);
  // Under the buttons, as wide as the window allows: the caption ends with
  // the manager's name, up to 40 characters.
  CReset.Move(4080, 900, 6120, 315);
  CReset.setCaption(QStringLiteral("Deshacer clave del gestor "));
  CReset.setBackColor(ui::vbWhite);
  BAceptar.Move(7560, 480, 1275, 375);
  BAceptar.setCaption(QStringLiteral("Aplicar"));
  BCancelar.Move(8940, 480, 1275, 375);
  BCancelar.setCaption(QStringLiteral("Salir"));
  BCancelar.setCancel(true);
  Ch1.Move(240, 1260, 9960, 315);
  Ch1.setCaption(QStringLiteral("Este gestor solo debe ver clientes propios o con permisos delegados."));
  Ch1.setBackColor(ui::vbWhite);
  L1.Move(240, 1680, 4800, 255);
  L1.setCaption(QStringLiteral("Gestión de Clientes"));
  L1.setFontBold(true);
  L1.setBackStyle(0);
  Cl.Move(240, 1920, 4800, 1380);
  L2.Move(5280, 1680, 4935, 255);
  L2.setCaption(QStringLiteral("Herramientas"));
  L2.setFontBold(true);
  L2.setBackStyle(0);
  Her.Move(5280, 1920, 4935, 1380);
  L3.Move(240, 3420, 4800, 255);
  L3.setCaption(QStringLiteral("Apartados"));
  L3.setFontBold(true);
  L3.setBackStyle(0);
  G.Move(240, 3660, 9975, 3120);
  Colaboradores.Move(240, 6900, 7200, 255);
  Colaboradores.setCaption(QStringLiteral("Pulsa aqui para accesos de colaboradores en apartados "));
  Colaboradores.setFont(ui::Font{QStringLiteral("Verdana"), 8.25, true, false, true});
  Colaboradores.setForeColor(ui::vbBlue);
  Colaboradores.setBackStyle(0);
  Colaboradores.setMousePointer(ui::vbCustom);

  CG.Click = [this] { CG_Click(); };
  Ch2.Click = [this] { Ch2_Click(); };
  G.CellDblClick = [this](int r, int c) { G_CellDblClick(r, c); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  Colaboradores.Click = [this] { Colaboradores_Click(); };
}

QString VPermisos::rol() const { return foundation::app().ConfigInicio.ModoPermisos; }

bool VPermisos::permitido() const {
  const QString r = rol();
  if (r == QLatin1String("2")) return PuedeAdministrarSeguridad();
  // The first set-up: only below high security, by whoever may change the level.
  if (r == QLatin1String("3"))
    return base::Trim(foundation::app().NivelSeguridad()) != QLatin1String("3") && PuedeUsarHerramientasSeguridad();
  return false;
}

void VPermisos::Form_Load() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarDerecho(permitido())) {
    Unload();
    return;
  }
  base::ErrorTrap trap;
  trap.run([&] { pictures::fillImageList(I1, QStringLiteral("VPermisos.I1")); });
  G.setImageList(&I1);
  S1.Move(CG.Left() - 10, CG.Top() - 10, CG.Width() + 30, CG.Height() + 30);
  CReset.setTag(CReset.Caption());
  Cl.Clear();
  Her.Clear();
  G.Clear(true);
  trap.run([&] {
    G.AddColumn(QStringLiteral("Sector"), QStringLiteral("Sector"), ui::ecgHdrTextALignLeft, -1, 140);
    G.AddColumn(QStringLiteral("Selected"), QStringLiteral("SI/NO"), ui::ecgHdrTextALignCentre, -1, 60);
    G.AddColumn(QStringLiteral("NApartado"), QStringLiteral("Apartado"), ui::ecgHdrTextALignLeft, -1, 160);
    G.AddColumn(QStringLiteral("NDescriptivo"), QStringLiteral("Descripción"), ui::ecgHdrTextALignLeft, -1, 420);
    G.AddColumn(QStringLiteral("Lwite"), QStringLiteral("Lwite"), ui::ecgHdrTextALignLeft, -1, 1, false);
  });
  Ch1.setValue(ui::vbChecked);
  for (int i = 0; i < 5; ++i) {
    Cl.AddItem(QString::fromUtf8(kClientes[i].caption));
    Cl.setItemData(Cl.NewIndex(), i + 1);
    Her.AddItem(QString::fromUtf8(kHerramientas[i].caption));
    Her.setItemData(Her.NewIndex(), i + 1);
  }

  // The tabs' descriptions; the first catalogue row of a table counts.
  QHash<QString, QString> descripciones;
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM InventarioTablas Where Tipo = '4' ORDER BY NombreDescriptivo ASC;"),
        db::dbOpenDynaset);
    while (!rs.EOF()) {
      const base::Variant n = rs["NombreTabla"].Value();
      const base::Variant d = rs["NombreDescriptivo"].Value();
      const QString k = (n.isNull() ? QString() : n.text()).toCaseFolded();
      if (!descripciones.contains(k)) descripciones.insert(k, d.isNull() ? QString() : d.text());
      rs.MoveNext();
    }
  });
  const foundation::Perfil& p = s.Perfil;
  for (int sec = 0; sec < foundation::SectoresEnUso(p); ++sec) {
    if (foundation::LeerDato(p.DefSectores(sec), 2) != QLatin1String("1")) continue;
    const int tabs = foundation::ApartadosDelSector(p, sec);
    for (int t = 0; t < tabs; ++t) {
      const QString& def = p.DefApartados(sec, t);
      if (foundation::LeerDato(def, 4) != QLatin1String("1")) continue;
      trap.run([&] {
        const int row = G.AddRow();
        G.setCellText(row, QStringLiteral("Sector"), foundation::LeerDato(p.DefSectores(sec), 1));
        G.setCellIcon(row, QStringLiteral("Selected"), kSi);
        G.setCellText(row, QStringLiteral("NApartado"), foundation::LeerDato(def, 1));
        G.setCellText(row, QStringLiteral("NDescriptivo"),
                      descripciones.value(foundation::LeerDato(def, 2).toCaseFolded()));
        G.setCellText(row, QStringLiteral("Lwite"), QStringLiteral("%1,%2").arg(sec).arg(t));
        ui::Font negrita = G.Font();
        negrita.Bold = true;
        G.setCellFont(row, G.ColumnIndex(QStringLiteral("Sector")), negrita);
      });
    }
  }

  CG.Clear();
  const QStringList gestores = ListaGestores();
  for (const QString& g : gestores)
    CG.AddItem(BuscarRegistro(g) == 1 ? g + QString::fromUtf8(kPendiente) : g);
  if (CG.ListCount() > 0) CG.setListIndex(0);

  if (rol() == QLatin1String("3")) {
    Ch2.setValue(ui::vbChecked);
    Ch2.setEnabled(false);
    bloquear(true);
    ui::MsgBox(QString::fromUtf8("El primer paso, es elegir el primer  `Administrador´ para La Velnaris.") +
                   QChar(13) + QString::fromUtf8("Esta persona es la encargada de gestiónar la Seguridad y tiene "
                                                 "acceso a todo"),
               ui::vbOKOnly);
  }
}

void VPermisos::bloquear(bool bloqueado) {
  for (ui::Control* c : std::initializer_list<ui::Control*>{&Cl, &Her, &G, &Ch1}) c->setEnabled(!bloqueado);
}

bool VPermisos::marcaSi(int row) const { return G.CellIcon(row, QStringLiteral("Selected")) == kSi; }

void VPermisos::marcar(int row, bool si) { G.setCellIcon(row, QStringLiteral("Selected"), si ? kSi : kNo); }

bool VPermisos::claveFila(int row, int& sector, int& tab) const {
  const QStringList k = G.CellText(row, QStringLiteral("Lwite")).split(QLatin1Char(','));
  if (k.size() != 2) return false;
  bool a = false, b = false;
  sector = k[0].toInt(&a);
  tab = k[1].toInt(&b);
  return a && b && sector >= 0 && sector < RegUsuario::kSectors && tab >= 0 && tab < RegUsuario::kTabs;
}

void VPermisos::ConcederTotal() {
  Ch1.setValue(ui::vbUnchecked);
  for (int i = 0; i < Cl.ListCount(); ++i) Cl.setSelected(i, true);
  for (int i = 0; i < Her.ListCount(); ++i) Her.setSelected(i, true);
  for (int r = 1; r <= G.Rows(); ++r) marcar(r, true);
}

void VPermisos::MarcarDerecho(ui::CheckListBox& lista, qint16 item, quint8 valor) {
  for (int i = 0; i < lista.ListCount(); ++i)
    if (lista.ItemData(i) == item) lista.setSelected(i, valor != 0);
}

void VPermisos::MostrarPermisos() {
  const RegUsuario& g = foundation::app().GestorEditado;
  for (int i = 0; i < 5; ++i) {
    MarcarDerecho(Cl, qint16(i + 1), g.*kClientes[i].miembro);
    MarcarDerecho(Her, qint16(i + 1), g.*kHerramientas[i].miembro);
  }
  Ch1.setValue(g.SoloPropios != 0 ? ui::vbChecked : ui::vbUnchecked);
  Ch2.setValue(g.PermAdmin != 0 ? ui::vbChecked : ui::vbUnchecked);
  for (int r = 1; r <= G.Rows(); ++r) {
    int sec = 0, tab = 0;
    if (claveFila(r, sec, tab)) marcar(r, g.access(sec, tab) == 1);
  }
}

void VPermisos::CG_Click() {
  if (CG.ListCount() == 0) return;
  foundation::AppState& s = foundation::app();
  const QString nombre = NombreGestorEntrada(CG.Text(), 2);
  RegUsuario encontrado;
  FalloSeguridad fallo = FalloSeguridad::Ninguno;
  registro_ = BuscarRegistro(nombre, &encontrado, &fallo);
  // No security file at all (the first set-up) holds no record for anyone.
  if (registro_ == 2 && fallo == FalloSeguridad::SinFichero) registro_ = 1;
  conRegistro_ = registro_ == 0;
  if (registro_ == 2) {
    // Not read is not "no record": nothing is shown as his, and Aplicar
    // refuses until a look-up succeeds.
    foundation::Mensaje(kRegistroIlegible, FicheroSeguridad());
    return;
  }
  if (conRegistro_) {
    s.GestorEditado = encontrado;
    MostrarPermisos();
    CReset.setEnabled(true);
    CReset.setCaption(CReset.Tag() + QLatin1Char(' ') + ui::literalCaption(nombre));
  } else {
    ConcederTotal();
    CReset.setEnabled(false);
    CReset.setCaption(CReset.Tag());
    // A manager without a record is no administrator until the user ticks
    // the box: the state of the manager looked up before is not his. The
    // first set-up makes its administrator and keeps the box ticked.
    if (rol() != QLatin1String("3") && Ch2.Value() != ui::vbUnchecked) {
      sinRegistroAlLimpiar_ = true;
      Ch2.setValue(ui::vbUnchecked);
      sinRegistroAlLimpiar_ = false;
    }
    bloquear(Ch2.Value() == ui::vbChecked);
  }
}

void VPermisos::Ch2_Click() {
  if (Ch2.Value() == ui::vbChecked) {
    ConcederTotal();
    bloquear(true);
    return;
  }
  // The first set-up always makes an administrator: the box stays ticked.
  if (rol() == QLatin1String("3")) {
    Ch2.setValue(ui::vbChecked);
    return;
  }
  // Cleared for a manager without a record: he was no administrator, so no
  // administrator is lost.
  if (sinRegistroAlLimpiar_) return;
  const QString actual = NombreGestorEntrada(CG.Text(), 2);
  bool otro = false;
  for (int i = 0; i < CG.ListCount() && !otro; ++i) {
    const QString nombre = NombreGestorEntrada(CG.List(i), 2);
    RegUsuario r;
    otro = nombre != actual && BuscarRegistro(nombre, &r) == 0 && r.PermAdmin == 1;
  }
  if (!otro) {
    Ch2.setValue(ui::vbChecked);
    ui::MsgBox(CG.Text() + QString::fromUtf8(" Es el único administrador, antes de quitar los permisos de Admin,") +
                   QChar(13) + QStringLiteral("debe conceder este rol a otro Gestor."),
               ui::vbOKOnly);
    return;
  }
  bloquear(false);
}

void VPermisos::G_CellDblClick(int Row, int Col) {
  if (Row < 1 || Col != G.ColumnIndex(QStringLiteral("Selected"))) return;
  marcar(Row, !marcaSi(Row));
}

void VPermisos::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  if (!ComprobarDerecho(permitido())) return;
  const QString papel = rol();
  if (registro_ == 2) {
    foundation::Mensaje(kRegistroIlegible, FicheroSeguridad());
    return;
  }
  if (CG.ListIndex() < 0) {
    if (papel == QLatin1String("3"))
      ui::MsgBox(QStringLiteral("Elija primero el Gestor que será el Administrador."), ui::vbOKOnly);
    return;
  }
  // A manager without a record (or whose file cannot be read) gets a new
  // one, with a temporary password.
  // The entry's stored name whole, before it is read back from the entry: a
  // name holding "|" (stored before names were checked) would otherwise be
  // read as part of it, and the record written under another name.
  const QString entrada = CG.Text();
  const QString pendienteApl = QString::fromUtf8(kPendiente);
  if (!NombreGestorValido(entrada.endsWith(pendienteApl) ? entrada.chopped(pendienteApl.size()) : entrada)) return;
  const bool pendiente = entrada.contains(QLatin1Char('|')) || !conRegistro_;
  const QString nombre = NombreGestorEntrada(entrada, 2);

  // The record as the window shows it; a new record starts from nothing.
  RegUsuario g = pendiente ? RegUsuario{} : s.GestorEditado;
  for (int i = 0; i < 5; ++i) {
    g.*kClientes[i].miembro = Cl.Selected(i) ? 1 : 0;
    g.*kHerramientas[i].miembro = Her.Selected(i) ? 1 : 0;
  }
  g.PermAdmin = Ch2.Value() == ui::vbChecked ? 1 : 0;
  g.SoloPropios = Ch1.Value() == ui::vbChecked ? 1 : 0;
  for (int r = 1; r <= G.Rows(); ++r) {
    int sec = 0, tab = 0;
    if (G.CellText(r, QStringLiteral("NApartado")).isEmpty() || !claveFila(r, sec, tab)) continue;
    g.access(sec, tab) = marcaSi(r) ? 1 : 0;
  }
  g.Nombre = nombre;

  ContextoSeguridad ctx = ContextoPrograma();
  const bool reset = papel == QLatin1String("3") || pendiente || CReset.Value() == ui::vbChecked;
  QString temporal;
  base::ErrorTrap trap;
  if (reset) {
    if (!trap.run([&] { temporal = ClaveTemporalNueva(); })) return;
    g.Clave = temporal;
    g.CambiarClave = -1;
  }
  const RegUsuario antes = s.GestorEditado;
  bool ok = true;
  if (papel == QLatin1String("3") && !tieneCabecera()) {
    // A new file: its header first, still at the low level, so that the
    // administrator's record has its place after it.
    RegUsuario bajo;
    bajo.Nombre = QStringLiteral("0");
    s.GestorEditado = bajo;
    ok = escrito(ctx, 2, QString());
  }
  s.GestorEditado = g;
  ok = ok && (!reset || trap.run([&] { CodificarClave(s, true); }));
  ok = ok && escribirPorNombre(ctx, nombre);
  if (ok && papel == QLatin1String("3")) {
    // The header only once the administrator is there: a failure must not
    // leave high security without anyone who can log in.
    RegUsuario cabecera = s.GestorEditado;
    cabecera.Nombre = QStringLiteral("3");
    trap.run([&] { cabecera.Clave = ClaveTemporalNueva(); });  // a filler nobody reads
    const RegUsuario admin = s.GestorEditado;
    s.GestorEditado = cabecera;
    ok = escrito(ctx, 2, QString());
    if (ok) s.CabeceraSeguridad = cabecera;
    // From now on missing security files are a damaged installation.
    if (ok) trap.run([] { RegistrarSeguridadActivada(true); });
    s.GestorEditado = admin;
  }
  if (!ok) {
    s.GestorEditado = antes;
    foundation::Mensaje(kPermisosNoGuardados, FicheroSeguridad());
    return;
  }
  if (reset) {
    CReset.setValue(ui::vbUnchecked);
    foundation::Mensaje(kClaveTemporalAsignada, temporal);
  }
  if (papel == QLatin1String("3")) {
    s.GestorActual = s.GestorEditado;
    // The record exactly as written, for copy mode 4 below.
    s.BufferSeguridad = s.GestorEditado;
  }
  MostrarGestorIniciado(s.GestorActual.Nombre.value);
  if (base::Trim(s.GestorEditado.Nombre.value) == base::Trim(s.GestorActual.Nombre.value))
    CopiarRegistroSeguridad(s, QString(), 4);
  AplicarPermisos();
  if (papel == QLatin1String("3")) {
    Unload();
    return;
  }
  CG.RemoveItem(CG.ListIndex());
  CG.AddItem(nombre);
  CG.setText(nombre);
}

void VPermisos::Colaboradores_Click() {
  if (CG.ListIndex() < 0) return;
  GPlantillasSeguridad plantilla;
  plantilla.TextoGestor = CG.Text();
  plantilla.Show(ui::vbModal);
}

}  // namespace security
