// The mark of an integrity check in progress beside the database.
#include "schema/cutcheck.h"

#include "foundation/appstate.h"
#include "foundation/bloqueo.h"
#include "foundation/rutas.h"
#include "platform/base/clock.h"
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

namespace {

// The hold on the mark of the check this process runs.
files::HeldFile& hold() {
  static files::HeldFile* held = new files::HeldFile;
  return *held;
}

QString whenAndWhere(const CheckInProgress& r) {
  QString when;
  if (!r.started.isEmpty()) when += QStringLiteral(" el ") + r.started;
  if (!r.computer.isEmpty()) when += QStringLiteral(" en ") + r.computer;
  return when;
}

const char kMientras[] = "Hasta que termine, algunos clientes pueden quedar sin sus filas de accesos y no verse en "
                         "las consultas de los gestores.";

}  // namespace

bool markCheckStarted(QString* why) {
  const QString& database = foundation::app().RutaBase;
  if (database.isEmpty()) return false;
  const QString mark = checkMarkPath(database);
  if (const std::optional<CheckInProgress> otra = unfinishedCheck(); otra && otra->running && !hold().isOpen()) {
    if (why)
      *why = QString::fromUtf8("No se comprueban ni reparan los datos: la comprobación empezada%1 sigue en curso.")
                 .arg(whenAndWhere(*otra));
    return false;
  }
  // The time is written with its numbers only: the same under every locale.
  const QString started = base::wallClock().toString(QStringLiteral("dd/MM/yyyy HH:mm"));
  hold().close();
  base::ErrorTrap trap;
  // Written whole first, then held: a kill between the two leaves a mark
  // held by nobody, which the next start takes for a cut check, as it is.
  if (!trap.run([&] {
        files::replaceContent(mark, line("inicio", started) + line("equipo", foundation::NombreOrdenador()));
        hold().open(mark);
      })) {
    if (why)
      *why = QString::fromUtf8("No se comprueban ni reparan los datos: no se pudo escribir su marca %1 (%2). No se "
                               "ha cambiado nada.")
                 .arg(foundation::RutaParaMostrar(mark), trap.description());
    return false;
  }
  return true;
}

void clearCheckMark() {
  const QString& database = foundation::app().RutaBase;
  hold().close();
  if (database.isEmpty()) return;
  base::ErrorTrap trap;
  if (trap.value([&] { return files::fileExists(checkMarkPath(database)); }, false))
    trap.run([&] { files::removeFile(checkMarkPath(database)); });
}

void releaseCheckMark() { hold().close(); }

std::optional<CheckInProgress> unfinishedCheck() {
  const QString& database = foundation::app().RutaBase;
  if (database.isEmpty()) return std::nullopt;
  base::ErrorTrap trap;
  const QString mark = checkMarkPath(database);
  if (!trap.value([&] { return files::fileExists(mark); }, false)) return std::nullopt;
  // A mark that cannot be read (or one of no known form) still tells of a
  // check that did not end.
  const QByteArray text = trap.value([&] { return files::readPart(mark, 0, 4096); }, QByteArray());
  const bool running = trap.value([&] { return files::isHeld(mark); }, false);
  return CheckInProgress{value(text, "inicio"), value(text, "equipo"), running};
}

QString cutCheckNotice(const CheckInProgress& r, const QString& ending) {
  QString when = whenAndWhere(r);
  if (!when.isEmpty()) when = QStringLiteral(" (empezada") + when + QLatin1Char(')');
  return QString::fromUtf8("La última comprobación y reparación de datos no terminó%1.\r").arg(when) +
         QString::fromUtf8(kMientras) + QLatin1Char('\r') + ending;
}

QString runningCheckNotice(const CheckInProgress& r) {
  return QString::fromUtf8("La comprobación y reparación de datos empezada%1 sigue en curso; la termina ese "
                           "puesto.\r")
             .arg(whenAndWhere(r)) +
         QString::fromUtf8(kMientras);
}

bool finishCutCheck(const std::function<void()>& runCheck) {
  const std::optional<CheckInProgress> r = unfinishedCheck();
  if (!r) return false;
  if (r->running) {
    ui::MsgBox(runningCheckNotice(*r), ui::vbOKOnly + ui::vbExclamation);
    return false;
  }
  // The lock is taken before the notice says the check runs now: the job
  // window takes it again as its own, and another workstation's maintenance
  // would otherwise refuse the job after the notice had promised it.
  base::ErrorTrap trap;
  bool tomado = false;
  if (!trap.run([&] { tomado = foundation::BloqueoMantenimiento(true); })) {
    ui::MsgBox(cutCheckNotice(*r, QString::fromUtf8("No se puede terminar ahora: %1 Se intentará en el próximo "
                                                    "inicio.")
                                      .arg(trap.description())),
               ui::vbOKOnly + ui::vbExclamation);
    return false;
  }
  if (!tomado) {
    // The lock routine has said who holds it.
    ui::MsgBox(cutCheckNotice(*r, QString::fromUtf8("Otro puesto está haciendo tareas de mantenimiento: se termina "
                                                    "en el próximo inicio.")),
               ui::vbOKOnly + ui::vbExclamation);
    return false;
  }
  ui::MsgBox(cutCheckNotice(*r), ui::vbOKOnly + ui::vbExclamation);
  if (runCheck) runCheck();
  if (foundation::app().Bloqueo.isOpen()) trap.run([] { foundation::BloqueoMantenimiento(false); });
  return true;
}

}  // namespace schema
