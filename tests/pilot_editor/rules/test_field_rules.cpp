#include "pilot_editor/rules/field_rules.h"
#include "pilot_editor/rules/pilot_fields.h"

#include <QTest>

#include <cmath>
#include <limits>

using namespace vrk;

Q_DECLARE_METATYPE(std::optional<int>)
Q_DECLARE_METATYPE(vrk::PilotWindow)

namespace {

constexpr double infinity = std::numeric_limits<double>::infinity();

// Item numbers of the pilot file used below.
constexpr int arm_speed = 6, armor = 10, speed = 12, offense = 15, attitude_normal = 17,
              attitude_hyper = 18, attitude_sniper = 21, ap_throw = 22, move_back = 30,
              learning = 32, color_1 = 34, color_3 = 36;
constexpr int required_enemy = 38, required_vitality = 40, required_accuracy = 41,
              required_difficulty = 43;

} // namespace

class TestFieldRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void leading_number_data();
    void leading_number();
    void editor_boxes_data();
    void editor_boxes();
    void enforced_bounds_data();
    void enforced_bounds();
    void secret_boxes_data();
    void secret_boxes();
    void forget_display_data();
    void forget_display();
    void forget_display_reads_back_for_every_position();
    void labels_data();
    void labels();
};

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
    QTest::newRow("exponent without digits") << "1e" << 1.0;
    QTest::newRow("exponent sign without digits") << "1e+" << 1.0;
    QTest::newRow("fraction") << "9.5" << 9.5;
    QTest::newRow("second full stop ends it") << "1.2.3" << 1.2;
    QTest::newRow("no leading digit") << ".5" << 0.5;
    QTest::newRow("trailing full stop") << "5." << 5.0;
    QTest::newRow("comma is no decimal point") << "1,5" << 1.0;
    QTest::newRow("leading zeros") << "007" << 7.0;
    QTest::newRow("plus sign") << "+5" << 5.0;
    QTest::newRow("two signs") << "--5" << 0.0;
    QTest::newRow("blank inside") << "1 2" << 12.0;
    QTest::newRow("blank inside, 16") << "1 6" << 16.0;
    QTest::newRow("blank after sign") << "- 5" << -5.0;
    QTest::newRow("blanks in exponent") << "2 e 2" << 200.0;
    QTest::newRow("tab and line feed first") << "\t\n 7" << 7.0;
    QTest::newRow("hexadecimal") << "&H1F" << 31.0;
    QTest::newRow("hexadecimal, small letters") << "&h1fz" << 31.0;
    QTest::newRow("octal") << "&O17" << 15.0;
    QTest::newRow("octal stops at 8") << "&o18" << 1.0;
    QTest::newRow("ampersand without kind") << "&12" << 0.0;
    QTest::newRow("hexadecimal without digits") << "&HG" << 0.0;
    QTest::newRow("too large") << "1e400" << infinity;
    QTest::newRow("too large, negative") << "-1e400" << -infinity;
    QTest::newRow("exponent beyond any integer") << "1e99999999999999999999999" << infinity;
    QTest::newRow("four hundred digits") << QString(400, u'9') << infinity;
    QTest::newRow("too small") << "1e-400" << 0.0;
    QTest::newRow("too small by zeros") << QStringLiteral("0.%11").arg(QString(400, u'0')) << 0.0;
    QTest::newRow("many digits, small exponent")
        << QStringLiteral("1%1e-395").arg(QString(399, u'0')) << 1e4;
}

void TestFieldRules::leading_number()
{
    QFETCH(QString, text);
    QFETCH(double, value);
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
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");

    const auto row = [](const char* name, int item, const QString& typed, const QString& held) {
        QTest::newRow(name) << item << typed << held;
    };
    row("Arm Speed 9 stays", arm_speed, "9", "9");
    row("Arm Speed 9.5", arm_speed, "9.5", "9");
    row("Arm Speed 10", arm_speed, "10", "9");
    row("Arm Speed 95", arm_speed, "95", "9");
    row("Arm Speed -3 stays", arm_speed, "-3", "-3");
    row("Arm Speed 12abc", arm_speed, "12abc", "9");
    row("Arm Speed 5abc stays", arm_speed, "5abc", "5abc");
    row("Arm Speed 8.5 stays", arm_speed, "8.5", "8.5");
    row("Arm Speed 007 stays", arm_speed, "007", "007");
    row("Arm Speed hexadecimal", arm_speed, "&HA", "9");
    row("Arm Speed too large", arm_speed, "1e400", "9");
    row("Arm Speed too large, negative", arm_speed, "-1e400", "-1e400");
    row("Armour -5 stays", armor, "-5", "-5");
    row("Ap Throw 400 stays", ap_throw, "400", "400");
    row("Ap Throw -400 stays", ap_throw, "-400", "-400");
    row("Ap Throw 401", ap_throw, "401", "400");
    row("Ap Throw -401", ap_throw, "-401", "-400");
    row("Ap Throw 1e3", ap_throw, "1e3", "400");
    row("Ap Throw -1e3", ap_throw, "-1e3", "-400");
    row("Ap Throw empty stays", ap_throw, "", "");
    row("Ap Throw letters stay", ap_throw, "abc", "abc");
    row("Ap Throw too large, negative", ap_throw, "-1e400", "-400");
    row("Move Back 500", move_back, "500", "400");
    row("Color 1 emptied", color_1, "", "1");
    row("Color 1 0", color_1, "0", "1");
    row("Color 1 0.5", color_1, "0.5", "1");
    row("Color 1 abc", color_1, "abc", "1");
    row("Color 1 17", color_1, "17", "16");
    row("Color 1 16 stays", color_1, "16", "16");
    row("Color 3 -2", color_3, "-2", "1");
    row("Attitude normal 150 stays", attitude_normal, "150", "150");
    row("Attitude normal 151", attitude_normal, "151", "150");
    row("Attitude normal 0 stays", attitude_normal, "0", "0");
    row("Attitude hyper emptied stays", attitude_hyper, "", "");
    row("Attitude snyper 151", attitude_sniper, "151", "150");
    row("Speed emptied stays", speed, "", "");
    row("Speed 0 stays", speed, "0", "0");
    row("Speed 64", speed, "64", "63");
    row("Offence pref 201", offense, "201", "200");
    row("Learning 1 2 stays", learning, "1 2", "1 2");
    row("Learning 1 6", learning, "1 6", "15");
}

void TestFieldRules::editor_boxes()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QString, held);

    const std::optional<RangeRule> rule = editor_rule(item);
    QVERIFY(rule);
    const std::optional<QString> replacement = range_rule_replacement(typed, *rule);
    QCOMPARE(replacement.value_or(typed), held);
    // The replacement is a change too: the rule runs on it again and leaves it.
    if (replacement)
        QVERIFY(!range_rule_replacement(*replacement, *rule));
}

// Exactly which bounds each box of the pilot file enforces, whatever its caption says.
void TestFieldRules::enforced_bounds_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<std::optional<int>>("upper");
    QTest::addColumn<std::optional<int>>("lower");
    QTest::addColumn<QString>("caption");

    const std::optional<int> none;
    const auto rows = [](int first, int last, std::optional<int> upper, std::optional<int> lower,
                         const QString& caption) {
        for (int item = first; item <= last; ++item)
            QTest::addRow("item %d", item) << item << upper << lower << caption;
    };
    rows(1, 5, none, none, "");       // robot, quote, name, wins, losses
    rows(6, 11, 9, none, "0 - 9");    // robot specs
    rows(12, 14, 63, none, "1 - 63"); // speed, power, endurance
    rows(15, 16, 200, none, "1 - 200");
    rows(17, 21, 150, none, "1 - 150");
    rows(22, 30, 400, -400, "-400 -- 400");
    rows(31, 31, none, none, ""); // money
    rows(32, 32, 15, none, "0 - 15");
    rows(33, 33, none, none, "0 - 3"); // forget: the arrows hold it in range
    rows(34, 36, 16, 1, "1 - 16");
    rows(37, 39, none, none, ""); // winnings, required enemy, required max rank
    rows(44, 92, none, none, "");
}

void TestFieldRules::enforced_bounds()
{
    QFETCH(int, item);
    QFETCH(std::optional<int>, upper);
    QFETCH(std::optional<int>, lower);
    QFETCH(QString, caption);

    const std::optional<RangeRule> rule = editor_rule(item);
    QCOMPARE(rule.has_value(), upper.has_value());
    if (rule) {
        QCOMPARE(rule->upper, *upper);
        QCOMPARE(rule->lower, lower);
    }
    if (pilot_field_window(item) == PilotWindow::Editor)
        QCOMPARE(pilot_field_range_caption(item), caption);
    else
        QVERIFY(!secret_rule_bound(item));
}

void TestFieldRules::secret_boxes_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("held");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const auto row = [](const char* name, int item, const QString& typed, const QLocale& locale,
                        const QString& held) {
        QTest::newRow(name) << item << typed << locale << held;
    };
    row("Vitality 150", required_vitality, "150", english, "100");
    row("Vitality 100 stays", required_vitality, "100", english, "100");
    row("Vitality 0 stays", required_vitality, "0", english, "0");
    row("Vitality -5 stays", required_vitality, "-5", english, "-5");
    row("Vitality 100.5", required_vitality, "100.5", english, "100");
    row("Vitality 100,5 in German", required_vitality, "100,5", german, "100");
    row("Vitality 100.5 is no German number", required_vitality, "100.5", german, "100.5");
    row("Vitality blanks around", required_vitality, " 150 ", english, "100");
    row("Vitality exponent", required_vitality, "1e3", english, "100");
    row("Vitality too large", required_vitality, "1e400", english, "100");
    row("Accuracy 250", required_accuracy, "250", english, "100");
    row("Accuracy emptied stays", required_accuracy, "", english, "");
    row("Accuracy lone minus stays", required_accuracy, "-", english, "-");
    row("Accuracy letters stay", required_accuracy, "abc", english, "abc");
    row("Accuracy infinity spelt out stays", required_accuracy, "inf", english, "inf");
    row("Accuracy whole text counts", required_accuracy, "150abc", english, "150abc");
    row("Difficulty 5", required_difficulty, "5", english, "4");
    row("Difficulty 4 stays", required_difficulty, "4", english, "4");
}

void TestFieldRules::secret_boxes()
{
    QFETCH(int, item);
    QFETCH(QString, typed);
    QFETCH(QLocale, locale);
    QFETCH(QString, held);

    const std::optional<int> bound = secret_rule_bound(item);
    QVERIFY(bound);
    const std::optional<QString> replacement = whole_number_rule_replacement(typed, *bound, locale);
    QCOMPARE(replacement.value_or(typed), held);
    if (replacement)
        QVERIFY(!whole_number_rule_replacement(*replacement, *bound, locale));
    QVERIFY(!secret_rule_bound(required_enemy));
}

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
    QCOMPARE(vrk::forget_display(position, locale), shown);
}

void TestFieldRules::forget_display_reads_back_for_every_position()
{
    const QLocale locale(QLocale::English, QLocale::UnitedStates);
    for (int position = 0; position <= 300; ++position) {
        const QString shown = vrk::forget_display(position, locale);
        bool ok = false;
        const double value = locale.toDouble(shown, &ok);
        QVERIFY2(ok && qRound(value * 100) == position, qPrintable(shown));
        const qsizetype point = shown.indexOf(u'.');
        QVERIFY2(point < 0 || (shown.size() - point - 1 <= 2 && !shown.endsWith(u'0')),
                 qPrintable(shown));
    }
}

void TestFieldRules::labels_data()
{
    QTest::addColumn<int>("item");
    QTest::addColumn<QString>("label");
    QTest::addColumn<PilotWindow>("window");

    QTest::newRow("robot") << 1 << "Robot" << PilotWindow::Editor;
    QTest::newRow("attitude_jump, spelt as shown") << 19 << "Attitute jump" << PilotWindow::Editor;
    QTest::newRow("winnings") << 37 << "Winnings" << PilotWindow::Editor;
    QTest::newRow("required_enemy") << 38 << "Required Enemy" << PilotWindow::SecretOptions;
    QTest::newRow("required_vitality_on")
        << 50 << "Required Vitality" << PilotWindow::SecretOptions;
    QTest::newRow("required_difficulty_on")
        << 55 << "Required Difficulty" << PilotWindow::SecretOptions;
    QTest::newRow("photo_filename") << 56 << "Filename" << PilotWindow::Photo;
    QTest::newRow("sex") << 58 << "Sex" << PilotWindow::Photo;
    QTest::newRow("first grid box") << 59 << "Varkul 1" << PilotWindow::Editor;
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

QTEST_GUILESS_MAIN(TestFieldRules)
#include "test_field_rules.moc"
