// Choosing the reader of a source file: by its extension and by what its
// first bytes are, so that a file whose content is not what its name says
// is refused before any library parses it.
#include "import/origenes.h"

#include "import/origenes_impl.h"
#include "platform/base/errors.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <cmath>

namespace importacion {

// Settles which library may read a file and turns the raw numbers, texts and headings found in it
// into values and column names. lectorDe takes the first bytes, has contenidoDe classify them and
// weighs the answer against the extension and the kind asked for; a mismatch leaves through
// rechazar, which raises. For texts, numeroExacto tries whole digits first, then falls back on
// numeroDeTexto, numeroDe and entero. Lookups by name ignore case and give the first match, or -1.
int FilasOrigen::columna(const QString& nombre) const {
  for (int i = 0; i < columnas_.size(); ++i)
    if (columnas_[i].compare(nombre, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

namespace {

enum class Contenido { Desconocido, Ole2, Zip, Jet, Sqlite };

Contenido contenidoDe(const QByteArray& cabecera) {
  if (cabecera.startsWith(QByteArray::fromHex("d0cf11e0a1b11ae1"))) return Contenido::Ole2;
  if (cabecera.startsWith(QByteArray("PK\x03\x04", 4))) return Contenido::Zip;
  // The explicit length keeps the zero byte that ends the signature in the comparison.
  if (cabecera.startsWith(QByteArray("SQLite format 3\0", 16))) return Contenido::Sqlite;
  // The signature starts after four bytes that are not compared. A file shorter than 19 bytes
  // gives a shorter piece here, which equals neither name.
  const QByteArray firma = cabecera.mid(4, 15);
  if (firma == "Standard Jet DB" || firma == "Standard ACE DB") return Contenido::Jet;
  return Contenido::Desconocido;
}

}  // namespace

namespace detail {

void rechazar(int numero, const QString& motivo, const QString& fichero) {
  // Only the file's name goes into the message, not its folders. Both texts go in with one arg
  // call, so a "%1" inside a file name is not taken for a placeholder.
  base::raise(numero, base::tableText(3763).arg(QFileInfo(fichero).fileName(), motivo));
}

// The result has exactly `columnas` names, even when the heading row is shorter: "Nombre" and a
// blank with 3 columns give Nombre, F2, F3.
QStringList nombresColumnas(const QList<base::Variant>& cabecera, int columnas) {
  QStringList out;
  for (int i = 0; i < columnas; ++i) {
    const QString t = i < cabecera.size() ? cabecera[i].text().trimmed() : QString();
    out << (t.isEmpty() ? QStringLiteral("F%1").arg(i + 1) : t);
  }
  return out;
}

bool numeroDeTexto(const QString& texto, double& numero) {
  bool ok = false;
  numero = texto.trimmed().toDouble(&ok);
  // The comma is tried only when the text has no point: "1,5" gives 1.5, while "1.234,5" is
  // refused rather than guessed at.
  if (!ok && texto.contains(QLatin1Char(',')) && !texto.contains(QLatin1Char('.')))
    numero = QString(texto).replace(QLatin1Char(','), QLatin1Char('.')).trimmed().toDouble(&ok);
  return ok;
}

bool fechaIso(const QString& texto, base::Date& fecha) {
  static const QRegularExpression re(
      QStringLiteral("^(?:(\\d{4})-(\\d{2})-(\\d{2}))?[ T]?(?:(\\d{2}):(\\d{2})(?::(\\d{2}))?)?"));
  const QRegularExpressionMatch m = re.match(texto.trimmed());
  // The pattern has no end anchor and all its parts are optional, so it matches even an empty
  // piece. Comparing lengths is what refuses trailing characters.
  if (!m.hasMatch() || m.capturedLength(0) != texto.trimmed().size() || texto.trimmed().isEmpty()) return false;
  const bool conDia = m.capturedLength(1) > 0;
  const bool conHora = m.capturedLength(4) > 0;
  if (!conDia && !conHora) return false;
  try {
    const base::Date dia = conDia ? base::Date::fromParts(m.captured(1).toInt(), m.captured(2).toInt(),
                                                          m.captured(3).toInt())
                                  : base::Date(0.0);
    // The time is a fraction of a day, and missing seconds count as 0: "12:30" is 45000 / 86400,
    // about 0.5208. Without a date it is added to day 0.
    const double hora = conHora ? (m.captured(4).toInt() * 3600 + m.captured(5).toInt() * 60 + m.captured(6).toInt()) /
                                      86400.0
                                : 0.0;
    fecha = base::Date(dia.serial() + hora);
  } catch (const base::RuntimeError&) {
    // A day that fits the pattern but that fromParts refuses by raising counts as no date.
    return false;
  }
  return true;
}

base::Variant entero(qint64 n) {
  // 2147483647 still fits a Long; 2147483648 becomes the text of its digits.
  if (n >= INT32_MIN && n <= INT32_MAX) return base::Variant(qint32(n));
  return base::Variant(QString::number(n));
}

bool numeroExacto(const QString& texto, base::Variant& valor) {
  const QString t = texto.trimmed();
  static const QRegularExpression enteroRe(QStringLiteral("^[-+]?[0-9]+$"));
  // Whole numbers are matched before any conversion to Double, which would round long ones: beyond
  // 2^53 not every whole number has a Double of its own.
  if (enteroRe.match(t).hasMatch()) {
    bool ok = false;
    const qint64 n = t.toLongLong(&ok);
    if (ok) {
      valor = entero(n);
      return true;
    }
    // Beyond 64 bits: its digits, without a plus sign or leading zeros.
    QString digitos = t;
    const bool negativo = digitos.startsWith(QLatin1Char('-'));
    if (negativo || digitos.startsWith(QLatin1Char('+'))) digitos.remove(0, 1);
    while (digitos.size() > 1 && digitos.startsWith(QLatin1Char('0'))) digitos.remove(0, 1);
    valor = base::Variant((negativo ? QStringLiteral("-") : QString()) + digitos);
    return true;
  }
  double n = 0;
  if (!numeroDeTexto(t, n)) return false;
  // A whole number written with a point or exponent ends as entero gives it too: "1e3" becomes the
  // Long 1000.
  valor = numeroDe(n);
  return true;
}

// Infinities and NaN must be ruled out before the cast to 64 bits, which is undefined for them;
// they stay Double, as 2.5 does.
base::Variant numeroDe(double n) {
  // 2^63: a whole Double below it converts to 64 bits exactly.
  if (std::isfinite(n) && n == std::floor(n) && std::fabs(n) < 9223372036854775808.0) return entero(qint64(n));
  return base::Variant(n);
}

base::Variant dateOfSerial(double n, bool libro1904, bool soloHora, QString& motivo) {
  double serial = n;
  if (libro1904) {
    // 1462 is the serial of 1 January 1904, so day 0 of such a book lands on it. A time alone,
    // such as 0.5, is not shifted.
    if (!(soloHora && n >= 0 && n < 1)) serial = n + 1462;
  } else if (n >= 1 && n < 60) {
    // base::Date counts from 30/12/1899, so sheet day 1 becomes serial 2 (1 January 1900) and 59
    // becomes 60 (28 February). From 61 on both counts agree.
    serial = n + 1;
  } else if (n >= 60 && n < 61) {
    motivo = QStringLiteral("tiene la fecha 29/02/1900, un día que no existe (las hojas de cálculo lo cuentan "
                            "por error).");
    return base::Variant::null();
  }
  // The sheet's own number is tested as well as the shifted one: -1 in a 1904 book becomes 1461, a
  // possible date, yet is refused.
  if (!fechaPosible(serial) || !(n >= 0)) {
    motivo = QStringLiteral("tiene el número %1 con formato de fecha, que no es ninguna fecha.")
                 .arg(std::isfinite(n) ? base::formatNumber(n) : QStringLiteral("(ninguno)"));
    return base::Variant::null();
  }
  return base::Variant(base::Date(serial));
}

// The upper limit is exclusive, so that any time of day on the last date still passes.
bool fechaPosible(double serial) { return std::isfinite(serial) && serial >= kPrimeraFecha && serial < kTrasUltimaFecha; }

int buscarTabla(const QStringList& tablas, const QString& nombre) {
  for (int i = 0; i < tablas.size(); ++i)
    if (tablas[i].compare(nombre, Qt::CaseInsensitive) == 0) return i;
  return -1;
}

}  // namespace detail


namespace detail {

Lector lectorDe(const QString& hostPath, TipoOrigen tipo) {
  const QFileInfo info(hostPath);
  if (!info.isFile()) rechazar(53, QStringLiteral("no existe."), hostPath);
  QFile f(hostPath);
  if (!f.open(QIODevice::ReadOnly)) rechazar(3051, QStringLiteral("no se puede leer."), hostPath);
  const QByteArray cabecera = f.read(64);
  f.close();
  if (cabecera.isEmpty()) rechazar(3049, QStringLiteral("está vacío."), hostPath);

  const QString ext = info.suffix().toLower();
  const Contenido c = contenidoDe(cabecera);
  // Does not come back, since rechazar raises; the returns after its calls are reached only when
  // the content fits.
  const auto noCorresponde = [&] {
    rechazar(3343, QStringLiteral("no es lo que dice su extensión .%1: su contenido no se puede importar como %2.")
                       .arg(ext, tipo == TipoOrigen::Excel ? QStringLiteral("hoja de Excel")
                                                           : QStringLiteral("base de datos")),
             hostPath);
  };
  if (tipo == TipoOrigen::Excel) {
    if (ext == QLatin1String("xls")) {
      if (c != Contenido::Ole2) noCorresponde();
      return Lector::Xls;
    }
    if (ext == QLatin1String("xlsx")) {
      if (c != Contenido::Zip) noCorresponde();
      return Lector::Xlsx;
    }
    rechazar(3343, QStringLiteral("no es una hoja de Excel (.xls o .xlsx)."), hostPath);
  }
  if (ext == QLatin1String("mdb") || ext == QLatin1String("accdb")) {
    if (c == Contenido::Jet) return Lector::Mdb;
    // A SQLite file under an Access extension is accepted and goes to the SQLite reader. The
    // reverse, Access content named .db, is refused below.
    if (c == Contenido::Sqlite) return Lector::Sqlite;
    noCorresponde();
  }
  if (ext == QLatin1String("db") || ext == QLatin1String("sqlite") || ext == QLatin1String("sqlite3")) {
    if (c != Contenido::Sqlite) noCorresponde();
    return Lector::Sqlite;
  }
  rechazar(3343, QStringLiteral("no es una base de datos (.mdb, .accdb, .db, .sqlite)."), hostPath);
}

qint64 longestTextOf(Lector lector, qint64 tamano) {
  tamano = qMax<qint64>(tamano, 0);
  switch (lector) {
    // The ratio counts only above a floor of 32 MiB and under a ceiling of 1 GiB: a 100 KiB file
    // may give 32 MiB, a 1 MiB file 200 MiB, a 10 MiB file 1 GiB.
    case Lector::Xlsx: return qMin(kMaxParte, qMax(kSinLimiteDeRazon, tamano * kMaxRazon));
    case Lector::Xls: return 65535;  // a text's count of characters is 16 bits
    case Lector::Mdb: return kTamanoEnlace;
    case Lector::Sqlite: return tamano;
  }
  return tamano;
}

}  // namespace detail

}  // namespace importacion
