#include "program_launch.h"

#include <QProcessEnvironment>

#include <algorithm>

#ifdef Q_OS_LINUX
#include <csignal>
#include <sys/prctl.h>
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
    // The program dies with this one, even when this one is killed without a chance to end
    // it; a parent that is already gone by then would not be noticed, so that is checked.
    const pid_t parent = ::getpid();
    process->setChildProcessModifier([parent] {
        if (::prctl(PR_SET_PDEATHSIG, SIGKILL) != 0 || ::getppid() != parent)
            ::_exit(127);
    });
#endif
    process->start();
    if (!process->waitForStarted(-1))
        return Status::failure(
            QStringLiteral("Cannot start \"%1\": %2.").arg(launch.program, process->errorString()));
    return process;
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
