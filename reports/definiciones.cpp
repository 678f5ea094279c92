// Report definition files and saved filter values: reading and writing them.
#include "reports/definiciones.h"

#include "foundation/descriptores.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"

#include <QRandomGenerator>

namespace reports {

namespace {

// Pads to two digits and never cuts: 7 gives "07", while 123 would stay "123". The fixed lengths
// of the names and identifiers below rest on parts under 100.
QString dos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

template <class R>
bool leerEntero(const QString& ruta, R& r) {
  return files::readRecordFileChecked(ruta, r, true) == files::RecordFit::Whole;
}

template <class R>
void escribir(const QString& ruta, R& r) {
  files::replaceContent(ruta, files::encodeRecord(r));
}

}  // namespace

RegInforme InformeNuevo() {
  RegInforme r;
  r.Nombre.clear();
  // libre() compares with "255", so a slot left as an empty text would count as used. Filling the
  // arrays is what makes them free.
  r.Filtros.fill(kLibre);
  r.Campos.fill(kLibre);
  r.Gestores.fill(kLibre);
  r.Reservado = QStringLiteral("1");
  r.Version = 1;
  return r;
}

RegPrefInforme PreferenciasVacias() {
  RegPrefInforme r;
  r.Valores.fill(kLibre);
  r.Version = 255;
  return r;
}

Descriptor Descriptor::de(const QString& texto) {
  using foundation::readItem;
  // Items are counted from the right, so the type, written first, is item 4. "0,Ventas,Fecha,x"
  // gives tipo "0", tabla "Ventas", campo "Fecha" and origen "x".
  return {readItem(texto, 4), readItem(texto, 3), readItem(texto, 2), readItem(texto, 1)};
}

bool libre(const QString& ranura) { return ranura == kLibre; }

Lectura LeerInforme(const QString& ruta, RegInforme& r) {
  if (!leerEntero(ruta, r)) return Lectura::Danada;
  // By this point the record is already in r. A caller that must keep its current definition on
  // Danada has to read into a separate record and take it over only on Entera.
  for (const auto* lista : {&r.Filtros, &r.Campos})
    for (const QString& d : *lista)
      if (!libre(d) && d.size() > foundation::kMaxDescriptor) return Lectura::Danada;
  for (const QString& g : r.Gestores)
    if (g.size() > 40) return Lectura::Danada;
  return Lectura::Entera;
}

Lectura LeerPreferencias(const QString& ruta, RegPrefInforme& r) {
  return leerEntero(ruta, r) ? Lectura::Entera : Lectura::Danada;
}

void EscribirInforme(const QString& ruta, RegInforme& r) { escribir(ruta, r); }
void EscribirPreferencias(const QString& ruta, RegPrefInforme& r) { escribir(ruta, r); }

QString NuevoIdInforme() {
  // The clock is read once, so the date at the front and the time at the end belong to the same
  // moment. The lengths add up to 8 + 6 + 6 = 20 digits.
  const base::Date ahora = base::Date::now();
  QString id = dos(ahora.day()) + dos(ahora.month()) + QStringLiteral("%1").arg(ahora.year(), 4, 10, QLatin1Char('0'));
  for (int i = 0; i < 3; ++i) id += dos(int(QRandomGenerator::system()->bounded(99)));
  return id + dos(ahora.hour()) + dos(ahora.minute()) + dos(ahora.second());
}

QString NuevoNombreInforme(const QString& carpeta, const base::Date& cuando) {
  static const char* const kDias[] = {"domingo", "lunes", "martes", "miércoles", "jueves", "viernes", "sábado"};
  const QString hora = dos(cuando.hour()) + dos(cuando.minute()) + dos(cuando.second());
  const QString fecha = dos(cuando.day()) + dos(cuando.month()) +
                        QStringLiteral("%1").arg(cuando.year(), 4, 10, QLatin1Char('0'));
  const QString primero = fecha + hora;
  const auto existe = [&](const QString& nombre) { return files::fileExists(files::joinPath(carpeta, nombre)); };
  if (!existe(primero + QStringLiteral(".Vrp"))) return primero + QStringLiteral(".Vrp");
  // weekday() counts from 1 for Sunday, hence the - 1 into kDias. For Tuesday 5 March 2024 at
  // 14:30:09 the first name is "05032024143009.Vrp" and this one "martes0503143009.Vrp".
  const QString segundo = QString::fromUtf8(kDias[cuando.weekday() - 1]) + dos(cuando.day()) + dos(cuando.month()) + hora;
  if (!existe(segundo + QStringLiteral(".Vrp"))) return segundo + QStringLiteral(".Vrp");
  for (int n = 2;; ++n) {
    const QString otro = primero + QLatin1Char('-') + QString::number(n) + QStringLiteral(".Vrp");
    if (!existe(otro)) return otro;
  }
}

QString NombrePreferencias(const QString& ficheroInforme) {
  // The dot stays, so "a.Vrp" becomes "a.vpr". The lower bound of 0 covers names under three
  // characters: "ab" gives just "vpr".
  return ficheroInforme.left(qMax<qsizetype>(0, ficheroInforme.size() - 3)) + QStringLiteral("vpr");
}

}  // namespace reports
