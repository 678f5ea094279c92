// The standard controls: labels, text boxes, buttons, check boxes, option
// buttons, frames, pictures, shapes, lines, progress bars and timers.
//
// Events fired when code sets a value, exactly once each, as the original
// toolkit did (and never when the value was refused):
//
// | setting from code                        | event                       |
// |------------------------------------------|-----------------------------|
// | TextBox::setText to a different text     | Change                      |
// | TextBox::setSelText                      | Change (when text changes)  |
// | CheckBox::setValue to a different value  | Click                       |
// | OptionButton::setValue(true)             | Click, also when it was set |
// | CommandButton::setValue(true)            | Click                       |
// | Label::setCaption, everything else       | none                        |
//
// The user's actions fire the same events once: a click on a check box
// (unticked or grey becomes ticked, ticked becomes unticked) fires Click; a
// click on an option button that is not selected selects it and fires Click (a
// click on the selected one fires nothing); each edit of a text box fires Change.
#pragma once

#include "platform/ui/control.h"

#include <QString>
#include <functional>
#include <memory>

class QTimer;
class QLineEdit;
class QPlainTextEdit;

namespace ui {

class Picture;

// Alignment values of labels and text boxes.
constexpr int vbLeftJustify = 0;
constexpr int vbRightJustify = 1;
constexpr int vbCenter = 2;

// A text on the window. Its caption is plain text shown as it is, "&"
// included (a label takes no access key); carriage return, line feed and
// CR LF break the line. Click fires on a left click released over it, which makes a label
// with an underlined font and the vbCustom pointer a link.
class Label : public Control {
public:
  Label(Container* container, const QString& name = QString());
  const QString& Caption() const { return caption_; }
  void setCaption(const QString& caption);
  int Alignment() const { return alignment_; }
  void setAlignment(int alignment);
  // AutoSize: the label takes the size of its text (with WordWrap it keeps its
  // width and grows downwards).
  void setAutoSize(bool on);
  void setWordWrap(bool on);
  // 0 transparent, 1 opaque (default).
  void setBackStyle(int style);
  // 0 none (default), 1 fixed single.
  void setBorderStyle(int style);

  std::function<void()> Click;
  void mouseClicked() override;

private:
  void refresh();
  QString caption_;
  int alignment_ = vbLeftJustify;
  bool autoSize_ = false;
  bool wordWrap_ = false;
};

// A text box, single-line unless setMultiLine(true) is called at design time.
// Text reads and writes line breaks as CR LF, and SelStart/SelLength count in
// that text (a line break is two characters).
class TextBox : public Control {
public:
  TextBox(Container* container, const QString& name = QString());
  ~TextBox() override;
  QString Text() const;
  // Replaces the whole text; fires Change once when it differs. The caret goes
  // to the start, as after a new text.
  void setText(const QString& text);
  int SelStart() const;
  void setSelStart(int start);  // clamps to the text; empties the selection
  int SelLength() const;
  void setSelLength(int length);  // clamps to the text
  QString SelText() const;
  // Replaces the selection (or inserts at the caret); fires Change once when the text changes.
  void setSelText(const QString& text);
  bool Locked() const { return locked_; }
  void setLocked(bool locked);
  int MaxLength() const { return maxLength_; }
  void setMaxLength(int length);  // 0 = no limit; also cuts a text set from code
  void setPasswordChar(const QString& c);
  void setAlignment(int alignment);
  // Design time: swaps in a multi-line editor, keeping place, text and settings.
  void setMultiLine(bool on);
  bool MultiLine() const { return multi_ != nullptr; }
  // 0 none, 1 horizontal, 2 vertical, 3 both (multi-line boxes).
  void setScrollBars(int bars);
  // 0 none, 1 fixed single (default).
  void setBorderStyle(int style);

  std::function<void()> Change;
  std::function<void()> Click;
  void mouseClicked() override;
  QWidget* focusWidget() const override;

private:
  void create(bool multi);
  void fireChange();
  QLineEdit* line_ = nullptr;
  QPlainTextEdit* multi_ = nullptr;
  bool locked_ = false;
  int maxLength_ = 0;
  int scrollBars_ = 0;
  int alignment_ = vbLeftJustify;
  int border_ = 1;
  QString password_;
  int programmatic_ = 0;
};

// A push button (also the styled push buttons of the dialogs). Default: Enter
// on the window clicks it; Cancel: Esc clicks it.
class CommandButton : public Control {
public:
  CommandButton(Container* container, const QString& name = QString());
  QString Caption() const;
  void setCaption(const QString& caption);  // "&" marks the access key
  bool Default() const { return default_; }
  void setDefault(bool on);  // at most one per window: setting it clears the others
  bool Cancel() const { return cancel_; }
  void setCancel(bool on);   // likewise
  void setPicture(const Picture& picture);
  // Setting true fires Click (the button stays unpressed).
  void setValue(bool value);

  std::function<void()> Click;
  // For the layer: the button was pressed by mouse, Space, Enter or Esc.
  void press();

private:
  bool default_ = false;
  bool cancel_ = false;
};

constexpr int vbUnchecked = 0;
constexpr int vbChecked = 1;
constexpr int vbGrayed = 2;

class CheckBox : public Control {
public:
  CheckBox(Container* container, const QString& name = QString());
  QString Caption() const;
  void setCaption(const QString& caption);
  int Value() const { return value_; }
  // 0, 1 or 2; another value raises 380. Fires Click once when it changes.
  void setValue(int value);

  std::function<void()> Click;
  // For the layer: the user clicked the box.
  void userToggled();

private:
  void show();
  int value_ = vbUnchecked;
};

// One selected per container (window, frame or picture box): selecting one
// clears the others of the same container without firing their events.
class OptionButton : public Control {
public:
  OptionButton(Container* container, const QString& name = QString());
  QString Caption() const;
  void setCaption(const QString& caption);
  bool Value() const { return value_; }
  // true selects it and fires Click, also when it was selected already;
  // false clears it and fires nothing.
  void setValue(bool value);

  std::function<void()> Click;
  // For the layer: the user clicked it.
  void userClicked();

private:
  void select();
  bool value_ = false;
};

// A frame holding controls; their places are relative to the frame's corner.
// Its caption is shown as it is, "&" included, as a label's. BorderStyle 0
// draws neither the border nor the caption.
class Frame : public Control, public Container {
public:
  Frame(Container* container, const QString& name = QString());
  const QString& Caption() const { return caption_; }
  void setCaption(const QString& caption);
  int BorderStyle() const { return border_; }
  void setBorderStyle(int style);

  std::function<void()> Click;
  void mouseClicked() override;
  Form* containerForm() override { return form(); }
  QWidget* childArea() const override { return widget(); }

private:
  QString caption_;
  int border_ = 1;
};

// A picture without a background. Without Stretch the control takes the
// picture's size; with Stretch the picture fills the control.
class Image : public Control {
public:
  Image(Container* container, const QString& name = QString());
  ~Image() override;
  const Picture& picture() const;
  void setPicture(const Picture& picture);
  bool Stretch() const { return stretch_; }
  void setStretch(bool on);
  void setBorderStyle(int style);

  std::function<void()> Click;
  void mouseClicked() override;

private:
  std::unique_ptr<Picture> picture_;
  bool stretch_ = false;
};

// A picture with a background and a border that can hold controls. The
// picture is drawn at the top-left corner; AutoSize makes the box the
// picture's size.
class PictureBox : public Control, public Container {
public:
  PictureBox(Container* container, const QString& name = QString());
  ~PictureBox() override;
  const Picture& picture() const;
  void setPicture(const Picture& picture);
  void setAutoSize(bool on);
  void setBorderStyle(int style);  // 0 none, 1 fixed single (default)

  std::function<void()> Click;
  void mouseClicked() override;
  Form* containerForm() override { return form(); }
  QWidget* childArea() const override { return widget(); }

private:
  std::unique_ptr<Picture> picture_;
  bool autoSize_ = false;
};

// Shapes: 0 rectangle, 1 square, 2 oval, 3 circle, 4 rounded rectangle,
// 5 rounded square. Shapes and lines take no mouse input.
constexpr int vbShapeRectangle = 0;
constexpr int vbShapeSquare = 1;
constexpr int vbShapeOval = 2;
constexpr int vbShapeCircle = 3;
constexpr int vbShapeRoundedRectangle = 4;
constexpr int vbShapeRoundedSquare = 5;
// Fill styles: 0 solid, 1 transparent (default).
constexpr int vbFSSolid = 0;
constexpr int vbFSTransparent = 1;

class Shape : public Control {
public:
  Shape(Container* container, const QString& name = QString());
  int ShapeKind() const { return shape_; }
  void setShape(int shape);
  int BorderColor() const { return borderColor_; }
  void setBorderColor(int colour);
  // Pixels; the border is drawn inside the shape's place.
  int BorderWidth() const { return borderWidth_; }
  void setBorderWidth(int width);
  // 0 transparent, 1 solid (default).
  void setBorderStyle(int style);
  int FillColor() const { return fillColor_; }
  void setFillColor(int colour);
  int FillStyle() const { return fillStyle_; }
  void setFillStyle(int style);
  // 0 transparent (default), 1 opaque with BackColor.
  void setBackStyle(int style);

  // For the painting.
  struct Look {
    int shape, borderColor, borderWidth, borderStyle, fillColor, fillStyle, backStyle, backColor;
  };
  Look look() const;

private:
  void applyColours() override;
  int shape_ = vbShapeRectangle;
  int borderColor_ = vbWindowText;
  int borderWidth_ = 1;
  int borderStyle_ = 1;
  int fillColor_ = vbBlack;
  int fillStyle_ = vbFSTransparent;
  int backStyle_ = 0;
};

// Drawing modes of lines: 13 the pen's colour (default), 14 the pen merged
// with the inverse of what lies under it, 7 the pen exclusive-or'd with it.
constexpr int vbCopyPen = 13;
constexpr int vbMergePenNot = 14;
constexpr int vbXorPen = 7;

// A straight line from (X1, Y1) to (X2, Y2), in twips of its container. A line
// takes no mouse input: presses and moves over it reach its container (the
// window's Form_MouseDown/Move/Up), which is how a window drags a line as a
// splitter, moving its ends from its mouse handlers.
class Line : public Control {
public:
  Line(Container* container, const QString& name = QString());
  void setPoints(int x1, int y1, int x2, int y2);
  int X1() const { return x1_; }
  int Y1() const { return y1_; }
  int X2() const { return x2_; }
  int Y2() const { return y2_; }
  void setX1(int x) { setPoints(x, y1_, x2_, y2_); }
  void setY1(int y) { setPoints(x1_, y, x2_, y2_); }
  void setX2(int x) { setPoints(x1_, y1_, x, y2_); }
  void setY2(int y) { setPoints(x1_, y1_, x2_, y); }
  int DrawMode() const { return drawMode_; }
  void setDrawMode(int mode);  // 1 to 16; another value raises 380
  int BorderColor() const { return borderColor_; }
  void setBorderColor(int colour);
  int BorderWidth() const { return borderWidth_; }
  void setBorderWidth(int width);  // pixels

private:
  void place();
  void applyColours() override;
  int x1_ = 0, y1_ = 0, x2_ = 0, y2_ = 0;
  int borderColor_ = vbWindowText;
  int borderWidth_ = 1;
  int drawMode_ = vbCopyPen;
};

// A progress bar that shows a text over the bar (the status lines of long work).
// Values outside Min..Max are kept at the nearer bound.
class ProgressBar : public Control {
public:
  ProgressBar(Container* container, const QString& name = QString());
  double Value() const { return value_; }
  void setValue(double value);
  double Min() const { return min_; }
  void setMin(double min);
  double Max() const { return max_; }
  void setMax(double max);
  const QString& Text() const { return text_; }
  void setText(const QString& text);  // drawn centred over the bar; "" draws none
  bool ShowText() const { return showText_; }
  void setShowText(bool on);
  int BarColor() const { return barColor_; }
  void setBarColor(int colour);

  // For the painting.
  double fraction() const;

private:
  double value_ = 0, min_ = 0, max_ = 100;
  QString text_;
  bool showText_ = true;
  int barColor_ = vbHighlight;
};

// A timer: while its window is loaded, Enabled is true and Interval (ms) is
// above 0, Timer fires every Interval milliseconds. Enabling it, or changing
// the interval while it runs, starts a new full interval. A tick is skipped
// while the timer's own handler still runs (a handler that yields to the event
// loop is not entered again). Under the test driver timers never tick by
// themselves: the test fires them (Driver::fire, Driver::advance).
class Timer : public Component {
public:
  Timer(Container* container, const QString& name = QString());
  ~Timer() override;
  bool Enabled() const { return enabled_; }
  void setEnabled(bool enabled);
  int Interval() const { return interval_; }
  void setInterval(int ms);  // below 0 raises 380

  std::function<void()> TimerEvent;  // the "Timer" event

  // For the layer and the driver.
  bool running() const;   // enabled, interval > 0, window loaded, program running
  void update();          // re-reads running() after a change of window state
  void tick();            // runs the handler once (skipped while it runs)
  qint64 due = 0;         // the driver's virtual clock: next tick

private:
  bool enabled_ = true;
  int interval_ = 0;
  bool inHandler_ = false;
  QTimer* qtimer_ = nullptr;
};

}  // namespace ui
