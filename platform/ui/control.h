// The building blocks of every window: components (anything a window holds
// by name: controls, timers, dialogs, image lists, menus), containers (a
// window, a frame, a picture box) and visible controls.
//
// Window code never touches Qt: a control is a plain member of its window,
// constructed with its container and its name, placed in twips, and its
// events are assignable callbacks:
//
//   ui::CommandButton BAceptar{this, "BAceptar"};
//   ...
//   BAceptar.Move(4560, 120, 1335, 375);
//   BAceptar.Click = [this] { BAceptar_Click(); };
//
// Event contract shared by every control (the controls' own headers add theirs):
// - A callback left empty is simply not called.
// - User input (mouse, keys, focus) reaches the callbacks through the event
//   loop; once the program has ended (endProgram) no callback runs again.
// - Mouse events come in the order MouseDown, MouseUp, Click, and a double
//   click adds DblClick; X and Y are twips from the control's top-left corner.
// - Keys: KeyDown (KeyCode, Shift mask), then for a character KeyPress with its
//   Windows-1252 code (13 Enter, 8 Backspace, 27 Esc), then KeyUp. Setting
//   KeyAscii to 0 swallows the character; setting it to another code types that
//   character instead. Setting KeyCode to 0 in KeyDown swallows a key that types
//   nothing (Delete, arrows); a character still reaches KeyPress.
// - Enter clicks the window's default button and Esc its cancel button (when
//   they are visible and enabled); such a key reaches no other handler. Enter on
//   a focused button clicks that button.
// - GotFocus and LostFocus follow the focus inside the program's windows; a
//   window losing or regaining activation, or a drop-down opening, fires neither.
//
// Captions and "&". Two kinds of caption, by what the control does with keys:
// - Labels and frames take no access key: their caption is shown as it is,
//   "&" and "&&" included, so a stored name given to them needs nothing.
// - Push buttons, check boxes, option buttons, tabs, menus and command-bar
//   entries read "&" before a letter as the access key's mark and "&&" as one
//   "&". The system's own captions carry their marks there ("&Siguiente >");
//   a stored text (a client, branch, contact, product, manager, tab or report
//   name) goes in through literalCaption(), alone or joined to the system's
//   words, and then shows as stored. Caption() answers what was set.
// Window titles, cells, nodes, list entries and tooltips never read "&".
#pragma once

#include <QList>
#include <QString>
#include <functional>

class QWidget;

namespace ui {

class Form;
class Container;
class Picture;

// A stored text as a caption that reads access-key marks shows it: every "&"
// doubled ("Smith & Sons" gives "Smith && Sons", shown "Smith & Sons").
QString literalCaption(const QString& text);

// 15 twips a pixel, as at 96 dpi. Geometry is kept in whole pixels, so a value
// that is no multiple of 15 reads back rounded to the nearest pixel (520 -> 525).
constexpr int TwipsPerPixel = 15;
int pixels(int twips);
constexpr int twips(int pixels) { return pixels * TwipsPerPixel; }

// Colours are 0x00BBGGRR values; 0x800000nn names a system colour.
constexpr int RGB(int r, int g, int b) { return (r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16); }
constexpr int vbBlack = 0x000000;
constexpr int vbWhite = 0xFFFFFF;
constexpr int vbRed = 0x0000FF;
constexpr int vbGreen = 0x00FF00;
constexpr int vbBlue = 0xFF0000;
constexpr int vbYellow = 0x00FFFF;
constexpr int systemColour(int n) { return static_cast<int>(0x80000000u | unsigned(n)); }
constexpr int vbScrollBars = systemColour(0x00);
constexpr int vbDesktop = systemColour(0x01);
constexpr int vbActiveTitleBar = systemColour(0x02);
constexpr int vbInactiveTitleBar = systemColour(0x03);
constexpr int vbMenuBar = systemColour(0x04);
constexpr int vbWindowBackground = systemColour(0x05);
constexpr int vbWindowFrame = systemColour(0x06);
constexpr int vbMenuText = systemColour(0x07);
constexpr int vbWindowText = systemColour(0x08);
constexpr int vbTitleBarText = systemColour(0x09);
constexpr int vbActiveBorder = systemColour(0x0A);
constexpr int vbInactiveBorder = systemColour(0x0B);
constexpr int vbApplicationWorkspace = systemColour(0x0C);
constexpr int vbHighlight = systemColour(0x0D);
constexpr int vbHighlightText = systemColour(0x0E);
constexpr int vbButtonFace = systemColour(0x0F);
constexpr int vbButtonShadow = systemColour(0x10);
constexpr int vbGrayText = systemColour(0x11);
constexpr int vbButtonText = systemColour(0x12);
constexpr int vbInactiveCaptionText = systemColour(0x13);
constexpr int vb3DHighlight = systemColour(0x14);
constexpr int vb3DDKShadow = systemColour(0x15);
constexpr int vb3DLight = systemColour(0x16);
constexpr int vbInfoText = systemColour(0x17);
constexpr int vbInfoBackground = systemColour(0x18);
// The red, green and blue of a colour value (system colours resolved against
// the desktop's palette), as 0x00BBGGRR.
int resolveColour(int colour);

// A font as the windows name it. "MS Sans Serif", "Microsoft Sans Serif",
// "Tahoma" and "Arial" show in Liberation Sans, "Verdana" in DejaVu Sans,
// "Times New Roman" in Liberation Serif, "Courier New" in Liberation Mono; sizes
// are points at 96 dpi (8.25 points = 11 pixels) whatever the screen.
struct Font {
  QString Name = QStringLiteral("MS Sans Serif");
  double Size = 8.25;
  bool Bold = false;
  bool Italic = false;
  bool Underline = false;
  bool Strikethrough = false;
  friend bool operator==(const Font&, const Font&) = default;
};
// The installed family a window font name shows in.
QString hostFontFamily(const QString& name);

// MousePointer values.
constexpr int vbDefault = 0;
constexpr int vbArrow = 1;
constexpr int vbCrosshair = 2;
constexpr int vbIbeam = 3;
constexpr int vbSizePointer = 5;
constexpr int vbSizeNESW = 6;
constexpr int vbSizeNS = 7;
constexpr int vbSizeNWSE = 8;
constexpr int vbSizeWE = 9;
constexpr int vbUpArrow = 10;
constexpr int vbHourglass = 11;
constexpr int vbNoDrop = 12;
constexpr int vbArrowHourglass = 13;
constexpr int vbArrowQuestion = 14;
constexpr int vbSizeAll = 15;
constexpr int vbCustom = 99;  // the MouseIcon picture; a pointing hand when none is set

// Shift masks and mouse buttons.
constexpr int vbShiftMask = 1;
constexpr int vbCtrlMask = 2;
constexpr int vbAltMask = 4;
constexpr int vbLeftButton = 1;
constexpr int vbRightButton = 2;
constexpr int vbMiddleButton = 4;

// Key codes of KeyDown and KeyUp (letters and digits are their capital
// character codes, 'A' = 65, '0' = 48).
constexpr int vbKeyBack = 8;
constexpr int vbKeyTab = 9;
constexpr int vbKeyReturn = 13;
constexpr int vbKeyShift = 16;
constexpr int vbKeyControl = 17;
constexpr int vbKeyMenu = 18;
constexpr int vbKeyEscape = 27;
constexpr int vbKeySpace = 32;
constexpr int vbKeyPageUp = 33;
constexpr int vbKeyPageDown = 34;
constexpr int vbKeyEnd = 35;
constexpr int vbKeyHome = 36;
constexpr int vbKeyLeft = 37;
constexpr int vbKeyUp = 38;
constexpr int vbKeyRight = 39;
constexpr int vbKeyDown = 40;
constexpr int vbKeyInsert = 45;
constexpr int vbKeyDelete = 46;
constexpr int vbKeyF1 = 112;  // F2 ... F12 follow

// Anything a window holds by name.
class Component {
public:
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  const QString& Name() const { return name_; }
  // The element's index in a control array, -1 for a single component.
  int Index() const { return index_; }
  void setIndex(int index) { index_ = index; }
  const QString& Tag() const { return tag_; }
  void setTag(const QString& tag) { tag_ = tag; }
  // The window that holds the component.
  Form* form() const { return form_; }
  Container* container() const { return container_; }
  // "Window.Name" or "Window.Name(Index)", for messages.
  QString path() const;

protected:
  Component(Container* container, const QString& name);

private:
  Container* container_;
  Form* form_;
  QString name_;
  QString tag_;
  int index_ = -1;
};

// A window, a frame or a picture box: what controls are placed in.
class Container {
public:
  virtual ~Container();
  virtual Form* containerForm() = 0;
  // The widget that children are placed in (for the layer itself).
  virtual QWidget* childArea() const = 0;
};

class Control : public Component {
public:
  ~Control() override;

  // Place and size in twips, relative to the container's top-left corner.
  int Left() const;
  int Top() const;
  int Width() const;
  int Height() const;
  void setLeft(int left);
  void setTop(int top);
  void setWidth(int width);
  void setHeight(int height);
  void Move(int left, int top, int width, int height);

  // The control's own setting, whatever its window's: a visible control of a
  // hidden window answers true, as does an enabled control of a disabled frame.
  bool Visible() const;
  void setVisible(bool visible);
  bool Enabled() const;
  void setEnabled(bool enabled);
  // True when the user could reach it now: it and all its containers are
  // visible and enabled and its window is shown.
  bool reachable() const;

  const QString& ToolTipText() const { return toolTip_; }
  void setToolTipText(const QString& text);

  // The control's font; a control whose font was never set shows its window's.
  ui::Font Font() const;
  void setFont(const ui::Font& font);
  bool FontBold() const { return Font().Bold; }
  void setFontBold(bool bold);
  double FontSize() const { return Font().Size; }
  void setFontSize(double size);
  QString FontName() const { return Font().Name; }
  void setFontName(const QString& name);
  void setFontItalic(bool italic);
  void setFontUnderline(bool underline);

  int BackColor() const { return backColor_; }
  void setBackColor(int colour);
  int ForeColor() const { return foreColor_; }
  void setForeColor(int colour);
  // Whether code set the colours (until then the desktop's palette shows).
  bool backColourSet() const { return backSet_; }
  bool foreColourSet() const { return foreSet_; }

  int MousePointer() const { return mousePointer_; }
  void setMousePointer(int pointer);
  void setMouseIcon(const Picture& picture);

  bool TabStop() const;
  void setTabStop(bool stop);
  // The place in the window's Tab order (from 0; controls made later come
  // later until set). Setting it moves the others up, as the original did.
  int TabIndex() const { return tabIndex_; }
  void setTabIndex(int index);

  // What's This help: the topic number and the text shown for it.
  int WhatsThisHelpID() const { return helpId_; }
  void setWhatsThisHelpID(int id) { helpId_ = id; }
  const QString& WhatsThisText() const { return whatsThis_; }
  void setWhatsThisText(const QString& text) { whatsThis_ = text; }
  // Shows the control's What's This help beside it (recorded under the test driver).
  void ShowWhatsThis();

  // Gives the control the keyboard focus; raises 5 when it cannot take it (it
  // or its window is hidden or disabled). GotFocus and LostFocus fire as for the user.
  void SetFocus();
  bool hasFocus() const;
  // 0 brings the control to the front of its container, 1 sends it to the back.
  void ZOrder(int position = 0);
  void Refresh();

  // The control's widget, for the layer, the test driver and screenshots.
  QWidget* widget() const { return widget_; }

  std::function<void()> GotFocus;
  std::function<void()> LostFocus;
  std::function<void()> DblClick;
  std::function<void(int& KeyCode, int Shift)> KeyDown;
  std::function<void(int& KeyCode, int Shift)> KeyUp;
  std::function<void(int& KeyAscii)> KeyPress;
  std::function<void(int Button, int Shift, float X, float Y)> MouseDown;
  std::function<void(int Button, int Shift, float X, float Y)> MouseUp;
  std::function<void(int Button, int Shift, float X, float Y)> MouseMove;

  // For the layer: a left click released over the control (controls whose
  // Click comes from the mouse: labels, pictures, frames).
  virtual void mouseClicked() {}
  // For the layer: the widget that takes focus and keys (the widget itself
  // unless the control wraps an inner editor).
  virtual QWidget* focusWidget() const { return widget_; }

protected:
  Control(Container* container, const QString& name);
  // The widget the control's widget belongs in: its container's child area
  // (none for a control without a container). Widgets are made there rather
  // than made loose and moved in: a move hands the widget and every widget
  // inside it the container's font and palette again (a combo box makes its
  // drop-down list for that), which is most of what a control costs to make.
  QWidget* parentArea() const;
  // Makes w the control's widget: parents it in the container (when it was
  // not made there), applies the control's settings and routes its input to
  // the callbacks.
  void attach(QWidget* w);
  // Routes input of an inner widget (the editor of a combo box) too.
  void watch(QWidget* inner);
  // The colours the control has before code sets any (they are not applied:
  // the widget keeps the desktop's palette until code sets a colour).
  void setDefaultColours(int back, int fore);
  // Applies the colours to the widget; controls with their own painting override.
  virtual void applyColours();

private:
  QWidget* widget_ = nullptr;
  QString toolTip_;
  QString whatsThis_;
  int helpId_ = 0;
  int backColor_ = vbButtonFace;
  int foreColor_ = vbButtonText;
  bool backSet_ = false;
  bool foreSet_ = false;
  int mousePointer_ = vbDefault;
  int tabIndex_ = 0;
  bool ownFont_ = false;
  ui::Font font_;
};

}  // namespace ui
