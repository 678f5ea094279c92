// Databases: creating, opening, refusing files that are no database, closing,
// action statements and transactions.
#include "platform/db/readahead.h"
#include "platform/files/fileops.h"
#include "tests/platform/db/dbfixture.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QThread>
#include <algorithm>
#include <functional>
#include <sqlite3.h>
#include <utility>
#include <vector>
#include <grp.h>
#include <pwd.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

using namespace dbtest;

TEST_F(DbTest, CreateOpenAndClose) {
  EXPECT_EQ(d.Name(), path);
  EXPECT_EQ(d.QueryTimeout(), 60);
  EXPECT_EQ(d.TableDefs().Count(), 0);
  // The path exists now: creating again is refused and the file stays.
  EXPECT_EQ(errorOf([&] { db::CreateDatabase(path); }), 3204);
  EXPECT_EQ(errorOf([&] { db::CreateDatabase("c:\\NoHay\\x.mdb"); }), 3044);
  makeTable("Clientes", {{"Empresa", db::dbText}});
  d.Close();
  // "Is it open": reading the name of a closed database fails.
  EXPECT_EQ(errorOf([&] { d.Name(); }), 3420);
  EXPECT_FALSE(d.isOpen());
  EXPECT_EQ(errorOf([&] { db::Database().Name(); }), 3420);
  db::Database again = db::OpenDatabase("C:\\VELDB\\clientes.MDB");  // any case, as the original file system
  EXPECT_EQ(again.TableDefs().Count(), 1);
  EXPECT_EQ(errorOf([&] { db::OpenDatabase("c:\\Veldb\\NoHay.mdb"); }), 3024);
}

TEST_F(DbTest, FilesThatAreNoDatabaseAreRefusedAndLeftAsTheyWere) {
  makeTable("Clientes", {{"Empresa", db::dbText}, {"Notas", db::dbMemo}});
  for (int i = 0; i < 200; ++i)
    d.Execute("INSERT INTO Clientes VALUES (?, ?)", {QString("Empresa %1").arg(i), QString(400, QChar('x'))});
  d.Close();
  const QByteArray whole = dir.read("Veldb/Clientes.mdb");
  ASSERT_GT(whole.size(), 8192);

  const struct {
    const char* name;
    QByteArray bytes;
    int number;
  } cases[] = {
      {"Texto.mdb", QByteArray("Esto no es una base de datos, solo un texto cualquiera.\n").repeated(100), 3343},
      {"Vacio.mdb", QByteArray(), 3343},
      {"Cortado.mdb", whole.left(whole.size() / 2), 3049},
      {"Cabecera.mdb", whole.left(100), 3049},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    dir.write(QString("Veldb/") + c.name, c.bytes);
    const int n = errorOf([&] {
      db::Database bad = db::OpenDatabase(QString("c:\\Veldb\\") + c.name);
      // A damaged file may only show when its pages are read.
      bad.OpenRecordset("SELECT * FROM Clientes").MoveLast();
    });
    EXPECT_TRUE(n == c.number || n == 3049 || n == 3343) << n;
    EXPECT_EQ(dir.read(QString("Veldb/") + c.name), c.bytes);
    EXPECT_FALSE(dir.exists(QString("Veldb/") + c.name + "-journal"));
  }
}

// A database its owner may not read. Root reads every file, so as root the
// opens run in a child that has become nobody, owner of the scratch folder
// and the file: it opens the file while its owner may read it, so the
// refusal that follows is the read permission's and nothing else's.
TEST_F(DbTest, UnreadableFileIsRefused) {
  d.Close();
  const QString file = dir.host("Veldb/Clientes.mdb");
  // The refusal names the host file, as the desktop names it.
  const QString dice = QString::fromUtf8(
                           "No se puede abrir el archivo '%1'. Ya está abierto en modo exclusivo por otro usuario o "
                           "necesita permiso para ver sus datos.")
                           .arg(file);
  const auto rechazo = [&] {
    try {
      db::OpenDatabase(path);
    } catch (const base::RuntimeError& e) {
      return std::make_pair(e.number(), e.description());
    }
    return std::make_pair(0, QString());
  };
  if (::geteuid() != 0) {
    QFile::setPermissions(file, QFileDevice::WriteOwner);
    EXPECT_EQ(rechazo(), std::make_pair(3051, dice));
    return;
  }
  const struct passwd* nobody = ::getpwnam("nobody");
  const uid_t uid = nobody ? nobody->pw_uid : 65534;
  const gid_t gid = nobody ? nobody->pw_gid : 65534;
  for (const QString& p : {dir.host(), dir.host("Veldb"), file})
    ASSERT_EQ(::chown(QFile::encodeName(p).constData(), uid, gid), 0) << p.toStdString();
  testsupport::OtroPuesto child([&](testsupport::OtroPuesto&) {
    if (::setgroups(0, nullptr) != 0 || ::setgid(gid) != 0 || ::setuid(uid) != 0 || ::geteuid() == 0) return 10;
    if (errorOf([&] { db::OpenDatabase(path).Close(); }) != 0) return 11;
    if (!QFile::setPermissions(file, QFileDevice::WriteOwner)) return 12;
    const auto r = rechazo();
    return r.first != 3051 ? 1 : r.second != dice ? 2 : 0;
  });
  EXPECT_EQ(child.terminar(), 0) << "1 the unreadable file was not refused with 3051, 2 the refusal did not name "
                                    "the host file, 10 the child could not "
                                    "become nobody, 11 nobody could not open the file while it was readable, "
                                    "12 its permissions could not be set";
}

TEST_F(DbTest, TransactionsAreAllOrNothing) {
  makeTable("T", {{"N", db::dbLong}});
  d.BeginTrans();
  d.Execute("INSERT INTO T VALUES (1)");
  d.BeginTrans();
  d.Execute("INSERT INTO T VALUES (2)");
  d.Rollback();  // the inner level only
  d.Execute("INSERT INTO T VALUES (3)");
  d.CommitTrans();
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "N"), (QStringList{"1", "3"}));

  d.BeginTrans();
  d.Execute("DELETE FROM T");
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T");
  rs.AddNew();
  rs["N"].setValue(9);
  rs.Update();
  d.Rollback();
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "N"), (QStringList{"1", "3"}));
  EXPECT_EQ(errorOf([&] { d.CommitTrans(); }), 3034);
  EXPECT_EQ(errorOf([&] { d.Rollback(); }), 3034);

  // Closing with work pending undoes it.
  d.BeginTrans();
  d.Execute("DELETE FROM T");
  d.Close();
  d = db::OpenDatabase(path);
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "N"), (QStringList{"1", "3"}));
}

// A bound text is stored exactly, whatever its characters and length: short
// ASCII texts go another way than the rest, and a NUL inside is kept.
TEST_F(DbTest, BoundTextsAreStoredExactly) {
  makeTable("T", {{"N", db::dbLong}, {"S", db::dbMemo}});
  const QString nul = QString("a") + QChar(0) + "b";
  const QStringList textos = {QString(),
                              QStringLiteral("Empresa 000001"),
                              nul,
                              QString(QChar(0)),
                              QString(255, QLatin1Char('x')),
                              QString(256, QLatin1Char('y')),
                              QString(254, QLatin1Char('z')) + QString::fromUtf8("ñ"),
                              QString::fromUtf8("ñandú \u20ac"),
                              QString(QChar(0x7F)) + QChar(0x80)};
  const int n = int(textos.size());
  // Through a statement's parameters, and through a recordset's additions
  // and edits, which bind each field again and again, longer and shorter.
  for (int i = 0; i < n; ++i) d.Execute("INSERT INTO T VALUES (?, ?)", {base::Variant(i), base::Variant(textos[i])});
  // A text bound in a WHERE finds the row it was stored in.
  EXPECT_EQ(column("SELECT N FROM T WHERE S = ?", "N", {base::Variant(nul)}), QStringList{"2"});
  EXPECT_EQ(column("SELECT N FROM T WHERE S = ?", "N", {base::Variant(QString(256, QLatin1Char('y')))}), QStringList{"5"});
  {
    db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE False");
    for (int i = 0; i < n; ++i) {
      rs.AddNew();
      rs["N"].setValue(base::Variant(n + i));
      rs["S"].setValue(base::Variant(textos[n - 1 - i]));
      rs.Update();
    }
  }
  {
    db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE N >= 2 * " + QString::number(n));
    EXPECT_TRUE(rs.EOF());
    db::Recordset todas = d.OpenRecordset("SELECT * FROM T WHERE N >= " + QString::number(n) + " ORDER BY N");
    for (int i = 0; i < n; ++i, todas.MoveNext()) {
      ASSERT_FALSE(todas.EOF()) << i;
      todas.Edit();
      todas["S"].setValue(base::Variant(textos[(i + 3) % n]));
      todas.Update();
    }
  }
  for (int i = 0; i < 2 * n; ++i) {
    db::Recordset rs = d.OpenRecordset("SELECT S FROM T WHERE N = ?", db::dbOpenSnapshot, {base::Variant(i)});
    ASSERT_FALSE(rs.EOF()) << i;
    const QString esperado = i < n ? textos[i] : textos[(i - n + 3) % n];
    EXPECT_EQ(rs["S"].Value().text(), esperado) << i;
  }
}

// The engine undoes a whole transaction itself after some failures (a full
// disk or a disk error may; here a trigger's RAISE(ROLLBACK) does it, the
// same way every time): the commit then fails, and so does a nested
// BeginTrans, nothing of the transaction is stored, and its levels stay open
// for the caller's Rollback, after which the database takes work as before.
TEST_F(DbTest, ACommitFailsWhenTheEngineUndidTheTransaction) {
  makeTable("T", {{"N", db::dbLong}});
  makeEngineUndoTrigger("T");
  for (int niveles : {1, 3}) {
    SCOPED_TRACE(niveles);
    for (int i = 0; i < niveles; ++i) d.BeginTrans();
    d.Execute("INSERT INTO T VALUES (1)");
    EXPECT_NE(errorOf([&] { d.Execute("INSERT INTO T VALUES (-1)"); }), 0);
    // Nothing to nest in either, nor to write into: a write now would be
    // stored on its own and outlive the caller's Rollback.
    EXPECT_EQ(errorOf([&] { d.BeginTrans(); }), 3034);
    EXPECT_EQ(errorOf([&] { d.Execute("INSERT INTO T VALUES (5)"); }), 3034);
    EXPECT_EQ(errorOf([&] {
                db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE False");
                rs.AddNew();
                rs["N"].setValue(base::Variant(6));
                rs.Update();
              }),
              3034);
    try {
      d.CommitTrans();
      ADD_FAILURE() << "the commit answered success";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), 3034);
      EXPECT_TRUE(e.description().contains(QString::fromUtf8("No se ha guardado ninguno de sus cambios")))
          << e.description().toStdString();
    }
    EXPECT_EQ(d.TransLevel(), niveles);
    for (int i = 0; i < niveles; ++i) EXPECT_EQ(errorOf([&] { d.Rollback(); }), 0);
    EXPECT_EQ(d.TransLevel(), 0);
    EXPECT_EQ(column("SELECT * FROM T", "N"), QStringList());
  }
  d.BeginTrans();
  d.Execute("INSERT INTO T VALUES (2)");
  d.BeginTrans();
  d.Execute("INSERT INTO T VALUES (3)");
  d.CommitTrans();
  d.CommitTrans();
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "N"), (QStringList{"2", "3"}));
  // A row deleted after the engine undid the transaction stays.
  d.BeginTrans();
  d.Execute("INSERT INTO T VALUES (4)");
  EXPECT_NE(errorOf([&] { d.Execute("INSERT INTO T VALUES (-1)"); }), 0);
  EXPECT_EQ(errorOf([&] {
              db::Recordset rs = d.OpenRecordset("SELECT * FROM T WHERE N = 2");
              rs.Delete();
            }),
            3034);
  d.Rollback();
  EXPECT_EQ(column("SELECT * FROM T ORDER BY N", "N"), (QStringList{"2", "3"}));
}

TEST_F(DbTest, ClosingTheDatabaseClosesItsRecordsets) {
  makeTable("T", {{"N", db::dbLong}});
  d.Execute("INSERT INTO T VALUES (1)");
  db::Recordset rs = d.OpenRecordset("SELECT * FROM T");
  db::Field f = rs["N"];
  EXPECT_EQ(f.Value().toLong(), 1);
  db::Database copy = d;
  copy.Close();
  EXPECT_FALSE(rs.isOpen());
  EXPECT_EQ(errorOf([&] { rs.MoveNext(); }), 3420);
  EXPECT_EQ(errorOf([&] { f.Value(); }), 3420);
  EXPECT_EQ(errorOf([&] { d.TableDefs(); }), 3420);
}

TEST_F(DbTest, ReadOnlyOpeningAndTheNestingLimit) {
  makeTable("T", {{"N", db::dbLong}});
  d.Execute("INSERT INTO T VALUES (1)");
  db::Database reader = db::OpenDatabase(path, true);
  EXPECT_EQ(errorOf([&] { reader.Execute("DELETE FROM T"); }), 3027);
  db::Recordset rs = reader.OpenRecordset("SELECT * FROM T");
  rs.Edit();
  rs["N"].setValue(2);
  EXPECT_EQ(errorOf([&] { rs.Update(); }), 3027);
  EXPECT_EQ(column("SELECT * FROM T", "N"), QStringList{"1"});

  for (int i = 0; i < 5; ++i) d.BeginTrans();
  EXPECT_EQ(errorOf([&] { d.BeginTrans(); }), 3003);
  for (int i = 0; i < 5; ++i) d.CommitTrans();
}

// An edit refused because the database's folder went away (a share
// unmounted, the folder renamed or deleted) says so, not "read-only"; the
// database file deleted from its folder is named as missing.
TEST_F(DbTest, AnEditAfterTheFolderVanishesSaysTheFolderCannotBeReached) {
  // The text names the host folder or file (%1), as the desktop names it.
  const struct {
    const char* caso;
    std::function<void(testsupport::TestDir&)> quitar;
    int numero;
    const char* dice;
    const char* ruta;
  } casos[] = {
      {"folder renamed", [](testsupport::TestDir& t) { QDir().rename(t.host("Veldb"), t.host("Otro")); }, 3043,
       "No se puede acceder a la carpeta de la base de datos '%1'.", "Veldb"},
      {"folder deleted", [](testsupport::TestDir& t) { QDir(t.host("Veldb")).removeRecursively(); }, 3043,
       "No se puede acceder a la carpeta de la base de datos '%1'.", "Veldb"},
      {"file deleted", [](testsupport::TestDir& t) { QFile::remove(t.host("Veldb/Clientes.mdb")); }, 3024,
       "No se encuentra el archivo '%1'.", "Veldb/Clientes.mdb"},
  };
  makeTable("T", {{"N", db::dbLong}});
  d.Execute("INSERT INTO T VALUES (1)");
  d.Close();
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    QDir().mkpath(dir.host("Veldb"));
    QDir(dir.host("Otro")).removeRecursively();
    QFile::remove(dir.host("Veldb/Clientes.mdb"));
    db::Database b = db::CreateDatabase(path);
    db::TableDef t = b.CreateTableDef("T");
    t.Fields().Append(t.CreateField("N", db::dbLong));
    b.TableDefs().Append(t);
    b.Execute("INSERT INTO T VALUES (1)");
    db::Recordset rs = b.OpenRecordset("SELECT * FROM T");
    c.quitar(dir);
    for (const auto& editar : std::vector<std::function<void()>>{
             [&] { b.Execute("UPDATE T SET N = 2"); },
             [&] {
               rs.Edit();
               rs["N"].setValue(3);
               rs.Update();
             }}) {
      try {
        editar();
        ADD_FAILURE() << "the edit passed";
      } catch (const base::RuntimeError& e) {
        EXPECT_EQ(e.number(), c.numero);
        EXPECT_EQ(e.description(), QString::fromUtf8(c.dice).arg(dir.host(c.ruta)));
      }
      if (rs.EditMode() != db::dbEditNone) rs.CancelUpdate();
    }
    rs.Close();
    b.Close();
  }
}

// A folder made read-only inside a transaction: the commit cannot remove its
// journal, and every statement after it finds that journal and cannot take
// it away either. The engine calls each a disk error; the user is told the
// folder is read-only, naming it, from the commit on.
TEST_F(DbTest, AFolderMadeReadOnlyInsideATransactionIsNamedAsReadOnlyFromItsCommitOn) {
  makeTable("T", {{"N", db::dbLong}});
  d.Execute("INSERT INTO T VALUES (1)");
  d.Close();
  const QString folder = dir.host("Veldb");
  const QString said = QString::fromUtf8("No se puede actualizar: la carpeta de la base de datos '%1' es de sólo lectura.")
                           .arg(QDir::toNativeSeparators(folder));
  testsupport::FullDisk how = testsupport::FullDisk::Failed;
  testsupport::OtroPuesto child([&](testsupport::OtroPuesto&) {
    db::Database b = db::OpenDatabase(path);
    b.BeginTrans();
    b.Execute("UPDATE T SET N = 2");
    how = testsupport::makeReadOnlyNow(folder);
    if (how == testsupport::FullDisk::Failed) return 2;
    const std::vector<std::pair<const char*, std::function<void()>>> steps = {
        {"commit", [&] { b.CommitTrans(); }},
        // The failed commit leaves its level open, as a guard then rolls it back.
        {"a write after it", [&] {
           base::ErrorTrap undo;
           undo.run([&] { b.Rollback(); });
           b.Execute("UPDATE T SET N = 3");
         }},
        {"a read after it", [&] { b.ReadRows("SELECT N FROM T", {}, [](const std::vector<base::Variant>&) { return true; }); }},
    };
    int code = 10;
    for (const auto& [name, step] : steps) {
      ++code;
      base::ErrorTrap trap;
      if (trap.run(step) || trap.number() != 3027 || trap.description() != said) {
        std::fprintf(stderr, "%s: %d %s\n", name, trap.number(), qPrintable(trap.description()));
        return code;
      }
    }
    return 0;
  });
  const int rc = child.terminar();
  QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
  if (rc == 2) GTEST_SKIP() << "no read-only folder can be had here";
  EXPECT_EQ(rc, 0) << "11 the commit, 12 a write after it, 13 a read after it";
}

// A refused open, creation or SELECT ... INTO names the file by the host
// path the drive maps it to (in the case the folder holds it), never in the
// drive form the program stores; the rest of the text is the platform's own.
TEST_F(DbTest, RefusalsNameTheFileAsTheDesktopNamesIt) {
  makeTable("Clientes", {{"Empresa", db::dbText}});
  dir.write("Veldb/Vacio.mdb", QByteArray());
  dir.write("Veldb/Texto.mdb", QByteArray("no soy una base de datos\n").repeated(100));
  d.Close();
  dir.write("Veldb/Cabecera.mdb", dir.read("Veldb/Clientes.mdb").left(100));
  d = db::OpenDatabase(path);
  const struct {
    const char* caso;
    std::function<void()> paso;
    int numero;
    const char* dice;
    const char* ruta;
  } casos[] = {
      {"open a missing file", [] { db::OpenDatabase("c:\\Veldb\\NoHay.mdb"); }, 3024,
       "No se encuentra el archivo '%1'.", "Veldb/NoHay.mdb"},
      {"open an empty file, named in another case", [] { db::OpenDatabase("C:\\VELDB\\vacio.MDB"); }, 3343,
       "Formato de base de datos '%1' no reconocido.", "Veldb/Vacio.mdb"},
      {"open a text file", [] { db::OpenDatabase("c:\\Veldb\\Texto.mdb"); }, 3343,
       "Formato de base de datos '%1' no reconocido.", "Veldb/Texto.mdb"},
      {"open a file another holder has", [this] {
         files::HeldFile otro;
         otro.open("c:\\Veldb\\Texto.mdb");
         db::OpenDatabase("c:\\Veldb\\texto.mdb");
       }, 3045, "No se pudo usar '%1'; el archivo ya está en uso.", "Veldb/Texto.mdb"},
      {"open a header alone", [] { db::OpenDatabase("c:\\Veldb\\Cabecera.mdb"); }, 3049,
       "No se puede abrir la base de datos '%1'. Puede que no sea una base de datos reconocida o que el archivo esté dañado.", "Veldb/Cabecera.mdb"},
      {"create in a missing folder", [] { db::CreateDatabase("c:\\NoHay\\x.mdb"); }, 3044,
       "'%1' no es una ruta válida.", "NoHay/x.mdb"},
      {"select into a missing folder",
       [this] { d.Execute("SELECT Empresa INTO R IN 'c:\\NoHay\\Nuevo.mdb' FROM Clientes"); }, 3044,
       "'%1' no es una ruta válida.", "NoHay/Nuevo.mdb"},
      {"select into a text file",
       [this] { d.Execute("SELECT Empresa INTO R IN 'C:\\veldb\\TEXTO.mdb' FROM Clientes"); }, 3343,
       "Formato de base de datos '%1' no reconocido.", "Veldb/Texto.mdb"},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.caso);
    try {
      c.paso();
      ADD_FAILURE() << "the step passed";
    } catch (const base::RuntimeError& e) {
      EXPECT_EQ(e.number(), c.numero);
      EXPECT_EQ(e.description(), QString::fromUtf8(c.dice).arg(dir.host(c.ruta)));
      EXPECT_FALSE(e.description().contains(QLatin1String(":\\"))) << e.description().toStdString();
    }
  }
}

TEST_F(DbTest, AFailedSelectIntoLeavesNoFile) {
  makeTable("Clientes", {{"Empresa", db::dbText}});
  EXPECT_EQ(errorOf([&] { d.Execute("SELECT NoCampo INTO R IN 'c:\\Veldb\\Nuevo.mdb' FROM Clientes"); }), 3061);
  EXPECT_FALSE(dir.exists("Veldb/Nuevo.mdb"));
  EXPECT_EQ(errorOf([&] { d.Execute("SELECT Empresa INTO R IN 'c:\\NoHay\\Nuevo.mdb' FROM Clientes"); }), 3044);
  // Into a file that is no database: refused, the file as it was.
  dir.write("Veldb/Texto.mdb", "no soy una base de datos");
  EXPECT_EQ(errorOf([&] { d.Execute("SELECT Empresa INTO R IN 'c:\\Veldb\\Texto.mdb' FROM Clientes"); }), 3343);
  EXPECT_EQ(dir.read("Veldb/Texto.mdb"), QByteArray("no soy una base de datos"));
  // The database itself still works.
  EXPECT_EQ(d.Execute("INSERT INTO Clientes VALUES ('Acme')"), 1);
}

// The program keeps its database and recordsets in a function static, which
// goes after the layer's own statics when the process exits.
TEST_F(DbTest, RecordsetsHeldInStaticsCloseCleanlyAtExit) {
  makeTable("Clientes", {{"Empresa", db::dbText}});
  d.Execute("INSERT INTO Clientes (Empresa) VALUES ('A')");
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  EXPECT_EXIT(
      {
        static db::Database held;
        static db::Recordset rs;
        held = db::OpenDatabase(path);
        rs = held.OpenRecordset("SELECT * FROM Clientes");
        rs.MoveLast();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
}

// A read-ahead keeps the file in the system's memory while it runs: what the
// system lets go of is read back within a few of its looks, without a
// statement asking for it, and so is what the job's own writes added to the
// file since the reader began. On a file system that keeps everything in
// memory the pages never go, and the test shows only that nothing breaks.
TEST_F(DbTest, AReadAheadReadsBackWhatTheSystemLetGoOf) {
  makeTable("T", {{"Texto", db::dbText}});
  const auto insert = [&](int rows) {
    d.BeginTrans();
    for (int i = 0; i < rows; ++i)
      d.Execute(QStringLiteral("INSERT INTO T VALUES ('%1')").arg(QString(100, QChar('a' + i % 26))));
    d.CommitTrans();
  };
  insert(2000);
  const QByteArray host = QFile::encodeName(dir.host("Veldb/Clientes.mdb"));
  // Whether the system holds every page of the file, asked as the reader
  // asks it; the test's own descriptor is closed only after the database is.
  const int fd = ::open(host.constData(), O_RDONLY);
  ASSERT_GE(fd, 0);
  const off_t size = ::lseek(fd, 0, SEEK_END);
  ASSERT_GT(size, 100 * 1024);
  const auto heldWhole = [&] {
    const off_t now = ::lseek(fd, 0, SEEK_END);
    void* map = ::mmap(nullptr, size_t(now), PROT_READ, MAP_SHARED, fd, 0);
    if (map == MAP_FAILED) return false;
    std::vector<unsigned char> pages(size_t((now + ::sysconf(_SC_PAGESIZE) - 1) / ::sysconf(_SC_PAGESIZE)));
    const bool asked = ::mincore(map, size_t(now), pages.data()) == 0;
    ::munmap(map, size_t(now));
    return asked && std::all_of(pages.begin(), pages.end(), [](unsigned char p) { return p & 1; });
  };
  {
    db::FileReadAhead ahead(d);
    QElapsedTimer waited;
    waited.start();
    while (!ahead.readOnce() && waited.elapsed() < 20000) QThread::msleep(2);
    ASSERT_TRUE(ahead.readOnce()) << "the first reading never ended";
    EXPECT_EQ(ahead.bytesRead(), qint64(size));
    const struct {
      const char* what;
      int rowsAdded;  // before the system lets go of the file
    } cases[] = {{"the file as it was", 0}, {"the file lengthened since", 40000}};
    for (const auto& c : cases) {
      SCOPED_TRACE(c.what);
      if (c.rowsAdded) {
        insert(c.rowsAdded);
        ASSERT_GT(::lseek(fd, 0, SEEK_END), size + 4 * 1024 * 1024);
      }
      ::posix_fadvise(fd, 0, 0, POSIX_FADV_DONTNEED);
      waited.restart();
      while (!heldWhole() && waited.elapsed() < 20000) QThread::msleep(20);
      EXPECT_TRUE(heldWhole()) << "what the system let go of was not read back";
    }
    ahead.stop();
  }
  d.Close();
  ::close(fd);
}
