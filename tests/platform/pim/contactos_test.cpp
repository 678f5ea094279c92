// The contacts tree: cards an independent reader reads back whole, folders
// found by the names they were given, mail folders, and contacts found by
// first name and company.
#include "platform/pim/contactos.h"

#include "tests/support/errorof.h"
#include "tests/support/fulldisk.h"
#include "tests/support/otropuesto.h"
#include "tests/support/imprimir.h"
#include "tests/support/lectores.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

class ContactosTest : public ::testing::Test {
protected:
  void SetUp() override { qputenv("VELNARIS_CALENDARIO", dir.path().toUtf8()); }
  void TearDown() override { qunsetenv("VELNARIS_CALENDARIO"); }
  static QString s(const QJsonObject& o, const char* k) { return o.value(QLatin1String(k)).toString(); }
  static QStringList lista(const QJsonObject& o, const char* k) {
    QStringList out;
    for (const QJsonValue& v : o.value(QLatin1String(k)).toArray()) out << v.toString();
    return out;
  }
  QTemporaryDir dir;
};

TEST_F(ContactosTest, ACardReadsBackWholeInAnIndependentReader) {
  pim::Carpeta raiz = pim::Carpeta::Raiz();
  pim::Contacto c = raiz.CreateItem();
  c.FirstName = "José; \"Pepe\"";
  c.CompanyName = "O'Brien, S.L.(Central)";
  c.BusinessAddressStreet = "Calle Mayor, 1";
  c.BusinessAddressCity = "Madrid";
  c.BusinessAddressPostalCode = "28001";
  c.BusinessAddressState = "Comunidad de Madrid";
  c.BusinessFaxNumber = "91 000 00 01";
  c.BusinessTelephoneNumber = "91 000 00 00";
  c.MobileTelephoneNumber = "600 00 00 00";
  c.Email1Address = "jose@obrien.example";
  c.JobTitle = "Director\\Gerente";
  // A long note with accented letters, folded across several lines.
  c.Body = QString("Notas de la reunión: año pequeño, cañón. ").repeated(6) + "\rSegunda línea";
  raiz.Save(c);

  const QJsonArray leidos = testsupport::LeerContactos({c.archivo});
  ASSERT_EQ(leidos.size(), 1);
  const QJsonObject o = leidos[0].toObject();
  EXPECT_EQ(s(o, "version"), "4.0");
  EXPECT_EQ(s(o, "fn"), c.FirstName);
  EXPECT_EQ(s(o, "given"), c.FirstName);
  EXPECT_EQ(s(o, "org"), c.CompanyName);
  EXPECT_EQ(s(o, "title"), c.JobTitle);
  EXPECT_EQ(s(o, "street"), c.BusinessAddressStreet);
  EXPECT_EQ(s(o, "city"), c.BusinessAddressCity);
  EXPECT_EQ(s(o, "region"), c.BusinessAddressState);
  EXPECT_EQ(s(o, "code"), c.BusinessAddressPostalCode);
  EXPECT_EQ(lista(o, "tel"),
            (QStringList{"cell:600 00 00 00", "fax,work:91 000 00 01", "voice,work:91 000 00 00"}));
  EXPECT_EQ(lista(o, "email"), QStringList{c.Email1Address});
  EXPECT_EQ(s(o, "note"), QString(c.Body).replace('\r', '\n'));

  // No line of the card is longer than 75 octets.
  QFile f(c.archivo);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  for (const QByteArray& l : f.readAll().split('\n')) EXPECT_LE(l.size(), 76) << l.constData();

  // And the store finds it by what it reads back.
  ASSERT_EQ(raiz.Find(c.FirstName, c.CompanyName).size(), 1);
  EXPECT_TRUE(raiz.Find("José", c.CompanyName).isEmpty());

  // Names with a line break (the import brings them) find their card again.
  pim::Contacto rosa = raiz.CreateItem();
  rosa.FirstName = "Rosa\r\nSegunda";
  rosa.CompanyName = "Hierros\rdel Norte(Central)";
  raiz.Save(rosa);
  const QList<pim::Contacto> hallados = raiz.Find(rosa.FirstName, rosa.CompanyName);
  ASSERT_EQ(hallados.size(), 1);
  EXPECT_EQ(hallados[0].archivo, rosa.archivo);
  EXPECT_TRUE(raiz.Find("Rosa Segunda", rosa.CompanyName).isEmpty());
}

// A card written on a disk with a few kilobytes left: the card there stays
// whole and the failure is said (61), not a cut card reported as written.
TEST_F(ContactosTest, ACardThatDoesNotFitLeavesTheOldOneWhole) {
  pim::Carpeta raiz = pim::Carpeta::Raiz();
  pim::Contacto c = raiz.CreateItem();
  c.FirstName = "Ana";
  c.Body = "corta";
  raiz.Save(c);
  const QByteArray antes = [&] {
    QFile f(c.archivo);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }();
  ASSERT_FALSE(antes.isEmpty());
  const QString informe = dir.filePath("informe");
  testsupport::OtroPuesto hijo([&](testsupport::OtroPuesto&) {
    if (testsupport::makeSmallDisk(raiz.ruta(), testsupport::DiskState::Full, 4096) == testsupport::FullDisk::Failed)
      return 90;
    c.Body = QString(64 * 1024, QLatin1Char('x'));
    const int error = testsupport::errorOf([&] { raiz.Save(c); });
    QFile f(c.archivo);
    QFile salida(informe);
    if (!f.open(QIODevice::ReadOnly) || !salida.open(QIODevice::WriteOnly)) return 91;
    salida.write(f.readAll());
    return error;
  });
  EXPECT_EQ(hijo.terminar(), 61);
  QFile f(informe);
  ASSERT_TRUE(f.open(QIODevice::ReadOnly));
  EXPECT_EQ(f.readAll(), antes);
}

TEST_F(ContactosTest, FoldersAreFoundByTheirNamesAndMailFoldersAreMaildirs) {
  pim::Carpeta raiz = pim::Carpeta::Raiz();
  pim::Carpeta gestor = raiz.AddFolder("CRM La Velnaris(Ana/B)");
  EXPECT_EQ(testsupport::errorOf([&] { raiz.AddFolder("CRM La Velnaris(Ana/B)"); }), 58);
  // A name holding a separator stays one level below its parent.
  EXPECT_EQ(QFileInfo(gestor.ruta()).dir().absolutePath(), QDir(raiz.ruta()).absolutePath());
  ASSERT_TRUE(raiz.Folder("CRM La Velnaris(Ana/B)").has_value());
  EXPECT_FALSE(raiz.Folder("CRM La Velnaris(Ana)").has_value());

  gestor.setDescription("En esta carpeta (3)");
  EXPECT_EQ(gestor.Description(), "En esta carpeta (3)");

  const pim::Carpeta correo = gestor.AddFolder("Correos:Acme", pim::Carpeta::Tipo::Correo);
  EXPECT_EQ(correo.tipo(), pim::Carpeta::Tipo::Correo);
  for (const char* sub : {"cur", "new", "tmp"}) EXPECT_TRUE(QFileInfo(correo.ruta() + "/" + sub).isDir()) << sub;
  EXPECT_TRUE(correo.Folders().isEmpty());
  EXPECT_EQ(gestor.Folders().size(), 1);
  ASSERT_TRUE(gestor.Folder("Correos:Acme").has_value());
}

// The store folder gone (its file system unmounted): the contacts tree is
// not made again, nor the folder with it.
TEST_F(ContactosTest, AStoreFolderGoneIsNotMadeAgain) {
  ASSERT_TRUE(QDir(dir.path()).removeRecursively());
  EXPECT_EQ(testsupport::errorOf([] { pim::Carpeta::Raiz(); }), 76);
  EXPECT_FALSE(QFileInfo::exists(dir.path())) << "the store folder was made again";
}

TEST_F(ContactosTest, DeletingAContactRemovesItsCardOnly) {
  pim::Carpeta raiz = pim::Carpeta::Raiz();
  pim::Contacto a = raiz.CreateItem();
  a.FirstName = "Ana";
  a.CompanyName = "Acme(Central)";
  pim::Contacto b = a;
  b.uid = raiz.CreateItem().uid;
  raiz.Save(a);
  raiz.Save(b);
  EXPECT_EQ(raiz.Find("Ana", "Acme(Central)").size(), 2);
  raiz.Delete(a);
  raiz.Delete(a);
  const QList<pim::Contacto> quedan = raiz.Items();
  ASSERT_EQ(quedan.size(), 1);
  EXPECT_EQ(quedan[0].uid, b.uid);
}

TEST_F(ContactosTest, ALongLineFoldsBetweenCharactersNeverInsideOne) {
  pim::Carpeta raiz = pim::Carpeta::Raiz();
  // Characters of two, three and four octets, shifted by one to three plain
  // ones, so that a fold at 75 octets would fall inside a character.
  int n = 0;
  QStringList archivos, notas;
  for (const QString& caracter : {QString("é"), QString("€"), QString::fromUtf8("\xF0\x9F\x98\x80")}) {
    for (int desplazado = 0; desplazado < 4; ++desplazado) {
      pim::Contacto c = raiz.CreateItem();
      c.FirstName = QString("Contacto %1").arg(++n);
      c.CompanyName = "Acme(Central)";
      c.Body = QString(desplazado, 'x') + caracter.repeated(120);
      raiz.Save(c);
      QFile f(c.archivo);
      ASSERT_TRUE(f.open(QIODevice::ReadOnly));
      const QList<QByteArray> lineas = f.readAll().split('\n');
      for (QByteArray l : lineas) {
        if (l.endsWith('\r')) l.chop(1);
        EXPECT_LE(l.size(), 75) << l.constData();
        // Each physical line is whole UTF-8 by itself.
        EXPECT_EQ(QString::fromUtf8(l).toUtf8(), l) << l.constData();
        EXPECT_FALSE(QString::fromUtf8(l).contains(QChar::ReplacementCharacter)) << l.constData();
      }
      archivos << c.archivo;
      notas << c.Body;
    }
  }
  // And an independent reader joins the lines back into each note.
  QStringList leidas;
  for (const QJsonValue& v : testsupport::LeerContactos(archivos)) leidas << s(v.toObject(), "note");
  EXPECT_EQ(leidas, notas);
}

}  // namespace
