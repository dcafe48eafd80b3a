#include "tournament_properties_dialog.h"

namespace vrk {

TournamentPropertiesDialog::TournamentPropertiesDialog(Desktop& desktop, QWidget* parent)
    : QDialog(parent), m_desktop(desktop)
{
    setObjectName(QStringLiteral("Form5"));
    setWindowTitle(QStringLiteral("Tournament Properties "));
}

TournamentProperties TournamentPropertiesDialog::properties() const { return m_properties; }

void TournamentPropertiesDialog::set_properties(const TournamentProperties& properties)
{
    m_properties = properties;
}

} // namespace vrk
