// The editor's windows and their lifetimes.
#include "editor_test_fixture.h"

#include <QAction>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

// Qt Test runs init() and cleanup() around every data row, not once per function, so start() and
// finish() bracket each row of the tables below.
class TestPilotEditorWindows : public EditorTest {
    Q_OBJECT
private Q_SLOTS:
    void init() { start(); }
    void cleanup() { finish(); }

    void escape_keeps_the_window_data();
    void escape_keeps_the_window();
    void leaving_discards_the_editor_data();
    void leaving_discards_the_editor();
    void dialogs_show_over_the_editor_data();
    void dialogs_show_over_the_editor();
    void next_pilot_carries_secret_options_and_photo();
    void file_new_resets_the_dialogs();
};

// ---------------------------------------------------------------------------------------------
// Windows and their lifetimes

void TestPilotEditorWindows::escape_keeps_the_window_data()
{
    // An empty opened_by stands for the editor itself, which is already open after init(); the
    // other rows give the caption of the button that opens the dialog.
    QTest::addColumn<QString>("opened_by");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::newRow("editor") << ""
                            << "Form2"
                            << "txtname";
    QTest::newRow("Secret options") << "Secret options"
                                    << "Form3"
                                    << "Text1";
    QTest::newRow("Photo") << "Photo"
                           << "Form4"
                           << "Text1";
}

// There is no Cancel: Escape must not close a window and throw away what it holds.
void TestPilotEditorWindows::escape_keeps_the_window()
{
    QFETCH(QString, opened_by);
    QFETCH(QString, window);
    QFETCH(QString, field);
    if (!opened_by.isEmpty())
        click(&editor(), opened_by);
    QWidget* shown = window_named(window);
    QVERIFY(shown->isVisible());
    // The box must hold something of its own before Escape is pressed, otherwise a window that
    // lost its contents would look the same as one that kept them.
    retype(box(shown, field), QStringLiteral("Kept"));
    QTest::keyClick(shown, Qt::Key_Escape);
    // A discarded window is deleted later, not at once. Running the pending deletions here means a
    // window that Escape had thrown away could not pass the checks below.
    drop_discarded_windows();
    // Comparing pointers rules out a new window of the same name having taken the old one's place.
    QCOMPARE(window_named(window), shown);
    QVERIFY(shown->isVisible());
    QCOMPARE(box(shown, field)->text(), QStringLiteral("Kept"));
}

void TestPilotEditorWindows::leaving_discards_the_editor_data()
{
    QTest::addColumn<QString>("how");
    QTest::newRow("Return (w/o saving)") << "button";
    QTest::newRow("close box") << "close";
}

void TestPilotEditorWindows::leaving_discards_the_editor()
{
    QFETCH(QString, how);
    retype(box(&editor(), QStringLiteral("txtname")), QStringLiteral("Gone soon"));
    // A QPointer turns null when its object is destroyed, so the test can watch the editor go
    // without touching freed memory.
    const QPointer<PilotEditor> first = &editor();
    // The close box asks first about the changes; Return asks nothing.
    if (how == u"button") {
        click(first, QStringLiteral("Return (w/o saving)"));
    } else {
        // The answer has to be waiting before close(), because the question is put while close()
        // is still running.
        m_desktop->answer(QMessageBox::Discard);
        first->close();
    }

    // The holder must already report no editor here, before the deferred deletion runs; the object
    // itself is checked after it.
    QVERIFY(!m_window->windows().pilot_editor.existing());
    drop_discarded_windows();
    QVERIFY(first.isNull());
    QCOMPARE(m_desktop->messages.size(), how == u"button" ? 0 : 1);

    open_editor();
    QCOMPARE(editor().record(), PilotRecord{});
}

void TestPilotEditorWindows::dialogs_show_over_the_editor_data()
{
    // The item column is the number of the pilot file item that the typed field is saved as;
    // item_line() picks that line out of the saved file.
    QTest::addColumn<QString>("caption");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("leave");
    QTest::addColumn<int>("item");

    QTest::newRow("Secret options") << "Secret options"
                                    << "Form3"
                                    << "Text3"
                                    << "150"
                                    << "Save and return" << 40;
    QTest::newRow("Photo") << "Photo"
                           << "Form4"
                           << "Text1"
                           << "me.pcx"
                           << "Save and return" << 56;
}

// "Save and return" keeps a dialog's values for later showings and saves; its close box
// throws them away, and a save then writes the defaults.
void TestPilotEditorWindows::dialogs_show_over_the_editor()
{
    QFETCH(QString, caption);
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, leave);
    QFETCH(int, item);

    DataWindows& windows = m_window->windows();
    // Asks the holder anew on each call, so it can tell a hidden dialog from a discarded one. The
    // cast gives both branches of the conditional one type, QDialog*.
    const auto existing = [&windows, &window]() -> QDialog* {
        return window == u"Form3" ? static_cast<QDialog*>(windows.secret_options.existing())
                                  : windows.photo.existing();
    };
    click(&editor(), caption);
    QDialog* dialog = existing();
    QVERIFY(dialog && QTest::qWaitForWindowExposed(dialog));
    QCOMPARE(dialog->objectName(), window);
    QCOMPARE(dialog->windowModality(), Qt::ApplicationModal);
    // The centres may differ by 4 pixels across and down together: 2 and 2 pass, 3 and 2 do not.
    QVERIFY(
        (dialog->frameGeometry().center() - editor().frameGeometry().center()).manhattanLength() <=
        4);
    // windowHandle() is null until the native window exists, which the wait for exposure above
    // ensures for the dialog.
    QCOMPARE(dialog->windowHandle()->transientParent(), editor().windowHandle());

    QLineEdit* typed_into = box(dialog, field);
    retype(typed_into, keys);
    // Read back from the box instead of reusing keys, so the later checks hold whatever the field
    // makes of the typing.
    const QString kept = typed_into->text();
    click(dialog, leave);
    QVERIFY(!dialog->isVisible());
    // The button only hides the dialog: the holder still has the same object, so the raw pointers
    // dialog and typed_into stay usable.
    QCOMPARE(existing(), dialog);

    click(&editor(), caption);
    QVERIFY(dialog->isVisible());
    QCOMPARE(typed_into->text(), kept);
    // The file name is set up before the click, since the save asks for it during the call.
    m_desktop->choose(path(QStringLiteral("kept.plr")));
    click(&editor(), QStringLiteral("Save"));
    QCOMPARE(QString::fromLatin1(item_line(read_bytes(path(QStringLiteral("kept.plr"))), item)),
             kept);

    // From close() on, dialog may point to a deleted object, so its end is followed through a
    // QPointer.
    const QPointer<QDialog> closed = dialog;
    dialog->close();
    QVERIFY(!existing());
    drop_discarded_windows();
    QVERIFY(closed.isNull());
    m_desktop->choose(path(QStringLiteral("defaults.plr")));
    editor().save_pilot_as();
    // The whole file is compared, not just the one item, so nothing else from the closed dialog
    // may linger either.
    QCOMPARE(read_bytes(path(QStringLiteral("defaults.plr"))), default_pilot_file());
}

void TestPilotEditorWindows::next_pilot_carries_secret_options_and_photo()
{
    write_bytes(path(QStringLiteral("first.plr")), pilot_bytes(full_pilot()));
    m_desktop->choose(path(QStringLiteral("first.plr")));
    click(&editor(), QStringLiteral("Load"));
    click(&editor(), QStringLiteral("Return (w/o saving)"));

    open_editor();
    m_desktop->choose(path(QStringLiteral("second.plr")));
    click(&editor(), QStringLiteral("Save"));

    // Starts from the defaults and copies only the secret and photo items, both ends of the range
    // included. The byte comparison then also proves that the first pilot's other items were
    // dropped.
    PilotRecord expected;
    for (int item = pilot_items::first_secret; item <= pilot_items::last_photo; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            text_item(expected, item) = text_item(full_pilot(), item);
        else
            number_item(expected, item) = number_item(full_pilot(), item);
    }
    QCOMPARE(read_bytes(path(QStringLiteral("second.plr"))), pilot_bytes(expected));
}

// The test before this one shows that secret options and photo outlive the editor; here File New
// comes between the two editors, and the second must start from the defaults throughout.
void TestPilotEditorWindows::file_new_resets_the_dialogs()
{
    editor().apply(full_pilot());
    click(&editor(), QStringLiteral("Return (w/o saving)"));
    m_window->findChild<QAction*>(QStringLiteral("mnufilenew"))->trigger();
    open_editor();
    QCOMPARE(editor().record(), PilotRecord{});
}

QTEST_MAIN(TestPilotEditorWindows)
#include "test_pilot_editor_windows.moc"
