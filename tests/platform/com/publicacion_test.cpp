// The publisher's key pair and the manifest's versions: the key is written
// whole or not at all (a full disk leaves no empty key behind), versions
// compare number by number, and a fingerprint is what a person compares.
#include "platform/com/publicacion.h"

#include "platform/base/errors.h"
#include "tests/support/fulldisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// The key written on a disk that takes no byte more: a tmpfs filled to the
// last byte, or a file size limit of zero, which refuses every write the same
// way (EFBIG, taken as a full disk).
TEST(ClavePublicador, AFullDiskLeavesNoKeyRatherThanAnEmptyOne) {
  QTemporaryDir raiz;
  const QString carpeta = raiz.path() + "/disco";
  testsupport::testOnNearlyFullDisk(
      carpeta,
      [&](const std::function<bool()>& fill) {
        if (!fill()) return 10;
        if (!QDir().mkpath(carpeta + "/claves")) return 12;
        qputenv("VELNARIS_CLAVES", QFile::encodeName(carpeta + "/claves"));
        base::ErrorTrap trap;
        if (trap.run([] { com::publisherSecretKey(); })) return 1;
        if (trap.number() != 61) return 2;
        if (!trap.description().contains("publicador.clave")) return 3;
        if (!QDir(carpeta + "/claves").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty())
          return 4;
        if (!com::publisherPublicKey().isEmpty()) return 5;
        return 0;
      },
      "1 the key was written, 2 not error 61, 3 the message does not name publicador.clave, 4 something was "
      "left in the key folder, 5 a public key was read, 10 the disk could not be filled, 12 no key folder",
      0);
}

TEST(ClavePublicador, AKeyIsMadeOnceReadableByItsOwnerAlone) {
  QTemporaryDir raiz;
  const QByteArray clavesAntes = qgetenv("VELNARIS_CLAVES");
  qputenv("VELNARIS_CLAVES", QFile::encodeName(raiz.path()));
  const QString clave = raiz.path() + "/publicador.clave";
  const QByteArray secreta = com::publisherSecretKey();
  EXPECT_EQ(secreta.size(), 64);
  EXPECT_EQ(QFile::permissions(clave) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
  EXPECT_EQ(com::publisherSecretKey(), secreta);  // read back, not made again
  EXPECT_EQ(com::publisherPublicKey(), com::publicKeyOf(secreta));
  if (clavesAntes.isNull()) qunsetenv("VELNARIS_CLAVES");
  else qputenv("VELNARIS_CLAVES", clavesAntes);
}

TEST(Versiones, CompareNumberByNumberAndTextsThatAreNoVersionBelowAll) {
  const struct {
    const char* a;
    const char* b;
    int signo;
  } casos[] = {
      {"5.0.1", "5.0.1", 0}, {"5.0.1", "5.0", 1},   {"5.0", "5.0.0", 0}, {"5.10", "5.9", 1},
      {"4", "5.0.1", -1},    {"", "1", -1},         {"5.x", "1", -1},    {"", "", 0},
      {"-1", "0", -1},       {"1.2.3", "1.2.10", -1},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(std::string(c.a) + " ? " + c.b);
    const int r = com::compareVersions(c.a, c.b);
    EXPECT_EQ((r > 0) - (r < 0), c.signo);
    const int inversa = com::compareVersions(c.b, c.a);
    EXPECT_EQ((inversa > 0) - (inversa < 0), -c.signo);
  }
  EXPECT_EQ(com::keyFingerprint(QByteArray::fromHex("0123456789abcdef")), "0123 4567 89ab cdef");
}

}  // namespace
