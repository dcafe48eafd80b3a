#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace vrk {

// How the windows show the pilot file's items: one row per item, keyed by its number.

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

struct PilotField {
    // The caption the user sees beside the field ("Arm Speed", "Required Vitality"); a box of the
    // enhancement grid reads "<robot> <column>", e.g. "Mirrex 2".
    QString label;
    // The control's object name.
    QString control;
    PilotGroup group = PilotGroup::Personal;
    // Its row in the group; a secret switch shares its row with the value it switches on, NO
    // MOVEMENT stands beside Wins. A grid box's row is its robot.
    int row = 0;
    std::optional<FieldBounds> bounds;
    PilotChoices choices = PilotChoices::None;
};

// Pilot file item `item` (1..92) as the windows show it.
const PilotField& pilot_field(int item);
// The items of a group, row by row (items sharing a row in item order).
QList<int> pilot_group_items(PilotGroup group);
// What a drop-down list offers.
QStringList pilot_choices(PilotChoices choices);

PilotWindow pilot_field_window(int item);
QString pilot_field_label(int item);
// The range caption right of the field ("0 - 9", "-400 -- 400"), made from its bounds; or empty.
QString pilot_field_range_caption(int item);

} // namespace vrk
