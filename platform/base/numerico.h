// The C library's numeric conventions for the whole process.
//
// Qt's application object sets the C library's locale from the user's
// desktop, and with it the decimal separator that printf and strtod use: on
// a Spanish desktop the libraries that write files through them (the
// spreadsheet writer among them) would write "1250,5" where their formats
// demand "1250.5". Every host of the program's code (the program, the
// updater, a process that loads one of the modules) calls this once its
// Qt application exists: numbers in files are then the same under every
// locale, while what the user sees keeps the program's Spanish forms (which
// never come from the C library's locale). Only the numeric category is
// set; the others keep the desktop's.
#pragma once

namespace base {

void useCNumericLocale();

}  // namespace base
