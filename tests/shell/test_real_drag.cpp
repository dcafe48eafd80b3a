// Drags with the mouse as a user does: press on a picture, move onto the drop spot, release.
// The drag asks the X server which window is under the mouse, so this test gets an X server
// of its own (see CMakeLists.txt): no other test's window can be in the way there.
#include "shell/banner_window.h"
#include "ui/drag_image.h"
#include "shell/main_window.h"
#include "shell/notes_window.h"
#include "shell/splash_window.h"
#include "support/scripted_desktop.h"
#include "support/test_windows.h"

#include <QApplication>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace vrk;
using vrk::testing::shown_window;

namespace {

// Presses the mouse on `from` and, once the drag is under way, moves it onto `to` and lets go.
void drag(QWidget* from, QWidget* to)
{
    QWindow* window = from->window()->windowHandle();
    const QPoint start = from->mapTo(from->window(), from->rect().center());
    const QPoint end = to->mapTo(to->window(), to->rect().center());
    // The drag runs its own event loop inside the press; these steps run from there.
    QTimer::singleShot(0, window, [window, start, end] {
        QTest::mouseMove(window, (start + end) / 2);
        QTest::mouseMove(window, end);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    });
    QCursor::setPos(window->mapToGlobal(start));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
}

} // namespace

class TestRealDrag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void in_the_notes_window_data();
    void in_the_notes_window();
    void in_the_splash();
};

void TestRealDrag::in_the_notes_window_data()
{
    QTest::addColumn<bool>("from_icon");
    QTest::addColumn<bool>("opens");
    QTest::newRow("icon onto the hidden spot") << true << true;
    QTest::newRow("hidden spot onto itself") << false << false;
}

void TestRealDrag::in_the_notes_window()
{
    QFETCH(bool, from_icon);
    QFETCH(bool, opens);
    vrk::testing::ScriptedDesktop desktop;
    MainWindow main(desktop);
    main.show();
    main.mnunotes_Click();
    auto* notes = qobject_cast<NotesWindow*>(shown_window(QStringLiteral("Form7")));
    QVERIFY(notes);
    QVERIFY(QTest::qWaitForWindowExposed(notes));

    QWidget* from = from_icon ? static_cast<QWidget*>(notes->icon()) : notes->drop_spot();
    drag(from, notes->drop_spot());
    QWidget* pictures = shown_window(QStringLiteral("Form9"));
    QCOMPARE(pictures != nullptr, opens);
    if (pictures)
        QCOMPARE(pictures->parentWidget(), notes);
}

void TestRealDrag::in_the_splash()
{
    SplashWindow splash;
    splash.show();
    QVERIFY(QTest::qWaitForWindowExposed(&splash));

    drag(splash.icon(), splash.drop_spot());
    // The drag takes a few milliseconds; only a machine stalled for seconds lets the splash hand
    // over first.
    if (splash.handed_over())
        QSKIP("The splash handed over before the drag was done");
    QWidget* banner = shown_window(QStringLiteral("Form10"));
    QVERIFY(banner);
    QCOMPARE(banner->parentWidget(), &splash);
}

QTEST_MAIN(TestRealDrag)
#include "test_real_drag.moc"
