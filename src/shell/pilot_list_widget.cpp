/*
 * Keeps the pilot entries as its own items and fills in their names later. Inserted rows send
 * their paths to the name reader, whose results come back to show_summaries and are matched to
 * entries by path. Until then an entry shows just its path. Drags within the list are carried out
 * by the base class, while files from outside are only announced through files_dropped.
 */
#include "pilot_list_widget.h"

#include "pilot_list_delegate.h"
#include "pilot_names.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>

namespace vrk {
namespace {

// Gives the paths of the local files among the URLs, in their order, and an empty list for no
// data, no URLs or only remote ones.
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
    setItemDelegate(new PilotListDelegate(this));
    m_names = new PilotNameReader(
        [this](const QHash<QString, PilotSummary>& read) { show_summaries(read); }, this);
    connect(m_names, &PilotNameReader::idle, this, &PilotListWidget::names_read);
    // Covers every way of adding entries, so callers need not ask for names themselves. An entry
    // must already have its path as text when it is inserted, because the text is read right here.
    connect(model(), &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                QStringList paths;
                paths.reserve(last - first + 1);
                // Qt gives the last row inclusively: rows 4 to 6 are three paths.
                for (int row = first; row <= last; ++row)
                    paths.append(item(row)->text());
                m_names->request(paths);
            });
}

PilotListWidget::~PilotListWidget() = default;

void PilotListWidget::refresh_names(const QStringList& paths)
{
    m_names->request(paths);
}

bool PilotListWidget::reading_names() const
{
    return m_names->is_reading();
}

// Matching by path instead of row means entries may have moved or gone since the request. A path
// listed twice is updated in both places, and entries without a result keep what they show.
void PilotListWidget::show_summaries(const QHash<QString, PilotSummary>& summaries)
{
    for (int row = 0; row < count(); ++row) {
        QListWidgetItem* entry = item(row);
        const auto found = summaries.constFind(entry->text());
        if (found == summaries.cend())
            continue;
        const PilotSummary& pilot = found.value();
        if (pilot.readable()) {
            // Name "Ada" and robot "Rex" become "Ada, Rex"; without a robot the comma is left out
            // too.
            const QString names = pilot.robot.isEmpty()
                                      ? pilot.name
                                      : pilot.name + QStringLiteral(", ") + pilot.robot;
            entry->setData(NamesRole, names);
            // Takes away the warning icon of an earlier failed reading, for a file that has since
            // become readable.
            entry->setData(Qt::DecorationRole, QVariant());
            // Both values go into one arg call, so a "%2" within a name is not taken for a place
            // to fill.
            entry->setData(Qt::AccessibleDescriptionRole,
                           QStringLiteral("Name: %1, robot: %2").arg(pilot.name, pilot.robot));
            entry->setToolTip(QStringLiteral("%1\nName: %2\nRobot: %3")
                                  .arg(entry->text(), pilot.name, pilot.robot));
        } else {
            // Names from an earlier successful reading must not stay beside the warning.
            entry->setData(NamesRole, QVariant());
            entry->setIcon(style()->standardIcon(QStyle::SP_MessageBoxWarning));
            entry->setData(Qt::AccessibleDescriptionRole, pilot.problem);
            entry->setToolTip(QStringLiteral("%1\n%2").arg(entry->text(), pilot.problem));
        }
    }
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
        // The items live in this widget, so the base class can move the entry itself.
        QListWidget::dropEvent(event);
        return;
    }
    const QStringList paths = local_files(event->mimeData());
    if (paths.isEmpty())
        return;
    // Accepted only once there are files to hand over. The list stays unchanged here; adding
    // entries is up to whoever receives the signal.
    event->acceptProposedAction();
    Q_EMIT files_dropped(paths);
}

} // namespace vrk
