// The managers list: add (trimmed, existing name, length) and delete (own
// account, a manager with clients, tabs and collaborator rows released,
// progress values, no sector).
#include "foundation/preferencias.h"
#include "foundation/secseg.h"
#include "platform/files/records.h"
#include "tests/lookup/fixture.h"
#include "tests/support/avisos.h"

namespace pruebas {
namespace {

using lookup::FNStatico;

// Records the progress the window shows.
class FNStaticoVigilado : public FNStatico {
public:
  // Values in the order they arrive, so a test can compare the whole sequence and notice a step
  // that is skipped, repeated or reset.
  QList<int> valores;
  // The window's own calls land here because the method is virtual. The base version still runs,
  // so the watched window shows its progress as usual.
  void avanzar(int valor) override {
    valores << valor;
    FNStatico::avanzar(valor);
  }
};

// Three managers, two clients and three sectors for the add and delete tests. gestionar drives one
// add or delete from opening to closing and leaves the outcome in quedoAbierta and in the window
// it returns.
class ListaGestores : public EditorListas {
protected:
  void SetUp() override {
    EditorListas::SetUp();
    // Deleting the manager named in Preferencias.GestorOrdenador writes Personal.ini under
    // RutaPrograma, so the directory has to exist first.
    QDir().mkpath(dir.host("prog"));
    estado->RutaPrograma = "C:\\prog";
    tabla("StaticoGestores", {{"Gestor", db::dbText}});
    for (const char* g : {"Ana", "Luis", "Pepe"}) ejecutar("INSERT INTO StaticoGestores VALUES (?)", {g});
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    ejecutar("INSERT INTO Clientes VALUES ('Hotel Sol', 'CENTRAL')");
    ejecutar("INSERT INTO Clientes VALUES ('Banco Uno', 'CENTRAL')");
    // Sectors 0 and 2 with two tabs, sector 1 without.
    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 3;
    p.DefSectores(0) = "G,2,1,S0";
    p.DefSectores(1) = "G,0,1,S1";
    p.DefSectores(2) = "G,2,1,S2";
    // Runs after the clients and sectors are set, because the tests update SecSeg by Empresa and
    // insert no rows there themselves. Column names carry the sector and then the tab: SPG0201 is
    // sector 02, tab 01, and SGD02 belongs to sector 2 as a whole.
    foundation::CrearSecSeg(1);
  }

  // Opens the managers list (with nombre among its entries for a delete,
  // as a list read before another workstation changed the table), types or
  // double-clicks the name and presses the button.
  FNStaticoVigilado& gestionar(const QString& nombre, bool borrar, const std::function<void()>& respuestas = {},
                               bool abierta = false) {
    // Held by the fixture so that the returned reference outlives the call. The next gestionar
    // replaces the window, so read valores from the reference before calling it again.
    ventana = std::make_unique<FNStaticoVigilado>();
    FNStaticoVigilado& w = *ventana;
    w.Load();
    w.Nombre.setTag("Gestor");
    if (borrar) {
      QStringList lista = gestores();
      // The comparison is exact: "ana" is appended beside "Ana" and is the entry picked below,
      // which lets a test delete under other capitals. A name missing from the table, such as
      // "Nadie", gets in the same way.
      if (!lista.contains(nombre)) lista << nombre;
      for (const QString& g : lista) w.List.AddItem(g);
    }
    // Registered before Show, which does not return until the window closes; the user's part has
    // to run from inside it.
    driver.onModal<FNStaticoVigilado>("FNStatico", [&](FNStaticoVigilado& f) {
      if (borrar) {
        for (int i = 0; i < f.List.ListCount(); ++i)
          if (f.List.List(i) == nombre) driver.pick(f.List, i);
        driver.doubleClick(f.List);
      } else {
        driver.type(f.LDatos, nombre);
      }
      // Answers are queued before the click because the message box opens, and needs its answer,
      // while the click is still running.
      if (respuestas) respuestas();
      driver.click(borrar ? f.BBorrar : f.BAceptar);
      // Read before the forced Unload, otherwise a window that stayed open would be reported as
      // closed.
      quedoAbierta = f.Loaded();
      if (f.Loaded() && abierta) f.Unload();
    });
    w.Show(ui::vbModal);
    return w;
  }
  // Sorted, so the expected lists do not depend on the order of insertion.
  QStringList gestores() { return columna("SELECT * FROM StaticoGestores ORDER BY Gestor", "Gestor"); }

  std::unique_ptr<FNStaticoVigilado> ventana;
};

TEST_F(ListaGestores, AddsTheTrimmedNameOnceWhateverItsCapitals) {
  FNStaticoVigilado& w = gestionar("  Marta ", false);
  EXPECT_FALSE(quedoAbierta);
  EXPECT_EQ(w.valores, QList<int>({50, 100}));
  EXPECT_EQ(gestores(), QStringList({"Ana", "Luis", "Marta", "Pepe"}));

  // "luis" counts as the existing "Luis", so the table stays at four names. The refusal leaves the
  // window open, hence the final true.
  gestionar("luis", false, [&] { driver.answer(ui::vbOK); }, true);
  EXPECT_TRUE(quedoAbierta);
  EXPECT_EQ(testsupport::ultimoAviso(driver), "Ya existe");
  EXPECT_EQ(gestores().size(), 4);
}

// The first-manager dialog: "O'Brien" typed is told that the apostrophe is
// refused (never stored as "OBrien" without a word); a pasted name with a
// bar or a line break is refused whole with its reason, nothing stored and
// no permissions window opened on another manager.
TEST_F(ListaGestores, AManagerNameIsStoredAsTypedOrRefusedWithItsReason) {
  QStringList permisos;
  foundation::windowTable().VPermisosForManager = [&](const QString& g) { permisos << g; };
  // The security level is the text of a field padded to 40 characters. At level 3 a stored manager
  // goes on to VPermisosForManager, so a name wrongly accepted here would also show up in
  // permisos.
  estado->CabeceraSeguridad.Nombre.value = QString("3").leftJustified(40);
  ventana = std::make_unique<FNStaticoVigilado>();
  ventana->Load();
  ventana->Nombre.setTag("Gestor");
  // One answer for the one refused sign: typing "O'Brien" raises a single box, at the apostrophe.
  driver.answer(ui::vbOK);
  driver.onModal<FNStaticoVigilado>("FNStatico", [&](FNStaticoVigilado& f) {
    driver.type(f.LDatos, "O'Brien");
    EXPECT_EQ(f.LDatos.Text(), "OBrien") << "what stays in the box is what the user sees";
    driver.click(f.BCancelar);
  });
  ventana->Show(ui::vbModal);
  EXPECT_EQ(driver.prompts(), QStringList{"Este texto no puede llevar el signo '."});

  const QString signos = QString::fromUtf8("El nombre no puede llevar estos signos: |. Quítelos y acepte de nuevo.");
  const QString control = QString::fromUtf8(
      "El nombre no puede llevar saltos de línea, tabuladores ni otros caracteres de control. Quítelos y acepte de "
      "nuevo.");
  // The first name mixes refused and accepted signs: the reason lists just ' and |, so the quotes,
  // brackets, percent and asterisk are allowed. A lone line feed and a carriage return with line
  // feed give the same control-character reason.
  const struct {
    QString pegado;
    QString motivo;
  } casos[] = {
      {"O'Neil|\"x\"[y]%*", QString::fromUtf8("El nombre no puede llevar estos signos: ' |. Quítelos y acepte de nuevo.")},
      {"Ana|Luis", signos},
      {"Ana\nLuis", control},
      {"Ana\r\nLuis", control},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(c.pegado.toStdString());
    driver.clearShown();
    driver.answer(ui::vbOK);
    ventana = std::make_unique<FNStaticoVigilado>();
    ventana->Load();
    ventana->Nombre.setTag("Gestor");
    driver.onModal<FNStaticoVigilado>("FNStatico", [&](FNStaticoVigilado& f) {
      f.LDatos.setText(c.pegado);  // as a paste leaves it: the key filter never saw it
      driver.click(f.BAceptar);
      EXPECT_TRUE(f.Loaded());
      // The refusal keeps the window open, and Show would not return without this.
      f.Unload();
    });
    ventana->Show(ui::vbModal);
    EXPECT_EQ(driver.prompts(), QStringList{c.motivo});
  }
  EXPECT_EQ(gestores(), QStringList({"Ana", "Luis", "Pepe"}));
  EXPECT_TRUE(permisos.isEmpty());
  estado->CabeceraSeguridad.Nombre.value = QString("0").leftJustified(40);
}

TEST_F(ListaGestores, ANewManagerAtLevelThreeGoesOnToItsRights) {
  QStringList permisos;
  foundation::windowTable().VPermisosForManager = [&](const QString& g) { permisos << g; };
  estado->CabeceraSeguridad.Nombre.value = QString("3").leftJustified(40);
  gestionar("Marta", false);
  // The same add at level 0 stores Rosa without opening the rights window, so permisos ends with
  // Marta alone.
  estado->CabeceraSeguridad.Nombre.value = QString("0").leftJustified(40);
  gestionar("Rosa", false);
  EXPECT_EQ(permisos, QStringList({"Marta"}));
}

TEST_F(ListaGestores, TheLoggedInManagerCannotDeleteHimselfAtLevelThree) {
  estado->GestorActual.Nombre.value = QString("Ana").leftJustified(40);
  estado->CabeceraSeguridad.Nombre.value = QString("3").leftJustified(40);
  // "ana" must match the logged-in "Ana" despite the capitals and the padding to 40. Unlike the
  // refusal of an unknown name, this one closes the window, so abierta stays false.
  gestionar("ana", true, [&] { driver.answer(ui::vbOK); });
  EXPECT_FALSE(quedoAbierta);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("Antes de dar de Baja a este Gestor"));
  EXPECT_TRUE(gestores().contains("Ana"));

  estado->CabeceraSeguridad.Nombre.value = QString("0").leftJustified(40);
  gestionar("Ana", true);
  EXPECT_FALSE(gestores().contains("Ana"));
}

TEST_F(ListaGestores, AnUnknownNameIsNotDeleted) {
  gestionar("Nadie", true, [&] { driver.answer(ui::vbOK); }, true);
  EXPECT_TRUE(quedoAbierta);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith(QString::fromUtf8("No se encuentra al gestor selecciónado")));
}

TEST_F(ListaGestores, AManagerWithClientsIsOfferedTheTransfer) {
  // Makes Luis the manager of Banco Uno in sector 2, which is enough to block his deletion.
  ejecutar("UPDATE SecSeg SET SGD02 = 'Luis' WHERE Empresa = 'Banco Uno'");
  int transferencias = 0;
  foundation::windowTable().Transferirg = [&] { ++transferencias; };
  FNStaticoVigilado& w = gestionar("Luis", true, [&] { driver.answer(ui::vbYes); }, true);
  EXPECT_TRUE(quedoAbierta);
  EXPECT_EQ(transferencias, 1);
  // The progress reaches 60 before the clients stop the deletion, then returns to 0 because the
  // window stays open for another try.
  EXPECT_EQ(w.valores, QList<int>({30, 60, 0}));
  const ui::testing::Shown pregunta = testsupport::lastOf(driver.boxes());
  EXPECT_EQ(pregunta.title, "Transferir clientes");
  EXPECT_TRUE(pregunta.prompt.startsWith("Luis Tiene clientes asignados,para poder borrar al gestor"));
  EXPECT_TRUE(pregunta.prompt.endsWith(QString::fromUtf8("\r¿Quiere transferir los clientes a otro gestor?")));
  EXPECT_TRUE(gestores().contains("Luis"));

  // Answering No closes the window and leaves the transfer count at 1, whereas Yes kept it open.
  gestionar("Luis", true, [&] { driver.answer(ui::vbNo); });
  EXPECT_FALSE(quedoAbierta);
  EXPECT_EQ(transferencias, 1);

  // Without a transfer window the user is only told.
  foundation::windowTable().Transferirg = nullptr;
  gestionar("Luis", true, [&] { driver.answer(ui::vbOK); });
  EXPECT_EQ(testsupport::lastOf(driver.boxes()).style, ui::vbOKOnly);
  EXPECT_TRUE(gestores().contains("Luis"));
}

TEST_F(ListaGestores, DeletingReleasesTabsAndCollaboratorRows) {
  // Pepe holds a tab in sector 0 and, written "pepe", another in sector 2; both must be released
  // to "?" with permission 0. Ana's tab beside it must keep her name and its 2.
  ejecutar("UPDATE SecSeg SET SPG0001 = 'Pepe', SPP0001 = 2, SPG0200 = 'pepe', SPP0200 = 1, SPG0201 = 'Ana', "
           "SPP0201 = 2 WHERE Empresa = 'Hotel Sol'");
  // Pepe appears once as the manager and once as the collaborator, and both rows must go. The
  // third row does not name him and must survive, which leaves Luis as the sole collaborator.
  foundation::PermisosColaborador(4, "Pepe", "Tabla", "Ana", 1);
  foundation::PermisosColaborador(4, "Ana", "Tabla", "Pepe", 2);
  foundation::PermisosColaborador(4, "Ana", "Tabla", "Luis", 2);
  estado->Preferencias.GestorOrdenador = "Pepe";
  estado->Preferencias.Jornada = "08:00";

  FNStaticoVigilado& w = gestionar("Pepe", true);
  EXPECT_FALSE(quedoAbierta);
  // A completed deletion runs through to 100; compare the blocked one, which stops after 60.
  EXPECT_EQ(w.valores, QList<int>({30, 60, 80, 90, 100}));
  EXPECT_EQ(gestores(), QStringList({"Ana", "Luis"}));
  const QString hotel = "SELECT * FROM SecSeg WHERE Empresa = 'Hotel Sol'";
  QStringList fila;
  for (const char* c : {"SPG0001", "SPP0001", "SPG0200", "SPP0200", "SPG0201", "SPP0201"}) fila << testsupport::entryOf(columna(hotel, c), 0);
  EXPECT_EQ(fila, QStringList({"?", "0", "?", "0", "Ana", "2"}));
  EXPECT_EQ(columna("SELECT * FROM SegColaboradores", "Colaborador"), QStringList({"Luis"}));
  EXPECT_TRUE(estado->Preferencias.GestorOrdenador.isEmpty());
  // Read back from disk, since clearing the name in memory alone would bring Pepe back at the next
  // load.
  foundation::Preferencias escrito;
  ASSERT_TRUE(files::readRecordFile("C:\\prog\\Personal.ini", escrito));
  EXPECT_TRUE(escrito.GestorOrdenador.isEmpty());
}

TEST_F(ListaGestores, WithoutSectorsAManagerCanBeDeleted) {
  // With no sectors there are no sector columns to search for clients, and that must count as
  // having none.
  estado->Perfil.NumSectores = 0;
  gestionar("Luis", true);
  EXPECT_FALSE(gestores().contains("Luis"));
}

TEST_F(ListaGestores, ADatabaseErrorIsShownAndNothingIsDeleted) {
  // Removing the table makes the deletion fail on a real database error. Luis must still be in
  // StaticoGestores afterwards.
  estado->BaseDatos.TableDefs().Delete("SecSeg");
  gestionar("Luis", true, [&] { driver.answer(ui::vbOK); }, true);
  EXPECT_TRUE(quedoAbierta);
  EXPECT_TRUE(testsupport::ultimoAviso(driver).startsWith("Error en Base de Datos: "));
  EXPECT_TRUE(gestores().contains("Luis"));
}

TEST_F(ListaGestores, TheMainWindowOpensTheListWithItsManagers) {
  // Registered for plain FNStatico because MostrarGestores creates the window itself. Nothing here
  // fills the list, so the three names prove that the call loads them from StaticoGestores.
  driver.onModal<FNStatico>("FNStatico", [&](FNStatico& f) {
    EXPECT_EQ(f.Caption(), "Gestores");
    EXPECT_EQ(f.Nombre.Caption(), "Gestor");
    QStringList lista;
    for (int i = 0; i < f.List.ListCount(); ++i) lista << f.List.List(i);
    EXPECT_EQ(lista, QStringList({"Ana", "Luis", "Pepe"}));
    driver.click(f.BCancelar);
  });
  lookup::MostrarGestores("Gestores");
}

}  // namespace
}  // namespace pruebas
