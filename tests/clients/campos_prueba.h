// Client field descriptors for tests, written from the items the client
// summary reads.
#pragma once

#include <QString>
#include <QStringList>

namespace pruebas {

// A client field's descriptor from the items the card reads (counted from the right).
struct Def {
  int posicion = 0;
  QString grupo = "0";
  QString principal = "1";  // item 7: shown in the main window
  QString tipo = "1";
  QString columna;
  QString tabla;  // item 11: the table the field lives in
  QString rotulo;
  QString simbolo;
  bool empresa = false, delegacion = false;
};
inline QString descriptor(const Def& d) {
  QStringList items(14);  // items[0] is item 14, items[13] item 1
  auto set = [&](int n, const QString& v) { items[14 - n] = v; };
  set(2, QString::number(d.posicion));
  set(3, d.grupo);
  set(4, d.delegacion ? "1" : "0");
  set(5, d.empresa ? "1" : "0");
  set(7, d.principal);
  set(9, d.tipo);
  set(10, d.columna);
  set(11, d.tabla);
  set(12, d.rotulo);
  set(14, d.simbolo);
  return items.join(',');
}

// A field group's descriptor: name, number, place in the tree, shown flag.
inline QString grupo(const QString& nombre, int numero, int lugar, const QString& mostrado = "1") {
  return QStringLiteral("%1,%2,%3,%4,0").arg(nombre).arg(numero).arg(lugar).arg(mostrado);
}

}  // namespace pruebas
