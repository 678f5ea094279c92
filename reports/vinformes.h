// The report window VInformes, "Gestion de Informes": the reports the
// manager may use and the report files of the older engine, the chosen
// report's description, its filter grid with the in-place editors, the
// manager whose clients are reported, the output choice and the run.
//
// A run of a definition drops result fields the profile no longer has,
// builds the statement (reports/consulta.h), opens it on the library's
// database and hands the rows to the chosen output: a spreadsheet opened
// with the desktop's program, one mail composed in the desktop's mail
// program (never sent), or a new database file with the table
// ResultadoReport. A run of a report file of the older engine hands the file
// to the desktop's program for its type; its filters are not applied.
//
// "Crear Informe nuevo" and "Editar Reporte" open the report designer
// (reports/vdiseno.h). After a mail or a database file that went out, the
// run's recipients are registered as entries of a tab (reports/eregistros.h)
// where the output's registration setting says (REMailing for mails, RCartas
// for database files); an output that failed or was cancelled registers
// nothing.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/lists.h"
#include "platform/ui/menu.h"
#include "platform/ui/picture.h"
#include "platform/ui/richtext.h"
#include "reports/consulta.h"
#include "reports/registration.h"

#include <QString>
#include <QStringList>

namespace reports {

class ERegistros;

class VInformes : public ui::Form {
public:
  VInformes();

  ui::Shape Shape1{this, "Shape1"};
  ui::ListBox L1{this, "L1"};
  ui::ListBox L2{this, "L2"};
  ui::RichTextBox RT{this, "RT"};
  ui::CommandButton BCrearReport{this, "BCrearReport"};
  ui::Label Status{this, "Status"};
  ui::ProgressBar InfoBar{this, "InfoBar"};
  ui::Grid G1{this, "G1"};
  ui::Frame Frame1{this, "Frame1"};
  ui::OptionButton OExcel{&Frame1, "OExcel"};
  ui::OptionButton OMail{&Frame1, "OMail"};
  ui::OptionButton OAccess{&Frame1, "OAccess"};
  ui::Image IExcel{&Frame1, "IExcel"};
  ui::Image IMail{&Frame1, "IMail"};
  ui::Image IAccess{&Frame1, "IAccess"};
  ui::PictureBox Formulario{this, "Formulario"};
  ui::CommandButton BAjustes{this, "BAjustes"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::Label LIniciar{this, "LIniciar"};
  ui::Label LGestores{this, "LGestores"};
  ui::ComboBox CGestor{this, "CGestor"};
  ui::Shape S1{this, "S1"};
  ui::CommonDialog GuardarBD{this, "GuardarBD"};
  ui::ImageList I1{this, "I1"};
  // The grid's in-place editors.
  ui::ComboBox C1{this, "C1"};
  ui::RichTextBox RT2{this, "RT2"};
  ui::CheckBox Ch1{this, "Ch1"};
  ui::ComboBox L3{this, "L3"};
  ui::Menu Pop{this, "Pop"};
  ui::Menu PM0{&Pop, "PM"};
  ui::Menu PM1{&Pop, "PM"};
  ui::Menu PM2{&Pop, "PM"};

  void Form_Load() override;
  void L1_Click();
  void L1_MouseUp(int Button, int Shift, float X, float Y);
  void PM_Click(int Index);
  void BCrearReport_Click();
  void BAjustes_Click();
  void BAceptar_Click();
  void OMail_Click();
  void OAccess_Click();

  // Answers whether the result fields allow registering the run under the
  // registration setting of the output (REMailing for mails, RCartas for
  // database files); says why not when they do not.
  bool ComprobarCamposRegistro(const QString& registro);

  // The filter grid (filtros.cpp).
  void CargarFiltros();
  void DepurarCampos();
  void RellenarPreferencias();
  int TeclasEditor(int KeyCode);
  // Column positions of the grid, kept at each rebuild.
  int ColLabel = 0, ColOper = 0, ColDatos = 0, ColLWite = 0, ColPref = 0;

  // The descriptors of the last run's result fields, in result order, and
  // its statement (a spreadsheet is written from it, row by row).
  QStringList CamposResultado;
  Consulta ConsultaResultado;
  // The client renames' mark read before the last run read its rows.
  qint64 MarcaResultado = -1;
  // The clients the last mail or database file went to: the register is
  // run on them.
  Recipients Destinatarios;

  // The outputs (salidas.cpp). The mail and the database file answer
  // whether they went out, and keep in Destinatarios whom to.
  void ExportarExcel();
  bool ExportarMail();
  bool ExportarAccess();

  // Opens the register on the place the registration setting names (three
  // comma items read from the right: 1 the tab, 2 the sector, 3 "1" when the
  // user may choose another); nothing without a tab.
  void RegistrarComunicado(const QString& registro);

private:
  void PosicionarRegistro(ERegistros& registro, const QString& ajuste);
  // The catalogue into L1 and L2; false when nothing is offered.
  bool ListarCatalogo();
  void DescribirElegido();
  // The grid's editing (filtros.cpp).
  void G1_CellClick(int Row, int Col);
  void PrepararEditor(int Row, int Col);
  void ColocarEditor(ui::Control& editor, int Row, int Col, bool conAlto);
  void Confirmar();
  void Cancelar();
  void EditarIntervalo(int Row);
  void ListaEditor(int Row);
  ui::Control* EditorActual = nullptr;
  int FilaEditada = 0;
  // The Filtros slot of each grid row, in row order.
  QList<int> filaRanura_;
  int ColEditada = 0;
  // An Enter or Tab the text editor's key handling took: its character,
  // which follows, is not typed into the text.
  bool teclaTomada_ = false;
  // The managers list's choice.
  bool todosElegido() const;
};

// Loads the environment and, when it loads, shows the report window
// modally until the user closes it; answers whether it loaded.
bool IniciarInforme();

}  // namespace reports
