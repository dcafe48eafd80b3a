// Drags with the mouse as a user does: press on a picture, move onto the drop spot, release.
// The drag asks the X server which window is under the mouse, so this test gets an X server
// of its own (see CMakeLists.txt): no other test's window can be in the way there.
#include "shell/banner_window.h"
#include "shell/notes_window.h"
#include "shell/splash_window.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_windows.h"
#include "ui/drag_image.h"

#include <QApplication>
#include <QDrag>
#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QUndoStack>
#include <QWindow>

using namespace vrk;
using namespace vrk::testing;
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

// Presses the mouse at `from` in `item_view`, moves it and lets go at `to`. An item view starts
// its drag on a move, not on the press, and the drag's own event loop runs from inside
// that move, so the rest waits until the drag is under way.
void drag_within(QAbstractItemView* item_view, QPoint from, QPoint to)
{
    QWidget* widget = item_view->viewport();
    QWindow* window = widget->window()->windowHandle();
    const QPoint start = widget->mapTo(widget->window(), from);
    const QPoint end = widget->mapTo(widget->window(), to);
    QTimer rest;
    rest.setInterval(10);
    QObject::connect(&rest, &QTimer::timeout, window, [&rest, item_view, window, start, end] {
        if (!item_view->findChild<QDrag*>())
            return;
        rest.stop();
        QTest::mouseMove(window, (start + end) / 2);
        QTest::mouseMove(window, end);
        QTest::mouseRelease(window, Qt::LeftButton, {}, end);
    });
    rest.start();
    QCursor::setPos(window->mapToGlobal(start));
    QTest::mousePress(window, Qt::LeftButton, {}, start);
    // The first move readies the drag, the next one beyond the drag distance starts it.
    QTest::mouseMove(window, start + QPoint(0, 1));
    QTest::mouseMove(window, start + QPoint(0, QApplication::startDragDistance() + 5));
}

} // namespace

class TestRealDrag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void in_the_notes_window_data();
    void in_the_notes_window();
    void in_the_splash();
    void within_the_pilot_list_data();
    void within_the_pilot_list();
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
    main.findChild<QAction*>(QStringLiteral("mnunotes"))->trigger();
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

void TestRealDrag::within_the_pilot_list_data()
{
    QTest::addColumn<int>("from");
    QTest::addColumn<int>("onto"); // an entry's lower edge; -1: the empty space below the last
    QTest::addColumn<QStringList>("order");

    QTest::newRow("first below the last") << 0 << -1 << QStringList{"b", "c", "a"};
    QTest::newRow("last between the first two") << 2 << 0 << QStringList{"a", "c", "b"};
}

void TestRealDrag::within_the_pilot_list()
{
    QFETCH(int, from);
    QFETCH(int, onto);
    QFETCH(QStringList, order);
    const auto path = [](const QString& name) { return QStringLiteral("/p/%1.plr").arg(name); };

    vrk::testing::ScriptedDesktop desktop;
    MainWindow main(desktop);
    main.document().replace_pilots({path("a"), path("b"), path("c")});
    main.show();
    // Active, as the window a user drags in is: Ctrl+Z goes to it.
    main.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&main));
    auto* pilots = main.findChild<vrk::PilotListView*>(QStringLiteral("List1"));

    const QRect start = entry_rect(*pilots, from);
    const QRect last = entry_rect(*pilots, pilots->count() - 1);
    const QPoint end = onto < 0
                           ? QPoint(last.center().x(), last.bottom() + 2 * last.height())
                           : entry_rect(*pilots, onto).bottomLeft() + QPoint(start.width() / 2, -1);
    QUndoStack& history = *main.document().undo_stack();
    const int steps_before = history.index();
    drag_within(pilots, start.center(), end);

    QStringList expected;
    for (const QString& name : order)
        expected << path(name);
    QCOMPARE(main.document().pilot_entries(), expected);
    // The moved pilot is still the selected one.
    const QString moved = path(QStringList{"a", "b", "c"}.at(from));
    QCOMPARE(main.selected_pilot(), int(expected.indexOf(moved)));
    QVERIFY(desktop.messages.isEmpty() && desktop.dialogs.isEmpty());

    // The drag is one step of the history: Ctrl+Z puts the list back as it was.
    QCOMPARE(history.index(), steps_before + 1);
    QCOMPARE(history.undoText(), QStringLiteral("Move pilot"));
    QTest::keyClick(pilots, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(main.document().pilot_entries(), (QStringList{path("a"), path("b"), path("c")}));
    QCOMPARE(history.index(), steps_before);
    QVERIFY(desktop.messages.isEmpty() && desktop.dialogs.isEmpty());
}

QTEST_MAIN(TestRealDrag)
#include "test_real_drag.moc"
