// A client database for the schema job's steps: drive C: on a scratch
// folder, a fresh shared state with RutaBase on C:\db\Clientes.mdb, the test
// driver, a view that records what the steps show, and a runner that runs a
// job call through the job's own frame and step table.
#pragma once

#include "foundation/abrirbase.h"
#include "foundation/appstate.h"
#include "foundation/perfilestandar.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/testing/gtest_driver.h"
#include "schema/checkdb.h"
#include "schema/pasos.h"
#include "schema/vista.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QStringList>
#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <ostream>

namespace pruebas {

// Records every status text, the tag, the value and the yields.
class VistaGrabada : public schema::VistaTrabajo {
public:
  void setEstado(const QString& texto) override {
    estado_ = texto;
    estados << texto;
  }
  QString estado() const override { return estado_; }
  void setProgreso(int valor) override { progreso_ = valor; }
  int progreso() const override { return progreso_; }
  void setEtiquetaEstado(const QString& texto) override { etiqueta_ = texto; }
  QString etiquetaEstado() const override { return etiqueta_; }
  void reiniciarHuerfanas() override {}
  void agregarHuerfana(const QString&, const QString&) override {}
  void setTagAplicar(const QString& tag) override { tagAplicar_ = tag; }
  QString tagAplicar() const override { return tagAplicar_; }
  void mostrarLinea(Linea, const QString&) override {}
  void marcarLinea(Linea, Marca) override {}
  void procesarEventos() override {
    ++eventos;
    if (alCeder) alCeder();
  }

  QStringList estados;
  int eventos = 0;
  std::function<void()> alCeder;  // what the window does in a turn

private:
  QString estado_, etiqueta_, tagAplicar_;
  int progreso_ = 0;
};

// A field as "Name:T" (T Text, M Memo, D Date, C Currency, B Byte, ...).
inline QString firma(const db::Field& f) {
  const char* letra = "?";
  switch (f.Type()) {
    case db::dbText: letra = "T"; break;
    case db::dbMemo: letra = "M"; break;
    case db::dbDate: letra = "D"; break;
    case db::dbCurrency: letra = "C"; break;
    case db::dbByte: letra = "B"; break;
    case db::dbLong: letra = "L"; break;
    default: break;
  }
  return f.Name() + QLatin1Char(':') + QLatin1String(letra);
}

class PasosPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(dir.host("db"));
    estado->RutaBase = QStringLiteral("C:\\db\\Clientes.mdb");
    estado->CarpetaBase = QStringLiteral("C:\\db\\");
    estado->CarpetaDocumentos = QStringLiteral("C:\\db\\Clientes Documentos");
    estado->CarpetaPlantillas = QStringLiteral("C:\\db\\Clientes Plantillas");
    estado->ConfigInicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
  }

  // A new database as the job finds it: Clientes and InventarioTablas with
  // its first row, RsClientes closed.
  void nuevaBase() {
    foundation::AbrirBase(false);
    if (estado->RsClientes.isOpen()) estado->RsClientes.Close();
  }
  void perfilEstandar() { foundation::PerfilEstandar(); }
  // A new database built from the standard profile (job 0).
  void baseEstandar() {
    nuevaBase();
    perfilEstandar();
    ASSERT_TRUE(correr(0));
  }

  // Runs one job call through the job's own frame and step table; answers
  // whether the run went to its end.
  bool correr(quint8 modo) {
    schema::Trabajo trabajo{vista, modo};
    schema::CheckDB(trabajo);
    return !trabajo.fallido;
  }
  // One step alone, with its status text in the tag.
  schema::Trabajo trabajo(quint8 modo, const QString& tag = QString()) {
    vista.setEtiquetaEstado(tag);
    return schema::Trabajo{vista, modo};
  }

  db::Database& base() { return estado->BaseDatos; }
  void tabla(const QString& nombre, std::initializer_list<std::pair<const char*, db::DataType>> campos) {
    db::TableDef t = base().CreateTableDef(nombre);
    for (const auto& [campo, tipo] : campos) t.Fields().Append(t.CreateField(campo, tipo));
    base().TableDefs().Append(t);
  }
  void ejecutar(const QString& sql, const db::Params& params = {}) { base().Execute(sql, params); }

  bool existe(const QString& tabla) { return base().TableDefs().contains(tabla); }
  // The fields of a table as "Name:T" in order.
  QStringList firmas(const QString& tabla) {
    QStringList out;
    const db::Fields f = base().TableDefs()[tabla].Fields();
    for (int i = 0; i < f.Count(); ++i) out << firma(f[i]);
    return out;
  }
  // The values of one field of every row of a query ("<null>" for Null).
  QStringList columna(const QString& sql, const QString& campo, const db::Params& params = {}) {
    QStringList out;
    db::Recordset rs = base().OpenRecordset(sql, db::dbOpenSnapshot, params);
    while (!rs.EOF()) {
      const base::Variant v = rs[campo].Value();
      out << (v.isNull() ? QStringLiteral("<null>") : v.text());
      rs.MoveNext();
    }
    return out;
  }
  // Every row of a query, its fields joined with "|".
  QStringList filas(const QString& sql) {
    QStringList out;
    db::Recordset rs = base().OpenRecordset(sql, db::dbOpenSnapshot);
    while (!rs.EOF()) {
      QStringList celdas;
      for (int i = 0; i < rs.Fields().Count(); ++i) {
        const base::Variant v = rs.Fields(i).Value();
        celdas << (v.isNull() ? QStringLiteral("<null>") : v.text());
      }
      out << celdas.join(QLatin1Char('|'));
      rs.MoveNext();
    }
    return out;
  }

  testsupport::TestDir dir;
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
  VistaGrabada vista;
};

}  // namespace pruebas
