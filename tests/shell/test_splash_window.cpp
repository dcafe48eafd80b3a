/*
 * Checks the splash window twice over: in this process, on SplashWindow objects whose look,
 * signals and timing are read directly, and from outside, on the real editor program run as a
 * child process. The in-process tests spy on hand_over_requested and ended, which mark the two
 * ways a splash goes away: to the main window, or to the end of the program. The program tests
 * find windows by process id and title, send keys with xdotool, then read the exit status and the
 * output. Tests that reuse or spoil settings give the child a config folder inside a temporary
 * directory, so runs share state just where a test wants it.
 */
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "shell/splash_window.h"
#include "support/non_regular_files.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/test_windows.h"
#include "ui/desktop.h"
#include "ui/drag_image.h"

#include <QElapsedTimer>
#include <QFontInfo>
#include <QLabel>
#include <QProcess>
#include <QScreen>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vrk;
using vrk::testing::press;
using vrk::testing::visible_window;
using vrk::testing::wait_for_window;
using vrk::testing::xdotool;

namespace {

// Long enough for a timer that was left running to tick once more.
constexpr int past_a_tick_ms = SplashWindow::hand_over_ms + 500;

// Both titles are regular expressions, and the anchors matter: without them the splash title would
// also match inside the main window's title. The question that Exit asks about unsaved changes
// carries this same title, so later tests look for it with this pattern once the splash is gone.
const QString splash_title = QStringLiteral("^Tournament Editor$");
// Matches the main window with no project file and no changes. A loaded project puts its file name
// in front and unsaved changes put a star there, so tests for those states spell out their own
// pattern.
const QString main_title = QStringLiteral("^Vorrkan - Tournament Editor$");

using Editor = vrk::testing::EditorProcess;

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot whose name ends in _data
// fills the table for the slot without that ending, which then runs once for each row, with new
// local objects.
class TestSplashWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void frame_and_size();
    void labels_data();
    void labels();
    void pictures();
    void timer_hands_over_once();
    void click_hands_over_at_once_data();
    void click_hands_over_at_once();
    void key_press_ends_without_hand_over_data();
    void key_press_ends_without_hand_over();
    void program_ends_on_a_key_press();
    void program_hands_over_and_exits();
    void recent_project_comes_back_in_the_next_run();
    void unusable_settings_leave_the_program_working();
    void settings_swapped_while_running_data();
    void settings_swapped_while_running();
    void exit_asks_before_changes_go();
    void ending_signals_end_it_data();
    void ending_signals_end_it();

private:
    void skip_without_xdotool();
};

// Pins the window's fixed measures first, which need no display of the window, then shows it to
// check its place on the screen.
void TestSplashWindow::frame_and_size()
{
    SplashWindow splash;
    QCOMPARE(splash.objectName(), QStringLiteral("frmSplash"));
    QCOMPARE(splash.size(), QSize(492, 283));
    // Equal minimum and maximum sizes are what keep the window from being resized.
    QCOMPARE(splash.minimumSize(), splash.maximumSize());
    QVERIFY(splash.windowFlags().testFlag(Qt::FramelessWindowHint));
    // A splash screen window has no task-bar entry.
    QCOMPARE(splash.windowType(), Qt::SplashScreen);

    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    const QPoint screen_centre = splash.screen()->availableGeometry().center();
    // The distance is the sum of the horizontal and vertical offsets, so one pixel off in both
    // directions still passes and (2, 1) fails. The slack covers the rounding of centres to whole
    // pixels. The available geometry leaves out panels, so the splash is centred on the free part
    // of the screen.
    QVERIFY2((splash.frameGeometry().center() - screen_centre).manhattanLength() <= 2,
             "the splash is centred on the screen");
}

// One row for each label, found by its object name. A row with an empty text still demands that
// the label shows something; it merely leaves the wording open.
void TestSplashWindow::labels_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text"); // empty: the text is free
    QTest::addColumn<qreal>("points");
    QTest::addColumn<bool>("bold");
    QTest::addColumn<bool>("right_aligned");

    // The version is written out here, so a new version number means a change to this row as well
    // as to the rows in the start-up tests that expect the same number.
    QTest::newRow("version") << "lblVersion"
                             << "Version 0.0.2" << 12.0 << true << true;
    // Takes the text from application_title() instead of a literal, so the label has to follow
    // that function.
    QTest::newRow("title") << "lblProductName" << application_title() << 32.25 << true << false;
    QTest::newRow("subtitle") << "lblCompanyProduct" << QString() << 18.0 << true << false;
    QTest::newRow("platform") << "lblPlatform"
                              << "Platform: windows '95 and '98" << 15.75 << true << true;
    QTest::newRow("warning") << "lblWarning"
                             << "Warning BETA version" << 8.25 << false << false;
    QTest::newRow("top line") << "lblLicenseTo" << QString() << 8.25 << false << true;
    QTest::newRow("lower line 1") << "lblCompany" << QString() << 8.25 << false << true;
    QTest::newRow("lower line 2") << "lblCopyright" << QString() << 8.25 << false << true;
}

void TestSplashWindow::labels()
{
    QFETCH(QString, name);
    QFETCH(QString, text);
    QFETCH(qreal, points);
    QFETCH(bool, bold);
    QFETCH(bool, right_aligned);

    SplashWindow splash;
    auto* label = splash.findChild<QLabel*>(name);
    // The check comes before the first use of the pointer: findChild gives null for an unknown
    // name, and the lines below would read through it.
    QVERIFY2(label, qPrintable(name));
    if (!text.isEmpty())
        QCOMPARE(label->text(), text);
    // For rows with a free text this is the sole check on the wording.
    QVERIFY(!label->text().isEmpty());
    QCOMPARE(label->font().pointSizeF(), points);
    QCOMPARE(label->font().bold(), bold);
    QCOMPARE(label->alignment().testFlag(Qt::AlignRight), right_aligned);
    // Arial, or the metric-compatible face that stands in for it.
    const QString family = QFontInfo(label->font()).family();
    // QFontInfo tells which face is really used, while the label's own font tells which one was
    // asked for. The measurements below depend on the face really used, so a strange substitute
    // should fail here, with its name in the message.
    QVERIFY2(family == u"Arial" || family == u"Liberation Sans", qPrintable(family));

    // Nothing clipped: the text fits its label and the label fits the window.
    const QFontMetrics metrics(label->font());
    // Compares the width of the text set in one line with the room inside the label's margins, so
    // a label that relies on wrapping would fail.
    QVERIFY2(metrics.horizontalAdvance(label->text()) <= label->contentsRect().width(),
             qPrintable(label->text()));
    QVERIFY(metrics.height() <= label->contentsRect().height());
    // A widget's geometry counts from its parent's top left corner, so this comparison fits labels
    // placed straight on the splash.
    QVERIFY(splash.rect().contains(label->geometry()));
}

// The splash has two image widgets with opposite rules: the icon must show a picture, the drop
// spot must show nothing and accept drops.
void TestSplashWindow::pictures()
{
    SplashWindow splash;
    DragImage* icon = splash.icon();
    QCOMPARE(icon->objectName(), QStringLiteral("imgLogo"));
    QCOMPARE(icon->size(), QSize(32, 32));
    QVERIFY(!icon->pixmap().isNull());
    // With the size of 492 by 283 checked above, whole-number division gives limits of 123 and
    // 141: the icon's left edge must be below 123 and its top edge below the middle, at 142 or
    // more.
    QVERIFY2(icon->x() < splash.width() / 4 && icon->y() > splash.height() / 2,
             "the icon sits near the lower left");

    // The drop spot is invisible and lies over the left part of the title.
    DragImage* spot = splash.drop_spot();
    QCOMPARE(spot->objectName(), QStringLiteral("Image1"));
    QVERIFY(spot->pixmap().isNull() && spot->text().isEmpty());
    QVERIFY(spot->acceptDrops());
    const QRect title = splash.findChild<QLabel*>(QStringLiteral("lblProductName"))->geometry();
    // Touching the title is not enough, as the spot could lie at its right end; the comparison of
    // the centres that follows settles the side.
    QVERIFY(title.intersects(spot->geometry()));
    QVERIFY(spot->geometry().center().x() < title.center().x());
}

// Lets the splash's own timer run out and measures the wait. The count of hand-overs must then
// stay at one, since a second one would ask for the main window again.
void TestSplashWindow::timer_hands_over_once()
{
    SplashWindow splash;
    QSignalSpy handed(&splash, &SplashWindow::hand_over_requested);
    QSignalSpy ended(&splash, &SplashWindow::ended);
    QElapsedTimer since_shown;
    qint64 handed_after_ms = -1;
    // Notes the time inside the signal itself. Reading the clock after the wait below would add
    // the polling delay and could hide a hand-over that came too early.
    connect(&splash, &SplashWindow::hand_over_requested, this,
            [&] { handed_after_ms = since_shown.elapsed(); });
    // Started before show(), because a clock started after it would miss part of the wait and
    // could report less than the limit.
    since_shown.start();
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));

    // The 20 seconds are just an upper bound for a slow machine; the wait ends as soon as the
    // signal has come.
    QTRY_COMPARE_WITH_TIMEOUT(handed.count(), 1, 20000);
    QVERIFY(splash.isHidden());
    QVERIFY(splash.handed_over());
    // Never early: a coarse timer may fire up to 5 % before its time.
    QVERIFY2(handed_after_ms >= SplashWindow::hand_over_ms,
             qPrintable(QString::number(handed_after_ms)));

    // Later ticks, forced and real, change nothing.
    splash.time_is_up();
    QTest::qWait(past_a_tick_ms);
    QCOMPARE(handed.count(), 1);
    // Handing over is not ending: ended stays silent although the window has gone.
    QCOMPARE(ended.count(), 0);
    QVERIFY(splash.isHidden());
}

// Points count from the window's top left corner. In a window of 492 by 283 the last pixel is
// (491, 282), so (487, 278) lies as far inside the one corner as (4, 4) lies inside the other.
void TestSplashWindow::click_hands_over_at_once_data()
{
    QTest::addColumn<QPoint>("where");
    QTest::newRow("top left corner") << QPoint(4, 4);
    QTest::newRow("bottom right corner") << QPoint(487, 278);
    // The texts let clicks through to the frame.
    QTest::newRow("on the platform line") << QPoint(300, 150);
}

void TestSplashWindow::click_hands_over_at_once()
{
    QFETCH(QPoint, where);
    SplashWindow splash;
    QSignalSpy handed(&splash, &SplashWindow::hand_over_requested);
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));
    // Both pictures must be clear of the point. If the layout moves one of them under it, the test
    // fails here and says so, instead of failing later as a click that did nothing.
    QVERIFY(!splash.drop_spot()->geometry().contains(where));
    QVERIFY(!splash.icon()->geometry().contains(where));

    QTest::mouseClick(&splash, Qt::LeftButton, {}, where);
    // No waiting between the click and this check: the signal has to be sent while the click is
    // being handled.
    QCOMPARE(handed.count(), 1);
    QVERIFY(splash.isHidden());

    // Waits beyond the time at which the timer would have fired, so a click that left the timer
    // able to hand over a second time is caught.
    QTest::qWait(past_a_tick_ms);
    QCOMPARE(handed.count(), 1);
}

// The table holds the keys as int, and the test turns them back into Qt::Key. Escape and Return
// are listed beside a plain letter because widgets often give these two a meaning of their own.
void TestSplashWindow::key_press_ends_without_hand_over_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("letter") << int(Qt::Key_A);
    QTest::newRow("Escape") << int(Qt::Key_Escape);
    QTest::newRow("Return") << int(Qt::Key_Return);
}

// The counterpart of the click test: a key press sends ended, not hand_over_requested, and the
// timer must not hand over afterwards.
void TestSplashWindow::key_press_ends_without_hand_over()
{
    QFETCH(int, key);
    SplashWindow splash;
    QSignalSpy handed(&splash, &SplashWindow::hand_over_requested);
    QSignalSpy ended(&splash, &SplashWindow::ended);
    splash.show();
    // Waits for the window to be active, not merely exposed, because a key goes to whatever has
    // the focus.
    QVERIFY(QTest::qWaitForWindowActive(&splash));

    // Through the window, so the key reaches whatever has the focus, as a real one does.
    QTest::keyClick(splash.windowHandle(), Qt::Key(key));
    QCOMPARE(ended.count(), 1);
    QVERIFY(splash.isHidden());
    // Closing it is what ends the program: no other window exists yet.
    QVERIFY(splash.testAttribute(Qt::WA_QuitOnClose));

    // A timer that outlived the closed window would show up here as a hand-over after the end.
    QTest::qWait(past_a_tick_ms);
    QCOMPARE(handed.count(), 0);
    QCOMPARE(ended.count(), 1);
}

void TestSplashWindow::skip_without_xdotool()
{
    if (const QString reason = vrk::testing::why_keys_cannot_be_sent(); !reason.isEmpty())
        QSKIP(qPrintable(reason));
}

// Runs the real program and presses a key while its splash is up. The key has to beat the
// hand-over timer, so an attempt that may have been too slow is thrown away rather than counted as
// a failure.
void TestSplashWindow::program_ends_on_a_key_press()
{
    skip_without_xdotool();
    // The key must arrive before the hand-over; on a machine too busy for that, try again.
    for (int attempt = 0; attempt < 3; ++attempt) {
        // Built inside the loop, so another attempt gets a new process with a new splash.
        Editor editor;
        QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
        const qint64 pid = editor.process.processId();
        const QString splash = wait_for_window(pid, splash_title);
        QVERIFY2(!splash.isEmpty(), qPrintable(editor.output()));
        QElapsedTimer since_shown;
        since_shown.start();

        // With --sync xdotool returns once the window really has the focus; without it the key
        // could go to another window. Clearing the modifiers keeps a key held down elsewhere from
        // turning x into a shortcut.
        xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), splash});
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("x")});
        // The clock started when the window was found, so the splash had already been up a little
        // longer than it shows. The margin of 500 ms allows for that: beyond it the result could
        // be a proper hand-over, which proves nothing.
        if (since_shown.elapsed() > SplashWindow::hand_over_ms - 500)
            continue;

        bool main_window_seen = false;
        // Waits in steps of 50 ms and looks for the main window after each step, since one that
        // flashed up and closed would not be seen after the end. The loop gives up after 20
        // seconds, hence the check of the state that follows.
        while (!editor.process.waitForFinished(50) && since_shown.elapsed() < 20000)
            main_window_seen = main_window_seen || !visible_window(pid, main_title).isEmpty();
        QVERIFY2(editor.process.state() == QProcess::NotRunning, "the program did not end");
        QVERIFY(!main_window_seen);
        // The exit status comes first because an exit code says something about the program's own
        // result only after a normal end.
        QCOMPARE(editor.process.exitStatus(), QProcess::NormalExit);
        QVERIFY2(editor.process.exitCode() == 0, qPrintable(editor.output()));
        return;
    }
    QSKIP("the machine was too busy to press a key before the hand-over");
}

// The other way out of the splash: nothing is pressed, so the timer brings up the main window, and
// the program is then ended from there.
void TestSplashWindow::program_hands_over_and_exits()
{
    skip_without_xdotool();
    Editor editor;
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();

    const QString main_window = wait_for_window(pid, main_title);
    QVERIFY2(!main_window.isEmpty(), qPrintable(editor.output()));
    QVERIFY2(visible_window(pid, splash_title).isEmpty(), "the splash is hidden");

    // File "Exit" by its shortcut ends the program.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), main_window});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), QStringLiteral("ctrl+q")});
    QVERIFY2(editor.process.waitForFinished(20000), "the program did not end");
    QCOMPARE(editor.process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(editor.process.exitCode() == 0, qPrintable(editor.output()));
}

// Two runs share one config folder, which is how the second knows what the first opened. The inner
// block makes sure that the first run is over, with its settings written, before the second
// starts.
void TestSplashWindow::recent_project_comes_back_in_the_next_run()
{
    skip_without_xdotool();
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString cup = folder.filePath(QStringLiteral("cup.tor"));
    QVERIFY(write_tournament_project(cup, {}));
    // The dot is escaped because the title is a regular expression.
    const QString cup_title = QStringLiteral("^cup\\.tor - Vorrkan - Tournament Editor$");
    {
        // Opened from the command line, as a file manager opens it.
        Editor first_run({cup}, config);
        QVERIFY2(first_run.process.waitForStarted(10000),
                 qPrintable(first_run.process.errorString()));
        const QString window = wait_for_window(first_run.process.processId(), cup_title);
        QVERIFY2(!window.isEmpty(), qPrintable(first_run.output()));
        press(window, {QStringLiteral("ctrl+q")});
        QVERIFY2(first_run.ended(), "the program did not end");
        QVERIFY2(first_run.process.exitCode() == 0, qPrintable(first_run.output()));
    }
    Editor next_run({}, config);
    QVERIFY2(next_run.process.waitForStarted(10000), qPrintable(next_run.process.errorString()));
    const qint64 pid = next_run.process.processId();
    // The plain title shows that the project was not opened again by itself; it has to come from
    // the menu.
    const QString window = wait_for_window(pid, main_title);
    QVERIFY2(!window.isEmpty(), qPrintable(next_run.output()));
    // File, down to "Open Recent", its first entry.
    press(window, {QStringLiteral("alt+f"), QStringLiteral("Down"), QStringLiteral("Down"),
                   QStringLiteral("Down"), QStringLiteral("Down"), QStringLiteral("Right"),
                   QStringLiteral("Return")});
    QVERIFY2(!wait_for_window(pid, cup_title).isEmpty(), qPrintable(next_run.output()));
    press(window, {QStringLiteral("ctrl+q")});
    QVERIFY2(next_run.ended(), "the program did not end");
    QVERIFY2(next_run.process.exitCode() == 0, qPrintable(next_run.output()));
}

// The settings file is spoilt before the start. The program must still open the project, end with
// code 0, name the file in its output and leave its bytes as they were.
void TestSplashWindow::unusable_settings_leave_the_program_working()
{
    skip_without_xdotool();
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString settings = config + QStringLiteral("/vrk-editor/vrk-editor.conf");
    // The length is given because the bytes contain a zero: without it the array would end there.
    const QByteArray garbage("[General\n\xff\x00=x=\n[[", 16);
    // The program has not run with this config folder yet, so the folder for the file has to be
    // made first.
    QDir().mkpath(QFileInfo(settings).absolutePath());
    vrk::testing::write_bytes(settings, garbage);
    const QString cup = folder.filePath(QStringLiteral("cup.tor"));
    QVERIFY(write_tournament_project(cup, {}));

    Editor editor({cup}, config);
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const QString window = wait_for_window(
        editor.process.processId(), QStringLiteral("^cup\\.tor - Vorrkan - Tournament Editor$"));
    QVERIFY2(!window.isEmpty(), qPrintable(editor.output()));
    press(window, {QStringLiteral("ctrl+q")});
    QVERIFY2(editor.ended(), "the program did not end");
    const QString output = editor.output();
    QVERIFY2(editor.process.exitCode() == 0, qPrintable(output));
    QVERIFY2(output.contains(settings) && output.contains(u"is not a settings file"),
             qPrintable(output));
    // Compares the bytes after the program has ended, so a rewrite during its exit is caught too.
    QCOMPARE(vrk::testing::read_bytes(settings), garbage);
}

// Things that may stand in a file's place and hold up a plain read: opening a named pipe waits for
// a writer, /dev/zero has no end, a folder cannot be read as a file, and the large one would fill
// memory.
void TestSplashWindow::settings_swapped_while_running_data()
{
    QTest::addColumn<QString>("kind");
    for (const char* kind : {"named pipe", "folder", "/dev/zero", "large"})
        QTest::newRow(kind) << QString::fromLatin1(kind);
}

// Here the settings are good at the start and are replaced while the program runs. It must keep
// answering, end as usual and report that settings are not kept.
void TestSplashWindow::settings_swapped_while_running()
{
    QFETCH(QString, kind);
    skip_without_xdotool();
    QTemporaryDir folder;
    const QString config = folder.filePath(QStringLiteral("config"));
    const QString settings = config + QStringLiteral("/vrk-editor/vrk-editor.conf");
    const QString cup = folder.filePath(QStringLiteral("cup.tor"));
    QVERIFY(write_tournament_project(cup, {}));
    Editor editor({cup}, config);
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    const QString window =
        wait_for_window(pid, QStringLiteral("^cup\\.tor - Vorrkan - Tournament Editor$"));
    QVERIFY2(!window.isEmpty(), qPrintable(editor.output()));

    // The loaded project went into the recent ones; then the file becomes something else.
    QTRY_VERIFY(QFileInfo(settings).isFile());
    QVERIFY(QFile::remove(settings));
    if (kind == u"large") {
        QFile large(settings);
        // 100 shifted left by 20 is 104,857,600 bytes, or 100 MiB. The resize sets the length
        // without the test writing that much data.
        QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64{100} << 20));
    } else {
        const QString made =
            vrk::testing::make_special_file(QFileInfo(settings).absolutePath(), kind);
        // The device cannot be moved into place, so a symbolic link leads to it. The others are
        // renamed, with QDir as the second try when QFile refuses, as it may for a folder.
        QVERIFY(kind == u"/dev/zero"
                    ? QFile::link(made, settings)
                    : QFile::rename(made, settings) || QDir().rename(made, settings));
    }
    // Load reads the folder kept for projects, and its dialog still comes up; the File menu,
    // with Open Recent, too.
    press(window, {QStringLiteral("ctrl+o")});
    // The limit of 10 seconds is the real check: a program stuck reading the swapped file would
    // show no dialog.
    const QString dialog = wait_for_window(pid, QStringLiteral("^Open$"), 10000);
    QVERIFY2(!dialog.isEmpty(), "Load did not answer");
    press(dialog, {QStringLiteral("Escape")});
    // The dialog must be gone before the next keys are sent, or it could take them instead of the
    // main window.
    QTRY_VERIFY(visible_window(pid, QStringLiteral("^Open$")).isEmpty());
    press(window, {QStringLiteral("alt+f"), QStringLiteral("Escape"), QStringLiteral("ctrl+q")});
    QVERIFY2(editor.ended(), "the program did not end");
    QVERIFY2(editor.output().contains(u"settings are not kept"), qPrintable(editor.output()));
}

// A pilot file alone on the command line makes a changed tournament without any project file, a
// quick way to have something unsaved.
void TestSplashWindow::exit_asks_before_changes_go()
{
    skip_without_xdotool();
    QTemporaryDir folder;
    const QString pilot = folder.filePath(QStringLiteral("ace.plr"));
    QVERIFY(write_pilot_file(pilot, PilotRecord{}));
    // The pilot goes into a new tournament, which is then changed.
    Editor editor({pilot}, folder.filePath(QStringLiteral("config")));
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    // The star in front of the title marks unsaved changes; the pattern escapes it, as it would
    // otherwise be a repetition sign.
    const QString window = wait_for_window(pid, QStringLiteral("^\\*Vorrkan - Tournament Editor$"));
    QVERIFY2(!window.isEmpty(), qPrintable(editor.output()));

    press(window, {QStringLiteral("ctrl+q")});
    const QString question = wait_for_window(pid, splash_title);
    QVERIFY2(!question.isEmpty(), "Exit asked nothing");
    press(question, {QStringLiteral("Escape")});
    // Cancel: the program goes on with its tournament.
    QVERIFY(!editor.process.waitForFinished(1000));
    QTRY_VERIFY(visible_window(pid, splash_title).isEmpty());
    // The star is still there, so the cancelled exit has neither saved nor dropped the changes.
    QVERIFY(!visible_window(pid, QStringLiteral("^\\*Vorrkan - Tournament Editor$")).isEmpty());
}

// The last row sends the signal while the question is open, when the program is waiting for an
// answer.
void TestSplashWindow::ending_signals_end_it_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("asking"); // with the question about saving open
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGINT") << int(SIGINT) << false;
    QTest::newRow("SIGTERM while asking") << int(SIGTERM) << true;
}

// The tournament has unsaved changes, so the usual exit would ask first. A signal must end the
// program regardless; if it stopped to ask, the wait below would run out.
void TestSplashWindow::ending_signals_end_it()
{
    QFETCH(int, signal);
    QFETCH(bool, asking);
    skip_without_xdotool();
    QTemporaryDir folder;
    const QString pilot = folder.filePath(QStringLiteral("ace.plr"));
    QVERIFY(write_pilot_file(pilot, PilotRecord{}));
    Editor editor({pilot}, folder.filePath(QStringLiteral("config")));
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    const QString window = wait_for_window(pid, QStringLiteral("^\\*Vorrkan - Tournament Editor$"));
    QVERIFY2(!window.isEmpty(), qPrintable(editor.output()));
    if (asking) {
        press(window, {QStringLiteral("ctrl+q")});
        QVERIFY2(!wait_for_window(pid, splash_title).isEmpty(), "Exit asked nothing");
    }
    QCOMPARE(::kill(pid_t(pid), signal), 0);
    // Ended by the signal, as a shell expects, asking nothing.
    QVERIFY2(editor.process.waitForFinished(10000), "the editor did not end");
    // QProcess calls an end by signal a crash and, on Unix, gives the signal's number as the exit
    // code: 15 for SIGTERM. A program that caught the signal and returned normally would fail
    // here.
    QCOMPARE(editor.process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(editor.process.exitCode(), signal);
}

// Supplies main() with the application object that widgets need. The moc file is included because
// the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestSplashWindow)
#include "test_splash_window.moc"
