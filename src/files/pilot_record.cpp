#include "pilot_record.h"

#include "text_codec.h"

#include <QBuffer>
#include <QFile>

#include <cmath>

namespace vrk {

const QStringList& robot_names()
{
    static const QStringList names = {
        QStringLiteral("Varkul"),  QStringLiteral("Mirrex"),  QStringLiteral("Spindrel"),
        QStringLiteral("Embrix"),  QStringLiteral("Voltara"), QStringLiteral("Bladix"),
        QStringLiteral("Grindok"), QStringLiteral("Maceron"), QStringLiteral("Stonyx"),
        QStringLiteral("Tempryx"), QStringLiteral("Zenora"),
    };
    return names;
}

namespace {

struct FieldDef {
    const char* name;
    pilot_items::Kind kind;
    QString PilotRecord::*text = nullptr;
    qint16 PilotRecord::*number = nullptr;
};

using K = pilot_items::Kind;
constexpr FieldDef text_def(const char* name, QString PilotRecord::*member)
{
    return {name, K::Text, member, nullptr};
}
constexpr FieldDef flag_def(const char* name, qint16 PilotRecord::*member)
{
    return {name, K::Flag, nullptr, member};
}

// Items 1..58 in file order; 59..91 are the enhancement grid, 92 is no_movement.
const FieldDef leading_fields[] = {
    text_def("robot", &PilotRecord::robot),
    text_def("quote", &PilotRecord::quote),
    text_def("name", &PilotRecord::name),
    text_def("wins", &PilotRecord::wins),
    text_def("losses", &PilotRecord::losses),
    text_def("arm_speed", &PilotRecord::arm_speed),
    text_def("arm_power", &PilotRecord::arm_power),
    text_def("leg_speed", &PilotRecord::leg_speed),
    text_def("leg_power", &PilotRecord::leg_power),
    text_def("armor", &PilotRecord::armor),
    text_def("stun_resistance", &PilotRecord::stun_resistance),
    text_def("speed", &PilotRecord::speed),
    text_def("power", &PilotRecord::power),
    text_def("endurance", &PilotRecord::endurance),
    text_def("offense", &PilotRecord::offense),
    text_def("defense", &PilotRecord::defense),
    text_def("attitude_normal", &PilotRecord::attitude_normal),
    text_def("attitude_hyper", &PilotRecord::attitude_hyper),
    text_def("attitude_jump", &PilotRecord::attitude_jump),
    text_def("attitude_def", &PilotRecord::attitude_def),
    text_def("attitude_sniper", &PilotRecord::attitude_sniper),
    text_def("ap_throw", &PilotRecord::ap_throw),
    text_def("ap_special", &PilotRecord::ap_special),
    text_def("ap_jump", &PilotRecord::ap_jump),
    text_def("ap_low", &PilotRecord::ap_low),
    text_def("ap_middle", &PilotRecord::ap_middle),
    text_def("ap_high", &PilotRecord::ap_high),
    text_def("jump_pref", &PilotRecord::jump_pref),
    text_def("move_forward_pref", &PilotRecord::move_forward_pref),
    text_def("move_back_pref", &PilotRecord::move_back_pref),
    text_def("money", &PilotRecord::money),
    text_def("learning", &PilotRecord::learning),
    {"forget", K::Hundredths, nullptr, &PilotRecord::forget},
    text_def("color_1", &PilotRecord::color_1),
    text_def("color_2", &PilotRecord::color_2),
    text_def("color_3", &PilotRecord::color_3),
    text_def("winnings", &PilotRecord::winnings),
    text_def("required_enemy", &PilotRecord::required_enemy),
    text_def("required_max_rank", &PilotRecord::required_max_rank),
    text_def("required_vitality", &PilotRecord::required_vitality),
    text_def("required_accuracy", &PilotRecord::required_accuracy),
    text_def("required_average_damage", &PilotRecord::required_average_damage),
    text_def("required_difficulty", &PilotRecord::required_difficulty),
    text_def("required_fighter", &PilotRecord::required_fighter),
    flag_def("secret", &PilotRecord::secret),
    flag_def("required_enemy_on", &PilotRecord::required_enemy_on),
    flag_def("required_scrap", &PilotRecord::required_scrap),
    flag_def("required_destroy", &PilotRecord::required_destroy),
    flag_def("required_max_rank_on", &PilotRecord::required_max_rank_on),
    flag_def("required_vitality_on", &PilotRecord::required_vitality_on),
    flag_def("required_accuracy_on", &PilotRecord::required_accuracy_on),
    flag_def("required_average_damage_on", &PilotRecord::required_average_damage_on),
    flag_def("required_fighter_on", &PilotRecord::required_fighter_on),
    flag_def("only_fight_once", &PilotRecord::only_fight_once),
    flag_def("required_difficulty_on", &PilotRecord::required_difficulty_on),
    text_def("photo_filename", &PilotRecord::photo_filename),
    text_def("photo_number", &PilotRecord::photo_number),
    text_def("sex", &PilotRecord::sex),
};
static_assert(std::size(leading_fields) == pilot_items::first_enhancement - 1);

const FieldDef no_movement_field = flag_def("no_movement", &PilotRecord::no_movement);

bool is_enhancement(int item)
{
    return item >= pilot_items::first_enhancement && item <= pilot_items::last_enhancement;
}

const FieldDef& field(int item)
{
    Q_ASSERT(item >= 1 && item <= pilot_items::count && !is_enhancement(item));
    return item == pilot_items::no_movement ? no_movement_field : leading_fields[item - 1];
}

qint16& enhancement_cell(PilotRecord& record, int item)
{
    const int offset = item - pilot_items::first_enhancement;
    return record.enhancement[offset / 3][offset % 3];
}

// However many items a reader wanted, a pilot file has 92: say so, not how many were asked for.
QString file_ends_message(const QString& source, int items_read)
{
    if (items_read == 0)
        return QStringLiteral("\"%1\" is empty: a pilot file has %2 items.")
            .arg(source)
            .arg(pilot_items::count);
    return QStringLiteral("\"%1\" ends after item %2 of %3.")
        .arg(source)
        .arg(items_read)
        .arg(pilot_items::count);
}

QString read_failure_message(const ItemFileReader& reader, const Status& failure,
                             const QString& source, int item)
{
    if (reader.ended())
        return file_ends_message(source, item - 1);
    return QStringLiteral("\"%1\": item %2 (%3): %4.")
        .arg(source)
        .arg(item)
        .arg(pilot_items::field_name(item), failure.error());
}

} // namespace

namespace pilot_items {

Kind kind(int item)
{
    return is_enhancement(item) ? Kind::Flag : field(item).kind;
}

QString field_name(int item)
{
    if (is_enhancement(item)) {
        const int offset = item - first_enhancement;
        return QStringLiteral("enhancement[%1][%2]").arg(offset / 3).arg(offset % 3);
    }
    return QString::fromLatin1(field(item).name);
}

} // namespace pilot_items

QString& text_item(PilotRecord& record, int item)
{
    return record.*(field(item).text);
}
const QString& text_item(const PilotRecord& record, int item)
{
    return record.*(field(item).text);
}

qint16& number_item(PilotRecord& record, int item)
{
    if (is_enhancement(item))
        return enhancement_cell(record, item);
    return record.*(field(item).number);
}

qint16 number_item(const PilotRecord& record, int item)
{
    return number_item(const_cast<PilotRecord&>(record), item);
}

Status write_pilot_file(QIODevice& device, const PilotRecord& record)
{
    ItemFileWriter writer(device);
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            writer.write_text(text_item(record, item));
        else
            writer.write_number(number_item(record, item));
    }
    return writer.finish();
}

Status write_pilot_file(const QString& path, const PilotRecord& record)
{
    return write_file_atomically(
        path, [&record](QIODevice& device) { return write_pilot_file(device, record); });
}

Result<PilotRecord> read_pilot_file(QIODevice& device, const QString& source)
{
    PilotRecord record;
    ItemFileReader reader(device);
    for (int item = 1; item <= pilot_items::count; ++item) {
        Result<QString> read = reader.read_text();
        if (!read)
            return Status::failure(read_failure_message(reader, read.status(), source, item));
        QString* const text = &read.value();
        const auto kind = pilot_items::kind(item);
        if (kind == pilot_items::Kind::Text) {
            text_item(record, item) = std::move(*text);
            continue;
        }
        // Numbers are judged as item reading classifies them: "1" and " 1 " alike.
        const ItemValue value = ItemValue::classify(*text);
        const double number = value.number();
        if (kind == pilot_items::Kind::Flag) {
            if (!value.is_number() || (number != 0 && number != 1 && number != 2))
                return Status::failure(
                    QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where 0, 1 or 2 belongs.")
                        .arg(source)
                        .arg(item)
                        .arg(pilot_items::field_name(item), sample_for_message(*text)));
            number_item(record, item) = static_cast<qint16>(number);
        } else {
            if (!value.is_number())
                return Status::failure(
                    QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number from 0 to "
                                   "300 belongs.")
                        .arg(source)
                        .arg(item)
                        .arg(pilot_items::field_name(item), sample_for_message(*text)));
            // The control holds whole hundredths from 0 to 300: round and clamp into it.
            number_item(record, item) =
                static_cast<qint16>(std::clamp(std::round(number), 0.0, 300.0));
        }
    }
    return record;
}

Result<PilotRecord> read_pilot_file(const QString& path)
{
    QFile file(path);
    if (Status opened = open_for_reading(file); !opened)
        return opened;
    return read_pilot_file(file, path);
}

Result<QList<ItemValue>> read_pilot_values(QIODevice& device, const QString& source, int item_count)
{
    QList<ItemValue> values;
    values.reserve(item_count);
    ItemFileReader reader(device);
    for (int item = 1; item <= item_count; ++item) {
        Result<ItemValue> value = reader.read_value();
        if (!value)
            return Status::failure(read_failure_message(reader, value.status(), source, item));
        values.append(std::move(value).value());
    }
    return values;
}

Result<QList<ItemValue>> read_pilot_values(const QString& path, int item_count)
{
    QFile file(path);
    if (Status opened = open_for_reading(file); !opened)
        return opened;
    return read_pilot_values(file, path, item_count);
}

QString item_limit_problem(const QString& value)
{
    for (QChar c : value) {
        if (c == u',')
            return QStringLiteral("contains a comma");
        if (c == u'"')
            return QStringLiteral("contains a double quote");
        if (c == u'\r' || c == u'\n')
            return QStringLiteral("contains a line break");
    }
    // Item reading drops blanks and tabs at either end of an item, and nothing else.
    const auto is_dropped = [](QChar c) { return c == u' ' || c == u'\t'; };
    if (!value.isEmpty() && is_dropped(value.front()))
        return QStringLiteral("begins with a blank");
    if (!value.isEmpty() && is_dropped(value.back()))
        return QStringLiteral("ends with a blank");
    // Written, such a character would come back as "?": a different name, a different path.
    if (Status held = Windows1252::check_holds(value); !held)
        return held.error();
    return {};
}

std::optional<UnstorableItem> first_unstorable_item(const PilotRecord& record)
{
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) != pilot_items::Kind::Text)
            continue;
        if (QString problem = item_limit_problem(text_item(record, item)); !problem.isEmpty())
            return UnstorableItem{item, std::move(problem)};
    }
    return std::nullopt;
}

} // namespace vrk
