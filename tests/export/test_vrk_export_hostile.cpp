// vrk-export against what a hostile or unlucky user gives it: files that are no files, names
// the files cannot carry, a kill in the middle of replacing the scripts, a full disk.
#include "export/export_scripts.h"
#include "files/tournament_project_file.h"
#include "support/export_fixtures.h"
#include "support/non_regular_files.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

using namespace vrk;
using namespace vrk::testing;

namespace {

using Run = ProgramRun;

} // namespace

class TestVrkExportHostile : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void project_that_is_no_file_data();
    void project_that_is_no_file();
    void pilot_that_is_no_file_data();
    void pilot_that_is_no_file();
    void name_that_is_no_utf8_data();
    void name_that_is_no_utf8();
    void photo_script_name_outside_the_code_page();
    void script_that_is_no_file_data();
    void script_that_is_no_file();
    void control_character_in_the_photo_script_name_data();
    void control_character_in_the_photo_script_name();
    void long_script_names_data();
    void long_script_names();
    void two_exports_at_once();
    void the_second_export_waits_for_the_first();
    void killed_while_replacing_the_scripts_data();
    void killed_while_replacing_the_scripts();
    void interrupted_pair_finished_from_its_other_folder_data();
    void interrupted_pair_finished_from_its_other_folder();
    void interrupted_pair_with_a_damaged_file_data();
    void interrupted_pair_with_a_damaged_file();
    void interrupted_pair_in_a_folder_no_longer_written();
    void folder_that_may_not_be_written();
    void ended_while_waiting_for_another_export_data();
    void ended_while_waiting_for_another_export();
    void full_disk();
    void file_size_limit();
    void memory_limit_data();
    void memory_limit();

private:
    // Runs `program` in the fixture folder; a run that takes longer than 30 s is killed and
    // fails the test as blocked.
    Run run_program(const QString& program, const QStringList& arguments)
    {
        QProcess process;
        process.setWorkingDirectory(m_dir->path());
        process.start(program, arguments);
        return finish_run(process, 30000);
    }
    Run run(const QStringList& arguments)
    {
        return run_program(test_program(QStringLiteral("vrk-export")), arguments);
    }
    // vrk-export, killed by strace as it makes its `count`th call of `syscall`.
    Run run_killed(const QString& syscall, int count, const QStringList& arguments)
    {
        return run_program(
            QStringLiteral("strace"),
            QStringList{QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                        QStringLiteral("-e"), QStringLiteral("trace=%1").arg(syscall),
                        QStringLiteral("-e"),
                        QStringLiteral("inject=%1:signal=KILL:when=%2").arg(syscall).arg(count),
                        test_program(QStringLiteral("vrk-export"))} +
                arguments);
    }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // A project of `pilots` entries (two pilot files taking turns) as cup.tor.
    void make_project(int pilots = 3)
    {
        QDir(m_dir->path()).mkpath(QStringLiteral("pilots"));
        write_bytes(path(QStringLiteral("pilots/zero.plr")), pilot_bytes(PilotRecord{}));
        write_bytes(path(QStringLiteral("pilots/ace.plr")), pilot_bytes(ace_pilot()));
        TournamentProject project;
        for (int i = 0; i < pilots; ++i)
            project.pilot_paths.append(i % 2 ? QStringLiteral("pilots/ace.plr")
                                             : QStringLiteral("pilots/zero.plr"));
        QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    }
    // The names in `folder` other than the fixture's own, hidden ones included.
    static QStringList names_in(const QString& folder)
    {
        return QDir(folder).entryList(
            QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot, QDir::Name);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestVrkExportHostile::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
}

void TestVrkExportHostile::project_that_is_no_file_data()
{
    QTest::addColumn<QString>("kind");
    for (const QString& kind : special_file_kinds())
        QTest::newRow(qPrintable(kind)) << kind;
}

void TestVrkExportHostile::project_that_is_no_file()
{
    QFETCH(QString, kind);
    const QString project = make_special_file(m_dir->path(), kind);
    const QStringList before = names_in(m_dir->path());
    const Run result = run({project, "out.trn", "out.pic"});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Cannot open \"%1\": ").arg(project)),
             qPrintable(result.err));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::pilot_that_is_no_file_data()
{
    project_that_is_no_file_data();
}

void TestVrkExportHostile::pilot_that_is_no_file()
{
    QFETCH(QString, kind);
    make_project(1);
    const QString special = make_special_file(m_dir->path(), kind);
    TournamentProject project;
    project.pilot_paths = {QStringLiteral("pilots/zero.plr"), special};
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    write_bytes(path(QStringLiteral("out.trn")), "the last export");
    const QStringList before = names_in(m_dir->path());

    const Run result = run({"cup.tor", "out.trn", "out.pic"});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(
                 QStringLiteral("Pilot 2 of 2 in the list: Cannot open \"%1\": ").arg(special)),
             qPrintable(result.err));
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("the last export"));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::name_that_is_no_utf8_data()
{
    QTest::addColumn<int>("position"); // of the name among the three
    QTest::newRow("project") << 0;
    QTest::newRow("tournament script") << 1;
    QTest::newRow("photo script") << 2;
}

void TestVrkExportHostile::name_that_is_no_utf8()
{
    QFETCH(int, position);
    make_project();
    make_file_with_byte_name(m_dir->path(), "caf\xe9.tor",
                             read_bytes(path(QStringLiteral("cup.tor"))));
    const QStringList before = names_in(m_dir->path());
    // Arguments of QProcess are text; the shell makes the byte.
    QStringList names{"cup.tor", "out.trn", "out.pic"};
    names[position] = QStringLiteral("$(printf 'caf\\351.tor')");
    const Run result =
        run_program(QStringLiteral("sh"), {QStringLiteral("-c"),
                                           QStringLiteral("exec \"$0\" \"%1\" \"%2\" \"%3\"")
                                               .arg(names.at(0), names.at(1), names.at(2)),
                                           test_program(QStringLiteral("vrk-export"))});
    remove_file_with_byte_name(m_dir->path(), "caf\xe9.tor");
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(u"\"caf\\xE9.tor\": the name is not valid UTF-8"),
             qPrintable(result.err));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::photo_script_name_outside_the_code_page()
{
    make_project();
    const QStringList before = names_in(m_dir->path());
    const Run result = run({"cup.tor", "out.trn", QStringLiteral("\u0424oto.pic")});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("The photo script's name \"\u0424oto.pic\" "
                                                "contains \"\u0424\" (U+0424)")) &&
                 result.err.contains(u"No script was written"),
             qPrintable(result.err));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::script_that_is_no_file_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<int>("position"); // of the script among the three names
    QTest::addColumn<QString>("reason");
    for (const auto& [kind, reason] : refused_targets(true)) {
        QTest::addRow("tournament script: %s", kind) << kind << 1 << reason;
        QTest::addRow("photo script: %s", kind) << kind << 2 << reason;
    }
}

void TestVrkExportHostile::script_that_is_no_file()
{
    QFETCH(QString, kind);
    QFETCH(int, position);
    QFETCH(QString, reason);
    make_project();
    const QString special = make_special_file(m_dir->path(), kind);
    const unsigned type = file_type(special);
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(QStringLiteral("out.pic")), "old photo script");
    const QStringList before = names_in(m_dir->path());
    QStringList names{"cup.tor", "out.trn", "out.pic"};
    names[position] = special;

    const Run result = run(names);
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Cannot write \"%1\": %2.").arg(special, reason)),
             qPrintable(result.err));
    QCOMPARE(file_type(special), type);
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("old tournament script"));
    QCOMPARE(read_bytes(path(QStringLiteral("out.pic"))), QByteArray("old photo script"));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::control_character_in_the_photo_script_name_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QString>("code");
    QTest::newRow("lines of its own") << "a\r\nTOURNAMENT NAME=X\r\nb.pic"
                                      << "a??TOURNAMENT NAME=X??b.pic"
                                      << "U+000D";
    QTest::newRow("line feed") << "a\nb.pic"
                               << "a?b.pic"
                               << "U+000A";
    QTest::newRow("tab") << "a\tb.pic"
                         << "a?b.pic"
                         << "U+0009";
    QTest::newRow("next line (C1)") << QStringLiteral("a\u0085b.pic") << "a?b.pic"
                                    << "U+0085";
}

void TestVrkExportHostile::control_character_in_the_photo_script_name()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);
    QFETCH(QString, code);
    make_project();
    const QStringList before = names_in(m_dir->path());
    const Run result = run({"cup.tor", "out.trn", name});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(
                 QStringLiteral("The photo script's name \"%1\" contains the control character "
                                "%2, which the tournament script cannot carry. No script was "
                                "written.")
                     .arg(shown, code)),
             qPrintable(result.err));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::long_script_names_data()
{
    QTest::addColumn<int>("length");
    QTest::newRow("250 characters") << 250;
    QTest::newRow("255 characters, the most a name takes") << 255;
}

void TestVrkExportHostile::long_script_names()
{
    QFETCH(int, length);
    make_project();
    const QString trn = QString(length - 4, u't') + QStringLiteral(".trn");
    const QString pic = QString(length - 4, u'p') + QStringLiteral(".pic");
    // Twice: the second replaces what the first wrote.
    for (int round = 0; round < 2; ++round) {
        const Run result = run({"cup.tor", trn, pic});
        QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    }
    const QByteArray tournament = read_bytes(path(trn));
    QVERIFY(tournament.contains("ENEMY PICS=" + pic.toLatin1() + "\r\n"));
    QVERIFY(tournament.contains("ENEMY=2"));
    QVERIFY(read_bytes(path(pic)).startsWith("PHOTO PATH=\r\n"));
    QStringList expected{"cup.tor", "pilots", pic, trn};
    expected.sort();
    QCOMPARE(names_in(m_dir->path()), expected);
}

void TestVrkExportHostile::two_exports_at_once()
{
    // Two projects whose scripts differ in both files, exported at once to the same names.
    make_project(3);
    QVERIFY(QFile::rename(path(QStringLiteral("cup.tor")), path(QStringLiteral("three.tor"))));
    make_project(400);
    const auto scripts_of = [this](const QString& project) {
        const Run result = run({project, "out.trn", "out.pic"});
        return std::pair(read_bytes(path(QStringLiteral("out.trn"))),
                         read_bytes(path(QStringLiteral("out.pic"))));
    };
    const auto three = scripts_of(QStringLiteral("three.tor"));
    const auto many = scripts_of(QStringLiteral("cup.tor"));
    QVERIFY(three.first != many.first && three.second != many.second);

    for (int round = 0; round < 20; ++round) {
        QProcess first;
        QProcess second;
        for (QProcess* process : {&first, &second})
            process->setWorkingDirectory(m_dir->path());
        first.start(test_program(QStringLiteral("vrk-export")), {"cup.tor", "out.trn", "out.pic"});
        second.start(test_program(QStringLiteral("vrk-export")),
                     {"three.tor", "out.trn", "out.pic"});
        QVERIFY(first.waitForFinished(30000) && second.waitForFinished(30000));
        QCOMPARE(first.exitCode(), 0);
        QCOMPARE(second.exitCode(), 0);
        const auto pair = std::pair(read_bytes(path(QStringLiteral("out.trn"))),
                                    read_bytes(path(QStringLiteral("out.pic"))));
        QVERIFY2(pair == three || pair == many, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

void TestVrkExportHostile::the_second_export_waits_for_the_first()
{
    if (!strace_can_trace())
        QSKIP("strace cannot trace here");
    make_project(3);
    QVERIFY(QFile::rename(path(QStringLiteral("cup.tor")), path(QStringLiteral("three.tor"))));
    make_project(1);
    const QStringList names = names_in(m_dir->path());
    // The first export stops for two seconds between its two renames; the second starts then.
    // Without waiting for the first, it would put both its scripts in place meanwhile, and the
    // first's tournament script would then join the second's photo script.
    QProcess first;
    first.setWorkingDirectory(m_dir->path());
    first.setProcessEnvironment(vrk::testing::environment_for_tracing());
    first.start(QStringLiteral("strace"),
                {QStringLiteral("-f"), QStringLiteral("-o"), QStringLiteral("/dev/null"),
                 QStringLiteral("-e"), QStringLiteral("trace=rename"), QStringLiteral("-e"),
                 QStringLiteral("inject=rename:delay_exit=2000000:when=1"),
                 test_program(QStringLiteral("vrk-export")), QStringLiteral("three.tor"),
                 QStringLiteral("out.trn"), QStringLiteral("out.pic")});
    QVERIFY(
        QTest::qWaitFor([this] { return QFile::exists(path(QStringLiteral("out.pic"))); }, 20000));
    QVERIFY(!QFile::exists(path(QStringLiteral("out.trn"))));
    const Run second = run({"cup.tor", "out.trn", "out.pic"});
    QVERIFY(first.waitForFinished(30000));
    QVERIFY2(first.exitCode() == 0, first.readAllStandardError().constData());
    QVERIFY2(second.exit_code == 0, qPrintable(second.err));
    // The second came last, whole.
    const QByteArray trn = read_bytes(path(QStringLiteral("out.trn")));
    QVERIFY2(trn.contains("ENEMY=0") && !trn.contains("ENEMY=1"), trn.constData());
    QCOMPARE(read_bytes(path(QStringLiteral("out.pic"))).count("PHOTO NUMBER="), 1);
    QStringList expected = names + QStringList{"out.pic", "out.trn"};
    expected.sort();
    QCOMPARE(names_in(m_dir->path()), expected);
}

void TestVrkExportHostile::killed_while_replacing_the_scripts_data()
{
    QTest::addColumn<QString>("call");
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("finishing_call"); // empty: the next export is not killed
    QTest::addColumn<int>("finishing_when");
    QTest::addColumn<QString>("photo_script");       // of the export that is interrupted
    QTest::addColumn<QString>("later_photo_script"); // of the exports after it
    // Each temporary file is synced and linked into the folder; the note is written in one call,
    // synced, and so is the folder; then the renames, the folder's sync and the note's removal.
    // Counts past the last call of a kind kill nothing, which is fine too.
    using Calls = QList<std::pair<const char*, int>>;
    const Calls calls{{"fdatasync", 3}, {"linkat", 3}, {"pwrite64", 2},
                      {"fsync", 5},     {"rename", 3}, {"unlink", 2}};
    // The scripts in two folders: the note, beside the tournament script, names the other
    // folder, the same note goes beside the photo script, and each folder is synced. The
    // exports after it write the photo script beside the tournament script, and so only the
    // tournament script's folder of the two.
    const Calls two_folder_calls{{"fdatasync", 2}, {"linkat", 2}, {"pwrite64", 2},
                                 {"fsync", 8},     {"rename", 2}, {"unlink", 2}};
    struct Layout {
        const char* row_start;
        const char* photo_script;
        const Calls& calls;
    };
    const Layout layouts[] = {{"", "out.pic", calls},
                              {"two folders: ", "photos/out.pic", two_folder_calls}};
    for (const Layout& layout : layouts) {
        for (const auto& [call, most] : layout.calls) {
            for (int when = 1; when <= most; ++when)
                QTest::addRow("%s%s %d", layout.row_start, call, when)
                    << QString::fromLatin1(call) << when << QString() << 0
                    << QString::fromLatin1(layout.photo_script) << QStringLiteral("out.pic");
        }
        // Killed between the two renames, and then again while the next export finishes them.
        for (const auto& [call, most] : layout.calls) {
            for (int when = 1; when <= most; ++when)
                QTest::addRow("%srename 2, then %s %d", layout.row_start, call, when)
                    << QStringLiteral("rename") << 2 << QString::fromLatin1(call) << when
                    << QString::fromLatin1(layout.photo_script) << QStringLiteral("out.pic");
        }
    }
}

void TestVrkExportHostile::killed_while_replacing_the_scripts()
{
    QFETCH(QString, call);
    QFETCH(int, when);
    QFETCH(QString, finishing_call);
    QFETCH(int, finishing_when);
    QFETCH(QString, photo_script);
    QFETCH(QString, later_photo_script);
    if (!strace_can_trace())
        QSKIP("strace cannot trace here");
    make_project(300);
    const QString photo_folder = QFileInfo(path(photo_script)).absolutePath();
    QVERIFY(QDir().mkpath(photo_folder));
    // What a finished export writes, and the old scripts it replaces. The photo script is named
    // in the tournament script without its folder: the scripts are the same in either folder.
    QVERIFY(run({"cup.tor", "out.trn", photo_script}).exit_code == 0);
    const auto new_pair =
        std::pair(read_bytes(path(QStringLiteral("out.trn"))), read_bytes(path(photo_script)));
    const auto old_pair =
        std::pair(QByteArray("old tournament script"), QByteArray("old photo script"));
    write_bytes(path(QStringLiteral("out.trn")), old_pair.first);
    write_bytes(path(photo_script), old_pair.second);
    // The later exports' photo script is there already, so that what they put in place adds
    // no name.
    write_bytes(path(later_photo_script), old_pair.second);
    const QStringList names = names_in(m_dir->path());
    const QStringList photo_names = names_in(photo_folder);
    const auto killed_export = [this](const QString& syscall, int count, const QString& photo) {
        return run_killed(syscall, count,
                          {QStringLiteral("cup.tor"), QStringLiteral("out.trn"), photo});
    };
    const auto pair_on_disk = [&] {
        return std::pair(read_bytes(path(QStringLiteral("out.trn"))),
                         read_bytes(path(photo_script)));
    };

    const Run killed = killed_export(call, when, photo_script);
    QVERIFY(killed.exit_code != -2);
    if (!finishing_call.isEmpty())
        QVERIFY(killed_export(finishing_call, finishing_when, later_photo_script).exit_code != -2);
    // The next export first finishes what was interrupted; it is killed as it syncs its own
    // new scripts, so that what it found is seen.
    QVERIFY(killed_export(QStringLiteral("fdatasync"), 1, later_photo_script).exit_code != -2);
    const auto found = pair_on_disk();
    QVERIFY2(found == old_pair || found == new_pair, "old and new scripts mixed");
    // Once a rename has begun, the note was on disk, and the pair was completed.
    if (call == u"rename")
        QVERIFY2(found == new_pair, "an interrupted pair was not completed");
    if ((call == u"fdatasync" || call == u"linkat") && when <= 2)
        QVERIFY2(found == old_pair && killed.exit_code == -1,
                 "the kill did not come before the renames");
    // No note is left, nor a temporary file that one named. (What a kill before the note left
    // in the photo script's folder is removed by the next export that writes there.)
    QCOMPARE(names_in(m_dir->path()), names);

    // The next export puts everything right and leaves no temporary file or note behind.
    const Run next = run({"cup.tor", "out.trn", photo_script});
    QVERIFY2(next.exit_code == 0, qPrintable(next.err));
    QVERIFY(pair_on_disk() == new_pair);
    QCOMPARE(names_in(m_dir->path()), names);
    QCOMPARE(names_in(photo_folder), photo_names);
}

void TestVrkExportHostile::interrupted_pair_finished_from_its_other_folder_data()
{
    QTest::addColumn<QString>("call"); // where the export to two folders is killed
    QTest::addColumn<int>("when");
    QTest::addColumn<QString>("later_tournament_script");
    QTest::addColumn<QString>("later_photo_script");
    // Between its two renames (the photo script is new already), and before them, with both
    // new scripts whole in their temporary files (as the first folder is synced).
    const std::pair<const char*, int> kills[] = {{"rename", 2}, {"fsync", 3}};
    // The later export writes into the photo script's folder only: its photo script there, or
    // its tournament script.
    const std::pair<const char*, const char*> later[] = {
        {"elsewhere/other.trn", "photos/out.pic"}, {"photos/other.trn", "elsewhere/other.pic"}};
    for (const auto& [call, when] : kills) {
        for (const auto& [tournament, photo] : later)
            QTest::addRow("%s %d, then %s and %s", call, when, tournament, photo)
                << QString::fromLatin1(call) << when << QString::fromLatin1(tournament)
                << QString::fromLatin1(photo);
    }
}

// An export to two folders killed on its way leaves the pair to the next export to either
// folder, also one whose other script goes elsewhere: that export first completes the pair.
void TestVrkExportHostile::interrupted_pair_finished_from_its_other_folder()
{
    QFETCH(QString, call);
    QFETCH(int, when);
    QFETCH(QString, later_tournament_script);
    QFETCH(QString, later_photo_script);
    if (!strace_can_trace())
        QSKIP("strace cannot trace here");
    make_project(300);
    for (const char* folder : {"photos", "elsewhere"})
        QVERIFY(QDir(m_dir->path()).mkpath(QString::fromLatin1(folder)));
    const QStringList arguments{"cup.tor", "out.trn", "photos/out.pic"};
    QVERIFY(run(arguments).exit_code == 0);
    const auto pair_on_disk = [this] {
        return std::pair(read_bytes(path(QStringLiteral("out.trn"))),
                         read_bytes(path(QStringLiteral("photos/out.pic"))));
    };
    const auto new_pair = pair_on_disk();
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(QStringLiteral("photos/out.pic")), "old photo script");
    const QStringList names = names_in(m_dir->path());
    const QStringList photo_names = names_in(path(QStringLiteral("photos")));

    QCOMPARE(run_killed(call, when, arguments).exit_code, -1);
    QVERIFY(pair_on_disk() != new_pair);
    // The later export is killed as it syncs its own first script, before it replaces
    // anything: what is on disk then is what it found and finished.
    const Run later = run_killed(QStringLiteral("fdatasync"), 1,
                                 {"cup.tor", later_tournament_script, later_photo_script});
    QCOMPARE(later.exit_code, -1);
    QVERIFY2(pair_on_disk() == new_pair, "the interrupted pair was not completed");
    // No note is left in either folder, nor a temporary file of the pair.
    QCOMPARE(names_in(m_dir->path()), names);
    const QStringList later_names = names_in(path(QStringLiteral("photos")));
    for (const QString& name : photo_names)
        QVERIFY2(later_names.contains(name), qPrintable(name));
    QVERIFY2(later_names.filter(QStringLiteral(".vrk-pair-")).isEmpty(),
             qPrintable(later_names.join(u' ')));
    QVERIFY2(later_names.filter(QStringLiteral(".out.pic.vrk-save-")).isEmpty(),
             qPrintable(later_names.join(u' ')));
}

void TestVrkExportHostile::interrupted_pair_with_a_damaged_file_data()
{
    QTest::addColumn<QString>("script"); // whose temporary file is damaged
    QTest::addColumn<QString>("damage");
    for (const char* script : {"trn", "pic"}) {
        for (const char* damage : {"removed", "cut short", "changed"})
            QTest::addRow("%s %s", script, damage)
                << QString::fromLatin1(script) << QString::fromLatin1(damage);
    }
}

void TestVrkExportHostile::interrupted_pair_with_a_damaged_file()
{
    QFETCH(QString, script);
    QFETCH(QString, damage);
    if (!strace_can_trace())
        QSKIP("strace cannot trace here");
    make_project(30);
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(QStringLiteral("out.pic")), "old photo script");
    const QStringList names = names_in(m_dir->path());
    // Killed as it syncs the note: the note and both temporary files are there, whole.
    const Run killed = run_killed(QStringLiteral("fsync"), 1, {"cup.tor", "out.trn", "out.pic"});
    QCOMPARE(killed.exit_code, -1);
    const QStringList left = names_in(m_dir->path());
    QCOMPARE(left.size(), names.size() + 3);
    const QStringList damaged = left.filter(QStringLiteral(".out.%1.vrk-save-").arg(script));
    QCOMPARE(damaged.size(), 1);
    const QString file = path(damaged.constFirst());
    QByteArray bytes = read_bytes(file);
    if (damage == u"removed") {
        QVERIFY(QFile::remove(file));
    } else {
        if (damage == u"cut short")
            bytes.chop(1);
        else
            bytes[bytes.size() / 2] = bytes.at(bytes.size() / 2) == 'x' ? 'y' : 'x';
        write_bytes(file, bytes);
    }
    // The next export finds the note, leaves the old pair and removes what was left; killed as
    // it syncs its own scripts, to see that.
    const Run next = run_killed(QStringLiteral("fdatasync"), 1, {"cup.tor", "out.trn", "out.pic"});
    QCOMPARE(next.exit_code, -1);
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("old tournament script"));
    QCOMPARE(read_bytes(path(QStringLiteral("out.pic"))), QByteArray("old photo script"));
    QCOMPARE(names_in(m_dir->path()), names);
}

void TestVrkExportHostile::interrupted_pair_in_a_folder_no_longer_written()
{
    if (!strace_can_trace())
        QSKIP("strace cannot trace here");
    make_project(30);
    const QString photos = path(QStringLiteral("photos"));
    QVERIFY(QDir().mkpath(photos));
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(QStringLiteral("photos/out.pic")), "old photo script");
    // Killed as it syncs the note: both temporary files are whole, nothing is renamed yet.
    const Run killed =
        run_killed(QStringLiteral("fsync"), 1, {"cup.tor", "out.trn", "photos/out.pic"});
    QCOMPARE(killed.exit_code, -1);
    const QStringList left = names_in(m_dir->path());
    {
        const UnwritableFolder locked(photos);
        if (!locked.made())
            QSKIP(qPrintable(locked.reason()));
        // The pair cannot be finished while its photo script cannot be put in place: the export
        // beside it is refused, and the interrupted one stays to be finished.
        const Run refused = run({"cup.tor", "out.trn", "out.pic"});
        QCOMPARE(refused.exit_code, 1);
        QVERIFY2(refused.err.contains(QStringLiteral("Cannot write \"%1\": ")
                                          .arg(path(QStringLiteral("photos/out.pic")))) &&
                     refused.err.contains(QStringLiteral("was interrupted earlier, and is to "
                                                         "be finished first.")),
                 qPrintable(refused.err));
        QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("old tournament script"));
        QCOMPARE(read_bytes(path(QStringLiteral("photos/out.pic"))),
                 QByteArray("old photo script"));
        QCOMPARE(names_in(m_dir->path()), left);
    }
    // Once it may be written again, the interrupted pair is completed first.
    const Run next = run({"cup.tor", "out.trn", "out.pic"});
    QVERIFY2(next.exit_code == 0, qPrintable(next.err));
    QCOMPARE(read_bytes(path(QStringLiteral("photos/out.pic"))),
             read_bytes(path(QStringLiteral("out.pic"))));
    QCOMPARE(names_in(photos), QStringList{QStringLiteral("out.pic")});
}

void TestVrkExportHostile::folder_that_may_not_be_written()
{
    make_project(3);
    const QString folder = path(QStringLiteral("locked"));
    QVERIFY(QDir().mkpath(folder));
    write_bytes(folder + QStringLiteral("/out.trn"), "old tournament script");
    write_bytes(folder + QStringLiteral("/out.pic"), "old photo script");
    const UnwritableFolder locked(folder);
    if (!locked.made())
        QSKIP(qPrintable(locked.reason()));
    // The scripts could be written in place, but not both in one instant: refused.
    const Run result = run({"cup.tor", "locked/out.trn", "locked/out.pic"});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Cannot write \"locked/out.pic\": no new file can "
                                                "be made in its folder")),
             qPrintable(result.err));
    QCOMPARE(read_bytes(folder + QStringLiteral("/out.trn")), QByteArray("old tournament script"));
    QCOMPARE(read_bytes(folder + QStringLiteral("/out.pic")), QByteArray("old photo script"));
    QCOMPARE(names_in(folder), (QStringList{"out.pic", "out.trn"}));
}

void TestVrkExportHostile::ended_while_waiting_for_another_export_data()
{
    QTest::addColumn<int>("signal");
    QTest::addColumn<QString>("photo_script");
    QTest::addColumn<QString>("held_folder"); // locked as another export would
    QTest::newRow("SIGTERM") << int(SIGTERM) << QStringLiteral("out.pic") << QString();
    QTest::newRow("SIGINT") << int(SIGINT) << QStringLiteral("out.pic") << QString();
    QTest::newRow("SIGHUP") << int(SIGHUP) << QStringLiteral("out.pic") << QString();
    QTest::newRow("SIGTERM, the photo script's folder held")
        << int(SIGTERM) << QStringLiteral("photos/out.pic") << QStringLiteral("photos");
}

// A signal that ends vrk-export while it waits for the folder lock of another export ends it
// at once, not when the other lets go, with every file as it was.
void TestVrkExportHostile::ended_while_waiting_for_another_export()
{
    QFETCH(int, signal);
    QFETCH(QString, photo_script);
    QFETCH(QString, held_folder);
    make_project(3);
    QVERIFY(QDir(m_dir->path()).mkpath(QStringLiteral("photos")));
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(photo_script), "old photo script");
    const QStringList names = names_in(m_dir->path());
    const QStringList photo_names = names_in(path(QStringLiteral("photos")));
    const HeldFolderLock held(path(held_folder));
    QVERIFY(held.held());

    QProcess exporting;
    exporting.setWorkingDirectory(m_dir->path());
    exporting.start(test_program(QStringLiteral("vrk-export")),
                    {QStringLiteral("cup.tor"), QStringLiteral("out.trn"), photo_script});
    QVERIFY(exporting.waitForStarted(10000));
    // It waits once it has the held folder open to lock it.
    QVERIFY2(QTest::qWaitFor(
                 [&] { return process_has_open(exporting.processId(), path(held_folder)); }, 20000),
             "vrk-export did not come to the lock");
    QVERIFY(!exporting.waitForFinished(300));
    QElapsedTimer ending;
    ending.start();
    QCOMPARE(::kill(pid_t(exporting.processId()), signal), 0);
    const Run ended = finish_run(exporting, 30000);
    const qint64 took = ending.elapsed();
    QVERIFY2(took < 2000, qPrintable(QStringLiteral("vrk-export took %1 ms to end").arg(took)));
    // Ended by the signal, as a shell expects, after saying why nothing was written.
    QCOMPARE(exporting.exitStatus(), QProcess::CrashExit);
    QCOMPARE(exporting.exitCode(), signal);
    QVERIFY2(ended.err.contains(export_abandoned().error()), qPrintable(ended.err));
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("old tournament script"));
    QCOMPARE(read_bytes(path(photo_script)), QByteArray("old photo script"));
    QCOMPARE(names_in(m_dir->path()), names);
    QCOMPARE(names_in(path(QStringLiteral("photos"))), photo_names);
}

void TestVrkExportHostile::full_disk()
{
    if (!can_run(QStringLiteral("unshare"), {QStringLiteral("-rm"), QStringLiteral("true")}))
        QSKIP("unshare -rm is not allowed here");
    make_project(300); // about 200 KiB of scripts
    const QString small = path(QStringLiteral("small"));
    QDir().mkpath(small);
    // A 64 KiB file system of our own, in a mount namespace of our own; what it holds is told
    // before it goes away with the namespace.
    const QString script = QStringLiteral("mount -t tmpfs -o size=64k vrk-full \"$1\" || exit 99\n"
                                          "printf 'old tournament script' > \"$1/out.trn\"\n"
                                          "printf 'old photo script' > \"$1/out.pic\"\n"
                                          "\"$2\" cup.tor \"$1/out.trn\" \"$1/out.pic\"\n"
                                          "echo \"exit=$?\"\n"
                                          "echo \"trn=$(cat \"$1/out.trn\")\"\n"
                                          "echo \"pic=$(cat \"$1/out.pic\")\"\n"
                                          "echo \"files=$(ls -A \"$1\" | tr '\\n' ' ')\"\n");
    const Run result =
        run_program(QStringLiteral("unshare"),
                    {QStringLiteral("-rm"), QStringLiteral("sh"), QStringLiteral("-c"), script,
                     QStringLiteral("sh"), small, test_program(QStringLiteral("vrk-export"))});
    if (result.exit_code == 99)
        QSKIP("cannot mount a tmpfs here");
    QVERIFY2(result.err.contains(u"No space left on device"), qPrintable(result.err));
    QVERIFY2(result.out.contains(u"exit=1\n"), qPrintable(result.out));
    QVERIFY2(result.out.contains(u"trn=old tournament script\n"), qPrintable(result.out));
    QVERIFY2(result.out.contains(u"pic=old photo script\n"), qPrintable(result.out));
    QVERIFY2(result.out.contains(u"files=out.pic out.trn \n"), qPrintable(result.out));
}

void TestVrkExportHostile::file_size_limit()
{
    if (!can_run(QStringLiteral("prlimit"),
                 {QStringLiteral("--fsize=65536"), QStringLiteral("true")}))
        QSKIP("prlimit is not available");
    make_project(300);
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    write_bytes(path(QStringLiteral("out.pic")), "old photo script");
    const QStringList before = names_in(m_dir->path());
    const Run result = run_program(
        QStringLiteral("prlimit"),
        {QStringLiteral("--fsize=65536"), test_program(QStringLiteral("vrk-export")),
         QStringLiteral("cup.tor"), QStringLiteral("out.trn"), QStringLiteral("out.pic")});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(QStringLiteral("Cannot write \"out.trn\": File too large.")),
             qPrintable(result.err));
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))), QByteArray("old tournament script"));
    QCOMPARE(read_bytes(path(QStringLiteral("out.pic"))), QByteArray("old photo script"));
    QCOMPARE(names_in(m_dir->path()), before);
}

void TestVrkExportHostile::memory_limit_data()
{
    QTest::addColumn<int>("entries");
    QTest::addColumn<int>("quote_bytes");
    QTest::addColumn<int>("most_megabytes");
    // Forty entries naming one pilot whose quote is an item of almost 1 MiB: memory runs out
    // in the reading and the writing.
    QTest::newRow("large pilot") << 40 << 1024 * 1024 - 16 << 100;
    // Many entries of one ordinary pilot: as many helper threads as there are cores, which do
    // not all fit, nor their memory. (Close to the limit every allocation is slow: few runs.)
    QTest::newRow("large tournament") << 10000 << 0 << 80;
}

void TestVrkExportHostile::memory_limit()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("a sanitized program needs more address space than any limit tried here");
#endif
    QFETCH(int, entries);
    QFETCH(int, quote_bytes);
    QFETCH(int, most_megabytes);
    if (!can_run(QStringLiteral("prlimit"),
                 {QStringLiteral("--as=1000000000"), QStringLiteral("true")}))
        QSKIP("prlimit is not available");
    QByteArray pilot = pilot_bytes(ace_pilot());
    if (quote_bytes > 0)
        pilot = with_line(pilot, 2, QByteArray(quote_bytes, 'q'));
    write_bytes(path(QStringLiteral("pilot.plr")), pilot);
    TournamentProject project;
    project.pilot_paths = QStringList(entries, QStringLiteral("pilot.plr"));
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    // What a finished export writes, however few threads memory left it.
    QCOMPARE(run({QStringLiteral("cup.tor"), QStringLiteral("out.trn"), QStringLiteral("out.pic")})
                 .exit_code,
             0);
    const QByteArray tournament_script = read_bytes(path(QStringLiteral("out.trn")));
    const QByteArray photo_script = read_bytes(path(QStringLiteral("out.pic")));
    QFile::remove(path(QStringLiteral("out.pic")));
    write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
    const QStringList before = names_in(m_dir->path());
    // Somewhere in this range memory runs out, in the program's own thread or in a helper
    // thread, a thread cannot be started, or the program cannot even be loaded; it must never
    // abort or hang.
    int refused = 0;
    int written = 0;
    for (int megabytes = 50; megabytes <= most_megabytes; megabytes += 5) {
        // Each limit meets the scripts of the last export that was let finish.
        write_bytes(path(QStringLiteral("out.trn")), "old tournament script");
        QFile::remove(path(QStringLiteral("out.pic")));
        const Run result =
            run_program(QStringLiteral("prlimit"),
                        {QStringLiteral("--as=%1").arg(qint64(megabytes) * 1024 * 1024),
                         test_program(QStringLiteral("vrk-export")), QStringLiteral("cup.tor"),
                         QStringLiteral("out.trn"), QStringLiteral("out.pic")});
        if (result.exit_code == 127) // the loader could not map the libraries
            continue;
        const QByteArray message = QStringLiteral("%1 MB: exit %2, %3")
                                       .arg(megabytes)
                                       .arg(result.exit_code)
                                       .arg(result.err.left(300))
                                       .toLocal8Bit();
        QVERIFY2(result.exit_code == 0 || result.exit_code == 1, message.constData());
        if (result.exit_code == 0) {
            ++written;
            QVERIFY2(read_bytes(path(QStringLiteral("out.trn"))) == tournament_script,
                     message.constData());
            QVERIFY2(read_bytes(path(QStringLiteral("out.pic"))) == photo_script,
                     message.constData());
        }
        if (result.exit_code == 1) {
            ++refused;
            QVERIFY2(result.err.endsWith(u"vrk-export: there is not enough memory.\n"),
                     message.constData());
            QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))),
                     QByteArray("old tournament script"));
            QCOMPARE(names_in(m_dir->path()), before);
        }
    }
    if (refused == 0)
        qWarning("no memory limit in the range made the export fail");
    if (written == 0)
        qWarning("no memory limit in the range let the export finish");
}

QTEST_GUILESS_MAIN(TestVrkExportHostile)
#include "test_vrk_export_hostile.moc"
