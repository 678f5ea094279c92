// The record side on a small firm: a client database with the clients
// (Acme, Central) and (Acme, Norte), Acme Central current; a profile of four
// sector slots (0 "Ventas" with the tabs "Visitas" and "Pedidos", 1 "Soporte"
// with "Llamadas", 2 free, 3 "Archivo" hidden with "Antiguos"); each tab's
// table, SecSeg with one row per client, the catalogue row of "Visitas"; and
// a window holding the side's controls with LadoRegistros over them.
#pragma once

#include "foundation/abrirbase.h"
#include "foundation/descriptores.h"
#include "foundation/secseg.h"
#include "foundation/ventanaprincipal.h"
#include "platform/ui/commandbar.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/picture.h"
#include "platform/ui/recordgrid.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tree.h"
#include "sectors/ladoregistros.h"
#include "tests/foundation/basedatos_prueba.h"

#include <memory>

namespace pruebas {

// The window takes two roles: a real form that owns the controls, and the VentanaPrincipal through
// which foundation code reaches the timer, the combo and the two lists. The controls handed to
// LadoRegistros are public so that tests can click and read them directly.
class VentanaRegistros : public ui::Form, public foundation::VentanaPrincipal {
public:
  VentanaRegistros() : ui::Form("VPrincipal") {
    Move(0, 0, 12000, 9000);
    T2.Move(100, 500, 3000, 7000);
    // RGrid and Tree fill the same rectangle, so they take turns: a tab shows the grid, a sector
    // or "Historial" shows the tree. The grid starts as the visible one.
    RGrid.Move(3300, 1000, 8000, 7000);
    Tree.Move(3300, 1000, 8000, 7000);
    info.Move(3700, 500, 7000, 375);
    Tree.setVisible(false);
  }
  ui::Form& Ventana() override { return *this; }
  ui::Timer& OutlookCheck() override { return OutlookCheck_; }
  ui::ComboBox& C() override { return C_; }
  ui::ListBox& VerMucho() override { return VerMucho_; }
  ui::ListBox& LEmpresa() override { return LEmpresa_; }

  ui::CommandBar CmdBar0{this, "CmdBar0"};
  ui::ImageList ITree{this, "ITree"};
  ui::ImageList IList2{this, "IList2"};
  ui::TreeView T2{this, "T2"};
  ui::RecordGrid RGrid{this, "RGrid"};
  ui::TreeView Tree{this, "Tree"};
  ui::RichTextBox info{this, "info"};
  ui::Image PicInfo{this, "PicInfo"};
  ui::ProgressBar InfoBar{this, "InfoBar"};

private:
  ui::Timer OutlookCheck_{this, "OutlookCheck"};
  ui::ComboBox C_{this, "C"};
  ui::ListBox VerMucho_{this, "VerMucho"};
  ui::ListBox LEmpresa_{this, "LEmpresa"};
};

class LadoPrueba : public BaseDatosPrueba {
protected:
  void SetUp() override {
    BaseDatosPrueba::SetUp();
    ui::CommandStore& store = ui::CommandStore::shared();
    // The command store is shared by the whole process. It is emptied here and in TearDown so that
    // tags, captions and enabled states set by one test do not reach the next.
    store.Clear();
    for (const char* clave : {"ANADIRPEST", "ANADIRSECPEST", "BORRARSECPEST", "PROPIEDADESSECPEST"})
      store.Add(QLatin1String(clave), QLatin1String(clave));
    store.AddBar("ADAPTARSECPEST").Add("ANADIRPEST").Add("ANADIRSECPEST").Add("BORRARSECPEST").Add(
        "PROPIEDADESSECPEST");

    estado->CarpetaDocumentos = QStringLiteral("C:\\db\\Clientes Documentos");
    estado->Preferencias.Historicos = 30;
    foundation::AbrirBase(false);
    ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Central')");
    ejecutar("INSERT INTO Clientes VALUES ('Acme', 'Norte')");
    foundation::Perfil& p = estado->Perfil;
    p.NumSectores = 4;
    // "255" marks a free slot. The calls below overwrite slots 0, 1 and 3, so slot 2 stays free
    // although NumSectores counts it.
    for (int s = 0; s <= 10; ++s) p.DefSectores(s) = "255";
    sector(0, "Ventas", "1", {{"Visitas", "1"}, {"Pedidos", "1"}});
    sector(1, "Soporte", "1", {{"Llamadas", "1"}});
    sector(3, "Archivo", "0", {{"Antiguos", "1"}});
    // Must follow the clients and the sectors: the tests rely on a SecSeg row for each client and
    // on columns numbered by slot, such as SPP0001 for sector 00, tab 01.
    foundation::CrearSecSeg(1);
    ejecutar("INSERT INTO InventarioTablas VALUES ('Visitas', '4', 'Las visitas al cliente', 'Visitas comerciales')");
    cliente("Central");
    ventana.Show();
    lado = std::make_unique<sectors::LadoRegistros>(sectors::ControlesRegistros{
        ventana, ventana.T2, ventana.RGrid, ventana.Tree, ventana.info, ventana.PicInfo, ventana.InfoBar,
        ventana.CmdBar0, ventana.ITree, ventana.IList2});
  }
  void TearDown() override {
    // The side works on the window's controls and the store's commands, so it goes before either
    // of them.
    lado.reset();
    ui::CommandStore::shared().Clear();
  }

  struct Pestana {
    const char* nombre;
    const char* visible;
  };
  // Sector slot s with its tabs; each tab's table holds Fecha, Asunto, Notas
  // (memo), Importe, Detalle and Documento (attached documents), the column
  // order of the descriptors.
  void sector(int s, const char* nombre, const char* visible, std::initializer_list<Pestana> pestanas) {
    foundation::Perfil& p = estado->Perfil;
    // Gives tab count, visibility and name, as in ",2,1,Ventas". LeerDato counts these fields from
    // the end: 1 is the name, 3 the tab count.
    p.DefSectores(s) = QStringLiteral(",%1,%2,%3").arg(pestanas.size()).arg(visible, nombre);
    int t = 0;
    for (const Pestana& pe : pestanas) {
      // Gives visibility, column count and the name twice, as in ",1,6,Visitas,Visitas". The 6
      // must match the rows of `columnas` and the loop below.
      p.DefApartados(s, t) = QStringLiteral(",%1,6,%2,%2").arg(pe.visible, pe.nombre);
      const struct {
        const char* campo;
        quint8 tipo;
        db::DataType tipoCampo;
      } columnas[] = {{"Fecha", 0, db::dbDate},     {"Asunto", 1, db::dbText},  {"Notas", 2, db::dbMemo},
                      {"Importe", 1, db::dbText}, {"Detalle", 1, db::dbText}, {"Documento", 255, db::dbText}};
      db::TableDef def = estado->BaseDatos.CreateTableDef(pe.nombre);
      // The two client fields are in the table but not in the profile's columns; they tie each
      // record to its client.
      def.Fields().Append(def.CreateField("Empresa", db::dbText));
      def.Fields().Append(def.CreateField("Delegacion", db::dbText));
      for (int c = 0; c < 6; ++c) {
        p.TipoColumnas(s, t, c) = columnas[c].tipo;
        p.NombreColumnas(s, t, c) = QStringLiteral("%1,%1").arg(QLatin1String(columnas[c].campo));
        p.DefColumnas(s, t, c) = "1,0,1200";
        p.ParamColumnas(s, t, c) = ",,,,,,,0";
        def.Fields().Append(def.CreateField(columnas[c].campo, columnas[c].tipoCampo));
      }
      estado->BaseDatos.TableDefs().Append(def);
      ++t;
    }
  }
  // A record of Acme in tab table `tabla`.
  void registro(const QString& tabla, const QString& delegacion, const base::Date& fecha,
                const QString& asunto = QStringLiteral("Asunto"), const QString& importe = QString()) {
    // The quoted '?' is literal text stored in Notas and Documento; the four bare marks are the
    // parameters, bound in the order of the list below.
    ejecutar(QStringLiteral("INSERT INTO [%1] (Empresa, Delegacion, Fecha, Asunto, Notas, Importe, Detalle, "
                            "Documento) VALUES ('Acme', ?, ?, ?, '?', ?, 'detalle', '?')")
                 .arg(tabla),
             {delegacion, fecha, asunto, importe});
  }
  void cliente(const QString& delegacion) {
    estado->RsClientes = estado->BaseDatos.OpenRecordset(
        "SELECT * FROM Clientes WHERE Empresa = 'Acme' AND Delegacion = ?", db::dbOpenDynaset, {delegacion});
  }
  // Security level "3" with manager Ana (name padded as the record holds it).
  void seguridad(int soloPropios = 0) {
    // Grants the access byte of every tab, so a case takes away only what it tests, and must do so
    // after this call.
    estado->CabeceraSeguridad.Nombre = QStringLiteral("3");
    estado->GestorActual.Nombre = QStringLiteral("Ana").leftJustified(40);
    estado->GestorActual.SoloPropios = quint8(soloPropios);
    estado->GestorActual.AccesoApartados.fill(1);
  }
  void acceso(const char* columna, const base::Variant& valor, const QString& delegacion = QStringLiteral("Central")) {
    // A column name cannot be a bound parameter, so it goes into the text in brackets, while the
    // value is bound. The branch alone picks the row because both clients are Acme.
    ejecutar(QStringLiteral("UPDATE SecSeg SET [%1] = ? WHERE Delegacion = ?").arg(QLatin1String(columna)),
             {valor, delegacion});
  }

  // The keys of T2's nodes, children after their parent.
  QStringList claves(const ui::TreeView& arbol) const {
    QStringList out;
    // A std::function because the lambda calls itself. Collapsed nodes are listed too.
    std::function<void(const ui::Node&)> anadir = [&](const ui::Node& n) {
      out << n.Key();
      for (const ui::Node& h : n.childNodes()) anadir(h);
    };
    for (const ui::Node& n : arbol.topLevelNodes()) anadir(n);
    return out;
  }

  // Declared before `lado`, so it is destroyed after it.
  VentanaRegistros ventana;
  std::unique_ptr<sectors::LadoRegistros> lado;
};

}  // namespace pruebas
