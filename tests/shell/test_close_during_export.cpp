// Closing the editor through the window manager while the progress dialog of an export shows:
// the export finishes, no tool starts and the program ends. The window manager (openbox) and
// the program run on an X server of this test's own (see CMakeLists.txt); the program is the
// main window with its export held back (editor_with_held_export), and xdotool gives the keys
// as a user would. A signal that ends the editor meanwhile abandons the export instead.
#include "export/export_scripts.h"
#include "files/recovery_copy.h"
#include "support/export_fixtures.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/test_windows.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <csignal>
#include <memory>
#include <optional>

using namespace std::chrono_literals;
using namespace vrk;
using namespace vrk::testing;

namespace {

// A program ended on the way out if a case fails half-way.
struct Running {
    QProcess process;
    ~Running()
    {
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
};

// Every name in `folder`, hidden ones included.
QStringList names_in(const QString& folder)
{
    return QDir(folder).entryList(
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
}

} // namespace

class TestCloseDuringExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closing_through_the_window_manager_data();
    void closing_through_the_window_manager();
    void a_signal_abandons_the_export_data();
    void a_signal_abandons_the_export();

private:
    Running m_window_manager;
};

void TestCloseDuringExport::initTestCase()
{
    if (QGuiApplication::platformName() != u"xcb")
        QSKIP("the window manager needs an X display");
    for (const char* program : {"openbox", "xdotool"}) {
        if (QStandardPaths::findExecutable(QString::fromLatin1(program)).isEmpty())
            QSKIP(qPrintable(QStringLiteral("%1 is not installed").arg(program)));
    }
    m_window_manager.process.start(QStringLiteral("openbox"), {});
    QVERIFY(m_window_manager.process.waitForStarted(10000));
    // Openbox has taken over once it tells the desktops it manages.
    QVERIFY(QTest::qWaitFor(
        [] { return xdotool({QStringLiteral("get_num_desktops")}).toInt() > 0; }, 20000));
}

void TestCloseDuringExport::closing_through_the_window_manager_data()
{
    QTest::addColumn<QString>("window"); // to which the keys go
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("closed"); // the first window the program is told to close
    // The window manager gives the keys to the progress dialog as it shows.
    QTest::newRow("Alt+F4 on the progress dialog") << "Export to VRK"
                                                   << "alt+F4"
                                                   << "exportProgress";
    // The editor has loaded its tournament from cup.tor, and the title names it.
    QTest::newRow("Alt+F4 on the main window") << "cup.tor - Vorrkan - Tournament Editor"
                                               << "alt+F4"
                                               << "Form1";
    QTest::newRow("Ctrl+Q") << "Export to VRK"
                            << "ctrl+q"
                            << "Form1";
}

void TestCloseDuringExport::closing_through_the_window_manager()
{
    QFETCH(QString, window);
    QFETCH(QString, keys);
    QFETCH(QString, closed);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    QStringList pilots;
    for (int number = 0; number < 40; ++number) {
        pilots.append(
            folder.filePath(QStringLiteral("pilot%1.plr").arg(number, 2, 10, QChar(u'0'))));
        write_bytes(pilots.last(), pilot_bytes(number % 2 ? ace_pilot() : full_pilot()));
    }
    install_stand_in(folder.filePath(QStringLiteral("enemies.exe")));
    install_stand_in(folder.filePath(QStringLiteral("photos.exe")));

    // The export is held for a while after the close, so the close comes before the scripts.
    Running editor;
    editor.process.start(test_program(QStringLiteral("editor_with_held_export")),
                         {dir.path(), QStringLiteral("700")});
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    const qint64 pid = editor.process.processId();
    QVERIFY2(!wait_for_window(pid, QStringLiteral("^Export to VRK$")).isEmpty(),
             qPrintable(QStringLiteral("the progress dialog did not show: %1 %2")
                            .arg(QString::fromLocal8Bit(editor.process.readAllStandardOutput()),
                                 QString::fromLocal8Bit(editor.process.readAllStandardError()))));
    const QString target = wait_for_window(pid, u'^' + QRegularExpression::escape(window) + u'$');
    QVERIFY(!target.isEmpty());
    xdotool({QStringLiteral("windowactivate"), QStringLiteral("--sync"), target});
    xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), keys});

    QVERIFY2(editor.process.waitForFinished(30000), "the program did not end");
    const QString out = QString::fromLocal8Bit(editor.process.readAllStandardOutput());
    const QString err = QString::fromLocal8Bit(editor.process.readAllStandardError());
    QCOMPARE(editor.process.exitStatus(), QProcess::NormalExit);
    QVERIFY2(editor.process.exitCode() == 0, qPrintable(err));
    QVERIFY2(out.startsWith(QStringLiteral("close %1\n").arg(closed)), qPrintable(out));
    QVERIFY2(out.contains(u"launches 0\nmessages 0\n"), qPrintable(out));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("enemies.exe.log"))));
    QVERIFY(!QFile::exists(folder.filePath(QStringLiteral("photos.exe.log"))));

    // Both scripts whole.
    const Result<ExportScripts> expected =
        build_export_scripts({TournamentProperties{}, pilots}, QStringLiteral("cup.pic"));
    QVERIFY(expected);
    QVERIFY(read_bytes(folder.filePath(QStringLiteral("cup.trn"))) ==
            expected.value().tournament_script);
    QVERIFY(read_bytes(folder.filePath(QStringLiteral("cup.pic"))) ==
            expected.value().photo_script);
}

void TestCloseDuringExport::a_signal_abandons_the_export_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<bool>("locked"); // the export waits for another export's folder lock
    // What a session manager or kill sends, and what a closed terminal sends.
    QTest::newRow("SIGTERM") << int(SIGTERM) << false;
    QTest::newRow("SIGHUP") << int(SIGHUP) << false;
    QTest::newRow("SIGTERM while another export holds the folder") << int(SIGTERM) << true;
}

// The program ends within moments of the signal, though the export is held with megabytes of
// scripts still to write, or waits for another export to the same folder: the old scripts
// stay, byte for byte, no temporary file is left, and the unsaved tournament is kept for the
// next start.
void TestCloseDuringExport::a_signal_abandons_the_export()
{
    QFETCH(int, signal);
    QFETCH(bool, locked);
    QTemporaryDir dir;
    QTemporaryDir home;
    const QDir folder(dir.path());
    // About 100 KB of each script per pilot: the export holds midway at its first megabyte.
    PilotRecord large = full_pilot();
    large.quote = QString(100 * 1024, u'q');
    QStringList pilots;
    for (int number = 0; number < 30; ++number) {
        pilots.append(
            folder.filePath(QStringLiteral("pilot%1.plr").arg(number, 2, 10, QChar(u'0'))));
        write_bytes(pilots.last(), pilot_bytes(large));
    }
    install_stand_in(folder.filePath(QStringLiteral("enemies.exe")));
    install_stand_in(folder.filePath(QStringLiteral("photos.exe")));
    const QByteArray old_tournament_script("old tournament script\r\n");
    const QByteArray old_photo_script("old photo script\r\n");
    write_bytes(folder.filePath(QStringLiteral("cup.trn")), old_tournament_script);
    write_bytes(folder.filePath(QStringLiteral("cup.pic")), old_photo_script);
    QStringList names = names_in(dir.path()) + QStringList{QStringLiteral("cup.tor")};
    names.sort();

    std::optional<HeldFolderLock> other_export;
    if (locked) {
        other_export.emplace(dir.path());
        QVERIFY(other_export->held());
    }

    Running editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), home.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"), home.filePath(QStringLiteral("config")));
    editor.process.setProcessEnvironment(environment);
    editor.process.start(
        test_program(QStringLiteral("editor_with_held_export")),
        {locked ? QStringLiteral("--signal-unheld") : QStringLiteral("--signal"), dir.path()});
    QVERIFY2(editor.process.waitForStarted(10000), qPrintable(editor.process.errorString()));
    QByteArray out;
    // Its lock of the folder stays open for as long as it waits.
    if (locked)
        QVERIFY2(QTest::qWaitFor(
                     [&] {
                         return process_has_open(editor.process.processId(), dir.path()) &&
                                !editor.process.waitForFinished(300) &&
                                process_has_open(editor.process.processId(), dir.path());
                     },
                     30000),
                 "the export did not wait for the lock");
    while (!locked && !out.contains("held\n")) {
        QVERIFY2(
            editor.process.waitForReadyRead(30000),
            qPrintable(QStringLiteral("the export was not held: %1 %2")
                           .arg(QString::fromLocal8Bit(out),
                                QString::fromLocal8Bit(editor.process.readAllStandardError()))));
        out += editor.process.readAllStandardOutput();
    }
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(editor.process.processId()), signal), 0);
    QVERIFY2(editor.process.waitForFinished(30000), "the program did not end");
    const qint64 took = ending.elapsed();
    out += editor.process.readAllStandardOutput();
    const QString err = QString::fromLocal8Bit(editor.process.readAllStandardError());
    QVERIFY2(took < 5000, qPrintable(QStringLiteral("the program took %1 ms to end").arg(took)));
    // Ended by the signal, as a shell expects.
    QVERIFY2(editor.process.exitStatus() == QProcess::CrashExit, qPrintable(err));
    QCOMPARE(editor.process.exitCode(), signal);
    QVERIFY2(out.contains("launches 0\nmessages 0\n"), out.constData());

    QCOMPARE(read_bytes(folder.filePath(QStringLiteral("cup.trn"))), old_tournament_script);
    QCOMPARE(read_bytes(folder.filePath(QStringLiteral("cup.pic"))), old_photo_script);
    QCOMPARE(names_in(dir.path()), names);

    const LeftRecoveries left =
        RecoveryStore::left_behind(home.filePath(QStringLiteral("data/vrk-editor/recovery")), 720h);
    QVERIFY2(left.problems.isEmpty(), qPrintable(left.problems.join(u'\n')));
    QCOMPARE(left.copies.size(), 1);
    const auto& tournament = left.copies[0].copy.tournament;
    QVERIFY(tournament);
    QCOMPARE(tournament->project.pilot_paths, pilots + QStringList{pilots.constFirst()});
}

QTEST_MAIN(TestCloseDuringExport)
#include "test_close_during_export.moc"
