// The string table as compiled in, its file format, and the look-up with the
// language offset.
#include "foundation/textos.h"

#include "platform/base/errors.h"
#include "resources/stringtable.h"
#include "tests/support/errorof.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using testsupport::errorOf;

TEST(StringTable, HoldsTheTextsExactlyWithAccentsTyposAndBlanks) {
  // The odd spellings and doubled blanks are part of the expected data; correcting one here would
  // make the test fail against the table.
  const struct {
    int id;
    const char* text;
  } cases[] = {
      {3568, "Sin Contacto"},
      {2412, "Aviso del programa La Velnaris"},
      {242, "La Velnaris "},                                              // trailing blank
      {262, "    (pueden existir datos ocultos por falta de permisos)"},  // leading blanks
      {1800, "****Preferencias "},
      {1815, "Configuración Regional"},
      {1861, "Ultimos 2Meses"},
      {2344, "Za existe la entrada que esta intentando crear."},
      {3902, "Hay un problema conectando con la  con la Base de Datos"},
      {2414, "Al parecer no esta instalado  Outlook.Instale antes Outlook para poder Actualizar Outlook"},
      {3601, "(*.pfl)  Perfiles de La Velnaris|*.pfl"},
      {3908, "Si ha movido o borrado la  Base de Datos ,y por tanto tiene que conectarse/crear una nueva "
             "ubicación, pulse en el botòn mas abajo.La ubicación actual es:"},
      {2413, "No es posible guardar ficheros de Configuración.Compruebe si tiene permisos de escritura en el "
             "directorio local del Programa La Velnaris.P.ej: en c:\\Archivos de Programas\\velnaris"},
      {2348, "El nombre elegido no es valido, debido a que será tambien el nombre nuevo del directorio de "
             "Plantillas.No debe contener .,;/\\?<> u otros simbolos no permitidos en nombres de directorios."},
      {1403, "Las plantillas se usan para crear rápidamente a base de un Documento ya creado otro.   Por ejemplo: "
             "Tiene un Contrato que podría usar para varios clientes.Pues en vez de crear para cada cliente un "
             "documento (Contrato) nuevo usé el que ya tiene.Modificando solo la información que cambia en cada "
             "caso. "},
      {2358, "Con esta opción activada los Usuarios, si tienen permiso,  deben de Iniciar siempre Sesión para Ver el "
             "contenido de los Sectores. De esta forma  accederán directamente a los clientes y departamentos, "
             "donde ellos son los Gestores."},
      {1838, "En el campo 'Para' así todos los destinatarios ven a quien mas se envió el correo."},
      {529, "¿Quién?"},
      {2815, "Apunte Personal"},
      {3104, " Marque la plantilla que quiere usar."},
      {3111, "No existen Pantillas para usar en "},
      {2364, "Tenga en cuenta que cuando cambia de Perfil, se borra el perfil Actual(la configuracion de nombres en "
             "La Velnaris).Prosiga, sólo si está seguro de querer realizar este cambio.Consultenos en "},
  };
  // Offset 0 reads the table's own language. The literals are UTF-8, so they are decoded before
  // the comparison, and the id is printed to identify a failing row.
  for (const auto& c : cases) EXPECT_EQ(foundation::Texto(c.id, 0), QString::fromUtf8(c.text)) << c.id;
}

TEST(StringTable, CompiledDataIsWellFormedAndWithinTheIdRange) {
  QHash<int, QString> parsed;
  QString error;
  // Parses the compiled bytes directly, so a malformed line is reported with the parser's own
  // message. An ASSERT, because the checks below depend on the parsed table.
  ASSERT_TRUE(resources::parseStringTable(resources::stringTableData(), parsed, &error)) << qPrintable(error);
  const QList<int> ids = resources::stringTableIds();
  ASSERT_FALSE(ids.isEmpty());
  // Equal sizes show that the list of ids and a separate parse of the same data agree on the
  // number of texts.
  EXPECT_EQ(ids.size(), parsed.size());
  EXPECT_GE(ids.first(), 200);
  EXPECT_LE(ids.last(), 3910);
  // U+FFFD is the character a decoder puts in place of bytes that are not valid UTF-8, so finding
  // it would mean a damaged text.
  for (int id : ids) EXPECT_FALSE(parsed.value(id).contains(QChar(0xFFFD))) << id;
}

TEST(Texto, AMissingIdRaisesTheResourceError) {
  // 199 and 3911 lie just outside the range 200 to 3910 checked above, 1000 and 2324 are gaps
  // inside it, and 0 and -5 are not valid ids at all.
  for (int id : {0, 199, 1000, 2324, 3911, -5}) {
    base::ErrorTrap trap;
    // The marker survives because the error leaves the lambda before the assignment. A look-up
    // that returned an empty text instead of raising would overwrite it.
    QString value = QStringLiteral("unchanged");
    trap.run([&] { value = foundation::Texto(id, 0); });
    EXPECT_EQ(trap.number(), foundation::kErrorTextoNoEncontrado) << id;
    EXPECT_EQ(trap.description(), QStringLiteral("No se encontró el recurso con el identificador especificado"));
    EXPECT_EQ(value, QStringLiteral("unchanged"));
  }
}

TEST(Texto, TheGermanOffsetFindsNoTextAtAll) {
  // The offset is added to the id, so even the lowest one, 200, becomes 10200, far above the
  // highest id of 3910.
  for (int id : resources::stringTableIds())
    EXPECT_EQ(errorOf([id] { foundation::Texto(id, 10000); }), 326) << id;
  // An offset that pushes the id past the integer range is no text either.
  EXPECT_EQ(errorOf([] { foundation::Texto(3568, 2147483647); }), 326);
}

TEST(TextosVPrincipal, SetsTheTwoSharedTexts) {
  const foundation::TextosCompartidos t = foundation::TextosVPrincipal(0);
  // The same text the table holds under id 3568.
  EXPECT_EQ(t.TextoSinContacto, QStringLiteral("Sin Contacto"));
  EXPECT_EQ(t.TextoProducto, QStringLiteral("PRODUCT/SERVICE"));
  // An offset without texts raises an error, so a caller never receives a half-filled pair.
  EXPECT_EQ(errorOf([] { foundation::TextosVPrincipal(10000); }), 326);
}

TEST(ParseStringTable, ReadsEscapesBlanksCommentsAndLineEndings) {
  // The doubled backslashes are C++ escapes: the data holds "c:\\dir\\file", which the parser
  // reduces to single backslashes. Row 201 ends in CR LF and must lose the CR but keep its
  // trailing blanks.
  const QByteArray data =
      "# a comment\n"
      "\n"
      "200\tplain\n"
      "201\t  blanks kept  \r\n"
      "202\tc:\\\\dir\\\\file\n"
      "203\tone\\rtwo\\nthree\\tfour\n"
      "204\t\n"
      "205\tAcentuación ñ €\n"
      "206\tlast line without end";
  QHash<int, QString> t;
  QString error;
  ASSERT_TRUE(resources::parseStringTable(data, t, &error)) << qPrintable(error);
  // Nine lines give seven entries, since the comment and the empty line are skipped.
  EXPECT_EQ(t.size(), 7);
  EXPECT_EQ(t.value(200), QStringLiteral("plain"));
  EXPECT_EQ(t.value(201), QStringLiteral("  blanks kept  "));
  EXPECT_EQ(t.value(202), QStringLiteral("c:\\dir\\file"));
  EXPECT_EQ(t.value(203), QStringLiteral("one\rtwo\nthree\tfour"));
  // value() also returns an empty string for an absent key, so contains() is what proves that an
  // id with an empty text is kept.
  EXPECT_TRUE(t.contains(204));
  EXPECT_EQ(t.value(204), QString());
  EXPECT_EQ(t.value(205), QString::fromUtf8("Acentuación ñ €"));
  EXPECT_EQ(t.value(206), QStringLiteral("last line without end"));
}

TEST(ParseStringTable, RefusesMalformedLinesNamingTheLine) {
  const struct {
    QByteArray data;
    const char* line;
  } cases[] = {
      {"200\tuno\n200\tdos\n", "line 2"},
      {"200 uno\n", "line 1"},
      {"\tuno\n", "line 1"},
      {"20x\tuno\n", "line 1"},
      {"-5\tuno\n", "line 1"},
      {"0\tuno\n", "line 1"},
      {"# c\n200\tmal \\x escape\n", "line 2"},
      {"200\tfinal backslash \\\n", "line 1"},
      {"200\t\xff\xfe\n", "line 1"},
  };
  for (const auto& c : cases) {
    QHash<int, QString> t;
    QString error;
    EXPECT_FALSE(resources::parseStringTable(c.data, t, &error)) << c.data.constData();
    // Just the start of the message is fixed; the wording after the line number may change freely.
    EXPECT_TRUE(error.startsWith(QLatin1String(c.line))) << qPrintable(error);
  }
}

}  // namespace
