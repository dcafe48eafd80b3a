/*
 * Decides whether a text typed into one of the pilot windows' boxes stands or is replaced by the
 * bound it crosses. field_rule_replacement looks up the item's rule in the pilot field table: an
 * editor rule judges the number the text starts with, a secret options rule the whole text read in
 * the user's locale. An empty optional means that no rule acts. rule_connection_faults asks the
 * same lookups which boxes need a rule and compares that with what a window has connected.
 */
#include "field_rules.h"

#include "files/pilot_record.h"
#include "pilot_fields.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string>

namespace vrk {
namespace {

// Reads a text forward, stepping over the characters the rules ignore wherever they stand.
class NumberReader {
public:
    explicit NumberReader(QStringView text) : m_text(text) {}

    // Gives the same character until next is called. At the end of the text it gives a null QChar,
    // which is no digit, sign or letter, so the reading loops stop there without a length test of
    // their own.
    QChar peek()
    {
        while (m_pos < m_text.size() && is_ignored(m_text[m_pos]))
            ++m_pos;
        return m_pos < m_text.size() ? m_text[m_pos] : QChar();
    }
    // Call it after peek, which has moved m_pos past the ignored characters; otherwise the step
    // could be spent on a blank.
    void next() { ++m_pos; }

private:
    static bool is_ignored(QChar c) { return c == u' ' || c == u'\t' || c == u'\n'; }

    QStringView m_text;
    qsizetype m_pos = 0;
};

// QChar::isDigit also accepts the digits of other scripts, for which subtracting '0' would not
// give 0 to 9.
bool is_ascii_digit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Gives -1 for a character that is no digit in this base: '9' is 9 in base 16 but ends an octal
// number.
int digit_value(QChar c, int base)
{
    int value = -1;
    if (is_ascii_digit(c))
        value = c.unicode() - u'0';
    else if (c >= u'a' && c <= u'f')
        value = c.unicode() - u'a' + 10;
    else if (c >= u'A' && c <= u'F')
        value = c.unicode() - u'A' + 10;
    return value < base ? value : -1;
}

// Adds up in a double, so a long row of digits cannot overflow an integer. "1F" in base 16 gives 1
// * 16 + 15 = 31; no digit at all gives 0.
double whole_number(NumberReader& in, int base)
{
    double value = 0;
    for (int digit; (digit = digit_value(in.peek(), base)) >= 0; in.next())
        value = value * base + digit;
    return value;
}

// from_chars refuses values beyond a double's range; tell overflow from underflow by the power
// of ten of the first significant digit.
double out_of_range_value(const std::string& mantissa, long long exponent)
{
    // Without a full stop, find gives npos and min puts the point behind the last digit.
    const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
    const std::size_t first = mantissa.find_first_not_of("0.");
    if (first == std::string::npos)
        return 0;
    // "1234" has its point at 4 and first digit at 0, so the power is 3; "0.05" has them at 1 and
    // 3, so the power is -2.
    const long long power = first < point ? static_cast<long long>(point - first) - 1
                                          : -static_cast<long long>(first - point);
    return power + exponent > 0 ? std::numeric_limits<double>::infinity() : 0.0;
}

} // namespace

double leading_number_value(QStringView text)
{
    NumberReader in(text);
    // The prefix is tested before the sign, so "-&H10" finds no digit after its sign and is worth
    // 0.
    if (in.peek() == u'&') {
        in.next();
        const QChar kind = in.peek().toUpper();
        if (kind != u'H' && kind != u'O')
            return 0;
        in.next();
        return whole_number(in, kind == u'H' ? 16 : 8);
    }

    bool negative = false;
    if (const QChar sign = in.peek(); sign == u'+' || sign == u'-') {
        negative = sign == u'-';
        in.next();
    }
    // Collects the number without the skipped characters, because from_chars needs it in one
    // piece: "1 2.5" becomes "12.5". The sign stays out, as from_chars refuses a leading plus.
    std::string mantissa;
    bool any_digit = false;
    bool point = false;
    for (;;) {
        const QChar c = in.peek();
        if (is_ascii_digit(c)) {
            mantissa += static_cast<char>(c.unicode());
            any_digit = true;
        } else if (c == u'.' && !point) {
            mantissa += '.';
            point = true;
        } else {
            break;
        }
        in.next();
    }
    if (!any_digit)
        return 0;

    // An exponent counts only with at least one digit; "1e" is worth 1. Its size is capped far
    // beyond a double's range so that no number of digits can overflow it.
    long long exponent = 0;
    if (const QChar e = in.peek(); e == u'e' || e == u'E') {
        in.next();
        bool exponent_negative = false;
        if (const QChar sign = in.peek(); sign == u'+' || sign == u'-') {
            exponent_negative = sign == u'-';
            in.next();
        }
        constexpr long long cap = 1'000'000;
        for (QChar c; is_ascii_digit(c = in.peek()); in.next())
            exponent = std::min(cap, exponent * 10 + (c.unicode() - u'0'));
        if (exponent_negative)
            exponent = -exponent;
    }

    std::string number = mantissa;
    if (exponent != 0)
        number += 'e' + std::to_string(exponent);
    double value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error == std::errc::result_out_of_range)
        value = out_of_range_value(mantissa, exponent);
    // The sign comes last so that it also reaches an infinity: "-1e999" becomes minus infinity and
    // falls below any lower bound.
    return negative ? -value : value;
}

// With bounds 1 to 16 both enforced, "20" becomes "16" and an empty text, worth 0, becomes "1".
std::optional<QString> range_rule_replacement(QStringView text, const RangeRule& rule)
{
    const double value = leading_number_value(text);
    if (value > rule.upper)
        return QString::number(rule.upper);
    if (rule.lower && value < *rule.lower)
        return QString::number(*rule.lower);
    return std::nullopt;
}

std::optional<QString> whole_number_rule_replacement(QStringView text, int upper,
                                                     const QLocale& locale)
{
    // Without a digit it is no number, whatever the locale makes of "inf" or "nan".
    if (std::none_of(text.begin(), text.end(), [](QChar c) { return c.isDigit(); }))
        return std::nullopt;
    bool ok = false;
    const double value = locale.toDouble(text, &ok);
    // A number too large for a double comes back as a failure holding an infinity.
    if (!ok && !std::isinf(value))
        return std::nullopt;
    // There is no lower test, so with a bound of 100 "150" becomes "100" while "-5" stands.
    if (value > upper)
        return QString::number(upper);
    return std::nullopt;
}

QString forget_display(int hundredths, const QLocale& locale)
{
    // Two decimals are needed only when the last digit of the hundredths is not zero: 125 leaves
    // 25 and shows two, 110 leaves 10 and shows one.
    const int cents = std::abs(hundredths) % 100;
    const int decimals = cents == 0 ? 0 : (cents % 10 == 0 ? 1 : 2);
    return locale.toString(hundredths / 100.0, 'f', decimals);
}

std::optional<RangeRule> editor_rule(int item)
{
    const PilotField& field = pilot_field(item);
    // Forget's arrows cannot leave their range; its box is no ruled text.
    if (!field.bounds || pilot_field_window(item) != PilotWindow::Editor ||
        pilot_items::kind(item) != pilot_items::Kind::Text)
        return std::nullopt;
    // A lower bound that only the caption shows is dropped here: 1 to 63 unenforced gives an upper
    // bound of 63 and no lower one.
    return RangeRule{field.bounds->upper, field.bounds->lower_enforced
                                              ? std::optional(field.bounds->lower)
                                              : std::nullopt};
}

std::optional<int> secret_rule_bound(int item)
{
    const PilotField& field = pilot_field(item);
    if (!field.bounds || pilot_field_window(item) != PilotWindow::SecretOptions)
        return std::nullopt;
    return field.bounds->upper;
}

bool has_field_rule(int item)
{
    return editor_rule(item).has_value() || secret_rule_bound(item).has_value();
}

// An item belongs to one window, so at most one of the two lookups gives a rule and their order
// does not matter.
std::optional<QString> field_rule_replacement(int item, QStringView text, const QLocale& locale)
{
    if (const std::optional<RangeRule> rule = editor_rule(item))
        return range_rule_replacement(text, *rule);
    if (const std::optional<int> bound = secret_rule_bound(item))
        return whole_number_rule_replacement(text, *bound, locale);
    return std::nullopt;
}

// The items in `boxes` must be valid pilot file items, as they are looked up without a range test.
QStringList rule_connection_faults(PilotWindow window, const QList<int>& boxes,
                                   const QList<int>& connected)
{
    QStringList faults;
    const auto name = [](int item) {
        return QStringLiteral("\"%1\" (%2)")
            .arg(pilot_field_label(item), pilot_field(item).control);
    };
    for (const int item : boxes) {
        if (has_field_rule(item) && pilot_field_window(item) == window && !connected.contains(item))
            faults.append(
                QStringLiteral("%1 has a rule that its box is not connected to").arg(name(item)));
    }
    for (const int item : connected) {
        // Tested first because the lookups below, and name itself, index the field table by item.
        if (item < 1 || item > pilot_items::count) {
            faults.append(QStringLiteral("item %1 is no pilot file item").arg(item));
            continue;
        }
        if (!has_field_rule(item) || pilot_field_window(item) != window)
            faults.append(QStringLiteral("%1 has no rule in this window").arg(name(item)));
        else if (!boxes.contains(item))
            faults.append(QStringLiteral("%1 has no box in this window").arg(name(item)));
        else if (connected.count(item) > 1)
            faults.append(QStringLiteral("%1 is connected to its rule %2 times")
                              .arg(name(item))
                              .arg(connected.count(item)));
    }
    // An item connected twice is visited twice and reports the same text each time.
    faults.removeDuplicates();
    return faults;
}

} // namespace vrk
