// What the reader helper and the program say to each other, shared by the
// helper's side (import/lector_helper.cpp) and the program's side
// (import/lector.cpp).
//
// Each message is a 32-bit length and a QDataStream payload (little-endian,
// so the texts' UTF-16 goes as it is in memory) whose first byte says what
// it is: the tables of the file, the columns of a table and its row count,
// one row, the end of the rows, or a refusal (a number and a description).
// A list is a 32-bit count and its items. A row is its values, each as its
// kind's code and its value, then the values that could not be read: their
// column and why, then the texts too long for any field, sent as Null:
// their column and their count of characters. A beat, sent about twice a second by a thread of the
// helper whatever its reading library does, says how far the helper has
// gone: the messages it has sent, the bytes of the file it has read, the
// processor time it has used and the bytes it has written other than its
// messages.
#pragma once

#include <QDataStream>
#include <QString>
#include <QtGlobal>

namespace importacion::protocolo {

// The reader's texts, from the program's one table of texts
// (resources/strings.tsv).
enum TextoLector : int {
  kTxtSinPrograma = 3700,
  kTxtNoSeInicia = 3701,
  kTxtDanado = 3702,
  kTxtNoSeLee = 3703,
  kTxtSuLectorDice = 3704,
  kTxtNoAvanza = 3705,
  kTxtRelee = 3706,
  kTxtSinLeer = 3707,
  kTxtParado = 3708,
  kTxtDetenida = 3709,
  kTxtCallado = 3710,
  kTxtNoTermina = 3711,
  kTxtMemoria = 3712,
  kTxtFallo = 3713,
  kTxtMasFilas = 3714,
  kTxtSinTablas = 3715,
  kTxtNoTabla = 3716,
  kTxtSinNumero = 3717,
  kTxtVersion = 3718,
  kTxtMemoriaLector = 3719,
  kTxtMensajeGrande = 3771,
  kTxtSinUnicode = 3785,
  kTxtSinMemoria = 3786,
  kTxtTextoLargo = 3787,
};
QString texto(TextoLector id);

// Both sides must speak the same: a helper of another version refuses.
constexpr char kVersion[] = "4";

enum Mensaje : qint8 { kTablas = 'T', kColumnas = 'C', kFila = 'R', kFin = 'F', kError = 'E', kLatido = 'L' };

// How often the helper's thread beats.
constexpr int kBeatMs = 500;
// The messages the helper gathers before it writes them, and how long it
// holds them at most, so that rows flow while a slow read goes on.
constexpr qsizetype kLoteBytes = 65536;
constexpr qint64 kLoteMs = 50;

// Every stream of the protocol, on both sides: little-endian, the byte order
// of the machines the program runs on, so numbers and texts are copied, not
// turned around byte by byte.
inline void enOrden(QDataStream& s) { s.setByteOrder(QDataStream::LittleEndian); }

}  // namespace importacion::protocolo
