#pragma once

#include <QSlider>

class QToolButton;

namespace vrk {

// A spin control showing only its two arrows: the upper arrow raises the value by one step, the
// lower one lowers it. Keys Up/Down/PageUp/PageDown/Home/End and the wheel work as on a slider,
// which is also how screen readers see it.
class SpinArrows : public QSlider {
    Q_OBJECT
public:
    explicit SpinArrows(QWidget* parent);

    QToolButton* up_arrow() const { return m_up; }
    QToolButton* down_arrow() const { return m_down; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QToolButton* m_up;
    QToolButton* m_down;
};

} // namespace vrk
