// The plain side of the tab views: the chosen client's rows of the firm's
// first tab, newest first, into a QTableWidget, the dates in the general
// form, the documents column an icon; its statement prepared for the view.
#pragma once

#include "bench/firmagrande.h"
#include "platform/base/date.h"

#include <QIcon>
#include <QStringList>
#include <QTableWidget>
#include <sqlite3.h>

namespace benchdatos {

// Answers the rows it put in the table.
inline int LlenarTablaPlana(sqlite3* h, QTableWidget& t, const QStringList& campos, const QStringList& titulos,
                            int documentos, const QIcon& icono) {
  const QByteArray sql = QStringLiteral("SELECT %1 FROM %2 WHERE Empresa = ?1 AND Delegacion = ?2 ORDER BY Fecha DESC")
                             .arg(campos.join(QStringLiteral(", ")), QString::fromLatin1(kApartadoElegido))
                             .toUtf8();
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(h, sql.constData(), -1, &st, nullptr);
  sqlite3_bind_text(st, 1, kEmpresaElegida, -1, SQLITE_STATIC);
  sqlite3_bind_text(st, 2, kDelegacionElegida, -1, SQLITE_STATIC);
  t.setUpdatesEnabled(false);
  t.clear();
  t.setColumnCount(int(campos.size()));
  t.setHorizontalHeaderLabels(titulos);
  t.setRowCount(0);
  int fila = 0;
  while (sqlite3_step(st) == SQLITE_ROW) {
    t.setRowCount(fila + 1);
    for (int c = 0; c < int(campos.size()); ++c) {
      auto* item = new QTableWidgetItem;
      if (c == 0) {
        item->setText(base::Date(sqlite3_column_double(st, c)).general());
      } else if (c == documentos) {
        item->setIcon(icono);
      } else {
        item->setText(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(st, c)),
                                        sqlite3_column_bytes(st, c)));
      }
      t.setItem(fila, c, item);
    }
    ++fila;
  }
  sqlite3_finalize(st);
  t.setUpdatesEnabled(true);
  return fila;
}

}  // namespace benchdatos
