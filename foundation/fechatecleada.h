// Dates typed into a date picker, read as the user typed them.
//
// A date picker refuses a key that would make a date that does not exist
// (29, then 02, with the year still 2026) and carries on with another date,
// so what it holds afterwards is not what the user meant. The editors that
// use one collect the keys of each run of typing here and read them part by
// part: what was typed then either names a date, or is refused as one that
// does not exist.
#pragma once

#include "platform/base/date.h"

#include <QString>

namespace foundation {

// The parts of a date in the order a picker shows them ("dd/MM/yyyy HH:mm").
struct PartesFecha {
  int dia = 0, mes = 0, ano = 0, hora = 0, minuto = 0;
};
PartesFecha PartesDe(const base::Date& fecha);
// Whether the parts name a date and time that exist (years from 1601).
bool PartesExisten(const PartesFecha& p);

// One run of typing into a picker.
class TecleoFecha {
public:
  // A new edit: nothing typed yet, typing read.
  void empezar();
  // A key the picker received (KeyPress): digits and the separators "/",
  // ":" and " " join the run, the first one noting the part the picker is
  // in (0 the day). False for any other key, which the caller takes as the
  // end of the run (cerrar(false, ...)).
  bool tecla(int caracter, int parteActual);
  // Ends the run. With something typed and read, lays the parts typed over
  // `p` (the picker's value) and answers true: part by part from the part
  // the run began in, up to `partes` parts, a part ending when it is full,
  // when no further digit could follow or at a separator. A run whose
  // separators name more parts than remain from where it began begins
  // further back, wherever the cursor stood: "29/02/2025 10:15" is a whole
  // date, and "10:15" typed in the minutes (in a date with a time) hours
  // and minutes. `seguir`: typing
  // afterwards starts a new run; otherwise (a key that edited inside a
  // part) the picker's own reading counts until the edit closes.
  bool cerrar(bool seguir, int partes, PartesFecha& p);

private:
  QString tecleo_;
  int inicio_ = 0;
  bool valido_ = true;
};

}  // namespace foundation
