// Spreadsheets of the .xlsx kind: a zip of XML parts, read with libzip. The
// workbook names the sheets and their parts; shared texts and the cell
// styles (which tell dates from numbers) are read once; a sheet is read as a
// stream, a row at a time, so memory does not grow with the sheet.
//
// A part that unpacks to far more than a spreadsheet holds (a "zip bomb") is
// refused before it is read, by its declared size and by how much it grew
// when packed, and again while it is read, by the bytes that came out.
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

// One part of the zip as a stream of its unpacked bytes, for the XML reader;
// it stops with an error past the most a part may unpack to.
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
    const zip_int64_t n = zip_fread(f_, datos, zip_uint64_t(maximo));
    if (n < 0) {
      fallida_ = true;
      return -1;
    }
    leidos_ += zip_uint64_t(n);
    if (leidos_ > zip_uint64_t(kMaxParte)) {
      excedida_ = true;
      return -1;
    }
    return n;
  }
  qint64 writeData(const char*, qint64) override { return -1; }

private:
  std::shared_ptr<Zip> zip_;
  QString que_;
  zip_file_t* f_ = nullptr;
  zip_uint64_t leidos_ = 0;
  bool excedida_ = false, fallida_ = false;
};

// The shared texts, one after another in one block, each found by where it
// starts: a book of many short texts holds them in about what their
// characters take, not in an allocation each.
class TextosCompartidos {
public:
  void agregar(const QString& t) {
    todos_ += t;
    finales_.push_back(todos_.size());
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

// The text of a rich or plain text element (<si>, <is>) the reader is on:
// its runs' texts, without the phonetic guides.
QString textoRico(QXmlStreamReader& xml) {
  QString t;
  const QString nombreFin = xml.name().toString();
  while (!xml.atEnd()) {
    const QXmlStreamReader::TokenType tok = xml.readNext();
    if (tok == QXmlStreamReader::StartElement) {
      if (xml.name() == QLatin1String("t")) t += xml.readElementText(QXmlStreamReader::IncludeChildElements);
      else if (xml.name() == QLatin1String("rPh")) xml.skipCurrentElement();
    } else if (tok == QXmlStreamReader::EndElement && xml.name() == nombreFin) {
      break;
    }
  }
  return unescape(t);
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
      QString texto;
      bool hayValor = false, enLinea = false;
      while (!xml_.atEnd()) {
        const QXmlStreamReader::TokenType t2 = xml_.readNext();
        if (t2 == QXmlStreamReader::EndElement && xml_.name() == QLatin1String("c")) break;
        if (t2 != QXmlStreamReader::StartElement) continue;
        if (xml_.name() == QLatin1String("v")) {
          texto = xml_.readElementText(QXmlStreamReader::IncludeChildElements);
          hayValor = true;
        } else if (xml_.name() == QLatin1String("is")) {
          texto = textoRico(xml_);
          enLinea = true;
        } else {
          xml_.skipCurrentElement();
        }
      }
      if (ancho >= 0 && col >= ancho) continue;
      if (ancho < 0 && col >= out.size()) {
        if (col > 16384) continue;
        while (out.size() <= col) out << base::Variant::null();
      }
      QString motivo;
      out[col] = valorCelda(tipo, ok ? estilo : -1, texto, hayValor, enLinea, motivo);
      if (!motivo.isEmpty() && ancho >= 0) fallos_[col] = QStringLiteral("el campo %1 %2").arg(columnas_.value(col), motivo);
    }
    comprobarXml();
    return false;
  }

  base::Variant valorCelda(const QString& tipo, int estilo, const QString& texto, bool hayValor, bool enLinea,
                           QString& motivo) const {
    if (tipo == QLatin1String("inlineStr") || enLinea)
      return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    if (!hayValor) return base::Variant::null();
    if (tipo == QLatin1String("s")) {
      bool ok = false;
      const int i = texto.toInt(&ok);
      const QString t = ok && i >= 0 && i < libro_->textos.size() ? libro_->textos[i] : QString();
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    if (tipo == QLatin1String("b")) return base::Variant(texto.trimmed() == QLatin1String("1"));
    if (tipo == QLatin1String("str") || tipo == QLatin1String("e"))
      return texto.isEmpty() ? base::Variant::null() : base::Variant(unescape(texto));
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
          libro->textos.agregar(textoRico(xml));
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
