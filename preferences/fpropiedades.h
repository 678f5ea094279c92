// FPropiedades, the preferences dialog ("Propiedades de La Velnaris"): the
// personal preferences of this workstation or manager (Personal.ini), the
// shared preferences of the installation (VelPref.ini), the remote-access
// mode of this workstation (Velnaris.ini) and three defaults kept in the
// client-card field descriptors of the profile (the default country, the
// default branch name and the lock on assigned client numbers), in five tabs.
//
// The dialog reads the records from memory when it loads (CargarPropiedades)
// and copies the controls back when the user accepts (GuardarPropiedades);
// cancel writes nothing. Accepting writes:
// - Personal.ini, always;
// - Velnaris.ini, only when the remote-access entry changed;
// - VelPref.ini and the profile only when one of their values shown here
//   changed, and then on top of what the files hold now: each file is read
//   again and only the values the user changed in this dialog are replaced,
//   so a change another workstation made meanwhile stays. A value written
//   into a descriptor has its commas made blanks first.
// The shared options are read-only at security level 3 for a manager who
// is not an administrator, and the accept does not change them for him;
// such a manager can name only himself as the manager of this computer.
//
// Three things act at once: loading asks a running calendar update to stop
// (the main window's OutlookCheck.Tag "0"), "Ac.¡Ya!" schedules the next
// update (MinutosOutlook 1), and accepting switches the main window's update
// timer by the stored AcOutlook. The calendar update switch and the folder
// name ask the calendar store (preferences/almacencalendario.h); a store
// that cannot be opened shows message 112 and clears the switch.
#pragma once

#include "foundation/textosventanas.h"
#include "platform/ui/checklist.h"
#include "platform/ui/control_array.h"
#include "platform/ui/controls.h"
#include "platform/ui/form.h"
#include "platform/ui/lists.h"
#include "platform/ui/tabstrip.h"
#include "platform/ui/tree.h"

#include <QString>
#include <memory>

namespace foundation {
struct Perfil;
struct Preferencias;
struct PreferenciasBase;
}  // namespace foundation

namespace preferences {

// The tab strip whose captions the window's caption routine sets by number.
class PestanasPropiedades : public ui::TabStrip, public foundation::TabCaptions {
public:
  PestanasPropiedades(ui::Container* container, const QString& name);
  void setTabCaption(int tab, const QString& caption) override { ui::TabStrip::setTabCaption(tab, caption); }
};

class FPropiedades : public ui::Form {
public:
  FPropiedades();
  ~FPropiedades() override;

  PestanasPropiedades PrefTab{this, "PrefTab"};

  // Tab 0: regional options.
  ui::Frame Frame1{&PrefTab.page(0), "Frame1"};
  ui::Label Label1{&Frame1, "Label1"};
  ui::ComboBox PDefecto{&Frame1, "PDefecto"};
  ui::Frame Frame2{&PrefTab.page(0), "Frame2"};
  ui::Label Label2{&Frame2, "Label2"};
  ui::TextBox Cif{&Frame2, "Cif"};
  ui::Frame Frame4{&PrefTab.page(0), "Frame4"};
  ui::Label Label4{&Frame4, "Label4"};
  ui::TextBox Symbolo{&Frame4, "Symbolo"};
  ui::Frame Frame3{&PrefTab.page(0), "Frame3"};
  ui::Label Label3{&Frame3, "Label3"};
  ui::ComboBox Idioma{&Frame3, "Idioma"};
  ui::Label Aviso2{&PrefTab.page(0), "Aviso"};

  // Tab 1: personal options, the manager of this computer and the update.
  ui::Frame Frame8{&PrefTab.page(1), "Frame8"};
  ui::Label Label8{&Frame8, "Label8"};
  ui::ComboBox Gestor{&Frame8, "Gestor"};
  ui::CheckBox AcOutlook{&Frame8, "AcOutlook"};
  ui::Label Label14{&Frame8, "Label14"};
  ui::ComboBox AcCada{&Frame8, "AcCada"};
  ui::Label LMin{&Frame8, "LMin"};
  ui::Label Label15{&Frame8, "Label15"};
  ui::ComboBox ProxDias{&Frame8, "ProxDias"};
  ui::Label LDias{&Frame8, "LDias"};
  ui::Label LActualizar{&Frame8, "LActualizar"};
  ui::CheckListBox PActualizar{&Frame8, "PActualizar"};
  ui::ListBox NrPest{&Frame8, "NrPest"};
  ui::ProgressBar Bar1{&Frame8, "Bar1"};
  ui::CommandButton BAManual{&Frame8, "BAManual"};
  ui::Frame Frame5{&PrefTab.page(1), "Frame5"};
  ui::CheckListBox Mostrar{&Frame5, "Mostrar"};
  ui::Frame Frame6{&PrefTab.page(1), "Frame6"};
  ui::Label Label5{&Frame6, "Label5"};
  ui::ComboBox Jornada{&Frame6, "Jornada"};
  ui::Label Label17{&Frame6, "Label17"};
  ui::Frame FHistoricos{&PrefTab.page(1), "FHistoricos"};
  ui::Label Label6{&FHistoricos, "Label6"};
  ui::ComboBox Historicos{&FHistoricos, "Historicos"};

  // Tab 2: global options.
  ui::Frame FGestores{&PrefTab.page(2), "FGestores"};
  ui::CheckBox ObligarGestor{&FGestores, "ObligarGestor"};
  ui::Frame Frame15{&PrefTab.page(2), "Frame15"};
  ui::CheckBox NoModFecha{&Frame15, "NoModFecha"};
  ui::Frame Frame16{&PrefTab.page(2), "Frame16"};
  ui::CheckBox CodigoCliente{&Frame16, "CodigoCliente"};
  ui::CheckBox NoborrarCodigo{&Frame16, "NoborrarCodigo"};
  ui::Frame FDelegacion{&PrefTab.page(2), "FDelegacion"};
  ui::Label Label9{&FDelegacion, "Label9"};
  ui::TextBox Delegacion{&FDelegacion, "Delegacion"};
  ui::Frame FCIF{&PrefTab.page(2), "FCIF"};
  ui::CheckBox CCIF{&FCIF, "CCIF"};
  ui::Label Aviso0{&PrefTab.page(2), "Aviso"};

  // Tab 3: communications. Row k: its check box, its ask-first box and its
  // sector and tab lists (0 e-mailings, 1 mails, 2 letters, 3 SMS).
  ui::Frame Frame10{&PrefTab.page(3), "Frame10"};
  ui::CheckBox REMailing{&Frame10, "REMailing"};
  ui::CheckBox RCorreos{&Frame10, "RCorreos"};
  ui::CheckBox RCartas{&Frame10, "RCartas"};
  ui::CheckBox RFaxing{&Frame10, "RFaxing"};
  ui::CheckBox PreMailing{&Frame10, "PreMailing"};
  ui::CheckBox PreCorreos{&Frame10, "PreCorreos"};
  ui::CheckBox PreCartas{&Frame10, "PreCartas"};
  ui::CheckBox PreFaxing{&Frame10, "PreFaxing"};
  ui::ControlArray<ui::ComboBox> RSectores{&Frame10, "RSectores"};
  ui::ControlArray<ui::ComboBox> RPestanas{&Frame10, "RPestanas"};
  ui::Frame Frame11{&PrefTab.page(3), "Frame11"};
  ui::OptionButton OPara{&Frame11, "OPara"};
  ui::OptionButton OCopiaOculta{&Frame11, "OCopiaOculta"};
  ui::Label Aviso1{&PrefTab.page(3), "Aviso"};

  // Tab 4: the calendar's contacts, tasks, reminders and documents.
  ui::Frame Frame9{&PrefTab.page(4), "Frame9"};
  ui::OptionButton OOrdenado{&Frame9, "OOrdenado"};
  ui::OptionButton OJunto{&Frame9, "OJunto"};
  ui::Label Label10{&Frame9, "Label10"};
  ui::TreeView Tree{&Frame9, "Tree"};
  ui::CheckBox AcContactos{&Frame9, "AcContactos"};
  ui::CheckBox ReemplazarContactos{&Frame9, "ReemplazarContactos"};
  ui::Frame Frame13{&PrefTab.page(4), "Frame13"};
  ui::OptionButton OCalendario{&Frame13, "OCalendario"};
  ui::OptionButton OTareas{&Frame13, "OTareas"};
  ui::CommandButton VerDefault{&Frame13, "VerDefault"};
  ui::ProgressBar CarpetaDefecto{&Frame13, "CarpetaDefecto"};
  ui::Frame Frame12{&PrefTab.page(4), "Frame12"};
  ui::Label Label12{&Frame12, "Label12"};
  ui::ComboBox Tiempo{&Frame12, "Tiempo"};
  ui::Frame Frame14{&PrefTab.page(4), "Frame14"};
  ui::OptionButton OAdjuntar{&Frame14, "OAdjuntar"};
  ui::OptionButton ONoAdjuntar{&Frame14, "ONoAdjuntar"};

  ui::CommandButton BAceptar{this, "BAceptar"};
  ui::CommandButton BCancelar{this, "BCancelar"};
  ui::Timer TCountDown{this, "TCountDown"};
  // The fingerprint of the key this workstation publishes with, or of the
  // publisher it trusts, for the administrator to compare when another
  // workstation asks whether to trust a publication; hidden when neither.
  ui::Label LHuella{this, "LHuella"};

  // The entry of the manager list that stands for no manager.
  QString SinGestor;

  // The controls from the records, and the records from the controls.
  void CargarPropiedades();
  void GuardarPropiedades();

  void Form_Load() override;
  void BAceptar_Click();
  // LHuella from the key pinned in the program folder.
  void mostrarHuella();
  void AcOutlook_Click();
  void AcContactos_Click();
  void Gestor_Click();
  void CodigoCliente_Click();
  void Registro_Click(int k);
  void RSectores_Click(int k);
  void Carpeta_Click(bool calendario);
  void VerDefault_Click();
  void TCountDown_Timer();
  void EjemploContactos(bool ordenado);

private:
  struct Cargado;
  // Whether the shared options may be changed here.
  bool puedeCompartidas() const;
  void aplicarRestriccion();
  void cargarRegistro(int k, const QString& valor);
  QString valorRegistro(int k);
  void cargarPaises();
  void cargarGestores();
  void cargarPestanasOutlook();
  void guardarCompartidas();
  void guardarPerfil();
  ui::CheckBox& casilla(int k);
  ui::CheckBox& preguntar(int k);

  std::unique_ptr<Cargado> cargado_;
};

}  // namespace preferences
