// A firm for the client window's tests: a database built by the schema job
// from the standard profile, the client window's command entries in the
// shared store, and fixture clients:
//  - "Señor*Uno" with branches CENTRAL (the current client) and NORTE; its
//    CENTRAL branch has contacts Ana and Luis, one alert, a relation stored
//    on each side (with ACME/NORTE and ACME/SUR), sector managers and
//    collaborators in SecSeg;
//  - "Señor Uno", whose rows a pattern "Señor*Uno" would also select: none
//    of them may show on the card of "Señor*Uno".
#pragma once

#include "clientwindow/vcliente.h"
#include "foundation/secseg.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/commandbar.h"
#include "tests/schema/pasos_prueba.h"

#include <QCoreApplication>
#include <QProcess>

#include <memory>

namespace pruebas {

// Another workstation: this test program again, running only the (disabled)
// case `caso`, with the environment variable `variable` set to `valor` so
// the case knows what to do. It shares the scratch folder (and so the
// database) through the inherited drive table.
inline std::unique_ptr<QProcess> OtroPuesto(const QString& caso, const QString& variable, const QString& valor) {
  auto p = std::make_unique<QProcess>();
  QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
  env.insert(variable, valor);
  p->setProcessEnvironment(env);
  p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
  p->start(QCoreApplication::applicationFilePath(), {"--gtest_filter=" + caso, "--gtest_also_run_disabled_tests"});
  return p;
}

// Reads the workstation's output up to the line `linea` (a guard of 20 s
// against a hang); false when it ended or stalled first.
inline bool EsperarLinea(QProcess& p, const QByteArray& linea) {
  if (!p.waitForStarted(20000)) return false;
  for (;;) {
    while (!p.canReadLine())
      if (!p.waitForReadyRead(20000)) return false;
    if (p.readLine() == linea + "\n") return true;
  }
}

inline const QString kEmpresa = QString::fromUtf8("Señor*Uno");
inline const QString kOtra = QString::fromUtf8("Señor Uno");

// The client window's entries and bars, as the main window makes them.
inline void EntradasVentanaCliente() {
  ui::CommandStore& s = ui::CommandStore::shared();
  s.Clear();
  s.Add("MCEDITAR", QString::fromUtf8("Gestión cliente(s)")).setTag("0");
  s.Add("BACEPTAR", "Aceptar");
  s.Add("BMASCLIENTES", QString::fromUtf8("Añadir Nuevo"));
  s.Add("BEDITAR", "Editar", -1, ui::CommandStyle::Check);
  s.Add("BBORRAR", QString::fromUtf8("¡Borrar Cliente!"));
  s.Add("BSEDEMAS", QString::fromUtf8("Añadir Sede a "));
  s.Add("VERMADAPTAR", "Adaptar campos Activo...").setVisible(false);
  const std::pair<const char*, const char*> entradas[] = {
      {"EDIT:NEW", "Crear"},
      {"EDIT:DELETE", "Borrar"},
      {"EDIT:NEWDELETE", "Añadir/Quitar entradas en "},
      {"NEW", "Insertar campo nuevo"},
      {"DELETE", "Borrar este campo"},
      {"PROPERTIES", "Propiedades del Campo"},
      {"PROPERTIESSEG", "Propiedades del Apartado"},
      {"NEWCODIGOCLIENTE", "Generar un codigo de cliente nuevo"},
      {"CODIGOMANUAL", "No generar codigo"}};
  for (const auto& [k, caption] : entradas) s.Add(k, QString::fromUtf8(caption)).setTag(QString::fromUtf8(caption));
  s.AddBar("VERSTANDARD", "Standard Buttons")
      .Add("BACEPTAR")
      .Add("BMASCLIENTES")
      .Add("BEDITAR")
      .Add("BBORRAR")
      .Add("BSEDEMAS")
      .Add("VERMADAPTAR");
  s.AddBar("VERMEDIT").Add("EDIT:NEW").Add("EDIT:DELETE").Add("EDIT:NEWDELETE");
  s.AddBar("VERMADAPTAR").Add("NEW").Add("DELETE").Add("PROPERTIES").Add("PROPERTIESSEG");
  s.AddBar("CODIGOCLIENTE").Add("NEWCODIGOCLIENTE").Add("CODIGOMANUAL");
}

class ClientWindowTest : public PasosPrueba {
protected:
  void SetUp() override {
    PasosPrueba::SetUp();
    QDir().mkpath(dir.host("prog"));
    estado->RutaPrograma = QStringLiteral("C:\\prog");
    baseEstandar();
    botones();
    clientes();
  }
  void TearDown() override {
    ventana.reset();
    ui::CommandStore::shared().Clear();
    PasosPrueba::TearDown();
  }

  static void botones() { EntradasVentanaCliente(); }

  void cliente(const QString& empresa, const QString& delegacion, const QString& extra = QString(),
               const db::Params& valores = {}) {
    db::Params p = {base::Variant(empresa), base::Variant(delegacion)};
    p += valores;
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion" + extra + ") VALUES (?, ?" +
                 QString(", ?").repeated(valores.size()) + ")",
             p);
    // One access row per client, every manager "?" and every level 0.
    QStringList cols{"Empresa", "Delegacion"}, marcas{"?", "?"};
    db::Params acc = {base::Variant(empresa), base::Variant(delegacion)};
    for (int s = 0; s < 3; ++s) {
      cols << foundation::ColumnaSGD(s);
      marcas << "?";
      acc << base::Variant("?");
      for (int t = 0; t < foundation::ApartadosDelSector(estado->Perfil, s); ++t) {
        cols << foundation::ColumnaSPG(s, t) << foundation::ColumnaSPP(s, t);
        marcas << "?" << "?";
        acc << base::Variant("?") << base::Variant(quint8(0));
      }
    }
    ejecutar("INSERT INTO SecSeg (" + cols.join(',') + ") VALUES (" + marcas.join(',') + ")", acc);
  }

  void clientes() {
    cliente(kEmpresa, "CENTRAL", ", Cif, web, Calle", {"B61029476", "https://www.senor.es", "Calle Mayor 1"});
    cliente(kEmpresa, "NORTE", ", Calle", {"Avenida Norte 2"});
    cliente(kOtra, "CENTRAL", ", Calle", {"Otra calle"});
    cliente("ACME", "NORTE");
    cliente("ACME", "SUR");
    const auto contacto = [&](const QString& e, const QString& d, const QString& n, const QString& tel) {
      ejecutar("INSERT INTO PContactos (Empresa, Delegacion, PersContacto, Telefono1, EMail1) VALUES (?,?,?,?,?)",
               {base::Variant(e), base::Variant(d), base::Variant(n), base::Variant(tel),
                base::Variant(n.toLower() + "@senor.es")});
    };
    contacto(kEmpresa, "CENTRAL", "Ana", "911");
    contacto(kEmpresa, "CENTRAL", "Luis", "912");
    contacto(kEmpresa, "CENTRAL", "Ana", "913");  // same name: one node
    contacto(kOtra, "CENTRAL", "Pedro", "914");
    ejecutar("INSERT INTO ClAlert (Empresa, Delegacion, Alerta, Descripcion) VALUES (?,?,?,?)",
             {base::Variant(kEmpresa), base::Variant("CENTRAL"), base::Variant("Impago"), base::Variant("Debe")});
    ejecutar("INSERT INTO Relaciones (Empresa, Delegacion, ConEmpresa, ConDelegacion, Info) VALUES (?,?,?,?,?)",
             {base::Variant(kEmpresa), base::Variant("CENTRAL"), base::Variant("ACME"), base::Variant("NORTE"),
              base::Variant("proveedor")});
    ejecutar("INSERT INTO Relaciones (Empresa, Delegacion, ConEmpresa, ConDelegacion, Info) VALUES (?,?,?,?,?)",
             {base::Variant("ACME"), base::Variant("SUR"), base::Variant(kEmpresa), base::Variant("CENTRAL"),
              base::Variant("cliente")});
    ejecutar("UPDATE SecSeg SET SGD00 = 'Marta', SPG0100 = 'Luis', SPP0100 = 2, SPG0102 = 'Luis', SPP0102 = 1, "
             "SGD01 = 'Pablo' WHERE Empresa = ? AND Delegacion = 'CENTRAL'",
             {base::Variant(kEmpresa)});
    ejecutar("UPDATE SecSeg SET SGD02 = 'Intruso' WHERE Empresa = ?", {base::Variant(kOtra)});
    irA(kEmpresa, "CENTRAL");
  }

  void irA(const QString& empresa, const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset(
        "SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?", db::dbOpenDynaset,
        {base::Variant(empresa), base::Variant(delegacion)});
  }

  // Level "3" with the logged-in manager.
  void nivel3(const QString& gestor, quint8 soloPropios = 0) {
    estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
    estado->GestorActual.Nombre = gestor;
    estado->GestorActual.SoloPropios = soloPropios;
    estado->GestorActual.PermEditar = 1;
    estado->GestorActual.PermNuevo = 1;
    estado->GestorActual.PermBorrar = 1;
    estado->GestorActual.PermSede = 1;
  }

  // A loaded client window (shown without modality, so the test drives it).
  clientwindow::VCliente& abrir() {
    ventana = std::make_unique<clientwindow::VCliente>();
    ventana->Hoy = base::Date::fromParts(2026, 3, 3);
    ventana->Show();
    return *ventana;
  }

  QStringList columnaGrid(const ui::Grid& g, const QString& clave) {
    QStringList out;
    for (int r = 1; r <= g.Rows(); ++r) out << g.CellText(r, clave);
    return out;
  }
  static QStringList hijos(const ui::TreeView& t, const QString& clave) {
    QStringList out;
    for (const ui::Node& n : t.Nodes(clave).childNodes()) out << n.Key();
    return out;
  }

  shell::testing::Recorder escritorio;
  std::unique_ptr<clientwindow::VCliente> ventana;
};

}  // namespace pruebas
