#pragma once

#include "splash_window.h"

#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

namespace vrk {

class Desktop;
class MainWindow;
class RecoveryController;
class Settings;

// What the editor's command line asks for.
struct CommandLine {
    // Set when the command line is answered without opening a window (--help, --version, a
    // wrong option): the exit status, with the text for standard output or standard error.
    std::optional<int> exit_status;
    QString output;
    QString errors;
    // The files to open, as given.
    QStringList files;
    // Whether -platform names the window system.
    bool platform_named = false;
};

// Why the editor cannot open its windows here, or nothing: with neither DISPLAY nor
// WAYLAND_DISPLAY set, and no platform named on the command line or in QT_QPA_PLATFORM, Qt
// would only abort with advice that does not apply.
std::optional<QString> missing_display(const CommandLine& command_line);

// The program's name and version, for QCommandLineParser and the windows.
void set_application_names();

// Reads `arguments` (the program first). Qt's own options (-platform, -style, ...) are known
// here only to be let through: the QApplication made afterwards takes them.
CommandLine read_command_line(const QStringList& arguments);

// Opens the command line's files in `window`: the tournament project first, as File "Load"
// loads it (asking first about a changed tournament), whatever the order, then the pilot files,
// as "Add pilot" adds them, in their order.
void open_files(MainWindow& window, Desktop& desktop, const QStringList& files);

// The start: the splash, then at its hand-over the main window with the files opened in it.
class StartUp {
public:
    // The main window keeps its settings in `settings`, or for as long as it exists.
    StartUp(Desktop& desktop, Settings& settings, QStringList files);
    StartUp(Desktop& desktop, QStringList files);
    ~StartUp();

    void start();
    // SIGINT, SIGTERM or SIGHUP came: whatever must be done before the editor ends is done
    // here, on the UI thread, and then the event loop ends (also that of a dialog open then),
    // without asking anything. The windows and the tools they run are ended as the start-up
    // goes.
    void end_by_signal(int signal);
    // The session manager's request to save, before a logout or a shutdown: what is unsaved is
    // written to the recovery copy at once, then, where `may_ask` gives leave (it may wait for
    // the session manager), the user is asked about the tournament as at Exit. Returns false
    // when the logout should be cancelled: the user cancelled, or the save failed. The copy
    // then no longer outlives a clean end; otherwise it is left holding what is still unsaved.
    bool save_for_logout(const std::function<bool()>& may_ask);
    SplashWindow& splash() { return m_splash; }
    MainWindow* main_window() const { return m_main_window.get(); }
    // Made with the main window.
    RecoveryController* recovery() const { return m_recovery.get(); }

private:
    void hand_over();

    Desktop& m_desktop;
    Settings* m_settings = nullptr;
    QStringList m_files;
    SplashWindow m_splash;
    std::unique_ptr<MainWindow> m_main_window;
    std::unique_ptr<RecoveryController> m_recovery;
};

} // namespace vrk
