// An integrity check killed at any of its commits: the mark it leaves, what
// the next start says, and the check finished to the tables a run that was
// never killed leaves.
#include "tests/schema/pasos_prueba.h"

#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "schema/cutcheck.h"
#include "tests/support/otropuesto.h"
#include "tests/support/avisos.h"

#include <sqlite3.h>

#include <algorithm>
#include <csignal>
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
