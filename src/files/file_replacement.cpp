#include "file_replacement.h"

#include "item_file.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk {
namespace {

constexpr QLatin1StringView leftover_mark(".vrk-save-");
constexpr qsizetype random_part = 6; // QTemporaryFile's XXXXXX
// A shortened temporary name ends its part of the target's name with "~" and this many hex
// digits of a check sum of the whole name.
constexpr qsizetype name_sum_digits = 8;
// What Linux file systems allow a name, in bytes, when a folder does not say.
constexpr long usual_name_max = 255;
// As many links as the system follows before it gives up with ELOOP.
constexpr int most_links = 40;

QString followed_path(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    if (!canonical.isEmpty())
        return canonical;
    // A dangling link names the file to create, at the end of however many links. One that
    // goes round in a circle stays a link, and the target check refuses it.
    QString path = info.absoluteFilePath();
    for (int step = 0; step < most_links && QFileInfo(path).isSymLink(); ++step)
        path = QFileInfo(path).symLinkTarget();
    return path;
}

QString name_sum(const QString& target_name)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(QFile::encodeName(target_name), QCryptographicHash::Sha1)
            .toHex()
            .left(name_sum_digits));
}

// The longest name, in bytes, that `folder` takes.
qsizetype longest_name(const QString& folder)
{
    const long longest = ::pathconf(QFile::encodeName(folder).constData(), _PC_NAME_MAX);
    return longest > 0 ? longest : usual_name_max;
}

// What the temporary file of `target_name` is called before its random part: ".NAME.vrk-save-",
// or, where the folder would not take a name that long, as much of the name's start as fits,
// "~" and a check sum of the whole name (long names with the same start still get temporary
// files of their own, and the clean-up tells them apart).
QString temporary_stem(const QString& target_name, qsizetype name_max)
{
    QString stem = u'.' + target_name + leftover_mark;
    if (QFile::encodeName(stem).size() + random_part <= name_max)
        return stem;
    const qsizetype room = name_max - random_part - leftover_mark.size() - 2 - name_sum_digits;
    qsizetype cut = 0; // in characters, after a whole one
    qsizetype bytes = 0;
    while (cut < target_name.size()) {
        const qsizetype length =
            target_name[cut].isHighSurrogate() && cut + 1 < target_name.size() ? 2 : 1;
        const qsizetype more = QFile::encodeName(target_name.sliced(cut, length)).size();
        if (bytes + more > room)
            break;
        bytes += more;
        cut += length;
    }
    return u'.' + target_name.first(cut) + u'~' + name_sum(target_name) + leftover_mark;
}

// The process's umask, without changing it (umask(2) can only be read by setting it, which
// other threads would notice).
mode_t current_umask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        for (const QByteArray& line : status.readAll().split('\n')) {
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return static_cast<mode_t>(mask & 0777);
            }
        }
    }
    return 022;
}

void remove_leftovers(const QString& folder, const QString& target_name, const QString& stem)
{
    // Read straight from the folder, names only: a folder of thousands of pilot files is listed
    // on every save, and Qt's listing would look up each of them.
    const QByteArray native_folder = QFile::encodeName(folder);
    DIR* dir = ::opendir(native_folder.constData());
    if (!dir)
        return;
    // The folder is the same file system as when the leftover was made: the same stem.
    const QByteArray prefix = QFile::encodeName(stem);
    QList<QByteArray> leftovers;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strncmp(entry->d_name, prefix.constData(), size_t(prefix.size())) != 0)
            continue;
        const QString name = QFile::decodeName(entry->d_name);
        if (is_replacement_leftover(name, target_name))
            leftovers.append(native_folder + '/' + entry->d_name);
    }
    ::closedir(dir);
    for (const QByteArray& path : leftovers) {
        // Only files: never a link or anything else that happens to be so named.
        struct stat info {};
        if (::lstat(path.constData(), &info) == 0 && S_ISREG(info.st_mode))
            ::unlink(path.constData());
    }
}

// Whether a new file could not be made because the folder may not be written (its permissions,
// a read-only mount, an attribute or a security policy), rather than for want of room,
// descriptors or a working disk.
bool refuses_new_files(int error)
{
    return error == EACCES || error == EPERM || error == EROFS;
}

void sync_folder(const QString& folder)
{
    // The renames themselves reach the disk with the folder. The files are in place already, so
    // a failure here has nothing left to undo and is not reported.
    const int fd =
        ::open(QFile::encodeName(folder).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

constexpr QLatin1StringView note_mark(".vrk-pair-");
// A note names the check sum of what was written: notes of version 1, which earlier exports
// left, a SHA-1, notes of version 2 the much faster ContentSum. Both are read.
constexpr QByteArrayView note_header("vrk-pair 2\n");
constexpr QByteArrayView sha1_note_header("vrk-pair 1\n");
constexpr qsizetype sha1_hex_digits = 40;
static_assert(sha1_note_header.size() == note_header.size());
constexpr QByteArrayView note_end("end\n");
// A note names a handful of files; anything larger is no note of ours.
constexpr qsizetype most_note_bytes = qsizetype{64} * 1024;

// Where the note of a commit that replaces `target` (native, absolute) stands in its folder.
QByteArray native_note_beside(const QByteArray& target)
{
    const qsizetype slash = target.lastIndexOf('/');
    return target.left(slash + 1) + note_mark.toString().toLatin1() +
           name_sum(QFile::decodeName(target.mid(slash + 1))).toLatin1();
}

bool is_note_name(QStringView name)
{
    if (name.size() != note_mark.size() + name_sum_digits || !name.startsWith(note_mark))
        return false;
    return std::all_of(name.begin() + note_mark.size(), name.end(), [](QChar c) {
        return (c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f');
    });
}

// One renamed file of a note, with native paths.
struct NoteEntry {
    QByteArray temporary;
    QByteArray target;
    qint64 size = 0;
    QByteArray sum;    // hex
    bool sha1 = false; // of a note of version 1
};

// "vrk-pair 2", then a line "SIZE SUM TEMPORARY TARGET" for each file, the paths
// percent-encoded (so that no name can break the lines), then "end". Version 1 is the same with
// a SHA-1 for the sum.
QByteArray note_text(const QList<NoteEntry>& entries)
{
    QByteArray text(note_header.data(), note_header.size());
    for (const NoteEntry& entry : entries) {
        text += QByteArray::number(entry.size) + ' ' + entry.sum + ' ' +
                entry.temporary.toPercentEncoding() + ' ' + entry.target.toPercentEncoding() + '\n';
    }
    text += note_end.toByteArray();
    return text;
}

// The entries of a whole note; none for anything else (a note cut short is no note).
QList<NoteEntry> parsed_note(const QByteArray& text)
{
    const bool sha1 = text.startsWith(sha1_note_header);
    if ((!sha1 && !text.startsWith(note_header)) || !text.endsWith(note_end))
        return {};
    const qsizetype sum_digits = sha1 ? sha1_hex_digits : ContentSum::hex_digits;
    const QByteArray body =
        text.sliced(note_header.size(), text.size() - note_header.size() - note_end.size());
    QList<NoteEntry> entries;
    for (const QByteArray& line : body.split('\n')) {
        if (line.isEmpty())
            continue;
        const QList<QByteArray> fields = line.split(' ');
        bool number = false;
        NoteEntry entry;
        if (fields.size() == 4)
            entry.size = fields.at(0).toLongLong(&number);
        if (!number || entry.size < 0 || fields.at(1).size() != sum_digits)
            return {};
        entry.sum = fields.at(1);
        entry.sha1 = sha1;
        entry.temporary = QByteArray::fromPercentEncoding(fields.at(2));
        entry.target = QByteArray::fromPercentEncoding(fields.at(3));
        if (!entry.temporary.startsWith('/') || !entry.target.startsWith('/'))
            return {};
        entries.append(entry);
    }
    if (!body.endsWith('\n') && !body.isEmpty())
        return {};
    return entries;
}

// Opens a regular file for reading without following a link and without waiting on a pipe.
int open_regular(const QByteArray& path, struct stat& info)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// True when `path` is a regular file of exactly the size and check sum noted.
bool holds_noted(const QByteArray& path, const NoteEntry& entry)
{
    struct stat info {};
    const int fd = open_regular(path, info);
    if (fd < 0)
        return false;
    bool same = info.st_size == entry.size;
    ContentSum sum;
    QCryptographicHash sha1(QCryptographicHash::Sha1);
    QByteArray buffer(qsizetype{1} << 16, Qt::Uninitialized);
    qint64 total = 0;
    while (same) {
        const ssize_t got = ::read(fd, buffer.data(), size_t(buffer.size()));
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0)
            same = false;
        if (got <= 0)
            break;
        const QByteArrayView bytes(buffer.constData(), got);
        if (entry.sha1)
            sha1.addData(bytes);
        else
            sum.add(bytes);
        total += got;
    }
    ::close(fd);
    return same && total == entry.size &&
           (entry.sha1 ? sha1.result().toHex() : sum.hex()) == entry.sum;
}

QByteArray note_contents(const QByteArray& path)
{
    struct stat info {};
    const int fd = open_regular(path, info);
    if (fd < 0 || info.st_size > most_note_bytes) {
        if (fd >= 0)
            ::close(fd);
        return {};
    }
    QByteArray text(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype done = 0;
    while (done < text.size()) {
        const ssize_t got = ::read(fd, text.data() + done, size_t(text.size() - done));
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        done += got;
    }
    ::close(fd);
    text.truncate(done);
    return text;
}

QByteArray folder_of(const QByteArray& path)
{
    return path.left(std::max<qsizetype>(path.lastIndexOf('/'), 1));
}

QByteArray name_of(const QByteArray& path)
{
    return path.mid(path.lastIndexOf('/') + 1);
}

std::optional<FolderId> folder_id(const QByteArray& folder)
{
    struct stat info {};
    if (::stat(folder.constData(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    return FolderId{info.st_dev, info.st_ino};
}

void sync_native_folders(const QList<QByteArray>& folders)
{
    for (const QByteArray& folder : folders)
        sync_folder(QFile::decodeName(folder));
}

// A temporary file of `entry` that may be renamed or removed: beside its target and named
// after it, so that a note can never move or delete any other file.
bool plausible(const NoteEntry& entry)
{
    return folder_of(entry.temporary) == folder_of(entry.target) &&
           is_replacement_leftover(QFile::decodeName(name_of(entry.temporary)),
                                   QFile::decodeName(name_of(entry.target)));
}

Status native_failure(const QByteArray& path, int error)
{
    return write_failure_of(QFile::decodeName(path), qt_error_string(error));
}

// The notes of one commit: one in each folder it writes to, beside the first of its files
// there, so that an export to any of those folders finds it. Notes of earlier versions stood only
// beside the tournament script; that one is `first` here.
QList<QByteArray> note_paths(const QByteArray& first, const QList<NoteEntry>& entries)
{
    QList<QByteArray> notes{first};
    QList<QByteArray> folders{folder_of(first)};
    for (const NoteEntry& entry : entries) {
        if (folders.contains(folder_of(entry.target)))
            continue;
        folders.append(folder_of(entry.target));
        notes.append(native_note_beside(entry.target));
    }
    return notes;
}

QList<QByteArray> folders_of(const QList<QByteArray>& paths)
{
    QList<QByteArray> folders;
    for (const QByteArray& path : paths) {
        if (!folders.contains(folder_of(path)))
            folders.append(folder_of(path));
    }
    return folders;
}

// Removes the notes of a commit whose renames are on the disk: `note`, and the one in each other
// folder of its files that says the same (or, cut short by a kill before the renames, nothing).
// A note there of another commit stays.
Status remove_notes(const QByteArray& note, const QByteArray& text, const QList<NoteEntry>& entries)
{
    QList<QByteArray> removed;
    for (const QByteArray& path : note_paths(note, entries)) {
        if (path != note) {
            struct stat info {};
            if (::lstat(path.constData(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            const QByteArray other = note_contents(path);
            if (other != text && !parsed_note(other).isEmpty())
                continue;
        }
        if (::unlink(path.constData()) != 0 && errno != ENOENT)
            return native_failure(path, errno);
        removed.append(path);
    }
    sync_native_folders(folders_of(removed));
    return Status::success();
}

// Finishes or undoes the commit that the note at `note`, saying `text`, names.
Status finish_noted(const QByteArray& note, const QByteArray& text, const QList<NoteEntry>& entries)
{
    QList<QByteArray> folders{folder_of(note)};
    bool all_there = !entries.isEmpty();
    for (const NoteEntry& entry : entries) {
        if (!folders.contains(folder_of(entry.target)))
            folders.append(folder_of(entry.target));
        struct stat info {};
        const bool temporary_left = ::lstat(entry.temporary.constData(), &info) == 0;
        const bool whole =
            temporary_left ? holds_noted(entry.temporary, entry) : holds_noted(entry.target, entry);
        all_there = all_there && whole;
    }
    for (const NoteEntry& entry : entries) {
        struct stat info {};
        if (::lstat(entry.temporary.constData(), &info) != 0 || !S_ISREG(info.st_mode))
            continue; // renamed before the kill, or nothing of ours
        if (all_there) {
            // A target that became something else than a file meanwhile is not replaced.
            struct stat target {};
            if (::stat(entry.target.constData(), &target) == 0 && !S_ISREG(target.st_mode))
                return write_failure_of(QFile::decodeName(entry.target),
                                        not_a_file(target.st_mode));
            if (::rename(entry.temporary.constData(), entry.target.constData()) != 0)
                return native_failure(entry.target, errno);
        } else if (::unlink(entry.temporary.constData()) != 0 && errno != ENOENT) {
            return native_failure(entry.temporary, errno);
        }
    }
    // The renames reach the disk before the notes that would repeat them go.
    sync_native_folders(folders);
    return remove_notes(note, text, entries);
}

bool write_whole(int fd, const QByteArray& bytes)
{
    // One call at the start of the file: a kill finds the note either empty or whole.
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t step =
            ::pwrite(fd, bytes.constData() + done, size_t(bytes.size() - done), off_t(done));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return false;
        done += step;
    }
    return true;
}

// Writes and syncs the note `text` at `path` (native); on a failure nothing is left there.
Status write_note(const QByteArray& path, const QByteArray& text)
{
    const int fd = ::open(path.constData(),
                          O_WRONLY | O_CREAT | O_TRUNC | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC, 0600);
    if (fd < 0)
        return native_failure(path, errno);
    struct stat info {};
    const bool noted = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && write_whole(fd, text) &&
                       ::fsync(fd) == 0;
    const int error = errno;
    ::close(fd);
    if (noted)
        return Status::success();
    if (!S_ISREG(info.st_mode))
        return write_failure_of(QFile::decodeName(path), not_a_file(info.st_mode));
    ::unlink(path.constData());
    return native_failure(path, error);
}

} // namespace

bool is_replacement_leftover(const QString& name, const QString& target_name)
{
    // ".", the target's name or a shortened form of it, the mark, then the random part of
    // letters and digits.
    if (name.size() < 1 + leftover_mark.size() + random_part || !name.startsWith(u'.'))
        return false;
    for (QChar c : QStringView(name).last(random_part)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    const QStringView marked = QStringView(name).sliced(1).chopped(random_part);
    if (!marked.endsWith(leftover_mark))
        return false;
    const QStringView named = marked.chopped(leftover_mark.size());
    if (named == target_name)
        return true;
    const QString sum = u'~' + name_sum(target_name);
    if (!named.endsWith(sum))
        return false;
    const QStringView start = named.chopped(sum.size());
    return start.size() < target_name.size() && QStringView(target_name).startsWith(start);
}

FileReplacement::FileReplacement(const QString& target, InPlace in_place)
    : m_target(target), m_final_path(followed_path(target)), m_may_write_in_place(in_place)
{
    const QFileInfo info(m_final_path);
    m_stem = temporary_stem(info.fileName(), longest_name(info.absolutePath()));
    m_file.setFileTemplate(info.absoluteDir().filePath(m_stem + QString(random_part, u'X')));
}

FileReplacement::~FileReplacement()
{
    // QTemporaryFile removes its file unless it was renamed into place.
    if (m_committed)
        m_file.setAutoRemove(false);
    if (m_in_place_fd >= 0)
        ::close(m_in_place_fd);
    release_replaced();
}

void FileReplacement::release_replaced()
{
    if (m_replaced >= 0)
        ::close(std::exchange(m_replaced, -1));
}

Status write_failure_of(const QString& path, const QString& reason)
{
    return Status::failure(
        QStringLiteral("Cannot write \"%1\": %2.").arg(printable_for_message(path), reason));
}

Status FileReplacement::check_target() const
{
    // Only a regular file is replaced, or a name that leads to nothing yet: a rename would put
    // a file in the place of a device, a named pipe or a socket (as root, even of /dev/null).
    struct stat info {};
    if (::stat(QFile::encodeName(m_final_path).constData(), &info) != 0)
        return errno == ENOENT ? Status::success() : write_failure(qt_error_string(errno));
    return S_ISREG(info.st_mode) ? Status::success() : write_failure(not_a_file(info.st_mode));
}

Status FileReplacement::open()
{
    if (Status replaceable = check_target(); !replaceable)
        return replaceable;
    const QFileInfo info(m_final_path);
    remove_leftovers(info.absolutePath(), info.fileName(), m_stem);
    if (!m_file.open_unbuffered()) {
        const int error = errno;
        const QString reason = m_file.errorString();
        // Only a folder that refuses new files is worked around; a full disk, a quota, too many
        // open files or an I/O error would as likely spoil the old file if it were written in
        // place, and fail the save with nothing changed.
        if (!refuses_new_files(error) || !open_in_place())
            return write_failure(reason);
        if (m_may_write_in_place == InPlace::Allowed)
            return Status::success();
        ::close(m_in_place_fd);
        m_in_place_fd = -1;
        return write_failure(
            QStringLiteral("no new file can be made in its folder \"%1\" (%2), and this file is "
                           "only ever replaced through a new file beside it, together with the "
                           "files written with it")
                .arg(printable_for_message(QDir::toNativeSeparators(info.absolutePath())), reason));
    }
    // The new file gets the old one's permissions, or those a new file gets here; a temporary
    // file starts readable by its owner alone.
    struct stat old {};
    const bool replaces =
        ::stat(QFile::encodeName(m_final_path).constData(), &old) == 0 && S_ISREG(old.st_mode);
    const mode_t mode = replaces ? (old.st_mode & 07777) : (0666 & ~current_umask());
    if (::fchmod(m_file.handle(), mode) != 0)
        return write_failure(qt_error_string(errno));
    return Status::success();
}

bool FileReplacement::open_in_place()
{
    // Only a file that is there already, and never a pipe: opening one to write would wait.
    const int fd =
        ::open(QFile::encodeName(m_final_path).constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0)
        return false;
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0 ||
        !m_buffer.open(QIODevice::WriteOnly)) {
        ::close(fd);
        return false;
    }
    m_in_place_fd = fd;
    return true;
}

Status FileReplacement::write_in_place()
{
    const QByteArray& bytes = m_buffer.data();
    qsizetype done = 0;
    while (done < bytes.size()) {
        const ssize_t step =
            ::pwrite(m_in_place_fd, bytes.constData() + done, size_t(bytes.size() - done), done);
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0)
            return write_failure(step < 0 ? qt_error_string(errno)
                                          : QStringLiteral("the system took no more data"));
        done += step;
    }
    if (::ftruncate(m_in_place_fd, off_t(bytes.size())) != 0 || ::fdatasync(m_in_place_fd) != 0)
        return write_failure(qt_error_string(errno));
    const int fd = std::exchange(m_in_place_fd, -1);
    if (::close(fd) != 0)
        return write_failure(qt_error_string(errno));
    m_committed = true;
    return Status::success();
}

qint64 FileReplacement::TemporaryFile::writeData(const char* data, qint64 size)
{
    // Written here rather than by Qt, whose message for a full disk is "Unknown error": the
    // system's reason goes into errorString().
    qint64 written = 0;
    while (written < size) {
        const ssize_t step = ::write(handle(), data + written, size_t(size - written));
        if (step < 0 && errno == EINTR)
            continue;
        if (step <= 0) {
            setErrorString(step < 0 ? qt_error_string(errno)
                                    : QStringLiteral("the system took no more data"));
            return -1;
        }
        written += step;
    }
    m_unflushed += written;
    m_written += written;
    m_sum.add(QByteArrayView(data, written));
    // A file past half a megabyte (the scripts of a long tournament) is also synced while it
    // grows: the disk's work then overlaps the writing, also where this process has one core.
    constexpr qint64 background_from = qint64(512) * 1024;
    if (m_background)
        m_background->wrote(written);
    else if (m_written >= background_from && !m_background_tried) {
        m_background_tried = true;
        m_background = BackgroundSync::start(handle());
        if (m_background)
            m_background->wrote(m_written);
    }
    constexpr qint64 writeback_step = 1 << 20;
    if (m_unflushed >= writeback_step) {
        // Starts the writing out and returns at once; the data's safety still rests on sync().
        ::sync_file_range(handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
        m_unflushed = 0;
    }
    return written;
}

Status FileReplacement::sync()
{
    if (in_place())
        return write_in_place();
    if (!m_file.flush())
        return write_failure(m_file.errorString());
    if (m_file.error() != QFileDevice::NoError)
        return write_failure(m_file.errorString());
    if (const int error = m_file.end_background_sync(); error != 0)
        return write_failure(qt_error_string(error));
    if (::fdatasync(m_file.handle()) != 0)
        return write_failure(qt_error_string(errno));
    // Qt may create the file without a name and link it into the folder when its name is first
    // asked for: that, too, happens before the first rename.
    m_temporary_path = m_file.fileName();
    if (m_temporary_path.isEmpty())
        return write_failure(m_file.errorString());
    return Status::success();
}

Status FileReplacement::rename_into_place()
{
    if (m_committed)
        return Status::success(); // written in place
    const QString& temporary = m_temporary_path;
    m_file.close();
    const QByteArray native_target = QFile::encodeName(m_final_path);
    // Missing (a first save) or not to be opened: the rename frees the old file itself.
    m_replaced = ::open(native_target.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (::rename(QFile::encodeName(temporary).constData(), native_target.constData()) != 0) {
        const int error = errno;
        release_replaced();
        return write_failure(qt_error_string(error));
    }
    m_committed = true;
    m_file.setAutoRemove(false);
    return Status::success();
}

namespace {

// A file written in place cannot be put in place in the same instant as others.
Status refuse_in_place_among_others(std::span<FileReplacement* const> files)
{
    if (files.size() < 2)
        return Status::success();
    for (const FileReplacement* file : files) {
        if (file->in_place())
            return file->write_failure(
                QStringLiteral("no new file can be made in its folder, and it cannot be "
                               "replaced together with the other files in place"));
    }
    return Status::success();
}

} // namespace

Status FileReplacement::prepare_commit(std::span<FileReplacement* const> files)
{
    if (Status apart = refuse_in_place_among_others(files); !apart)
        return apart;
    // All files start on their way to the disk together; then each is waited for.
    for (FileReplacement* file : files) {
        if (file->m_file.isOpen())
            ::sync_file_range(file->m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (FileReplacement* file : files) {
        if (Status synced = file->sync(); !synced)
            return synced;
    }
    // Something else may have taken a target's name while the new file was written.
    for (FileReplacement* file : files) {
        if (Status replaceable = file->check_target(); !replaceable)
            return replaceable;
    }
    return Status::success();
}

namespace {
std::atomic<ReplacedFilesRelease> replaced_files_release{nullptr};
} // namespace

void set_replaced_files_release(ReplacedFilesRelease release)
{
    replaced_files_release = release;
}

// Handed over to the program's release, if it has one, or several at once, each on a thread of
// its own: freeing them is mostly waiting for the disk, so it takes as long as the largest of
// them rather than all of them together. Either runs beside `meanwhile`: the release's start
// of its process (the caller waits until that process runs) overlaps the folders' syncs.
void FileReplacement::release_replaced_files(std::span<FileReplacement* const> files,
                                             const std::function<void()>& meanwhile)
{
    std::vector<std::thread> releasing;
    // Runs `work` on a thread of its own, or here when no thread is to be had.
    const auto beside = [&releasing](std::function<void()> work) {
        try {
            releasing.emplace_back(work);
        } catch (const std::system_error&) {
            work();
        }
    };
    std::vector<int> held;
    for (const FileReplacement* file : files) {
        if (file->m_replaced >= 0)
            held.push_back(file->m_replaced);
    }
    if (const ReplacedFilesRelease release = replaced_files_release; release && !held.empty()) {
        // Closed once the release has its copies, the descriptors no longer hold the files.
        // If it could not start, they are let go of below, after `meanwhile`.
        beside([files, held, release] {
            if (release(held)) {
                for (FileReplacement* file : files)
                    file->release_replaced();
            }
        });
    } else if (files.size() >= 2) {
        for (FileReplacement* file : files) {
            if (file->m_replaced >= 0)
                beside([file] { file->release_replaced(); });
        }
    }
    meanwhile();
    for (std::thread& thread : releasing)
        thread.join();
    for (FileReplacement* file : files)
        file->release_replaced();
}

Status commit_replacements(std::span<FileReplacement* const> files)
{
    if (Status prepared = FileReplacement::prepare_commit(files); !prepared)
        return prepared;
    // Nothing between the renames: this is the only moment an interruption can mix old and new.
    for (FileReplacement* file : files) {
        if (Status renamed = file->rename_into_place(); !renamed)
            return renamed;
    }
    QStringList folders;
    for (FileReplacement* file : files) {
        const QString folder = QFileInfo(file->m_final_path).absolutePath();
        if (!folders.contains(folder))
            folders.append(folder);
    }
    FileReplacement::release_replaced_files(files, [&folders] {
        for (const QString& folder : folders)
            sync_folder(folder);
    });
    return Status::success();
}

Status commit_replacements_together(std::span<FileReplacement* const> files,
                                    const QString& note_beside)
{
    if (Status prepared = FileReplacement::prepare_commit(files); !prepared)
        return prepared;
    QList<NoteEntry> entries;
    QList<QByteArray> folders;
    for (const FileReplacement* file : files) {
        NoteEntry entry{QFile::encodeName(QFileInfo(file->m_temporary_path).absoluteFilePath()),
                        QFile::encodeName(QFileInfo(file->m_final_path).absoluteFilePath()),
                        file->m_file.written_size(), file->m_file.written_sum()};
        if (!folders.contains(folder_of(entry.target)))
            folders.append(folder_of(entry.target));
        entries.append(entry);
    }
    // A note in each folder written to, so that a later export to any of them finds the pair.
    const QList<QByteArray> notes =
        note_paths(native_note_beside(QFile::encodeName(followed_path(note_beside))), entries);
    const QByteArray text = note_text(entries);
    for (qsizetype written = 0; written < notes.size(); ++written) {
        if (Status noted = write_note(notes.at(written), text); !noted) {
            for (const QByteArray& note : notes.first(written))
                ::unlink(note.constData());
            return noted;
        }
    }
    // The temporary files' names and the notes reach the disk before the first rename.
    for (const QByteArray& folder : folders_of(notes)) {
        if (!folders.contains(folder))
            folders.append(folder);
    }
    sync_native_folders(folders);
    for (qsizetype index = 0; index < qsizetype(files.size()); ++index) {
        if (Status renamed = files[size_t(index)]->rename_into_place(); !renamed) {
            if (index == 0) {
                for (const QByteArray& note : notes)
                    ::unlink(note.constData());
                return renamed;
            }
            // Some files are new already: the notes and the remaining temporary files stay, for
            // the next export to finish.
            for (size_t rest = size_t(index); rest < files.size(); ++rest)
                files[rest]->m_file.setAutoRemove(false);
            return renamed;
        }
    }
    FileReplacement::release_replaced_files(files, [&] {
        sync_native_folders(folders);
        // The notes' removal reaches the disk with the system's next write-out, not waited for
        // here: a note that outlives a crash names the new files, which the next export finds
        // whole, and it only removes the note.
        for (const QByteArray& note : notes)
            ::unlink(note.constData());
    });
    return Status::success();
}

namespace {

// The names in `folder` that notes have; whether each is a note is for its reader to find.
QList<QByteArray> notes_in(const QByteArray& folder)
{
    QList<QByteArray> notes;
    if (DIR* dir = ::opendir(folder.constData())) {
        while (const dirent* entry = ::readdir(dir)) {
            if (is_note_name(QString::fromLatin1(entry->d_name)))
                notes.append(folder + '/' + entry->d_name);
        }
        ::closedir(dir);
    }
    return notes;
}

// "Cannot write ...: reason." of a note that could not be finished, with what it was.
Status unfinished_note(const Status& failure, const QList<NoteEntry>& entries)
{
    QStringList targets;
    for (const NoteEntry& entry : entries)
        targets.append(printable_for_message(QFile::decodeName(entry.target)));
    return Status::failure(
        QStringLiteral("%1 The replacement of \"%2\" was interrupted earlier, and is to be "
                       "finished first.")
            .arg(failure.error(), targets.join(QStringLiteral("\" and \""))));
}

} // namespace

Status finish_interrupted_commits(const FolderLocks& locks)
{
    for (const QByteArray& folder : locks.target_folders()) {
        for (const QByteArray& note : notes_in(folder)) {
            struct stat info {};
            if (::lstat(note.constData(), &info) != 0 || !S_ISREG(info.st_mode))
                continue;
            const QByteArray text = note_contents(note);
            const QList<NoteEntry> entries = parsed_note(text);
            const bool ours = std::all_of(entries.begin(), entries.end(), [&](const NoteEntry& e) {
                return plausible(e) && locks.holds(folder_of(e.target));
            });
            if (!ours)
                continue; // of a folder that is gone or cannot be opened: left for later
            if (entries.isEmpty()) {
                // Cut short before it was synced: nothing was renamed after it.
                ::unlink(note.constData());
                continue;
            }
            if (Status finished = finish_noted(note, text, entries); !finished)
                return unfinished_note(finished, entries);
        }
    }
    return Status::success();
}

FolderLocks::FolderLocks(const QStringList& targets, std::function<bool()> abandoned)
    : m_abandoned(std::move(abandoned))
{
    for (const QString& target : targets) {
        const QByteArray folder =
            QFile::encodeName(QFileInfo(followed_path(target)).absolutePath());
        if (add(folder))
            m_target_folders.append(folder);
    }
    if (!lock_all())
        return;
    // What the notes name is read under the locks of their folders. Another folder is locked
    // only after every lock is let go, and all are taken again in their one order; meanwhile
    // the notes may have changed, so they are read again. Each round adds a folder, and a
    // note names few.
    constexpr int most_rounds = 4;
    for (int round = 0; round < most_rounds && add_noted_folders(); ++round) {
        unlock_all();
        if (!lock_all())
            return;
    }
}

FolderLocks::~FolderLocks()
{
    // Closing lets go of the lock.
    for (const Folder& folder : m_folders)
        ::close(folder.descriptor);
}

bool FolderLocks::add(const QByteArray& folder)
{
    const int descriptor = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (descriptor < 0)
        return false;
    struct stat info {};
    if (::fstat(descriptor, &info) != 0 || holds(FolderId{info.st_dev, info.st_ino})) {
        ::close(descriptor);
        return false;
    }
    m_folders.push_back({descriptor, FolderId{info.st_dev, info.st_ino}});
    return true;
}

bool FolderLocks::holds(const QByteArray& folder) const
{
    const std::optional<FolderId> id = folder_id(folder);
    return id && holds(*id);
}

bool FolderLocks::holds(const FolderId& id) const
{
    return std::any_of(m_folders.begin(), m_folders.end(),
                       [&id](const Folder& held) { return held.id == id; });
}

bool FolderLocks::add_noted_folders()
{
    bool added = false;
    for (const QByteArray& folder : std::as_const(m_target_folders)) {
        for (const QByteArray& note : notes_in(folder)) {
            for (const NoteEntry& entry : parsed_note(note_contents(note))) {
                if (plausible(entry) && add(folder_of(entry.target)))
                    added = true;
            }
        }
    }
    return added;
}

bool FolderLocks::lock_all()
{
    // One order for every holder, so that two of them never wait for each other.
    std::sort(m_folders.begin(), m_folders.end(), [](const Folder& a, const Folder& b) {
        return std::pair(a.id.device, a.id.inode) < std::pair(b.id.device, b.id.inode);
    });
    for (const Folder& folder : m_folders) {
        if (!lock(folder.descriptor)) {
            unlock_all();
            m_gave_up = true;
            return false;
        }
    }
    return true;
}

bool FolderLocks::lock(int descriptor) const
{
    // A folder that cannot be locked (some network file systems refuse) is used without.
    if (!m_abandoned) {
        while (::flock(descriptor, LOCK_EX) != 0 && errno == EINTR) {
        }
        return true;
    }
    // The wait is asked after now and then whether it is still wanted: a blocking lock would
    // hold a program that is ending until the holder lets go.
    constexpr auto longest_pause = std::chrono::milliseconds(20);
    auto pause = std::chrono::milliseconds(1);
    while (::flock(descriptor, LOCK_EX | LOCK_NB) != 0) {
        if (errno != EWOULDBLOCK && errno != EINTR)
            return true;
        if (m_abandoned())
            return false;
        std::this_thread::sleep_for(pause);
        pause = std::min(pause * 2, longest_pause);
    }
    return true;
}

void FolderLocks::unlock_all()
{
    for (const Folder& folder : m_folders)
        ::flock(folder.descriptor, LOCK_UN);
}

} // namespace vrk
