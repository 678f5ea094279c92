// Table definitions and fields: types that survive reopening, the tables
// collection, schema changes that keep the data, and the refusals.
#include "tests/platform/db/dbfixture.h"

#include "platform/base/date.h"

#include <sqlite3.h>

using namespace dbtest;

// The definitions are written through one database object and read through a second one opened on
// the same file, so the types and sizes must come from what the file stores.
TEST_F(DbTest, FieldsReadBackWithTheirTypesAfterReopening) {
  makeTable("Todo", {{"B", db::dbBoolean},
                     {"Y", db::dbByte},
                     {"I", db::dbInteger},
                     {"L", db::dbLong},
                     {"C", db::dbCurrency},
                     {"S", db::dbSingle},
                     {"D", db::dbDouble},
                     {"F", db::dbDate},
                     {"T", db::dbText},
                     {"T40", db::dbText, 40},
                     {"M", db::dbMemo}});
  d.Close();
  d = db::OpenDatabase(path);
  // Listed in the order of creation, because the loop also compares the index i with
  // OrdinalPosition. T was declared without a size and reads back as 255, T40 keeps its own 40,
  // and a memo reports 0.
  const struct {
    const char* name;
    db::DataType type;
    int size;
  } expected[] = {{"B", db::dbBoolean, 1}, {"Y", db::dbByte, 1},     {"I", db::dbInteger, 2},
                  {"L", db::dbLong, 4},    {"C", db::dbCurrency, 8}, {"S", db::dbSingle, 4},
                  {"D", db::dbDouble, 8},  {"F", db::dbDate, 8},     {"T", db::dbText, 255},
                  {"T40", db::dbText, 40}, {"M", db::dbMemo, 0}};
  db::TableDef t = d.TableDefs()["todo"];
  // Asserted rather than expected, since the loop below asks for the fields 0 to 10 by index.
  ASSERT_EQ(t.Fields().Count(), 11);
  for (int i = 0; i < 11; ++i) {
    SCOPED_TRACE(expected[i].name);
    db::Field f = t.Fields(i);
    EXPECT_EQ(f.Name(), expected[i].name);
    EXPECT_EQ(f.Type(), expected[i].type);
    EXPECT_EQ(f.Size(), expected[i].size);
    EXPECT_EQ(f.OrdinalPosition(), i);
    // A recordset field has the same type.
    EXPECT_EQ(d.OpenRecordset("SELECT * FROM Todo").Fields(expected[i].name).Type(), expected[i].type);
  }
}

// One pending row takes good and bad values in turn. A refused assignment raises at setValue,
// leaves the edit open and keeps the value set before it, so the later Update still succeeds.
TEST_F(DbTest, ValuesComeBackAsTheFieldTypeAndWrongValuesAreRefused) {
  makeTable("V", {{"B", db::dbBoolean}, {"Y", db::dbByte}, {"C", db::dbCurrency}, {"F", db::dbDate},
                  {"T", db::dbText, 5}, {"M", db::dbMemo}, {"N", db::dbDouble}});
  db::Recordset rs = d.OpenRecordset("SELECT * FROM V");
  rs.AddNew();
  // Any conversion to the field's type is done on the way in: the number 1 becomes True here, and
  // the text "200" becomes a Byte below.
  rs["B"].setValue(1);
  rs["Y"].setValue("200");
  rs["C"].setValue("12,5");  // the Spanish decimal comma
  rs["F"].setValue("15/01/2024 10:30");
  rs["T"].setValue("");
  // T holds 5 characters and gets 6. The "" assigned just before must survive this, as the read
  // after Update shows.
  EXPECT_EQ(errorOf([&] { rs["T"].setValue("123456"); }), 3163);
  // A Byte ends at 255, so 300 is an overflow with its own number, unlike the texts below that are
  // no date or number at all.
  EXPECT_EQ(errorOf([&] { rs["Y"].setValue(300); }), 3349);
  EXPECT_EQ(errorOf([&] { rs["F"].setValue("?"); }), 3421);
  EXPECT_EQ(errorOf([&] { rs["N"].setValue("abc"); }), 3421);
  rs.Update();
  // The recordset was opened on an empty table, so it is moved to the new row before the values
  // are read back.
  rs.MoveFirst();
  EXPECT_EQ(rs["B"].Value().type(), base::VarType::Boolean);
  EXPECT_TRUE(rs["B"].Value().toBool());
  // True is stored as -1, although 1 was assigned, so a condition written as B = -1 finds the row.
  EXPECT_EQ(column("SELECT B FROM V WHERE B = -1", "B").size(), 1);
  EXPECT_EQ(rs["Y"].Value().type(), base::VarType::Byte);
  EXPECT_EQ(rs["C"].Value().type(), base::VarType::Currency);
  EXPECT_DOUBLE_EQ(rs["C"].Value().toDouble(), 12.5);
  EXPECT_EQ(rs["F"].Value().type(), base::VarType::Date);
  // Text dates are read day first, and the missing seconds become 00.
  EXPECT_EQ(rs["F"].Value().toDate().general(), "15/01/2024 10:30:00");
  // Null is distinct from "".
  EXPECT_TRUE(rs["T"].Value().isString());
  // T was given "" and stays a text of length 0, while M was never assigned and reads as Null.
  EXPECT_EQ(rs["T"].Value().text(), "");
  EXPECT_TRUE(rs["M"].Value().isNull());
  // Statements keep the types too: nothing is written.
  EXPECT_EQ(errorOf([&] { d.Execute("UPDATE V SET T = 'demasiado largo'"); }), 3163);
  EXPECT_EQ(errorOf([&] { d.Execute("UPDATE V SET N = 'no'"); }), 3421);
  // Both refused updates would have touched this one row. It still holds the "" from the
  // recordset.
  EXPECT_EQ(column("SELECT * FROM V", "T"), QStringList{""});
}

// A number column refuses texts and binary values and takes integers, reals
// and Null, whether its table was made now or by a program that wrote the
// check in its older form (a firm made before keeps that text).
TEST_F(DbTest, NumberColumnsOfNewAndOlderTablesRefuseTheSameValues) {
  makeTable("Nueva", {{"N", db::dbDouble}});
  // The database object lets go of the file before the plain SQLite handle below changes its
  // schema.
  d.Close();
  {
    // Going to the engine directly skips the program's translator, so the column checks alone
    // decide what is accepted.
    sqlite3* h = nullptr;
    ASSERT_EQ(sqlite3_open(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &h), SQLITE_OK);
    // DOUBLE gives the column REAL affinity, so SQLite turns a text that looks like a number into
    // one before the check runs. 'abc' stays a text and X'00' stays a blob, and neither type is in
    // the list.
    ASSERT_EQ(sqlite3_exec(h,
                           "CREATE TABLE Antigua (N DOUBLE CONSTRAINT vel_type "
                           "CHECK (typeof(N) IN ('integer', 'real', 'null')))",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    // A binary value (the program's statements have no literal for one).
    for (const char* insert : {"INSERT INTO Nueva (N) VALUES (X'00')", "INSERT INTO Antigua (N) VALUES (X'00')"})
      EXPECT_EQ(sqlite3_exec(h, insert, nullptr, nullptr, nullptr), SQLITE_CONSTRAINT) << insert;
    sqlite3_close(h);
  }
  d = db::OpenDatabase(path);
  // An error of 0 means the insert raised nothing. The empty text is refused like 'abc': it is not
  // taken as 0 or as Null.
  const struct {
    const char* value;
    int error;
  } cases[] = {{"'abc'", 3421}, {"''", 3421}, {"7", 0}, {"-2.5", 0}, {"NULL", 0}};
  // The same five inserts go to both tables, so a difference between the two forms of the check
  // shows as a failure for one name.
  for (const char* table : {"Nueva", "Antigua"}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(table) + " " + c.value);
      EXPECT_EQ(errorOf([&] { d.Execute(QStringLiteral("INSERT INTO %1 (N) VALUES (%2)").arg(table, c.value)); }), c.error);
    }
    // Three of the five inserts were accepted. The condition leaves out the Null, and the other
    // two come back in number order, -2.5 written with the decimal comma.
    EXPECT_EQ(column(QStringLiteral("SELECT N FROM %1 WHERE N IS NOT NULL ORDER BY N").arg(table), "N"),
              (QStringList{"-2,5", "7"}));
  }
}

// The tables are made as Zeta, alfa, Beta and listed as alfa, Beta, Zeta: by name, ignoring case.
// An order by character code would put "alfa" last.
TEST_F(DbTest, TheTablesCollection) {
  makeTable("Zeta", {{"A", db::dbText}});
  makeTable("alfa", {{"A", db::dbText}});
  makeTable("Beta", {{"A", db::dbText}});
  db::TableDefs all = d.TableDefs();
  ASSERT_EQ(all.Count(), 3);
  EXPECT_EQ(all[0].Name(), "alfa");
  EXPECT_EQ(all[1].Name(), "Beta");
  EXPECT_EQ(all["ZETA"].Name(), "Zeta");
  EXPECT_EQ(all[0].Attributes(), 0);
  // An unknown name and the index just past the end (3 of 3 tables) give the same number, while
  // contains() answers false without raising.
  EXPECT_EQ(errorOf([&] { all["Nada"]; }), 3265);
  EXPECT_EQ(errorOf([&] { all[3]; }), 3265);
  EXPECT_FALSE(all.contains("Nada"));

  // The engine's own tables are listed flagged, never as the system's tables.
  d.Close();
  sqlite3* raw = nullptr;
  ASSERT_EQ(sqlite3_open(dir.host("Veldb/Clientes.mdb").toUtf8().constData(), &raw), SQLITE_OK);
  // ANALYZE makes SQLite create its statistics table in the file, which gives the listing below a
  // table that no makeTable call made.
  sqlite3_exec(raw, "ANALYZE", nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  d = db::OpenDatabase(path);
  int system = 0, user = 0;
  db::TableDefs now = d.TableDefs();
  // Nonzero attributes are what mark a table as the engine's own; the three made above must still
  // count as the user's.
  for (int i = 0; i < now.Count(); ++i) (now[i].Attributes() != 0 ? system : user) += 1;
  EXPECT_EQ(user, 3);
  // A lower bound, since the number of statistics tables depends on how SQLite was built.
  EXPECT_GE(system, 1);

  // Append and Delete show in a collection taken afterwards and in Refresh.
  EXPECT_EQ(errorOf([&] { all.Count(); }), 3420);  // it belonged to the closed database
  // A collection is a snapshot of the names: Gamma, made after this line, is missing from it until
  // Refresh.
  all = d.TableDefs();
  makeTable("Gamma", {{"A", db::dbText}});
  EXPECT_FALSE(all.contains("Gamma"));
  all.Refresh();
  EXPECT_TRUE(all.contains("gamma"));
  // Delete acts on the database and not just on this list, as the collection taken next shows. A
  // second Delete of the same name gives 3265, like an unknown name.
  all.Delete("GAMMA");
  EXPECT_FALSE(d.TableDefs().contains("Gamma"));
  EXPECT_EQ(errorOf([&] { all.Delete("Gamma"); }), 3265);
}

TEST_F(DbTest, RefusedDefinitionsLeaveTheDatabaseAsItWas) {
  makeTable("Clientes", {{"Empresa", db::dbText}});
  d.Execute("INSERT INTO Clientes VALUES ('Acme')");
  // A second table of that name: 3010, the existing table untouched.
  db::TableDef again = d.CreateTableDef("CLIENTES");
  // Building the definition is allowed whatever its name, because it is not yet part of the
  // database. The clash, found without regard to case, is raised when it is appended.
  again.Fields().Append(again.CreateField("Otro", db::dbLong));
  EXPECT_EQ(errorOf([&] { d.TableDefs().Append(again); }), 3010);
  EXPECT_EQ(d.TableDefs()["Clientes"].Fields().Count(), 1);
  EXPECT_EQ(column("SELECT * FROM Clientes", "Empresa"), QStringList{"Acme"});

  db::TableDef empty = d.CreateTableDef("Vacia");
  // A table needs at least one field before it can be appended.
  EXPECT_EQ(errorOf([&] { d.TableDefs().Append(empty); }), 3264);
  db::TableDef twice = d.CreateTableDef("Doble");
  twice.Fields().Append(twice.CreateField("Concepto", db::dbText));
  // Field names clash without regard to case, and a different type does not help.
  EXPECT_EQ(errorOf([&] { twice.Fields().Append(twice.CreateField("concepto", db::dbMemo)); }), 3191);
  db::Field f = twice.CreateField("Fecha", db::dbDate);
  twice.Fields().Append(f);
  // The very same field object gives 3367, already appended, and not the 3191 of a second field
  // with an equal name. The table definition below follows the same rule.
  EXPECT_EQ(errorOf([&] { twice.Fields().Append(f); }), 3367);
  d.TableDefs().Append(twice);
  EXPECT_EQ(errorOf([&] { d.TableDefs().Append(twice); }), 3367);
  // Concepto and Fecha: neither the refused "concepto" nor the repeated f has left a trace.
  EXPECT_EQ(d.TableDefs()["Doble"].Fields().Count(), 2);
  // Positions count from 0, and f itself is updated when it is appended.
  EXPECT_EQ(f.OrdinalPosition(), 1);
  // A table already in the database applies the same rule for names as one still being built.
  EXPECT_EQ(errorOf([&] { d.TableDefs()["Doble"].Fields().Append(d.TableDefs()["Doble"].CreateField("FECHA", db::dbText)); }),
            3191);
  // Once appended, a field keeps its type. The next line shows that a field of a definition has no
  // value to read, as that belongs to a recordset.
  EXPECT_EQ(errorOf([&] { f.setType(db::dbText); }), 3219);
  EXPECT_EQ(errorOf([&] { f.Value(); }), 3219);
}

TEST_F(DbTest, SchemaChangesKeepTheOtherColumnsData) {
  makeTable("SecSeg", {{"Empresa", db::dbText}, {"SGD00", db::dbText}, {"SPP0000", db::dbByte}, {"SGD01", db::dbText}});
  d.Execute("INSERT INTO SecSeg VALUES ('Acme', 'Ana', 2, 'Luis')");
  d.Execute("INSERT INTO SecSeg VALUES ('Beta', '?', 0, 'Eva')");
  db::TableDef t = d.TableDefs()["SecSeg"];

  // The order matters: SGD00 has to go before SGD01 can take its name.
  t.Fields().Delete("SGD00");
  t.Fields("SGD01").setName("SGD00");
  t.Fields().Append(t.CreateField("SPG0000", db::dbText));
  // The same object goes on being used through the four changes, the last of which renames the
  // table itself.
  t.setName("Seguridad");

  d.Close();
  d = db::OpenDatabase(path);
  db::TableDef after = d.TableDefs()["Seguridad"];
  QStringList names;
  for (int i = 0; i < after.Fields().Count(); ++i) names << after.Fields(i).Name();
  // The rename keeps the column's place and the new column goes last: Empresa, SGD00, SPP0000,
  // SGD01 loses its second, then its last becomes SGD00, then SPG0000 follows.
  EXPECT_EQ(names, (QStringList{"Empresa", "SPP0000", "SGD00", "SPG0000"}));
  EXPECT_EQ(after.Fields("SPP0000").Type(), db::dbByte);
  // These are the values of the old SGD01. "Ana" and "?" belonged to the deleted column of that
  // name.
  EXPECT_EQ(column("SELECT * FROM Seguridad ORDER BY Empresa", "SGD00"), (QStringList{"Luis", "Eva"}));
  EXPECT_EQ(column("SELECT * FROM Seguridad ORDER BY Empresa", "SPP0000"), (QStringList{"2", "0"}));
  // Rows that were there before the column was added hold Null in it.
  EXPECT_EQ(column("SELECT * FROM Seguridad ORDER BY Empresa", "SPG0000"), (QStringList{"<null>", "<null>"}));
  EXPECT_EQ(errorOf([&] { after.Fields().Delete("Nada"); }), 3265);
  EXPECT_FALSE(d.TableDefs().contains("SecSeg"));
}

TEST_F(DbTest, ATableReadByAnOpenRecordsetCannotChange) {
  makeTable("Clientes", {{"Empresa", db::dbText}});
  makeTable("Otra", {{"A", db::dbText}});
  // The open recordset is what puts the table in use. It is kept open until the Close below, and
  // the refusals between the two depend on it.
  db::Recordset rs = d.OpenRecordset("SELECT * FROM Clientes");
  db::TableDef t = d.TableDefs()["Clientes"];
  EXPECT_EQ(errorOf([&] { t.Fields().Append(t.CreateField("Nuevo", db::dbText)); }), 3211);
  EXPECT_EQ(errorOf([&] { t.Fields("Empresa").setName("E"); }), 3211);
  EXPECT_EQ(errorOf([&] { d.TableDefs().Delete("Clientes"); }), 3211);
  // Another database object on the same file sees the same use.
  db::Database other = db::OpenDatabase(path);
  // The use is therefore not kept inside one Database object.
  EXPECT_EQ(errorOf([&] { other.TableDefs().Delete("Clientes"); }), 3211);
  // Other tables are free.
  d.TableDefs()["Otra"].Fields().Append(d.TableDefs()["Otra"].CreateField("B", db::dbLong));
  rs.Close();
  // The definition that was refused earlier works again once the recordset is closed. A count of 2
  // shows that the refused "Nuevo" did not stay behind.
  t.Fields().Append(t.CreateField("Nuevo", db::dbText));
  EXPECT_EQ(d.TableDefs()["Clientes"].Fields().Count(), 2);
}

TEST_F(DbTest, FilesMadeElsewhereReadBackNumericAndDecimal) {
  d.Close();
  sqlite3* raw = nullptr;
  const QByteArray file = dir.host("Veldb/Ajeno.db").toUtf8();
  ASSERT_EQ(sqlite3_open(file.constData(), &raw), SQLITE_OK);
  // The types are plain SQLite declarations, not the ones the program writes, so the reader must
  // derive each field type from the declared name. Column z declares none.
  sqlite3_exec(raw,
               "CREATE TABLE t (n NUMERIC, d DECIMAL(10,2), x TEXT, i INTEGER, r REAL, v VARCHAR(30), z);"
               "INSERT INTO t VALUES (1.5, 2.25, 'texto', 7, 0.5, 'v', 'libre');",
               nullptr, nullptr, nullptr);
  sqlite3_close(raw);
  db::Database other = db::OpenDatabase("c:\\Veldb\\Ajeno.db");
  db::TableDef t = other.TableDefs()["t"];
  EXPECT_EQ(t.Fields("n").Type(), db::dbNumeric);
  EXPECT_EQ(t.Fields("d").Type(), db::dbDecimal);
  // A text declared without a length becomes a Memo, while VARCHAR(30) becomes a Text of size 30.
  EXPECT_EQ(t.Fields("x").Type(), db::dbMemo);
  EXPECT_EQ(t.Fields("i").Type(), db::dbLong);
  EXPECT_EQ(t.Fields("r").Type(), db::dbDouble);
  EXPECT_EQ(t.Fields("v").Type(), db::dbText);
  EXPECT_EQ(t.Fields("v").Size(), 30);
  db::Recordset rs = other.OpenRecordset("SELECT * FROM t");
  EXPECT_DOUBLE_EQ(rs["d"].Value().toDouble(), 2.25);
  // Without a declared type the stored value still decides what is read.
  EXPECT_EQ(rs["z"].Value().text(), "libre");
}
