// The report outputs' writers: a result's spreadsheet and database file, and
// a mail's recipient list.
#include "reports/salidas.h"

#include "foundation/celdashoja.h"
#include "foundation/perfil.h"
#include "foundation/clientrenames.h"
#include "foundation/rutas.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/transaction.h"
#include "platform/files/fileops.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "platform/ui/dialogs.h"
#include "reports/consulta.h"
#include "reports/definiciones.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"
#include "reports/vinformes.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <optional>

#include <xlsxwriter.h>

namespace reports {

namespace {

// The bytes live until the end of the full expression, so constData() may be handed straight to a
// call of the C writer but not kept in a pointer for later.
QByteArray utf8(const QString& s) { return s.toUtf8(); }

// Where a file the user keeps is proposed: his documents folder, or his
// home when he has none; never the program's folder.
QString carpetaDocumentos() {
  // Qt may answer a folder that is set up but does not exist, hence the test on the disk as well
  // as for an empty path.
  QString carpeta = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  if (carpeta.isEmpty() || !QFileInfo(carpeta).isDir()) carpeta = QDir::homePath();
  return files::toDrivePath(carpeta);
}

// A text for a header or footer section: "&" written as "&&".
QString seccion(const QString& s) { return QString(s).replace(QLatin1Char('&'), QStringLiteral("&&")); }

// Calling an empty std::function throws, so a caller that wants no progress is served by this
// test.
void avanzar(const Avance& avance, int valor) {
  if (avance) avance(valor);
}

// The result's position in percent, as the bar shows it.
int posicion(long fila, long total) { return total > 0 ? int(qRound(100.0 * double(fila) / double(total))) : 0; }

// Counts the result's rows and stands on its first one; answers the count.
long alPrincipio(db::Recordset& rs) {
  // BOF and EOF together mean no rows: the set is then left where it is. Otherwise it goes to its
  // last row before RecordCount is read, since in the DAO model a set counts the rows reached so
  // far.
  if (rs.BOF() && rs.EOF()) return 0;
  rs.MoveLast();
  const long total = rs.RecordCount();
  rs.MoveFirst();
  return total;
}

}  // namespace

QString NombreHojaTemporal(const QString& informe) {
  constexpr qsizetype kLargo = 40;
  // Counted and cut by characters, never inside one written in two UTF-16
  // units.
  QList<char32_t> nombre;
  bool hueco = true;  // no space at the start, nor two in a row
  for (const char32_t c : informe.toUcs4()) {
    // Marks are kept because decomposed text writes an accented letter as the letter and a mark
    // after it. "Ventas: 2024/05" gives "Ventas 2024 05": the ":" becomes a space, the space after
    // it is dropped because hueco is already true, and "/" becomes the next one.
    const bool vale = QChar::isLetterOrNumber(c) || QChar::isMark(c) || c == U'-' || c == U'_';
    if (vale) {
      nombre << c;
      hueco = false;
    } else if (!hueco) {
      nombre << U' ';
      hueco = true;
    }
  }
  nombre = nombre.mid(0, kLargo);
  // The text can still end in one space, left by a closing symbol or by a cut that falls just
  // after a word, so it is trimmed after the cut. A name of symbols alone is empty by now.
  const QString texto = QString::fromUcs4(nombre.constData(), nombre.size()).trimmed();
  return texto.isEmpty() ? QStringLiteral("Informe") : texto;
}

QString NombreCampoResultado(const QString& nombre) {
  // A name without a dot comes back as it is, and a second dot stays: "A.B.C" gives "AB.C".
  const qsizetype punto = nombre.indexOf(QLatin1Char('.'));
  return punto < 0 ? nombre : nombre.left(punto) + nombre.mid(punto + 1);
}

// The function returned holds rs by reference, so the set must outlive it. It moves the set's own
// position: a walk begins again at the first row, and one stopped by the visit leaves the set on
// the row it was shown.
FilasResultado FilasDe(db::Recordset& rs) {
  return [&rs](const std::function<bool(const Fila&)>& visita) {
    if (rs.BOF() && rs.EOF()) return;
    rs.MoveFirst();
    const int columnas = rs.Fields().Count();
    // One vector serves the whole walk and is refilled for the next row; a visit that wants to
    // keep values must copy them.
    Fila fila(static_cast<size_t>(columnas));
    while (!rs.EOF()) {
      for (int i = 0; i < columnas; ++i) fila[size_t(i)] = rs.Fields(i).ValueRef();
      if (!visita(fila)) return;
      rs.MoveNext();
    }
  };
}

FilasResultado FilasDe(db::Database& base, const QString& sql, const db::Params& params) {
  // Nothing is read until the returned function is called. The statement and its parameters are
  // copied into it, so the caller's may go; the database is held by reference and must still be
  // there.
  return [&base, sql, params](const std::function<bool(const Fila&)>& visita) { base.ReadRows(sql, params, visita); };
}

bool EscribirLibroInforme(db::Recordset& rs, const LibroInforme& libro, const foundation::Perfil& perfil,
                          const QString& rutaHost, QString* error, const Avance& avance, TextosCortados* cortados,
                          QStringList* sheetNames) {
  return EscribirLibroInforme(FilasDe(rs), libro, perfil, rutaHost, error, avance, cortados, sheetNames);
}

bool EscribirLibroInforme(const FilasResultado& filasResultado, const LibroInforme& libro, const foundation::Perfil& perfil,
                          const QString& rutaHost, QString* error, const Avance& avance, TextosCortados* cortados,
                          QStringList* sheetNames) {
  lxw_workbook_options opciones{};
  // In this mode the writer sends a row to disk once a later one begins, so cells must be written
  // in row order. That is why the heading row is written as soon as a sheet is made, and why no
  // earlier row is touched again.
  opciones.constant_memory = LXW_TRUE;
  const QByteArray ruta = QFile::encodeName(rutaHost);
  lxw_workbook* wb = workbook_new_opt(ruta.constData(), &opciones);
  if (!wb) {
    if (error) *error = QStringLiteral("no se puede crear el libro");
    return false;
  }
  // The first failure of the writer: nothing more is written after it.
  lxw_error fallo = LXW_NO_ERROR;
  // Keeps the first code, so that the message given at the end names the cause and not what
  // followed from it. The call passed as argument has already run when this is entered; what stops
  // the writing is the test of fallo in the row visit.
  const auto check = [&](lxw_error e) {
    if (fallo == LXW_NO_ERROR) fallo = e;
    return fallo == LXW_NO_ERROR;
  };

  lxw_format* normal = workbook_add_format(wb);
  format_set_font_name(normal, "Verdana");
  format_set_font_size(normal, 8);
  // The sheet stores a date as a plain number, and the cell's format is what makes it read as a
  // date. Hence two formats, without and with the time.
  lxw_format* fecha = workbook_add_format(wb);
  format_set_font_name(fecha, "Verdana");
  format_set_font_size(fecha, 8);
  format_set_num_format(fecha, "dd/mm/yyyy");
  lxw_format* fechaHora = workbook_add_format(wb);
  format_set_font_name(fechaHora, "Verdana");
  format_set_font_size(fechaHora, 8);
  format_set_num_format(fechaHora, "dd/mm/yyyy hh:mm:ss");
  lxw_format* cabecera = workbook_add_format(wb);
  format_set_font_name(cabecera, "Verdana");
  format_set_font_size(cabecera, 10);
  format_set_bold(cabecera);
  format_set_underline(cabecera, LXW_UNDERLINE_SINGLE);
  // The writer takes colours as RGB: the low byte is blue.
  format_set_font_color(cabecera, 0x0000FF);

  const int columnas = int(libro.campos.size());
  QStringList cabeceras, comentarios;
  // Titles and comments are worked out once, before the first sheet, because further sheets repeat
  // them and the notes on cut texts name their column by its title.
  for (int i = 0; i < columnas; ++i) {
    const Descriptor d = Descriptor::de(libro.campos[i]);
    QString titulo, comentario;
    CabeceraCampo(perfil, LocalizarCampo(perfil, d.tabla, d.campo), titulo, comentario);
    cabeceras << titulo;
    comentarios << comentario;
  }
  // The rows a sheet takes below its heading row.
  const long rowsPerSheet = libro.rowsPerSheet > 0 ? qMin<long>(libro.rowsPerSheet, long(LXW_ROW_MAX) - 1)
                                              : long(LXW_ROW_MAX) - 1;
  struct Hoja {
    lxw_worksheet* ws;
    long primera, ultima;  // the result's rows it holds, from 1
  };
  std::vector<Hoja> sheets;
  // A further sheet: named after the report with its number ("Clientes
  // (2)"), or "Hoja" and its number when the name is none a sheet may have;
  // each with the heading row.
  const auto addSheet = [&]() -> lxw_worksheet* {
    const int numero = int(sheets.size()) + 1;
    const QString sufijo = numero > 1 ? QStringLiteral(" (%1)").arg(numero) : QString();
    // A sheet's name holds 31 characters, so the number's room is taken from the report's name: "
    // (2)" leaves 27 for it, " (10)" leaves 26. Two sheets of a long name thus still differ at the
    // end.
    QString nombre = libro.nombre.left(31 - int(sufijo.size())) + sufijo;
    // The empty name needs its own test: with a suffix it would be " (2)", which the writer's
    // check could accept.
    if (libro.nombre.isEmpty() ||
        workbook_validate_sheet_name(wb, utf8(nombre).constData()) != LXW_NO_ERROR)
      nombre = QStringLiteral("Hoja%1").arg(numero);
    lxw_worksheet* ws = workbook_add_worksheet(wb, utf8(nombre).constData());
    if (!ws) {
      // The writer gives no code with a null sheet, so one is recorded here; otherwise the run
      // would end as if it had gone well.
      check(LXW_ERROR_MEMORY_MALLOC_FAILED);
      return nullptr;
    }
    if (sheetNames) *sheetNames << nombre;
    // Without columns, columnas - 1 would wrap round in the unsigned column type.
    if (columnas > 0) check(worksheet_set_column(ws, 0, lxw_col_t(columnas - 1), 12, normal));
    for (int i = 0; i < columnas; ++i) {
      check(worksheet_write_string(ws, 0, lxw_col_t(i), foundation::TextoCelda(cabeceras[i]).constData(), cabecera));
      lxw_comment_options caja{};
      caja.width = 200;   // 150 points
      caja.height = 133;  // 100 points
      check(worksheet_write_comment_opt(ws, 0, lxw_col_t(i), utf8(comentarios[i]).constData(), &caja));
    }
    // Result rows are numbered from 1, so 0 and 0 mean that the sheet holds none yet.
    sheets.push_back({ws, 0, 0});
    return ws;
  };
  if (sheetNames) sheetNames->clear();
  // Made before a row is read, so an empty result still gives a sheet with its headings. The
  // lambdas below use ws by reference: giving it another sheet turns their writing to that one.
  lxw_worksheet* ws = addSheet();
  // The bar moves with the columns, before the rows are read: with 4 columns it shows 25, 50, 75
  // and 100. The rows do not move it, as their number is not known beforehand.
  const int paso = columnas > 0 ? int(std::nearbyint(100.0 / columnas)) : 0;
  int progreso = 0;
  for (int i = 0; i < columnas; ++i) {
    progreso += paso;
    avanzar(avance, progreso);
  }

  TextosCortados cortes;
  long filas = 0, enHoja = 0;
  const auto texto = [&](lxw_row_t fila, lxw_col_t col, const QString& valor, lxw_format* formato) {
    bool cortado = false;
    check(worksheet_write_string(ws, fila, col, foundation::TextoCelda(valor, &cortado).constData(), formato));
    // The row is noted as the sheet shows it, counted from 1: the first row under the headings is
    // fila 1 and is noted as 2.
    if (cortado) cortes.anotar(long(fila) + 1, cabeceras.value(int(col)));
  };
  base::ErrorTrap trap;
  // An error raised while reading is held here so that control still reaches workbook_close, which
  // frees the workbook.
  const bool leido = trap.run([&] {
    filasResultado([&](const Fila& valores) {
      // Also catches a failure in the first sheet's headings, which happened before the walk
      // began.
      if (fallo != LXW_NO_ERROR || !ws) return false;
      // The next sheet is made when a row arrives for it, not when the last one fills, so a result
      // that exactly fills a sheet adds no empty one. With 3 rows to a sheet, 7 rows go as 1 to 3,
      // 4 to 6, and 7.
      if (enHoja == rowsPerSheet) {
        ws = addSheet();
        enHoja = 0;
        if (!ws) return false;
      }
      const lxw_row_t fila = lxw_row_t(enHoja + 1);
      // Bounded by both counts: a row with fewer values than headings leaves the last cells blank,
      // and values beyond the headings are not written.
      for (int i = 0; i < columnas && i < int(valores.size()); ++i) {
        const base::Variant& v = valores[size_t(i)];
        const lxw_col_t col = lxw_col_t(i);
        if (v.isNull() || v.isEmpty()) continue;
        double serie = 0;
        if (v.type() == base::VarType::Date) {
          const base::Date f = v.toDate();
          // A date the sheet's calendar cannot hold has no serial and goes as text. Otherwise the
          // time decides the format: a date at exactly midnight shows the day alone, one at 14:30
          // shows the time too.
          if (foundation::SerieHoja(f, serie))
            check(worksheet_write_number(ws, fila, col, serie, f.timePart() != 0 ? fechaHora : fecha));
          else
            texto(fila, col, foundation::DateText(f), normal);
        } else if (v.type() == base::VarType::Boolean) {
          // Yes/no is tested by its type ahead of isNumber, so it gets a logical cell whatever
          // isNumber answers for it.
          check(worksheet_write_boolean(ws, fila, col, v.toBool(), normal));
        } else if (v.isNumber()) {
          check(worksheet_write_number(ws, fila, col, v.toDouble(), normal));
        } else {
          texto(fila, col, v.text(), normal);
        }
      }
      ++filas;
      ++enHoja;
      // filas runs on through the whole result while enHoja starts again with a sheet. The sheet's
      // first and last rows are taken from filas, which is what its footer quotes.
      Hoja& h = sheets.back();
      if (h.primera == 0) h.primera = filas;
      h.ultima = filas;
      return fallo == LXW_NO_ERROR;
    });
  });

  const QString cabeceraPagina = QStringLiteral("&L") + seccion(libro.nombre) + QLatin1Char('\n') +
                                 QStringLiteral("Resultados de : ") + seccion(libro.gestor);
  // Headers and footers wait until now because the total is known only after the walk. They are
  // settings of the sheet and not cells, so the constant-memory mode still takes them.
  for (const Hoja& h : sheets) {
    QString total = QString::number(filas);
    // With 3 rows to a sheet and 7 in all, the second footer reads "Total Registros : 7 (en esta
    // hoja, de la 4 a la 6)". A result on one sheet gives the bare total.
    if (sheets.size() > 1)
      total += h.primera > 0 ? QStringLiteral(" (en esta hoja, de la %1 a la %2)").arg(h.primera).arg(h.ultima)
                             : QStringLiteral(" (ninguno en esta hoja)");
    // "&L", "&C" and "&R" open the left, centre and right sections; "&P" and "&N" are the page and
    // the page count. These codes must not go through seccion, which would turn them into plain
    // text.
    const QString pie = QStringLiteral("&LTotal Registros : ") + total + QStringLiteral("&CPagina : &P de &N&R") +
                        seccion(base::Date::now().general());
    check(worksheet_set_header(h.ws, utf8(cabeceraPagina).constData()));
    check(worksheet_set_footer(h.ws, utf8(pie).constData()));
    worksheet_set_start_page(h.ws, 1);
    check(worksheet_repeat_rows(h.ws, 0, 0));
    worksheet_fit_to_pages(h.ws, 1, 1);
    worksheet_set_landscape(h.ws);
  }
  // Closing writes the file and frees the workbook, so it is done even after a failure, and
  // neither wb nor the sheets may be used below. Its own error counts when nothing failed before
  // it.
  const lxw_error e = workbook_close(wb);
  check(e);
  if (cortados) *cortados = cortes;
  if (!leido || fallo != LXW_NO_ERROR) {
    // A reading error goes first: its description comes from the source of the rows, and the
    // writer may have no failure to tell of.
    if (error) *error = !leido ? trap.description() : foundation::SheetWriterErrorText(fallo);
    QFile::remove(rutaHost);
    if (sheetNames) sheetNames->clear();
    return false;
  }
  return true;
}

void QuitarRestosBaseResultado(const QString& carpeta) {
  static const QRegularExpression resto(QStringLiteral("^\\..+\\.nuevo$"));
  const QDir dir(files::toHost(carpeta));
  // An empty folder needs its own test, because a QDir on an empty path stands for the current
  // folder, which must not be swept.
  if (carpeta.isEmpty() || !dir.exists()) return;
  // Names that begin with a dot count as hidden on some systems, and Qt leaves them out unless
  // asked. The list is taken once, before the first removal, and serves both loops.
  const QStringList nombres = dir.entryList(QDir::Files | QDir::Hidden | QDir::System);
  for (const QString& nombre : nombres) {
    if (!resto.match(nombre).hasMatch()) continue;
    const QString fichero = files::joinPath(carpeta, nombre);
    // One held or locked is another run's file in the making: it stays, and
    // so do its journals. One that cannot be removed otherwise (read-only)
    // stays too: a leftover never stops the run.
    base::ErrorTrap trap;
    // Number 53 is "file not found" in Visual Basic's numbering: the file went away after the
    // listing, so its journals can still be cleared. Another error leaves the file and its
    // journals alone.
    if (!trap.run([&] { files::removeSharedFile(fichero); }) && trap.number() != 53) continue;
    for (const char* diario : {"-journal", "-wal", "-shm"})
      if (nombres.contains(nombre + QLatin1String(diario)))
        trap.run([&] { files::removeFile(fichero + QLatin1String(diario)); });
  }
  // A journal whose file is gone belongs to nothing.
  static const QRegularExpression diario(QStringLiteral("^(\\..+\\.nuevo)-(journal|wal|shm)$"));
  for (const QString& nombre : nombres) {
    // From ".Reporte.mdb.nuevo-wal" the first group is ".Reporte.mdb.nuevo". The disk is asked
    // again, not the list, because the loop above may have just removed that file; if it is still
    // there, the journal stays with it.
    const QRegularExpressionMatch m = diario.match(nombre);
    if (!m.hasMatch() || dir.exists(m.captured(1))) continue;
    base::ErrorTrap trap;
    trap.run([&] { files::removeFile(files::joinPath(carpeta, nombre)); });
  }
}

namespace {

// A result's rows with its field types: the types are set before the first
// row is handed on, or once the walk ends when there is none.
using FilasTipadas = std::function<void(const std::function<bool(const Fila&)>&, std::vector<db::DataType>& tipos)>;

// total: the result's rows, or -1 when they are not counted (the result is
// read once): the bar then goes round as the rows are written.
void escribirBase(const FilasTipadas& filas, long total, const QStringList& nombres, const QString& ruta,
                  const Avance& avance, const FilaSalida& escrita) {
  const QString carpeta = files::folderOf(ruta);
  // Built in the target's own folder, so that the final replacement stays on one volume. For
  // "Reporte.mdb" the name is ".Reporte.mdb.nuevo", the form that QuitarRestosBaseResultado looks
  // for; the two must change together.
  const QString provisional = files::joinPath(carpeta, QStringLiteral(".") + files::fileNameOf(ruta) + QStringLiteral(".nuevo"));
  QuitarRestosBaseResultado(carpeta);
  base::ErrorTrap limpieza;
  // The order of these three matters: they are destroyed in reverse, so the transaction goes
  // before the set, and the set before the database they work on.
  db::Database base;
  db::Recordset destino;
  std::optional<db::TransactionGuard> escritura;  // the rows, from the table's making on
  int columnas = -1;  // the table is made once the result's types are known
  // A set that has not read its last rows reads the id of every row of the
  // table before it adds one (the new row goes after them all); one that
  // stands on its last row adds after it at once. The set opened again on
  // the rows written so far goes to its last row first, so that it reads
  // one row, not the ids of them all.
  const auto abrirDestino = [&](bool conFilas) {
    destino = base.OpenRecordset(QStringLiteral("SELECT * FROM ResultadoReport;"), db::dbOpenDynaset);
    if (conFilas) destino.MoveLast();
  };
  const auto crearTabla = [&](const std::vector<db::DataType>& tipos) {
    db::TableDef t = base.CreateTableDef(QStringLiteral("ResultadoReport"));
    // A field needs both a type and a name, so the shorter list decides. Once set, columnas is 0
    // or more, and the -1 that means "no table yet" does not come back.
    columnas = qMin(int(tipos.size()), int(nombres.size()));
    for (int i = 0; i < columnas; ++i) {
      db::DataType tipo = tipos[size_t(i)];
      // Long binary fields and fields whose type number is 0 become memo fields; other types pass
      // as they are.
      if (tipo == db::dbLongBinary || int(tipo) == 0) tipo = db::dbMemo;
      t.Fields().Append(t.CreateField(NombreCampoResultado(nombres[i]), tipo));
    }
    base.TableDefs().Append(t);
    abrirDestino(false);
    // Begun last, so the transaction covers the rows and not the making of the table.
    escritura.emplace(base);
  };
  // A set keeps the identity of every row it adds: opened again now and
  // then, it does not hold one for each row of a large result.
  constexpr long kFilasPorApertura = 65536;
  try {
    base = db::CreateDatabase(provisional, QStringLiteral(";LANGID=0x0409;CP=1252;COUNTRY=0"));
    base.setQueryTimeout(120);
    std::vector<db::DataType> tipos;
    long hechas = 0;
    filas(
        [&](const Fila& fila) {
          // The source has filled tipos by the time it hands on its first row, so the table can be
          // made here and not earlier.
          if (columnas < 0) crearTabla(tipos);
          destino.AddNew();
          for (int i = 0; i < columnas && i < int(fila.size()); ++i) {
            const base::Variant& v = fila[size_t(i)];
            // A null is not set: the field of the new row is left as AddNew gave it.
            if (!v.isNull()) destino.Fields(i).setValue(v);
          }
          destino.Update();
          // Told after Update, so a row that could not be stored is not reported. hechas goes up
          // further down, hence the + 1 here and in the test below.
          if (escrita) escrita(hechas + 1, fila);
          if ((hechas + 1) % kFilasPorApertura == 0) {
            destino.Close();
            abrirDestino(true);
          }
          // The bar moves once in 256 rows. With 1000 rows counted it shows 26, 51 and 77;
          // uncounted, it goes up by 1 each time, reaches 100 at row 25600 and starts again from 0
          // at row 25856.
          if (++hechas % 256 == 0) avanzar(avance, total >= 0 ? posicion(hechas, total) : int((hechas / 256) % 101));
          return true;
        },
        tipos);
    // An empty result has made no visit: its table is made here, which also opens the transaction
    // that the next line commits.
    if (columnas < 0) crearTabla(tipos);
    // The order is needed: rows committed, transaction and set let go while the database is open,
    // then the database closed, and only then the finished file moved into place. The move stands
    // inside the try, so that if it fails the provisional file is removed as well.
    escritura->commit();
    escritura.reset();
    destino.Close();
    base.Close();
    // An existing file is replaced only now, whole by whole.
    files::replaceSharedFile(provisional, ruta);
  } catch (const base::RuntimeError&) {
    // The transaction is dropped uncommitted while the database is still open; then the file is
    // closed, and then removed. The last two steps run under limpieza so that an error of their
    // own does not take the place of the first one, which goes on to the caller.
    escritura.reset();
    if (base.isOpen()) limpieza.run([&] { base.Close(); });
    limpieza.run([&] { files::removeSharedFile(provisional); });
    throw;
  }
}

}  // namespace

void EscribirBaseResultado(db::Recordset& rs, const QStringList& nombres, const QString& ruta, const Avance& avance,
                           const FilaSalida& escrita) {
  const long total = alPrincipio(rs);
  const FilasResultado filas = FilasDe(rs);
  escribirBase(
      [&](const std::function<bool(const Fila&)>& visita, std::vector<db::DataType>& tipos) {
        // The types come from the set's fields before the walk, as escribirBase needs them at the
        // first row.
        const db::Fields origen = rs.Fields();
        for (int i = 0; i < origen.Count(); ++i) tipos.push_back(origen[i].Type());
        filas(visita);
      },
      total, nombres, ruta, avance, escrita);
}

void EscribirBaseResultado(db::Database& origen, const QString& sql, const db::Params& params, const QStringList& nombres,
                           const QString& ruta, const Avance& avance, const FilaSalida& escrita) {
  escribirBase(
      [&](const std::function<bool(const Fila&)>& visita, std::vector<db::DataType>& tipos) {
        // ReadRows fills tipos itself, since the fields are not known until the statement runs.
        origen.ReadRows(sql, params, visita, &tipos);
      },
      -1, nombres, ruta, avance, escrita);
}

QStringList DireccionesCorreo(db::Recordset& rs, const QList<int>& columnas, const Avance& avance,
                              const FilaSalida& conDireccion) {
  QStringList lista;
  // Holds the addresses in lower case for the comparison, while lista keeps the spelling met
  // first.
  QSet<QString> vistas;
  // Leaves the set on its first row, where the loop below starts; an empty set is at EOF already
  // and gives an empty list.
  const long total = alPrincipio(rs);
  long hechas = 0;
  Fila fila;
  while (!rs.EOF()) {
    bool alguna = false;
    for (int c : columnas) {
      const base::Variant v = rs.Fields(c).Value();
      if (v.isNull()) continue;
      for (const QString& parte : v.text().split(QLatin1Char(';'))) {
        const QString direccion = parte.trimmed();
        if (direccion.isEmpty() || direccion == QLatin1String("?") || !shell::isPlainMailAddress(direccion)) continue;
        // Must stand before the test for duplicates: a row whose address is already listed still
        // counts as a recipient's row.
        alguna = true;
        if (vistas.contains(direccion.toLower())) continue;
        vistas.insert(direccion.toLower());
        lista << direccion;
      }
    }
    ++hechas;
    // The whole row is copied just for those that gave an address, and before MoveNext, while it
    // is still the current one.
    if (alguna && conDireccion) {
      const int n = rs.Fields().Count();
      fila.resize(size_t(n));
      for (int i = 0; i < n; ++i) fila[size_t(i)] = rs.Fields(i).Value();
      conDireccion(hechas, fila);
    }
    rs.MoveNext();
    avanzar(avance, posicion(hechas, total));
  }
  return lista;
}

// Writes the result to a new file in the temporary folder and opens it with the system's program.
// The rows are read again from the database by ConsultaResultado, not from the set on screen.
void VInformes::ExportarExcel() {
  EstadoInformes& e = estado();
  BAceptar.setEnabled(false);
  Status.setCaption(QStringLiteral("Estado : Abriendo Excel..."));
  const QString carpeta = QDir::tempPath();
  // Opening this creates an empty file under an unused name, the X's replaced, which reserves it;
  // the writer then fills it by its path. Automatic removal is off because the file must outlive
  // this method for the spreadsheet program to read it.
  QTemporaryFile reserva(carpeta + QLatin1Char('/') + NombreHojaTemporal(e.InformeActual.Nombre) +
                         QStringLiteral("-XXXXXX.xlsx"));
  reserva.setAutoRemove(false);
  QString error;
  bool escrito = false;
  QString ruta;
  TextosCortados cortados;
  QStringList sheetNames;
  if (!carpeta.isEmpty() && QFileInfo(carpeta).isDir() && reserva.open()) {
    ruta = reserva.fileName();
    reserva.close();
    Status.setCaption(QStringLiteral("Estado : Insertar datos"));
    Status.setCaption(QStringLiteral("Estado : Dando formato a datos"));
    escrito = EscribirLibroInforme(FilasDe(e.BaseInformes, ConsultaResultado.sql, ConsultaResultado.params),
                                   LibroInforme{e.InformeActual.Nombre, CGestor.Text(), CamposResultado},
                                   *e.Perfil, ruta, &error, [this](int v) { InfoBar.setValue(v); }, &cortados, &sheetNames);
  } else {
    // The file class's reason is English.
    error = carpeta.isEmpty() || !QFileInfo(carpeta).isDir() ? QString::fromUtf8("la carpeta temporal no existe")
                                                             : QString::fromUtf8("no se puede crear un fichero nuevo en ella");
  }
  InfoBar.setValue(0);
  if (!escrito) {
    // EscribirLibroInforme removes its file when it fails later on, but not when the workbook
    // cannot be created; the empty reserved file would then stay.
    if (!ruta.isEmpty()) QFile::remove(ruta);
    ui::MsgBox(QStringLiteral("No se pudo escribir la hoja del informe en la carpeta temporal \"%1\".")
                       .arg(QDir::toNativeSeparators(carpeta)) +
                   QLatin1Char('\r') + QStringLiteral("Error: ") + error,
               ui::vbOKOnly | ui::vbExclamation);
  } else {
    Status.setCaption(QStringLiteral("Estado : Hacer visible Excel"));
    base::ErrorTrap trap;
    // Failing to open the file does not undo it: the sheet is complete, so the message says where
    // it is and the notices below still follow.
    if (!trap.run([&] { shell::openDocument(files::toDrivePath(ruta)); }))
      ui::MsgBox((trap.number() == 429 ? QString::fromUtf8("No hay ningún programa para abrir hojas de cálculo en este equipo.")
                                       : QString::fromUtf8("No se pudo abrir la hoja del informe (%1).").arg(trap.description())) +
                     QLatin1Char('\r') +
                     QString::fromUtf8("La hoja queda guardada en \"%1\".").arg(QDir::toNativeSeparators(ruta)),
                 ui::vbOKOnly | ui::vbExclamation);
    if (sheetNames.size() > 1)
      ui::MsgBox(QString::fromUtf8("El informe tiene más filas de las que caben en una hoja de cálculo (%1 bajo los "
                                   "títulos): se ha repartido en %2 hojas, %3. El pie de cada hoja dice qué filas tiene.")
                     .arg(long(LXW_ROW_MAX) - 1)
                     .arg(sheetNames.size())
                     .arg(sheetNames.join(QStringLiteral(", "))),
                 ui::vbOKOnly | ui::vbInformation);
    if (cortados.cuantos > 0)
      ui::MsgBox(foundation::AvisoTextosCortados(cortados), ui::vbOKOnly | ui::vbExclamation);
  }
  BAceptar.setEnabled(true);
}

// Answers true when the mail program opened with the message, not that the mail was sent. A result
// without mail fields answers false at once, before the window is touched.
bool VInformes::ExportarMail() {
  EstadoInformes& e = estado();
  QList<int> columnas;
  // The position in CamposResultado is used as the field's position in the recordset, so both must
  // keep the same order.
  for (int i = 0; i < CamposResultado.size(); ++i)
    if (Descriptor::de(CamposResultado[i]).tipo == QLatin1String("7")) columnas << i;
  if (columnas.isEmpty()) return false;
  bool enviado = false;
  BAceptar.setEnabled(false);
  Status.setCaption(QStringLiteral("Estado : Creando Lista de destinatarios"));
  QStringList lista;
  Destinatarios = Recipients(CamposResultado);
  base::ErrorTrap trap;
  trap.run([&] {
    lista = DireccionesCorreo(
        e.RsInforme, columnas, [this](int v) { InfoBar.setValue(v); },
        [this](long fila, const Fila& valores) { Destinatarios.add(fila, valores); });
  });
  InfoBar.setValue(0);
  InfoBar.setBarColor(0xC000);
  if (lista.isEmpty()) {
    ui::MsgBox(QString::fromUtf8("No se encuentran direcciónes de correo electronicos con la selección realizada."));
  } else {
    InfoBar.setValue(30);
    Status.setCaption(QStringLiteral("Estado : Abriendo Outlook"));
    shell::Mail mail;
    // The preference decides whether the whole list goes to the blind copy field or to the main
    // one; the notice about that field is shown in the first case, once the mail is open.
    const bool oculta = e.PreferenciasBase.OPara != 0;
    (oculta ? mail.bcc : mail.toList) = lista;
    InfoBar.setValue(80);
    Status.setCaption(QString::fromUtf8("Estado : Añadiendo los destinatarios a Outlook"));
    Status.setCaption(QStringLiteral("Estado : Mostrar Outlook"));
    enviado = trap.run([&] { shell::composeMail(mail); });
    if (!enviado)
      ui::MsgBox(QStringLiteral("No es posible abrir el programa de correo: ") + trap.description(),
                 ui::vbOKOnly | ui::vbExclamation);
    else if (oculta)
      ui::MsgBox(QStringLiteral("Se copiaron los destinatarios a la lista ") + QChar(96) +
                 QString::fromUtf8("CCO´(copia oculta)") + QLatin1Char('\r') +
                 QStringLiteral("Si no ve el campo CCO y quiere editar la lista debe añadirlo a la vista de correo en Outlook"));
  }
  InfoBar.setBarColor(16576);
  InfoBar.setValue(0);
  BAceptar.setEnabled(true);
  return enviado;
}

// Asks for a file until the name can be used or the user cancels, then writes the result there.
// Destinatarios fills up as rows are written, so it is to be used only when this answers true.
bool VInformes::ExportarAccess() {
  EstadoInformes& e = estado();
  QString ruta;
  for (;;) {
    GuardarBD.InitDir = carpetaDocumentos();
    GuardarBD.FileName = QStringLiteral("Reporte");
    GuardarBD.DefaultExt = QStringLiteral(".mdb");
    // Makes Cancel raise an error, which the trap turns into the way out. The button has not been
    // disabled yet, so there is nothing to restore.
    GuardarBD.CancelError = true;
    base::ErrorTrap trap;
    if (!trap.run([&] { GuardarBD.ShowSave(); })) return false;
    ruta = GuardarBD.FileName;
    // Done before the test for an existing file, which must see the final name: "Reporte" becomes
    // "Reporte.mdb", while a name that has a suffix keeps it.
    if (QFileInfo(files::fileNameOf(ruta)).suffix().isEmpty()) ruta += QStringLiteral(".mdb");
    Status.setCaption(QStringLiteral("Estado : Comprobando destino"));
    if (!files::fileExists(ruta)) break;
    if (ui::MsgBox(QString::fromUtf8("Ya existe un fichero con este nombre, ¿Quiere sobreescribirlo?"), ui::vbYesNo) != ui::vbYes)
      continue;
    // The old file stays until the new one is whole (EscribirBaseResultado
    // replaces it then): here only whether it could be replaced.
    bool reemplazable = false;
    // Bit 1 of the attributes is read-only. If either question raises an error the answer stays
    // false, and another name is asked for.
    trap.run([&] { reemplazable = !(files::attributes(ruta) & 1) && !files::isHeld(ruta); });
    if (reemplazable) break;
    ui::MsgBox(QStringLiteral("No es posible sobreescribir el fichero.Debe indicar otro nombre"));
  }
  BAceptar.setEnabled(false);
  Status.setCaption(QStringLiteral("Estado : Creando nueva base de datos"));
  base::ErrorTrap trap;
  // The file's rows are read now: the renames' mark goes just before them,
  // so that the register tells a client renamed from here on from another.
  base::ErrorTrap marca;
  // A mark that cannot be read becomes -1 and the export goes on; it has its own trap, so trap
  // holds just the writing's error for the message below.
  MarcaResultado = marca.value([&] { return foundation::MarcaRenombres(e.BaseInformes); }, qint64(-1));
  Destinatarios = Recipients(CamposResultado);
  const bool hecho = trap.run([&] {
    Status.setCaption(QString::fromUtf8("Estado : Añadiendo registros"));
    EscribirBaseResultado(
        e.BaseInformes, ConsultaResultado.sql, ConsultaResultado.params, NombresResultado(CamposResultado), ruta,
        [this](int v) { InfoBar.setValue(v); },
        [this](long fila, const Fila& valores) { Destinatarios.add(fila, valores); });
  });
  InfoBar.setValue(0);
  if (hecho)
    ui::MsgBox(QString::fromUtf8("Finalizo exitosamente la creación del Access.Ahora puede usar el fichero para realizar "
                                 "mailings,etc..."));
  else
    ui::MsgBox(QStringLiteral("No es posible crear la base de datos %1: ").arg(foundation::RutaParaMostrar(ruta)) +
                   trap.description(),
               ui::vbOKOnly | ui::vbExclamation);
  BAceptar.setEnabled(true);
  return hecho;
}

}  // namespace reports
