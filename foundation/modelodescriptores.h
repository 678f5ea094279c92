// The firm's data model as the profile's descriptors hold it: the items of
// each kind of descriptor by name, and typed views over the profile arrays,
// so that readers and writers agree on what item n of a descriptor means.
//
// Every view reads through LeerDato's numbering (items from the right, see
// descriptores.h) and answers "" for an item a descriptor lacks or a
// descriptor that cannot be read; numbers are the numeric value of the item
// (Val: blanks before it skipped, so " 6" is 6, "" and "abc" are 0) and a
// flag is on exactly when that value is 1. Writers store counts and numbers
// as plain decimal text without blanks (dato()).
//
// A view holds a reference to its profile and indexes; it is meant to live
// for one statement or one routine, not to be kept.
#pragma once

#include "foundation/perfil.h"

#include <QString>

namespace foundation {

// Column type codes (TipoColumnas).
namespace tipo_columna {
inline constexpr quint8 Fecha = 0;
inline constexpr quint8 Texto = 1;
inline constexpr quint8 Memo = 2;
inline constexpr quint8 Casilla = 4;
inline constexpr quint8 Numero = 5;
inline constexpr quint8 Anual = 6;
inline constexpr quint8 Lista = 30;
inline constexpr quint8 Documentos = 255;
}  // namespace tipo_columna

// Item numbers, one namespace per kind of descriptor.
namespace item_sector {  // DefSectores(s)
inline constexpr int Nombre = 1, Visible = 2, Apartados = 3;
}
namespace item_apartado {  // DefApartados(s, t)
inline constexpr int Nombre = 1, Tabla = 2, Columnas = 3, Visible = 4;
}
namespace item_disposicion {  // DefColumnas(s, t, c)
inline constexpr int Ancho = 1, Ampliar = 2, Mostrada = 3;
}
namespace item_nombres {  // NombreColumnas(s, t, c)
inline constexpr int Titulo = 1, Campo = 2;
}
// ParamColumnas(s, t, c), by column type.
namespace item_fecha {
inline constexpr int Desfase = 1, Avisos = 2, Origen = 3, Modificable = 4, Borrable = 5, Ocultar = 6;
}
namespace item_texto {  // text and memo
inline constexpr int Defecto = 1, Vacio = 2, OA = 3;
}
namespace item_casilla {
inline constexpr int Marcado = 1, OA = 2;
}
namespace item_numero {
inline constexpr int Defecto = 1, Moneda = 2, Simbolo = 3, OA = 4, Modificable = 5, Codigo = 6, Prefijo = 7;
}
namespace item_anual {
inline constexpr int Ocultar = 1, OA = 2;
}
namespace item_documentos {
inline constexpr int Adjuntar = 1, VerInfo = 2, Plantillas = 3, Icono = 4;
}
namespace item_lista {
inline constexpr int Editable = 1, Seleccionable = 2, Origen = 3, CampoOrigen = 4, TablaOrigen = 5, Defecto = 6,
                     Clase = 7, UnaColumna = 8, OA = 9;
}
// Kinds of list (item_lista::Clase).
namespace clase_lista {
inline constexpr int Productos = 0, Cliente = 1, Valores = 2, OtrosApartados = 3;
}
namespace item_campo {  // DefCampos(i)
inline constexpr int Bloqueo = 1, Posicion = 2, Segmento = 3, EsDelegacion = 4, EsEmpresa = 5, Busqueda = 6,
                     Principal = 7, Lista = 8, Tipo = 9, Campo = 10, Tabla = 11, Titulo = 12, Modo = 13,
                     Defecto = 14;
}
namespace item_segmento {  // DefSegmentos(i)
inline constexpr int Constante = 1, Visible = 2, Orden = 3, Numero = 4, Nombre = 5;
}

// "255": a free slot of a descriptor array.
inline const QString kSlotLibre = QStringLiteral("255");

// Item n of a descriptor ("" when missing or unreadable), its number, its flag.
QString dato(const QString& descriptor, int n);
int numeroDato(const QString& descriptor, int n);
bool marcaDato(const QString& descriptor, int n);
// A number as descriptors store it: decimal digits, no blanks.
QString dato(int numero);

struct ColumnaPerfil {
  const Perfil& p;
  int s, t, c;

  quint8 tipo() const { return p.TipoColumnas(s, t, c); }
  const QString& disposicion() const { return p.DefColumnas(s, t, c); }
  const QString& parametros() const { return p.ParamColumnas(s, t, c); }
  const QString& nombres() const { return p.NombreColumnas(s, t, c); }

  QString param(int n) const { return dato(parametros(), n); }
  int paramNumero(int n) const { return numeroDato(parametros(), n); }
  bool paramMarca(int n) const { return marcaDato(parametros(), n); }

  QString titulo() const { return dato(nombres(), item_nombres::Titulo); }
  QString campo() const { return dato(nombres(), item_nombres::Campo); }
  int ancho() const { return numeroDato(disposicion(), item_disposicion::Ancho); }
  bool ampliar() const { return marcaDato(disposicion(), item_disposicion::Ampliar); }
  bool mostrada() const { return marcaDato(disposicion(), item_disposicion::Mostrada); }

  // A date column that raises agenda reminders.
  bool esAgenda() const { return tipo() == tipo_columna::Fecha && paramMarca(item_fecha::Avisos); }
  // A number column that holds a running code (prefix + six digits).
  bool esCodigo() const { return tipo() == tipo_columna::Numero && param(item_numero::Codigo) == QLatin1String("1"); }
  // A list column of a product catalogue, and its level (last two characters
  // of item 3; -1 when they are no number).
  bool esProducto() const {
    return tipo() == tipo_columna::Lista && param(item_lista::Clase) == QLatin1String("0");
  }
  int nivelProducto() const;
};

struct ApartadoPerfil {
  const Perfil& p;
  int s, t;

  const QString& descriptor() const { return p.DefApartados(s, t); }
  QString nombre() const { return dato(descriptor(), item_apartado::Nombre); }
  QString tabla() const { return dato(descriptor(), item_apartado::Tabla); }
  // The column count, kept within the slots (0..20).
  int columnas() const;
  bool visible() const { return marcaDato(descriptor(), item_apartado::Visible); }
  ColumnaPerfil columna(int c) const { return ColumnaPerfil{p, s, t, c}; }
};

struct SectorPerfil {
  const Perfil& p;
  int s;

  const QString& descriptor() const { return p.DefSectores(s); }
  bool libre() const { return descriptor() == kSlotLibre; }
  QString nombre() const { return dato(descriptor(), item_sector::Nombre); }
  bool visible() const { return marcaDato(descriptor(), item_sector::Visible); }
  // The tab count, kept within the slots (0..16).
  int apartados() const;
  ApartadoPerfil apartado(int t) const { return ApartadoPerfil{p, s, t}; }
};

// Column (s, t, c) takes type `tipo` with that type's default layout and
// parameters (a list column's source is the tab's own table and the column's
// own field). A code outside the column types sets only the type byte.
void DefectoPorTipo(Perfil& p, int s, int t, int c, quint8 tipo);

// The record-grid width, in twips, a column of type `tipo` is made with (the
// one DefectoPorTipo writes); 0 for a code outside the column types.
int AnchoPorTipo(quint8 tipo);
// The width the column designer puts back when a column stops being hidden,
// whatever its type.
inline constexpr int kAnchoVisibleDisenador = 1000;
// Whether `ancho` (item 1 of a column's layout) is one of the widths the
// designer writes by itself for a column of type `tipo`, rather than one the
// user gave it: the type's own, or the one put back on showing a column.
// Widths the user drags are whole pixels, or divided by the grid's factor
// for columns that follow the window, and so practically never these.
bool AnchoDelDisenador(quint8 tipo, double ancho);

}  // namespace foundation
