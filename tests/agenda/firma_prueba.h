// A small firm for the synchronisation: the store of AgendaPrueba and a
// client database on drive C (C:\db\Clientes.mdb) with the client card,
// contact persons, the access table, personal notes and tab (0, 0)
// "Visitas" of sector 0 "Ventas", whose columns are Fecha, two agenda dates
// (Proxima, Segunda), a text shown in the body (Notas), a number shown in
// the body (Importe) and a documents column (Doc). The tab feeds the
// calendar (PActualizar(0)).
#pragma once

#include "foundation/appstate.h"
#include "platform/db/db.h"
#include "tests/agenda/agenda_prueba.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <map>

namespace pruebas {

// Builds, anew for each test, a small firm that the agenda code can run against. SetUp first
// creates the folders, the database and its tables, then fills the profile that describes those
// tables, and last names the tab that feeds the calendar. The row helpers start with no data, so a
// test inserts just the clients, visits, notes and contacts it needs. Profile and tables are tied
// by name alone: a column renamed in one must be renamed in the other.
class FirmaPrueba : public AgendaPrueba {
protected:
  void SetUp() override {
    // The base comes first, as the lines below already write through estado.
    AgendaPrueba::SetUp();
    // The roots the database's build makes.
    QDir().mkpath(dir.host("db/Clientes Documentos"));
    QDir().mkpath(dir.host("db/Clientes Plantillas"));
    estado->RutaBase = QStringLiteral("C:\\db\\Clientes.mdb");
    estado->CarpetaBase = QStringLiteral("C:\\db\\");
    estado->CarpetaDocumentos = QStringLiteral("C:\\db\\Clientes Documentos");
    estado->CarpetaPlantillas = QStringLiteral("C:\\db\\Clientes Plantillas");
    estado->RutaPrograma = QStringLiteral("C:\\");
    // Must come before the first call of tabla, which appends to estado->BaseDatos.
    estado->BaseDatos = db::CreateDatabase(estado->RutaBase);
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Calle", db::dbText},
                       {"Localidad", db::dbText}, {"Telefono1", db::dbText}, {"Fecha", db::dbDate}});
    tabla("PContactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Default", db::dbInteger},
                         {"PersContacto", db::dbText}, {"Cargo", db::dbText}, {"Telefono1", db::dbText},
                         {"Movil", db::dbText}, {"EMail1", db::dbText}, {"Aficiones", db::dbText}});
    // SGD00 holds the manager of a client in sector 0; cliente fills it, and tests update it to
    // hand a client over.
    tabla("SecSeg", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"SGD00", db::dbText}});
    tabla("NotaAgenda", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Producto", db::dbText},
                         {"FechaV", db::dbDate}, {"Fecha", db::dbDate}, {"P_Contacto", db::dbText},
                         {"Info", db::dbMemo}, {"Gestor", db::dbText}});
    tabla("Visitas", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate},
                      {"Proxima", db::dbDate}, {"Segunda", db::dbDate}, {"Notas", db::dbText},
                      {"Importe", db::dbCurrency}, {"Doc", db::dbText}});

    foundation::Perfil& p = estado->Perfil;
    // Every slot gets a value first, and the lines below then overwrite 1 to 11, so a loop over
    // the descriptors finds no blank one.
    for (int i = 0; i <= 200; ++i) p.DefCampos(i) = QStringLiteral("255");
    p.DefCampos(1) = campoCliente({{12, "Empresa"}, {11, "Clientes"}, {10, "Empresa"}, {7, "1"}, {6, "1"}, {3, "0"}, {2, "0"}});
    p.DefCampos(2) = campoCliente({{12, "Delegación"}, {11, "Clientes"}, {10, "Delegacion"}, {7, "1"}, {4, "1"}, {3, "0"}, {2, "1"}});
    p.DefCampos(3) = campoCliente({{12, "Calle"}, {11, "Clientes"}, {10, "Calle"}, {7, "1"}, {3, "1"}, {2, "0"}});
    p.DefCampos(4) = campoCliente({{12, "Localidad"}, {11, "Clientes"}, {10, "Localidad"}, {7, "1"}, {3, "1"}, {2, "1"}});
    p.DefCampos(5) = campoCliente({{12, "Teléfono"}, {11, "Clientes"}, {10, "Telefono1"}, {7, "1"}, {3, "1"}, {2, "2"}});
    p.DefCampos(6) = campoCliente({{12, "Contacto"}, {11, "PContactos"}, {10, "PersContacto"}, {7, "1"}, {3, "2"}, {2, "0"}});
    p.DefCampos(7) = campoCliente({{12, "Cargo"}, {11, "PContactos"}, {10, "Cargo"}, {7, "1"}, {3, "2"}, {2, "1"}});
    p.DefCampos(8) = campoCliente({{12, "Teléfono"}, {11, "PContactos"}, {10, "Telefono1"}, {7, "1"}, {3, "2"}, {2, "2"}});
    p.DefCampos(9) = campoCliente({{12, "Móvil"}, {11, "PContactos"}, {10, "Movil"}, {7, "1"}, {3, "2"}, {2, "3"}});
    p.DefCampos(10) = campoCliente({{12, "Correo"}, {11, "PContactos"}, {10, "EMail1"}, {7, "1"}, {3, "2"}, {2, "4"}});
    p.DefCampos(11) = campoCliente({{12, "Aficiones"}, {11, "PContactos"}, {10, "Aficiones"}, {7, "1"}, {3, "2"}, {2, "5"}});
    p.NumSectores = 1;
    p.DefSectores(0) = ",1,1,Ventas";
    // The 6 equals the number of columna calls below, just as a tab with two columns carries a 2
    // in the tests. A column added here needs both changed.
    p.DefApartados(0, 0) = ",1,6,Visitas,Visitas";
    columna(0, 0, "Fecha", "Fecha", {});
    // Item 2 set to 1 makes a date column an agenda date. Fecha above goes without it, so the date
    // of the visit itself yields no calendar item.
    columna(1, 0, "Próxima visita", "Proxima", {{2, "1"}});
    columna(2, 0, "Segunda visita", "Segunda", {{2, "1"}});
    columna(3, 1, "Notas", "Notas", {{3, "2"}});
    columna(4, 5, "Importe", "Importe", {{4, "2"}});
    columna(5, 255, "Documento", "Doc", {{1, "1"}, {2, "0"}, {3, "1"}});
    estado->Preferencias.PActualizar(0) = "0,0,1";
  }

  static QString campoCliente(const std::map<int, QString>& items) {
    // Items are numbered from the right: item 12 lands at index 0 and item 1 at index 11, so keys
    // must stay within 1 to 12. Calle, for example, becomes "Calle,Clientes,Calle,,,1,,,,1,0,"
    // with the items not given left empty but still holding their place.
    QStringList l(12);
    for (const auto& [n, v] : items) l[12 - n] = v;
    return l.join(',');
  }
  void columna(int c, quint8 tipo, const QString& titulo, const QString& campo, const std::map<int, QString>& param) {
    foundation::Perfil& p = estado->Perfil;
    // The indices are sector, tab and column. The first two are fixed at 0, so a test with more
    // tabs has to fill their columns itself.
    p.TipoColumnas(0, 0, c) = tipo;
    p.NombreColumnas(0, 0, c) = campo + QLatin1Char(',') + titulo;
    QStringList items(9);
    // Counted from the right like the client fields, but over nine items: {2, "1"} goes to index 7
    // and gives ",,,,,,,1,". Keys run from 1 to 9.
    for (const auto& [n, v] : param) items[9 - n] = v;
    p.ParamColumnas(0, 0, c) = items.join(',');
  }
  void tabla(const QString& nombre, std::initializer_list<std::pair<const char*, db::DataType>> campos) {
    // The fields are appended to the definition before the definition joins the database. No index
    // is made, so the tables take repeated rows without complaint.
    db::TableDef t = estado->BaseDatos.CreateTableDef(nombre);
    for (const auto& [n, tipo] : campos) t.Fields().Append(t.CreateField(n, tipo));
    estado->BaseDatos.TableDefs().Append(t);
  }
  void ejecutar(const QString& sql, const db::Params& params = {}) { estado->BaseDatos.Execute(sql, params); }
  // One field of every row of a query, as texts.
  QStringList valores(const QString& sql, const char* campo) {
    QStringList out;
    db::Recordset rs = estado->BaseDatos.OpenRecordset(sql, db::dbOpenSnapshot);
    for (; !rs.EOF(); rs.MoveNext()) out << rs[campo].Value().text();
    return out;
  }

  // A client, its manager of sector 0 and its street.
  void cliente(const QString& empresa, const QString& gestor, const QString& delegacion = QStringLiteral("Central")) {
    // Values are bound, not pasted into the text, so names with an apostrophe such as O'Brien need
    // no escaping.
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Calle, Localidad, Telefono1) VALUES (?, ?, ?, ?, ?)",
             {empresa, delegacion, "Calle Mayor, 1", "Madrid", "91 000 00 00"});
    // The second row is what gives the client to a manager. It repeats the company and branch of
    // the first, the pair that links the two tables.
    ejecutar("INSERT INTO SecSeg (Empresa, Delegacion, SGD00) VALUES (?, ?, ?)", {empresa, delegacion, gestor});
  }
  void visita(const QString& empresa, base::Date fecha, const base::Variant& proxima, const base::Variant& segunda,
              const QString& doc = QStringLiteral("?")) {
    // The branch is always Central, the default of cliente, so a visit belongs to a client created
    // with that default. An empty Variant for either agenda date leaves it null.
    ejecutar("INSERT INTO Visitas (Empresa, Delegacion, Fecha, Proxima, Segunda, Notas, Importe, Doc) "
             "VALUES (?, 'Central', ?, ?, ?, 'Llamar antes', ?, ?)",
             {empresa, base::Variant(fecha), proxima, segunda, base::Variant(base::Currency::fromDouble(1500)), doc});
  }
  void nota(const QString& gestor, base::Date fechaV, const QString& producto) {
    // The entry date is fixed at 2 January 2024, and tests repeat it to build the expected marker.
    // The marker takes the due date, the manager and this date but not the product, so two notes
    // alike in those would share one.
    ejecutar("INSERT INTO NotaAgenda (Empresa, Delegacion, Producto, FechaV, Fecha, P_Contacto, Info, Gestor) "
             "VALUES ('PRIVAT', 'PRIVAT', ?, ?, ?, 'Luisa', 'Traer el catálogo', ?)",
             {producto, base::Variant(fechaV), base::Variant(base::Date::fromParts(2024, 1, 2)), gestor});
  }
  void contacto(const QString& empresa, const QString& nombre, const QString& movil = QStringLiteral("600 1")) {
    // A test can pass an empty movil to get a contact without a mobile; the other details are the
    // same for everybody.
    ejecutar("INSERT INTO PContactos (Empresa, Delegacion, PersContacto, Cargo, Telefono1, Movil, EMail1, Aficiones) "
             "VALUES (?, 'Central', ?, 'Gerente', '91 1', ?, 'x@acme.example', 'Golf')",
             {empresa, nombre, movil});
  }

  // The host folder behind drive C: a file written here as db/x is the one the program opens as
  // C:\db\x.
  testsupport::TestDir dir;
};

}  // namespace pruebas
