#pragma once

#include <QDialog>

namespace vrk {

// Form9: four pictures of a fight, reached only through the notes window. It goes as soon as
// it is closed.
class HiddenPicturesWindow : public QDialog {
    Q_OBJECT
public:
    explicit HiddenPicturesWindow(QWidget* parent);
};

} // namespace vrk
