// Small helpers the client window's files share: the shared state, a
// descriptor item read as a number, the card's fonts and caption colour.
#pragma once

#include "foundation/appstate.h"
#include "platform/base/text.h"
#include "platform/ui/control.h"

#include <utility>

namespace clientwindow::comun {

inline foundation::AppState& st() { return foundation::app(); }

inline int numero(const QString& item) { return static_cast<int>(base::Val(item)); }

inline ui::Font verdana(double size, bool bold = false, bool underline = false) {
  ui::Font f{QStringLiteral("Verdana"), size, bold};
  f.Underline = underline;
  return f;
}

// The caption back colour: the user's selection colour, or its default.
inline int colorSeleccion() {
  const base::Variant& c = st().Preferencias.ColorSeleccion;
  return c.isNumber() ? static_cast<int>(c.toLong()) : 16773087;
}

// The client on the other side of a relation, from its tree node's text
// "Empresa <Delegacion>".
inline std::pair<QString, QString> otroLado(const QString& texto) {
  const qsizetype k = texto.indexOf(QLatin1Char('<')) + 1;
  const QString empresa = k >= 2 ? texto.left(k - 2) : QString();
  QString delegacion = texto.mid(empresa.size() + 2);
  delegacion.chop(1);
  return {empresa, delegacion};
}

}  // namespace clientwindow::comun
