// The preferences dialog over a small firm whose records and profile lie in
// real files: what it shows from the records, what an accept writes (and
// what it leaves to another workstation), the administrator's options, the
// calendar store's probe, the countdown and the key filters.
#include "preferences/fpropiedades.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/preferencias.h"
#include "platform/com/publicacion.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/pim/almacen.h"
#include "platform/ui/dialogs.h"
#include "preferences/almacencalendario.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/foundation/vprincipal_prueba.h"
#include "tests/support/avisos.h"
#include "tests/support/otropuesto.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

using foundation::app;
using foundation::CambiarDato;
using foundation::readItem;
using preferences::FPropiedades;

// A client field descriptor of 14 items with the given ones set.
QString campo(std::initializer_list<std::pair<int, QString>> items) {
  QString d = QString(13, QLatin1Char(','));
  for (const auto& [n, v] : items) d = CambiarDato(d, n, v);
  return d;
}

class Preferencias : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    foundation::AppState& s = *estado;
    s.RutaPrograma = "C:\\Programa";
    QDir().mkpath(dir.host("Programa"));
    s.ConfigInicio.NombrePerfil = "PerfilReal.pfl";
    foundation::Perfil& p = s.Perfil;
    for (int n = 0; n < foundation::kFieldSlots; ++n) p.DefCampos(n) = "255";
    p.DefCampos(0) = campo({{10, "Empresa"}, {11, "Clientes"}, {12, "Empresa"}});
    p.DefCampos(1) = campo({{4, "1"}, {10, "Delegacion"}, {11, "Clientes"}, {12, "Sede"}, {14, "CENTRAL"}});
    p.DefCampos(2) = campo({{8, "Paises-Nombre"}, {10, "Pais"}, {11, "Clientes"}, {12, "País"}, {14, "Francia"}});
    p.DefCampos(3) = campo({{10, "NrCliente"}, {11, "Clientes"}, {12, "Número"}, {13, "1"}});
    p.NumSectores = 3;
    p.DefSectores(0) = "2,0,Oculto";
    p.DefSectores(1) = "3,1,Ventas";
    p.DefSectores(2) = "2,1,Compras";
    for (int sector : {0, 1, 2})
      for (int t = 0; t < 3; ++t) p.DefApartados(sector, t) = QStringLiteral("1,2,T%1%2,Tab%1%2").arg(sector).arg(t);
    p.DefApartados(1, 2) = "0,2,T12,Tab12";  // hidden
    // Tab 1/0: two agenda date columns; 1/1: a date column that is no agenda date.
    p.ParamColumnas(1, 0, 0) = "1,0";
    p.ParamColumnas(1, 0, 1) = "1,0";
    p.NombreColumnas(1, 0, 0) = "F,Cita";
    p.NombreColumnas(1, 0, 1) = "F2,Otra";
    p.TipoColumnas(1, 1, 0) = 0;
    p.TipoColumnas(1, 1, 1) = 1;
    p.TipoColumnas(1, 2, 0) = 0;
    p.ParamColumnas(1, 2, 0) = "1,0";
    p.TipoColumnas(2, 0, 1) = 0;
    p.ParamColumnas(2, 0, 1) = "1,0";
    p.NombreColumnas(2, 0, 1) = "F,Entrega";
    for (int sector : {0, 1, 2})
      for (int t : {0, 1})
        if (!(sector == 2 && t == 0) && !(sector == 1 && t == 0)) p.TipoColumnas(sector, t, 0) = 1;
    ASSERT_TRUE(foundation::GuardarPerfil());

    tabla("Paises", {{"Nombre", db::dbText}});
    for (const char* n : {"Alemania", "España", "Portugal"}) ejecutar("INSERT INTO Paises VALUES (?)", {QString::fromUtf8(n)});
    tabla("StaticoGestores", {{"Gestor", db::dbText}});
    for (const char* n : {"Luis", "Ana"}) ejecutar("INSERT INTO StaticoGestores VALUES (?)", {QString::fromLatin1(n)});

    foundation::AplicarDefectos(s.Preferencias);
    foundation::AplicarDefectos(s.PreferenciasBase, QString::fromUtf8("España"), "CIF");
    s.PreferenciasBase.PDefecto = QString::fromUtf8("Francia");
    s.PreferenciasBase.RCartas = "0,2,1";
    s.Preferencias.GestorOrdenador = "Ana";
    s.Preferencias.PActualizar(0) = "2,0,0";
    s.Preferencias.PActualizar(5) = "1,0,1";
    foundation::GuardarPreferencias(foundation::kGuardarAmbos);
    principal.Load();
    s.VPrincipal = &principal;
    preferences::almacenCalendario() = preferences::AlmacenCalendario();
  }
  void TearDown() override {
    preferences::almacenCalendario() = preferences::AlmacenCalendario();
    app().VPrincipal = nullptr;
  }

  foundation::PreferenciasBase compartidasEnDisco() {
    foundation::PreferenciasBase leida;
    files::readRecordFile("C:\\db\\VelPref.ini", leida);
    return leida;
  }
  foundation::Preferencias personalesEnDisco() {
    foundation::Preferencias leida;
    files::readRecordFile("C:\\Programa\\Personal.ini", leida);
    return leida;
  }
  std::unique_ptr<foundation::Perfil> perfilEnDisco() {
    auto p = std::make_unique<foundation::Perfil>();
    files::readRecordFile("C:\\db\\PerfilReal.pfl", *p);
    return p;
  }
  static QStringList lista(const ui::ListBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }
  static QStringList lista(const ui::CheckListBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i) + (c.Selected(i) ? " [x]" : "");
    return out;
  }
  static QStringList lista(const ui::ComboBox& c) {
    QStringList out;
    for (int i = 0; i < c.ListCount(); ++i) out << c.List(i);
    return out;
  }

  pruebas::VPrincipalPrueba principal;
};

TEST_F(Preferencias, TheDialogShowsTheRecords) {
  const struct {
    qint32 historicos, tiempo;
    const char* historico;
    const char* aviso;
    const char* jornada;
    int entradaJornada;  // the half hours from 00:30, midnight last
  } casos[] = {
      {180, 540, "Ultimo Medio Año", "9 Horas", "00:30", 0},
      {90, 45, "Todos", "30 Minutos", "00:00", 47},  // values the lists do not offer
      {180, 540, "Ultimo Medio Año", "9 Horas", "23:30", 46},
  };
  for (const auto& c : casos) {
    app().Preferencias.Historicos = c.historicos;
    app().Preferencias.Tiempo = c.tiempo;
    app().Preferencias.Jornada = QString::fromLatin1(c.jornada);
    FPropiedades w;
    w.Show();
    EXPECT_EQ(w.Historicos.Text(), QString::fromUtf8(c.historico));
    EXPECT_EQ(w.Tiempo.Text(), QString::fromUtf8(c.aviso));
    EXPECT_EQ(w.Jornada.ListCount(), 48);
    EXPECT_EQ(w.Jornada.Text(), c.jornada);
    EXPECT_EQ(w.Jornada.ListIndex(), c.entradaJornada) << c.jornada;
    w.Unload();
  }
  FPropiedades w;
  w.Show();
  EXPECT_EQ(w.PrefTab.Tab(), 1);
  EXPECT_EQ(lista(w.Gestor), QStringList({"Ana", "Luis", "No Definido"}));
  EXPECT_EQ(w.Gestor.Text(), "Ana");
  EXPECT_TRUE(w.AcOutlook.Enabled());
  // The visible tabs with an agenda date column, once each, with the first one.
  EXPECT_EQ(lista(w.PActualizar), QStringList({"Ventas|Tab10-->Cita [x]", "Compras|Tab20-->Entrega"}));
  EXPECT_EQ(lista(w.NrPest), QStringList({"0", "0"}));
  // The stored country is listed after the lookup table's.
  EXPECT_EQ(lista(w.PDefecto), QStringList({"Alemania", QString::fromUtf8("España"), "Portugal", "Francia"}));
  EXPECT_EQ(w.PDefecto.Text(), "Francia");
  EXPECT_EQ(w.Delegacion.Text(), "CENTRAL");
  EXPECT_EQ(w.FDelegacion.Caption(), "Sede");
  EXPECT_EQ(w.CodigoCliente.Caption().right(20), QString::fromUtf8("En el campo : Número"));
  EXPECT_EQ(w.NoborrarCodigo.Value(), ui::vbChecked);
  // Letters in sector 2 tab 1, sector 0 hidden: the second entry of the list.
  EXPECT_EQ(w.RCartas.Value(), ui::vbChecked);
  EXPECT_EQ(w.RSectores(2).Text(), "Compras");
  EXPECT_EQ(w.RPestanas(2).Text(), "Tab21");
  EXPECT_EQ(w.REMailing.Value(), ui::vbUnchecked);
  EXPECT_EQ(w.RSectores(0).ListIndex(), -1);
  // Unchecking the client numbers clears and disables the lock.
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 2));
  ASSERT_TRUE(driver.click(w.CodigoCliente));
  EXPECT_EQ(w.NoborrarCodigo.Value(), ui::vbUnchecked);
  EXPECT_FALSE(w.NoborrarCodigo.Enabled());
  // The example tree of the contacts layout.
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 4));
  w.OOrdenado.setValue(true);
  EXPECT_TRUE(w.Tree.contains("A"));
  w.OJunto.setValue(true);
  EXPECT_EQ(w.Tree.Nodes("LaVelnaris(Gestor)").Children(), 2);
  EXPECT_FALSE(w.Tree.contains("A"));
  // Every control the caption routine names is there.
  EXPECT_TRUE(foundation::TextosFPropiedades(w).isEmpty());
}

TEST_F(Preferencias, AcceptWritesTheRecordsAndTheProfile) {
  FPropiedades w;
  w.Show();
  ASSERT_TRUE(driver.pick(w.Gestor, "No Definido"));
  ASSERT_TRUE(driver.tick(w.Mostrar, 0));
  ASSERT_TRUE(driver.pick(w.Historicos, "Ultimo Mes"));
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 0));
  ASSERT_TRUE(driver.pick(w.PDefecto, QString::fromUtf8("España")));
  w.Symbolo.setText("");  // an empty box keeps the stored symbol
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 2));
  w.Delegacion.setText("");
  ASSERT_TRUE(driver.type(w.Delegacion, "se,de"));  // the comma is refused, letters go upper case
  EXPECT_EQ(w.Delegacion.Text(), "SEDE");
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 3));
  ASSERT_TRUE(driver.click(w.REMailing));
  ASSERT_TRUE(driver.pick(w.RSectores(0), "Ventas"));
  ASSERT_TRUE(driver.pick(w.RPestanas(0), "Tab11"));
  ASSERT_TRUE(driver.click(w.PreCartas));
  ASSERT_TRUE(driver.click(w.RCartas));  // unchecked, ask first
  principal.OutlookCheck().setEnabled(true);
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_FALSE(w.Loaded());

  const foundation::Preferencias pr = personalesEnDisco();
  EXPECT_EQ(pr.GestorOrdenador, "");
  EXPECT_EQ(pr.AcOutlook, 0);
  EXPECT_EQ(pr.Mostrar(0), -1);
  EXPECT_EQ(pr.Historicos, 30);
  EXPECT_EQ(pr.PActualizar(0), "1,0,1");
  EXPECT_EQ(pr.PActualizar(1), "2,0,0");
  EXPECT_EQ(pr.PActualizar(5), "");
  EXPECT_FALSE(principal.OutlookCheck().Enabled());
  const foundation::PreferenciasBase pb = compartidasEnDisco();
  EXPECT_EQ(pb.PDefecto, QString::fromUtf8("España"));
  EXPECT_EQ(pb.Symbolo, QString::fromUtf8("€"));
  EXPECT_EQ(pb.DelegacionDefecto, "SEDE");
  EXPECT_EQ(pb.REMailing, "0,1,1");
  EXPECT_EQ(pb.RCartas, "1,0,0");
  EXPECT_EQ(pb.RCorreos, "0,,");
  const auto perfil = perfilEnDisco();
  EXPECT_EQ(readItem(perfil->DefCampos(2), 14), QString::fromUtf8("España"));
  EXPECT_EQ(readItem(perfil->DefCampos(1), 14), "SEDE");
  EXPECT_EQ(readItem(app().Perfil.DefCampos(1), 14), "SEDE");
  // The remote-access entry did not change: the start-up record is not written.
  EXPECT_FALSE(files::fileExists("C:\\Programa\\Velnaris.ini"));
}

TEST_F(Preferencias, AnotherWorkstationsChangeMadeWhileTheDialogWasOpenIsKept) {
  FPropiedades w;
  w.Show();
  // Meanwhile another workstation changes a shared value and the profile.
  foundation::PreferenciasBase otra = compartidasEnDisco();
  otra.Symbolo = "$";
  otra.ObligarGestor = 0;
  files::writeRecordFile("C:\\db\\VelPref.ini", otra);
  {
    auto p = perfilEnDisco();
    p->DefCampos(0) = CambiarDato(p->DefCampos(0), 12, "Razón social");
    std::swap(app().Perfil, *p);
    ASSERT_TRUE(foundation::GuardarPerfil());
    std::swap(app().Perfil, *p);
  }
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 0));
  w.Cif.setText("NIF");
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 2));
  ASSERT_TRUE(driver.click(w.CodigoCliente));  // the lock goes with it
  ASSERT_TRUE(driver.click(w.BAceptar));

  const foundation::PreferenciasBase pb = compartidasEnDisco();
  EXPECT_EQ(pb.Cif, "NIF");
  EXPECT_EQ(pb.CodigoCliente, 0);
  EXPECT_EQ(pb.Symbolo, "$");
  EXPECT_EQ(pb.ObligarGestor, 0);
  const auto perfil = perfilEnDisco();
  EXPECT_EQ(readItem(perfil->DefCampos(0), 12), QString::fromUtf8("Razón social"));
  EXPECT_EQ(readItem(perfil->DefCampos(3), 13), "0");

  // An accept that changes nothing shared writes neither file.
  otra = compartidasEnDisco();
  otra.Symbolo = "£";
  files::writeRecordFile("C:\\db\\VelPref.ini", otra);
  FPropiedades w2;
  w2.Show();
  ASSERT_TRUE(driver.click(w2.BAceptar));
  EXPECT_EQ(compartidasEnDisco().Symbolo, QString::fromUtf8("£"));
}

// Another workstation stores a different country in the profile while this
// one's dialog changes it too: the accept says so and this workstation then
// works on the stored profile, so a second accept of the same country stores
// it instead of taking it for no change.
TEST_F(Preferencias, AnAcceptRefusedOverAnotherWorkstationsProfileLeavesTheStoredOne) {
  {
    testsupport::OtroPuesto otro([this](testsupport::OtroPuesto&) {
      auto p = perfilEnDisco();
      p->DefCampos(2) = CambiarDato(p->DefCampos(2), 14, "Alemania");
      files::replaceReadOnlyContent("C:\\db\\PerfilReal.pfl", files::encodeRecord(*p));
      return 0;
    });
    ASSERT_EQ(otro.terminar(), 0);
  }
  FPropiedades w;
  w.Show();
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 0));
  ASSERT_TRUE(driver.pick(w.PDefecto, QString::fromUtf8("España")));
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_EQ(testsupport::ultimoAviso(driver),
            QString::fromUtf8("Otro puesto ha cambiado el perfil mientras tanto, en lo mismo que este cambio. El "
                              "cambio no se ha guardado; se carga el perfil actual."));
  EXPECT_EQ(readItem(perfilEnDisco()->DefCampos(2), 14), "Alemania");
  EXPECT_EQ(readItem(app().Perfil.DefCampos(2), 14), "Alemania");

  FPropiedades w2;
  w2.Show();
  ASSERT_TRUE(driver.pickTab(w2.PrefTab, 0));
  ASSERT_TRUE(driver.pick(w2.PDefecto, QString::fromUtf8("España")));
  ASSERT_TRUE(driver.click(w2.BAceptar));
  EXPECT_EQ(readItem(perfilEnDisco()->DefCampos(2), 14), QString::fromUtf8("España"));
  EXPECT_EQ(readItem(app().Perfil.DefCampos(2), 14), QString::fromUtf8("España"));
}

TEST_F(Preferencias, SharedOptionsNeedAnAdministrator) {
  foundation::AppState& s = app();
  s.CabeceraSeguridad.Nombre = QStringLiteral("3");
  s.GestorActual.Nombre = QStringLiteral("Luis");
  s.GestorActual.PermAdmin = 0;
  QDir().mkpath(dir.host("Programa/Luis"));
  FPropiedades w;
  w.Show();
  EXPECT_EQ(lista(w.Gestor), QStringList({"Luis", "No Definido"}));  // only himself
  EXPECT_EQ(w.Gestor.ListIndex(), -1);                               // Ana is not his to keep
  for (ui::Control* c : {static_cast<ui::Control*>(&w.PDefecto), static_cast<ui::Control*>(&w.Delegacion),
                         static_cast<ui::Control*>(&w.CodigoCliente), static_cast<ui::Control*>(&w.Frame10)})
    EXPECT_FALSE(c->Enabled()) << c->Name().toStdString();
  EXPECT_TRUE(w.Aviso0.Visible() && w.Aviso1.Visible() && w.Aviso2.Visible());
  EXPECT_TRUE(w.Jornada.Enabled());
  // A value changed behind the disabled box is not stored.
  w.Symbolo.setText("X");
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_EQ(compartidasEnDisco().Symbolo, QString::fromUtf8("€"));
  EXPECT_EQ(s.PreferenciasBase.Symbolo, QString::fromUtf8("€"));
}

TEST_F(Preferencias, AnEmptyBranchNameIsRefusedAndCancelWritesNothing) {
  const QByteArray antes = files::readAll("C:\\db\\VelPref.ini");
  FPropiedades w;
  w.Show();
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 2));
  w.Delegacion.setText("");
  driver.answer(ui::vbOK);
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_EQ(driver.prompts(), QStringList({QString::fromUtf8("El apartado Delegación(Sede) no puede estar en blanco.")}));
  EXPECT_TRUE(w.Loaded());
  ASSERT_TRUE(driver.click(w.BCancelar));
  EXPECT_EQ(files::readAll("C:\\db\\VelPref.ini"), antes);
  EXPECT_EQ(readItem(perfilEnDisco()->DefCampos(1), 14), "CENTRAL");
}

TEST_F(Preferencias, TheCalendarUpdateNeedsTheCalendarStore) {
  app().Preferencias.AcOutlook = 1;
  const QString sinCalendario =
      QString::fromUtf8("Al parecer no esta instalado  Outlook.Instale antes Outlook para poder Actualizar Outlook");
  {
    // A stored switch probes the store as the dialog opens.
    driver.answer(ui::vbOK);
    FPropiedades w;
    w.Show();
    EXPECT_TRUE(driver.prompts().contains(sinCalendario));
    EXPECT_EQ(w.AcOutlook.Value(), ui::vbUnchecked);
    EXPECT_EQ(w.CarpetaDefecto.Text(), "No hay contacto con Outlook");
    w.Unload();
  }
  driver.clearShown();
  preferences::almacenCalendario().Disponible = [] { return true; };
  preferences::almacenCalendario().NombreCarpeta = [](bool calendario) {
    return calendario ? QStringLiteral("Calendario") : QStringLiteral("Tareas");
  };
  FPropiedades w;
  w.Show();
  EXPECT_EQ(w.AcOutlook.Value(), ui::vbChecked);
  EXPECT_TRUE(w.AcCada.Enabled() && w.AcContactos.Enabled());
  EXPECT_EQ(w.CarpetaDefecto.Text(), "Calendario");
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 4));
  ASSERT_TRUE(driver.click(w.OTareas));
  EXPECT_EQ(w.CarpetaDefecto.Text(), "Tareas");
  EXPECT_TRUE(driver.prompts().isEmpty());

  // The countdown: 5 of 20 minutes left.
  app().Preferencias.AcCada = "20";
  app().MinutosOutlook = 5;
  ASSERT_TRUE(driver.fire(w.TCountDown));
  EXPECT_EQ(w.Bar1.Value(), 75);
  EXPECT_EQ(w.Bar1.Text(), QString::fromUtf8("Siguente actualización en 5 Minutos"));
  EXPECT_TRUE(w.BAManual.Enabled());
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
  ASSERT_TRUE(driver.click(w.BAManual));
  EXPECT_EQ(app().MinutosOutlook, 1);
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_TRUE(principal.OutlookCheck().Enabled());
}

// The store's own probe, as the program fills the slots: opened with the
// update on and the store folder gone, the dialog names the folder and
// makes nothing; ticked by the user, only the program's own default folder
// is made (a first switch-on), never one VELNARIS_CALENDARIO names.
TEST_F(Preferencias, TheStoreFolderGoneIsNamedAndNotMadeAgain) {
  QTemporaryDir raiz;
  const QString montada = raiz.filePath("montada/velnaris");
  qputenv("VELNARIS_CALENDARIO", montada.toUtf8());
  qputenv("XDG_DATA_HOME", raiz.filePath("datos").toUtf8());
  struct Entorno {
    ~Entorno() {
      qunsetenv("VELNARIS_CALENDARIO");
      qunsetenv("XDG_DATA_HOME");
    }
  } entorno;
  preferences::AlmacenCalendario& almacen = preferences::almacenCalendario();
  almacen.Disponible = [] { return pim::AlmacenDisponible(); };
  almacen.Crear = [] { pim::CrearAlmacenPropio(); };
  almacen.NombreCarpeta = [](bool calendario) {
    return pim::NombreCarpetaPredeterminada(calendario ? pim::kCalendario : pim::kTareas);
  };
  const QString perdida = QString::fromUtf8("No se encuentra la carpeta del calendario ") + montada + ".";
  app().Preferencias.AcOutlook = 1;
  {
    driver.answer(ui::vbOK);
    FPropiedades w;
    w.Show();
    EXPECT_EQ(driver.prompts(), QStringList{perdida});
    EXPECT_EQ(w.AcOutlook.Value(), ui::vbUnchecked);
    EXPECT_EQ(w.CarpetaDefecto.Text(), "No hay contacto con Outlook");
    EXPECT_FALSE(QFileInfo::exists(montada)) << "opening the dialog made the store folder";

    driver.clearShown();
    driver.answer(ui::vbOK);
    ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
    ASSERT_TRUE(driver.click(w.AcOutlook));
    EXPECT_EQ(driver.prompts(), QStringList{perdida});
    EXPECT_EQ(w.AcOutlook.Value(), ui::vbUnchecked);
    EXPECT_FALSE(QFileInfo::exists(montada)) << "a folder someone set was made";
    ASSERT_TRUE(driver.click(w.BCancelar));
  }

  // The default folder, never made yet: the user's tick makes it.
  qunsetenv("VELNARIS_CALENDARIO");
  app().Preferencias.AcOutlook = 0;
  driver.clearShown();
  FPropiedades w;
  w.Show();
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
  ASSERT_TRUE(driver.click(w.AcOutlook));
  EXPECT_TRUE(driver.prompts().isEmpty()) << driver.prompts().join("\n").toStdString();
  EXPECT_EQ(w.AcOutlook.Value(), ui::vbChecked);
  EXPECT_TRUE(QFileInfo(raiz.filePath("datos/velnaris")).isDir());
}

// Opened with the update already on, right after a start (the count not
// begun yet): the countdown shows the period and "Ac.¡Ya!" works at once.
TEST_F(Preferencias, TheCountdownShowsAtOnceRightAfterAStart) {
  app().Preferencias.AcOutlook = 1;
  app().Preferencias.AcCada = "30";
  app().MinutosOutlook = 30000;  // as the start-up leaves it
  preferences::almacenCalendario().Disponible = [] { return true; };
  FPropiedades w;
  w.Show();
  ASSERT_TRUE(driver.fire(w.TCountDown));
  EXPECT_TRUE(w.BAManual.Enabled());
  EXPECT_EQ(w.Bar1.Text(), QString::fromUtf8("Siguente actualización en 30 Minutos"));
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
  ASSERT_TRUE(driver.click(w.BAManual));
  EXPECT_EQ(app().MinutosOutlook, 1);
}

TEST_F(Preferencias, TickingTheCalendarUpdateStartsTheCountdownAtOnce) {
  app().Preferencias.AcOutlook = 0;
  app().Preferencias.AcCada = "30";
  app().MinutosOutlook = 30000;  // as the start-up leaves it
  preferences::almacenCalendario().Disponible = [] { return true; };
  FPropiedades w;
  w.Show();
  EXPECT_FALSE(w.BAManual.Enabled());
  ASSERT_TRUE(driver.pickTab(w.PrefTab, 1));
  ASSERT_TRUE(driver.click(w.AcOutlook));
  ASSERT_EQ(w.AcOutlook.Value(), ui::vbChecked);
  // The first run comes at the timer's next tick, not a whole period later.
  EXPECT_EQ(app().MinutosOutlook, 1);
  EXPECT_TRUE(w.BAManual.Enabled());
  EXPECT_EQ(w.Bar1.Text(), QString::fromUtf8("Siguente actualización en 1 Minutos"));
  ASSERT_TRUE(driver.click(w.BAceptar));
  EXPECT_TRUE(principal.OutlookCheck().Enabled());
  EXPECT_EQ(app().Preferencias.AcOutlook, 1);
}

}  // namespace

// The workstation that publishes shows its key's fingerprint, and one that
// installs shows the fingerprint of the publisher it trusts: what the
// administrator compares when a workstation asks before its first pin.
TEST_F(Preferencias, TheDialogShowsTheFingerprintOfThePinnedPublisher) {
  const QString programa = app().RutaPrograma;
  {
    FPropiedades w;
    w.Show();
    EXPECT_FALSE(w.LHuella.Visible());  // nothing pinned yet
    w.Unload();
  }
  const QByteArray propia = com::publicKeyOf(com::publisherSecretKey());
  const QByteArray otra(32, '\x5a');
  const struct {
    QByteArray fijada;
    const char* texto;
  } casos[] = {{propia, "Este puesto publica el programa."}, {otra, "Este puesto instala lo que publica"}};
  for (const auto& c : casos) {
    com::pinPublisher(programa, c.fijada);
    FPropiedades w;
    w.Show();
    EXPECT_TRUE(w.LHuella.Visible());
    EXPECT_TRUE(w.LHuella.Caption().startsWith(QString::fromUtf8(c.texto))) << w.LHuella.Caption().toStdString();
    EXPECT_TRUE(w.LHuella.Caption().endsWith(com::keyFingerprint(c.fijada)));
    w.Unload();
  }
  EXPECT_EQ(com::keyFingerprint(otra).size(), 64 + 15);
}
