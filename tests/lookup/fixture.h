// A client database per test with a main window that says which window
// borrowed its command bar, and a client window stand-in that records what
// the lookup-list editor asks of it.
#pragma once

#include "foundation/appstate.h"
#include "foundation/ventanacliente.h"
#include "foundation/windowtable.h"
#include "lookup/fnstatico.h"
#include "platform/ui/dialogs.h"
#include "tests/foundation/basedatos_prueba.h"
#include "tests/foundation/vprincipal_prueba.h"

#include <functional>

namespace pruebas {

class PrincipalConBarra : public VPrincipalPrueba {
public:
  QString barra;
  QString CmdBarTag() const override { return barra; }
};

struct ClientePrueba : foundation::VentanaCliente {
  QString NewReg = "sin tocar";
  int refrescos = 0;
  QStringList guardados;  // "descriptor|gestor|permiso"
  QStringList nodos;      // "padre|clave|texto|imagen|tag|mostrar"
  int hijos = 0;
  void setNewReg(const QString& v) override { NewReg = v; }
  void RefreshF5() override { ++refrescos; }
  void GuardarenSecSeg(const QString& d, const QString& g, quint8 p) override {
    guardados << d + "|" + g + "|" + QString::number(p);
  }
  int HijosSeleccionado() override { return hijos; }
  void AgregarNodo(const QString& padre, const QString& clave, const QString& texto, int imagen, const QString& tag,
                   bool mostrar) override {
    nodos << QStringList({padre, clave, texto, QString::number(imagen), tag, mostrar ? "1" : "0"}).join("|");
  }
};

class EditorListas : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    nuevaBase();
    estado->TextoSinContacto = "Sin Contacto";
    principal.Load();
    estado->VPrincipal = &principal;
    foundation::windowTable() = foundation::WindowTable();
    foundation::windowTable().VCliente = &vcliente;
  }
  void TearDown() override {
    foundation::windowTable() = foundation::WindowTable();
    estado->VPrincipal = nullptr;
  }

  // Loads the editor in a mode, fills its list, shows it modally and lets
  // `usuario` play the user; the window must be closed afterwards (the test
  // fails when it stays open unless `abierta` is expected).
  void abrir(const QString& tag, const QStringList& entradas, const std::function<void(lookup::FNStatico&)>& usuario,
             const QString& tagVentana = QString(), bool abierta = false) {
    lookup::FNStatico w;
    w.Load();
    w.Nombre.setTag(tag);
    w.setTag(tagVentana);
    for (const QString& e : entradas) w.List.AddItem(e);
    driver.onModal<lookup::FNStatico>("FNStatico", [&](lookup::FNStatico& f) {
      usuario(f);
      quedoAbierta = f.Loaded();
      if (f.Loaded() && abierta) f.Unload();
    });
    w.Show(ui::vbModal);
  }

  // A client in Clientes and the current row of RsClientes on it.
  void clienteActual(const QString& empresa, const QString& delegacion) {
    if (!tablasDelSistema().contains("Clientes"))
      tabla("Clientes", {{"Empresa", db::dbText}, {"Delegacion", db::dbText}});
    ejecutar("INSERT INTO Clientes VALUES (?, ?)", {empresa, delegacion});
    estado->RsClientes = estado->BaseDatos.OpenRecordset("SELECT * FROM Clientes WHERE Empresa = ? AND Delegacion = ?",
                                                         db::dbOpenDynaset, {empresa, delegacion});
  }

  PrincipalConBarra principal;
  ClientePrueba vcliente;
  bool quedoAbierta = false;
};

}  // namespace pruebas
