#pragma once

#include <QDateTime>
#include <QFileSystemWatcher>
#include <QFutureWatcher>
#include <QHash>
#include <QObject>
#include <QSet>
#include <QThread>
#include <QTimer>

namespace vrk {

class TournamentDocument;

// Watches the project file and the listed pilot files for changes by other programs, through
// their folders (so that a full list stays within the system's watch limits, and a file
// replaced by a rename is still seen). Changes are gathered for a moment, and only the files
// of the changed folders are looked at, beside the user-interface thread. The document's own
// saves are taken as they are written, so they raise nothing.
class ProjectWatcher : public QObject {
    Q_OBJECT
public:
    // How long changes are gathered before the files are looked at.
    static constexpr int gather_ms = 200;

    ProjectWatcher(TournamentDocument& document, QObject* parent);
    ~ProjectWatcher() override;

Q_SIGNALS:
    // Another program changed the project file, or removed or renamed it.
    void project_changed();
    void project_removed();
    // A listed pilot file changed on disk.
    void pilot_changed(const QString& path);

private:
    struct Seen {
        bool exists = false;
        qint64 size = -1;
        QDateTime modified;
        friend bool operator==(const Seen&, const Seen&) = default;
    };
    static Seen look_at(const QString& path);
    // The folders to watch follow the project file and the list: counted again in full after a
    // load, a reset of the list or a save, kept row by row at every other step of it.
    void follow_document();
    // Has the watch take the project file and the folders counted.
    void watch_folders();
    static void watch(QFileSystemWatcher& watcher, const QString& project, QSet<QString> folders);
    // Counts the folders of rows [first, last] once more (`by` 1) or once less (-1); true when
    // a folder came or went.
    bool count_rows(int first, int last, int by);
    void take_project_as_written();
    void take_project_as_seen();
    // Tells of a change to the project file since it was last taken as seen.
    void look_at_project();
    void look_at_pending();
    void compare(const QHash<QString, Seen>& seen);

    TournamentDocument& m_document;
    QThread m_watching;
    QFileSystemWatcher* m_folders = nullptr; // lives on m_watching
    QTimer m_gather;
    QSet<QString> m_pending;
    QHash<QString, Seen> m_seen;
    QString m_project;
    // Each row's folder, and how many rows each folder holds.
    QStringList m_row_folders;
    QHash<QString, int> m_pilot_folders;
    bool m_folders_left = false; // a removal took a folder's last row
    QFutureWatcher<QHash<QString, Seen>> m_looking;
};

} // namespace vrk
