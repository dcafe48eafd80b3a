// The pilot's history without windows: steps, their names, merging of typing, the clean state.
#include "pilot_editor/pilot_history.h"

#include <QTest>

using namespace vrk;

namespace {

// Fields that are a record: what the history shows lands in it.
class RecordFields : public PilotFieldsView {
public:
    // The history calls this to write one item back into the fields. Text and number items have
    // separate accessors, so the kind decides which is used.
    void show_item(const PilotRecord& record, int item) override
    {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            text_item(fields, item) = text_item(record, item);
        else
            number_item(fields, item) = number_item(record, item);
        ++shown;
    }
    PilotRecord fields;
    // Counts the items written back, which lets a test prove that a push wrote none or that an
    // undo touched only what differed.
    int shown = 0;
};

// Looked up from the record's members, so the tests do not depend on where an item stands in the
// order.
const int speed = pilot_items::item_of(&PilotRecord::speed);
const int name = pilot_items::item_of(&PilotRecord::name);
const int secret = pilot_items::item_of(&PilotRecord::secret);

} // namespace

// The tests play the part of the editor: they change the fields first and then report the change,
// while undo and redo come back through show_item().
class TestPilotHistory : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void an_edit_undone_and_redone();
    void typing_merges_until_the_focus_leaves_data();
    void typing_merges_until_the_focus_leaves();
    void typing_back_to_the_start_is_no_step();
    void replaced_fields_are_one_step();
    void clean_state_follows_undo_and_redo();
    void typing_after_a_save_is_a_new_step();
    void restart_forgets_the_steps();

private:
    // The user sets `item` of the fields to `text` (a text item), as typing or not.
    void edit(int item, const QString& text, bool typing);

    // The history is built on a reference to these fields, so they are declared first and outlive
    // it.
    std::unique_ptr<RecordFields> m_fields;
    std::unique_ptr<PilotHistory> m_history;
};

void TestPilotHistory::init()
{
    m_fields = std::make_unique<RecordFields>();
    // The second argument is the record the history starts from: here the defaults, with an empty
    // name and speed "1".
    m_history = std::make_unique<PilotHistory>(*m_fields, m_fields->fields);
}

void TestPilotHistory::cleanup()
{
    // The history goes first because it refers to the fields.
    m_history.reset();
    m_fields.reset();
}

void TestPilotHistory::edit(int item, const QString& text, bool typing)
{
    // The order matters: field_edited() is handed the record as it stands after the edit, and the
    // history works out the step from what it last knew.
    text_item(m_fields->fields, item) = text;
    m_history->field_edited(item, m_fields->fields, typing);
}

void TestPilotHistory::an_edit_undone_and_redone()
{
    edit(speed, QStringLiteral("12"), false);
    QUndoStack& stack = m_history->stack();
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Speed"));
    // The fields already hold the edit: pushing it shows nothing.
    QCOMPARE(m_fields->shown, 0);
    // Undo has to change both the fields and the history's own record, shown(); if the two drifted
    // apart, the next edit would be compared with the wrong values.
    stack.undo();
    QCOMPARE(m_fields->fields.speed, QStringLiteral("1"));
    QCOMPARE(m_history->shown().speed, QStringLiteral("1"));
    QCOMPARE(stack.redoText(), QStringLiteral("Speed"));
    stack.redo();
    QCOMPARE(m_fields->fields.speed, QStringLiteral("12"));
    QCOMPARE(m_history->shown().speed, QStringLiteral("12"));

    // A switch: a number item.
    number_item(m_fields->fields, secret) = 1;
    m_history->field_edited(secret, m_fields->fields, false);
    QCOMPARE(stack.undoText(), QStringLiteral("Enable Secret"));
    stack.undo();
    QCOMPARE(m_fields->fields.secret, qint16(0));
}

void TestPilotHistory::typing_merges_until_the_focus_leaves_data()
{
    // The steps column counts what the two edits of the name leave on the stack, before the speed
    // is touched.
    QTest::addColumn<bool>("typing");
    QTest::addColumn<bool>("focus_left");
    QTest::addColumn<int>("steps");
    QTest::newRow("typing in one stay") << true << false << 1;
    QTest::newRow("typing, focus left in between") << true << true << 2;
    QTest::newRow("set by the program") << false << false << 2;
}

void TestPilotHistory::typing_merges_until_the_focus_leaves()
{
    QFETCH(bool, typing);
    QFETCH(bool, focus_left);
    QFETCH(int, steps);
    edit(name, QStringLiteral("A"), typing);
    if (focus_left)
        m_history->end_typing();
    edit(name, QStringLiteral("An"), typing);
    QCOMPARE(m_history->stack().count(), steps);
    // Another field typed into is a step of its own either way.
    edit(speed, QStringLiteral("2"), typing);
    QCOMPARE(m_history->stack().count(), steps + 1);
    // The first undo takes back the speed, the second the last step of the name. A merged step
    // falls back to the empty name, while separate steps go from "An" to "A".
    m_history->stack().undo();
    m_history->stack().undo();
    QCOMPARE(m_fields->fields.name, steps == 1 ? QString() : QStringLiteral("A"));
}

void TestPilotHistory::typing_back_to_the_start_is_no_step()
{
    edit(name, QStringLiteral("A"), true);
    // This merges with the step before it, and the result, empty to empty, changes nothing, so the
    // step is removed instead of staying as an undo without effect.
    edit(name, QString(), true);
    QCOMPARE(m_history->stack().count(), 0);
    QVERIFY(m_history->stack().isClean());
    // Nor is an edit that changes nothing.
    edit(speed, QStringLiteral("1"), false);
    QCOMPARE(m_history->stack().count(), 0);
}

void TestPilotHistory::replaced_fields_are_one_step()
{
    // Three items differ from the defaults: name, speed and the vitality switch. That is the 3
    // counted below, and as the counter started at 0, it also shows that the push wrote nothing
    // back.
    PilotRecord loaded;
    loaded.name = QStringLiteral("Ann");
    loaded.speed = QStringLiteral("9");
    loaded.required_vitality_on = 1;
    m_fields->fields = loaded;
    m_history->fields_replaced(loaded, QStringLiteral("Load"));
    QUndoStack& stack = m_history->stack();
    QCOMPARE(stack.count(), 1);
    QCOMPARE(stack.undoText(), QStringLiteral("Load"));
    stack.undo();
    QCOMPARE(m_fields->shown, 3); // only what differed
    QCOMPARE(m_fields->fields.name, QString());
    QCOMPARE(m_fields->fields.speed, QStringLiteral("1"));
    QCOMPARE(m_fields->fields.required_vitality_on, qint16(0));
    stack.redo();
    QCOMPARE(m_fields->fields.name, QStringLiteral("Ann"));
    // Replacing with what is shown is no step.
    m_history->fields_replaced(m_fields->fields, QStringLiteral("Load"));
    QCOMPARE(stack.count(), 1);
}

void TestPilotHistory::clean_state_follows_undo_and_redo()
{
    QUndoStack& stack = m_history->stack();
    // With the stack's index: this edit makes it 1, which is marked clean, and the next makes it
    // 2. Undo returns to 1, clean; a further undo gives 0, not clean; redo reaches 1 again.
    edit(speed, QStringLiteral("5"), false);
    stack.setClean(); // saved
    edit(speed, QStringLiteral("6"), false);
    QVERIFY(!stack.isClean());
    stack.undo();
    QVERIFY(stack.isClean());
    stack.undo();
    QVERIFY(!stack.isClean());
    stack.redo();
    QVERIFY(stack.isClean());
}

void TestPilotHistory::typing_after_a_save_is_a_new_step()
{
    QUndoStack& stack = m_history->stack();
    edit(name, QStringLiteral("A"), true);
    stack.setClean();
    // In one stay this would merge with "A". Merging would alter the very step marked as saved,
    // leaving no way to undo back to the saved state, so a second step is needed.
    edit(name, QStringLiteral("An"), true);
    QCOMPARE(stack.count(), 2);
    stack.undo();
    QVERIFY(stack.isClean());
    QCOMPARE(m_fields->fields.name, QStringLiteral("A"));
}

void TestPilotHistory::restart_forgets_the_steps()
{
    edit(speed, QStringLiteral("5"), false);
    PilotRecord reloaded;
    reloaded.speed = QStringLiteral("7");
    m_fields->fields = reloaded;
    // The reloaded record becomes the new starting point without being a step itself.
    m_history->restart(reloaded);
    QCOMPARE(m_history->stack().count(), 0);
    QVERIFY(m_history->stack().isClean());
    edit(speed, QStringLiteral("8"), false);
    m_history->stack().undo();
    // "7" is the reloaded speed; "1" or "5" would mean the history still measured edits from the
    // record before the restart.
    QCOMPARE(m_fields->fields.speed, QStringLiteral("7"));
}

// Nothing here opens a window, so a plain QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestPilotHistory)
#include "test_pilot_history.moc"
