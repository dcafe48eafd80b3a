/*
 * Widens a fixed-size window to reveal a picture panel and restores its size afterwards. The
 * constructor takes the window's size at that moment as the closed one, so the window must have
 * its final size first. Clicks and direct calls both go through set_open(), which keeps button,
 * tip, panel and window size in step.
 */
#include "picture_fold.h"

#include "picture_preview.h"

#include <QGroupBox>
#include <QToolButton>

namespace vrk {
namespace {

constexpr int padding = 10;

} // namespace

PictureFold::PictureFold(QWidget& window, QWidget* button_parent, QRect button_place,
                         const QString& title, int top, QSize picture_box, const QString& what)
    : QObject(&window), m_window(window), m_closed_size(window.size())
{
    m_button = new QToolButton(button_parent);
    m_button->setObjectName(QStringLiteral("picture_fold"));
    m_button->setCheckable(true);
    m_button->setAutoRaise(true);
    m_button->setGeometry(button_place);

    m_panel = new QGroupBox(title, &window);
    m_panel->setObjectName(QStringLiteral("picture_panel"));
    m_preview = new PicturePreview(picture_box, what, m_panel);
    const int title_height = m_panel->fontMetrics().height() + 4;
    m_preview->move(padding, title_height + padding / 2);
    // QRect::bottom() is top + height - 1, hence the + 1 before the padding.
    m_panel->setGeometry(m_closed_size.width(), top, m_preview->width() + 2 * padding,
                         m_preview->geometry().bottom() + 1 + padding);
    m_panel->hide();

    connect(m_button, &QToolButton::toggled, this, &PictureFold::set_open);
    // A new button is unchecked already and would send no toggled(), so the closed arrow, tip and
    // size are set by a direct call.
    set_open(false);
}

bool PictureFold::is_open() const
{
    return m_button->isChecked();
}

void PictureFold::set_open(bool open)
{
    // If this changes the button, toggled() calls set_open() again with the same value; that inner
    // call finds nothing to change, so the nesting ends there.
    m_button->setChecked(open);
    m_button->setArrowType(open ? Qt::LeftArrow : Qt::RightArrow);
    const QString tip = open ? QStringLiteral("Hide the %1").arg(m_panel->title().toLower())
                             : QStringLiteral("Show the %1").arg(m_panel->title().toLower());
    m_button->setToolTip(tip);
    m_button->setAccessibleName(tip);
    const QSize size =
        open ? QSize(m_closed_size.width() + m_panel->width() + padding,
                     std::max(m_closed_size.height(), m_panel->geometry().bottom() + 1 + padding))
             : m_closed_size;
    m_panel->setVisible(open);
    m_window.setFixedSize(size);
}

} // namespace vrk
