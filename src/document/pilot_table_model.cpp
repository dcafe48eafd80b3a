/*
 * Presents a source list model of pilot files as a table: the row's number first, then a column
 * per pilot item, then the file's path. Signals of the source keep the rows in step with it, one
 * table row per top-level source row. Files are read in batches on pool threads, and a result
 * finds its row by an id, because rows may move or go while a read runs. Edits go straight into
 * the files, then into the packed pilots held by the rows, and are pushed on the undo stack as one
 * step.
 */
#include "pilot_table_model.h"

#include "files/relink.h"

#include "file_write_step.h"

#include "pilot_roles.h"
#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"

#include <QColor>
#include <QSet>
#include <QThreadPool>
#include <QUndoCommand>
#include <QUndoStack>
#include <QtConcurrent>

#include <algorithm>
#include <cmath>

namespace vrk {
namespace {

// The first batch is small so that the first screen fills at once; the others keep the
// threads busy without holding the window up when their rows are shown.
constexpr int first_batch = 64;
constexpr int batch_size = 512;

// The columns the table shows until the user chooses others, in the table's order.
QList<int> default_items()
{
    using P = PilotRecord;
    QList<int> items;
    for (QString P::*field :
         {&P::name,           &P::robot,           &P::speed,        &P::power,
          &P::endurance,      &P::offense,         &P::defense,      &P::attitude_normal,
          &P::attitude_hyper, &P::attitude_jump,   &P::attitude_def, &P::attitude_sniper,
          &P::arm_speed,      &P::arm_power,       &P::leg_speed,    &P::leg_power,
          &P::armor,          &P::stun_resistance, &P::money,        &P::wins,
          &P::losses,         &P::learning})
        items.append(pilot_items::item_of(field));
    items.append(pilot_items::item_of(&P::forget));
    items.append(pilot_items::item_of(&P::required_enemy));
    items.append(pilot_items::item_of(&P::photo_filename));
    return items;
}

// Accepts only QString members, so a field of another type has to go to pilot_items::item_of
// directly.
int item_of_field(QString PilotRecord::*field)
{
    return pilot_items::item_of(field);
}

// The header of an item's column: the label its window gives it, told apart where the windows
// tell two fields apart only by where they stand (a switch and its value, the photo's fields).
QString column_title(int item)
{
    const PilotField& field = pilot_field(item);
    // A photo field labelled "Width", say, becomes "Photo width"; a label that already starts with
    // "Photo" is left as it is.
    if (field.group == PilotGroup::Photo && !field.label.startsWith(u"Photo"))
        return QStringLiteral("Photo ") + field.label.toLower();
    if (pilot_items::kind(item) == pilot_items::Kind::Flag) {
        // A switch gets " on" only if a different item carries the same label, so a switch with a
        // label of its own keeps it unchanged.
        for (const PilotField& other : pilot_fields()) {
            if (other.item != item && other.label == field.label)
                return field.label + QStringLiteral(" on");
        }
    }
    return field.label;
}

// Whether a column counts as numeric is a property of the item, not of the loaded files. Text
// items without bounds are judged by the value a default-constructed record gives them: if that
// parses as a number, the column is numeric.
bool holds_number(int item)
{
    if (pilot_items::kind(item) != pilot_items::Kind::Text || pilot_field(item).bounds)
        return true;
    const QString preset = text_item(PilotRecord{}, item);
    bool number = false;
    preset.toDouble(&number);
    return number;
}

QVariant warning_colour()
{
    return QColor(255, 214, 153);
}

} // namespace

PilotTableModel::PilotTableModel(QAbstractItemModel* source, QUndoStack* undo_stack,
                                 QObject* parent)
    : QAbstractTableModel(parent), m_source(source), m_undo_stack(undo_stack)
{
    // The default items come first and the others follow in the order of pilot_fields(), so each
    // item gets one column and the default view needs no reordering.
    const QList<int> defaults = default_items();
    for (const int item : defaults)
        m_column_items.push_back(item);
    for (const PilotField& field : pilot_fields()) {
        if (!defaults.contains(field.item))
            m_column_items.push_back(field.item);
    }
    // The inverse of m_column_items. Items count from 1 and the first column is the row number,
    // hence both offsets: item 5 at index 2 of m_column_items is stored as m_item_columns[4] = 3.
    // An item without a column stays at -1.
    m_item_columns.assign(pilot_items::count, -1);
    for (size_t i = 0; i < m_column_items.size(); ++i)
        m_item_columns[size_t(m_column_items[i] - 1)] = int(i) + 1;

    using M = PilotTableModel;
    connect(source, &QAbstractItemModel::rowsAboutToBeInserted, this,
            &M::source_rows_about_to_be_inserted);
    connect(source, &QAbstractItemModel::rowsInserted, this, &M::source_rows_inserted);
    connect(source, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            &M::source_rows_about_to_be_removed);
    connect(source, &QAbstractItemModel::rowsRemoved, this, &M::source_rows_removed);
    connect(source, &QAbstractItemModel::rowsAboutToBeMoved, this,
            &M::source_rows_about_to_be_moved);
    connect(source, &QAbstractItemModel::rowsMoved, this, &M::source_rows_moved);
    connect(source, &QAbstractItemModel::dataChanged, this, &M::source_data_changed);
    // Only opens the reset; source_reset(), run on modelReset, closes it.
    connect(source, &QAbstractItemModel::modelAboutToBeReset, this, [this] { beginResetModel(); });
    connect(source, &QAbstractItemModel::modelReset, this, &M::source_reset);
    // A new layout of the source is taken as a full reset, since its rows may stand in another
    // order. Nothing was opened beforehand here, so both halves of the reset happen in this one
    // slot.
    connect(source, &QAbstractItemModel::layoutChanged, this, [this] {
        beginResetModel();
        source_reset();
    });
    // source_reset() ends with endResetModel(), so the first fill needs its opening half as well.
    beginResetModel();
    source_reset();
}

// Batches still running are waited for, and their results are dropped. Each watcher is
// disconnected first, so that take_batch() cannot be called on a model that is being destroyed.
PilotTableModel::~PilotTableModel()
{
    m_to_read.clear();
    for (QFutureWatcher<Batch>* watcher : std::as_const(m_running)) {
        watcher->disconnect(this);
        watcher->waitForFinished();
        delete watcher;
    }
}

int PilotTableModel::name_item()
{
    return item_of_field(&PilotRecord::name);
}

// Returns 0 for the row number, the file column and any column outside the table. Items count from
// 1, so callers use 0 as "no item here".
int PilotTableModel::item_of_column(int column) const
{
    if (column <= enemy_column || column >= file_column())
        return 0;
    return m_column_items[size_t(column - 1)];
}

int PilotTableModel::column_of_item(int item) const
{
    return item >= 1 && item <= pilot_items::count ? m_item_columns[size_t(item - 1)] : -1;
}

// These are column numbers, not items, and they include the two outer columns, which have no item.
QList<int> PilotTableModel::default_columns() const
{
    QList<int> columns{enemy_column};
    for (const int item : default_items())
        columns.append(column_of_item(item));
    columns.append(file_column());
    return columns;
}

// A name for the column that does not depend on its position; column_of_key() turns it back into a
// number.
QString PilotTableModel::column_key(int column) const
{
    if (column == enemy_column)
        return QStringLiteral("enemy");
    if (column == file_column())
        return QStringLiteral("file");
    return pilot_items::field_name(item_of_column(column));
}

// Compares the key with that of each column in turn and gives -1 for a key no column has.
int PilotTableModel::column_of_key(const QString& key) const
{
    for (int column = 0; column < columnCount(); ++column) {
        if (column_key(column) == key)
            return column;
    }
    return -1;
}

bool PilotTableModel::is_numeric_column(int column) const
{
    if (column == enemy_column)
        return true;
    const int item = item_of_column(column);
    return item != 0 && holds_number(item);
}

int PilotTableModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int PilotTableModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : file_column() + 1;
}

// A failed read also sets the read flag but leaves the pilot null, so both are tested: true means
// there are values to show. The row must be within the table; this is not checked here, nor in
// path() and value().
bool PilotTableModel::is_read(int row) const
{
    return m_rows[size_t(row)].read && !m_rows[size_t(row)].pilot.is_null();
}

QString PilotTableModel::path(int row) const
{
    return m_rows[size_t(row)].path;
}

QString PilotTableModel::value(int row, int item) const
{
    return m_rows[size_t(row)].pilot.text(item);
}

// The number is a row of this table, counted from 0: "3" becomes "3: Ann" if row 3 is read and its
// pilot is called Ann. Text that is no whole number, or that points outside the table or at an
// unread row, comes back unchanged.
QString PilotTableModel::enemy_shown(const QString& number) const
{
    bool whole = false;
    const int enemy = number.trimmed().toInt(&whole);
    if (!whole || enemy < 0 || enemy >= rowCount() || !is_read(enemy))
        return number;
    // Both arguments go in with one call, so a percent sign in the text or the name is not taken
    // for a placeholder.
    return QStringLiteral("%1: %2").arg(number, name(enemy));
}

// False means the cell has no number to sort by: the file column, or a row without a pilot. A
// Hundredths item is given in hundredths, which is enough for sorting; the range check in data()
// divides by 100 itself.
bool PilotTableModel::sort_number(int row, int column, double& number) const
{
    if (column == enemy_column) {
        number = row;
        return true;
    }
    const int item = item_of_column(column);
    if (!item || !is_read(row))
        return false;
    if (pilot_items::kind(item) != pilot_items::Kind::Text) {
        number = classify_item(m_rows[size_t(row)].pilot.bytes(item)).number;
        return true;
    }
    number = leading_number_value(value(row, item));
    return true;
}

// The row number column gives an empty string here, as its order comes from sort_number().
QString PilotTableModel::sort_text(int row, int column) const
{
    if (column == file_column())
        return path(row);
    const int item = item_of_column(column);
    return item ? value(row, item) : QString();
}

// Uses nothing of the model, because the batches call it on pool threads. The line breaks keep a
// search from matching across the end of one part and the start of the next. The text is lower
// case, so what is searched for has to be lower case too.
QString PilotTableModel::search_text_of(const PackedPilot& pilot, const QString& path)
{
    static const int robot = item_of_field(&PilotRecord::robot);
    return (pilot.text(name_item()) + u'\n' + pilot.text(robot) + u'\n' + path).toLower();
}

QVariant PilotTableModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    const int row = index.row();
    const int column = index.column();
    const Row& entry = m_rows[size_t(row)];
    const int item = item_of_column(column);

    // Answered before the columns are told apart, so any cell of a row gives its path, read or
    // not.
    if (role == PilotPathRole)
        return entry.path;
    if (column == enemy_column)
        return role == Qt::DisplayRole || role == Qt::EditRole ? QVariant(row) : QVariant();
    if (column == file_column()) {
        switch (role) {
        case Qt::DisplayRole:
        case Qt::EditRole:
            return entry.path;
        case Qt::ToolTipRole:
            // The reason a file could not be read appears only in this column; the item columns of
            // such a row stay blank.
            return entry.error.isEmpty() ? entry.path : entry.error;
        case PilotProblemRole:
            return entry.error.isEmpty() ? QVariant() : QVariant(entry.error);
        case Qt::BackgroundRole:
            return entry.error.isEmpty() ? QVariant() : warning_colour();
        default:
            return {};
        }
    }
    // From here on the column has an item and the row has a pilot, which the code below relies on.
    if (!is_read(row))
        return {};

    const QString text = entry.pilot.text(item);
    // Says what is wrong with the cell, or gives an empty string. It is a lambda so that only the
    // roles that need it pay for the checks. Nothing is cached: the answer follows the current row
    // count and names, so views have to be told when those change, which numbers_moved() does.
    const auto problem = [&]() -> QString {
        const PilotField& field = pilot_field(item);
        if (pilot_items::kind(item) == pilot_items::Kind::Flag) {
            // 2 is the greyed state, a value the files may hold.
            if (text != u"0" && text != u"1" && text != u"2")
                return QStringLiteral("%1 holds \"%2\" where 0, 1 or 2 belongs.")
                    .arg(column_title(item), text);
            return {};
        }
        // The number is checked only while its switch holds "1".
        if (item == item_of_field(&PilotRecord::required_enemy) &&
            entry.pilot.text(pilot_items::item_of(&PilotRecord::required_enemy_on)) == u"1") {
            bool whole = false;
            const int enemy = text.trimmed().toInt(&whole);
            // With four rows the numbers 0 to 3 name a pilot; "4", "-1" and "x" end up here.
            if (!whole || enemy < 0 || enemy >= rowCount())
                return QStringLiteral("Required Enemy %1 names no pilot of the tournament.")
                    .arg(text);
            if (enemy == row)
                return QStringLiteral("Required Enemy %1 names this pilot itself.").arg(text);
            // The callback is optional, and an empty answer means there is nothing to compare. Its
            // answer is compared with the source's display text for the row, so it has to be in
            // that same form, not an absolute path where the entry is relative.
            if (m_enemy_meant) {
                const QString meant = m_enemy_meant(row, enemy);
                const QString now = m_source->index(enemy, 0).data().toString();
                if (!meant.isEmpty() && meant != now)
                    return QStringLiteral("Required Enemy %1 named %2 when the tournament was "
                                          "loaded or saved; %1 is now %3. The tournament check "
                                          "offers to renumber it.")
                        .arg(text, last_path_part(meant),
                             name(enemy).isEmpty() ? last_path_part(now) : name(enemy));
            }
        }
        if (!field.bounds)
            return {};
        double number = 0;
        // Cannot fail here: the item is set and the row is read.
        sort_number(row, column, number);
        // The bounds are in whole units, so a stored 150 is compared as 1.5.
        if (pilot_items::kind(item) == pilot_items::Kind::Hundredths)
            number /= 100;
        // Both bounds are allowed values. A NaN fails both comparisons and is therefore reported
        // as outside.
        if (number >= field.bounds->lower && number <= field.bounds->upper)
            return {};
        return QStringLiteral("%1 %2 lies outside %3.")
            .arg(column_title(item), text, pilot_field_range_caption(item));
    };

    switch (role) {
    case Qt::DisplayRole:
        if (pilot_items::kind(item) == pilot_items::Kind::Hundredths)
            return forget_shown(entry.pilot.bytes(item));
        // A switch that is off requires no enemy, whatever number the file keeps.
        if (item == item_of_field(&PilotRecord::required_enemy))
            return entry.pilot.text(pilot_items::item_of(&PilotRecord::required_enemy_on)) == u"1"
                       ? enemy_shown(text)
                       : QString();
        return text;
    // Unlike the display, this gives the bare number of a Required Enemy, "3" rather than "3:
    // Ann", and gives it even while the switch is off, so that an editor starts from what the file
    // holds.
    case Qt::EditRole:
        if (pilot_items::kind(item) == pilot_items::Kind::Hundredths)
            return forget_shown(entry.pilot.bytes(item));
        return text;
    case Qt::ToolTipRole:
    case PilotProblemRole: {
        const QString found = problem();
        return found.isEmpty() ? QVariant() : QVariant(found);
    }
    case Qt::BackgroundRole:
        return problem().isEmpty() ? QVariant() : warning_colour();
    case Qt::TextAlignmentRole:
        return is_numeric_column(column) ? QVariant(Qt::AlignRight | Qt::AlignVCenter) : QVariant();
    default:
        return {};
    }
}

QVariant PilotTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    // Row headers and sections outside the table are left to the base class.
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == NumericColumnRole)
        return is_numeric_column(section);
    const int item = item_of_column(section);
    if (role == Qt::DisplayRole) {
        if (section == enemy_column)
            return QStringLiteral("Enemy");
        if (section == file_column())
            return QStringLiteral("File");
        return column_title(item);
    }
    if (role == Qt::ToolTipRole && item) {
        const QString range = pilot_field_range_caption(item);
        return range.isEmpty() ? column_title(item)
                               : QStringLiteral("%1 (%2)").arg(column_title(item), range);
    }
    return {};
}

// A cell can be edited only when the table is not read-only, the column has an item and the row's
// file was read. All three can change while the table is open, so changes to them are announced
// through dataChanged.
Qt::ItemFlags PilotTableModel::flags(const QModelIndex& index) const
{
    Qt::ItemFlags flags = QAbstractTableModel::flags(index);
    if (index.isValid() && !m_read_only && item_of_column(index.column()) && is_read(index.row()))
        flags |= Qt::ItemIsEditable;
    return flags;
}

// A single cell takes the same path as many. The result is also false when the file already held
// the value, since then nothing was changed.
bool PilotTableModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (role != Qt::EditRole || !index.isValid())
        return false;
    return set_values({{index.row(), index.column(), value.toString()}});
}

void PilotTableModel::set_enemy_meant(EnemyMeant meant)
{
    m_enemy_meant = std::move(meant);
    // The callback decides part of the Required Enemy problems, so the column has to be asked
    // again.
    numbers_moved();
}

void PilotTableModel::set_read_only(bool read_only)
{
    if (m_read_only == read_only)
        return;
    m_read_only = read_only;
    // The flags changed for every cell.
    if (rowCount() > 0)
        Q_EMIT dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

// Works in two passes. The first checks all cells and groups them by file, so one refused value
// stops the edit before any file is touched. The second writes each file once; a file that fails
// is reported and the others go on. True means at least one file was changed.
bool PilotTableModel::set_values(const QList<CellValue>& cells)
{
    if (m_read_only)
        return false;
    struct Wanted {
        int item = 0;
        QString value;
    };
    // Keeps the order in which the files were first named, which the hash does not. Rows that list
    // the same file share one group, so it is read and written once.
    QStringList paths;
    QHash<QString, QList<Wanted>> wanted;
    QSet<int> columns;
    static const int enemy_item = item_of_field(&PilotRecord::required_enemy);
    static const int enemy_on_item = pilot_items::item_of(&PilotRecord::required_enemy_on);
    QSet<QString> enemy_picked;
    for (const CellValue& cell : cells) {
        const int item = item_of_column(cell.column);
        // Cells without an item, such as a row number or a path, and rows outside the table are
        // passed over without a message.
        if (!item || cell.row < 0 || cell.row >= rowCount())
            continue;
        const Result<QString> stored = stored_value(item, cell.text);
        if (!stored) {
            Q_EMIT problem_found(
                QStringLiteral("%1 cannot be set to \"%2\": it %3.")
                    .arg(column_title(item), printable_for_message(cell.text), stored.error()));
            return false;
        }
        const QString& path = m_rows[size_t(cell.row)].path;
        if (!wanted.contains(path))
            paths.append(path);
        QList<Wanted>& items = wanted[path];
        // A later value for the same item of the same file wins.
        items.erase(std::remove_if(items.begin(), items.end(),
                                   [item](const Wanted& w) { return w.item == item; }),
                    items.end());
        items.append({item, stored.value()});
        columns.insert(cell.column);
        // Clearing the number does not turn the switch on.
        if (item == enemy_item && !stored.value().trimmed().isEmpty())
            enemy_picked.insert(path);
    }
    // An enemy set in its cell is one the pilot requires: its switch goes on too, unless the
    // same edit sets the switch itself.
    for (const QString& path : std::as_const(enemy_picked)) {
        // Setting the enemy to "3" thus writes two items, the number and "1" for the switch. The
        // switch is not added to the columns, so the undo text still names a single field.
        QList<Wanted>& items = wanted[path];
        if (std::none_of(items.cbegin(), items.cend(),
                         [](const Wanted& w) { return w.item == enemy_on_item; }))
            items.append({enemy_on_item, QStringLiteral("1")});
    }

    QList<FileChange> changed;
    QStringList failures;
    for (const QString& path : std::as_const(paths)) {
        // Starts from the bytes on disk, not from the packed pilot in the row, so that everything
        // else in the file is kept as it is now.
        Result<PilotFileBytes> read = read_pilot_file_bytes(path);
        if (!read) {
            failures.append(read.error());
            continue;
        }
        PilotFileBytes& file = read.value();
        // Takes the whole file as it was before the edit; undo needs it to put the file back.
        FileChange change{path, file.bytes, {}, {}};
        QList<Wanted> items = wanted.value(path);
        // From the end of the file back: the items before a changed one stay where they are.
        std::sort(items.begin(), items.end(), [&file](const Wanted& a, const Wanted& b) {
            // The loop below does not recompute the spans after a change. With items at 10 and 40,
            // the one at 40 is replaced first; if the one at 10 then grows by two bytes, no span
            // still to be used has shifted.
            return file.items[size_t(a.item - 1)].start > file.items[size_t(b.item - 1)].start;
        });
        for (const Wanted& w : items) {
            const PilotFileBytes::Span span = file.items[size_t(w.item - 1)];
            QByteArray before = file.bytes.mid(span.start, span.end - span.start);
            // Takes the quotes off, so that the five bytes "Ann" with its quotes compare as Ann.
            // The unquoted bytes are also what show_items() puts into the packed pilot.
            if (before.startsWith('"'))
                before = before.mid(1, before.size() - 2);
            const QByteArray after = item_bytes_read(w.item, w.value);
            if (before == after)
                continue;
            file.bytes = with_item(file, w.item, w.value);
            change.items.append({w.item, before, after});
        }
        // All values were already there: the file is not rewritten and gets no part in the undo
        // step.
        if (change.items.isEmpty())
            continue;
        change.after = file.bytes;
        // The rows and the undo step take the change only once the file is written, so a failed
        // write leaves the table showing the old values.
        if (const Status written = write_bytes_atomically(path, change.after); !written) {
            failures.append(written.error());
            continue;
        }
        show_items(path, change.items, false);
        changed.append(std::move(change));
    }
    if (!failures.isEmpty())
        Q_EMIT problem_found(
            QStringLiteral("%1 of %2 pilot files could not be changed; the others were:\n\n%3")
                .arg(failures.size())
                .arg(paths.size())
                .arg(failures.join(u'\n')));
    if (changed.isEmpty())
        return false;
    const QString pilots = changed.size() == 1 ? QStringLiteral("1 pilot")
                                               : QStringLiteral("%1 pilots").arg(changed.size());
    // One column set in three files reads "Set … for 3 pilots". Columns are counted as asked for,
    // files as really changed.
    const QString text =
        columns.size() == 1
            ? QStringLiteral("Set %1 for %2")
                  .arg(column_title(item_of_column(*columns.begin())), pilots)
            : QStringLiteral("Set %1 fields for %2").arg(columns.size()).arg(pilots);
    // Undo and redo put the other bytes back only into a file that still holds what the edit
    // left; without the table (the window's model is gone) the files are still put back.
    if (m_undo_stack)
        m_undo_stack->push(new FileWriteStep(text, [model = QPointer(this), changed](bool undo) {
            return model ? model->restore(changed, undo)
                         : restore_files(changed, undo, nullptr).isEmpty();
        }));
    for (const FileChange& change : std::as_const(changed))
        Q_EMIT pilot_file_written(change.path);
    return true;
}

// Static, with a model that may be null, so that undo still works on the files after the table is
// gone. A file that cannot be put back adds its problem to the list and the rest are still tried;
// with a model, its rows and listeners follow each file that succeeded.
QStringList PilotTableModel::restore_files(const QList<FileChange>& files, bool undo,
                                           PilotTableModel* model)
{
    QStringList problems;
    for (const FileChange& change : files) {
        if (const Status put = put_back_bytes({change.path, change.before, change.after}, undo,
                                              QStringLiteral("the pilots table"));
            !put) {
            problems.append(put.error());
            continue;
        }
        if (model) {
            model->show_items(change.path, change.items, undo);
            Q_EMIT model->pilot_file_written(change.path);
        }
    }
    return problems;
}

// Passes on to the undo step whether every file was put back. After a partial failure it returns
// false, although the files that did succeed stay changed.
bool PilotTableModel::restore(const QList<FileChange>& files, bool undo)
{
    const QStringList problems = restore_files(files, undo, this);
    if (problems.isEmpty())
        return true;
    Q_EMIT problem_found(
        QStringLiteral("%1 could not be done for every pilot file, and can no "
                       "longer be undone or redone:\n\n%2")
            .arg(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"), problems.join(u'\n')));
    return false;
}

// Brings the rows in line with a file just written, without reading it again. Rows are matched by
// path, so a file listed twice is updated in both places.
void PilotTableModel::show_items(const QString& path, const QList<ItemChange>& items, bool undo)
{
    bool names = false;
    for (int row = 0; row < rowCount(); ++row) {
        Row& entry = m_rows[size_t(row)];
        // A null pilot is either still to be read or could not be read; there is nothing to patch.
        if (entry.path != path || entry.pilot.is_null())
            continue;
        for (const ItemChange& change : items) {
            entry.pilot = entry.pilot.with(change.item, undo ? change.before : change.after);
            names = names || change.item == name_item();
        }
        entry.search = search_text_of(entry.pilot, entry.path);
        rows_changed(row, row);
    }
    // Other rows may show this name beside their Required Enemy.
    if (names)
        numbers_moved();
}

// Counts the row as unread but neither gives it an id nor queues it; the caller follows up with
// ask_read(). Until the file is read, a search finds the row by its path only.
PilotTableModel::Row PilotTableModel::new_row(int source_row)
{
    Row row;
    row.path = m_source->index(source_row, 0).data(PilotPathRole).toString();
    row.search = search_text_of({}, row.path);
    ++m_unread;
    return row;
}

// Each request gets a fresh id, and ids are not used twice. A read of the same row that is still
// queued or running carries the old id, which no longer leads to a row, so an outdated result
// cannot replace a newer one.
void PilotTableModel::ask_read(Row& row)
{
    if (!m_ids_stale)
        m_row_of_id.remove(row.id);
    row.id = m_next_id++;
    m_ids_stale = true;
    m_to_read.push_back(row.id);
}

// The map from id to row is rebuilt on the first lookup after a change, so any number of inserts,
// moves and requests in between cost one rebuild. It gives -1 for an id whose row is gone or was
// asked for again.
int PilotTableModel::row_of_id(quint64 id) const
{
    if (m_ids_stale) {
        m_row_of_id.clear();
        m_row_of_id.reserve(qsizetype(m_rows.size()));
        for (size_t row = 0; row < m_rows.size(); ++row)
            m_row_of_id.insert(m_rows[row].id, int(row));
        m_ids_stale = false;
    }
    return m_row_of_id.value(id, -1);
}

// Fills the free places with batches and returns; take_batch() calls it again as each one ends. On
// a pool of eight threads, 1000 new rows first go out as batches of 64, 512 and 424.
void PilotTableModel::start_reads()
{
    // Two even on a pool of one thread, so that the next batch is already waiting when one ends.
    const int most = std::max(2, QThreadPool::globalInstance()->maxThreadCount());
    while (!m_to_read.empty() && m_running.size() < most) {
        const int size = m_batches_done == 0 && m_running.isEmpty() ? first_batch : batch_size;
        std::vector<std::pair<quint64, QString>> wanted;
        wanted.reserve(size_t(size));
        while (!m_to_read.empty() && int(wanted.size()) < size) {
            const quint64 id = m_to_read.front();
            m_to_read.pop_front();
            // Ids that have lost their row are dropped here, before their file is opened.
            if (const int row = row_of_id(id); row >= 0)
                wanted.emplace_back(id, m_rows[size_t(row)].path);
        }
        // Everything left in the queue was outdated, so there is no batch to start.
        if (wanted.empty())
            break;
        auto* watcher = new QFutureWatcher<Batch>(this);
        // Connected before the future is set, so that even a batch that ends at once is noticed.
        connect(watcher, &QFutureWatcherBase::finished, this,
                [this, watcher] { take_batch(watcher); });
        m_running.append(watcher);
        // The task owns its ids and paths and does not touch the model, whose rows may change on
        // the window's thread meanwhile.
        watcher->setFuture(QtConcurrent::run([wanted = std::move(wanted)] {
            Batch batch;
            batch.reserve(wanted.size());
            PilotItems items;
            for (const auto& [id, path] : wanted) {
                ReadResult result{id, {}, {}, {}};
                if (Status read = items.read(path); read)
                    result.pilot = PackedPilot::from(items);
                else
                    result.error = read.error();
                // Made here, off the window's thread: the find box searches every row per key.
                result.search = search_text_of(result.pilot, path);
                batch.push_back(std::move(result));
            }
            return batch;
        }));
    }
}

// Runs on the model's thread, so it may change the rows without a lock.
void PilotTableModel::take_batch(QFutureWatcher<Batch>* watcher)
{
    m_running.removeOne(watcher);
    // The watcher is still sending its signal and its result is read below, so it must not be
    // deleted on the spot.
    watcher->deleteLater();
    ++m_batches_done;
    const Batch batch = watcher->result();
    // Only the rows of the batch change, reported as runs of neighbouring rows.
    std::vector<int> rows;
    rows.reserve(batch.size());
    bool names = false;
    for (const ReadResult& result : batch) {
        const int row = row_of_id(result.id);
        if (row < 0)
            continue;
        Row& entry = m_rows[size_t(row)];
        // A row read again with the same path was never counted as unread again, so it must not be
        // counted down twice.
        if (!entry.read)
            --m_unread;
        // Compares the bytes of the name, so that reading a file again without a new name does not
        // refresh the Required Enemy column.
        names = names || entry.pilot.bytes(name_item()) != result.pilot.bytes(name_item());
        entry.read = true;
        entry.pilot = result.pilot;
        entry.error = result.error;
        entry.search = result.search;
        rows.push_back(row);
    }
    std::sort(rows.begin(), rows.end());
    // Relies on the sorted order: rows 4, 5, 6 and 9 are reported as 4 to 6 and 9 to 9.
    for (size_t start = 0; start < rows.size();) {
        size_t end = start;
        while (end + 1 < rows.size() && rows[end + 1] == rows[end] + 1)
            ++end;
        rows_changed(rows[start], rows[end]);
        start = end + 1;
    }
    // While the rows are first read, the Required Enemy column is told once, at the end: one
    // change of a whole column per batch would keep the window busy.
    m_names_changed = m_names_changed || names;
    // Comes before the tests below, so that m_running already includes the batches that follow.
    start_reads();
    if (m_unread == 0 && m_names_changed) {
        m_names_changed = false;
        numbers_moved();
    }
    // Both tests are needed: files being read again leave m_unread at 0 while their batches run.
    // The signal therefore comes after such later reads too, not just after the first.
    if (m_unread == 0 && m_running.isEmpty() && !rows.empty())
        Q_EMIT all_rows_read();
}

void PilotTableModel::rows_changed(int first, int last)
{
    // No roles are named, which tells views that all of them may have changed.
    Q_EMIT dataChanged(index(first, 0), index(last, columnCount() - 1));
}

// A Required Enemy shows the name of the pilot standing at its number.
void PilotTableModel::numbers_moved()
{
    // The whole column is reported, because any row may refer to a pilot that was moved, renamed
    // or removed. The roles are those whose answer depends on other rows; the edit value does not.
    const int column = column_of_item(item_of_field(&PilotRecord::required_enemy));
    if (rowCount() > 0)
        Q_EMIT dataChanged(
            index(0, column), index(rowCount() - 1, column),
            {Qt::DisplayRole, Qt::ToolTipRole, Qt::BackgroundRole, PilotProblemRole});
}

void PilotTableModel::source_rows_about_to_be_inserted(const QModelIndex& parent, int first,
                                                       int last)
{
    // Rows match the source one to one, so its numbers are used as they are. Child rows are
    // ignored, here and in the closing slot, which keeps the begin and end calls paired.
    if (!parent.isValid())
        beginInsertRows({}, first, last);
}

void PilotTableModel::source_rows_inserted(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    std::vector<Row> added;
    added.reserve(size_t(last - first + 1));
    for (int row = first; row <= last; ++row) {
        added.push_back(new_row(row));
        // Only queues the id. start_reads() has to wait until the rows are in m_rows, or the
        // lookup would not find them and would drop the requests.
        ask_read(added.back());
    }
    m_rows.insert(m_rows.begin() + first, std::make_move_iterator(added.begin()),
                  std::make_move_iterator(added.end()));
    m_ids_stale = true;
    endInsertRows();
    // The rows behind the new ones have moved down, and their number is what the first column
    // shows.
    if (last + 1 < rowCount())
        Q_EMIT dataChanged(index(last + 1, enemy_column), index(rowCount() - 1, enemy_column));
    numbers_moved();
    start_reads();
}

void PilotTableModel::source_rows_about_to_be_removed(const QModelIndex& parent, int first,
                                                      int last)
{
    if (!parent.isValid())
        beginRemoveRows({}, first, last);
}

void PilotTableModel::source_rows_removed(const QModelIndex& parent, int first, int last)
{
    if (parent.isValid())
        return;
    // Must come before the erase, while the flags can still be seen; otherwise m_unread would
    // never reach 0 again.
    for (int row = first; row <= last; ++row) {
        if (!m_rows[size_t(row)].read)
            --m_unread;
    }
    m_rows.erase(m_rows.begin() + first, m_rows.begin() + last + 1);
    // Reads still running for the removed rows will find no row for their id and are dropped.
    m_ids_stale = true;
    endRemoveRows();
    if (first < rowCount())
        Q_EMIT dataChanged(index(first, enemy_column), index(rowCount() - 1, enemy_column));
    numbers_moved();
}

void PilotTableModel::source_rows_about_to_be_moved(const QModelIndex& parent, int first, int last,
                                                    const QModelIndex& destination, int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    m_moving_first = first;
    m_moving_last = last;
    m_moving_to = row;
    // The destination is counted before the move, as Qt does it. The call refuses a destination
    // inside the moved block or right behind it; the result is used only by the assertion.
    const bool moving = beginMoveRows({}, first, last, {}, row);
    Q_ASSERT(moving);
    Q_UNUSED(moving);
}

void PilotTableModel::source_rows_moved(const QModelIndex& parent, int first, int last,
                                        const QModelIndex& destination, int row)
{
    if (parent.isValid() || destination.isValid())
        return;
    Q_ASSERT(first == m_moving_first && last == m_moving_last && row == m_moving_to);
    const auto begin = m_rows.begin();
    // Downwards, moving rows 1 to 2 of A B C D E F to 5 gives A D E B C F, since the block lands
    // before the old row 5. Upwards, moving rows 3 to 4 to 1 gives the same order from the other
    // branch.
    if (row > last)
        std::rotate(begin + first, begin + last + 1, begin + row);
    else
        std::rotate(begin + row, begin + first, begin + last + 1);
    m_ids_stale = true;
    endMoveRows();
    const int low = std::min(first, row);
    // A move to the very end has a destination equal to the row count, which is no valid row,
    // hence the clipping.
    const int high = std::min(rowCount() - 1, std::max(last, row));
    Q_EMIT dataChanged(index(low, enemy_column), index(high, enemy_column));
    numbers_moved();
}

void PilotTableModel::source_data_changed(const QModelIndex& top_left,
                                          const QModelIndex& bottom_right)
{
    // The entry may name another file now, or its file may have been saved: read it again.
    for (int row = top_left.row(); row <= bottom_right.row() && row < rowCount(); ++row) {
        Row& entry = m_rows[size_t(row)];
        const QString path = m_source->index(row, 0).data(PilotPathRole).toString();
        // Values of another file must not stay on show. If the path is the same, the old values
        // remain visible until the new read arrives.
        if (path != entry.path) {
            entry.path = path;
            entry.search = search_text_of({}, path);
            // A row that was still unread is already in the count.
            if (entry.read)
                ++m_unread;
            entry.read = false;
            entry.pilot = {};
            entry.error.clear();
        }
        ask_read(entry);
    }
    if (top_left.row() <= bottom_right.row())
        rows_changed(top_left.row(), std::min(bottom_right.row(), rowCount() - 1));
    start_reads();
}

// Closes a reset that the caller must have opened with beginResetModel(). Without a source the
// table becomes empty. Batches still running are left to finish; their ids belong to no row any
// more, so take_batch() skips their results.
void PilotTableModel::source_reset()
{
    m_rows.clear();
    m_to_read.clear();
    m_unread = 0;
    const int count = m_source ? m_source->rowCount() : 0;
    m_rows.reserve(size_t(count));
    for (int row = 0; row < count; ++row) {
        m_rows.push_back(new_row(row));
        ask_read(m_rows.back());
    }
    m_ids_stale = true;
    // The reset ends before reads start, so views already know the new rows when the first results
    // are reported.
    endResetModel();
    start_reads();
}

// An estimate in bytes: strings count two bytes per character of capacity. Error texts, the read
// queue and the id map are left out.
qsizetype PilotTableModel::memory() const
{
    qsizetype total = qsizetype(m_rows.capacity() * sizeof(Row));
    for (const Row& row : m_rows)
        total += row.pilot.memory() + (row.path.capacity() + row.search.capacity()) * 2 + 48;
    return total;
}

} // namespace vrk
