// Tab records of the current client and the agenda notes, with their tables
// made on first use.
#include "foundation/apartados.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"

namespace foundation {

namespace {

const QString kConsultaNotas = QStringLiteral("SELECT * FROM NotaAgenda;");

// The tab's rows of the current client into RsApartado; false when it could
// not be opened (RsApartado then keeps what it held).
bool abrirFilas(const QString& tabla) {
  AppState& s = app();
  base::ErrorTrap trap;
  return trap.run([&] {
    const QString empresa = s.RsClientes.field(QStringLiteral("Empresa")).Value().text();
    const QString delegacion = s.RsClientes.field(QStringLiteral("Delegacion")).Value().text();
    // The equalities select the same rows as the key's Like tests (the
    // collation's equality is Like's case-only match of a literal) and let
    // the program's index of the tab table find them (schema/indices.h).
    db::Recordset filas = s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT * FROM %1 WHERE Empresa = ? AND Delegacion = ? AND Empresa Like ? AND Delegacion "
                       "Like ? Order BY Fecha DESC;")
            .arg(bracketed(tabla)),
        db::dbOpenDynaset,
        {base::Variant(empresa), base::Variant(delegacion), base::Variant(db::LikeLiteral(empresa)),
         base::Variant(db::LikeLiteral(delegacion))});
    s.RsApartado = filas;
  });
}

}  // namespace

AperturaApartado AbrirApartado(int sector, quint8 apartado) {
  AppState& s = app();
  base::ErrorTrap trap;
  QString descriptor;
  if (!trap.run([&] { descriptor = s.Perfil.DefApartados(sector, apartado); })) return AperturaApartado::NoAbierta;
  const ApartadoPerfil tab{s.Perfil, sector, apartado};
  const QString tabla = tab.tabla();
  if (abrirFilas(tabla)) return AperturaApartado::Abierto;
  const bool existia = trap.value([&] { return s.BaseDatos.TableDefs().contains(tabla); }, true);

  // Refusals while the table is built (a second Concepto, a field appended
  // twice, a table that exists already) are part of the rule and ignored.
  trap.run([&] {
    s.TablaAux = s.BaseDatos.CreateTableDef(tabla);
    for (const char* nombre : {"Empresa", "Delegacion"}) {
      s.CampoAux = s.TablaAux.CreateField(QString::fromLatin1(nombre), db::dbText);
      s.TablaAux.Fields().Append(s.CampoAux);
    }
  });
  const int columnas = tab.columnas();
  for (int columna = 0; columna < columnas; ++columna) {
    trap.run([&] {
      switch (s.Perfil.TipoColumnas(sector, apartado, columna)) {
        case 0:
          s.CampoAux = s.TablaAux.CreateField(tab.columna(columna).campo(), db::dbDate);
          break;
        case 1:
        case 4:
        case 30:
        case 255:
          s.CampoAux = s.TablaAux.CreateField(QStringLiteral("Concepto"), db::dbText);
          break;
        case 2:
          s.CampoAux = s.TablaAux.CreateField(QStringLiteral("Concepto"), db::dbMemo);
          break;
        default:
          break;
      }
    });
    trap.run([&] { s.TablaAux.Fields().Append(s.CampoAux); });
  }
  trap.run([&] { s.BaseDatos.TableDefs().Append(s.TablaAux); });
  if (!abrirFilas(tabla)) return AperturaApartado::NoAbierta;
  return existia ? AperturaApartado::Abierto : AperturaApartado::Creada;
}

void CrearNotaAgenda() {
  AppState& s = app();
  base::ErrorTrap trap;
  if (trap.run([&] { s.RsNotaAgenda = s.BaseDatos.OpenRecordset(kConsultaNotas, db::dbOpenDynaset); })) return;
  trap.run([&] {
    s.TablaAux = s.BaseDatos.CreateTableDef(QStringLiteral("NotaAgenda"));
    const std::pair<const char*, db::DataType> campos[] = {
        {"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Producto", db::dbText}, {"FechaV", db::dbDate},
        {"Fecha", db::dbDate},   {"P_Contacto", db::dbText}, {"Info", db::dbMemo},     {"Gestor", db::dbText}};
    for (const auto& [nombre, tipo] : campos) {
      s.CampoAux = s.TablaAux.CreateField(QString::fromLatin1(nombre), tipo);
      s.TablaAux.Fields().Append(s.CampoAux);
    }
    s.BaseDatos.TableDefs().Append(s.TablaAux);
  });
  trap.run([&] { s.RsNotaAgenda = s.BaseDatos.OpenRecordset(kConsultaNotas, db::dbOpenDynaset); });
}

}  // namespace foundation
