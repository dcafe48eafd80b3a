/*
 * Shows the pilot entries and turns drops into signals without changing the model itself. Row
 * numbers going in and out are those of the unfiltered entries, mapped through the proxy when
 * there is one. Drags from the list itself become a move request, and drags from elsewhere count
 * only if they carry local files.
 */
#include "pilot_list_view.h"

#include "pilot_list_delegate.h"

#include <QAbstractProxyModel>
#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vrk {
namespace {

// Web addresses and other URLs that are not local files are skipped, so a mixed drop gives only
// its files. An empty result means there is nothing to accept.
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

PilotListView::PilotListView(QWidget* parent) : QListView(parent)
{
    setAcceptDrops(true);
    // Entries move within the list; files come from outside (below).
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::InternalMove);
    setDefaultDropAction(Qt::MoveAction);
    setDropIndicatorShown(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setItemDelegate(new PilotListDelegate(this));
}

// Counts the source's rows when a proxy is in place, so filtering does not change the result.
// Without a model, or with a proxy that has no source, it is 0.
int PilotListView::count() const
{
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model());
    const QAbstractItemModel* entries = proxy ? proxy->sourceModel() : model();
    return entries ? entries->rowCount() : 0;
}

int PilotListView::tournament_row(const QModelIndex& shown) const
{
    const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model());
    const QModelIndex entry = proxy ? proxy->mapToSource(shown) : shown;
    return entry.isValid() ? entry.row() : -1;
}

int PilotListView::selected_row() const
{
    if (!selectionModel())
        return -1;
    const QModelIndexList selected = selectionModel()->selectedIndexes();
    return selected.isEmpty() ? -1 : tournament_row(selected.constFirst());
}

void PilotListView::select_row(int row)
{
    QModelIndex shown;
    if (row >= 0 && row < count()) {
        if (const auto* proxy = qobject_cast<const QAbstractProxyModel*>(model()))
            shown = proxy->mapFromSource(proxy->sourceModel()->index(row, 0));
        else
            shown = model()->index(row, 0);
    }
    // An entry that the filter hides maps to an invalid index and ends here too. Current index and
    // selection are separate in Qt, so both are cleared.
    if (!shown.isValid()) {
        setCurrentIndex({});
        clearSelection();
        return;
    }
    setCurrentIndex(shown);
}

// Stops drags of entries only. Files from outside are still accepted while the list is filtered.
void PilotListView::set_moves_enabled(bool enabled)
{
    m_moves_enabled = enabled;
    setDragEnabled(enabled);
}

void PilotListView::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this) {
        QListView::dragEnterEvent(event);
        return;
    }
    if (!local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PilotListView::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this) {
        QListView::dragMoveEvent(event);
        return;
    }
    if (!local_files(event->mimeData()).isEmpty())
        event->acceptProposedAction();
}

void PilotListView::dropEvent(QDropEvent* event)
{
    if (event->source() == this) {
        // The document moves the entry; the view only says where to.
        const int from = selected_row();
        const QPoint at = event->position().toPoint();
        const QModelIndex onto = indexAt(at);
        int before = count();
        if (onto.isValid()) {
            const QRect rect = visualRect(onto);
            // The upper half of an entry means before it, the lower half after it. A drop on empty
            // space keeps the count, meaning the end. The view's row serves as the entry's row
            // here, which holds only while nothing is filtered out.
            before = at.y() < rect.center().y() ? onto.row() : onto.row() + 1;
        }
        // Nothing is left for the drag to remove afterwards.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        // The base class's drop handler is not called, so its dragging state and the drop
        // indicator are cleared here.
        setState(NoState);
        viewport()->update();
        // Taking the entry out shifts later ones up by one. Row 1 dropped on the lower half of row
        // 3 gives before = 4 and to = 3. Row 3 dropped on the upper half of row 1 gives 1. Row 2
        // dropped just above or below itself gives 2, and nothing is asked for.
        const int to = before > from ? before - 1 : before;
        if (from >= 0 && to != from)
            Q_EMIT move_requested(from, to);
        return;
    }
    const QStringList paths = local_files(event->mimeData());
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    Q_EMIT files_dropped(paths);
}

} // namespace vrk
