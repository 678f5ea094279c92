// The C library's locale of a desktop in another language, for the tests of
// what the program writes: Qt's application object sets the C library's
// locale from the desktop's at start, and every host of the program's code
// then puts the numeric conventions back to C (base::useCNumericLocale).
// EscritorioEn does both for the test's scope and gives the test's own
// locale back at its end.
//
// The locales are made by ./dev (es_ES.UTF-8, de_DE.UTF-8): a test that
// needs one that is missing fails and says so (ok() and falta()).
#pragma once

#include "platform/base/numerico.h"

#include <clocale>
#include <string>

namespace testsupport {

// The desktops the writers are tried under.
inline const char* const kEscritorios[] = {"C", "es_ES.UTF-8", "de_DE.UTF-8"};

class EscritorioEn {
public:
  explicit EscritorioEn(const char* nombre, bool comoElPrograma = true) : nombre_(nombre) {
    antes_ = std::setlocale(LC_ALL, nullptr);
    ok_ = std::setlocale(LC_ALL, nombre) != nullptr;
    // Under that desktop the C library writes numbers with its separator.
    coma_ = ok_ && std::string(std::localeconv()->decimal_point) == ",";
    if (comoElPrograma) base::useCNumericLocale();
  }
  ~EscritorioEn() {
    std::setlocale(LC_ALL, antes_.c_str());
    base::useCNumericLocale();
  }
  EscritorioEn(const EscritorioEn&) = delete;
  EscritorioEn& operator=(const EscritorioEn&) = delete;

  bool ok() const { return ok_; }
  // Whether the desktop's own numbers have a decimal comma.
  bool comaDecimal() const { return coma_; }
  std::string falta() const {
    return "la configuración regional " + nombre_ + " no existe en este equipo: ./dev la crea";
  }

private:
  std::string nombre_;
  std::string antes_;
  bool ok_ = false;
  bool coma_ = false;
};

}  // namespace testsupport
