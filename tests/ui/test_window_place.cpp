// Where windows go: a fixed window too big for the screen scrolls, and a window put beside
// another keeps clear of it.
#include "ui/modal.h"
#include "ui/window_place.h"

#include <QDialog>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QSignalSpy>
#include <QTest>

#include <memory>

using namespace vrk;

namespace {

// A fixed dialog of `size` with its controls placed by hand: a field and a button in each
// corner, the tab order running from the bottom right corner backwards.
struct FixedDialog {
    // Owns the controls through Qt parentage. The raw pointers in the two lists stay usable only
    // as long as this dialog lives, also when a control has been moved to another parent inside
    // it.
    std::unique_ptr<QDialog> dialog = std::make_unique<QDialog>();
    QList<QPushButton*> buttons;
    QList<QWidget*> tab_order;

    explicit FixedDialog(QSize size)
    {
        dialog->setFixedSize(size);
        // Each corner holds a field 24 high and, 30 below its top, a button 30 high, so a block is
        // 100 by 60. Taking 110 off the width and 70 off the height leaves a margin of 10 at the
        // far edges.
        const QList<QPoint> corners{{10, 10},
                                    {size.width() - 110, 10},
                                    {10, size.height() - 70},
                                    {size.width() - 110, size.height() - 70}};
        for (const QPoint& corner : corners) {
            auto* field = new QLineEdit(dialog.get());
            field->setGeometry(QRect(corner, QSize(100, 24)));
            auto* button =
                new QPushButton(QStringLiteral("Button %1").arg(buttons.size()), dialog.get());
            button->setGeometry(QRect(corner + QPoint(0, 30), QSize(100, 30)));
            buttons << button;
            // Prepending the button first puts the field ahead of it. The list ends as field 3,
            // button 3, field 2 and so on to button 0, which differs from Qt's default order of
            // creation, so losing the explicit order would show.
            tab_order.prepend(button);
            tab_order.prepend(field);
        }
        // Pairs are linked from front to back, since each call places its second widget right
        // after its first.
        for (int i = 1; i < tab_order.size(); ++i)
            QWidget::setTabOrder(tab_order[i - 1], tab_order[i]);
    }
};

// Follows Qt's circular focus chain from the first widget of `from`, which must not be empty, and
// skips widgets outside the list, such as those a scroll area adds. A widget missing from the
// chain makes an earlier one come round again, so the result then differs from `from`.
QList<QWidget*> focus_chain(const QList<QWidget*>& from)
{
    QList<QWidget*> chain{from.constFirst()};
    while (chain.size() < from.size()) {
        QWidget* next = chain.constLast()->nextInFocusChain();
        while (!from.contains(next))
            next = next->nextInFocusChain();
        chain << next;
    }
    return chain;
}

} // namespace

// Qt Test pairs slots by name: a slot ending in `_data` fills a table, and the slot without that
// ending runs once for each row.
class TestWindowPlace : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void window_that_fits_is_left_alone();
    void window_too_big_scrolls();
    void place_beside_data();
    void place_beside();
    void place_covering_least_data();
    void place_covering_least();
};

void TestWindowPlace::window_that_fits_is_left_alone()
{
    FixedDialog fixed({400, 300});
    center_on_screen(*fixed.dialog);
    QVERIFY(!fixed.dialog->findChild<QScrollArea*>());
    QCOMPARE(fixed.dialog->minimumSize(), QSize(400, 300));
    QCOMPARE(fixed.dialog->maximumSize(), QSize(400, 300));
    // The controls must still sit directly on the dialog, not on a page put in between.
    QCOMPARE(fixed.buttons[3]->parentWidget(), fixed.dialog.get());
}

void TestWindowPlace::window_too_big_scrolls()
{
    const QRect available = QGuiApplication::primaryScreen()->availableGeometry();
    // Larger than the available area in both directions, whatever screen the test runs on.
    const QSize full = available.size() + QSize(300, 200);
    FixedDialog fixed(full);
    QDialog& dialog = *fixed.dialog;
    // Taken before the call that may give the button a new parent. Geometry is relative to the
    // parent, so equal values later mean the same place on the page.
    const QRect last_place = fixed.buttons[3]->geometry();
    center_on_screen(dialog);
    dialog.show();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));

    QVERIFY(available.contains(dialog.frameGeometry()));
    auto* area = dialog.findChild<QScrollArea*>();
    QVERIFY(area);
    // Laid out as before, on a page of the full size, the tab order unchanged.
    QCOMPARE(area->widget()->size(), full);
    QCOMPARE(fixed.buttons[3]->geometry(), last_place);
    QCOMPARE(focus_chain(fixed.tab_order), fixed.tab_order);
    // Every button can be scrolled to and clicked where it shows.
    for (QPushButton* button : fixed.buttons) {
        area->ensureWidgetVisible(button);
        // Mapped only after scrolling, because the position within the dialog depends on the
        // scroll offset. The viewport is mapped to the same coordinates for the comparison.
        const QRect shown(button->mapTo(&dialog, QPoint()), button->size());
        QVERIFY2(QRect(area->viewport()->mapTo(&dialog, QPoint()), area->viewport()->size())
                     .contains(shown),
                 qPrintable(button->text()));
        // Being inside the viewport is not enough: this also fails if another widget lies over the
        // button's centre.
        QCOMPARE(dialog.childAt(shown.center()), button);
        QSignalSpy clicked(button, &QPushButton::clicked);
        QTest::mouseClick(button, Qt::LeftButton);
        QCOMPARE(clicked.size(), 1);
    }
    // Made bigger, up to its full size, nothing needs scrolling.
    dialog.resize(dialog.maximumSize());
    QVERIFY(dialog.width() >= full.width() && dialog.height() >= full.height());
}

void TestWindowPlace::place_beside_data()
{
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("placed");
    QTest::addColumn<QSize>("smallest");

    const QSize wanted(400, 300);
    const QSize small(150, 120);
    QTest::newRow("room on the right")
        << QRect(100, 100, 300, 200) << wanted << QRect(400, 100, 400, 300) << small;
    // Below starts at y 100 + 200 = 300. At the owner's left of 700 a width of 400 would pass the
    // screen's edge, so x moves back to 1000 - 400 = 600.
    QTest::newRow("at the right edge, below")
        << QRect(700, 100, 300, 200) << wanted << QRect(600, 300, 400, 300) << small;
    QTest::newRow("only left") << QRect(500, 400, 500, 400) << wanted << QRect(100, 400, 400, 300)
                               << small;
    QTest::newRow("only above") << QRect(0, 400, 1000, 400) << wanted << QRect(0, 100, 400, 300)
                                << small;
    QTest::newRow("low on the right: moved up")
        << QRect(100, 650, 300, 100) << wanted << QRect(400, 500, 400, 300) << small;
    // The strips left are 150 wide on the right, 100 on the left, 100 high above and 50 below. The
    // right one just meets the smallest width of 150, and the height stays as wanted.
    QTest::newRow("no full room: the biggest, smaller")
        << QRect(100, 100, 750, 650) << wanted << QRect(850, 100, 150, 300) << small;
    QTest::newRow("no room at all: below the menu bar, at the smallest width")
        << QRect(0, 0, 1000, 800) << wanted << QRect(0, 40, 150, 300) << small;
    // The Compiler window: never narrower than 640, so over the owner rather than squeezed.
    const QSize compiler(760, 600);
    QTest::newRow("no side 640 wide: below the menu bar at 640")
        << QRect(100, 100, 750, 650) << compiler << QRect(100, 140, 640, 600) << QSize(640, 200);
    // The right side offers 1000 - 300 = 700, less than the 760 wanted but above the minimum of
    // 640.
    QTest::newRow("a side 640 wide: beside, smaller")
        << QRect(0, 0, 300, 800) << compiler << QRect(300, 0, 700, 600) << QSize(640, 200);
    QTest::newRow("the screen narrower than the smallest: the screen's width")
        << QRect(100, 100, 750, 650) << compiler << QRect(0, 140, 1000, 600) << QSize(1200, 200);
}

void TestWindowPlace::place_beside()
{
    QFETCH(QRect, owner);
    QFETCH(QSize, wanted);
    QFETCH(QRect, placed);
    QFETCH(QSize, smallest);

    const QRect available(0, 0, 1000, 800);
    // The owner's title bar and menu bar.
    const QRect menu_bar(owner.left(), owner.top(), owner.width(), 40);
    // The qualifier is needed: inside this slot the plain name would find the slot itself.
    const QRect frame = vrk::place_beside(owner, wanted, smallest, available, menu_bar);
    QCOMPARE(frame, placed);
    QVERIFY(available.contains(frame));
    QVERIFY(!frame.intersects(menu_bar));
}

void TestWindowPlace::place_covering_least_data()
{
    QTest::addColumn<QRect>("available");
    QTest::addColumn<QRect>("owner");
    QTest::addColumn<QSize>("wanted");
    QTest::addColumn<QRect>("placed");

    const QRect screen(0, 0, 1000, 800);
    const QSize wanted(400, 300);
    QTest::newRow("room on the right")
        << screen << QRect(100, 100, 300, 200) << wanted << QRect(400, 100, 400, 300);
    QTest::newRow("room below only")
        << screen << QRect(300, 100, 600, 300) << wanted << QRect(300, 400, 400, 300);
    // The pilots table beside a main window in the middle of a 1280 by 1024 screen: no side
    // has room, and the left edge covers a little less than the right.
    QTest::newRow("no side has room: at the nearer edge, below the bars")
        << QRect(0, 0, 1280, 1024) << QRect(352, 325, 578, 416) << QSize(902, 702)
        << QRect(0, 365, 642, 659);
    QTest::newRow("on a second screen") << QRect(1280, 0, 1280, 1024) << QRect(1632, 325, 578, 416)
                                        << QSize(902, 702) << QRect(1280, 365, 642, 659);
    QTest::newRow("an owner that fills the screen: the smallest, below the bars")
        << screen << screen << QSize(1200, 900) << QRect(0, 40, 642, 760);
    // The 600 above the owner is less than the 700 wanted but more than the smallest height of
    // 400, so only the height shrinks.
    QTest::newRow("room above, not for the whole height: above, lower")
        << screen << QRect(100, 600, 800, 200) << QSize(900, 700) << QRect(100, 0, 900, 600);
    // Above there is 350, under the smallest height of 400. Below the bars, 800 - 390 = 410 is
    // enough. The x of 358 is 1000 - 642, the frame flush with the right edge.
    QTest::newRow("no room above: below the bars, covering the least")
        << screen << QRect(100, 350, 800, 450) << QSize(900, 700) << QRect(358, 390, 642, 410);
}

void TestWindowPlace::place_covering_least()
{
    QFETCH(QRect, available);
    QFETCH(QRect, owner);
    QFETCH(QSize, wanted);
    QFETCH(QRect, placed);

    const QRect bars(owner.left(), owner.top(), owner.width(), 40);
    // The pilots table's smallest frame.
    const QSize smallest(std::min(642, wanted.width()), 400);
    const QRect frame = vrk::place_covering_least(owner, wanted, smallest, available, bars);
    QCOMPARE(frame, placed);
    QVERIFY(available.contains(frame));
}

// Supplies a `main` with the application object that widgets need. The moc output is included
// after it because the `Q_OBJECT` class is declared in a source file, not a header.
QTEST_MAIN(TestWindowPlace)
#include "test_window_place.moc"
