// An integrity check killed at any of its commits: the mark it leaves, what
// the next start says, and the check finished to the tables a run that was
// never killed leaves.
#include "tests/schema/pasos_prueba.h"

#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/impl.h"
#include "schema/cutcheck.h"
#include "foundation/bloqueo.h"
#include "tests/support/avisos.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"

#include <sqlite3.h>

#include <QDir>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <optional>
#include <csignal>
#include <utility>
#include <unistd.h>

namespace {

using pruebas::PasosPrueba;

// In the child: every connection it opens kills the process as the engine is
// about to make its n-th commit (counted over the whole process), so that
// the commits before it are on disk and that one and those after are not.
int g_corte = 0;
int g_commits = 0;

int matarAlCommit(void*) {
  if (++g_commits == g_corte) ::kill(::getpid(), SIGKILL);
  return 0;
}

int ganchoDeConexion(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, matarAlCommit, nullptr);
  return SQLITE_OK;
}

class CutCheckTest : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    baseEstandar();
    // A firm with quoted and barred client keys (their access rows named
    // alike), and clients without any access row.
    for (const char* c : {"'O''Brien', 'CENTRAL'", "'Pe|a', 'Sur|Este'", "'Limpia', 'Y'", "'D''Angelo', 'CENTRAL'",
                          "'Sin|Fila', 'X'", "'Nueva', 'Z'"})
      ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (%1);").arg(QLatin1String(c)));
    for (const char* a : {"'O''Brien', 'CENTRAL', 'Ana'", "'Pe|a', 'Sur|Este', 'Luis'", "'Limpia', 'Y', 'Eva'"})
      ejecutar(QStringLiteral("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES (%1);").arg(QLatin1String(a)));
    ejecutar(QStringLiteral("INSERT INTO NotaAgenda (Empresa, Delegacion, Info) VALUES ('O''Brien', 'CENTRAL', 'a|b');"));
    base().Close();
    inicial = dir.read("db/Clientes.mdb");
  }

  void restaurar() {
    if (base().isOpen()) base().Close();
    dir.write("db/Clientes.mdb", inicial);
    QFile::remove(dir.host("db/Clientes.mdb-journal"));
    QFile::remove(dir.host("db/Clientes.mdb.revision"));
  }

  // Every table with its rows, each table's rows sorted: what a check leaves.
  QStringList tablas() {
    if (!base().isOpen()) estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    QStringList nombres;
    const db::TableDefs defs = base().TableDefs();
    for (int i = 0; i < defs.Count(); ++i) nombres << defs[i].Name();
    nombres.sort(Qt::CaseInsensitive);
    QStringList out;
    for (const QString& t : nombres) {
      QStringList f = filas(QStringLiteral("SELECT * FROM [%1];").arg(t));
      f.sort();
      out << t + QStringLiteral(": ") + f.join(QStringLiteral(" / "));
    }
    return out;
  }

  // Clients no access row names (hidden from the managers who see only their own).
  int sinFilaDeAccesos() {
    if (!base().isOpen()) estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    return columna(QStringLiteral("SELECT count(*) AS n FROM Clientes c WHERE NOT EXISTS (SELECT * FROM SecSeg s "
                                  "WHERE s.Empresa = c.Empresa AND s.Delegacion = c.Delegacion);"),
                   QStringLiteral("n"))
        .value(0)
        .toInt();
  }

  QByteArray inicial;
};

TEST_F(CutCheckTest, ACheckKilledAtAnyCommitIsToldAndFinishedAtTheNextStart) {
  restaurar();
  ASSERT_TRUE(correr(3));
  EXPECT_FALSE(dir.exists("db/Clientes.mdb.revision")) << "a check that ends leaves no mark";
  const QStringList entero = tablas();
  ASSERT_TRUE(entero.join(QLatin1Char('\n')).contains(QStringLiteral("O`Brien|CENTRAL|Ana")));

  EXPECT_EQ(sinFilaDeAccesos(), 0);
  int cortes = 0, sinAcceso = 0;
  for (int corte = 1;; ++corte) {
    SCOPED_TRACE("killed at commit " + std::to_string(corte));
    ASSERT_LT(corte, 5000) << "the check never ended";
    restaurar();
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      g_corte = corte;
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchoDeConexion));
      return correr(3) ? 0 : 1;
    });
    const int fin = hijo.terminar();
    if (fin == 0) break;  // this cut came after the last commit
    ASSERT_EQ(fin, -1) << "the child must die at its commit";
    ++cortes;
    if (sinFilaDeAccesos() > 0) ++sinAcceso;

    // The next start: the mark is there, said once, and the check run again.
    ASSERT_TRUE(schema::unfinishedCheck().has_value());
    driver.clearShown();
    driver.answer(ui::vbOK);
    int revisiones = 0;
    EXPECT_TRUE(schema::finishCutCheck([&] {
      ++revisiones;
      correr(3);
    }));
    EXPECT_EQ(revisiones, 1);
    ASSERT_EQ(driver.prompts().size(), 1);
    EXPECT_TRUE(testsupport::primerAviso(driver).startsWith(
        QString::fromUtf8("La última comprobación y reparación de datos no terminó (empezada el ")))
        << testsupport::primerAviso(driver).toStdString();
    EXPECT_FALSE(schema::unfinishedCheck().has_value());
    EXPECT_EQ(tablas(), entero);
    // A start after that has nothing to say.
    EXPECT_FALSE(schema::finishCutCheck([] { ADD_FAILURE() << "run again"; }));
  }
  EXPECT_GT(cortes, 3) << "the check commits more than this";
  // The fixture shows the fault: some cuts leave clients without their row.
  EXPECT_GT(sinAcceso, 0);
}

// A view that runs `alMarcar` at the check's first yield once its mark is
// there (the check's work has begun).
class VistaMarcada : public pruebas::VistaGrabada {
public:
  VistaMarcada(QString marca, std::function<void()> alMarcar) : marca_(std::move(marca)), alMarcar_(std::move(alMarcar)) {}
  void procesarEventos() override {
    ++eventos;
    if (alMarcar_ && QFileInfo::exists(marca_)) std::exchange(alMarcar_, nullptr)();
  }
  // The orphan list as the window would offer it; alListar runs once, as
  // the first orphan table is listed.
  void reiniciarHuerfanas() override { ofrecidas = 0; }
  void agregarHuerfana(const QString&, const QString&) override {
    ++ofrecidas;
    ++listadas;
    if (alListar) std::exchange(alListar, nullptr)();
  }
  std::function<void()> alListar;
  int ofrecidas = 0;  // rows the list shows now
  int listadas = 0;   // over the whole run

private:
  QString marca_;
  std::function<void()> alMarcar_;
};

// Takes what room is left on the disk of folder.
void llenar(const QString& folder) {
  QFile f(folder + QStringLiteral("/.resto"));
  if (!f.open(QIODevice::WriteOnly)) return;
  const QByteArray pagina(4096, 'x');
  while (f.write(pagina) == pagina.size() && f.flush()) {
  }
}

// A check another workstation still runs is no cut check: a start says it is
// running and runs nothing, and a check started here does not start beside
// it. Killed, the same check is a cut one: said, with "Se termina ahora", and
// finished.
TEST_F(CutCheckTest, ACheckStillRunningElsewhereIsToldApartFromACutOne) {
  restaurar();
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& p) {
    VistaMarcada parada(dir.host("db/Clientes.mdb.revision"), [&] { p.listo(); });
    schema::Trabajo t{parada, 3};
    schema::CheckDB(t);
    return 0;
  });
  ASSERT_TRUE(otro.esperar()) << "the other check never reached its first yield";
  const auto enCurso = schema::unfinishedCheck();
  ASSERT_TRUE(enCurso.has_value());
  EXPECT_TRUE(enCurso->running);
  driver.answer(ui::vbOK);
  EXPECT_FALSE(schema::finishCutCheck([] { ADD_FAILURE() << "run beside the running one"; }));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_EQ(driver.prompts()[0], schema::runningCheckNotice(*enCurso));
  EXPECT_TRUE(driver.prompts()[0].contains("sigue en curso")) << driver.prompts()[0].toStdString();
  EXPECT_FALSE(driver.prompts()[0].contains(QString::fromUtf8("no terminó")));
  // Nor does a check of this workstation start beside it.
  driver.clearShown();
  driver.answer(ui::vbOK);
  EXPECT_FALSE(correr(3));
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].startsWith("No se comprueban ni reparan los datos")) << driver.prompts()[0].toStdString();
  EXPECT_TRUE(driver.prompts()[0].contains("sigue en curso")) << driver.prompts()[0].toStdString();
  ASSERT_TRUE(dir.exists("db/Clientes.mdb.revision"));

  // The other workstation dies inside its check: the mark is held by nobody.
  otro.matar();
  const auto cortada = schema::unfinishedCheck();
  ASSERT_TRUE(cortada.has_value());
  EXPECT_FALSE(cortada->running);
  driver.clearShown();
  driver.answer(ui::vbOK);
  int revisiones = 0;
  EXPECT_TRUE(schema::finishCutCheck([&] {
    ++revisiones;
    EXPECT_TRUE(correr(3));
  }));
  EXPECT_EQ(revisiones, 1);
  ASSERT_EQ(driver.prompts().size(), 1);
  EXPECT_TRUE(driver.prompts()[0].endsWith("Se termina ahora.")) << driver.prompts()[0].toStdString();
  EXPECT_FALSE(schema::unfinishedCheck().has_value());
  // The start gave the maintenance lock back.
  EXPECT_FALSE(dir.exists("db/Bloqueo.bin"));
}

// "Se termina ahora" only when it does: another workstation's maintenance
// lock leaves the cut check, and its mark, for a later start.
TEST_F(CutCheckTest, ACutCheckIsFinishedNowOnlyWhenTheMaintenanceLockCanBeTaken) {
  restaurar();
  dir.write("db/Clientes.mdb.revision", "inicio=16/12/2026 10:05\nequipo=PUESTO2\n");
  testsupport::OtroPuesto mantenimiento([&](testsupport::OtroPuesto& p) {
    if (!foundation::BloqueoMantenimiento(true)) return 1;
    p.listo();
    return 0;
  });
  ASSERT_TRUE(mantenimiento.esperar()) << "the other workstation never took the lock";
  driver.answer(ui::vbOK);  // who holds the lock
  driver.answer(ui::vbOK);  // the cut check
  EXPECT_FALSE(schema::finishCutCheck([] { ADD_FAILURE() << "run while another workstation holds the lock"; }));
  ASSERT_EQ(driver.prompts().size(), 2);
  EXPECT_TRUE(driver.prompts()[1].startsWith(QString::fromUtf8("La última comprobación y reparación de datos no terminó")));
  EXPECT_FALSE(driver.prompts()[1].contains("Se termina ahora")) << driver.prompts()[1].toStdString();
  EXPECT_TRUE(driver.prompts()[1].contains(QString::fromUtf8("se termina en el próximo inicio")));
  EXPECT_TRUE(dir.exists("db/Clientes.mdb.revision"));
  mantenimiento.seguir();
  EXPECT_EQ(mantenimiento.terminar(), 0);
}

// In the child: every connection it opens turns the database folder
// read-only as the check changes its 501st row (any table), so that its
// first batch of 500 is on disk and the one in progress cannot end.
QString g_carpetaSoloLectura;
int g_filasCambiadas = 0;
testsupport::FullDisk g_comoSoloLectura = testsupport::FullDisk::Failed;

void soloLecturaTrasElPrimerLote(void*, int, const char*, const char*, sqlite3_int64) {
  if (++g_filasCambiadas == 501) g_comoSoloLectura = testsupport::makeReadOnlyNow(g_carpetaSoloLectura);
}

int ganchoDeFilas(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_update_hook(db, soloLecturaTrasElPrimerLote, nullptr);
  return SQLITE_OK;
}

// The mark tells the truth: a check that cannot write it does not start, and
// one whose repairs did not all reach the file keeps it, stops at the first
// write refused for where the data lie and says so when it ends. Each runs
// in a second process on a disk of its own: full, read-only from the start,
// made read-only after the check's first batch or once it listed an orphan
// table, or with a third workstation holding the database's write lock past
// the timeout. None ends as a check that ran: its caller goes on as after a
// failure, and no orphan table is offered for deletion.
TEST_F(CutCheckTest, TheMarkIsWrittenBeforeTheFirstChangeAndGoesOnlyWhenEveryStepFinished) {
  enum class Fallo { SoloLectura, Lleno, SoloLecturaTrasUnLote, SoloLecturaTrasHuerfanas, Bloqueo, Lector };
  struct Caso {
    const char* nombre;
    Fallo fallo;
    const char* dicho;  // the start of what the check says
    const char* causa;  // what it names after it ("" nothing more)
    bool marca;         // the mark is left
  };
  const QString carpeta = dir.host("db");
  const QString soloLectura =
      QString::fromUtf8("No se puede actualizar: la carpeta de la base de datos '%1' es de sólo lectura.")
          .arg(QDir::toNativeSeparators(carpeta));
  const QString noTerminada = QString::fromUtf8("La comprobación y reparación de datos no ha terminado: ");
  const Caso casos[] = {
      {"read-only folder", Fallo::SoloLectura, "No se comprueban ni reparan los datos: no se pudo escribir", "",
       false},
      {"full disk", Fallo::Lleno, "La comprobación y reparación de datos no ha terminado", "", true},
      {"folder made read-only after the first batch", Fallo::SoloLecturaTrasUnLote,
       "La comprobación y reparación de datos no ha terminado", "read-only", true},
      {"folder made read-only once an orphan table is listed", Fallo::SoloLecturaTrasHuerfanas,
       "La comprobación y reparación de datos no ha terminado", "read-only", true},
      {"write lock held past the timeout", Fallo::Bloqueo, "La comprobación y reparación de datos no ha terminado",
       "lock", true},
      {"reader's lock held past the timeout", Fallo::Lector, "La comprobación y reparación de datos no ha terminado",
       "lock", true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    restaurar();
    const bool trasHuerfanas = c.fallo == Fallo::SoloLecturaTrasHuerfanas;
    if (c.fallo == Fallo::SoloLecturaTrasUnLote || trasHuerfanas) {
      // Clients enough for batches: each needs its key cleaned and an
      // access row.
      estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
      db::TransactionGuard g(base());
      for (int i = 0; i < 1200; ++i)
        ejecutar(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion) VALUES (?, 'CENTRAL');"),
                 {base::Variant(QStringLiteral("Cliente'%1").arg(i))});
      // A table nothing uses, which the check lists for deletion.
      g.commit();
      if (trasHuerfanas) {
        db::TableDef td = base().CreateTableDef(QStringLiteral("Huerfana"));
        td.Fields().Append(td.CreateField(QStringLiteral("Dato"), db::dbText));
        base().TableDefs().Append(td);
      }
      base().Close();
    }
    testsupport::FullDisk como = testsupport::FullDisk::Failed;
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      std::optional<testsupport::OtroPuesto> cerrojo;
      std::function<void()> alMarcar;
      switch (c.fallo) {
        case Fallo::SoloLectura:
        case Fallo::Lleno:
          como = testsupport::makeSmallDisk(carpeta, c.fallo == Fallo::Lleno ? testsupport::DiskState::Full
                                                                               : testsupport::DiskState::ReadOnly,
                                            64 * 1024);
          if (como == testsupport::FullDisk::Failed) return 2;
          // The disk fills once the mark is written, before the repairs.
          alMarcar = [&] { llenar(carpeta); };
          break;
        case Fallo::SoloLecturaTrasUnLote:
          g_carpetaSoloLectura = carpeta;
          sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchoDeFilas));
          break;
        case Fallo::SoloLecturaTrasHuerfanas:
          // Made read-only by the view as the orphans are listed, below.
          break;
        case Fallo::Bloqueo:
        case Fallo::Lector:
          // Once the check has its database open, a third workstation takes
          // the write lock, or reads inside a transaction, and keeps it
          // until this one ends; the check waits a second for each
          // statement. A reader lets the check write and holds back its
          // first commit.
          alMarcar = [&] {
            base().setQueryTimeout(1);
            cerrojo.emplace([&](testsupport::OtroPuesto& p) {
              if (c.fallo == Fallo::Lector) {
                // One read of the file, its rows read, held open.
                db::Database otra = db::OpenDatabase(estado->RutaBase, true);
                db::ReadGuard lectura(otra);
                otra.ReadRows(QStringLiteral("SELECT count(*) FROM Clientes;"), {},
                              [](const std::vector<base::Variant>&) { return false; });
                p.listo();
                return 0;
              }
              sqlite3* h = nullptr;
              if (sqlite3_open_v2(QFile::encodeName(dir.host("db/Clientes.mdb")).constData(), &h,
                                  SQLITE_OPEN_READWRITE, nullptr) != SQLITE_OK ||
                  sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
                return 1;
              p.listo();
              return 0;
            });
            cerrojo->esperar();
          };
          break;
      }
      driver.clearShown();
      driver.answer(ui::vbOK);
      VistaMarcada vista(dir.host("db/Clientes.mdb.revision"), alMarcar);
      // The folder is made read-only by the window's thread, under the
      // steps running on a thread of their own: their mounts are one.
      if (trasHuerfanas) {
        testsupport::ownMounts();
        vista.alListar = [&] { como = testsupport::makeReadOnlyNow(carpeta); };
      }
      schema::Trabajo t{vista, 3};
      const quint64 antes = db::storageFaultCount();
      schema::CheckDB(t);
      if (c.fallo == Fallo::SoloLecturaTrasUnLote) como = g_comoSoloLectura;
      if ((c.fallo == Fallo::SoloLecturaTrasUnLote || trasHuerfanas) && como == testsupport::FullDisk::Failed) return 2;
      if (trasHuerfanas && vista.listadas == 0) return 11;
      const bool corrido = !t.fallido;
      const QString dicho = driver.prompts().join("|");
      std::fprintf(stderr, "said: %s (%llu refusals)\n", qPrintable(dicho),
                   (unsigned long long)(db::storageFaultCount() - antes));
      if (driver.prompts().size() != 1 || !dicho.startsWith(QString::fromUtf8(c.dicho))) return 3;
      if (corrido) return 4;
      if (vista.ofrecidas != 0 || !vista.tagAplicar().isEmpty()) return 10;
      if (QFileInfo::exists(dir.host("db/Clientes.mdb.revision")) != c.marca) return 5;
      // What was kept, and what is left for the next start.
      if (c.marca && !dicho.endsWith(QString::fromUtf8("Lo reparado hasta ahora queda guardado; el resto no se ha "
                                                       "cambiado.\rSe termina en el próximo inicio.")))
        return 6;
      const QString causa = QString::fromLatin1(c.causa);
      // Named: the folder and why, or the lock; not the engine's "disk error".
      if (causa == "read-only" && !dicho.startsWith(noTerminada + soloLectura)) return 7;
      // The lock: what holds the database, and for how long it was waited for.
      if (causa == "lock" && ((!dicho.startsWith(noTerminada + base::errorDescription(3218)) &&
                               !dicho.startsWith(noTerminada + base::errorDescription(3211))) ||
                              !dicho.contains(QString::fromUtf8("Otro puesto (u otro programa) tiene la base de "
                                                                "datos en uso desde hace más de 1 segundo."))))
        return 7;
      if (causa != "lock" && dicho.contains(QStringLiteral("Otro puesto"))) return 7;
      // Stopped at its first refusal: the rows after it are not each tried
      // (and, for the lock, each waited for).
      if (!causa.isEmpty() && db::storageFaultCount() - antes > 2) return 8;
      // The connection left open waits for a lock again as it did.
      if (causa == "lock" && (!base().isOpen() || base().QueryTimeout() != 1)) return 9;
      return 0;
    });
    const int rc = hijo.terminar();
    QFile::setPermissions(carpeta, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    if (rc == 2) GTEST_SKIP() << "no small or read-only disk can be had here";
    EXPECT_EQ(rc, 0) << "2 no disk, 3 what was said, 4 answered as run, 5 the mark, 6 the ending, 7 the cause, "
                        "8 refused again after the first, 9 the wait not given back, 10 orphans offered, "
                        "11 no orphan listed";
    // The next start finishes what the cut check left in the folder every
    // workstation sees (a small disk is the child's alone).
    if (*c.causa && rc == 0) {
      driver.clearShown();
      driver.answer(ui::vbOK);
      EXPECT_TRUE(schema::finishCutCheck([&] { EXPECT_TRUE(correr(3)); }));
      EXPECT_FALSE(schema::unfinishedCheck().has_value());
      EXPECT_EQ(sinFilaDeAccesos(), 0);
    }
  }
}

TEST_F(CutCheckTest, TheNoticeSaysWhenAndWhereItBeganAndAnUnreadableMarkStillCounts) {
  EXPECT_EQ(schema::cutCheckNotice({QStringLiteral("16/12/2026 10:05"), QStringLiteral("PUESTO2")}),
            QString::fromUtf8("La última comprobación y reparación de datos no terminó (empezada el 16/12/2026 "
                              "10:05 en PUESTO2).\rHasta que termine, algunos clientes pueden quedar sin sus filas "
                              "de accesos y no verse en las consultas de los gestores.\rSe termina ahora."));
  dir.write("db/Clientes.mdb.revision", QByteArray());
  const auto r = schema::unfinishedCheck();
  ASSERT_TRUE(r.has_value());
  EXPECT_TRUE(schema::cutCheckNotice(*r).startsWith(QString::fromUtf8("La última comprobación y reparación de "
                                                                            "datos no terminó.\r")));
}

}  // namespace

// The check's steps wait for the disk and for other workstations on a thread
// of their own: while one of its statements waits for the lock another
// workstation took, the window goes on taking its turns, and the wait is told
// to the busy notice on the window's thread. The other workstation lets go at
// the notice, and the check ends as any other does.
TEST_F(CutCheckTest, TheWindowTakesItsTurnsWhileAStepWaitsForAnotherWorkstation) {
  restaurar();
  std::optional<testsupport::OtroPuesto> cerrojo;
  bool tomado = false;
  VistaMarcada vista(dir.host("db/Clientes.mdb.revision"), [&] {
    base().setQueryTimeout(60);
    cerrojo.emplace([&](testsupport::OtroPuesto& p) {
      sqlite3* h = nullptr;
      if (sqlite3_open_v2(QFile::encodeName(dir.host("db/Clientes.mdb")).constData(), &h, SQLITE_OPEN_READWRITE,
                          nullptr) != SQLITE_OK ||
          sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
        return 1;
      p.listo();
      return 0;
    });
    tomado = cerrojo->esperar();
  });
  // The window's clock: when it last ticked.
  QElapsedTimer reloj;
  reloj.start();
  qint64 ultimoTic = 0;
  QTimer tic;
  QObject::connect(&tic, &QTimer::timeout, [&] { ultimoTic = reloj.elapsed(); });
  tic.start(10);
  int avisos = 0;
  qint64 sinTicAlAvisar = -1;
  bool enLaVentana = false;
  const db::BusyNotice antes = db::setBusyNotice([&](int, int) {
    if (avisos++) return;
    sinTicAlAvisar = reloj.elapsed() - ultimoTic;
    enLaVentana = QThread::currentThread() == qApp->thread();
    cerrojo->seguir();
  });
  driver.clearShown();
  schema::Trabajo t{vista, 3};
  schema::CheckDB(t);
  db::setBusyNotice(antes);
  ASSERT_TRUE(tomado) << "the other workstation never took the lock";
  ASSERT_GT(avisos, 0) << "the check never waited for the lock";
  EXPECT_TRUE(enLaVentana) << "the wait was told on the steps' thread";
  // A second of waiting went by before the notice: a window that waited with
  // the statement had not ticked in all of it.
  EXPECT_LT(sinTicAlAvisar, 500) << "the window stopped while the step waited";
  EXPECT_EQ(cerrojo->terminar(), 0);
  EXPECT_FALSE(t.fallido) << driver.prompts().join("|").toStdString();
  EXPECT_FALSE(dir.exists("db/Clientes.mdb.revision")) << "a check that ends leaves no mark";
}

// Another workstation holds the file past the connection's wait while the
// check's steps run beside the window, with a writer's lock (which stops
// the steps' reads too) or a reader's (which stops their writes): the
// window's handlers go on through the door every handler takes (which asks
// the connection's transaction level), the wait is told on the window's
// thread as its seconds pass, and the check stops after one wait of the
// timeout its box names, not after two.
TEST_F(CutCheckTest, ALockHeldPastTheWaitIsSaidAtItsTimeoutWhileTheWindowAnswers) {
  const struct {
    const char* kind;
    const char* take;
  } cases[] = {
      {"writer", "BEGIN EXCLUSIVE"},
      {"reader", "BEGIN; SELECT count(*) FROM sqlite_schema"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    restaurar();
    std::optional<testsupport::OtroPuesto> cerrojo;
    bool tomado = false;
    int manejadores = 0, manejadoresAlTomar = -1, manejadoresAlAvisar = -1;
    VistaMarcada vista(dir.host("db/Clientes.mdb.revision"), [&] {
      base().setQueryTimeout(2);
      const QByteArray sql = c.take;
      cerrojo.emplace([&, sql](testsupport::OtroPuesto& p) {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dir.host("db/Clientes.mdb")).constData(), &h, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK)
          return 1;
        // Taken once the check's own write of the moment is done.
        sqlite3_busy_timeout(h, 60000);
        if (const int rc = sqlite3_exec(h, sql.constData(), nullptr, nullptr, nullptr); rc != SQLITE_OK) return 10 + rc;
        p.listo();
        return 0;
      });
      tomado = cerrojo->esperar();
      manejadoresAlTomar = manejadores;
    });
    // A window's timer: each tick a handler from the event loop.
    QTimer tic;
    QObject::connect(&tic, &QTimer::timeout, [&] { ui::detail::fromEventLoop([&] { ++manejadores; }); });
    tic.start(10);
    QList<int> esperas;
    bool enLaVentana = true;
    const db::BusyNotice antes = db::setBusyNotice([&](int segundos, int) {
      if (esperas.isEmpty()) manejadoresAlAvisar = manejadores;
      esperas << segundos;
      enLaVentana = enLaVentana && QThread::currentThread() == qApp->thread();
    });
    driver.clearShown();
    driver.answer(ui::vbOK);
    schema::Trabajo t{vista, 3};
    schema::CheckDB(t);
    db::setBusyNotice(antes);
    tic.stop();
    ASSERT_TRUE(tomado) << "the other workstation never took the lock: " << cerrojo->terminar();
    EXPECT_EQ(cerrojo->terminar(), 0);
    EXPECT_TRUE(t.fallido);
    EXPECT_TRUE(enLaVentana) << "the wait was told on the steps' thread";
    // Told after its first second, and never a second wait begun after it.
    EXPECT_EQ(esperas, QList<int>{1}) << "one wait told on the window, after its first second";
    EXPECT_GT(manejadoresAlAvisar, manejadoresAlTomar) << "no handler ran in the first second of the wait";
    ASSERT_EQ(driver.prompts().size(), 1) << driver.prompts().join("|").toStdString();
    EXPECT_TRUE(driver.prompts()[0].contains(QString::fromUtf8("en uso desde hace más de 2 segundos")))
        << driver.prompts()[0].toStdString();
    EXPECT_TRUE(dir.exists("db/Clientes.mdb.revision")) << "a check that stopped keeps its mark";
  }
}

// The program ended inside one of the window's turns while the steps run on
// their own thread: the steps are told to stop, the end reaches the check's
// caller on the window's thread once they have, and no later step runs.
TEST_F(CutCheckTest, AProgramEndedInATurnStopsTheStepsAndReachesTheCaller) {
  restaurar();
  VistaMarcada vista(dir.host("db/Clientes.mdb.revision"), [] { ui::endProgram(); });
  schema::Trabajo t{vista, 3};
  EXPECT_TRUE(driver.run([&] { schema::CheckDB(t); })) << "the end never reached the caller";
  ASSERT_FALSE(vista.estados.isEmpty());
  for (const char* despues : {"Revisando Inventario de Tablas", "Comprobando integridad de campo de busqueda principal"})
    EXPECT_FALSE(vista.estados.contains(QString::fromUtf8(despues)))
        << despues << " ran after the end: " << vista.estados.join(" | ").toStdString();
  // What the review would have repaired is as it was.
  const QString dejado = tablas().join(QLatin1Char('\n'));
  EXPECT_TRUE(dejado.contains(QStringLiteral("O'Brien|CENTRAL"))) << dejado.toStdString();
  EXPECT_FALSE(dejado.contains(QStringLiteral("O`Brien"))) << "the review ran after the end";
}
