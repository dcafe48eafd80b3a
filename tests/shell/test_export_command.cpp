// File "Export to VRK" in the main window, and the same export through vrk-export.
#include "export/export_scripts.h"
#include "shell/compiler_window.h"
#include "shell/export_job.h"
#include "support/export_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/non_regular_files.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/settings.h"

#include <QAccessible>
#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QSemaphore>
#include <QTemporaryDir>
#include <QTest>
#include <QThreadPool>
#include <QTimer>
#include <QUrl>

#include <chrono>
#include <memory>

using namespace std::chrono_literals;
using namespace vrk;
using namespace vrk::testing;

namespace {

// Holds the thread that export jobs run on: a job started meanwhile waits for it until open()
// (the export has begun, but reads nothing yet). The thread lets go by itself after a while, so
// that a fault cannot hang the test.
class PoolGate {
public:
    // Fills the export pool: one blocking task goes in for each thread the pool may have, and the
    // constructor returns only after each has reported through `started`. Without that wait, an
    // export job started right afterwards could still find a free thread and run past the gate.
    PoolGate()
    {
        QThreadPool* pool = &export_job_threads();
        m_threads = pool->maxThreadCount();
        // Shared rather than on the stack, because a task may still be inside release() when the
        // constructor has its count and returns. Each task's copy of the pointer keeps the
        // semaphore alive until that task is finished with it.
        auto started = std::make_shared<QSemaphore>();
        for (int thread = 0; thread < m_threads; ++thread) {
            // The task takes its own reference to the gate's semaphore, so it can outlast the
            // PoolGate object: after open() in the destructor the threads wake in their own time,
            // when m_open is already gone from the gate.
            pool->start([started, open = m_open] {
                started->release();
                open->tryAcquire(1, 30000);
            });
        }
        // A gate that holds just some of the threads would let the job run and make the tests pass
        // or fail by chance, so the program stops here instead of going on.
        if (!started->tryAcquire(m_threads, 30000))
            qFatal("the thread pool did not start its threads");
    }
    // Opening here as well means that a test which leaves early through a failed QVERIFY does not
    // keep the threads blocked; cleanup() resets m_gate and so comes through here.
    ~PoolGate() { open(); }

    void open()
    {
        // One permit for each held thread: with 4 threads, release(4) lets four tryAcquire(1)
        // calls through. Setting the count to 0 afterwards makes a second call, such as the
        // destructor's after an explicit open(), release nothing.
        m_open->release(m_threads);
        m_threads = 0;
    }

private:
    // Created by its initializer before the constructor's body runs, which the tasks started there
    // rely on when they copy it.
    std::shared_ptr<QSemaphore> m_open = std::make_shared<QSemaphore>();
    // The number of threads still to be let go; 0 once the gate is open.
    int m_threads = 0;
};

// The kinds of input that could change the tournament while an export runs.
enum class Input {
    RemoveClicked,         // "Remove pilot", through the window as a real click
    RemoveClickedOnButton, // the same, straight at the button
    NewShortcut,           // File "New" by its keys
    FileMenuClicked,       // the menu bar
    ListEntryClicked,      // another entry of the list
    FileDropped,           // a pilot file from a file manager
};

} // namespace

// Runs the real MainWindow against a ScriptedDesktop, which hands out prepared answers to dialogs
// and questions and records dialogs, messages and launches. Answers must be queued before the
// action that asks is triggered, in the order they are asked for. init() gives each test, and each
// data row, a new temporary folder, desktop and window. An export then goes through two stages
// that are waited for separately: writing the scripts (wait_for_export) and running the tools
// (compiler_done).
class TestExportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cancel_creates_nothing_data();
    void cancel_creates_nothing();
    void exports_and_starts_both_tools();
    void tools_really_start_in_their_scripts_folders();
    void missing_tools_are_told_and_scripts_stay();
    void tool_that_will_not_start_is_told();
    void unreadable_pilot_stops_everything();
    void script_that_is_no_file_is_refused_data();
    void script_that_is_no_file_is_refused();
    void editor_and_vrk_export_give_the_same_bytes();
    void compiler_window_shows_a_clean_run();
    void compiler_window_keeps_clear_of_the_menus();
    void compiler_window_goes_below_the_menus_where_no_side_has_room();
    void compiler_window_begins_each_run_with_its_header();
    void compiler_window_shows_the_check_before_the_tools();
    void failing_tool_is_marked_and_brought_forward();
    void stop_ends_the_running_tools();
    void output_without_final_line_break_is_shown();
    void window_answers_a_tool_that_writes_without_end();
    void dos_tools_run_through_dosbox();
    void dos_tool_needs_dos_names_data();
    void dos_tool_needs_dos_names();
    void progress_waits_from_the_answer_to_the_question();
    void device_names_are_questioned_data();
    void device_names_are_questioned();
    void missing_dosbox_is_told();
    void export_runs_beside_the_window();
    void input_is_refused_while_exporting_data();
    void input_is_refused_while_exporting();
    void relative_pilot_paths_count_from_the_start();
    void closing_the_window_lets_the_export_end_data();
    void closing_the_window_lets_the_export_end();
    void closing_waits_for_the_export_data();
    void closing_waits_for_the_export();
    void closing_never_starts_the_tools_data();
    void closing_never_starts_the_tools();
    void photo_dialog_follows_the_first_data();
    void photo_dialog_follows_the_first();
    void export_dialogs_replace_without_asking();
    void relative_entries_export_after_the_dialogs_moved();
    void export_again_repeats_the_last_export();
    void export_again_runs_the_same_checks();
    void script_names_go_with_the_project();

private:
    // Finds the menu action by its object name, so the spelling must be exactly that of the
    // window, "mnufilesafe" included. QAction::trigger() does nothing on a disabled action, which
    // the Export again test uses.
    void trigger(const char* action)
    {
        m_window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The export runs beside the window: it has ended once the window takes input again.
    bool wait_for_export()
    {
        // The wait runs the event loop, so the end of the job can reach the window meanwhile. It
        // returns true at once if no export is running, for example after a cancelled dialog, and
        // false after 60 seconds. The tools may still be running when it returns; compiler_done()
        // waits for those.
        return QTest::qWaitFor([this] { return !m_window->exporter().running(); }, 60000);
    }
    QProgressDialog* progress_dialog() const
    {
        // Looked up anew on each call, because the dialog exists only for part of an export: the
        // result is null before the progress delay is over and again after the export has ended.
        // Check it before use.
        return m_window->findChild<QProgressDialog*>(QStringLiteral("exportProgress"));
    }
    bool progress_shows()
    {
        // Waits for at most qWaitFor's default of 5 seconds, so an export must still be under way
        // for that long or its dialog may have come and gone. Tests that need certainty hold the
        // job with a PoolGate.
        return QTest::qWaitFor(
            [this] { return progress_dialog() && progress_dialog()->isVisible(); });
    }
    PilotListView* list() const { return pilot_list(*m_window); }
    void give(Input input);
    // Writes both scripts for `paths` the way the command did on the user-interface thread, into
    // FOLDER/cup.trn and FOLDER/cup.pic.
    void export_at_once(const QStringList& paths, const QString& folder)
    {
        // A failed QVERIFY returns from this helper and not from the test that called it; the
        // failure is recorded all the same. The photo script must be called cup.pic here too, as
        // the tournament script contains its name and the bytes are compared.
        QVERIFY(export_tournament({TournamentProperties{}, paths},
                                  folder + QStringLiteral("/cup.trn"),
                                  folder + QStringLiteral("/cup.pic")));
    }
    QString make_folder(const QString& name) const
    {
        // mkpath creates missing parents too, as for "t1/pilots", and accepts a folder that is
        // there already, so a test can call this twice for one name.
        QDir().mkpath(path(name));
        return path(name);
    }
    // Null until a first export has brought the window up; after that the same window serves later
    // exports. Tests use the null to show that an export never got as far as the tools.
    CompilerWindow* compiler() const { return m_window->findChild<CompilerWindow*>(); }
    // Waits until every tool of the Compiler window's run has ended.
    bool compiler_done() const
    {
        // With no window there is no run to wait for, so the answer is false and the caller's
        // QVERIFY fails, where going on would use a null pointer.
        if (!compiler())
            return false;
        return QTest::qWaitFor([this] { return !compiler()->is_running(); }, 60000);
    }
    // Panel 0 belongs to enemies.exe and panel 1 to photos.exe. The panels are rebuilt for each
    // run, so call this and output() only once the run has its panels, usually after
    // compiler_done().
    QString result(int tool) const { return compiler()->panel(tool).result->text(); }
    QString output(int tool) const { return compiler()->panel(tool).output->toPlainText(); }
    // Both tools as stand-ins in `folder`.
    void install_tools(const QString& folder)
    {
        install_stand_in(folder + QStringLiteral("/enemies.exe"));
        install_stand_in(folder + QStringLiteral("/photos.exe"));
    }
    // Exports to cup.trn and cup.pic with both tools at hand, the progress dialog showing at
    // once; with `held`, the job waits for m_gate.
    void start_export_with_tools(bool held)
    {
        // The tools go beside the scripts, where the export finds them although PATH leads to an
        // empty folder. The QVERIFYs below return from this helper only, so a caller has to check
        // QTest::currentTestFailed() before it goes on.
        install_stand_in(path(QStringLiteral("enemies.exe")));
        install_stand_in(path(QStringLiteral("photos.exe")));
        m_window->exporter().set_progress_delay(0ms);
        m_window->show();
        QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
        m_desktop->choose(path(QStringLiteral("cup.trn")));
        m_desktop->choose(path(QStringLiteral("cup.pic")));
        // The gate has to be closed before the command is triggered; afterwards the job might have
        // a thread already.
        if (held)
            m_gate = std::make_unique<PoolGate>();
        trigger("mnufileexport");
        QVERIFY(progress_shows());
    }
    // Whether cup.trn and cup.pic hold what an export of `paths` writes.
    bool scripts_are_those_of(const QStringList& paths)
    {
        // Builds the expected scripts in memory and compares whole files, so a script cut short or
        // left unwritten counts as wrong. "cup.pic" is passed as a bare name because the
        // tournament script names the photo script that way. If the pilots cannot be read the
        // result is false.
        const Result<ExportScripts> expected =
            build_export_scripts({TournamentProperties{}, paths}, QStringLiteral("cup.pic"));
        return expected &&
               read_bytes(path(QStringLiteral("cup.trn"))) == expected.value().tournament_script &&
               read_bytes(path(QStringLiteral("cup.pic"))) == expected.value().photo_script;
    }
    void export_to(const QString& tournament_script, const QString& photo_script)
    {
        // Both names are queued first because the dialogs run inside trigger(): the first answer
        // goes to the tournament script's dialog, the second to the photo script's. On return the
        // scripts are written or refused, but the tools may still run, so checks on their results
        // need compiler_done() first.
        m_desktop->choose(tournament_script);
        m_desktop->choose(photo_script);
        trigger("mnufileexport");
        QVERIFY(wait_for_export());
    }
    // The worked example's three pilots in the list.
    void list_worked_example()
    {
        // zero.plr is listed twice on purpose: the scripts must give a repeated pilot two places,
        // and the check before the export reports "pilot 2: the same file as pilot 1". Ace, as
        // pilot 3, has the photo that the photo checks need.
        write_bytes(path(QStringLiteral("zero.plr")), pilot_bytes(PilotRecord{}));
        write_bytes(path(QStringLiteral("ace.plr")), pilot_bytes(ace_pilot()));
        m_window->document().replace_pilots({path(QStringLiteral("zero.plr")),
                                             path(QStringLiteral("zero.plr")),
                                             path(QStringLiteral("ace.plr"))});
    }

    // The PATH this process started with. init() replaces it for each test and cleanupTestCase()
    // puts it back once at the end.
    QByteArray m_path_before;
    // The current folder at the start, to which cleanup() returns after each test.
    QString m_start_folder;
    // The order of these members matters: they are destroyed from the last to the first, so the
    // gate opens before the window goes, the window goes before the desktop it was built on, and
    // the folder with the files goes last. cleanup() keeps the same order by hand.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
    std::unique_ptr<PoolGate> m_gate;
};

void TestExportCommand::initTestCase()
{
    // No compiler tool of this machine may take part.
    m_path_before = qgetenv("PATH");
    m_start_folder = QDir::currentPath();
}

void TestExportCommand::cleanupTestCase()
{
    qputenv("PATH", m_path_before);
}

void TestExportCommand::init()
{
    // Runs before each test function and each of its data rows, so no file, remembered script name
    // or recorded message carries over from one to the next.
    m_dir = std::make_unique<QTemporaryDir>();
    // PATH is a single empty folder, so a tool is found only where a test puts one. Tests with
    // tools on the path set PATH again after this. The folder's name matters too: the test for
    // missing tools looks for it among the folders searched.
    qputenv("PATH", make_folder(QStringLiteral("no tools")).toLocal8Bit());
    m_desktop = std::make_unique<ScriptedDesktop>();
    // Built after PATH is set and with the scripted desktop, so that no real dialog opens and
    // waits for a user.
    m_window = std::make_unique<MainWindow>(*m_desktop);
}

void TestExportCommand::cleanup()
{
    // Opened before anything else is taken down, so that a job still held can go on; otherwise the
    // pool's threads would stay blocked until their 30 seconds are over, also for the next test.
    m_gate.reset();
    // Two of the DOS tests set this variable. It belongs to the process, so left in place it would
    // decide which DOSBox the later tests look for.
    qunsetenv("VRK_DOSBOX");
    m_window.reset();
    m_desktop.reset();
    // The dialogs moved the current folder into the fixture.
    QDir::setCurrent(m_start_folder);
    // Last, because this deletes the folder with everything in it: the window and its job may use
    // the files until they are gone, and some systems refuse to delete a folder that is the
    // current one.
    m_dir.reset();
}

void TestExportCommand::cancel_creates_nothing_data()
{
    // True cancels the dialog for the tournament script, false answers that one and cancels the
    // dialog for the photo script.
    QTest::addColumn<bool>("cancel_first");
    QTest::newRow("tournament script dialog") << true;
    QTest::newRow("photo script dialog") << false;
}

void TestExportCommand::cancel_creates_nothing()
{
    QFETCH(bool, cancel_first);
    list_worked_example();
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    // The second round shows what the first left behind. Had the cancelled export kept "cup" as
    // the last name used, the dialog would offer it, and the comparison of file_name with the
    // pattern below would fail.
    for (int round = 0; round < 2; ++round) {
        if (cancel_first) {
            m_desktop->cancel();
        } else {
            m_desktop->choose(path(QStringLiteral("cup")));
            m_desktop->cancel();
        }
        trigger("mnufileexport");
        // Returns at once where the cancel kept the export from starting; if one were started
        // after all, its files would be there for the checks below.
        QVERIFY(wait_for_export());
    }
    // Not even an empty tournament script is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
    QVERIFY(m_desktop->launches.isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
    // Every export shows both dialogs with their patterns.
    const int per_round = cancel_first ? 1 : 2;
    // Cancelling the first dialog leaves the second unopened: 1 dialog in each of 2 rounds makes
    // 2. Cancelling the second makes 2 dialogs a round, 4 in all.
    QCOMPARE(m_desktop->dialogs.size(), 2 * per_round);
    for (const auto& dialog : m_desktop->dialogs)
        QCOMPARE(dialog.file_name, dialog.pattern);
}

void TestExportCommand::exports_and_starts_both_tools()
{
    // The two scripts go into different folders with blanks in one folder name and one script
    // name, so that a mixed-up folder or an argument split at a blank shows in the recorded
    // launches.
    list_worked_example();
    const QString tournament_folder = make_folder(QStringLiteral("scripts"));
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    // Each tool beside its own script; a stale tournament script beside the photo script.
    install_stand_in(tournament_folder + QStringLiteral("/enemies.exe"));
    // In capitals on purpose: the tool is looked for without regard to case and must be started
    // under the name it has on disk, as the expected launches state.
    install_stand_in(photo_folder + QStringLiteral("/PHOTOS.EXE"));
    write_bytes(photo_folder + QStringLiteral("/my cup.trn"), "stale");
    // Given without an ending. The first dialog's default suffix is "trn", so the file becomes "my
    // cup.trn", the name that the launch arguments below contain.
    m_desktop->choose(tournament_folder + QStringLiteral("/my cup"));
    m_desktop->choose(photo_folder + QStringLiteral("/example.pic"));

    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QCOMPARE(m_desktop->dialogs.size(), 2);
    QCOMPARE(m_desktop->dialogs[0].title, QStringLiteral("Pick name for Tournament"));
    QCOMPARE(m_desktop->dialogs[0].pattern, QStringLiteral("*.trn"));
    QCOMPARE(m_desktop->dialogs[0].default_suffix, QStringLiteral("trn"));
    QCOMPARE(m_desktop->dialogs[1].title, QStringLiteral("Choose photo file"));
    QCOMPARE(m_desktop->dialogs[1].pattern, QStringLiteral("*.pic"));
    // No ending is added to the photo script's name: what the user types is the file's name, and
    // another test writes a photo script called just "faces".
    QCOMPARE(m_desktop->dialogs[1].default_suffix, QString());
    for (const auto& dialog : m_desktop->dialogs)
        QCOMPARE(dialog.mode, FileDialogMode::Save);

    // Both scripts are compared with stored files byte for byte, line ends included, so a
    // deliberate change of the script format needs new golden files too.
    QCOMPARE(read_bytes(tournament_folder + QStringLiteral("/my cup.trn")),
             read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    QCOMPARE(read_bytes(photo_folder + QStringLiteral("/example.pic")),
             read_bytes(golden_path(QStringLiteral("worked_example.pic"))));
    // The launches are expected in this order, enemies.exe first. Each tool gets its script's bare
    // name twice and runs in that script's folder; the bare name makes sense only with that
    // working folder.
    const QList<ProgramLaunch> expected{{tournament_folder + QStringLiteral("/enemies.exe"),
                                         {"my cup.trn", "my cup.trn"},
                                         tournament_folder},
                                        {photo_folder + QStringLiteral("/PHOTOS.EXE"),
                                         {"example.pic", "example.pic"},
                                         photo_folder}};
    QCOMPARE(m_desktop->launches, expected);
    QVERIFY(compiler_done());
    // Each was given the script just written.
    QCOMPARE(vrk::testing::hash_seen_by(tournament_folder + QStringLiteral("/enemies.exe")),
             vrk::testing::stand_in_hash_of(tournament_folder + QStringLiteral("/my cup.trn")));
    QCOMPARE(vrk::testing::hash_seen_by(photo_folder + QStringLiteral("/PHOTOS.EXE")),
             vrk::testing::stand_in_hash_of(photo_folder + QStringLiteral("/example.pic")));
    // The window says that enemies.exe looks for the photo script beside the tournament script.
    QVERIFY2(compiler()->warnings()->toPlainText().contains(
                 u"names the photo script by its name alone (\"ENEMY PICS=example.pic\")"),
             qPrintable(compiler()->warnings()->toPlainText()));
}

void TestExportCommand::tools_really_start_in_their_scripts_folders()
{
    // Here the tools are found through PATH and not beside the scripts. That separates the tool's
    // own folder from its working folder, so the log can show that the script's folder is the one
    // used.
    const QString photo_folder = make_folder(QStringLiteral("photos"));
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/enemies.exe"));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    // The photo script has no ending, and the arguments in its tool's log must be "faces" just so.
    m_desktop->choose(photo_folder + QStringLiteral("/faces"));

    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QVERIFY(QFile::exists(photo_folder + QStringLiteral("/faces")));
    const QString enemies_log = tools + QStringLiteral("/enemies.exe.log");
    const QString photos_log = tools + QStringLiteral("/photos.exe.log");
    // The logs are written by separate processes that may still be starting when the export has
    // ended, so their files are waited for.
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(enemies_log), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(photos_log), 20000);
    // The log is what the process itself saw: its working folder, then one line for each argument.
    // cleanPath brings the fixture folder into the plain form without a trailing slash, as the
    // process reports it.
    QCOMPARE(QString::fromLocal8Bit(read_bytes(enemies_log)),
             QStringLiteral("cwd=%1\narg=cup.trn\narg=cup.trn\n").arg(QDir::cleanPath(path({}))));
    QCOMPARE(QString::fromLocal8Bit(read_bytes(photos_log)),
             QStringLiteral("cwd=%1\narg=faces\narg=faces\n").arg(photo_folder));
}

void TestExportCommand::missing_tools_are_told_and_scripts_stay()
{
    // No tool is installed in this test and PATH is the empty folder from init(), so both searches
    // fail after the scripts have been written.
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    QVERIFY(m_desktop->launches.isEmpty());
    // Told in the Compiler window, which comes forward, not in a message box.
    QVERIFY(m_desktop->messages.isEmpty());
    // No process was started, but the window still has a panel for each tool, holding the reason
    // in place of a result.
    QVERIFY(compiler_done());
    QVERIFY(compiler()->isVisible());
    for (int tool = 0; tool < 2; ++tool) {
        const QString name = tool == 0 ? enemies_tool : photos_tool;
        const QString text = result(tool);
        QVERIFY2(
            text.startsWith(QStringLiteral("Failed: %1 did not run: %1 was not found.").arg(name)),
            qPrintable(text));
        // The whole reason, with the folders searched, is in the tool's output box.
        QVERIFY2(output(tool).contains(path(QStringLiteral("no tools"))), qPrintable(output(tool)));
        QCOMPARE(compiler()->panel(tool).host->text(), QStringLiteral("not started"));
    }
    // The stored script was made with a photo script called example.pic. The name occurs inside
    // the tournament script, so it is exchanged for the one chosen here before comparing.
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))),
             read_bytes(golden_path(QStringLiteral("empty_list.trn")))
                 .replace("example.pic", "cup.pic"));
    // With no pilots the photo script is not empty: it keeps its PHOTO PATH line and a blank line,
    // both with DOS line ends.
    QCOMPARE(read_bytes(path(QStringLiteral("cup.pic"))), QByteArray("PHOTO PATH=\r\n\r\n"));
}

void TestExportCommand::tool_that_will_not_start_is_told()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/enemies.exe"));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    // The scripted desktop still records each start it refuses, so two launches below mean that
    // the failure of the first tool did not keep the second from being tried.
    m_desktop->fail_starts(QStringLiteral("Cannot start the program: permission denied."));
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));

    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    // Both were tried; each failure is told in its tool's place, and the scripts stay written.
    QCOMPARE(m_desktop->launches.size(), 2);
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(compiler_done());
    for (int tool = 0; tool < 2; ++tool)
        QVERIFY2(result(tool).startsWith(u"Failed: ") &&
                     result(tool).endsWith(u"did not run: Cannot start the program: permission "
                                           u"denied."),
                 qPrintable(result(tool)));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.pic"))), QByteArray("PHOTO PATH=\r\n\r\n"));
    QVERIFY(!read_bytes(path(QStringLiteral("cup.trn"))).isEmpty());
}

void TestExportCommand::unreadable_pilot_stops_everything()
{
    list_worked_example();
    QStringList paths = m_window->document().pilot_entries();
    // Inserted at index 1, the missing file becomes the second of four entries: zero, moved away,
    // zero, ace. The message counts from 1, hence "Pilot 2 of 4".
    paths.insert(1, path(QStringLiteral("moved away.plr")));
    m_window->document().replace_pilots(paths);
    install_stand_in(path(QStringLiteral("enemies.exe")));
    install_stand_in(path(QStringLiteral("photos.exe")));
    // An older script is in place to show that a failed export does not touch it: the pilots have
    // to be read before either script is written.
    write_bytes(path(QStringLiteral("cup.trn")), "the last export");
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));

    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    QVERIFY(m_desktop->launches.isEmpty());
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages.first().text;
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File error"));
    QVERIFY2(text.contains(u"Pilot 2 of 4 in the list"), qPrintable(text));
    QVERIFY2(text.contains(path(QStringLiteral("moved away.plr"))), qPrintable(text));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))), QByteArray("the last export"));
    // The photo script did not exist before and must not appear, not even empty.
    QVERIFY(!QFile::exists(path(QStringLiteral("cup.pic"))));
}

void TestExportCommand::script_that_is_no_file_is_refused_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<bool>("photo_script"); // else the tournament script
    // Each kind of refused target gets two rows, once as the tournament script and once as the
    // photo script, because one bad target has to stop the other script from being written as
    // well.
    for (const auto& [kind, reason] : refused_targets(false)) {
        QTest::addRow("tournament script: %s", kind) << kind << reason << false;
        QTest::addRow("photo script: %s", kind) << kind << reason << true;
    }
}

void TestExportCommand::script_that_is_no_file_is_refused()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    QFETCH(bool, photo_script);
    list_worked_example();
    install_tools(m_dir->path());
    // The special file gets a temporary folder of its own, so that it does not show in the listing
    // of m_dir that is compared before and after.
    const QTemporaryDir special_files;
    const QString special = make_special_file(special_files.path(), kind);
    // Noted before the export and compared afterwards: an export that replaced the special file by
    // an ordinary one would change its type, even if a message was shown as well.
    const unsigned type = file_type(special);
    write_bytes(path(QStringLiteral("cup.trn")), "the last export");
    // Hidden and system entries are included, so a temporary file left behind by a refused export
    // would be noticed too.
    const QStringList before =
        QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // When the photo script is the bad one, the tournament script is a valid file holding "the
    // last export". It must keep those bytes, which holds only if both targets are checked before
    // the first is replaced.
    m_desktop->choose(photo_script ? path(QStringLiteral("cup.trn")) : special);
    m_desktop->choose(photo_script ? special : path(QStringLiteral("cup.pic")));
    trigger("mnufileexport");
    QVERIFY(wait_for_export());

    QVERIFY(m_desktop->launches.isEmpty());
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("The tournament was not exported.\n\nCannot write \"%1\": %2.")
                 .arg(special, reason));
    QCOMPARE(file_type(special), type);
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))), QByteArray("the last export"));
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
}

void TestExportCommand::editor_and_vrk_export_give_the_same_bytes()
{
    // Saved, reloaded and exported in the editor, then the saved file through vrk-export.
    list_worked_example();
    // Two more pilots join the three of the worked example, which makes five entries and covers
    // the kinds of pilot record the fixtures offer.
    write_bytes(path(QStringLiteral("full.plr")), pilot_bytes(full_pilot()));
    write_bytes(path(QStringLiteral("plain.plr")), pilot_bytes(plain_pilot()));
    m_window->document().replace_pilots(
        m_window->document().pilot_entries() +
        QStringList{path(QStringLiteral("full.plr")), path(QStringLiteral("plain.plr"))});
    TournamentProperties properties = custom_properties();
    properties.all_page_5 = QStringLiteral("fifth"); // blanks alone would not survive a Load
    m_window->windows().properties.get().set_properties(properties);
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    // Saves under the queued name cup.tor. The export below then works from what was read back
    // from that file, which is also what vrk-export reads, so both start from the same data.
    trigger("mnufilesafe");
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    // Empties the window first, so that the five pilots counted after the load can only come from
    // the file. The tournament has just been saved, so New asks nothing and needs no queued
    // answer.
    trigger("mnufilenew");
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    trigger("mnufileload");
    QCOMPARE(m_window->document().pilot_entries().size(), 5);

    // Two folders with the same file names in each. The names must agree because the tournament
    // script contains the photo script's name; with different names the bytes could not be equal.
    const QString editor = make_folder(QStringLiteral("editor"));
    const QString command_line = make_folder(QStringLiteral("command line"));
    m_desktop->choose(editor + QStringLiteral("/cup.trn"));
    m_desktop->choose(editor + QStringLiteral("/cup photos"));
    trigger("mnufileexport");
    QVERIFY(wait_for_export());
    // Only the missing tools are told, in the Compiler window.
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(compiler_done());
    QVERIFY(result(0).contains(u"enemies.exe was not found"));

    QProcess process;
    process.start(test_program(QStringLiteral("vrk-export")),
                  {path(QStringLiteral("cup.tor")), command_line + QStringLiteral("/cup.trn"),
                   command_line + QStringLiteral("/cup photos")});
    // vrk-export runs as a process of its own. A failure to start or to finish within a minute
    // ends the test here; a non-zero exit code ends it on the next line with what the program
    // wrote to its error output.
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QByteArray tournament = read_bytes(editor + QStringLiteral("/cup.trn"));
    // The pilots are numbered from 0, so 4 is the fifth and last. This makes sure that the two
    // outputs do not agree merely by both being empty or cut short.
    QVERIFY(tournament.contains("ENEMY=4"));
    QCOMPARE(read_bytes(command_line + QStringLiteral("/cup.trn")), tournament);
    QCOMPARE(read_bytes(command_line + QStringLiteral("/cup photos")),
             read_bytes(editor + QStringLiteral("/cup photos")));
}

void TestExportCommand::export_runs_beside_the_window()
{
    // Pilots of every kind.
    constexpr int pilot_count = 2000;
    const QList<PilotRecord> kinds{PilotRecord{}, ace_pilot(), full_pilot(), plain_pilot()};
    make_folder(QStringLiteral("pilots"));
    QStringList paths;
    for (int number = 0; number < pilot_count; ++number) {
        // The four kinds take turns: pilot 6 is of kind 6 % 4 = 2, the full pilot. Each then gets
        // a name with its own number, so that pilots written in the wrong order would change the
        // bytes of the script.
        PilotRecord pilot = kinds.at(number % kinds.size());
        pilot.name = QStringLiteral("Pilot %1").arg(number);
        paths.append(path(QStringLiteral("pilots/%1.plr").arg(number)));
        write_bytes(paths.last(), pilot_bytes(pilot));
    }
    m_window->document().replace_pilots(paths);
    m_window->exporter().set_progress_delay(0ms);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    const QString scripts = make_folder(QStringLiteral("scripts"));
    m_desktop->choose(scripts + QStringLiteral("/cup.trn"));
    m_desktop->choose(scripts + QStringLiteral("/cup.pic"));

    // Counts timer events, which arrive only while the user-interface thread is free. Five ticks
    // with the export held prove that the window's event loop goes on during an export.
    int ticks = 0;
    QTimer timer;
    connect(&timer, &QTimer::timeout, this, [&ticks] { ++ticks; });
    timer.start(5);
    // Held from the start, so the checks on the running export do not depend on how fast this
    // machine reads 2000 files.
    m_gate = std::make_unique<PoolGate>();
    trigger("mnufileexport");
    QVERIFY(m_window->exporter().running());
    QTRY_VERIFY(ticks >= 5);
    QVERIFY(progress_shows());
    QVERIFY(m_window->exporter().running());

    // A QPointer turns null when the dialog is deleted, so the check after the export can tell a
    // deleted dialog from one that is just hidden.
    QPointer<QProgressDialog> progress = progress_dialog();
    QCOMPARE(progress->labelText(), QStringLiteral("Exporting 2000 pilots..."));
    // The bar counts pilots. It is at 0 because the held job has read none so far.
    QCOMPARE(progress->maximum(), pilot_count);
    QCOMPARE(progress->value(), 0);
    // Over the window, but not modal: a modal dialog would keep the window manager's close of
    // the window from reaching it (the input filter keeps the window still).
    QCOMPARE(progress->windowModality(), Qt::NonModal);
    QCOMPARE(progress->parentWidget(), m_window.get());
    // There is no button to cancel with: an export that has begun runs to its end.
    QVERIFY(progress->findChildren<QPushButton*>().isEmpty());
    // Escape does not take it away before the job ends (closing it closes the window, below).
    QTest::keyClick(progress.data(), Qt::Key_Escape);
    QVERIFY(progress->isVisible());

    m_gate->open();
    QVERIFY(wait_for_export());
    QVERIFY(!progress);
    // Then the tools were looked for, and their absence told in the Compiler window.
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QVERIFY(compiler_done());
    QVERIFY(result(0).contains(u"enemies.exe was not found"));

    const QString expected = make_folder(QStringLiteral("expected"));
    // The reference is written by a plain export on this thread, without the window or its job,
    // from the same absolute paths.
    export_at_once(paths, expected);
    const QByteArray tournament = read_bytes(scripts + QStringLiteral("/cup.trn"));
    // Of 2000 pilots counted from 0 the last is 1999, so the script was written to its end.
    QVERIFY(tournament.contains("ENEMY=1999"));
    QVERIFY(tournament == read_bytes(expected + QStringLiteral("/cup.trn")));
    QVERIFY(read_bytes(scripts + QStringLiteral("/cup.pic")) ==
            read_bytes(expected + QStringLiteral("/cup.pic")));
}

void TestExportCommand::input_is_refused_while_exporting_data()
{
    QTest::addColumn<Input>("input");
    QTest::addColumn<bool>("progress_shown");
    const QList<std::pair<const char*, Input>> inputs{
        {"Remove pilot clicked", Input::RemoveClicked},
        {"Remove pilot clicked on the button", Input::RemoveClickedOnButton},
        {"File New by its keys", Input::NewShortcut},
        {"menu bar clicked", Input::FileMenuClicked},
        {"list entry clicked", Input::ListEntryClicked},
        {"pilot file dropped", Input::FileDropped},
    };
    // Six kinds of input with two rows each. Without the progress dialog the window has to refuse
    // input by itself from the moment the export begins; with it, the dialog must not change that.
    for (const auto& [name, input] : inputs) {
        QTest::addRow("%s, before the progress dialog", name) << input << false;
        QTest::addRow("%s, with the progress dialog", name) << input << true;
    }
}

void TestExportCommand::give(Input input)
{
    // Events sent to the QWindow pass through Qt's delivery for the whole window, which finds the
    // widget under the mouse or the shortcut for the keys. Events sent to a widget skip that
    // search. Both ways are tried, because a filter on one of them might miss the other.
    QWindow* window = m_window->windowHandle();
    // Widgets count positions from their own corner, the window from its own, so each point is
    // converted before it goes to the window.
    const auto in_window = [this](QWidget* widget, QPoint at) {
        return widget->mapTo(m_window.get(), at);
    };
    switch (input) {
    case Input::RemoveClicked:
    case Input::RemoveClickedOnButton: {
        // "Command2" is the object name of the button that removes the selected pilot.
        auto* remove = m_window->findChild<QPushButton*>(QStringLiteral("Command2"));
        // First through the window at the button's centre, otherwise straight to the button
        // widget.
        if (input == Input::RemoveClicked)
            QTest::mouseClick(window, Qt::LeftButton, {},
                              in_window(remove, remove->rect().center()));
        else
            QTest::mouseClick(remove, Qt::LeftButton);
        break;
    }
    case Input::NewShortcut:
        QTest::keyClick(window, Qt::Key_N, Qt::ControlModifier);
        break;
    case Input::FileMenuClicked: {
        QMenuBar* bar = m_window->menuBar();
        // The first title on the menu bar. If the click gets through, a menu opens, which
        // unchanged() notices as an active popup.
        const QRect title = bar->actionGeometry(bar->actions().constFirst());
        QTest::mouseClick(window, Qt::LeftButton, {}, in_window(bar, title.center()));
        break;
    }
    case Input::ListEntryClicked: {
        QWidget* viewport = list()->viewport();
        // Row 2 is the third entry. The test has row 0 selected, so a click that gets through
        // changes the selection.
        const QRect entry = entry_rect(*list(), 2);
        QTest::mouseClick(window, Qt::LeftButton, {}, in_window(viewport, entry.center()));
        break;
    }
    case Input::FileDropped: {
        QWidget* viewport = list()->viewport();
        // The data lives on the stack until the last event has been handled; the events below hold
        // only a pointer to it.
        QMimeData mime;
        mime.setUrls({QUrl::fromLocalFile(path(QStringLiteral("ace.plr")))});
        const QPoint at = viewport->rect().center();
        // Enter, move and drop are sent in the order of a real drag, because a widget decides on
        // the first two whether it takes the data. sendEvent delivers at once, so each is dealt
        // with before the next.
        QDragEnterEvent enter(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &enter);
        QDragMoveEvent move(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &move);
        QDropEvent drop(at, Qt::CopyAction, &mime, Qt::LeftButton, {});
        QCoreApplication::sendEvent(viewport, &drop);
        break;
    }
    }
    // Gives events that were queued and not handled at once the time to act, so that a delayed
    // effect is seen by the check that follows.
    QTest::qWait(50);
}

void TestExportCommand::input_is_refused_while_exporting()
{
    QFETCH(Input, input);
    QFETCH(bool, progress_shown);
    list_worked_example();
    // unchanged() expects row 0 to stay selected, and Remove needs a selected pilot to have any
    // effect.
    list()->select_row(0);
    // At 0 ms the progress dialog comes up as soon as events are handled. An hour is longer than
    // the test, so the other rows run through without it.
    m_window->exporter().set_progress_delay(progress_shown ? 0ms : 1h);
    m_window->show();
    m_window->activateWindow();
    // Key input goes to the active window, so without this wait the Ctrl+N case could pass merely
    // because the keys never arrived.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    m_gate = std::make_unique<PoolGate>();
    trigger("mnufileexport");
    QVERIFY(m_window->exporter().running());
    if (progress_shown)
        QVERIFY(progress_shows());
    else
        QVERIFY(!progress_dialog());

    const QStringList paths = m_window->document().pilot_entries();
    // One check for all kinds of input: Remove, New and a drop change the entries, a click on the
    // list changes the selection, the menu bar opens a popup. The 2 dialogs are the export's own;
    // a third would mean that some command was carried out.
    const auto unchanged = [&] {
        return m_window->document().pilot_entries() == paths && m_window->selected_pilot() == 0 &&
               !QApplication::activePopupWidget() && m_desktop->dialogs.size() == 2;
    };
    give(input);
    // The export must still be running here, otherwise the refusal would not have been tested.
    QVERIFY(m_window->exporter().running());
    QVERIFY(unchanged());

    // Nothing was kept for later either.
    m_gate->open();
    QVERIFY(wait_for_export());
    // Input that was merely put off would be delivered about now, after the window takes input
    // again.
    QTest::qWait(50);
    QVERIFY(unchanged());

    // The same input does act once the export has ended. The tools are not found here, so the
    // Compiler window comes forward to say so; it is put away first, or it would keep the keys.
    QTRY_VERIFY(compiler() && compiler()->isVisible());
    compiler()->close();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // New asks first about the tournament listed here.
    if (input == Input::NewShortcut)
        m_desktop->answer(QMessageBox::Discard);
    // Without this second try the test would also pass if the events were built wrongly and never
    // had any effect.
    give(input);
    QVERIFY(!unchanged());
    // The menu opened by the last click would otherwise stay open into cleanup().
    if (QWidget* popup = QApplication::activePopupWidget())
        popup->close();
}

void TestExportCommand::relative_pilot_paths_count_from_the_start()
{
    // The current folder is the photo script's as the export starts; a later change of it must
    // not move the pilots that are still to be read.
    list_worked_example();
    // Relative names, which for a tournament without a file count from the current folder as it is
    // when the export starts.
    m_window->document().replace_pilots({QStringLiteral("ace.plr"), QStringLiteral("zero.plr")});
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    m_gate = std::make_unique<PoolGate>();
    trigger("mnufileexport");
    QVERIFY(m_window->exporter().running());
    // The job is held at this point and has not read a pilot. The new folder has no ace.plr or
    // zero.plr, so a job that looked the names up only now would fail.
    QDir::setCurrent(make_folder(QStringLiteral("elsewhere")));
    m_gate->open();
    QVERIFY(wait_for_export());
    // Then the tools were looked for, and their absence told in the Compiler window.
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QVERIFY(compiler_done());
    QVERIFY(result(0).contains(u"enemies.exe was not found"));

    const QString expected = make_folder(QStringLiteral("expected"));
    // The same two pilots by absolute paths: equal scripts mean that the relative names led to the
    // right files.
    export_at_once({path(QStringLiteral("ace.plr")), path(QStringLiteral("zero.plr"))}, expected);
    QVERIFY(read_bytes(path(QStringLiteral("cup.trn"))) ==
            read_bytes(expected + QStringLiteral("/cup.trn")));
    QVERIFY(read_bytes(path(QStringLiteral("cup.pic"))) ==
            read_bytes(expected + QStringLiteral("/cup.pic")));
}

void TestExportCommand::closing_the_window_lets_the_export_end_data()
{
    QTest::addColumn<bool>("job_started");
    QTest::newRow("job waiting for a thread") << false;
    QTest::newRow("job reading the pilots") << true;
}

void TestExportCommand::closing_the_window_lets_the_export_end()
{
    QFETCH(bool, job_started);
    // Long enough that the export is still reading when the window closes, however many
    // threads read it.
    make_folder(QStringLiteral("pilots"));
    // Writes 100 files and lists them over and over up to 20000 entries: entry 100 is file 0
    // again, entry 19999 is file 99. That gives a long export without writing 20000 files.
    QStringList paths;
    for (int number = 0; number < 100; ++number) {
        paths.append(path(QStringLiteral("pilots/%1.plr").arg(number)));
        write_bytes(paths.last(), pilot_bytes(number % 2 ? ace_pilot() : full_pilot()));
    }
    for (int number = 100; number < 20000; ++number)
        paths.append(paths.at(number % 100));
    m_window->document().replace_pilots(paths);
    // The job is held only in the row where it should still be waiting for a thread; in the other
    // it runs freely and is caught in the middle below.
    start_export_with_tools(!job_started);
    // The helper's QVERIFYs do not end this function, so a failure in there has to be asked for
    // before the window is used further.
    if (QTest::currentTestFailed())
        return;
    if (job_started) {
        // As far as a test can tell, between the first pilots read and the end.
        QVERIFY(QTest::qWaitFor(
            [this] { return !m_window->exporter().running() || progress_dialog()->value() > 0; }));
    }

    // The new tournament's changes are let go when closing asks.
    m_desktop->answer(QMessageBox::Discard);
    m_window->close();
    // Destroys the window while its export is unfinished. In the held row the gate is still closed
    // at this moment and opens on the next line.
    m_window.reset();
    m_gate.reset();

    // The job ran to its end and wrote both scripts whole, but no tool is started for a window
    // that is gone.
    QVERIFY(m_desktop->launches.isEmpty());
    // The question about unsaved changes is the only message, so the closed window's export
    // reported no error.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("Save changes to the new tournament?"));
    // The whole of both scripts for all 20000 entries is compared, which a job cut off by the
    // closing could not have written.
    QVERIFY(scripts_are_those_of(paths));
}

void TestExportCommand::closing_waits_for_the_export_data()
{
    // `how` is one of "window", "progress dialog" and "keys"; the test takes a text that is
    // neither of the first two as the keys.
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("fails"); // the export meets a pilot file that is gone
    QTest::newRow("the window closed") << "window" << false;
    QTest::newRow("the progress dialog closed") << "progress dialog" << false;
    QTest::newRow("File Exit by its keys in the progress dialog") << "keys" << false;
    QTest::newRow("the window closed, the export fails") << "window" << true;
}

void TestExportCommand::closing_waits_for_the_export()
{
    QFETCH(QString, how);
    QFETCH(bool, fails);
    list_worked_example();
    if (fails)
        m_window->document().replace_pilots(m_window->document().pilot_entries() +
                                            QStringList{path(QStringLiteral("gone.plr"))});
    // The export is held, so it cannot end before the close is asked for.
    start_export_with_tools(true);
    if (QTest::currentTestFailed())
        return;

    // The question about the listed tournament comes first; its changes are let go.
    m_desktop->answer(QMessageBox::Discard);
    if (how == u"window") {
        m_window->close();
    } else if (how == u"progress dialog") {
        progress_dialog()->close();
    } else {
        // The progress dialog is a window of its own and has to be active for Ctrl+Q to reach it.
        // The keys go to its QWindow, so they take the way that typed keys take.
        progress_dialog()->activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(progress_dialog()));
        QTest::keyClick(progress_dialog()->windowHandle(), Qt::Key_Q, Qt::ControlModifier);
    }
    // The window stays while the scripts are written, and says that it will close.
    QTest::qWait(100);
    // close() was called, or its like, and yet the window has to be there: it must not vanish
    // while the scripts are still being written.
    QVERIFY(m_window->isVisible());
    QVERIFY(m_window->exporter().running());
    // The dialog's text gets a second line about the closing. Only its end is compared, because
    // the first line counts the pilots.
    QVERIFY2(progress_dialog()->labelText().endsWith(
                 u"\nThe editor closes once the scripts are written."),
             qPrintable(progress_dialog()->labelText()));

    // Then the program ends by itself.
    m_gate->open();
    // A fallback, so that the test cannot hang: if the window never closes, the event loop ends
    // after 30 seconds with 1 and the comparison with 0 fails.
    QTimer::singleShot(30000, [] { QCoreApplication::exit(1); });
    // Runs the program's main loop as in normal use. It returns 0 when the editor quits by itself
    // once the export is done.
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!m_window->exporter().running());
    QVERIFY(!m_window->isVisible());
    QVERIFY(m_desktop->launches.isEmpty());
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("Save changes to the new tournament?"));
    if (fails) {
        // The user still learns that the scripts were not written.
        QCOMPARE(m_desktop->messages.size(), 2);
        QVERIFY(m_desktop->messages.last().text.contains(u"The tournament was not exported"));
        // The missing gone.plr stops the export before anything is written, and the closing does
        // not change that.
        QVERIFY(!QFile::exists(path(QStringLiteral("cup.trn"))));
        return;
    }
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(scripts_are_those_of(m_window->document().pilot_entries()));
}

void TestExportCommand::compiler_window_shows_the_check_before_the_tools()
{
    // The worked example lists zero.plr twice; Ace's photo face2.pcx is in the photo folder
    // only so, while a native photo tool opens FACE2.PCX, as the photo script writes it.
    list_worked_example();
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    install_tools(photo_folder);
    // Each script's folder has a set of tools, so the native photos.exe beside cup.pic is the one
    // whose view of file names the photo check has to follow.
    install_tools(m_dir->path());
    write_bytes(photo_folder + QStringLiteral("/face2.pcx"), "PCX");
    // The scripts go to two folders. Together with the pilot listed twice and the photo whose name
    // differs in case, that makes the three warnings expected below.
    export_to(path(QStringLiteral("cup.trn")), photo_folder + QStringLiteral("/cup.pic"));
    QVERIFY(compiler_done());
    // The check refuses nothing: both scripts are written and both tools ran.
    QCOMPARE(m_desktop->launches.size(), 2);
    QVERIFY(m_desktop->messages.isEmpty());
    auto* box = compiler()->findChild<QGroupBox*>(QStringLiteral("frawarnings"));
    QVERIFY(box && box->isVisible());
    QCOMPARE(box->title(), QStringLiteral("Before the export: 3 warnings"));
    // One line for each warning, first the one about the folders and then those about pilots in
    // list order. The texts are compared in full, so a change in wording has to be made here as
    // well.
    QCOMPARE(
        compiler()->warnings()->toPlainText().split(u'\n'),
        (QStringList{QStringLiteral("The scripts are in two folders, and the tournament script "
                                    "names the photo script by its name alone (\"ENEMY "
                                    "PICS=cup.pic\"): enemies.exe and the game look for cup.pic "
                                    "beside cup.trn in \"%1\", not in \"%2\". Export both "
                                    "scripts into one folder, or copy cup.pic beside cup.trn.")
                         .arg(QDir::cleanPath(m_dir->path()), photo_folder),
                     QStringLiteral("pilot 2: the same file as pilot 1 is listed again. If the "
                                    "same pilot is not meant to fight twice, remove one of "
                                    "them."),
                     QStringLiteral("pilot 3 (Ace): the photo \"face2.pcx\" is not in the "
                                    "photo script's folder \"%1\" as the photo tool opens it, "
                                    "\"FACE2.PCX\" (there is \"face2.pcx\", and this photo tool "
                                    "tells the cases apart). Put the photo file into that "
                                    "folder under the name the photo tool opens, or give the "
                                    "pilot the name of a photo that is there.")
                         .arg(photo_folder)}));

    // A clean export hides the box again.
    m_window->document().replace_pilots({});
    // No pilots and one folder for both scripts leave none of the three reasons to warn. The
    // second run has to take the first one's warnings away.
    export_to(photo_folder + QStringLiteral("/cup.trn"), photo_folder + QStringLiteral("/cup.pic"));
    QVERIFY(compiler_done());
    QVERIFY(!box->isVisible());
}

void TestExportCommand::compiler_window_shows_a_clean_run()
{
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    install_tools(photo_folder);
    // The tools are beside both scripts, and with an empty list there is nothing to warn about.
    export_to(photo_folder + QStringLiteral("/cup.trn"), photo_folder + QStringLiteral("/cup.pic"));

    CompilerWindow* window = compiler();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Compiler"));
    QVERIFY(window->isVisible());
    // Not modal: the editor stays usable while the tools run.
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(window->parentWidget(), m_window.get());
    QVERIFY(compiler_done());
    QCOMPARE(window->panel_count(), 2);
    const QString tools[] = {enemies_tool, photos_tool};
    const QString scripts[] = {QStringLiteral("cup.trn"), QStringLiteral("cup.pic")};
    for (int tool = 0; tool < 2; ++tool) {
        const CompilerWindow::ToolPanel& panel = window->panel(tool);
        QCOMPARE(panel.box->title(), tools[tool]);
        // The program's path is in quotes because "photo folder" contains a blank; the arguments
        // need none. For the first tool the line reads '.../photo folder/enemies.exe' cup.trn
        // cup.trn.
        QCOMPARE(panel.command_line->text(),
                 QStringLiteral("'%1/%2' %3 %3").arg(photo_folder, tools[tool], scripts[tool]));
        QCOMPARE(panel.folder->text(), photo_folder);
        QCOMPARE(panel.host->text(), QStringLiteral("Runs directly"));
        QCOMPARE(output(tool),
                 QStringLiteral("cwd=%1\narg=%2\narg=%2\ndone").arg(photo_folder, scripts[tool]));
        // Only the start of the line is compared, because the time the tool took follows and
        // differs from run to run.
        QVERIFY2(result(tool).startsWith(tools[tool] +
                                         QStringLiteral(" finished with exit code 0 after ")),
                 qPrintable(result(tool)));
        // Every control says what it holds.
        for (QWidget* control :
             {static_cast<QWidget*>(panel.command_line), static_cast<QWidget*>(panel.folder),
              static_cast<QWidget*>(panel.host), static_cast<QWidget*>(panel.output),
              static_cast<QWidget*>(panel.result)})
            QVERIFY2(control->accessibleName().startsWith(tools[tool] + u' '),
                     qPrintable(control->objectName()));
    }
    auto* stop = window->findChild<QPushButton*>(QStringLiteral("cmdstop"));
    // Stop is enabled only while there is a tool to stop, and both have ended.
    QVERIFY(!stop->isEnabled());
    QVERIFY(!stop->accessibleName().isEmpty());
}

void TestExportCommand::compiler_window_goes_below_the_menus_where_no_side_has_room()
{
    // In the middle of the screen, no side of the main window has room for 640 pixels and
    // the window's height.
    const QRect screen = m_window->screen()->availableGeometry();
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // Moves the window so that its middle is about the middle of the screen. With the same space
    // on each side, neither side is wide enough for the Compiler window.
    m_window->move(screen.center() - m_window->rect().center());
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    install_tools(m_dir->path());
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    CompilerWindow* window = compiler();
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(compiler_done());
    const QMenuBar* bar = m_window->menuBar();
    // The area to keep free, in screen coordinates: from the corner of the window's frame, title
    // bar included, to the lower right corner of the menu bar.
    const QRect menus(m_window->frameGeometry().topLeft(),
                      bar->mapToGlobal(bar->rect().bottomRight()));
    const QRect placed = window->frameGeometry();
    const QString where = QStringLiteral("%1,%2 %3x%4")
                              .arg(placed.x())
                              .arg(placed.y())
                              .arg(placed.width())
                              .arg(placed.height());
    QVERIFY2(!placed.intersects(menus), qPrintable(where));
    // Over the list rather than squeezed beside it.
    QVERIFY2(placed.intersects(m_window->frameGeometry()), qPrintable(where));
    // The width stays close to the 640 pixels wanted: a window stretched over the screen would
    // satisfy the checks on its position as well.
    QVERIFY2(window->width() >= 640 && window->width() <= 700, qPrintable(where));
    QVERIFY2(screen.contains(placed), qPrintable(where));
    QVERIFY(window->minimumWidth() >= 640);
}

void TestExportCommand::compiler_window_begins_each_run_with_its_header()
{
    install_tools(m_dir->path());
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    // Anchored at both ends, so the header must be exactly this text. The time is matched by its
    // form only, since it is that of the export.
    const QRegularExpression header(
        QStringLiteral("^Export of an unsaved tournament at \\d\\d:\\d\\d:\\d\\d$"));
    QVERIFY2(header.match(compiler()->run_header()->text()).hasMatch(),
             qPrintable(compiler()->run_header()->text()));
    QVERIFY(!output(0).isEmpty());
    // The next export, held while it writes: the last run's results are gone already.
    m_gate = std::make_unique<PoolGate>();
    // With no delay the progress dialog is a sign that the second export is under way, while the
    // gate keeps it from finishing.
    m_window->exporter().set_progress_delay(0ms);
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    trigger("mnufileexport");
    QVERIFY(progress_shows());
    // No panel is there while the scripts are being written, so a result from the last run cannot
    // be taken for one of this run.
    QCOMPARE(compiler()->panel_count(), 0);
    QVERIFY(header.match(compiler()->run_header()->text()).hasMatch());
    m_gate->open();
    QVERIFY(wait_for_export());
    QVERIFY(compiler_done());
    QCOMPARE(compiler()->panel_count(), 2);
    // One run's output, not two.
    QCOMPARE(output(0).count(u"done"), 1);
    // Long lines wrap rather than run off the side.
    QCOMPARE(compiler()->panel(0).output->lineWrapMode(), QPlainTextEdit::WidgetWidth);
}

void TestExportCommand::compiler_window_keeps_clear_of_the_menus()
{
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // At the screen's left, with room to its right.
    m_window->move(m_window->screen()->availableGeometry().topLeft());
    // The move may be carried out later by the window manager, so the position is waited for. The
    // room to the right is only certain once the window is really there.
    QTRY_COMPARE(m_window->frameGeometry().topLeft(),
                 m_window->screen()->availableGeometry().topLeft());
    install_tools(m_dir->path());
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    CompilerWindow* window = compiler();
    QVERIFY(window && window->isVisible());
    QVERIFY(QTest::qWaitForWindowExposed(window));
    QVERIFY(compiler_done());

    // Beside the main window: its menus stay usable at once.
    const QMenuBar* bar = m_window->menuBar();
    const QRect menus(m_window->frameGeometry().topLeft(),
                      bar->mapToGlobal(bar->rect().bottomRight()));
    const QRect placed = window->frameGeometry();
    // Where a side has room the window must not touch the main window at all, which is more than
    // keeping clear of the menus.
    QVERIFY2(!placed.intersects(m_window->frameGeometry()), qPrintable(QStringLiteral("%1,%2 %3x%4")
                                                                           .arg(placed.x())
                                                                           .arg(placed.y())
                                                                           .arg(placed.width())
                                                                           .arg(placed.height())));
    QVERIFY(!placed.intersects(menus));
    QVERIFY(m_window->screen()->availableGeometry().contains(placed));
    // A window with its title, to screen readers.
    QAccessibleInterface* accessible = QAccessible::queryAccessibleInterface(window);
    QVERIFY(accessible);
    QCOMPARE(accessible->role(), QAccessible::Dialog);
    QCOMPARE(accessible->text(QAccessible::Name), QStringLiteral("Compiler"));

    // Where the user puts it, it stays, from one export to the next.
    window->setGeometry(QRect(QPoint(20, 30), window->minimumSizeHint() + QSize(40, 30)));
    QTRY_COMPARE(window->geometry().topLeft(), QPoint(20, 30));
    // Reads back the geometry the window really got and compares with that from here on, as the
    // window system may have the last word on the size.
    const QRect moved = window->geometry();
    window->findChild<QPushButton*>(QStringLiteral("cmdclose"))->click();
    QVERIFY(!window->isVisible());
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    // The window closed by its button was hidden and not destroyed: the next export shows the same
    // object again.
    QCOMPARE(compiler(), window);
    QVERIFY(window->isVisible());
    QCOMPARE(window->geometry(), moved);
    // And across runs, through what the settings keep.
    MemorySettings settings;
    // Exports from a given main window and returns its Compiler window once that is visible and
    // its tools have ended, or null after the wait is over. It calls the exporter directly,
    // because trigger() works on m_window.
    const auto export_in = [this](MainWindow& main) {
        main.show();
        m_desktop->choose(path(QStringLiteral("cup.trn")));
        m_desktop->choose(path(QStringLiteral("cup.pic")));
        main.exporter().export_with_dialogs();
        CompilerWindow* shown = nullptr;
        const bool done = QTest::qWaitFor([&] {
            shown = main.findChild<CompilerWindow*>();
            return shown && shown->isVisible() && !shown->is_running();
        });
        return done ? shown : nullptr;
    };
    {
        // The first window and the next share nothing but `settings`, like two runs of the
        // program. The block ends the first one before the next is built, so the position has to
        // come through the settings.
        MainWindow first(*m_desktop, settings);
        CompilerWindow* shown = export_in(first);
        QVERIFY(shown);
        shown->setGeometry(moved);
        QTRY_COMPARE(shown->geometry(), moved);
    }
    MainWindow next(*m_desktop, settings);
    CompilerWindow* shown = export_in(next);
    QVERIFY(shown);
    QCOMPARE(shown->geometry(), moved);
}

void TestExportCommand::failing_tool_is_marked_and_brought_forward()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_tools(tools);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    // The user puts the window away after a clean run; the next failure brings it back.
    compiler()->findChild<QPushButton*>(QStringLiteral("cmdclose"))->click();
    QVERIFY(!compiler()->isVisible());
    // Only photos.exe fails from now on. The two panels are judged separately: enemies.exe keeps
    // its plain title and result although the run as a whole has a failure.
    make_stand_in_exit(tools + QStringLiteral("/photos.exe"), 3);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    QVERIFY(compiler()->isVisible());
    QVERIFY2(result(0).startsWith(u"enemies.exe finished with exit code 0"), qPrintable(result(0)));
    QCOMPARE(compiler()->panel(0).box->title(), enemies_tool);
    QVERIFY2(result(1).startsWith(u"Failed: photos.exe finished with exit code 3 after "),
             qPrintable(result(1)));
    // The failure is marked in words in the box's title and in the result's text, not by the bold
    // type alone.
    QCOMPARE(compiler()->panel(1).box->title(), QStringLiteral("photos.exe (failed)"));
    QVERIFY(compiler()->panel(1).result->font().bold());
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestExportCommand::stop_ends_the_running_tools()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_tools(tools);
    // Sleeping for 60 seconds, the tools are certain to be running when Stop is clicked.
    for (const char* tool : {"/enemies.exe", "/photos.exe"})
        make_stand_in_sleep(tools + QString::fromLatin1(tool), 60);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler()->is_running());
    auto* stop = compiler()->findChild<QPushButton*>(QStringLiteral("cmdstop"));
    QVERIFY(stop->isEnabled());
    // The editor takes input meanwhile.
    QVERIFY(m_window->isEnabled());
    // What the result line says as long as there is no result.
    QCOMPARE(result(0), QStringLiteral("running..."));
    stop->click();
    QVERIFY(compiler_done());
    for (int tool = 0; tool < 2; ++tool)
        QVERIFY2(result(tool).contains(u" was stopped after "), qPrintable(result(tool)));
    QVERIFY(!stop->isEnabled());
    QVERIFY(!QFile::exists(tools + QStringLiteral("/enemies.exe.log")));
}

void TestExportCommand::output_without_final_line_break_is_shown()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    for (const char* tool : {"/enemies.exe", "/photos.exe"}) {
        const QString program = tools + QString::fromLatin1(tool);
        // The shell's printf turns \n into a line break, and none follows "Done.". Text shown line
        // by line has to be completed with such a rest when the program ends.
        write_bytes(program, "#!/bin/sh\nprintf 'working\\nDone.'\n");
        // A file just written is not executable, so the script could not be started without this.
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    }
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    for (int tool = 0; tool < 2; ++tool) {
        QCOMPARE(output(tool), QStringLiteral("working\nDone."));
        QVERIFY2(result(tool).contains(u" finished with exit code 0 after "),
                 qPrintable(result(tool)));
    }
}

void TestExportCommand::window_answers_a_tool_that_writes_without_end()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    const QString endless = tools + QStringLiteral("/enemies.exe");
    // The program is put into the script with the place where it was found, because PATH holds
    // only the tools folder by now and the shell would not find a bare "yes".
    const std::optional<QString> yes = installed_program(QStringLiteral("yes"));
    if (!yes)
        QSKIP("no yes program here");
    // exec replaces the shell by the endless program, so that Stop ends the writer itself and not
    // just a shell that started it.
    write_bytes(endless, QStringLiteral("#!/bin/sh\nexec %1 spam\n").arg(*yes).toLocal8Bit());
    QVERIFY(QFile::setPermissions(endless, QFile::ReadOwner | QFile::ExeOwner));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler()->is_running());
    // The window keeps answering while the output pours in: what is queued gets done.
    for (int round = 0; round < 5; ++round) {
        bool answered = false;
        // A timer of 0 ms fires as soon as the event loop gets to it. If the output took up the
        // thread entirely, `answered` would stay false until the 5 seconds are over.
        QTimer::singleShot(0, compiler(), [&answered] { answered = true; });
        QTRY_VERIFY_WITH_TIMEOUT(answered, 5000);
        QTest::qWait(200);
    }
    QTRY_VERIFY_WITH_TIMEOUT(output(0).startsWith(u"spam\nspam\n"), 10000);
    // The box keeps a limited number of lines; without a limit the memory in use would grow as
    // long as the tool writes.
    QVERIFY(compiler()->panel(0).output->document()->blockCount() <= 10000);
    auto* stop = compiler()->findChild<QPushButton*>(QStringLiteral("cmdstop"));
    QVERIFY(stop->isEnabled());
    stop->click();
    QVERIFY(compiler_done());
    QVERIFY2(result(0).startsWith(u"enemies.exe was stopped after "), qPrintable(result(0)));
    // The other tool ran to its normal end beside the endless one: Stop changes nothing about a
    // tool that is done.
    QVERIFY2(result(1).startsWith(u"photos.exe finished with exit code 0"), qPrintable(result(1)));
}

void TestExportCommand::dos_tools_run_through_dosbox()
{
    if (const std::optional<QString> missing = dos_tools_missing())
        QSKIP(qPrintable(*missing));
    // DOSBox is named by its place, because PATH was set to the empty folder in init() and a
    // search there would not find it.
    qputenv("VRK_DOSBOX", installed_program(QStringLiteral("dosbox"))->toLocal8Bit());
    list_worked_example();
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    const QString scripts = make_folder(QStringLiteral("scripts"));
    // Small DOS programs made for the test: each writes its command tail and current folder, and
    // ends with the given exit code, 0 for the first and 3 for the second.
    QVERIFY(
        make_dos_tool(scripts + QStringLiteral("/ENEMIES.EXE"), 0, QStringLiteral("ENEMIES.LOG"))
            .ok());
    QVERIFY(
        make_dos_tool(photo_folder + QStringLiteral("/PHOTOS.EXE"), 3, QStringLiteral("PHOTOS.LOG"))
            .ok());
    export_to(scripts + QStringLiteral("/cup"), photo_folder + QStringLiteral("/faces.pic"));
    QVERIFY(compiler_done());
    QCOMPARE(output(0), QStringLiteral("tail= CUP.TRN CUP.TRN\nfolder=C:\\"));
    QCOMPARE(output(1), QStringLiteral("tail= FACES.PIC FACES.PIC\nfolder=C:\\"));
    QCOMPARE(compiler()->panel(0).command_line->text(), scripts + "/ENEMIES.EXE CUP.TRN CUP.TRN");
    // The host in words; its command in the tooltip and under "Details".
    QCOMPARE(compiler()->panel(0).host->text(), QStringLiteral("Runs in DOSBox (no window)"));
    QVERIFY2(compiler()->panel(0).host->toolTip().startsWith(u"DOSBox: "),
             qPrintable(compiler()->panel(0).host->toolTip()));
    QVERIFY(
        compiler()->panel(0).details->toPlainText().contains(compiler()->panel(0).host->toolTip()));
    QVERIFY2(result(0).startsWith(u"enemies.exe finished with exit code 0 after "),
             qPrintable(result(0)));
    QVERIFY2(result(1).startsWith(u"Failed: photos.exe finished with exit code 3 after "),
             qPrintable(result(1)));
    QVERIFY(compiler()->isVisible());
    // The log is what the program itself wrote, with DOS line ends. The same text appears in the
    // output box with plain line breaks and without the last one.
    QCOMPARE(read_bytes(scripts + QStringLiteral("/ENEMIES.LOG")),
             QByteArray("tail= CUP.TRN CUP.TRN\r\nfolder=C:\\\r\n"));
}

void TestExportCommand::dos_tool_needs_dos_names_data()
{
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
    QTest::newRow("Cancel") << int(QMessageBox::Cancel);
}

void TestExportCommand::dos_tool_needs_dos_names()
{
    QFETCH(int, answer);
    // Any program will do as DOSBox: it is only recorded.
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/dosbox"));
    // Only enemies.exe is a DOS program here; photos.exe is native. One DOS tool is enough for the
    // question, and the No case shows that the two tools are treated separately.
    write_bytes(tools + QStringLiteral("/enemies.exe"), small_dos_program());
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    // This is the very name that "My Cup.trn" is turned into: the blank goes and the letters
    // become capitals. The question has to say that this file would be lost.
    write_bytes(path(QStringLiteral("MYCUP.TRN")), "an older script");
    m_desktop->answer(QMessageBox::StandardButton(answer));
    export_to(path(QStringLiteral("My Cup.trn")), path(QStringLiteral("cup.pic")));

    // Asked once, before anything was written, saying what would be replaced.
    QCOMPARE(m_desktop->messages.size(), 1);
    const ScriptedDesktop::MessageCall& question = m_desktop->messages.first();
    QVERIFY2(question.text.startsWith(QStringLiteral(
                 "DOS tools see only 8.3 names. Export as MYCUP.TRN and cup.pic instead?")),
             qPrintable(question.text));
    QVERIFY2(question.text.contains(u"MYCUP.TRN exists already and would be replaced"),
             qPrintable(question.text));
    QCOMPARE(question.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
    // Cancel ends the export before it begins: no script is written, the older file keeps its
    // bytes and the Compiler window is never made.
    if (answer == QMessageBox::Cancel) {
        QVERIFY(!compiler());
        QVERIFY(!QFile::exists(path(QStringLiteral("My Cup.trn"))));
        QVERIFY(!QFile::exists(path(QStringLiteral("cup.pic"))));
        QCOMPARE(read_bytes(path(QStringLiteral("MYCUP.TRN"))), QByteArray("an older script"));
        return;
    }
    QVERIFY(compiler_done());
    QVERIFY(QFile::exists(path(QStringLiteral("cup.pic"))));
    if (answer == QMessageBox::Yes) {
        QVERIFY(!QFile::exists(path(QStringLiteral("My Cup.trn"))));
        QVERIFY(read_bytes(path(QStringLiteral("MYCUP.TRN"))).startsWith("TOURNAMENT PIC="));
        // Both tools start, the DOS one through DOSBox, with the 8.3 name.
        QCOMPARE(m_desktop->launches.size(), 2);
        // The name is the one from the answer, not the one from the dialog; otherwise the DOS tool
        // would look for a file it cannot open.
        QVERIFY2(compiler()->panel(0).command_line->text().contains(u"MYCUP.TRN MYCUP.TRN"),
                 qPrintable(compiler()->panel(0).command_line->text()));
        return;
    }
    // Only the native tool started; the DOS one says why in a line, not the whole explanation.
    QCOMPARE(m_desktop->launches.size(), 1);
    // photos.exe runs although enemies.exe could not: No keeps the long name, which matters only
    // to the DOS tool.
    QCOMPARE(m_desktop->launches.first().program, tools + QStringLiteral("/photos.exe"));
    QVERIFY2(result(0).startsWith(u"Failed: enemies.exe did not run: "), qPrintable(result(0)));
    QVERIFY2(output(0).contains(u"is a DOS program and was not started"), qPrintable(output(0)));
    QVERIFY2(!output(0).contains(u"8.3"), qPrintable(output(0)));
    QVERIFY(!read_bytes(path(QStringLiteral("My Cup.trn"))).isEmpty());
    // The older file is untouched, as the script went to "My Cup.trn".
    QCOMPARE(read_bytes(path(QStringLiteral("MYCUP.TRN"))), QByteArray("an older script"));
}

void TestExportCommand::progress_waits_from_the_answer_to_the_question()
{
    // The progress delay counts from the command; a question about the names restarts it, so
    // that an export does not flash its dialog at once after a long look at the question.
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/dosbox"));
    write_bytes(tools + QStringLiteral("/enemies.exe"), small_dos_program());
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    m_window->exporter().set_progress_delay(500ms);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    m_desktop->answer(QMessageBox::Yes);
    // The question stays open for 1000 ms, twice the progress delay. A delay counted from the
    // command would be long over when the answer comes.
    m_desktop->while_asking([] { QTest::qWait(1000); });
    m_desktop->choose(path(QStringLiteral("My Cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    // Holds the export so that it is still running when the restarted delay is over; a finished
    // export would never show its dialog.
    m_gate = std::make_unique<PoolGate>();
    trigger("mnufileexport");
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(m_window->exporter().running());
    // A timer that was already due would fire here and show the dialog. None may appear yet, since
    // most of the 500 ms since the answer are still to come.
    QCoreApplication::processEvents();
    QVERIFY(!progress_dialog());
    QVERIFY(progress_shows());
    m_gate->open();
    QVERIFY(wait_for_export());
    QVERIFY(compiler_done());
}

void TestExportCommand::device_names_are_questioned_data()
{
    QTest::addColumn<QString>("kind"); // of both tools
    QTest::addColumn<int>("answer");
    QTest::newRow("DOS tools, Yes") << "dos" << int(QMessageBox::Yes);
    QTest::newRow("Windows tools, No") << "windows" << int(QMessageBox::No);
}

void TestExportCommand::device_names_are_questioned()
{
    QFETCH(QString, kind);
    QFETCH(int, answer);
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    // Only recorded: any program will do as DOSBox or wine.
    install_stand_in(tools + QStringLiteral("/dosbox"));
    install_stand_in(tools + QStringLiteral("/wine"));
    // A 32-bit Windows program's headers: "MZ", then "PE" where offset 0x3C says.
    QByteArray windows(0x40, '\0');
    windows[0] = 'M';
    windows[1] = 'Z';
    windows[2] = char(0x5C);
    windows[4] = 1;
    windows[8] = 4;
    windows[0x18] = 0x40;
    windows[0x3C] = 0x40;
    // The length 6 has to be given because the text contains zero bytes, where a constructor
    // without a length would stop. The last two bytes are the machine type 0x014C, 32-bit x86, low
    // byte first; 18 zero bytes fill the header up to its full 20.
    windows += QByteArray("PE\0\0\x4c\x01", 6) + QByteArray(18, '\0');
    for (const char* tool : {"/enemies.exe", "/photos.exe"})
        write_bytes(tools + QString::fromLatin1(tool),
                    kind == u"dos" ? small_dos_program() : windows);
    // The answer is queued before the export starts, as the question comes up inside trigger().
    m_desktop->answer(QMessageBox::StandardButton(answer));
    export_to(path(QStringLiteral("NUL.TRN")), path(QStringLiteral("nul.pic")));

    // Asked before anything was written, saying why, offering other names.
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString& text = m_desktop->messages.first().text;
    // An underscore after the base name makes it a different name: NUL.TRN becomes NUL_.TRN. The
    // lower-case nul.pic is treated alike, as device names do not depend on case.
    QVERIFY2(text.contains(u"Export as NUL_.TRN and NUL_.PIC instead?"), qPrintable(text));
    QVERIFY2(text.contains(u"\"NUL.TRN\" is named like the device NUL (the empty device)"),
             qPrintable(text));
    QVERIFY(compiler_done());
    if (answer == QMessageBox::Yes) {
        QVERIFY(read_bytes(path(QStringLiteral("NUL_.TRN"))).startsWith("TOURNAMENT PIC="));
        QVERIFY(!QFile::exists(path(QStringLiteral("NUL.TRN"))));
        QCOMPARE(m_desktop->launches.size(), 2);
        return;
    }
    // The names kept: nothing started, nothing told a success.
    QVERIFY(read_bytes(path(QStringLiteral("NUL.TRN"))).startsWith("TOURNAMENT PIC="));
    // With the names kept, the scripts are written but neither tool may start, because a program
    // that opens NUL.TRN would reach the device and not the file.
    QVERIFY(m_desktop->launches.isEmpty());
    for (int tool = 0; tool < 2; ++tool) {
        QVERIFY2(result(tool).startsWith(u"Failed: "), qPrintable(result(tool)));
        QVERIFY2(output(tool).contains(u"is a Windows program and was not started"),
                 qPrintable(output(tool)));
    }
}

void TestExportCommand::missing_dosbox_is_told()
{
    const QString missing = path(QStringLiteral("nowhere/dosbox"));
    // VRK_DOSBOX names a file that does not exist. The message has to name this variable and path,
    // so that a wrong setting can be told from a DOSBox that is not installed.
    qputenv("VRK_DOSBOX", missing.toLocal8Bit());
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    // Both tools are found, so the only thing missing is the program to run them with.
    write_bytes(tools + QStringLiteral("/ENEMIES.EXE"), small_dos_program());
    write_bytes(tools + QStringLiteral("/PHOTOS.EXE"), small_dos_program());
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    QVERIFY(m_desktop->launches.isEmpty());
    for (int tool = 0; tool < 2; ++tool) {
        // Said first, in the result line too.
        const QString text = result(tool) + output(tool);
        QVERIFY2(result(tool).contains(u"apt install dosbox"), qPrintable(result(tool)));
        for (const QString& part :
             {QStringLiteral("is a DOS program, which runs through DOSBox"),
              QStringLiteral("\"%1\" (named by VRK_DOSBOX) was not found").arg(missing),
              QStringLiteral("apt install dosbox")})
            QVERIFY2(text.contains(part), qPrintable(text));
    }
}

void TestExportCommand::closing_never_starts_the_tools_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    QTest::addColumn<bool>("export_first"); // the export ends while the question is open
    QTest::newRow("Save, then the export ends") << QMessageBox::Save << false;
    QTest::newRow("Discard, then the export ends") << QMessageBox::Discard << false;
    QTest::newRow("the export ends, then Save") << QMessageBox::Save << true;
    QTest::newRow("the export ends, then Discard") << QMessageBox::Discard << true;
}

// The tournament is changed, so closing asks first; whenever the export ends, no tool starts.
void TestExportCommand::closing_never_starts_the_tools()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, export_first);
    list_worked_example();
    start_export_with_tools(true);
    if (QTest::currentTestFailed())
        return;
    // Only Save needs a file name, since the tournament has none yet; for Discard this answer
    // would be left over in the queue.
    if (answer == QMessageBox::Save)
        m_desktop->choose(path(QStringLiteral("cup.tor")));
    m_desktop->answer(answer);
    // Runs while the question is on the screen: the gate opens, and the export ends inside the
    // call to close(). At that moment it is still undecided whether the window closes, and the
    // tools must not start even so.
    if (export_first)
        m_desktop->while_asking([this] {
            m_gate->open();
            QVERIFY(wait_for_export());
        });
    m_window->close();
    if (!export_first) {
        // In the other order the question is answered first. close() returns with the export still
        // held, and the window has to wait for it.
        QVERIFY(m_window->exporter().running());
        m_gate->open();
        QVERIFY(wait_for_export());
    }
    QTRY_VERIFY(!m_window->isVisible());
    // Time for a tool to have started, had one been told to.
    QTest::qWait(300);
    QVERIFY(m_desktop->launches.isEmpty());
    QVERIFY(!compiler());
    QVERIFY(!QFile::exists(path(QStringLiteral("enemies.exe.log"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("photos.exe.log"))));
    // The scripts themselves are still complete: closing keeps the tools from starting, not the
    // export from writing.
    QVERIFY(scripts_are_those_of(m_window->document().pilot_entries()));
    if (answer == QMessageBox::Save) {
        const Result<TournamentProject> saved = read_tournament_project(path("cup.tor"));
        QVERIFY(saved);
        // Saving while an export runs has to store the same pilots that are listed in the window.
        QCOMPARE(saved.value().pilot_paths, m_window->document().pilot_entries());
    }
    // The quit the close asked for, so that it does not reach the next case.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QApplication::exec();
}

void TestExportCommand::photo_dialog_follows_the_first_data()
{
    QTest::addColumn<QString>("tournament_script"); // chosen in the first dialog
    QTest::addColumn<QString>("offered");           // what the photo dialog then offers
    // After an export to t1/cup.trn and t1/photos.pic, choosing t1/cup.trn again brings back
    // photos.pic. For another folder or name the offer follows the new choice: t2/cup.trn gives
    // t2/cup.pic, t1/grand.trn gives t1/grand.pic.
    QTest::newRow("same name and folder") << "t1/cup.trn"
                                          << "t1/photos.pic";
    QTest::newRow("other folder") << "t2/cup.trn"
                                  << "t2/cup.pic";
    QTest::newRow("other name") << "t1/grand.trn"
                                << "t1/grand.pic";
}

void TestExportCommand::photo_dialog_follows_the_first()
{
    QFETCH(QString, tournament_script);
    QFETCH(QString, offered);
    list_worked_example();
    make_folder(QStringLiteral("t1"));
    make_folder(QStringLiteral("t2"));
    m_window->show();
    export_to(path(QStringLiteral("t1/cup.trn")), path(QStringLiteral("t1/photos.pic")));
    // Drops the first export's two dialogs from the record, so that the indexes below count from
    // the second export.
    m_desktop->dialogs.clear();

    m_desktop->choose(path(tournament_script));
    // Cancels the photo dialog: the name it offers has been recorded by then, and no second export
    // is needed.
    m_desktop->cancel();
    trigger("mnufileexport");
    QCOMPARE(m_desktop->dialogs.size(), 2);
    // The first dialog offers the script last exported, whatever is then chosen in it.
    QCOMPARE(m_desktop->dialogs.at(0).file_name, path(QStringLiteral("t1/cup.trn")));
    QCOMPARE(m_desktop->dialogs.at(1).file_name, path(offered));
}

void TestExportCommand::export_dialogs_replace_without_asking()
{
    list_worked_example();
    m_window->show();
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QCOMPARE(m_desktop->dialogs.size(), 2);
    // Neither dialog is to ask whether a file may be replaced, so exporting to the same names
    // again takes no extra answers.
    for (const auto& dialog : m_desktop->dialogs)
        QVERIFY(!dialog.confirm_overwrite);
}

// The dialogs move the current folder; relative entries still count from the project's.
void TestExportCommand::relative_entries_export_after_the_dialogs_moved()
{
    make_folder(QStringLiteral("t1/pilots"));
    write_bytes(path(QStringLiteral("t1/pilots/zero.plr")), pilot_bytes(PilotRecord{}));
    write_bytes(path(QStringLiteral("t1/pilots/ace.plr")), pilot_bytes(ace_pilot()));
    // Entries relative to the project's folder t1, with one of them listed twice. They must be
    // kept in this form in the list, during the export and in the saved file.
    const QStringList entries{QStringLiteral("pilots/zero.plr"), QStringLiteral("pilots/zero.plr"),
                              QStringLiteral("pilots/ace.plr")};
    QVERIFY(write_tournament_project(path(QStringLiteral("t1/cup.tor")),
                                     {TournamentProperties{}, entries}));
    QVERIFY(m_window->open_project_file(path(QStringLiteral("t1/cup.tor")), false));
    QCOMPARE(m_window->document().pilot_entries(), entries);
    make_folder(QStringLiteral("t2"));
    make_folder(QStringLiteral("t3"));
    m_window->show();
    // The scripts go to t2 and t3, so the dialogs leave the current folder away from t1. Neither
    // t2 nor t3 has a pilots folder, so entries counted from there would not be found.
    export_to(path(QStringLiteral("t2/cup.trn")), path(QStringLiteral("t3/cup.pic")));
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    // The reference uses absolute paths, which do not depend on the current folder.
    const Result<ExportScripts> expected = build_export_scripts(
        {TournamentProperties{},
         {path("t1/pilots/zero.plr"), path("t1/pilots/zero.plr"), path("t1/pilots/ace.plr")}},
        QStringLiteral("cup.pic"));
    QVERIFY(expected);
    QVERIFY(read_bytes(path(QStringLiteral("t2/cup.trn"))) == expected.value().tournament_script);
    QVERIFY(read_bytes(path(QStringLiteral("t3/cup.pic"))) == expected.value().photo_script);
    // Saved back as loaded: still relative, and no "*" for that.
    QVERIFY(!m_window->document().is_changed());
    // The project has a file already, so this saves to t1/cup.tor without a dialog and no name is
    // queued for one.
    QVERIFY(m_window->save_project());
    QCOMPARE(read_tournament_project(path(QStringLiteral("t1/cup.tor"))).value().pilot_paths,
             entries);
}

void TestExportCommand::export_again_repeats_the_last_export()
{
    list_worked_example();
    const QString folder = make_folder(QStringLiteral("scripts"));
    install_tools(folder);
    const QString tournament = folder + QStringLiteral("/cup.trn");
    const QString photo = folder + QStringLiteral("/example.pic");
    auto* again = m_window->findChild<QAction*>(QStringLiteral("mnufileexportagain"));
    // Greyed, and does nothing, until an export has named the scripts.
    QVERIFY(!again->isEnabled());
    // The action is disabled, so trigger() must have no effect: no export runs and no dialog is
    // opened.
    trigger("mnufileexportagain");
    QVERIFY(!m_window->exporter().running());
    QVERIFY(m_desktop->dialogs.isEmpty());

    export_to(tournament, photo);
    QVERIFY(compiler_done());
    QVERIFY(again->isEnabled());
    QCOMPARE(read_bytes(tournament), read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    QCOMPARE(read_bytes(photo), read_bytes(golden_path(QStringLiteral("worked_example.pic"))));
    // With the first export's files gone, the bytes read later can only have been written by the
    // repeated export.
    QFile::remove(tournament);
    QFile::remove(photo);

    // By its keys, as a user repeats it.
    m_window->show();
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // Ctrl+Shift+E, sent to the active window so that the shortcut itself is tested along with the
    // command.
    QTest::keyClick(m_window.get(), Qt::Key_E, Qt::ControlModifier | Qt::ShiftModifier);
    QVERIFY(wait_for_export());
    QVERIFY(compiler_done());
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    // Still the two dialogs of the first export: repeating it asks for no names.
    QCOMPARE(m_desktop->dialogs.size(), 2);
    QCOMPARE(read_bytes(tournament), read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    QCOMPARE(read_bytes(photo), read_bytes(golden_path(QStringLiteral("worked_example.pic"))));
    // The tools start again, exactly as after the dialogs.
    QCOMPARE(m_desktop->launches.size(), 4);
    // Launches 3 and 4 must equal launches 1 and 2 in program, arguments and folder.
    QCOMPARE(m_desktop->launches.mid(2), m_desktop->launches.mid(0, 2));

    // The dialogs offer the names last used.
    m_desktop->cancel();
    trigger("mnufileexport");
    QCOMPARE(m_desktop->dialogs.last().file_name, tournament);
    QCOMPARE(m_desktop->dialogs.last().title, QStringLiteral("Pick name for Tournament"));
}

void TestExportCommand::export_again_runs_the_same_checks()
{
    list_worked_example();
    install_tools(path(QString()));
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    const QByteArray written = read_bytes(path(QStringLiteral("cup.trn")));
    // A pilot moved away since: Export again says what the dialog export says, and writes and
    // starts nothing.
    QFile::rename(path(QStringLiteral("ace.plr")), path(QStringLiteral("moved.plr")));
    // The dialog export fails on the missing ace.plr and leaves its message as the pattern for the
    // comparison. Export again then has to fail with the same text and title.
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QCOMPARE(m_desktop->messages.size(), 1);
    trigger("mnufileexportagain");
    QVERIFY(wait_for_export());
    QCOMPARE(m_desktop->messages.size(), 2);
    QCOMPARE(m_desktop->messages.at(1).text, m_desktop->messages.at(0).text);
    QCOMPARE(m_desktop->messages.at(1).title, m_desktop->messages.at(0).title);
    QVERIFY2(m_desktop->messages.at(1).text.contains(path(QStringLiteral("ace.plr"))),
             qPrintable(m_desktop->messages.at(1).text));
    // The two launches are those of the first, successful export; the two failed ones added none.
    QCOMPARE(m_desktop->launches.size(), 2);
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))), written);
}

void TestExportCommand::script_names_go_with_the_project()
{
    list_worked_example();
    install_tools(path(QString()));
    auto* again = m_window->findChild<QAction*>(QStringLiteral("mnufileexportagain"));
    export_to(path(QStringLiteral("new.trn")), path(QStringLiteral("new.pic")));
    QVERIFY(compiler_done());

    // The names of a tournament without a file go with it to the file of its first Save, and
    // on to the one of a Save As; the file itself holds none of them.
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    trigger("mnufilesafe");
    // The script names are remembered outside the project file, so the saved file must not contain
    // them.
    QVERIFY(!read_bytes(path(QStringLiteral("cup.tor"))).contains("new.trn"));
    m_desktop->choose(path(QStringLiteral("copy.tor")));
    trigger("mnufilesaveas");
    trigger("mnufilenew");
    // A new tournament has no script names yet, so there is nothing to repeat until it has been
    // exported once.
    QVERIFY(!again->isEnabled());

    for (const char* project : {"cup.tor", "copy.tor"}) {
        // Queued for the export dialog further down: the loop only looks at the name on offer and
        // exports nothing.
        m_desktop->cancel();
        m_window->open_project_file(path(QString::fromLatin1(project)), false);
        QVERIFY2(again->isEnabled(), project);
        trigger("mnufileexport");
        // Both files offer new.trn: the names were taken along to cup.tor at the first Save and on
        // to copy.tor at the Save As.
        QCOMPARE(m_desktop->dialogs.last().file_name, path(QStringLiteral("new.trn")));
    }

    // Another project has names of its own.
    export_to(path(QStringLiteral("copy.trn")), path(QStringLiteral("copy.pic")));
    m_desktop->cancel();
    m_window->open_project_file(path(QStringLiteral("cup.tor")), false);
    trigger("mnufileexport");
    QCOMPARE(m_desktop->dialogs.last().file_name, path(QStringLiteral("new.trn")));
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
}

// Supplies main() with a QApplication, which the windows need, and runs the test slots in the
// order of their declaration. The .moc include below is needed because the Q_OBJECT class is
// declared in a source file and not in a header.
QTEST_MAIN(TestExportCommand)
#include "test_export_command.moc"
