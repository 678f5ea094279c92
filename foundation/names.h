// The one rule for the names a person gives the firm's things (managers,
// list entries, sectors, tabs, columns, card fields and groups): a name is
// checked whole when it is stored, whether it was typed, pasted or chosen,
// so that what a key filter stops while typing cannot arrive by the
// clipboard, and a refused name is said to be refused, with the reason,
// instead of being cut or changed.
//
// No name may hold a control character (a line break, a tab): every list,
// descriptor and record file shows and stores a name on one line. Each kind
// of name also refuses the signs its storage reserves, which its caller
// passes: the "," of a descriptor item, the "'" and "|" of the lookup-list
// editor's hand-back and of the permissions window's entries, the signs a
// company name may not hold.
#pragma once

#include <QString>

namespace foundation {

// The signs the lookup-list editor refuses in every kind of entry, and in
// a company name.
inline constexpr const char* kEntrySigns = "'|";
inline constexpr const char* kCompanySigns = "'*-/:<>?\\|";

// Why the name is refused ("" when it is admitted): its control characters,
// or the signs of prohibidos it holds, named.
QString nameRefusal(const QString& nombre, const QString& prohibidos);

// The reason a single typed sign is refused ("" when it is not), for a key
// filter that stops it: the same signs as nameRefusal, and worded
// for any box (a name's, a default value's).
QString keyRefusal(int tecla, const QString& prohibidos);

}  // namespace foundation
