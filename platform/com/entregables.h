// The deliverables' file names: the system's names for its files (the names
// its rules and records use) and this system's own files in the program
// folder. The program distribution, the updater and the class factory all
// take their names from here.
//
//   Velnaris.exe   the program               velnaris
//   updater.exe    the updater               velnaris-updater
//   Reportes.dll   the reports module        velnaris-reportes.so
//   Import.dll     the import module         velnaris-import.so
//   Lector.exe     the import's source reader velnaris-lector (published
//                  with the import module, which cannot read without it)
//   Velnaris.bak   the program's old copy    velnaris.bak
//   *.dll          every module              *.so
//
// Beside them: the class registry of the program folder and the manifest
// that a publishing workstation writes beside the published files.
#pragma once

#include <QString>

namespace com {

// This system's file for one of the system's names above (compared without
// regard to case); a name the table does not hold comes back unchanged.
QString deliverableFile(const QString& systemName);

// The pattern that matches every module file ("*.so").
QString modulePattern();

// The class registry in the program folder: one line per class,
// "{class id}=module file".
QString registryFileName();

// The manifest of a publication: one line per published file,
// "<sha-256 in hex> <size in bytes> <file name>".
QString manifestFileName();

// The publisher's public key a workstation trusts, pinned in its program
// folder: 64 hex digits.
QString publisherPinFileName();

// The publication a workstation refused (its identity and the reason), kept
// in its program folder so that it is told once and not tried at every start.
QString refusalFileName();

}  // namespace com
