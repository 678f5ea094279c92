// The numbered messages: the text each number shows with its context, the
// title, the button and help topic, the database-error number, and what
// happens when a text or a context value is missing.
#include "foundation/mensajes.h"

#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "resources/stringtable.h"
#include "tests/support/errorof.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

using foundation::composeMessage;
using foundation::ComposedMessage;
using foundation::MessageContext;

namespace {

const QString kTitulo = QStringLiteral("Aviso del programa La Velnaris");
const QChar kCR(13);

// The expected texts hold accented letters, so their bytes are read as UTF-8 explicitly.
QString u(const char* text) { return QString::fromUtf8(text); }

// A context where every value is recognisable in the composed text.
MessageContext fullContext() {
  MessageContext c;
  c.TituloEmpresa = QStringLiteral("Empresa");
  // The closing space is part of the title and gives message 9 its gap: "Grupo " followed by "ya
  // existe".
  c.TituloGrupo = QStringLiteral("Grupo ");
  c.TituloDelegacion = u("Delegación");
  c.TituloNrCliente = QStringLiteral("Cliente");
  c.RutaPrograma = QStringLiteral("c:\\Velnaris");
  c.RutaBase = QStringLiteral("z:\\Veldb\\Clientes.mdb");
  c.GestorOrdenador = QStringLiteral("Ana Ruiz");
  c.AcCada = QStringLiteral("30");
  c.ProxDias = QStringLiteral("14");
  // Stored padded to 40 characters, yet message 50 shows "Luis Gil" with just four spaces after
  // it, so the padding must be dropped when composing.
  c.NombreGestorEditado = QStringLiteral("Luis Gil").leftJustified(40);
  c.NombreGestorActual = QStringLiteral("Ana Ruiz");
  // The spaces around the password must not reach the user: message 50 ends exactly in "Tmp4711".
  c.ClaveTemporal = QStringLiteral(" Tmp4711 ");
  c.NombreContacto = QStringLiteral("Eva");
  // This number is what messages 24, 25, 31, 33 and 104 print at their end.
  c.ErrorPendiente = 53;
  c.CorreoSoporte = QStringLiteral("ayuda@example.org");
  c.DireccionWeb = QStringLiteral("www.example.org");
  // Plays the current client's row. It answers two fields and raises 3265 for another name, so a
  // message that asked for a wrong field would fail its test instead of showing an empty value.
  c.CampoCliente = [](const QString& campo) -> base::Variant {
    if (campo == QLatin1String("Empresa")) return base::Variant(QStringLiteral("Talleres Sol"));
    if (campo == QLatin1String("NrCliente")) return base::Variant(QStringLiteral("17"));
    base::raise(3265);
  };
  return c;
}

using testsupport::errorOf;

// The expected texts are compared character by character, odd spelling and missing spaces
// included, so a corrected wording in the table must be changed here as well.
TEST(Mensaje, EachNumberShowsItsComposedText) {
  const struct {
    int n;
    QString prompt;
  } cases[] = {
      {1, u("Empresa: Se ha detectado un fallo en el nombre.Compruebe que no existan espacios en blanco antes ni "
            "despues del nombre. Modifique el nombre si es necesario.")},
      {2, u("Fallo, guardando fichero.")},
      {3, u("No encontrado.") + kCR + u("Tambien puede probar la busqueda avanzada o por otros campos.")},
      {5, u("Fecha Incorrecta ,no valida use  P.ej. 15/12/1999")},
      {9, u("Grupo ya existe, tenga en cuenta que se asociará.")},
      {10, u("Empresa Ya existe con este Nombre.")},
      {13, u("Se elimina Cliente duplicado : Empresa...Talleres Sol Cliente...17")},
      {18, u("No es posible comunicar con el servidor de Base de Datos.Si ha cambiado el fichero de la Base de "
             "datos, debe borrar el fichero Velnaris.ini.O bien compruebe la ubicación de la base de Datos. "
             "Velnaris.ini: c:\\Velnaris Database: z:\\Veldb\\Clientes.mdb")},
      {24, u("Hay problemas para ver el documento , si el problema persiste reinicie el ordenador.Error :53")},
      {25, u("La plantilla seleccionada no coresponde a un documento Word o Excel.Error :53")},
      {28, u("La base de datos ,para el envio del mailing, ha sido creada.")},
      {31, u("Fallo iniciando el programa Office....¿Está instalado Office?.Si el problema persiste reinicie el "
             "ordenador. Error : 53")},
      {33, u("No es posible iniciar Word o Excel correctamente, se recomienda el reinicio del ordenador.Es posible "
             "que Office este bloqueando la descarga de un modulo.Error : 53")},
      {35, u("No hay coincidencias en nigunaEmpresa...")},
      {36, u("No es valido un nombre con un espacio al final,compruebelo.Empresa")},
      {41, u("Se asignaron los clientes al Gestor.")},
      {43, u("Za existe la entrada que esta intentando crear.")},
      {44, u("No hay nada seleccionado en el campoPRODUCT/SERVICE")},
      {50, u("Luis Gil    Por seguridad, se pedirá un cambio de contraseña cuando el Usuario inicie la sesion,se le "
             "asignó una Contraseña temporal la cual es : Tmp4711")},
      {63, u("Tenga en cuenta que cuando cambia de Perfil, se borra el perfil Actual(la configuracion de nombres en "
             "La Velnaris).Prosiga, sólo si está seguro de querer realizar este cambio.Consultenos en "
             "ayuda@example.org sobre mas perfiles de actividad.")},
      {69, u("Eva deja de ser el contacto principal")},
      {90, u("Ana Ruiz                                 recuerde actualizar de vez en cuando las tareas y Contactos "
             "en Outlook.")},
      {95, u("En modo adaptar campos no es posible añadir registros.") + kCR +
               u("Si necesita mas información sobre como adaptar los campos puede consultar nuestros manuales en "
                 "www.example.org")},
      {104, u(" Hay un problema para guardar el registro.Intente reiniciar La Velnaris,Instalar la ultima "
              "Revision(versión).Consulte al soporte.Codigo Err: 53")},
      {110, u("La Agenda no puede mostrar citas, ya que no esta asignado al Sector actual del cliente un Gestor.")},
      {111, u("No es posible guardar ficheros de Configuración.Compruebe si tiene permisos de escritura en el "
              "directorio local del Programa La Velnaris.P.ej: en c:\\Archivos de Programas\\velnaris")},
      {112, u("Al parecer no esta instalado  Outlook.Instale antes Outlook para poder Actualizar Outlook")},
      {113, u("Esta activado la actualización automática de Outlook , que hace innecesario este paso.Se actualiza "
              "de:Ana Ruiz 30/14")},
      {114, u("Delegación No puede estar vacio")},
      {115, u("No es posible insertar aquí el registro ,ya que no concuerdan los tipos de columna")},
      {116, u("Error generando tareas en el calendario de Outlook")},
      {117, u("Asegurese que nadie mas trabaja con La Velnaris, ya que no es posible realizar la actualización de "
              "versión.")},
      {118, u("Actualización Completada.Se actualizo la velnaris a la versión 5 Release 4  Es necesario cerrar La "
              "Velnaris, para aplicar los cambios.")},
  };
  // One context serves all rows, so a value that slips into the wrong message is seen as a
  // difference in its prompt.
  const MessageContext context = fullContext();
  for (const auto& c : cases) {
    const ComposedMessage m = composeMessage(c.n, context);
    // The number is added to each check because the loop goes on after a failure and the line
    // alone would not tell which message broke.
    EXPECT_FALSE(m.showsAvisoErrorBase) << c.n;
    EXPECT_EQ(m.prompt, c.prompt) << c.n;
    EXPECT_EQ(m.title, kTitulo) << c.n;
  }
}

// The numbers mix table texts (1, 50), literal ones (3, 118) and numbers without a text (8, 500),
// since style and help topic must not depend on where the prompt comes from.
TEST(Mensaje, EveryBoxHasTheOkButtonAndTheHelpTopic) {
  for (int n : {1, 3, 8, 50, 118, 500}) {
    const ComposedMessage m = composeMessage(n, fullContext());
    EXPECT_EQ(m.style, 336) << n;
    // The low three bits choose the buttons, and zero means OK alone. 336 is 256 + 64 + 16, so
    // none of them is set.
    EXPECT_EQ(m.style & 7, 0) << n;  // OK alone
    EXPECT_EQ(m.helpFile, QStringLiteral("DEMO.HLP"));
    EXPECT_EQ(m.helpContext, 1000);
  }
}

// Covers zero, a negative number, gaps inside the numbering and numbers past the last one, 138.
// The context is left at its defaults, so these must compose without any value and without raising
// an error.
TEST(Mensaje, NumbersWithoutARowShowAnEmptyBox) {
  for (int n : {0, -1, 4, 8, 42, 64, 81, 119, 32767}) {
    const ComposedMessage m = composeMessage(n, MessageContext());
    EXPECT_FALSE(m.showsAvisoErrorBase) << n;
    EXPECT_EQ(m.prompt, QString()) << n;
    EXPECT_EQ(m.title, kTitulo) << n;
  }
}

// The empty prompt looks the same as that of a number without a row; showsAvisoErrorBase is what
// tells the two apart, so a caller has to test it before showing a box.
TEST(Mensaje, Number23OpensTheDatabaseErrorWindowInstead) {
  const ComposedMessage m = composeMessage(23, fullContext());
  EXPECT_TRUE(m.showsAvisoErrorBase);
  EXPECT_TRUE(m.prompt.isEmpty());
}

TEST(Mensaje, Number13WithoutACurrentClientFailsBeforeAnyBox) {
  MessageContext c = fullContext();
  // With no reader set, composeMessage must raise the "no current record" error 3021 itself rather
  // than call an empty function.
  c.CampoCliente = nullptr;
  EXPECT_EQ(errorOf([&] { composeMessage(13, c); }), 3021);
  // The recordset's own error passes through unchanged.
  c.CampoCliente = [](const QString&) -> base::Variant { base::raise(3021); };
  EXPECT_EQ(errorOf([&] { composeMessage(13, c); }), 3021);
  // Numbers that do not name the client never read it.
  EXPECT_EQ(composeMessage(2, c).prompt, u("Fallo, guardando fichero."));
}

// Null in NrCliente is joined as empty text, not as an error: the title "Cliente" and its dots
// stay, and nothing follows them.
TEST(Mensaje, ANullClientFieldAddsNothing) {
  MessageContext c = fullContext();
  c.CampoCliente = [](const QString& campo) -> base::Variant {
    return campo == QLatin1String("Empresa") ? base::Variant(QStringLiteral("Sol")) : base::Variant::null();
  };
  EXPECT_EQ(composeMessage(13, c).prompt, u("Se elimina Cliente duplicado : Empresa...Sol Cliente..."));
}

// The context holds the bare name, so the padding is done while composing: "Ana" gets 37 spaces to
// fill 40 characters, and the text starts at index 40 with a space of its own.
TEST(Mensaje, Number90PadsTheManagerNameTo40Characters) {
  MessageContext c;
  c.NombreGestorActual = QStringLiteral("Ana");
  const QString prompt = composeMessage(90, c).prompt;
  EXPECT_EQ(prompt.left(40), QStringLiteral("Ana").leftJustified(40));
  EXPECT_EQ(prompt.mid(40), u(" recuerde actualizar de vez en cuando las tareas y Contactos en Outlook."));
}

// The same failed look-up is treated in two ways: for the prompt it is passed on as error 326, for
// the title it is swallowed and "Velnaris" is used.
TEST(Mensaje, TheGermanOffsetFailsTheTextButOnlyDefaultsTheTitle) {
  MessageContext c = fullContext();
  c.OffsetIdioma = 10000;
  // A text from the table: the look-up error reaches the caller, no box.
  for (int n : {1, 2, 13, 24, 111})
    EXPECT_EQ(errorOf([&] { composeMessage(n, c); }), 326) << n;
  // Literal texts and empty boxes still show, under the program's name.
  const ComposedMessage literal = composeMessage(116, c);
  EXPECT_EQ(literal.prompt, u("Error generando tareas en el calendario de Outlook"));
  EXPECT_EQ(literal.title, QStringLiteral("Velnaris"));
  const ComposedMessage empty = composeMessage(8, c);
  EXPECT_EQ(empty.prompt, QString());
  EXPECT_EQ(empty.title, QStringLiteral("Velnaris"));
  // The database-error window must stay reachable even when the language has no texts.
  EXPECT_TRUE(composeMessage(23, c).showsAvisoErrorBase);
}

TEST(MessageTable, StringIdsFollowTheNumberingAndExistInTheTable) {
  const QList<int> numbers = foundation::messageNumbers();
  // Stops here on an empty list, where the loop would check nothing and first() and last() would
  // have no element to read.
  ASSERT_FALSE(numbers.isEmpty());
  // The numbers whose text is written in the code. A new literal message has to be added here, or
  // the loop will expect a table id for it.
  const QList<int> literal = {3, 23, 95, 116, 117, 118, 130, 131, 132, 133, 134, 135, 136, 137, 138};
  for (int n : numbers) {
    const int id = foundation::messageStringId(n);
    if (literal.contains(n)) {
      // Id 0 marks a literal text, unlike -1, which marks a number without a row.
      EXPECT_EQ(id, 0) << n;
      continue;
    }
    // The usual rule: message 5 has id 2306. The two lines below replace it for the ranges where
    // the ids are shifted.
    int expected = 2301 + n;
    // Messages 1 and 2 sit one lower, at 2301 and 2302.
    if (n <= 2) expected = 2300 + n;
    // These two blocks sit one higher: 28 is 2330 and 111 is 2413. Message 41 thus takes 2343,
    // which the usual rule would give to 42, a number without a row.
    if ((n >= 28 && n <= 41) || (n >= 111 && n <= 115)) expected = 2302 + n;
    EXPECT_EQ(id, expected) << n;
    // A correct id is not enough: a text must also be stored under it, or composing the message
    // would fail at run time.
    EXPECT_NE(resources::stringTableText(id), nullptr) << n;
  }
  EXPECT_EQ(foundation::messageStringId(8), -1);
  // With the order checked, first() and last() below are also the lowest and highest numbers, so
  // adding a message after 138 means changing the last check.
  EXPECT_TRUE(std::is_sorted(numbers.begin(), numbers.end()));
  EXPECT_EQ(numbers.first(), 1);
  EXPECT_EQ(numbers.last(), 138);
}

}  // namespace
