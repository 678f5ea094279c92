// A new mail to one recipient, handed to the desktop's mail program.
#include "foundation/enviarcorreo.h"

#include "foundation/mensaje.h"
#include "platform/base/errors.h"
#include "platform/shell/shell.h"

namespace foundation {

namespace {
constexpr int kMensajeOffice = 89;
}

int EnviarCorreoConTexto(const QString& direccion, const QString& nombre, const QString& asunto,
                         const QString& cuerpo) {
  base::ErrorTrap trap;
  trap.run([&] { shell::composeMail({direccion, nombre, asunto, cuerpo, {}, {}}); });
  // A 13 skips the message yet is still returned below, so a nonzero result does not prove the
  // user was told.
  if (trap.number() != 0 && trap.number() != 13) {
    // A separate trap, so an error while showing the message neither escapes nor replaces the
    // number returned.
    base::ErrorTrap aviso;
    aviso.run([] { Mensaje(kMensajeOffice); });
  }
  return trap.number();
}

void EnviarCorreo(QString& direccion, QString& nombre, QString& asunto) {
  // The error number is dropped here.
  EnviarCorreoConTexto(direccion, nombre, asunto, QString());
}

}  // namespace foundation
