// Loading and saving pilot files.
#include "editor_test_fixture.h"
#include "pilot_rules/pilot_fields.h"
#include "support/non_regular_files.h"

#include <QCheckBox>
#include <QComboBox>
#include <QTemporaryDir>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::first_lines;
using vrk::testing::read_bytes;
using vrk::testing::write_bytes;

// Drives the pilot editor through its Load and Save buttons and checks the record, the boxes on
// screen, the bytes on disk and the questions asked on the way. A test first queues its answers on
// m_desktop, because a click runs the whole command, file dialogs and message boxes included,
// before it returns. Afterwards the test reads the calls that m_desktop recorded. Expected files
// come from helpers that turn a PilotRecord, or a default pilot with one item replaced, into
// bytes. The slots ending in _data supply rows to the test of the same name.
class TestPilotEditorFiles : public EditorTest {
    Q_OBJECT
private Q_SLOTS:
    // Qt Test calls init and cleanup around every data row, not just once per test function, so
    // rows do not share an editor session.
    void init() { start(); }
    void cleanup() { finish(); }

    // Qt Test pairs a test with its rows by name alone: load_applies_rules_data() feeds
    // load_applies_rules(). Renaming one without the other compiles, but leaves QFETCH without
    // data.
    void default_pilot_file_bytes();
    void load_then_save_gives_same_bytes();
    void long_texts_load_whole();
    void load_applies_rules_data();
    void load_applies_rules();
    void load_refuses_broken_files_data();
    void load_refuses_broken_files();
    void load_unopenable_name_data();
    void load_unopenable_name();
    void load_of_what_is_no_file_says_why();
    void save_under_existing_name_data();
    void save_under_existing_name();
    void lists_keep_partial_names_data();
    void lists_keep_partial_names();
    void save_refuses_unstorable_text_data();
    void save_refuses_unstorable_text();
    void save_failure_is_reported_data();
    void save_failure_is_reported();
};

// ---------------------------------------------------------------------------------------------
// Pilot files

void TestPilotEditorFiles::default_pilot_file_bytes()
{
    // The chosen name has no suffix, yet the file is read back as fresh.plr, so this also covers
    // the default suffix being added.
    m_desktop->choose(path(QStringLiteral("fresh")));
    click(&editor(), QStringLiteral("Save"));

    const QByteArray written = read_bytes(path(QStringLiteral("fresh.plr")));
    // The literal size does not depend on default_pilot_file(), so a change of length made alike
    // in the editor and in that helper still fails here.
    QCOMPARE(written.size(), 362);
    QCOMPARE(written, default_pilot_file());
    QVERIFY(m_desktop->messages.isEmpty());
    // QCOMPARE returns from the test when it fails, which keeps first() below from being called on
    // an empty list.
    QCOMPARE(m_desktop->dialogs.size(), 1);
    const ScriptedDesktop::FileDialogCall& shown = m_desktop->dialogs.first();
    QCOMPARE(shown.mode, FileDialogMode::Save);
    QCOMPARE(shown.file_name, QStringLiteral("*.plr"));
    QCOMPARE(shown.pattern, QStringLiteral("*.plr"));
    QCOMPARE(shown.default_suffix, QStringLiteral("plr"));
    QCOMPARE(shown.title, QString());
    // After the command the stored name is the pattern again, not "fresh", so the next dialog does
    // not start from the last file.
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
    // The save made both dialogs, with their defaults.
    QVERIFY(m_window->windows().secret_options.existing() && m_window->windows().photo.existing());
}

// Takes one pilot round the full circle: bytes on disk, Load, the record, the widgets, Save, and
// bytes again. Checking the widgets as well as the record catches a value that is kept but not
// displayed.
void TestPilotEditorFiles::load_then_save_gives_same_bytes()
{
    const QString file = path(QStringLiteral("full.plr"));
    const QByteArray original = pilot_bytes(full_pilot());
    write_bytes(file, original);

    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(editor().record(), full_pilot());
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));

    // What the user sees, in all three windows, without opening the dialogs.
    QCOMPARE(child<QComboBox>(&editor(), QStringLiteral("cmbrobot"))->currentText(),
             QStringLiteral("Nobody at all"));
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("1.5"));
    QVERIFY(child<QCheckBox>(&editor(), QStringLiteral("chknomove"))->isChecked());
    // The third state of a check box has to survive as well; treating these boxes as plain on or
    // off would lose it.
    QCOMPARE(child<QCheckBox>(&editor(), QStringLiteral("Check17"))->checkState(),
             Qt::PartiallyChecked);
    // Both dialogs must exist after Load while still hidden. The pointers are tested before the
    // boxes inside them are read.
    QWidget* secret = m_window->windows().secret_options.existing();
    QWidget* photo = m_window->windows().photo.existing();
    QVERIFY(secret && photo && !secret->isVisible() && !photo->isVisible());
    QCOMPARE(box(secret, QStringLiteral("Text3"))->text(), QStringLiteral("99"));
    QCOMPARE(child<QCheckBox>(secret, QStringLiteral("Check7"))->checkState(),
             Qt::PartiallyChecked);
    QCOMPARE(child<QComboBox>(secret, QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("Someone new"));
    QCOMPARE(box(photo, QStringLiteral("Text1"))->text(), QStringLiteral("face.pcx"));
    QCOMPARE(box(photo, QStringLiteral("Text2"))->text(), QStringLiteral("7"));
    QCOMPARE(child<QComboBox>(photo, QStringLiteral("Combo1"))->currentText(),
             QStringLiteral("Robot"));

    // Save writes a loaded pilot back to its file, without a dialog or a question.
    const qsizetype dialogs = m_desktop->dialogs.size();
    // The dialog count is compared with the one taken just before, since Load has already used one
    // dialog. No answer is queued for this Save because none may be needed.
    click(&editor(), QStringLiteral("Save"));
    QCOMPARE(m_desktop->dialogs.size(), dialogs);
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(read_bytes(file), original);
}

// Line edits stop at 32767 characters unless told otherwise; a pilot file has no such limit.
void TestPilotEditorFiles::long_texts_load_whole()
{
    PilotRecord pilot;
    // 40000 characters are 7233 more than a line edit accepts by default, so a box left at that
    // limit would cut the text and the record compared at the end would differ.
    const QString long_text(40000, u'x');
    pilot.quote = long_text;          // the editor
    pilot.robot = long_text;          // an editable list
    pilot.required_enemy = long_text; // the secret options
    pilot.photo_filename = long_text; // the photo dialog
    const QString file = path(QStringLiteral("long.plr"));
    write_bytes(file, pilot_bytes(pilot));

    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(editor().record(), pilot);
}

// The shown and saved texts are separate columns because they can differ for one item: item 33
// shows "1.5" where the file holds " 150 ".
void TestPilotEditorFiles::load_applies_rules_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QByteArray>("stored");
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<QByteArray>("saved");

    // A value past a bound, of each kind of bounded box: it is shown and saved at the bound.
    const auto past = [](QString PilotRecord::*member, bool above) {
        // Control names and bounds are taken from the field table, so these rows follow a changed
        // bound. They prove that a bound is applied, not that it has the right value.
        const int item = pilot_items::item_of(member);
        const PilotField& field = pilot_field(item);
        // Only a member that has bounds may be passed, as they are dereferenced here. With an
        // upper bound of 100, for example, the row would store 101 and expect 100 both on screen
        // and in the saved file.
        const int bound = above ? field.bounds->upper : field.bounds->lower;
        // Just two windows are told apart. A bounded member held in any other window would be
        // looked up in Form2, so it needs a case of its own here.
        const QString window = QLatin1StringView(
            pilot_field_window(item) == PilotWindow::SecretOptions ? "Form3" : "Form2");
        QTest::addRow("%s %s", qPrintable(pilot_items::field_name(item)), above ? "above" : "below")
            << item << QByteArray::number(above ? bound + 1 : bound - 1) << window << field.control
            << QString::number(bound) << QByteArray::number(bound);
    };
    past(&PilotRecord::arm_speed, true);
    past(&PilotRecord::ap_throw, false);
    past(&PilotRecord::color_1, false);
    past(&PilotRecord::required_accuracy, true);
    past(&PilotRecord::required_difficulty, true);
    // Item 33 is shown as a hundredth of what is stored: 150 becomes 1.5. It is saved with a blank
    // on either side, unlike the bounded items above, which are saved as bare digits.
    QTest::newRow("forget 150") << 33 << QByteArray(" 150 ") << "Form2"
                                << "Text11"
                                << "1.5" << QByteArray(" 150 ");
    // 400 would show as 4, but the box stops at 3, and 3 times 100 is saved as " 300 ".
    QTest::newRow("forget 400") << 33 << QByteArray(" 400 ") << "Form2"
                                << "Text11"
                                << "3" << QByteArray(" 300 ");
}

void TestPilotEditorFiles::load_applies_rules()
{
    QFETCH(int, item);
    QFETCH(QByteArray, stored);
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, shown);
    QFETCH(QByteArray, saved);

    // Just the item under test differs from a default pilot file, so any other difference in the
    // saved file comes from the load or the save.
    write_bytes(path(QStringLiteral("in.plr")), pilot_file_with(item, stored));
    m_desktop->choose(path(QStringLiteral("in.plr")));
    click(&editor(), QStringLiteral("Load"));
    QVERIFY(m_desktop->messages.isEmpty());
    QCOMPARE(box(window_named(window), field)->text(), shown);

    m_desktop->choose(path(QStringLiteral("out.plr")));
    // Called directly because the Save button would write the loaded pilot back to in.plr without
    // a dialog. The second queued name sends the result to out.plr instead.
    editor().save_pilot_as();
    const QByteArray written = read_bytes(path(QStringLiteral("out.plr")));
    // The single line is compared first for a failure that is easy to read; the whole file after
    // it shows that no other item was disturbed.
    QCOMPARE(item_line(written, item), saved);
    QCOMPARE(written, pilot_file_with(item, saved));
}

void TestPilotEditorFiles::load_refuses_broken_files_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty") << QByteArray() << "is empty";
    // A pilot file has one item per line, counted from 1. Keeping 50 lines leaves items 1 to 50,
    // and the message names the last item found, not the first one missing.
    QTest::newRow("short") << first_lines(default_pilot_file(), 50) << "ends after item 50 of 92";
    // A flag is refused both for a number it does not allow and, in the next row, for text that is
    // no number. The reason gives the item's number and its name.
    QTest::newRow("flag 3") << pilot_file_with(45, " 3 ") << "item 45 (secret)";
    QTest::newRow("flag text") << pilot_file_with(92, "yes") << "item 92 (no_movement)";
    QTest::newRow("forget text") << pilot_file_with(33, "abc") << "item 33 (forget)";
}

// A broken file says what is wrong where, and changes nothing in any window.
void TestPilotEditorFiles::load_refuses_broken_files()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, reason);

    // The editor starts with a pilot unlike the broken files. If items were applied while reading,
    // the 50 good lines of the "short" row would already have replaced some of these values.
    editor().apply(full_pilot());
    const QString file = path(QStringLiteral("broken.plr"));
    write_bytes(file, bytes);
    m_desktop->choose(file);
    click(&editor(), QStringLiteral("Load"));

    QCOMPARE(m_desktop->messages.size(), 1);
    const ScriptedDesktop::MessageCall& message = m_desktop->messages.first();
    QCOMPARE(message.title, QStringLiteral("File error"));
    QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
    QVERIFY2(message.text.contains(QDir::toNativeSeparators(file)) && message.text.contains(reason),
             qPrintable(message.text));
    QCOMPARE(editor().record(), full_pilot());
    // The dialog's name has to be reset after a refused load too, not just after a successful one.
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
}

void TestPilotEditorFiles::load_unopenable_name_data()
{
    QTest::addColumn<QStringList>("answers"); // file names to pick, "" for Cancel, then answers
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<int>("questions");
    QTest::addColumn<bool>("loaded");

    using Buttons = QList<QMessageBox::StandardButton>;
    QTest::newRow("Cancel") << QStringList{""} << Buttons{} << 0 << false;
    QTest::newRow("missing, No") << QStringList{"missing.plr"} << Buttons{QMessageBox::No} << 1
                                 << false;
    // The folder's name ends in .plr, so its suffix does not give it away. It must lead to the
    // same question as a missing file.
    QTest::newRow("a folder, No") << QStringList{"folder.plr"} << Buttons{QMessageBox::No} << 1
                                  << false;
    // Traced through: missing.plr brings the question, Yes opens the dialog again, and good.plr
    // loads. That makes two dialogs but one question.
    QTest::newRow("missing, Yes, good file")
        << QStringList{"missing.plr", "good.plr"} << Buttons{QMessageBox::Yes} << 1 << true;
    // Cancel in the dialog shown again ends the command instead of asking once more.
    QTest::newRow("missing, Yes, Cancel")
        << QStringList{"missing.plr", ""} << Buttons{QMessageBox::Yes} << 1 << false;
}

void TestPilotEditorFiles::load_unopenable_name()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(int, questions);
    QFETCH(bool, loaded);

    write_bytes(path(QStringLiteral("good.plr")), pilot_bytes(full_pilot()));
    QDir(m_dir.path()).mkdir(QStringLiteral("folder.plr"));
    // A name of its own sets this pilot apart from full_pilot(), so the comparison at the end can
    // tell a load from no load.
    PilotRecord before;
    before.name = QStringLiteral("Before");
    editor().apply(before);
    // Names and replies are queued separately, each in the order they will be needed, and all
    // before the click.
    for (const QString& answer : answers)
        answer.isEmpty() ? m_desktop->cancel() : m_desktop->choose(path(answer));
    for (QMessageBox::StandardButton reply : replies)
        m_desktop->answer(reply);
    click(&editor(), QStringLiteral("Load"));

    // A leftover answer means the command ended too early. The two counts below catch the
    // opposite, a dialog or question too many.
    QVERIFY(m_desktop->script_used_up());
    QCOMPARE(m_desktop->dialogs.size(), answers.size());
    QCOMPARE(m_desktop->messages.size(), questions);
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File not exist"));
        QCOMPARE(message.text, QStringLiteral("File does not exist try again?"));
        QCOMPARE(message.buttons, QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
    // The dialog shown again holds the name that failed.
    if (answers.size() > 1)
        QCOMPARE(m_desktop->dialogs[1].file_name, QDir::toNativeSeparators(path(answers.first())));
    QCOMPARE(editor().record(), loaded ? full_pilot() : before);
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
}

void TestPilotEditorFiles::load_of_what_is_no_file_says_why()
{
    // On POSIX systems, opening a named pipe for reading waits until something opens it for
    // writing. Load therefore has to find out what the name stands for before it opens it.
    const QString pipe =
        vrk::testing::make_special_file(m_dir.path(), QStringLiteral("named pipe"));
    PilotRecord before;
    before.name = QStringLiteral("Before");
    editor().apply(before);
    m_desktop->choose(pipe);
    m_desktop->answer(QMessageBox::No);
    {
        // The braces confine the guard to the click, the one step that could wait forever.
        vrk::testing::HangGuard guard("the pilot editor's Load");
        click(&editor(), QStringLiteral("Load"));
    }
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("File not exist"));
    // Here the usual question is followed by the reason. A folder or a missing file gets the
    // question alone, as load_unopenable_name() compares the exact text.
    QCOMPARE(m_desktop->messages.first().text,
             QStringLiteral("File does not exist try again?\n\nCannot open \"%1\": it is a named "
                            "pipe, not a file.")
                 .arg(pipe));
    QCOMPARE(editor().record(), before);
}

void TestPilotEditorFiles::save_under_existing_name_data()
{
    QTest::addColumn<QStringList>("answers");
    QTest::addColumn<QList<QMessageBox::StandardButton>>("replies");
    QTest::addColumn<bool>("old_replaced");
    QTest::addColumn<bool>("other_written");

    using Buttons = QList<QMessageBox::StandardButton>;
    QTest::newRow("Yes") << QStringList{"old.plr"} << Buttons{QMessageBox::Yes} << true << false;
    QTest::newRow("Cancel") << QStringList{"old.plr"} << Buttons{QMessageBox::Cancel} << false
                            << false;
    // No rejects the name, not the save: the dialog opens again, other.plr is written without a
    // further question, and old.plr keeps its bytes.
    QTest::newRow("No, another name")
        << QStringList{"old.plr", "other.plr"} << Buttons{QMessageBox::No} << false << true;
    // Cancel in the dialog shown again ends the command instead of asking once more.
    QTest::newRow("No, Cancel") << QStringList{"old.plr", ""} << Buttons{QMessageBox::No} << false
                                << false;
    QTest::newRow("Cancel at once") << QStringList{""} << Buttons{} << false << false;
    QTest::newRow("a new name") << QStringList{"other.plr"} << Buttons{} << false << true;
}

void TestPilotEditorFiles::save_under_existing_name()
{
    QFETCH(QStringList, answers);
    QFETCH(QList<QMessageBox::StandardButton>, replies);
    QFETCH(bool, old_replaced);
    QFETCH(bool, other_written);

    // The old file holds the full pilot while the editor still holds the default one, so the bytes
    // found afterwards tell whether old.plr was overwritten.
    const QByteArray old_bytes = pilot_bytes(full_pilot());
    write_bytes(path(QStringLiteral("old.plr")), old_bytes);
    for (const QString& answer : answers)
        answer.isEmpty() ? m_desktop->cancel() : m_desktop->choose(path(answer));
    for (QMessageBox::StandardButton reply : replies)
        m_desktop->answer(reply);
    click(&editor(), QStringLiteral("Save"));

    QVERIFY(m_desktop->script_used_up());
    // Every queued reply answers one overwrite question, so the number of replies is also the
    // number of questions expected.
    QCOMPARE(m_desktop->messages.size(), replies.size());
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File exists"));
        QCOMPARE(message.text, QStringLiteral("File already exists overwrite?"));
        QCOMPARE(message.buttons, QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel);
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
    if (answers.size() > 1)
        QCOMPARE(m_desktop->dialogs[1].file_name,
                 QDir::toNativeSeparators(path(QStringLiteral("old.plr"))));
    QCOMPARE(read_bytes(path(QStringLiteral("old.plr"))),
             old_replaced ? default_pilot_file() : old_bytes);
    QCOMPARE(QFile::exists(path(QStringLiteral("other.plr"))), other_written);
    if (other_written)
        QCOMPARE(read_bytes(path(QStringLiteral("other.plr"))), default_pilot_file());
    QCOMPARE(editor().file_dialog().file_name, QStringLiteral("*.plr"));
    QVERIFY(editor().isVisible());
}

void TestPilotEditorFiles::lists_keep_partial_names_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("item");
    // The start of an entry, or an entry in other case, is not turned into the entry.
    QTest::newRow("Robot") << "Form2"
                           << "Vark" << 1;
    QTest::newRow("Required Fighter") << "Form3"
                                      << "mirrex" << 44;
    QTest::newRow("Sex") << "Form4"
                         << "Fem" << 58;
}

void TestPilotEditorFiles::lists_keep_partial_names()
{
    QFETCH(QString, window);
    QFETCH(QString, typed);
    QFETCH(int, item);

    // Without a name, findChild returns the first combo box it finds in the window, so the item
    // number in each row has to belong to that list.
    auto* list = window_named(window)->findChild<QComboBox*>();
    QVERIFY(list);
    retype(list->lineEdit(), typed);
    // Dropping the focus ends the edit. That is when an editable Qt combo box with its default
    // completer may replace the text with an entry that differs only in case, such as "Mirrex" for
    // "mirrex".
    list->clearFocus();
    QCOMPARE(list->currentText(), typed);
    // The record is checked besides the display, since the typed text must also be what would be
    // saved.
    QCOMPARE(text_item(editor().record(), item), typed);
}

void TestPilotEditorFiles::save_refuses_unstorable_text_data()
{
    QTest::addColumn<QString>("window");
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("complaint");

    QTest::newRow("comma in Name") << "Form2"
                                   << "txtname"
                                   << "Smith, John"
                                   << "\"Name\" contains a comma";
    QTest::newRow("double quote in Quote") << "Form2"
                                           << "txtquote"
                                           << "He said \"hi\""
                                           << "\"Quote\" contains a double quote";
    QTest::newRow("blank after Robot") << "Form2"
                                       << "cmbrobot"
                                       << "Mirrex "
                                       << "\"Robot\" ends with a blank";
    QTest::newRow("comma in Winnings") << "Form2"
                                       << "Text15"
                                       << "1,000"
                                       << "\"Winnings\" contains a comma";
    // A complaint about a box outside the main editor also names its window, because the user may
    // not have that dialog open.
    QTest::newRow("comma in Required Enemy") << "Form3"
                                             << "Text1"
                                             << "1,2"
                                             << "\"Required Enemy\" in Secret options contains a "
                                                "comma";
    QTest::newRow("blank before Filename") << "Form4"
                                           << "Text1"
                                           << " face.pcx"
                                           << "\"Filename\" in Photo begins with a blank";
}

// Save refuses before asking for a name what the file could not give back.
void TestPilotEditorFiles::save_refuses_unstorable_text()
{
    QFETCH(QString, window);
    QFETCH(QString, field);
    QFETCH(QString, typed);
    QFETCH(QString, complaint);

    QWidget* holder = window_named(window);
    QLineEdit* typed_into = nullptr;
    // An editable list takes its text in an inner line edit, so the field is tried as a combo box
    // first and as a plain box otherwise.
    if (auto* list = holder->findChild<QComboBox*>(field))
        typed_into = list->lineEdit();
    else
        typed_into = box(holder, field);
    retype(typed_into, typed);
    // Makes sure the box accepted the text as typed. Otherwise a box that dropped the comma or the
    // blank would make the checks on Save meaningless.
    QCOMPARE(typed_into->text(), typed);

    // This answer must stay unused. It is queued so that a Save that did go on to the dialog would
    // write never.plr and be caught below.
    m_desktop->choose(path(QStringLiteral("never.plr")));
    click(&editor(), QStringLiteral("Save"));
    QVERIFY(m_desktop->dialogs.isEmpty());
    QCOMPARE(m_desktop->messages.size(), 1);
    QCOMPARE(m_desktop->messages.first().title, QStringLiteral("Pilot not saved"));
    QVERIFY2(m_desktop->messages.first().text.contains(complaint),
             qPrintable(m_desktop->messages.first().text));
    QVERIFY(!QFile::exists(path(QStringLiteral("never.plr"))));
    // The refused text stays in its box, where the user can correct it.
    QCOMPARE(typed_into->text(), typed);
}

void TestPilotEditorFiles::save_failure_is_reported_data()
{
    QTest::addColumn<QString>("name"); // in the fixture folder, or a kind of special file
    QTest::addColumn<QString>("reason");
    QTest::newRow("a folder") << "taken.plr"
                              << "it is a folder";
    QTest::newRow("no such folder") << "nowhere/pilot.plr"
                                    << "Cannot write";
    // The kind serves as the row's name and as its target. It must not end in .plr, because the
    // test takes such names for paths in the fixture folder.
    for (const auto& [kind, reason] : vrk::testing::refused_targets(false))
        QTest::addRow("%s", kind) << kind << reason;
}

void TestPilotEditorFiles::save_failure_is_reported()
{
    QFETCH(QString, name);
    QFETCH(QString, reason);
    // Made for every row, not just "a folder", because the check near the end expects it each
    // time.
    QDir(m_dir.path()).mkdir(QStringLiteral("taken.plr"));
    // Must outlive the click and the checks after it: the folder and the special file in it are
    // removed when this object goes out of scope.
    const QTemporaryDir special_files;
    const QString target = name.endsWith(u".plr")
                               ? path(name)
                               : vrk::testing::make_special_file(special_files.path(), name);
    // Noted before the save so that the last checks can show the target is still the same kind of
    // thing, and was not swapped for an ordinary file.
    const unsigned type = vrk::testing::file_type(target);
    m_desktop->choose(target);
    // Meant for an overwrite question, which a target that already exists can raise. A path in a
    // missing folder has nothing to overwrite, so this test does not demand that the script is
    // used up.
    m_desktop->answer(QMessageBox::Yes);
    {
        vrk::testing::HangGuard guard("the pilot editor's Save");
        click(&editor(), QStringLiteral("Save"));
    }

    // The last message is the report; an overwrite question may have come before it.
    const ScriptedDesktop::MessageCall& report = m_desktop->messages.last();
    QCOMPARE(report.title, QStringLiteral("File error"));
    QVERIFY2(report.text.contains(QStringLiteral("The pilot was not saved")) &&
                 report.text.contains(reason) &&
                 report.text.contains(QDir::toNativeSeparators(target)),
             qPrintable(report.text));
    QVERIFY(QFileInfo(path(QStringLiteral("taken.plr"))).isDir());
    QCOMPARE(vrk::testing::file_type(target), type);
    QVERIFY(editor().isVisible());
}

// Supplies main() with an application object. The .moc include below it is needed because a class
// with Q_OBJECT is declared in this .cpp rather than in a header.
QTEST_MAIN(TestPilotEditorFiles)
#include "test_pilot_editor_files.moc"
