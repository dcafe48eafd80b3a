// Tournament > "Pilots table" in the main window: one table over the document's pilots, one
// history with the list; and the find box over the list, searching the names it shows.
#include "document/pilot_list_model.h"
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_table/pilot_table_window.h"
#include "shell/pilot_table_controller.h"
#include "support/main_window_fixture.h"
#include "ui/pilot_chart.h"

#include <QChartView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUndoStack>

using namespace vrk;
using namespace vrk::testing;

// Runs the pilots table, the pilot list and the find box in one main window over four pilot files,
// and checks that they stay in step. An edit in the table goes through the shared model to the
// list, and undo in the main window takes it back. Filtering changes which rows the list shows,
// while selected_pilot() and the moves keep counting in document rows. Names and records arrive
// with a delay, so the tests wait with QTRY checks before they rely on them.
class TestPilotTableWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void ctrl_t_opens_the_table();
    void table_edit_shows_in_the_list_and_undoes_there();
    void chart_click_selects_the_row();
    void read_only_while_exporting();
    void find_box_data();
    void find_box();
    void filtered_list_moves_nothing_and_deletes_the_shown_entry();
    void table_opens_an_entry_the_find_box_hides();

private:
    PilotTableController& table_controller() const
    {
        // The result is dereferenced unchecked, so the main window must exist and own a
        // controller, which holds between init() and cleanup().
        return *fixture.window->findChild<PilotTableController*>();
    }
    PilotTableWindow* open_table();
    // Ctrl+F in the main window, then `text` typed into the find box.
    void find(const QString& text);
    QStringList shown_names() const;
    int name_column() const
    {
        // Asked from the model, so the tests do not depend on where the name column stands.
        return table_controller().model().column_of_item(pilot_items::item_of(&PilotRecord::name));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    MainWindowFixture fixture;
};

// Makes pilots whose names match their rows: "Pilot 0" to "Pilot 3" in p0.plr to p3.plr. A number
// in a name can therefore be read as a document row in all the tests below.
void TestPilotTableWiring::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(fixture.open());
    QStringList files;
    for (int number = 0; number < 4; ++number) {
        PilotRecord record;
        record.name = QStringLiteral("Pilot %1").arg(number);
        record.robot = robot_names().at(number);
        // Gives 1, 4, 7 and 10, so no two pilots have the same speed; the robots differ as well.
        record.speed = QString::number(number * 3 + 1);
        const QString file = m_folder->filePath(QStringLiteral("p%1.plr").arg(number));
        QVERIFY(write_pilot_file(file, record));
        files.append(file);
    }
    fixture.window->add_pilot_files(files);
    // Confirms that all four were accepted, since later tests use the rows 0 to 3 without
    // checking.
    QCOMPARE(fixture.window->document().pilot_count(), 4);
}

void TestPilotTableWiring::cleanup()
{
    // The window closes before the folder with its pilot files is deleted.
    fixture.close();
    m_folder.reset();
}

// Reports failure by returning null, as the Qt Test check macros are meant for functions that
// return nothing. Callers must check the pointer before they use it.
PilotTableWindow* TestPilotTableWiring::open_table()
{
    // Ctrl+T only reaches the main window while it is active, and after an earlier call the table
    // may be in front.
    fixture.window->activateWindow();
    if (!QTest::qWaitForWindowActive(fixture.window.get()))
        return nullptr;
    QTest::keyClick(fixture.window.get(), Qt::Key_T, Qt::ControlModifier);
    PilotTableWindow* table = table_controller().window();
    if (!table || !QTest::qWaitForWindowActive(table))
        return nullptr;
    return table;
}

void TestPilotTableWiring::ctrl_t_opens_the_table()
{
    // Until then no pilot file is read whole: the list's names are all it needs.
    QVERIFY(!fixture.window->findChild<PilotTableModel*>());
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    QCOMPARE(table->objectName(), QStringLiteral("PilotsTable"));
    QCOMPARE(table->parentWidget(), fixture.window.get());
    // The records are read bit by bit after the table opens, so the rows are examined only when
    // all are in.
    QTRY_VERIFY(table_controller().model().all_read());
    QCOMPARE(table->grid().model()->rowCount(), 4);
    QCOMPARE(table->proxy().index(2, name_column()).data().toString(), QStringLiteral("Pilot 2"));

    // Closed and asked for again: the same window, shown again.
    table->close();
    // Comparing the pointers shows that closing only hid the window: a second one would have
    // another address.
    QVERIFY(open_table() == table);
}

void TestPilotTableWiring::table_edit_shows_in_the_list_and_undoes_there()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    // The edit goes straight into the model, so the test covers the link to the list and not the
    // typing in a cell.
    PilotTableModel& model = table_controller().model();
    QTRY_VERIFY(model.all_read());
    const PilotListView& list = *pilot_list(*fixture.window);
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Pilot 1")));

    // One change of document row 1. The list catches up later, hence the repeated check that
    // follows.
    QVERIFY(model.set_values({{1, name_column(), QStringLiteral("Renamed")}}));
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Renamed")));

    // The main window's Ctrl+Z undoes the table's edit: one history.
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    QTest::keyClick(fixture.window.get(), Qt::Key_Z, Qt::ControlModifier);
    // Undo is checked on both sides, the model first and then the list that shows its names.
    QTRY_COMPARE(model.name(1), QStringLiteral("Pilot 1"));
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Pilot 1")));
}

void TestPilotTableWiring::chart_click_selects_the_row()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    QTRY_VERIFY(table_controller().model().all_read());
    PilotChart& chart = table->chart();
    QVERIFY(chart.isVisible());
    // Clicking needs the final positions of the points, so the chart must have caught up with the
    // model first.
    QTRY_VERIFY(chart.up_to_date());
    QTRY_COMPARE(chart.series().points.size(), 4);
    // Two different points, so the second click has to change the selection; a row left selected
    // by the first would not pass.
    for (const qsizetype point : {2, 0}) {
        QTest::mouseClick(chart.view()->viewport(), Qt::LeftButton, {},
                          chart.point_position(point));
        // A point's index need not be its row, so the series is asked which row the point belongs
        // to.
        const int row = chart.series().rows.at(point);
        QTRY_VERIFY(table->grid().selectionModel()->isRowSelected(row));
        QCOMPARE(table->grid().currentIndex().row(), row);
    }
}

void TestPilotTableWiring::read_only_while_exporting()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    PilotTableModel& model = table_controller().model();
    QTRY_VERIFY(model.all_read());
    // The same index is used throughout: switching to read-only changes the flags of the cells but
    // must not rebuild the rows.
    const QModelIndex name = table->proxy().index(0, name_column());
    QVERIFY(name.flags() & Qt::ItemIsEditable);
    // Only the signal is sent and no export runs, so the test covers how the table reacts to it
    // and needs no waiting.
    Q_EMIT fixture.window->exporter().running_changed(true);
    QVERIFY(!(name.flags() & Qt::ItemIsEditable));
    Q_EMIT fixture.window->exporter().running_changed(false);
    QVERIFY(name.flags() & Qt::ItemIsEditable);
}

void TestPilotTableWiring::find(const QString& text)
{
    fixture.window->activateWindow();
    // A failure here or below leaves only find(), and the calling test continues.
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    QTest::keyClick(fixture.window.get(), Qt::Key_F, Qt::ControlModifier);
    QLineEdit* box = list_find_box(*fixture.window);
    // Shows that Ctrl+F itself moved the focus; the typing below is sent to the box directly and
    // would work without it.
    QVERIFY(box->hasFocus());
    QTest::keyClicks(box, text);
}

QStringList TestPilotTableWiring::shown_names() const
{
    const PilotListView& list = *pilot_list(*fixture.window);
    QStringList names;
    // Walks the model of the view and not the document, so entries hidden by the find box are
    // missing. Only the part before the first comma is kept, which is the pilot's name.
    for (int row = 0; row < list.model()->rowCount(); ++row)
        names.append(
            list.model()->index(row, 0).data(PilotNamesRole).toString().section(u',', 0, 0));
    return names;
}

void TestPilotTableWiring::find_box_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QStringList>("shown");
    // Starts in the middle of the word, so a match is not bound to the beginning of the name.
    QTest::newRow("name") << "ilot 2" << QStringList{"Pilot 2"};
    QTest::newRow("name in another case") << "PILOT 3" << QStringList{"Pilot 3"};
    // In small letters, so the robot names too are searched without regard to case.
    QTest::newRow("robot") << robot_names().at(1).toLower() << QStringList{"Pilot 1"};
    QTest::newRow("file") << "p0.plr" << QStringList{"Pilot 0"};
    QTest::newRow("nothing") << "no such pilot" << QStringList{};
}

void TestPilotTableWiring::find_box()
{
    QFETCH(QString, typed);
    QFETCH(QStringList, shown);
    // The box stands above the list, which keeps its size.
    QLineEdit* box = list_find_box(*fixture.window);
    const PilotListView& list = *pilot_list(*fixture.window);
    QCOMPARE(box->geometry(), QRect(10, 56, 556, box->height()));
    // The list begins 4 pixels below the box: 56 plus the height of the box plus 4.
    QCOMPARE(list.geometry(), QRect(10, 60 + box->height(), 556, 264));
    // The search works on the names, so they must all be read before anything is typed.
    QTRY_VERIFY(!fixture.window->document().pilot_model()->reading_names());
    pilot_list(*fixture.window)->select_row(2);

    find(typed);
    QTRY_COMPARE(shown_names(), shown);
    // The selected entry stays selected while it is shown, and after the box is cleared.
    const int selected = shown.contains(QStringLiteral("Pilot 2")) ? 2 : -1;
    QCOMPARE(fixture.window->selected_pilot(), selected);
    // Escape clears the box: every entry again.
    QTest::keyClick(box, Qt::Key_Escape);
    QVERIFY(box->text().isEmpty());
    QTRY_COMPARE(shown_names(), QStringList({"Pilot 0", "Pilot 1", "Pilot 2", "Pilot 3"}));
    QCOMPARE(fixture.window->selected_pilot(), selected);
}

void TestPilotTableWiring::filtered_list_moves_nothing_and_deletes_the_shown_entry()
{
    QTRY_VERIFY(!fixture.window->document().pilot_model()->reading_names());
    TournamentDocument& document = fixture.window->document();
    const QStringList before = document.pilot_paths();
    PilotListView& list = *pilot_list(*fixture.window);
    find(QStringLiteral("pilot 2"));
    QTRY_COMPARE(shown_names(), QStringList{"Pilot 2"});
    QVERIFY(!list.dragEnabled());
    // The entry is row 0 in the filtered list but row 2 in the document, and selected_pilot() must
    // give the document row.
    QTest::mouseClick(list.viewport(), Qt::LeftButton, {}, entry_rect(list, 0).center());
    QCOMPARE(fixture.window->selected_pilot(), 2);

    // Both ways of moving are tried, the key and the direct call. The neighbours are hidden, so a
    // move would change an order that cannot be seen.
    QTest::keyClick(&list, Qt::Key_Up, Qt::AltModifier);
    fixture.window->move_selected_pilot(1);
    QCOMPARE(document.pilot_paths(), before);

    QTest::keyClick(&list, Qt::Key_Delete);
    // The document loses its row 2, not the row 0 that the view showed.
    QCOMPARE(document.pilot_paths(), QStringList({before[0], before[1], before[3]}));
    // The filter still applies after the deletion, and no remaining pilot matches it.
    QCOMPARE(list.model()->rowCount(), 0);

    // Cleared: moves are on again.
    QTest::keyClick(list_find_box(*fixture.window), Qt::Key_Escape);
    QVERIFY(list.dragEnabled());
    // Row 2 is now the former fourth pilot; moved up by one it stands before the former second,
    // which gives 0, 3, 1.
    list.select_row(2);
    fixture.window->move_selected_pilot(-1);
    QCOMPARE(document.pilot_paths(), QStringList({before[0], before[3], before[1]}));
}

void TestPilotTableWiring::table_opens_an_entry_the_find_box_hides()
{
    // Waits for the records before the window opens, so the request below does not meet a table
    // that is still loading.
    QTRY_VERIFY(table_controller().model().all_read());
    find(QStringLiteral("pilot 2"));
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    // The pilot editor is modal: it is looked at once it shows, then closed.
    bool opened = false;
    // Queued before the request is sent, because the emit may not return until the modal editor is
    // closed. If a check inside fails, only the lambda ends, `opened` stays false, and the test
    // fails further down.
    QTimer::singleShot(0, this, [&] {
        QTRY_VERIFY(fixture.window->windows().pilot_editor.existing());
        PilotEditor* editor = fixture.window->windows().pilot_editor.existing();
        QTRY_VERIFY(editor->isVisible());
        opened = true;
        editor->return_without_saving();
    });
    // Row 3 is hidden at this moment, as the box lets only "Pilot 2" through.
    Q_EMIT table->open_pilot_requested(3, fixture.window->document().pilot_path(3));
    QTRY_VERIFY(opened);
    QCOMPARE(fixture.window->selected_pilot(), 3);
    // The hidden entry could only be selected in the list by emptying the find box.
    QVERIFY(list_find_box(*fixture.window)->text().isEmpty());
}

QTEST_MAIN(TestPilotTableWiring)
#include "test_pilot_table_wiring.moc"
