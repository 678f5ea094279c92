// Two workstations on one firm: processes of this test program working
// through the client window on one database file. A value another
// workstation changed meanwhile is never overwritten (the user is told, and
// the grid shows what is stored); of two new clients with one company name,
// or two clients given one typed client number at once, one is refused.
#include "tests/clientwindow/cliente_prueba.h"
#include "tests/support/espera.h"

#include "foundation/descriptores.h"
#include "foundation/perfilestandar.h"
#include "lookup/fnstatico.h"
#include "platform/db/database.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "tests/support/avisos.h"

#include <QElapsedTimer>

#include <cstdio>
#include <utility>

namespace {

using clientwindow::VCliente;
using foundation::LeerDato;
using pruebas::ClientWindowTest;
using pruebas::kEmpresa;

constexpr int kAltas = 20;
const QString kSalida = QStringLiteral("C:\\db\\salida");
const QString kVariable = QStringLiteral("VELNARIS_PRUEBA_PUESTO");

// The general-data row of the field whose column is `columna`.
int filaDe(const ui::Grid& g, const QString& columna) {
  for (int r = 1; r <= g.Rows(); ++r)
    if (LeerDato(g.CellText(r, "ColLWite"), 10) == columna) return r;
  return 0;
}

// The other workstation: the firm's database with the standard profile, its
// boxes answered as Esc would (what they said is printed for the first
// workstation to read, one line each: "aviso <text>").
class OtroPuesto {
public:
  OtroPuesto() : driver([](const QString&) {}) {
    estado->RutaBase = QStringLiteral("C:\\db\\Clientes.mdb");
    estado->CarpetaBase = QStringLiteral("C:\\db\\");
    foundation::RellenarPerfilEstandar(estado->Perfil);
    estado->PreferenciasBase.CodigoCliente = 1;
    estado->BaseDatos = db::OpenDatabase(estado->RutaBase);
    pruebas::EntradasVentanaCliente();
  }
  ~OtroPuesto() {
    for (const QString& p : driver.prompts()) std::printf("aviso %s\n", p.toUtf8().constData());
    std::fflush(stdout);
    ui::CommandStore::shared().Clear();
  }
  void irA(const QString& empresa, const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset(
        "SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?", db::dbOpenDynaset,
        {base::Variant(empresa), base::Variant(delegacion)});
  }
  // Types a text into the general-data value of `columna` and presses Enter.
  void escribir(VCliente& v, const QString& columna, const QString& texto) {
    const int r = filaDe(v.G1, columna);
    if (r == 0 || !driver.clickCell(v.G1, r, 2) || !v.RT.Visible()) return;
    v.RT.setText(texto);
    driver.press(v.RT, ui::vbKeyReturn);
  }
  // Chooses level `nivel` for the fixture's collaborator Luis on tab `tab`
  // of sector 1, in the managers group, and presses Enter.
  void nivelDeLuis(VCliente& v, int tab, int nivel) {
    v.T1.Nodes("P6").setExpanded(true);
    v.T1.Nodes("P61").setExpanded(true);
    if (!driver.clickNode(v.T1, "P601Luis") || !driver.clickCell(v.G2, tab + 1, 2) || v.EditorActivo != &v.C2) return;
    if (driver.pick(v.C2, nivel)) driver.press(v.C2, ui::vbKeyReturn);
  }
  static void listo() {
    std::printf("listo\n");
    std::fflush(stdout);
  }
  // Both workstations begin together, once the first says so.
  static void esperarSalida() {
    ASSERT_TRUE(testsupport::esperarHasta([] { return files::fileExists(kSalida); }));
  }

  foundation::ScopedAppState estado;
  ui::testing::Driver driver;
};

class Puestos : public ClientWindowTest {
protected:
  QString valor(const QString& columna, const QString& empresa = kEmpresa, const QString& delegacion = "CENTRAL") {
    const QStringList v = columna_(columna, empresa, delegacion);
    return v.isEmpty() ? QStringLiteral("<none>") : v[0];
  }
  QStringList columna_(const QString& campo, const QString& empresa, const QString& delegacion) {
    return columna(QStringLiteral("SELECT %1 FROM Clientes WHERE Empresa = ? AND Delegacion = ?").arg(campo), campo,
                   {base::Variant(empresa), base::Variant(delegacion)});
  }
  // Runs the other workstation's case to its end; answers what it printed.
  QStringList otro(const QString& caso, const QString& que) {
    auto p = pruebas::OtroPuesto(caso, kVariable, que);
    EXPECT_TRUE(p->waitForFinished(60000));
    EXPECT_EQ(p->exitCode(), 0);
    return QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
  }
  // Starts both workstations, lets them begin together, and answers every
  // box text they printed.
  QStringList juntos(const QString& caso) {
    std::vector<std::unique_ptr<QProcess>> puestos;
    for (const char* marca : {"A", "B"}) puestos.push_back(pruebas::OtroPuesto(caso, kVariable, marca));
    for (auto& p : puestos) EXPECT_TRUE(pruebas::EsperarLinea(*p, "listo"));
    dir.write("db/salida", "");
    QStringList avisos;
    for (auto& p : puestos) {
      EXPECT_TRUE(p->waitForFinished(60000));
      EXPECT_EQ(p->exitCode(), 0);
      for (const QString& l : QString::fromUtf8(p->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
        if (l.startsWith("aviso ")) avisos << l.mid(6);
    }
    return avisos;
  }
};

// One card open on two workstations: the same field changed by both, and a
// field the other changed while an editor here stood on it unchanged.
TEST_F(Puestos, AValueAnotherWorkstationChangedIsNeverOverwritten) {
  VCliente& v = abrir();
  v.EsperaMs = 0;
  ASSERT_TRUE(v.Editable());
  const int calle = filaDe(v.G1, "Calle"), postal = filaDe(v.G1, "CodPostal");
  ASSERT_TRUE(driver.clickCell(v.G1, calle, 2));
  ASSERT_EQ(v.RT.Text(), "Calle Mayor 1");
  otro("PuestoFicha.DISABLED_CambiaUnDato", "Calle=Calle del otro puesto");
  ASSERT_EQ(valor("Calle"), "Calle del otro puesto");

  driver.answer(ui::vbOK);
  v.RT.setText(QString::fromUtf8("Calle mía"));
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
  EXPECT_EQ(driver.prompts(),
            QStringList{QString::fromUtf8("Otro puesto ha cambiado este dato mientras usted lo editaba; ahora es: "
                                          "Calle del otro puesto. No se guardó su cambio.")});
  EXPECT_EQ(valor("Calle"), "Calle del otro puesto");
  EXPECT_EQ(v.G1.CellText(calle, 2), "Calle del otro puesto");

  // Enter moved on: the editor stands on the postcode, which the other
  // workstation changes now. Closing stores nothing the user did not change.
  ASSERT_TRUE(v.RT.Visible());
  ASSERT_EQ(v.editRow_, postal);
  otro("PuestoFicha.DISABLED_CambiaUnDato", "CodPostal=28001");
  ASSERT_TRUE(driver.clickCommand(v.cmdBar, "BACEPTAR"));
  EXPECT_FALSE(v.Loaded());
  EXPECT_EQ(valor("CodPostal"), "28001");
  EXPECT_EQ(valor("Calle"), "Calle del otro puesto");
}

// The other workstation of the case above: one value of the fixture's
// client, "column=value", stored through its own client window.
// The fixture's card open on this workstation, and the first workstation's
// "what=value" in its two halves.
void enLaFicha(const std::function<void(OtroPuesto&, VCliente&, const QString&, const QString&)>& accion) {
  const QString que = qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO");
  OtroPuesto puesto;
  puesto.irA(kEmpresa, "CENTRAL");
  VCliente v;
  v.EsperaMs = 0;
  v.Show();
  accion(puesto, v, que.section('=', 0, 0), que.section('=', 1));
  v.Unload();
}

TEST(PuestoFicha, DISABLED_CambiaUnDato) {
  if (qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO").isEmpty()) GTEST_SKIP() << "started by Puestos only";
  enLaFicha([](OtroPuesto& p, VCliente& v, const QString& columna, const QString& texto) {
    p.escribir(v, columna, texto);
  });
}

// A collaborator's levels on one card open on two workstations: a level the
// other workstation changed (or gave where he had none) since this grid was
// filled is not overwritten, the user is told and the grid shows what is
// stored; levels of other tabs changed on each side both stay.
TEST_F(Puestos, ACollaboratorsLevelAnotherWorkstationChangedIsNeverOverwritten) {
  VCliente& v = abrir();
  v.EsperaMs = 0;
  ASSERT_TRUE(v.Editable());
  v.T1.Nodes("P6").setExpanded(true);
  v.T1.Nodes("P61").setExpanded(true);
  ASSERT_TRUE(driver.clickNode(v.T1, "P601Luis"));
  // Luis writes tab 0 and reads tab 2 of sector 1; tab 1 is not his.
  ASSERT_EQ(v.G2.CellText(1, 2), clientwindow::TextoAcceso(2));
  ASSERT_EQ(v.G2.CellText(2, 2), clientwindow::TextoAcceso(0));
  ASSERT_EQ(v.G2.CellText(3, 2), clientwindow::TextoAcceso(1));
  const auto nivelGuardado = [&](int tab) {
    const QString spg = QStringLiteral("SPG01%1").arg(tab, 2, 10, QLatin1Char('0'));
    const QStringList n = columna(QStringLiteral("SELECT SPP01%1 AS n FROM SecSeg WHERE Empresa = ? AND %2 = 'Luis'")
                                      .arg(tab, 2, 10, QLatin1Char('0'))
                                      .arg(spg),
                                  "n", {base::Variant(kEmpresa)});
    return n.isEmpty() ? QStringLiteral("-") : n.join(',');
  };
  struct Caso {
    const char* nombre;
    int tabOtro, nivelOtro;  // what the other workstation stores first
    int tab, nivel;          // then this one
    bool choca;
  };
  const Caso casos[] = {
      {"a level the other changed", 2, 0, 2, 2, true},
      {"a level the other gave where he had none", 1, 1, 1, 2, true},
      {"levels of two other tabs", 0, 1, 2, 2, false},
  };
  for (const Caso& c : casos) {
    SCOPED_TRACE(c.nombre);
    driver.clearShown();
    otro("PuestoFicha.DISABLED_CambiaUnNivel", QStringLiteral("%1=%2").arg(c.tabOtro).arg(c.nivelOtro));
    ASSERT_EQ(nivelGuardado(c.tabOtro), QString::number(c.nivelOtro));
    const QString visto = v.G2.CellText(c.tab + 1, 2);
    ASSERT_TRUE(driver.clickCell(v.G2, c.tab + 1, 2));
    ASSERT_EQ(v.EditorActivo, &v.C2);
    if (c.choca) driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.pick(v.C2, c.nivel));
    ASSERT_TRUE(driver.press(v.C2, ui::vbKeyReturn));
    if (c.choca) {
      const QString ahora = clientwindow::TextoAcceso(c.nivelOtro);
      ASSERT_NE(visto, ahora);
      EXPECT_EQ(driver.prompts(),
                QStringList{QString::fromUtf8("Otro puesto ha cambiado este dato mientras usted lo editaba; ahora "
                                              "es: ") +
                            ahora + QString::fromUtf8(". No se guardó su cambio.")});
      EXPECT_EQ(nivelGuardado(c.tab), QString::number(c.nivelOtro));
      // The grid was filled again: it shows what is stored.
      EXPECT_EQ(v.G2.CellText(c.tab + 1, 2), ahora);
    } else {
      EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();
      EXPECT_EQ(nivelGuardado(c.tab), QString::number(c.nivel));
      EXPECT_EQ(nivelGuardado(c.tabOtro), QString::number(c.nivelOtro));
    }
  }
}

// The other workstation of the case above: "tab=level" for Luis, stored
// through its own client window.
TEST(PuestoFicha, DISABLED_CambiaUnNivel) {
  if (qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO").isEmpty()) GTEST_SKIP() << "started by Puestos only";
  enLaFicha([](OtroPuesto& p, VCliente& v, const QString& tab, const QString& nivel) {
    p.nivelDeLuis(v, tab.toInt(), nivel.toInt());
  });
}

// Two workstations naming collaborators on one tab of one client at once:
// each takes a slot of its own, none overwrites the other's.
TEST_F(Puestos, TwoWorkstationsNamingCollaboratorsAtOnceKeepEveryOne) {
  const QStringList avisos = juntos("PuestoFicha.DISABLED_NombraColaboradores");
  EXPECT_TRUE(avisos.isEmpty()) << avisos.join('|').toStdString();
  for (const char* marca : {"A", "B"})
    for (int i = 0; i < kAltas; ++i) {
      const QString nombre = QStringLiteral("%1%2").arg(QLatin1String(marca)).arg(i);
      EXPECT_EQ(columna("SELECT SPP0101 FROM SecSeg WHERE Empresa = ? AND Delegacion = 'CENTRAL' AND SPG0101 = ?",
                        "SPP0101", {base::Variant(kEmpresa), base::Variant(nombre)}),
                QStringList{"1"})
          << nombre.toStdString();
    }
}

// A workstation of the case above: collaborators "A0".."A19" (or B) on tab 1
// of sector 1, each with reading access, through the window's one writer.
TEST(PuestoFicha, DISABLED_NombraColaboradores) {
  const QString marca = qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO");
  if (marca.isEmpty()) GTEST_SKIP() << "started by Puestos only";
  OtroPuesto puesto;
  puesto.irA(kEmpresa, "CENTRAL");
  VCliente v;
  v.Show();
  OtroPuesto::listo();
  OtroPuesto::esperarSalida();
  for (int i = 0; i < kAltas; ++i) {
    base::ErrorTrap trap;
    if (!trap.run([&] {
          v.GuardarenSecSeg(QStringLiteral("SPG0101,,2,,SegSec,Gestores,32,,,,,,6,1,2"), marca + QString::number(i), 1);
        }))
      std::printf("aviso %s%d: %s\n", marca.toUtf8().constData(), i, trap.description().toUtf8().constData());
  }
  v.Unload();
}

// One company renamed on two workstations at once. This one's rename is held
// inside its write (every other table's rows already renamed, the client's
// own row next, nothing committed) until the other workstation, renaming the
// same company, waits for the database; then this one commits. The other
// must find inside its own write that the company it saw is gone, say so,
// and store nothing: no row under its name, none lost.
TEST_F(Puestos, ARenameMeetingAnotherWorkstationsRenameOfTheSameCompanyStoresOnlyTheFirst) {
  const QString nuestro = QString::fromUtf8("Señor Renombrado"), suyo = QStringLiteral("Nombre del otro");
  const char* const tablas[] = {"Clientes", "SecSeg", "PContactos", "ClAlert", "Relaciones"};
  const auto cuenta = [&](const char* tabla, const QString& donde, const db::Params& p) {
    const QString sql = QStringLiteral("SELECT count(*) AS n FROM %1%2").arg(QLatin1String(tabla), donde);
    return QLatin1String(tabla) + QLatin1Char(':') + columna(sql, "n", p).join(',');
  };
  // The rows that carry a company name (a relation on either side), table by table.
  const auto filas = [&](const QString& e) {
    QStringList out;
    for (const char* t : tablas)
      out << (QLatin1String(t) == QLatin1String("Relaciones")
                  ? cuenta(t, " WHERE Empresa = ? OR ConEmpresa = ?", {base::Variant(e), base::Variant(e)})
                  : cuenta(t, " WHERE Empresa = ?", {base::Variant(e)}));
    return out;
  };
  const auto todas = [&] {
    QStringList out;
    for (const char* t : tablas) out << cuenta(t, QString(), {});
    return out;
  };
  const QStringList antes = filas(kEmpresa), antesTodas = todas();
  ASSERT_EQ(testsupport::entryOf(antes, 0), "Clientes:2");

  VCliente& v = abrir();
  v.EsperaMs = 0;
  ASSERT_TRUE(v.Editable());
  auto otroPuesto = pruebas::OtroPuesto("PuestoFicha.DISABLED_RenombraEmpresa", kVariable, "Empresa=" + suyo);
  ASSERT_TRUE(pruebas::EsperarLinea(*otroPuesto, "listo"));
  bool sostenido = false;
  v.PasoRenombre = [&](const QString& tabla) {
    if (tabla != QLatin1String("Clientes")) return;
    sostenido = true;
    dir.write("db/salida", "");
    // The other workstation has begun its rename and waits for this write.
    EXPECT_TRUE(pruebas::EsperarLinea(*otroPuesto, "esperando"));
  };
  const int r = filaDe(v.G1, "Empresa");
  ASSERT_GT(r, 0);
  ASSERT_TRUE(driver.clickCell(v.G1, r, 2));
  ASSERT_TRUE(v.RT.Visible());
  v.RT.setText(nuestro);
  ASSERT_TRUE(driver.press(v.RT, ui::vbKeyReturn));
  EXPECT_TRUE(sostenido);
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join('|').toStdString();

  ASSERT_TRUE(otroPuesto->waitForFinished(60000));
  EXPECT_EQ(otroPuesto->exitCode(), 0);
  QStringList avisos;
  for (const QString& l : QString::fromUtf8(otroPuesto->readAllStandardOutput()).split('\n', Qt::SkipEmptyParts))
    if (l.startsWith("aviso ")) avisos << l.mid(6);
  ASSERT_EQ(avisos.size(), 1) << avisos.join('|').toStdString();
  EXPECT_TRUE(avisos[0].startsWith("No se pudo cambiar el nombre del cliente")) << avisos[0].toStdString();
  EXPECT_TRUE(avisos[0].contains("otro puesto ha cambiado este cliente")) << avisos[0].toStdString();
  EXPECT_TRUE(avisos[0].endsWith("No se cambio nada.")) << avisos[0].toStdString();

  EXPECT_EQ(filas(nuestro), antes);
  const QStringList nada{"Clientes:0", "SecSeg:0", "PContactos:0", "ClAlert:0", "Relaciones:0"};
  EXPECT_EQ(filas(kEmpresa), nada);
  EXPECT_EQ(filas(suyo), nada);
  EXPECT_EQ(todas(), antesTodas);
  EXPECT_EQ(v.G1.CellText(r, 2), nuestro);
}

// The other workstation of the case above: "Empresa=<new name>", the
// fixture's company renamed through its card once the first says go. The
// first time it waits for the database it says so on its output.
TEST(PuestoFicha, DISABLED_RenombraEmpresa) {
  if (qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO").isEmpty()) GTEST_SKIP() << "started by Puestos only";
  enLaFicha([](OtroPuesto& p, VCliente& v, const QString& columna, const QString& nuevo) {
    bool dicho = false;
    const db::BusyNotice antes = db::setBusyNotice([&dicho](int, int) {
      if (std::exchange(dicho, true)) return;
      std::printf("esperando\n");
      std::fflush(stdout);
    });
    OtroPuesto::listo();
    OtroPuesto::esperarSalida();
    p.escribir(v, columna, nuevo);
    db::setBusyNotice(antes);
  });
}

TEST_F(Puestos, TwoWorkstationsAddingOneCompanyAtOnceAddItOnce) {
  const QStringList avisos = juntos("PuestoFicha.DISABLED_AnadeEmpresas");
  int duplicados = 0;
  for (const QString& a : avisos) {
    EXPECT_EQ(a, "Nombre Duplicado");
    duplicados += a == "Nombre Duplicado";
  }
  for (int i = 0; i < kAltas; ++i) {
    const QString e = QStringLiteral("Dup %1").arg(i);
    EXPECT_EQ(columna("SELECT Delegacion FROM Clientes WHERE Empresa = ?", "Delegacion", {base::Variant(e)}),
              QStringList{"CENTRAL"})
        << e.toStdString();
    EXPECT_EQ(columna("SELECT Delegacion FROM SecSeg WHERE Empresa = ?", "Delegacion", {base::Variant(e)}),
              QStringList{"CENTRAL"})
        << e.toStdString();
  }
  // Each name was refused to one of the two.
  EXPECT_EQ(duplicados, kAltas);
}

// A workstation of the case above: the companies "Dup 0" to "Dup 19", each
// through "Añadir Nuevo".
TEST(PuestoFicha, DISABLED_AnadeEmpresas) {
  if (qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO").isEmpty()) GTEST_SKIP() << "started by Puestos only";
  OtroPuesto puesto;
  puesto.irA(kEmpresa, "CENTRAL");
  VCliente v;
  v.PausaNombresMs = 0;
  v.Show();
  int alta = 0;
  puesto.driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
    v.setNewReg(QStringLiteral("Dup %1'").arg(alta));
    f.Unload();
  });
  OtroPuesto::listo();
  ASSERT_NO_FATAL_FAILURE(OtroPuesto::esperarSalida());
  for (; alta < kAltas; ++alta) puesto.driver.clickCommand(v.cmdBar, "BMASCLIENTES");
  v.Unload();
}

TEST_F(Puestos, TwoWorkstationsTypingOneClientNumberAtOnceGiveItOnce) {
  estado->PreferenciasBase.CodigoCliente = 1;
  for (const char* marca : {"A", "B"})
    for (int i = 0; i < kAltas; ++i) cliente(QStringLiteral("%1 %2").arg(marca).arg(i), "CENTRAL");
  const QStringList avisos = juntos("PuestoFicha.DISABLED_EscribeNumeros");
  for (const QString& a : avisos) EXPECT_EQ(a, "El Codigo de Cliente Usado ya existe o no es valido");
  for (int i = 0; i < kAltas; ++i) {
    const QString n = QString::number(7000 + i);
    EXPECT_EQ(columna("SELECT Empresa FROM Clientes WHERE NrCliente = ?", "Empresa", {base::Variant(n)}).size(), 1)
        << n.toStdString();
  }
  EXPECT_EQ(avisos.size(), kAltas);
}

// A workstation of the case above: its clients "A 0" ... (or "B 0" ...), the
// client i given the number 7000 + i in its card.
TEST(PuestoFicha, DISABLED_EscribeNumeros) {
  const QString marca = qEnvironmentVariable("VELNARIS_PRUEBA_PUESTO");
  if (marca.isEmpty()) GTEST_SKIP() << "started by Puestos only";
  OtroPuesto puesto;
  OtroPuesto::listo();
  ASSERT_NO_FATAL_FAILURE(OtroPuesto::esperarSalida());
  for (int i = 0; i < kAltas; ++i) {
    puesto.irA(QStringLiteral("%1 %2").arg(marca).arg(i), "CENTRAL");
    VCliente v;
    v.Show();
    puesto.escribir(v, "NrCliente", QString::number(7000 + i));
    v.Unload();
  }
}

}  // namespace
