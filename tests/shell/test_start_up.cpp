// The command line and the start: files named on it open in the main window.
#include "files/pilot_record.h"
#include "files/recovery_copy.h"
#include "files/tournament_project_file.h"
#include "shell/start_up.h"
#include "support/export_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using vrk::testing::ScriptedDesktop;

namespace {

// What a finished child process left behind. An exit code of -1 stands for a timeout or a crash;
// it cannot be mistaken for a Unix exit code, which lies between 0 and 255.
struct Run {
    int exit_code = -1;
    QString output;
    QString errors;
};

// The real program with no window system at all: no display and no platform chosen.
Run run_without_display(const QStringList& arguments)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Removes all three, as one left over from the tester's session would be enough for Qt to find
    // a display or a platform. The rest of the environment stays as it is.
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    program.setProcessEnvironment(environment);
    program.start(vrk::testing::test_program(QStringLiteral("vrk-editor")), arguments);
    Run run;
    // On a timeout the child is killed and then waited for, so that it is really gone before the
    // QProcess is destroyed. The reason goes into errors, where the tests print it when they fail.
    if (!program.waitForFinished(20000)) {
        program.kill();
        program.waitForFinished();
        run.errors = QStringLiteral("the program did not end");
        return run;
    }
    // QProcess may hold a number after a crash too, so the code is taken over just for a normal
    // end.
    run.exit_code = program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1;
    run.output = QString::fromLocal8Bit(program.readAllStandardOutput());
    run.errors = QString::fromLocal8Bit(program.readAllStandardError());
    return run;
}

// The sample project that the tests write, load and compare with. Its pilot paths are absolute and
// no test creates those files, so they stand for themselves: whatever is loaded from the project
// must show exactly these two entries.
TournamentProject cup()
{
    TournamentProperties properties;
    properties.tournament_pic = QStringLiteral("face.pcx");
    properties.registration_fee = QStringLiteral("100");
    properties.tournament_name = QStringLiteral("Spring Cup");
    properties.description = QStringLiteral("Two\r\nlines");
    return {properties, {QStringLiteral("/pilots/one.plr"), QStringLiteral("/pilots/two.plr")}};
}

} // namespace

// Works in three layers: read_command_line() called as a function, the real program run without a
// display, and a StartUp object driven in this process with a ScriptedDesktop that records
// messages and gives prepared answers. The files in m_dir are written once and shared by the
// tests, so a test must not change them.
class TestStartUp : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void read_command_line_data();
    void read_command_line();
    void answers_without_display_data();
    void answers_without_display();
    void qt_options_reach_qt();
    void project_is_open_after_the_splash();
    void files_open_after_a_click_data();
    void files_open_after_a_click();
    void a_recovered_project_is_not_opened_over_its_work();

private:
    // Full path of a file in the shared folder. The program turns relative names into such paths,
    // so expected values are built with it.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Owns the folder and deletes it together with the test object, after cleanupTestCase() has
    // run.
    QTemporaryDir m_dir;
    // The current folder belongs to the whole process; this keeps the one to go back to.
    QString m_folder_before;
};

// Runs once, before the first test, and writes the files that the tables name: two good projects,
// two good pilots, a project cut short and a text posing as a pilot.
void TestStartUp::initTestCase()
{
    QVERIFY(m_dir.isValid());
    set_application_names();
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), cup()));
    // Differs from cup.tor in its pilots alone, so a test tells which project was loaded by the
    // pilot entries and not by the tournament's name.
    TournamentProject other = cup();
    other.pilot_paths = {QStringLiteral("/pilots/other.plr")};
    QVERIFY(write_tournament_project(path(QStringLiteral("other.tor")), other));
    QVERIFY(write_pilot_file(path(QStringLiteral("a.plr")), vrk::testing::plain_pilot()));
    QVERIFY(write_pilot_file(path(QStringLiteral("b.plr")), vrk::testing::ace_pilot()));
    const QByteArray good = vrk::testing::project_bytes(cup());
    // A good project without its last 8 bytes: it begins like a real one and fails towards its
    // end, which tests that a load given up halfway changes nothing.
    vrk::testing::write_bytes(path(QStringLiteral("broken.tor")), good.left(good.size() - 8));
    vrk::testing::write_bytes(path(QStringLiteral("notes.plr")), "just a note\r\n");
    // Relative names on the command line count from the current folder.
    m_folder_before = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_dir.path()));
}

void TestStartUp::cleanupTestCase()
{
    // Leaves the temporary folder before m_dir deletes it, as some systems refuse to remove a
    // folder that is a process's current one.
    QDir::setCurrent(m_folder_before);
}

// An empty output or errors column means that nothing may be printed there, not that the text is
// free. In the row with Qt's options, "offscreen" and "T" are values of the options before them,
// so "a.plr" is the one file left.
void TestStartUp::read_command_line_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_status"); // -1: the editor starts
    QTest::addColumn<QString>("output");  // a part of standard output
    QTest::addColumn<QString>("errors");  // a part of standard error
    QTest::addColumn<QStringList>("files");

    const QStringList none;
    QTest::newRow("no arguments") << none << -1 << ""
                                  << "" << none;
    QTest::newRow("files in their order") << QStringList{"b.plr", "cup.tor", "a.plr"} << -1 << ""
                                          << "" << QStringList{"b.plr", "cup.tor", "a.plr"};
    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage:"
                            << "" << none;
    QTest::newRow("--help says where settings are kept")
        << QStringList{"--help"} << 0 << "~/.config/vrk-editor/vrk-editor.conf"
        << "" << none;
    QTest::newRow("-h beside files") << QStringList{"a.plr", "-h"} << 0 << "[FILE...]"
                                     << "" << none;
    QTest::newRow("--help-all lists Qt's options")
        << QStringList{"--help-all"} << 0 << "--platform <name>"
        << "" << none;
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "vrk-editor 0.0.2\n"
                               << "" << none;
    QTest::newRow("-v") << QStringList{"-v"} << 0 << "0.0.2"
                        << "" << none;
    // Help wins over a mistake: the same wrong option that gives status 2 in the next row gives 0
    // here, with nothing on standard error.
    QTest::newRow("help beside a wrong option")
        << QStringList{"--nonsense", "--help"} << 0 << "Usage:"
        << "" << none;
    QTest::newRow("wrong option") << QStringList{"--nonsense", "a.plr"} << 2 << ""
                                  << "nonsense" << none;
    QTest::newRow("wrong option gets the usage") << QStringList{"-z"} << 2 << ""
                                                 << "Usage:" << none;
    // Qt's own options and their values are no files.
    QTest::newRow("Qt options") << QStringList{"-platform", "offscreen", "-style=Fusion",
                                               "a.plr",     "--reverse", "-qwindowtitle",
                                               "T"}
                                << -1 << ""
                                << "" << QStringList{"a.plr"};
    // After "--" nothing counts as an option, which is the way to name a file that begins with a
    // dash.
    QTest::newRow("a file that looks like an option") << QStringList{"--", "-odd.plr"} << -1 << ""
                                                      << "" << QStringList{"-odd.plr"};
}

void TestStartUp::read_command_line()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_status);
    QFETCH(QString, output);
    QFETCH(QString, errors);
    QFETCH(QStringList, files);

    // The program's own name goes first, as in the argument list of a real start; without it the
    // first argument would be taken for the name.
    const CommandLine command_line =
        vrk::read_command_line(QStringList{QStringLiteral("vrk-editor")} + arguments);
    // A missing exit status means that the editor should start, which the table writes as -1.
    QCOMPARE(command_line.exit_status.value_or(-1), exit_status);
    QVERIFY2(command_line.output.contains(output), qPrintable(command_line.output));
    QVERIFY2(command_line.errors.contains(errors), qPrintable(command_line.errors));
    // Needed beside the two checks above, because any text contains the empty string: without
    // this, a row that expects no output would pass with any output.
    QCOMPARE(command_line.output.isEmpty(), output.isEmpty());
    QCOMPARE(command_line.errors.isEmpty(), errors.isEmpty());
    QCOMPARE(command_line.files, files);
}

// These answers must come before the program asks for a display. The list of recoverable work is
// read from disk, so its row expects that no recovery copy is kept at that moment.
void TestStartUp::answers_without_display_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QString>("output");
    QTest::addColumn<QString>("errors");

    QTest::newRow("--help") << QStringList{"--help"} << 0 << "Usage: "
                            << "";
    QTest::newRow("--version") << QStringList{"--version"} << 0 << "vrk-editor 0.0.2"
                               << "";
    QTest::newRow("wrong option") << QStringList{"--nonsense"} << 2 << ""
                                  << "Unknown option 'nonsense'";
    QTest::newRow("--recover-list")
        << QStringList{"--recover-list"} << 0 << "No unsaved work is kept for recovery."
        << "";
    // One line instead of Qt's abort, files or not.
    const QString no_display =
        QStringLiteral("vrk-editor needs a graphical display: neither DISPLAY nor "
                       "WAYLAND_DISPLAY is set. vrk-export works without one.\n");
    // This message is given in full, down to its line break, since the test compares the whole of
    // standard error for exit code 1.
    QTest::newRow("no display") << QStringList{} << 1 << "" << no_display;
    QTest::newRow("no display, with files")
        << QStringList{"a.plr", "cup.tor"} << 1 << "" << no_display;
}

// Starts the real program, so it also covers what read_command_line() alone cannot show: that the
// answer is printed to the right stream and becomes the exit code.
void TestStartUp::answers_without_display()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exit_code);
    QFETCH(QString, output);
    QFETCH(QString, errors);

    const Run run = run_without_display(arguments);
    QVERIFY2(run.exit_code == exit_code, qPrintable(run.errors));
    QVERIFY2(run.output.contains(output), qPrintable(run.output));
    QCOMPARE(run.output.isEmpty(), output.isEmpty());
    QVERIFY2(run.errors.contains(errors), qPrintable(run.errors));
    // A wrong option has to bring the usage along with the complaint; the table holds the
    // complaint alone.
    if (exit_code == 2)
        QVERIFY2(run.errors.contains(QStringLiteral("Usage: ")), qPrintable(run.errors));
    // An exact comparison, as contains() would let Qt's own lines about the display pass beside
    // the message.
    if (exit_code == 1)
        QCOMPARE(run.errors, errors);
}

// Naming a platform takes the program past its own check for a display and on to Qt. Qt aborts
// when it cannot load the platform, which Run reports as -1, so the test asks for a code other
// than 0 instead of a certain one.
void TestStartUp::qt_options_reach_qt()
{
    // Only Qt itself can complain about a platform that does not exist.
    const Run run = run_without_display(
        {QStringLiteral("-platform"), QStringLiteral("no-such-platform"), QStringLiteral("a.plr")});
    QVERIFY(run.exit_code != 0);
    QVERIFY2(run.errors.contains(QStringLiteral("\"no-such-platform\"")), qPrintable(run.errors));
    QVERIFY2(!run.errors.contains(QStringLiteral("Unknown option")), qPrintable(run.errors));
}

// Lets the splash run its full time. The main window must not exist before the hand-over, and the
// files open after it.
void TestStartUp::project_is_open_after_the_splash()
{
    ScriptedDesktop desktop;
    // The pilot first: the project still comes first, and the pilot is added to it.
    StartUp start_up(desktop, {QStringLiteral("a.plr"), QStringLiteral("cup.tor")});
    QElapsedTimer since_start;
    since_start.start();
    start_up.start();
    QVERIFY(QTest::qWaitForWindowExposed(&start_up.splash()));
    // While the splash is up there is no main window object at all, not just a hidden one.
    QCOMPARE(start_up.main_window(), nullptr);

    // The pointer is tested first in the condition, as it stays null until the hand-over.
    QTRY_VERIFY_WITH_TIMEOUT(start_up.main_window() && start_up.main_window()->isVisible(), 20000);
    QVERIFY(since_start.elapsed() >= SplashWindow::hand_over_ms);
    MainWindow& window = *start_up.main_window();
    // Retried, because the window is visible before the files have been opened. Expected are
    // "/pilots/one.plr", "/pilots/two.plr" and then the full path of a.plr: the project's entries
    // as they stand in it, the relative name made absolute.
    QTRY_COMPARE(window.document().pilot_entries(),
                 cup().pilot_paths + QStringList{path(QStringLiteral("a.plr"))});
    QCOMPARE(window.windows().properties.get().properties(), cup().properties);
    // No pilot is selected after the start, although one was added.
    QCOMPARE(window.selected_pilot(), -1);
    QVERIFY2(desktop.messages.isEmpty(), qPrintable(desktop.last_message_text()));
}

// Columns give the arguments, the entries that must result, the loaded tournament's name (empty if
// none was loaded) and a part of each message in order.
void TestStartUp::files_open_after_a_click_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("pilots"); // names in the folder, or full paths
    QTest::addColumn<QString>("tournament_name");
    QTest::addColumn<QStringList>("messages"); // a part of each message, in order

    const QString cup_name = cup().properties.tournament_name;
    const QStringList none;
    QTest::newRow("two pilots") << QStringList{"a.plr", "b.plr"} << QStringList{"a.plr", "b.plr"}
                                << "" << none;
    // The last name repeats the first: a pilot named twice is entered twice, in the order given.
    QTest::newRow("full paths, in their order")
        << QStringList{path("b.plr"), path("a.plr"), path("b.plr")}
        << QStringList{"b.plr", "a.plr", "b.plr"} << "" << none;
    QTest::newRow("broken project changes nothing")
        << QStringList{"broken.tor"} << none << ""
        << QStringList{"The tournament was not loaded; nothing has changed."};
    // A project that fails does not stop the pilots beside it; they go into the empty tournament.
    QTest::newRow("broken project, pilots still added")
        << QStringList{"broken.tor", "a.plr"} << QStringList{"a.plr"} << ""
        << QStringList{path("broken.tor")};
    // Of two projects the first on the command line is taken. The message must name both, so that
    // the user sees which one was dropped.
    QTest::newRow("second project")
        << QStringList{"cup.tor", "other.tor"} << cup().pilot_paths << cup_name
        << QStringList{"\"" + path("cup.tor") + "\" is taken; \"" + path("other.tor") +
                       "\" is left out"};
    QTest::newRow("missing project")
        << QStringList{"gone.tor"} << none << "" << QStringList{"\"" + path("gone.tor") + "\""};
    QTest::newRow("missing pilot, then a good one")
        << QStringList{"gone.plr", "a.plr"} << QStringList{"a.plr"} << ""
        << QStringList{"\"" + path("gone.plr") + "\""};
    QTest::newRow("no pilot file") << QStringList{"notes.plr", "b.plr"} << QStringList{"b.plr"}
                                   << "" << QStringList{"This pilot was not added."};
    // One message for them all, naming the first ten and counting the others.
    QStringList missing;
    // Enough names to show that the failures are gathered: the number of messages is compared too,
    // so one box for each file would fail. With ten of them named, 1000 leave "990 more".
    for (int i = 0; i < 1000; ++i)
        missing << QStringLiteral("gone %1.plr").arg(i);
    QTest::newRow("1000 missing pilots")
        << missing + QStringList{"a.plr"} << QStringList{"a.plr"} << ""
        << QStringList{"1000 pilots were not added.\n\nCannot open \"" + path("gone 0.plr") + "\""};
    QTest::newRow("1000 missing pilots, counted")
        << missing << none << "" << QStringList{"\n\n... and 990 more."};
    // The folder holds cup.tor, so where upper and lower case differ there is no cup.TOR. The name
    // has to turn up in the message as it was typed, and a.plr is still added.
    QTest::newRow("upper-case extension")
        << QStringList{"a.plr", path("cup.tor").replace(".tor", ".TOR")} << QStringList{"a.plr"}
        << "" << QStringList{"cup.TOR"};
}

// Ends the splash by dismiss() instead of waiting, then compares the document, the properties and
// the messages with the row.
void TestStartUp::files_open_after_a_click()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, pilots);
    QFETCH(QString, tournament_name);
    QFETCH(QStringList, messages);
    // Done in the test and not in the table so that rows can use short names; full paths, such as
    // those from cup(), pass unchanged.
    for (QString& pilot : pilots) {
        if (QFileInfo(pilot).isRelative())
            pilot = path(pilot);
    }

    ScriptedDesktop desktop;
    StartUp start_up(desktop, arguments);
    start_up.start();
    QVERIFY(QTest::qWaitForWindowExposed(&start_up.splash()));
    start_up.splash().dismiss();
    // Checked without waiting: dismissing the splash must have made and shown the main window by
    // the time it returns.
    QVERIFY(start_up.main_window() && start_up.main_window()->isVisible());
    MainWindow& window = *start_up.main_window();
    // The files open once the main window is up.
    QTRY_VERIFY(!window.document().pilot_entries().isEmpty() || !desktop.messages.isEmpty());
    QTest::qWait(50);

    QCOMPARE(window.document().pilot_entries(), pilots);
    const TournamentProperties properties = window.windows().properties.get().properties();
    QCOMPARE(properties.tournament_name, tournament_name);
    // With no project loaded the properties must equal freshly made ones, so a broken project may
    // not leave some of its values behind.
    if (tournament_name.isEmpty())
        QCOMPARE(properties, TournamentProperties());
    // Comes before the loop for two reasons: it catches extra messages, and it keeps the index
    // within the list of messages.
    QCOMPARE(desktop.messages.size(), messages.size());
    for (int i = 0; i < messages.size(); ++i)
        QVERIFY2(desktop.messages.at(i).text.contains(messages.at(i)),
                 qPrintable(desktop.messages.at(i).text));
}

// Leaves a recovery copy as a killed run would, accepts the offer to recover, and names the same
// project on the command line. Loading cup.tor from disk again would lose "/pilots/unsaved.plr",
// which stands in the copy alone. This test is declared last, so the copy is not yet there when
// the earlier ones start.
void TestStartUp::a_recovered_project_is_not_opened_over_its_work()
{
    // What a killed run left of cup.tor: one pilot more than the file holds.
    RecoveryCopy copy;
    copy.changed = QDateTime::currentDateTimeUtc();
    TournamentRecovery tournament;
    tournament.project = cup();
    tournament.project.pilot_paths.append(QStringLiteral("/pilots/unsaved.plr"));
    tournament.project_file = path(QStringLiteral("cup.tor"));
    // Taken from the file as it is now, so the copy belongs to the present state of cup.tor. It
    // needs project_file, which is why that is set first.
    tournament.project_stamp = FileStamp::of(tournament.project_file);
    // Assigned once the fields are filled; a later change to the local object would not reach the
    // copy.
    copy.tournament = tournament;
    QDir().mkpath(default_recovery_folder());
    const QString left =
        QDir(default_recovery_folder()).filePath(QStringLiteral("run-99999-dead.recovery"));
    // Must be on disk before the StartUp below is started, as that is what finds it and asks.
    vrk::testing::write_bytes(left, encode_recovery_copy(copy));

    ScriptedDesktop desktop;
    // The answer is laid ready beforehand, since the question comes up in the middle of the start.
    desktop.answer(QMessageBox::Yes); // Recover
    StartUp start_up(desktop, {QStringLiteral("cup.tor"), QStringLiteral("a.plr")});
    start_up.start();
    QVERIFY(QTest::qWaitForWindowExposed(&start_up.splash()));
    start_up.splash().dismiss();
    MainWindow& window = *start_up.main_window();
    // The pilot named beside it is still added to the recovered work, with no question.
    QTRY_COMPARE(window.document().pilot_entries(),
                 tournament.project.pilot_paths + QStringList{path(QStringLiteral("a.plr"))});
    // The one message is the question whether to recover; leaving cup.tor unopened and adding the
    // pilot bring no other.
    QCOMPARE(desktop.messages.size(), 1);
    // The recovered work is not in the file yet, so the document must count as changed, or closing
    // would drop it without asking.
    QVERIFY(window.document().is_changed());
}

QTEST_MAIN(TestStartUp)
#include "test_start_up.moc"
