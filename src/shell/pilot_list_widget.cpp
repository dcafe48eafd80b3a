#include "pilot_list_widget.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vrk {
namespace {

QStringList local_files(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls()) {
        if (url.isLocalFile())
            paths.append(url.toLocalFile());
    }
    return paths;
}

} // namespace

PilotListWidget::PilotListWidget(QWidget* parent) : QListWidget(parent)
{
    setAcceptDrops(true);
    // Entries move within the list; files come from outside (below).
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSortingEnabled(false);
    setUniformItemSizes(true);
}

void PilotListWidget::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this) {
        QListWidget::dragEnterEvent(event);
        return;
    }
    if (!local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PilotListWidget::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        QListWidget::dragMoveEvent(event);
        return;
    }
    if (!local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PilotListWidget::dropEvent(QDropEvent* event)
{
    if (event->source() == this) {
        QListWidget::dropEvent(event);
        return;
    }
    const QStringList paths = local_files(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT files_dropped(paths);
}

} // namespace vrk
