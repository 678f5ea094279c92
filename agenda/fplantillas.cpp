// The template wizard FPlantillas: copies an office file into the sector's
// templates folder under the name the user gives it.
#include "agenda/fplantillas.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/names.h"
#include "foundation/rutas.h"
#include "foundation/textosventanas.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "security/programa.h"

#include <QDir>
#include <QFileInfo>

namespace agenda {

namespace {

constexpr int kMensajeCopiada = 87;
constexpr int kMensajeNoCopiada = 88;

struct Extension {
  const char* extension;
  int imagen;
};
constexpr Extension kExtensiones[] = {
    {"XLS", 1}, {"XLSX", 1}, {"ODS", 1}, {"OTS", 1}, {"DOC", 2}, {"DOCX", 2}, {"ODT", 2}, {"OTT", 2},
    {"PPT", 3}, {"PPTX", 3}, {"ODP", 3}, {"OTP", 3}, {"VSD", 4}, {"VSDX", 4}, {"MDB", 4}, {"MDBX", 4},
};

// The name of a chosen file that the drive form could not carry: a host
// name holding "\" reaches us split at it ("C:\mias\Carta\nueva.doc" for
// the file "Carta\nueva.doc" of C:\mias). Answers that name when the
// longest folder of the path that exists holds a file of that name, else "".
QString nombreConBarraInversa(const QString& ruta) {
  base::ErrorTrap trap;
  for (qsizetype p = ruta.lastIndexOf(QLatin1Char('\\')); p >= 2; p = ruta.lastIndexOf(QLatin1Char('\\'), p - 1)) {
    const QString carpeta = ruta.left(p == 2 ? 3 : p);  // the drive's root keeps its "\"
    if (!trap.value([&] { return files::folderExists(carpeta); }, false)) continue;
    const QString nombre = ruta.mid(p + 1);
    if (!nombre.contains(QLatin1Char('\\'))) return QString();
    const QString host = trap.value([&] { return files::toHost(carpeta); }, QString());
    return !host.isEmpty() && QFileInfo(host + QLatin1Char('/') + nombre).isFile() ? nombre : QString();
  }
  return QString();
}

// What is wrong with the chosen file's name for a template, "" when nothing:
// the names' rule for a file the program's paths must carry.
QString motivoNombre(const QString& ruta) {
  if (ruta.isEmpty()) return QString();
  if (const QString motivo = foundation::nameRefusal(files::fileNameOf(ruta), foundation::NameKind::TemplateFile);
      !motivo.isEmpty())
    return motivo;
  const QString conBarra = nombreConBarraInversa(ruta);
  if (!conBarra.isEmpty())
    return QString::fromUtf8("El nombre de la plantilla no puede llevar la barra inversa (\\): «%1». Cambie el nombre "
                             "del fichero y elíjalo de nuevo.")
        .arg(conBarra);
  return QString();
}

}  // namespace

QString FiltroPlantillas() {
  QStringList patrones;
  for (const Extension& e : kExtensiones) patrones << QStringLiteral("*.") + QString::fromLatin1(e.extension).toLower();
  return QStringLiteral("Documentos Word,Excel,PowerPoint etc..| ") + patrones.join(QLatin1Char(';'));
}

int ImagenPlantilla(const QString& nombre) {
  const qsizetype punto = nombre.lastIndexOf(QLatin1Char('.'));
  const QString ext = (punto < 0 ? nombre : nombre.mid(punto + 1)).toUpper();
  for (const Extension& e : kExtensiones)
    if (ext == QLatin1String(e.extension)) return e.imagen;
  return 0;
}

bool PuedeAnadirPlantillas() {
  const foundation::AppState& s = foundation::app();
  return s.NivelSeguridad().trimmed() != QLatin1String("3") || s.GestorActual.PermPlantillas != 0;
}

FPlantillas::FPlantillas() : Form("FPlantillas") {
  setBorderStyle(ui::vbFixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpOwner);
  Move(0, 0, 7800, 7500);
  const auto texto = [](ui::Label& l, int top, int alto, bool negrita) {
    l.Move(240, top, 7200, alto);
    l.setWordWrap(true);
    if (negrita) l.setFont(ui::Font{QStringLiteral("Tahoma"), 9, true});
  };
  texto(Label1, 120, 255, true);
  texto(Label2, 390, 1095, false);
  texto(Label3, 1530, 255, true);
  texto(Label4, 1800, 1095, false);
  texto(Label5, 2940, 495, false);
  texto(Label8, 3480, 255, true);
  LPlantillas.Move(240, 3750, 7200, 255);
  LPlantillas.setForeColor(0x800000);
  texto(Label7, 4110, 255, true);
  LNPlantilla.Move(240, 4380, 5520, 315);
  LNPlantilla.setBorderStyle(1);
  BBuscar.Move(5880, 4350, 1560, 375);
  LSectores.Move(240, 4860, 7200, 1500);
  Bar1.Move(240, 6450, 7200, 195);
  BAceptar.Move(4560, 6780, 1335, 435);
  BCancelar.Move(6060, 6780, 1335, 435);

  DBuscar.DialogTitle = QStringLiteral("Buscar Plantilla");
  DBuscar.Filter = FiltroPlantillas();
  DBuscar.Flags = ui::cdlOFNFileMustExist | ui::cdlOFNHideReadOnly;
  // The user's own files are in his home folder, not in the program's.
  DBuscar.InitDir = QStringLiteral("C:\\");

  LNPlantilla.Change = [this] { LNPlantilla_Change(); };
  BBuscar.Click = [this] { BBuscar_Click(); };
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void FPlantillas::Form_Load() {
  foundation::AppState& s = foundation::app();
  foundation::TextosFPlantillas(*this);
  LPlantillas.setCaption(foundation::RutaParaMostrar(s.CarpetaPlantillas));
  LSectores.Clear();
  base::ErrorTrap trap;
  for (int sector = 0; sector < s.Perfil.NumSectores; ++sector) {
    trap.run([&] {
      const QString d = s.Perfil.DefSectores(sector);
      if (foundation::LeerDato(d, 2) != QLatin1String("1")) return;
      LSectores.AddItem(foundation::LeerDato(d, 1));
      LSectores.setItemData(LSectores.NewIndex(), sector);
    });
  }
}

void FPlantillas::Form_Unload(int&) {
  if (AlCerrar) AlCerrar();
}

void MostrarFPlantillas() {
  if (!security::ComprobarDerecho(PuedeAnadirPlantillas())) return;
  FPlantillas ventana;
  ventana.Show(ui::vbModal);
}

void FPlantillas::BBuscar_Click() {
  base::ErrorTrap trap;
  DBuscar.FileName.clear();
  if (!trap.run([&] { DBuscar.ShowOpen(); }) || DBuscar.FileName.isEmpty()) return;
  plantilla_ = DBuscar.FileName;
  mostrarPlantilla(foundation::RutaParaMostrar(plantilla_));
}

void FPlantillas::mostrarPlantilla(const QString& texto) {
  mostrando_ = true;
  LNPlantilla.setText(texto);
  mostrando_ = false;
}

// A path typed as the desktop writes it ("/home/ana/Oferta.doc", "~/Oferta.doc")
// is the chosen file from now on; an emptied box chooses none.
void FPlantillas::LNPlantilla_Change() {
  if (mostrando_) return;
  const QString texto = LNPlantilla.Text();
  plantilla_ = texto.trimmed().isEmpty() ? QString() : foundation::RutaEscrita(texto);
}

namespace {

// A template in use in an office program, which keeps its lock file beside
// it while it is open (LibreOffice's ".~lock.<name>#"): copying it, or over
// it, would take or leave a copy the program may still change.
bool abierta(const QString& ruta) {
  if (ruta.isEmpty()) return false;
  return files::fileExists(files::folderOf(ruta) + QStringLiteral(".~lock.") + files::fileNameOf(ruta) +
                           QLatin1Char('#'));
}

}  // namespace

void FPlantillas::BAceptar_Click() {
  foundation::AppState& s = foundation::app();
  if (!security::ComprobarDerecho(PuedeAnadirPlantillas())) return;
  BAceptar.setEnabled(false);
  if (LSectores.SelCount() == 0) {
    ui::MsgBox(QStringLiteral("Debe de marcar un sitio(Sector) donde añadir esta plantilla"), ui::vbOKOnly);
    BAceptar.setEnabled(true);
    return;
  }
  // No file yet: that is what is said, and the chooser asks for one.
  if (plantilla_.isEmpty()) {
    ui::MsgBox(QString::fromUtf8("No ha elegido ninguna plantilla. Elija ahora el fichero que quiere añadir, o escriba "
                                 "su ruta en el recuadro de la plantilla."),
               ui::vbOKOnly + ui::vbExclamation);
    BBuscar_Click();
    if (plantilla_.isEmpty()) {
      BAceptar.setEnabled(true);
      return;
    }
  }
  // A name the paths cannot carry is told as such, not as a copy that failed.
  const QString motivo = motivoNombre(plantilla_);
  if (motivo.isEmpty() && !files::fileExists(plantilla_)) {
    ui::MsgBox(QString::fromUtf8("No existe el fichero «%1». Compruebe la ruta o elija el fichero con «Buscar "
                                 "Plantilla».")
                   .arg(foundation::RutaParaMostrar(plantilla_)),
               ui::vbOKOnly + ui::vbExclamation);
    BAceptar.setEnabled(true);
    return;
  }
  const QString nombre = files::safeFolderName(files::fileNameOf(plantilla_));
  bool fallo = !motivo.isEmpty() || abierta(plantilla_);
  for (int i = 0; i < LSectores.ListCount() && !fallo; ++i) {
    Bar1.setValue(100.0 * (i + 1) / LSectores.ListCount());
    if (!LSectores.Selected(i)) continue;
    const QString carpeta = files::joinPath(s.CarpetaPlantillas, foundation::NombreCarpetaSegura(LSectores.List(i)));
    const QString destino = files::joinPath(carpeta, nombre);
    if (abierta(destino)) {
      fallo = true;
      break;
    }
    base::ErrorTrap trap;
    if (files::fileExists(destino)) {
      const int r = ui::MsgBox(QStringLiteral("Ya existe la plantilla %1 en el sector %2. ¿Desea reemplazarla?")
                                   .arg(files::fileNameOf(destino), LSectores.List(i)),
                               ui::vbYesNo + ui::vbQuestion);
      if (r != ui::vbYes) continue;
    }
    fallo = !trap.run([&] {
      if (!files::folderExists(s.CarpetaPlantillas)) files::makeFolder(s.CarpetaPlantillas);
      if (!files::folderExists(carpeta)) files::makeFolder(carpeta);
      files::copyFile(plantilla_, destino);
    });
  }
  if (!motivo.isEmpty())
    ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
  else
    foundation::Mensaje(fallo ? kMensajeNoCopiada : kMensajeCopiada);
  BAceptar.setEnabled(true);
  Bar1.setValue(0);
  // The chosen file is marked once it is in every sector asked; a refusal
  // or a failed copy leaves it as it was chosen.
  if (motivo.isEmpty() && !fallo)
    mostrarPlantilla(foundation::RutaParaMostrar(plantilla_) + QStringLiteral(" (Importada)"));
}

void FPlantillas::BCancelar_Click() {
  base::ErrorTrap trap;
  trap.run([] { files::setCurrentFolder(foundation::app().RutaPrograma); });
  Unload();
}

}  // namespace agenda
