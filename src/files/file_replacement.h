#pragma once

#include "background_sync.h"
#include "content_sum.h"
#include "result.h"

#include <QBuffer>
#include <QIODevice>
#include <QString>
#include <QStringList>
#include <QTemporaryFile>

#include <functional>
#include <memory>
#include <span>
#include <vector>

namespace vrk {

// The one message for a file that could not be written: "Cannot write "path": reason."
Status write_failure_of(const QString& path, const QString& reason);

// The new version of one file, written into a temporary file beside it and put in its place
// only by commit_replacements(). The temporary file is named after its target, for example
// ".cup.trn.vrk-save-a1B2c3" beside "cup.trn" (for a name too long for that, the start of the
// name, "~" and a check sum of the whole name stand in for it), and is removed again unless it
// was committed, so a failed save leaves the folder as it was.
//
// Where no new file can be made in the folder because it may not be written (its permissions or
// a read-only mount refuse it) but the target is a file that may, a file saved on its own is
// written in place instead, as QSaveFile's direct-write fallback does: the new contents are
// gathered in memory and written over the old ones at the commit. Only a failure then would
// leave the file damaged, and is told as any other. Any other reason the new file cannot be made
// (no room, too many open files, an I/O error) fails the save, leaving the old file as it was.
class FileReplacement {
public:
    enum class InPlace {
        Allowed, // a file saved on its own
        Refused, // a file replaced together with others: only ever through a new file
    };

    // `target` may be a symbolic link: the file it leads to is replaced, the link stays.
    explicit FileReplacement(const QString& target, InPlace in_place = InPlace::Allowed);
    ~FileReplacement();
    FileReplacement(const FileReplacement&) = delete;
    FileReplacement& operator=(const FileReplacement&) = delete;

    // Creates the temporary file; first removes what an interrupted save of the same target
    // left behind. Refuses a target that is neither a regular file nor missing (a device, a
    // named pipe, a socket, a folder), naming it. Where the folder refuses the temporary file,
    // opens the target to be written in place if that is allowed, and otherwise says why not.
    Status open();
    // Where the new contents go, unbuffered: every write reaches the system at once, so a full
    // disk is told by the write that meets it. Written in place, they are kept in memory until
    // the commit.
    QIODevice& device() { return m_in_place_fd >= 0 ? static_cast<QIODevice&>(m_buffer) : m_file; }
    // True once open() chose to write the target in place.
    bool in_place() const { return m_in_place_fd >= 0; }
    // The target as given, for messages.
    const QString& target() const { return m_target; }
    // "Cannot write "target": reason."
    Status write_failure(const QString& reason) const { return write_failure_of(m_target, reason); }

private:
    friend Status commit_replacements(std::span<FileReplacement* const> files);
    friend Status commit_replacements_together(std::span<FileReplacement* const> files,
                                               const QString& note_beside);
    // What every commit does before its first rename: each file whole on the disk, and each
    // target still one that may be replaced.
    static Status prepare_commit(std::span<FileReplacement* const> files);
    // Fails unless the target is a regular file or does not exist yet.
    Status check_target() const;
    Status sync();
    Status rename_into_place();
    // Lets go of the file the rename replaced (see m_replaced).
    void release_replaced();
    // Lets go of the files the renames replaced, together, while `meanwhile` runs.
    static void release_replaced_files(std::span<FileReplacement* const> files,
                                       const std::function<void()>& meanwhile);
    // Opens the target for writing in place; false where it cannot be.
    bool open_in_place();
    Status write_in_place();

    // QTemporaryFile's open(OpenMode) is protected; the writers want no buffer of Qt's. The
    // system is asked to start writing the data out as it comes, so that the sync before the
    // renames has little left to wait for.
    class TemporaryFile : public QTemporaryFile {
    public:
        bool open_unbuffered() { return QTemporaryFile::open(ReadWrite | Unbuffered); }

    protected:
        qint64 writeData(const char* data, qint64 size) override;

    public:
        // What has been written, for the note of a commit that must survive a kill.
        qint64 written_size() const { return m_written; }
        QByteArray written_sum() const { return m_sum.hex(); }
        // Ends the syncs made while the file was written: the error one of them met, or 0.
        int end_background_sync() { return m_background ? m_background->finish() : 0; }

    private:
        qint64 m_unflushed = 0;
        qint64 m_written = 0;
        ContentSum m_sum;
        // Started once the file is large; stopped before the file is closed.
        std::unique_ptr<BackgroundSync> m_background;
        bool m_background_tried = false;
    };

    QString m_target;
    QString m_final_path;     // the target, with symbolic links followed
    QString m_stem;           // the temporary file's name before its random part
    QString m_temporary_path; // known once synced: Qt may give the file its name only then
    TemporaryFile m_file;
    bool m_committed = false;
    InPlace m_may_write_in_place;
    int m_in_place_fd = -1; // the target, open for writing in place
    // The file the rename replaced, held open across it: freeing a large file's blocks can take
    // tens of milliseconds (a file system that tells the disk of every freed block waits for
    // it), which the rename would otherwise wait for. Let go of after every rename of a commit,
    // all at once.
    int m_replaced = -1;
    QBuffer m_buffer; // what is written there
};

// Puts every new file in place: all of them are synced to the disk first, then renamed over
// their targets one right after the other, so that an interruption leaves either the old or the
// new version of every file, and a mix only in the instant between two renames. A file written
// in place is written over its target here; it is refused among others.
Status commit_replacements(std::span<FileReplacement* const> files);
inline Status commit_replacements(std::initializer_list<FileReplacement*> files)
{
    return commit_replacements(std::span<FileReplacement* const>(files.begin(), files.size()));
}

// Puts every new file in place all or nothing, even across a kill: once all are synced, a hidden
// note naming each temporary file, its target and the size and check sum of what was written is
// written and synced in the folder of `note_beside` (".vrk-pair-" and a check sum of that file's
// name), and the same note in each other folder of the targets (beside the first target there),
// then the files are renamed, then the notes are removed. A note left by a kill is dealt with by
// finish_interrupted_commits() of any of those folders. The caller holds FolderLocks of every
// target.
Status commit_replacements_together(std::span<FileReplacement* const> files,
                                    const QString& note_beside);
inline Status commit_replacements_together(std::initializer_list<FileReplacement*> files,
                                           const QString& note_beside)
{
    return commit_replacements_together(
        std::span<FileReplacement* const>(files.begin(), files.size()), note_beside);
}

// How a program that is about to end lets go of the files its commits replaced, instead of
// waiting while the system frees them: `release` is given their descriptors and says whether it
// holds them now (in a process of its own, say). Unset, or when it says no, they are let go of
// in this process before a commit returns. For the whole program; set before any commit.
using ReplacedFilesRelease = bool (*)(std::span<const int> descriptors);
void set_replaced_files_release(ReplacedFilesRelease release);

// True when `name` is what a FileReplacement of a file called `target_name` calls its
// temporary file (a folder holds these only when a save was interrupted).
bool is_replacement_leftover(const QString& name, const QString& target_name);

// A folder as the system knows it, whatever the path that leads to it.
struct FolderId {
    quint64 device;
    quint64 inode;
    bool operator==(const FolderId&) const = default;
};

// Holds an advisory lock on each folder in which `targets` (symbolic links followed) are
// replaced, for as long as it lives; another FolderLocks of one of those folders waits for it.
// Two exports to the same scripts thus write one after the other, and the pair on disk is
// always from one of them. The lock is on the folder itself: no file is added for it. A folder
// that cannot be locked (some network file systems) is used without.
//
// A note of an interrupted commit in those folders may name files in other folders (the two
// scripts of an export to two folders): those folders are locked too, so that
// finish_interrupted_commits() can finish the note before anything here is replaced. All are
// locked in one order, whoever holds them, so that no two holders ever wait for each other.
class FolderLocks {
public:
    // With `abandoned`, the wait for another holder asks it every few milliseconds, and stops
    // once it says true: nothing is held then, and gave_up() tells so.
    explicit FolderLocks(const QStringList& targets, std::function<bool()> abandoned = {});
    ~FolderLocks();
    FolderLocks(const FolderLocks&) = delete;
    FolderLocks& operator=(const FolderLocks&) = delete;

    // The folders of the targets, native and absolute, each once.
    const QList<QByteArray>& target_folders() const { return m_target_folders; }
    // Whether the folder `folder` (native) is one of those opened to be locked.
    bool holds(const QByteArray& folder) const;
    // True when the wait was abandoned: no folder is locked.
    bool gave_up() const { return m_gave_up; }

private:
    struct Folder {
        int descriptor;
        FolderId id;
    };
    bool holds(const FolderId& id) const;
    // Opens `folder` to be locked; false when it cannot be or is among the folders already.
    bool add(const QByteArray& folder);
    // Folders named by the notes in the target folders that are not held yet, added.
    bool add_noted_folders();
    // False when the wait was abandoned; nothing is locked then.
    bool lock_all();
    bool lock(int descriptor) const;
    void unlock_all();

    std::vector<Folder> m_folders;
    QList<QByteArray> m_target_folders;
    std::function<bool()> m_abandoned;
    bool m_gave_up = false;
};

// Finishes what a kill interrupted in commit_replacements_together(), for every note in the
// target folders of `locks` whose files all lie in folders it holds, in whichever of its folders
// the note is found (a note naming a folder that is gone or cannot be opened is left as it is).
// Where every file of a note is either still whole in its temporary file (its size and check sum
// as noted) or already in place, the remaining renames are made; otherwise the note's temporary
// files are removed and the old files stand. Either way the note and its copies in the other
// folders go; so does one that cannot be read as a note. Fails only
// when a file cannot be renamed or removed (a folder of the note may not be written), saying
// which, and that the interrupted replacement is to be finished first.
Status finish_interrupted_commits(const FolderLocks& locks);

} // namespace vrk
