// ImportV5, the class the program creates to run an import.
#include "import/importv5.h"

#include "import/asistente.h"
#include "import/estado.h"
#include "platform/ui/modulo.h"

namespace importacion {

void ImportV5::Ver(base::Variant& UbicacionBaseVelnaris, quint8& CrearCodigoCliente) {
  // The program's windows stay when the wizard goes.
  ui::setLastWindowEndsProgram(false);
  Estado& e = estado();
  e.UbicacionBase = UbicacionBaseVelnaris.text();
  e.CrearCodigoCliente = CrearCodigoCliente;
  frmWizard asistente;
  asistente.Show(ui::vbModal);
}

void ImportV5::GestorClientesNuevos(QString& Gestor) {
  estado().GestorNuevos = Gestor.trimmed().isEmpty() ? QStringLiteral("?") : Gestor;
}

}  // namespace importacion
