#include "qt_settings.h"

#include "files/item_file.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryFile>

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace vrk {
namespace {

struct FileBytes {
    QByteArray bytes;
    QString problem; // why the file cannot be used; empty when it can
};

// The settings file's bytes, read without waiting: a named pipe would block a plain open, and a
// device or a huge file be read for ever. A missing file holds nothing.
FileBytes read_settings_bytes(const QString& path)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        // Nothing there yet, or no folder for it (which the first write tells).
        if (errno == ENOENT || errno == ENOTDIR)
            return {};
        return {{},
                QStringLiteral("\"%1\" cannot be read: %2")
                    .arg(printable_for_message(path), qt_error_string(errno))};
    }
    FileBytes read;
    struct stat info {};
    if (::fstat(fd, &info) != 0) {
        read.problem = QStringLiteral("\"%1\" cannot be read").arg(printable_for_message(path));
    } else if (!S_ISREG(info.st_mode)) {
        read.problem =
            QStringLiteral("\"%1\" is not an ordinary file").arg(printable_for_message(path));
    } else if (info.st_size > QtSettings::largest_file) {
        read.problem =
            QStringLiteral("\"%1\" is larger than 1 MB").arg(printable_for_message(path));
    } else {
        // Read to the end, but never past the limit, should the file grow meanwhile.
        read.bytes.resize(QtSettings::largest_file + 1);
        qsizetype done = 0;
        while (done < read.bytes.size()) {
            const ssize_t got =
                ::read(fd, read.bytes.data() + done, size_t(read.bytes.size() - done));
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                read.problem = QStringLiteral("\"%1\" cannot be read: %2")
                                   .arg(printable_for_message(path), qt_error_string(errno));
            if (got <= 0)
                break;
            done += got;
        }
        read.bytes.truncate(done);
        if (done > QtSettings::largest_file)
            read.problem =
                QStringLiteral("\"%1\" is larger than 1 MB").arg(printable_for_message(path));
    }
    ::close(fd);
    return read;
}

// QSettings reads and writes only files of its own naming, and opens them without care: it is
// given a private copy in the temporary folder, which can be nothing but an ordinary file.
class SettingsCopy {
public:
    bool open(const QByteArray& bytes)
    {
        m_file.setFileTemplate(QDir::temp().filePath(QStringLiteral("vrk-settings-XXXXXX.conf")));
        if (!m_file.open() || m_file.write(bytes) != bytes.size() || !m_file.flush())
            return false;
        m_file.close();
        return true;
    }
    QString path() const { return m_file.fileName(); }

private:
    QTemporaryFile m_file;
};

} // namespace

QString settings_file_name()
{
    // Named here rather than by QSettings' organisation and application names, so that the
    // place is the same whichever program asks, and follows QStandardPaths' test mode.
    return QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
        .filePath(QStringLiteral("vrk-editor/vrk-editor.conf"));
}

QtSettings::QtSettings() : m_file_name(settings_file_name())
{
    refresh();
}

std::optional<QtSettings::Values> QtSettings::read_file() const
{
    const FileBytes read = read_settings_bytes(m_file_name);
    if (!read.problem.isEmpty()) {
        note_problem(read.problem);
        return std::nullopt;
    }
    Values values;
    if (read.bytes.isEmpty())
        return values;
    SettingsCopy copy;
    if (!copy.open(read.bytes)) {
        note_problem(QStringLiteral("\"%1\" cannot be read: the temporary folder cannot be "
                                    "written")
                         .arg(printable_for_message(m_file_name)));
        return std::nullopt;
    }
    QSettings file(copy.path(), QSettings::IniFormat);
    const QStringList keys = file.allKeys();
    if (file.status() != QSettings::NoError) {
        note_problem(QStringLiteral("\"%1\" is not a settings file")
                         .arg(printable_for_message(m_file_name)));
        return std::nullopt;
    }
    for (const QString& key : keys)
        values.insert(key, file.value(key).toStringList());
    return values;
}

bool QtSettings::refresh() const
{
    std::optional<Values> on_disk = read_file();
    if (!on_disk)
        return false;
    for (auto change = m_unsaved.cbegin(); change != m_unsaved.cend(); ++change) {
        if (change.value().isEmpty())
            on_disk->remove(change.key());
        else
            on_disk->insert(change.key(), change.value());
    }
    m_values = std::move(*on_disk);
    return true;
}

QStringList QtSettings::strings(const QString& key) const
{
    refresh();
    return m_values.value(key);
}

void QtSettings::set_strings(const QString& key, const QStringList& values)
{
    m_unsaved.insert(key, values);
    // What another editor wrote meanwhile is kept; a file that cannot be used is left as it is,
    // and the values stay in memory.
    const bool usable = refresh();
    if (values.isEmpty())
        m_values.remove(key);
    else
        m_values.insert(key, values);
    if (!usable)
        return;
    SettingsCopy copy;
    bool made = copy.open({});
    QByteArray bytes;
    if (made) {
        QSettings file(copy.path(), QSettings::IniFormat);
        for (auto value = m_values.cbegin(); value != m_values.cend(); ++value)
            file.setValue(value.key(), value.value());
        file.sync();
        made = file.status() == QSettings::NoError;
    }
    if (made) {
        QFile written(copy.path());
        made = written.open(QIODevice::ReadOnly);
        bytes = written.readAll();
    }
    const bool folder = QDir().mkpath(QFileInfo(m_file_name).absolutePath());
    if (!made || !folder || !write_file_atomically(m_file_name, [&bytes](QIODevice& device) {
            return device.write(bytes) == bytes.size() ? Status::success()
                                                       : Status::failure(device.errorString());
        })) {
        note_problem(
            QStringLiteral("\"%1\" cannot be written").arg(printable_for_message(m_file_name)));
        return;
    }
    m_unsaved.clear();
}

void QtSettings::note_problem(const QString& problem) const
{
    if (!m_problem.isEmpty())
        return;
    m_problem = problem;
    qWarning().noquote()
        << QStringLiteral("vrk-editor: the settings are not kept: %1").arg(problem);
}

} // namespace vrk
