#pragma once

#include <QSortFilterProxyModel>
#include <QString>

#include <vector>

namespace vrk {

class PilotTableModel;

// The pilots as the user views them: sorted by a column for viewing only (the tournament's
// order is the source's), and filtered by the find box's text in their name, robot or file.
// Rows not read yet sort last in either direction.
//
// Over the table model it searches and sorts that model's values; over the pilot list, the
// names the list has read and its files; over another model, the source's text.
class PilotTableProxy : public QSortFilterProxyModel {
    Q_OBJECT
public:
    explicit PilotTableProxy(QObject* parent = nullptr);

    void setSourceModel(QAbstractItemModel* source) override;

    void set_find_text(const QString& text);
    const QString& find_text() const { return m_find; }
    bool is_filtered() const { return !m_find.isEmpty(); }
    // Undoes sorting: the rows stand in the source's order again.
    void back_to_tournament_order() { sort(-1); }

protected:
    bool filterAcceptsRow(int source_row, const QModelIndex& source_parent) const override;
    bool lessThan(const QModelIndex& left, const QModelIndex& right) const override;

private:
    const PilotTableModel* table() const;
    void keys_stale() { m_keys_column = -1; }
    void make_keys(int column) const;

    QString m_find;
    // The sort column's keys, row by row, made once per sort instead of once per comparison.
    mutable int m_keys_column = -1;
    mutable std::vector<double> m_numbers;
    mutable std::vector<QString> m_texts;
    mutable std::vector<bool> m_has_key;
    mutable bool m_numeric = false;
};

} // namespace vrk
