// Numbered runtime errors and the error trap.
//
// The platform layers report failures by throwing RuntimeError with the
// platform's error number (5 invalid argument, 6 overflow, 9 subscript out of
// range, 13 type mismatch, 52/53/58/70/75/76 file errors, 94 invalid use of
// Null, 3021 no current record, 3265 item not found, ...). Code that the
// system runs "with errors ignored" wraps each step in one ErrorTrap: the
// step's failure is recorded, the code goes on, and the few places whose
// behaviour depends on a failure test the trap's number.
#pragma once

#include <QString>
#include <exception>
#include <string>

namespace base {

class RuntimeError : public std::exception {
public:
  RuntimeError(int number, QString description = QString());
  int number() const noexcept { return number_; }
  const QString& description() const noexcept { return description_; }
  const char* what() const noexcept override { return what_.c_str(); }

private:
  int number_;
  QString description_;
  std::string what_;
};

// The platform's standard description of an error number ("Type mismatch").
QString errorDescription(int number);

// The program's own texts by id. Their table (resources/strings.tsv) lives
// above the platform, so it is handed down: every host of the program's code
// (the program, the updater, each module, the reader, the tests' main) sets
// it once at start, before anything raises. It answers nullptr for an id it
// lacks; setting nullptr takes the table away.
using TextTable = const QString* (*)(int id);
void setTextTable(TextTable table);

// The text under id in the table handed down, for a raise that describes its
// failure in the program's words; the id in digits should there be no table
// or no such text, so a description is never empty.
QString tableText(int id);

// Throws RuntimeError(number) with its standard description.
[[noreturn]] void raise(int number, const QString& description = QString());

// "On Error Resume Next": run(step) executes the step, and when it throws a
// RuntimeError records its number and description instead of propagating.
// number() is the number of the last failure since the last clear(), 0 for none.
class ErrorTrap {
public:
  template <class F>
  bool run(F&& step) {
    try {
      step();
      return true;
    } catch (const RuntimeError& e) {
      number_ = e.number();
      description_ = e.description();
      return false;
    }
  }
  // Runs a step that yields a value; on failure answers fallback.
  template <class T, class F>
  T value(F&& step, T fallback) {
    try {
      return step();
    } catch (const RuntimeError& e) {
      number_ = e.number();
      description_ = e.description();
      return fallback;
    }
  }
  int number() const { return number_; }
  const QString& description() const { return description_; }
  bool failed() const { return number_ != 0; }
  void clear() { number_ = 0; description_.clear(); }

private:
  int number_ = 0;
  QString description_;
};

}  // namespace base
