#include "tool_run.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <QTemporaryDir>

namespace vrk {
namespace {

// What DOSBox runs in its E: drive. DOS batch files learn a program's exit code only through
// "if errorlevel N" (true for N and above), so a ladder of them finds it; "set" leaves the file
// alone where a false "if ... echo > FILE" would still empty it.
QByteArray dos_batch(const QString& tool_file_name, const QStringList& arguments)
{
    QStringList words{QStringLiteral("D:\\") + tool_file_name.toUpper()};
    for (const QString& argument : arguments) {
        QString word = argument;
        words.append(word.replace(u'%', QStringLiteral("%%")));
    }
    QStringList lines{QStringLiteral("@echo off"), QStringLiteral("C:"),
                      words.join(u' ') + QStringLiteral(" > E:\\OUTPUT.TXT"),
                      QStringLiteral("set RC=0")};
    for (int level = 1; level <= 255; ++level)
        lines.append(QStringLiteral("if errorlevel %1 set RC=%1").arg(level));
    lines.append(QStringLiteral("echo %RC% > E:\\EXIT.TXT"));
    lines.append(QStringLiteral("exit"));
    return (lines.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n")).toLatin1();
}

// Fast, silent, and no configuration file written into the user's home.
const char dosbox_configuration[] = "[cpu]\r\ncycles=max\r\n"
                                    "[mixer]\r\nnosound=true\r\n"
                                    "[speaker]\r\npcspeaker=false\r\n";

Status write_file(const QString& path, const QByteArray& bytes)
{
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        return Status::failure(
            QStringLiteral("Cannot write \"%1\": %2.").arg(path, file.errorString()));
    return Status::success();
}

QString seconds_text(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 1);
}

} // namespace

QString ToolOutcome::text() const
{
    const QString seconds = seconds_text(milliseconds);
    const QString because = reason.isEmpty() ? QString() : QStringLiteral(": ") + reason;
    switch (end) {
    case End::NotRun:
        return QStringLiteral("did not run: ") + reason;
    case End::Finished:
        return QStringLiteral("finished with exit code %1 after %2 s").arg(exit_code).arg(seconds);
    case End::Crashed:
        return QStringLiteral("crashed after %1 s%2").arg(seconds, because);
    case End::Stopped:
        return QStringLiteral("was stopped after %1 s").arg(seconds);
    case End::NoExitCode:
        return QStringLiteral("ended after %1 s without an exit code%2").arg(seconds, because);
    }
    return {};
}

ToolRun::ToolRun(CompilerTool tool, Starter starter, QObject* parent)
    : QObject(parent), m_tool(std::move(tool)), m_starter(std::move(starter))
{
    m_dos_poll.setInterval(200);
    connect(&m_dos_poll, &QTimer::timeout, this, &ToolRun::read_dos_output);
}

ToolRun::~ToolRun()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        m_process->disconnect(this);
        m_process->kill();
        m_process->waitForFinished(5000);
    }
}

QString ToolRun::command_line() const
{
    return command_line_text(m_tool.found ? m_tool.found.value().path : m_tool.name,
                             m_tool.arguments);
}

void ToolRun::start()
{
    m_clock.start();
    if (!m_tool.found) {
        end_with({ToolOutcome::End::NotRun, 0, 0, m_tool.found.error()});
        return;
    }
    const FoundTool& found = m_tool.found.value();
    ProgramLaunch launch{found.path, m_tool.arguments, m_tool.working_directory};
    if (found.kind.kind == ToolKind::Windows) {
        launch.program = found.host;
        launch.arguments.prepend(found.path);
        // Wine's own fixme and err lines would drown what the tool says; a WINEDEBUG of the
        // user's own is theirs to keep.
        if (!qEnvironmentVariableIsSet("WINEDEBUG"))
            launch.environment.append(QStringLiteral("WINEDEBUG=-all"));
    } else if (found.kind.kind == ToolKind::Dos) {
        if (Status prepared = prepare_dos_run(launch); !prepared) {
            end_with({ToolOutcome::End::NotRun, 0, 0, prepared.error()});
            return;
        }
    }
    m_host_command = found.kind.kind == ToolKind::Direct ? QStringLiteral("direct")
                     : found.kind.kind == ToolKind::Dos
                         ? QStringLiteral("DOSBox: ") + command_line_text(launch)
                         : QStringLiteral("wine: ") + command_line_text(launch);
    Result<std::unique_ptr<QProcess>> started = m_starter(launch);
    if (!started) {
        end_with({ToolOutcome::End::NotRun, 0, m_clock.elapsed(), started.error()});
        return;
    }
    m_process = std::move(started).value();
    connect(m_process.get(), &QProcess::readyReadStandardOutput, this,
            &ToolRun::read_process_output);
    connect(m_process.get(), &QProcess::finished, this, &ToolRun::process_finished);
    if (m_dos_folder)
        m_dos_poll.start();
}

Status ToolRun::prepare_dos_run(ProgramLaunch& launch)
{
    const FoundTool& found = m_tool.found.value();
    const QFileInfo tool_file(found.path);
    m_dos_folder =
        std::make_unique<QTemporaryDir>(QDir::temp().filePath(QStringLiteral("vrk-dos-XXXXXX")));
    if (!m_dos_folder->isValid())
        return Status::failure(QStringLiteral("Cannot make a temporary folder for DOSBox: %1.")
                                   .arg(m_dos_folder->errorString()));
    const QString folders[] = {m_tool.working_directory, tool_file.absolutePath(),
                               m_dos_folder->path()};
    QStringList arguments{QStringLiteral("-conf"),
                          m_dos_folder->filePath(QStringLiteral("dosbox.conf"))};
    const char drives[] = {'c', 'd', 'e'};
    for (int i = 0; i < 3; ++i) {
        // DOSBox takes the folder in double quotes, with no way to write one inside them.
        if (folders[i].contains(u'"'))
            return Status::failure(
                QStringLiteral("DOSBox cannot use the folder \"%1\": its name holds a double "
                               "quote.")
                    .arg(folders[i]));
        arguments << QStringLiteral("-c")
                  << QStringLiteral("mount %1 \"%2\"")
                         .arg(QChar::fromLatin1(drives[i]), QDir::toNativeSeparators(folders[i]));
    }
    // The last command ends DOSBox even when RUN.BAT could not be reached.
    arguments << QStringLiteral("-c") << QStringLiteral("E:\\RUN.BAT") << QStringLiteral("-c")
              << QStringLiteral("exit");
    if (Status written = write_file(m_dos_folder->filePath(QStringLiteral("RUN.BAT")),
                                    dos_batch(tool_file.fileName(), m_tool.arguments));
        !written)
        return written;
    if (Status written =
            write_file(m_dos_folder->filePath(QStringLiteral("dosbox.conf")), dosbox_configuration);
        !written)
        return written;
    launch.program = found.host;
    launch.arguments = arguments;
    // Without a display of its own DOSBox runs unseen; VRK_DOSBOX_WINDOW shows its window.
    if (!m_tool.show_dosbox_window)
        launch.environment = {QStringLiteral("SDL_VIDEODRIVER=dummy"),
                              QStringLiteral("SDL_AUDIODRIVER=dummy")};
    return Status::success();
}

void ToolRun::stop()
{
    if (!is_running())
        return;
    m_stopping = true;
    m_process->kill();
}

void ToolRun::read_process_output()
{
    const QByteArray bytes = m_process->readAllStandardOutput();
    if (m_dos_folder) {
        // DOSBox's own chatter; it matters only when DOSBox fails.
        m_dosbox_said = (m_dosbox_said + bytes).right(8192);
        return;
    }
    m_pending += bytes;
    pass_lines(m_pending, false, false);
}

void ToolRun::read_dos_output()
{
    QFile output(m_dos_folder->filePath(QStringLiteral("OUTPUT.TXT")));
    if (!output.open(QIODevice::ReadOnly) || !output.seek(m_dos_output_read))
        return;
    const QByteArray bytes = output.readAll();
    m_dos_output_read += bytes.size();
    m_dos_pending += bytes;
    pass_lines(m_dos_pending, false, true);
}

void ToolRun::pass_lines(QByteArray& pending, bool flush, bool dos_text)
{
    qsizetype start = 0;
    for (;;) {
        qsizetype end = pending.indexOf('\n', start);
        if (end < 0) {
            if (!flush || start == pending.size())
                break;
            end = pending.size();
        }
        QByteArray line = pending.mid(start, end - start);
        if (line.endsWith('\r'))
            line.chop(1);
        // A DOS program's text ends at Ctrl-Z.
        if (dos_text && line.contains('\x1a'))
            line.truncate(line.indexOf('\x1a'));
        start = end + 1;
        Q_EMIT output_line(
            dos_text ? (m_dos_text.isValid() ? m_dos_text.decode(line) : QString::fromLatin1(line))
                     : QString::fromLocal8Bit(line));
    }
    pending.remove(0, std::min(start, pending.size()));
}

void ToolRun::process_finished(int exit_code, QProcess::ExitStatus status)
{
    read_process_output();
    pass_lines(m_pending, true, false);
    ToolOutcome outcome;
    outcome.milliseconds = m_clock.elapsed();
    if (m_dos_folder) {
        m_dos_poll.stop();
        read_dos_output();
        pass_lines(m_dos_pending, true, true);
    }
    if (m_stopping) {
        outcome.end = ToolOutcome::End::Stopped;
    } else if (status == QProcess::CrashExit) {
        outcome.end = ToolOutcome::End::Crashed;
        outcome.reason = m_process->errorString();
    } else if (m_dos_folder) {
        const ToolOutcome dos = dos_outcome(exit_code);
        outcome.end = dos.end;
        outcome.exit_code = dos.exit_code;
        outcome.reason = dos.reason;
    } else {
        outcome.end = ToolOutcome::End::Finished;
        outcome.exit_code = exit_code;
    }
    // DOSBox's own messages tell why it brought no exit code back.
    if (m_dos_folder &&
        (outcome.end == ToolOutcome::End::NoExitCode || outcome.end == ToolOutcome::End::Crashed)) {
        QByteArray said = m_dosbox_said;
        while (!said.isEmpty()) {
            const qsizetype end = said.indexOf('\n');
            const QByteArray line = end < 0 ? said : said.left(end);
            said = end < 0 ? QByteArray() : said.mid(end + 1);
            if (!line.trimmed().isEmpty())
                Q_EMIT output_line(QStringLiteral("DOSBox: ") +
                                   QString::fromLocal8Bit(line.trimmed()));
        }
    }
    end_with(outcome);
}

ToolOutcome ToolRun::dos_outcome(int dosbox_exit_code)
{
    ToolOutcome outcome;
    outcome.end = ToolOutcome::End::NoExitCode;
    if (dosbox_exit_code != 0) {
        outcome.reason =
            QStringLiteral("DOSBox itself ended with exit code %1").arg(dosbox_exit_code);
        return outcome;
    }
    QFile exit_file(m_dos_folder->filePath(QStringLiteral("EXIT.TXT")));
    if (!exit_file.open(QIODevice::ReadOnly)) {
        outcome.reason = QStringLiteral("DOSBox did not run the tool to its end");
        return outcome;
    }
    bool number = false;
    const int code = exit_file.read(16).trimmed().toInt(&number);
    if (!number) {
        outcome.reason = QStringLiteral("DOSBox did not say how the tool ended");
        return outcome;
    }
    outcome.end = ToolOutcome::End::Finished;
    outcome.exit_code = code;
    return outcome;
}

void ToolRun::end_with(ToolOutcome outcome)
{
    m_outcome = std::move(outcome);
    m_done = true;
    // The DOS run's folder goes; the process object stays for its exit status.
    m_dos_folder.reset();
    Q_EMIT finished();
}

} // namespace vrk
