#include "file_replacement.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk {
namespace {

constexpr QLatin1StringView leftover_mark(".vrk-save-");
constexpr qsizetype random_part = 6; // QTemporaryFile's XXXXXX

QString followed_path(const QString& target)
{
    const QFileInfo info(target);
    if (!info.isSymLink())
        return info.absoluteFilePath();
    const QString canonical = info.canonicalFilePath();
    // A dangling link names the file to create.
    return canonical.isEmpty() ? info.symLinkTarget() : canonical;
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

void remove_leftovers(const QString& folder, const QString& target_name)
{
    // Read straight from the folder, names only: a folder of thousands of pilot files is listed
    // on every save, and Qt's listing would look up each of them.
    const QByteArray native_folder = QFile::encodeName(folder);
    DIR* dir = ::opendir(native_folder.constData());
    if (!dir)
        return;
    const QByteArray prefix = QFile::encodeName(u'.' + target_name) + leftover_mark.latin1();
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

} // namespace

bool is_replacement_leftover(const QString& name, const QString& target_name)
{
    const qsizetype prefix = 1 + target_name.size() + leftover_mark.size();
    if (name.size() != prefix + random_part || !name.startsWith(u'.') ||
        !QStringView(name).sliced(1).startsWith(target_name) ||
        !QStringView(name).sliced(1 + target_name.size()).startsWith(leftover_mark))
        return false;
    for (QChar c : QStringView(name).sliced(prefix)) {
        const char16_t u = c.unicode();
        if (!((u >= u'a' && u <= u'z') || (u >= u'A' && u <= u'Z') || (u >= u'0' && u <= u'9')))
            return false;
    }
    return true;
}

FileReplacement::FileReplacement(const QString& target)
    : m_target(target), m_final_path(followed_path(target))
{
    const QFileInfo info(m_final_path);
    m_file.setFileTemplate(info.absoluteDir().filePath(u'.' + info.fileName() + leftover_mark +
                                                       QString(random_part, u'X')));
}

FileReplacement::~FileReplacement()
{
    // QTemporaryFile removes its file unless it was renamed into place.
    if (m_committed)
        m_file.setAutoRemove(false);
}

Status write_failure_of(const QString& path, const QString& reason)
{
    return Status::failure(QStringLiteral("Cannot write \"%1\": %2.").arg(path, reason));
}

Status FileReplacement::open()
{
    const QFileInfo info(m_final_path);
    if (info.isDir())
        return write_failure(QStringLiteral("it is a folder"));
    remove_leftovers(info.absolutePath(), info.fileName());
    if (!m_file.open_unbuffered())
        return write_failure(m_file.errorString());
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
    if (!m_file.flush())
        return write_failure(m_file.errorString());
    if (m_file.error() != QFileDevice::NoError)
        return write_failure(m_file.errorString());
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
    const QString& temporary = m_temporary_path;
    m_file.close();
    if (::rename(QFile::encodeName(temporary).constData(),
                 QFile::encodeName(m_final_path).constData()) != 0)
        return write_failure(qt_error_string(errno));
    m_committed = true;
    m_file.setAutoRemove(false);
    return Status::success();
}

Status commit_replacements(std::span<FileReplacement* const> files)
{
    // All files start on their way to the disk together; then each is waited for.
    for (FileReplacement* file : files) {
        if (file->m_file.isOpen())
            ::sync_file_range(file->m_file.handle(), 0, 0, SYNC_FILE_RANGE_WRITE);
    }
    for (FileReplacement* file : files) {
        if (Status synced = file->sync(); !synced)
            return synced;
    }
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
    for (const QString& folder : folders)
        sync_folder(folder);
    return Status::success();
}

} // namespace vrk
