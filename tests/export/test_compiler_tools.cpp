// Finding enemies.exe and photos.exe on this system, telling DOS, Windows and native programs
// apart, and running them the way the compiler expects: each script's bare file name twice,
// in the photo script's folder, with their output and exit status coming back.
#include "export/compiler_tools.h"
#include "export/tool_run.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <optional>
#include <vector>

using namespace vrk;
using vrk::testing::install_stand_in;
using vrk::testing::write_bytes;

Q_DECLARE_METATYPE(std::optional<vrk::ProgramKind>)
Q_DECLARE_METATYPE(std::optional<QByteArray>)

namespace {

// What the stand-in wrote: its working folder first, then its arguments.
QStringList logged(const QString& tool_path)
{
    QStringList lines =
        QString::fromLocal8Bit(vrk::testing::read_bytes(tool_path + QStringLiteral(".log")))
            .split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

// An MZ header of 0x40 bytes whose relocation table starts at `relocations` and whose newer
// header would be at `new_header`, followed by `rest`.
QByteArray mz_file(quint16 relocations, quint32 new_header, const QByteArray& rest)
{
    QByteArray bytes(0x40, '\0');
    bytes[0] = 'M';
    bytes[1] = 'Z';
    bytes[0x18] = char(relocations & 0xFF);
    bytes[0x19] = char(relocations >> 8);
    for (int i = 0; i < 4; ++i)
        bytes[0x3C + i] = char(new_header >> (8 * i));
    return bytes + rest;
}

QByteArray pe_header(quint16 machine)
{
    return QByteArray("PE\0\0", 4) + char(machine & 0xFF) + char(machine >> 8) +
           QByteArray(18, '\0');
}

// A Windows program for the search: a 32-bit PE file.
const QByteArray windows_program = mz_file(0x40, 0x40, pe_header(0x14C));
// A DOS program for the search: an MZ header and nothing more.
const QByteArray dos_program = QByteArray("MZ\x90\0", 4);

// Runs every tool to its end; `said` gets the lines each one said.
void run_all(QList<CompilerTool> tools, std::vector<std::unique_ptr<ToolRun>>& runs,
             std::vector<QStringList>& said)
{
    said.assign(tools.size(), {});
    for (CompilerTool& tool : tools)
        runs.push_back(std::make_unique<ToolRun>(std::move(tool), start_process));
    for (std::size_t i = 0; i < runs.size(); ++i) {
        QObject::connect(runs[i].get(), &ToolRun::output_line,
                         [&said, i](const QString& line) { said[i].append(line); });
        runs[i]->start();
    }
    for (const auto& run : runs) {
        QTRY_VERIFY_WITH_TIMEOUT(run->is_done(), 60000);
    }
}

} // namespace

class TestCompilerTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void program_kind_data();
    void program_kind();
    void dos_names_data();
    void dos_names();
    void search_data();
    void search();
    void names_with_blanks_are_one_argument();
    void missing_tool_is_told_and_the_other_still_found();
    void dos_tool_needs_dos_names_data();
    void dos_tool_needs_dos_names();
    void emulators_from_the_environment();
    void tools_run_in_the_photo_folder();
    void windows_program_runs_through_wine_data();
    void windows_program_runs_through_wine();
    void dos_program_runs_through_dosbox();
    void dosbox_without_an_exit_code_is_a_failure();
    void folder_dosbox_cannot_mount_is_told();
    void stop_ends_a_tool();

private:
    QString folder(const QString& name) const { return m_dir->filePath(name); }
    ToolSearch search_in_fixture() const
    {
        ToolSearch search;
        search.working_directory = folder(QStringLiteral("work"));
        search.editor_directory = folder(QStringLiteral("editor"));
        search.path_variable =
            folder(QStringLiteral("path1")) + u':' + folder(QStringLiteral("path2"));
        return search;
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCompilerTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"work", "editor", "path1", "path2"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(name));
}

void TestCompilerTools::program_kind_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<bool>("executable");
    QTest::addColumn<std::optional<ProgramKind>>("kind");

    const std::optional<ProgramKind> dos = ProgramKind{ToolKind::Dos, false};
    const std::optional<ProgramKind> windows = ProgramKind{ToolKind::Windows, false};
    QTest::newRow("pure DOS, short") << dos_program << false << dos;
    QTest::newRow("pure DOS, old relocation offset")
        << mz_file(0x1C, 0x40, pe_header(0x14C)) << false << dos;
    QTest::newRow("pure DOS, run bit") << mz_file(0x1E, 0, QByteArray(100, 'x')) << true << dos;
    QTest::newRow("PE 32-bit") << mz_file(0x40, 0x40, pe_header(0x14C)) << false << windows;
    QTest::newRow("PE 64-bit") << mz_file(0x40, 0x80, QByteArray(0x40, '\0') + pe_header(0x8664))
                               << true << std::optional(ProgramKind{ToolKind::Windows, true});
    QTest::newRow("PE signature cut short")
        << mz_file(0x40, 0x40, QByteArray("PE\0\0", 4)) << false << windows;
    QTest::newRow("NE") << mz_file(0x40, 0x40, QByteArray("NE\x05\x0a", 4)) << false << windows;
    QTest::newRow("LE") << mz_file(0x40, 0x40, QByteArray("LE\0\0", 4)) << false << dos;
    QTest::newRow("header cut short") << QByteArray("MZ\x90\0\3\0\0\0\4\0", 10) << false << dos;
    QTest::newRow("only MZ") << QByteArray("MZ") << false << dos;
    QTest::newRow("new header past the end")
        << mz_file(0x40, 0x1000, pe_header(0x14C)) << false << dos;
    QTest::newRow("new header at the very end") << mz_file(0x40, 0x40, {}) << false << dos;
    QTest::newRow("no MZ, run bit")
        << QByteArray("#!/bin/sh\necho hi\n") << true << std::optional(ProgramKind{});
    QTest::newRow("ELF, run bit") << QByteArray("\x7f"
                                                "ELF\2\1\1",
                                                7)
                                  << true << std::optional(ProgramKind{});
    QTest::newRow("no MZ, no run bit")
        << QByteArray("echo hi\n") << false << std::optional<ProgramKind>();
    QTest::newRow("empty, no run bit") << QByteArray() << false << std::optional<ProgramKind>();
    QTest::newRow("mz in small letters")
        << QByteArray("mz\x90\0", 4) << false << std::optional<ProgramKind>();
}

void TestCompilerTools::program_kind()
{
    QFETCH(QByteArray, bytes);
    QFETCH(bool, executable);
    QFETCH(std::optional<ProgramKind>, kind);
    QBuffer file(&bytes);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const std::optional<ProgramKind> found = vrk::program_kind(file, executable);
    QCOMPARE(found.has_value(), kind.has_value());
    if (kind) {
        QCOMPARE(int(found->kind), int(kind->kind));
        QCOMPARE(found->is_64_bit, kind->is_64_bit);
    }
}

void TestCompilerTools::dos_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("problem"); // empty: a DOS name
    QTest::addColumn<QString>("suggestion");

    QTest::newRow("CUP.TRN") << "CUP.TRN"
                             << ""
                             << "CUP.TRN";
    QTest::newRow("small letters") << "cup.pic"
                                   << ""
                                   << "CUP.PIC";
    QTest::newRow("no extension") << "FACES"
                                  << ""
                                  << "FACES";
    QTest::newRow("8 and 3") << "TOURNAME.TRN"
                             << ""
                             << "TOURNAME.TRN";
    QTest::newRow("marks") << "A!#$%&'(.)-@"
                           << ""
                           << "A!#$%&'(.)-@";
    QTest::newRow("more marks") << "^_{}~.1"
                                << ""
                                << "^_{}~.1";
    QTest::newRow("blank") << "My Cup.trn"
                           << "contains a blank"
                           << "MYCUP.TRN";
    QTest::newRow("long") << "tournament.trn"
                          << "more than 8 characters before the dot"
                          << "TOURNAME.TRN";
    QTest::newRow("long without extension") << "tournament"
                                            << "more than 8 characters"
                                            << "TOURNAME";
    QTest::newRow("two dots") << "a.b.c"
                              << "more than one dot"
                              << "AB.C";
    QTest::newRow("long extension") << "CUP.TRNX"
                                    << "more than 3 characters after the dot"
                                    << "CUP.TRN";
    QTest::newRow("other letter") << QString::fromUtf8("Pokal-ö.trn")
                                  << QString::fromUtf8("contains \"ö\"") << "POKAL-.TRN";
    QTest::newRow("plus") << "a+b.trn"
                          << "contains \"+\""
                          << "AB.TRN";
    QTest::newRow("nothing before the dot") << ".trn"
                                            << "nothing before its dot"
                                            << "CUP.TRN";
    QTest::newRow("final dot") << "CUP."
                               << "ends with a dot"
                               << "CUP";
}

void TestCompilerTools::dos_names()
{
    QFETCH(QString, name);
    QFETCH(QString, problem);
    QFETCH(QString, suggestion);
    const Status checked = check_dos_name(name);
    QCOMPARE(checked.ok(), problem.isEmpty());
    if (!checked.ok()) {
        QVERIFY2(checked.error().contains(problem), qPrintable(checked.error()));
        QVERIFY2(checked.error().contains(QStringLiteral("\"%1\"").arg(name)),
                 qPrintable(checked.error()));
    }
    QCOMPARE(dos_name_suggestion(name), suggestion);
    QVERIFY(check_dos_name(suggestion).ok());
}

void TestCompilerTools::search_data()
{
    // Files as "folder/name=kind": run (run bit), dos (DOS program without run bit), win
    // (Windows program), text (an ordinary file), dir (a folder of that name).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("tool"); // relative to the fixture; empty: not found
    QTest::addColumn<int>("kind");
    QTest::addColumn<QString>("host"); // relative to the fixture
    QTest::addColumn<QString>("problem");

    const int direct = int(ToolKind::Direct);
    const int dos = int(ToolKind::Dos);
    const int windows = int(ToolKind::Windows);
    QTest::newRow("working folder")
        << QStringList{"work/enemies.exe=run"} << "work/enemies.exe" << direct << ""
        << "";
    QTest::newRow("editor folder")
        << QStringList{"editor/enemies.exe=run"} << "editor/enemies.exe" << direct << ""
        << "";
    QTest::newRow("second PATH folder")
        << QStringList{"path2/enemies.exe=run"} << "path2/enemies.exe" << direct << ""
        << "";
    QTest::newRow("working folder before PATH")
        << QStringList{"path1/enemies.exe=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("editor folder before PATH")
        << QStringList{"path1/enemies.exe=run", "editor/enemies.exe=run"} << "editor/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("DOS-era capitals")
        << QStringList{"path1/ENEMIES.EXE=run"} << "path1/ENEMIES.EXE" << direct << ""
        << "";
    QTest::newRow("mixed case") << QStringList{"work/Enemies.Exe=run"} << "work/Enemies.Exe"
                                << direct << ""
                                << "";
    QTest::newRow("exact spelling first")
        << QStringList{"work/ENEMIES.EXE=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << direct << ""
        << "";
    QTest::newRow("DOS program through DOSBox")
        << QStringList{"work/enemies.exe=dos", "path2/dosbox=run"} << "work/enemies.exe" << dos
        << "path2/dosbox"
        << "";
    QTest::newRow("DOS program with run bit through DOSBox")
        << QStringList{"work/enemies.exe=dos+run", "path1/dosbox=run"} << "work/enemies.exe" << dos
        << "path1/dosbox"
        << "";
    QTest::newRow("Windows program through wine")
        << QStringList{"path1/ENEMIES.EXE=win", "path2/wine=run", "path2/dosbox=run"}
        << "path1/ENEMIES.EXE" << windows << "path2/wine"
        << "";
    QTest::newRow("DOS program without DOSBox, later one runs")
        << QStringList{"work/enemies.exe=dos", "path2/enemies.exe=run", "path2/wine=run"}
        << "path2/enemies.exe" << direct << ""
        << "";
    QTest::newRow("DOS program without DOSBox")
        << QStringList{"work/ENEMIES.EXE=dos", "path1/wine=run"} << "" << 0 << ""
        << "is a DOS program, which runs through DOSBox, but there is no \"dosbox\" in PATH. "
           "Install DOSBox with: apt install dosbox";
    QTest::newRow("Windows program without wine")
        << QStringList{"work/enemies.exe=win", "path1/dosbox=run"} << "" << 0 << ""
        << "is a Windows program, which runs through wine, but there is no \"wine\" in PATH. "
           "Install wine with: apt install wine";
    QTest::newRow("dosbox without run bit")
        << QStringList{"work/enemies.exe=dos", "path1/dosbox=text"} << "" << 0 << ""
        << "no \"dosbox\" in PATH";
    QTest::newRow("ordinary file") << QStringList{"work/enemies.exe=text"} << "" << 0 << ""
                                   << "is neither marked as a program nor a DOS/Windows program";
    QTest::newRow("folder of that name") << QStringList{"work/enemies.exe=dir"} << "" << 0 << ""
                                         << "enemies.exe was not found";
    QTest::newRow("nowhere") << QStringList{"work/photos.exe=run"} << "" << 0 << ""
                             << "enemies.exe was not found";
}

void TestCompilerTools::search()
{
    QFETCH(QStringList, files);
    QFETCH(QString, tool);
    QFETCH(int, kind);
    QFETCH(QString, host);
    QFETCH(QString, problem);

    for (const QString& file : files) {
        const QString path = folder(file.section(u'=', 0, 0));
        const QString what = file.section(u'=', 1);
        if (what == u"run") {
            install_stand_in(path);
        } else if (what == u"dir") {
            QDir().mkpath(path);
        } else {
            write_bytes(path, what.startsWith(u"dos")   ? dos_program
                              : what.startsWith(u"win") ? windows_program
                                                        : QByteArray("echo hi\n"));
            if (what.endsWith(u"+run"))
                QVERIFY(QFile::setPermissions(path, QFile::ReadOwner | QFile::ExeOwner));
        }
    }

    const Result<FoundTool> found = find_tool(enemies_tool, search_in_fixture());
    if (tool.isEmpty()) {
        QVERIFY(!found.ok());
        QVERIFY2(found.error().contains(problem), qPrintable(found.error()));
        QVERIFY2(found.error().contains(u"enemies.exe"), qPrintable(found.error()));
        // The user learns where to put the tool.
        for (const char* searched : {"work", "editor", "path1", "path2"})
            QVERIFY2(found.error().contains(folder(QString::fromLatin1(searched))),
                     qPrintable(found.error()));
        return;
    }
    QVERIFY2(found.ok(), qPrintable(found.ok() ? QString() : found.error()));
    QCOMPARE(found.value().path, folder(tool));
    QCOMPARE(int(found.value().kind.kind), kind);
    QCOMPARE(found.value().host, host.isEmpty() ? QString() : folder(host));
}

void TestCompilerTools::names_with_blanks_are_one_argument()
{
    install_stand_in(folder(QStringLiteral("path1/enemies.exe")));
    install_stand_in(folder(QStringLiteral("path1/photos.exe")));
    ToolSearch search = search_in_fixture();
    search.working_directory = folder(QStringLiteral("editor"));
    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/my tour.trn")),
                       folder(QStringLiteral("editor/my photos")), search);
    QCOMPARE(tools.size(), 2);
    QCOMPARE(tools[0].name, enemies_tool);
    QCOMPARE(tools[0].found.value().path, folder(QStringLiteral("path1/enemies.exe")));
    QCOMPARE(tools[0].arguments, (QStringList{"my tour.trn", "my tour.trn"}));
    QCOMPARE(tools[1].name, photos_tool);
    QCOMPARE(tools[1].found.value().path, folder(QStringLiteral("path1/photos.exe")));
    QCOMPARE(tools[1].arguments, (QStringList{"my photos", "my photos"}));
    for (const CompilerTool& tool : tools)
        QCOMPARE(tool.working_directory, folder(QStringLiteral("editor")));
}

void TestCompilerTools::missing_tool_is_told_and_the_other_still_found()
{
    install_stand_in(folder(QStringLiteral("work/photos.exe")));
    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/a.trn")), folder(QStringLiteral("work/a.pic")),
                       search_in_fixture());
    QCOMPARE(tools.size(), 2);
    QVERIFY(!tools[0].found.ok());
    QVERIFY(tools[0].found.error().startsWith(QStringLiteral("enemies.exe was not found")));
    QCOMPARE(tools[1].found.value().path, folder(QStringLiteral("work/photos.exe")));
}

void TestCompilerTools::dos_tool_needs_dos_names_data()
{
    QTest::addColumn<QString>("tournament_script");
    QTest::addColumn<QString>("photo_script");
    QTest::addColumn<QStringList>("told"); // empty: both run

    QTest::newRow("DOS names, in capitals") << "cup.trn"
                                            << "Faces" << QStringList{};
    QTest::newRow("long tournament script name")
        << "My Cup.trn"
        << "cup.pic"
        << QStringList{"tournament script's name \"My Cup.trn\" contains a blank", "MYCUP.TRN"};
    QTest::newRow("long photo script name")
        << "cup.trn"
        << "tournament photos.pic"
        << QStringList{"photo script's name \"tournament photos.pic\"", "TOURNAME.PIC"};
    QTest::newRow("both") << "tournament.trn"
                          << "a.b.c"
                          << QStringList{
                                 "\"tournament.trn\" has more than 8 characters before the dot",
                                 "TOURNAME.TRN", "\"a.b.c\" has more than one dot", "AB.C"};
}

void TestCompilerTools::dos_tool_needs_dos_names()
{
    QFETCH(QString, tournament_script);
    QFETCH(QString, photo_script);
    QFETCH(QStringList, told);
    // enemies.exe is a DOS program, photos.exe a native one.
    write_bytes(folder(QStringLiteral("work/ENEMIES.EXE")), dos_program);
    install_stand_in(folder(QStringLiteral("work/photos.exe")));
    install_stand_in(folder(QStringLiteral("path1/dosbox")));

    const QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/") + tournament_script),
                       folder(QStringLiteral("work/") + photo_script), search_in_fixture());
    QCOMPARE(tools.size(), 2);
    // The native tool takes any name, as it is.
    QVERIFY(tools[1].found.ok());
    QCOMPARE(tools[1].arguments, (QStringList{photo_script, photo_script}));
    if (told.isEmpty()) {
        QVERIFY(tools[0].found.ok());
        QCOMPARE(int(tools[0].found.value().kind.kind), int(ToolKind::Dos));
        QCOMPARE(tools[0].arguments,
                 (QStringList{tournament_script.toUpper(), tournament_script.toUpper()}));
        return;
    }
    QVERIFY(!tools[0].found.ok());
    const QString& message = tools[0].found.error();
    QVERIFY2(message.contains(folder(QStringLiteral("work/ENEMIES.EXE"))), qPrintable(message));
    QVERIFY2(message.contains(u"DOS programs see only short file names"), qPrintable(message));
    QVERIFY2(message.contains(u"The scripts are written"), qPrintable(message));
    for (const QString& part : told)
        QVERIFY2(message.contains(part), qPrintable(message));
}

void TestCompilerTools::emulators_from_the_environment()
{
    const QString dosbox = folder(QStringLiteral("editor/my dosbox"));
    install_stand_in(dosbox);
    qputenv("VRK_DOSBOX", dosbox.toLocal8Bit());
    qputenv("VRK_WINE", folder(QStringLiteral("editor/missing wine")).toLocal8Bit());
    qputenv("VRK_DOSBOX_WINDOW", "1");
    ToolSearch search = ToolSearch::from_environment(folder(QStringLiteral("work")));
    qunsetenv("VRK_DOSBOX");
    qunsetenv("VRK_WINE");
    qunsetenv("VRK_DOSBOX_WINDOW");
    QCOMPARE(search.dosbox_program, dosbox);
    QVERIFY(search.show_dosbox_window);
    QVERIFY(!ToolSearch::from_environment(folder(QStringLiteral("work"))).show_dosbox_window);
    search.path_variable = folder(QStringLiteral("path1"));
    install_stand_in(folder(QStringLiteral("path1/wine")));

    write_bytes(folder(QStringLiteral("work/enemies.exe")), dos_program);
    write_bytes(folder(QStringLiteral("work/photos.exe")), windows_program);
    const QList<CompilerTool> tools = compiler_tools(
        folder(QStringLiteral("work/cup.trn")), folder(QStringLiteral("work/cup.pic")), search);
    QCOMPARE(tools[0].found.value().host, dosbox);
    QVERIFY(tools[0].show_dosbox_window);
    // The variable wins over PATH, and a missing program is told with the variable's name.
    QVERIFY(!tools[1].found.ok());
    const QString& message = tools[1].found.error();
    QVERIFY2(message.contains(QStringLiteral("\"%1\" (named by VRK_WINE) was not found")
                                  .arg(folder(QStringLiteral("editor/missing wine")))),
             qPrintable(message));
    QVERIFY2(message.contains(u"is a Windows program"), qPrintable(message));
    QVERIFY2(message.contains(u"apt install wine"), qPrintable(message));
    if (QSysInfo::currentCpuArchitecture() == u"x86_64")
        QVERIFY2(message.contains(u"dpkg --add-architecture i386") &&
                     message.contains(u"wine32:i386"),
                 qPrintable(message));
}

void TestCompilerTools::tools_run_in_the_photo_folder()
{
    QDir(m_dir->path()).mkpath(QStringLiteral("photo folder"));
    const QString enemies = folder(QStringLiteral("path1/ENEMIES.EXE"));
    const QString photos = folder(QStringLiteral("photo folder/photos.exe"));
    install_stand_in(enemies);
    install_stand_in(photos);
    vrk::testing::make_stand_in_exit(photos, 7);
    ToolSearch search = search_in_fixture();
    search.working_directory = folder(QStringLiteral("photo folder"));

    std::vector<std::unique_ptr<ToolRun>> runs;
    std::vector<QStringList> said;
    run_all(compiler_tools(folder(QStringLiteral("work/Cup 1.trn")),
                           folder(QStringLiteral("photo folder/cup.pic")), search),
            runs, said);
    const QString cwd = QStringLiteral("cwd=") + folder(QStringLiteral("photo folder"));
    QCOMPARE(logged(enemies), (QStringList{cwd, "arg=Cup 1.trn", "arg=Cup 1.trn"}));
    QCOMPARE(logged(photos), (QStringList{cwd, "arg=cup.pic", "arg=cup.pic"}));
    // Standard output and error, in the order said.
    QCOMPARE(said[0], (QStringList{cwd, "arg=Cup 1.trn", "arg=Cup 1.trn", "done"}));
    QCOMPARE(runs[0]->host_command(), QStringLiteral("direct"));
    QCOMPARE(runs[0]->command_line(), enemies + QStringLiteral(" 'Cup 1.trn' 'Cup 1.trn'"));
    QCOMPARE(int(runs[0]->outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(runs[0]->outcome().exit_code, 0);
    QVERIFY(!runs[0]->outcome().failed());
    QVERIFY2(runs[0]->outcome().text().startsWith(u"finished with exit code 0 after "),
             qPrintable(runs[0]->outcome().text()));
    QVERIFY(runs[0]->outcome().text().endsWith(u" s"));
    QCOMPARE(runs[1]->outcome().exit_code, 7);
    QVERIFY(runs[1]->outcome().failed());
}

void TestCompilerTools::windows_program_runs_through_wine_data()
{
    QTest::addColumn<std::optional<QByteArray>>("user_setting"); // the user's WINEDEBUG
    QTest::addColumn<QString>("seen");                           // what wine is given
    // Wine's own chatter stays out of the tool's output, unless the user asks for it.
    QTest::newRow("WINEDEBUG unset") << std::optional<QByteArray>() << "env:WINEDEBUG=-all";
    QTest::newRow("the user's WINEDEBUG")
        << std::optional<QByteArray>("warn+all") << "env:WINEDEBUG=warn+all";
    QTest::newRow("the user's empty WINEDEBUG")
        << std::optional<QByteArray>("") << "env:WINEDEBUG=";
}

void TestCompilerTools::windows_program_runs_through_wine()
{
    QFETCH(std::optional<QByteArray>, user_setting);
    QFETCH(QString, seen);
    const std::optional<QByteArray> before =
        qEnvironmentVariableIsSet("WINEDEBUG") ? std::optional(qgetenv("WINEDEBUG")) : std::nullopt;
    const auto set = [](const std::optional<QByteArray>& value) {
        if (value)
            qputenv("WINEDEBUG", *value);
        else
            qunsetenv("WINEDEBUG");
    };
    set(user_setting);
    const auto restore = qScopeGuard([&] { set(before); });

    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    write_bytes(enemies, windows_program);
    const QString wine = folder(QStringLiteral("path2/wine"));
    install_stand_in(wine);
    vrk::testing::make_stand_in_report(wine, {QStringLiteral("WINEDEBUG")});

    std::vector<std::unique_ptr<ToolRun>> runs;
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("editor/My Cup.trn")),
                       folder(QStringLiteral("editor/cup.pic")), search_in_fixture());
    tools.removeLast();
    std::vector<QStringList> said;
    run_all(tools, runs, said);
    // Windows programs take long names as they are.
    const QStringList expected{QStringLiteral("cwd=") + folder(QStringLiteral("work")),
                               QStringLiteral("arg=") + enemies, "arg=My Cup.trn", "arg=My Cup.trn",
                               seen};
    QCOMPARE(logged(wine), expected);
    // The window shows the setting with the command line, as a shell would take it.
    const QString setting = user_setting ? QString() : QStringLiteral("WINEDEBUG=-all ");
    QCOMPARE(runs[0]->host_command(),
             QStringLiteral("wine: %1%2 %3 'My Cup.trn' 'My Cup.trn'").arg(setting, wine, enemies));
    QCOMPARE(runs[0]->outcome().exit_code, 0);
}

void TestCompilerTools::dos_program_runs_through_dosbox()
{
    if (const std::optional<QString> missing = vrk::testing::dos_tools_missing())
        QSKIP(qPrintable(*missing));
    // The tools in a folder of their own, the scripts in another, both with blanks.
    const QString tools_folder = folder(QStringLiteral("dos tools"));
    const QString scripts = folder(QStringLiteral("photo folder"));
    QDir().mkpath(tools_folder);
    QDir().mkpath(scripts);
    QVERIFY(vrk::testing::make_dos_tool(tools_folder + QStringLiteral("/enemies.exe"), 0,
                                        QStringLiteral("ENEMIES.LOG"))
                .ok());
    QVERIFY(vrk::testing::make_dos_tool(tools_folder + QStringLiteral("/PHOTOS.EXE"), 200,
                                        QStringLiteral("PHOTOS.LOG"))
                .ok());
    write_bytes(scripts + QStringLiteral("/cup.trn"), "script");
    write_bytes(scripts + QStringLiteral("/100%.pic"), "script");
    ToolSearch search;
    search.working_directory = scripts;
    search.path_variable = tools_folder;
    search.dosbox_program = *vrk::testing::installed_program(QStringLiteral("dosbox"));

    std::vector<std::unique_ptr<ToolRun>> runs;
    // "%" means something to DOS batch files; it must reach the tool as it is.
    std::vector<QStringList> said;
    run_all(compiler_tools(scripts + QStringLiteral("/cup.trn"),
                           scripts + QStringLiteral("/100%.pic"), search),
            runs, said);
    // The names arrive in capitals, in the photo script's folder (C:).
    QCOMPARE(said[0], (QStringList{"tail= CUP.TRN CUP.TRN", "folder=C:\\"}));
    QCOMPARE(said[1], (QStringList{"tail= 100%.PIC 100%.PIC", "folder=C:\\"}));
    QCOMPARE(vrk::testing::read_bytes(scripts + QStringLiteral("/ENEMIES.LOG")),
             QByteArray("tail= CUP.TRN CUP.TRN\r\nfolder=C:\\\r\n"));
    QVERIFY(QFile::exists(scripts + QStringLiteral("/PHOTOS.LOG")));
    QCOMPARE(int(runs[0]->outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(runs[0]->outcome().exit_code, 0);
    QCOMPARE(int(runs[1]->outcome().end), int(ToolOutcome::End::Finished));
    QCOMPARE(runs[1]->outcome().exit_code, 200);
    QVERIFY(runs[1]->outcome().failed());
    QVERIFY2(runs[0]->host_command().startsWith(
                 QStringLiteral("DOSBox: SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy ") +
                 search.dosbox_program + QStringLiteral(" -conf ")),
             qPrintable(runs[0]->host_command()));
    QVERIFY2(runs[0]->host_command().contains(
                 QStringLiteral("'mount c \"%1\"' -c 'mount d \"%2\"'").arg(scripts, tools_folder)),
             qPrintable(runs[0]->host_command()));
    // Nothing of the runs is left behind but what the tools wrote.
    QStringList left = QDir(scripts).entryList(QDir::Files);
    left.sort();
    QCOMPARE(left, (QStringList{"100%.pic", "ENEMIES.LOG", "PHOTOS.LOG", "cup.trn"}));
}

void TestCompilerTools::dosbox_without_an_exit_code_is_a_failure()
{
    // A stand-in DOSBox that runs nothing and ends with 0, as DOSBox itself always does.
    const QString dosbox = folder(QStringLiteral("path1/dosbox"));
    install_stand_in(dosbox);
    write_bytes(folder(QStringLiteral("editor/ENEMIES.EXE")), dos_program);
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/cup.trn")),
                       folder(QStringLiteral("work/cup.pic")), search_in_fixture());
    tools.removeLast();
    std::vector<std::unique_ptr<ToolRun>> runs;
    std::vector<QStringList> said;
    run_all(tools, runs, said);

    const QStringList arguments = logged(dosbox);
    QCOMPARE(arguments.size(), 13);
    QCOMPARE(arguments[0], QStringLiteral("cwd=") + folder(QStringLiteral("work")));
    QCOMPARE(arguments[1], QStringLiteral("arg=-conf"));
    const QString run_folder = QFileInfo(arguments[2].mid(4)).absolutePath();
    QCOMPARE(arguments.mid(3),
             (QStringList{"arg=-c", "arg=mount c \"" + folder(QStringLiteral("work")) + u'"',
                          "arg=-c", "arg=mount d \"" + folder(QStringLiteral("editor")) + u'"',
                          "arg=-c", "arg=mount e \"" + run_folder + u'"', "arg=-c",
                          "arg=E:\\RUN.BAT", "arg=-c", "arg=exit"}));
    // The run's own folder is gone with it.
    QVERIFY(!QFileInfo::exists(run_folder));
    QCOMPARE(int(runs[0]->outcome().end), int(ToolOutcome::End::NoExitCode));
    QVERIFY(runs[0]->outcome().failed());
    QVERIFY2(runs[0]->outcome().text().contains(u"without an exit code"),
             qPrintable(runs[0]->outcome().text()));
    // What DOSBox said is shown, to tell why.
    QVERIFY2(said[0].contains(QStringLiteral("DOSBox: arg=E:\\RUN.BAT")),
             qPrintable(said[0].join(u'\n')));
}

void TestCompilerTools::folder_dosbox_cannot_mount_is_told()
{
    const QString odd = folder(QStringLiteral("say \"cheese\""));
    QDir().mkpath(odd);
    install_stand_in(folder(QStringLiteral("path1/dosbox")));
    write_bytes(folder(QStringLiteral("path2/ENEMIES.EXE")), dos_program);
    ToolSearch search = search_in_fixture();
    search.working_directory = odd;
    ToolRun run(
        compiler_tools(odd + QStringLiteral("/cup.trn"), odd + QStringLiteral("/cup.pic"), search)
            .first(),
        start_process);
    run.start();
    QVERIFY(run.is_done());
    QCOMPARE(int(run.outcome().end), int(ToolOutcome::End::NotRun));
    QVERIFY2(run.outcome().reason.contains(
                 QStringLiteral("\"%1\": its name holds a double quote").arg(odd)),
             qPrintable(run.outcome().reason));
    QVERIFY(!QFile::exists(folder(QStringLiteral("path1/dosbox.log"))));
}

void TestCompilerTools::stop_ends_a_tool()
{
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    install_stand_in(enemies);
    vrk::testing::make_stand_in_sleep(enemies, 60);
    QList<CompilerTool> tools =
        compiler_tools(folder(QStringLiteral("work/a.trn")), folder(QStringLiteral("work/a.pic")),
                       search_in_fixture());
    ToolRun run(tools.first(), start_process);
    QSignalSpy finished(&run, &ToolRun::finished);
    run.start();
    QVERIFY(run.is_running());
    run.stop();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(int(run.outcome().end), int(ToolOutcome::End::Stopped));
    QVERIFY2(run.outcome().text().startsWith(u"was stopped after "),
             qPrintable(run.outcome().text()));
    QVERIFY(!QFile::exists(enemies + QStringLiteral(".log")));
}

QTEST_GUILESS_MAIN(TestCompilerTools)
#include "test_compiler_tools.moc"
