#pragma once

#include "export/compiler_tools.h"
#include "process/program_launch.h"

#include <QByteArray>
#include <QObject>
#include <QProcess>
#include <QStringDecoder>
#include <QStringList>

#include <functional>
#include <memory>

namespace vrk {

// How one tool's run ended.
struct ToolOutcome {
    enum class End {
        NotRun,     // not found, not startable, or refused before it started
        Finished,   // ended by itself with an exit code
        Crashed,    // ended by a signal
        Stopped,    // ended by the user
        NoExitCode, // a DOS program whose exit code DOSBox did not bring back
        TimedOut,   // ended for running past its time limit
    };
    End end = End::NotRun;
    int exit_code = 0;
    qint64 milliseconds = 0;
    QString reason; // why it did not run, crashed, left no exit code or was ended ("its time
                    // limit of 25 s")

    // Anything but a run that ended by itself with exit code 0.
    bool failed() const { return end != End::Finished || exit_code != 0; }
    // "finished with exit code 0 after 0.7 s", "did not run: ...", "was stopped after 2.0 s",
    // "was ended at its time limit of 25 s"...
    QString text() const;
};

// A tool's output cut into lines as it comes, whatever ends them: CR LF, LF, or nothing at all
// for the last line, which comes out at finish(). A line that never ends is passed on in
// pieces of `longest_line` bytes; past `most_kept` bytes the rest is only counted, and a note
// says so.
class OutputLines {
public:
    enum class Text {
        Local, // this system's encoding
        Dos,   // code page 437, ending at Ctrl-Z
    };
    static constexpr qint64 most_kept = qint64(16) * 1024 * 1024;
    static constexpr qsizetype longest_line = qsizetype(64) * 1024;

    explicit OutputLines(Text text) : m_text(text) {}

    // The lines that `bytes` completes.
    QStringList add(QByteArrayView bytes);
    // `bytes` more that were not even read, as they would have been dropped.
    void count_dropped(qint64 bytes) { m_dropped += bytes; }
    // The last line, if it had no line break, and how much was dropped.
    QStringList finish();
    // Only counting from now on.
    bool is_full() const { return m_kept >= most_kept; }

private:
    void take_lines(QStringList& lines, bool all);
    QString decoded(QByteArray line);

    Text m_text;
    QStringDecoder m_dos_text{"IBM437"};
    QByteArray m_pending;
    qint64 m_kept = 0;
    qint64 m_dropped = 0;
};

// Whether `line`, said by a program run through wine, is wine's own rather than the program's:
// "wine: ...", and the debug lines "0123:fixme:...", "err:...", "warn:...", "trace:...".
bool is_wine_message(QStringView line);

// One way of running a tool (directly, through wine or through DOSBox). Every host hands on
// the tool's output as lines and, once, how it ended; what they share beyond that (the clock,
// stopping, time limits) is the tool run's.
class ToolHost : public QObject {
    Q_OBJECT
public:
    // Starts a program; the editor's desktop and vrk-export each bring theirs.
    using Starter = std::function<Result<std::unique_ptr<QProcess>>(const ProgramLaunch&)>;

    // The host `found` needs: DOSBox for a DOS program, wine for a Windows one, else none.
    static std::unique_ptr<ToolHost> for_tool(const CompilerTool& tool, const FoundTool& found);

    // A tool still running is ended with its host.
    ~ToolHost() override;

    // Starts the tool. On failure nothing runs, nothing is left behind and ended() does not
    // come.
    virtual Status start(const Starter& starter) = 0;
    // What runs the tool, for the user: "direct", or the wine or DOSBox command line; known
    // once started.
    virtual QString command() const = 0;
    // Ends the tool and every process of its group (a second's grace, then SIGKILL); ended()
    // follows.
    void kill();

Q_SIGNALS:
    void output_line(const QString& line);
    // What the host itself said (wine's own lines), kept apart from the tool's output.
    void host_line(const QString& line);
    // How the tool ended (its time not yet set). Comes once, after all of its output.
    void ended(const vrk::ToolOutcome& outcome);

protected:
    // Starts `launch` as this host's process; its finished() goes to `finished`.
    Status start_process(const Starter& starter, const ProgramLaunch& launch);
    virtual void process_finished(int exit_code, QProcess::ExitStatus status) = 0;
    QProcess& process() { return *m_process; }
    // Ends the tool's group and waits for the tool, without a word to anyone; for
    // destructors.
    void end_process();
    // Whether kill() ended it.
    bool was_killed() const { return m_killed; }
    // Hands on `lines`.
    void pass(const QStringList& lines);

private:
    std::unique_ptr<QProcess> m_process;
    bool m_killed = false;
};

// A program started by itself, or a Windows program through wine: its standard output and
// error, merged, are its output.
class ProcessHost : public ToolHost {
    Q_OBJECT
public:
    // `host_name` is empty for a program started by itself, else "wine".
    ProcessHost(ProgramLaunch launch, QString host_name);

    Status start(const Starter& starter) override;
    QString command() const override;

private:
    void read_output();
    void pass_lines(const QStringList& lines);
    void process_finished(int exit_code, QProcess::ExitStatus status) override;

    ProgramLaunch m_launch;
    QString m_host_name;
    OutputLines m_lines{OutputLines::Text::Local};
};

} // namespace vrk
