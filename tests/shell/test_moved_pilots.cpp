// Pilot files that are not where the project says, the names in the list, and the tournament
// check window.
#include "document/pilot_roles.h"
#include "document/pilot_table_model.h"
#include "files/tournament_project_file.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_rules/pilot_fields.h"
#include "shell/check_window.h"
#include "shell/compiler_window.h"
#include "shell/pilot_table_controller.h"
#include "support/export_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_programs.h"
#include "support/test_windows.h"

#include <QAction>
#include <QDir>
#include <QLabel>
#include <QPushButton>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTreeView>
#include <QUndoStack>

using namespace vrk;
using namespace vrk::testing;

namespace {

// A negative number means no required enemy, since 0 is a real one: enemies are counted from 0, so
// 0 names the first pilot in the list.
PilotRecord pilot_named(const QString& name, const QString& robot, int required_enemy = -1)
{
    PilotRecord pilot;
    pilot.name = name;
    pilot.robot = robot;
    if (required_enemy >= 0) {
        // The switch and the number are two fields of the record, and the number is held as text.
        // For 0 they become 1 and "0"; without a required enemy both keep the record's defaults.
        pilot.required_enemy_on = 1;
        pilot.required_enemy = QString::number(required_enemy);
    }
    return pilot;
}

} // namespace

// Drives the real main window through projects whose pilot files have moved, or whose list order
// has changed since loading. Qt Test calls init() before and cleanup() after each test function
// and each of its data rows, so every run has its own folder, desktop and window. Dialogs go to
// the scripted desktop: a test queues its choices and answers first, acts, then reads which
// dialogs and messages came up. Names, checks and exports finish later, so tests wait for them
// before comparing.
class TestMovedPilots : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();
    void load_offers_the_files_beside_the_project_data();
    void load_offers_the_files_beside_the_project();
    void load_lists_names_found_twice();
    void load_names_the_first_few_missing_files();
    void long_list_offers_once_its_search_ends_data();
    void long_list_offers_once_its_search_ends();
    void list_shows_names_and_problems();
    void names_follow_the_pilot_editor();
    void locate_relinks_the_others_in_that_folder();
    void locate_refuses_what_is_no_pilot();
    void check_window_renumbers_a_moved_required_enemy();
    void table_marks_a_moved_required_enemy();
    void renumber_is_undone_data();
    void renumber_is_undone();
    void required_enemy_saved_in_the_editor_means_the_list_as_it_stands();
    void check_window_double_click_data();
    void check_window_double_click();
    void check_window_looks_at_photos_beside_the_last_photo_script_data();
    void check_window_looks_at_photos_beside_the_last_photo_script();
    void check_window_closes_on_escape();

private:
    // Bert requires enemy 0, Anna, when the project is loaded; then Cleo is moved to the top.
    void load_with_enemy_moved()
    {
        const QString anna = write_pilot(QStringLiteral("anna.plr"), pilot_named("Anna", "Zenora"));
        const QString bert =
            write_pilot(QStringLiteral("bert.plr"), pilot_named("Bert", "Mirrex", 0));
        const QString cleo = write_pilot(QStringLiteral("cleo.plr"), pilot_named("Cleo", "Stonyx"));
        // The order in this list gives the enemy numbers: Anna 0, Bert 1, Cleo 2. Bert's file
        // stores 0, so the project must be loaded in this order for that number to mean Anna.
        TournamentProject project;
        project.pilot_paths = {anna, bert, cleo};
        QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
        m_window->open_project_file(path(QStringLiteral("cup.tor")), false);
        // Cleo goes from row 2 to 1 to 0, which works only because the selection follows the moved
        // pilot. The list is then Cleo, Anna, Bert, and Bert's 0 names Cleo. The two moves are two
        // undo steps, which the table test relies on when it undoes twice.
        list()->select_row(2);
        m_window->move_selected_pilot(-1);
        m_window->move_selected_pilot(-1);
    }
    PilotListView* list() const { return pilot_list(*m_window); }
    QString path(const QString& name) const { return m_dir->filePath(name); }
    QString write_pilot(const QString& name, const PilotRecord& pilot)
    {
        // Names such as "cup/anna.plr" hold a subfolder, which is made here before the file is
        // written into it.
        QDir().mkpath(QFileInfo(path(name)).path());
        write_bytes(path(name), pilot_bytes(pilot));
        return path(name);
    }
    // Names are read while the event loop runs, so this waits in it for up to 30 seconds. False
    // means the reading did not end in time; wrap the call in QVERIFY.
    bool names_read()
    {
        return QTest::qWaitFor(
            [this] { return !m_window->document().pilot_model()->reading_names(); }, 30000);
    }
    // Opens the tournament check through its menu action and waits until it has ended. Null means
    // either that no window appeared or that the check took more than 30 seconds, so callers
    // verify the pointer before using it.
    CheckWindow* check()
    {
        m_window->findChild<QAction*>(QStringLiteral("mnutourcheck"))->trigger();
        auto* window = m_window->findChild<CheckWindow*>();
        if (window && !QTest::qWaitFor([window] { return !window->is_checking(); }, 30000))
            return nullptr;
        return window;
    }
    // Gives the findings as the sentences a user reads, in the window's order. An empty list means
    // that the check found nothing.
    QStringList finding_texts(const CheckWindow& window) const
    {
        QStringList texts;
        for (const TournamentFinding& finding : window.findings())
            texts.append(finding_text(finding));
        return texts;
    }

    // The working folder belongs to the whole process, so it is noted before a test and put back
    // after it.
    QString m_start_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
    // The main window is built on a reference to this object, so the desktop has to outlive it.
    // The declaration order fits: members are destroyed from the last to the first.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestMovedPilots::init()
{
    m_start_folder = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<ScriptedDesktop>();
    // The window takes the desktop by reference, so the desktop is made first.
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
}

void TestMovedPilots::cleanup()
{
    // Ends an editor that a test left open, dropping its changes, while the main window that holds
    // it still exists. The pointer is null in tests that opened no editor.
    if (PilotEditor* editor = m_window->windows().pilot_editor.existing())
        editor->return_without_saving();
    // The window goes before the desktop it refers to.
    m_window.reset();
    m_desktop.reset();
    // The temporary folder may have become the working folder. It is left before it is removed,
    // because Windows does not delete a process's working folder and the next test would otherwise
    // start in one that is gone.
    QDir::setCurrent(m_start_folder);
    m_dir.reset();
}

void TestMovedPilots::load_offers_the_files_beside_the_project_data()
{
    // The button travels as an int and is cast back to a StandardButton in the test.
    QTest::addColumn<int>("answer");
    QTest::newRow("Yes") << int(QMessageBox::Yes);
    QTest::newRow("No") << int(QMessageBox::No);
}

void TestMovedPilots::load_offers_the_files_beside_the_project()
{
    QFETCH(int, answer);
    // Made on Windows: backslashes, capitals; the copied folder holds the files in lower case.
    const QString anna = write_pilot(QStringLiteral("cup/anna.plr"), pilot_named("Anna", "Zenora"));
    const QString bert = write_pilot(QStringLiteral("cup/bert.plr"), pilot_named("Bert", "Mirrex"));
    // None of the three paths exists here. ANNA.PLR and BERT.PLR match the files in cup/ when case
    // is ignored and GONE.PLR matches nothing, which gives the 3, 2 and 1 in the question.
    TournamentProject project;
    project.pilot_paths = {QStringLiteral("C:\\VRK\\CUP\\ANNA.PLR"),
                           QStringLiteral("C:\\VRK\\CUP\\BERT.PLR"),
                           QStringLiteral("C:\\VRK\\CUP\\GONE.PLR")};
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    // The bytes are kept to show at the end that loading, even with a Yes, leaves the project file
    // alone.
    const QByteArray saved = read_bytes(path(QStringLiteral("cup.tor")));

    // The answer is queued first because a list this short is searched during the load: the
    // question has been asked and answered when open_project_file() returns.
    m_desktop->answer(QMessageBox::StandardButton(answer));
    m_window->open_project_file(path(QStringLiteral("cup.tor")), false);
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("3 of 3 pilot files were not found where the project says; 2 were "
                            "found beside the project (1 stays missing). Use them?\n\nNot found "
                            "where the project says:\npilot 1, ANNA.PLR\npilot 2, BERT.PLR\n"
                            "pilot 3, GONE.PLR (stays missing)"));
    QCOMPARE(m_desktop->messages.first().buttons, QMessageBox::Yes | QMessageBox::No);
    // A Yes replaces the found entries in their places and keeps the third path as the project had
    // it. A No keeps all three.
    const QStringList expected = answer == QMessageBox::Yes
                                     ? QStringList{anna, bert, project.pilot_paths.at(2)}
                                     : project.pilot_paths;
    QCOMPARE(m_window->document().pilot_entries(), expected);
    // A Yes is a change of the tournament, marked in the title.
    if (answer == QMessageBox::Yes)
        QTRY_VERIFY2_WITH_TIMEOUT(m_window->windowTitle().startsWith(u'*'),
                                  qPrintable(m_window->windowTitle()), 30000);
    else
        QVERIFY2(!m_window->windowTitle().startsWith(u'*'), qPrintable(m_window->windowTitle()));
    // Nothing is written until the user saves.
    QCOMPARE(read_bytes(path(QStringLiteral("cup.tor"))), saved);
}

void TestMovedPilots::long_list_offers_once_its_search_ends_data()
{
    QTest::addColumn<bool>("changed_meanwhile");
    QTest::newRow("list as loaded") << false;
    QTest::newRow("an entry removed before the search ends") << true;
}

// A long list is searched on another thread: the Load returns first, the offer follows, and it
// is made only for the list as loaded, its Yes the first step after the Load.
void TestMovedPilots::long_list_offers_once_its_search_ends()
{
    QFETCH(bool, changed_meanwhile);
    // The list must be long enough for the search to leave the load, which the check for no
    // messages right after loading depends on. With a much smaller count the question could come
    // up before the load returns.
    constexpr int count = 300;
    TournamentProject project;
    QStringList found;
    for (int number = 0; number < count; ++number) {
        // Files are p0.plr to p299.plr, while the project lists P0.PLR to P299.PLR in a folder
        // that does not exist here. Pilots are counted from 1 in messages, so pilot 1 is P0.PLR.
        found.append(write_pilot(QStringLiteral("cup/p%1.plr").arg(number),
                                 pilot_named(QStringLiteral("P%1").arg(number), "Zenora")));
        project.pilot_paths.append(QStringLiteral("C:\\VRK\\CUP\\P%1.PLR").arg(number));
    }
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());

    m_desktop->answer(QMessageBox::Yes);
    QVERIFY(m_window->open_project_file(path(QStringLiteral("cup.tor")), false));
    // The load has returned and the event loop has not run since, so no question can have come up
    // yet.
    QCOMPARE(m_desktop->messages.size(), 0);
    if (changed_meanwhile)
        m_window->document().remove_pilot(0);
    QUndoStack* history = m_window->document().undo_stack();
    if (changed_meanwhile) {
        // There is no signal to wait for when an offer must not come. The event loop runs for 200
        // ms, then until the names are read, then for another 50 ms, so that a late offer would
        // have shown itself.
        QTest::qWait(200);
        QVERIFY(names_read());
        QTest::qWait(50);
        QCOMPARE(m_desktop->messages.size(), 0);
        // The one step is the removal of the first pilot; the search has added none.
        QCOMPARE(history->count(), 1);
        return;
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_desktop->messages.size(), 1, 30000);
    // Five of the 300 files are named, which leaves 295 to be counted.
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("300 of 300 pilot files were not found where the project says; 300 "
                            "were found beside the project. Use them?\n\nNot found where the "
                            "project says:\npilot 1, P0.PLR\npilot 2, P1.PLR\npilot 3, P2.PLR\n"
                            "pilot 4, P3.PLR\npilot 5, P4.PLR\n... and 295 more"));
    QCOMPARE(m_window->document().pilot_entries(), found);
    // All 300 new paths are one undo step, so a single undo brings back the whole list as loaded.
    // That is also the state the document counts as unchanged.
    QCOMPARE(history->count(), 1);
    QCOMPARE(history->index(), 1);
    history->undo();
    QCOMPARE(m_window->document().pilot_entries(), project.pilot_paths);
    QVERIFY(!m_window->document().is_changed());
}

void TestMovedPilots::load_lists_names_found_twice()
{
    // Two files share the name the project asks for, so the name alone cannot decide between them.
    const QString a = write_pilot(QStringLiteral("a/anna.plr"), pilot_named("Anna", "Zenora"));
    const QString b = write_pilot(QStringLiteral("b/anna.plr"), pilot_named("Anna", "Zenora"));
    TournamentProject project;
    project.pilot_paths = {QStringLiteral("C:\\VRK\\CUP\\ANNA.PLR")};
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    m_window->open_project_file(path(QStringLiteral("cup.tor")), false);
    QCOMPARE(m_window->document().pilot_entries(), project.pilot_paths);
    QCOMPARE(m_desktop->messages.size(), 1);
    // Nothing can be offered for use, so this is a notice with only OK and no answer is queued.
    // The entry keeps its old path and the text lists both candidates.
    QCOMPARE(m_desktop->messages.first().buttons, QMessageBox::Ok);
    QCOMPARE(m_desktop->last_message_text(),
             QStringLiteral("1 of 1 pilot files was not found where the project says.\n\nNot "
                            "found where the project says:\npilot 1, ANNA.PLR\n\nFound more "
                            "than once, so not used (\"Locate...\" picks one):\npilot 1, "
                            "ANNA.PLR: %1, %2")
                 .arg(a, b));
}

// However many are missing, the question names five, printable, and counts the rest.
void TestMovedPilots::load_names_the_first_few_missing_files()
{
    write_pilot(QStringLiteral("cup/anna.plr"), pilot_named("Anna", "Zenora"));
    TournamentProject project;
    // With the X files below there are seven entries, of which only ANNA.PLR is beside the
    // project. Six stay missing, the text names pilots 1 to 5, and X4.PLR and X5.PLR are the "2
    // more". The tab in the second name has to appear as a question mark.
    project.pilot_paths = {QStringLiteral("C:\\VRK\\CUP\\ANNA.PLR"),
                           QStringLiteral("C:\\VRK\\CUP\\GO\tNE.PLR")};
    for (int number = 1; number <= 5; ++number)
        project.pilot_paths.append(QStringLiteral("C:\\VRK\\CUP\\X%1.PLR").arg(number));
    QVERIFY(write_tournament_project(path(QStringLiteral("cup.tor")), project).ok());
    m_desktop->answer(QMessageBox::No);
    m_window->open_project_file(path(QStringLiteral("cup.tor")), false);
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("7 of 7 pilot files were not found where the project says; 1 was "
                            "found beside the project (6 stay missing). Use them?\n\nNot found "
                            "where the project says:\npilot 1, ANNA.PLR\npilot 2, GO?NE.PLR "
                            "(stays missing)\npilot 3, X1.PLR (stays missing)\npilot 4, X2.PLR "
                            "(stays missing)\npilot 5, X3.PLR (stays missing)\n... and 2 more"));
}

void TestMovedPilots::list_shows_names_and_problems()
{
    const QString anna = write_pilot(QStringLiteral("anna.plr"), pilot_named("Anna", "Zenora"));
    write_bytes(path(QStringLiteral("notes.plr")), "just a note\r\n");
    // One row for each case: a readable pilot, a path with no file, and a file that exists but
    // holds no pilot.
    m_window->document().replace_pilots(
        {anna, path(QStringLiteral("gone.plr")), path("notes.plr")});
    QVERIFY(names_read());

    const PilotListView& pilots = *list();
    // The path stays the entry's text; name and robot stand beside it.
    QCOMPARE(entry_text(pilots, 0), anna);
    // The names have a role of their own, so code that reads the entry's text still gets the plain
    // path.
    QCOMPARE(entry_text(pilots, 0, PilotNamesRole), QStringLiteral("Anna, Zenora"));
    QCOMPARE(entry_text(pilots, 0, Qt::ToolTipRole),
             anna + QStringLiteral("\nName: Anna\nRobot: Zenora"));
    QCOMPARE(entry_text(pilots, 0, Qt::AccessibleDescriptionRole),
             QStringLiteral("Name: Anna, robot: Zenora"));
    // The problem is what the warning icon is drawn for.
    QVERIFY(entry_text(pilots, 0, PilotProblemRole).isEmpty());
    // Both bad rows carry a problem and no names, and their tooltip begins with the path on a line
    // of its own. The checks after the loop tell the two causes apart.
    for (int row : {1, 2}) {
        QVERIFY(!entry_text(pilots, row, PilotProblemRole).isEmpty());
        QVERIFY(entry_text(pilots, row, PilotNamesRole).isEmpty());
        const QString tip = entry_text(pilots, row, Qt::ToolTipRole);
        QVERIFY2(tip.startsWith(entry_text(pilots, row) + u'\n'), qPrintable(tip));
    }
    QVERIFY2(entry_text(pilots, 1, Qt::ToolTipRole).contains(u"does not exist"),
             qPrintable(entry_text(pilots, 1, Qt::ToolTipRole)));
    // The note has a single line, so reading gets one item and then meets the end of the file.
    QVERIFY2(entry_text(pilots, 2, Qt::ToolTipRole).contains(u"ends after item 1"),
             qPrintable(entry_text(pilots, 2, Qt::ToolTipRole)));
    // The names are drawn: the list paints without trouble with them.
    QVERIFY(!list()->grab().isNull());
}

void TestMovedPilots::names_follow_the_pilot_editor()
{
    const QString anna = write_pilot(QStringLiteral("anna.plr"), pilot_named("Anna", "Zenora"));
    // The same file is listed twice, so one save in the editor has to refresh both rows and not
    // just the one that was edited.
    m_window->document().replace_pilots({anna, anna});
    QVERIFY(names_read());
    list()->select_row(0);
    m_window->edit_selected_pilot();
    PilotEditor* editor = m_window->windows().pilot_editor.existing();
    QVERIFY(editor);
    editor->apply(pilot_named("Annabel", "Bladix"));
    // Saving asks for a file name and then whether to overwrite. Both replies must be queued
    // before save_pilot() runs.
    m_desktop->choose(anna);
    m_desktop->answer(QMessageBox::Yes); // "File already exists overwrite?"
    editor->save_pilot();
    QVERIFY(names_read());
    // The rows are retried until they show the new names, so the test does not depend on the
    // moment at which the file is read again.
    for (int row : {0, 1})
        QTRY_COMPARE_WITH_TIMEOUT(entry_text(*list(), row, PilotNamesRole),
                                  QStringLiteral("Annabel, Bladix"), 30000);
}

void TestMovedPilots::locate_relinks_the_others_in_that_folder()
{
    const QString anna = write_pilot(QStringLiteral("found/anna.plr"), pilot_named("Anna", ""));
    const QString bert = write_pilot(QStringLiteral("found/bert.plr"), pilot_named("Bert", ""));
    // Cleo has no file in found/ and stands between the other two, so Bert is relinked only if the
    // search goes on past a miss.
    m_window->document().replace_pilots({QStringLiteral("/gone/anna.plr"),
                                         QStringLiteral("/gone/cleo.plr"),
                                         QStringLiteral("/gone/bert.plr")});
    list()->select_row(0);
    // Only Anna's file is chosen. Bert follows because a file of his entry's name lies in the same
    // folder.
    m_desktop->choose(anna);
    m_window->findChild<QAction*>(QStringLiteral("mnupilotlocate"))->trigger();
    QCOMPARE(m_desktop->dialogs.size(), 1);
    QCOMPARE(m_desktop->dialogs.first().title, QStringLiteral("Locate anna.plr"));
    QCOMPARE(m_window->document().pilot_entries(), (QStringList{anna, "/gone/cleo.plr", bert}));
    // Cleo's entry stays as it was, and no message is shown about it.
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestMovedPilots::locate_refuses_what_is_no_pilot()
{
    write_bytes(path(QStringLiteral("notes.plr")), "just a note\r\n");
    const QStringList listed{QStringLiteral("/gone/anna.plr")};
    m_window->document().replace_pilots(listed);
    list()->select_row(0);
    // The chosen file has the right ending but not the contents of a pilot. Locate reads it before
    // changing the entry, so the list stays as it was and one message gives the reason.
    m_desktop->choose(path(QStringLiteral("notes.plr")));
    m_window->locate_selected_pilot();
    QCOMPARE(m_window->document().pilot_entries(), listed);
    QCOMPARE(m_desktop->messages.size(), 1);
    QVERIFY2(m_desktop->last_message_text().startsWith(u"The entry was not changed."),
             qPrintable(m_desktop->last_message_text()));
}

void TestMovedPilots::check_window_looks_at_photos_beside_the_last_photo_script_data()
{
    // An empty value ends the test after the first, successful export. The other two go on with an
    // export that must not change which folder the check uses.
    QTest::addColumn<QString>("then"); // another export after the first, into other/
    QTest::newRow("one export") << QString();
    QTest::newRow("then one that failed") << QStringLiteral("failed");
    QTest::newRow("then one cancelled at the 8.3 question") << QStringLiteral("cancelled");
}

// F7 looks beside the photo script of the last export that wrote its scripts.
void TestMovedPilots::check_window_looks_at_photos_beside_the_last_photo_script()
{
    QFETCH(QString, then);
    PilotRecord ace = pilot_named("Ace", "Zenora");
    ace.photo_filename = QStringLiteral("ace.pcx");
    m_window->document().replace_pilots({write_pilot(QStringLiteral("ace.plr"), ace)});
    // Before any export there is no folder to look in: said, not guessed.
    CheckWindow* window = check();
    QVERIFY(window);
    // This label is read again after the second check, so the test relies on check() giving back
    // the same window.
    const auto* status = window->findChild<QLabel*>(QStringLiteral("lblstatus"));
    QVERIFY2(status->text().contains(u"The photos were not checked"), qPrintable(status->text()));
    // A skipped photo check is told in the status line only and is not a finding.
    QCOMPARE(finding_texts(*window), QStringList());

    // Exported into pics/, where the photo is only as typed; the photo tool (none here: a
    // program of this system, then) opens ACE.PCX.
    QDir().mkpath(path(QStringLiteral("pics")));
    write_bytes(path(QStringLiteral("pics/ace.pcx")), "PCX");
    // The export asks for the tournament script first and the photo script second, so the choices
    // are queued in that order.
    m_desktop->choose(path(QStringLiteral("pics/cup.trn")));
    m_desktop->choose(path(QStringLiteral("pics/cup.pic")));
    m_window->exporter().export_with_dialogs();
    // The compiler window marks the end of a successful export. Only then is pics/ the folder of
    // the last photo script.
    QTRY_VERIFY_WITH_TIMEOUT(m_window->findChild<CompilerWindow*>(), 30000);
    // The finding rests on a file system that tells upper and lower case apart: "ace.pcx" is
    // there, but the tool asks for "ACE.PCX".
    const QStringList in_pics{
        QStringLiteral("pilot 1 (Ace): the photo \"ace.pcx\" is not in the photo script's folder "
                       "\"%1\" as the photo tool opens it, \"ACE.PCX\" (there is \"ace.pcx\", "
                       "and this photo tool tells the cases apart)")
            .arg(path(QStringLiteral("pics")))};
    window = check();
    QVERIFY(window);
    QCOMPARE(finding_texts(*window), in_pics);
    QVERIFY(!status->text().contains(u"not checked"));
    if (then.isEmpty())
        return;

    // An export into other/ that writes nothing: its photo script a folder, or its 8.3
    // question (a DOS tournament tool there) cancelled.
    window->close();
    QDir().mkpath(path(QStringLiteral("other")));
    QString tournament_script = path(QStringLiteral("other/cup.trn"));
    if (then == u"failed") {
        // A folder takes the photo script's name, so no file can be written under it.
        QDir().mkpath(path(QStringLiteral("other/cup.pic")));
    } else {
        // The DOS program in the target folder is what brings up the 8.3 question, and "My
        // Cup.trn", with its space, is a name that does not fit that form. The queued Cancel
        // answers it.
        write_bytes(path(QStringLiteral("other/enemies.exe")), small_dos_program());
        tournament_script = path(QStringLiteral("other/My Cup.trn"));
        m_desktop->answer(QMessageBox::Cancel);
    }
    m_desktop->choose(tournament_script);
    m_desktop->choose(path(QStringLiteral("other/cup.pic")));
    m_window->exporter().export_with_dialogs();
    // A compiler window already came up for the first export, so it cannot mark the end of this
    // one. The exporter's own running state is awaited instead.
    QTRY_VERIFY_WITH_TIMEOUT(!m_window->exporter().running(), 30000);
    // The single message belongs to this second export, so the first one ended without any.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title,
             then == u"failed" ? QStringLiteral("File error") : QStringLiteral("Export to VRK"));
    // The tournament script must be absent as well, even when only the photo script could not be
    // written: the export leaves both or neither.
    QVERIFY(!QFile::exists(tournament_script));
    window = check();
    QVERIFY(window);
    // The same finding, still naming pics/, shows that the folder is remembered only when an
    // export has written its scripts.
    QCOMPARE(finding_texts(*window), in_pics);
    // The next export offers the names that were written.
    m_desktop->cancel();
    // The queued cancel closes the first file dialog, which is enough to see the name it offers.
    m_window->exporter().export_with_dialogs();
    QCOMPARE(m_desktop->dialogs.last().file_name, path(QStringLiteral("pics/cup.trn")));
}

void TestMovedPilots::check_window_renumbers_a_moved_required_enemy()
{
    load_with_enemy_moved();
    const QString bert = path(QStringLiteral("bert.plr"));
    QCOMPARE(
        m_window->document().pilot_entries(),
        (QStringList{path(QStringLiteral("cleo.plr")), path(QStringLiteral("anna.plr")), bert}));

    CheckWindow* window = check();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    // Two ways of counting meet here: Bert is pilot 3 counted from 1 and enemy 2 counted from 0.
    // His stored 0 is compared with the list as loaded, where it was Anna, and with the list now,
    // where it is Cleo.
    QCOMPARE(finding_texts(*window),
             QStringList{"pilot 3 (Bert): Bert (enemy 2) requires enemy 0, which was Anna and "
                         "is now Cleo"});
    const QAbstractItemModel* rows = window->lstfindings->model();
    QCOMPARE(rows->rowCount(), 1);
    QCOMPARE(rows->index(0, 0).data().toString(), QStringLiteral("3 (enemy 2)"));
    QCOMPARE(rows->index(0, 1).data().toString(), QStringLiteral("Bert"));
    // Renumber works on the current finding, so a row is made current before the button is tried.
    window->lstfindings->setCurrentIndex(rows->index(0, 0));
    auto* renumber = window->findChild<QPushButton*>(QStringLiteral("cmdrenumber"));
    QVERIFY(renumber->isEnabled());

    const QByteArray before = read_bytes(bert);
    m_desktop->answer(QMessageBox::Yes);
    renumber->click();
    QCOMPARE(m_desktop->messages.size(), 1);
    // The number is stored in the pilot file and not in the project, so the change reaches other
    // tournaments too. The question has to name the file and say so.
    QVERIFY2(m_desktop->messages.first().text.contains(bert),
             qPrintable(m_desktop->messages.first().text));
    QVERIFY2(
        m_desktop->messages.first().text.contains(u"Every tournament that uses this pilot file"),
        qPrintable(m_desktop->messages.first().text));
    // One line changes from 0 to 1, Anna's place in Cleo, Anna, Bert. The other bytes must stay as
    // they were.
    QCOMPARE(read_bytes(bert), with_line(before, 38, "1"));
    // Checked again at once: the number names Anna again.
    QVERIFY(QTest::qWaitFor([window] { return !window->is_checking(); }, 30000));
    // The pilot Bert's number names and the one it was meant for are the same again, so nothing is
    // left to report.
    QCOMPARE(finding_texts(*window), QStringList());
}

void TestMovedPilots::table_marks_a_moved_required_enemy()
{
    load_with_enemy_moved();
    PilotTableModel& table = m_window->findChild<PilotTableController*>()->model();
    // The table fills in as the pilot files are read, so its cells are looked at only when all are
    // in.
    QVERIFY(QTest::qWaitFor([&table] { return table.all_read(); }, 30000));
    // The column is looked up from the record's field, so the test does not depend on the order of
    // the columns.
    const int enemy_column =
        table.column_of_item(pilot_items::item_of(&PilotRecord::required_enemy));
    const auto problem = [&](int row) {
        return table.index(row, enemy_column).data(PilotProblemRole).toString();
    };
    QCOMPARE(problem(2), QStringLiteral("Required Enemy 0 named anna.plr when the tournament was "
                                        "loaded or saved; 0 is now Cleo. The tournament check "
                                        "offers to renumber it."));
    // Cleo, now in row 0, requires no enemy, so the move leaves her cell without a mark.
    QVERIFY(problem(0).isEmpty());
    // Moved back, the number names Anna again.
    m_window->document().undo_stack()->undo();
    // Two undos take back the two moves. The list is Anna, Bert, Cleo again, so Bert is in row 1
    // and his 0 names Anna.
    m_window->document().undo_stack()->undo();
    QVERIFY(problem(0).isEmpty());
    QVERIFY(problem(1).isEmpty());
    // Saved as it stands, the number means what it names now.
    m_window->document().undo_stack()->redo();
    // The redos bring the mismatch back: Bert is in row 2 and his 0 names Cleo.
    m_window->document().undo_stack()->redo();
    // Saving makes the present list the one to compare with. From here 0 means Cleo, so the mark
    // goes although Bert's file has not changed.
    QVERIFY(m_window->document().save());
    QVERIFY(problem(2).isEmpty());
}

void TestMovedPilots::renumber_is_undone_data()
{
    QTest::addColumn<bool>("changed_since");
    QTest::newRow("undone and redone") << false;
    QTest::newRow("changed by another program since") << true;
}

// Ctrl+Z after Renumber writes the pilot file's bytes back and forgets the pilot it meant;
// redo writes the number again. A file another program changed since is left as it is.
void TestMovedPilots::renumber_is_undone()
{
    QFETCH(bool, changed_since);
    load_with_enemy_moved();
    const QString bert = path(QStringLiteral("bert.plr"));
    CheckWindow* window = check();
    QVERIFY(window);
    window->lstfindings->setCurrentIndex(window->lstfindings->model()->index(0, 0));
    const QByteArray before = read_bytes(bert);
    m_desktop->answer(QMessageBox::Yes);
    window->findChild<QPushButton*>(QStringLiteral("cmdrenumber"))->click();
    const QByteArray renumbered = with_line(before, 38, "1");
    QCOMPARE(read_bytes(bert), renumbered);
    QVERIFY(QTest::qWaitFor([window] { return !window->is_checking(); }, 30000));
    QUndoStack* history = m_window->document().undo_stack();
    // Renumber joins the same history as the two moves and lies on top of them.
    QCOMPARE(history->undoText(), QStringLiteral("Renumber"));
    // Written past the program: the file now holds 2, where Renumber left 1, so undo finds other
    // bytes than it expects.
    if (changed_since)
        write_bytes(bert, with_line(before, 38, "2"));
    const QByteArray on_disk = read_bytes(bert);

    // In the check window, where Renumber was clicked.
    QTest::keyClick(window->lstfindings, Qt::Key_Z, Qt::ControlModifier);
    if (changed_since) {
        QCOMPARE(read_bytes(bert), on_disk);
        // The first message is the question asked by Renumber, the second the refusal to undo.
        QCOMPARE(m_desktop->messages.size(), 2);
        const QString said = m_desktop->messages.last().text;
        QVERIFY2(said.contains(bert) && said.contains(u"has changed since"), qPrintable(said));
        // Gone from the history: no redo can write over the other program's version.
        QVERIFY(!history->canRedo());
        // The step is dropped and the move below it becomes the next to undo, so the rest of the
        // history stays usable.
        QCOMPARE(history->undoText(), QStringLiteral("Move pilot"));
        return;
    }
    QCOMPARE(read_bytes(bert), before);
    // The map leads from a pilot file to the file of the enemy its number was meant for. Undo
    // takes Bert's entry out along with the number, and the finding returns because 0 names Cleo
    // again.
    QVERIFY(!m_window->document().meant_enemies().contains(bert));
    QVERIFY(QTest::qWaitFor([window] { return !window->is_checking(); }, 30000));
    QCOMPARE(finding_texts(*window).size(), 1);

    QTest::keyClick(window->lstfindings, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(read_bytes(bert), renumbered);
    // Redo restores both halves of the step: the 1 in the file and the note that it means Anna's
    // file.
    QCOMPARE(m_window->document().meant_enemies().value(bert), path(QStringLiteral("anna.plr")));
    QVERIFY(QTest::qWaitFor([window] { return !window->is_checking(); }, 30000));
    QCOMPARE(finding_texts(*window), QStringList());
    // Still only the question from the first click: neither undo nor redo asks again.
    QCOMPARE(m_desktop->messages.size(), 1);
}

void TestMovedPilots::required_enemy_saved_in_the_editor_means_the_list_as_it_stands()
{
    load_with_enemy_moved();
    const QString bert = path(QStringLiteral("bert.plr"));
    // Bert, now third, is given enemy 1: Anna where she stands now (Bert's place when loaded).
    list()->select_row(2);
    m_window->edit_selected_pilot();
    PilotEditor* editor = m_window->windows().pilot_editor.existing();
    QVERIFY(editor);
    editor->apply(pilot_named("Bert", "Mirrex", 1));
    // Saving over the same file needs the name and then a Yes to the overwrite question, both
    // queued beforehand.
    m_desktop->choose(bert);
    m_desktop->answer(QMessageBox::Yes);
    editor->save_pilot();
    editor->return_without_saving();

    CheckWindow* window = check();
    QVERIFY(window);
    // A number saved in the editor is taken to mean the present list. Compared with the loaded
    // list, 1 would have meant Bert himself and been reported as moved.
    QCOMPARE(finding_texts(*window), QStringList());
}

void TestMovedPilots::check_window_double_click_data()
{
    QTest::addColumn<int>("row"); // of the check window
    QTest::newRow("missing file: Locate...") << 0;
    QTest::newRow("a finding of a pilot: the editor") << 1;
}

void TestMovedPilots::check_window_double_click()
{
    QFETCH(int, row);
    const QString anna = write_pilot(QStringLiteral("anna.plr"), pilot_named("Anna", "Zenora"));
    const QString elsewhere = write_pilot(QStringLiteral("else/gone.plr"), pilot_named("Gone", ""));
    // The first entry has no file and the last repeats the second, which gives two findings: row 0
    // for the missing file and row 1 for the third entry.
    m_window->document().replace_pilots({path(QStringLiteral("gone.plr")), anna, anna});
    CheckWindow* window = check();
    QVERIFY(window);
    QTreeView* findings = window->lstfindings;
    QCOMPARE(findings->model()->rowCount(), 2);
    // Only the missing file leads to a file dialog, so only that case queues a choice.
    if (row == 0)
        m_desktop->choose(elsewhere);
    const QRect place = findings->visualRect(findings->model()->index(row, 0));
    // The click makes the row current before the double click, as it happens under a user's hand.
    QTest::mouseClick(findings->viewport(), Qt::LeftButton, {}, place.center());
    QTest::mouseDClick(findings->viewport(), Qt::LeftButton, {}, place.center());
    if (row == 0) {
        QCOMPARE(m_desktop->dialogs.size(), 1);
        QCOMPARE(m_window->document().pilot_entries().constFirst(), elsewhere);
        QVERIFY(QTest::qWaitFor([window] { return !window->is_checking(); }, 30000));
        // Locate filled the first entry and the check ran again by itself, so only the finding
        // about the repeated pilot is left.
        QCOMPARE(findings->model()->rowCount(), 1);
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(shown_window(QStringLiteral("Form2")), 30000);
    // The finding's row and the pilot's row differ: the second finding belongs to the third entry,
    // index 2, and that one must be selected.
    QCOMPARE(m_window->selected_pilot(), 2);
}

void TestMovedPilots::check_window_closes_on_escape()
{
    CheckWindow* window = check();
    QVERIFY(window);
    QVERIFY(window->isVisible());
    window->activateWindow();
    // Qt shortcuts fire only in the active window, so the test waits for activation before it
    // sends the key.
    QVERIFY(QTest::qWaitForWindowActive(window));
    // The key goes to the list inside the window, where the focus would be, and must still close
    // the check window while leaving the main window open.
    QTest::keyClick(window->lstfindings, Qt::Key_Escape);
    QVERIFY(!window->isVisible());
    QVERIFY(m_window->isVisible());
}

// Supplies main() with an application object. The moc include after it is needed because a class
// with Q_OBJECT is defined in a .cpp file.
QTEST_MAIN(TestMovedPilots)
#include "test_moved_pilots.moc"
