// The database chooser DondeBase: where this workstation's database lives,
// and the place where it is checked, replaced or created.
//
// Five options: view the location, check and repair (schema job 3, or 10
// with a backup first), connect to an existing database, create a new one
// (job 4, or 14 with a backup first) and start again from nothing (job 7
// when a backup is asked for, then job 4). Both builds work on the database
// under NombreEnConstruccion's name, renamed into place when complete. Every
// option that changes the database or the start-up record ends with the
// restart message and the unloading of the main window (app().VPrincipal);
// the check option leaves the window open. A schema job that fails (the job window says so) stops
// the option there: no first client and no restart follow, and the window
// stays open.
//
// The window's Tag keeps the program folder while it is loaded: every file
// dialog may move the current folder, and the program folder is made the
// current folder again afterwards. Closing the window on a first run without
// a database (RutaBase still empty) ends the program.
#pragma once

#include <functional>

#include "platform/ui/controls.h"
#include "platform/ui/dialogs.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/richtext.h"

#include <QString>
#include <QStringList>

namespace mainwindow {

class DondeBase : public ui::Form {
public:
  DondeBase();

  ui::Frame Frame1{this, "Frame1"};
  ui::OptionButton OVer{&Frame1, "OVer"};
  ui::OptionButton OCheck{&Frame1, "OCheck"};
  ui::OptionButton OConectar{&Frame1, "OConectar"};
  ui::OptionButton ONueva{&Frame1, "ONueva"};
  ui::OptionButton OdeNuevo{&Frame1, "OdeNuevo"};
  ui::CheckBox Check1{this, "Check1"};
  ui::Label Bar{this, "Bar"};
  ui::Label Titulo{this, "Titulo"};
  ui::RichTextBox RT{this, "RT"};
  ui::Label Label1{this, "Label1"};
  ui::RichTextBox RT2{this, "RT2"};
  ui::Label Cambiar{this, "Cambiar"};
  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::CommonDialog BBaseDatos{this, "BBaseDatos"};
  ui::DriveListBox Drive1{this, "Drive1"};

  // The folder to use for a path "X:\rest": on the path's own drive when the
  // computer has it, else on the first drive that is not A: or B: (no drive
  // at all when there is none); the folder itself when it holds no file,
  // else the first of folder1, folder2, ... that holds none.
  QString CheckRuta(const QString& ruta) const;

  void Form_Load() override;
  void Form_Unload(int& Cancel) override;

  void OVer_Click();
  void OCheck_Click();
  void OConectar_Click();
  void ONueva_Click();
  void OdeNuevo_Click();
  void Check1_Click();
  void Cambiar_Click();
  void BAceptar_Click();
  void BCancelar_Click();

private:
  // RT2 in drive form: what was put there, or what the user typed there.
  void ponerRuta(const QString& ruta);
  QString rutaRT2() const;
  QString rutaPuesta_;
  void MostrarRuta(const QString& ruta);
  // RT2 takes typing only where the option acts on a path the user gives
  // (a new database, a database to connect to).
  void rutaEditable(bool editable);
  // A typed path that the option cannot use is refused with a message that
  // names it; answers whether the path may be used.
  bool rutaEscritaValida();
  void volverAlPrograma();
  bool copiaPedida() const;
  void empezarDeNuevo();
  void crear();
  // recordar runs once the database has its own name, before anything else
  // (the start-up record must point at it before the window reopens it).
  bool construir(const QString& trabajo, const std::function<bool()>& recordar = {});
  void conectar();
  void comprobar();
  void reiniciar();
};

// The drive entries CheckRuta looks through, as the drive list shows them
// ("c: [/home/ana]"): the first two characters are the drive.
QString CheckRuta(const QString& ruta, const QStringList& unidades);

// The name a new database is built under beside rutaBase, until the build
// job and the first client are done: "c:\Veldb\Clientes.mdb.incompleta".
QString NombreEnConstruccion(const QString& rutaBase);

// Runs schema job `numero` in the job window FDBCheck, modally; answers
// false when the job reports that it failed.
bool EjecutarTrabajo(const QString& numero);

}  // namespace mainwindow
