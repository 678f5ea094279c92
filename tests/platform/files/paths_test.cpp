#include "platform/files/paths.h"

#include "platform/base/errors.h"
#include "tests/support/errorof.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// Sets VELNARIS_DRIVES for one case and puts the old value back.
class DrivesEnv {
public:
  explicit DrivesEnv(const QByteArray* value) : old_(qgetenv("VELNARIS_DRIVES")), had_(qEnvironmentVariableIsSet("VELNARIS_DRIVES")) {
    if (value) qputenv("VELNARIS_DRIVES", *value);
    else qunsetenv("VELNARIS_DRIVES");
  }
  ~DrivesEnv() {
    if (had_) qputenv("VELNARIS_DRIVES", old_);
    else qunsetenv("VELNARIS_DRIVES");
  }

private:
  QByteArray old_;
  bool had_;
};

QString table(const QList<files::Drive>& ds) {
  QStringList out;
  for (const files::Drive& d : ds) out << QString(d.letter) + "=" + d.root;
  return out.join(";");
}

using testsupport::errorOf;

TEST(Drives, DefaultsAreHomeAndRoot) {
  DrivesEnv env(nullptr);
  EXPECT_EQ(table(files::drives()), "C=" + QDir::homePath() + ";Z=/");
}

TEST(Drives, TableFromTheEnvironment) {
  struct Case {
    QByteArray value;
    QString expected;
  } cases[] = {
      {"C=/srv/crm;D=/mnt/share", "C=/srv/crm;D=/mnt/share"},
      // Lower case letters, "X:=" keys, blanks, trailing slashes; sorted by letter.
      {" d:=/mnt/share/ ; c=/srv//crm", "C=/srv/crm;D=/mnt/share"},
      // Entries without a letter or an absolute folder are ignored.
      {"1=/x;E=relative;=/y;CC=/z;F=/f", "F=/f"},
      // A letter given twice keeps the last folder.
      {"C=/a;C=/b", "C=/b"},
      {"Z=/", "Z=/"},
  };
  for (const Case& c : cases) {
    DrivesEnv env(&c.value);
    EXPECT_EQ(table(files::drives()), c.expected) << c.value.constData();
  }
}

TEST(Drives, ListEntriesStartWithTheDrive) {
  const QByteArray value = "Z=/;C=/srv/crm";
  DrivesEnv env(&value);
  EXPECT_EQ(files::driveListEntries(), QStringList({"c: [/srv/crm]", "z: [/]"}));
}

class Paths : public ::testing::Test {
protected:
  void SetUp() override {
    oldCwd_ = QDir::currentPath();
    dir_.write("Veldb/Clientes.mdb", "x");
    dir_.write("Datos/Sub/x.ini", "x");
  }
  void TearDown() override { QDir::setCurrent(oldCwd_); }
  QString host(const QString& rel = QString()) const { return dir_.host(rel); }

  testsupport::TestDir dir_;
  QString oldCwd_;
};

TEST_F(Paths, ResolvesEveryComponentWithoutRegardToCase) {
  struct Case {
    const char* path;
    const char* host;  // below the folder of C:
  } cases[] = {
      {"C:\\veldb\\clientes.MDB", "Veldb/Clientes.mdb"},
      {"c:/VELDB/CLIENTES.mdb", "Veldb/Clientes.mdb"},
      // A new name keeps its case; the existing folder above it keeps its own.
      {"c:\\VELDB\\Nuevo.ini", "Veldb/Nuevo.ini"},
      {"c:\\nuevo\\Otro\\a.TXT", "nuevo/Otro/a.TXT"},
      {"c:\\Veldb\\..\\datos\\.\\SUB\\X.INI", "Datos/Sub/x.ini"},
      {"c:\\veldb\\\\clientes.mdb", "Veldb/Clientes.mdb"},
      // A missing folder and ".." after it: the walk goes back to what exists.
      {"c:\\falta\\..\\DATOS", "Datos"},
      {"c:\\veldb\\", "Veldb"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::toHost(c.path), host(c.host)) << c.path;
  EXPECT_EQ(files::toHost("C:\\"), host());
  EXPECT_EQ(files::toHost("c:"), host());  // current folder lies on no C: path here
}

TEST_F(Paths, DotDotStopsAtTheDriveRoot) {
  EXPECT_EQ(files::toHost("c:\\..\\..\\Veldb"), host("Veldb"));
  EXPECT_EQ(files::toHost("z:\\..\\etc"), "/etc");
}

TEST_F(Paths, TwoEntriesDifferingInCase) {
  dir_.write("a.ini", "lower");
  dir_.write("A.ini", "upper");
  EXPECT_EQ(files::toHost("c:\\a.ini"), host("a.ini"));  // the exact name first
  EXPECT_EQ(files::toHost("c:\\A.ini"), host("A.ini"));
  EXPECT_EQ(files::toHost("c:\\a.INI"), host("A.ini"));  // then the first in byte order
}

TEST_F(Paths, RelativeFormsUseTheCurrentFolder) {
  files::setCurrentFolder("c:\\DATOS");
  EXPECT_EQ(files::currentFolder(), "C:\\Datos");
  struct Case {
    const char* path;
    const char* host;
  } cases[] = {
      {"sub\\x.ini", "Datos/Sub/x.ini"},
      {".\\Sub", "Datos/Sub"},
      {"..\\veldb\\clientes.mdb", "Veldb/Clientes.mdb"},
      {"\\Veldb", "Veldb"},
      {"c:sub", "Datos/Sub"},
      {"nuevo.ini", "Datos/nuevo.ini"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(files::toHost(c.path), host(c.host)) << c.path;
}

TEST_F(Paths, BadPathsRaiseTheirNumbers) {
  struct Case {
    QString path;
    int error;
  } cases[] = {
      {"", 52},
      {"q:\\x.ini", 68},         // drive not mapped
      {"q:", 68},
      {"1:\\x", 52},
      {"\\\\servidor\\datos", 52},
      {QString("c:\\a") + QChar(0) + "b", 52},
      {"c:\\a|b", 52},
      {"c:\\a\\b:c", 52},
      {"c:\\a*.ini", 52},
      {"c:\\" + QString(256, 'x'), 52},  // one name over the host's limit
      {"c:\\" + QString(255, 'x'), 0},
      {"c:\\" + QString(128, QChar(0xF1)), 52},  // "ñ" takes two bytes on the host
      {"c:\\" + QString(127, QChar(0xF1)), 0},
  };
  for (const Case& c : cases)
    EXPECT_EQ(errorOf([&] { files::toHost(c.path); }), c.error) << c.path.left(40).toStdString();
  // A path of many short names over the host's whole-path limit.
  QString deep = "c:";
  for (int i = 0; i < 900; ++i) deep += "\\abcd";
  EXPECT_EQ(errorOf([&] { files::toHost(deep); }), 52);
}

TEST_F(Paths, HostFormsBackToDriveForm) {
  struct Case {
    QString host;
    QString drive;
  } cases[] = {
      {host(), "C:\\"},
      {host("Veldb/Clientes.mdb"), "C:\\Veldb\\Clientes.mdb"},
      {host("Veldb/"), "C:\\Veldb"},
      {"/etc/hosts", "Z:\\etc\\hosts"},
      {"/", "Z:\\"},
      // The longest root wins, but only at a component boundary.
      {host() + "x/file", "Z:\\" + (host() + "x/file").mid(1).replace('/', '\\')},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::toDrivePath(c.host), c.drive) << c.host.toStdString();
    EXPECT_EQ(files::toHost(files::toDrivePath(c.host)), QDir::cleanPath(c.host));
  }
}

TEST_F(Paths, HostPathUnderNoDriveStaysAsItIs) {
  const QByteArray value = "C=" + host().toUtf8();
  DrivesEnv env(&value);
  EXPECT_EQ(files::toDrivePath("/etc/hosts"), "/etc/hosts");
  EXPECT_EQ(files::toDrivePath(host("Veldb")), "C:\\Veldb");
}

// What a user reads names the host path a drive maps; what no drive maps,
// or toHost refuses, is named exactly as it is stored.
TEST_F(Paths, DisplayedPathsAreTheHostPathsOrAsStored) {
  const QByteArray value = "C=" + host().toUtf8();
  DrivesEnv env(&value);
  EXPECT_EQ(files::displayPath("C:\\VELDB\\clientes.mdb"), host("Veldb/Clientes.mdb"));
  EXPECT_EQ(files::displayPath("c:\\Veldb\\Nuevo.mdb"), host("Veldb/Nuevo.mdb"));
  for (const char* guardada : {"", "Q:\\Veldb\\Clientes.mdb", "\\\\servidor\\datos\\x.mdb", "c:\\Veldb\\a|b.mdb"})
    EXPECT_EQ(files::displayPath(guardada), QString::fromUtf8(guardada)) << guardada;
}

TEST_F(Paths, CurrentFolderAndDrive) {
  EXPECT_EQ(errorOf([] { files::setCurrentFolder("c:\\falta"); }), 76);
  EXPECT_EQ(errorOf([] { files::setCurrentFolder("c:\\veldb\\clientes.mdb"); }), 76);
  EXPECT_EQ(errorOf([] { files::setCurrentDrive("q:"); }), 68);

  files::setCurrentFolder("c:\\veldb");
  files::setCurrentDrive("C:");  // already on C: -- stays
  EXPECT_EQ(files::currentFolder(), "C:\\Veldb");
  files::setCurrentDrive("z");
  EXPECT_EQ(files::currentFolder(), "Z:\\");
  EXPECT_EQ(files::toHost("datos"), "/datos");
  files::setCurrentDrive("c");
  EXPECT_EQ(files::currentFolder(), "C:\\");
}

TEST(PathText, FolderNameAndJoin) {
  struct Case {
    const char* path;
    const char* folder;
    const char* name;
  } cases[] = {
      {"c:\\a\\b.txt", "c:\\a\\", "b.txt"},
      {"c:\\a\\", "c:\\a\\", ""},
      {"c:\\b.txt", "c:\\", "b.txt"},
      {"b.txt", "", "b.txt"},
      {"", "", ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(files::folderOf(c.path), c.folder) << c.path;
    EXPECT_EQ(files::fileNameOf(c.path), c.name) << c.path;
  }
  EXPECT_EQ(files::joinPath("c:\\a", "b.txt"), "c:\\a\\b.txt");
  EXPECT_EQ(files::joinPath("c:\\a\\", "b.txt"), "c:\\a\\b.txt");
  EXPECT_EQ(files::joinPath("c:\\a\\", "\\b.txt"), "c:\\a\\b.txt");
  EXPECT_EQ(files::joinPath("c:\\", "b"), "c:\\b");
  EXPECT_EQ(files::joinPath("", "b"), "b");
}

}  // namespace
