/*
 * Helps tests look at windows, both those of the test program itself and those of a separately
 * started editor. The test's own widgets are reached through Qt; the editor is driven from
 * outside, by finding its window by process id and title and then sending keys to it. A failed
 * xdotool call shows only as empty output, so check first that keys can be sent at all.
 */
#include "test_windows.h"

#include "test_programs.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTest>
#include <QWidget>

namespace vrk::testing {

QWidget* shown_window(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

void drop_discarded_windows()
{
    // Deferred deletions wait for a return to the event loop, which does not happen inside a test
    // function, so they are delivered explicitly.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

QString shown_caption(QString text)
{
    // Each "&" goes and the character after it stays, so that "&&" leaves one.
    for (qsizetype at = 0; at < text.size(); ++at) {
        if (text[at] == u'&')
            text.remove(at, 1);
    }
    return text;
}

QString xdotool(const QStringList& arguments)
{
    QProcess tool;
    tool.start(QStringLiteral("xdotool"), arguments);
    if (!tool.waitForFinished(10000))
        tool.kill();
    return QString::fromLocal8Bit(tool.readAllStandardOutput()).trimmed();
}

QString visible_window(qint64 pid, const QString& title)
{
    // Without --all a window matching just one of the conditions would do, such as another
    // program's window with the same title.
    const QString found =
        xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), title});
    return found.section(u'\n', 0, 0);
}

QString wait_for_window(qint64 pid, const QString& title, int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    // The time is checked before each search, so a limit of 0 gives up without looking.
    while (waited.elapsed() < timeout_ms) {
        const QString window = visible_window(pid, title);
        if (!window.isEmpty())
            return window;
        // Waits with the event loop running, so the test's own windows stay responsive.
        QTest::qWait(50);
    }
    return {};
}

void press(const QString& window, const QStringList& keys)
{
    // Waits for the focus to arrive, since keys sent earlier could reach another window.
    xdotool({QStringLiteral("windowfocus"), QStringLiteral("--sync"), window});
    for (const QString& key : keys) {
        xdotool({QStringLiteral("key"), QStringLiteral("--clearmodifiers"), key});
        QTest::qWait(150);
    }
}

QString why_keys_cannot_be_sent()
{
    if (QGuiApplication::platformName() != u"xcb")
        return QStringLiteral("the program is driven through X: not running on an X display");
    if (QStandardPaths::findExecutable(QStringLiteral("xdotool")).isEmpty())
        return QStringLiteral("xdotool is not installed: cannot send the program a key");
    return {};
}

EditorProcess::EditorProcess(const QStringList& arguments, const QString& config,
                             const QString& data)
{
    process.setProgram(test_program(QStringLiteral("vrk-editor")));
    process.setArguments(arguments);
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Separate settings and data folders keep the user's own out of the run; a test passes its own
    // to prepare or share them.
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       config.isEmpty() ? own_config.path() : config);
    environment.insert(QStringLiteral("XDG_DATA_HOME"), data.isEmpty() ? own_data.path() : data);
    process.setProcessEnvironment(environment);
    process.start();
}

EditorProcess::~EditorProcess()
{
    if (process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(5000);
    }
}

QString EditorProcess::output()
{
    // Reading empties the process's buffer, so the text is collected to let each call return
    // everything so far.
    errors += QString::fromLocal8Bit(process.readAllStandardError());
    return errors;
}

bool EditorProcess::ended()
{
    // The state is checked first because waitForFinished() returns false for a process that has
    // already ended.
    return process.state() == QProcess::NotRunning || process.waitForFinished(20000);
}

} // namespace vrk::testing
