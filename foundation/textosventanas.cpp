// The caption routines as data: one list of rows per window, applied in
// order by one walker. A row names its component, the property it sets and
// the pieces of its text.
#include "foundation/textosventanas.h"

#include "foundation/appstate.h"
#include "foundation/producto.h"
#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "resources/stringtable.h"

#include <initializer_list>
#include <vector>

namespace foundation {

namespace {

// --- The product's texts ----------------------------------------------------

// What the system leaves to the product: contact details and the two
// captions and the name column of the manager chooser. The addresses are the product's settings;
// the rest is plain text of this build.
const char kTelefonoSoporte[] = "900 000 000";
const char kLineaDireccion[] = "Velnaris - Servicio de soporte";

// hay reports a match apart from the text, so an empty product text would still count as found.
// TextoVentana asks here only after the string table has failed to give the id.
QString textoProducto(int id, bool& hay) {
  hay = true;
  const QString correo = QString::fromUtf8(kCorreoSoporte);
  const QString web = QString::fromUtf8(kDireccionWeb);
  // Some ids share a value: 2108 and 2207 both give the support address, 2110 and 2709 both the
  // web address, and 2113 builds both into a sentence. A changed setting therefore reaches all of
  // them.
  switch (id) {
    case 412: return QStringLiteral("Gestor");
    case 413: return QStringLiteral("Elegir el Gestor nuevo");
    case 414: return QStringLiteral("Elegir el Gestor anterior");
    case 2106: return QString::fromUtf8(kTelefonoSoporte);
    case 2108: return correo;
    case 2110: return web;
    case 2111: return QString::fromUtf8(kLineaDireccion);
    case 2113:
      return QStringLiteral("La Velnaris, gestor de contactos y documentos. Soporte: ") + correo +
             QStringLiteral(" Web: ") + web;
    case 2207: return correo;
    case 2709: return web;
    default: hay = false; return QString();
  }
}

// --- Rows -------------------------------------------------------------------

enum class Destino : quint8 {
  // The one target without a control: its rows carry a null name, and aplicar must deal with them
  // before it reads that name.
  Ventana,  // the window's caption
  Caption,  // a control's caption
  Pestana,  // the caption of tab `numero` of a tab strip
  Filtro,   // a common dialog's filter
  Entrada,  // an entry appended to a list, `numero` its item data
};

// A new kind of piece needs its case in textoDe, or it would add nothing to the text.
enum class Clase : quint8 {
  Id,                // string `id` + offset
  Literal,           // fixed text of the code, whatever the language
  CorreoSoporte,     // the product's support address
  TituloDelegacion,  // the profile's legacy caption of the branch field
  TituloCif,         // the profile's legacy caption of the fiscal identifier
  CifBase,           // the shared preference Cif
};

// Only the member that clase calls for is read: id for Id, literal for Literal, neither for the
// rest. literal is not owned and must outlive the row, as string constants do.
struct Pieza {
  Clase clase;
  int id = 0;
  const char* literal = nullptr;  // UTF-8
};

Pieza I(int id) { return Pieza{Clase::Id, id}; }
Pieza L(const char* text) { return Pieza{Clase::Literal, 0, text}; }
// Pieces are joined with nothing between them, so a space has to be a piece of its own.
const Pieza kBlanco{Clase::Literal, 0, " "};

// A row holds ids and kinds, not finished texts; textoDe works the text out at each run. That lets
// the tables be built once and still follow the language and the profile.
struct Fila {
  Destino destino;
  const char* control;  // null for the window
  int indice;           // element of a control array, -1 for none
  int numero;           // tab number or item data
  std::vector<Pieza> texto;
};

Fila V(int id) { return Fila{Destino::Ventana, nullptr, -1, 0, {I(id)}}; }
Fila C(const char* control, int id) { return Fila{Destino::Caption, control, -1, 0, {I(id)}}; }
// For captions made of several pieces, or of one that is not an id; the overload above covers the
// single id.
Fila C(const char* control, std::initializer_list<Pieza> texto) {
  return Fila{Destino::Caption, control, -1, 0, texto};
}
// The index comes before the id: CA("Aviso", 1, 1864) puts text 1864 on element 1 of the array
// Aviso.
Fila CA(const char* control, int indice, int id) { return Fila{Destino::Caption, control, indice, 0, {I(id)}}; }
// The tab comes before the id: P("PrefTab", 0, 1815) names tab 0 with text 1815.
Fila P(const char* control, int tab, int id) { return Fila{Destino::Pestana, control, -1, tab, {I(id)}}; }
Fila F(const char* control, int id) { return Fila{Destino::Filtro, control, -1, 0, {I(id)}}; }
// datos is the number stored with the entry, not its position; the position follows from the order
// of the rows.
Fila E(const char* control, int datos, Pieza texto) { return Fila{Destino::Entrada, control, -1, datos, {texto}}; }

// --- Applying ---------------------------------------------------------------

QString textoDe(const std::vector<Pieza>& piezas, int offset) {
  AppState& s = app();
  QString t;
  for (const Pieza& p : piezas) {
    switch (p.clase) {
      // Goes through TextoVentana and not straight to Texto, so that ids left to the product find
      // their text. An id found nowhere raises and ends the whole run.
      case Clase::Id: t += TextoVentana(p.id, offset); break;
      case Clase::Literal: t += QString::fromUtf8(p.literal); break;
      case Clase::CorreoSoporte: t += QString::fromUtf8(kCorreoSoporte); break;
      // This title and the two values below are read from the shared state at the time of the
      // call, so a caption keeps the old value until its routine runs again.
      case Clase::TituloDelegacion: t += s.Perfil.TituloDelegacion(); break;
      case Clase::TituloCif: t += s.Perfil.TituloCif(); break;
      case Clase::CifBase: t += s.PreferenciasBase.Cif; break;
    }
  }
  return t;
}

// The control's path is added to the message because a row naming the wrong kind of control is a
// mistake in a table, and the path leads to it.
[[noreturn]] void sinPropiedad(const ui::Component& c) {
  base::raise(438, base::errorDescription(438) + QStringLiteral(": ") + c.path());
}

// Each kind of control is tried in turn, since the base component offers no caption here. A kind
// not listed ends in error 438, so a new one needs its own line.
void ponerCaption(ui::Component& c, const QString& texto) {
  if (auto* x = dynamic_cast<ui::Label*>(&c)) return x->setCaption(texto);
  if (auto* x = dynamic_cast<ui::CommandButton*>(&c)) return x->setCaption(texto);
  if (auto* x = dynamic_cast<ui::CheckBox*>(&c)) return x->setCaption(texto);
  if (auto* x = dynamic_cast<ui::OptionButton*>(&c)) return x->setCaption(texto);
  if (auto* x = dynamic_cast<ui::Frame*>(&c)) return x->setCaption(texto);
  sinPropiedad(c);
}

// The number is stored at NewIndex, where the entry really landed; in a sorted list that need not
// be the last place.
void agregarEntrada(ui::Component& c, const QString& texto, int datos) {
  if (auto* x = dynamic_cast<ui::ListBox*>(&c)) {
    x->AddItem(texto);
    x->setItemData(x->NewIndex(), datos);
    return;
  }
  if (auto* x = dynamic_cast<ui::ComboBox*>(&c)) {
    x->AddItem(texto);
    x->setItemData(x->NewIndex(), datos);
    return;
  }
  sinPropiedad(c);
}

// Rows are applied in order, and an error stops the run with the earlier rows already applied. A
// control the window lacks is no error: its name goes into the returned list and the walk
// continues.
QStringList aplicar(ui::Form& ventana, const std::vector<Fila>& filas) {
  const int offset = app().OffsetIdioma;
  QStringList omitidos;
  for (const Fila& f : filas) {
    // Built before the control is sought, so a missing text raises even when the window lacks the
    // control.
    const QString texto = textoDe(f.texto, offset);
    if (f.destino == Destino::Ventana) {
      ventana.setCaption(texto);
      continue;
    }
    const QString nombre = QString::fromLatin1(f.control);
    ui::Component* c = ventana.component(nombre, f.indice);
    if (!c) {
      // An element of a control array is reported with its index, as in "Aviso(2)"; a plain
      // control has index -1 and is reported by name alone.
      const QString cual = f.indice < 0 ? nombre : QStringLiteral("%1(%2)").arg(nombre).arg(f.indice);
      // Several rows may name one control, as the ten entries of Historicos do; it is still listed
      // once.
      if (!omitidos.contains(cual)) omitidos.append(cual);
      continue;
    }
    switch (f.destino) {
      // Cannot be reached, because window rows left the loop body above; the case only keeps the
      // switch complete.
      case Destino::Ventana: break;
      case Destino::Caption: ponerCaption(*c, texto); break;
      case Destino::Pestana:
        if (auto* t = dynamic_cast<TabCaptions*>(c)) t->setTabCaption(f.numero, texto);
        else sinPropiedad(*c);
        break;
      case Destino::Filtro:
        if (auto* d = dynamic_cast<ui::CommonDialog*>(c)) d->Filter = texto;
        else sinPropiedad(*c);
        break;
      case Destino::Entrada: agregarEntrada(*c, texto, f.numero); break;
    }
  }
  return omitidos;
}

}  // namespace

// The string table wins, then the product's texts, then Texto with its error 326. Id 2106 with
// offset 0 and no entry in the table gives the support telephone; with offset 10000 the product is
// not asked and Texto looks for 12106.
QString TextoVentana(int id, int offsetIdioma) {
  if (offsetIdioma == 0 && !resources::stringTableText(id)) {
    bool hay = false;
    QString t = textoProducto(id, hay);
    if (hay) return t;
  }
  return Texto(id, offsetIdioma);
}

// --- The windows ------------------------------------------------------------

QStringList TextosIntro(ui::Form& w) {
  // Built at the first call and kept, like the tables of the other windows. No row sets the
  // window's caption, which stays as it is. Label2 joins text 2708 and the support address with no
  // blank, so any space must come from the text itself.
  static const std::vector<Fila> filas = {
      C("LUser", 2702),
      C("LPw", 2703),
      C("CDetalles", 2704),
      C("BAceptar", 2705),
      C("BCancelar", 2706),
      C("BStop", 2707),
      C("Label2", {I(2708), Pieza{Clase::CorreoSoporte}}),
      C("Label6", 2709),
  };
  return aplicar(w, filas);
}

QStringList TextosAvisoErrorBase(ui::Form& w) {
  // Controls are found by name, so the order need not follow their numbers: L5 takes 3907 and L4
  // takes 3908.
  static const std::vector<Fila> filas = {
      V(3901),
      C("LInfo", 3902),
      C("FCausas", 3903),
      C("L1", 3904),
      C("L2", 3905),
      C("L3", 3906),
      C("L5", 3907),
      C("L4", 3908),
      C("OKButton", 3909),
      C("CancelButton", 3910),
  };
  return aplicar(w, filas);
}

QStringList TextosNColumna(ui::Form& w) {
  // L3 and Label3 are different controls, with texts 3413 and 3420, and so are L6 and Label6, L7
  // and Label7. A mix-up would pass unnoticed if both can hold a caption.
  static const std::vector<Fila> filas = {
      V(3401),
      C("LNCampo", 3402),
      C("Label5", 3403),
      C("Label4", 3404),
      C("LTypo", 3405),
      C("BAceptar", 3407),
      C("BCancelar", 3408),
      C("L6", 3409),
      C("Label1", 3410),
      C("Label2", 3411),
      C("Tej", 3412),
      C("L3", 3413),
      C("L7", 3414),
      C("L8", 3419),
      C("Label3", 3420),
      C("Label6", 3421),
      C("Check1", 3422),
      C("Label7", 3423),
  };
  return aplicar(w, filas);
}

QStringList TextosModRelacion(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(3301),
      C("Frame1", 3302),
      C("Label5", 3303),
      C("Frame2", 3304),
      C("Label1", 3305),
      C("Label2", 3306),
      C("BAceptar", 3308),
      C("BCancelar", 3309),
  };
  return aplicar(w, filas);
}

QStringList TextosModRegAgenda(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(3201),
      C("Frame2", 3203),
      C("Label2", 3204),
      C("Label3", 3205),
      C("LDescripcion", 3206),
      C("BAceptar", 3207),
      C("BCancelar", 3208),
  };
  return aplicar(w, filas);
}

QStringList TextosGestDoc(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(3101),
      C("Label3", 3102),
      C("Label1", 3103),
      C("Label2", 3104),
      C("Label4", 3106),
      C("BFin", 3107),
      C("BSalir", 3108),
  };
  return aplicar(w, filas);
}

QStringList TextosFAgenda(ui::Form& w) {
  static const std::vector<Fila> filas = {V(2801)};
  return aplicar(w, filas);
}

QStringList TextosSelecPerfil(ui::Form& w) {
  // The only row sets the filter of the file dialog, not a caption. It has to be applied before
  // the dialog opens, and this window opens it while it loads.
  static const std::vector<Fila> filas = {F("BPerfil", 3601)};
  return aplicar(w, filas);
}

QStringList TextosFNStatico(ui::Form& w) {
  // No row for the window's caption, which is left untouched.
  static const std::vector<Fila> filas = {
      C("BAceptar", 401),
      C("BCancelar", 402),
      C("BBorrar", 405),
  };
  return aplicar(w, filas);
}

QStringList TextosPersonalizar(ui::Form& w) {
  // Lejemplo is text 1004, a blank and text 1005; if either is missing from the string table, the
  // whole run stops there.
  static const std::vector<Fila> filas = {
      V(1008),
      C("Label1", 1001),
      C("LExplicar", 1002),
      C("Label2", 1003),
      C("Lejemplo", {I(1004), kBlanco, I(1005)}),
      C("Check", 1006),
      C("BCancelar", 1007),
      C("BActivar", 1009),
  };
  return aplicar(w, filas);
}

QStringList TextosTransferirg(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(1201),
      C("Label6", 1204),
      C("BTransferir", 1205),
      C("BCancelar", 1206),
  };
  return aplicar(w, filas);
}

QStringList TextosNSeguridad(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(1301),
      C("Frame1", 1302),
      C("O1", 1303),
      C("O3", 1305),
      C("LSbaja", 1306),
      C("LSAlta", 1308),
      C("LIn", 1309),
      C("BAplicar", 1310),
      C("BCancelar", 1311),
  };
  return aplicar(w, filas);
}

QStringList TextosFPlantillas(ui::Form& w) {
  // Label8 takes 1407 and Label7 takes 1408, so the ids cannot be worked out from the control
  // names.
  static const std::vector<Fila> filas = {
      V(1401),
      C("Label1", 1402),
      C("Label2", 1403),
      C("Label3", 1404),
      C("Label4", 1405),
      C("Label5", 1406),
      C("Label8", 1407),
      C("Label7", 1408),
      C("BBuscar", 1410),
      C("BAceptar", 1411),
      C("BCancelar", 1412),
  };
  return aplicar(w, filas);
}

QStringList TextosFPropiedades(ui::Form& w) {
  // The tab rows are out of order without harm, as each names its tab. Entries written as literals
  // stay in Spanish whatever the offset. Label9 and CCIF take pieces from the profile and the
  // preferences, so both must be loaded first; an empty piece leaves its blanks in the caption.
  static const std::vector<Fila> filas = {
      P("PrefTab", 1, 1801),
      C("Frame8", 1802),
      C("Label8", 1803),
      C("Label14", 1804),
      C("Label15", 1805),
      C("LMin", 1806),
      C("LDias", 1807),
      C("Frame5", 1809),
      C("Frame6", 1810),
      C("Label5", 1811),
      C("Label17", 1812),
      C("Label6", 1814),
      P("PrefTab", 0, 1815),
      C("Frame1", 1816),
      C("Label1", 1817),
      C("Frame2", 1818),
      C("Label2", 1819),
      C("Frame4", 1820),
      C("Label4", 1821),
      C("Frame3", 1822),
      C("Label3", 1823),
      P("PrefTab", 2, 1824),
      C("FGestores", 1825),
      C("ObligarGestor", 1826),
      C("Frame15", 1827),
      C("NoModFecha", 1828),
      C("Frame16", 1829),
      C("CodigoCliente", 1830),
      P("PrefTab", 3, 1831),
      C("Frame10", 1832),
      C("REMailing", 1833),
      C("RCorreos", 1834),
      C("RCartas", 1835),
      C("RFaxing", {L("Envios SMS")}),
      C("Frame11", 1837),
      C("OPara", 1838),
      C("OCopiaOculta", 1839),
      P("PrefTab", 4, 1840),
      C("Frame9", 1841),
      C("OOrdenado", 1842),
      C("OJunto", 1843),
      C("Label10", 1844),
      C("ReemplazarContactos", 1845),
      C("Frame13", 1846),
      C("OCalendario", 1847),
      C("OTareas", 1848),
      C("Frame12", 1849),
      C("Label12", 1850),
      C("Frame14", 1852),
      C("OAdjuntar", 1853),
      C("ONoAdjuntar", 1854),
      V(1855),
      C("BAceptar", 1856),
      C("BCancelar", 1857),
      E("Historicos", 7, I(1859)),
      E("Historicos", 30, I(1860)),
      E("Historicos", 60, I(1861)),
      E("Historicos", 180, I(1862)),
      E("Historicos", 360, I(1863)),
      E("Historicos", 720, L("2 años")),
      E("Historicos", 1080, L("3 años")),
      E("Historicos", 1800, L("5 años")),
      E("Historicos", 3660, L("10 años")),
      E("Historicos", 36000, L("Todos")),
      CA("Aviso", 1, 1864),
      CA("Aviso", 2, 1865),
      CA("Aviso", 0, 1864),
      E("Mostrar", 0, L("Mostrar busqueda principal en modo lista extendida(mas lento)")),
      E("Mostrar", 0, I(1869)),
      E("Mostrar", 0, L("Modo Netvora,para accesos remotos")),
      C("Label9", {I(1870), kBlanco, Pieza{Clase::TituloDelegacion}}),
      C("CCIF", {I(1871), kBlanco, Pieza{Clase::CifBase}, kBlanco, Pieza{Clase::TituloCif}}),
  };
  // Entries are added and no list is emptied first, so a second run on the same window would
  // repeat those of Historicos and Mostrar.
  return aplicar(w, filas);
}

QStringList TextosFBkup(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(2001),
      C("Label3", 2002),
      C("Label1", 2003),
      C("Label2", 2004),
      C("Label4", 2005),
      C("BAceptar", 2006),
  };
  return aplicar(w, filas);
}

QStringList TextosFGestores(ui::Form& w) {
  static const std::vector<Fila> filas = {
      V(3801),
      C("BAceptar", 3802),
      C("LInfo", 3804),
      C("LGestor", 3805),
      C("NGestor", 3807),
  };
  return aplicar(w, filas);
}

QStringList TextosInfo1(ui::Form& w) {
  // Texts 2106, 2108, 2110, 2111 and 2113 are among those textoProducto can supply, so with offset
  // 0 these rows work even when the string table lacks them.
  static const std::vector<Fila> filas = {
      V(2101),
      C("Label8", 2103),
      C("Frame1", 2104),
      C("Label2", 2105),
      C("Label3", 2106),
      C("Label4", 2107),
      C("Label5", 2108),
      C("Label6", 2109),
      C("Label7", 2110),
      C("Label9", 2111),
      C("Info", 2112),
      C("Info2", 2113),
  };
  return aplicar(w, filas);
}

QStringList TextosOpinion(ui::Form& w) {
  // Label4 shows text 2207, which falls back to the support address when the string table has none
  // and the offset is 0.
  static const std::vector<Fila> filas = {
      V(2201),
      C("Label1", 2202),
      C("BCancelar", 2203),
      C("BOpinar", 2204),
      C("Label2", 2205),
      C("Label6", 2208),
      C("Label3", 2206),
      C("Label4", 2207),
  };
  return aplicar(w, filas);
}

}  // namespace foundation
