/*
 * Turns pilot files into records or item values and back, and checks them, using one table that
 * ties item numbers, counted from 1, to record fields. Constant rows describe the items outside
 * the enhancement grid; items() joins them with the grid on first use, and the lookups by number
 * rest on the result. Reading takes two routes: an ItemFileReader over a device yields a
 * PilotRecord or a list of values, while PilotItems keeps a file's bytes in a buffer and
 * classifies them in place. PilotItems also remembers the last folder between reads, so its calls
 * share state, and its views hold only until the next read.
 */
#include "pilot_record.h"

#include "text_codec.h"

#include <QBuffer>
#include <QFile>
#include <QScopeGuard>

#include <algorithm>
#include <cmath>
#include <optional>

#include <fcntl.h>
#include <unistd.h>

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

using pilot_items::BlockPart;
using pilot_items::Kind;
using pilot_items::ScriptLine;
using pilot_items::ScriptValue;
using Part = BlockPart;

// An item in a form that can be a compile-time constant: plain character pointers where
// pilot_items::Item has a QString. A switch names its value by field here, because the item number
// is only known once the whole table stands; items() then looks it up.
struct Row {
    const char* name;
    Kind kind;
    // The helpers below set exactly one of `text` and `number` and leave the other null. Code
    // further down relies on that null to tell the kinds of storage apart.
    QString PilotRecord::*text;
    qint16 PilotRecord::*number;
    Part part = Part::None;
    // Null for a row without a line of its own, such as required_enemy, whose value is carried by
    // the switch required_enemy_on.
    const char* key = nullptr;
    // A switch's line carries this field's value.
    QString PilotRecord::*value = nullptr;
    ScriptValue value_form = ScriptValue::AsRead;
    const char* photo_key = nullptr;
};

// The field's identifier and the field itself, from one name.
#define VRK_FIELD(member) #member, &PilotRecord::member

constexpr Row text(const char* name, QString PilotRecord::*member, Part part = Part::None,
                   const char* key = nullptr, const char* photo_key = nullptr)
{
    // The values are matched by position, so this list has to follow the order of Row's members.
    // The second null is `value`, which belongs to switches alone.
    return {name, Kind::Text, member, nullptr, part, key, nullptr, ScriptValue::AsRead, photo_key};
}
constexpr Row hundredths(const char* name, qint16 PilotRecord::*member, Part part, const char* key)
{
    // The members not listed take their defaults: no value field, AsRead, no photo key.
    return {name, Kind::Hundredths, nullptr, member, part, key};
}
// `value` names the text field whose content goes on the switch's line; a plain switch such as
// required_scrap leaves it null.
constexpr Row flag(const char* name, qint16 PilotRecord::*member, Part part, const char* key,
                   QString PilotRecord::*value = nullptr,
                   ScriptValue value_form = ScriptValue::AsRead)
{
    return {name, Kind::Flag, nullptr, member, part, key, value, value_form};
}

// The items before the enhancement grid, in file order; the grid and the trailing rows follow.
// The values of the secret options (required_enemy to required_fighter) are written by their
// switches (secret to required_difficulty_on).
constexpr Row leading_rows[] = {
    text(VRK_FIELD(robot), Part::Identity, "robot="),
    text(VRK_FIELD(quote), Part::Identity, "quote="),
    text(VRK_FIELD(name), Part::Name, "name="),
    text(VRK_FIELD(wins), Part::Record, "wins="),
    text(VRK_FIELD(losses), Part::Record, "losses="),
    text(VRK_FIELD(arm_speed), Part::Record, "arm speed="),
    text(VRK_FIELD(arm_power), Part::Record, "arm power="),
    text(VRK_FIELD(leg_speed), Part::Record, "leg speed="),
    text(VRK_FIELD(leg_power), Part::Record, "leg power="),
    text(VRK_FIELD(armor), Part::Record, "armor="),
    text(VRK_FIELD(stun_resistance), Part::Record, "stun resistance="),
    text(VRK_FIELD(speed), Part::Tendencies, "speed="),
    text(VRK_FIELD(power), Part::Tendencies, "power="),
    text(VRK_FIELD(endurance), Part::Tendencies, "endurance="),
    text(VRK_FIELD(offense), Part::Tendencies, "offense="),
    text(VRK_FIELD(defense), Part::Tendencies, "defense="),
    text(VRK_FIELD(attitude_normal), Part::Tendencies, "attitude normal="),
    text(VRK_FIELD(attitude_hyper), Part::Tendencies, "attitude hyper="),
    text(VRK_FIELD(attitude_jump), Part::Tendencies, "attitude jump="),
    text(VRK_FIELD(attitude_def), Part::Tendencies, "attitude def="),
    text(VRK_FIELD(attitude_sniper), Part::Tendencies, "attitude sniper="),
    text(VRK_FIELD(ap_throw), Part::Tendencies, "ap throw="),
    text(VRK_FIELD(ap_special), Part::Tendencies, "ap special="),
    text(VRK_FIELD(ap_jump), Part::Tendencies, "ap jump="),
    text(VRK_FIELD(ap_low), Part::Tendencies, "ap low="),
    text(VRK_FIELD(ap_middle), Part::Tendencies, "ap middle="),
    text(VRK_FIELD(ap_high), Part::Tendencies, "ap high="),
    text(VRK_FIELD(jump_pref), Part::Tendencies, "jump pref="),
    text(VRK_FIELD(move_forward_pref), Part::Tendencies, "move forward pref="),
    text(VRK_FIELD(move_back_pref), Part::Tendencies, "move back pref="),
    // The money line follows forget in the compiler's order, not in item order.
    text(VRK_FIELD(money), Part::Money, "money="),
    text(VRK_FIELD(learning), Part::Tendencies, "learning="),
    hundredths(VRK_FIELD(forget), Part::Tendencies, "forget="),
    text(VRK_FIELD(color_1), Part::Rewards, "color 1="),
    text(VRK_FIELD(color_2), Part::Rewards, "color 2="),
    text(VRK_FIELD(color_3), Part::Rewards, "color 3="),
    text(VRK_FIELD(winnings), Part::Rewards, "winnings="),
    text(VRK_FIELD(required_enemy)),
    text(VRK_FIELD(required_max_rank)),
    text(VRK_FIELD(required_vitality)),
    text(VRK_FIELD(required_accuracy)),
    text(VRK_FIELD(required_average_damage)),
    text(VRK_FIELD(required_difficulty)),
    text(VRK_FIELD(required_fighter)),
    flag(VRK_FIELD(secret), Part::Conditions, "secret"),
    flag(VRK_FIELD(required_enemy_on), Part::Conditions,
         "required enemy=", &PilotRecord::required_enemy),
    flag(VRK_FIELD(required_scrap), Part::Conditions, "required scrap"),
    flag(VRK_FIELD(required_destroy), Part::Conditions, "required destroy"),
    flag(VRK_FIELD(required_max_rank_on), Part::Conditions,
         "required max rank=", &PilotRecord::required_max_rank),
    flag(VRK_FIELD(required_vitality_on), Part::Conditions,
         "required vitality=", &PilotRecord::required_vitality),
    flag(VRK_FIELD(required_accuracy_on), Part::Conditions,
         "required accuracy=", &PilotRecord::required_accuracy),
    flag(VRK_FIELD(required_average_damage_on), Part::Conditions,
         "required average damage=", &PilotRecord::required_average_damage),
    flag(VRK_FIELD(required_fighter_on), Part::Conditions,
         "required fighter=", &PilotRecord::required_fighter, ScriptValue::RobotNumber),
    flag(VRK_FIELD(only_fight_once), Part::Conditions, "only fight once"),
    flag(VRK_FIELD(required_difficulty_on), Part::Conditions,
         "required difficulty=", &PilotRecord::required_difficulty),
    // The photo script's entry names the picture and the sex; the export numbers the photos.
    text(VRK_FIELD(photo_filename), Part::None, nullptr, "filename="),
    text(VRK_FIELD(photo_number)),
    text(VRK_FIELD(sex), Part::None, nullptr, "sex="),
};
// Item numbers come from the position in the table, so a row too many or too few would shift all
// items behind it. The 58 rows above are items 1 to 58, and the grid starts at 59. Only the count
// is checked here: the order of the rows has to be kept by hand.
static_assert(std::size(leading_rows) == pilot_items::first_enhancement - 1);

// The items after the enhancement grid, in file order.
constexpr Row trailing_rows[] = {
    flag(VRK_FIELD(no_movement), Part::NoMovement, "no movement"),
};
// The grid's 33 cells are items 59 to 91, which leaves item 92 for the single row above.
static_assert(pilot_items::last_enhancement + std::size(trailing_rows) == pilot_items::count);

#undef VRK_FIELD

pilot_items::Item item_of(const Row& row)
{
    // The 0 holds the place of the item number of a switch's value, which items() fills in after
    // all items are in the table.
    return {QString::fromLatin1(row.name),
            row.kind,
            row.text,
            row.number,
            ScriptLine{row.part, row.key, 0, row.value_form},
            row.photo_key};
}

// All 92 items, built once.
const std::array<pilot_items::Item, pilot_items::count>& items()
{
    // A function's static is initialised once, on the first call, even when threads race for it;
    // afterwards the table is only read, so references into it stay valid.
    static const auto table = [] {
        std::array<pilot_items::Item, pilot_items::count> built;
        for (int number = 1; number < pilot_items::first_enhancement; ++number)
            built[number - 1] = item_of(leading_rows[number - 1]);
        // Three boxes for each robot. The numbering has to agree with enhancement_cell(), which
        // turns an item number back into robot and box.
        for (int robot = 0; robot < robot_count; ++robot) {
            for (int box = 0; box < 3; ++box) {
                // The cell's `number` is left alone on purpose: number_item() takes a null there
                // as the sign to look in the grid.
                pilot_items::Item& cell = built[pilot_items::enhancement_item(robot, box) - 1];
                cell.name = QStringLiteral("enhancement[%1][%2]").arg(robot).arg(box);
                cell.kind = Kind::Flag;
                cell.tournament_line.part = Part::Enhancements;
            }
        }
        // The item after the grid has the number last_enhancement + 1, hence the index
        // last_enhancement.
        for (int i = 0; i < int(std::size(trailing_rows)); ++i)
            built[pilot_items::last_enhancement + i] = item_of(trailing_rows[i]);
        // A switch's value, by its item number.
        for (int number = 1; number < pilot_items::first_enhancement; ++number) {
            const Row& row = leading_rows[number - 1];
            if (!row.value)
                continue;
            // Compares member pointers, not names. The switch required_enemy_on, item 46, finds
            // the field required_enemy at item 38 and keeps 38 as its value item. This runs last,
            // since the item sought may stand anywhere in the table.
            for (int value = 1; value <= pilot_items::count; ++value) {
                if (built[value - 1].text && built[value - 1].text == row.value)
                    built[number - 1].tournament_line.value_item = value;
            }
        }
        return built;
    }();
    return table;
}

qint16& enhancement_cell(PilotRecord& record, int item)
{
    // Item 66 has the offset 7, which is robot 2 (7 / 3), box 1 (7 % 3). The item must lie in the
    // grid, or the indexes leave the array.
    const int offset = item - pilot_items::first_enhancement;
    return record.enhancement[offset / 3][offset % 3];
}

// However many items a reader wanted, a pilot file has 92: say so, not how many were asked for.
QString file_ends_message(const QString& source, int items_read)
{
    if (items_read == 0)
        return QStringLiteral("\"%1\" is empty: a pilot file has %2 items.")
            .arg(printable_for_message(source))
            .arg(pilot_items::count);
    return QStringLiteral("\"%1\" ends after item %2 of %3.")
        .arg(printable_for_message(source))
        .arg(items_read)
        .arg(pilot_items::count);
}

// `item` is the one whose reading failed, so a file that ends there held item - 1 items: a failure
// at item 1 is told as an empty file, one at item 6 as a file that ends after item 5. Other
// failures name the item and its field.
QString read_failure_message(const ItemFileReader& reader, const Status& failure,
                             const QString& source, int item)
{
    if (reader.ended())
        return file_ends_message(source, item - 1);
    return QStringLiteral("\"%1\": item %2 (%3): %4.")
        .arg(printable_for_message(source))
        .arg(item)
        .arg(pilot_items::field_name(item), failure.error());
}

} // namespace

namespace pilot_items {

const Item& item(int number)
{
    // Checked in debug builds only; elsewhere the caller has to keep the number from 1 to 92,
    // since the table is indexed without a further test.
    Q_ASSERT(number >= 1 && number <= count);
    return items()[number - 1];
}

namespace {

// The item whose `member` is `field`, or 0.
template <class Field>
int item_holding(Field PilotRecord::*field, Field PilotRecord::*Item::*member)
{
    // Items without such a member hold a null pointer, which a null field would match: a null text
    // field would come back as item 33 (forget), the first item that is no text.
    if (!field)
        return 0;
    for (int number = 1; number <= count; ++number) {
        if (item(number).*member == field)
            return number;
    }
    // No item has the number 0, so callers can tell it from a hit.
    return 0;
}

} // namespace

int item_of(QString PilotRecord::*field)
{
    return item_holding(field, &Item::text);
}

// Finds switches and forget, but no grid cell: those are elements of an array, which no pointer to
// a qint16 member can name.
int item_of(qint16 PilotRecord::*field)
{
    return item_holding(field, &Item::number);
}

Kind kind(int number)
{
    return item(number).kind;
}

QString field_name(int number)
{
    return item(number).name;
}

} // namespace pilot_items

QString& text_item(PilotRecord& record, int item)
{
    // The item must be of Kind::Text. For any other kind the member pointer is null and must not
    // be followed, so callers ask kind() first.
    return record.*(pilot_items::item(item).text);
}
const QString& text_item(const PilotRecord& record, int item)
{
    return record.*(pilot_items::item(item).text);
}

// Flags and forget have a member of their own; a null member pointer means a grid cell. Text items
// have a null one too, so they must not be passed: item 1 would give the grid offset -58.
qint16& number_item(PilotRecord& record, int item)
{
    if (qint16 PilotRecord::*number = pilot_items::item(item).number)
        return record.*number;
    return enhancement_cell(record, item);
}

qint16 number_item(const PilotRecord& record, int item)
{
    // The cast only serves to share the lookup above: it yields a reference, which is read and
    // copied here, and nothing is written to the record.
    return number_item(const_cast<PilotRecord&>(record), item);
}

// Writes the items in number order, which is their order in the file. The kind decides which
// accessor is allowed for an item, so it is asked before either is used.
Status write_pilot_file(QIODevice& device, const PilotRecord& record)
{
    ItemFileWriter writer(device);
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) == pilot_items::Kind::Text)
            writer.write_text(text_item(record, item));
        else
            writer.write_number(number_item(record, item));
    }
    // The write calls return nothing, so a device that refused bytes shows up only in this status.
    return writer.finish();
}

Status write_pilot_file(const QString& path, const PilotRecord& record)
{
    // The call inside picks the overload for a device, so a file and any other device get the same
    // items from the same loop.
    return write_file_atomically(
        path, [&record](QIODevice& device) { return write_pilot_file(device, record); });
}

// The strict way to read: the record is handed out only when all 92 items were read and each
// switch and hundredths item holds a number that fits. The first failure ends the reading, and
// what was filled in so far is dropped. Nothing after item 92 is looked at.
Result<PilotRecord> read_pilot_file(QIODevice& device, const QString& source)
{
    PilotRecord record;
    ItemFileReader reader(device);
    for (int item = 1; item <= pilot_items::count; ++item) {
        // Number items are read as text too, so that a refusal can quote what the file holds.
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
            // An empty item or a text also gives the number 0, so the kind has to be tested as
            // well. An empty switch is therefore refused here, though check_pilot_for_export()
            // accepts it.
            if (!value.is_number() || (number != 0 && number != 1 && number != 2))
                return Status::failure(
                    QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where 0, 1 or 2 belongs.")
                        .arg(printable_for_message(source))
                        .arg(item)
                        .arg(pilot_items::field_name(item), sample_for_message(*text)));
            number_item(record, item) = static_cast<qint16>(number);
        } else {
            // Only something that is no number is refused; a number outside the range is brought
            // into it. 350 becomes 300, -5 becomes 0, and 12.5 becomes 13, as std::round takes
            // halves away from zero. Clamping comes before the cast, so the value fits a qint16.
            if (!value.is_number())
                return Status::failure(
                    QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number from 0 to "
                                   "300 belongs.")
                        .arg(printable_for_message(source))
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
    // The path goes along as the source, since the messages need a name and the device does not
    // supply one.
    return read_pilot_file(file, path);
}

// The lenient way to read: items are classified but not judged, so a text in a switch's place
// comes back as a text. Reading stops after `item_count` items, whatever follows; if one of them
// cannot be read, no list is returned.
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
    PilotItems items;
    if (Status read = items.read(path, item_count); !read)
        return read;
    QList<ItemValue> values;
    values.reserve(item_count);
    // The views in `items` end with this function, so each item is turned into a value that stands
    // on its own.
    for (int item = 1; item <= item_count; ++item)
        values.append(items.value(item));
    return values;
}

PilotItems::~PilotItems()
{
    // The folder's descriptor is the one kept between reads; a pilot's own descriptor is closed by
    // read() itself. -1 means that no folder is open.
    if (m_folder_descriptor >= 0)
        ::close(m_folder_descriptor);
}

// The result is a view of m_native_path, so it holds only until the next call.
QByteArrayView PilotItems::native_path(const QString& path)
{
    // Nearly every path is ASCII, which is its own encoding: narrowed here, without the
    // general encoder and a new array for each pilot.
    const QChar* const units = path.constData();
    const qsizetype size = path.size();
    // Collects the bits of all characters, so that one comparison after the loop answers for the
    // whole path: "a" (0x61) and "é" (0xE9) together give 0xE9, which is not below 0x80.
    char16_t every_bit = 0;
    for (qsizetype i = 0; i < size; ++i)
        every_bit |= units[i].unicode();
    if (every_bit < 0x80) {
        m_native_path.resize(size);
        // Fetched after the resize, which may move the array.
        char* const bytes = m_native_path.data();
        for (qsizetype i = 0; i < size; ++i)
            bytes[i] = static_cast<char>(units[i].unicode());
    } else {
        m_native_path = QFile::encodeName(path);
    }
    return m_native_path;
}

// Returns a descriptor of -1 whenever this short way does not apply, and read() then opens the
// whole path. For three pilots of one folder in a row, the first only has the folder remembered,
// the second opens the folder and is looked up in it, and the third uses the folder that is
// already open.
OpenFile PilotItems::open_in_last_folder(const QString& path)
{
    // The pilots of a list mostly lie in one folder: within a descriptor of it, the system looks
    // up each one's name alone rather than every folder of its path. Only an absolute name: a
    // relative one counts from the current folder, which may change between two reads.
    // Ends with the array's terminating zero, as the system wants a name.
    const QByteArrayView name = native_path(path);
    // For "/a/b" the slash is at 2, the folder is "/a" and the name "b". A file right in the root
    // has its slash at 0, which would leave an empty folder name, so it takes the ordinary way.
    const qsizetype slash = name.lastIndexOf('/');
    if (!name.startsWith('/') || slash <= 0)
        return {};
    const QByteArrayView folder(name.constData(), slash);
    if (folder != m_folder) {
        // The first pilot of a folder is opened by its whole path, so that a reader of one
        // file does not open its folder too; the folder is opened for the next one.
        if (m_folder_descriptor >= 0)
            ::close(m_folder_descriptor);
        // Cleared along with the close, so that neither the destructor nor a later change of
        // folder closes the same number again, which might belong to another file by then.
        m_folder_descriptor = -1;
        m_folder_unusable = false;
        // A copy is needed: `folder` looks into m_native_path, which the next call overwrites, and
        // it has no terminating zero of its own for the open() below.
        m_folder = folder.toByteArray();
        return {};
    }
    // A folder that could not be opened is not tried again for each further pilot in it; the mark
    // is lifted when the folder changes.
    if (m_folder_descriptor < 0 && !m_folder_unusable) {
        // O_PATH gives a descriptor that serves only as a starting point for lookups and needs no
        // permission to read the folder. O_CLOEXEC keeps it out of programs started from this one.
        m_folder_descriptor = ::open(m_folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
        m_folder_unusable = m_folder_descriptor < 0;
    }
    if (m_folder_descriptor < 0)
        return {};
    return open_regular_file_at(m_folder_descriptor, name.constData() + slash + 1, m_buffer);
}

Status PilotItems::read(const QString& path, int item_count)
{
    Q_ASSERT(item_count >= 0 && item_count <= pilot_items::count);
    // Cleared first and set again only at the very end, so a failed read leaves a count of 0
    // rather than the items of the pilot before.
    m_count = 0;
    m_file_size = 0;
    // The buffer of a huge pilot is not kept for the ordinary ones after it.
    constexpr qsizetype kept_buffer = qsizetype(256) * 1024;
    if (m_buffer.capacity() > kept_buffer)
        m_buffer = QByteArray();
    // Whatever fails that way is told as the whole path's open tells it.
    OpenFile file = open_in_last_folder(path);
    // Opening by the whole path either succeeds after all or supplies the message that the short
    // way does not give.
    if (file.descriptor < 0) {
        const Result<OpenFile> opened = open_regular_file(path);
        if (!opened)
            return opened.status();
        file = opened.value();
    }
    const int descriptor = file.descriptor;
    // The descriptor belongs to this function whichever way it was opened; the guard closes it on
    // each return below, failures included.
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    m_file_size = file.size;

    // Which constructor fits is known only at run time, and a reader can be neither copied nor
    // assigned, so it is built in place inside the optional.
    std::optional<ItemFileReader> reader;
    if (file.read_whole)
        reader.emplace(m_buffer);
    else
        reader.emplace(descriptor, file.size, m_buffer);
    // The count of items read also tells where reading stopped: with 5 read, item 6 is the one
    // that failed.
    if (const qsizetype read =
            reader->read_in_place(std::span(m_places.data(), size_t(item_count)));
        read < item_count)
        return Status::failure(
            read_failure_message(*reader, reader->failure(), path, static_cast<int>(read) + 1));
    // Only now does the buffer stay where it is.
    const char* const bytes = m_buffer.constData();
    for (int item = 0; item < item_count; ++item) {
        // Places are offsets because the buffer may move while it grows; they become views here,
        // after the last read.
        const ItemFileReader::ItemInPlace& place = m_places[size_t(item)];
        Item& read = m_items[size_t(item)];
        read.bytes = QByteArrayView(bytes + place.offset, place.length);
        // Quotes decide the kind: "12" in quotes stays a text and is not classified, and a quoted
        // item without characters is empty.
        if (place.quoted) {
            read.kind = read.bytes.isEmpty() ? ItemValue::Kind::Empty : ItemValue::Kind::Text;
            // m_items is used again for each pilot, so the fields without meaning for a text are
            // reset too.
            read.number = 0;
            read.plain = false;
        } else {
            const ItemClass value = classify_item(read.bytes);
            read.kind = value.kind;
            read.number = value.number;
            read.plain = value.plain;
        }
    }
    m_count = item_count;
    return Status::success();
}

// Makes a value that no longer depends on the buffer. Texts are decoded from Windows-1252 here, so
// items nobody asks for cost no decoding.
ItemValue PilotItems::value(int number) const
{
    const Item& read = item(number);
    switch (read.kind) {
    case ItemValue::Kind::Empty:
        return {};
    case ItemValue::Kind::Number:
        return ItemValue::from_number(read.number);
    case ItemValue::Kind::Text:
        return ItemValue::from_text(Windows1252().decode(read.bytes));
    }
    return {};
}

// Tells whether a text would come back unchanged after being written and read. The messages here
// are ends of sentences, such as "contains a comma", for the caller to put a subject before.
Status check_item_storable(const QString& value)
{
    for (QChar c : value) {
        if (c == u',')
            return Status::failure(QStringLiteral("contains a comma"));
        if (c == u'"')
            return Status::failure(QStringLiteral("contains a double quote"));
        if (c == u'\r' || c == u'\n')
            return Status::failure(QStringLiteral("contains a line break"));
    }
    // Item reading drops blanks and tabs at either end of an item, and nothing else.
    const auto is_dropped = [](QChar c) { return c == u' ' || c == u'\t'; };
    // front() and back() need at least one character; an empty text passes both tests. A lone
    // blank is reported as one at the beginning.
    if (!value.isEmpty() && is_dropped(value.front()))
        return Status::failure(QStringLiteral("begins with a blank"));
    if (!value.isEmpty() && is_dropped(value.back()))
        return Status::failure(QStringLiteral("ends with a blank"));
    // Written, such a character would come back as "?": a different name, a different path.
    return Windows1252::check_holds(value);
}

// Looks at the text items alone and stops at the first that fails, in item order; no value means
// that all of them can be stored.
std::optional<UnstorableItem> first_unstorable_item(const PilotRecord& record)
{
    for (int item = 1; item <= pilot_items::count; ++item) {
        if (pilot_items::kind(item) != pilot_items::Kind::Text)
            continue;
        if (Status storable = check_item_storable(text_item(record, item)); !storable)
            return UnstorableItem{item, storable.error()};
    }
    return std::nullopt;
}

const std::vector<int>& pilot_items::number_items()
{
    // Built on first use, in rising order: 33 (forget), then 45 to 55 (the switches), then 59 to
    // 92 (the grid and no_movement). The rising order is what makes first_unfit_item() return the
    // lowest number.
    static const std::vector<int> numbers = [] {
        std::vector<int> built;
        for (int number = 1; number <= count; ++number) {
            if (kind(number) != Kind::Text)
                built.push_back(number);
        }
        return built;
    }();
    return numbers;
}

namespace {

// Flags and forget must be numbers. An empty item counts as clear (and as a forget of 0); only
// a text is refused. `is_text(number)` tells whether item `number` is a text.
template <class IsText> int first_unfit_item(int count, const IsText& is_text)
{
    for (int number : pilot_items::number_items()) {
        // The comparison has to come first: is_text() looks the item up among those that were
        // read, and a caller may have read fewer than 92. Items beyond the count are not judged.
        if (number <= count && is_text(number))
            return number;
    }
    return 0;
}

Status unfit_item(const QString& path, int number, const QString& text)
{
    return Status::failure(
        QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number belongs.")
            .arg(printable_for_message(path))
            .arg(number)
            .arg(pilot_items::field_name(number), sample_for_message(text)));
}

} // namespace

Status check_pilot_for_export(const QList<ItemValue>& items, const QString& path)
{
    // A longer list is judged by its first 92 items, a shorter one by what it has.
    const int count = static_cast<int>(std::min<qsizetype>(items.size(), pilot_items::count));
    const int unfit =
        first_unfit_item(count, [&items](int number) { return items.at(number - 1).is_text(); });
    return unfit == 0 ? Status::success() : unfit_item(path, unfit, items.at(unfit - 1).text());
}

Status check_pilot_for_export(const PilotItems& items, const QString& path)
{
    // Goes by the kinds found while reading; only an item that is refused gets decoded, for the
    // message.
    const int unfit = first_unfit_item(items.count(), [&items](int number) {
        return items.item(number).kind == ItemValue::Kind::Text;
    });
    return unfit == 0 ? Status::success() : unfit_item(path, unfit, items.value(unfit).text());
}

Status check_pilot_file(const QString& path)
{
    // Reads no further than the items this check covers, so a file that ends right after them
    // still passes. A failed read is returned as it is, without the check.
    const auto values = read_pilot_values(path, pilot_items::checked_by_add_pilot);
    return values ? check_pilot_for_export(values.value(), path) : values.status();
}

} // namespace vrk
