#include "test_windows.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QProcess>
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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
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
    const QString found =
        xdotool({QStringLiteral("search"), QStringLiteral("--all"), QStringLiteral("--onlyvisible"),
                 QStringLiteral("--pid"), QString::number(pid), QStringLiteral("--name"), title});
    return found.section(u'\n', 0, 0);
}

QString wait_for_window(qint64 pid, const QString& title, int timeout_ms)
{
    QElapsedTimer waited;
    waited.start();
    while (waited.elapsed() < timeout_ms) {
        const QString window = visible_window(pid, title);
        if (!window.isEmpty())
            return window;
        QTest::qWait(50);
    }
    return {};
}

} // namespace vrk::testing
