#pragma once

#include <QTimer>
#include <QWidget>

namespace vrk {

class DragImage;

// The start-up window (frmSplash): hands over to the main window after 2500 ms or on a click;
// a key press ends the program instead.
class SplashWindow : public QWidget {
    Q_OBJECT
public:
    static constexpr int hand_over_ms = 2500;

    explicit SplashWindow(QWidget* parent = nullptr);

    bool handed_over() const { return m_handed_over; }
    DragImage* drop_spot() const { return m_drop_spot; }
    DragImage* icon() const { return m_icon; }

public Q_SLOTS:
    void time_is_up();
    void dismiss();
    // The hidden drop over the title; the banner window arrives with the extras.
    void picture_dropped(QWidget* source, const QString& tag);

Q_SIGNALS:
    // The splash has hidden itself: show the main window.
    void hand_over_requested();
    // A key was pressed: the program ends without a main window.
    void ended();

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

private:
    void hand_over();

    QTimer m_timer;
    DragImage* m_icon = nullptr;
    DragImage* m_drop_spot = nullptr;
    bool m_handed_over = false;
};

} // namespace vrk
