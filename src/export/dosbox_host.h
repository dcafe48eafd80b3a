#pragma once

#include "export/tool_host.h"

#include <QTimer>

#include <memory>

namespace vrk {

// The folder of one DOS run under the temporary folder, named vrk-dos-PID-XXXXXX and locked
// while the run lives. It holds DOSBox's configuration; C and D, links with plain names to the
// scripts' folder and the tool's folder; and E, the run's own DOS drive. DOSBox is only ever
// given paths inside it, so no folder name of the user's reaches DOSBox's command language.
class DosRunFolder {
public:
    // Makes one in `temporary_folder`; first removes the folders of runs that are gone.
    static Result<std::unique_ptr<DosRunFolder>> make(const QString& temporary_folder);
    // Removed with its contents; the links go, never what they lead to.
    ~DosRunFolder();
    DosRunFolder(const DosRunFolder&) = delete;
    DosRunFolder& operator=(const DosRunFolder&) = delete;

    const QString& path() const { return m_path; }
    QString file(const QString& name) const { return m_path + u'/' + name; }

    static constexpr QStringView name_prefix = u"vrk-dos-";

private:
    DosRunFolder(QString path, int lock) : m_path(std::move(path)), m_lock(lock) {}

    QString m_path;
    int m_lock; // held until the folder is gone
};

// Removes the run folders in `temporary_folder` whose runs are gone: their lock is held by no
// one, or, before they had one, the process named in their name has ended. Only this user's.
void remove_dead_run_folders(const QString& temporary_folder);

// RUNNER.COM, the DOS program that loads a DOS tool in DOSBox and tells how that went.
QByteArrayView dos_runner();

// Why DOSBox cannot be given the path `path` (the folder `what`) in a mount line, or success.
Status check_dosbox_path(const QString& path, const QString& what);

// A DOS program run through DOSBox, in a run folder of its own: RUN.BAT mounts the scripts'
// folder as C: and the tool's as D:, checks both and the tool, and has RUNNER.COM run it with
// its output in E:\OUTPUT.TXT (read as it grows) and its exit code in E:\EXIT.TXT. Only that
// file makes an exit code: DOSBox itself always ends with 0, and DOS keeps the last exit code
// when it cannot load a program.
class DosBoxHost : public ToolHost {
    Q_OBJECT
public:
    DosBoxHost(CompilerTool tool, FoundTool found);
    ~DosBoxHost() override;

    Status start(const Starter& starter) override;
    QString command() const override { return m_command; }

private:
    Status write_run_files(ProgramLaunch& launch);
    void read_dosbox_said();
    void read_output(bool to_the_end);
    void process_finished(int exit_code, QProcess::ExitStatus status) override;
    ToolOutcome outcome(int dosbox_exit_code) const;
    // DOSBox's messages: what its shell said in the run, and on its own output.
    QStringList dosbox_messages(bool with_its_own_output) const;

    CompilerTool m_tool;
    FoundTool m_found;
    QString m_command;
    std::unique_ptr<DosRunFolder> m_folder;
    QTimer m_poll;
    qint64 m_output_read = 0;
    OutputLines m_lines{OutputLines::Text::Dos};
    QByteArray m_dosbox_said; // DOSBox's own output, shown only when it fails
};

} // namespace vrk
