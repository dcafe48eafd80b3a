// The tournament check, Renumber, and vrk-export --check and --relink.
#include "export/tournament_check.h"
#include "files/relink.h"
#include "files/tournament_project_file.h"
#include "support/export_fixtures.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>

using namespace vrk;
using namespace vrk::testing;

namespace {

// A pilot of the fixtures: "name[:required enemy][@photo]", its file name.plr in lower case.
// "missing" is never made, "folder" is a folder, "short" ends after ten items.
QString make_pilot(const QString& folder, const QString& description)
{
    const QString name = description.section(u'@', 0, 0).section(u':', 0, 0);
    const QString path = QDir(folder).filePath(name.toLower() + QStringLiteral(".plr"));
    // The path is handed back with nothing written, so the list under test holds a file that
    // cannot be found.
    if (name == u"missing")
        return path;
    if (name == u"folder") {
        QDir().mkpath(path);
        return path;
    }
    // Cut after ten lines, the file makes the reader report "ends after item 10 of 92".
    if (name == u"short") {
        write_bytes(path, first_lines(pilot_bytes(PilotRecord{}), 10));
        return path;
    }
    PilotRecord pilot;
    pilot.name = name;
    // The colon itself decides, not the text after it: "Cobra:" switches the required enemy on
    // with an empty value, which the "not a whole number" row needs. The value stays text, so
    // "one" and "1.5" can be written too.
    if (description.contains(u':')) {
        pilot.required_enemy_on = 1;
        pilot.required_enemy = description.section(u':', 1).section(u'@', 0, 0);
    }
    if (description.contains(u'@'))
        pilot.photo_filename = description.section(u'@', 1);
    // An existing file is kept, so within one folder the first description of a name wins and a
    // later one with another enemy or photo has no effect. Two lists that share a pilot must
    // therefore describe it alike.
    if (!QFileInfo::exists(path))
        write_bytes(path, pilot_bytes(pilot));
    return path;
}

// Order and repeats are kept, because a path's place in the list, counted from 0, is its enemy
// number. {"Ace", "Blaze", "Ace"} gives three paths, the first and last equal.
QStringList make_pilots(const QString& folder, const QStringList& descriptions)
{
    QStringList paths;
    for (const QString& description : descriptions)
        paths.append(make_pilot(folder, description));
    return paths;
}

} // namespace

// Qt Test runs the private slots as tests and feeds each one from the slot of the same name ending
// in _data, where there is one. Most tests build pilot files in a fresh folder, then either call
// the checking functions directly or run vrk-export on a project saved there.
class TestTournamentCheck : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls this by its name before each test function and again before each data row.
    void init();
    void findings_data();
    void findings();
    void photo_as_the_tool_sees_it_data();
    void photo_as_the_tool_sees_it();
    void renumber_never_names_the_pilot_itself();
    void relative_paths_count_from_the_working_folder();
    void an_abandoned_check_stops_reading();
    void renumber_changes_only_item_38();
    void renumber_refuses_a_file_not_as_the_editor_writes_it();
    void check_on_the_command_line_data();
    void check_on_the_command_line();
    void relinked_windows_project_exports_as_one_made_here_data();
    void relinked_windows_project_exports_as_one_made_here();

private:
    using Run = ProgramRun;
    // The program starts inside the fixture folder, so tests can pass bare names such as "cup.tor"
    // and find the scripts it writes there.
    Run vrk_export(const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        process.start(test_program(QStringLiteral("vrk-export")), arguments);
        return finish_run(process, 60000);
    }
    QString folder() const { return m_dir->path(); }

    // Owns the folder of the current row. Since make_pilot never overwrites a file, rows sharing
    // one folder would see each other's pilots.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTournamentCheck::init()
{
    // Assigning the new folder destroys the previous QTemporaryDir, which removes its files from
    // disk.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

// Messages mix two counts: "pilot 2" counts places from 1, while "enemy 1" and Required Enemy
// count from 0, so both mean the second entry. Keep this in mind when adding rows.
void TestTournamentCheck::findings_data()
{
    // %D stands for the fixture folder; "photos" in the photo column checks the photos as an
    // export into the folder %D/photos does, "dos photos" as one whose photo tool is DOS.
    QTest::addColumn<QStringList>("pilots");
    // The pilot list as it stood earlier, used to tell whom a number meant then. With an empty
    // list no "moved" finding is expected.
    QTest::addColumn<QStringList>("baseline");
    QTest::addColumn<QString>("photos");
    QTest::addColumn<QStringList>("photo_files");
    QTest::addColumn<QStringList>("expected");

    const QStringList none;
    // Blaze's 0 is Ace and Cobra's 1 is Blaze: both numbers are within 0 to 2 and neither is the
    // pilot's own, so nothing is reported.
    QTest::newRow("clean") << QStringList{"Ace", "Blaze:0", "Cobra:1"} << none << QString() << none
                           << none;
    // A pilot that cannot be read has no name to show in brackets, yet it still takes up its place
    // in the numbering.
    QTest::newRow("missing, a folder, too short")
        << QStringList{"missing", "folder", "short"} << none << QString() << none
        << QStringList{"cup.tor: pilot 1: \"%D/missing.plr\" does not exist",
                       "cup.tor: pilot 2: Cannot open \"%D/folder.plr\": it is a folder",
                       "cup.tor: pilot 3: \"%D/short.plr\" ends after item 10 of 92"};
    // With three pilots the valid numbers are 0 to 2, so 3 and -1 are the nearest values outside
    // at either end.
    QTest::newRow("names no pilot")
        << QStringList{"Ace", "Blaze:3", "Cobra:-1"} << none << QString() << none
        << QStringList{"cup.tor: pilot 2 (Blaze): Required Enemy 3 names no pilot; the "
                       "tournament has 3",
                       "cup.tor: pilot 3 (Cobra): Required Enemy -1 names no pilot; the "
                       "tournament has 3"};
    QTest::newRow("not a whole number")
        << QStringList{"Ace:one", "Blaze:1.5", "Cobra:"} << none << QString() << none
        << QStringList{"cup.tor: pilot 1 (Ace): Required Enemy \"one\" is not a whole number",
                       "cup.tor: pilot 2 (Blaze): Required Enemy \"1.5\" is not a whole number",
                       "cup.tor: pilot 3 (Cobra): Required Enemy \"\" is not a whole number"};
    // Blaze is second in the list, which is enemy number 1, the number it requires.
    QTest::newRow("names itself") << QStringList{"Ace", "Blaze:1"} << none << QString() << none
                                  << QStringList{"cup.tor: pilot 2 (Blaze): Required Enemy 1 "
                                                 "names the pilot itself"};
    // In the baseline, place 2 was Dagger; now it is Cobra. The number is still in range and not
    // Blaze's own, so only the comparison with the baseline can show that it changed its meaning.
    QTest::newRow("moved since load")
        << QStringList{"Ace", "Blaze:2", "Cobra", "Dagger"}
        << QStringList{"Blaze:2", "Ace", "Dagger", "Cobra"} << QString() << none
        << QStringList{"cup.tor: pilot 2 (Blaze): Blaze (enemy 1) requires enemy 2, which was "
                       "Dagger and is now Cobra"};
    // Unlike the row above, the pilot once meant is no longer in the list, so there is no new
    // number that would restore it. The finding's line has the same form either way.
    QTest::newRow("moved and gone")
        << QStringList{"Ace", "Blaze:0"} << QStringList{"Dagger", "Blaze:0"} << QString() << none
        << QStringList{"cup.tor: pilot 2 (Blaze): Blaze (enemy 1) requires enemy 0, which was "
                       "Dagger and is now Ace"};
    // The finding belongs to the later entry and points back to the first one, which gets no
    // finding of its own.
    QTest::newRow("listed twice")
        << QStringList{"Ace", "Blaze", "Ace"} << none << QString() << none
        << QStringList{"cup.tor: pilot 3 (Ace): the same file as pilot 1 is listed again"};
    // Bolt stood at place 0 and required 0, itself. It has moved to place 2 and its 0 now means
    // Ace, so this is told as a move and not as a pilot naming itself.
    QTest::newRow("meant pilot now at its own place")
        << QStringList{"Ace", "Cleo", "Bolt:0"} << QStringList{"Bolt:0", "Ace", "Cleo"} << QString()
        << none
        << QStringList{"cup.tor: pilot 3 (Bolt): Bolt (enemy 2) requires enemy 0, which was "
                       "Bolt and is now Ace"};
    // A native photo tool opens the name in capitals, as the photo script writes it, and
    // exactly so.
    QTest::newRow("photos")
        << QStringList{"Ace@ace.pcx", "Blaze@BLAZE.PCX", "Cobra@cobra face.pcx", "Dagger@gone.pcx"}
        << none << "photos" << QStringList{"ACE.PCX", "blaze.pcx", "COBRA FACE.PCX"}
        << QStringList{"cup.tor: pilot 2 (Blaze): the photo \"BLAZE.PCX\" is not in the photo "
                       "script's folder \"%D/photos\" as the photo tool opens it, \"BLAZE.PCX\" "
                       "(there is \"blaze.pcx\", and this photo tool tells the cases apart)",
                       "cup.tor: pilot 4 (Dagger): the photo \"gone.pcx\" is not in the photo "
                       "script's folder \"%D/photos\" as the photo tool opens it, \"GONE.PCX\""};
    // Case does not matter here, so "blaze.pcx" serves BLAZE.PCX, which the native row refuses.
    // Cobra's photo exists but is still reported, because the blank breaks the 8.3 form.
    QTest::newRow("photos for DOS")
        << QStringList{"Ace@ace.pcx", "Blaze@BLAZE.PCX", "Cobra@cobra face.pcx", "Dagger@gone.pcx"}
        << none << "dos photos" << QStringList{"ace.pcx", "blaze.pcx", "cobra face.pcx"}
        << QStringList{"cup.tor: pilot 3 (Cobra): the photo's name \"cobra face.pcx\" contains a "
                       "blank: the photo tool is a DOS program, which sees only 8.3 names",
                       "cup.tor: pilot 4 (Dagger): the photo \"gone.pcx\" is not in the photo "
                       "script's folder \"%D/photos\" as the photo tool opens it, \"GONE.PCX\""};
    // A control character in a name would split or garble the line that names it (a line
    // break cannot get this far: it would end the item in the pilot file).
    QTest::newRow("photo names with control characters")
        << QStringList{"Ace@a\tb.pcx", "Blaze@c\x01z.pcx"} << none << "photos" << none
        << QStringList{"cup.tor: pilot 1 (Ace): the photo \"a?b.pcx\" is not in the photo "
                       "script's folder \"%D/photos\" as the photo tool opens it, \"A?B.PCX\"",
                       "cup.tor: pilot 2 (Blaze): the photo \"c?z.pcx\" is not in the photo "
                       "script's folder \"%D/photos\" as the photo tool opens it, \"C?Z.PCX\""};
    // One photo yields two findings: the first from the attempt to open it, the second from the
    // rule for DOS names. The tab is printed as "?" within the name and as U+0009 in the reason.
    QTest::newRow("photo name with a control character, DOS")
        << QStringList{"Ace@a\tb.pcx"} << none << "dos photos" << none
        << QStringList{"cup.tor: pilot 1 (Ace): the photo \"a?b.pcx\" cannot be opened by a DOS "
                       "program: \"A?B.PCX\" contains the control character U+0009, which DOS "
                       "names cannot hold",
                       "cup.tor: pilot 1 (Ace): the photo's name \"a?b.pcx\" contains the "
                       "control character U+0009, which DOS names cannot hold: the photo tool is "
                       "a DOS program, which sees only 8.3 names"};
}

void TestTournamentCheck::photo_as_the_tool_sees_it_data()
{
    QTest::addColumn<QString>("typed");     // the pilot's photo name
    QTest::addColumn<QString>("tool");      // "native", "windows" or "dos"
    QTest::addColumn<QStringList>("files"); // in the photo folder; "none": no folder
    QTest::addColumn<int>("outcome");       // PhotoLookup::Outcome
    QTest::addColumn<QString>("found");     // the file found, or empty
    // An empty text is contained in any reason, so rows that expect a find put "" here. That their
    // reason is really empty follows from the comparison with found().
    QTest::addColumn<QString>("told");      // part of the reason
    using Outcome = PhotoLookup::Outcome;
    // The column holds plain ints, so each outcome is cast here and again where the test compares
    // it.
    const int found = int(Outcome::Found);
    const int missing = int(Outcome::Missing);
    QTest::newRow("native, capitals there")
        << "ace.pcx"
        << "native" << QStringList{"ACE.PCX"} << found << "ACE.PCX"
        << "";
    // The tool asks for ACE.PCX exactly. The file spelled as typed does not count, but the reason
    // mentions it as a near match.
    QTest::newRow("native, only as typed")
        << "ace.pcx"
        << "native" << QStringList{"ace.pcx"} << missing << ""
        << "as the photo tool opens it, \"ACE.PCX\" (there is \"ace.pcx\"";
    // The typed name is put in capitals before the search, so its own mix of cases makes no
    // difference.
    QTest::newRow("native, mixed case typed")
        << "Ace.Pcx"
        << "native" << QStringList{"ACE.PCX"} << found << "ACE.PCX"
        << "";
    QTest::newRow("native, not there") << "ACE.PCX"
                                       << "native" << QStringList{"other.pcx"} << missing << ""
                                       << "is not in the photo script's folder";
    // When case is ignored, the path returned carries the spelling on disk, "Ace.pcx", and not the
    // capitals asked for.
    QTest::newRow("windows, any case") << "ace.pcx"
                                       << "windows" << QStringList{"Ace.pcx"} << found << "Ace.pcx"
                                       << "";
    QTest::newRow("dos, any case") << "ace.pcx"
                                   << "dos" << QStringList{"ace.pcx"} << found << "ace.pcx"
                                   << "";
    // The file is there and its path is filled in, yet the lookup does not count as found, since
    // its name is not a valid 8.3 name.
    QTest::newRow("dos, no 8.3 name")
        << "cobra face.pcx"
        << "dos" << QStringList{"cobra face.pcx"} << int(Outcome::NotDosName) << "cobra face.pcx"
        << "contains a blank";
    // DOS reserves CON with any extension, so a file of this name can exist in the folder and
    // still not be opened as a file.
    QTest::newRow("dos, a device's name")
        << "con.pcx"
        << "dos" << QStringList{"con.pcx"} << int(Outcome::NotDosName) << "con.pcx"
        << "device";
    // The word "none" tells the test to leave the photo folder uncreated, which differs from an
    // existing folder without the photo.
    QTest::newRow("no folder") << "ace.pcx"
                               << "native" << QStringList{"none"} << int(Outcome::NoFolder) << ""
                               << "does not exist";
}

void TestTournamentCheck::photo_as_the_tool_sees_it()
{
    QFETCH(QString, typed);
    QFETCH(QString, tool);
    QFETCH(QStringList, files);
    QFETCH(int, outcome);
    QFETCH(QString, found);
    QFETCH(QString, told);
    const QString photo_folder = QDir(folder()).filePath(QStringLiteral("photos"));
    if (files != QStringList{"none"}) {
        QDir().mkpath(photo_folder);
        for (const QString& file : files)
            write_bytes(QDir(photo_folder).filePath(file), "PCX");
    }
    // The second value means that case is ignored, true for "windows" and "dos"; the third means a
    // DOS tool, true for "dos" alone. "windows" thus gives true, false and "native" gives false,
    // false.
    const PhotoFolder photos{photo_folder, tool != u"native", tool == u"dos"};
    const PhotoLookup lookup = find_photo_as_tool_sees(typed, photos);
    QCOMPARE(int(lookup.outcome), outcome);
    // The name the tool would ask for is filled in whatever the outcome, even when the folder does
    // not exist.
    QCOMPARE(lookup.name, typed.toUpper());
    // The empty case is handled apart because QDir::filePath("") returns the folder's own path,
    // not an empty string.
    QCOMPARE(lookup.path, found.isEmpty() ? QString() : QDir(photo_folder).filePath(found));
    // A lookup either succeeds or explains itself: a reason without a failure, or a failure
    // without a reason, breaks this.
    QCOMPARE(lookup.found(), lookup.reason.isEmpty());
    QVERIFY2(lookup.reason.contains(told), qPrintable(lookup.reason));
    // Read beforehand, the folder gives the same.
    const FolderFiles read(photo_folder);
    // The listing was read after the files were written. Passing it must not change the outcome,
    // including in the row where the folder is absent.
    QCOMPARE(int(find_photo_as_tool_sees(typed, photos, &read).outcome), outcome);
}

// Bolt goes from place 0 to place 2 while its required enemy stays 0. The pilot meant was Bolt, so
// the corrected number would be 2, its own place.
void TestTournamentCheck::renumber_never_names_the_pilot_itself()
{
    TournamentCheckRequest request;
    request.baseline = make_pilots(folder(), {"Bolt:0", "Ace", "Cleo"});
    request.paths = make_pilots(folder(), {"Ace", "Cleo", "Bolt:0"});
    const QList<TournamentFinding> findings = check_tournament(request);
    // The size is compared first: a failed QCOMPARE returns from the test, so findings[0] is never
    // read from an empty list.
    QCOMPARE(findings.size(), 1);
    QCOMPARE(int(findings[0].kind), int(TournamentFinding::Kind::EnemyMoved));
    // Nothing to offer: the meant pilot stands at the pilot's own place.
    QCOMPARE(findings[0].renumber_to, -1);
    QVERIFY2(findings[0].advice.contains(u"would name the pilot itself"),
             qPrintable(findings[0].advice));
}

void TestTournamentCheck::findings()
{
    QFETCH(QStringList, pilots);
    QFETCH(QStringList, baseline);
    QFETCH(QString, photos);
    QFETCH(QStringList, photo_files);
    QFETCH(QStringList, expected);

    TournamentCheckRequest request;
    // The baseline's pilots are made first: a pilot's file as it was before it changed.
    request.baseline = make_pilots(folder(), baseline);
    for (QString& path : request.baseline)
        path = QDir(folder()).filePath(path.section(u'/', -1));
    const QString pilot_folder = QDir(folder()).filePath(QStringLiteral("now"));
    QDir().mkpath(pilot_folder);
    // These go into the same folder as the baseline, so a pilot in both lists is one file with one
    // path, and only its place differs.
    request.paths = make_pilots(folder(), pilots);
    // With an empty photo column request.photos keeps its default, and the rows written that way
    // expect no photo findings.
    if (!photos.isEmpty()) {
        const QString photo_folder = QDir(folder()).filePath(QStringLiteral("photos"));
        QDir().mkpath(photo_folder);
        for (const QString& file : photo_files)
            write_bytes(QDir(photo_folder).filePath(file), "PCX");
        const bool dos = photos.startsWith(u"dos");
        request.photos = PhotoFolder{photo_folder, dos, dos};
    }

    QStringList lines;
    for (const TournamentFinding& finding : check_tournament(request))
        lines.append(finding_line(QStringLiteral("cup.tor"), finding));
    // The temporary folder has a different name on each run, so the expected lines can only be
    // completed here.
    for (QString& line : expected)
        line.replace(QStringLiteral("%D"), folder());
    // Whole lists are compared, so an extra finding or a changed order fails as surely as a
    // missing one.
    QCOMPARE(lines, expected);
}

void TestTournamentCheck::relative_paths_count_from_the_working_folder()
{
    make_pilot(folder(), QStringLiteral("Ace"));
    TournamentCheckRequest request;
    // Where "C:\..." is not an absolute path, the whole text is taken as a file name below the
    // working folder, backslashes included.
    request.paths = {QStringLiteral("ace.plr"), QStringLiteral("C:\\CUP\\GONE.PLR")};
    request.working_folder = folder();
    const QList<TournamentFinding> findings = check_tournament(request);
    // A single finding also shows that "ace.plr" was found through request.working_folder, since
    // the test never changes the process's own folder.
    QCOMPARE(findings.size(), 1);
    // Told as listed; the file tried is the one in the working folder.
    QCOMPARE(finding_text(findings.first()),
             QStringLiteral("pilot 2: \"C:\\CUP\\GONE.PLR\" does not exist"));
    QCOMPARE(findings.first().file, QDir(folder()).filePath(QStringLiteral("C:\\CUP\\GONE.PLR")));
}

// The check before an export stops reading once the program ends, however long the list.
void TestTournamentCheck::an_abandoned_check_stops_reading()
{
    TournamentCheckRequest request;
    // Every entry is missing, so a check that ran to the end would have something to report for
    // each of the 20000.
    request.paths = QStringList(20000, QDir(folder()).filePath(QStringLiteral("missing.plr")));
    // Both counters are atomic because the callbacks may be called from several reading threads at
    // once.
    std::atomic<int> asked = 0;
    std::atomic<int> told = 0;
    // The last callback answers false to the first ten questions and true from the eleventh on,
    // which is the signal to stop.
    const QList<TournamentFinding> findings = check_tournament(
        request, [&told](qsizetype, qsizetype) { ++told; }, [&asked] { return ++asked > 10; });
    // An abandoned check returns nothing rather than the findings gathered so far, so a caller
    // cannot take an empty list alone as proof that the pilots are in order.
    QVERIFY(findings.isEmpty());
    QCOMPARE(told.load(), 0);
    // Each reading thread reads no more once it is told, and no other run starts.
    QVERIFY2(asked < 1000, qPrintable(QString::number(asked)));
}

void TestTournamentCheck::renumber_changes_only_item_38()
{
    PilotRecord blaze = ace_pilot();
    blaze.required_enemy = QStringLiteral("2");
    const QString path = QDir(folder()).filePath(QStringLiteral("blaze.plr"));
    const QByteArray before = pilot_bytes(blaze);
    write_bytes(path, before);

    QVERIFY(renumber_required_enemy(path, 17).ok());
    QCOMPARE(read_bytes(path), with_line(before, 38, "17"));

    TournamentCheckRequest request;
    request.paths = {path};
    // Reading the file back shows that the new text is also understood as the number 17, not
    // merely stored.
    const PilotSummary summary = read_pilot_summary(path);
    QVERIFY(summary.required_enemy.is_number(17));
}

void TestTournamentCheck::renumber_refuses_a_file_not_as_the_editor_writes_it()
{
    // Items 37 and 38 share line 37: line 38 holds item 39.
    QByteArray bytes = pilot_bytes(ace_pilot());
    bytes = with_line(bytes, 37, "1,2");
    QList<QByteArray> lines = split_crlf_lines(bytes);
    lines.removeAt(37);
    bytes = crlf_lines(lines);
    const QString path = QDir(folder()).filePath(QStringLiteral("odd.plr"));
    write_bytes(path, bytes);

    const Status renumbered = renumber_required_enemy(path, 5);
    QVERIFY(!renumbered.ok());
    QVERIFY2(renumbered.error().contains(QStringLiteral("not on a line of its own")),
             qPrintable(renumbered.error()));
    // A refusal must leave the file byte for byte as it was, not half rewritten.
    QCOMPARE(read_bytes(path), bytes);
}

// The rows fix the exit codes: 0 when nothing is found, 1 when there are findings, 2 when the
// arguments do not fit together. With 2, standard output stays empty.
void TestTournamentCheck::check_on_the_command_line_data()
{
    QTest::addColumn<QStringList>("pilots");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exit_code");
    QTest::addColumn<QStringList>("lines");

    QTest::newRow("clean") << QStringList{"Ace", "Blaze:0"} << QStringList{"--check", "cup.tor"}
                           << 0 << QStringList{};
    // The count of 3 includes the missing pilot, so an unreadable file does not shift or shrink
    // the range of valid numbers.
    QTest::newRow("findings")
        << QStringList{"Ace", "Blaze:41", "missing"} << QStringList{"--check", "cup.tor"} << 1
        << QStringList{"cup.tor: pilot 2 (Blaze): Required Enemy 41 names no pilot; the "
                       "tournament has 3",
                       "cup.tor: pilot 3: \"%D/missing.plr\" does not exist",
                       "Try --relink to look for them beside the project."};
    // Already looked for: the hint would send the user in a circle.
    QTest::newRow("findings after --relink")
        << QStringList{"Ace", "missing"} << QStringList{"--check", "--relink", "cup.tor"} << 1
        << QStringList{"cup.tor: pilot 2: \"%D/missing.plr\" does not exist"};
    QTest::newRow("three names") << QStringList{"Ace"}
                                 << QStringList{"--check", "cup.tor", "a.trn", "a.pic"} << 2
                                 << QStringList{};
    QTest::newRow("with --compile")
        << QStringList{"Ace"} << QStringList{"--check", "--compile", "cup.tor"} << 2
        << QStringList{};
}

void TestTournamentCheck::check_on_the_command_line()
{
    QFETCH(QStringList, pilots);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, lines);
    TournamentProject project;
    project.pilot_paths = make_pilots(folder(), pilots);
    // The project is saved under the name the rows pass on the command line, in the folder where
    // vrk_export starts the program.
    QVERIFY(
        write_tournament_project(QDir(folder()).filePath(QStringLiteral("cup.tor")), project).ok());

    const Run run = vrk_export(arguments);
    QFETCH(int, exit_code);
    QCOMPARE(run.exit_code, exit_code);
    QString expected;
    for (const QString& line : lines)
        expected += QString(line).replace(QStringLiteral("%D"), folder()) + u'\n';
    // Output is compared in full, so the hint about --relink must appear in exactly the rows that
    // list it.
    QCOMPARE(run.out, expected);
}

void TestTournamentCheck::relinked_windows_project_exports_as_one_made_here_data()
{
    // How the project names its pilots, and where the files are below its folder.
    QTest::addColumn<QStringList>("listed");
    // Two files serve three listed entries: the first is the ace, the second the full pilot, and
    // the third entry repeats the first.
    QTest::addColumn<QStringList>("files");

    // Relinking has to cope with backslashes, a drive letter and capitals here, as the files on
    // disk are in lower case.
    QTest::newRow("made on Windows")
        << QStringList{"C:\\VRK\\CUP\\ACE.PLR", "C:\\VRK\\CUP\\FULL.PLR", "C:\\VRK\\CUP\\ACE.PLR"}
        << QStringList{"cup/ace.plr", "cup/full.plr"};
    QTest::newRow("moved folder") << QStringList{"/old/home/cup/pilots/ace.plr",
                                                 "/old/home/cup/pilots/full.plr",
                                                 "/old/home/cup/pilots/ace.plr"}
                                  << QStringList{"pilots/ace.plr", "pilots/full.plr"};
}

void TestTournamentCheck::relinked_windows_project_exports_as_one_made_here()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, files);
    const QDir dir(folder());
    const QString ace = dir.filePath(files.at(0));
    const QString full = dir.filePath(files.at(1));
    dir.mkpath(QFileInfo(ace).path());
    write_bytes(ace, pilot_bytes(ace_pilot()));
    write_bytes(full, pilot_bytes(full_pilot()));

    TournamentProject windows;
    windows.properties = custom_properties();
    // A project file cannot keep a page of blanks.
    windows.properties.all_page_5.clear();
    windows.pilot_paths = listed;
    const Status saved =
        write_tournament_project(dir.filePath(QStringLiteral("windows.tor")), windows);
    QVERIFY2(saved.ok(), qPrintable(saved.ok() ? QString() : saved.error()));
    TournamentProject here = windows;
    // Same order and same repeat as in the listed paths, so enemy numbers and the finding about
    // the repeated file agree in both projects.
    here.pilot_paths = {ace, full, ace};
    QVERIFY(write_tournament_project(dir.filePath(QStringLiteral("here.tor")), here).ok());

    // Without --relink the listed paths must fail; otherwise the comparisons below would prove
    // nothing about relinking.
    const Run unlinked = vrk_export({"--check", "windows.tor"});
    QCOMPARE(unlinked.exit_code, 1);
    QVERIFY(unlinked.out.contains(QStringLiteral("does not exist")));
    // What remains is what a project made here has too (a file listed twice, for one).
    const Run checked = vrk_export({"--check", "--relink", "windows.tor"});
    const Run checked_here = vrk_export({"--check", "here.tor"});
    QCOMPARE(checked.exit_code, checked_here.exit_code);
    // Each finding line starts with the project's file name, so that name is evened out before the
    // outputs are compared.
    QCOMPARE(
        QString(checked.out).replace(QStringLiteral("windows.tor"), QStringLiteral("here.tor")),
        checked_here.out);
    // The notices go to standard error, one for each listed entry including the repeated one,
    // which is why standard output can match that of the other project.
    QCOMPARE(checked.err.count(QStringLiteral("does not exist; using")), 3);

    // Exit code 0 shows that the file listed twice, though a finding, does not stop an export.
    QCOMPARE(vrk_export({"--relink", "windows.tor", "W.TRN", "W.PIC"}).exit_code, 0);
    QCOMPARE(vrk_export({"here.tor", "H.TRN", "H.PIC"}).exit_code, 0);
    // The tournament script names its photo script: the same name for both.
    QCOMPARE(vrk_export({"here.tor", "H.TRN", "W.PIC"}).exit_code, 0);
    // H.TRN is now the one from the second export, which names W.PIC as the relinked script does.
    // H.PIC remains from the first, so the photo scripts compared below still come from two
    // different projects.
    QCOMPARE(read_bytes(dir.filePath("W.TRN")), read_bytes(dir.filePath("H.TRN")));
    QCOMPARE(read_bytes(dir.filePath("W.PIC")), read_bytes(dir.filePath("H.PIC")));
    // Two empty scripts would be equal as well, so the match counts only if there is content.
    QVERIFY(!read_bytes(dir.filePath("W.PIC")).isEmpty());
    // The project file itself is not changed by --relink.
    QCOMPARE(read_tournament_project(dir.filePath(QStringLiteral("windows.tor"))).value(), windows);
}

// The tests need no window system, so the main function made here creates a QCoreApplication. The
// include after it brings in the code moc generates for a Q_OBJECT class declared in a .cpp file.
QTEST_GUILESS_MAIN(TestTournamentCheck)
#include "test_tournament_check.moc"
