// vrk-export --compile against hostile folder names and broken tools, run through the real
// DOSBox with the suite's DOS stand-in, and against signals that end it while DOSBox runs.
#include "files/tournament_project_file.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <csignal>
#include <unistd.h>

using namespace vrk;
using namespace vrk::testing;

namespace {

using Run = ProgramRun;

} // namespace

// Qt Test calls initTestCase() once, then init() before each data row, so rows share the built
// tool bytes but not a folder. Most tests prepare() a folder with a project and two tools, run
// vrk-export there as a child process with its own PATH, TMPDIR and VRK_DOSBOX, and judge it by
// exit code, output, files and the run folders left in TMPDIR.
class TestVrkExportTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void init();
    void folder_names_data();
    void folder_names();
    void tool_that_did_not_run_is_no_success_data();
    void tool_that_did_not_run_is_no_success();
    void output_without_final_line_break_data();
    void output_without_final_line_break();
    void tool_folder_is_only_read();
    void signals_end_the_tools_data();
    void signals_end_the_tools();
    void live_run_folder_is_kept();
    void wrapper_tools_end_with_their_group_data();
    void wrapper_tools_end_with_their_group();

private:
    // Needs the m_dir that init() makes, so it can't be called from initTestCase().
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // vrk-export's own temporary folder, so that its run folders can be counted.
    QString temporary() const { return path(QStringLiteral("tmp")); }
    // Hidden entries and plain files count too, so anything a run leaves behind shows up. QDir
    // sorts by name, which lets two snapshots be compared as lists.
    QStringList run_folders() const
    {
        return QDir(temporary()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);
    }
    // Starts from the real environment and then replaces values. The settings go in last, so a
    // test can override any of the three defaults.
    QProcessEnvironment environment(const QStringList& settings) const
    {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        // init() makes no folder called "empty", so a program can't be picked up from the tester's
        // own PATH.
        environment.insert(QStringLiteral("PATH"), path(QStringLiteral("empty")));
        environment.insert(QStringLiteral("TMPDIR"), temporary());
        environment.insert(QStringLiteral("VRK_DOSBOX"), m_dosbox);
        // Split at the first '=' only: "VRK_DOSBOX=/bin/true" gives the name VRK_DOSBOX and the
        // value /bin/true, and a further '=' stays in the value.
        for (const QString& setting : settings)
            environment.insert(setting.section(u'=', 0, 0), setting.section(u'=', 1));
        return environment;
    }
    // Returns without waiting for the program, so a test can send it a signal or start a second
    // run beside it. The file names are relative and resolve against the working directory.
    void start(QProcess& process, const QString& folder, const QStringList& settings = {}) const
    {
        process.setWorkingDirectory(folder);
        process.setProcessEnvironment(environment(settings));
        process.start(test_program(QStringLiteral("vrk-export")),
                      {QStringLiteral("--compile"), QStringLiteral("cup.tor"),
                       QStringLiteral("cup.trn"), QStringLiteral("cup.pic")});
    }
    // vrk-export --compile cup.tor cup.trn cup.pic in `folder`; more than 60 s fails.
    Run compile_in(const QString& folder, const QStringList& settings = {}) const
    {
        QProcess process;
        start(process, folder, settings);
        return finish_run(process, 60000);
    }
    // An empty project in `folder`, and the two DOS tools: `enemies` (a built one if empty)
    // and a photos.exe that ends with 0.
    void prepare(const QString& folder, const QByteArray& enemies = {})
    {
        QVERIFY(QDir().mkpath(folder));
        QVERIFY(write_tournament_project(folder + QStringLiteral("/cup.tor"), {}).ok());
        write_bytes(folder + QStringLiteral("/ENEMIES.EXE"),
                    enemies.isEmpty() ? m_dos_tool : enemies);
        write_bytes(folder + QStringLiteral("/PHOTOS.EXE"), m_dos_tool);
    }

    // Replaced for each row. Destroying the old QTemporaryDir deletes its whole tree.
    std::unique_ptr<QTemporaryDir> m_dir;
    // Looked up once under the tester's real PATH and handed on in VRK_DOSBOX, since the PATH
    // given to vrk-export would not find it.
    QString m_dosbox;
    QByteArray m_dos_tool; // writes "tail=..." and "folder=..." and E.LOG, ends with 0
    // Never ends by itself, which keeps vrk-export busy until a test sends it a signal.
    QByteArray m_endless_dos_tool;
    QByteArray m_unended_dos_tool; // its last line has no line break
};

void TestVrkExportTools::initTestCase()
{
    // QSKIP in initTestCase() skips every test of the class, the ones with native tools included.
    if (const std::optional<QString> missing = dos_tools_missing())
        QSKIP(qPrintable(*missing));
    // The optional is dereferenced without a check of its own, so this has to stay below the skip.
    m_dosbox = *installed_program(QStringLiteral("dosbox"));
    // A folder of its own, because m_dir does not exist yet. It goes away when this function
    // returns; what stays is the bytes read into the members.
    QTemporaryDir tools;
    const QString tool = tools.filePath(QStringLiteral("TOOL.EXE"));
    QVERIFY(make_dos_tool(tool, 0, QStringLiteral("E.LOG")).ok());
    m_dos_tool = read_bytes(tool);
    // Each build overwrites the same TOOL.EXE, so its bytes must be read before the next build.
    QVERIFY(make_dos_tool(tool, 0, QStringLiteral("E.LOG"), {QStringLiteral("FOREVER")}).ok());
    m_endless_dos_tool = read_bytes(tool);
    QVERIFY(
        make_dos_tool(tool, 0, QStringLiteral("E.LOG"), {QStringLiteral("NO_FINAL_BREAK")}).ok());
    m_unended_dos_tool = read_bytes(tool);
}

void TestVrkExportTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // vrk-export gets this folder as TMPDIR, and run_folders() lists it.
    QDir(m_dir->path()).mkpath(QStringLiteral("tmp"));
}

void TestVrkExportTools::folder_names_data()
{
    // The fixture's path holds slashes, so a name with %1 becomes several nested folders. If its
    // lines were run as commands, F: would be the fixture and PWNED.TXT would appear at its top.
    QTest::addColumn<QString>("name");    // of the scripts' and tools' folder; %1: the fixture
    QTest::addColumn<QString>("refused"); // the character named in the refusal, or empty

    // DOSBox's autoexec lines were split at these, and the rest run as commands.
    QTest::newRow("CR LF") << "A\r\nmount f %1\r\necho PWNED> F:\\PWNED.TXT\r\nrem "
                           << "a carriage return (U+000D)";
    QTest::newRow("lone LF") << "A\nmount f %1\necho PWNED> F:\\PWNED.TXT\nrem "
                             << "a line feed (U+000A)";
    QTest::newRow("tab") << "a\tb"
                         << "a tab (U+0009)";
    // These all work: DOSBox never sees them.
    QTest::newRow("percent") << "100% sure"
                             << "";
    QTest::newRow("variable") << "%PATH%"
                              << "";
    QTest::newRow("semicolon") << "a;b"
                               << "";
    QTest::newRow("ampersand") << "a&b"
                               << "";
    QTest::newRow("double quotes") << "say \"cheese\" > F:\\PWNED.TXT"
                                   << "";
    QTest::newRow("single quote") << "it's"
                                  << "";
    QTest::newRow("blanks") << "my cup"
                            << "";
    QTest::newRow("accents") << QString::fromUtf8("Pokal für Åsa") << "";
    // Four parts of 199 characters, three slashes between them and "/end" make 796 + 3 + 4 = 803
    // characters. Each part stays below the usual limit of 255 bytes for one name, so only the
    // whole path is long.
    const QString long_part(199, u'x');
    QTest::newRow("800 characters")
        << QStringList(4, long_part).join(u'/') + QStringLiteral("/end") << "";
}

void TestVrkExportTools::folder_names()
{
    QFETCH(QString, name);
    QFETCH(QString, refused);
    // Replaces just the text "%1"; the other percent signs, as in "100% sure" and "%PATH%", reach
    // the file system as they are.
    const QString folder = path(QString(name).replace(QStringLiteral("%1"), m_dir->path()));
    prepare(folder);
    const Run result = compile_in(folder);
    if (refused.isEmpty()) {
        QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err));
        // The tool prints the command tail DOS gave it, with the blank that follows the program's
        // name. It sees short upper-case names without a folder, whatever the real folder is
        // called.
        QVERIFY2(result.out.contains(u"enemies.exe: tail= CUP.TRN CUP.TRN\n"),
                 qPrintable(result.out));
        QVERIFY2(result.out.contains(u"enemies.exe finished with exit code 0 after "),
                 qPrintable(result.out));
        QVERIFY(QFile::exists(folder + QStringLiteral("/E.LOG")));
    } else {
        QCOMPARE(result.exit_code, 1);
        // Told before anything started, naming the folder and the character.
        QString shown = folder;
        // The message must show control characters escaped, or the name would break it into
        // several lines. A tab appears as \x09, not as \t.
        shown.replace(u'\r', QStringLiteral("\\r"))
            .replace(u'\n', QStringLiteral("\\n"))
            .replace(u'\t', QStringLiteral("\\x09"));
        // The two-argument arg() fills both places in one pass, so a percent sign in the folder's
        // name can't be taken for a place marker. The CR LF row expects the carriage return, the
        // first bad character in the name.
        QVERIFY2(result.err.contains(
                     QStringLiteral("DOSBox will not be given the scripts' folder \"%1\": its "
                                    "name holds %2. Rename the folder.")
                         .arg(shown, refused)),
                 qPrintable(result.err));
        QVERIFY2(!result.out.contains(u"finished with exit code"), qPrintable(result.out));
        QVERIFY(!QFile::exists(folder + QStringLiteral("/E.LOG")));
        // The scripts are still written.
        QVERIFY(!read_bytes(folder + QStringLiteral("/cup.trn")).isEmpty());
        QVERIFY(!read_bytes(folder + QStringLiteral("/cup.pic")).isEmpty());
    }
    // Nothing ran but the tools: no file where the names would have put one, no run left.
    QDirIterator all(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (all.hasNext()) {
        all.next();
        QVERIFY2(all.fileName() != u"PWNED.TXT", qPrintable(all.filePath()));
    }
    QCOMPARE(run_folders(), QStringList());
}

void TestVrkExportTools::tool_that_did_not_run_is_no_success_data()
{
    QTest::addColumn<QString>("kind");
    // %1 stands for the tools' folder, except in the last row, where it is the run time in
    // seconds.
    QTest::addColumn<QString>("told");
    QTest::newRow("too big for DOS's memory")
        << "big"
        << "DOS could not load the tool \"%1/ENEMIES.EXE\": not enough memory.";
    QTest::newRow("only MZ") << "MZ"
                             << "\"%1/ENEMIES.EXE\" is not a program: it starts with \"MZ\" but "
                                "is too short (2 bytes)";
    QTest::newRow("header of 0x30 bytes")
        << "0x30"
        << "\"%1/ENEMIES.EXE\" is not a program: its \"MZ\" header does not fit";
    QTest::newRow("cut at 0x50 bytes")
        << "0x50"
        << "\"%1/ENEMIES.EXE\" is not a program: its \"MZ\" header does not fit";
    // /bin/true stands in for DOSBox here. Its exit code 0 must not be taken for the tool's.
    QTest::newRow("DOSBox that runs nothing")
        << "no DOSBox"
        << "enemies.exe ended after %1 s without an exit code: DOSBox did not run "
           "the tool to its end";
}

void TestVrkExportTools::tool_that_did_not_run_is_no_success()
{
    QFETCH(QString, kind);
    QFETCH(QString, told);
    QByteArray enemies = m_dos_tool;
    QStringList settings;
    if (kind == u"big") {
        // The most memory the program wants beyond its image: more than DOS has.
        enemies[0x0A] = '\xFF';
        // Together the two bytes are the header's little-endian word at 0x0A, which in the MZ
        // format is the least extra memory, in 16-byte paragraphs. 0xFFFF asks for 65535 * 16 =
        // 1048560 bytes, so DOS refuses to load the program and its code never starts.
        enemies[0x0B] = '\xFF';
    } else if (kind == u"MZ") {
        enemies = "MZ";
    } else if (kind == u"0x30") {
        enemies = enemies.left(0x30);
    } else if (kind == u"0x50") {
        enemies = enemies.left(0x50);
    } else {
        // It ends at once with 0, as DOSBox always does.
        settings.append(QStringLiteral("VRK_DOSBOX=/bin/true"));
    }
    const QString folder = path(QStringLiteral("cup"));
    prepare(folder, enemies);
    const Run result = compile_in(folder, settings);
    QCOMPARE(result.exit_code, 1);
    const QString all = result.out + result.err;
    QVERIFY2(!all.contains(u"enemies.exe finished with exit code"), qPrintable(all));
    const QString expected = told.arg(folder);
    // The time differs from run to run, so it is matched as a number. This row searches both
    // streams, while the others require their message on stderr.
    if (kind == u"no DOSBox") {
        QVERIFY2(all.contains(QRegularExpression(told.arg(QStringLiteral("[0-9.]+")))),
                 qPrintable(all));
    } else {
        QVERIFY2(result.err.contains(u"enemies.exe did not run. "), qPrintable(result.err));
        QVERIFY2(result.err.contains(expected), qPrintable(result.err));
    }
    QCOMPARE(run_folders(), QStringList());
}

void TestVrkExportTools::output_without_final_line_break_data()
{
    QTest::addColumn<bool>("dos");
    QTest::addColumn<QString>("last_line");
    QTest::newRow("native tool") << false << "enemies.exe: Done.\n";
    // The DOS tool sees its folder as the root of drive C:, so its unended last line is
    // "folder=C:\". The expected line break has to come from vrk-export.
    QTest::newRow("DOS tool") << true << "enemies.exe: folder=C:\\\n";
}

void TestVrkExportTools::output_without_final_line_break()
{
    QFETCH(bool, dos);
    QFETCH(QString, last_line);
    const QString folder = path(QStringLiteral("cup"));
    prepare(folder, m_unended_dos_tool);
    // Swaps the DOS program for a shell script under the same name. It needs the execute
    // permission to be started natively; photos.exe remains a DOS tool.
    if (!dos) {
        const QString enemies = folder + QStringLiteral("/ENEMIES.EXE");
        write_bytes(enemies, "#!/bin/sh\nprintf 'tail\\nDone.'\n");
        QVERIFY(QFile::setPermissions(enemies, QFile::ReadOwner | QFile::ExeOwner));
    }
    const Run result = compile_in(folder);
    QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err));
    // Once, whole, when the tool has ended.
    QCOMPARE(result.out.count(last_line), 1);
    // A bound on all the output, so that an unended line reported again and again while the tool
    // runs would fail the test.
    QVERIFY2(result.out.count(u'\n') < 20, qPrintable(result.out));
}

void TestVrkExportTools::tool_folder_is_only_read()
{
    // The tools in a folder of their own, found in PATH; enemies.exe tries to write beside
    // itself, photos.exe beside the scripts.
    const QString tools = path(QStringLiteral("dos tools"));
    QVERIFY(QDir().mkpath(tools));
    // The tools' folder is drive D: and the scripts' folder drive C:. The tool still ends with 0
    // when its write to D: fails, so the run as a whole must succeed.
    QVERIFY(
        make_dos_tool(tools + QStringLiteral("/ENEMIES.EXE"), 0, QStringLiteral("D:\\E.LOG")).ok());
    QVERIFY(
        make_dos_tool(tools + QStringLiteral("/PHOTOS.EXE"), 0, QStringLiteral("C:\\P.LOG")).ok());
    const QString scripts = path(QStringLiteral("scripts"));
    QVERIFY(QDir().mkpath(scripts));
    QVERIFY(write_tournament_project(scripts + QStringLiteral("/cup.tor"), {}).ok());
    // Replaces the PATH that environment() set, so the tools can be found there and not beside the
    // scripts.
    const Run result = compile_in(scripts, {QStringLiteral("PATH=") + tools});
    QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err));
    // The exact list matters: an E.LOG beside the tools would make it three entries.
    QCOMPARE(QDir(tools).entryList(QDir::Files), (QStringList{"ENEMIES.EXE", "PHOTOS.EXE"}));
    QVERIFY(QFile::exists(scripts + QStringLiteral("/P.LOG")));
}

void TestVrkExportTools::signals_end_the_tools_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    // Can't be caught, so vrk-export gets no chance to clean up. The end of the test treats this
    // row apart.
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestVrkExportTools::signals_end_the_tools()
{
    QFETCH(int, signal);
    const QString folder = path(QStringLiteral("cup"));
    prepare(folder, m_endless_dos_tool);
    write_bytes(folder + QStringLiteral("/PHOTOS.EXE"), m_endless_dos_tool);
    QProcess export_run;
    start(export_run, folder);
    QVERIFY(export_run.waitForStarted());
    // Both DOSBoxes run, each in its run folder.
    QList<qint64> dosboxes;
    // Both tools run at the same time, hence two processes and two folders. The list is filled
    // anew at each poll, and the last one holds the process ids checked below.
    QVERIFY(QTest::qWaitFor(
        [&] {
            dosboxes = processes_with(temporary() + QStringLiteral("/vrk-dos-"));
            return dosboxes.size() == 2 && run_folders().size() == 2;
        },
        30000));
    // The wait above proves that the processes and folders exist, not that the tools inside have
    // started.
    QTest::qWait(500);
    QCOMPARE(::kill(pid_t(export_run.processId()), signal), 0);
    // Neither tool ends by itself, so only the signal can bring this about.
    QVERIFY(export_run.waitForFinished(30000));
    // Ended by that signal, as a shell expects.
    QCOMPARE(export_run.exitStatus(), QProcess::CrashExit);
    // The DOSBoxes are not children of this test and can't be waited for, so their ids are polled.
    // This holds for SIGKILL too, where vrk-export can't end them itself.
    for (qint64 dosbox : dosboxes)
        QVERIFY2(QTest::qWaitFor([dosbox] { return process_gone(dosbox); }, 20000),
                 qPrintable(QStringLiteral("DOSBox %1 is still running").arg(dosbox)));
    if (signal != SIGKILL) {
        QCOMPARE(run_folders(), QStringList());
        return;
    }
    // A killed run could not remove its folders; the next run does.
    QCOMPARE(run_folders().size(), 2);
    const QString next = path(QStringLiteral("next"));
    prepare(next);
    // Shares TMPDIR with the killed run, which is how it comes across the two leftover folders. It
    // must remove those as well as its own.
    const Run result = compile_in(next);
    QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err));
    QCOMPARE(run_folders(), QStringList());
    // What the links led to is untouched.
    QVERIFY(QFile::exists(folder + QStringLiteral("/ENEMIES.EXE")));
    QVERIFY(QFile::exists(folder + QStringLiteral("/cup.trn")));
}

// The counterpart of the SIGKILL case: a later run clears folders whose owner is dead, but must
// leave those whose owner still runs.
void TestVrkExportTools::live_run_folder_is_kept()
{
    const QString folder = path(QStringLiteral("cup"));
    prepare(folder, m_endless_dos_tool);
    write_bytes(folder + QStringLiteral("/PHOTOS.EXE"), m_endless_dos_tool);
    QProcess live;
    start(live, folder);
    QVERIFY(QTest::qWaitFor([this] { return run_folders().size() == 2; }, 30000));
    const QStringList folders = run_folders();
    // Another run, in the same temporary folder, ends and leaves the live one's alone.
    const QString other = path(QStringLiteral("other"));
    prepare(other);
    const Run result = compile_in(other);
    QVERIFY2(result.exit_code == 0, qPrintable(result.out + result.err));
    // Same names as before: nothing of the live run was removed and nothing of the other run was
    // left.
    QCOMPARE(run_folders(), folders);
    QVERIFY(live.state() == QProcess::Running);
    // The live run still has what it needs.
    for (const QString& run : folders)
        QVERIFY(QFileInfo(temporary() + u'/' + run + QStringLiteral("/E/RUN.BAT")).isFile());
    QCOMPARE(::kill(pid_t(live.processId()), SIGTERM), 0);
    QVERIFY(live.waitForFinished(30000));
    QCOMPARE(run_folders(), QStringList());
}

void TestVrkExportTools::wrapper_tools_end_with_their_group_data()
{
    QTest::addColumn<int>("signal"); // to vrk-export; 0: its --timeout ends the tools
    QTest::newRow("--timeout") << 0;
    QTest::newRow("SIGINT") << int(SIGINT);
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
    QTest::newRow("SIGKILL") << int(SIGKILL);
}

void TestVrkExportTools::wrapper_tools_end_with_their_group()
{
    QFETCH(int, signal);
    const QString folder = path(QStringLiteral("cup"));
    QVERIFY(QDir().mkpath(folder));
    QVERIFY(write_tournament_project(folder + QStringLiteral("/cup.tor"), {}).ok());
    // Unique to this run, so that no other test's processes count.
    const QString marker =
        QStringLiteral("%1%2").arg(QCoreApplication::applicationPid()).arg(signal + 10);
    write_wrapper_tool(folder + QStringLiteral("/ENEMIES.EXE"), marker);
    write_wrapper_tool(folder + QStringLiteral("/PHOTOS.EXE"), marker);
    QProcess export_run;
    // Set up by hand instead of through start(), which has no place for --timeout.
    export_run.setWorkingDirectory(folder);
    export_run.setProcessEnvironment(environment({}));
    QStringList arguments{QStringLiteral("--compile")};
    if (signal == 0)
        arguments << QStringLiteral("--timeout") << QStringLiteral("1");
    arguments << QStringLiteral("cup.tor") << QStringLiteral("cup.trn")
              << QStringLiteral("cup.pic");
    export_run.start(test_program(QStringLiteral("vrk-export")), arguments);
    QVERIFY(export_run.waitForStarted());
    // Both children of both tools run.
    QVERIFY(QTest::qWaitFor([&] { return processes_with(marker).size() == 4; }, 30000));
    // Collected while the children live, since getpgid() can't be asked about them once they are
    // gone.
    QSet<qint64> groups;
    for (qint64 child : processes_with(marker)) {
        const qint64 group = ::getpgid(pid_t(child));
        // getpgid() returns -1 on failure. A group shared with vrk-export would mean that ending
        // the tool's group also hits vrk-export itself.
        QVERIFY(group > 0 && group != ::getpgid(pid_t(export_run.processId())));
        groups.insert(group);
    }
    // One group per tool, so the two children of a tool share theirs.
    QCOMPARE(groups.size(), 2);
    if (signal != 0)
        QCOMPARE(::kill(pid_t(export_run.processId()), signal), 0);
    QVERIFY(export_run.waitForFinished(30000));
    // Checks the groups and the marker separately, so a child that had moved to another group
    // would still be noticed.
    const auto all_gone = [&] {
        for (qint64 group : groups) {
            if (!processes_in_group(group).isEmpty())
                return false;
        }
        const QList<qint64> left = processes_with(marker);
        return std::all_of(left.begin(), left.end(), process_gone);
    };
    // Within the second of grace, and some to spare.
    QVERIFY2(QTest::qWaitFor(all_gone, 5000), qPrintable(marker));
    if (signal == 0) {
        const QString err = QString::fromLocal8Bit(export_run.readAllStandardError());
        QVERIFY2(err.contains(u"enemies.exe was ended at its time limit of 1 s\n"),
                 qPrintable(err));
    }
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestVrkExportTools)
#include "test_vrk_export_tools.moc"
