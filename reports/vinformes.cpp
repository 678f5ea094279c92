// The report window VInformes: choosing a report, its filters, and running
// it to an output.
#include "reports/vinformes.h"

#include "foundation/descriptores.h"
#include "foundation/clientrenames.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "reports/catalogo.h"
#include "reports/consulta.h"
#include "reports/eregistros.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"
#include "reports/vdiseno.h"
#include "resources/imagelists.h"

#include <algorithm>
#include <utility>

namespace reports {

namespace {

const QString kTodos = QStringLiteral("Todos");

// Only the last three characters count, in either case: "Ventas.RPT" passes. The answer decides
// whether a file goes to the desktop's program or is loaded as a definition with filters and
// outputs.
bool esRpt(const QString& fichero) { return fichero.right(3).compare(QLatin1String("rpt"), Qt::CaseInsensitive) == 0; }

// Whether a registration setting names a tab to register in.
bool registra(const QString& registro) { return !registro.isEmpty() && !item(registro, 1).isEmpty(); }

}  // namespace

// Lays out the controls, loads the pictures and attaches the handlers, in that order: as the
// handlers come last, no value set here can run one of them. Lists that depend on data are left to
// Form_Load.
VInformes::VInformes() : Form(QStringLiteral("VInformes")) {
  setCaption(QStringLiteral("Gestion de Informes"));
  setBackColor(ui::vbWhite);
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  setStartUpPosition(ui::vbStartUpScreen);
  setWidth(12495);
  setHeight(7740);

  Shape1.Move(100, 100, 5095, 3190);
  Shape1.setBorderWidth(4);
  L1.Move(120, 120, 5055, 3150);
  L1.setFont(ui::Font{QStringLiteral("Tahoma"), 9.75, true});
  L2.setVisible(false);
  RT.Move(6960, 240, 3495, 2655);
  RT.setLocked(true);
  BCrearReport.Move(10320, 2880, 2055, 375);
  BCrearReport.setCaption(QStringLiteral("Crear Informe nuevo"));
  Status.Move(5400, 3120, 4000, 240);
  Status.setCaption(QStringLiteral("Estado:"));
  Status.setForeColor(ui::RGB(0, 0, 128));
  Status.setBackStyle(0);
  Status.setAutoSize(true);
  Status.setVisible(false);
  InfoBar.Move(120, 3360, 12255, 60);
  InfoBar.setShowText(false);
  InfoBar.setBarColor(16576);
  G1.Move(120, 3480, 9135, 3615);
  G1.setImageList(&I1);
  Frame1.Move(9480, 3480, 2895, 2175);
  Frame1.setCaption(QString::fromUtf8("¿Como lo quiere?"));
  OExcel.Move(720, 360, 1900, 375);
  OExcel.setCaption(QStringLiteral("Excel"));
  OMail.Move(720, 960, 1900, 375);
  OMail.setCaption(QStringLiteral("Mail"));
  OAccess.Move(720, 1560, 1900, 375);
  OAccess.setCaption(QStringLiteral("Base de Datos"));
  IExcel.Move(120, 300, 480, 480);
  IMail.Move(120, 900, 480, 480);
  IAccess.Move(120, 1500, 480, 480);
  Formulario.Move(10200, 3480, 1545, 2160);
  Formulario.setBorderStyle(0);
  Formulario.setVisible(false);
  BAjustes.Move(9600, 5799, 2655, 375);
  BAjustes.setCaption(QStringLiteral("Guardar Preferencias"));
  BAjustes.setToolTipText(QStringLiteral("Pulse aqui para guardar los ajustes"));
  BAceptar.Move(10440, 6480, 1080, 915);
  LIniciar.Move(10080, 7400, 1800, 240);
  LIniciar.setCaption(QStringLiteral("Iniciar Reporte"));
  LIniciar.setAlignment(ui::vbCenter);
  LIniciar.setBackStyle(0);
  LGestores.Move(120, 7350, 4815, 285);
  LGestores.setCaption(QStringLiteral("Asignado a  : "));
  LGestores.setAlignment(ui::vbRightJustify);
  LGestores.setBackStyle(0);
  CGestor.Move(5040, 7320, 4335, 315);
  CGestor.setStyle(ui::vbComboDropdownList);
  S1.Move(5030, 7310, 4365, 345);
  GuardarBD.DialogTitle = QStringLiteral("Buscar o crear la base de datos");
  GuardarBD.Filter = QStringLiteral("Base de Datos | *.mdb");
  C1.setVisible(false);
  C1.setStyle(ui::vbComboDropdown);
  RT2.setVisible(false);
  RT2.setScrollBars(0);
  Ch1.setVisible(false);
  L3.setVisible(false);
  L3.setStyle(ui::vbComboDropdownList);
  L3.AddItem(QStringLiteral("="));
  L3.AddItem(QStringLiteral("<>"));
  // The three entries share the control name "PM", so the index tells them apart. PM_Click gets
  // the same numbers from the handlers below.
  PM0.setIndex(0);
  PM1.setIndex(1);
  PM2.setIndex(2);
  Pop.setVisible(false);
  OExcel.setValue(true);

  // An unknown picture list raises an error. The trap keeps it from stopping the window: the
  // pictures after the failing one are simply not set.
  base::ErrorTrap trap;
  trap.run([&] {
    pictures::fillImageList(I1, QStringLiteral("VInformes.I1"));
    BAceptar.setPicture(pictures::picture(QStringLiteral("VInformes.Dibujos"), 1));
    IExcel.setPicture(pictures::picture(QStringLiteral("VInformes.Dibujos"), 2));
    IMail.setPicture(pictures::picture(QStringLiteral("VInformes.Dibujos"), 3));
    IAccess.setPicture(pictures::picture(QStringLiteral("VInformes.Dibujos"), 4));
    Formulario.setPicture(pictures::picture(QStringLiteral("VInformes.Dibujos"), 5));
  });

  L1.Click = [this] { L1_Click(); };
  L1.MouseUp = [this](int b, int s, float x, float y) { L1_MouseUp(b, s, x, y); };
  PM0.Click = [this] { PM_Click(0); };
  PM1.Click = [this] { PM_Click(1); };
  BCrearReport.Click = [this] { BCrearReport_Click(); };
  BAjustes.Click = [this] { BAjustes_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  OMail.Click = [this] { OMail_Click(); };
  OAccess.Click = [this] { OAccess_Click(); };
  G1.CellClick = [this](int r, int c) { G1_CellClick(r, c); };
  RT2.KeyPress = [this](int& k) {
    // The flag is cleared by whatever character comes next, so it swallows only the Enter (13) or
    // Tab (9) that directly follows the key already handled, never a later one.
    if (std::exchange(teclaTomada_, false) && (k == 13 || k == 9)) k = 0;
    // An apostrophe (39) is dropped as it is typed.
    if (k == 39) k = 0;
  };
  // The handler's answer replaces the key code, so TeclasEditor decides what key the box goes on
  // to process.
  RT2.KeyDown = [this](int& k, int) { k = TeclasEditor(k); };
  // Only the editor in use confirms. When EditorActual has already moved on or been cleared, the
  // focus lost by the old control changes nothing.
  RT2.LostFocus = [this] { if (EditorActual == &RT2) Confirmar(); };
  C1.LostFocus = [this] { if (EditorActual == &C1) Confirmar(); };
  Ch1.LostFocus = [this] { if (EditorActual == &Ch1) Confirmar(); };
  // A choice made while the list is hidden is not a user's edit and must not confirm, hence the
  // test of Visible.
  L3.Click = [this] { if (EditorActual == &L3 && L3.Visible()) Confirmar(); };
  L3.LostFocus = [this] { if (EditorActual == &L3) Confirmar(); };
}

// Fills L1 with names and the hidden L2 with files in the same order, so one index serves both:
// the file of the chosen report is L2.List(L1.ListIndex()). Adding, removing or sorting entries in
// one list alone would open the wrong report.
bool VInformes::ListarCatalogo() {
  QStringList danados;
  const QList<EntradaCatalogo> lista = ListarInformes(&danados);
  L1.Clear();
  L2.Clear();
  for (const EntradaCatalogo& e : lista) {
    L1.AddItem(e.nombre);
    L2.AddItem(e.fichero);
  }
  if (!danados.isEmpty())
    ui::MsgBox(QString::fromUtf8("Estos reportes están dañados y no se pueden usar: ") + danados.join(QStringLiteral(", ")));
  if (L1.ListCount() > 0) L1.setListIndex(0);
  return L1.ListCount() > 0;
}

void VInformes::Form_Load() {
  EstadoInformes& e = estado();
  base::ErrorTrap trap;
  // Places the border around the managers list from its current position. With the constructor's
  // numbers, a box at 5040, 7320 of 4335 by 315 gives a border at 5030, 7310 of 4365 by 345.
  S1.Move(CGestor.Left() - 10, CGestor.Top() - 10, CGestor.Width() + 30, CGestor.Height() + 30);
  if (!ListarCatalogo())
    ui::MsgBox(QStringLiteral("No existen reportes, para usar en el sistema.") + QLatin1Char('\r') +
               QString::fromUtf8("Debe diseñar un reporte, antes de poder optener algun resultado.Tambíen puede pedir "
                                 "ayuda a un distribuidor o al fabricante."));
  CGestor.Clear();
  // If the table cannot be read, the list keeps the names read so far. The code below still finds
  // or adds an entry to select.
  trap.run([&] {
    db::Recordset rs = e.BaseInformes.OpenRecordset(QStringLiteral("SELECT * From Staticogestores;"), db::dbOpenDynaset);
    while (!rs.EOF()) {
      CGestor.AddItem(base::Nz(rs[QStringLiteral("Gestor")].Value()).toString());
      rs.MoveNext();
    }
  });
  // -1 means that the current manager is not in the list; the loop stops at the first match.
  int elegido = -1;
  for (int i = 0; i < CGestor.ListCount() && elegido < 0; ++i)
    if (CGestor.List(i) == e.Gestor_Actual) elegido = i;
  if (e.restringido()) {
    // His reports cover his own clients: never every manager's.
    if (elegido < 0) {
      CGestor.AddItem(e.Gestor_Actual);
      elegido = CGestor.NewIndex();
    }
    // A restricted manager is held to his own entry and cannot create reports.
    CGestor.setEnabled(false);
    BCrearReport.setEnabled(false);
  } else {
    CGestor.AddItem(kTodos);
    CGestor.setItemData(CGestor.NewIndex(), 1);
    if (elegido < 0) elegido = CGestor.NewIndex();
  }
  CGestor.setListIndex(elegido);
}

// Besides the description, this loads the chosen definition into the shared state's InformeActual.
// The context menu, the field check and the run read it from there. For a report file of the older
// engine nothing is loaded.
void VInformes::DescribirElegido() {
  EstadoInformes& e = estado();
  const int k = L1.ListIndex();
  if (k < 0) return;
  const QString f = L2.List(k);
  RT.setText(QString());
  if (esRpt(f)) {
    RT.setText(QStringLiteral("Este es un informe especial , por lo tanto no es posible hacer cambios en el.") +
               QStringLiteral("Si necesita ajustes, contacte con su distribuidor o con el equipo de desarrollo de La "
                              "Velnaris") +
               QStringLiteral("\n\rAutor: Equipo de desarrollo"));
    // The older engine's files take neither an output choice nor a manager, so those controls give
    // way to the picture. The end of the method restores them for a definition.
    Frame1.setVisible(false);
    CGestor.setEnabled(false);
    Formulario.setVisible(true);
    return;
  }
  if (!CargarInforme(f)) {
    ui::MsgBox(QString::fromUtf8("El reporte %1 no se puede leer.").arg(f));
    return;
  }
  const RegInforme& r = e.InformeActual;
  RT.setText(r.Nombre + QLatin1Char('\r') + r.Descripcion.toString() + QStringLiteral("\n\rAutor: ") + r.Autor);
  // Bold applies to the selection, so the name must stay at the start of the text: "Ventas"
  // selects 6 characters from 0. Setting the length back to 0 afterwards leaves nothing
  // highlighted.
  RT.setSelStart(0);
  RT.setSelLength(int(r.Nombre.size()));
  RT.setSelBold(true);
  RT.setSelLength(0);
  Frame1.setVisible(true);
  CGestor.setEnabled(!e.restringido());
  BAjustes.setEnabled(true);
  Formulario.setVisible(false);
}

// The order matters: the definition is loaded first, then its saved preferences, and the grid is
// built last from both.
void VInformes::L1_Click() {
  const int k = L1.ListIndex();
  if (k < 0) return;
  DescribirElegido();
  if (esRpt(L2.List(k))) {
    G1.Clear(true);
    return;
  }
  QString danado;
  // A failure without a damaged name is passed over in silence. In either case the grid is filled
  // afterwards.
  if (!CargarPreferenciasInforme(&danado) && !danado.isEmpty())
    ui::MsgBox(QString::fromUtf8("Los filtros guardados de este informe están dañados y no se pueden usar: %1. Se "
                                 "muestran los valores por defecto.")
                   .arg(danado));
  CargarFiltros();
}

void VInformes::L1_MouseUp(int Button, int, float, float) {
  const EstadoInformes& e = estado();
  if (L1.ListIndex() < 0 || Button != ui::vbRightButton) return;
  if (esRpt(L2.List(L1.ListIndex()))) return;
  // Only the report's author or an administrator gets the menu.
  if (e.Gestor_Actual != e.InformeActual.Autor && !e.EsUn_Admin) return;
  PM0.setCaption(QStringLiteral("Editar Reporte"));
  PM1.setCaption(QStringLiteral("Borrar Reporte"));
  PM0.setEnabled(true);
  PM0.setVisible(true);
  PM1.setEnabled(true);
  PM1.setVisible(true);
  PM2.setVisible(false);
  PopupMenu(Pop);
}

void VInformes::PM_Click(int Index) {
  if (L1.ListIndex() < 0) return;
  if (Index == 0) {
    // The designer can be a local variable because a modal Show returns only once it is closed.
    // Until then it can call Relistar to refresh this window's lists.
    VDiseno diseno;
    diseno.Relistar = [this] { ListarCatalogo(); };
    diseno.Load();
    diseno.LeerEscInforme(false);
    diseno.Show(ui::vbModal, this);
    return;
  }
  if (Index != 1) return;
  if (!BorrarInforme(L2.List(L1.ListIndex())))
    ui::MsgBox(QStringLiteral("Algo impide cambiar el reporte, intentelo mas tarde"));
  // The lists are read again even when the deletion failed, so they show what is really there.
  ListarCatalogo();
}

// Empties the shared definition and preferences before opening the designer. Clearing both file
// names detaches the state from the report chosen before. The grid is rebuilt afterwards from
// whatever state the designer left.
void VInformes::BCrearReport_Click() {
  EstadoInformes& e = estado();
  e.FicheroInforme.clear();
  e.InformeActual.IdInforme.clear();
  e.InformeActual.Filtros.fill(kLibre);
  e.InformeActual.Campos.fill(kLibre);
  e.InformeActual.Autor.clear();
  e.PreferenciasInforme = PreferenciasVacias();
  e.FicheroPreferencias.clear();
  VDiseno diseno;
  diseno.Relistar = [this] { ListarCatalogo(); };
  diseno.Show(ui::vbModal, this);
  CargarFiltros();
}

void VInformes::BAjustes_Click() {
  // The grid's values must reach the preferences before these are saved, or the last edits would
  // be missing from the file.
  RellenarPreferencias();
  GuardarPreferenciasInforme();
}

void VInformes::OMail_Click() {
  // An output whose register could not be filled is not left selected: the choice falls back to
  // the spreadsheet, which registers nothing.
  if (!ComprobarCamposRegistro(estado().PreferenciasBase.REMailing)) OExcel.setValue(true);
}

void VInformes::OAccess_Click() {
  if (!ComprobarCamposRegistro(estado().PreferenciasBase.RCartas)) OExcel.setValue(true);
}

// Scans the used result slots for the fields Empresa and Delegacion; both are needed. A report
// with only Empresa gets the message and false. A setting without a tab needs no fields and
// answers true at once.
bool VInformes::ComprobarCamposRegistro(const QString& registro) {
  const EstadoInformes& e = estado();
  if (!registra(registro)) return true;
  bool empresa = false, delegacion = false;
  for (const QString& c : e.InformeActual.Campos) {
    if (libre(c)) continue;
    const QString campo = Descriptor::de(c).campo;
    empresa = empresa || campo == QLatin1String("Empresa");
    delegacion = delegacion || campo == QLatin1String("Delegacion");
  }
  if (empresa && delegacion) return true;
  const foundation::Perfil& p = *e.Perfil;
  QString tituloEmpresa, tituloDelegacion;
  // Finds the titles the user knows these two fields by, for the message. If several definitions
  // carry the same mark, the last one gives the title.
  for (const QString& d : p.DefCampos.flat) {
    if (item(d, 5) == QLatin1String("1")) tituloEmpresa = item(d, 12);
    if (item(d, 4) == QLatin1String("1")) tituloDelegacion = item(d, 12);
  }
  ui::MsgBox(QStringLiteral("El informe necesita de los campos de salida ") + item(p.DefSegmentos(0), 5) +
             QStringLiteral("-->") + tituloEmpresa + QStringLiteral(" y ") + tituloDelegacion +
             QString::fromUtf8(" para poder ser registrado correctamente en los `Comunicados a clientes´.Añada estos "
                               "campos para usar esta funcionalidad."));
  return false;
}

// With nothing selected the index is -1 and the answer is false.
bool VInformes::todosElegido() const {
  const int i = CGestor.ListIndex();
  return i >= 0 && CGestor.ItemData(i) == 1;
}

// A file of the older engine is opened and the method ends. A definition passes through field
// clean-up, statement, a look for rows, output and register, and each failure on the way hides the
// status and stops the run.
void VInformes::BAceptar_Click() {
  EstadoInformes& e = estado();
  const int k = L1.ListIndex();
  if (k < 0) return;
  Status.setVisible(true);
  const QString f = L2.List(k);
  if (esRpt(f)) {
    Status.setCaption(QStringLiteral("Estado : Cargando informe"));
    InfoBar.setValue(30);
    const QString ruta = files::joinPath(CarpetaRptEsp(), f);
    InfoBar.setValue(50);
    Status.setCaption(QStringLiteral("Estado : Activando"));
    InfoBar.setValue(100);
    base::ErrorTrap trap;
    trap.run([&] { shell::openDocument(ruta); });
    Status.setCaption(trap.failed() ? QStringLiteral("Error en reporte: ") + QString::number(trap.number()) : QString());
    InfoBar.setValue(0);
    return;
  }
  Status.setCaption(QStringLiteral("Estado : Filtrando datos"));
  // Must come before ConstruirConsulta, which builds the statement from the same state.
  DepurarCampos();
  Consulta consulta;
  try {
    EleccionGestor eleccion;
    // For a restricted manager both values come from the state and not from the list, so the
    // window's controls cannot widen his report.
    eleccion.todos = !e.restringido() && todosElegido();
    eleccion.gestor = e.restringido() ? e.Gestor_Actual : CGestor.Text();
    consulta = ConstruirConsulta(e, eleccion, Esquema::de(e.BaseInformes));
  } catch (const base::RuntimeError& error) {
    ui::MsgBox(error.description());
    Status.setCaption(QString());
    Status.setVisible(false);
    return;
  }
  base::ErrorTrap trap;
  // Drops the previous run's rows, so a spreadsheet or database run does not leave an old result
  // in the shared state.
  e.RsInforme = db::Recordset();
  // Read before the rows, so that the register tells a client another
  // workstation renames from now on from another one.
  MarcaResultado = trap.value([&] { return foundation::MarcaRenombres(e.BaseInformes); }, qint64(-1));
  bool vacio = true;
  // The rows' own trap: a statement the database refuses is said with its
  // reason, never taken for a result without rows.
  base::ErrorTrap lectura;
  // Mail is the output that needs an open recordset. The test follows the same precedence as the
  // choice of output further down: spreadsheet, mail, database.
  if (OExcel.Value() || (!OMail.Value() && OAccess.Value())) {
    // The sheet and the database file are written as the rows are read
    // (ExportarExcel, ExportarAccess): no copy of the result is kept, here
    // only its first row is looked for. A register after the file is run on
    // the clients the file holds (Destinatarios).
    lectura.run([&] {
      // The callback runs only if there is a row, and its false ends the reading there.
      e.BaseInformes.ReadRows(consulta.sql, consulta.params, [&](const std::vector<base::Variant>&) {
        vacio = false;
        return false;
      });
    });
  } else {
    lectura.run([&] {
      e.RsInforme = e.BaseInformes.OpenRecordset(consulta.sql, db::dbOpenDynaset, consulta.params);
      vacio = e.RsInforme.EOF();
    });
  }
  // Tested before vacio, which is still true after a failed read and would report an error as an
  // empty result.
  if (lectura.failed()) {
    e.RsInforme = db::Recordset();
    ui::MsgBox(QStringLiteral("No es posible leer los datos del informe: ") +
               (lectura.description().isEmpty() ? base::errorDescription(lectura.number()) : lectura.description()));
    Status.setCaption(QString());
    Status.setVisible(false);
    return;
  }
  if (vacio) {
    ui::MsgBox(QString::fromUtf8("No se encontro información con los criterios de selección indicados."));
    Status.setCaption(QString());
    Status.setVisible(false);
    return;
  }
  // Set only for a run that has rows; the exports read them, so they must be in place before any
  // is called.
  CamposResultado = consulta.campos;
  ConsultaResultado = consulta;
  if (OExcel.Value()) {
    ExportarExcel();
  } else if (OMail.Value()) {
    if (ExportarMail()) RegistrarComunicado(e.PreferenciasBase.REMailing);
  } else if (OAccess.Value()) {
    if (ExportarAccess()) RegistrarComunicado(e.PreferenciasBase.RCartas);
  }
  Status.setVisible(false);
}

// For the setting "0,4,2", read from the right, the tab is 2, the sector 4, and the "0" fixes the
// place so the user cannot change it.
void VInformes::RegistrarComunicado(const QString& registro) {
  EstadoInformes& e = estado();
  if (!registra(registro)) return;
  const QString pregunta = item(registro, 3);
  const int sector = int(base::Val(item(registro, 2)));
  const int tab = int(base::Val(item(registro, 1)));
  // A fixed place the manager may not write in is said, not offered.
  if (pregunta == QLatin1String("0") && e.restringido() && !e.puedeUsar(sector, tab)) {
    ui::MsgBox(QString::fromUtf8("El gestor no tiene acceso al apartado donde se registran los comunicados: no se "
                                 "registra el comunicado."));
    return;
  }
  Status.setCaption(QStringLiteral("Estado : Registrando comunicado"));
  // The recipients and the renames' mark are handed over before Load, and the sector list is
  // filled before PosicionarRegistro searches it.
  ERegistros ventana;
  ventana.Destinatarios = Destinatarios;
  ventana.MarcaRenombres = MarcaResultado;
  ventana.Load();
  ventana.cSector.setTag(pregunta);
  base::ErrorTrap trap;
  trap.run([&] { ventana.RellenarSector(); });
  ventana.Snr = sector;
  // Without the clamp a number outside a byte would wrap to another tab: 256 would become 0,
  // whereas here it becomes 255.
  ventana.Pnr = quint8(std::clamp(tab, 0, 255));
  PosicionarRegistro(ventana, registro);
  if (pregunta == QLatin1String("0")) {
    ventana.cSector.setEnabled(false);
    ventana.CPestana.setEnabled(false);
  }
  ventana.Show(ui::vbModal, this);
}

void VInformes::PosicionarRegistro(ERegistros& registro, const QString& ajuste) {
  // The lists hold only what the manager may use, so the place is found by
  // its numbers (the entries' item data), not by its position in the list.
  const int sector = int(base::Val(item(ajuste, 2)));
  const int tab = int(base::Val(item(ajuste, 1)));
  const bool fijo = item(ajuste, 3) == QLatin1String("0");
  // Selects the first entry whose item data is the number: with sectors 1, 4 and 7, number 4
  // selects index 1. If 5 is sought, a fixed place leaves the selection alone, and a free one
  // takes the first entry if nothing is selected yet.
  auto elegir = [](ui::ComboBox& lista, int numero, bool exacto) {
    for (int i = 0; i < lista.ListCount(); ++i)
      if (lista.ItemData(i) == numero) return lista.setListIndex(i);
    if (!exacto && lista.ListCount() > 0 && lista.ListIndex() < 0) lista.setListIndex(0);
  };
  elegir(registro.cSector, sector, fijo);
  // The tab is looked up only when the wanted sector was really selected, since the same tab
  // number under another sector is a different place.
  if (registro.cSector.ListIndex() >= 0 && registro.cSector.ItemData(registro.cSector.ListIndex()) == sector)
    elegir(registro.CPestana, tab, fijo);
}

// The environment comes first because the window reads the shared state as it loads. The answer
// says nothing about whether a report was run.
bool IniciarInforme() {
  if (!CargarEntorno()) return false;
  VInformes ventana;
  ventana.Show(ui::vbModal);
  return true;
}

}  // namespace reports
