#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vrk {

// How the windows show the pilot file's items: one row per item, naming the record's field it
// holds, in the order the windows show them.

// The window that holds a pilot file item while the program runs.
enum class PilotWindow { Editor, SecretOptions, Photo };

// Where in its window a field stands: the editor's frames, then the two dialogs.
enum class PilotGroup {
    Personal,
    Enhancement,
    Attitudes,
    Specs,
    Appreciations,
    Money,
    Misc,
    SecretOptions,
    Photo,
};

// The values a drop-down list offers.
enum class PilotChoices { None, RobotsOrRandom, Opponents, Sexes };

// The range a field's caption shows. The editor's boxes always enforce the upper bound and the
// lower one only where `lower_enforced`; the secret options enforce only the upper one.
struct FieldBounds {
    int lower = 0;
    int upper = 0;
    bool lower_enforced = false;

    friend bool operator==(const FieldBounds&, const FieldBounds&) = default;
};

// How wide a field stands in its row: across its column, or as wide as a count needs.
enum class FieldWidth { Column, Count };

struct PilotField {
    // The pilot file item it holds.
    int item = 0;
    // The caption the user sees beside the field ("Arm Speed", "Required Vitality"); a box of the
    // enhancement grid reads "<robot> <column>", e.g. "Mirrex 2".
    QString label;
    // The control's object name.
    QString control;
    PilotGroup group = PilotGroup::Personal;
    // Its row in the group, counted in the table's order. A field that joins the row before it
    // stands beside that row's field: a secret switch's value beside the switch, NO MOVEMENT
    // beside Wins. A grid box's row is its robot.
    int row = 0;
    bool joins_row = false;
    // Rows of one block share their label and caption columns; a group's blocks follow each
    // other top to bottom.
    int block = 0;
    FieldWidth width = FieldWidth::Column;
    std::optional<FieldBounds> bounds;
    PilotChoices choices = PilotChoices::None;
};

// Pilot file item `item` (1..92) as the windows show it.
const PilotField& pilot_field(int item);
// Every field in the table's order: each window's groups, each group's rows top to bottom.
const QList<PilotField>& pilot_fields();
// The items of a group, row by row (a field joining a row after the one it joins).
QList<int> pilot_group_items(PilotGroup group);
// What a drop-down list offers.
QStringList pilot_choices(PilotChoices choices);

PilotWindow pilot_field_window(int item);
QString pilot_field_label(int item);
// The range caption right of the field ("0 - 9", "-400 -- 400"), made from its bounds; or empty.
QString pilot_field_range_caption(int item);

} // namespace vrk
