// Spreadsheets of the .xlsx kind: a zip of XML parts, read with libzip and
// pugixml. The workbook names the sheets and their parts; shared texts and
// the cell styles (which tell dates from numbers) are read once.
#include "import/origenes_impl.h"

#include "platform/base/errors.h"

#include <QFile>
#include <QHash>
#include <QSet>

#include <pugixml.hpp>
#include <zip.h>

namespace importacion::detail {

namespace {

// The column number (from 0) of a cell reference ("C12" -> 2); -1 when none.
int columnaDe(const char* ref) {
  int n = 0;
  bool letras = false;
  for (; ref && *ref >= 'A' && *ref <= 'Z'; ++ref) {
    n = n * 26 + (*ref - 'A' + 1);
    letras = true;
    if (n > 16384) return -1;
  }
  return letras ? n - 1 : -1;
}

// Whether a number format code shows a date or a time (d, m, y, h or s
// outside quotes and brackets).
bool formatoFecha(const QString& codigo) {
  bool comillas = false, corchete = false;
  for (QChar ch : codigo) {
    if (ch == QLatin1Char('"')) comillas = !comillas;
    else if (!comillas && ch == QLatin1Char('[')) corchete = true;
    else if (corchete && ch == QLatin1Char(']')) corchete = false;
    else if (!comillas && !corchete && QStringLiteral("dmyhsDMYHS").contains(ch)) return true;
  }
  return false;
}

class Zip {
public:
  explicit Zip(const QString& fichero) {
    int error = 0;
    z_ = zip_open(QFile::encodeName(fichero).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &error);
  }
  ~Zip() {
    if (z_) zip_discard(z_);
  }
  bool abierto() const { return z_ != nullptr; }
  // The part's bytes; false when it is missing or cannot be read whole.
  bool leer(const QString& nombre, QByteArray& out) const {
    zip_stat_t st;
    const QByteArray n = nombre.toUtf8();
    if (zip_stat(z_, n.constData(), 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE)) return false;
    if (st.size > (zip_uint64_t(1) << 31)) return false;
    zip_file_t* f = zip_fopen(z_, n.constData(), 0);
    if (!f) return false;
    out.resize(qsizetype(st.size));
    const zip_int64_t leidos = zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return leidos == zip_int64_t(st.size);
  }

private:
  zip_t* z_ = nullptr;
};

struct Libro {
  QStringList textos;         // shared strings
  QSet<int> estilosFecha;     // cell style numbers that show dates
};

class FilasXlsx : public FilasOrigen {
public:
  FilasXlsx(std::unique_ptr<pugi::xml_document> doc, const Libro& libro) : doc_(std::move(doc)), libro_(libro) {
    datos_ = doc_->child("worksheet").child("sheetData");
    fila_ = datos_.child("row");
    QList<base::Variant> cabecera;
    if (fila_) {
      leerFila(fila_, cabecera, -1);
      fila_ = fila_.next_sibling("row");
    }
    columnas_ = nombresColumnas(cabecera, int(cabecera.size()));
    for (pugi::xml_node r = fila_; r; r = r.next_sibling("row")) ++total_;
  }

  bool siguiente() override {
    if (!primera_) fila_ = fila_ ? fila_.next_sibling("row") : fila_;
    primera_ = false;
    if (!fila_) return false;
    leerFila(fila_, actual_, int(columnas_.size()));
    return true;
  }
  const base::Variant& valor(int i) const override {
    static const base::Variant nulo = base::Variant::null();
    if (!fila_) base::raise(3021);
    return i >= 0 && i < actual_.size() ? actual_[i] : nulo;
  }
  long total() const override { return total_; }

private:
  // The cells of a row by their column; `ancho` -1 keeps every cell up to the last.
  void leerFila(pugi::xml_node fila, QList<base::Variant>& out, int ancho) const {
    out.clear();
    if (ancho >= 0) out.fill(base::Variant::null(), ancho);
    int siguiente = 0;
    for (pugi::xml_node c = fila.child("c"); c; c = c.next_sibling("c")) {
      int col = columnaDe(c.attribute("r").value());
      if (col < 0) col = siguiente;
      siguiente = col + 1;
      if (ancho >= 0 && col >= ancho) continue;
      if (ancho < 0 && col >= out.size()) {
        if (col > 16384) continue;
        while (out.size() <= col) out << base::Variant::null();
      }
      out[col] = valorCelda(c);
    }
  }

  base::Variant valorCelda(pugi::xml_node c) const {
    const QString tipo = QString::fromUtf8(c.attribute("t").value());
    if (tipo == QLatin1String("inlineStr")) {
      QString t;
      for (pugi::xpath_node n : c.child("is").select_nodes(".//t")) t += QString::fromUtf8(n.node().text().get());
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    const pugi::xml_node v = c.child("v");
    if (!v) return base::Variant::null();
    const QString texto = QString::fromUtf8(v.text().get());
    if (tipo == QLatin1String("s")) {
      bool ok = false;
      const int i = texto.toInt(&ok);
      const QString t = ok && i >= 0 && i < libro_.textos.size() ? libro_.textos[i] : QString();
      return t.isEmpty() ? base::Variant::null() : base::Variant(t);
    }
    if (tipo == QLatin1String("b")) return base::Variant(texto.trimmed() == QLatin1String("1"));
    if (tipo == QLatin1String("str") || tipo == QLatin1String("e"))
      return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    if (tipo == QLatin1String("d")) {
      base::Date d;
      if (fechaIso(texto.left(19), d)) return base::Variant(d);
      return base::Variant(texto);
    }
    double n = 0;
    if (!numeroDeTexto(texto, n)) return texto.isEmpty() ? base::Variant::null() : base::Variant(texto);
    if (libro_.estilosFecha.contains(c.attribute("s").as_int(-1))) return base::Variant(base::Date(n));
    if (n == double(qint32(n)) && !texto.contains(QLatin1Char('.')) && !texto.contains(QLatin1Char('E')) &&
        !texto.contains(QLatin1Char('e')))
      return base::Variant(qint32(n));
    return base::Variant(n);
  }

  std::unique_ptr<pugi::xml_document> doc_;
  const Libro& libro_;
  pugi::xml_node datos_, fila_;
  QList<base::Variant> actual_;
  long total_ = 0;
  bool primera_ = true;
};

bool parsear(const QByteArray& bytes, pugi::xml_document& doc) {
  return bool(doc.load_buffer(bytes.constData(), size_t(bytes.size())));
}

class OrigenXlsx : public Origen {
public:
  OrigenXlsx(const QString& fichero, std::unique_ptr<Zip> zip) : zip_(std::move(zip)) {
    fichero_ = fichero;
    QByteArray bytes;
    pugi::xml_document libro, rels;
    if (!zip_->leer(QStringLiteral("xl/workbook.xml"), bytes) || !parsear(bytes, libro))
      rechazar(3049, QStringLiteral("está dañado: le falta el libro de hojas."), fichero_);
    QHash<QString, QString> destinos;
    if (zip_->leer(QStringLiteral("xl/_rels/workbook.xml.rels"), bytes) && parsear(bytes, rels))
      for (pugi::xml_node r : rels.child("Relationships").children("Relationship"))
        destinos.insert(QString::fromUtf8(r.attribute("Id").value()), QString::fromUtf8(r.attribute("Target").value()));
    int n = 0;
    for (pugi::xml_node h : libro.child("workbook").child("sheets").children("sheet")) {
      ++n;
      const QString id = QString::fromUtf8(h.attribute("r:id").value());
      QString destino = destinos.value(id, QStringLiteral("worksheets/sheet%1.xml").arg(n));
      if (destino.startsWith(QLatin1Char('/'))) destino = destino.mid(1);
      else destino = QStringLiteral("xl/") + destino;
      tablas_ << QString::fromUtf8(h.attribute("name").value());
      partes_ << destino;
    }
    pugi::xml_document textos;
    if (zip_->leer(QStringLiteral("xl/sharedStrings.xml"), bytes)) {
      if (!parsear(bytes, textos)) rechazar(3049, QStringLiteral("está dañado: sus textos no se pueden leer."), fichero_);
      for (pugi::xml_node si : textos.child("sst").children("si")) {
        QString t;
        for (pugi::xpath_node n2 : si.select_nodes(".//t")) t += QString::fromUtf8(n2.node().text().get());
        libro_.textos << t;
      }
    }
    pugi::xml_document estilos;
    if (zip_->leer(QStringLiteral("xl/styles.xml"), bytes) && parsear(bytes, estilos)) {
      const pugi::xml_node hoja = estilos.child("styleSheet");
      QSet<int> formatosFecha = {14, 15, 16, 17, 18, 19, 20, 21, 22, 45, 46, 47};
      for (pugi::xml_node f : hoja.child("numFmts").children("numFmt"))
        if (formatoFecha(QString::fromUtf8(f.attribute("formatCode").value())))
          formatosFecha.insert(f.attribute("numFmtId").as_int());
      int i = 0;
      for (pugi::xml_node xf : hoja.child("cellXfs").children("xf")) {
        if (formatosFecha.contains(xf.attribute("numFmtId").as_int())) libro_.estilosFecha.insert(i);
        ++i;
      }
    }
  }

  QStringList tablas() const override { return tablas_; }

  std::unique_ptr<FilasOrigen> filas(const QString& tabla) const override {
    const int hoja = buscarTabla(tablas_, tabla);
    if (hoja < 0) base::raise(3078, QStringLiteral("El fichero no tiene la hoja %1").arg(tabla));
    QByteArray bytes;
    auto doc = std::make_unique<pugi::xml_document>();
    if (!zip_->leer(partes_[hoja], bytes) || !parsear(bytes, *doc))
      rechazar(3049, QStringLiteral("está dañado: no se puede leer la hoja %1.").arg(tabla), fichero_);
    return std::make_unique<FilasXlsx>(std::move(doc), libro_);
  }

private:
  std::unique_ptr<Zip> zip_;
  QStringList tablas_, partes_;
  Libro libro_;
};

}  // namespace

std::unique_ptr<Origen> abrirXlsx(const QString& fichero) {
  auto zip = std::make_unique<Zip>(fichero);
  if (!zip->abierto())
    rechazar(3049, QStringLiteral("está dañado o incompleto: no se puede leer como hoja de Excel."), fichero);
  return std::make_unique<OrigenXlsx>(fichero, std::move(zip));
}

}  // namespace importacion::detail
