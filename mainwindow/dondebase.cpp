// The database chooser. The windows around it do the work: the start-up
// record and its file, the standard profile and the sample reports, the
// schema jobs of FDBCheck, the first client; this window only decides which
// of them run, in which order, and when the program must start again.
#include "mainwindow/dondebase.h"

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/rutas.h"
#include "foundation/informesejemplo.h"
#include "foundation/mensaje.h"
#include "foundation/mensajes.h"
#include "foundation/perfilestandar.h"
#include "foundation/primercliente.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/base/text.h"
#include "schema/copia.h"
#include "schema/fdbcheck.h"

#include <QRegularExpression>

namespace mainwindow {

namespace {

const QString kCrLf = QStringLiteral("\r\n");
const QChar kCr(13);

const char kPropuesta[] = "c:\\Veldb";
const char kNombrePropuesto[] = "\\Clientes.mdb";

QString refusalPersonalizar() {
  return QString::fromUtf8(
      "En modo personalizar `La Velnaris´ no es posible hacer tareas de mantenimiento de la Base de Datos");
}

// "c:\a\b" -> "c:\a", "c:\" -> "c:": the folder a file lies in, without its
// final backslash.
QString carpetaSinBarra(const QString& ruta) {
  const qsizetype p = ruta.lastIndexOf(QLatin1Char('\\'));
  return p < 0 ? QString() : ruta.left(p);
}

// RutaBase up to its first "." and the given suffix; without a "." the
// documents and templates roots keep their values.
void derivarCarpetasDocumentos(foundation::AppState& s) {
  const qsizetype punto = s.RutaBase.indexOf(QLatin1Char('.'));
  if (punto < 0) return;
  s.CarpetaDocumentos = s.RutaBase.left(punto) + QStringLiteral(" Documentos");
  s.CarpetaPlantillas = s.RutaBase.left(punto) + QStringLiteral(" Plantillas");
}

QString ficheroInicio() { return foundation::app().RutaPrograma + QStringLiteral("\\velnaris.ini"); }

// The record as the chooser writes it: the database path, "?" and the live
// profile's name; the hand-over values keep what memory holds.
void prepararConfigInicio(const QString& base) {
  foundation::ConfigInicio& c = foundation::app().ConfigInicio;
  c.BaseInicio = base;
  c.ReservadoInicio = QStringLiteral("?");
  c.NombrePerfil = QStringLiteral("PerfilReal.pfl");
}

// A folder holds a file when a listing of "\*.*" below it finds one; a
// folder that cannot be listed counts as empty, as a missing one does.
bool tieneFicheros(const QString& carpeta) {
  base::ErrorTrap trap;
  return trap.value([&] { return !files::list(carpeta + QStringLiteral("\\*.*")).isEmpty(); }, false);
}

// A database left unfinished, with the journal of a change it was in the
// middle of; refused (and left) while any process has it open.
void quitarBaseEnObra(const QString& ruta) {
  base::ErrorTrap trap;
  if (!trap.run([&] { files::removeSharedFile(ruta); })) return;
  const QString diario = ruta + QStringLiteral("-journal");
  if (files::fileExists(diario)) trap.run([&] { files::removeFile(diario); });
}

}  // namespace

QString CheckRuta(const QString& ruta, const QStringList& unidades) {
  const QString resto = ruta.mid(3);
  const QString unidad = ruta.left(2).toUpper();
  QString parteUnidad;
  bool encontrada = false;
  for (const QString& entrada : unidades) {
    if (entrada.left(2).toUpper() == unidad) {
      parteUnidad = ruta.left(2);
      encontrada = true;
      break;
    }
  }
  if (!encontrada) {
    for (const QString& entrada : unidades) {
      const QString u = entrada.left(2).toUpper();
      if (u != QLatin1String("A:") && u != QLatin1String("B:")) {
        parteUnidad = entrada.left(2);
        break;
      }
    }
  }
  const QString carpeta = parteUnidad + QStringLiteral("\\") + resto;
  if (!tieneFicheros(carpeta)) return carpeta;
  for (int n = 1;; ++n) {
    const QString otra = carpeta + QString::number(n);
    if (!tieneFicheros(otra)) return otra;
  }
}

QString NombreEnConstruccion(const QString& rutaBase) { return rutaBase + QLatin1String(schema::kSufijoIncompleto); }

bool EjecutarTrabajo(const QString& numero) {
  schema::FDBCheck trabajo;
  trabajo.Load();
  trabajo.setTag(numero);
  trabajo.Show(ui::vbModal);
  return !trabajo.Fallido();
}

DondeBase::DondeBase() : Form("DondeBase") {
  setCaption(QStringLiteral("La Velnaris --> Buscar o crear Base de Datos"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  // Tall enough to cover the splash it opens over on a first start, so no
  // strip of the splash shows around it.
  Move(0, 0, 9360, 5775);

  Frame1.Move(120, 120, 5160, 2415);
  Frame1.setCaption(QString::fromUtf8("Opciónes"));
  struct Opcion {
    ui::OptionButton& boton;
    const char* texto;
  };
  const Opcion opciones[] = {
      {OVer, "Ver solo la ubicación actual"},
      {OCheck, "Comprobar y reparar Datos"},
      {OConectar, "Conectar a una Base de Datos existente."},
      {ONueva, "Crear una nueva base de datos."},
      {OdeNuevo, "Borrar todos los datos y adaptación,para comenzar de nuevo."},
  };
  int top = 300;
  for (const Opcion& o : opciones) {
    o.boton.Move(180, top, 4860, 330);
    o.boton.setCaption(QString::fromUtf8(o.texto));
    top += 405;
  }
  OVer.setValue(true);  // design time: no handler is wired yet

  Check1.Move(120, 2715, 255, 255);
  Check1.setValue(ui::vbChecked);
  Bar.Move(420, 2730, 4860, 255);
  Bar.setCaption(QStringLiteral("Hacer copiar de seguridad antes de aplicar cambios"));

  Titulo.Move(5460, 180, 3780, 315);
  Titulo.setFont(ui::Font{QStringLiteral("Tahoma"), 9.75, true});
  RT.Move(5460, 540, 3780, 2475);
  RT.setLocked(true);
  RT.setBackColor(ui::vbButtonFace);

  Label1.Move(120, 3525, 1500, 255);
  Label1.setCaption(QStringLiteral("Ubicación :"));
  RT2.Move(120, 3810, 7860, 375);
  RT2.setLocked(true);
  RT2.setScrollBars(0);
  RT2.setVisible(false);
  Cambiar.Move(8160, 3870, 1080, 255);
  Cambiar.setCaption(QStringLiteral("Cambiar"));
  Cambiar.setFontUnderline(true);
  Cambiar.setForeColor(ui::vbBlue);
  Cambiar.setMousePointer(ui::vbCustom);
  Cambiar.setVisible(false);

  BAceptar.Move(6360, 5160, 1335, 375);
  BAceptar.setCaption(QStringLiteral("Aplicar"));
  BAceptar.setDefault(true);
  BCancelar.Move(7875, 5160, 1335, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.setCancel(true);

  BBaseDatos.DialogTitle = QStringLiteral("Buscar o crear la base de datos");
  BBaseDatos.Filter = QStringLiteral("Base de Datos | *.mdb");
  BBaseDatos.DefaultExt = QStringLiteral("mdb");
  BBaseDatos.CancelError = true;
  Drive1.Move(0, 0, 1215, 315);
  Drive1.setVisible(false);

  OVer.Click = [this] { OVer_Click(); };
  OCheck.Click = [this] { OCheck_Click(); };
  OConectar.Click = [this] { OConectar_Click(); };
  ONueva.Click = [this] { ONueva_Click(); };
  OdeNuevo.Click = [this] { OdeNuevo_Click(); };
  Check1.Click = [this] { Check1_Click(); };
  Cambiar.Click = [this] { Cambiar_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

QString DondeBase::CheckRuta(const QString& ruta) const {
  QStringList unidades;
  for (int i = 0; i < Drive1.ListCount(); ++i) unidades << Drive1.List(i);
  return mainwindow::CheckRuta(ruta, unidades);
}

void DondeBase::Form_Load() {
  foundation::AppState& s = foundation::app();
  if (s.ModoPersonalizar) {
    ui::MsgBox(refusalPersonalizar());
    Unload();
    return;
  }
  if (s.ConfigInicio.BaseInicio.isEmpty()) {
    OVer.setEnabled(false);
    OdeNuevo.setEnabled(false);
    OCheck.setEnabled(false);
    ONueva.setValue(true);
  } else if (!s.RutaBase.isEmpty()) {
    OVer.setValue(true);
  } else {
    ONueva.setValue(true);
    OCheck.setEnabled(false);
    OdeNuevo.setEnabled(false);
    OVer.setEnabled(false);
  }
  BBaseDatos.InitDir = s.RutaPrograma.left(3);
  setTag(s.RutaPrograma);
}

void DondeBase::Form_Unload(int&) {
  foundation::AppState& s = foundation::app();
  if (s.ModoPersonalizar) return;
  volverAlPrograma();
  if (s.RutaBase.isEmpty()) ui::endProgram();  // a first run without a database goes no further
}

// RT2 shows the path as this desktop names it; what it holds is read back
// in drive form, the form the records keep.
void DondeBase::ponerRuta(const QString& ruta) {
  rutaPuesta_ = ruta;
  RT2.setText(foundation::RutaParaMostrar(ruta));
}

QString DondeBase::rutaRT2() const {
  if (RT2.Text() == foundation::RutaParaMostrar(rutaPuesta_)) return rutaPuesta_;
  return foundation::RutaEscrita(RT2.Text());
}

void DondeBase::MostrarRuta(const QString& ruta) {
  RT2.setText(QString());
  ponerRuta(ruta);
  RT2.setVisible(true);
}

void DondeBase::rutaEditable(bool editable) { RT2.setLocked(!editable); }

bool DondeBase::rutaEscritaValida() {
  if (RT2.Text() == foundation::RutaParaMostrar(rutaPuesta_)) return true;  // put there, not typed
  const QString ruta = rutaRT2();
  const QString escrita = base::Trim(RT2.Text());
  // A full path in drive form, ending in a file name.
  static const QRegularExpression completa(QStringLiteral(R"(^[A-Za-z]:\\(.+\\)?[^\\]+$)"));
  if (!completa.match(ruta).hasMatch()) {
    ui::MsgBox(QString::fromUtf8("La ubicación escrita no es válida: ") + escrita + kCr +
               QString::fromUtf8("Escriba la ruta completa del fichero de la base de datos, por ejemplo ") +
               foundation::RutaParaMostrar(QString::fromLatin1(kPropuesta) + QString::fromLatin1(kNombrePropuesto)));
    return false;
  }
  base::ErrorTrap trap;
  const bool existe = trap.value([&] { return files::fileExists(ruta); }, false);
  if (OConectar.Value() && !existe) {
    ui::MsgBox(QStringLiteral("No existe la base de datos ") + foundation::RutaParaMostrar(ruta));
    return false;
  }
  if (ONueva.Value() && existe) {
    // A new database never takes the place of a file that is there.
    ui::MsgBox(QStringLiteral("Ya existe el fichero ") + foundation::RutaParaMostrar(ruta) + kCr +
               QString::fromUtf8("Para usar esa base de datos elija Conectar, o escriba otra ubicación."));
    return false;
  }
  return true;
}

// The program folder, kept in the Tag, becomes the current folder again.
void DondeBase::volverAlPrograma() {
  foundation::AppState& s = foundation::app();
  s.RutaPrograma = Tag();
  base::ErrorTrap trap;
  trap.run([&] { files::setCurrentFolder(s.RutaPrograma); });
  trap.run([&] { files::setCurrentDrive(s.RutaPrograma.left(2)); });
}

void DondeBase::OVer_Click() {
  const QString& ruta = foundation::app().RutaBase;
  Titulo.setCaption(QStringLiteral("Ver"));
  RT.setText(QStringLiteral("El nombre y la ubicación de la base de datos es: ") + foundation::RutaParaMostrar(ruta) + kCrLf +
             QStringLiteral(" En este lugar se guardan las copias de seguridad,documentos anidados y todo lo "
                            "relevante a la configuración.") +
             QStringLiteral("Es recomendable hacer periodicamente copias de seguridad de este lugar."));
  BAceptar.setEnabled(false);
  Check1.setEnabled(true);
  Check1.setValue(ui::vbUnchecked);
  Cambiar.setVisible(false);
  MostrarRuta(ruta);
  rutaEditable(false);
}

void DondeBase::OCheck_Click() {
  Titulo.setCaption(QStringLiteral("Comprobar todos los datos"));
  RT.setText(QString::fromUtf8("Si experimenta algún problema a lo largo del tiempo, puede ser debido a que hay algun "
                               "defecto en el fichero de la Base de Datos.") +
             QString::fromUtf8(" Para soluciónarlo y solventar problemas, puede realizar una comprobación de los "
                               "datos."));
  BAceptar.setEnabled(true);
  Check1.setEnabled(true);
  ponerRuta(foundation::app().RutaBase);
  Cambiar.setVisible(false);
  rutaEditable(false);
}

void DondeBase::OdeNuevo_Click() {
  Titulo.setCaption(QStringLiteral("Empezar de nuevo"));
  RT.setText(QString::fromUtf8("Si esta seguro que quiere empezar de nuevo, borrando toda la información y dejar "
                               "limpia la Base de Datos,") +
             QString::fromUtf8("use esta opción. Tambien se restablece la adaptación a su estado inicial."));
  BAceptar.setEnabled(true);
  Check1.setEnabled(true);
  Check1.setValue(ui::vbChecked);
  ponerRuta(foundation::app().RutaBase);
  Cambiar.setVisible(false);
  rutaEditable(false);
}

void DondeBase::ONueva_Click() {
  Titulo.setCaption(QStringLiteral("Crear nueva Base de Datos"));
  RT.setText(QString::fromUtf8("Si acaba de comenzar a trabajar con La Velnaris , es necesario crear un Base de "
                               "Datos, que almacene toda la información que va generando.") +
             QString::fromUtf8("Si quiere trabjar en `red´, es recomendable crear la BD en un servidor o en una "
                               "carpeta compartdia. Asi los demás ordenadores pueden conectarse sin problema."));
  BAceptar.setEnabled(true);
  Check1.setValue(ui::vbUnchecked);
  Check1.setEnabled(false);
  MostrarRuta(CheckRuta(QString::fromLatin1(kPropuesta)) + QString::fromLatin1(kNombrePropuesto));
  Cambiar.setVisible(true);
  rutaEditable(true);
}

void DondeBase::OConectar_Click() {
  foundation::AppState& s = foundation::app();
  Titulo.setCaption(QStringLiteral("Conectar"));
  RT.setText(QString::fromUtf8("Si quiere trabajar con La Velnaris desde mas ordenadores,debe `conectar´ los demas "
                               "ordenadores, indicando donde esta la base de datos.") +
             QString::fromUtf8(" De esta manera puede trabajar desde los ordenadores, que cree necesario."));
  BAceptar.setEnabled(true);
  Cambiar.setVisible(false);

  // Connecting to a file that is not there would only fail at the next start.
  BBaseDatos.CancelError = true;
  BBaseDatos.Flags = ui::cdlOFNFileMustExist;
  base::ErrorTrap dialogo;
  const bool elegido = dialogo.run([&] { BBaseDatos.ShowOpen(); });
  BBaseDatos.Flags = 0;
  if (!elegido) {
    OVer.setValue(true);
    return;
  }
  base::ErrorTrap trap;
  trap.run([&] { files::setCurrentFolder(s.RutaPrograma); });
  const QString elegida = BBaseDatos.FileName;
  if (files::samePath(elegida, s.RutaBase)) {
    ui::MsgBox(QStringLiteral("Ya esta conectado a esta Base de Datos."));
    OVer.setValue(true);
  } else if (!elegida.isEmpty()) {
    MostrarRuta(elegida);
    rutaEditable(true);
  }
  Check1.setValue(ui::vbUnchecked);
  Check1.setEnabled(false);
}

void DondeBase::Check1_Click() {
  if (OVer.Value()) BAceptar.setEnabled(Check1.Value() == ui::vbChecked);
}

void DondeBase::Cambiar_Click() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  if (!trap.run([&] { BBaseDatos.InitDir = s.RutaPrograma.left(3); files::toHost(BBaseDatos.InitDir); }))
    BBaseDatos.InitDir = files::currentFolder();
  BBaseDatos.FileName = QStringLiteral("Clientes");
  base::ErrorTrap dialogo;
  if (!dialogo.run([&] { BBaseDatos.ShowSave(); })) return;

  const QString completo = BBaseDatos.FileName;
  if (!completo.isEmpty()) {
    const qsizetype p = completo.lastIndexOf(QLatin1Char('\\'));
    const QString nombre = completo.mid(p + 1);
    QString carpeta = p < 0 ? QString() : completo.left(p);
    if (carpeta.size() == 2) carpeta += QStringLiteral("\\Velbd");  // never straight into a drive's root
    const QString propuesta = CheckRuta(carpeta);
    if (propuesta != carpeta)
      ui::MsgBox(QString::fromUtf8("La ubicación elejida ya contiene archivos.") + kCr +
                 QStringLiteral("Se propone un directorio con nombre parecido : ") + foundation::RutaParaMostrar(propuesta) + kCr +
                 QStringLiteral("Puede ejegir otra ubicación, pero recuerde , debe estar vacio."));
    ponerRuta(propuesta + QStringLiteral("\\") + nombre);
  }
  volverAlPrograma();
}

bool DondeBase::copiaPedida() const {
  const QString& ruta = foundation::app().RutaBase;
  const qsizetype p = ruta.lastIndexOf(QLatin1Char('\\'));
  return Check1.Value() == ui::vbChecked && p >= 0 && p < ruta.size() - 1;
}

void DondeBase::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  volverAlPrograma();
  if ((ONueva.Value() || OConectar.Value()) && !rutaEscritaValida()) return;
  if (ONueva.Value()) s.RutaBase = rutaRT2();
  if (s.RutaBase.isEmpty()) s.RutaBase = rutaRT2();

  const qsizetype barra = s.RutaBase.lastIndexOf(QLatin1Char('\\'));
  const qsizetype p = barra < 0 ? 1 : barra + 1;  // position from 1
  const QString nombre = p < s.RutaBase.size() ? s.RutaBase.mid(p) : QString();
  s.CarpetaBase = s.RutaBase.left(s.RutaBase.size() - nombre.size());

  BAceptar.setEnabled(false);
  if (OdeNuevo.Value())
    empezarDeNuevo();
  else if (ONueva.Value())
    crear();
  else if (OConectar.Value())
    conectar();
  else if (OCheck.Value())
    comprobar();
}

void DondeBase::empezarDeNuevo() {
  foundation::AppState& s = foundation::app();
  if (copiaPedida() && !EjecutarTrabajo(QStringLiteral("7"))) return;

  base::ErrorTrap trap;
  trap.run([&] { s.BaseDatos.Close(); });
  trap.run([&] { files::removeSharedFile(s.RutaBase); });  // refused while another workstation has it open
  if (files::fileExists(s.RutaBase)) {
    ui::MsgBox(QStringLiteral("No se pudo restablecer la base de Datos.") + kCr +
               QStringLiteral("Debe asegurarse de que nadie mas este usando La Velnaris"));
    OVer.setValue(true);
    trap.run([] { foundation::AbrirBase(false); });
    return;
  }
  for (const char* fichero : {"Registro.ini", "VelSeg.ini", "VelPref.ini"})
    trap.run([&] { files::removeFile(s.CarpetaBase + QLatin1String(fichero)); });
  const QString perfil = s.CarpetaBase + QStringLiteral("PerfilReal.pfl");
  trap.run([&] { files::setAttributes(perfil, files::Normal); });  // kept read-only between writes
  trap.run([&] { files::removeFile(perfil); });

  if (!construir(QStringLiteral("4"))) return;
  reiniciar();
}

// The database is built under a name of its own beside the real one and
// takes the real name only once the build job and the first client are done:
// a build that fails or is cut short (the program killed, the machine
// switched off) never leaves a file under the database's name, so no start,
// no connection and no other workstation ever opens a half-built database as
// if it were complete.
bool DondeBase::construir(const QString& trabajo, const std::function<bool()>& recordar) {
  foundation::AppState& s = foundation::app();
  const QString ruta = s.RutaBase;
  const QString enObra = NombreEnConstruccion(ruta);
  base::ErrorTrap trap;
  // What a build cut short left behind is no database; one that another
  // workstation is building right now stays (it has it open).
  if (files::fileExists(enObra)) quitarBaseEnObra(enObra);
  trap.run([] { foundation::PerfilEstandar(); });
  trap.run([] { foundation::CopiarInformesEjemplo(); });

  s.RutaBase = enObra;
  bool hecha = EjecutarTrabajo(trabajo);
  if (hecha) trap.run([] { foundation::PrimerCliente(); });
  trap.run([&] {
    if (s.BaseDatos.isOpen()) s.BaseDatos.Close();
  });
  s.RutaBase = ruta;
  trap.clear();
  if (hecha && !trap.run([&] { files::renameFile(enObra, ruta); })) {
    hecha = false;
    foundation::Mensaje(foundation::kMensajeErrorBase, trap.description());
  }
  if (!hecha) {
    quitarBaseEnObra(enObra);
    return false;
  }
  if (recordar && !recordar()) return false;
  trap.run([] { foundation::AbrirBase(true); });
  return true;
}

namespace {

// The start-up record as it was before a creation: it comes back whenever
// the creation does not end with a usable database, so that no start ever
// reads a record pointing at a database that was never finished.
class RegistroAnterior {
public:
  explicit RegistroAnterior(const QString& fichero) : fichero_(fichero), config_(foundation::app().ConfigInicio) {
    base::ErrorTrap trap;
    existia_ = trap.value([&] { return files::fileExists(fichero_); }, false);
    if (existia_) leido_ = trap.run([&] { bytes_ = files::readAll(fichero_); });
  }
  void restaurar() {
    foundation::AppState& s = foundation::app();
    base::ErrorTrap trap;
    if (!existia_) trap.run([&] { files::removeFile(fichero_); });
    else if (leido_) trap.run([&] { files::replaceContent(fichero_, bytes_); });
    s.ConfigInicio = config_;
  }

private:
  QString fichero_;
  foundation::ConfigInicio config_;
  bool existia_ = false;
  bool leido_ = false;
  QByteArray bytes_;
};

}  // namespace

void DondeBase::crear() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  RegistroAnterior anterior(ficheroInicio());
  // A folder that cannot be made is the creation's failure, told with its
  // own text; nothing is recorded.
  const QString carpeta = carpetaSinBarra(s.RutaBase);
  if (!trap.run([&] { files::makeFolder(carpeta); }) && !files::folderExists(carpeta)) {
    foundation::Mensaje(foundation::kMensajeErrorBase, trap.description());
    return;
  }

  // The record is written and read back from the file: only what the next
  // start will read counts. A record that cannot be written or read back is
  // a difference too, answered by the database-error notice with the
  // failure's text. Until the database is complete the previous record is
  // what the file holds: a start while the build runs (or after it was cut
  // short) never takes the half-built database for a usable one.
  prepararConfigInicio(s.RutaBase);
  const foundation::ConfigInicio nuevo = s.ConfigInicio;
  trap.clear();
  bool guardado = trap.run([&] { files::writeRecordFile(ficheroInicio(), s.ConfigInicio); });
  guardado = trap.run([&] { files::readRecordFile(ficheroInicio(), s.ConfigInicio); }) && guardado;
  const QString fallo = trap.failed() ? trap.description()
                                      : QStringLiteral("El fichero ") + ficheroInicio() +
                                            QString::fromUtf8(" no guarda la ubicación elegida.");
  s.RutaBase = s.ConfigInicio.BaseInicio;
  if (!guardado || rutaRT2() != s.RutaBase) {
    anterior.restaurar();
    foundation::Mensaje(foundation::kMensajeErrorBase, fallo);
    return;
  }
  anterior.restaurar();
  s.ConfigInicio = nuevo;
  derivarCarpetasDocumentos(s);

  // The record is written as soon as the database is whole: opening it
  // afterwards yields to the event loop, and a start cut short there must
  // find its database recorded.
  const auto registrar = [&] {
    base::ErrorTrap escritura;
    if (escritura.run([&] { files::writeRecordFile(ficheroInicio(), s.ConfigInicio); })) return true;
    foundation::Mensaje(foundation::kMensajeErrorBase, escritura.description());
    return false;
  };
  if (!construir(copiaPedida() ? QStringLiteral("14") : QStringLiteral("4"), registrar)) {
    anterior.restaurar();
    return;
  }
  reiniciar();
}

void DondeBase::conectar() {
  foundation::AppState& s = foundation::app();
  prepararConfigInicio(rutaRT2());
  base::ErrorTrap trap;
  // Like the create option: a start-up record that cannot be written is the
  // database-error notice's case (no rights in the program folder).
  if (!trap.run([&] { files::writeRecordFile(ficheroInicio(), s.ConfigInicio); })) {
    foundation::Mensaje(foundation::kMensajeErrorBase);
    return;
  }
  s.RutaBase = s.ConfigInicio.BaseInicio;
  reiniciar();
}

void DondeBase::comprobar() {
  if (!EjecutarTrabajo(copiaPedida() ? QStringLiteral("10") : QStringLiteral("3"))) return;
  ui::MsgBox(QStringLiteral("Check completado"));
}

void DondeBase::reiniciar() {
  ui::MsgBox(QStringLiteral("Para que los cambios resulten efectivos, es necesario cerrar La Velnaris.") + kCr +
             QStringLiteral("Debe inicar de nuevo el programa tras el cierre"));
  if (foundation::VentanaPrincipal* vp = foundation::app().VPrincipal)
    vp->Ventana().Unload();  // its closing handler unloads this window too
  else
    Unload();
}

void DondeBase::BCancelar_Click() { Unload(); }

}  // namespace mainwindow
