// Spreadsheets of the .xlsx kind: a zip of XML parts, read with libzip. The
// workbook names the sheets and their parts; shared texts and the cell
// styles (which tell dates from numbers) are read once; a sheet is read as a
// stream, a row at a time, so memory does not grow with the sheet.
//
// A part that unpacks to far more than a spreadsheet holds (a "zip bomb") is
// refused before it is read, by its declared size and by how much it grew
// when packed, and again while it is read, by the bytes that came out.
//
// A text longer than any field takes is never held whole: the part's
// stream hands the XML reader the start of each run of text and, in place
// of the rest of a long one, an element that says how many characters it
// had; the cell reads Null and tells that count.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>
#include <QHash>
#include <QIODevice>
#include <QRegularExpression>
#include <QSet>
#include <QXmlStreamReader>

#include <pugixml.hpp>
#include <zip.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <vector>

namespace importacion::detail {

namespace {

// The largest a part that is read whole (the workbook, its relations, the
// styles) may be; a sheet's and the shared texts' limits are kMaxParte and
// kMaxRazon (origenes_impl.h).
constexpr zip_uint64_t kMaxParteEntera = zip_uint64_t(64) << 20;

// The column number (from 0) of a cell reference ("C12" -> 2); -1 when none.
int columnaDe(const QStringView ref) {
  int n = 0;
  bool letras = false;
  for (QChar ch : ref) {
    if (ch < QLatin1Char('A') || ch > QLatin1Char('Z')) break;
    n = n * 26 + (ch.unicode() - 'A' + 1);
    letras = true;
    if (n > 16384) return -1;
  }
  return letras ? n - 1 : -1;
}

// The row number of a cell reference ("C12" -> 12); 0 when none.
long filaDe(const QStringView ref) {
  qsizetype i = 0;
  while (i < ref.size() && ref[i].isLetter()) ++i;
  bool ok = false;
  const long n = ref.mid(i).toLong(&ok);
  return ok ? n : 0;
}

// The letters of a number format code outside quotes and brackets: d, m,
// y, h or s show a date or a time; without d and y but with h or s, only a
// time. A bracket of elapsed time ("[h]:mm", "[ss]") counts its letters; any
// other bracket (a colour, a locale) none.
QString formatLetters(const QString& codigo) {
  static const QRegularExpression transcurrido(QStringLiteral("^[hHmMsS]+$"));
  QString letras, corchete;
  bool comillas = false, enCorchete = false;
  for (QChar ch : codigo) {
    if (enCorchete) {
      if (ch != QLatin1Char(']')) {
        corchete += ch;
        continue;
      }
      enCorchete = false;
      if (transcurrido.match(corchete).hasMatch()) letras += corchete.toLower();
    } else if (ch == QLatin1Char('"')) {
      comillas = !comillas;
    } else if (!comillas && ch == QLatin1Char('[')) {
      enCorchete = true;
      corchete.clear();
    } else if (!comillas && QStringLiteral("dmyhsDMYHS").contains(ch)) {
      letras += ch.toLower();
    }
  }
  return letras;
}
bool formatoFecha(const QString& codigo) {
  const QString l = formatLetters(codigo);
  return l.contains(QLatin1Char('d')) || l.contains(QLatin1Char('m')) || l.contains(QLatin1Char('y')) ||
         l.contains(QLatin1Char('h')) || l.contains(QLatin1Char('s'));
}
bool showsTimeOnly(const QString& codigo) {
  const QString l = formatLetters(codigo);
  return !l.contains(QLatin1Char('d')) && !l.contains(QLatin1Char('y')) &&
         (l.contains(QLatin1Char('h')) || l.contains(QLatin1Char('s')));
}

QString megas(zip_uint64_t bytes) { return QString::number(double(bytes) / (1 << 20), 'f', 0); }

class Zip {
public:
  explicit Zip(const QString& fichero) : fichero_(fichero) {
    int error = 0;
    z_ = zip_open(QFile::encodeName(fichero).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  }
  ~Zip() {
    if (z_) zip_discard(z_);
  }
  Zip(const Zip&) = delete;
  Zip& operator=(const Zip&) = delete;
  bool abierto() const { return z_ != nullptr; }
  zip_t* zip() const { return z_; }
  const QString& fichero() const { return fichero_; }

  // Whether the part is there; refuses it when it would unpack to more than
  // `maximo` or than a spreadsheet's parts grow.
  bool medir(const QString& nombre, zip_uint64_t maximo, const QString& que) const {
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat(z_, nombre.toUtf8().constData(), 0, &st) != 0) return false;
    const zip_uint64_t tamano = (st.valid & ZIP_STAT_SIZE) ? st.size : 0;
    const zip_uint64_t comprimido = (st.valid & ZIP_STAT_COMP_SIZE) ? st.comp_size : 0;
    if (tamano > maximo) demasiado(que, tamano, comprimido);
    if (tamano > zip_uint64_t(kSinLimiteDeRazon) && tamano / qMax<zip_uint64_t>(comprimido, 1) > zip_uint64_t(kMaxRazon))
      demasiado(que, tamano, comprimido);
    return true;
  }

  [[noreturn]] void demasiado(const QString& que, zip_uint64_t tamano, zip_uint64_t comprimido) const {
    QString motivo = QStringLiteral("no se puede importar: %1 ocupa %2 MB al descomprimirla").arg(que, megas(tamano));
    if (comprimido > 0)
      motivo += QStringLiteral(" (%1 veces lo que ocupa en el fichero)").arg(tamano / qMax<zip_uint64_t>(comprimido, 1));
    motivo += QStringLiteral(", mucho más de lo que ocupa una hoja de cálculo sana: el fichero está dañado o hecho "
                             "para agotar la memoria.");
    rechazar(3049, motivo, fichero_);
  }

  // The whole part; false when it is missing or cannot be read whole.
  bool leer(const QString& nombre, QByteArray& out, const QString& que) const {
    if (!medir(nombre, kMaxParteEntera, que)) return false;
    zip_file_t* f = zip_fopen(z_, nombre.toUtf8().constData(), 0);
    if (!f) return false;
    out.clear();
    char trozo[65536];
    zip_int64_t n;
    while ((n = zip_fread(f, trozo, sizeof trozo)) > 0) {
      out.append(trozo, qsizetype(n));
      if (zip_uint64_t(out.size()) > kMaxParteEntera) {
        zip_fclose(f);
        demasiado(que, zip_uint64_t(out.size()), 0);
      }
    }
    zip_fclose(f);
    return n == 0;
  }

private:
  QString fichero_;
  zip_t* z_ = nullptr;
};

// The element a part's stream puts in place of the rest of a run of text
// too long for any field: a name no spreadsheet uses, and in its attribute
// the run's count of characters, its escapes undone.
constexpr char kMarcaLargo[] = "_velnaris_texto_largo";
// A run is cut once it has this many UTF-16 units: past it the run has more
// characters than any field takes, however many of them are the escapes
// ("_xHHHH_", seven units for a character) that unescape() undoes.
constexpr qint64 kCorteUnidades = 7 * (kTextoMasLargo + 1);

// The characters of one run of text as the XML reader and then unescape()
// would give them, counted as its bytes stream by.
class CuentaTexto {
public:
  // One UTF-16 unit of the run, as the XML reader gives it (a unit that is
  // no sign of an escape as 0x100).
  void unidad(char16_t u) {
    ++unidades_;
    ventana_[enVentana_++] = u;
    if (enVentana_ < 7) return;
    // The escapes, read from the left as unescape() reads them.
    const bool escape = ventana_[0] == u'_' && ventana_[1] == u'x' && ventana_[6] == u'_' && hex(ventana_[2]) &&
                        hex(ventana_[3]) && hex(ventana_[4]) && hex(ventana_[5]);
    ++caracteres_;
    if (escape) {
      enVentana_ = 0;
    } else {
      std::copy(ventana_ + 1, ventana_ + 7, ventana_);
      enVentana_ = 6;
    }
  }
  qint64 unidades() const { return unidades_; }
  qint64 caracteres() const { return caracteres_ + enVentana_; }
  void reset() { *this = CuentaTexto(); }

private:
  static bool hex(char16_t c) {
    return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f') || (c >= u'A' && c <= u'F');
  }
  qint64 unidades_ = 0, caracteres_ = 0;
  char16_t ventana_[7] = {};
  int enVentana_ = 0;
};

// The bytes of a part's XML as they stream by, each run of text (between
// two tags, or a CDATA section) passed on up to kCorteUnidades and the rest
// of a longer one dropped and counted, then told by a kMarcaLargo element.
// It follows the XML only as far as telling text from markup: tags (with
// their quoted attribute values), comments, processing instructions and
// CDATA sections; the XML reader checks the rest.
class CotaDeTextos {
public:
  void leer(const char* datos, qint64 n, QByteArray& out) {
    for (qint64 k = 0; k < n; ++k) byte(datos[k], out);
  }

private:
  enum class Estado { Texto, Abre, AbreExclamacion, Etiqueta, Comentario, Instruccion, CdataInicio, Cdata };

  void byte(char b, QByteArray& out) {
    switch (estado_) {
      case Estado::Texto:
        if (b == '<') {
          finRun(out);
          out += b;
          estado_ = Estado::Abre;
        } else {
          contenido(b, true, out);
        }
        return;
      case Estado::Abre:
        out += b;
        estado_ = b == '?' ? Estado::Instruccion : b == '!' ? Estado::AbreExclamacion : Estado::Etiqueta;
        if (estado_ == Estado::Etiqueta) etiqueta(b);
        return;
      case Estado::AbreExclamacion:
        out += b;
        if (b == '-') estado_ = Estado::Comentario;
        else if (b == '[') estado_ = Estado::CdataInicio, saltar_ = 6;  // "CDATA["
        else estado_ = Estado::Etiqueta;
        return;
      case Estado::Etiqueta:
        out += b;
        etiqueta(b);
        return;
      case Estado::Comentario:
        out += b;
        if (b == '>' && antes_[0] == '-' && antes_[1] == '-') estado_ = Estado::Texto;
        antes_[0] = antes_[1];
        antes_[1] = b;
        return;
      case Estado::Instruccion:
        out += b;
        if (b == '>' && antes_[1] == '?') estado_ = Estado::Texto;
        antes_[1] = b;
        return;
      case Estado::CdataInicio:
        out += b;
        if (--saltar_ == 0) estado_ = Estado::Cdata;
        return;
      case Estado::Cdata:
        // "]]>" ends it: its brackets are held back until it is known
        // whether they are the end or text.
        if (b == ']') {
          if (++corchetes_ > 2) {
            contenido(']', false, out);
            corchetes_ = 2;
          }
        } else if (b == '>' && corchetes_ >= 2) {
          out += "]]>";
          corchetes_ = 0;
          finRun(out);
          estado_ = Estado::Texto;
        } else {
          for (; corchetes_ > 0; --corchetes_) contenido(']', false, out);
          contenido(b, false, out);
        }
        return;
    }
  }

  void etiqueta(char b) {
    if (comilla_) {
      if (b == comilla_) comilla_ = 0;
    } else if (b == '"' || b == '\'') {
      comilla_ = b;
    } else if (b == '>') {
      estado_ = Estado::Texto;
    }
  }

  // A byte of a run's text: passed on, or dropped past the cut; counted as
  // the units it makes ("\r\n" and a lone "\r" are one line break, an
  // entity one character).
  void contenido(char b, bool entidades, QByteArray& out) {
    const quint8 u = quint8(b);
    if (enEntidad_) {
      if (!cortando_) out += b;
      if (b == ';' || entidad_.size() > 16) {
        enEntidad_ = false;
        entidadLeida();
      } else {
        entidad_ += b;
      }
      return;
    }
    const bool inicio = (u & 0xC0) != 0x80;  // not the middle of a UTF-8 sequence
    if (inicio && !cortando_ && cuenta_.unidades() >= kCorteUnidades) cortando_ = true;
    if (!cortando_) out += b;
    if (!inicio) return;
    const bool trasCR = trasCR_;
    trasCR_ = false;
    if (entidades && b == '&') {
      enEntidad_ = true;
      entidad_.clear();
    } else if (b == '\r') {
      cuenta_.unidad(u'\n');
      trasCR_ = true;
    } else if (b == '\n') {
      if (!trasCR) cuenta_.unidad(u'\n');
    } else if (u < 0x80) {
      cuenta_.unidad(char16_t(u));
    } else {
      cuenta_.unidad(0x100);
      if (u >= 0xF0) cuenta_.unidad(0x100);  // beyond the first plane: two units
    }
  }

  void entidadLeida() {
    char32_t c = 0x100;
    if (entidad_ == "amp") c = '&';
    else if (entidad_ == "lt") c = '<';
    else if (entidad_ == "gt") c = '>';
    else if (entidad_ == "quot") c = '"';
    else if (entidad_ == "apos") c = '\'';
    else if (entidad_.startsWith('#')) {
      bool ok = false;
      const uint n = entidad_.startsWith("#x") ? entidad_.mid(2).toUInt(&ok, 16) : entidad_.mid(1).toUInt(&ok, 10);
      if (ok) c = n;
    }
    if (c > 0xFFFF) {
      cuenta_.unidad(0x100);
      cuenta_.unidad(0x100);
    } else {
      cuenta_.unidad(c < 0x80 ? char16_t(c) : char16_t(0x100));
    }
  }

  void finRun(QByteArray& out) {
    if (enEntidad_) {
      enEntidad_ = false;
      entidadLeida();
    }
    if (cortando_)
      out += QByteArray("<") + kMarcaLargo + " n=\"" + QByteArray::number(cuenta_.caracteres()) + "\"/>";
    cortando_ = false;
    trasCR_ = false;
    cuenta_.reset();
  }

  Estado estado_ = Estado::Texto;
  CuentaTexto cuenta_;
  bool cortando_ = false, trasCR_ = false, enEntidad_ = false;
  QByteArray entidad_;
  char comilla_ = 0;
  char antes_[2] = {0, 0};
  int saltar_ = 0, corchetes_ = 0;
};

// One part of the zip as a stream of its unpacked bytes, for the XML reader,
// its long texts bounded (CotaDeTextos); it stops with an error past the
// most a part may unpack to.
class ParteZip : public QIODevice {
public:
  ParteZip(std::shared_ptr<Zip> zip, const QString& nombre, const QString& que)
      : zip_(std::move(zip)), que_(que) {
    f_ = zip_fopen(zip_->zip(), nombre.toUtf8().constData(), 0);
    if (f_) open(QIODevice::ReadOnly);
  }
  ~ParteZip() override {
    if (f_) zip_fclose(f_);
  }
  bool isSequential() const override { return true; }
  bool fallida() const { return fallida_; }
  // Raises when the part stopped past its limit.
  void comprobar() const {
    if (excedida_) zip_->demasiado(que_, leidos_, 0);
  }

protected:
  qint64 readData(char* datos, qint64 maximo) override {
    if (!f_ || excedida_ || fallida_) return -1;
    while (entregados_ >= listos_.size()) {
      listos_.resize(0);
      entregados_ = 0;
      char trozo[65536];
      const zip_int64_t n = zip_fread(f_, trozo, sizeof trozo);
      if (n < 0) {
        fallida_ = true;
        return -1;
      }
      if (n == 0) return 0;
      leidos_ += zip_uint64_t(n);
      if (leidos_ > zip_uint64_t(kMaxParte)) {
        excedida_ = true;
        return -1;
      }
      cota_.leer(trozo, n, listos_);
    }
    const qint64 k = qMin<qint64>(maximo, listos_.size() - entregados_);
    std::memcpy(datos, listos_.constData() + entregados_, size_t(k));
    entregados_ += qsizetype(k);
    return k;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::shared_ptr<Zip> zip_;
  QString que_;
  zip_file_t* f_ = nullptr;
  zip_uint64_t leidos_ = 0;
  bool excedida_ = false, fallida_ = false;
  CotaDeTextos cota_;
  QByteArray listos_;  // what the XML reader has yet to read
  qsizetype entregados_ = 0;
};

// The shared texts, one after another in one block, each found by where it
// starts: a book of many short texts holds them in about what their
// characters take, not in an allocation each.
class TextosCompartidos {
public:
  // `largo`: the characters of a text too long for any field, which is not kept.
  void agregar(const QString& t, qint64 largo) {
    if (largo >= 0) largos_.emplace(size(), largo);
    else todos_ += t;
    finales_.push_back(todos_.size());
  }
  // The characters of the text when it is too long for any field; -1 otherwise.
  qint64 largo(qsizetype i) const {
    const auto it = largos_.find(i);
    return it == largos_.end() ? -1 : it->second;
  }
  // Gives back what growing the block kept spare.
  void cerrar() {
    todos_.squeeze();
    finales_.shrink_to_fit();
  }
  qsizetype size() const { return qsizetype(finales_.size()); }
  QString operator[](qsizetype i) const {
    const qsizetype inicio = i == 0 ? 0 : finales_[size_t(i - 1)];
    return todos_.mid(inicio, finales_[size_t(i)] - inicio);
  }

private:
  QString todos_;
  std::vector<qsizetype> finales_;  // where each text ends in todos_
  std::map<qsizetype, qint64> largos_;
};

struct Libro {
  TextosCompartidos textos;  // shared strings
  QSet<int> estilosFecha;  // cell style numbers that show dates
  QSet<int> timeStyles;   // those of them that show only a time
  bool fecha1904 = false;  // the workbook counts days from 1904
  QString fichero;         // named in messages
};

// A text as the format writes it, its escapes undone: "_xHHHH_" (four hex
// digits) is the character of that code, which is how a character XML
// cannot carry (a control character) is written, and how a text that holds
// such a sequence itself keeps it ("_x005F_" is the underscore).
QString unescape(const QString& t) {
  if (!t.contains(QLatin1String("_x"))) return t;
  QString out;
  out.reserve(t.size());
  for (qsizetype i = 0; i < t.size(); ++i) {
    if (t[i] == QLatin1Char('_') && i + 6 < t.size() && t[i + 1] == QLatin1Char('x') && t[i + 6] == QLatin1Char('_')) {
      ushort c = 0;
      bool hex = true;
      for (qsizetype k = i + 2; k < i + 6 && hex; ++k) {
        const int v = QStringLiteral("0123456789abcdef").indexOf(t[k].toLower());
        hex = v >= 0;
        c = ushort(c * 16 + v);
      }
      if (hex) {
        out += QChar(c);
        i += 6;
        continue;
      }
    }
    out += t[i];
  }
  return out;
}

// A text of the sheet or of the shared texts as it is read: whole, or only
// its count of characters when it is longer than any field takes.
struct TextoLeido {
  QString texto;
  qint64 largo = -1;  // the characters of a text too long, which `texto` does not hold
};

// The texts of elements read one after another into one text: the runs
// kept, and what the runs too long had (their escapes undone).
class TextoEnCurso {
public:
  // The element the reader is on, to its end, its children's text with it
  // (as readElementText reads it): a run the stream cut is followed by its
  // kMarcaLargo element, which stands for it whole.
  void leerElemento(QXmlStreamReader& xml) {
    bool enRun = false;
    qsizetype inicioRun = 0;
    for (int nivel = 1; nivel > 0 && !xml.atEnd();) {
      const QXmlStreamReader::TokenType tok = xml.readNext();
      if (tok == QXmlStreamReader::Characters) {
        if (!enRun) inicioRun = texto_.size();
        enRun = true;
        texto_ += xml.text();
        // Many runs of one text together: past what any field takes, only
        // counted from here.
        if (texto_.size() > 2 * kCorteUnidades) {
          largos_ += unescape(texto_).size();
          texto_.clear();
          cortado_ = true;
          enRun = false;
        }
        continue;
      }
      enRun = false;
      if (tok == QXmlStreamReader::StartElement && xml.name() == QLatin1String(kMarcaLargo)) {
        texto_.truncate(qMin(inicioRun, texto_.size()));
        largos_ += xml.attributes().value(QLatin1String("n")).toLongLong();
        cortado_ = true;
        xml.skipCurrentElement();
      } else if (tok == QXmlStreamReader::StartElement) {
        ++nivel;
      } else if (tok == QXmlStreamReader::EndElement) {
        --nivel;
      }
    }
  }
  // The text, its escapes undone, or its length when it is too long for
  // any field. `escapes` false: a value's text as written (a number, or a
  // formula's text, whose escapes the cell's kind undoes), cut only where
  // the stream cut it.
  TextoLeido fin(bool escapes = true) const {
    const QString t = escapes ? unescape(texto_) : texto_;
    if (cortado_) return {QString(), largos_ + (escapes ? t.size() : unescape(t).size())};
    if (escapes && t.size() > kTextoMasLargo) return {QString(), t.size()};
    return {t, -1};
  }

private:
  QString texto_;
  qint64 largos_ = 0;
  bool cortado_ = false;
};

// The text of a rich or plain text element (<si>, <is>) the reader is on:
// its runs' texts, without the phonetic guides.
TextoLeido textoRico(QXmlStreamReader& xml) {
  TextoEnCurso t;
  const QString nombreFin = xml.name().toString();
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType tok = xml.readNext();
    if (tok == QXmlStreamReader::StartElement) {
      if (xml.name() == QLatin1String("t")) t.leerElemento(xml);
      else if (xml.name() == QLatin1String("rPh")) xml.skipCurrentElement();
    } else if (tok == QXmlStreamReader::EndElement && xml.name() == nombreFin) {
      break;
    }
  }
  return t.fin();
}

class FilasXlsx : public FilasOrigen {
public:
  FilasXlsx(std::unique_ptr<ParteZip> parte, std::shared_ptr<const Libro> libro, QString hoja)
      : parte_(std::move(parte)), libro_(std::move(libro)), hoja_(std::move(hoja)) {
    xml_.setDevice(parte_.get());
    // Up to the rows: the sheet's dimension on the way gives the row count.
    long primera = 0, ultima = 0;
    while (!xml_.atEnd()) {
      const QXmlStreamReader::TokenType tok = xml_.readNext();
      if (tok != QXmlStreamReader::StartElement) continue;
      if (xml_.name() == QLatin1String("dimension")) {
        const QString ref = xml_.attributes().value(QLatin1String("ref")).toString();
        primera = filaDe(ref.section(QLatin1Char(':'), 0, 0));
        ultima = filaDe(ref.section(QLatin1Char(':'), -1));
      } else if (xml_.name() == QLatin1String("sheetData")) {
        enDatos_ = true;
        break;
      }
    }
    comprobarXml();
    QList<base::Variant> cabecera;
    if (enDatos_ && leerFila(cabecera, -1)) {
      if (ultima > primera && primera > 0) total_ = ultima - primera;
    } else {
      total_ = 0;
    }
    columnas_ = nombresColumnas(cabecera, int(cabecera.size()));
  }

  bool siguiente() override {
    if (!enDatos_) {
      enFila_ = false;
      return false;
    }
    fallos_.fill(QString(), columnas_.size());
    largos_.fill(-1, columnas_.size());
    enFila_ = leerFila(actual_, int(columnas_.size()));
    return enFila_;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (!enFila_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return total_; }
  QString fallo(int i) const override { return enFila_ && i >= 0 && i < fallos_.size() ? fallos_[i] : QString(); }
  qint64 cortado(int i) const override { return enFila_ && i >= 0 && i < largos_.size() ? largos_[i] : -1; }

private:
  void comprobarXml() {
    parte_->comprobar();
    if (xml_.hasError() || parte_->fallida())
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(hoja_), libro_->fichero);
  }

  // The next row's cells by their column; `ancho` -1 keeps every cell up to
  // the last. False past the last row.
  bool leerFila(QList<base::Variant>& out, int ancho) {
    out.clear();
    if (ancho >= 0) out.fill(base::Variant::null(), ancho);
    // To the row's start.
    for (;;) {
      const QXmlStreamReader::TokenType tok = xml_.readNext();
      if (tok == QXmlStreamReader::StartElement && xml_.name() == QLatin1String("row")) break;
      if (++pasos_ % 65536 == 0) latido();
      if ((tok == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("sheetData")) || xml_.atEnd()) {
        comprobarXml();
        enDatos_ = false;
        return false;
      }
    }
    int siguiente = 0;
    while (!xml_.atEnd()) {
      const QXmlStreamReader::TokenType tok = xml_.readNext();
      if (tok == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("row")) return true;
      if (tok != QXmlStreamReader::StartElement) continue;
      if (xml_.name() != QLatin1String("c")) {
        xml_.skipCurrentElement();
        continue;
      }
      const QXmlStreamAttributes a = xml_.attributes();
      int col = columnaDe(a.value(QLatin1String("r")));
      if (col < 0) col = siguiente;
      siguiente = col + 1;
      const QString tipo = a.value(QLatin1String("t")).toString();
      bool ok = false;
      const int estilo = a.value(QLatin1String("s")).toInt(&ok);
      TextoLeido leido;
      bool hayValor = false, enLinea = false;
      while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType t2 = xml_.readNext();
        if (t2 == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("c")) break;
        if (t2 != QXmlStreamReader::StartElement) continue;
        if (xml_.name() == QLatin1String("v")) {
          // A value's text, its escapes kept (only a text cell's are undone).
          TextoEnCurso v;
          v.leerElemento(xml_);
          leido = v.fin(false);
          hayValor = true;
        } else if (xml_.name() == QLatin1String("is")) {
          leido = textoRico(xml_);
          enLinea = true;
        } else {
          xml_.skipCurrentElement();
        }
      }
      const QString& texto = leido.texto;
      if (ancho >= 0 && col >= ancho) continue;
      if (ancho < 0 && col >= out.size()) {
        if (col > 16384) continue;
        while (out.size() <= col) out << base::Variant::null();
      }
      QString motivo;
      qint64 largo = leido.largo;
      out[col] = largo >= 0 ? base::Variant::null() : valorCelda(tipo, ok ? estilo : -1, texto, hayValor, enLinea, motivo, largo);
      if (!motivo.isEmpty() && ancho >= 0) fallos_[col] = QStringLiteral("el campo %1 %2").arg(columnas_.value(col), motivo);
      if (largo >= 0 && ancho >= 0) largos_[col] = largo;
    }
    comprobarXml();
    return false;
  }

  // `largo` is set to the characters of a shared text too long for any field.
  base::Variant valorCelda(const QString& tipo, int estilo, const QString& texto, bool hayValor, bool enLinea,
                           QString& motivo, qint64& largo) const {
    if (tipo == QLatin1String("inlineStr") || enLinea)
      return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    if (!hayValor) return base::Variant::null();
    if (tipo == QLatin1String("s")) {
      bool ok = false;
      const int i = texto.toInt(&ok);
      if (ok && i >= 0 && i < libro_->textos.size()) largo = libro_->textos.largo(i);
      const QString t = ok && i >= 0 && i < libro_->textos.size() && largo < 0 ? libro_->textos[i] : QString();
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    if (tipo == QLatin1String("b")) return base::Variant(texto.trimmed() == QLatin1String("1"));
    if (tipo == QLatin1String("str") || tipo == QLatin1String("e")) {
      if (texto.isEmpty()) return base::Variant::null();
      const QString t = unescape(texto);
      if (t.size() > kTextoMasLargo) {
        largo = t.size();
        return base::Variant::null();
      }
      return base::Variant(t);
    }
    if (tipo == QLatin1String("d")) {
      base::Date d;
      if (fechaIso(texto.left(19), d)) return base::Variant(d);
      return base::Variant(texto);
    }
    if (libro_->estilosFecha.contains(estilo)) {
      double n = 0;
      if (numeroDeTexto(texto, n)) return dateOfSerial(n, libro_->fecha1904, libro_->timeStyles.contains(estilo), motivo);
    }
    base::Variant v;
    if (!numeroExacto(texto, v)) return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    return v;
  }

  std::unique_ptr<ParteZip> parte_;
  QXmlStreamReader xml_;
  std::shared_ptr<const Libro> libro_;
  QString hoja_;
  QList<base::Variant> actual_;
  QStringList fallos_;
  QList<qint64> largos_;
  long total_ = -1;
  quint64 pasos_ = 0;
  bool enDatos_ = false, enFila_ = false;
};

bool parsear(const QByteArray& bytes, pugi::xml_document& doc) {
  return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
}

class OrigenXlsx : public Origen {
public:
  OrigenXlsx(const QString& fichero, std::shared_ptr<Zip> zip) : zip_(std::move(zip)) {
    fichero_ = fichero;
    auto libro = std::make_shared<Libro>();
    libro->fichero = fichero;
    QByteArray bytes;
    pugi::xml_document doc, rels;
    const QString partesLibro = QStringLiteral("su libro de hojas");
    if (!zip_->leer(QStringLiteral("xl/workbook.xml"), bytes, partesLibro) || !parsear(bytes, doc))
      rechazar(3049, QStringLiteral("está dañado: le falta el libro de hojas."), fichero_);
    const pugi::xml_node wb = doc.child("workbook");
    const QString f1904 = QString::fromUtf8(wb.child("workbookPr").attribute("date1904").value());
    libro->fecha1904 = f1904 == QLatin1String("1") || f1904.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
    QHash<QString, QString> destinos;
    if (zip_->leer(QStringLiteral("xl/_rels/workbook.xml.rels"), bytes, partesLibro) && parsear(bytes, rels))
      for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
        destinos.insert(QString::fromUtf8(r.attribute("Id").value()), QString::fromUtf8(r.attribute("Target").value()));
    int n = 0;
    for (pugi::xml_node h : wb.child("sheets").children("sheet")) {
      ++n;
      const QString id = QString::fromUtf8(h.attribute("r:id").value());
      QString destino = destinos.value(id, QStringLiteral("worksheets/sheet%1.xml").arg(n));
      if (destino.startsWith(QLatin1Char('/'))) destino = destino.mid(1);
      else destino = QStringLiteral("xl/") + destino;
      tablas_ << QString::fromUtf8(h.attribute("name").value());
      partes_ << destino;
    }
    libro_ = std::move(libro);
  }


  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int hoja = buscarTabla(tablas_, tabla);
    if (hoja < 0) base::raise(3078, base::tableText(3762).arg(tabla));
    leerTextos();
    const QString que = QStringLiteral("la hoja %1").arg(tablas_[hoja]);
    if (!zip_->medir(partes_[hoja], zip_uint64_t(kMaxParte), que))
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(tabla), fichero_);
    auto parte = std::make_unique<ParteZip>(zip_, partes_[hoja], que);
    if (!parte->isOpen()) rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(tabla), fichero_);
    return std::make_unique<FilasXlsx>(std::move(parte), libro_, tablas_[hoja]);
  }

private:
  // The shared texts and the cell styles, read before the first sheet's
  // rows (only the rows use them: listing the sheets needs neither).
  void leerTextos() const {
    if (textosLeidos_) return;
    // Read into a book of its own, which replaces the one without texts
    // only when whole: a read that fails leaves nothing half there.
    auto libro = std::make_shared<Libro>();
    libro->fecha1904 = libro_->fecha1904;
    libro->fichero = libro_->fichero;
    QByteArray bytes;
    const QString textos = QStringLiteral("su tabla de textos");
    if (zip_->medir(QStringLiteral("xl/sharedStrings.xml"), zip_uint64_t(kMaxParte), textos)) {
      ParteZip parte(zip_, QStringLiteral("xl/sharedStrings.xml"), textos);
      QXmlStreamReader xml(&parte);
      while (!xml.atEnd()) {
        if (xml.readNext() == QXmlStreamReader::StartElement && xml.name() == QLatin1String("si")) {
          const TextoLeido t = textoRico(xml);
          libro->textos.agregar(t.texto, t.largo);
          if (libro->textos.size() % 4096 == 0) latido();
        }
      }
      parte.comprobar();
      if (xml.hasError() || parte.fallida())
        rechazar(3049, QStringLiteral("está dañado: sus textos no se pueden leer."), fichero_);
      libro->textos.cerrar();
    }
    pugi::xml_document estilos;
    if (zip_->leer(QStringLiteral("xl/styles.xml"), bytes, QStringLiteral("su tabla de estilos")) &&
        parsear(bytes, estilos)) {
      const pugi::xml_node hoja = estilos.child("styleSheet");
      QSet<int> formatosFecha = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
      QSet<int> timeFormats = {18, 19, 20, 21, 45, 46, 47};
      for (pugi::xml_node f : hoja.child("numFmts").children("numFmt")) {
        const QString codigo = QString::fromUtf8(f.attribute("formatCode").value());
        const int id = f.attribute("numFmtId").as_int();
        // A book's own code replaces the built-in one of its number.
        formatosFecha.remove(id);
        timeFormats.remove(id);
        if (formatoFecha(codigo)) formatosFecha.insert(id);
        if (showsTimeOnly(codigo)) timeFormats.insert(id);
      }
      int i = 0;
      for (pugi::xml_node xf : hoja.child("cellXfs").children("xf")) {
        const int id = xf.attribute("numFmtId").as_int();
        if (formatosFecha.contains(id)) libro->estilosFecha.insert(i);
        if (timeFormats.contains(id)) libro->timeStyles.insert(i);
        ++i;
      }
    }
    libro_ = std::move(libro);
    textosLeidos_ = true;
  }

  std::shared_ptr<Zip> zip_;
  QStringList tablas_, partes_;
  mutable std::shared_ptr<const Libro> libro_;
  mutable bool textosLeidos_ = false;
};

}  // namespace

std::unique_ptr<Origen> abrirXlsx(const QString& fichero) {
  auto zip = std::make_shared<Zip>(fichero);
  if (!zip->abierto())
    rechazar(3049, QStringLiteral("está dañado o incompleto: no se puede leer como hoja de Excel."), fichero);
  return std::make_unique<OrigenXlsx>(fichero, std::move(zip));
}

}  // namespace importacion::detail
