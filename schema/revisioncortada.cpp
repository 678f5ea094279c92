// The mark of an integrity check in progress beside the database.
#include "schema/revisioncortada.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>

namespace schema {

namespace {

// One "name=value" line each; a line break in a value ends it.
QString valor(const QByteArray& texto, const char* clave) {
  for (const QByteArray& l : texto.split('\n'))
    if (l.startsWith(QByteArray(clave) + '=')) return QString::fromUtf8(l.mid(qstrlen(clave) + 1)).trimmed();
  return QString();
}

QByteArray linea(const char* clave, const QString& v) {
  return QByteArray(clave) + '=' + v.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0).toUtf8() + '\n';
}

}  // namespace

QString MarcaRevision(const QString& rutaBase) { return rutaBase + QStringLiteral(".revision"); }

bool MarcarRevision() {
  const QString& ruta = foundation::app().RutaBase;
  if (ruta.isEmpty()) return false;
  // The time is written with its numbers only: the same under every locale.
  const QString inicio = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  base::ErrorTrap trap;
  return trap.run([&] {
    files::replaceContent(MarcaRevision(ruta), linea("inicio", inicio) + linea("equipo", foundation::NombreOrdenador()));
  });
}

void QuitarMarcaRevision() {
  const QString& ruta = foundation::app().RutaBase;
  if (ruta.isEmpty()) return;
  base::ErrorTrap trap;
  if (trap.value([&] { return files::fileExists(MarcaRevision(ruta)); }, false))
    trap.run([&] { files::removeFile(MarcaRevision(ruta)); });
}

std::optional<RevisionEnCurso> RevisionSinTerminar() {
  const QString& ruta = foundation::app().RutaBase;
  if (ruta.isEmpty()) return std::nullopt;
  base::ErrorTrap trap;
  if (!trap.value([&] { return files::fileExists(MarcaRevision(ruta)); }, false)) return std::nullopt;
  // A mark that cannot be read (or one of no known form) still tells of a
  // check that did not end.
  const QByteArray texto = trap.value([&] { return files::readPart(MarcaRevision(ruta), 0, 4096); }, QByteArray());
  return RevisionEnCurso{valor(texto, "inicio"), valor(texto, "equipo")};
}

QString AvisoRevisionCortada(const RevisionEnCurso& r) {
  QString cuando;
  if (!r.inicio.isEmpty()) cuando += QStringLiteral(" el ") + r.inicio;
  if (!r.equipo.isEmpty()) cuando += QStringLiteral(" en ") + r.equipo;
  if (!cuando.isEmpty()) cuando = QStringLiteral(" (empezada") + cuando + QLatin1Char(')');
  return QString::fromUtf8("La última comprobación y reparación de datos no terminó%1.\r"
                           "Hasta que termine, algunos clientes pueden quedar sin sus filas de accesos y no "
                           "verse en las consultas de los gestores.\r"
                           "Se termina ahora.")
      .arg(cuando);
}

bool TerminarRevisionCortada(const std::function<void()>& revisar) {
  const std::optional<RevisionEnCurso> r = RevisionSinTerminar();
  if (!r) return false;
  ui::MsgBox(AvisoRevisionCortada(*r), ui::vbOKOnly + ui::vbExclamation);
  if (revisar) revisar();
  return true;
}

}  // namespace schema
