#pragma once

#include "document/script_names.h"
#include "ui/desktop.h"

#include <QList>
#include <QObject>
#include <QStringList>

#include <chrono>
#include <functional>
#include <optional>

class QAction;
class QElapsedTimer;
class QWidget;

namespace vrk {

class CheckController;
class CompilerWindow;
class ExportJob;
class Settings;
class TournamentDocument;
struct CompilerTool;
struct TournamentCheckRequest;

// File "Export to VRK" and "Export again": the two script dialogs, the 8.3 question, the
// export job, and the compiler tools in the Compiler window once both scripts are written.
// Keeps each project's script names in the settings.
class ExportController : public QObject {
    Q_OBJECT
public:
    ExportController(QWidget& window, Desktop& desktop, Settings& settings,
                     TournamentDocument& document, const CheckController& check);
    // Lets an export still running end first; keeps the Compiler window's place.
    ~ExportController() override;

    // Whether the scripts are being written; the window takes no input meanwhile.
    bool running() const { return m_export != nullptr; }
    // How long after the command its progress dialog shows, if the export still runs: the time
    // taken before the export itself begins (finding the tools, copying the list) counts, the
    // time the user takes to answer a question does not.
    void set_progress_delay(std::chrono::milliseconds delay) { m_progress_delay = delay; }
    // The action that closes the window, which goes on working while an export runs.
    void set_exit_action(QAction* exit) { m_exit = exit; }

    // The script names of the tournament's last export, if any.
    std::optional<ScriptNames> script_names() const;
    void set_script_names(const std::optional<ScriptNames>& names);

    // File "Export to VRK": both dialogs, then the export.
    void export_with_dialogs();
    // "Export again": the export to the names last used, without dialogs.
    void export_again();

    // The window is about to ask whether it may close: an export that ends meanwhile does not
    // start the tools until release_tools().
    void hold_tools();
    // The close was cancelled: tools held back start now.
    void release_tools();
    // The window closes: no tools start any more. True when an export still runs; the window
    // is then closed again (by `close`) once it has ended.
    bool close_after_export(std::function<void()> close);
    // The program ends now, without waiting (a signal): an export still running stops before
    // it replaces either script, and nothing follows it, neither a message nor the tools.
    void abandon_export();

Q_SIGNALS:
    // Whether "Export again" has names to use.
    void export_again_available(bool available);
    // An export began (true) or ended (false): running() changed.
    void running_changed(bool running);

private:
    // The scripts of one export, and what the tools found for them need.
    struct Targets {
        QString tournament_script;
        QString photo_script;
        bool dos_tools = false;          // either tool is a DOS program
        bool foreign_tools = false;      // either tool is a DOS or Windows program
        bool photo_tool_dos = false;     // the photo tool is one
        bool photo_tool_foreign = false; // a DOS or Windows program: names in any case
        bool kept_long_names = false;    // the user chose names DOS cannot see
    };
    Targets targets_for(const QString& tournament_script, const QString& photo_script) const;
    // Before anything is written: when DOS tools would not see the chosen names, asks whether
    // to use 8.3 names instead. False on Cancel.
    // A question restarts `since_command`: the time the user takes to answer is not the
    // export's.
    bool settle_dos_names(Targets& targets, QElapsedTimer& since_command);
    TournamentCheckRequest check_request(const Targets& targets) const;
    // Starts writing both scripts; once they are written, remembers their names and starts the
    // compiler tools on them.
    void start_export(const QString& tournament_script, const QString& photo_script);
    // `chosen`: the names as the dialogs (or the last export) gave them, kept once written.
    void export_finished(const Targets& targets, const ScriptNames& chosen, const Status& exported);
    // The tools for the written scripts; DOS tools that cannot see the names the user kept
    // say so in a line.
    QList<CompilerTool> tools_for(const Targets& targets) const;
    // Starts both compiler tools, shown in the Compiler window with `warnings` (of
    // `finding_count` findings) above them.
    void start_compiler(const Targets& targets, const QStringList& warnings,
                        qsizetype finding_count);

    QWidget& m_window;
    Desktop& m_desktop;
    Settings& m_settings;
    TournamentDocument& m_document;
    const CheckController& m_check;
    QAction* m_exit = nullptr;
    ExportJob* m_export = nullptr; // while an export runs
    // The dialog is to be up 200 ms after the command: the rest leaves room for an event the
    // window may be busy with when the timer is due, and for making and painting the dialog.
    std::chrono::milliseconds m_progress_delay{150};
    // While the window asks whether it may close, and once it closes.
    bool m_tools_held = false;
    bool m_closing = false;
    bool m_abandoned = false;
    std::function<void()> m_close;
    // The tools of an export that ended while they were held.
    std::function<void()> m_held_start;
    // "Compiler", made by the first export that gets as far as the tools.
    CompilerWindow* m_compiler = nullptr;
    FileDialog m_tournament_script_dialog{QStringLiteral("*.trn"), QStringLiteral("trn"),
                                          QStringLiteral("Pick name for Tournament")};
    FileDialog m_photo_script_dialog{QStringLiteral("*.pic"), QString(),
                                     QStringLiteral("Choose photo file")};
};

} // namespace vrk
