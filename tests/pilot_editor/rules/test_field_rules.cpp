/*
 * Checks how typed text is read as a number, how it is held to its bounds, and whether the table
 * of pilot fields agrees with those rules. The tests call the rules directly and open no window.
 * Most come in pairs, where a _data function fills a table and its partner runs once per row.
 * Others walk through the whole field table, so a newly added field is checked without a new test.
 * The editor's boxes and the secret options follow different rules: the first read the number a
 * text begins with, the second need the whole text to be a number in the given locale.
 */
#include "editor_box_cases.h"
#include "files/pilot_record.h"
#include "pilot_rules/field_rules.h"
#include "pilot_rules/pilot_fields.h"

#include <QSet>

#include <QTest>

#include <cmath>
#include <limits>

using namespace vrk;

// These let the window and the kind of a field be columns in the test tables.
Q_DECLARE_METATYPE(vrk::PilotWindow)
Q_DECLARE_METATYPE(vrk::pilot_items::Kind)

namespace {

// What a text beyond the range of a double must read as.
constexpr double infinity = std::numeric_limits<double>::infinity();

} // namespace

// Three of the functions have no _data partner and run once: range_captions,
// tables_name_the_same_items and forget_display_reads_back_for_every_position.
class TestFieldRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leading_number_data();
    void leading_number();
    void editor_boxes_data();
    void editor_boxes();
    void rules_follow_the_bounds_data();
    void rules_follow_the_bounds();
    void range_captions();
    void tables_name_the_same_items();
    void secret_boxes_data();
    void secret_boxes();
    void forget_display_data();
    void forget_display();
    void forget_display_reads_back_for_every_position();
    void labels_data();
    void labels();
    void rule_connections_data();
    void rule_connections();
};

// Reading begins at the front and stops at the first character that cannot continue the number. A
// text with no number at its front gives 0 and not an error.
void TestFieldRules::leading_number_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<double>("value");

    QTest::newRow("empty") << "" << 0.0;
    QTest::newRow("lone minus") << "-" << 0.0;
    QTest::newRow("letters") << "abc" << 0.0;
    QTest::newRow("letter first") << "x12" << 0.0;
    QTest::newRow("digits then letters") << "12abc" << 12.0;
    QTest::newRow("exponent") << "1e3" << 1000.0;
    QTest::newRow("capital exponent, negative") << "1E-2" << 0.01;
    // The "e" counts only when digits follow it; otherwise the number ends before it.
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "1e+" << 1.0;
    QTest::newRow("fraction") << "9.5" << 9.5;
    QTest::newRow("second full stop ends it") << "1.2.3" << 1.2;
    QTest::newRow("no leading digit") << ".5" << 0.5;
    QTest::newRow("trailing full stop") << "5." << 5.0;
    // The reading does not depend on a locale: a comma ends the number everywhere.
    QTest::newRow("comma is no decimal point") << "1,5" << 1.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("plus sign") << "+5" << 5.0;
    // Only one sign is accepted, so no digits are reached and the value is 0.
    QTest::newRow("two signs") << "--5" << 0.0;
    // Blanks are skipped wherever they stand, so the digits on both sides join into one number.
    QTest::newRow("blank inside") << "1 2" << 12.0;
    QTest::newRow("blank inside, 16") << "1 6" << 16.0;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("blanks in exponent") << "2 e 2" << 200.0;
    QTest::newRow("tab and line feed first") << "\t\n 7" << 7.0;
    QTest::newRow("hexadecimal") << "&H1F" << 31.0;
    // The digits 1 and f give 16 + 15 = 31, and z ends them.
    QTest::newRow("hexadecimal, small letters") << "&h1fz" << 31.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    // 8 is no octal digit, so only the 1 counts.
    QTest::newRow("octal stops at 8") << "&o18" << 1.0;
    QTest::newRow("ampersand without kind") << "&12" << 0.0;
    QTest::newRow("hexadecimal without digits") << "&HG" << 0.0;
    QTest::newRow("too large") << "1e400" << infinity;
    QTest::newRow("too large, negative") << "-1e400" << -infinity;
    // The exponent itself would overflow an integer, yet the result must still be infinity and not
    // some wrapped value.
    QTest::newRow("exponent beyond any integer") << "1e99999999999999999999999" << infinity;
    // Too large through its digits alone, with no exponent: a double ends near 1.8e308.
    QTest::newRow("four hundred digits") << QString(400, u'9') << infinity;
    QTest::newRow("too small") << "1e-400" << 0.0;
    QTest::newRow("too small by zeros") << QStringLiteral("0.%11").arg(QString(400, u'0')) << 0.0;
    // The digits alone stand for 1e399, beyond a double, but with the exponent the value is 1e399
    // * 1e-395 = 1e4. Digits and exponent must be weighed together, not one after the other.
    QTest::newRow("many digits, small exponent")
        << QStringLiteral("1%1e-395").arg(QString(399, u'0')) << 1e4;
}

void TestFieldRules::leading_number()
{
    QFETCH(QString, text);
    QFETCH(double, value);
    // Infinities are compared directly, because infinity minus infinity is not a number and would
    // fail any tolerance. Other values may differ by 1e-12, scaled up for values above 1: for 1000
    // the tolerance is 1e-9.
    const double got = leading_number_value(text);
    if (std::isinf(value))
        QCOMPARE(got, value);
    else
        QVERIFY2(std::abs(got - value) <= 1e-12 * std::max(1.0, std::abs(value)),
                 qPrintable(QString::number(got, 'g', 17)));
}

// What a box holds after its rule has acted on a typed text.
void TestFieldRules::editor_boxes_data()
{
    // The rows are shared, so that other places applying these rules are held to the same cases.
    testing::add_editor_box_cases();
}

void TestFieldRules::editor_boxes()
{
    QFETCH(RangeRule, rule);
    QFETCH(QString, typed);
    QFETCH(QString, held);

    // No value means that the text may stay, so value_or(typed) is what the box ends up holding.
    const std::optional<QString> replacement = range_rule_replacement(typed, rule);
    QCOMPARE(replacement.value_or(typed), held);
    // The replacement is a change too: the rule runs on it again and leaves it.
    if (replacement)
        QVERIFY(!range_rule_replacement(*replacement, rule));
}

// Each kind of field row gets the rule its bounds and its window call for: the editor's boxes
// enforce the upper bound and, where the row says so, the lower one; the secret options only the
// upper one; Forget's arrows and the fields without bounds none. The caption shows the bounds.
void TestFieldRules::rules_follow_the_bounds_data()
{
    // The four columns together pick the fields a row is about; what is expected of those fields
    // is worked out in the test.
    QTest::addColumn<PilotWindow>("window");
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<bool>("lower_enforced");
    QTest::addColumn<pilot_items::Kind>("kind");

    using pilot_items::Kind;
    QTest::newRow("editor box, upper bound") << PilotWindow::Editor << true << false << Kind::Text;
    QTest::newRow("editor box, both bounds") << PilotWindow::Editor << true << true << Kind::Text;
    QTest::newRow("editor box, no bounds") << PilotWindow::Editor << false << false << Kind::Text;
    // Arrows have bounds to move between but no typed text to correct, so no rule is expected
    // despite both bounds.
    QTest::newRow("editor arrows") << PilotWindow::Editor << true << true << Kind::Hundredths;
    QTest::newRow("editor check box") << PilotWindow::Editor << false << false << Kind::Flag;
    QTest::newRow("secret box, upper bound")
        << PilotWindow::SecretOptions << true << false << Kind::Text;
    QTest::newRow("secret box, no bounds")
        << PilotWindow::SecretOptions << false << false << Kind::Text;
    QTest::newRow("secret switch") << PilotWindow::SecretOptions << false << false << Kind::Flag;
    QTest::newRow("photo field") << PilotWindow::Photo << false << false << Kind::Text;
}

// Goes through all items and checks those that fit the row's four columns, so the expectations
// follow the table and name no single field.
void TestFieldRules::rules_follow_the_bounds()
{
    QFETCH(PilotWindow, window);
    QFETCH(bool, bounded);
    QFETCH(bool, lower_enforced);
    QFETCH(pilot_items::Kind, kind);

    // Counts the fields that fit, so that a row fitting none fails at the end instead of passing
    // unchecked.
    int rows = 0;
    // Items are numbered from 1, and the last is pilot_items::count itself.
    for (int item = 1; item <= pilot_items::count; ++item) {
        const std::optional<FieldBounds>& bounds = pilot_field(item).bounds;
        // Whether the lower bound is enforced is compared only for fields that have bounds;
        // without them there is nothing to look at.
        if (pilot_field_window(item) != window || bounds.has_value() != bounded ||
            (bounds && bounds->lower_enforced != lower_enforced) || pilot_items::kind(item) != kind)
            continue;
        ++rows;
        const QString name = pilot_field_label(item);
        const std::optional<RangeRule> rule = editor_rule(item);
        const bool ruled_box = bounded && kind == pilot_items::Kind::Text;
        // A bounded text box has a rule from exactly one of the two functions, depending on its
        // window. Photo fields and other kinds have none from either.
        QCOMPARE(rule.has_value(), ruled_box && window == PilotWindow::Editor);
        QCOMPARE(secret_rule_bound(item).has_value(),
                 ruled_box && window == PilotWindow::SecretOptions);
        if (rule) {
            // The rule carries the lower bound only where it is enforced. Without that, a value
            // below it may stay in the box, although the caption still shows the bound.
            QCOMPARE(rule->upper, bounds->upper);
            QCOMPARE(rule->lower, lower_enforced ? std::optional(bounds->lower) : std::nullopt);
        }
        if (secret_rule_bound(item))
            QCOMPARE(*secret_rule_bound(item), bounds->upper);
        const QString caption = pilot_field_range_caption(item);
        if (!bounds) {
            QVERIFY2(caption.isEmpty(), qPrintable(name));
            continue;
        }
        // The blank beside each number makes the match exact: "0 - 19" ends with "9" but not with
        // " 9".
        QVERIFY2(caption.startsWith(QString::number(bounds->lower) + u' '), qPrintable(name));
        QVERIFY2(caption.endsWith(u' ' + QString::number(bounds->upper)), qPrintable(name));
    }
    QVERIFY(rows > 0);
}

// A negative lower bound would run into a single dash.
void TestFieldRules::range_captions()
{
    // Finds the item number from the record's member, so these checks do not depend on the order
    // of the items.
    const auto caption_of = [](QString PilotRecord::*field) {
        return pilot_field_range_caption(pilot_items::item_of(field));
    };
    QCOMPARE(caption_of(&PilotRecord::leg_power), QStringLiteral("0 - 9"));
    // The dash is doubled only when the lower bound is negative; leg_power, from 0, has a single
    // one.
    QCOMPARE(caption_of(&PilotRecord::jump_pref), QStringLiteral("-400 -- 400"));
    QCOMPARE(caption_of(&PilotRecord::money), QString());
}

// Every item of the pilot file has exactly one row in the windows' table, and every row holds an
// item: the two tables name the same 92 fields.
void TestFieldRules::tables_name_the_same_items()
{
    // Equal sizes, numbers within range and no number twice together prove that no item is left
    // out.
    QCOMPARE(pilot_fields().size(), pilot_items::count);
    QSet<int> shown;
    for (const PilotField& field : pilot_fields()) {
        QVERIFY2(field.item >= 1 && field.item <= pilot_items::count, qPrintable(field.control));
        QVERIFY2(!shown.contains(field.item), qPrintable(field.control));
        shown.insert(field.item);
        // Looking a field up by its number must lead back to the same row.
        QCOMPARE(pilot_field(field.item).control, field.control);
        QVERIFY2(!field.label.isEmpty(), qPrintable(field.control));
        // A list offers choices for a text; arrows need the bounds they move between.
        if (field.choices != PilotChoices::None)
            QCOMPARE(pilot_items::kind(field.item), pilot_items::Kind::Text);
        if (pilot_items::kind(field.item) == pilot_items::Kind::Hundredths)
            QVERIFY(field.bounds);
    }
    // Each group must have fields of its own, because taking the first item of an empty list would
    // fail.
    for (const PilotGroup group :
         {PilotGroup::Personal, PilotGroup::Enhancement, PilotGroup::Attitudes, PilotGroup::Specs,
          PilotGroup::Appreciations, PilotGroup::Money, PilotGroup::Misc, PilotGroup::SecretOptions,
          PilotGroup::Photo}) {
        // Within a window the controls have names of their own, and a group's first row stands
        // on a row of its own.
        QSet<QString> names;
        const QList<int> items = pilot_group_items(group);
        QVERIFY(!items.isEmpty());
        QVERIFY(!pilot_field(items.first()).joins_row);
        for (const int item : items) {
            QVERIFY2(!names.contains(pilot_field(item).control),
                     qPrintable(pilot_field(item).control));
            names.insert(pilot_field(item).control);
        }
    }
    // The names are collected afresh for each window: a control is looked up within its window, so
    // two windows may use the same name.
    for (const PilotWindow window :
         {PilotWindow::Editor, PilotWindow::SecretOptions, PilotWindow::Photo}) {
        QSet<QString> names;
        for (const PilotField& field : pilot_fields()) {
            if (pilot_field_window(field.item) != window)
                continue;
            QVERIFY2(!names.contains(field.control), qPrintable(field.control));
            names.insert(field.control);
        }
    }
}

// Here the text is read as a whole in the user's locale and only an upper bound applies. Text that
// is no number stays as typed.
void TestFieldRules::secret_boxes_data()
{
    QTest::addColumn<int>("bound");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("held");

    // Fixed locales keep the results independent of the machine the tests run on.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto row = [](const char* name, int bound, const QString& typed, const QLocale& locale,
                        const QString& held) {
        QTest::newRow(name) << bound << typed << locale << held;
    };
    row("Up to 100: 150", 100, "150", english, "100");
    row("Up to 100: 100 stays", 100, "100", english, "100");
    row("Up to 100: 0 stays", 100, "0", english, "0");
    row("Up to 100: -5 stays", 100, "-5", english, "-5");
    row("Up to 100: 100.5", 100, "100.5", english, "100");
    // The comma is the German decimal sign, so this is 100.5 and exceeds the bound.
    row("Up to 100: 100,5 in German", 100, "100,5", german, "100");
    // In German the full stop separates groups of three digits. One digit after it makes no valid
    // number, so the text stays.
    row("Up to 100: 100.5 is no German number", 100, "100.5", german, "100.5");
    row("Up to 100: blanks around", 100, " 150 ", english, "100");
    row("Up to 100: exponent", 100, "1e3", english, "100");
    // Too large for a double, yet still treated as above the bound, unlike the word "inf" below,
    // which stays.
    row("Up to 100: too large", 100, "1e400", english, "100");
    row("Up to 100: 250", 100, "250", english, "100");
    row("Up to 100: emptied stays", 100, "", english, "");
    row("Up to 100: lone minus stays", 100, "-", english, "-");
    row("Up to 100: letters stay", 100, "abc", english, "abc");
    row("Up to 100: infinity spelt out stays", 100, "inf", english, "inf");
    // The editor's boxes would read 150 here and correct it; this rule sees no number.
    row("Up to 100: whole text counts", 100, "150abc", english, "150abc");
    row("Up to 4: 5", 4, "5", english, "4");
    row("Up to 4: 4 stays", 4, "4", english, "4");
}

// As in the editor's boxes, a replacement must pass its own rule, or correcting the box would set
// off another correction.
void TestFieldRules::secret_boxes()
{
    QFETCH(int, bound);
    QFETCH(QString, typed);
    QFETCH(QLocale, locale);
    QFETCH(QString, held);

    const std::optional<QString> replacement = whole_number_rule_replacement(typed, bound, locale);
    QCOMPARE(replacement.value_or(typed), held);
    if (replacement)
        QVERIFY(!whole_number_rule_replacement(*replacement, bound, locale));
}

// The position counts hundredths: 150 is shown as 1.5. Zeros at the end are dropped, and with them
// the decimal sign when nothing follows it, so 300 is shown as 3.
void TestFieldRules::forget_display_data()
{
    QTest::addColumn<int>("position");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("shown");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    QTest::newRow("0") << 0 << english << "0";
    QTest::newRow("3") << 3 << english << "0.03";
    QTest::newRow("5") << 5 << english << "0.05";
    QTest::newRow("10") << 10 << english << "0.1";
    QTest::newRow("101") << 101 << english << "1.01";
    QTest::newRow("150") << 150 << english << "1.5";
    QTest::newRow("299") << 299 << english << "2.99";
    QTest::newRow("300") << 300 << english << "3";
    QTest::newRow("150 in German") << 150 << german << "1,5";
    QTest::newRow("3 in German") << 3 << german << "0,03";
}

void TestFieldRules::forget_display()
{
    QFETCH(int, position);
    QFETCH(QLocale, locale);
    QFETCH(QString, shown);
    // The vrk:: is needed because the test function of the same name hides the function under
    // test.
    QCOMPARE(vrk::forget_display(position, locale), shown);
}

void TestFieldRules::forget_display_reads_back_for_every_position()
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    // Covers the whole run of positions from 0 to 300, both ends included.
    for (int position = 0; position <= 300; ++position) {
        const QString shown = vrk::forget_display(position, locale);
        bool ok = false;
        const double value = locale.toDouble(shown, &ok);
        // Rounding is needed because hundredths are not exact in binary: 0.29 * 100 comes out
        // slightly below 29, and cutting it off would give 28.
        QVERIFY2(ok && qRound(value * 100) == position, qPrintable(shown));
        // Whole values have no full stop and pass at once. Otherwise one or two decimals may
        // follow and the last may not be 0: "1.5" has 3 - 1 - 1 = 1.
        const qsizetype point = shown.indexOf(u'.');
        QVERIFY2(point < 0 || (shown.size() - point - 1 <= 2 && !shown.endsWith(u'0')),
                 qPrintable(shown));
    }
}

// Items are given by number here, so a field that moves to another place in the pilot file shows
// up as a wrong label.
void TestFieldRules::labels_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("label");
    QTest::addColumn<PilotWindow>("window");

    QTest::newRow("robot") << 1 << "Robot" << PilotWindow::Editor;
    // The test expects the spelling of the label on screen; correcting it in one place only makes
    // this row fail.
    QTest::newRow("attitude_jump, spelt as shown") << 19 << "Attitute jump" << PilotWindow::Editor;
    QTest::newRow("winnings") << 37 << "Winnings" << PilotWindow::Editor;
    QTest::newRow("required_enemy") << 38 << "Required Enemy" << PilotWindow::SecretOptions;
    // The switch has the same label as the text box it belongs to, so a label alone does not
    // identify a field.
    QTest::newRow("required_vitality_on")
        << 50 << "Required Vitality" << PilotWindow::SecretOptions;
    QTest::newRow("required_difficulty_on")
        << 55 << "Required Difficulty" << PilotWindow::SecretOptions;
    QTest::newRow("photo_filename") << 56 << "Filename" << PilotWindow::Photo;
    QTest::newRow("sex") << 58 << "Sex" << PilotWindow::Photo;
    QTest::newRow("first grid box") << 59 << "Varkul 1" << PilotWindow::Editor;
    // The grid runs row by row with three columns: 59 + 1 * 3 + 1 = 63 is the second row's second
    // column, and 59 + 10 * 3 + 2 = 91 is the last box.
    QTest::newRow("Mirrex, column 2") << 63 << "Mirrex 2" << PilotWindow::Editor;
    QTest::newRow("last grid box") << 91 << "Zenora 3" << PilotWindow::Editor;
    QTest::newRow("no_movement") << 92 << "NO MOVEMENT" << PilotWindow::Editor;
}

void TestFieldRules::labels()
{
    QFETCH(int, item);
    QFETCH(QString, label);
    QFETCH(PilotWindow, window);
    QCOMPARE(pilot_field_label(item), label);
    QCOMPARE(pilot_field_window(item), window);
}

namespace {

// The items of `window`'s text boxes, and those of them whose rows have a rule, as the table
// gives them.
std::pair<QList<int>, QList<int>> boxes_and_rules(PilotWindow window)
{
    // Both lists keep the order of the table, and the ruled items are always a subset of the
    // boxes. Fields that offer a list of choices are passed over, as are arrows and switches.
    QList<int> boxes, ruled;
    for (const PilotField& field : pilot_fields()) {
        if (pilot_field_window(field.item) != window ||
            pilot_items::kind(field.item) != pilot_items::Kind::Text ||
            field.choices != PilotChoices::None)
            continue;
        boxes.append(field.item);
        if (has_field_rule(field.item))
            ruled.append(field.item);
    }
    return {boxes, ruled};
}

} // namespace

// A window's connections from its boxes to their rules are checked against the table: a ruled
// row left out, a connection for a row without a rule or from another window, a row connected
// twice, and a ruled row without its box are each reported by the field's name.
void TestFieldRules::rule_connections_data()
{
    // Each row begins with the lists the table itself gives and spoils at most one entry, so a
    // single fault can be expected.
    QTest::addColumn<PilotWindow>("window");
    QTest::addColumn<QList<int>>("boxes");
    QTest::addColumn<QList<int>>("connected");
    // The field and what is wrong, both named in the one fault expected; empty: none.
    QTest::addColumn<QString>("field");
    QTest::addColumn<QString>("fault");

    // One field with a rule and one without from each window; they swap parts as the loop below
    // changes windows.
    const int speed = pilot_items::item_of(&PilotRecord::speed);
    const int money = pilot_items::item_of(&PilotRecord::money);
    const int vitality = pilot_items::item_of(&PilotRecord::required_vitality);
    const int enemy = pilot_items::item_of(&PilotRecord::required_enemy);
    for (const PilotWindow window : {PilotWindow::Editor, PilotWindow::SecretOptions}) {
        const bool editor = window == PilotWindow::Editor;
        const auto [boxes, ruled] = boxes_and_rules(window);
        const char* name = editor ? "editor" : "secret options";
        // The field whose rule or box is tampered with. Its label is kept in quotes, as the fault
        // message begins.
        const int a_ruled = editor ? speed : vitality;
        const QString a_label = editor ? "\"Speed\"" : "\"Required Vitality\"";
        const int a_free = editor ? money : enemy;
        const QString free_label = editor ? "\"Money\"" : "\"Required Enemy\"";
        // This field does have a rule, but in the other window. Connecting it here must be
        // reported just like a field with no rule at all.
        const int foreign = editor ? vitality : speed;
        const QString foreign_label = editor ? "\"Required Vitality\"" : "\"Speed\"";

        QTest::newRow(qPrintable(QStringLiteral("%1, as the table says").arg(name)))
            << window << boxes << ruled << QString() << QString();
        // The lists are copied before an item is taken out, since the rows further down need them
        // complete.
        QList<int> left_out = ruled;
        left_out.removeOne(a_ruled);
        QTest::newRow(qPrintable(QStringLiteral("%1, a ruled row left out").arg(name)))
            << window << boxes << left_out << a_label << "has a rule that its box is not connected";
        QTest::newRow(qPrintable(QStringLiteral("%1, a row without a rule").arg(name)))
            << window << boxes << (ruled + QList<int>{a_free}) << free_label
            << "has no rule in this window";
        QTest::newRow(qPrintable(QStringLiteral("%1, a row of another window").arg(name)))
            << window << boxes << (ruled + QList<int>{foreign}) << foreign_label
            << "has no rule in this window";
        // The item is already in the list, so adding it once more makes two connections.
        QTest::newRow(qPrintable(QStringLiteral("%1, a row connected twice").arg(name)))
            << window << boxes << (ruled + QList<int>{a_ruled}) << a_label
            << "is connected to its rule 2 times";
        // The connection stays while its box is gone, the reverse of the row that leaves a
        // connection out.
        QList<int> without_box = boxes;
        without_box.removeOne(a_ruled);
        QTest::newRow(qPrintable(QStringLiteral("%1, a ruled row without its box").arg(name)))
            << window << without_box << ruled << a_label << "has no box in this window";
    }
}

void TestFieldRules::rule_connections()
{
    QFETCH(PilotWindow, window);
    QFETCH(QList<int>, boxes);
    QFETCH(QList<int>, connected);
    QFETCH(QString, field);
    QFETCH(QString, fault);
    const QStringList faults = rule_connection_faults(window, boxes, connected);
    // An empty fault marks the rows where everything is connected as the table says. Any messages
    // that do come up are printed with the failure.
    if (fault.isEmpty()) {
        QVERIFY2(faults.isEmpty(), qPrintable(faults.join(u'\n')));
        return;
    }
    // Exactly one message is allowed, so one mistake may not also be reported under a second
    // heading or for another field.
    QCOMPARE(faults.size(), 1);
    QVERIFY2(faults.first().startsWith(field) && faults.first().contains(fault),
             qPrintable(faults.first()));
}

// The application object is created without a graphical part, so these tests need no display.
QTEST_GUILESS_MAIN(TestFieldRules)
#include "test_field_rules.moc"
