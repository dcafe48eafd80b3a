/*
 * Checks the reading and writing of pilot files against each other, against a stored fixture and
 * against the exact wording of messages. As written, a pilot file is 92 items in a fixed order,
 * one to a CRLF line, so the cases take the bytes of a record, swap single lines and read the
 * outcome back from a buffer or from a file in a temporary folder. Items count from 1 while the
 * lists of lines count from 0, hence the "- 1" in the indexes. The last cases read the same bytes
 * in several ways, from a device, by name and with one reader kept across paths, and demand equal
 * values and equal messages.
 */
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "support/non_regular_files.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/written_bytes.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace vrk;
using vrk::testing::pilot_bytes;
using vrk::testing::read_bytes;
using vrk::testing::split_crlf_lines;
using vrk::testing::write_bytes;

namespace {

// Reads a record from memory. The name "p.plr" opens no file here; it is what the expected
// messages quote, so the literals in bad_files_are_named_data depend on it.
Result<PilotRecord> pilot_from(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    // The data has to be set before this, as QBuffer takes no new data while it is open, and the
    // reader needs a device that is already open.
    buffer.open(QIODevice::ReadOnly);
    return read_pilot_file(buffer, QStringLiteral("p.plr"));
}

// Fills each item through the generic accessors, so an item added to the layout is covered without
// a change here. Text items get distinct values ("v1", "v2" and so on), which makes two swapped
// ones show. The numeric items get 1, which is legal both for a flag and for forget.
PilotRecord every_field_set()
{
    PilotRecord r;
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            text_item(r, item) = QStringLiteral("v%1").arg(item);
        else
            number_item(r, item) = 1;
    }
    // These come after the loop because they replace what it stored. The e with diaeresis and the
    // curly quotes lie outside ASCII but inside Windows-1252, so they test the code page
    // conversion. Curly quotes are storable where a straight double quote is refused.
    r.name = QStringLiteral("Zo\u00eb the \u201cAce\u201d");
    // The top of the range of 0 to 300, so clamping must leave it alone.
    r.forget = 300;
    r.secret = 2; // the grayed state is a legal stored value
    return r;
}

// data/every_item.plr: text item n holds "n", flag item n holds n % 3, forget holds 33. Spelled
// out field by field, so that it does not lean on the item layout it checks.
PilotRecord every_item_fixture()
{
    // The numbers in the trailing comments below are item numbers. Flags hold the item number
    // modulo 3, so neighbouring flags differ: item 46 gives 1, item 47 gives 2, item 48 gives 0. A
    // field that slipped by one place would therefore fail the comparison.
    PilotRecord r;
    r.robot = QStringLiteral("1");
    r.quote = QStringLiteral("2");
    r.name = QStringLiteral("3");
    r.wins = QStringLiteral("4");
    r.losses = QStringLiteral("5");
    r.arm_speed = QStringLiteral("6");
    r.arm_power = QStringLiteral("7");
    r.leg_speed = QStringLiteral("8");
    r.leg_power = QStringLiteral("9");
    r.armor = QStringLiteral("10");
    r.stun_resistance = QStringLiteral("11");
    r.speed = QStringLiteral("12");
    r.power = QStringLiteral("13");
    r.endurance = QStringLiteral("14");
    r.offense = QStringLiteral("15");
    r.defense = QStringLiteral("16");
    r.attitude_normal = QStringLiteral("17");
    r.attitude_hyper = QStringLiteral("18");
    r.attitude_jump = QStringLiteral("19");
    r.attitude_def = QStringLiteral("20");
    r.attitude_sniper = QStringLiteral("21");
    r.ap_throw = QStringLiteral("22");
    r.ap_special = QStringLiteral("23");
    r.ap_jump = QStringLiteral("24");
    r.ap_low = QStringLiteral("25");
    r.ap_middle = QStringLiteral("26");
    r.ap_high = QStringLiteral("27");
    r.jump_pref = QStringLiteral("28");
    r.move_forward_pref = QStringLiteral("29");
    r.move_back_pref = QStringLiteral("30");
    r.money = QStringLiteral("31");
    r.learning = QStringLiteral("32");
    r.forget = 33;
    r.color_1 = QStringLiteral("34");
    r.color_2 = QStringLiteral("35");
    r.color_3 = QStringLiteral("36");
    r.winnings = QStringLiteral("37");
    r.required_enemy = QStringLiteral("38");
    r.required_max_rank = QStringLiteral("39");
    r.required_vitality = QStringLiteral("40");
    r.required_accuracy = QStringLiteral("41");
    r.required_average_damage = QStringLiteral("42");
    r.required_difficulty = QStringLiteral("43");
    r.required_fighter = QStringLiteral("44");
    r.secret = 0;                     // 45
    r.required_enemy_on = 1;          // 46
    r.required_scrap = 2;             // 47
    r.required_destroy = 0;           // 48
    r.required_max_rank_on = 1;       // 49
    r.required_vitality_on = 2;       // 50
    r.required_accuracy_on = 0;       // 51
    r.required_average_damage_on = 1; // 52
    r.required_fighter_on = 2;        // 53
    r.only_fight_once = 0;            // 54
    r.required_difficulty_on = 1;     // 55
    r.photo_filename = QStringLiteral("56");
    r.photo_number = QStringLiteral("57");
    r.sex = QStringLiteral("58");
    // Items 59 to 91, three boxes a robot.
    r.enhancement = {{{2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1},
                      {2, 0, 1}}};
    // 92 % 3 is 2. The rows above all read 2, 0, 1 because the first box of each robot is item 59
    // plus a multiple of 3, and 59 % 3 is 2.
    r.no_movement = 2; // 92
    return r;
}

} // namespace

// Qt Test runs the private slots in the order of their declaration. A slot whose name ends in
// _data is not a test itself: it fills the rows for the slot of the same name without the suffix,
// which runs once a row and picks up its columns with QFETCH. The names of such a pair must
// therefore change together, and so must the column names in both.
class TestPilotFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void defaults_are_the_362_byte_file();
    void every_field_round_trips_byte_for_byte();
    void every_item_is_in_its_place();
    void enhancement_cells_map_to_items();
    void extra_items_are_ignored();
    void bad_files_are_named_data();
    void bad_files_are_named();
    void forget_is_clamped_into_range();
    void limit_problems_name_the_field();
    void save_keeps_old_file_when_folder_is_missing();
    void failed_write_leaves_existing_file_intact();
    void full_disk_is_reported();
    void unreadable_inputs_fail_cleanly();
    void file_names_in_messages_are_printable_data();
    void file_names_in_messages_are_printable();
    void values_by_name_as_by_device_data();
    void values_by_name_as_by_device();
    void one_reader_of_several_folders();
};

// Pins the bytes of a default record. The 92 line ends take 184 bytes and the contents 178, of
// which 135 are the 45 numeric items at three bytes each (a digit between two blanks), which adds
// up to 362. A changed default or a changed way of writing numbers shows up here.
void TestPilotFile::defaults_are_the_362_byte_file()
{
    const QByteArray bytes = pilot_bytes(PilotRecord{});
    QCOMPARE(bytes.size(), 362);
    const QList<QByteArray> lines = split_crlf_lines(bytes);
    // This has to hold before the ranges below index into the list, since QCOMPARE leaves the test
    // on a mismatch.
    QCOMPARE(lines.size(), 92);
    // Takes item numbers, both ends included. QFAIL returns from the lambda and not from the test,
    // so the ranges after a failed one are still compared.
    const auto expect = [&](int first, int last, const QByteArray& content) {
        for (int line = first; line <= last; ++line) {
            if (lines[line - 1] != content)
                QFAIL(qPrintable(QStringLiteral("line %1 holds \"%2\"")
                                     .arg(line)
                                     .arg(QString::fromLatin1(lines[line - 1]))));
        }
    };
    expect(1, 3, "");
    expect(4, 11, "0");
    expect(12, 21, "1");
    expect(22, 30, "0");
    expect(31, 31, "1");
    expect(32, 32, "0");
    expect(33, 33, " 3 ");
    expect(34, 37, "1");
    expect(38, 38, "0");
    expect(39, 43, "1");
    expect(44, 44, "");
    expect(45, 55, " 0 ");
    expect(56, 56, "");
    expect(57, 57, "0");
    expect(58, 58, "");
    expect(59, 92, " 0 ");
}

// Goes from record to bytes to record to bytes. Comparing the records catches a lost value, and
// comparing the bytes catches a value that is read correctly but written in another form the
// second time.
void TestPilotFile::every_field_round_trips_byte_for_byte()
{
    const PilotRecord record = every_field_set();
    const QByteArray bytes = pilot_bytes(record);
    const auto read = pilot_from(bytes);
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read.value(), record);
    QCOMPARE(pilot_bytes(read.value()), bytes);
    // Numbers are written with a blank on both sides, and the reader has to drop those blanks
    // again.
    QVERIFY(bytes.contains(" 300 \r\n"));
}

// A round trip alone cannot notice two fields swapped in the same way by reader and writer. Here
// each direction is compared with something independent: the bytes on disk for reading, the
// hand-written fixture for writing.
void TestPilotFile::every_item_is_in_its_place()
{
    const QByteArray bytes = read_bytes(QStringLiteral(VRK_FILES_DATA "/every_item.plr"));
    const auto read = pilot_from(bytes);
    QVERIFY2(read, qPrintable(read.error()));
    QCOMPARE(read.value(), every_item_fixture());
    QCOMPARE(pilot_bytes(every_item_fixture()), bytes);
}

// The boxes are stored robot by robot, three to a robot, so the item is 59 + 3 * row + column. For
// [0][0] that is 59 and for [10][2] it is 59 + 30 + 2 = 91. Setting just the two corners shows
// both the order and the ends of the block.
void TestPilotFile::enhancement_cells_map_to_items()
{
    PilotRecord r;
    r.enhancement[10][2] = 1; // Zenora, column 3
    r.enhancement[0][0] = 1;  // Varkul, column 1
    const QList<QByteArray> lines = split_crlf_lines(pilot_bytes(r));
    for (int item = 59; item <= 91; ++item)
        QCOMPARE(lines[item - 1],
                 (item == 59 || item == 91) ? QByteArray(" 1 ") : QByteArray(" 0 "));
    QCOMPARE(pilot_items::enhancement_item(10, 2), 91);
}

void TestPilotFile::extra_items_are_ignored()
{
    PilotRecord r;
    // A value other than the default, so that a reader handing back an untouched record would not
    // pass.
    r.robot = QStringLiteral("RANDOM");
    const auto read = pilot_from(pilot_bytes(r) + "more\r\nand more\r\n");
    QVERIFY(read);
    QCOMPARE(read.value(), r);
}

// Each row is a default file with one thing wrong, along with the full message expected. Messages
// name the item by number and field, and quote the value without its surrounding blanks, so " 3 "
// is reported as "3".
void TestPilotFile::bad_files_are_named_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("message");
    const QList<QByteArray> lines = split_crlf_lines(pilot_bytes(PilotRecord{}));
    // Changes a copy, so each row starts again from the default lines.
    const auto with = [&](int item, const QByteArray& content) {
        QList<QByteArray> changed = lines;
        changed[item - 1] = content;
        return vrk::testing::crlf_lines(changed);
    };
    QTest::newRow("short") << vrk::testing::crlf_lines(lines.mid(0, 60))
                           << "\"p.plr\" ends after item 60 of 92.";
    QTest::newRow("empty") << QByteArray() << "\"p.plr\" is empty: a pilot file has 92 items.";
    QTest::newRow("flag text")
        << with(45, "abc") << "\"p.plr\": item 45 (secret) holds \"abc\" where 0, 1 or 2 belongs.";
    QTest::newRow("flag 3")
        << with(92, " 3 ")
        << "\"p.plr\": item 92 (no_movement) holds \"3\" where 0, 1 or 2 belongs.";
    QTest::newRow("flag fraction")
        << with(60, "1.5")
        << "\"p.plr\": item 60 (enhancement[0][1]) holds \"1.5\" where 0, 1 or 2 belongs.";
    QTest::newRow("forget text")
        << with(33, "lots")
        << "\"p.plr\": item 33 (forget) holds \"lots\" where a number from 0 to 300 belongs.";
    QTest::newRow("comma shifts items")
        << with(3, "Smith, John")
        << "\"p.plr\": item 45 (secret) holds \"\" where 0, 1 or 2 belongs.";
}

void TestPilotFile::bad_files_are_named()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, message);
    const auto read = pilot_from(bytes);
    QVERIFY(!read);
    QCOMPARE(read.error(), message);
}

// A number outside 0 to 300 is not an error, unlike text in the same place: 500 is read as 300 and
// -7 as 0. A fraction is rounded, so 2.6 gives 3.
void TestPilotFile::forget_is_clamped_into_range()
{
    QList<QByteArray> lines = split_crlf_lines(pilot_bytes(PilotRecord{}));
    for (const auto& [stored, expected] :
         {std::pair{"500", 300}, {"-7", 0}, {"150", 150}, {"2.6", 3}}) {
        lines[32] = stored;
        const auto read = pilot_from(vrk::testing::crlf_lines(lines));
        QVERIFY(read);
        QCOMPARE(read.value().forget, qint16(expected));
    }
}

// The search reports the lowest item that cannot be stored. With a comma in item 2 and a leading
// blank in item 58 it names item 2, and item 58 appears once the quote is cleared. An empty text
// is storable.
void TestPilotFile::limit_problems_name_the_field()
{
    PilotRecord r;
    QVERIFY(!first_unstorable_item(r));
    r.quote = QStringLiteral("Hi, there");
    r.sex = QStringLiteral(" Male");
    auto found = first_unstorable_item(r);
    QVERIFY(found);
    QCOMPARE(found->item, 2);
    QCOMPARE(found->problem, QStringLiteral("contains a comma"));
    r.quote.clear();
    found = first_unstorable_item(r);
    QVERIFY(found);
    QCOMPARE(found->item, 58);
    QCOMPARE(found->problem, QStringLiteral("begins with a blank"));
    // Item reading drops only blanks and tabs; other white space comes back whole.
    QVERIFY(check_item_storable(QStringLiteral("\u00a0Male\u00a0")).ok());
    // A tab counts as a blank here, matching what item reading drops.
    QCOMPARE(check_item_storable(QStringLiteral("\tMale")).error(),
             QStringLiteral("begins with a blank"));
    QCOMPARE(check_item_storable(QStringLiteral("a\"b")).error(),
             QStringLiteral("contains a double quote"));
    QCOMPARE(check_item_storable(QStringLiteral("a\r\nb")).error(),
             QStringLiteral("contains a line break"));
    QCOMPARE(check_item_storable(QStringLiteral("ab ")).error(),
             QStringLiteral("ends with a blank"));
    // What the code page holds is stored; anything else would come back as "?".
    QVERIFY(check_item_storable(QStringLiteral("Zo\u00eb \u20ac \u0160")).ok());
    // Of several characters outside the code page, the message names the first one.
    QCOMPARE(check_item_storable(QStringLiteral("\u041f\u0438\u043b\u043e\u0442")).error(),
             QStringLiteral("contains \"\u041f\" (U+041F), which the Windows-1252 code page of the "
                            "files cannot hold"));
    r.sex = QStringLiteral("Male");
    r.name = QStringLiteral("Ace \u2603");
    found = first_unstorable_item(r);
    QVERIFY(found);
    QCOMPARE(found->item, 3);
    QVERIFY2(found->problem.startsWith(u"contains \"\u2603\" (U+2603)"),
             qPrintable(found->problem));
}

// Saving does not create missing folders: it fails, and the message carries the path that was
// asked for.
void TestPilotFile::save_keeps_old_file_when_folder_is_missing()
{
    QTemporaryDir dir;
    const Status status =
        write_pilot_file(dir.filePath(QStringLiteral("no/such/p.plr")), PilotRecord{});
    QVERIFY(!status);
    QVERIFY2(status.error().contains(QStringLiteral("no/such/p.plr")), qPrintable(status.error()));
}

void TestPilotFile::failed_write_leaves_existing_file_intact()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.plr"));
    write_bytes(path, "old contents");
    // A folder in the way of the temporary file makes the write fail after the old file exists.
    const Status status = write_file_atomically(path, [](QIODevice& device) {
        device.write("partial");
        return Status::failure(QStringLiteral("interrupted"));
    });
    QVERIFY(!status);
    QCOMPARE(read_bytes(path), QByteArray("old contents"));
    QVERIFY(status.error().contains(QStringLiteral("interrupted")));
    QVERIFY(!write_pilot_file(dir.path(), PilotRecord{})); // a folder of that name
}

void TestPilotFile::full_disk_is_reported()
{
    // A tiny file system of our own: unshare gives an unprivileged mount namespace.
    QProcess probe;
    // A trial run with "true" shows whether the namespace can be made at all. Without the unshare
    // program waitForFinished returns false, which leads to the skip as well.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")});
    if (!probe.waitForFinished(10000) || probe.exitCode() != 0)
        QSKIP("unshare -rm is not allowed here");

    // The helper binary runs inside the namespace and writes there.
    const QString helper = vrk::testing::test_program(QStringLiteral("full_disk_writer"));
    if (!QFile::exists(helper))
        QSKIP("full_disk_writer is not built");
    QProcess run;
    // The shell exits with 77 only where the mount is refused, which the test takes as a skip.
    // Otherwise its exit code is that of the helper, which gets the 32 KiB file system as its
    // argument. The mount belongs to the namespace and goes away with it.
    run.start(
        QStringLiteral("unshare"),
        {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("d=$(mktemp -d) && { mount -t tmpfs -o size=32k tmpfs \"$d\" || "
                        "{ echo \"cannot mount a tmpfs here\"; exit 77; }; } && \"%1\" \"$d\"")
             .arg(helper)});
    QVERIFY(run.waitForFinished(20000));
    const QString output =
        QString::fromLocal8Bit(run.readAllStandardOutput() + run.readAllStandardError());
    if (run.exitCode() == 77)
        QSKIP(qPrintable(output));
    QVERIFY2(run.exitCode() == 0, qPrintable(output));
}

void TestPilotFile::unreadable_inputs_fail_cleanly()
{
    QTemporaryDir dir;
    QVERIFY(!read_pilot_file(dir.path()));
    QCOMPARE(read_pilot_file(dir.path()).error(),
             QStringLiteral("Cannot open \"%1\": it is a folder.").arg(dir.path()));
    QVERIFY(!read_pilot_file(dir.filePath(QStringLiteral("missing.plr"))));
    // Binary garbage and one huge line end in a message, not a crash or a hang.
    QByteArray garbage(4096, '\0');
    // 7919 is odd, so the low byte runs through all 256 values once in every 256 steps. The
    // garbage thus holds NUL, quotes, commas and line ends among the rest.
    for (int i = 0; i < garbage.size(); ++i)
        garbage[i] = char((i * 7919) & 0xff);
    QVERIFY(!pilot_from(garbage));
    const QString big = dir.filePath(QStringLiteral("big.plr"));
    // 100 MiB without a comma or line end is one single item, so the error has to name item 1.
    write_bytes(big, QByteArray(qsizetype{100} * 1024 * 1024, 'x'));
    const auto read = read_pilot_file(big);
    QVERIFY(!read);
    QVERIFY2(read.error().contains(QStringLiteral("item 1 (robot)")), qPrintable(read.error()));
}

void TestPilotFile::file_names_in_messages_are_printable_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::newRow("carriage return") << QStringLiteral("a\rb.plr") << QStringLiteral("a?b.plr");
    QTest::newRow("line feed") << QStringLiteral("a\nb.plr") << QStringLiteral("a?b.plr");
    QTest::newRow("tab") << QStringLiteral("a\tb.plr") << QStringLiteral("a?b.plr");
    // The literal is split because a hex escape takes in every hex digit that follows: "\x1bb"
    // would be one character, not an escape followed by "b". The delete row is split for the same
    // reason.
    QTest::newRow("escape") << QStringLiteral("a\x1b"
                                              "b.plr")
                            << QStringLiteral("a?b.plr");
    QTest::newRow("delete") << QStringLiteral("a\x7f"
                                              "b.plr")
                            << QStringLiteral("a?b.plr");
    // Printable names stay as they are, those beyond the first 65536 characters too.
    QTest::newRow("accent and emoji")
        << QStringLiteral("Zo\u00eb \U0001F680.plr") << QStringLiteral("Zo\u00eb \U0001F680.plr");
}

// A name that holds a line break or another control character would split or garble the line
// of every message that names it.
void TestPilotFile::file_names_in_messages_are_printable()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QTemporaryDir dir;
    const QString path = dir.filePath(name);
    const QString shown_path = dir.filePath(shown);
    const QList<QByteArray> lines = split_crlf_lines(pilot_bytes(PilotRecord{}));
    // Each call overwrites the same file, so the message has to be collected before the next
    // write.
    const auto read_message = [&](const QByteArray& bytes) {
        write_bytes(path, bytes);
        return read_pilot_file(path).error();
    };
    QList<QByteArray> bad_flag = lines;
    bad_flag[44] = "abc";
    QList<QByteArray> bad_number = lines;
    bad_number[32] = "many";

    const QString truncated = read_message(vrk::testing::crlf_lines(lines.mid(0, 2)));
    QCOMPARE(truncated, QStringLiteral("\"%1\" ends after item 2 of 92.").arg(shown_path));
    // The entries of a braced list are evaluated from left to right, and this list relies on it:
    // the entries with a comma operator write the file first and then read it. The one that saves
    // to path + "/p.plr" fails because path is a file by then and cannot serve as a folder.
    QStringList messages = {
        truncated,
        read_message({}),
        read_message(vrk::testing::crlf_lines(bad_flag)),
        (write_bytes(path, vrk::testing::crlf_lines(bad_number)), check_pilot_file(path).error()),
        read_pilot_file(dir.filePath(QStringLiteral("missing ") + name)).error(),
        write_pilot_file(path + QStringLiteral("/p.plr"), PilotRecord{}).error(),
        (write_bytes(path, {}), read_tournament_project(path).error()),
    };
    for (const QString& message : messages) {
        // This goes through UTF-16 units, so the emoji arrives as two surrogates. Their category
        // is Other_Surrogate, which is not a control character and passes.
        for (QChar c : message)
            QVERIFY2(c.category() != QChar::Other_Control, qPrintable(message));
        QVERIFY2(message.contains(QFileInfo(shown_path).fileName()), qPrintable(message));
    }
}

void TestPilotFile::values_by_name_as_by_device_data()
{
    QTest::addColumn<QByteArray>("bytes");
    const QByteArray plain = pilot_bytes(every_field_set());
    const auto with = [](const QByteArray& bytes, int item, const QByteArray& content) {
        QList<QByteArray> lines = split_crlf_lines(bytes);
        lines[item - 1] = content;
        return vrk::testing::crlf_lines(lines);
    };
    QTest::newRow("ordinary") << plain;
    QTest::newRow("empty") << QByteArray();
    QTest::newRow("last line without its end") << plain.chopped(2);
    // Counting the line ends, items 1 to 39 take 199 bytes, so the cut falls right after the "v"
    // of item 40.
    QTest::newRow("ends inside an item") << plain.left(200);
    QTest::newRow("quoted, commas, blanks")
        << with(with(plain, 2, "\"Hi, there\" rest"), 3, "  a,\tb  ");
    // Items beyond the first read, and across the reads after it.
    QTest::newRow("item past 64 KiB") << with(plain, 2, QByteArray(qsizetype{100} * 1024, 'q'));
    QTest::newRow("item too long") << with(plain, 3, QByteArray(qsizetype{1024} * 1024 + 1, 'n'));
    // The opening quote has no partner, so the line ends and the two items after it fall inside
    // the quoted text.
    QTest::newRow("quoted item never closed") << with(plain, 90, "\"" + QByteArray(70000, 'x'));
}

void TestPilotFile::values_by_name_as_by_device()
{
    // Reading by name keeps the items in the file's own buffer instead of copying them out;
    // values and messages must be those of reading through a device.
    QFETCH(QByteArray, bytes);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("p.plr"));
    write_bytes(path, bytes);
    // Both counts are tried because a reader asked for fewer items may stop earlier, and a fault
    // beyond that count must then be treated alike by both ways.
    for (int count : {pilot_items::checked_by_add_pilot, pilot_items::count}) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        // The device is given the path as its name, so that the two messages can be compared word
        // for word.
        const auto by_device = read_pilot_values(buffer, path, count);
        const auto by_name = read_pilot_values(path, count);
        QCOMPARE(by_name.ok(), by_device.ok());
        if (by_name)
            QCOMPARE(by_name.value(), by_device.value());
        else
            QCOMPARE(by_name.error(), by_device.error());
    }
}

void TestPilotFile::one_reader_of_several_folders()
{
    // One reader looks a pilot up within the folder of the one before when both lie in it:
    // pilots of other folders, missing ones and what is no file read as if each were the first.
    QTemporaryDir dir;
    const QDir root(dir.path());
    QVERIFY(root.mkpath(QStringLiteral("a")) && root.mkpath(QStringLiteral("b")));
    PilotRecord second;
    second.name = QStringLiteral("Second");
    // The same file names in both folders, so that a pilot read in the wrong one would show.
    const QString first = root.filePath(QStringLiteral("a/1.plr"));
    const QString other = root.filePath(QStringLiteral("b/1.plr"));
    const QString cut = root.filePath(QStringLiteral("a/2.plr"));
    write_bytes(first, pilot_bytes(every_field_set()));
    write_bytes(other, pilot_bytes(second));
    // The first three lines take 2 + 2 + 8 bytes and items 4 to 32 three bytes each, 99 in all.
    // Byte 100 is the leading blank of item 33.
    write_bytes(cut, pilot_bytes(second).left(100)); // ends inside an item
    const QString pipe = vrk::testing::make_special_file(root.filePath(QStringLiteral("a")),
                                                         QStringLiteral("named pipe"));
    const QString folder = vrk::testing::make_special_file(root.filePath(QStringLiteral("a")),
                                                           QStringLiteral("folder"));
    const QString empty = root.filePath(QStringLiteral("a/empty.plr"));
    write_bytes(empty, {});
    // Larger than the first read within a folder takes.
    PilotRecord long_quote;
    long_quote.quote = QString(100'000, u'q');
    const QString large = root.filePath(QStringLiteral("a/large.plr"));
    write_bytes(large, pilot_bytes(long_quote));
    // Each folder's first pilot is opened by its whole path, the ones after it within the folder.
    const QStringList paths{first,
                            other,
                            other,
                            root.filePath(QStringLiteral("a/missing.plr")),
                            pipe,
                            first,
                            cut,
                            other,
                            other,
                            first,
                            first,
                            folder,
                            empty,
                            first,
                            large,
                            first,
                            large,
                            QStringLiteral("/dev/null"),
                            QStringLiteral("/dev/zero"),
                            QStringLiteral("/dev/null")};
    // One object serves all the paths, so whatever it carries over from an earlier one, failed
    // reads included, has to show up as a difference from the fresh reads below.
    PilotItems items;
    for (const QString& path : paths) {
        const Status read = items.read(path);
        // Opening the path afresh tells what the shared reader should have met. If that fails,
        // both must give the same message, and the path is not read any further.
        const Result<OpenFile> opened = open_regular_file(path);
        if (!opened) {
            QVERIFY2(!read, qPrintable(path));
            QCOMPARE(read.error(), opened.error());
            continue;
        }
        ::close(opened.value().descriptor);
        QBuffer buffer;
        buffer.setData(read_bytes(path));
        buffer.open(QIODevice::ReadOnly);
        const auto expected = read_pilot_values(buffer, path, pilot_items::count);
        QCOMPARE(read.ok(), expected.ok());
        if (!read) {
            QCOMPARE(read.error(), expected.error());
            continue;
        }
        // The reader counts items from 1, the list of expected values from 0.
        for (int item = 1; item <= pilot_items::count; ++item)
            QCOMPARE(items.value(item), expected.value().at(item - 1));
    }
}

// Runs the class with a QCoreApplication, so no display is needed. The moc file is included below
// because a Q_OBJECT class defined in a .cpp file needs its generated code in the same translation
// unit.
QTEST_GUILESS_MAIN(TestPilotFile)
#include "test_pilot_file.moc"
