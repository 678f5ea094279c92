// The ways the cursor gets into a grid cell's in-place editor, for the tables
// of the editor tests: the editor opened by a click or by a double click
// (whose second click lands in the open editor, as the desktop sends it),
// then typing at once or after End, Home, Ctrl+A or a turn of the wheel; or
// typing and then Escape.
#pragma once

#include "platform/ui/control.h"
#include "platform/ui/testing/driver.h"

#include <QString>
#include <functional>

namespace testsupport {

enum class Via { Clic, DobleClic, Fin, Inicio, Todo, Rueda, Escape };
inline constexpr Via kVias[] = {Via::Clic, Via::DobleClic, Via::Fin, Via::Inicio, Via::Todo, Via::Rueda, Via::Escape};

inline const char* nombreVia(Via via) {
  static const char* const nombres[] = {"clic", "doble clic", "Fin", "Inicio", "Ctrl+A", "rueda", "Escape"};
  return nombres[int(via)];
}

// What a case expects after the way: `antes` after Escape, `alFinal` after
// End, `alPrincipio` after Home, else `sustituido` (what was typed replaced
// the selected value).
inline QString esperadoPorVia(Via via, const QString& sustituido, const QString& alFinal, const QString& alPrincipio,
                              const QString& antes) {
  switch (via) {
    case Via::Escape: return antes;
    case Via::Fin: return alFinal;
    case Via::Inicio: return alPrincipio;
    default: return sustituido;
  }
}

// Opens the cell's editor the way's way (`clic` and `dobleClic` press the
// cell), then moves as the way says and types `texto`; Escape is left to the
// caller, after it. Answers the open editor, or null (after failing) when
// none opened or the user could not do a step.
inline ui::Control* teclearPorVia(ui::testing::Driver& d, Via via, const std::function<bool()>& clic,
                                  const std::function<bool()>& dobleClic, const std::function<ui::Control*()>& abierto,
                                  const QString& texto) {
  if (!(via == Via::DobleClic ? dobleClic() : clic())) return nullptr;
  ui::Control* editor = abierto();
  if (!editor || !editor->Visible()) {
    d.fail(QStringLiteral("no editor opened over the cell (%1)").arg(QString::fromLatin1(nombreVia(via))));
    return nullptr;
  }
  bool hecho = true;
  if (via == Via::Fin) hecho = d.press(*editor, ui::vbKeyEnd);
  if (via == Via::Inicio) hecho = d.press(*editor, ui::vbKeyHome);
  if (via == Via::Todo) hecho = d.press(*editor, 'A', ui::vbCtrlMask);
  if (via == Via::Rueda) hecho = d.wheel(*editor, 2);
  return hecho && d.type(*editor, texto) ? editor : nullptr;
}

}  // namespace testsupport
