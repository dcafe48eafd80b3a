/*
 * Works the pilots' grid with keys, mouse, clipboard and menus, then checks what reached the pilot
 * files, the undo stack and the messages. For each test, twelve pilot files are written to a
 * temporary folder and their paths fill the list model; the table model reads the files, and the
 * window shows them through a proxy that sorts and filters. An edit travels the other way, from
 * grid to table model to file, so many checks read the file again instead of asking the view. The
 * window is opened only after its owner is exposed, and is used only once all the files are read.
 */
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "pilot_table/pilot_table_window.h"
#include "support/pilot_list_model.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "ui/settings.h"

#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QHeaderView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScreen>
#include <QSignalSpy>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

#include <memory>

using namespace vrk;
using vrk::testing::PilotListModel;
using vrk::testing::ScriptedDesktop;

namespace {

// Turns a text member of the record into its item number; column_of_item() then gives the grid
// column, so no test fixes a column by number.
int item(QString PilotRecord::*field)
{
    return pilot_items::item_of(field);
}

} // namespace

class TestPilotTableWindow : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void opens_beside_its_owner();
    void column_chooser_is_kept();
    void sort_by_speed();
    void type_into_a_cell();
    void type_into_ten_selected_rows();
    void paste_a_block();
    void required_enemy_drop_down();
    void find_box();
    void close_keys_close_it_data();
    void close_keys_close_it();
    void double_click_opens_the_pilot();
    void a_value_refused_is_said();
    void read_only_while_exporting();

private:
    // The row counts in the order on screen, after sorting and filtering. It matches path(row)
    // only while the grid is in tournament order and unfiltered.
    QModelIndex shown(int row, QString PilotRecord::*field) const
    {
        return m_window->proxy().index(row, m_table->column_of_item(item(field)));
    }
    // The row counts in the tournament's order, whatever the grid shows.
    QString path(int row) const { return m_list.stringList().at(row); }
    void open_window();
    // Types into the grid's current cell as a user does: the first key opens the editor.
    void type(const QString& text);

    std::unique_ptr<QTemporaryDir> m_folder;
    PilotListModel m_list;
    QUndoStack m_undo;
    ScriptedDesktop m_desktop;
    // Every window opened here gets the same store, which is how a reopened window finds what the
    // one before it kept. init() does not empty it.
    MemorySettings m_settings;
    std::unique_ptr<QMainWindow> m_owner;
    std::unique_ptr<PilotTableModel> m_table;
    // A plain pointer, because tests delete the window and open another halfway through;
    // open_window() sets it again.
    PilotTableWindow* m_window = nullptr;
};

void TestPilotTableWindow::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QStringList entries;
    for (int number = 0; number < 12; ++number) {
        PilotRecord record;
        record.name = QStringLiteral("Pilot %1").arg(number);
        record.robot = robot_names().at(number % robot_count);
        // 7 and 12 share no factor, so the twelve pilots get the speeds 1 to 12 once each, but out
        // of order: pilots 0, 1, 2 and 3 get 1, 8, 3 and 10.
        record.speed = QString::number((number * 7) % 12 + 1);
        record.money = QString::number(100 * number);
        const QString file = m_folder->filePath(QStringLiteral("p%1.plr").arg(number));
        QVERIFY(write_pilot_file(file, record));
        entries.append(file);
    }
    m_list.setStringList(entries);
    // The stack outlives the table models, so the steps of the last test are dropped before a new
    // model adds its own, and the tests can count from 0.
    m_undo.clear();
    m_desktop.messages.clear();
    m_owner = std::make_unique<QMainWindow>();
    // The menu gives the menu bar some height; opens_beside_its_owner() checks that the table
    // leaves it uncovered.
    m_owner->menuBar()->addMenu(QStringLiteral("Tournament"));
    m_owner->resize(400, 300);
    m_owner->move(0, 0);
    m_owner->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_owner.get()));
    m_table = std::make_unique<PilotTableModel>(&m_list, &m_undo);
    open_window();
}

void TestPilotTableWindow::open_window()
{
    m_window = new PilotTableWindow(*m_table, &m_undo, m_desktop, m_settings, m_owner.get());
    m_window->show();
    // Key events in the tests go to the focus widget, and there is one only while a window of the
    // program is active.
    m_window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(m_window));
    // The files are read while events are processed, so the rows may be incomplete until this wait
    // is over.
    QTRY_VERIFY(m_table->all_read());
    m_window->grid().setFocus();
}

void TestPilotTableWindow::cleanup()
{
    // The window was built on the table model and the owner, so it is deleted before either of
    // them.
    delete m_window;
    m_window = nullptr;
    m_table.reset();
    m_owner.reset();
}

void TestPilotTableWindow::type(const QString& text)
{
    for (const QChar c : text) {
        // Looked up again for every key, since the focus moves: the first key lands in the grid
        // and opens the editor, and the following ones go into that editor.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target ? target : &m_window->grid(), c.toLatin1());
    }
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    // The delegate commits the editor's value once the key has been handled.
    QTRY_VERIFY(!m_window->grid().findChild<QLineEdit*>());
}

void TestPilotTableWindow::opens_beside_its_owner()
{
    QCOMPARE(m_window->objectName(), QStringLiteral("PilotsTable"));
    QVERIFY(!m_window->isModal());
    const QRect owner = m_owner->frameGeometry();
    // The area runs from the top left of the owner's frame to the bottom right of its menu bar, so
    // it covers title bar and menu. The menu bar's geometry is relative to the owner and is
    // shifted to screen coordinates; the rest of the owner may be covered.
    QVERIFY(!m_window->frameGeometry().intersects(
        QRect(owner.topLeft(),
              m_owner->menuBar()->geometry().bottomRight() + m_owner->geometry().topLeft())));
    QVERIFY(m_window->screen()->availableGeometry().contains(m_window->frameGeometry()));
    // Its place is kept.
    m_window->move(m_window->pos() + QPoint(40, 30));
    const QPoint placed = m_window->pos();
    // The window is deleted without a call to close(), so its place has to be kept on this path as
    // well.
    delete m_window;
    open_window();
    // The window system may apply a move late, hence the retry.
    QTRY_COMPARE(m_window->pos(), placed);
}

void TestPilotTableWindow::column_chooser_is_kept()
{
    const int quote = m_table->column_of_item(item(&PilotRecord::quote));
    const int money = m_table->column_of_item(item(&PilotRecord::money));
    QVERIFY(m_window->grid().isColumnHidden(quote));
    QVERIFY(!m_window->grid().isColumnHidden(money));
    // The header's context menu shows the quote and hides the money.
    for (const QString& choice : {QStringLiteral("Quote"), QStringLiteral("Money")}) {
        // Scheduled before the signal is emitted, because the emit returns only when the menu has
        // closed. The lambda runs meanwhile, in the menu's event loop.
        QTimer::singleShot(50, this, [choice] {
            auto* menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
            QVERIFY(menu);
            for (QAction* action : menu->actions()) {
                if (action->text() == choice)
                    action->trigger();
            }
            // Without this the menu would stay open and the emit below would not return.
            menu->close();
        });
        QHeaderView* header = m_window->grid().horizontalHeader();
        Q_EMIT header->customContextMenuRequested(QPoint(5, 5));
    }
    QVERIFY(!m_window->grid().isColumnHidden(quote));
    QVERIFY(m_window->grid().isColumnHidden(money));
    // Deleting and reopening proves that the choice came from the settings and not from the old
    // grid.
    delete m_window;
    open_window();
    QVERIFY(!m_window->grid().isColumnHidden(quote));
    QVERIFY(m_window->grid().isColumnHidden(money));
}

void TestPilotTableWindow::sort_by_speed()
{
    QTableView& grid = m_window->grid();
    const int speed = m_table->column_of_item(item(&PilotRecord::speed));
    QHeaderView* header = grid.horizontalHeader();
    // sectionViewportPosition() allows for scrolling; 5 pixels in and half the height down lies
    // inside the Speed section.
    QTest::mouseClick(header->viewport(), Qt::LeftButton, {},
                      QPoint(header->sectionViewportPosition(speed) + 5, header->height() / 2));
    QList<int> speeds;
    for (int row = 0; row < 12; ++row)
        speeds.append(shown(row, &PilotRecord::speed).data().toInt());
    // The values are compared as numbers: a sort by text would put 10, 11 and 12 before 2 and fail
    // here.
    QVERIFY(std::is_sorted(speeds.begin(), speeds.end()));
    // The second lowest speed, 2, belongs to pilot 7: 7 * 7 = 49, 49 % 12 = 1, plus 1. Column 0
    // holds the pilot's number in the tournament.
    QCOMPARE(shown(1, &PilotRecord::speed).siblingAtColumn(0).data(), QVariant(7));
    // The tournament's order stays.
    QCOMPARE(m_list.stringList().first(), path(0));
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("cmdtournamentorder")),
                      Qt::LeftButton);
    for (int row = 0; row < 12; ++row)
        QCOMPARE(m_window->proxy().index(row, 0).data(), QVariant(row));
}

void TestPilotTableWindow::type_into_a_cell()
{
    QTableView& grid = m_window->grid();
    grid.setCurrentIndex(shown(2, &PilotRecord::money));
    type(QStringLiteral("777"));
    // Both the model and the file are checked: a committed cell is written to disk straight away,
    // with no separate save.
    QCOMPARE(m_table->value(2, item(&PilotRecord::money)), QStringLiteral("777"));
    QCOMPARE(read_pilot_file(path(2)).value().money, QStringLiteral("777"));
    // The field's rule acts as typed, as in the pilot editor.
    grid.setCurrentIndex(shown(3, &PilotRecord::speed));
    // 95 is above the field's limit, so 63 is stored.
    type(QStringLiteral("95"));
    QCOMPARE(read_pilot_file(path(3)).value().speed, QStringLiteral("63"));
    // One step for each committed cell, however many keys were typed into it.
    QCOMPARE(m_undo.count(), 2);
}

void TestPilotTableWindow::type_into_ten_selected_rows()
{
    QTableView& grid = m_window->grid();
    grid.setCurrentIndex(shown(1, &PilotRecord::money));
    // Selected after setCurrentIndex(), which would otherwise replace the selection. The current
    // cell stays at row 1, so the typing starts there and applies to all eleven rows.
    grid.selectionModel()->select(
        QItemSelection(shown(1, &PilotRecord::money), shown(11, &PilotRecord::money)),
        QItemSelectionModel::ClearAndSelect);
    // The edited cell holds the value already; the ten other rows get it.
    QVERIFY(m_table->set_values({{1, m_table->column_of_item(item(&PilotRecord::money)), "4242"}}));
    type(QStringLiteral("4242"));
    for (int row = 0; row < 12; ++row)
        QCOMPARE(read_pilot_file(path(row)).value().money,
                 row >= 1 ? QStringLiteral("4242") : QString::number(100 * row));
    // Only rows whose value changes are counted: eleven are selected, but row 1 held 4242
    // beforehand.
    QCOMPARE(m_undo.undoText(), QStringLiteral("Set Money for 10 pilots"));
    // Two undos are needed: the first takes back the ten rows, the second the earlier change of
    // row 1.
    QTest::keySequence(&grid, QKeySequence::Undo);
    QTest::keySequence(&grid, QKeySequence::Undo);
    for (int row = 0; row < 12; ++row)
        QCOMPARE(read_pilot_file(path(row)).value().money, QString::number(100 * row));
    QCOMPARE(shown(5, &PilotRecord::money).data(), QVariant(QStringLiteral("500")));
}

void TestPilotTableWindow::paste_a_block()
{
    QTableView& grid = m_window->grid();
    // Speed and Power stand side by side.
    grid.setCurrentIndex(shown(4, &PilotRecord::speed));
    // Tabs part the cells and line ends the rows. The line end after the last row must not count
    // as a third, empty row.
    QApplication::clipboard()->setText(QStringLiteral("11\t12\r\n21\t99\r\n"));
    QTest::keySequence(&grid, QKeySequence::Paste);
    QCOMPARE(read_pilot_file(path(4)).value().speed, QStringLiteral("11"));
    QCOMPARE(read_pilot_file(path(4)).value().power, QStringLiteral("12"));
    QCOMPARE(read_pilot_file(path(5)).value().speed, QStringLiteral("21"));
    // A pasted value passes through the same rule as a typed one: 99 becomes 63.
    QCOMPARE(read_pilot_file(path(5)).value().power, QStringLiteral("63"));
    // The four cells of the block make a single step.
    QCOMPARE(m_undo.count(), 1);
    QTest::keySequence(&grid, QKeySequence::Undo);
    QCOMPARE(read_pilot_file(path(5)).value().power, QStringLiteral("1"));

    // Copy gives the rows back with a header line.
    grid.selectionModel()->select(shown(4, &PilotRecord::name),
                                  QItemSelectionModel::ClearAndSelect);
    // One selected cell is enough: the whole row is copied, from the pilot's number to the path of
    // its file.
    QTest::keySequence(&grid, QKeySequence::Copy);
    const QStringList lines = QApplication::clipboard()->text().split(u'\n');
    QVERIFY(lines.at(0).startsWith(QStringLiteral("Enemy\tName\tRobot\tSpeed\t")));
    QVERIFY(lines.at(1).startsWith(QStringLiteral("4\tPilot 4\t")));
    QVERIFY(lines.at(1).endsWith(path(4)));

    // Pasted back, the header line is left out: no "Speed" refused in the Speed column.
    const PilotRecord copied = read_pilot_file(path(4)).value();
    // Column 0 is where the copied row began, so each value meets its own column again.
    grid.setCurrentIndex(m_window->proxy().index(7, 0));
    grid.selectionModel()->select(grid.currentIndex(), QItemSelectionModel::ClearAndSelect);
    QTest::keySequence(&grid, QKeySequence::Paste);
    QCOMPARE(m_desktop.messages.size(), 0);
    const PilotRecord pasted = read_pilot_file(path(7)).value();
    QCOMPARE(pasted.name, copied.name);
    QCOMPARE(pasted.speed, copied.speed);
    QCOMPARE(pasted.robot, copied.robot);
    QCOMPARE(pasted.power, copied.power);
    // The neighbours stay as they were. Had the header line taken up a row, pilot 4's values would
    // have landed in row 8.
    QCOMPARE(read_pilot_file(path(6)).value().name, QStringLiteral("Pilot 6"));
    QCOMPARE(read_pilot_file(path(8)).value().name, QStringLiteral("Pilot 8"));

    // A whole row selected, its current cell in a hidden column: the block goes into the shown
    // columns from the row's first, and no hidden item of the file changes.
    int hidden = 0;
    // Stops at the first hidden column, so the grid must have at least one.
    while (!grid.isColumnHidden(hidden))
        ++hidden;
    // The expected record differs from the file only in the name, so comparing whole records
    // reveals a value that slipped into a hidden item.
    PilotRecord renamed = read_pilot_file(path(9)).value();
    renamed.name = QStringLiteral("Renamed");
    grid.selectionModel()->setCurrentIndex(m_window->proxy().index(9, hidden),
                                           QItemSelectionModel::ClearAndSelect |
                                               QItemSelectionModel::Rows);
    QApplication::clipboard()->setText(QStringLiteral("9\tRenamed"));
    QTest::keySequence(&grid, QKeySequence::Paste);
    QCOMPARE(m_desktop.messages.size(), 0);
    QCOMPARE(read_pilot_file(path(9)).value(), renamed);
}

void TestPilotTableWindow::required_enemy_drop_down()
{
    QTableView& grid = m_window->grid();
    const QModelIndex cell =
        m_window->proxy().index(0, m_table->column_of_item(item(&PilotRecord::required_enemy)));
    // The pilot's switch is off: it requires no enemy, and none is picked yet.
    QCOMPARE(cell.data(), QVariant(QString()));
    grid.setCurrentIndex(cell);
    grid.edit(cell);
    // The drop-down exists only while the cell is being edited, so it is looked up again after
    // each grid.edit().
    auto* pilots = grid.findChild<QComboBox*>(QStringLiteral("cmbenemy"));
    QVERIFY(pilots);
    QCOMPARE(pilots->count(), 12);
    QCOMPARE(pilots->currentIndex(), -1);
    QCOMPARE(pilots->itemText(3), QStringLiteral("3: Pilot 3"));
    pilots->setCurrentIndex(3);
    QTest::keyClick(pilots, Qt::Key_Return);
    QTRY_VERIFY(!grid.findChild<QComboBox*>());
    // The file gets the bare number, while the cell shows "3: Pilot 3". Picking an enemy also
    // turns the switch on.
    QCOMPARE(read_pilot_file(path(0)).value().required_enemy, QStringLiteral("3"));
    QCOMPARE(read_pilot_file(path(0)).value().required_enemy_on, 1);
    QCOMPARE(cell.data(), QVariant(QStringLiteral("3: Pilot 3")));
    // Opened again, the list starts at the enemy the pilot now requires.
    grid.edit(cell);
    pilots = grid.findChild<QComboBox*>(QStringLiteral("cmbenemy"));
    QVERIFY(pilots);
    QCOMPARE(pilots->currentIndex(), 3);
    // Escape ends the editing, so no open editor is left for cleanup().
    QTest::keyClick(pilots, Qt::Key_Escape);
    QTRY_VERIFY(!grid.findChild<QComboBox*>());
}

void TestPilotTableWindow::find_box()
{
    auto* find = m_window->findChild<QLineEdit*>(QStringLiteral("txtfind"));
    QTest::keySequence(&m_window->grid(), QKeySequence::Find);
    QTRY_COMPARE(QApplication::focusWidget(), find);
    // The lower-case text finds "Pilot 1", so the case does not matter.
    QTest::keyClicks(find, QStringLiteral("pilot 1"));
    // Pilot 1, Pilot 10 and Pilot 11.
    QCOMPARE(m_window->proxy().rowCount(), 3);
    // Added to the text already there, making "pilot 11", which leaves one row.
    QTest::keyClicks(find, QStringLiteral("1"));
    QCOMPARE(m_window->proxy().rowCount(), 1);
    QCOMPARE(shown(0, &PilotRecord::name).data(), QVariant(QStringLiteral("Pilot 11")));
    // In the find box Escape empties the filter and must not close the window as well.
    QTest::keyClick(find, Qt::Key_Escape);
    QCOMPARE(find->text(), QString());
    QCOMPARE(m_window->proxy().rowCount(), 12);
    QVERIFY(m_window->isVisible());
}

void TestPilotTableWindow::close_keys_close_it_data()
{
    QTest::addColumn<QString>("focus"); // the control that has the focus
    QTest::addColumn<QKeySequence>("keys");
    // The bindings differ between platforms, so the rows are built from the platform's own list,
    // two for each key sequence.
    for (const QKeySequence& keys : QKeySequence::keyBindings(QKeySequence::Close)) {
        const QByteArray shown = keys.toString().toLatin1();
        QTest::addRow("grid, %s", shown.constData()) << QStringLiteral("PilotGrid") << keys;
        QTest::addRow("find box, %s", shown.constData()) << QStringLiteral("txtfind") << keys;
    }
}

// The standard Close keys close the window as its close box does, wherever its focus is, and
// leave its owner open.
void TestPilotTableWindow::close_keys_close_it()
{
    QFETCH(QString, focus);
    QFETCH(QKeySequence, keys);
    QVERIFY(QKeySequence::keyBindings(QKeySequence::Close)
                .contains(QKeySequence(Qt::CTRL | Qt::Key_W)));
    auto* control = m_window->findChild<QWidget*>(focus);
    QVERIFY(control);
    control->setFocus();
    // With text in the box, the close keys must still reach the window instead of being used up by
    // the line edit.
    if (auto* find = qobject_cast<QLineEdit*>(control))
        QTest::keyClicks(find, QStringLiteral("pilot"));
    QTest::keySequence(control, keys);
    QTRY_VERIFY(!m_window->isVisible());
    QVERIFY(m_owner->isVisible());
}

void TestPilotTableWindow::double_click_opens_the_pilot()
{
    QSignalSpy opened(m_window, &PilotTableWindow::open_pilot_requested);
    QTableView& grid = m_window->grid();
    const QRect name = grid.visualRect(shown(6, &PilotRecord::name));
    // A user's double click begins with an ordinary click, so one is sent first; it must not cause
    // a request of its own.
    QTest::mouseClick(grid.viewport(), Qt::LeftButton, {}, name.center());
    QTest::mouseDClick(grid.viewport(), Qt::LeftButton, {}, name.center());
    QCOMPARE(opened.size(), 1);
    QCOMPARE(opened.at(0).at(0).toInt(), 6);
    QCOMPARE(opened.at(0).at(1).toString(), path(6));
    // The double click asks for the pilot to be opened and must not start editing the cell too.
    QVERIFY(!grid.findChild<QLineEdit*>());
}

void TestPilotTableWindow::a_value_refused_is_said()
{
    const QByteArray before = testing::read_bytes(path(0));
    m_window->grid().setCurrentIndex(shown(0, &PilotRecord::name));
    type(QStringLiteral("A,B"));
    QCOMPARE(m_desktop.messages.size(), 1);
    QVERIFY(m_desktop.messages.at(0).text.contains(QStringLiteral("contains a comma")));
    // A refused value leaves the file the same byte for byte, not merely with the same name in it.
    QCOMPARE(testing::read_bytes(path(0)), before);
}

void TestPilotTableWindow::read_only_while_exporting()
{
    m_window->set_read_only(true);
    const QByteArray before = testing::read_bytes(path(0));
    m_window->grid().setCurrentIndex(shown(0, &PilotRecord::money));
    // Typing is one way into a cell and pasting the other; both are tried, and the file must stay
    // unchanged.
    QTest::keyClicks(&m_window->grid(), QStringLiteral("5"));
    QVERIFY(!m_window->grid().findChild<QLineEdit*>());
    QApplication::clipboard()->setText(QStringLiteral("9"));
    QTest::keySequence(&m_window->grid(), QKeySequence::Paste);
    QCOMPARE(testing::read_bytes(path(0)), before);
    m_window->set_read_only(false);
}

QTEST_MAIN(TestPilotTableWindow)
#include "test_pilot_table_window.moc"
