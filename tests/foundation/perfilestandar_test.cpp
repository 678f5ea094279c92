// The standard profile against the tables of its descriptors, the counts
// that tie sectors, tabs and columns together, and what it leaves alone in a
// record that held a larger profile.
#include "foundation/perfilestandar.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "tests/support/testdir.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"

#include <QDir>
#include <QFontMetrics>
#include <QWidget>
#include <memory>
#include <gtest/gtest.h>

#include <vector>

using namespace foundation;

namespace {

// A descriptor's items as written, left to right: the first is item
// items.size(), the last item 1.
struct Fila {
  int slot;
  std::vector<const char*> items;
};
struct FilaApartado {
  int sector, apartado;
  std::vector<const char*> items;
};
struct FilaColumna {
  int sector, apartado, columna, tipo;
  const char* parametros;
  const char* disposicion;
  const char* nombres;
};

// Field groups, items 5 (name) to 1.
const std::vector<Fila> kGrupos = {
    {0, {"Datos Principales", "0", "0", "1", "1"}},
    {1, {"Alertas", "1", "1", "1", "1"}},
    {2, {"Contactos", "2", "2", "1", "1"}},
    {3, {"Correos Genéricos del cliente", "3", "3", "0", "1"}},
    {4, {"Teléfonos", "4", "4", "1", "1"}},
    {5, {"Fax", "5", "5", "1", "1"}},
    {6, {"Gestores", "6", "6", "0", "1"}},
    {7, {"Interesante", "7", "7", "0", "1"}},
    {8, {"Relaciones", "8", "8", "0", "1"}},
    {9, {"Sedes", "9", "9", "0", "1"}},
};
// Client-card fields, items 14 (default) to 1 (flag).
const std::vector<Fila> kFichas = {
    {0, {"No pertenece a ningún tipo Empresa", "0", "Tipo Cliente", "Clientes", "Grupo", "32", "TiposEmpresa-Tipos", "1", "0", "0", "0", "0", "0", "1"}},
    {1, {"?", "0", "Empresa", "Clientes", "Empresa", "1", "", "1", "1", "1", "0", "0", "1", "1"}},
    {2, {"CENTRAL", "0", "Sede", "Clientes", "Delegacion", "1", "", "1", "0", "0", "1", "0", "2", "1"}},
    {3, {"?", "0", "Codigo Postal", "Clientes", "CodPostal", "1", "", "1", "0", "0", "0", "0", "4", "1"}},
    {4, {"?", "0", "Localidad", "Clientes", "Localidad", "32", "StaticoLocalidad-Localidad", "1", "0", "0", "0", "0", "5", "1"}},
    {5, {"?", "0", "Comunidad", "Clientes", "Comunidad", "32", "StaticoComunidad-Comunidad", "1", "0", "0", "0", "0", "6", "1"}},
    {6, {"?", "0", "País", "Clientes", "Pais", "32", "StaticoPais-Pais", "1", "0", "0", "0", "0", "7", "1"}},
    {7, {"?", "0", "Actividad", "Clientes", "ActividadE", "32", "StaticoActEmpresarial-ActEmpresarial", "0", "0", "0", "0", "0", "8", "1"}},
    {8, {"01/01/2200", "0", "Antigüedad cliente", "Clientes", "Fecha", "0", "", "1", "0", "0", "0", "0", "9", "1"}},
    {9, {"?", "0", "Codigo Cliente", "Clientes", "NrCliente", "1", "", "0", "0", "0", "0", "0", "10", "1"}},
    {10, {"?", "0", "Identificación Fiscal", "Clientes", "Cif", "1", "", "0", "0", "0", "0", "0", "11", "1"}},
    {11, {"?", "0", "Calle y Nr", "Clientes", "Calle", "1", "", "1", "0", "0", "0", "0", "3", "1"}},
    {12, {"?", "0", "Pagina Web", "Clientes", "web", "8", "", "1", "0", "0", "0", "0", "12", "0"}},
    {13, {"?", "2", "Tipo Alerta", "ClAlert", "Alerta", "32", "StaticoTipoAlertas-Alerta", "1", "0", "0", "0", "1", "0", "1"}},
    {14, {"?", "0", "Descripción", "ClAlert", "Descripcion", "2", "", "1", "0", "0", "0", "1", "1", "0"}},
    {15, {"?", "0", "Referencia", "ClAlert", "Referencia", "32", "StaticoPersona-Persona", "1", "0", "0", "0", "1", "2", "0"}},
    {16, {"0", "0", "T.Fijo:", "PContactos", "Telefono1", "1", "", "1", "0", "0", "0", "2", "3", "1"}},
    {17, {"?", "0", "e-mail:", "PContactos", "EMail1", "7", "", "1", "0", "0", "0", "2", "5", "1"}},
    {18, {"0", "0", "Móvil:", "PContactos", "Movil", "1", "", "1", "0", "0", "0", "2", "4", "1"}},
    {19, {"?", "0", "Título", "PContactos", "Titulo", "32", "StaticoTitulosPersona-Titulo", "0", "0", "0", "0", "2", "1", "1"}},
    {20, {"01/01/2200", "0", "Contactos", "PContactos", "PersContacto", "1", "", "1", "0", "0", "0", "2", "0", "1"}},
    {21, {"?", "0", "Cargo:", "PContactos", "Cargo", "32", "StaticoCargo-Cargo", "1", "0", "0", "0", "2", "2", "1"}},
    {22, {"?", "0", "Notas", "PContactos", "Anotacion", "2", "", "0", "0", "0", "0", "2", "8", "1"}},
    {23, {"01/01/2200", "0", "Cumple: ", "PContactos", "Nacimiento", "6", "", "1", "0", "0", "0", "2", "6", "1"}},
    {24, {"2", "0", "Contacto Principal", "PContactos", "Default", "4", "", "0", "0", "0", "0", "2", "7", "2"}},
    {25, {"?", "0", "Mail", "MailsGenericos", "Descripcion", "1", "", "1", "0", "0", "0", "3", "0", "1"}},
    {26, {"?", "0", "e-mail", "MailsGenericos", "Mail", "7", "", "0", "0", "0", "0", "3", "1", "1"}},
    {27, {"0", "0", "Tel1", "Clientes", "Telefono1", "1", "", "1", "0", "0", "0", "4", "0", "1"}},
    {28, {"0", "0", "Tel2", "Clientes", "Telefono2", "1", "", "1", "0", "0", "0", "4", "1", "0"}},
    {29, {"0", "0", "Tel3", "Clientes", "Telefono3", "1", "", "1", "0", "0", "0", "4", "2", "0"}},
    {30, {"0", "0", "Fax", "Clientes", "Fax", "1", "", "1", "0", "0", "0", "5", "0", "1"}},
    {31, {"?", "0", "ubicación", "Clientes", "ubicacionfax", "1", "", "1", "0", "0", "0", "5", "1", "0"}},
    {32, {"0", "0", "Nr de Empleados", "Clientes", "Empleados", "1", "", "0", "0", "0", "0", "7", "0", "0"}},
    {33, {"0", "0", "Facturación anual", "Clientes", "Facturacion", "1", "", "0", "0", "0", "0", "7", "1", "0"}},
    {34, {"0", "0", "Inversiónes anuales", "Clientes", "Inversion", "1", "", "0", "0", "0", "0", "7", "2", "0"}},
    {35, {"0", "0", "Descuentos habituales", "Clientes", "Descuentos", "5", "", "0", "0", "0", "0", "7", "3", "0"}},
    {36, {"?", "0", "Anotaciónes", "Clientes", "Curiosidades", "2", "", "0", "0", "0", "0", "7", "5", "0"}},
    {37, {"Contado", "0", "Forma de pago", "Clientes", "FPago", "32", "StaticoFormaPago-FormaPago", "0", "0", "0", "0", "7", "4", "0"}},
    {38, {"?", "1", "Empresa", "Relaciones", "ConEmpresa", "1", "", "0", "0", "0", "0", "8", "0", "1"}},
    {39, {"?", "0", "Relaciones", "Relaciones", "Info", "2", "", "0", "0", "0", "0", "8", "2", "1"}},
    {40, {"?", "1", "¿Quién?", "Relaciones", "DPersona", "30", "PContactos-PersContacto", "0", "0", "0", "0", "8", "3", "1"}},
    {41, {"?", "1", "¿Con Quien?", "Relaciones", "Persona", "30", "PContactos-PersContacto", "0", "0", "0", "0", "8", "4", "1"}},
    {42, {"?", "1", "Sede", "Relaciones", "ConDelegacion", "30", "Clientes-Delegacion", "0", "0", "0", "0", "8", "1", "1"}},
    {43, {"?", "1", "Sede", "Clientes", "Delegacion", "1", "", "0", "0", "0", "0", "9", "0", "2"}},
    {44, {"?", "1", "Antigüedad cliente", "Clientes", "Fecha", "31", "", "0", "0", "0", "0", "9", "1", "0"}},
    {45, {"?", "1", "Calle y Nr", "Clientes", "Calle", "31", "", "0", "0", "0", "0", "9", "2", "0"}},
    {46, {"?", "1", "Localidad", "Clientes", "Localidad", "31", "", "0", "0", "0", "0", "9", "3", "0"}},
    {47, {"?", "1", "Comunidad", "Clientes", "Comunidad", "31", "", "0", "0", "0", "0", "9", "4", "0"}},
    {48, {"?", "1", "País", "Clientes", "Pais", "31", "", "0", "0", "0", "0", "9", "5", "0"}},
};
// Sectors, items 4 to 1.
const std::vector<Fila> kSectoresEsperados = {
    {0, {"GestorOf", "6", "1", "Sector1"}},
    {1, {"GestorIn", "6", "1", "Sector2"}},
    {2, {"GestorTe", "5", "1", "Sector3"}},
};
// Tabs, items 5 to 1.
const std::vector<FilaApartado> kApartadosEsperados = {
    {0, 0, {"", "1", "4", "PresupuestosOf", "Documentos(1)"}},
    {0, 1, {"", "1", " 6", "RentingOf", "Acciónes"}},
    {0, 2, {"", "1", "4", "PresupuestosTecOf", "Documentos(2)"}},
    {0, 3, {"", "1", "2", "ProductosVendidosOf", "Notas"}},
    {0, 4, {"", "1", "3", "ProductosdeInteres", "Notas(2)"}},
    {0, 5, {"", "1", "5", "CompetenciaOf", "Productos"}},
    {1, 0, {"", "1", "4", "PresupuestosInf", "Contratos"}},
    {1, 1, {"", "1", "5", "PuestaMarchaInf", "Aviso(1)"}},
    {1, 2, {"", "1", "4", "IncidenciasInf", "Unidades o Tiempos"}},
    {1, 3, {"", "1", "5", "MantenimientosInf", "Aviso(2)"}},
    {1, 4, {"", "1", "5", "RentingInf", "Avisos(3)"}},
    {1, 5, {"", "1", "5", "CompetenciaInf", "Productos(1)"}},
    {2, 0, {"", "1", "4", "PresupuestosCom", "Documentos(4)"}},
    {2, 1, {"", "1", "5", "MantenimientosCom", "Avisos(4)"}},
    {2, 2, {"", "1", "3", "IncidenciasTel", "Notas(2)"}},
    {2, 3, {"", "1", "5", "RentingTel", "Avisos(5)"}},
    {2, 4, {"", "1", "5", "CompetenciaT", "Productos(2)"}},
};
const std::vector<FilaColumna> kColumnasEsperadas = {
    {0, 0, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {0, 0, 1, 1, "3,?,", "1,1,5000", "Concepto,Concepto"},
    {0, 0, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2152", "Presentado,P.Contacto"},
    {0, 0, 3, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {0, 1, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Inicio"},
    {0, 1, 1, 30, "3,0,2,?,,,EstadoAcción0-EstadoAcción0,1,0", "1,1,2000", "EstadoAcción0,Estado Acción"},
    {0, 1, 2, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {0, 1, 3, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {0, 1, 4, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {0, 1, 5, 2, "0,?,", "1,0,400", "Info,Inf"},
    {0, 2, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {0, 2, 1, 1, "3,?,", "1,1,5000", "Concepto,Concepto"},
    {0, 2, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2152", "Presentado,P.Contacto"},
    {0, 2, 3, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {0, 3, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {0, 3, 1, 1, "3,?,", "1,1,7900", "Producto,Apunte"},
    {0, 4, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {0, 4, 1, 1, "3,?,", "1,1,7200", "Producto,Concepto"},
    {0, 4, 2, 2, "0,?,", "1,0,400", "Informe,Inf"},
    {0, 5, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {0, 5, 1, 1, "3,?,", "1,1,2900", "Comentario,Concepto"},
    {0, 5, 2, 30, "3,0,0,,Products1,Level0,000500,1,0", "1,1,2197", "Marca,Marca"},
    {0, 5, 3, 30, "3,0,0,,Products1,Level1,000501,1,0", "1,1,1500", "Modelo,Modelo"},
    {0, 5, 4, 5, ",0,1,0,,0,+1", "1,0,1050", "Unidades,Unid/Precio"},
    {1, 0, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 0, 1, 1, "3,?,", "1,1,5000", "Concepto,Concepto"},
    {1, 0, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2152", "Presentado,P.Contacto"},
    {1, 0, 3, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {1, 1, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 1, 1, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {1, 1, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {1, 1, 3, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {1, 1, 4, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {1, 2, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 2, 1, 1, "3,?,", "1,1,6000", "Producto,Concepto"},
    {1, 2, 2, 5, "0,0,,0,+1", "1,0,1000", "Tiempo,Unid/Precio"},
    {1, 2, 3, 2, "0,?,", "1,0,400", "Informe,Inf"},
    {1, 3, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 3, 1, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {1, 3, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {1, 3, 3, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {1, 3, 4, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {1, 4, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 4, 1, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {1, 4, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {1, 4, 3, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {1, 4, 4, 2, "0,?,", "1,0,400", "Info,Inf"},
    {1, 5, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {1, 5, 1, 1, "3,?,", "1,1,2900", "Comentario,Concepto"},
    {1, 5, 2, 30, "3,0,0,,Products2,Level0,010500,1,0", "1,1,2197", "Marca,Marca"},
    {1, 5, 3, 30, "3,0,0,,Products2,Level1,010501,1,0", "1,1,1500", "Modelo,Modelo"},
    {1, 5, 4, 5, ",0,1,0,,0,+1", "1,0,1050", "Unidades,Unid/Precio"},
    {2, 0, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {2, 0, 1, 1, "3,?,", "1,1,5000", "Concepto,Concepto"},
    {2, 0, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2152", "Presentado,P.Contacto"},
    {2, 0, 3, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {2, 1, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {2, 1, 1, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {2, 1, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {2, 1, 3, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {2, 1, 4, 255, "0,1,1,1", "1,0,400", "Fichero,Doc"},
    {2, 2, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {2, 2, 1, 1, "3,?,", "1,1,7000", "Producto,Concepto"},
    {2, 2, 2, 2, "0,?,", "1,0,400", "Informe,Inf"},
    {2, 3, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {2, 3, 1, 1, "3,?,", "1,1,3949", "Producto,Concepto"},
    {2, 3, 2, 30, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1", "1,1,2197", "P_Contacto,P.Contacto"},
    {2, 3, 3, 0, "0,1,1,Fecha,1,+7", "1,0,1800", "FechaV,Aviso"},
    {2, 3, 4, 2, "0,?,", "1,0,400", "Info,Inf"},
    {2, 4, 0, 0, "0,0,1,,0,+0", "1,0,1800", "Fecha,Fecha"},
    {2, 4, 1, 1, "3,?,", "1,1,2900", "Comentario,Concepto"},
    {2, 4, 2, 30, "3,0,0,,Products3,Level0,020500,1,0", "1,1,2197", "Marca,Marca"},
    {2, 4, 3, 30, "3,0,0,,Products3,Level1,020501,1,0", "1,1,1500", "Modelo,Modelo"},
    {2, 4, 4, 5, ",0,1,0,,0,+1", "1,0,1050", "Unidades,Unid/Precio"},
};

// Checks each item by its number from the right, and that there are no more.
void esperarItems(const QString& descriptor, const std::vector<const char*>& items) {
  const int n = int(items.size());
  EXPECT_EQ(descriptor.count(QLatin1Char(',')) + 1, n) << descriptor.toStdString();
  for (int k = 0; k < n; ++k)
    EXPECT_EQ(LeerDato(descriptor, n - k), QString::fromUtf8(items[k]))
        << descriptor.toStdString() << " item " << (n - k);
}

class PerfilEstandarTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;

  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    estado->RutaBase = "C:\\db\\Clientes.mdb";
    estado->CarpetaBase = "C:\\db\\";
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
  }
};

TEST_F(PerfilEstandarTest, EveryDescriptorIsAsTheTablesGiveIt) {
  PerfilEstandar();
  const Perfil& p = estado->Perfil;
  for (const Fila& f : kGrupos) {
    SCOPED_TRACE(testing::Message() << "group " << f.slot);
    esperarItems(p.DefSegmentos(f.slot), f.items);
  }
  for (const Fila& f : kFichas) {
    SCOPED_TRACE(testing::Message() << "field " << f.slot);
    esperarItems(p.DefCampos(f.slot), f.items);
  }
  for (const Fila& f : kSectoresEsperados) {
    SCOPED_TRACE(testing::Message() << "sector " << f.slot);
    esperarItems(p.DefSectores(f.slot), f.items);
  }
  for (const FilaApartado& f : kApartadosEsperados) {
    SCOPED_TRACE(testing::Message() << "tab " << f.sector << "," << f.apartado);
    esperarItems(p.DefApartados(f.sector, f.apartado), f.items);
  }
  for (const FilaColumna& f : kColumnasEsperadas) {
    SCOPED_TRACE(testing::Message() << "column " << f.sector << "," << f.apartado << "," << f.columna);
    EXPECT_EQ(p.TipoColumnas(f.sector, f.apartado, f.columna), f.tipo);
    EXPECT_EQ(p.ParamColumnas(f.sector, f.apartado, f.columna), QString::fromUtf8(f.parametros));
    EXPECT_EQ(p.DefColumnas(f.sector, f.apartado, f.columna), QString::fromUtf8(f.disposicion));
    EXPECT_EQ(p.NombreColumnas(f.sector, f.apartado, f.columna), QString::fromUtf8(f.nombres));
  }
  for (int g = 10; g <= 12; ++g) EXPECT_EQ(p.DefSegmentos(g), "255");
  for (int c = 49; c <= 200; ++c) EXPECT_EQ(p.DefCampos(c), "255");
  for (int s = 3; s <= 10; ++s) EXPECT_EQ(p.DefSectores(s), "255");
  EXPECT_EQ(p.NumSectores, 3);
  EXPECT_EQ(p.VersionPerfil, 10);
  EXPECT_EQ(estado->Perfil.SIDPerfil(), "");
  EXPECT_EQ(p.Distribuidor, "");
}

TEST_F(PerfilEstandarTest, CountsAgreeWithTheEntriesWritten) {
  PerfilEstandar();
  const Perfil& p = estado->Perfil;
  std::vector<int> tabs(3, 0);
  for (const FilaApartado& f : kApartadosEsperados) ++tabs[f.sector];
  EXPECT_EQ(tabs, (std::vector<int>{6, 6, 5}));
  for (int s = 0; s < 3; ++s) {
    EXPECT_EQ(base::Val(LeerDato(p.DefSectores(s), 3)), tabs[s]) << s;
    for (int t = 0; t < tabs[s]; ++t) {
      int columnas = 0;
      for (const FilaColumna& f : kColumnasEsperadas) columnas += f.sector == s && f.apartado == t;
      EXPECT_EQ(base::Val(LeerDato(p.DefApartados(s, t), 3)), columnas) << s << "," << t;
      EXPECT_EQ(p.NombreColumnas(s, t, 0).section(',', 0, 0), "Fecha");
    }
  }
  EXPECT_EQ(LeerDato(p.DefApartados(0, 1), 3), " 6");

  // One search field, one company field, one branch field.
  QStringList busqueda, empresa, delegacion;
  for (int c = 0; c <= 200; ++c) {
    const QString& d = p.DefCampos(c);
    if (d == "255") continue;
    if (LeerDato(d, 6) == "1") busqueda << LeerDato(d, 10);
    if (LeerDato(d, 5) == "1") empresa << LeerDato(d, 10);
    if (LeerDato(d, 4) == "1") delegacion << LeerDato(d, 10) + "=" + LeerDato(d, 14);
  }
  EXPECT_EQ(busqueda, QStringList{"Empresa"});
  EXPECT_EQ(empresa, QStringList{"Empresa"});
  EXPECT_EQ(delegacion, QStringList{"Delegacion=CENTRAL"});
}

TEST_F(PerfilEstandarTest, TheProfileIsSavedAsTheLiveFile) {
  PerfilEstandar();
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), files::encodeRecord(estado->Perfil));
  EXPECT_TRUE(files::attributes("C:\\db\\PerfilReal.pfl") & files::ReadOnly);
}

TEST_F(PerfilEstandarTest, CaptionsStaySpanishWhateverTheLanguage) {
  estado->OffsetIdioma = 10000;
  PerfilEstandar();
  EXPECT_EQ(LeerDato(estado->Perfil.DefSegmentos(2), 5), "Contactos");
  EXPECT_EQ(LeerDato(estado->Perfil.DefCampos(40), 12), QString::fromUtf8("¿Quién?"));
  EXPECT_EQ(LeerDato(estado->Perfil.DefCampos(23), 12), "Cumple: ");
}

TEST_F(PerfilEstandarTest, ALargerProfileKeepsWhatTheRoutineDoesNotName) {
  Perfil& p = estado->Perfil;
  for (int s = 0; s < kSectorSlots; ++s) {
    p.DefSectores(s) = "viejo";
    for (int t = 0; t < kTabSlots; ++t) {
      p.DefApartados(s, t) = "viejo";
      for (int c = 0; c < kColumnSlots; ++c) {
        p.DefColumnas(s, t, c) = "viejo";
        p.TipoColumnas(s, t, c) = 9;
        p.ParamColumnas(s, t, c) = "viejo";
        p.NombreColumnas(s, t, c) = "viejo";
      }
    }
  }
  p.NumSectores = 9;
  p.PerfilV4.NombreSectorV4(0) = "V4";
  p.PerfilV4.TituloEmpresa() = "Compañía";
  p.SIDPerfil() = "{SID}";
  p.Reservado1 = 5;
  p.Reservado2 = "r";
  p.Reservado3.fill(7);
  p.Distribuidor = "{\\rtf1 x}";

  PerfilEstandar();

  for (int s = 3; s <= 10; ++s) EXPECT_EQ(p.DefSectores(s), "255");
  // Beyond each sector's tab count, and every tab of sectors 3 to 10.
  EXPECT_EQ(p.DefApartados(2, 5), "viejo");
  EXPECT_EQ(p.DefApartados(0, 6), "viejo");
  EXPECT_EQ(p.DefApartados(3, 0), "viejo");
  EXPECT_EQ(p.DefApartados(10, 15), "viejo");
  // Beyond each tab's column count.
  EXPECT_EQ(p.NombreColumnas(0, 3, 2), "viejo");
  EXPECT_EQ(p.TipoColumnas(0, 3, 2), 9);
  EXPECT_EQ(p.DefColumnas(5, 0, 0), "viejo");
  EXPECT_EQ(p.ParamColumnas(0, 0, 19), "viejo");
  // Named ones are reset.
  EXPECT_EQ(p.TipoColumnas(0, 3, 1), 1);
  EXPECT_EQ(p.NumSectores, 3);
  EXPECT_EQ(p.PerfilV4.NombreSectorV4(0), "V4");
  EXPECT_EQ(p.PerfilV4.TituloEmpresa(), QString::fromUtf8("Compañía"));
  EXPECT_EQ(p.SIDPerfil(), "");
  EXPECT_EQ(p.Reservado1, 0);
  EXPECT_EQ(p.Reservado2, "");
  EXPECT_EQ(p.Reservado3, (std::array<quint8, 8>{}));
  EXPECT_EQ(p.Distribuidor, "");
}

// A record's date and time fit the date column of every tab of the standard
// profile in the record grid's font ("15/12/2026 10:30:00", not
// "15/12/2026 1").
TEST(PerfilEstandarColumnas, DateColumnsAreWideEnoughForADateAndItsTime) {
  auto p = std::make_unique<Perfil>();
  RellenarPerfilEstandar(*p);
  ui::Form ventana(QStringLiteral("Prueba"));
  ui::RecordGrid rejilla(&ventana, "RGrid");
  const QFontMetrics fm(rejilla.widget()->font());
  const int necesario = fm.horizontalAdvance(QStringLiteral("15/12/2026 10:30:00")) + 8;
  int fechas = 0;
  for (int s = 0; s < kSectorSlots; ++s)
    for (int t = 0; t < kTabSlots; ++t)
      for (int c = 0; c < kColumnSlots; ++c) {
        if (p->DefColumnas(s, t, c).isEmpty() || p->TipoColumnas(s, t, c) != 0) continue;
        ++fechas;
        EXPECT_GE(int(base::Val(LeerDato(p->DefColumnas(s, t, c), 1))) / 15, necesario)
            << s << "," << t << "," << c << " " << p->NombreColumnas(s, t, c).toStdString();
      }
  EXPECT_GT(fechas, 10);
}

}  // namespace
