// The folding of content lines; see folding.h. A fold never falls inside a
// UTF-8 sequence, so every reader gets the characters written.
#include "platform/pim/folding.h"

namespace pim {

namespace {
constexpr int kLineaMaxima = 75;  // octets of a line, before folding
}

void appendFoldedLine(QByteArray& out, const QByteArray& contenido) {
  qsizetype i = 0;
  int limite = kLineaMaxima;
  while (contenido.size() - i > limite) {
    qsizetype corte = i + limite;
    while (corte > i && (uchar(contenido[corte]) & 0xC0) == 0x80) --corte;  // not inside a UTF-8 sequence
    out += contenido.mid(i, corte - i);
    out += "\r\n ";
    i = corte;
    limite = kLineaMaxima - 1;  // the leading blank counts
  }
  out += contenido.mid(i);
  out += "\r\n";
}

}  // namespace pim
