/*
 * A Qt list model of pilot entries whose names, robots and problems arrive later, in batches from
 * a PilotNameReader. New or changed entries are requested by resolved path; show_summaries()
 * stores what comes back by that path and announces the rows it belongs to. As summaries hang on
 * paths and not on rows, moving or removing a row needs no new reading, and entries with the same
 * path share one. Code that changes the entries or their order has to clear m_rows_known, or a
 * later batch would be announced for the wrong rows.
 */
#include "pilot_list_model.h"

#include "pilot_names.h"
#include "pilot_roles.h"

#include <QThreadPool>

#include <algorithm>

namespace vrk {

PilotListModel::PilotListModel(Resolve resolve, QObject* parent)
    : QAbstractListModel(parent), m_resolve(std::move(resolve))
{
    m_names = new PilotNameReader(
        [this](const QHash<QString, PilotSummary>& read) { show_summaries(read); }, this);
    connect(m_names, &PilotNameReader::idle, this, &PilotListModel::names_read);
}

PilotListModel::~PilotListModel() = default;

int PilotListModel::rowCount(const QModelIndex& parent) const
{
    // Only the invalid root index has rows; a count for a valid parent would make the list a tree.
    return parent.isValid() ? 0 : int(m_entries.size());
}

QString PilotListModel::path(int row) const
{
    return m_resolve(m_entries.at(row));
}

QVariant PilotListModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= m_entries.size())
        return {};
    const QString& entry = m_entries.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return entry;
    if (role == PilotPathRole)
        return m_resolve(entry);
    // Views ask for many other roles, such as fonts and colours: these are turned away before the
    // path is resolved and looked up.
    if (role != PilotNamesRole && role != PilotProblemRole && role != Qt::ToolTipRole &&
        role != Qt::AccessibleDescriptionRole)
        return {};
    const auto found = m_summaries.constFind(m_resolve(entry));
    // Until the reader has brought this path, the roles below are simply empty; the dataChanged()
    // that follows makes views ask again.
    if (found == m_summaries.cend())
        return {};
    const PilotSummary& pilot = found.value();
    switch (role) {
    case PilotNamesRole:
        if (!pilot.readable())
            return {};
        return pilot.robot.isEmpty() ? pilot.name : pilot.name + QStringLiteral(", ") + pilot.robot;
    case PilotProblemRole:
        return pilot.readable() ? QString() : pilot.problem;
    case Qt::ToolTipRole:
        return pilot.readable()
                   ? QStringLiteral("%1\nName: %2\nRobot: %3").arg(entry, pilot.name, pilot.robot)
                   : QStringLiteral("%1\n%2").arg(entry, pilot.problem);
    default:
        return pilot.readable() ? QStringLiteral("Name: %1, robot: %2").arg(pilot.name, pilot.robot)
                                : pilot.problem;
    }
}

Qt::ItemFlags PilotListModel::flags(const QModelIndex& index) const
{
    // Entries are dragged to move them; drops land between them, never on one.
    if (!index.isValid())
        return Qt::ItemIsDropEnabled;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled |
           Qt::ItemNeverHasChildren;
}

Qt::DropActions PilotListModel::supportedDropActions() const
{
    return Qt::MoveAction;
}

QHash<int, QByteArray> PilotListModel::roleNames() const
{
    QHash<int, QByteArray> names = QAbstractListModel::roleNames();
    names.insert(PilotPathRole, "path");
    names.insert(PilotNamesRole, "names");
    names.insert(PilotProblemRole, "problem");
    return names;
}

void PilotListModel::refresh(const QStringList& paths)
{
    m_names->request(paths);
}

void PilotListModel::refresh_all()
{
    // Every entry is asked for below.
    m_names->cancel();
    QStringList paths;
    paths.reserve(m_entries.size());
    for (const QString& entry : std::as_const(m_entries))
        paths.append(m_resolve(entry));
    m_names->request(paths);
}

bool PilotListModel::reading_names() const
{
    return m_names->is_reading();
}

bool PilotListModel::matches(int row, const QString& text) const
{
    const QString path = m_resolve(m_entries.at(row));
    if (path.contains(text, Qt::CaseInsensitive))
        return true;
    // An entry not read yet, or one that cannot be read, is found by its path alone.
    const auto found = m_summaries.constFind(path);
    return found != m_summaries.cend() && found->readable() &&
           (found->name.contains(text, Qt::CaseInsensitive) ||
            found->robot.contains(text, Qt::CaseInsensitive));
}

void PilotListModel::insert_entries(int row, const QStringList& entries)
{
    if (entries.isEmpty())
        return;
    // Qt counts the last row in, hence the - 1: two entries at row 5 are announced as 5 to 6.
    beginInsertRows({}, row, row + int(entries.size()) - 1);
    m_rows_known = false;
    QStringList paths;
    paths.reserve(entries.size());
    if (row == m_entries.size()) {
        m_entries.append(entries);
    } else {
        // The growing offset keeps the given order: X Y put at row 1 of A B gives A X Y B.
        for (qsizetype at = 0; at < entries.size(); ++at)
            m_entries.insert(row + at, entries.at(at));
    }
    endInsertRows();
    // Names are asked for only once the rows are in, so that a summary coming back finds its row.
    for (const QString& entry : entries)
        paths.append(m_resolve(entry));
    m_names->request(paths);
}

void PilotListModel::remove_entries(int row, int count)
{
    if (count <= 0)
        return;
    beginRemoveRows({}, row, row + count - 1);
    m_rows_known = false;
    // The summaries stay in m_summaries, so when an undo brings the entry back its last known name
    // shows at once, while it is read again.
    m_entries.remove(row, count);
    endRemoveRows();
}

void PilotListModel::move_entry(int from, int to)
{
    // beginMoveRows() refuses a move onto the same row, and endMoveRows() must not follow a
    // refusal.
    if (from == to)
        return;
    // Qt counts the destination before the move: below the entry it is one further.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // QList counts the destination after the move: A B C D from 0 to 2 is announced with 3 and
    // becomes B C A D, while from 2 to 0 both numbers agree.
    m_entries.move(from, to);
    m_rows_known = false;
    endMoveRows();
}

void PilotListModel::set_entries(const QList<int>& rows, const QStringList& entries)
{
    QStringList paths;
    paths.reserve(rows.size());
    for (qsizetype at = 0; at < rows.size(); ++at) {
        m_entries[rows.at(at)] = entries.at(at);
        paths.append(m_resolve(entries.at(at)));
    }
    m_rows_known = false;
    // Without roles the signal means that anything may have changed, since a new path brings
    // another summary or none yet.
    rows_changed(rows, {});
    m_names->request(paths);
}

// Takes its own copy of the rows because it sorts them. Rows 7, 3, 2, 3 become 2, 3, 3, 7 and give
// two signals, 2 to 3 and 7 to 7; the <= in the loop lets a repeated row stay in its run.
void PilotListModel::rows_changed(QList<int> rows, const QList<int>& roles)
{
    std::sort(rows.begin(), rows.end());
    for (qsizetype at = 0; at < rows.size();) {
        qsizetype end = at + 1;
        while (end < rows.size() && rows.at(end) <= rows.at(end - 1) + 1)
            ++end;
        Q_EMIT dataChanged(index(rows.at(at)), index(rows.at(end - 1)), roles);
        at = end;
    }
}

void PilotListModel::reset_entries(const QStringList& entries)
{
    // The names still to be read are of the entries that go.
    m_names->cancel();
    beginResetModel();
    m_entries = entries;
    m_rows_known = false;
    // Thousands of names take a while to free: they go on another thread.
    if (m_summaries.size() > 1024)
        QThreadPool::globalInstance()->start([gone = std::exchange(m_summaries, {})] {});
    // Empties a smaller hash here; after the exchange above there is nothing left to clear.
    m_summaries.clear();
    endResetModel();
    // Asked for only after the reset has ended, when views already know the new rows.
    refresh_all();
}

void PilotListModel::show_summaries(const QHash<QString, PilotSummary>& summaries)
{
    // Everything is stored before the first signal, as a view may call data() straight from
    // dataChanged() and has to find the new summaries.
    for (auto read = summaries.cbegin(); read != summaries.cend(); ++read)
        m_summaries.insert(read.key(), read.value());
    // Only the rows read are touched, one signal for each run of neighbouring rows.
    const QMultiHash<QString, int>& rows = rows_by_path();
    QList<int> touched;
    touched.reserve(summaries.size());
    for (auto read = summaries.cbegin(); read != summaries.cend(); ++read) {
        // QMultiHash keeps equal keys together, so the walk stops at the first other key. A file
        // entered at rows 2 and 9 touches both; a path whose entry has gone meanwhile touches
        // none.
        for (auto row = rows.constFind(read.key()); row != rows.cend() && row.key() == read.key();
             ++row)
            touched.append(row.value());
    }
    rows_changed(std::move(touched), {PilotNamesRole, PilotProblemRole, Qt::ToolTipRole,
                                      Qt::AccessibleDescriptionRole, Qt::DecorationRole});
}

const QMultiHash<QString, int>& PilotListModel::rows_by_path()
{
    // Edits only clear the flag, so several in a row cost one rebuild, at the next batch of names.
    if (!m_rows_known) {
        m_rows_by_path.clear();
        m_rows_by_path.reserve(m_entries.size());
        for (int row = 0; row < m_entries.size(); ++row)
            m_rows_by_path.insert(m_resolve(m_entries.at(row)), row);
        m_rows_known = true;
    }
    return m_rows_by_path;
}

} // namespace vrk
