// Drags with the mouse as a user does: press on a picture, move onto the drop spot, release.
// Runs on the offscreen platform, so that no other window on the screen can get in the way.
#include "shell/drag_image.h"
#include "shell/main_window.h"
#include "shell/notes_window.h"
#include "shell/splash_window.h"
#include "support/scripted_desktop.h"

#include <QPointer>
#include <QTest>
#include <QTimer>
#include <QWindow>

using namespace vrk;

namespace {

// Presses the mouse on `from` and, once the drag is under way, moves it to `to` and releases it.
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
    QTest::mousePress(window, Qt::LeftButton, {}, start);
}

QWidget* top_level(const QString& name)
{
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (widget->objectName() == name && widget->isVisible())
            return widget;
    }
    return nullptr;
}

} // namespace

class TestRealDrag : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void notes_icon_onto_the_drop_spot_data();
    void notes_icon_onto_the_drop_spot();
};

void TestRealDrag::notes_icon_onto_the_drop_spot_data()
{
    QTest::addColumn<bool>("from_icon");
    QTest::addColumn<bool>("opens");
    QTest::newRow("icon onto the spot") << true << true;
    QTest::newRow("spot onto itself") << false << false;
}

void TestRealDrag::notes_icon_onto_the_drop_spot()
{
    QFETCH(bool, from_icon);
    QFETCH(bool, opens);
    // Alone on the screen: the drag looks for the window under the mouse.
    QPointer<NotesWindow> notes = new NotesWindow(nullptr);
    notes->show();
    QVERIFY(QTest::qWaitForWindowExposed(notes));

    drag(from_icon ? static_cast<QWidget*>(notes->icon()) : notes->drop_spot(), notes->drop_spot());
    QCOMPARE(top_level(QStringLiteral("Form9")) != nullptr, opens);
    delete notes.data();
}

QTEST_MAIN(TestRealDrag)
#include "test_real_drag.moc"
