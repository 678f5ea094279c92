// A manager's security record, as the security file VelSeg.ini keeps it: one
// fixed 273-byte record per manager (record 1 of the file is the header, whose
// Nombre holds the security level). The members below are in file order and
// the record walks them once for the reader and the writer of
// platform/files/records.h; on disk:
//
//   offset  bytes  member
//        0     40  Nombre           Windows-1252, blank-padded
//       40      2  CambiarClave     -1 true, 0 false (little-endian)
//       42    176  AccesoApartados  element sector + 11 * tab
//      218     12  PermNuevo ... PermAgenda, PermReservado
//      230     42  Clave            the stored password form, blank-padded
//      272      1  SoloPropios
//
// A default-made record is all zero with empty texts, as the program's global
// records are when it starts.
//
// EstadoSeguridad groups the four global records the program works with; the
// program's shared state holds one, and the security routines
// (security/seguridad.h) read and write it.
#pragma once

#include "platform/base/errors.h"
#include "platform/files/records.h"

#include <QtGlobal>
#include <array>

namespace foundation {

struct RegUsuario {
  static constexpr int kLength = 273;   // bytes of one record in the file
  static constexpr int kSectors = 11;   // sectors 0 to 10
  static constexpr int kTabs = 16;      // tabs 0 to 15 of each sector

  // The manager's name (a StaticoGestores.Gestor value); "B" marks a free
  // slot; in the header record, the security level ("0" or "3").
  files::FixedString<40> Nombre;
  // The password is temporary and must be changed at the next login.
  qint16 CambiarClave = 0;
  // Access to each tab: 0 the manager may not open it, anything else he may.
  std::array<quint8, kSectors * kTabs> AccesoApartados{};
  // Rights 0 to 10, each 1 granted or 0 not granted.
  quint8 PermNuevo = 0;       // 0 create clients
  quint8 PermSede = 0;        // 1 create branches
  quint8 PermBorrar = 0;      // 2 delete clients and branches
  quint8 PermEditar = 0;      // 3 change client data
  quint8 PermListas = 0;      // 4 add values to lookup lists
  quint8 PermAdmin = 0;       // 5 security administrator
  quint8 PermProductos = 0;   // 6 create products and services
  quint8 PermPlantillas = 0;  // 7 manage Office templates
  quint8 PermInformes = 0;    // 8 reports and printing a client
  quint8 PermBusqueda = 0;    // 9 advanced search
  quint8 PermAgenda = 0;      // 10 agenda
  quint8 PermReservado = 0;   // never set, carried along with the record
  // The password in its stored form (security/seguridad.h).
  files::FixedString<42> Clave;
  // 1: the manager sees only his own clients; 0: all clients.
  quint8 SoloPropios = 0;

  // The access byte of a tab. Raises 9 (subscript out of range) outside
  // sector 0..10, tab 0..15.
  quint8& access(int sector, int tab) { return AccesoApartados[index(sector, tab)]; }
  quint8 access(int sector, int tab) const { return AccesoApartados[index(sector, tab)]; }

  template <class V>
  void members(V& v) {
    v(Nombre);
    v(CambiarClave);
    v(AccesoApartados);
    v(PermNuevo);
    v(PermSede);
    v(PermBorrar);
    v(PermEditar);
    v(PermListas);
    v(PermAdmin);
    v(PermProductos);
    v(PermPlantillas);
    v(PermInformes);
    v(PermBusqueda);
    v(PermAgenda);
    v(PermReservado);
    v(Clave);
    v(SoloPropios);
  }

private:
  static std::size_t index(int sector, int tab) {
    if (sector < 0 || sector >= kSectors || tab < 0 || tab >= kTabs) base::raise(9);
    return std::size_t(sector + kSectors * tab);
  }
};

// The program's security records (all zero at start):
struct EstadoSeguridad {
  // The header as the running program knows it; only its Nombre is used, read
  // as the security level: "3" is high security, anything else low.
  RegUsuario CabeceraSeguridad;
  // The logged-in manager: his rights, tab access and SoloPropios rule.
  RegUsuario GestorActual;
  // The working record: every record read from the file comes back here and
  // every record written is taken from here.
  RegUsuario GestorEditado;
  // The record exactly as last read from the file or about to be written.
  RegUsuario BufferSeguridad;

  const QString& NivelSeguridad() const { return CabeceraSeguridad.Nombre.value; }
};

}  // namespace foundation
