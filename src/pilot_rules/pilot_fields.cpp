/*
 * Ties each item of the pilot file to the way the windows show it: caption, control name, group,
 * place, bounds and choices. The first lookup makes table() walk the constant rows, number them
 * within their groups, add the enhancement grid and index the result by item. An item shown twice
 * or not at all stops the program there, so later lookups need no test for gaps. The order of the
 * rows carries meaning, since row numbers, blocks and fields standing beside each other are worked
 * out from it.
 */
#include "pilot_fields.h"

#include "files/pilot_record.h"

#include <array>

namespace vrk {
namespace {

using G = PilotGroup;
using P = PilotRecord;

// One field of the table: the record's field it shows, and how it shows it.
struct Row {
    // Each row sets either `text` or `number` and leaves the other null; table() takes the item
    // from the one that is set.
    QString PilotRecord::*text = nullptr;
    qint16 PilotRecord::*number = nullptr;
    const char* label = nullptr;
    const char* control = nullptr;
    PilotGroup group = G::Personal;
    std::optional<FieldBounds> bounds = std::nullopt;
    PilotChoices choices = PilotChoices::None;
    bool joins_row = false;
    bool new_block = false;
    FieldWidth width = FieldWidth::Column;

    // Like the other modifiers below, it returns a changed copy, so that calls can be chained
    // inside the constant table.
    constexpr Row offering(PilotChoices list) const
    {
        Row row = *this;
        row.choices = list;
        return row;
    }
    // Stands in the row of the field before it, beside that field.
    constexpr Row beside() const
    {
        Row row = *this;
        row.joins_row = true;
        return row;
    }
    // From this row on, the group's rows get label and caption columns of their own.
    constexpr Row new_columns() const
    {
        Row row = *this;
        row.new_block = true;
        return row;
    }
    constexpr Row count_wide() const
    {
        Row row = *this;
        row.width = FieldWidth::Count;
        return row;
    }
};

// Makes a row for a record field held as text. Without bounds the field has neither a range
// caption nor a rule.
constexpr Row text(QString PilotRecord::*member, const char* label, const char* control, G group,
                   std::optional<FieldBounds> bounds = std::nullopt)
{
    return {member, nullptr, label, control, group, bounds};
}
// Makes a row for a record field held as a number: the switches and Forget.
constexpr Row number(qint16 PilotRecord::*member, const char* label, const char* control, G group,
                     std::optional<FieldBounds> bounds = std::nullopt)
{
    return {nullptr, member, label, control, group, bounds};
}

// A range whose lower bound the caption shows but no rule enforces, and one with both enforced.
constexpr FieldBounds up_to(int lower, int upper)
{
    // With 1 to 63 the caption reads "1 - 63", yet a typed 0 stands and only 64 and more are cut
    // back.
    return {lower, upper, false};
}
// With 1 to 16 in an editor box, a typed 0 is replaced by 1 and 20 by 16.
constexpr FieldBounds within(int lower, int upper)
{
    return {lower, upper, true};
}

// Group by group, each group's rows top to bottom. The enhancement grid is made below.
constexpr Row rows[] = {
    // Name to Losses have short labels and room for NO MOVEMENT beside Wins; the numbers below
    // them get columns of their own.
    text(&P::name, "Name", "txtname", G::Personal),
    text(&P::quote, "Quote", "txtquote", G::Personal),
    text(&P::robot, "Robot", "cmbrobot", G::Personal).offering(PilotChoices::RobotsOrRandom),
    text(&P::wins, "Wins", "txtwins", G::Personal).count_wide(),
    number(&P::no_movement, "NO MOVEMENT", "chknomove", G::Personal).beside(),
    text(&P::losses, "Losses", "txtlosses", G::Personal).count_wide(),
    text(&P::speed, "Speed", "txtspeed", G::Personal, up_to(1, 63)).new_columns(),
    text(&P::power, "Power", "txtpower", G::Personal, up_to(1, 63)),
    text(&P::endurance, "Endurance", "txtendur", G::Personal, up_to(1, 63)),
    text(&P::offense, "Offence pref", "txtoff", G::Personal, up_to(1, 200)),
    text(&P::defense, "Defence pref", "txtdef", G::Personal, up_to(1, 200)),

    text(&P::attitude_normal, "Attitude normal", "txtatnorm", G::Attitudes, up_to(1, 150)),
    text(&P::attitude_hyper, "Attitude hyper", "txtathyp", G::Attitudes, up_to(1, 150)),
    text(&P::attitude_jump, "Attitute jump", "txtatjmp", G::Attitudes, up_to(1, 150)),
    text(&P::attitude_def, "Attitude defence", "txtatdef", G::Attitudes, up_to(1, 150)),
    text(&P::attitude_sniper, "Attitude snyper", "txtatsnyp", G::Attitudes, up_to(1, 150)),

    text(&P::arm_speed, "Arm Speed", "txtarmsp", G::Specs, up_to(0, 9)),
    text(&P::arm_power, "Arm Power", "txtarmpw", G::Specs, up_to(0, 9)),
    text(&P::leg_speed, "Leg Speed", "txtlegsp", G::Specs, up_to(0, 9)),
    text(&P::leg_power, "Leg Power", "txtlegpw", G::Specs, up_to(0, 9)),
    text(&P::armor, "Armour", "txtarmour", G::Specs, up_to(0, 9)),
    text(&P::stun_resistance, "Stun Resistance", "txtstunres", G::Specs, up_to(0, 9)),

    text(&P::ap_throw, "Ap Throw", "Text1", G::Appreciations, within(-400, 400)),
    text(&P::ap_special, "Ap Special", "Text2", G::Appreciations, within(-400, 400)),
    text(&P::ap_jump, "Ap Jump", "Text3", G::Appreciations, within(-400, 400)),
    text(&P::ap_low, "Ap Low", "Text4", G::Appreciations, within(-400, 400)),
    text(&P::ap_middle, "Ap Middle", "Text5", G::Appreciations, within(-400, 400)),
    text(&P::ap_high, "Ap High", "Text6", G::Appreciations, within(-400, 400)),
    text(&P::jump_pref, "Jump pref", "Text7", G::Appreciations, within(-400, 400)),
    text(&P::move_forward_pref, "Move Forwd", "Text8", G::Appreciations, within(-400, 400)),
    text(&P::move_back_pref, "Move Back", "Text9", G::Appreciations, within(-400, 400)),

    text(&P::money, "Money", "txtmoney", G::Money),

    text(&P::learning, "Learning", "Text10", G::Misc, up_to(0, 15)),
    // Forget's arrows move in hundredths between the bounds.
    number(&P::forget, "Forget", "VScroll29", G::Misc, within(0, 3)),
    text(&P::color_1, "Color 1", "Text12", G::Misc, within(1, 16)),
    text(&P::color_2, "Color 2", "Text13", G::Misc, within(1, 16)),
    text(&P::color_3, "Color 3", "Text14", G::Misc, within(1, 16)),
    text(&P::winnings, "Winnings", "Text15", G::Misc),

    // Each switch, with the value it switches on beside it.
    number(&P::secret, "Enable Secret", "Check1", G::SecretOptions),
    number(&P::required_enemy_on, "Required Enemy", "Check2", G::SecretOptions),
    text(&P::required_enemy, "Required Enemy", "Text1", G::SecretOptions).beside(),
    number(&P::required_scrap, "Required Scrap", "Check3", G::SecretOptions),
    number(&P::required_destroy, "Required Destroy", "Check4", G::SecretOptions),
    number(&P::required_max_rank_on, "Required max Rank", "Check5", G::SecretOptions),
    text(&P::required_max_rank, "Required max Rank", "Text2", G::SecretOptions).beside(),
    number(&P::required_vitality_on, "Required Vitality", "Check6", G::SecretOptions),
    text(&P::required_vitality, "Required Vitality", "Text3", G::SecretOptions, up_to(1, 100))
        .beside(),
    number(&P::required_accuracy_on, "Required Accuracy", "Check7", G::SecretOptions),
    text(&P::required_accuracy, "Required Accuracy", "Text4", G::SecretOptions, up_to(1, 100))
        .beside(),
    number(&P::required_average_damage_on, "Required average Damage", "Check8", G::SecretOptions),
    text(&P::required_average_damage, "Required average Damage", "Text5", G::SecretOptions,
         up_to(1, 100))
        .beside(),
    number(&P::required_fighter_on, "Required Fighter", "Check9", G::SecretOptions),
    text(&P::required_fighter, "Required Fighter", "Combo1", G::SecretOptions)
        .offering(PilotChoices::Opponents)
        .beside(),
    number(&P::only_fight_once, "Only Fight Once", "Check10", G::SecretOptions),
    number(&P::required_difficulty_on, "Required Difficulty", "Check11", G::SecretOptions),
    text(&P::required_difficulty, "Required Difficulty", "Text6", G::SecretOptions, up_to(1, 4))
        .beside(),

    text(&P::photo_filename, "Filename", "Text1", G::Photo),
    text(&P::sex, "Sex", "Combo1", G::Photo).offering(PilotChoices::Sexes),
    // The photo number travels with the pilot but is not the user's to edit.
    text(&P::photo_number, "Photo number", "Text2", G::Photo),
};

// The fields in the order they were added, and the way from an item to its place among them. Items
// count from 1, so item n has its index in slot n - 1.
struct Table {
    QList<PilotField> fields;
    std::array<int, pilot_items::count> index_of_item{}; // into `fields`; -1 for none
};

// Built once, on the first call, and constant from then on, so the references handed out from it
// hold until the program ends.
const Table& table()
{
    static const Table built = [] {
        Table made;
        // Zero would not do as the empty mark, because it is the index of the first field.
        made.index_of_item.fill(-1);
        // The two tables disagreeing is a fault of the program: it stops at once, saying which.
        const auto add = [&made](PilotField field) {
            // The test for an item below 1 has to come first: it keeps the index on its right from
            // going below the start of the array.
            if (field.item < 1 || made.index_of_item[field.item - 1] >= 0)
                qFatal("pilot field %s holds no item of the pilot file, or one shown twice",
                       qPrintable(field.control));
            // Taken before the append, the size is the index the new field is about to get: 0 for
            // the first one.
            made.index_of_item[field.item - 1] = int(made.fields.size());
            made.fields.append(std::move(field));
        };
        // Starts empty, which equals no group, so the first entry sets the counters up like any
        // later change of group.
        std::optional<PilotGroup> group;
        int row = 0;
        int block = 0;
        for (const Row& entry : rows) {
            // The rows of a group must stand together in the table. If they were split, the second
            // part would count from row 0 again and share its numbers with the first.
            if (entry.group != group) {
                group = entry.group;
                // The group's first entry raises this to 0. That entry must therefore not join a
                // row, or it would be left in row -1.
                row = -1;
                block = 0;
            }
            // A joining field keeps the number of the field before it: Wins is row 3 of Personal,
            // NO MOVEMENT beside it is row 3 too, and Losses is row 4.
            if (!entry.joins_row)
                ++row;
            // The block stays raised until the group ends: in Personal, Name to Losses are block
            // 0, and Speed and all rows after it are block 1.
            if (entry.new_block)
                ++block;
            // The values are matched by position, so their order must follow the members of
            // PilotField.
            add({entry.text ? pilot_items::item_of(entry.text) : pilot_items::item_of(entry.number),
                 QString::fromLatin1(entry.label), QString::fromLatin1(entry.control), entry.group,
                 row, entry.joins_row, block, entry.width, entry.bounds, entry.choices});
        }
        // The grid's fields come at the end of the list, robot by robot, behind those of the
        // constant rows. Lookups by item go through the index and do not depend on that place.
        for (int robot = 0; robot < robot_count; ++robot) {
            for (int box = 0; box < 3; ++box) {
                const int item = pilot_items::enhancement_item(robot, box);
                PilotField cell;
                cell.item = item;
                cell.label = QStringLiteral("%1 %2").arg(robot_names().at(robot)).arg(box + 1);
                // Counts from the first enhancement item, which gives "Check1". The secret options
                // use the same names, and "Text1" stands in three windows, so a control name is
                // unique only within its window.
                cell.control =
                    QStringLiteral("Check%1").arg(item - pilot_items::first_enhancement + 1);
                cell.group = G::Enhancement;
                cell.row = robot;
                // The second and third boxes join the first, so each robot takes up one row.
                cell.joins_row = box > 0;
                add(cell);
            }
        }
        // pilot_field uses the index without looking for -1, so every item must have its field
        // before the table is handed out.
        for (int item = 1; item <= pilot_items::count; ++item) {
            if (made.index_of_item[item - 1] < 0)
                qFatal("pilot file item %d (%s) has no field in the windows", item,
                       qPrintable(pilot_items::field_name(item)));
        }
        return made;
    }();
    return built;
}

} // namespace

// The item must lie between 1 and pilot_items::count. Q_ASSERT tests that in debug builds only, so
// a caller with an unchecked number has to test it first, as rule_connection_faults does.
const PilotField& pilot_field(int item)
{
    Q_ASSERT(item >= 1 && item <= pilot_items::count);
    return table().fields[table().index_of_item[item - 1]];
}

const QList<PilotField>& pilot_fields()
{
    return table().fields;
}

// Goes through the whole list and keeps its order, so a secret switch comes just before the value
// it switches on.
QList<int> pilot_group_items(PilotGroup group)
{
    QList<int> items;
    for (const PilotField& field : pilot_fields()) {
        if (field.group == group)
            items.append(field.item);
    }
    return items;
}

QStringList pilot_choices(PilotChoices choices)
{
    switch (choices) {
    case PilotChoices::RobotsOrRandom:
        // RANDOM goes last, so that a robot's place in this list is the same as in robot_names().
        return robot_names() + QStringList{QStringLiteral("RANDOM")};
    // Leaving out the first name shifts the rest: entry 0 here is entry 1 of robot_names().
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

// Every group without a case of its own counts as the editor's, and editor_rule then applies to
// its bounded text fields. A group shown in another window needs its own case here.
PilotWindow pilot_field_window(int item)
{
    switch (pilot_field(item).group) {
    case PilotGroup::SecretOptions:
        return PilotWindow::SecretOptions;
    case PilotGroup::Photo:
        return PilotWindow::Photo;
    default:
        return PilotWindow::Editor;
    }
}

QString pilot_field_label(int item)
{
    return pilot_field(item).label;
}

// The bounds are in the unit the user reads: Forget's caption is "0 - 3", although its arrows move
// in hundredths.
QString pilot_field_range_caption(int item)
{
    const std::optional<FieldBounds>& bounds = pilot_field(item).bounds;
    // Fields such as Money and Winnings have no bounds and get an empty caption.
    if (!bounds)
        return {};
    // A negative lower bound would run into a single dash.
    return QStringLiteral("%1 %2 %3")
        .arg(bounds->lower)
        .arg(bounds->lower < 0 ? QStringLiteral("--") : QStringLiteral("-"))
        .arg(bounds->upper);
}

} // namespace vrk
