// The collaborator template window.
#include "security/gplantillas.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/dialogs.h"
#include "resources/imagelists.h"
#include "security/programa.h"
#include "security/vpermisos.h"

#include <QHash>

namespace security {

namespace {

// The pictures of IList2, by index from 0.
constexpr int kIconoSector = 0;
constexpr int kIconoApartado = 1;
constexpr int kIconoNivel0 = 2;  // levels 0, 1, 2 follow one another

// Turns a null field into an empty string, so the lookup keys and Val below can work on plain
// text.
QString textoDe(const base::Variant& v) { return v.isNull() ? QString() : v.text(); }

}  // namespace

// Does no range check: callers pass 0 to 2, giving icons 2 to 4.
int GPlantillasSeguridad::iconoNivel(int nivel) { return kIconoNivel0 + nivel; }
// The reverse of iconoNivel: icon 3 gives level 1, while the tab icon 1 gives -1, meaning that the
// node shows no level.
int GPlantillasSeguridad::nivelIcono(int icono) {
  const int n = icono - kIconoNivel0;
  return n >= 0 && n <= 2 ? n : -1;
}

GPlantillasSeguridad::GPlantillasSeguridad() : ui::Form(QStringLiteral("GPlantillasSeguridad")) {
  ComoVentanaDeSeguridad(*this, QStringLiteral("Plantilla de seguridad"), 9600, 6840);

  LGestionar.Move(240, 150, 5400, 255);
  LGestionar.setCaption(QStringLiteral("Gestionar los permisos de acceso de todos los colaboradores de:"));
  LGestionar.setBackStyle(0);
  NGestor.Move(240, 420, 5400, 255);
  NGestor.setFontBold(true);
  NGestor.setBackStyle(0);
  T1.Move(240, 780, 4560, 5820);
  T1.setStyle(ui::tvwTreelinesPlusMinusPictureText);
  T1.setImageList(&IList2);
  T1.setHideSelection(false);
  LPermiso.Move(5040, 780, 4320, 255);
  LPermiso.setCaption(QStringLiteral("Permiso de acceso al segmento indicado de :"));
  LPermiso.setBackStyle(0);
  NColaborador.Move(5040, 1050, 4320, 285);
  PC.Move(5040, 1440, 4320, 315);
  PC.setStyle(ui::vbComboDropdownList);
  // The order of these entries is the level itself: T1_NodeClick and PC_Click use the list index
  // 0, 1 or 2 directly as the level, so reordering them would change what is stored.
  PC.AddItem(QStringLiteral("Sin acceso"));
  PC.AddItem(QStringLiteral("Acceso de lectura (solo ver)"));
  PC.AddItem(QStringLiteral("Acceso de escritura"));
  FInfo.Move(5040, 1860, 4320, 1500);
  FInfo.setCaption(QStringLiteral("Info de apartados"));
  InfoSegmento.Move(120, 240, 4080, 1140);
  InfoSegmento.setLocked(true);
  FLeyenda.Move(5040, 3420, 4320, 540);
  FLeyenda.setCaption(QStringLiteral("Leyenda"));
  Isin.Move(120, 240, 240, 240);
  LSin.Move(420, 240, 1020, 255);
  LSin.setCaption(QStringLiteral("Sin acceso"));
  Iver.Move(1500, 240, 240, 240);
  LVer.Move(1800, 240, 1020, 255);
  LVer.setCaption(QStringLiteral("Solo ver"));
  Itotal.Move(2880, 240, 240, 240);
  LTotal.Move(3180, 240, 1080, 255);
  LTotal.setCaption(QStringLiteral("Acceso total"));
  FRestablecer.Move(5040, 4020, 4320, 1080);
  FRestablecer.setCaption(QStringLiteral("Restablecer permisos"));
  LRestablecer.Move(120, 240, 2700, 735);
  LRestablecer.setWordWrap(true);
  LRestablecer.setCaption(QStringLiteral("Quitar todos los permisos de colaboradores en la plantilla."));
  BRestablecer.Move(2880, 360, 1320, 375);
  BRestablecer.setCaption(QStringLiteral("Restablecer"));
  FDesplegar.Move(5040, 5160, 4320, 1080);
  FDesplegar.setCaption(QStringLiteral("Desplegar permisos"));
  LDesplegar.Move(120, 240, 2700, 735);
  LDesplegar.setWordWrap(true);
  LDesplegar.setCaption(QStringLiteral(
      "Desplegar y actualizar todos los permisos de colaboradores en todos los clientes del gestor."));
  BDesplegar.Move(2880, 360, 1320, 375);
  BDesplegar.setCaption(QStringLiteral("Aplicar"));
  // Shares the place of BDesplegar; BDesplegar_Click swaps their visibility so that one of the two
  // shows at a time.
  BStop.Move(2880, 360, 1320, 375);
  BStop.setCaption(QStringLiteral("Stop"));
  BStop.setVisible(false);
  Bar.Move(5040, 6330, 4320, 270);
  Bar.setVisible(false);

  T1.NodeClick = [this](ui::Node n) { T1_NodeClick(n); };
  PC.Click = [this] { PC_Click(); };
  BRestablecer.Click = [this] { BRestablecer_Click(); };
  BDesplegar.Click = [this] { BDesplegar_Click(); };
  BStop.Click = [this] { BStop_Click(); };
}

void GPlantillasSeguridad::Form_Load() {
  if (!ComprobarDerecho(PuedeUsarHerramientasSeguridad())) {
    Unload();
    return;
  }
  base::ErrorTrap trap;
  trap.run([&] { pictures::fillImageList(IList2, QStringLiteral("GPlantillasSeguridad.IList2")); });
  S1.Move(PC.Left() - 10, PC.Top() - 10, PC.Width() + 30, PC.Height() + 30);
  Parar = false;
  // Must come before RellenarArbolPlantilla, whose queries both filter on GestorPlantilla.
  GestorPlantilla = NombreGestorEntrada(TextoGestor, 2);
  NGestor.setCaption(GestorPlantilla);
  foundation::PermisosColaborador(1, QString(), QString(), QString(), 0);
  NColaborador.setText(QString());
  PC.setEnabled(false);
  trap.run([&] {
    // ListImages counts from 1 while the tree's icon indexes count from 0, hence the added 1:
    // level 0 is icon 2 and ListImages(3).
    Isin.setPicture(IList2.ListImages(iconoNivel(0) + 1));
    Iver.setPicture(IList2.ListImages(iconoNivel(1) + 1));
    Itotal.setPicture(IList2.ListImages(iconoNivel(2) + 1));
  });
  RellenarArbolPlantilla();
}

// Reads the other managers and the whole template first, then builds the tree in memory from the
// profile, so no query runs per node. The node keys tell the kinds apart: "s" plus the sector
// number, "p" plus the table name, and "sector,tab,collaborator".
void GPlantillasSeguridad::RellenarArbolPlantilla() {
  foundation::AppState& s = foundation::app();
  base::ErrorTrap trap;
  T1.Clear();
  QStringList otros;
  QHash<QString, int> niveles;  // table + collaborator (case folded) -> level
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM [StaticoGestores] WHERE [Gestor] <> ?"), db::dbOpenSnapshot, {GestorPlantilla});
    for (; !rs.EOF(); rs.MoveNext()) otros << textoDe(rs["Gestor"].Value());
  });
  trap.run([&] {
    db::Recordset rs = s.BaseDatos.OpenRecordset(
        QStringLiteral("SELECT * FROM [SegColaboradores] WHERE [Gestor] = ?"), db::dbOpenSnapshot, {GestorPlantilla});
    for (; !rs.EOF(); rs.MoveNext()) {
      // The zero character keeps the two names apart, so "AB" with "C" and "A" with "BC" give
      // different keys. Case folding lets rows match whatever their capitals; the lookup below
      // must build its key the same way.
      const QString k = (textoDe(rs["NbTabla"].Value()) + QChar(0) + textoDe(rs["Colaborador"].Value())).toCaseFolded();
      // With duplicate rows the first one read wins. An empty Permiso becomes level 0.
      if (!niveles.contains(k)) niveles.insert(k, int(base::Val(textoDe(rs["Permiso"].Value()))));
    }
  });
  const foundation::Perfil& p = s.Perfil;
  for (int sec = 0; sec < foundation::SectoresEnUso(p); ++sec) {
    const QString& defSector = p.DefSectores(sec);
    // Hidden sectors are skipped without renumbering: sec stays the profile's own index, which
    // goes into the node keys.
    if (foundation::LeerDato(defSector, 2) != QLatin1String("1")) continue;
    ui::Node nodoSector;
    // If the sector's node cannot be added, its tabs are skipped too, since they would have no
    // parent.
    if (!trap.run([&] {
          nodoSector = T1.Add(ui::Node(), ui::tvwLast, QStringLiteral("s%1").arg(sec),
                              foundation::LeerDato(defSector, 1), kIconoSector);
          nodoSector.setTag(defSector);
        }))
      continue;
    for (int t = 0; t < foundation::ApartadosDelSector(p, sec); ++t) {
      const QString& def = p.DefApartados(sec, t);
      if (foundation::LeerDato(def, 4) != QLatin1String("1")) continue;
      const QString tabla = foundation::LeerDato(def, 2);
      // Trapped per tab: a failure ends this tab's collaborators, and the loop goes on with the
      // next tab.
      trap.run([&] {
        ui::Node nodo = T1.Add(nodoSector, ui::tvwChild, QLatin1Char('p') + tabla, foundation::LeerDato(def, 1),
                               kIconoApartado);
        nodo.setTag(def);
        nodoSector.setExpanded(true);
        for (const QString& c : otros) {
          // A pair without a row counts as level 0, and so does a stored level outside 0 to 2,
          // which would otherwise select an icon that stands for no level.
          int nivel = niveles.value((tabla + QChar(0) + c).toCaseFolded(), 0);
          if (nivel < 0 || nivel > 2) nivel = 0;
          // The sector and tab numbers make the key unique when the same collaborator appears
          // under several tabs: X on tab 2 of sector 0 is "0,2,X". Starting with a digit, it
          // cannot be taken for an "s" or "p" key.
          T1.Add(nodo, ui::tvwChild, QStringLiteral("%1,%2,%3").arg(sec).arg(t).arg(c), c, iconoNivel(nivel));
        }
        nodo.setExpanded(true);
      });
    }
  }
}

// Chooses by the key's first letter: a tab shows its description, a sector its name, and both
// disable PC; only a collaborator's node enables it.
void GPlantillasSeguridad::T1_NodeClick(ui::Node node) {
  if (node.isNull()) return;
  const QString key = node.Key();
  if (key.startsWith(QLatin1Char('p'))) {
    QString descripcion;
    base::ErrorTrap trap;
    trap.run([&] {
      db::Recordset rs = foundation::app().BaseDatos.OpenRecordset(
          QStringLiteral("SELECT * FROM [InventarioTablas] WHERE [NombreTabla] = ?"), db::dbOpenSnapshot,
          {foundation::LeerDato(node.Tag(), 2)});
      // A table without a row leaves descripcion empty, which clears the previous tab's text from
      // the box.
      if (!rs.EOF()) descripcion = textoDe(rs["Descripcion"].Value());
    });
    InfoSegmento.setText(descripcion);
    NColaborador.setText(QString());
    PC.setEnabled(false);
  } else if (key.startsWith(QLatin1Char('s'))) {
    InfoSegmento.setText(node.Text());
    PC.setEnabled(false);
    NColaborador.setText(QString());
  } else {
    NColaborador.setText(node.Text());
    PC.setEnabled(true);
    const int nivel = nivelIcono(node.Image());
    if (nivel >= 0) {
      // Setting the list index can raise PC's Click; the flag makes PC_Click return at once
      // instead of writing back the level just shown.
      mostrando_ = true;
      PC.setListIndex(nivel);
      mostrando_ = false;
    }
  }
}

void GPlantillasSeguridad::PC_Click() {
  if (mostrando_) return;
  ui::Node node = T1.SelectedItem();
  if (node.isNull() || PC.ListIndex() < 0) return;
  ui::Node tab = node.Parent();
  // Only a collaborator's node has a tab as parent: a sector has none, and a tab's parent has an
  // "s" key.
  if (tab.isNull() || !tab.Key().startsWith(QLatin1Char('p'))) return;
  const int nivel = PC.ListIndex();
  // The table name is the tab's key without its "p", and the collaborator is the name T1_NodeClick
  // put in NColaborador. The level is stored before the icon changes, so an exception here leaves
  // the old icon in place.
  foundation::PermisosColaborador(4, GestorPlantilla, tab.Key().mid(1), NColaborador.Text(), quint8(nivel));
  node.setImage(iconoNivel(nivel));
}

void GPlantillasSeguridad::BRestablecer_Click() {
  const int r = ui::MsgBox(QStringLiteral("Se perderan todas los permisos de los colaboradores.Marque (Si), si quiere "
                                          "seguir, de lo contrario, pulse en (NO)."),
                           ui::vbYesNo);
  if (r != ui::vbYes) return;
  foundation::PermisosColaborador(2, GestorPlantilla, QString(), QString(), 0);
  // Rebuilt from the database rather than by resetting icons, so the tree shows what is really
  // stored. The selection is gone afterwards, hence PC goes back to 0 under the flag and is
  // disabled.
  RellenarArbolPlantilla();
  mostrando_ = true;
  PC.setListIndex(0);
  mostrando_ = false;
  PC.setEnabled(false);
  NColaborador.setText(QString());
}

// One control serves both as the selected collaborator's name and as a progress bar during a
// deployment.
void GPlantillasSeguridad::colaborador(const QString& texto, int porcentaje) {
  NColaborador.setText(texto);
  NColaborador.setValue(porcentaje);
}

void GPlantillasSeguridad::mensaje(const QString& texto) { ui::MsgBox(texto, ui::vbOKOnly); }

// Lets pending events run in the middle of a deployment; without it a click on BStop or the close
// box could not set Parar, which the run reads through parar().
void GPlantillasSeguridad::ceder() { ui::doEvents(); }

void GPlantillasSeguridad::BDesplegar_Click() {
  // Since events are handled during the run, this could be entered a second time; desplegando_
  // turns that call away.
  if (desplegando_ || !ComprobarDerecho(PuedeUsarHerramientasSeguridad())) return;
  desplegando_ = true;
  Bar.setValue(0);
  Bar.setText(QStringLiteral("Desplegando permisos para colaboradores..."));
  Bar.setVisible(true);
  BDesplegar.setEnabled(false);
  BRestablecer.setEnabled(false);
  PC.setLocked(true);
  T1.setEnabled(false);
  // The run overwrites both texts through info() and colaborador(), so they are kept here and put
  // back afterwards.
  const QString info = InfoSegmento.Text();
  const QString colaborador = NColaborador.Text();
  Parar = false;
  BDesplegar.setVisible(false);
  BStop.setVisible(true);

  // Runs to its end or to a stop before returning, with this window as its view. The closing
  // message appears only for a complete run with no stop requested.
  const ResultadoDespliegue r = DesplegarPermisos(GestorPlantilla, *this);
  if (r.completo && !Parar) ui::MsgBox(TextoFinDespliegue(r), ui::vbOKOnly);

  BDesplegar.setVisible(true);
  BStop.setVisible(false);
  NColaborador.setText(colaborador);
  Parar = false;
  InfoSegmento.setText(info);
  PC.setLocked(false);
  T1.setEnabled(true);
  NColaborador.setValue(0);
  BDesplegar.setEnabled(true);
  BRestablecer.setEnabled(true);
  Bar.setVisible(false);
  Bar.setText(QString());
  desplegando_ = false;
  // Carries out a close asked for during the run. It must follow the reset of desplegando_, or
  // Form_QueryUnload would cancel this Unload as well.
  if (cerrar_) Unload();
}

void GPlantillasSeguridad::Form_QueryUnload(int& Cancel, int) {
  if (!desplegando_) return;
  // Closing during a run stops it; the window closes once the run has
  // put everything back.
  Parar = true;
  cerrar_ = true;
  Cancel = 1;
}

}  // namespace security
