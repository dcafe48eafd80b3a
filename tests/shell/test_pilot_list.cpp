// Working with the pilot list: opening a listed pilot in the editor and putting pilots in order.
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "pilot_editor/pilot_editor.h"
#include "pilot_rules/field_rules.h"
#include "support/export_fixtures.h"
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_windows.h"
#include "support/written_bytes.h"

#include <QAction>
#include <QDir>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>

using namespace vrk;
using namespace vrk::testing;

namespace {

// Only the name and the photo file name differ between these pilots; the other fields keep the
// defaults of PilotRecord. "Anna" gets "Anna.pcx", which the export test meets again as
// FILENAME=ANNA.PCX.
PilotRecord named_pilot(const QString& name)
{
    PilotRecord pilot;
    pilot.name = name;
    pilot.photo_filename = name + QStringLiteral(".pcx");
    return pilot;
}

// `paths` in the order that `letters` gives, "A" being the first of them.
QStringList in_order(const QStringList& paths, const QString& letters)
{
    // The distance of a letter from 'A' is its index in `paths`, so "ACB" picks 0, 2, 1. A shorter
    // string leaves entries out: "AC" is the list after Bert was removed. Letters must be capitals
    // that stand for an existing entry, since at() does no range handling of its own.
    QStringList ordered;
    for (QChar letter : letters)
        ordered << paths.at(letter.unicode() - u'A');
    return ordered;
}

// The lines of a written script that start with one of `keys`.
QStringList lines_of(const QString& path, const QList<QByteArray>& keys)
{
    // The lines come back in file order, not in the order of `keys`, because the file is the outer
    // loop. A line that matched two keys would be added twice, so no key may be the start of
    // another. The "=" in a key matters: "PHOTO=" does not pick up "PHOTO NUMBER=".
    QStringList found;
    for (const QByteArray& line : split_crlf_lines(read_bytes(path))) {
        for (const QByteArray& key : keys) {
            if (line.startsWith(key))
                found << QString::fromLatin1(line);
        }
    }
    return found;
}

} // namespace

// Drives a real main window through simulated keys, clicks and menu actions, and checks the
// document, the selection and the bytes on disk. File dialogs and messages go to a
// ScriptedDesktop, which is told its answers before the command that asks and records what was
// asked. A test normally starts with list_three_pilots(), then select(), then the input under
// test. init() and cleanup() give each run its own folder, desktop and window, so no test depends
// on what another one left.
class TestPilotList : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void move_by_keys_data();
    void move_by_keys();
    void delete_key_data();
    void delete_key();
    void context_menu_data();
    void context_menu();
    void new_order_is_saved_and_exported();
    void open_listed_pilot_data();
    void open_listed_pilot();
    void open_refused_data();
    void open_refused();
    void load_in_the_editor_forgets_the_listed_name();
    void nothing_selected_opens_nothing();

private:
    // Looked up in the current window at each call, so it may only be used between init() and
    // cleanup().
    PilotListView* list() const { return pilot_list(*m_window); }
    // Only builds a name inside the temporary folder; the file need not exist, as with the targets
    // of Save and Export.
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Anna, Bert and Cleo, in this order, each in a pilot file of her or his own.
    QStringList list_three_pilots()
    {
        QStringList paths;
        for (const QString& name : QStringList{"Anna", "Bert", "Cleo"}) {
            paths << path(name + QStringLiteral(".plr"));
            write_bytes(paths.last(), pilot_bytes(named_pilot(name)));
        }
        // The files are on disk before the document gets their paths. The same strings are
        // returned, so tests can compare them directly with pilot_entries().
        m_window->document().replace_pilots(paths);
        return paths;
    }
    // Clicks the entry, which gives the list the focus as a user's click does.
    void select(int row)
    {
        // Passing -1 means that nothing is to be selected: the list gets the focus but no click,
        // and the check below confirms that no entry was selected already. A failed check leaves
        // only this helper; the calling test is marked as failed but goes on.
        PilotListView* pilots = list();
        pilots->setFocus();
        // Row 0 is a valid entry, so the test is for negative numbers and not for zero.
        if (row >= 0)
            QTest::mouseClick(pilots->viewport(), Qt::LeftButton, {},
                              entry_rect(*pilots, row).center());
        QCOMPARE(m_window->selected_pilot(), row);
    }
    PilotEditor* shown_editor() const
    {
        // The cast passes a null pointer on and gives null for a window of another type, so null
        // here means that no pilot editor is on show.
        return qobject_cast<PilotEditor*>(shown_window(QStringLiteral("Form2")));
    }

    // Kept so that cleanup() can undo a change of the process-wide current folder, which would
    // otherwise reach the next test.
    QString m_start_folder;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScriptedDesktop> m_desktop;
    // Constructed from *m_desktop, and therefore declared after it: members are destroyed in
    // reverse order, so the window goes first even without cleanup().
    std::unique_ptr<MainWindow> m_window;
};

// Qt Test calls this before each test function and again for each data row, so every row starts
// with an empty folder and a new window.
void TestPilotList::init()
{
    m_start_folder = QDir::currentPath();
    m_dir = std::make_unique<QTemporaryDir>();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    m_window->activateWindow();
    // Key presses depend on focus, and focus needs an active window; without the wait, the first
    // key of a test could arrive too early.
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
}

// Runs after each data row, also after a failed one, so an editor may still be open here.
void TestPilotList::cleanup()
{
    // Closes an editor that a test left open, while its main window still exists, and writes
    // nothing to the pilot files.
    if (PilotEditor* editor = m_window->windows().pilot_editor.existing())
        editor->return_without_saving();
    // The order matters: the window goes before the desktop it was built on, and the current
    // folder is moved away before the temporary one is deleted, since some platforms refuse to
    // remove a folder that is in use as the current one.
    m_window.reset();
    m_desktop.reset();
    QDir::setCurrent(m_start_folder);
    m_dir.reset();
}

void TestPilotList::move_by_keys_data()
{
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("order"); // first letters of the names after the move
    QTest::addColumn<int>("selected_after");

    // The selection follows the moved entry, not the row: Cleo goes from row 2 to row 1, and row 1
    // is selected afterwards.
    QTest::newRow("third up") << 2 << int(Qt::Key_Up) << "ACB" << 1;
    QTest::newRow("first down") << 0 << int(Qt::Key_Down) << "BAC" << 1;
    QTest::newRow("second up") << 1 << int(Qt::Key_Up) << "BAC" << 0;
    QTest::newRow("second down") << 1 << int(Qt::Key_Down) << "ACB" << 2;
    // At either end the move does nothing; it does not wrap around to the other end.
    QTest::newRow("first up") << 0 << int(Qt::Key_Up) << "ABC" << 0;
    QTest::newRow("last down") << 2 << int(Qt::Key_Down) << "ABC" << 2;
    QTest::newRow("nothing selected, up") << -1 << int(Qt::Key_Up) << "ABC" << -1;
    QTest::newRow("nothing selected, down") << -1 << int(Qt::Key_Down) << "ABC" << -1;
}

void TestPilotList::move_by_keys()
{
    QFETCH(int, selected);
    QFETCH(int, key);
    QFETCH(QString, order);
    QFETCH(int, selected_after);

    // The arguments make the files and fill the list as well, so this line has to come before
    // select().
    const QStringList expected = in_order(list_three_pilots(), order);
    select(selected);

    QTest::keyClick(list(), Qt::Key(key), Qt::AltModifier);
    QCOMPARE(m_window->document().pilot_entries(), expected);
    QCOMPARE(m_window->selected_pilot(), selected_after);
    // Checked besides selected_pilot(), because a move that left the old row highlighted too would
    // still report the right entry.
    QCOMPARE(list()->selectionModel()->selectedIndexes().size(), selected_after < 0 ? 0 : 1);
    QVERIFY(m_desktop->messages.isEmpty() && m_desktop->dialogs.isEmpty());
}

void TestPilotList::delete_key_data()
{
    QTest::addColumn<int>("selected"); // -1: none
    QTest::addColumn<QString>("order");

    // Bert is removed, so "AC" stands for the paths 0 and 2.
    QTest::newRow("second") << 1 << "AC";
    QTest::newRow("last") << 2 << "AB";
    QTest::newRow("nothing selected") << -1 << "ABC";
}

void TestPilotList::delete_key()
{
    QFETCH(int, selected);
    QFETCH(QString, order);

    // All three paths are kept, because the file of the removed entry has to be looked for after
    // the document has forgotten it.
    const QStringList paths = list_three_pilots();
    const QStringList expected = in_order(paths, order);
    select(selected);
    // As "Remove pilot" does: the entry goes, its file stays, nothing is selected after.
    QTest::keyClick(list(), Qt::Key_Delete);
    QCOMPARE(m_window->document().pilot_entries(), expected);
    QCOMPARE(m_window->selected_pilot(), -1);
    // Covers the removed pilot as well as the remaining ones.
    for (const QString& path : paths)
        QVERIFY(QFile::exists(path));
    QVERIFY(m_desktop->messages.isEmpty() && m_desktop->dialogs.isEmpty());
}

void TestPilotList::context_menu_data()
{
    QTest::addColumn<int>("row");
    QTest::addColumn<QString>("item"); // the menu item clicked
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("order");

    // For a middle entry both moves are enabled; the next rows take the two ends, where one of
    // them is greyed and the order has to stay "ABC".
    QTest::newRow("second, Move up") << 1 << "Move up" << true << "BAC";
    QTest::newRow("second, Move down") << 1 << "Move down" << true << "ACB";
    QTest::newRow("first, Move up") << 0 << "Move up" << false << "ABC";
    QTest::newRow("last, Move down") << 2 << "Move down" << false << "ABC";
    QTest::newRow("second, Remove pilot") << 1 << "Remove pilot" << true << "AC";
}

void TestPilotList::context_menu()
{
    QFETCH(int, row);
    QFETCH(QString, item);
    QFETCH(bool, enabled);
    QFETCH(QString, order);

    const QStringList expected = in_order(list_three_pilots(), order);

    // A right click on an entry selects it and opens the menu there.
    PilotListView* pilots = list();
    // In viewport coordinates, as the simulated click expects; the context menu event further down
    // needs the global position in addition.
    const QPoint at = entry_rect(*pilots, row).center();
    QTest::mouseClick(pilots->viewport(), Qt::RightButton, {}, at);
    auto* menu = m_window->findChild<QMenu*>(QStringLiteral("mnupilot"));
    QVERIFY(menu);
    if (!menu->isVisible()) {
        // Some platforms open context menus on the release, which the click above may not pass on.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, pilots->viewport()->mapToGlobal(at));
        QCoreApplication::sendEvent(pilots->viewport(), &event);
    }
    QTRY_VERIFY(menu->isVisible());
    // The menu commands act on the selected entry, so the right click must have selected the row
    // before an item is chosen.
    QCOMPARE(m_window->selected_pilot(), row);

    QStringList texts, keys;
    // Stays null if no item has the wanted text; the check after the loop stops the test before it
    // is used.
    QAction* chosen = nullptr;
    for (QAction* action : menu->actions()) {
        texts << action->text();
        keys << action->shortcut().toString();
        if (action->text() == item)
            chosen = action;
    }
    // The whole list is compared, so an added, missing or reordered item fails here, as would a
    // separator, which is an action with an empty text.
    QCOMPARE(texts,
             (QStringList{"Edit pilot", "Move up", "Move down", "Remove pilot", "Locate..."}));
    QCOMPARE(keys, (QStringList{"Enter", "Alt+Up", "Alt+Down", "Del", QString()}));
    QVERIFY(chosen);
    QCOMPARE(chosen->isEnabled(), enabled);

    // Clicked where the item is drawn instead of triggered in code, so that a greyed item is
    // tested the way a user meets it.
    QTest::mouseClick(menu, Qt::LeftButton, {}, menu->actionGeometry(chosen).center());
    if (!enabled) {
        // A greyed item does nothing; Escape closes the menu.
        QTest::keyClick(menu, Qt::Key_Escape);
    }
    QTRY_VERIFY(!menu->isVisible());
    QCOMPARE(m_window->document().pilot_entries(), expected);
    // The keys work again on the next entry, whatever the menu greyed out for this one.
    for (QAction* action : menu->actions())
        QVERIFY(action->isEnabled());
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestPilotList::new_order_is_saved_and_exported()
{
    const QStringList paths = list_three_pilots();
    // The contents before the move, to be compared with the files at the very end.
    QList<QByteArray> pilot_files;
    for (const QString& pilot : paths)
        pilot_files << read_bytes(pilot);
    select(2);
    QTest::keyClick(list(), Qt::Key_Up, Qt::AltModifier);
    // Moving row 2 up swaps it with row 1: Anna, Cleo, Bert.
    const QStringList moved{paths[0], paths[2], paths[1]};
    QCOMPARE(m_window->document().pilot_entries(), moved);

    // The answer has to be in place before trigger(), since the command asks for the file name
    // while it runs.
    m_desktop->choose(path(QStringLiteral("cup.tor")));
    m_window->findChild<QAction*>(QStringLiteral("mnufilesafe"))->trigger();
    const Result<TournamentProject> saved =
        read_tournament_project(path(QStringLiteral("cup.tor")));
    // A Result has a value only on success, so this check must precede value().
    QVERIFY2(saved, qPrintable(saved.error()));
    QCOMPARE(saved.value().pilot_paths, moved);

    // Two answers for one command, used in this order: first the .trn script, then the .pic
    // script.
    m_desktop->choose(path(QStringLiteral("cup.trn")));
    m_desktop->choose(path(QStringLiteral("cup.pic")));
    m_window->findChild<QAction*>(QStringLiteral("mnufileexport"))->trigger();
    // The scripts are written beside the window.
    QVERIFY(QTest::qWaitFor([this] { return !m_window->exporter().running(); }, 60000));
    // The numbers follow the position in the list and not the order in which the files were made:
    // Cleo, third at first, is now ENEMY=1 with PHOTO=1. The names are written in capitals.
    QCOMPARE(lines_of(path(QStringLiteral("cup.trn")), {"ENEMY=", "NAME=", "PHOTO="}),
             (QStringList{"ENEMY=0", "NAME=ANNA", "PHOTO=0", "ENEMY=1", "NAME=CLEO", "PHOTO=1",
                          "ENEMY=2", "NAME=BERT", "PHOTO=2"}));
    // The photo numbers must agree with those in the .trn script: number 1 is Cleo's picture in
    // both.
    QCOMPARE(lines_of(path(QStringLiteral("cup.pic")), {"PHOTO NUMBER=", "FILENAME="}),
             (QStringList{"PHOTO NUMBER=0", "FILENAME=ANNA.PCX", "PHOTO NUMBER=1",
                          "FILENAME=CLEO.PCX", "PHOTO NUMBER=2", "FILENAME=BERT.PCX"}));

    // A move is the list's business only: no pilot file was written.
    for (int i = 0; i < paths.size(); ++i)
        QCOMPARE(read_bytes(paths[i]), pilot_files[i]);
}

void TestPilotList::open_listed_pilot_data()
{
    QTest::addColumn<bool>("by_double_click"); // else by Enter
    QTest::newRow("double click") << true;
    QTest::newRow("Enter") << false;
}

void TestPilotList::open_listed_pilot()
{
    QFETCH(bool, by_double_click);

    const QStringList paths = list_three_pilots();
    // Values in every window; one beyond its field's bound, which the field's rule clamps.
    PilotRecord bert = ace_pilot();
    bert.name = QStringLiteral("Bert");
    // Taken from the rule itself, so the test still fits if the bound changes. With a bound of 50,
    // for example, the file would hold 51 and the editor would show 50.
    const int arm_speed_upper = editor_rule(pilot_items::item_of(&PilotRecord::arm_speed))->upper;
    bert.arm_speed = QString::number(arm_speed_upper + 1);
    // Replaces Bert's file after it was listed, so the editor can only show these values by
    // reading the file when it opens.
    write_bytes(paths[1], pilot_bytes(bert));
    const QString folder = QDir::currentPath();

    PilotListView* pilots = list();
    if (by_double_click) {
        // The first click of a double click comes on its own, as from a mouse.
        const QPoint at = entry_rect(*pilots, 1).center();
        QTest::mouseClick(pilots->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(pilots->viewport(), Qt::LeftButton, {}, at);
    } else {
        select(1);
        QTest::keyClick(pilots, Qt::Key_Return);
    }
    PilotEditor* editor = shown_editor();
    QVERIFY(editor);
    QVERIFY(editor->isModal());
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("txtname"))->text(),
             QStringLiteral("Bert"));
    PilotRecord shown = bert;
    shown.arm_speed = QString::number(arm_speed_upper);
    // Compares the complete record: the one field beyond its bound is clamped, and all others
    // arrive unchanged.
    QCOMPARE(editor->record(), shown);
    QVERIFY(m_desktop->messages.isEmpty() && m_desktop->dialogs.isEmpty());
    // No dialog was involved, so the current folder stays.
    QCOMPARE(QDir::currentPath(), folder);

    // Save writes the changed pilot back to its own file, without a dialog or a question.
    auto* save = editor->findChild<QPushButton*>(QStringLiteral("cmdsave"));
    editor->findChild<QLineEdit*>(QStringLiteral("txtname"))->setText(QStringLiteral("Berta"));
    QTest::mouseClick(save, Qt::LeftButton);
    QVERIFY(m_desktop->messages.isEmpty() && m_desktop->dialogs.isEmpty());
    shown.name = QStringLiteral("Berta");
    // The bytes contain the clamped speed as well as the new name, so Save writes what the editor
    // shows and not what it once read.
    QCOMPARE(read_bytes(paths[1]), pilot_bytes(shown));

    // Save As offers the file's own name; Cancel ends the command and writes nothing.
    const QByteArray before = read_bytes(paths[1]);
    // Cancel is scripted first, because save_pilot_as() asks for a name at once.
    m_desktop->cancel();
    editor->save_pilot_as();
    QCOMPARE(m_desktop->dialogs.last().file_name, paths[1]);
    QCOMPARE(m_desktop->dialogs.last().mode, FileDialogMode::Save);
    QCOMPARE(read_bytes(paths[1]), before);
    QCOMPARE(shown_editor(), editor);
    QCOMPARE(m_window->document().pilot_entries(), paths);

    // Once the editor is closed, "Create/edit Pilot" starts afresh, and so does its Save.
    editor->return_without_saving();
    drop_discarded_windows();
    QTest::mouseClick(m_window->findChild<QPushButton*>(QStringLiteral("Command1")),
                      Qt::LeftButton);
    editor = shown_editor();
    QVERIFY(editor);
    QCOMPARE(editor->findChild<QLineEdit*>(QStringLiteral("txtname"))->text(), QString());
    m_desktop->cancel();
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdsave")), Qt::LeftButton);
    // The pattern, not Bert's path: the new editor has no file of its own yet, so Save has to ask.
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
}

void TestPilotList::open_refused_data()
{
    QTest::addColumn<QByteArray>("bytes"); // empty: the file was deleted
    QTest::addColumn<QString>("problem");

    QTest::newRow("deleted") << QByteArray() << "No such file";
    // Only the first 56 of the 92 items are there, and the message must say where the file ends.
    QTest::newRow("too short") << first_lines(pilot_bytes(named_pilot(QStringLiteral("Bert"))), 56)
                               << "ends after item 56 of 92";
    // A complete file whose last item holds a 7, so it fails on the value and not on the length.
    QTest::newRow("flag that is no flag")
        << pilot_bytes_with({{pilot_items::no_movement, "7"}}) << "item 92";
}

void TestPilotList::open_refused()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, problem);

    // The pilots are listed while their files are still good; Bert's is spoiled afterwards, so it
    // is the opening that meets the problem.
    const QStringList paths = list_three_pilots();
    if (bytes.isEmpty())
        QVERIFY(QFile::remove(paths[1]));
    else
        write_bytes(paths[1], bytes);
    select(1);
    m_window->findChild<QAction*>(QStringLiteral("mnupilotedit"))->trigger();

    PilotEditor* editor = shown_editor();
    QVERIFY2(editor, "the editor stays open");
    // Exactly one message, and at least one before last() is read.
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.last().title, QStringLiteral("File error"));
    const QString text = m_desktop->messages.last().text;
    QVERIFY2(text.contains(paths[1]) && text.contains(problem), qPrintable(text));
    // An empty record even for the file with 56 readable items: a pilot is loaded completely or
    // not at all.
    QCOMPARE(editor->record(), PilotRecord{});
    QCOMPARE(m_window->document().pilot_entries(), paths);

    // What was not read is not offered for writing over.
    m_desktop->cancel();
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdsave")), Qt::LeftButton);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
}

void TestPilotList::load_in_the_editor_forgets_the_listed_name()
{
    const QStringList paths = list_three_pilots();
    // Opening Anna from the list ties the editor to her file; loading Cleo by hand must end that
    // tie.
    select(0);
    QTest::keyClick(list(), Qt::Key_Return);
    PilotEditor* editor = shown_editor();
    QVERIFY(editor);

    // Another pilot loaded by hand is not saved over the listed one by a quick Enter.
    m_desktop->choose(paths[2]);
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdload")), Qt::LeftButton);
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
    QCOMPARE(editor->record().name, QStringLiteral("Cleo"));
    m_desktop->cancel();
    QTest::mouseClick(editor->findChild<QPushButton*>(QStringLiteral("cmdsave")), Qt::LeftButton);
    // Save asks with the pattern again, offering neither Anna's file nor Cleo's.
    QCOMPARE(m_desktop->dialogs.last().file_name, QStringLiteral("*.plr"));
}

void TestPilotList::nothing_selected_opens_nothing()
{
    list_three_pilots();
    select(-1);
    // Both ways in are tried with no selection: the key in the list, then the menu action.
    QTest::keyClick(list(), Qt::Key_Return);
    m_window->findChild<QAction*>(QStringLiteral("mnupilotedit"))->trigger();
    QVERIFY(!shown_editor());
    // Stricter than the check before it: an editor that was created but not shown would be found
    // here.
    QVERIFY(!m_window->windows().pilot_editor.existing());
    QVERIFY(m_desktop->messages.isEmpty());
}

// The class is defined in a .cpp file, so the moc output included below has to be part of this
// same source file.
QTEST_MAIN(TestPilotList)
#include "test_pilot_list.moc"
