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
// Whether the parts name a date and time a date field can hold: one that
// exists (years from 1601) and is not on 1 January 2200, the stored form of
// no date, which typed in full would empty the field without a word. Every
// editor reads what was typed through this, so that date is refused as one
// the field cannot hold.
bool PartesExisten(const PartesFecha& p);

// One run of typing into a picker.
class TecleoFecha {
public:
  // A new edit: nothing typed yet, typing read.
  void empezar();
  // A key the picker received (KeyPress): digits and the separators "/",
  // "-", "." (between the date's parts), ":" and " " join the run, the first one noting the part the picker is
  // in (0 the day) and its value's parts (`antes`), which the run is laid
  // over. False for any other key, which the caller takes as the end of the
  // run (cerrar).
  bool tecla(int caracter, int parteActual, const PartesFecha& antes);
  // Ends the run. With something typed and read, sets `p` to the parts typed
  // laid over those the picker had when the run began, and answers true:
  // part by part from the part
  // the run began in, up to `partes` parts, a part ending when it is full,
  // when no further digit could follow or at a separator. A run whose
  // separators name more parts than remain from where it began begins
  // further back, wherever the cursor stood: "29/02/2025 10:15" is a whole
  // date, and "10:15" typed in the minutes (in a date with a time) hours
  // and minutes; for a yearly date (`anual`) one "/" stands between the day
  // and the month ("31/04" after End). "-" and "." count as "/", and a year
  // ended with one or two digits is 2000 to 2029 or 1930 to 1999. A run with more digits than the
  // parts from where it began hold is a whole date typed in one go, read
  // from the first part ("15012027" after End is 15/01/2027); one that not
  // even the whole date holds answers true with a day 0, a date that does
  // not exist. Typing afterwards starts a new run, laid over what the
  // picker then holds and from the part it then stands in: after Backspace
  // or Delete empties a part, the digits typed next are that part's. The
  // editors swallow every key the run reads, so a run that stopped reading
  // would lose them without a word.
  bool cerrar(int partes, PartesFecha& p, bool anual = false);
  // What the run typed so far reads as, in `p` as cerrar would give it,
  // without ending the run, so that the picker can show it while the keys
  // are typed; `siguiente` is the part the next digit goes into. False
  // when nothing is typed (or the picker's own reading counts). `ultima`,
  // when given: the last part the run wrote so far, as ultimaParte.
  bool vista(int partes, PartesFecha& p, bool anual, int& siguiente, int* ultima = nullptr) const;
  // Whether a run is being read (something typed, not yet ended).
  bool enCurso() const { return !tecleo_.isEmpty(); }
  // The last part the run that cerrar ended wrote (2 the year), -1 none:
  // a yearly date typed with its year names that year.
  int ultimaParte() const { return ultimaParte_; }

private:
  static bool leer(const QString& tecleo, int inicio, int partes, bool anual, PartesFecha& p, int* siguiente,
                   int& ultimaParte);
  QString tecleo_;
  int inicio_ = 0;
  PartesFecha antes_;
  int ultimaParte_ = -1;
};

}  // namespace foundation
