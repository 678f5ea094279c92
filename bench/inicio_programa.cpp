#include "bench/inicio_programa.h"

#include "bench/firmagrande.h"
#include "foundation/registros.h"
#include "mainwindow/ventanas.h"
#include "platform/base/date.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"
#include "platform/ui/commandbar.h"

#include <QApplication>
#include <QDir>
#include <QFile>

#include <fcntl.h>
#include <unistd.h>

namespace benchdatos {

namespace {

QString rutaPrograma(const QString& nombre) {
  return RutaUnidad(CarpetaBench(nombre) + QStringLiteral("/Programa"));
}

}  // namespace

QString PrepararPrograma(const QString& nombre) {
  const QString carpeta = CarpetaBench(nombre);
  const QString base = CopiarFirmaGrande(carpeta + QStringLiteral("/Veldb"));
  // The copy's pages go to the disk now: left for the system to write back
  // (1.6 GB at 1,000,000 clients), they would be written during the timed
  // part, one run more than another.
  const QByteArray copia = QFile::encodeName(carpeta + QStringLiteral("/Veldb/Clientes.mdb"));
  if (const int fd = ::open(copia.constData(), O_RDONLY); fd >= 0) {
    ::fsync(fd);
    ::close(fd);
  }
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
  foundation::app().RutaPrograma = rutaPrograma(nombre);
  files::setCurrentFolder(rutaPrograma(nombre));
  mainwindow::ConectarVentanasPosteriores();
}

InicioPrograma::~InicioPrograma() {
  if (ventana && ventana->Loaded()) ventana->Unload();
  ventana.reset();
  estado.reset();
}

mainwindow::VPrincipal& InicioPrograma::Arrancar() {
  ventana = std::make_unique<mainwindow::VPrincipal>();
  ventana->Show();
  QApplication::processEvents();
  return *ventana;
}

}  // namespace benchdatos
