// The numbered messages: most notices of the main program are a number whose
// text, title, buttons and help topic are fixed here. The caller passes the
// number and the few values of the running program that some texts name;
// composeMessage answers what the message box shows, and Mensaje (with the
// window layer) shows it:
//
//   ComposedMessage m = composeMessage(n, context);
//   if (m.showsAvisoErrorBase) ... show AvisoErrorBase modally, answer untouched
//   else if (ui::MsgBox(m.prompt, m.style, m.title, m.helpFile, m.helpContext) == 1) respuesta = true;
//
// Texts come from the string table (Texto) plus the language offset, most
// numbers n from string 2301 + n; a few are literals of the code and do not
// depend on the language. A number without a text shows an empty box with
// the usual title and button.
#pragma once

#include "foundation/producto.h"
#include "platform/base/variant.h"

#include <QList>
#include <QString>
#include <functional>

namespace foundation {

inline constexpr int kMensajeErrorBase = 23;      // shows AvisoErrorBase instead of a box
inline constexpr int kMensajeTitulo = 2412;       // "Aviso del programa La Velnaris"
inline constexpr int kMensajeEstilo = 336;        // passed to the box unchanged: OK button alone
inline constexpr int kMensajeContextoAyuda = 1000;
inline constexpr const char kMensajeFicheroAyuda[] = "DEMO.HLP";
// The title when string 2412 cannot be read: the program's name.
inline constexpr const char kMensajeTituloPrograma[] = "Velnaris";

// The values some texts append. Each is read only by the numbers whose text
// names it, so a value that cannot be had (no current client) only matters
// to those numbers.
struct MessageContext {
  int OffsetIdioma = 0;
  // Captions kept in the profile's legacy block.
  QString TituloEmpresa;
  QString TituloGrupo;
  QString TituloDelegacion;
  QString TituloNrCliente;
  QString TextoProducto = QStringLiteral("PRODUCT/SERVICE");
  QString RutaPrograma;  // the program folder
  QString RutaBase;      // the database path
  // Personal preferences.
  QString GestorOrdenador;
  QString AcCada;
  QString ProxDias;
  // Nombre of GestorEditado and GestorActual as the security records hold
  // them (40 characters, blank-padded).
  QString NombreGestorEditado;
  QString NombreGestorActual;
  // The temporary password just given to GestorEditado (number 50); the
  // security record itself keeps only its one-way form.
  QString ClaveTemporal;
  // The contact person named before text 69, which no window asks for.
  QString NombreContacto;
  // What the caller names in numbers 130 to 135 (a file, a name).
  QString Detalle;
  // Reads a field ("Empresa", "NrCliente") of the current row of RsClientes,
  // raising base::RuntimeError when there is no current row. Unset means no
  // row: reading raises 3021.
  std::function<base::Variant(const QString& campo)> CampoCliente;
  // The platform error number pending when the message was asked for.
  int ErrorPendiente = 0;
  QString CorreoSoporte = QString::fromUtf8(kCorreoSoporte);  // inside number 63
  QString DireccionWeb = QString::fromUtf8(kDireccionWeb);    // at the end of number 95
};

struct ComposedMessage {
  // Number 23: the database-error window instead of a box; the rest is empty.
  bool showsAvisoErrorBase = false;
  QString prompt;
  int style = kMensajeEstilo;
  QString title;
  QString helpFile = QString::fromLatin1(kMensajeFicheroAyuda);
  int helpContext = kMensajeContextoAyuda;
};

// What message numero shows. The text is composed first and without any
// error trap: a string that the language lacks (326) or a context value that
// cannot be read (3021 without a current client for number 13) raises
// base::RuntimeError and no box must be shown. The title lookup is guarded:
// when string 2412 is missing the title is the program's name.
ComposedMessage composeMessage(int numero, const MessageContext& context);

// The numbers that have a row in the message table, ascending (23 included).
QList<int> messageNumbers();
// The string id of number numero's text before the language offset: 0 for
// the rows whose text is a literal of the code and for 23, -1 for numbers
// without a row.
int messageStringId(int numero);

}  // namespace foundation
