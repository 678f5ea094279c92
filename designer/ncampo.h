// NCampo ("Propiedades de : "), the field designer: the properties of one
// field of the client card, or of one field group, for the client window's
// customisation commands.
//
// While the dialog is open every choice changes only its working descriptor
// lwDat; the pages read the profile and InventarioTablas and write neither.
// "Aceptar" is whole or nothing: everything is checked first (the right to
// design, a caption, a name not used by another field of the group, a free
// slot among the 201, a free column name, the values a change of type would
// lose, which the user is asked about); then the schema work (the field's
// column added, converted to the new type or dropped, a new list table with
// its catalogue row) and the profile's save run in one transaction that
// commits only once the profile file holds the change (FieldAccept,
// fieldaccept.h: the dialog checks and asks, the plain class does the work
// of a field; a group's texts stay here). On any failure the
// schema is rolled back, the profile in memory is put back as it was when
// the dialog loaded, the user is told what failed and the dialog stays
// open and usable. The main search field's hand-over and the captions
// carried to the fields that repeat this one are made with the store, never
// without it. Every item written into the descriptor is free of commas (a
// decimal comma is stored as ".").
#pragma once

#include "foundation/windowtable.h"
#include "platform/db/types.h"
#include "platform/ui/controls.h"
#include "platform/ui/datepicker.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/richtext.h"
#include "platform/ui/tabstrip.h"

#include <QList>
#include <QString>
#include <array>

namespace designer {

// The page control: its eleven pages exist before the controls placed on them.
class PaginasNCampo : public ui::TabStrip {
public:
  PaginasNCampo(ui::Container* container, const QString& name) : TabStrip(container, name) { setTabs(11); }
};

class NCampo : public ui::Form {
public:
  NCampo();

  ui::Label Label1{this, "Label1"};
  ui::TextBox NombreCampo{this, "NombreCampo"};
  ui::Label Label5{this, "Label5"};
  ui::ComboBox Tipo{this, "Tipo"};
  ui::TextBox TTablaSegmento{this, "TTablaSegmento"};
  ui::CheckBox CVVP{this, "CVVP"};
  ui::CheckBox CCbP{this, "CCbP"};
  PaginasNCampo Tab{this, "Tab"};

  // Page 0: date.
  ui::Frame FrameFecha{&Tab.page(0), "FrameFecha"};
  ui::OptionButton OFecha{&FrameFecha, "OFecha"};
  ui::DatePicker EjFecha{&FrameFecha, "EjFecha"};
  ui::OptionButton OFechaDefault{&FrameFecha, "OFechaDefault"};
  ui::CheckBox CModificable{&Tab.page(0), "CModificable"};
  // Page 1: text, with the company-name field's automatic code.
  ui::Label LTexto{&Tab.page(1), "LTexto"};
  ui::RichTextBox T2{&Tab.page(1), "T2"};
  ui::Frame FrameEmpresa{&Tab.page(1), "FrameEmpresa"};
  ui::CheckBox CodAutomatico{&FrameEmpresa, "CodAutomatico"};
  ui::TextBox Alfa{&FrameEmpresa, "Alfa"};
  ui::Label Lejemplo{&FrameEmpresa, "Lejemplo"};
  // Page 2: memo.
  ui::Label LMemo{&Tab.page(2), "LMemo"};
  ui::RichTextBox T3{&Tab.page(2), "T3"};
  // Page 3: check box.
  ui::CheckBox Check2{&Tab.page(3), "Check2"};
  // Page 4: number.
  ui::Label LSimbolo{&Tab.page(4), "LSimbolo"};
  ui::TextBox TValorPorDefecto{&Tab.page(4), "TValorPorDefecto"};
  ui::Label LEjemplo{&Tab.page(4), "LEjemplo"};
  ui::Label LNumEj{&Tab.page(4), "LNumEj"};
  // Page 5: annual date.
  ui::Label LAnual{&Tab.page(5), "LAnual"};
  // Page 8: the value of another field.
  ui::Label LDesdeTabla{&Tab.page(8), "LDesdeTabla"};
  ui::ComboBox CDesdeTabla31{&Tab.page(8), "CDesdeTabla31"};
  ui::Label LDesdeCampo{&Tab.page(8), "LDesdeCampo"};
  ui::ComboBox CDesdeCampo31{&Tab.page(8), "CDesdeCampo31"};
  // Page 9: lookup list.
  ui::Label LTipoDesplegable{&Tab.page(9), "LTipoDesplegable"};
  ui::ComboBox CTipoDesplegable{&Tab.page(9), "CTipoDesplegable"};
  ui::OptionButton OpenTabla{&Tab.page(9), "OpenTabla"};
  ui::ComboBox CTablaStatico{&Tab.page(9), "CTablaStatico"};
  ui::Label LDelCampo{&Tab.page(9), "LDelCampo"};
  ui::ComboBox CCampoStatico{&Tab.page(9), "CCampoStatico"};
  ui::OptionButton OpNuevaTabla{&Tab.page(9), "OpNuevaTabla"};
  ui::Label LNombreTabla{&Tab.page(9), "LNombreTabla"};
  ui::Label LTablaNueva{&Tab.page(9), "LTablaNueva"};
  ui::Label LNombreCampo{&Tab.page(9), "LNombreCampo"};
  ui::Label LCampoNuevo{&Tab.page(9), "LCampoNuevo"};
  // Shown when the list's stored source table no longer exists.
  ui::Label LTablaFalta{&Tab.page(9), "LTablaFalta"};
  ui::Label LNombCorto{&Tab.page(9), "LNombCorto"};
  ui::TextBox NombCorto{&Tab.page(9), "NombCorto"};
  ui::Label LDescCampo{&Tab.page(9), "LDescCampo"};
  ui::RichTextBox DescCampo{&Tab.page(9), "DescCampo"};
  ui::Label LT6{&Tab.page(9), "LT6"};
  ui::TextBox T6{&Tab.page(9), "T6"};
  // Page 10: a group's catalogue texts.
  ui::Label LTCorto{&Tab.page(10), "LTCorto"};
  ui::TextBox TCorto{&Tab.page(10), "TCorto"};
  ui::Label LTLargo{&Tab.page(10), "LTLargo"};
  ui::RichTextBox TLargo{&Tab.page(10), "TLargo"};

  ui::ProgressBar Bar1{this, "Bar1"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};

  // The working state.
  QString lwDat;
  bool Segmento = false;
  bool TipoCambiado = false;
  qint16 TipoAnterior = 0;
  bool CampoNuevo = false;
  QString lwDatAnterior;
  QString TablaSegmento;

  // Filled by the caller before VerDatos/VerSeg (see foundation::AperturaCampo).
  foundation::AperturaCampo apertura;

  void Form_Load() override;
  void VerDatos();
  void VerSeg();
  void CambiarNombresCampos(const QString& StrAcLwite);
  bool GuardarCampo();
  void BAceptar_Click();
  void BCancelar_Click() { Unload(); }

  void Tipo_Click();

private:
  // The constructor's parts: the controls placed, their key filters, their handlers.
  void colocarGenerales();
  void colocarPaginasDeValor();
  void colocarPaginasDeTablas();
  void filtrarTeclas();
  void conectarGenerales();
  void conectarPaginas();

  // Item n of lwDat, and its replacement (commas kept out).
  QString item(int n) const;
  void poner(int n, const QString& valor);

  void mostrarPagina(int pagina);
  void prepararPagina(int pagina);
  void elegirSegmento31();
  void elegirTabla();
  void proponerTablaNueva();
  void ponerEjemplo();

  bool guardarSegmento();
  void restaurarPerfil();

  // The lookup tables (InventarioTablas Tipo "2") as the list shows them.
  struct TablaLista {
    QString tabla, descriptivo;
  };
  QList<TablaLista> tablasLista_;
  QString nombCortoAntes_;
  // The profile's field and group arrays as they were when the dialog loaded.
  std::array<QString, 201> copiaCampos_;
  std::array<QString, 13> copiaSegmentos_;
  bool cargando_ = false;
};

// Loads NCampo for the client window's command and shows it modally.
void MostrarNCampo(const foundation::AperturaCampo& apertura);

}  // namespace designer
