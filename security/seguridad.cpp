// The security file VelSeg.ini with its mirror Registro.ini, the copies
// between the global security records, and the password forms.
#include "security/seguridad.h"

#include "platform/base/cp1252.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/files/records.h"

#include <sodium.h>

#include <cstring>
#include <optional>

namespace security {

namespace {

// ---------------------------------------------------------------------------
// The one-way password form.
//
// Argon2id with fixed costs: libsodium's "interactive" limits (2 passes over
// 64 MiB), a 16-byte salt (the size libsodium requires) and a 16-byte digest
// (the least it produces). The marker character names this set of costs, so
// stronger costs can later get a marker of their own and old forms still
// verify. The numbers are written out instead of taken from libsodium's
// macros, which may change with its versions, because stored forms must keep
// verifying.
//
// Salt and digest (32 bytes) must fit with the marker in 42 printable
// characters without blanks (the member is blank-padded and read trimmed).
// Base64 needs 44 characters for 32 bytes, so they are written in Z85 (ZeroMQ's
// base-85: 5 printable characters for every 4 bytes, no blank, no quote, no
// backslash, no comma): 20 + 20 characters, 41 with the marker.
constexpr QChar kMarker = QLatin1Char('A');
constexpr unsigned long long kOpsLimit = 2;
constexpr size_t kMemLimit = 64u * 1024u * 1024u;
constexpr int kSaltBytes = 16;
constexpr int kDigestBytes = 16;
constexpr int kZ85Salt = kSaltBytes / 4 * 5;
constexpr int kZ85Digest = kDigestBytes / 4 * 5;
constexpr int kOneWayLength = 1 + kZ85Salt + kZ85Digest;
static_assert(kSaltBytes == crypto_pwhash_SALTBYTES, "libsodium's salt size");
static_assert(kDigestBytes >= crypto_pwhash_BYTES_MIN, "libsodium's shortest digest");
static_assert(kOneWayLength <= 42, "the stored form must fit in Clave");

constexpr char kZ85[] =
    "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ.-:+=^!/*?&<>()[]{}@%$#";

QString z85Encode(const unsigned char* data, int size) {
  QString out;
  out.reserve(size / 4 * 5);
  for (int i = 0; i + 4 <= size; i += 4) {
    quint32 value = (quint32(data[i]) << 24) | (quint32(data[i + 1]) << 16) |
                    (quint32(data[i + 2]) << 8) | quint32(data[i + 3]);
    char group[5];
    for (int k = 4; k >= 0; --k) {
      group[k] = kZ85[value % 85];
      value /= 85;
    }
    out.append(QLatin1String(group, 5));
  }
  return out;
}

// Decodes Z85 text into size bytes; false on a foreign character, a group
// that overflows 32 bits or a wrong length.
bool z85Decode(const QString& text, unsigned char* out, int size) {
  if (text.size() != size / 4 * 5) return false;
  for (int g = 0; g < size / 4; ++g) {
    quint64 value = 0;
    for (int k = 0; k < 5; ++k) {
      const QChar c = text.at(g * 5 + k);
      const char* hit = c.unicode() < 128 && c.unicode() != 0
                            ? static_cast<const char*>(std::memchr(kZ85, char(c.unicode()), 85))
                            : nullptr;
      if (!hit) return false;
      value = value * 85 + quint64(hit - kZ85);
    }
    if (value > 0xFFFFFFFFull) return false;
    out[g * 4] = (unsigned char)(value >> 24);
    out[g * 4 + 1] = (unsigned char)(value >> 16);
    out[g * 4 + 2] = (unsigned char)(value >> 8);
    out[g * 4 + 3] = (unsigned char)value;
  }
  return true;
}

bool sodiumReady() {
  static const bool ready = sodium_init() >= 0;
  return ready;
}

// The digest of a password (its Windows-1252 bytes) with a salt; false when
// libsodium cannot run (no memory for the hash).
bool digest(const QString& password, const unsigned char* salt, unsigned char* out) {
  if (!sodiumReady()) return false;
  QByteArray bytes = base::toCp1252(password);
  const int rc = crypto_pwhash(out, kDigestBytes, bytes.constData(), size_t(bytes.size()), salt,
                               kOpsLimit, kMemLimit, crypto_pwhash_ALG_ARGON2ID13);
  sodium_memzero(bytes.data(), size_t(bytes.size()));
  return rc == 0;
}

bool checkOneWay(const QString& stored, const QString& texto) {
  if (stored.size() != kOneWayLength) return false;
  unsigned char salt[kSaltBytes];
  unsigned char wanted[kDigestBytes];
  if (!z85Decode(stored.mid(1, kZ85Salt), salt, kSaltBytes)) return false;
  if (!z85Decode(stored.mid(1 + kZ85Salt), wanted, kDigestBytes)) return false;
  unsigned char got[kDigestBytes];
  if (!digest(texto, salt, got)) return false;
  return sodium_memcmp(got, wanted, kDigestBytes) == 0;
}

// ---------------------------------------------------------------------------
// The file.

// One open of VelSeg.ini for one call: reads and writes records and records
// the first failure; once a step failed nothing more is read or written.
class SecurityFile {
public:
  SecurityFile(const QString& path, EstadoSeguridad& estado)
      : file_(path, RegUsuario::kLength), estado_(estado) {}

  bool failed() const { return failed_; }

  int count() {
    int n = 0;
    if (!failed_ && !trap_.run([&] { n = file_.count(); })) failed_ = true;
    return failed_ ? 0 : n;
  }

  // Reads record n into BufferSeguridad; a record that ends early is a
  // failure and leaves BufferSeguridad as it was.
  bool read(int n) {
    if (failed_) return false;
    RegUsuario r;
    bool whole = false;
    if (!trap_.run([&] { whole = file_.read(n, r); }) || !whole) {
      failed_ = true;
      return false;
    }
    estado_.BufferSeguridad = r;
    return true;
  }

  // Writes BufferSeguridad as record n.
  void write(int n) {
    if (failed_) return;
    RegUsuario r = estado_.BufferSeguridad;
    if (!trap_.run([&] { file_.write(n, r); })) failed_ = true;
  }

  // The first record from 2 on whose trimmed Nombre equals the trimmed name,
  // case distinct; 0 when none (or when a read failed). The records walked
  // pass through BufferSeguridad, which holds the match when there is one.
  int find(const QString& nombre) {
    const QString wanted = base::Trim(nombre);
    const int total = count();
    for (int n = 2; n <= total; ++n) {
      if (!read(n)) return 0;
      if (base::Trim(estado_.BufferSeguridad.Nombre.value) == wanted) return n;
    }
    return 0;
  }

private:
  files::RandomAccessFile file_;
  EstadoSeguridad& estado_;
  base::ErrorTrap trap_;
  bool failed_ = false;
};

// The header as the program writes it: the level "0" or "3" followed by
// blanks; the flag word 0 or -1; the access marks and the rights 0 or 1 (the
// reserved byte is carried along and may hold anything); Clave printable
// characters and blanks only (the filler of the first set-up, or the
// working record's stored password form). Anything else is damage: a
// damaged header must never read as a low level.
bool cabeceraSana(const QByteArray& b) {
  if (b.size() != RegUsuario::kLength) return false;
  const auto byte = [&](int i) { return quint8(b.at(i)); };
  if (byte(0) != '0' && byte(0) != '3') return false;
  for (int i = 1; i < 40; ++i)
    if (byte(i) != ' ') return false;
  if (!((byte(40) == 0 && byte(41) == 0) || (byte(40) == 0xFF && byte(41) == 0xFF))) return false;
  for (int i = 42; i < 229; ++i)  // access marks 42..217, rights 218..228
    if (byte(i) > 1) return false;
  for (int i = 230; i < 272; ++i)
    if (byte(i) < 0x20 || byte(i) > 0x7E) return false;
  return byte(272) <= 1;
}

// The header written from a working record: its level and, when printable,
// its Clave (the first set-up's filler); every other member zero. Nothing
// reads them, and a copy of a manager's marks or rights (an older file may
// hold marks other than 0 and 1) would make the next start refuse the file.
RegUsuario cabeceraDe(const RegUsuario& r) {
  RegUsuario h;
  h.Nombre = base::Trim(r.Nombre.value);
  const QString clave = base::Trim(r.Clave.value).left(42);
  bool imprimible = true;
  for (QChar c : clave) imprimible = imprimible && c.unicode() >= 0x20 && c.unicode() <= 0x7E;
  if (imprimible) h.Clave = clave;
  return h;
}

// A manager written into a file without records goes after a sound low
// header, never after a gap of zeros that the start would take for damage.
void escribirCabeceraBaja(SecurityFile& file, EstadoSeguridad& st) {
  const RegUsuario guardado = st.BufferSeguridad;
  RegUsuario bajo;
  bajo.Nombre = QStringLiteral("0");
  st.BufferSeguridad = bajo;
  file.write(1);
  st.BufferSeguridad = guardado;
}

std::function<void()>& paradaEspejo() {
  static std::function<void()> parada;
  return parada;
}

// A write of the file leaves a mark beside it until its mirror has
// followed, so that a kill between the two is known: the next access of any
// workstation that finds the mark, once no writer holds the file's lock,
// brings the mirror in step from a file that is whole (a sound header and a
// whole number of records) and removes the mark. Without a mark the mirror
// is left alone: only writes refresh it.
QString marcaEspejo(const QString& registro) { return registro + QStringLiteral(".pendiente"); }

void ponerEspejoAlDia(const QString& velSeg, const QString& registro, bool conTurno) {
  base::ErrorTrap trap;
  const QString marca = marcaEspejo(registro);
  if (!trap.value([&] { return files::fileExists(marca); }, false)) return;
  std::optional<files::FileLock> turno;
  if (!conTurno && !trap.run([&] { turno.emplace(velSeg, 0); })) return;  // a writer is at work
  const QByteArray fichero = trap.value([&] { return files::readAll(velSeg); }, QByteArray());
  if (fichero.isEmpty() || fichero.size() % RegUsuario::kLength != 0 ||
      !cabeceraSana(fichero.left(RegUsuario::kLength)))
    return;
  if (trap.run([&] { files::copyFile(velSeg, registro); })) trap.run([&] { files::removeFile(marca); });
}

bool isReadingOperation(qint16 op) { return op == 3 || op == 7; }
bool isWritingOperation(qint16 op) {
  return op == 1 || op == 2 || op == 4 || op == 5 || op == 6 || op == 8;
}

}  // namespace

// ---------------------------------------------------------------------------

namespace {

// A missing file is restored silently from its copy. When it stays missing,
// tell "no security file here" from "a file or folder we cannot use"
// (`missing` and `why` say which), and answer for the operations that end
// there; none when the file is there or the operation goes on without it.
std::optional<qint16> restaurarFichero(ContextoSeguridad& ctx, qint16 operacion, const QString& folder,
                                       const QString& velSeg, const QString& registro, bool& missing,
                                       FalloSeguridad& why) {
  if (files::fileExists(velSeg)) return std::nullopt;
  base::ErrorTrap trap;
  const bool copyThere = files::fileExists(registro);
  if (copyThere) trap.run([&] { files::copyFile(registro, velSeg); });
  if (!files::fileExists(velSeg)) {
    missing = true;
    const bool folderThere = folder.isEmpty() || files::folderExists(folder);
    const bool blocked = copyThere || !folderThere || files::folderExists(velSeg);
    why = blocked ? FalloSeguridad::NoSePuedeAbrir : FalloSeguridad::SinFichero;
    if (isReadingOperation(operacion)) return qint16(2);
    // A mirror that could not be restored holds every manager: a new file
    // here would be copied over it after the write. Treat it as a file that
    // cannot be opened instead.
    if (copyThere) {
      if (ctx.Mensaje) ctx.Mensaje(111);
      return qint16(2);
    }
    // Without records these find no manager and write nothing: no empty
    // file is left, which the next read would take for a damaged one.
    if (operacion == 4 || operacion == 5) return qint16(1);
    if (operacion == 9) return qint16(4);
  }
  return std::nullopt;
}

// The operation itself, on the file open (and, for a write, locked): its
// answer, and why it failed in `why`.
qint16 operar(EstadoSeguridad& st, SecurityFile& file, files::RandomAccessFile& probe, const QString& velSeg,
              qint16 operacion, const QString& nombre, bool soloClave, bool missing, FalloSeguridad& why) {
  base::ErrorTrap trap;
  qint16 result = missing ? 2 : 0;
  switch (operacion) {
    case 1:
      CopiarRegistroSeguridad(st, QString(), 2);
      if (file.count() == 0) escribirCabeceraBaja(file, st);
      file.write(2);
      break;
    case 2:
      CopiarRegistroSeguridad(st, QString(), 2);
      st.BufferSeguridad = cabeceraDe(st.BufferSeguridad);
      file.write(1);
      break;
    case 3:
      if (file.find(nombre)) {
        CopiarRegistroSeguridad(st, QString(), 3);
      } else if (!file.failed()) {
        result = 1;
      }
      break;
    case 4:
      if (const int n = file.find(nombre)) {
        st.BufferSeguridad.Nombre = QStringLiteral("B");
        file.write(n);
      } else if (!file.failed()) {
        result = 1;
      }
      break;
    case 5:
      if (const int n = file.find(nombre)) {
        if (soloClave) {
          // The record as it is now, with only the password changed: rights
          // changed by an administrator since this manager logged in stay.
          RegUsuario ahora = st.BufferSeguridad;
          ahora.Clave = st.GestorEditado.Clave;
          ahora.CambiarClave = st.GestorEditado.CambiarClave;
          st.BufferSeguridad = ahora;
          file.write(n);
          if (!file.failed()) CopiarRegistroSeguridad(st, QString(), 3);
          break;
        }
        CopiarRegistroSeguridad(st, QString(), 2);
        file.write(n);
      } else if (!file.failed()) {
        result = 1;
      }
      break;
    case 6: {
      int slot = file.find(QStringLiteral("B"));
      if (!file.failed()) {
        if (slot == 0) slot = qMax(2, file.count() + 1);
        if (file.count() == 0) escribirCabeceraBaja(file, st);
        CopiarRegistroSeguridad(st, QString(), 2);
        file.write(slot);
      }
      break;
    }
    case 7: {
      // Read as bytes first: a header is taken only when it is sound and
      // the file is a whole number of records.
      QByteArray bytes;
      qint64 largo = 0;
      if (!trap.run([&] {
            bytes = probe.readBytes(1);
            largo = files::fileLength(velSeg);
          })) {
        result = 2;
        why = FalloSeguridad::Lectura;
      } else if (bytes.size() < RegUsuario::kLength) {
        result = 2;
        why = FalloSeguridad::Lectura;
      } else if (largo % RegUsuario::kLength != 0 || !cabeceraSana(bytes)) {
        result = 2;
        why = FalloSeguridad::Danado;
      } else if (file.read(1)) {
        CopiarRegistroSeguridad(st, QString(), 3);
      }
      break;
    }
    case 8:
      st.GestorEditado.Nombre = QStringLiteral("0");
      CopiarRegistroSeguridad(st, QString(), 2);
      st.BufferSeguridad = cabeceraDe(st.BufferSeguridad);
      file.write(1);
      break;
    case 9: {
      const quint8 wanted = st.GestorEditado.PermAdmin;
      const int total = file.count();
      int admins = 0;
      for (int n = 2; n <= total && admins < 2; ++n) {
        if (!file.read(n)) break;
        if (st.BufferSeguridad.PermAdmin == wanted) ++admins;
      }
      if (!file.failed()) result = admins < 2 ? 4 : 0;
      break;
    }
    default:
      break;
  }
  if (file.failed()) {
    result = 2;
    why = FalloSeguridad::Lectura;
  }
  return result;
}

// The mirror follows every write; its failures do not change the answer.
// When the work on the file failed nothing was written, or not all of it,
// and the mirror keeps the last good copy.
// The copy replaces the mirror in one step (a process killed meanwhile
// leaves the old mirror); only a mirror that refuses it goes first.
void copiarAlEspejo(const QString& velSeg, const QString& registro, bool marcado) {
  if (paradaEspejo()) paradaEspejo()();
  base::ErrorTrap mirror;
  bool copiado = mirror.run([&] { files::copyFile(velSeg, registro); });
  if (!copiado) {
    mirror.run([&] { files::removeFile(registro); });
    copiado = mirror.run([&] { files::copyFile(velSeg, registro); });
  }
  if (copiado && marcado) mirror.run([&] { files::removeFile(marcaEspejo(registro)); });
}

// One call on the file; with soloClave, operation 5 keeps every member of
// the record as the file holds it under the lock and takes only Clave and
// CambiarClave from GestorEditado.
qint16 acceso(ContextoSeguridad& ctx, qint16 operacion, const QString& nombre, FalloSeguridad* fallo,
              bool soloClave) {
  FalloSeguridad why = FalloSeguridad::Ninguno;
  auto answer = [&](qint16 r) {
    if (fallo) *fallo = r == 2 ? why : FalloSeguridad::Ninguno;
    return r;
  };

  EstadoSeguridad& st = ctx.estado;
  const QString folder = files::folderOf(ctx.RutaBase);
  const QString velSeg = folder + QStringLiteral("VelSeg.ini");
  const QString registro = folder + QStringLiteral("Registro.ini");
  base::ErrorTrap trap;

  bool missing = false;
  if (const std::optional<qint16> r = restaurarFichero(ctx, operacion, folder, velSeg, registro, missing, why))
    return answer(*r);

  // Open for reading and writing, creating an empty file when missing: an
  // empty write checks the write side, reading the header the read side.
  files::RandomAccessFile probe(velSeg, RegUsuario::kLength);
  const bool opened = trap.run([&] {
    files::writeAt(velSeg, QByteArray());
    (void)probe.readBytes(1);
  });
  if (!opened) {
    why = FalloSeguridad::NoSePuedeAbrir;
    if (ctx.Mensaje) ctx.Mensaje(111);
    return answer(2);
  }

  // Writes of several workstations take turns: each finds its slot, writes
  // and refreshes the mirror under the file's lock, so two adds never pick
  // the same free slot.
  std::optional<files::FileLock> turno;
  if (isWritingOperation(operacion) && !trap.run([&] { turno.emplace(velSeg); })) {
    why = FalloSeguridad::NoSePuedeAbrir;
    if (ctx.Mensaje) ctx.Mensaje(111);
    return answer(2);
  }

  if (!missing) ponerEspejoAlDia(velSeg, registro, turno.has_value());
  // Written whole before the file changes; a folder that refuses it refuses
  // the write to the file as well, which then says so.
  bool marcado = false;
  if (isWritingOperation(operacion)) {
    base::ErrorTrap marca;
    marcado = marca.run([&] { files::replaceContent(marcaEspejo(registro), QByteArray()); });
  }

  SecurityFile file(velSeg, st);
  const qint16 result = operar(st, file, probe, velSeg, operacion, nombre, soloClave, missing, why);

  if (isWritingOperation(operacion) && !file.failed()) copiarAlEspejo(velSeg, registro, marcado);
  return answer(result);
}

}  // namespace

void setStopBeforeMirror(const std::function<void()>& stop) { paradaEspejo() = stop; }

qint16 AccesoSeguridad(ContextoSeguridad& ctx, qint16 operacion, const QString& nombre,
                       FalloSeguridad* fallo) {
  return acceso(ctx, operacion, nombre, fallo, false);
}

qint16 GuardarClave(ContextoSeguridad& ctx, const QString& nombre, FalloSeguridad* fallo) {
  return acceso(ctx, 5, nombre, fallo, true);
}

QString CopiarRegistroSeguridad(EstadoSeguridad& estado, const QString& texto, qint16 modo) {
  switch (modo) {
    case 1:
      return base::Trim(texto);
    case 2:
      estado.BufferSeguridad = estado.GestorEditado;
      break;
    case 3:
      estado.GestorEditado = estado.BufferSeguridad;
      estado.GestorEditado.Nombre = base::Trim(estado.GestorEditado.Nombre.value);
      estado.GestorEditado.Clave = base::Trim(estado.GestorEditado.Clave.value);
      break;
    case 4: {
      const QString name = base::Trim(estado.GestorEditado.Nombre.value);
      const QString clave = base::Trim(estado.GestorEditado.Clave.value);
      estado.GestorActual = estado.BufferSeguridad;
      estado.GestorActual.Nombre = name;
      estado.GestorActual.Clave = clave;
      break;
    }
    default:
      break;
  }
  return QString();
}

void CodificarClave(EstadoSeguridad& estado, bool codificar) {
  if (!codificar) return;
  const QString password = base::Trim(estado.GestorEditado.Clave.value);
  // Nothing plain stays in the record, whatever happens below.
  estado.GestorEditado.Clave = QString();
  estado.GestorEditado.Clave = encodePassword(password);
}

bool ComprobarClave(const RegUsuario& registro, const QString& texto) {
  const QString stored = base::Trim(registro.Clave.value);
  if (stored.isEmpty()) return false;
  if (stored.at(0) == kMarker) return checkOneWay(stored, texto);
  if (isLegacyDigitForm(stored)) {
    const QString typed = legacyDigitForm(texto, registro.Nombre.value);
    return !typed.isEmpty() && typed == stored;
  }
  return false;
}

void EstablecerGestorActual(ContextoSeguridad& ctx, qint16 modo) {
  if (modo == 3) CopiarRegistroSeguridad(ctx.estado, QString(), 4);
  if (ctx.AplicarPermisos) ctx.AplicarPermisos();
}

QString encodePassword(const QString& password) {
  if (!sodiumReady()) base::raise(7);
  unsigned char salt[kSaltBytes];
  randombytes_buf(salt, sizeof salt);
  unsigned char out[kDigestBytes];
  if (!digest(password, salt, out)) base::raise(7);
  return QString(kMarker) + z85Encode(salt, kSaltBytes) + z85Encode(out, kDigestBytes);
}

QString legacyDigitForm(const QString& password, const QString& nombre) {
  const QString name = base::LTrim(nombre);
  if (name.isEmpty()) return QString();
  QString out;
  for (QChar c : password) out += QString::number(uchar(base::cp1252Byte(c)));
  out += QString::number(uchar(base::cp1252Byte(name.at(0))));
  return out;
}

bool isLegacyDigitForm(const QString& clave) {
  const QString s = base::Trim(clave);
  if (s.isEmpty()) return false;
  for (QChar c : s)
    if (c < QLatin1Char('0') || c > QLatin1Char('9')) return false;
  return true;
}

}  // namespace security
