// The profile conversions: the fourth version's block into descriptors, the
// current model's sectors, client card, tab names and column parameters.
#include "foundation/appstate.h"
#include "platform/files/records.h"
#include "tests/upgrade/fixture.h"
#include "upgrade/perfilv4.h"
#include "upgrade/perfilv5.h"

namespace pruebas {
namespace {

using upgrade::QuitarComas;

TEST(QuitarComas, ReplacesEveryCommaByOneBlankInPlace) {
  // Each case checks both the returned text and the argument, so the replacement has to reach the
  // caller's own string. Blanks are not merged: "Ventas, Norte" ends with two, one from the comma
  // and one it already had, and the length stays the same.
  const struct {
    const char* antes;
    const char* despues;
  } casos[] = {{"", ""}, {"sin comas", "sin comas"}, {"a,,b", "a  b"}, {"Ventas, Norte", "Ventas  Norte"}, {",", " "}};
  for (const auto& c : casos) {
    QString texto = QString::fromUtf8(c.antes);
    EXPECT_EQ(QuitarComas(texto), QString::fromUtf8(c.despues));
    EXPECT_EQ(texto, QString::fromUtf8(c.despues));
  }
}

// Takes a fourth-version block through the disk and the ordinary profile loader before converting
// it, so the conversion starts from what loading a short file really leaves in the state.
class ConversionPerfil : public InstalacionAntigua {
protected:
  // An ASSERT in a helper returns only from the helper: after a failure here the calling test
  // still runs on, over a profile that was not converted. The version has to be below 10 after
  // loading, which marks the file as one still to be converted.
  void convertir(upgrade::PerfilV4 v4) {
    escribirPerfilV4(v4);
    cargarPerfil();
    ASSERT_LT(estado->Perfil.VersionPerfil, 10);
    ASSERT_TRUE(upgrade::ConvertirPerfilV4());
  }
  // A reference into the live state, so what a test writes through it is what the next conversion
  // step reads.
  foundation::Perfil& p() { return estado->Perfil; }
};

TEST_F(ConversionPerfil, SectorsTabsAndColumnsOfTheFourthVersion) {
  upgrade::PerfilV4 v4 = perfilV4();
  // Descriptors are separated by commas, so a comma left in a name would shift the fields after
  // it. This name and the column title below each carry one and must come out with a blank
  // instead.
  v4.NombreSectorV4(0) = "Oficina, Centro";
  v4.NombreApartadoV4(17) = "";  // sector 2, tab 5
  v4.TituloColumnaV4(5) = "Uds,";
  convertir(v4);

  EXPECT_EQ(p().NumSectores, 3);
  EXPECT_EQ(p().VersionPerfil, 3);
  // The old visibility flags of -1 and 0 become 1 and 0: the fixture hides only sector 1, hence
  // "6,0,Informática". Slot 3 lies past the three sectors and stays empty.
  const struct {
    int sector;
    const char* descriptor;
  } sectores[] = {{0, "6,1,Oficina  Centro"}, {1, "6,0,Informática"}, {2, "6,1,Telefonía"}, {3, ""}};
  for (const auto& c : sectores) EXPECT_EQ(p().DefSectores(c.sector), QString::fromUtf8(c.descriptor)) << c.sector;

  // The old tab names are one flat list, six to a sector: sector 1, tab 3 is index 1*6+3 = 9,
  // which the fixture named Tab10. An emptied name leaves the last field blank but keeps its
  // comma.
  const struct {
    int sector, tab;
    const char* descriptor;
  } tabs[] = {{0, 0, ",1,4,PresupuestosOf,Tab1"}, {0, 5, ",1,5,CompetenciaOf,Tab6"},
              {1, 3, ",1,5,MantenimientosInf,Tab10"}, {2, 1, ",1,0,,Tab14"},
              {2, 5, ",1,5,CompetenciaT,"},          {0, 6, ""}};
  for (const auto& c : tabs) EXPECT_EQ(p().DefApartados(c.sector, c.tab), c.descriptor) << c.sector << c.tab;

  const QString contactos = "0,1,Sin Contacto,PContactos,PersContacto,,1,1";
  // The expected name joins the table's field and the old title. Old titles count from 1 and do
  // not follow the order of the tabs: tab 0 starts at Col20, while tab 5 of the same sector uses
  // Col3.
  const struct {
    int sector, tab, columna;
    const char* nombre;
    int tipo;
    const char* formato;
    QString parametros;
  } columnas[] = {
      {0, 0, 0, "Fecha,Col20", 0, "1,0,1000", "1,,0,+0"},
      {0, 0, 2, "Presentado,Col22", 30, "1,1,2152", contactos},
      {0, 0, 3, "Fichero,Col23", 255, "1,0,400", "0,1,1,1"},
      {0, 1, 1, "Producto,Col16", 1, "1,1,3949", ""},
      {0, 1, 3, "FechaV,Col18", 0, "1,0,1000", "1,Fecha,1,+7"},
      {0, 4, 2, "Informe,Col8", 2, "1,0,400", ""},
      {0, 5, 2, "Marca,Col3", 30, "1,1,2197", "0,0,,Marcas,Marca,00050100,1,0"},
      {0, 5, 4, "Unidades,Uds ", 5, "1,0,1050", ",0,+1"},
      {1, 2, 2, "Tiempo,Col41", 5, "1,0,1000", ",0,+1"},
      {1, 5, 3, "Modelo,Col27", 30, "1,1,1500", "0,0,,MarcasInf,Modelo,01050101,1,0"},
      {2, 3, 1, "Producto,Col63", 1, "1,1,7000", ""},
      {2, 5, 2, "Marca,Col54", 30, "1,1,2197", "0,0,,MarcasT,Marca,02050100,1,0"},
      {0, 0, 4, "", 0, "", ""},  // past the tab's columns: untouched
  };
  for (const auto& c : columnas) {
    SCOPED_TRACE(c.nombre);
    EXPECT_EQ(p().NombreColumnas(c.sector, c.tab, c.columna), c.nombre);
    EXPECT_EQ(p().TipoColumnas(c.sector, c.tab, c.columna), c.tipo);
    EXPECT_EQ(p().DefColumnas(c.sector, c.tab, c.columna), c.formato);
    EXPECT_EQ(p().ParamColumnas(c.sector, c.tab, c.columna), c.parametros);
  }
  // This tab's descriptor names no table (",1,0,,Tab14"), so no column may be made for it.
  for (int c = 0; c < 20; ++c) EXPECT_TRUE(p().NombreColumnas(2, 1, c).isEmpty());
  // The fixture sets neither title, so both texts come from the conversion. The street title keeps
  // its commas, unlike the titles cleaned above.
  EXPECT_EQ(p().PerfilV4.TituloRobinson(), QString::fromUtf8("Incluido en lista Robinsón"));
  EXPECT_EQ(p().PerfilV4.TituloCalle(), QString::fromUtf8("Calle,Nº,Bloque"));
}

TEST_F(ConversionPerfil, TheSavedFileHoldsTheCleanedBlock) {
  upgrade::PerfilV4 v4 = perfilV4();
  v4.NombreApartadoV4(0) = "Presupuestos, ofertas";
  convertir(v4);
  // A second state reads the file again, so the values below can come only from what the
  // conversion saved, not from memory.
  foundation::ScopedAppState otro;
  otro->RutaBase = "C:\\db\\Clientes.mdb";
  otro->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
  foundation::CargarPerfil("C:\\db\\");
  EXPECT_EQ(otro->Perfil.PerfilV4.NombreApartadoV4(0), "Presupuestos  ofertas");
  EXPECT_EQ(otro->Perfil.DefApartados(0, 0), ",1,4,PresupuestosOf,Presupuestos  ofertas");
  EXPECT_EQ(otro->Perfil.PerfilV4.TituloGrupo(), "Tipo");
}

TEST_F(ConversionPerfil, AMissingStringLeavesTheFileAndVersionAlone) {
  escribirPerfilV4(perfilV4());
  cargarPerfil();
  // Bytes and version are taken after loading and before the failing call, so a partial save or an
  // early change of version would show in the comparison.
  const QByteArray antes = dir.read("db/PerfilReal.pfl");
  const qint16 version = p().VersionPerfil;
  // Moves the text lookup to where no strings exist, which makes the conversion throw.
  estado->OffsetIdioma = 10000;
  EXPECT_THROW(upgrade::ConvertirPerfilV4(), base::RuntimeError);
  EXPECT_EQ(p().VersionPerfil, version);
  EXPECT_EQ(dir.read("db/PerfilReal.pfl"), antes);
}

TEST_F(ConversionPerfil, SectorSlotsOfTheCurrentModel) {
  // The slots cover a descriptor that stays as it is, one that gains a 6 after its first number,
  // one whose leading blank must not matter, and one in slot 5 that is replaced by the free mark
  // 255.
  p().DefSectores(0) = "6,1,Oficina";
  p().DefSectores(1) = "4,1,Soporte";
  p().DefSectores(2) = " 6,0,Campo";
  p().DefSectores(5) = "2,1,Viejo";
  upgrade::AjustarSectoresV5();
  EXPECT_EQ(p().DefSectores(0), "6,1,Oficina");
  EXPECT_EQ(p().DefSectores(1), "4,6,1,Soporte");
  EXPECT_EQ(p().DefSectores(2), " 6,0,Campo");
  for (int s = 3; s < 11; ++s) EXPECT_EQ(p().DefSectores(s), "255");

  // The first call lengthened slot 1, so it is set back to its short form. The unreadable number
  // in slot 0 must stop the work before slot 1 is touched.
  p().DefSectores(0) = "x,1,Oficina";
  p().DefSectores(1) = "4,1,Soporte";
  EXPECT_THROW(upgrade::AjustarSectoresV5(), base::RuntimeError);
  EXPECT_EQ(p().DefSectores(1), "4,1,Soporte");
}

TEST_F(ConversionPerfil, ClientCardTabsAndColumnsOfTheCurrentModel) {
  upgrade::PerfilV4 v4 = perfilV4();
  // This title is reused in several places, so its comma is checked in client card slots 2 and 41
  // and in group 9.
  v4.TituloDelegacion() = "Sede, oficina";
  convertir(v4);
  upgrade::AjustarSectoresV5();
  // Filled beforehand so that its clearing can be seen at the end.
  p().Distribuidor = "texto";
  upgrade::CrearPerfilV5();

  // Captions come from the old titles, some with fixed text around them: "NIF" gives "Cif NIF".
  // Slot 49 is the last one used; from 50 on the slots hold the free mark.
  const struct {
    int slot;
    const char* descriptor;
  } campos[] = {
      {0, "No pertenece a ningún tipo Empresa,0,Tipo,Clientes,Grupo,32,TiposEmpresa-Tipos,1,0,0,0,0,0,1"},
      {2, "CENTRAL,0,Sede  oficina,Clientes,Delegacion,1,,1,0,0,1,0,2,1"},
      {15, "?,0,Cif NIF,Clientes,Cif,1,,0,0,0,0,0,11,1"},
      {18, "0,0,T.Fijo:,PContactos,Telefono1,1,,1,0,0,0,2,3,1"},
      {25, "01/01/2200,0,Cumple: ,PContactos,Nacimiento,6,,1,0,0,0,2,6,1"},
      {37, "?,1,¿Quién?,Relaciones,DPersona,30,PContactos-PersContacto,0,0,0,0,8,3,1"},
      {41, "?,1,Sede  oficina,Relaciones,ConDelegacion,30,Clientes-Delegacion,0,0,0,0,8,1,1"},
      {48, "2,0,Contacto Principal,PContactos,Default,4,,0,0,0,0,2,7,2"},
      {49, "?,0,Referencia,ClAlert,Referencia,32,StaticoPersona-Persona,1,0,0,0,1,2,0"},
      {50, "255"},
      {200, "255"},
  };
  for (const auto& c : campos) EXPECT_EQ(p().DefCampos(c.slot), QString::fromUtf8(c.descriptor)) << c.slot;
  const struct {
    int slot;
    const char* descriptor;
  } grupos[] = {{0, "Datos Principales,0,0,1,1"},
                {3, "Correos Genéricos del cliente,3,3,0,1"},
                {6, "Gestores,6,6,0,1"},
                {9, "Sede  oficina,9,9,0,1"},
                {10, "255"},
                {12, "255"}};
  for (const auto& c : grupos) EXPECT_EQ(p().DefSegmentos(c.slot), QString::fromUtf8(c.descriptor)) << c.slot;

  // The sector's manager field is put in front of the descriptor that the earlier steps left.
  EXPECT_EQ(p().DefSectores(0), "GestorOf,6,1,Oficina");
  EXPECT_EQ(p().DefSectores(2), QString::fromUtf8("GestorTe,6,1,Telefonía"));
  EXPECT_EQ(p().DefApartados(0, 6), "Ap6");  // one past the sector's tabs
  EXPECT_EQ(p().DefApartados(0, 7), "");

  // Most kinds gain leading fields before their old parameters: the due date goes from
  // "1,Fecha,1,+7" to "0,1,1,Fecha,1,+7". The file column keeps "0,1,1,1", and the brand code
  // drops from eight digits to six.
  const struct {
    int sector, tab, columna;
    const char* parametros;
  } columnas[] = {
      {0, 0, 0, "0,0,1,,0,+0"},                          // date on Fecha
      {0, 1, 3, "0,1,1,Fecha,1,+7"},                     // due date
      {0, 0, 1, "3,?,"},                                 // text
      {0, 4, 2, "0,?,"},                                 // memo
      {0, 5, 4, ",0,1,3,,0,+1"},                         // number
      {0, 5, 2, "3,0,0,,Marcas,Marca,000500,1,0"},       // brand list, code shortened
      {0, 0, 2, "3,0,1,Sin Contacto,PContactos,PersContacto,,1,1"},  // contact list
      {0, 0, 3, "0,1,1,1"},                              // file
      {0, 0, 4, "0,1,"},                                 // one past the tab's columns
      {0, 0, 5, ""},
  };
  for (const auto& c : columnas)
    EXPECT_EQ(p().ParamColumnas(c.sector, c.tab, c.columna), QString::fromUtf8(c.parametros))
        << c.sector << c.tab << c.columna;
  EXPECT_TRUE(p().Distribuidor.isEmpty());
  // The version is the driver's to change, once the data are converted.
  EXPECT_EQ(p().VersionPerfil, 3);
}

TEST_F(ConversionPerfil, FreeSectorSlotsAreNotWalked) {
  convertir(perfilV4());
  upgrade::AjustarSectoresV5();
  // Slot 4 is free after the adjustment. Its first tab is emptied here so that anything found
  // there afterwards was written by the last step.
  p().DefApartados(4, 0) = "";
  upgrade::CrearPerfilV5();
  EXPECT_EQ(p().DefApartados(4, 0), "");
}

}  // namespace
}  // namespace pruebas
