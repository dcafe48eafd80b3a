// File "Export to VRK" in the main window, and the same export through vrk-export.
#include "support/export_fixtures.h"
#include "shell/main_window.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QProcess>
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
}

void TestExportCommand::tools_really_start_in_the_photo_folder()
{
    const QString photo_folder = make_folder(QStringLiteral("photos"));
    const QString tools = make_folder(QStringLiteral("tools"));
    qputenv("PATH", tools.toLocal8Bit());
    install_stand_in(tools + QStringLiteral("/enemies.exe"));
    install_stand_in(tools + QStringLiteral("/photos.exe"));
    m_desktop->set_start_for_real(true);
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
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages.first().text;
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Compiler not started"));
    QVERIFY2(text.contains(u"enemies.exe was not found"), qPrintable(text));
    QVERIFY2(text.contains(u"photos.exe was not found"), qPrintable(text));
    QVERIFY2(text.contains(path(QStringLiteral("no tools"))), qPrintable(text));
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
    // Both were tried; each failure is told once, and the scripts stay written.
    QCOMPARE(m_desktop->launches.size(), 2);
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Compiler not started"));
    const QString text = m_desktop->messages.first().text;
    QCOMPARE(text.count(u"permission denied"), 2);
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
    // Only the missing tools are told.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Compiler not started"));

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

QTEST_MAIN(TestExportCommand)
#include "test_export_command.moc"
