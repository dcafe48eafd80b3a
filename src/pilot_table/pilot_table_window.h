#pragma once

#include <QWidget>

class QAction;
class QLineEdit;
class QPushButton;
class QTableView;
class QUndoStack;

namespace vrk {

class Desktop;
class PilotChart;
class PilotTableModel;
class PilotTableProxy;
class Settings;

// The pilots table: one row per entry of the pilot list, a column per field the user chose
// (the header's context menu), sorted by a header for viewing only and filtered by the find
// box, with a chart of the shown rows below. A typed value goes into the current cell, or into that
// column of every selected row; a tab-separated block pasted sets the cells it covers. Each is one
// step of the undo stack. It stands beside its owner (the main window), which keeps it while it is
// hidden.
class PilotTableWindow : public QWidget {
    Q_OBJECT
public:
    PilotTableWindow(PilotTableModel& model, QUndoStack* undo_stack, Desktop& desktop,
                     Settings& settings, QWidget* owner);
    ~PilotTableWindow() override;

    // While an export runs no cell is edited.
    void set_read_only(bool read_only);
    // The rows as the table shows them, over the table model.
    PilotTableProxy& proxy() { return *m_proxy; }
    QTableView& grid() { return *m_grid; }
    // The chart of the rows the grid shows; a click on a point selects its row.
    PilotChart& chart() { return *m_chart; }

    // Copies the selected rows (the shown columns, a header line first), tab-separated.
    void copy_rows();
    // Sets the cells a tab-separated block covers from the current (or first selected) cell.
    void paste_block();

Q_SIGNALS:
    // The user asked to open the pilot of list entry `row` in the pilot editor.
    void open_pilot_requested(int row, const QString& path);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    class Grid;
    class CellDelegate;

    void show_problem(const QString& message);
    void show_column_menu(const QPoint& at);
    void restore_columns();
    void keep_columns() const;
    void keep_place() const;
    // The shown columns from left to right.
    QList<int> shown_columns() const;
    // The first line of a copied block: the headers of `columns`, tab-separated.
    QString header_line(const QList<int>& columns) const;
    void double_clicked(const QModelIndex& index);

    PilotTableModel& m_model;
    Desktop& m_desktop;
    Settings& m_settings;
    PilotTableProxy* m_proxy = nullptr;
    QLineEdit* m_find = nullptr;
    QPushButton* m_tournament_order = nullptr;
    QTableView* m_grid = nullptr;
    PilotChart* m_chart = nullptr;
    QAction* m_paste = nullptr;
    bool m_placed = false;
};

} // namespace vrk
