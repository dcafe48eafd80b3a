#pragma once

#include "data_windows.h"
#include "ui/desktop.h"

#include <QMainWindow>

#include <memory>

class QAction;
class QMenu;

namespace vrk {

class CheckController;
class ExportController;
class PilotListView;
class PilotTableController;
class ProjectWatcher;
class Settings;
class TournamentDocument;

// "Vorrkan - Tournament Editor": the pilot list, its buttons and the menus, all of them views
// of the tournament document and controls of it. The export and the check have controllers
// of their own.
class MainWindow : public QMainWindow {
    Q_OBJECT
public:
    // Recent projects, and the script names of a tournament, are kept in `settings`.
    MainWindow(Desktop& desktop, Settings& settings, QWidget* parent = nullptr);
    // Keeps them for as long as the window exists.
    explicit MainWindow(Desktop& desktop, QWidget* parent = nullptr);
    ~MainWindow() override;

    TournamentDocument& document() { return *m_document; }
    DataWindows& windows() { return m_windows; }
    ExportController& exporter() { return *m_export; }

    // The selected entry of the pilot list, or -1.
    int selected_pilot() const;
    // File "Open Recent", most recent first.
    QStringList recent_projects() const;

    // File "Load" of the project at `path`: all or nothing; a broken file is reported. With
    // `ask`, asks first whether to save a changed tournament, once the file has proved
    // loadable. True once loaded.
    bool open_project_file(const QString& path, bool ask = true);
    // "Add pilot" of each path in turn; a file that is no pilot is skipped, and adding stops
    // when the list is full. One message tells every file that was not added. One step.
    void add_pilot_files(const QStringList& paths);
    // Asks "Save changes to ...?" when the tournament is changed. True when the command may
    // go on: nothing was changed, the changes were saved, or the user let them go.
    bool may_lose_changes();

public Q_SLOTS:
    // "Add pilot": the file dialog, then add_pilot_files().
    void add_pilots();
    // "Remove pilot", and the list's own commands on its context menu and keys: each works on
    // the selected entry and does nothing without one.
    void remove_selected_pilot();
    void edit_selected_pilot();
    // Moves the selected entry `step` places, keeping it selected; nothing past either end.
    void move_selected_pilot(int step);
    void locate_selected_pilot();
    // "Create/edit Pilot": the pilot editor with an empty pilot.
    void open_pilot_editor();

    void new_tournament();
    // Save: to the project file without a dialog once there is one. True once written.
    bool save_project();
    bool save_project_as();
    // File "Load": the file dialog, then open_project_file().
    void choose_project_to_load();
    void open_recent_project(const QString& path);
    void show_properties();

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // `settings`: null for `own_settings`.
    MainWindow(Desktop& desktop, std::unique_ptr<Settings> own_settings, Settings* settings,
               QWidget* parent);
    void build_menus();
    void build_list_menu();
    void fill_recent_menu();
    void update_title();
    // Another program changed (or, with `removed`, removed or renamed) the project file: asks,
    // once no modal window is open, whether to reload it.
    void project_changed_outside(bool removed);
    // Writes the tournament to `path` (its file, or one chosen for Save As). True once written.
    bool write_project(const QString& path);

    Desktop& m_desktop;
    std::unique_ptr<Settings> m_own_settings;
    Settings& m_settings;
    TournamentDocument* m_document = nullptr;
    DataWindows m_windows;
    CheckController* m_check = nullptr;
    ExportController* m_export = nullptr;
    PilotTableController* m_table = nullptr;
    ProjectWatcher* m_watcher = nullptr;
    // A question about another program's change waits for the modal windows to close.
    bool m_outside_change_waiting = false;
    PilotListView* m_list = nullptr;
    QMenu* m_list_menu = nullptr;
    QAction* m_locate = nullptr;
    QAction* m_move_up = nullptr;
    QAction* m_move_down = nullptr;
    QMenu* m_recent_menu = nullptr;
    QAction* m_export_again = nullptr;
    // The user has answered for the changes, so closing asks no more.
    bool m_leaving = false;

    // A typed name without extension means a pilot file.
    FileDialog m_pilot_dialog{QStringLiteral("*.plr"), QStringLiteral("plr")};
    FileDialog m_project_dialog{QStringLiteral("*.tor"), QStringLiteral("tor")};
};

} // namespace vrk
