// The current model's profile descriptors.
#include "upgrade/perfilv5.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/base/variant.h"
#include "upgrade/perfilv4.h"

namespace upgrade {

namespace {

using foundation::CambiarDato;
using foundation::LeerDato;

// Where a client-card field takes its caption from.
enum class Titulo { Grupo, Empresa, Delegacion, CodPostal, Localidad, Comunidad, Pais, ActividadE, Fecha, NrCliente,
                    Empleados, Facturacion, Inversion, Descuentos, Curiosidades, Cif, FPago, Texto, Cadena };

// A field descriptor is antes, the caption and despues joined. antes supplies two items and
// despues eleven, which makes the caption item 12 from the right, where nombreLista in
// inventario.cpp reads it; a new entry must keep these counts. antes and texto are decoded as
// UTF-8 but despues as Latin-1, so despues must stay plain ASCII.
struct CampoTarjeta {
  const char* antes;
  Titulo titulo;
  const char* texto;  // Titulo::Texto: the caption; Titulo::Cadena: the string number
  const char* despues;
};

using T = Titulo;
// The position in this table is the slot number in DefCampos, so inserting or moving an entry
// renumbers the fields after it. The length 50 is repeated in the two loops of CrearPerfilV5 and
// must change there too. For type 32 the item after the type is "table-field", the form that
// nombreLista splits at the hyphen.
const CampoTarjeta kCampos[50] = {
    {"No pertenece a ningún tipo Empresa,0,", T::Grupo, "", ",Clientes,Grupo,32,TiposEmpresa-Tipos,1,0,0,0,0,0,1"},
    {"?,0,", T::Empresa, "", ",Clientes,Empresa,1,,1,1,1,0,0,1,1"},
    {"CENTRAL,0,", T::Delegacion, "", ",Clientes,Delegacion,1,,1,0,0,1,0,2,1"},
    {"?,0,", T::CodPostal, "", ",Clientes,CodPostal,1,,1,0,0,0,0,4,1"},
    {"?,0,", T::Localidad, "", ",Clientes,Localidad,32,StaticoLocalidad-Localidad,1,0,0,0,0,5,1"},
    {"?,0,", T::Comunidad, "", ",Clientes,Comunidad,32,StaticoComunidad-Comunidad,1,0,0,0,0,6,1"},
    {"?,0,", T::Pais, "", ",Clientes,Pais,32,StaticoPais-Pais,1,0,0,0,0,7,1"},
    {"?,0,", T::ActividadE, "", ",Clientes,ActividadE,32,StaticoActEmpresarial-ActEmpresarial,0,0,0,0,0,8,1"},
    {"01/01/2200,0,", T::Fecha, "", ",Clientes,Fecha,0,,1,0,0,0,0,9,1"},
    {"?,0,", T::NrCliente, "", ",Clientes,NrCliente,1,,0,0,0,0,0,10,1"},
    {"0,0,", T::Empleados, "", ",Clientes,Empleados,1,,1,0,0,0,7,0,0"},
    {"0,0,", T::Facturacion, "", ",Clientes,Facturacion,1,,0,0,0,0,7,1,0"},
    {"0,0,", T::Inversion, "", ",Clientes,Inversion,1,,0,0,0,0,7,2,0"},
    {"0,0,", T::Descuentos, "", ",Clientes,Descuentos,5,,0,0,0,0,7,3,0"},
    {"?,0,", T::Curiosidades, "", ",Clientes,Curiosidades,2,,0,0,0,0,7,5,0"},
    {"?,0,", T::Cif, "", ",Clientes,Cif,1,,0,0,0,0,0,11,1"},
    {"Contado,0,", T::FPago, "", ",Clientes,FPago,32,StaticoFormaPago-FormaPago,0,0,0,0,7,4,0"},
    {"?,0,", T::Texto, "Calle", ",Clientes,Calle,1,,1,0,0,0,0,3,1"},
    {"0,0,", T::Cadena, "512", ",PContactos,Telefono1,1,,1,0,0,0,2,3,1"},
    {"?,0,", T::Cadena, "514", ",PContactos,EMail1,7,,1,0,0,0,2,5,1"},
    {"0,0,", T::Cadena, "513", ",PContactos,Movil,1,,1,0,0,0,2,4,1"},
    {"?,0,", T::Texto, "Título", ",PContactos,Titulo,32,StaticoTitulosPersona-Titulo,0,0,0,0,2,1,1"},
    {"01/01/2200,0,", T::Cadena, "507", ",PContactos,PersContacto,1,,1,0,0,0,2,0,1"},
    {"?,0,", T::Cadena, "511", ",PContactos,Cargo,32,StaticoCargo-Cargo,1,0,0,0,2,2,1"},
    {"?,0,", T::Texto, "Notas", ",PContactos,Anotacion,2,,0,0,0,0,2,8,1"},
    {"01/01/2200,0,", T::Cadena, "257", ",PContactos,Nacimiento,6,,1,0,0,0,2,6,1"},
    {"?,0,", T::Texto, "Mail", ",MailsGenericos,Descripcion,1,,1,0,0,0,3,0,1"},
    {"?,0,", T::Texto, "e-mail", ",MailsGenericos,Mail,7,,1,0,0,0,3,1,1"},
    {"0,0,", T::Texto, "Tel1", ",Clientes,Telefono1,1,,1,0,0,0,4,0,1"},
    {"0,0,", T::Texto, "Tel2", ",Clientes,Telefono2,1,,1,0,0,0,4,1,0"},
    {"0,0,", T::Texto, "Tel3", ",Clientes,Telefono3,1,,1,0,0,0,4,2,0"},
    {"0,0,", T::Texto, "Tel4", ",Clientes,Telefono4,1,,0,0,0,0,4,3,0"},
    {"0,0,", T::Texto, "Tel5", ",Clientes,Telefono5,1,,0,0,0,0,4,4,0"},
    {"0,0,", T::Texto, "Tel6", ",Clientes,Telefono6,1,,0,0,0,0,4,5,0"},
    {"0,0,", T::Texto, "Fax", ",Clientes,Fax,1,,1,0,0,0,5,0,1"},
    {"?,1,", T::Empresa, "", ",Relaciones,ConEmpresa,1,,1,0,0,0,8,0,1"},
    {"?,0,", T::Cadena, "527", ",Relaciones,Info,2,,0,0,0,0,8,2,1"},
    {"?,1,", T::Cadena, "529", ",Relaciones,DPersona,30,PContactos-PersContacto,0,0,0,0,8,3,1"},
    {"?,1,", T::Cadena, "530", ",Relaciones,Persona,30,PContactos-PersContacto,0,0,0,0,8,4,1"},
    {"?,2,", T::Texto, "Tipo Alerta", ",ClAlert,Alerta,32,StaticoTipoAlertas-Alerta,1,0,0,0,1,0,1"},
    {"?,0,", T::Texto, "Descripción", ",ClAlert,Descripcion,2,,1,0,0,0,1,1,0"},
    {"?,1,", T::Delegacion, "", ",Relaciones,ConDelegacion,30,Clientes-Delegacion,0,0,0,0,8,1,1"},
    {"?,1,", T::Delegacion, "", ",Clientes,Delegacion,1,,1,0,0,0,9,0,2"},
    {"?,1,", T::Fecha, "", ",Clientes,Fecha,31,,0,0,0,0,9,1,0"},
    {"?,1,", T::Texto, "Calle", ",Clientes,Calle,31,,0,0,0,0,9,2,0"},
    {"?,1,", T::Localidad, "", ",Clientes,Localidad,31,,0,0,0,0,9,3,0"},
    {"?,1,", T::Comunidad, "", ",Clientes,Comunidad,31,,0,0,0,0,9,4,0"},
    {"?,1,", T::Pais, "", ",Clientes,Pais,31,,0,0,0,0,9,5,0"},
    {"2,0,", T::Cadena, "508", ",PContactos,Default,4,,0,0,0,0,2,7,2"},
    {"?,0,", T::Texto, "Referencia", ",ClAlert,Referencia,32,StaticoPersona-Persona,1,0,0,0,1,2,0"},
};

// A null nombre stands for the branch caption of the profile block and is tested before cadena, so
// cadena has no effect there.
struct Grupo {
  const char* nombre;  // a string number when cadena
  bool cadena;
  const char* despues;
};

const Grupo kGrupos[10] = {
    {"Datos Principales", false, ",0,0,1,1"}, {"Alertas", false, ",1,1,1,1"}, {"507", true, ",2,2,1,1"},
    {"518", true, ",3,3,0,1"},                 {"536", true, ",4,4,1,1"},     {"537", true, ",5,5,1,1"},
    {"523", true, ",6,6,0,1"},                 {"526", true, ",7,7,0,1"},     {"527", true, ",8,8,0,1"},
    {nullptr, false, ",9,9,0,1"},  // the branch caption
};

// The number must be plain digits: toInt answers 0 for other text, and string 0 would be asked
// for.
QString cadena(const char* numero) { return foundation::Texto(QString::fromLatin1(numero).toInt(), 0); }

// Answers a copy, so the caller can replace commas in it without altering the caption in the
// block. This differs from ConvertirPerfilV4, which cleans the block's own texts.
QString titulo(PerfilV4& v4, const CampoTarjeta& c) {
  switch (c.titulo) {
    case T::Grupo: return v4.TituloGrupo();
    case T::Empresa: return v4.TituloEmpresa();
    case T::Delegacion: return v4.TituloDelegacion();
    case T::CodPostal: return v4.TituloCodPostal();
    case T::Localidad: return v4.TituloLocalidad();
    case T::Comunidad: return v4.TituloComunidad();
    case T::Pais: return v4.TituloPais();
    case T::ActividadE: return v4.TituloActividadE();
    case T::Fecha: return v4.TituloFecha();
    case T::NrCliente: return v4.TituloNrCliente();
    case T::Empleados: return v4.TituloEmpleados();
    case T::Facturacion: return v4.TituloFacturacion();
    case T::Inversion: return v4.TituloInversion();
    case T::Descuentos: return v4.TituloDescuentos();
    case T::Curiosidades: return v4.TituloCuriosidades();
    case T::Cif: return QStringLiteral("Cif ") + v4.TituloCif();
    case T::FPago: return v4.TituloFPago();
    case T::Texto: return QString::fromUtf8(c.texto);
    case T::Cadena: return cadena(c.texto);
  }
  // Each enumerator returns inside the switch; this line is reached only by a value outside the
  // enum.
  return QString();
}

// The number a count item begins with, 0 when it begins with none.
int cuenta(const QString& descriptor) { return int(base::Val(LeerDato(descriptor, 3))); }

// The text put in front of a column's parameters, by its type code; null
// for the codes that keep their parameters.
QString prefijoColumna(quint8 tipo, const QString& nombre) {
  // The prefix ends in a comma and joins directly onto the existing parameters. A Unidades column
  // (type 5) with ",0,+1" becomes ",0,1,3,,0,+1"; a Fichero column (type 255) keeps "0,1,1,1"
  // because the default adds nothing.
  switch (tipo) {
    // Item 2 from the right of a column name is the field, item 1 the caption. "Fecha" therefore
    // gets "0,0," and "FechaV" gets "0,1,", whatever their captions say.
    case 0: return LeerDato(nombre, 2) == QLatin1String("Fecha") ? QStringLiteral("0,0,") : QStringLiteral("0,1,");
    case 1: return QStringLiteral("3,?,");
    case 2: return QStringLiteral("0,?,");
    case 4: return QStringLiteral("0,0,");
    case 5: return QStringLiteral(",0,1,3,");
    case 30: return QStringLiteral("3,");
    default: return QString();
  }
}

}  // namespace

// Must run before CrearPerfilV5, which skips a sector slot only when it holds "255"; this step
// puts that mark into the slots past the third.
void AjustarSectoresV5() {
  foundation::Perfil& p = foundation::app().Perfil;
  for (int i = 0; i < foundation::kSectorSlots; ++i) {
    QString& sector = p.DefSectores(i);
    if (i >= 3) {
      sector = QStringLiteral("255");
      continue;
    }
    const QString antiguo = LeerDato(sector, 3);
    // Strictly numeric: an empty or non-numeric count is the conversion error.
    if (base::Variant(antiguo).toDouble() == 6) continue;
    // "4,1,Name" becomes "4,6,1,Name". Items are numbered from the right, so the new count is
    // still item 3 and the old one becomes item 4.
    sector = antiguo + QLatin1Char(',') + CambiarDato(sector, 3, QStringLiteral("6"));
  }
}

// Not repeatable on the same profile in memory: the manager items and the column prefixes are put
// in front without a test for earlier ones, so a second run would add them twice. The order inside
// matters little to the item numbers, because additions on the left leave the numbers counted from
// the right unchanged.
void CrearPerfilV5() {
  foundation::Perfil& p = foundation::app().Perfil;
  PerfilV4& v4 = p.PerfilV4;
  for (int i = 0; i < 10; ++i) {
    const Grupo& g = kGrupos[i];
    // nombre is a local copy, so QuitarComas in the next line does not touch TituloDelegacion in
    // the block.
    QString nombre = !g.nombre ? v4.TituloDelegacion() : g.cadena ? cadena(g.nombre) : QString::fromUtf8(g.nombre);
    p.DefSegmentos(i) = QuitarComas(nombre) + QLatin1String(g.despues);
  }
  for (int i = 10; i < foundation::kGroupSlots; ++i) p.DefSegmentos(i) = QStringLiteral("255");
  for (int i = 0; i < 50; ++i) {
    const CampoTarjeta& c = kCampos[i];
    QString caption = titulo(v4, c);
    // Slot 17 becomes "?,0,Calle,Clientes,Calle,1,,1,0,0,0,0,3,1". The caption is cleaned because
    // a comma in it would shift the two items in front of it.
    p.DefCampos(i) = QString::fromUtf8(c.antes) + QuitarComas(caption) + QLatin1String(c.despues);
  }
  // "255" marks a slot as unused; nombreLista passes over such fields.
  for (int i = 50; i < foundation::kFieldSlots; ++i) p.DefCampos(i) = QStringLiteral("255");
  const char* const gestores[3] = {"GestorOf,", "GestorIn,", "GestorTe,"};
  // "6,1,Name" becomes "GestorOf,6,1,Name": the count stays item 3, where the loop below reads it
  // through cuenta.
  for (int s = 0; s < 3; ++s) p.DefSectores(s) = QLatin1String(gestores[s]) + p.DefSectores(s);

  for (int s = 0; s < foundation::kSectorSlots; ++s) {
    if (p.DefSectores(s) == QLatin1String("255")) continue;
    const int tabs = cuenta(p.DefSectores(s));
    // The bound is inclusive: a sector with count 6 also has slot 6 handled, so the slot after its
    // last tab is prepared as well.
    for (int t = 0; t <= tabs; ++t) {
      QString& apartado = p.DefApartados(s, t);
      // Only an empty name is filled in, so names from the old profile stay. An unnamed slot 6
      // becomes "Ap6".
      if (LeerDato(apartado, 1).isEmpty()) apartado = CambiarDato(apartado, 1, QStringLiteral("Ap") + QString::number(t));
      const int columnas = cuenta(apartado);
      for (int c = 0; c <= columnas; ++c) {
        const quint8 tipo = p.TipoColumnas(s, t, c);
        QString& parametros = p.ParamColumnas(s, t, c);
        // Item 7 is "0" in the brand and model lists from listaMarcas and "1" in the contact
        // lists, so only the former have their code shortened.
        if (tipo == 30 && LeerDato(parametros, 7) == QLatin1String("0")) {
          const QString codigo = LeerDato(parametros, 3);
          // The middle characters are dropped: "01050100" gives "0105" and "00", joined to
          // "010500".
          parametros = CambiarDato(parametros, 3, codigo.left(4) + codigo.right(2));
        }
        // A brand column of sector 1 ends as "3,0,0,,MarcasInf,Marca,010500,1,0".
        parametros = prefijoColumna(tipo, p.NombreColumnas(s, t, c)) + parametros;
      }
    }
  }
  p.Distribuidor.clear();
}

}  // namespace upgrade
