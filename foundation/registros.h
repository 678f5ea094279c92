// The settings records and the maintenance lock record: each file holds one
// record, written and read whole from its first byte by the record writer and
// reader of the file layer (platform/files/records.h), which walk the members
// listed by members() in file order:
//
//   files::writeRecordFile(ruta, config);   // ConfigInicio -> Velnaris.ini
//   files::readRecordFile(ruta, prefs);     // Personal.ini -> Preferencias
//
// A member-wise default-constructed record holds what the program holds before
// anything is read: empty strings, zero numbers, an Empty variant. The default
// values of the settings are applied by AplicarDefectos, never by the
// constructors, because the loading rules apply them only in some cases and
// leave some members alone.
#pragma once

#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/variant.h"

#include <QString>
#include <array>
#include <cstddef>
#include <type_traits>

namespace foundation {

// A fixed-size array member with the platform's indexing: a(i), a(i, j) or
// a(i, j, k), every index counted from 0, the first index fastest in memory
// and on disk (element i + D0 * j + D0 * D1 * k). An index outside its bounds
// raises 9 (subscript out of range) and touches nothing. The elements lie in
// `flat`, which members() hands to the record walkers.
template <class T, int... Dims>
struct CheckedArray {
  static_assert(sizeof...(Dims) >= 1 && ((Dims > 0) && ...));
  static constexpr std::size_t kSize = (std::size_t(Dims) * ...);

  std::array<T, kSize> flat{};

  template <class... I>
    requires(sizeof...(I) == sizeof...(Dims) && (std::is_integral_v<I> && ...))
  T& operator()(I... index) {
    return flat[offset(qint64(index)...)];
  }
  template <class... I>
    requires(sizeof...(I) == sizeof...(Dims) && (std::is_integral_v<I> && ...))
  const T& operator()(I... index) const {
    return flat[offset(qint64(index)...)];
  }

  // The position in `flat` of the element at the given indexes; raises 9
  // when one of them lies outside its bounds.
  template <class... I>
    requires(sizeof...(I) == sizeof...(Dims))
  static std::size_t offset(I... index) {
    constexpr qint64 bounds[] = {Dims...};
    const qint64 indexes[] = {qint64(index)...};
    std::size_t position = 0;
    std::size_t stride = 1;
    for (std::size_t k = 0; k < sizeof...(Dims); ++k) {
      if (indexes[k] < 0 || indexes[k] >= bounds[k]) base::raise(9);
      position += std::size_t(indexes[k]) * stride;
      stride *= std::size_t(bounds[k]);
    }
    return position;
  }
};

// Start-up record, Velnaris.ini in the program folder: four strings and a
// 16-bit integer.
struct ConfigInicio {
  QString BaseInicio;       // full path of the database file
  QString ReservadoInicio;  // "?" as the database chooser writes it; read by nothing
  QString NombrePerfil;     // file name of the live profile ("PerfilReal.pfl")
  QString ModoPermisos;     // "3" login, "2" after a login, "0" low security
  qint16 ModoRemoto = 0;    // remote-access display option

  template <class V>
  void members(V& v) {
    v(BaseInicio);
    v(ReservadoInicio);
    v(NombrePerfil);
    v(ModoPermisos);
    v(ModoRemoto);
  }
};

// Personal preferences, Personal.ini (per workstation, or per manager at
// security level "3").
struct Preferencias {
  QString Idioma;                      // "Spain" or "German": sets OffsetIdioma
  // Mostrar(0) extended company list, Mostrar(1) start maximised. The two
  // elements are not next to each other in the file: Jornada lies between.
  CheckedArray<qint16, 2> Mostrar;
  QString Jornada;                     // start of the working day; "" marks the record unusable
  qint32 Historicos = 0;               // days of history in the main window
  QString GestorOrdenador;             // habitual manager of this computer
  quint8 AcOutlook = 0;                // periodic Outlook update on
  CheckedArray<qint16, 6> OpcionesAntiguas;  // options of an older version
  qint16 OOrdenado = 0;                // Outlook contacts by initial letter
  qint16 OCalendario = 0;              // appointments (true) or tasks (false)
  qint32 Tiempo = 0;                   // reminder minutes
  qint16 OAdjuntar = 0;                // attach the record's document
  quint8 ReemplazarContactos = 0;      // delete and re-add existing contacts
  QString AcCada;                      // minutes between Outlook updates
  QString ProxDias;                    // days ahead sent to Outlook
  CheckedArray<QString, 177> PActualizar;  // tabs feeding Outlook; "" unused
  qint16 AcContactos = 0;              // update the manager's contacts next time
  base::Variant ColorSeleccion;        // grid selection colour (a 32-bit integer)

  template <class V>
  void members(V& v) {
    v(Idioma);
    v(Mostrar.flat[0]);
    v(Jornada);
    v(Mostrar.flat[1]);
    v(Historicos);
    v(GestorOrdenador);
    v(AcOutlook);
    v(OpcionesAntiguas.flat);
    v(OOrdenado);
    v(OCalendario);
    v(Tiempo);
    v(OAdjuntar);
    v(ReemplazarContactos);
    v(AcCada);
    v(ProxDias);
    v(PActualizar.flat);
    v(AcContactos);
    v(ColorSeleccion);
  }
};

// Window layout, VelPos.ini (same folder as Personal.ini): 49 bytes, all
// numbers; sizes and positions in twips, 0 meaning "not saved yet", list
// positions from 0.
struct PosVentana {
  qint32 AltoAgenda = 0;
  qint32 AnchoAgenda = 0;
  CheckedArray<quint8, 4> OpcionesBusqueda;  // advanced search C1..C4
  CheckedArray<qint32, 3> PosEditor;         // record editor Left, Top, Height
  quint8 CampoBusqueda = 0;                  // main window search-field list
  qint16 SeparadorPrincipal1 = 0;
  qint16 SeparadorPrincipal2 = 0;
  qint16 SeparadorPrincipal3 = 0;
  qint16 SeparadorCliente1 = 0;
  qint16 SeparadorCliente2 = 0;
  qint16 AnchoPrincipal = 0;
  qint16 AltoPrincipal = 0;
  CheckedArray<qint16, 2> MedidasCliente;    // client window width, height
  qint16 SeparadorProductos = 0;
  qint16 AltoProductos = 0;
  qint16 AnchoProductos = 0;

  template <class V>
  void members(V& v) {
    v(AltoAgenda);
    v(AnchoAgenda);
    v(OpcionesBusqueda.flat);
    v(PosEditor.flat);
    v(CampoBusqueda);
    v(SeparadorPrincipal1);
    v(SeparadorPrincipal2);
    v(SeparadorPrincipal3);
    v(SeparadorCliente1);
    v(SeparadorCliente2);
    v(AnchoPrincipal);
    v(AltoPrincipal);
    v(MedidasCliente.flat);
    v(SeparadorProductos);
    v(AltoProductos);
    v(AnchoProductos);
  }
};

// Shared preferences, VelPref.ini in the database folder.
struct PreferenciasBase {
  QString PDefecto;            // country of most clients
  QString Cif;                 // label of the fiscal identifier
  QString Symbolo;             // currency symbol
  quint8 ObligarGestor = 0;    // force assigning the sector managers
  QString REMailing;           // "sector,tab,ask" where mailings are registered
  QString RCartas;             // same for Access reports
  QString RCorreos;            // same for e-mails
  QString RFaxing;             // same for mass SMS
  qint16 OPara = 0;            // recipients visible (true) or blind copies
  QString DelegacionDefecto;   // default branch; "" marks the record unusable
  quint8 NoModFecha = 0;       // forbid changing the creation date of new records
  quint8 CodigoCliente = 0;    // number new clients automatically
  quint8 CCIF = 0;             // check the Spanish fiscal number

  template <class V>
  void members(V& v) {
    v(PDefecto);
    v(Cif);
    v(Symbolo);
    v(ObligarGestor);
    v(REMailing);
    v(RCartas);
    v(RCorreos);
    v(RFaxing);
    v(OPara);
    v(DelegacionDefecto);
    v(NoModFecha);
    v(CodigoCliente);
    v(CCIF);
  }
};

// The maintenance lock record, Bloqueo.bin in the database folder: a string
// and an 8-byte date.
struct RegBloqueo {
  QString Quien;       // who holds the lock
  base::Date Cuando;   // when it was taken, to the second

  template <class V>
  void members(V& v) {
    v(Quien);
    v(Cuando);
  }
};

// The default personal preferences: Idioma "Spain", Mostrar(0) and (1) 0,
// Jornada "08:00", Historicos 180, GestorOrdenador "", AcOutlook 0,
// OpcionesAntiguas -1 each, OOrdenado 0, OCalendario -1, Tiempo 30,
// OAdjuntar -1, ReemplazarContactos 1, AcCada "30", ProxDias "14",
// ColorSeleccion the 32-bit integer 16773087. PActualizar and AcContactos
// are not among the defaults and keep their values.
void AplicarDefectos(Preferencias& p);

// The window layout used when VelPos.ini is missing: every member 0 except
// PosEditor(0), SeparadorProductos, AltoProductos and AnchoProductos, which
// keep their values.
void AplicarDefectos(PosVentana& p);

// The default shared preferences. pais and cif are the string-table texts
// 3571 and 3570 (with the language offset) that the caller looked up:
// PDefecto pais, Cif cif, Symbolo "€", ObligarGestor 1, REMailing, RCartas,
// RCorreos and RFaxing "0,,", OPara -1, DelegacionDefecto "CENTRAL",
// NoModFecha 0, CodigoCliente 1. CCIF is not among the defaults and keeps
// its value.
void AplicarDefectos(PreferenciasBase& p, const QString& pais, const QString& cif);

}  // namespace foundation
