// The loadable SQLite extension "velnaris" (velnaris.so in the program
// folder): the program's collation and SQL functions for standard SQLite
// tools, so that a database of the program can be read and changed with
// them ("sqlite3 -cmd '.load ./velnaris' Clientes.mdb"). LIKE keeps its
// standard meaning there; the rest is the same code the program runs.
#include "platform/db/engine.h"

#include <sqlite3ext.h>
SQLITE_EXTENSION_INIT1

extern "C" int sqlite3_velnaris_init(sqlite3* db, char** error, const sqlite3_api_routines* api) {
  SQLITE_EXTENSION_INIT2(api);
  (void)error;
  db::detail::registerFunctions(db, false);
  return SQLITE_OK;
}
