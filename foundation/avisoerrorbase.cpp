// The database-error notice: layout in twips, captions, the two ways on and
// the end of the program.
#include "foundation/avisoerrorbase.h"

#include "foundation/appstate.h"
#include "foundation/mensaje.h"
#include "foundation/preferencias.h"
#include "foundation/rutas.h"
#include "foundation/textosventanas.h"
#include "foundation/ventanaprincipal.h"
#include "platform/base/errors.h"
#include "platform/files/fileops.h"

#include <QFontMetrics>
#include <QLabel>
#include <QStringList>

#include <algorithm>

namespace foundation {

namespace {

constexpr int kMensajeReiniciar = 45;  // "Hace falta cerrar y abrir La Velnaris ..."
constexpr int kAzul = ui::RGB(0, 51, 153);
constexpr int kHueco = 120;  // kept below a row of causes whose text grew

ui::Font fuente(const char* nombre, double tamano, bool negrita = false) {
  ui::Font f;
  f.Name = QString::fromLatin1(nombre);
  f.Size = tamano;
  f.Bold = negrita;
  return f;
}

void etiqueta(ui::Label& l, int left, int top, int width, int height, const ui::Font& f) {
  l.Move(left, top, width, height);
  l.setFont(f);
  l.setWordWrap(true);
  l.setBackStyle(0);  // the window's white shows through
}

void boton(ui::CommandButton& b, int left, int top, int width, int height, const QString& caption) {
  b.Move(left, top, width, height);
  b.setFont(fuente("MS Sans Serif", 8.25));
  b.setCaption(caption);
}

// A folder name as a label can wrap it: a line breaks after a separator, and
// a name between separators too wide for the label alone (a line would cut
// it at the label's edge) gets a break opportunity between its characters,
// zero-width spaces that show nothing.
QString partible(const QString& ruta, const ui::Label& l) {
  const QWidget* q = l.widget();
  const QFontMetrics fm(q->font());
  QStringList partes = ruta.split(QLatin1Char('/'));
  for (QString& parte : partes) {
    if (fm.horizontalAdvance(parte) <= q->width()) continue;
    QString cortada;
    for (const QChar c : parte) {
      if (!cortada.isEmpty() && !c.isLowSurrogate()) cortada += QChar(0x200B);
      cortada += c;
    }
    parte = cortada;
  }
  return partes.join(QLatin1Char('/'));
}

// The height a label's text needs at the label's width, in twips.
int alturaDelTexto(ui::Label& l) {
  auto* q = qobject_cast<QLabel*>(l.widget());
  return q ? ui::twips(q->heightForWidth(q->width())) : l.Height();
}

void cerrarVentanaPrincipal() {
  if (VentanaPrincipal* v = app().VPrincipal) v->Ventana().Unload();
}

}  // namespace

AvisoErrorBase::AvisoErrorBase() : ui::Form(QStringLiteral("AvisoErrorBase")) {
  setCaption(QStringLiteral("Compruebe"));
  setBorderStyle(ui::vbFixedDialog);
  setMinButton(false);
  setMaxButton(false);
  setShowInTaskbar(false);
  setStartUpPosition(ui::vbStartUpScreen);
  setBackColor(ui::vbWhite);
  setWidth(6030);
  setHeight(6675);

  const ui::Font causas = fuente("Microsoft Sans Serif", 9);

  etiqueta(LInfo, 240, 120, 4215, 855, fuente("Verdana", 8.25));
  LInfo.setCaption(QStringLiteral("Hay un problema conectando con la  con la Base de Datos"));
  boton(CancelButton, 4560, 120, 1335, 375, QStringLiteral("Salir"));
  CancelButton.setCancel(true);

  Image1.Move(240, 1080, 5640, 75);
  Image1.setShape(ui::vbShapeRectangle);
  Image1.setFillStyle(ui::vbFSSolid);
  Image1.setFillColor(kAzul);
  Image1.setBorderColor(kAzul);

  etiqueta(Label2, 240, 1200, 1815, 255, fuente("Tahoma", 9, true));
  Label2.setCaption(QStringLiteral("Posibles causas:"));

  FCausas.Move(0, 1440, 6015, 5175);
  FCausas.setBorderStyle(0);
  FCausas.setBackColor(ui::vbWhite);
  FCausas.setCaption(QStringLiteral("Posibles causas"));

  etiqueta(L1, 480, 240, 5055, 735, causas);
  L1.setCaption(QStringLiteral("No tiene derechos de Windows para escribir en el directorio local:"));
  etiqueta(L2, 480, 960, 5055, 855, causas);
  L2.setCaption(QStringLiteral("No tiene derechos de Windows para escribir en el directorio de la base de datos:"));
  etiqueta(L3, 480, 1800, 4935, 495, causas);
  L3.setCaption(QStringLiteral("Si la base de datos no esta en su equipo,debe comprobar su conexión de Red."));
  etiqueta(L5, 480, 2400, 4935, 495, causas);
  L5.setCaption(QStringLiteral(
      "Compruebe que la carpeta de la base de datos este compartida y tenga derechos de escritura en compartición"));
  Line2.setPoints(0, 3000, 6000, 3000);
  Line2.setBorderWidth(3);
  // The location appended to L4 ends its last line where OKButton stands:
  // the text keeps to the left of the button, starting a little higher to
  // make room for the extra line. The rows grow to their texts at load.
  etiqueta(L4, 480, 3120, 3780, 960, causas);
  L4.setCaption(QStringLiteral(
      "Si ha movido o borrado la  Base de Datos ,y por tanto tiene que conectarse/crear una nueva ubicación, pulse "
      "en el botòn mas abajo.La ubicación actual es:"));
  boton(OKButton, 4320, 3705, 1575, 375, QStringLiteral("Cambiar Ubicación"));
  etiqueta(Label1, 480, 4080, 5055, 735, causas);
  Label1.setCaption(QStringLiteral(
      "Si importó un perfil(configuración de campos), pueden existir incompatibiliaddes con sus preferencias "
      "personales.Si es su caso pulse en el siguente botton."));
  boton(BBorrarpref, 3840, 4560, 2055, 375, QStringLiteral("Borrar fichero preferencias"));

  // One bullet before each cause: L1, L2, L3, L5, L4, Label1.
  const int arriba[] = {360, 1080, 1920, 2520, 3240, 4200};
  for (int i = 0; i < 6; ++i) {
    ui::Shape& s = Shape1.load(i);
    s.Move(120, arriba[i], 255, 135);
    s.setShape(ui::vbShapeCircle);
    s.setFillStyle(ui::vbFSSolid);
    s.setFillColor(kAzul);
    s.setBorderColor(kAzul);
  }

  OKButton.Click = [this] { OKButton_Click(); };
  BBorrarpref.Click = [this] { BBorrarpref_Click(); };
  CancelButton.Click = [this] { CancelButton_Click(); };
}

void AvisoErrorBase::Form_Load() {
  saliendo_ = false;
  TextosAvisoErrorBase(*this);
  AppState& s = app();
  if (s.RutaBase.isEmpty()) s.RutaBase = QString::fromUtf8(kSinUbicacionBase);
  LInfo.setCaption(LInfo.Caption() + QStringLiteral(" Error: ") + DescripcionError);
  // The folders as this desktop names them; the record files keep the drive form.
  const auto conRuta = [](ui::Label& l, const QString& ruta) {
    l.setCaption(l.Caption() + QLatin1Char(' ') + partible(ruta, l));
  };
  conRuta(L1, RutaParaMostrar(s.RutaPrograma));
  const QString base =
      s.RutaBase == QString::fromUtf8(kSinUbicacionBase) ? s.RutaBase : RutaParaMostrar(s.RutaBase);
  conRuta(L2, base);
  conRuta(L4, base);
  AjustarAlTexto();
}

void AvisoErrorBase::AjustarAlTexto() {
  // Each row of causes takes the height its text needs at its width (a long
  // folder wraps at its separators) and moves the rows below it down by what
  // it grew; the frame and the window grow by the same amount.
  int baja = 0;
  const auto fila = [&](ui::Label& l, int bala) {
    l.setTop(l.Top() + baja);
    Shape1(bala).setTop(Shape1(bala).Top() + baja);
    const int crece = std::max(0, alturaDelTexto(l) + kHueco - l.Height());
    l.setHeight(l.Height() + crece);
    baja += crece;
  };
  fila(L1, 0);
  fila(L2, 1);
  fila(L3, 2);
  fila(L5, 3);
  Line2.setPoints(Line2.X1(), Line2.Y1() + baja, Line2.X2(), Line2.Y2() + baja);
  fila(L4, 4);
  // The button ends where the location's last line ends, beside it.
  OKButton.setTop(L4.Top() + L4.Height() - OKButton.Height());
  fila(Label1, 5);
  // This button's text is the last line's right half: below the text when
  // the text reaches down to it.
  const int bajoTexto = Label1.Top() + alturaDelTexto(Label1);
  const int boton = std::max(BBorrarpref.Top() + baja, bajoTexto);
  baja += boton - (BBorrarpref.Top() + baja);
  BBorrarpref.setTop(boton);
  FCausas.setHeight(FCausas.Height() + baja);
  setHeight(Height() + baja);
}

void AvisoErrorBase::Form_Unload(int& /*Cancel*/) {
  if (saliendo_) return;
  saliendo_ = true;
  cerrarVentanaPrincipal();
  ui::endProgram();
}

void AvisoErrorBase::OKButton_Click() {
  const QString inicio = app().RutaPrograma + QStringLiteral("\\velnaris.ini");
  // A start-up record that cannot be deleted shows again as message 23 at
  // the next start; nothing better can be done from here.
  base::ErrorTrap trap;
  trap.run([&] {
    if (files::fileExists(inicio)) files::removeFile(inicio);
  });
  Mensaje(kMensajeReiniciar);
  saliendo_ = true;
  cerrarVentanaPrincipal();
  ui::endProgram();
}

void AvisoErrorBase::BBorrarpref_Click() {
  GuardarPreferencias(kBorrarPersonal);
  BBorrarpref.setEnabled(false);
}

void AvisoErrorBase::CancelButton_Click() {
  if (ui::Form* intro = ui::findForm(QStringLiteral("Intro"))) intro->Unload();
  Unload();
}

}  // namespace foundation
