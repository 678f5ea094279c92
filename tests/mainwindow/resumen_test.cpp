// The client summary inside the whole program: the overview tree of the
// first client with its alert indicator, a mail from the tree, the colour
// pop-up of the card that refills card and tree in the chosen colour, and the
// export command writing a workbook for the desktop to open.
#include "clients/arbolcliente.h"
#include "clients/ladoclientes.h"
#include "foundation/appstate.h"
#include "foundation/windowtable.h"
#include "platform/ui/grid.h"
#include "platform/ui/tree.h"
#include "tests/mainwindow/fixture.h"

#include <QFileInfo>

using namespace pruebas;

namespace {

class ResumenPrincipal : public ProgramaTest {
protected:
  void SetUp() override {
    ProgramaTest::SetUp();
    instalar();
    db::Database base = db::OpenDatabase(kBase);
    base.Execute("DELETE FROM Clientes");
    base.Execute("INSERT INTO Clientes (Empresa, Delegacion) VALUES ('Alfa', 'CENTRAL')");
    base.Execute("INSERT INTO ClAlert (Empresa, Delegacion, Alerta) VALUES ('Alfa', 'CENTRAL', 'Impago')");
    base.Execute("INSERT INTO PContactos (Empresa, Delegacion, PersContacto, EMail1) "
                 "VALUES ('Alfa', 'CENTRAL', 'Ana', 'ana@alfa.example')");
    base.Close();
  }
};

TEST_F(ResumenPrincipal, TheTreeTheColourMenuAndTheExportWorkInTheProgram) {
  ASSERT_FALSE(arrancar());  // the card's empty fields are shown empty, without a box

  // The alerts group lists the client's alert and switches the indicator on.
  ASSERT_TRUE(vp->T1.contains("P1"));
  EXPECT_TRUE(vp->T1.contains("1Impago"));
  EXPECT_TRUE(vp->TAlertas.Enabled());
  EXPECT_TRUE(ui::CommandStore::shared().Item("ALERTA").Visible());
  EXPECT_TRUE(ui::CommandStore::shared().Item("TALERTAS").Visible());
  foto(*vp, "VPrincipalResumen");

  // A click on the contact's e-mail value starts a mail to it.
  ui::Node correo;
  for (const ui::Node& n : vp->T1.Nodes("P2").Child().childNodes())
    if (n.Text().endsWith("ana@alfa.example")) correo = n;
  ASSERT_FALSE(correo.isNull());
  correo.EnsureVisible();
  ASSERT_TRUE(driver.clickNode(vp->T1, correo.Key()));
  ASSERT_EQ(escritorio.mails.size(), 1);
  EXPECT_EQ(escritorio.mails[0].to, "ana@alfa.example");

  // The colour pop-up of a caption: the chosen colour fills card and tree.
  driver.choose("CAMBIARCOLORFONDOGRID");
  driver.chooseColor(0x00CCFF);
  ASSERT_TRUE(driver.rightClickCell(vp->G1, 1, 1));
  EXPECT_EQ(driver.cell(vp->G1, 1, 1).backColor, 0x00CCFF);
  EXPECT_EQ(vp->T1.Nodes("P1").BackColor(), 0x00CCFF);
  EXPECT_TRUE(vp->T1.contains("1Impago"));

  // The export writes a workbook and hands it to the desktop.
  ASSERT_TRUE(ui::CommandStore::shared().Item("MCIMPRIMIR").Enabled());
  ASSERT_TRUE(comando("MCIMPRIMIR"));
  ASSERT_EQ(escritorio.documents.size(), 1);
  const QString libro = files::toHost(escritorio.documents[0]);
  EXPECT_TRUE(libro.endsWith(".xlsx"));
  EXPECT_TRUE(QFileInfo(libro).size() > 0);
  QFile::remove(libro);
  EXPECT_EQ(vp->InfoBar.Value(), 0);
}

// With a tab named for mails, the tree's e-mail click shows that tab's
// records, opens the record editor on a new entry with the mail caption,
// and starts the mail only once the editor is closed.
TEST_F(ResumenPrincipal, AMailIsRecordedInTheNamedTabBeforeItStarts) {
  ASSERT_FALSE(arrancar());
  foundation::app().PreferenciasBase.RCorreos = "0,0,0";
  vp->Tree.setVisible(true);
  vp->RGrid.setVisible(false);

  QStringList abiertos;
  auto& editor = foundation::windowTable().ERegistros;
  const auto real = editor;
  editor = [&](const foundation::AperturaRegistro& a) {
    abiertos << QStringLiteral("%1 nuevo=%2 rejilla=%3 arbol=%4 correos=%5")
                    .arg(a.titulo)
                    .arg(!a.clave)
                    .arg(vp->RGrid.Visible())
                    .arg(vp->Tree.Visible())
                    .arg(escritorio.mails.size());
  };
  ui::Node correo;
  for (const ui::Node& n : vp->T1.Nodes("P2").Child().childNodes())
    if (n.Text().endsWith("ana@alfa.example")) correo = n;
  ASSERT_FALSE(correo.isNull());
  correo.EnsureVisible();
  ASSERT_TRUE(driver.clickNode(vp->T1, correo.Key()));
  editor = real;

  EXPECT_EQ(abiertos, QStringList{clients::TituloRegistroCorreo() + " nuevo=1 rejilla=1 arbol=0 correos=0"});
  EXPECT_EQ(foundation::app().SectorActual, 0);
  ASSERT_EQ(escritorio.mails.size(), 1);
  EXPECT_EQ(escritorio.mails[0].to, "ana@alfa.example");
}

}  // namespace
