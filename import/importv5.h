// The class the program creates to run an import: Ver keeps the client
// database path and the client-number setting in the module's state, shows
// the wizard modally and returns when it (and its closing notice) are gone.
// Neither argument is written back.
#pragma once

#include "platform/com/clases.h"

namespace importacion {

class ImportV5 : public com::ImportV5 {
public:
  void Ver(base::Variant& UbicacionBaseVelnaris, quint8& CrearCodigoCliente) override;
  void GestorClientesNuevos(QString& Gestor) override;
};

}  // namespace importacion
