// The recording desktop: recorders nest, the innermost one records.
#include "platform/shell/testing/recorder.h"

#include "platform/base/errors.h"

namespace shell::testing {

namespace {

// Stands in for the desktop while a Recorder lives: each hook first raises the failure number set
// for its kind, so a call that fails is not recorded.
void raiseIf(int number) {
  if (number != 0) base::raise(number);
}

}  // namespace

// The hooks found here come back in the destructor, so nested recorders must end in the reverse
// order of their making.
Recorder::Recorder() : previous_(desktopHooks()) { setDesktopHooks(this); }
Recorder::~Recorder() { setDesktopHooks(previous_); }

void Recorder::openAddress(const QString& address) {
  raiseIf(failAddresses);
  addresses << address;
}

void Recorder::composeMail(const Mail& mail) {
  raiseIf(failMails);
  mails << mail;
}

void Recorder::openDocument(const QString& path) {
  raiseIf(failDocuments);
  documents << path;
}

void Recorder::startDetached(const QString& program, const QStringList& arguments, const QString& workingFolder,
                             WindowState state) {
  raiseIf(failStarts);
  started << StartedProgram{program, arguments, workingFolder, state};
}

}  // namespace shell::testing
