#pragma once

#include "data_windows.h"
#include "files/tournament_project_file.h"
#include "project_memory.h"
#include "ui/desktop.h"

#include <QHash>
#include <QMainWindow>
#include <QTimer>

#include <chrono>
#include <memory>
#include <optional>

class QAction;
class QMenu;
class QPushButton;

namespace vrk {

class ExportJob;
class CheckWindow;
class Settings;
class CompilerWindow;
struct CompilerTool;
struct TournamentCheckRequest;
struct TournamentFinding;
class PilotListWidget;

// "Vorrkan - Tournament Editor" (Form1): the pilot list, its buttons and the menus.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // As many pilots as a project file can hold.
    static constexpr int max_pilots = project_file::max_pilots;

    // Recent projects, and the script names of a tournament, are kept in `settings`.
    MainWindow(Desktop& desktop, Settings& settings, QWidget* parent = nullptr);
    // Keeps them for as long as the window exists.
    explicit MainWindow(Desktop& desktop, QWidget* parent = nullptr);
    ~MainWindow() override;

    DataWindows& windows() { return m_windows; }

    // The pilot list.
    QStringList pilot_paths() const;
    void set_pilot_paths(const QStringList& paths);
    int selected_pilot() const;

    // Whether File "Export to VRK" is writing the scripts; the window takes no input meanwhile.
    bool export_running() const { return m_export != nullptr; }
    // How long an export runs before its progress dialog shows.
    void set_export_progress_delay(std::chrono::milliseconds delay)
    {
        m_export_progress_delay = delay;
    }
    // The project file the tournament was last saved to or loaded from; empty for a new one.
    const QString& project_file() const { return m_project_file; }
    // Whether the tournament differs from the one last saved, loaded or made by New.
    bool is_changed() const;
    // File "Open Recent", most recent first.
    QStringList recent_projects() const;

    // File "Load" of the project at `path`, without a question: all or nothing; a broken file
    // is reported. True once loaded.
    bool load_project_file(const QString& path);
    // The same, asking first whether to save a changed tournament, once the file has proved
    // loadable (the question of may_lose_changes()).
    void open_project_file(const QString& path);
    // "Add pilot" of each path in turn; a file that is no pilot is skipped, and adding stops
    // when the list is full. One message tells every file that was not added.
    void add_pilot_files(const QStringList& paths);

public Q_SLOTS:
    void Command4_Click(); // Add pilot
    void Command2_Click(); // Remove pilot
    void Command1_Click(); // Create/edit Pilot
    void Command5_Click(); // minimise
    void List1_FilesDropped(const QStringList& paths);
    void List1_ContextMenu(const QPoint& where);
    // The pilot list's own commands, on its context menu and keys; each works on the selected
    // entry and does nothing without one.
    void mnupilotedit_Click(); // the listed pilot in the pilot editor
    void mnupilotup_Click();
    void mnupilotdown_Click();
    void mnupilotlocate_Click(); // "Locate..." for an entry whose file is missing

    void mnufilenew_Click();
    void mnufilesafe_Click();
    void mnufilesaveas_Click();
    void mnufileload_Click();
    void mnufilerecent_Click(const QString& path); // one of "Open Recent"
    void mnufilerecentclear_Click();
    void mnufileexport_Click();
    void mnufileexportagain_Click();
    void mnuexitq_Click();
    void mnutourprop_Click();
    void mnutourcheck_Click(); // "Check": the tournament check window
    void mnuabout_Click();
    void mnunotes_Click();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void build_menus();
    void build_list_menu();
    // Moves the selected entry `step` places, keeping it selected; nothing past either end.
    void move_selected_pilot(int step);
    bool pilot_list_full();
    // Whether `path` may go into the list, as Add pilot and "Locate..." prove it.
    static Status check_pilot_file(const QString& path);

    // Moved or Windows-made projects (main_window_relink.cpp).
    // Offers to use the missing pilot files found beside the project just loaded from `path`;
    // true when the list took them.
    bool offer_relink(const QString& project_path);
    // "Locate..." of entry `row`; the other missing entries in the chosen folder follow.
    void locate_pilot(int row);
    // Entries `rows` now name their files in `paths`, and show what those hold.
    void set_entries(const QList<int>& rows, const QStringList& paths);
    // The list as loaded or saved, against which the check tells moved Required Enemies.
    void remember_check_baseline(const QStringList& paths);

    // The tournament check (main_window_check.cpp).
    // What the check looks at: the list now, and as it was loaded or saved.
    TournamentCheckRequest check_request() const;
    // The entry `position` of a finding, unless the list has changed since (then said so).
    int finding_row(int position, const QString& path);
    void open_finding(int position, const QString& path);
    void locate_finding(int position, const QString& path);
    void renumber(const TournamentFinding& finding);
    // The pilot file at `path` was saved: its Required Enemy now means the pilot at that
    // number in the list as it stands.
    void required_enemy_set(const QString& path);

    // The current project: its title, the question before it goes, its script names.
    // The tournament as the windows hold it, making no window.
    TournamentProject project_on_screen() const;
    void build_recent_menu();
    void fill_recent_menu();
    // Asks "Save changes to ...?" when the tournament is changed. True when the command may
    // go on: nothing was changed, the changes were saved, or the user let them go.
    bool may_lose_changes();
    // The tournament on screen, `shown`, is now the one of `file` (empty: none) as last saved,
    // loaded or made by New.
    void take_as_unchanged(const QString& file, const TournamentProject& shown);
    void update_title();
    void set_title(bool changed);
    void update_export_again();
    std::optional<ScriptNames> script_names() const;
    void set_script_names(const std::optional<ScriptNames>& names);

    // File "Save", "Save As...", "Load" and "Export to VRK".
    // Save: to the project file without a dialog once there is one. True once written.
    bool save_project();
    bool save_project_as();
    // Says why `project` cannot be saved; true when it can.
    bool check_storable(const TournamentProject& project);
    bool write_project(const QString& path, const TournamentProject& project);
    // `ask`: the question of open_project_file().
    bool load_project(const QString& path, bool ask);
    // Starts writing both scripts beside the window; once they are written, starts the compiler
    // tools on them. Says what went wrong.
    void export_and_compile(const QString& tournament_script, const QString& photo_script);

    // The scripts of one export, and what the tools found for them need (main_window_check.cpp).
    struct ExportTargets {
        QString tournament_script;
        QString photo_script;
        bool dos_tools = false;          // either tool is a DOS program
        bool foreign_tools = false;      // either tool is a DOS or Windows program
        bool photo_tool_dos = false;     // the photo tool is one
        bool photo_tool_foreign = false; // a DOS or Windows program: names in any case
        bool kept_long_names = false;    // the user chose names DOS cannot see
    };
    ExportTargets export_targets(const QString& tournament_script,
                                 const QString& photo_script) const;
    // Before anything is written: when DOS tools would not see the chosen names, asks whether
    // to use 8.3 names instead. False on Cancel.
    bool settle_dos_names(ExportTargets& targets);
    TournamentCheckRequest export_check_request(const ExportTargets& targets) const;
    // The tools for the written scripts; DOS tools that cannot see the names the user kept
    // say so in a line.
    QList<CompilerTool> tools_for(const ExportTargets& targets) const;
    // Starts both compiler tools on the written scripts, shown in the Compiler window with
    // `warnings` (of `finding_count` findings) above them.
    void start_compiler(const ExportTargets& targets, const QStringList& warnings,
                        qsizetype finding_count);

    // `settings`: null for `own_settings`.
    MainWindow(Desktop& desktop, std::unique_ptr<Settings> own_settings, Settings* settings,
               QWidget* parent);

    Desktop& m_desktop;
    std::unique_ptr<Settings> m_own_settings;
    Settings& m_settings;
    // Where the settings keep the Compiler window's size and place.
    static constexpr char compiler_place_key[] = "windows/compiler";
    DataWindows m_windows;
    PilotListWidget* List1 = nullptr;
    ExportJob* m_export = nullptr; // while an export runs
    // The window was closed while an export ran: it closes for good once the export has ended.
    bool m_close_after_export = false;
    std::chrono::milliseconds m_export_progress_delay{200};
    QStringList m_check_baseline;
    // Pilot files renumbered since: their Required Enemy is meant for the pilot at that path.
    QHash<QString, QString> m_meant_enemies;
    QMenu* m_list_menu = nullptr;
    QAction* m_locate = nullptr;
    QAction* m_move_up = nullptr;
    QAction* m_move_down = nullptr;
    // "Tournament check", made by its first use.
    CheckWindow* m_check = nullptr;
    // "Compiler", made by the first export that gets as far as the tools.
    CompilerWindow* m_compiler = nullptr;
    QMenu* m_recent_menu = nullptr;
    QAction* m_export_again = nullptr;

    QString m_project_file;
    TournamentProject m_unchanged;
    // The script names of a tournament without a project file, for this run.
    std::optional<ScriptNames> m_unsaved_script_names;
    // The title follows the list once the event that changed it is handled, so that adding
    // many pilots compares the tournament once.
    QTimer m_title_update;
    // The user has answered for the changes, so closing asks no more.
    bool m_leaving = false;

    // A typed name without extension means a pilot file.
    FileDialog m_dialog1{QStringLiteral("*.plr"), QStringLiteral("plr")};
    FileDialog m_dialog2{QStringLiteral("*.tor"), QStringLiteral("tor")};
    FileDialog m_dialog3{QStringLiteral("*.trn"), QStringLiteral("trn"),
                         QStringLiteral("Pick name for Tournament")};
    FileDialog m_dialog4{QStringLiteral("*.pic"), QString(), QStringLiteral("Choose photo file")};
    FileDialog m_locate_dialog{QStringLiteral("*.plr"), QStringLiteral("plr")};
};

} // namespace vrk
