/*
 * Makes a label both the source and the target of drags within one window. A left press packs the
 * tag as UTF-8 under a private MIME type and starts the drag; the target's enter, move and drop
 * handlers share one check, and an accepted drop is passed on through dropped(). Accepting drops
 * is not switched on here, so a target needs setAcceptDrops(true) from its user.
 */
#include "drag_image.h"

#include <QDrag>
#include <QDropEvent>
#include <QMimeData>

namespace vrk {

DragImage::DragImage(QWidget* parent) : QLabel(parent) {}

QString DragImage::mime_type()
{
    return QStringLiteral("application/x-vrk-control");
}

void DragImage::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QLabel::mousePressEvent(event);
        return;
    }
    // Dragging starts as soon as the button goes down, like the game's own editor controls.
    auto* drag = new QDrag(this);
    auto* mime = new QMimeData;
    mime->setData(mime_type(), m_tag.toUtf8());
    drag->setMimeData(mime);
    if (!pixmap().isNull())
        drag->setPixmap(pixmap());
    // exec() returns only when the drag has ended, so slots connected to dropped() run during this
    // call.
    drag->exec(Qt::MoveAction);
}

bool DragImage::is_own_window_drag(const QDropEvent* event) const
{
    // source() is null for a drag from another application, which is thereby refused.
    const auto* source = qobject_cast<const QWidget*>(event->source());
    return source && source->window() == window() && event->mimeData()->hasFormat(mime_type());
}

void DragImage::dragEnterEvent(QDragEnterEvent* event)
{
    if (is_own_window_drag(event))
        event->acceptProposedAction();
}

void DragImage::dragMoveEvent(QDragMoveEvent* event)
{
    if (is_own_window_drag(event))
        event->acceptProposedAction();
}

void DragImage::dropEvent(QDropEvent* event)
{
    if (!is_own_window_drag(event))
        return;
    event->acceptProposedAction();
    Q_EMIT dropped(qobject_cast<QWidget*>(event->source()),
                   QString::fromUtf8(event->mimeData()->data(mime_type())));
}

} // namespace vrk
