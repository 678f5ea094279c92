// FDBCheck, the modal job window that runs every schema job of the program.
//
// Running a job:
//
//   schema::FDBCheck job;
//   job.Load();
//   job.setTag("4");               // the job number as decimal text, 0 to 14
//   job.Show(ui::vbModal);         // returns once the window has unloaded
//   if (job.Fallido()) ...         // the job ended as failed: do not go on
//
// The window's timer (Timer1, 200 ms) runs the whole job on its first tick
// that finds a Tag: with the maintenance lock held (Bloqueo.bin, held open)
// and the main window's Outlook timer off; it runs the backup set first for
// jobs 7 to 14, then the schema mode(s) of the job table, gives the lock
// back, switches the Outlook timer on again when the preference AcOutlook is
// on, and unloads the window. When orphan tables were listed the window stays
// open until the user has unmarked those to keep and pressed "Aplicar y
// Finalizar", which deletes the marked ones, runs the integrity check (without
// the lock) and unloads the window.
//
// | job | backup first | then                                         |
// |-----|--------------|----------------------------------------------|
// | 0-3 | no           | mode 0-3                                     |
// | 4-6 | no           | mode 0-2, then mode 3 unless orphans listed  |
// | 7   | yes          | nothing                                      |
// | 8 11| yes          | as job 1    (9: job 2, 10: job 3, 12: job 5, |
// |     |              |              13: job 6, 14: job 4)           |
//
// Fallido() answers whether the job did not run because another workstation
// holds the maintenance lock (the lock routine said who), whether a build
// step could not create a table or field the profile needs, or whether the
// integrity check did not finish (a write refused: read-only or full folder,
// a lock held past the timeout; it said so, its mark stays): the job then
// stops at once (no further mode, no orphan list offered) and the window
// unloads. A
// backup whose database copy fails ends the program instead.
#pragma once

#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/grid.h"
#include "platform/ui/picture.h"
#include "schema/vista.h"

namespace schema {

class FDBCheck : public ui::Form, public VistaTrabajo {
public:
  FDBCheck();

  // Runs one call of the schema job on this window (see schema/checkdb.h).
  // Every call of the job goes through here (tests watch the calls).
  virtual void CheckDB(quint8 CodigoAdaptarBD);
  // True once a call of the current job ended as failed (reset at load).
  bool Fallido() const { return fallido_; }

  // The job number the Tag holds, read as Val reads a number; -1 (no job)
  // for an empty Tag and for a value that is no whole number from 0 to 14.
  static int NumeroTrabajo(const QString& tag);

  ui::Shape Shape1{this, "Shape1"};
  ui::Image Image1{this, "Image1"};
  ui::Image Image2{this, "Image2"};
  ui::Image Image5{this, "Image5"};
  ui::Label Tarea0{this, "Tarea0"};
  ui::Image Image3{this, "Image3"};
  ui::Label Tarea1{this, "Tarea1"};
  ui::Image Image4{this, "Image4"};
  ui::Label Tarea2{this, "Tarea2"};
  ui::Label Label3{this, "Label3"};
  ui::Grid G1{this, "G1"};
  ui::Label Label4{this, "Label4"};
  ui::ProgressBar B1{this, "B1"};
  ui::CommandButton BAplicar{this, "BAplicar"};
  ui::Timer Timer1{this, "Timer1"};
  ui::ImageList Ilist1{this, "Ilist1"};

  // Whether the timer's tick unloads the window at its end.
  bool CerrarAlTerminar = false;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override {}
  void Timer1_Timer();
  void BAplicar_Click();
  void G1_CellClick(int Row, int Col);

  // VistaTrabajo over the window's controls.
  void setEstado(const QString& texto) override { B1.setText(texto); }
  QString estado() const override { return B1.Text(); }
  void setProgreso(int valor) override { B1.setValue(valor); }
  int progreso() const override { return int(B1.Value()); }
  void setEtiquetaEstado(const QString& texto) override { B1.setTag(texto); }
  QString etiquetaEstado() const override { return B1.Tag(); }
  void reiniciarHuerfanas() override;
  void agregarHuerfana(const QString& tabla, const QString& descripcion) override;
  void setTagAplicar(const QString& tag) override { BAplicar.setTag(tag); }
  QString tagAplicar() const override { return BAplicar.Tag(); }
  void mostrarLinea(Linea linea, const QString& caption) override;
  void marcarLinea(Linea linea, Marca marca) override;
  // Processes the pending events, at most every few milliseconds: long
  // steps call it after every row, and the window only needs to repaint
  // and take clicks at a rate the eye sees.
  void procesarEventos() override;

protected:
  void setFallido() { fallido_ = true; }

private:
  ui::Image& imagenDe(Linea linea);
  ui::Label& tareaDe(Linea linea);
  bool fallido_ = false;
  qint64 ultimaCesionMs_ = -1;  // coarse clock; -1 before the first yield
};

}  // namespace schema
