/*
 * Holds the table that says how the windows show each item of a pilot file, and answers questions
 * about it. Items before the enhancement grid come from a constant array in which the position
 * gives the item number; the grid's boxes are computed from the robot names, and NO MOVEMENT is
 * added last. The first lookup joins them into one array, which later lookups only read. The
 * label, window, caption and group functions go through pilot_field() to reach it.
 */
#include "pilot_fields.h"

#include "files/pilot_record.h"

#include <algorithm>
#include <array>

namespace vrk {
namespace {

using G = PilotGroup;

// Plain character pointers let the table be constexpr; field_of() turns them into strings. Control
// names repeat between windows ("Text1" stands in the editor and in both dialogs), so a name
// identifies a control only within its own window.
struct Row {
    const char* label;
    const char* control;
    PilotGroup group;
    int row;
    std::optional<FieldBounds> bounds = std::nullopt;
    PilotChoices choices = PilotChoices::None;
};

// A range whose lower bound the caption shows but no rule enforces, and one with both enforced.
constexpr FieldBounds up_to(int lower, int upper)
{
    return {lower, upper, false};
}
constexpr FieldBounds within(int lower, int upper)
{
    return {lower, upper, true};
}

// Items 1 to 58 in file order; the grid and NO MOVEMENT follow them.
constexpr Row leading_rows[] = {
    {"Robot", "cmbrobot", G::Personal, 2, std::nullopt, PilotChoices::RobotsOrRandom},
    {"Quote", "txtquote", G::Personal, 1},
    {"Name", "txtname", G::Personal, 0},
    {"Wins", "txtwins", G::Personal, 3},
    {"Losses", "txtlosses", G::Personal, 4},
    {"Arm Speed", "txtarmsp", G::Specs, 0, up_to(0, 9)},
    {"Arm Power", "txtarmpw", G::Specs, 1, up_to(0, 9)},
    {"Leg Speed", "txtlegsp", G::Specs, 2, up_to(0, 9)},
    {"Leg Power", "txtlegpw", G::Specs, 3, up_to(0, 9)},
    {"Armour", "txtarmour", G::Specs, 4, up_to(0, 9)},
    {"Stun Resistance", "txtstunres", G::Specs, 5, up_to(0, 9)},
    {"Speed", "txtspeed", G::Personal, 5, up_to(1, 63)},
    {"Power", "txtpower", G::Personal, 6, up_to(1, 63)},
    {"Endurance", "txtendur", G::Personal, 7, up_to(1, 63)},
    {"Offence pref", "txtoff", G::Personal, 8, up_to(1, 200)},
    {"Defence pref", "txtdef", G::Personal, 9, up_to(1, 200)},
    {"Attitude normal", "txtatnorm", G::Attitudes, 0, up_to(1, 150)},
    {"Attitude hyper", "txtathyp", G::Attitudes, 1, up_to(1, 150)},
    {"Attitute jump", "txtatjmp", G::Attitudes, 2, up_to(1, 150)},
    {"Attitude defence", "txtatdef", G::Attitudes, 3, up_to(1, 150)},
    {"Attitude snyper", "txtatsnyp", G::Attitudes, 4, up_to(1, 150)},
    {"Ap Throw", "Text1", G::Appreciations, 0, within(-400, 400)},
    {"Ap Special", "Text2", G::Appreciations, 1, within(-400, 400)},
    {"Ap Jump", "Text3", G::Appreciations, 2, within(-400, 400)},
    {"Ap Low", "Text4", G::Appreciations, 3, within(-400, 400)},
    {"Ap Middle", "Text5", G::Appreciations, 4, within(-400, 400)},
    {"Ap High", "Text6", G::Appreciations, 5, within(-400, 400)},
    {"Jump pref", "Text7", G::Appreciations, 6, within(-400, 400)},
    {"Move Forwd", "Text8", G::Appreciations, 7, within(-400, 400)},
    {"Move Back", "Text9", G::Appreciations, 8, within(-400, 400)},
    {"Money", "txtmoney", G::Money, 0},
    {"Learning", "Text10", G::Misc, 0, up_to(0, 15)},
    // Forget's arrows move in hundredths between the bounds.
    {"Forget", "VScroll29", G::Misc, 1, within(0, 3)},
    {"Color 1", "Text12", G::Misc, 2, within(1, 16)},
    {"Color 2", "Text13", G::Misc, 3, within(1, 16)},
    {"Color 3", "Text14", G::Misc, 4, within(1, 16)},
    {"Winnings", "Text15", G::Misc, 5},
    // The values of the secret options, each in the row of its switch; the switches follow.
    {"Required Enemy", "Text1", G::SecretOptions, 1},
    {"Required max Rank", "Text2", G::SecretOptions, 4},
    {"Required Vitality", "Text3", G::SecretOptions, 5, up_to(1, 100)},
    {"Required Accuracy", "Text4", G::SecretOptions, 6, up_to(1, 100)},
    {"Required average Damage", "Text5", G::SecretOptions, 7, up_to(1, 100)},
    {"Required Difficulty", "Text6", G::SecretOptions, 10, up_to(1, 4)},
    {"Required Fighter", "Combo1", G::SecretOptions, 8, std::nullopt, PilotChoices::Opponents},
    {"Enable Secret", "Check1", G::SecretOptions, 0},
    {"Required Enemy", "Check2", G::SecretOptions, 1},
    {"Required Scrap", "Check3", G::SecretOptions, 2},
    {"Required Destroy", "Check4", G::SecretOptions, 3},
    {"Required max Rank", "Check5", G::SecretOptions, 4},
    {"Required Vitality", "Check6", G::SecretOptions, 5},
    {"Required Accuracy", "Check7", G::SecretOptions, 6},
    {"Required average Damage", "Check8", G::SecretOptions, 7},
    {"Required Fighter", "Check9", G::SecretOptions, 8},
    {"Only Fight Once", "Check10", G::SecretOptions, 9},
    {"Required Difficulty", "Check11", G::SecretOptions, 10},
    // The photo number travels with the pilot but is not the user's to edit.
    {"Filename", "Text1", G::Photo, 0},
    {"Photo number", "Text2", G::Photo, 2},
    {"Sex", "Combo1", G::Photo, 1, std::nullopt, PilotChoices::Sexes},
};
// An entry's index plus one is its item number, so adding or dropping one shifts those after it.
// This stops the build when the number of entries is off, but it cannot notice two entries that
// have changed places.
static_assert(std::size(leading_rows) == pilot_items::first_enhancement - 1);

constexpr Row no_movement_row = {"NO MOVEMENT", "chknomove", G::Personal, 3};

PilotField field_of(const Row& row)
{
    return {QString::fromLatin1(row.label),
            QString::fromLatin1(row.control),
            row.group,
            row.row,
            row.bounds,
            row.choices};
}

const std::array<PilotField, pilot_items::count>& fields()
{
    // Built on the first call and kept until the program ends, so the references that
    // pilot_field() hands out stay valid.
    static const auto table = [] {
        std::array<PilotField, pilot_items::count> built;
        for (int item = 1; item < pilot_items::first_enhancement; ++item)
            built[item - 1] = field_of(leading_rows[item - 1]);
        for (int robot = 0; robot < robot_count; ++robot) {
            for (int box = 0; box < 3; ++box) {
                const int item = pilot_items::enhancement_item(robot, box);
                // The control names count from one across the whole grid: the item numbered
                // first_enhancement becomes Check1, the next item Check2. The robot's index serves
                // as the row, so its three boxes share one.
                built[item - 1] = {
                    QStringLiteral("%1 %2").arg(robot_names().at(robot)).arg(box + 1),
                    QStringLiteral("Check%1").arg(item - pilot_items::first_enhancement + 1),
                    G::Enhancement,
                    robot,
                    std::nullopt,
                    PilotChoices::None};
            }
        }
        built[pilot_items::no_movement - 1] = field_of(no_movement_row);
        return built;
    }();
    return table;
}

} // namespace

const PilotField& pilot_field(int item)
{
    // Items count from 1 and the array from 0. Release builds drop the assert, so callers have to
    // keep to the range themselves.
    Q_ASSERT(item >= 1 && item <= pilot_items::count);
    return fields()[item - 1];
}

QList<int> pilot_group_items(PilotGroup group)
{
    QList<int> items;
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_field(item).group == group)
            items.append(item);
    }
    // The items were collected in item order, which a stable sort keeps within a row. Personal
    // starts with 3, 2, 1 (Name, Quote, Robot), then 4 and no_movement, which share row 3, then 5.
    std::stable_sort(items.begin(), items.end(),
                     [](int a, int b) { return pilot_field(a).row < pilot_field(b).row; });
    return items;
}

QStringList pilot_choices(PilotChoices choices)
{
    switch (choices) {
    case PilotChoices::RobotsOrRandom:
        // RANDOM goes last, so each robot keeps the index it has in robot_names().
        return robot_names() + QStringList{QStringLiteral("RANDOM")};
    // Entry 0 of this list is entry 1 of robot_names(), so a position here is one less than the
    // robot's own index.
    case PilotChoices::Opponents:
        // Varkul is not offered as a required fighter.
        return robot_names().mid(1);
    case PilotChoices::Sexes:
        return {QStringLiteral("Male"), QStringLiteral("Female")};
    case PilotChoices::None:
        break;
    }
    return {};
}

PilotWindow pilot_field_window(int item)
{
    switch (pilot_field(item).group) {
    case PilotGroup::SecretOptions:
        return PilotWindow::SecretOptions;
    case PilotGroup::Photo:
        return PilotWindow::Photo;
    // The editor's seven frames end up here, and so would a new group that has no case of its own.
    default:
        return PilotWindow::Editor;
    }
}

// A secret option's value has the same label as its switch, as items 38 and 46 do ("Required
// Enemy"), so text made from the label alone does not tell the two apart.
QString pilot_field_label(int item)
{
    return pilot_field(item).label;
}

QString pilot_field_range_caption(int item)
{
    const std::optional<FieldBounds>& bounds = pilot_field(item).bounds;
    // Fields without bounds, such as Money, give an empty caption; the secret options dialog tests
    // for that before it makes a label.
    if (!bounds)
        return {};
    // A negative lower bound would run into a single dash.
    return QStringLiteral("%1 %2 %3")
        .arg(bounds->lower)
        .arg(bounds->lower < 0 ? QStringLiteral("--") : QStringLiteral("-"))
        .arg(bounds->upper);
}

} // namespace vrk
