// Spreadsheets of the .xls kind (BIFF in an OLE2 file), read with libfreexl.
//
// The library gives a date or a time only as its text, worked out by a
// calendar of its own: every fourth year a leap year (so from 1 March 2100
// on its dates are early), day 0 and 1 the same day, a time alone without
// its day number, the seconds rounded. The stored day numbers of those cells
// are read here from the file's own number records (NUMBER, RK, MULRK and a
// formula's last result, in the sheet's part of the workbook stream, found
// through the OLE2 file's tables) and turned into dates by the same rule as
// the .xlsx reader's. Each is
// checked against the library's text by the library's own calendar: a cell
// whose stored number is not the one the library read is a value that
// cannot be read, never another date.
//
// The library hands a text over as a C string, which ends at a NUL, and
// does not open a book at all whose texts hold half a character (a lone
// surrogate). Those texts are read here, whole, from the file's own string
// table and cell texts (LABEL); the library is given a copy of the file in
// memory with each half character replaced, and the cell gets the file's
// text, which the import then refuses with its reason.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>

#include <freexl.h>

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace importacion::detail {

namespace {

quint16 u16(const QByteArray& b, qint64 i) {
  return quint16(quint8(b[qsizetype(i)])) | quint16(quint16(quint8(b[qsizetype(i + 1)])) << 8);
}
quint32 u32(const QByteArray& b, qint64 i) { return quint32(u16(b, i)) | (quint32(u16(b, i + 2)) << 16); }

// One stream of an OLE2 compound file, read whole; empty when the file's
// tables do not lead to it. Every sector number and chain is checked against
// the file's size: a chain that loops or leaves the file is no stream.
class Ole2 {
public:
  explicit Ole2(QByteArray fichero) : d_(std::move(fichero)) {
    if (d_.size() < 512) return;
    const quint16 desplaza = u16(d_, 0x1E), desplazaMini = u16(d_, 0x20);
    if ((desplaza != 9 && desplaza != 12) || desplazaMini != 6) return;
    sector_ = qint64(1) << desplaza;
    sectores_ = (d_.size() - sector_ + sector_ - 1) / sector_;
    if (sectores_ <= 0) return;
    // The sectors of the allocation table: 109 in the header, the rest in
    // a chain of their own.
    std::vector<quint32> tabla;
    const quint32 nTabla = u32(d_, 0x2C);
    if (qint64(nTabla) > sectores_) return;
    for (int i = 0; i < 109 && tabla.size() < nTabla; ++i) tabla.push_back(u32(d_, 0x4C + 4 * i));
    quint32 dif = u32(d_, 0x44);
    for (qint64 pasos = 0; tabla.size() < nTabla && dif < kFin; ++pasos) {
      if (!inFile(dif) || pasos > sectores_) return;
      const qint64 base = offsetOf(dif);
      for (qint64 k = 0; k + 1 < sector_ / 4 && tabla.size() < nTabla; ++k) tabla.push_back(u32(d_, base + 4 * k));
      dif = u32(d_, base + sector_ - 4);
    }
    if (tabla.size() < nTabla) return;
    for (quint32 t : tabla) {
      if (!inFile(t)) return;
      const qint64 base = offsetOf(t);
      for (qint64 k = 0; k < sector_ / 4; ++k) fat_.push_back(u32(d_, base + 4 * k));
    }
    const QByteArray dir = chain(u32(d_, 0x30), fat_, -1);
    if (dir.isEmpty()) return;
    for (qint64 e = 0; e + 128 <= dir.size(); e += 128) {
      const int largo = qMin<int>(u16(dir, e + 0x40), 64);
      const QString nombre = QString::fromUtf16(reinterpret_cast<const char16_t*>(dir.constData() + e),
                                                qMax(0, largo / 2 - 1));
      entries_.push_back({nombre, quint8(dir[qsizetype(e + 0x42)]), u32(dir, e + 0x74), u32(dir, e + 0x78)});
    }
    if (entries_.empty() || entries_[0].tipo != 5) return;
    corte_ = u32(d_, 0x38);
    mini_ = chain(entries_[0].inicio, fat_, -1);
    const QByteArray tablaMini = chain(u32(d_, 0x3C), fat_, -1);
    for (qint64 k = 0; k + 4 <= tablaMini.size(); k += 4) minifat_.push_back(u32(tablaMini, k));
    sound_ = true;
  }

  // The stream of the name (compared without regard to case).
  QByteArray stream(const QString& nombre) const {
    const Entry* e = entry(nombre);
    if (!e) return QByteArray();
    const QByteArray b = e->tamano < corte_ ? miniChain(e->inicio) : chain(e->inicio, fat_, -1);
    if (b.size() < qsizetype(e->tamano)) return QByteArray();
    return b.left(qsizetype(e->tamano));
  }

  // The whole file with the bytes of the stream changed where `cambios`
  // says (a position in the stream and its new byte); empty when a
  // position is not in the file.
  QByteArray changed(const QString& nombre, const std::vector<std::pair<qint64, char>>& cambios) const {
    const Entry* e = entry(nombre);
    if (!e) return QByteArray();
    const bool mini = e->tamano < corte_;
    const std::vector<qint64> sectores = mini ? miniSectors(e->inicio) : sectors(e->inicio, fat_);
    const std::vector<qint64> raiz = mini ? sectors(entries_[0].inicio, fat_) : std::vector<qint64>();
    const qint64 paso = mini ? 64 : sector_;
    QByteArray out = d_;
    for (const auto& [pos, byte] : cambios) {
      if (pos < 0 || pos >= qint64(e->tamano) || size_t(pos / paso) >= sectores.size()) return QByteArray();
      qint64 donde = sectores[size_t(pos / paso)] + pos % paso;
      if (mini) {  // a place in the mini stream, itself a chain of the file's sectors
        if (size_t(donde / sector_) >= raiz.size()) return QByteArray();
        donde = raiz[size_t(donde / sector_)] + donde % sector_;
      }
      if (donde >= out.size()) return QByteArray();
      out[qsizetype(donde)] = byte;
    }
    return out;
  }

private:
  static constexpr quint32 kFin = 0xFFFFFFFA;  // this and above: no sector
  struct Entry {
    QString nombre;
    quint8 tipo;
    quint32 inicio, tamano;
  };
  bool inFile(quint32 s) const { return qint64(s) < sectores_ && offsetOf(s) + sector_ <= d_.size(); }
  qint64 offsetOf(quint32 s) const { return (qint64(s) + 1) * sector_; }

  const Entry* entry(const QString& nombre) const {
    if (!sound_) return nullptr;
    for (const Entry& e : entries_)
      if (e.tipo == 2 && e.nombre.compare(nombre, Qt::CaseInsensitive) == 0)
        return qint64(e.tamano) > d_.size() ? nullptr : &e;
    return nullptr;
  }

  // Where each sector of a chain starts in the file; empty when the chain
  // loops or leaves the file.
  std::vector<qint64> sectors(quint32 s, const std::vector<quint32>& tabla) const {
    std::vector<qint64> out;
    for (qint64 pasos = 0; s < kFin; ++pasos) {
      if (!inFile(s) || pasos > sectores_ || s >= tabla.size()) return {};
      out.push_back(offsetOf(s));
      s = tabla[s];
    }
    return out;
  }
  // Where each sector of a chain of the mini stream starts in it.
  std::vector<qint64> miniSectors(quint32 s) const {
    std::vector<qint64> out;
    const qint64 paso = 64;
    for (qint64 pasos = 0; s < kFin; ++pasos) {
      if (s >= minifat_.size() || pasos > qint64(minifat_.size()) || (qint64(s) + 1) * paso > mini_.size())
        return {};
      out.push_back(qint64(s) * paso);
      s = minifat_[s];
    }
    return out;
  }
  QByteArray chain(quint32 s, const std::vector<quint32>& tabla, qint64) const {
    QByteArray out;
    for (const qint64 inicio : sectors(s, tabla)) out.append(d_.constData() + inicio, qsizetype(sector_));
    return out;
  }
  QByteArray miniChain(quint32 s) const {
    QByteArray out;
    for (const qint64 inicio : miniSectors(s)) out.append(mini_.constData() + inicio, 64);
    return out;
  }

  QByteArray d_, mini_;
  qint64 sector_ = 512, sectores_ = 0;
  quint32 corte_ = 4096;
  std::vector<quint32> fat_, minifat_;
  std::vector<Entry> entries_;
  bool sound_ = false;
};

// The places of the halves of characters without their other half (lone
// surrogates) among a text's units.
std::vector<qsizetype> halfCharacters(const QString& t) {
  std::vector<qsizetype> out;
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i].isHighSurrogate() && i + 1 < t.size() && t[i + 1].isLowSurrogate()) {
      ++i;
      continue;
    }
    if (t[i].isSurrogate()) out.push_back(i);
  }
  return out;
}

// What the library gives of a text the file holds: up to its first NUL,
// each half character as the replacement character its copy holds.
QString libraryTextOf(const QString& t) {
  QString out = t.left(t.indexOf(QChar(0)));
  for (const qsizetype i : halfCharacters(out)) out[i] = QChar(QChar::ReplacementCharacter);
  return out;
}

// Bytes of the workbook stream to change in the library's copy: at a
// position, the new byte.
using Changes = std::vector<std::pair<qint64, char>>;

// The half characters of a text read from the stream, each as the
// replacement character in the library's copy: `lugares` holds, for the
// text's surrogates, their index and where their two bytes are.
void replaceHalves(const QString& t, const std::vector<std::pair<qsizetype, std::pair<qint64, qint64>>>& lugares,
                   Changes& cambios) {
  for (const qsizetype i : halfCharacters(t))
    for (const auto& [indice, bytes] : lugares)
      if (indice == i) {
        cambios.push_back({bytes.first, char(0xFD)});
        cambios.push_back({bytes.second, char(0xFF)});
      }
}

// The texts of the book's table of shared strings (SST and its CONTINUE
// records, in the book's globals) that the library cannot hand over whole,
// by their index: one with a NUL (its C string ends there) or with half a
// character (it opens no book that holds one). Those are read here, whole,
// from the file itself.
class SharedTextsOfTheFile {
public:
  explicit SharedTextsOfTheFile(const QByteArray& libro) {
    qint64 i = 0;
    while (i + 4 <= libro.size()) {
      const quint16 tipo = u16(libro, i), largo = u16(libro, i + 2);
      const qint64 d = i + 4;
      if (d + largo > libro.size() || tipo == 0x000A) break;
      if (tipo == 0x00FC) {
        std::vector<std::pair<qint64, qint64>> partes = {{d, largo}};
        for (qint64 k = d + largo; k + 4 <= libro.size() && u16(libro, k) == 0x003C;) {
          const qint64 l = u16(libro, k + 2);
          if (k + 4 + l > libro.size()) break;
          partes.push_back({k + 4, l});
          k += 4 + l;
        }
        leer(libro, partes);
        return;
      }
      i = d + largo;
    }
  }
  const QString* text(quint32 indice) const {
    auto it = texts_.find(indice);
    return it == texts_.end() ? nullptr : &it->second;
  }
  // The half characters of the table, replaced in the library's copy.
  const Changes& changes() const { return cambios_; }

private:
  // A reader over the record and its continuations.
  struct Lectura {
    const QByteArray& b;
    const std::vector<std::pair<qint64, qint64>>& partes;
    size_t parte = 0;
    qint64 pos = 0;
    bool ok = true;
    qint64 ultimo = -1;  // where the last byte read is in the stream
    bool alFinal() const { return parte >= partes.size(); }
    // Steps into the next part where this one is used up; true when it did.
    bool avanzar() {
      bool paso = false;
      while (parte < partes.size() && pos >= partes[parte].second) {
        ++parte;
        pos = 0;
        paso = true;
      }
      return paso;
    }
    quint8 byte() {
      avanzar();
      if (alFinal()) {
        ok = false;
        return 0;
      }
      ultimo = partes[parte].first + pos++;
      return quint8(b[qsizetype(ultimo)]);
    }
    quint16 u16() {
      const quint16 lo = byte();
      return quint16(lo | (quint16(byte()) << 8));
    }
    quint32 u32() {
      const quint32 lo = u16();
      return lo | (quint32(u16()) << 16);
    }
    void saltar(qint64 n) {
      for (qint64 k = 0; k < n && ok; ++k) byte();
    }
  };

  void leer(const QByteArray& libro, const std::vector<std::pair<qint64, qint64>>& partes) {
    Lectura l{libro, partes};
    l.u32();  // the texts used in the book
    const quint32 unicos = l.u32();
    std::vector<std::pair<qsizetype, std::pair<qint64, qint64>>> sustitutos;
    for (quint32 n = 0; n < unicos && l.ok; ++n) {
      const quint16 cch = l.u16();
      quint8 marcas = l.byte();
      const quint16 tramos = (marcas & 0x08) ? l.u16() : 0;
      const quint32 extra = (marcas & 0x04) ? l.u32() : 0;
      QString t;
      t.reserve(cch);
      bool conNul = false;
      sustitutos.clear();
      for (quint16 k = 0; k < cch && l.ok; ++k) {
        // A text that goes on in a CONTINUE record starts it with its own
        // byte of marks, which says whether its characters take one byte or two.
        if (l.avanzar()) marcas = l.byte();
        char16_t c = 0;
        if (marcas & 0x01) {
          const quint8 bajo = l.byte();
          const qint64 dondeBajo = l.ultimo;
          c = char16_t(bajo | (quint16(l.byte()) << 8));
          if (QChar::isSurrogate(c)) sustitutos.push_back({qsizetype(k), {dondeBajo, l.ultimo}});
        } else {
          c = l.byte();
        }
        conNul = conNul || c == 0;
        t += QChar(c);
      }
      l.saltar(4 * qint64(tramos) + qint64(extra));
      if (!l.ok) break;
      replaceHalves(t, sustitutos, cambios_);
      if (conNul || !t.isValidUtf16()) texts_.emplace(n, std::move(t));
    }
  }

  std::map<quint32, QString> texts_;
  Changes cambios_;
};

// The numbers a sheet stores, by row and column, as the file holds them, and
// its texts the library cannot hand over whole (with a NUL or half a
// character), from the string table or its own (LABEL).
class SheetNumbers {
public:
  // The sheet's part of the workbook stream starts at `inicio`.
  SheetNumbers(const QByteArray& libro, qint64 inicio, const SharedTextsOfTheFile& compartidos) {
    if (inicio < 0 || inicio + 4 > libro.size() || u16(libro, inicio) != 0x0809) return;
    qint64 i = inicio;
    while (i + 4 <= libro.size()) {
      const quint16 tipo = u16(libro, i), largo = u16(libro, i + 2);
      const qint64 d = i + 4;
      if (d + largo > libro.size()) break;
      if (tipo == 0x000A) break;  // the sheet's end
      if (tipo == 0x0203 && largo >= 14) {
        double n;
        std::memcpy(&n, libro.constData() + d + 6, 8);
        put(u16(libro, d), u16(libro, d + 2), n);
      } else if (tipo == 0x027E && largo >= 10) {
        put(u16(libro, d), u16(libro, d + 2), rk(u32(libro, d + 6)));
      } else if (tipo == 0x0006 && largo >= 14 && u16(libro, d + 12) != 0xFFFF) {
        // A formula's last result, when it is a number.
        double n;
        std::memcpy(&n, libro.constData() + d + 6, 8);
        put(u16(libro, d), u16(libro, d + 2), n);
      } else if (tipo == 0x00BD && largo >= 12) {
        const quint16 fila = u16(libro, d), primera = u16(libro, d + 2);
        for (qint64 k = 0; 4 + 6 * (k + 1) + 2 <= largo; ++k)
          put(fila, quint16(primera + k), rk(u32(libro, d + 4 + 6 * k + 2)));
      } else if (tipo == 0x00FD && largo >= 10) {
        if (const QString* t = compartidos.text(u32(libro, d + 6)))
          texts_.push_back({(quint64(u16(libro, d)) << 16) | u16(libro, d + 2), *t});
      } else if (tipo == 0x0204 && largo >= 9) {
        // A text of the cell itself: its length, a byte of marks, its characters.
        const quint16 cch = u16(libro, d + 6);
        const bool dobles = quint8(libro[qsizetype(d + 8)]) & 0x01;
        if (9 + qint64(cch) * (dobles ? 2 : 1) <= largo) {
          QString t;
          std::vector<std::pair<qsizetype, std::pair<qint64, qint64>>> sustitutos;
          for (qint64 k = 0; k < cch; ++k) {
            const char16_t c = dobles ? u16(libro, d + 9 + 2 * k) : char16_t(quint8(libro[qsizetype(d + 9 + k)]));
            if (dobles && QChar::isSurrogate(c)) sustitutos.push_back({qsizetype(k), {d + 9 + 2 * k, d + 10 + 2 * k}});
            t += QChar(c);
          }
          replaceHalves(t, sustitutos, cambios_);
          if (t.contains(QChar(0)) || !t.isValidUtf16())
            texts_.push_back({(quint64(u16(libro, d)) << 16) | u16(libro, d + 2), t});
        }
      }
      i = d + largo;
    }
    std::stable_sort(cells_.begin(), cells_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    std::stable_sort(texts_.begin(), texts_.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
  }
  // The cell's whole text when the library cannot give it whole; none
  // otherwise. A cell written twice keeps its last text.
  const QString* wholeText(unsigned int fila, unsigned short columna) const {
    const quint64 clave = (quint64(fila) << 16) | columna;
    // Sorted by cell in the file's order: the last of the cell's is past
    // the others. Every text cell asks, so no walk of them all.
    auto it = std::upper_bound(texts_.begin(), texts_.end(), clave,
                               [](quint64 k, const auto& t) { return k < t.first; });
    if (it == texts_.begin() || (it - 1)->first != clave) return nullptr;
    return &(it - 1)->second;
  }
  // The stored number of the cell; false when it holds none.
  bool number(unsigned int fila, unsigned short columna, double& n) const {
    const quint64 clave = (quint64(fila) << 16) | columna;
    auto it = std::lower_bound(cells_.begin(), cells_.end(), clave,
                               [](const auto& c, quint64 k) { return c.first < k; });
    // A cell written twice keeps its last number, as the library's does.
    auto fin = it;
    while (fin != cells_.end() && fin->first == clave) ++fin;
    if (fin == it) return false;
    n = (fin - 1)->second;
    return true;
  }
  // The half characters of the sheet's own texts, replaced in the
  // library's copy.
  const Changes& changes() const { return cambios_; }

private:
  static double rk(quint32 v) {
    double n;
    if (v & 2) {
      n = double(qint32(v) >> 2);
    } else {
      const quint64 bits = quint64(v & 0xFFFFFFFCu) << 32;
      std::memcpy(&n, &bits, 8);
    }
    return (v & 1) ? n / 100 : n;
  }
  void put(quint16 fila, quint16 columna, double n) { cells_.push_back({(quint64(fila) << 16) | columna, n}); }
  std::vector<std::pair<quint64, double>> cells_;
  std::vector<std::pair<quint64, QString>> texts_;  // only those wholeText gives, sorted as cells_
  Changes cambios_;
};

// The offsets of the sheets' parts in the workbook stream, in the order of
// their records (the library's order of sheets).
std::vector<qint64> sheetStarts(const QByteArray& libro) {
  std::vector<qint64> out;
  qint64 i = 0;
  while (i + 4 <= libro.size()) {
    const quint16 tipo = u16(libro, i), largo = u16(libro, i + 2);
    const qint64 d = i + 4;
    if (d + largo > libro.size()) break;
    if (tipo == 0x0085 && largo >= 4) out.push_back(qint64(u32(libro, d)));
    if (tipo == 0x000A) break;  // the end of the book's globals
    i = d + largo;
  }
  return out;
}

QByteArray contenido(const QString& fichero) {
  QFile f(fichero);
  return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// BIFF8's "Workbook", BIFF5's "Book".
QString workbookName(const Ole2& ole) {
  return ole.stream(QStringLiteral("Workbook")).isEmpty() ? QStringLiteral("Book") : QStringLiteral("Workbook");
}
QByteArray workbookStream(const Ole2& ole) { return ole.stream(workbookName(ole)); }

// The file as the library is given it when its texts hold half a
// character: a copy with each replaced by the replacement character, the
// same length; empty when there is none (or the file's tables do not lead
// to them).
QByteArray copyWithoutHalves(const QByteArray& fichero) {
  const Ole2 ole(fichero);
  const QString nombre = workbookName(ole);
  const QByteArray libro = ole.stream(nombre);
  const SharedTextsOfTheFile compartidos(libro);
  Changes cambios = compartidos.changes();
  for (const qint64 inicio : sheetStarts(libro)) {
    const SheetNumbers hoja(libro, inicio, compartidos);
    cambios.insert(cambios.end(), hoja.changes().begin(), hoja.changes().end());
  }
  return cambios.empty() ? QByteArray() : ole.changed(nombre, cambios);
}

// The library's open of the copy, from memory (the helper writes no file).
int openCopy(const QByteArray& copia, const void** handle) {
  const int fd = ::memfd_create("velnaris-xls", MFD_CLOEXEC);
  if (fd < 0) return FREEXL_FILE_NOT_FOUND;
  qsizetype hecho = 0;
  while (hecho < copia.size()) {
    const ssize_t n = ::write(fd, copia.constData() + hecho, size_t(copia.size() - hecho));
    if (n <= 0) break;
    hecho += n;
  }
  const int r = hecho == copia.size()
                    ? freexl_open(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), handle)
                    : FREEXL_FILE_NOT_FOUND;
  ::close(fd);
  return r;
}

// The text the library gives a date or time cell of the stored number: its
// calendar, in which every year divisible by 4 is a leap year, counting
// `dias` - 1 days on from 1 January 1900 (2 January 1904 in a 1904 book).
QString libraryText(int tipo, double n, bool libro1904) {
  const auto hora = [](double fraccion) {
    long s = std::lround(fraccion * 86400.0);
    const long h = s / 3600;
    s -= h * 3600;
    const long m = s / 60;
    s -= m * 60;
    return QString::asprintf("%02ld:%02ld:%02ld", h, m, s);
  };
  const double dia = std::floor(n);
  if (tipo == FREEXL_CELL_TIME) return hora(n - dia);
  int y = libro1904 ? 1904 : 1900, m = 1, d = libro1904 ? 2 : 1;
  static const int largos[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  // Whole years and months at a time: the same walk, day by day, as the library's.
  long quedan = dia >= 1 && dia < 4e6 ? long(dia) - 1 : 0;
  const auto largoMes = [&](int yy, int mm) { return mm == 2 && yy % 4 == 0 ? 29 : largos[mm - 1]; };
  while (quedan > 0) {
    const int resto = largoMes(y, m) - d;
    if (quedan <= resto) {
      d += int(quedan);
      quedan = 0;
    } else {
      quedan -= resto + 1;
      d = 1;
      if (++m > 12) {
        m = 1;
        ++y;
      }
    }
  }
  const QString fecha = QString::asprintf("%04d-%02d-%02d", y, m, d);
  return tipo == FREEXL_CELL_DATE ? fecha : fecha + QLatin1Char(' ') + hora(n - dia);
}

// The rows of the active sheet, read from the library's cells one row at a
// time; the first row is the heading.
class FilasXls : public FilasOrigen {
public:
  FilasXls(const void* handle, unsigned int filas, unsigned short columnas, std::shared_ptr<const SheetNumbers> numbers,
           bool libro1904)
      : handle_(handle), filas_(filas), ancho_(columnas), numbers_(std::move(numbers)), book1904_(libro1904) {
    QList<base::Variant> cabecera;
    if (filas_ > 0) leer(0, cabecera);
    columnas_ = nombresColumnas(cabecera, ancho_);
  }
  bool siguiente() override {
    if (fila_ < filas_) ++fila_;
    if (fila_ >= filas_) return false;
    leer(fila_, actual_);
    return true;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (fila_ == 0 || fila_ >= filas_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return filas_ > 0 ? long(filas_) - 1 : 0; }
  QString fallo(int i) const override {
    return fila_ > 0 && fila_ < filas_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString();
  }

private:
  void leer(unsigned int r, QList<base::Variant>& out) {
    out.clear();
    out.reserve(ancho_);
    fallos_.fill(QString(), ancho_);
    for (unsigned short c = 0; c < ancho_; ++c) {
      FreeXL_CellValue celda;
      QString motivo;
      out << (freexl_get_cell_value(handle_, r, c, &celda) == FREEXL_OK ? valorCelda(celda, r, c, motivo)
                                                                          : base::Variant::null());
      if (!motivo.isEmpty() && r > 0) fallos_[c] = QStringLiteral("el campo %1 %2").arg(columnas_.value(c), motivo);
    }
  }

  base::Variant valorCelda(const FreeXL_CellValue& c, unsigned int r, unsigned short col, QString& motivo) const {
    switch (c.type) {
      case FREEXL_CELL_INT: return entero(c.value.int_value);
      case FREEXL_CELL_DOUBLE: return numeroDe(c.value.double_value);
      case FREEXL_CELL_TEXT:
      case FREEXL_CELL_SST_TEXT: {
        QString t = QString::fromUtf8(c.value.text_value ? c.value.text_value : "");
        // The library's text ends at a NUL and has the replacement character
        // for half of one: the file's whole text, when it is the one the
        // library read.
        if (const QString* entero = numbers_ ? numbers_->wholeText(r, col) : nullptr)
          if (libraryTextOf(*entero) == t) t = *entero;
        return t.isEmpty() ? base::Variant::null() : base::Variant(t);
      }
      case FREEXL_CELL_DATE:
      case FREEXL_CELL_DATETIME:
      case FREEXL_CELL_TIME: {
        const QString texto = QString::fromUtf8(c.value.text_value ? c.value.text_value : "");
        double n = 0;
        if (!numbers_ || !numbers_->number(r, col, n) || libraryText(c.type, n, book1904_) != texto) {
          motivo = QStringLiteral("tiene una fecha que no se puede leer (la hoja no guarda su número de día).");
          return base::Variant::null();
        }
        return dateOfSerial(n, book1904_, c.type == FREEXL_CELL_TIME, motivo);
      }
      default: return base::Variant::null();
    }
  }

  const void* handle_;
  unsigned int filas_;
  unsigned short ancho_;
  std::shared_ptr<const SheetNumbers> numbers_;
  bool book1904_;
  unsigned int fila_ = 0;  // 0: before the first data row
  QList<base::Variant> actual_;
  QStringList fallos_;
};

class OrigenXls : public Origen {
public:
  OrigenXls(const QString& fichero, const void* handle) : handle_(handle) {
    fichero_ = fichero;
    unsigned int hojas = 0;
    if (freexl_get_info(handle_, FREEXL_BIFF_SHEET_COUNT, &hojas) != FREEXL_OK) hojas = 0;
    for (unsigned int i = 0; i < hojas && i < 65535; ++i) {
      const char* nombre = nullptr;
      if (freexl_get_worksheet_name(handle_, static_cast<unsigned short>(i), &nombre) == FREEXL_OK && nombre)
        tablas_ << QString::fromUtf8(nombre);
      else
        tablas_ << QStringLiteral("Hoja%1").arg(i + 1);
    }
  }
  ~OrigenXls() override { freexl_close(handle_); }

  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int hoja = buscarTabla(tablas_, tabla);
    if (hoja < 0) base::raise(3078, base::tableText(3762).arg(tabla));
    unsigned int filas = 0;
    unsigned short columnas = 0;
    if (freexl_select_active_worksheet(handle_, static_cast<unsigned short>(hoja)) != FREEXL_OK ||
        freexl_worksheet_dimensions(handle_, &filas, &columnas) != FREEXL_OK)
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(tabla), fichero_);
    unsigned int modo = 0;
    const bool libro1904 =
        freexl_get_info(handle_, FREEXL_BIFF_DATEMODE, &modo) == FREEXL_OK && modo == FREEXL_BIFF_DATEMODE_1904;
    // The stored numbers of the sheet, for its dates, and its texts that
    // hold a NUL: from the workbook
    // stream of the file (BIFF8's "Workbook", BIFF5's "Book").
    std::shared_ptr<const SheetNumbers> numbers;
    const Ole2 ole(contenido(fichero_));
    const QByteArray libro = workbookStream(ole);
    const std::vector<qint64> inicios = sheetStarts(libro);
    if (size_t(hoja) < inicios.size())
      numbers = std::make_shared<SheetNumbers>(libro, inicios[size_t(hoja)], SharedTextsOfTheFile(libro));
    return std::make_unique<FilasXls>(handle_, filas, columnas, std::move(numbers), libro1904);
  }

private:
  const void* handle_;
  QStringList tablas_;
};

}  // namespace

std::unique_ptr<Origen> abrirXls(const QString& fichero) {
  const void* handle = nullptr;
  int r = freexl_open(QFile::encodeName(fichero).constData(), &handle);
  // The library answers so, with no error, for a sound file with half a
  // character in a text: it reads a copy without them, and the cells get
  // the file's texts.
  if (r == FREEXL_OK && !handle)
    if (const QByteArray copia = copyWithoutHalves(contenido(fichero)); !copia.isEmpty()) r = openCopy(copia, &handle);
  if (r == FREEXL_OK && !handle)
    // And for one whose table of texts holds a text it cannot put together:
    // one of more than about 8,000 characters, which the file keeps in
    // several records.
    rechazar(3274,
             QStringLiteral("no se puede importar: tiene en alguna celda un texto muy largo (de más de unos 8.000 "
                            "caracteres), que el lector de hojas .xls no sabe leer. Guárdelo desde su hoja de "
                            "cálculo como libro .xlsx e impórtelo de nuevo."),
             fichero);
  if (r != FREEXL_OK || !handle) {
    if (handle) freexl_close(handle);
    rechazar(3049, QStringLiteral("está dañado o incompleto: no se puede leer como hoja de Excel."), fichero);
  }
  unsigned int protegido = 0;
  if (freexl_get_info(handle, FREEXL_BIFF_PASSWORD, &protegido) == FREEXL_OK && protegido == FREEXL_BIFF_OBFUSCATED) {
    freexl_close(handle);
    rechazar(3031, QStringLiteral("está protegido por contraseña: quite la protección antes de importarlo."),
             fichero);
  }
  return std::make_unique<OrigenXls>(fichero, handle);
}

void releerXls(const QByteArray& fichero) {
  const Ole2 ole(fichero);
  const QByteArray libro = workbookStream(ole);
  const SharedTextsOfTheFile compartidos(libro);
  for (const qint64 inicio : sheetStarts(libro)) const SheetNumbers hoja(libro, inicio, compartidos);
  (void)copyWithoutHalves(fichero);
}

}  // namespace importacion::detail
