// The rich-text box's fonts and its RTF form: the writer of the subset the
// system writes and the reader that takes that subset back exactly and keeps
// the text of any other RTF.
#include "platform/ui/richtext.h"

#include "platform/base/cp1252.h"
#include "platform/ui/impl.h"

#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

#include <cmath>

namespace ui {

namespace {

// The window font name and size (points) of a run, kept beside the host
// font that shows it, so that the RTF names the fonts the system gave.
constexpr int FontNameProperty = QTextFormat::UserProperty + 1;
constexpr int FontSizeProperty = QTextFormat::UserProperty + 2;

// The name asked for is stored as a property because the family Qt gets is the host's substitute;
// reading the family back would put the substitute's name in SelFontName and in the RTF.
void setRunFont(QTextCharFormat& f, const QString& name) {
  f.setProperty(FontNameProperty, name);
  f.setFontFamilies({hostFontFamily(name), QStringLiteral("DejaVu Sans")});
}

void setRunSize(QTextCharFormat& f, double points) {
  // The exact points are kept apart from the pixels, which cannot give them back: 8 and 8.25
  // points both come out as 11 pixels below.
  f.setProperty(FontSizeProperty, points);
  f.clearProperty(QTextFormat::FontPointSize);
  // Points become pixels at 96 to the inch, 12 points giving 16 pixels, and never fewer than 1.
  f.setProperty(QTextFormat::FontPixelSize, qMax(1, qRound(points * 96.0 / 72.0)));
}

// The formatting of a stretch of text in the terms RTF uses. The member-by-member comparison
// decides where the writer emits control words and where the reader starts a new insertion, so a
// new field takes part in both at once.
struct Run {
  QString font;
  double size = 0;
  bool bold = false, italic = false, underline = false;
  int colour = -1;  // -1: the box's own text colour
  friend bool operator==(const Run&, const Run&) = default;
};

// Reads a format back into a Run. A property the format lacks comes from the control's font:
// asking Qt for an unset weight would answer "not bold" even in a box whose own font is bold.
Run runOf(const QTextCharFormat& f, const Font& base) {
  Run r;
  r.font = f.hasProperty(FontNameProperty) ? f.property(FontNameProperty).toString() : base.Name;
  r.size = f.hasProperty(FontSizeProperty) ? f.property(FontSizeProperty).toDouble() : base.Size;
  r.bold = f.hasProperty(QTextFormat::FontWeight) ? f.fontWeight() >= QFont::Bold : base.Bold;
  r.italic = f.hasProperty(QTextFormat::FontItalic) ? f.fontItalic() : base.Italic;
  // Qt may hold underlining under either of two properties, so both are looked for before falling
  // back to the control's font.
  r.underline = f.hasProperty(QTextFormat::TextUnderlineStyle) || f.hasProperty(QTextFormat::FontUnderline)
                    ? f.fontUnderline()
                    : base.Underline;
  if (f.hasProperty(QTextFormat::ForegroundBrush)) {
    const QColor c = f.foreground().color();
    r.colour = RGB(c.red(), c.green(), c.blue());
  }
  return r;
}

QTextCharFormat formatOf(const Run& r) {
  QTextCharFormat f;
  setRunFont(f, r.font);
  setRunSize(f, r.size);
  f.setFontWeight(r.bold ? QFont::Bold : QFont::Normal);
  f.setFontItalic(r.italic);
  f.setFontUnderline(r.underline);
  // With -1 the foreground is left unset, so the text goes on following the box's own colour.
  if (r.colour >= 0) f.setForeground(detail::toQColor(r.colour));
  return f;
}

QString escaped(const QString& text) {
  QString out;
  for (QChar c : text) {
    const ushort u = c.unicode();
    if (c == QLatin1Char('\\') || c == QLatin1Char('{') || c == QLatin1Char('}')) {
      out += QLatin1Char('\\');
      out += c;
    } else if (u == '\t') {
      // The space ends the control word and belongs to it; the reader swallows it, so it does not
      // show up in the text.
      out += QStringLiteral("\\tab ");
    } else if (u == QChar::LineSeparator) {
      out += QStringLiteral("\\line ");
    } else if (u >= 32 && u < 128) {
      out += c;
    } else if (u < 32) {
      // Other control characters are dropped, as they have no place in RTF text.
      continue;
    } else {
      // A character with a Windows-1252 byte is written as that byte, é as \'e9. A '?' back means
      // there is none, since a real question mark was already handled as ASCII above.
      const QByteArray b = base::toCp1252(QString(c));
      if (b.size() == 1 && b[0] != '?') out += QStringLiteral("\\'%1").arg(quint8(b[0]), 2, 16, QLatin1Char('0'));
      else out += QStringLiteral("\\u%1?").arg(qint16(u));
    }
  }
  return out;
}

QString fontSizeWord(double points) { return QStringLiteral("\\fs%1").arg(qRound(points * 2)); }

}  // namespace

QString RichTextBox::SelFontName() const {
  const QTextCursor c = edit_->textCursor();
  const ui::Font base = Font();
  if (!c.hasSelection()) return runOf(c.charFormat(), base).font;
  QString name;
  QTextCursor probe(edit_->document());
  for (int pos = c.selectionStart(); pos < c.selectionEnd(); ++pos) {
    // Paragraph breaks carry a format of their own that the user does not see, so they cannot make
    // a selection count as mixed.
    if (edit_->document()->characterAt(pos) == QChar::ParagraphSeparator) continue;
    probe.setPosition(pos + 1);
    const QString n = runOf(probe.charFormat(), base).font;
    if (!name.isEmpty() && n != name) return QString();
    name = n;
  }
  return name;
}

double RichTextBox::SelFontSize() const {
  const QTextCursor c = edit_->textCursor();
  const ui::Font base = Font();
  if (!c.hasSelection()) return runOf(c.charFormat(), base).size;
  // -1 means that no character has been seen yet. A selection of nothing but breaks leaves it so
  // and gets the control's size, keeping 0 for mixed sizes.
  double size = -1;
  QTextCursor probe(edit_->document());
  for (int pos = c.selectionStart(); pos < c.selectionEnd(); ++pos) {
    if (edit_->document()->characterAt(pos) == QChar::ParagraphSeparator) continue;
    probe.setPosition(pos + 1);
    const double s = runOf(probe.charFormat(), base).size;
    if (size >= 0 && s != size) return 0;
    size = s;
  }
  return size < 0 ? base.Size : size;
}

namespace {
void mergeIntoSelection(QTextEdit* e, const QTextCharFormat& f) {
  QTextCursor c = e->textCursor();
  if (c.hasSelection()) c.mergeCharFormat(f);
  e->mergeCurrentCharFormat(f);
}
}  // namespace

void RichTextBox::setSelFontName(const QString& name) {
  QTextCharFormat f;
  setRunFont(f, name);
  // Raised around the merge because Qt reports a format change as textChanged, which would
  // otherwise reach Change although no text differs.
  const int before = programmatic_++;
  mergeIntoSelection(edit_, f);
  programmatic_ = before;
}

void RichTextBox::setSelFontSize(double points) {
  // Refused before any format is touched.
  if (points <= 0) detail::raiseUi(380);
  QTextCharFormat f;
  setRunSize(f, points);
  const int before = programmatic_++;
  mergeIntoSelection(edit_, f);
  programmatic_ = before;
}

// ---- Writing

QString RichTextBox::TextRTF() const {
  const ui::Font base = Font();
  QTextDocument* doc = edit_->document();
  // Every run of every paragraph, then the font and colour tables they need.
  struct Piece {
    Run run;
    QString text;
  };
  QList<QList<Piece>> paragraphs;
  // The control's font goes in first so that it is \f0, the font that \deff0 and the opening \f0
  // refer to.
  QStringList fonts{base.Name};
  QList<int> colours;
  for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
    // An empty paragraph gives an empty list, which is still appended; without it the blank line
    // would be lost on writing.
    QList<Piece> pieces;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
      const QTextFragment frag = it.fragment();
      if (!frag.isValid()) continue;
      Piece p{runOf(frag.charFormat(), base), frag.text()};
      if (!fonts.contains(p.run.font)) fonts.append(p.run.font);
      if (p.run.colour >= 0 && !colours.contains(p.run.colour)) colours.append(p.run.colour);
      pieces.append(p);
    }
    paragraphs.append(pieces);
  }
  QString out = QStringLiteral("{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl");
  for (int i = 0; i < fonts.size(); ++i) out += QStringLiteral("{\\f%1\\fnil\\fcharset0 %2;}").arg(i).arg(escaped(fonts[i]));
  out += QLatin1Char('}');
  if (!colours.isEmpty()) {
    // The lone semicolon is entry 0, the automatic colour, so the first listed colour is number 1.
    out += QStringLiteral("{\\colortbl ;");
    for (int c : colours)
      out += QStringLiteral("\\red%1\\green%2\\blue%3;").arg(c & 0xFF).arg((c >> 8) & 0xFF).arg((c >> 16) & 0xFF);
    out += QLatin1Char('}');
  }
  // What is in force as the body starts: `at` must match the words written in the next statement,
  // because from here on just the differences are written. Bold, italic and underline start off,
  // so a control whose font is bold gets its \b with the first piece.
  Run at{base.Name, base.Size, false, false, false, -1};
  out += QStringLiteral("\r\n\\viewkind4\\uc1\\pard\\f0") + fontSizeWord(base.Size) + QLatin1Char(' ');
  for (int p = 0; p < paragraphs.size(); ++p) {
    for (const Piece& piece : paragraphs[p]) {
      const Run& r = piece.run;
      QString words;
      if (r.font != at.font) words += QStringLiteral("\\f%1").arg(fonts.indexOf(r.font));
      if (r.size != at.size) words += fontSizeWord(r.size);
      if (r.bold != at.bold) words += r.bold ? QStringLiteral("\\b") : QStringLiteral("\\b0");
      if (r.italic != at.italic) words += r.italic ? QStringLiteral("\\i") : QStringLiteral("\\i0");
      if (r.underline != at.underline) words += r.underline ? QStringLiteral("\\ul") : QStringLiteral("\\ulnone");
      // The + 1 steps over entry 0, to which text in the box's own colour returns with \cf0.
      if (r.colour != at.colour) words += QStringLiteral("\\cf%1").arg(r.colour < 0 ? 0 : colours.indexOf(r.colour) + 1);
      // The space keeps the text from being read as part of the last word: \b followed by "old"
      // would otherwise become \bold.
      if (!words.isEmpty()) out += words + QLatin1Char(' ');
      out += escaped(piece.text);
      at = r;
    }
    if (p + 1 < paragraphs.size()) out += QStringLiteral("\\par\r\n");
  }
  // The last paragraph is closed as well; setTextRTF takes away the empty paragraph this leaves
  // behind on reading.
  out += QStringLiteral("\\par\r\n}\r\n");
  return out;
}

// ---- Reading

namespace {

// Reads RTF into runs and paragraph breaks. Groups it does not know are read
// for their text; destinations that hold no text of the document are skipped.
class RtfReader {
public:
  RtfReader(const QString& rtf, const Font& base) : s_(rtf), base_(base) {}

  void read(QTextCursor& cursor) {
    cursor_ = &cursor;
    State st;
    st.run = Run{base_.Name, base_.Size, false, false, false, -1};
    stack_.append(st);
    while (pos_ < s_.size()) {
      const QChar c = s_[pos_];
      if (c == QLatin1Char('{')) {
        ++pos_;
        flush();
        // A group starts with a copy of the state around it, so whatever it changes ends with its
        // closing brace.
        stack_.append(stack_.last());
      } else if (c == QLatin1Char('}')) {
        ++pos_;
        flush();
        const State closing = stack_.last();
        // The bottom state stays even when the text has more closing braces than opening ones,
        // because st() needs at least one entry.
        if (stack_.size() > 1) stack_.removeLast();
        // On leaving the whole font table, a name that had no closing semicolon is dropped. The
        // groups of single entries inside the table do not trigger this.
        if (closing.dest == Dest::FontTable && stack_.last().dest != Dest::FontTable) fontName_.clear();
      } else if (c == QLatin1Char('\\')) {
        controlWord();
      } else if (c == QLatin1Char('\r') || c == QLatin1Char('\n')) {
        // Bare line breaks in RTF merely lay out the file; paragraphs come from control words.
        ++pos_;
      } else {
        ++pos_;
        text(c);
      }
    }
    // Text still waiting when the input stops, for instance without its closing brace, is kept.
    flush();
  }

private:
  enum class Dest { Text, Skip, FontTable, ColourTable };
  struct State {
    Run run;
    Dest dest = Dest::Text;
    int fontIndex = 0;
    int ucSkip = 1;
  };

  State& st() { return stack_.last(); }

  void text(QChar c) {
    State& s = st();
    if (skipChars_ > 0) {
      --skipChars_;
      return;
    }
    switch (s.dest) {
      case Dest::Skip: return;
      case Dest::FontTable:
        if (c == QLatin1Char(';')) {
          // A semicolon ends an entry: in {\f1\fnil Arial;} the name "Arial" is stored under 1,
          // the number that later \f1 words look up.
          fonts_[s.fontIndex] = fontName_.trimmed();
          fontName_.clear();
        } else {
          fontName_ += c;
        }
        return;
      case Dest::ColourTable:
        if (c == QLatin1Char(';')) {
          colours_.append(colourSet_ ? RGB(red_, green_, blue_) : -1);
          red_ = green_ = blue_ = 0;
          colourSet_ = false;
        }
        return;
      case Dest::Text:
        // Characters pile up while their formatting stays the same and are inserted in one go when
        // it changes. The old text must go out before pendingRun_ is overwritten, or it would take
        // the new format.
        if (!(s.run == pendingRun_) && !pending_.isEmpty()) flush();
        pendingRun_ = s.run;
        pending_ += c;
        return;
    }
  }

  void flush() {
    if (pending_.isEmpty()) return;
    cursor_->insertText(pending_, formatOf(pendingRun_));
    pending_.clear();
  }

  void paragraph() {
    // A break inside a skipped group or a table is no part of the document.
    if (st().dest != Dest::Text) return;
    // The waiting text belongs before the break, so it is inserted first.
    flush();
    cursor_->insertBlock();
  }

  void controlWord() {
    ++pos_;  // the backslash
    if (pos_ >= s_.size()) return;
    const QChar c = s_[pos_];
    if (!c.isLetter()) {
      ++pos_;
      switch (c.unicode()) {
        case '\'': {
          const int code = s_.mid(pos_, 2).toInt(nullptr, 16);
          pos_ += 2;
          text(base::fromCp1252(QByteArray(1, char(code))).at(0));
          return;
        }
        // \* marks a destination that a reader may ignore, and its group is skipped up to the
        // closing brace.
        case '*': st().dest = Dest::Skip; return;
        case '~': text(QChar(0xA0)); return;
        case '_': text(QLatin1Char('-')); return;
        // An optional hyphen shows just where a line is broken, so it is left out of the text.
        case '-': return;
        case '\r':
        // A backslash before a line break means \par. With CR LF the CR makes the paragraph and
        // the LF is then passed over by read().
        case '\n': paragraph(); return;
        default: text(c); return;  // \\ \{ \} and other symbols stand for themselves
      }
    }
    const int start = pos_;
    while (pos_ < s_.size() && s_[pos_].isLetter()) ++pos_;
    const QString word = s_.mid(start, pos_ - start);
    bool hasParam = false;
    int param = 0;
    const int numStart = pos_;
    // The number is optional and may be negative: \fs17 gives "fs" and 17, \b gives "b" without a
    // number.
    if (pos_ < s_.size() && (s_[pos_] == QLatin1Char('-') || s_[pos_].isDigit())) {
      ++pos_;
      while (pos_ < s_.size() && s_[pos_].isDigit()) ++pos_;
      param = s_.mid(numStart, pos_ - numStart).toInt();
      hasParam = true;
    }
    // One space ends the word and is swallowed; a second one is text.
    if (pos_ < s_.size() && s_[pos_] == QLatin1Char(' ')) ++pos_;
    apply(word, hasParam, param);
  }

  void apply(const QString& w, bool hasParam, int param) {
    State& s = st();
    // A switch without a number turns on, as in \b; \b0 turns off.
    const bool on = !hasParam || param != 0;
    // The order of the tests matters: words that open a destination come first, then those read
    // inside a table, so that \f in the font table names an entry and does not change the font of
    // the text.
    if (w == QLatin1String("fonttbl")) s.dest = Dest::FontTable;
    else if (w == QLatin1String("colortbl")) s.dest = Dest::ColourTable;
    else if (skipped(w)) s.dest = Dest::Skip;
    else if (s.dest == Dest::FontTable) {
      if (w == QLatin1String("f")) {
        s.fontIndex = param;
        fontName_.clear();
      }
    } else if (s.dest == Dest::ColourTable) {
      colourSet_ = true;
      if (w == QLatin1String("red")) red_ = param;
      else if (w == QLatin1String("green")) green_ = param;
      else if (w == QLatin1String("blue")) blue_ = param;
    } else if (w == QLatin1String("par") || w == QLatin1String("line") || w == QLatin1String("sect") ||
               w == QLatin1String("page") || w == QLatin1String("row")) {
      // The box has no pages, sections or table rows, so each of these ends becomes a plain
      // paragraph break.
      paragraph();
    } else if (w == QLatin1String("tab") || w == QLatin1String("cell")) text(QLatin1Char('\t'));
    else if (w == QLatin1String("b")) s.run.bold = on;
    else if (w == QLatin1String("i")) s.run.italic = on;
    else if (w == QLatin1String("ul")) s.run.underline = on;
    else if (w == QLatin1String("ulnone")) s.run.underline = false;
    else if (w == QLatin1String("plain")) s.run = Run{fonts_.value(0, base_.Name), base_.Size, false, false, false, -1};
    else if (w == QLatin1String("f")) s.run.font = fonts_.value(param, base_.Name);
    else if (w == QLatin1String("fs") && param > 0) s.run.size = param / 2.0;
    else if (w == QLatin1String("cf")) s.run.colour = param > 0 ? colours_.value(param - 1, -1) : -1;
    else if (w == QLatin1String("uc")) s.ucSkip = param;
    else if (w == QLatin1String("u")) {
      // Negative numbers are brought back to the unsigned code: -255 + 65536 = 65281, U+FF01.
      text(QChar(ushort(param < 0 ? param + 65536 : param)));
      // Set after the character has gone through text(), which would otherwise swallow the
      // character itself.
      skipChars_ = s.ucSkip;
    } else if (w == QLatin1String("emdash")) text(QChar(0x2014));
    else if (w == QLatin1String("endash")) text(QChar(0x2013));
    else if (w == QLatin1String("bullet")) text(QChar(0x2022));
    else if (w == QLatin1String("lquote")) text(QChar(0x2018));
    else if (w == QLatin1String("rquote")) text(QChar(0x2019));
    else if (w == QLatin1String("ldblquote")) text(QChar(0x201C));
    else if (w == QLatin1String("rdblquote")) text(QChar(0x201D));
  }

  static bool skipped(const QString& w) {
    // Groups whose content would turn up as stray text. A field's instruction (fldinst) is listed
    // but not its result, so the text the field shows is kept.
    static const QStringList words{
        QStringLiteral("stylesheet"), QStringLiteral("info"),      QStringLiteral("pict"),
        QStringLiteral("object"),     QStringLiteral("header"),    QStringLiteral("footer"),
        QStringLiteral("headerl"),    QStringLiteral("headerr"),   QStringLiteral("footerl"),
        QStringLiteral("footerr"),    QStringLiteral("footnote"),  QStringLiteral("fldinst"),
        QStringLiteral("listtable"),  QStringLiteral("listoverridetable"), QStringLiteral("rsidtbl"),
        QStringLiteral("generator"),  QStringLiteral("filetbl"),   QStringLiteral("revtbl"),
        QStringLiteral("themedata"),  QStringLiteral("colorschememapping"), QStringLiteral("latentstyles"),
        QStringLiteral("datastore"),  QStringLiteral("xmlnstbl"),  QStringLiteral("bkmkstart"),
        QStringLiteral("bkmkend"),    QStringLiteral("nonshppict"), QStringLiteral("shppict")};
    return words.contains(w);
  }

  // A reference, not a copy: the string passed in must outlive the reader.
  const QString& s_;
  Font base_;
  int pos_ = 0;
  QList<State> stack_;
  QTextCursor* cursor_ = nullptr;
  QString pending_;
  // The formatting of pending_, which can differ from the current state until the next character
  // arrives.
  Run pendingRun_;
  QMap<int, QString> fonts_;
  QString fontName_;
  QList<int> colours_;
  int red_ = 0, green_ = 0, blue_ = 0;
  bool colourSet_ = false;
  int skipChars_ = 0;
};

}  // namespace

void RichTextBox::setTextRTF(const QString& rtf) {
  // Text that is not RTF goes through setText, which fires Change by its own rule, so this branch
  // returns at once.
  if (!rtf.trimmed().startsWith(QLatin1String("{\\rtf"))) {
    setText(rtf);
    return;
  }
  const QString before = Text();
  {
    const int was = programmatic_++;
    QTextDocument* doc = edit_->document();
    doc->clear();
    QTextCursor cursor(doc);
    RtfReader(rtf, Font()).read(cursor);
    // The writer closes the last paragraph with \par: it adds no empty line.
    QTextBlock last = doc->lastBlock();
    // A block's length counts its closing separator, so an empty one has length 1. "a\par" leaves
    // "a" and an empty block, which is joined to the one before; a document with a single empty
    // block has none before it and stays.
    if (last.length() <= 1 && last.previous().isValid()) {
      QTextCursor c(doc);
      c.movePosition(QTextCursor::End);
      c.deletePreviousChar();
    }
    // Text typed next starts without the formatting of the last run read, and the caret goes to
    // the top.
    edit_->setCurrentCharFormat(QTextCharFormat());
    edit_->moveCursor(QTextCursor::Start);
    programmatic_ = was;
  }
  // Compared as plain text, so RTF that differs in formatting alone fires nothing.
  if (Text() != before && Change) Change();
}

}  // namespace ui
