// Windows tools through the real wine, on a wine prefix that does not exist yet: the first
// compile must work, and wine's own lines must stay out of the tools' output.
#include "export/tool_host.h"
#include "files/tournament_project_file.h"
#include "support/test_files.h"
#include "support/test_programs.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

using namespace vrk;
using vrk::testing::finish_run;
using vrk::testing::installed_program;
using vrk::testing::ProgramRun;
using vrk::testing::test_program;

namespace {

// Wine's own fc.exe: a console program that takes two file names and ends with 0 when they
// are the same, as both scripts are to themselves.
std::optional<QString> wine_console_program()
{
    for (const char* folder : {"/usr/lib/x86_64-linux-gnu/wine/x86_64-windows",
                               "/usr/lib/i386-linux-gnu/wine/i386-windows", "/usr/lib/wine"}) {
        const QString path = QDir(QString::fromLatin1(folder)).filePath(QStringLiteral("fc.exe"));
        if (QFile::exists(path))
            return path;
    }
    return std::nullopt;
}

} // namespace

class TestWineTools : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void first_runs();
    // The same ten times; not part of the default suite.
    void first_runs_long();

private:
    void first_runs_in_fresh_prefixes(int runs);
};

void TestWineTools::first_runs()
{
    first_runs_in_fresh_prefixes(3);
}

void TestWineTools::first_runs_long()
{
    if (qEnvironmentVariableIsEmpty("VRK_LONG_TESTS"))
        QSKIP("a long test: ctest -C long -L long runs it");
    first_runs_in_fresh_prefixes(10);
}

void TestWineTools::first_runs_in_fresh_prefixes(int runs)
{
    const std::optional<QString> wine = installed_program(QStringLiteral("wine"));
    if (!wine)
        QSKIP("wine is not installed");
    const std::optional<QString> console_program = wine_console_program();
    if (!console_program)
        QSKIP("wine's fc.exe was not found");
    for (int round = 0; round < runs; ++round) {
        QTemporaryDir dir;
        const QString scripts = dir.filePath(QStringLiteral("scripts"));
        QVERIFY(QDir().mkpath(scripts));
        for (const char* tool : {"ENEMIES.EXE", "PHOTOS.EXE"})
            QVERIFY(
                QFile::copy(*console_program, QDir(scripts).filePath(QString::fromLatin1(tool))));
        QVERIFY(write_tournament_project(dir.filePath(QStringLiteral("cup.tor")), {}).ok());
        // A prefix that wine has never made.
        const QString prefix = dir.filePath(QStringLiteral("prefix"));

        QProcess process;
        process.setWorkingDirectory(dir.path());
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("WINEPREFIX"), prefix);
        environment.remove(QStringLiteral("WINEDEBUG"));
        environment.remove(QStringLiteral("DISPLAY"));
        process.setProcessEnvironment(environment);
        process.start(test_program(QStringLiteral("vrk-export")),
                      {QStringLiteral("--compile"), QStringLiteral("cup.tor"),
                       QStringLiteral("scripts/CUP.TRN"), QStringLiteral("scripts/CUP.PIC")});
        const ProgramRun result = finish_run(process, 240000);
        // The prefix's wineserver lingers a few seconds; it goes now, with the folder.
        QProcess end_server;
        end_server.setProcessEnvironment(environment);
        end_server.start(QFileInfo(*wine).dir().filePath(QStringLiteral("wineserver")),
                         {QStringLiteral("-k")});
        end_server.waitForFinished(20000);

        const QString said =
            QStringLiteral("round %1:\n%2\n%3").arg(round).arg(result.out, result.err);
        QVERIFY2(result.exit_code == 0, qPrintable(said));
        QVERIFY2(result.err.contains(u"Preparing wine (first use)..."), qPrintable(said));
        QVERIFY2(QFile::exists(prefix + QStringLiteral("/system.reg")), qPrintable(said));
        const QStringList lines = result.out.split(u'\n', Qt::SkipEmptyParts);
        for (const char* tool : {"enemies.exe", "photos.exe"})
            QVERIFY2(lines.filter(QStringLiteral("%1 finished with exit code 0")
                                      .arg(QString::fromLatin1(tool)))
                             .size() == 1,
                     qPrintable(said));
        // What the tools said is theirs alone: no line of wine's set-up among it.
        for (const QString& line : lines) {
            const QString told = line.section(QStringLiteral(": "), 1);
            QVERIFY2(!is_wine_message(told) && !line.contains(u"rundll32") &&
                         !line.contains(u"has been updated"),
                     qPrintable(said));
        }
    }
}

QTEST_GUILESS_MAIN(TestWineTools)
#include "test_wine_tools.moc"
