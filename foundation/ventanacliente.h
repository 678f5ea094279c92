// What the lookup-list editor FNStatico uses of the client window VCliente,
// which a later folder builds. The client window implements it and sets
// foundation::windowTable().VCliente while it is loaded.
#pragma once

#include <QString>
#include <QtGlobal>

namespace foundation {

class VentanaCliente {
public:
  virtual ~VentanaCliente() = default;

  // VCliente.NewReg: cleared before the editor opens for a new company or
  // branch, read after it closes: "Name'" a new company, "'Name" a new
  // branch, "" nothing.
  virtual void setNewReg(const QString& valor) = 0;
  // VCliente.RefreshF5: rebuilds the field-group tree and the general-data
  // grid for the current client.
  virtual void RefreshF5() = 0;
  // VCliente.GuardarenSecSeg: stores gestor as the current client's manager
  // in the SecSeg column named by item 15 of the manager field descriptor,
  // with permiso in the matching SPP column for a tab manager.
  virtual void GuardarenSecSeg(const QString& LwiteGestores, const QString& Gestor, quint8 Permiso) = 0;
  // VCliente.T1: adds under the node keyed padre a node with that key, text,
  // image and Tag; mostrar scrolls it into view and expands it. Answers the
  // number of children of the tree's selected node before the add.
  virtual int HijosSeleccionado() = 0;
  virtual void AgregarNodo(const QString& padre, const QString& clave, const QString& texto, int imagen,
                           const QString& tag, bool mostrar) = 0;
};

}  // namespace foundation
