/*
 * Exercises the file operations on a small tree of files, naming them by drive paths such as
 * c:\veldb and looking at the outcome through the host's own paths. Most refusals are tables of
 * cases run in one loop, where errorOf turns what is raised into its number and gives 0 when
 * nothing is. After the refusals the contents are read again, to show that nothing changed. Holds
 * on open files are also tried between processes: the program starts itself again with two
 * environment variables that tell the second copy what to do, and reads its answers from its
 * output.
 */
#include "platform/files/fileops.h"

#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "tests/support/errorof.h"
#include "tests/support/testdir.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QRegularExpression>
#include <functional>
#include <gtest/gtest.h>
#include <iostream>
#include <string>

#include <sys/stat.h>

namespace {

using testsupport::errorOf;

// Googletest builds a new fixture for each test, so changes made by one test to these three files
// are not carried to the next. The contents are distinct words that show which file ended up
// where; "database" is also 8 bytes long, which the length test counts on.
class FileOps : public ::testing::Test {
protected:
  void SetUp() override {
    dir_.write("Veldb/Clientes.mdb", "database");
    dir_.write("Veldb/PerfilReal.pfl", "profile");
    dir_.write("Veldb/Sub/nota.txt", "note");
  }
  testsupport::TestDir dir_;
};

TEST_F(FileOps, ExistsTellsFilesFromFolders) {
  EXPECT_TRUE(files::fileExists("c:\\VELDB\\clientes.mdb"));
  // A folder is not a file and a file is not a folder, even though the path itself exists.
  EXPECT_FALSE(files::fileExists("c:\\veldb"));
  EXPECT_TRUE(files::folderExists("c:\\veldb\\SUB"));
  EXPECT_FALSE(files::folderExists("c:\\veldb\\clientes.mdb"));
  EXPECT_FALSE(files::fileExists("c:\\veldb\\otro.mdb"));
  // Paths that cannot be resolved exist as nothing; they raise nowhere here.
  EXPECT_FALSE(files::fileExists("q:\\veldb\\clientes.mdb"));
  EXPECT_FALSE(files::fileExists(""));
  EXPECT_FALSE(files::folderExists("c:\\a|b"));
}

TEST_F(FileOps, CopyKeepsContentModificationTimeAndReadOnly) {
  // A time far in the past cannot be mistaken for the moment of the copy, so finding it on the
  // target shows that it was carried over.
  const base::Date when = base::Date::fromParts(2003, 5, 17, 10, 20, 31);
  files::setModified("c:\\veldb\\clientes.mdb", when);
  files::copyFile("c:\\veldb\\clientes.mdb", "c:\\veldb\\sub\\Copia.mdb");
  EXPECT_EQ(dir_.read("Veldb/Sub/Copia.mdb"), "database");
  EXPECT_EQ(files::modified("c:\\veldb\\sub\\copia.mdb"), when);
  // Over an existing target (in another case), and with the read-only attribute.
  files::setAttributes("c:\\veldb\\perfilreal.pfl", files::ReadOnly);
  // The existing entry Copia.mdb is found in spite of the capitals and keeps its own spelling.
  // Content and read-only attribute both come from the source.
  files::copyFile("c:\\veldb\\perfilreal.pfl", "c:\\veldb\\sub\\COPIA.MDB");
  EXPECT_EQ(dir_.read("Veldb/Sub/Copia.mdb"), "profile");
  EXPECT_EQ(files::attributes("c:\\veldb\\sub\\copia.mdb"), int(files::ReadOnly));
  // Nothing but the copy is left in the folder.
  EXPECT_EQ(QDir(dir_.host("Veldb/Sub")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"Copia.mdb", "nota.txt"}));
}

TEST_F(FileOps, CopyRefusals) {
  dir_.write("Veldb/Solo.txt", "read only");
  files::setAttributes("c:\\veldb\\solo.txt", files::ReadOnly);
  files::HeldFile held;
  // Held until the end of the test: it makes the file a refused target in the table below and a
  // readable source after it.
  held.open("c:\\veldb\\sub\\nota.txt");
  // 53 is a source that is missing or is a folder, 76 a missing target folder, 75 a target that is
  // read-only or is a folder, 70 a target in use, and 68 a drive that does not exist. Copying a
  // file onto itself, also under another case, counts as in use.
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"c:\\veldb\\falta.mdb", "c:\\veldb\\x.mdb", 53},
      {"c:\\veldb\\sub", "c:\\veldb\\x.mdb", 53},
      {"c:\\veldb\\clientes.mdb", "c:\\falta\\x.mdb", 76},
      {"c:\\veldb\\clientes.mdb", "c:\\veldb\\solo.txt", 75},
      {"c:\\veldb\\clientes.mdb", "c:\\veldb\\sub", 75},
      {"c:\\veldb\\clientes.mdb", "c:\\veldb\\sub\\nota.txt", 70},
      {"c:\\veldb\\clientes.mdb", "c:\\VELDB\\CLIENTES.MDB", 70},
      {"q:\\x", "c:\\veldb\\x.mdb", 68},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { files::copyFile(c.from, c.to); }), c.error) << c.from << " -> " << c.to;
  // Every refused target keeps its content.
  EXPECT_EQ(dir_.read("Veldb/Solo.txt"), "read only");
  EXPECT_EQ(dir_.read("Veldb/Sub/nota.txt"), "note");
  EXPECT_EQ(dir_.read("Veldb/Clientes.mdb"), "database");
  // A held source can still be copied: its holder's data is readable.
  files::copyFile("c:\\veldb\\sub\\nota.txt", "c:\\veldb\\nota2.txt");
  EXPECT_EQ(dir_.read("Veldb/nota2.txt"), "note");
}

// A copy under a name nothing holds yet never replaces what is there: a
// file, or a link (also one that leads nowhere), keeps its place.
TEST_F(FileOps, ACopyUnderANewNameIsWholeAndNeverReplacesWhatIsThere) {
  // This operation takes host paths, while the calls around it take drive paths.
  const QString veldb = dir_.host("Veldb");
  const base::Date when = base::Date::fromParts(2003, 5, 17, 10, 20, 31);
  files::setModified("c:\\veldb\\clientes.mdb", when);
  files::copyHostFileAsNew(veldb + "/Clientes.mdb", veldb + "/Sub/Copia.mdb");
  EXPECT_EQ(dir_.read("Veldb/Sub/Copia.mdb"), "database");
  EXPECT_EQ(files::modified("c:\\veldb\\sub\\copia.mdb"), when);

  // The link leads to nothing, so a test for existence that follows links would call the name
  // free. The expected 58 requires looking at the entry itself.
  ASSERT_TRUE(QFile::link(veldb + "/Nada", veldb + "/Sub/Enlace.mdb"));
  // Opening a pipe for reading normally waits until something writes to it. The case expects an
  // answer of 75 instead of a wait.
  ASSERT_EQ(::mkfifo(QFile::encodeName(veldb + "/Tubo").constData(), 0600), 0);
  // A target that exists in whatever form gives 58, a folder included, where the replacing copy
  // gives 75 for a folder.
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"Clientes.mdb", "Sub/nota.txt", 58}, {"Clientes.mdb", "Sub/Enlace.mdb", 58}, {"Clientes.mdb", "Sub", 58},
      {"Falta.mdb", "Sub/x.mdb", 53},       {"Sub", "Sub/x.mdb", 53},              {"Tubo", "Sub/x.mdb", 75},
      {"Clientes.mdb", "Falta/x.mdb", 76},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { files::copyHostFileAsNew(veldb + "/" + c.from, veldb + "/" + c.to); }), c.error)
        << c.from << " -> " << c.to;
  EXPECT_EQ(dir_.read("Veldb/Sub/nota.txt"), "note");
  // The listing below includes QDir::System because Qt otherwise leaves broken links out, and
  // Enlace.mdb would be missing from it.
  EXPECT_TRUE(QFileInfo(veldb + "/Sub/Enlace.mdb").isSymLink());
  // Nothing but the copy and what was there is left in the folder.
  EXPECT_EQ(QDir(veldb + "/Sub").entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
            QStringList({"Copia.mdb", "Enlace.mdb", "nota.txt"}));
}

TEST_F(FileOps, RemoveFile) {
  files::removeFile("C:\\Veldb\\CLIENTES.MDB");
  EXPECT_FALSE(dir_.exists("Veldb/Clientes.mdb"));
  // The file is already gone. A folder gives the same number, since there is no file of that name
  // to delete.
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\veldb\\clientes.mdb"); }), 53);
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\veldb\\sub"); }), 53);

  // A read-only file is refused until its attribute is cleared.
  files::setAttributes("c:\\veldb\\perfilreal.pfl", files::ReadOnly);
  // On POSIX systems deleting goes by the folder's permissions and not the file's, so the refusal
  // has to come from looking at the file's own attribute.
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\veldb\\perfilreal.pfl"); }), 75);
  EXPECT_TRUE(dir_.exists("Veldb/PerfilReal.pfl"));
  files::setAttributes("c:\\veldb\\perfilreal.pfl", files::Normal);
  EXPECT_EQ(files::attributes("c:\\veldb\\perfilreal.pfl"), int(files::Normal));
  files::removeFile("c:\\veldb\\perfilreal.pfl");
  EXPECT_FALSE(dir_.exists("Veldb/PerfilReal.pfl"));
}

TEST_F(FileOps, RemoveByPattern) {
  dir_.write("Tmp/a.tmp", "1");
  dir_.write("Tmp/B.TMP", "2");
  dir_.write("Tmp/c.txt", "3");
  // The folder's name matches the pattern, but a pattern removes files alone: d.tmp must still be
  // there.
  dir_.write("Tmp/d.tmp/inside", "folder named like a match");
  files::removeFile("c:\\tmp\\*.tmp");
  EXPECT_EQ(QDir(dir_.host("Tmp")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
            QStringList({"c.txt", "d.tmp"}));
  // The folder d.tmp still matches but does not count, so there is nothing to delete and that is
  // an error. A missing folder in the pattern also gives 53, not the 76 of other operations.
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\tmp\\*.tmp"); }), 53);
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\falta\\*.*"); }), 53);
}

TEST_F(FileOps, Rename) {
  files::renameFile("c:\\veldb\\clientes.mdb", "c:\\veldb\\sub\\Viejo.mdb");
  EXPECT_EQ(dir_.read("Veldb/Sub/Viejo.mdb"), "database");
  EXPECT_FALSE(dir_.exists("Veldb/Clientes.mdb"));
  // Only the case changes: the same entry, renamed.
  files::renameFile("c:\\veldb\\sub\\viejo.mdb", "c:\\veldb\\sub\\VIEJO.mdb");
  // One entry is left, with the new spelling. A rename that looked for an existing target without
  // regard to case would meet the file itself and must not refuse it.
  EXPECT_EQ(QDir(dir_.host("Veldb/Sub")).entryList(QDir::Files), QStringList({"nota.txt", "VIEJO.mdb"}));
  // A folder moves with its content.
  files::renameFile("c:\\veldb\\sub", "c:\\Otra");
  EXPECT_EQ(dir_.read("Otra/nota.txt"), "note");

  files::HeldFile held;
  // Nota.txt moved here with its folder above. The hold makes it the file in use for the 70 below.
  held.open("c:\\otra\\nota.txt");
  // An existing target gives 58 even when it differs in case, so a rename does not replace as a
  // copy does. The last case would put a folder inside itself.
  struct Case {
    const char* from;
    const char* to;
    int error;
  } cases[] = {
      {"c:\\veldb\\falta", "c:\\veldb\\x", 53},
      {"c:\\veldb\\perfilreal.pfl", "c:\\otra\\viejo.MDB", 58},
      {"c:\\veldb\\perfilreal.pfl", "c:\\falta\\x.pfl", 76},
      {"c:\\otra\\nota.txt", "c:\\otra\\nota2.txt", 70},
      {"c:\\otra", "c:\\otra\\dentro", 75},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { files::renameFile(c.from, c.to); }), c.error) << c.from << " -> " << c.to;
  EXPECT_EQ(dir_.read("Veldb/PerfilReal.pfl"), "profile");
}

TEST_F(FileOps, Folders) {
  files::makeFolder("c:\\veldb\\Gestor");
  EXPECT_TRUE(QFileInfo(dir_.host("Veldb/Gestor")).isDir());
  // Making a folder over anything that exists gives 75, file or folder. For removal, a file is no
  // folder and counts as a missing path, 76, while a folder with content and a drive root are
  // refused with 75.
  struct Case {
    std::function<void()> op;
    int error;
    const char* what;
  } cases[] = {
      {[] { files::makeFolder("c:\\VELDB\\gestor"); }, 75, "make an existing folder"},
      {[] { files::makeFolder("c:\\veldb\\clientes.mdb"); }, 75, "make over a file"},
      {[] { files::makeFolder("c:\\falta\\gestor"); }, 76, "make below a missing folder"},
      {[] { files::removeFolder("c:\\veldb\\sub"); }, 75, "remove a folder with files"},
      {[] { files::removeFolder("c:\\falta"); }, 76, "remove a missing folder"},
      {[] { files::removeFolder("c:\\veldb\\clientes.mdb"); }, 76, "remove a file as a folder"},
      {[] { files::removeFolder("c:\\"); }, 75, "remove a drive root"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.op), c.error) << c.what;
  // Empty, so it can be removed, and found under another case.
  files::removeFolder("c:\\veldb\\GESTOR");
  EXPECT_FALSE(dir_.exists("Veldb/Gestor"));
}

TEST_F(FileOps, ListByPattern) {
  // The names differ in case, in length before the extension and in having an extension at all.
  // ".oculto.ini" matches *.ini but is hidden, and the lists below leave it out.
  for (const char* name : {"b.INI", "a.ini", "ab.ini", "abc.ini", "Leame", "x.pfl", ".oculto.ini"})
    dir_.write(QString("L/") + name, "x");
  // A folder named like a match, which must appear when folders are asked for and be absent among
  // the files.
  dir_.write("L/Carpeta.ini/f", "x");
  dir_.write("L/otra/f", "x");
  // Results come sorted without regard to case. "*.*" also takes Leame, which has no point, and a
  // path ending in a backslash lists the whole folder. "A?.INI" needs exactly one character after
  // the A: a.ini is too short and abc.ini too long. A missing folder gives an empty list.
  struct Case {
    const char* pattern;
    QStringList expected;
  } cases[] = {
      {"c:\\l\\*.ini", {"a.ini", "ab.ini", "abc.ini", "b.INI"}},
      {"c:\\l\\*.*", {"a.ini", "ab.ini", "abc.ini", "b.INI", "Leame", "x.pfl"}},
      {"c:\\l\\", {"a.ini", "ab.ini", "abc.ini", "b.INI", "Leame", "x.pfl"}},
      {"c:\\l\\A?.INI", {"ab.ini"}},
      {"c:\\l\\*b*", {"ab.ini", "abc.ini", "b.INI"}},
      {"c:\\l\\leame", {"Leame"}},
      {"c:\\l\\leame.*", {"Leame"}},
      {"c:\\l\\*.pf", {}},
      {"c:\\falta\\*.*", {}},
  };
  for (const Case& c : cases) EXPECT_EQ(files::list(c.pattern), c.expected) << c.pattern;
  EXPECT_EQ(files::list("c:\\l\\*", files::ListKind::Folders), QStringList({"Carpeta.ini", "otra"}));
  EXPECT_EQ(files::list("c:\\l\\*.ini", files::ListKind::Folders), QStringList({"Carpeta.ini"}));
  // An unknown drive raises, unlike the missing folder in the table above.
  EXPECT_EQ(errorOf([] { files::list("q:\\*.*"); }), 68);
  // Relative to the current folder.
  const QString old = QDir::currentPath();
  // The current folder belongs to the whole process, so the old one is put back below for the
  // tests that follow.
  files::setCurrentFolder("c:\\l");
  EXPECT_EQ(files::list("*.pfl"), QStringList({"x.pfl"}));
  QDir::setCurrent(old);
}

TEST(Patterns, MatchAsThePlatformDoes) {
  // A final ".*" also accepts a name without an extension, "*" may stand for nothing and "?" needs
  // one character. "aaaa" fails against "*a*a*a*a*a" because the pattern asks for five and the
  // name has four; a matcher has to go back over its choices and still end. Case is ignored for
  // accented letters too.
  struct Case {
    const char* name;
    const char* pattern;
    bool match;
  } cases[] = {
      {"Clientes.mdb", "*.MDB", true},
      {"Clientes.mdb", "*.*", true},
      {"Leame", "*.*", true},
      {"Leame", "*", true},
      {"Leame", "Leame.*", true},
      {"Leame", "*.txt", false},
      {"a.b.c", "*.c", true},
      {"a.b.c", "a*c", true},
      {"abc", "a?c", true},
      {"ac", "a?c", false},
      {"abc", "a??c", false},
      {"aXbXc", "*X*X*", true},
      {"aaaa", "*a*a*a*a*a", false},
      {"Ñandú", "ñ*Ú", true},
      {"", "*", true},
      {"", "?", false},
  };
  // Both texts are decoded as UTF-8, since Ñ takes more than one byte in the literal.
  for (const Case& c : cases)
    EXPECT_EQ(files::matchesPattern(QString::fromUtf8(c.name), QString::fromUtf8(c.pattern)), c.match)
        << c.name << " ~ " << c.pattern;
}

TEST_F(FileOps, DatesLengthsAndAttributes) {
  // The odd second matters: a time rounded to steps of two seconds would not come back equal.
  const base::Date when = base::Date::fromParts(1999, 12, 31, 23, 59, 1);
  files::setModified("c:\\veldb\\CLIENTES.mdb", when);
  EXPECT_EQ(files::modified("c:\\veldb\\clientes.mdb"), when);
  EXPECT_EQ(files::modified("c:\\veldb\\clientes.mdb").second(), 1);
  EXPECT_EQ(files::fileLength("c:\\veldb\\clientes.mdb"), 8);
  EXPECT_EQ(files::attributes("c:\\veldb\\sub"), int(files::Directory));
  // Reading and setting alike give 53 for a missing file. The values passed to the two setters
  // play no part.
  for (auto op : std::initializer_list<std::function<void()>>{
           [] { files::modified("c:\\falta"); }, [] { files::setModified("c:\\falta", base::Date(1)); },
           [] { files::fileLength("c:\\falta"); }, [] { files::attributes("c:\\falta"); },
           [] { files::setAttributes("c:\\falta", 0); }})
    EXPECT_EQ(errorOf(op), 53);
  files::setAttributes("c:\\veldb\\clientes.mdb", files::ReadOnly);
  EXPECT_EQ(files::attributes("c:\\veldb\\clientes.mdb"), int(files::ReadOnly));
  // On the host the read-only attribute is the owner's write permission taken away.
  EXPECT_EQ(QFileInfo(dir_.host("Veldb/Clientes.mdb")).permissions() & QFile::WriteOwner, 0);
}

TEST_F(FileOps, WholeFileReadsAndWrites) {
  files::writeAt("c:\\veldb\\nuevo.bin", "abcdef");
  // Two bytes written at offset 2 replace "cd" and leave the rest, so "abcdef" becomes "abXYef".
  // The other spelling reaches the same file.
  files::writeAt("C:\\VELDB\\NUEVO.BIN", "XY", 2);
  EXPECT_EQ(dir_.read("Veldb/nuevo.bin"), "abXYef");  // one file, never shortened
  EXPECT_EQ(files::readAll("c:\\veldb\\Nuevo.bin"), "abXYef");
  // Ten bytes are asked for from offset 4 of 6, and the 2 that exist are given. Starting past the
  // end, as on the next line, gives an empty result and no error.
  EXPECT_EQ(files::readPart("c:\\veldb\\nuevo.bin", 4, 10), "ef");
  EXPECT_EQ(files::readPart("c:\\veldb\\nuevo.bin", 10, 10), "");

  // Unlike writeAt, this leaves exactly the new content: six bytes become one.
  files::replaceContent("c:\\veldb\\nuevo.bin", "z");
  EXPECT_EQ(dir_.read("Veldb/nuevo.bin"), "z");
  // Hidden files are listed too, so a working file left behind by the replacement would show here.
  EXPECT_EQ(QDir(dir_.host("Veldb")).entryList(QDir::Files | QDir::Hidden),
            QStringList({"Clientes.mdb", "nuevo.bin", "PerfilReal.pfl"}));

  files::setAttributes("c:\\veldb\\perfilreal.pfl", files::ReadOnly);
  // A missing file is 53 when reading, but writing can create it, so there the missing folder is
  // what fails, with 76. Read-only files and folders give 75.
  struct Case {
    std::function<void()> op;
    int error;
    const char* what;
  } cases[] = {
      {[] { files::readAll("c:\\veldb\\falta.bin"); }, 53, "read a missing file"},
      {[] { files::readAll("c:\\veldb\\sub"); }, 75, "read a folder"},
      {[] { files::writeAt("c:\\falta\\x.bin", "x"); }, 76, "write in a missing folder"},
      {[] { files::writeAt("c:\\veldb\\perfilreal.pfl", "x"); }, 75, "write a read-only file"},
      {[] { files::writeAt("c:\\veldb\\sub", "x"); }, 75, "write a folder"},
      {[] { files::replaceContent("c:\\veldb\\perfilreal.pfl", "x"); }, 75, "replace a read-only file"},
      {[] { files::replaceContent("c:\\falta\\x.bin", "x"); }, 76, "replace in a missing folder"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.op), c.error) << c.what;
  EXPECT_EQ(dir_.read("Veldb/PerfilReal.pfl"), "profile");
}

// ---- Files held open --------------------------------------------------------

TEST_F(FileOps, HeldFileRefusesDeleteRenameAndOverwriteButNotReading) {
  files::HeldFile lock;
  lock.open("c:\\veldb\\Bloqueo.bin");
  // Written through the hold itself, which stays open; the same write by path is refused below.
  lock.write("holder data");
  EXPECT_TRUE(lock.isOpen());
  EXPECT_TRUE(files::isHeld("C:\\VELDB\\BLOQUEO.BIN"));
  EXPECT_FALSE(files::isHeld("c:\\veldb\\clientes.mdb"));
  // An unknown drive answers false here and does not raise.
  EXPECT_FALSE(files::isHeld("q:\\nada"));

  // Each of these would delete, move or change the held file, and each must give 70. For the
  // pattern this means that a match in use is reported, not passed over.
  struct Case {
    std::function<void()> op;
    const char* what;
  } cases[] = {
      {[] { files::removeFile("c:\\veldb\\bloqueo.bin"); }, "delete"},
      {[] { files::removeFile("c:\\veldb\\*.bin"); }, "delete by pattern"},
      {[] { files::renameFile("c:\\veldb\\bloqueo.bin", "c:\\veldb\\otro.bin"); }, "rename"},
      {[] { files::copyFile("c:\\veldb\\clientes.mdb", "c:\\veldb\\bloqueo.bin"); }, "copy onto"},
      {[] { files::writeAt("c:\\veldb\\bloqueo.bin", "x"); }, "write"},
      {[] { files::replaceContent("c:\\veldb\\bloqueo.bin", "x"); }, "replace"},
      {[] {
         // A second object in the same process is refused as well, so the hold belongs to one
         // object and not to the process.
         files::HeldFile second;
         second.open("c:\\veldb\\bloqueo.bin");
       },
       "hold again"},
  };
  for (const Case& c : cases) EXPECT_EQ(errorOf(c.op), 70) << c.what;
  EXPECT_EQ(files::readAll("c:\\veldb\\bloqueo.bin"), "holder data");

  // Releasing the hold leaves the file in place, and the delete that was refused above now
  // succeeds.
  lock.close();
  EXPECT_FALSE(files::isHeld("c:\\veldb\\bloqueo.bin"));
  files::removeFile("c:\\veldb\\bloqueo.bin");
  EXPECT_FALSE(dir_.exists("Veldb/Bloqueo.bin"));
}

TEST_F(FileOps, HeldFileOpenAndWriteRefusals) {
  files::HeldFile f;
  EXPECT_EQ(errorOf([&] { f.write("x"); }), 52);  // nothing open
  files::setAttributes("c:\\veldb\\perfilreal.pfl", files::ReadOnly);
  EXPECT_EQ(errorOf([&] { f.open("c:\\veldb\\perfilreal.pfl"); }), 75);
  EXPECT_EQ(errorOf([&] { f.open("c:\\falta\\bloqueo.bin"); }), 76);
  EXPECT_EQ(errorOf([&] { f.open("c:\\veldb\\sub"); }), 75);
  // Three failed opens leave the object closed and ready for the open that follows.
  EXPECT_FALSE(f.isOpen());
  // Opening an existing file keeps its content; writes never shorten it.
  f.open("c:\\veldb\\clientes.mdb");
  // Writing starts at the beginning of the file: "DA" covers the first two letters of "database"
  // and the other six stay.
  f.write("DA");
  EXPECT_EQ(dir_.read("Veldb/Clientes.mdb"), "DAtabase");
  // The hold goes with the object.
  {
    // No close() is called: the end of this block has to release the file.
    files::HeldFile scoped;
    scoped.open("c:\\veldb\\sub\\nota.txt");
  }
  EXPECT_FALSE(files::isHeld("c:\\veldb\\sub\\nota.txt"));
}

// The second process of the cases below: this same test program started again
// with VELNARIS_CHILD_ACTION set. Run alone it has nothing to do.
TEST(HeldFileChild, Act) {
  const QString action = qEnvironmentVariable("VELNARIS_CHILD_ACTION");
  if (action.isEmpty()) GTEST_SKIP() << "runs only as the second process of the held-file cases";
  const QString path = qEnvironmentVariable("VELNARIS_CHILD_FILE");
  if (action == "delete") {
    // The parent reads this line from a pipe, so std::endl matters: it sends the text at once. The
    // number is errorOf's, 0 when the delete worked.
    std::cout << "RESULT=" << errorOf([&] { files::removeFile(path); }) << std::endl;
  } else if (action == "hold") {
    files::HeldFile f;
    f.open(path);
    f.write("held by the child");
    // Printed after the open and the write, so once the parent sees it the file is held and has
    // its content.
    std::cout << "HELD" << std::endl;
    std::string line;
    std::getline(std::cin, line);  // until the parent closes our input or kills us
  }
}

// Owns the second process from its start to its end. The constructor starts it, waitFor() reads
// its answers, and whatever still runs is killed on destruction, so a failed test leaves no holder
// behind.
class ChildProcess {
public:
  ChildProcess(const char* action, const QString& path) {
    // The child gets this process's environment with the two variables added. It has to be set
    // before start(), which is when it is handed over.
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert("VELNARIS_CHILD_ACTION", action);
    env.insert("VELNARIS_CHILD_FILE", path);
    process_.setProcessEnvironment(env);
    // The filter makes the new copy run the Act test alone; without it the child would run the
    // whole program again.
    process_.start(QCoreApplication::applicationFilePath(), {"--gtest_filter=HeldFileChild.Act"});
  }
  ~ChildProcess() {
    // A child with the "hold" action waits for input and would not end by itself while this object
    // keeps its pipe open.
    if (process_.state() != QProcess::NotRunning) {
      process_.kill();
      process_.waitForFinished(10000);
    }
  }
  // Waits for the line "<key>..." on the child's output and answers the rest.
  QString waitFor(const QString& key) {
    // The key goes into the expression as it is, so it must hold no special characters. Multiline
    // mode lets it match one line among those googletest prints around it.
    QRegularExpression re("^" + key + "(.*)$", QRegularExpression::MultilineOption);
    // What has been read is searched before waiting for more, so an answer that came with an
    // earlier piece of output is found.
    while (true) {
      const auto m = re.match(QString::fromUtf8(output_));
      if (m.hasMatch()) return m.captured(1).trimmed();
      // No new output within 20 seconds, or a child that has ended, gives a text that no expected
      // answer equals, so the test fails and does not hang.
      if (!process_.waitForReadyRead(20000)) return "<no answer>";
      output_ += process_.readAllStandardOutput();
    }
  }
  void crash() {
    // On Unix this kill cannot be caught, so the child runs no destructor and closes nothing
    // itself. Waiting afterwards makes sure that the process is gone before the caller looks at
    // the file.
    process_.kill();
    process_.waitForFinished(20000);
  }

private:
  QProcess process_;
  // Keeps everything read so far, because a line may arrive in several pieces.
  QByteArray output_;
};

TEST_F(FileOps, AnotherProcessCannotDeleteAHeldFile) {
  files::HeldFile lock;
  lock.open("c:\\veldb\\bloqueo.bin");
  lock.write("ours");
  {
    // The child uses another spelling of the name, so the hold must be recognised across processes
    // and across case at once.
    ChildProcess child("delete", "c:\\veldb\\BLOQUEO.bin");
    EXPECT_EQ(child.waitFor("RESULT="), "70");
  }
  EXPECT_EQ(dir_.read("Veldb/bloqueo.bin"), "ours");
  // The same request is repeated without the hold and gives 0, which shows that the hold alone
  // caused the 70.
  lock.close();
  ChildProcess child("delete", "c:\\veldb\\bloqueo.bin");
  EXPECT_EQ(child.waitFor("RESULT="), "0");
  EXPECT_FALSE(dir_.exists("Veldb/bloqueo.bin"));
}

TEST_F(FileOps, AFileHeldByAnotherProcessIsFreedWhenItEnds) {
  ChildProcess child("hold", "c:\\veldb\\Bloqueo.bin");
  // Nothing follows the key on that line, hence the empty text. Asserted, because the checks below
  // mean nothing until the child holds the file.
  ASSERT_EQ(child.waitFor("HELD"), "");
  EXPECT_TRUE(files::isHeld("c:\\veldb\\bloqueo.bin"));
  EXPECT_EQ(errorOf([] { files::removeFile("c:\\veldb\\bloqueo.bin"); }), 70);
  EXPECT_EQ(errorOf([] { files::renameFile("c:\\veldb\\bloqueo.bin", "c:\\veldb\\b2.bin"); }), 70);
  files::HeldFile ours;
  EXPECT_EQ(errorOf([&] { ours.open("c:\\veldb\\bloqueo.bin"); }), 70);
  // Reading stays possible from another process, as it is within the holder's own.
  EXPECT_EQ(files::readAll("c:\\veldb\\bloqueo.bin"), "held by the child");

  // A holder that stops without releasing leaves the file, and nobody holds it.
  child.crash();
  EXPECT_TRUE(dir_.exists("Veldb/Bloqueo.bin"));
  // The hold ended with the process and not with a cleanup step. A mark left in the file or beside
  // it would still say held here.
  EXPECT_FALSE(files::isHeld("c:\\veldb\\bloqueo.bin"));
  files::removeFile("c:\\veldb\\bloqueo.bin");
  EXPECT_FALSE(dir_.exists("Veldb/Bloqueo.bin"));
}

}  // namespace
