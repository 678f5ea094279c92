// A small firm for the report window's tests: a client database with the
// access table, a tab table and the managers, its profile file, report
// definitions, and the library's state handed over as the program does.
#pragma once

#include "foundation/perfil.h"
#include "platform/db/db.h"
#include "platform/files/fileops.h"
#include "platform/files/records.h"
#include "platform/shell/testing/recorder.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/testing/gtest_driver.h"
#include "reports/definiciones.h"
#include "reports/estado.h"
#include "reports/vedit.h"
#include "reports/vinformes.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QStringList>
#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <ostream>

namespace pruebas {

// A client-card field descriptor (items from the right: 3 group, 4 branch
// flag, 5 company flag, 9 type, 10 field, 11 table, 12 caption).
inline QString campoFicha(const QString& titulo, const QString& tabla, const QString& campo, int tipo, int empresa = 0,
                          int delegacion = 0) {
  // Counted from the right starting at one, campoFicha("Empresa", "Clientes", "Empresa", 1, 1, 0)
  // gives "?,0,Empresa,Clientes,Empresa,1,,1,0,1,0,0,0,1": item 4 is the branch flag 0, item 5 the
  // company flag 1, item 9 the type 1. A comma in a caption would shift the items to its left.
  return QStringLiteral("?,0,%1,%2,%3,%4,,1,0,%5,%6,0,0,1").arg(titulo, tabla, campo).arg(tipo).arg(empresa).arg(delegacion);
}

// Starts the library on the state handed over and shows its window;
// `usuario` plays the user and the window is closed afterwards.
inline void ShowReportWindow(ui::testing::TestDriver& driver, const std::function<void(reports::VInformes&)>& usuario) {
  // A failed start returns from this function alone, before the handler is set; the calling test
  // goes on, and `usuario` never runs.
  ASSERT_TRUE(reports::CargarEntorno());
  // Set before Show, which is modal and comes back only once the window closes. The captures by
  // reference hold because this frame outlives that call.
  driver.onModal<reports::VInformes>("VInformes", [&](reports::VInformes& w) {
    usuario(w);
    // A fatal assertion inside `usuario` returns from that lambda only, so the window is still
    // unloaded and Show can end.
    w.Unload();
  });
  reports::VInformes ventana;
  ventana.Show(ui::vbModal);
}

// Every test gets a firm of its own: SetUp makes folders, database, profile file and library state
// in that order, and a test then adds reports or rows before it opens the window. A derived
// fixture has to call this SetUp first and this TearDown last.
class FirmaPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("TMPDIR", dir.host("tmp").toUtf8());
    dir.write("tmp/.keep", "");
    dir.write("prog/.keep", "");
    dir.write("db/Reports/.keep", "");
    dir.write("salida/.keep", "");
    base = db::CreateDatabase("C:\\db\\Clientes.mdb");
    // Column order matters in these tables: cliente() and entrada() insert by position, without
    // naming columns.
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Facturacion", db::dbText},
                       {"Empleados", db::dbLong}, {"Robinson", db::dbByte}, {"Mail", db::dbText}, {"Fecha", db::dbDate}});
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText},
                     {"SPG0000", db::dbText}, {"SPP0000", db::dbByte}, {"SGD01", db::dbText}});
    tabla("IncidenciasTel", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate},
                             {"Asunto", db::dbText}});
    tabla("StaticoGestores", {{"Gestor", db::dbText}});
    for (const char* g : {"Ana", "Luis"}) base.Execute("INSERT INTO StaticoGestores VALUES (?)", {QString(g)});
    cliente("Acme", "CENTRAL", "Alta", 10, 1, "ventas@acme.example", "Ana", "Luis");
    // Beta repeats Acme's address in capitals and adds a second one after a semicolon, so address
    // lists meet both a duplicate and a multiple value.
    cliente("Beta", "CENTRAL", "Baja", 250, 0, "VENTAS@acme.example;info@beta.example", "Luis", "Luis");
    // Gamma is the odd one out: another branch, "?" in place of an address and of its second
    // manager, and no entry in IncidenciasTel.
    cliente("Gamma", "Norte", "Alta", 40, 0, "?", "Ana", "?");
    entrada("Acme", "CENTRAL", base::Date::fromParts(2025, 12, 1, 10, 0, 0), "Visita");
    entrada("Beta", "CENTRAL", base::Date::fromParts(2025, 12, 2, 10, 0, 0), "Llamada");

    perfil = std::make_unique<foundation::Perfil>();
    foundation::clearProfile(*perfil);
    foundation::Perfil& p = *perfil;
    p.VersionPerfil = 10;
    // The fills cover whole arrays, so they must come before the single descriptors below; slots
    // not set afterwards keep "255".
    p.DefCampos.flat.fill("255");
    p.DefSegmentos.flat.fill("255");
    p.DefSectores.flat.fill("255");
    p.DefSegmentos(0) = "Datos Principales,0,0,1,1";
    p.DefCampos(0) = campoFicha("Empresa", "Clientes", "Empresa", 1, 1, 0);
    p.DefCampos(1) = campoFicha("Sede", "Clientes", "Delegacion", 1, 0, 1);
    p.DefCampos(2) = campoFicha(QString::fromUtf8("Facturación"), "Clientes", "Facturacion", 1);
    p.DefCampos(3) = campoFicha("Empleados", "Clientes", "Empleados", 5);
    p.DefCampos(4) = campoFicha("Robinson", "Clientes", "Robinson", 4);
    p.DefCampos(5) = campoFicha("Correo", "Clientes", "Mail", 7);
    p.DefCampos(6) = campoFicha(QString::fromUtf8("Antigüedad"), "Clientes", "Fecha", 0);
    p.NumSectores = 2;
    p.DefSectores(0) = "1,1,Comercial";
    p.DefSectores(1) = "0,1,Tecnico";
    p.DefApartados(0, 0) = "1,3,IncidenciasTel,Llamadas";
    // Table column first, then the caption. The last index is the column number by which a
    // registration's rows refer to it: 0 for Fecha, 1 for Asunto.
    p.NombreColumnas(0, 0, 0) = "Fecha,Fecha";
    p.TipoColumnas(0, 0, 0) = 0;
    p.NombreColumnas(0, 0, 1) = "Asunto,Asunto de la llamada";
    p.TipoColumnas(0, 0, 1) = 1;
    // The file is a copy of the record at this moment; a test that changes `perfil` later has to
    // save it again.
    guardarPerfil();

    // The state is shared by the whole process, so it is cleared before the firm's values go in.
    reports::reiniciarEstado();
    e().Nivel_Seguridad = 0;
    e().EsUn_Admin = true;
    e().Nombre_BD = "Clientes.mdb";
    e().Direc_BD = "C:\\db\\";
    e().Install_Dir = "C:\\prog";
  }
  void TearDown() override {
    reports::reiniciarEstado();
    // A test may have closed the database itself.
    if (base.isOpen()) base.Close();
  }
  static reports::EstadoInformes& e() { return reports::estado(); }
  void guardarPerfil() { files::replaceContent("C:\\db\\PerfilReal.pfl", files::encodeRecord(*perfil)); }

  struct Campo {
    const char* nombre;
    db::DataType tipo;
  };
  void tabla(const QString& nombre, std::initializer_list<Campo> campos) {
    db::TableDef t = base.CreateTableDef(nombre);
    // The fields go into the definition before the definition joins the database, which needs a
    // table with its columns.
    for (const Campo& c : campos) t.Fields().Append(t.CreateField(c.nombre, c.tipo));
    base.TableDefs().Append(t);
  }
  void cliente(const QString& empresa, const QString& delegacion, const QString& facturacion, int empleados,
               int robinson, const QString& mail, const QString& gestor0, const QString& gestor1) {
    base.Execute("INSERT INTO Clientes VALUES (?, ?, ?, ?, ?, ?, ?)",
                 {empresa, delegacion, facturacion, empleados, robinson, mail, base::Date::fromParts(2020, 1, 1)});
    // Six columns from four parameters: the quoted '?' is literal text, not a placeholder. Acme's
    // row becomes Acme, CENTRAL, Ana, ?, 0, Luis. The register refuses a client without this row.
    base.Execute("INSERT INTO SecSeg VALUES (?, ?, ?, '?', 0, ?)", {empresa, delegacion, gestor0, gestor1});
  }
  void entrada(const QString& empresa, const QString& delegacion, const base::Date& fecha, const QString& asunto) {
    base.Execute("INSERT INTO IncidenciasTel VALUES (?, ?, ?, ?)", {empresa, delegacion, fecha, asunto});
  }

  // A definition file in Reports.
  static reports::RegInforme definicion(const QString& nombre, const QStringList& filtros, const QStringList& campos) {
    reports::RegInforme r = reports::InformeNuevo();
    r.Nombre = nombre;
    r.Descripcion = base::Variant(QStringLiteral("Descripcion de ") + nombre);
    r.Autor = "Ana";
    r.IdInforme = "01012025000000000000";
    // The lists count from zero and the report's slots are filled from one: filtros[0] goes to
    // Filtros[1], and slot 0 stays as InformeNuevo left it.
    for (int i = 0; i < filtros.size(); ++i) r.Filtros[i + 1] = filtros[i];
    for (int i = 0; i < campos.size(); ++i) r.Campos[i + 1] = campos[i];
    return r;
  }
  void guardar(const QString& fichero, reports::RegInforme r) { reports::EscribirInforme("C:\\db\\Reports\\" + fichero, r); }

  // Starts the library and shows its window; `usuario` plays the user and
  // the window is closed afterwards.
  void abrir(const std::function<void(reports::VInformes&)>& usuario) { ShowReportWindow(driver, usuario); }
  // Chooses a report of the list by its name.
  bool elegir(reports::VInformes& w, const QString& nombre) {
    for (int i = 0; i < w.L1.ListCount(); ++i)
      if (w.L1.List(i) == nombre) return driver.pick(w.L1, i);
    // Not fatal, so the caller gets false and can still leave its window in order.
    ADD_FAILURE() << "no report " << nombre.toStdString();
    return false;
  }

  // The rows of a statement on a database file, as "a|b|c" texts.
  static QStringList filas(const QString& ruta, const QString& sql) {
    // A connection of its own, so the rows come from the file and not from whatever `base` or the
    // library holds open.
    db::Database d = db::OpenDatabase(ruta);
    QStringList out;
    db::Recordset rs = d.OpenRecordset(sql, db::dbOpenSnapshot);
    while (!rs.EOF()) {
      QStringList valores;
      for (int i = 0; i < rs.Fields().Count(); ++i) {
        const base::Variant v = rs.Fields(i).Value();
        // Null gets a visible mark to tell it from empty text: a null and "Visita" read
        // "<null>|Visita".
        valores << (v.isNull() ? QStringLiteral("<null>") : v.text());
      }
      out << valores.join('|');
      rs.MoveNext();
    }
    rs.Close();
    d.Close();
    return out;
  }

  // Members are destroyed in reverse order, so the folder outlives the database and the driver
  // that use it.
  testsupport::TestDir dir;
  ui::testing::TestDriver driver;
  shell::testing::Recorder escritorio;
  db::Database base;
  std::unique_ptr<foundation::Perfil> perfil;
};

}  // namespace pruebas
