#pragma once

#include <QDialog>

namespace vrk {

class Desktop;

// "Pilot Photo editor" (Form4).
class PhotoDialog : public QDialog {
    Q_OBJECT
public:
    PhotoDialog(Desktop& desktop, QWidget* parent);

private:
    Desktop& m_desktop;
};

} // namespace vrk
