/*
 * Runs one compiler tool through a ToolHost and turns whatever ends it into one ToolOutcome.
 * start() makes the host, passes its lines on and arms the time limit. stop() and the timer only
 * record the reason and kill the host; host_ended() then builds the outcome from that record.
 * These paths meet in end_with(), and m_started and m_done tell a run not begun from one under way
 * or over.
 */
#include "tool_run.h"

namespace vrk {

ToolRun::ToolRun(CompilerTool tool, Starter starter, QObject* parent)
    : QObject(parent), m_tool(std::move(tool)), m_starter(std::move(starter))
{
    m_time_limit.setSingleShot(true);
    m_time_limit.setInterval(0);
    connect(&m_time_limit, &QTimer::timeout, this, [this] { end(Ending::TimeLimit); });
}

ToolRun::~ToolRun() = default;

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
    m_host = ToolHost::for_tool(m_tool, m_tool.found.value());
    connect(m_host.get(), &ToolHost::output_line, this, &ToolRun::output_line);
    connect(m_host.get(), &ToolHost::host_line, this, &ToolRun::host_line);
    connect(m_host.get(), &ToolHost::ended, this, &ToolRun::host_ended);
    if (Status started = m_host->start(m_starter); !started) {
        end_with({ToolOutcome::End::NotRun, 0, m_clock.elapsed(), started.error()});
        return;
    }
    m_started = true;
    if (m_time_limit.interval() > 0)
        m_time_limit.start();
}

void ToolRun::stop()
{
    if (!m_started && !m_done) {
        end_with({ToolOutcome::End::Stopped, 0, 0, {}});
        return;
    }
    end(Ending::Stop);
}

void ToolRun::refuse(const QString& reason)
{
    if (!m_started && !m_done)
        end_with({ToolOutcome::End::NotRun, 0, 0, reason});
}

void ToolRun::end_at_time_limit_unstarted(const QString& waiting)
{
    if (m_started || m_done)
        return;
    // No clock ran for this tool, so the limit itself stands in for the time taken.
    end_with({ToolOutcome::End::TimedOut, 0, m_time_limit.interval(),
              time_limit_text() + QStringLiteral(" while ") + waiting +
                  QStringLiteral(", before it started")});
}

QString ToolRun::time_limit_text() const
{
    return QStringLiteral("its time limit of %1 s").arg(double(m_time_limit.interval()) / 1000.0);
}

void ToolRun::end(Ending ending)
{
    // The first reason wins: a time limit that passes after stop(), but before the host reports
    // its end, changes nothing.
    if (!is_running() || m_ending != Ending::ByItself)
        return;
    m_ending = ending;
    m_host->kill();
}

void ToolRun::host_ended(const ToolOutcome& outcome)
{
    m_time_limit.stop();
    ToolOutcome result = outcome;
    if (m_ending == Ending::Stop) {
        result = {ToolOutcome::End::Stopped, 0, 0, {}};
    } else if (m_ending == Ending::TimeLimit) {
        // The limit itself, not the time measured: a tool ended at 25 s must not read as
        // having run 24.9 s.
        result = {ToolOutcome::End::TimedOut, 0, 0, time_limit_text()};
    }
    // Set after the outcome is chosen, since the replacements above carry 0 milliseconds.
    result.milliseconds = m_clock.elapsed();
    end_with(std::move(result));
}

void ToolRun::end_with(ToolOutcome outcome)
{
    // The outcome and the flag are in place before the signal, so a slot that asks is_done() or
    // outcome() sees the final state.
    m_outcome = std::move(outcome);
    m_done = true;
    Q_EMIT finished();
}

} // namespace vrk
