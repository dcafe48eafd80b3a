/*
 * Drives the pilot editor through its real widgets and checks what the user sees, what reaches a
 * pilot file and how long the windows live. Before a test a main window is built on a scripted
 * desktop and the editor is opened by its button. A test queues file names and replies on the
 * desktop first and then clicks, because Load and Save take them from that queue while the click
 * is still running. Afterwards it compares the messages and dialogs the desktop recorded, the
 * widgets, the editor's record and the bytes on disk. The expected bytes come from a default file
 * spelt out by hand, so they do not depend on the code that writes pilot files.
 */
#include "pilot_editor/rules/pilot_fields.h"
#include "pilot_editor/spin_arrows.h"
#include "pilot_test_support.h"
#include "support/special_files.h"

#include <QAbstractSlider>
#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QDir>
#include <QGroupBox>
#include <QGuiApplication>
#include <QLabel>
#include <QScreen>
#include <QTemporaryDir>
#include <QToolButton>
#include <QWindow>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::drop_discarded_windows;
using vrk::testing::first_lines;
using vrk::testing::read_bytes;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

namespace {

// A pilot file of all defaults, spelt out line by line.
QByteArray default_pilot_file()
{
    // The position in this list is the item number used in the tests, counted from 1: three texts
    // are items 1 to 3, so arm_speed is item 6, forget item 33 and no_movement item 92. A changed
    // count shifts the items after it.
    QList<QByteArray> lines;
    const auto add = [&lines](int count, const QByteArray& line) {
        for (int i = 0; i < count; ++i)
            lines.append(line);
    };
    add(3, "");     // robot, quote, name
    add(8, "0");    // wins .. stun_resistance
    add(10, "1");   // speed .. attitude_sniper
    add(9, "0");    // the appreciations
    add(1, "1");    // money
    add(1, "0");    // learning
    // The blanks on both sides are part of the stored bytes, here as for the switches and the
    // grid, while the plain numbers have none. Save is compared byte by byte, so dropping them
    // would fail the tests.
    add(1, " 3 ");  // forget
    add(4, "1");    // colours, winnings
    add(1, "0");    // required_enemy
    add(5, "1");    // required_max_rank .. required_difficulty
    add(1, "");     // required_fighter
    add(11, " 0 "); // the secret switches
    add(1, "");     // photo_filename
    add(1, "0");    // photo_number
    add(1, "");     // sex
    add(34, " 0 "); // the enhancement grid, no_movement
    return vrk::testing::crlf_lines(lines);
}

// A default pilot file with line `item` replaced.
QByteArray pilot_file_with(int item, const QByteArray& line)
{
    // Items count from 1, so pilot_file_with(33, " 150 ") replaces the forget line and leaves the
    // other 91 lines at their defaults.
    return vrk::testing::with_line(default_pilot_file(), item, line);
}

} // namespace

// QtTest runs the private slots as tests. A slot whose name ends in _data is not a test itself but
// fills the table for the slot it is named after, which then runs once for each row, so the two
// must keep matching names.
class TestPilotEditor : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest knows init and cleanup by these names and calls them around each test and each data
    // row, so no row sees the windows of the one before.
    void init();
    void cleanup();

    void window_frame();
    void group_places_data();
    void group_places();
    void enhancement_grid();
    void forget_row();
    void button_places_data();
    void button_places();
    void texts_whole_and_named_data();
    void texts_whole_and_named();
    void opens_with_defaults();

    void typing_runs_rules_data();
    void typing_runs_rules();
    void editing_inside_a_text_is_ruled_too();
    void forget_arrows();
    void forget_in_the_users_locale();

    void default_pilot_file_bytes();
    void load_then_save_gives_same_bytes();
    void long_texts_load_whole();
    void load_applies_rules_data();
    void load_applies_rules();
    void load_refuses_broken_files_data();
    void load_refuses_broken_files();
    void load_unopenable_name_data();
    void load_unopenable_name();
    void load_of_what_is_no_file_says_why();
    void save_under_existing_name_data();
    void save_under_existing_name();
    void lists_keep_partial_names_data();
    void lists_keep_partial_names();
    void save_refuses_unstorable_text_data();
    void save_refuses_unstorable_text();
    void save_failure_is_reported_data();
    void save_failure_is_reported();

    void escape_keeps_the_window_data();
    void escape_keeps_the_window();
    void leaving_discards_the_editor_data();
    void leaving_discards_the_editor();
    void dialogs_show_over_the_editor_data();
    void dialogs_show_over_the_editor();
    void next_pilot_carries_secret_options_and_photo();
    void file_new_resets_the_dialogs();

private:
    // Dereferences without a check, so it may be called only while an editor exists: after
    // open_editor() and before the editor is left. It asks for the existing window and never makes
    // one.
    PilotEditor& editor() const { return *m_window->windows().form2.existing(); }
    void open_editor();
    QWidget* window_named(const QString& name);
    // Gives a full path inside the temporary folder, so tests name files by their short names and
    // write nowhere else.
    QString path(const QString& name) const { return m_dir.filePath(name); }

    // Working folder as init() found it, put back by cleanup().
    QString m_start_folder;
    // Lives as long as the test object, not just for one test, which is why cleanup() has to empty
    // it.
    QTemporaryDir m_dir;
    // Declared before m_window, which holds on to it: members are destroyed in reverse order, so
    // the window goes first even if cleanup() did not run.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestPilotEditor::init()
{
    QVERIFY(m_dir.isValid());
    m_start_folder = QDir::currentPath();
    m_desktop = std::make_unique<ScriptedDesktop>();
    // The main window is handed the scripted desktop, so file dialogs and message boxes are
    // answered from the queue and recorded instead of stopping the run.
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    // Later checks read frame geometry and send clicks, which need a window that is really on
    // screen.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    open_editor();
}

void TestPilotEditor::cleanup()
{
    // The window goes before the desktop it was built on; the other order would leave it with a
    // dangling reference while it closes.
    m_window.reset();
    m_desktop.reset();
    // Closed windows are deleted later, not at once. Flushing them here keeps leftovers of one
    // test from living on into the next.
    drop_discarded_windows();
    // Undoes the German default set by forget_in_the_users_locale(), which would otherwise turn
    // "0.03" into "0,03" in later tests.
    QLocale::setDefault(QLocale::system());
    QDir::setCurrent(m_start_folder);
    // Empties the shared folder. A leftover file would bring up an overwrite question in a later
    // test that has scripted no answer, and folders such as "taken.plr" need the recursive removal
    // because QFile::remove() takes only files.
    for (const QString& name :
         QDir(m_dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot))
        QFileInfo(path(name)).isDir() ? QDir(path(name)).removeRecursively()
                                      : QFile::remove(path(name));
}

// Opens the editor the way a user does. init() calls it for the first editor, and tests that leave
// the editor call it again to see what a new one starts with.
void TestPilotEditor::open_editor()
{
    click(m_window.get(), QStringLiteral("Create/edit Pilot"));
    QVERIFY(m_window->windows().form2.existing());
    QVERIFY(QTest::qWaitForWindowExposed(&editor()));
}

// Maps the object names in the data tables to windows. For the two dialogs it uses get(), which
// gives a window even if none has been opened, so a test that must notice a missing dialog has to
// ask existing() instead. Any other name means the editor.
QWidget* TestPilotEditor::window_named(const QString& name)
{
    DataWindows& windows = m_window->windows();
    if (name == u"Form3")
        return &windows.form3.get();
    if (name == u"Form4")
        return &windows.form4.get();
    return &editor();
}

// ---------------------------------------------------------------------------------------------
// Look

void TestPilotEditor::window_frame()
{
    PilotEditor& window = editor();
    QCOMPARE(window.objectName(), QStringLiteral("Form2"));
    QCOMPARE(window.windowTitle(), QStringLiteral("Player add/edit"));
    QCOMPARE(window.size(), QSize(665, 578));
    // Equal minimum and maximum sizes are what make the window impossible to resize.
    QCOMPARE(window.minimumSize(), window.maximumSize());
    const Qt::WindowFlags flags = window.windowFlags();
    QVERIFY(flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(window.windowModality(), Qt::ApplicationModal);
    // The frame, title bar included, is centred, not just the contents. Two pixels of slack in all
    // cover the rounding of odd sizes.
    const QPoint screen_centre = window.screen()->availableGeometry().center();
    QVERIFY((window.frameGeometry().center() - screen_centre).manhattanLength() <= 2);
}

// The row tag is also the title by which group_places() finds the group, so it must be spelt
// exactly as on screen. The same holds for the row texts, which are compared letter by letter with
// the labels.
void TestPilotEditor::group_places_data()
{
    QTest::addColumn<QRect>("place");
    QTest::addColumn<QStringList>("rows");

    QTest::newRow("Personal") << QRect(10, 5, 226, 276)
                              << QStringList{"Name",         "Quote",       "Robot", "Wins",
                                             "Losses",       "Speed",       "Power", "Endurance",
                                             "Offence pref", "Defence pref"};
    QTest::newRow("Attitudes") << QRect(410, 5, 241, 156)
                               << QStringList{"Attitude normal", "Attitude hyper", "Attitute jump",
                                              "Attitude defence", "Attitude snyper"};
    QTest::newRow("Robot specs") << QRect(410, 170, 241, 176)
                                 << QStringList{"Arm Speed", "Arm Power", "Leg Speed",
                                                "Leg Power", "Armour",    "Stun Resistance"};
    QTest::newRow("Appreciations")
        << QRect(10, 290, 256, 246)
        << QStringList{"Ap Throw", "Ap Special", "Ap Jump",    "Ap Low",   "Ap Middle",
                       "Ap High",  "Jump pref",  "Move Forwd", "Move Back"};
    QTest::newRow("Money") << QRect(275, 290, 126, 56) << QStringList{"Money"};
    QTest::newRow("Misc.") << QRect(275, 355, 231, 181)
                           << QStringList{"Learning", "Forget",  "Color 1",
                                          "Color 2",  "Color 3", "Winnings"};
}

// Each group at its place, its rows top to bottom: label, field, range caption.
void TestPilotEditor::group_places()
{
    QFETCH(QRect, place);
    QFETCH(QStringList, rows);

    QGroupBox* group = nullptr;
    for (QGroupBox* candidate : editor().findChildren<QGroupBox*>()) {
        if (candidate->title() == QString::fromLatin1(QTest::currentDataTag()))
            group = candidate;
    }
    // Without this check a title that no group bears would lead to a null dereference on the next
    // line.
    QVERIFY(group);
    QCOMPARE(group->geometry(), place);

    QList<QLabel*> labels;
    // Only a label with a buddy names a field. The others in the group are range captions, which
    // are looked for further down.
    for (QLabel* label : group->findChildren<QLabel*>()) {
        if (label->buddy())
            labels.append(label);
    }
    // findChildren() gives the order of creation, so the labels are sorted by height to compare
    // what the user reads from top to bottom.
    std::sort(labels.begin(), labels.end(), [](QLabel* a, QLabel* b) { return a->y() < b->y(); });
    QStringList shown;
    for (QLabel* label : labels) {
        shown.append(label->text());
        QWidget* field = label->buddy();
        // The buddy of this label is not the box that shows the number, so the box is put in its
        // place to be checked for position and for what lies to its right.
        if (label->text() == u"Forget")
            field = box(&editor(), QStringLiteral("Text11"));
        QCOMPARE(field->y(), label->y());
        QVERIFY2(field->x() > label->geometry().right(), qPrintable(label->text()));
        // Turns the label back into an item number to ask for that item's caption. The search
        // covers items 1 to 37, robot to winnings, which are the ones the editor itself shows; the
        // rest belong to the dialogs and the grid.
        const QString caption = pilot_field_range_caption([&] {
            for (int item = 1; item <= 37; ++item) {
                if (pilot_field_label(item) == label->text())
                    return item;
            }
            return 0;
        }());
        if (caption.isEmpty())
            continue;
        bool found = false;
        for (QLabel* other : group->findChildren<QLabel*>()) {
            // The caption must stand in the same row, because several fields can have the same
            // range and a caption further down would otherwise count for this one.
            if (other->text() == caption && other->y() == label->y())
                found = other->x() > field->geometry().right();
        }
        QVERIFY2(found, qPrintable(label->text() + QStringLiteral(" ") + caption));
    }
    QCOMPARE(shown, rows);
}

// Finds each cell by its accessible name and its neighbours by object name. Both ways of naming
// must therefore agree with the places on screen, or a box would be announced as a different one
// from the one it sets.
void TestPilotEditor::enhancement_grid()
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
    // 11 robots times 3 columns.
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
            if (column > 0) {
                // Object names count from 1 along the rows, so a cell is Check(3 * robot + column
                // + 1) and its left neighbour one less. For robot 1, column 1 the cell is Check5,
                // the left one Check4 and the one above Check2.
                QCheckBox* left =
                    child<QCheckBox>(group, QStringLiteral("Check%1").arg(3 * robot + column));
                QCOMPARE(left->accessibleName(),
                         QStringLiteral("%1 %2").arg(robot_names().at(robot)).arg(column));
                QVERIFY(cell->x() > left->geometry().right() && cell->y() == left->y());
            }
            if (robot > 0) {
                QCheckBox* above = child<QCheckBox>(
                    group, QStringLiteral("Check%1").arg(3 * (robot - 1) + column + 1));
                // Rows stand close together: the comparison lets two neighbours share at most two
                // rows of pixels, while the columns must line up exactly.
                QVERIFY(cell->y() > above->geometry().bottom() - 2 && cell->x() == above->x());
            }
        }
    }
    // Robot names at the left of their rows, the column numbers above the columns.
    for (int robot = 0; robot < robot_count; ++robot) {
        // First box of the row, for example Check4 for robot 1; the name must be level with it and
        // end before it starts.
        QCheckBox* first = child<QCheckBox>(group, QStringLiteral("Check%1").arg(3 * robot + 1));
        bool found = false;
        for (QLabel* label : group->findChildren<QLabel*>()) {
            if (label->text() == robot_names().at(robot))
                found = label->y() == first->y() && label->geometry().right() < first->x();
        }
        QVERIFY2(found, qPrintable(robot_names().at(robot)));
    }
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

// The forget value has no box to type in: a read-only text shows it and the arrows beside it
// change it. This test covers how the pair looks, forget_arrows() how it works.
void TestPilotEditor::forget_row()
{
    auto* arrows = child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"));
    QLineEdit* shown = box(&editor(), QStringLiteral("Text11"));
    QCOMPARE(arrows->size(), QSize(21, 21));
    QCOMPARE(arrows->y(), shown->y());
    QCOMPARE(shown->height(), 21);
    // QRect::right() is the last pixel inside the box, so one more is the first pixel outside: the
    // arrows touch the box without covering it.
    QCOMPARE(arrows->x(), shown->geometry().right() + 1);
    QVERIFY(shown->isReadOnly());
    // The arrows show no text, so a screen reader has only this name to announce.
    QCOMPARE(arrows->accessibleName(), QStringLiteral("Forget"));
    QVERIFY(!shown->accessibleName().isEmpty());
}

// The tags are the captions by which button_places() finds the buttons.
void TestPilotEditor::button_places_data()
{
    QTest::addColumn<QRect>("place");
    QTest::newRow("Secret options") << QRect(530, 360, 111, 36);
    QTest::newRow("Photo") << QRect(530, 405, 111, 36);
    QTest::newRow("Save") << QRect(10, 545, 101, 26);
    QTest::newRow("Return (w/o saving)") << QRect(125, 545, 106, 26);
    QTest::newRow("Load") << QRect(245, 545, 106, 26);
}

void TestPilotEditor::button_places()
{
    QFETCH(QRect, place);
    QPushButton* b = button(&editor(), QString::fromLatin1(QTest::currentDataTag()));
    // Position and height are exact; only the width has some play, since the width of a caption
    // depends on the font.
    QCOMPARE(b->pos(), place.topLeft());
    QCOMPARE(b->height(), place.height());
    // A caption that needs it may widen its button a little, never onto its neighbour.
    QVERIFY(b->width() >= place.width() && b->width() <= place.width() + 12);
    for (QPushButton* other : editor().findChildren<QPushButton*>()) {
        if (other != b)
            QVERIFY(!other->geometry().intersects(b->geometry()));
    }
}

void TestPilotEditor::texts_whole_and_named_data()
{
    QTest::addColumn<QString>("window");
    QTest::newRow("Player add/edit") << "Form2";
    QTest::newRow("Secret options") << "Form3";
    QTest::newRow("Pilot Photo editor") << "Form4";
}

// Every caption shown whole inside its control, no control over another, and every field named.
void TestPilotEditor::texts_whole_and_named()
{
    QFETCH(QString, window);
    // A dialog is opened by its button so that it is laid out and visible. The editor needs no
    // click, as init() has opened it already.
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
    // Leaves out what sits in a window of its own, such as a drop-down list, what is hidden, and
    // the inner parts of a combo box, which fill their parent and overlap by design.
    for (QWidget* w : shown->findChildren<QWidget*>()) {
        if (w->window() == shown && w->isVisibleTo(shown) &&
            !w->parentWidget()->inherits("QComboBox"))
            widgets.append(w);
    }
    // Guards against an empty pass: if the filter let nothing through, the loops below would check
    // nothing and still succeed.
    QVERIFY(widgets.size() > 5);
    // Collected in a pass of its own, because a label may come after its field in the list and the
    // field would then look unnamed.
    QSet<QWidget*> buddies;
    for (QWidget* w : widgets) {
        if (auto* label = qobject_cast<QLabel*>(w); label && label->buddy())
            buddies.insert(label->buddy());
    }
    for (QWidget* w : widgets) {
        const QString what = w->objectName() + u' ' + w->property("text").toString();
        QVERIFY2(w->parentWidget()->rect().contains(w->geometry()), qPrintable(what));
        // For these two the size hint is the room the text needs, so a control smaller than its
        // hint would cut the text off.
        if (qobject_cast<QLabel*>(w) || qobject_cast<QCheckBox*>(w)) {
            QVERIFY2(w->sizeHint().width() <= w->width(), qPrintable(what));
            QVERIFY2(w->sizeHint().height() <= w->height(), qPrintable(what));
        }
        // A button's size hint includes style margins that are wider than the caption needs, so
        // the text itself is measured, with four pixels to spare.
        if (auto* b = qobject_cast<QPushButton*>(w))
            QVERIFY2(b->fontMetrics().horizontalAdvance(b->text()) + 4 <= b->width(),
                     qPrintable(what));
        if (auto* g = qobject_cast<QGroupBox*>(w))
            QVERIFY(g->fontMetrics().horizontalAdvance(g->title()) < g->width());
        for (QWidget* other : widgets) {
            // Geometry is relative to the parent, so only siblings can be compared; a group box
            // and its contents are not an overlap.
            if (other != w && other->parentWidget() == w->parentWidget())
                QVERIFY2(!other->geometry().intersects(w->geometry()),
                         qPrintable(what + QStringLiteral(" / ") + other->objectName()));
        }
        // Text boxes, lists, sliders and check boxes without a caption do not say what they are.
        // Each needs a label pointing at it or an accessible name.
        const bool field =
            qobject_cast<QLineEdit*>(w) || qobject_cast<QComboBox*>(w) ||
            qobject_cast<QAbstractSlider*>(w) ||
            (qobject_cast<QCheckBox*>(w) && static_cast<QCheckBox*>(w)->text().isEmpty());
        if (field)
            QVERIFY2(buddies.contains(w) || !w->accessibleName().isEmpty(), qPrintable(what));
    }
}

void TestPilotEditor::opens_with_defaults()
{
    // Opening the editor makes neither dialog.
    QVERIFY(!m_window->windows().form3.existing() && !m_window->windows().form4.existing());
    // The widgets are read back into a record, so this covers the fields of the whole pilot, not
    // just those checked one by one below.
    QCOMPARE(editor().record(), PilotRecord{});
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("0.03"));
    QCOMPARE(child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"))->value(), 3);

    auto* robots = child<QComboBox>(&editor(), QStringLiteral("cmbrobot"));
    QVERIFY(robots->isEditable());
    // The 11 robots and RANDOM after them. The list is editable and starts with no text, so no
    // robot is chosen for the user.
    QCOMPARE(robots->count(), 12);
    QCOMPARE(robots->itemText(0), QStringLiteral("Varkul"));
    QCOMPARE(robots->itemText(10), QStringLiteral("Zenora"));
    QCOMPARE(robots->itemText(11), QStringLiteral("RANDOM"));
    QCOMPARE(robots->currentText(), QString());
}

// ---------------------------------------------------------------------------------------------
// Rules while typing

void TestPilotEditor::typing_runs_rules_data()
{
    // "keys" is typed into the emptied field one key at a time and "held" is what must stand there
    // afterwards. The rules run after each key, so the result can differ from ruling the finished
    // text once.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("held");

    // 9 is within the range and stays; the next key makes 95, which is cut to 9.
    QTest::newRow("Arm Speed 95") << "txtarmsp"
                                  << "95"
                                  << "9";
    QTest::newRow("Arm Speed 5abc") << "txtarmsp"
                                    << "5abc"
                                    << "5abc";
    // Key by key: 12 becomes 9 before the letters come.
    QTest::newRow("Stun Resistance 12abc") << "txtstunres"
                                           << "12abc"
                                           << "9abc";
    // Being empty is allowed here, unlike in the colour fields below.
    QTest::newRow("Speed emptied") << "txtspeed"
                                   << ""
                                   << "";
    QTest::newRow("Defence pref 250") << "txtdef"
                                      << "250"
                                      << "200";
    QTest::newRow("Attitude snyper 151") << "txtatsnyp"
                                         << "151"
                                         << "150";
    // The text is read as a number with an exponent: "1" and "1e" pass, then "1e3" is 1000 and is
    // cut to 400.
    QTest::newRow("Ap Throw 1e3") << "Text1"
                                  << "1e3"
                                  << "400";
    QTest::newRow("Move Back -401") << "Text9"
                                    << "-401"
                                    << "-400";
    // The blank does not end the number: "1 6" counts as 16, which is above the limit and becomes
    // 15.
    QTest::newRow("Learning 1 6") << "Text10"
                                  << "1 6"
                                  << "15";
    // An emptied colour becomes 1 at once, so what is typed next follows the 1.
    QTest::newRow("Color 1 emptied") << "Text12"
                                     << ""
                                     << "1";
    QTest::newRow("Color 2 5 after emptying") << "Text13"
                                              << "5"
                                              << "15";
    // The field holds 1 after emptying, so typing 7 makes 17, which is cut to 16. In the row
    // above, 15 is within the limit and stays.
    QTest::newRow("Color 3 7 after emptying") << "Text14"
                                              << "7"
                                              << "16";
    QTest::newRow("Wins takes anything") << "txtwins"
                                         << "99999"
                                         << "99999";
    QTest::newRow("Winnings takes anything") << "Text15"
                                             << "lots"
                                             << "lots";
}

void TestPilotEditor::typing_runs_rules()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, held);
    QLineEdit* typed_into = box(&editor(), field);
    retype(typed_into, keys);
    QCOMPARE(typed_into->text(), held);
    // When a rule replaces the text, the cursor must end up behind it, or the next key would land
    // in the middle of the number.
    QCOMPARE(typed_into->cursorPosition(), held.size());
}

// Covers the ways of changing a text other than typing at its end: a key in front of what is there
// and a paste that brings the whole text at once.
void TestPilotEditor::editing_inside_a_text_is_ruled_too()
{
    QLineEdit* learning = box(&editor(), QStringLiteral("Text10"));
    retype(learning, QStringLiteral("1"));
    // With the cursor moved to the start, typing 9 before the 1 makes 91, not 19. Either would be
    // cut to 15, and the cursor is then expected at the end, behind both digits.
    QTest::keyClick(learning, Qt::Key_Home);
    QTest::keyClicks(learning, QStringLiteral("9"));
    QCOMPARE(learning->text(), QStringLiteral("15"));
    QCOMPARE(learning->cursorPosition(), 2);

    QLineEdit* jump = box(&editor(), QStringLiteral("Text7"));
    // The paste arrives as one change, so no shorter text is ruled on the way: -1e9 goes straight
    // to the lower limit of -400.
    QGuiApplication::clipboard()->setText(QStringLiteral("-1e9"));
    retype(jump, QString());
    QTest::keyClick(jump, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(jump->text(), QStringLiteral("-400"));
}

// The arrows hold whole hundredths from 0 to 300 and the box shows them divided by 100. The steps
// below build on one another, starting from the default of 3, so their order matters.
void TestPilotEditor::forget_arrows()
{
    auto* arrows = child<SpinArrows>(&editor(), QStringLiteral("VScroll29"));
    QLineEdit* shown = box(&editor(), QStringLiteral("Text11"));
    auto* up = arrows->up_arrow();
    auto* down = arrows->down_arrow();
    QVERIFY(up->geometry().bottom() < down->geometry().top());

    // Two clicks take 3 to 5, which is shown as 0.05. The upper arrow raises the value.
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(arrows->value(), 5);
    QCOMPARE(shown->text(), QStringLiteral("0.05"));
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(shown->text(), QStringLiteral("0.04"));

    // The box is for reading only.
    QTest::keyClicks(shown, QStringLiteral("9"));
    QCOMPARE(shown->text(), QStringLiteral("0.04"));

    arrows->setFocus();
    // End goes to the top of the range, 300, which is shown as 3 without decimals. The click after
    // it must stop there instead of wrapping round.
    QTest::keyClick(arrows, Qt::Key_End);
    QCOMPARE(shown->text(), QStringLiteral("3"));
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(arrows->value(), 300);
    // A page is a single step, so 300 becomes 299 and not something far lower.
    QTest::keyClick(arrows, Qt::Key_PageDown);
    QCOMPARE(shown->text(), QStringLiteral("2.99"));
    QTest::keyClick(arrows, Qt::Key_Home);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(arrows->value(), 0);
    QCOMPARE(shown->text(), QStringLiteral("0"));
    QTest::keyClick(arrows, Qt::Key_Up);
    QCOMPARE(shown->text(), QStringLiteral("0.01"));
    // The record keeps the hundredths as a whole number: 1, not 0.01.
    QCOMPARE(editor().record().forget, 1);
}

void TestPilotEditor::forget_in_the_users_locale()
{
    // The editor that init() opened already shows its number in the old format, so it is left and
    // a new one opened after the locale has changed.
    click(&editor(), QStringLiteral("Return (w/o saving)"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open_editor();
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("0,03"));
    // 150 hundredths are 1.5, written with a decimal comma in German and without a trailing zero.
    child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"))->setValue(150);
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("1,5"));
}

// ---------------------------------------------------------------------------------------------
// Pilot files

void TestPilotEditor::default_pilot_file_bytes()
{
    // The name is given without a suffix, yet the file read below is fresh.plr: the default suffix
    // has to be added.
    m_desktop->choose(path(QStringLiteral("fresh")));
    click(&editor(), QStringLiteral("Save"));

    const QByteArray written = read_bytes(path(QStringLiteral("fresh.plr")));
    // Worked out from the list above with two bytes of line end each: 6 empty lines make 12, 40
    // single digits 120, and 46 lines of a digit between blanks 230, together 362.
    QCOMPARE(written.size(), 362);
    QCOMPARE(written, default_pilot_file());
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(m_desktop->dialogs.size(), 1);
    const ScriptedDesktop::FileDialogCall& shown = m_desktop->dialogs.first();
    QCOMPARE(shown.mode, FileDialogMode::Save);
    QCOMPARE(shown.file_name, QStringLiteral("*.plr"));
    QCOMPARE(shown.pattern, QStringLiteral("*.plr"));
    QCOMPARE(shown.default_suffix, QStringLiteral("plr"));
    QCOMPARE(shown.title, QString());
    // The dialog's name is back at the pattern after a save, so the next file dialog does not
    // start with the file just written.
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
    // The save made both dialogs, with their defaults.
    QVERIFY(m_window->windows().form3.existing() && m_window->windows().form4.existing());
}

void TestPilotEditor::load_then_save_gives_same_bytes()
{
    const QString file = path(QStringLiteral("full.plr"));
    // full_pilot() differs from the defaults, so a field that Load or Save forgets shows up as a
    // default instead of passing unnoticed.
    const QByteArray original = pilot_bytes(full_pilot());
    write_bytes(file, original);

    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(editor().record(), full_pilot());
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));

    // What the user sees, in all three windows, without opening the dialogs.
    QCOMPARE(child<QComboBox>(&editor(), QStringLiteral("cmbrobot"))->currentText(),
             QStringLiteral("Nobody at all"));
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("1.5"));
    QVERIFY(child<QCheckBox>(&editor(), QStringLiteral("chknomove"))->isChecked());
    // A flag has a third state besides off and on. It is compared through checkState(), since
    // isChecked() does not tell a partial mark from a full one.
    QCOMPARE(child<QCheckBox>(&editor(), QStringLiteral("Check17"))->checkState(),
             Qt::PartiallyChecked);
    QWidget* secret = m_window->windows().form3.existing();
    QWidget* photo = m_window->windows().form4.existing();
    // Load fills both dialogs, so they must exist by now, but it must not show them.
    QVERIFY(secret && photo && !secret->isVisible() && !photo->isVisible());
    QCOMPARE(box(secret, QStringLiteral("Text3"))->text(), QStringLiteral("99"));
    QCOMPARE(child<QCheckBox>(secret, QStringLiteral("Check7"))->checkState(),
             Qt::PartiallyChecked);
    QCOMPARE(child<QComboBox>(secret, QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("Someone new"));
    QCOMPARE(box(photo, QStringLiteral("Text1"))->text(), QStringLiteral("face.pcx"));
    QCOMPARE(box(photo, QStringLiteral("Text2"))->text(), QStringLiteral("7"));
    QCOMPARE(child<QComboBox>(photo, QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("Robot"));

    // Saving over the file just read brings up the overwrite question, so a Yes is queued; it
    // accounts for the single message counted below.
    m_desktop->choose(file);
    m_desktop->answer(QMessageBox::Yes);
    click(&editor(), QStringLiteral("Save"));
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(read_bytes(file), original);
}

// Line edits stop at 32767 characters unless told otherwise; a pilot file has no such limit.
void TestPilotEditor::long_texts_load_whole()
{
    PilotRecord pilot;
    const QString long_text(40000, u'x');
    pilot.quote = long_text;          // the editor
    pilot.robot = long_text;          // an editable list
    pilot.required_enemy = long_text; // the secret options
    pilot.photo_filename = long_text; // the photo dialog
    const QString file = path(QStringLiteral("long.plr"));
    write_bytes(file, pilot_bytes(pilot));

    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    // One comparison covers the three windows: a text cut short in any of them would make the
    // records differ.
    QCOMPARE(editor().record(), pilot);
}

// "stored" is the line put into the file, "shown" what the box then holds and "saved" the line
// written back. They differ where a rule steps in or, as for forget, where the box shows another
// form of the number.
void TestPilotEditor::load_applies_rules_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    QTest::newRow("arm_speed 12") << 6 << QByteArray("12") << "Form2"
                                  << "txtarmsp"
                                  << "9" << QByteArray("9");
    QTest::newRow("ap_throw -1e3") << 22 << QByteArray("-1e3") << "Form2"
                                   << "Text1"
                                   << "-400" << QByteArray("-400");
    QTest::newRow("color_1 0") << 34 << QByteArray("0") << "Form2"
                               << "Text12"
                               << "1" << QByteArray("1");
    // Within the range, so the stored line comes back unchanged, blanks included; only the box
    // shows it as hundredths, 1.5.
    QTest::newRow("forget 150") << 33 << QByteArray(" 150 ") << "Form2"
                                << "Text11"
                                << "1.5" << QByteArray(" 150 ");
    // Above the limit of 300, so it is cut both in the box, shown as 3, and in the file, still
    // between blanks.
    QTest::newRow("forget 400") << 33 << QByteArray(" 400 ") << "Form2"
                                << "Text11"
                                << "3" << QByteArray(" 300 ");
    QTest::newRow("required_accuracy 250") << 41 << QByteArray("250") << "Form3"
                                           << "Text4"
                                           << "100" << QByteArray("100");
    QTest::newRow("required_difficulty 9") << 43 << QByteArray("9") << "Form3"
                                           << "Text6"
                                           << "4" << QByteArray("4");
}

// Loads a file with one unruly line and saves it again, to show that the rules of typing also hold
// for what comes from disk.
void TestPilotEditor::load_applies_rules()
{
    QFETCH(int, item);
    QFETCH(QByteArray, stored);
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);

    write_bytes(path(QStringLiteral("in.plr")), pilot_file_with(item, stored));
    m_desktop->choose(path(QStringLiteral("in.plr")));
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(box(window_named(window), field)->text(), shown);

    // A different name from the one loaded, so no overwrite question comes up that would need a
    // scripted reply.
    m_desktop->choose(path(QStringLiteral("out.plr")));
    click(&editor(), QStringLiteral("Save"));
    const QByteArray written = read_bytes(path(QStringLiteral("out.plr")));
    QCOMPARE(item_line(written, item), saved);
    // The line alone would not show damage elsewhere, so the whole file is compared as well.
    QCOMPARE(written, pilot_file_with(item, saved));
}

void TestPilotEditor::load_refuses_broken_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QByteArray() << "is empty";
    // 50 whole lines of the 92 are kept, so the message must name the last item that is there.
    QTest::newRow("short") << first_lines(default_pilot_file(), 50) << "ends after item 50 of 92";
    // A flag can be off, on or partly on, so 3 is a number but not a flag. Item 45 is the first of
    // the secret switches and 92 the last line of the file.
    QTest::newRow("flag 3") << pilot_file_with(45, " 3 ") << "item 45 (secret)";
    QTest::newRow("flag text") << pilot_file_with(92, "yes") << "item 92 (no_movement)";
    QTest::newRow("forget text") << pilot_file_with(33, "abc") << "item 33 (forget)";
}

// A broken file says what is wrong where, and changes nothing in any window.
void TestPilotEditor::load_refuses_broken_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    // The windows are filled with something other than the defaults first, so both a half-done
    // load and a reset to defaults would show in the comparison at the end.
    editor().apply(full_pilot());
    const QString file = path(QStringLiteral("broken.plr"));
    write_bytes(file, bytes);
    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));

    QCOMPARE(m_desktop->messages.size(), 1);
    const ScriptedDesktop::MessageCall& message = m_desktop->messages.first();
    QCOMPARE(message.title, QStringLiteral("File error"));
    QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(file)) && message.text.contains(reason),
             qPrintable(message.text));
    QCOMPARE(editor().record(), full_pilot());
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
}

void TestPilotEditor::load_unopenable_name_data()
{
    QTest::addColumn<QStringList>("answers"); // file names to pick, "" for Cancel, then answers
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("loaded");

    using Buttons = QList<QMessageBox::StandardButton>;
    // No name is picked, so there is nothing to ask about.
    QTest::newRow("Cancel") << QStringList{""} << Buttons{} << 0 << false;
    QTest::newRow("missing, No") << QStringList{"missing.plr"} << Buttons{QMessageBox::No} << 1
                                 << false;
    // A folder with the right suffix exists but cannot be read as a file, and gets the same
    // question as a missing one.
    QTest::newRow("a folder, No") << QStringList{"folder.plr"} << Buttons{QMessageBox::No} << 1
                                  << false;
    // Yes brings the dialog back, so two names are used but only one question is asked.
    QTest::newRow("missing, Yes, good file")
        << QStringList{"missing.plr", "good.plr"} << Buttons{QMessageBox::Yes} << 1 << true;
    // Cancel in the dialog shown again ends the command instead of asking once more.
    QTest::newRow("missing, Yes, Cancel")
        << QStringList{"missing.plr", ""} << Buttons{QMessageBox::Yes} << 1 << false;
}

// Runs Load through a script of file dialogs and questions and checks that it uses up exactly that
// script.
void TestPilotEditor::load_unopenable_name()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(int, questions);
    QFETCH(bool, loaded);

    write_bytes(path(QStringLiteral("good.plr")), pilot_bytes(full_pilot()));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.plr"));
    // Neither the defaults nor the good file, so the record at the end shows whether Load left the
    // editor alone, reset it or filled it.
    PilotRecord before;
    before.name = QStringLiteral("Before");
    editor().apply(before);
    for (const QString& answer : answers)
        answer.isEmpty() ? m_desktop->cancel() : m_desktop->choose(path(answer));
    for (QMessageBox::StandardButton reply : replies)
        m_desktop->answer(reply);
    click(&editor(), QStringLiteral("Load"));

    // A leftover entry means Load stopped sooner than the row expects, for instance without
    // showing the dialog again.
    QVERIFY(m_desktop->script_used_up());
    QCOMPARE(m_desktop->dialogs.size(), answers.size());
    QCOMPARE(m_desktop->messages.size(), questions);
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File not exist"));
        QCOMPARE(message.text, QStringLiteral("File does not exist try again?"));
        QCOMPARE(message.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
    // The dialog shown again holds the name that failed.
    if (answers.size() > 1)
        QCOMPARE(m_desktop->dialogs[1].file_name, QDir::toNativeSeparators(path(answers.first())));
    QCOMPARE(editor().record(), loaded ? full_pilot() : before);
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
}

void TestPilotEditor::load_of_what_is_no_file_says_why()
{
    // A named pipe has a name in the folder like a file but no contents to load, so it needs its
    // own reason in the message.
    const QString pipe =
        vrk::testing::make_special_file(m_dir.path(), QStringLiteral("named pipe"));
    PilotRecord before;
    before.name = QStringLiteral("Before");
    editor().apply(before);
    m_desktop->choose(pipe);
    // No ends the command. A Yes would ask for another name, and none is queued.
    m_desktop->answer(QMessageBox::No);
    {
        // Opening a pipe can wait for its other end without limit, so the guard stands over the
        // click. The braces end it there, before the checks.
        vrk::testing::HangGuard guard("the pilot editor's Load");
        click(&editor(), QStringLiteral("Load"));
    }
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File not exist"));
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("File does not exist try again?\n\nCannot open \"%1\": it is a named "
                            "pipe, not a file.")
                 .arg(pipe));
    QCOMPARE(editor().record(), before);
}

// "answers" are the names picked in turn, an empty one meaning Cancel in the file dialog, and
// "replies" the answers to the overwrite question. The row called "Cancel" cancels that question;
// "Cancel at once" cancels the file dialog.
void TestPilotEditor::save_under_existing_name_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<bool>("old_replaced");
    QTest::addColumn<bool>("other_written");

    using Buttons = QList<QMessageBox::StandardButton>;
    QTest::newRow("Yes") << QStringList{"old.plr"} << Buttons{QMessageBox::Yes} << true << false;
    QTest::newRow("Cancel") << QStringList{"old.plr"} << Buttons{QMessageBox::Cancel} << false
                            << false;
    QTest::newRow("No, another name")
        << QStringList{"old.plr", "other.plr"} << Buttons{QMessageBox::No} << false << true;
    // Cancel in the dialog shown again ends the command instead of asking once more.
    QTest::newRow("No, Cancel") << QStringList{"old.plr", ""} << Buttons{QMessageBox::No} << false
                                << false;
    QTest::newRow("Cancel at once") << QStringList{""} << Buttons{} << false << false;
    QTest::newRow("a new name") << QStringList{"other.plr"} << Buttons{} << false << true;
}

// The old file holds the full pilot and the editor the defaults, so the bytes tell which of them
// was written last.
void TestPilotEditor::save_under_existing_name()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(bool, old_replaced);
    QFETCH(bool, other_written);

    const QByteArray old_bytes = pilot_bytes(full_pilot());
    write_bytes(path(QStringLiteral("old.plr")), old_bytes);
    for (const QString& answer : answers)
        answer.isEmpty() ? m_desktop->cancel() : m_desktop->choose(path(answer));
    for (QMessageBox::StandardButton reply : replies)
        m_desktop->answer(reply);
    click(&editor(), QStringLiteral("Save"));

    QVERIFY(m_desktop->script_used_up());
    // Each reply belongs to one question, so a new name, which has no reply, must be saved without
    // asking.
    QCOMPARE(m_desktop->messages.size(), replies.size());
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File exists"));
        QCOMPARE(message.text, QStringLiteral("File already exists overwrite?"));
        QCOMPARE(message.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
    // After a No the dialog comes back with the refused name in it, ready to be changed.
    if (answers.size() > 1)
        QCOMPARE(m_desktop->dialogs[1].file_name,
                 QDir::toNativeSeparators(path(QStringLiteral("old.plr"))));
    QCOMPARE(read_bytes(path(QStringLiteral("old.plr"))),
             old_replaced ? default_pilot_file() : old_bytes);
    QCOMPARE(QFile::exists(path(QStringLiteral("other.plr"))), other_written);
    if (other_written)
        QCOMPARE(read_bytes(path(QStringLiteral("other.plr"))), default_pilot_file());
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
    // Save is not a way out: the editor stays open however the command ends.
    QVERIFY(editor().isVisible());
}

// "item" is the line number in a pilot file: 1 is the robot, 44 the required fighter and 58 the
// sex.
void TestPilotEditor::lists_keep_partial_names_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("item");
    // The start of an entry, or an entry in other case, is not turned into the entry.
    QTest::newRow("Robot") << "Form2"
                           << "Vark" << 1;
    QTest::newRow("Required Fighter") << "Form3"
                                      << "mirrex" << 44;
    QTest::newRow("Sex") << "Form4"
                         << "Fem" << 58;
}

void TestPilotEditor::lists_keep_partial_names()
{
    QFETCH(QString, window);
    QFETCH(QString, typed);
    QFETCH(int, item);

    // Searches without a name, so it takes the first combo box found in the window.
    auto* list = window_named(window)->findChild<QComboBox*>();
    QVERIFY(list);
    retype(list->lineEdit(), typed);
    // An editable QComboBox may swap typed text for a matching entry when editing ends, so the
    // text is read only after the focus has gone.
    list->clearFocus();
    QCOMPARE(list->currentText(), typed);
    QCOMPARE(text_item(editor().record(), item), typed);
}

// The complaint names the field by its label and, for the dialogs, the window too, because the
// user may not have that window open.
void TestPilotEditor::save_refuses_unstorable_text_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("comma in Name") << "Form2"
                                   << "txtname"
                                   << "Smith, John"
                                   << "\"Name\" contains a comma";
    QTest::newRow("double quote in Quote") << "Form2"
                                           << "txtquote"
                                           << "He said \"hi\""
                                           << "\"Quote\" contains a double quote";
    QTest::newRow("blank after Robot") << "Form2"
                                       << "cmbrobot"
                                       << "Mirrex "
                                       << "\"Robot\" ends with a blank";
    QTest::newRow("comma in Winnings") << "Form2"
                                       << "Text15"
                                       << "1,000"
                                       << "\"Winnings\" contains a comma";
    QTest::newRow("comma in Required Enemy") << "Form3"
                                             << "Text1"
                                             << "1,2"
                                             << "\"Required Enemy\" in Secret options contains a "
                                                "comma";
    QTest::newRow("blank before Filename") << "Form4"
                                           << "Text1"
                                           << " face.pcx"
                                           << "\"Filename\" in Photo begins with a blank";
}

// Save refuses before asking for a name what the file could not give back.
void TestPilotEditor::save_refuses_unstorable_text()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, complaint);

    QWidget* holder = window_named(window);
    QLineEdit* typed_into = nullptr;
    // A combo box has its text in an inner line edit, so that one is typed into; a plain box is
    // used directly.
    if (auto* list = holder->findChild<QComboBox*>(field))
        typed_into = list->lineEdit();
    else
        typed_into = box(holder, field);
    retype(typed_into, typed);
    QCOMPARE(typed_into->text(), typed);

    // The name is queued although it must not be used: no dialog may appear, and no file of this
    // name may exist afterwards.
    m_desktop->choose(path(QStringLiteral("never.plr")));
    click(&editor(), QStringLiteral("Save"));
    QVERIFY(m_desktop->dialogs.isEmpty());
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Pilot not saved"));
    QVERIFY2(m_desktop->messages.first().text.contains(complaint),
             qPrintable(m_desktop->messages.first().text));
    QVERIFY(!QFile::exists(path(QStringLiteral("never.plr"))));
    QCOMPARE(typed_into->text(), typed);
}

void TestPilotEditor::save_failure_is_reported_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("reason");
    // The folder is made by the test itself. The other row names a folder that does not exist, so
    // writing fails for a different reason.
    QTest::newRow("a folder") << "taken.plr"
                              << "it is a folder";
    QTest::newRow("no such folder") << "nowhere/pilot.plr"
                                    << "Cannot write";
}

void TestPilotEditor::save_failure_is_reported()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    QDir(m_dir.path()).mkdir(QStringLiteral("taken.plr"));
    m_desktop->choose(path(name));
    // Queued in case the name that is already taken brings up the overwrite question. In the row
    // with no such folder nothing is there to overwrite.
    m_desktop->answer(QMessageBox::Yes);
    click(&editor(), QStringLiteral("Save"));

    // The last message is taken because a question may have come before the report.
    const ScriptedDesktop::MessageCall& report = m_desktop->messages.last();
    QCOMPARE(report.title, QStringLiteral("File error"));
    QVERIFY2(report.text.contains(QStringLiteral("The pilot was not saved")) &&
                 report.text.contains(reason) &&
                 report.text.contains(QDir::toNativeSeparators(path(name))),
             qPrintable(report.text));
    // The failed save must not have removed or replaced the folder that was in the way.
    QVERIFY(QFileInfo(path(QStringLiteral("taken.plr"))).isDir());
    QVERIFY(editor().isVisible());
}

// ---------------------------------------------------------------------------------------------
// Windows and their lifetimes

void TestPilotEditor::escape_keeps_the_window_data()
{
    QTest::addColumn<QString>("opened_by");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::newRow("editor") << ""
                            << "Form2"
                            << "txtname";
    QTest::newRow("Secret options") << "Secret options"
                                    << "Form3"
                                    << "Text1";
    QTest::newRow("Photo") << "Photo"
                           << "Form4"
                           << "Text1";
}

// There is no Cancel: Escape must not close a window and throw away what it holds.
void TestPilotEditor::escape_keeps_the_window()
{
    QFETCH(QString, opened_by);
    QFETCH(QString, window);
    QFETCH(QString, field);
    if (!opened_by.isEmpty())
        click(&editor(), opened_by);
    QWidget* shown = window_named(window);
    QVERIFY(shown->isVisible());
    retype(box(shown, field), QStringLiteral("Kept"));
    QTest::keyClick(shown, Qt::Key_Escape);
    // Carries out pending deletions first, so a window that Escape had closed would be really gone
    // by the time of the checks.
    drop_discarded_windows();
    // window_named() would supply a new dialog if the old one had been closed, so being visible is
    // not enough: it must be the same window with the same text.
    QCOMPARE(window_named(window), shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(box(shown, field)->text(), QStringLiteral("Kept"));
}

void TestPilotEditor::leaving_discards_the_editor_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Return (w/o saving)") << "button";
    QTest::newRow("close box") << "close";
}

void TestPilotEditor::leaving_discards_the_editor()
{
    QFETCH(QString, how);
    retype(box(&editor(), QStringLiteral("txtname")), QStringLiteral("Gone soon"));
    // A QPointer turns null when its object is deleted, which makes the end of the window visible
    // below without touching freed memory.
    const QPointer<PilotEditor> first = &editor();
    if (how == u"button")
        click(first, QStringLiteral("Return (w/o saving)"));
    else
        first->close();

    // The editor is given up at once but deleted only later, so the two are checked apart: first
    // that nothing refers to it, then, after the flush, that it is gone.
    QVERIFY(!m_window->windows().form2.existing());
    drop_discarded_windows();
    QVERIFY(first.isNull());
    // Leaving asks nothing, even with a changed name in the box.
    QVERIFY(m_desktop->messages.isEmpty());

    open_editor();
    QCOMPARE(editor().record(), PilotRecord{});
}

void TestPilotEditor::dialogs_show_over_the_editor_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("item");

    QTest::newRow("Secret options") << "Secret options"
                                    << "Form3"
                                    << "Text3"
                                    << "150"
                                    << "Save and return" << 40;
    QTest::newRow("Photo") << "Photo"
                           << "Form4"
                           << "Text1"
                           << "me.pcx"
                           << "Save and return" << 56;
}

// "Save and return" keeps a dialog's values for later showings and saves; its close box
// throws them away, and a save then writes the defaults.
void TestPilotEditor::dialogs_show_over_the_editor()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, leave);
    QFETCH(int, item);

    DataWindows& windows = m_window->windows();
    const auto existing = [&windows, &window]() -> QDialog* {
        // The cast gives both branches a common type; two unrelated dialog classes would not
        // compile here. existing() is used because it returns null for a closed dialog instead of
        // making another.
        return window == u"Form3" ? static_cast<QDialog*>(windows.form3.existing())
                                  : windows.form4.existing();
    };
    click(&editor(), caption);
    QDialog* dialog = existing();
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->objectName(), window);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    QVERIFY(
        (dialog->frameGeometry().center() - editor().frameGeometry().center()).manhattanLength() <=
        4);
    // The transient parent is what tells the window system to keep the dialog above the editor.
    QCOMPARE(dialog->windowHandle()->transientParent(), editor().windowHandle());

    QLineEdit* typed_into = box(dialog, field);
    retype(typed_into, keys);
    // The expected value is read from the box, since a rule may have changed what was typed.
    const QString kept = typed_into->text();
    click(dialog, leave);
    QVERIFY(!dialog->isVisible());
    // Hidden but not discarded: the same dialog object must still be there to keep its values.
    QCOMPARE(existing(), dialog);

    click(&editor(), caption);
    QVERIFY(dialog->isVisible());
    QCOMPARE(typed_into->text(), kept);
    m_desktop->choose(path(QStringLiteral("kept.plr")));
    click(&editor(), QStringLiteral("Save"));
    QCOMPARE(QString::fromLatin1(item_line(read_bytes(path(QStringLiteral("kept.plr"))), item)),
             kept);

    const QPointer<QDialog> closed = dialog;
    dialog->close();
    // Closing drops the dialog, unlike its button. The save further down then has to make a fresh
    // one, whose defaults end up in the file.
    QVERIFY(!existing());
    drop_discarded_windows();
    QVERIFY(closed.isNull());
    m_desktop->choose(path(QStringLiteral("defaults.plr")));
    click(&editor(), QStringLiteral("Save"));
    QCOMPARE(read_bytes(path(QStringLiteral("defaults.plr"))), default_pilot_file());
}

// Leaving the editor throws away only the editor's own fields. The two dialogs belong to the main
// window and outlive it, so what they hold goes into the next pilot too.
void TestPilotEditor::next_pilot_carries_secret_options_and_photo()
{
    write_bytes(path(QStringLiteral("first.plr")), pilot_bytes(full_pilot()));
    m_desktop->choose(path(QStringLiteral("first.plr")));
    click(&editor(), QStringLiteral("Load"));
    click(&editor(), QStringLiteral("Return (w/o saving)"));

    open_editor();
    m_desktop->choose(path(QStringLiteral("second.plr")));
    click(&editor(), QStringLiteral("Save"));

    PilotRecord expected;
    // Builds the expected pilot from defaults and copies in only the items of the two dialogs,
    // which stand next to each other in the file. Texts and numbers have separate accessors, so
    // the kind decides which one to use.
    for (int item = pilot_items::first_secret; item <= pilot_items::last_photo; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            text_item(expected, item) = text_item(full_pilot(), item);
        else
            number_item(expected, item) = number_item(full_pilot(), item);
    }
    QCOMPARE(read_bytes(path(QStringLiteral("second.plr"))), pilot_bytes(expected));
}

// The counterpart of the test above: after the menu command the dialogs must not carry anything
// into the next pilot. apply() fills them first, so there is something to reset.
void TestPilotEditor::file_new_resets_the_dialogs()
{
    editor().apply(full_pilot());
    click(&editor(), QStringLiteral("Return (w/o saving)"));
    m_window->findChild<QAction*>(QStringLiteral("mnufilenew"))->trigger();
    open_editor();
    QCOMPARE(editor().record(), PilotRecord{});
}

// Supplies main() with an application object and runs the tests. The moc file is included below
// because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestPilotEditor)
#include "test_pilot_editor.moc"
