// The pilot's history in the editor's windows: Ctrl+Z and the menus, its file and title.
#include "editor_test_fixture.h"
#include "pilot_editor/spin_arrows.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QMenuBar>
#include <QToolButton>
#include <QUndoStack>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::write_bytes;

class TestPilotEditorUndo : public EditorTest {
    Q_OBJECT
private Q_SLOTS:
    void init() { start(); }
    void cleanup() { finish(); }

    void typing_then_ctrl_z();
    void a_rules_clamp_is_undone_with_its_edit();
    void steps_of_each_kind_data();
    void steps_of_each_kind();
    void load_is_one_step();
    void dialog_edits_go_on_the_pilots_history();
    void menus();
    void title_names_the_file_and_changes();
    void ctrl_s_writes_an_opened_pilot_back();
    void closing_with_changes_asks_data();
    void closing_with_changes_asks();
    void another_programs_change_data();
    void another_programs_change();

private:
    QAction* menu_action(const QString& menu, const QString& text_start);
};

QAction* TestPilotEditorUndo::menu_action(const QString& menu, const QString& text_start)
{
    for (QAction* top : child<QMenuBar>(&editor(), QStringLiteral("menuBar"))->actions()) {
        if (top->text().remove(u'&') != menu)
            continue;
        for (QAction* action : top->menu()->actions()) {
            if (action->text().remove(u'&').startsWith(text_start))
                return action;
        }
    }
    qFatal("no %s in menu %s", qPrintable(text_start), qPrintable(menu));
}

// Ctrl+Z goes to the window's history while the box has the focus, taking back all the typing
// of that stay in the box; Ctrl+Shift+Z and Ctrl+Y bring it back.
void TestPilotEditorUndo::typing_then_ctrl_z()
{
    // Shortcuts reach the active window only.
    editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor()));
    QLineEdit* name = box(&editor(), QStringLiteral("txtname"));
    retype(name, QStringLiteral("Ann"));
    QLineEdit* quote = box(&editor(), QStringLiteral("txtquote"));
    retype(quote, QStringLiteral("Hi"));
    QCOMPARE(editor().undo_stack().count(), 2);
    QCOMPARE(menu_action("Edit", "Undo")->text(), QStringLiteral("Undo Quote"));

    QTest::keyClick(quote, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(quote->text(), QString());
    QCOMPARE(name->text(), QStringLiteral("Ann"));
    QTest::keyClick(quote, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(name->text(), QString());
    QVERIFY(!menu_action("Edit", "Undo")->isEnabled());
    QCOMPARE(menu_action("Edit", "Redo")->text(), QStringLiteral("Redo Name"));
    QTest::keyClick(quote, Qt::Key_Z, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(name->text(), QStringLiteral("Ann"));
    QTest::keyClick(quote, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(quote->text(), QStringLiteral("Hi"));
    QVERIFY(!menu_action("Edit", "Redo")->isEnabled());
}

// "12" typed into Arm Speed becomes 9 as it is typed; one Ctrl+Z gives back the 0 it held,
// and no step ever holds the 12.
void TestPilotEditorUndo::a_rules_clamp_is_undone_with_its_edit()
{
    QLineEdit* arm_speed = box(&editor(), QStringLiteral("txtarmsp"));
    arm_speed->setText(QStringLiteral("12"));
    QCOMPARE(arm_speed->text(), QStringLiteral("9"));
    QCOMPARE(editor().undo_stack().count(), 1);
    editor().undo_stack().undo();
    QCOMPARE(arm_speed->text(), QStringLiteral("0"));
    editor().undo_stack().redo();
    QCOMPARE(arm_speed->text(), QStringLiteral("9"));
}

void TestPilotEditorUndo::steps_of_each_kind_data()
{
    QTest::addColumn<QString>("control");
    QTest::addColumn<QString>("step");
    QTest::newRow("NO MOVEMENT") << "chknomove"
                                 << "NO MOVEMENT";
    QTest::newRow("a box of the grid") << "Check5"
                                       << "Mirrex 2";
    QTest::newRow("a robot from the list") << "cmbrobot"
                                           << "Robot";
    QTest::newRow("Forget's upper arrow") << "VScroll29"
                                          << "Forget";
}

// A click on a check box, a pick in a list and an arrow's click are a step each.
void TestPilotEditorUndo::steps_of_each_kind()
{
    QFETCH(QString, control);
    QFETCH(QString, step);
    const PilotRecord before = editor().record();
    QWidget* shown = child<QWidget>(&editor(), control);
    if (auto* check = qobject_cast<QCheckBox*>(shown)) {
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        QTest::mouseClick(check, Qt::LeftButton, {}, QPoint(4, check->height() / 2));
        QCOMPARE(editor().undo_stack().count(), 2);
    } else if (auto* list = qobject_cast<QComboBox*>(shown)) {
        list->setCurrentIndex(2);
        Q_EMIT list->activated(2);
        list->setCurrentIndex(3);
        Q_EMIT list->activated(3);
        QCOMPARE(editor().undo_stack().count(), 2);
    } else {
        auto* arrows = qobject_cast<SpinArrows*>(shown);
        QTest::mouseClick(arrows->up_arrow(), Qt::LeftButton);
        QCOMPARE(editor().undo_stack().count(), 1);
    }
    QCOMPARE(editor().undo_stack().undoText(), step);
    while (editor().undo_stack().canUndo())
        editor().undo_stack().undo();
    QVERIFY(editor().record() == before);
}

void TestPilotEditorUndo::load_is_one_step()
{
    write_bytes(path(QStringLiteral("ace.plr")), pilot_bytes(full_pilot()));
    const PilotRecord before = editor().record();
    m_desktop->choose(path(QStringLiteral("ace.plr")));
    click(&editor(), QStringLiteral("Load"));
    QCOMPARE(editor().record(), full_pilot());
    QCOMPARE(editor().undo_stack().count(), 1);
    QCOMPARE(menu_action("Edit", "Undo")->text(), QStringLiteral("Undo Load"));
    editor().undo_stack().undo();
    QVERIFY(editor().record() == before);
    editor().undo_stack().redo();
    QCOMPARE(editor().record(), full_pilot());
}

// The dialogs' edits are steps of the pilot's history, which Ctrl+Z in the dialog undoes; a
// dialog closed by its close box loses its values in a step of its own.
void TestPilotEditorUndo::dialog_edits_go_on_the_pilots_history()
{
    click(&editor(), QStringLiteral("Secret options"));
    QWidget* secret = window_named(QStringLiteral("Form3"));
    QVERIFY(QTest::qWaitForWindowExposed(secret));
    secret->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(secret));
    QLineEdit* vitality = box(secret, QStringLiteral("Text3"));
    retype(vitality, QStringLiteral("150"));
    QCOMPARE(vitality->text(), QStringLiteral("100"));
    QCOMPARE(editor().undo_stack().undoText(), QStringLiteral("Required Vitality"));
    QTest::keyClick(vitality, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(vitality->text(), QStringLiteral("1"));
    QTest::keyClick(vitality, Qt::Key_Y, Qt::ControlModifier);
    QCOMPARE(vitality->text(), QStringLiteral("100"));

    secret->close();
    QCOMPARE(editor().undo_stack().undoText(), QStringLiteral("Close Secret options"));
    QCOMPARE(editor().record().required_vitality, QStringLiteral("1"));
    editor().undo_stack().undo();
    QCOMPARE(editor().record().required_vitality, QStringLiteral("100"));
}

void TestPilotEditorUndo::menus()
{
    QCOMPARE(menu_action("Edit", "Undo")->text(), QStringLiteral("Undo"));
    QVERIFY(!menu_action("Edit", "Undo")->isEnabled());
    QVERIFY(!menu_action("Edit", "Redo")->isEnabled());
    QCOMPARE(menu_action("Edit", "Undo")->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Z));
    QCOMPARE(menu_action("Edit", "Redo")->shortcuts(),
             (QList<QKeySequence>{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z),
                                  QKeySequence(Qt::CTRL | Qt::Key_Y)}));
    QCOMPARE(menu_action("File", "Save As")->shortcut(),
             QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_S));
    QCOMPARE(menu_action("File", "Save")->shortcut(), QKeySequence(QKeySequence::Save));
    menu_action("File", "Load");
    QCOMPARE(menu_action("File", "Close")->shortcuts(),
             QKeySequence::keyBindings(QKeySequence::Close));
}

void TestPilotEditorUndo::title_names_the_file_and_changes()
{
    // Shortcuts reach the active window only.
    editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor()));
    QCOMPARE(editor().windowTitle(), QStringLiteral("Player add/edit"));
    QLineEdit* name = box(&editor(), QStringLiteral("txtname"));
    retype(name, QStringLiteral("Ann"));
    QCOMPARE(editor().windowTitle(), QStringLiteral("*Player add/edit"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor().windowTitle(), QStringLiteral("Player add/edit"));

    write_bytes(path(QStringLiteral("ace.plr")), pilot_bytes(full_pilot()));
    m_desktop->choose(path(QStringLiteral("ace.plr")));
    click(&editor(), QStringLiteral("Load"));
    QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
    QCOMPARE(editor().file(), path(QStringLiteral("ace.plr")));
    retype(name, QStringLiteral("Bo"));
    QCOMPARE(editor().windowTitle(), QStringLiteral("*ace.plr - Player add/edit"));
    // Undoing the typing is back at the file's state; undoing the Load is not.
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
    QTest::keyClick(name, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(editor().windowTitle(), QStringLiteral("*ace.plr - Player add/edit"));

    // Saved under another name, the title follows it.
    m_desktop->choose(path(QStringLiteral("other.plr")));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(editor().windowTitle(), QStringLiteral("other.plr - Player add/edit"));
}

// A pilot opened from the list, changed, then Ctrl+S: written back with no dialog or question.
void TestPilotEditorUndo::ctrl_s_writes_an_opened_pilot_back()
{
    // Shortcuts reach the active window only.
    editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor()));
    const QString ace = path(QStringLiteral("ace.plr"));
    write_bytes(ace, pilot_bytes(full_pilot()));
    QVERIFY(editor().load_file(ace));
    QVERIFY(!editor().undo_stack().canUndo()); // opening starts the history
    QLineEdit* name = box(&editor(), QStringLiteral("txtname"));
    retype(name, QStringLiteral("Bo"));
    QTest::keyClick(name, Qt::Key_S, Qt::ControlModifier);
    PilotRecord saved = full_pilot();
    saved.name = QStringLiteral("Bo");
    QCOMPARE(vrk::testing::read_bytes(ace), pilot_bytes(saved));
    QVERIFY(m_desktop->dialogs.isEmpty());
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
    // The editor's own save raises no question about a change by another program.
    QTest::qWait(300);
    QVERIFY(m_desktop->messages.isEmpty());
}

void TestPilotEditorUndo::closing_with_changes_asks_data()
{
    QTest::addColumn<bool>("by_key");
    QTest::addColumn<bool>("opened");
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    for (const bool by_key : {false, true}) {
        const char* how = by_key ? "Ctrl+W" : "close box";
        QTest::addRow("%s, new pilot, Cancel", how) << by_key << false << QMessageBox::Cancel;
        QTest::addRow("%s, opened pilot, Cancel", how) << by_key << true << QMessageBox::Cancel;
        QTest::addRow("%s, opened pilot, Discard", how) << by_key << true << QMessageBox::Discard;
        QTest::addRow("%s, opened pilot, Save", how) << by_key << true << QMessageBox::Save;
    }
}

// The close box, Alt+F4 and the Close keys (Ctrl+W, typed while a box has the focus) close the
// window the same way; with changes they ask first.
void TestPilotEditorUndo::closing_with_changes_asks()
{
    QFETCH(bool, by_key);
    QFETCH(bool, opened);
    QFETCH(QMessageBox::StandardButton, answer);
    // Shortcuts reach the active window only.
    editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor()));
    const QString ace = path(QStringLiteral("ace.plr"));
    const QByteArray original = pilot_bytes(full_pilot());
    if (opened) {
        write_bytes(ace, original);
        QVERIFY(editor().load_file(ace));
    }
    retype(box(&editor(), QStringLiteral("txtname")), QStringLiteral("Bo"));
    const QPointer<PilotEditor> shown = &editor();
    m_desktop->answer(answer);
    if (by_key) {
        QCOMPARE(QApplication::focusWidget(), box(shown, QStringLiteral("txtname")));
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_W, Qt::ControlModifier);
    } else {
        shown->close();
    }
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().text,
             opened ? QStringLiteral("Save changes to ace.plr?")
                    : QStringLiteral("Save changes to the new pilot?"));
    QCOMPARE(m_desktop->messages.first().buttons,
             QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel);
    QCOMPARE(bool(m_window->windows().pilot_editor.existing()), answer == QMessageBox::Cancel);
    if (answer == QMessageBox::Cancel) {
        QVERIFY(shown->isVisible());
        QCOMPARE(box(shown, QStringLiteral("txtname"))->text(), QStringLiteral("Bo"));
    }
    if (opened) {
        PilotRecord saved = full_pilot();
        saved.name = QStringLiteral("Bo");
        QCOMPARE(vrk::testing::read_bytes(ace),
                 answer == QMessageBox::Save ? pilot_bytes(saved) : original);
    }
}

void TestPilotEditorUndo::another_programs_change_data()
{
    QTest::addColumn<QMessageBox::StandardButton>("answer");
    // What comes after the answer: Ctrl+S, or a load of the file and then Ctrl+S.
    QTest::addColumn<bool>("loaded_again");
    // The answer to the Save's question whether to replace the other version; NoButton: Save
    // asks nothing.
    QTest::addColumn<QMessageBox::StandardButton>("replace");
    QTest::newRow("Reload, then Save") << QMessageBox::Yes << false << QMessageBox::NoButton;
    QTest::newRow("Keep mine, then Save: No") << QMessageBox::No << false << QMessageBox::No;
    QTest::newRow("Keep mine, then Save: Yes") << QMessageBox::No << false << QMessageBox::Yes;
    QTest::newRow("Keep mine, then loaded again and Save")
        << QMessageBox::No << true << QMessageBox::NoButton;
}

// Another program writes the pilot's file: Reload takes its version, Keep mine keeps the
// pilot on screen as changed, and the next Save asks before it replaces the other version.
void TestPilotEditorUndo::another_programs_change()
{
    QFETCH(QMessageBox::StandardButton, answer);
    QFETCH(bool, loaded_again);
    QFETCH(QMessageBox::StandardButton, replace);
    // Ctrl+S reaches the active window only.
    editor().activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&editor()));
    const QString ace = path(QStringLiteral("ace.plr"));
    write_bytes(ace, pilot_bytes(full_pilot()));
    QVERIFY(editor().load_file(ace));
    PilotRecord theirs = full_pilot();
    theirs.name = QStringLiteral("Changed elsewhere");
    m_desktop->answer(answer);
    write_bytes(ace, pilot_bytes(theirs));
    QTRY_COMPARE(m_desktop->messages.size(), 1);
    const auto& asked = m_desktop->messages.first();
    QCOMPARE(asked.text, QStringLiteral("ace.plr was changed by another program. Reload it?"));
    QCOMPARE(asked.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(asked.button_texts, (QList<std::pair<QMessageBox::StandardButton, QString>>{
                                     {QMessageBox::Yes, QStringLiteral("Reload")},
                                     {QMessageBox::No, QStringLiteral("Keep mine")}}));
    if (answer == QMessageBox::Yes) {
        QCOMPARE(editor().record(), theirs);
        QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
        QVERIFY(!editor().undo_stack().canUndo());
    } else {
        QCOMPARE(editor().record(), full_pilot());
        QCOMPARE(editor().windowTitle(), QStringLiteral("*ace.plr - Player add/edit"));
    }
    QCOMPARE(editor().kept_mine(), answer == QMessageBox::No);
    // The same version is not asked about twice.
    QTest::qWait(300);
    QCOMPARE(m_desktop->messages.size(), 1);

    if (loaded_again) {
        QVERIFY(editor().load_file(ace));
        QVERIFY(!editor().kept_mine());
    }
    if (replace != QMessageBox::NoButton)
        m_desktop->answer(replace);
    const PilotRecord shown = editor().record();
    QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
    if (replace == QMessageBox::NoButton) {
        QCOMPARE(m_desktop->messages.size(), 1);
        QCOMPARE(vrk::testing::read_bytes(ace), pilot_bytes(shown));
        QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
        return;
    }
    QCOMPARE(m_desktop->messages.size(), 2);
    const auto& replacing = m_desktop->messages.last();
    QCOMPARE(replacing.text,
             QStringLiteral("ace.plr was changed by another program. Replace it with this pilot?"));
    QCOMPARE(replacing.buttons, QMessageBox::Yes | QMessageBox::No);
    QCOMPARE(replacing.icon, QMessageBox::Warning);
    if (replace == QMessageBox::No) {
        // Neither the file nor the editor changed; the next Save asks again.
        QCOMPARE(vrk::testing::read_bytes(ace), pilot_bytes(theirs));
        QCOMPARE(editor().record(), full_pilot());
        QCOMPARE(editor().windowTitle(), QStringLiteral("*ace.plr - Player add/edit"));
        QVERIFY(editor().kept_mine());
        return;
    }
    QCOMPARE(vrk::testing::read_bytes(ace), pilot_bytes(full_pilot()));
    QCOMPARE(editor().windowTitle(), QStringLiteral("ace.plr - Player add/edit"));
    // Saved, the file is the pilot's own again: the next Save asks nothing.
    QVERIFY(!editor().kept_mine());
    QTest::keyClick(&editor(), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(m_desktop->messages.size(), 2);
}

QTEST_MAIN(TestPilotEditorUndo)
#include "test_pilot_editor_undo.moc"
