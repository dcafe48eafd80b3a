#pragma once

#include <QObject>

class QAbstractItemModel;
class QLineEdit;
class QWidget;

namespace vrk {

class PilotListView;
class PilotTableModel;
class PilotTableProxy;

// The find box over the main window's pilot list: the list shows the entries whose name, robot
// or file holds the text typed, searched in the table model row for row. Ctrl+F in the window
// goes to the box; Escape clears it. While the list is filtered no entry is moved.
class PilotListFind : public QObject {
    Q_OBJECT
public:
    // Puts the box on `client` and the proxy between `list` and `entries`.
    PilotListFind(QWidget& client, PilotListView& list, QAbstractItemModel& entries,
                  const PilotTableModel& table);

    QLineEdit& box() { return *m_box; }
    PilotTableProxy& proxy() { return *m_proxy; }
    // Selects the tournament's entry `row` in the list, clearing the box when it hides it.
    void select_entry(int row);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void find(const QString& text);

    PilotListView& m_list;
    QLineEdit* m_box = nullptr;
    PilotTableProxy* m_proxy = nullptr;
};

} // namespace vrk
