// The sector and tab designer; see narbol.h.
#include "designer/narbol.h"

#include "designer/aceptacion.h"

#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/mensaje.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "foundation/gestores.h"
#include "foundation/tablas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"
#include "platform/ui/dialogs.h"
#include "security/programa.h"
#include "security/seguridad.h"

#include <algorithm>
#include <functional>

namespace designer {

namespace {

using namespace foundation;

constexpr int kMensajeNombreCarpeta = 47;
// Sectors are numbered from 0, so the last slot is 9. Together with the limit on tabs (0 to 14)
// this keeps the numbers within the two digits used in the SecSeg field names.
constexpr int kMaxSectores = 10;
constexpr int kMaxApartados = 15;
constexpr int kLargoNombre = 30;  // of a sector or a tab
constexpr int kLargoCorto = 30;   // of a tab's descriptive name
// The signs refused as a sector's or tab's name is typed; of them a tab's
// name stored may hold neither of the two its storage reserves (a
// descriptor item takes no comma, a caption that names a table no quote),
// whatever way it came. Names stored before may hold the others.
constexpr const char* kTypedSigns = "'*,-/:<>?\\|";
// Shown when the window loads, and put back by the accept when the user leaves the box empty, so
// neither text is stored empty.
const char* const kDescCorta = "Descripción corta";
const char* const kIndique = "Indique Descripción...";

// One plain folder name: no separators, not "." or "..", none of the
// characters the message on template folders names, no control characters.
bool nombreDeCarpeta(const QString& nombre) {
  if (nombre.isEmpty() || nombre == QLatin1String(".") || nombre == QLatin1String("..")) return false;
  for (const QChar c : nombre)
    if (c.unicode() < 32 || QStringLiteral(".,;/\\?<>:*\"|'").contains(c)) return false;
  return true;
}

// The profile members an accept may change, to put back on a failure.
struct Copia {
  // A t below 0 means that only a sector is being changed; the tab's members are then neither read
  // nor restored. Build it before the first change to the profile, or it copies values already
  // changed.
  explicit Copia(const Perfil& p, int s, int t)
      : s(s), t(t), numSectores(p.NumSectores), sector(p.DefSectores(s)), apartado(t < 0 ? QString() : p.DefApartados(s, t)) {
    if (t >= 0) {
      // Column 0 is enough: a new tab writes that column alone, and a change to an existing tab
      // writes none.
      columna[0] = p.DefColumnas(s, t, 0);
      columna[1] = p.ParamColumnas(s, t, 0);
      columna[2] = p.NombreColumnas(s, t, 0);
      tipo = p.TipoColumnas(s, t, 0);
    }
  }
  // The number of sectors goes back too, which drops a sector that was added before the failure.
  void restaurar(Perfil& p) const {
    p.NumSectores = numSectores;
    p.DefSectores(s) = sector;
    if (t < 0) return;
    p.DefApartados(s, t) = apartado;
    p.DefColumnas(s, t, 0) = columna[0];
    p.ParamColumnas(s, t, 0) = columna[1];
    p.NombreColumnas(s, t, 0) = columna[2];
    p.TipoColumnas(s, t, 0) = tipo;
  }
  int s, t;
  quint8 numSectores;
  QString sector, apartado, columna[3];
  quint8 tipo = 0;
};

// A text field of SecSeg holding "?" in every row (made when missing).
void columnaSecSeg(const QString& campo) {
  db::Database& base = app().BaseDatos;
  db::TableDef secseg = base.TableDefs()[QStringLiteral("SecSeg")];
  if (!secseg.Fields().contains(campo)) secseg.Fields().Append(secseg.CreateField(campo, db::dbText));
  // Without a WHERE on purpose of the rule above: a field already there is reset as well, so no
  // value left in it carries over to a new sector or tab with the same number.
  base.Execute(QStringLiteral("UPDATE [SecSeg] SET %1 = '?'").arg(bracketed(campo)));
}

// 3 gives "03" and 12 gives "12".
QString dosDigitos(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

}  // namespace

NArbol::NArbol() : Form("NArbol") {
  setCaption(QString::fromUtf8("Propiedades de Pestaña"));
  setBorderStyle(ui::vbFixedDialog);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 5400, 4560);
  LNCampo.Move(120, 120, 5100, 255);
  TModificar.Move(120, 390, 5100, 315);
  // Names too long are refused whole, with their length (BAceptar_Click).
  TModificar.setMaxLength(foundation::kUncutBox);
  Bar1.Move(120, 765, 5100, 90);
  L1.Move(120, 915, 5100, 330);
  L3.setCaption(QStringLiteral("Nombre de Tabla :"));
  L3.Move(120, 1335, 1800, 255);
  T2.Move(1980, 1305, 3240, 315);
  // The user can read the table's name but not edit it; for an existing tab aceptarApartado takes
  // the name from this box.
  T2.setLocked(true);
  Label13.setCaption(QStringLiteral("Nombre Descriptivo:"));
  Label13.Move(120, 1725, 1800, 255);
  NombCorto.Move(1980, 1695, 3240, 315);
  NombCorto.setMaxLength(foundation::kUncutBox);
  Label12.setCaption(QString::fromUtf8("Descripción de esta tabla:"));
  Label12.Move(120, 2115, 5100, 255);
  DescCampo.Move(120, 2385, 5100, 1200);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BAceptar.Move(2760, 3690, 1200, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  BCancelar.Move(4020, 3690, 1200, 375);
  // These belong to tabs only. They start hidden, and CargaForm shows them when a tab is opened.
  for (ui::Control* c : std::initializer_list<ui::Control*>{&L3, &T2, &Label13, &NombCorto, &Label12, &DescCampo})
    c->setVisible(false);

  // Whether a sector or a tab is being edited is not known yet, so typing is filtered with the
  // wider set. The accept checks the whole name again by its kind, which also covers pasted text.
  TModificar.KeyPress = keyFilterWithReason(QString::fromLatin1(kTypedSigns));
  NombCorto.KeyPress = keyFilterWithReason(reservedSigns(NameKind::Tab));
  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
}

void NArbol::Form_Load() {
  NombCorto.setText(QString::fromUtf8(kDescCorta));
  DescCampo.setText(QString::fromUtf8(kIndique));
}

// Call it after the window has loaded and before it is shown. A SecOPestEs0 of 0 means a sector,
// any other value a tab. The accept relies on the flags set here, and an existing entry is the one
// that SectorActual and ApartadoActual point to.
void NArbol::CargaForm(int SecOPestEs0, bool UnoNuevo) {
  const AppState& s = app();
  EsApartado = quint8(SecOPestEs0 == 0 ? 0 : 1);
  L1.Clear();
  base::ErrorTrap trap;
  if (EsApartado == 0) {
    L1.AddItem(QStringLiteral("Sector Visible"));
    LNCampo.setCaption(QStringLiteral("Nombre Sector"));
    EsSectorNuevo = UnoNuevo;
    if (UnoNuevo) {
      setCaption(QStringLiteral("Nuevo Sector"));
      L1.setSelected(0, true);
    } else {
      const SectorPerfil sec{s.Perfil, s.SectorActual};
      TModificar.setText(sec.nombre());
      // Only "0" counts as hidden; any other content of the item, even none, shows as visible.
      L1.setSelected(0, dato(sec.descriptor(), item_sector::Visible) != QLatin1String("0"));
    }
    return;
  }
  L1.AddItem(QStringLiteral("Apartado Visible"));
  LNCampo.setCaption(QStringLiteral("Nombre Apartado"));
  for (ui::Control* c : std::initializer_list<ui::Control*>{&L3, &T2, &Label13, &NombCorto, &Label12, &DescCampo})
    c->setVisible(true);
  EsApartadoNuevo = UnoNuevo;
  if (UnoNuevo) {
    setCaption(QStringLiteral("Nuevo Apartado"));
    L1.setSelected(0, true);
    return;
  }
  const ApartadoPerfil tab{s.Perfil, s.SectorActual, s.ApartadoActual};
  // Trapped so that a failed read doesn't stop the rest of the form from being filled. Without a
  // row in InventarioTablas the default texts from Form_Load remain.
  trap.run([&] {
    db::Recordset rs = app().BaseDatos.OpenRecordset(
        "SELECT * FROM InventarioTablas WHERE NombreTabla = ?", db::dbOpenSnapshot, {tab.tabla()});
    if (rs.EOF()) return;
    // Kept so that the accept can tell a short name left as it was from one the user typed.
    CortoCargado = rs["NombreDescriptivo"].Value().text();
    NombCorto.setText(CortoCargado);
    DescCampo.setText(rs["Descripcion"].Value().text());
  });
  T2.setText(tab.tabla());
  L1.setSelected(0, dato(tab.descriptor(), item_apartado::Visible) != QLatin1String("0"));
  TModificar.setText(tab.nombre());
}

void NArbol::BAceptar_Click() {
  // All checks up to the button's disabling come before any change, and each refusal returns with
  // the dialog open and the user's texts in place.
  if (!puedeDisenar()) {
    avisar(QStringLiteral("Solo se pueden cambiar sectores y apartados en modo personalizar, como administrador."));
    return;
  }
  const QString nombre = TModificar.Text();
  if (nombre.trimmed().isEmpty()) {
    ui::MsgBox(QStringLiteral("El campo nombre no puede estar vacio."));
    return;
  }
  // A sector's name also names its templates folder, whose rule (message
  // 47) covers the signs.
  if (!nombreAdmitido(nombre.trimmed(), kLargoNombre,
                      reservedSigns(EsApartado == 0 ? NameKind::Sector : NameKind::Tab)))
    return;
  // The short name too, checked whole rather than cleaned without a word.
  // Its limit is on what the user types there: a longer one stored before
  // and left as it was is kept.
  const int largoCorto = NombCorto.Text() == CortoCargado ? std::max(kLargoCorto, int(CortoCargado.size())) : kLargoCorto;
  // A stored short name of 42 characters passes while it is unchanged, because the limit is then
  // 42; once edited it must fit in 30. Sectors skip this check, as they have no short name.
  if (EsApartado != 0 &&
      !nombreAdmitido(NombCorto.Text(), largoCorto, reservedSigns(NameKind::Tab), QStringLiteral("El nombre descriptivo")))
    return;
  if (NombCorto.Text().isEmpty()) NombCorto.setText(QString::fromUtf8(kDescCorta));
  if (DescCampo.Text().isEmpty()) DescCampo.setText(QString::fromUtf8(kIndique));
  // Keeps a second click from starting another accept while this one is at work.
  BAceptar.setEnabled(false);
  // Cleared first, so that the flag read after the accept speaks of this accept and not of an
  // earlier one.
  app().PerfilEnConflicto = false;
  const bool hecho = EsApartado == 0 ? aceptarSector(nombre) : aceptarApartado(nombre);
  Bar1.setValue(0);
  BAceptar.setEnabled(true);
  // After another workstation's colliding change the dialog's copies are
  // older than the profile: it closes rather than store them again.
  if (!hecho && !app().PerfilEnConflicto) return;
  if (AppState& s = app(); s.VPrincipal) s.VPrincipal->VerApartados();
  Unload();
}

// Checks first, then the folder, then the transaction. The folder is outside the database and no
// rollback reaches it, so a failed save has to move it back by hand. Returning false reports that
// nothing was stored.
bool NArbol::aceptarSector(const QString& escrito) {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const QString nombre = escrito.trimmed();
  if (EsSectorNuevo && p.NumSectores >= kMaxSectores) {
    ui::MsgBox(QStringLiteral("No es posible crear mas Secciones"));
    return false;
  }
  // A new sector takes the first slot after the used ones: with three sectors in slots 0 to 2 it
  // gets slot 3.
  const int slot = EsSectorNuevo ? p.NumSectores : s.SectorActual;
  const QString anterior = EsSectorNuevo ? QString() : SectorPerfil{p, slot}.nombre();
  // Names that differ only in case count as equal, as they do for Windows folders. The sector's
  // own slot is left out, so "Ventas" can become "VENTAS".
  for (int i = 0; i < p.NumSectores && i < kSectorSlots; ++i)
    if (i != slot && SectorPerfil{p, i}.nombre().compare(nombre, Qt::CaseInsensitive) == 0) {
      ui::MsgBox(QStringLiteral("Ya existe este nombre de Sector"));
      return false;
    }
  const bool cambia = EsSectorNuevo || nombre != anterior;
  const QString raiz = s.CarpetaPlantillas;
  // Checked only for a new or changed name, so a sector whose older name breaks the folder rule
  // can still have its visibility changed. A plain file with the new name would stand in the
  // folder's way.
  if (cambia && (!nombreDeCarpeta(nombre) || files::fileExists(raiz + QLatin1Char('\\') + nombre))) {
    Mensaje(kMensajeNombreCarpeta);
    return false;
  }
  // The templates folder follows the name; a failed rename keeps the old name.
  bool carpetaMovida = false;
  const QString viejaCarpeta = raiz + QLatin1Char('\\') + anterior, nuevaCarpeta = raiz + QLatin1Char('\\') + nombre;
  // The old name must pass the folder rule too: one such as ".." would lead to some place other
  // than the sector's own folder. If there is no folder, there is nothing to rename.
  if (!EsSectorNuevo && cambia && nombreDeCarpeta(anterior) && files::folderExists(viejaCarpeta)) {
    try {
      files::renameFile(viejaCarpeta, nuevaCarpeta);
      carpetaMovida = true;
    } catch (const base::RuntimeError& e) {
      avisar(QStringLiteral("No es posible cambiar el nombre de la carpeta de plantillas: ") + descripcionDe(e));
      return false;
    }
  }
  Bar1.setValue(10);

  const Copia copia(p, slot, -1);
  try {
    enTransaccion([&] {
      // A new sector begins with a ready descriptor, so the two changes below serve new and
      // existing sectors alike.
      QString d = EsSectorNuevo ? QStringLiteral(",0,1,") + nombre : p.DefSectores(slot);
      d = CambiarDato(d, item_sector::Nombre, nombre);
      d = CambiarDato(d, item_sector::Visible, L1.Selected(0) ? QStringLiteral("1") : QStringLiteral("0"));
      p.DefSectores(slot) = d;
      if (EsSectorNuevo) {
        // The fourth sector has slot 3, so its field is SGD03 and NumSectores becomes 4.
        columnaSecSeg(QStringLiteral("SGD") + dosDigitos(slot));
        p.NumSectores = quint8(slot + 1);
      }
    });
  } catch (const base::RuntimeError& e) {
    // The copies go back before recargarTrasChoque. In the other order these older values would
    // overwrite whatever that call puts in the profile.
    copia.restaurar(p);
    recargarTrasChoque();
    if (carpetaMovida) {
      // Trapped so that a folder that cannot be moved back doesn't hide the message about the
      // failure that caused it.
      base::ErrorTrap trap;
      trap.run([&] { files::renameFile(nuevaCarpeta, viejaCarpeta); });
    }
    avisar(QStringLiteral("No se ha podido guardar el sector: ") + descripcionDe(e));
    return false;
  }
  return true;
}

bool NArbol::aceptarApartado(const QString& escrito) {
  AppState& s = app();
  Perfil& p = s.Perfil;
  const int sector = s.SectorActual;
  const QString nombre = limpio(escrito);
  // Tabs are numbered from 0, so the count of the existing ones is the new one's number.
  const int t = EsApartadoNuevo ? SectorPerfil{p, sector}.apartados() : s.ApartadoActual;
  if (EsApartadoNuevo && t >= kMaxApartados) {
    ui::MsgBox(QStringLiteral("No es posible crear mas apartados"));
    return false;
  }
  QString tabla = T2.Text();
  if (EsApartadoNuevo) {
    QString vacia, campo = nombre, nada;
    // A new tab's table is named after the tab. An existing tab keeps its table when it is
    // renamed, since the name is then only its caption and the stored rows stay where they are.
    tabla = NombreCampoValido(vacia, campo, nada);
    if (tabla.isEmpty()) {
      avisar(QStringLiteral("No es posible dar nombre a la tabla de este apartado."));
      return false;
    }
  }
  const QString descripcion = limpio(DescCampo.Text()), corto = limpio(NombCorto.Text());
  Bar1.setValue(20);

  // Taken before the transaction, whose rollback concerns the database; the profile's members in
  // memory are put back from here.
  const Copia copia(p, sector, t);
  try {
    enTransaccion([&] {
      if (EsApartadoNuevo) {
        QString inicial = QStringLiteral("01/01/2200");
        // CrearTablaCampo reports failure by returning false. Raising an error turns that into a
        // rollback, so no tab is left in the profile without its table.
        if (!CrearTablaCampo(true, tabla, QStringLiteral("Fecha"), false, inicial, QStringLiteral("4"), descripcion,
                             corto, QString(), tipo_columna::Fecha))
          base::raise(3010, base::tableText(3757).arg(tabla));
        Bar1.setValue(40);
        // With two tabs, 0 and 1, the new one has t = 2 and the sector's Apartados item becomes 3.
        p.DefSectores(sector) = CambiarDato(p.DefSectores(sector), item_sector::Apartados, dato(t + 1));
        p.DefApartados(sector, t) = QStringLiteral(",1,1,") + tabla + QLatin1Char(',') + nombre;
        // These four members describe the same first column, the Fecha field created above with
        // the table, and must stay in step with it and with each other.
        p.DefColumnas(sector, t, 0) = QStringLiteral("1,0,1000");
        p.TipoColumnas(sector, t, 0) = tipo_columna::Fecha;
        p.ParamColumnas(sector, t, 0) = QStringLiteral("0,0,1,,0,+0");
        p.NombreColumnas(sector, t, 0) = QStringLiteral("Fecha,Date");
        Bar1.setValue(60);
        // For sector 1 and tab 2 the fields are SPG0102 and SPP0102, the sector's number first.
        columnaSecSeg(QStringLiteral("SPG") + dosDigitos(sector) + dosDigitos(t));
        columnaSecSeg(QStringLiteral("SPP") + dosDigitos(sector) + dosDigitos(t));
      } else {
        // The table's name is only the key here. If InventarioTablas has no row for it, the update
        // changes nothing and raises no error.
        s.BaseDatos.Execute(
            "UPDATE InventarioTablas SET Descripcion = ?, NombreDescriptivo = ?, Tipo = '4' WHERE NombreTabla = ?",
            {descripcion, corto, tabla});
      }
      Bar1.setValue(80);
      QString d = p.DefApartados(sector, t);
      d = CambiarDato(d, item_apartado::Nombre, nombre);
      d = CambiarDato(d, item_apartado::Tabla, tabla);
      d = CambiarDato(d, item_apartado::Visible, L1.Selected(0) ? QStringLiteral("1") : QStringLiteral("0"));
      // The descriptor is built in a local copy and stored in one step, so an error in one of the
      // changes above leaves no half-changed text in the profile.
      p.DefApartados(sector, t) = d;
    });
  } catch (const base::RuntimeError& e) {
    copia.restaurar(p);
    recargarTrasChoque();
    avisar(QStringLiteral("No se ha podido guardar el apartado: ") + descripcionDe(e));
    return false;
  }
  T2.setText(tabla);

  // Where rights are in force every administrator sees the new tab.
  if (EsApartadoNuevo && s.NivelSeguridad().trimmed() == QLatin1String("3")) {
    base::ErrorTrap trap;
    security::ContextoSeguridad ctx = security::ContextoPrograma();
    for (const QString& gestor : security::ListaGestores()) {
      // One trap run for each manager, so an error with one of them doesn't keep the rest from
      // getting the right.
      trap.run([&] {
        // GestorEditado is shared state, which the call with 3 must fill before it is read and the
        // call with 5 takes after the change. An answer other than 0 skips the manager, since the
        // record may then be another's.
        if (security::AccesoSeguridad(ctx, 3, gestor) != 0 || s.GestorEditado.PermAdmin != 1) return;
        s.GestorEditado.access(sector, t) = 1;
        security::AccesoSeguridad(ctx, 5, gestor);
        // The manager at work has a copy of their own in GestorActual. Without this refresh that
        // copy would lack the right to the new tab.
        if (s.GestorEditado.Nombre.value.trimmed() == s.GestorActual.Nombre.value.trimmed())
          s.GestorActual = s.GestorEditado;
      });
    }
  }
  return true;
}

void MostrarNArbol(int SecOPestEs0, bool UnoNuevo) {
  NArbol ventana;
  // Loading comes first because Form_Load writes the default texts; run after CargaForm, it would
  // overwrite the ones read for an existing tab.
  ventana.Load();
  ventana.CargaForm(SecOPestEs0, UnoNuevo);
  ventana.Show(ui::vbModal);
}

}  // namespace designer
