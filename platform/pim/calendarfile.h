// A calendar file's bytes: read through one open with the identity of what
// was read, parsed, and the text written for it.
//
// Guarantees: a text that is not a whole calendar the reader finds no fault
// in parses to nothing, never to part of it; the text written escapes the
// markers' commas and semicolons as text values are, so every reader gets
// the same marker, and keeps every other line as the library wrote it.
#pragma once

#include "platform/files/fileops.h"
#include "platform/pim/components.h"
#include "platform/pim/merge.h"

#include <QByteArray>
#include <QHash>
#include <QSet>
#include <QString>

#include <functional>
#include <optional>
#include <utility>

namespace pim::detail {

// The file's identity as the host keeps it: a change by anyone changes it.
// Empty when there is no file.
using Firma = std::optional<files::FileStamp>;

// How long a read waits for a calendar program that is writing the file in
// place (a half-written file does not parse): a few tries a few
// milliseconds apart before the file counts as damaged.
constexpr int kLecturasMedias = 25;
constexpr int kPausaLecturaMs = 8;

// The calendar a text holds, or nothing when it is no calendar or has faults.
Componente analizar(const QByteArray& bytes);
// The file's content as read through one open, with the identity of what
// was read; false when it cannot be opened.
bool leerArchivo(const QString& archivo, QByteArray& bytes, Firma& firma);
// The tree's text as the library writes it, byte for byte (an item's own
// properties written here, the rest by the library).
QByteArray textoDe(icalcomponent* c);
// An item's text as the file takes it: textoDe with the markers escaped.
QByteArray textoPropio(icalcomponent* c);
// The same text written by the library alone (what textoDe must give).
QByteArray textoDeLaLibreria(icalcomponent* c);
// The file's text with the markers' values escaped as text values are;
// every other line stays as the library wrote it.
QByteArray conTextosEscapados(const QByteArray& ical);
// The texts of the items of a calendar as a file holds them, by the key a
// merge matches them by (merge.h), for the items whose key is one item's
// alone: what a write takes again for the items it did not change, since
// their text stands for what the tree holds.
using Textos = QHash<std::pair<int, QByteArray>, QByteArray>;
// The texts of the items of the file's text bytes, parsed to raiz: none when
// the tree is not that text's (its items do not match the text's blocks one
// for one).
Textos textosDe(const QByteArray& bytes, icalcomponent* raiz);
// Where two texts of a calendar differ when they differ in one top-level
// event or task alone, another program's (no property of this program's in
// either form; only alarms inside it): its start, and its length in the
// text before and in the text now. Nothing when they differ anywhere else,
// in more than one item, or not at all.
struct BloqueCambiado {
  qsizetype inicio = 0, largoAntes = 0, largoAhora = 0;
};
std::optional<BloqueCambiado> bloqueAjenoCambiado(const QByteArray& antes, const QByteArray& ahora);
// The file's text for the tree, escaped as conTextosEscapados escapes it:
// each item whose key is not in cambiados takes its text from previos when
// it is there; the others are written anew. Answers in nuevos every item's
// text as written. conocidas, when given, holds the parts of components
// found already, and takes those walked now (merge.h).
QByteArray textoEscrito(icalcomponent* raiz, const Textos& previos, const QSet<std::pair<int, QByteArray>>& cambiados,
                        Textos& nuevos, PartesConocidas* conocidas = nullptr);
// A new calendar with no item; nombre is the name calendar programs show.
Componente vacio(const QString& nombre);
// What another program saved, read from the file taken out of the file's
// place; a program writing the file in place may be in the middle of it, so
// a text that does not parse is read again a few times. Empty when it never
// parses (nothing of it can be kept) or nothing was there.
Componente leerEstable(const std::function<QByteArray()>& leerSacado);

}  // namespace pim::detail
