/*
 * Fills a test table with texts typed into a number box, the range rule in force, and the text the
 * box must hold afterwards. The rows pin down two things: a text within its bounds is left exactly
 * as typed, and one beyond them becomes the bound itself. A test calls the function from its own
 * _data function and fetches the three columns by name.
 */
#pragma once

// The cases of the pilot editor's ruled boxes: what a box holds after its rule has acted on a
// typed text. Every place that applies the boxes' rules runs them.

#include "pilot_rules/field_rules.h"

#include <QTest>

#include <optional>

// Lets a RangeRule be a column of a test table. The macro specialises a Qt template, so it stands
// outside the namespace.
Q_DECLARE_METATYPE(vrk::RangeRule)

namespace vrk::testing {

// Columns "rule" (RangeRule), "typed" and "held" (QString).
inline void add_editor_box_cases()
{
    // The kinds of rule the editor's boxes have: an upper bound alone, or both bounds.
    const RangeRule up_to_9{9, std::nullopt}, up_to_15{15, std::nullopt},
        up_to_63{63, std::nullopt}, up_to_150{150, std::nullopt}, up_to_200{200, std::nullopt};
    // The upper bound comes first: {400, -400} runs from -400 to 400.
    const RangeRule within_400{400, -400}, within_1_16{16, 1};

    QTest::addColumn<RangeRule>("rule");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("held");

    const auto row = [](const char* name, const RangeRule& rule, const QString& typed,
                        const QString& held) { QTest::newRow(name) << rule << typed << held; };
    row("Up to 9: 9 stays", up_to_9, "9", "9");
    // 9.5 exceeds 9, and the box gets the bound, not a rounded value.
    row("Up to 9: 9.5", up_to_9, "9.5", "9");
    row("Up to 9: 10", up_to_9, "10", "9");
    row("Up to 9: 95", up_to_9, "95", "9");
    row("Up to 9: -3 stays", up_to_9, "-3", "-3");
    row("Up to 9: 12abc", up_to_9, "12abc", "9");
    // The number read is 5, which is allowed, so the letters stay too.
    row("Up to 9: 5abc stays", up_to_9, "5abc", "5abc");
    row("Up to 9: 8.5 stays", up_to_9, "8.5", "8.5");
    row("Up to 9: 007 stays", up_to_9, "007", "007");
    // &HA is 10, one above the bound.
    row("Up to 9: hexadecimal", up_to_9, "&HA", "9");
    row("Up to 9: too large", up_to_9, "1e400", "9");
    // This counts as minus infinity, which no upper bound stops; within 400 the same text becomes
    // -400.
    row("Up to 9: too large, negative", up_to_9, "-1e400", "-1e400");
    row("Up to 9: -5 stays", up_to_9, "-5", "-5");
    row("Within 400: 400 stays", within_400, "400", "400");
    row("Within 400: -400 stays", within_400, "-400", "-400");
    row("Within 400: 401", within_400, "401", "400");
    row("Within 400: -401", within_400, "-401", "-400");
    row("Within 400: 1e3", within_400, "1e3", "400");
    row("Within 400: -1e3", within_400, "-1e3", "-400");
    row("Within 400: empty stays", within_400, "", "");
    row("Within 400: letters stay", within_400, "abc", "abc");
    row("Within 400: too large, negative", within_400, "-1e400", "-400");
    row("Within 400: 500", within_400, "500", "400");
    // An empty text counts as 0. That is below 1 here, but within 400 it is allowed and the box
    // stays empty.
    row("Within 1 and 16: emptied", within_1_16, "", "1");
    row("Within 1 and 16: 0", within_1_16, "0", "1");
    row("Within 1 and 16: 0.5", within_1_16, "0.5", "1");
    row("Within 1 and 16: abc", within_1_16, "abc", "1");
    row("Within 1 and 16: 17", within_1_16, "17", "16");
    row("Within 1 and 16: 16 stays", within_1_16, "16", "16");
    row("Within 1 and 16: -2", within_1_16, "-2", "1");
    row("Up to 150: 150 stays", up_to_150, "150", "150");
    row("Up to 150: 151", up_to_150, "151", "150");
    row("Up to 150: 0 stays", up_to_150, "0", "0");
    row("Up to 150: emptied stays", up_to_150, "", "");
    row("Up to 63: emptied stays", up_to_63, "", "");
    row("Up to 63: 0 stays", up_to_63, "0", "0");
    row("Up to 63: 64", up_to_63, "64", "63");
    row("Up to 200: 201", up_to_200, "201", "200");
    row("Up to 15: 1 2 stays", up_to_15, "1 2", "1 2");
    // Blanks are skipped, so this reads as 16 and exceeds 15, while "1 2" reads as 12 and stays.
    row("Up to 15: 1 6", up_to_15, "1 6", "15");
}

} // namespace vrk::testing
