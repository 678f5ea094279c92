// Message boxes, input boxes and the common dialogs (open, save, colour).
//
// Every box and dialog is modal and returns when the user closes it. Under
// the test driver none is shown: each takes the next answer the test queued
// and is recorded (platform/ui/hooks.h).
#pragma once

#include "platform/ui/control.h"

#include <QString>

#include <functional>

namespace ui {

// MsgBox style bits: buttons + icon + default button + modality + options.
constexpr int vbOKOnly = 0;
constexpr int vbOKCancel = 1;
constexpr int vbAbortRetryIgnore = 2;
constexpr int vbYesNoCancel = 3;
constexpr int vbYesNo = 4;
constexpr int vbRetryCancel = 5;
constexpr int vbCritical = 16;
constexpr int vbQuestion = 32;
constexpr int vbExclamation = 48;
constexpr int vbInformation = 64;
constexpr int vbDefaultButton1 = 0;
constexpr int vbDefaultButton2 = 256;
constexpr int vbDefaultButton3 = 512;
constexpr int vbDefaultButton4 = 768;
constexpr int vbApplicationModal = 0;
constexpr int vbSystemModal = 4096;
constexpr int vbMsgBoxHelpButton = 16384;
constexpr int vbMsgBoxSetForeground = 65536;
constexpr int vbMsgBoxRight = 524288;
constexpr int vbMsgBoxRtlReading = 1048576;

// MsgBox answers.
constexpr int vbOK = 1;
constexpr int vbCancel = 2;
constexpr int vbAbort = 3;
constexpr int vbRetry = 4;
constexpr int vbIgnore = 5;
constexpr int vbYes = 6;
constexpr int vbNo = 7;

// The answers a style's buttons give, in button order ({1} for vbOKOnly ...).
QList<int> msgBoxAnswers(int style);
// The answer of the style's default button (vbDefaultButton2 on a two-button
// box is its second button; a default past the last button is the first).
int msgBoxDefaultAnswer(int style);
// The answer Esc and the close box give: Cancel when the box has it, OK on an
// OK-only box; 0 when the box cannot be closed that way (Yes/No, Abort/Retry/Ignore).
int msgBoxEscapeAnswer(int style);

// Shows a message box and answers the button pressed (vbOK ...). The prompt's
// carriage returns and CR LF pairs show as line breaks; an empty title shows
// the program's name (QCoreApplication::applicationName). The help file and
// context are kept for F1 and the help button; the style is used as given
// (icon bits that name no icon show none).
int MsgBox(const QString& prompt, int style = vbOKOnly, const QString& title = QString(),
           const QString& helpFile = QString(), int context = 0);
// Asked on a thread of a long job's own, the box is shown by the windows'
// thread while the asking thread waits. While one of these lives on a
// thread, that thread runs `before` as it starts to wait and `after` when
// the answer has come: what it holds that the windows' thread may need
// meanwhile (a database connection lent to it) is given back for the wait.
class WhileBoxShown {
public:
  WhileBoxShown(std::function<void()> before, std::function<void()> after);
  ~WhileBoxShown();
  WhileBoxShown(const WhileBoxShown&) = delete;
  WhileBoxShown& operator=(const WhileBoxShown&) = delete;

private:
  WhileBoxShown* outer_;
  friend struct BoxWait;
  std::function<void()> before_, after_;
};

// Work for the windows' thread, asked from a long job's own thread (what must
// not run beside the windows, such as opening the program's database again):
// run there as a box is, the asking thread waiting for its end (or raising
// what it raised) with what it holds given back meanwhile (WhileBoxShown).
// On the windows' thread it runs at once. Once the program has ended it
// raises the end instead.
void onWindowThread(const std::function<void()>& work);

// Asks for a text: answers what was typed, or "" when cancelled. Asked on a
// long job's own thread, it is shown by the windows' thread as MsgBox is.
QString InputBox(const QString& prompt, const QString& title = QString(),
                 const QString& defaultText = QString());

// Common dialog flags used by the system.
constexpr int cdlOFNReadOnly = 0x1;
constexpr int cdlOFNOverwritePrompt = 0x2;
constexpr int cdlOFNHideReadOnly = 0x4;
constexpr int cdlOFNNoChangeDir = 0x8;
constexpr int cdlOFNPathMustExist = 0x800;
constexpr int cdlOFNFileMustExist = 0x1000;
constexpr int cdlCCRGBInit = 0x1;
// The error a cancelled dialog raises when CancelError is set.
constexpr int cdlCancel = 32755;

// Installs Qt's own Spanish texts (file dialogs, standard buttons) from the
// toolkit's translations folder (Debian's qt6-translations-l10n). Answers
// whether they were found; without them those texts stay in English.
bool loadSpanishTranslations();

// The host folder a file dialog opens in for an InitDir in drive form (empty:
// the current folder): that folder, or the user's home folder when it is
// missing, cannot be resolved or is the host's root.
QString dialogFolder(const QString& initDir);

// The common dialog control of a window: open, save and colour.
//
// Filter is "description|pattern|description|pattern..." ("Base de Datos |
// *.mdb"; blanks around a pattern do not count; several patterns are joined
// by ";"). InitDir and FileName are paths in drive form: FileName proposes the
// name (or a whole path) before the dialog and holds the chosen path after it,
// in drive form through the file layer; FileTitle is the chosen name alone.
// A cancelled dialog leaves FileName and Color unchanged and, with
// CancelError, raises 32755. A chosen file makes its folder the current folder
// unless cdlOFNNoChangeDir is set. The open dialog accepts a name that does not
// exist unless cdlOFNFileMustExist is set; the save dialog asks before
// overwriting only with cdlOFNOverwritePrompt.
class CommonDialog : public Component {
public:
  CommonDialog(Container* container, const QString& name = QString());

  QString DialogTitle;
  QString Filter;
  int FilterIndex = 1;
  QString InitDir;
  QString FileName;
  QString FileTitle;
  QString DefaultExt;
  int Flags = 0;
  bool CancelError = false;
  int Color = 0;

  void ShowOpen();
  void ShowSave();
  void ShowColor();

  // The (description, patterns) pairs of Filter, patterns split on ";".
  QList<QPair<QString, QStringList>> filters() const;

private:
  void showFile(bool save);
  void chosen(const QString& drivePath);
};

}  // namespace ui
