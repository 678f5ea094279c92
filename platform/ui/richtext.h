// A rich-text box: text with bold, italic and underlined runs.
//
// Text is plain text in and out, with line breaks read as CR LF (any of CR,
// LF and CR LF written); SelStart and SelLength count in that text. Setting
// Text from code replaces every run by plain text in the control's font and
// fires Change once when the text differs; typing fires Change for each edit.
// Formatting the selection (SelBold ...) changes no text and fires nothing.
//
// TextRTF is the whole content as RTF. Reading it writes the subset of RTF the
// system itself writes: paragraphs, bold, italic, underline, font name and
// size (and the text colour), with characters outside ASCII as \'hh
// (Windows-1252) or \u escapes; sizes go in half points (8.25 reads back as
// 8.5). Setting it reads that subset back exactly; any
// other RTF opens with its text kept and the formatting it does not know left
// out (pictures, tables, fields and other destinations are skipped); a text
// that does not start with "{\rtf" is taken as plain text. Setting TextRTF
// fires Change once when the text differs.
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
  // The font of the selection (with no selection: of what is typed next).
  // SelFontName answers "" and SelFontSize 0 when the selection mixes fonts.
  QString SelFontName() const;
  void setSelFontName(const QString& name);
  double SelFontSize() const;
  void setSelFontSize(double points);
  QString TextRTF() const;
  void setTextRTF(const QString& rtf);
  // The height (twips, whole pixels) that shows `lines` lines of the box's
  // font whole, the first of them bold, without scrolling: the frame, the
  // text's margins and the lines as the box lays them out.
  int HeightForLines(int lines) const;
  // The height (twips, whole pixels) that shows the box's present text whole,
  // with its formatting, without scrolling when the box is `width` twips
  // wide (words wrapped at that width).
  int HeightForText(int width) const;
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
