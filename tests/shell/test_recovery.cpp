// Unsaved work kept in a recovery copy and given back after a run that did not end cleanly.
#include "files/pilot_record.h"
#include "files/recovery_copy.h"
#include "files/tournament_project_file.h"
#include "pilot_editor/pilot_editor.h"
#include "shell/recovery_controller.h"
#include "shell/start_up.h"
#include "support/main_window_fixture.h"
#include "support/test_files.h"

#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUndoStack>

#include <csignal>
#include <memory>

using namespace vrk;
using namespace vrk::testing;
using namespace std::chrono_literals;

namespace {

// What a killed run left: a copy with no lock beside it.
QString leave_copy(const QString& folder, const RecoveryCopy& copy)
{
    QDir().mkpath(folder);
    const QString file = QDir(folder).filePath(QStringLiteral("run-99999-dead.recovery"));
    write_bytes(file, encode_recovery_copy(copy));
    return file;
}

// Gives the file at `path` a time of its own, as another program's write does (one within the
// same millisecond as ours would keep the old one).
void set_modified(const QString& path, const QDateTime& when)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadWrite) ||
        !file.setFileTime(when, QFileDevice::FileModificationTime))
        qFatal("cannot set the time of %s", qPrintable(path));
}

// A copy of a pilot named `name` alone, belonging to `pilot_file` as that file is now.
RecoveryCopy pilot_copy_of(const QString& pilot_file, const QString& name)
{
    RecoveryCopy copy;
    copy.changed = QDateTime::currentDateTimeUtc();
    copy.pilot = PilotRecovery{};
    copy.pilot->record.name = name;
    copy.pilot->pilot_file = pilot_file;
    copy.pilot->pilot_stamp = FileStamp::of(pilot_file);
    return copy;
}

RecoveryCopy copy_of(const QString& project_file, const QStringList& paths)
{
    RecoveryCopy copy;
    copy.changed = QDateTime::currentDateTimeUtc();
    TournamentRecovery tournament;
    tournament.project.properties.tournament_name = QStringLiteral("Winter cup");
    tournament.project.pilot_paths = paths;
    tournament.project_file = project_file;
    tournament.project_stamp = FileStamp::of(project_file);
    copy.tournament = tournament;
    return copy;
}

// The next run of the editor: its main window, with the recovery of the copies in `store`
// following its pilot editor.
struct NextRun {
    explicit NextRun(const QString& store)
    {
        // Nothing here needs the keyboard focus.
        main.open();
        recovery = std::make_unique<RecoveryController>(main.window->document(), *main.desktop,
                                                        main.window.get(), store);
        recovery->follow_pilot_editor(*main.window);
    }
    // Recover, for the newest copy left; the pilot editor it opened, if any.
    PilotEditor* recover()
    {
        main.desktop->answer(QMessageBox::Yes);
        recovery->offer_left_copies();
        return main.window->windows().pilot_editor.existing();
    }

    MainWindowFixture main;
    std::unique_ptr<RecoveryController> recovery;
};

} // namespace

class TestRecovery : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void the_question_names_what_it_recovers_data();
    void the_question_names_what_it_recovers();
    void recover_shows_the_tournament_as_it_was();
    void discard_and_later();
    void a_file_changed_since_stays_changed();
    void the_copy_follows_the_work_and_goes_at_a_clean_end();
    void the_copy_follows_the_pilot_editor();
    void recover_opens_the_pilot_in_the_editor();
    void a_pilot_file_changed_since_data();
    void a_pilot_file_changed_since();
    void a_killed_editor_leaves_its_work_data();
    void a_killed_editor_leaves_its_work();
    void a_logout_keeps_the_work_data();
    void a_logout_keeps_the_work();
};

void TestRecovery::the_question_names_what_it_recovers_data()
{
    QTest::addColumn<QString>("project");
    QTest::addColumn<bool>("with_pilot");
    QTest::addColumn<QString>("pilot");
    QTest::addColumn<QString>("asked");
    QTest::newRow("both with files")
        << "/u/cup.tor" << true << "/u/ace.plr"
        << "Recover the unsaved tournament \"cup.tor\" (changed %1) and the pilot \"ace.plr\"?";
    QTest::newRow("new ones") << "" << true << ""
                              << "Recover the new tournament (changed %1) and a new pilot?";
    QTest::newRow("tournament only") << "/u/cup.tor" << false << ""
                                     << "Recover the unsaved tournament \"cup.tor\" (changed %1)?";
}

void TestRecovery::the_question_names_what_it_recovers()
{
    QFETCH(QString, project);
    QFETCH(bool, with_pilot);
    QFETCH(QString, pilot);
    QFETCH(QString, asked);
    RecoveryCopy copy = copy_of(project, {});
    if (with_pilot) {
        copy.pilot = PilotRecovery{};
        copy.pilot->pilot_file = pilot;
    }
    const QString time = copy.changed.toLocalTime().toString(QStringLiteral("HH:mm"));
    QCOMPARE(recovery_question(copy),
             QStringLiteral("The editor did not close properly. ") + asked.arg(time));
}

void TestRecovery::recover_shows_the_tournament_as_it_was()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    const QStringList saved_paths{make_named_pilot(folder, QStringLiteral("Ace"))};
    QVERIFY(write_tournament_project(project, {TournamentProperties{}, saved_paths}).ok());
    const QStringList unsaved_paths{saved_paths[0],
                                    make_named_pilot(folder, QStringLiteral("Bolt")),
                                    QStringLiteral("relative.plr")};
    const QString store = folder.filePath(QStringLiteral("recovery"));
    const QString left = leave_copy(store, copy_of(project, unsaved_paths));

    MainWindowFixture main;
    // Nothing here needs the keyboard focus.
    main.open();
    RecoveryController recovery(main.window->document(), *main.desktop, main.window.get(), store);
    main.desktop->answer(QMessageBox::Yes);
    recovery.offer_left_copies();

    QCOMPARE(main.desktop->messages.size(), 1);
    const auto& asked = main.desktop->messages[0];
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(asked.button_texts.size(), 2);
    QCOMPARE(asked.button_texts[0].second, QStringLiteral("Recover"));
    QCOMPARE(asked.button_texts[1].second, QStringLiteral("Later"));

    TournamentDocument& document = main.window->document();
    QCOMPARE(document.pilot_entries(), unsaved_paths);
    QCOMPARE(document.properties().tournament_name, QStringLiteral("Winter cup"));
    QCOMPARE(QFileInfo(document.file()).canonicalFilePath(),
             QFileInfo(project).canonicalFilePath());
    QVERIFY(document.is_changed());
    QVERIFY(main.window->windowTitle().startsWith(u'*'));
    QVERIFY(!QFileInfo::exists(left));
    // This run keeps the recovered work as its own from now on.
    QVERIFY(QFileInfo::exists(recovery.store().file()));

    // Saved, the project holds exactly what was shown.
    QVERIFY(document.save().ok());
    const Result<TournamentProject> written = read_tournament_project(project);
    QVERIFY(written.ok());
    QCOMPARE(written.value(), copy_of(project, unsaved_paths).tournament->project);
}

void TestRecovery::discard_and_later()
{
    QTemporaryDir dir;
    const QString store = QDir(dir.path()).filePath(QStringLiteral("recovery"));
    const QString left = leave_copy(store, copy_of({}, {QStringLiteral("/x/a.plr")}));
    MainWindowFixture main;
    // Nothing here needs the keyboard focus.
    main.open();
    RecoveryController recovery(main.window->document(), *main.desktop, main.window.get(), store);

    main.desktop->answer(QMessageBox::Cancel); // Later
    recovery.offer_left_copies();
    QVERIFY(QFileInfo::exists(left));
    QCOMPARE(main.window->document().pilot_count(), 0);

    main.desktop->answer(QMessageBox::Discard);
    recovery.offer_left_copies();
    QVERIFY(!QFileInfo::exists(left));
    QCOMPARE(main.window->document().pilot_count(), 0);
    QVERIFY(!main.window->document().is_changed());

    // Nothing left: no question at all.
    recovery.offer_left_copies();
    QCOMPARE(main.desktop->messages.size(), 2);
}

void TestRecovery::a_file_changed_since_stays_changed()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    const QStringList paths{make_named_pilot(folder, QStringLiteral("Ace"))};
    QVERIFY(write_tournament_project(project, {TournamentProperties{}, {}}).ok());
    RecoveryCopy copy = copy_of(project, paths);
    const QString store = folder.filePath(QStringLiteral("recovery"));
    leave_copy(store, copy);
    // Another program writes the project after the copy was taken; it then holds what the
    // copy holds, yet the recovered tournament must not pass for saved.
    QVERIFY(write_tournament_project(project, copy.tournament->project).ok());

    MainWindowFixture main;
    // Nothing here needs the keyboard focus.
    main.open();
    RecoveryController recovery(main.window->document(), *main.desktop, main.window.get(), store);
    main.desktop->answer(QMessageBox::Yes);
    recovery.offer_left_copies();
    QCOMPARE(main.window->document().pilot_entries(), paths);
    QVERIFY(main.window->document().is_changed());
    // Save asks before it replaces the other program's version; No keeps that version.
    QVERIFY(main.window->document().kept_mine());
    const QByteArray theirs = read_bytes(project);
    main.desktop->answer(QMessageBox::No);
    QVERIFY(!main.window->save_project());
    QVERIFY2(main.desktop->last_message_text().contains(u"was changed by another program"),
             qPrintable(main.desktop->last_message_text()));
    QCOMPARE(read_bytes(project), theirs);
}

void TestRecovery::the_copy_follows_the_work_and_goes_at_a_clean_end()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString store = folder.filePath(QStringLiteral("recovery"));
    const QString pilot = make_named_pilot(folder, QStringLiteral("Ace"));
    QString copy_file;
    {
        MainWindowFixture main;
        // Nothing here needs the keyboard focus.
        main.open();
        RecoveryController recovery(main.window->document(), *main.desktop, main.window.get(),
                                    store);
        main.window->add_pilot_files({pilot});
        // Within two seconds of the change.
        QTRY_VERIFY_WITH_TIMEOUT(
            !recovery.store().file().isEmpty() && QFileInfo::exists(recovery.store().file()), 2000);
        copy_file = recovery.store().file();
        QTRY_VERIFY(!read_bytes(copy_file).isEmpty());
        const Result<RecoveryCopy> kept = decode_recovery_copy(read_bytes(copy_file), copy_file);
        QVERIFY2(kept.ok(), qPrintable(kept.error()));
        QVERIFY(kept.value().tournament);
        QCOMPARE(kept.value().tournament->project.pilot_paths, QStringList{pilot});

        // Undone back to the state last saved: nothing is left to recover.
        main.window->document().undo_stack()->undo();
        QTRY_VERIFY(!QFileInfo::exists(copy_file));
        main.window->document().undo_stack()->redo();
        QTRY_VERIFY(QFileInfo::exists(copy_file));
    }
    QVERIFY(!QFileInfo::exists(copy_file));
    QCOMPARE(QDir(store).entryList(QDir::Files), QStringList());
}

void TestRecovery::the_copy_follows_the_pilot_editor()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString ace = make_named_pilot(folder, QStringLiteral("Ace"));
    MainWindowFixture main;
    // Nothing here needs the keyboard focus.
    main.open();
    RecoveryController recovery(main.window->document(), *main.desktop, main.window.get(),
                                folder.filePath(QStringLiteral("recovery")));
    recovery.follow_pilot_editor(*main.window);
    main.window->open_pilot_editor();
    PilotEditor& editor = main.window->windows().pilot_editor.get();
    QVERIFY(editor.load_file(ace));
    const FileStamp loaded = FileStamp::of(ace);
    // Touched, not changed, after the load: the editor asks nothing, and the copy keeps the
    // file as it was loaded.
    set_modified(ace, QDateTime::currentDateTimeUtc().addSecs(-3600));
    PilotRecord changed = editor.record();
    changed.name = QStringLiteral("Ace the second");
    editor.apply(changed, QStringLiteral("Name"));

    QTRY_VERIFY_WITH_TIMEOUT(
        !recovery.store().file().isEmpty() && !read_bytes(recovery.store().file()).isEmpty(), 3000);
    const QString copy_file = recovery.store().file();
    const Result<RecoveryCopy> kept = decode_recovery_copy(read_bytes(copy_file), copy_file);
    QVERIFY2(kept.ok(), qPrintable(kept.error()));
    QVERIFY(!kept.value().tournament);
    QVERIFY(kept.value().pilot);
    QCOMPARE(kept.value().pilot->record.name, QStringLiteral("Ace the second"));
    QCOMPARE(kept.value().pilot->pilot_file, editor.file());
    QCOMPARE(kept.value().pilot->pilot_stamp, loaded);
    QVERIFY(main.desktop->messages.isEmpty());

    // Dropped with "Return (w/o saving)": nothing is left to recover.
    editor.return_without_saving();
    QTRY_VERIFY(!QFileInfo::exists(copy_file));
}

void TestRecovery::recover_opens_the_pilot_in_the_editor()
{
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString ace = make_named_pilot(folder, QStringLiteral("Ace"));
    RecoveryCopy copy = pilot_copy_of(ace, QStringLiteral("Ace, half made"));
    copy.pilot->record.speed = QStringLiteral("7");
    const QString store = folder.filePath(QStringLiteral("recovery"));
    leave_copy(store, copy);

    NextRun next(store);
    PilotEditor* editor = next.recover();
    MainWindowFixture& main = next.main;
    QVERIFY(main.desktop->messages[0].text.contains(QStringLiteral("the pilot \"Ace.plr\"")));
    QVERIFY(editor);
    QTRY_VERIFY(editor->isVisible());
    QCOMPARE(editor->file(), QFileInfo(ace).absoluteFilePath());
    QCOMPARE(editor->record().name, QStringLiteral("Ace, half made"));
    QCOMPARE(editor->record().speed, QStringLiteral("7"));
    QVERIFY(editor->windowTitle().startsWith(u'*'));
    // The tournament was not part of the copy and stays as it was.
    QVERIFY(!main.window->document().is_changed());
    editor->return_without_saving();
}

void TestRecovery::a_pilot_file_changed_since_data()
{
    QTest::addColumn<QString>("since"); // what became of the pilot's file after the copy
    QTest::addColumn<bool>("kept_mine");
    QTest::newRow("unchanged") << "unchanged" << false;
    QTest::newRow("changed by another program") << "changed" << true;
    QTest::newRow("gone") << "gone" << true;
    // The stamp it has was taken as the copy was written: the file may have changed before.
    QTest::newRow("unchanged, in a copy without the stamp as loaded") << "older copy" << true;
}

// The counterpart of the tournament's case for the pilot: a recovered pilot whose file is no
// longer the version it was based on is kept over that file, and Save asks before it replaces
// it; No leaves the file as the other program made it.
void TestRecovery::a_pilot_file_changed_since()
{
    QFETCH(QString, since);
    QFETCH(bool, kept_mine);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString ace = make_named_pilot(folder, QStringLiteral("Ace"));
    const RecoveryCopy copy = pilot_copy_of(ace, QStringLiteral("Ace the unsaved"));
    QByteArray bytes = encode_recovery_copy(copy);
    if (since == u"older copy") {
        QJsonObject object = QJsonDocument::fromJson(bytes).object();
        QJsonObject pilot = object.value(u"pilot").toObject();
        QVERIFY(pilot.contains(u"pilot_base_stamp"));
        pilot.remove(u"pilot_base_stamp");
        object[u"pilot"] = pilot;
        bytes = QJsonDocument(object).toJson();
    }
    const QString store = folder.filePath(QStringLiteral("recovery"));
    write_bytes(leave_copy(store, copy), bytes);
    if (since == u"changed") {
        PilotRecord theirs;
        theirs.name = QStringLiteral("Theirs");
        QVERIFY(write_pilot_file(ace, theirs).ok());
        set_modified(ace, QDateTime::currentDateTimeUtc().addSecs(3600));
    } else if (since == u"gone") {
        QVERIFY(QFile::remove(ace));
    }
    const QByteArray on_disk = read_bytes(ace);

    NextRun next(store);
    PilotEditor* editor = next.recover();
    MainWindowFixture& main = next.main;
    QVERIFY(editor);
    QCOMPARE(editor->record().name, QStringLiteral("Ace the unsaved"));
    // Gone or not, it is still the pilot's file.
    QCOMPARE(editor->file(), ace);
    QVERIFY(editor->windowTitle().startsWith(u'*'));
    QCOMPARE(editor->kept_mine(), kept_mine);
    QCOMPARE(main.desktop->messages.size(), 1);
    // This run's copy is still based on the version the recovered one was: were it left behind
    // too, the next run would decide the same.
    const RecoveryCopy again = next.recovery->snapshot();
    QVERIFY(again.pilot);
    QCOMPARE(file_changed_since(ace, again.pilot->pilot_stamp), kept_mine);

    // Save asks only where there is another version to replace.
    const bool asks = kept_mine && since != u"gone";
    if (asks)
        main.desktop->answer(QMessageBox::No);
    editor->save_pilot();
    QCOMPARE(main.desktop->messages.size(), asks ? 2 : 1);
    if (asks) {
        QCOMPARE(main.desktop->last_message_text(),
                 QStringLiteral("Ace.plr was changed by another program. Replace it with this "
                                "pilot?"));
        QCOMPARE(read_bytes(ace), on_disk);
        QVERIFY(editor->windowTitle().startsWith(u'*'));
    } else {
        QCOMPARE(read_pilot_file(ace).value().name, QStringLiteral("Ace the unsaved"));
        QVERIFY(!editor->windowTitle().startsWith(u'*'));
    }
    editor->return_without_saving();
}

void TestRecovery::a_killed_editor_leaves_its_work_data()
{
    QTest::addColumn<int>("signal");
    QTest::newRow("SIGKILL") << int(SIGKILL);
    // A crash: the copy on disk is all there is.
    QTest::newRow("SIGABRT") << int(SIGABRT);
    // What a logout or a shutdown sends: the copy must outlive the orderly end.
    QTest::newRow("SIGTERM") << int(SIGTERM);
    QTest::newRow("SIGHUP") << int(SIGHUP);
}

// The real program, with a tournament changed on its command line, ended once its copy is
// written: the next run finds the work.
void TestRecovery::a_killed_editor_leaves_its_work()
{
    QFETCH(int, signal);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    const QStringList saved{make_named_pilot(folder, QStringLiteral("Ace"))};
    QVERIFY(write_tournament_project(project, {TournamentProperties{}, saved}).ok());
    const QString added = make_named_pilot(folder, QStringLiteral("Bolt"));

    QProcess editor;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("XDG_DATA_HOME"), folder.filePath(QStringLiteral("data")));
    environment.insert(QStringLiteral("XDG_CONFIG_HOME"),
                       folder.filePath(QStringLiteral("config")));
    if (environment.value(QStringLiteral("DISPLAY")).isEmpty())
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    editor.setProcessEnvironment(environment);
    editor.start(qEnvironmentVariable("VRK_TEST_BIN") + QStringLiteral("/vrk-editor"),
                 {project, added});
    QVERIFY(editor.waitForStarted());
    const QString store = folder.filePath(QStringLiteral("data/vrk-editor/recovery"));
    const auto copy_written = [&] {
        const QStringList copies = QDir(store).entryList({QStringLiteral("*.recovery")});
        return !copies.isEmpty() && QFileInfo(QDir(store).filePath(copies[0])).size() > 0;
    };
    // The splash hands over after 2.5 s; the copy follows the change within 2 s.
    QTRY_VERIFY_WITH_TIMEOUT(copy_written(), 15000);
    ::kill(pid_t(editor.processId()), signal);
    QVERIFY(editor.waitForFinished(10000));
    QCOMPARE(editor.exitStatus(), QProcess::CrashExit);

    const LeftRecoveries left = RecoveryStore::left_behind(store, 720h);
    QVERIFY2(left.problems.isEmpty(), qPrintable(left.problems.join(u'\n')));
    QCOMPARE(left.copies.size(), 1);
    const auto& tournament = left.copies[0].copy.tournament;
    QVERIFY(tournament);
    QCOMPARE(tournament->project.pilot_paths, saved + QStringList{added});
    QCOMPARE(QFileInfo(tournament->project_file).canonicalFilePath(),
             QFileInfo(project).canonicalFilePath());
}

void TestRecovery::a_logout_keeps_the_work_data()
{
    QTest::addColumn<bool>("saved_before"); // the tournament has a project file
    QTest::addColumn<bool>("may_ask");      // the session manager lets the editor ask
    QTest::addColumn<int>("answer");        // to "Save changes to ...?"
    QTest::addColumn<bool>("logout_goes");
    QTest::addColumn<bool>("saved");
    QTest::addColumn<bool>("copy_left"); // by the end that follows
    QTest::newRow("no leave to ask") << true << false << 0 << true << false << true;
    QTest::newRow("Save") << true << true << int(QMessageBox::Save) << true << true << false;
    // The session may still end the editor at any moment: the copy stays.
    QTest::newRow("Discard") << true << true << int(QMessageBox::Discard) << true << false << true;
    // The editor goes on, and a clean end later removes the copy as ever.
    QTest::newRow("Cancel") << true << true << int(QMessageBox::Cancel) << false << false << false;
    // Save As for the new tournament, cancelled: nothing is saved, the logout stops.
    QTest::newRow("Save, Save As cancelled")
        << false << true << int(QMessageBox::Save) << false << false << false;
}

// The session manager's request to save before a logout: the copy is written at once, before
// any question, and after the answer it holds what is still unsaved.
void TestRecovery::a_logout_keeps_the_work()
{
    QFETCH(bool, saved_before);
    QFETCH(bool, may_ask);
    QFETCH(int, answer);
    QFETCH(bool, logout_goes);
    QFETCH(bool, saved);
    QFETCH(bool, copy_left);
    QTemporaryDir dir;
    const QDir folder(dir.path());
    const QString project = folder.filePath(QStringLiteral("cup.tor"));
    const QStringList paths{make_named_pilot(folder, QStringLiteral("Ace")),
                            make_named_pilot(folder, QStringLiteral("Bolt"))};
    QVERIFY(write_tournament_project(project, {TournamentProperties{}, {paths[0]}}));
    // The copy goes where the editor keeps it.
    const QByteArray data_home = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", folder.filePath(QStringLiteral("data")).toLocal8Bit());
    const auto restore = qScopeGuard([&data_home] { qputenv("XDG_DATA_HOME", data_home); });
    const QString store = default_recovery_folder();
    QVERIFY(store.startsWith(dir.path()));

    ScriptedDesktop desktop;
    {
        // Bolt added to the project, or to a new tournament.
        StartUp start_up(desktop,
                         saved_before ? QStringList{project, paths[1]} : QStringList{paths[1]});
        start_up.start();
        start_up.splash().time_is_up();
        QVERIFY(start_up.main_window());
        const TournamentDocument& document = start_up.main_window()->document();
        QTRY_COMPARE(document.pilot_count(), saved_before ? 2 : 1);
        QVERIFY(document.is_changed());
        if (answer)
            desktop.answer(QMessageBox::StandardButton(answer));
        bool copy_before_asking = false;
        const bool goes = start_up.save_for_logout([&] {
            const QString copy = start_up.recovery()->store().file();
            copy_before_asking = !copy.isEmpty() && QFileInfo::exists(copy);
            return may_ask;
        });
        QVERIFY2(copy_before_asking, "the copy was not written before the question");
        QCOMPARE(goes, logout_goes);
        QCOMPARE(desktop.messages.size(), may_ask ? 1 : 0);
        if (may_ask)
            QVERIFY2(desktop.messages[0].text.startsWith(u"Save changes to"),
                     qPrintable(desktop.messages[0].text));
        QCOMPARE(read_tournament_project(project).value().pilot_paths.size(), saved ? 2 : 1);
        // At once, as the end may come before the copy's timer: a saved tournament leaves
        // nothing to recover.
        QCOMPARE(QFileInfo::exists(start_up.recovery()->store().file()), !saved);
    }
    // The end: the session's, or after a cancelled logout the user's (Exit, with Discard).
    const LeftRecoveries left = RecoveryStore::left_behind(store, 720h);
    QVERIFY2(left.problems.isEmpty(), qPrintable(left.problems.join(u'\n')));
    QCOMPARE(left.copies.size(), copy_left ? 1 : 0);
    if (copy_left) {
        QVERIFY(left.copies[0].copy.tournament);
        QCOMPARE(left.copies[0].copy.tournament->project.pilot_paths, paths);
    }
}

QTEST_MAIN(TestRecovery)
#include "test_recovery.moc"
