#pragma once

#include "export/compiler_tools.h"
#include "export/tool_run.h"

#include <QLockFile>
#include <QObject>
#include <QStringList>
#include <QTimer>

#include <memory>
#include <vector>

class QProcess;

namespace vrk {

// The wine prefix wine uses here: WINEPREFIX, else ~/.wine.
QString wine_prefix();
// Whether wine has made `prefix` ready: it holds system.reg.
bool wine_prefix_is_ready(const QString& prefix);
// Whether the file `tool` opens by name in its folder is the script the export wrote, as the
// tool sees names (in any case for a DOS or Windows program); fails saying what it would open.
Status check_tool_opens_its_script(const CompilerTool& tool);

// The two tool runs of one export (enemies.exe, then photos.exe), started together once the
// hosts they need are ready, and ended together by stop(). Before a tool starts, the file it
// will open by name in its folder is proved to be the script the export wrote there. A wine
// prefix that has never been used is made ready first, once, under a lock that every editor and
// vrk-export take for that prefix, so that no two wine programs race to create it.
class ToolBatch : public QObject {
    Q_OBJECT
public:
    using Starter = ToolRun::Starter;

    ToolBatch(QList<CompilerTool> tools, Starter starter, QObject* parent = nullptr);
    // Whatever still runs is ended with the batch.
    ~ToolBatch() override;

    // For each tool, and for the preparation of wine before them: past it, the preparation is
    // ended and so is every tool that waited for it. 0: no limit. Before start().
    void set_time_limit(int milliseconds);

    // Starts the tools, or the preparation of their host first. A tool that cannot run ends
    // at once (tool_finished() before start() returns).
    void start();
    // Ends the preparation or the tools; each tool ends as stopped.
    void stop();

    int size() const { return int(m_runs.size()); }
    const ToolRun& run(int index) const { return *m_runs.at(index); }
    bool is_preparing() const { return m_preparation != nullptr || m_waiting_for_lock; }
    bool is_running() const;
    bool is_done() const { return !is_running(); }
    // Both tools ran and returned 0.
    bool all_well() const;

Q_SIGNALS:
    // The hosts are being made ready ("Preparing wine (first use)..."), before any tool starts.
    void preparing(const QString& what);
    // A tool's output, its host's own messages kept apart (wine's, and its preparation's for
    // each tool that waits for it).
    void output_line(int tool, const QString& line);
    void host_line(int tool, const QString& line);
    // The tool has started; its host's command is known.
    void tool_started(int tool);
    void tool_finished(int tool);
    // Every tool has ended.
    void finished();

private:
    void prepare_wine();
    void try_lock();
    void preparation_finished();
    void preparation_timed_out();
    void end_preparation();
    void start_tools();
    void tell_if_done();
    void pass_host_line(const QString& line);
    bool needs_wine(int index) const;

    std::vector<std::unique_ptr<ToolRun>> m_runs;
    Starter m_starter;
    QString m_wine_program;
    std::unique_ptr<QLockFile> m_lock;
    bool m_waiting_for_lock = false;
    QTimer m_lock_poll;
    QTimer m_preparation_limit;
    std::unique_ptr<QProcess> m_preparation;
    QByteArray m_preparation_pending;
    bool m_stopped = false;
    bool m_started = false;
    bool m_told_finished = false;
};

} // namespace vrk
