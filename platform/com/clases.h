// The outside classes the program creates, one interface each as the
// program calls it; every argument is passed by reference, so a class may
// change what it is handed.
#pragma once

#include "platform/base/variant.h"
#include "platform/com/factory.h"

#include <QString>

namespace com {

// The reports library's class.
class VelRep : public Object {
public:
  static constexpr const char* kClassId = "{3D0243BD-E9A4-40FD-ADEB-F8E4F3C58D14}";
  static constexpr const char* kInterfaceId = "_VelRep";
  // The logged-in manager's access byte (0 none, 1 read, 2 write) for one
  // sector and tab.
  virtual void GetSeg(base::Variant& Valor, base::Variant& Sec, quint8& Pest) = 0;
  virtual void ConectorVelnaris(quint8& Nivel_Seguridad, QString& Gestor_Actual, QString& Nombre_BD,
                                QString& Direc_BD, bool& EsUn_Admin, base::Variant& Install_Dir) = 0;
  // Shows the reports window modally; answers whether it could start.
  virtual bool IniciarInforme() = 0;
};

// The import library's class.
class ImportV5 : public Object {
public:
  static constexpr const char* kClassId = "{0EC3B91B-AF30-4CA0-A90E-B6736DCF0C6C}";
  static constexpr const char* kInterfaceId = "_ImportV5";
  // Runs the import wizard modally over the database file.
  virtual void Ver(base::Variant& UbicacionBaseVelnaris, quint8& CrearCodigoCliente) = 0;
  // Handed over before Ver: the manager each client the import adds gets in
  // every sector ("?" for nobody), as a client made in the client window.
  virtual void GestorClientesNuevos(QString& Gestor) { (void)Gestor; }
};

}  // namespace com
