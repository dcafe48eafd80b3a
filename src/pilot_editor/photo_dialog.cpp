#include "photo_dialog.h"

namespace vrk {

PhotoDialog::PhotoDialog(Desktop& desktop, QWidget* parent) : QDialog(parent), m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form4"));
    setWindowTitle(QStringLiteral("Pilot Photo editor"));
}

} // namespace vrk
