#include "bench/inicio_programa.h"

#include "app/process.h"
#include "app/windows.h"
#include "bench/firmagrande.h"
#include "foundation/registros.h"
#include "platform/base/date.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/commandbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace benchdatos {

namespace {

QString rutaPrograma(const QString& nombre) {
  return RutaUnidad(CarpetaBench(nombre) + QStringLiteral("/Programa"));
}

// Each file of a folder by name, size and time of change to the
// nanosecond: what a copy looked like once made.
QString estampa(const QString& carpeta) {
  QStringList filas;
  for (const QFileInfo& f : QDir(carpeta).entryInfoList(QDir::Files | QDir::Hidden, QDir::Name)) {
    struct stat st {};
    if (::stat(QFile::encodeName(f.filePath()).constData(), &st) != 0) return QString();
    filas << QStringLiteral("%1 %2 %3.%4")
                 .arg(f.fileName())
                 .arg(qint64(st.st_size))
                 .arg(qint64(st.st_mtim.tv_sec))
                 .arg(qint64(st.st_mtim.tv_nsec), 9, 10, QLatin1Char('0'));
  }
  return filas.join(QLatin1Char('\n'));
}

// The firm copied into carpeta, or the copy a previous run made kept while
// nothing has changed it or the firm since (a start-up that only reads the
// database writes none of these files): copying 1.6 GB at 1,000,000 clients
// before every start, and the system's writing and discarding it, would
// fall on the next processes' timed starts.
QString copiaDeLaFirma(const QString& carpeta) {
  const QString marca = carpeta + QStringLiteral(".copiada");
  const QString origen = FirmaGrande();
  QFile leida(marca);
  const QString antes = leida.open(QIODevice::ReadOnly) ? QString::fromUtf8(leida.readAll()) : QString();
  const QString ahora = estampa(origen) + QStringLiteral("\n--\n") + estampa(carpeta);
  if (!antes.isEmpty() && antes == ahora) return RutaUnidad(carpeta + QStringLiteral("/Clientes.mdb"));
  QFile::remove(marca);
  const QString base = CopiarFirmaGrande(carpeta);
  // The copy's pages go to the disk now: left for the system to write back,
  // they would be written during a timed part, one run more than another.
  const QByteArray copia = QFile::encodeName(carpeta + QStringLiteral("/Clientes.mdb"));
  if (const int fd = ::open(copia.constData(), O_RDONLY); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
  QFile escrita(marca);
  if (escrita.open(QIODevice::WriteOnly))
    escrita.write((estampa(origen) + QStringLiteral("\n--\n") + estampa(carpeta)).toUtf8());
  return base;
}

}  // namespace

QString PrepararPrograma(const QString& nombre) {
  const QString carpeta = CarpetaBench(nombre);
  const QString base = copiaDeLaFirma(carpeta + QStringLiteral("/Veldb"));
  QDir().mkpath(carpeta + QStringLiteral("/Programa"));
  QFile::remove(carpeta + QStringLiteral("/Programa/Personal.ini"));
  foundation::ConfigInicio c;
  c.BaseInicio = base;
  c.ReservadoInicio = QStringLiteral("?");
  c.NombrePerfil = QStringLiteral("PerfilReal.pfl");
  files::writeRecordFile(rutaPrograma(nombre) + QStringLiteral("\\Velnaris.ini"), c);
  const base::Date hora = base::Date::fromParts(2026, 1, 1, 9, 0, 0);
  for (const QString& fichero : {QStringLiteral("/Programa/velnaris"), QStringLiteral("/Veldb/velnaris")}) {
    QFile f(carpeta + fichero);
    f.open(QIODevice::WriteOnly);
    f.write("program");
    f.close();
    files::setModified(RutaUnidad(carpeta + fichero), hora);
  }
  return base;
}

InicioPrograma::InicioPrograma(const QString& nombre) {
  ui::CommandStore::shared().Clear();
  estado.emplace();
  files::setCurrentFolder(rutaPrograma(nombre));
  app::prepareProgram();
}

InicioPrograma::~InicioPrograma() {
  if (ventana && ventana->Loaded()) ventana->Unload();
  ventana.reset();
  estado.reset();
}

mainwindow::VPrincipal& InicioPrograma::Arrancar() {
  ventana = std::make_unique<mainwindow::VPrincipal>();
  app::connectMainWindow(*ventana);
  ventana->Show();
  QApplication::processEvents();
  return *ventana;
}

int EjecutarComoElPrograma(int argc, char** argv, const std::function<void()>& preparar) {
  PrepararEntorno();
  app::ProgramProcess proceso(argc, argv);
  return EjecutarEnAplicacion(argc, argv, preparar);
}

}  // namespace benchdatos
