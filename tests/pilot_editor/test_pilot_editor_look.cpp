// How the editor looks: frames, places, captions and names.
#include "editor_test_fixture.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenuBar>

using namespace vrk;
using namespace pilot_test;

// Checks the layout of the live pilot editor and its two dialogs: window frames, control
// positions, captions and accessible names. Qt Test calls init() before and cleanup() after each
// test function, and again for each data row, so no case sees the widgets of the one before. Slots
// ending in _data supply the rows for the slot of the same name, and the row's name is itself test
// data: the caption of a button or the title of a window. Widgets are looked up by object name,
// title, caption or accessible name, so changing one of these in the editor breaks the lookup
// before any geometry is compared.
class TestPilotEditorLook : public EditorTest {
    Q_OBJECT
private Q_SLOTS:
    void init() { start(); }
    void cleanup() { finish(); }

    void window_frame();
    void enhancement_grid();
    void forget_row();
    void button_places_data();
    void button_places();
    void texts_whole_and_named_data();
    void texts_whole_and_named();
    void opens_with_defaults();
};

// ---------------------------------------------------------------------------------------------
// Look

void TestPilotEditorLook::window_frame()
{
    PilotEditor& window = editor();
    QCOMPARE(window.objectName(), QStringLiteral("Form2"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Player add/edit"));
    // The menu bar above the fields makes the window that much taller.
    const auto* bar = child<QMenuBar>(&window, QStringLiteral("menuBar"));
    // The bar's height comes from its size hint because it depends on the font and style; only the
    // width is fixed. The window's height below is then 578 plus that height.
    QCOMPARE(bar->geometry(), QRect(0, 0, 665, bar->sizeHint().height()));
    QCOMPARE(window.size(), QSize(665, 578 + bar->height()));
    // Equal minimum and maximum sizes mean the user can't resize the window, which fixed control
    // positions depend on.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    const QPoint screen_centre = window.screen()->availableGeometry().center();
    // Centres are whole pixels, so an odd width or height can shift them by one. An offset of (1,
    // 1) adds up to 2 and passes; (2, 1) fails.
    QVERIFY((window.frameGeometry().center() - screen_centre).manhattanLength() <= 2);
}

void TestPilotEditorLook::enhancement_grid()
{
    QGroupBox* group = nullptr;
    for (QGroupBox* candidate : editor().findChildren<QGroupBox*>()) {
        if (candidate->title() == u"Robot Enhancement")
            group = candidate;
    }
    QVERIFY(group);
    QCOMPARE(group->geometry(), QRect(245, 5, 156, 276));

    // One box per cell, in rows of robots and columns 1 to 3, named for screen readers.
    QList<QCheckBox*> boxes = group->findChildren<QCheckBox*>();
    // Eleven rows of three. Without this count, a surplus box would go unnoticed, since the loops
    // below only look for the cells they expect.
    QCOMPARE(boxes.size(), 33);
    for (int robot = 0; robot < robot_count; ++robot) {
        for (int column = 0; column < 3; ++column) {
            const QString name =
                QStringLiteral("%1 %2").arg(robot_names().at(robot)).arg(column + 1);
            QCheckBox* cell = nullptr;
            for (QCheckBox* b : boxes) {
                if (b->accessibleName() == name)
                    cell = b;
            }
            QVERIFY2(cell, qPrintable(name));
            QVERIFY(cell->text().isEmpty());
            // The cell is found by accessible name and its neighbours by object name, which ties
            // the two numberings together. Object names count from 1 along the rows: for robot 1
            // and column 1 the cell is named "... 2", its left neighbour is Check4 and the box
            // above it is Check2.
            if (column > 0) {
                QCheckBox* left =
                    child<QCheckBox>(group, QStringLiteral("Check%1").arg(3 * robot + column));
                QCOMPARE(left->accessibleName(),
                         QStringLiteral("%1 %2").arg(robot_names().at(robot)).arg(column));
                // QRect::right() is the last pixel inside the box, so a greater x means that the
                // two share no pixel.
                QVERIFY(cell->x() > left->geometry().right() && cell->y() == left->y());
            }
            if (robot > 0) {
                QCheckBox* above = child<QCheckBox>(
                    group, QStringLiteral("Check%1").arg(3 * (robot - 1) + column + 1));
                // Rows may be packed tightly: a box may share up to two pixel rows with the one
                // above it.
                QVERIFY(cell->y() > above->geometry().bottom() - 2 && cell->x() == above->x());
            }
        }
    }
    // Robot names at the left of their rows, the column numbers above the columns.
    for (int robot = 0; robot < robot_count; ++robot) {
        // The first box of a row is Check1, Check4, Check7 and so on.
        QCheckBox* first = child<QCheckBox>(group, QStringLiteral("Check%1").arg(3 * robot + 1));
        bool found = false;
        for (QLabel* label : group->findChildren<QLabel*>()) {
            if (label->text() == robot_names().at(robot))
                found = label->y() == first->y() && label->geometry().right() < first->x();
        }
        QVERIFY2(found, qPrintable(robot_names().at(robot)));
    }
    // Here column counts from 1, so it is also the number in the object name of the top row's box.
    for (int column = 1; column <= 3; ++column) {
        QCheckBox* top = child<QCheckBox>(group, QStringLiteral("Check%1").arg(column));
        bool found = false;
        for (QLabel* label : group->findChildren<QLabel*>()) {
            if (label->text() == QString::number(column))
                found = label->geometry().bottom() < top->y() + 2 &&
                        label->geometry().center().x() - top->geometry().center().x() <= 2;
        }
        QVERIFY(found);
    }
}

void TestPilotEditorLook::forget_row()
{
    auto* arrows = child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"));
    QLineEdit* shown = box(&editor(), QStringLiteral("Text11"));
    QCOMPARE(arrows->size(), QSize(21, 21));
    QCOMPARE(arrows->y(), shown->y());
    QCOMPARE(shown->height(), 21);
    // right() + 1 is the first pixel past the text box, so the arrows touch it with neither gap
    // nor overlap.
    QCOMPARE(arrows->x(), shown->geometry().right() + 1);
    QVERIFY(shown->isReadOnly());
    QCOMPARE(arrows->accessibleName(), QStringLiteral("Forget"));
    QVERIFY(!shown->accessibleName().isEmpty());
}

void TestPilotEditorLook::button_places_data()
{
    // Each row's name must be the button's exact caption, because button_places() finds the button
    // by it.
    QTest::addColumn<QRect>("place");
    QTest::newRow("Secret options") << QRect(530, 360, 111, 36);
    QTest::newRow("Photo") << QRect(530, 405, 111, 36);
    QTest::newRow("Save") << QRect(10, 545, 101, 26);
    QTest::newRow("Return (w/o saving)") << QRect(125, 545, 106, 26);
    QTest::newRow("Load") << QRect(245, 545, 106, 26);
}

void TestPilotEditorLook::button_places()
{
    QFETCH(QRect, place);
    QPushButton* b = button(&editor(), QString::fromLatin1(QTest::currentDataTag()));
    // Position and height must match exactly; only the width has some play, as captions vary with
    // the font. Save, at x 10, may grow from 101 to 113 pixels and then ends before x 123, still
    // clear of the next button at 125.
    QCOMPARE(b->pos(), place.topLeft());
    QCOMPARE(b->height(), place.height());
    // A caption that needs it may widen its button a little, never onto its neighbour.
    QVERIFY(b->width() >= place.width() && b->width() <= place.width() + 12);
    for (QPushButton* other : editor().findChildren<QPushButton*>()) {
        if (other != b)
            QVERIFY(!other->geometry().intersects(b->geometry()));
    }
}

void TestPilotEditorLook::texts_whole_and_named_data()
{
    // The column holds the window's object name, and the row's name is the title it must show.
    QTest::addColumn<QString>("window");
    QTest::newRow("Player add/edit") << "Form2";
    QTest::newRow("Secret options") << "Form3";
    QTest::newRow("Pilot Photo editor") << "Form4";
}

// Every caption shown whole inside its control, no control over another, and every field named.
void TestPilotEditorLook::texts_whole_and_named()
{
    QFETCH(QString, window);
    // Form2 is already open; the other two are opened by their buttons, as a user would.
    if (window == u"Form3")
        click(&editor(), QStringLiteral("Secret options"));
    else if (window == u"Form4")
        click(&editor(), QStringLiteral("Photo"));
    QWidget* shown = window_named(window);
    QVERIFY(QTest::qWaitForWindowExposed(shown));
    QCOMPARE(shown->windowTitle(), QString::fromLatin1(QTest::currentDataTag()));
    QCOMPARE(shown->minimumSize(), shown->maximumSize());
    QVERIFY(!shown->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));

    QList<QWidget*> widgets;
    // findChildren() searches all levels, so widgets belonging to another window are dropped, as
    // are hidden ones. A combo box's direct children, such as its inner line edit, are parts of
    // one control and would fail the naming check on their own.
    for (QWidget* w : shown->findChildren<QWidget*>()) {
        if (w->window() == shown && w->isVisibleTo(shown) &&
            !w->parentWidget()->inherits("QComboBox"))
            widgets.append(w);
    }
    // Guards against a filter that drops nearly everything, which would let the loops below pass
    // without checking much.
    QVERIFY(widgets.size() > 5);
    // Buddies are gathered in a pass of their own, because a label may come after its field in the
    // list.
    QSet<QWidget*> buddies;
    for (QWidget* w : widgets) {
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            buddies.insert(label->buddy());
    }
    for (QWidget* w : widgets) {
        // Names the widget in failure messages; for a widget without a text property that part is
        // just empty.
        const QString what = w->objectName() + u' ' + w->property("text").toString();
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(what));
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(what));
            QVERIFY2(w->sizeHint().height() <= w->height(), qPrintable(what));
        }
        // The caption needs 4 pixels to spare: one 97 pixels wide just fits a button of 101.
        if (auto* b = qobject_cast<QPushButton*>(w))
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 4 <= b->width(),
                     qPrintable(what));
        if (auto* g = qobject_cast<QGroupBox*>(w))
            QVERIFY(g->fontMetrics().horizontalAdvance(g->title()) < g->width());
        // Geometry is relative to the parent, so only siblings can be compared.
        for (QWidget* other : widgets) {
            if (other != w && other->parentWidget() == w->parentWidget())
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(what + QStringLiteral(" / ") + other->objectName()));
        }
        // A check box with a caption names itself; one without, like the grid's cells, needs a
        // label as buddy or an accessible name, as the other fields do.
        const bool field =
            qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSlider*>(w) ||
            (qobject_cast<QCheckBox*>(w) && static_cast<QCheckBox*>(w)->text().isEmpty());
        if (field)
            QVERIFY2(buddies.contains(w) || !w->accessibleName().isEmpty(), qPrintable(what));
    }
}

void TestPilotEditorLook::opens_with_defaults()
{
    // Opening the editor makes neither dialog.
    QVERIFY(!m_window->windows().secret_options.existing() &&
            !m_window->windows().photo.existing());
    QCOMPARE(editor().record(), PilotRecord{});
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("0.03"));
    // The slider counts hundredths, so 3 is shown as 0.03.
    QCOMPARE(child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"))->value(), 3);

    auto* robots = child<QComboBox>(&editor(), QStringLiteral("cmbrobot"));
    QVERIFY(robots->isEditable());
    // The robots fill indexes 0 to 10, and RANDOM comes last at 11.
    QCOMPARE(robots->count(), 12);
    QCOMPARE(robots->itemText(0), QStringLiteral("Varkul"));
    QCOMPARE(robots->itemText(10), QStringLiteral("Zenora"));
    QCOMPARE(robots->itemText(11), QStringLiteral("RANDOM"));
    // Qt makes the first item current when an empty combo box is filled, so a blank start has to
    // be set on purpose.
    QCOMPARE(robots->currentText(), QString());
}

QTEST_MAIN(TestPilotEditorLook)
#include "test_pilot_editor_look.moc"
