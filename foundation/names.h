// The one rule for the names a person gives the firm's things (managers,
// list entries, sectors, tabs, columns, card fields and groups, catalogue
// branches, report definitions, templates, the card's company and branch): a name is
// checked whole when it is stored, whether it was typed, pasted or chosen,
// so that what a key filter stops while typing cannot arrive by the
// clipboard, and a refused name is said to be refused, with the reason,
// instead of being cut or changed.
//
// No name may hold a control character (a line break, a tab): every list,
// descriptor and record file shows and stores a name on one line; nor half
// of a character without its other half, which no stored text can hold. Each kind
// of name also refuses the signs its storage reserves, which its caller
// passes: the "," of a descriptor item, the "'" and "|" of the lookup-list
// editor's hand-back and of the permissions window's entries, the signs a
// company name may not hold.
#pragma once

#include <QString>

#include <limits>

namespace foundation {

// What a name box is given as its most characters: a box cuts a paste to its
// limit without a word, so a name box takes the whole paste and its window
// refuses a name too long, with the length it has and the length it may have.
inline constexpr int kUncutBox = std::numeric_limits<int>::max();
// The longest lookup-list entry, new company or new branch the lookup-list
// editor takes, and the longest report definition name (one line of the
// report list).
inline constexpr int kLongestEntry = 50;
inline constexpr int kLongestReportName = 255;

// The signs the lookup-list editor refuses in every kind of entry, and in
// a company name.
inline constexpr const char* kEntrySigns = "'|";
inline constexpr const char* kCompanySigns = "'*-/:<>?\\|";

// Every kind of name a person gives, each with the signs its storage
// reserves (reservedSigns):
//  - Manager: "|", which separates the permissions window's entries;
//  - ListEntry: kEntrySigns; Company (a new company or branch in the
//    lookup-list editor): kCompanySigns;
//  - Sector: none but control characters (its templates folder's own rule,
//    message 47, takes the path's signs); Tab and Column: the "," of a
//    descriptor item and the "'" of a caption that names a table;
//    CardField (a card field or group): the ",";
//  - CatalogueBranch: the "'" its queries and the "," its tree's keys join
//    levels with; nor may a branch be named "?" alone, the mark of an
//    empty level in its rows;
//  - ReportDefinition: none but control characters;
//  - TemplateFile (the file name a template is copied under): what the
//    program's paths reserve, the separators and : * ? " < > |;
//  - ClientKey (the card's company and branch): / \ * ? < > | :, which the
//    card refuses with its own message (3).
enum class NameKind {
  Manager,
  ListEntry,
  Company,
  Sector,
  Tab,
  Column,
  CardField,
  CatalogueBranch,
  ReportDefinition,
  TemplateFile,
  ClientKey,
};
QString reservedSigns(NameKind kind);

// Why the name is refused ("" when it is admitted): its control characters,
// or the signs of prohibidos it holds, named.
QString nameRefusal(const QString& nombre, const QString& prohibidos);
// The same for a kind of name: its reserved signs, and the names a kind's
// storage reserves whole (a catalogue branch's "?"). A template's file name
// is named as such, and its remedy is to rename the file.
QString nameRefusal(const QString& nombre, NameKind kind);
// The reason alone, for a name that arrives from a file rather than a box:
// `sujeto` names where it came from ("El valor de «Empresa»"), and no remedy
// is offered (the caller says what becomes of it).
QString nameFault(const QString& nombre, NameKind kind, const QString& sujeto);
// Why a name longer than its kind allows is refused: its real length and
// the limit, whether it was typed or pasted.
QString nameTooLong(const QString& nombre, int limite);

// The reason a single typed sign is refused ("" when it is not), for a key
// filter that stops it: the same signs as nameRefusal, and worded
// for any box (a name's, a default value's).
QString keyRefusal(int tecla, const QString& prohibidos);
QString keyRefusal(int tecla, NameKind kind);

}  // namespace foundation
