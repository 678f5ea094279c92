// AvisoBorrar, the question before a record with an attached document goes.
#include "sectors/avisoborrar.h"

#include "platform/base/errors.h"
#include "platform/ui/picture.h"
#include "resources/imagelists.h"

namespace sectors {

AvisoBorrar::AvisoBorrar() : Form("AvisoBorrar") {
  setCaption(QStringLiteral("Advertencia"));
  setBorderStyle(ui::vbFixedToolWindow);
  setMinButton(false);
  setMaxButton(false);
  setShowInTaskbar(false);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 5400, 1950);

  // The label and Cancelar end at the same right edge: 960 + 4200 = 3960 + 1200 = 5160, inside the
  // width of 5400.
  Image1.Move(240, 240, 480, 480);
  Label1.Move(960, 240, 4200, 735);
  Label1.setWordWrap(true);
  Label1.setCaption(QString::fromUtf8("Este Registro contiene un documento adjunto.¿quiere borrar el registro?"));
  BBorrar.Move(2520, 1080, 1200, 375);
  BBorrar.setCaption(QStringLiteral("Borrar"));
  Cancelar.Move(3960, 1080, 1200, 375);
  Cancelar.setCaption(QStringLiteral("Cancelar"));
  // Esc and Enter both press Cancelar, so neither key alone deletes the record.
  Cancelar.setCancel(true);
  Cancelar.setDefault(true);
  Cancelar.setTabIndex(0);  // the focus starts on the safe answer

  BBorrar.Click = [this] { BBorrar_Click(); };
  Cancelar.Click = [this] { Cancelar_Click(); };
}

void AvisoBorrar::Form_Load() {
  setTag(QString());
  // A picture that cannot be loaded is passed over, and the question still appears without it.
  base::ErrorTrap trap;
  trap.run([this] { Image1.setPicture(pictures::picture(QStringLiteral("AvisoBorrar.Image1"), 1)); });
}

// Fills in only an empty Tag, so unloading after Borrar keeps the "1".
void AvisoBorrar::Form_Unload(int&) {
  // The close box answers as Cancelar does.
  if (Tag().isEmpty()) setTag(QStringLiteral("0"));
}

void AvisoBorrar::BBorrar_Click() {
  // The answer is set before Hide, which ends the modal Show that PreguntarBorrar waits in.
  setTag(QStringLiteral("1"));
  Hide();
}

void AvisoBorrar::Cancelar_Click() {
  setTag(QStringLiteral("0"));
  Hide();
}

bool PreguntarBorrar() {
  AvisoBorrar aviso;
  aviso.Show(ui::vbModal);
  // Anything but "1" counts as keep.
  const bool borrar = aviso.Tag() == QLatin1String("1");
  aviso.Unload();
  return borrar;
}

}  // namespace sectors
