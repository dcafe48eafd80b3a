#include "pilot_editor.h"

namespace vrk {

PilotEditor::PilotEditor(DataWindows& windows, Desktop& desktop, QWidget* parent)
    : QDialog(parent), m_windows(windows), m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Player add/edit"));
}

} // namespace vrk
