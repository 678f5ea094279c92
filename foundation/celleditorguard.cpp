// An in-place editor's guard against what the user did not type; see celleditorguard.h.
#include "foundation/celleditorguard.h"

#include "platform/ui/control.h"
#include "platform/ui/datepicker.h"

#include <QApplication>
#include <QDateTimeEdit>
#include <QKeyEvent>
#include <QLineEdit>
#include <QWidget>

namespace foundation {

// Filters the events of an editor and its child widgets while the editor is visible. abierto()
// starts the timer that eventFilter() and clicEnSuCelda() both compare with the double-click time;
// until it runs, the timer is invalid and clicks pass through. The free functions below work on a
// date picker's sections without the guard.
CellEditorGuard::CellEditorGuard(ui::Control& editor, std::function<void()> seleccionarTodo, std::function<void()> escape)
    : editor_(editor), seleccionarTodo_(std::move(seleccionarTodo)), escape_(std::move(escape)) {
  vigilar();
}

void CellEditorGuard::vigilar() {
  // The parts a control is made of (a picker's or a combo's line) get the
  // events first: each is watched. Installing again only moves the filter.
  QWidget* w = editor_.widget();
  if (!w) return;
  w->installEventFilter(this);
  for (QWidget* parte : w->findChildren<QWidget*>()) parte->installEventFilter(this);
}

void CellEditorGuard::abierto() {
  // Picks up child widgets created since the constructor, as findChildren() returns only those
  // existing at the call.
  vigilar();
  abiertoEn_.start();
}

void CellEditorGuard::clicEnSuCelda() {
  if (!editor_.Visible()) return;
  editor_.SetFocus();
  if (abiertoEn_.isValid() && abiertoEn_.elapsed() <= QApplication::doubleClickInterval() && seleccionarTodo_)
    seleccionarTodo_();
}

bool CellEditorGuard::eventFilter(QObject* objeto, QEvent* evento) {
  if (!editor_.Visible()) return QObject::eventFilter(objeto, evento);
  switch (evento->type()) {
    case QEvent::Wheel: return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseButtonRelease:
      if (abiertoEn_.isValid() && abiertoEn_.elapsed() <= QApplication::doubleClickInterval()) {
        // The release is swallowed too, but does not select again.
        if (evento->type() != QEvent::MouseButtonRelease && seleccionarTodo_) seleccionarTodo_();
        return true;
      }
      break;
    case QEvent::KeyPress:
    case QEvent::ShortcutOverride:
      // Accepting ShortcutOverride makes Qt deliver Escape as a KeyPress instead of firing a
      // shortcut; the handler runs on the KeyPress alone, so once per press.
      if (escape_ && static_cast<QKeyEvent*>(evento)->key() == Qt::Key_Escape) {
        evento->accept();
        if (evento->type() == QEvent::KeyPress) escape_();
        return true;
      }
      break;
    default: break;
  }
  return QObject::eventFilter(objeto, evento);
}

void SeleccionarPrimeraParte(ui::DatePicker& picker) { SeleccionarParte(picker, 0); }

void SeleccionarParte(ui::DatePicker& picker, int parte) {
  QDateTimeEdit* e = picker.editor();
  // With three sections, 0 to 2 pass and 3 leaves the selection unchanged.
  if (parte < 0 || parte >= e->sectionCount()) return;
  e->setCurrentSectionIndex(parte);
  e->setSelectedSection(e->sectionAt(parte));
}

int ParteDelTecleo(ui::DatePicker& picker) {
  QDateTimeEdit* e = picker.editor();
  const QLineEdit* linea = e->findChild<QLineEdit*>();
  // An empty line also has selectedText() equal to text(), so it is excluded and falls to the
  // current section.
  if (linea && !linea->text().isEmpty() && linea->selectedText() == linea->text()) return 0;
  return e->currentSectionIndex();
}

}  // namespace foundation
