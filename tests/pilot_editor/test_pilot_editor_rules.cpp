// The range rules as the user types.
#include "editor_test_fixture.h"
#include "pilot_editor/spin_arrows.h"
#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"

#include <QAbstractSlider>
#include <QClipboard>
#include <QGuiApplication>
#include <QToolButton>

using namespace vrk;
using namespace pilot_test;

// Drives the editor's fields by keys, paste, setText() and mouse clicks, and checks what the range
// rules leave in each box. Typed cases come from a table, while another test walks the shared list
// of pilot fields, so a newly ruled field is covered without a row of its own. The Forget tests
// follow a value from the arrows' integer, through the text shown in the user's locale, to the
// pilot's record. Each case runs on an editor made by init() and put away by cleanup().
class TestPilotEditorRules : public EditorTest {
    Q_OBJECT
private Q_SLOTS:
    void init() { start(); }
    void cleanup() { finish(); }

    void typing_runs_rules_data();
    void typing_runs_rules();
    void editing_inside_a_text_is_ruled_too();
    void every_ruled_box_keeps_its_bounds();
    void forget_arrows();
    void forget_in_the_users_locale();
};

// ---------------------------------------------------------------------------------------------
// Rules while typing

void TestPilotEditorRules::typing_runs_rules_data()
{
    // The box's object name, the keys typed into it and the text it must hold afterwards. The
    // rules act after each key, so intermediate texts matter: in the first row 9 is accepted, then
    // 95 is over the limit and becomes 9 again.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("keys");
    QTest::addColumn<QString>("held");

    QTest::newRow("Arm Speed 95") << "txtarmsp"
                                  << "95"
                                  << "9";
    // Letters after a number within bounds are left alone.
    QTest::newRow("Arm Speed 5abc") << "txtarmsp"
                                    << "5abc"
                                    << "5abc";
    // Key by key: 12 becomes 9 before the letters come.
    QTest::newRow("Stun Resistance 12abc") << "txtstunres"
                                           << "12abc"
                                           << "9abc";
    QTest::newRow("Speed emptied") << "txtspeed"
                                   << ""
                                   << "";
    QTest::newRow("Defence pref 250") << "txtdef"
                                      << "250"
                                      << "200";
    QTest::newRow("Attitude snyper 151") << "txtatsnyp"
                                         << "151"
                                         << "150";
    // Exponents count: 1 and 1e pass, then 1e3 is read as 1000 and cut to 400.
    QTest::newRow("Ap Throw 1e3") << "Text1"
                                  << "1e3"
                                  << "400";
    QTest::newRow("Move Back -401") << "Text9"
                                    << "-401"
                                    << "-400";
    // A blank inside the number is skipped, so this reads as 16 and is cut to 15.
    QTest::newRow("Learning 1 6") << "Text10"
                                  << "1 6"
                                  << "15";
    // An emptied colour becomes 1 at once, so what is typed next follows the 1.
    QTest::newRow("Color 1 emptied") << "Text12"
                                     << ""
                                     << "1";
    QTest::newRow("Color 2 5 after emptying") << "Text13"
                                              << "5"
                                              << "15";
    // The 7 lands behind the 1, and 17 is cut to 16.
    QTest::newRow("Color 3 7 after emptying") << "Text14"
                                              << "7"
                                              << "16";
    QTest::newRow("Wins takes anything") << "txtwins"
                                         << "99999"
                                         << "99999";
    QTest::newRow("Winnings takes anything") << "Text15"
                                             << "lots"
                                             << "lots";
}

void TestPilotEditorRules::typing_runs_rules()
{
    QFETCH(QString, field);
    QFETCH(QString, keys);
    QFETCH(QString, held);
    QLineEdit* typed_into = box(&editor(), field);
    retype(typed_into, keys);
    QCOMPARE(typed_into->text(), held);
    // A rule that replaces the text must leave the cursor at its end, or the next key would go in
    // at the wrong place.
    QCOMPARE(typed_into->cursorPosition(), held.size());
}

void TestPilotEditorRules::editing_inside_a_text_is_ruled_too()
{
    QLineEdit* learning = box(&editor(), QStringLiteral("Text10"));
    retype(learning, QStringLiteral("1"));
    // With the cursor at the start, the 9 goes before the 1. The resulting 91 is over the limit
    // and becomes 15, with the cursor after both digits.
    QTest::keyClick(learning, Qt::Key_Home);
    QTest::keyClicks(learning, QStringLiteral("9"));
    QCOMPARE(learning->text(), QStringLiteral("15"));
    QCOMPARE(learning->cursorPosition(), 2);

    QLineEdit* jump = box(&editor(), QStringLiteral("Text7"));
    // A paste arrives as one change, so the rule sees the whole of -1e9 at once instead of key by
    // key.
    QGuiApplication::clipboard()->setText(QStringLiteral("-1e9"));
    retype(jump, QString());
    QTest::keyClick(jump, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(jump->text(), QStringLiteral("-400"));
}

// Whatever box of the editor has bounds, typing past the upper one and setting a text below the
// lower one act as its caption says: the upper bound always holds, the lower one where enforced.
void TestPilotEditorRules::every_ruled_box_keeps_its_bounds()
{
    // Counted so that the test can't pass by finding no ruled field at all.
    int ruled = 0;
    for (const PilotField& field : pilot_fields()) {
        const std::optional<RangeRule> rule = editor_rule(field.item);
        if (!rule)
            continue;
        ++ruled;
        QVERIFY2(typing_past_gives(&editor(), field, rule->upper), qPrintable(field.label));
        QLineEdit* ruled_box = box(&editor(), field.control);
        // One below the lower bound. Where the rule enforces that bound the box must show it, so
        // -401 becomes -400; where rule->lower is empty, value_or() expects the text to stay as it
        // was set.
        const int below = field.bounds->lower - 1;
        // setText() emits textChanged but not textEdited, so this also requires the rules to act
        // on texts set by the program.
        ruled_box->setText(QString::number(below));
        QVERIFY2(ruled_box->text() == QString::number(rule->lower.value_or(below)),
                 qPrintable(field.label));
    }
    QVERIFY(ruled > 0);
}

void TestPilotEditorRules::forget_arrows()
{
    auto* arrows = child<SpinArrows>(&editor(), QStringLiteral("VScroll29"));
    QLineEdit* shown = box(&editor(), QStringLiteral("Text11"));
    auto* up = arrows->up_arrow();
    auto* down = arrows->down_arrow();
    QVERIFY(up->geometry().bottom() < down->geometry().top());

    // The editor opens at 3, so two clicks give 5, shown as 0.05.
    QTest::mouseClick(up, Qt::LeftButton);
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(arrows->value(), 5);
    QCOMPARE(shown->text(), QStringLiteral("0.05"));
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(shown->text(), QStringLiteral("0.04"));

    // The box is for reading only.
    QTest::keyClicks(shown, QStringLiteral("9"));
    QCOMPARE(shown->text(), QStringLiteral("0.04"));

    arrows->setFocus();
    // End goes to the maximum of 300, shown as 3 without trailing zeros; a further click up must
    // not pass it.
    QTest::keyClick(arrows, Qt::Key_End);
    QCOMPARE(shown->text(), QStringLiteral("3"));
    QTest::mouseClick(up, Qt::LeftButton);
    QCOMPARE(arrows->value(), 300);
    // A page is a single step here: 300 goes to 299, not further.
    QTest::keyClick(arrows, Qt::Key_PageDown);
    QCOMPARE(shown->text(), QStringLiteral("2.99"));
    // Home goes to 0, and the click down that follows must stay there.
    QTest::keyClick(arrows, Qt::Key_Home);
    QTest::mouseClick(down, Qt::LeftButton);
    QCOMPARE(arrows->value(), 0);
    QCOMPARE(shown->text(), QStringLiteral("0"));
    QTest::keyClick(arrows, Qt::Key_Up);
    QCOMPARE(shown->text(), QStringLiteral("0.01"));
    // The record keeps the whole number of hundredths, not the text in the box.
    QCOMPARE(editor().record().forget, 1);
}

void TestPilotEditorRules::forget_in_the_users_locale()
{
    // The first editor opened under the earlier locale, so it is closed and a new one opened once
    // the default is German; the opening text then has a decimal comma.
    click(&editor(), QStringLiteral("Return (w/o saving)"));
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    open_editor();
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("0,03"));
    // A value set after opening must use the comma too: 150 hundredths read 1,5.
    child<QAbstractSlider>(&editor(), QStringLiteral("VScroll29"))->setValue(150);
    QCOMPARE(box(&editor(), QStringLiteral("Text11"))->text(), QStringLiteral("1,5"));
}

QTEST_MAIN(TestPilotEditorRules)
#include "test_pilot_editor_rules.moc"
