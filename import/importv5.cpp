#include "import/importv5.h"

#include "import/asistente.h"
#include "import/estado.h"

namespace importacion {

void ImportV5::Ver(base::Variant& UbicacionBaseVelnaris, quint8& CrearCodigoCliente) {
  Estado& e = estado();
  e.UbicacionBase = UbicacionBaseVelnaris.text();
  e.CrearCodigoCliente = CrearCodigoCliente;
  frmWizard asistente;
  asistente.Show(ui::vbModal);
}

}  // namespace importacion
