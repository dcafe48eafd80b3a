#pragma once

#include "export/compiler_tools.h"
#include "process/program_launch.h"

#include <QElapsedTimer>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QTimer>

#include <functional>
#include <memory>

class QTemporaryDir;

namespace vrk {

// How one tool's run ended.
struct ToolOutcome {
    enum class End {
        NotRun,     // not found, not startable, or refused before it started
        Finished,   // ended by itself with an exit code
        Crashed,    // ended by a signal
        Stopped,    // ended by the user
        NoExitCode, // a DOS program whose exit code DOSBox did not bring back
    };
    End end = End::NotRun;
    int exit_code = 0;
    qint64 milliseconds = 0;
    QString reason; // why it did not run, crashed or left no exit code

    // Anything but a run that ended by itself with exit code 0.
    bool failed() const { return end != End::Finished || exit_code != 0; }
    // "finished with exit code 0 after 0.7 s", "did not run: ...", "was stopped after 2.0 s"...
    QString text() const;
};

// One compiler tool run to its end: started directly, through wine or through DOSBox (each DOS
// run in a temporary folder of its own), its output read line by line as it arrives (merged
// standard output and error; for a DOS program what it wrote to its standard output), and its
// exit status learnt.
class ToolRun : public QObject {
    Q_OBJECT
public:
    // Starts a program; the editor's desktop and vrk-export each bring theirs.
    using Starter = std::function<Result<std::unique_ptr<QProcess>>(const ProgramLaunch&)>;

    ToolRun(CompilerTool tool, Starter starter, QObject* parent = nullptr);
    // A tool still running is ended with it.
    ~ToolRun() override;

    const CompilerTool& tool() const { return m_tool; }
    // The tool's file (or name, when not found) and its arguments.
    QString command_line() const;
    // How it is run: "direct", or the wine or DOSBox command line; known once started.
    QString host_command() const { return m_host_command; }

    // A tool that cannot run ends at once: finished() comes before start() returns.
    void start();
    // Ends the running tool by its process; finished() follows.
    void stop();
    bool is_running() const { return m_process != nullptr && !m_done; }
    bool is_done() const { return m_done; }
    const ToolOutcome& outcome() const { return m_outcome; }

Q_SIGNALS:
    void output_line(const QString& line);
    void finished();

private:
    Status prepare_dos_run(ProgramLaunch& launch);
    void read_process_output();
    void read_dos_output();
    void process_finished(int exit_code, QProcess::ExitStatus status);
    ToolOutcome dos_outcome(int dosbox_exit_code);
    void end_with(ToolOutcome outcome);
    // Hands on every complete line in `pending` (all of it when `flush`).
    void pass_lines(QByteArray& pending, bool flush, bool dos_text);

    CompilerTool m_tool;
    Starter m_starter;
    QString m_host_command;
    std::unique_ptr<QProcess> m_process;
    std::unique_ptr<QTemporaryDir> m_dos_folder;
    QTimer m_dos_poll;
    qint64 m_dos_output_read = 0;
    QByteArray m_pending;     // the process's output not yet handed on as lines
    QByteArray m_dos_pending; // the same for the DOS program's captured output
    QByteArray m_dosbox_said; // DOSBox's own messages, shown only when it fails
    QStringDecoder m_dos_text{"IBM437"};
    QElapsedTimer m_clock;
    bool m_stopping = false;
    bool m_done = false;
    ToolOutcome m_outcome;
};

} // namespace vrk
