// The tournament document alone: its operations, "changed", its history, its list model, and
// project files read and written, relative entries among them.
#include "document/pilot_list_model.h"
#include "document/pilot_roles.h"
#include "document/tournament_document.h"
#include "files/pilot_record.h"
#include "files/tournament_project_file.h"
#include "support/test_files.h"

#include <QAbstractItemModelTester>
#include <QDir>
#include <QGuiApplication>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUndoStack>

using namespace vrk;
using namespace vrk::testing;

// init() and cleanup() run around every test and every data row, so a test begins with an empty
// folder and a new document that has neither a file nor a history.
class TestTournamentDocument : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void new_document_holds_the_presets();
    void operations_data();
    void operations();
    void move_and_its_reverse_leave_it_unchanged();
    void properties_of_one_edit_are_one_step();
    void reset_properties_is_a_step_of_its_own();
    void model_announces_each_change();
    void names_of_a_batch_that_ended_before_the_next_request_are_shown();
    void load_and_save_round_trip();
    void relative_entries_count_from_the_project_folder();
    void save_as_elsewhere_keeps_relative_entries_naming_the_same_files();
    void load_starts_a_fresh_history();
    void marked_changed_stays_until_saved();

private:
    QString path(const QString& name) const { return m_dir->filePath(name); }
    // Gives paths alone. The document works on entries without needing the files, so a test that
    // wants real pilots writes them itself.
    QStringList three() const { return {path("a.plr"), path("b.plr"), path("c.plr")}; }

    // Declared before the document, so the folder outlives it if the object is destroyed without
    // cleanup().
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<TournamentDocument> m_document;
};

void TestTournamentDocument::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_document = std::make_unique<TournamentDocument>();
}

void TestTournamentDocument::cleanup()
{
    // The document goes first, while the folder that its entries name is still there.
    m_document.reset();
    m_dir.reset();
}

void TestTournamentDocument::new_document_holds_the_presets()
{
    // A new document is told apart from a changed one by its presets, so it has to start out equal
    // to a default TournamentProperties.
    QCOMPARE(m_document->properties(), TournamentProperties{});
    QVERIFY(m_document->pilot_entries().isEmpty());
    QVERIFY(m_document->file().isEmpty());
    QVERIFY(!m_document->is_changed());
    QVERIFY(!m_document->undo_stack()->canUndo());
}

// Each operation, done, undone and redone: the entries, the step's name and "changed".
void TestTournamentDocument::operations_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QStringList>("after"); // letters of three()
    QTest::addColumn<QString>("step");

    // New pilots go to the end, and an entry that is already in the list may be added a second
    // time.
    QTest::newRow("add") << "add" << QStringList{"a", "b", "c", "a"} << "Add pilot";
    QTest::newRow("add two") << "add two" << QStringList{"a", "b", "c", "a", "b"} << "Add 2 pilots";
    QTest::newRow("remove") << "remove" << QStringList{"a", "c"} << "Remove pilot";
    // The second number of a move is the place afterwards: a goes from 0 to 2, and b and c close
    // up.
    QTest::newRow("move down") << "move down" << QStringList{"b", "c", "a"} << "Move pilot";
    QTest::newRow("move up") << "move up" << QStringList{"c", "a", "b"} << "Move pilot";
    // Two rows are linked to one file in a single step, and the row between them stays.
    QTest::newRow("relink") << "relink" << QStringList{"x", "b", "x"} << "Relink 2 pilots";
    QTest::newRow("replace") << "replace" << QStringList{"c"} << "Replace pilots";
}

void TestTournamentDocument::operations()
{
    QFETCH(QString, operation);
    QFETCH(QStringList, after);
    QFETCH(QString, step);

    const QStringList start = three();
    // Filling the list is a step too. Saving after it makes a state with entries the unchanged
    // one, so undoing the operation has to lead back there and not to an empty document.
    m_document->replace_pilots(start);
    QVERIFY(m_document->save_as(path("cup.tor")));
    QVERIFY(!m_document->is_changed());
    // Made after the save, so that it counts the signals of the operation alone.
    QSignalSpy changed(m_document.get(), &TournamentDocument::changed_changed);

    if (operation == u"add")
        m_document->add_pilots({start[0]});
    else if (operation == u"add two")
        m_document->add_pilots({start[0], start[1]});
    else if (operation == u"remove")
        m_document->remove_pilot(1);
    else if (operation == u"move down")
        m_document->move_pilot(0, 2);
    else if (operation == u"move up")
        m_document->move_pilot(2, 0);
    else if (operation == u"relink")
        m_document->relink({0, 2}, {path("x.plr"), path("x.plr")},
                           QStringLiteral("Relink 2 pilots"));
    else
        m_document->replace_pilots({start[2]});

    QStringList expected;
    // Turns the letters of the data row into paths in this test's folder, which are not known when
    // the rows are made.
    for (const QString& letter : after)
        expected << path(letter + QStringLiteral(".plr"));
    QCOMPARE(m_document->pilot_entries(), expected);
    QVERIFY(m_document->is_changed());
    // Going from saved to changed is announced once, however many entries the operation touches.
    QCOMPARE(changed.count(), 1);
    QCOMPARE(m_document->undo_stack()->undoText(), step);

    m_document->undo_stack()->undo();
    QCOMPARE(m_document->pilot_entries(), start);
    // Back at the state saved: the "*" goes.
    QVERIFY(!m_document->is_changed());
    m_document->undo_stack()->redo();
    QCOMPARE(m_document->pilot_entries(), expected);
    QVERIFY(m_document->is_changed());
}

void TestTournamentDocument::move_and_its_reverse_leave_it_unchanged()
{
    m_document->replace_pilots(three());
    QVERIFY(m_document->save_as(path("cup.tor")));
    // The step just saved is no longer the top of the stack after this move, nor after the move
    // back. The document must count as unchanged then all the same, because its contents are those
    // saved.
    m_document->move_pilot(0, 1);
    QVERIFY(m_document->is_changed());
    m_document->move_pilot(1, 0);
    QVERIFY(!m_document->is_changed());
    // Nothing past either end.
    m_document->move_pilot(0, -1);
    // The places are 0 to 2, so 3 is past the end as -1 is before the start.
    m_document->move_pilot(2, 3);
    QCOMPARE(m_document->pilot_entries(), three());
    // The filling, the move and the move back; the two moves past the ends added no step.
    QCOMPARE(m_document->undo_stack()->count(), 3);
}

void TestTournamentDocument::properties_of_one_edit_are_one_step()
{
    // The number returned ties together the changes made during one opening of the properties.
    // Changes with the same number join into one step, which keeps its first "before" and its last
    // "after".
    const int edit = m_document->begin_properties_edit();
    TournamentProperties properties;
    properties.tournament_name = QStringLiteral("Cup");
    m_document->set_properties(properties, edit);
    properties.registration_fee = QStringLiteral("100");
    m_document->set_properties(properties, edit);
    QCOMPARE(m_document->undo_stack()->count(), 1);
    QCOMPARE(m_document->undo_stack()->undoText(), QStringLiteral("Tournament properties"));
    QVERIFY(m_document->is_changed());

    // The next opening is a step of its own.
    TournamentProperties later = properties;
    later.tournament_name = QStringLiteral("Grand cup");
    // A new number keeps this change out of the step above, even though nothing else happened in
    // between.
    m_document->set_properties(later, m_document->begin_properties_edit());
    QCOMPARE(m_document->undo_stack()->count(), 2);

    m_document->undo_stack()->undo();
    QCOMPARE(m_document->properties(), properties);
    // Takes back the name and the fee together, straight to the presets. The document was not
    // saved at all, so the presets are its unchanged state.
    m_document->undo_stack()->undo();
    QCOMPARE(m_document->properties(), TournamentProperties{});
    QVERIFY(!m_document->is_changed());
}

void TestTournamentDocument::reset_properties_is_a_step_of_its_own()
{
    TournamentProperties properties;
    properties.tournament_name = QStringLiteral("Cup");
    m_document->set_properties(properties, m_document->begin_properties_edit());
    // Must not join the step before it, so that undo brings back the values that the reset
    // cleared.
    m_document->reset_properties();
    QCOMPARE(m_document->properties(), TournamentProperties{});
    QCOMPARE(m_document->undo_stack()->count(), 2);
    QCOMPARE(m_document->undo_stack()->undoText(), QStringLiteral("Reset tournament properties"));
    m_document->undo_stack()->undo();
    QCOMPARE(m_document->properties(), properties);
}

void TestTournamentDocument::model_announces_each_change()
{
    PilotListModel& model = *m_document->pilot_model();
    // Checks the model's rows and signals against each other at every change, and turns a breach
    // into a failure of this test.
    QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::QtTest);
    // Comes before the spies, so the insertion counted further down is the one made by undo.
    m_document->add_pilots(three());
    QSignalSpy moved(&model, &QAbstractItemModel::rowsMoved);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy removed(&model, &QAbstractItemModel::rowsRemoved);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);

    // From a, b, c to b, c, a. The removal then takes c out, and undo puts it back between the
    // others.
    m_document->move_pilot(0, 2);
    QCOMPARE(moved.count(), 1);
    m_document->remove_pilot(1);
    QCOMPARE(removed.count(), 1);
    m_document->undo_stack()->undo();
    QCOMPARE(inserted.count(), 1);
    m_document->relink({0}, {QStringLiteral("d.plr")}, QStringLiteral("Locate pilot"));
    // Names that have been read are announced by the same signal, so more than one may arrive.
    QVERIFY(changed.count() >= 1);
    QCOMPARE(reset.count(), 0);

    QCOMPARE(model.rowCount(), 3);
    QCOMPARE(model.index(0).data().toString(), QStringLiteral("d.plr"));
    // Without a project file there is no folder to start from, so a relative entry counts from the
    // current folder.
    QCOMPARE(model.index(0).data(PilotPathRole).toString(),
             QDir::current().filePath(QStringLiteral("d.plr")));
    // The pilot moved at the start is still last, and its path goes with it.
    QCOMPARE(model.index(2).data(PilotPathRole).toString(), path("a.plr"));
    // A missing file says so, once read.
    QTRY_VERIFY(!model.reading_names());
    QVERIFY(!model.index(2).data(PilotProblemRole).toString().isEmpty());
}

void TestTournamentDocument::names_of_a_batch_that_ended_before_the_next_request_are_shown()
{
    // As at a start with a project and pilots named: the project's names are read, and the
    // pilots are added before the window has taken what was read.
    const QStringList paths = three();
    for (int index = 0; index < paths.size(); ++index) {
        PilotRecord pilot;
        pilot.name = QStringLiteral("Pilot %1").arg(index);
        QVERIFY(write_pilot_file(paths.at(index), pilot).ok());
    }
    // Asks for the names of the first two; the third follows as a request of its own.
    m_document->add_pilots(paths.first(2));
    // Sleeping blocks this thread's event loop, so the end of the first batch cannot be handled
    // before the second request is made.
    QThread::msleep(300); // the two are read meanwhile; their results wait for the event loop
    m_document->add_pilots(paths.mid(2));
    PilotListModel& model = *m_document->pilot_model();
    QTRY_VERIFY(!model.reading_names());
    // All three names must arrive; the first two are the ones at risk if the later request made
    // the model drop the earlier results.
    for (int row = 0; row < paths.size(); ++row)
        QVERIFY2(model.index(row)
                     .data(PilotNamesRole)
                     .toString()
                     .contains(QStringLiteral("Pilot %1").arg(row)),
                 qPrintable(model.index(row).data(PilotNamesRole).toString()));
}

void TestTournamentDocument::load_and_save_round_trip()
{
    TournamentProject project;
    project.properties.tournament_name = QStringLiteral("Cup");
    project.pilot_paths = three();
    // The project is written by the file functions and not by the document, so loading is tested
    // apart from saving.
    QVERIFY(write_tournament_project(path("cup.tor"), project));
    QSignalSpy file(m_document.get(), &TournamentDocument::file_changed);

    QVERIFY(m_document->load(path("cup.tor")));
    QCOMPARE(m_document->project(), project);
    // The document gives its file with the separators of the platform, so the expected path is
    // converted as well.
    QCOMPARE(m_document->file(), QDir::toNativeSeparators(path("cup.tor")));
    QCOMPARE(file.count(), 1);
    QVERIFY(!m_document->is_changed());

    m_document->remove_pilot(0);
    QVERIFY(m_document->save());
    QVERIFY(!m_document->is_changed());
    // Reads the file directly, to prove that the removal reached the disk and not just the
    // document.
    const Result<TournamentProject> read = read_tournament_project(path("cup.tor"));
    QVERIFY(read);
    QCOMPARE(read.value().pilot_paths, three().mid(1));

    // A broken file changes nothing.
    write_bytes(path("broken.tor"), "no project\r\n");
    QVERIFY(!m_document->load(path("broken.tor")));
    // The failed load must leave the entries of the project open before it.
    QCOMPARE(m_document->pilot_entries(), three().mid(1));
}

void TestTournamentDocument::relative_entries_count_from_the_project_folder()
{
    QDir().mkpath(path("t1"));
    TournamentProject project;
    // A name starting with a colon is a file beside the project too, not one of Qt's resources.
    project.pilot_paths = {QStringLiteral("a.plr"), QStringLiteral("sub/b.plr"), path("c.plr"),
                           QStringLiteral(":d.plr")};
    QVERIFY(write_tournament_project(path("t1/cup.tor"), project));
    QVERIFY(m_document->load(path("t1/cup.tor")));
    // Whatever the current folder is.
    QCOMPARE(m_document->pilot_paths(), QStringList({path("t1/a.plr"), path("t1/sub/b.plr"),
                                                     path("c.plr"), path("t1/:d.plr")}));
    // The list model has to resolve an entry as the document does, or the two would name different
    // files.
    QCOMPARE(m_document->pilot_model()->index(1).data(PilotPathRole).toString(),
             path("t1/sub/b.plr"));
    // Written back in the form loaded, and no "*" for that.
    QVERIFY(!m_document->is_changed());
    QVERIFY(m_document->save());
    // The entries are resolved when they are used and not when they are loaded, so saving does not
    // turn them into absolute paths.
    QCOMPARE(read_tournament_project(path("t1/cup.tor")).value().pilot_paths, project.pilot_paths);
}

void TestTournamentDocument::save_as_elsewhere_keeps_relative_entries_naming_the_same_files()
{
    QDir().mkpath(path("t1"));
    QDir().mkpath(path("t2"));
    TournamentProject project;
    // A project made on Windows names its files by paths that are not here: they stay as
    // written, for the search by name.
    project.pilot_paths = {QStringLiteral("a.plr"), path("c.plr"),
                           QStringLiteral("C:\\VRK\\CUP\\ACE.PLR"), QStringLiteral("\\CUP\\B.PLR"),
                           QStringLiteral("c:/cup/d.plr")};
    QVERIFY(write_tournament_project(path("t1/cup.tor"), project));
    QVERIFY(m_document->load(path("t1/cup.tor")));
    // The project moves to another folder, so its relative entry has to be rewritten or it would
    // name t2/a.plr, a different file.
    QVERIFY(m_document->save_as(path("t2/cup.tor")));
    // Just the first entry changes. A drive letter, with either kind of slash, and a leading
    // backslash both keep an entry from being taken as relative, so none of these gets "../t1/" in
    // front.
    const QStringList saved = {QStringLiteral("../t1/a.plr"), path("c.plr"),
                               project.pilot_paths.at(2), project.pilot_paths.at(3),
                               project.pilot_paths.at(4)};
    QCOMPARE(m_document->pilot_entries(), saved);
    QCOMPARE(read_tournament_project(path("t2/cup.tor")).value().pilot_paths, saved);
    // The entry is joined to the folder as it stands; the ".." is not folded away.
    QCOMPARE(m_document->pilot_path(0), path("t2/../t1/a.plr"));
    // The entries changed as part of the save, and the file holds them already.
    QVERIFY(!m_document->is_changed());
}

void TestTournamentDocument::load_starts_a_fresh_history()
{
    m_document->add_pilots(three());
    QVERIFY(m_document->save_as(path("cup.tor")));
    // A removal that is not saved: loading the file brings the pilot back and drops the step.
    m_document->remove_pilot(0);
    QVERIFY(m_document->undo_stack()->canUndo());
    QVERIFY(m_document->load(path("cup.tor")));
    QVERIFY(!m_document->undo_stack()->canUndo());
    QCOMPARE(m_document->pilot_entries(), three());
    m_document->remove_pilot(0);
    // Clears entries, file and history together, so undo cannot bring back pilots of the project
    // before it.
    m_document->reset();
    QVERIFY(!m_document->undo_stack()->canUndo());
    QVERIFY(m_document->pilot_entries().isEmpty());
    QVERIFY(m_document->file().isEmpty());
    QVERIFY(!m_document->is_changed());
}

void TestTournamentDocument::marked_changed_stays_until_saved()
{
    m_document->add_pilots(three());
    QVERIFY(m_document->save_as(path("cup.tor")));
    m_document->mark_changed();
    QVERIFY(m_document->is_changed());
    // Moves a pilot and takes it back, which returns the entries to those saved. Without the mark
    // that would make the document unchanged; with it, saving is what clears the state.
    m_document->move_pilot(0, 1);
    m_document->undo_stack()->undo();
    QVERIFY(m_document->is_changed());
    QVERIFY(m_document->save());
    QVERIFY(!m_document->is_changed());
}

// A list model needs a GUI application for its types, never a display.
int main(int argc, char** argv)
{
    // Has to come before the application is made, because Qt chooses its platform then.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    TestTournamentDocument test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_tournament_document.moc"
