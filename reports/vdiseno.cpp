// The report designer VDiseno: a definition's name, managers and field lists.
#include "reports/vdiseno.h"

#include "foundation/names.h"
#include "foundation/perfil.h"
#include "foundation/secseg.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/ui/dialogs.h"
#include "reports/catalogo.h"
#include "reports/consulta.h"
#include "reports/definiciones.h"
#include "reports/estado.h"
#include "reports/perfilinformes.h"

namespace reports {

namespace {

constexpr int kGris = ui::RGB(64, 64, 64);
constexpr int kAzul = ui::RGB(0, 0, 255);
constexpr int kMarino = ui::RGB(0, 0, 128);
constexpr int kFilasLista = 100;

// Pads with leading zeros to a fixed width, so cifras(3, 2) gives "03" and cifras(7, 3) gives
// "007". Tree keys are built from these pieces, and a parent's key has to be spelled the same way
// when its children are added.
QString cifras(int n, int ancho) { return QStringLiteral("%1").arg(n, ancho, 10, QLatin1Char('0')); }
int numero(const QString& texto) { return int(base::Val(texto)); }

void encabezado(ui::Label& l, int left, int top, int width, const QString& texto) {
  l.Move(left, top, width, 240);
  l.setCaption(texto);
  l.setBackStyle(0);
  l.setFontBold(true);
}

// Chooses the slot array by the grid's name: "DCampos" maps to the filters, any other grid to the
// result fields. The array is returned by reference, so writing through it changes the current
// definition at once.
std::array<QString, kRanuras>& ranuras(ui::Grid& lista) {
  return lista.Name() == QLatin1String("DCampos") ? estado().InformeActual.Filtros : estado().InformeActual.Campos;
}

// The first table or field of the definition's slots that the database
// does not have, as "table.field"; "" when every one is there.
QString NombreDesconocido(const RegInforme& r, const Esquema& esquema) {
  // Filters are checked before result fields, so when both lists hold an unknown name the one
  // reported is from the filters.
  for (const auto* lista : {&r.Filtros, &r.Campos})
    for (const QString& d : *lista) {
      if (libre(d)) continue;
      const Descriptor x = Descriptor::de(d);
      const QString t = esquema.tabla(x.tabla);
      // A name containing ']' is reported as unknown whatever the schema says about it, for tables
      // and fields alike.
      if (t.isEmpty() || esquema.campo(t, x.campo).isEmpty() || x.tabla.contains(QLatin1Char(']')) ||
          x.campo.contains(QLatin1Char(']')))
        return x.tabla + QLatin1Char('.') + x.campo;
    }
  return QString();
}

}  // namespace

// Lays out the controls and connects the handlers; no data is read here. Form_Load later fills the
// tree, the managers and the grid columns, and LeerEscInforme(false) can then show an existing
// definition. Field entries travel from the tree through LDrag's tag to Soltar and AgregarCampo,
// and BAceptar_Click stores the result.
VDiseno::VDiseno() : Form(QStringLiteral("VDiseno")) {
  setCaption(QString::fromUtf8("Diseñar Informes"));
  setBackColor(ui::vbWhite);
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setFont(ui::Font{QStringLiteral("Verdana"), 8.25});
  setWidth(12360);
  setHeight(8160);

  encabezado(LListado, 120, 120, 3600, QStringLiteral(" Listado de tablas y campos"));
  T1.Move(120, 360, 3600, 7680);
  encabezado(LNombre, 3840, 120, 4560, QStringLiteral("Nombre del Informe:"));
  TNombre.Move(3840, 360, 4560, 315);
  TNombre.setMaxLength(foundation::kUncutBox);  // a name too long is refused whole (BAceptar_Click)
  TNombre.setFont(ui::Font{QStringLiteral("Tahoma"), 8.25, true});
  encabezado(LDescripcion, 3840, 780, 4560, QString::fromUtf8("Descripción del Informe"));
  RDescripcion.Move(3840, 1020, 4560, 1080);
  encabezado(LAutor, 3840, 2220, 600, QStringLiteral("Autor:"));
  InfoAutor.Move(4500, 2220, 3900, 240);
  InfoAutor.setCaption(QStringLiteral("Sin identificar"));
  InfoAutor.setBackStyle(0);
  encabezado(LFiltros, 3840, 2580, 4560, QStringLiteral(" Filtarar por estos campos"));
  DCampos.Move(3840, 2820, 4560, 2400);
  BBorrar1.Move(8460, 2820, 375, 375);
  encabezado(LMostrar, 3840, 5400, 4560, QStringLiteral(" Mostrar estos campos"));
  VCampos.Move(3840, 5640, 4560, 2400);
  BBorrar2.Move(8460, 5640, 375, 375);
  // Both delete buttons start disabled, as no row is selected yet. The list handlers enable them
  // when their own list has a selected row.
  for (ui::CommandButton* b : {&BBorrar1, &BBorrar2}) {
    b->setCaption(QStringLiteral("X"));
    b->setToolTipText(QString::fromUtf8("Borrar Campo selecciónado"));
    b->setEnabled(false);
  }
  encabezado(LGestores, 8940, 120, 2880, QStringLiteral(" Pueden usar el informe"));
  Check1.Move(11880, 120, 300, 240);
  Check1.setToolTipText(QString::fromUtf8("Todos (quitar/añadir)"));
  L1.Move(8940, 360, 3240, 3000);
  encabezado(LInfo, 8940, 3480, 3240, QString::fromUtf8("Información de tabla"));
  RInfo.Move(8940, 3720, 3240, 3600);
  RInfo.setLocked(true);
  BAceptar.Move(8940, 7560, 1500, 375);
  BAceptar.setCaption(QStringLiteral("Aceptar"));
  BCancelar.Move(10680, 7560, 1500, 375);
  BCancelar.setCaption(QStringLiteral("Cancelar"));
  LDrag.setCaption(QStringLiteral("Mover"));
  // This label stays hidden and serves as a carrier: T1_MouseDown puts the pressed node's tag on
  // it and Soltar reads it back.
  LDrag.setVisible(false);
  LDrag2.setCaption(QStringLiteral("Mover2"));
  LDrag2.setVisible(false);

  BAceptar.Click = [this] { BAceptar_Click(); };
  BCancelar.Click = [this] { BCancelar_Click(); };
  Check1.Click = [this] { Check1_Click(); };
  T1.NodeClick = [this](ui::Node n) { T1_NodeClick(n); };
  T1.MouseDown = [this](int b, int s, float x, float y) { T1_MouseDown(b, s, x, y); };
  T1.MouseUp = [this](int b, int s, float x, float y) { T1_MouseUp(b, s, x, y); };
  // The two grids share their handlers and pass themselves as the argument. Button and shift are
  // dropped, so any mouse button can start a row move.
  DCampos.MouseDown = [this](int, int, float x, float y) { Lista_MouseDown(DCampos, x, y); };
  DCampos.MouseUp = [this](int, int, float x, float y) { Lista_MouseUp(DCampos, x, y); };
  VCampos.MouseDown = [this](int, int, float x, float y) { Lista_MouseDown(VCampos, x, y); };
  VCampos.MouseUp = [this](int, int, float x, float y) { Lista_MouseUp(VCampos, x, y); };
  BBorrar1.Click = [this] { Borrar(DCampos); };
  BBorrar2.Click = [this] { Borrar(VCampos); };
}

// Has to run before LeerEscInforme(false): that call ticks managers already listed in L1, and it
// adds rows whose descriptor goes into the column ColLWite created here.
void VDiseno::Form_Load() {
  const EstadoInformes& e = estado();
  ListarCampos();
  ListarGestores();
  filaPulsada_ = 0;
  for (ui::Grid* lista : {&DCampos, &VCampos}) {
    lista->AddColumn(QStringLiteral("Tabla"), QStringLiteral("Tabla"), ui::ecgHdrTextALignLeft, -1, 150);
    lista->AddColumn(QStringLiteral("Campo"), QStringLiteral("Campo"), ui::ecgHdrTextALignLeft, -1, 150);
    // The third column carries the row's descriptor, "type,table,field,origin". Duplicate checks,
    // deletion and saving go by this text, not by the two captions the user reads.
    lista->AddColumn(QStringLiteral("ColLWite"), QStringLiteral("ColLWite"), ui::ecgHdrTextALignLeft, -1, 1, false, true);
  }
  // The definition's own author comes first, then the current manager, then a fixed text.
  // LeerEscInforme(true) stores whatever caption is shown here as the author.
  InfoAutor.setCaption(!e.InformeActual.Autor.isEmpty() ? e.InformeActual.Autor
                       : !e.Gestor_Actual.isEmpty()     ? e.Gestor_Actual
                                                        : QStringLiteral("Sin identificar"));
  if (e.Nivel_Seguridad == 0) L1.setToolTipText(QStringLiteral("Solo tiene efecto con la seguridad activada"));
}

void VDiseno::ListarGestores() {
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = estado().BaseInformes.OpenRecordset(
        QStringLiteral("SELECT Gestor FROM STATICOGESTORES order by Gestor ASC;"), db::dbOpenDynaset);
    while (!rs.EOF()) {
      L1.AddItem(base::Nz(rs[QStringLiteral("Gestor")].Value()).toString());
      rs.MoveNext();
    }
  });
}

void VDiseno::Check1_Click() {
  // Every manager takes the state of the check box, so ticks set one by one before the click are
  // overwritten.
  for (int i = 0; i < L1.ListCount(); ++i) L1.setSelected(i, Check1.Value() == ui::vbChecked);
}

// Builds the tree from the profile, parents before children, because a child is added by its
// parent's key. Groups (SEG) hold fields (SCL); sectors (SEC) hold tabs (APT), which hold columns
// (COL). Keys use padded numbers and tags plain ones: sector 2, tab 1, column 14 has key
// "COL020114" and tag "COL,2,1,14". The tag's numbers are what the handlers use to find the entry
// in the profile again.
void VDiseno::ListarCampos() {
  const foundation::Perfil& p = *estado().Perfil;
  base::ErrorTrap trap;
  T1.Clear();
  for (int g = 0; g < foundation::kGroupSlots; ++g) {
    const QString& d = p.DefSegmentos(g);
    if (libre(d)) continue;
    trap.run([&] {
      // The key is made from the group number in item 4, not from the slot g, since fields name
      // their group by that number in their item 3. A group numbered 6 gets "SEG06" whichever slot
      // it sits in.
      ui::Node n = T1.Add(QStringLiteral("SEG") + cifras(numero(item(d, 4)), 2), item(d, 5));
      n.setTag(QStringLiteral("SEG,%1").arg(g));
      n.setBold(true);
      n.setForeColor(kGris);
    });
  }
  for (int i = 0; i < foundation::kFieldSlots; ++i) {
    const QString& d = p.DefCampos(i);
    // Besides free slots, fields of type 31 are left out of the tree, so they cannot be dragged
    // into a list.
    if (libre(d) || item(d, 9) == QLatin1String("31")) continue;
    trap.run([&] {
      ui::Node n = T1.Add(QStringLiteral("SEG") + cifras(numero(item(d, 3)), 2), ui::tvwChild,
                          QStringLiteral("SCL") + cifras(i, 3), item(d, 12));
      n.setTag(QStringLiteral("SCL,%1").arg(i));
      n.setForeColor(kAzul);
    });
  }
  const int sectores = foundation::SectoresEnUso(p);
  for (int s = 0; s < sectores; ++s) {
    const QString& sector = p.DefSectores(s);
    // A sector without "1" in item 2 is skipped whole: no manager entry, no sector node and none
    // of its tabs. RellenarDesdeRegfich does not apply this test, so stored fields of such a
    // sector still get their captions.
    if (item(sector, 2) != QLatin1String("1")) continue;
    const QString ss = cifras(s, 2);
    trap.run([&] {
      // Beside the managers' group, or on its own when the profile has none.
      const QString clave = QStringLiteral("GES") + ss, texto = QStringLiteral("Gestor de ") + item(sector, 1);
      ui::Node n = T1.find(QStringLiteral("SEG06")) ? T1.Add(QStringLiteral("SEG06"), ui::tvwChild, clave, texto)
                                                    : T1.Add(clave, texto);
      n.setTag(QStringLiteral("GES,%1").arg(s));
      n.setForeColor(kMarino);
    });
    trap.run([&] {
      ui::Node n = T1.Add(QStringLiteral("SEC") + ss, item(sector, 1));
      n.setTag(QStringLiteral("SEC,%1").arg(s));
      n.setBold(true);
      n.setForeColor(kGris);
    });
    const int tabs = foundation::ApartadosDelSector(p, s);
    for (int t = 0; t < tabs; ++t) {
      const QString& apartado = p.DefApartados(s, t);
      if (item(apartado, 4) != QLatin1String("1")) continue;
      const QString tt = cifras(t, 2);
      trap.run([&] {
        T1.Add(QStringLiteral("SEC") + ss, ui::tvwChild, QStringLiteral("APT") + ss + tt, item(apartado, 1))
            .setTag(QStringLiteral("APT,%1,%2").arg(s).arg(t));
      });
      // The column count comes from profile text, so it is clamped to 0..kColumnSlots to keep c
      // within the slots whatever the text says.
      const int columnas = qBound(0, numero(item(apartado, 3)), foundation::kColumnSlots);
      for (int c = 0; c < columnas; ++c) {
        const QString& par = p.ParamColumnas(s, t, c);
        // A column is shown when item 3 of its definition is "1". Failing that, a type 30 column
        // is still shown if its parameters have "0" in item 7, "1" in item 8 and an item 3 whose
        // last two characters are a number above zero; an ending of "05" passes and "00" does not.
        const bool visible = item(p.DefColumnas(s, t, c), 3) == QLatin1String("1") ||
                             (p.TipoColumnas(s, t, c) == 30 && item(par, 7) == QLatin1String("0") &&
                              numero(item(par, 3).right(2)) > 0 && item(par, 8) == QLatin1String("1"));
        if (!visible) continue;
        trap.run([&] {
          ui::Node n = T1.Add(QStringLiteral("APT") + ss + tt, ui::tvwChild, QStringLiteral("COL") + ss + tt + cifras(c, 2),
                              item(p.NombreColumnas(s, t, c), 1));
          n.setTag(QStringLiteral("COL,%1,%2,%3").arg(s).arg(t).arg(c));
          n.setForeColor(kAzul);
        });
      }
    }
  }
}

// Shows the descriptive name and description of the table behind a tab or a group. The box is
// emptied first, so clicking another kind of node, or a table that InventarioTablas does not list,
// leaves it blank.
void VDiseno::T1_NodeClick(const ui::Node& node) {
  const EstadoInformes& e = estado();
  const foundation::Perfil& p = *e.Perfil;
  RInfo.setText(QString());
  const QStringList partes = node.Tag().split(QLatin1Char(','));
  QString tabla;
  if (node.Key().startsWith(QLatin1String("APT")) && partes.size() == 3) {
    tabla = item(p.DefApartados(numero(partes[1]), numero(partes[2])), 2);
  } else if (node.Key().startsWith(QLatin1String("SEG")) && partes.size() == 2) {
    for (const QString& d : p.DefCampos.flat)
      if (!libre(d) && numero(item(d, 3)) == numero(partes[1]) && !item(d, 3).isEmpty()) tabla = item(d, 11);
  } else {
    return;
  }
  base::ErrorTrap trap;
  trap.run([&] {
    db::Recordset rs = estado().BaseInformes.OpenRecordset(
        QStringLiteral("SELECT NombreDescriptivo, Descripcion FROM InventarioTablas WHERE NombreTabla = ?"),
        db::dbOpenSnapshot, {tabla});
    // This return leaves the lambda only, with the box already cleared above.
    if (rs.EOF()) return;
    const QString nombre = base::Nz(rs.Fields(0).Value()).toString();
    RInfo.setText(nombre + QLatin1Char('\r') + base::Nz(rs.Fields(1).Value()).toString());
    // The name is put in bold by selecting its characters at the start of the text; the selection
    // is then collapsed so that nothing stays highlighted.
    RInfo.setSelStart(0);
    RInfo.setSelLength(int(nombre.size()));
    RInfo.setSelBold(true);
    RInfo.setSelLength(0);
  });
}

void VDiseno::T1_MouseDown(int, int, float X, float Y) {
  // Reset before the hit test, so that a press on empty space or on a node that cannot be dragged
  // does not leave an earlier drag pending for T1_MouseUp.
  arrastrando_ = false;
  const ui::Node n = T1.HitTest(X, Y);
  if (!n) return;
  T1.setSelectedItem(n);
  // The first three characters of the tag give the kind of node. Columns, fields and sector
  // managers can be dragged; groups, sectors and tabs are containers and can just be selected.
  const QString clase = n.Tag().left(3);
  if (clase == QLatin1String("COL") || clase == QLatin1String("SCL") || clase == QLatin1String("GES")) {
    LDrag.setTag(n.Tag());
    arrastrando_ = true;
  }
}

void VDiseno::T1_MouseUp(int, int, float X, float Y) {
  if (!arrastrando_) return;
  arrastrando_ = false;
  // The release lands where the pointer is, whatever control lies there.
  const float x = float(T1.Left()) + X, y = float(T1.Top()) + Y;
  // X and Y are relative to the tree, and adding its position gives form coordinates that can be
  // compared with the grids. With the tree at (120, 360), a release at (4000, 3000) becomes (4120,
  // 3360), which lies inside DCampos (3840 to 8400 across, 2820 to 5220 down). A release outside
  // both grids adds nothing.
  for (ui::Grid* lista : {&DCampos, &VCampos})
    if (x >= lista->Left() && x < lista->Left() + lista->Width() && y >= lista->Top() && y < lista->Top() + lista->Height())
      Soltar(*lista);
}

void VDiseno::Soltar(ui::Grid& lista) {
  filaPulsada_ = 0;
  const QString tag = LDrag.Tag();
  if (&lista == &DCampos) {
    // A sector manager can be a result field but not a filter, so the drop is refused before
    // AgregarCampo sees it.
    if (tag.startsWith(QLatin1String("GES"))) {
      ui::MsgBox(QStringLiteral("Este campos solo se puede insertar en la columna de -Mostrar estos campos-"));
      return;
    }
    AgregarCampo(tag, DCampos);
    BBorrar1.setEnabled(DCampos.SelectedRow() > 0);
  } else {
    AgregarCampo(tag, VCampos);
    BBorrar2.setEnabled(false);
  }
}

// Turns a tree tag into a descriptor and two captions, adds the row and also stores the descriptor
// in the current definition, without waiting for the accept. A tag with an unexpected kind or
// number of parts is ignored.
void VDiseno::AgregarCampo(const QString& tag, ui::Grid& lista) {
  const foundation::Perfil& p = *estado().Perfil;
  const bool filtro = &lista == &DCampos;
  const QStringList n = tag.split(QLatin1Char(','));
  const QString clase = tag.left(3);
  QString tipo, tabla, campo, origen, textoTabla, textoCampo;
  if (clase == QLatin1String("COL") && n.size() == 4) {
    const int s = numero(n[1]), t = numero(n[2]), c = numero(n[3]);
    const QString& par = p.ParamColumnas(s, t, c);
    const int codigo = p.TipoColumnas(s, t, c);
    // Profile type 30 is split in two here: it stays "30" when item 7 of the parameters is "0" and
    // becomes "32" otherwise. Other codes pass unchanged.
    tipo = codigo == 30 ? (item(par, 7) == QLatin1String("0") ? QStringLiteral("30") : QStringLiteral("32")) : QString::number(codigo);
    tabla = item(p.DefApartados(s, t), 2);
    campo = item(p.NombreColumnas(s, t, c), 2);
    // The origin is filled for filters alone. The same column dropped in the result list has an
    // empty fourth part, so its descriptor ends in a comma.
    if (filtro && codigo == 30) origen = item(par, 3);
    textoTabla = item(p.DefApartados(s, t), 1);
    textoCampo = item(p.NombreColumnas(s, t, c), 1);
  } else if (clase == QLatin1String("SCL") && n.size() == 2) {
    const QString& d = p.DefCampos(numero(n[1]));
    tipo = QString::number(numero(item(d, 9)));
    tabla = item(d, 11);
    campo = item(d, 10);
    if (filtro && tipo == QLatin1String("32")) origen = item(d, 8);
    textoTabla = item(d, 3);
    // The caption starts as the group's number and is replaced by the group's name if a group with
    // that number exists; otherwise the number stays visible.
    for (const QString& g : p.DefSegmentos.flat)
      if (!libre(g) && item(g, 4) == item(d, 3)) {
        textoTabla = item(g, 5);
        break;
      }
    textoCampo = item(d, 12);
  } else if (clase == QLatin1String("GES") && n.size() == 2) {
    // Managers live in the table secseg, with a column for each sector given by ColumnaSGD.
    // RellenarDesdeRegfich recovers the sector from the last two characters of that column name,
    // so the two must agree.
    const int s = numero(n[1]);
    tipo = QStringLiteral("GES");
    tabla = QStringLiteral("secseg");
    campo = foundation::ColumnaSGD(s);
    textoTabla = QStringLiteral("Gestor de ");
    textoCampo = item(p.DefSectores(s), 1);
  } else {
    return;
  }
  const QString descriptor = tipo + QLatin1Char(',') + tabla + QLatin1Char(',') + campo + QLatin1Char(',') + origen;
  const int col = lista.ColumnIndex(QStringLiteral("ColLWite"));
  // Grid rows count from 1. Whole descriptors are compared within this list alone, so a field may
  // be both a filter and a result field.
  for (int r = 1; r <= lista.Rows(); ++r)
    if (lista.CellText(r, col) == descriptor) {
      ui::MsgBox(QStringLiteral("Ya esta en la lista."));
      return;
    }
  // A list keeps what the definition's slots 1 to 100 can store.
  if (lista.Rows() >= kFilasLista || descriptor.size() > 255) {
    ui::MsgBox(QString::fromUtf8("La lista no admite más campos."));
    return;
  }
  const int r = lista.AddRow();
  lista.CellDetails(r, 1, textoTabla, ui::DT_LEFT | ui::DT_WORDBREAK);
  lista.CellDetails(r, 2, textoCampo, ui::DT_LEFT | ui::DT_WORDBREAK);
  lista.setCellText(r, col, descriptor);
  lista.AutoHeightRow(r);
  auto& sitios = ranuras(lista);
  // The first free slot is enough here, because Borrar redraws the list from the slots and
  // accepting rewrites them all from the rows.
  for (QString& s : sitios)
    if (libre(s)) {
      s = descriptor;
      break;
    }
}

// Adds a row for a descriptor the definition already holds, without touching its slots. The
// captions are looked up in the profile's fields first and then in the sectors' tabs; when nothing
// matches, the raw table and field names are shown, so the row still appears.
void VDiseno::RellenarDesdeRegfich(const QString& descriptor, ui::Grid& lista) {
  const foundation::Perfil& p = *estado().Perfil;
  const Descriptor d = Descriptor::de(descriptor);
  QString textoTabla = d.tabla, textoCampo = d.campo;
  bool hallado = false;
  for (const QString& c : p.DefCampos.flat) {
    if (libre(c) || item(c, 11) != d.tabla || item(c, 10) != d.campo) continue;
    for (const QString& g : p.DefSegmentos.flat)
      if (!libre(g) && item(g, 4) == item(c, 3)) textoTabla = item(g, 5);
    textoCampo = item(c, 12);
    hallado = true;
    break;
  }
  if (!hallado) {
    const int sectores = foundation::SectoresEnUso(p);
    for (int s = 0; s < sectores; ++s) {
      const int tabs = foundation::ApartadosDelSector(p, s);
      for (int t = 0; t < tabs; ++t) {
        const QString& apartado = p.DefApartados(s, t);
        if (item(apartado, 2) != textoTabla) continue;
        textoTabla = item(apartado, 1);
        const int columnas = qBound(0, numero(item(apartado, 3)), foundation::kColumnSlots);
        for (int c = 0; c < columnas; ++c)
          if (item(p.NombreColumnas(s, t, c), 2) == textoCampo) textoCampo = item(p.NombreColumnas(s, t, c), 1);
      }
    }
    if (d.tipo == QLatin1String("GES")) {
      textoTabla = QStringLiteral("Gestor de ");
      // The sector number is read from the end of the column name: a name ending in "03" gives
      // sector 3. The range test keeps a stored name with another ending from indexing outside the
      // sectors, and the caption is then empty.
      const int s = numero(d.campo.right(2));
      textoCampo = s >= 0 && s < foundation::kSectorSlots ? item(p.DefSectores(s), 1) : QString();
    }
  }
  const int r = lista.AddRow();
  lista.CellDetails(r, 1, textoTabla, ui::DT_LEFT | ui::DT_WORDBREAK);
  lista.CellDetails(r, 2, textoCampo, ui::DT_LEFT | ui::DT_WORDBREAK);
  lista.setCellText(r, lista.ColumnIndex(QStringLiteral("ColLWite")), descriptor);
  lista.AutoHeightRow(r);
}

// Frees the slot of the selected row but leaves the row itself in the grid; Borrar redraws the
// list afterwards. One match is enough, since AgregarCampo refuses a descriptor already in the
// list.
void VDiseno::QuitarCampo(ui::Grid& lista) {
  const int fila = lista.SelectedRow();
  if (fila < 1) return;
  const QString descriptor = lista.CellText(fila, lista.ColumnIndex(QStringLiteral("ColLWite")));
  for (QString& s : ranuras(lista))
    if (s == descriptor) {
      s = kLibre;
      break;
    }
}

void VDiseno::Borrar(ui::Grid& lista) {
  const int fila = lista.SelectedRow();
  if (fila < 1) return;
  if (ui::MsgBox(QString::fromUtf8("¿Quiere borrar el campo selecciónado?") + QLatin1Char('\r') + lista.CellText(fila, 1) +
                     QLatin1Char('|') + lista.CellText(fila, 2),
                 ui::vbYesNo) != ui::vbYes)
    return;
  // The slot must be freed while the row is still selected, because QuitarCampo reads the
  // descriptor from the grid. Clearing comes next, and the rows are rebuilt from the slots still
  // in use.
  QuitarCampo(lista);
  lista.Clear(false);
  for (const QString& s : ranuras(lista))
    if (!libre(s)) RellenarDesdeRegfich(s, lista);
  (&lista == &DCampos ? BBorrar1 : BBorrar2).setEnabled(false);
}

void VDiseno::Lista_MouseDown(ui::Grid& lista, float X, float Y) {
  int fila = 0, col = 0;
  lista.CellFromPoint(X, Y, fila, col);
  // Remembers the row under the pointer for Lista_MouseUp; zero means that the press hit no row
  // and no move can follow.
  filaPulsada_ = fila;
  LDrag2.setTag(&lista == &DCampos ? QStringLiteral("1") : QStringLiteral("2"));
}

void VDiseno::Lista_MouseUp(ui::Grid& lista, float X, float Y) {
  int destino = 0, col = 0;
  lista.CellFromPoint(X, Y, destino, col);
  const int origen = filaPulsada_;
  filaPulsada_ = 0;
  // A press on one row and a release on another moves the row there.
  if (origen >= 1 && destino >= 1 && destino != origen && origen <= lista.Rows()) {
    QStringList textos;
    // The texts of all the columns are copied before the row is removed, the descriptor among
    // them, so the moved row keeps its identity.
    for (int c = 1; c <= lista.Columns(); ++c) textos << lista.CellText(origen, c);
    lista.RemoveRow(origen);
    // Removing the row has shortened the list by one. With five rows, moving row 2 to row 5 leaves
    // four, so 5 is past the end and the row is appended; moving it to row 4 inserts it at 4.
    const int r = destino > lista.Rows() ? lista.AddRow() : lista.AddRow(destino);
    for (int c = 1; c <= lista.Columns(); ++c) lista.CellDetails(r, c, textos[c - 1], ui::DT_LEFT | ui::DT_WORDBREAK);
    lista.AutoHeightRow(r);
    lista.setSelected(r, 1);
  }
  (&lista == &DCampos ? BBorrar1 : BBorrar2).setEnabled(lista.SelectedRow() > 0);
}

void VDiseno::LeerEscInforme(bool escribir) {
  EstadoInformes& e = estado();
  RegInforme& r = e.InformeActual;
  if (escribir) {
    if (InfoAutor.Caption().isEmpty()) InfoAutor.setCaption(QStringLiteral("Sin Identificar"));
    r.Autor = InfoAutor.Caption();
    // An empty name or description is replaced by "?" in the window too, so the user sees the text
    // that is stored.
    if (TNombre.Text().isEmpty()) TNombre.setText(QStringLiteral("?"));
    r.Nombre = TNombre.Text();
    if (RDescripcion.Text().isEmpty()) RDescripcion.setText(QStringLiteral("?"));
    r.Descripcion = base::Variant(RDescripcion.Text());
    // Managers and both field lists are emptied before being filled, so nothing unticked or
    // deleted survives from the earlier contents.
    r.Gestores.fill(kLibre);
    int g = 0;
    // The definition holds 81 managers: those checked first.
    for (int i = 0; i < L1.ListCount() && g < kGestores; ++i)
      if (L1.Selected(i)) r.Gestores[std::size_t(g++)] = L1.List(i);
    r.Filtros.fill(kLibre);
    r.Campos.fill(kLibre);
    // Row f goes to slot f, so the order on screen becomes the stored order and slot 0 stays free.
    // The same holds for the filters below.
    for (int f = 1; f <= VCampos.Rows() && f < kRanuras; ++f)
      r.Campos[std::size_t(f)] = VCampos.CellText(f, VCampos.ColumnIndex(QStringLiteral("ColLWite")));
    for (int f = 1; f <= DCampos.Rows() && f < kRanuras; ++f)
      r.Filtros[std::size_t(f)] = DCampos.CellText(f, DCampos.ColumnIndex(QStringLiteral("ColLWite")));
    // A definition that already has an id keeps it, along with its version. The lines below are
    // for a new one, which starts at version 1 and receives its id here.
    if (!r.IdInforme.isEmpty()) return;
    r.Version = 1;
    r.Reservado = QStringLiteral("1");
    r.IdInforme = NuevoIdInforme();
    return;
  }
  // The version is raised on loading, not on saving: a definition read at version 4 is saved as 5.
  // Calling this branch twice for one edit would raise it twice.
  r.Version = qint16(r.Version + 1);
  InfoAutor.setCaption(r.Autor);
  TNombre.setText(r.Nombre);
  RDescripcion.setText(r.Descripcion.toString());
  // Ticks the managers by name. One that is no longer in L1 has no entry to tick, and so is not
  // among those written when the window is accepted.
  for (const QString& g : r.Gestores) {
    if (libre(g)) continue;
    for (int i = 0; i < L1.ListCount(); ++i)
      if (L1.List(i) == g) {
        L1.setSelected(i, true);
        break;
      }
  }
  for (int i = 0; i < kRanuras; ++i) {
    if (!libre(r.Campos[std::size_t(i)])) RellenarDesdeRegfich(r.Campos[std::size_t(i)], VCampos);
    if (!libre(r.Filtros[std::size_t(i)])) RellenarDesdeRegfich(r.Filtros[std::size_t(i)], DCampos);
  }
}

// Checks the name, copies the window into the definition, checks its tables and fields against the
// database, and then saves. A refusal at any step keeps the window open with its contents.
void VDiseno::BAceptar_Click() {
  EstadoInformes& e = estado();
  // The name is listed on one line of the report window: typed or pasted,
  // it is stored whole or refused with the reason.
  QString motivo = foundation::nameRefusal(TNombre.Text(), foundation::NameKind::ReportDefinition);
  if (motivo.isEmpty()) motivo = foundation::nameTooLong(TNombre.Text(), foundation::kLongestReportName);
  if (!motivo.isEmpty()) {
    ui::MsgBox(motivo, ui::vbOKOnly + ui::vbExclamation);
    return;
  }
  // Must come before the schema check, which reads the definition's slots and not the grids. A new
  // definition gets its id here, and a later accept after a refusal finds that id and keeps it.
  LeerEscInforme(true);
  base::ErrorTrap trap;
  const QString desconocido = NombreDesconocido(e.InformeActual, trap.value([&] { return Esquema::de(e.BaseInformes); }, Esquema()));
  if (!desconocido.isEmpty()) {
    ui::MsgBox(QStringLiteral("El informe usa \"%1\", que no existe en la base de datos; no se puede guardar.").arg(desconocido));
    return;
  }
  // The window closes only after a successful save, so a failed one leaves the work on screen.
  if (!GuardarInformeActual()) return;
  // Tested first because calling an empty std::function throws.
  if (Relistar) Relistar();
  Unload();
}

void VDiseno::BCancelar_Click() {
  if (Relistar) Relistar();
  Unload();
}

}  // namespace reports
