// The C library's numeric conventions for the whole process.
#include "platform/base/numerico.h"

#include <clocale>

namespace base {

void useCNumericLocale() { std::setlocale(LC_NUMERIC, "C"); }

}  // namespace base
