// The steps of the schema job, in the order the job runs them. The job's
// frame writes each step's status text, its tag and its progress value, and
// then calls the step's work only in the modes listed for it; the work reads
// the shared state (foundation::app(): BaseDatos, Perfil, RutaBase ...) and
// shows row progress through trabajo.vista.
#pragma once

#include "schema/vista.h"

namespace schema {

void PasoDirectoriosPlantillas(Trabajo& trabajo);  // step 1, mode 3
void PasoInventarioTablas(Trabajo& trabajo);       // step 2, modes 0, 3
void PasoGestores(Trabajo& trabajo);               // step 3, modes 0, 3
void PasoProductos(Trabajo& trabajo);              // step 4, modes 0, 3
void PasoAlfanumericos(Trabajo& trabajo);          // step 5, modes 0, 3
void PasoNotasAgenda(Trabajo& trabajo);            // step 6, modes 0, 3
void PasoSeguridadApartados(Trabajo& trabajo);     // step 7, modes 0 (fixed table), 1, 2, 3 (access columns)
void PasoTablasHuerfanas(Trabajo& trabajo);        // step 8, modes 1, 2, 3
void PasoTablasNuevas(Trabajo& trabajo);           // step 9, modes 0, 1, 2; may set fallido
void PasoRevisarInventario(Trabajo& trabajo);      // step 10, mode 3
void PasoCampoBusqueda(Trabajo& trabajo);          // step 11, modes 0 to 3
void PasoGuardarIdentificador(Trabajo& trabajo);   // step 12, modes 0, 1, 2

}  // namespace schema
