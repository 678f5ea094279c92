// An installation of the previous data model, made by the test itself: the
// program folder C:\prog, the database C:\db\Clientes.mdb with the old
// client fields and tab tables, and a fourth-version profile file (the
// leading block of today's record alone). Plus a recorder for what the
// check shows on the splash, whose job window runs the real schema jobs.
#pragma once

#include "foundation/appstate.h"
#include "foundation/perfilfichero.h"
#include "platform/files/records.h"
#include "platform/ui/dialogs.h"
#include "schema/fdbcheck.h"
#include "tests/foundation/basedatos_prueba.h"
#include "upgrade/arranque.h"
#include "upgrade/perfilv4.h"

#include <functional>

namespace pruebas {

// What the splash showed, in order, and the jobs run.
struct ArranqueGrabado : upgrade::Arranque {
  QStringList estados;
  QList<int> barras;
  QStringList avisos;
  QStringList trabajos;
  bool visible = true;
  // Answers of the job window for a job number; the real job by default.
  std::function<bool(const QString&)> trabajo;

  void setEstado(const QString& texto) override { estados << texto; }
  void setBarra(int valor) override { barras << valor; }
  void mostrarAviso(const QString& texto) override { avisos << texto; }
  void setVisible(bool v) override { visible = v; }
  bool trabajoEsquema(const QString& numero) override {
    trabajos << numero;
    if (trabajo) return trabajo(numero);
    return trabajoReal(numero);
  }
  // The job itself, for a trabajo that only steps in around it.
  static bool trabajoReal(const QString& numero) {
    schema::FDBCheck job;
    job.Load();
    job.setTag(numero);
    job.Show(ui::vbModal);
    return !job.Fallido();
  }
};

class InstalacionAntigua : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    QDir().mkpath(dir.host("prog"));
    estado->RutaPrograma = QStringLiteral("C:\\prog");
    estado->ConfigInicio.NombrePerfil = QStringLiteral("PerfilReal.pfl");
    nuevaBase();
    // The job window runs its job on its first tick; orphans are kept. It
    // opens in the cases that adapt the tables only.
    driver.allowModal<schema::FDBCheck>("FDBCheck", [this](schema::FDBCheck& job) {
      driver.advance(200);
      if (job.Loaded()) {
        huerfanas = job.G1.Rows() - 1;
        driver.click(job.BAplicar);
      }
    });
  }

  // The old client table with every field the conversions read.
  void clientesAntiguos() {
    tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Pais", db::dbText},
                       {"Grupo", db::dbText},   {"GestorOf", db::dbText},   {"GestorIn", db::dbText},
                       {"GestorTe", db::dbText}, {"E_Mail1", db::dbText},   {"E_Mail2", db::dbText},
                       {"E_Mail3", db::dbText}, {"Cocktail", db::dbText}});
  }
  void cliente(const QString& empresa, const db::Params& resto = {}) {
    db::Params p{base::Variant(empresa), base::Variant("CENTRAL")};
    p += resto;
    while (p.size() < 11) p << base::Variant::null();
    ejecutar("INSERT INTO Clientes (Empresa, Delegacion, Pais, Grupo, GestorOf, GestorIn, GestorTe, E_Mail1, "
             "E_Mail2, E_Mail3, Cocktail) VALUES (?,?,?,?,?,?,?,?,?,?,?)",
             p);
  }

  // A whole fourth-version installation: clients, contacts, the competitor
  // tables with Long units, the brand tables, and the profile file.
  void instalacionV4() {
    clientesAntiguos();
    cliente("Hotel Sol", {"España", "Hotel", "ana", "", "luis", QString("ventas@sol.es ") + QChar(127) + "Ventas",
                          base::Variant::null(), base::Variant::null(), "X"});
    cliente("Banco Uno", {"España", "Banco", base::Variant::null(), "pepe", base::Variant::null(),
                          base::Variant::null(), base::Variant::null(), base::Variant::null(), "?"});
    tabla("PContactos", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"PersContacto", db::dbText},
                         {"Cumple", db::dbText}});
    ejecutar("INSERT INTO PContactos VALUES ('Hotel Sol', 'CENTRAL', 'Eva', '12/03')");
    for (const char* t : {"CompetenciaOf", "CompetenciaInf", "CompetenciaT"}) {
      tabla(t, {{"Empresa", db::dbText}, {"Delegacion", db::dbText}, {"Fecha", db::dbDate}, {"Marca", db::dbText},
                {"Unidades", db::dbLong}});
      ejecutar(QStringLiteral("INSERT INTO %1 (Empresa, Delegacion, Marca, Unidades) VALUES "
                              "('Hotel Sol', 'CENTRAL', 'Acme', 12)")
                   .arg(t));
    }
    for (const char* t : {"Marcas", "MarcasInf", "MarcasT"}) {
      tabla(t, {{"Marca", db::dbText}, {"Modelo", db::dbText}});
      ejecutar(QStringLiteral("INSERT INTO %1 VALUES ('Acme', 'A1')").arg(t));
      ejecutar(QStringLiteral("INSERT INTO %1 VALUES ('PRODUCTO', 'x')").arg(t));
    }
    escribirPerfilV4(perfilV4());
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes Order BY Empresa ASC;");
  }

  // A fourth-version block with names, flags and captions of its own.
  static upgrade::PerfilV4 perfilV4() {
    upgrade::PerfilV4 v4;
    const char* sectores[3] = {"Oficina", "Informática", "Telefonía"};
    for (int s = 0; s < 3; ++s) {
      v4.NombreSectorV4(s) = QString::fromUtf8(sectores[s]);
      v4.VisibleSectorV4(s) = s == 1 ? 0 : -1;
    }
    for (int t = 0; t < 18; ++t) {
      v4.NombreApartadoV4(t) = QStringLiteral("Tab%1").arg(t + 1);
      v4.VisibleApartadoV4(t) = -1;
    }
    for (int c = 1; c <= 73; ++c) v4.TituloColumnaV4(c) = QStringLiteral("Col%1").arg(c);
    v4.TituloGrupo() = "Tipo";
    v4.TituloLocalidad() = "Localidad";
    v4.TituloEmpresa() = "Empresa";
    v4.TituloDelegacion() = "Sede";
    v4.TituloCodPostal() = "CP";
    v4.TituloComunidad() = "Comunidad";
    v4.TituloPais() = QString::fromUtf8("País");
    v4.TituloActividadE() = "Actividad";
    v4.TituloFecha() = "Alta";
    v4.TituloNrCliente() = QString::fromUtf8("Nº Cliente");
    v4.TituloEmpleados() = "Empleados";
    v4.TituloFacturacion() = QString::fromUtf8("Facturación");
    v4.TituloInversion() = QString::fromUtf8("Inversión");
    v4.TituloDescuentos() = "Descuentos";
    v4.TituloCuriosidades() = "Notas";
    v4.TituloCif() = "NIF";
    v4.TituloFPago() = "Forma de pago";
    v4.SIDPerfil() = "V4";
    return v4;
  }

  // The profile file as the fourth version wrote it: the block alone.
  void escribirPerfilV4(upgrade::PerfilV4 v4) {
    files::writeRecordFile(QStringLiteral("C:\\db\\PerfilReal.pfl"), v4);
  }
  void cargarPerfil() { foundation::CargarPerfil(estado->CarpetaBase); }

  bool existe(const QString& t) { return estado->BaseDatos.TableDefs().contains(t); }

  ArranqueGrabado arranque;
  int huerfanas = 0;
};

}  // namespace pruebas
