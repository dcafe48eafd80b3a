// File "Save" and "Load" in the main window.
#include "files/tournament_project_file.h"
#include "support/main_window_fixture.h"
#include "support/non_regular_files.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/written_bytes.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAction>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

using namespace vrk;
using vrk::testing::project_bytes;
using vrk::testing::read_bytes;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

namespace {

// Every field set here differs from a plain empty value, so a field lost between Save and Load
// shows up in a comparison. The description holds line breaks, an empty line and a comma. A comma
// is refused in the tournament name but has to survive in the description.
TournamentProperties some_properties()
{
    TournamentProperties p;
    p.tournament_pic = QStringLiteral("face.pcx");
    p.all_page_2 = QStringLiteral("Second page");
    p.description_color = QStringLiteral("12");
    p.tournament_name = QStringLiteral("Spring Cup");
    p.description = QStringLiteral("Line one\r\n\r\nLine three, last");
    return p;
}

} // namespace

// Each test scripts the desktop first (choose, cancel, answer), then triggers a menu action, and
// then checks the dialogs and messages the desktop recorded, the tournament on screen and the
// bytes on disk. Qt Test pairs a slot ending in _data with the slot of the same name and runs that
// one once for each row.
class TestProjectCommands : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around each test function, and around each row of one with
    // data, so no file, answer or window carries over.
    void init();
    void cleanup();
    void save_right_after_start();
    void save_cancelled_writes_nothing();
    void save_load_save_gives_the_same_bytes();
    void save_refuses_values_it_cannot_give_back_data();
    void save_refuses_values_it_cannot_give_back();
    void save_failure_is_reported_data();
    void save_failure_is_reported();
    void save_under_a_long_name();
    void load_cancelled_changes_nothing();
    void load_of_a_broken_file_changes_nothing_data();
    void load_of_a_broken_file_changes_nothing();
    void file_new_after_load_gives_defaults();
    void load_of_what_is_no_file_data();
    void load_of_what_is_no_file();

private:
    // Finds the action by its object name, which has to exist in the window. The action runs
    // inside this call, so answers to its dialogs and questions must be scripted before it.
    void trigger(const char* action)
    {
        m_window->findChild<QAction*>(QString::fromLatin1(action))->trigger();
    }
    TournamentPropertiesDialog& properties() { return m_window->windows().properties.get(); }
    QString path(const QString& name) const { return m_dir->filePath(name); }

    // A tournament on screen that a failed Load must leave as it is.
    struct OnScreen {
        QStringList paths;
        TournamentProperties properties;
    };
    // Returns the same values it puts on screen, so a test can compare against them after the
    // failed Load. It replaces the pilots and the properties of the current window, so call it
    // before triggering Load.
    OnScreen show_tournament_to_keep()
    {
        OnScreen shown{{QStringLiteral("/p/a.plr")}, {}};
        shown.properties.tournament_name = QStringLiteral("Keep me");
        m_window->document().replace_pilots(shown.paths);
        properties().set_properties(shown.properties);
        return shown;
    }

    // The window is built on the desktop and the desktop is declared before it, so destruction in
    // reverse order also ends the window first.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestProjectCommands::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
}

void TestProjectCommands::cleanup()
{
    // The window goes before the desktop it was given. The folder goes last, because its
    // destructor deletes the files in it.
    m_window.reset();
    m_desktop.reset();
    m_dir.reset();
}

void TestProjectCommands::save_right_after_start()
{
    // The name has no extension on purpose: "cup" has to arrive on disk as "cup.tor".
    m_desktop->choose(path(QStringLiteral("cup")));
    trigger("mnufilesafe");
    QCOMPARE(m_desktop->dialogs.size(), 1);
    const auto& dialog = m_desktop->dialogs.first();
    QCOMPARE(dialog.pattern, QStringLiteral("*.tor"));
    QCOMPARE(dialog.default_suffix, QStringLiteral("tor"));
    // With no file yet, the dialog starts with the pattern itself in place of a name.
    QCOMPARE(dialog.file_name, QStringLiteral("*.tor"));
    QCOMPARE(dialog.mode, FileDialogMode::Save);
    QVERIFY(m_desktop->messages.isEmpty());
    // The default extension is added; the defaults are written.
    QCOMPARE(read_bytes(path(QStringLiteral("cup.tor"))), project_bytes({}));

    // The next Save writes to the same file without a dialog.
    m_window->document().replace_pilots({QStringLiteral("/p/a.plr")});
    trigger("mnufilesafe");
    // Still the one dialog of the first Save: the count covers the whole test, not the last
    // action.
    QCOMPARE(m_desktop->dialogs.size(), 1);
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(read_bytes(path(QStringLiteral("cup.tor"))),
             project_bytes({TournamentProperties{}, {QStringLiteral("/p/a.plr")}}));
}

void TestProjectCommands::save_cancelled_writes_nothing()
{
    m_desktop->cancel();
    trigger("mnufilesafe");
    // Shows that Save got as far as asking. Without this check a Save that did nothing would pass
    // too.
    QCOMPARE(m_desktop->dialogs.size(), 1);
    QVERIFY(QDir(m_dir->path()).isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestProjectCommands::save_load_save_gives_the_same_bytes()
{
    // One path is listed twice, so the round trip also shows that duplicates and their order are
    // kept.
    const QStringList paths{QStringLiteral("/pilots/one.plr"), QStringLiteral("/pilots/two.plr"),
                            QStringLiteral("/pilots/one.plr")};
    properties().set_properties(some_properties());
    m_window->document().replace_pilots(paths);
    m_desktop->choose(path(QStringLiteral("first.tor")));
    trigger("mnufilesafe");

    // Another tournament on screen, an entry selected: Load replaces all of it.
    trigger("mnufilenew");
    m_window->document().replace_pilots({QStringLiteral("/elsewhere/x.plr")});
    // Selects an entry so that the -1 checked after Load is a real change and not the state the
    // list started in.
    m_window->findChild<vrk::PilotListView*>(QStringLiteral("List1"))->select_row(0);
    QCOMPARE(m_window->selected_pilot(), 0);
    m_desktop->choose(path(QStringLiteral("first.tor")));
    m_desktop->answer(QMessageBox::Discard);
    trigger("mnufileload");
    // The one message comes from Load. New, triggered right after a Save, asked nothing.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("Save changes to the new tournament?"));
    QCOMPARE(m_desktop->dialogs.last().mode, FileDialogMode::Open);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.tor"));
    QCOMPARE(m_window->document().pilot_entries(), paths);
    // Load clears the selection, as row 0 now stands for a pilot of another tournament.
    QCOMPARE(m_window->selected_pilot(), -1);
    QCOMPARE(properties().properties(), some_properties());

    // Save would write back to first.tor; Save As asks, starting with that name.
    m_desktop->choose(path(QStringLiteral("second.tor")));
    trigger("mnufilesaveas");
    // The full path shows that Load made first.tor the file of the tournament on screen.
    QCOMPARE(m_desktop->dialogs.last().file_name, path(QStringLiteral("first.tor")));
    QCOMPARE(read_bytes(path(QStringLiteral("second.tor"))),
             read_bytes(path(QStringLiteral("first.tor"))));
}

// In each row just one value is at fault and the other is acceptable, so the expected text can
// come from that value alone.
void TestProjectCommands::save_refuses_values_it_cannot_give_back_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("problem");
    QTest::newRow("comma in the name") << "Cup, spring"
                                       << "/p/a.plr"
                                       << "\"Tournament name\" contains a comma";
    QTest::newRow("quote in a path") << "Cup"
                                     << "/p/\"a\".plr"
                                     << "contains a double quote";
    QTest::newRow("blank at the end of the name") << "Cup "
                                                  << "/p/a.plr"
                                                  << "ends with a blank";
}

void TestProjectCommands::save_refuses_values_it_cannot_give_back()
{
    QFETCH(QString, name);
    QFETCH(QString, path);
    QFETCH(QString, problem);
    TournamentProperties p;
    p.tournament_name = name;
    properties().set_properties(p);
    // The path under test stands second, behind a good one, so checking the first entry alone
    // would not be enough.
    m_window->document().replace_pilots({QStringLiteral("/p/ok.plr"), path});
    // The fetched variable "path" hides the method of that name, hence "this->".
    const QString target = this->path(QStringLiteral("cup.tor"));
    // Gives the target earlier content, so the last check can tell a refused Save from one that
    // had already emptied or replaced the file.
    write_bytes(target, "the last save");
    m_desktop->choose(target);

    trigger("mnufilesafe");
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY2(m_desktop->messages.first().text.contains(problem),
             qPrintable(m_desktop->messages.first().text));
    QCOMPARE(read_bytes(target), QByteArray("the last save"));
}

void TestProjectCommands::save_failure_is_reported_data()
{
    QTest::addColumn<QString>("kind"); // of what the chosen name leads to
    // The words that end the message, after the file name and the colon.
    QTest::addColumn<QString>("reason");
    for (const auto& [kind, reason] : vrk::testing::refused_targets(false))
        QTest::newRow(kind) << kind << reason;
}

void TestProjectCommands::save_failure_is_reported()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    const QString target = vrk::testing::make_special_file(m_dir->path(), kind);
    // Taken before Save, to show afterwards that the target was not replaced by a file of another
    // type.
    const unsigned type = vrk::testing::file_type(target);
    // Hidden and System are needed to list dot files, pipes and broken links. A temporary file
    // left by the failed Save would show up as an extra entry.
    const QStringList before =
        QDir(m_dir->path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    m_desktop->choose(target);
    {
        // Opening a named pipe can block until its other end is opened. The block limits the guard
        // to the Save itself.
        vrk::testing::HangGuard guard("File Save");
        trigger("mnufilesafe");
    }
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File error"));
    // The two-argument arg() fills both places in one pass, so a "%2" inside the path would not be
    // taken for a place marker.
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("The tournament was not saved.\n\nCannot write \"%1\": %2.")
                 .arg(target, reason));
    QCOMPARE(vrk::testing::file_type(target), type);
    QCOMPARE(QDir(m_dir->path())
                 .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot),
             before);
}

// The name is 246 + 4 = 250 characters long. Linux file systems commonly allow 255 bytes, so a
// temporary name made by adding more than five to it would not fit.
void TestProjectCommands::save_under_a_long_name()
{
    // 250 characters, and saved twice: the second replaces the first.
    const QString target = path(QString(246, u'c') + QStringLiteral(".tor"));
    properties().set_properties(some_properties());
    for (int round = 0; round < 2; ++round) {
        m_desktop->choose(target);
        trigger("mnufilesafe");
    }
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));
    QCOMPARE(read_bytes(target), project_bytes({some_properties(), {}}));
    // Hidden files are listed too, so a leftover temporary file fails the comparison even if its
    // name starts with a dot.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden),
             QStringList{QFileInfo(target).fileName()});
}

void TestProjectCommands::load_cancelled_changes_nothing()
{
    const QStringList paths{QStringLiteral("/p/a.plr"), QStringLiteral("/p/b.plr")};
    m_window->document().replace_pilots(paths);
    properties().set_properties(some_properties());
    m_desktop->cancel();
    trigger("mnufileload");
    QCOMPARE(m_desktop->dialogs.size(), 1);
    QCOMPARE(m_window->document().pilot_entries(), paths);
    QCOMPARE(properties().properties(), some_properties());
    // The unsaved tournament brings up no question either: the cancelled dialog ends Load before
    // it gets that far.
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestProjectCommands::load_of_a_broken_file_changes_nothing_data()
{
    QTest::addColumn<QByteArray>("bytes"); // null: no such file
    QTest::addColumn<QString>("problem");

    // The broken rows are made from this valid project, so each has a single defect.
    QByteArray good = project_bytes({some_properties(), {QStringLiteral("/p/x.plr")}});
    QTest::newRow("missing") << QByteArray() << "Cannot open";
    // Cutting the last 8 bytes leaves the description unfinished, and the message has to name the
    // line where it begins to fail.
    QTest::newRow("ends inside the description")
        << good.left(good.size() - 8) << "line 21 (the description)";
    // The pattern " 1 " on a line of its own matches because the project has exactly one pilot.
    // With another number of pilots nothing would be replaced and the file would stay valid. The
    // copy is needed because replace() changes the array it is called on.
    QTest::newRow("count is text") << QByteArray(good).replace("\r\n 1 \r\n", "\r\nx\r\n")
                                   << "line 18 (the pilot count) holds \"x\"";
}

void TestProjectCommands::load_of_a_broken_file_changes_nothing()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);
    const QString file = path(QStringLiteral("broken.tor"));
    // Tests for null, not for empty: the "missing" row passes a null array, and the file is then
    // never created.
    if (!bytes.isNull())
        write_bytes(file, bytes);
    const OnScreen before = show_tournament_to_keep();

    m_desktop->choose(file);
    trigger("mnufileload");
    // The error is the only message. The tournament on screen is unsaved, yet no question about
    // saving it comes before the file has proved readable.
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages.first().text;
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File error"));
    QVERIFY2(text.contains(file), qPrintable(text));
    QVERIFY2(text.contains(problem), qPrintable(text));
    QCOMPARE(m_window->document().pilot_entries(), before.paths);
    QCOMPARE(properties().properties(), before.properties);
}

void TestProjectCommands::file_new_after_load_gives_defaults()
{
    const QString file = path(QStringLiteral("cup.tor"));
    write_bytes(file, project_bytes({some_properties(), {QStringLiteral("/p/a.plr")}}));
    m_desktop->choose(file);
    trigger("mnufileload");
    // Makes sure the loaded values were there. Otherwise a Load that did nothing would leave the
    // defaults and the checks after New would pass.
    QCOMPARE(properties().properties(), some_properties());
    trigger("mnufilenew");
    QCOMPARE(properties().properties(), TournamentProperties{});
    QVERIFY(m_window->document().pilot_entries().isEmpty());
}

void TestProjectCommands::load_of_what_is_no_file_data()
{
    QTest::addColumn<QString>("kind"); // a special file, or "no UTF-8 name"
    QTest::addColumn<QString>("reason");
    QTest::newRow("named pipe") << "named pipe"
                                << "it is a named pipe, not a file";
    QTest::newRow("folder") << "folder"
                            << "it is a folder";
    QTest::newRow("no UTF-8 name") << "no UTF-8 name"
                                   << "its name is not valid UTF-8";
}

void TestProjectCommands::load_of_what_is_no_file()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // In UTF-8 the byte E9 opens a three-byte character and needs two bytes from 80 to BF after
    // it. Here "." (2E) follows, so the name is not valid.
    const QByteArray byte_name = "caf\xe9.tor";
    // The file with the odd name holds a valid project, so its name is the only reason left to
    // refuse it.
    const QString file = kind == u"no UTF-8 name"
                             ? vrk::testing::make_file_with_byte_name(
                                   m_dir->path(), byte_name, project_bytes({some_properties(), {}}))
                             : vrk::testing::make_special_file(m_dir->path(), kind);
    const OnScreen before = show_tournament_to_keep();

    m_desktop->choose(file);
    {
        vrk::testing::HangGuard guard("File Load");
        trigger("mnufileload");
    }
    // Comes before the checks because a failing check returns from the function at once. It runs
    // for the other rows as well, which made no such file.
    vrk::testing::remove_file_with_byte_name(m_dir->path(), byte_name);
    QCOMPARE(m_desktop->messages.size(), 1);
    const QString text = m_desktop->messages.first().text;
    QVERIFY2(text.contains(file) && text.contains(reason), qPrintable(text));
    QCOMPARE(m_window->document().pilot_entries(), before.paths);
    QCOMPARE(properties().properties(), before.properties);
    // The window goes on taking events.
    bool fired = false;
    // A timer of 0 ms fires only once the event loop runs, which QTRY_VERIFY lets happen while it
    // waits.
    QTimer::singleShot(0, m_window.get(), [&fired] { fired = true; });
    QTRY_VERIFY(fired);
}

// Supplies main() with an application object and runs the test slots. The moc include after it is
// needed because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestProjectCommands)
#include "test_project_commands.moc"
