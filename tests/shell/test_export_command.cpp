// File "Export to VRK" in the main window, and the same export through vrk-export.
#include "shell/compiler_window.h"
#include "shell/main_window.h"
#include "support/export_fixtures.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using namespace vrk::testing;

class TestExportCommand : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();
    void cancel_creates_nothing_data();
    void cancel_creates_nothing();
    void exports_and_starts_both_tools();
    void tools_really_start_in_the_photo_folder();
    void missing_tools_are_told_and_scripts_stay();
    void tool_that_will_not_start_is_told();
    void unreadable_pilot_stops_everything();
    void editor_and_vrk_export_give_the_same_bytes();
    void compiler_window_shows_a_clean_run();
    void failing_tool_is_marked_and_brought_forward();
    void stop_ends_the_running_tools();
    void dos_tools_run_through_dosbox();
    void dos_tool_needs_dos_names();
    void missing_dosbox_is_told();

private:
    void trigger(const char* action)
    {
        m_window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString make_folder(const QString& name) const
    {
        QDir().mkpath(path(name));
        return path(name);
    }
    CompilerWindow* compiler() const { return m_window->findChild<CompilerWindow*>(); }
    // Waits until every tool of the Compiler window's run has ended.
    bool compiler_done() const
    {
        if (!compiler())
            return false;
        return QTest::qWaitFor([this] { return !compiler()->is_running(); }, 60000);
    }
    QString result(int tool) const { return compiler()->panel(tool).result->text(); }
    QString output(int tool) const { return compiler()->panel(tool).output->toPlainText(); }
    // Both tools as stand-ins in `folder`.
    void install_tools(const QString& folder)
    {
        install_stand_in(folder + QStringLiteral("/enemies.exe"));
        install_stand_in(folder + QStringLiteral("/photos.exe"));
    }
    void export_to(const QString& tournament_script, const QString& photo_script)
    {
        m_desktop->choose(tournament_script);
        m_desktop->choose(photo_script);
        trigger("mnufileexport");
    }
    // The worked example's three pilots in the list.
    void list_worked_example()
    {
        write_bytes(path(QStringLiteral("zero.plr")), pilot_bytes(PilotRecord{}));
        write_bytes(path(QStringLiteral("ace.plr")), pilot_bytes(ace_pilot()));
        m_window->set_pilot_paths({path(QStringLiteral("zero.plr")),
                                   path(QStringLiteral("zero.plr")),
                                   path(QStringLiteral("ace.plr"))});
    }

    QByteArray m_path_before;
    QString m_start_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestExportCommand::initTestCase()
{
    // No compiler tool of this machine may take part.
    m_path_before = qgetenv("PATH");
    m_start_folder = QDir::currentPath();
}

void TestExportCommand::cleanupTestCase()
{
    qputenv("PATH", m_path_before);
}

void TestExportCommand::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    qputenv("PATH", make_folder(QStringLiteral("no tools")).toLocal8Bit());
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
}

void TestExportCommand::cleanup()
{
    qunsetenv("VRK_DOSBOX");
    m_window.reset();
    m_desktop.reset();
    // The dialogs moved the current folder into the fixture.
    QDir::setCurrent(m_start_folder);
    m_dir.reset();
}

void TestExportCommand::cancel_creates_nothing_data()
{
    QTest::addColumn<bool>("cancel_first");
    QTest::newRow("tournament script dialog") << true;
    QTest::newRow("photo script dialog") << false;
}

void TestExportCommand::cancel_creates_nothing()
{
    QFETCH(bool, cancel_first);
    list_worked_example();
    const QStringList before = QDir(m_dir->path()).entryList(QDir::Files);
    for (int round = 0; round < 2; ++round) {
        if (cancel_first) {
            m_desktop->cancel();
        } else {
            m_desktop->choose(path(QStringLiteral("cup")));
            m_desktop->cancel();
        }
        trigger("mnufileexport");
    }
    // Not even an empty tournament script is left behind.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files), before);
    QVERIFY(m_desktop->launches.isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
    // Every export shows both dialogs with their patterns.
    const int per_round = cancel_first ? 1 : 2;
    QCOMPARE(m_desktop->dialogs.size(), 2 * per_round);
    for (const auto& dialog : m_desktop->dialogs)
        QCOMPARE(dialog.file_name, dialog.pattern);
}

void TestExportCommand::exports_and_starts_both_tools()
{
    list_worked_example();
    const QString tournament_folder = make_folder(QStringLiteral("scripts"));
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    install_stand_in(photo_folder + QStringLiteral("/enemies.exe"));
    install_stand_in(photo_folder + QStringLiteral("/PHOTOS.EXE"));
    m_desktop->choose(tournament_folder + QStringLiteral("/my cup"));
    m_desktop->choose(photo_folder + QStringLiteral("/example.pic"));

    trigger("mnufileexport");
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QCOMPARE(m_desktop->dialogs.size(), 2);
    QCOMPARE(m_desktop->dialogs[0].title, QStringLiteral("Pick name for Tournament"));
    QCOMPARE(m_desktop->dialogs[0].pattern, QStringLiteral("*.trn"));
    QCOMPARE(m_desktop->dialogs[0].default_suffix, QStringLiteral("trn"));
    QCOMPARE(m_desktop->dialogs[1].title, QStringLiteral("Choose photo file"));
    QCOMPARE(m_desktop->dialogs[1].pattern, QStringLiteral("*.pic"));
    QCOMPARE(m_desktop->dialogs[1].default_suffix, QString());
    for (const auto& dialog : m_desktop->dialogs)
        QCOMPARE(dialog.mode, FileDialogMode::Save);

    QCOMPARE(read_bytes(tournament_folder + QStringLiteral("/my cup.trn")),
             read_bytes(golden_path(QStringLiteral("worked_example.trn"))));
    QCOMPARE(read_bytes(photo_folder + QStringLiteral("/example.pic")),
             read_bytes(golden_path(QStringLiteral("worked_example.pic"))));
    const QList<ProgramLaunch> expected{
        {photo_folder + QStringLiteral("/enemies.exe"), {"my cup.trn", "my cup.trn"}, photo_folder},
        {photo_folder + QStringLiteral("/PHOTOS.EXE"),
         {"example.pic", "example.pic"},
         photo_folder}};
    QCOMPARE(m_desktop->launches, expected);
    QVERIFY(compiler_done());
}

void TestExportCommand::tools_really_start_in_the_photo_folder()
{
    const QString photo_folder = make_folder(QStringLiteral("photos"));
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/enemies.exe"));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(photo_folder + QStringLiteral("/faces"));

    trigger("mnufileexport");
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QVERIFY(QFile::exists(photo_folder + QStringLiteral("/faces")));
    const QString enemies_log = tools + QStringLiteral("/enemies.exe.log");
    const QString photos_log = tools + QStringLiteral("/photos.exe.log");
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(enemies_log), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(photos_log), 20000);
    QCOMPARE(QString::fromLocal8Bit(read_bytes(enemies_log)),
             QStringLiteral("cwd=%1\narg=cup.trn\narg=cup.trn\n").arg(photo_folder));
    QCOMPARE(QString::fromLocal8Bit(read_bytes(photos_log)),
             QStringLiteral("cwd=%1\narg=faces\narg=faces\n").arg(photo_folder));
}

void TestExportCommand::missing_tools_are_told_and_scripts_stay()
{
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    trigger("mnufileexport");
    QVERIFY(m_desktop->launches.isEmpty());
    // Told in the Compiler window, which comes forward, not in a message box.
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(compiler_done());
    QVERIFY(compiler()->isVisible());
    for (int tool = 0; tool < 2; ++tool) {
        const QString name = tool == 0 ? enemies_tool : photos_tool;
        const QString text = result(tool);
        QVERIFY2(
            text.startsWith(QStringLiteral("Failed: %1 did not run: %1 was not found.").arg(name)),
            qPrintable(text));
        // The whole reason, with the folders searched, is in the tool's output box.
        QVERIFY2(output(tool).contains(path(QStringLiteral("no tools"))), qPrintable(output(tool)));
        QCOMPARE(compiler()->panel(tool).host->text(), QStringLiteral("not started"));
    }
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))),
             read_bytes(golden_path(QStringLiteral("empty_list.trn")))
                 .replace("example.pic", "cup.pic"));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.pic"))), QByteArray("PHOTO PATH=\r\n\r\n"));
}

void TestExportCommand::tool_that_will_not_start_is_told()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/enemies.exe"));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    m_desktop->fail_starts(QStringLiteral("Cannot start the program: permission denied."));
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));

    trigger("mnufileexport");
    // Both were tried; each failure is told in its tool's place, and the scripts stay written.
    QCOMPARE(m_desktop->launches.size(), 2);
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(compiler_done());
    for (int tool = 0; tool < 2; ++tool)
        QVERIFY2(result(tool).startsWith(u"Failed: ") &&
                     result(tool).endsWith(u"did not run: Cannot start the program: permission "
                                           u"denied."),
                 qPrintable(result(tool)));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.pic"))), QByteArray("PHOTO PATH=\r\n\r\n"));
    QVERIFY(!read_bytes(path(QStringLiteral("cup.trn"))).isEmpty());
}

void TestExportCommand::unreadable_pilot_stops_everything()
{
    list_worked_example();
    QStringList paths = m_window->pilot_paths();
    paths.insert(1, path(QStringLiteral("moved away.plr")));
    m_window->set_pilot_paths(paths);
    install_stand_in(path(QStringLiteral("enemies.exe")));
    install_stand_in(path(QStringLiteral("photos.exe")));
    write_bytes(path(QStringLiteral("cup.trn")), "the last export");
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));

    trigger("mnufileexport");
    QVERIFY(m_desktop->launches.isEmpty());
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages.first().text;
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File error"));
    QVERIFY2(text.contains(u"Pilot 2 of 4 in the list"), qPrintable(text));
    QVERIFY2(text.contains(path(QStringLiteral("moved away.plr"))), qPrintable(text));
    QCOMPARE(read_bytes(path(QStringLiteral("cup.trn"))), QByteArray("the last export"));
    QVERIFY(!QFile::exists(path(QStringLiteral("cup.pic"))));
}

void TestExportCommand::editor_and_vrk_export_give_the_same_bytes()
{
    // Saved, reloaded and exported in the editor, then the saved file through vrk-export.
    list_worked_example();
    write_bytes(path(QStringLiteral("full.plr")), pilot_bytes(full_pilot()));
    write_bytes(path(QStringLiteral("plain.plr")), pilot_bytes(plain_pilot()));
    m_window->set_pilot_paths(
        m_window->pilot_paths() +
        QStringList{path(QStringLiteral("full.plr")), path(QStringLiteral("plain.plr"))});
    TournamentProperties properties = custom_properties();
    properties.all_page_5 = QStringLiteral("fifth"); // blanks alone would not survive a Load
    m_window->windows().form5.get().set_properties(properties);
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    trigger("mnufilesafe");
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    trigger("mnufilenew");
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    trigger("mnufileload");
    QCOMPARE(m_window->pilot_paths().size(), 5);

    const QString editor = make_folder(QStringLiteral("editor"));
    const QString command_line = make_folder(QStringLiteral("command line"));
    m_desktop->choose(editor + QStringLiteral("/cup.trn"));
    m_desktop->choose(editor + QStringLiteral("/cup photos"));
    trigger("mnufileexport");
    // Only the missing tools are told, in the Compiler window.
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(compiler_done());
    QVERIFY(result(0).contains(u"enemies.exe was not found"));

    QProcess process;
    process.start(test_program(QStringLiteral("vrk-export")),
                  {path(QStringLiteral("cup.tor")), command_line + QStringLiteral("/cup.trn"),
                   command_line + QStringLiteral("/cup photos")});
    QVERIFY(process.waitForFinished(60000));
    QVERIFY2(process.exitCode() == 0, process.readAllStandardError().constData());

    const QByteArray tournament = read_bytes(editor + QStringLiteral("/cup.trn"));
    QVERIFY(tournament.contains("ENEMY=4"));
    QCOMPARE(read_bytes(command_line + QStringLiteral("/cup.trn")), tournament);
    QCOMPARE(read_bytes(command_line + QStringLiteral("/cup photos")),
             read_bytes(editor + QStringLiteral("/cup photos")));
}

void TestExportCommand::compiler_window_shows_a_clean_run()
{
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    install_tools(photo_folder);
    export_to(path(QStringLiteral("cup.trn")), photo_folder + QStringLiteral("/cup.pic"));

    CompilerWindow* window = compiler();
    QVERIFY(window);
    QCOMPARE(window->windowTitle(), QStringLiteral("Compiler"));
    QVERIFY(window->isVisible());
    // Not modal: the editor stays usable while the tools run.
    QCOMPARE(window->windowModality(), Qt::NonModal);
    QCOMPARE(window->parentWidget(), m_window.get());
    QVERIFY(compiler_done());
    QCOMPARE(window->panel_count(), 2);
    const QString tools[] = {enemies_tool, photos_tool};
    const QString scripts[] = {QStringLiteral("cup.trn"), QStringLiteral("cup.pic")};
    for (int tool = 0; tool < 2; ++tool) {
        const CompilerWindow::ToolPanel& panel = window->panel(tool);
        QCOMPARE(panel.box->title(), tools[tool]);
        QCOMPARE(panel.command_line->text(),
                 QStringLiteral("'%1/%2' %3 %3").arg(photo_folder, tools[tool], scripts[tool]));
        QCOMPARE(panel.folder->text(), photo_folder);
        QCOMPARE(panel.host->text(), QStringLiteral("direct"));
        QCOMPARE(output(tool),
                 QStringLiteral("cwd=%1\narg=%2\narg=%2\ndone").arg(photo_folder, scripts[tool]));
        QVERIFY2(result(tool).startsWith(tools[tool] +
                                         QStringLiteral(" finished with exit code 0 after ")),
                 qPrintable(result(tool)));
        // Every control says what it holds.
        for (QWidget* control :
             {static_cast<QWidget*>(panel.command_line), static_cast<QWidget*>(panel.folder),
              static_cast<QWidget*>(panel.host), static_cast<QWidget*>(panel.output),
              static_cast<QWidget*>(panel.result)})
            QVERIFY2(control->accessibleName().startsWith(tools[tool] + u' '),
                     qPrintable(control->objectName()));
    }
    auto* stop = window->findChild<QPushButton*>(QStringLiteral("cmdstop"));
    QVERIFY(!stop->isEnabled());
    QVERIFY(!stop->accessibleName().isEmpty());
}

void TestExportCommand::failing_tool_is_marked_and_brought_forward()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_tools(tools);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    // The user puts the window away after a clean run; the next failure brings it back.
    compiler()->findChild<QPushButton*>(QStringLiteral("cmdclose"))->click();
    QVERIFY(!compiler()->isVisible());
    make_stand_in_exit(tools + QStringLiteral("/photos.exe"), 3);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    QVERIFY(compiler()->isVisible());
    QVERIFY2(result(0).startsWith(u"enemies.exe finished with exit code 0"), qPrintable(result(0)));
    QCOMPARE(compiler()->panel(0).box->title(), enemies_tool);
    QVERIFY2(result(1).startsWith(u"Failed: photos.exe finished with exit code 3 after "),
             qPrintable(result(1)));
    QCOMPARE(compiler()->panel(1).box->title(), QStringLiteral("photos.exe (failed)"));
    QVERIFY(compiler()->panel(1).result->font().bold());
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestExportCommand::stop_ends_the_running_tools()
{
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_tools(tools);
    for (const char* tool : {"/enemies.exe", "/photos.exe"})
        make_stand_in_sleep(tools + QString::fromLatin1(tool), 60);
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler()->is_running());
    auto* stop = compiler()->findChild<QPushButton*>(QStringLiteral("cmdstop"));
    QVERIFY(stop->isEnabled());
    // The editor takes input meanwhile.
    QVERIFY(m_window->isEnabled());
    QCOMPARE(result(0), QStringLiteral("running..."));
    stop->click();
    QVERIFY(compiler_done());
    for (int tool = 0; tool < 2; ++tool)
        QVERIFY2(result(tool).contains(u" was stopped after "), qPrintable(result(tool)));
    QVERIFY(!stop->isEnabled());
    QVERIFY(!QFile::exists(tools + QStringLiteral("/enemies.exe.log")));
}

void TestExportCommand::dos_tools_run_through_dosbox()
{
    if (const std::optional<QString> missing = dos_tools_missing())
        QSKIP(qPrintable(*missing));
    qputenv("VRK_DOSBOX", installed_program(QStringLiteral("dosbox"))->toLocal8Bit());
    list_worked_example();
    const QString photo_folder = make_folder(QStringLiteral("photo folder"));
    QVERIFY(make_dos_tool(photo_folder + QStringLiteral("/ENEMIES.EXE"), 0,
                          QStringLiteral("ENEMIES.LOG"))
                .ok());
    QVERIFY(
        make_dos_tool(photo_folder + QStringLiteral("/PHOTOS.EXE"), 3, QStringLiteral("PHOTOS.LOG"))
            .ok());
    export_to(make_folder(QStringLiteral("scripts")) + QStringLiteral("/cup"),
              photo_folder + QStringLiteral("/faces.pic"));
    QVERIFY(compiler_done());
    QCOMPARE(output(0), QStringLiteral("tail= CUP.TRN CUP.TRN\nfolder=C:\\"));
    QCOMPARE(output(1), QStringLiteral("tail= FACES.PIC FACES.PIC\nfolder=C:\\"));
    QCOMPARE(compiler()->panel(0).command_line->text(),
             QStringLiteral("'%1/ENEMIES.EXE' CUP.TRN CUP.TRN").arg(photo_folder));
    QVERIFY2(compiler()->panel(0).host->text().startsWith(u"DOSBox: "),
             qPrintable(compiler()->panel(0).host->text()));
    QVERIFY2(result(0).startsWith(u"enemies.exe finished with exit code 0 after "),
             qPrintable(result(0)));
    QVERIFY2(result(1).startsWith(u"Failed: photos.exe finished with exit code 3 after "),
             qPrintable(result(1)));
    QVERIFY(compiler()->isVisible());
    QCOMPARE(read_bytes(photo_folder + QStringLiteral("/ENEMIES.LOG")),
             QByteArray("tail= CUP.TRN CUP.TRN\r\nfolder=C:\\\r\n"));
}

void TestExportCommand::dos_tool_needs_dos_names()
{
    // Any program will do as DOSBox: none is started.
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/dosbox"));
    write_bytes(tools + QStringLiteral("/enemies.exe"), QByteArray("MZ\x90\0", 4));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    export_to(path(QStringLiteral("My Cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    // Only the native tool started.
    QCOMPARE(m_desktop->launches.size(), 1);
    QCOMPARE(m_desktop->launches.first().program, tools + QStringLiteral("/photos.exe"));
    QVERIFY2(result(0).startsWith(u"Failed: enemies.exe did not run: "), qPrintable(result(0)));
    for (const char* part : {"DOS programs see only short file names",
                             "The tournament script's name \"My Cup.trn\" contains a blank",
                             "MYCUP.TRN", "The scripts are written"}) {
        QVERIFY2(result(0).contains(QString::fromLatin1(part)), qPrintable(result(0)));
        QVERIFY2(output(0).contains(QString::fromLatin1(part)), qPrintable(output(0)));
    }
    QVERIFY(!read_bytes(path(QStringLiteral("My Cup.trn"))).isEmpty());
    QVERIFY(QFile::exists(path(QStringLiteral("cup.pic"))));
}

void TestExportCommand::missing_dosbox_is_told()
{
    const QString missing = path(QStringLiteral("nowhere/dosbox"));
    qputenv("VRK_DOSBOX", missing.toLocal8Bit());
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    write_bytes(tools + QStringLiteral("/ENEMIES.EXE"), QByteArray("MZ\x90\0", 4));
    write_bytes(tools + QStringLiteral("/PHOTOS.EXE"), QByteArray("MZ\x90\0", 4));
    export_to(path(QStringLiteral("cup.trn")), path(QStringLiteral("cup.pic")));
    QVERIFY(compiler_done());
    QVERIFY(m_desktop->launches.isEmpty());
    for (int tool = 0; tool < 2; ++tool) {
        // Said first, in the result line too.
        const QString text = result(tool) + output(tool);
        QVERIFY2(result(tool).contains(u"apt install dosbox"), qPrintable(result(tool)));
        for (const QString& part :
             {QStringLiteral("is a DOS program, which runs through DOSBox"),
              QStringLiteral("\"%1\" (named by VRK_DOSBOX) was not found").arg(missing),
              QStringLiteral("apt install dosbox")})
            QVERIFY2(text.contains(part), qPrintable(text));
    }
}

QTEST_MAIN(TestExportCommand)
#include "test_export_command.moc"
