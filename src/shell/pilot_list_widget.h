#pragma once

#include <QListWidget>

namespace vrk {

class PilotNameReader;
struct PilotSummary;

// The pilot list (List1). Pilot files dropped from a file manager are offered to the owner,
// which adds them as Add pilot does; an entry dragged within the list moves there. Each entry
// keeps its path as its text and shows the pilot's name and robot beside it, read as entries
// come in; a file that is missing or no pilot file shows a warning icon instead.
class PilotListWidget : public QListWidget {
    Q_OBJECT
public:
    // "Name, robot" of an entry, once read.
    static constexpr int NamesRole = Qt::UserRole + 1;

    explicit PilotListWidget(QWidget* parent = nullptr);
    ~PilotListWidget() override;

    // Reads the names of the entries with these paths again (after a save or a relink).
    void refresh_names(const QStringList& paths);
    // Whether names are still being read.
    bool reading_names() const;

Q_SIGNALS:
    void files_dropped(const QStringList& paths);

Q_SIGNALS:
    // Every name asked for has been read.
    void names_read();

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void show_summaries(const QHash<QString, PilotSummary>& summaries);

    PilotNameReader* m_names = nullptr;
};

} // namespace vrk
