// vrk-export, run as a user runs it from a shell.
#include "files/tournament_project_file.h"
#include "process/file_release.h"
#include "support/export_fixtures.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <span>
#include <utility>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

using namespace vrk;
using namespace vrk::testing;

namespace {

using Run = ProgramRun;

} // namespace

// Starts the built vrk-export as a child process and judges it from outside: by its exit code, its
// two output streams and the files it leaves. The exit codes tested are 0 for success, 1 for work
// that failed and 2 for arguments that make no sense. init() gives a test its own folder,
// make_worked_example() fills it with a project and its pilots, and run() starts the program
// there, so a test calls them in that order. One test calls release_in_process_of_its_own()
// directly, since what it checks cannot be seen from the program's output.
class TestVrkExport : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    // QTest finds the slots by name: it calls a slot ending in _data first to fill a table, then
    // runs the slot of the same name without that ending once for each row. Renaming one of the
    // two means renaming the other.
    void wrong_usage_data();
    void wrong_usage();
    void help_data();
    void help();
    void writes_the_scripts();
    void names_are_used_exactly();
    void relative_entries_count_from_the_project_folder();
    void problems_leave_every_file_as_it_was_data();
    void problems_leave_every_file_as_it_was();
    void version();
    void a_process_of_its_own_lets_go_of_files_data();
    void a_process_of_its_own_lets_go_of_files();
    void compile_starts_the_tools_data();
    void compile_starts_the_tools();
    void compile_tells_a_failing_tool();
    void compile_without_a_tool();
    void compile_with_a_time_limit();
    void compile_runs_dos_tools_through_dosbox_data();
    void compile_runs_dos_tools_through_dosbox();
    void compile_without_dosbox();

private:
    // Runs vrk-export in the fixture folder, with no compiler tools in PATH.
    Run run(const QStringList& arguments, const QStringList& settings = {},
            const QString& folder = {})
    {
        QProcess process;
        // Relative names in the arguments count from this folder. An empty `folder` stands for the
        // fixture folder.
        process.setWorkingDirectory(folder.isEmpty() ? m_dir->path() : folder);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // The folder "empty" comes from init() and holds nothing, so a tool or DOSBox installed on
        // the machine running the tests is not found through PATH.
        environment.insert(QStringLiteral("PATH"), m_dir->filePath(QStringLiteral("empty")));
        // Applied after the line above, so a setting "PATH=..." replaces the empty folder. A
        // setting is split at its first "=" alone: "PATH=/a=b" sets PATH to "/a=b".
        for (const QString& setting : settings)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        process.setProcessEnvironment(environment);
        process.start(test_program(QStringLiteral("vrk-export")), arguments);
        return finish_run(process, 60000);
    }
    // An empty name gives the fixture folder itself, which the rows of compile_starts_the_tools()
    // with an empty folder rely on. An absolute name is not accepted by QTemporaryDir.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The worked example, saved with pilot paths relative to the fixture folder.
    void make_worked_example()
    {
        QDir(m_dir->path()).mkpath(QStringLiteral("pilots"));
        write_bytes(path(QStringLiteral("pilots/zero.plr")), pilot_bytes(PilotRecord{}));
        write_bytes(path(QStringLiteral("pilots/ace.plr")), pilot_bytes(ace_pilot()));
        TournamentProject project;
        // The first pilot is listed twice on purpose:
        // relative_entries_count_from_the_project_folder() expects the check to remark on it. The
        // golden scripts are compared byte for byte with what this list gives, so a change here
        // needs new golden files.
        project.pilot_paths = {QStringLiteral("pilots/zero.plr"), QStringLiteral("pilots/zero.plr"),
                               QStringLiteral("pilots/ace.plr")};
        QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    }

    // Owns the folder on disk: replacing or destroying the object deletes the folder with all that
    // a test left in it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// QTest calls this before each test function and before each row of its data, so no run sees the
// files of an earlier one.
void TestVrkExport::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QDir(m_dir->path()).mkpath(QStringLiteral("empty"));
}

// The files named here are never made. Exit code 2 instead of 1 therefore also shows that the
// arguments are judged before the project is opened.
void TestVrkExport::wrong_usage_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::newRow("nothing") << QStringList{};
    QTest::newRow("two names") << QStringList{"cup.tor", "a.trn"};
    QTest::newRow("four names") << QStringList{"cup.tor", "a.trn", "a.pic", "b"};
    QTest::newRow("compile alone") << QStringList{"--compile"};
    QTest::newRow("unknown option") << QStringList{"--fast", "cup.tor", "a.trn", "a.pic"};
    // The value 5 is a fine limit in itself; what is refused is a limit with no tools to apply it
    // to.
    QTest::newRow("time limit without compiling")
        << QStringList{"--timeout", "5", "cup.tor", "a.trn", "a.pic"};
    // Zero is an error, not a way to ask for no limit.
    QTest::newRow("time limit of 0")
        << QStringList{"--compile", "--timeout", "0", "cup.tor", "a.trn", "a.pic"};
    QTest::newRow("time limit of no number")
        << QStringList{"--compile", "--timeout", "soon", "cup.tor", "a.trn", "a.pic"};
    // 1e9 seconds are about 11,574 days.
    QTest::newRow("time limit beyond 24 days")
        << QStringList{"--compile", "--timeout", "1e9", "cup.tor", "a.trn", "a.pic"};
    // The option comes last, so there is no argument left to be its value.
    QTest::newRow("time limit without seconds") << QStringList{"--compile", "--timeout"};
}

// The usage text must be on standard error, while help() expects it on standard output. The line
// feed that begins the second and third forms pins them to the start of a line; other text may
// come before the first form.
void TestVrkExport::wrong_usage()
{
    QFETCH(QStringList, arguments);
    const Run result = run(arguments);
    QCOMPARE(result.exit_code, 2);
    // The three forms, one a line.
    for (const char16_t* form :
         {u"Usage: vrk-export [--relink] PROJECT.tor TOURNAMENT_SCRIPT PHOTO_SCRIPT\n",
          u"\n  or:  vrk-export [--relink] --compile [--timeout SECONDS] PROJECT.tor "
          u"TOURNAMENT_SCRIPT PHOTO_SCRIPT\n",
          u"\n  or:  vrk-export --check [--relink] PROJECT.tor\n"})
        QVERIFY2(result.err.contains(form), qPrintable(result.err));
    // QDir::Files leaves out folders, so the folder "empty" from init() does not count and the
    // list is empty unless the program wrote a file.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), QStringList{});
}

void TestVrkExport::help_data()
{
    QTest::addColumn<QString>("option");
    QTest::newRow("--help") << "--help";
    QTest::newRow("-h") << "-h";
}

// The space after "VRK_DOSBOX " matters: without it, the text would also be found in
// VRK_DOSBOX_WINDOW, and a help text that lost the first variable would still pass.
void TestVrkExport::help()
{
    QFETCH(QString, option);
    const Run result = run({option});
    QCOMPARE(result.exit_code, 0);
    // Complete enough for a manual page: usage, options, exit status, environment.
    for (const char* part : {"Usage: vrk-export", "--compile", "--timeout SECONDS", "--version",
                             "Exit status:", "Environment:", "VRK_DOSBOX ", "VRK_WINE",
                             "VRK_DOSBOX_WINDOW", "apt install dosbox"})
        QVERIFY2(result.out.contains(QString::fromLatin1(part)), part);
}

void TestVrkExport::version()
{
    const Run result = run({QStringLiteral("--version")});
    QCOMPARE(result.exit_code, 0);
    // The numbers are compiled into this test, so it must be built with the same version macros as
    // the program. The whole output is compared: version 1.2.3 must give "vrk-export 1.2.3" and a
    // line feed, nothing more.
    QCOMPARE(result.out, QStringLiteral("vrk-export %1.%2.%3\n")
                             .arg(VRK_VERSION_MAJOR)
                             .arg(VRK_VERSION_MINOR)
                             .arg(VRK_VERSION_PATCH));
}

void TestVrkExport::a_process_of_its_own_lets_go_of_files_data()
{
    QTest::addColumn<QString>("given");
    // The return value expected of release_in_process_of_its_own(): whether the other process got
    // the descriptor.
    QTest::addColumn<bool>("held");
    QTest::newRow("an open file") << QStringLiteral("pipe") << true;
    QTest::newRow("a descriptor that is not open") << QStringLiteral("closed") << false;
    QTest::newRow("a standard stream") << QStringLiteral("stderr") << false;
}

// What vrk-export hands over the scripts it replaced with: the process must get the descriptors
// (or say it did not), and end.
void TestVrkExport::a_process_of_its_own_lets_go_of_files()
{
    QFETCH(QString, given);
    QFETCH(bool, held);
    int ends[2] = {-1, -1};
    // ends[0] is for reading, ends[1] for writing. With O_CLOEXEC no program started by exec
    // inherits an end; a write end left open elsewhere would keep the reader from seeing the end
    // of the pipe.
    QCOMPARE(::pipe2(ends, O_CLOEXEC), 0);
    // A failing QCOMPARE returns from the function at once, so the ends are closed by a guard. It
    // skips -1, which marks an end already closed below; closing that number again could hit a
    // descriptor opened since.
    const auto closing = qScopeGuard([&ends] {
        for (const int end : ends) {
            if (end >= 0)
                ::close(end);
        }
    });
    int descriptor = ends[1];
    if (given == u"closed") {
        // Duplicating and closing gives a number that was valid and is now free. ends[1] itself
        // stays open, as the pipe is still needed below.
        descriptor = ::fcntl(ends[1], F_DUPFD_CLOEXEC, 0);
        ::close(descriptor); // a number that was open a moment ago
    } else if (given == u"stderr") {
        descriptor = 2;
    }
    // The function sees a span of one descriptor. This process still has its own write end here,
    // so the pipe cannot end before the close that follows.
    QCOMPARE(release_in_process_of_its_own(std::span<const int>(&descriptor, 1)), held);
    // Once this process lets go of its end too, the reader sees the end of the pipe: the process
    // ended, or never held it.
    ::close(std::exchange(ends[1], -1));
    pollfd readable{ends[0], POLLIN, 0};
    // With no writer left, poll() reports the hang-up as ready even though only POLLIN was asked
    // for, and returns 1. If the other process still held the write end, poll() would return 0
    // after 10 seconds and the test would fail here instead of blocking in read().
    QCOMPARE(::poll(&readable, 1, 10000), 1);
    char byte = 0;
    // 0 is the end of the pipe; a byte written by someone would give 1.
    QCOMPARE(::read(ends[0], &byte, 1), ssize_t(0));
}

void TestVrkExport::writes_the_scripts()
{
    make_worked_example();
    // out.trn is there already and example.pic is not, so one run covers both replacing a script
    // and creating one.
    write_bytes(path(QStringLiteral("out.trn")), "an older export");
    // The tournament script carries the photo script's name, so the name example.pic must stay as
    // it is for the comparison with the golden file to hold.
    const Run result = run({"cup.tor", "out.trn", "example.pic"});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QCOMPARE(result.err, QString());
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))),
             read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    QCOMPARE(read_bytes(path(QStringLiteral("example.pic"))),
             read_bytes(golden_path(QStringLiteral("worked_example.pic"))));
}

// Wherever vrk-export runs, the project's relative entries name the files beside it.
void TestVrkExport::relative_entries_count_from_the_project_folder()
{
    make_worked_example();
    // The working folder gets a pilots folder of its own, without pilots. An entry
    // "pilots/zero.plr" looked up from there would fail, while the one beside cup.tor is found.
    QDir(m_dir->path()).mkpath(QStringLiteral("elsewhere/pilots"));
    // The scripts, unlike the pilot entries, count from the working folder: "out.trn" becomes
    // elsewhere/out.trn.
    const Run result = run({"../cup.tor", "out.trn", "example.pic"}, {}, path("elsewhere"));
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QCOMPARE(read_bytes(path(QStringLiteral("elsewhere/out.trn"))),
             read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    // The check finds the files too: only the note on the file listed twice remains.
    const Run checked = run({"--check", "../cup.tor"}, {}, path("elsewhere"));
    QVERIFY2(!checked.out.contains(u"does not exist") && !checked.out.contains(u"not found") &&
                 checked.out.contains(u"listed"),
             qPrintable(checked.out));
}

void TestVrkExport::names_are_used_exactly()
{
    make_worked_example();
    QDir(m_dir->path()).mkpath(QStringLiteral("photos"));
    // Neither name has an extension, and one has a space: the program must add nothing and split
    // nothing.
    const Run result = run({"cup.tor", "tournament", "photos/my photos"});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    QVERIFY(QFile::exists(path(QStringLiteral("tournament"))));
    QVERIFY(!QFile::exists(path(QStringLiteral("tournament.trn"))));
    const QByteArray script = read_bytes(path(QStringLiteral("tournament")));
    // The photo script is named without its folder.
    QVERIFY(script.contains("\r\nENEMY PICS=my photos\r\n"));
    QVERIFY(QFile::exists(path(QStringLiteral("photos/my photos"))));
}

void TestVrkExport::problems_leave_every_file_as_it_was_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("told"); // parts of the message

    QTest::newRow("no project file")
        << QStringList{"none.tor", "old.trn", "new.pic"} << QStringList{"none.tor", "Cannot open"};
    QTest::newRow("broken project file") << QStringList{"broken.tor", "old.trn", "new.pic"}
                                         << QStringList{"broken.tor", "line 18 (the pilot count)"};
    // The first pilot of lost.tor exists, so the failure comes after one good pilot, and old.trn
    // must still be untouched.
    QTest::newRow("missing pilot")
        << QStringList{"lost.tor", "old.trn", "new.pic"}
        << QStringList{"Pilot 2 of 2 in the list", "pilots/gone.plr", "No script was written"};
    QTest::newRow("script over the project file")
        << QStringList{"cup.tor", "cup.tor", "new.pic"} << QStringList{"project file itself"};
    QTest::newRow("one file for both scripts")
        << QStringList{"cup.tor", "old.trn", "old.trn"} << QStringList{"must be two files"};
}

void TestVrkExport::problems_leave_every_file_as_it_was()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, told);

    // Comes first because lost.tor below names pilots/ace.plr, which this call writes.
    make_worked_example();
    write_bytes(path(QStringLiteral("broken.tor")),
                crlf_lines({"", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "", "",
                            "many", "x"}));
    TournamentProject lost;
    lost.pilot_paths = {QStringLiteral("pilots/ace.plr"), QStringLiteral("pilots/gone.plr")};
    QVERIFY(write_tournament_project(path(QStringLiteral("lost.tor")), lost).ok());
    write_bytes(path(QStringLiteral("old.trn")), "the last export");
    const QByteArray project = read_bytes(path(QStringLiteral("cup.tor")));

    const Run result = run(arguments);
    QCOMPARE(result.exit_code, 1);
    for (const QString& part : told)
        QVERIFY2(result.err.contains(part), qPrintable(result.err));
    // These three checks run for all rows, though a row may name only some of the files. For the
    // row that gives cup.tor as a script, the comparison with the project's earlier bytes is the
    // one that counts.
    QCOMPARE(read_bytes(path(QStringLiteral("old.trn"))), QByteArray("the last export"));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.tor"))), project);
    QVERIFY(!QFile::exists(path(QStringLiteral("new.pic"))));
}

void TestVrkExport::compile_starts_the_tools_data()
{
    QTest::addColumn<QString>("tournament_folder"); // under the test's folder; "" for itself
    QTest::addColumn<QString>("photo_folder");
    QTest::newRow("one folder") << ""
                                << "";
    QTest::newRow("two folders") << ""
                                 << "photo folder";
    // The program runs in the fixture folder, so here a tool started in the working folder instead
    // of its script's folder would be noticed.
    QTest::newRow("two folders, neither the current one") << "t1"
                                                          << "t2";
}

void TestVrkExport::compile_starts_the_tools()
{
    QFETCH(QString, tournament_folder);
    QFETCH(QString, photo_folder);
    make_worked_example();
    const QString tournament_dir = QDir::cleanPath(path(tournament_folder));
    const QString photo_dir = QDir::cleanPath(path(photo_folder));
    QDir().mkpath(tournament_dir);
    QDir().mkpath(photo_dir);
    const bool apart = tournament_folder != photo_folder;
    // The space in the name shows whether it reaches the tool as one argument.
    const QString tournament_script = QDir(tournament_dir).filePath(QStringLiteral("my cup.trn"));
    const QString photo_script = QDir(photo_dir).filePath(QStringLiteral("cup.pic"));
    // Each tool lives beside its own script, one in DOS-era capitals.
    const QString enemies = tournament_dir + QStringLiteral("/ENEMIES.EXE");
    const QString photos = photo_dir + QStringLiteral("/photos.exe");
    for (const QString& tool : {enemies, photos})
        install_stand_in(tool);
    // A stale script of each name in the other folder, which no tool may be given.
    if (apart) {
        // If a tool were given the wrong folder's script, the hash it saw would not match the
        // script just written.
        write_bytes(QDir(photo_dir).filePath(QStringLiteral("my cup.trn")), "stale tournament");
        write_bytes(QDir(tournament_dir).filePath(QStringLiteral("cup.pic")), "stale photos");
    }

    // The names as a user would type them, relative to the fixture folder: "t1/my cup.trn" in the
    // last row. The tool must nevertheless be given "my cup.trn" alone, as it works inside t1.
    const QString tournament_name = QDir(tournament_folder).filePath(QStringLiteral("my cup.trn"));
    const QString photo_name = QDir(photo_folder).filePath(QStringLiteral("cup.pic"));
    const Run result = run({"--compile", "cup.tor", tournament_name, photo_name});
    QVERIFY2(result.exit_code == 0, qPrintable(result.err));
    // The tournament script names the photo script by its name alone: told when apart.
    QCOMPARE(result.err.contains(u"the tournament script names the photo script by its name "
                                 u"alone (\"ENEMY PICS=cup.pic\")"),
             apart);
    // Both have ended when vrk-export does.
    QVERIFY(QFile::exists(enemies + QStringLiteral(".log")));
    QVERIFY(QFile::exists(photos + QStringLiteral(".log")));
    // What each tool said, line by line with its name, then how it ended.
    QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
    // Both tools report on the same stream, so the lines are picked by tool name and the test does
    // not depend on which tool spoke first. The name shown is in small letters although the file
    // is ENEMIES.EXE.
    const QStringList enemies_said = lines.filter(QRegularExpression(QStringLiteral("^enemies")));
    QCOMPARE(enemies_said.mid(0, 4),
             (QStringList{"enemies.exe: cwd=" + tournament_dir, "enemies.exe: arg=my cup.trn",
                          "enemies.exe: arg=my cup.trn", "enemies.exe: done"}));
    // value(4) gives an empty string when there is no fifth line, so a missing line fails the
    // check instead of reading past the list.
    QVERIFY2(enemies_said.value(4).startsWith(u"enemies.exe finished with exit code 0 after "),
             qPrintable(result.out));
    QVERIFY2(lines.filter(QStringLiteral("photos.exe finished with exit code 0 after ")).size() ==
                 1,
             qPrintable(result.out));
    // Each worked in its own script's folder on the script just written.
    QCOMPARE(QString::fromLocal8Bit(read_bytes(enemies + QStringLiteral(".log"))),
             QStringLiteral("cwd=%1\narg=my cup.trn\narg=my cup.trn\n").arg(tournament_dir));
    QCOMPARE(QString::fromLocal8Bit(read_bytes(photos + QStringLiteral(".log"))),
             QStringLiteral("cwd=%1\narg=cup.pic\narg=cup.pic\n").arg(photo_dir));
    QCOMPARE(vrk::testing::hash_seen_by(enemies),
             vrk::testing::stand_in_hash_of(tournament_script));
    QCOMPARE(vrk::testing::hash_seen_by(photos), vrk::testing::stand_in_hash_of(photo_script));
    // Equal hashes prove that the tool saw what is on disk; this proves that what is on disk is an
    // exported script.
    QVERIFY(read_bytes(tournament_script).startsWith("TOURNAMENT PIC="));
}

void TestVrkExport::compile_tells_a_failing_tool()
{
    make_worked_example();
    install_stand_in(path(QStringLiteral("enemies.exe")));
    install_stand_in(path(QStringLiteral("photos.exe")));
    // The tool's code 4 must appear in the message, while vrk-export itself returns 1.
    make_stand_in_exit(path(QStringLiteral("photos.exe")), 4);
    const Run result = run({"--compile", "cup.tor", "cup.trn", "cup.pic"});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.out.contains(u"enemies.exe finished with exit code 0 after "),
             qPrintable(result.out));
    // The failure goes where a script that reads only errors sees it, and only there.
    QVERIFY2(result.err.contains(u"photos.exe finished with exit code 4 after "),
             qPrintable(result.err));
    QVERIFY2(!result.out.contains(u"photos.exe finished"), qPrintable(result.out));
    QVERIFY2(!result.err.contains(u"enemies.exe finished"), qPrintable(result.err));
}

void TestVrkExport::compile_with_a_time_limit()
{
    make_worked_example();
    install_stand_in(path(QStringLiteral("enemies.exe")));
    install_stand_in(path(QStringLiteral("photos.exe")));
    // Far longer than the limit of 1.5 s, so the tool cannot finish by itself first. photos.exe
    // has no such delay and must still finish normally under the same limit.
    make_stand_in_sleep(path(QStringLiteral("enemies.exe")), 60);
    const Run result = run({"--compile", "--timeout", "1.5", "cup.tor", "cup.trn", "cup.pic"});
    QCOMPARE(result.exit_code, 1);
    // A tool ended for its time is a failure, told on standard error.
    QVERIFY2(result.err.contains(u"enemies.exe was ended at its time limit of 1.5 s\n"),
             qPrintable(result.err));
    QVERIFY2(result.out.contains(u"photos.exe finished with exit code 0 after "),
             qPrintable(result.out));
    // No log means that the tool was stopped before it got as far as writing one.
    QVERIFY(!QFile::exists(path(QStringLiteral("enemies.exe.log"))));
}

void TestVrkExport::compile_runs_dos_tools_through_dosbox_data()
{
    QTest::addColumn<int>("photos_code");
    // What the made photos.exe returns; the next column is what vrk-export must return for it, so
    // 5 becomes 1.
    QTest::addColumn<int>("exit_code");
    QTest::newRow("both return 0") << 0 << 0;
    QTest::newRow("photos.exe returns 5") << 5 << 1;
}

void TestVrkExport::compile_runs_dos_tools_through_dosbox()
{
    QFETCH(int, photos_code);
    QFETCH(int, exit_code);
    if (const std::optional<QString> missing = dos_tools_missing())
        QSKIP(qPrintable(*missing));
    make_worked_example();
    // The tools are kept apart from the scripts, in a folder with a space in its name, so they
    // have to be found through PATH.
    const QString tools = path(QStringLiteral("dos tools"));
    QDir().mkpath(tools);
    QVERIFY(make_dos_tool(tools + QStringLiteral("/ENEMIES.EXE"), 0, QStringLiteral("E.LOG")).ok());
    QVERIFY(
        make_dos_tool(tools + QStringLiteral("/photos.exe"), photos_code, QStringLiteral("P.LOG"))
            .ok());
    // PATH now leads to the tools instead of the empty folder, but not to DOSBox, which is
    // therefore named by VRK_DOSBOX.
    const Run result =
        run({"--compile", "cup.tor", "cup.trn", "faces"},
            {QStringLiteral("PATH=") + tools,
             QStringLiteral("VRK_DOSBOX=") + *installed_program(QStringLiteral("dosbox"))});
    QVERIFY2(result.exit_code == exit_code, qPrintable(result.out + result.err));
    // Inside DOSBox the script's folder is drive C: and the name arrives in capitals: cup.trn is
    // seen as CUP.TRN. The photo script "faces" has no extension, and none may be added to it.
    QVERIFY2(result.out.contains(u"enemies.exe: tail= CUP.TRN CUP.TRN\nenemies.exe: folder=C:\\\n"),
             qPrintable(result.out));
    QVERIFY2(result.out.contains(u"photos.exe: tail= FACES FACES\n"), qPrintable(result.out));
    QVERIFY2(result.out.contains(u"enemies.exe finished with exit code 0 after "),
             qPrintable(result.out));
    const QString photos_end =
        QStringLiteral("photos.exe finished with exit code %1 after ").arg(photos_code);
    // An end with code 0 is told on standard output, any other on standard error.
    QVERIFY2((photos_code == 0 ? result.out : result.err).contains(photos_end),
             qPrintable(result.out + result.err));
    // The log is beside the scripts, not in the tools' folder: the tool worked where its script
    // is.
    QVERIFY(QFile::exists(path(QStringLiteral("E.LOG"))));
}

void TestVrkExport::compile_without_dosbox()
{
    make_worked_example();
    write_bytes(path(QStringLiteral("enemies.exe")), small_dos_program());
    install_stand_in(path(QStringLiteral("photos.exe")));
    // Nothing exists at this path, so the setting itself is at fault, and the message must name
    // the variable.
    const QString missing = path(QStringLiteral("no such/dosbox"));
    const Run result = run({"--compile", "cup.tor", "cup.trn", "cup.pic"},
                           {QStringLiteral("VRK_DOSBOX=") + missing});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(path(QStringLiteral("enemies.exe")) +
                                 QStringLiteral("\" is a DOS program")),
             qPrintable(result.err));
    QVERIFY2(result.err.contains(u"named by VRK_DOSBOX"), qPrintable(result.err));
    QVERIFY2(result.err.contains(u"apt install dosbox"), qPrintable(result.err));
    // One tool that cannot be started does not keep the other from running.
    QVERIFY2(result.out.contains(u"photos.exe finished with exit code 0"), qPrintable(result.out));
}

void TestVrkExport::compile_without_a_tool()
{
    make_worked_example();
    const Run result = run({"--compile", "cup.tor", "out.trn", "out.pic"});
    QCOMPARE(result.exit_code, 1);
    QVERIFY2(result.err.contains(u"enemies.exe was not found"), qPrintable(result.err));
    QVERIFY2(result.err.contains(u"photos.exe was not found"), qPrintable(result.err));
    // The message must say where the tools were looked for.
    QVERIFY(result.err.contains(m_dir->path()));
    // The scripts are still written.
    QCOMPARE(read_bytes(path(QStringLiteral("out.trn"))).isEmpty(), false);
    QCOMPARE(read_bytes(path(QStringLiteral("out.pic"))).isEmpty(), false);
}

// Supplies main() with a QCoreApplication, so no display is needed. The .moc file has to be
// included here because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestVrkExport)
#include "test_vrk_export.moc"
