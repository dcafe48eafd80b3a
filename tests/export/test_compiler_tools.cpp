// Finding enemies.exe and photos.exe on this system, and starting them the way the compiler
// expects: each script's bare file name twice, in the photo script's folder.
#include "export/compiler_tools.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using vrk::testing::install_stand_in;

namespace {

// What the stand-in wrote: its working folder first, then its arguments.
QStringList logged(const QString& tool_path)
{
    QStringList lines =
        QString::fromLocal8Bit(vrk::testing::read_bytes(tool_path + QStringLiteral(".log")))
            .split(u'\n', Qt::SkipEmptyParts);
    return lines;
}

} // namespace

class TestCompilerTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void search_data();
    void search();
    void names_with_blanks_are_one_argument();
    void missing_tool_is_told_and_the_other_still_found();
    void tools_start_in_the_photo_folder();
    void dos_program_starts_through_wine();

private:
    QString folder(const QString& name) const { return m_dir->filePath(name); }
    ToolSearch search_in_fixture() const
    {
        return {folder(QStringLiteral("work")), folder(QStringLiteral("editor")),
                folder(QStringLiteral("path1")) + u':' + folder(QStringLiteral("path2"))};
    }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestCompilerTools::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    for (const char* name : {"work", "editor", "path1", "path2"})
        QDir(m_dir->path()).mkpath(QString::fromLatin1(name));
}

void TestCompilerTools::search_data()
{
    // Files as "folder/name=kind": run (run bit), mz (DOS program without run bit), text (an
    // ordinary file), dir (a folder of that name).
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("program"); // relative to the fixture; empty: not found
    QTest::addColumn<QString>("problem");

    QTest::newRow("working folder") << QStringList{"work/enemies.exe=run"} << "work/enemies.exe"
                                    << "";
    QTest::newRow("editor folder") << QStringList{"editor/enemies.exe=run"} << "editor/enemies.exe"
                                   << "";
    QTest::newRow("second PATH folder")
        << QStringList{"path2/enemies.exe=run"} << "path2/enemies.exe"
        << "";
    QTest::newRow("working folder before PATH")
        << QStringList{"path1/enemies.exe=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << "";
    QTest::newRow("editor folder before PATH")
        << QStringList{"path1/enemies.exe=run", "editor/enemies.exe=run"} << "editor/enemies.exe"
        << "";
    QTest::newRow("DOS-era capitals") << QStringList{"path1/ENEMIES.EXE=run"} << "path1/ENEMIES.EXE"
                                      << "";
    QTest::newRow("mixed case") << QStringList{"work/Enemies.Exe=run"} << "work/Enemies.Exe"
                                << "";
    QTest::newRow("exact spelling first")
        << QStringList{"work/ENEMIES.EXE=run", "work/enemies.exe=run"} << "work/enemies.exe"
        << "";
    QTest::newRow("DOS program through wine")
        << QStringList{"work/enemies.exe=mz", "path2/wine=run"} << "path2/wine"
        << "";
    QTest::newRow("DOS program without wine, later one runs")
        << QStringList{"work/enemies.exe=mz", "path2/enemies.exe=run"} << "path2/enemies.exe"
        << "";
    QTest::newRow("DOS program without wine")
        << QStringList{"work/ENEMIES.EXE=mz"} << ""
        << "is a DOS/Windows program, but there is no wine in PATH";
    QTest::newRow("ordinary file") << QStringList{"work/enemies.exe=text"} << ""
                                   << "is neither marked as a program nor a DOS/Windows program";
    QTest::newRow("folder of that name") << QStringList{"work/enemies.exe=dir"} << ""
                                         << "enemies.exe was not found";
    QTest::newRow("nowhere") << QStringList{"work/photos.exe=run"} << ""
                             << "enemies.exe was not found";
}

void TestCompilerTools::search()
{
    QFETCH(QStringList, files);
    QFETCH(QString, program);
    QFETCH(QString, problem);

    for (const QString& file : files) {
        const QString path = folder(file.section(u'=', 0, 0));
        const QString kind = file.section(u'=', 1);
        if (kind == u"run") {
            install_stand_in(path);
        } else if (kind == u"dir") {
            QDir().mkpath(path);
        } else {
            vrk::testing::write_bytes(path, kind == u"mz" ? QByteArray("MZ\x90\0", 4)
                                                          : QByteArray("echo hi\n"));
        }
    }

    const QStringList arguments{QStringLiteral("t.trn"), QStringLiteral("t.trn")};
    const Result<ProgramLaunch> launch = find_tool(enemies_tool, arguments, search_in_fixture());
    if (program.isEmpty()) {
        QVERIFY(!launch.ok());
        QVERIFY2(launch.error().contains(problem), qPrintable(launch.error()));
        QVERIFY2(launch.error().contains(u"enemies.exe"), qPrintable(launch.error()));
        // The user learns where to put the tool.
        for (const char* searched : {"work", "editor", "path1", "path2"})
            QVERIFY2(launch.error().contains(folder(QString::fromLatin1(searched))),
                     qPrintable(launch.error()));
        return;
    }
    QVERIFY2(launch.ok(), qPrintable(launch.ok() ? QString() : launch.error()));
    QCOMPARE(launch.value().program, folder(program));
    QCOMPARE(launch.value().working_directory, folder(QStringLiteral("work")));
    if (program.endsWith(u"wine"))
        QCOMPARE(launch.value().arguments,
                 QStringList{folder(files.first().section(u'=', 0, 0))} + arguments);
    else
        QCOMPARE(launch.value().arguments, arguments);
}

void TestCompilerTools::names_with_blanks_are_one_argument()
{
    install_stand_in(folder(QStringLiteral("path1/enemies.exe")));
    install_stand_in(folder(QStringLiteral("path1/photos.exe")));
    ToolSearch search = search_in_fixture();
    search.working_directory = folder(QStringLiteral("editor"));
    const CompilerLaunches tools =
        compiler_launches(folder(QStringLiteral("work/my tour.trn")),
                          folder(QStringLiteral("editor/my photos")), search);
    QVERIFY(tools.problems.isEmpty());
    QCOMPARE(tools.launches.size(), 2);
    QCOMPARE(tools.launches[0].program, folder(QStringLiteral("path1/enemies.exe")));
    QCOMPARE(tools.launches[0].arguments, (QStringList{"my tour.trn", "my tour.trn"}));
    QCOMPARE(tools.launches[1].program, folder(QStringLiteral("path1/photos.exe")));
    QCOMPARE(tools.launches[1].arguments, (QStringList{"my photos", "my photos"}));
    for (const ProgramLaunch& launch : tools.launches)
        QCOMPARE(launch.working_directory, folder(QStringLiteral("editor")));
}

void TestCompilerTools::missing_tool_is_told_and_the_other_still_found()
{
    install_stand_in(folder(QStringLiteral("work/photos.exe")));
    const CompilerLaunches tools =
        compiler_launches(folder(QStringLiteral("work/a.trn")),
                          folder(QStringLiteral("work/a.pic")), search_in_fixture());
    QCOMPARE(tools.launches.size(), 1);
    QCOMPARE(tools.launches[0].program, folder(QStringLiteral("work/photos.exe")));
    QCOMPARE(tools.problems.size(), 1);
    QVERIFY(tools.problems[0].startsWith(QStringLiteral("enemies.exe was not found")));
}

void TestCompilerTools::tools_start_in_the_photo_folder()
{
    QDir(m_dir->path()).mkpath(QStringLiteral("photo folder"));
    const QString enemies = folder(QStringLiteral("path1/ENEMIES.EXE"));
    const QString photos = folder(QStringLiteral("photo folder/photos.exe"));
    install_stand_in(enemies);
    install_stand_in(photos);
    ToolSearch search = search_in_fixture();
    search.working_directory = folder(QStringLiteral("photo folder"));

    const CompilerLaunches tools =
        compiler_launches(folder(QStringLiteral("work/Cup 1.trn")),
                          folder(QStringLiteral("photo folder/cup.pic")), search);
    QCOMPARE(tools.launches.size(), 2);
    for (const ProgramLaunch& launch : tools.launches)
        QVERIFY(start_detached(launch).ok());

    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(enemies + QStringLiteral(".log")), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(photos + QStringLiteral(".log")), 20000);
    const QString cwd = QStringLiteral("cwd=") + folder(QStringLiteral("photo folder"));
    QCOMPARE(logged(enemies), (QStringList{cwd, "arg=Cup 1.trn", "arg=Cup 1.trn"}));
    QCOMPARE(logged(photos), (QStringList{cwd, "arg=cup.pic", "arg=cup.pic"}));
}

void TestCompilerTools::dos_program_starts_through_wine()
{
    const QString enemies = folder(QStringLiteral("work/enemies.exe"));
    vrk::testing::write_bytes(enemies, QByteArray("MZ\x90\0", 4));
    const QString wine = folder(QStringLiteral("path2/wine"));
    install_stand_in(wine);

    const Result<ProgramLaunch> launch = find_tool(
        enemies_tool, {QStringLiteral("a.trn"), QStringLiteral("a.trn")}, search_in_fixture());
    QVERIFY(launch.ok());
    QVERIFY(start_detached(launch.value()).ok());
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(wine + QStringLiteral(".log")), 20000);
    QCOMPARE(logged(wine),
             (QStringList{QStringLiteral("cwd=") + folder(QStringLiteral("work")),
                          QStringLiteral("arg=") + enemies, "arg=a.trn", "arg=a.trn"}));
}

QTEST_GUILESS_MAIN(TestCompilerTools)
#include "test_compiler_tools.moc"
