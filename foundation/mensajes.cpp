// The message table and its composition. Each row lists the fragments of
// its text in the order shown, joined with nothing in between; a row without
// fragments shows its string alone.
#include "foundation/mensajes.h"

#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

#include <algorithm>
#include <vector>

namespace foundation {
namespace {

// Turns a message number and a context of values into the prompt and title of a message box. A
// static table, sorted by number, gives each message a string id and the ordered fragments of its
// text. composeMessage finds the row by binary search and has fragmentText resolve each fragment
// from the language strings, the row's literals or the context. Failures while the prompt is built
// reach the caller, whereas a failure to get the title is replaced by a fixed one. The two
// functions at the end expose the table's numbers and string ids.
enum class Source : quint8 {
  Text,       // the row's string
  Literal,    // a fixed text of the code
  LineBreak,  // character 13
  TituloEmpresa,
  TituloGrupo,
  TituloDelegacion,
  TituloNrCliente,
  EmpresaCliente,    // Empresa of the current client row
  NrClienteCliente,  // NrCliente of the current client row
  RutaPrograma,
  RutaBase,
  ErrorPendiente,       // as decimal text
  TextoProducto,
  GestorEditadoNombre,  // trimmed
  ClaveTemporal,        // trimmed
  GestorActualNombre,   // as its fixed 40 characters
  GestorOrdenador,
  AcCada,
  ProxDias,
  CorreoSoporte,
  DireccionWeb,
  NombreContacto,
  Detalle,  // the caller's text: a file, a name, a reason
};

// Holds a bare pointer and owns nothing, so the text must outlive the table; the string literals
// used here last for the whole program. For sources other than Literal the pointer stays null and
// is not read.
struct Fragment {
  Source source;
  const char* literal = nullptr;  // UTF-8, for Source::Literal
};

// A row whose cadena is 0 has to list fragments, and none of them may be Source::Text: either slip
// would make composeMessage look up string id 0. The kMensajeErrorBase row has neither and gets
// away with it because composeMessage returns before reading it.
struct Row {
  int numero;
  // Has to be stored because no fixed distance links it to numero: 27 goes with 2328, but 28 goes
  // with 2330.
  int cadena;  // string id before the offset; 0 when the text is literal
  std::vector<Fragment> fragments;
};

Fragment F(Source s) { return Fragment{s}; }
Fragment L(const char* text) { return Fragment{Source::Literal, text}; }

// Built once, on the first call, and constant from then on, so the row pointers findRow hands out
// stay valid. Rows must stay in ascending order of numero, without duplicates, because findRow
// searches by halves: a row added out of place could be missed, or hide others. Gaps in the
// numbering are allowed.
const std::vector<Row>& table() {
  static const std::vector<Row> rows = {
      {1, 2301, {F(Source::TituloEmpresa), L(": "), F(Source::Text)}},
      {2, 2302, {}},
      {3, 0,
       {L("No encontrado."), F(Source::LineBreak),
        L("Tambien puede probar la busqueda avanzada o por otros campos.")}},
      {5, 2306, {}},
      {6, 2307, {}},
      {7, 2308, {}},
      {9, 2310, {F(Source::TituloGrupo), F(Source::Text)}},
      {10, 2311, {F(Source::TituloEmpresa), L(" "), F(Source::Text)}},
      {11, 2312, {}},
      {12, 2313, {}},
      {13, 2314,
       {F(Source::Text), F(Source::TituloEmpresa), L("..."), F(Source::EmpresaCliente), L(" "),
        F(Source::TituloNrCliente), L("..."), F(Source::NrClienteCliente)}},
      {14, 2315, {}},
      {15, 2316, {}},
      {16, 2317, {}},
      {17, 2318, {}},
      {18, 2319,
       {F(Source::Text), L(" Velnaris.ini: "), F(Source::RutaPrograma), L(" Database: "), F(Source::RutaBase)}},
      {19, 2320, {}},
      {20, 2321, {}},
      {21, 2322, {}},
      {22, 2323, {}},
      {kMensajeErrorBase, 0, {}},
      {24, 2325, {F(Source::Text), F(Source::ErrorPendiente)}},
      {25, 2326, {F(Source::Text), F(Source::ErrorPendiente)}},
      {26, 2327, {}},
      {27, 2328, {}},
      {28, 2330, {}},
      {29, 2331, {}},
      {30, 2332, {}},
      {31, 2333, {F(Source::Text), F(Source::ErrorPendiente)}},
      {32, 2334, {}},
      {33, 2335, {F(Source::Text), F(Source::ErrorPendiente)}},
      {34, 2336, {}},
      {35, 2337, {F(Source::Text), F(Source::TituloEmpresa), L("...")}},
      {36, 2338, {F(Source::Text), F(Source::TituloEmpresa)}},
      {37, 2339, {}},
      {38, 2340, {}},
      {39, 2341, {}},
      {40, 2342, {}},
      {41, 2343, {}},
      {43, 2344, {}},
      {44, 2345, {F(Source::Text), F(Source::TextoProducto)}},
      {45, 2346, {}},
      {46, 2347, {}},
      {47, 2348, {}},
      {48, 2349, {}},
      {49, 2350, {}},
      {50, 2351, {F(Source::GestorEditadoNombre), L("    "), F(Source::Text), F(Source::ClaveTemporal)}},
      {51, 2352, {}},
      {52, 2353, {}},
      {53, 2354, {}},
      {54, 2355, {}},
      {55, 2356, {}},
      {56, 2357, {}},
      {57, 2358, {}},
      {58, 2359, {}},
      {59, 2360, {}},
      {60, 2361, {}},
      {61, 2362, {}},
      {62, 2363, {}},
      // The support address sits inside the sentence; the string holds the
      // text before it.
      {63, 2364, {F(Source::Text), F(Source::CorreoSoporte), L(" sobre mas perfiles de actividad.")}},
      {65, 2366, {}},
      {66, 2367, {}},
      {67, 2368, {}},
      {68, 2369, {}},
      {69, 2370, {F(Source::NombreContacto), F(Source::Text)}},
      {70, 2371, {}},
      {71, 2372, {}},
      {72, 2373, {}},
      {73, 2374, {}},
      {74, 2375, {}},
      {75, 2376, {}},
      {76, 2377, {}},
      {77, 2378, {}},
      {78, 2379, {}},
      {79, 2380, {}},
      {80, 2381, {}},
      {87, 2388, {}},
      {88, 2389, {}},
      {89, 2390, {}},
      {90, 2391, {F(Source::GestorActualNombre), F(Source::Text)}},
      {91, 2392, {}},
      {92, 2393, {}},
      {95, 0,
       {L("En modo adaptar campos no es posible añadir registros."), F(Source::LineBreak),
        L("Si necesita mas información sobre como adaptar los campos puede consultar nuestros manuales en "),
        F(Source::DireccionWeb)}},
      {96, 2397, {}},
      {98, 2399, {}},
      {99, 2400, {}},
      {100, 2401, {}},
      {101, 2402, {}},
      {102, 2403, {}},
      {103, 2404, {}},
      {104, 2405, {F(Source::Text), F(Source::ErrorPendiente)}},
      {105, 2406, {}},
      {106, 2407, {}},
      {107, 2408, {}},
      {108, 2409, {}},
      {109, 2410, {}},
      {110, 2411, {}},
      {111, 2413, {}},
      {112, 2414, {}},
      {113, 2415,
       {F(Source::Text), F(Source::GestorOrdenador), L(" "), F(Source::AcCada), L("/"), F(Source::ProxDias)}},
      {114, 2416, {F(Source::TituloDelegacion), L(" "), F(Source::Text)}},
      {115, 2417, {}},
      {116, 0, {L("Error generando tareas en el calendario de Outlook")}},
      {117, 0,
       {L("Asegurese que nadie mas trabaja con La Velnaris, ya que no es posible realizar la actualización de "
          "versión.")}},
      {118, 0,
       {L("Actualización Completada.Se actualizo la velnaris a la versión "), L("5"), L(" "), L("Release 4"),
        L("  Es necesario cerrar La Velnaris, para aplicar los cambios.")}},
      // The security file and the managers' rights.
      {130, 0,
       {L("No es posible leer el fichero de seguridad "), F(Source::Detalle),
        L(" .El fichero existe, pero está dañado o no se puede abrir, y sin él no se puede comprobar quién "
          "inicia la sesión."),
        F(Source::LineBreak),
        L("La Velnaris se cerrará.Restaure el fichero desde una copia de seguridad (Registro.ini) o consulte "
          "con su administrador de Seguridad.")}},
      {131, 0,
       {L("La clave NO ha sido cambiada: no fue posible guardarla en el fichero de seguridad "),
        F(Source::Detalle), L(" .Se mantiene la clave anterior.")}},
      {132, 0,
       {L("No fue posible guardar los permisos en el fichero de seguridad "), F(Source::Detalle),
        L(" .No se ha cambiado nada; compruebe que el fichero se pueda escribir y vuelva a intentarlo.")}},
      {133, 0,
       {L("No fue posible guardar el nivel de seguridad en el fichero "), F(Source::Detalle),
        L(" .Se mantiene el nivel anterior.")}},
      {134, 0,
       {L("No tiene permisos para esta operación.Contacte con su administrador de Seguridad.")}},
      {135, 0,
       {L("El nombre del Gestor no puede tener más de 40 caracteres: "), F(Source::Detalle)}},
      {136, 0,
       {L("No es posible leer el registro de seguridad del Gestor en el fichero "), F(Source::Detalle),
        L(" .No se ha cambiado nada; vuelva a elegir el Gestor o inténtelo más tarde.")}},
      {137, 0,
       {L("Faltan los ficheros de seguridad "), F(Source::Detalle),
        L(" .La seguridad alta está activada en esta base de datos y sin ellos no se puede comprobar quién "
          "inicia la sesión."),
        F(Source::LineBreak),
        L("La Velnaris se cerrará.Restaure los ficheros desde una copia de seguridad o consulte con su "
          "administrador de Seguridad.")}},
      {138, 0,
       {L("El fichero de seguridad "), F(Source::Detalle),
        L(" no existía y se ha creado de nuevo con el nivel de seguridad baja.Los registros de los Gestores "
          "(permisos y claves) no estaban en él.")}},
  };
  return rows;
}

// lower_bound stops at the first row whose number is not below the one asked for, so the equality
// test is what rejects gaps. Asking for 4 lands on row 5 and gives null; asking for 200 lands on
// the end, which is tested first because it cannot be dereferenced.
const Row* findRow(int numero) {
  const std::vector<Row>& rows = table();
  auto it = std::lower_bound(rows.begin(), rows.end(), numero, [](const Row& r, int n) { return r.numero < n; });
  return it != rows.end() && it->numero == numero ? &*it : nullptr;
}

// Reads the field only when a fragment asks for it, so messages that do not name the client work
// without a current row. A context with no reader raises 3021, the same number as a missing row,
// and the caller has one case to handle.
QString clientField(const MessageContext& c, const char* campo) {
  if (!c.CampoCliente) base::raise(3021);
  // Joining a Null field adds nothing, as the platform's "&" does.
  return c.CampoCliente(QString::fromLatin1(campo)).text();
}

// Gives the text of one fragment. The row is needed only for Source::Text, whose string id lives
// there and not in the fragment; the other sources use the fragment's literal or the context. An
// empty context value adds nothing, but the literals around it still appear.
QString fragmentText(const Fragment& f, const Row& row, const MessageContext& c) {
  switch (f.source) {
    case Source::Text: return Texto(row.cadena, c.OffsetIdioma);
    case Source::Literal: return QString::fromUtf8(f.literal);
    case Source::LineBreak: return QString(QChar(13));
    case Source::TituloEmpresa: return c.TituloEmpresa;
    case Source::TituloGrupo: return c.TituloGrupo;
    case Source::TituloDelegacion: return c.TituloDelegacion;
    case Source::TituloNrCliente: return c.TituloNrCliente;
    case Source::EmpresaCliente: return clientField(c, "Empresa");
    case Source::NrClienteCliente: return clientField(c, "NrCliente");
    case Source::RutaPrograma: return c.RutaPrograma;
    case Source::RutaBase: return c.RutaBase;
    case Source::ErrorPendiente: return QString::number(c.ErrorPendiente);
    case Source::TextoProducto: return c.TextoProducto;
    // Trimming drops any padding of the stored name, so in message 50 just the four literal spaces
    // separate it from the string that follows.
    case Source::GestorEditadoNombre: return base::Trim(c.NombreGestorEditado);
    case Source::ClaveTemporal: return base::Trim(c.ClaveTemporal);
    // A fixed-length member always shows all its 40 characters.
    case Source::GestorActualNombre: return c.NombreGestorActual.leftJustified(40, QLatin1Char(' '), true);
    case Source::GestorOrdenador: return c.GestorOrdenador;
    case Source::AcCada: return c.AcCada;
    case Source::ProxDias: return c.ProxDias;
    case Source::CorreoSoporte: return c.CorreoSoporte;
    case Source::DireccionWeb: return c.DireccionWeb;
    case Source::NombreContacto: return c.NombreContacto;
    case Source::Detalle: return c.Detalle;
  }
  // Reached only by a value outside the enumeration, since each Source has its case. Leaving out a
  // default lets compilers that check switches over enumerations point out a new Source not
  // handled here.
  return QString();
}

}  // namespace

// A number without a row is no error: the prompt stays empty and the title is still filled in.
// Exceptions raised while the prompt is composed pass through to the caller, so no half-built
// message is ever returned.
ComposedMessage composeMessage(int numero, const MessageContext& context) {
  ComposedMessage m;
  // Tested before the table is searched, and returned without prompt or title: the flag tells the
  // caller to open the database-error window instead of a box.
  if (numero == kMensajeErrorBase) {
    m.showsAvisoErrorBase = true;
    return m;
  }
  if (const Row* row = findRow(numero)) {
    if (row->fragments.empty()) {
      m.prompt = Texto(row->cadena, context.OffsetIdioma);
    } else {
      // The order of the fragments is the order of the text. For 113, with GestorOrdenador "Ana",
      // AcCada "5" and ProxDias "30", the prompt is string 2415 followed directly by "Ana 5/30";
      // spaces and punctuation come only from the strings and literals themselves.
      for (const Fragment& f : row->fragments) m.prompt += fragmentText(f, *row, context);
    }
  }
  // Set up after the prompt on purpose: moving the prompt's composition under a trap would hide a
  // missing text or client row from the caller.
  base::ErrorTrap trap;
  m.title = trap.value([&] { return Texto(kMensajeTitulo, context.OffsetIdioma); },
                       QString::fromUtf8(kMensajeTituloPrograma));
  return m;
}

// The numbers come out in ascending order, as the table is sorted, and include kMensajeErrorBase
// although it has no text to compose.
QList<int> messageNumbers() {
  QList<int> numbers;
  for (const Row& row : table()) numbers.append(row.numero);
  return numbers;
}

// Answers before the language offset is added. Three results need telling apart: -1 for a number
// without a row (4), 0 for a row with no string of its own (3, or kMensajeErrorBase), and
// otherwise the id, such as 2306 for 5.
int messageStringId(int numero) {
  const Row* row = findRow(numero);
  return row ? row->cadena : -1;
}

}  // namespace foundation
