// Reads an .xlsx file back for the export's tests: the first sheet's cells
// with their texts and looks, the column widths, and the sheet's XML for the
// page set-up. An .xlsx is a zip of XML parts.
#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

#include <pugixml.hpp>
#include <zip.h>

#include <memory>
#include <string>

namespace pruebas {

struct CeldaLibro {
  QString texto;       // the shared string, or the number as written
  bool numero = false; // a number (a date is a number with a date format)
  QString fuente;
  double tamano = 0;
  bool negrita = false;
  QString color;       // "FF0000FF" for blue, "" when the font's own
  QString formato;     // the number format's code ("dd/mm/yyyy"), "" for General
};

class LibroLeido {
public:
  explicit LibroLeido(const QString& ruta) {
    int err = 0;
    zip_t* z = zip_open(ruta.toLocal8Bit().constData(), ZIP_RDONLY, &err);
    if (!z) return;
    abierto = true;
    hoja = parte(z, "xl/worksheets/sheet1.xml");
    const std::string compartidas = parte(z, "xl/sharedStrings.xml");
    const std::string estilos = parte(z, "xl/styles.xml");
    zip_close(z);

    pugi::xml_document ds, de;
    ds.load_string(compartidas.c_str());
    QStringList textos;
    for (pugi::xml_node si : ds.child("sst").children("si")) textos << QString::fromUtf8(si.child_value("t"));

    de.load_string(estilos.c_str());
    QMap<int, QString> formatos;
    for (pugi::xml_node f : de.child("styleSheet").child("numFmts").children("numFmt"))
      formatos[f.attribute("numFmtId").as_int()] = QString::fromUtf8(f.attribute("formatCode").value());
    QList<pugi::xml_node> fuentes;
    for (pugi::xml_node f : de.child("styleSheet").child("fonts").children("font")) fuentes << f;
    QList<pugi::xml_node> xfs;
    for (pugi::xml_node x : de.child("styleSheet").child("cellXfs").children("xf")) xfs << x;

    documento.load_string(hoja.c_str());
    const pugi::xml_node ws = documento.child("worksheet");
    for (pugi::xml_node col : ws.child("cols").children("col"))
      for (int c = col.attribute("min").as_int(); c <= col.attribute("max").as_int() && c <= 4; ++c)
        anchos[c] = col.attribute("width").as_double();
    for (pugi::xml_node row : ws.child("sheetData").children("row"))
      for (pugi::xml_node c : row.children("c")) {
        CeldaLibro celda;
        const QString v = QString::fromUtf8(c.child_value("v"));
        if (QString::fromUtf8(c.attribute("t").value()) == QLatin1String("s"))
          celda.texto = textos.value(v.toInt());
        else {
          celda.texto = v;
          celda.numero = !v.isEmpty();
        }
        const pugi::xml_node xf = xfs.value(c.attribute("s").as_int());
        const pugi::xml_node f = fuentes.value(xf.attribute("fontId").as_int());
        celda.fuente = QString::fromUtf8(f.child("name").attribute("val").value());
        celda.tamano = f.child("sz").attribute("val").as_double();
        celda.negrita = bool(f.child("b"));
        celda.color = QString::fromUtf8(f.child("color").attribute("rgb").value());
        celda.formato = formatos.value(xf.attribute("numFmtId").as_int());
        celdas[QString::fromUtf8(c.attribute("r").value())] = celda;
      }
  }

  bool abierto = false;
  std::string hoja;
  pugi::xml_document documento;
  QMap<QString, CeldaLibro> celdas;  // by reference ("A1"); blank cells hold ""
  QMap<int, double> anchos;          // columns 1 to 4

  // The text of a cell, "" when it holds none.
  QString texto(const QString& ref) const { return celdas.value(ref).texto; }
  // The references of the cells that hold a text or number, in sheet order.
  QStringList llenas() const {
    QStringList out;
    for (auto it = celdas.begin(); it != celdas.end(); ++it)
      if (!it.value().texto.isEmpty()) out << it.key();
    return out;
  }

private:
  static std::string parte(zip_t* z, const char* nombre) {
    zip_stat_t st;
    if (zip_stat(z, nombre, 0, &st) != 0) return {};
    zip_file_t* f = zip_fopen(z, nombre, 0);
    if (!f) return {};
    std::string out(st.size, '\0');
    zip_fread(f, out.data(), st.size);
    zip_fclose(f);
    return out;
  }
};

}  // namespace pruebas
