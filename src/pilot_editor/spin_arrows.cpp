#include "spin_arrows.h"

#include <QMouseEvent>
#include <QStyleOptionFocusRect>
#include <QStylePainter>
#include <QToolButton>

namespace vrk {
namespace {

QToolButton* make_arrow(QWidget* parent, Qt::ArrowType arrow, const QString& name)
{
    auto* button = new QToolButton(parent);
    button->setObjectName(name);
    button->setArrowType(arrow);
    button->setAutoRepeat(true);
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

SpinArrows::SpinArrows(QWidget* parent)
    : QSlider(Qt::Vertical, parent), m_up(make_arrow(this, Qt::UpArrow, QStringLiteral("up"))),
      m_down(make_arrow(this, Qt::DownArrow, QStringLiteral("down")))
{
    setFocusPolicy(Qt::StrongFocus);
    connect(m_up, &QToolButton::clicked, this,
            [this] { triggerAction(QAbstractSlider::SliderSingleStepAdd); });
    connect(m_down, &QToolButton::clicked, this,
            [this] { triggerAction(QAbstractSlider::SliderSingleStepSub); });
}

QSize SpinArrows::sizeHint() const
{
    return {21, 21};
}
QSize SpinArrows::minimumSizeHint() const
{
    return {12, 12};
}

void SpinArrows::paintEvent(QPaintEvent*)
{
    // The arrows draw themselves; the control only shows where the keyboard is.
    if (!hasFocus())
        return;
    QStylePainter painter(this);
    QStyleOptionFocusRect option;
    option.initFrom(this);
    painter.drawPrimitive(QStyle::PE_FrameFocusRect, option);
}

void SpinArrows::resizeEvent(QResizeEvent* event)
{
    QSlider::resizeEvent(event);
    // One pixel all round stays free for the focus frame.
    const QRect inner = rect().adjusted(1, 1, -1, -1);
    const int upper_height = inner.height() / 2;
    m_up->setGeometry(inner.left(), inner.top(), inner.width(), upper_height);
    m_down->setGeometry(inner.left(), inner.top() + upper_height, inner.width(),
                        inner.height() - upper_height);
}

// Only the arrows move the value by mouse; a click on the control's edge just focuses it.
void SpinArrows::mousePressEvent(QMouseEvent* event)
{
    setFocus(Qt::MouseFocusReason);
    event->accept();
}
void SpinArrows::mouseMoveEvent(QMouseEvent* event)
{
    event->accept();
}
void SpinArrows::mouseReleaseEvent(QMouseEvent* event)
{
    event->accept();
}

} // namespace vrk
