// Per-user settings of the wizards, kept in an INI file under the user's
// configuration folder (XDG_CONFIG_HOME, normally ~/.config): velnaris/<application>.ini,
// one section per group of settings. The module only reads them.
#pragma once

#include <QString>

namespace importacion {

// The setting's text, or `defecto` when it was never written.
QString GetSetting(const QString& aplicacion, const QString& seccion, const QString& clave,
                   const QString& defecto = QString());
// The file that holds an application's settings (host path).
QString ficheroAjustes(const QString& aplicacion);

}  // namespace importacion
