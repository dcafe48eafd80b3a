#pragma once

#include "item_file.h"
#include "result.h"

#include <QIODevice>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>
#include <vector>

namespace vrk {

// 0-based position of a robot in the game's robot list.
enum class RobotIndex : int {
    Varkul,
    Mirrex,
    Spindrel,
    Embrix,
    Voltara,
    Bladix,
    Grindok,
    Maceron,
    Stonyx,
    Tempryx,
    Zenora,
};
inline constexpr int robot_count = 11;
// The eleven names in RobotIndex order.
const QStringList& robot_names();

// One pilot: 92 items. Text fields keep the text as typed; flags are 0 or 1 (2 is accepted on
// reading); forget counts hundredths from 0 to 300.
struct PilotRecord {
    QString robot;
    QString quote;
    QString name;
    QString wins = QStringLiteral("0");
    QString losses = QStringLiteral("0");
    QString arm_speed = QStringLiteral("0");
    QString arm_power = QStringLiteral("0");
    QString leg_speed = QStringLiteral("0");
    QString leg_power = QStringLiteral("0");
    QString armor = QStringLiteral("0");
    QString stun_resistance = QStringLiteral("0");
    QString speed = QStringLiteral("1");
    QString power = QStringLiteral("1");
    QString endurance = QStringLiteral("1");
    QString offense = QStringLiteral("1");
    QString defense = QStringLiteral("1");
    QString attitude_normal = QStringLiteral("1");
    QString attitude_hyper = QStringLiteral("1");
    QString attitude_jump = QStringLiteral("1");
    QString attitude_def = QStringLiteral("1");
    QString attitude_sniper = QStringLiteral("1");
    QString ap_throw = QStringLiteral("0");
    QString ap_special = QStringLiteral("0");
    QString ap_jump = QStringLiteral("0");
    QString ap_low = QStringLiteral("0");
    QString ap_middle = QStringLiteral("0");
    QString ap_high = QStringLiteral("0");
    QString jump_pref = QStringLiteral("0");
    QString move_forward_pref = QStringLiteral("0");
    QString move_back_pref = QStringLiteral("0");
    QString money = QStringLiteral("1");
    QString learning = QStringLiteral("0");
    qint16 forget = 3;
    QString color_1 = QStringLiteral("1");
    QString color_2 = QStringLiteral("1");
    QString color_3 = QStringLiteral("1");
    QString winnings = QStringLiteral("1");
    QString required_enemy = QStringLiteral("0");
    QString required_max_rank = QStringLiteral("1");
    QString required_vitality = QStringLiteral("1");
    QString required_accuracy = QStringLiteral("1");
    QString required_average_damage = QStringLiteral("1");
    QString required_difficulty = QStringLiteral("1");
    QString required_fighter;
    qint16 secret = 0;
    qint16 required_enemy_on = 0;
    qint16 required_scrap = 0;
    qint16 required_destroy = 0;
    qint16 required_max_rank_on = 0;
    qint16 required_vitality_on = 0;
    qint16 required_accuracy_on = 0;
    qint16 required_average_damage_on = 0;
    qint16 required_fighter_on = 0;
    qint16 only_fight_once = 0;
    qint16 required_difficulty_on = 0;
    QString photo_filename;
    QString photo_number = QStringLiteral("0");
    QString sex;
    // enhancement[r][c]: robot of RobotIndex r, box c (0..2).
    std::array<std::array<qint16, 3>, robot_count> enhancement{};
    qint16 no_movement = 0;

    friend bool operator==(const PilotRecord&, const PilotRecord&) = default;
};

// Layout of the pilot file, item by item.
namespace pilot_items {
inline constexpr int count = 92;
// Add pilot proves a file readable up to and including photo_number.
inline constexpr int checked_by_add_pilot = 57;
inline constexpr int first_secret = 38;
inline constexpr int last_secret = 55;
inline constexpr int first_photo = 56;
inline constexpr int last_photo = 58;
inline constexpr int first_enhancement = 59;
inline constexpr int last_enhancement = 91;
inline constexpr int no_movement = 92;

enum class Kind { Text, Flag, Hundredths };

// The parts of a pilot's block in the tournament script, in the order they are written; within a
// part the lines follow item order. A flag's line is written only while the flag is set.
enum class BlockPart {
    None,  // the item has no line of its own
    Enemy, // "enemy=" and the pilot's number, not an item
    Name,
    NoMovement,
    Identity,     // robot and quote
    Conditions,   // the secret switches, each with the value it switches on
    Enhancements, // "enhancement <robot from 1>=<box from 0>"
    Record,       // wins to stun resistance
    Photo,        // "photo=" and the pilot's photo number, not an item
    Tendencies,   // speed to move back pref, learning and forget
    Money,
    Rewards, // the colours and winnings
};
inline constexpr int block_part_count = int(BlockPart::Rewards) + 1;

// How a value stands in the tournament script: as read, or a robot's name as its RobotIndex.
enum class ScriptValue { AsRead, RobotNumber };

// An item's line in the tournament script: the key, then the value unless the line is a flag's
// key alone.
struct ScriptLine {
    BlockPart part = BlockPart::None;
    const char* key = nullptr;
    // A switch's line carries the value of this item; 0 for the flag's key alone.
    int value_item = 0;
    ScriptValue value = ScriptValue::AsRead;
};

// One item of the pilot file: the field that holds it, how it is stored and where it goes in
// the scripts.
struct Item {
    // The field's identifier, e.g. "arm_speed"; enhancement cells read "enhancement[1][2]".
    QString name;
    Kind kind = Kind::Text;
    QString PilotRecord::*text = nullptr;  // Kind::Text
    qint16 PilotRecord::*number = nullptr; // the other kinds, unless an enhancement cell
    ScriptLine tournament_line;
    // Its line in the photo script's entry: the key, then the value; nullptr for none.
    const char* photo_key = nullptr;
};

// Item `number` (1..92).
const Item& item(int number);
// The item a field of the record holds, or 0 for none; other tables name items by their field.
int item_of(QString PilotRecord::*field);
int item_of(qint16 PilotRecord::*field);
Kind kind(int item);
QString field_name(int item);
// The item number of enhancement cell (robot, box).
constexpr int enhancement_item(int robot, int box)
{
    return first_enhancement + 3 * robot + box;
}
} // namespace pilot_items

// Field access by item number (1..92). Text items only for text_item, the rest for number_item.
QString& text_item(PilotRecord& record, int item);
const QString& text_item(const PilotRecord& record, int item);
qint16& number_item(PilotRecord& record, int item);
qint16 number_item(const PilotRecord& record, int item);

Status write_pilot_file(QIODevice& device, const PilotRecord& record);
Status write_pilot_file(const QString& path, const PilotRecord& record);

// `source` names the file in messages. Items after the 92nd are ignored.
Result<PilotRecord> read_pilot_file(QIODevice& device, const QString& source);
Result<PilotRecord> read_pilot_file(const QString& path);

// Reads the first `item_count` items with item reading as values, as Add pilot and the export do.
Result<QList<ItemValue>> read_pilot_values(QIODevice& device, const QString& source,
                                           int item_count = pilot_items::count);
Result<QList<ItemValue>> read_pilot_values(const QString& path,
                                           int item_count = pilot_items::count);

// The first items of pilot files, read in place, as the export reads every listed pilot: each
// file is opened once and read into one buffer that is kept for the next file, and no item is
// copied out of it. The same values and messages as read_pilot_values().
class PilotItems {
public:
    struct Item {
        ItemValue::Kind kind = ItemValue::Kind::Empty;
        double number = 0;    // for Kind::Number
        QByteArrayView bytes; // the item's characters, as the file holds them (Windows-1252)
        bool plain = false;   // a number whose bytes are its plain decimal form
    };

    PilotItems() = default;
    ~PilotItems();
    // The items point into the buffer: a copy would point into another's.
    PilotItems(const PilotItems&) = delete;
    PilotItems& operator=(const PilotItems&) = delete;

    Status read(const QString& path, int item_count = pilot_items::count);
    // Item `number` (1..the count read), valid until the next read().
    const Item& item(int number) const { return m_items[size_t(number - 1)]; }
    int count() const { return m_count; }
    // The size of the file last read, as it was opened (0 when it could not be opened).
    qint64 file_size() const { return m_file_size; }
    // The item as read_value() gives it.
    ItemValue value(int number) const;

private:
    // `path` opened within the folder of the file read before, when it lies in the same one.
    OpenFile open_in_last_folder(const QString& path);
    // `path` as the system takes it, in m_native_path.
    QByteArrayView native_path(const QString& path);

    QByteArray m_buffer;
    // The folder of the last file read by an absolute name, and a descriptor of it once a second
    // file of it is read (-1: none; unusable: it could not be opened).
    QByteArray m_folder;
    QByteArray m_native_path; // kept from one file to the next
    int m_folder_descriptor = -1;
    bool m_folder_unusable = false;
    std::array<Item, pilot_items::count> m_items{};
    std::array<ItemFileReader::ItemInPlace, pilot_items::count> m_places{};
    int m_count = 0;
    qint64 m_file_size = 0;
};

// Fails for a text value the file cannot give back unchanged (comma, double quote, line break,
// blanks at either end, a character outside the code page), saying what is wrong with it
// ("contains a comma").
Status check_item_storable(const QString& value);
// The first text item of the record that breaks the limits, with what is wrong with it.
struct UnstorableItem {
    int item = 0;
    QString problem;
};
std::optional<UnstorableItem> first_unstorable_item(const PilotRecord& record);

namespace pilot_items {
// The items that must hold numbers: flags and forget.
const std::vector<int>& number_items();
} // namespace pilot_items

// Refuses a pilot file's values that are unfit for the export (a check item or forget that is
// not a number), naming `path`, the item and the field.
Status check_pilot_for_export(const QList<ItemValue>& items, const QString& path);
Status check_pilot_for_export(const PilotItems& items, const QString& path);

// Add pilot's proof that `path` is a pilot file: reading the items up to the photo number
// proves it a pilot file that far, and the number items among them must hold numbers, as the
// export will need. That tells a pilot file from any other file with enough lines in it.
Status check_pilot_file(const QString& path);

} // namespace vrk
