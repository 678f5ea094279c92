// Damaged record files at start-up: every record file the start reads, in
// every kind of damage, gives one message naming the file and leaves the
// file as it was (the shared settings file is kept aside before the
// defaults replace it).
#include "fixture.h"

#include "foundation/perfil.h"
#include "mainwindow/arranque.h"
#include "foundation/registros.h"

#include <QFile>
#include <QFileInfo>
#include <random>
#include <sys/stat.h>
#include <unistd.h>

namespace {

using namespace pruebas;

enum class Dano { Truncado, Vacio, Aleatorio, Grande, Ilegible, Tuberia };

const char* nombre(Dano d) {
  switch (d) {
    case Dano::Truncado: return "truncated";
    case Dano::Vacio: return "empty";
    case Dano::Aleatorio: return "random";
    case Dano::Grande: return "oversized";
    case Dano::Ilegible: return "unreadable";
    case Dano::Tuberia: return "pipe";
  }
  return "";
}

// How the start goes on after the message.
enum class Despues { Termina, Elige, Sigue };

struct Fichero {
  const char* ruta;   // drive form, as the message names it
  qint64 maximo;      // the longest record of its kind
  Despues despues;
  bool compartido;    // kept aside before the defaults replace it
};

template <class R>
qint64 maximo() {
  auto r = std::make_unique<R>();
  return files::maxRecordSize(*r);
}

class Danos : public ProgramaTest {
protected:
  // Puts the damage in place of the file at host.
  static void danar(const QString& host, Dano d, const QByteArray& original, qint64 maximo) {
    QFile::remove(host);
    QFile f(host);
    switch (d) {
      case Dano::Truncado:
      case Dano::Vacio:
      case Dano::Aleatorio: {
        QByteArray bytes;
        if (d == Dano::Truncado) bytes = original.left(original.size() / 2);
        if (d == Dano::Aleatorio) {
          std::mt19937 gen(12);
          bytes.resize(4096);
          for (char& c : bytes) c = char(gen());
        }
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        break;
      }
      case Dano::Grande:
        // Sparse: longer than any record without taking the disk.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_TRUE(f.resize(maximo + 1));
        break;
      case Dano::Ilegible:
        if (geteuid() == 0) {
          // Root reads every file: a file whose every read fails instead.
          ASSERT_EQ(::symlink("/proc/self/mem", QFile::encodeName(host).constData()), 0);
        } else {
          ASSERT_TRUE(f.open(QIODevice::WriteOnly));
          f.write(original);
          f.close();
          ASSERT_TRUE(QFile::setPermissions(host, QFileDevice::Permissions()));
        }
        break;
      case Dano::Tuberia:
        ASSERT_EQ(::mkfifo(QFile::encodeName(host).constData(), 0644), 0);
        break;
    }
  }

  // What the damaged file is, to tell that nothing changed it.
  static QByteArray huella(const QString& host) {
    struct stat st;
    if (::lstat(QFile::encodeName(host).constData(), &st) != 0) return "missing";
    QByteArray h = QByteArray::number(st.st_mode) + ":" + QByteArray::number(qint64(st.st_size));
    if (S_ISREG(st.st_mode) && (st.st_mode & 0444) && st.st_size < (1 << 20)) {
      QFile f(host);
      if (f.open(QIODevice::ReadOnly)) h += ":" + f.readAll();
    }
    return h;
  }
};

const Fichero kFicheros[] = {
    {"C:\\Programa\\Velnaris.ini", maximo<foundation::ConfigInicio>(), Despues::Elige, false},
    {"c:\\Veldb\\PerfilReal.pfl", maximo<foundation::Perfil>(), Despues::Termina, false},
    {"c:\\Veldb\\VelPref.ini", maximo<foundation::PreferenciasBase>(), Despues::Sigue, true},
    {"C:\\Programa\\Personal.ini", maximo<foundation::Preferencias>(), Despues::Sigue, false},
    {"C:\\Programa\\VelPos.ini", maximo<foundation::PosVentana>(), Despues::Sigue, false},
};
const Dano kDanos[] = {Dano::Truncado, Dano::Vacio, Dano::Aleatorio, Dano::Grande, Dano::Ilegible, Dano::Tuberia};

// One case of the table per process: a program ends only once.
class DanoDeFichero : public Danos, public ::testing::WithParamInterface<std::tuple<int, int>> {};

TEST_P(DanoDeFichero, IsNamedAndTheFileIsLeftAsItWas) {
  const Fichero& fichero = kFicheros[std::get<0>(GetParam())];
  const Dano d = kDanos[std::get<1>(GetParam())];
  instalar();
  // The personal files are written when windows close, the shared one by
  // the first start; the start reads them when they are there.
  {
    foundation::Preferencias p;
    foundation::AplicarDefectos(p);
    files::writeRecordFile(kPrograma + "\\Personal.ini", p);
    foundation::PosVentana pos;
    pos.AnchoPrincipal = 12000;
    pos.AltoPrincipal = 9000;
    files::writeRecordFile(kPrograma + "\\VelPos.ini", pos);
    foundation::PreferenciasBase compartidas;
    foundation::AplicarDefectos(compartidas, QString::fromUtf8("España"), "CIF");
    compartidas.Symbolo = "$";  // the firm's own, not the defaults
    if (!files::fileExists("c:\\Veldb\\VelPref.ini")) files::writeRecordFile("c:\\Veldb\\VelPref.ini", compartidas);
  }
  const QString ruta = QString::fromLatin1(fichero.ruta);
  const QString host = files::toHost(ruta);
  QFile bueno(host);
  ASSERT_TRUE(bueno.open(QIODevice::ReadOnly));
  const QByteArray original = bueno.readAll();
  bueno.close();
  danar(host, d, original, fichero.maximo);
  const QByteArray antes = huella(host);

  nuevoProceso();
  driver.answer(ui::vbOK);
  bool termino = false;
  if (fichero.despues == Despues::Elige) {
    // The start-up record: its step answers "no record" after the message,
    // and the start goes on as a first one (the chooser).
    vp = std::make_unique<mainwindow::VPrincipal>();
    mainwindow::Arranque arranque(*vp);
    driver.run([&] { termino = !arranque.LeerConfigInicio(); });
  } else {
    termino = arrancar();
  }

  const QStringList avisos = driver.prompts();
  ASSERT_EQ(avisos.size(), 1) << avisos.join(" | ").toStdString();
  EXPECT_TRUE(avisos[0].contains(ruta)) << avisos[0].toStdString();
  EXPECT_EQ(termino, fichero.despues != Despues::Sigue);

  // The shared file's damaged bytes are kept aside when they could be read;
  // the defaults then take the file's place.
  const QStringList apartados =
      QDir(QFileInfo(host).path()).entryList({QFileInfo(host).fileName() + ".*"}, QDir::Files);
  if (fichero.compartido && d != Dano::Ilegible && d != Dano::Tuberia) {
    ASSERT_EQ(apartados.size(), 1);
    EXPECT_EQ(huella(QFileInfo(host).path() + "/" + apartados[0]), antes);
  } else {
    EXPECT_TRUE(apartados.isEmpty()) << apartados.join(" ").toStdString();
    EXPECT_EQ(huella(host), antes);
  }
  vp.reset();
  QFile::setPermissions(host, QFileDevice::ReadOwner | QFileDevice::WriteOwner);
}

std::string nombreCaso(const ::testing::TestParamInfo<std::tuple<int, int>>& info) {
  static const char* const ficheros[] = {"VelnarisIni", "PerfilReal", "VelPref", "Personal", "VelPos"};
  return std::string(ficheros[std::get<0>(info.param)]) + "_" + nombre(kDanos[std::get<1>(info.param)]);
}

INSTANTIATE_TEST_SUITE_P(Matriz, DanoDeFichero,
                         ::testing::Combine(::testing::Range(0, int(std::size(kFicheros))),
                                            ::testing::Range(0, int(std::size(kDanos)))),
                         nombreCaso);

// A field description longer than any descriptor can be read is no damage
// of the file: the profile loads whole, and every reader on the way to the
// main window takes the field as one without marks instead of failing on it
// (the command bars were lost whole when their builder met it first).
TEST_F(Danos, AFieldDescriptionTooLongToReadCostsTheStartNothing) {
  instalar();
  const QString fichero = "c:\\Veldb\\PerfilReal.pfl";
  auto perfil = std::make_unique<foundation::Perfil>();
  ASSERT_TRUE(files::readRecordFile(fichero, *perfil));
  perfil->DefCampos(0) = QString(40000, QChar('x')) + "," + perfil->DefCampos(0);
  files::setAttributes(fichero, files::Normal);
  files::writeRecordFile(fichero, *perfil);
  files::setAttributes(fichero, files::ReadOnly);

  nuevoProceso();
  // The card names the unreadable field once and the start goes on.
  driver.answer(ui::vbOK);
  EXPECT_FALSE(arrancar());
  const QStringList avisos = driver.prompts();
  ASSERT_EQ(avisos.size(), 1) << avisos.join(" | ").toStdString();
  EXPECT_TRUE(avisos[0].contains("descriptor ilegible")) << avisos[0].toStdString();
  EXPECT_TRUE(vp->Visible());
  EXPECT_FALSE(foundation::app().PerfilDanado);
  EXPECT_EQ(foundation::app().Perfil.DefCampos(0).size(), perfil->DefCampos(0).size());
  // The bars are whole, and the search box searches the first readable
  // search field.
  EXPECT_TRUE(ui::CommandStore::shared().Exists("MHGESTIONBASE"));
  EXPECT_FALSE(vp->C().Tag().isEmpty());
  EXPECT_EQ(vp->C().Tag(), mainwindow::DescriptorCampoBusqueda());
}

}  // namespace
