#pragma once

#include <QDialog>

namespace vrk {

// "For the first player who beat the author": four pictures of a fight, reached only through
// the notes window. It goes as soon as it is closed.
class HiddenPicturesWindow : public QDialog {
    Q_OBJECT
public:
    explicit HiddenPicturesWindow(QWidget* parent);
};

} // namespace vrk
