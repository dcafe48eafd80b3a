/*
 * Drives the tournament properties dialog through a real main window whose file dialogs and
 * message boxes are answered from a script. Each case gets its own temporary current folder,
 * desktop and window from init(), and cleanup() takes them down again. Cases open the dialog with
 * open_dialog(), reach its controls by object name, and compare what they show with what
 * properties() returns or a saved file holds. Answers have to be queued on m_desktop before the
 * click or call that asks for them. The editor breaks lines with LF while stored descriptions use
 * CR LF, so several cases carry both forms.
 */
#include "support/main_window_fixture.h"
#include "support/scripted_desktop.h"
#include "support/test_files.h"
#include "support/test_windows.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QTextDocument>

using namespace vrk;
using vrk::testing::drop_discarded_windows;
using vrk::testing::ScriptedDesktop;

namespace {

// Marks a Cancel in the browses column: browse() turns it into cancel(), and every other answer
// into a path under the test folder.
const QString cancel_answer = QStringLiteral("<cancel>");

QString widget_default_description()
{
    // The default description as toPlainText() gives it, with LF where the stored form has CR LF.
    // The last break counts too: without it the comparison fails.
    return QStringLiteral(
        "Description of tournament\n\nWinnings:\nCompetitors:\nRegistration fee:\n");
}

} // namespace

// Qt Test runs init() and cleanup() around every data row, not just around each slot, so no row
// sees the dialog, files or current folder of another.
class TestTournamentProperties : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init();
    void cleanup();

    void presets_data();
    void presets();
    void typed_name_survives_save_and_return();
    void closing_discards_the_values();
    void escape_keeps_the_values();
    void every_field_has_its_label_data();
    void every_field_has_its_label();
    void no_label_is_cut_off();
    void properties_round_trip_data();
    void properties_round_trip();
    void description_typing_limit_data();
    void description_typing_limit();
    void browse_data();
    void browse();
    void save_right_after_start_writes_the_presets();
    void edited_tournament_comes_back_after_save_and_load();

private:
    TournamentPropertiesDialog* open_dialog();
    // Needs a dialog that exists, so open_dialog() comes first. Numbers run from 1 to 18 without
    // 17: that control is no QLineEdit, and findChild() would give null for it.
    QLineEdit* field(int number) const
    {
        return m_main->windows().properties.existing()->findChild<QLineEdit*>(
            QStringLiteral("Text%1").arg(number));
    }
    // Has the same precondition as field(). Text17 is the one numbered control with several lines,
    // hence its own accessor and type.
    QPlainTextEdit* description() const
    {
        return m_main->windows().properties.existing()->findChild<QPlainTextEdit*>(
            QStringLiteral("Text17"));
    }
    void verify_presets();

    // Declared before m_main, which keeps using it: members are destroyed in reverse order, so the
    // window goes before its desktop even if cleanup() has not run.
    std::unique_ptr<ScriptedDesktop> m_desktop;
    std::unique_ptr<MainWindow> m_main;
    std::unique_ptr<QTemporaryDir> m_folder;
    // The current folder belongs to the whole process, and a confirmed file choice changes it as
    // well, so the starting one is kept here for cleanup().
    QString m_start_folder;
};

void TestTournamentProperties::init()
{
    // Read before setCurrent() below, or cleanup() would go back to the very folder it is about to
    // delete.
    m_start_folder = QDir::currentPath();
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    // From here on relative names such as "fresh.tor" or "other/face.pcx" land in the temporary
    // folder.
    QDir::setCurrent(m_folder->path());
    m_desktop = std::make_unique<ScriptedDesktop>();
    m_main = std::make_unique<MainWindow>(*m_desktop);
    m_main->show();
}

void TestTournamentProperties::cleanup()
{
    // The window goes first because it works with the desktop until its end.
    m_main.reset();
    m_desktop.reset();
    // Carries out the pending deletions now, so that no discarded dialog lives on into the next
    // row.
    drop_discarded_windows();
    // Leaves the temporary folder before it is removed: Windows does not delete a folder that is
    // the current one of a process.
    QDir::setCurrent(m_start_folder);
    m_folder.reset();
}

// Gives null when no dialog was made, when it is hidden and when it is not modal, so a caller's
// one QVERIFY covers all three. show_properties() has to return while the dialog is still open, as
// the cases go on to type into it.
TournamentPropertiesDialog* TestTournamentProperties::open_dialog()
{
    m_main->show_properties();
    TournamentPropertiesDialog* dialog = m_main->windows().properties.existing();
    if (!dialog || !dialog->isVisible() || !dialog->isModal())
        return nullptr;
    return dialog;
}

// A failed check returns from this helper only, not from the case that called it. The failure is
// still recorded, but the caller would run on, so both callers have this as their last step.
void TestTournamentProperties::verify_presets()
{
    // The control number is the failure message, as the source line is the same for all thirteen
    // fields.
    for (int number : {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 18})
        QVERIFY2(field(number)->text().isEmpty(), qPrintable(QString::number(number)));
    // Text13 to Text16 are the description's width, vmove, size and color, the only line edits
    // that start with a value.
    QCOMPARE(field(13)->text(), QStringLiteral("290"));
    QCOMPARE(field(14)->text(), QStringLiteral("63"));
    QCOMPARE(field(15)->text(), QStringLiteral("6"));
    QCOMPARE(field(16)->text(), QStringLiteral("153"));
    QCOMPARE(description()->toPlainText(), widget_default_description());
    // Ties the screen to the data: a default-constructed TournamentProperties has to equal what
    // the untouched dialog returns, CR LF in the description included.
    QCOMPARE(m_main->windows().properties.existing()->properties(), TournamentProperties{});
}

void TestTournamentProperties::presets_data()
{
    QTest::addColumn<bool>("after_new");
    QTest::newRow("first opening") << false;
    QTest::newRow("after New") << true;
}

// Both rows end in the same checks. The second first fills a dialog with other values, accepts it
// and starts a new tournament, so anything left over from the old one would show up in
// verify_presets().
void TestTournamentProperties::presets()
{
    QFETCH(bool, after_new);
    if (after_new) {
        TournamentPropertiesDialog* first = open_dialog();
        QVERIFY(first);
        TournamentProperties changed;
        changed.tournament_name = QStringLiteral("Old cup");
        changed.description_width = QStringLiteral("1");
        changed.description = QStringLiteral("Gone\r\n");
        first->set_properties(changed);
        // Command3 accepts the dialog and hides it, and the changed values stay in effect, which
        // is why New has something to ask about.
        QTest::mouseClick(first->findChild<QPushButton*>(QStringLiteral("Command3")),
                          Qt::LeftButton);
        QVERIFY(!first->isVisible());
        // New asks about the changed properties first.
        m_desktop->answer(QMessageBox::Discard);
        m_main->new_tournament();
        // Shows that New did ask: without a question the Discard answer would still be waiting in
        // the script.
        QVERIFY(m_desktop->script_used_up());
        drop_discarded_windows();
    }
    QVERIFY(open_dialog());
    // The blank at the end belongs to the expected title.
    QCOMPARE(m_main->windows().properties.existing()->windowTitle(),
             QStringLiteral("Tournament Properties "));
    verify_presets();
}

void TestTournamentProperties::typed_name_survives_save_and_return()
{
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    QTest::keyClicks(field(18), QStringLiteral("Spring cup"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    QVERIFY(!dialog->isVisible());
    QCOMPARE(dialog->result(), int(QDialog::Accepted));
    drop_discarded_windows();

    // The same pointer means that an accepted dialog is only hidden and then shown again. Had it
    // been discarded, the call above would have destroyed it.
    QCOMPARE(open_dialog(), dialog);
    QCOMPARE(field(18)->text(), QStringLiteral("Spring cup"));
    QCOMPARE(dialog->properties().tournament_name, QStringLiteral("Spring cup"));
}

// Closing the window, unlike Command3, throws the dialog away together with its values, and the
// next opening has to start from the presets again.
void TestTournamentProperties::closing_discards_the_values()
{
    // A QPointer turns null when its object is destroyed, so the deletion itself can be checked; a
    // plain pointer would dangle.
    QPointer<TournamentPropertiesDialog> dialog = open_dialog();
    QVERIFY(dialog);
    QTest::keyClicks(field(18), QStringLiteral("Spring cup"));
    dialog->close();
    drop_discarded_windows();
    QVERIFY(dialog.isNull());

    QVERIFY(open_dialog());
    verify_presets();
}

// There is no Cancel: every change is in effect at once, and Escape throws nothing away.
void TestTournamentProperties::escape_keeps_the_values()
{
    QPointer<TournamentPropertiesDialog> dialog = open_dialog();
    QVERIFY(dialog);
    QTest::keyClicks(field(18), QStringLiteral("Spring cup"));
    QTest::keyClick(dialog, Qt::Key_Escape);
    // If Escape had discarded the dialog, this would destroy it and the null check below would
    // fail.
    drop_discarded_windows();
    QVERIFY(!dialog.isNull());
    QVERIFY(dialog->isVisible());
    QCOMPARE(dialog->properties().tournament_name, QStringLiteral("Spring cup"));
}

void TestTournamentProperties::every_field_has_its_label_data()
{
    QTest::addColumn<int>("number");
    QTest::addColumn<QString>("label");
    // The order is that of the control numbers, so labels[0] belongs to Text1 and labels[16],
    // "Tournament Text", to Text17. A new entry in the middle would shift every later one.
    const char* labels[] = {"Tournament Picture",
                            "Tournament End",
                            "Registration fee",
                            "Assumed initial value",
                            "Winnings multiplier",
                            "All page 1",
                            "All page 2",
                            "All page 3",
                            "All page 4",
                            "All page 5",
                            "All page 6",
                            "All page 7",
                            "Width",
                            "Vmove",
                            "Size",
                            "Color",
                            "Tournament Text",
                            "Tournament name"};
    for (int number = 1; number <= 18; ++number)
        QTest::addRow("Text%d", number) << number << QString::fromLatin1(labels[number - 1]);
}

void TestTournamentProperties::every_field_has_its_label()
{
    QFETCH(int, number);
    QFETCH(QString, label);
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    QWidget* control = dialog->findChild<QWidget*>(QStringLiteral("Text%1").arg(number));
    QVERIFY(control);
    // Collects the text of every label that has the control as its buddy. Comparing the whole list
    // with one entry catches a missing label and a second one as well as a wrong text.
    QStringList buddies;
    for (QLabel* candidate : dialog->findChildren<QLabel*>()) {
        if (candidate->buddy() == control)
            buddies.append(candidate->text());
    }
    QCOMPARE(buddies, QStringList{label});
}

// Measures each label with its own font against the space inside its frame, so the outcome depends
// on the fonts of the machine that runs it.
void TestTournamentProperties::no_label_is_cut_off()
{
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        const QRect room = label->contentsRect();
        const QFontMetrics metrics(label->font());
        int longest_word = 0;
        // Word wrap breaks lines between words, so the widest single word has to fit the width by
        // itself. The height check alone would not notice a word that is too wide.
        for (const QString& word : label->text().split(u' '))
            longest_word = std::max(longest_word, metrics.horizontalAdvance(word));
        QVERIFY2(longest_word <= room.width(), qPrintable(label->text()));
        // The height a wrapping label needs follows from the width it really has; for the others
        // the size hint already tells it.
        const int needed =
            label->wordWrap() ? label->heightForWidth(room.width()) : label->sizeHint().height();
        QVERIFY2(needed <= room.height(), qPrintable(label->text()));
        // For a wrapping label the hinted width is only a preference, so just the single-line ones
        // are held to it.
        if (!label->wordWrap())
            QVERIFY2(label->sizeHint().width() <= room.width(), qPrintable(label->text()));
    }
}

void TestTournamentProperties::properties_round_trip_data()
{
    // The properties go in through set_properties(). The second column is what the editor then
    // shows, with LF, and the third what properties() gives back, with CR LF.
    QTest::addColumn<TournamentProperties>("properties");
    QTest::addColumn<QString>("shown_description");
    QTest::addColumn<QString>("stored_description");

    QTest::newRow("defaults") << TournamentProperties{} << widget_default_description()
                              << TournamentProperties::default_description();

    TournamentProperties every_field;
    int number = 0;
    // Every text gets a value of its own, so a field that is filled from or read back into the
    // wrong place is noticed. The number counts the list and not the controls: tournament_name
    // becomes "value 17" though it is shown in Text18.
    for (QString* text :
         {&every_field.tournament_pic, &every_field.tournament_end, &every_field.registration_fee,
          &every_field.assumed_initial_value, &every_field.winnings_multiplier,
          &every_field.all_page_1, &every_field.all_page_2, &every_field.all_page_3,
          &every_field.all_page_4, &every_field.all_page_5, &every_field.all_page_6,
          &every_field.all_page_7, &every_field.description_width, &every_field.description_vmove,
          &every_field.description_size, &every_field.description_color,
          &every_field.tournament_name})
        *text = QStringLiteral("value %1").arg(++number);
    // Two empty paragraphs in a row and no break at the end: none may be merged, dropped or added.
    every_field.description = QStringLiteral("One\r\n\r\n\r\nTwo\r\nThree");
    QTest::newRow("every field its own, paragraphs without a last break")
        << every_field << QStringLiteral("One\n\n\nTwo\nThree") << every_field.description;

    TournamentProperties empty;
    // Needed because a default-constructed TournamentProperties carries the default description,
    // not an empty one.
    empty.description.clear();
    QTest::newRow("empty description") << empty << QString() << QString();

    TournamentProperties unusual;
    unusual.tournament_name = QStringLiteral("Caf\u00e9\u00a0cup\t\u20ac");
    unusual.description = QStringLiteral("non\u00a0breaking\r\n\u20ac 5");
    QTest::newRow("non-breaking blanks and tabs")
        << unusual << QStringLiteral("non\u00a0breaking\n\u20ac 5") << unusual.description;

    TournamentProperties long_values;
    // A QLineEdit takes 32767 characters unless told otherwise, so 40000 would come back cut if
    // the dialog left that default in place. Limits are for typing and must not shorten a loaded
    // value.
    long_values.all_page_1 = QString(40000, u'p');
    long_values.description = QString(70000, u'd');
    QTest::newRow("longer than can be typed")
        << long_values << long_values.description << long_values.description;

    TournamentProperties lone_breaks;
    // Holds one LF, one CR and one CR LF. The pair has to stay a single break, so the 7 characters
    // become 9 when stored: three letters and three breaks of two.
    lone_breaks.description = QStringLiteral("a\nb\rc\r\n");
    QTest::newRow("lone LF and CR become CR LF")
        << lone_breaks << QStringLiteral("a\nb\nc\n") << QStringLiteral("a\r\nb\r\nc\r\n");
}

void TestTournamentProperties::properties_round_trip()
{
    QFETCH(TournamentProperties, properties);
    QFETCH(QString, shown_description);
    QFETCH(QString, stored_description);
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    dialog->set_properties(properties);
    // The raw text, as toPlainText() would turn non-breaking blanks into plain ones.
    QCOMPARE(description()->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'),
             shown_description);
    // Looks at the control as well as at properties(): Text6 shows all_page_1, the field with
    // 40000 characters in the long row.
    QCOMPARE(field(6)->text(), properties.all_page_1);
    // Only the line breaks of the description may change on the way; every other text has to come
    // back exactly.
    TournamentProperties expected = properties;
    expected.description = stored_description;
    QCOMPARE(dialog->properties(), expected);
}

void TestTournamentProperties::description_typing_limit_data()
{
    QTest::addColumn<QString>("before");
    QTest::addColumn<QString>("typed"); // keys typed at the end; "\n" is Enter
    QTest::addColumn<QString>("pasted");
    QTest::addColumn<QString>("expected_end");
    QTest::addColumn<int>("expected_length");

    // The limit applies to the stored form, where a line break takes two characters, CR and LF.
    const int limit = int(TournamentPropertiesDialog::max_description_length);
    const QString almost(limit - 1, u'x');
    // One place is left: "a" fills it and "b" is refused, so the text ends in "xa" at exactly the
    // limit.
    QTest::newRow("typing stops at the limit")
        << almost << QStringLiteral("ab") << QString() << QStringLiteral("xa") << limit;
    // One place is left but Enter needs two, so nothing is added and the length stays at limit -
    // 1.
    QTest::newRow("a line break counts two")
        << almost << QStringLiteral("\n") << QString() << QStringLiteral("xx") << limit - 1;
    QTest::newRow("a line break that fits") << QString(limit - 2, u'x') << QStringLiteral("\n")
                                            << QString() << QStringLiteral("x\r\n") << limit;
    // Five places are left, so "01234" goes in and the other five characters are dropped.
    QTest::newRow("a paste is cut to fit")
        << QString(limit - 5, u'x') << QString() << QStringLiteral("0123456789")
        << QStringLiteral("x01234") << limit;
    // Five places are left: "ab" takes two, the break two and "c" the last one, so "d" and all
    // after it are cut.
    QTest::newRow("a paste with line breaks")
        << QString(limit - 5, u'x') << QString() << QStringLiteral("ab\ncd\nef")
        << QStringLiteral("xab\r\nc") << limit;
    // Loading may exceed the limit. After that neither the key nor the paste adds anything, and
    // the loaded text is not cut back to the limit either.
    QTest::newRow("a loaded text over the limit takes nothing more")
        << QString(limit + 100, u'x') << QStringLiteral("a") << QStringLiteral("bc")
        << QStringLiteral("xx") << limit + 100;
    // Backspace has to work even though the result is still too long: limit + 100 becomes limit +
    // 99.
    QTest::newRow("a loaded text over the limit can be shortened")
        << QString(limit + 100, u'x') << QStringLiteral("\b") << QString() << QStringLiteral("xx")
        << limit + 99;
}

void TestTournamentProperties::description_typing_limit()
{
    QFETCH(QString, before);
    QFETCH(QString, typed);
    QFETCH(QString, pasted);
    QFETCH(QString, expected_end);
    QFETCH(int, expected_length);
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    TournamentProperties properties;
    properties.description = before;
    dialog->set_properties(properties);

    QPlainTextEdit* text = description();
    text->setFocus();
    // The rows expect the new text at the end, so the cursor is put there whatever
    // set_properties() did with it.
    text->moveCursor(QTextCursor::End);
    // Enter and Backspace go by key code and the rest as text, one key at a time, so each meets
    // the limit on its own.
    for (QChar key : typed) {
        if (key == u'\n')
            QTest::keyClick(text, Qt::Key_Return);
        else if (key == u'\b')
            QTest::keyClick(text, Qt::Key_Backspace);
        else
            QTest::keyClicks(text, QString(key));
    }
    // Puts the text in without key events and without touching the system clipboard, so the limit
    // has to hold for more than the keyboard.
    if (!pasted.isEmpty())
        text->insertPlainText(pasted);

    // Taken from properties() and not from the editor, whose text has only one character for each
    // break and would give a smaller length.
    const QString stored = dialog->properties().description;
    QCOMPARE(stored.size(), qsizetype(expected_length));
    QVERIFY2(stored.endsWith(expected_end), qPrintable(stored.right(10)));
}

void TestTournamentProperties::browse_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<int>("field_number");
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QString>("title");
    // The outer list has one entry for each click on Browse, the inner one an answer for each
    // dialog of that click, since a rejected file brings the dialog up again.
    QTest::addColumn<QList<QStringList>>("browses"); // the dialog answers of each Browse
    QTest::addColumn<QString>("typed");              // typed into the field before the last one
    QTest::addColumn<QString>("expected");
    QTest::addColumn<QStringList>("seeded"); // what each dialog showed, <dir> for the folder
    QTest::addColumn<int>("messages");

    struct Button {
        const char* name;
        int field;
        const char* pattern;
        const char* suffix;
        const char* title;
    };
    const Button buttons[] = {{"Command1", 1, "*.pcx", "pcx", "Open PCX image for face"},
                              {"Command2", 2, "*.bk", "bk", ""}};
    for (const Button& b : buttons) {
        const QString pattern = QString::fromLatin1(b.pattern);
        const QString picked = QStringLiteral("other/face.") + QString::fromLatin1(b.suffix);
        const QString picked_path = QStringLiteral("<dir>/") + picked;
        // Fills the first four columns, the ones that depend on the button. The caller has to
        // stream the other five in the order declared above.
        const auto row = [&](const char* name) -> QTestData& {
            return QTest::addRow("%s: %s", b.name, name) << QString::fromLatin1(b.name) << b.field
                                                         << pattern << QString::fromLatin1(b.title);
        };
        row("a pick in another folder shows only the name")
            << QList<QStringList>{{picked}} << QString()
            << QStringLiteral("face.") + QString::fromLatin1(b.suffix) << QStringList{pattern} << 0;
        // No file is called other/face, so the default extension is added: face.pcx for Command1,
        // face.bk for Command2.
        row("a name without extension gets the default one")
            << QList<QStringList>{{QStringLiteral("other/face")}} << QString()
            << QStringLiteral("face.") + QString::fromLatin1(b.suffix) << QStringList{pattern} << 0;
        row("another extension is taken")
            << QList<QStringList>{{QStringLiteral("other/notes.txt")}} << QString()
            << QStringLiteral("notes.txt") << QStringList{pattern} << 0;
        row("Cancel at first use") << QList<QStringList>{{cancel_answer}} << QStringLiteral("typed")
                                   << QStringLiteral("typed") << QStringList{pattern} << 0;
        // The second dialog opens with the full path of the first pick, while the field, which has
        // been typed over since, keeps "typed".
        row("Cancel after a pick keeps what was typed since")
            << QList<QStringList>{{picked}, {cancel_answer}} << QStringLiteral("typed")
            << QStringLiteral("typed") << QStringList{pattern, picked_path} << 0;
        // One click with two dialogs: the missing file costs one message, then the dialog returns
        // with the rejected path in it. For Command2 the name stays missing.pcx, as it has an
        // extension already.
        row("a missing file, then Cancel")
            << QList<QStringList>{{QStringLiteral("missing.pcx"), cancel_answer}}
            << QStringLiteral("typed") << QStringLiteral("typed")
            << QStringList{pattern, QStringLiteral("<dir>/missing.pcx")} << 1;
        row("a missing file, then one that opens")
            << QList<QStringList>{{QStringLiteral("missing.pcx"), picked}} << QString()
            << QStringLiteral("face.") + QString::fromLatin1(b.suffix)
            << QStringList{pattern, QStringLiteral("<dir>/missing.pcx")} << 1;
        // The rejected path outlives the cancelled Browse, so the dialog of the next click starts
        // with it too. Three dialogs, but only one message.
        row("Cancel in a later Browse after a missing file")
            << QList<QStringList>{{QStringLiteral("missing.pcx"), cancel_answer}, {cancel_answer}}
            << QStringLiteral("typed") << QStringLiteral("typed")
            << QStringList{pattern, QStringLiteral("<dir>/missing.pcx"),
                           QStringLiteral("<dir>/missing.pcx")}
            << 1;
        // A folder is rejected like a missing file, and its name comes back without a default
        // extension.
        row("a folder is no file") << QList<QStringList>{{QStringLiteral("other"), cancel_answer}}
                                   << QStringLiteral("typed") << QStringLiteral("typed")
                                   << QStringList{pattern, QStringLiteral("<dir>/other")} << 1;
    }
}

void TestTournamentProperties::browse()
{
    QFETCH(QString, button);
    QFETCH(int, field_number);
    QFETCH(QString, pattern);
    QFETCH(QString, title);
    QFETCH(QList<QStringList>, browses);
    QFETCH(QString, typed);
    QFETCH(QString, expected);
    QFETCH(QStringList, seeded);
    QFETCH(int, messages);

    const QString folder = QDir::currentPath();
    QVERIFY(QDir().mkdir(QStringLiteral("other")));
    // The content does not matter, as the rows compare names only; the files just have to exist.
    for (const char* name : {"other/face.pcx", "other/face.bk", "other/notes.txt"})
        vrk::testing::write_bytes(QString::fromLatin1(name), "picture");

    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    auto* browse = dialog->findChild<QPushButton*>(button);
    QVERIFY(browse);
    QCOMPARE(browse->text(), QStringLiteral("Browse"));
    for (qsizetype click = 0; click < browses.size(); ++click) {
        // Every Browse starts from the folder of the test; a pick would change it.
        QDir::setCurrent(folder);
        // Set before the last click only, so in a row with two clicks it replaces what the first
        // one put into the field.
        if (click == browses.size() - 1 && !typed.isEmpty())
            field(field_number)->setText(typed);
        // All answers of a click are queued beforehand, because its dialogs run one after the
        // other inside mouseClick().
        for (const QString& answer : browses[click]) {
            if (answer == cancel_answer)
                m_desktop->cancel();
            else
                m_desktop->choose(folder + u'/' + answer);
        }
        QTest::mouseClick(browse, Qt::LeftButton);
        // Checked after each click, so an answer left over here cannot be used up by the next one.
        QVERIFY(m_desktop->script_used_up());
    }

    QCOMPARE(field(field_number)->text(), expected);
    QCOMPARE(m_desktop->unscripted_dialogs, 0);
    QStringList shown;
    for (const ScriptedDesktop::FileDialogCall& call : m_desktop->dialogs) {
        QCOMPARE(call.pattern, pattern);
        QCOMPARE(call.title, title);
        QCOMPARE(call.mode, FileDialogMode::Open);
        // The folder can come back in two spellings, as it was set and with symbolic links
        // resolved, as happens where the temporary folder lies behind a link. Both become "<dir>"
        // to match the rows.
        shown.append(QDir::fromNativeSeparators(call.file_name)
                         .replace(QDir(folder).canonicalPath(), QStringLiteral("<dir>"))
                         .replace(folder, QStringLiteral("<dir>")));
    }
    QCOMPARE(shown, seeded);
    // The count comes first because the loop below checks nothing when there is no message.
    QCOMPARE(m_desktop->messages.size(), messages);
    for (const ScriptedDesktop::MessageCall& message : m_desktop->messages) {
        QCOMPARE(message.title, QStringLiteral("File error"));
        QVERIFY2(message.text.startsWith(QStringLiteral("File does not exist")),
                 qPrintable(message.text));
        QCOMPARE(message.buttons, QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(message.icon, QMessageBox::NoIcon);
    }
}

void TestTournamentProperties::save_right_after_start_writes_the_presets()
{
    m_desktop->choose(QStringLiteral("fresh.tor"));
    m_main->save_project();
    QVERIFY(m_desktop->messages.isEmpty());

    // Starts with twelve empty lines, as many as there are empty fields before Text13.
    QList<QByteArray> lines(12);
    // The four presets of Text13 to Text16 follow. The 73 further down equals the length of the
    // default description with CR LF: 27 + 2 + 11 + 14 + 19.
    lines << "290"
          << "63"
          << "6"
          << "153"
          << ""
          << " 0 "
          << " 73 "
          << "Description of tournament"
          << ""
          << "Winnings:"
          << "Competitors:"
          << "Registration fee:"
          << "";
    // Compares the file byte for byte, so the blanks around the numbers and every line break
    // count.
    QCOMPARE(vrk::testing::read_bytes(QStringLiteral("fresh.tor")),
             vrk::testing::crlf_lines(lines));
    // The document holds the presets: saving needs no dialog.
    QVERIFY(!m_main->windows().properties.existing());
}

void TestTournamentProperties::edited_tournament_comes_back_after_save_and_load()
{
    TournamentPropertiesDialog* dialog = open_dialog();
    QVERIFY(dialog);
    for (int number = 1; number <= 18; ++number) {
        // Text17 is the description and no QLineEdit, so field() has nothing for it; it is typed
        // separately below.
        if (number == 17)
            continue;
        QLineEdit* edit = field(number);
        // Text13 to Text16 hold presets, which would otherwise end up mixed with the typed value.
        edit->clear();
        QTest::keyClicks(edit, QStringLiteral("value %1").arg(number));
    }
    QPlainTextEdit* text = description();
    text->clear();
    text->setFocus();
    QTest::keyClicks(text, QStringLiteral("Spring cup"));
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClick(text, Qt::Key_Return);
    QTest::keyClicks(text, QStringLiteral("Winnings: 500"));
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("Command3")), Qt::LeftButton);
    // A copy taken before saving, so the last comparison does not depend on the dialog it came
    // from.
    const TournamentProperties edited = dialog->properties();
    QCOMPARE(edited.description, QStringLiteral("Spring cup\r\n\r\nWinnings: 500"));

    m_desktop->choose(QStringLiteral("spring.tor"));
    m_main->save_project();
    // No answer is queued, as New is expected to ask nothing right after a save.
    m_main->new_tournament();
    drop_discarded_windows();
    m_desktop->choose(QStringLiteral("spring.tor"));
    m_main->choose_project_to_load();
    QVERIFY2(m_desktop->messages.isEmpty(), qPrintable(m_desktop->last_message_text()));

    QVERIFY(open_dialog());
    for (int number = 1; number <= 18; ++number) {
        if (number != 17)
            QCOMPARE(field(number)->text(), QStringLiteral("value %1").arg(number));
    }
    QCOMPARE(description()->toPlainText(), QStringLiteral("Spring cup\n\nWinnings: 500"));
    // Compares every field at once, after the way through the keyboard, the file and a newly
    // opened dialog.
    QCOMPARE(m_main->windows().properties.existing()->properties(), edited);
}

// Widgets need the QApplication that this macro sets up. The moc file is included below because
// the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestTournamentProperties)
#include "test_tournament_properties.moc"
