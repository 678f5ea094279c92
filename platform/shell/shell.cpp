// The shell calls on Qt's desktop services and QProcess.
#include "platform/shell/shell.h"

#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QMimeDatabase>
#include <QStandardPaths>
#include <QProcess>
#include <QRegularExpression>
#include <QSysInfo>
#include <QUrl>
#include <QUrlQuery>

namespace shell {

namespace {

DesktopHooks* hooks = nullptr;

// Whether the desktop names a program for the file's type. Asked of the
// desktop's own tool (xdg-mime); without that tool the desktop is trusted
// to know.
bool hasProgramFor(const QString& hostPath) {
  const QString tool = QStandardPaths::findExecutable(QStringLiteral("xdg-mime"));
  if (tool.isEmpty()) return true;
  const QString type = QMimeDatabase().mimeTypeForFile(hostPath).name();
  QProcess query;
  query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), type});
  if (!query.waitForFinished(5000)) return true;
  return !query.readAllStandardOutput().trimmed().isEmpty();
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
  QProcess query;
  query.start(tool, {QStringLiteral("query"), QStringLiteral("default"), QStringLiteral("x-scheme-handler/") + scheme});
  if (!query.waitForFinished(5000)) return true;
  if (!query.readAllStandardOutput().trimmed().isEmpty()) return true;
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
