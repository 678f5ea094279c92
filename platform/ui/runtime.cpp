// The program's run state (loaded windows, the end), the calls from the event
// loop into handlers, and the conversions every control uses.
#include "platform/ui/impl.h"

#include "platform/base/cp1252.h"
#include "platform/base/errors.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/hooks.h"

#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QFontMetrics>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPalette>
#include <QScreen>
#include <QThread>
#include <QWidget>
#include <exception>
#include <new>

namespace ui::detail {

Runtime& runtime() {
  static Runtime r;
  return r;
}

void resetRuntime() { runtime().ended = false; }

void checkEnded() {
  if (runtime().ended) throw ProgramEnded{};
}

bool offWindowThread() {
  const QCoreApplication* app = QCoreApplication::instance();
  return app && QThread::currentThread() != app->thread();
}

namespace {
HandlerGuard& handlerGuard() {
  static HandlerGuard guard;
  return guard;
}

// The platform's own box for an error no handler trapped. During start-up
// the program cannot go on without what failed, and ends after the box;
// afterwards only the handler that raised it is abandoned (its unfinished
// work undone first, so the box holds no lock) and every window keeps what
// the user typed.
// A library's own text (a C++ exception's, in English) is no description a
// user reads: the box says it in the platform's Spanish words and adds the
// library's text below them, as the detail for whoever looks into it.
void unhandledError(int number, const QString& description, const std::function<void()>& undo,
                    const QString& detail = QString()) {
  if (undo) {
    try {
      undo();
    } catch (const base::RuntimeError&) {
      // Nothing more can be undone; the box below still says what failed.
    }
  }
  QString text = QStringLiteral("Se ha producido el error '%1' en tiempo de ejecución:\r\n\r\n%2").arg(number).arg(description);
  if (!detail.isEmpty()) text += QStringLiteral("\r\n\r\nDetalle: ") + detail;
  try {
    MsgBox(text, vbCritical);
  } catch (const ProgramEnded&) {
    return;
  }
  if (runtime().startingUp) endNow();
}
}  // namespace

void fromEventLoop(const std::function<void()>& handler) {
  if (runtime().ended || !handler) return;
  const std::function<void()> undo = handlerGuard() ? handlerGuard()() : std::function<void()>();
  try {
    handler();
  } catch (const ProgramEnded&) {
    // The end unwound the handler; nothing more runs.
  } catch (const base::RuntimeError& e) {
    unhandledError(e.number(), e.description(), undo);
  } catch (const std::bad_alloc& e) {
    unhandledError(7, base::errorDescription(7), undo, QString::fromLocal8Bit(e.what()));
  } catch (const std::exception& e) {
    unhandledError(51, base::errorDescription(51), undo, QString::fromLocal8Bit(e.what()));
  }
}

void endNow() {
  Runtime& rt = runtime();
  if (rt.ended) return;
  rt.ended = true;
  const QList<Form*> forms = rt.loaded;
  rt.loaded.clear();
  for (Form* f : forms) {
    for (Component* c : f->components())
      if (auto* t = dynamic_cast<Timer*>(c)) t->update();
    if (f->widget()) f->widget()->hide();  // also lets a waiting modal Show go
  }
  if (WindowHooks* h = windowHooks()) h->programEnded();
  else QCoreApplication::exit(0);
}

namespace {
QColor systemColour(int index) {
  const QPalette p = QApplication::palette();
  switch (index) {
    case 0x00: return p.color(QPalette::Button);
    case 0x01: return QColor(0, 128, 128);
    case 0x02: return p.color(QPalette::Highlight);
    case 0x03: return p.color(QPalette::Mid);
    case 0x04: return p.color(QPalette::Window);
    case 0x05: return p.color(QPalette::Base);
    case 0x06: return p.color(QPalette::Shadow);
    case 0x07: return p.color(QPalette::WindowText);
    case 0x08: return p.color(QPalette::Text);
    case 0x09: return p.color(QPalette::HighlightedText);
    case 0x0A: return p.color(QPalette::Button);
    case 0x0B: return p.color(QPalette::Button);
    case 0x0C: return p.color(QPalette::Dark);
    case 0x0D: return p.color(QPalette::Highlight);
    case 0x0E: return p.color(QPalette::HighlightedText);
    case 0x0F: return p.color(QPalette::Button);
    case 0x10: return p.color(QPalette::Dark);
    case 0x11: return p.color(QPalette::Disabled, QPalette::Text);
    case 0x12: return p.color(QPalette::ButtonText);
    case 0x13: return p.color(QPalette::Disabled, QPalette::WindowText);
    case 0x14: return p.color(QPalette::Light);
    case 0x15: return p.color(QPalette::Shadow);
    case 0x16: return p.color(QPalette::Midlight);
    case 0x17: return p.color(QPalette::ToolTipText);
    case 0x18: return p.color(QPalette::ToolTipBase);
    default: return p.color(QPalette::Button);
  }
}
}  // namespace

QColor toQColor(int colour) {
  const unsigned v = unsigned(colour);
  if (v & 0x80000000u) return systemColour(int(v & 0xFF));
  return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QFont toQFont(const Font& font) {
  QFont f;
  f.setFamilies({hostFontFamily(font.Name), QStringLiteral("DejaVu Sans")});
  // Points at 96 dpi whatever the screen, so texts keep their place in a twips layout.
  f.setPixelSize(qMax(1, qRound(font.Size * 96.0 / 72.0)));
  f.setBold(font.Bold);
  f.setItalic(font.Italic);
  f.setUnderline(font.Underline);
  f.setStrikeOut(font.Strikethrough);
  return f;
}

// Room a title bar takes besides its text: the window's icon, its buttons
// and margins (about four buttons of a common desktop theme).
constexpr int kTitleBarExtra = 140;

int titleBarPixels(const QString& caption) {
  // Title bars draw their text bold in the desktop's title font; Qt knows
  // that font where the desktop tells it, else the desktop's general font.
  QFont f = QFontDatabase::systemFont(QFontDatabase::TitleFont);
  f.setBold(true);
  return QFontMetrics(f).horizontalAdvance(caption) + kTitleBarExtra;
}

QString withoutMnemonic(const QString& caption) {
  QString out;
  out.reserve(caption.size());
  for (qsizetype i = 0; i < caption.size(); ++i) {
    if (caption[i] == QLatin1Char('&') && i + 1 < caption.size()) {
      ++i;  // "&&" keeps one "&", "&x" keeps the x
      out += caption[i];
    } else {
      out += caption[i];
    }
  }
  return out;
}

QString displayBreaks(const QString& text) {
  QString s = text;
  s.replace(QLatin1String("\r\n"), QLatin1String("\n"));
  s.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return s;
}

QString toCrLf(const QString& lfText) {
  QString s = lfText;
  s.replace(QLatin1Char('\n'), QLatin1String("\r\n"));
  return s;
}

QString toLf(const QString& anyBreaks) { return displayBreaks(anyBreaks); }

int lfToCrLfPos(const QString& lfText, int lfPos) {
  int breaks = 0;
  const int n = qMin<int>(lfPos, int(lfText.size()));
  for (int i = 0; i < n; ++i)
    if (lfText[i] == QLatin1Char('\n')) ++breaks;
  return lfPos + breaks;
}

int crLfToLfPos(const QString& lfText, int crLfPos) {
  int pos = 0;  // position in the CR LF text
  for (int i = 0; i < lfText.size(); ++i) {
    const int width = lfText[i] == QLatin1Char('\n') ? 2 : 1;
    if (pos + width > crLfPos) return i;  // inside or before this character
    pos += width;
  }
  return int(lfText.size());
}

// The code of every key that types a sign and has no code of its own ("&",
// "(", "%", "ñ", "€", ...): one code that no handler takes for a key that
// moves, ends or pages, so a sign typed is only ever a character.
constexpr int kSignKeyCode = 231;

int keyCodeOf(const QKeyEvent* e) {
  const int k = e->key();
  if (k >= Qt::Key_A && k <= Qt::Key_Z) return 'A' + (k - Qt::Key_A);
  if (k >= Qt::Key_0 && k <= Qt::Key_9) return '0' + (k - Qt::Key_0);
  if (k >= Qt::Key_F1 && k <= Qt::Key_F24) return vbKeyF1 + (k - Qt::Key_F1);
  switch (k) {
    case Qt::Key_Backspace: return vbKeyBack;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return vbKeyTab;
    case Qt::Key_Return:
    case Qt::Key_Enter: return vbKeyReturn;
    case Qt::Key_Shift: return vbKeyShift;
    case Qt::Key_Control: return vbKeyControl;
    case Qt::Key_Alt: return vbKeyMenu;
    case Qt::Key_Escape: return vbKeyEscape;
    case Qt::Key_Space: return vbKeySpace;
    case Qt::Key_PageUp: return vbKeyPageUp;
    case Qt::Key_PageDown: return vbKeyPageDown;
    case Qt::Key_End: return vbKeyEnd;
    case Qt::Key_Home: return vbKeyHome;
    case Qt::Key_Left: return vbKeyLeft;
    case Qt::Key_Up: return vbKeyUp;
    case Qt::Key_Right: return vbKeyRight;
    case Qt::Key_Down: return vbKeyDown;
    case Qt::Key_Insert: return vbKeyInsert;
    case Qt::Key_Delete: return vbKeyDelete;
    case Qt::Key_Comma: return 188;
    case Qt::Key_Period: return 190;
    case Qt::Key_Minus: return 189;
    case Qt::Key_Plus: return 187;
    default: break;
  }
  // Every other key that types something is a sign: its code comes from
  // the key, never from the character, whose code page value would be the
  // code of a key that moves ("&" 38 is Up, "(" 40 Down, "$" 36 Home).
  if (k != 0 && k != Qt::Key_unknown && k < Qt::Key_Escape) return kSignKeyCode;
  if (!e->text().isEmpty()) return kSignKeyCode;
  return 0;
}

int characterCodeOf(const QKeyEvent* e) {
  const QString text = e->text();
  if (text.isEmpty()) return 0;
  const QChar c = text.at(0);
  const ushort u = c.unicode();
  if (u == 8 || u == 13 || u == 27) return u;
  if (u < 32) return (e->modifiers() & Qt::ControlModifier) ? u : 0;
  if (u == 127) return 0;
  return quint8(base::cp1252Byte(c));
}

int shiftOf(Qt::KeyboardModifiers m) {
  int s = 0;
  if (m & Qt::ShiftModifier) s |= vbShiftMask;
  if (m & Qt::ControlModifier) s |= vbCtrlMask;
  if (m & Qt::AltModifier) s |= vbAltMask;
  return s;
}

int buttonOf(Qt::MouseButton b) {
  switch (b) {
    case Qt::LeftButton: return vbLeftButton;
    case Qt::RightButton: return vbRightButton;
    case Qt::MiddleButton: return vbMiddleButton;
    default: return 0;
  }
}

int buttonsOf(Qt::MouseButtons b) {
  int r = 0;
  if (b & Qt::LeftButton) r |= vbLeftButton;
  if (b & Qt::RightButton) r |= vbRightButton;
  if (b & Qt::MiddleButton) r |= vbMiddleButton;
  return r;
}

void applyPointer(QWidget* w, int pointer) {
  if (!w) return;
  Qt::CursorShape shape;
  switch (pointer) {
    case vbDefault: w->unsetCursor(); return;
    case vbArrow: shape = Qt::ArrowCursor; break;
    case vbCrosshair: shape = Qt::CrossCursor; break;
    case vbIbeam: shape = Qt::IBeamCursor; break;
    case vbSizePointer:
    case vbSizeAll: shape = Qt::SizeAllCursor; break;
    case vbSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case vbSizeNS: shape = Qt::SizeVerCursor; break;
    case vbSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case vbSizeWE: shape = Qt::SizeHorCursor; break;
    case vbUpArrow: shape = Qt::UpArrowCursor; break;
    case vbHourglass: shape = Qt::WaitCursor; break;
    case vbNoDrop: shape = Qt::ForbiddenCursor; break;
    case vbArrowHourglass: shape = Qt::BusyCursor; break;
    case vbArrowQuestion: shape = Qt::WhatsThisCursor; break;
    case vbCustom:
      if (w->property("velnarisMouseIcon").isValid()) {
        w->setCursor(w->property("velnarisMouseIcon").value<QCursor>());
        return;
      }
      shape = Qt::PointingHandCursor;
      break;
    default: shape = Qt::ArrowCursor; break;
  }
  w->setCursor(QCursor(shape));
}

void raiseUi(int number) { base::raise(number); }

}  // namespace ui::detail

namespace ui {

namespace {
WindowHooks* installedHooks = nullptr;
}

WindowHooks* windowHooks() { return installedHooks; }

void installWindowHooks(WindowHooks* hooks) {
  installedHooks = hooks;
  detail::resetRuntime();
}

int pixels(int twips) { return int(twips >= 0 ? (twips + 7) / 15 : -((-twips + 7) / 15)); }

int resolveColour(int colour) {
  const QColor c = detail::toQColor(colour);
  return RGB(c.red(), c.green(), c.blue());
}

QString hostFontFamily(const QString& name) {
  const QString n = name.trimmed().toLower();
  if (n == QLatin1String("ms sans serif") || n == QLatin1String("microsoft sans serif") ||
      n == QLatin1String("tahoma") || n == QLatin1String("arial") || n == QLatin1String("helvetica") ||
      n == QLatin1String("ms shell dlg") || n == QLatin1String("ms shell dlg 2"))
    return QStringLiteral("Liberation Sans");
  if (n == QLatin1String("verdana") || n == QLatin1String("segoe ui")) return QStringLiteral("DejaVu Sans");
  if (n == QLatin1String("times new roman") || n == QLatin1String("ms serif") || n == QLatin1String("times"))
    return QStringLiteral("Liberation Serif");
  if (n == QLatin1String("courier new") || n == QLatin1String("courier")) return QStringLiteral("Liberation Mono");
  return name;
}

bool programEnded() { return detail::runtime().ended; }

void endProgram() {
  detail::endNow();
  throw ProgramEnded{};
}

void doEvents() {
  detail::checkEnded();
  // A long job's own thread has no windows: the windows' thread takes its
  // turns beside it.
  if (detail::offWindowThread()) return;
  QCoreApplication::processEvents(QEventLoop::AllEvents);
  detail::checkEnded();
}

void waitEvents() {
  detail::checkEnded();
  QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
  detail::checkEnded();
}

QString typedCharacter() { return detail::runtime().typedCharacter; }

void setHandlerGuard(HandlerGuard guard) { detail::handlerGuard() = std::move(guard); }

int run(const std::function<void()>& start) {
  QApplication::setQuitOnLastWindowClosed(false);
  detail::runtime().startingUp = true;
  detail::fromEventLoop(start);
  detail::runtime().startingUp = false;
  if (detail::runtime().ended || detail::runtime().loaded.isEmpty()) return 0;
  return QApplication::exec();
}

namespace Screen {
int MousePointer() { return detail::runtime().screenPointer; }
void setMousePointer(int pointer) {
  auto& rt = detail::runtime();
  if (rt.screenPointer != vbDefault) QApplication::restoreOverrideCursor();
  rt.screenPointer = pointer;
  if (pointer != vbDefault) {
    QWidget probe;
    detail::applyPointer(&probe, pointer);
    QApplication::setOverrideCursor(probe.cursor());
  }
}
int Width() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? twips(s->geometry().width()) : 0;
}
int Height() {
  QScreen* s = QGuiApplication::primaryScreen();
  return s ? twips(s->geometry().height()) : 0;
}
int TwipsPerPixelX() { return TwipsPerPixel; }
int TwipsPerPixelY() { return TwipsPerPixel; }
}  // namespace Screen

}  // namespace ui
