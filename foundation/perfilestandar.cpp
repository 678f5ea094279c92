// The standard profile's descriptors, written as they are stored (items
// comma-separated, numbered from the right); "[n]" stands for string n of
// the string table.
#include "foundation/perfilestandar.h"

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "foundation/textos.h"

#include <QRegularExpression>
#include <iterator>

namespace foundation {

namespace {

// Field groups 0 to 9.
const char* const kSegmentos[] = {
    "Datos Principales,0,0,1,1",
    "Alertas,1,1,1,1",
    "[507],2,2,1,1",
    "[518],3,3,0,1",
    "[536],4,4,1,1",
    "[537],5,5,1,1",
    "[523],6,6,0,1",
    "[526],7,7,0,1",
    "[527],8,8,0,1",
    "Sedes,9,9,0,1",
};
// Client-card fields 0 to 48.
const char* const kCampos[] = {
    "No pertenece a ningún tipo Empresa,0,Tipo Cliente,Clientes,Grupo,32,TiposEmpresa-Tipos,1,0,0,0,0,0,1",
    "?,0,Empresa,Clientes,Empresa,1,,1,1,1,0,0,1,1",
    "CENTRAL,0,Sede,Clientes,Delegacion,1,,1,0,0,1,0,2,1",
    "?,0,Codigo Postal,Clientes,CodPostal,1,,1,0,0,0,0,4,1",
    "?,0,Localidad,Clientes,Localidad,32,StaticoLocalidad-Localidad,1,0,0,0,0,5,1",
    "?,0,Comunidad,Clientes,Comunidad,32,StaticoComunidad-Comunidad,1,0,0,0,0,6,1",
    "?,0,País,Clientes,Pais,32,StaticoPais-Pais,1,0,0,0,0,7,1",
    "?,0,Actividad,Clientes,ActividadE,32,StaticoActEmpresarial-ActEmpresarial,0,0,0,0,0,8,1",
    "01/01/2200,0,Antigüedad cliente,Clientes,Fecha,0,,1,0,0,0,0,9,1",
    "?,0,Codigo Cliente,Clientes,NrCliente,1,,0,0,0,0,0,10,1",
    "?,0,Identificación Fiscal,Clientes,Cif,1,,0,0,0,0,0,11,1",
    "?,0,Calle y Nr,Clientes,Calle,1,,1,0,0,0,0,3,1",
    "?,0,Pagina Web,Clientes,web,8,,1,0,0,0,0,12,0",
    "?,2,Tipo Alerta,ClAlert,Alerta,32,StaticoTipoAlertas-Alerta,1,0,0,0,1,0,1",
    "?,0,Descripción,ClAlert,Descripcion,2,,1,0,0,0,1,1,0",
    "?,0,Referencia,ClAlert,Referencia,32,StaticoPersona-Persona,1,0,0,0,1,2,0",
    "0,0,[512],PContactos,Telefono1,1,,1,0,0,0,2,3,1",
    "?,0,[514],PContactos,EMail1,7,,1,0,0,0,2,5,1",
    "0,0,[513],PContactos,Movil,1,,1,0,0,0,2,4,1",
    "?,0,Título,PContactos,Titulo,32,StaticoTitulosPersona-Titulo,0,0,0,0,2,1,1",
    "01/01/2200,0,[507],PContactos,PersContacto,1,,1,0,0,0,2,0,1",
    "?,0,[511],PContactos,Cargo,32,StaticoCargo-Cargo,1,0,0,0,2,2,1",
    "?,0,Notas,PContactos,Anotacion,2,,0,0,0,0,2,8,1",
    "01/01/2200,0,[257],PContactos,Nacimiento,6,,1,0,0,0,2,6,1",
    "2,0,[508],PContactos,Default,4,,0,0,0,0,2,7,2",
    "?,0,Mail,MailsGenericos,Descripcion,1,,1,0,0,0,3,0,1",
    "?,0,e-mail,MailsGenericos,Mail,7,,0,0,0,0,3,1,1",
    "0,0,Tel1,Clientes,Telefono1,1,,1,0,0,0,4,0,1",
    "0,0,Tel2,Clientes,Telefono2,1,,1,0,0,0,4,1,0",
    "0,0,Tel3,Clientes,Telefono3,1,,1,0,0,0,4,2,0",
    "0,0,Fax,Clientes,Fax,1,,1,0,0,0,5,0,1",
    "?,0,ubicación,Clientes,ubicacionfax,1,,1,0,0,0,5,1,0",
    "0,0,Nr de Empleados,Clientes,Empleados,1,,0,0,0,0,7,0,0",
    "0,0,Facturación anual,Clientes,Facturacion,1,,0,0,0,0,7,1,0",
    "0,0,Inversiónes anuales,Clientes,Inversion,1,,0,0,0,0,7,2,0",
    "0,0,Descuentos habituales,Clientes,Descuentos,5,,0,0,0,0,7,3,0",
    "?,0,Anotaciónes,Clientes,Curiosidades,2,,0,0,0,0,7,5,0",
    "Contado,0,Forma de pago,Clientes,FPago,32,StaticoFormaPago-FormaPago,0,0,0,0,7,4,0",
    "?,1,Empresa,Relaciones,ConEmpresa,1,,0,0,0,0,8,0,1",
    "?,0,[527],Relaciones,Info,2,,0,0,0,0,8,2,1",
    "?,1,[529],Relaciones,DPersona,30,PContactos-PersContacto,0,0,0,0,8,3,1",
    "?,1,[530],Relaciones,Persona,30,PContactos-PersContacto,0,0,0,0,8,4,1",
    "?,1,Sede,Relaciones,ConDelegacion,30,Clientes-Delegacion,0,0,0,0,8,1,1",
    "?,1,Sede,Clientes,Delegacion,1,,0,0,0,0,9,0,2",
    "?,1,Antigüedad cliente,Clientes,Fecha,31,,0,0,0,0,9,1,0",
    "?,1,Calle y Nr,Clientes,Calle,31,,0,0,0,0,9,2,0",
    "?,1,Localidad,Clientes,Localidad,31,,0,0,0,0,9,3,0",
    "?,1,Comunidad,Clientes,Comunidad,31,,0,0,0,0,9,4,0",
    "?,1,País,Clientes,Pais,31,,0,0,0,0,9,5,0",
};
// Sectors 0 to 2.
const char* const kSectores[] = {
    "GestorOf,6,1,Sector1",
    "GestorIn,6,1,Sector2",
    "GestorTe,5,1,Sector3",
};
// Tabs of sectors 0 to 2, each up to its sector's tab count.
struct Apartado {
  // Zero-based slot numbers, used as they stand to index DefApartados, so the sector must stay
  // within 0..10 and the tab within 0..15.
  int sector, apartado;
  // UTF-8 text whose third item from the left is the tab's column count:
  // ",1,4,PresupuestosOf,Documentos(1)" begins with an empty item and announces four columns, 0 to
  // 3.
  const char* descriptor;
};
// The tab count is the second item of the sector's own descriptor. "GestorTe,5,1,Sector3"
// announces five tabs, so sector 2 has the rows {2, 0} to {2, 4}. A tab added or removed here
// needs that count changed in kSectores, and its columns added to or taken out of kColumnas.
const Apartado kApartados[] = {
    {0, 0, ",1,4,PresupuestosOf,Documentos(1)"},
    {0, 1, ",1, 6,RentingOf,Acciónes"},
    {0, 2, ",1,4,PresupuestosTecOf,Documentos(2)"},
    {0, 3, ",1,2,ProductosVendidosOf,Notas"},
    {0, 4, ",1,3,ProductosdeInteres,Notas(2)"},
    {0, 5, ",1,5,CompetenciaOf,Productos"},
    {1, 0, ",1,4,PresupuestosInf,Contratos"},
    {1, 1, ",1,5,PuestaMarchaInf,Aviso(1)"},
    {1, 2, ",1,4,IncidenciasInf,Unidades o Tiempos"},
    {1, 3, ",1,5,MantenimientosInf,Aviso(2)"},
    {1, 4, ",1,5,RentingInf,Avisos(3)"},
    {1, 5, ",1,5,CompetenciaInf,Productos(1)"},
    {2, 0, ",1,4,PresupuestosCom,Documentos(4)"},
    {2, 1, ",1,5,MantenimientosCom,Avisos(4)"},
    {2, 2, ",1,3,IncidenciasTel,Notas(2)"},
    {2, 3, ",1,5,RentingTel,Avisos(5)"},
    {2, 4, ",1,5,CompetenciaT,Productos(2)"},
};
// Columns of each tab up to its column count; column 0 is the record date.
struct Columna {
  // The three indices pick the same slot in four parallel arrays of the profile. tipo is an int
  // here but is stored in a quint8, so it must stay within 0..255; the highest value in the table,
  // 255, just fits.
  int sector, apartado, columna, tipo;
  // These three strings are copied as written, without the "[n]" replacement the other tables get,
  // so a string number put here would be stored as literal text.
  const char* parametros;   // ParamColumnas
  const char* disposicion;  // DefColumnas
  // "FechaV,Aviso" pairs the field FechaV with the caption Aviso; the two often differ, so a
  // caption can be reworded without touching the field before the comma.
  const char* nombres;      // NombreColumnas: field, caption
};
// Rows carry their own indices, so their order does not matter, but a repeated (sector, tab,
// column) would let the later row win. The columns of a tab run from 0 without gaps up to the
// count in its kApartados descriptor: tab {0, 3} says 2 and has columns 0 and 1.
const Columna kColumnas[] = {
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

// The descriptor with every "[n]" replaced by string n, read without the
// language offset.
QString conTextos(const char* descriptor) {
  // Static, so the pattern is compiled once, on the first call, and reused for every descriptor.
  // Group 1 holds the digits without their brackets.
  static const QRegularExpression marca(QStringLiteral("\\[(\\d+)\\]"));
  const QString d = QString::fromUtf8(descriptor);
  QString resultado;
  // Position in d just after the last marker handled; what lies before it is already in resultado.
  qsizetype desde = 0;
  // The search runs over d and not over the text being built, so a bracketed number inside an
  // inserted string is left alone. For "0,0,[512],PContactos" the marker spans positions 4 to 8:
  // "0,0," is copied, string 512 follows, and desde becomes 9.
  for (auto it = marca.globalMatch(d); it.hasNext();) {
    const QRegularExpressionMatch m = it.next();
    resultado += d.mid(desde, m.capturedStart() - desde);
    // The text goes in unescaped, so a comma inside it would count as one more item and move the
    // numbers, counted from the right, of the items before it. A missing string raises here and
    // leaves the whole descriptor unbuilt.
    resultado += Texto(m.captured(1).toInt(), 0);
    desde = m.capturedEnd();
  }
  // Adds what follows the last marker. Without any marker desde is still 0 and the descriptor
  // comes back unchanged.
  return resultado + d.mid(desde);
}

}  // namespace

// Works directly on p, which may already hold another profile, so whatever must not survive from
// it has to be overwritten or cleared explicitly. If a string is missing, p is left partly filled:
// the groups and fields written before the raise stay.
void RellenarPerfilEstandar(Perfil& p) {
  // The mark of a free slot is the text "255", not an empty string, so unused slots have to be
  // written too.
  const QString libre = QStringLiteral("255");

  for (int g = 0; g < int(std::size(kSegmentos)); ++g) p.DefSegmentos(g) = conTextos(kSegmentos[g]);
  // CargarPerfil reads item 12 of field 0 from a loaded profile and lowers its version to 1 when
  // that item is empty or unreadable, so the first row of kCampos must keep its full set of items.
  for (int c = 0; c < int(std::size(kCampos)); ++c) p.DefCampos(c) = conTextos(kCampos[c]);

  // Starts at the table's size, so a group added to kSegmentos takes over a free slot by itself:
  // with ten rows, slots 10 to 12 are marked.
  for (int g = int(std::size(kSegmentos)); g < kGroupSlots; ++g) p.DefSegmentos(g) = libre;
  for (int c = int(std::size(kCampos)); c < kFieldSlots; ++c) p.DefCampos(c) = libre;
  // Marks all eleven slots, including those about to be used, so it must run before the sectors
  // are written; afterwards it would wipe them out.
  for (int s = 0; s < kSectorSlots; ++s) p.DefSectores(s) = libre;

  // Taken from the table, now 3, so it follows any row added to kSectores. PerfilPosible refuses a
  // profile with more than 10, which is therefore the most rows the table may have.
  p.NumSectores = quint8(std::size(kSectores));
  for (int s = 0; s < int(std::size(kSectores)); ++s) p.DefSectores(s) = conTextos(kSectores[s]);
  // Only the slots named in the table are written, with no free mark for the rest; the counts in
  // the descriptors tell which tabs are in use.
  for (const Apartado& a : kApartados) p.DefApartados(a.sector, a.apartado) = conTextos(a.descriptor);
  for (const Columna& c : kColumnas) {
    // The four assignments belong together, as a column is described by the same element of all
    // four arrays. Column 4 of tab {2, 4} is element 2 + 11 * 4 + 176 * 4 = 750 in each.
    p.TipoColumnas(c.sector, c.apartado, c.columna) = quint8(c.tipo);
    p.ParamColumnas(c.sector, c.apartado, c.columna) = QString::fromUtf8(c.parametros);
    p.DefColumnas(c.sector, c.apartado, c.columna) = QString::fromUtf8(c.disposicion);
    p.NombreColumnas(c.sector, c.apartado, c.columna) = QString::fromUtf8(c.nombres);
  }

  // Marks the record as being of the current data model; a lower number would make it pass for an
  // older profile.
  p.VersionPerfil = 10;
  // The schema job gives the profile its identifier when it builds the database.
  p.SIDPerfil().clear();
  // Loading keeps the reserved members as read, so those of an earlier profile in p would
  // otherwise be written into the new one.
  setNewProfileReserved(p);
  p.Distribuidor.clear();
}

// Fills the shared record in place, with no copy to fall back on, then saves it. CargarPerfil
// calls it when no profile file is found and the user answers Yes.
void PerfilEstandar() {
  RellenarPerfilEstandar(app().Perfil);
  // Reached only when the whole model was filled in: a missing string raises before this, leaving
  // the mark as it was and the file unwritten. It is cleared ahead of the save, so it stays false
  // even if the save fails.
  app().PerfilDanado = false;
  // The result is not passed on, so the caller continues either way. While a change of tables and
  // profile is under way, this call writes nothing, and that change writes the profile later.
  GuardarPerfil();
}

}  // namespace foundation
