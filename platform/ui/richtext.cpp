// The rich-text box.
#include "platform/ui/richtext.h"

#include "platform/ui/impl.h"
#include "platform/ui/scoped_count.h"

#include <QTextBlock>
#include <algorithm>
#include <cmath>
#include <memory>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

namespace ui {

namespace {
using Counter = detail::ScopedCount;

// Answers whether every character in [from, to) of the document has the property.
template <class Test>
bool everyChar(QTextEdit* e, Test test) {
  QTextCursor c = e->textCursor();
  if (!c.hasSelection()) return test(c.charFormat());
  const int from = c.selectionStart(), to = c.selectionEnd();
  QTextCursor probe(e->document());
  for (int pos = from; pos < to; ++pos) {
    probe.setPosition(pos + 1);  // the format of the character before the cursor
    // Breaks between paragraphs are passed over, so two bold paragraphs selected together still
    // answer true, and so does a selection that holds nothing but a break.
    if (e->document()->characterAt(pos) == QChar::ParagraphSeparator) continue;
    if (!test(probe.charFormat())) return false;
  }
  return true;
}
}  // namespace

RichTextBox::RichTextBox(Container* container, const QString& name) : Control(container, name) {
  setDefaultColours(vbWindowBackground, vbWindowText);
  edit_ = new QTextEdit(parentArea());
  // Text the user pastes comes in plain, without the formatting of its source.
  edit_->setAcceptRichText(false);
  edit_->setTabChangesFocus(true);
  attach(edit_);
  watch(edit_->viewport());
  QObject::connect(edit_, &QTextEdit::textChanged, edit_, [this] {
    // Qt emits textChanged for formatting as well as for edits, and for changes made by code. The
    // setters raise programmatic_ while they work, which keeps those signals out of here; the ones
    // that replace text call Change themselves afterwards.
    if (programmatic_ == 0 && Change) detail::fromEventLoop(Change);
  });
  QObject::connect(edit_, &QTextEdit::selectionChanged, edit_, [this] {
    if (programmatic_ == 0 && SelChange) detail::fromEventLoop(SelChange);
  });
}

void RichTextBox::applyColours() {
  Control::applyColours();
  edit_->viewport()->setAutoFillBackground(true);
}

int RichTextBox::HeightForLines(int lines) const {
  // A throwaway document with the box's font and margin is laid out instead of the box's own, so
  // measuring disturbs neither text nor caret. An empty document still has one line, so 0 lines
  // measures like one plain line.
  QTextDocument muestra;
  muestra.setDefaultFont(edit_->font());
  muestra.setDocumentMargin(edit_->document()->documentMargin());
  QTextCursor c(&muestra);
  QTextCharFormat negrita;
  negrita.setFontWeight(QFont::Bold);
  for (int i = 0; i < lines; ++i) {
    if (i > 0) c.insertBlock();
    c.insertText(QStringLiteral("Ag"), i == 0 ? negrita : QTextCharFormat());
  }
  // Rounded up so that a fraction of a pixel does not cut the last line; the frame counts at the
  // top and at the bottom.
  const int alto = int(std::ceil(muestra.size().height())) + 2 * edit_->frameWidth();
  return twips(alto);
}

int RichTextBox::HeightForText(int width) const {
  std::unique_ptr<QTextDocument> muestra(edit_->document()->clone());
  muestra->setDefaultFont(edit_->font());
  muestra->setDocumentMargin(edit_->document()->documentMargin());
  const int marco = 2 * edit_->frameWidth();
  // The text wraps inside the frame. The floor of 1 matters because Qt takes a negative text width
  // as "do not wrap", which would give a far too small height for a very narrow box.
  muestra->setTextWidth(std::max(1, pixels(width) - marco));
  return twips(int(std::ceil(muestra->size().height())) + marco);
}

QString RichTextBox::Text() const { return detail::toCrLf(edit_->toPlainText()); }

void RichTextBox::setText(const QString& text) {
  const QString before = Text();
  {
    // The inner block ends before Change is called, so the handler runs with the counter back down
    // and the box in its final state.
    Counter c(programmatic_);
    edit_->document()->setPlainText(detail::toLf(text));  // every run goes
    // Without this, the next typed text could still take the format last set at the caret.
    edit_->setCurrentCharFormat(QTextCharFormat());
  }
  if (Text() != before && Change) Change();
}

int RichTextBox::SelStart() const {
  // Qt counts a paragraph break as one character and Text() as two. In "ab", break, "cd", the "c"
  // is at 3 for Qt and at 4 here.
  return detail::lfToCrLfPos(edit_->toPlainText(), edit_->textCursor().selectionStart());
}

int RichTextBox::SelLength() const {
  const QString t = edit_->toPlainText();
  const QTextCursor c = edit_->textCursor();
  // Each end is converted on its own because the breaks inside the selection count double too:
  // "b", break, "c" is 3 characters for Qt and 4 here.
  return detail::lfToCrLfPos(t, c.selectionEnd()) - detail::lfToCrLfPos(t, c.selectionStart());
}

QString RichTextBox::SelText() const { return Text().mid(SelStart(), SelLength()); }

void RichTextBox::setSelStart(int start) {
  Counter c(programmatic_);
  QTextCursor cur = edit_->textCursor();
  // Moving without KeepAnchor brings the anchor along, which is what empties the selection.
  cur.setPosition(detail::crLfToLfPos(edit_->toPlainText(), qMax(0, start)));
  edit_->setTextCursor(cur);
}

void RichTextBox::setSelLength(int length) {
  Counter c(programmatic_);
  const QString t = edit_->toPlainText();
  const int start = SelStart();
  QTextCursor cur = edit_->textCursor();
  // The anchor goes to the selection's lower end first and the caret is then dragged to the new
  // end, so a selection made backwards also keeps its start. The sum is made in Text()'s counting
  // and converted afterwards.
  cur.setPosition(detail::crLfToLfPos(t, start));
  cur.setPosition(detail::crLfToLfPos(t, start + qMax(0, length)), QTextCursor::KeepAnchor);
  edit_->setTextCursor(cur);
}

void RichTextBox::setSelText(const QString& text) {
  const QString before = Text();
  {
    Counter c(programmatic_);
    QTextCursor cur = edit_->textCursor();
    cur.insertText(detail::toLf(text));
    edit_->setTextCursor(cur);
  }
  if (Text() != before && Change) Change();
}

namespace {
void mergeFormat(QTextEdit* e, const QTextCharFormat& f) {
  QTextCursor c = e->textCursor();
  // Merging touches just the properties set in `f`: making a selection bold leaves its italics,
  // fonts and colours as they are. The call on the editor also covers the caret without a
  // selection.
  if (c.hasSelection()) c.mergeCharFormat(f);
  e->mergeCurrentCharFormat(f);
}
}  // namespace

bool RichTextBox::SelBold() const {
  return everyChar(edit_, [](const QTextCharFormat& f) { return f.fontWeight() >= QFont::Bold; });
}
void RichTextBox::setSelBold(bool on) {
  Counter c(programmatic_);
  QTextCharFormat f;
  f.setFontWeight(on ? QFont::Bold : QFont::Normal);
  mergeFormat(edit_, f);
}
bool RichTextBox::SelItalic() const {
  return everyChar(edit_, [](const QTextCharFormat& f) { return f.fontItalic(); });
}
void RichTextBox::setSelItalic(bool on) {
  Counter c(programmatic_);
  QTextCharFormat f;
  f.setFontItalic(on);
  mergeFormat(edit_, f);
}
bool RichTextBox::SelUnderline() const {
  return everyChar(edit_, [](const QTextCharFormat& f) { return f.fontUnderline(); });
}
void RichTextBox::setSelUnderline(bool on) {
  Counter c(programmatic_);
  QTextCharFormat f;
  f.setFontUnderline(on);
  mergeFormat(edit_, f);
}
int RichTextBox::SelColor() const {
  // Unlike SelBold, this looks at the caret's format alone and not at each selected character.
  const QColor c = edit_->textCursor().charFormat().foreground().color();
  return RGB(c.red(), c.green(), c.blue());
}
void RichTextBox::setSelColor(int colour) {
  Counter c(programmatic_);
  QTextCharFormat f;
  f.setForeground(detail::toQColor(colour));
  mergeFormat(edit_, f);
}

void RichTextBox::setLocked(bool locked) {
  locked_ = locked;
  edit_->setReadOnly(locked);
}

void RichTextBox::setBorderStyle(int style) {
  edit_->setFrameStyle(style ? QFrame::StyledPanel | QFrame::Sunken : QFrame::NoFrame);
}

void RichTextBox::setScrollBars(int bars) {
  edit_->setHorizontalScrollBarPolicy(bars & 1 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  edit_->setVerticalScrollBarPolicy(bars & 2 ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
  // With a horizontal bar long lines run on and are scrolled to; without one they wrap at the
  // box's width, as their ends could not be reached.
  edit_->setLineWrapMode(bars & 1 ? QTextEdit::NoWrap : QTextEdit::WidgetWidth);
}

QList<QPair<int, int>> RichTextBox::boldRuns() const {
  QList<QPair<int, int>> runs;
  const QString plain = edit_->toPlainText();
  int runStart = -1;
  QTextCursor probe(edit_->document());
  // The loop goes one step past the text, where `bold` stays false, to close a run that reaches
  // the end. A line break closes a run too: "ab", break, "cd", all bold, gives (0, 2) and (4, 2).
  for (int pos = 0; pos <= plain.size(); ++pos) {
    bool bold = false;
    if (pos < plain.size() && plain[pos] != QLatin1Char('\n')) {
      probe.setPosition(pos + 1);
      bold = probe.charFormat().fontWeight() >= QFont::Bold;
    }
    if (bold && runStart < 0) runStart = pos;
    if (!bold && runStart >= 0) {
      const int a = detail::lfToCrLfPos(plain, runStart), b = detail::lfToCrLfPos(plain, pos);
      runs.append({a, b - a});
      runStart = -1;
    }
  }
  return runs;
}

}  // namespace ui
