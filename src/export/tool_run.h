#pragma once

#include "export/compiler_tools.h"
#include "export/tool_host.h"

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <memory>

namespace vrk {

// One compiler tool run to its end by its host (started directly, through wine or through
// DOSBox), its output passed on line by line as it arrives, and how it ended learnt.
class ToolRun : public QObject {
    Q_OBJECT
public:
    using Starter = ToolHost::Starter;

    ToolRun(CompilerTool tool, Starter starter, QObject* parent = nullptr);
    // A tool still running is ended with it.
    ~ToolRun() override;

    const CompilerTool& tool() const { return m_tool; }
    // The tool's file (or name, when not found) and its arguments.
    QString command_line() const;
    // How it is run: "direct", or the wine or DOSBox command line; known once started.
    QString host_command() const { return m_host ? m_host->command() : QString(); }

    // A tool that runs longer than `milliseconds` is ended and told as such; 0: no limit.
    // Before start().
    void set_time_limit(int milliseconds) { m_time_limit.setInterval(milliseconds); }

    // A tool that cannot run ends at once: finished() comes before start() returns.
    void start();
    // Ends the running tool by its process; finished() follows. One not started yet ends as
    // stopped without starting.
    void stop();
    // Ends one not started yet as not run, for `reason`: finished() comes before this returns.
    void refuse(const QString& reason);
    // Ends one not started yet as ended at its time limit, which passed while it waited for
    // `waiting`: finished() comes before this returns.
    void end_at_time_limit_unstarted(const QString& waiting);
    bool is_running() const { return m_started && !m_done; }
    bool is_done() const { return m_done; }
    const ToolOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void output_line(const QString& line);
    // What its host said of its own (wine's lines).
    void host_line(const QString& line);
    void finished();

private:
    enum class Ending { ByItself, Stop, TimeLimit };
    void end(Ending ending);
    void host_ended(const ToolOutcome& outcome);
    void end_with(ToolOutcome outcome);
    // "its time limit of 25 s"
    QString time_limit_text() const;

    CompilerTool m_tool;
    Starter m_starter;
    std::unique_ptr<ToolHost> m_host;
    QTimer m_time_limit;
    QElapsedTimer m_clock;
    Ending m_ending = Ending::ByItself;
    bool m_started = false;
    bool m_done = false;
    ToolOutcome m_outcome;
};

} // namespace vrk
