#include "platform/base/errors.h"

#include <QHash>

namespace base {

QString errorDescription(int number) {
  static const QHash<int, const char*> texts = {
      {3, "Return without GoSub"},
      {5, "Invalid procedure call or argument"},
      {6, "Overflow"},
      {7, "Out of memory"},
      {9, "Subscript out of range"},
      {11, "Division by zero"},
      {13, "Type mismatch"},
      {52, "Bad file name or number"},
      {53, "File not found"},
      {54, "Bad file mode"},
      {55, "File already open"},
      {57, "Device I/O error"},
      {58, "File already exists"},
      {59, "Bad record length"},
      {61, "Disk full"},
      {62, "Input past end of file"},
      {63, "Bad record number"},
      {67, "Too many files"},
      {68, "Device unavailable"},
      {70, "Permission denied"},
      {71, "Disk not ready"},
      {75, "Path/File access error"},
      {76, "Path not found"},
      {91, "Object variable or With block variable not set"},
      {94, "Invalid use of Null"},
      {326, "Resource with identifier not found"},
      {340, "Control array element does not exist"},
      {360, "Object already loaded"},
      {364, "Object was unloaded"},
      {380, "Invalid property value"},
      {381, "Invalid property array index"},
      {383, "Property is read-only"},
      {400, "Form already displayed; can't show modally"},
      {438, "Object doesn't support this property or method"},
      {458, "Variable uses an Automation type not supported"},
      {481, "Invalid picture"},
      {35600, "Index out of bounds"},
      {35601, "Element not found"},
      {32755, "Cancel was selected"},
  };
  auto it = texts.find(number);
  if (it != texts.end()) return QString::fromLatin1(it.value());
  return QStringLiteral("Application-defined or object-defined error");
}

RuntimeError::RuntimeError(int number, QString description)
    : number_(number), description_(description.isEmpty() ? errorDescription(number) : std::move(description)) {
  what_ = QString("%1: %2").arg(number_).arg(description_).toStdString();
}

void raise(int number, const QString& description) { throw RuntimeError(number, description); }

}  // namespace base
