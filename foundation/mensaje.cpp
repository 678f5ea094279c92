// Showing the numbered messages: the context of the texts from the shared
// state, the box with the program's title and help topic, and the
// database-error window for number 23.
#include "foundation/mensaje.h"

#include "foundation/appstate.h"
#include "foundation/avisoerrorbase.h"
#include "foundation/mensajes.h"
#include "platform/base/errors.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"

namespace foundation {

namespace {

MessageContext contextoActual(const QString& contexto, int errorPendiente) {
  AppState& s = app();
  MessageContext c;
  c.OffsetIdioma = s.OffsetIdioma;
  c.TituloEmpresa = s.Perfil.TituloEmpresa();
  c.TituloGrupo = s.Perfil.TituloGrupo();
  c.TituloDelegacion = s.Perfil.TituloDelegacion();
  c.TituloNrCliente = s.Perfil.TituloNrCliente();
  // Empty until the main window's load sets it; the text is fixed anyway.
  if (!s.TextoProducto.isEmpty()) c.TextoProducto = s.TextoProducto;
  c.RutaPrograma = s.RutaPrograma;
  c.RutaBase = s.RutaBase;
  c.GestorOrdenador = s.Preferencias.GestorOrdenador;
  c.AcCada = s.Preferencias.AcCada;
  c.ProxDias = s.Preferencias.ProxDias;
  c.NombreGestorEditado = s.GestorEditado.Nombre.value;
  c.NombreGestorActual = s.GestorActual.Nombre.value;
  c.ClaveTemporal = contexto;
  c.NombreContacto = contexto;
  c.Detalle = contexto;
  // Read only by the numbers that name the current client; raises 3021 (or
  // 3420 when the recordset is not open) without a current row.
  c.CampoCliente = [](const QString& campo) { return app().RsClientes.Fields(campo).Value(); };
  c.ErrorPendiente = errorPendiente;
  return c;
}

}  // namespace

bool Mensaje(int numero, const QString& contexto, int errorPendiente) {
  const ComposedMessage m = composeMessage(numero, contextoActual(contexto, errorPendiente));

  if (m.showsAvisoErrorBase) {
    AvisoErrorBase aviso;
    aviso.DescripcionError = !contexto.isEmpty()   ? contexto
                             : errorPendiente != 0 ? base::errorDescription(errorPendiente)
                                                   : QString();
    aviso.Show(ui::vbModal);
    return false;
  }

  // The box itself fails on nothing the caller could act on.
  base::ErrorTrap trap;
  int respuesta = 0;
  trap.run([&] { respuesta = ui::MsgBox(m.prompt, m.style, m.title, m.helpFile, m.helpContext); });
  return respuesta == ui::vbOK;
}

}  // namespace foundation
