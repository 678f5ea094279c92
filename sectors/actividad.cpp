// The activity tree: the client's records of the last days by day and
// sector, the latest marked.
#include "sectors/actividad.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "foundation/textos.h"
#include "platform/base/date.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/database.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/accesogrid.h"
#include "sectors/arbolapartados.h"
#include "sectors/textoinfo.h"

#include <QSet>

#include <algorithm>

namespace sectors {

namespace {

constexpr int kAzul = 16711680;
constexpr int kTextoRaiz = 249;
constexpr int kTextoUltima = 263;
constexpr int kTipoDocumentos = 255;
// The text before the bar must stay nine characters of "Actividad" plus padding: cabecera drops
// those nine with mid(9), because it passes the word separately, while textoAnterior looks for the
// whole string to recognise a header written earlier.
const QString kCabeceraSector = QStringLiteral("Actividad        | ");

// Text that is no number gives 0 and decimals are cut off, so an unreadable field counts as
// sector, tab or column count 0.
int numero(const QString& texto) { return int(texto.trimmed().toDouble()); }

// A string that cannot be read gives an empty label, so the tree is still built.
QString texto(int id) {
  base::ErrorTrap trap;
  return trap.value([&] { return foundation::Texto(id, foundation::app().OffsetIdioma); }, QString());
}

// What the box showed before, for the one-sector header: its first line, and
// of an activity header only the part it carried itself, so that rebuilding
// the tree again and again keeps one header.
QString textoAnterior(const QString& anterior) {
  // With "Actividad        | Norte" on the first line the result is "Norte". A header for all
  // sectors has no bar after the word and gives an empty text, and a line that does not begin with
  // "Actividad" is returned whole. The carriage return is removed first because the cut is made at
  // the line feed.
  QString linea = anterior.section(QLatin1Char('\n'), 0, 0);
  if (linea.endsWith(QLatin1Char('\r'))) linea.chop(1);
  if (linea.startsWith(kCabeceraSector)) return linea.mid(kCabeceraSector.size());
  if (linea.startsWith(QLatin1String("Actividad"))) return QString();
  return linea;
}

void cabecera(ui::RichTextBox& info, quint8 NrSector) {
  const foundation::AppState& s = foundation::app();
  const QString m = QStringLiteral(" ") + QString::number(s.Preferencias.Historicos);
  if (NrSector == 255) {
    EscribirInfo(info, QStringLiteral("Actividad"),
                 QStringLiteral(" \nTotal registrada en los últimos ") + m + QStringLiteral(" días."));
    return;
  }
  const QString sector = foundation::LeerDato(s.Perfil.DefSectores(NrSector), 1);
  // The old text is read while the arguments are being built, before EscribirInfo runs, so what
  // the box showed is still there to be carried over.
  EscribirInfo(info, QStringLiteral("Actividad"),
               kCabeceraSector.mid(9) + textoAnterior(info.Text()) + QStringLiteral("\nDe los últimos ") + m +
                   QStringLiteral(" días,  de : ") + sector);
}

// The summary of a record: up to three columns that are neither Fecha nor
// documents, each that is not empty as " | " and its first line.
QString resumen(db::Recordset& rs, const QStringList& campos) {
  QString r;
  base::ErrorTrap trap;
  // The caller has already limited campos to three names. The trap is used per column, so one that
  // cannot be read counts as empty and the others still appear. A value "Llamada", line break,
  // "Pendiente" adds " | Llamada..."; a value that starts with a carriage return still adds " |
  // ...".
  for (const QString& campo : campos) {
    QString valor = trap.value([&] { return rs[campo].Value().text(); }, QString());
    const qsizetype cr = valor.indexOf(QLatin1Char('\r'));
    if (cr >= 0) valor = valor.left(cr) + QStringLiteral("...");
    if (!valor.isEmpty()) r += QStringLiteral(" | ") + valor;
  }
  return r;
}

// Whether the manager may read the client's tab (sector, t); filas holds the
// client's access rows when the security level asks for them.
struct Permisos {
  // True at security level "3". When false, lee grants every tab and the other fields are not
  // consulted.
  bool seguridad = false;
  bool restringido = false;
  bool administrador = false;
  QString gestor;
  // Filled by AcTree only when lee can need it: for a restricted manager or for one who is not an
  // administrator. Both conditions have to change together.
  db::Recordset filas;

  // The tests run from the manager's own access byte to the client's rows, and the first refusal
  // decides. An administrator skips only the last test: the byte and, if he is restricted, the
  // naming test still apply to him. An error while the level is worked out counts as "0", so the
  // tab is left out.
  bool lee(int sector, int t) {
    const foundation::AppState& s = foundation::app();
    if (!seguridad) return true;
    if (s.GestorActual.access(sector, t) == 0) return false;
    if (restringido && !GestorNombrado(filas, gestor, sector, t)) return false;
    if (administrador) return true;
    base::ErrorTrap trap;
    return trap.value([&] { return NivelEnFilas(filas, sector, t); }, QStringLiteral("0")) != QLatin1String("0");
  }
};

}  // namespace

bool LeerRegistroActividad(const QString& tag, RegistroActividad& registro) {
  if (tag.isEmpty()) return false;
  base::ErrorTrap trap;
  // LeerDato counts the comma-separated fields from the right, so in "2,5," plus a date the date
  // is field 1, tab 5 is field 2 and sector 2 is field 3. If a read fails the result is false, but
  // registro may already hold the fields read before it.
  return trap.run([&] {
    registro.sector = numero(foundation::LeerDato(tag, 3));
    registro.apartado = numero(foundation::LeerDato(tag, 2));
    registro.fecha = foundation::LeerDato(tag, 1);
  });
}

void AcTree(ui::TreeView& Tree, ui::RichTextBox& info, ui::ProgressBar& InfoBar, ui::RecordGrid& RGrid,
            quint8 NrSector) {
  foundation::AppState& s = foundation::app();
  const foundation::Perfil& p = s.Perfil;
  base::ErrorTrap trap;
  bool vacio = false;
  QString empresa, delegacion;
  if (!trap.run([&] {
        vacio = s.RsClientes.BOF() && s.RsClientes.EOF();
        if (!vacio) {
          empresa = s.RsClientes[QStringLiteral("Empresa")].Value().text();
          delegacion = s.RsClientes[QStringLiteral("Delegacion")].Value().text();
        }
      })) {
    Tree.Clear();
    return;
  }
  if (vacio) return;

  trap.run([&] { cabecera(info, NrSector); });
  Tree.Clear();
  Tree.setStyle(ui::tvwTreelinesPlusMinusPictureText);
  const QString textoRaiz = texto(kTextoRaiz);
  ui::Node raiz = Tree.Add(ui::Node(), ui::tvwLast, textoRaiz, textoRaiz);
  raiz.setBold(true);
  raiz.setSorted(true);

  const base::Date hoy = base::Date::today();
  // The range includes its start and excludes its end. With Historicos at 7 and today the 10th, it
  // runs from the 3rd up to but not including the 11th, so records with a time later today are
  // included.
  const base::Date desde = hoy.addDays(-double(s.Preferencias.Historicos));
  const base::Date hasta = hoy.addDays(1);

  Permisos permisos;
  permisos.seguridad = s.NivelSeguridad().trimmed() == QLatin1String("3");
  permisos.restringido = GestorRestringido();
  permisos.administrador = s.GestorActual.PermAdmin == 1;
  permisos.gestor = s.GestorActual.Nombre.value.trimmed();
  // The access rows are read once for the whole tree, with all columns, because each tab looks at
  // columns named after its own sector and tab. If the read fails, filas stays as it was created
  // and the tabs that depend on it are refused.
  if (permisos.seguridad && (permisos.restringido || !permisos.administrador))
    trap.run([&] {
      permisos.filas = s.BaseDatos.OpenRecordset(
          // client rows: shown client
          QStringLiteral("SELECT * FROM SecSeg WHERE Empresa = ? AND Delegacion = ?"), db::dbOpenDynaset,
          {empresa, delegacion});
    });

  ui::Node ultimo;
  // The days' keys made here: each is its date's short form already.
  QSet<QString> dias;
  // A start date far in the past lets the first ordinary record become the latest.
  base::Date fechaUltimo = base::Date::fromParts(1700, 1, 1, 0, 0, 1);
  int contador = 0;
  const int sectores = foundation::SectoresEnUso(p);
  for (int sector = 0; sector < sectores; ++sector) {
    if (NrSector != 255 && NrSector != sector) continue;
    const QString defS = p.DefSectores(sector);
    if (foundation::LeerDato(defS, 2) != QLatin1String("1")) continue;
    // With five sectors, sector 2 sets the bar to 50. The test for more than one sector avoids a
    // division by zero.
    if (sectores > 1) trap.run([&] { InfoBar.setValue(sector * 100 / (sectores - 1)); });
    const QString nombreSector = foundation::LeerDato(defS, 1);
    const int pestanas = foundation::ApartadosDelSector(p, sector);
    for (int t = 0; t < pestanas; ++t) {
      const QString defT = p.DefApartados(sector, t);
      if (foundation::LeerDato(defT, 4) != QLatin1String("1") || !permisos.lee(sector, t)) continue;
      const QString nombreApartado = foundation::LeerDato(defT, 1);
      QStringList campos;
      // At most 20 columns are looked at, and the search stops once three are chosen. Skipped
      // columns do not count towards the three.
      const int columnas = std::min(numero(foundation::LeerDato(defT, 3)), 20);
      for (int c = 0; c < columnas && campos.size() < 3; ++c) {
        const QString campo = foundation::LeerDato(p.NombreColumnas(sector, t, c), 2);
        if (campo.compare(QLatin1String("Fecha"), Qt::CaseInsensitive) == 0 ||
            p.TipoColumnas(sector, t, c) == kTipoDocumentos)
          continue;
        campos << campo;
      }
      db::Recordset rs;
      // If the table cannot be opened, abierto is false and the build goes on with the next tab.
      const bool abierto = trap.run([&] {
        rs = s.BaseDatos.OpenRecordset(
            // client rows: shown client
            QStringLiteral("SELECT * FROM %1 WHERE Empresa = ? AND Delegacion = ? AND Fecha >= ? AND Fecha < ?")
                .arg(foundation::bracketed(foundation::LeerDato(defT, 2))),
            db::dbOpenDynaset, {empresa, delegacion, desde, hasta});
      });
      if (abierto) {
        trap.run([&] {
          for (; !rs.EOF(); rs.MoveNext()) {
            // Two traps are nested here. The inner one gives up a single record, for example one
            // whose date cannot be read, and the walk continues; the outer one catches a failure
            // to advance, which ends this tab only.
            trap.run([&] {
              const base::Date fecha = rs[QStringLiteral("Fecha")].Value().toDate();
              const QString claveDia = fecha.shortDate();
              ui::Node dia = Tree.find(claveDia);
              if (dia.isNull()) {
                // The text starts as year/month/day so that, under the sorted root, text order is
                // also date order: 2024/03/09 comes before 2024/03/10. The last loop over the days
                // replaces it with the short date and the count, so that loop must run after all
                // records are in.
                dia = Tree.Add(raiz, ui::tvwChild, claveDia, base::Format(fecha, QStringLiteral("yyyy/mm/dd")));
                dias.insert(claveDia);
              }
              // The day is part of the key because the same sector can appear under several days,
              // and keys are unique in the whole tree.
              const QString claveSector = claveDia + QLatin1Char('|') + nombreSector;
              ui::Node nodoSector = Tree.find(claveSector);
              if (nodoSector.isNull()) {
                nodoSector = Tree.Add(dia, ui::tvwChild, claveSector, nombreSector);
                nodoSector.setBold(true);
                nodoSector.setExpanded(true);
                nodoSector.setSorted(true);
              }
              ui::Node nodo = Tree.Add(nodoSector, ui::tvwChild,
                                       QString::number(contador) + QLatin1Char('|') + nombreApartado,
                                       base::Format(fecha, QStringLiteral("hh:nn")) + QLatin1Char(' ') +
                                           nombreApartado + QStringLiteral(" - ") + resumen(rs, campos));
              // The order of these fields is what LeerRegistroActividad relies on; the date comes
              // last and so is its field 1.
              nodo.setTag(QStringLiteral("%1,%2,").arg(sector).arg(t) + fecha.general());
              // The comparison is strict, so of several records with the same latest time the
              // first one added is marked.
              if (fecha > fechaUltimo) {
                fechaUltimo = fecha;
                ultimo = nodo;
              }
            });
            // Counted outside the inner trap, so a record that failed halfway uses up its number
            // and the next key cannot repeat it.
            ++contador;
          }
        });
      }
      // Event handlers may run here and move RsClientes. The queries keep to one client because
      // empresa and delegacion were copied before the loop.
      ui::doEvents();
    }
    ui::doEvents();
  }

  for (ui::Node dia : raiz.childNodes()) {
    trap.run([&] {
      int registros = 0;
      // The children of a sector node are its records, so a day with sectors of 3 and 2 records
      // ends in " (5)".
      for (const ui::Node& sector : dia.childNodes()) registros += sector.Children();
      // A day's key is its short date, so the day reads back from it.
      QString corto = dia.Key();
      // A key made during this run is used as it stands. One that was not is parsed first, and if
      // it is no date the node keeps its text and colour.
      if (!dias.contains(corto)) {
        base::Date fecha;
        if (!base::parseDate(corto, fecha)) return;
        corto = fecha.shortDate();
      }
      dia.setText(corto + QStringLiteral(" (") + QString::number(registros) + QLatin1Char(')'));
      dia.setForeColor(kAzul);
    });
  }

  if (raiz.Children() == 0) {
    const QString n = QString::number(s.Preferencias.Historicos);
    const QString mensaje =
        NrSector == 255
            ? QStringLiteral("No se registro actividad en los ultimos ") + n + QStringLiteral(" días.")
            : foundation::LeerDato(p.DefSectores(NrSector), 1) +
                  QStringLiteral(" >> No registró actividad en los últimos ") + n + QStringLiteral(" días.");
    trap.run([&] {
      ui::Node nada = Tree.Add(raiz, ui::tvwChild, mensaje, mensaje);
      nada.setForeColor(kAzul);
      nada.setExpanded(true);
      nada.EnsureVisible();
    });
  } else {
    RGrid.setVisible(false);
    Tree.setVisible(true);
    if (!ultimo.isNull())
      trap.run([&] {
        ultimo.EnsureVisible();
        // The mark is appended only now because the latest record is not known until every tab has
        // been read.
        ultimo.setText(ultimo.Text() + texto(kTextoUltima));
        ultimo.setBold(true);
        ultimo.setExpanded(true);
      });
  }
  trap.run([&] { InfoBar.setValue(0); });
}

int FilaDeRegistro(const ui::RecordGrid& RGrid, int sector, int apartado, const QString& fecha) {
  const foundation::Perfil& p = foundation::app().Perfil;
  int columna = 0;
  for (int c = 0; c < 20; ++c)
    if (foundation::LeerDato(p.NombreColumnas(sector, apartado, c), 2) == QLatin1String("Fecha")) {
      columna = c;
      break;
    }
  base::Date buscada;
  if (!base::parseDate(fecha, buscada) || columna >= RGrid.Cols()) return 0;
  // Row 0 is never searched, which is why 0 can stand for "not found". Cells are compared as
  // parsed dates, so their format may differ from that of fecha, but the time must match too. If
  // several rows share it, the first is returned.
  for (int r = 1; r < RGrid.Rows(); ++r) {
    base::Date valor;
    if (base::parseDate(RGrid.TextMatrix(r, columna), valor) && valor == buscada) return r;
  }
  return 0;
}

}  // namespace sectors
