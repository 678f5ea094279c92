// The markers that tie the calendar's items to the system's entries.
//
// Record marker of an agenda record's item: the date column's number, the
// sector, the tab, the due date, the record's Fecha, Empresa and Delegacion,
// joined by "|" ("3|0|1|05/03/2024 10:00:00|01/03/2024|Acme|Central"). The
// column comes first so that the fields counted from the right keep their
// numbers (1 Delegacion, 2 Empresa, 3 Fecha, 4 due date, 5 tab, 6 sector,
// 7 column): two date columns of one record holding the same date-time get
// an item each.
// Record marker of a personal note's item: "255|255|", FechaV, "|", the
// manager, "|", Fecha (1 Fecha, 2 manager, 3 FechaV).
// Client marker: Empresa "(" Delegacion ")"; "Privat(Privat)" for a note.
// Dates enter as date text: the short date and, unless the time is
// midnight, a blank and the long time; a text given in place of a date
// enters unchanged.
#pragma once

#include "platform/base/variant.h"

#include <QString>

namespace agenda {

// The date text of a value (a date, or a text kept as it is; Null and Empty
// give "").
QString TextoFecha(const base::Variant& valor);

// The marker with its n-th "|"-separated field from the right (1 is the text
// after the last "|") replaced by valor; separators and every other
// character stay. Raises 5 when the text has fewer than n fields (or n is 0).
QString CambiarCampoBarra(const QString& texto, int n, const QString& valor);

QString MarcaRegistro(int columna, int sector, int apartado, const base::Variant& vencimiento,
                      const base::Variant& fecha, const QString& empresa, const QString& delegacion);
QString MarcaNota(const base::Variant& fechaV, const QString& gestor, const base::Variant& fecha);
QString MarcaCliente(const QString& empresa, const QString& delegacion);
// The client marker of every personal note's item.
QString MarcaClienteNota();

// The n-th field from the right of a marker; "" when it has fewer.
QString CampoBarra(const QString& texto, int n);

}  // namespace agenda
