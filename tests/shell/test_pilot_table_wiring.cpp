// Tournament > "Pilots table" in the main window: one table over the document's pilots, one
// history with the list.
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "pilot_table/pilot_table_window.h"
#include "shell/pilot_table_controller.h"
#include "support/main_window_fixture.h"
#include "ui/pilot_chart.h"

#include <QChartView>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

using namespace vrk;
using namespace vrk::testing;

class TestPilotTableWiring : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void ctrl_t_opens_the_table();
    void table_edit_shows_in_the_list_and_undoes_there();
    void chart_click_selects_the_row();
    void read_only_while_exporting();

private:
    PilotTableWindow* open_table();
    int name_column() const
    {
        return fixture.window->pilot_table().model().column_of_item(
            pilot_items::item_of(&PilotRecord::name));
    }

    std::unique_ptr<QTemporaryDir> m_folder;
    MainWindowFixture fixture;
};

void TestPilotTableWiring::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(fixture.open());
    QStringList files;
    for (int number = 0; number < 4; ++number) {
        PilotRecord record;
        record.name = QStringLiteral("Pilot %1").arg(number);
        record.robot = robot_names().at(number);
        record.speed = QString::number(number * 3 + 1);
        const QString file = m_folder->filePath(QStringLiteral("p%1.plr").arg(number));
        QVERIFY(write_pilot_file(file, record));
        files.append(file);
    }
    fixture.window->add_pilot_files(files);
    QCOMPARE(fixture.window->document().pilot_count(), 4);
}

void TestPilotTableWiring::cleanup()
{
    fixture.close();
    m_folder.reset();
}

PilotTableWindow* TestPilotTableWiring::open_table()
{
    fixture.window->activateWindow();
    if (!QTest::qWaitForWindowActive(fixture.window.get()))
        return nullptr;
    QTest::keyClick(fixture.window.get(), Qt::Key_T, Qt::ControlModifier);
    PilotTableWindow* table = fixture.window->pilot_table().window();
    if (!table || !QTest::qWaitForWindowActive(table))
        return nullptr;
    return table;
}

void TestPilotTableWiring::ctrl_t_opens_the_table()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    QCOMPARE(table->objectName(), QStringLiteral("PilotsTable"));
    QCOMPARE(table->parentWidget(), fixture.window.get());
    QTRY_VERIFY(fixture.window->pilot_table().model().all_read());
    QCOMPARE(table->grid().model()->rowCount(), 4);
    QCOMPARE(table->proxy().index(2, name_column()).data().toString(), QStringLiteral("Pilot 2"));

    // Closed and asked for again: the same window, shown again.
    table->close();
    QVERIFY(open_table() == table);
}

void TestPilotTableWiring::table_edit_shows_in_the_list_and_undoes_there()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    PilotTableModel& model = fixture.window->pilot_table().model();
    QTRY_VERIFY(model.all_read());
    const PilotListView& list = *pilot_list(*fixture.window);
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Pilot 1")));

    QVERIFY(model.set_values({{1, name_column(), QStringLiteral("Renamed")}}));
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Renamed")));

    // The main window's Ctrl+Z undoes the table's edit: one history.
    fixture.window->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(fixture.window.get()));
    QTest::keyClick(fixture.window.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(model.name(1), QStringLiteral("Pilot 1"));
    QTRY_VERIFY(entry_text(list, 1, PilotNamesRole).contains(QStringLiteral("Pilot 1")));
}

void TestPilotTableWiring::chart_click_selects_the_row()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    QTRY_VERIFY(fixture.window->pilot_table().model().all_read());
    PilotChart& chart = table->chart();
    QVERIFY(chart.isVisible());
    QTRY_VERIFY(chart.up_to_date());
    QTRY_COMPARE(chart.series().points.size(), 4);
    for (const qsizetype point : {2, 0}) {
        QTest::mouseClick(chart.view()->viewport(), Qt::LeftButton, {},
                          chart.point_position(point));
        const int row = chart.series().rows.at(point);
        QTRY_VERIFY(table->grid().selectionModel()->isRowSelected(row));
        QCOMPARE(table->grid().currentIndex().row(), row);
    }
}

void TestPilotTableWiring::read_only_while_exporting()
{
    PilotTableWindow* table = open_table();
    QVERIFY(table);
    PilotTableModel& model = fixture.window->pilot_table().model();
    QTRY_VERIFY(model.all_read());
    const QModelIndex name = table->proxy().index(0, name_column());
    QVERIFY(name.flags() & Qt::ItemIsEditable);
    Q_EMIT fixture.window->exporter().running_changed(true);
    QVERIFY(!(name.flags() & Qt::ItemIsEditable));
    Q_EMIT fixture.window->exporter().running_changed(false);
    QVERIFY(name.flags() & Qt::ItemIsEditable);
}

QTEST_MAIN(TestPilotTableWiring)
#include "test_pilot_table_wiring.moc"
