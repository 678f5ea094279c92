// Numbered codes (gaps, two workstations at once, a number proposed earlier),
// their display, and the 20-character identifier.
#include "foundation/codigos.h"

#include "tests/foundation/basedatos_prueba.h"

#include "platform/base/date.h"
#include "platform/base/testing/clock.h"
#include "platform/base/text.h"

#include <sys/wait.h>
#include <unistd.h>

#include <vector>

using namespace foundation;
using pruebas::BaseDatosPrueba;
using pruebas::errorDe;

namespace {

class CodigosTest : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    tabla("Pedidos", {{"Concepto", db::dbText}, {"Codigo", db::dbCurrency}});
  }
  void filas(const std::vector<base::Variant>& codigos) {
    ejecutar("DELETE FROM Pedidos");
    for (const base::Variant& c : codigos) ejecutar("INSERT INTO Pedidos VALUES ('x', ?)", {c});
  }
};

TEST_F(CodigosTest, TheNextCodeIsTheFirstFreeNumberFromTheRowCountPlusOne) {
  const base::Variant sin = base::Variant::null();
  struct Caso {
    std::vector<base::Variant> codigos;
    const char* esperado;
  };
  const Caso casos[] = {
      {{}, "PR000001"},
      {{1.0, 5.0}, "PR000003"},             // a gap above the count
      {{3.0, 4.0}, "PR000005"},             // the count plus one is taken, and the next
      {{sin, sin, sin}, "PR000004"},        // rows without a code count
      {{1.0, 2.0, 9.0}, "PR000004"},        // not above the largest code
      {{2.0, 4.5, 4.0}, "PR000005"},        // a fraction takes no whole number
      {{6.0, 1.0, 5.0, 4.0, 7.0}, "PR000008"},  // taken numbers in any order
  };
  for (const Caso& c : casos) {
    filas(c.codigos);
    EXPECT_EQ(SiguienteCodigo("PR", "Codigo", "Pedidos"), c.esperado) << c.codigos.size();
  }
  EXPECT_EQ(SiguienteNumero("Codigo", "Pedidos"), 8);
  EXPECT_EQ(SiguienteCodigo("", "Codigo", "Pedidos"), "000008");
}

TEST_F(CodigosTest, AMissingTableOrFieldGoesToTheCaller) {
  EXPECT_EQ(errorDe([] { SiguienteCodigo("PR", "Codigo", "NoHay"); }), 3078);
  EXPECT_EQ(errorDe([] { SiguienteCodigo("PR", "NoHay", "Pedidos"); }), 3061);
  EXPECT_EQ(errorDe([] { SiguienteCodigo("PR", "Codigo] FROM Pedidos; --", "Pedidos"); }), 3125);
  // Nothing is left pending: a new transaction can begin and end.
  db::TransactionGuard t(estado->BaseDatos);
  t.commit();
}

TEST_F(CodigosTest, TwoWorkstationsAskingAtOnceGetDifferentNumbers) {
  filas({1.0, 2.0});
  int aPadre[2], aHijo[2];
  ASSERT_EQ(pipe(aPadre), 0);
  ASSERT_EQ(pipe(aHijo), 0);
  const pid_t hijo = fork();
  if (hijo == 0) {
    int rc = 1;
    try {
      // The other workstation: its own connection (the inherited one is never used, nor closed).
      new db::Database(estado->BaseDatos);
      estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
      db::TransactionGuard t(estado->BaseDatos);
      const qint64 n = SiguienteNumero("Codigo", "Pedidos");
      (void)!write(aPadre[1], "x", 1);  // it has its number and has not stored it yet
      char listo;
      (void)!read(aHijo[0], &listo, 1);  // until this workstation waits for it
      estado->BaseDatos.Execute("INSERT INTO Pedidos VALUES ('hijo', ?)", {double(n)});
      t.commit();
      rc = int(n);
    } catch (const base::RuntimeError& e) {
      rc = 100 + e.number() % 100;
    }
    _exit(rc);
  }
  char c;
  ASSERT_EQ(read(aPadre[0], &c, 1), 1);
  // The other workstation stores its number once this one is seen waiting
  // for the file, so the search below cannot run between its two steps
  // however fast either side is.
  bool espero = false;
  const db::BusyNotice antes = db::setBusyNotice([&](int, int) {
    if (!espero) (void)!write(aHijo[1], "y", 1);
    espero = true;
  });
  const QString mio = SiguienteCodigo("", "Codigo", "Pedidos");
  db::setBusyNotice(antes);
  if (!espero) (void)!write(aHijo[1], "y", 1);  // it never waited: let the other go on
  int estadoHijo = 0;
  waitpid(hijo, &estadoHijo, 0);
  for (int fd : {aPadre[0], aPadre[1], aHijo[0], aHijo[1]}) close(fd);
  ASSERT_TRUE(WIFEXITED(estadoHijo));
  EXPECT_EQ(WEXITSTATUS(estadoHijo), 3);
  EXPECT_TRUE(espero) << "the search did not wait for the other workstation's number";
  EXPECT_EQ(mio, "000004");
}

TEST_F(CodigosTest, ANumberProposedEarlierIsCheckedAgainWhenStored) {
  filas({1.0, 2.0});
  const qint64 propuesto = SiguienteNumero("Codigo", "Pedidos");
  ASSERT_EQ(propuesto, 3);
  // Another workstation stores that number meanwhile.
  db::Database otra = db::OpenDatabase(estado->RutaBase);
  otra.Execute("INSERT INTO Pedidos VALUES ('otra', 3)");
  {
    db::TransactionGuard t(estado->BaseDatos);
    EXPECT_EQ(ConfirmarNumero(propuesto, "Codigo", "Pedidos"), 4);
    EXPECT_EQ(ConfirmarNumero(2 + 10, "Codigo", "Pedidos"), 12);  // free: kept
    ejecutar("INSERT INTO Pedidos VALUES ('yo', 4)");
    t.commit();
  }
  // Work not confirmed is undone.
  {
    db::TransactionGuard t(estado->BaseDatos);
    ejecutar("INSERT INTO Pedidos VALUES ('no', 5)");
  }
  EXPECT_EQ(columna("SELECT * FROM Pedidos ORDER BY Codigo", "Codigo"), (QStringList{"1", "2", "3", "4"}));
}

TEST_F(CodigosTest, AStoredCodeShowsWithItsPrefix) {
  struct Caso {
    const char* propiedades;
    double valor;
    const char* esperado;
  };
  const Caso casos[] = {
      {"PR,1,0,0,0,0,0", 42, "PR000042"},
      {"PR,1,0,0,0,0,0", 1234567, "PR1234567"},
      {",1,0,0,0,0,0", 7, "000007"},
      {"PR,0,0,0,0,0,0", 42, " 42"},
      {"", 12, " 12"},
      {"", -3, "-3"},
      {"", 1.5, " 1,5"},
      {"", -1234.25, "-1234,25"},
  };
  for (const Caso& c : casos)
    EXPECT_EQ(FormatoCodigo(c.propiedades, base::Currency::fromDouble(c.valor)), c.esperado) << c.propiedades;
}

TEST_F(CodigosTest, AnIdentifierHasItsDateTimeAndRandomPositions) {
  // The last second of a day: the date and the time come from one reading.
  const base::testing::HeldClock reloj(QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)));
  const QString a = GenerarId();
  const QString b = GenerarId();
  for (const QString& id : {a, b}) {
    ASSERT_EQ(id.size(), 20) << id.toStdString();
    for (int p : {0, 1, 10, 11}) {
      EXPECT_GE(id[p].unicode(), 50) << id.toStdString();
      EXPECT_LE(id[p].unicode(), 119) << id.toStdString();
    }
    bool numero = false;
    EXPECT_LE(id.mid(2, 2).toInt(&numero), 98);
    EXPECT_TRUE(numero);
    EXPECT_EQ(id.mid(4, 6), "235959") << id.toStdString();
    EXPECT_EQ(id.mid(12, 8), "31122024") << id.toStdString();
  }
}

}  // namespace
