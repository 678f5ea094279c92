// The profile of the fourth version of the data model and its conversion.
//
// That profile is the leading block of today's profile record (PerfilV4, the
// same members() list, so its file layout is written down once); a file
// written by the fourth version holds that block alone. ConvertirPerfilV4
// writes, from the block's names, flags and captions, the descriptors of its
// three sectors, eighteen tabs and 73 columns, sets VersionPerfil to 3 and
// saves the profile. The client-card descriptors are left to CrearPerfilV5.
#pragma once

#include "foundation/perfil.h"

#include <QString>

namespace upgrade {

using PerfilV4 = foundation::BloquePerfilV4;

// Every comma of texto becomes one blank, in place; answers the new text.
// The length is unchanged.
QString QuitarComas(QString& texto);

// Converts app().Perfil (read from a fourth-version file, OffsetIdioma set)
// and saves it with GuardarPerfil. The names, tab names and captions used
// are cleaned in the block itself (QuitarComas) and saved so. Raises what a
// step raises (326 for a string the language lacks) before anything is
// saved; answers whether the save succeeded.
bool ConvertirPerfilV4();

}  // namespace upgrade
