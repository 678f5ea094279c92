// NColumna ("Propiedades de Columna de Datos"), the column designer: a new
// column of the current tab, or the caption, width, type and options of the
// grid's current column.
//
// While the dialog is open it works on the column's descriptors in the
// profile in memory (type pages, list sources); it takes five copies when it
// loads (the tab descriptor and the column's names, type, parameters and
// layout) and puts them back on cancel, on the close box and after a failed
// accept. The accept is whole or nothing: everything is checked first (a
// free column slot, a field name, no cycle among dependent dates, a free
// code prefix, the user's consent before values that the new type cannot
// hold are dropped); then the schema work (the new or retyped field with its
// values, a new list table, a code prefix) runs in one transaction that
// commits only once the profile is saved (ColumnAccept, columnaccept.h: the
// dialog checks and asks, the plain class does the work). A retyped column keeps every value
// the new type can hold (text and long text convert both ways without
// loss). The accept needs customisation mode (and, where rights are in
// force, an administrator).
#pragma once

#include "foundation/modelodescriptores.h"
#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tabstrip.h"

#include <QString>
#include <functional>
#include <optional>

namespace designer {

// What the designer asks of the main window once an accept is done.
struct RetornoNColumna {
  // The record grid filled again (the tab's records are reopened first).
  std::function<void()> RellenarRGrid;
  // A column moved from OldPos to NewPos (a deeper catalogue level goes
  // just after its parent level's column); saves the profile itself.
  std::function<void(int OldPos, int NewPos)> AjustePosiciones;
};

class NColumna : public ui::Form {
public:
  // nueva: a new column of the current tab; else column `columna` of it.
  NColumna(bool nueva, int columna, RetornoNColumna retorno = {});

  // General controls.
  ui::Label LNCampo{this, "LNCampo"};
  ui::TextBox TModificar{this, "TModificar"};
  ui::ProgressBar Bar1{this, "Bar1"};
  ui::ProgressBar Info{this, "Info"};
  ui::Timer Timer1{this, "Timer1"};
  ui::Label Label5{this, "Label5"};
  ui::CheckListBox L1{this, "L1"};
  ui::Label Label4{this, "Label4"};
  ui::TextBox T1{this, "T1"};
  ui::Label LTypo{this, "LTypo"};
  ui::ComboBox CTypo{this, "CTypo"};
  ui::Shape S1{this, "S1"};
  ui::TabStrip Tab{this, "Tab"};

private:
  // The eight pages exist before the controls placed on them.
  bool paginas_ = (Tab.setTabs(8), true);

public:
  // Made after the tab strip, so that it shows over the page.
  ui::TextBox Titulo{this, "Titulo"};
  ui::Label L6{this, "L6"};
  ui::CheckListBox L2{this, "L2"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // Page "0", date.
  ui::Label Label1{&Tab.page(0), "Label1"};
  ui::TextBox T{&Tab.page(0), "T"};
  ui::Label Label2{&Tab.page(0), "Label2"};
  ui::ComboBox CF{&Tab.page(0), "CF"};
  ui::Shape S7{&Tab.page(0), "S7"};
  ui::ListBox RegCampos{&Tab.page(0), "RegCampos"};
  ui::Label Tej{&Tab.page(0), "Tej"};
  ui::DatePicker EjFecha{&Tab.page(0), "EjFecha"};
  // Page "1", text.
  ui::Label L3{&Tab.page(1), "L3"};
  ui::RichTextBox T2{&Tab.page(1), "T2"};
  // Page "2", long text.
  ui::Label L7{&Tab.page(2), "L7"};
  ui::RichTextBox T3{&Tab.page(2), "T3"};
  // Page "30", drop-down list.
  ui::Frame Frame7{&Tab.page(3), "Frame7"};
  ui::ComboBox CTipoDesplegable{&Frame7, "CTipoDesplegable"};
  ui::Shape S6{&Frame7, "S6"};
  ui::OptionButton OpenTabla{&Frame7, "OpenTabla"};
  ui::OptionButton OpNuevaTabla{&Frame7, "OpNuevaTabla"};
  ui::ComboBox CTablaStatico{&Frame7, "CTablaStatico"};
  ui::Shape S5{&Frame7, "S5"};
  ui::ComboBox CCampoStatico{&Frame7, "CCampoStatico"};
  ui::Shape S4{&Frame7, "S4"};
  ui::Label LTablaNueva{&Frame7, "LTablaNueva"};
  ui::Label LCampoNuevo{&Frame7, "LCampoNuevo"};
  ui::TextBox NombCorto{&Tab.page(3), "NombCorto"};
  ui::RichTextBox DescCampo{&Tab.page(3), "DescCampo"};
  ui::Label L8{&Tab.page(3), "L8"};
  ui::TextBox T6{&Tab.page(3), "T6"};
  // Page "5", number.
  ui::OptionButton ONum1{&Tab.page(4), "ONum1"};
  ui::OptionButton ONum2{&Tab.page(4), "ONum2"};
  ui::Label Label3{&Tab.page(4), "Label3"};
  ui::TextBox T4{&Tab.page(4), "T4"};
  ui::Label Label6{&Tab.page(4), "Label6"};
  ui::TextBox T5{&Tab.page(4), "T5"};
  // Page "255", attached documents. SB1 steps one icon forward per press.
  ui::CheckBox Check1{&Tab.page(5), "Check1"};
  ui::Label Label7{&Tab.page(5), "Label7"};
  ui::Image I1{&Tab.page(5), "I1"};
  ui::CommandButton SB1{&Tab.page(5), "SB1"};
  // Page "4", check box.
  ui::CheckBox Check2{&Tab.page(6), "Check2"};
  // Page "6", yearly date.
  ui::Label LAnual{&Tab.page(7), "LAnual"};

  void Form_Load() override;
  void Form_QueryUnload(int& Cancel, int UnloadMode) override;

  void BAceptar_Click();
  void BCancelar_Click();
  void CTypo_Click();
  void CTipoDesplegable_Click();
  void CTablaStatico_Click();
  void CCampoStatico_Click();
  void CF_Click();
  void Check1_Click();
  void L2_MouseUp();
  void TModificar_LostFocus();
  void T_Change();
  void T6_LostFocus();
  void ONum1_Click();
  void ONum2_Click();
  void OpenTabla_Click();
  void OpNuevaTabla_Click();
  void SB1_Change();
  void Timer1_Timer();

  // Reserves and answers the next free two-letter code prefix ("AA", then
  // A..Z with B..Z); "" when all 651 are taken (nothing is added then). The
  // accept's own work (ColumnAccept::reserveCodePrefix).
  QString NuevoCodigoAlfa();

  quint8 ColumnaActual = 0;
  QString ApartadoGuardado, NombreGuardado, ParamGuardado, DefColumnaGuardada;
  quint8 TipoGuardado = 0;

  // The designer works on a new column (the mode its opener gave).
  bool nueva() const { return nueva_; }

private:
  foundation::ColumnaPerfil columnaActual() const;
  QString& parametrosActuales();
  void tomarCopias();
  void restaurarCopias();
  void retomarTrabajo();
  void listaRelaciones();
  // The accept's parts, in their order: the title, the page's items by the
  // column's type, the column's field, the schema work and the profile.
  struct Aceptacion;
  bool aceptar(int& destino);
  bool tituloAdmitido(const QString& titulo);
  QString entrada(int i) const;
  QString oa(int outlook, int agenda) const;
  bool leerPagina(Aceptacion& a);
  bool leerFecha(Aceptacion& a);
  bool leerNumero(Aceptacion& a);
  bool leerLista(Aceptacion& a);
  bool leerNivelDeCatalogo(Aceptacion& a);
  bool campoDeLaColumna(const Aceptacion& a, const QString& titulo, QString& campo);
  bool guardar(const Aceptacion& a, const QString& titulo, const QString& campo);

  bool nueva_;
  int columnaPedida_;
  RetornoNColumna retorno_;
  bool aceptando_ = false;
  bool cerrado_ = false;
  // The column as the dialog had it before an accept that failed: the
  // profile goes back to the copies, the dialog's work comes back with the
  // user's next step.
  struct Trabajo {
    QString apartado, nombres, param, disposicion;
    quint8 tipo = 0;
  };
  std::optional<Trabajo> trabajo_;
};

// Loads NColumna for a new column of the current tab (nueva) or the column
// `columna` of it, and shows it modally.
void MostrarNColumna(bool nueva, int columna, const RetornoNColumna& retorno = {});

}  // namespace designer
