// Our side of a calendar shared with another program, for the tests and the
// benchmark of the two writing at once: writes its items again and again in
// batches, as periodic runs do, and clears away what is not its own now and
// then, until the stop file appears.
//
//   calendar_churn FILE STOPFILE [ITEMS]
//
// Prints how many batches it wrote. Exit code 0, or 100 plus the error's
// number when a change failed.
#include "platform/base/errors.h"
#include "platform/pim/calendario.h"

#include <QFile>
#include <QString>
#include <QThread>

#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 3) return 2;
  const QString archivo = QString::fromLocal8Bit(argv[1]);
  const QString parar = QString::fromLocal8Bit(argv[2]);
  const int items = argc > 3 ? std::atoi(argv[3]) : 40;
  pim::Calendario cal(archivo, QStringLiteral("Velnaris: prueba"));
  int lotes = 0;
  try {
    while (!QFile::exists(parar)) {
      QList<pim::Calendario::ItemWrite> lote;
      for (int i = 0; i < items; ++i) {
        const QString marca = QStringLiteral("0|1|2|03/03/2027 10:00:00|01/01/2027|Empresa %1|Central").arg(i);
        lote << pim::Calendario::ItemWrite{pim::Clase::Cita, pim::Marca::Registro, marca, [&, marca](pim::Elemento& e) {
                                             e.Mileage = marca;
                                             e.Subject = QStringLiteral("Vuelta %1").arg(lotes);
                                             e.Start = base::Date::fromParts(2027, 3, 3, 10, 0, 0);
                                             e.End = base::Date::fromParts(2027, 3, 3, 10, 30, 0);
                                           }};
      }
      cal.WriteAll(lote);
      ++lotes;
      // Markers of ours that are not current: the entry of a round before
      // this one's moved on; the other program's events carry none.
      if (lotes % 5 == 0) cal.Depurar([](const QString& m) { return !m.startsWith(QLatin1String("viejo")); });
      QThread::msleep(2);
    }
  } catch (const base::RuntimeError& e) {
    std::fprintf(stderr, "%s\n", qPrintable(e.description()));
    return 100 + e.number() % 100;
  }
  std::printf("%d\n", lotes);
  return 0;
}
