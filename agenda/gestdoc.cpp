// The document window GestDoc over the record grid's documents cell: new
// documents from templates, attaching, opening and removing files.
#include "agenda/gestdoc.h"

#include "agenda/sincronizar.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/rutas.h"
#include "foundation/textos.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "foundation/windowtable.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "platform/ui/recordgrid.h"
#include "resources/imagelists.h"
#include "sectors/documentosregistro.h"
#include "sectors/rellenarrgrid.h"
#include "security/programa.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTime>

namespace agenda {

namespace {

constexpr int kMensajeSinDocumento = 30;
constexpr int kMensajeSinPlantillas = 46;
constexpr int kMensajeBorrado = 75;
constexpr int kTextoPreparando = 2725;
constexpr int kTextoRegistrando = 2726;
constexpr int kTextoTitulo = 3101;
constexpr int kTextoLeaMas = 3110;
constexpr int kTextoNoExisten = 3111;
constexpr int kEsperaFichaMs = 2000;
const QChar kCR(13);

// Answers empty text when the lookup raises, so a missing entry leaves a caption or bar text blank
// instead of stopping the window.
QString textoTabla(int id) {
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::Texto(id, foundation::app().OffsetIdioma); }, QString());
}

// Reads the descriptor through the sector and section current at the moment of the call, not those
// the window was opened on, so the answers hold only while neither changes.
QString param(int c, int n) {
  const foundation::AppState& s = foundation::app();
  return foundation::readItem(s.Perfil.ParamColumnas(s.SectorActual, s.ApartadoActual, c), n);
}
// An option is on only when its item reads as the number 1. For the document column, item 1 forces
// a chosen file to be copied rather than linked, item 2 shows the client's card after opening, and
// item 3 shows this window; without item 3 the file chooser comes up directly.
bool opcion(int c, int n) { return base::Val(param(c, n)) == 1; }
// Item 1 is used for the caption and item 2 is the name of the field in RsApartado that holds the
// document's path.
QString nombreColumna(int c, int n) {
  const foundation::AppState& s = foundation::app();
  return foundation::readItem(s.Perfil.NombreColumnas(s.SectorActual, s.ApartadoActual, c), n);
}

// Whether a file lies inside the templates root.
bool esPlantilla(const QString& ruta) {
  const QString raiz = foundation::app().CarpetaPlantillas;
  if (raiz.isEmpty() || ruta.isEmpty()) return false;
  // Both paths are compared in host form, and the added "/" ends the match at a folder boundary:
  // with a root "/x/Plantillas", a file in "/x/Plantillas2" does not count as lying inside it.
  return files::toHost(ruta).startsWith(files::toHost(raiz) + QLatin1Char('/'), Qt::CaseInsensitive);
}

// The main window, when there is one.
ui::Form* principal() {
  foundation::VentanaPrincipal* v = foundation::app().VPrincipal;
  return v ? &v->Ventana() : nullptr;
}

// The grid's Tag carries the access level as text; atributoSegunNivel needs it as a number.
int nivelAcceso(const ui::RecordGrid& RGrid) { return int(base::Val(RGrid.Tag())); }

// The read-only attribute of a document below the documents root follows the
// access level: read-only below 2, writable at 2.
void atributoSegunNivel(const QString& ruta, int nivel) {
  // A linked file outside the documents root keeps its attributes, since the empty answer ends the
  // method here. Inside the root, a failure to set the attribute is swallowed and the document is
  // still opened.
  if (sectors::DocumentoDentroDeRaiz(ruta).isEmpty()) return;
  base::ErrorTrap trap;
  trap.run([&] { files::setAttributes(ruta, nivel < 2 ? files::ReadOnly : files::Normal); });
}

// Asks the desktop to open a file; answers the outcome as the shell's codes:
// 33 opened, 2 file missing, 31 no program for its type, 0 anything else.
int abrirConEscritorio(const QString& ruta, QString& descripcion) {
  try {
    shell::openDocument(ruta);
    return 33;
  } catch (const base::RuntimeError& e) {
    descripcion = e.description();
    // Errors 53 and 429 are the ones the callers tell apart; every other runtime error becomes 0.
    // The description is filled only on this failing path, so it means something only when the
    // code is not 33.
    if (e.number() == 53) return 2;
    if (e.number() == 429) return 31;
    return 0;
  }
}

void avisoSinPrograma() {
  ui::MsgBox(QStringLiteral("No hay un programa asociado a este tipo de fichero.") + kCR +
                 QStringLiteral("Debe instalar un programa que pueda leer este fichero."),
             ui::vbOKOnly);
}

}  // namespace

// Tries three forms in turn. For "Carta.doc" and 5 March 2024 the first is "F03052024 Carta.doc",
// month before day. If that exists, the current time is added, at 14:30 giving "F03052024 H1430
// Carta.doc", and after that a counter.
QString NombreDocumentoNuevo(const QString& carpeta, base::Date fecha, const QString& fichero) {
  const QString dia = QStringLiteral("F") + fecha.toQDateTime().toString(QStringLiteral("MMddyyyy"));
  QString nombre = dia + QLatin1Char(' ') + fichero;
  if (!files::fileExists(files::joinPath(carpeta, nombre))) return nombre;
  const QString hora = dia + QStringLiteral(" H") + base::timeOfDay().toString(QStringLiteral("hhmm"));
  nombre = hora + QLatin1Char(' ') + fichero;
  // The counter starts at 2 because the name without a number is the first of that minute:
  // "F03052024 H1430-2 Carta.doc", then "-3", until a name is free in the folder.
  for (int n = 2; files::fileExists(files::joinPath(carpeta, nombre)); ++n)
    nombre = hora + QLatin1Char('-') + QString::number(n) + QLatin1Char(' ') + fichero;
  return nombre;
}

// An empty answer means there is no objection. A file that does not exist gets no objection here
// either, so that opening it reports it as missing and abrirGuardado can offer to clear the
// reference.
QString MotivoNoAbrir(const QString& ruta) {
  QString host;
  base::ErrorTrap trap;
  if (!trap.run([&] { host = files::toHost(ruta); }))
    return QStringLiteral("La ruta del documento \"%1\" no es válida; no se abre.").arg(ruta);
  const QFileInfo info(host);
  if (info.isDir()) return QStringLiteral("\"%1\" es una carpeta, no un documento; no se abre.").arg(host);
  // The execute permission alone is enough to refuse a file, whatever its extension; BFin_Click
  // therefore strips it from each copy before asking here.
  if (info.exists() && (!info.isFile() || info.isExecutable()))
    return QStringLiteral("\"%1\" es un programa o un fichero especial, no un documento; no se abre.").arg(host);
  return QString();
}

GestDoc::GestDoc(ui::RecordGrid& RGrid) : Form("GestDoc"), Plantillas(), RGrid_(RGrid) {
  setBorderStyle(ui::vbFixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 9600, 7260);
  Label1.Move(120, 120, 3360, 435);
  Label1.setWordWrap(true);
  DocDir.Move(120, 600, 3360, 3960);
  DocDir.setHideSelection(false);
  Label2.Move(3600, 120, 5760, 255);
  DocFile2.Move(3600, 600, 5760, 3960);
  DocFile2.setStyle(ui::tvwPictureText);
  DocFile2.setHideSelection(false);
  // Lies exactly over DocFile2; Timer1_Timer shows one of the two, depending on whether the sector
  // has any templates.
  TInfo.Move(3600, 600, 5760, 3960);
  TInfo.setVisible(false);
  Label3.Move(120, 4680, 9240, 255);
  DirText.Move(120, 4950, 9240, 315);
  DirText.setLocked(true);
  Check.Move(120, 5400, 315, 315);
  Label5.Move(480, 5430, 8880, 255);
  Label5.setCaption(QStringLiteral("No quiero usar una plantilla , ya tengo creado un documento para adjuntar."));
  Label4.Move(120, 5760, 9240, 495);
  Label4.setWordWrap(true);
  Bar.Move(120, 6300, 5400, 315);
  Bar.setShowText(true);
  BAnadir.Move(5640, 6300, 1560, 435);
  BAnadir.setCaption(QStringLiteral("Añadir plantilla para -->"));
  BFin.Move(7320, 6300, 1020, 435);
  BFin.setEnabled(false);
  BSalir.Move(8400, 6300, 1020, 435);
  VerFicheros.DialogTitle = QStringLiteral("Buscar Plantilla o fichero");
  VerFicheros.Filter = QStringLiteral("Todos los ficheros|*.*");
  // Makes a cancelled chooser raise an error, which is how BuscarDocumento tells a cancel from a
  // choice.
  VerFicheros.CancelError = true;
  VerFicheros.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
  // The user's own files are in his home folder, not in the program's.
  VerFicheros.InitDir = QStringLiteral("C:\\");
  // The delay lets the load finish before the first fill. The timer works as a single shot:
  // Form_Load or the closing wizard starts it, and Timer1_Timer stops it on entry.
  Timer1.setInterval(300);
  Timer1.setEnabled(false);

  Timer1.TimerEvent = [this] { Timer1_Timer(); };
  // A folder node's key is its full path (llenarCarpetas), so it can be used as the folder
  // directly.
  DocDir.NodeClick = [this](ui::Node n) { setCarpetaDocDir(n.Key()); };
  DocFile2.NodeClick = [this](ui::Node n) { DocFile2_NodeClick(n); };
  Check.Click = [this] { Check_Click(); };
  BFin.Click = [this] { BFin_Click(); };
  BSalir.Click = [this] { BSalir_Click(); };
  BAnadir.Click = [this] { BAnadir_Click(); };
  // The wizard gives the window back its list when it closes.
  Plantillas.AlCerrar = [this] { Timer1.setEnabled(true); };
}

void GestDoc::Form_Load() {
  foundation::AppState& s = foundation::app();
  foundation::TextosGestDoc(*this);
  base::ErrorTrap trap;
  trap.run([&] { pictures::fillImageList(IL, QStringLiteral("GestDoc.IL")); });
  DocFile2.setImageList(&IL);
  trap.run([&] { TInfo.setBackColor(s.Preferencias.ColorSeleccion.toLong()); });
  // Blocks the main window while this one is in use, although it is not shown modally. Every way
  // out must enable it again, which Form_Unload does.
  if (ui::Form* p = principal()) p->setEnabled(false);
  docDir_ = files::currentFolder();
  // The document column is the grid's current column as the window loads;
  // the grid moves on (a row selection) before the first fill.
  columna_ = RGrid_.Col();
  Timer1.setEnabled(true);
}

void GestDoc::Form_Unload(int&) {
  if (ui::Form* p = principal()) {
    p->setVisible(true);
    p->setEnabled(true);
  }
}

// Builds the tree depth first, each node keyed by its full path and labelled with the folder's own
// name. A folder that cannot be listed becomes a node without children, and the rest of the tree
// is still built.
void GestDoc::llenarCarpetas(const QString& raiz) {
  DocDir.Clear();
  std::function<void(const ui::Node&, const QString&)> bajar = [&](const ui::Node& padre, const QString& carpeta) {
    base::ErrorTrap trap;
    QStringList subcarpetas;
    trap.run([&] { subcarpetas = files::list(files::joinPath(carpeta, QString()), files::ListKind::Folders); });
    subcarpetas.sort(Qt::CaseInsensitive);
    for (const QString& sub : subcarpetas) {
      const QString ruta = files::joinPath(carpeta, sub);
      bajar(DocDir.Add(padre, ui::tvwChild, ruta, sub), ruta);
    }
  };
  ui::Node nodo = DocDir.Add(raiz, files::fileNameOf(raiz));
  bajar(nodo, raiz);
  nodo.setExpanded(true);
  DocDir.setSelectedItem(nodo);
}

// Keeps the real path in ruta_, the source BFin_Click copies from, apart from the text in DirText,
// which is only its display form and must not be read back as a path.
void GestDoc::mostrarRuta(const QString& ruta) {
  ruta_ = ruta;
  DirText.setText(foundation::RutaParaMostrar(ruta));
}

void GestDoc::setCarpetaDocDir(const QString& carpeta) {
  QString nueva = carpeta;
  // While templates are being used, a path shorter than the sector's folder is replaced by that
  // folder. With "C:\P\Ventas" as the sector's folder, asking for "C:\P" lands in "C:\P\Ventas"
  // again.
  if (Check.Value() == ui::vbUnchecked && !carpetaSector_.isEmpty() && nueva.size() < carpetaSector_.size())
    nueva = carpetaSector_;
  docDir_ = nueva;
  if (ui::Node n = DocDir.find(nueva)) DocDir.setSelectedItem(n);
  ListarPlantillas(nueva);
  mostrarRuta(nueva);
  // ruta_ now names a folder, which cannot be copied as a document; clicking a file in DocFile2
  // enables the button again.
  BFin.setEnabled(false);
}

void GestDoc::ListarPlantillas(const QString& carpeta) {
  DocFile2.Clear();
  DocFile2.setImageList(&IL);
  base::ErrorTrap trap;
  QStringList nombres;
  trap.run([&] { nombres = files::list(files::joinPath(carpeta, QString())); });
  for (const QString& nombre : nombres) {
    // Zero means the extension is not one of the template formats, and the file is left out of the
    // list.
    const int imagen = ImagenPlantilla(nombre);
    if (imagen == 0) continue;
    const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
    // Shown up to and with the extension's dot ("Carta."), as the firm's
    // users know the list; the key keeps the whole name.
    trap.run([&] { DocFile2.Add(nombre, nombre.left(punto + 1), imagen - 1); });
  }
}

// Decides what the window does. With a document already stored it goes straight to opening it and
// the window is not shown; otherwise it prepares the templates and then shows the window or runs
// the file chooser. It runs again when the template wizard closes, to list what was added.
void GestDoc::Timer1_Timer() {
  // Stopped before anything else, because the message boxes and the file chooser below keep events
  // running and the timer could fire again inside them.
  Timer1.setEnabled(false);
  foundation::AppState& s = foundation::app();
  const QString campo = nombreColumna(columna_, 2);
  setCaption(textoTabla(kTextoTitulo) + QStringLiteral(" para ") + nombreColumna(columna_, 1));
  base::ErrorTrap trap;
  const QString valor = trap.value([&] { return s.RsApartado[campo].Value().text(); }, QString());
  if (!sectors::HayDocumento(valor)) {
    const QString sector = foundation::readItem(s.Perfil.DefSectores(s.SectorActual), 1);
    // The templates are prepared whenever the column offers them.
    if (opcion(columna_, 3) || opcion(columna_, 1)) {
      const QString carpeta = files::joinPath(s.CarpetaPlantillas, foundation::NombreCarpetaSegura(sector));
      carpetaSector_ = carpeta;
      llenarCarpetas(carpeta);
      if (!files::folderExists(carpeta)) {
        const bool hecha = trap.run([&] {
          // The templates root has to exist before the sector's folder can be made in it. If
          // either step fails the window closes after the message, as there is nowhere to list
          // from.
          if (!files::folderExists(s.CarpetaPlantillas)) files::makeFolder(s.CarpetaPlantillas);
          files::makeFolder(carpeta);
        });
        if (!hecha) {
          trap.run([] { foundation::Mensaje(kMensajeSinPlantillas); });
          Unload();
          return;
        }
        setCarpetaDocDir(carpeta);
      } else {
        setCarpetaDocDir(carpeta);
        BAnadir.setCaption(QStringLiteral("Añadir una plantilla"));
        // The tree holds the sector's folder itself, so a count of 1 means no subfolders. A sector
        // whose templates all lie in subfolders is not empty and keeps its list.
        const bool vacia = DocFile2.Count() == 0 && DocDir.Count() <= 1;
        // Set in both directions, since the run after the wizard may find the first template and
        // must bring the list back in place of the notice.
        DocFile2.setVisible(!vacia);
        Label2.setVisible(!vacia);
        TInfo.setVisible(vacia);
        if (vacia)
          TInfo.setText(textoTabla(kTextoNoExisten) + kCR + QLatin1Char('<') + sector + QLatin1Char('>') + kCR + kCR +
                        textoTabla(kTextoLeaMas));
      }
    }
  } else {
    BFin_Click();
    return;
  }
  if (opcion(columna_, 3)) {
    Show();
    BAnadir.setEnabled(PuedeAnadirPlantillas());
  } else {
    Check.setValue(ui::vbChecked);  // runs the file chooser while the window stays hidden
  }
}

void GestDoc::DocFile2_NodeClick(ui::Node node) {
  if (node.isNull()) return;
  // The key is the whole file name, unlike the label, which stops at the dot; only the key gives a
  // path that exists.
  mostrarRuta(files::joinPath(docDir_, node.Key()));
  BFin.setEnabled(true);
}

// Also runs when the code sets the box: Timer1_Timer ticks it to start the chooser, and
// BuscarDocumento unticks it after a cancel, which makes the folder tree usable again.
void GestDoc::Check_Click() {
  if (Check.Value() == ui::vbChecked)
    BuscarDocumento();
  else
    DocDir.setEnabled(true);
}

void GestDoc::BuscarDocumento() {
  base::ErrorTrap trap;
  if (!trap.run([&] { VerFicheros.ShowOpen(); })) {
    // Cancelled: a window never shown has nothing to offer, it closes.
    if (!Visible()) {
      Unload();
      return;
    }
    Check.setValue(ui::vbUnchecked);
    return;
  }
  // The chooser can leave the current folder where the user browsed to, so it is set back to the
  // program's.
  trap.run([] { files::setCurrentFolder(foundation::app().RutaPrograma); });
  // Kept apart from ruta_ because the decision between linking and copying, and the link itself,
  // rest on the file from the chooser.
  elegido_ = VerFicheros.FileName;
  mostrarRuta(elegido_);
  DocFile2.Clear();
  const QString nombre = files::fileNameOf(elegido_);
  // The chosen file becomes the selected node because BFin_Click takes the new document's name
  // from the selection.
  trap.run([&] { DocFile2.setSelectedItem(DocFile2.Add(nombre, nombre)); });
  DocDir.setEnabled(false);
  BFin_Click();
}

// Opens the stored document if the field has one. Otherwise it settles the path (the chosen file
// itself, or a dated copy in the client's folder), checks it, stores it in the record and opens
// it. Failures before the store return with the field unchanged and the window still open.
void GestDoc::BFin_Click() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  const QString campo = nombreColumna(columna_, 2);
  const QString valor = trap.value([&] { return s.RsApartado[campo].Value().text(); }, QString());
  Bar.setValue(20);
  // Lets the progress bar repaint before the file work, which would otherwise hold up the display.
  ui::doEvents();
  if (sectors::HayDocumento(valor)) {
    abrirGuardado(valor);
    return;
  }
  Bar.setText(textoTabla(kTextoPreparando));
  ui::doEvents();

  QString ruta;
  // A file of the firm's templates is always copied: linked, the client's
  // document would be the template itself, edited in place.
  const bool enlazar = !opcion(columna_, 1) && Check.Value() == ui::vbChecked && !esPlantilla(elegido_);
  // A linked file stays where it is and the record receives its path as chosen; everything in the
  // other branch serves the copy.
  if (enlazar) {
    ruta = elegido_;
  } else {
    QString carpeta;
    if (!trap.run([&] { carpeta = foundation::RutaDocumentosCliente(); })) {
      ui::MsgBox(QStringLiteral("A ocurrido un error ") + kCR + trap.description(), ui::vbOKOnly);
      return;
    }
    Bar.setText(textoTabla(kTextoRegistrando));
    ui::doEvents();
    const ui::Node elegida = DocFile2.SelectedItem();
    const QString fichero = files::safeFolderName(elegida.isNull() ? files::fileNameOf(ruta_) : elegida.Key());
    // The name carries the record's own Fecha, with today's date standing in when that field
    // cannot be read.
    const base::Date fecha =
        trap.value([&] { return s.RsApartado[QStringLiteral("Fecha")].Value().toDate(); }, base::Date::today());
    Bar.setValue(40);
    ruta = files::joinPath(carpeta, NombreDocumentoNuevo(carpeta, fecha, fichero));
    Bar.setValue(70);
    const bool copiado = trap.run([&] {
      // Raised inside the trap so that a destination outside the documents root stops the step
      // before anything is copied, and is reported by the same message as a failed copy.
      if (sectors::DocumentoDentroDeRaiz(ruta).isEmpty()) base::raise(75, sectors::TextoFueraDeRaiz(ruta));
      files::copyFile(ruta_, ruta);
      // A document is never a program, whatever the template was.
      const QString host = files::toHost(ruta);
      QFile::setPermissions(host, QFile::permissions(host) & ~(QFile::ExeOwner | QFile::ExeUser | QFile::ExeGroup |
                                                               QFile::ExeOther));
    });
    if (!copiado) {
      ui::MsgBox(QStringLiteral("A ocurrido un error ") + kCR + trap.description(), ui::vbOKOnly);
      return;
    }
  }
  if (!files::fileExists(ruta)) {
    trap.run([] { foundation::Mensaje(kMensajeSinDocumento); });
    BFin.setEnabled(false);
    Check.setEnabled(false);
    return;
  }
  // Asked before the record is written, so a refused file does not end up as the record's
  // document.
  if (const QString motivo = MotivoNoAbrir(ruta); !motivo.isEmpty()) {
    ui::MsgBox(motivo, ui::vbOKOnly);
    return;
  }
  QString abierta = ruta;
  trap.run([&] {
    db::TransactionGuard t(s.BaseDatos);
    s.RsApartado.Edit();
    s.RsApartado[campo].setValue(base::Variant(ruta));
    s.RsApartado.Update();
    t.commit();
    // The path is read back after the commit, so what is opened is the text the record now holds,
    // even where it differs from the one written.
    abierta = s.RsApartado[campo].Value().text();
  });
  Bar.setText(textoTabla(kTextoPreparando));
  // Must come before opening: the office program looks at the attribute when it loads the file,
  // and below level 2 it should find it read-only.
  atributoSegunNivel(abierta, nivelAcceso(RGrid_));
  QString descripcion;
  const int r = abrirConEscritorio(abierta, descripcion);
  if (r == 31)
    avisoSinPrograma();
  else if (r != 33)
    ui::MsgBox(QStringLiteral("No se ha podido abrir el documento \"%1\".").arg(foundation::RutaParaMostrar(abierta)) + kCR + descripcion,
               ui::vbOKOnly);
  terminar(r == 33);
}

// Handles a document the record already has. The reference is kept in every case but one: the file
// is missing, its folder can be reached, and the user agrees to clear it.
void GestDoc::abrirGuardado(const QString& ruta) {
  foundation::AppState& s = foundation::app();
  Bar.setText(textoTabla(kTextoPreparando));
  if (const QString motivo = MotivoNoAbrir(ruta); !motivo.isEmpty()) {
    ui::MsgBox(motivo, ui::vbOKOnly);
    terminar(false);
    return;
  }
  if (files::fileExists(ruta)) atributoSegunNivel(ruta, nivelAcceso(RGrid_));
  QString descripcion;
  const int r = abrirConEscritorio(ruta, descripcion);
  // The shell's code is not trusted alone; the file must also be absent when looked for directly
  // before the reference is put in question.
  if (r == 2 && !files::fileExists(ruta)) {
    // Only a folder that is there tells that the document is gone: an
    // unmounted share or a missing drive erases nothing.
    const QString carpeta = files::folderOf(ruta);
    if (!files::folderExists(carpeta)) {
      ui::MsgBox(QStringLiteral("No se llega a la carpeta del documento \"%1\"; la referencia se conserva.").arg(foundation::RutaParaMostrar(ruta)),
                 ui::vbOKOnly);
    } else if (ui::MsgBox(QStringLiteral("El documento adjunto a este registro no se encuentra: \"%1\".").arg(foundation::RutaParaMostrar(ruta)) +
                              kCR + QStringLiteral("¿Borrar la referencia a este documento?"),
                          ui::vbYesNo + ui::vbQuestion) == ui::vbYes) {
      base::ErrorTrap trap;
      const QString campo = nombreColumna(columna_, 2);
      if (trap.run([&] {
            db::TransactionGuard t(s.BaseDatos);
            s.RsApartado.Edit();
            s.RsApartado[campo].setValue(base::Variant(QStringLiteral("?")));
            s.RsApartado.Update();
            t.commit();
          }))
        trap.run([] { foundation::Mensaje(kMensajeBorrado); });
    }
  } else if (r == 31) {
    avisoSinPrograma();
  }
  Bar.setValue(20);
  terminar(r == 33);
}

// The common end once opening has been tried, successful or not: it refills the grid and closes
// the window. Minimising the main window and showing the client's card happen only when the
// document did open.
void GestDoc::terminar(bool abierto) {
  if (abierto) {
    Bar.setValue(90);
    if (ui::Form* p = principal()) p->setWindowState(ui::vbMinimized);
    if (opcion(columna_, 2)) {
      // Gives the document's program time to bring up its window, so that the card comes after it.
      Esperar(kEsperaFichaMs);
      Bar.setValue(100);
      // The card stays beside the document; nothing watches the document.
      if (const auto& ficha = foundation::windowTable().MostrarInfoCliente) ficha();
    }
  }
  Check.setEnabled(false);
  DocFile2.setEnabled(false);
  BFin.setEnabled(false);
  if (ui::Form* p = principal()) p->setEnabled(true);
  base::ErrorTrap trap;
  // Refilled so that the documents cell shows the new state of the field. The trap makes sure that
  // a failing refill does not keep the window from unloading.
  trap.run([&] { sectors::RellenarRGrid(RGrid_); });
  Unload();
}

void GestDoc::BSalir_Click() { Unload(); }

void GestDoc::BAnadir_Click() {
  // The right is checked again on the click, although Timer1_Timer already sets the button by it.
  // The wizard opens without blocking this window, and its AlCerrar restarts the timer when it
  // closes.
  if (!security::ComprobarDerecho(PuedeAnadirPlantillas())) return;
  Plantillas.Show();
}

GestDoc* AbrirGestDoc(ui::RecordGrid& RGrid) {
  // One document window at a time; it lives until the next one (a window
  // must not outlive the program's application object, so the last one is
  // never destroyed).
  static GestDoc* ventana = nullptr;
  // While a window is still loaded it is returned as it is, bound to the grid it was created with;
  // the RGrid of this call is then not used.
  if (ventana && ventana->Loaded()) return ventana;
  delete ventana;
  ventana = new GestDoc(RGrid);
  // Loading only starts the timer. Whether the window appears is decided later in Timer1_Timer, so
  // the caller may receive one that is not visible and may close without being shown.
  ventana->Load();
  return ventana;
}

}  // namespace agenda
