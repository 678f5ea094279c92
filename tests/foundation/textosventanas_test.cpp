// The window captions: every window's routine puts the language's texts on
// the controls it names (checked on stand-in windows holding those controls),
// the lists and composed texts of the preferences window, the product's own
// texts, and what happens with a missing text, a missing control or a control
// of the wrong kind.
#include "foundation/textosventanas.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "foundation/appstate.h"
#include "foundation/producto.h"
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "tests/support/errorof.h"

using namespace foundation;

namespace {

// Taken from the product's constants and not typed again, so a changed address does not break the
// expectations.
const QString kCorreo = QString::fromUtf8(kCorreoSoporte);
const QString kWeb = QString::fromUtf8(kDireccionWeb);
// A text the product chooses: any non-empty text will do.
const QString kCualquiera = QStringLiteral("<any>");
// Being different from the expected texts, it tells a control that was written from one that was
// left alone. The tests for stopped routines and missing languages rely on this.
const QString kDiseno = QStringLiteral("diseño");  // every stand-in's design-time caption

using testsupport::errorOf;

// A tab strip stand-in: remembers each tab's caption.
class Pestanas : public ui::Label, public TabCaptions {
public:
  using ui::Label::Label;
  // Overrides the interface through which the routines reach a tab strip. The tab number is stored
  // as received, counted from 0.
  void setTabCaption(int tab, const QString& caption) override { tabs[tab] = caption; }
  // A map and not a list: a tab nobody wrote to has no entry, which shown() reports as the
  // design-time caption, and iteration runs in tab order whatever the order of the calls.
  std::map<int, QString> tabs;
};

// A window holding controls made by name, of the kind their names suggest
// (B.. buttons, Frame.. frames, O.. option buttons, check boxes by name), so
// that every kind the routines write to is exercised.
class Figurante : public ui::Form {
public:
  // The window gets the design-time caption like its controls, so an untouched title can be
  // recognised as well.
  Figurante() : ui::Form("Figurante") { setCaption(kDiseno); }

  // Creates the control on first request and hands back the same one afterwards, so a caller can
  // add a control for each row without caring about repeats. The kind follows from the name, and
  // the branches are tried in order.
  ui::Component& add(const QString& name, int index = -1) {
    // Name and index together identify a control. PrefTab occurs in five rows and must remain one
    // object, while Aviso with indexes 0, 1 and 2 gives three.
    if (ui::Component* c = component(name, index)) return *c;
    std::unique_ptr<ui::Component> c;
    // Looks at the second character, so "BAceptar" and "O1" follow the prefix rule while a word
    // with a small second letter does not. The size check keeps name[1] in range for one-letter
    // names.
    const bool mayuscula = name.size() > 1 && (name[1].isUpper() || name[1].isDigit());
    // Must come before the prefix rule for buttons, which "BPerfil" would also satisfy. The
    // routine for this one writes a dialog filter, not a caption.
    if (name == "BPerfil") {
      c = std::make_unique<ui::CommonDialog>(this, name);
    } else if (name == "PrefTab") {
      c = std::make_unique<Pestanas>(this, name);
    } else if (name == "Historicos" || name == "Mostrar") {
      // Lists get no design-time text, since they receive entries instead of a caption.
      c = std::make_unique<ui::ListBox>(this, name);
    } else if (name.startsWith("Frame") || name == "FCausas" || name == "FGestores") {
      // The caption is set through a pointer of the concrete type before the object is moved into
      // the general one; the branches below do the same.
      auto f = std::make_unique<ui::Frame>(this, name);
      f->setCaption(kDiseno);
      c = std::move(f);
    } else if (name.startsWith("Check") || name == "CDetalles" || name == "ObligarGestor" || name == "NoModFecha" ||
               name == "CodigoCliente" || name == "ReemplazarContactos" || name == "CCIF") {
      auto b = std::make_unique<ui::CheckBox>(this, name);
      b->setCaption(kDiseno);
      c = std::move(b);
    } else if (name[0] == 'O' && mayuscula) {
      // The rule also catches "OKButton", whose second letter is a capital, so that control is an
      // option button here. The texts are checked all the same, as shown() reads the caption of
      // either kind.
      auto b = std::make_unique<ui::OptionButton>(this, name);
      b->setCaption(kDiseno);
      c = std::move(b);
    } else if (name[0] == 'B' && mayuscula) {
      auto b = std::make_unique<ui::CommandButton>(this, name);
      b->setCaption(kDiseno);
      c = std::move(b);
    } else {
      // Names that match no rule become labels, which covers most of the rows in the window lists.
      auto l = std::make_unique<ui::Label>(this, name);
      l->setCaption(kDiseno);
      c = std::move(l);
    }
    // Set after construction because the constructors take just the owner and the name. From here
    // on, component() can tell the elements of a control array apart; -1 stands for a control
    // outside an array.
    c->setIndex(index);
    // The reference is taken before the pointer is moved away. It stays valid while owned_ grows,
    // because the vector moves the pointers and not the controls they point to.
    ui::Component& ref = *c;
    owned_.push_back(std::move(c));
    return ref;
  }

  // The text a row's target shows now.
  QString shown(const char* control, int tab, int index = -1) const {
    // A row without a control name stands for the window's own caption.
    if (!control) return Caption();
    ui::Component* c = component(control, index);
    // Returns a visible text instead of failing, so a comparison prints which control was absent.
    if (!c) return "<missing>";
    if (tab > 0) {
      // Casting to a reference throws std::bad_cast if the control is no Pestanas, so a wrong row
      // in a list fails loudly.
      const auto& tabs = dynamic_cast<Pestanas&>(*c).tabs;
      // Rows count tabs from 1 so that 0 can mean "not a tab". The row {"PrefTab", 2, ...}
      // therefore reads the entry stored under 1.
      auto it = tabs.find(tab - 1);
      return it == tabs.end() ? kDiseno : it->second;
    }
    // Each caption property belongs to its own class, so the kinds are tried one after another.
    // For the dialog, the filter is the text that counts.
    if (auto* x = dynamic_cast<ui::CommonDialog*>(c)) return x->Filter;
    if (auto* x = dynamic_cast<ui::Label*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<ui::CommandButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<ui::CheckBox*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<ui::OptionButton*>(c)) return x->Caption();
    if (auto* x = dynamic_cast<ui::Frame*>(c)) return x->Caption();
    // Reached by controls such as the list boxes, which have no text of this sort.
    return "<no caption>";
  }

private:
  // Owns the controls made by add(). Members are destroyed before the base class, so the controls
  // go while the form they were attached to still exists.
  std::vector<std::unique_ptr<ui::Component>> owned_;
};

// One row of a window's list: control (null: the window), tab number + 1
// (0: not a tab), the text it must show, the element of a control array.
struct Esperado {
  const char* control;
  // Counted from 1 here, while TabCaptions counts from 0; shown() makes the conversion.
  int tab;
  QString texto;
  // Left out in most rows. -1 is the value add() and shown() use for a control that is no array
  // element.
  int index = -1;
};

struct Ventana {
  // Used to label failures, so the name of the window appears beside a failing row.
  const char* nombre;
  // The routines share this signature, which lets one loop run them all. The answer lists the
  // controls that were not found on the window.
  QStringList (*rutina)(ui::Form&);
  // The order of the rows plays no part when the texts are compared, since they are read back
  // after the routine has finished.
  std::vector<Esperado> filas;
};

// The expected texts for each window, written out in full instead of being looked up, so a wrong
// id in a routine shows up as a wrong text. Spelling slips and doubled blanks match the string
// table and must stay. Some rows depend on the fixture: Label9 ends in its "Sede" and CCIF in its
// "NIF CIF". A new window needs an entry here to be covered by the loops below.
std::vector<Ventana> ventanas() {
  return {
      {"Intro",
       TextosIntro,
       {
           {"LUser", 0, "Nombre Gestor:"},
           {"LPw", 0, "Clave de Acceso:"},
           {"CDetalles", 0, "Informe detallado (Procesamiento mas lento)"},
           {"BAceptar", 0, "Aceptar"},
           {"BCancelar", 0, "Cancelar"},
           {"BStop", 0, "Stop"},
           {"Label2", 0, QString("Soporte : ") + kCorreo},
           {"Label6", 0, kWeb},
       }},
      {"AvisoErrorBase",
       TextosAvisoErrorBase,
       {
           {nullptr, 0, "Compruebe"},
           {"LInfo", 0, "Hay un problema conectando con la  con la Base de Datos"},
           {"FCausas", 0, "Posibles causas"},
           {"L1", 0, "No tiene derechos de Windows para escribir en el directorio local:"},
           {"L2", 0, "No tiene derechos de Windows para escribir en el directorio de la base de datos:"},
           {"L3", 0, "Si la base de datos no esta en su equipo,debe comprobar su conexión de Red."},
           {"L5", 0,
            "Compruebe que la carpeta de la base de datos este compartida y tenga derechos de escritura en "
            "compartición"},
           {"L4", 0,
            "Si ha movido o borrado la  Base de Datos ,y por tanto tiene que conectarse/crear una nueva ubicación, "
            "pulse en el botòn mas abajo.La ubicación actual es:"},
           {"OKButton", 0, "Cambiar Ubicación"},
           {"CancelButton", 0, "Salir"},
       }},
      {"NColumna",
       TextosNColumna,
       {
           {nullptr, 0, "Propiedades de Columna de Datos"},
           {"LNCampo", 0, "Escriba el nuevo nombre para este campo."},
           {"Label5", 0, "Opciónes generales de Columnas"},
           {"Label4", 0, "Ancho Columna"},
           {"LTypo", 0, "Tipo Columna"},
           {"BAceptar", 0, "Aceptar"},
           {"BCancelar", 0, "Cancelar"},
           {"L6", 0, "Parametros del Campo"},
           {"Label1", 0, "Por defecto +/- Dias que:"},
           {"Label2", 0, "Relación con:"},
           {"Tej", 0, "Ejemplo:"},
           {"L3", 0, "Texto por defecto:"},
           {"L7", 0, "Texto por defecto:"},
           {"L8", 0, "Con Texto:"},
           {"Label3", 0, "Valor por defecto:"},
           {"Label6", 0, "Mostrar este simbolo:"},
           {"Check1", 0, "Muestra Iconos automaticamente"},
           {"Label7", 0, "Icono de los Archivos Adjuntos :"},
       }},
      {"ModRelacion",
       TextosModRelacion,
       {
           {nullptr, 0, "Editar Relaciónes entre Clientes"},
           {"Frame1", 0, "Datos del Cliente Actual"},
           {"Label5", 0, "Contacto que tiene relaciónes"},
           {"Frame2", 0, "Datos de Cliente con que hay relaciónes"},
           {"Label1", 0, "Delegación"},
           {"Label2", 0, "Contacto"},
           {"BAceptar", 0, "Aceptar"},
           {"BCancelar", 0, "Cancelar"},
       }},
      {"ModRegAgenda",
       TextosModRegAgenda,
       {
           {nullptr, 0, "Tarea"},
           {"Frame2", 0, "Datos de Tarea"},
           {"Label2", 0, "Contacto"},
           {"Label3", 0, "Concepto"},
           {"LDescripcion", 0, "Descripción"},
           {"BAceptar", 0, "Aceptar"},
           {"BCancelar", 0, "Cancelar"},
       }},
      {"GestDoc",
       TextosGestDoc,
       {
           {nullptr, 0, "Gestion de Documentos nuevos"},
           {"Label3", 0, "Ubicación de la plantilla Word,Excel,Powerpoint selecciónada"},
           {"Label1", 0, "Seleccióne la subcarpeta donde se encuentra la plantilla"},
           // The string table holds the text with the blank that the window's own
           // description quotes before it.
           {"Label2", 0, " Marque la plantilla que quiere usar."},
           {"Label4", 0,
            "Aqui puede elejir una plantilla prediseñada en Word,Excel o PowerPoint ,para usarla en su trabajo o puede "
            "adjuntar un Documento creado con anterioridad."},
           {"BFin", 0, "Aceptar"},
           {"BSalir", 0, "Cancelar"},
       }},
      {"FAgenda",
       TextosFAgenda,
       {
           {nullptr, 0, "Agenda (Organizador)"},
       }},
      {"SelecPerfil",
       TextosSelecPerfil,
       {
           {"BPerfil", 0, "(*.pfl)  Perfiles de La Velnaris|*.pfl"},
       }},
      {"FNStatico",
       TextosFNStatico,
       {
           {"BAceptar", 0, "Añadir"},
           {"BCancelar", 0, "Salir"},
           {"BBorrar", 0, "Borrar Entrada"},
       }},
      {"Personalizar",
       TextosPersonalizar,
       {
           {nullptr, 0, "Adaptación de Campos"},
           {"Label1", 0, "¿Qué es esto?"},
           {"LExplicar", 0,
            "Puede personalizar las descripciones de los campos que se encuentran en cada sector y campos del cliente, "
            "incluso el nombre del sector si lo desea."},
           {"Label2", 0, "Un Ejemplo:"},
           {"Lejemplo", 0,
            QString("Aquí tiene un ejemplo cómo puede personalizar los nombres de los campos y adaptar así el programa "
                    "a sus necesidades.") +
                " " +
                "P.ej: Sector1 lo quiere llamar -Ofimatica-, en ese caso únicamente deberá hacer doble-clic sobre el "
                "nombre y realizar el cambio de denominación.Inmediatamente el nuevo nombre aparecerá tras aceptar el "
                "nuevo cambio."},
           {"Check", 0,
            "Activado modo de personalización de campos.Mientras que esté activado únicamente solo tendrá como "
            "objetivo personalizar nombres de campos."},
           {"BCancelar", 0, "Cancelar"},
           {"BActivar", 0, "Activar"},
       }},
      {"Transferirg",
       TextosTransferirg,
       {
           {nullptr, 0, "Transferir Clientes de un Gestor a otro."},
           {"Label6", 0, "Al Gestor"},
           {"BTransferir", 0, "Transferir Clientes"},
           {"BCancelar", 0, "Cancelar"},
       }},
      {"NSeguridad",
       TextosNSeguridad,
       {
           {nullptr, 0, "Establecer Nivel de Seguridad"},
           {"Frame1", 0, "Niveles de Seguridad"},
           {"O1", 0, "Seguridad baja -->"},
           {"O3", 0, "Seguridad Alta -->"},
           {"LSbaja", 0,
            "La Velnaris no cuenta con protección de contraseñas.Cualquier empleado pueden ver y gestionar todo."},
           {"LSAlta", 0,
            "La Velnaris solicita autentificación al inicio .Los Gestores (Usuarios) tendrán acceso  según su perfil "
            "de Seguridad ,previamente determinado y configurado,por el Administrador."},
           {"LIn", 0,
            "En este apartado se explican los diferentes niveles de seguridad aplicables a La Velnaris.Es importante "
            "insistir en que la seguridad y las limitaciones de acceso aumentan con cada nivel.Es recomendable,por "
            "tanto, aumentar la seguridad sólo lo necesario para que sus datos estén protegidos.Sin este ajuste pondrá "
            "en peligro el intercambio de información, necesario entre los usuarios.Tambien los beneficios que pueda "
            "proporcionarle La Velnaris serán menores."},
           {"BAplicar", 0, "Aplicar"},
           {"BCancelar", 0, "Cancelar"},
       }},
      {"FPlantillas",
       TextosFPlantillas,
       {
           {nullptr, 0, "Asistente para añadir plantillas de Documentos"},
           {"Label1", 0, "¿Para que son las Plantillas?"},
           {"Label2", 0,
            "Las plantillas se usan para crear rápidamente a base de un Documento ya creado otro.   Por ejemplo: Tiene "
            "un Contrato que podría usar para varios clientes.Pues en vez de crear para cada cliente un documento "
            "(Contrato) nuevo usé el que ya tiene.Modificando solo la información que cambia en cada caso. "},
           {"Label3", 0, "¿Cómo se usan?"},
           {"Label4", 0,
            "Para copiar (Importar) a La Velnaris Plantillas solo debe especificar donde esta y indicar en que Sector "
            "quiere usar las Plantillas. Por ejemplo: Tiene una plantilla que usa para hacer contratos de "
            "Mantenimientos, pues indique a La Velnaris donde esta la plantilla y La Velnaris lo copiará al directorio "
            "de plantillas del Sector que especifique. "},
           {"Label5", 0,
            "También puede crear o copiar, manualmente en el directorio de las Plantillas, tantos subdirectorios y "
            "plantillas como desea."},
           {"Label8", 0, "El Directorio de las Plantillas es:"},
           {"Label7", 0, "Plantilla tipo Word ,Excel,PowerPoint para añadir....."},
           {"BBuscar", 0, "Buscar Plantilla"},
           {"BAceptar", 0, "Añadir"},
           {"BCancelar", 0, "Cancelar"},
       }},
      {"FPropiedades",
       TextosFPropiedades,
       {
           {"PrefTab", 2, "Preferencias Personales"},
           {"Frame8", 0, "¿Qué Gestor usa este Ordenador habitualmente?"},
           {"Label8", 0, "Gestor :"},
           {"Label14", 0, "Cada"},
           {"Label15", 0, "de las tareas de los próximos"},
           {"LMin", 0, "Min"},
           {"LDias", 0, "Días"},
           {"Frame5", 0, "Mostrar"},
           {"Frame6", 0, "Inicio de jornada de trabajo"},
           {"Label5", 0, "Inicio de jornada de trabajo"},
           {"Label17", 0, "Horas"},
           {"Label6", 0,
            "Indique cuanto tiempo atrás quiere ver las acciones realizadas de clientes en los históricos."},
           {"PrefTab", 1, "Configuración Regional"},
           {"Frame1", 0, "¿De que País suele ser la mayoría de sus clientes?"},
           {"Label1", 0, "Especifique el país por defecto"},
           {"Frame2", 0, "Indique el identificador Fiscal de su País"},
           {"Label2", 0, "Identificador:"},
           {"Frame4", 0, "Cual es el símbolo de moneda de su País"},
           {"Label4", 0, "Símbolo:"},
           {"Frame3", 0, "Idioma/Language/Sprache La Velnaris"},
           {"Label3", 0, "En que idioma quiere que se muestre La Velnaris."},
           {"PrefTab", 3, "Configuración global"},
           {"FGestores", 0, "Asignación de Gestores a Clientes"},
           {"ObligarGestor", 0,
            "Al crear o modificar clientes, obligar a asignar los Gestores de cada Sector.(Solo si hay Gestores)"},
           {"Frame15", 0, "Bloquear Fechas en todos los registros"},
           {"NoModFecha", 0, "Impedir la modificación de fechas en todos los registros"},
           {"Frame16", 0, "Crear Código de Cliente Automáticamente"},
           {"CodigoCliente", 0,
            "Si se crea un nuevo cliente La Velnaris Asigna Automáticamente un Numero.En el campo : "},
           {"PrefTab", 4, "Configuración de Comunicados"},
           {"Frame10", 0, "Registrar Comunicados realizados a clientes (Historial de Comunicados)"},
           {"REMailing", 0, "Registrar E-Mailings en:"},
           {"RCorreos", 0, "Registrar Correos enviados a contactos o departamentos en:"},
           {"RCartas", 0, "Registrar Mailings ordinarios(Cartas) en:"},
           {"RFaxing", 0, "Envios SMS"},
           {"Frame11", 0, "Donde crear los destinatarios en los nuevos Mails que se envían"},
           {"OPara", 0, "En el campo 'Para' así todos los destinatarios ven a quien mas se envió el correo."},
           {"OCopiaOculta", 0, "En 'Copia Oculta' así los destinatarios no verán a quien mas se envió el E-Mailing."},
           {"PrefTab", 5, "Preferencias Personales de Outlook"},
           {"Frame9", 0, "¿Cómo quiere ver los contactos en Outlook?"},
           {"OOrdenado", 0, "Dividido y ordenado por clasificación Alfabética ( ver ejemplo)"},
           {"OJunto", 0, "Todos los contactos en la carpeta de contactos de Outlook(ver ejemplo)"},
           {"Label10", 0, "Ejemplo:"},
           {"ReemplazarContactos", 0, "Rescribir los contactos en Outlook cuando se Actualiza Outlook"},
           {"Frame13", 0, "¿Dónde quiere las Tareas?"},
           {"OCalendario", 0, "En el Calendario de Outlook"},
           {"OTareas", 0, "En las Tareas de Outlook"},
           {"Frame12", 0, "Tiempo de Aviso"},
           {"Label12", 0, "Con cuanto tiempo de antelación quiere que Outlook le avise de tareas."},
           {"Frame14", 0, "¿Adjuntar Documentos en Outlook, de Tareas,si existen?"},
           {"OAdjuntar", 0, "Si existe Documento adjuntar"},
           {"ONoAdjuntar", 0, "No adjuntar Documentos"},
           {nullptr, 0, "Propiedades de La Velnaris"},
           {"BAceptar", 0, "Aceptar"},
           {"BCancelar", 0, "Cancelar"},
           {"Aviso", 0, "Solo el administrador puede modificar estas entradas.", 1},
           {"Aviso", 0, "Solo el administrador puede modificar lo deshabilitado.", 2},
           {"Aviso", 0, "Solo el administrador puede modificar estas entradas.", 0},
           {"Label9", 0, "Nombre por defecto de Sede"},
           {"CCIF", 0, "Modelo español se chequea el correcto numero CIF en campo :  NIF CIF"},
       }},
      {"FBkup",
       TextosFBkup,
       {
           {nullptr, 0, "Como hacer copias de Seguridad"},
           {"Label3", 0, "¡Muy Importante!"},
           {"Label1", 0,
            "Realice periodicamente copias de Seguridad de sus Datos.¡ Aconsejamos hacer esta tarea a diario ! Guarde "
            "las copias en un lugar seguro protegido contra incendio u otros desastres naturales."},
           {"Label2", 0,
            "Para hacer copias de seguridad de todos los datos de La Velnaris debe copiar completamente el siguente "
            "Directorio a un medio seguro:"},
           {"Label4", 0, "Guarde siempre las copias en una caja ignifuga --->"},
           {"BAceptar", 0, "Aceptar"},
       }},
      {"FGestores",
       TextosFGestores,
       {
           {nullptr, 0, "Asignar Gestores"},
           {"BAceptar", 0, "Asignar"},
           {"LInfo", 0, "Puede asignar ahora un Gestor (responsable de cliente) a este Sector."},
           {"LGestor", 0, "Gestor"},
           {"NGestor", 0, "Nuevo Gestor"},
       }},
      {"Info1",
       TextosInfo1,
       {
           {nullptr, 0, "Ayuda Acerca de La Velnaris"},
           {"Label8", 0, "Gestor de Contactos y Documentos"},
           {"Frame1", 0, "Como contactar"},
           {"Label2", 0, "Telefono Soporte:"},
           {"Label3", 0, kCualquiera},
           {"Label4", 0, "E-Mail:"},
           {"Label5", 0, kCorreo},
           {"Label6", 0, "Web:"},
           {"Label7", 0, kWeb},
           {"Label9", 0, kCualquiera},
           {"Info", 0,
            "La Velnaris a sido desarrollada para mejorar las Relaciónes con clientes a nivel profesional.Es posible "
            "realizar todo tipo de Informes y Analisis Graficos que ayudan a detectar oportunidades de negocio y "
            "mantener controlado en 360º sus Clientes.No es necesario la creación de una nueva forma de trabajo, ya "
            "que la velnaris es personalizable.El programa La Velnaris es especialmente util en las tareas comerciales "
            "y en la gestion de documentos.Consulte la ayuda para adaptar La Velnaris a su linea de negocio."},
           {"Info2", 0, kCualquiera},
       }},
      {"Opinion",
       TextosOpinion,
       {
           {nullptr, 0, "¡Su opinión importa!"},
           {"Label1", 0, "Denos su opinión de evaluación, sobre que podemos mejorar en el programa La Velnaris."},
           {"BCancelar", 0, "Dejar para mas adelante"},
           {"BOpinar", 0, "Opinar"},
           {"Label2", 0, "No necesita indicar datos personales."},
           {"Label6", 0, "Manuales y Videos explicativos en: "},
           {"Label3", 0, "¿Preguntas? e-mail a: "},
           {"Label4", 0, kCorreo},
       }},

  };
}

class TextosVentanasTest : public ::testing::Test {
protected:
  // A member, so each test starts with its own object: GoogleTest builds a new fixture for each
  // one, and the changes some tests make to the profile or the language offset are made through
  // it.
  ScopedAppState estado;
  void SetUp() override {
    // These three values end up inside composed texts of the preferences window. They are short
    // and distinct, so the expected rows show where each one is inserted.
    estado->Perfil.TituloDelegacion() = "Sede";
    estado->Perfil.TituloCif() = "CIF";
    estado->PreferenciasBase.Cif = "NIF";
  }
};

// Each window: a stand-in with every control its list names gets every text.
TEST_F(TextosVentanasTest, EachWindowShowsItsTextsOnTheNamedControls) {
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.nombre);
    // A new window for each round; controls left over from the previous window would hide a
    // missing one.
    Figurante w;
    for (const Esperado& e : v.filas)
      if (e.control) w.add(e.control, e.index);
    // The preferences routine also fills two lists that no row mentions. They are added here so
    // that the answer can be expected to be empty for this window as well.
    if (v.rutina == TextosFPropiedades) {  // its lists have a test of their own
      w.add("Historicos");
      w.add("Mostrar");
    }
    // An empty answer means that no control was skipped. Without this check, a control named
    // differently in the routine and in the list would show up just as an unchanged caption.
    EXPECT_EQ(v.rutina(w), QStringList());
    for (const Esperado& e : v.filas) {
      SCOPED_TRACE(e.control ? e.control : "window caption");
      const QString visto = w.shown(e.control, e.tab, e.index);
      // For texts the product is free to choose, both checks are needed: the design-time caption
      // is not empty either, so the first one alone would pass on an untouched control.
      if (e.texto == kCualquiera) {
        EXPECT_FALSE(visto.trimmed().isEmpty());
        EXPECT_NE(visto, kDiseno);
      } else {
        EXPECT_EQ(visto, e.texto);
      }
    }
  }
}

TEST_F(TextosVentanasTest, PreferencesTabsReadInTabOrder) {
  Figurante w;
  // The cast is valid because add() creates a Pestanas for this name. The reference gives direct
  // access to the recorded captions.
  auto& tabs = static_cast<Pestanas&>(w.add("PrefTab"));
  // The window holds nothing but the tab strip. The other rows are skipped, so the routine still
  // runs to its end.
  TextosFPropiedades(w);
  QStringList enOrden;
  // The map iterates by tab number, so this checks the position of each caption and not the order
  // in which the routine wrote them. Tabs start at 0: "Configuración Regional" is the first.
  for (const auto& [n, texto] : tabs.tabs) enOrden << QString::number(n) + ":" + texto;
  EXPECT_EQ(enOrden, QStringList({"0:Configuración Regional", "1:Preferencias Personales", "2:Configuración global",
                                  "3:Configuración de Comunicados", "4:Preferencias Personales de Outlook"}));
}

TEST_F(TextosVentanasTest, PreferencesListsGetTheirEntriesAndDays) {
  Figurante w;
  // Both lists have to exist before the routine runs, and the casts match the kind add() gives to
  // these two names.
  auto& historicos = static_cast<ui::ListBox&>(w.add("Historicos"));
  auto& mostrar = static_cast<ui::ListBox&>(w.add("Mostrar"));
  TextosFPropiedades(w);

  // The day counts mostly follow months of 30 days and years of 360: two months are 60, half a
  // year is 180 and five years are 1800. "10 años" departs from this with 3660 instead of 3600, so
  // the values have to be kept as a list and cannot be calculated from the label.
  const struct {
    const char* texto;
    int dias;
  } esperados[] = {{"Ultima Semana", 7}, {"Ultimo Mes", 30}, {"Ultimos 2Meses", 60}, {"Ultimo Medio Año", 180},
                   {"Ultimo Año", 360},  {"2 años", 720},    {"3 años", 1080},       {"5 años", 1800},
                   {"10 años", 3660},    {"Todos", 36000}};
  // An ASSERT, because the loop below reads ten entries by position.
  ASSERT_EQ(historicos.ListCount(), 10);
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(historicos.List(i), esperados[i].texto);
    // The days travel with the entry as its item data, so the number behind a choice does not
    // depend on the text shown.
    EXPECT_EQ(historicos.ItemData(i), esperados[i].dias);
  }
  ASSERT_EQ(mostrar.ListCount(), 3);
  EXPECT_EQ(mostrar.List(0), "Mostrar busqueda principal en modo lista extendida(mas lento)");
  EXPECT_EQ(mostrar.List(1), "Inicio de La Velnaris en Pantalla completa");
  EXPECT_EQ(mostrar.List(2), "Modo Netvora,para accesos remotos");

  // A window loaded again appends again, as the lists are the window's own.
  TextosFPropiedades(w);
  // The routine does not clear the lists: ten entries from the first call and ten from the second
  // make twenty. Code that calls it again on the same window has to expect duplicates.
  EXPECT_EQ(historicos.ListCount(), 20);
}

TEST_F(TextosVentanasTest, ComposedTextsFollowTheProfileAndTheSharedPreferences) {
  // Overrides the values set by the fixture, so the composed texts are left with their fixed parts
  // alone.
  estado->Perfil.TituloDelegacion() = "";
  estado->PreferenciasBase.Cif = "";
  estado->Perfil.TituloCif() = "";
  Figurante w;
  // Two controls are enough for this test; the routine skips the rest of its rows.
  w.add("Label9");
  w.add("CCIF");
  TextosFPropiedades(w);
  // Empty values leave their blanks.
  EXPECT_EQ(w.shown("Label9", 0), "Nombre por defecto de ");
  // Three blanks remain after the colon. With the fixture's values two of them stand before "NIF"
  // and one between "NIF" and "CIF", so blanks are neither trimmed nor merged when a value is
  // empty.
  EXPECT_EQ(w.shown("CCIF", 0), "Modelo español se chequea el correcto numero CIF en campo :   ");
}

// Windows still being built: rows whose control is missing are skipped and
// named in the answer; the others are set.
TEST_F(TextosVentanasTest, MissingControlsAreSkippedAndNamed) {
  Figurante w;
  // The one control of this window that exists. It lies in the middle of the rows, so the routine
  // has to skip both before and after it.
  w.add("Label5");
  w.add("Aviso", 2);
  // The answer follows the order of the rows and leaves out Label5. The window caption is not
  // listed either, because it needs no control.
  EXPECT_EQ(TextosInfo1(w), QStringList({"Label8", "Frame1", "Label2", "Label3", "Label4", "Label6", "Label7", "Label9",
                                         "Info", "Info2"}));
  EXPECT_EQ(w.Caption(), "Ayuda Acerca de La Velnaris");
  EXPECT_EQ(w.shown("Label5", 0), kCorreo);

  Figurante p;
  p.add("Aviso", 2);
  // Just one element of the Aviso array exists, which shows that a missing element is noticed
  // separately from its neighbours.
  const QStringList omitidos = TextosFPropiedades(p);
  // An array element is named with its index in parentheses, so the answer tells which of the
  // three is absent.
  EXPECT_TRUE(omitidos.contains("Aviso(1)"));
  EXPECT_TRUE(omitidos.contains("Aviso(0)"));
  EXPECT_FALSE(omitidos.contains("Aviso(2)"));
  EXPECT_EQ(omitidos.count("PrefTab"), 1);  // named once for its five rows
  // The element that exists gets its own text although the other two are missing.
  EXPECT_EQ(p.shown("Aviso", 0, 2), "Solo el administrador puede modificar lo deshabilitado.");
}

// A control of the wrong kind stops the routine there: the rows before it
// are set, the rows after it keep their design-time texts.
TEST_F(TextosVentanasTest, AControlWithoutThePropertyStopsTheRoutine) {
  Figurante w;
  w.add("LUser");
  w.add("LPw");
  // A text box has no caption property. CDetalles is the third row of this window, after LUser and
  // LPw, which gives the test rows on both sides of the failure. It is created directly because
  // add() would make a check box for this name.
  ui::TextBox CDetalles(&w, "CDetalles");
  w.add("BAceptar");
  // 438 is the Visual Basic error for an object that does not support the property. A control of
  // the wrong kind raises it, whereas a missing control is merely skipped.
  EXPECT_EQ(errorOf([&] { TextosIntro(w); }), 438);
  // There is no rollback: what was written before the error stays on the window.
  EXPECT_EQ(w.shown("LPw", 0), "Clave de Acceso:");
  EXPECT_EQ(w.shown("BAceptar", 0), kDiseno);

  Figurante d;
  // A label has a caption but no filter, so the kind of property asked for decides and not whether
  // the control can show text at all.
  ui::Label BPerfil(&d, "BPerfil");  // a dialog's filter on a label
  EXPECT_EQ(errorOf([&] { TextosSelecPerfil(d); }), 438);
  Figurante t;
  t.add("Frame8");
  // Despite its name, this plain label does not implement TabCaptions, so a tab caption cannot be
  // written to it.
  ui::Label PrefTab(&t, "PrefTab");  // no tabs
  EXPECT_EQ(errorOf([&] { TextosFPropiedades(t); }), 438);
}

// With a language the table lacks the first look-up fails and the window
// keeps its design-time texts.
TEST_F(TextosVentanasTest, AMissingLanguageFailsAtTheFirstRow) {
  // No id of the table has a text at this offset, as the string table tests show, so the first
  // look-up already raises an error.
  estado->OffsetIdioma = 10000;
  for (const Ventana& v : ventanas()) {
    SCOPED_TRACE(v.nombre);
    Figurante w;
    // The lists of the preferences window are not added here: the routine fails before it could
    // reach them.
    for (const Esperado& e : v.filas)
      if (e.control) w.add(e.control, e.index);
    // The error must come out of the routine. An answer with skipped names would suggest that the
    // language exists.
    EXPECT_EQ(errorOf([&] { v.rutina(w); }), 326);
    for (const Esperado& e : v.filas) {
      // A dialog's filter starts empty, every other text as designed.
      const bool filtro = e.control && QString(e.control) == "BPerfil";
      // Covers the rows of each window, tabs included: a tab without an entry reads as the
      // design-time caption. No text may have been written before the error.
      EXPECT_EQ(w.shown(e.control, e.tab, e.index), filtro ? QString() : kDiseno);
    }
  }
}

// The product's texts stand in for the ids the system leaves to it, in the
// table's language only; the table's own texts and unknown ids are as ever.
TEST(TextoVentana, ProductTextsFillTheIdsTheTableLeavesOpen) {
  // Two ids share the web address here and the next two share the support address, so the same
  // text can be reached from different windows.
  EXPECT_EQ(TextoVentana(2709, 0), kWeb);
  EXPECT_EQ(TextoVentana(2110, 0), kWeb);
  EXPECT_EQ(TextoVentana(2108, 0), kCorreo);
  EXPECT_EQ(TextoVentana(2207, 0), kCorreo);
  // Their wording is free, so the test asks just for some text. A failure prints the id.
  for (int id : {412, 413, 414, 2106, 2111, 2113}) EXPECT_FALSE(TextoVentana(id, 0).isEmpty()) << id;
  EXPECT_EQ(TextoVentana(412, 0), "Gestor");  // the managers chooser's name column
  // Two neighbouring ids must not give the same text, which would point to one being answered with
  // the other's entry.
  EXPECT_NE(TextoVentana(413, 0), TextoVentana(414, 0));
  EXPECT_TRUE(TextoVentana(2113, 0).contains(kCorreo));
  // The product's texts exist for offset 0 alone. With another offset these ids raise 326 like an
  // ordinary id, so a window is not shown in a mixture of languages.
  for (int id : {413, 2106, 2709}) EXPECT_EQ(errorOf([&] { TextoVentana(id, 10000); }), 326) << id;
  // A text of the table itself, returned with its trailing blank. The Intro window puts the
  // support address right behind it.
  EXPECT_EQ(TextoVentana(2708, 0), "Soporte : ");
  EXPECT_EQ(errorOf([&] { TextoVentana(2107, 10000); }), 326);
  // An id that belongs neither to the table nor to the product still raises the error; no
  // substitute text is invented.
  EXPECT_EQ(errorOf([&] { TextoVentana(9999, 0); }), 326);
}

}  // namespace
