// The routines the wizard and the import run share: reading the profile
// beside the client database, giving out client numbers and generated
// company names, and the descriptor reader.
#pragma once

#include "foundation/descriptores.h"
#include "platform/db/database.h"

#include <QHash>
#include <QSet>
#include <QString>

#include <map>
#include <string_view>

namespace importacion {

using foundation::LeerDato;

// Fills estado().Perfil from PerfilReal.pfl in the folder of UbicacionBase
// (found without regard to case), then lets pending events run. A missing
// file reads nothing and says nothing: the profile stays as it was. A file
// that cannot be read, or is damaged, is told in a box naming it and leaves
// the profile empty.
void LeerPerfil();

// A text as a key that compares as its lower-case form does (two keys are
// equal when texto().toLower() are), without keeping a lower-case copy: the
// key shares the text it was made from, so a set of the firm's names costs
// no second copy of each.
class SinCaso {
public:
  SinCaso() = default;
  explicit SinCaso(const QString& texto) : texto_(texto) {}
  const QString& texto() const { return texto_; }
  friend bool operator==(const SinCaso& a, const SinCaso& b);
  friend size_t qHash(const SinCaso& k, size_t seed);

private:
  QString texto_;
};

// Who holds which client number and which company name in Clientes, as the
// import needs to know it for every row: read once, then kept up to date by
// the import's own writes. Texts compare as the database compares them,
// without regard to case.
class ClientesConocidos {
public:
  // `conEmpresas` false: the company names are not kept (the firm's clients
  // are many), and empresaUsada may not be asked.
  explicit ClientesConocidos(bool conEmpresas = true) : conEmpresas_(conEmpresas) {}
  // Keeps no number and no name: each is asked of the database (inside the
  // caller's transaction, so its own writes count) by an index of Clientes
  // on NrCliente and on Empresa, so that a large firm costs no more than a
  // small one. `clientes` is how many clients the firm has now.
  ClientesConocidos(db::Database& base, int clientes) : base_(&base), clientes_(clientes) {}
  // Reads every client of Clientes; errors go to the caller.
  void leer(db::Database& base);
  int clientes() const { return clientes_; }
  // How many clients hold the number.
  int conNumero(const QString& nr) const;
  bool empresaUsada(const QString& empresa) const;
  // A client was added with that number and company name.
  void agregado(const QString& nr, const QString& empresa);
  // A client's number changed.
  void numeroCambiado(const QString& antes, const QString& despues);

  // The text's lower case, as QString::toLower gives it.
  static QString clave(const QString& texto);
  // clave(a) + separador + clave(b), made in one piece.
  static QString clave(const QString& a, QChar separador, const QString& b);

private:
  // The rows of Clientes whose column holds the text, as the database
  // compares (asked by the column's index), counted as this class compares.
  int enBase(const char* columna, const QString& texto, bool basta) const;

  db::Database* base_ = nullptr;
  // The questions of enBase, by column (a copy of the set shares them).
  mutable std::map<std::string_view, db::PreparedStatement> preguntas_;  // columns named by literals
  bool conEmpresas_ = true;
  int clientes_ = 0;
  QHash<SinCaso, int> numeros_;
  QSet<SinCaso> empresas_;
};

// With "0" or an empty nrCliente: the next free client number, counted from
// the number of clients plus one (pending events let run before each further
// candidate), or "0" when none up to 999998 is free. With any other text:
// that text when no client holds it, else "0"; `propio` is the number the
// client being updated holds already, so that a client keeps its own
// number ("" for a new client).
QString NuevoNrCliente(const ClientesConocidos& clientes, const QString& nrCliente, const QString& propio = QString());
// The same on the database itself, read once for the call.
QString NuevoNrCliente(db::Database& base, const QString& nrCliente);

// A generated company name: the prefix followed by six digits, the first
// number counted from the number of clients plus one whose whole name no
// client holds.
QString SiguienteEmpresa(const ClientesConocidos& clientes, const QString& prefijo);

}  // namespace importacion
