// The tournament project file: its bytes, reading it back, and what it refuses.
#include "files/tournament_project_file.h"
#include "support/test_files.h"
#include "support/written_bytes.h"

#include <QBuffer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using vrk::testing::crlf_lines;
using vrk::testing::project_bytes;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

Q_DECLARE_METATYPE(vrk::TournamentProject)

namespace {

Result<TournamentProject> read_bytes_as_project(const QByteArray& bytes)
{
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return read_tournament_project(buffer, QStringLiteral("cup.tor"));
}

// The 17 property lines of the default tournament.
QList<QByteArray> default_property_lines()
{
    QList<QByteArray> lines(12);
    lines << "290"
          << "63"
          << "6"
          << "153"
          << "";
    return lines;
}

// A file with the default properties, `rest` following the property lines.
QByteArray with_default_properties(const QList<QByteArray>& rest)
{
    return crlf_lines(default_property_lines() + rest);
}

TournamentProject three_pilots()
{
    TournamentProject project;
    TournamentProperties& p = project.properties;
    p.tournament_pic = QStringLiteral("Face.pcx");
    p.tournament_end = QStringLiteral("end.bk");
    p.registration_fee = QStringLiteral("100");
    p.assumed_initial_value = QStringLiteral("5000");
    p.winnings_multiplier = QStringLiteral("2");
    p.all_page_1 = QStringLiteral("Page one");
    p.all_page_3 = QStringLiteral("Third page");
    p.all_page_7 = QStringLiteral("Last page");
    p.description_width = QStringLiteral("300");
    p.description_vmove = QStringLiteral("60");
    p.description_size = QStringLiteral("7");
    p.description_color = QStringLiteral("150");
    p.tournament_name = QStringLiteral("The Iron Cup");
    p.description = QStringLiteral("Welcome, fighters!\r\n\r\n\"Prize\": 500\r\nlast line without "
                                   "break");
    project.pilot_paths = {QStringLiteral("/home/pilots/ace.plr"),
                           QStringLiteral("/home/pilots/Ace Two.plr"),
                           QStringLiteral("/home/pilots/ace.plr")};
    return project;
}

} // namespace

class TestProjectFile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void default_tournament_bytes();
    void golden_file_reads_and_writes_back();
    void round_trip_data();
    void round_trip();
    void count_of_zero_or_less_reads_no_paths_data();
    void count_of_zero_or_less_reads_no_paths();
    void description_is_taken_by_length();
    void broken_files_data();
    void broken_files();
    void refused_values_data();
    void refused_values();
    void too_many_pilots_refused();
    void file_writing();
};

void TestProjectFile::default_tournament_bytes()
{
    const QByteArray expected =
        with_default_properties({" 0 ", " 73 ", "Description of tournament", "",
                                 "Winnings:", "Competitors:", "Registration fee:", ""});
    QCOMPARE(project_bytes({}), expected);
}

void TestProjectFile::golden_file_reads_and_writes_back()
{
    const QByteArray golden = read_bytes(QStringLiteral(VRK_PROJECT_DATA "/three_pilots.tor"));
    QVERIFY(!golden.isEmpty());
    const auto project = read_bytes_as_project(golden);
    QVERIFY2(project.ok(), qPrintable(project.error()));
    QCOMPARE(project.value(), three_pilots());
    QCOMPARE(project_bytes(project.value()), golden);
}

void TestProjectFile::round_trip_data()
{
    QTest::addColumn<TournamentProject>("project");

    QTest::newRow("defaults") << TournamentProject{};
    QTest::newRow("three pilots") << three_pilots();
    TournamentProject project;
    project.properties.description.clear();
    QTest::newRow("empty description") << project;
    project.properties.description = QStringLiteral("\r\n\r\nParagraph one\r\n\r\n\r\nTwo, with "
                                                    "\"quotes\" and commas,\r\n   indented");
    QTest::newRow("paragraphs, no final break") << project;
    project.properties.description = QString(65535, u'x');
    QTest::newRow("longest typed description") << project;
    project.properties.description = QStringLiteral("caf\u00e9 \u20ac 5");
    project.properties.tournament_name = QStringLiteral("Coupe d'\u00e9t\u00e9");
    project.pilot_paths = {QStringLiteral("/home/j\u00fcrgen/my pilots/k\u00f6nig.plr")};
    QTest::newRow("Windows-1252 letters") << project;
    project.pilot_paths = {QStringLiteral(""), QStringLiteral("relative/a.plr")};
    QTest::newRow("empty and relative paths") << project;
}

void TestProjectFile::round_trip()
{
    QFETCH(TournamentProject, project);
    const QByteArray first = project_bytes(project);
    const auto read = read_bytes_as_project(first);
    QVERIFY2(read.ok(), qPrintable(read.error()));
    QCOMPARE(read.value(), project);
    QCOMPARE(project_bytes(read.value()), first);
}

void TestProjectFile::count_of_zero_or_less_reads_no_paths_data()
{
    QTest::addColumn<QByteArray>("count");
    QTest::newRow("0") << QByteArray(" 0 ");
    QTest::newRow("-5") << QByteArray("-5 ");
    QTest::newRow("lowest") << QByteArray("-32768");
}

void TestProjectFile::count_of_zero_or_less_reads_no_paths()
{
    QFETCH(QByteArray, count);
    const auto project = read_bytes_as_project(with_default_properties({count, " 4 ", "abcd"}));
    QVERIFY2(project.ok(), qPrintable(project.error()));
    QVERIFY(project.value().pilot_paths.isEmpty());
    QCOMPARE(project.value().properties.description, QStringLiteral("abcd"));
}

void TestProjectFile::description_is_taken_by_length()
{
    // Characters, not items: commas, quotes and leading blanks belong to it; what follows the
    // length is not read.
    const auto project = read_bytes_as_project(
        with_default_properties({" 0 ", " 10 ", " \"a\", b\r\nc", "more lines", "ignored"}));
    QVERIFY2(project.ok(), qPrintable(project.error()));
    QCOMPARE(project.value().properties.description, QStringLiteral(" \"a\", b\r\nc"));

    const auto empty = read_bytes_as_project(with_default_properties({" 0 ", "-3 ", "text"}));
    QVERIFY(empty.ok());
    QCOMPARE(empty.value().properties.description, QString());
}

void TestProjectFile::broken_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("problem");

    const QList<QByteArray> five(5);
    QTest::newRow("empty") << QByteArray() << "\"cup.tor\" is empty";
    QTest::newRow("five lines") << crlf_lines(five)
                                << "\"cup.tor\" ends before line 6 (\"All page 1\")";
    QTest::newRow("no count") << with_default_properties({})
                              << "ends before line 18 (the pilot count)";
    QTest::newRow("count is text")
        << with_default_properties({"three", "a", " 0 ", ""})
        << "line 18 (the pilot count) holds \"three\" where a whole number from -32768 to "
           "32767 belongs";
    QTest::newRow("count is a fraction") << with_default_properties({"1.5", "a", " 0 ", ""})
                                         << "line 18 (the pilot count) holds \"1.5\"";
    QTest::newRow("count beyond 16 bits") << with_default_properties({"40000", "a", " 0 ", ""})
                                          << "line 18 (the pilot count) holds \"40000\"";
    QTest::newRow("fewer paths than counted")
        << with_default_properties({" 3 ", "a.plr"}) << "ends before line 20 (path 2 of 3)";
    QTest::newRow("huge count in a short file")
        << with_default_properties({"32767", "a.plr", " 4 ", "abcd"})
        << "ends before line 22 (path 4 of 32767)";
    QTest::newRow("no length") << with_default_properties({" 1 ", "a.plr"})
                               << "ends before line 20 (the description length)";
    QTest::newRow("length is text") << with_default_properties({" 0 ", "long", "x"})
                                    << "line 19 (the description length) holds \"long\"";
    QTest::newRow("length beyond 32 bits")
        << with_default_properties({" 0 ", "3000000000", "x"})
        << "line 19 (the description length) holds \"3000000000\"";
    QTest::newRow("description shorter than its length")
        << with_default_properties({" 0 ", " 100 ", "only this"})
        << "line 20 (the description): the file ends before the 100 characters that line 19 "
           "announces";
    QTest::newRow("huge length in a short file")
        << with_default_properties({" 1 ", "a.plr", "2147483647", "short"})
        << "line 21 (the description): the file ends before the 2147483647 characters";
}

void TestProjectFile::broken_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const auto project = read_bytes_as_project(bytes);
    QVERIFY(!project.ok());
    QVERIFY2(project.error().contains(problem), qPrintable(project.error()));
}

void TestProjectFile::refused_values_data()
{
    QTest::addColumn<int>("field"); // 0..16, or -1 for the second path
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("problem");

    QTest::newRow("comma in the name") << 16 << "Cup, the"
                                       << "\"Tournament name\" contains a comma";
    QTest::newRow("quote in the picture") << 0 << "a\"b.pcx"
                                          << "\"Tournament Picture\" contains a double quote";
    QTest::newRow("line break in a page") << 5 << "one\r\ntwo"
                                          << "\"All page 1\" contains a line break";
    QTest::newRow("lone line feed in the width") << 12 << "29\n0"
                                                 << "\"Width\" contains a line break";
    QTest::newRow("leading blank") << 2 << " 100"
                                   << "\"Registration fee\" begins with a blank";
    QTest::newRow("trailing blank") << 13 << "63 "
                                    << "\"Vmove\" ends with a blank";
    QTest::newRow("comma in a path") << -1 << "/home/a,b.plr"
                                     << "pilot 2 in the list, \"/home/a,b.plr\", contains a comma";
    QTest::newRow("path with a trailing blank")
        << -1 << "/home/a.plr "
        << "pilot 2 in the list, \"/home/a.plr \", ends with a blank";
    // Stored as "?", these would come back as another name, or a path to no file.
    const QString unheld =
        QStringLiteral(", which the Windows-1252 code page of the files cannot hold");
    QTest::newRow("Cyrillic in a path")
        << -1 << QStringLiteral("/home/\u041f\u0438\u043b\u043e\u0442.plr")
        << QStringLiteral("pilot 2 in the list, \"/home/\u041f\u0438\u043b\u043e\u0442.plr\", "
                          "contains \"\u041f\" (U+041F)") +
               unheld;
    QTest::newRow("no UTF-8 in a path")
        << -1 << QStringLiteral("/home/caf\ufffd.plr")
        << QStringLiteral("pilot 2 in the list, \"/home/caf\ufffd.plr\", contains \"\ufffd\" "
                          "(U+FFFD)") +
               unheld;
    QTest::newRow("emoji in the name")
        << 16 << QStringLiteral("Cup \U0001F600")
        << QStringLiteral("\"Tournament name\" contains \"\U0001F600\" (U+1F600)") + unheld;
    QTest::newRow("invisible character in a page")
        << 5 << QStringLiteral("a\u200bb")
        << QStringLiteral("\"All page 1\" contains U+200B") + unheld;
}

void TestProjectFile::refused_values()
{
    QFETCH(int, field);
    QFETCH(QString, value);
    QFETCH(QString, problem);

    TournamentProject project = three_pilots();
    if (field >= 0)
        project_file::field(project.properties, field) = value;
    else
        project.pilot_paths[1] = value;
    QCOMPARE(check_tournament_project_storable(project).error(), problem);

    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    const Status written = write_tournament_project(buffer, project);
    QVERIFY(!written.ok());
    QVERIFY2(written.error().contains(problem), qPrintable(written.error()));
    QVERIFY(buffer.data().isEmpty());
}

void TestProjectFile::too_many_pilots_refused()
{
    TournamentProject project;
    project.pilot_paths = QStringList(project_file::max_pilots, QStringLiteral("a.plr"));
    QVERIFY(check_tournament_project_storable(project).ok());
    project.pilot_paths.append(QStringLiteral("a.plr"));
    QVERIFY(check_tournament_project_storable(project).error().contains(u"32768 pilots"));
}

void TestProjectFile::file_writing()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("cup.tor"));
    // Saving twice to one name replaces the file.
    QVERIFY(write_tournament_project(path, three_pilots()).ok());
    QVERIFY(write_tournament_project(path, {}).ok());
    QCOMPARE(read_bytes(path), project_bytes({}));
    const auto back = read_tournament_project(path);
    QVERIFY(back.ok());
    QCOMPARE(back.value(), TournamentProject{});

    // A refused project leaves the file as it was.
    TournamentProject refused;
    refused.properties.tournament_name = QStringLiteral("a,b");
    QVERIFY(!write_tournament_project(path, refused).ok());
    QCOMPARE(read_bytes(path), project_bytes({}));

    const QString missing_folder = dir.filePath(QStringLiteral("gone/cup.tor"));
    const Status unwritable = write_tournament_project(missing_folder, {});
    QVERIFY(!unwritable.ok());
    QVERIFY(unwritable.error().contains(missing_folder));

    const auto unreadable = read_tournament_project(dir.filePath(QStringLiteral("none.tor")));
    QVERIFY(!unreadable.ok());
    QVERIFY(unreadable.error().contains(u"none.tor"));
    const auto folder = read_tournament_project(dir.path());
    QVERIFY(!folder.ok());
    QVERIFY(folder.error().contains(u"folder"));
}

QTEST_GUILESS_MAIN(TestProjectFile)
#include "test_project_file.moc"
