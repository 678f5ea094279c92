// The publisher's key pair and the manifest's versions: the key is written
// whole or not at all (a full disk leaves no empty key behind), versions
// compare number by number, and a fingerprint is what a person compares.
#include "platform/com/publicacion.h"

#include "platform/base/errors.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstring>
#include <sys/mount.h>

namespace {

// A file system of a few pages of its own, mounted for the test (root only:
// tests run as root in CI) and filled to the last byte.
class DiscoLleno : public ::testing::Test {
protected:
  QTemporaryDir raiz;
  QString punto;
  QByteArray clavesAntes = qgetenv("VELNARIS_CLAVES");

  void SetUp() override {
    punto = raiz.path() + "/disco";
    ASSERT_TRUE(QDir().mkpath(punto));
    ASSERT_EQ(::mount("tmpfs", QFile::encodeName(punto).constData(), "tmpfs", 0, "size=32k"), 0)
        << "a tmpfs cannot be mounted here: " << std::strerror(errno);
    ASSERT_TRUE(QDir().mkpath(punto + "/claves"));
    qputenv("VELNARIS_CLAVES", QFile::encodeName(punto + "/claves"));
  }
  void TearDown() override {
    ::umount2(QFile::encodeName(punto).constData(), MNT_DETACH);
    if (clavesAntes.isNull()) qunsetenv("VELNARIS_CLAVES");
    else qputenv("VELNARIS_CLAVES", clavesAntes);
  }
  // Fills the file system: a file grown until the disk refuses a byte.
  void llenar() {
    QFile relleno(punto + "/relleno");
    ASSERT_TRUE(relleno.open(QIODevice::WriteOnly));
    const QByteArray bloque(512, 'x');
    while (relleno.write(bloque) == bloque.size() && relleno.flush()) {
    }
    relleno.close();
    QFile uno(punto + "/uno");
    ASSERT_TRUE(uno.open(QIODevice::WriteOnly));
    ASSERT_FALSE(uno.write("x") == 1 && uno.flush()) << "the disk still takes bytes";
    uno.close();
    QFile::remove(punto + "/uno");
  }
};

TEST_F(DiscoLleno, AFullDiskLeavesNoKeyRatherThanAnEmptyOneAndAFreedOneMakesAPrivateKey) {
  llenar();
  const QString clave = punto + "/claves/publicador.clave";
  base::ErrorTrap trap;
  EXPECT_FALSE(trap.run([] { com::publisherSecretKey(); }));
  EXPECT_EQ(trap.number(), 61);
  EXPECT_TRUE(trap.description().contains("publicador.clave")) << trap.description().toStdString();
  EXPECT_FALSE(QFile::exists(clave));
  EXPECT_EQ(QDir(punto + "/claves").entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
            QStringList());
  EXPECT_TRUE(com::publisherPublicKey().isEmpty());

  ASSERT_TRUE(QFile::remove(punto + "/relleno"));
  const QByteArray secreta = com::publisherSecretKey();
  EXPECT_EQ(secreta.size(), 64);
  EXPECT_EQ(QFile::permissions(clave) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
            QFile::Permissions());
  EXPECT_EQ(com::publisherSecretKey(), secreta);  // read back, not made again
  EXPECT_EQ(com::publisherPublicKey(), com::publicKeyOf(secreta));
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
