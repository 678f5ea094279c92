// The desktop's shell as the system uses it: web addresses opened in the
// browser, mails composed in the desktop's mail program, programs started
// detached, and the computer's name.
//
// Every call either does what it says or raises base::RuntimeError:
//   5   the address or mail is refused before anything is started (a web
//       address whose scheme is not http or https, or without a host; a mail
//       address holding characters that would add fields or recipients);
//   53  the program to start does not exist;
//   429 the desktop has no program for the address, the mail or the file, or
//       refused it (no browser, no mail program, no program for the file's
//       type);
//   70  the program could not be started (not executable).
// Callers keep their own rules about which of these they show.
//
// Hooks installed (a test's recorder, platform/shell/testing/recorder.h,
// linked by tests only) replace the desktop: each call that passed its
// checks is handed to them instead of reaching it.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace shell {

// Opens a web address. An address without a scheme ("www.velnaris.example")
// is taken as http; any scheme other than http and https (file:, javascript:,
// a program path) is refused with 5.
void openAddress(const QString& address);
// The address as it would be opened ("http://www.velnaris.example"); raises 5
// as openAddress does.
QString webAddress(const QString& address);
// Whether the desktop names a browser for web addresses of the scheme
// ("https"): the handler xdg-mime names, else one xdg-open falls back on
// ($BROWSER, x-www-browser, www-browser); without xdg-mime the desktop is
// trusted to know. openAddress raises 429 without one, since xdg-open starts
// whether or not a browser is there and only logs its failure.
bool hasBrowserFor(const QString& scheme);

struct Mail {
  QString to;       // the recipient's address ("soporte@velnaris.example")
  QString toName;   // the recipient's name, shown by mail programs that read it
  QString subject;
  QString body;
  QStringList toList;  // further recipients of the "To" field
  QStringList bcc;     // recipients of the blind-copy field
};
// Opens a new mail in the desktop's mail program through a mailto: address,
// with the recipients, subject and body filled; the user sends it. A mail
// may have no "To" recipient when it has blind copies; every address given
// must be one plain address.
void composeMail(const Mail& mail);
// Whether a text is one plain mail address, as composeMail takes them.
bool isPlainMailAddress(const QString& address);
// The mailto: address composeMail hands to the desktop.
QString mailtoAddress(const Mail& mail);

// Opens a file of this computer (a path in drive form) with the desktop's
// program for its type (a spreadsheet with the spreadsheet program); the call
// does not wait. 53 when the file does not exist.
void openDocument(const QString& path);

// How the started program's window is asked to show.
enum class WindowState { Normal, Maximized };
// Starts a program (a path in drive form) detached from this one, with its
// arguments and its working folder (drive form); the call does not wait.
void startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                   WindowState state = WindowState::Normal);

// The computer's name on the network ("GetComputerName").
QString computerName();

// The one point where a test stands in for the desktop. Each call gets what
// the desktop would (the address as webAddress gives it, paths in drive
// form), after the checks above; what it raises goes to the caller as the
// desktop's failure would.
class DesktopHooks {
public:
  virtual ~DesktopHooks() = default;
  virtual void openAddress(const QString& address) = 0;
  virtual void composeMail(const Mail& mail) = 0;
  virtual void openDocument(const QString& path) = 0;
  virtual void startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                             WindowState state) = 0;
};
// nullptr gives the desktop back.
void setDesktopHooks(DesktopHooks* hooks);
DesktopHooks* desktopHooks();

}  // namespace shell
