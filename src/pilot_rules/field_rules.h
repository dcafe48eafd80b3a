#pragma once

#include "pilot_fields.h"

#include <QLocale>
#include <QString>
#include <QStringList>
#include <QStringView>

#include <optional>

namespace vrk {

// The number a text starts with, as the pilot editor's boxes judge it: blanks, tabs and line
// feeds are skipped wherever they stand; then an optional sign, digits with at most one full stop
// (whatever the locale) and an optional exponent, or "&H"/"&O" and a hexadecimal or octal whole
// number. Reading stops at the first character that cannot continue the number; a text without a
// digit is worth 0. A number too large for a double is worth an infinity of its sign.
double leading_number_value(QStringView text);

// The bounds a box enforces: always an upper one, sometimes a lower one.
struct RangeRule {
    int upper = 0;
    std::optional<int> lower;

    friend bool operator==(const RangeRule&, const RangeRule&) = default;
};

// The text that replaces `text` in a box ruled by `rule` (the bound it crosses, upper bound
// tested first), or nothing when the text stands as typed.
std::optional<QString> range_rule_replacement(QStringView text, const RangeRule& rule);

// The secret options' rule: the whole text read as a number in `locale` is capped at `upper`.
// A text that is not a number as a whole (empty, a lone sign, letters) stands as typed.
std::optional<QString> whole_number_rule_replacement(QStringView text, int upper,
                                                     const QLocale& locale);

// The Forget box's text for a position in hundredths: at most two decimals, no trailing zeros,
// the locale's decimal separator (150 gives "1.5", 3 gives "0.03", 300 gives "3").
QString forget_display(int hundredths, const QLocale& locale);

// The rule of the pilot editor's box holding pilot file item `item`, or nothing for a box that
// takes any text.
std::optional<RangeRule> editor_rule(int item);

// The upper bound of the secret options box holding item `item`, or nothing for a free box.
std::optional<int> secret_rule_bound(int item);

// Whether the box holding pilot file item `item` has a rule in its window: the pilot editor's
// range rules and the secret options' caps. Lists, switches, Forget's arrows and the boxes that
// take any text have none.
bool has_field_rule(int item);

// The text that the rule of the box holding `item` puts in place of `text` (`locale` is the
// user's, which the secret options read numbers in), or nothing when the text stands.
std::optional<QString> field_rule_replacement(int item, QStringView text, const QLocale& locale);

// What is wrong with the rules that the window showing `window`'s fields connects: `boxes` are
// the items of its text boxes, `connected` those whose rule it connected. One text per fault,
// naming the field: a ruled row without its connection, a connection for a row that has no rule
// or no box in the window, a row connected twice. Empty when all is well.
QStringList rule_connection_faults(PilotWindow window, const QList<int>& boxes,
                                   const QList<int>& connected);

} // namespace vrk
