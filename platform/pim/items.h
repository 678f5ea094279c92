// An appointment or task as the calendar gives it and takes it: its class,
// the two markers it is found by, and its values. The calendar
// (calendario.h) reads and writes these; what an item becomes in the file is
// components.h's.
#pragma once

#include "platform/base/date.h"

#include <QList>
#include <QString>
#include <optional>

namespace pim {

enum class Clase {
  Cita,   // appointment (VEVENT)
  Tarea,  // task (VTODO)
};

// What items are found by.
enum class Marca {
  Registro,  // the record marker (Mileage)
  Cliente,   // the client marker (BillingInformation)
};

// A marker as the file keeps it: line breaks as line feeds, without blanks
// at either end, without control characters a text value cannot carry.
QString TextoGuardado(const QString& marca);

struct Adjunto {
  QString nombre;  // the name shown
  QString ruta;    // host path of the calendar's own copy of the file
};

// One appointment or task. Unset optional members are not written.
struct Elemento {
  QString uid;  // given by CreateItem; identifies the item in the file
  Clase clase = Clase::Cita;
  QString Mileage;             // record marker
  QString BillingInformation;  // client marker
  QString Subject;
  QString Location;            // appointments
  QString Companies;           // written as the item's category
  QString Body;                // line breaks kept as line feeds
  std::optional<base::Date> Start, End;          // appointments
  std::optional<base::Date> StartDate, DueDate;  // tasks
  // Appointments: the reminder this many minutes before Start.
  std::optional<int> ReminderMinutesBeforeStart;
  // Tasks: the reminder at this time, when ReminderSet.
  std::optional<base::Date> ReminderTime;
  bool ReminderSet = false;
  QList<Adjunto> Attachments;

  // Minutes from Start to End (0 without both).
  int Duration() const;
  // The marker's value.
  const QString& marca(Marca m) const { return m == Marca::Registro ? Mileage : BillingInformation; }
};

}  // namespace pim
