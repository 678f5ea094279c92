// The indexes the program owns: not part of the firm's tables (those are
// made without index or key, and TableDefs shows none), kept so that what a
// user waits on reads a few rows instead of whole tables:
//  - "VelIdx_Clientes" on Clientes (Empresa): the company search's prefix
//    range and its order, the pick of a company;
//  - "VelIdxNr_Clientes" on Clientes (NrCliente): whether a client number
//    is taken, asked for every client the client window or an import adds;
//  - "VelIdx_SecSeg" on SecSeg (Empresa, Delegacion): a client's access rows;
//  - "VelIdx_" and the table's name on every tab table of the profile that
//    has the client key, on (Empresa, Delegacion): the current client's
//    rows of a tab, for the activity tree and the record grid;
//  - "VelIdx_" and the table's name on every other table a field of the
//    client card names (contacts, alerts, mails, relations... on the
//    standard profile PContactos, ClAlert, MailsGenericos, Relaciones), on
//    (Empresa, Delegacion): the client window reads their rows of the client
//    shown, and an entry's row, each time it shows a client;
//  - "VelIdxCon_" and the table's name on the relations' table (the card's
//    group 8), on (ConEmpresa, ConDelegacion): the relations seen from the
//    other client, read in the same statement;
//  - "VelIdxAgenda_", the table's name, "." and the column's on every
//    agenda date column of a tab table (a date column with its agenda
//    mark), on that column and the client key (Empresa, Delegacion): the
//    agenda reads a day's entries and the months' marks of every such
//    column by a range of it, and the periodic calendar run the entries of
//    its look-ahead, then each entry's access row by the key above and the
//    client only for an entry of the manager's, so a row of another
//    manager costs an index entry and its access row, and the run's time
//    follows the manager's entries, not the size of the firm. The date
//    index of an older program ("VelIdxFecha_", the column alone) is
//    dropped once this one is made.
// The keys alone: rows that agree on them keep their stored order, and a
// read of a whole table without an order still comes in stored order (the
// database layer reads such a table in row id order).
// Every index is in the collation of its columns, so the database still
// opens in the sqlite3 tool with the program's extension, and nothing else
// changes: the same rows in the same order, only found sooner.
//
// CrearIndicesPrograma makes those of the open database (app().BaseDatos,
// app().Perfil) that are missing and leaves the others as they are; a table
// that is missing, lacks the key or is in use is passed over (the next run
// makes its index). It raises nothing. The schema job runs it in modes 0 to
// 3, and the upgrade once its steps and adaptation are done. (A field an
// index holds can still be deleted or converted: the database layer drops
// the index with it, and the next run makes it again.)
#pragma once

#include <QString>
#include <QStringList>

namespace schema {

// The name of the index the program keeps on a table's client key.
QString NombreIndicePrograma(const QString& tabla);

// The name of the second index of the relations' table, on the related
// client's key.
QString NombreIndiceRelacionado(const QString& tabla);

// The name of the index on the client numbers.
QString NombreIndiceNumero();

// The name of the index on an agenda date column of a tab table, and of the
// date-only index older programs made there.
QString NombreIndiceFecha(const QString& tabla, const QString& campo);
QString NombreIndiceFechaAnterior(const QString& tabla, const QString& campo);

// Makes the missing indexes; answers the names of those made now.
QStringList CrearIndicesPrograma();

}  // namespace schema
