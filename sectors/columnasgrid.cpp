// The record grid's columns of the current tab; see columnasgrid.h. The
// profile's four parallel column arrays always move together, so a column
// moved or deleted keeps its width, type, parameters and name.
#include "sectors/columnasgrid.h"

#include "foundation/apartados.h"
#include "foundation/appstate.h"
#include "foundation/cambioperfil.h"
#include "foundation/descriptores.h"
#include "foundation/modelodescriptores.h"
#include "foundation/perfilfichero.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"
#include "platform/db/db.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "sectors/rellenarrgrid.h"
#include "security/programa.h"

#include <QList>
#include <algorithm>
#include <cmath>

namespace sectors {

namespace {

constexpr int kAnchoOculto = 1000;  // a hidden column in customisation mode
constexpr int kOliva = 32896;

double numeroReal(const QString& texto) { return texto.trimmed().toDouble(); }

struct Tab {
  foundation::Perfil& p;
  int s;
  int t;
  QString def(int c) const { return p.DefColumnas(s, t, c); }
  QString param(int c, int item) const { return foundation::LeerDato(p.ParamColumnas(s, t, c), item); }
  int columnas() const { return int(numeroReal(foundation::LeerDato(p.DefApartados(s, t), 3))); }
  QString campo(int c) const { return foundation::LeerDato(p.NombreColumnas(s, t, c), 2); }
};

Tab tabActual() {
  foundation::AppState& s = foundation::app();
  return Tab{s.Perfil, s.SectorActual, s.ApartadoActual};
}

// The four entries of one column, taken aside or put back whole.
struct Columna {
  QString def, param, nombre;
  quint8 tipo = 0;
};

Columna leer(const Tab& tab, int c) {
  return {tab.p.DefColumnas(tab.s, tab.t, c), tab.p.ParamColumnas(tab.s, tab.t, c),
          tab.p.NombreColumnas(tab.s, tab.t, c), tab.p.TipoColumnas(tab.s, tab.t, c)};
}

void escribir(Tab& tab, int c, const Columna& col) {
  tab.p.DefColumnas(tab.s, tab.t, c) = col.def;
  tab.p.ParamColumnas(tab.s, tab.t, c) = col.param;
  tab.p.NombreColumnas(tab.s, tab.t, c) = col.nombre;
  tab.p.TipoColumnas(tab.s, tab.t, c) = col.tipo;
}

}  // namespace

double FactorAncho(const ui::RecordGrid& RGrid, const ui::Control* T2) {
  const ui::Form* ventana = RGrid.form();
  if (!ventana || RGrid.Width() <= 0) return 1.0;
  const int arbol = T2 ? T2->Width() : 0;
  return double(ventana->Width() - arbol - 100) / RGrid.Width();
}

void GridPaint(ui::RecordGrid& RGrid, const ui::Control* T2) {
  const ui::Form* ventana = RGrid.form();
  if (ventana && ventana->WindowState() == ui::vbMinimized) return;
  foundation::AppState& s = foundation::app();
  const Tab tab = tabActual();
  const double factor = FactorAncho(RGrid, T2);
  base::ErrorTrap trap;
  for (int c = 0; c < RGrid.Cols(); ++c) {
    trap.run([&] {
      const QString def = tab.def(c);
      const double ancho = numeroReal(foundation::LeerDato(def, 1));
      if (int(numeroReal(foundation::LeerDato(def, 3))) != 1) {
        if (!s.ModoPersonalizar) {
          RGrid.setColWidth(c, 0);
          return;
        }
        RGrid.setColWidth(c, kAnchoOculto);
        for (int r = 1; r < RGrid.Rows(); ++r) {
          RGrid.setRow(r);
          RGrid.setCol(c);
          RGrid.setCellForeColor(kOliva);
        }
        return;
      }
      int puesto = int(std::lround(foundation::LeerDato(def, 2) == QLatin1String("1") ? factor * ancho : ancho));
      // A shown column whose width no user gave (the one the designer writes
      // for its type) is at least as wide as its header and as the widest
      // text its type shows; a width the user dragged and saved is kept as
      // it is.
      if (foundation::AnchoDelDisenador(tab.p.TipoColumnas(tab.s, tab.t, c), ancho))
        puesto = std::max({puesto, RGrid.cellTextWidth(0, c),
                           RGrid.cellTextWidth(0, c, TextoMasAncho(tab.p, tab.s, tab.t, c, s.PreferenciasBase.Symbolo))});
      RGrid.setColWidth(c, puesto);
    });
  }
}

void AjustePosiciones(int OldPos, int NewPos, bool Borrar) {
  Tab tab = tabActual();
  if (!Borrar) {
    const Columna movida = leer(tab, OldPos);
    const int paso = NewPos > OldPos ? 1 : -1;
    for (int p = OldPos; p != NewPos; p += paso) escribir(tab, p, leer(tab, p + paso));
    escribir(tab, NewPos, movida);
  } else {
    const int columnas = tab.columnas();
    leer(tab, OldPos);  // an impossible position raises before anything changes
    for (int c = OldPos; c + 1 < columnas; ++c) escribir(tab, c, leer(tab, c + 1));
    if (columnas > 0) escribir(tab, columnas - 1, Columna{});
    QString& def = tab.p.DefApartados(tab.s, tab.t);
    def = foundation::CambiarDato(def, 3, QString::number(columnas - 1));
  }
  foundation::GuardarPerfil();
}

void GuardarAnchoColumnas(const ui::RecordGrid& RGrid, const ui::Control* T2) {
  Tab tab = tabActual();
  const float factor = float(FactorAncho(RGrid, T2));
  for (int c = 0; c < RGrid.Cols(); ++c) {
    QString& def = tab.p.DefColumnas(tab.s, tab.t, c);
    if (int(numeroReal(foundation::LeerDato(def, 3))) != 1) continue;
    const QString ancho = foundation::LeerDato(def, 2) == QLatin1String("1")
                              ? QString::number(double(float(RGrid.ColWidth(c)) / factor), 'g', 7)
                              : QString::number(RGrid.ColWidth(c));
    def = foundation::CambiarDato(def, 1, ancho);
  }
  foundation::GuardarPerfil();
}

bool CabeOtraColumna() {
  if (foundation::LeerDato(tabActual().p.DefApartados(tabActual().s, tabActual().t), 3) != QLatin1String("19"))
    return true;
  ui::MsgBox(QString::fromUtf8("No es posible añadir mas columnas"));
  return false;
}

void BorrarColumna(ui::RecordGrid& RGrid, const ui::Control* T2, ui::RichTextBox& info, ui::ProgressBar& InfoBar) {
  foundation::AppState& s = foundation::app();
  if (!security::ComprobarDerecho(security::PuedeCambiarEsquema())) return;
  Tab tab = tabActual();
  const int c0 = RGrid.Col();
  const quint8 tipo = tab.p.TipoColumnas(tab.s, tab.t, c0);
  if (tipo == 0 && tab.param(c0, 5) == QLatin1String("0")) {
    ui::MsgBox(QStringLiteral(
        "Este campo es un campo de sistema y no se puede borrar.Pero puede ocultarlo en las propiedades del campo."));
    return;
  }
  const bool producto = tipo == 30 && tab.param(c0, 7) == QLatin1String("0");
  const QString pregunta =
      producto ? QString::fromUtf8("Este es un campo de Producto, al borrar este campo se eliminan igualmente todos "
                                   "los campos dependientes de este¿Quiere borrar el campo?")
               : QString::fromUtf8("¿Quiere borrar el campo seleccionado y todo su contenido en la Base de Datos?");
  if (ui::MsgBox(pregunta, ui::vbOKCancel, QStringLiteral("Aviso La Velnaris")) == ui::vbCancel) return;

  // The columns that go: the field itself, and for a product field the list
  // columns of its list code that follow it (other kinds of column between
  // them are passed over).
  QList<int> borradas{c0};
  if (producto) {
    const QString codigo = tab.param(c0, 3).left(4);
    for (int c = c0 + 1; c < tab.columnas(); ++c) {
      if (tab.p.TipoColumnas(tab.s, tab.t, c) != 30) continue;
      if (tab.param(c, 7) != QLatin1String("0") || !tab.param(c, 3).startsWith(codigo)) break;
      borradas << c;
    }
  }

  info.setTag(info.Text());
  info.setText(QStringLiteral("-- Borrando campo(s) y datos del campo --"));
  InfoBar.setValue(10);
  base::ErrorTrap trap;
  QString empresa, delegacion;
  trap.run([&] {
    empresa = base::Nz(s.RsClientes[QStringLiteral("Empresa")].Value()).toString();
    delegacion = base::Nz(s.RsClientes[QStringLiteral("Delegacion")].Value()).toString();
  });
  // The engine drops a field only while no cursor of ours holds the table.
  trap.run([&] { s.RsApartado.Close(); });
  trap.run([&] { s.RsPortapapeles.Close(); });
  s.BaseDatos.Close();
  ui::doEvents();
  InfoBar.setValue(30);
  s.BaseDatos = db::OpenDatabase(s.RutaBase);
  InfoBar.setValue(50);
  InfoBar.setValue(80);

  // The last column first, so that the positions still to drop stay valid.
  // The fields and the profile go together: all of them or none, whenever
  // the program stops.
  const QString tabla = foundation::LeerDato(tab.p.DefApartados(tab.s, tab.t), 2);
  const bool fallo = !trap.run([&] {
    foundation::CambiarTablasYPerfil([&] {
      for (int i = int(borradas.size()) - 1; i >= 0; --i) {
        const int c = borradas[i];
        s.TablaAux = s.BaseDatos.TableDefs()[tabla];
        s.TablaAux.Fields().Delete(tab.campo(c));
        AjustePosiciones(c, 0, true);
        InfoBar.setValue(InfoBar.Value() + 1);
      }
    });
  });
  InfoBar.setValue(70);
  trap.run([&] {
    s.RsClientes = s.BaseDatos.OpenRecordset(
        // client rows: shown client
        QStringLiteral("SELECT * FROM Clientes WHERE Empresa Like ? AND Delegacion Like ?"), db::dbOpenDynaset,
        {db::LikeLiteral(empresa), db::LikeLiteral(delegacion)});
  });
  foundation::AbrirApartado(s.SectorActual, s.ApartadoActual);
  // Another workstation's colliding change has been told already.
  if (fallo && !s.PerfilEnConflicto)
    ui::MsgBox(QStringLiteral("No es posible borrar la columna,compruebe que nadie mas tenga iniciado La Velnaris."));
  InfoBar.setValue(100);
  RellenarRGrid(RGrid, T2);
  InfoBar.setValue(0);
}

}  // namespace sectors
