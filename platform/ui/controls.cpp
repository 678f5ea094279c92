// The standard controls.
#include "platform/ui/controls.h"

#include "platform/base/errors.h"
#include "platform/ui/hooks.h"
#include "platform/ui/form.h"
#include "platform/ui/impl.h"
#include "platform/ui/picture.h"

#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QResizeEvent>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTimer>

namespace ui {

namespace {

// Labels, frames, images and picture boxes set this before attach(); their widgets have no click
// signal of their own, so their Click comes through mouseClicked().
void markMouseControl(QWidget* w) { w->setProperty("velnarisMouseControl", true); }

// A widget painted by its control.
template <class C>
class Painted : public QWidget {
public:
  // Only stores the pointers, so a control can pass itself in from its own constructor. The widget
  // does not own the control.
  Painted(C* control, void (*paint)(C*, QWidget*, QPainter&), QWidget* parent)
      : QWidget(parent), control_(control), paint_(paint) {}

protected:
  // The paint function reads the control's fields at each paint, so setters only store a value and
  // call update().
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    paint_(control_, this, p);
  }

private:
  C* control_;
  void (*paint_)(C*, QWidget*, QPainter&);
};

}  // namespace

// ---- Label

Label::Label(Container* container, const QString& name) : Control(container, name) {
  auto* l = new QLabel(parentArea());
  // Without this QLabel guesses the format, and a caption that looks like HTML would be rendered
  // as rich text instead of shown as stored.
  l->setTextFormat(Qt::PlainText);
  l->setWordWrap(true);  // a label breaks its text at its width, as the original did
  l->setAlignment(Qt::AlignLeft | Qt::AlignTop);
  markMouseControl(l);
  attach(l);
}

// Pushes the caption to the widget and, with AutoSize on, refits the size. The setters for
// caption, AutoSize and WordWrap all end here, so the order in which they are called does not
// matter.
void Label::refresh() {
  auto* l = static_cast<QLabel*>(widget());
  l->setText(detail::displayBreaks(caption_));
  if (autoSize_) {
    // With WordWrap the width stays and only the height follows the text; without it both follow
    // the text.
    if (wordWrap_) l->resize(l->width(), l->heightForWidth(l->width()));
    else {
      // With wrapping on, the size hint is that of a wrapped text. Wrapping is off only while
      // measuring, so each line of the caption gets its full width, and is then restored.
      l->setWordWrap(false);
      l->adjustSize();
      l->setWordWrap(true);
    }
  }
}

void Label::setCaption(const QString& caption) {
  caption_ = caption;
  refresh();
}

void Label::setAlignment(int alignment) {
  alignment_ = alignment;
  Qt::Alignment h = alignment == vbRightJustify ? Qt::AlignRight : alignment == vbCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  static_cast<QLabel*>(widget())->setAlignment(h | Qt::AlignTop);
}

void Label::setAutoSize(bool on) {
  autoSize_ = on;
  refresh();
}

void Label::setWordWrap(bool on) {
  wordWrap_ = on;
  refresh();
}

void Label::setBackStyle(int style) { widget()->setAutoFillBackground(style != 0); }

void Label::setBorderStyle(int style) {
  auto* l = static_cast<QLabel*>(widget());
  l->setFrameStyle(style ? QFrame::Box | QFrame::Plain : QFrame::NoFrame);
}

void Label::mouseClicked() {
  if (Click) Click();
}

// ---- TextBox

TextBox::TextBox(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  create(false);
}

TextBox::~TextBox() = default;

// Makes the editor, or swaps one kind for the other, as single-line and multi-line text need
// different Qt widgets. Exactly one of line_ and multi_ is set afterwards, and the other methods
// branch on that. The swap destroys the old widget, so a pointer taken from widget() earlier is no
// longer valid.
void TextBox::create(bool multi) {
  QWidget* old = widget();
  QRect geometry = old ? old->geometry() : QRect(0, 0, 100, 21);
  // Text() reads through line_ or multi_, so the old state has to be collected before either
  // pointer changes and before the old widget is deleted.
  const QString text = old ? Text() : QString();
  const bool visible = old ? Visible() : true;
  const bool enabled = old ? Enabled() : true;
  if (multi) {
    auto* e = new QPlainTextEdit(parentArea());
    e->setTabChangesFocus(true);
    // The text goes in before textChanged is connected, so neither construction nor a swap raises
    // Change.
    e->setPlainText(detail::toLf(text));
    e->setReadOnly(locked_);
    multi_ = e;
    line_ = nullptr;
    delete old;
    attach(e);
    // A scroll area receives mouse input on its viewport rather than on itself, so the viewport
    // has to be watched as well.
    watch(e->viewport());
    QObject::connect(e, &QPlainTextEdit::textChanged, e, [this] {
      // programmatic_ is above zero while setText() or setSelText() edits the widget. Those
      // methods compare the text themselves and fire Change at most once, so the signal is ignored
      // meanwhile.
      if (programmatic_ == 0) detail::fromEventLoop([this] { fireChange(); });
    });
  } else {
    auto* e = new QLineEdit(parentArea());
    e->setText(text);
    e->setReadOnly(locked_);
    e->setFrame(border_ != 0);
    line_ = e;
    multi_ = nullptr;
    delete old;
    attach(e);
    QObject::connect(e, &QLineEdit::textChanged, e, [this] {
      if (programmatic_ == 0) detail::fromEventLoop([this] { fireChange(); });
    });
  }
  widget()->setGeometry(geometry);
  widget()->setVisible(visible);
  widget()->setEnabled(enabled);
  // A fresh widget has the desktop's palette; it is recoloured only if code has set a colour
  // before.
  if (backColourSet() || foreColourSet()) applyColours();
}

QWidget* TextBox::focusWidget() const { return widget(); }

void TextBox::fireChange() {
  if (Change) Change();
}

// Line breaks leave here as CR LF while the multi-line editor holds LF. SelStart and SelLength
// count in this CR LF text, which is what lets SelText cut straight from it.
QString TextBox::Text() const {
  if (line_) return line_->text();
  return detail::toCrLf(multi_->toPlainText());
}

// Change fires only if the text really differs afterwards. With a maximum length of 3 and "abc" in
// a single-line box, setting "abcd" is cut back to "abc", so before and after are equal and
// nothing fires.
void TextBox::setText(const QString& text) {
  const QString before = Text();
  ++programmatic_;
  if (line_) {
    line_->setText(text);
    line_->setCursorPosition(0);
  } else {
    multi_->setPlainText(detail::toLf(text));
  }
  // Lowered before Change runs, so that edits made while the handler is active are reported again.
  --programmatic_;
  if (Text() != before) fireChange();
}

int TextBox::SelStart() const {
  // QLineEdit gives -1 as the selection start when nothing is selected, so the cursor position
  // stands in for it.
  if (line_) return line_->hasSelectedText() ? line_->selectionStart() : line_->cursorPosition();
  const QTextCursor c = multi_->textCursor();
  return detail::lfToCrLfPos(multi_->toPlainText(), c.selectionStart());
}

int TextBox::SelLength() const {
  if (line_) return int(line_->selectedText().size());
  const QTextCursor c = multi_->textCursor();
  const QString t = multi_->toPlainText();
  // Both ends are converted before subtracting, because a line break inside the selection counts
  // as two characters here and as one in the editor.
  return detail::lfToCrLfPos(t, c.selectionEnd()) - detail::lfToCrLfPos(t, c.selectionStart());
}

QString TextBox::SelText() const { return Text().mid(SelStart(), SelLength()); }

// Moving the cursor drops the selection, so callers set SelStart first and SelLength after it.
void TextBox::setSelStart(int start) {
  if (line_) {
    line_->setCursorPosition(qBound(0, start, int(line_->text().size())));
    return;
  }
  QTextCursor c = multi_->textCursor();
  c.setPosition(detail::crLfToLfPos(multi_->toPlainText(), qMax(0, start)));
  multi_->setTextCursor(c);
}

void TextBox::setSelLength(int length) {
  const int start = SelStart();
  if (line_) {
    // The length is cut to what follows the start: with 10 characters, start 7 and length 5, three
    // are selected. A negative length selects nothing.
    line_->setSelection(start, qBound(0, length, int(line_->text().size()) - start));
    return;
  }
  const QString t = multi_->toPlainText();
  QTextCursor c = multi_->textCursor();
  // The first setPosition places the anchor, the second drags the cursor away from it with
  // KeepAnchor. Swapping them or dropping the flag would lose the selection.
  c.setPosition(detail::crLfToLfPos(t, start));
  c.setPosition(detail::crLfToLfPos(t, start + qMax(0, length)), QTextCursor::KeepAnchor);
  multi_->setTextCursor(c);
}

// Replaces the selected text, or inserts at the cursor when nothing is selected. The signal is
// muted and the text compared as in setText().
void TextBox::setSelText(const QString& text) {
  const QString before = Text();
  ++programmatic_;
  if (line_) line_->insert(text);
  else multi_->textCursor().insertText(detail::toLf(text));
  --programmatic_;
  if (Text() != before) fireChange();
}

void TextBox::setLocked(bool locked) {
  locked_ = locked;
  if (line_) line_->setReadOnly(locked);
  else multi_->setReadOnly(locked);
}

void TextBox::setMaxLength(int length) {
  maxLength_ = length;
  // Zero or a negative length means no limit of the program's own, which puts back QLineEdit's
  // default of 32767.
  if (line_) line_->setMaxLength(length > 0 ? length : 32767);
}

void TextBox::setPasswordChar(const QString& c) {
  password_ = c;
  // Any non-empty value turns masking on; the mask character drawn is the style's, not c. Text()
  // still returns the real text.
  if (line_) line_->setEchoMode(c.isEmpty() ? QLineEdit::Normal : QLineEdit::Password);
}

void TextBox::setAlignment(int alignment) {
  alignment_ = alignment;
  Qt::Alignment a = alignment == vbRightJustify ? Qt::AlignRight : alignment == vbCenter ? Qt::AlignHCenter : Qt::AlignLeft;
  if (line_) line_->setAlignment(a | Qt::AlignVCenter);
}

void TextBox::setMultiLine(bool on) {
  if (on == MultiLine()) return;
  create(on);
  // The new editor starts with Qt's own scroll bar and wrapping settings, so the stored ones are
  // applied again. For a single-line editor the call only stores the value.
  setScrollBars(scrollBars_);
}

// bars is a bit mask: 1 horizontal, 2 vertical, 3 both. The value is stored even for a single-line
// box, so that a later setMultiLine(true) can apply it.
void TextBox::setScrollBars(int bars) {
  scrollBars_ = bars;
  if (!multi_) return;
  multi_->setHorizontalScrollBarPolicy(bars & 1 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  multi_->setVerticalScrollBarPolicy(bars & 2 ? Qt::ScrollBarAlwaysOn : Qt::ScrollBarAlwaysOff);
  // A horizontal bar means long lines run on and are scrolled to; without it they wrap at the
  // editor's width.
  multi_->setLineWrapMode(bars & 1 ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void TextBox::setBorderStyle(int style) {
  border_ = style;
  if (line_) line_->setFrame(style != 0);
  else multi_->setFrameStyle(style ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void TextBox::mouseClicked() {
  if (Click) Click();
}

// ---- CommandButton

CommandButton::CommandButton(Container* container, const QString& name) : Control(container, name) {
  auto* b = new QPushButton(parentArea());
  // In a dialog Qt would otherwise let a focused button become the default by itself; here the
  // default is the one marked by setDefault().
  b->setAutoDefault(false);
  attach(b);
  QObject::connect(b, &QPushButton::clicked, b, [this] { detail::fromEventLoop([this] { press(); }); });
}

QString CommandButton::Caption() const { return static_cast<QPushButton*>(widget())->text(); }
void CommandButton::setCaption(const QString& caption) { static_cast<QPushButton*>(widget())->setText(caption); }

// Keeps at most one default button per window: turning one on clears the flag of the window's
// other command buttons. Turning it off touches only this button and leaves the window without a
// default if this was it.
void CommandButton::setDefault(bool on) {
  if (on && form())
    for (Component* c : form()->components())
      if (auto* b = dynamic_cast<CommandButton*>(c); b && b != this) b->default_ = false;
  default_ = on;
}

void CommandButton::setCancel(bool on) {
  if (on && form())
    for (Component* c : form()->components())
      if (auto* b = dynamic_cast<CommandButton*>(c); b && b != this) b->cancel_ = false;
  cancel_ = on;
}

void CommandButton::setPicture(const Picture& picture) {
  auto* b = static_cast<QPushButton*>(widget());
  b->setIcon(QIcon(picture.pixmap()));
  // The icon size defaults to a small size set by the style, to which a larger picture would be
  // shrunk.
  b->setIconSize(QSize(picture.widthPixels(), picture.heightPixels()));
}

// Assigning true acts as a click and runs Click before returning; false does nothing, as a push
// button keeps no state.
void CommandButton::setValue(bool value) {
  if (value) press();
}

void CommandButton::press() {
  if (Click) Click();
}

// ---- CheckBox and OptionButton

namespace {
// A check box or option button whose caption is wider than its text area
// breaks between words onto further lines when the control is tall enough
// for them, as the original toolkit's buttons do; what still does not fit
// stays cut. The widget's text is the shown form; the caption is kept whole.
template <class Base, QStyle::SubElement Contents>
class WrappingButton : public Base {
public:
  explicit WrappingButton(QWidget* parent) : Base(parent) {}
  const QString& caption() const { return caption_; }
  void setCaption(const QString& caption) {
    caption_ = caption;
    rewrap();
  }

protected:
  // Both the text width and the number of lines that fit depend on the size, so the breaks are
  // worked out again.
  void resizeEvent(QResizeEvent* e) override {
    Base::resizeEvent(e);
    rewrap();
  }
  void changeEvent(QEvent* e) override {
    Base::changeEvent(e);
    if (e->type() == QEvent::FontChange || e->type() == QEvent::StyleChange) rewrap();
  }

private:
  // Starts from the whole caption each time, so breaks disappear again when the control grows. The
  // text is set only when it differs, which spares needless layout and repainting.
  void rewrap() {
    const QString shown = wrapped();
    if (shown != Base::text()) Base::setText(shown);
  }
  QString wrapped() {
    const QFontMetrics fm(Base::font());
    // Whole lines that fit in the height: 40 pixels with a line spacing of 13 give 3. Below 2
    // there is no room to break, and the caption stays on one line.
    const int lines = fm.lineSpacing() > 0 ? Base::height() / fm.lineSpacing() : 1;
    if (lines < 2) return caption_;
    QStyleOptionButton option;
    Base::initStyleOption(&option);
    // The style says how much width is left for text beside the box or circle.
    const int width = Base::style()->subElementRect(Contents, &option, this).width();
    // The access-key mark takes no room on screen, so it is left out of the measurement.
    const auto fits = [&](const QString& t) { return fm.horizontalAdvance(detail::withoutMnemonic(t)) <= width; };
    if (width <= 0 || fits(caption_)) return caption_;
    QStringList out;
    QString line;
    for (const QString& word : caption_.split(QLatin1Char(' '))) {
      const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
      // A word too wide by itself still starts its line, and the last line takes all remaining
      // words even if they overflow. With 2 lines and room for one word each, "a b c" becomes "a"
      // and "b c".
      if (line.isEmpty() || fits(longer) || out.size() + 1 >= lines) line = longer;
      else {
        out << line;
        line = word;
      }
    }
    out << line;
    return out.join(QLatin1Char('\n'));
  }

  QString caption_;
};

class CheckWidget : public WrappingButton<QCheckBox, QStyle::SE_CheckBoxContents> {
public:
  using WrappingButton::WrappingButton;

protected:
  // The whole control takes the click, caption or not.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
  // A click ticks an unticked or grey box and clears a ticked one.
  void nextCheckState() override { setCheckState(checkState() == Qt::Checked ? Qt::Unchecked : Qt::Checked); }
};
}  // namespace

CheckBox::CheckBox(Container* container, const QString& name) : Control(container, name) {
  auto* c = new CheckWidget(parentArea());
  // Grey can be shown but is reached only through setValue(), since nextCheckState() moves a click
  // between ticked and clear.
  c->setTristate(true);
  attach(c);
  // clicked is not emitted by setCheckState(), so a value set by code does not come back through
  // userToggled() and fire Click twice.
  QObject::connect(c, &QCheckBox::clicked, c, [this] { detail::fromEventLoop([this] { userToggled(); }); });
}

QString CheckBox::Caption() const { return static_cast<CheckWidget*>(widget())->caption(); }
void CheckBox::setCaption(const QString& caption) { static_cast<CheckWidget*>(widget())->setCaption(caption); }

void CheckBox::show() {
  auto* c = static_cast<QCheckBox*>(widget());
  c->setCheckState(value_ == vbChecked ? Qt::Checked : value_ == vbGrayed ? Qt::PartiallyChecked : Qt::Unchecked);
}

// Raises 380 outside 0 to 2. A real change fires Click, just as a user's click does; setting the
// current value does not, which also ends the recursion if a Click handler sets the same value
// again.
void CheckBox::setValue(int value) {
  if (value < 0 || value > 2) base::raise(380);
  if (value == value_) return;
  value_ = value;
  show();
  if (Click) Click();
}

// Here the widget has already changed and value_ follows it, the reverse of setValue().
void CheckBox::userToggled() {
  auto* c = static_cast<QCheckBox*>(widget());
  const int now = c->checkState() == Qt::Checked ? vbChecked : c->checkState() == Qt::PartiallyChecked ? vbGrayed : vbUnchecked;
  if (now == value_) return;
  value_ = now;
  if (Click) Click();
}

// ---- OptionButton

namespace {
class OptionWidget : public WrappingButton<QRadioButton, QStyle::SE_RadioButtonContents> {
public:
  using WrappingButton::WrappingButton;

protected:
  // As with the check box, a click anywhere on the control counts, not only on the circle and
  // caption.
  bool hitButton(const QPoint& pos) const override { return rect().contains(pos); }
};
}  // namespace

OptionButton::OptionButton(Container* container, const QString& name) : Control(container, name) {
  auto* r = new OptionWidget(parentArea());
  r->setAutoExclusive(false);  // the group is kept here, per container
  attach(r);
  QObject::connect(r, &QRadioButton::clicked, r, [this] { detail::fromEventLoop([this] { userClicked(); }); });
}

QString OptionButton::Caption() const { return static_cast<OptionWidget*>(widget())->caption(); }
void OptionButton::setCaption(const QString& caption) { static_cast<OptionWidget*>(widget())->setCaption(caption); }

// Selects this button and clears the selected ones in the same container, so buttons in two frames
// of one window form separate groups. The cleared buttons get no Click, because setChecked() does
// not emit clicked.
void OptionButton::select() {
  if (form())
    for (Component* c : form()->components()) {
      auto* o = dynamic_cast<OptionButton*>(c);
      if (o && o != this && o->container() == container() && o->value_) {
        o->value_ = false;
        static_cast<QRadioButton*>(o->widget())->setChecked(false);
      }
    }
  value_ = true;
  static_cast<QRadioButton*>(widget())->setChecked(true);
}

// Setting true fires Click even when the button is already selected, unlike a check box. Setting
// false fires nothing and may leave the group with no selection.
void OptionButton::setValue(bool value) {
  if (value) {
    select();
    if (Click) Click();
  } else {
    value_ = false;
    static_cast<QRadioButton*>(widget())->setChecked(false);
  }
}

// With Qt's own exclusion off, a click on a selected button has already unchecked the widget by
// now. So value_, not the widget, tells whether it was selected, and a repeated click fires no
// Click.
void OptionButton::userClicked() {
  if (value_) {
    static_cast<QRadioButton*>(widget())->setChecked(true);  // a click cannot clear it
    return;
  }
  select();
  if (Click) Click();
}

// ---- Frame

namespace {
void paintFrame(Frame* f, QWidget* w, QPainter& p) {
  // Without a border the caption is not drawn either.
  if (f->BorderStyle() == 0) return;
  const QFontMetrics fm(w->font());
  // The top edge runs through the middle of the caption's height: with a 14-pixel font height it
  // lies at y = 7.
  const int top = fm.height() / 2;
  const QRect r = w->rect().adjusted(0, top, -1, -1);
  p.setPen(w->palette().color(QPalette::Mid));
  // Two outlines one pixel apart give an etched line. In a 100 by 50 widget with top at 7, the
  // darker one covers x 0 to 98 and y 7 to 48, the lighter one x 1 to 99 and y 8 to 49, so both
  // stay inside. drawRect() paints one pixel more than the rectangle's width and height.
  p.drawRect(r.adjusted(0, 0, -1, -1));
  p.setPen(w->palette().color(QPalette::Light));
  p.drawRect(r.adjusted(1, 1, 0, 0));
  const QString& caption = f->Caption();
  if (!caption.isEmpty()) {
    const QRect textRect(8, 0, fm.horizontalAdvance(caption) + 4, fm.height());
    // Erases the border behind the caption. The text is then drawn without a mnemonic flag, so "&"
    // appears as it is.
    p.fillRect(textRect, w->palette().color(QPalette::Window));
    p.setPen(w->palette().color(QPalette::WindowText));
    p.drawText(textRect, Qt::AlignCenter, caption);
  }
}
}  // namespace

Frame::Frame(Container* container, const QString& name) : Control(container, name) {
  auto* w = new Painted<Frame>(this, paintFrame, parentArea());
  markMouseControl(w);
  attach(w);
}

void Frame::setCaption(const QString& caption) {
  caption_ = caption;
  widget()->update();
}

void Frame::setBorderStyle(int style) {
  border_ = style;
  widget()->update();
}

void Frame::mouseClicked() {
  if (Click) Click();
}

// ---- Image

namespace {
void paintImage(Image* i, QWidget* w, QPainter& p) {
  const QPixmap& px = i->picture().pixmap();
  if (px.isNull()) return;
  // Stretched, the picture fills the control regardless of its proportions; otherwise it keeps its
  // own size from the top-left corner.
  if (i->Stretch()) p.drawPixmap(w->rect(), px);
  else p.drawPixmap(0, 0, px);
}
}  // namespace

Image::Image(Container* container, const QString& name)
    : Control(container, name), picture_(std::make_unique<Picture>()) {
  auto* w = new Painted<Image>(this, paintImage, parentArea());
  markMouseControl(w);
  attach(w);
}

// unique_ptr needs the complete Picture type to destroy it, and picture.h is included here.
Image::~Image() = default;

const Picture& Image::picture() const { return *picture_; }

void Image::setPicture(const Picture& picture) {
  *picture_ = picture;
  // An unstretched image takes the picture's size, overriding an earlier Move(). An empty picture
  // leaves the size alone.
  if (!stretch_ && !picture.isNull()) widget()->resize(picture.widthPixels(), picture.heightPixels());
  widget()->update();
}

void Image::setStretch(bool on) {
  stretch_ = on;
  if (!on && !picture_->isNull()) widget()->resize(picture_->widthPixels(), picture_->heightPixels());
  widget()->update();
}

void Image::setBorderStyle(int) { widget()->update(); }

void Image::mouseClicked() {
  if (Click) Click();
}

// ---- PictureBox

namespace {
class PictureWidget : public QFrame {
public:
  PictureWidget(PictureBox* box, QWidget* parent) : QFrame(parent), box_(box) {}

protected:
  void paintEvent(QPaintEvent* e) override {
    QFrame::paintEvent(e);
    const QPixmap& px = box_->picture().pixmap();
    if (!px.isNull()) {
      QPainter p(this);
      // Drawn after the frame and inside its contents rectangle, so the picture does not start on
      // top of the border.
      p.drawPixmap(contentsRect().topLeft(), px);
    }
  }

private:
  PictureBox* box_;
};
}  // namespace

PictureBox::PictureBox(Container* container, const QString& name)
    : Control(container, name), picture_(std::make_unique<Picture>()) {
  auto* w = new PictureWidget(this, parentArea());
  w->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
  markMouseControl(w);
  attach(w);
}

PictureBox::~PictureBox() = default;

const Picture& PictureBox::picture() const { return *picture_; }

void PictureBox::setPicture(const Picture& picture) {
  *picture_ = picture;
  if (autoSize_ && !picture.isNull()) {
    // The frame takes room on both sides: a 100 by 50 picture in a 2-pixel frame needs 104 by 54.
    const int border = static_cast<QFrame*>(widget())->frameWidth() * 2;
    widget()->resize(picture.widthPixels() + border, picture.heightPixels() + border);
  }
  widget()->update();
}

void PictureBox::setAutoSize(bool on) {
  autoSize_ = on;
  // Setting the held picture again runs the sizing step at once. Turning AutoSize off keeps the
  // current size.
  setPicture(*picture_);
}

void PictureBox::setBorderStyle(int style) {
  static_cast<QFrame*>(widget())->setFrameStyle(style ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void PictureBox::mouseClicked() {
  if (Click) Click();
}

// ---- Shape

namespace {
void paintShape(Shape* s, QWidget* w, QPainter& p) {
  const Shape::Look look = s->look();
  // Smooths the curved shapes only. This relies on the rectangle and square constants being
  // numbered below vbShapeOval.
  p.setRenderHint(QPainter::Antialiasing, look.shape >= vbShapeOval);
  const int bw = look.borderStyle == 0 ? 0 : qMax(1, look.borderWidth);
  QRectF r = w->rect();
  if (look.shape == vbShapeSquare || look.shape == vbShapeCircle || look.shape == vbShapeRoundedSquare) {
    // Squares and circles use the shorter side and are centred: in 200 by 100 the side is 100 and
    // starts at x = 50.
    const qreal side = qMin(r.width(), r.height());
    r = QRectF(r.center().x() - side / 2, r.center().y() - side / 2, side, side);
  }
  // The border lies inside the shape's place.
  const QRectF inner = r.adjusted(bw / 2.0, bw / 2.0, -bw / 2.0, -bw / 2.0);
  QBrush brush = Qt::NoBrush;
  // A solid fill wins over an opaque background; with neither, the inside stays unpainted and what
  // lies behind shows through.
  if (look.fillStyle == vbFSSolid) brush = detail::toQColor(look.fillColor);
  else if (look.backStyle == 1) brush = detail::toQColor(look.backColor);
  p.setBrush(brush);
  if (bw > 0) p.setPen(QPen(detail::toQColor(look.borderColor), bw, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin));
  else p.setPen(Qt::NoPen);
  switch (look.shape) {
    case vbShapeOval:
    case vbShapeCircle: p.drawEllipse(inner); break;
    case vbShapeRoundedRectangle:
    case vbShapeRoundedSquare: p.drawRoundedRect(inner, inner.width() / 8, inner.height() / 8); break;
    default: p.drawRect(inner); break;
  }
}
}  // namespace

Shape::Shape(Container* container, const QString& name) : Control(container, name) {
  auto* w = new Painted<Shape>(this, paintShape, parentArea());
  // Clicks pass through to whatever lies beneath, so a shape drawn over a control does not block
  // it.
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  attach(w);
}

Shape::Look Shape::look() const {
  return {shape_, borderColor_, borderWidth_, borderStyle_, fillColor_, fillStyle_, backStyle_, BackColor()};
}

// The background colour is read through look() when painting, so a repaint is enough and the
// palette is left alone.
void Shape::applyColours() { widget()->update(); }
void Shape::setShape(int shape) { shape_ = shape; widget()->update(); }
void Shape::setBorderColor(int colour) { borderColor_ = colour; widget()->update(); }
void Shape::setBorderWidth(int width) { borderWidth_ = width; widget()->update(); }
void Shape::setBorderStyle(int style) { borderStyle_ = style; widget()->update(); }
void Shape::setFillColor(int colour) { fillColor_ = colour; widget()->update(); }
void Shape::setFillStyle(int style) { fillStyle_ = style; widget()->update(); }
void Shape::setBackStyle(int style) { backStyle_ = style; widget()->update(); }

// ---- Line

namespace {
// The modes listed combine the line's colour with the pixels already there, so the result depends
// on what was painted beneath. Modes without a case draw an ordinary line.
QPainter::CompositionMode rasterOp(int drawMode) {
  switch (drawMode) {
    case 14: return QPainter::RasterOp_SourceOrNotDestination;
    case 7: return QPainter::RasterOp_SourceXorDestination;
    case 15: return QPainter::RasterOp_SourceOrDestination;
    case 9: return QPainter::RasterOp_SourceAndDestination;
    case 6: return QPainter::RasterOp_NotDestination;
    default: return QPainter::CompositionMode_SourceOver;
  }
}

void paintLine(Line* l, QWidget* w, QPainter& p) {
  // The end points are in the container's coordinates, while painting starts at the widget's
  // corner. A line from (10, 10) to (100, 10) pixels, 1 wide, has its widget at (9, 9), so it is
  // drawn from (1, 1) to (91, 1).
  const QPoint origin = w->pos();
  p.setCompositionMode(rasterOp(l->DrawMode()));
  p.setPen(QPen(detail::toQColor(l->BorderColor()), l->BorderWidth()));
  p.drawLine(QPoint(pixels(l->X1()), pixels(l->Y1())) - origin, QPoint(pixels(l->X2()), pixels(l->Y2())) - origin);
}
}  // namespace

Line::Line(Container* container, const QString& name) : Control(container, name) {
  auto* w = new Painted<Line>(this, paintLine, parentArea());
  w->setAttribute(Qt::WA_TransparentForMouseEvents);
  attach(w);
}

void Line::place() {
  // Half the line width, rounded up, is added on each side so that a thick line is not clipped:
  // width 3 gives 2 pixels.
  const int pad = (borderWidth_ + 1) / 2;
  // Normalizing lets the line run in any direction, including from right to left or upwards.
  const QRect r = QRect(QPoint(pixels(x1_), pixels(y1_)), QPoint(pixels(x2_), pixels(y2_))).normalized();
  widget()->setGeometry(r.adjusted(-pad, -pad, pad, pad));
  widget()->update();
}

void Line::setPoints(int x1, int y1, int x2, int y2) {
  x1_ = x1;
  y1_ = y1;
  x2_ = x2;
  y2_ = y2;
  place();
}

void Line::applyColours() { widget()->update(); }
void Line::setBorderColor(int colour) { borderColor_ = colour; widget()->update(); }
// The width also decides the widget's margin, so the line is placed again instead of only
// repainted.
void Line::setBorderWidth(int width) { borderWidth_ = qMax(1, width); place(); }
void Line::setDrawMode(int mode) {
  if (mode < 1 || mode > 16) base::raise(380);
  drawMode_ = mode;
  widget()->update();
}

// ---- ProgressBar

namespace {
void paintBar(ProgressBar* b, QWidget* w, QPainter& p) {
  const QRect r = w->rect();
  p.fillRect(r, detail::toQColor(b->backColourSet() ? b->BackColor() : vbButtonFace));
  // Rounds to the nearest pixel: a width of 200 at 0.333 gives 67. setValue() uses the same
  // formula to decide on repainting, so the two must change together.
  const int filled = int(r.width() * b->fraction() + 0.5);
  if (filled > 0) p.fillRect(QRect(r.left(), r.top(), filled, r.height()), detail::toQColor(b->BarColor()));
  p.setPen(w->palette().color(QPalette::Dark));
  p.drawRect(r.adjusted(0, 0, -1, -1));
  if (b->ShowText() && !b->Text().isEmpty()) {
    p.setPen(detail::toQColor(b->foreColourSet() ? b->ForeColor() : vbButtonText));
    // A text wider than the bar wraps when the bar is tall enough for the
    // wrapped lines; otherwise it stays on one line, as it always did.
    const QString texto = detail::displayBreaks(b->Text());
    int flags = Qt::AlignCenter | Qt::TextWordWrap;
    if (p.fontMetrics().boundingRect(r, flags, texto).height() > r.height()) flags = Qt::AlignCenter;
    p.drawText(r, flags, texto);
  }
}
}  // namespace

ProgressBar::ProgressBar(Container* container, const QString& name) : Control(container, name) {
  attach(new Painted<ProgressBar>(this, paintBar, parentArea()));
}

double ProgressBar::fraction() const {
  // An empty or reversed range counts as nothing done, which also avoids dividing by zero.
  if (max_ <= min_) return 0;
  return (value_ - min_) / (max_ - min_);
}

// A new value repaints the bar only when its filled part moves by a pixel:
// a long job moves its bar at every row, thousands of times more often than
// the bar can show, and each repaint cost the job more than its row.
void ProgressBar::setValue(double value) {
  const int width = widget()->width();
  const int before = int(width * fraction() + 0.5);
  // The inner qMax keeps the limits in order while max is below min, as can happen between
  // setMin() and setMax(); the value is then min.
  value_ = qBound(min_, value, qMax(min_, max_));
  // On a 100-pixel bar running from 0 to 10000, steps of one repaint it about once in every
  // hundred calls.
  if (int(width * fraction() + 0.5) != before) widget()->update();
}
void ProgressBar::setMin(double min) {
  min_ = min;
  value_ = qBound(min_, value_, qMax(min_, max_));
  widget()->update();
}
void ProgressBar::setMax(double max) {
  max_ = max;
  value_ = qBound(min_, value_, qMax(min_, max_));
  widget()->update();
}
void ProgressBar::setText(const QString& text) { text_ = text; widget()->update(); }
void ProgressBar::setShowText(bool on) { showText_ = on; widget()->update(); }
void ProgressBar::setBarColor(int colour) { barColor_ = colour; widget()->update(); }

// ---- Timer

Timer::Timer(Container* container, const QString& name) : Component(container, name) {}

// The QTimer is made without a parent, so the control deletes it; it is still null if the timer
// never ran.
Timer::~Timer() { delete qtimer_; }

// Gathers every condition for ticking. Nothing here watches the window's loading, so update() has
// to be called once the window is loaded for the timer to start.
bool Timer::running() const {
  return enabled_ && interval_ > 0 && form() && form()->Loaded() && !detail::runtime().ended;
}

// Brings the timer in line with running(). With window hooks installed no real timer runs: due
// holds the next tick on the hooks' clock, and 0 means none is planned. Otherwise a QTimer does
// the work.
void Timer::update() {
  const bool run = running();
  if (WindowHooks* d = windowHooks()) {
    if (qtimer_) qtimer_->stop();
    // Plans a tick only when none is pending, so repeated calls do not push it back: at time 1000
    // with an interval of 500, due becomes 1500 and stays there.
    if (run && due == 0) due = d->now() + interval_;
    if (!run) due = 0;
    return;
  }
  if (!run) {
    if (qtimer_) qtimer_->stop();
    return;
  }
  if (!qtimer_) {
    qtimer_ = new QTimer;
    QObject::connect(qtimer_, &QTimer::timeout, qtimer_, [this] { detail::fromEventLoop([this] { tick(); }); });
  }
  // start() begins the count anew, so it is called only for a stopped timer or a changed interval;
  // otherwise each update() would delay the next tick.
  if (!qtimer_->isActive() || qtimer_->interval() != interval_) qtimer_->start(interval_);
}

void Timer::setEnabled(bool enabled) {
  // Enabling an enabled timer does not restart its interval; only a real change does.
  if (enabled == enabled_) return;
  enabled_ = enabled;
  due = 0;
  update();
}

void Timer::setInterval(int ms) {
  if (ms < 0) base::raise(380);
  interval_ = ms;
  due = 0;
  // Stopping first makes update() start a full new interval even when the same value is set. An
  // interval of 0 leaves the timer stopped.
  if (qtimer_) qtimer_->stop();
  update();
}

void Timer::tick() {
  // A handler that runs a nested event loop, such as a dialog, can receive further ticks; they are
  // dropped, not queued. The second test covers a tick that arrives after the timer ceased to be
  // due to run.
  if (inHandler_ || !running()) return;
  struct Busy {
    bool& b;
    explicit Busy(bool& b) : b(b) { b = true; }
    // Clears the flag on every way out, including an exception from the handler; otherwise the
    // timer would stay silent from then on.
    ~Busy() { b = false; }
  } busy(inHandler_);
  if (TimerEvent) TimerEvent();
}

}  // namespace ui
