// A client database on drive C: of a scratch folder with a small profile
// (sectors of given tab counts, one table per tab), its access table SecSeg,
// the managers, the templates and clients, for the tests of the template
// rule, the deployment, the transfer and the manager windows.
#pragma once

#include "foundation/appstate.h"
#include "foundation/perfil.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/db/db.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/imprimir.h"
#include "tests/support/testdir.h"

#include <QDir>
#include <QMap>
#include <QStringList>
#include <gtest/gtest.h>

#include <initializer_list>
#include <ostream>

namespace accesostest {

// The table of tab t of sector s.
inline QString tablaDe(int s, int t) { return QStringLiteral("T%1_%2").arg(s).arg(t); }

class AccesosPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    QDir().mkpath(dir.host("Veldb"));
    st->RutaBase = QStringLiteral("c:\\Veldb\\Clientes.mdb");
    st->CarpetaBase = QStringLiteral("c:\\Veldb\\");
    st->BaseDatos = db::CreateDatabase(st->RutaBase);
    for (int s = 0; s < foundation::kSectorSlots; ++s) st->Perfil.DefSectores(s) = QStringLiteral("255");
    tabla("Clientes", {"Empresa", "Delegacion", "Ciudad"});
    tabla("StaticoGestores", {"Gestor"});
  }

  // Sectors 0 .. n-1 with these tab counts, all shown; SecSeg made for them.
  void sectores(std::initializer_list<int> tabs) {
    int s = 0;
    for (int n : tabs) {
      st->Perfil.DefSectores(s) = QStringLiteral("G,%1,1,Sector %2").arg(n).arg(s);
      for (int t = 0; t < n; ++t)
        st->Perfil.DefApartados(s, t) = QStringLiteral(",1,3,%1,Apartado %2.%3").arg(tablaDe(s, t)).arg(s).arg(t);
      ++s;
    }
    st->Perfil.NumSectores = quint8(tabs.size());
    foundation::CrearSecSeg(0);
    foundation::PermisosColaborador(1, QString(), QString(), QString(), 0);
  }

  void tabla(const char* nombre, std::initializer_list<const char*> campos) {
    db::TableDef t = st->BaseDatos.CreateTableDef(QString::fromLatin1(nombre));
    for (const char* c : campos) t.Fields().Append(t.CreateField(QString::fromLatin1(c), db::dbText));
    st->BaseDatos.TableDefs().Append(t);
  }

  void gestores(const QStringList& nombres) {
    for (const QString& g : nombres) st->BaseDatos.Execute(QStringLiteral("INSERT INTO StaticoGestores (Gestor) VALUES (?)"), {g});
  }
  void plantilla(const QString& gestor, const QString& tabla, const QString& colaborador, int nivel) {
    foundation::PermisosColaborador(4, gestor, tabla, colaborador, quint8(nivel));
  }
  void cliente(const QString& empresa, const QString& delegacion = QStringLiteral("Central"),
               const QString& ciudad = QString()) {
    st->BaseDatos.Execute(QStringLiteral("INSERT INTO Clientes (Empresa, Delegacion, Ciudad) VALUES (?, ?, ?)"),
                          {empresa, delegacion, ciudad});
  }

  // An access row of a client: every manager and slot free, then the given
  // columns ("SGD00" -> "Ana", "SPG0001" -> "Luis", "SPP0001" -> "1").
  void fila(const QString& empresa, const QMap<QString, QString>& valores = {},
            const QString& delegacion = QStringLiteral("Central")) {
    db::Recordset rs = st->BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg"), db::dbOpenDynaset);
    rs.AddNew();
    rs["Empresa"].setValue(empresa);
    rs["Delegacion"].setValue(delegacion);
    const int n = foundation::SectoresEnUso(st->Perfil);
    for (int s = 0; s < n; ++s) {
      rs[foundation::ColumnaSGD(s)].setValue(QStringLiteral("?"));
      for (int t = 0; t < foundation::ApartadosDelSector(st->Perfil, s); ++t) {
        rs[foundation::ColumnaSPG(s, t)].setValue(QStringLiteral("?"));
        rs[foundation::ColumnaSPP(s, t)].setValue(base::Variant(quint8(0)));
      }
    }
    for (auto it = valores.begin(); it != valores.end(); ++it)
      rs[it.key()].setValue(it.key().startsWith(QLatin1String("SPP")) ? base::Variant(quint8(it.value().toInt()))
                                                                       : base::Variant(it.value()));
    rs.Update();
  }

  // One column of a client's access rows, in table order, joined by "|".
  QString columna(const QString& empresa, const QString& col) {
    QStringList out;
    db::Recordset rs = st->BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg WHERE Empresa = ?"),
                                                   db::dbOpenSnapshot, {empresa});
    while (!rs.EOF()) {
      const base::Variant v = rs[col].Value();
      out << (v.isNull() ? QStringLiteral("<null>") : v.text());
      rs.MoveNext();
    }
    return out.join(QLatin1Char('|'));
  }
  // A collaborator's slot on a tab of a client: "name:level" per row.
  QString hueco(const QString& empresa, int s, int t) {
    const QStringList g = columna(empresa, foundation::ColumnaSPG(s, t)).split(QLatin1Char('|'));
    const QStringList n = columna(empresa, foundation::ColumnaSPP(s, t)).split(QLatin1Char('|'));
    QStringList out;
    for (int i = 0; i < g.size(); ++i) out << g[i] + QLatin1Char(':') + n.value(i);
    return out.join(QLatin1Char('|'));
  }
  long filasSecSeg() {
    db::Recordset rs = st->BaseDatos.OpenRecordset(QStringLiteral("SELECT * FROM SecSeg"), db::dbOpenSnapshot);
    if (rs.EOF()) return 0;
    rs.MoveLast();
    return rs.RecordCount();
  }

  testsupport::TestDir dir;
  foundation::ScopedAppState st;
  ui::testing::TestDriver driver;
};

}  // namespace accesostest
