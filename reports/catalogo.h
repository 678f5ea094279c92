// The report catalogue: listing the definitions a manager may use and the
// report files of the older engine, loading and saving the current
// definition, and loading and saving its filter values. The report window
// and the designer call these; they work on the library's state.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace reports {

struct EntradaCatalogo {
  QString nombre;   // what the list shows
  QString fichero;  // the file name, without folder
  bool rpt = false; // a report file of the older engine (RptEsp\*.rpt)
};

// The definitions of Reports (*.Vrp, any case, in listing order) offered to
// the manager (every one to an administrator; else those whose Gestores
// hold Gestor_Actual exactly), then every RptEsp\*.rpt, which are offered
// to everybody and listed also when Reports holds no definition. A damaged
// definition file is not offered; its name goes to danados. Afterwards
// FicheroInforme and the IdInforme of InformeActual are empty.
QList<EntradaCatalogo> ListarInformes(QStringList* danados = nullptr);

// Reads Reports\fichero into InformeActual and sets FicheroInforme. A file
// that is missing or damaged leaves both as they were and answers false.
bool CargarInforme(const QString& fichero);

// Saves InformeActual whole: into FicheroInforme, or into a new name (see
// NuevoNombreInforme) when it is empty; the Reports folder is made when
// missing. A file that cannot be written keeps the old file, shows "Algo
// impide cambiar el reporte, intentelo mas tarde" (when avisar) and
// answers false.
bool GuardarInformeActual(bool avisar = true);

// Loads the saved filter values of InformeActual (same IdInforme and
// Version) from the manager's saved-filter folder into PreferenciasInforme
// and answers true; without a match PreferenciasInforme becomes
// PreferenciasVacias(), FicheroPreferencias "", and the answer false. The
// folder is made when missing. Damaged files are passed over; when none
// matched and the file named after the definition (the one its next save
// writes) is damaged, its name goes to danado.
bool CargarPreferenciasInforme(QString* danado = nullptr);

// Saves PreferenciasInforme (with the IdInforme and Version of
// InformeActual) into FicheroPreferencias, or the definition's own
// saved-filter name when it is empty. Answers false, with a message, when
// the file cannot be written; the old file then stays.
bool GuardarPreferenciasInforme();

// Deletes the definition file Reports\fichero; false when it cannot.
bool BorrarInforme(const QString& fichero);

}  // namespace reports
