// The contacts of the store as vCard files; see contactos.h. A card is
// written whole under the folder's lock through the files layer's checked
// writer, so a reader never meets half a card and a full disk leaves the old
// one; values are escaped as vCard text values and folded at 75 octets.
#include "platform/pim/contactos.h"

#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/pim/almacen.h"
#include "platform/pim/folding.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QElapsedTimer>
#include <QThread>
#include <QUuid>

#include <optional>

namespace pim {

namespace {

constexpr int kNoSeAbre = 429;
const char* const kCarpetasCorreo[] = {"cur", "new", "tmp"};

QString descripcionDe(const QString& ruta) { return ruta + QStringLiteral("/.descripcion"); }

// Texts as a card carries them: a carriage return, alone or before a line
// feed, is one line feed.
QString comoEnTarjeta(QString texto) {
  texto.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
  texto.replace(QLatin1Char('\r'), QLatin1Char('\n'));
  return texto;
}

// A text value of a card: backslash, comma, semicolon and line breaks
// escaped (the semicolon too, so that a value is always one component).
QByteArray escapar(const QString& valor) {
  const QString texto = comoEnTarjeta(valor);
  QString out;
  out.reserve(texto.size());
  for (const QChar c : texto) {
    switch (c.unicode()) {
      case '\\': out += QStringLiteral("\\\\"); break;
      case ',': out += QStringLiteral("\\,"); break;
      case ';': out += QStringLiteral("\\;"); break;
      case '\n': out += QStringLiteral("\\n"); break;
      default: out += c;
    }
  }
  return out.toUtf8();
}

QString desescapar(const QString& texto) {
  QString out;
  for (qsizetype i = 0; i < texto.size(); ++i) {
    QChar c = texto[i];
    if (c == QLatin1Char('\\') && i + 1 < texto.size()) {
      c = texto[++i];
      if (c == QLatin1Char('n') || c == QLatin1Char('N')) c = QLatin1Char('\n');
    }
    out += c;
  }
  return out;
}

// The components of a structured value, split on the unescaped ";".
QStringList componentes(const QString& valor) {
  QStringList out{QString()};
  for (qsizetype i = 0; i < valor.size(); ++i) {
    if (valor[i] == QLatin1Char('\\') && i + 1 < valor.size()) {
      out.back() += valor[i];
      out.back() += valor[++i];
    } else if (valor[i] == QLatin1Char(';')) {
      out << QString();
    } else {
      out.back() += valor[i];
    }
  }
  for (QString& c : out) c = desescapar(c);
  return out;
}

// The card's lines unfolded, as name (upper case, without parameters) and value.
QList<QPair<QByteArray, QString>> lineasDe(const QByteArray& bytes) {
  QByteArray desplegado = bytes;
  desplegado.replace("\r\n ", "").replace("\r\n\t", "").replace("\n ", "").replace("\n\t", "");
  QList<QPair<QByteArray, QString>> out;
  for (QByteArray l : desplegado.split('\n')) {
    if (l.endsWith('\r')) l.chop(1);
    // The value begins at the first ":" outside a quoted parameter.
    bool comillas = false;
    qsizetype dos = -1;
    for (qsizetype i = 0; i < l.size(); ++i) {
      if (l[i] == '"') comillas = !comillas;
      if (l[i] == ':' && !comillas) {
        dos = i;
        break;
      }
    }
    if (dos < 0) continue;
    QByteArray nombre = l.left(dos);
    const qsizetype pc = nombre.indexOf(';');
    if (pc >= 0) nombre.truncate(pc);
    const qsizetype punto = nombre.indexOf('.');  // a group prefix
    if (punto >= 0) nombre = nombre.mid(punto + 1);
    out << qMakePair(nombre.toUpper(), QString::fromUtf8(l.mid(dos + 1)));
  }
  return out;
}

// The folder's lock: the platform's advisory lock of its ".lock" file,
// which ends with its holder (never by age), waited for up to ten seconds.
class BloqueoCarpeta {
public:
  explicit BloqueoCarpeta(const QString& ruta) {
    QElapsedTimer reloj;
    reloj.start();
    for (;;) {
      base::ErrorTrap trap;
      if (trap.run([&] { lock_.emplace(files::FileLock::Host{ruta + QStringLiteral("/.lock")}); })) return;
      if (trap.number() != 70 || reloj.elapsed() >= kEsperaMs) base::raise(kNoSeAbre);
      QThread::msleep(20);
    }
  }

private:
  static constexpr int kEsperaMs = 10000;
  std::optional<files::FileLock> lock_;
};

// A card or the description written whole: through a temporary file that
// is flushed and checked before it takes the old one's place.
void escribirEntero(const QString& archivo, const QByteArray& bytes) {
  base::ErrorTrap trap;
  if (!trap.run([&] { files::replaceHostContent(archivo, bytes); }))
    base::raise(trap.number() == 61 ? 61 : 75,
                base::tableText(3750).arg(archivo, base::errorDescription(trap.number())));
}

}  // namespace

QByteArray TarjetaVCard(const Contacto& c) {
  QByteArray out;
  const auto texto = [&](const char* nombre, const QString& valor) {
    if (!valor.isEmpty()) appendFoldedLine(out, QByteArray(nombre) + ':' + escapar(valor));
  };
  appendFoldedLine(out, "BEGIN:VCARD");
  appendFoldedLine(out, "VERSION:4.0");
  appendFoldedLine(out, "PRODID:-//Velnaris//Agenda//ES");
  appendFoldedLine(out, "UID:urn:uuid:" + c.uid.toUtf8());
  const QString nombre = !c.FirstName.isEmpty() ? c.FirstName : c.CompanyName;
  appendFoldedLine(out, "FN:" + escapar(nombre));
  appendFoldedLine(out, "N:;" + escapar(c.FirstName) + ";;;");
  texto("ORG", c.CompanyName);
  texto("TITLE", c.JobTitle);
  if (!(c.BusinessAddressStreet + c.BusinessAddressCity + c.BusinessAddressState + c.BusinessAddressPostalCode)
           .isEmpty())
    appendFoldedLine(out, "ADR;TYPE=work:;;" + escapar(c.BusinessAddressStreet) + ';' + escapar(c.BusinessAddressCity) + ';' +
                   escapar(c.BusinessAddressState) + ';' + escapar(c.BusinessAddressPostalCode) + ';');
  texto("TEL;VALUE=text;TYPE=work,voice", c.BusinessTelephoneNumber);
  texto("TEL;VALUE=text;TYPE=work,fax", c.BusinessFaxNumber);
  texto("TEL;VALUE=text;TYPE=cell", c.MobileTelephoneNumber);
  texto("EMAIL;TYPE=work", c.Email1Address);
  texto("NOTE", c.Body);
  appendFoldedLine(out, "REV:" + base::wallClock().toUTC().toString(QStringLiteral("yyyyMMddTHHmmssZ")).toUtf8());
  appendFoldedLine(out, "END:VCARD");
  return out;
}

Carpeta::Carpeta(QString ruta) : ruta_(std::move(ruta)) {}

Carpeta Carpeta::Raiz() {
  ComprobarCarpetaAlmacen();
  const QString ruta = CarpetaContactos();
  if (!QDir().mkpath(ruta)) base::raise(kNoSeAbre);
  return Carpeta(ruta);
}

QString Carpeta::Name() const { return QFileInfo(ruta_).fileName(); }

Carpeta::Tipo Carpeta::tipo() const {
  return QFileInfo(ruta_ + QStringLiteral("/cur")).isDir() && QFileInfo(ruta_ + QStringLiteral("/new")).isDir()
             ? Tipo::Correo
             : Tipo::Contactos;
}

QString Carpeta::Description() const {
  QFile f(descripcionDe(ruta_));
  return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

void Carpeta::setDescription(const QString& texto) { escribirEntero(descripcionDe(ruta_), texto.toUtf8()); }

QStringList Carpeta::Folders() const {
  if (tipo() == Tipo::Correo) return {};
  return QDir(ruta_).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

std::optional<Carpeta> Carpeta::Folder(const QString& nombre) const {
  const QString propio = files::safeFolderName(nombre);
  for (const QString& f : Folders())
    if (f == propio) return Carpeta(ruta_ + QLatin1Char('/') + f);
  return std::nullopt;
}

Carpeta Carpeta::AddFolder(const QString& nombre, Tipo tipo) const {
  if (!QFileInfo(ruta_).isDir()) base::raise(kNoSeAbre);
  if (Folder(nombre)) base::raise(58);
  const QString ruta = ruta_ + QLatin1Char('/') + files::safeFolderName(nombre);
  if (!QDir().mkdir(ruta)) base::raise(75);
  if (tipo == Tipo::Correo)
    for (const char* sub : kCarpetasCorreo)
      if (!QDir().mkdir(ruta + QLatin1Char('/') + QLatin1String(sub))) base::raise(75);
  return Carpeta(ruta);
}

QList<Contacto> Carpeta::Items() const {
  QList<Contacto> out;
  if (tipo() == Tipo::Correo) return out;
  const QDir dir(ruta_);
  for (const QString& nombre : dir.entryList({QStringLiteral("*.vcf")}, QDir::Files, QDir::Name)) {
    QFile f(dir.filePath(nombre));
    if (!f.open(QIODevice::ReadOnly)) continue;
    Contacto c;
    c.archivo = f.fileName();
    for (const auto& [propiedad, valor] : lineasDe(f.readAll())) {
      if (propiedad == "UID") {
        c.uid = valor.startsWith(QLatin1String("urn:uuid:")) ? valor.mid(9) : valor;
      } else if (propiedad == "N") {
        const QStringList partes = componentes(valor);
        c.FirstName = partes.value(1);
      } else if (propiedad == "ORG") {
        c.CompanyName = componentes(valor).value(0);
      }
    }
    out << c;
  }
  return out;
}

QList<Contacto> Carpeta::Find(const QString& firstName, const QString& companyName) const {
  // Compared as the cards carry them, so a name with a line break finds
  // its card again.
  const QString nombre = comoEnTarjeta(firstName);
  const QString empresa = comoEnTarjeta(companyName);
  QList<Contacto> out;
  for (const Contacto& c : Items())
    if (c.FirstName == nombre && c.CompanyName == empresa) out << c;
  return out;
}

Contacto Carpeta::CreateItem() const {
  Contacto c;
  c.uid = QUuid::createUuid().toString(QUuid::WithoutBraces);
  return c;
}

void Carpeta::Save(Contacto& contacto) const {
  if (!QFileInfo(ruta_).isDir()) base::raise(kNoSeAbre);
  BloqueoCarpeta bloqueo(ruta_);
  if (contacto.archivo.isEmpty())
    contacto.archivo = ruta_ + QLatin1Char('/') + files::safeFolderName(contacto.uid + QStringLiteral(".vcf"));
  escribirEntero(contacto.archivo, TarjetaVCard(contacto));
}

void Carpeta::Delete(const Contacto& contacto) const {
  if (contacto.archivo.isEmpty()) return;
  BloqueoCarpeta bloqueo(ruta_);
  if (QFileInfo::exists(contacto.archivo) && !QFile::remove(contacto.archivo)) base::raise(75);
}

}  // namespace pim
