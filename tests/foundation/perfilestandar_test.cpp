// The standard profile as a new firm sees it: the card's groups and fields,
// the sectors' tabs and their columns, each by its caption and kind; the
// counts that tie sectors, tabs and columns together; and what it leaves
// alone in a record that held a larger profile.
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
#include <QRegularExpression>
#include <QWidget>
#include <memory>
#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace foundation;

namespace {

// What a kind of card field or record column is called where the firm
// chooses it.
QString kindOf(int tipo) {
  // A number with no name here comes back as itself, 9 as ?9, so a wrong kind shows in the
  // compared lists instead of passing as a known one.
  switch (tipo) {
    case 0: return "fecha";
    case 1: return "texto";
    case 2: return "memo";
    case 4: return "casilla";
    case 5: return "numero";
    case 6: return "aniversario";
    case 7: return "correo";
    case 8: return "web";
    case 30: return "relacion";
    case 31: return "muestra";
    case 32: return "lista";
    case 255: return "ficheros";
    default: return QString("?%1").arg(tipo);
  }
}

class PerfilEstandarTest : public ::testing::Test {
protected:
  testsupport::TestDir dir;
  ScopedAppState estado;

  void SetUp() override {
    // PerfilEstandar() also saves the profile, under CarpetaBase and NombrePerfil, so C:\db has to
    // exist before a test calls it; dir.host("db") is that folder on the real disk.
    QDir().mkpath(dir.host("db"));
    estado->RutaBase = "C:\\db\\Clientes.mdb";
    estado->CarpetaBase = "C:\\db\\";
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
  }
};

// The card a new firm sees: its groups in order (hidden ones in brackets),
// each with its fields by position as "caption:kind".
TEST_F(PerfilEstandarTest, TheCardShowsTheStandardGroupsAndFields) {
  PerfilEstandar();
  const Perfil& p = estado->Perfil;
  QStringList grupos;
  std::map<int, std::map<int, QString>> campos;  // group -> position -> field
  for (int g = 0; g < kGroupSlots; ++g) {
    // LeerDato counts items from the end of the text: in ",1,6,Tabla,Nombre" item 1 is Nombre,
    // item 3 the count 6 and item 4 the 1.
    const QString& d = p.DefSegmentos(g);
    if (d == "255") continue;
    // Two items repeat the slot number, so a group that is moved to another slot needs both
    // changed.
    EXPECT_EQ(LeerDato(d, 3), QString::number(g)) << d.toStdString();
    EXPECT_EQ(LeerDato(d, 4), QString::number(g)) << d.toStdString();
    grupos << (LeerDato(d, 2) == "1" ? LeerDato(d, 5) : "[" + LeerDato(d, 5) + "]");
  }
  int usados = 0;
  for (int c = 0; c < kFieldSlots; ++c) {
    const QString& d = p.DefCampos(c);
    if (d == "255") continue;
    ++usados;
    const int grupo = LeerDato(d, 3).toInt(), posicion = LeerDato(d, 2).toInt();
    EXPECT_LT(grupo, int(grupos.size())) << d.toStdString();
    // Checked before the assignment, which would silently replace the first of two fields at one
    // place.
    EXPECT_FALSE(campos[grupo].count(posicion)) << "two fields at one place: " << d.toStdString();
    campos[grupo][posicion] = LeerDato(d, 12) + ":" + kindOf(LeerDato(d, 9).toInt());
    // A list or relation names the table and field it draws from.
    if (LeerDato(d, 9) == "32" || LeerDato(d, 9) == "30")
      EXPECT_TRUE(LeerDato(d, 8).contains(QRegularExpression("^\\w+-\\w+$"))) << d.toStdString();
  }
  EXPECT_EQ(usados, 49);
  EXPECT_EQ(grupos, QStringList({"Datos Principales", "Alertas", "Contactos", "[Correos Genéricos del cliente]",
                                 "Teléfonos", "Fax", "[Gestores]", "[Interesante]", "[Relaciones]", "[Sedes]"}));
  // The lists add up to the 49 fields counted above: 13 + 3 + 9 + 2 + 3 + 2 + 6 + 5 + 6. Group 6
  // has no entry, since it must hold none; the loop over this map would not notice fields there,
  // hence the separate check after it.
  const std::map<int, QStringList> esperados = {
      {0, {"Tipo Cliente:lista", "Empresa:texto", "Sede:texto", "Calle y Nr:texto", "Codigo Postal:texto",
           "Localidad:lista", "Comunidad:lista", "País:lista", "Actividad:lista", "Antigüedad cliente:fecha",
           "Codigo Cliente:texto", "Identificación Fiscal:texto", "Pagina Web:web"}},
      {1, {"Tipo Alerta:lista", "Descripción:memo", "Referencia:lista"}},
      {2, {"Contactos:texto", "Título:lista", "Cargo::lista", "T.Fijo::texto", "Móvil::texto", "e-mail::correo",
           "Cumple: :aniversario", "Contacto Principal:casilla", "Notas:memo"}},
      {3, {"Mail:texto", "e-mail:correo"}},
      {4, {"Tel1:texto", "Tel2:texto", "Tel3:texto"}},
      {5, {"Fax:texto", "ubicación:texto"}},
      {7, {"Nr de Empleados:texto", "Facturación anual:texto", "Inversiónes anuales:texto",
           "Descuentos habituales:numero", "Forma de pago:lista", "Anotaciónes:memo"}},
      {8, {"Empresa:texto", "Sede:relacion", "Relaciones:memo", "¿Quién?:relacion", "¿Con Quien?:relacion"}},
      {9, {"Sede:texto", "Antigüedad cliente:muestra", "Calle y Nr:muestra", "Localidad:muestra",
           "Comunidad:muestra", "País:muestra"}},
  };
  for (const auto& [grupo, lista] : esperados) {
    QStringList vistos;
    int esperada = 0;
    for (const auto& [posicion, campo] : campos[grupo]) {
      // The map gives positions in rising order, so they must match a counter from 0: with 0, 1, 3
      // the third would be compared with 2.
      EXPECT_EQ(posicion, esperada++) << "a gap in group " << grupo;
      vistos << campo;
    }
    EXPECT_EQ(vistos, lista) << "group " << grupo;
  }
  EXPECT_TRUE(campos[6].empty());  // the managers' group is filled by the program
  // One search field, one company field, one branch field (named CENTRAL by default).
  QStringList busqueda, empresa, delegacion;
  // Items 6, 5 and 4 mark the three roles. Gathering item 10, the field's name, instead of a count
  // checks in one comparison that each role is held once and by which field.
  for (int c = 0; c < kFieldSlots; ++c) {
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

// The sectors and tabs a new firm sees, each tab with its table and its
// columns as "caption:kind", the date first; the counts the sectors and tabs
// carry agree with what they hold.
TEST_F(PerfilEstandarTest, TheSectorsShowTheStandardTabsAndColumns) {
  PerfilEstandar();
  const Perfil& p = estado->Perfil;
  EXPECT_EQ(p.NumSectores, 3);
  QStringList sectores;
  std::map<QString, QString> apartados;  // "sector/tab caption" -> "table: columns"
  for (int s = 0; s < kSectorSlots; ++s) {
    const QString& ds = p.DefSectores(s);
    if (ds == "255") continue;
    EXPECT_EQ(LeerDato(ds, 2), "1") << "visible";
    const int tabs = int(base::Val(LeerDato(ds, 3)));
    QStringList nombres;
    for (int t = 0; t < tabs; ++t) {
      const QString& dt = p.DefApartados(s, t);
      EXPECT_EQ(LeerDato(dt, 4), "1") << "visible";
      const int columnas = int(base::Val(LeerDato(dt, 3)));
      QStringList vistas;
      for (int c = 0; c < kColumnSlots; ++c) {
        const QString& nombre = p.NombreColumnas(s, t, c);
        // The record starts out empty in this test, so a name past the tab's count means the count
        // is too low for what was written.
        if (c >= columnas) {
          EXPECT_TRUE(nombre.isEmpty()) << "a column beyond the count: " << nombre.toStdString();
          continue;
        }
        vistas << LeerDato(nombre, 1) + ":" + kindOf(p.TipoColumnas(s, t, c));
        // The check is on the field name, item 2: Acciónes shows its date under the caption
        // Inicio, yet the field is still Fecha.
        if (c == 0) EXPECT_EQ(LeerDato(nombre, 2), "Fecha");  // every tab's first column is its entry date
      }
      nombres << LeerDato(dt, 1);
      // The sector belongs in the key because tab captions repeat: Notas(2) is in Sector1 and in
      // Sector3, with different tables.
      apartados[LeerDato(ds, 1) + "/" + LeerDato(dt, 1)] = LeerDato(dt, 2) + ": " + vistas.join(", ");
    }
    sectores << LeerDato(ds, 1) + " (" + nombres.join(", ") + ")";
  }
  EXPECT_EQ(sectores,
            QStringList({"Sector1 (Documentos(1), Acciónes, Documentos(2), Notas, Notas(2), Productos)",
                         "Sector2 (Contratos, Aviso(1), Unidades o Tiempos, Aviso(2), Avisos(3), Productos(1))",
                         "Sector3 (Documentos(4), Avisos(4), Notas(2), Avisos(5), Productos(2))"}));
  const QString documentos = "Fecha:fecha, Concepto:texto, P.Contacto:relacion, Doc:ficheros";
  const QString aviso = "Fecha:fecha, Concepto:texto, P.Contacto:relacion, Aviso:fecha, Doc:ficheros";
  const QString productos = "Fecha:fecha, Concepto:texto, Marca:relacion, Modelo:relacion, Unid/Precio:numero";
  const std::map<QString, QString> esperados = {
      {"Sector1/Documentos(1)", "PresupuestosOf: " + documentos},
      {"Sector1/Acciónes", "RentingOf: Inicio:fecha, Estado Acción:relacion, Concepto:texto, P.Contacto:relacion, "
                           "Aviso:fecha, Inf:memo"},
      {"Sector1/Documentos(2)", "PresupuestosTecOf: " + documentos},
      {"Sector1/Notas", "ProductosVendidosOf: Fecha:fecha, Apunte:texto"},
      {"Sector1/Notas(2)", "ProductosdeInteres: Fecha:fecha, Concepto:texto, Inf:memo"},
      {"Sector1/Productos", "CompetenciaOf: " + productos},
      {"Sector2/Contratos", "PresupuestosInf: " + documentos},
      {"Sector2/Aviso(1)", "PuestaMarchaInf: " + aviso},
      {"Sector2/Unidades o Tiempos", "IncidenciasInf: Fecha:fecha, Concepto:texto, Unid/Precio:numero, Inf:memo"},
      {"Sector2/Aviso(2)", "MantenimientosInf: " + aviso},
      {"Sector2/Avisos(3)", "RentingInf: Fecha:fecha, Concepto:texto, P.Contacto:relacion, Aviso:fecha, Inf:memo"},
      {"Sector2/Productos(1)", "CompetenciaInf: " + productos},
      {"Sector3/Documentos(4)", "PresupuestosCom: " + documentos},
      {"Sector3/Avisos(4)", "MantenimientosCom: " + aviso},
      {"Sector3/Notas(2)", "IncidenciasTel: Fecha:fecha, Concepto:texto, Inf:memo"},
      {"Sector3/Avisos(5)", "RentingTel: Fecha:fecha, Concepto:texto, P.Contacto:relacion, Aviso:fecha, Inf:memo"},
      {"Sector3/Productos(2)", "CompetenciaT: " + productos},
  };
  EXPECT_EQ(apartados, esperados);
  // Three sectors are used, so slots 3 to 10 hold the free mark; empty text would not do, since
  // the loop above skips a slot only at 255.
  for (int s = 3; s < kSectorSlots; ++s) EXPECT_EQ(p.DefSectores(s), "255");
  EXPECT_EQ(p.VersionPerfil, 10);
  EXPECT_EQ(estado->Perfil.SIDPerfil(), "");
  EXPECT_EQ(p.Distribuidor, "");
}

TEST_F(PerfilEstandarTest, TheProfileIsSavedAsTheLiveFile) {
  PerfilEstandar();
  // Compares the file with the record as it stands after the call, so anything the routine changed
  // after saving would show here.
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), files::encodeRecord(estado->Perfil));
  EXPECT_TRUE(files::attributes("C:\\db\\PerfilReal.pfl") & files::ReadOnly);
}

TEST_F(PerfilEstandarTest, CaptionsStaySpanishWhateverTheLanguage) {
  // Set before the call, as the captions are written into the record during it and are plain text
  // from then on.
  estado->OffsetIdioma = 10000;
  PerfilEstandar();
  EXPECT_EQ(LeerDato(estado->Perfil.DefSegmentos(2), 5), "Contactos");
  EXPECT_EQ(LeerDato(estado->Perfil.DefCampos(40), 12), QString::fromUtf8("¿Quién?"));
  EXPECT_EQ(LeerDato(estado->Perfil.DefCampos(23), 12), "Cumple: ");
}

TEST_F(PerfilEstandarTest, ALargerProfileKeepsWhatTheRoutineDoesNotName) {
  Perfil& p = estado->Perfil;
  // Fills every slot with a mark, so that what the routine wrote can be told from what it left. 9
  // serves for the types because the standard profile uses no such kind.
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

  // The record is written in place without being cleared first, which is why marks can survive; p
  // refers to the same record throughout.
  PerfilEstandar();

  for (int s = 3; s <= 10; ++s) EXPECT_EQ(p.DefSectores(s), "255");
  // Beyond each sector's tab count, and every tab of sectors 3 to 10.
  EXPECT_EQ(p.DefApartados(2, 5), "viejo");
  // Sector 0 has six tabs, 0 to 5, and sector 2 has five, so slots 6 and 5 are the first ones past
  // the counts.
  EXPECT_EQ(p.DefApartados(0, 6), "viejo");
  EXPECT_EQ(p.DefApartados(3, 0), "viejo");
  EXPECT_EQ(p.DefApartados(10, 15), "viejo");
  // Beyond each tab's column count.
  EXPECT_EQ(p.NombreColumnas(0, 3, 2), "viejo");
  // Tab 3 of sector 0, Notas, has two columns: column 2 keeps the mark and column 1, checked
  // below, becomes text.
  EXPECT_EQ(p.TipoColumnas(0, 3, 2), 9);
  EXPECT_EQ(p.DefColumnas(5, 0, 0), "viejo");
  EXPECT_EQ(p.ParamColumnas(0, 0, 19), "viejo");
  // Named ones are reset.
  EXPECT_EQ(p.TipoColumnas(0, 3, 1), 1);
  EXPECT_EQ(p.NumSectores, 3);
  // These two lie in the same old block as SIDPerfil, which is cleared below, so the block cannot
  // simply be wiped as a whole.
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
  // Fills the record it is given, so this test needs neither the shared state nor a folder.
  RellenarPerfilEstandar(*p);
  ui::Form ventana(QStringLiteral("Prueba"));
  ui::RecordGrid rejilla(&ventana, "RGrid");
  const QFontMetrics fm(rejilla.widget()->font());
  // Measured in the grid's own font, since the width of the text depends on it; the 8 pixels are
  // room besides the text.
  const int necesario = fm.horizontalAdvance(QStringLiteral("15/12/2026 10:30:00")) + 8;
  int fechas = 0;
  for (int s = 0; s < kSectorSlots; ++s)
    for (int t = 0; t < kTabSlots; ++t)
      for (int c = 0; c < kColumnSlots; ++c) {
        // The empty layout has to be tested as well as the type: an unused slot's type is 0, the
        // same number as a date column.
        if (p->DefColumnas(s, t, c).isEmpty() || p->TipoColumnas(s, t, c) != 0) continue;
        ++fechas;
        // Item 1 of the layout is the width, fifteen units to a pixel: 2000 gives 133, with the
        // remainder dropped.
        EXPECT_GE(int(base::Val(LeerDato(p->DefColumnas(s, t, c), 1))) / 15, necesario)
            << s << "," << t << "," << c << " " << p->NombreColumnas(s, t, c).toStdString();
      }
  // Without this the loops could find no date column and still pass; the 17 standard tabs open
  // with one each.
  EXPECT_GT(fechas, 10);
}

}  // namespace
