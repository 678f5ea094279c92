// The mark of an integrity check in progress beside the database.
#include "schema/cutcheck.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>

namespace schema {

namespace {

// One "name=value" line each; a line break in a value ends it.
QString value(const QByteArray& text, const char* key) {
  for (const QByteArray& l : text.split('\n'))
    if (l.startsWith(QByteArray(key) + '=')) return QString::fromUtf8(l.mid(qstrlen(key) + 1)).trimmed();
  return QString();
}

QByteArray line(const char* key, const QString& v) {
  return QByteArray(key) + '=' + v.section(QLatin1Char('\n'), 0, 0).section(QLatin1Char('\r'), 0, 0).toUtf8() + '\n';
}

}  // namespace

QString checkMarkPath(const QString& databasePath) { return databasePath + QStringLiteral(".revision"); }

bool markCheckStarted() {
  const QString& database = foundation::app().RutaBase;
  if (database.isEmpty()) return false;
  // The time is written with its numbers only: the same under every locale.
  const QString started = QDateTime::currentDateTime().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  base::ErrorTrap trap;
  return trap.run([&] {
    files::replaceContent(checkMarkPath(database), line("inicio", started) + line("equipo", foundation::NombreOrdenador()));
  });
}

void clearCheckMark() {
  const QString& database = foundation::app().RutaBase;
  if (database.isEmpty()) return;
  base::ErrorTrap trap;
  if (trap.value([&] { return files::fileExists(checkMarkPath(database)); }, false))
    trap.run([&] { files::removeFile(checkMarkPath(database)); });
}

std::optional<CheckInProgress> unfinishedCheck() {
  const QString& database = foundation::app().RutaBase;
  if (database.isEmpty()) return std::nullopt;
  base::ErrorTrap trap;
  if (!trap.value([&] { return files::fileExists(checkMarkPath(database)); }, false)) return std::nullopt;
  // A mark that cannot be read (or one of no known form) still tells of a
  // check that did not end.
  const QByteArray text = trap.value([&] { return files::readPart(checkMarkPath(database), 0, 4096); }, QByteArray());
  return CheckInProgress{value(text, "inicio"), value(text, "equipo")};
}

QString cutCheckNotice(const CheckInProgress& r) {
  QString when;
  if (!r.started.isEmpty()) when += QStringLiteral(" el ") + r.started;
  if (!r.computer.isEmpty()) when += QStringLiteral(" en ") + r.computer;
  if (!when.isEmpty()) when = QStringLiteral(" (empezada") + when + QLatin1Char(')');
  return QString::fromUtf8("La última comprobación y reparación de datos no terminó%1.\r"
                           "Hasta que termine, algunos clientes pueden quedar sin sus filas de accesos y no "
                           "verse en las consultas de los gestores.\r"
                           "Se termina ahora.")
      .arg(when);
}

bool finishCutCheck(const std::function<void()>& runCheck) {
  const std::optional<CheckInProgress> r = unfinishedCheck();
  if (!r) return false;
  ui::MsgBox(cutCheckNotice(*r), ui::vbOKOnly + ui::vbExclamation);
  if (runCheck) runCheck();
  return true;
}

}  // namespace schema
