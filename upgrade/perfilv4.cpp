// Converting the fourth version's fixed profile into descriptors.
#include "upgrade/perfilv4.h"

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "foundation/textos.h"

namespace upgrade {

namespace {

// Turns the fixed names, flags and captions of the fourth version's block into comma-separated
// descriptors for sectors, tabs and columns. kApartados lists the columns of each tab; a column's
// Clase indexes kClases, which supplies field name, type code, layout and parameters, so the order
// of this enum and of that table must stay the same. Text from the block passes through
// QuitarComas before it enters a descriptor, because a comma separates items. ConvertirPerfilV4
// fills the profile in memory first and saves it as its last act.
enum class Clase { Fecha, FechaV, Concepto, Producto, Comentario, Presentado, Contacto, Fichero, Info, Informe, Marca,
                   Modelo, Unidades, Tiempo };

// A null parametros marks the four list kinds, whose parameters the switch in ConvertirPerfilV4
// builds; another kind needs its text here. campo is also tested later: CrearPerfilV5 gives the
// column named exactly "Fecha" another prefix than "FechaV".
struct ClaseColumna {
  const char* campo;
  quint8 tipo;
  const char* formato;   // layout; empty for a product column (by tab)
  const char* parametros;
};

// Indexed by Clase. The list kinds (presented by, contact, brand, model) get
// their parameters from the sector and the string table.
const ClaseColumna kClases[] = {
    {"Fecha", 0, "1,0,1000", "1,,0,+0"},    {"FechaV", 0, "1,0,1000", "1,Fecha,1,+7"},
    {"Concepto", 1, "1,1,5000", ""},        {"Producto", 1, "", ""},
    {"Comentario", 1, "1,1,2900", ""},      {"Presentado", 30, "1,1,2152", nullptr},
    {"P_Contacto", 30, "1,1,2197", nullptr}, {"Fichero", 255, "1,0,400", "0,1,1,1"},
    {"Info", 2, "1,0,400", ""},             {"Informe", 2, "1,0,400", ""},
    {"Marca", 30, "1,1,2197", nullptr},     {"Modelo", 30, "1,1,1500", nullptr},
    {"Unidades", 5, "1,0,1050", ",0,+1"},   {"Tiempo", 5, "1,0,1000", ",0,+1"},
};

// formato is read only for Clase::Producto, whose layout differs from tab to tab; for the other
// kinds a value here would be ignored in favour of the one in kClases.
struct Columna {
  Clase clase;
  int titulo;                  // TituloColumnaV4 number
  const char* formato = "";    // product columns only
};

// columnas must equal the number of entries filled in columna, since the loops stop there and
// never read the rest. A tab with 0 columns and an empty table, like tab 1 of the third sector,
// still gets a descriptor.
struct Apartado {
  int columnas;
  const char* tabla;
  Columna columna[5];
};

using C = Clase;
// Sector by sector, tab 0 to 5.
const Apartado kApartados[3][6] = {
    {{4, "PresupuestosOf", {{C::Fecha, 20}, {C::Concepto, 21}, {C::Presentado, 22}, {C::Fichero, 23}}},
     {5, "RentingOf", {{C::Fecha, 15}, {C::Producto, 16, "1,1,3949"}, {C::Contacto, 17}, {C::FechaV, 18}, {C::Info, 19}}},
     {4, "PresupuestosTecOf", {{C::Fecha, 11}, {C::Concepto, 12}, {C::Presentado, 13}, {C::Fichero, 14}}},
     {2, "ProductosVendidosOf", {{C::Fecha, 9}, {C::Producto, 10, "1,1,7900"}}},
     {3, "ProductosdeInteres", {{C::Fecha, 6}, {C::Producto, 7, "1,1,7200"}, {C::Informe, 8}}},
     {5, "CompetenciaOf", {{C::Fecha, 1}, {C::Comentario, 2}, {C::Marca, 3}, {C::Modelo, 4}, {C::Unidades, 5}}}},
    {{4, "PresupuestosInf", {{C::Fecha, 48}, {C::Concepto, 49}, {C::Presentado, 50}, {C::Fichero, 51}}},
     {5, "PuestaMarchaInf", {{C::Fecha, 43}, {C::Producto, 44, "1,1,3949"}, {C::Contacto, 45}, {C::FechaV, 46}, {C::Fichero, 47}}},
     {4, "IncidenciasInf", {{C::Fecha, 39}, {C::Producto, 40, "1,1,6000"}, {C::Tiempo, 41}, {C::Informe, 42}}},
     {5, "MantenimientosInf", {{C::Fecha, 34}, {C::Producto, 35, "1,1,3949"}, {C::Contacto, 36}, {C::FechaV, 37}, {C::Fichero, 38}}},
     {5, "RentingInf", {{C::Fecha, 29}, {C::Producto, 30, "1,1,3949"}, {C::Contacto, 31}, {C::FechaV, 32}, {C::Info, 33}}},
     {5, "CompetenciaInf", {{C::Fecha, 24}, {C::Comentario, 25}, {C::Marca, 26}, {C::Modelo, 27}, {C::Unidades, 28}}}},
    {{4, "PresupuestosCom", {{C::Fecha, 70}, {C::Concepto, 71}, {C::Presentado, 72}, {C::Fichero, 73}}},
     {0, "", {}},
     {5, "MantenimientosCom", {{C::Fecha, 65}, {C::Producto, 66, "1,1,3949"}, {C::Contacto, 67}, {C::FechaV, 68}, {C::Fichero, 69}}},
     {3, "IncidenciasTel", {{C::Fecha, 62}, {C::Producto, 63, "1,1,7000"}, {C::Informe, 64}}},
     {5, "RentingTel", {{C::Fecha, 57}, {C::Producto, 58, "1,1,3949"}, {C::Contacto, 59}, {C::FechaV, 60}, {C::Info, 61}}},
     {5, "CompetenciaT", {{C::Fecha, 52}, {C::Comentario, 53}, {C::Marca, 54}, {C::Modelo, 55}, {C::Unidades, 56}}}},
};

const char* const kMarcas[3] = {"Marcas", "MarcasInf", "MarcasT"};

// The last character of the flag's decimal text: "1" for True (-1), "0" for False.
QString digitoVisible(qint16 visible) { return QString::number(visible).right(1); }

// The default text sits in the middle of the list, so a comma left in it would renumber the items
// to its left. Item 7 from the right is "1" here, which keeps CrearPerfilV5 from shortening item
// 3.
QString listaContactos(int offset) {
  QString defecto = foundation::Texto(3568, offset);
  return QStringLiteral("0,1,") + QuitarComas(defecto) + QStringLiteral(",PContactos,PersContacto,,1,1");
}

// Sector 1 gives "0,0,,MarcasInf,Marca,01050100,1,0" for the brand and
// "0,0,,MarcasInf,Modelo,01050101,1,0" for the model. Item 7 from the right is "0", the mark by
// which CrearPerfilV5 finds the codes it shortens. sector must be 0 to 2, the bounds of kMarcas.
QString listaMarcas(int sector, bool modelo) {
  const QString n = QString::number(sector);
  return QStringLiteral("0,0,,") + QLatin1String(kMarcas[sector]) +
         (modelo ? QStringLiteral(",Modelo,0") : QStringLiteral(",Marca,0")) + n +
         (modelo ? QStringLiteral("050101,1,0") : QStringLiteral("050100,1,0"));
}

}  // namespace

QString QuitarComas(QString& texto) {
  texto.replace(QLatin1Char(','), QLatin1Char(' '));
  return texto;
}

bool ConvertirPerfilV4() {
  foundation::AppState& s = foundation::app();
  foundation::Perfil& p = s.Perfil;
  PerfilV4& v4 = p.PerfilV4;
  // This text keeps its commas: it is stored as a block caption and not put into a descriptor
  // here.
  v4.TituloCalle() = QString::fromUtf8("Calle,Nº,Bloque");
  p.NumSectores = 3;
  // A visible sector becomes "6,1,Name": the tab count is item 3 from the right, the form that
  // AjustarSectoresV5 leaves unchanged.
  for (int sector = 0; sector < 3; ++sector)
    p.DefSectores(sector) = QStringLiteral("6,") + digitoVisible(v4.VisibleSectorV4(sector)) + QLatin1Char(',') +
                            QuitarComas(v4.NombreSectorV4(sector));
  for (int sector = 0; sector < 3; ++sector)
    for (int tab = 0; tab < 6; ++tab) {
      const Apartado& a = kApartados[sector][tab];
      // The block numbers its tabs straight through, six to a sector: sector 2, tab 3 is number
      // 15.
      const int n = 6 * sector + tab;
      // The leading comma leaves an empty fifth item from the right. Tab 0 of sector 0 gives
      // ",1,4,PresupuestosOf,Name" when visible.
      p.DefApartados(sector, tab) = QLatin1Char(',') + digitoVisible(v4.VisibleApartadoV4(n)) + QLatin1Char(',') +
                                    QString::number(a.columnas) + QLatin1Char(',') + QLatin1String(a.tabla) +
                                    QLatin1Char(',') + QuitarComas(v4.NombreApartadoV4(n));
    }
  // Names in caption order, then the other three arrays; the caption order is
  // the order of the block, which the tables above follow tab by tab.
  for (int pasada = 0; pasada < 2; ++pasada)
    for (int sector = 0; sector < 3; ++sector)
      for (int tab = 0; tab < 6; ++tab) {
        const Apartado& a = kApartados[sector][tab];
        for (int c = 0; c < a.columnas; ++c) {
          const Columna& col = a.columna[c];
          const ClaseColumna& clase = kClases[int(col.clase)];
          if (pasada == 0) {
            // The caption is found by its own number, not by loop position: tab 0 of sector 0 uses
            // captions 20 to 23, while tab 5 uses 1 to 5.
            p.NombreColumnas(sector, tab, c) =
                QLatin1String(clase.campo) + QLatin1Char(',') + QuitarComas(v4.TituloColumnaV4(col.titulo));
            continue;
          }
          p.DefColumnas(sector, tab, c) = QLatin1String(col.clase == C::Producto ? col.formato : clase.formato);
          p.TipoColumnas(sector, tab, c) = clase.tipo;
          QString parametros;
          switch (col.clase) {
            case C::Presentado:
            case C::Contacto: parametros = listaContactos(s.OffsetIdioma); break;
            case C::Marca: parametros = listaMarcas(sector, false); break;
            case C::Modelo: parametros = listaMarcas(sector, true); break;
            default: parametros = QLatin1String(clase.parametros); break;
          }
          p.ParamColumnas(sector, tab, c) = parametros;
        }
      }
  // CrearTiposAlerta later reads this caption as the first alert type, so it has to be set before
  // that step.
  v4.TituloRobinson() = foundation::Texto(502, s.OffsetIdioma);
  // Set before the save so that the file carries the new version together with the descriptors.
  p.VersionPerfil = 3;
  return foundation::GuardarPerfil();
}

}  // namespace upgrade
