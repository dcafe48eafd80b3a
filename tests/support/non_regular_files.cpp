/*
 * Makes paths that are not plain files, or whose names are raw bytes, tells what kind of file sits
 * at a path, and ends a test run that blocks. The kind names from special_file_kinds and
 * refused_targets are handed to make_special_file, which matches them as text and aborts on an
 * unknown one. A HangGuard covers the scope it lives in: its thread waits until the destructor
 * signals or the limit runs out.
 */
#include "non_regular_files.h"

#include <QDir>
#include <QFile>
#include <QStringList>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace vrk::testing {

QStringList special_file_kinds()
{
    return {QStringLiteral("named pipe"),  QStringLiteral("socket"),
            QStringLiteral("/dev/null"),   QStringLiteral("/dev/zero"),
            QStringLiteral("folder"),      QStringLiteral("dangling link"),
            QStringLiteral("looping link")};
}

QString make_special_file(const QString& folder, const QString& kind)
{
    const QDir dir(folder);
    const auto native = [](const QString& path) { return QFile::encodeName(path); };
    if (kind == u"named pipe") {
        const QString path = dir.filePath(QStringLiteral("pipe.plr"));
        if (::mkfifo(native(path).constData(), 0600) != 0)
            qFatal("cannot make the named pipe %s", qPrintable(path));
        return path;
    }
    if (kind == u"socket") {
        const QString path = dir.filePath(QStringLiteral("socket.plr"));
        // The socket file stays after the socket is closed.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        // The zeroed struct and a copy of at most one byte less than the array keep sun_path
        // terminated.
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, native(path).constData(), sizeof address.sun_path - 1);
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0)
            qFatal("cannot make the socket %s", qPrintable(path));
        ::close(fd);
        return path;
    }
    // Nothing is made here: the kind is itself the path, and the folder goes unused.
    if (kind == u"/dev/null" || kind == u"/dev/zero")
        return kind;
    if (kind == u"link to /dev/null") {
        const QString path = dir.filePath(QStringLiteral("null.plr"));
        QFile::link(QStringLiteral("/dev/null"), path);
        return path;
    }
    if (kind == u"folder") {
        const QString path = dir.filePath(QStringLiteral("folder.plr"));
        dir.mkpath(path);
        return path;
    }
    if (kind == u"dangling link") {
        const QString path = dir.filePath(QStringLiteral("dangling.plr"));
        QFile::link(dir.filePath(QStringLiteral("nowhere.plr")), path);
        return path;
    }
    if (kind == u"looping link") {
        const QString path = dir.filePath(QStringLiteral("loop.plr"));
        const QString other = dir.filePath(QStringLiteral("loop2.plr"));
        // The links name each other, so following either one never reaches a file. The first can
        // be made before its target exists.
        QFile::link(other, path);
        QFile::link(path, other);
        return path;
    }
    qFatal("unknown special file %s", qPrintable(kind));
}

QList<RefusedTarget> refused_targets(bool bare_devices)
{
    QList<RefusedTarget> targets{
        {"named pipe", "it is a named pipe, not a file"},
        {"socket", "it is a socket, not a file"},
        {"link to /dev/null", "it is a device, not a file"},
        {"folder", "it is a folder"},
        {"looping link", "Too many levels of symbolic links"},
    };
    // As root, the rename would replace the device itself.
    if (bare_devices)
        targets.append(RefusedTarget{"/dev/null", "it is a device, not a file"});
    return targets;
}

unsigned file_type(const QString& path)
{
    // lstat does not follow links, so a link is reported as a link, whatever it points to; 0 means
    // the path could not be examined.
    struct stat info {};
    if (::lstat(QFile::encodeName(path).constData(), &info) != 0)
        return 0;
    return info.st_mode & S_IFMT;
}

QString make_file_with_byte_name(const QString& folder, const QByteArray& name_bytes,
                                 const QByteArray& contents)
{
    const QByteArray path = QFile::encodeName(folder) + '/' + name_bytes;
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (fd < 0 || ::write(fd, contents.constData(), size_t(contents.size())) != contents.size())
        qFatal("cannot make %s", path.constData());
    ::close(fd);
    // Decoding can lose bytes that are not valid in the file name encoding, so
    // remove_file_with_byte_name takes the raw bytes instead of this path.
    return QFile::decodeName(path);
}

void remove_file_with_byte_name(const QString& folder, const QByteArray& name_bytes)
{
    ::unlink((QFile::encodeName(folder) + '/' + name_bytes).constData());
}

HangGuard::HangGuard(const char* what, std::chrono::seconds limit)
    : m_thread([this, what, limit] {
          std::unique_lock lock(m_mutex);
          // The predicate is tested before sleeping, so a guard already done ends at once, and a
          // wake-up without m_done goes on waiting. False means the limit passed.
          if (!m_done_changed.wait_for(lock, limit, [this] { return m_done; })) {
              std::fprintf(stderr, "FAIL: %s blocked for %lld s\n", what,
                           static_cast<long long>(limit.count()));
              std::fflush(stderr);
              // Leaves without running destructors or exit handlers, which could wait for the
              // blocked thread.
              std::_Exit(1);
          }
      })
{
}

HangGuard::~HangGuard()
{
    {
        // The lock is released before the join, because the waiting thread must take the mutex
        // again to see m_done and finish.
        std::lock_guard lock(m_mutex);
        m_done = true;
    }
    m_done_changed.notify_all();
    m_thread.join();
}

} // namespace vrk::testing
