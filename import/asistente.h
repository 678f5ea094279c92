// The import wizard frmWizard ("Asistente para Importar datos a La
// Velnaris"), its seven steps and the closing notice frmConfirm.
//
// Steps: 0 the presentation, 1 the data kind, 2 the source kind, 3 the file,
// 4 the tables or sheets, 5 the mapping of source columns onto the client
// card's fields (dragged from the grid onto the tree; the bold field is the
// relation field), 6 the import. "< &Anterior" and "&Siguiente >" move
// between steps; the last step is entered only through the mapping check;
// "&Finalizar" runs the import; "Cancelar" (or Esc) closes the wizard, and
// while the import runs only asks it to stop (after the row in progress).
// F1 opens the help page of the step shown with the desktop's program.
//
// The mapping is the tree itself: a mapped node's text is its caption, " = "
// and the source column; its tag the source table, ",", the column, "|" and
// the field's descriptor.
#pragma once

#include "import/ejecutar.h"
#include "platform/ui/checklist.h"
#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/menu.h"
#include "platform/ui/tree.h"

#include <QHash>
#include <QPair>
#include <QStringList>

#include <memory>

namespace importacion {

class frmConfirm : public ui::Form {
public:
  frmConfirm();
  ui::Image imgConfirm{this, "imgConfirm"};
  ui::Shape Shape1{this, "Shape1"};
  ui::Shape Shape2{this, "Shape2"};
  ui::Label lblConfirm{this, "lblConfirm"};
  ui::Label Label1{this, "Label1"};
  // What the import did: rows imported, skipped and failed.
  ui::Label LResumen{this, "LResumen"};
  // The same text when it is taller than the screen leaves room for: read
  // only, with a scroll bar, in the label's place.
  ui::TextBox TResumen{this, "TResumen"};
  ui::CommandButton cmdOK{this, "cmdOK"};
  void cmdOK_Click();
  // Shows what the import did, the window as tall as it needs up to the
  // screen's usable height; a longer summary scrolls, so every line of it
  // can be read.
  void mostrarResumen(const QString& texto);
};

class frmWizard : public ui::Form, private VistaImportacion {
public:
  frmWizard();

  ui::Frame fraStep0{this, "fraStep"}, fraStep1{this, "fraStep"}, fraStep2{this, "fraStep"},
      fraStep3{this, "fraStep"}, fraStep4{this, "fraStep"}, fraStep5{this, "fraStep"}, fraStep6{this, "fraStep"};
  ui::Frame& fraStep(int i) const;
  ui::Image imgStep0{&fraStep0, "imgStep"}, imgStep1{&fraStep1, "imgStep"}, imgStep2{&fraStep2, "imgStep"},
      imgStep3{&fraStep3, "imgStep"}, imgStep4{&fraStep4, "imgStep"}, imgStep6{&fraStep6, "imgStep"};
  // lblStep(0) on the presentation, 6 on step 1, then 1 to 5 on steps 2 to 6.
  ui::Label lblStep0{&fraStep0, "lblStep"}, lblStep6{&fraStep1, "lblStep"}, lblStep1{&fraStep2, "lblStep"},
      lblStep2{&fraStep3, "lblStep"}, lblStep3{&fraStep4, "lblStep"}, lblStep4{&fraStep5, "lblStep"},
      lblStep5{&fraStep6, "lblStep"};
  ui::Label& lblStep(int i) const;

  ui::Label LRevision{&fraStep0, "LRevision"};
  ui::Label TRevision{&fraStep0, "TRevision"};
  ui::ListBox TDato{&fraStep1, "TDato"};
  ui::Label LTipoBase{&fraStep2, "LTipoBase"};
  ui::ListBox STipo{&fraStep2, "STipo"};
  ui::Label LNota{&fraStep2, "LNota"};
  ui::Label LNotaTexto{&fraStep2, "LNotaTexto"};
  ui::Label LTipo{&fraStep3, "LTipo"};
  ui::TextBox Ubicacion{&fraStep3, "Ubicacion"};
  ui::CommandButton BExaminar{&fraStep3, "BExaminar"};
  ui::CommonDialog BFichero{this, "BFichero"};
  ui::CheckListBox Tablas{&fraStep4, "Tablas"};
  ui::Grid DGrid{&fraStep5, "DGrid"};
  ui::TreeView Tree{&fraStep5, "Tree"};
  ui::CommandButton BRestablecer{&fraStep5, "BRestablecer"};
  ui::CommandButton BQuitar{&fraStep5, "BQuitar"};
  ui::Label LDrag{&fraStep5, "LDrag"};
  ui::ProgressBar Status{&fraStep6, "Status"};
  ui::Label LImport{&fraStep6, "LImport"};
  ui::Label LStat{&fraStep6, "LStat"};
  ui::PictureBox picNav{this, "picNav"};
  ui::Line Line1{&picNav, "Line1"};
  ui::Line Line2{&picNav, "Line2"};
  // cmdNav(1) "Cancelar", (2) "< &Anterior", (3) "&Siguiente >", (4) "&Finalizar".
  ui::CommandButton cmdNav1{&picNav, "cmdNav"}, cmdNav2{&picNav, "cmdNav"}, cmdNav3{&picNav, "cmdNav"},
      cmdNav4{&picNav, "cmdNav"};
  ui::CommandButton& cmdNav(int i) const;
  ui::Menu Pop{this, "Pop"};
  ui::Menu PM0{&Pop, "PM"};

  frmConfirm Confirmacion;

  // Window state.
  int PasoActual = 0;
  bool PuedeFinalizar = false;
  bool AyudaIniciada = false;
  QString FicheroAyuda;
  // What the last import did (for the closing notice).
  ResultadoImportacion Resultado;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;
  void Form_KeyDown(int& KeyCode, int Shift) override;

  void IrAPaso(int paso, int direccion);
  void BotonesPaso(int paso);
  void cmdNav_Click(int Index);
  void TDato_Click();
  void STipo_Click();
  void BExaminar_Click();
  void Ubicacion_Change();
  void Tablas_Click();
  void AbrirOrigen(int tipo);
  void CargarCamposOrigen();
  void CargarArbolDestino();
  // The mapping check: false (after its message) when a field the import
  // needs is not mapped.
  bool ComprobarMapeo();
  void DGrid_MouseDown(int Button, int Shift, float X, float Y);
  void DGrid_MouseMove(int Button, int Shift, float X, float Y);
  void DGrid_MouseUp(int Button, int Shift, float X, float Y);
  // A drop of the dragged column on a node (Nothing: on no node).
  void Tree_DragDrop(ui::Node nodo);
  void Tree_NodeClick(ui::Node nodo);
  void Tree_MouseDown(int Button, int Shift, float X, float Y);
  void PM_Click();
  void BQuitar_Click();
  void BRestablecer_Click();
  bool EjecutarImportacion();

  // The field and group nodes in the order they were added.
  QList<ui::Node> nodos() const;
  static bool mapeado(const ui::Node& n) { return n.Tag().contains(QLatin1Char('|')); }

private:
  bool detenida() override;
  void detener() override;
  void progreso(double porcentaje) override;
  void eventos() override;
  int mensaje(const QString& texto, int estilo) override;

  // What a read of the source does while it waits: the window's events
  // run, and "Cancelar" stops it. The source outlives the wizard (it stays
  // in the module's state), so the wait knows the wizard only while it is.
  Espera esperaLectura();
  struct Presencia {
    std::shared_ptr<frmWizard*> yo;
    ~Presencia() { *yo = nullptr; }
  };
  Presencia presencia_{std::make_shared<frmWizard*>(this)};
  bool gris(const ui::Node& n) const;
  int dropCount() const { return Tree.Tag().toInt(); }
  void setDropCount(int n) { Tree.setTag(QString::number(n)); }
  bool enTree(float X, float Y, float& tx, float& ty) const;
  void resaltar(const ui::Node& n);

  QStringList orden_;                                // node keys in the order added
  QHash<QString, QPair<QString, QString>> mapeos_;   // node key -> source table, column
  bool arrastrando_ = false;
  int filaArrastre_ = 0;
  ui::Node resaltado_;
  // The percentage LStat shows (-1: only "%"): the run reports every row,
  // and the text changes a hundred times.
  int porcentajeMostrado_ = -1;
};

}  // namespace importacion
