// A click on a node of T1: the lower area shows the group or entry in G2, or
// the explanation panel (a picture and a text whose first line is a bold
// title) in its place; the info line and the group picture follow the node.
#include "clientwindow/comun.h"
#include "clientwindow/datos.h"
#include "clientwindow/vcliente.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace clientwindow {

namespace {

using namespace comun;

using foundation::readItem;


// Line breaks of the explanations: line feed, then carriage return.
const QString kSalto = QStringLiteral("\n\r");

}  // namespace

// The title is followed by kSalto and then by three paragraphs parted by single line feeds.
// T1_NodeClick hands the same title to its panel step, which bolds by length, so the text has to
// begin with exactly that title.
QString TextoExplicacionGestores(const QString& titulo) {
  return titulo + kSalto +
         QString::fromUtf8(
             "Establezca o compruebe para cada uno de los apartados la persona que gestiona al cliente en dicho "
             "aspecto.Puede que sea la misma persona para todos los apartados.") +
         QLatin1Char('\n') +
         QString::fromUtf8(
             "Esta asociación es importante, ya que así La Velnaris sabrá a quien debe asignar tareas como avisos o "
             "recordatorios o permitir el acceso a información.") +
         QLatin1Char('\n') +
         QString::fromUtf8(
             "También puede establecer (colaboradores) que podrán acceder a este cliente,en caso necesario (solo "
             "tiene utilidad si esta activado la seguridad de acceso).");
}

// The wording depends on forma, and t is the group, entry or sector name set into it. A later call
// replaces the whole line, which T1_NodeClick relies on to refine a first, general text.
void VCliente::TextoInfo(FormaInfo forma, const QString& t) {
  switch (forma) {
    case FormaInfo::GestorSector: Info.setText(QStringLiteral("Gestor del Sector  ") + t); break;
    case FormaInfo::Colaborador: Info.setText(QStringLiteral("Colaborador de ") + t + QStringLiteral(" para este cliente")); break;
    case FormaInfo::VacioEdicion:
      Info.setText(QString::fromUtf8("Pulse el Botón derecho del Raton para crear una nueva entrada en ") + t);
      break;
    case FormaInfo::Vacio: Info.setText(QStringLiteral("El apartado ") + t + QString::fromUtf8(" no contiene información.")); break;
    case FormaInfo::Contenido: Info.setText(QStringLiteral("Contenido del apartado ") + t); break;
    case FormaInfo::Entrada: Info.setText(QStringLiteral("Datos de : ") + t); break;
  }
  // A long name can wrap, so the line's height is measured again after each change; G2 and the
  // explanation panel shift by the same amount and stay aligned.
  AjustarAltoInfo();
}

// A node without a parent is a group, with its number in item 4 of the tag and its name in item 5.
// Any other node is an entry, whose group is item 3. The picture at the end reads item 3 for both.
void VCliente::T1_NodeClick() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  // An open editor is ended before G2 is cleared, refilled or hidden and before GridActivo
  // changes.
  if (EditorActivo && EditorActivo->Visible()) trap.run([&] { TerminarEdicion(true); });
  ReactivarAtajos();
  // 1. Back to the grid state.
  trap.run([&] {
    // This runs before the node is checked, so a click that leaves nothing selected still ends
    // with the grid showing.
    InfoSegmento.setVisible(false);
    InfoPic.setVisible(false);
    G2.setVisible(true);
    InfoSegmento.setText(QString());
    InfoPic.Move(G2.Left(), G2.Top(), InfoPic.Width(), InfoPic.Height());
    // The text takes what the picture leaves of G2's width: 7500 less 1200 gives 6300. The floor
    // of 15 keeps the width positive when the window is narrow.
    InfoSegmento.Move(InfoPic.Left() + InfoPic.Width(), G2.Top() + 200, std::max(G2.Width() - InfoPic.Width(), 15),
                      G2.Height());
    InfoSegmento.setSelLength(0);
  });
  const ui::Node nodo = T1.SelectedItem();
  if (nodo.isNull()) return;
  const QString tag = nodo.Tag();
  const QString E = EmpresaActual(), D = DelegacionActual();

  // titulo must be the opening characters of texto, since its length alone marks what becomes bold
  // and one size larger. The text goes in before the selection, and the selection is dropped at
  // the end so that only the formatting stays.
  const auto panel = [&](const QString& texto, const QString& titulo) {
    trap.run([&] {
      InfoSegmento.setText(texto);
      InfoPic.setVisible(true);
      InfoSegmento.setVisible(true);
      InfoSegmento.setSelStart(0);
      InfoSegmento.setSelLength(int(titulo.size()));
      InfoSegmento.setSelFontSize(InfoSegmento.FontSize() + 1);
      InfoSegmento.setSelBold(true);
      InfoSegmento.setSelLength(0);
      G2.setVisible(false);
    });
  };

  if (nodo.Parent().isNull()) {
    const int n = numero(readItem(tag, 4));
    const QString nombre = readItem(tag, 5);
    if (n == 9) {
      panel(nombre + kSalto + QString::fromUtf8("Aqui encontrarás información relativa a las ") + nombre +
                QStringLiteral(" que estan asociadas a este cliente."),
            nombre);
    } else if (n == 1 || n == 2 || n == 3 || n == 6 || n == 8) {
      trap.run([&] { G2.Clear(true); });
      TextoInfo(FormaInfo::Contenido, nodo.Text());
      // A group without children replaces the line just written: in edit mode with the hint for
      // creating an entry, otherwise with the notice that it is empty.
      if (nodo.Children() == 0) TextoInfo(Editable() ? FormaInfo::VacioEdicion : FormaInfo::Vacio, nodo.Text());
      QString titulo, texto;
      if (n == 6) {
        titulo = nombre;
        texto = TextoExplicacionGestores(titulo);
      } else {
        // The first used slot ("255" marks one to skip) whose item 3 equals the group number names
        // the table in item 11, and the search stops there. With no such slot, or no row for the
        // table, title and text stay empty.
        for (int i = 0; i < foundation::kFieldSlots; ++i) {
          const QString& d = s.Perfil.DefCampos(i);
          if (d == QLatin1String("255") || readItem(d, 3) != QString::number(n)) continue;
          const QString tabla = readItem(d, 11);
          trap.run([&] {
            db::Recordset rs = s.BaseDatos.OpenRecordset(
                QStringLiteral("SELECT * FROM [InventarioTablas] WHERE [NombreTabla] = ?"), db::dbOpenDynaset,
                {base::Variant(tabla)});
            if (rs.EOF()) return;
            titulo = TextoColumna(rs, QStringLiteral("NombreDescriptivo"));
            texto = titulo + kSalto + TextoColumna(rs, QStringLiteral("Descripcion"));
          });
          break;
        }
      }
      panel(texto, titulo);
    } else {
      GridActivo = &G2;
      trap.run([&] { LlenarGridSegmento(0, 1, quint8(n), base::Variant(E), D); });
      TextoInfo(FormaInfo::Contenido, nodo.Text());
    }
  } else {
    GridActivo = &G2;
    TextoInfo(FormaInfo::Entrada, nodo.Text());
    const QString g = readItem(tag, 3);
    if (g != QLatin1String("6") && g != QLatin1String("9")) {
      trap.run([&] { LlenarGridSegmento(0, 1, quint8(numero(g)), base::Variant(E), D); });
    } else if (g == QLatin1String("9")) {
      // Group 9 passes the entry's own text where the other fills pass the branch.
      trap.run([&] { LlenarGridSegmento(0, 1, 9, base::Variant(E), nodo.Text()); });
    } else if (numero(readItem(tag, 2)) > 1) {
      // In group 6 an item 2 above 1 fills the grid, and the info line then names the parent
      // node's sector; 0 or 1 shows the panel instead.
      const QString sector = nodo.Parent().Text();
      TextoInfo(readItem(tag, 4) == QLatin1String("1") ? FormaInfo::GestorSector : FormaInfo::Colaborador, sector);
      trap.run([&] { LlenarGridSegmento(0, 1, 6, base::Variant(E), D); });
    } else {
      panel(nodo.Text() + kSalto + QStringLiteral("Este apartado esta : Disponible"), nodo.Text());
    }
  }

  // 4. The group picture.
  static const int imagenes[] = {-1, 15, 7, 9, 2, 8, 10, 14, 11, 6};
  // The group number indexes the table directly: 4 gives image 2. Slot 0 is only filler, kept out
  // by the range check, and a number outside 1 to 9 leaves the previous picture.
  const int k = numero(readItem(tag, 3));
  if (k >= 1 && k <= 9) trap.run([&] { PicInfo.setPicture(IList2.ListImages(imagenes[k])); });
}

}  // namespace clientwindow
