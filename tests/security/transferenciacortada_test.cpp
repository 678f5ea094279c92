// A transfer of thousands of clients killed at any moment: every client is
// wholly moved or wholly not, and the next start finishes what was left and
// says so; a transfer still running elsewhere is left to it.
#include "security/transferencia.h"

#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "tests/security/accesos_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <sqlite3.h>

#include <QFile>
#include <QMap>
#include <QSet>

#include <csignal>
#include <optional>
#include <cstring>
#include <unistd.h>

using accesostest::AccesosPrueba;
using security::PeticionTransferencia;

namespace {

// In the child: the process dies as the engine is about to make its n-th
// commit, or right after its n-th change of a row of SecSeg (the transaction
// then open), counted from when the transfer starts.
enum class Corte { AlCommit, TrasCambio };
Corte g_como = Corte::AlCommit;
int g_en = 0;
int g_cuenta = 0;
bool g_armado = false;

int alCommit(void*) {
  if (g_armado && g_como == Corte::AlCommit && ++g_cuenta == g_en) ::kill(::getpid(), SIGKILL);
  return 0;
}

void trasCambio(void*, int op, const char*, const char* tabla, sqlite3_int64) {
  if (g_armado && g_como == Corte::TrasCambio && op == SQLITE_UPDATE && strcasecmp(tabla, "SecSeg") == 0 &&
      ++g_cuenta == g_en)
    ::kill(::getpid(), SIGKILL);
}

int ganchos(sqlite3* db, char**, const sqlite3_api_routines*) {
  sqlite3_commit_hook(db, alCommit, nullptr);
  sqlite3_update_hook(db, trasCambio, nullptr);
  return SQLITE_OK;
}

constexpr int kClientes = 2000;
constexpr int kLote = 150;

class InterruptedTransfer : public AccesosPrueba {
protected:
  void SetUp() override {
    AccesosPrueba::SetUp();
    sectores({1, 1, 1});
    // Every client's three sectors name Ana; every seventh client has a
    // second access row, which must move with the first.
    db::TransactionGuard t(st->BaseDatos);
    db::PreparedStatement alta(st->BaseDatos, "INSERT INTO SecSeg (Empresa, Delegacion, SGD00, SGD01, SGD02) "
                                              "VALUES (?, 'Central', 'Ana', 'Ana', 'Ana')");
    for (int i = 0; i < kClientes; ++i) {
      const QString empresa = QStringLiteral("Cliente %1").arg(i, 5, 10, QLatin1Char('0'));
      alta.Execute({empresa});
      if (i % 7 == 0) alta.Execute({empresa});
    }
    t.commit();
    st->BaseDatos.Close();
    inicial = dir.read("Veldb/Clientes.mdb");
  }

  void restaurar() {
    if (st->BaseDatos.isOpen()) st->BaseDatos.Close();
    dir.write("Veldb/Clientes.mdb", inicial);
    QFile::remove(dir.host("Veldb/Clientes.mdb-journal"));
    QFile::remove(dir.host("Veldb/Clientes.mdb.traspaso"));
    st->BaseDatos = db::OpenDatabase(st->RutaBase);
  }

  PeticionTransferencia peticion() {
    PeticionTransferencia p;
    p.origen = "Ana";
    p.destino = "Luis";
    p.sectores = {0, 1, 2};
    return p;
  }

  // The child's run, killed where asked; answers its exit code.
  int transferirYMorir(Corte como, int en) {
    st->BaseDatos.Close();
    testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
      g_como = como;
      g_en = en;
      sqlite3_auto_extension(reinterpret_cast<void (*)()>(ganchos));
      st->BaseDatos = db::OpenDatabase(st->RutaBase);
      g_armado = true;
      const security::ResultadoTransferencia r = security::Transferir(peticion(), {}, {kLote});
      return r.detenida.isEmpty() ? 0 : 1;
    });
    const int fin = hijo.terminar();
    st->BaseDatos = db::OpenDatabase(st->RutaBase);
    return fin;
  }

  // Per client, the managers its access rows name in the three sectors.
  QMap<QString, QSet<QString>> gestoresPorCliente() {
    QMap<QString, QSet<QString>> out;
    db::Recordset rs = st->BaseDatos.OpenRecordset("SELECT Empresa, SGD00, SGD01, SGD02 FROM SecSeg", db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext())
      for (int k = 1; k <= 3; ++k) out[rs.Fields(0).Value().text()] << rs.Fields(k).Value().text();
    return out;
  }

  QByteArray inicial;
};

TEST_F(InterruptedTransfer, EveryClientIsWhollyMovedOrNotAndTheNextStartFinishesAndSaysIt) {
  struct Caso {
    const char* donde;
    Corte como;
    int en;
    bool quedaPendiente;  // the kill leaves clients for the next start
  };
  // Commit 1 writes the rows down; every later one is a batch of 150
  // clients (14 batches for 2000). A row change is one sector.
  const Caso casos[] = {
      {"while the rows are written down", Corte::AlCommit, 1, false},
      {"at the first batch's commit", Corte::AlCommit, 2, true},
      {"after some batches", Corte::AlCommit, 6, true},
      {"at the last batch's commit", Corte::AlCommit, 15, true},
      {"between two sectors of the first client", Corte::TrasCambio, 2, true},
      {"between two sectors of a client some batches in", Corte::TrasCambio, 3 * 1000 + 2, true},
      {"between a client's two access rows", Corte::TrasCambio, 3, true},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.donde);
    restaurar();
    ASSERT_EQ(transferirYMorir(c.como, c.en), -1) << "the child must die where it was told";

    int movidos = 0, sinMover = 0;
    for (const auto& [empresa, gestores] : gestoresPorCliente().asKeyValueRange()) {
      ASSERT_EQ(gestores.size(), 1) << empresa.toStdString() << " split between managers";
      (gestores.contains("Luis") ? movidos : sinMover)++;
    }
    EXPECT_EQ(movidos + sinMover, kClientes);
    EXPECT_EQ(movidos % kLote, 0) << "whole batches only";
    db::Recordset n =
        st->BaseDatos.OpenRecordset("SELECT count(*) AS n FROM SecSeg WHERE SGD00 = 'Ana'", db::dbOpenSnapshot);
    const long filasAna = long(n.Fields(0).Value().toDouble());
    n.Close();

    // The next start.
    driver.clearShown();
    if (c.quedaPendiente) driver.answer(ui::vbOK);
    security::FinishCutTransferAtStart();
    if (c.quedaPendiente) {
      ASSERT_EQ(driver.prompts().size(), 1);
      const QString aviso = testsupport::primerAviso(driver);
      EXPECT_TRUE(aviso.startsWith(QString::fromUtf8("El último traspaso de clientes (de Ana a Luis, empezado el ")))
          << aviso.toStdString();
      EXPECT_TRUE(aviso.contains(QStringLiteral("faltaban %1 de sus %2 registros.").arg(filasAna).arg(filasSecSeg())))
          << aviso.toStdString();
      EXPECT_TRUE(aviso.endsWith(QStringLiteral("Se ha terminado ahora: se traspasaron %1 registros más.").arg(filasAna)))
          << aviso.toStdString();
      for (const auto& [empresa, gestores] : gestoresPorCliente().asKeyValueRange())
        ASSERT_EQ(gestores, QSet<QString>{"Luis"}) << empresa.toStdString();
    } else {
      EXPECT_TRUE(driver.prompts().isEmpty()) << "nothing had been written down: nothing to say";
      EXPECT_EQ(movidos, 0);
    }
    EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb.traspaso")) << "the mark goes once nothing is left";
    // A start after that has nothing to say.
    EXPECT_TRUE(security::FinishCutTransfer().isEmpty());
  }
}

TEST_F(InterruptedTransfer, ATransferStillRunningElsewhereIsLeftToItAndNoSecondOneStarts) {
  restaurar();
  st->BaseDatos.Close();
  // The other workstation stops after its first batch, its mark held.
  testsupport::OtroPuesto otro([&](testsupport::OtroPuesto& yo) {
    st->BaseDatos = db::OpenDatabase(st->RutaBase);
    bool parado = false;
    const security::ResultadoTransferencia r = security::Transferir(peticion(), [&](int v) {
      if (v > 0 && !std::exchange(parado, true)) yo.listo();
    }, {kLote});
    return r.detenida.isEmpty() && r.cambiadas == filasSecSeg() ? 0 : 1;
  });
  ASSERT_TRUE(otro.esperar());
  st->BaseDatos = db::OpenDatabase(st->RutaBase);
  EXPECT_TRUE(security::FinishCutTransfer().isEmpty()) << "a running transfer is no cut one";
  PeticionTransferencia p = peticion();
  p.destino = "Pedro";
  const security::ResultadoTransferencia aqui = security::Transferir(p, {});
  EXPECT_EQ(aqui.rehusada, QString::fromUtf8("Otro puesto está traspasando clientes ahora: espere a que termine."));
  EXPECT_EQ(aqui.cambiadas, 0);
  otro.seguir();
  EXPECT_EQ(otro.terminar(), 0);
  for (const auto& [empresa, gestores] : gestoresPorCliente().asKeyValueRange())
    ASSERT_EQ(gestores, QSet<QString>{"Luis"}) << empresa.toStdString();
  EXPECT_FALSE(dir.exists("Veldb/Clientes.mdb.traspaso"));
}

// A batch the database refuses stops the run: the batches before it stay,
// the one refused is undone whole, and the closing text says why.
TEST_F(InterruptedTransfer, ARefusedBatchStopsTheRunWithItsClientsWhole) {
  restaurar();
  // A trigger refuses the change of the 500th client's first sector.
  // (The program's dialect has no triggers: it goes in through SQLite itself.)
  st->BaseDatos.Close();
  sqlite3* crudo = nullptr;
  ASSERT_EQ(sqlite3_open(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &crudo), SQLITE_OK);
  ASSERT_EQ(sqlite3_exec(crudo, "CREATE TRIGGER Rehusa BEFORE UPDATE OF SGD00 ON SecSeg WHEN NEW.Empresa = "
                                "'Cliente 00500' BEGIN SELECT RAISE(ABORT, 'rehusado'); END",
                         nullptr, nullptr, nullptr),
            SQLITE_OK)
      << sqlite3_errmsg(crudo);
  sqlite3_close(crudo);
  st->BaseDatos = db::OpenDatabase(st->RutaBase);
  const security::ResultadoTransferencia r = security::Transferir(peticion(), {}, {kLote});
  EXPECT_FALSE(r.detenida.isEmpty());
  EXPECT_FALSE(r.quedanPendientes);
  int movidos = 0;
  for (const auto& [empresa, gestores] : gestoresPorCliente().asKeyValueRange()) {
    ASSERT_EQ(gestores.size(), 1) << empresa.toStdString();
    if (gestores.contains("Luis")) ++movidos;
  }
  EXPECT_EQ(movidos, 3 * kLote) << "the batches before the refused one";
  EXPECT_TRUE(security::TextoFinTransferencia(r).contains(
      QString::fromUtf8("\rEl traspaso se detuvo: ")))
      << security::TextoFinTransferencia(r).toStdString();
  EXPECT_TRUE(security::TextoFinTransferencia(r).endsWith(QString::fromUtf8(" Los demás clientes no se han traspasado.")));
  EXPECT_TRUE(security::FinishCutTransfer().isEmpty()) << "nothing is left for the next start";
}

// Another workstation holds the database past the connection's wait, from
// after the first batch or from before the transfer starts: the transfer
// stops at the wait's end and says so then, naming what holds the database,
// what was moved and what was not. A hold taken before any row was read
// moves nothing and says it, not that no row was found.
TEST_F(InterruptedTransfer, ALockHeldPastTheTimeoutIsSaidAtTheTimeoutWithWhatWasAndWasNotMoved) {
  const QString enUso = QString::fromUtf8("Otro puesto (u otro programa) tiene la base de datos en uso desde hace más "
                                          "de 1 segundo.");
  for (const bool antes : {false, true}) {
    SCOPED_TRACE(antes ? "held before it starts" : "taken after the first batch");
    restaurar();
    st->BaseDatos.setQueryTimeout(1);
    std::optional<testsupport::OtroPuesto> cerrojo;
    const auto bloquear = [&] {
      cerrojo.emplace([&](testsupport::OtroPuesto& p) {
        sqlite3* h = nullptr;
        if (sqlite3_open_v2(QFile::encodeName(dir.host("Veldb/Clientes.mdb")).constData(), &h, SQLITE_OPEN_READWRITE,
                            nullptr) != SQLITE_OK ||
            sqlite3_exec(h, "BEGIN EXCLUSIVE", nullptr, nullptr, nullptr) != SQLITE_OK)
          return 1;
        p.listo();
        return 0;
      });
      ASSERT_TRUE(cerrojo->esperar()) << "the other workstation never took the lock";
    };
    if (antes) bloquear();
    int lotes = 0;
    const security::ResultadoTransferencia r = security::Transferir(peticion(), [&](int v) {
      if (v > 0 && v < 100 && ++lotes == 1 && !antes) bloquear();
    }, {kLote});
    cerrojo.reset();  // the hold ends
    if (antes) {
      EXPECT_EQ(r.cambiadas, 0);
      EXPECT_TRUE(r.rehusada.startsWith(QString::fromUtf8("No se ha traspasado ningún cliente: ") +
                                        base::errorDescription(3218)))
          << r.rehusada.toStdString();
      EXPECT_TRUE(r.rehusada.endsWith(enUso)) << r.rehusada.toStdString();
      EXPECT_EQ(gestoresPorCliente().value("Cliente 00000"), QSet<QString>{"Ana"});
      continue;
    }
    const QString dicho = security::TextoFinTransferencia(r);
    EXPECT_EQ(lotes, 1) << "stopped at the first batch after the hold";
    EXPECT_TRUE(dicho.startsWith(QStringLiteral("Se traspasaron : %1 registros.").arg(r.cambiadas)))
        << dicho.toStdString();
    EXPECT_GT(r.cambiadas, 0);
    EXPECT_TRUE(dicho.contains(QString::fromUtf8("\rEl traspaso se detuvo: ") + base::errorDescription(3218) + " " +
                               enUso))
        << dicho.toStdString();
    // The rest could not even be taken off the table: the next start moves it.
    EXPECT_TRUE(r.quedanPendientes);
    EXPECT_TRUE(dicho.endsWith(QString::fromUtf8(" Los demás clientes se traspasarán en el próximo inicio.")));
    int movidos = 0;
    for (const auto& [empresa, gestores] : gestoresPorCliente().asKeyValueRange()) {
      ASSERT_EQ(gestores.size(), 1) << empresa.toStdString();
      if (gestores.contains("Luis")) ++movidos;
    }
    EXPECT_EQ(movidos, kLote) << "the first batch, whole";
    const QString siguiente = security::FinishCutTransfer();
    EXPECT_TRUE(siguiente.contains(QString::fromUtf8("Se ha terminado ahora"))) << siguiente.toStdString();
  }
}

}  // namespace
