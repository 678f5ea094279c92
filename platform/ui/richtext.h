// A rich-text box: text with bold, italic and underlined runs.
//
// Text is plain text in and out, with line breaks read as CR LF (any of CR,
// LF and CR LF written); SelStart and SelLength count in that text. Setting
// Text from code replaces every run by plain text in the control's font and
// fires Change once when the text differs; typing fires Change for each edit.
// Formatting the selection (SelBold ...) changes no text and fires nothing.
#pragma once

#include "platform/ui/control.h"

#include <QString>
#include <functional>

class QTextEdit;

namespace ui {

class RichTextBox : public Control {
public:
  RichTextBox(Container* container, const QString& name = QString());
  QString Text() const;
  void setText(const QString& text);
  int SelStart() const;
  void setSelStart(int start);   // clamps; empties the selection
  int SelLength() const;
  void setSelLength(int length); // clamps
  QString SelText() const;
  // Replaces the selection with plain text in the format at its start; Change
  // once when the text changes. The caret ends after the new text.
  void setSelText(const QString& text);
  // True when every selected character is bold (with no selection: the format
  // typing would use at the caret). Setting applies to the selection, or to
  // what is typed next at the caret.
  bool SelBold() const;
  void setSelBold(bool on);
  bool SelItalic() const;
  void setSelItalic(bool on);
  bool SelUnderline() const;
  void setSelUnderline(bool on);
  int SelColor() const;
  void setSelColor(int colour);
  bool Locked() const { return locked_; }
  void setLocked(bool locked);
  // 0 none, 1 fixed single (default).
  void setBorderStyle(int style);
  // 0 none, 1 horizontal, 2 vertical (default), 3 both.
  void setScrollBars(int bars);

  std::function<void()> Change;
  std::function<void()> SelChange;

  // Positions of the bold runs as (start, length) pairs in Text's counting.
  QList<QPair<int, int>> boldRuns() const;
  QTextEdit* editor() const { return edit_; }

private:
  void applyColours() override;
  QTextEdit* edit_ = nullptr;
  bool locked_ = false;
  int programmatic_ = 0;
};

}  // namespace ui
