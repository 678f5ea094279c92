// The shell calls on Qt's desktop services and QProcess.
#include "platform/shell/shell.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QHash>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

#include <chrono>
#include <future>
#include <mutex>

namespace shell {

namespace {

DesktopHooks* hooks = nullptr;

// What the desktop's own tool (xdg-mime) answers to "query default <what>":
// whether it names a program. Asked once per tool and question, and kept;
// the tool runs on a thread of its own while the asking thread (the
// window's) goes on painting and ticking, so that a desktop slow to answer
// never stops the windows. A tool that has not answered within 5 s has not
// named a program: its silence is kept as that.
bool desktopNamesProgram(const QString& tool, const QString& what) {
  static std::mutex m;
  static QHash<QString, std::shared_future<bool>> asked;
  std::shared_future<bool> answer;
  {
    const std::lock_guard<std::mutex> lock(m);
    const QString key = tool + QLatin1Char('\n') + what;
    auto it = asked.find(key);
    if (it == asked.end())
      it = asked.insert(key, std::async(std::launch::async, [tool, what] {
                               QProcess query;
                               query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), what});
                               if (!query.waitForFinished(5000)) {
                                 query.kill();
                                 query.waitForFinished(1000);
                                 return false;
                               }
                               return !query.readAllStandardOutput().trimmed().isEmpty();
                             }).share());
    answer = *it;
  }
  while (answer.wait_for(std::chrono::milliseconds(10)) != std::future_status::ready)
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
  return answer.get();
}

// Whether the desktop names a program for the file's type; without the
// desktop's tool the desktop is trusted to know.
bool hasProgramFor(const QString& hostPath) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  return desktopNamesProgram(tool, QMimeDatabase().mimeTypeForFile(hostPath).name());
}

}  // namespace

QString webAddress(const QString& address) {
  QString text = address.trimmed();
  static const QRegularExpression scheme(QStringLiteral("^[A-Za-z][A-Za-z0-9+.-]*:"));
  if (!scheme.match(text).hasMatch()) text.prepend(QStringLiteral("http://"));
  const QUrl url(text, QUrl::StrictMode);
  const QString s = url.scheme().toLower();
  if (!url.isValid() || (s != QLatin1String("http") && s != QLatin1String("https")) || url.host().isEmpty())
    base::raise(5, base::tableText(3751).arg(address));
  return url.toString(QUrl::FullyEncoded);
}

bool hasBrowserFor(const QString& scheme) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  if (desktopNamesProgram(tool, QStringLiteral("x-scheme-handler/") + scheme)) return true;
  if (!qEnvironmentVariableIsEmpty("BROWSER")) return true;
  for (const char* browser : {"x-www-browser", "www-browser"})
    if (!QStandardPaths::findExecutable(QLatin1String(browser)).isEmpty()) return true;
  return false;
}

void openAddress(const QString& address) {
  const QString url = webAddress(address);
  if (hooks) return hooks->openAddress(url);
  const QUrl shown(url, QUrl::StrictMode);
  if (!hasBrowserFor(shown.scheme()) || !QDesktopServices::openUrl(shown)) base::raise(429);
}

bool isPlainMailAddress(const QString& address) {
  // One plain address: nothing that would add recipients, headers or lines.
  static const QRegularExpression plain(QStringLiteral("^[^\\s<>?&,;:\"()\\[\\]\\\\]+@[^\\s<>?&,;:\"()\\[\\]\\\\]+$"));
  return plain.match(address.trimmed()).hasMatch();
}

QString mailtoAddress(const Mail& mail) {
  const auto checked = [](const QString& address) {
    const QString a = address.trimmed();
    if (!isPlainMailAddress(a)) base::raise(5, base::tableText(3752).arg(address));
    return a;
  };
  QStringList to;
  if (!mail.to.trimmed().isEmpty() || (mail.toList.isEmpty() && mail.bcc.isEmpty())) to << checked(mail.to);
  for (const QString& a : mail.toList) to << checked(a);
  QStringList bcc;
  for (const QString& a : mail.bcc) bcc << checked(a);
  QUrl url;
  url.setScheme(QStringLiteral("mailto"));
  url.setPath(to.join(QLatin1Char(',')));
  QUrlQuery query;
  const auto add = [&query](const char* key, const QString& value) {
    if (!value.isEmpty())
      query.addQueryItem(QLatin1String(key), QString::fromLatin1(QUrl::toPercentEncoding(value)));
  };
  add("bcc", bcc.join(QLatin1Char(',')));
  add("subject", mail.subject);
  add("body", mail.body);
  url.setQuery(query);
  return url.toString(QUrl::FullyEncoded);
}

void composeMail(const Mail& mail) {
  const QString url = mailtoAddress(mail);
  if (hooks) return hooks->composeMail(mail);
  if (!QDesktopServices::openUrl(QUrl(url, QUrl::StrictMode))) base::raise(429);
}

void openDocument(const QString& path) {
  if (!files::fileExists(path)) base::raise(53);
  if (hooks) return hooks->openDocument(path);
  const QString host = files::toHost(path);
  // The desktop's opener starts whether or not a program is there: ask first.
  if (!hasProgramFor(host) || !QDesktopServices::openUrl(QUrl::fromLocalFile(host))) base::raise(429);
}

void startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   WindowState state) {
  if (!files::fileExists(program)) base::raise(53);
  const QString host = files::toHost(program);
  const QString folder = files::toHost(workingFolder);
  if (hooks) return hooks->startDetached(program, arguments, workingFolder, state);
  if (!QFileInfo(host).isExecutable()) base::raise(70);
  // The desktop decides how a new program's first window shows; the state is
  // the caller's wish, kept for the record.
  if (!QProcess::startDetached(host, arguments, folder)) base::raise(70);
}

QString computerName() { return QSysInfo::machineHostName(); }

void setDesktopHooks(DesktopHooks* h) { hooks = h; }
DesktopHooks* desktopHooks() { return hooks; }

}  // namespace shell
