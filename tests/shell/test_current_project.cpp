// The current project: its title, the question before changes are lost, Save to it without a
// dialog, Save As, and "Open Recent".
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "shell/project_memory.h"
#include "shell/project_watcher.h"
#include "shell/start_up.h"
#include "support/export_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_windows.h"
#include "support/written_bytes.h"
#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/settings.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QMenu>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

using namespace vrk;
using vrk::testing::project_bytes;
using vrk::testing::read_bytes;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

namespace {

// Drives a real main window against a scripted desktop and settings held in memory, and checks
// what becomes of the open project when it is edited, saved, replaced or changed on disk. A test
// first queues the replies that file dialogs and message boxes will get, then triggers a menu
// action by its object name, and last compares the recorded dialogs and messages, the document and
// the bytes on disk. Replies have to be queued before the action, because the action asks for them
// while it runs. Tests of changes made by other programs let the event loop run until the notice
// arrives. Window, desktop, settings and folder are made anew for each test.
const QString plain_title = QStringLiteral("Vorrkan - Tournament Editor");

// The project most tests start from. Both properties set here differ from a default
// TournamentProperties, so a return to the presets shows as a change. The pilot paths name files
// that no test creates: the list and the project file work with the paths alone. It is returned by
// value, so a test can alter its copy and still compare with a fresh cup().
TournamentProject cup()
{
    TournamentProperties properties;
    properties.tournament_name = QStringLiteral("Spring Cup");
    properties.registration_fee = QStringLiteral("100");
    return {properties, {QStringLiteral("/pilots/one.plr"), QStringLiteral("/pilots/two.plr")}};
}

} // namespace

// Qt Test runs the private slots as test functions, with init() before and cleanup() after each of
// them, and again for each data row. A slot whose name ends in _data fills the table for the slot
// of the same name without that ending.
class TestCurrentProject : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void title_names_the_project_and_its_changes();
    void changes_are_found_by_comparing();
    void properties_closed_by_their_close_box_are_a_change();
    void save_writes_to_the_project_file_without_a_dialog();
    void failed_save_keeps_the_project_as_it_was();
    void question_before_changes_go_data();
    void question_before_changes_go();
    void save_as_keeps_the_old_file();
    void save_as_asks_before_replacing();
    void change_by_another_program_data();
    void change_by_another_program();
    void change_by_another_program_waits_for_a_dialog();
    void removal_by_another_program();
    void own_save_raises_no_question();
    void changed_pilot_file_refreshes_its_entry();
    void recent_project_that_cannot_be_read_stays();
    void reload_after_saving_shows_what_was_saved();
    void keys_data();
    void keys();
    void recent_projects_most_recent_first();
    void recent_project_that_is_gone_is_dropped();
    void recent_list_is_cleared();
    void recent_list_holds_ten();
    void command_line_project_counts_as_recent();
    void script_names_are_kept_per_project();

private:
    // Finds the action by object name anywhere below the window. The result is null for a name no
    // action has, so trigger() has to be given one that exists.
    QAction* action(const QString& name) const { return m_window->findChild<QAction*>(name); }
    void trigger(const char* name) { action(QString::fromLatin1(name))->trigger(); }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // The tournament's properties are read and set through this dialog even while it is not shown,
    // and the document takes them into account when it looks for changes.
    TournamentPropertiesDialog& properties() { return m_window->windows().properties.get(); }
    // The title once the window has caught up with the list.
    QString title()
    {
        // The title is brought up to date from the event loop, so reading it directly after an
        // edit could give the one from before the edit.
        QCoreApplication::processEvents();
        return m_window->windowTitle();
    }
    // Writes `project` to NAME and loads it: the tournament is then unchanged.
    QString load(const QString& name, const TournamentProject& project = cup())
    {
        const QString file = path(name);
        // QVERIFY cannot be used here: on failure it returns without a value, which a function
        // returning a QString does not allow. qFatal ends the whole run instead.
        if (!write_tournament_project(file, project))
            qFatal("cannot write %s", qPrintable(file));
        m_window->open_project_file(file, false);
        return file;
    }
    // The texts of the menu as it stands, with the "&" marks of the menu keys left in. Separators
    // are skipped, so an empty list gives just "Clear list".
    QStringList recent_entries() const
    {
        QStringList texts;
        for (QAction* entry :
             m_window->findChild<QMenu*>(QStringLiteral("mnufilerecent"))->actions()) {
            if (!entry->isSeparator())
                texts << entry->text();
        }
        return texts;
    }

    // The window is built on the desktop and the settings by reference, so both are declared
    // before it: members are destroyed in reverse order, which takes the window down first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MemorySettings> m_settings;
    std::unique_ptr<MainWindow> m_window;
};

// A fresh folder and fresh settings keep the files and the recent list of one test, or of one data
// row, out of the next.
void TestCurrentProject::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_settings = std::make_unique<MemorySettings>();
    m_window = std::make_unique<MainWindow>(*m_desktop, *m_settings);
}

// Takes things down in the reverse order of init(). The window goes first because it refers to the
// desktop and the settings, and discarded windows are dropped while those two still exist.
void TestCurrentProject::cleanup()
{
    m_window.reset();
    vrk::testing::drop_discarded_windows();
    m_settings.reset();
    m_desktop.reset();
    m_dir.reset();
}

void TestCurrentProject::title_names_the_project_and_its_changes()
{
    // A new window holds an untitled, unchanged tournament: neither a file name nor the "*" mark
    // shows.
    QCOMPARE(title(), plain_title);
    QVERIFY(m_window->document().file().isEmpty());

    // "Add pilot", as a user adds one.
    const QString pilot = path(QStringLiteral("ace.plr"));
    QVERIFY(write_pilot_file(pilot, PilotRecord{}));
    m_desktop->choose(pilot);
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Command4")),
                      Qt::LeftButton);
    QCOMPARE(m_window->document().pilot_entries(), QStringList{pilot});
    QCOMPARE(title(), u'*' + plain_title);

    // The name is chosen without an ending, and the project ends up in cup.tor: Save adds ".tor".
    // As the tournament has no file yet, this first Save needs the dialog's reply.
    m_desktop->choose(path(QStringLiteral("cup")));
    trigger("mnufilesafe");
    QCOMPARE(m_window->document().file(), path(QStringLiteral("cup.tor")));
    QCOMPARE(title(), QStringLiteral("cup.tor - ") + plain_title);

    // Now that there is a file, the mark stands before its name. The Save that follows has no
    // reply queued, as it writes to cup.tor without asking.
    m_window->document().replace_pilots({pilot, QStringLiteral("/p/b.plr")});
    QCOMPARE(title(), QStringLiteral("*cup.tor - ") + plain_title);
    trigger("mnufilesafe");
    QCOMPARE(title(), QStringLiteral("cup.tor - ") + plain_title);

    load(QStringLiteral("other.tor"));
    QCOMPARE(title(), QStringLiteral("other.tor - ") + plain_title);

    // New drops both the name and the file. The project just loaded is unchanged, so no question
    // comes up, which the empty message list below confirms.
    trigger("mnufilenew");
    QCOMPARE(title(), plain_title);
    QVERIFY(m_window->document().file().isEmpty());
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));

    // The window system is given the name as it is, even one that holds Qt's placeholder.
    load(QStringLiteral("odd [*] name.tor"));
    // windowHandle() is null until the native window exists, so the window is shown first. The
    // handle's title is compared, not windowTitle(), because Qt replaces the "[*]" placeholder
    // only on the way to the window system.
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    QCOMPARE(m_window->windowHandle()->title(),
             QStringLiteral("odd [*] name.tor - ") + plain_title);
}

// A change is a difference from the project last loaded or saved, not a record that something was
// edited. An edit that is undone by hand therefore clears the mark again.
void TestCurrentProject::changes_are_found_by_comparing()
{
    load(QStringLiteral("cup.tor"));
    QVERIFY(!m_window->document().is_changed());

    // Moving a pilot and moving it back, or typing a value and taking it out again, leaves
    // the project Save would write as it was.
    m_window->document().replace_pilots({cup().pilot_paths.at(1), cup().pilot_paths.at(0)});
    QVERIFY(m_window->document().is_changed());
    m_window->document().replace_pilots(cup().pilot_paths);
    QVERIFY(!m_window->document().is_changed());

    // Only one field differs from the loaded project, which is enough to count as a change. It is
    // set on the dialog without opening it, and the document has to notice all the same.
    TournamentProperties typed = cup().properties;
    typed.all_page_3 = QStringLiteral("x");
    properties().set_properties(typed);
    QVERIFY(m_window->document().is_changed());
    QCOMPARE(title(), QStringLiteral("*cup.tor - ") + plain_title);
    properties().set_properties(cup().properties);
    QVERIFY(!m_window->document().is_changed());
}

void TestCurrentProject::properties_closed_by_their_close_box_are_a_change()
{
    load(QStringLiteral("cup.tor"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    trigger("mnutourprop");
    QWidget* dialog = vrk::testing::shown_window(QStringLiteral("Form5"));
    QVERIFY(dialog);
    // The close box returns the properties to their presets, which differ from the cup's.
    dialog->close();
    vrk::testing::drop_discarded_windows();
    // Read without title(), so no further turn of the event loop is given here: the mark has to be
    // there by now.
    QCOMPARE(m_window->windowTitle(), QStringLiteral("*cup.tor - ") + plain_title);
    QCOMPARE(properties().properties(), TournamentProperties{});
}

void TestCurrentProject::save_writes_to_the_project_file_without_a_dialog()
{
    const QString file = load(QStringLiteral("cup.tor"));
    // The expected project is built apart from the window, so that the file is compared with what
    // should have been written and not with what the document says it holds.
    TournamentProject changed = cup();
    changed.pilot_paths.append(QStringLiteral("/pilots/three.plr"));
    m_window->document().replace_pilots(changed.pilot_paths);
    trigger("mnufilesafe");
    QVERIFY(m_desktop->dialogs.isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(read_bytes(file), project_bytes(changed));
    QVERIFY(!m_window->document().is_changed());
}

// A Save As that fails must leave three things alone: the document's file, its changed mark and
// the old file's bytes.
void TestCurrentProject::failed_save_keeps_the_project_as_it_was()
{
    const QString file = load(QStringLiteral("cup.tor"));
    m_window->document().replace_pilots({QStringLiteral("/p/x.plr")});
    // Save As to a folder fails: the tournament keeps its file and stays changed.
    const QString folder = path(QStringLiteral("a folder.tor"));
    // A folder of the chosen name makes the write fail. The name ends in ".tor" already, so the
    // path tried is the folder's own.
    QDir().mkpath(folder);
    m_desktop->choose(folder);
    trigger("mnufilesaveas");
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY(m_desktop->messages.first().text.contains(u"not saved"));
    QCOMPARE(m_window->document().file(), file);
    QCOMPARE(title(), QStringLiteral("*cup.tor - ") + plain_title);
    QCOMPARE(read_bytes(file), project_bytes(cup()));
}

// Five commands that could lose changes, each with the same seven situations, make 35 rows. Each
// row says which replies are queued and what has to be true afterwards.
void TestCurrentProject::question_before_changes_go_data()
{
    QTest::addColumn<QString>("command");     // what might throw the changes away
    QTest::addColumn<bool>("has_file");       // the tournament was loaded from cup.tor
    QTest::addColumn<int>("answer");          // to the question; NoButton: none is asked
    QTest::addColumn<QString>("save_dialog"); // "": none, "cancel", or the name chosen
    QTest::addColumn<bool>("goes_on");        // the command does what it does
    QTest::addColumn<bool>("saved");          // the changes are in the file

    const int none = QMessageBox::NoButton;
    const int cancel = QMessageBox::Cancel;
    const int discard = QMessageBox::Discard;
    const int save = QMessageBox::Save;
    for (const char* command : {"Exit", "close", "New", "Load", "Open Recent"}) {
        // Starts a row named, for example, "New, Discard" and fills its first column with the
        // command. It returns the row, so that the lines below stream in the other five columns.
        const auto row = [command](const char* what) -> QTestData& {
            return QTest::addRow("%s, %s", command, what) << QString::fromLatin1(command);
        };
        row("unchanged") << true << none << QString() << true << false;
        row("Cancel") << true << cancel << QString() << false << false;
        row("Discard") << true << discard << QString() << true << false;
        row("Save") << true << save << QString() << true << true;
        row("new tournament, Save cancelled")
            << false << save << QStringLiteral("cancel") << false << false;
        row("new tournament, saved")
            << false << save << QStringLiteral("fresh.tor") << true << true;
        // The same replies as for "Save", but with the opposite outcome: a Save that fails has to
        // stop the command, or the changes would be lost.
        row("Save fails") << true << save << QString() << false << false;
    }
}

void TestCurrentProject::question_before_changes_go()
{
    QFETCH(QString, command);
    QFETCH(bool, has_file);
    QFETCH(int, answer);
    QFETCH(QString, save_dialog);
    QFETCH(bool, goes_on);
    QFETCH(bool, saved);
    // This case has no column of its own and is known by the end of its row name, so the text here
    // and in the data function have to stay the same.
    const bool fails = QByteArray(QTest::currentDataTag()).endsWith("Save fails");

    // What Load and Open Recent would load.
    TournamentProject other = cup();
    other.pilot_paths = {QStringLiteral("/pilots/other.plr")};
    const QString other_file = path(QStringLiteral("other.tor"));
    QVERIFY(write_tournament_project(other_file, other));
    // Written straight to the settings the window uses, so the window's menu does not know of it
    // until the list is read again.
    RecentProjects(*m_settings).add(other_file);

    // Stays empty for a new tournament. The last checks compare the document's file with it, so a
    // cancelled first Save has to leave the document without one.
    QString file;
    if (has_file)
        file = load(QStringLiteral("cup.tor"));
    TournamentProject changed = cup();
    // Only rows that expect a question get another pilot. In the "unchanged" rows the list set
    // below equals the loaded one, and the document still counts as unchanged.
    if (answer != QMessageBox::NoButton)
        changed.pilot_paths.append(QStringLiteral("/pilots/new.plr"));
    // Without a loaded file the window has the default properties, so a Save writes those and not
    // the cup's.
    if (!has_file)
        changed.properties = {};
    m_window->document().replace_pilots(changed.pilot_paths);
    // Done after loading, so the document holds the project and only the Save that follows runs
    // into the folder.
    if (fails) {
        // The project file has turned into a folder.
        QFile::remove(file);
        QDir().mkpath(file);
    }
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));

    // Load opens its file dialog before the question is asked, so its choice is queued ahead of
    // the one for a Save dialog. With "Load, new tournament, saved" the choices are other.tor
    // first and then fresh.tor.
    if (command == u"Load")
        m_desktop->choose(other_file);
    if (answer != QMessageBox::NoButton)
        m_desktop->answer(QMessageBox::StandardButton(answer));
    if (save_dialog == u"cancel")
        m_desktop->cancel();
    else if (!save_dialog.isEmpty())
        m_desktop->choose(path(save_dialog));
    // Dialogs recorded so far are left out of the count below, which is about the command alone.
    const int dialogs_before = int(m_desktop->dialogs.size());

    if (command == u"Exit")
        trigger("mnuexitq");
    else if (command == u"close")
        m_window->close();
    else if (command == u"New")
        trigger("mnufilenew");
    else if (command == u"Load")
        trigger("mnufileload");
    else {
        // The menu reads the list as it opens; other.tor is behind cup.tor once that is loaded.
        Q_EMIT m_window->findChild<QMenu*>(QStringLiteral("mnufilerecent"))->aboutToShow();
        trigger(has_file ? "mnufilerecent2" : "mnufilerecent1");
    }

    // A reply left over would mean that a dialog or question the row expects never came up.
    QVERIFY(m_desktop->script_used_up());
    if (answer == QMessageBox::NoButton) {
        QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    } else {
        // The question comes first. Where the Save fails, the second message is the one that tells
        // of it.
        const ScriptedDesktop::MessageCall& question = m_desktop->messages.constFirst();
        QCOMPARE(question.text, has_file ? QStringLiteral("Save changes to cup.tor?")
                                         : QStringLiteral("Save changes to the new tournament?"));
        QCOMPARE(question.buttons, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
        QVERIFY(question.title.isEmpty());
        // A failed Save says so as well.
        QVERIFY2(m_desktop->messages.size() == (fails ? 2 : 1),
                 qPrintable(m_desktop->last_message_text()));
    }
    // The first Save of a new tournament asks for its file, as Save does.
    const int load_dialogs = command == u"Load" ? 1 : 0;
    // "Load, Cancel" gives 1 + 0, since the file was chosen before the question. "Load, new
    // tournament, saved" gives 1 + 1, and "Exit, Save" gives 0 + 0 because the project has a file
    // to write to.
    QCOMPARE(m_desktop->dialogs.size() - dialogs_before,
             load_dialogs + (save_dialog.isEmpty() ? 0 : 1));

    const QString saved_to = has_file ? file : path(save_dialog);
    // If nothing was saved, a project file that was there before has to hold the cup as first
    // written. In the failing rows the path is a folder, so there is nothing to read.
    if (saved)
        QCOMPARE(read_bytes(saved_to), project_bytes(changed));
    else if (has_file && !fails)
        QCOMPARE(read_bytes(file), project_bytes(cup()));

    // Both close the window when they go on. Nothing was loaded in its place then, so the test
    // ends there. A command that was stopped leaves the window open and falls through to the last
    // checks.
    if (command == u"Exit" || command == u"close") {
        QCOMPARE(m_window->isVisible(), !goes_on);
        if (goes_on)
            return;
    } else if (goes_on) {
        // New leads to an empty project with default properties, while Load and Open Recent lead
        // to other.tor. All of them start out unchanged.
        const TournamentProject expected = command == u"New" ? TournamentProject{} : other;
        QCOMPARE(m_window->document().pilot_entries(), expected.pilot_paths);
        QCOMPARE(properties().properties(), expected.properties);
        QVERIFY(!m_window->document().is_changed());
        return;
    }
    // Everything stays as it was: the list, the file, the mark.
    QCOMPARE(m_window->document().pilot_entries(), changed.pilot_paths);
    QCOMPARE(m_window->document().file(), file);
    // Only rows whose command was stopped get here: Cancel, a cancelled Save dialog and a failed
    // Save. Each of them began with changes, and the mark has to survive.
    QVERIFY(m_window->document().is_changed());
}

void TestCurrentProject::change_by_another_program_data()
{
    QTest::addColumn<bool>("reload");
    QTest::newRow("Reload") << true;
    QTest::newRow("Keep mine") << false;
}

// Reload takes over the other program's version. Keeping one's own must not let a later Save
// overwrite that version unasked.
void TestCurrentProject::change_by_another_program()
{
    QFETCH(bool, reload);
    const QString file = load(QStringLiteral("cup.tor"));
    TournamentProject other = cup();
    other.pilot_paths = {QStringLiteral("/pilots/three.plr")};
    // Another program saves as the editor does: a new file renamed over the old one.
    QVERIFY(write_tournament_project(path(QStringLiteral("new.tor")), other));
    // The old file is removed first because QFile::rename() does not replace an existing one. For
    // a moment the path names nothing, and this still has to be reported as a change and not as a
    // removal.
    QVERIFY(QFile::remove(file) && QFile::rename(path(QStringLiteral("new.tor")), file));

    m_desktop->answer(reload ? QMessageBox::Yes : QMessageBox::No);
    // The notice comes through the event loop, which this macro keeps running while it waits, for
    // 10 seconds at most. The reply was queued before, as the question can come up at any point in
    // the wait.
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->messages.size(), 1, 10000);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("cup.tor was changed by another program. Reload it?"));
    if (reload) {
        QCOMPARE(m_window->document().pilot_entries(), other.pilot_paths);
        QVERIFY(!m_window->document().is_changed());
        return;
    }
    // The list is the same as when it was loaded, yet it counts as changed, because the file on
    // disk now holds something else.
    QCOMPARE(m_window->document().pilot_entries(), cup().pilot_paths);
    QVERIFY(m_window->document().is_changed());
    // Save asks before it replaces the other program's version; No keeps it.
    m_desktop->answer(QMessageBox::No);
    // Answering No makes save_project() return false and leaves the other version in place. With
    // Yes, further down, the same call writes the cup over it.
    QVERIFY(!m_window->save_project());
    QCOMPARE(m_desktop->messages.size(), 2);
    QVERIFY(m_desktop->messages.last().text.contains(u"was changed by another program"));
    QCOMPARE(read_tournament_project(file).value(), other);
    m_desktop->answer(QMessageBox::Yes);
    QVERIFY(m_window->save_project());
    QCOMPARE(read_tournament_project(file).value(), cup());
}

// A question over an open dialog would reload the project under it: it waits.
void TestCurrentProject::change_by_another_program_waits_for_a_dialog()
{
    const QString file = load(QStringLiteral("cup.tor"));
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    trigger("mnutourprop");
    auto* dialog = qobject_cast<QDialog*>(vrk::testing::shown_window(QStringLiteral("Form5")));
    QVERIFY(dialog);
    // The test rests on the dialog being modal: it is what the question has to wait for.
    QCOMPARE(QApplication::activeModalWidget(), dialog);
    auto* watcher = m_window->findChild<ProjectWatcher*>();
    QVERIFY(watcher);
    // Set up before the file is replaced, so that the signal cannot be missed. It proves that the
    // change was noticed while the dialog was open, so the missing message further down means
    // waiting and not a change overlooked.
    QSignalSpy noticed(watcher, &ProjectWatcher::project_changed);

    TournamentProject other = cup();
    other.pilot_paths = {QStringLiteral("/pilots/three.plr")};
    QVERIFY(write_tournament_project(path(QStringLiteral("new.tor")), other));
    QVERIFY(QFile::remove(file) && QFile::rename(path(QStringLiteral("new.tor")), file));
    QTRY_VERIFY_WITH_TIMEOUT(!noticed.isEmpty(), 10000);
    // Long enough for the question to have been tried again more than once.
    QTest::qWait(1000);
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(m_window->document().pilot_entries(), cup().pilot_paths);

    // Queued only now, since no question may come up before the dialog is closed.
    m_desktop->answer(QMessageBox::Yes);
    dialog->accept();
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->messages.size(), 1, 10000);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("cup.tor was changed by another program. Reload it?"));
    QCOMPARE(m_window->document().pilot_entries(), other.pilot_paths);
}

// A removal is only told, with no reply queued for it. The project stays in the window and counts
// as changed, since no file holds it any more.
void TestCurrentProject::removal_by_another_program()
{
    const QString file = load(QStringLiteral("cup.tor"));
    QVERIFY(QFile::remove(file));
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->messages.size(), 1, 10000);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("cup.tor was removed or renamed by another program."));
    QVERIFY(m_window->document().is_changed());
    // Save asks where to write it.
    m_desktop->choose(file);
    QVERIFY(m_window->save_project());
    // The document had a file, but as that is gone Save asks for a name as if for a new
    // tournament. Choosing the old path writes the project there again.
    QCOMPARE(m_desktop->dialogs.size(), 1);
    QCOMPARE(read_tournament_project(file).value(), cup());
}

// The watcher must tell the editor's own writes from those of others. Three rounds of two saves
// each replace the file six times in quick succession.
void TestCurrentProject::own_save_raises_no_question()
{
    load(QStringLiteral("cup.tor"));
    for (int round = 0; round < 3; ++round) {
        m_window->document().remove_pilot(0);
        QVERIFY(m_window->save_project());
        m_window->document().add_pilots({QStringLiteral("/pilots/one.plr")});
        QVERIFY(m_window->save_project());
    }
    // Longer than the watcher's own gathering time, so a notice caused by one of the saves would
    // have come up by now.
    QTest::qWait(3 * ProjectWatcher::gather_ms);
    QVERIFY(m_desktop->messages.isEmpty());
    QVERIFY(!m_window->document().is_changed());
}

void TestCurrentProject::changed_pilot_file_refreshes_its_entry()
{
    PilotRecord pilot;
    pilot.name = QStringLiteral("Anna");
    const QString plr = path(QStringLiteral("anna.plr"));
    write_bytes(plr, vrk::testing::pilot_bytes(pilot));
    m_window->document().replace_pilots({plr});
    // Kept across the refresh below, so the model has to update the entry in place. Taking the row
    // out and putting it back would leave this index without a valid entry.
    const QModelIndex entry = m_window->document().pilot_model()->index(0);
    // Waits until the first name has been read from the file. Otherwise the file could be replaced
    // before that, and the later check would pass on a first reading without any refresh.
    QTRY_COMPARE(entry.data(PilotNamesRole).toString(), QStringLiteral("Anna"));
    pilot.name = QStringLiteral("Annabel");
    // Saved as editors save: a new file renamed over the old one.
    write_bytes(plr + QStringLiteral(".new"), vrk::testing::pilot_bytes(pilot));
    QVERIFY(QFile::remove(plr) && QFile::rename(plr + QStringLiteral(".new"), plr));
    QTRY_COMPARE_WITH_TIMEOUT(entry.data(PilotNamesRole).toString(), QStringLiteral("Annabel"),
                              10000);
}

// The project's Save As dialog asks before it replaces a file; Save to the project's own file
// does not ask.
void TestCurrentProject::save_as_asks_before_replacing()
{
    load(QStringLiteral("cup.tor"));
    m_desktop->dialogs.clear();
    m_desktop->choose(path(QStringLiteral("other.tor")));
    QVERIFY(m_window->save_project_as());
    QCOMPARE(m_desktop->dialogs.size(), 1);
    // The question about replacing is left to the file dialog, so the test looks at the flag the
    // dialog was given and expects no message box.
    QVERIFY(m_desktop->dialogs.first().confirm_overwrite);
    QCOMPARE(m_desktop->dialogs.first().mode, FileDialogMode::Save);
    QVERIFY(m_window->save_project());
    // Still the one dialog from Save As: the Save after it went straight to the project's file.
    QCOMPARE(m_desktop->dialogs.size(), 1);
}

void TestCurrentProject::recent_project_that_cannot_be_read_stays()
{
    const QString kept = load(QStringLiteral("kept.tor"));
    const QString odd = load(QStringLiteral("odd.tor"));
    // Become a folder: there, but no project file to read.
    QVERIFY(QFile::remove(odd));
    QVERIFY(QDir().mkdir(odd));
    load(QStringLiteral("last.tor"));
    // Anything said while the files were set up is dropped, so that the count below is about
    // opening the entry alone.
    m_desktop->messages.clear();

    // The last project loaded comes first, so the entries are last.tor, odd.tor and kept.tor, and
    // the second is the folder.
    trigger("mnufilerecent2");
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY2(!m_desktop->messages.first().text.contains(u"is not there any more"),
             qPrintable(m_desktop->messages.first().text));
    QVERIFY2(m_desktop->messages.first().text.contains(u"The tournament was not loaded"),
             qPrintable(m_desktop->messages.first().text));
    // An entry is dropped only when its path is gone. Something that is there but cannot be read
    // keeps its place, and the open project stays as it was.
    QVERIFY(m_window->recent_projects().contains(odd));
    QVERIFY(m_window->recent_projects().contains(kept));
    QCOMPARE(m_window->document().file(), path(QStringLiteral("last.tor")));
}

void TestCurrentProject::save_as_keeps_the_old_file()
{
    const QString file = load(QStringLiteral("cup.tor"));
    m_window->document().replace_pilots({QStringLiteral("/p/x.plr")});
    m_desktop->choose(path(QStringLiteral("copy.tor")));
    trigger("mnufilesaveas");
    QCOMPARE(m_desktop->dialogs.size(), 1);
    // The dialog starts with the project's present file, so that a copy can be named after it.
    QCOMPARE(m_desktop->dialogs.first().file_name, file);
    QCOMPARE(m_desktop->dialogs.first().mode, FileDialogMode::Save);
    QCOMPARE(read_bytes(file), project_bytes(cup()));
    // The change goes to the copy alone. From here on the document belongs to copy.tor, as the
    // title shows.
    QCOMPARE(read_bytes(path(QStringLiteral("copy.tor"))),
             project_bytes({cup().properties, {QStringLiteral("/p/x.plr")}}));
    QCOMPARE(title(), QStringLiteral("copy.tor - ") + plain_title);

    // Cancel keeps the file it had; the next Save As still starts with its name.
    m_desktop->cancel();
    trigger("mnufilesaveas");
    QCOMPARE(m_window->document().file(), path(QStringLiteral("copy.tor")));
    QCOMPARE(m_desktop->dialogs.last().file_name, path(QStringLiteral("copy.tor")));
    // Load still starts with the pattern.
    m_desktop->cancel();
    trigger("mnufileload");
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.tor"));
}

void TestCurrentProject::reload_after_saving_shows_what_was_saved()
{
    const QString file = load(QStringLiteral("cup.tor"));
    const QStringList changed{QStringLiteral("/pilots/changed.plr")};
    m_window->document().replace_pilots(changed);
    // Load of the same file; its question's Save writes the changes there first.
    m_desktop->choose(file);
    m_desktop->answer(QMessageBox::Save);
    // The file has to be read after the question's Save has written it. Read any earlier, it would
    // bring back one.plr and two.plr and lose what was just saved.
    trigger("mnufileload");
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(read_bytes(file), project_bytes({cup().properties, changed}));
    QCOMPARE(m_window->document().pilot_entries(), changed);
    QVERIFY(!m_window->document().is_changed());

    // Discard instead goes back to what the file holds.
    m_window->document().replace_pilots({});
    m_desktop->choose(file);
    m_desktop->answer(QMessageBox::Discard);
    trigger("mnufileload");
    // The file still holds what the first half of the test saved, so Discard brings that list back
    // in place of the empty one.
    QCOMPARE(m_window->document().pilot_entries(), changed);
    QVERIFY(!m_window->document().is_changed());
}

void TestCurrentProject::keys_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QKeySequence>("keys");
    QTest::newRow("Save") << "mnufilesafe" << QKeySequence(Qt::CTRL | Qt::Key_S);
    QTest::newRow("Save As...") << "mnufilesaveas"
                                << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S);
    QTest::newRow("Export again") << "mnufileexportagain"
                                  << QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_E);
    QTest::newRow("Export to VRK") << "mnufileexport" << QKeySequence(Qt::CTRL | Qt::Key_E);
}

// Compares the shortcut set on the action; no key is pressed here.
void TestCurrentProject::keys()
{
    QFETCH(QString, name);
    QFETCH(QKeySequence, keys);
    QCOMPARE(action(name)->shortcut(), keys);
}

void TestCurrentProject::recent_projects_most_recent_first()
{
    QVERIFY(m_window->recent_projects().isEmpty());
    QCOMPARE(recent_entries(), QStringList{QStringLiteral("Clear list")});
    // With no projects in the list there is nothing to clear, so the entry is shown but cannot be
    // used.
    QVERIFY(!action(QStringLiteral("mnufilerecentclear"))->isEnabled());

    const QString a = load(QStringLiteral("a.tor"));
    // Save As puts the new file at the top of the list as loading does. The list is then b, a, and
    // loading a.tor once more turns it into a, b.
    m_desktop->choose(path(QStringLiteral("b & c")));
    trigger("mnufilesaveas");
    const QString b = path(QStringLiteral("b & c.tor"));
    load(QStringLiteral("a.tor"));
    QCOMPARE(m_window->recent_projects(), (QStringList{a, b}));
    // A "&" in a name is shown as it is, not taken for a menu key.
    QCOMPARE(recent_entries(), (QStringList{QStringLiteral("&1 ") + a,
                                            QStringLiteral("&2 ") + QString(b).replace(u'&', "&&"),
                                            QStringLiteral("Clear list")}));

    // Opening an entry moves it to the top as well, so the order turns round again.
    trigger("mnufilerecent2");
    QCOMPARE(m_window->document().file(), b);
    QCOMPARE(m_window->recent_projects(), (QStringList{b, a}));
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestCurrentProject::recent_project_that_is_gone_is_dropped()
{
    const QString gone = load(QStringLiteral("gone.tor"));
    const QString kept = load(QStringLiteral("kept.tor"));
    QFile::remove(gone);
    // An unsaved change would bring up the question if the editor went on to load. That only one
    // message appears, with no reply queued, shows that the missing file is found out first.
    m_window->document().replace_pilots({QStringLiteral("/p/changed.plr")});

    trigger("mnufilerecent2");
    // No question: nothing would be loaded.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Open Recent"));
    QVERIFY2(m_desktop->messages.first().text.contains(gone),
             qPrintable(m_desktop->messages.first().text));
    // Unlike a project that cannot be read, one whose file is gone leaves the list. The open
    // project keeps its file and its changes.
    QCOMPARE(m_window->recent_projects(), QStringList{kept});
    QCOMPARE(m_window->document().pilot_entries(), QStringList{QStringLiteral("/p/changed.plr")});
    QCOMPARE(m_window->document().file(), kept);
}

void TestCurrentProject::recent_list_is_cleared()
{
    load(QStringLiteral("a.tor"));
    trigger("mnufilerecentclear");
    QVERIFY(m_window->recent_projects().isEmpty());
    // The stored list has to be empty too, or the projects would be back at the next start.
    QVERIFY(m_settings->strings(QStringLiteral("recent/projects")).isEmpty());
    QCOMPARE(recent_entries(), QStringList{QStringLiteral("Clear list")});
    // The project itself stays open.
    QCOMPARE(m_window->document().file(), path(QStringLiteral("a.tor")));
}

void TestCurrentProject::recent_list_holds_ten()
{
    QStringList loaded;
    // Prepending keeps the newest first, so the list runs from 12.tor down to 1.tor. The ten that
    // stay are 12.tor to 3.tor.
    for (int number = 1; number <= 12; ++number)
        loaded.prepend(load(QStringLiteral("%1.tor").arg(number)));
    QCOMPARE(m_window->recent_projects(), loaded.mid(0, 10));
    QStringList expected;
    for (int number = 1; number <= 10; ++number) {
        QString key = QString::number(number);
        // The menu key is the last digit of the number: 1 gives "&1" and 10 gives "1&0". The first
        // entry is thus "&1 " with the path of 12.tor, and the tenth "1&0 " with that of 3.tor.
        expected << key.insert(key.size() - 1, u'&') + u' ' + loaded.at(number - 1);
    }
    QCOMPARE(recent_entries(), expected + QStringList{QStringLiteral("Clear list")});

    // The same file again moves to the top, once.
    load(QStringLiteral("5.tor"));
    // 5.tor was eighth in the list. It moves up rather than being added again, so no other entry
    // is pushed out and the size stays at ten.
    QCOMPARE(m_window->recent_projects().first(), path(QStringLiteral("5.tor")));
    QCOMPARE(m_window->recent_projects().count(path(QStringLiteral("5.tor"))), 1);
    QCOMPARE(m_window->recent_projects().size(), 10);
}

void TestCurrentProject::command_line_project_counts_as_recent()
{
    const QString file = path(QStringLiteral("cup.tor"));
    QVERIFY(write_tournament_project(file, cup()));
    // Opens the file in the way the start-up does with files it is given, instead of through a
    // menu action, and has to add to the recent list just the same.
    open_files(*m_window, *m_desktop, {file});
    QCOMPARE(m_window->document().file(), file);
    QCOMPARE(m_window->recent_projects(), QStringList{file});
    QCOMPARE(title(), QStringLiteral("cup.tor - ") + plain_title);
}

void TestCurrentProject::script_names_are_kept_per_project()
{
    // Settings of the test's own: the names are kept and read by free functions, and the window
    // takes no part.
    MemorySettings settings;
    const ScriptNames first{QStringLiteral("/s/a.trn"), QStringLiteral("/s/a.pic")};
    const ScriptNames second{QStringLiteral("/s/b.trn"), QStringLiteral("/s/b.pic")};
    keep_script_names(settings, QStringLiteral("/p/one.tor"), first);
    keep_script_names(settings, QStringLiteral("/p/two.tor"), second);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/one.tor")), first);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/two.tor")), second);
    // A project with no names kept gives nullopt, which is not the same as a pair of empty names.
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/three.tor")), std::nullopt);
    keep_script_names(settings, QStringLiteral("/p/one.tor"), second);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/one.tor")), second);
    // Keeping nullopt removes the project's entry and leaves those of other projects alone.
    keep_script_names(settings, QStringLiteral("/p/one.tor"), std::nullopt);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/one.tor")), std::nullopt);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/two.tor")), second);

    // The projects used longest ago go first.
    for (int number = 0; number <= max_projects_with_script_names; ++number)
        keep_script_names(settings, QStringLiteral("/p/%1.tor").arg(number), first);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/two.tor")), std::nullopt);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/0.tor")), std::nullopt);
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/1.tor")), first);

    // A list cut short by hand gives what it still holds whole.
    settings.set_strings(QStringLiteral("export/scripts"),
                         {QStringLiteral("/p/x.tor"), QStringLiteral("/s/x.trn"),
                          QStringLiteral("/s/x.pic"), QStringLiteral("/p/y.tor")});
    // The list is flat, with three strings to a project: its path, the tournament script and the
    // photo script. The fourth string here begins an entry for y.tor that lacks both scripts, so
    // y.tor gives nothing while x.tor is still found.
    QVERIFY(kept_script_names(settings, QStringLiteral("/p/x.tor")));
    QCOMPARE(kept_script_names(settings, QStringLiteral("/p/y.tor")), std::nullopt);
}

// Supplies main() with the application object the widgets need. The .moc file has to be included
// after it because the class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(TestCurrentProject)
#include "test_current_project.moc"
