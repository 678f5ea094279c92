// The profile record: the firm's data model (client-card fields and groups,
// sectors, tabs and their columns) as descriptor strings, stored whole in the
// live profile PerfilReal.pfl and in exported profiles by the record writer
// and reader of the file layer.
//
// On disk the record takes 3,575 bytes of numbers and raw bytes plus, for each
// of its 11,092 strings, a 2-byte count and its characters. Every member is
// kept as read, the unused and reserved ones included, so a profile read and
// written again gives the same bytes. A Perfil holds some 11,000 strings:
// keep it on the heap (or in the shared state), not on the stack.
#pragma once

#include "foundation/registros.h"

#include <QString>
#include <array>

namespace foundation {

inline constexpr int kSectorSlots = 11;  // sectors 0..10
inline constexpr int kTabSlots = 16;     // tabs 0..15 of each sector
inline constexpr int kColumnSlots = 20;  // columns 0..19 of each tab
inline constexpr int kFieldSlots = 201;  // DefCampos 0..200
inline constexpr int kGroupSlots = 13;   // DefSegmentos 0..12

// The leading block of the profile, the whole profile of the fourth version
// of the data model: 129 strings and 21 16-bit integers. The current program
// only writes it back, apart from the version upgrade and a few captions
// shown in messages. Element i of the V4 arrays is the sector, tab or flag
// numbered i + 1 by the old model.
struct BloquePerfilV4 {
  CheckedArray<QString, 3> NombreSectorV4;
  CheckedArray<qint16, 3> VisibleSectorV4;      // True (-1) or False (0)
  CheckedArray<QString, 18> NombreApartadoV4;   // six per sector, sector by sector
  CheckedArray<qint16, 18> VisibleApartadoV4;
  // The 108 strings that end the block, counted from 0: 73 column captions,
  // 15 texts nothing reads, 19 field captions and the profile identifier.
  CheckedArray<QString, 108> Cadenas;

  // Column caption number 1..73 (string numero - 1); 9 outside.
  QString& TituloColumnaV4(int numero);
  // Unread text number 1..15 (string 72 + numero); 9 outside.
  QString& TextoV4(int numero);

  QString& TituloGrupo() { return Cadenas.flat[88]; }
  QString& TituloLocalidad() { return Cadenas.flat[89]; }
  QString& TituloEmpresa() { return Cadenas.flat[90]; }
  QString& TituloDelegacion() { return Cadenas.flat[91]; }
  QString& TituloCodPostal() { return Cadenas.flat[92]; }
  QString& TituloComunidad() { return Cadenas.flat[93]; }
  QString& TituloPais() { return Cadenas.flat[94]; }
  QString& TituloActividadE() { return Cadenas.flat[95]; }
  QString& TituloFecha() { return Cadenas.flat[96]; }
  QString& TituloNrCliente() { return Cadenas.flat[97]; }
  QString& TituloEmpleados() { return Cadenas.flat[98]; }
  QString& TituloFacturacion() { return Cadenas.flat[99]; }
  QString& TituloInversion() { return Cadenas.flat[100]; }
  QString& TituloDescuentos() { return Cadenas.flat[101]; }
  QString& TituloCuriosidades() { return Cadenas.flat[102]; }
  QString& TituloCif() { return Cadenas.flat[103]; }
  QString& TituloFPago() { return Cadenas.flat[104]; }
  QString& TituloRobinson() { return Cadenas.flat[105]; }
  QString& TituloCalle() { return Cadenas.flat[106]; }
  QString& SIDPerfil() { return Cadenas.flat[107]; }

  template <class V>
  void members(V& v) {
    v(NombreSectorV4.flat);
    v(VisibleSectorV4.flat);
    v(NombreApartadoV4.flat);
    v(VisibleApartadoV4.flat);
    v(Cadenas.flat);
  }
};

struct Perfil {
  BloquePerfilV4 PerfilV4;
  // 10 the current data model, below 10 an older one, above 10 a newer one.
  qint16 VersionPerfil = 0;
  CheckedArray<QString, kFieldSlots> DefCampos;      // "255" = free slot
  CheckedArray<QString, kGroupSlots> DefSegmentos;
  quint8 NumSectores = 0;                            // sectors in use, at most 10
  // Indexed (sector, tab, column): element sector + 11 * tab + 176 * column.
  CheckedArray<QString, kSectorSlots, kTabSlots, kColumnSlots> DefColumnas;
  CheckedArray<quint8, kSectorSlots, kTabSlots, kColumnSlots> TipoColumnas;
  CheckedArray<QString, kSectorSlots, kTabSlots, kColumnSlots> ParamColumnas;
  CheckedArray<QString, kSectorSlots, kTabSlots, kColumnSlots> NombreColumnas;
  CheckedArray<QString, kSectorSlots> DefSectores;   // "255" = free slot
  // Indexed (sector, tab): element sector + 11 * tab.
  CheckedArray<QString, kSectorSlots, kTabSlots> DefApartados;
  // Reserved members: nothing reads them; they are written back as read and
  // hold 0, "" and eight zero bytes in a new profile.
  qint16 Reservado1 = 0;
  QString Reservado2;
  std::array<quint8, 8> Reservado3{};
  QString Distribuidor;  // rich text of the about box and the feedback window

  // The captions and the identifier kept in the leading block.
  QString& TituloGrupo() { return PerfilV4.TituloGrupo(); }
  QString& TituloEmpresa() { return PerfilV4.TituloEmpresa(); }
  QString& TituloDelegacion() { return PerfilV4.TituloDelegacion(); }
  QString& TituloNrCliente() { return PerfilV4.TituloNrCliente(); }
  QString& TituloCif() { return PerfilV4.TituloCif(); }
  QString& SIDPerfil() { return PerfilV4.SIDPerfil(); }

  template <class V>
  void members(V& v) {
    PerfilV4.members(v);
    v(VersionPerfil);
    v(DefCampos.flat);
    v(DefSegmentos.flat);
    v(NumSectores);
    v(DefColumnas.flat);
    v(TipoColumnas.flat);
    v(ParamColumnas.flat);
    v(NombreColumnas.flat);
    v(DefSectores.flat);
    v(DefApartados.flat);
    v(Reservado1);
    v(Reservado2);
    v(Reservado3);
    v(Distribuidor);
  }
};

// Gives the reserved members the values of a new profile: 0, "" and eight
// zero bytes. Nothing else changes.
void setNewProfileReserved(Perfil& p);

// False when the record cannot be a profile: more than 10 sectors in use or
// a negative version.
bool PerfilPosible(const Perfil& p);

// Makes p a new empty profile: every string empty, every number 0, the
// reserved members as for a new profile (the state of a record never loaded).
void clearProfile(Perfil& p);

}  // namespace foundation
