// The client overview tree filled from the profile's groups and fields and
// the client's rows: group nodes in the order of their places, values of the
// client record, one node per row of a group's table (relations from both
// sides, every branch of the company), the managers of the shown sectors, the
// alert indicator, the selection kept over a refill, fields the data does not
// back left out and reported; and the clicks on its mail and web values.
#include "clients/arbolcliente.h"
#include "clients/enlacesficha.h"
#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "platform/db/engine.h"
#include "platform/db/sqltranslate.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/tree.h"
#include "tests/clients/campos_prueba.h"
#include "tests/foundation/basedatos_prueba.h"

#include <QStringList>
#include <gtest/gtest.h>
#include <sqlite3.h>

namespace {

using foundation::app;
using pruebas::Def;
using pruebas::descriptor;
using pruebas::grupo;

class VentanaArbol : public ui::Form {
public:
  VentanaArbol() : Form("VPrincipal") {
    Move(0, 0, 7000, 9000);
    T1.Move(120, 120, 6600, 8500);
    T1.NodeClick = [this](ui::Node n) { arbol.T1_NodeClick(n); };
    T1.MouseMove = [this](int b, int s, float x, float y) { arbol.T1_MouseMove(b, s, x, y); };
  }
  ui::TreeView T1{this, "T1"};
  ui::Timer TAlertas{this, "TAlertas"};
  ui::Image Im1{this, "Im1"};
  clients::ArbolCliente arbol{*this, T1, nullptr, TAlertas, Im1};
};

class ArbolCliente : public pruebas::BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    ui::CommandStore::shared().Clear();
    for (const char* clave : {"ALERTA", "TALERTAS", "SEP2"}) ui::CommandStore::shared().Add(clave);
    auto& p = app().Perfil;
    for (int n = 0; n < foundation::kFieldSlots; ++n) p.DefCampos(n) = "255";
    for (int n = 0; n < foundation::kGroupSlots; ++n) p.DefSegmentos(n) = "255";
    app().Preferencias.ColorSeleccion = base::Variant(qint32(0x00FFCC));
    app().PreferenciasBase.RCorreos = "0,,";

    p.DefSegmentos(0) = grupo("General", 0, 1);  // slot 0 is never a group node
    p.DefSegmentos(1) = grupo("Alertas", 1, 1);
    p.DefSegmentos(2) = grupo("Contactos", 2, 2);
    p.DefSegmentos(3) = grupo("Correos", 3, 8, "x");  // neither shown nor hidden: no node
    p.DefSegmentos(4) = grupo("Teléfonos", 4, 3);
    p.DefSegmentos(5) = grupo("Oculto", 5, 4, "0");
    p.DefSegmentos(6) = grupo("Gestores", 6, 5);
    p.DefSegmentos(8) = grupo("Relaciones", 8, 6);
    p.DefSegmentos(9) = grupo("Delegaciones", 9, 7);
    p.DefSegmentos(10) = grupo("Repetido", 10, 3);  // its place is taken by slot 4

    auto& d = p.DefCampos;
    d(0) = descriptor({.columna = "Empresa", .tabla = "Clientes", .rotulo = "Empresa", .empresa = true});
    d(1) = descriptor({.grupo = "1", .columna = "Alerta", .tabla = "ClAlert", .rotulo = "Alerta"});
    d(2) = descriptor({.posicion = 1, .grupo = "1", .columna = "Nota", .tabla = "ClAlert", .rotulo = "Nota"});
    d(3) = descriptor({.grupo = "2", .columna = "Nombre", .tabla = "Contactos", .rotulo = "Nombre"});
    d(4) = descriptor({.posicion = 1, .grupo = "2", .columna = "Cargo", .tabla = "Contactos", .rotulo = "Cargo"});
    d(5) = descriptor(
        {.posicion = 2, .grupo = "2", .tipo = "7", .columna = "Correo", .tabla = "Contactos", .rotulo = "Correo"});
    d(6) = descriptor({.grupo = "4", .columna = "Telefono", .tabla = "Clientes", .rotulo = "Teléfono"});
    d(7) = descriptor({.posicion = 1, .grupo = "4", .columna = "Movil", .tabla = "Clientes", .rotulo = "Móvil"});
    d(8) = descriptor({.grupo = "5", .columna = "Telefono", .tabla = "Clientes", .rotulo = "Oculto"});
    d(9) = descriptor({.grupo = "8", .columna = "ConEmpresa", .tabla = "Relaciones", .rotulo = "Relación"});
    d(10) = descriptor({.grupo = "9", .columna = "Delegacion", .tabla = "Clientes", .rotulo = "Delegación"});
    d(11) = descriptor({.posicion = 3, .grupo = "2", .principal = "0", .columna = "Cargo", .tabla = "Contactos",
                        .rotulo = "No en principal"});
    d(12) = descriptor({.grupo = "3", .columna = "Correo", .tabla = "Contactos", .rotulo = "Correo genérico"});
    d(13) = descriptor(
        {.posicion = 4, .grupo = "2", .tipo = "8", .columna = "Web", .tabla = "Contactos", .rotulo = "Web"});

    p.NumSectores = 3;
    p.DefSectores(0) = "0,1,1,Ventas";
    p.DefSectores(1) = "0,1,1,Compras";
    p.DefSectores(2) = "0,1,0,Oculto";

    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Telefono", db::dbText},
                       {"Movil", db::dbText}});
    tabla("ClAlert", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Alerta", db::dbText},
                      {"Nota", db::dbText}});
    tabla("Contactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Nombre", db::dbText},
                        {"Cargo", db::dbText}, {"Correo", db::dbText}, {"Web", db::dbText}});
    tabla("Relaciones", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"ConEmpresa", db::dbText},
                         {"ConDelegacion", db::dbText}});
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                     {"SGD01", db::dbText}, {"SGD02", db::dbText}});
    for (const char* del : {"Sur", "Central", "Norte"})
      ejecutar("INSERT INTO Clientes VALUES ('ACME', ?, '911', Null)", {del});
    ejecutar("INSERT INTO Clientes VALUES ('Otra', 'Central', '922', '600')");
    ejecutar("INSERT INTO ClAlert VALUES ('ACME', 'Central', 'Impagado', 'Desde marzo')");
    ejecutar("INSERT INTO ClAlert VALUES ('ACME', 'Norte', 'De otra delegación', '')");
    ejecutar("INSERT INTO Contactos VALUES ('ACME', 'Central', 'Ana', 'Gerente', 'ana@acme.es', 'www.acme.es')");
    ejecutar("INSERT INTO Contactos VALUES ('ACME', 'Central', 'Luis', Null, 'sin arroba', 'javascript:alert(1)')");
    ejecutar("INSERT INTO Contactos VALUES ('ACME', 'Central', 'Ana', 'Repetida', 'otra@acme.es', '?')");
    ejecutar("INSERT INTO Contactos VALUES ('ACME', 'Central', 'Eva', '', 'eva@acme.es', 'file:///etc/passwd')");
    ejecutar("INSERT INTO Contactos VALUES ('ACME', 'Central', 'Pía', '', 'pia@acme.es', '?')");
    ejecutar("INSERT INTO Relaciones VALUES ('ACME', 'Central', 'Zeta', 'Madrid')");
    ejecutar("INSERT INTO Relaciones VALUES ('Beta', 'Sur', 'acme', 'central')");  // from the other side
    ejecutar("INSERT INTO Relaciones VALUES ('ACME', 'Central', 'Zeta', 'Bilbao')");
    ejecutar("INSERT INTO Relaciones VALUES ('ACME', 'Norte', 'Omega', 'Centro')");
    ejecutar("INSERT INTO SecSeg VALUES ('ACME', 'Central', 'Pedro', '?', 'Marta')");
    elegir("ACME", "Central");
    v.Show();
  }

  void elegir(const QString& empresa, const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset(
        "SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?", db::dbOpenDynaset, {empresa, delegacion});
  }
  QStringList rellenar() { return v.arbol.RellenarArbolCliente(true, hoy); }

  // "key=text" of the nodes under a parent (the top level for "").
  QStringList hijos(const QString& clave) {
    QStringList out;
    const QList<ui::Node> nodos = clave.isEmpty() ? v.T1.topLevelNodes() : v.T1.Nodes(clave).childNodes();
    for (const ui::Node& n : nodos) out << n.Key() + '=' + n.Text();
    return out;
  }
  QStringList textosHijos(const QString& clave) {
    QStringList out;
    for (const ui::Node& n : v.T1.Nodes(clave).childNodes()) out << n.Text();
    return out;
  }
  bool alertasEncendidas() {
    const bool entradas = ui::CommandStore::shared().Item("ALERTA").Visible() &&
                          ui::CommandStore::shared().Item("TALERTAS").Visible() &&
                          ui::CommandStore::shared().Item("SEP2").Visible();
    EXPECT_EQ(entradas, v.TAlertas.Enabled());
    EXPECT_EQ(entradas, v.Im1.Visible());
    return entradas;
  }
  // The node under a parent showing that text.
  ui::Node nodo(const QString& padre, const QString& texto) {
    for (const ui::Node& n : v.T1.Nodes(padre).childNodes()) {
      if (n.Text() == texto) return n;
      for (const ui::Node& h : n.childNodes())
        if (h.Text() == texto) return h;
    }
    ADD_FAILURE() << "no node " << texto.toStdString();
    return {};
  }
  bool pulsar(const QString& padre, const QString& texto) {
    ui::Node n = nodo(padre, texto);
    if (n.isNull()) return false;
    n.EnsureVisible();
    return driver.clickNode(v.T1, n.Key());
  }

  VentanaArbol v;
  const base::Date hoy = base::Date::fromParts(2026, 3, 3);
};

TEST_F(ArbolCliente, GroupsRowsValuesAndManagersFollowTheProfile) {
  EXPECT_TRUE(rellenar().isEmpty());

  EXPECT_EQ(hijos(""), (QStringList{"P1=Alertas  ", "P2=Contactos  ", "P4=Teléfonos  ", "P6=Gestores  ",
                                     "P8=Relaciones  ", "P9=Delegaciones  "}));
  const ui::Node p2 = v.T1.Nodes("P2");
  EXPECT_EQ(p2.Font(), (ui::Font{"Tahoma", 8, true}));
  EXPECT_EQ(p2.BackColor(), 0x00FFCC);
  EXPECT_EQ(p2.Image(), 12);
  EXPECT_EQ(p2.Tag(), app().Perfil.DefSegmentos(2));
  EXPECT_EQ(v.T1.Nodes("P1").Image(), 17);

  // Alerts of the client's own branch only; values under their row.
  EXPECT_EQ(hijos("P1"), QStringList{"1Impagado=Impagado"});
  EXPECT_EQ(textosHijos("1Impagado"), QStringList{"Nota Desde marzo"});
  const ui::Node fila = v.T1.Nodes("1Impagado");
  EXPECT_TRUE(fila.Bold());
  EXPECT_EQ(fila.ForeColor(), clients::kColorFilaArbol);
  EXPECT_EQ(fila.BackColor(), 0x00FFCC);
  EXPECT_EQ(fila.Image(), 19);
  EXPECT_EQ(fila.Tag(), app().Perfil.DefCampos(1));

  // The second "Ana" is left out with its values; empty and Null values add
  // no node; a field not marked for the main window is not shown.
  EXPECT_EQ(hijos("P2"), (QStringList{"2Ana=Ana", "2Luis=Luis", "2Eva=Eva", "2Pía=Pía"}));
  EXPECT_EQ(textosHijos("2Ana"), (QStringList{"Cargo Gerente", "Correo ana@acme.es", "Web www.acme.es"}));
  EXPECT_EQ(textosHijos("2Luis"), (QStringList{"Correo sin arroba", "Web javascript:alert(1)"}));
  EXPECT_EQ(nodo("P2", "Correo ana@acme.es").ForeColor(), clients::kColorEnlace);

  // Values of the client record hang from the group node itself.
  EXPECT_EQ(textosHijos("P4"), QStringList{"Teléfono 911"});

  // Relations from either side, ordered by the related company; two
  // branches of one company are two nodes.
  QStringList relaciones = hijos("P8");
  ASSERT_EQ(relaciones.size(), 3);
  EXPECT_EQ(relaciones.takeFirst(), "8BetaSur=Beta <Sur>");
  relaciones.sort();
  EXPECT_EQ(relaciones, (QStringList{"8ZetaBilbao=Zeta <Bilbao>", "8ZetaMadrid=Zeta <Madrid>"}));

  // Every branch of the company, the current one included, in order.
  EXPECT_EQ(hijos("P9"), (QStringList{"9Central=Central", "9Norte=Norte", "9Sur=Sur"}));

  // One manager node per shown sector, "?" for none.
  EXPECT_EQ(hijos("P6"), (QStringList{"P60=Ventas > Pedro", "P61=Compras > ?"}));
  EXPECT_EQ(v.T1.Nodes("P60").Image(), clients::kImagenGestor);

  // The first fill selects the contacts; contacts, telephones and alerts open.
  EXPECT_EQ(v.T1.SelectedItem().Key(), "P2");
  for (const char* k : {"P1", "P2", "P4"}) EXPECT_TRUE(v.T1.Nodes(k).Expanded()) << k;
  EXPECT_FALSE(v.T1.Nodes("P6").Expanded());
}

// Once the branches' and the relations' groups show in the main window,
// the tree lists other clients under the client: a manager limited to his
// own clients is shown only his, their values included, any other manager
// every one. A relation between two branches of one company stored from
// the shown branch shows the other branch.
TEST_F(ArbolCliente, RelationsAndBranchesShowOnlyTheClientsTheManagerMaySee) {
  auto& p = app().Perfil;
  // Sectors without tabs: the managers alone are named in the access rows.
  p.DefSectores(0) = "0,0,1,Ventas";
  p.DefSectores(1) = "0,0,1,Compras";
  p.DefSectores(2) = "0,0,0,Oculto";
  p.DefCampos(14) =
      descriptor({.posicion = 1, .grupo = "9", .columna = "Telefono", .tabla = "Clientes", .rotulo = "Tel sede"});
  ejecutar("UPDATE Clientes SET Telefono = '933-secreto' WHERE Empresa = 'ACME' AND Delegacion = 'Sur'");
  ejecutar("UPDATE Clientes SET Telefono = '944' WHERE Empresa = 'ACME' AND Delegacion = 'Norte'");
  for (const char* c : {"Zeta,Madrid", "Zeta,Bilbao", "Beta,Sur"})
    ejecutar("INSERT INTO Clientes VALUES (?, ?, Null, Null)", {QString(c).section(',', 0, 0), QString(c).section(',', 1)});
  // Pedro's clients: Norte, Zeta Bilbao (as the manager of another sector)
  // and Beta; Ana's: Sur and Zeta Madrid.
  for (const char* a : {"ACME,Norte,Pedro,?", "ACME,Sur,Ana,?", "Zeta,Madrid,Ana,?", "Zeta,Bilbao,?,Pedro",
                        "Beta,Sur,Pedro,?"}) {
    const QStringList v = QString(a).split(',');
    ejecutar("INSERT INTO SecSeg VALUES (?, ?, ?, ?, '?')", {v[0], v[1], v[2], v[3]});
  }
  ejecutar("INSERT INTO Relaciones VALUES ('ACME', 'Central', 'ACME', 'Norte')");  // two branches, from here
  ejecutar("INSERT INTO Relaciones VALUES ('ACME', 'Sur', 'ACME', 'Central')");    // from the other branch
  app().CabeceraSeguridad.Nombre = QStringLiteral("3");
  app().GestorActual.Nombre = QStringLiteral("Pedro");
  const struct {
    quint8 soloPropios;
    QStringList relaciones, sedes, telefonos;
  } casos[] = {
      {1,
       {"8ACMENorte=ACME <Norte>", "8BetaSur=Beta <Sur>", "8ZetaBilbao=Zeta <Bilbao>"},
       {"9Central=Central", "9Norte=Norte"},
       {"Tel sede 911", "Tel sede 944"}},
      {0,
       {"8ACMENorte=ACME <Norte>", "8ACMESur=ACME <Sur>", "8BetaSur=Beta <Sur>", "8ZetaBilbao=Zeta <Bilbao>",
        "8ZetaMadrid=Zeta <Madrid>"},
       {"9Central=Central", "9Norte=Norte", "9Sur=Sur"},
       {"Tel sede 911", "Tel sede 944", "Tel sede 933-secreto"}},
  };
  for (const auto& c : casos) {
    SCOPED_TRACE(int(c.soloPropios));
    app().GestorActual.SoloPropios = c.soloPropios;
    EXPECT_TRUE(rellenar().isEmpty());
    QStringList relaciones = hijos("P8");
    relaciones.sort();
    EXPECT_EQ(relaciones, c.relaciones);
    EXPECT_EQ(hijos("P9"), c.sedes);
    QStringList telefonos;
    for (const ui::Node& sede : v.T1.Nodes("P9").childNodes())
      for (const ui::Node& valor : sede.childNodes()) telefonos << valor.Text();
    EXPECT_EQ(telefonos, c.telefonos);
  }
}

TEST_F(ArbolCliente, TheAlertIndicatorAndTheSelectionFollowEachRefill) {
  rellenar();
  EXPECT_TRUE(alertasEncendidas());

  // A refill keeps the selected node; a node the new client lacks gives way
  // to its parent.
  v.T1.Nodes("2Luis").setSelected(true);
  rellenar();
  EXPECT_EQ(v.T1.SelectedItem().Key(), "2Luis");
  elegir("Otra", "Central");
  rellenar();
  EXPECT_FALSE(alertasEncendidas());
  EXPECT_EQ(v.T1.SelectedItem().Key(), "P2");
  EXPECT_TRUE(v.T1.Nodes("P1").childNodes().isEmpty());
  EXPECT_TRUE(v.T1.Nodes("P6").childNodes().isEmpty());  // no access row: no managers

  // A selected group node that goes away gives way to the former first node.
  v.T1.Nodes("P8").setSelected(true);
  app().Perfil.DefSegmentos(8) = grupo("Relaciones", 8, 6, "0");
  elegir("ACME", "Central");
  rellenar();
  EXPECT_TRUE(alertasEncendidas());
  EXPECT_FALSE(v.T1.contains("P8"));
  EXPECT_EQ(v.T1.SelectedItem().Key(), "P1");

  // A group lists its first 30 rows.
  for (int i = 0; i < 40; ++i)
    ejecutar("INSERT INTO ClAlert VALUES ('ACME', 'Central', ?, '')", {QStringLiteral("Aviso %1").arg(i, 2, 10, QChar('0'))});
  rellenar();
  EXPECT_EQ(v.T1.Nodes("P1").Children(), 30);
}

TEST_F(ArbolCliente, WhatTheDataDoesNotBackIsLeftOutReportedAndTheFillGoesOn) {
  auto& d = app().Perfil.DefCampos;
  d(1) = descriptor({.grupo = "1", .columna = "Alerta", .tabla = "NoHay", .rotulo = "Alerta"});
  d(3) = descriptor({.grupo = "2", .columna = "NoExiste", .tabla = "Contactos", .rotulo = "Nombre"});
  d(7) = descriptor(
      {.posicion = 1, .grupo = "4", .tipo = "6", .columna = "Telefono", .tabla = "Clientes", .rotulo = "Aniversario"});
  d(20) = descriptor({.posicion = 2, .grupo = "4", .columna = "Fax", .tabla = "Clientes", .rotulo = "Fax"});
  d(21) = QString(300, 'x');

  const QStringList problemas = rellenar();
  ASSERT_EQ(problemas.size(), 5) << problemas.join('\n').toStdString();
  for (const char* parte : {"NoHay", "NoExiste", "Aniversario", "Fax", "Campo 21"})
    EXPECT_EQ(problemas.filter(parte).size(), 1) << parte;

  // Everything else is there, the selection restored.
  EXPECT_TRUE(v.T1.Nodes("P1").childNodes().isEmpty());
  EXPECT_FALSE(alertasEncendidas());
  EXPECT_TRUE(v.T1.Nodes("P2").childNodes().isEmpty());
  EXPECT_EQ(textosHijos("P4"), QStringList{"Teléfono 911"});
  EXPECT_EQ(hijos("P6").size(), 2);
  EXPECT_EQ(hijos("P9").size(), 3);
  EXPECT_EQ(v.T1.SelectedItem().Key(), "P2");
}

TEST_F(ArbolCliente, MailValuesStartAMailAndWebValuesOpenOnlyAsWebAddresses) {
  shell::testing::Recorder escritorio;
  rellenar();

  EXPECT_TRUE(pulsar("P2", "Correo ana@acme.es"));
  EXPECT_TRUE(pulsar("P2", "Correo sin arroba"));  // not a link: nothing
  ASSERT_EQ(escritorio.mails.size(), 1);
  EXPECT_EQ(escritorio.mails[0].to, "ana@acme.es");
  EXPECT_EQ(escritorio.mails[0].toName, "");
  EXPECT_EQ(escritorio.mails[0].subject, "");

  EXPECT_TRUE(pulsar("P2", "Web www.acme.es"));
  EXPECT_EQ(escritorio.addresses, QStringList{"http://www.acme.es"});
  for (const char* rechazada : {"javascript:alert(1)", "file:///etc/passwd"}) {
    driver.answer(ui::vbOK);
    EXPECT_TRUE(pulsar("P2", QStringLiteral("Web ") + rechazada));
    EXPECT_EQ(driver.prompts().value(driver.prompts().size() - 1), clients::TextoWebRechazada(rechazada));
  }
  EXPECT_TRUE(pulsar("P2", "Web ?"));
  EXPECT_EQ(escritorio.addresses.size(), 1);
  EXPECT_EQ(driver.boxes().size(), 2);

  // Plain nodes do nothing.
  v.T1.Nodes("9Norte").EnsureVisible();
  EXPECT_TRUE(driver.clickNode(v.T1, "9Norte"));
  EXPECT_TRUE(driver.clickNode(v.T1, "P2"));
  EXPECT_EQ(escritorio.mails.size(), 1);
}

TEST_F(ArbolCliente, AMailIsRecordedFirstWhenATabIsNamedForIt) {
  shell::testing::Recorder escritorio;
  rellenar();
  QStringList registros;
  app().SectorActual = 4;
  app().ApartadoActual = 3;

  // While the record editor does not exist, the mail opens at once.
  app().PreferenciasBase.RCorreos = "0,1,2";
  EXPECT_TRUE(pulsar("P2", "Correo ana@acme.es"));
  EXPECT_EQ(escritorio.mails.size(), 1);
  EXPECT_EQ(app().SectorActual, 4);

  v.arbol.RegistrarCorreo = [&](const QString& titulo) {
    registros << QStringLiteral("%1/%2 %3 (%4 mails)")
                     .arg(app().SectorActual)
                     .arg(app().ApartadoActual)
                     .arg(titulo)
                     .arg(escritorio.mails.size());
  };
  EXPECT_TRUE(pulsar("P2", "Correo ana@acme.es"));
  EXPECT_EQ(registros, QStringList{"1/2 " + clients::TituloRegistroCorreo() + " (1 mails)"});
  EXPECT_EQ(escritorio.mails.size(), 2);

  app().PreferenciasBase.RCorreos = "0,,";  // no tab named
  EXPECT_TRUE(pulsar("P2", "Correo ana@acme.es"));
  EXPECT_EQ(registros.size(), 1);
  EXPECT_EQ(escritorio.mails.size(), 3);
}

TEST_F(ArbolCliente, OverTheTreeThePointerIsTheDefaultOne) {
  rellenar();
  for (const bool personalizar : {false, true}) {
    app().ModoPersonalizar = personalizar;
    v.setMousePointer(ui::vbCustom);
    EXPECT_TRUE(driver.mouseMove(v.T1, 0, 0, 300, 300));
    EXPECT_EQ(v.MousePointer(), personalizar ? ui::vbArrow : ui::vbDefault);
  }
}

// The client's rows come through the program's index on the client key (the
// schema job's) and are the same rows the key's Like tests chose: keys that
// differ in case alone are the client's, an accent makes another client, and
// a branch whose name holds Like's signs matches only itself.
TEST_F(ArbolCliente, TheClientsRowsComeThroughTheIndexAndAreTheKeysOwnRows) {
  auto& b = estado->BaseDatos;
  estado->RsClientes.Close();  // an index is made on a table no set reads
  const QStringList clave{"Empresa", "Delegacion"};
  for (const char* t : {"ClAlert", "Contactos", "Relaciones", "SecSeg"}) b.CreateIndex(QString("VelIdx_") + t, t, clave);
  b.CreateIndex("VelIdxCon_Relaciones", "Relaciones", {"ConEmpresa", "ConDelegacion"});
  b.CreateIndex("VelIdx_Clientes", "Clientes", {"Empresa"});
  ejecutar("INSERT INTO Clientes VALUES ('ACME', 'C*ntr?l', Null, Null)");
  ejecutar("INSERT INTO Clientes VALUES ('ACMÉ', 'Central', Null, Null)");
  ejecutar("INSERT INTO ClAlert VALUES ('acme', 'CENTRAL', 'Mayúsculas', '')");
  ejecutar("INSERT INTO ClAlert VALUES ('ACMÉ', 'Central', 'Acento', '')");
  ejecutar("INSERT INTO ClAlert VALUES ('ACME', 'C*ntr?l', 'Comodines', '')");
  ejecutar("INSERT INTO Relaciones VALUES ('Gamma', 'Este', 'ACME', 'C*ntr?l')");
  ejecutar("INSERT INTO SecSeg VALUES ('ACME', 'C*ntr?l', 'Rosa', '?', '?')");

  elegir("ACME", "Central");
  EXPECT_TRUE(rellenar().isEmpty());
  EXPECT_EQ(hijos("P1"), (QStringList{"1Impagado=Impagado", "1Mayúsculas=Mayúsculas"}));
  EXPECT_EQ(hijos("P8").size(), 3);
  EXPECT_EQ(hijos("P9"), (QStringList{"9C*ntr?l=C*ntr?l", "9Central=Central", "9Norte=Norte", "9Sur=Sur"}));
  EXPECT_EQ(hijos("P6"), (QStringList{"P60=Ventas > Pedro", "P61=Compras > ?"}));
  elegir("ACME", "C*ntr?l");
  EXPECT_TRUE(rellenar().isEmpty());
  EXPECT_EQ(hijos("P1"), QStringList{"1Comodines=Comodines"});
  EXPECT_EQ(hijos("P2"), QStringList());
  EXPECT_EQ(hijos("P8"), QStringList{"8GammaEste=Gamma <Este>"});
  EXPECT_EQ(hijos("P6"), (QStringList{"P60=Ventas > Rosa", "P61=Compras > ?"}));

  // The plan of each read, as SQLite makes it for the translated statement.
  sqlite3* h = nullptr;
  ASSERT_EQ(sqlite3_open_v2(dir.host("db/Clientes.mdb").toUtf8().constData(), &h, SQLITE_OPEN_READONLY, nullptr),
            SQLITE_OK);
  db::detail::registerFunctions(h);
  const std::pair<int, const char*> lecturas[] = {{1, "ClAlert"}, {2, "Contactos"}, {6, "SecSeg"}, {8, "Relaciones"},
                                                  {9, "Clientes"}};
  for (const auto& [grupo, tabla] : lecturas) {
    const QString sql = db::sql::translate(clients::LecturaFilasCliente(grupo, tabla, "ACME", "Central").sql).sql;
    sqlite3_stmt* st = nullptr;
    ASSERT_EQ(sqlite3_prepare_v2(h, ("EXPLAIN QUERY PLAN " + sql).toUtf8().constData(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(h);
    QString plan;
    while (sqlite3_step(st) == SQLITE_ROW) plan += QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + '\n';
    sqlite3_finalize(st);
    EXPECT_FALSE(plan.contains("SCAN ")) << tabla << "\n" << plan.toStdString();
    EXPECT_TRUE(plan.contains(QString("USING INDEX VelIdx_") + tabla)) << tabla << "\n" << plan.toStdString();
    if (grupo == 8) EXPECT_TRUE(plan.contains("USING INDEX VelIdxCon_Relaciones")) << plan.toStdString();
  }
  sqlite3_close(h);
}

}  // namespace
