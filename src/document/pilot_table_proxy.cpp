/*
 * Orders and filters a source model's rows for viewing, leaving the source untouched. A new find
 * text refilters the rows through filterAcceptsRow(), while sorting goes through lessThan(), which
 * for the table model compares keys that make_keys() caches for one column at a time. Changes in
 * the source mark those keys stale, and the next comparison makes them anew.
 */
#include "pilot_table_proxy.h"

#include "pilot_list_model.h"
#include "pilot_table_model.h"

namespace vrk {

PilotTableProxy::PilotTableProxy(QObject* parent) : QSortFilterProxyModel(parent)
{
    // The base class's comparison reads this role; it decides the order when the source is not the
    // table model.
    setSortRole(Qt::EditRole);
}

void PilotTableProxy::setSourceModel(QAbstractItemModel* source)
{
    if (sourceModel())
        sourceModel()->disconnect(this);
    // Connected before the proxy's own handlers, so that the keys are known stale before a
    // change is sorted in.
    if (source) {
        for (const auto signal :
             {&QAbstractItemModel::rowsInserted, &QAbstractItemModel::rowsRemoved})
            connect(source, signal, this, &PilotTableProxy::keys_stale);
        connect(source, &QAbstractItemModel::rowsMoved, this, &PilotTableProxy::keys_stale);
        connect(source, &QAbstractItemModel::dataChanged, this, &PilotTableProxy::keys_stale);
        connect(source, &QAbstractItemModel::modelReset, this, &PilotTableProxy::keys_stale);
        connect(source, &QAbstractItemModel::layoutChanged, this, &PilotTableProxy::keys_stale);
    }
    keys_stale();
    QSortFilterProxyModel::setSourceModel(source);
}

const PilotTableModel* PilotTableProxy::table() const
{
    return qobject_cast<const PilotTableModel*>(sourceModel());
}

void PilotTableProxy::set_find_text(const QString& text)
{
    // search_text() is in lower case and is searched case-sensitively, so the find text must be
    // lowered too.
    const QString find = text.toLower();
    if (find == m_find)
        return;
    m_find = find;
    invalidateFilter();
}

bool PilotTableProxy::filterAcceptsRow(int source_row, const QModelIndex& source_parent) const
{
    if (m_find.isEmpty())
        return true;
    if (const PilotTableModel* searched = table())
        return searched->search_text(source_row).contains(m_find);
    if (const auto* list = qobject_cast<const PilotListModel*>(sourceModel()))
        return list->matches(source_row, m_find);
    return sourceModel()
        ->index(source_row, 0, source_parent)
        .data()
        .toString()
        .contains(m_find, Qt::CaseInsensitive);
}

// The source must be the table model. Only one of m_numbers and m_texts is filled, and the keys
// are indexed by source row.
void PilotTableProxy::make_keys(int column) const
{
    const PilotTableModel* model = table();
    const int rows = model->rowCount();
    m_numeric = model->is_numeric_column(column);
    m_has_key.assign(size_t(rows), false);
    m_numbers.assign(m_numeric ? size_t(rows) : 0, 0);
    m_texts.assign(m_numeric ? 0 : size_t(rows), QString());
    for (int row = 0; row < rows; ++row) {
        if (m_numeric) {
            double number = 0;
            m_has_key[size_t(row)] = model->sort_number(row, column, number);
            m_numbers[size_t(row)] = number;
        } else {
            // The path is known before the file is read, so in the file column an unread row has a
            // key as well.
            m_has_key[size_t(row)] = model->is_read(row) || column == model->file_column();
            m_texts[size_t(row)] = model->sort_text(row, column).toLower();
        }
    }
    m_keys_column = column;
}

bool PilotTableProxy::lessThan(const QModelIndex& left, const QModelIndex& right) const
{
    const PilotTableModel* model = qobject_cast<const PilotTableModel*>(sourceModel());
    if (!model)
        return QSortFilterProxyModel::lessThan(left, right);
    if (m_keys_column != left.column())
        make_keys(left.column());
    const size_t l = size_t(left.row());
    const size_t r = size_t(right.row());
    // The base class sorts descending by asking with the two rows swapped. With a keyed row 0 and
    // a keyless row 1, ascending asks (0, 1) and gets true == true; descending asks (1, 0) and
    // gets false == false, so row 0 comes first both times.
    if (m_has_key[l] != m_has_key[r])
        return m_has_key[l] == (sortOrder() == Qt::AscendingOrder);
    if (!m_has_key[l])
        return l < r;
    if (m_numeric) {
        if (m_numbers[l] != m_numbers[r])
            return m_numbers[l] < m_numbers[r];
    } else if (const int order = m_texts[l].compare(m_texts[r]); order != 0) {
        return order < 0;
    }
    return l < r;
}

} // namespace vrk
