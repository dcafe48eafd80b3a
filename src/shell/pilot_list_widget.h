#pragma once

#include <QListWidget>

namespace vrk {

// The pilot list (List1). Pilot files dropped from a file manager are offered to the owner,
// which adds them as Add pilot does; an entry dragged within the list moves there.
class PilotListWidget : public QListWidget {
    Q_OBJECT
public:
    explicit PilotListWidget(QWidget* parent = nullptr);

Q_SIGNALS:
    void files_dropped(const QStringList& paths);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace vrk
