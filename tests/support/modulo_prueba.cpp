// A module of outside classes for tests: VelRep and ImportV5 that log their
// calls with the values they were handed.
#include "platform/base/errors.h"
#include "platform/com/clases.h"
#include "platform/com/factory.h"

#include <QByteArray>
#include <QString>

#define EXPORTADO extern "C" __attribute__((visibility("default")))

namespace {

QByteArray registro;
int respuesta = 1;

void anotar(const QString& linea) { registro += linea.toUtf8() + '\n'; }

class InformesPrueba : public com::VelRep {
public:
  ~InformesPrueba() override { anotar(QStringLiteral("Liberado VelRep")); }
  void GetSeg(base::Variant& Valor, base::Variant& Sec, quint8& Pest) override {
    anotar(QStringLiteral("GetSeg %1 %2 %3").arg(Valor.toString(), Sec.toString()).arg(Pest));
  }
  void ConectorVelnaris(quint8& Nivel, QString& Gestor, QString& Nombre, QString& Direc, bool& Admin,
                        base::Variant& Install) override {
    anotar(QStringLiteral("ConectorVelnaris %1|%2|%3|%4|%5|%6")
               .arg(Nivel)
               .arg(Gestor, Nombre, Direc, Admin ? QStringLiteral("admin") : QStringLiteral("no"), Install.toString()));
  }
  bool IniciarInforme() override {
    anotar(QStringLiteral("IniciarInforme"));
    if (respuesta == 2) base::raise(5);
    return respuesta == 1;
  }
};

class ImportacionPrueba : public com::ImportV5 {
public:
  ~ImportacionPrueba() override { anotar(QStringLiteral("Liberado ImportV5")); }
  void Ver(base::Variant& Ubicacion, quint8& Crear) override {
    anotar(QStringLiteral("Ver %1 %2").arg(Ubicacion.toString()).arg(Crear));
  }
};

}  // namespace

EXPORTADO long DllRegisterServer() {
  base::ErrorTrap trap;
  const QString yo = com::moduleFileOf(reinterpret_cast<const void*>(&DllRegisterServer));
  trap.run([&] { com::registerClass(QLatin1String(com::VelRep::kClassId), yo); });
  trap.run([&] { com::registerClass(QLatin1String(com::ImportV5::kClassId), yo); });
  return trap.number();
}

EXPORTADO void* DllGetClassObject(const char* clase, const char* interfaz) {
  const QByteArray c(clase), i(interfaz);
  if (c == com::VelRep::kClassId && i == com::VelRep::kInterfaceId)
    return static_cast<com::VelRep*>(new InformesPrueba);
  if (c == com::ImportV5::kClassId && i == com::ImportV5::kInterfaceId)
    return static_cast<com::ImportV5*>(new ImportacionPrueba);
  return nullptr;
}

EXPORTADO const char* ModuloPruebaRegistro() { return registro.constData(); }
EXPORTADO void ModuloPruebaBorrar() { registro.clear(); }
EXPORTADO void ModuloPruebaResponder(int r) { respuesta = r; }
