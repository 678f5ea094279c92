// Message boxes, input boxes and the common dialogs.
#include "platform/ui/dialogs.h"

#include "platform/base/errors.h"
#include "platform/files/paths.h"
#include "platform/ui/hooks.h"
#include "platform/ui/form.h"
#include "platform/ui/impl.h"

#include <QApplication>
#include <QColorDialog>
#include <QCoreApplication>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>
#include <QSpacerItem>
#include <QPointer>
#include <exception>
#include <functional>

namespace ui {

QList<int> msgBoxAnswers(int style) {
  switch (style & 7) {
    case vbOKCancel: return {vbOK, vbCancel};
    case vbAbortRetryIgnore: return {vbAbort, vbRetry, vbIgnore};
    case vbYesNoCancel: return {vbYes, vbNo, vbCancel};
    case vbYesNo: return {vbYes, vbNo};
    case vbRetryCancel: return {vbRetry, vbCancel};
    default: return {vbOK};
  }
}

int msgBoxDefaultAnswer(int style) {
  const QList<int> answers = msgBoxAnswers(style);
  const int which = (style >> 8) & 3;
  return which < answers.size() ? answers[which] : answers.first();
}

int msgBoxEscapeAnswer(int style) {
  const QList<int> answers = msgBoxAnswers(style);
  if (answers.contains(vbCancel)) return vbCancel;
  if (answers == QList<int>{vbOK}) return vbOK;
  return 0;
}

namespace {

QString shownTitle(const QString& title) {
  return title.isEmpty() ? QCoreApplication::applicationName() : title;
}

QString buttonText(int answer) {
  switch (answer) {
    case vbOK: return QStringLiteral("Aceptar");
    case vbCancel: return QStringLiteral("Cancelar");
    case vbAbort: return QStringLiteral("Anular");
    case vbRetry: return QStringLiteral("Reintentar");
    case vbIgnore: return QStringLiteral("Omitir");
    case vbYes: return QStringLiteral("Sí");
    case vbNo: return QStringLiteral("No");
    default: return QString();
  }
}

// The window a box or dialog shows over: the one in front, never one already
// hidden (a window unloaded an instant before, which the desktop has not yet
// taken the focus from): deleted later, it would take the box with it.
QWidget* activeWindow() {
  for (QWidget* w : {QApplication::activeModalWidget(), QApplication::activeWindow()})
    if (w && w->isVisible()) return w;
  return nullptr;
}

// The innermost WhileBoxShown of the calling thread.
thread_local WhileBoxShown* t_whileBoxShown = nullptr;

}  // namespace

struct BoxWait {
  WhileBoxShown* w = t_whileBoxShown;
  BoxWait() {
    if (w && w->before_) w->before_();
  }
  ~BoxWait() {
    if (w && w->after_) w->after_();
  }
};

WhileBoxShown::WhileBoxShown(std::function<void()> before, std::function<void()> after)
    : outer_(t_whileBoxShown), before_(std::move(before)), after_(std::move(after)) {
  t_whileBoxShown = this;
}
WhileBoxShown::~WhileBoxShown() { t_whileBoxShown = outer_; }

namespace {

// A box asked for on a thread of a long job's own is shown by the windows'
// thread, as every window is; the asking thread waits for the answer (or for
// what ended the box there, raised here). The windows' thread must be taking
// its turns meanwhile, or, once the program has ended, delivering what is
// posted to the application (QCoreApplication::sendPostedEvents), where the
// box raises the end.
void runOnWindowThread(const std::function<void()>& ask) {
  const BoxWait wait;
  std::exception_ptr fault;
  QMetaObject::invokeMethod(
      qApp,
      [&] {
        try {
          ask();
        } catch (...) {
          fault = std::current_exception();
        }
      },
      Qt::BlockingQueuedConnection);
  if (fault) std::rethrow_exception(fault);
}

}  // namespace

void onWindowThread(const std::function<void()>& work) {
  detail::checkEnded();
  if (!detail::offWindowThread()) {
    work();
    return;
  }
  runOnWindowThread([&] {
    detail::checkEnded();
    work();
  });
}

int MsgBox(const QString& prompt, int style, const QString& title, const QString& helpFile, int context) {
  detail::checkEnded();
  if (detail::offWindowThread()) {
    int answer = 0;
    runOnWindowThread([&] { answer = MsgBox(prompt, style, title, helpFile, context); });
    return answer;
  }
  if (WindowHooks* d = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::MsgBox;
    s.prompt = prompt;
    s.style = style;
    s.title = shownTitle(title);
    s.helpFile = helpFile;
    s.context = context;
    return d->showMsgBox(s);
  }
  // Over the window it was asked from, but never taken along by it: a
  // window hidden or unloaded behind the box leaves it where it is, and one
  // deleted (its children with it) ends the box as Esc would, never the
  // program.
  QPointer<QMessageBox> caja = new QMessageBox(activeWindow());
  QMessageBox& box = *caja;
  box.setWindowTitle(shownTitle(title));
  box.setTextFormat(Qt::PlainText);
  box.setText(detail::displayBreaks(prompt));
  switch (style & 0x70) {
    case vbCritical: box.setIcon(QMessageBox::Critical); break;
    case vbQuestion: box.setIcon(QMessageBox::Question); break;
    case vbExclamation: box.setIcon(QMessageBox::Warning); break;
    case vbInformation: box.setIcon(QMessageBox::Information); break;
    default: box.setIcon(QMessageBox::NoIcon); break;
  }
  box.setWindowModality(Qt::ApplicationModal);
  QList<QPair<QPushButton*, int>> buttons;
  for (int answer : msgBoxAnswers(style)) {
    QPushButton* b = box.addButton(buttonText(answer), answer == vbCancel || answer == vbNo ? QMessageBox::RejectRole
                                                                                           : QMessageBox::AcceptRole);
    buttons.append({b, answer});
    if (answer == msgBoxDefaultAnswer(style)) box.setDefaultButton(b);
    if (answer == msgBoxEscapeAnswer(style)) box.setEscapeButton(b);
  }
  if (style & vbMsgBoxHelpButton) box.addButton(QStringLiteral("Ayuda"), QMessageBox::HelpRole);
  // The desktop cuts a title wider than its box ("Vel…ris"): the box is made
  // wide enough for the title and the title bar's own buttons.
  if (auto* grid = qobject_cast<QGridLayout*>(box.layout())) {
    const int ancho = detail::titleBarPixels(box.windowTitle());
    grid->addItem(new QSpacerItem(ancho, 0, QSizePolicy::Minimum, QSizePolicy::Fixed), grid->rowCount(), 0, 1,
                  grid->columnCount());
  }
  // The end of the program (its last window unloaded) ends every event loop,
  // the box's own among them, and any box asked for after it would go as
  // soon as it came: a box still unanswered when its loop ends takes the
  // events itself until the user answers it.
  box.exec();
  while (caja && caja->isVisible())
    QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  QAbstractButton* pulsado = caja ? caja->clickedButton() : nullptr;
  delete caja.data();
  detail::checkEnded();
  for (const auto& [b, answer] : buttons)
    if (pulsado && pulsado == b) return answer;
  return msgBoxEscapeAnswer(style) ? msgBoxEscapeAnswer(style) : msgBoxDefaultAnswer(style);
}

QString InputBox(const QString& prompt, const QString& title, const QString& defaultText) {
  detail::checkEnded();
  if (detail::offWindowThread()) {
    QString answer;
    runOnWindowThread([&] { answer = InputBox(prompt, title, defaultText); });
    return answer;
  }
  if (WindowHooks* d = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::InputBox;
    s.prompt = prompt;
    s.title = shownTitle(title);
    s.text = defaultText;
    QString text;
    return d->showInput(s, text) ? text : QString();
  }
  QInputDialog dialog(activeWindow());
  dialog.setWindowTitle(shownTitle(title));
  dialog.setLabelText(detail::displayBreaks(prompt));
  dialog.setTextValue(defaultText);
  dialog.setOkButtonText(QStringLiteral("Aceptar"));
  dialog.setCancelButtonText(QStringLiteral("Cancelar"));
  const bool ok = dialog.exec() == QDialog::Accepted;
  detail::checkEnded();
  return ok ? dialog.textValue() : QString();
}

CommonDialog::CommonDialog(Container* container, const QString& name) : Component(container, name) {}

QList<QPair<QString, QStringList>> CommonDialog::filters() const {
  QList<QPair<QString, QStringList>> out;
  const QStringList parts = Filter.split(QLatin1Char('|'));
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(QLatin1Char(';')))
      if (!p.trimmed().isEmpty()) patterns.append(p.trimmed());
    out.append({parts[i].trimmed(), patterns});
  }
  return out;
}

void CommonDialog::chosen(const QString& drivePath) {
  FileName = drivePath;
  FileTitle = files::fileNameOf(drivePath);
  if (!(Flags & cdlOFNNoChangeDir)) {
    // The dialog leaves its folder as the current folder, as the original did.
    base::ErrorTrap trap;
    trap.run([&] { files::setCurrentFolder(files::folderOf(drivePath)); });
  }
}

namespace {

// The file dialogs' type column names folders and drives through texts that
// Qt's Spanish catalogue lacks; without these they read "Folder", "Drive".
class TextosQueFaltan : public QTranslator {
public:
  using QTranslator::QTranslator;
  bool isEmpty() const override { return false; }
  QString translate(const char* context, const char* source, const char*, int) const override {
    if (qstrcmp(context, "QAbstractFileIconProvider") != 0) return QString();
    if (qstrcmp(source, "Folder") == 0) return QStringLiteral("Carpeta");
    if (qstrcmp(source, "Drive") == 0) return QStringLiteral("Unidad");
    if (qstrcmp(source, "Unknown") == 0) return QStringLiteral("Desconocido");
    return QString();
  }
};

}  // namespace

bool loadSpanishTranslations() {
  QCoreApplication::installTranslator(new TextosQueFaltan(QCoreApplication::instance()));
  auto* translator = new QTranslator(QCoreApplication::instance());
  if (!translator->load(QLocale(QLocale::Spanish, QLocale::Spain), QStringLiteral("qtbase"), QStringLiteral("_"),
                        QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
    delete translator;
    return false;
  }
  QCoreApplication::installTranslator(translator);
  return true;
}

QString dialogFolder(const QString& initDir) {
  base::ErrorTrap trap;
  QString folder;
  trap.run([&] { folder = files::toHost(initDir.isEmpty() ? files::currentFolder() : initDir); });
  const QFileInfo info(folder);
  if (folder.isEmpty() || !info.isDir() || info.canonicalFilePath() == QLatin1String("/")) return QDir::homePath();
  return info.absoluteFilePath();
}

void CommonDialog::showFile(bool save) {
  detail::checkEnded();
  if (WindowHooks* d = windowHooks()) {
    Shown s;
    s.kind = save ? Shown::Kind::SaveFile : Shown::Kind::OpenFile;
    s.prompt = DialogTitle;
    s.title = DialogTitle;
    s.style = Flags;
    s.filter = Filter;
    s.initDir = InitDir;
    s.text = FileName;
    s.source = path();
    QString chosenPath;
    if (d->showFileDialog(s, chosenPath)) chosen(chosenPath);
    else if (CancelError) base::raise(cdlCancel);
    return;
  }
  QFileDialog dialog(activeWindow());
  dialog.setWindowTitle(DialogTitle.isEmpty() ? (save ? QStringLiteral("Guardar como") : QStringLiteral("Abrir"))
                                              : DialogTitle);
  dialog.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
  dialog.setFileMode(!save && (Flags & cdlOFNFileMustExist) ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
  dialog.setOption(QFileDialog::DontConfirmOverwrite, !(Flags & cdlOFNOverwritePrompt));
  dialog.setOption(QFileDialog::HideNameFilterDetails, true);
  QStringList nameFilters;
  for (const auto& [text, patterns] : filters()) nameFilters.append(text + QStringLiteral(" (") + patterns.join(' ') + ')');
  if (!nameFilters.isEmpty()) {
    dialog.setNameFilters(nameFilters);
    dialog.selectNameFilter(nameFilters.value(FilterIndex - 1, nameFilters.first()));
  }
  if (!DefaultExt.isEmpty()) dialog.setDefaultSuffix(DefaultExt);
  base::ErrorTrap trap;
  dialog.setDirectory(dialogFolder(InitDir));
  if (!FileName.isEmpty()) {
    QString proposed = FileName;
    trap.run([&] { proposed = files::fileNameOf(FileName).size() == FileName.size() ? FileName : files::toHost(FileName); });
    dialog.selectFile(proposed);
  }
  const bool ok = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
  detail::checkEnded();
  if (ok) {
    chosen(files::toDrivePath(dialog.selectedFiles().first()));
    return;
  }
  if (CancelError) base::raise(cdlCancel);
}

void CommonDialog::ShowOpen() { showFile(false); }
void CommonDialog::ShowSave() { showFile(true); }

void CommonDialog::ShowColor() {
  detail::checkEnded();
  if (WindowHooks* d = windowHooks()) {
    Shown s;
    s.kind = Shown::Kind::Color;
    s.prompt = DialogTitle;
    s.title = DialogTitle;
    s.style = Flags;
    s.source = path();
    int colour = Color;
    if (d->showColorDialog(s, colour)) Color = colour;
    else if (CancelError) base::raise(cdlCancel);
    return;
  }
  const QColor initial = detail::toQColor(Color);
  const QColor c = QColorDialog::getColor(initial, activeWindow(), DialogTitle);
  detail::checkEnded();
  if (c.isValid()) {
    Color = RGB(c.red(), c.green(), c.blue());
    return;
  }
  if (CancelError) base::raise(cdlCancel);
}

}  // namespace ui
