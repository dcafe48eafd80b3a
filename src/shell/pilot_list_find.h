#pragma once

#include <QObject>

class QAbstractItemModel;
class QLineEdit;
class QWidget;

namespace vrk {

class PilotListView;
class PilotTableProxy;

// The find box over the main window's pilot list: the list shows the entries whose name, robot
// or file holds the text typed. Ctrl+F in the window goes to the box; Escape clears it. While
// the list is filtered no entry is moved.
//
// The filter stands between the list and its entries only while there is text to find: an
// unfiltered list of thousands then loads, moves and removes entries at the cost of the entries
// alone.
class PilotListFind : public QObject {
    Q_OBJECT
public:
    // Puts the box on `client` and shows `entries` in `list`.
    PilotListFind(QWidget& client, PilotListView& list, QAbstractItemModel& entries);

    QLineEdit& box() { return *m_box; }
    PilotTableProxy& proxy() { return *m_proxy; }
    // Selects the tournament's entry `row` in the list, clearing the box when it hides it.
    void select_entry(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(const QString& text);
    void show_in_list(QAbstractItemModel* model);

    PilotListView& m_list;
    QAbstractItemModel& m_entries;
    QLineEdit* m_box = nullptr;
    PilotTableProxy* m_proxy = nullptr;
};

} // namespace vrk
