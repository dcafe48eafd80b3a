#pragma once

#include "pilot_record.h"
#include "result.h"
#include "tournament_project.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QLockFile>
#include <QString>
#include <QStringList>
#include <QThreadPool>
#include <QTimer>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace vrk {

// What a file on disk looked like when its unsaved version was taken: a recovered tournament or
// pilot whose file has changed since must not simply replace it.
struct FileStamp {
    qint64 size = -1; // -1: the file did not exist
    QDateTime modified;

    static FileStamp of(const QString& path);
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// Whether the file at `path` is no longer the one `stamp` was taken of: changed, replaced or
// gone. A stamp of no file says nothing of the file now and counts as changed; no path (a
// tournament or pilot never saved) has nothing to change.
bool file_changed_since(const QString& path, const FileStamp& stamp);

// The unsaved state of the tournament, as much as the next run needs to show it as it was.
struct TournamentRecovery {
    TournamentProject project; // the entries as stored, relative ones included
    QString project_file;      // empty for a tournament never saved
    FileStamp project_stamp;
    QString tournament_script; // the script names in use, empty for none
    QString photo_script;
    QStringList check_baseline;
    QHash<QString, QString> meant_enemies;
    bool keep_mine = false; // the user chose to keep this over another program's change

    friend bool operator==(const TournamentRecovery&, const TournamentRecovery&) = default;
};

// The pilot in the pilot editor, with the file it belongs to (empty for a new pilot).
struct PilotRecovery {
    PilotRecord record;
    QString pilot_file;
    // The file as the editor last loaded or saved it: the version the unsaved pilot is based
    // on. Of no file where a copy does not say (one written before the editor kept it).
    FileStamp pilot_stamp;

    friend bool operator==(const PilotRecovery&, const PilotRecovery&) = default;
};

// What one run of the editor had not saved. Either part may be missing.
struct RecoveryCopy {
    QDateTime changed; // when the last change it holds was made
    std::optional<TournamentRecovery> tournament;
    std::optional<PilotRecovery> pilot;

    bool empty() const { return !tournament && !pilot; }
    friend bool operator==(const RecoveryCopy&, const RecoveryCopy&) = default;
};

// The copy as the bytes of its file, and back. Reading fails for a file cut short, garbage, or
// one written by a newer editor, naming `source` and what is wrong.
QByteArray encode_recovery_copy(const RecoveryCopy& copy);
Result<RecoveryCopy> decode_recovery_copy(const QByteArray& bytes, const QString& source);

// A copy left behind by a run that did not end cleanly.
struct LeftRecovery {
    QString file; // its file in the recovery folder
    RecoveryCopy copy;
};

// What the recovery folder holds of runs that are no longer running.
struct LeftRecoveries {
    QList<LeftRecovery> copies;
    // One line each for copies that could not be read (they stay where they are) and for those
    // dropped as too old.
    QStringList problems;
};

// The recovery copies of one run of the editor, in `folder` (the user's state folder). A lock
// file beside the copy tells the copies of running editors from those left behind: a killed
// editor's lock goes stale, a running one's stays held.
class RecoveryStore {
public:
    explicit RecoveryStore(QString folder);
    ~RecoveryStore();
    RecoveryStore(const RecoveryStore&) = delete;
    RecoveryStore& operator=(const RecoveryStore&) = delete;

    // The copies of runs that are not running now, oldest first; those older than `max_age`
    // are removed and named in the problems. A running editor's copies are never listed.
    static LeftRecoveries left_behind(const QString& folder, std::chrono::hours max_age);
    // Takes a left-behind copy out of the folder, with its lock.
    static void remove_left(const QString& file);

    // Replaces this run's copy atomically; an empty copy removes it. Safe from any thread, one
    // call at a time.
    Status write(const RecoveryCopy& copy);
    // The clean end: this run leaves nothing to recover.
    void remove();
    const QString& file() const { return m_file; }

private:
    Status claim();

    QString m_folder;
    QString m_file;
    std::unique_ptr<QLockFile> m_lock;
};

// Keeps a store's copy at most a couple of seconds behind the changes it is told of. The
// snapshot is taken on the thread that owns the keeper (it is cheap: the lists are shared, not
// copied); encoding and writing happen on a worker thread of its own, one write after the other.
class RecoveryKeeper : public QObject {
    Q_OBJECT
public:
    using Snapshot = std::function<RecoveryCopy()>;
    RecoveryKeeper(RecoveryStore& store, Snapshot snapshot, QObject* parent = nullptr);
    ~RecoveryKeeper() override;

    // Something unsaved changed: a copy follows within `delay`.
    void schedule();
    // Writes the copy now and waits for it: before an end that leaves no time.
    void write_now();
    // Waits for the writes under way.
    void wait();
    void set_delay(std::chrono::milliseconds delay) { m_timer.setInterval(delay); }

Q_SIGNALS:
    // A copy could not be written; said once until a write succeeds again.
    void write_failed(const QString& message);

private:
    void write_in_background();

    RecoveryStore& m_store;
    Snapshot m_snapshot;
    QTimer m_timer;
    QThreadPool m_writer;
    bool m_failing = false;
};

// What `left` holds, for a person to read: one paragraph a copy (its file, when it was changed,
// the tournament and the pilot it holds), then the problems; a line that says so when empty.
QString describe_left_recoveries(const LeftRecoveries& left);

// The user's recovery folder: "recovery" in the application's local data folder.
QString default_recovery_folder();

} // namespace vrk
