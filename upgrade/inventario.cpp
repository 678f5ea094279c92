// Seeding the table catalogue from the converted profile.
#include "upgrade/inventario.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "upgrade/basedatos.h"

namespace upgrade {

namespace {

using foundation::LeerDato;

// Fills the table catalogue from kFilas, one row per entry and in its order, with display names
// partly taken from the profile in memory. Nombre says where a row's display name comes from: Fijo
// uses the text in the entry, Apartado searches the tab descriptors through nombreApartado, and
// Lista searches the client-card fields through nombreLista. Both searches read app().Perfil, so
// the profile must hold its converted descriptors before CrearInventarioTablas runs. The table and
// its rows are committed together.
enum class Nombre { Fijo, Apartado, Lista };

// descriptivo counts only for Fijo rows: CrearInventarioTablas replaces it for the other two
// kinds, which therefore leave it at the default. tabla and tipo are decoded as Latin-1 but the
// two longer texts as UTF-8, so accents belong only in descripcion and descriptivo.
struct Fila {
  const char* tabla;
  const char* tipo;
  const char* descripcion;
  Nombre nombre;
  const char* descriptivo = "?";
};

constexpr const char kApartado[] = "Contiene Datos de un apartado dentro de un Sector";

// An Apartado or Lista entry finds its display name only when tabla is spelled exactly as in the
// descriptors, case included. The Apartado names must therefore agree with kApartados in
// perfilv4.cpp, and the Lista names with the sources in kCampos in perfilv5.cpp.
const Fila kFilas[] = {
    {"Clientes", "1", "Contiene campos que muestran datos del Cliente, como nombre sede etc..", Nombre::Fijo,
     "Datos de Clientes"},
    {"PContactos", "5",
     "Contiene datos de las Personas asociadas al cliente,aqui encontramos información detallada y actualizada.",
     Nombre::Fijo, "Datos de Contactos"},
    {"ClAlert", "5",
     "Nos muestra información sobre detalles importantes a tener en cuenta cuando contactamos o tratamos con el "
     "cliente, nos podrán ayudar y avisar sobre detalles importantes para nuestro negocio.",
     Nombre::Fijo, "Alertas"},
    {"CompetenciaInf", "4", "Contiene Datos de un apartado.", Nombre::Apartado},
    {"CompetenciaOf", "4", kApartado, Nombre::Apartado},
    {"CompetenciaT", "4", kApartado, Nombre::Apartado},
    {"IncidenciasInf", "4", kApartado, Nombre::Apartado},
    {"IncidenciasTel", "4", kApartado, Nombre::Apartado},
    {"MailsGenericos", "5", "Contiene Datos de Mails de Departamentos de un Cliente", Nombre::Fijo,
     "E-Mails Genericos"},
    {"MantenimientosCom", "4", kApartado, Nombre::Apartado},
    {"MantenimientosInf", "4", kApartado, Nombre::Apartado},
    {"Products1", "3", "Contiene Datos de Productos1", Nombre::Fijo,
     "Inventario de productos, contiene datos de la BD 1"},
    {"Products2", "3", "Contiene Datos de Productos2", Nombre::Fijo,
     "Inventario de Productos, contiene datos de la BD 2"},
    {"Products3", "3", "Contiene Datos de Productos3", Nombre::Fijo,
     "Inventario de Productos, contiene datos de la BD 3"},
    {"NotaAgenda", "4", "Contiene Información anotada en la Agenda.", Nombre::Fijo, "Notas en Agenda"},
    {"PresupuestosCom", "4", kApartado, Nombre::Apartado},
    {"PresupuestosInf", "4", kApartado, Nombre::Apartado},
    {"PresupuestosOf", "4", kApartado, Nombre::Apartado},
    {"PresupuestosTecOf", "4", kApartado, Nombre::Apartado},
    {"ProductosdeInteres", "4", kApartado, Nombre::Apartado},
    {"ProductosVendidosOf", "4", kApartado, Nombre::Apartado},
    {"PuestaMarchaInf", "4", kApartado, Nombre::Apartado},
    {"Relaciones", "5",
     "Contiene Datos sobre las relaciones que tienen los clientes entre ellos.Asi podemos facilmente saber las "
     "conexiones entre nuestros clientes y atender mejor las comunicaciónes y referencias cruzadas.",
     Nombre::Fijo, "Relaciones entre clientes"},
    {"RentingInf", "4", kApartado, Nombre::Apartado},
    {"RentingOf", "4", kApartado, Nombre::Apartado},
    {"RentingTel", "4", kApartado, Nombre::Apartado},
    {"StaticoActEmpresarial", "2", "Contiene Actividades para poder asociarlas a Clientes.", Nombre::Lista},
    {"StaticoCargo", "2", "Contiene Cargos para poder asociarlos a Clientes.", Nombre::Lista},
    {"StaticoComunidad", "2", "Contiene Comunidades para poder asociarlas a Clientes.", Nombre::Lista},
    {"StaticoFormaPago", "2", "Contiene Formas de Pago para poder asociarlas a Clientes.", Nombre::Lista},
    {"StaticoGestores", "2", "Contiene los Gestores(Agentes,Comerciales,) creados para asocialos a los Clientes.",
     Nombre::Fijo, "Inventario Gestores"},
    {"StaticoLocalidad", "2", "Contiene Localidades para poder asociarlas a Clientes.", Nombre::Lista},
    {"StaticoPais", "2", "Contiene Paises para poder asociarlos a Clientes.", Nombre::Lista},
    {"StaticoPersona", "2", "Contiene referencias a causas de Inclusion de Clientes en la Lista Robinson.",
     Nombre::Lista},
    {"StaticoTipoAlertas", "2",
     "Contiene los diferentes Tipos de alertas que estan dados de alta, para poder asociarlas a Clientes.",
     Nombre::Lista},
    {"StaticoTitulosPersona", "2", "Contiene los titulos de individuos para poder asociarlas a Clientes.",
     Nombre::Lista},
    {"TiposEmpresa", "2",
     "Contiene los diferentes tipos de empresa que existen para poder asociarlas a Clientes.", Nombre::Lista},
};

// A descriptor that cannot be read has no items.
QString item(const QString& descriptor, int n) { return foundation::readItem(descriptor, n); }

// Descriptor items are numbered from the right, starting at 1. In a tab descriptor such as
// ",1,4,PresupuestosOf,Ofertas" the name is item 1, the table item 2 and the column count item 3,
// so a search for PresupuestosOf answers "Ofertas".
QString nombreApartado(const QString& tabla) {
  const foundation::Perfil& p = foundation::app().Perfil;
  for (int s = 0; s < foundation::kSectorSlots; ++s) {
    if (p.DefSectores(s) == QLatin1String("255")) continue;
    // Val turns a count without a leading number into 0, which skips the sector; qMin keeps a
    // count that is too large from running past the tab slots.
    const int tabs = qMin(int(base::Val(item(p.DefSectores(s), 3))), foundation::kTabSlots);
    for (int t = 0; t < tabs; ++t)
      if (item(p.DefApartados(s, t), 2) == tabla) return item(p.DefApartados(s, t), 1);
  }
  return QStringLiteral("?");
}

// For StaticoPais the field "?,0,País,Clientes,Pais,32,StaticoPais-Pais,1,0,0,0,0,7,1" matches:
// item 9 is the type, item 8 the source and item 12 the caption "País". Fields of type 30 write
// their source in the same form but are passed over.
QString nombreLista(const QString& tabla) {
  const foundation::Perfil& p = foundation::app().Perfil;
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& campo = p.DefCampos(i);
    if (campo == QLatin1String("255") || item(campo, 9) != QLatin1String("32")) continue;
    const QString origen = item(campo, 8);
    const qsizetype guion = origen.indexOf(QLatin1Char('-'));
    // A source without a hyphen never matches. The whole part before the hyphen is compared, so a
    // table whose name merely begins alike is not taken.
    if (guion >= 0 && origen.left(guion) == tabla) return item(campo, 12);
  }
  return QStringLiteral("?");
}

}  // namespace

void CrearInventarioTablas() {
  // The guard comes before the table test, so it applies even when the catalogue exists and
  // nothing would be written.
  exigirActualizable();
  if (tablaExiste(QStringLiteral("InventarioTablas"))) return;
  db::TransactionGuard paso(foundation::app().BaseDatos);
  crearTabla(QStringLiteral("InventarioTablas"), {{"NombreTabla", db::dbText},
                                                  {"Tipo", db::dbText},
                                                  {"Descripcion", db::dbMemo},
                                                  {"NombreDescriptivo", db::dbText}});
  db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM InventarioTablas;"));
  for (const Fila& f : kFilas) {
    const QString tabla = QString::fromLatin1(f.tabla);
    QString descriptivo = QString::fromUtf8(f.descriptivo);
    if (f.nombre == Nombre::Apartado) descriptivo = nombreApartado(tabla);
    if (f.nombre == Nombre::Lista) descriptivo = nombreLista(tabla);
    rs.AddNew();
    rs["NombreTabla"].setValue(tabla);
    rs["Tipo"].setValue(QString::fromLatin1(f.tipo));
    rs["Descripcion"].setValue(QString::fromUtf8(f.descripcion));
    rs["NombreDescriptivo"].setValue(descriptivo);
    rs.Update();
  }
  rs.Close();
  // Reached only after each row's Update and the closing of the recordset; an exception in any row
  // leaves the function before this line.
  paso.commit();
}

}  // namespace upgrade
