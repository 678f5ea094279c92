// A client database with one client (Acme, Central) as the current row of
// RsClientes, a window holding the record grid, and helpers to describe tab
// (0, 0) "Visitas" column by column.
#pragma once

#include "foundation/abrirbase.h"
#include "foundation/apartados.h"
#include "sectors/rellenarrgrid.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "tests/foundation/basedatos_prueba.h"

#include <map>
#include <vector>

namespace pruebas {

struct Columna {
  quint8 tipo;
  const char* campo;
  std::map<int, QString> param = {};  // ParamColumnas items by number from the right
  db::DataType tipoCampo = db::dbText;
};

class SectoresPrueba : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    estado->CarpetaDocumentos = QStringLiteral("C:\\db\\Clientes Documentos");
    foundation::AbrirBase(false);
    ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Central')");
    estado->RsClientes =
        estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = 'Acme'", db::dbOpenDynaset);
    estado->SectorActual = 0;
    estado->ApartadoActual = 0;
    RGrid.Move(0, 0, 9000, 4000);
    ventana.Show();
  }

  // Describes tab (0, 0) and makes its table with those fields.
  void apartado(const std::vector<Columna>& columnas) {
    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 1;
    p.DefSectores(0) = "0,1,1,Ventas";
    p.DefApartados(0, 0) = QStringLiteral(",1,%1,Visitas,Visitas").arg(columnas.size());
    db::TableDef t = estado->BaseDatos.CreateTableDef("Visitas");
    t.Fields().Append(t.CreateField("Empresa", db::dbText));
    t.Fields().Append(t.CreateField("Delegacion", db::dbText));
    for (size_t c = 0; c < columnas.size(); ++c) {
      const Columna& col = columnas[c];
      p.TipoColumnas(0, 0, int(c)) = col.tipo;
      p.NombreColumnas(0, 0, int(c)) = QStringLiteral("%1,T%2").arg(QString::fromLatin1(col.campo)).arg(c);
      p.DefColumnas(0, 0, int(c)) = "1,0,1200";
      QStringList items(8);
      for (const auto& [n, v] : col.param) items[8 - n] = v;
      p.ParamColumnas(0, 0, int(c)) = items.join(',');
      t.Fields().Append(t.CreateField(col.campo, col.tipo == 0 || col.tipo == 6 ? db::dbDate : col.tipoCampo));
    }
    estado->BaseDatos.TableDefs().Append(t);
  }
  // A record of the current client: Fecha and the other fields as bound values.
  void registro(const QStringList& campos, const db::Params& valores) {
    db::Params todos{QStringLiteral("Acme"), QStringLiteral("Central")};
    for (const auto& v : valores) todos.push_back(v);
    QStringList marcas(campos.size(), QStringLiteral("?"));
    ejecutar(QStringLiteral("INSERT INTO Visitas (Empresa, Delegacion, %1) VALUES (?, ?, %2)")
                 .arg(campos.join(", "), marcas.join(", ")),
             todos);
  }
  void rellenar(const QString& nivel = QStringLiteral("2")) {
    foundation::AbrirApartado(0, 0);
    RGrid.setTag(nivel);
    sectors::RellenarRGrid(RGrid);
  }
  ui::testing::TestDriver::CellLook celda(int fila, int col) { return driver.cell(RGrid, fila, col); }

  ui::Form ventana{"VPrincipal"};
  ui::RecordGrid RGrid{&ventana, "RGrid"};
};

}  // namespace pruebas
