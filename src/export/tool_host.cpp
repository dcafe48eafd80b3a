/*
 * Starts a tool directly, through wine or through DOSBox, and turns what it prints into decoded
 * lines. ToolHost::for_tool() picks the host, start_process() connects the end of the process to
 * process_finished(), and ProcessHost feeds each read through its OutputLines before sending the
 * lines on as signals. At the end the remaining output is read and flushed before ended() is sent,
 * so no line comes after the outcome.
 */
#include "tool_host.h"

#include "export/dosbox_host.h"

#include <QRegularExpression>

namespace vrk {
namespace {

// One decimal is kept: 700 ms gives "0.7".
QString seconds_text(qint64 milliseconds)
{
    return QString::number(double(milliseconds) / 1000.0, 'f', 1);
}

} // namespace

bool is_wine_message(QStringView line)
{
    // Wine's debug channels: "fixme:ole:...", or with the thread in front, "0123:fixme:...".
    static const QRegularExpression wine_line(
        QStringLiteral("^(wine: |([0-9a-fA-F]+:)?(fixme|err|warn|trace):)"));
    // The colon must follow the channel name directly, so a tool's own "error: ..." is not taken
    // for wine's "err:".
    return wine_line.match(line).hasMatch();
}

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
    // Here the reason completes the sentence, as in "was ended at its time limit of 25 s", and so
    // must not be empty.
    case End::TimedOut:
        return QStringLiteral("was ended at ") + reason;
    }
    return {};
}

QStringList OutputLines::add(QByteArrayView bytes)
{
    QStringList lines;
    if (is_full()) {
        m_dropped += bytes.size();
        return lines;
    }
    // With room for 10 bytes and 25 arriving, 10 are kept and 15 are only counted.
    const qint64 room = most_kept - m_kept;
    const QByteArrayView kept = bytes.size() > room ? bytes.first(room) : bytes;
    m_kept += kept.size();
    m_dropped += bytes.size() - kept.size();
    m_pending += kept;
    // Once the limit is reached no more text will come, so an unfinished line is flushed now and
    // the note stands after it. Later calls return early, which keeps the note to one.
    take_lines(lines, is_full());
    if (is_full())
        lines.append(QStringLiteral("(The output goes on past 16 MB; the rest is not shown.)"));
    return lines;
}

QStringList OutputLines::finish()
{
    QStringList lines;
    take_lines(lines, true);
    if (m_dropped > 0)
        lines.append(QStringLiteral("(%1 more bytes of output were not shown.)").arg(m_dropped));
    // Reset so that a second finish() does not report the same bytes again.
    m_dropped = 0;
    return lines;
}

void OutputLines::take_lines(QStringList& lines, bool all)
{
    qsizetype start = 0;
    while (start < m_pending.size()) {
        qsizetype end = m_pending.indexOf('\n', start);
        qsizetype next = end + 1;
        if (end < 0) {
            // The rest has no line break (yet): it waits, unless it is the last or too long.
            if (!all && m_pending.size() - start < longest_line)
                break;
            end = std::min(m_pending.size(), start + longest_line);
            next = end;
        } else if (end - start > longest_line) {
            // The line break stays in the buffer for a later round. With pieces of 65536 bytes, a
            // line of 150000 comes out as 65536, 65536 and 18928.
            end = start + longest_line;
            next = end;
        }
        QByteArray line = m_pending.mid(start, end - start);
        // A CR LF line end, or a CR at the very end.
        if (line.endsWith('\r') && (next == end + 1 || (all && end == m_pending.size())))
            line.chop(1);
        lines.append(decoded(std::move(line)));
        start = next;
    }
    // Removed in one go after the loop, rather than shifting the buffer for every line.
    m_pending.remove(0, start);
}

QString OutputLines::decoded(QByteArray line)
{
    if (m_text == Text::Local)
        return QString::fromLocal8Bit(line);
    // A DOS program's text ends at Ctrl-Z.
    if (const qsizetype end = line.indexOf('\x1a'); end >= 0)
        line.truncate(end);
    // Without a converter for code page 437 each byte is read as Latin-1, which still gets plain
    // ASCII right.
    return m_dos_text.isValid() ? m_dos_text.decode(line) : QString::fromLatin1(line);
}

std::unique_ptr<ToolHost> ToolHost::for_tool(const CompilerTool& tool, const FoundTool& found)
{
    switch (found.kind.kind) {
    case ToolKind::Dos:
        return std::make_unique<DosBoxHost>(tool, found);
    case ToolKind::Windows: {
        ProgramLaunch launch{found.host, tool.arguments, tool.working_directory};
        // Wine expects the program to run as its first argument, with the tool's own arguments
        // after it.
        launch.arguments.prepend(found.path);
        // Wine's own fixme and err lines would drown what the tool says; a WINEDEBUG of the
        // user's own is theirs to keep.
        if (!qEnvironmentVariableIsSet("WINEDEBUG"))
            launch.environment.append(QStringLiteral("WINEDEBUG=-all"));
        return std::make_unique<ProcessHost>(launch, QStringLiteral("wine"));
    }
    case ToolKind::Direct:
        break;
    }
    // The empty host name tells ProcessHost that no line can be wine's.
    return std::make_unique<ProcessHost>(
        ProgramLaunch{found.path, tool.arguments, tool.working_directory}, QString());
}

ToolHost::~ToolHost()
{
    // The derived host is already destroyed here, so process_finished() could no longer be called;
    // end_process() therefore disconnects before it ends the program.
    end_process();
}

void ToolHost::end_process()
{
    if (m_process) {
        m_process->disconnect(this);
        end_program_and_wait(*m_process);
    }
}

void ToolHost::kill()
{
    if (m_process && m_process->state() != QProcess::NotRunning) {
        // Set only for a process still running, and before it is ended, so that was_killed() is
        // already right when its end is handled.
        m_killed = true;
        end_program(*m_process);
    }
}

Status ToolHost::start_process(const Starter& starter, const ProgramLaunch& launch)
{
    Result<std::unique_ptr<QProcess>> started = starter(launch);
    // On failure m_process stays null, which kill() and end_process() both allow for.
    if (!started)
        return started.status();
    m_process = std::move(started).value();
    connect(m_process.get(), &QProcess::finished, this, &ToolHost::process_finished);
    return Status::success();
}

void ToolHost::pass(const QStringList& lines)
{
    for (const QString& line : lines)
        Q_EMIT output_line(line);
}

ProcessHost::ProcessHost(ProgramLaunch launch, QString host_name)
    : m_launch(std::move(launch)), m_host_name(std::move(host_name))
{
}

Status ProcessHost::start(const Starter& starter)
{
    if (Status started = start_process(starter, m_launch); !started)
        return started;
    // Connected only now because process() needs the started process. Output that came earlier is
    // not lost, since each read takes all there is and process_finished() reads once more.
    connect(&process(), &QProcess::readyReadStandardOutput, this, &ProcessHost::read_output);
    return Status::success();
}

QString ProcessHost::command() const
{
    if (m_host_name.isEmpty())
        return QStringLiteral("direct");
    return m_host_name + QStringLiteral(": ") + command_line_text(m_launch);
}

void ProcessHost::read_output()
{
    pass_lines(m_lines.add(process().readAllStandardOutput()));
}

void ProcessHost::pass_lines(const QStringList& lines)
{
    // A program run directly may print "err:" lines of its own, so nothing is sorted out here.
    if (m_host_name.isEmpty()) {
        pass(lines);
        return;
    }
    // Wine's own lines go apart, so that the tool's output is the tool's.
    for (const QString& line : lines) {
        if (is_wine_message(line))
            Q_EMIT host_line(line);
        else
            Q_EMIT output_line(line);
    }
}

void ProcessHost::process_finished(int exit_code, QProcess::ExitStatus status)
{
    // The order matters: first the bytes still unread, then the last line without a break, then
    // the outcome.
    read_output();
    pass_lines(m_lines.finish());
    if (status == QProcess::CrashExit)
        Q_EMIT ended({ToolOutcome::End::Crashed, 0, 0, process().errorString()});
    else
        Q_EMIT ended({ToolOutcome::End::Finished, exit_code, 0, {}});
}

} // namespace vrk
