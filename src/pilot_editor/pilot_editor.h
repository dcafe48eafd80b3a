#pragma once

#include <QDialog>

namespace vrk {

class DataWindows;
class Desktop;

// "Player add/edit" (Form2).
class PilotEditor : public QDialog {
    Q_OBJECT
public:
    PilotEditor(DataWindows& windows, Desktop& desktop, QWidget* parent);

private:
    DataWindows& m_windows;
    Desktop& m_desktop;
};

} // namespace vrk
