/*
 * Checks the table of pilots against real files on disk. A test builds a Tournament, which writes
 * numbered pilot files to a temporary folder and puts a PilotTableModel over their list and an
 * undo stack, then waits in read_all() until the rows are read. Edits go in by setData() or
 * set_values(), and their results are compared in the model, in the bytes of the files and in the
 * undo steps. Later tests change the list under the table, or sort and filter it through
 * PilotTableProxy. Rows, columns and item numbers are different counts: a row is a list position
 * from 0, an item is a line of the pilot file from 1, and column_of_item() leads from items to
 * columns.
 */
#include "document/pilot_list_model.h"
#include "document/pilot_roles.h"
#include "document/pilot_table_model.h"
#include "document/pilot_table_proxy.h"
#include "files/pilot_record.h"
#include "pilot_editor/rules/editor_box_cases.h"
#include "pilot_rules/pilot_fields.h"
#include "support/pilot_list_model.h"
#include "support/test_files.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <csignal>
#include <memory>

#include <sys/resource.h>

using namespace vrk;
using vrk::testing::read_bytes;
using vrk::testing::split_crlf_lines;
using vrk::testing::write_bytes;

namespace {

// Takes the text members alone; tests name a member of another type, such as forget or secret,
// through pilot_items::item_of() directly.
int item(QString PilotRecord::*field)
{
    return pilot_items::item_of(field);
}

// The values follow from the number, so a row mixed up with another shows at once: pilot 0 has
// speed 1 and money 1000, pilot 11 has speed 12 and money 12000. The modulo wraps the robots round
// when there are more pilots than robots.
PilotRecord pilot(int number)
{
    PilotRecord record;
    record.name = QStringLiteral("Pilot %1").arg(number);
    record.robot = robot_names().at(number % robot_count);
    record.speed = QString::number(number + 1);
    record.money = QString::number(1000 * (number + 1));
    return record;
}

// A tournament of pilot files in a folder of its own, its list, its undo stack and the table.
struct Tournament {
    // Writes the files first, then fills the list, then makes the table, so that the table finds
    // its entries in place from the start. The callback may alter a record before it is written;
    // the number it gets is also the pilot's row.
    explicit Tournament(int count, const std::function<void(int, PilotRecord&)>& change = {})
    {
        QStringList entries;
        for (int number = 0; number < count; ++number) {
            PilotRecord record = pilot(number);
            if (change)
                change(number, record);
            const QString path = folder.filePath(QStringLiteral("p%1.plr").arg(number));
            // A QVERIFY would merely return from the constructor and let the test go on with half
            // a tournament, so a failed write ends the program.
            if (!write_pilot_file(path, record))
                qFatal("cannot write a test pilot");
            entries.append(path);
        }
        list.setStringList(entries);
        table = std::make_unique<PilotTableModel>(&list, &undo);
    }
    // Rows are read while the event loop runs. The check comes before the wait because the signal
    // may have been sent already, and waiting for it then would use up the whole 10 seconds. After
    // a timeout the result is false, which the caller's QVERIFY reports.
    bool read_all()
    {
        if (!table->all_read()) {
            QSignalSpy read(table.get(), &PilotTableModel::all_rows_read);
            read.wait(10000);
        }
        return table->all_read();
    }
    // Takes an item number where set_values() takes a column, so cells built by hand for
    // set_values() go through column_of_item() themselves.
    QModelIndex cell(int row, int field_item) const
    {
        return table->index(row, table->column_of_item(field_item));
    }
    // Looks the entry up in the list as it is now, so after a move or a changed entry it gives the
    // file that the row names at that moment.
    QString path(int row) const { return list.stringList().at(row); }

    // The order of these members matters: they are destroyed from the last to the first, so the
    // table goes before the undo stack and the list it points to, and the folder with its files
    // goes last.
    QTemporaryDir folder;
    testing::PilotListModel list;
    QUndoStack undo;
    std::unique_ptr<PilotTableModel> table;
};

// The lines of two versions of a file that differ, by number from 1.
QList<int> changed_lines(const QByteArray& before, const QByteArray& after)
{
    const QList<QByteArray> old_lines = split_crlf_lines(before);
    const QList<QByteArray> new_lines = split_crlf_lines(after);
    QList<int> changed;
    // Runs to the end of the longer version. value() gives an empty line past the end of the
    // shorter one, so added lines with text in them count as changed: A, B against A, C, D gives 2
    // and 3. Counting from 1 makes the result comparable with item numbers.
    for (int line = 0; line < std::max(old_lines.size(), new_lines.size()); ++line) {
        if (old_lines.value(line) != new_lines.value(line))
            changed.append(line + 1);
    }
    return changed;
}

// The pilot editor's ruled box of each kind of rule.
int item_ruled_by(const RangeRule& rule)
{
    // Takes the first item with this rule; which one it is does not matter to the test, as long as
    // its box keeps the same rule.
    for (int number = 1; number <= pilot_items::count; ++number) {
        if (editor_rule(number) == rule)
            return number;
    }
    // Items count from 1, so 0 can stand for a rule that no box has, and the caller's QVERIFY
    // fails on it.
    return 0;
}

} // namespace

// Qt Test runs the private slots, and a slot ending in _data supplies the rows for the test it is
// named after. A test makes its own Tournament, so files, list and history do not carry over from
// one test, or from one data row, to the next.
class TestPilotTableModel : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void columns_come_from_the_field_table();
    void values_as_the_files_hold_them();
    void a_cell_edit_writes_one_line_data();
    void a_cell_edit_writes_one_line();
    void rules_as_in_the_pilot_editor_data();
    void rules_as_in_the_pilot_editor();
    void required_enemy_with_its_switch_data();
    void required_enemy_with_its_switch();
    void a_value_that_cannot_be_stored();
    void many_rows_one_undo_step();
    void undo_of_a_file_changed_since();
    void a_file_listed_twice();
    void a_file_that_cannot_be_written();
    void follows_the_list();
    void sort_for_viewing_only();
    void find_by_name_robot_or_file_data();
    void find_by_name_robot_or_file();
    void read_only_while_exporting();
};

void TestPilotTableModel::columns_come_from_the_field_table()
{
    Tournament t(1);
    PilotTableModel& table = *t.table;
    // The two columns beyond the items are the enemy number in front and the file at the end.
    QCOMPARE(table.columnCount(), pilot_items::count + 2);
    QSet<int> items;
    // Walks the columns between those two. No item may come twice, and the set must end with as
    // many items as there are, so together the checks prove one column for each item.
    for (int column = 1; column < table.file_column(); ++column) {
        const int shown = table.item_of_column(column);
        QVERIFY(!items.contains(shown));
        items.insert(shown);
        QCOMPARE(table.column_of_item(shown), column);
        // Only the first four characters of the field's label have to occur in the header, in
        // either case, so the table may word the rest of a heading its own way.
        QVERIFY(table.headerData(column, Qt::Horizontal)
                    .toString()
                    .contains(pilot_field_label(shown).left(4), Qt::CaseInsensitive));
        // A column's key must lead back to the same column.
        QCOMPARE(table.column_of_key(table.column_key(column)), column);
    }
    QCOMPARE(items.size(), pilot_items::count);
    // Switches are told from the values they switch on.
    QCOMPARE(
        table.headerData(table.column_of_item(item(&PilotRecord::required_enemy)), Qt::Horizontal),
        QVariant(QStringLiteral("Required Enemy")));
    QCOMPARE(table.headerData(
                 table.column_of_item(pilot_items::item_of(&PilotRecord::required_enemy_on)),
                 Qt::Horizontal),
             QVariant(QStringLiteral("Required Enemy on")));

    QStringList shown;
    // The headings are compared in sequence, so this fixes the order of the default columns as
    // well as the choice of them.
    for (const int column : table.default_columns())
        shown.append(table.headerData(column, Qt::Horizontal).toString());
    QCOMPARE(shown, QStringList({"Enemy",           "Name",           "Robot",
                                 "Speed",           "Power",          "Endurance",
                                 "Offence pref",    "Defence pref",   "Attitude normal",
                                 "Attitude hyper",  "Attitute jump",  "Attitude defence",
                                 "Attitude snyper", "Arm Speed",      "Arm Power",
                                 "Leg Speed",       "Leg Power",      "Armour",
                                 "Stun Resistance", "Money",          "Wins",
                                 "Losses",          "Learning",       "Forget",
                                 "Required Enemy",  "Photo filename", "File"}));
    // A chart asks which columns hold numbers.
    const auto numeric = [&](int column) {
        // Speed and money are text members of the record and still count as numeric, so the answer
        // cannot be taken from the member's type.
        return table.headerData(column, Qt::Horizontal, NumericColumnRole).toBool();
    };
    QVERIFY(numeric(PilotTableModel::enemy_column));
    QVERIFY(numeric(table.column_of_item(item(&PilotRecord::speed))));
    QVERIFY(numeric(table.column_of_item(item(&PilotRecord::money))));
    QVERIFY(numeric(table.column_of_item(pilot_items::item_of(&PilotRecord::forget))));
    QVERIFY(!numeric(table.column_of_item(item(&PilotRecord::name))));
    QVERIFY(!numeric(table.file_column()));
}

void TestPilotTableModel::values_as_the_files_hold_them()
{
    // Each row has a part: row 0 holds values out of the ordinary, row 1 requires an enemy that
    // does not exist, row 2 stays as pilot() made it, and row 3 is pointed at a broken file
    // further down.
    Tournament t(4, [](int number, PilotRecord& record) {
        if (number == 0) {
            record.speed = QStringLiteral("70"); // beyond the box's bound
            // The leading zeros have to come through to the cell, which they would not if the text
            // were turned into a number and back.
            record.armor = QStringLiteral("007");
            record.forget = 150;
            record.required_enemy = QStringLiteral("3");
            record.required_enemy_on = 1;
        }
        if (number == 1) {
            // The tournament has rows 0 to 3, so 9 names no pilot, while the 3 in row 0 names the
            // last one.
            record.required_enemy = QStringLiteral("9");
            record.required_enemy_on = 1;
        }
    });
    QVERIFY(t.read_all());
    // An entry that names another file now is read again.
    const QString short_file = t.folder.filePath(QStringLiteral("short.plr"));
    // A single line, far short of a whole pilot, so reading it as one fails.
    write_bytes(short_file, "cut short\r\n");
    t.list.setData(t.list.index(3), short_file);
    // The change of the entry has to make the row lose the record read from the file it named
    // before.
    QTRY_VERIFY(!t.table->is_read(3));
    PilotTableModel& table = *t.table;
    QCOMPARE(table.rowCount(), 4);
    // Enemy numbers count from 0, as the rows do.
    QCOMPARE(table.index(2, PilotTableModel::enemy_column).data(), QVariant(2));
    QCOMPARE(t.cell(2, item(&PilotRecord::name)).data(), QVariant(QStringLiteral("Pilot 2")));
    QCOMPARE(table.index(2, table.file_column()).data(), QVariant(t.path(2)));
    QCOMPARE(table.index(3, table.file_column()).data(), QVariant(short_file));
    QCOMPARE(t.cell(0, item(&PilotRecord::armor)).data(), QVariant(QStringLiteral("007")));
    // The file holds 150 and the cell shows it divided by 100, as 1.5, with the decimal sign of
    // the locale.
    QCOMPARE(t.cell(0, pilot_items::item_of(&PilotRecord::forget)).data(),
             QVariant(QLocale().toString(1.5)));

    const QModelIndex speed = t.cell(0, item(&PilotRecord::speed));
    QCOMPARE(speed.data(), QVariant(QStringLiteral("70")));
    // A value beyond its bounds is shown as the file has it and marked by a background and a
    // tooltip; reading does not clamp it. Row 1, with speed 2, has no such mark.
    QVERIFY(speed.data(Qt::BackgroundRole).isValid());
    QCOMPARE(speed.data(Qt::ToolTipRole),
             QVariant(QStringLiteral("Speed 70 lies outside 1 - 63.")));
    QVERIFY(!t.cell(1, item(&PilotRecord::speed)).data(Qt::BackgroundRole).isValid());

    // Required Enemy names a pilot by its number; the row that names none is marked.
    QCOMPARE(t.cell(0, item(&PilotRecord::required_enemy)).data(), QVariant(QStringLiteral("3")));
    // Row 2's switch is off: it requires no enemy, though its file holds 0.
    QCOMPARE(t.cell(2, item(&PilotRecord::required_enemy)).data(), QVariant(QString()));
    // The switch of row 1 is on and its enemy 9 is missing, which makes this a problem of the
    // cell.
    QVERIFY(t.cell(1, item(&PilotRecord::required_enemy)).data(PilotProblemRole).isValid());

    // A file that cannot be read says why in its row, and is not edited.
    QVERIFY(!table.is_read(3));
    QVERIFY(table.index(3, table.file_column())
                .data(Qt::ToolTipRole)
                .toString()
                .contains(QStringLiteral("short.plr")));
    // Editing depends on both the row and the column: row 3 has no record to change, and the file
    // and enemy columns are closed even in row 0, which was read.
    QVERIFY(!(t.cell(3, item(&PilotRecord::money)).flags() & Qt::ItemIsEditable));
    QVERIFY(!(table.index(0, table.file_column()).flags() & Qt::ItemIsEditable));
    QVERIFY(!(table.index(0, PilotTableModel::enemy_column).flags() & Qt::ItemIsEditable));
    QVERIFY(t.cell(0, item(&PilotRecord::money)).flags() & Qt::ItemIsEditable);
    QVERIFY(table.memory() > 0);
}

void TestPilotTableModel::a_cell_edit_writes_one_line_data()
{
    // The item serves twice, as the cell to edit and as the number of the line that must change.
    // The last column holds the bytes expected on that line, without its line end and any quotes.
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QByteArray>("line");

    QTest::newRow("Money") << item(&PilotRecord::money) << "25000" << QByteArray("25000");
    // The letter beyond ASCII must be stored as the single byte EB, not as the two bytes of UTF-8.
    QTest::newRow("Name") << item(&PilotRecord::name) << "Zo\u00eb" << QByteArray("Zo\xeb");
    // A number above the bound is brought down to it, 63, and the edit still counts as done.
    QTest::newRow("Speed, clamped") << item(&PilotRecord::speed) << "95" << QByteArray("63");
    // The way back from the display: 2.5 typed is stored as 250. Numbers of this kind are written
    // with a blank on both sides, unlike the items held as text.
    QTest::newRow("Forget") << pilot_items::item_of(&PilotRecord::forget) << "2.5"
                            << QByteArray(" 250 ");
    QTest::newRow("a switch") << pilot_items::item_of(&PilotRecord::secret) << "1"
                              << QByteArray(" 1 ");
    QTest::newRow("an enhancement")
        << pilot_items::enhancement_item(2, 1) << "1" << QByteArray(" 1 ");
}

void TestPilotTableModel::a_cell_edit_writes_one_line()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QByteArray, line);

    Tournament t(3);
    QVERIFY(t.read_all());
    // Items as another program may have written them: quoted texts, numbers without blanks.
    QByteArray bytes = read_bytes(t.path(1));
    bytes.replace("Pilot 1\r\n", "\"Pilot 1\"\r\n");
    // Lines without the blanks differ from what the program writes itself, so an edit that wrote
    // the whole record anew would change many lines and fail the check below.
    bytes.replace(" 0 \r\n", "0\r\n");
    write_bytes(t.path(1), bytes);
    // The neighbouring pilot is kept for comparison, to show that the edit stays within its own
    // file.
    const QByteArray other = read_bytes(t.path(2));

    QVERIFY(t.table->setData(t.cell(1, item), typed));
    const QByteArray after = read_bytes(t.path(1));
    // The one line that differs must be the line of the item edited.
    QCOMPARE(changed_lines(bytes, after), QList<int>{item});
    QByteArray expected = line;
    // A line that was quoted stays quoted, so the new name goes between the old quotes. The list
    // of lines counts from 0 and items from 1, hence the subtraction.
    if (split_crlf_lines(bytes).at(item - 1).startsWith('"'))
        expected = '"' + line + '"';
    QCOMPARE(split_crlf_lines(after).at(item - 1), expected);
    QCOMPARE(read_bytes(t.path(2)), other);
    QCOMPARE(t.undo.count(), 1);
    // The middle of the step's name is the field, which differs from one data row to the next, so
    // just the two ends are compared.
    QVERIFY(t.undo.text(0).startsWith(QStringLiteral("Set ")));
    QVERIFY(t.undo.text(0).endsWith(QStringLiteral(" for 1 pilot")));
    // The row shows the file's new value.
    const Result<PilotRecord> read = read_pilot_file(t.path(1));
    QVERIFY(read);
    // The cell is compared with the file read back and not with what was typed, because the two
    // can differ: 95 typed as a speed is 63 in both. Text and number items are fetched by
    // different functions.
    if (pilot_items::kind(item) == pilot_items::Kind::Text)
        QCOMPARE(t.table->value(1, item), text_item(read.value(), item));
    else
        QCOMPARE(t.table->value(1, item), QString::number(number_item(read.value(), item)));

    t.undo.undo();
    // Undo has to bring back the very bytes, with the quotes and the missing blanks of the other
    // program.
    QCOMPARE(read_bytes(t.path(1)), bytes);
}

void TestPilotTableModel::rules_as_in_the_pilot_editor_data()
{
    // The rows come from a shared header, so the table is held to the same cases as the boxes of
    // the editor.
    testing::add_editor_box_cases();
}

// The cases of the pilot editor's boxes, each on a column whose box has that rule.
void TestPilotTableModel::rules_as_in_the_pilot_editor()
{
    // The rule picks the column, typed is what goes into the cell, and held is what must be there
    // afterwards, both in the table and in the file.
    QFETCH(RangeRule, rule);
    QFETCH(QString, typed);
    QFETCH(QString, held);
    const int ruled = item_ruled_by(rule);
    QVERIFY(ruled);

    Tournament t(1);
    QVERIFY(t.read_all());
    // A value the file held already is no change.
    t.table->setData(t.cell(0, ruled), typed);
    QCOMPARE(t.table->value(0, ruled), held);
    const Result<PilotRecord> read = read_pilot_file(t.path(0));
    QVERIFY(read);
    QCOMPARE(text_item(read.value(), ruled), held);
}

void TestPilotTableModel::required_enemy_with_its_switch_data()
{
    QTest::addColumn<int>("on");         // the switch as the file holds it
    QTest::addColumn<QString>("picked"); // the enemy set in the cell, or none
    QTest::addColumn<QString>("set_on"); // the switch set in the same edit, or none
    QTest::addColumn<QString>("shown");  // the cell afterwards
    QTest::addColumn<int>("on_after");   // the switch in the file afterwards
    // The display has the form "number: name". It is filled while the switch is 1 and empty while
    // it is 0 or 2.
    QTest::newRow("on") << 1 << QString() << QString() << "1: Pilot 1" << 1;
    QTest::newRow("off") << 0 << QString() << QString() << "" << 0;
    // The third state, 2, must survive when nothing is edited.
    QTest::newRow("greyed") << 2 << QString() << QString() << "" << 2;
    QTest::newRow("picked while on") << 1 << "2" << QString() << "2: Pilot 2" << 1;
    // Picking an enemy turns the switch on by itself, from 0 here and from 2 in the next row.
    QTest::newRow("picked while off") << 0 << "2" << QString() << "2: Pilot 2" << 1;
    QTest::newRow("picked while greyed") << 2 << "2" << QString() << "2: Pilot 2" << 1;
    // A switch set in the same edit wins over that: the enemy 2 is stored, but the switch stays 0
    // and the cell shows nothing.
    QTest::newRow("picked with the switch off") << 0 << "2" << QStringLiteral("0") << "" << 0;
}

void TestPilotTableModel::required_enemy_with_its_switch()
{
    QFETCH(int, on);
    QFETCH(QString, picked);
    QFETCH(QString, set_on);
    QFETCH(QString, shown);
    QFETCH(int, on_after);
    Tournament t(3, [on](int number, PilotRecord& record) {
        if (number == 0) {
            // The enemy is in the file whatever the switch says, so an empty cell can come from
            // the switch alone.
            record.required_enemy = QStringLiteral("1");
            record.required_enemy_on = qint16(on);
        }
    });
    QVERIFY(t.read_all());
    const int enemy = item(&PilotRecord::required_enemy);
    const int enemy_on = pilot_items::item_of(&PilotRecord::required_enemy_on);
    const QString shown_before = t.cell(0, enemy).data().toString();
    QList<PilotTableModel::CellValue> cells;
    // A null string means that the cell is left out of the edit. The switch goes in before the
    // enemy, so the last data row also shows that an enemy later in the list does not turn it on
    // again.
    if (!set_on.isNull())
        cells.append({0, t.table->column_of_item(enemy_on), set_on});
    if (!picked.isNull())
        cells.append({0, t.table->column_of_item(enemy), picked});
    if (!cells.isEmpty())
        QVERIFY(t.table->set_values(cells));

    QCOMPARE(t.cell(0, enemy).data().toString(), shown);
    // The number is still there to edit and to copy.
    QCOMPARE(t.cell(0, enemy).data(Qt::EditRole).toString(),
             picked.isNull() ? QStringLiteral("1") : picked);
    const Result<PilotRecord> read = read_pilot_file(t.path(0));
    QVERIFY(read);
    QCOMPARE(int(read.value().required_enemy_on), on_after);
    // Without an edit there is no step on the stack, so there is nothing to undo.
    if (cells.isEmpty())
        return;
    // One step undoes the enemy and the switch together.
    QCOMPARE(t.undo.count(), 1);
    t.undo.undo();
    QCOMPARE(int(read_pilot_file(t.path(0)).value().required_enemy_on), on);
    QCOMPARE(t.cell(0, enemy).data().toString(), shown_before);
}

void TestPilotTableModel::a_value_that_cannot_be_stored()
{
    Tournament t(2);
    QVERIFY(t.read_all());
    const QByteArray before = read_bytes(t.path(0));
    QSignalSpy problems(t.table.get(), &PilotTableModel::problem_found);
    // The name for row 1 would be valid, but it must not be stored either: one value refused stops
    // the whole edit before a file is written.
    QVERIFY(!t.table->set_values(
        {{0, t.table->column_of_item(item(&PilotRecord::name)), QStringLiteral("Ace, the best")},
         {1, t.table->column_of_item(item(&PilotRecord::name)), QStringLiteral("Cobra")}}));
    QCOMPARE(problems.size(), 1);
    // The message names the field, the value and the reason, so the user can tell which of several
    // cells was refused.
    QCOMPARE(problems.at(0).at(0).toString(),
             QStringLiteral("Name cannot be set to \"Ace, the best\": it contains a comma."));
    QCOMPARE(read_bytes(t.path(0)), before);
    QCOMPARE(t.table->value(1, item(&PilotRecord::name)), QStringLiteral("Pilot 1"));
    // A switch takes a number, so a word is refused in the same way.
    QVERIFY(!t.table->setData(t.cell(0, pilot_items::item_of(&PilotRecord::secret)), "yes"));
    // Neither refused edit may leave a step behind.
    QCOMPARE(t.undo.count(), 0);
}

void TestPilotTableModel::many_rows_one_undo_step()
{
    // Rows 1 to 10 are set, while rows 0 and 11 stay out of it and show that the edit does not
    // reach past its cells.
    Tournament t(12);
    QVERIFY(t.read_all());
    QList<QByteArray> before;
    for (int row = 0; row < 12; ++row)
        before.append(read_bytes(t.path(row)));
    const int money = t.table->column_of_item(item(&PilotRecord::money));
    QList<PilotTableModel::CellValue> cells;
    // No pilot has 5500 to begin with, as the money goes up in whole thousands, so the edit is a
    // real change in all ten rows.
    for (int row = 1; row <= 10; ++row)
        cells.append({row, money, QStringLiteral("5500")});
    QVERIFY(t.table->set_values(cells));
    QCOMPARE(t.undo.count(), 1);
    QCOMPARE(t.undo.undoText(), QStringLiteral("Set Money for 10 pilots"));
    QList<QByteArray> after;
    for (int row = 0; row < 12; ++row) {
        after.append(read_bytes(t.path(row)));
        const bool set = row >= 1 && row <= 10;
        QCOMPARE(t.table->value(row, item(&PilotRecord::money)),
                 set ? QStringLiteral("5500") : QString::number(1000 * (row + 1)));
        QCOMPARE(changed_lines(before[row], after[row]),
                 set ? QList<int>{item(&PilotRecord::money)} : QList<int>{});
    }

    // A block of two fields over two pilots: one step as well.
    const int speed = t.table->column_of_item(item(&PilotRecord::speed));
    // Three cells, but the name of the step counts distinct fields and distinct pilots: speed and
    // money, rows 0 and 1.
    QVERIFY(t.table->set_values({{0, speed, "9"}, {0, money, "7"}, {1, speed, "8"}}));
    QCOMPARE(t.undo.undoText(), QStringLiteral("Set 2 fields for 2 pilots"));
    // The changed lines come out in the order of the file, where speed stands before money,
    // whatever the order of the cells.
    QCOMPARE(changed_lines(after[0], read_bytes(t.path(0))),
             QList<int>({item(&PilotRecord::speed), item(&PilotRecord::money)}));

    // The first undo takes back the block of two fields, the second the money of the ten pilots.
    t.undo.undo();
    t.undo.undo();
    for (int row = 0; row < 12; ++row) {
        QCOMPARE(read_bytes(t.path(row)), before[row]);
        QCOMPARE(t.table->value(row, item(&PilotRecord::money)), QString::number(1000 * (row + 1)));
    }
    // One redo brings back the money step alone, so the files must match the state from before the
    // block.
    t.undo.redo();
    for (int row = 0; row < 12; ++row)
        QCOMPARE(read_bytes(t.path(row)), after[row]);
}

void TestPilotTableModel::undo_of_a_file_changed_since()
{
    Tournament t(3);
    QVERIFY(t.read_all());
    const QByteArray first = read_bytes(t.path(0));
    const int money = t.table->column_of_item(item(&PilotRecord::money));
    // One step over two files, so that its undo can succeed for one and fail for the other.
    QVERIFY(t.table->set_values({{0, money, "1"}, {1, money, "1"}}));
    // Another program writes pilot 1 meanwhile.
    const QByteArray elsewhere = read_bytes(t.path(1)).replace("Pilot 1", "Changed");
    // Built from the file as the edit left it, so it contains the new money as well as the foreign
    // change. Undo has to notice the difference and leave the whole file as it is.
    write_bytes(t.path(1), elsewhere);
    QSignalSpy problems(t.table.get(), &PilotTableModel::problem_found);
    t.undo.undo();
    QCOMPARE(problems.size(), 1);
    // The message names the file that was left alone.
    QVERIFY(problems.at(0).at(0).toString().contains(t.path(1)));
    QCOMPARE(read_bytes(t.path(1)), elsewhere);
    // The file nobody else touched is restored all the same.
    QCOMPARE(read_bytes(t.path(0)), first);
    // The step is gone: it cannot be redone over the other program's change.
    QCOMPARE(t.undo.count(), 0);
    QVERIFY(!t.undo.canRedo());
}

void TestPilotTableModel::a_file_listed_twice()
{
    Tournament t(2);
    // Rows 0 and 2 now name one file, and a change made through either must show in both.
    t.list.append(t.path(0));
    QVERIFY(t.read_all());
    QCOMPARE(t.table->rowCount(), 3);
    QSignalSpy written(t.table.get(), &PilotTableModel::pilot_file_written);
    QVERIFY(t.table->setData(t.cell(2, item(&PilotRecord::name)), "Ace"));
    QCOMPARE(t.table->name(0), QStringLiteral("Ace"));
    QCOMPARE(t.table->name(2), QStringLiteral("Ace"));
    // One file was written, so there is one signal, although two rows show the change.
    QCOMPARE(written.size(), 1);
    QCOMPARE(written.at(0).at(0).toString(), t.path(0));
    const int money = t.table->column_of_item(item(&PilotRecord::money));
    QVERIFY(t.table->set_values({{0, money, "3"}, {2, money, "3"}}));
    // Pilots are counted by file here: two cells of the same file are one pilot.
    QCOMPARE(t.undo.undoText(), QStringLiteral("Set Money for 1 pilot"));
    t.undo.undo();
    t.undo.undo();
    // The first undo takes back the money and the second the name, again seen through the other
    // row.
    QCOMPARE(t.table->name(2), QStringLiteral("Pilot 0"));
}

void TestPilotTableModel::a_file_that_cannot_be_written()
{
    // One pilot too large for the file-size limit the test sets: its writes fail.
    Tournament t(3, [](int number, PilotRecord& record) {
        // The quote alone takes 8192 bytes, twice the limit of 4096 set below, while the other two
        // files stay small enough to be written.
        if (number == 1)
            record.quote = QString(8192, u'q');
    });
    QVERIFY(t.read_all());
    const QByteArray large = read_bytes(t.path(1));
    rlimit old_limit{};
    ::getrlimit(RLIMIT_FSIZE, &old_limit);
    // Going over the limit raises SIGXFSZ, which ends the process by default. Ignored, it lets the
    // write fail with an error that the model can report.
    const auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit = old_limit;
    // Lowering the soft limit alone leaves the hard one in place, so the old value can be set
    // again without special rights.
    limit.rlim_cur = 4096;
    ::setrlimit(RLIMIT_FSIZE, &limit);
    QSignalSpy problems(t.table.get(), &PilotTableModel::problem_found);
    const int money = t.table->column_of_item(item(&PilotRecord::money));
    // The result is kept and checked after the limit and the handler are restored. A check that
    // failed in between would return from the test and leave the limit in force for the tests that
    // follow.
    const bool set = t.table->set_values({{0, money, "9"}, {1, money, "9"}, {2, money, "9"}});
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    // The edit counts as done when some of its files were written; the failure is told by the
    // signal.
    QVERIFY(set);
    QCOMPARE(problems.size(), 1);
    const QString message = problems.at(0).at(0).toString();
    QVERIFY2(message.contains(QStringLiteral("Cannot write \"%1\"").arg(t.path(1))),
             qPrintable(message));
    QVERIFY(!message.contains(t.path(0)));
    QCOMPARE(read_bytes(t.path(1)), large);
    // The row whose write failed goes on showing what its file holds.
    QCOMPARE(t.table->value(1, item(&PilotRecord::money)), QStringLiteral("2000"));
    QCOMPARE(t.table->value(0, item(&PilotRecord::money)), QStringLiteral("9"));
    QCOMPARE(t.table->value(2, item(&PilotRecord::money)), QStringLiteral("9"));
    // The step covers the two files written, so undo will not touch the third.
    QCOMPARE(t.undo.undoText(), QStringLiteral("Set Money for 2 pilots"));
}

void TestPilotTableModel::follows_the_list()
{
    Tournament t(4);
    QVERIFY(t.read_all());
    // The table has to pass on changes of the list as changes of single rows. A reset would cost a
    // view its selection, so the count of resets is checked again at the end.
    QSignalSpy resets(t.table.get(), &QAbstractItemModel::modelReset);
    QSignalSpy moves(t.table.get(), &QAbstractItemModel::rowsMoved);
    // The second number is the place after the move: pilots 0, 1, 2, 3 become 1, 2, 0, 3.
    QVERIFY(t.list.move(0, 2));
    QCOMPARE(moves.size(), 1);
    QCOMPARE(resets.size(), 0);
    QCOMPARE(t.table->name(0), QStringLiteral("Pilot 1"));
    QCOMPARE(t.table->name(2), QStringLiteral("Pilot 0"));
    // The enemy number belongs to the place and not to the pilot, so Pilot 0 is now number 2.
    QCOMPARE(t.table->index(2, 0).data(), QVariant(2));
    // The order becomes 3, 1, 2, 0, and removing row 1 below leaves 3, 2, 0.
    QVERIFY(t.list.move(3, 0));
    QCOMPARE(t.table->name(0), QStringLiteral("Pilot 3"));

    t.list.removeRows(1, 1);
    QCOMPARE(t.table->rowCount(), 3);
    QCOMPARE(t.table->name(1), QStringLiteral("Pilot 2"));
    // An entry added later is read too.
    PilotRecord added = pilot(7);
    const QString path = t.folder.filePath(QStringLiteral("added.plr"));
    QVERIFY(write_pilot_file(path, added));
    t.list.append(path);
    QCOMPARE(t.table->rowCount(), 4);
    // The new row is there at once, but its name comes when the file has been read, hence the
    // wait.
    QTRY_COMPARE(t.table->name(3), QStringLiteral("Pilot 7"));
    QCOMPARE(resets.size(), 0);
}

void TestPilotTableModel::sort_for_viewing_only()
{
    Tournament t(6, [](int number, PilotRecord& record) {
        // Gives rows 0 to 5 the speeds 1, 5, 9, 2, 6 and 10: all different and out of order. The
        // 10 tells a sort by number from one by text, which would put it before the 2.
        record.speed = QString::number((number * 37) % 11 + 1);
    });
    QVERIFY(t.read_all());
    // Entry 2 names a missing file now.
    t.list.setData(t.list.index(2), t.folder.filePath(QStringLiteral("missing.plr")));
    // Waits until the table knows that the file is missing, so that its row has settled before the
    // sorting starts.
    QTRY_VERIFY(t.table->index(2, t.table->file_column()).data(PilotProblemRole).isValid());
    PilotTableProxy proxy;
    proxy.setSourceModel(t.table.get());
    const int speed = t.table->column_of_item(item(&PilotRecord::speed));
    // The rows of the tournament in the order in which the proxy shows them.
    const auto order = [&] {
        QList<int> rows;
        for (int row = 0; row < proxy.rowCount(); ++row)
            rows.append(proxy.mapToSource(proxy.index(row, 0)).row());
        return rows;
    };
    const auto speeds = [&] {
        QList<double> values;
        // Leaves out the last row shown, where the missing file must be; it has no speed to
        // compare.
        for (int row = 0; row < proxy.rowCount() - 1; ++row)
            values.append(proxy.index(row, speed).data().toDouble());
        return values;
    };
    proxy.sort(speed, Qt::AscendingOrder);
    QList<double> ascending = speeds();
    QVERIFY(std::is_sorted(ascending.begin(), ascending.end()));
    // A row without values goes to the end in both directions, so turning the order round must not
    // bring it to the top.
    QCOMPARE(order().last(), 2); // the missing file
    proxy.sort(speed, Qt::DescendingOrder);
    QList<double> descending = speeds();
    QVERIFY(std::is_sorted(descending.rbegin(), descending.rend()));
    QCOMPARE(order().last(), 2);
    // Text columns sort too; the tournament's order is untouched.
    proxy.sort(t.table->file_column(), Qt::DescendingOrder);
    QCOMPARE(order().first(), 5);
    QCOMPARE(t.list.stringList().first(), t.path(0));
    // A changed value moves its row.
    proxy.sort(speed, Qt::AscendingOrder);
    // Row 0 with speed 1. At 63 it becomes the fastest and moves without another call of sort() to
    // place 4, the last before the missing file.
    const int slowest = order().first();
    QVERIFY(t.table->setData(t.cell(slowest, item(&PilotRecord::speed)), "63"));
    QCOMPARE(order().at(4), slowest);
    QCOMPARE(proxy.index(4, speed).data(), QVariant(QStringLiteral("63")));
    proxy.back_to_tournament_order();
    // The row of the missing file returns to its place in the middle too.
    QCOMPARE(order(), QList<int>({0, 1, 2, 3, 4, 5}));
}

void TestPilotTableModel::find_by_name_robot_or_file_data()
{
    QTest::addColumn<QString>("find");
    QTest::addColumn<QList<int>>("rows");

    // An empty text filters nothing out.
    QTest::newRow("nothing") << "" << QList<int>{0, 1, 2, 3};
    QTest::newRow("name, any case") << "pilot 2" << QList<int>{2};
    // pilot() gives pilot 3 the robot at index 3; the capitals show that case does not count for
    // robots either.
    QTest::newRow("robot") << robot_names().at(3).toUpper() << QList<int>{3};
    QTest::newRow("file") << "p1.plr" << QList<int>{1};
    QTest::newRow("none") << "zzz" << QList<int>{};
}

void TestPilotTableModel::find_by_name_robot_or_file()
{
    QFETCH(QString, find);
    QFETCH(QList<int>, rows);
    Tournament t(4);
    QVERIFY(t.read_all());
    PilotTableProxy proxy;
    proxy.setSourceModel(t.table.get());
    // The pilot list, filtered by the same text through the names it read.
    PilotListModel entries([](const QString& entry) { return entry; }, nullptr);
    // The spy is made before the entries are set, so the signal cannot be missed.
    QSignalSpy named(&entries, &PilotListModel::names_read);
    entries.reset_entries(t.list.stringList());
    QVERIFY(named.wait());
    PilotTableProxy list;
    list.setSourceModel(&entries);
    proxy.set_find_text(find);
    list.set_find_text(find);
    // Both proxies filter by the same text over different models, and both must find the same
    // rows.
    for (PilotTableProxy* shown : {&proxy, &list}) {
        QList<int> found;
        for (int row = 0; row < shown->rowCount(); ++row)
            found.append(shown->mapToSource(shown->index(row, 0)).row());
        QCOMPARE(found, rows);
    }
}

void TestPilotTableModel::read_only_while_exporting()
{
    Tournament t(1);
    QVERIFY(t.read_all());
    const QByteArray before = read_bytes(t.path(0));
    t.table->set_read_only(true);
    QVERIFY(!(t.cell(0, item(&PilotRecord::money)).flags() & Qt::ItemIsEditable));
    // The flags keep a view from opening an editor, but setData() can be called without asking
    // them, so it has to refuse as well.
    QVERIFY(!t.table->setData(t.cell(0, item(&PilotRecord::money)), "5"));
    QCOMPARE(read_bytes(t.path(0)), before);
    t.table->set_read_only(false);
    // The lock can be taken off again, and the edit refused before then goes through.
    QVERIFY(t.table->setData(t.cell(0, item(&PilotRecord::money)), "5"));
}

// Runs with a QCoreApplication, which gives the event loop the reading needs without a display.
QTEST_GUILESS_MAIN(TestPilotTableModel)
#include "test_pilot_table_model.moc"
