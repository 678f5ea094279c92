// The job window driven through the test driver: its layout, the job table
// (which job numbers run which modes), the maintenance lock and the Outlook
// timer around the tick, the orphan list's marks and the apply button, a
// failed build, and whole jobs on a real database.
#include "schema/fdbcheck.h"

#include "foundation/bloqueo.h"
#include "platform/files/fileops.h"
#include "schema/copia.h"
#include "tests/schema/checkdb_registro.h"
#include "tests/support/avisos.h"

#include <QCoreApplication>
#include <QImage>
#include <QHeaderView>
#include <QProcess>
#include <QScrollBar>
#include <QTableWidget>
#include <QWidget>
#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>

namespace {

using registro::descriptorCampo;
using registro::VentanaPrincipalPrueba;

const QString kBloqueo = "C:\\db\\Bloqueo.bin";

// The window with its calls of the job watched: each call records its mode,
// the Tag, whether the lock is held and whether the Outlook timer runs; a
// call may list an orphan table or fail instead of running the engine.
class FDBCheckVigilado : public schema::FDBCheck {
public:
  struct Llamada {
    int modo;
    QString tag;
    bool bloqueo;
    bool outlook;
    QString outlookTag;
  };
  void CheckDB(quint8 modo) override {
    foundation::VentanaPrincipal* vp = foundation::app().VPrincipal;
    llamadas.push_back({modo, Tag(), files::isHeld(kBloqueo), vp && vp->OutlookCheck().Enabled(),
                        vp ? vp->OutlookCheck().Tag() : QString()});
    if (alLlamar) alLlamar();
    // As the engine does: each call starts by clearing the list.
    setTagAplicar(QString());
    reiniciarHuerfanas();
    if (listarEn.contains(modo)) {
      agregarHuerfana("Vieja", "?");
      setTagAplicar("1");
    }
    if (fallarEn.contains(modo)) setFallido();
  }
  QList<int> modos() const {
    QList<int> r;
    for (const Llamada& l : llamadas) r << l.modo;
    return r;
  }
  std::vector<Llamada> llamadas;
  QList<int> listarEn, fallarEn;
  std::function<void()> alLlamar;
};

QImage imagen(const ui::Picture& p) { return p.pixmap().toImage(); }

class FDBCheckVentana : public registro::BaseDePrueba {
protected:
  VentanaPrincipalPrueba principal;

  void SetUp() override {
    BaseDePrueba::SetUp();
    principal.Load();
    principal.OutlookCheck().setEnabled(true);
    principal.OutlookCheck().setTag("1");
    estado->VPrincipal = &principal;
  }
  void TearDown() override { estado->VPrincipal = nullptr; }

  // Loads the window, writes the job and shows it modally. The timer ticks
  // once; when the window stays open, despuesDelTick plays the user (marks)
  // and the button is pressed. Answers whether it closed with the tick.
  template <class W>
  bool trabajo(W& w, const QString& tag, const std::function<void(W&)>& despuesDelTick = {}) {
    bool cerradaTrasTick = false;
    driver.onModal<W>("FDBCheck", [&](W& f) {
      driver.fire(f.Timer1);
      cerradaTrasTick = !f.Loaded();
      if (!f.Loaded()) return;
      if (despuesDelTick) despuesDelTick(f);
      if (f.Loaded()) driver.click(f.BAplicar);
    });
    w.Load();
    w.setTag(tag);
    w.Show(ui::vbModal);
    EXPECT_FALSE(w.Loaded());
    return cerradaTrasTick;
  }
};

TEST_F(FDBCheckVentana, LaidOutFromItsTwipsTable) {
  schema::FDBCheck w;
  EXPECT_EQ(w.Caption(), "Construir Base de Datos");
  EXPECT_EQ(w.BorderStyle(), ui::vbBSNone);
  EXPECT_EQ(w.Width(), 9390);
  EXPECT_EQ(w.Height(), 5160);
  EXPECT_FALSE(w.Timer1.Enabled());
  EXPECT_EQ(w.Timer1.Interval(), 200);
  w.Show();
  EXPECT_TRUE(w.Timer1.Enabled());
  EXPECT_EQ(w.G1.imageList(), &w.Ilist1);
  // Pixels are twips / 15.
  EXPECT_EQ(w.BAplicar.widget()->geometry(), QRect(504, 304, 105, 25));
  EXPECT_EQ(w.B1.widget()->geometry(), QRect(8, 280, 601, 17));
  EXPECT_EQ(w.G1.widget()->geometry(), QRect(264, 104, 345, 121));
  EXPECT_EQ(w.Tarea1.widget()->geometry(), QRect(288, 32, 332, 29));
  EXPECT_EQ(w.B1.Text(), QString::fromUtf8("Acción"));
  EXPECT_EQ(w.BAplicar.Caption(), "Aplicar y Finalizar");
  EXPECT_FALSE(w.BAplicar.Enabled());
  EXPECT_EQ(w.Label3.Caption(), "Tablas huerfanas encontradas:");
  EXPECT_TRUE(w.Label4.Caption().startsWith("Desmarque todas las tablas que no quiere borrar.Las tablas"));
  for (ui::Label* t : {&w.Tarea0, &w.Tarea1, &w.Tarea2}) {
    EXPECT_FALSE(t->Visible());
    EXPECT_EQ(t->Caption(), "Tipo Tarea");
    EXPECT_EQ(t->ForeColor(), ui::RGB(64, 64, 64));
    EXPECT_EQ(t->FontName(), "Tahoma");
  }
  EXPECT_TRUE(w.Image4.Visible());
  EXPECT_TRUE(w.Image4.picture().isNull());
  EXPECT_FALSE(w.Image3.Visible());
  EXPECT_FALSE(w.Image5.Visible());
  // Delete and keep marks, running and finished marks tell apart.
  ASSERT_GE(w.Ilist1.Count(), 6);
  EXPECT_NE(imagen(w.Ilist1.ListImages(1)), imagen(w.Ilist1.ListImages(2)));
  EXPECT_NE(imagen(w.Ilist1.ListImages(4)), imagen(w.Ilist1.ListImages(6)));
  w.Unload();
}

TEST_F(FDBCheckVentana, TheOrphanGridShowsItsWholeHeadersAndNoScrollBarWhenEmpty) {
  schema::FDBCheck w;
  w.Show();
  w.reiniciarHuerfanas();
  QCoreApplication::processEvents();
  auto* tabla = qobject_cast<QTableWidget*>(w.G1.widget());
  ASSERT_NE(tabla, nullptr);
  QHeaderView* cabecera = tabla->horizontalHeader();
  for (int c = 0; c < cabecera->count(); ++c) EXPECT_GE(cabecera->sectionSize(c), cabecera->sectionSizeHint(c)) << c;
  EXPECT_LE(cabecera->length(), tabla->viewport()->width());
  EXPECT_FALSE(tabla->horizontalScrollBar()->isVisible());
  w.Unload();
}

struct FilaTrabajo {
  const char* tag;
  QList<int> modos;
  QList<QString> tags;  // the Tag each call sees
};
void PrintTo(const FilaTrabajo& f, std::ostream* os) { *os << "job \"" << f.tag << '"'; }

class FDBCheckTabla : public FDBCheckVentana, public ::testing::WithParamInterface<FilaTrabajo> {};

TEST_P(FDBCheckTabla, EachJobRunsItsModesUnderTheLockWithOutlookStoppedAndCloses) {
  const FilaTrabajo& fila = GetParam();
  estado->Preferencias.AcOutlook = 1;
  FDBCheckVigilado w;
  EXPECT_TRUE(trabajo<FDBCheckVigilado>(w, fila.tag));
  EXPECT_EQ(w.modos(), fila.modos);
  QList<QString> tags;
  for (const auto& l : w.llamadas) {
    tags << l.tag;
    EXPECT_TRUE(l.bloqueo);
    EXPECT_FALSE(l.outlook);
    EXPECT_EQ(l.outlookTag, "0");
  }
  EXPECT_EQ(tags, fila.tags);
  EXPECT_FALSE(w.Fallido());
  // Both given back at the end of the tick; Outlook's Tag stays "0".
  EXPECT_FALSE(files::fileExists(kBloqueo));
  EXPECT_TRUE(principal.OutlookCheck().Enabled());
  EXPECT_EQ(principal.OutlookCheck().Tag(), "0");
  EXPECT_EQ(w.B1.Value(), 0);
  EXPECT_FALSE(w.Timer1.Enabled());
}

INSTANTIATE_TEST_SUITE_P(
    Trabajos, FDBCheckTabla,
    ::testing::Values(FilaTrabajo{"0", {0}, {"0"}}, FilaTrabajo{"1", {1}, {"1"}}, FilaTrabajo{"2", {2}, {"2"}},
                      FilaTrabajo{"3", {3}, {"3"}}, FilaTrabajo{"4", {0, 3}, {"4", "4"}},
                      FilaTrabajo{"5", {1, 3}, {"5", "5"}}, FilaTrabajo{"6", {2, 3}, {"6", "6"}},
                      FilaTrabajo{"7", {4}, {"7"}}, FilaTrabajo{"8", {4, 1}, {"8", "1"}},
                      FilaTrabajo{"9", {4, 2}, {"9", "2"}}, FilaTrabajo{"10", {4, 3}, {"10", "3"}},
                      FilaTrabajo{"11", {4, 1}, {"11", "1"}}, FilaTrabajo{"12", {4, 1, 3}, {"12", "5", "5"}},
                      FilaTrabajo{"13", {4, 2, 3}, {"13", "6", "6"}}, FilaTrabajo{"14", {4, 0, 3}, {"14", "4", "4"}},
                      FilaTrabajo{"15", {}, {}}, FilaTrabajo{"nada", {0}, {"nada"}},
                      FilaTrabajo{"13 bis", {4, 2, 3}, {"13 bis", "6", "6"}},
                      // Read as Val reads it; what is no job of the table does nothing.
                      FilaTrabajo{"-1", {}, {}}, FilaTrabajo{"+3", {3}, {"+3"}},
                      FilaTrabajo{"&H0A", {4, 3}, {"&H0A", "3"}}, FilaTrabajo{"3.5", {}, {}}));

TEST_F(FDBCheckVentana, AnEmptyTagStartsNothingAndTheTimerGoesOn) {
  FDBCheckVigilado w;
  driver.onModal<FDBCheckVigilado>("FDBCheck", [&](FDBCheckVigilado& f) {
    driver.advance(1000);  // five ticks
    EXPECT_TRUE(f.Loaded());
    EXPECT_TRUE(f.Timer1.Enabled());
    EXPECT_TRUE(f.llamadas.empty());
    EXPECT_FALSE(files::fileExists(kBloqueo));
    EXPECT_TRUE(principal.OutlookCheck().Enabled());
    EXPECT_EQ(principal.OutlookCheck().Tag(), "1");
    // A job written later starts at the next tick.
    f.setTag("3");
    driver.advance(200);
    EXPECT_FALSE(f.Loaded());
  });
  w.Load();
  w.Show(ui::vbModal);
  EXPECT_EQ(w.modos(), QList<int>({3}));
}

TEST_F(FDBCheckVentana, OutlookStaysOffAfterTheJobWhenThePreferenceIsOff) {
  estado->Preferencias.AcOutlook = 0;
  FDBCheckVigilado w;
  trabajo<FDBCheckVigilado>(w, "3");
  EXPECT_FALSE(principal.OutlookCheck().Enabled());
  EXPECT_EQ(principal.OutlookCheck().Tag(), "0");
}

TEST_F(FDBCheckVentana, WithoutAMainWindowTheJobRunsAllTheSame) {
  estado->VPrincipal = nullptr;
  FDBCheckVigilado w;
  EXPECT_TRUE(trabajo<FDBCheckVigilado>(w, "10"));
  EXPECT_EQ(w.modos(), QList<int>({4, 3}));
}

struct FilaHuerfanas {
  const char* tag;
  QList<int> listarEn;
  QList<int> antesDelBoton;
};
void PrintTo(const FilaHuerfanas& f, std::ostream* os) { *os << "job \"" << f.tag << '"'; }

class FDBCheckEspera : public FDBCheckVentana, public ::testing::WithParamInterface<FilaHuerfanas> {};

TEST_P(FDBCheckEspera, ListedOrphansKeepTheWindowOpenWithoutTheLockUntilTheButton) {
  const FilaHuerfanas& fila = GetParam();
  estado->Preferencias.AcOutlook = 1;
  crearBase();  // the button deletes the listed table, which does not exist
  estado->BaseDatos.Close();
  FDBCheckVigilado w;
  w.listarEn = fila.listarEn;
  const bool cerrada = trabajo<FDBCheckVigilado>(w, fila.tag, [&](FDBCheckVigilado& f) {
    EXPECT_EQ(f.modos(), fila.antesDelBoton);
    EXPECT_TRUE(f.BAplicar.Enabled());
    EXPECT_FALSE(f.CerrarAlTerminar);
    EXPECT_EQ(f.G1.Rows(), 1);
    // While the user decides, the lock is free and Outlook runs again.
    EXPECT_FALSE(files::fileExists(kBloqueo));
    EXPECT_TRUE(principal.OutlookCheck().Enabled());
    f.llamadas.clear();
  });
  EXPECT_FALSE(cerrada);
  // The button ran the integrity check, without lock and with Outlook as
  // the preference left it.
  ASSERT_EQ(w.modos(), QList<int>({3}));
  EXPECT_FALSE(testsupport::entryOf(w.llamadas, 0).bloqueo);
  EXPECT_TRUE(testsupport::entryOf(w.llamadas, 0).outlook);
  // When that check lists tables again the window closes all the same.
  EXPECT_EQ(w.BAplicar.Tag(), fila.listarEn.contains(3) ? "1" : "");
}

INSTANTIATE_TEST_SUITE_P(Listas, FDBCheckEspera,
                         ::testing::Values(FilaHuerfanas{"1", {1}, {1}}, FilaHuerfanas{"2", {2}, {2}},
                                           FilaHuerfanas{"3", {3}, {3}}, FilaHuerfanas{"4", {3}, {0, 3}},
                                           FilaHuerfanas{"5", {1}, {1}}, FilaHuerfanas{"12", {1}, {4, 1}},
                                           FilaHuerfanas{"14", {3}, {4, 0, 3}}));

TEST_F(FDBCheckVentana, AFailedBuildEndsTheJobAsFailedWithoutGoingOn) {
  for (const char* tag : {"4", "5", "6", "13"}) {
    SCOPED_TRACE(tag);
    FDBCheckVigilado w;
    w.fallarEn = {0, 1, 2};
    w.listarEn = {1, 2};  // listed before the build failed: not offered
    EXPECT_TRUE(trabajo<FDBCheckVigilado>(w, tag));
    EXPECT_TRUE(w.Fallido());
    EXPECT_FALSE(w.modos().contains(3));
    EXPECT_FALSE(files::fileExists(kBloqueo));
  }
  // A new job in the same window starts afresh.
  FDBCheckVigilado w;
  w.fallarEn = {0};
  trabajo<FDBCheckVigilado>(w, "0");
  EXPECT_TRUE(w.Fallido());
  trabajo<FDBCheckVigilado>(w, "3");
  EXPECT_FALSE(w.Fallido());
}

TEST_F(FDBCheckVentana, ALockHeldByAnotherWorkstationStopsTheJobBeforeItChangesAnything) {
  files::HeldFile otro;  // another workstation's hold (a second open conflicts as a process would)
  otro.open(kBloqueo);
  FDBCheckVigilado w;
  driver.answer(ui::vbOK);  // who holds it and since when
  EXPECT_TRUE(trabajo<FDBCheckVigilado>(w, "1"));
  EXPECT_TRUE(w.Fallido());
  EXPECT_TRUE(w.modos().isEmpty());
  EXPECT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(files::isHeld(kBloqueo));
}

// ---- Another workstation sees the lock while the job runs.

TEST(FDBCheckOtroPuesto, DISABLED_ArrancaYMiraElBloqueo) {
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
  estado->CarpetaBase = qEnvironmentVariable("VELNARIS_PRUEBA_FDBCHECK");
  driver.answer(ui::vbOK);
  const bool bloqueado = foundation::BloqueoMantenimiento(false);
  std::printf("bloqueado:%d\n", bloqueado ? 1 : 0);
  std::fflush(stdout);
}

TEST_F(FDBCheckVentana, AnotherWorkstationsStartUpFindsTheLockWhileTheJobRuns) {
  FDBCheckVigilado w;
  QByteArray salida;
  w.alLlamar = [&] {
    QProcess otro;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNARIS_PRUEBA_FDBCHECK", "C:\\db\\");
    otro.setProcessEnvironment(env);
    otro.start(QCoreApplication::applicationFilePath(),
               {"--gtest_filter=FDBCheckOtroPuesto.DISABLED_ArrancaYMiraElBloqueo", "--gtest_also_run_disabled_tests"});
    ASSERT_TRUE(otro.waitForFinished(30000));
    salida = otro.readAllStandardOutput();
  };
  trabajo<FDBCheckVigilado>(w, "3");
  EXPECT_TRUE(salida.contains("bloqueado:1")) << salida.toStdString();
  EXPECT_FALSE(files::fileExists(kBloqueo));
}

// ---- Whole jobs on a real database.

class FDBCheckReal : public FDBCheckVentana {
protected:
  void SetUp() override {
    FDBCheckVentana::SetUp();
    foundation::Perfil& p = estado->Perfil;
    p.DefCampos(0) = descriptorCampo("Clientes", "Empresa");
    p.DefCampos(1) = descriptorCampo("Clientes", "Delegacion");
    crearBase();
    crearTabla("vieja", {"Empresa", "Delegacion", "Nota"});
    crearTabla("Sueltas", {"Nota"});
    crearTabla("otra", {"Nota"});
    catalogar("VIEJA", "4", "Antigua");
    estado->BaseDatos.Close();
  }
};

TEST_F(FDBCheckReal, TheUserKeepsSomeOrphansAndTheButtonDeletesOnlyTheMarkedOnes) {
  schema::FDBCheck w;
  const bool cerrada = trabajo<schema::FDBCheck>(w, "3", [&](schema::FDBCheck& f) {
    ASSERT_EQ(f.G1.Columns(), 3);
    EXPECT_EQ(f.G1.ColumnKey(1), "Borrar");
    EXPECT_EQ(f.G1.ColumnHeader(3), "Descripcion");
    ASSERT_EQ(f.G1.Rows(), 3);
    EXPECT_EQ(f.G1.CellText(1, 2), "otra");
    EXPECT_EQ(f.G1.CellText(2, 2), "Sueltas");
    EXPECT_EQ(f.G1.CellText(2, 3), "?");
    EXPECT_EQ(f.G1.CellText(3, 2), "VIEJA");
    EXPECT_EQ(f.G1.CellText(3, 3), "Antigua");
    for (int r = 1; r <= 3; ++r) EXPECT_EQ(f.G1.CellIcon(r, 1), 0);
    EXPECT_TRUE(f.Tarea2.Visible());
    EXPECT_EQ(imagen(f.Image4.picture()), imagen(f.Ilist1.ListImages(4)));

    // A click anywhere on a row toggles it; twice restores the mark.
    driver.clickCell(f.G1, 2, 3);
    EXPECT_EQ(f.G1.CellIcon(2, 1), 1);
    driver.clickCell(f.G1, 2, 2);
    EXPECT_EQ(f.G1.CellIcon(2, 1), 0);
    driver.clickCell(f.G1, 1, 1);  // "otra" stays
    EXPECT_EQ(f.G1.CellIcon(1, 1), 1);
  });
  EXPECT_FALSE(cerrada);
  estado->BaseDatos.TableDefs().Refresh();
  EXPECT_TRUE(tablas().contains("otra"));
  EXPECT_FALSE(tablas().contains("Sueltas"));
  EXPECT_FALSE(tablas().contains("vieja", Qt::CaseInsensitive));
  db::Recordset rs = estado->BaseDatos.OpenRecordset("SELECT * FROM InventarioTablas WHERE NombreTabla = 'vieja';");
  EXPECT_TRUE(rs.EOF());
  rs.Close();
  // The integrity check after the button ran and listed the kept table again.
  EXPECT_EQ(w.B1.Text(), "Completado");
  EXPECT_EQ(w.G1.Rows(), 1);
  EXPECT_FALSE(w.Fallido());
  EXPECT_TRUE(driver.boxes().isEmpty());
}

TEST_F(FDBCheckReal, UnmarkingEveryRowDeletesNothing) {
  schema::FDBCheck w;
  trabajo<schema::FDBCheck>(w, "1", [&](schema::FDBCheck& f) {
    for (int r = 1; r <= f.G1.Rows(); ++r) driver.clickCell(f.G1, r, 2);
  });
  estado->BaseDatos.TableDefs().Refresh();
  EXPECT_TRUE(tablas().contains("otra"));
  EXPECT_TRUE(tablas().contains("Sueltas"));
  EXPECT_TRUE(tablas().contains("vieja"));
}

TEST_F(FDBCheckReal, ABackupJobShowsOnlyItsLineAndTakesTheSet) {
  schema::FDBCheck w;
  EXPECT_TRUE(trabajo<schema::FDBCheck>(w, "7"));
  EXPECT_TRUE(w.Tarea0.Visible());
  EXPECT_FALSE(w.Tarea1.Visible());
  EXPECT_FALSE(w.Tarea2.Visible());
  EXPECT_EQ(w.B1.Text(), "Copia de seguridad finalizada.");
  EXPECT_EQ(w.B1.Value(), 0);
  EXPECT_EQ(imagen(w.Image5.picture()), imagen(w.Ilist1.ListImages(4)));
  EXPECT_EQ(QDir(dir.host("db/CambiosBkup")).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size(), 1);
}

TEST_F(FDBCheckReal, ABuildThatCannotMakeAProfileTableFailsAndSkipsTheCheck) {
  estado->Perfil.DefCampos(2) = descriptorCampo("Mala]Tabla", "Campo", 1, QString(), "1");
  driver.answer(ui::vbOK);
  schema::FDBCheck w;
  EXPECT_TRUE(trabajo<schema::FDBCheck>(w, "4"));
  EXPECT_TRUE(w.Fallido());
  EXPECT_EQ(w.B1.Text(), "Construyendo Tablas nuevas");
  EXPECT_TRUE(w.Image4.picture().isNull());  // the integrity check never ran
  EXPECT_FALSE(files::fileExists(kBloqueo));
}

}  // namespace
