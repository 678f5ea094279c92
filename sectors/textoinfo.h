// The information box above the record pane: one short text whose first
// part is bold (the tab's name, the sector's manager, the activity header).
#pragma once

#include <QString>

namespace ui {
class RichTextBox;
}

namespace sectors {

// Replaces the box's text with negrita (bold) followed by resto (not bold).
void EscribirInfo(ui::RichTextBox& info, const QString& negrita, const QString& resto);

}  // namespace sectors
