// The sample report definitions shipped with the program.
#pragma once

namespace foundation {

// Copies every report definition (*.Vrp, any letter case, files only) of the
// program's ejreps folder into the database folder's Reports folder, made
// when missing, replacing files of the same names. Reports nothing: a missing
// ejreps folder copies nothing and a copy that fails is skipped; files of
// Reports that are no samples stay.
void CopiarInformesEjemplo();

}  // namespace foundation
