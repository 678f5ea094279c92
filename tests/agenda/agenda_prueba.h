// A temporary calendar and contacts store (VELNARIS_CALENDARIO on a scratch
// folder) with the periodic update switched on for manager "Ana", a fresh
// shared state and the test driver; sector 0 "Ventas" with tabs 0 "Visitas"
// and 1 "Llamadas".
#pragma once

#include "agenda/marcas.h"
#include "foundation/appstate.h"
#include "platform/pim/almacen.h"
#include "platform/pim/calendario.h"
#include "platform/ui/testing/gtest_driver.h"
#include "tests/support/imprimir.h"
#include "tests/support/lectores.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonObject>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <ostream>

namespace pruebas {

class AgendaPrueba : public ::testing::Test {
protected:
  void SetUp() override {
    qputenv("VELNARIS_CALENDARIO", almacen.path().toUtf8());
    foundation::Preferencias& p = estado->Preferencias;
    p.AcOutlook = 1;
    p.OCalendario = -1;
    p.Tiempo = 30;
    p.GestorOrdenador = QStringLiteral("Ana");
    p.AcCada = QStringLiteral("30");
    p.ProxDias = QStringLiteral("14");
    estado->Perfil.NumSectores = 1;
    estado->Perfil.DefSectores(0) = "0,1,2,Ventas";
    estado->Perfil.DefApartados(0, 0) = ",1,3,Visitas,Visitas";
    estado->Perfil.DefApartados(0, 1) = ",1,3,Llamadas,Llamadas";
  }
  void TearDown() override { qunsetenv("VELNARIS_CALENDARIO"); }

  QString calendario(const QString& gestor = QStringLiteral("Ana")) const { return pim::ArchivoCalendario(gestor); }

  // An item already in the manager's calendar.
  pim::Elemento elemento(const QString& registro, const QString& cliente, base::Date inicio,
                         pim::Clase clase = pim::Clase::Cita, const QString& gestor = QStringLiteral("Ana")) {
    pim::Calendario cal(calendario(gestor));
    pim::Elemento e = cal.CreateItem(clase);
    e.Mileage = registro;
    e.BillingInformation = cliente;
    e.Subject = QStringLiteral("original");
    if (clase == pim::Clase::Cita) {
      e.Start = inicio;
      e.End = inicio.addSeconds(30 * 60);
      e.ReminderMinutesBeforeStart = 30;
    } else {
      e.StartDate = inicio;
      e.DueDate = inicio.addSeconds(30 * 60);
      e.ReminderSet = true;
      e.ReminderTime = inicio.addSeconds(-30 * 60);
    }
    cal.Save(e);
    return e;
  }

  // The items an independent reader finds in the manager's calendar, by uid.
  QMap<QString, QJsonObject> leidos(const QString& gestor = QStringLiteral("Ana")) const {
    QMap<QString, QJsonObject> out;
    if (!QFile::exists(calendario(gestor))) return out;
    for (const QJsonValue& v : testsupport::LeerCalendario(calendario(gestor)))
      out.insert(v.toObject().value("uid").toString(), v.toObject());
    return out;
  }
  static QString campo(const QJsonObject& o, const char* k) { return o.value(QLatin1String(k)).toString(); }
  // A local time as the reader writes it.
  static QString hora(base::Date d) { return d.toQDateTime().toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss")); }
  // The minutes from a to the reader's text b.
  static double minutosDesde(base::Date a, const QString& b) {
    return a.toQDateTime().secsTo(QDateTime::fromString(b, QStringLiteral("yyyy-MM-ddTHH:mm:ss"))) / 60.0;
  }

  QTemporaryDir almacen;
  foundation::ScopedAppState estado;
  ui::testing::TestDriver driver;
};

}  // namespace pruebas
