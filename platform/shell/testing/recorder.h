// A fake desktop for tests: installed for its lifetime through the shell's
// hooks, it records each call instead of letting it reach the desktop, and
// raises the failures set on it as the desktop's would be raised.
#pragma once

#include "platform/shell/shell.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace shell::testing {

struct StartedProgram {
  QString program;
  QStringList arguments;
  QString workingFolder;
  WindowState state = WindowState::Normal;
};

class Recorder : public DesktopHooks {
public:
  Recorder();
  ~Recorder() override;
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  QStringList addresses;          // web addresses opened, as webAddress gives them
  QList<Mail> mails;              // mails composed
  QList<StartedProgram> started;  // programs started
  QStringList documents;          // files opened, in drive form
  // Failures the fake desktop raises (0: none).
  int failAddresses = 0;
  int failMails = 0;
  int failStarts = 0;
  int failDocuments = 0;

  void openAddress(const QString& address) override;
  void composeMail(const Mail& mail) override;
  void openDocument(const QString& path) override;
  void startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                     WindowState state) override;

private:
  DesktopHooks* previous_;
};

}  // namespace shell::testing
