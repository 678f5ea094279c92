// The small tables of the current model that an older database lacks. Each
// step, after the write guard, creates its table only when it is missing,
// with its rows, in one transaction; a table that exists is left as it is.
#pragma once

namespace upgrade {

// StaticoTitulosPersona (Titulo): "Sr", "Sra", "Srta", "Don", "Doña".
void CrearTitulosPersona();
// StaticoTipoAlertas (Alerta): the profile's TituloRobinson, then "Vip".
void CrearTiposAlerta();
// Alfanumericos (Alfanumerico), empty.
void CrearAlfanumericos();

}  // namespace upgrade
