// A new entry and the columns its editor does not show: another workstation
// (a process of its own) adds columns to the tab through the column
// designer's accept while the record editor is open here; the entry saved
// afterwards holds in each of them what the accept gave every row there was,
// also when that workstation stopped dead before its new profile took the
// live file's place.
#include "designer/campocolumna.h"
#include "designer/editorescelda.h"
#include "designer/eregistros.h"

#include "foundation/abrirbase.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/windowtable.h"
#include "platform/files/fileops.h"
#include "tests/designer/columnas_otro_puesto.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"
#include "tests/support/parada_prueba.h"

#include <QSet>
#include <gtest/gtest.h>

namespace {

namespace fd = foundation;

using Added = pruebas::ColumnaAnadida;

// The kinds of initial value: a text's default, a number's, a check box's
// mark, a list's default, a date counted from Fecha, a running code.
const Added kAdded[] = {
    {"Motivo", fd::tipo_columna::Texto, ",?,Pendiente", "Pendiente"},
    {"Importe", fd::tipo_columna::Numero, ",0,0,0,,0,2.5", "2.5"},
    {"Visto", fd::tipo_columna::Casilla, "0,1", "1"},
    {"Estado", fd::tipo_columna::Lista, "3,0,2,Abierto,,,EstadoLista-Estado,1,0", "Abierto"},
    {"Vence", fd::tipo_columna::Fecha, "0,0,1,Fecha,0,+3", "01/01/2200"},
    {"Ref", fd::tipo_columna::Numero, "CD,1,0,0,,0,0", "0"},
};

class UnshownColumnsTest : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    fd::AbrirBase(false);
    estado->ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Acme', 'Central')");
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'",
                                                         db::dbOpenDynaset);
    tabla("Visitas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate}, {"Asunto", db::dbText}});
    tabla("EstadoLista", {{"Estado", db::dbText}});
    // The rows there are when the other workstation adds its columns.
    for (const char* asunto : {"Primera", "Segunda"})
      ejecutar("INSERT INTO Visitas VALUES ('Acme', 'Central', #02/01/2026#, ?)", {QString(asunto)});
    fd::Perfil& p = estado->Perfil;
    p.VersionPerfil = 10;
    p.NumSectores = 1;
    p.DefSectores(0) = ",1,1,Ventas";
    p.DefApartados(0, 0) = ",1,2,Visitas,Visitas";
    // The tab as this workstation reads it: a date and a text.
    const struct {
      quint8 tipo;
      const char *nombres, *param;
    } columnas[] = {{fd::tipo_columna::Fecha, "Fecha,Fecha", "0,0,1,,0,+0"}, {fd::tipo_columna::Texto, "Asunto,Asunto", "3,?,?"}};
    for (int c = 0; c < 2; ++c) {
      p.TipoColumnas(0, 0, c) = columnas[c].tipo;
      p.NombreColumnas(0, 0, c) = columnas[c].nombres;
      p.ParamColumnas(0, 0, c) = columnas[c].param;
      p.DefColumnas(0, 0, c) = "1,0,1000";
    }
    ASSERT_TRUE(fd::GuardarPerfil());
  }
  void TearDown() override { fd::windowTable() = {}; }

  static void addColumns(const QList<Added>& columns) { pruebas::anadirColumnas(columns); }

  // Opens a new entry's editor on this workstation, lets `meanwhile` run
  // while it is open, then stores it; answers the stored entry's key.
  qint64 saveNewEntry(const std::function<void()>& meanwhile) {
    qint64 clave = -1;
    driver.onModal<designer::ERegistros>("ERegistros", [&](designer::ERegistros& w) {
      EXPECT_EQ(w.Dat.Rows(), 2) << "the editor shows the tab as it was when it opened";
      meanwhile();
      ASSERT_TRUE(driver.click(w.BAceptar));
      EXPECT_FALSE(w.Loaded()) << testsupport::ultimoAviso(driver).toStdString();
    });
    fd::AperturaRegistro a;
    a.nivel = 2;
    a.guardado = [&](qint64 k) { clave = k; };
    designer::MostrarERegistros(a);
    return clave;
  }
  QString value(const QString& field, const QString& where) {
    const QStringList v = columna("SELECT " + field + " FROM Visitas WHERE " + where, field);
    return v.size() == 1 ? v[0] : QStringLiteral("<%1 rows>").arg(v.size());
  }
};

TEST_F(UnshownColumnsTest, ANewEntryGetsWhatEveryRowGotInAColumnAddedWhileItsEditorWasOpen) {
  const qint64 clave = saveNewEntry([&] {
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      addColumns(QList<Added>(std::begin(kAdded), std::end(kAdded)));
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
  });
  ASSERT_GE(clave, 0);
  const QString nueva = QStringLiteral("rowid = %1").arg(clave);
  const QString vieja = QStringLiteral("Asunto = 'Primera'");
  for (const char* campo : {"Motivo", "Importe", "Visto", "Estado"}) {
    EXPECT_NE(value(campo, vieja), "<null>") << campo;
    EXPECT_EQ(value(campo, nueva), value(campo, vieja)) << campo;
  }
  base::Date fecha, vence;
  ASSERT_TRUE(base::parseDate(value("Fecha", nueva), fecha));
  ASSERT_TRUE(base::parseDate(value("Vence", nueva), vence)) << value("Vence", nueva).toStdString();
  EXPECT_EQ(vence, fecha.addDays(3)) << "counted from the entry's own Fecha";
  // Every row its own code.
  const QStringList codigos = columna("SELECT Ref FROM Visitas", "Ref");
  ASSERT_EQ(codigos.size(), 3);
  EXPECT_FALSE(codigos.contains("<null>")) << codigos.join(' ').toStdString();
  EXPECT_EQ(QSet<QString>(codigos.begin(), codigos.end()).size(), 3) << codigos.join(' ').toStdString();
}

// The other workstation committed the column and stopped before its new
// profile replaced the live file: the tables stand with the side file, and
// so does the save.
TEST_F(UnshownColumnsTest, AColumnWhoseProfileNeverReachedTheLiveFileStillGivesItsValue) {
  const QByteArray vivo = files::readAll(fd::RutaPerfilVivo());
  const qint64 clave = saveNewEntry([&] {
    EXPECT_EQ(testsupport::pararEn(2, [] { addColumns({kAdded[0]}); }), testsupport::kParado);
    EXPECT_EQ(files::readAll(fd::RutaPerfilVivo()), vivo) << "the live file is the old one";
  });
  ASSERT_GE(clave, 0);
  EXPECT_EQ(value("Motivo", QStringLiteral("rowid = %1").arg(clave)), "Pendiente");
}

}  // namespace

namespace {

// What one new row takes in a column nothing else gives a value, by the
// column's type and parameters: the kinds the case above does not add.
TEST(ValorFilaNueva, EachKindOfColumnGivesItsInitialValueOrLeavesTheRowEmpty) {
  const struct {
    quint8 tipo;
    const char* param;
    const char* valor;  // "<null>": Null stored; "<none>": nothing given
  } casos[] = {
      {fd::tipo_columna::Texto, ",?,", "?"},
      {fd::tipo_columna::Memo, ",?,Nota", "Nota"},
      {fd::tipo_columna::Lista, "3,0,2,,,,EstadoLista-Estado,1,0", "?"},
      {fd::tipo_columna::Casilla, "0,0", "0"},
      {fd::tipo_columna::Casilla, "", "<none>"},
      {fd::tipo_columna::Numero, ",0,0,0,,0,", "<none>"},
      {fd::tipo_columna::Numero, ",0,0,0,,0,abc", "<none>"},
      {fd::tipo_columna::Numero, ",0,0,0,,0,-7", "-7"},
      {fd::tipo_columna::Anual, "3,0", "01/01/2200"},
      {fd::tipo_columna::Documentos, "0,1,1,1", "?"},
      {fd::tipo_columna::Fecha, "0,0,1,,0,+0", "01/01/2200"},
      {fd::tipo_columna::Fecha, "0,0,1,Fecha,0,+3", "13/01/2026 10:30:00"},
      {fd::tipo_columna::Fecha, "0,0,1,Vacia,0,+3", "<null>"},
      {7, "", "<none>"},
  };
  const auto fila = [](const QString& campo) {
    return campo == "Fecha" ? base::Variant(base::Date::fromParts(2026, 1, 10, 10, 30, 0)) : base::Variant::null();
  };
  for (const auto& c : casos) {
    base::Variant v;
    const bool dado = designer::ValorFilaNueva(db::Database(), "Visitas", "Nueva", c.tipo, c.param, fila, v);
    EXPECT_EQ(!dado ? QStringLiteral("<none>") : v.isNull() ? QStringLiteral("<null>") : v.text(), c.valor)
        << int(c.tipo) << " " << c.param;
  }
}

}  // namespace
