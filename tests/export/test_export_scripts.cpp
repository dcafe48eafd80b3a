// The two compiler scripts, byte for byte, and what stops an export before it writes anything.
#include "export/export_scripts.h"
#include "files/file_replacement.h"
#include "files/pilot_record.h"
#include "support/export_fixtures.h"
#include "support/test_files.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <chrono>
#include <future>

using namespace vrk;
using namespace vrk::testing;

// Runs tournament exports inside a temporary folder and compares the scripts, or the refusal
// message, with what is expected. Pilot files are built as bytes, written to that folder and
// listed by path in a project. The project then goes either to build_export_scripts, which hands
// both scripts back in memory, or to export_tournament, which writes them to disk. Where a method
// has a partner ending in _data, the partner fills a table and the method runs once per row. Tests
// of refused or abandoned exports also check that files already on disk keep their bytes. The
// declaration below lets the tables carry TournamentProperties as a column.
Q_DECLARE_METATYPE(vrk::TournamentProperties)

namespace {

// The values travel through the golden table as plain ints and are cast back in golden_scripts.
// The number -1 is used there for the shared file, so no enumerator may take it.
enum class Pilot { Default, Ace, Plain, Full, Odd };

// Raw lines put into a default pilot file: item number, bytes of the line.
using Replacements = QList<std::pair<int, QByteArray>>;

// Every byte above ASCII in the texts, numbers in every form item reading takes, and switches
// set by numbers other than a plain 1: the script bytes of each were recorded once and must not
// move.
QByteArray odd_pilot_bytes()
{
    // The 128 bytes from 0x80 to 0xff are split into two halves of 64: the lower half becomes item
    // 3, the upper half goes into item 2 between x and y.
    QByteArray high_first;
    QByteArray high_second;
    for (int byte = 0x80; byte < 0xc0; ++byte)
        high_first.append(char(byte));
    // The counter has to be wider than a byte: an unsigned 8-bit one would wrap from 0xff to 0 and
    // the loop would never end.
    for (int byte = 0xc0; byte <= 0xff; ++byte)
        high_second.append(char(byte));
    // The text of item 1 is cut into several literals because a \x escape swallows every hex digit
    // after it, and the letters b, c and d that follow the escapes are hex digits.
    return pilot_bytes_with({
        {1, "a\xb5"
            "b\xdf"
            "c\xff"
            "d\x9a\x9c\x9e"},
        {2, "x" + high_second + "y"},
        {3, high_first},
        {4, "+5"},
        {5, "-0"},
        {6, "1e3"},
        {7, ".5"},
        {8, "5."},
        {9, "1234567890123456"},
        {10, "00000000000000000042"},
        {11, "1.25E-2"},
        {12, "\"12\""},
        {13, "  7  "},
        {14, "\t8\t"},
        {15, "1e400"},
        {16, "-"},
        {17, "0x10"},
        {18, "1.5e"},
        {19, "-12.750"},
        {32, "\"\""},
        {33, "299.5"},
        {38, "\xe0 la carte"},
        {39, "9.99"},
        {44, "Mirrex"},
        {45, "1.0"},
        {46, "+1"},
        {48, "01"},
        {49, "1e0"},
        {50, " 2 "},
        {53, "1"},
        {56, "\"caf\xe9, x.pcx\" rest"},
        {58, "f\xe9minin"},
        {59, "1"},
        {91, "1.00"},
    });
}

QByteArray pilot_file_bytes(Pilot pilot)
{
    // There is no default label, so compilers that check switches over enums can point out an
    // enumerator added without its case.
    switch (pilot) {
    case Pilot::Default:
        return pilot_bytes(PilotRecord{});
    case Pilot::Ace:
        return pilot_bytes(ace_pilot());
    case Pilot::Plain:
        return pilot_bytes(plain_pilot());
    case Pilot::Full:
        return pilot_bytes(full_pilot());
    case Pilot::Odd:
        return odd_pilot_bytes();
    }
    // Reached only by a number that matches no enumerator, which the cast from int in
    // golden_scripts would let through.
    return {};
}

} // namespace

// Qt Test finds the private slots through the meta-object and runs them in order of declaration. A
// slot ending in _data is not a test itself but is called to fill the table for the slot it is
// named after, so the two names must stay in step.
class TestExportScripts : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void golden_scripts_data();
    void golden_scripts();
    void block_lines_data();
    void block_lines();
    void refused_pilots_data();
    void refused_pilots();
    void many_refused_pilots_told_together();
    void long_list_keeps_its_order();
    void refused_targets_data();
    void refused_targets();
    void unwritable_photo_script_keeps_tournament_script();
    void values_the_scripts_cannot_carry_data();
    void values_the_scripts_cannot_carry();
    void progress_is_told_in_order();
    void an_abandoned_export_changes_nothing_data();
    void an_abandoned_export_changes_nothing();
    void an_export_waiting_for_another_can_be_abandoned();

private:
    // The returned path is what a project lists. Pilots that must be separate files need different
    // names, since the folder is shared by the whole test.
    QString pilot_file(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir->filePath(name);
        write_bytes(path, bytes);
        return path;
    }
    // Exports a tournament holding one default pilot file changed as `replaced` says.
    QByteArray export_one(const Replacements& replaced)
    {
        TournamentProject project;
        project.pilot_paths = {pilot_file(QStringLiteral("one.plr"), pilot_bytes_with(replaced))};
        // A failure is printed and turned into an empty result instead of being checked with
        // QVERIFY, because that macro leaves the function with a bare return and cannot be used
        // where a value is returned.
        const auto scripts = build_export_scripts(project, QStringLiteral("x.pic"));
        if (!scripts)
            qWarning() << scripts.error();
        return scripts ? scripts.value().tournament_script : QByteArray();
    }

    // Held by pointer so that init can swap in a new folder. The last one is removed when the test
    // object is destroyed.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestExportScripts::init()
{
    // Qt Test calls init before every test and every table row. Assigning the new folder destroys
    // the previous QTemporaryDir, which deletes its contents, so rows can reuse names such as
    // pilot.plr without meeting old files.
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestExportScripts::golden_scripts_data()
{
    QTest::addColumn<QString>("golden");
    QTest::addColumn<TournamentProperties>("properties");
    // Each number is a Pilot value, or -1 for the one file shared by all -1 entries of the row.
    QTest::addColumn<QList<int>>("pilots");
    QTest::addColumn<QString>("photo_name");

    const auto pilots = [](std::initializer_list<Pilot> list) {
        QList<int> numbers;
        for (Pilot pilot : list)
            numbers.append(int(pilot));
        return numbers;
    };
    const TournamentProperties defaults;
    QTest::newRow("default tournament, no pilots")
        << "empty_list" << defaults << QList<int>{} << "example.pic";
    QTest::newRow("section in mixed case, photo name without extension")
        << "custom_section" << custom_properties() << QList<int>{} << "My Photos";
    QTest::newRow("worked example: third pilot of three")
        << "worked_example" << defaults << pilots({Pilot::Default, Pilot::Default, Pilot::Ace})
        << "example.pic";
    // Both entries resolve to one path. The row above differs: its first two pilots have equal
    // bytes but lie in two files.
    QTest::newRow("same pilot file twice")
        << "listed_twice" << defaults << QList<int>{-1, -1} << "example.pic";
    QTest::newRow("no check item: 41 lines")
        << "no_checks" << defaults << pilots({Pilot::Plain}) << "example.pic";
    QTest::newRow("every check item: 86 lines")
        << "all_checks" << defaults << pilots({Pilot::Full}) << "example.pic";
    QTest::newRow("letters above ASCII, numbers in odd forms")
        << "odd_values" << defaults << pilots({Pilot::Odd, Pilot::Ace}) << "example.pic";
}

void TestExportScripts::golden_scripts()
{
    QFETCH(QString, golden);
    QFETCH(TournamentProperties, properties);
    QFETCH(QList<int>, pilots);
    QFETCH(QString, photo_name);

    // The file for -1 is written in every row, but it affects the export only where a row lists
    // it.
    TournamentProject project{properties, {}};
    const QString shared = pilot_file(QStringLiteral("shared.plr"), pilot_bytes(ace_pilot()));
    // The index in the file name keeps equal pilots apart: the worked example gets pilot 0.plr,
    // pilot 1.plr and pilot 2.plr.
    for (int index = 0; index < pilots.size(); ++index) {
        // -1 lists the one shared file again.
        project.pilot_paths.append(pilots[index] < 0
                                       ? shared
                                       : pilot_file(QStringLiteral("pilot %1.plr").arg(index),
                                                    pilot_file_bytes(Pilot(pilots[index]))));
    }
    const QString trn = m_dir->filePath(QStringLiteral("out.trn"));
    const QString pic = m_dir->filePath(photo_name);
    // An existing script is replaced whole.
    write_bytes(trn, QByteArray(5000, 'x'));

    const Status exported = export_tournament(project, trn, pic);
    // The message asks for error() only when the export failed, because the argument may be
    // evaluated even if the check passes.
    QVERIFY2(exported.ok(), qPrintable(exported.ok() ? QString() : exported.error()));
    // Comparing the whole file also catches leftovers: if a script shorter than the 5000 filler
    // bytes were written over them without cutting the file, the remaining x bytes would show
    // here.
    QCOMPARE(read_bytes(trn), read_bytes(golden_path(golden + QStringLiteral(".trn"))));
    // The recorded file always ends in .pic, while the exported one has exactly the name given in
    // the row, which may have no extension.
    QCOMPARE(read_bytes(pic), read_bytes(golden_path(golden + QStringLiteral(".pic"))));
}

void TestExportScripts::block_lines_data()
{
    // A row changes some items of a default pilot, then names a line and says whether the script
    // must have it. With present true the line is matched whole, with false it is a prefix that no
    // line may begin with.
    QTest::addColumn<Replacements>("replaced");
    QTest::addColumn<QByteArray>("line");
    QTest::addColumn<bool>("present");

    using R = Replacements;
    // forget in hundredths, written as a plain decimal
    QTest::newRow("forget 0") << R{{33, " 0 "}} << QByteArray("FORGET=0") << true;
    QTest::newRow("forget 3") << R{{33, " 3 "}} << QByteArray("FORGET=0.03") << true;
    QTest::newRow("forget 10") << R{{33, " 10 "}} << QByteArray("FORGET=0.1") << true;
    QTest::newRow("forget 150") << R{{33, " 150 "}} << QByteArray("FORGET=1.5") << true;
    QTest::newRow("forget 299") << R{{33, " 299 "}} << QByteArray("FORGET=2.99") << true;
    QTest::newRow("forget 300") << R{{33, " 300 "}} << QByteArray("FORGET=3") << true;
    // An empty item counts as 0 and is not refused, unlike the text "lots" in refused_pilots_data.
    QTest::newRow("forget empty") << R{{33, ""}} << QByteArray("FORGET=0") << true;
    // The item itself may have a fraction: 12.5 hundredths become 0.125.
    QTest::newRow("forget fraction") << R{{33, "12.5"}} << QByteArray("FORGET=0.125") << true;
    // fighter number by exact name
    QTest::newRow("fighter Mirrex")
        << R{{53, " 1 "}, {44, "Mirrex"}} << QByteArray("REQUIRED FIGHTER=1") << true;
    QTest::newRow("fighter Zenora")
        << R{{53, " 1 "}, {44, "Zenora"}} << QByteArray("REQUIRED FIGHTER=10") << true;
    // Item 53 switches the line on and item 44 holds the name. A name without a number still gets
    // its line, with nothing after the equals sign, and since present is true that bare line must
    // match exactly.
    QTest::newRow("fighter Varkul has no number")
        << R{{53, " 1 "}, {44, "Varkul"}} << QByteArray("REQUIRED FIGHTER=") << true;
    QTest::newRow("fighter RANDOM has no number")
        << R{{53, " 1 "}, {44, "RANDOM"}} << QByteArray("REQUIRED FIGHTER=") << true;
    QTest::newRow("fighter in other case has no number")
        << R{{53, " 1 "}, {44, "tempryx"}} << QByteArray("REQUIRED FIGHTER=") << true;
    QTest::newRow("fighter empty") << R{{53, " 1 "}} << QByteArray("REQUIRED FIGHTER=") << true;
    // With item 53 left alone the name has no effect: the line is left out altogether, not written
    // empty.
    QTest::newRow("fighter box clear")
        << R{{44, "Mirrex"}} << QByteArray("REQUIRED FIGHTER=") << false;
    // a check item is set only by the number 1
    QTest::newRow("flag 1 as text item") << R{{47, "1"}} << QByteArray("REQUIRED SCRAP") << true;
    // The comparison is by value, not by text, so 1.0 sets the item as 1 does.
    QTest::newRow("flag 1.0") << R{{47, "1.0"}} << QByteArray("REQUIRED SCRAP") << true;
    QTest::newRow("flag 2") << R{{47, " 2 "}} << QByteArray("REQUIRED SCRAP") << false;
    QTest::newRow("flag empty") << R{{47, ""}} << QByteArray("REQUIRED SCRAP") << false;
    QTest::newRow("vitality on") << R{{50, " 1 "}, {40, "50"}} << QByteArray("REQUIRED VITALITY=50")
                                 << true;
    // Item 50 is the switch for the value in item 40, so a value alone writes no line.
    QTest::newRow("vitality off") << R{{40, "50"}} << QByteArray("REQUIRED VITALITY=") << false;
    QTest::newRow("no movement") << R{{92, " 1 "}} << QByteArray("NO MOVEMENT") << true;
    // values in their plain decimal form, texts upper-cased
    QTest::newRow("leading zeros") << R{{4, "007"}} << QByteArray("WINS=7") << true;
    QTest::newRow("trailing zero") << R{{5, "1.50"}} << QByteArray("LOSSES=1.5") << true;
    QTest::newRow("negative") << R{{22, "-400"}} << QByteArray("AP THROW=-400") << true;
    // Quotes make the item a text, so its zeros survive, while the unquoted 007 above becomes 7.
    QTest::newRow("quoted number stays text")
        << R{{4, "\"007\""}} << QByteArray("WINS=007") << true;
    QTest::newRow("lower case") << R{{3, "ace"}} << QByteArray("NAME=ACE") << true;
    QTest::newRow("Windows-1252 letter")
        << R{{3, "\xe9t\xe9"}} << QByteArray("NAME=\xc9T\xc9") << true;
    // A capital the code page cannot hold would be written as "?": the letter stays as it is.
    QTest::newRow("micro sign keeps its case")
        << R{{3, "\xb5m"}} << QByteArray("NAME=\xb5M") << true;
    // The capital form is two letters, so the value grows from six bytes to seven. The literal is
    // split because the final e would otherwise be read as part of the hex escape.
    QTest::newRow("sharp s") << R{{3, "stra\xdf"
                                      "e"}}
                             << QByteArray("NAME=STRASSE") << true;
    // In Windows-1252 this capital lies at 0x9f, not 0x20 below the small letter as with 0xe9 and
    // 0xc9, so shifting the byte value would give the wrong letter.
    QTest::newRow("y with diaeresis") << R{{3, "\xff"}} << QByteArray("NAME=\x9f") << true;
    // Long values are upper-cased eight bytes at a time: every printable ASCII byte, the
    // letters beside the neighbours of a to z.
    QByteArray printable;
    // This gives 94 bytes, the 95 from space to tilde less the double quote, which makes eleven
    // groups of eight and a remainder of six.
    for (char c = ' '; c <= '~'; ++c) {
        // The row wraps the text in double quotes, so one inside it could not stand for itself.
        if (c != '"')
            printable += c;
    }
    // The expected value begins with a space: quoted text keeps its outer blanks, whereas the
    // unquoted " 3 " above is read as a number.
    QTest::newRow("every printable ASCII byte")
        << R{{3, '"' + printable + '"'}} << "NAME=" + printable.toUpper() << true;
    // The 24 bytes form three groups of eight. The first and last are pure ASCII and the middle
    // one starts with 0xe9. The characters ` { @ [ stand right beside the letter ranges and must
    // come through unchanged.
    QTest::newRow("long value beyond ASCII in the middle")
        << R{{3, "abcdefgh\xe9z`{@[abcdefghij"}} << QByteArray("NAME=ABCDEFGH\xc9Z`{@[ABCDEFGHIJ")
        << true;
    // Item 57 is ignored. The expected 0 fits numbering that starts from zero, with a single pilot
    // in the list.
    QTest::newRow("own photo number is not written")
        << R{{57, "9"}} << QByteArray("PHOTO=0") << true;
}

void TestExportScripts::block_lines()
{
    QFETCH(Replacements, replaced);
    QFETCH(QByteArray, line);
    QFETCH(bool, present);

    const QList<QByteArray> lines = split_crlf_lines(export_one(replaced));
    // Without this check, a failed export could pass the rows with present false, as there would
    // be no line to object to.
    QVERIFY(!lines.isEmpty());
    if (present) {
        // Whole lines are compared, so FORGET=0 is not satisfied by FORGET=0.03.
        QVERIFY2(lines.contains(line), line.constData());
    } else {
        for (const QByteArray& written : lines)
            QVERIFY2(!written.startsWith(line), written.constData());
    }
}

void TestExportScripts::refused_pilots_data()
{
    QTest::addColumn<QByteArray>("bad_bytes"); // empty: the file is missing
    QTest::addColumn<QString>("problem");

    const QByteArray full = pilot_bytes(PilotRecord{});

    QTest::newRow("missing") << QByteArray() << "Cannot open";
    // An array made from "" is empty but not null, so refused_pilots writes a file of zero bytes.
    // The null array in the row above leaves the file missing.
    QTest::newRow("empty file") << QByteArray("") << "is empty";
    QTest::newRow("91 items") << first_lines(full, 91) << "ends after item 91 of 92";
    QTest::newRow("check item is text")
        << pilot_bytes_with({{45, "yes"}}) << "item 45 (secret) holds \"yes\"";
    // A quoted 1 is text, so it is refused here although a bare 1 sets the item.
    QTest::newRow("quoted check item")
        << pilot_bytes_with({{91, "\"1\""}}) << "item 91 (enhancement[10][2])";
    QTest::newRow("forget is text") << pilot_bytes_with({{33, "lots"}}) << "item 33 (forget)";
}

void TestExportScripts::refused_pilots()
{
    QFETCH(QByteArray, bad_bytes);
    QFETCH(QString, problem);

    const QString good = pilot_file(QStringLiteral("good.plr"), pilot_bytes(ace_pilot()));
    const QString bad = m_dir->filePath(QStringLiteral("bad.plr"));
    // The test is for null, not for empty, which keeps the missing file and the empty file two
    // separate cases.
    if (!bad_bytes.isNull())
        write_bytes(bad, bad_bytes);
    // The bad file stands between two good ones, and the message must give its place counted from
    // 1, hence pilot 2 of 3.
    const TournamentProject project{{}, {good, bad, good}};
    const QString trn = m_dir->filePath(QStringLiteral("old.trn"));
    const QString pic = m_dir->filePath(QStringLiteral("new.pic"));
    // Only the tournament script exists beforehand, so the test covers both outcomes: an old file
    // must keep its bytes and a new one must not appear.
    write_bytes(trn, "the last export\r\n");

    const Status exported = export_tournament(project, trn, pic);
    QVERIFY(!exported.ok());
    QVERIFY2(exported.error().contains(QStringLiteral("Pilot 2 of 3 in the list")),
             qPrintable(exported.error()));
    QVERIFY2(exported.error().contains(bad), qPrintable(exported.error()));
    QVERIFY2(exported.error().contains(problem), qPrintable(exported.error()));
    QCOMPARE(read_bytes(trn), QByteArray("the last export\r\n"));
    QVERIFY(!QFile::exists(pic));
}

void TestExportScripts::many_refused_pilots_told_together()
{
    TournamentProject project;
    // None of these files is written, so all eight pilots fail.
    for (int index = 0; index < 8; ++index)
        project.pilot_paths.append(m_dir->filePath(QStringLiteral("gone %1.plr").arg(index)));
    const auto scripts = build_export_scripts(project, QStringLiteral("x.pic"));
    QVERIFY(!scripts);
    // The message spells out the first five failures and counts the rest: 8 - 5 leaves "3 more",
    // and pilot 6 is not named.
    QVERIFY(scripts.error().contains(QStringLiteral("Pilot 5 of 8")));
    QVERIFY(!scripts.error().contains(QStringLiteral("Pilot 6 of 8")));
    QVERIFY(scripts.error().contains(QStringLiteral("3 more")));
}

void TestExportScripts::long_list_keeps_its_order()
{
    // Long lists are read several pilots at a time and in batches; the scripts and the
    // messages still follow the list.
    const QString ace = pilot_file(QStringLiteral("ace.plr"), pilot_bytes(ace_pilot()));
    const QString plain = pilot_file(QStringLiteral("plain.plr"), pilot_bytes(plain_pilot()));
    TournamentProject project;
    // Every third position, starting at 0, is the plain pilot: 700 plain among 1400 aces. A block
    // that changed places with a neighbour of the other kind would show a wrong name.
    for (int position = 0; position < 2100; ++position)
        project.pilot_paths.append(position % 3 ? ace : plain);
    const auto scripts = build_export_scripts(project, QStringLiteral("x.pic"));
    QVERIFY(scripts.ok());
    int enemy = 0;
    int photo = 0;
    for (const QByteArray& line : split_crlf_lines(scripts.value().tournament_script)) {
        // The counter moves on at the ENEMY line, which has to come before the NAME line of its
        // block. The pilot's position is therefore enemy - 1 below: for the first block enemy is
        // 1, and 0 % 3 selects the plain pilot.
        if (line.startsWith("ENEMY="))
            QCOMPARE(line, "ENEMY=" + QByteArray::number(enemy++));
        if (line.startsWith("NAME="))
            QCOMPARE(line,
                     (enemy - 1) % 3 ? QByteArray("NAME=ACE") : QByteArray("NAME=ACE OF SPADES"));
    }
    for (const QByteArray& line : split_crlf_lines(scripts.value().photo_script)) {
        if (line.startsWith("PHOTO NUMBER="))
            QCOMPARE(line, "PHOTO NUMBER=" + QByteArray::number(photo++));
    }
    // The loops check only the lines they meet, so the totals are needed to notice missing blocks.
    QCOMPARE(enemy, 2100);
    QCOMPARE(photo, 2100);

    // The two missing files are far apart in the list. Index 3 is reported as pilot 4 and index
    // 1500 as pilot 1501, in list order.
    project.pilot_paths[1500] = m_dir->filePath(QStringLiteral("gone.plr"));
    project.pilot_paths[3] = m_dir->filePath(QStringLiteral("gone too.plr"));
    const auto refused = build_export_scripts(project, QStringLiteral("x.pic"));
    QVERIFY(!refused.ok());
    const qsizetype first = refused.error().indexOf(u"Pilot 4 of 2100");
    const qsizetype second = refused.error().indexOf(u"Pilot 1501 of 2100");
    // indexOf gives -1 for a text that is not found. With first at least 0, second > first also
    // proves that the second message is there.
    QVERIFY2(first >= 0 && second > first, qPrintable(refused.error()));
}

void TestExportScripts::refused_targets_data()
{
    QTest::addColumn<QString>("tournament_name");
    QTest::addColumn<QString>("photo_name");
    QTest::addColumn<QString>("problem");

    QTest::newRow("one file for both") << "same"
                                       << "same"
                                       << "must be two files";
    // This path leads to the same file once its dots are resolved, so comparing the two names as
    // plain text would miss it.
    QTest::newRow("one file for both, other spelling") << "same"
                                                       << "./sub/../same"
                                                       << "must be two files";
    QTest::newRow("tournament script over a pilot") << "pilot.plr"
                                                    << "photos.pic"
                                                    << "is pilot 1 in the list";
    QTest::newRow("photo script over a pilot") << "t.trn"
                                               << "pilot.plr"
                                               << "is pilot 1 in the list";
}

void TestExportScripts::refused_targets()
{
    QFETCH(QString, tournament_name);
    QFETCH(QString, photo_name);
    QFETCH(QString, problem);

    // The folder has to exist for the spelling ./sub/../same to be a usable path on systems that
    // walk through each part of it.
    QDir(m_dir->path()).mkpath(QStringLiteral("sub"));
    const QByteArray pilot = pilot_bytes(ace_pilot());
    const TournamentProject project{{}, {pilot_file(QStringLiteral("pilot.plr"), pilot)}};
    const Status exported =
        export_tournament(project, m_dir->filePath(tournament_name), m_dir->filePath(photo_name));
    QVERIFY(!exported.ok());
    QVERIFY2(exported.error().contains(problem), qPrintable(exported.error()));
    // The pilot file is itself one of the targets in two rows, so the refusal has to come before
    // anything is written over it.
    QCOMPARE(read_bytes(m_dir->filePath(QStringLiteral("pilot.plr"))), pilot);
    QVERIFY(!QFile::exists(m_dir->filePath(QStringLiteral("same"))));
}

void TestExportScripts::unwritable_photo_script_keeps_tournament_script()
{
    const QString trn = m_dir->filePath(QStringLiteral("keep.trn"));
    write_bytes(trn, "before\r\n");
    // The missing folder makes only the photo script impossible to write. The tournament script
    // could be written, so the export must not replace it before the photo script is known to
    // succeed.
    const QString pic = m_dir->filePath(QStringLiteral("no such folder/photos.pic"));
    const Status exported = export_tournament({}, trn, pic);
    QVERIFY(!exported.ok());
    QVERIFY2(exported.error().contains(pic), qPrintable(exported.error()));
    QCOMPARE(read_bytes(trn), QByteArray("before\r\n"));
}

void TestExportScripts::values_the_scripts_cannot_carry_data()
{
    QTest::addColumn<TournamentProperties>("properties");
    QTest::addColumn<QString>("photo_name");
    QTest::addColumn<QString>("problem");
    // The characters used in these rows have no place in Windows-1252. The message names the first
    // offending one: the name has five such letters and U+041A is the first.
    TournamentProperties name;
    name.tournament_name = QStringLiteral("\u041a\u0443\u0431\u043e\u043a");
    QTest::newRow("tournament name")
        << name << "photos.pic"
        << "The tournament's \"Tournament name\" contains \"\u041a\" (U+041A)";
    TournamentProperties description;
    description.description = QStringLiteral("Winner takes \u2603 all");
    QTest::newRow("description") << description << "photos.pic"
                                 << "The tournament's description contains \"\u2603\" (U+2603)";
    // The photo script's file name is checked like the properties, so a name the file system
    // accepts can still be refused.
    QTest::newRow("photo script's name")
        << TournamentProperties{} << "\u0444\u043e\u0442\u043e.pic"
        << "The photo script's name \"\u0444\u043e\u0442\u043e.pic\" contains \"\u0444\" (U+0444)";
}

void TestExportScripts::values_the_scripts_cannot_carry()
{
    QFETCH(TournamentProperties, properties);
    QFETCH(QString, photo_name);
    QFETCH(QString, problem);
    const TournamentProject project{
        properties, {pilot_file(QStringLiteral("pilot.plr"), pilot_bytes(ace_pilot()))}};
    const QString trn = m_dir->filePath(QStringLiteral("cup.trn"));
    write_bytes(trn, "before\r\n");
    const Status exported = export_tournament(project, trn, m_dir->filePath(photo_name));
    QVERIFY(!exported.ok());
    QVERIFY2(exported.error().startsWith(problem) &&
                 exported.error().endsWith(u"No script was written."),
             qPrintable(exported.error()));
    QCOMPARE(read_bytes(trn), QByteArray("before\r\n"));
    // Hidden files are listed too, so a temporary file left behind would be noticed, as would a
    // photo script. The list comes sorted by name. The extra parentheses keep the macro from
    // splitting the braces at the comma.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             (QStringList{"cup.trn", "pilot.plr"}));
}

void TestExportScripts::progress_is_told_in_order()
{
    // Enough pilots for several runs on several threads; the count only grows, to the total.
    TournamentProject project;
    const QString path = pilot_file(QStringLiteral("pilot.plr"), pilot_bytes(ace_pilot()));
    project.pilot_paths = QStringList(3000, path);
    QList<qsizetype> told;
    // The callback appends to a plain list without a lock, so it relies on progress being reported
    // by one thread at a time.
    const auto scripts = build_export_scripts(project, QStringLiteral("x.pic"),
                                              [&told](qsizetype done, qsizetype total) {
                                                  // A failure here is recorded but leaves only the
                                                  // callback, so the export runs on.
                                                  QCOMPARE(total, 3000);
                                                  told.append(done);
                                              });
    QVERIFY(scripts.ok());
    // Must come before last(), which may not be called on an empty list.
    QVERIFY(!told.isEmpty());
    // Equal neighbours pass, so a count may be repeated but must not fall.
    QVERIFY(std::is_sorted(told.cbegin(), told.cend()));
    QCOMPARE(told.last(), 3000);
}

void TestExportScripts::an_abandoned_export_changes_nothing_data()
{
    QTest::addColumn<int>("pilots_written"); // when the export is abandoned
    QTest::addColumn<int>("asks_let_pass");  // of those after them
    QTest::newRow("before the first pilot") << 0 << 0;
    QTest::newRow("midway") << 1500 << 0;
    QTest::newRow("after the last pilot") << 3000 << 0;
    // The first question after the last pilot is answered with no and the second with yes, which
    // moves the stop one step later than in the row above.
    QTest::newRow("as the scripts are to be put in place") << 3000 << 1;
}

void TestExportScripts::an_abandoned_export_changes_nothing()
{
    QFETCH(int, pilots_written);
    QFETCH(int, asks_let_pass);
    TournamentProject project;
    project.pilot_paths =
        QStringList(3000, pilot_file(QStringLiteral("pilot.plr"), pilot_bytes(ace_pilot())));
    const QString trn = m_dir->filePath(QStringLiteral("cup.trn"));
    const QString pic = m_dir->filePath(QStringLiteral("cup.pic"));
    write_bytes(trn, "old tournament script\r\n");
    write_bytes(pic, "old photo script\r\n");
    // Taken before the export and compared afterwards, so that any added or removed file shows,
    // hidden ones included.
    const QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    qsizetype written = 0;
    int asks = 0;
    // The second callback answers whether to stop. Because && stops early, asks counts only the
    // questions put once enough pilots are reported. For 3000 and 1, the first such question
    // compares 0 >= 1 and goes on, the next compares 1 >= 1 and stops. For 0 and 0, the very first
    // question stops the export.
    const Status exported = export_tournament(
        project, trn, pic, [&written](qsizetype done, qsizetype) { written = done; },
        [&] { return written >= pilots_written && asks++ >= asks_let_pass; });
    QVERIFY(!exported.ok());
    QCOMPARE(exported.error(), export_abandoned().error());
    QCOMPARE(read_bytes(trn), QByteArray("old tournament script\r\n"));
    QCOMPARE(read_bytes(pic), QByteArray("old photo script\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), names);
}

// The editor's export, waiting for another export to the same folders, stops waiting once the
// program ends, and changes nothing.
void TestExportScripts::an_export_waiting_for_another_can_be_abandoned()
{
    TournamentProject project;
    project.pilot_paths = {pilot_file(QStringLiteral("pilot.plr"), pilot_bytes(ace_pilot()))};
    const QString trn = m_dir->filePath(QStringLiteral("cup.trn"));
    const QString pic = m_dir->filePath(QStringLiteral("cup.pic"));
    write_bytes(trn, "old tournament script\r\n");
    write_bytes(pic, "old photo script\r\n");
    const QStringList names = QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden);
    // Set by the test's thread and read by the exporting one, so it has to be atomic.
    std::atomic<bool> ending = false;
    // Declared outside the block and after everything the task refers to. If a check below returns
    // early, the lock is released first, then the future's destructor waits for the task, and only
    // then do the project, the paths and the flag go away.
    std::future<Status> exported;
    {
        // The lock must be held before the task starts, or the export could finish before it has
        // anything to wait for.
        const FolderLocks other({trn, pic});
        // The async policy forces a separate thread. A deferred task would not start until asked
        // for its result, and wait_for would report deferred instead of timeout.
        exported = std::async(std::launch::async, [&] {
            return export_tournament(project, trn, pic, {}, [&ending] { return ending.load(); });
        });
        // Still not ready after 200 ms, although there is just one pilot to export: the task is
        // expected to be waiting for the folders.
        QCOMPARE(exported.wait_for(std::chrono::milliseconds(200)), std::future_status::timeout);
        // Set while the lock is still held, so the task can become ready only by giving up, not by
        // getting its turn.
        ending = true;
        // Still held by the other export.
        QVERIFY2(exported.wait_for(std::chrono::seconds(10)) == std::future_status::ready,
                 "the export went on waiting");
    }
    // get() hands over the result and may be called only once, so the error is compared directly.
    QCOMPARE(exported.get().error(), export_abandoned().error());
    QCOMPARE(read_bytes(trn), QByteArray("old tournament script\r\n"));
    QCOMPARE(read_bytes(pic), QByteArray("old photo script\r\n"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden), names);
}

// Starts the tests with a QCoreApplication and needs no display. The moc output is included after
// it because the Q_OBJECT class is defined in a source file, not a header.
QTEST_GUILESS_MAIN(TestExportScripts)
#include "test_export_scripts.moc"
