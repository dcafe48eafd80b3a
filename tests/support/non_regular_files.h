#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

namespace vrk::testing {

// Paths that lead to something other than a regular file, made in `folder` (or found on the
// system), keyed by the names the tests' tables use: "named pipe", "socket", "/dev/null",
// "/dev/zero", "folder", "dangling link", "looping link". Returns the path; fails the program
// on an unknown kind.
QString make_special_file(const QString& folder, const QString& kind);
// The kinds make_special_file() knows, in a stable order. It also makes "link to /dev/null".
QStringList special_file_kinds();
// A kind of make_special_file() that a save or an export refuses to replace, with the reason
// its message gives.
struct RefusedTarget {
    const char* kind;
    const char* reason;
};
// Them all. A window's file dialog adds an extension to a name without one, so there devices
// are reached through a link only; without `bare_devices` the list holds no bare device.
QList<RefusedTarget> refused_targets(bool bare_devices);

// What stands at `path` itself (a link is not followed): the S_IFMT bits of its mode, or 0 if
// nothing does.
unsigned file_type(const QString& path);

// Creates a file whose name is `name_bytes` (not UTF-8, say "caf\xE9.plr") in `folder` and
// returns its path as Qt turns those bytes into text, which leads to no file.
QString make_file_with_byte_name(const QString& folder, const QByteArray& name_bytes,
                                 const QByteArray& contents);
// Removes it again (Qt's own removal cannot name it).
void remove_file_with_byte_name(const QString& folder, const QByteArray& name_bytes);

// Ends the test program with a message if it is still alive after `limit` without having
// been destroyed: a command that blocks becomes a failure that says so instead of a hang.
class HangGuard {
public:
    explicit HangGuard(const char* what, std::chrono::seconds limit = std::chrono::seconds(20));
    ~HangGuard();
    HangGuard(const HangGuard&) = delete;
    HangGuard& operator=(const HangGuard&) = delete;

private:
    std::mutex m_mutex;
    std::condition_variable m_done_changed;
    bool m_done = false;
    std::thread m_thread;
};

} // namespace vrk::testing
