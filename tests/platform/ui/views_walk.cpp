// Shows the window of the views test for a person to try by hand (under a
// real display): velnaris-views-walk.
#include "tests/platform/ui/vistas.h"

#include <QApplication>

int main(int argc, char** argv) {
  QApplication app(argc, argv);
  return ui::run([] {
    static testviews::Vistas w;
    w.VerApartados();
    w.RellenarFichaCliente();
    w.Show();
  });
}
