/*
 * Takes the editor from its command line to a running main window, and on to its end by signal or
 * logout. Reading the command line prints nothing itself: the caller gets either an exit status
 * with a text, or the files to open. StartUp shows the splash, whose hand-over signal makes the
 * main window and then the recovery controller on that window's document; both are null until
 * then. Back in the event loop, left recovery copies are offered before the files are opened. The
 * signal and logout paths both keep the recovery copy without waiting for an answer first.
 */
#include "start_up.h"

#include "document/tournament_document.h"
#include "export_controller.h"
#include "files/item_file.h"
#include "files/recovery_copy.h"
#include "main_window.h"
#include "recovery_controller.h"
#include "ui/desktop.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QSessionManager>
#include <QTimer>

namespace vrk {
namespace {

// Exit status for a command line that does not parse; the options that are answered with a text
// end with 0.
constexpr int usage_error = 2;

// Qt's own options, which QApplication takes out of the arguments. They are named here so that
// they are not taken for wrong options, nor their values for files; --help-all lists them.
struct QtOption {
    // Without dashes. Where there are two, as for geometry, either one sets the option.
    QStringList names;
    QString value; // empty: a switch
    QString description;
};

// Both kinds of Parser register this list. An option that is missing from it makes parse() fail as
// unknown, even though QApplication would accept it.
QList<QtOption> qt_options()
{
    return {
        {{QStringLiteral("platform")},
         QStringLiteral("name"),
         QStringLiteral("Window system plugin: xcb, wayland, offscreen, ...")},
        {{QStringLiteral("platformpluginpath")},
         QStringLiteral("folder"),
         QStringLiteral("Where to look for window system plugins.")},
        {{QStringLiteral("platformtheme")},
         QStringLiteral("name"),
         QStringLiteral("Platform theme.")},
        {{QStringLiteral("plugin")},
         QStringLiteral("name"),
         QStringLiteral("Extra input plugin to load.")},
        {{QStringLiteral("style")},
         QStringLiteral("style"),
         QStringLiteral("Widget style: Fusion, Windows, ...")},
        {{QStringLiteral("stylesheet")},
         QStringLiteral("file"),
         QStringLiteral("Style sheet for every window.")},
        {{QStringLiteral("reverse")},
         QString(),
         QStringLiteral("Lays the windows out right to left.")},
        {{QStringLiteral("qwindowgeometry"), QStringLiteral("geometry")},
         QStringLiteral("geometry"),
         QStringLiteral("Place and size of the first window.")},
        {{QStringLiteral("qwindowicon"), QStringLiteral("icon")},
         QStringLiteral("file"),
         QStringLiteral("Window icon.")},
        {{QStringLiteral("qwindowtitle"), QStringLiteral("title")},
         QStringLiteral("title"),
         QStringLiteral("Title of the first window.")},
        {{QStringLiteral("session")}, QStringLiteral("id"), QStringLiteral("Session to restore.")},
        {{QStringLiteral("display")},
         QStringLiteral("display"),
         QStringLiteral("X display to use.")},
        {{QStringLiteral("name")},
         QStringLiteral("name"),
         QStringLiteral("Program name for the X window system.")},
        {{QStringLiteral("visual")}, QStringLiteral("id"), QStringLiteral("X visual to use.")},
        {{QStringLiteral("nograb")},
         QString(),
         QStringLiteral("Never grab the mouse or the keyboard.")},
        {{QStringLiteral("dograb")}, QString(), QStringLiteral("Grab even under a debugger.")},
        {{QStringLiteral("testability")},
         QString(),
         QStringLiteral("Loads the testability plugin.")},
        {{QStringLiteral("widgetcount")},
         QString(),
         QStringLiteral("Prints the number of widgets left at the end.")},
    };
}

// Only the part after the last dot counts: "cup.v2.TOR" is a project, "cup.tor.bak" is not.
// open_files() takes whatever is not a project for a pilot file.
bool is_project_file(const QString& path)
{
    return QFileInfo(path).suffix().compare(u"tor", Qt::CaseInsensitive) == 0;
}

// The list holds full paths, as the file dialogs give them.
QString full_path(const QString& path)
{
    // From /home/u/cups, "../pilots/./a.plr" becomes /home/u/pilots/a.plr. The file need not
    // exist, and symbolic links stay as they are.
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

struct Parser {
    // Must stay the first member: `help` and `version` are initialised by calls on it, and members
    // are initialised in the order of their declaration.
    QCommandLineParser parser;
    QCommandLineOption help;
    // Only a key for isSet(): addHelpOption() has already registered --help-all with the parser,
    // so this one is not added again.
    QCommandLineOption help_all{QStringLiteral("help-all")};
    QCommandLineOption version;
    QCommandLineOption recover_list{QStringLiteral("recover-list"),
                                    QStringLiteral("Lists the unsaved work that editors which did "
                                                   "not close properly left for recovery, and "
                                                   "ends.")};

    // `list_qt_options` decides only whether helpText() lists Qt's own options; they are parsed
    // either way.
    explicit Parser(bool list_qt_options)
        : help(parser.addHelpOption()), version(parser.addVersionOption())
    {
        // Qt's options are single words behind one dash.
        parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
        parser.setApplicationDescription(
            QStringLiteral("Builds tournaments for the robot fighting game Vorrkan: pilot files "
                           "(.plr) collected into a tournament project (.tor), exported as the "
                           "scripts of the game's tournament compiler.\n\n"
                           "A tournament project named on the command line is loaded as File "
                           "\"Load\" loads it, and the pilot files named are added to its "
                           "pilot list as \"Add pilot\" adds them, in their order.\n\n"
                           "The recent projects, the folder each kind of file was last chosen "
                           "in, and each project's script names for \"Export again\" are kept "
                           "in $XDG_CONFIG_HOME/vrk-editor/vrk-editor.conf (by default "
                           "~/.config/vrk-editor/vrk-editor.conf); the project files never hold "
                           "them. Removing that file forgets them.\n\n"
                           "Unsaved work (the tournament, and the pilot in the pilot editor) is "
                           "copied within two seconds of each change to "
                           "$XDG_DATA_HOME/vrk-editor/recovery (by default "
                           "~/.local/share/vrk-editor/recovery); saving it, or a clean end, "
                           "removes the copy, while a crash, a kill or an end by signal leaves "
                           "it. At the next start the editor asks of each copy left, newest "
                           "first: Recover (the work comes back, unsaved), Discard (the copy "
                           "goes) or Later (asked again at the next start). Copies older than "
                           "30 days are dropped. --recover-list lists the copies left and "
                           "changes nothing."));
        parser.addOption(recover_list);
        parser.addPositionalArgument(QStringLiteral("FILE"),
                                     QStringLiteral("A tournament project (.tor, at most one) "
                                                    "or a pilot file (.plr)."),
                                     QStringLiteral("[FILE...]"));
        for (const QtOption& qt : qt_options()) {
            QCommandLineOption option(qt.names, qt.description);
            // A value name is what makes the option take a value. Without it, "Fusion" in "-style
            // Fusion" would be left among the files.
            if (!qt.value.isEmpty())
                option.setValueName(qt.value);
            // Hidden options are still recognised; they are only left out of the help text.
            if (!list_qt_options)
                option.setFlags(QCommandLineOption::HiddenFromHelp);
            parser.addOption(option);
        }
    }
};

} // namespace

void set_application_names()
{
    // Must run before read_command_line() and missing_display(), which put the name and version in
    // their texts.
    QCoreApplication::setApplicationName(QStringLiteral("vrk-editor"));
    QCoreApplication::setApplicationVersion(QStringLiteral("%1.%2.%3")
                                                .arg(VRK_VERSION_MAJOR)
                                                .arg(VRK_VERSION_MINOR)
                                                .arg(VRK_VERSION_PATCH));
}

CommandLine read_command_line(const QStringList& arguments)
{
    Parser command(false);
    CommandLine result;
    // parse() rather than process(), which would print and end the program by itself. A false
    // result does not stop the questions below, because isSet() still knows the options that were
    // recognised. The order of the branches is the precedence: "--version --help" gives the help,
    // while --recover-list beside a wrong option gives the error.
    const bool parsed = command.parser.parse(arguments);
    // Help and version answer even beside a wrong option.
    if (command.parser.isSet(command.help_all)) {
        result.exit_status = 0;
        // A second parser, since the first one hides Qt's options. It needs no parse() for its
        // help text.
        result.output = Parser(true).parser.helpText();
    } else if (command.parser.isSet(command.help)) {
        result.exit_status = 0;
        result.output = command.parser.helpText();
    } else if (command.parser.isSet(command.version)) {
        result.exit_status = 0;
        result.output = QStringLiteral("%1 %2\n").arg(QCoreApplication::applicationName(),
                                                      QCoreApplication::applicationVersion());
    } else if (parsed && command.parser.isSet(command.recover_list)) {
        result.exit_status = 0;
        // Listing changes nothing: copies of any age are shown.
        result.output = describe_left_recoveries(RecoveryStore::left_behind(
            default_recovery_folder(), std::chrono::hours(24 * 365 * 100)));
    } else if (!parsed) {
        result.exit_status = usage_error;
        result.errors = QStringLiteral("%1: %2\n\n%3")
                            .arg(QCoreApplication::applicationName(), command.parser.errorText(),
                                 command.parser.helpText());
    } else {
        // The exit status stays unset here, which tells the caller to go on and open the windows.
        // The names are still relative to the working directory, and open_files() resolves them
        // only later, so that directory must not change in between.
        result.files = command.parser.positionalArguments();
        result.platform_named = command.parser.isSet(QStringLiteral("platform"));
    }
    return result;
}

// An empty result means that the start may go on. Only the settings are looked at; whether a
// display answers is not tried.
std::optional<QString> missing_display(const CommandLine& command_line)
{
    if (command_line.platform_named)
        return std::nullopt;
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        // One variable with a value is enough. A variable that is set but empty counts as not set.
        if (!qEnvironmentVariableIsEmpty(name))
            return std::nullopt;
    }
    return QStringLiteral("%1 needs a graphical display: neither DISPLAY nor WAYLAND_DISPLAY is "
                          "set. vrk-export works without one.\n")
        .arg(QCoreApplication::applicationName());
}

void open_files(MainWindow& window, Desktop& desktop, const QStringList& files)
{
    // Two lists, each in the order given: "x.plr a.tor y.plr b.tor" gives the projects a and b and
    // the pilots x and y. Then b.tor is reported as left out, a.tor is opened, and x and y are
    // added.
    QStringList projects;
    QStringList pilots;
    for (const QString& file : files)
        (is_project_file(file) ? projects : pilots).append(full_path(file));

    if (projects.size() > 1) {
        // The size test above guarantees the one element that sliced(1) skips.
        const QStringList left_out = projects.sliced(1);
        // All the texts go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside a file name is not taken for a place.
        show_error(desktop, &window, QStringLiteral("File error"),
                   QStringLiteral("Only one tournament project can be opened at a time: \"%1\" "
                                  "is taken; \"%2\" %3 left out.")
                       .arg(printable_for_message(projects.constFirst()),
                            printable_for_message(left_out.join(QStringLiteral("\", \""))),
                            left_out.size() == 1 ? QStringLiteral("is") : QStringLiteral("are")));
    }
    if (!projects.isEmpty())
        window.open_project_file(projects.constFirst());
    if (!pilots.isEmpty())
        window.add_pilot_files(pilots);
}

// The other constructor does the work. `settings` is kept by address and not used before
// hand_over(), so setting it after the delegation is early enough.
StartUp::StartUp(Desktop& desktop, Settings& settings, QStringList files)
    : StartUp(desktop, std::move(files))
{
    m_settings = &settings;
}

StartUp::StartUp(Desktop& desktop, QStringList files)
    : m_desktop(desktop), m_files(std::move(files))
{
    // The splash is the context object, so the connection ends with it. As a member it cannot
    // outlive the `this` that is captured.
    QObject::connect(&m_splash, &SplashWindow::hand_over_requested, &m_splash,
                     [this] { hand_over(); });
}

// The order of the members already destroys m_recovery first, as the last one declared; the
// explicit reset keeps that order should they be moved.
StartUp::~StartUp()
{
    // The copy goes before the window whose document it follows.
    m_recovery.reset();
}

void StartUp::start()
{
    // Returns at once. The rest of the start waits for the splash's signal, which needs a running
    // event loop.
    m_splash.show();
}

// May come while the splash is still up, hence the null tests; then only the event loop is ended.
// The exit status follows the shells' convention: SIGTERM (15) gives 143, SIGINT (2) gives 130.
void StartUp::end_by_signal(int signal)
{
    // An export would otherwise hold the end until all its pilots are written; it stops while
    // the copy is written, and leaves the old scripts.
    if (m_main_window)
        m_main_window->exporter().abandon_export();
    // What is unsaved stays for the next start: nobody is there to answer a question.
    if (m_recovery)
        m_recovery->keep_copy();
    // Not quit(): that would ask the windows, and a question about saving would wait for ever.
    QCoreApplication::exit(128 + signal);
}

bool StartUp::save_for_logout(const std::function<bool()>& may_ask)
{
    // Before the hand-over there is no document that could hold changes. hand_over() makes the
    // window and m_recovery together, so this one test serves for both.
    if (!m_main_window)
        return true;
    // Kept first, whatever the session manager lets us ask: it may end the editor at any time.
    m_recovery->keep_copy();
    // Asked once, and only after the copy is kept, since the answer may be long in coming. Without
    // leave, that copy is all that is saved, and the logout goes on.
    if (!may_ask())
        return true;
    // False means that the user cancelled or that saving failed, so the logout is to be stopped.
    if (!m_main_window->may_lose_changes()) {
        // The editor goes on: its clean end removes the copy as ever.
        m_recovery->release_copy();
        return false;
    }
    // A save leaves nothing to recover; the timer that would say so may not tick again
    // before the end.
    m_recovery->keep_copy();
    return true;
}

// The order matters: the recovery controller follows the window's document, so the window comes
// first, and the logout handler uses both.
void StartUp::hand_over()
{
    m_main_window = m_settings ? std::make_unique<MainWindow>(m_desktop, *m_settings)
                               : std::make_unique<MainWindow>(m_desktop);
    m_recovery = std::make_unique<RecoveryController>(m_main_window->document(), m_desktop,
                                                      m_main_window.get());
    m_recovery->follow_pilot_editor(*m_main_window);
    // The session manager is usable only during this call, so everything, the question included,
    // is done before the handler returns. With the window as context, the connection ends when the
    // window goes.
    QObject::connect(qApp, &QGuiApplication::commitDataRequest, m_main_window.get(),
                     [this](QSessionManager& manager) {
                         // Set by the inner lambda, which save_for_logout() may not call at all,
                         // for instance when it returns early.
                         bool asked = false;
                         const bool may_go = save_for_logout([&manager, &asked] {
                             // May wait until the session manager lets this program talk to the
                             // user.
                             asked = manager.allowsInteraction();
                             return asked;
                         });
                         // Gives back the leave to interact, so that other programs get their
                         // turn; there is something to give back only if it was granted.
                         if (asked)
                             manager.release();
                         if (!may_go)
                             manager.cancel();
                     });
    m_main_window->show();
    // Once the main window is up, so that any question stands over it: first what a run that
    // died left, then the files.
    QTimer::singleShot(0, m_main_window.get(), [this] {
        // Has to come before the comparison below, which looks at what the document holds after
        // the user's answers.
        m_recovery->offer_left_copies();
        // A project just recovered is not opened again over its own unsaved work.
        const TournamentDocument& document = m_main_window->document();
        // The canonical path resolves links and "..", so different spellings of one file compare
        // equal. It is empty for a file that does not exist.
        const QString recovered = QFileInfo(document.file()).canonicalFilePath();
        // The test for an empty path matters: a recovered tournament without a file on disk would
        // otherwise equal every missing file in the list and drop them all, with no error shown
        // for them.
        if (document.is_changed() && !recovered.isEmpty())
            m_files.removeIf([&recovered](const QString& file) {
                return QFileInfo(full_path(file)).canonicalFilePath() == recovered;
            });
        // Pilot files stay in the list, so they are added to the recovered tournament.
        if (!m_files.isEmpty())
            open_files(*m_main_window, m_desktop, m_files);
    });
}

} // namespace vrk
