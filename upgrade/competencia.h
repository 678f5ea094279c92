// Tab data of the previous model: the competitor tables' unit counts and the
// old brand tables, which become the product catalogues.
#pragma once

namespace upgrade {

// For CompetenciaT, CompetenciaOf and CompetenciaInf in this order: the field
// Unidades becomes a Currency field of the same name (Null becomes 0), each
// table in one transaction. The converted profile's competitor columns name
// Unidades, so the values stay where the profile and the adaptation job
// look for them. A missing table or field, or a Unidades that is Currency
// already, is left alone; the first failure is raised and that table keeps
// its old field with every value.
void ConvertirUnidadesCompetencia();

// Creates the missing product catalogues Products1 to Products3 (Level0,
// Note0 ... Level19, Note19), copies each old brand table that exists
// (Marcas, MarcasInf, MarcasT) into its catalogue, one row per brand and
// model except the brand "PRODUCTO" and Null brands (Level0 brand, Level1
// model, every other field "?"), and deletes the copied tables: all in one
// transaction. An old table whose catalogue already exists is neither copied
// nor deleted (raises 3010 before anything is kept). Once a brand table was
// copied and the copy kept, the list columns are pointed at the catalogues
// (ApuntarColumnasAProductos); without one, or after a failure, the profile
// is not changed.
void CrearProductosDesdeMarcas();

// Points the profile's drop-down list columns of kind "0" (sectors in use,
// tabs and columns within their counts) at the catalogues: item 5 Marcas,
// MarcasInf, MarcasT become Products1, Products2, Products3, item 4 Marca and
// Modelo become Level0 and Level1, item 6 becomes "?". In memory only.
// Raises 9 for counts past the profile's bounds.
void ApuntarColumnasAProductos();

}  // namespace upgrade
