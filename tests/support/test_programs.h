#pragma once

#include "files/result.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

class QProcess;
class QProcessEnvironment;

namespace vrk::testing {

// The path of the program `name` built beside the tests (the folder in VRK_TEST_BIN).
QString test_program(const QString& name);
// Copies the stand-in compiler tool to `path`, over any file there, with its run bit.
void install_stand_in(const QString& path);
// Makes the stand-in at `path` wait `seconds` before it does anything, or exit with `code`.
void make_stand_in_sleep(const QString& path, int seconds);
void make_stand_in_exit(const QString& path, int code);
// Makes the stand-in at `path` log the environment variables `names` as it finds them.
void make_stand_in_report(const QString& path, const QStringList& names);

// The hash the stand-in logs of the file it was given: of `bytes`, of the file `file`; and
// the one the stand-in at `tool_path` logged last ("none": it found no file of that name).
QString stand_in_hash(const QByteArray& bytes);
QString stand_in_hash_of(const QString& file);
QString hash_seen_by(const QString& tool_path);

// The installed program `name` (PATH as it was when the tests started, then /usr/bin), or
// nothing.
std::optional<QString> installed_program(const QString& name);

// What a program that a test ran gave back: its exit code (-1: ended by a signal; -2: it did
// not end in time and was killed) and what it wrote.
struct ProgramRun {
    int exit_code = -1;
    QString out;
    QString err;
};
// Waits up to `timeout_ms` for the started `process`; one that takes longer is killed, named
// in a warning, and gives -2 with "blocked" as its error output.
ProgramRun finish_run(QProcess& process, int timeout_ms);
// The environment for a program run under strace: a sanitized build's leak check cannot run
// under a tracer, so it is off there.
QProcessEnvironment environment_for_tracing();
// True when `program` runs here with `arguments` and exits with 0 within ten seconds.
bool can_run(const QString& program, const QStringList& arguments);
// True when strace can trace a program here (it is installed, and tracing is allowed).
bool strace_can_trace();
// Why the DOS tool cannot be made and run here (nasm or dosbox missing), or nothing.
std::optional<QString> dos_tools_missing();
// Assembles the DOS test tool into `path`: it writes its command tail and the current DOS
// folder to its standard output and to `log_name` in its current folder, and exits with
// `exit_code`.
// `defines` are more of its nasm -D settings: NO_FINAL_BREAK, FOREVER, CHATTER.
Status make_dos_tool(const QString& path, int exit_code, const QString& log_name,
                     const QStringList& defines = {});
// The processes, other than this one, whose command line holds `marker`.
QList<qint64> processes_with(const QString& marker);
// The processes of the process group `group`, zombies left out.
QList<qint64> processes_in_group(qint64 group);
// Gone, or only a zombie that nobody reaped (as in containers without an init).
bool process_gone(qint64 pid);
// True when the process `pid` has `path` open (a folder it waits to lock, for one).
bool process_has_open(qint64 pid, const QString& path);

// Holds the lock on `folder` that another export would hold while it writes there (see
// FolderLocks), for as long as it lives.
class HeldFolderLock {
public:
    explicit HeldFolderLock(const QString& folder);
    ~HeldFolderLock();
    HeldFolderLock(const HeldFolderLock&) = delete;
    HeldFolderLock& operator=(const HeldFolderLock&) = delete;
    bool held() const { return m_descriptor >= 0; }

private:
    int m_descriptor;
};

// Makes `path` a tool that is a shell script starting two children, one in the background and
// one in the foreground, each with `marker` in its command line: marker must be digits.
void write_wrapper_tool(const QString& path, const QString& marker);

// The smallest whole DOS program: a header that fits the file, and code that exits with 0.
QByteArray small_dos_program();

} // namespace vrk::testing
