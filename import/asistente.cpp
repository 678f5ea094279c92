// The import wizard frmWizard, its seven steps, and the closing notice.
#include "import/asistente.h"

#include "foundation/rutas.h"
#include "import/ajustes.h"
#include "import/estado.h"
#include "import/soporte.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"

#include <QDir>
#include <QGuiApplication>
#include <QScreen>

#include <initializer_list>
#include <limits>
#include <utility>
#include <vector>

namespace importacion {

namespace {

constexpr int kNavy = 0x800000;
// More than a look: gris() recognises a field that fills itself by this text colour, so no other
// kind of node may be given it.
constexpr int kGris = 0xC0C0C0;
// The groups that get a branch in the tree. They are compared as text, and sections or fields of
// another group, such as 1 or 6, are left out.
const char* const kGruposArbol[] = {"0", "2", "3", "4", "5", "7"};

bool grupoArbol(const QString& g) {
  for (const char* n : kGruposArbol)
    if (g == QLatin1String(n)) return true;
  return false;
}

QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

// The descriptor of a node's tag: after the mapping, when there is one.
QString descriptorDe(const QString& tag) {
  // A drop puts table, column and a bar before the descriptor, so "Hoja1,Email|a,b,c" gives
  // "a,b,c" here. A tag without a bar is already the bare descriptor and comes back whole.
  const qsizetype barra = tag.indexOf(QLatin1Char('|'));
  return barra < 0 ? tag : tag.mid(barra + 1);
}

}  // namespace

// --- frmConfirm ----------------------------------------------------------------

frmConfirm::frmConfirm() : Form("frmConfirm") {
  setCaption(QStringLiteral("La Velnaris"));
  setBorderStyle(ui::vbFixedDialog);
  setControlBox(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::vbWindowBackground);
  Move(0, 0, 5325, 3195);
  imgConfirm.Move(240, 240, 480, 480);
  Shape1.Move(960, 1095, 90, 90);
  Shape1.setShape(ui::vbShapeCircle);
  Shape1.setFillStyle(ui::vbFSSolid);
  Shape2.Move(960, 1815, 90, 90);
  Shape2.setShape(ui::vbShapeCircle);
  Shape2.setFillStyle(ui::vbFSSolid);
  lblConfirm.Move(960, 240, 4140, 615);
  lblConfirm.setWordWrap(true);
  lblConfirm.setFontBold(true);
  lblConfirm.setBackStyle(0);
  lblConfirm.setCaption(QStringLiteral("La Importación de datos a La Velnaris a finalizado."));
  Label1.Move(1200, 1020, 3900, 675);
  Label1.setWordWrap(true);
  Label1.setBackStyle(0);
  Label1.setCaption(QStringLiteral("Para completar el proceso , se realizará ahora el proceso de revisión de datos, "
                                   "en busca de incompatibilidades y incoherencias."));
  LResumen.Move(1200, 1740, 3900, 795);
  LResumen.setWordWrap(true);
  // Autosize makes the label's height follow the wrapped text; mostrarResumen relies on that
  // height to measure the summary.
  LResumen.setAutoSize(true);
  LResumen.setBackStyle(0);
  TResumen.setMultiLine(true);
  TResumen.setScrollBars(2);  // vertical
  TResumen.setLocked(true);
  TResumen.setBorderStyle(0);
  TResumen.setBackColor(ui::vbWindowBackground);
  TResumen.setVisible(false);
  TResumen.setTabStop(false);  // Enter still takes "Aceptar"
  cmdOK.Move(3840, 2640, 1215, 375);
  cmdOK.setCaption(QStringLiteral("Aceptar"));
  cmdOK.setDefault(true);
  cmdOK.Click = [this] { cmdOK_Click(); };
}

void frmConfirm::cmdOK_Click() { Unload(); }

void frmConfirm::mostrarResumen(const QString& texto) {
  LResumen.setCaption(texto);
  // The summary grows downwards; the button and the window follow it, as
  // far as the screen's usable height less room for the window's frame.
  constexpr int kMarco = 900;
  constexpr int kBajo = 180;
  // Without a screen to ask, the limit stays at the largest int, so the summary is shown whole and
  // never scrolls.
  int maximo = std::numeric_limits<int>::max();
  if (const QScreen* pantalla = QGuiApplication::primaryScreen())
    maximo = ui::twips(pantalla->availableGeometry().height()) - kMarco - (Height() - ScaleHeight());
  // Room left for the text once its top, the gap, the button and the lower margin are taken: 1740
  // + 105 + 375 + 180 = 2400. With 11520 twips of usable height and a 400 twip frame, maximo is
  // 11520 - 900 - 400 = 10220 and cabe is 7820.
  const int cabe = maximo - LResumen.Top() - 105 - cmdOK.Height() - kBajo;
  const bool desplazar = LResumen.Height() > cabe;
  // 795 is the label's designed height and the least used, even when cabe is smaller. A short text
  // therefore gives the designed layout: button at 1740 + 795 + 105 = 2640 and an inner height of
  // 2640 + 375 + 180 = 3195.
  int alto = qMax(795, LResumen.Height());
  if (desplazar) {
    alto = qMax(795, cabe);
    TResumen.Move(LResumen.Left(), LResumen.Top(), ScaleWidth() - LResumen.Left() - 120, alto);
    TResumen.setText(texto);
  }
  TResumen.setVisible(desplazar);
  LResumen.setVisible(!desplazar);
  cmdOK.setTop(LResumen.Top() + alto + 105);
  // Height less ScaleHeight is the frame and title, which stays the same when the window grows, so
  // a second call measures correctly too.
  setHeight(Height() - ScaleHeight() + cmdOK.Top() + cmdOK.Height() + kBajo);
}

// --- frmWizard: the frame --------------------------------------------------------

frmWizard::frmWizard() : Form("frmWizard") {
  setCaption(QStringLiteral("Asistente para Importar datos a La Velnaris"));
  setBorderStyle(ui::vbFixedDialog);
  setControlBox(false);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpOwner);
  // The form gets keys before the focused control does, which lets Form_KeyDown catch F1 from
  // anywhere in the wizard.
  setKeyPreview(true);
  setFont(ui::Font{QStringLiteral("Tahoma"), 8.25});
  Move(0, 0, 8310, 6045);

  // All seven steps exist from the start and wait far off to the left. IrAPaso shows one by moving
  // it to 0 and sends the former one back to -10000.
  for (int i = 0; i <= 6; ++i) {
    fraStep(i).setIndex(i);
    fraStep(i).setBorderStyle(0);
    fraStep(i).Move(-10000, 0, 8310, 5475);
  }
  fraStep0.setCaption(QStringLiteral("Pantalla de presentación"));
  fraStep1.setCaption(QStringLiteral("Paso 0"));
  fraStep2.setCaption(QStringLiteral("Paso 1"));
  fraStep3.setCaption(QStringLiteral("Paso 2"));
  fraStep4.setCaption(QStringLiteral("Paso 3"));
  fraStep5.setCaption(QStringLiteral("Paso 4"));
  fraStep6.setCaption(QStringLiteral("Finalizado"));
  ui::Image* imagenes[] = {&imgStep0, &imgStep1, &imgStep2, &imgStep3, &imgStep4, &imgStep6};
  for (ui::Image* im : imagenes) im->Move(240, 240, 1920, 1920);
  // Label numbers do not follow step numbers: step 1 shows lblStep6, and steps 2 to 6 show
  // lblStep1 to lblStep5. The captions below are set by label number, so the text for choosing
  // tables, step 4, is in lblStep3.
  const int lbls[] = {0, 6, 1, 2, 3, 4, 5};
  for (int paso = 0; paso <= 6; ++paso) {
    ui::Label& l = lblStep(lbls[paso]);
    l.setIndex(lbls[paso]);
    l.setWordWrap(true);
    l.Move(2400, 240, 5670, 1095);
  }
  lblStep0.setCaption(QStringLiteral(
      "Mediante este asistente podrá importar sus datos ya existentes desde otros programas  como Excel o Access a "
      "La Velnaris facilmente. Los datos que importa se añadirán a los ya existentes en La Velnaris."));
  lblStep6.setCaption(QStringLiteral("Indique que datos quiere Importar."));
  lblStep1.setCaption(QStringLiteral(
      "Especifique de que tipo de fichero quiere importar los Datos.En algunos casos puede que estos ficheros estan "
      "prodegidos por contraseñas.SOLO sera posible importar datos de origenes que no estan protegidos por "
      "contraseña.Para ello debe previamente desproteger el fichero."));
  lblStep2.setCaption(QStringLiteral("Indique la ubicación del fichero a Importar."));
  lblStep3.setCaption(QStringLiteral("Seleccione de que tablas quiere importar los Datos."));
  lblStep5.setCaption(QStringLiteral("Ya esta listo para importar los datos."));

  LRevision.Move(2400, 4920, 495, 255);
  LRevision.setCaption(QStringLiteral("Rev:"));
  TRevision.Move(2940, 4920, 1200, 255);
  TDato.Move(2400, 1440, 5670, 1800);
  TDato.AddItem(QStringLiteral("Datos Generales"));
  LTipoBase.Move(2400, 1440, 5670, 255);
  LTipoBase.setFontBold(true);
  STipo.Move(2400, 1800, 5670, 900);
  // The order counts: index 0 is Excel and 1 is Access, and both the file filter in IrAPaso and
  // the source type in AbrirOrigen test for 1.
  STipo.AddItem(QStringLiteral("Hoja de Excel"));
  STipo.AddItem(QStringLiteral("Base de datos Access"));
  LNota.Move(2400, 2880, 5670, 255);
  LNota.setFontBold(true);
  LNota.setCaption(QStringLiteral("Nota:"));
  LNotaTexto.Move(2400, 3180, 5670, 1215);
  LNotaTexto.setWordWrap(true);
  LNotaTexto.setCaption(QStringLiteral(
      "Los formatos soportados son 97-2000.Si el excel o access es de versiónes superiores a 2000 ,p.ej.2003 o 2007 "
      "debe previamente `Guardar como´ en el formato 97-2000 que aparece como opciónes disponible en excel y access."));
  LTipo.Move(2400, 1440, 5670, 255);
  LTipo.setFontBold(true);
  Ubicacion.setMultiLine(true);
  Ubicacion.setBorderStyle(0);
  Ubicacion.Move(2400, 1800, 5670, 735);
  BExaminar.Move(6735, 2640, 1335, 375);
  BExaminar.setCaption(QStringLiteral("Examinar"));
  BFichero.DialogTitle = QStringLiteral("Buscar Fichero a Importar");
  BFichero.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
  // A sorted list need not keep the order in which the source names its tables, so a table is
  // looked up by its text in the list, not by its position in the source.
  Tablas.setSorted(true);
  Tablas.Move(2400, 1440, 5670, 3600);

  // Step 5 needs nearly the full width for grid and tree, so its label leaves the common place
  // given in the loop above.
  lblStep4.Move(120, 60, 8070, 1095);
  DGrid.Move(120, 1200, 3360, 3660);
  // Grid columns count from 1: 1 is the source column's name, 2 its table. The drag handlers and
  // BQuitar_Click read and write them by these numbers.
  DGrid.AddColumn(QStringLiteral("Campo"), QStringLiteral("Valor (campo)"), ui::ecgHdrTextALignLeft, -1,
                  ui::pixels(500));
  DGrid.AddColumn(QStringLiteral("Tabla"), QStringLiteral("Tabla / Hoja"), ui::ecgHdrTextALignLeft, -1,
                  ui::pixels(1000));
  Tree.Move(3600, 1200, 4590, 3660);
  Tree.setStyle(ui::tvwTreelinesPlusMinusText);
  Tree.setTag(QStringLiteral("0"));
  BRestablecer.Move(3600, 4965, 1695, 375);
  BRestablecer.setCaption(QStringLiteral("Restablecer todo"));
  BQuitar.Move(5400, 4965, 1215, 375);
  BQuitar.setCaption(QStringLiteral("Quitar"));
  BQuitar.setEnabled(false);
  // The label that follows the pointer during a drag. It also carries what is dragged: its caption
  // is the source column and its tag the table.
  LDrag.setCaption(QStringLiteral("Mover"));
  LDrag.setBorderStyle(1);
  LDrag.setVisible(false);
  PM0.setIndex(0);
  PM0.setCaption(QStringLiteral("Marcar como campo de relacion"));
  PM0.setVisible(false);

  Status.Move(2400, 2400, 5670, 330);
  Status.setVisible(false);
  Status.setShowText(false);
  LImport.Move(2400, 2040, 2400, 255);
  LImport.setCaption(QStringLiteral("Importando..."));
  LImport.setVisible(false);
  LStat.Move(7200, 2040, 870, 255);
  LStat.setAlignment(ui::vbRightJustify);
  LStat.setCaption(QStringLiteral("00%"));
  LStat.setVisible(false);

  picNav.setBorderStyle(0);
  picNav.Move(0, 5475, 8310, 570);
  Line1.setPoints(0, 0, 8310, 0);
  Line1.setBorderColor(ui::vbButtonShadow);
  Line2.setPoints(0, 15, 8310, 15);
  Line2.setBorderColor(ui::vbWhite);
  const char* titulos[] = {"Cancelar", "< &Anterior", "&Siguiente >", "&Finalizar"};
  const int lefts[] = {240, 3960, 5355, 6840};
  // Buttons count from 1 and the arrays from 0, hence i - 1. The numbers are the ones cmdNav_Click
  // switches on: 1 cancels, 2 goes back, 3 goes on, 4 runs the import. Its case 0 has no button
  // and is reached from F1.
  for (int i = 1; i <= 4; ++i) {
    cmdNav(i).setIndex(i);
    cmdNav(i).setCaption(QString::fromUtf8(titulos[i - 1]));
    cmdNav(i).Move(lefts[i - 1], 105, i == 1 ? 1215 : 1335, 375);
  }
  // Escape presses this button too, so it goes through the same stop handling as a click.
  cmdNav1.setCancel(true);

  // i is captured by value, so a button keeps its own number after the loop has ended.
  for (int i = 1; i <= 4; ++i) cmdNav(i).Click = [this, i] { cmdNav_Click(i); };
  TDato.Click = [this] { TDato_Click(); };
  STipo.Click = [this] { STipo_Click(); };
  BExaminar.Click = [this] { BExaminar_Click(); };
  Ubicacion.Change = [this] { Ubicacion_Change(); };
  Tablas.Click = [this] { Tablas_Click(); };
  DGrid.MouseDown = [this](int b, int s, float x, float y) { DGrid_MouseDown(b, s, x, y); };
  DGrid.MouseMove = [this](int b, int s, float x, float y) { DGrid_MouseMove(b, s, x, y); };
  DGrid.MouseUp = [this](int b, int s, float x, float y) { DGrid_MouseUp(b, s, x, y); };
  Tree.NodeClick = [this](ui::Node n) { Tree_NodeClick(n); };
  Tree.MouseDown = [this](int b, int s, float x, float y) { Tree_MouseDown(b, s, x, y); };
  PM0.Click = [this] { PM_Click(); };
  BQuitar.Click = [this] { BQuitar_Click(); };
  BRestablecer.Click = [this] { BRestablecer_Click(); };
}

ui::Frame& frmWizard::fraStep(int i) const {
  ui::Frame* f[] = {const_cast<ui::Frame*>(&fraStep0), const_cast<ui::Frame*>(&fraStep1),
                    const_cast<ui::Frame*>(&fraStep2), const_cast<ui::Frame*>(&fraStep3),
                    const_cast<ui::Frame*>(&fraStep4), const_cast<ui::Frame*>(&fraStep5),
                    const_cast<ui::Frame*>(&fraStep6)};
  // Error 340 is Visual Basic's for a missing control array element. It is raised before the table
  // is read, so a bad index never reaches the array. The casts let this const method hand out a
  // control that can be changed.
  if (i < 0 || i > 6) base::raise(340);
  return *f[i];
}

ui::Label& frmWizard::lblStep(int i) const {
  ui::Label* l[] = {const_cast<ui::Label*>(&lblStep0), const_cast<ui::Label*>(&lblStep1),
                    const_cast<ui::Label*>(&lblStep2), const_cast<ui::Label*>(&lblStep3),
                    const_cast<ui::Label*>(&lblStep4), const_cast<ui::Label*>(&lblStep5),
                    const_cast<ui::Label*>(&lblStep6)};
  if (i < 0 || i > 6) base::raise(340);
  return *l[i];
}

ui::CommandButton& frmWizard::cmdNav(int i) const {
  ui::CommandButton* b[] = {nullptr, const_cast<ui::CommandButton*>(&cmdNav1), const_cast<ui::CommandButton*>(&cmdNav2),
                            const_cast<ui::CommandButton*>(&cmdNav3), const_cast<ui::CommandButton*>(&cmdNav4)};
  // Entry 0 of the table is null and only keeps the numbers aligned, so the check has to start at
  // 1.
  if (i < 1 || i > 4) base::raise(340);
  return *b[i];
}

void frmWizard::Form_Load() {
  Estado& e = estado();
  // The tag holds the path whose tables are listed. Emptied, it makes the first source that opens
  // fill the list.
  Tablas.setTag(QString());
  TRevision.setCaption(QStringLiteral("1.0"));
  LeerPerfil();
  PuedeFinalizar = false;
  for (int i = 0; i <= 6; ++i) fraStep(i).setLeft(-10000);
  e.CarpetaActual = files::currentFolder();
  // A stored value of ShowIntro opens the wizard on step 1; any other value, or none, opens it on
  // the presentation page, step 0.
  if (GetSetting(QStringLiteral("Wizards"), QStringLiteral("WizardTemplate"), QStringLiteral("Introduction")) ==
      QLatin1String("ShowIntro"))
    IrAPaso(1, 2);
  else
    IrAPaso(0, 0);
  lblStep4.setCaption(QStringLiteral(
                          "Asigne los campos a su corespondencia en La Velnaris.Debe arastrar los campos desde la "
                          "izquierda a su correspondencia de destino a la derecha.") +
                      QLatin1Char('\r') +
                      QStringLiteral("El campo en `negrita´es el campo que une los registros.Un ejemplo: Tiene "
                                     "varios registros de personas de contacto y quiere unirlos bajo el campo que "
                                     "tienen en comun que podria ser `empresa´(Campo en negrita)."));
  DGrid.setColumnWidth(1, ui::pixels(500));
  DGrid.setColumnWidth(2, ui::pixels(1000));
  // A destination that fails to open is not reported here. It stays closed, and
  // EjecutarImportacion tests isOpen and names the file before it would write anything.
  base::ErrorTrap trap;
  trap.run([&] {
    if (e.BaseDestino.isOpen()) e.BaseDestino.Close();
    e.BaseDestino = db::OpenDatabase(e.UbicacionBase);
  });
}

void frmWizard::Form_Unload(int&) {
  // Help pages are the desktop's own windows: nothing of ours stays open.
  AyudaIniciada = false;
}

void frmWizard::Form_KeyDown(int& KeyCode, int) {
  if (KeyCode != ui::vbKeyF1) return;
  // A zero key code marks the key as handled, so the focused control does not act on F1 as well.
  KeyCode = 0;
  cmdNav_Click(0);
}

// --- the steps ------------------------------------------------------------------------

void frmWizard::IrAPaso(int paso, int direccion) {
  // siguiente tells whether the step being entered already has what it needs to go on. direccion
  // is 2 going forward and 1 going back; the source is opened and its columns are read only on the
  // way forward, so going back keeps what was loaded.
  bool siguiente = false;
  switch (paso) {
    case 0: siguiente = true; break;
    case 1: siguiente = TDato.ListIndex() >= 0; break;
    case 2:
      // The list may come to its first entry without a click (the focus
      // alone selects it): the tree is built all the same.
      if (TDato.ListIndex() == 0 && Tree.Count() == 0) CargarArbolDestino();
      LTipoBase.setCaption(TDato.Text());
      siguiente = STipo.ListIndex() >= 0;
      break;
    case 3:
      BFichero.Filter = STipo.ListIndex() == 1
                            ? QStringLiteral("Ficheros Access (mdb, accdb)|*.mdb;*.accdb|Bases de datos SQLite (db, "
                                             "sqlite)|*.db;*.sqlite;*.sqlite3")
                            : QStringLiteral("Ficheros Excel (xls, xlsx)|*.xls;*.xlsx");
      LTipo.setCaption(STipo.Text());
      siguiente = !Ubicacion.Text().isEmpty();
      break;
    case 4:
      // Tag 1 means that the path changed since the last read. Coming forward again with the same
      // path therefore does not open the file a second time.
      if (direccion == 2 && Ubicacion.Tag() == QLatin1String("1")) AbrirOrigen(STipo.ListIndex());
      Ubicacion.setTag(QStringLiteral("0"));
      siguiente = Tablas.SelCount() > 0;
      break;
    case 5:
      if (direccion == 2) CargarCamposOrigen();
      // Also reached by going back from step 6: the mapping may change again, so "Finalizar" is
      // withdrawn until ComprobarMapeo has passed once more.
      PuedeFinalizar = false;
      siguiente = dropCount() > 0;
      break;
    case 6:
      // Leaves before any frame or button is touched, so the user stays on step 5 with the mapping
      // as it was.
      if (!ComprobarMapeo()) return;
      PuedeFinalizar = true;
      break;
    default: return;
  }
  // Step 6 is left out because BotonesPaso switches "Siguiente" off there.
  if (paso <= 5) cmdNav3.setEnabled(siguiente);
  // PasoActual is still the step being left. When both are the same, as when step 0 is entered
  // from itself, the frame must not be parked, or the line above would be undone. BotonesPaso
  // comes last because it overwrites PasoActual.
  fraStep(PasoActual).setEnabled(false);
  fraStep(paso).setLeft(0);
  if (paso != PasoActual) fraStep(PasoActual).setLeft(-10000);
  fraStep(paso).setEnabled(true);
  BotonesPaso(paso);
}

void frmWizard::BotonesPaso(int paso) {
  PasoActual = paso;
  if (paso == 0) {
    cmdNav2.setEnabled(false);
    cmdNav3.setEnabled(true);
  } else if (paso == 6) {
    cmdNav3.setEnabled(false);
    cmdNav2.setEnabled(true);
  } else {
    // In the middle steps "Siguiente" keeps the state that IrAPaso has just worked out.
    cmdNav2.setEnabled(true);
  }
  cmdNav4.setEnabled(PuedeFinalizar);
}

void frmWizard::cmdNav_Click(int Index) {
  Estado& e = estado();
  base::ErrorTrap trap;
  switch (Index) {
    case 0: {
      // The page number is 1010 plus ten for each step: step 0 opens 1010.html and step 5 opens
      // 1060.html.
      AyudaIniciada = true;
      // One page per step, opened with the desktop's program; a page that
      // cannot be opened is said with its path.
      const QString pagina = e.CarpetaActual + QStringLiteral("\\ayuda\\importacion\\%1.html").arg(1010 + 10 * PasoActual);
      // Error 53 is "file not found", so the page itself is missing; other failures are put down
      // to the lack of a program to open it.
      if (!trap.run([&] { shell::openDocument(pagina); }))
        ui::MsgBox(QString::fromUtf8("No se puede abrir la página de ayuda ") + foundation::RutaParaMostrar(pagina) +
                   (trap.number() == 53 ? QString::fromUtf8(": no está instalada.")
                                        : QString::fromUtf8(": ningún programa de este escritorio la abre "
                                                            "(¿hay un navegador instalado?).")));
      break;
    }
    case 1:
      // Tag 1 is the stop request that detenida() reads, set before events run so that a read or
      // an import in progress finds it.
      cmdNav1.setTag(QStringLiteral("1"));
      ui::doEvents();
      // On step 6 "Anterior" is off only while an import runs. The window must then stay, since
      // the run is still using it; the import sees the tag, stops, and returns to case 4 below.
      if (!(PasoActual == 6 && !cmdNav2.Enabled())) Unload();
      break;
    case 2: {
      int destino = PasoActual - 1;
      // With the first kind of data chosen, going back from step 2 skips the choice in step 1 and
      // lands on the presentation page.
      if (PasoActual == 2 && TDato.ListIndex() == 0) destino = 0;
      IrAPaso(destino, 1);
      break;
    }
    case 3: IrAPaso(PasoActual + 1, 2); break;
    case 4: {
      LImport.setVisible(true);
      LStat.setVisible(true);
      Status.setVisible(true);
      if (EjecutarImportacion()) {
        // The wizard's window closes before the notice appears. Resultado and Confirmacion are
        // used after that, so the form object has to outlive its own Unload.
        Unload();
        // The full notice is shown while ConfirmScreen is empty or was never written; any stored
        // text turns it off.
        const bool avisar = GetSetting(QStringLiteral("Wizards"), QStringLiteral("WizardTemplate"),
                                       QStringLiteral("ConfirmScreen")).isEmpty();
        Confirmacion.mostrarResumen(ResumenImportacion(Resultado));
        // The text is set before this call because a modal Show does not return until the notice
        // is closed. With the notice turned off, a plain message still appears if records failed,
        // values were replaced or some were left without a value.
        if (avisar) Confirmacion.Show(ui::vbModal);
        else if (Resultado.fallidas > 0 || Resultado.sustituidos > 0 || !Resultado.sinValor.isEmpty())
          ui::MsgBox(ResumenImportacion(Resultado));
      } else {
        // The import switched "Anterior" off. Turning it on again lets the user correct the
        // mapping, and lets "Cancelar" close the window again.
        cmdNav2.setEnabled(true);
        LImport.setVisible(false);
        LStat.setVisible(false);
        Status.setVisible(false);
      }
      break;
    }
    default: break;
  }
}

void frmWizard::TDato_Click() {
  cmdNav3.setEnabled(true);
  // Builds the tree anew, so a click on this entry also drops the mappings made so far.
  if (TDato.ListIndex() == 0) CargarArbolDestino();
}

void frmWizard::STipo_Click() {
  cmdNav3.setEnabled(true);
  // A path chosen for the other file type would not suit the new one, so it has to be given again.
  Ubicacion.setText(QString());
}

void frmWizard::BExaminar_Click() {
  // Emptied first, so that an earlier choice is not taken for a new one; with fewer than two
  // characters afterwards, the box keeps its path.
  BFichero.FileName.clear();
  BFichero.ShowOpen();
  if (BFichero.FileName.size() >= 2) {
    // The dialog answers in drive form; the box shows the path as the
    // desktop names it, which the source opens as it is.
    Ubicacion.setText(foundation::RutaParaMostrar(BFichero.FileName));
    cmdNav3.setEnabled(true);
  }
}

void frmWizard::Ubicacion_Change() {
  // Marks the path as not yet read; IrAPaso checks the mark on entering step 4 and then resets it
  // to 0.
  Ubicacion.setTag(QStringLiteral("1"));
  // The text can also change outside step 3, as when STipo_Click clears it in step 2. Without this
  // test, that could switch off the button STipo_Click has just enabled.
  if (PasoActual == 3) cmdNav3.setEnabled(!Ubicacion.Text().isEmpty());
}

void frmWizard::Tablas_Click() { cmdNav3.setEnabled(Tablas.SelCount() > 0); }

namespace {

// The wizard's step buttons stay off while a source file is read: the read
// lets the window's events run, and only "Cancelar" may act meanwhile.
class BotonesEnLectura {
public:
  // Remembers how each button stood before switching it off, since some may be off already and
  // must stay so afterwards.
  explicit BotonesEnLectura(std::initializer_list<ui::CommandButton*> botones) {
    for (ui::CommandButton* b : botones) {
      estados_.push_back({b, b->Enabled()});
      b->setEnabled(false);
    }
  }
  // Runs on an early return or an exception as well, so the buttons get their former state back
  // however the read ends.
  ~BotonesEnLectura() {
    for (const auto& [b, estado] : estados_) b->setEnabled(estado);
  }

private:
  std::vector<std::pair<ui::CommandButton*, bool>> estados_;
};

}  // namespace

Espera frmWizard::esperaLectura() {
  // The answer is true to keep waiting and false to stop the read. The lambda keeps its own copy
  // of presencia_.yo instead of this, so it can still find out that the wizard has gone. Events
  // run before detenida() is asked, so a click on "Cancelar" counts in the same call.
  return [yo = presencia_.yo] {
    if (!*yo) return true;  // no wizard: only the helper's silence ends the read
    (*yo)->eventos();
    return !(*yo)->detenida();
  };
}

void frmWizard::AbrirOrigen(int tipo) {
  Estado& e = estado();
  const QString ruta = Ubicacion.Text().trimmed();
  try {
    // Lives only inside the try, so the buttons are already restored when the message in the catch
    // is shown.
    BotonesEnLectura quietos({&cmdNav2, &cmdNav3, &cmdNav4});
    // A path with a leading slash is the host's own and is used as it is; anything else is taken
    // as drive form, such as c:\Datos\lista.xls, and converted.
    const QString host = ruta.startsWith(QLatin1Char('/')) ? ruta : files::toHost(ruta);
    auto origen = importacion::AbrirOrigen(host, tipo == 1 ? TipoOrigen::Access : TipoOrigen::Excel, esperaLectura());
    // Replaced only once the new source has opened; after a failure, BaseOrigen still holds what
    // it held before.
    e.BaseOrigen = std::move(origen);
  } catch (const base::RuntimeError& err) {
    // "Cancelar" stopped the read: the wizard is closing, nothing to say.
    if (err.number() == kLecturaDetenida) return;
    ui::MsgBox(QStringLiteral("Hay un problema para abrir el fichero de Importación.") + QLatin1Char('\r') +
               QString::number(err.number()) + QLatin1Char(' ') + err.description());
    return;
  }
  // The same file was opened again: its list is kept, and with it the tables already selected.
  if (Tablas.Tag() == ruta) return;
  Tablas.Clear();
  for (const QString& t : e.BaseOrigen->tablas()) Tablas.AddItem(t);
  Tablas.setTag(ruta);
}

void frmWizard::CargarCamposOrigen() {
  Estado& e = estado();
  // Held to the end of the method, because reading the columns of each table may let events run.
  BotonesEnLectura quietos({&cmdNav2, &cmdNav3, &cmdNav4});
  // Painting stops while rows are added. The loop leaves by break or continue, not by return, so
  // the line that turns it on again is reached.
  DGrid.setRedraw(false);
  DGrid.Clear();
  DGrid.setColumnWidth(1, ui::pixels(2000));
  for (int i = 0; i < Tablas.ListCount(); ++i) {
    if (!Tablas.Selected(i) || !e.BaseOrigen) continue;
    const QString tabla = Tablas.List(i);
    base::ErrorTrap trap;
    QStringList columnas;
    if (!trap.run([&] { columnas = e.BaseOrigen->filas(tabla)->columnas(); })) {
      // "Cancelar" ended the read, so the remaining tables are not tried and nothing is said.
      // Another error is reported and costs just that table.
      if (trap.number() == kLecturaDetenida) break;
      ui::MsgBox(QStringLiteral("Hay un problema para abrir el fichero de Importación.") + QLatin1Char('\r') +
                 QString::number(trap.number()) + QLatin1Char(' ') + trap.description());
      continue;
    }
    for (const QString& c : columnas) {
      const int fila = DGrid.AddRow();
      DGrid.setCellText(fila, 1, c);
      DGrid.setCellText(fila, 2, tabla);
    }
  }
  DGrid.setRedraw(true);
}

void frmWizard::CargarArbolDestino() {
  const Estado& e = estado();
  const foundation::Perfil& p = *e.Perfil;
  // Tree, key order and mappings are emptied together, since the last two refer to nodes by their
  // keys.
  Tree.Clear();
  orden_.clear();
  mapeos_.clear();
  Tree.setStyle(ui::tvwTreelinesPlusMinusText);
  base::ErrorTrap trap;
  for (int g = 0; g < foundation::kGroupSlots; ++g) {
    const QString& d = p.DefSegmentos(g);
    if (!grupoArbol(item(d, 4))) continue;
    const QString clave = QStringLiteral("Seg") + item(d, 4);
    // The key is noted only when the node was added, so orden_ does not name a section that the
    // tree refused.
    if (trap.run([&] { Tree.Add(ui::Node(), ui::tvwLast, clave, item(d, 5)).setTag(d); })) orden_ << clave;
  }
  bool empresasAuto = false;
  for (int c = 0; c < foundation::kFieldSlots; ++c) {
    const QString& d = p.DefCampos(c);
    // 255 marks an unused slot. Sections were added first because a field hangs from the key "Seg"
    // plus its group; if Add raises for want of a parent, the trap leaves that field out and the
    // loop goes on.
    if (d == QLatin1String("255") || !grupoArbol(item(d, 3))) continue;
    // Items 11 and 10 joined: Clientes and NrCliente give ClientesNrCliente. The same key later
    // finds the field's mapping in mapeos_.
    const QString clave = item(d, 11) + item(d, 10);
    trap.run([&] {
      ui::Node n = Tree.Add(QStringLiteral("Seg") + item(d, 3), ui::tvwChild, clave, item(d, 12));
      n.setTag(d);
      n.setForeColor(kNavy);
      // Item 5 at 1 makes the field compulsory, shown in bold. With item 13 also at 1 it fills
      // itself: it turns grey, and the "=" in its text keeps Tree_DragDrop from accepting a
      // column.
      if (item(d, 5) == QLatin1String("1")) {
        if (item(d, 13) != QLatin1String("1")) {
          n.setBold(true);
        } else {
          n.setText(n.Text() + QStringLiteral(" = Auto Alfanumerico"));
          n.setForeColor(kGris);
          empresasAuto = true;
        }
      }
      orden_ << clave;
    });
  }
  // When the compulsory field fills itself, another must join the records. NrCliente is taken
  // first, unless it is numbered automatically (CrearCodigoCliente at 2); then Cif gets the bold
  // instead.
  bool negrita = false;
  for (const ui::Node& n : nodos()) {
    if (item(n.Tag(), 11) != QLatin1String("Clientes") || item(n.Tag(), 10) != QLatin1String("NrCliente")) continue;
    ui::Node m = n;
    if (estado().CrearCodigoCliente == 2) {
      m.setText(m.Text() + QStringLiteral(" = Autonumerico"));
      m.setForeColor(kGris);
    } else if (empresasAuto && !negrita) {
      m.setBold(true);
      negrita = true;
    }
  }
  if (empresasAuto && !negrita)
    for (const ui::Node& n : nodos())
      if (item(n.Tag(), 11) == QLatin1String("Clientes") && item(n.Tag(), 10) == QLatin1String("Cif")) {
        ui::Node m = n;
        m.setBold(true);
      }
  for (const ui::Node& n : Tree.topLevelNodes()) {
    ui::Node m = n;
    m.setExpanded(true);
  }
}

QList<ui::Node> frmWizard::nodos() const {
  QList<ui::Node> out;
  // Nodes come in the order they were added, sections before fields. Callers that want fields
  // alone must skip the keys that begin with "Seg".
  for (const QString& k : orden_) {
    const ui::Node n = Tree.find(k);
    if (!n.isNull()) out << n;
  }
  return out;
}

bool frmWizard::gris(const ui::Node& n) const { return n.ForeColor() == kGris; }

bool frmWizard::ComprobarMapeo() {
  for (const ui::Node& n : nodos()) {
    const QString& tag = n.Tag();
    // Two reasons to refuse: a compulsory field that does not fill itself, or the bold relation
    // field, left without a column. In a mapped node the prefix displaces the items read from the
    // tag, but !mapeado then makes both halves false.
    const bool falla = (item(tag, 5) == QLatin1String("1") && item(tag, 13) != QLatin1String("1") && !mapeado(n)) ||
                       (n.Bold() && !mapeado(n));
    if (falla) {
      ui::MsgBox(QStringLiteral("Debe asignar una relacion al campo ") + item(descriptorDe(tag), 12) +
                 QStringLiteral(" para poder iniciar la importación."));
      return false;
    }
  }
  return true;
}

// --- dragging columns onto the tree ------------------------------------------------------

bool frmWizard::enTree(float X, float Y, float& tx, float& ty) const {
  // The grid reports the pointer from its own corner, even over the tree, so the distance between
  // both corners is added. With lefts of 120 and 3600, X = 4000 becomes 4000 - 3480 = 520, inside
  // the tree. The right and bottom edges count as outside.
  tx = X + float(DGrid.Left() - Tree.Left());
  ty = Y + float(DGrid.Top() - Tree.Top());
  return tx >= 0 && ty >= 0 && tx < float(Tree.Width()) && ty < float(Tree.Height());
}

void frmWizard::resaltar(const ui::Node& n) {
  // At most one node is highlighted, and resaltado_ remembers which. An empty node clears the
  // highlight; the same node again changes nothing, which spares repainting during a drag.
  if (resaltado_ == n) return;
  if (!resaltado_.isNull()) resaltado_.setBackColor(ui::vbWindowBackground);
  resaltado_ = n;
  if (!resaltado_.isNull()) resaltado_.setBackColor(ui::vbHighlight);
}

void frmWizard::DGrid_MouseDown(int, int, float X, float Y) {
  int fila = 0, col = 0;
  DGrid.CellFromPoint(X, Y, fila, col);
  // Rows count from 1, so a lower number means that no row was hit and no drag starts.
  if (fila < 1) return;
  DGrid.setSelected(fila, 1);
  // Kept until the drop, which removes this row from the grid.
  filaArrastre_ = fila;
  const int alto = ui::twips(18);
  LDrag.setCaption(DGrid.CellText(fila, 1));
  LDrag.setTag(DGrid.CellText(fila, 2));
  LDrag.Move(DGrid.Left(), DGrid.Top() + int(Y) - alto / 2, DGrid.Width(), alto);
  // The label is placed but still hidden; it appears with the first move, so a plain click shows
  // nothing.
  arrastrando_ = true;
}

void frmWizard::DGrid_MouseMove(int Button, int, float X, float Y) {
  if (!arrastrando_ || !(Button & ui::vbLeftButton)) return;
  const int alto = LDrag.Height();
  LDrag.setVisible(true);
  LDrag.ZOrder(0);
  // Centred on the pointer: half the width to the left and half the height above.
  LDrag.Move(DGrid.Left() + int(X) - DGrid.Width() / 2, DGrid.Top() + int(Y) - alto / 2, DGrid.Width(), alto);
  float tx = 0, ty = 0;
  resaltar(enTree(X, Y, tx, ty) ? Tree.HitTest(tx, ty) : ui::Node());
}

void frmWizard::DGrid_MouseUp(int, int, float X, float Y) {
  if (!arrastrando_) return;
  arrastrando_ = false;
  LDrag.setVisible(false);
  float tx = 0, ty = 0;
  // A press and release within the grid ends here too: the point is outside the tree, so nothing
  // is dropped.
  if (enTree(X, Y, tx, ty)) Tree_DragDrop(Tree.HitTest(tx, ty));
  resaltar(ui::Node());
}

void frmWizard::Tree_DragDrop(ui::Node nodo) {
  if (!nodo.isNull()) {
    // A node with children is a section, which takes no column.
    if (nodo.Children() > 0) return;
    // An "=" in the text means that the field has a column already or fills itself, so a second
    // drop on it changes nothing.
    if (!nodo.Text().contains(QLatin1Char('='))) {
      nodo.setText(nodo.Text() + QStringLiteral(" = ") + LDrag.Caption());
      // The mapping goes in front of the descriptor, which stays whole behind the bar for
      // descriptorDe to recover. mapeos_ holds the same pair, table first, for the import.
      nodo.setTag(LDrag.Tag() + QLatin1Char(',') + LDrag.Caption() + QLatin1Char('|') + nodo.Tag());
      mapeos_.insert(nodo.Key(), {LDrag.Tag(), LDrag.Caption()});
      Tree.setSelectedItem(nodo);
      Tree_NodeClick(nodo);
      // The column leaves the grid, so it cannot be dragged to a second field. The range check
      // covers a row number that no longer fits the grid.
      if (filaArrastre_ >= 1 && filaArrastre_ <= DGrid.Rows()) DGrid.RemoveRow(filaArrastre_);
      filaArrastre_ = 0;
    }
  }
  resaltar(ui::Node());
  setDropCount(dropCount() + 1);
  cmdNav3.setEnabled(true);
}

void frmWizard::Tree_NodeClick(ui::Node nodo) {
  // Looks at the selected node rather than the argument, because BQuitar_Click acts on the
  // selection.
  const ui::Node sel = Tree.SelectedItem();
  BQuitar.setEnabled(!sel.isNull() && mapeado(sel));
}

void frmWizard::BQuitar_Click() {
  ui::Node sel = Tree.SelectedItem();
  if (!sel.isNull() && mapeado(sel)) {
    // take() returns the pair and forgets it in one step. Its second part is the column and its
    // first the table, hence the crossed order when the row is added back at the end of the grid.
    const QPair<QString, QString> m = mapeos_.take(sel.Key());
    const int fila = DGrid.AddRow();
    DGrid.setCellText(fila, 1, m.second);
    DGrid.setCellText(fila, 2, m.first);
    // The tag is cleaned before the text is rebuilt, because item 12, the caption, can be read by
    // its number only from the bare descriptor.
    sel.setTag(descriptorDe(sel.Tag()));
    sel.setText(item(sel.Tag(), 12));
  }
  BQuitar.setEnabled(false);
  BQuitar.setCaption(QStringLiteral("Quitar"));
  setDropCount(dropCount() - 1);
  if (dropCount() <= 0) cmdNav3.setEnabled(false);
}

void frmWizard::BRestablecer_Click() {
  // Both sides are reloaded together: the grid gets the dropped columns back as the tree loses
  // their mappings.
  CargarCamposOrigen();
  CargarArbolDestino();
}

void frmWizard::Tree_MouseDown(int Button, int, float, float) {
  if (Button != ui::vbRightButton) return;
  const foundation::Perfil& p = *estado().Perfil;
  // The search stops at the first compulsory field. If that one does not fill itself it is already
  // the relation field, and no menu is offered to choose another.
  for (int c = 0; c < foundation::kFieldSlots; ++c) {
    const QString& d = p.DefCampos(c);
    if (d != QLatin1String("255") && item(d, 5) == QLatin1String("1")) {
      if (item(d, 13) != QLatin1String("1")) return;
      break;
    }
  }
  const ui::Node sel = Tree.SelectedItem();
  // A field that fills itself has no column to join by, and a bold one is the relation field
  // already.
  if (sel.isNull() || gris(sel) || sel.Bold()) return;
  PM0.setEnabled(true);
  PM0.setCaption(QStringLiteral("Marcar como campo de relacion"));
  PM0.setVisible(true);
  PopupMenu(Pop);
}

void frmWizard::PM_Click() {
  // The old mark goes before the new one is set, so a single field stays bold. ComprobarMapeo and
  // EjecutarImportacion take the bold itself as the sign of the relation field.
  for (const ui::Node& n : nodos())
    if (n.Bold()) {
      ui::Node m = n;
      m.setBold(false);
    }
  ui::Node sel = Tree.SelectedItem();
  if (!sel.isNull()) sel.setBold(true);
}

// --- the run -------------------------------------------------------------------------------

bool frmWizard::EjecutarImportacion() {
  Estado& e = estado();
  // Going back would change the mapping during the run; the disabled button also tells the
  // "Cancelar" branch that an import is under way.
  cmdNav2.setEnabled(false);
  // A run starts without the stop request of an earlier one.
  cmdNav1.setTag(QString());
  Status.setValue(0);
  LStat.setCaption(QStringLiteral("%"));
  // -1 stands for the bare "%" just written, so progreso leaves the label alone until there is a
  // figure to show.
  porcentajeMostrado_ = -1;
  // The import gets a plain copy of the fields, not the tree. Fields without a column go along
  // too, with table and column empty.
  QList<NodoMapeo> modelo;
  for (const ui::Node& n : nodos()) {
    if (n.Key().startsWith(QLatin1String("Seg"))) continue;
    NodoMapeo m;
    m.descriptor = descriptorDe(n.Tag());
    m.mapeado = mapeado(n);
    if (m.mapeado) {
      const QPair<QString, QString> origen = mapeos_.value(n.Key());
      m.tabla = origen.first;
      m.columna = origen.second;
    }
    m.relacion = n.Bold();
    modelo << m;
  }
  // Either side may have failed to open earlier: the source in AbrirOrigen, the destination in
  // Form_Load. Returning false keeps the wizard open.
  if (!e.BaseOrigen || !e.BaseDestino.isOpen()) {
    ui::MsgBox(QStringLiteral("No es posible importar: ") +
               (!e.BaseOrigen ? QStringLiteral("el fichero de importación no está abierto.")
                              : QStringLiteral("la base de datos ") + foundation::RutaParaMostrar(e.UbicacionBase) +
                                    QStringLiteral(" no se puede abrir.")));
    return false;
  }
  // The wizard passes itself so that the run can report progress, let events through, ask
  // questions and learn of a stop through the methods below.
  Resultado = importacion::EjecutarImportacion(modelo, *e.BaseOrigen, e.BaseDestino, *e.Perfil, e.CrearCodigoCliente,
                                               *this, e.GestorNuevos);
  // A run that stopped before counting any record gets no summary, as there would be nothing to
  // sum up.
  if (!Resultado.completo && Resultado.importadas + Resultado.omitidas + Resultado.fallidas > 0)
    ui::MsgBox(QStringLiteral("La importación se ha detenido.\r") + ResumenImportacion(Resultado));
  return Resultado.completo;
}

bool frmWizard::detenida() { return cmdNav1.Tag() == QLatin1String("1"); }
void frmWizard::detener() { cmdNav1.setTag(QStringLiteral("1")); }
void frmWizard::progreso(double porcentaje) {
  if (porcentaje > 0) Status.setValue(porcentaje);
  // 42.4 and 41.8 both show as 42, so the second call leaves the label alone. Zero or less gives
  // -1, shown as a bare "%", and does not move the bar.
  const int mostrado = porcentaje > 0 ? qRound(porcentaje) : -1;
  if (mostrado == porcentajeMostrado_) return;
  porcentajeMostrado_ = mostrado;
  LStat.setCaption((mostrado >= 0 ? QString::number(mostrado) : QString()) + QStringLiteral("%"));
}
void frmWizard::eventos() { ui::doEvents(); }
int frmWizard::mensaje(const QString& texto, int estilo) { return ui::MsgBox(texto, estilo); }

}  // namespace importacion
