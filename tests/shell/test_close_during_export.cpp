// Closing the editor through the window manager while the progress dialog of an export shows:
// the export finishes, no tool starts and the program ends. The window manager (openbox) and
// the program run on an X server of this test's own (see CMakeLists.txt); the program is the
// main window with its export held back (editor_with_held_export), and xdotool gives the keys
// as a user would.
#include "export/export_scripts.h"
#include "support/export_fixtures.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/test_windows.h"

#include <QDir>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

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

} // namespace

class TestCloseDuringExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void closing_through_the_window_manager_data();
    void closing_through_the_window_manager();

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

QTEST_MAIN(TestCloseDuringExport)
#include "test_close_during_export.moc"
