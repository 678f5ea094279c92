// Report definitions (*.Vrp in the database folder's Reports folder) and
// saved filter values (*.vpr below the program folder's Prefreps folder):
// their records, the report field descriptor, and reading and writing them.
//
// Both records are written and read whole at byte 1 by the record writer and
// reader of the file layer (Windows-1252 texts with a 16-bit length, no
// padding). A file is written through a temporary file beside it and renamed
// into place, so it holds the old record or the new one, never a part; a
// write that fails raises and leaves the old file as it was.
//
// A report field descriptor holds four comma items, written left to right as
// type, table, field, source and read from the right with LeerDato: item 4
// the type code ("0" date, "1" text, ... "GES" a sector's manager), item 3
// the table, item 2 the field, item 1 a list field's source. "255" marks a
// free slot.
#pragma once

#include "platform/base/variant.h"

#include <QString>
#include <array>

namespace reports {

inline constexpr int kRanuras = 101;    // Filtros, Campos, Valores: 0..100
inline constexpr int kGestores = 81;    // Gestores: 0..80
inline const QString kLibre = QStringLiteral("255");

struct RegInforme {
  QString Nombre;
  base::Variant Descripcion = base::Variant(QString());
  std::array<QString, kRanuras> Filtros;
  std::array<QString, kRanuras> Campos;
  QString Reservado;  // "1" in a new definition; never read
  std::array<QString, kGestores> Gestores;
  QString Autor;
  qint16 Version = 0;
  QString IdInforme;

  template <class V>
  void members(V& v) {
    v(Nombre);
    v(Descripcion);
    v(Filtros);
    v(Campos);
    v(Reservado);
    v(Gestores);
    v(Autor);
    v(Version);
    v(IdInforme);
  }
};

struct RegPrefInforme {
  std::array<QString, kRanuras> Valores;
  qint16 Version = 0;
  QString IdInforme;

  template <class V>
  void members(V& v) {
    v(Valores);
    v(Version);
    v(IdInforme);
  }
};

// A new definition as the window starts one: every slot free, Version 1,
// the reserved text "1", no identifier.
RegInforme InformeNuevo();
// Saved values that apply to nothing: every slot "255", Version 255, no id.
RegPrefInforme PreferenciasVacias();

// The parts of a descriptor (from the right with LeerDato; "" where the
// descriptor cannot be read).
struct Descriptor {
  QString tipo, tabla, campo, origen;
  static Descriptor de(const QString& texto);
};
bool libre(const QString& ranura);

// How a definition or saved-filter file held its record.
enum class Lectura { Entera, Danada };
// Reads a definition (a saved-filter record). A file that ends before its
// record does, holds bytes after it or is longer than any record could be
// reads as Danada, as does a definition whose used slots hold a descriptor
// LeerDato cannot read (over 255 characters) and a manager slot over 40
// characters. Raises 53 when the file is missing, 75 when it cannot be read.
Lectura LeerInforme(const QString& ruta, RegInforme& r);
Lectura LeerPreferencias(const QString& ruta, RegPrefInforme& r);
// Writes the record whole through a temporary file; raises the file layer's
// error when it cannot (the old file stays).
void EscribirInforme(const QString& ruta, RegInforme& r);
void EscribirPreferencias(const QString& ruta, RegPrefInforme& r);

// A new identifier: ddmmyyyy, three random pairs 00..98, hhmmss (20 digits).
QString NuevoIdInforme();
// The name of a new definition file in carpeta made at `cuando`: ddmmyyyy
// hhmmss ".Vrp"; when that exists, the full Spanish weekday, ddmm, hhmmss
// ".Vrp"; when that exists too, the first name followed by "-2", "-3" ...
// that does not exist, so that no definition is ever replaced.
QString NuevoNombreInforme(const QString& carpeta, const base::Date& cuando);
// The saved-filter file of a definition file: its last three characters
// replaced by "vpr".
QString NombrePreferencias(const QString& ficheroInforme);

}  // namespace reports
