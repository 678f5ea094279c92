// The rule for names, checked whole.
#include "foundation/names.h"

namespace foundation {

namespace {

// A name is tested whole and answered with a finished sentence for the user, or with an empty
// string when it is admitted. The name checks choose the signs, the subject and the remedy, and
// pass them to one routine that looks for control characters first, then broken UTF-16, then
// reserved signs, and reports the first kind of trouble found. The key filter draws on the same
// signs by kind. Length is tested separately, so a caller with a limit must also ask nameTooLong.
QString refusal(const QString& nombre, const QString& prohibidos, const QString& sujeto, const QString& remedio) {
  // The C0 and C1 controls and the two separators a text box breaks a line at.
  for (const QChar c : nombre)
    if (c.category() == QChar::Other_Control || c.category() == QChar::Separator_Line ||
        c.category() == QChar::Separator_Paragraph)
      return QString::fromUtf8("%1 no puede llevar saltos de línea, tabuladores ni otros caracteres de control. %2")
          .arg(sujeto, remedio)
          .trimmed();
  // Half of a character without its other half: the database keeps texts
  // as UTF-8, which has no such thing, and would hold a "?" in its place.
  if (!nombre.isValidUtf16())
    return QString::fromUtf8("%1 no puede llevar caracteres que no son Unicode válido (medio carácter sin su otra "
                             "mitad). %2")
        .arg(sujeto, remedio)
        .trimmed();
  QString vistos;
  // The loop runs over the reserved signs and not over the name, so a repeated sign is listed
  // once, in the order of prohibidos: a'b|c' against "'|" gives "' |".
  for (const QChar c : prohibidos)
    if (nombre.contains(c)) vistos += (vistos.isEmpty() ? QString() : QStringLiteral(" ")) + c;
  if (vistos.isEmpty()) return QString();
  // One arg call fills the three markers in a single pass, so a "%2" inside sujeto stays plain
  // text. Trimming removes the space left at the end when remedio is empty, as it is from
  // nameFault.
  return QString::fromUtf8("%1 no puede llevar estos signos: %2. %3").arg(sujeto, vistos, remedio).trimmed();
}

const QString kQuitelos = QString::fromUtf8("Quítelos y acepte de nuevo.");

}  // namespace

QString nameRefusal(const QString& nombre, const QString& prohibidos) {
  return refusal(nombre, prohibidos, QStringLiteral("El nombre"), kQuitelos);
}

QString reservedSigns(NameKind kind) {
  switch (kind) {
    case NameKind::Manager: return QStringLiteral("|");
    case NameKind::ListEntry: return QString::fromLatin1(kEntrySigns);
    case NameKind::Company: return QString::fromLatin1(kCompanySigns);
    case NameKind::Sector:
    case NameKind::ReportDefinition: return QString();
    case NameKind::Tab:
    case NameKind::Column: return QStringLiteral(",'");
    case NameKind::CardField: return QStringLiteral(",");
    case NameKind::CatalogueBranch: return QStringLiteral("',");
    case NameKind::TemplateFile: return QStringLiteral("\\/:*?\"<>|");
    case NameKind::ClientKey: return QStringLiteral("/\\*?<>|:");
  }
  // The switch has no default label, so a kind added to NameKind without its own case would end
  // here and reserve no signs.
  return QString();
}

QString nameRefusal(const QString& nombre, NameKind kind) {
  if (kind == NameKind::TemplateFile)
    return refusal(nombre, reservedSigns(kind), QStringLiteral("El nombre de la plantilla"),
                   QStringLiteral("Cambie el nombre del fichero y elíjalo de nuevo."));
  if (const QString motivo = nameRefusal(nombre, reservedSigns(kind)); !motivo.isEmpty()) return motivo;
  // Only the whole name counts, after trimming: " ? " is refused, while "Tipo?" is admitted
  // because "?" is not among this kind's reserved signs.
  if (kind == NameKind::CatalogueBranch && nombre.trimmed() == QLatin1String("?"))
    return QString::fromUtf8("El nombre no puede ser solo el signo ?, que el catálogo guarda como un nivel vacío. "
                             "Cambie el nombre y acepte de nuevo.");
  return QString();
}

QString nameFault(const QString& nombre, NameKind kind, const QString& sujeto) {
  return refusal(nombre, reservedSigns(kind), sujeto, QString());
}

QString nameTooLong(const QString& nombre, int limite) {
  // The size is in UTF-16 units, so a character outside the basic plane counts as two: 26 emoji of
  // that sort measure 52 and exceed a limit of 50. A name of exactly limite units passes.
  if (nombre.size() <= limite) return QString();
  return QString::fromUtf8("El nombre tiene %1 caracteres y admite %2 como mucho. Acórtelo y acepte de nuevo.")
      .arg(nombre.size())
      .arg(limite);
}

QString keyRefusal(int tecla, NameKind kind) { return keyRefusal(tecla, reservedSigns(kind)); }

QString keyRefusal(int tecla, const QString& prohibidos) {
  // Codes below 32, such as Backspace and Enter, are let through so that a filter does not block
  // editing. Codes above 0xffff do not fit one QChar, and testing the range first keeps them from
  // being converted.
  if (tecla < 32 || tecla > 0xffff || !prohibidos.contains(QChar(tecla))) return QString();
  return QString::fromUtf8("Este texto no puede llevar el signo %1.").arg(QChar(tecla));
}

}  // namespace foundation
