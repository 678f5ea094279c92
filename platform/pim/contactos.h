// The contacts of the store: vCard 4.0 files, one per contact, in a tree of
// folders (the layout address books and synchronisation tools read as a
// folder of cards), with mail folders beside them.
//
// A contacts folder is a host folder; its sub-folders are its folders, its
// "*.vcf" files its contacts, and its description is kept in the hidden file
// ".descripcion". A mail folder is a Maildir (its "cur", "new" and "tmp"
// folders), where a mail program can file mail; it holds no contacts and no
// folders of its own. Folder names become one safe folder level each
// (files::safeFolderName), and a folder is found by the name it was given.
//
// Contacts (and a folder's description) are written whole through the files
// layer's checked writer: a temporary file flushed and checked before it is
// renamed into place, so a reader never meets half a card and a full disk
// leaves the old card. Writes hold the folder's lock (the platform's
// advisory lock of its ".lock" file, which ends with its holder, never by
// age), so two processes never write one folder at once. A contact is found
// by its names as its card carries them (line breaks as line feeds), so a
// name with a line break finds its own card again.
//
// Errors: 58 a folder of that name exists already (AddFolder); 61 the disk
// is full; 75 a folder or card cannot be written; 429 the folder cannot be
// read or made, or its lock stayed with another holder.
#pragma once

#include <QList>
#include <QString>
#include <QStringList>
#include <optional>

namespace pim {

struct Contacto {
  QString uid;      // given by CreateItem
  QString archivo;  // host path of its card, once saved or read
  QString FirstName;
  QString CompanyName;
  QString BusinessAddressStreet;
  QString BusinessAddressCity;
  QString BusinessAddressPostalCode;
  QString BusinessAddressState;
  QString BusinessFaxNumber;
  QString BusinessTelephoneNumber;
  QString MobileTelephoneNumber;
  QString Email1Address;
  QString JobTitle;
  QString Body;  // line breaks kept as line feeds
};

// The card of a contact (CRLF line ends, long lines folded, texts escaped).
QByteArray TarjetaVCard(const Contacto& contacto);

class Carpeta {
public:
  enum class Tipo { Contactos, Correo };

  // The folder at that host path (made by AddFolder or Raiz).
  explicit Carpeta(QString ruta);

  // The root of the store's contacts tree (CarpetaContactos), made when
  // missing; 429 when it cannot be made. A store folder that is gone is not
  // made again (76, as almacen.h says): contacts written there would be
  // ones nobody reads.
  static Carpeta Raiz();

  const QString& ruta() const { return ruta_; }
  QString Name() const;
  Tipo tipo() const;

  QString Description() const;
  void setDescription(const QString& texto);

  // Its folders, in name order.
  QStringList Folders() const;
  // The folder of that name, when there is one.
  std::optional<Carpeta> Folder(const QString& nombre) const;
  // Makes a folder of that kind; 58 when one of that name exists.
  Carpeta AddFolder(const QString& nombre, Tipo tipo = Tipo::Contactos) const;

  // Its contacts, as far as a contact is found by them: first name and
  // company read back from each card (the other members stay empty).
  QList<Contacto> Items() const;
  int Count() const { return int(Items().size()); }
  // The contacts whose first name and company are those, line breaks
  // compared as the cards carry them.
  QList<Contacto> Find(const QString& firstName, const QString& companyName) const;

  // A new contact with a fresh uid; not written until saved.
  Contacto CreateItem() const;
  void Save(Contacto& contacto) const;
  // Removes the contact's card; one already gone is no error.
  void Delete(const Contacto& contacto) const;

private:
  QString ruta_;
};

}  // namespace pim
