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

    int count() const;
    // The selected entry, or -1.
    int selected_row() const;
    // Selects entry `row` and makes it current; -1 clears the selection.
    void select_row(int row);

Q_SIGNALS:
    void files_dropped(const QStringList& paths);
    // Entry `from` was dragged to place `to` (its place after the move).
    void move_requested(int from, int to);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace vrk
