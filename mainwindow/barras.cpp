// The command entries and the twenty bars of the main program, built once
// by the main window's load into the shared store.
#include "mainwindow/vprincipal.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/textos.h"
#include "platform/ui/commandbar.h"

namespace mainwindow {

namespace {

using ui::CommandStyle;
// One-letter names keep each row of the table on one line. S and P also decide what
// ClavesDeComandos leaves out.
constexpr CommandStyle N = CommandStyle::Normal;
constexpr CommandStyle S = CommandStyle::Separator;
constexpr CommandStyle P = CommandStyle::Panel;
constexpr CommandStyle K = CommandStyle::Check;

// Counts from one, so F(1) is vbKeyF1 itself and F(8) is vbKeyF1 + 7. It relies on the function
// keys having consecutive codes.
constexpr int F(int n) { return ui::vbKeyF1 + n - 1; }
constexpr int kCtrl = ui::vbCtrlMask;

// One entry: its caption is the text (UTF-8) or, with textoId, the string
// table's text in the running language.
struct Entrada {
  // The key under which the store holds the entry. The bars, the drop-down pairs and the
  // dispatcher's table find it by this exact spelling, so a rename has to be made in all of them.
  const char* clave;
  const char* caption = "";
  // Rows that name no icon pass -1. Zero is a value of its own, used by REPORTES and NUEVARAMA, so
  // it must not be read as "not given".
  int icono = -1;
  CommandStyle estilo = N;
  const char* ayuda = "";
  // Zero means no shortcut: ConfigureButtons then skips setShortcut and mayus is not looked at.
  int tecla = 0;
  int mayus = 0;
  bool oculta = false;
  // When it is not zero it wins over the caption, which such rows leave empty.
  int textoId = 0;
};

// Every entry, in the order of the tables.
const Entrada kEntradas[] = {
    // The menu bar STANDARD.
    {"MUSUARIO", "Usuario"},
    {"SEP3", "", -1, S},
    {"MCLIENTE", "Clientes"},
    {"SEP1", "", -1, S},
    {"MHERRAMIENTAS", "Herramientas"},
    {"SPLIT", "", -1, S},
    {"ALERTA", "", -1, P, "Aviso de Alertas", 0, 0, true},
    {"TALERTAS", "¡ Consulte Alertas !", -1, N, "", 0, 0, true},
    {"SEP2", "", -1, S},
    {"MAYUDA", "Ayuda"},
    // Its drop-downs and sub-menus.
    {"MUCLAVE", "Cambiar clave de acceso"},
    {"MCEDITAR", "Gestión cliente(s)", -1, N, "Añadir,Borrar etc..", F(8)},
    {"MCIMPRIMIR", "Imprimir datos Cliente", -1, N, "", F(11)},
    {"MHPRODUCTOS", "Gestion de Productos y Servicios"},
    {"MHPLANTILLAS", "Gestión de plantillas Office"},
    {"MHSEGURIDAD", "Gestión de Gestores y Seguridad"},
    {"MHGESTIONBASE", "Gestion de la Base de Datos"},
    {"MHIMPORTAR", "Importar Datos"},
    {"MHADAPTAR", "Adaptar La Velnaris"},
    {"MHPREFERENCIAS", "Propiedades de La Velnaris"},
    {"MHGESTORES", "Gestores de Clientes"},
    {"MHTRANSFERIR", "Sustituir Gestores en Clientes"},
    {"MHPERMISOS", "Dar acceso a Gestores"},
    {"MHRESETCLAVE", "Deshacer clave de un Gestor"},
    {"MHNIVELSEGURIDAD", "Cambiar nivel de Seguridad"},
    {"MHAPERFIL", "Cargar Perfil"},
    {"MHAEXPORTAR", "Exportar Perfil"},
    {"MHACAMPOS", "Adaptar Campos"},
    {"MAOPINION", "¡Su opinión cuenta!"},
    {"MABACKUP", "Hacer copia de Seguridad"},
    {"MAMANUALES", "Manuales Online", -1, N, "", F(1)},
    {"SEP4", "", -1, S},
    {"MAACERCADE", "Acerca de La Velnaris"},
    // The tool bar BAR1.
    {"CBPT", "", 50},
    {"CBP", "", -1, P},
    {"CPD", "", -1, P},
    {"CBPB", "Buscar", 5},
    {"SPLIT2", "", -1, S},
    {"REPORTES", "", 0, N, "Informes y Listados"},
    {"SPLIT3", "", -1, S},
    {"AGENDA", "", 3, N, "Citas,Tareas,etc.."},
    {"SPLIT4", "", -1, S},
    {"BAVANZADA", "", 4, N, "Buscar en todos los Datos"},
    // The search bar BARBAVANZADA.
    {"SEP5", "", -1, S},
    {"CBA", "", -1, P},
    {"CBAB", "", 19, P},
    {"IBA", "", 19},
    // The main window's pop-ups.
    {"VERAVISOENAGENDA", "Ver en Agenda"},
    {"COPIARSELECCION", "Duplicar Registro"},
    {"BORRARSELECCION", "", -1, N, "", 0, 0, false, 3509},
    {"NUEVAENTRADA", "", -1, N, "", 0, 0, false, 3510},
    {"FINACCION", "", -1, N, "", 0, 0, false, 3511},
    {"GUARDARCOLUMNA", "", -1, N, "", 0, 0, false, 3574},
    {"ANADIRCOLUMNA", "", -1, N, "", 0, 0, false, 3575},
    {"BORRARCOLUMNA", "", -1, N, "", 0, 0, false, 3576},
    {"PROPIEDADESCOLUMNA", "", -1, N, "", 0, 0, false, 3577},
    {"ANADIRPEST", ""},
    {"ANADIRSECPEST", "Añadir "},
    {"BORRARSECPEST", "Borrar "},
    {"PROPIEDADESSECPEST", "Propiedades"},
    {"CAMBIARCOLORFONDOGRID", "Cambiar color de fondo"},
    // The client window's bars.
    {"BACEPTAR", "Aceptar", -1, N, "", ui::vbKeyEscape},
    {"BMASCLIENTES", "Añadir Nuevo", -1, N, "", F(2)},
    {"BEDITAR", "Editar", -1, K, "", F(4)},
    {"BBORRAR", "¡Borrar Cliente!"},
    {"VERMEDIT", "Edit", 1, N, "", 0, 0, true},
    {"BSEDEMAS", "Añadir Sede a ", -1, N, "", F(6)},
    {"VERMADAPTAR", "Adaptar campos Activo...", -1, N, "", 0, 0, true},
    {"EDIT:NEW", "Crear"},
    {"EDIT:DELETE", "Borrar"},
    {"EDIT:NEWDELETE", "Añadir/Quitar entradas en "},
    {"NEW", "Insertar campo nuevo", 5},
    {"DELETE", "Borrar este campo", 4},
    {"PROPERTIES", "Propiedades del Campo", 1},
    {"PROPERTIESSEG", "Propiedades del Apartado", 1, N, "", 0, 0, true},
    {"NEWCODIGOCLIENTE", "Generar un codigo de cliente nuevo"},
    {"CODIGOMANUAL", "No generar codigo"},
    // The products window and the agenda.
    {"BOLD", "&Bold", 11, K, "Bold", 'B', kCtrl},
    {"ITALIC", "&Italic", 12, K, "Italic", 'I', kCtrl},
    {"UNDERLINE", "&Underline", 13, K, "Underline", 'U', kCtrl},
    {"PEGARCARACTERISTICAS", "&Pegar", 8, N, "Pegar de Portapapeles", 'P', kCtrl},
    {"NUEVARAMA", "Nueva Rama", 0},
    {"BORRARRAMA", "Borrar Rama", 23},
    {"EDITARRAMA", "Editar Rama", 19},
    {"TGESTOR", "Agenda del Gestor", 0},
    {"CGESTOR", "", -1, P},
    {"TVER", "", 1},
    {"CVER", "", -1, P},
};

// Entries whose tag starts as a copy of their caption. Each key here must also be a row of
// kEntradas, because ConfigureButtons looks it up without testing for a missing one. For
// BORRARSELECCION the copied text is string 3509 in the running language, not the empty caption of
// its row.
const char* const kTagsComoCaption[] = {
    "BMASCLIENTES", "BEDITAR",       "BBORRAR",          "VERMEDIT",        "VERMADAPTAR",      "EDIT:NEW",
    "EDIT:DELETE",  "EDIT:NEWDELETE", "NEW",             "DELETE",          "PROPERTIES",       "PROPERTIESSEG",
    "VERAVISOENAGENDA", "COPIARSELECCION", "BORRARSELECCION", "NUEVAENTRADA", "FINACCION",
};

// The list member owns nothing: its array lives as long as the table only because the rows are
// initialised in place. Assigning a braced list to the member later would leave it pointing at an
// array that is already gone.
struct Barra {
  // A bar key may equal an entry key: VERMEDIT and VERMADAPTAR are each both a bar and an entry of
  // VERSTANDARD.
  const char* clave;
  // Converted as Latin-1, unlike the captions of the entries, which are read as UTF-8. An accented
  // letter here would come out wrong.
  const char* titulo;
  // Entries may be shared between bars. SEP1 is one row of kEntradas but stands in STANDARD,
  // MENUHERRAMIENTAS, MENUSEGURIDAD and VERSTANDARD, so a change to that entry concerns them all.
  std::initializer_list<const char*> entradas;
};

// The bars in their creation order, each with its entries.
const Barra kBarras[] = {
    {"STANDARD", "Standard Buttons",
     {"MUSUARIO", "SEP3", "MCLIENTE", "SEP1", "MHERRAMIENTAS", "SPLIT", "ALERTA", "TALERTAS", "SEP2", "MAYUDA"}},
    {"MENUUSER", "", {"MUCLAVE"}},
    {"MENUCLIENTE", "", {"MCEDITAR", "MCIMPRIMIR"}},
    {"EDITREGISTROS", "", {"VERAVISOENAGENDA", "COPIARSELECCION", "BORRARSELECCION", "NUEVAENTRADA", "FINACCION"}},
    {"ADAPTARREGISTROS", "", {"GUARDARCOLUMNA", "ANADIRCOLUMNA", "BORRARCOLUMNA", "PROPIEDADESCOLUMNA"}},
    {"ADAPTARSECPEST", "", {"ANADIRPEST", "ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"}},
    {"CODIGOCLIENTE", "", {"NEWCODIGOCLIENTE", "CODIGOMANUAL"}},
    {"MENUHERRAMIENTAS", "",
     {"MHPRODUCTOS", "MHPLANTILLAS", "MHSEGURIDAD", "MHGESTIONBASE", "MHIMPORTAR", "SEP1", "MHADAPTAR",
      "MHPREFERENCIAS"}},
    {"MENUAYUDA", "", {"MAOPINION", "MABACKUP", "MAMANUALES", "SEP4", "MAACERCADE"}},
    {"MENUSEGURIDAD", "",
     {"MHGESTORES", "MHTRANSFERIR", "SEP1", "MHPERMISOS", "MHRESETCLAVE", "SEP3", "MHNIVELSEGURIDAD"}},
    {"MENUADAPTAR", "", {"MHAPERFIL", "MHAEXPORTAR", "MHACAMPOS"}},
    {"FORMATBAR", "Format", {"BOLD", "ITALIC", "UNDERLINE", "PEGARCARACTERISTICAS"}},
    {"POPUPPRODUCTOS", "", {"NUEVARAMA", "BORRARRAMA", "EDITARRAMA"}},
    {"AGENDA1", "", {"TGESTOR", "CGESTOR", "TVER", "CVER"}},
    {"COLORES", "", {"CAMBIARCOLORFONDOGRID"}},
    {"VERSTANDARD", "Standard Buttons",
     {"BACEPTAR", "SEP1", "BMASCLIENTES", "SEP3", "BEDITAR", "SEP4", "BBORRAR", "VERMEDIT", "SEP5", "BSEDEMAS",
      "VERMADAPTAR"}},
    {"VERMEDIT", "", {"EDIT:NEW", "EDIT:DELETE", "EDIT:NEWDELETE"}},
    {"VERMADAPTAR", "", {"NEW", "DELETE", "PROPERTIES", "PROPERTIESSEG"}},
    {"BARBAVANZADA", "BUSCAR!", {"SEP5", "CBA", "CBAB", "IBA"}},
    {"BAR1", "Especial", {"CBPT", "CBP", "CPD", "CBPB", "SPLIT2", "REPORTES", "SPLIT3", "AGENDA", "SPLIT4", "BAVANZADA"}},
};

// The heads and the bars they drop down.
const std::pair<const char*, const char*> kDesplegables[] = {
    {"MUSUARIO", "MENUUSER"},       {"MCLIENTE", "MENUCLIENTE"},  {"MHERRAMIENTAS", "MENUHERRAMIENTAS"},
    {"MAYUDA", "MENUAYUDA"},        {"MHSEGURIDAD", "MENUSEGURIDAD"}, {"MHADAPTAR", "MENUADAPTAR"},
};

// The first slot of the profile's client fields whose descriptor is in use
// and whose item `item` is "1"; -1 when none. A descriptor too long to be
// read has no marks: the bars are built at every start, and one damaged
// field must not end it.
int campoMarcado(int item) {
  const foundation::Perfil& p = foundation::app().Perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    // A descriptor that is just "255" marks a free slot and is skipped before its items are read.
    // With item 6, slots holding "255", a field with "0" and a field with "1" give 2.
    if (d != QLatin1String("255") && foundation::readItem(d, item) == QLatin1String("1")) return i;
  }
  // The callers test for >= 0 before they use the result as a slot number.
  return -1;
}

}  // namespace

// Separators and panels are left out, while hidden entries stay in. From the rows of the menu bar
// this gives MUSUARIO, MCLIENTE, MHERRAMIENTAS, TALERTAS and MAYUDA.
QStringList ClavesDeComandos() {
  QStringList out;
  for (const Entrada& e : kEntradas)
    if (e.estilo != S && e.estilo != P) out << QLatin1String(e.clave);
  return out;
}

// Walks the same table as ConfigureBars, so position i here names the bar that was added i-th,
// from STANDARD to BAR1.
QStringList OrdenDeBarras() {
  QStringList out;
  for (const Barra& b : kBarras) out << QLatin1String(b.clave);
  return out;
}

// Needs the profile and the language already loaded, and has to run before ConfigureBars, which
// refers to these entries by key.
void VPrincipal::ConfigureButtons() {
  ui::CommandStore& store = ui::CommandStore::shared();
  const qint32 idioma = foundation::app().OffsetIdioma;
  const foundation::Perfil& perfil = foundation::app().Perfil;

  // The fields the tool bar shows: the main search field and the branch.
  QString captionBusqueda, tagBusqueda, tagDelegacion, ayudaDelegacion;
  // Item 6 marks the main search field. With none marked, the caption and the tag stay empty, and
  // valorBusqueda answers an empty descriptor with an empty text.
  const int busqueda = campoMarcado(6);
  if (busqueda >= 0) {
    tagBusqueda = perfil.DefCampos(busqueda);
    captionBusqueda = foundation::LeerDato(tagBusqueda, 12);
  }
  const int delegacion = campoMarcado(4);
  if (delegacion >= 0) {
    const QString& d = perfil.DefCampos(delegacion);
    // Item 7 decides whether the marked branch field is shown. If it is "1" the whole descriptor
    // becomes the tag; otherwise the tag is "255", which further down hides both the panel entry
    // and its control.
    if (foundation::LeerDato(d, 7) == QLatin1String("1")) {
      tagDelegacion = d;
      ayudaDelegacion = foundation::LeerDato(d, 12);
    } else {
      tagDelegacion = QStringLiteral("255");
    }
  }

  for (const Entrada& e : kEntradas) {
    const QString caption = e.textoId ? foundation::Texto(e.textoId, idioma) : QString::fromUtf8(e.caption);
    ui::CommandEntry& b = store.Add(QLatin1String(e.clave), caption, e.icono, e.estilo, QString::fromUtf8(e.ayuda));
    if (e.tecla) b.setShortcut(e.tecla, e.mayus);
    if (e.oculta) b.setVisible(false);
  }
  // Runs after the loop above because it reads back captions that exist only once the entries are
  // added.
  for (const char* clave : kTagsComoCaption) {
    ui::CommandEntry& b = store.Item(QLatin1String(clave));
    b.setTag(b.Caption());
  }

  // This caption comes from the profile and not from the table, so it goes through literalCaption
  // first.
  store.Item(QStringLiteral("CBPT")).setCaption(ui::literalCaption(captionBusqueda)).setTag(tagBusqueda);
  store.Item(QStringLiteral("CBP")).setTag(tagBusqueda);
  store.Item(QStringLiteral("CBPB")).setTag(tagBusqueda);
  // The box carries the descriptor itself. EditarCliente and BuscarCliente read it back from this
  // tag to find the column that belongs to the box.
  C_.setTag(tagBusqueda);
  store.Item(QStringLiteral("CPD")).setTag(tagDelegacion);
  C2.setTag(tagDelegacion);
  C2.setToolTipText(ayudaDelegacion);
  const bool conDelegacion = tagDelegacion != QLatin1String("255");

  // The shared store now points at a control owned by this window. Any control attached here must
  // also be listed in soltarPaneles, or the store would keep the pointer after the window is gone.
  store.Item(QStringLiteral("CBP")).setPanelWidth(280).setPanelControl(&C_);
  C_.setVisible(true);
  store.Item(QStringLiteral("CPD")).setPanelWidth(140).setPanelControl(&C2).setVisible(conDelegacion);
  C2.setVisible(conDelegacion);
  store.Item(QStringLiteral("CBA")).setPanelWidth(150).setPanelControl(&C3);
  C3.setVisible(true);
  store.Item(QStringLiteral("CBAB")).setPanelWidth(110).setPanelControl(&C4);
  C4.setVisible(true);
  store.Item(QStringLiteral("ALERTA")).setPanelControl(&Im1);
  // These two agenda panels get only a width here. No control of this window is attached, which is
  // why soltarPaneles does not name them.
  store.Item(QStringLiteral("CGESTOR")).setPanelWidth(230);
  store.Item(QStringLiteral("CVER")).setPanelWidth(230);
}

void VPrincipal::ConfigureBars() {
  ui::CommandStore& store = ui::CommandStore::shared();
  for (const Barra& b : kBarras) {
    ui::CommandBarDef& barra = store.AddBar(QLatin1String(b.clave), QLatin1String(b.titulo));
    for (const char* clave : b.entradas) barra.Add(QLatin1String(clave));
  }
  // Done after the loop, when every bar named here has been added. MHSEGURIDAD and MHADAPTAR are
  // themselves entries of MENUHERRAMIENTAS, so their bars open as sub-menus.
  for (const auto& [cabeza, barra] : kDesplegables) store.Item(QLatin1String(cabeza)).setDropDown(QLatin1String(barra));
}

// Undoes the setPanelControl calls of ConfigureButtons. It has to run while the controls still
// exist, since each one is asked for its form.
void VPrincipal::soltarPaneles() {
  ui::CommandStore& store = ui::CommandStore::shared();
  // Uses find, which may give null, so it also works when the entries were never built. Only
  // controls of this very window are detached; a panel that already holds another form's control
  // is left alone.
  for (const char* clave : {"CBP", "CPD", "CBA", "CBAB", "ALERTA"})
    if (ui::CommandEntry* e = store.find(QLatin1String(clave)))
      if (e->PanelControl() && e->PanelControl()->form() == this) e->setPanelControl(nullptr);
}

}  // namespace mainwindow
