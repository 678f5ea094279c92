// The export of the current client to a spreadsheet, one block per group.
#include "clients/imprimircliente.h"

#include "clients/lecturacampo.h"
#include "foundation/appstate.h"
#include "foundation/celdashoja.h"
#include "foundation/descriptores.h"
#include "foundation/ownclients.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/clock.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/files/paths.h"
#include "platform/shell/shell.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"

#include <QDateTime>
#include <QFile>
#include <QDir>
#include <QFileInfo>
#include <QList>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <cmath>

namespace clients {

namespace {

using foundation::readItem;

constexpr int kGrupoGestores = 6;
constexpr int kGrupoRelaciones = 8;
constexpr int kGrupoDelegaciones = 9;
constexpr int kColumnas = 4;  // A to D
constexpr lxw_color_t kAzul = 0x0000FF;
constexpr lxw_color_t kSinColor = 0xFFFFFFFF;  // the font's own colour

enum class Estilo { Valor, Cabecera, Rotulo };

struct Celda {
  int fila = 1;     // from 1
  int columna = 1;  // 1 = A
  base::Variant valor;
  Estilo estilo = Estilo::Valor;
};

// A value that counts as not filled in: no value, "?" (empty text), "0"
// (empty number, unticked box).
bool sinValor(const base::Variant& v) {
  if (v.isNull() || v.isEmpty()) return true;
  if (v.type() == base::VarType::Boolean) return !v.toBool();
  const QString t = v.text();
  return t.isEmpty() || t == QLatin1String("?") || t == QLatin1String("0");
}

// A caption followed by its colon; one that ends in a colon already keeps
// its own ("T.Fijo:" gives "T.Fijo: ", not "T.Fijo: : ").
QString conDosPuntos(const QString& rotulo) {
  const QString t = rotulo.trimmed();
  return t.endsWith(QLatin1Char(':')) ? t + QLatin1Char(' ') : rotulo + QStringLiteral(" : ");
}

// Half of n rounded to the nearest whole number, a half to the even one.
int mitad(int n) {
  int q = n / 2;
  if (n % 2 == 1 && q % 2 == 1) ++q;
  return q;
}

class Hoja {
public:
  explicit Hoja(ui::ProgressBar* barra) : barra_(barra), st(foundation::app()) {}

  QList<Celda> celdas;

  void avanzar(double v) {
    progreso_ = std::min(v, 100.0);
    if (barra_) barra_->setValue(progreso_);
  }
  void sumar(int g) { avanzar(progreso_ + g); }

  void componer() {
    db::Recordset& rs = st.RsClientes;
    const bool hayCliente = rs.isOpen() && !rs.EOF() && !rs.BOF();
    if (hayCliente) {
      E = base::Nz(leerColumna(rs, QStringLiteral("Empresa")).valor).toString();
      D = base::Nz(leerColumna(rs, QStringLiteral("Delegacion")).valor).toString();
    }
    int r = 1;
    for (int g = 0; g < foundation::kGroupSlots; ++g) {
      const QString& grupo = st.Perfil.DefSegmentos(g);
      if (grupo == QLatin1String("255") || g == kGrupoDelegaciones) {
        sumar(g);
        continue;
      }
      const QList<Campo> exportados = camposExportados(g);
      db::Recordset filas;
      bool abiertas = false;
      if (!exportados.isEmpty() && hayCliente) abiertas = abrirFilas(g, exportados.first().tabla, filas);
      for (;;) {
        const int h = r;
        const int cabecera = int(celdas.size());
        celdas << Celda{h, 1, base::Variant(readItem(grupo, 5)), Estilo::Cabecera};
        if (abiertas && !filas.EOF()) bloque(g, exportados, filas, h, r);
        if (g == kGrupoGestores && hayCliente) gestores(r);
        if (r == h) {
          celdas.removeAt(cabecera);
          --r;
        }
        r += 2;
        sumar(g);
        if (!abiertas || filas.EOF()) break;
        base::ErrorTrap trap;
        if (!trap.run([&] { filas.MoveNext(); }) || filas.EOF()) break;
      }
    }
  }

private:
  struct Campo {
    QString columna, tabla, rotulo;
    bool exportado = false;
  };

  // The group's fields in slot order; exportado false for those counted but
  // not written (show another field).
  QList<Campo> camposDelGrupo(int g) const {
    QList<Campo> out;
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = st.Perfil.DefCampos(i);
      if (d == QLatin1String("255") || static_cast<int>(base::Val(readItem(d, 3))) != g) continue;
      out << Campo{readItem(d, 10), readItem(d, 11), readItem(d, 12),
                   readItem(d, 9) != QLatin1String("31") && g != kGrupoGestores};
    }
    return out;
  }
  QList<Campo> camposExportados(int g) const {
    QList<Campo> out;
    for (const Campo& c : camposDelGrupo(g))
      if (c.exportado) out << c;
    return out;
  }

  // The client's rows of the group's table; the relations name other
  // clients, and the own-clients rule chooses those.
  bool abrirFilas(int g, const QString& tabla, db::Recordset& filas) {
    base::ErrorTrap trap;
    return trap.run([&] {
      if (g == kGrupoRelaciones) {
        const foundation::RowsQuery q =
            foundation::OtherClientRowsOf(foundation::OtherClientRows::RelationsFromHere, tabla, E, D);
        filas = st.BaseDatos.OpenRecordset(q.sql, db::dbOpenDynaset, q.params);
        return;
      }
      filas = st.BaseDatos.OpenRecordset(
          // client rows: shown client
          QStringLiteral("SELECT * FROM %1 WHERE Empresa Like ? AND Delegacion Like ?")
              .arg(foundation::bracketed(tabla)),
          db::dbOpenDynaset, {base::Variant(db::LikeLiteral(E)), base::Variant(db::LikeLiteral(D))});
    });
  }

  // The lines of one row of the group: down the left pair, and when there
  // are more than three, the second half down the right pair from the row
  // under the header.
  void bloque(int g, const QList<Campo>& exportados, const db::Recordset& filas, int h, int& r) {
    int n = 0;
    for (const Campo& c : camposDelGrupo(g)) {
      const Lectura l = leerColumna(filas, c.columna);
      if (!l.leido || !sinValor(l.valor)) ++n;
    }
    if (n > 3) n = mitad(n);
    const int primera = h + 1;
    int j = 1, ultima = h;
    for (const Campo& c : exportados) {
      const Lectura l = leerColumna(filas, c.columna);
      if (l.leido && sinValor(l.valor)) continue;
      ++r;
      int col = 1;
      if (j > n) {
        if (j == n + 1) r = primera;
        col = 3;
      }
      ++j;
      ultima = std::max(ultima, r);
      celdas << Celda{r, col, base::Variant(conDosPuntos(c.rotulo)), Estilo::Rotulo};
      celdas << Celda{r, col + 1, l.leido ? l.valor : base::Variant(QString()), Estilo::Valor};
    }
    // The next block starts two rows below the right pair, which may end
    // higher than the left one by a line; when the halves were counted with
    // fields that write nothing it can end higher still, and the next header
    // would land on a line of this block: it goes below the left pair then.
    r = std::max(r, ultima - 1);
  }

  // The client's manager of every visible sector that has one.
  void gestores(int& r) {
    base::ErrorTrap trap;
    if (!trap.run([&] {
          st.RsAux = st.BaseDatos.OpenRecordset(
              // client rows: shown client
              QStringLiteral("SELECT * FROM SecSeg WHERE Empresa Like ? AND Delegacion Like ?"), db::dbOpenDynaset,
              {base::Variant(db::LikeLiteral(E)), base::Variant(db::LikeLiteral(D))});
        }) ||
        st.RsAux.EOF())
      return;
    for (int s = 0; s < st.Perfil.NumSectores && s < foundation::kSectorSlots; ++s) {
      const QString& d = st.Perfil.DefSectores(s);
      if (d == QLatin1String("255") || readItem(d, 2) == QLatin1String("0")) continue;
      const Lectura l = leerColumna(st.RsAux, foundation::ColumnaSGD(s));
      if (!l.leido || l.valor.isNull() || l.valor.text() == QLatin1String("?")) continue;
      ++r;
      celdas << Celda{r, 1, base::Variant(conDosPuntos(readItem(d, 1))), Estilo::Rotulo};
      celdas << Celda{r, 2, l.valor, Estilo::Valor};
    }
  }

  ui::ProgressBar* barra_;
  double progreso_ = 0;
  foundation::AppState& st;
  QString E, D;
};

// The width of a column fitted to its texts, in the sheet's character units.
double anchoColumna(const QList<Celda>& celdas, int columna) {
  double ancho = 0;
  for (const Celda& c : celdas) {
    if (c.columna != columna) continue;
    const int largo = c.valor.type() == base::VarType::Date ? 10 : int(c.valor.text().size());
    const double factor = c.estilo == Estilo::Valor ? 1.0 : 1.15;
    ancho = std::max(ancho, largo * factor + 1.5);
  }
  return ancho > 0 ? std::min(ancho, 120.0) : LXW_DEF_COL_WIDTH;
}

}  // namespace

bool EscribirLibroCliente(const QString& rutaHost, QString* error, ui::ProgressBar* InfoBar,
                          foundation::TextosCortados* cortados) {
  Hoja hoja(InfoBar);
  hoja.avanzar(30);
  const QByteArray ruta = QFile::encodeName(rutaHost);
  lxw_workbook* libro = workbook_new(ruta.constData());
  if (!libro) {
    if (error) *error = QString::fromUtf8("no se puede crear el libro");
    return false;
  }
  hoja.avanzar(60);
  lxw_worksheet* ws = workbook_add_worksheet(libro, "Hoja1");
  hoja.avanzar(70);
  if (!ws) {
    workbook_close(libro);
    QFile::remove(rutaHost);
    if (error) *error = QString::fromUtf8("no se puede crear el libro");
    return false;
  }

  const auto formato = [libro](double size, bool bold, lxw_color_t color, const char* numeros) {
    lxw_format* f = workbook_add_format(libro);
    format_set_font_name(f, "Verdana");
    format_set_font_size(f, size);
    if (bold) format_set_bold(f);
    if (color != kSinColor) format_set_font_color(f, color);
    if (numeros) format_set_num_format(f, numeros);
    return f;
  };
  lxw_format* normal = formato(8, false, kSinColor, nullptr);
  lxw_format* cabecera = formato(9, true, kSinColor, nullptr);
  lxw_format* rotulo = formato(8, true, kAzul, nullptr);
  lxw_format* fecha = formato(8, false, kSinColor, "dd/mm/yyyy");
  lxw_format* fechaHora = formato(8, false, kSinColor, "dd/mm/yyyy hh:mm:ss");

  hoja.componer();

  // A card that does not fit one sheet is refused before it is written: a
  // sheet cut short would look whole.
  int lastRow = 0;
  for (const Celda& c : hoja.celdas) lastRow = std::max(lastRow, c.fila);
  if (qint64(lastRow) > qint64(LXW_ROW_MAX)) {
    workbook_close(libro);
    QFile::remove(rutaHost);
    if (error)
      *error = QString::fromUtf8("la ficha del cliente ocupa %1 filas, más de las %2 que caben en una hoja de cálculo")
                   .arg(lastRow)
                   .arg(qint64(LXW_ROW_MAX));
    return false;
  }
  // The first failure of the writer: nothing more is written after it.
  lxw_error failure = LXW_NO_ERROR;
  const auto check = [&](lxw_error e) {
    if (failure == LXW_NO_ERROR) failure = e;
  };

  foundation::TextosCortados cortes;
  for (qsizetype i = 0; i < hoja.celdas.size() && failure == LXW_NO_ERROR; ++i) {
    const Celda& c = hoja.celdas[i];
    const lxw_row_t fila = lxw_row_t(c.fila - 1);
    const lxw_col_t col = lxw_col_t(c.columna - 1);
    lxw_format* f = c.estilo == Estilo::Cabecera ? cabecera : c.estilo == Estilo::Rotulo ? rotulo : normal;
    const auto texto = [&](const QString& valor) {
      bool cortado = false;
      check(worksheet_write_string(ws, fila, col, foundation::TextoCelda(valor, &cortado).constData(), f));
      // A value's caption is the cell before it ("Nombre : ").
      if (!cortado) return;
      QString rotulo = i > 0 ? hoja.celdas[i - 1].valor.text().trimmed() : QString();
      if (rotulo.endsWith(QLatin1Char(':'))) rotulo = rotulo.chopped(1).trimmed();
      cortes.anotar(c.fila, rotulo);
    };
    // Values keep the kind the database holds: text, number, date, yes/no.
    const base::VarType tipo = c.estilo == Estilo::Valor ? c.valor.type() : base::VarType::String;
    double serie = 0;
    if (tipo == base::VarType::Date) {
      const base::Date d = c.valor.toDate();
      if (foundation::SerieHoja(d, serie))
        check(worksheet_write_number(ws, fila, col, serie, d.timePart() != 0 ? fechaHora : fecha));
      else
        texto(foundation::DateText(d));
    } else if (tipo == base::VarType::Boolean) {
      check(worksheet_write_boolean(ws, fila, col, c.valor.toBool(), f));
    } else if (c.valor.isNumber()) {
      check(worksheet_write_number(ws, fila, col, c.valor.toDouble(), f));
    } else if (c.valor.text().isEmpty()) {
      check(worksheet_write_blank(ws, fila, col, f));
    } else {
      texto(c.valor.text());
    }
  }
  if (cortados) *cortados = cortes;
  // Columns A to D in Verdana 8, written or not. The columns beyond keep
  // the sheet's own font: a style over every column would make the used
  // range reach the last column, and a sheet fitted to one page would print
  // that wide.
  for (int col = 0; col < kColumnas; ++col)
    check(worksheet_set_column(ws, lxw_col_t(col), lxw_col_t(col), anchoColumna(hoja.celdas, col + 1), normal));

  worksheet_set_landscape(ws);
  worksheet_fit_to_pages(ws, 1, 1);
  worksheet_gridlines(ws, LXW_HIDE_ALL_GRIDLINES);
  hoja.avanzar(90);

  check(workbook_close(libro));
  hoja.avanzar(100);
  if (failure != LXW_NO_ERROR) {
    if (error) *error = foundation::SheetWriterErrorText(failure);
    QFile::remove(rutaHost);
    return false;
  }
  return true;
}

void ImprimirDatosCliente(ui::ProgressBar& InfoBar) {
  // The file is named after the client, every letter kept; only what would
  // make it another path (separators), what the drive form of paths refuses
  // in a name (< > : " | ? *) and control characters are replaced.
  QString nombre = QStringLiteral("Cliente");
  {
    const db::Recordset& rs = foundation::app().RsClientes;
    base::ErrorTrap trap;
    trap.run([&] {
      const QString empresa = base::Nz(rs[QStringLiteral("Empresa")].Value()).toString();
      static const QRegularExpression fuera(QStringLiteral("[/\\\\<>:\"|?*\\p{Cc}]+"),
                                            QRegularExpression::UseUnicodePropertiesOption);
      QString limpio = QString(empresa).replace(fuera, QStringLiteral(" ")).simplified().left(40).trimmed();
      if (limpio == QLatin1String(".") || limpio == QLatin1String("..")) limpio.clear();
      if (!limpio.isEmpty()) nombre = limpio;
    });
  }
  // A temporary folder that is not there reads as "": never the root. The
  // sheets go to a folder of their own there, where those older than a day
  // are removed at the next export: the firm's data does not pile up.
  const QString temporal = QDir::tempPath();
  const QString carpeta = temporal + QStringLiteral("/velnaris-clientes");
  if (!temporal.isEmpty() && QFileInfo(temporal).isDir() && QDir().mkpath(carpeta)) {
    const QDateTime limite = base::wallClock().addDays(-1);
    for (const QFileInfo& f : QDir(carpeta).entryInfoList({QStringLiteral("*.xlsx")}, QDir::Files))
      if (f.lastModified() < limite) QFile::remove(f.absoluteFilePath());
  }
  QTemporaryFile reserva(carpeta + QLatin1Char('/') + nombre + QStringLiteral("-XXXXXX.xlsx"));
  reserva.setAutoRemove(false);
  QString error;
  bool escrito = false;
  QString ruta;
  foundation::TextosCortados cortados;
  if (temporal.isEmpty() || !QFileInfo(carpeta).isDir()) {
    error = QString::fromUtf8("la carpeta temporal no existe");
  } else if (reserva.open()) {
    ruta = reserva.fileName();
    reserva.close();
    escrito = EscribirLibroCliente(ruta, &error, &InfoBar, &cortados);
  } else {
    // The file class's reason is English.
    error = QString::fromUtf8("no se puede crear un fichero nuevo en ella");
  }
  InfoBar.setValue(0);
  if (!escrito) {
    if (!ruta.isEmpty()) QFile::remove(ruta);
    ui::MsgBox(QString::fromUtf8("No se pudo escribir la hoja de datos del cliente en la carpeta temporal \"%1\".")
                       .arg(QDir::toNativeSeparators(carpeta)) +
                   QLatin1Char('\r') + QStringLiteral("Error: ") + error,
               ui::vbOKOnly | ui::vbExclamation);
    return;
  }
  base::ErrorTrap trap;
  const bool abierto = trap.run([&] { shell::openDocument(files::toDrivePath(ruta)); });
  if (cortados.cuantos > 0) ui::MsgBox(foundation::AvisoTextosCortados(cortados), ui::vbOKOnly | ui::vbExclamation);
  if (abierto) return;
  const QString motivo =
      trap.number() == 429
          ? QString::fromUtf8("No hay ningún programa para abrir hojas de cálculo en este equipo.")
          : QString::fromUtf8("No se pudo abrir la hoja de datos del cliente (%1).").arg(trap.description());
  ui::MsgBox(motivo + QLatin1Char('\r') +
                 QString::fromUtf8("La hoja queda guardada en \"%1\".").arg(QDir::toNativeSeparators(ruta)),
             ui::vbOKOnly | ui::vbExclamation);
}

}  // namespace clients
