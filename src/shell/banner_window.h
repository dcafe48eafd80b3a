#pragma once

#include <QDialog>

namespace vrk {

// The "Easter EGG" banner, without frame or title bar, reached only through the splash.
class BannerWindow : public QDialog {
    Q_OBJECT
public:
    // Where it stands: left and top on the screen.
    static constexpr QPoint place{159, 0};

    explicit BannerWindow(QWidget* parent);
};

} // namespace vrk
