// Report definitions and saved filter values on disk: written whole, read
// back, damaged files refused, new names that never replace a definition,
// and the catalogue a manager is offered.
#include "reports/catalogo.h"
#include "reports/definiciones.h"
#include "reports/estado.h"

#include "platform/base/date.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/testdir.h"
#include "tests/support/avisos.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {

using reports::Lectura;
using reports::RegInforme;

class DefinicionesTest : public ::testing::Test {
protected:
  void SetUp() override {
    reports::reiniciarEstado();
    e().Direc_BD = "C:\\db\\";
    e().Install_Dir = "C:\\prog";
    // The two .keep files exist only to create their folders. Direc_BD ends in a backslash and
    // Install_Dir does not, and the expected paths below rely on that.
    dir.write("db/Reports/.keep", "");
    dir.write("prog/.keep", "");
  }
  static reports::EstadoInformes& e() { return reports::estado(); }
  // Managers fill their slots from 0, while the first field goes in slot 1.
  static RegInforme definicion(const QString& nombre, const QStringList& gestores = {}) {
    RegInforme r = reports::InformeNuevo();
    r.Nombre = nombre;
    r.Descripcion = base::Variant(QString::fromUtf8("Clientes de la campaña"));
    r.Campos[1] = "1,Clientes,Empresa,";
    for (int i = 0; i < gestores.size(); ++i) r.Gestores[i] = gestores[i];
    r.Autor = "Ana";
    r.IdInforme = "14122025010203101010";
    return r;
  }
  // Writes directly to the given file name, without GuardarInformeActual, so a test can choose the
  // name and the case of its extension.
  void guardar(const QString& fichero, RegInforme r) {
    reports::EscribirInforme("C:\\db\\Reports\\" + fichero, r);
  }
  testsupport::TestDir dir;
  ui::testing::TestDriver driver;
};

TEST_F(DefinicionesTest, UnaDefinicionSeLeeComoSeEscribio) {
  RegInforme r = definicion(QString::fromUtf8("Campaña de otoño"), {"Ana", "Luis"});
  r.Filtros[1] = "0,IncidenciasTel,Fecha,";
  r.Version = 7;
  reports::EscribirInforme("C:\\db\\Reports\\a.Vrp", r);
  RegInforme leido;
  ASSERT_EQ(reports::LeerInforme("C:\\db\\Reports\\a.Vrp", leido), Lectura::Entera);
  EXPECT_EQ(leido.Nombre, QString::fromUtf8("Campaña de otoño"));
  EXPECT_EQ(leido.Descripcion.toString(), QString::fromUtf8("Clientes de la campaña"));
  EXPECT_EQ(leido.Filtros, r.Filtros);
  EXPECT_EQ(leido.Campos, r.Campos);
  EXPECT_EQ(leido.Gestores, r.Gestores);
  EXPECT_EQ(leido.Version, 7);
  EXPECT_EQ(leido.IdInforme, r.IdInforme);
  // Windows-1252 on disk, the description as a text variant (type 8).
  const QByteArray bytes = dir.read("db/Reports/a.Vrp");
  // The literal is split after \xf1 because a hex escape takes every hex digit that follows, and
  // the "a" would become part of it. The "o" in the second word is no hex digit and needs no
  // split.
  EXPECT_TRUE(bytes.contains(QByteArray("Campa\xf1" "a de oto\xf1o")));
  // The name has 16 characters, one byte each in this encoding, after two leading bytes. The type
  // of the description therefore starts at byte 18, low byte first.
  EXPECT_EQ(bytes.mid(2 + 16, 2), QByteArray("\x08\x00", 2));
}

TEST_F(DefinicionesTest, UnFicheroDanadoSeRechaza) {
  RegInforme r = definicion("Bueno");
  reports::EscribirInforme("C:\\db\\Reports\\a.Vrp", r);
  const QByteArray entero = dir.read("db/Reports/a.Vrp");
  RegInforme largo = r;
  // The descriptor comes to 11 + 300 + 1 = 312 characters. It is encoded directly with
  // encodeRecord, so the refusal has to come from the reading side.
  largo.Campos[2] = "1,Clientes," + QString(300, 'x') + ",";
  struct Caso {
    const char* nombre;
    QByteArray bytes;
  };
  // A record must account for the whole file: five bytes fewer and six bytes more are both damage,
  // not a shorter or longer definition.
  const QList<Caso> casos = {
      {"cortado", entero.left(entero.size() - 5)},
      {"con bytes de mas", entero + "basura"},
      {"demasiado largo", QByteArray(4 * 1024 * 1024, 'x')},
      {"descriptor de mas de 255", files::encodeRecord(largo)},
  };
  for (const Caso& caso : casos) {
    SCOPED_TRACE(caso.nombre);
    dir.write("db/Reports/b.Vrp", caso.bytes);
    RegInforme leido;
    EXPECT_EQ(reports::LeerInforme("C:\\db\\Reports\\b.Vrp", leido), Lectura::Danada);
  }
}

TEST_F(DefinicionesTest, LosNombresNuevosNuncaReemplazanUnaDefinicion) {
  const base::Date cuando = base::Date::fromParts(2025, 12, 14, 9, 5, 7);  // a Sunday
  QStringList nombres;
  for (int i = 0; i < 3; ++i) {
    // All three names are asked for the same second, so each has to avoid the files already there.
    // That is why the definition is saved before the next name is requested.
    nombres << reports::NuevoNombreInforme("C:\\db\\Reports", cuando);
    guardar(testsupport::lastEntry(nombres), definicion("x"));
  }
  // The first choice is day, month, year and time. If taken, the weekday with day, month and time
  // is tried, and after that the first form with "-2".
  EXPECT_EQ(nombres, QStringList({"14122025090507.Vrp", QString::fromUtf8("domingo1412090507.Vrp"), "14122025090507-2.Vrp"}));
}

TEST_F(DefinicionesTest, UnIdentificadorNuevoTieneVeinteCifras) {
  // Eight digits, three pairs and six more digits make the twenty.
  static const QRegularExpression forma("^[0-9]{8}([0-9]{2}){3}[0-9]{6}$");
  // Repeated because a single identifier would seldom show a pair outside its range of 00 to 98.
  for (int i = 0; i < 50; ++i) {
    const QString id = reports::NuevoIdInforme();
    ASSERT_TRUE(forma.match(id).hasMatch()) << id.toStdString();
    for (int p = 8; p < 14; p += 2) EXPECT_LE(id.mid(p, 2).toInt(), 98);
  }
}

// Managers are matched with exact case, so "ana" does not open a report to Ana, while the
// extension is accepted in any case. A definition without managers is hidden from her, but the
// .rpt file is listed. The damaged file is reported apart and never as an entry.
TEST_F(DefinicionesTest, ElCatalogoOfreceLoQueElGestorPuedeUsar) {
  guardar("a.Vrp", definicion("De Ana", {"Ana"}));
  guardar("b.VRP", definicion("De nadie"));
  guardar("c.vrp", definicion("De ana minúscula", {"ana"}));
  dir.write("db/Reports/roto.Vrp", "xx");
  dir.write("db/RptEsp/Ventas.rpt", "rpt");
  e().Gestor_Actual = "Ana";
  QStringList danados;
  QStringList vistos;
  for (const auto& entrada : reports::ListarInformes(&danados)) vistos << entrada.nombre + "|" + entrada.fichero;
  EXPECT_EQ(vistos, QStringList({"De Ana|a.Vrp", "Ventas.rpt|Ventas.rpt"}));
  EXPECT_EQ(danados, QStringList({"roto.Vrp"}));
  e().EsUn_Admin = true;
  // An administrator sees the three readable definitions and the .rpt; the damaged file still does
  // not count.
  EXPECT_EQ(reports::ListarInformes().size(), 4);
}

TEST_F(DefinicionesTest, LosFicherosDelMotorAnteriorSeListanSinDefiniciones) {
  dir.write("db/RptEsp/Ventas.rpt", "rpt");
  const auto lista = reports::ListarInformes();
  ASSERT_EQ(lista.size(), 1);
  EXPECT_TRUE(lista[0].rpt);
}

TEST_F(DefinicionesTest, UnGuardadoFallidoDejaElFicheroAnterior) {
  e().InformeActual = definicion("Primera");
  ASSERT_TRUE(reports::GuardarInformeActual());
  const QString fichero = e().FicheroInforme;
  const QByteArray antes = dir.read("db/Reports/" + fichero);
  // The read-only attribute is what makes the second save fail.
  files::setAttributes("C:\\db\\Reports\\" + fichero, files::ReadOnly);
  e().InformeActual.Nombre = "Segunda";
  // The answer is queued before the save, since the notice appears during the call.
  driver.answer(ui::vbOK);
  EXPECT_FALSE(reports::GuardarInformeActual());
  EXPECT_EQ(driver.prompts(), QStringList({"Algo impide cambiar el reporte, intentelo mas tarde"}));
  // Comparing the bytes shows that the failed save neither emptied nor partly rewrote the earlier
  // definition.
  EXPECT_EQ(dir.read("db/Reports/" + fichero), antes);
}

TEST_F(DefinicionesTest, LosValoresGuardadosValenParaSuVersion) {
  e().Gestor_Actual = "Ana";
  e().InformeActual = definicion("Con valores");
  ASSERT_TRUE(reports::GuardarInformeActual());
  e().PreferenciasInforme = reports::PreferenciasVacias();
  e().PreferenciasInforme.Valores[1] = "abc|=|";
  ASSERT_TRUE(reports::GuardarPreferenciasInforme());
  EXPECT_TRUE(dir.exists("prog/Prefreps/Ana/" + reports::NombrePreferencias(e().FicheroInforme)));

  // Both the values and their file name are cleared, so what is loaded next can only come from the
  // disk.
  e().PreferenciasInforme = reports::PreferenciasVacias();
  e().FicheroPreferencias.clear();
  ASSERT_TRUE(reports::CargarPreferenciasInforme());
  EXPECT_EQ(e().PreferenciasInforme.Valores[1], "abc|=|");

  e().InformeActual.Version += 1;  // the definition was edited
  // Saved values belong to one version of the definition, as an edit may move the filters to other
  // slots. On a mismatch the load returns false and leaves empty preferences, not the old values.
  EXPECT_FALSE(reports::CargarPreferenciasInforme());
  EXPECT_EQ(e().PreferenciasInforme.Valores[1], "255");
  EXPECT_EQ(e().PreferenciasInforme.Version, 255);
}

// Used as a path, this name would turn C:\prog\Prefreps\..\..\db into C:\db, outside the
// preferences folder.
TEST_F(DefinicionesTest, ElNombreDelGestorEsUnaSolaCarpeta) {
  e().Gestor_Actual = "..\\..\\db";
  e().InformeActual = definicion("x");
  ASSERT_TRUE(reports::GuardarInformeActual());
  e().PreferenciasInforme = reports::PreferenciasVacias();
  ASSERT_TRUE(reports::GuardarPreferenciasInforme());
  EXPECT_TRUE(reports::CarpetaPrefreps().startsWith("C:\\prog\\Prefreps\\"));
  // The prefix check alone would also accept a path that still contains "..", so this one looks at
  // where the file would really have landed.
  EXPECT_EQ(files::list("C:\\db\\*.vpr").size(), 0);
}

}  // namespace
