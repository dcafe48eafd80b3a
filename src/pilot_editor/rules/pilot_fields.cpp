#include "pilot_fields.h"

#include "files/pilot_record.h"

#include <array>

namespace vrk {
namespace {

struct FieldText {
    const char* label;
    const char* range_caption;
};

// Items 1 to 58 in file order; the grid and NO MOVEMENT follow them.
constexpr std::array<FieldText, 58> leading_texts = {{
    {"Robot", ""},
    {"Quote", ""},
    {"Name", ""},
    {"Wins", ""},
    {"Losses", ""},
    {"Arm Speed", "0 - 9"},
    {"Arm Power", "0 - 9"},
    {"Leg Speed", "0 - 9"},
    {"Leg Power", "0 - 9"},
    {"Armour", "0 - 9"},
    {"Stun Resistance", "0 - 9"},
    {"Speed", "1 - 63"},
    {"Power", "1 - 63"},
    {"Endurance", "1 - 63"},
    {"Offence pref", "1 - 200"},
    {"Defence pref", "1 - 200"},
    {"Attitude normal", "1 - 150"},
    {"Attitude hyper", "1 - 150"},
    {"Attitute jump", "1 - 150"},
    {"Attitude defence", "1 - 150"},
    {"Attitude snyper", "1 - 150"},
    {"Ap Throw", "-400 -- 400"},
    {"Ap Special", "-400 -- 400"},
    {"Ap Jump", "-400 -- 400"},
    {"Ap Low", "-400 -- 400"},
    {"Ap Middle", "-400 -- 400"},
    {"Ap High", "-400 -- 400"},
    {"Jump pref", "-400 -- 400"},
    {"Move Forwd", "-400 -- 400"},
    {"Move Back", "-400 -- 400"},
    {"Money", ""},
    {"Learning", "0 - 15"},
    {"Forget", "0 - 3"},
    {"Color 1", "1 - 16"},
    {"Color 2", "1 - 16"},
    {"Color 3", "1 - 16"},
    {"Winnings", ""},
    // The values of the secret options; their switches follow.
    {"Required Enemy", ""},
    {"Required max Rank", ""},
    {"Required Vitality", "1 - 100"},
    {"Required Accuracy", "1 - 100"},
    {"Required average Damage", "1 - 100"},
    {"Required Difficulty", "1 - 4"},
    {"Required Fighter", ""},
    {"Enable Secret", ""},
    {"Required Enemy", ""},
    {"Required Scrap", ""},
    {"Required Destroy", ""},
    {"Required max Rank", ""},
    {"Required Vitality", ""},
    {"Required Accuracy", ""},
    {"Required average Damage", ""},
    {"Required Fighter", ""},
    {"Only Fight Once", ""},
    {"Required Difficulty", ""},
    {"Filename", ""},
    {"Photo number", ""},
    {"Sex", ""},
}};
static_assert(leading_texts.size() == pilot_items::first_enhancement - 1);

bool in_grid(int item)
{
    return item >= pilot_items::first_enhancement && item <= pilot_items::last_enhancement;
}

} // namespace

PilotWindow pilot_field_window(int item)
{
    if (item >= pilot_items::first_secret && item <= pilot_items::last_secret)
        return PilotWindow::SecretOptions;
    if (item >= pilot_items::first_photo && item <= pilot_items::last_photo)
        return PilotWindow::Photo;
    return PilotWindow::Editor;
}

QString pilot_field_label(int item)
{
    if (in_grid(item)) {
        const int offset = item - pilot_items::first_enhancement;
        return QStringLiteral("%1 %2").arg(robot_names().at(offset / 3)).arg(offset % 3 + 1);
    }
    if (item == pilot_items::no_movement)
        return QStringLiteral("NO MOVEMENT");
    return QString::fromLatin1(leading_texts.at(item - 1).label);
}

QString pilot_field_range_caption(int item)
{
    if (item < 1 || item > static_cast<int>(leading_texts.size()))
        return {};
    return QString::fromLatin1(leading_texts.at(item - 1).range_caption);
}

} // namespace vrk
