#pragma once

#include "files/tournament_project.h"

#include <QDialog>

namespace vrk {

class Desktop;

// "Tournament Properties " (Form5): edits and holds the current TournamentProperties.
class TournamentPropertiesDialog : public QDialog {
    Q_OBJECT
public:
    TournamentPropertiesDialog(Desktop& desktop, QWidget* parent);

    TournamentProperties properties() const;
    void set_properties(const TournamentProperties& properties);

private:
    Desktop& m_desktop;
    TournamentProperties m_properties;
};

} // namespace vrk
