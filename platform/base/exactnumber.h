// A number as a text that keeps its value, for a number that becomes a text
// field's value (read from an expression, stored into a text field, imported
// into one): a whole number below 10^21 with all its digits
// ("18446744073709551616", "-9223372036854775808"), any other the fewest
// significant digits that read back (base::parseNumber) as the same double
// ("0,1", "0,3333333333333333", "1E+21"). Decimal comma and no grouping, as
// the system writes numbers; the same under every locale. It is not CStr,
// which keeps 15 significant digits.
#pragma once

#include <QString>

namespace base {

QString exactNumberText(double v);

}  // namespace base
