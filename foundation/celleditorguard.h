// What an in-place editor laid over a grid cell gets from the desktop beyond
// the user's typing is kept out of it, so that the value written back is the
// value typed:
// - a turn of the wheel over it changes nothing (a date picker would move a
//   part of its date, a list its choice, with nothing typed);
// - the clicks of the double click that opened it (those that reach it within
//   the desktop's double-click time of its opening) leave its whole value
//   selected, instead of placing the cursor or selecting the word or the date
//   part under the pointer, so that what is typed replaces the value;
// - Escape, when the owner gives a handler, goes to that handler only (it
//   puts the cell back as it was) and reaches neither the editor nor the
//   window's Cancel.
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <functional>

namespace ui {
class Control;
class DatePicker;
}

namespace foundation {

class CellEditorGuard : public QObject {
public:
  // `seleccionarTodo` selects the editor's whole value; `escape` may be empty.
  CellEditorGuard(ui::Control& editor, std::function<void()> seleccionarTodo, std::function<void()> escape);
  // The editor has just opened over a cell (call once it has the focus).
  void abierto();
  // A click on the editor's own cell beside it (an editor lower than its
  // row): the focus goes back to the editor, and when the click is the
  // second of the double click that opened it, its whole value is selected.
  void clicEnSuCelda();

protected:
  bool eventFilter(QObject* objeto, QEvent* evento) override;

private:
  void vigilar();
  ui::Control& editor_;
  std::function<void()> seleccionarTodo_, escape_;
  QElapsedTimer abiertoEn_;
};

// A date editor: its first part selected, so that typing replaces the date.
void SeleccionarPrimeraParte(ui::DatePicker& picker);
// The same for part `parte` (0 the first); nothing for a part it lacks.
void SeleccionarParte(ui::DatePicker& picker, int parte);
// The part a key typed now goes into: the first when the whole text is
// selected (Ctrl+A), else the part the cursor is in (0 the day).
int ParteDelTecleo(ui::DatePicker& picker);

}  // namespace foundation
