// An error no handler traps, raised while a handler holds transactions open
// on the program's database: the platform's box says it, what the abandoned
// handler began is rolled back before the box shows (so no other
// workstation waits on its lock), a transaction of the handler that was
// waiting for it stays, and the program goes on.
#include "foundation/appstate.h"
#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "tests/foundation/basedatos_prueba.h"

#include <sqlite3.h>

namespace {

class Manejadores : public pruebas::BaseDatosPrueba {
protected:
  // Rows of T as another workstation sees them, through a connection of its own.
  int filasVistasPorOtro() {
    sqlite3* h = nullptr;
    if (sqlite3_open(files::toHost(estado->RutaBase).toUtf8().constData(), &h) != SQLITE_OK) return -1;
    sqlite3_busy_timeout(h, 0);
    sqlite3_stmt* st = nullptr;
    int n = -2;
    if (sqlite3_prepare_v2(h, "SELECT COUNT(*) FROM T", -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
      n = sqlite3_column_int(st, 0);
    sqlite3_finalize(st);
    sqlite3_close(h);
    return n;
  }
};

TEST_F(Manejadores, AnAbandonedHandlersTransactionsAreRolledBackBeforeItsBox) {
  nuevaBase();
  tabla("T", {{"A", db::dbText}});
  ui::Form ventana("Ventana");
  ui::CommandButton exterior(&ventana, "Exterior"), interior(&ventana, "Interior");
  exterior.Move(120, 120, 1200, 375);
  interior.Move(120, 600, 1200, 375);
  ventana.Show();
  interior.Click = [&] {
    db::Database& base = estado->BaseDatos;
    base.BeginTrans();
    base.Execute("INSERT INTO T (A) VALUES ('interior')");
    base.BeginTrans();
    base.Execute("INSERT INTO T (A) VALUES ('anidada')");
    base::raise(3078);
  };
  exterior.Click = [&] {
    db::Database& base = estado->BaseDatos;
    base.BeginTrans();
    base.Execute("INSERT INTO T (A) VALUES ('exterior')");
    // While it works a click arrives (as inside a yield) and fails.
    driver.click(interior);
    EXPECT_EQ(base.TransLevel(), 1) << "the waiting handler's transaction stays";
    base.CommitTrans();
  };
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(exterior));
  ASSERT_EQ(driver.boxes().size(), 1);
  EXPECT_TRUE(driver.boxes()[0].prompt.startsWith("Se ha producido el error '3078' en tiempo de ejecución"));
  EXPECT_FALSE(driver.ended());
  EXPECT_EQ(estado->BaseDatos.TransLevel(), 0);
  EXPECT_EQ(columna("SELECT A FROM T", "A"), QStringList{"exterior"});
  EXPECT_EQ(filasVistasPorOtro(), 1);
}

}  // namespace
