// One folder level per name, whatever the name holds, and the client's
// documents folder built from four of them.
#include "foundation/rutas.h"

#include "tests/foundation/basedatos_prueba.h"

#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QDirIterator>
#include <QRegularExpression>
#include <QSet>
#include <QFileInfo>

using namespace foundation;
using pruebas::BaseDatosPrueba;
using pruebas::errorDe;

namespace {

// Every folder below the scratch root, relative to it.
QStringList carpetas(const QString& raiz) {
  QStringList out;
  // QDir::Hidden is needed for names such as ".oculta", which count as hidden on Unix-like
  // systems; without it their folders would be missing from the totals.
  QDirIterator it(raiz, QDir::Dirs | QDir::NoDotAndDotDot | QDir::Hidden, QDirIterator::Subdirectories);
  while (it.hasNext()) out << QDir(raiz).relativeFilePath(it.next());
  out.sort();
  return out;
}

TEST(NombreCarpetaSegura, EveryNameIsExactlyOneLevel) {
  testsupport::TestDir dir;
  QDir().mkpath(dir.host("raiz"));
  const QString hostiles[] = {
      "", ".", "..", "...", "a\\b", "a/b", "..\\..\\fuera", "../../fuera", "\\", "/", "C:\\fuera", "c:fuera",
      "A*", "A?", "<x>", "\"x\"", "a|b", QString("tab\there"), QString(300, QChar('n')),
      QString::fromUtf8("ñandú ") + QString(200, QChar(0xE9)), ".oculta", "normal name",
  };
  QSet<QString> vistos;
  for (const QString& nombre : hostiles) {
    const QString seguro = NombreCarpetaSegura(nombre);
    EXPECT_FALSE(seguro.isEmpty());
    EXPECT_FALSE(seguro.contains('\\') || seguro.contains('/')) << seguro.toStdString();
    EXPECT_NE(seguro, ".");
    EXPECT_NE(seguro, "..");
    // The limit is in UTF-8 bytes, not characters: "ñandú " plus 200 accented letters is 206
    // characters but 408 bytes, so a limit of 255 characters would let it through.
    EXPECT_LE(seguro.toUtf8().size(), 255);
    // Replacing each forbidden character by one fixed substitute would fail here, since "a\b" and
    // "a/b", or "A*" and "A?", would end up as the same folder.
    EXPECT_FALSE(vistos.contains(seguro)) << "two names share " << seguro.toStdString();
    vistos.insert(seguro);
    // The folder can be made, and lands right below the root.
    const QString ruta = "C:\\raiz\\" + seguro;
    EXPECT_EQ(errorDe([&] { files::makeFolder(ruta); }), 0) << nombre.toStdString();
    EXPECT_EQ(QFileInfo(files::toHost(ruta)).absolutePath(), QFileInfo(dir.host("raiz")).absoluteFilePath())
        << nombre.toStdString();
  }
  // One folder per name, none deeper, none elsewhere.
  EXPECT_EQ(carpetas(dir.host("raiz")).size(), int(std::size(hostiles)));
  EXPECT_TRUE(carpetas(dir.host("raiz")).filter("/").isEmpty());
  // Paths here are relative to the scratch root, so whatever lies under raiz starts with "r"; a
  // folder such as "fuera" made beside raiz would show up in this list.
  EXPECT_EQ(carpetas(dir.host()).filter(QRegularExpression("^[^r]")), QStringList{});

  // Ordinary names stay as they are, so existing folders are found again.
  for (const char* nombre : {"Acme S.A.", "Ventas", "Visitas 2024", "O'Brien & Hijos", "50% [x] {y}"})
    EXPECT_EQ(NombreCarpetaSegura(QString::fromUtf8(nombre)), QString::fromUtf8(nombre));
  EXPECT_EQ(NombreCarpetaSegura(QString::fromUtf8("Ñandú")), QString::fromUtf8("Ñandú"));
}

class RutaDocumentosTest : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    QDir().mkpath(dir.host("Docs"));
    estado->CarpetaDocumentos = "C:\\Docs";
    nuevaBase();
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    // The third comma-separated field gives the folder name: this sector yields "Ventas", and the
    // tab below yields "Mis visitas", not its second field "Visitas".
    estado->Perfil.DefSectores(2) = "3,x,Ventas";
    estado->Perfil.DefApartados(2, 1) = "x,Visitas,Mis visitas";
    estado->SectorActual = 2;
    estado->ApartadoActual = 1;
  }
  void cliente(const QString& empresa) {
    ejecutar("INSERT INTO Clientes VALUES (?, 'Central')", {empresa});
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ?",
                                                         db::dbOpenDynaset, {empresa});
  }
};

TEST_F(RutaDocumentosTest, TheFourLevelsAreMade) {
  cliente("Acme");
  // The first level is the client's initial: "Acme" goes below "A", followed by the client, the
  // sector and the tab.
  EXPECT_EQ(RutaDocumentosCliente(), "C:\\Docs\\A\\Acme\\Ventas\\Mis visitas");
  EXPECT_TRUE(QDir(dir.host("Docs/A/Acme/Ventas/Mis visitas")).exists());
  // Again: the folders exist, which is no error.
  EXPECT_EQ(RutaDocumentosCliente(), "C:\\Docs\\A\\Acme\\Ventas\\Mis visitas");
}

TEST_F(RutaDocumentosTest, HostileNamesStayBelowTheDocumentsRoot) {
  // The initial of this name is ".", so the first level has to be made harmless like the other
  // three; used raw, it would add no level and the count of four below would fail.
  cliente("..\\..\\..\\fuera");
  estado->Perfil.DefSectores(2) = "3,x,..";
  estado->Perfil.DefApartados(2, 1) = "x,Visitas,../../otra";
  const QString ruta = RutaDocumentosCliente();
  const QString host = QFileInfo(files::toHost(ruta)).absoluteFilePath();
  // The trailing slash keeps a sibling whose name merely begins with "Docs" from passing as a
  // folder inside it.
  EXPECT_TRUE(host.startsWith(QFileInfo(dir.host("Docs")).absoluteFilePath() + "/")) << host.toStdString();
  EXPECT_TRUE(QDir(host).exists());
  EXPECT_EQ(carpetas(dir.host("Docs")).size(), 4);  // one folder per level
  for (const QString& c : carpetas(dir.host()))
    EXPECT_TRUE(c == "db" || c == "prog" || c == "Docs" || c.startsWith("Docs/")) << c.toStdString();
  EXPECT_FALSE(dir.exists("fuera"));
  EXPECT_FALSE(dir.exists("otra"));
}

TEST_F(RutaDocumentosTest, ASectorOutOfBoundsLeavesItsLevelsOut) {
  cliente("Acme");
  // Sector 11 is past the sector slots. The path ends after the client even though ApartadoActual
  // still holds 1, so the tab level goes with its sector.
  estado->SectorActual = 11;
  EXPECT_EQ(RutaDocumentosCliente(), "C:\\Docs\\A\\Acme");
}

TEST_F(RutaDocumentosTest, WithoutACurrentClientTheCallerHearsOfIt) {
  // No client has been inserted, so this recordset opens empty; reading it raises DAO error 3021,
  // no current record, before a folder is made.
  estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes");
  EXPECT_EQ(errorDe([] { RutaDocumentosCliente(); }), 3021);
  EXPECT_TRUE(carpetas(dir.host("Docs")).isEmpty());
}

}  // namespace
