// The operations on the security file, its mirror, and what callers learn
// when the file is missing, unusable or broken.
#include "tests/security/fixture.h"
#include "tests/support/otropuesto.h"

#include "platform/files/fileops.h"

#include <QFile>

#include <cstring>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace securitytest {
namespace {

// --- Finding, reading and writing records ---------------------------------

TEST_F(SecurityFileTest, HeaderOnlyFileHasNoManagerAndTakesTheFirstAsRecord2) {
  writeFile({header("3")});
  estado.GestorEditado = manager("Ana");
  const QByteArray working = bytesOf(estado.GestorEditado);
  EXPECT_EQ(acceso(3, "Ana"), 1);
  EXPECT_EQ(bytesOf(estado.GestorEditado), working);  // not found: unchanged

  EXPECT_EQ(acceso(6), 0);
  EXPECT_EQ(velSeg().size(), 2 * 273);
  EXPECT_EQ(recordBytes(1), bytesOf(header("3")));
  EXPECT_EQ(recordBytes(2), working);
}

TEST_F(SecurityFileTest, NewManagerTakesTheFirstFreeSlot) {
  writeFile({header("3"), manager("Ana"), manager("Luis"), manager("B"), manager("Eva"), manager("B"),
             manager("Juan")});
  const QByteArray before = velSeg();
  estado.GestorEditado = manager("Nuevo", 1, "zz");
  ASSERT_EQ(acceso(6), 0);

  const QByteArray after = velSeg();
  EXPECT_EQ(after.size(), 7 * 273);
  EXPECT_EQ(recordBytes(4), bytesOf(manager("Nuevo", 1, "zz")));
  for (int n : {1, 2, 3, 5, 6, 7}) EXPECT_EQ(recordBytes(n), before.mid((n - 1) * 273, 273)) << n;
}

TEST_F(SecurityFileTest, NewManagerIsAppendedWhenNoSlotIsFree) {
  writeFile({header("3"), manager("Ana"), manager("Luis")});
  estado.GestorEditado = manager("Nuevo");
  ASSERT_EQ(acceso(6), 0);
  EXPECT_EQ(velSeg().size(), 4 * 273);
  EXPECT_EQ(recordName(4), "Nuevo");
}

TEST_F(SecurityFileTest, NamesMatchTrimmedWithCaseDistinct) {
  RegUsuario stored = manager("Ana", 1, "clave");
  writeFile({header("3"), manager("Luis"), stored});

  EXPECT_EQ(acceso(3, "  Ana  "), 0);
  EXPECT_EQ(fallo, FalloSeguridad::Ninguno);
  EXPECT_EQ(estado.GestorEditado.Nombre.value, "Ana");   // trimmed
  EXPECT_EQ(estado.GestorEditado.Clave.value, "clave");  // trimmed
  EXPECT_EQ(estado.GestorEditado.PermAdmin, 1);
  EXPECT_EQ(bytesOf(estado.GestorEditado), bytesOf(stored));
  // The buffer holds the record exactly as read, padding included.
  EXPECT_EQ(estado.BufferSeguridad.Nombre.value, "Ana" + QString(37, ' '));

  estado.GestorEditado = manager("Otro");
  EXPECT_EQ(acceso(3, "ana"), 1);
  EXPECT_EQ(estado.GestorEditado.Nombre.value, "Otro");
}

TEST_F(SecurityFileTest, ReadingTheHeaderLeavesTheProgramsLevelAlone) {
  writeFile({header("3"), manager("Ana")});
  estado.CabeceraSeguridad.Nombre = QStringLiteral("0");
  ASSERT_EQ(acceso(7), 0);
  EXPECT_EQ(estado.GestorEditado.Nombre.value, "3");
  EXPECT_EQ(estado.GestorEditado.Clave.value, "123456");
  EXPECT_EQ(estado.NivelSeguridad(), "0");
  EXPECT_TRUE(mensajes.empty());
}

TEST_F(SecurityFileTest, LowLevelRewritesOnlyTheHeader) {
  std::vector<RegUsuario> records = {header("3")};
  for (const char* n : {"Ana", "Luis", "Eva", "Juan", "Marta"}) records.push_back(manager(n, 1));
  writeFile(records);
  const QByteArray before = velSeg();
  estado.GestorEditado = manager("Ana", 1);

  ASSERT_EQ(acceso(8), 0);
  EXPECT_EQ(estado.GestorEditado.Nombre.value, "0");
  EXPECT_EQ(velSeg().size(), 6 * 273);
  EXPECT_EQ(recordName(1), "0");
  EXPECT_EQ(velSeg().mid(273), before.mid(273));
}

TEST_F(SecurityFileTest, FirstSetupWritesHeaderAndFirstAdministrator) {
  estado.GestorEditado = header("3");
  EXPECT_EQ(acceso(2), 2);  // a file that was not there answers 2 even when written
  estado.GestorEditado = manager("Ana", 1);
  EXPECT_EQ(acceso(1), 0);
  EXPECT_EQ(velSeg(), fileOf({header("3"), manager("Ana", 1)}));
  EXPECT_EQ(registro(), velSeg());
}

TEST_F(SecurityFileTest, FreeingARecordKeepsItsOtherMembers) {
  writeFile({header("3"), manager("Ana"), manager("Luis", 1)});
  estado.GestorEditado = manager("Otro");
  ASSERT_EQ(acceso(4, "Luis"), 0);
  RegUsuario freed = manager("Luis", 1);
  freed.Nombre = QStringLiteral("B");
  EXPECT_EQ(recordBytes(3), bytesOf(freed));
  EXPECT_EQ(recordBytes(2), bytesOf(manager("Ana")));
  EXPECT_EQ(estado.GestorEditado.Nombre.value, "Otro");
  EXPECT_EQ(acceso(4, "Luis"), 1);
}

TEST_F(SecurityFileTest, RewritingARecordReplacesItInPlace) {
  writeFile({header("3"), manager("Ana"), manager("Luis")});
  estado.GestorEditado = manager("Luis", 1, "nueva");
  ASSERT_EQ(acceso(5, " Luis"), 0);
  EXPECT_EQ(velSeg(), fileOf({header("3"), manager("Ana"), manager("Luis", 1, "nueva")}));
  // The buffer is the record as written: the login makes it GestorActual.
  EXPECT_EQ(bytesOf(estado.BufferSeguridad), bytesOf(manager("Luis", 1, "nueva")));

  const QByteArray before = velSeg();
  EXPECT_EQ(acceso(5, "Nadie"), 1);
  EXPECT_EQ(velSeg(), before);
}

TEST_F(SecurityFileTest, CountingAdministratorsStopsAtTwo) {
  struct Case {
    std::vector<quint8> admins;  // PermAdmin of records 2 onward
    quint8 wanted;
    qint16 answer;
  };
  const Case cases[] = {
      {{}, 1, 4}, {{0, 1}, 1, 4}, {{1, 0, 1}, 1, 0}, {{1, 1, 1}, 1, 0}, {{1, 1, 0}, 0, 4}, {{0, 0}, 0, 0},
  };
  for (const Case& c : cases) {
    std::vector<RegUsuario> records = {header("3")};
    for (quint8 a : c.admins) records.push_back(manager("M", a));
    writeFile(records);
    estado.GestorEditado.PermAdmin = c.wanted;
    EXPECT_EQ(acceso(9), c.answer) << c.admins.size() << " records, wanted " << int(c.wanted);
  }
}

TEST_F(SecurityFileTest, UnknownOperationDoesNothing) {
  writeFile({header("3"), manager("Ana")});
  const QByteArray before = velSeg();
  EXPECT_EQ(acceso(10, "Ana"), 0);
  EXPECT_EQ(velSeg(), before);
  EXPECT_FALSE(dir.exists("Veldb/Registro.ini"));
}

// --- The mirror Registro.ini ------------------------------------------------

TEST_F(SecurityFileTest, MirrorFollowsEveryWriteAndOnlyWrites) {
  const struct {
    qint16 op;
    bool refreshed;
  } cases[] = {{1, true}, {2, true}, {3, false}, {4, true}, {5, true},
               {6, true}, {7, false}, {8, true}, {9, false}};
  for (const auto& c : cases) {
    writeFile({header("3"), manager("Ana"), manager("Luis")});
    dir.write("Veldb/Registro.ini", "stale");
    estado.GestorEditado = manager("Luis", 1);
    acceso(c.op, "Luis");
    if (c.refreshed)
      EXPECT_EQ(registro(), velSeg()) << "operation " << c.op;
    else
      EXPECT_EQ(registro(), "stale") << "operation " << c.op;
  }
}

// A workstation killed after its change of the file and before the mirror
// followed: the next access of another workstation, reading or writing,
// finds the mark the write left and brings the mirror in step, so both are
// whole and alike; a workstation that then loses VelSeg.ini gets the last
// change back from the mirror.
TEST_F(SecurityFileTest, AKillBetweenTheFileAndItsMirrorIsSettledByTheNextAccess) {
  const struct {
    qint16 op;
    const char* nombre;
  } siguientes[] = {{3, "Ana"}, {7, ""}, {5, "Luis"}};
  for (const auto& c : siguientes) {
    SCOPED_TRACE(c.op);
    writeFile({header("3"), manager("Ana"), manager("Luis")});
    dir.write("Veldb/Registro.ini", velSeg());
    testsupport::OtroPuesto otro([&](testsupport::OtroPuesto&) {
      security::setStopBeforeMirror([] { ::_exit(42); });
      estado.GestorEditado = manager("Ana", 1);
      acceso(5, "Ana");
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 42) << "the other workstation never reached its stop";
    ASSERT_EQ(recordBytes(2), bytesOf(manager("Ana", 1)));
    ASSERT_NE(registro(), velSeg()) << "the fixture shows the fault: the mirror is one change behind";

    estado.GestorEditado = manager("Luis");
    acceso(c.op, QString::fromLatin1(c.nombre));
    EXPECT_EQ(registro(), velSeg());
    EXPECT_FALSE(dir.exists("Veldb/Registro.ini.pendiente"));
    QFile::remove(dir.host("Veldb/VelSeg.ini"));
    EXPECT_EQ(acceso(3, "Ana"), 0);
    EXPECT_EQ(estado.GestorEditado.PermAdmin, 1);
  }
}

TEST_F(SecurityFileTest, MissingFileIsRestoredFromTheMirror) {
  const QByteArray content = fileOf({header("3"), manager("Ana", 1)});
  dir.write("Veldb/Registro.ini", content);
  EXPECT_EQ(acceso(3, "Ana"), 0);
  EXPECT_EQ(fallo, FalloSeguridad::Ninguno);
  EXPECT_EQ(estado.GestorEditado.PermAdmin, 1);
  EXPECT_EQ(velSeg(), content);
  EXPECT_TRUE(mensajes.empty());
}

TEST_F(SecurityFileTest, MirrorThatCannotBeWrittenDoesNotChangeTheAnswer) {
  writeFile({header("3"), manager("Ana")});
  dir.write("Veldb/Registro.ini", "old");
  files::setAttributes("c:\\Veldb\\Registro.ini", files::ReadOnly);
  estado.GestorEditado = manager("Ana", 1);
  EXPECT_EQ(acceso(5, "Ana"), 0);
  EXPECT_EQ(recordBytes(2), bytesOf(manager("Ana", 1)));
  EXPECT_EQ(registro(), "old");
}

// --- No file, an unusable file, a broken file ---------------------------------

TEST_F(SecurityFileTest, NeitherFileReadsNothingAndSaysSo) {
  estado.GestorEditado = manager("Ana");
  for (qint16 op : {3, 7}) {
    EXPECT_EQ(acceso(op, "Ana"), 2);
    EXPECT_EQ(fallo, FalloSeguridad::SinFichero);
  }
  EXPECT_EQ(bytesOf(estado.GestorEditado), bytesOf(manager("Ana")));
  EXPECT_FALSE(dir.exists("Veldb/VelSeg.ini"));
  EXPECT_TRUE(mensajes.empty());
}

// Only an operation that writes a record creates the file: an empty file
// left by one that writes none would be taken for a damaged one next time.
TEST_F(SecurityFileTest, NeitherFileOnlyOperationsThatWriteARecordCreateIt) {
  const struct {
    qint16 op;
    qint16 answer;
    bool created;
    QByteArray content;  // VelSeg.ini afterwards
  } cases[] = {
      // A record written after a header that was not there gets a sound
      // low-level one, never a gap that reads as a damaged header.
      {1, 2, true, bytesOf(header("0", "")) + bytesOf(manager("Ana"))},
      {2, 2, true, bytesOf(header("Ana", "x1"))},
      {4, 1, false, QByteArray()},
      {5, 1, false, QByteArray()},
      {6, 2, true, bytesOf(header("0", "")) + bytesOf(manager("Ana"))},
      {8, 2, true, bytesOf(header("0", "x1"))},
      {9, 4, false, QByteArray()},
  };
  for (const auto& c : cases) {
    QFile::remove(dir.host("Veldb/VelSeg.ini"));
    QFile::remove(dir.host("Veldb/Registro.ini"));
    estado.GestorEditado = manager("Ana");
    EXPECT_EQ(acceso(c.op, "Ana"), c.answer) << "operation " << c.op;
    EXPECT_EQ(fallo, c.answer == 2 ? FalloSeguridad::SinFichero : FalloSeguridad::Ninguno);
    EXPECT_EQ(dir.exists("Veldb/VelSeg.ini"), c.created) << "operation " << c.op;
    EXPECT_EQ(dir.exists("Veldb/Registro.ini"), c.created) << "operation " << c.op;
    if (c.created) EXPECT_EQ(velSeg(), c.content) << "operation " << c.op;
    if (c.created) continue;
    // Still no security file, not a damaged one.
    EXPECT_EQ(acceso(7), 2);
    EXPECT_EQ(fallo, FalloSeguridad::SinFichero) << "operation " << c.op;
  }
  EXPECT_TRUE(mensajes.empty());
}

TEST_F(SecurityFileTest, FileThatCannotBeOpenedShowsMessage111) {
  writeFile({header("3"), manager("Ana")});
  const QByteArray before = velSeg();
  files::setAttributes("c:\\Veldb\\VelSeg.ini", files::ReadOnly);
  estado.GestorEditado = manager("Otro");
  const QByteArray working = bytesOf(estado.GestorEditado);

  for (qint16 op : {7, 3, 5, 8}) {
    mensajes.clear();
    EXPECT_EQ(acceso(op, "Ana"), 2) << "operation " << op;
    EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
    EXPECT_EQ(mensajes, std::vector<int>{111});
  }
  EXPECT_EQ(bytesOf(estado.GestorEditado), working);
  EXPECT_EQ(velSeg(), before);
  EXPECT_FALSE(dir.exists("Veldb/Registro.ini"));
}

TEST_F(SecurityFileTest, FileHeldByAnotherProgramCannotBeOpened) {
  writeFile({header("3"), manager("Ana")});
  files::HeldFile other;
  other.open("c:\\Veldb\\VelSeg.ini");
  EXPECT_EQ(acceso(7), 2);
  EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
  EXPECT_EQ(mensajes, std::vector<int>{111});
}

TEST_F(SecurityFileTest, WithoutAMessageHookTheAnswerStays) {
  writeFile({header("3")});
  files::setAttributes("c:\\Veldb\\VelSeg.ini", files::ReadOnly);
  ctx.Mensaje = nullptr;
  EXPECT_EQ(acceso(7), 2);
}

// The start-up falls back to low security only for SinFichero: every way of
// not reaching a file that may be there must say something else.
TEST_F(SecurityFileTest, UnreachableOrUnrestorableFileIsNotTakenForNoFile) {
  // The database folder is not there (a network share that is down).
  ctx.RutaBase = QStringLiteral("c:\\Caido\\Clientes.mdb");
  EXPECT_EQ(acceso(7), 2);
  EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
  EXPECT_EQ(acceso(8), 2);
  EXPECT_EQ(mensajes, std::vector<int>{111});

  // The mirror is there but cannot be copied into place.
  ctx.RutaBase = QStringLiteral("c:\\Veldb\\Clientes.mdb");
  dir.write("Veldb/Registro.ini", fileOf({header("3")}));
  QDir().mkpath(dir.host("Veldb/VelSeg.ini"));
  EXPECT_EQ(acceso(7), 2);
  EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
  EXPECT_EQ(acceso(3, "Ana"), 2);
  EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
}

// An entry that exists but that nobody can read, whoever runs the tests.
bool makeSocketFile(const QString& hostPath) {
  const QByteArray path = QFile::encodeName(hostPath);
  sockaddr_un addr{};
  if (path.size() >= qsizetype(sizeof addr.sun_path)) return false;
  addr.sun_family = AF_UNIX;
  std::memcpy(addr.sun_path, path.constData(), size_t(path.size()));
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0;
  if (fd >= 0) ::close(fd);
  return bound;
}

// Writing into a new file would, through the mirror refresh, put a file of
// one record in place of the copy that holds every manager.
TEST_F(SecurityFileTest, MirrorThatCannotBeRestoredIsNeverReplaced) {
  ASSERT_TRUE(makeSocketFile(dir.host("Veldb/Registro.ini")));
  estado.GestorEditado = manager("Ana");
  for (qint16 op : {1, 2, 5, 6, 8}) {
    mensajes.clear();
    EXPECT_EQ(acceso(op, "Ana"), 2) << "operation " << op;
    EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
    EXPECT_EQ(mensajes, std::vector<int>{111});
    EXPECT_FALSE(dir.exists("Veldb/VelSeg.ini"));
  }
  EXPECT_TRUE(files::fileExists("c:\\Veldb\\Registro.ini"));
  EXPECT_EQ(acceso(7), 2);
  EXPECT_EQ(fallo, FalloSeguridad::NoSePuedeAbrir);
}

TEST_F(SecurityFileTest, BrokenRecordStopsTheWorkAndWritesNothing) {
  const QByteArray content = fileOf({header("3"), manager("Ana")}) + QByteArray(100, 'x');
  const QByteArray goodCopy = fileOf({header("3"), manager("Ana"), manager("Luis")});
  dir.write("Veldb/VelSeg.ini", content);
  dir.write("Veldb/Registro.ini", goodCopy);
  estado.GestorEditado = manager("Nuevo");
  const QByteArray working = bytesOf(estado.GestorEditado);

  // A record found before the broken one is still found.
  EXPECT_EQ(acceso(3, "Ana"), 0);
  EXPECT_EQ(fallo, FalloSeguridad::Ninguno);

  estado.GestorEditado = manager("Nuevo");
  for (qint16 op : {3, 4, 5, 6, 9}) {
    EXPECT_EQ(acceso(op, "Luis"), 2) << "operation " << op;
    EXPECT_EQ(fallo, FalloSeguridad::Lectura);
    EXPECT_EQ(velSeg(), content) << "operation " << op;
  }
  EXPECT_EQ(bytesOf(estado.GestorEditado), working);
  EXPECT_EQ(registro(), goodCopy);
  EXPECT_TRUE(mensajes.empty());
}

TEST_F(SecurityFileTest, ShortOrEmptyHeaderIsAReadFailure) {
  for (const QByteArray& content : {QByteArray(100, ' '), QByteArray()}) {
    dir.write("Veldb/VelSeg.ini", content);
    estado.GestorEditado = manager("Ana");
    EXPECT_EQ(acceso(7), 2);
    EXPECT_EQ(fallo, FalloSeguridad::Lectura);
    EXPECT_EQ(estado.GestorEditado.Nombre.value, "Ana");
    EXPECT_EQ(velSeg(), content);
  }
}


// A level change writes a header the next start reads as sound, whatever the
// working record held (an older file's access marks other than 0 and 1, a
// stored password form); the header keeps only the level and the filler.
TEST_F(SecurityFileTest, TheHeaderWrittenKeepsOnlyTheLevelAndTheFiller) {
  RegUsuario vieja = manager("Ana", 1);
  vieja.access(2, 2) = 7;
  for (qint16 op : {qint16(8), qint16(2)}) {
    writeFile({header("3"), manager("Ana", 1)});
    estado.GestorEditado = vieja;
    if (op == 2) estado.GestorEditado.Nombre = QStringLiteral("3");
    ASSERT_EQ(acceso(op), 0) << op;
    RegUsuario esperada;
    esperada.Nombre = op == 8 ? "0" : "3";
    esperada.Clave = QStringLiteral("x1");
    EXPECT_EQ(recordBytes(1), bytesOf(esperada)) << op;
    estado.GestorEditado = manager("Luis");
    EXPECT_EQ(acceso(7), 0) << op;
    EXPECT_EQ(estado.GestorEditado.Nombre.value, op == 8 ? "0" : "3");
  }
}

}  // namespace
}  // namespace securitytest
