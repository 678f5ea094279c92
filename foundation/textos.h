// Looking texts up in the string table by language, and the two texts that
// the main window shares with every other window from start-up on.
//
// Every id is looked up plus the language offset (OffsetIdioma: 0 for Spain,
// 10000 for German). The table holds one language, so with the offset 10000
// every look-up fails; callers decide what follows, as they do for any
// missing text.
#pragma once

#include <QString>

namespace foundation {

// The platform error raised when the table has no text for an id.
inline constexpr int kErrorTextoNoEncontrado = 326;

// The text stored under id + offsetIdioma. Raises base::RuntimeError with
// number 326 ("Resource with identifier not found") when there is none.
// Callers that read fixed ids without the language pass 0.
QString Texto(int id, int offsetIdioma);

// The shared texts set once when the main window loads.
struct TextosCompartidos {
  QString TextoSinContacto;  // string 3568: the entry for "no contact person"
  QString TextoProducto;     // always "PRODUCT/SERVICE", whatever the language
};

// Fills the shared texts for the language. Raises 326 like Texto when the
// language has no text 3568.
TextosCompartidos TextosVPrincipal(int offsetIdioma);

}  // namespace foundation
