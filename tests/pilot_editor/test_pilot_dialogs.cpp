/*
 * Drives the secret options and photo dialogs of the pilot editor through a real main window, with
 * scripted answers in place of file dialogs and message boxes. Each test starts with the secret
 * options open; those about the photo dialog's buttons and layout first save and return, then
 * click Photo in the editor. The checks cover the layout, the limits put on typed values, the way
 * a pilot record passes in through apply() and out through read_into(), and what Browse does with
 * a pick, a failed pick or Cancel. Expected rows and bounds come partly from the pilot field
 * tables, so these loops follow the tables when they change.
 */
#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"
#include "pilot_test_support.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QFrame>
#include <QLabel>
#include <QTemporaryDir>

using namespace vrk;
using namespace pilot_test;
using vrk::testing::drop_discarded_windows;
using vrk::testing::ScriptedDesktop;
using vrk::testing::write_bytes;

// Works on windows owned by the main window, which is rebuilt for each test and data row, so
// nothing typed or picked carries over. The temporary folder does last for the whole run.
class TestPilotDialogs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void init();
    void cleanup();

    void secret_rows();
    void secret_rules_data();
    void secret_rules();
    void every_secret_bound_holds();
    void secret_values_round_trip();
    void grayed_switch_becomes_two_state();
    void photo_layout();
    void browse_data();
    void browse();
    void browse_remembers_its_pick_until_discarded();

private:
    // These three dereference existing(), so each needs its window to have been opened first, and
    // none may be used after that window is closed for good.
    PilotEditor& editor() const { return *m_window->windows().pilot_editor.existing(); }
    SecretOptionsDialog& secret() const { return *m_window->windows().secret_options.existing(); }
    PhotoDialog& photo() const { return *m_window->windows().photo.existing(); }
    QString path(const QString& name) const { return m_dir.filePath(name); }

    QString m_start_folder;
    QTemporaryDir m_dir;
    // Must outlive the window built on it, hence the order of these two members.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_window;
};

void TestPilotDialogs::init()
{
    QVERIFY(m_dir.isValid());
    // Browse may change the process's current folder, so the starting one is kept for cleanup().
    m_start_folder = QDir::currentPath();
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_window = std::make_unique<MainWindow>(*m_desktop);
    m_window->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
    // The windows open one from another: the editor's button can be clicked only when the editor
    // is up, so each step waits for its window.
    click(m_window.get(), QStringLiteral("Create/edit Pilot"));
    QVERIFY(QTest::qWaitForWindowExposed(&editor()));
    click(&editor(), QStringLiteral("Secret options"));
    QVERIFY(QTest::qWaitForWindowExposed(&secret()));
}

void TestPilotDialogs::cleanup()
{
    // The window goes before the desktop it was built on, and discarded windows are dropped before
    // the next test opens its own.
    m_window.reset();
    m_desktop.reset();
    drop_discarded_windows();
    QDir::setCurrent(m_start_folder);
}

// Row by row as the table has them: label, a line between labels and switches, the switch, the
// value it switches on in one column.
void TestPilotDialogs::secret_rows()
{
    QCOMPARE(secret().windowTitle(), QStringLiteral("Secret options"));
    // The line has no name to find it by, so it is picked out by its vertical shape.
    QFrame* separator = nullptr;
    for (QFrame* frame : secret().findChildren<QFrame*>()) {
        if (frame->frameShape() == QFrame::VLine)
            separator = frame;
    }
    QVERIFY(separator);

    QWidget* first_value = nullptr;
    QCheckBox* check = nullptr;
    int switches = 0;
    // Walks the fields in table order. A field that does not join a row is a switch and starts
    // one; a field that joins is the value for the switch seen last, so check must keep its value
    // from one turn to the next.
    for (const int item : pilot_group_items(PilotGroup::SecretOptions)) {
        const PilotField& field = pilot_field(item);
        QWidget* control = child<QWidget>(&secret(), field.control);
        if (!field.joins_row) {
            // The cast gives null for a control that is no check box, which the next line reports
            // by the control's name.
            check = qobject_cast<QCheckBox*>(control);
            QVERIFY2(check, qPrintable(field.control));
            ++switches;
            QVERIFY(check->text().isEmpty());
            QCOMPARE(check->isChecked(), false);
            QVERIFY(separator->x() < check->x());
            // The line has to span each switch from top to bottom; 4 pixels of the switch's lower
            // edge may stick out below it.
            QVERIFY(separator->geometry().top() <= check->y() &&
                    separator->geometry().bottom() >= check->geometry().bottom() - 4);
            continue;
        }
        // A value names its switch for screen readers; the two share the label.
        QCOMPARE(check->accessibleName(), field.label + QStringLiteral(" on"));
        // The first value sets the left edge and width that the later ones are held to.
        if (!first_value)
            first_value = control;
        QCOMPARE(control->x(), first_value->x());
        QCOMPARE(control->width(), first_value->width());
    }
    // With an empty table the loop would check nothing and still pass.
    QVERIFY(switches > 0);
    // A label tied to a control is a row's label and belongs left of the line; other labels are
    // left out of the check.
    for (QLabel* label : secret().findChildren<QLabel*>()) {
        if (label->buddy())
            QVERIFY2(label->geometry().right() < separator->x(), qPrintable(label->text()));
    }
    auto* fighters = child<QComboBox>(&secret(), QStringLiteral("Combo1"));
    QVERIFY(fighters->isEditable());
    QCOMPARE(fighters->count(), 10);
    QCOMPARE(fighters->itemText(0), QStringLiteral("Mirrex"));
    QCOMPARE(fighters->itemText(9), QStringLiteral("Zenora"));
    // Being editable, the box can stay empty although it offers ten names: none is chosen
    // beforehand.
    QCOMPARE(fighters->currentText(), QString());

    QPushButton* done = button(&secret(), QStringLiteral("Save and return"));
    QVERIFY(done->y() > separator->geometry().bottom());
    // Wider than three quarters of the window: in one 400 pixels wide, the button must exceed 300.
    QVERIFY(done->width() > secret().width() * 3 / 4);
}

void TestPilotDialogs::secret_rules_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("held");

    // The bound works upwards only: 150 becomes 100, while 100 itself, 0 and even -5 stay as
    // typed.
    QTest::newRow("Vitality 150") << "Text3"
                                  << "150"
                                  << "100";
    QTest::newRow("Vitality 100 stays") << "Text3"
                                        << "100"
                                        << "100";
    QTest::newRow("Vitality 0 stays") << "Text3"
                                      << "0"
                                      << "0";
    QTest::newRow("Vitality -5 stays") << "Text3"
                                       << "-5"
                                       << "-5";
    QTest::newRow("Accuracy 250") << "Text4"
                                  << "250"
                                  << "100";
    // Text that is no number has nothing to compare with the bound, so it is left alone, as is an
    // emptied box.
    QTest::newRow("Accuracy letters stay") << "Text4"
                                           << "abc"
                                           << "abc";
    QTest::newRow("average Damage emptied") << "Text5"
                                            << ""
                                            << "";
    // Exponents count as numbers: 1e3 is read as 1000, which is over 100 and is replaced by it.
    QTest::newRow("average Damage 1e3") << "Text5"
                                        << "1e3"
                                        << "100";
    // The bound differs from field to field; here it is 4, so 5 is already too much.
    QTest::newRow("Difficulty 5") << "Text6"
                                  << "5"
                                  << "4";
    QTest::newRow("Difficulty 4 stays") << "Text6"
                                        << "4"
                                        << "4";
    // This row and the next use boxes without a bound, so large numbers stay.
    QTest::newRow("Enemy takes anything") << "Text1"
                                          << "500"
                                          << "500";
    QTest::newRow("max Rank takes anything") << "Text2"
                                             << "999"
                                             << "999";
}

void TestPilotDialogs::secret_rules()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, held);
    QLineEdit* typed_into = box(&secret(), field);
    retype(typed_into, keys);
    QCOMPARE(typed_into->text(), held);
    // The cursor must end up behind the last character even when the text was replaced, so that
    // further typing continues there. After 150 turns into 100 it stands at 3.
    QCOMPARE(typed_into->cursorPosition(), held.size());
}

// Whatever secret box has a bound, typing past it gives the bound.
void TestPilotDialogs::every_secret_bound_holds()
{
    int ruled = 0;
    // Goes through the fields of the whole pilot, not just the secret ones; those without a bound
    // give no value and are skipped. A field with one must have its box in this window.
    for (const PilotField& field : pilot_fields()) {
        const std::optional<int> bound = secret_rule_bound(field.item);
        if (!bound)
            continue;
        ++ruled;
        QVERIFY2(typing_past_gives(&secret(), field, *bound), qPrintable(field.label));
    }
    // Fails if no field has a bound, when the loop would prove nothing.
    QVERIFY(ruled > 0);
}

void TestPilotDialogs::secret_values_round_trip()
{
    const PilotRecord full = full_pilot();
    secret().apply(full);
    // Starts as a default record, so that whatever read_into() writes shows up as a difference.
    PilotRecord read;
    secret().read_into(read);
    // Items count from 1 up to and including count. Those in the secret range must come back as in
    // the full record; the others must still have their defaults, which proves that read_into()
    // leaves the rest of the record alone.
    for (int item = 1; item <= pilot_items::count; ++item) {
        const bool held_here =
            item >= pilot_items::first_secret && item <= pilot_items::last_secret;
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            QCOMPARE(text_item(read, item), text_item(held_here ? full : PilotRecord{}, item));
        else
            QCOMPARE(number_item(read, item), number_item(held_here ? full : PilotRecord{}, item));
    }
    // init() has not clicked Photo, so the window is asked for with get() here instead of photo(),
    // which relies on its being there already.
    PhotoDialog& photo_dialog = m_window->windows().photo.get();
    photo_dialog.apply(full);
    PilotRecord with_photo;
    photo_dialog.read_into(with_photo);
    QCOMPARE(with_photo.photo_filename, full.photo_filename);
    QCOMPARE(with_photo.photo_number, full.photo_number);
    QCOMPARE(with_photo.sex, full.sex);
}

// The grayed state comes only from a file; a click turns the box into a plain one again.
void TestPilotDialogs::grayed_switch_becomes_two_state()
{
    PilotRecord loaded;
    // The record holds 2 for the grayed state, 1 for on.
    loaded.required_accuracy_on = 2;
    secret().apply(loaded);
    QCheckBox* check = child<QCheckBox>(&secret(), QStringLiteral("Check7"));
    QCOMPARE(check->checkState(), Qt::PartiallyChecked);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->checkState(), Qt::Checked);
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->checkState(), Qt::Unchecked);
    // The third click is the one that decides. A three-state box would also go from grayed to
    // checked to unchecked, but would then turn gray again instead of checked.
    QTest::mouseClick(check, Qt::LeftButton);
    QCOMPARE(check->checkState(), Qt::Checked);
    PilotRecord read;
    secret().read_into(read);
    QCOMPARE(read.required_accuracy_on, qint16(1));
}

void TestPilotDialogs::photo_layout()
{
    // init() leaves the secret options open, so they are put away before the editor's Photo button
    // is clicked.
    click(&secret(), QStringLiteral("Save and return"));
    click(&editor(), QStringLiteral("Photo"));
    PhotoDialog& dialog = photo();
    QVERIFY(QTest::qWaitForWindowExposed(&dialog));
    QCOMPARE(dialog.windowTitle(), QStringLiteral("Pilot Photo editor"));

    QLineEdit* filename = box(&dialog, QStringLiteral("Text1"));
    QPushButton* browse_button = button(&dialog, QStringLiteral("Browse"));
    auto* sex = child<QComboBox>(&dialog, QStringLiteral("Combo1"));
    QCOMPARE(browse_button->y(), filename->y());
    QVERIFY(browse_button->x() > filename->geometry().right());
    QVERIFY(sex->y() > filename->geometry().bottom());
    QCOMPARE(sex->x(), filename->x());
    QVERIFY(sex->isEditable());
    QCOMPARE(sex->count(), 2);
    QCOMPARE(sex->itemText(0), QStringLiteral("Male"));
    QCOMPARE(sex->itemText(1), QStringLiteral("Female"));
    // Neither sex is chosen beforehand, although the list has two entries.
    QCOMPARE(sex->currentText(), QString());
    // The photo number is carried, never shown.
    QLineEdit* number = box(&dialog, QStringLiteral("Text2"));
    QVERIFY(!number->isVisible());
    // The hidden number's label has to be hidden too, or it would stand beside nothing.
    for (QLabel* label : dialog.findChildren<QLabel*>()) {
        if (label->text() == u"Photo number")
            QVERIFY(!label->isVisible());
    }
    QPushButton* done = button(&dialog, QStringLiteral("Save and return"));
    // The position of a control counts from its parent, which need not be the dialog, so the lower
    // edge of the box is converted to the dialog's coordinates before comparing.
    QVERIFY(done->y() > sex->mapTo(&dialog, QPoint(0, sex->height())).y());
}

void TestPilotDialogs::browse_data()
{
    QTest::addColumn<QStringList>("answers"); // names picked in turn, "" for Cancel
    QTest::addColumn<QString>("shown");       // what Filename shows afterwards
    QTest::addColumn<int>("complaints");

    QTest::newRow("a picture in another folder")
        << QStringList{"faces/face.pcx"} << "face.pcx" << 0;
    // The file on disk is face.pcx, and no complaint is expected, so the extension must be added
    // before the file is looked for.
    QTest::newRow("a name without extension") << QStringList{"faces/face"} << "face.pcx" << 0;
    QTest::newRow("Cancel at first use") << QStringList{""} << "typed.pcx" << 0;
    // A failed pick brings one message and then the dialog again, so two answers are used up and
    // the second one counts.
    QTest::newRow("missing, then a picture")
        << QStringList{"faces/missing.pcx", "faces/face.pcx"} << "face.pcx" << 1;
    // Cancel after a failed pick ends the Browse.
    QTest::newRow("missing, then Cancel")
        << QStringList{"faces/missing.pcx", ""} << "typed.pcx" << 1;
    // A folder exists on disk but is no file to open, so it counts as a failed pick like a missing
    // name.
    QTest::newRow("a folder, then Cancel") << QStringList{"faces", ""} << "typed.pcx" << 1;
}

void TestPilotDialogs::browse()
{
    QFETCH(QStringList, answers);
    QFETCH(QString, shown);
    QFETCH(int, complaints);

    QDir(m_dir.path()).mkdir(QStringLiteral("faces"));
    // The contents are no picture on purpose: Browse takes the name of any file that exists.
    write_bytes(path(QStringLiteral("faces/face.pcx")), "not really a picture");
    click(&secret(), QStringLiteral("Save and return"));
    click(&editor(), QStringLiteral("Photo"));
    QLineEdit* filename = box(&photo(), QStringLiteral("Text1"));
    // Gives the Cancel rows something to keep; with an empty box, a wiped name would go unnoticed.
    retype(filename, QStringLiteral("typed.pcx"));

    // All answers are queued before the click, since Browse works through its dialogs and messages
    // within it. An empty answer stands for Cancel.
    for (const QString& answer : answers)
        answer.isEmpty() ? m_desktop->cancel() : m_desktop->choose(path(answer));
    click(&photo(), QStringLiteral("Browse"));

    // Together with the next check this rules out both a dialog too few and a dialog too many.
    QVERIFY(m_desktop->script_used_up());
    QCOMPARE(m_desktop->unscripted_dialogs, 0);
    QCOMPARE(filename->text(), shown);
    QCOMPARE(m_desktop->dialogs.size(), answers.size());
    const ScriptedDesktop::FileDialogCall& first = m_desktop->dialogs.first();
    QCOMPARE(first.title, QStringLiteral("Open PCX image for face"));
    QCOMPARE(first.pattern, QStringLiteral("*.pcx"));
    QCOMPARE(first.default_suffix, QStringLiteral("pcx"));
    QCOMPARE(first.file_name, QStringLiteral("*.pcx"));
    QCOMPARE(first.mode, FileDialogMode::Open);
    // After a failed pick the dialog comes back holding the name that failed.
    if (complaints > 0)
        QCOMPARE(m_desktop->dialogs[1].file_name, QDir::toNativeSeparators(path(answers.first())));
    // One message for each failed pick; Cancel by itself brings none.
    QCOMPARE(m_desktop->messages.size(), complaints);
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QString()); // the application's title
        // The program's own words first, then which file and why.
        QVERIFY2(message.text.startsWith(QStringLiteral("File does not exist\n\n")) &&
                     message.text.contains(path(answers.first())),
                 qPrintable(message.text));
        QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
    // Neither a pick nor Cancel closes the photo dialog itself.
    QVERIFY(photo().isVisible());
}

void TestPilotDialogs::browse_remembers_its_pick_until_discarded()
{
    const QString picture = path(QStringLiteral("face.pcx"));
    write_bytes(picture, "picture");
    click(&secret(), QStringLiteral("Save and return"));
    click(&editor(), QStringLiteral("Photo"));
    QLineEdit* filename = box(&photo(), QStringLiteral("Text1"));

    m_desktop->choose(picture);
    click(&photo(), QStringLiteral("Browse"));
    QCOMPARE(filename->text(), QStringLiteral("face.pcx"));
    // The box shows the bare name, while the full path is remembered for the next Browse, written
    // with the platform's separators.
    QCOMPARE(photo().browse_dialog().file_name, QDir::toNativeSeparators(picture));

    // Cancel keeps what the user typed since, instead of the earlier pick.
    retype(filename, QStringLiteral("mine.pcx"));
    m_desktop->cancel();
    click(&photo(), QStringLiteral("Browse"));
    // The dialog opens on the remembered pick, not on mine.pcx, which was typed since.
    QCOMPARE(m_desktop->dialogs.last().file_name, QDir::toNativeSeparators(picture));
    QCOMPARE(filename->text(), QStringLiteral("mine.pcx"));

    // Kept while hidden; gone with the window's close box.
    click(&photo(), QStringLiteral("Save and return"));
    // Save and return only hides the window, so this click brings back the same one with its pick.
    click(&editor(), QStringLiteral("Photo"));
    QCOMPARE(photo().browse_dialog().file_name, QDir::toNativeSeparators(picture));
    photo().close();
    // After the close box there is no photo window, so photo() must not be called until the next
    // click has made a new one.
    QVERIFY(!m_window->windows().photo.existing());
    click(&editor(), QStringLiteral("Photo"));
    // The new window starts afresh: the plain pattern in place of the pick, and an empty Filename
    // box.
    QCOMPARE(photo().browse_dialog().file_name, QStringLiteral("*.pcx"));
    QCOMPARE(box(&photo(), QStringLiteral("Text1"))->text(), QString());
}

QTEST_MAIN(TestPilotDialogs)
#include "test_pilot_dialogs.moc"
