// Source files for the import tests, written the way other programs write
// them: .xls by python3-xlwt (Debian's), .xlsx by libxlsxwriter, SQLite files
// by the program's own database layer; and the Access files of data/.
#pragma once

#include "platform/base/variant.h"
#include "platform/db/db.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

#include <mdbtools.h>
#include <xlsxwriter.h>

#include <cstring>

#include <initializer_list>
#include <vector>

namespace pruebas {

// One sheet or table: its name, its heading row and its rows; a Null value
// is an empty cell.
struct Hoja {
  QString nombre;
  QStringList cabecera;
  std::vector<std::vector<base::Variant>> filas;
};

inline QString datosPrueba(const QString& fichero) {
  return QStringLiteral(VELNARIS_IMPORT_DATA) + QLatin1Char('/') + fichero;
}

// A cell as a Python literal for xlwt.
inline QString literalPython(const base::Variant& v) {
  if (v.isNull() || v.isEmpty()) return QStringLiteral("None");
  if (v.type() == base::VarType::Date) {
    const base::Date d(v.number());
    return QStringLiteral("datetime.datetime(%1,%2,%3,%4,%5,%6)")
        .arg(d.year()).arg(d.month()).arg(d.day()).arg(d.hour()).arg(d.minute()).arg(d.second());
  }
  if (v.isNumber()) return QString::number(v.number(), 'g', 17);
  QString t = v.text();
  t.replace(QLatin1Char('\\'), QStringLiteral("\\\\")).replace(QLatin1Char('\''), QStringLiteral("\\'"));
  // Control characters escaped: a NUL cannot travel in the script's argument.
  QString escrito;
  for (const QChar c : t)
    escrito += c.unicode() < 32 ? QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0')) : QString(c);
  return QStringLiteral("u'") + escrito + QLatin1Char('\'');
}

inline void escribirXls(const QString& ruta, const std::vector<Hoja>& hojas) {
  QString py = QStringLiteral(
      "import sys, datetime, xlwt\n"
      "wb = xlwt.Workbook(encoding='utf-8')\n"
      "fecha = xlwt.easyxf(num_format_str='DD/MM/YYYY')\n");
  for (const Hoja& h : hojas) {
    py += QStringLiteral("ws = wb.add_sheet(%1)\n").arg(literalPython(h.nombre));
    for (int c = 0; c < h.cabecera.size(); ++c)
      py += QStringLiteral("ws.write(0, %1, %2)\n").arg(c).arg(literalPython(h.cabecera[c]));
    for (size_t r = 0; r < h.filas.size(); ++r)
      for (size_t c = 0; c < h.filas[r].size(); ++c) {
        const base::Variant& v = h.filas[r][c];
        if (v.isNull()) continue;
        py += QStringLiteral("ws.write(%1, %2, %3%4)\n")
                  .arg(r + 1).arg(c).arg(literalPython(v))
                  .arg(v.type() == base::VarType::Date ? QStringLiteral(", fecha") : QString());
      }
  }
  py += QStringLiteral("wb.save(sys.argv[1])\n");
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py, ruta});
  ASSERT_TRUE(p.waitForFinished(30000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

inline void escribirXlsx(const QString& ruta, const std::vector<Hoja>& hojas) {
  lxw_workbook* wb = workbook_new(QFile::encodeName(ruta).constData());
  ASSERT_NE(wb, nullptr);
  lxw_format* fecha = workbook_add_format(wb);
  format_set_num_format(fecha, "dd/mm/yyyy");
  for (const Hoja& h : hojas) {
    lxw_worksheet* ws = workbook_add_worksheet(wb, h.nombre.toUtf8().constData());
    for (int c = 0; c < h.cabecera.size(); ++c)
      worksheet_write_string(ws, 0, lxw_col_t(c), h.cabecera[c].toUtf8().constData(), nullptr);
    for (size_t r = 0; r < h.filas.size(); ++r)
      for (size_t c = 0; c < h.filas[r].size(); ++c) {
        const base::Variant& v = h.filas[r][c];
        const lxw_row_t fila = lxw_row_t(r + 1);
        if (v.isNull()) continue;
        if (v.type() == base::VarType::Date)
          worksheet_write_number(ws, fila, lxw_col_t(c), v.number(), fecha);
        else if (v.isNumber())
          worksheet_write_number(ws, fila, lxw_col_t(c), v.number(), nullptr);
        else
          worksheet_write_string(ws, fila, lxw_col_t(c), v.text().toUtf8().constData(), nullptr);
      }
  }
  ASSERT_EQ(workbook_close(wb), LXW_NO_ERROR);
}

// Every column of a table written by the database layer is Text, except the
// columns named in `tipos`.
inline void escribirSqlite(const QString& rutaDrive, const std::vector<Hoja>& hojas,
                           std::initializer_list<std::pair<const char*, db::DataType>> tipos = {}) {
  db::Database base = db::CreateDatabase(rutaDrive);
  for (const Hoja& h : hojas) {
    db::TableDef t = base.CreateTableDef(h.nombre);
    for (const QString& c : h.cabecera) {
      db::DataType tipo = db::dbText;
      for (const auto& [n, ti] : tipos)
        if (c == QLatin1String(n)) tipo = ti;
      t.Fields().Append(t.CreateField(c, tipo));
    }
    base.TableDefs().Append(t);
    db::Recordset rs = base.OpenRecordset(QStringLiteral("SELECT * FROM [%1]").arg(h.nombre), db::dbOpenDynaset);
    for (const auto& fila : h.filas) {
      rs.AddNew();
      for (size_t c = 0; c < fila.size(); ++c)
        if (!fila[c].isNull()) rs.Fields(int(c)).setValue(fila[c]);
      rs.Update();
    }
  }
  base.Close();
}

// ---- Access values, written into a copy of a real file ----

// Where a column's stored value of a table's n-th row lies in the file.
struct Lugar {
  qint64 posicion = -1;
  int largo = 0;
};

inline Lugar lugarDe(const QString& fichero, const char* tabla, const char* columna, int fila) {
  Lugar l;
  MdbHandle* mdb = mdb_open(QFile::encodeName(fichero).constData(), MDB_NOFLAGS);
  if (!mdb) return l;
  mdb_read_catalog(mdb, MDB_TABLE);
  MdbTableDef* t = mdb_read_table_by_name(mdb, const_cast<char*>(tabla), MDB_TABLE);
  if (t) {
    mdb_read_columns(t);
    mdb_rewind_table(t);
    std::vector<std::vector<char>> buffers(t->num_cols, std::vector<char>(MDB_BIND_SIZE));
    int c = -1;
    for (unsigned int i = 0; i < t->num_cols; ++i) {
      mdb_bind_column(t, int(i) + 1, buffers[i].data(), nullptr);
      if (std::strcmp(static_cast<MdbColumn*>(g_ptr_array_index(t->columns, i))->name, columna) == 0) c = int(i);
    }
    for (int n = 0; c >= 0 && mdb_fetch_row(t); ++n) {
      if (n < fila) continue;
      auto* col = static_cast<MdbColumn*>(g_ptr_array_index(t->columns, c));
      l.posicion = qint64(t->cur_phys_pg) * mdb->fmt->pg_size + col->cur_value_start;
      l.largo = col->cur_value_len;
      break;
    }
    mdb_free_tabledef(t);
  }
  mdb_close(mdb);
  return l;
}

inline void escribirEn(QByteArray& bytes, qint64 posicion, const QByteArray& valor) {
  ASSERT_GE(posicion, 0);
  ASSERT_LE(posicion + valor.size(), bytes.size());
  std::memcpy(bytes.data() + posicion, valor.constData(), size_t(valor.size()));
}

// Each marker text of a written .xlsx replaced, in every part of the file,
// by bytes no writer library lets through (a text longer than a cell
// takes, an escape of half a character).
// An .xlsx of one sheet "Hoja" written by Python's zipfile as it streams,
// so that a text of hundreds of megabytes never sits in memory: `filas` is
// a Python expression of its rows, each a list of cells, each a list of
// (bytes, times) chunks of the raw XML inside the cell's inline <t>.
inline void escribirXlsxEnTrozos(const QString& ruta, const QString& filas) {
  const QString py = QStringLiteral(
      "import sys, zipfile\n"
      "z = zipfile.ZipFile(sys.argv[1], 'w', zipfile.ZIP_DEFLATED)\n"
      "z.writestr('[Content_Types].xml', '<?xml version=\"1.0\"?><Types "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\"/>')\n"
      "z.writestr('xl/workbook.xml', '<?xml version=\"1.0\"?><workbook "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\" "
      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"><sheets>"
      "<sheet name=\"Hoja\" sheetId=\"1\" r:id=\"rId1\"/></sheets></workbook>')\n"
      "z.writestr('xl/_rels/workbook.xml.rels', '<?xml version=\"1.0\"?><Relationships "
      "xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\"><Relationship Id=\"rId1\" "
      "Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/worksheet\" "
      "Target=\"worksheets/sheet1.xml\"/></Relationships>')\n"
      "with z.open('xl/worksheets/sheet1.xml', 'w') as h:\n"
      "    h.write(b'<?xml version=\"1.0\"?><worksheet "
      "xmlns=\"http://schemas.openxmlformats.org/spreadsheetml/2006/main\"><sheetData>')\n"
      "    for r, fila in enumerate(%1, 1):\n"
      "        h.write(b'<row r=\"%d\">' % r)\n"
      "        for c, trozos in enumerate(fila):\n"
      "            h.write(b'<c r=\"%s%d\" t=\"inlineStr\"><is><t>' % (b'ABCDEFGHIJ'[c:c + 1], r))\n"
      "            for trozo, veces in trozos:\n"
      "                for _ in range(veces): h.write(trozo)\n"
      "            h.write(b'</t></is></c>')\n"
      "        h.write(b'</row>')\n"
      "    h.write(b'</sheetData></worksheet>')\n"
      "z.close()\n").arg(filas);
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), py, ruta});
  ASSERT_TRUE(p.waitForFinished(120000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

inline void reemplazarEnXlsx(const QString& ruta, const std::vector<std::pair<QByteArray, QByteArray>>& cambios) {
  QString py = QStringLiteral(
      "import sys, zipfile, os\n"
      "src = zipfile.ZipFile(sys.argv[1]); dst = zipfile.ZipFile(sys.argv[1] + '.tmp', 'w', zipfile.ZIP_DEFLATED)\n"
      "cambios = [(bytes.fromhex(a), bytes.fromhex(b)) for a, b in zip(sys.argv[2::2], sys.argv[3::2])]\n"
      "for i in src.infolist():\n"
      "    b = src.read(i.filename)\n"
      "    for a, n in cambios: b = b.replace(a, n)\n"
      "    dst.writestr(i.filename, b)\n"
      "dst.close(); src.close(); os.replace(sys.argv[1] + '.tmp', sys.argv[1])\n");
  QStringList args = {QStringLiteral("-c"), py, ruta};
  for (const auto& [a, b] : cambios) args << QString::fromLatin1(a.toHex()) << QString::fromLatin1(b.toHex());
  QProcess p;
  p.start(QStringLiteral("/usr/bin/python3"), args);
  ASSERT_TRUE(p.waitForFinished(60000));
  ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
}

}  // namespace pruebas
