// Tests of two versions run the program under test as another version than
// the build's, through the version hook of platform/com/publicacion.h.
#pragma once

#include <QString>

namespace com::testing {

// The version com::programVersion() answers in this process from now on;
// an empty one gives the build's own back.
void setProgramVersion(const QString& version);

}  // namespace com::testing
