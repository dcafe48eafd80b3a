#include "program_launch.h"

#include <QProcessEnvironment>
#include <QTimer>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <cerrno>
#include <csignal>
#include <ctime>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/signalfd.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#endif

namespace vrk {
namespace {

QString shown_argument(const QString& argument)
{
    static const QString plain = QStringLiteral(
        "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_./:=+,@%^~");
    const bool needs_quotes =
        argument.isEmpty() ||
        std::any_of(argument.begin(), argument.end(), [](QChar c) { return !plain.contains(c); });
    if (!needs_quotes)
        return argument;
    QString quoted = argument;
    quoted.replace(u'\'', QStringLiteral("'\\''"));
    return u'\'' + quoted + u'\'';
}

// How long a program's process group has between the request to end and SIGKILL.
constexpr int grace_milliseconds = 1000;

#ifdef Q_OS_LINUX
// How often the keeper looks when it cannot be woken (no pidfd), or while a group ends.
constexpr int look_milliseconds = 20;

long long milliseconds_now()
{
    timespec now = {};
    ::clock_gettime(CLOCK_MONOTONIC, &now);
    return (long long)now.tv_sec * 1000 + now.tv_nsec / 1'000'000;
}

// A file descriptor that becomes readable when `pid` ends, or -1 (a kernel before 5.3).
int process_fd(pid_t pid)
{
    return int(::syscall(SYS_pidfd_open, pid, 0));
}

// Whether the process behind `pidfd` (or `pid`, without one) has ended.
bool has_ended(int pidfd, pid_t pid)
{
    if (pidfd < 0)
        return ::kill(pid, 0) != 0 && errno == ESRCH;
    pollfd ended = {pidfd, POLLIN, 0};
    return ::poll(&ended, 1, 0) == 1;
}

// The keeper of one tool: a process of its own beside the tool, in a group of its own, that
// ends the tool's whole process group (SIGTERM, then SIGKILL to what is left a second later)
// when the tool ends, when the program that started it ends (even by SIGKILL), or when the
// keeper itself gets SIGTERM, SIGINT or SIGHUP. Processes that left the group on purpose
// (wine's wineserver) are left alone. It runs no code of the program but system calls: the
// program had threads when it was copied.
[[noreturn]] void keep(pid_t starter, int starter_fd, pid_t tool, int tool_fd,
                       const sigset_t& ending)
{
    ::prctl(PR_SET_NAME, "vrk-tool-keeper");
    const int signal_fd = ::signalfd(-1, &ending, SFD_CLOEXEC);
    const bool woken = starter_fd >= 0 && tool_fd >= 0 && signal_fd >= 0;
    bool end = false;
    while (!end) {
        pollfd watched[] = {{starter_fd, POLLIN, 0}, {tool_fd, POLLIN, 0}, {signal_fd, POLLIN, 0}};
        ::poll(watched, woken ? 3 : 0, woken ? -1 : 5 * look_milliseconds);
        end = has_ended(starter_fd, starter) || has_ended(tool_fd, tool) ||
              (woken && watched[2].revents != 0);
    }
    ::kill(-tool, SIGTERM);
    const long long deadline = milliseconds_now() + grace_milliseconds;
    // Until the group is gone (the tool's zombie counts until the starter reaps it).
    while (::kill(-tool, 0) == 0) {
        if (milliseconds_now() >= deadline) {
            ::kill(-tool, SIGKILL);
            break;
        }
        ::poll(nullptr, 0, look_milliseconds);
    }
    ::_exit(0);
}

// The first of two forks that make the keeper: this one watches the tool (its parent) and the
// starter from now on, and leaves the keeper as an orphan, so that the keeper is no child of
// the tool (a tool that waits for all its children would wait for it for ever).
[[noreturn]] void start_keeper(pid_t starter, pid_t tool)
{
    ::setpgid(0, 0);
    // Holding nothing open: the tool's output pipe, the pipe that tells QProcess the tool has
    // started, the locks of the run folders are the tool's and the starter's alone.
    ::close_range(0, ~0U, 0);
    sigset_t ending;
    ::sigemptyset(&ending);
    for (int signal : {SIGTERM, SIGINT, SIGHUP})
        ::sigaddset(&ending, signal);
    ::sigprocmask(SIG_BLOCK, &ending, nullptr);
    // Both are alive: the tool waits for this process, and the starter for the tool.
    const int starter_fd = process_fd(starter);
    const int tool_fd = process_fd(tool);
    const pid_t keeper = ::_Fork();
    if (keeper == 0)
        keep(starter, starter_fd, tool, tool_fd, ending);
    ::_exit(keeper < 0 ? 1 : 0);
}

// Runs in the child QProcess made, just before it becomes the tool: puts it in a process group
// of its own and starts its keeper.
void start_kept(pid_t starter)
{
    // The tool gets SIGTERM when the program that started it dies, even by SIGKILL; a starter
    // already gone by then would not be noticed, so that is checked.
    if (::prctl(PR_SET_PDEATHSIG, SIGTERM) != 0 || ::getppid() != starter)
        ::_exit(127);
    if (::setpgid(0, 0) != 0)
        ::_exit(127);
    const pid_t tool = ::getpid();
    // Not fork(): QProcess may have made this child without a copy of the program's memory,
    // and other threads of the program may hold the locks fork() takes.
    const pid_t first = ::_Fork();
    if (first < 0)
        ::_exit(127);
    if (first == 0)
        start_keeper(starter, tool);
    // Out of the tool's group before the tool runs, whichever of the two gets there first.
    ::setpgid(first, first);
    int status = 0;
    while (::waitpid(first, &status, 0) < 0 && errno == EINTR) {
    }
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        ::_exit(127);
}
#endif

} // namespace

Result<std::unique_ptr<QProcess>> start_process(const ProgramLaunch& launch)
{
    auto process = std::make_unique<QProcess>();
    process->setProgram(launch.program);
    process->setArguments(launch.arguments);
    process->setWorkingDirectory(launch.working_directory);
    process->setProcessChannelMode(QProcess::MergedChannels);
    // A tool that asks a question gets an end of file rather than waiting for ever.
    process->setStandardInputFile(QProcess::nullDevice());
    if (!launch.environment.isEmpty()) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        for (const QString& setting : launch.environment)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process->setProcessEnvironment(environment);
    }
#ifdef Q_OS_LINUX
    // The program runs in a process group of its own, with a keeper that ends that group when
    // the program ends or this program dies.
    const pid_t starter = ::getpid();
    process->setChildProcessModifier([starter] { start_kept(starter); });
#endif
    process->start();
    if (!process->waitForStarted(-1))
        return Status::failure(
            QStringLiteral("Cannot start \"%1\": %2.").arg(launch.program, process->errorString()));
    return process;
}

void end_program(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_LINUX
    const auto group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    // Once the program itself has ended, its keeper sees to the rest of the group.
    QTimer::singleShot(grace_milliseconds, &process, [&process, group] {
        if (process.state() != QProcess::NotRunning)
            ::kill(-group, SIGKILL);
    });
#else
    process.kill();
#endif
}

void end_program_and_wait(QProcess& process)
{
    if (process.state() == QProcess::NotRunning)
        return;
#ifdef Q_OS_LINUX
    const auto group = pid_t(process.processId());
    ::kill(-group, SIGTERM);
    if (process.waitForFinished(grace_milliseconds))
        return;
    ::kill(-group, SIGKILL);
#else
    process.kill();
#endif
    process.waitForFinished(5000);
}

QString command_line_text(const QString& program, const QStringList& arguments)
{
    QStringList words{shown_argument(program)};
    for (const QString& argument : arguments)
        words.append(shown_argument(argument));
    return words.join(u' ');
}

QString command_line_text(const ProgramLaunch& launch)
{
    QStringList words;
    for (const QString& setting : launch.environment)
        words.append(setting.section(u'=', 0, 0) + u'=' + shown_argument(setting.section(u'=', 1)));
    words.append(command_line_text(launch.program, launch.arguments));
    return words.join(u' ');
}

} // namespace vrk
