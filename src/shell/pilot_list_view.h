#pragma once

#include <QListView>

namespace vrk {

// The pilot list (List1): a view of the document's pilot model. Each entry shows its path and,
// at its right, the pilot's name and robot; a file that is missing or no pilot file shows a
// warning icon instead. Dragging an entry asks to move it; pilot files dropped from a file
// manager are offered to the owner, which adds them as Add pilot does.
class PilotListView : public QListView {
    Q_OBJECT
public:
    explicit PilotListView(QWidget* parent = nullptr);

    // Rows are the tournament's entries, also while a find box's proxy shows only some of
    // them: the entries in the tournament.
    int count() const;
    // The selected entry, or -1.
    int selected_row() const;
    // Selects entry `row` and makes it current; -1, or an entry not shown, clears the selection.
    void select_row(int row);
    // The entry an index of the view's model shows, or -1.
    int tournament_row(const QModelIndex& shown) const;
    // While the list shows only some entries, no entry is moved (dragging is off too).
    void set_moves_enabled(bool enabled);
    bool moves_enabled() const { return m_moves_enabled; }

Q_SIGNALS:
    void files_dropped(const QStringList& paths);
    // Entry `from` was dragged to place `to` (its place after the move).
    void move_requested(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool m_moves_enabled = true;
};

} // namespace vrk
