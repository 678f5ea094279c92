// The wizards' per-user settings file under the user's configuration folder.
#include "import/ajustes.h"

#include <QSettings>
#include <QStandardPaths>

namespace importacion {

QString ficheroAjustes(const QString& aplicacion) {
  return QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation) + QStringLiteral("/velnaris/") +
         aplicacion + QStringLiteral(".ini");
}

QString GetSetting(const QString& aplicacion, const QString& seccion, const QString& clave, const QString& defecto) {
  QSettings s(ficheroAjustes(aplicacion), QSettings::IniFormat);
  return s.value(seccion + QLatin1Char('/') + clave, defecto).toString();
}

}  // namespace importacion
