// The window captions: one routine per window that, when the window loads,
// replaces the design-time texts of its controls by the string table's texts
// in the language of app().OffsetIdioma (read once per call).
//
// Each routine walks its window's list in order; a row sets one property of
// one component found by name (and index, for a control array) through
// ui::Form::component:
//   - the window's caption;
//   - the caption of a label, frame, check box, option button or push button;
//   - the caption of one tab of a tab strip, by tab number (the component
//     must implement TabCaptions);
//   - the filter of a common dialog;
//   - an entry appended to a list or combo box (with its item data).
//
// Failures, as the window's load handler sees them:
//   - a text the language lacks raises base::RuntimeError 326 at that row: the
//     rows before it are set, the rows after it keep their design-time texts
//     (with OffsetIdioma 10000 the first row fails);
//   - a component that has the name but not the property (a text box named
//     for a caption) raises 438;
//   - a component the window does not have is skipped and the routine goes
//     on. Windows are built folder by folder, and a routine must not break a
//     window that is still growing its controls; the skipped rows are the
//     routine's answer ("Label9", "Aviso(2)"), so each window's own test can
//     assert that its routine answers an empty list once the window is
//     complete. Load handlers ignore the answer.
//
// Ids that the system names but whose text it leaves to the product (the
// support telephone, e-mail and web addresses, the maker's address line and
// presentation, the two captions of the manager chooser: 413, 414, 2106,
// 2108, 2110, 2111, 2113, 2207, 2709) are answered from the product's
// settings (foundation/producto.h) in the table's language, offset 0, unless
// the string table itself holds them; see TextoVentana.
#pragma once

#include <QString>
#include <QStringList>

namespace ui {
class Form;
}

namespace foundation {

// A tab strip's captions by tab number, counted from 0. The component named
// by a tab row must implement it (the preferences window's PrefTab).
class TabCaptions {
public:
  virtual ~TabCaptions() = default;
  virtual void setTabCaption(int tab, const QString& caption) = 0;
};

// The text of id with the language offset: the string table's, else for the
// product's ids above (offset 0 only) the product's setting; raises 326 when
// there is neither.
QString TextoVentana(int id, int offsetIdioma);

// The routines, one per window, named after it. Each answers the rows it
// skipped because the window has no such component (empty when complete).
QStringList TextosIntro(ui::Form& Intro);
QStringList TextosAvisoErrorBase(ui::Form& AvisoErrorBase);
QStringList TextosNColumna(ui::Form& NColumna);
QStringList TextosModRelacion(ui::Form& ModRelacion);
QStringList TextosModRegAgenda(ui::Form& ModRegAgenda);
QStringList TextosGestDoc(ui::Form& GestDoc);
QStringList TextosFAgenda(ui::Form& FAgenda);
QStringList TextosSelecPerfil(ui::Form& SelecPerfil);
QStringList TextosFNStatico(ui::Form& FNStatico);
QStringList TextosPersonalizar(ui::Form& Personalizar);
QStringList TextosTransferirg(ui::Form& Transferirg);
QStringList TextosNSeguridad(ui::Form& NSeguridad);
QStringList TextosFPlantillas(ui::Form& FPlantillas);
// Also reads the profile's legacy captions TituloDelegacion and TituloCif and
// the shared preference Cif (Label9, CCIF).
QStringList TextosFPropiedades(ui::Form& FPropiedades);
QStringList TextosFBkup(ui::Form& FBkup);
QStringList TextosFGestores(ui::Form& FGestores);
QStringList TextosInfo1(ui::Form& Info1);
QStringList TextosOpinion(ui::Form& Opinion);

}  // namespace foundation
