// The client overview tree T1: its fill from the card's groups and the
// client's values, and what its clicks do.
#include "clients/arbolcliente.h"

#include "clients/enlacesficha.h"
#include "clients/fichacliente.h"
#include "clients/lecturacampo.h"
#include "clients/valorcliente.h"
#include "foundation/appstate.h"
#include "foundation/descriptores.h"
#include "foundation/enviarcorreo.h"
#include "foundation/ownclients.h"
#include "foundation/secseg.h"
#include "foundation/tablas.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/tree.h"

namespace clients {

namespace {

using foundation::LeerDato;

// Fills one tree from two sources: the profile's descriptors say which groups and fields exist,
// and the database supplies the client's values. A Relleno lives for a single fill and runs its
// steps in a fixed order: descriptors, client, group nodes, then values and rows, then managers.
// Later steps find their parent by the key "P" plus the group number, so the group nodes must come
// first. Failures are collected as messages and returned, so one bad field does not stop the rest.
// Nodes carry their descriptor as tag, and the click handler reads from it what to open.
constexpr int kFilasPorGrupo = 30;
constexpr int kGrupoAlertas = 1;
constexpr int kGrupoGestores = 6;
constexpr int kGrupoRelaciones = 8;
constexpr int kGrupoDelegaciones = 9;
// Groups 10 to 12 have no picture of their own: they take the spare one.
constexpr int kImagenOtroGrupo = 6;

// Indexed by group number. The -1 at index 0 only fills the place, since the range test admits 1
// to 9: group 3 gives 18, group 11 the spare picture.
int imagenGrupo(int g) {
  static const int tabla[] = {-1, 17, 12, 18, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : kImagenOtroGrupo;
}
// Same scheme for the rows below a group. Only groups 1 to 3 differ from their heading: group 1
// has 17 on the heading and 19 on its rows.
int imagenFila(int g) {
  static const int tabla[] = {-1, 19, 11, 13, 5, 8, 7, 14, 10, 9};
  return g >= 1 && g <= 9 ? tabla[g] : kImagenOtroGrupo;
}

int numero(const QString& item) { return static_cast<int>(base::Val(item)); }

// A preference that does not hold a number falls back to the default colour.
int colorFondo() {
  const base::Variant& c = foundation::app().Preferencias.ColorSeleccion;
  return c.isNumber() ? static_cast<int>(c.toLong()) : kColorRotuloPorDefecto;
}

// A client field as the tree reads it, its items read once per fill.
struct CampoArbol {
  int slot = 0;
  QString descriptor;
  QString grupo;     // item 3, as text (node keys are built from it)
  QString posicion;  // item 2
  QString columna;   // item 10
  QString tabla;     // item 11
  QString rotulo;    // item 12
  bool principal = false;  // item 7 is "1"
};

Lectura leer(const db::Recordset& rs, const QString& columna) { return leerColumna(rs, columna); }

// The state of one fill. Rows are read through the application's shared RsAux, which filas and
// gestores each reopen, so one must be finished with it before the other starts.
class Relleno {
public:
  Relleno(ui::TreeView& arbol, ui::Timer& TAlertas, ui::Image& Im1, base::Date hoy)
      : T1(arbol), TAlertas(TAlertas), Im1(Im1), hoy(hoy), st(foundation::app()), fondo(colorFondo()) {}

  QStringList problemas;

  void leerPerfil() {
    for (int i = 0; i < foundation::kFieldSlots; ++i) {
      const QString& d = st.Perfil.DefCampos(i);
      // "255" marks a slot without a descriptor; the group and sector loops use the same mark.
      if (d == QLatin1String("255")) continue;
      CampoArbol c;
      base::ErrorTrap trap;
      // Each descriptor is read under its own trap: one that cannot be read is reported and left
      // out, and the remaining slots are still taken.
      if (!trap.run([&] {
            c.slot = i;
            c.descriptor = d;
            c.grupo = LeerDato(d, 3);
            c.posicion = LeerDato(d, 2);
            c.columna = LeerDato(d, 10);
            c.tabla = LeerDato(d, 11);
            c.rotulo = LeerDato(d, 12);
            c.principal = LeerDato(d, 7) == QLatin1String("1");
          })) {
        problemas << QStringLiteral("Campo %1: descriptor ilegible (%2).").arg(i).arg(trap.description());
        continue;
      }
      campos << c;
    }
    for (int j = 0; j < foundation::kGroupSlots; ++j) {
      const QString& d = st.Perfil.DefSegmentos(j);
      if (d == QLatin1String("255")) continue;
      base::ErrorTrap trap;
      if (!trap.run([&] {
            // Item 2 of a group's descriptor is its visibility and item 4 its number. The fields
            // of a group noted here are skipped in valoresYFilas.
            if (LeerDato(d, 2) == QLatin1String("0")) gruposOcultos << LeerDato(d, 4);
          }))
        problemas << QStringLiteral("Grupo %1: descriptor ilegible (%2).").arg(j).arg(trap.description());
    }
  }

  void leerCliente() {
    db::Recordset& rs = st.RsClientes;
    // The open test comes first, so the end tests are not asked of a closed recordset.
    hayCliente = rs.isOpen() && !rs.EOF() && !rs.BOF();
    if (hayCliente) {
      const Lectura e = leer(rs, QStringLiteral("Empresa")), d = leer(rs, QStringLiteral("Delegacion"));
      // Both key columns must be readable. Without them no query for the client's rows can be
      // built, and the fill goes on as if no client were chosen: group headings only.
      hayCliente = e.leido && d.leido;
      E = base::Nz(e.valor).toString();
      D = base::Nz(d.valor).toString();
    }
    if (!hayCliente) problemas << QStringLiteral("No hay cliente actual: el resumen se muestra sin valores.");
  }

  // The group nodes, in the order of their places; slot 0 never.
  void grupos() {
    for (int lugar = 1; lugar <= 12; ++lugar) {
      for (int j = 1; j < foundation::kGroupSlots; ++j) {
        const QString& d = st.Perfil.DefSegmentos(j);
        if (d == QLatin1String("255")) continue;
        base::ErrorTrap trap;
        // A place that cannot be read becomes -1, which matches none of the places 1 to 12.
        if (trap.value([&] { return numero(LeerDato(d, 3)); }, -1) != lugar) continue;
        if (foundation::readItem(d, 2) == QLatin1String("1")) {
          const QString g = foundation::readItem(d, 4);
          trap.run([&] {
            ui::Node n = T1.Add(ui::Node(), ui::tvwLast, QStringLiteral("P") + g,
                                foundation::readItem(d, 5) + QStringLiteral("  "), imagenGrupo(numero(g)));
            n.setFont(ui::Font{QStringLiteral("Tahoma"), 8, true});
            n.setBackColor(fondo);
            n.setForeColor(ui::vbWindowText);
            // The group's own descriptor goes into the tag, where T1_NodeClick looks for a type.
            n.setTag(d);
          });
        }
        // The first slot with this place settles it, shown or not: a hidden group leaves its place
        // empty, and later slots with the same place are not looked at.
        break;
      }
    }
  }

  void valoresYFilas() {
    for (const CampoArbol& c : campos) {
      // Group numbers are compared as text here, in the form in which the descriptors hold them.
      if (gruposOcultos.contains(c.grupo) || !c.principal || c.grupo == QLatin1String("0")) continue;
      const int g = numero(c.grupo);
      // These groups show values straight from the client's own row. In the others, the field at
      // position "0" is the key and starts the reading of rows; fields at other positions are
      // skipped here and picked up by filas, which shows them under each row.
      if (g == 4 || g == 5 || g == 7) {
        const ui::Node padre = T1.find(QStringLiteral("P") + c.grupo);
        if (padre.isNull() || !hayCliente) continue;
        valor(padre, c, st.RsClientes, QStringLiteral("la tabla de clientes"));
      } else if (c.posicion == QLatin1String("0")) {
        filas(g, c);
      }
    }
  }

  void gestores() {
    // Item 2 must be "1" for the managers to be listed; the group's node and a current client are
    // needed as well.
    if (foundation::readItem(st.Perfil.DefSegmentos(kGrupoGestores), 2) != QLatin1String("1")) return;
    const ui::Node padre = T1.find(QStringLiteral("P6"));
    if (padre.isNull() || !hayCliente) return;
    base::ErrorTrap trap;
    if (!trap.run([&] {
          const LecturaFilas lectura = LecturaFilasCliente(kGrupoGestores, QStringLiteral("SecSeg"), E, D);
          st.RsAux = st.BaseDatos.OpenRecordset(lectura.sql, db::dbOpenDynaset, lectura.params);
        })) {
      problemas << QStringLiteral("Gestores: la tabla de accesos no se puede leer (%1).").arg(trap.description());
      return;
    }
    // No access row for this client means no manager nodes, and this is not reported as a problem.
    if (st.RsAux.EOF()) return;
    // The second limit keeps a sector count larger than the slot table from reading past its end.
    for (int s = 0; s < st.Perfil.NumSectores && s < foundation::kSectorSlots; ++s) {
      const QString& d = st.Perfil.DefSectores(s);
      if (d == QLatin1String("255") || foundation::readItem(d, 2) == QLatin1String("0")) continue;
      const Lectura l = leer(st.RsAux, foundation::ColumnaSGD(s));
      if (!l.leido) {
        problemas << QStringLiteral("Gestores: falta la columna %1 en la tabla de accesos.")
                         .arg(foundation::ColumnaSGD(s));
        // Each sector has a column of its own, so a missing one costs only that sector.
        continue;
      }
      trap.run([&] {
        // The key adds the slot number to the group's key: slot 3 becomes "P63".
        T1.Add(padre, ui::tvwChild, QStringLiteral("P6") + QString::number(s),
               foundation::readItem(d, 1) + QStringLiteral(" > ") + base::Nz(l.valor).toString(), kImagenGestor);
      });
    }
  }

private:
  // One value node under padre, from the column of the field in rs's row.
  void valor(const ui::Node& padre, const CampoArbol& c, const db::Recordset& rs, const QString& origen) {
    const Lectura l = leer(rs, c.columna);
    if (!l.leido) {
      // Giving the three texts to a single arg call fills the places in one pass, so a "%2" inside
      // a caption is not taken for a place to fill.
      problemas << QStringLiteral("Campo \"%1\": la columna \"%2\" no está en %3.").arg(c.rotulo, c.columna, origen);
      return;
    }
    // A null or empty value is not a problem; it simply gets no node.
    if (l.valor.isNull() || l.valor.isEmpty()) return;
    base::ErrorTrap trap;
    if (!trap.run([&] { FormatearValorArbol(padre, c.descriptor, l.valor.text(), hoy); }))
      problemas << QStringLiteral("Campo \"%1\": el valor \"%2\" no se puede mostrar (%3).")
                       .arg(c.rotulo, l.valor.text(), trap.description());
  }

  // The rows of group g for the client, driven by its key field.
  void filas(int g, const CampoArbol& clave) {
    if (!hayCliente) return;
    const LecturaFilas lectura = LecturaFilasCliente(g, clave.tabla, E, D);
    base::ErrorTrap trap;
    if (!trap.run([&] { st.RsAux = st.BaseDatos.OpenRecordset(lectura.sql, db::dbOpenDynaset, lectura.params); })) {
      problemas << QStringLiteral("Grupo %1: la tabla \"%2\" no se puede leer (%3).")
                       .arg(g)
                       .arg(clave.tabla, trap.description());
      return;
    }
    // A reference to the shared recordset, not a copy: reopening RsAux inside the loop would
    // change the rows being walked.
    db::Recordset& rs = st.RsAux;
    // The fields shown under each row, in slot order.
    QList<const CampoArbol*> valores;
    // Keeps pointers into campos, which stay valid because the list is not changed after
    // leerPerfil.
    for (const CampoArbol& c : campos)
      if (c.grupo == clave.grupo && c.posicion != QLatin1String("0") && c.principal) valores << &c;

    const ui::Node grupo = T1.find(QStringLiteral("P") + clave.grupo);
    // The limit counts rows read, not nodes made: a row skipped below still uses up one of the 30.
    for (int n = 0; n < kFilasPorGrupo && !rs.EOF(); ++n, rs.MoveNext()) {
      const Lectura k = leer(rs, clave.columna);
      if (!k.leido) {
        problemas << QStringLiteral("Campo \"%1\": la columna \"%2\" no está en la tabla \"%3\".")
                         .arg(clave.rotulo, clave.columna, clave.tabla);
        // The column would be missing from each following row too, so the loop ends after a single
        // message.
        return;
      }
      if (k.valor.isNull() || k.valor.isEmpty()) continue;  // a row without its key is not listed
      const QString valorClave = k.valor.text();
      // Lists a key once: in group "2" the value "Ana" has the key "2Ana", and a second row with
      // that value is skipped.
      if (T1.contains(clave.grupo + valorClave) || grupo.isNull()) continue;

      QString mostrado = valorClave, texto, claveNodo;
      if (g == kGrupoRelaciones) {
        // Suppose the shown client is A, branch Sur, and the key column is ConEmpresa. A row
        // stored by B, branch Norte, holds "A" as its key, so the company shown becomes B and the
        // branch comes from Delegacion: "B <Norte>". A row stored by A itself holds "B" as its key
        // and takes Norte from ConDelegacion, which gives the same text.
        const QString empresa = base::Nz(leer(rs, QStringLiteral("Empresa")).valor).toString();
        // Keys compare as the query matched them, without regard to case.
        if (base::compareText(valorClave, E) == 0) mostrado = empresa;
        // The other side of the relation, whichever side the client stands
        // on: stored from the other side when the client is its ConEmpresa
        // and ConDelegacion (two branches of one company share the company).
        const bool desdeOtro =
            base::compareText(base::Nz(leer(rs, QStringLiteral("ConEmpresa")).valor).toString(), E) == 0 &&
            base::compareText(base::Nz(leer(rs, QStringLiteral("ConDelegacion")).valor).toString(), D) == 0;
        const QString delegacion =
            base::Nz(leer(rs, desdeOtro ? QStringLiteral("Delegacion") : QStringLiteral("ConDelegacion")).valor)
                .toString();
        texto = mostrado + QStringLiteral(" <") + delegacion + QLatin1Char('>');
        // The branch is part of the key, so relations with two branches of one company get
        // separate nodes.
        claveNodo = clave.grupo + mostrado + delegacion;
      } else {
        texto = mostrado;
        claveNodo = clave.grupo + mostrado;
      }
      ui::Node fila;
      // A row is dropped only when no node came out of this. If the node was added and a later
      // setting failed, it stays and still receives its values.
      if (!trap.run([&] {
            fila = T1.Add(grupo, ui::tvwChild, claveNodo, texto, imagenFila(g));
            fila.setTag(clave.descriptor);
            fila.setBold(true);
            fila.setForeColor(kColorFilaArbol);
            fila.setBackColor(fondo);
          }) &&
          fila.isNull())
        continue;
      // Reached only for an alert row that has a node, so the alert signs stay off when the group
      // lists nothing.
      if (g == kGrupoAlertas) MostrarAlertas(TAlertas, Im1, true);
      for (const CampoArbol* c : valores) valor(fila, *c, rs, QStringLiteral("la tabla \"") + clave.tabla + '"');
    }
  }

public:
  ui::TreeView& T1;
  ui::Timer& TAlertas;
  ui::Image& Im1;
  base::Date hoy;
  foundation::AppState& st;
  int fondo;
  QList<CampoArbol> campos;
  QStringList gruposOcultos;  // group numbers (item 4) of the groups marked hidden
  bool hayCliente = false;
  QString E, D;
};

}  // namespace

// Only the table name goes into the SQL text, since it cannot be a parameter. The parameters must
// keep the order of the question marks: company, branch, then the two Like patterns.
LecturaFilas LecturaFilasCliente(int grupo, const QString& tabla, const QString& E, const QString& D) {
  // The relations and the branches name other clients: the own-clients
  // rule chooses them.
  if (grupo == kGrupoRelaciones || grupo == kGrupoDelegaciones) {
    const foundation::RowsQuery q = foundation::OtherClientRowsOf(
        grupo == kGrupoRelaciones ? foundation::OtherClientRows::Relations : foundation::OtherClientRows::Branches,
        tabla, E, D);
    return {q.sql, q.params};
  }
  const QString t = foundation::bracketed(tabla);
  // Each key's equality selects the same rows as its Like test (the
  // collation's equality is Like's case-only match of a literal) and lets
  // the program's index on the client key find them (schema/indices.h).
  const db::Params ed = {base::Variant(E), base::Variant(D), base::Variant(db::LikeLiteral(E)),
                         base::Variant(db::LikeLiteral(D))};
  // client rows: shown client
  return {QStringLiteral("SELECT * FROM %1 WHERE Empresa = ? AND Delegacion = ? AND Empresa Like ? AND Delegacion "
                         "Like ?")
              .arg(t),
          ed};
}

QString TituloRegistroCorreo() {
  return QString::fromUtf8("Registre el correo que va a enviar, así dejará constancia.");
}

// Timer, picture and commands are switched together so that they cannot disagree. The commands
// belong to the shared store, and one that is absent is passed over.
void MostrarAlertas(ui::Timer& TAlertas, ui::Image& Im1, bool encendidas) {
  TAlertas.setEnabled(encendidas);
  Im1.setVisible(encendidas);
  ui::CommandStore& store = ui::CommandStore::shared();
  for (const char* clave : {"ALERTA", "TALERTAS", "SEP2"})
    if (ui::CommandEntry* e = store.find(QLatin1String(clave))) e->setVisible(encendidas);
}

// Keeps references and a pointer, not copies, so the window and its controls must outlive this
// object.
ArbolCliente::ArbolCliente(ui::Form& ventana, ui::TreeView& T1, ui::ImageList* ITree, ui::Timer& TAlertas,
                           ui::Image& Im1)
    : ventana_(ventana), T1_(T1), ITree_(ITree), TAlertas_(TAlertas), Im1_(Im1) {}

// With opcion false nothing is touched, neither the tree nor the alert signs, and no problems are
// returned.
QStringList ArbolCliente::RellenarArbolCliente(bool opcion, base::Date hoy) {
  if (!opcion) return {};
  Relleno r(T1_, TAlertas_, Im1_, hoy);
  // Signs left over from the former client go off first; filas turns them on again if this client
  // has alerts.
  MostrarAlertas(TAlertas_, Im1_, false);
  T1_.setImageList(ITree_);
  T1_.setBackColor(r.fondo);

  // The selection to restore: the selected key, else its parent's (for a
  // group node, the first node's); after start-up, the contacts group.
  QString clave = QStringLiteral("P2"), clavePadre;
  const ui::Node sel = T1_.SelectedItem();
  if (T1_.Count() > 0 && !sel.isNull()) {
    // The key is copied as text because the node itself is gone after Clear, while the refilled
    // tree may hold the same key again.
    clave = sel.Key();
    const ui::Node padre = sel.Parent();
    clavePadre = padre.isNull() ? T1_.FirstNode().Key() : padre.Key();
  }

  T1_.Clear();
  r.leerPerfil();
  r.leerCliente();
  r.grupos();
  r.valoresYFilas();
  r.gestores();

  ui::Node elegido = T1_.find(clave);
  // If the former selection was the row "2Ana" and the new client has no such row, the heading
  // "P2" is selected instead.
  if (elegido.isNull() && !clavePadre.isEmpty()) elegido = T1_.find(clavePadre);
  if (!elegido.isNull()) {
    elegido.setSelected(true);
    elegido.setExpanded(true);
  }
  // These three groups are opened whatever was selected; one that is not in the profile is
  // skipped.
  for (const char* g : {"P2", "P4", "P1"}) {
    ui::Node n = T1_.find(QLatin1String(g));
    if (!n.isNull()) n.setExpanded(true);
  }
  return r.problemas;
}

// Item 9 of the tag's descriptor decides: "7" leads to a mail and "8" to a web address. Nodes of
// another type do nothing when clicked.
void ArbolCliente::T1_NodeClick(const ui::Node& node) {
  if (node.isNull()) return;
  const QString tag = node.Tag();
  const QString tipo = foundation::readItem(tag, 9);
  if (tipo != QLatin1String("7") && tipo != QLatin1String("8")) return;
  // The value is what follows the caption and its blank.
  const QString texto = node.Text();
  // For the caption "Mail" and the text "Mail x@y" this is 8 - 4 - 1 = 3, and the last three
  // characters are the address. Zero or less means there is no value after the caption.
  const qsizetype largo = texto.size() - foundation::readItem(tag, 12).size() - 1;
  if (tipo == QLatin1String("7")) {
    if (node.ForeColor() != kColorEnlace) return;  // a plain node, an address without "@"
    foundation::AppState& st = foundation::app();
    const QString& rc = st.PreferenciasBase.RCorreos;
    // Registering is optional: without item 1 in the preference, or without a handler set, the
    // mail is opened directly.
    if (!foundation::readItem(rc, 1).isEmpty() && RegistrarCorreo) {
      // Sector and section are set in the shared state before the handler is called, because the
      // call itself passes only the title.
      st.SectorActual = numero(foundation::readItem(rc, 2));
      st.ApartadoActual = static_cast<quint8>(numero(foundation::readItem(rc, 1)));
      RegistrarCorreo(TituloRegistroCorreo());
    }
    if (largo <= 0) return;
    QString direccion = texto.right(largo), vacio, asunto;
    foundation::EnviarCorreo(direccion, vacio, asunto);
  } else {
    if (largo <= 0) return;
    const QString direccion = texto.right(largo);
    // A lone "?" is not opened as an address.
    if (direccion != QLatin1String("?")) AbrirValorWeb(direccion);
  }
}

// In customisation mode the pointer stays an arrow; otherwise the second line hands it back to the
// default.
void ArbolCliente::T1_MouseMove(int, int, float, float) {
  if (ventana_.MousePointer() != ui::vbArrow) ventana_.setMousePointer(ui::vbArrow);
  if (!foundation::app().ModoPersonalizar) ventana_.setMousePointer(ui::vbDefault);
}

}  // namespace clients
