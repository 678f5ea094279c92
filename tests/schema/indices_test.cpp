// The indexes the program keeps on the client key of the tables the client
// card reads each time it shows a client (contacts, alerts, mails, the
// relations on both of their keys): made by the build and the check where
// the database lacks them, once, outside the tables' definitions, and used
// by the client window's reads, as the sqlite3 tool with the program's
// extension sees them.
#include "tests/schema/pasos_prueba.h"

#include "platform/db/sqltranslate.h"
#include "schema/indices.h"

#include <sqlite3.h>

namespace {

using pruebas::PasosPrueba;

const QStringList kFichas{"PContactos", "ClAlert", "MailsGenericos", "Relaciones"};

// The detail tables' indexes of the standard profile.
QStringList indicesFichas() {
  QStringList out;
  for (const QString& t : kFichas) out << schema::NombreIndicePrograma(t);
  return out << schema::NombreIndiceRelacionado(QStringLiteral("Relaciones"));
}

class IndicesFichas : public PasosPrueba {
protected:
  // A plain connection to the database file with the program's extension.
  sqlite3* herramienta() {
    sqlite3* h = nullptr;
    EXPECT_EQ(sqlite3_open_v2(dir.host("db/Clientes.mdb").toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr),
              SQLITE_OK);
    sqlite3_enable_load_extension(h, 1);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_load_extension(h, VELNARIS_EXTENSION, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    return h;
  }
  // The last column of each row of a statement, or its error.
  static QStringList filasDe(sqlite3* h, const QString& sql) {
    QStringList out;
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(h, sql.toUtf8().constData(), -1, &st, nullptr) != SQLITE_OK)
      return {QString::fromUtf8(sqlite3_errmsg(h))};
    while (sqlite3_step(st) == SQLITE_ROW)
      out << QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, sqlite3_column_count(st) - 1)));
    sqlite3_finalize(st);
    return out;
  }
  // The program's indexes of a table, by name.
  QStringList indicesDe(const QString& tabla) {
    sqlite3* h = herramienta();
    QStringList out = filasDe(h, QStringLiteral("SELECT name FROM pragma_index_list('%1') ORDER BY name").arg(tabla));
    sqlite3_close(h);
    return out;
  }
};

TEST_F(IndicesFichas, AreMadeWhereMissingOnceAndLeaveTheTablesAsDefined) {
  baseEstandar();
  for (const QString& i : indicesFichas()) EXPECT_TRUE(base().IndexExists(i)) << i.toStdString();
  EXPECT_EQ(indicesDe("Relaciones"), QStringList({"VelIdxCon_Relaciones", "VelIdx_Relaciones"}));

  // An older database without them: the check makes them again, and
  // nothing else changes in the tables.
  QHash<QString, QStringList> antes;
  for (const QString& t : kFichas) antes.insert(t, firmas(t));
  const int tablas = base().TableDefs().Count();
  for (const QString& i : indicesFichas()) base().DropIndex(i);
  ASSERT_TRUE(correr(3));
  for (const QString& i : indicesFichas()) EXPECT_TRUE(base().IndexExists(i)) << i.toStdString();
  for (const QString& t : kFichas) {
    EXPECT_EQ(firmas(t), antes.value(t)) << t.toStdString();
    EXPECT_EQ(indicesDe(t).size(), t == QLatin1String("Relaciones") ? 2 : 1) << t.toStdString();
  }
  EXPECT_EQ(base().TableDefs().Count(), tablas);
  EXPECT_EQ(schema::CrearIndicesPrograma(), QStringList());  // not made twice

  // A field an index holds can still go (the designers delete and convert
  // fields): its index goes with it, the table's other stays, and a later
  // run makes it again once the field is back.
  base().TableDefs()["Relaciones"].Fields().Delete("ConDelegacion");
  EXPECT_FALSE(base().IndexExists(schema::NombreIndiceRelacionado("Relaciones")));
  EXPECT_TRUE(base().IndexExists(schema::NombreIndicePrograma("Relaciones")));
  EXPECT_EQ(schema::CrearIndicesPrograma(), QStringList());
  db::TableDef relaciones = base().TableDefs()["Relaciones"];
  relaciones.Fields().Append(relaciones.CreateField("ConDelegacion", db::dbText));
  EXPECT_EQ(schema::CrearIndicesPrograma(), QStringList{"VelIdxCon_Relaciones"});
}

// The client window's reads of a client's entries (its tree, an entry's
// click, a list of the client's contacts in edit mode, the key rename) find
// their rows through the index: no statement scans its table.
TEST_F(IndicesFichas, TheClientWindowsReadsSearchTheIndex) {
  baseEstandar();
  struct Caso {
    const char* sql;
    QStringList indices;
  };
  const Caso casos[] = {
      {"SELECT * FROM [PContactos] WHERE [Empresa] = ? AND [Delegacion] = ?", {"VelIdx_PContactos"}},
      {"SELECT * FROM [ClAlert] WHERE [Empresa] = ? AND [Delegacion] = ?", {"VelIdx_ClAlert"}},
      {"SELECT * FROM [MailsGenericos] WHERE [Empresa] = ? AND [Delegacion] = ? AND [Descripcion] = ?",
       {"VelIdx_MailsGenericos"}},
      {"SELECT [PersContacto] FROM [PContactos] WHERE [Empresa] = ? AND [Delegacion] = ? ORDER BY [PersContacto]",
       {"VelIdx_PContactos"}},
      {"SELECT * FROM [Relaciones] WHERE ([Empresa] = ? AND [Delegacion] = ?) OR ([ConEmpresa] = ? AND "
       "[ConDelegacion] = ?) ORDER BY [ConEmpresa]",
       {"VelIdx_Relaciones", "VelIdxCon_Relaciones"}},
      {"SELECT * FROM [Relaciones] WHERE ([ConEmpresa] = ? AND [ConDelegacion] = ? AND [Empresa] = ? AND "
       "[Delegacion] = ?) OR ([Empresa] = ? AND [Delegacion] = ? AND [ConEmpresa] = ? AND [ConDelegacion] = ?)",
       {"VelIdx"}},
      {"UPDATE [Relaciones] SET [ConDelegacion] = ? WHERE [ConEmpresa] = ? AND [ConDelegacion] = ?",
       {"VelIdxCon_Relaciones"}},
  };
  sqlite3* h = herramienta();
  EXPECT_EQ(filasDe(h, "PRAGMA integrity_check"), QStringList{"ok"});
  for (const Caso& c : casos) {
    const QString plan =
        filasDe(h, QStringLiteral("EXPLAIN QUERY PLAN ") + db::sql::translate(QString::fromUtf8(c.sql)).sql)
            .join(QLatin1Char('\n'));
    EXPECT_FALSE(plan.contains(QLatin1String("SCAN "))) << c.sql << "\n" << plan.toStdString();
    for (const QString& i : c.indices)
      EXPECT_TRUE(plan.contains(QStringLiteral("USING INDEX ") + i)) << c.sql << "\n" << plan.toStdString();
  }
  sqlite3_close(h);
}

// The agenda's reads of a day and of the months it shows, on the agenda date
// columns of the standard profile's tabs: each column has its index, made
// again by the check where it is missing, and every read takes its rows by a
// range of it and then the client and the access row by their keys; none
// scans a table (a firm of a million clients waited minutes for a day when
// each of these read the access rows whole).
TEST_F(IndicesFichas, TheAgendasReadsOfADayAndOfTheMonthsSearchTheDateIndex) {
  baseEstandar();
  struct Columna {
    const char* tabla;
    const char* campo;
    const char* sgd;
  };
  const Columna columnas[] = {{"RentingOf", "FechaV", "SGD00"},
                              {"PuestaMarchaInf", "FechaV", "SGD01"},
                              {"MantenimientosInf", "FechaV", "SGD01"}};
  for (const Columna& c : columnas) base().DropIndex(schema::NombreIndiceFecha(c.tabla, c.campo));
  ASSERT_TRUE(correr(3));
  sqlite3* h = herramienta();
  for (const Columna& c : columnas) {
    const QString indice = schema::NombreIndiceFecha(c.tabla, c.campo);
    EXPECT_TRUE(base().IndexExists(indice)) << indice.toStdString();
    const QString t = QStringLiteral("[%1]").arg(c.tabla);
    const QString f = t + QStringLiteral(".[%1]").arg(c.campo);
    // The day's entries and the months' marks, as the agenda asks for them.
    const QString lecturas[] = {
        QStringLiteral("SELECT DISTINCTROW Clientes.[Empresa] AS [CampoAgenda], %1.rowid AS [ClaveAgenda], %1.* FROM "
                       "(Clientes INNER JOIN %1 ON (Clientes.Empresa = %1.Empresa) AND (Clientes.Delegacion = "
                       "%1.Delegacion)) INNER JOIN SecSeg ON (%1.Empresa = SecSeg.Empresa) AND (%1.Delegacion = "
                       "SecSeg.Delegacion) WHERE %2 >= ? AND %2 < ? AND SecSeg.[%3] = ?")
            .arg(t, f, QString::fromLatin1(c.sgd)),
        QStringLiteral("SELECT %2 AS [DiaAgenda], %1.Empresa AS [EmpresaAgenda], %1.Delegacion AS "
                       "[DelegacionAgenda] FROM %1 INNER JOIN SecSeg ON (SecSeg.Empresa = %1.Empresa) AND "
                       "(SecSeg.Delegacion = %1.Delegacion) WHERE %2 >= ? AND %2 < ? AND SecSeg.[%3] = ?")
            .arg(t, f, QString::fromLatin1(c.sgd)),
    };
    for (const QString& sql : lecturas) {
      const QString plan =
          filasDe(h, QStringLiteral("EXPLAIN QUERY PLAN ") + db::sql::translate(sql).sql).join(QLatin1Char('\n'));
      EXPECT_FALSE(plan.contains(QLatin1String("SCAN "))) << sql.toStdString() << "\n" << plan.toStdString();
      // The months' marks read the date and the key from the index alone.
      EXPECT_TRUE(plan.contains(QStringLiteral(" INDEX ") + indice)) << sql.toStdString() << "\n" << plan.toStdString();
      EXPECT_TRUE(plan.contains(QLatin1String("USING INDEX VelIdx_SecSeg"))) << sql.toStdString() << "\n" << plan.toStdString();
    }
  }
  sqlite3_close(h);
  EXPECT_EQ(schema::CrearIndicesPrograma(), QStringList());  // not made twice
}

// The periodic calendar run's read of a tab's look-ahead: by the date and
// client key index, then the access row, and the client last, so a row of
// another manager is decided before its client is read. A firm an older
// program checked holds the date-only index, which SQLite would keep taking
// beside the wider one: the next check makes the wider one and drops it.
TEST_F(IndicesFichas, TheCalendarRunReadsTheManagersRowsOfTheWindowByDateAndKey) {
  baseEstandar();
  struct Columna {
    const char* tabla;
    const char* campo;
    const char* sgd;
  };
  const Columna columnas[] = {{"RentingOf", "FechaV", "SGD00"}, {"MantenimientosInf", "FechaV", "SGD01"}};
  for (const Columna& c : columnas) {
    base().DropIndex(schema::NombreIndiceFecha(c.tabla, c.campo));
    ASSERT_TRUE(base().CreateIndex(schema::NombreIndiceFechaAnterior(c.tabla, c.campo), c.tabla, {c.campo}));
  }
  ASSERT_TRUE(correr(3));
  sqlite3* h = herramienta();
  for (const Columna& c : columnas) {
    const QString indice = schema::NombreIndiceFecha(c.tabla, c.campo);
    SCOPED_TRACE(indice.toStdString());
    EXPECT_TRUE(base().IndexExists(indice));
    EXPECT_FALSE(base().IndexExists(schema::NombreIndiceFechaAnterior(c.tabla, c.campo)));
    const QString t = QStringLiteral("[%1]").arg(c.tabla);
    const QString f = t + QStringLiteral(".[%1]").arg(c.campo);
    const QString sql =
        QStringLiteral("SELECT Clientes.*, %1.* FROM (Clientes "
                       "INNER JOIN %1 ON (Clientes.Delegacion = %1.Delegacion) AND (Clientes.Empresa = "
                       "%1.Empresa)) INNER JOIN SecSeg ON (%1.Empresa = SecSeg.Empresa) AND (%1.Delegacion = "
                       "SecSeg.Delegacion) WHERE SecSeg.[%3] = ? AND ((%2 >= ? AND %2 < ?))")
            .arg(t, f, QString::fromLatin1(c.sgd));
    const QStringList plan = filasDe(h, QStringLiteral("EXPLAIN QUERY PLAN ") + db::sql::translate(sql).sql);
    const QString texto = plan.join(QLatin1Char('\n'));
    ASSERT_EQ(plan.size(), 3) << texto.toStdString();
    EXPECT_TRUE(plan[0].contains(QStringLiteral("USING INDEX ") + indice)) << texto.toStdString();
    EXPECT_TRUE(plan[1].contains(QLatin1String("USING INDEX VelIdx_SecSeg"))) << texto.toStdString();
    EXPECT_TRUE(plan[2].contains(QLatin1String("Clientes"))) << texto.toStdString();
  }
  sqlite3_close(h);
}

}  // namespace
