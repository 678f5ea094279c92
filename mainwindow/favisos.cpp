// The first-run notice FAvisos; see favisos.h. It is shown without
// modality, so the start-up that shows it waits for BAceptar's Tag; any
// other way out of the notice ends the program.
#include "mainwindow/favisos.h"

#include "foundation/appstate.h"
#include "foundation/producto.h"
#include "foundation/textos.h"
#include "platform/base/errors.h"
#include "platform/base/text.h"

namespace mainwindow {

namespace {

// The left edge (900) and width (6000) are the same for each note, so only the top and height are
// chosen per call. The text wraps inside that height, so a longer text needs a larger one. The
// text is read as UTF-8 because the notes contain accented letters.
void punto(ui::Label& l, int top, int height, const char* texto, double tamano = 9) {
  l.Move(900, top, 6000, height);
  l.setCaption(QString::fromUtf8(texto));
  l.setWordWrap(true);
  l.setBackStyle(0);
  l.setFont(ui::Font{QStringLiteral("Verdana"), tamano});
}

}  // namespace

FAvisos::FAvisos() : Form("FAvisos") {
  setCaption(QStringLiteral(" Aviso sobre primeros pasos...."));
  setBorderStyle(ui::vbFixedSingle);
  setMinButton(false);
  setMaxButton(false);
  setBackColor(0xFFFFFF);
  setStartUpPosition(ui::vbStartUpScreen);
  Move(0, 0, 7245, 7050);

  // The background picture covers the full 7245 by 7050 of the window. The notes over it have back
  // style 0, so it shows through them.
  Fondo.Move(0, 0, 7245, 7050);
  Fondo.setStretch(true);
  Image1.Move(120, 120, 480, 480);
  Image2.Move(6645, 120, 480, 480);

  Label2.Move(720, 120, 5805, 435);
  Label2.setCaption(QString::fromUtf8("¡Avisos Importantes!"));
  Label2.setAlignment(ui::vbCenter);
  Label2.setBackColor(0x0000C0);
  Label2.setForeColor(0xC0FFFF);
  Label2.setFont(ui::Font{QStringLiteral("Tahoma"), 14, true});
  Label1.Move(240, 720, 6765, 315);
  Label1.setCaption(QStringLiteral("Antes de comenzar a utilizar La Velnaris..."));
  Label1.setAlignment(ui::vbCenter);
  Label1.setBackStyle(0);
  Label1.setFont(ui::Font{QStringLiteral("Tahoma"), 10, true});

  Label3.Move(300, 1200, 540, 4035);
  Label3.setCaption(QStringLiteral("1)\n\n2)\n\n3)\n\n\n\n\n4)\n\n\n5)"));
  Label3.setBackStyle(0);
  Label3.setFont(ui::Font{QStringLiteral("Tahoma"), 12, true});
  punto(Label4, 1230, 435, "Debe indicar a La Velnaris donde quiere crear la base de Datos.");
  punto(Label5, 1830, 435, "Introduzca al menos un cliente con la información mas completa posible.");
  punto(Label6, 2430, 435, "Tras el inicio carge un perfil(Adaptación de uso) o confeccióne uno a su medida.");
  // Continues note 3 and has no number of its own. The four blank lines after "3)" leave room for
  // it.
  punto(Label11, 2880, 675,
        "Tambien puede conactar para proporcionarle un perfil adecuado o asistencia para crear uno mas "
        "personalizado a su actividad.(El perfil es necesario para poder trabajar con eficacia.)",
        7.5);
  punto(Label7, 3690, 675,
        "Lea como personalizar La Velnaris en la  Ayuda y los manuales paso a paso en Internet.Es muy importante , "
        "para realmente aprovecharse de las posibilidades de La Velnaris.");
  punto(Label8, 4500, 435, "Antes de importar datos , tenga parametrizado la velnaris a su uso.");
  punto(Label10, 5100, 435,
        "Si necesita ayuda en alguno de los pasos , no dude en ponerse en contacto con nosotros.");
  // Has to follow punto, which puts the label at 900. This closing line belongs to no number, so
  // it starts at the outer margin.
  Label10.setLeft(300);
  Label9.Move(300, 5640, 6600, 255);
  Label9.setCaption(QStringLiteral("Soporte: ") + QString::fromUtf8(foundation::kCorreoSoporte));
  Label9.setBackStyle(0);
  Label9.setFont(ui::Font{QStringLiteral("Verdana"), 9, true});
  LVersion.Move(300, 6120, 3600, 255);
  LVersion.setBackStyle(0);

  BAceptar.Move(4380, 6000, 1335, 435);
  BAceptar.setCaption(QStringLiteral("Entendido"));
  BAceptar.setDefault(true);
  Command1.Move(5820, 6000, 1095, 435);
  Command1.setCaption(QStringLiteral("Salir"));

  BAceptar.Click = [this] { BAceptar_Click(); };
  Command1.Click = [this] { Command1_Click(); };
}

// The Tag is set before anything that can fail, so the waiting start-up finds "0" even when the
// version text cannot be fetched. In that case LVersion just keeps the caption it had.
void FAvisos::Form_Load() {
  BAceptar.setTag(QStringLiteral("0"));
  base::ErrorTrap trap;
  trap.run([this] {
    LVersion.setCaption(foundation::Texto(2913, foundation::app().OffsetIdioma) + QStringLiteral("5 Release 4"));
  });
}

// The decision rests on the Tag alone, not on how the window was closed, so code that unloads the
// notice must also wait for "1" first. Cancel is left untouched: closing is not refused here.
void FAvisos::Form_Unload(int&) {
  if (base::Val(BAceptar.Tag()) != 1) ui::endProgram();
}

// Only leaves the answer; the notice stays loaded so that the Tag can still be read, and taking it
// down is left to the code that waits.
void FAvisos::BAceptar_Click() { BAceptar.setTag(QStringLiteral("1")); }

void FAvisos::Command1_Click() { ui::endProgram(); }

}  // namespace mainwindow
