// The job's frame with the real steps, seen through a recording view: the
// status texts, tags and values of every mode, the job lines and their marks,
// which steps work in which mode, the database opened (or made) for them, and
// a build step that fails ending the run as failed.
#include "schema/beside.h"
#include "schema/checkdb.h"
#include "schema/huerfanas.h"

#include "foundation/cambioperfil.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "tests/schema/checkdb_registro.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QThread>
#include <QTimer>

namespace {

using registro::descriptorCampo;

struct PasoEsperado {
  const char* texto;
  bool etiqueta;
  int valor;
};
const PasoEsperado kPasos[] = {
    {"Comprobando Directorios de Plantillas para documentos", false, -1},
    {"Comprobando Inventario de Tablas", true, 0},
    {"Tabla de Gestores", false, 10},
    {"Datos de Productos", false, 20},
    {"Tabla de Alfanumericos", false, 25},
    {"Notas de Agenda", false, 30},
    {"Seguridad de Apartados.", true, 40},
    {"Buscando Tablas huerfanas", true, 50},
    {"Construyendo Tablas nuevas", false, 60},
    {"Revisando Inventario de Tablas", true, 70},
    {"Comprobando integridad de campo de busqueda principal", false, 75},
    {"Guardando nueva relación de parametros Tabla y Perfil", false, 80},
};

const char* const kCaptions[] = {
    "Construir Datos.", "Adaptar datos a nueva configuración.",
    "Adaptar datos a nueva configuración, manteniendo permisos de acceso a apartados."};

// The frame's own calls in a run of modes 0 to 3, in order (yields left out).
QStringList frameEsperado(int modo) {
  QStringList r{"tagAplicar:", "reiniciar"};
  if (modo == 3) r << "marca:Integridad:EnCurso";
  if (modo == 1 || modo == 2) r << "marca:Adaptar:EnCurso";
  if (modo <= 2) r << QString("linea:Adaptar:") + QString::fromUtf8(kCaptions[modo]);
  r << "linea:Integridad:Revisar Integridad de Datos y incoerencias.";
  for (const PasoEsperado& p : kPasos) {
    r << QString("estado:") + QString::fromUtf8(p.texto);
    if (p.etiqueta) r << QString("etiqueta:") + QString::fromUtf8(p.texto);
    if (p.valor >= 0) r << "progreso:" + QString::number(p.valor);
  }
  r << "estado:Completado" << "progreso:100";
  if (modo == 3) r << "marca:Integridad:Terminada";
  if (modo == 1 || modo == 2) r << "marca:Adaptar:Terminada";
  return r;
}

// True when every item of parte appears in todo in the same order.
bool enOrden(const QStringList& parte, const QStringList& todo, QString* falta) {
  int j = 0;
  for (const QString& p : parte) {
    while (j < todo.size() && todo[j] != p) ++j;
    if (j == todo.size()) {
      *falta = p;
      return false;
    }
    ++j;
  }
  return true;
}

class CheckDBFrame : public registro::BaseDePrueba {
protected:
  registro::VistaRegistro vista;

  void SetUp() override {
    BaseDePrueba::SetUp();
    foundation::Perfil& p = estado->Perfil;
    p.DefCampos(0) = descriptorCampo("Clientes", "Empresa");
    p.DefCampos(1) = descriptorCampo("Clientes", "Delegacion");
  }

  bool correr(quint8 modo) {
    schema::Trabajo t{vista, modo};
    schema::CheckDB(t);
    return !t.fallido;
  }
};

class CheckDBPorModo : public CheckDBFrame, public ::testing::WithParamInterface<int> {};

TEST_P(CheckDBPorModo, EveryStepShowsItsTextTagAndValueAndTheRunEndsCompleted) {
  const int modo = GetParam();
  crearBase();
  crearTabla("Olvidada", {"Empresa", "Delegacion", "X"});
  estado->BaseDatos.Close();

  ASSERT_TRUE(correr(quint8(modo)));
  QString falta;
  EXPECT_TRUE(enOrden(frameEsperado(modo), vista.llamadas, &falta)) << falta.toStdString();
  // The lines and marks are the frame's alone.
  QStringList lineas;
  for (const QString& l : frameEsperado(modo))
    if (l.startsWith("linea:") || l.startsWith("marca:")) lineas << l;
  EXPECT_EQ(vista.solo({"linea:", "marca:"}), lineas);
  EXPECT_EQ(vista.estado(), "Completado");
  EXPECT_EQ(vista.progreso(), 100);
  EXPECT_TRUE(estado->BaseDatos.isOpen());

  // The window repaints right after the value 20 of step 4.
  const int veinte = vista.llamadas.indexOf("progreso:20");
  ASSERT_GE(veinte, 0);
  EXPECT_EQ(vista.llamadas.value(veinte + 1), "ceder");

  // Work only in the step's modes: the orphan step lists in 1 to 3, the
  // identifier stamp writes SID in 0 to 2.
  const bool listada = vista.llamadas.contains("huerfana:Olvidada|?");
  EXPECT_EQ(listada, modo >= 1);
  EXPECT_EQ(vista.tagAplicar(), modo >= 1 ? "1" : "");
  EXPECT_EQ(estado->BaseDatos.TableDefs().contains("SID"), modo <= 2);
}

INSTANTIATE_TEST_SUITE_P(Modos, CheckDBPorModo, ::testing::Values(0, 1, 2, 3));

TEST_F(CheckDBFrame, ABuildWithoutADatabaseFileMakesItFirst) {
  ASSERT_FALSE(files::fileExists(kRuta));
  ASSERT_TRUE(correr(0));
  EXPECT_TRUE(files::fileExists(kRuta));
  EXPECT_TRUE(estado->BaseDatos.isOpen());
  EXPECT_FALSE(estado->RsClientes.isOpen());
  // The fixed tables went into the new file.
  for (const char* t : {"Clientes", "InventarioTablas", "StaticoGestores", "NotaAgenda", "SID"})
    EXPECT_TRUE(estado->BaseDatos.TableDefs().contains(t)) << t;
}

TEST_F(CheckDBFrame, ABackupShowsOnlyItsOwnLine) {
  crearBase();
  ASSERT_TRUE(correr(4));
  EXPECT_EQ(vista.solo({"linea:", "marca:"}),
            QStringList({"marca:Copia:EnCurso", "linea:Copia:Realizar Copia de Seguridad antes de aplicar cambios.",
                         "marca:Copia:Terminada"}));
  EXPECT_FALSE(vista.llamadas.contains("estado:Completado"));
  EXPECT_FALSE(vista.llamadas.contains("estado:Tabla de Gestores"));
  EXPECT_EQ(vista.estado(), "Copia de seguridad finalizada.");
  EXPECT_TRUE(estado->BaseDatos.isOpen());
}

// The program's own tables are never offered for deletion: the mark of the
// last profile change lets a change cut short be settled at the next start.
TEST_F(CheckDBFrame, TheProfileChangeMarkIsNoOrphan) {
  crearBase();
  crearTabla("CambioPerfil", {"Marca"});
  crearTabla("Olvidada", {"X"});
  ASSERT_TRUE(correr(3));
  EXPECT_TRUE(vista.llamadas.contains("huerfana:Olvidada|?"));
  for (const QString& l : vista.llamadas) EXPECT_FALSE(l.startsWith("huerfana:CambioPerfil")) << l.toStdString();
  schema::BorrarTablasMarcadas(vista, {"CambioPerfil"});
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("CambioPerfil"));
}

// A workstation whose profile is behind judges by the live file too: a
// table and a field another workstation has just added are neither offered
// nor dropped, while what neither profile names still is.
TEST_F(CheckDBFrame, WhatAnotherWorkstationJustAddedIsNotJudgedUnused) {
  crearBase();
  crearTabla("DeOtroPuesto", {"Empresa", "Delegacion", "X"});
  crearTabla("Olvidada", {"X"});
  db::TableDef clientes = estado->BaseDatos.TableDefs()["Clientes"];
  for (const char* c : {"Nuevo", "Viejo"}) clientes.Fields().Append(clientes.CreateField(c, db::dbText));
  estado->PerfilEnDisco = files::encodeRecord(estado->Perfil);  // what this workstation read
  auto otro = std::make_unique<foundation::Perfil>(estado->Perfil);
  otro->DefCampos(2) = descriptorCampo("Clientes", "Nuevo");
  otro->DefCampos(3) = descriptorCampo("DeOtroPuesto", "X");
  files::writeRecordFile(foundation::RutaPerfilVivo(), *otro);

  ASSERT_TRUE(correr(3));
  EXPECT_TRUE(vista.llamadas.contains("huerfana:Olvidada|?"));
  for (const QString& l : vista.llamadas) EXPECT_FALSE(l.startsWith("huerfana:DeOtroPuesto")) << l.toStdString();
  const db::Fields campos = estado->BaseDatos.TableDefs()["Clientes"].Fields();
  EXPECT_TRUE(campos.contains("Nuevo"));
  EXPECT_FALSE(campos.contains("Viejo")) << "a field neither profile names still goes";
}

TEST_F(CheckDBFrame, EachCallReplacesTheOrphanListOfTheCallBefore) {
  crearBase();
  crearTabla("Olvidada", {"X"});
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(vista.tagAplicar(), "1");
  estado->BaseDatos.TableDefs().Delete("Olvidada");
  vista.llamadas.clear();
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(vista.llamadas.mid(0, 3), QStringList({"ceder", "tagAplicar:", "reiniciar"}));
  EXPECT_TRUE(vista.huerfanas.isEmpty());
  EXPECT_EQ(vista.tagAplicar(), "");
}

TEST_F(CheckDBFrame, ATableTheProfileNeedsButCannotHaveEndsTheRunAsFailed) {
  crearBase();
  // A name no table can have.
  estado->Perfil.DefCampos(2) = descriptorCampo("Mala]Tabla", "Campo", 1, QString(), "1");
  driver.answer(ui::vbOK);  // the step tells the user
  EXPECT_FALSE(correr(1));
  EXPECT_EQ(driver.boxes().size(), 1);
  EXPECT_EQ(vista.estado(), "Construyendo Tablas nuevas");
  EXPECT_EQ(vista.progreso(), 60);
  EXPECT_FALSE(vista.llamadas.contains("estado:Completado"));
  EXPECT_FALSE(vista.llamadas.contains("estado:Revisando Inventario de Tablas"));
  EXPECT_FALSE(vista.llamadas.contains("marca:Adaptar:Terminada"));
  EXPECT_FALSE(estado->BaseDatos.TableDefs().contains("SID"));  // no identifier stamp
}

namespace {

// One sector, "Ventas", whose one tab "Visitas" keeps a date and a text in
// the table of its name.
void sectorDeVisitas(foundation::Perfil& p) {
  p.NumSectores = 1;
  p.DefSectores(0) = "0,1,1,Ventas";
  p.DefApartados(0, 0) = ",1,2,Visitas,Visitas";
  p.TipoColumnas(0, 0, 0) = 0;
  p.NombreColumnas(0, 0, 0) = "Fecha,Fecha";
  p.TipoColumnas(0, 0, 1) = 1;
  p.NombreColumnas(0, 0, 1) = "Concepto,Concepto";
}

}  // namespace

TEST_F(CheckDBFrame, TheCheckMakesTheTabTablesTheProfileNamesAndSaysWhich) {
  crearBase();
  // A profile loaded again names a sector whose table was deleted with it.
  sectorDeVisitas(estado->Perfil);
  driver.answer(ui::vbOK);
  ASSERT_TRUE(correr(3));
  ASSERT_TRUE(estado->BaseDatos.TableDefs().contains("Visitas"));
  db::TableDef t = estado->BaseDatos.TableDefs()["Visitas"];
  EXPECT_TRUE(t.Fields().contains("Fecha") && t.Fields().contains("Concepto"));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("Visitas (Ventas / Visitas)")) << driver.prompts()[0].toStdString();
  // Nothing missing any more: the next check says nothing.
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(driver.prompts().size(), 1);
}

// The window's own timers may use the database's connection while the
// check's steps run beside it (the main window's do): such a use waits for
// the steps' next turn, and one made while a step's box is shown waits for
// nothing; the check and its box end as without them.
TEST_F(CheckDBFrame, TheWindowReadsTheDatabaseWhileTheStepsRunAndShowABox) {
  crearBase();
  sectorDeVisitas(estado->Perfil);
  int lecturas = 0;
  QTimer lector;
  QObject::connect(&lector, &QTimer::timeout, [&] {
    if (!estado->BaseDatos.isOpen()) return;
    estado->BaseDatos.ReadRows(QStringLiteral("SELECT count(*) FROM Clientes"), {},
                               [](const std::vector<base::Variant>&) { return false; });
    ++lecturas;
  });
  lector.start(0);
  driver.answer(ui::vbOK);
  ASSERT_TRUE(correr(3));
  lector.stop();
  EXPECT_GT(lecturas, 0) << "the window's timer never ran during the check";
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].contains("Visitas (Ventas / Visitas)")) << driver.prompts()[0].toStdString();
  EXPECT_TRUE(estado->BaseDatos.TableDefs().contains("Visitas"));
}

// The steps' thread and the window's take turns with the one connection:
// a statement of the steps at their start, after a view call they wait for
// and after a box, and one of the window's inside each call, all run in
// that order. A lend given back or taken again out of turn ends the run
// with the lend's words instead of a hang or a statement beside another.
TEST_F(CheckDBFrame, TheStepsAndTheWindowTakeTurnsWithTheConnection) {
  crearBase();
  struct VistaQueLee : registro::VistaRegistro {
    std::function<void()> alReiniciar;
    void reiniciarHuerfanas() override {
      registro::VistaRegistro::reiniciarHuerfanas();
      alReiniciar();
    }
  } vistaQueLee;
  QStringList hechos;
  const auto leer = [&](const char* cuando) {
    int clientes = -1;
    estado->BaseDatos.ReadRows(QStringLiteral("SELECT count(*) FROM Clientes"), {},
                               [&](const std::vector<base::Variant>& fila) { return clientes = fila[0].toInt(), false; });
    const bool enLaVentana = QThread::currentThread() == qApp->thread();
    hechos << QString::fromUtf8(cuando) + (enLaVentana ? "@ventana" : "@pasos") + (clientes >= 0 ? "" : " sin filas");
  };
  vistaQueLee.alReiniciar = [&] { leer("en la llamada"); };
  driver.answer(ui::vbOK);
  schema::Trabajo t{vistaQueLee, 3};
  std::string fallo;
  try {
    schema::RunStepsBeside(t, [&](schema::Trabajo& pasos) {
      leer("al empezar");
      pasos.vista.reiniciarHuerfanas();
      leer("tras la llamada");
      ui::MsgBox(QStringLiteral("¿Sigue?"));
      leer("tras la caja");
      pasos.vista.reiniciarHuerfanas();
      leer("al final");
      return false;
    });
  } catch (const std::exception& e) {
    fallo = e.what();
  }
  EXPECT_EQ(fallo, "");
  EXPECT_EQ(hechos, (QStringList{"al empezar@pasos", "en la llamada@ventana", "tras la llamada@pasos",
                                 "tras la caja@pasos", "en la llamada@ventana", "al final@pasos"}))
      << hechos.join(" | ").toStdString();
  EXPECT_EQ(driver.prompts(), QStringList{QStringLiteral("¿Sigue?")});
}

// A profile loaded again names fields its tables lack: the check adds them
// with the profile's types and leaves the fields that exist as they are,
// even where the profile would give them another type.
TEST_F(CheckDBFrame, TheCheckAddsOnlyTheMissingFieldsAndSaysWhich) {
  crearBase();
  crearTabla("Visitas", {"Empresa", "Delegacion", "Fecha"});
  estado->BaseDatos.Execute("INSERT INTO Visitas VALUES ('Acme', 'Central', 'el lunes')");
  foundation::Perfil& p = estado->Perfil;
  p.DefCampos(2) = descriptorCampo("Clientes", "Alta", 0);
  p.NumSectores = 1;
  p.DefSectores(0) = "0,1,1,Ventas";
  p.DefApartados(0, 0) = ",1,3,Visitas,Visitas";
  p.TipoColumnas(0, 0, 0) = 0;  // a date column over a Text field
  p.NombreColumnas(0, 0, 0) = "Fecha,Fecha";
  p.TipoColumnas(0, 0, 1) = 5;
  p.NombreColumnas(0, 0, 1) = "Importe,Importe";
  p.TipoColumnas(0, 0, 2) = 2;
  p.NombreColumnas(0, 0, 2) = "Notas,Notas";
  driver.answer(ui::vbOK);
  ASSERT_TRUE(correr(3));
  db::TableDef t = estado->BaseDatos.TableDefs()["Visitas"];
  EXPECT_EQ(t.Fields("Fecha").Type(), db::dbText);
  EXPECT_EQ(t.Fields("Importe").Type(), db::dbCurrency);
  EXPECT_EQ(t.Fields("Notas").Type(), db::dbMemo);
  EXPECT_EQ(estado->BaseDatos.TableDefs()["Clientes"].Fields("Alta").Type(), db::dbDate);
  db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM Visitas", db::dbOpenSnapshot);
  EXPECT_EQ(rs["Fecha"].Value().text(), "el lunes");
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0],
            QString::fromUtf8("Las tablas de la base de datos no tenían estos campos que el perfil nombra; se han "
                              "añadido:\rClientes.Alta\rVisitas.Importe\rVisitas.Notas"));
  // Nothing missing any more: the next check says nothing.
  ASSERT_TRUE(correr(3));
  EXPECT_EQ(driver.prompts().size(), 1);
}

}  // namespace
