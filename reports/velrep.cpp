// The module's entry points and its one class, VelRep: the hand-over of the
// manager's access and of the values the library works with, and the start
// that shows the report window.
#include "platform/base/errors.h"
#include "platform/base/numerico.h"
#include "platform/base/text.h"
#include "platform/com/clases.h"
#include "platform/com/factory.h"
#include "reports/estado.h"
#include "reports/vinformes.h"
#include "resources/stringtable.h"

#include <QByteArray>

#define EXPORTADO extern "C" __attribute__((visibility("default")))

namespace {

class VelRepInformes : public com::VelRep {
public:
  void GetSeg(base::Variant& Valor, base::Variant& Sec, quint8& Pest) override {
    const double sec = Sec.toDouble();
    const double valor = Valor.toDouble();
    if (sec < 0 || sec > 10 || Pest > 15) base::raise(9);
    if (valor < 0 || valor > 255) base::raise(6);
    reports::estado().TablaSeguridad[std::size_t(int(sec) + 11 * Pest)] = Valor.toByte();
  }
  void ConectorVelnaris(quint8& Nivel_Seguridad, QString& Gestor_Actual, QString& Nombre_BD, QString& Direc_BD,
                        bool& EsUn_Admin, base::Variant& Install_Dir) override {
    reports::EstadoInformes& e = reports::estado();
    e.Nivel_Seguridad = Nivel_Seguridad;
    e.Gestor_Actual = Gestor_Actual;
    e.Nombre_BD = Nombre_BD;
    e.Direc_BD = Direc_BD;
    e.EsUn_Admin = Nivel_Seguridad == 0 ? true : EsUn_Admin;
    e.Install_Dir = Install_Dir.toString();
  }
  bool IniciarInforme() override { return reports::IniciarInforme(); }
};

}  // namespace

// A host that loads the module may have left the C library with its
// desktop's numbers: the module's files keep the C ones (see numerico.h).
// Its raises take their texts from the string table, handed down here.
EXPORTADO long DllRegisterServer() {
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  base::ErrorTrap trap;
  const QString yo = com::moduleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
  trap.run([&] { com::registerClass(QLatin1String(com::VelRep::kClassId), yo); });
  return trap.number();
}

EXPORTADO long DllUnregisterServer() {
  base::ErrorTrap trap;
  trap.run([] { com::unregisterClass(QLatin1String(com::VelRep::kClassId)); });
  return trap.number();
}

EXPORTADO void* DllGetClassObject(const char* clase, const char* interfaz) {
  base::useCNumericLocale();
  base::setTextTable(&resources::stringTableText);
  if (QByteArray(clase) == com::VelRep::kClassId && QByteArray(interfaz) == com::VelRep::kInterfaceId)
    return static_cast<com::VelRep*>(new VelRepInformes);
  return nullptr;
}

// Objects may be released at any time: the module stays loaded.
EXPORTADO long DllCanUnloadNow() { return 1; }
