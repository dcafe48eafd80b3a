#include "export_scripts.h"

#include "files/file_replacement.h"
#include "files/pilot_record.h"
#include "files/text_codec.h"
#include "files/tournament_project_file.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QMutex>
#include <QThread>
#include <QWaitCondition>
#include <QtEndian>

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

#include <linux/close_range.h>
#include <pthread.h>
#include <unistd.h>

namespace vrk {
namespace {

using pilot_items::BlockPart;

// Plain ASCII is upper-cased by this table: a to z become A to Z, nothing else changes.
constexpr std::array<char, 128> ascii_upper = [] {
    std::array<char, 128> table{};
    for (int c = 0; c < 128; ++c)
        table[size_t(c)] = static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    return table;
}();

QByteArray upper_ascii(QByteArrayView key)
{
    QByteArray upper(key.size(), Qt::Uninitialized);
    std::transform(key.begin(), key.end(), upper.begin(),
                   [](char c) { return ascii_upper[static_cast<unsigned char>(c) & 0x7f]; });
    return upper;
}

// The key of a line as written, in capitals, kept in room enough to be copied as one piece of
// a fixed size (a call to copy a dozen bytes costs more than the copy).
class LineKey {
public:
    static constexpr qsizetype room = 32;
    LineKey() = default;
    LineKey(QByteArrayView key) : m_bytes(std::max(key.size(), room), '\0'), m_size(key.size())
    {
        std::copy(key.begin(), key.end(), m_bytes.begin());
    }
    // Writes the key at `at`, where there are room() bytes to spare; returns its end.
    char* write(char* at) const
    {
        if (m_size <= room)
            std::memcpy(at, m_bytes.constData(), room);
        else
            std::memcpy(at, m_bytes.constData(), size_t(m_size));
        return at + m_size;
    }
    // What write() may write.
    qsizetype room_needed() const { return m_bytes.size(); }

private:
    QByteArray m_bytes;
    qsizetype m_size = 0;
};

// One line of a pilot's block, as the item table describes it, with its key upper-cased once.
struct BlockLine {
    enum class Source { Enemy, Photo, Item };
    Source source = Source::Item;
    int number = 0; // the item that writes the line
    pilot_items::Kind kind = pilot_items::Kind::Text;
    LineKey key; // a set enhancement's line is its key alone: "ENHANCEMENT 4=2"
    int value_item = 0;
    bool robot_number = false;
};

// The block's possible lines in the order they are written: by part, within a part in item
// order.
const std::vector<BlockLine>& block_lines()
{
    static const std::vector<BlockLine> lines = [] {
        std::vector<BlockLine> built;
        for (int part = int(BlockPart::None) + 1; part < pilot_items::block_part_count; ++part) {
            if (BlockPart(part) == BlockPart::Enemy)
                built.push_back({BlockLine::Source::Enemy, 0, {}, LineKey("ENEMY="), 0, false});
            else if (BlockPart(part) == BlockPart::Photo)
                built.push_back({BlockLine::Source::Photo, 0, {}, LineKey("PHOTO="), 0, false});
            for (int number = 1; number <= pilot_items::count; ++number) {
                const pilot_items::Item& item = pilot_items::item(number);
                const pilot_items::ScriptLine& line = item.tournament_line;
                if (int(line.part) != part)
                    continue;
                BlockLine written;
                written.number = number;
                written.kind = item.kind;
                if (line.part == BlockPart::Enhancements) {
                    // Robot counted from 1, box from 0.
                    const int offset = number - pilot_items::first_enhancement;
                    written.key = LineKey("ENHANCEMENT " + QByteArray::number(offset / 3 + 1) +
                                          '=' + QByteArray::number(offset % 3));
                } else {
                    written.key = LineKey(upper_ascii(line.key));
                    written.value_item = line.value_item;
                    written.robot_number = line.value == pilot_items::ScriptValue::RobotNumber;
                }
                built.push_back(std::move(written));
            }
        }
        return built;
    }();
    return lines;
}

// The photo entry's lines: "PHOTO NUMBER=" first, of no item (0), then those taken from items,
// key upper-cased, item.
const std::vector<std::pair<LineKey, int>>& photo_lines()
{
    static const std::vector<std::pair<LineKey, int>> lines = [] {
        std::vector<std::pair<LineKey, int>> built;
        built.emplace_back(LineKey("PHOTO NUMBER="), 0);
        for (int number = 1; number <= pilot_items::count; ++number) {
            if (const char* key = pilot_items::item(number).photo_key)
                built.emplace_back(LineKey(upper_ascii(key)), number);
        }
        return built;
    }();
    return lines;
}

// A letter whose capital the script's code page cannot hold (the micro sign's is Greek) keeps
// its case rather than turn into "?".
void append_upper_unicode(QString& out, QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i) {
        qsizetype length = 1;
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            length = 2;
        const QStringView character = text.sliced(i, length);
        const QString upper = character.toString().toUpper();
        if (Windows1252::can_hold(upper) || !Windows1252::can_hold(character))
            out += upper;
        else
            out += character;
        i += length - 1;
    }
}

// The capitals of every byte of the code page, as append_upper_unicode() makes them of the
// character the byte stands for: the code page has one character per byte and the capital of
// each character is its own, so a value's capitals are those of its bytes one after the other.
// A capital can be longer than its letter ("\xdf" gives "SS").
struct UpperBytes {
    std::array<char, 4> bytes{};
    unsigned char length = 0;
};
const std::array<UpperBytes, 256>& upper_bytes()
{
    static const std::array<UpperBytes, 256> table = [] {
        std::array<UpperBytes, 256> built{};
        Windows1252 codec;
        for (int byte = 0; byte < 256; ++byte) {
            const char c = static_cast<char>(byte);
            QString upper;
            append_upper_unicode(upper, codec.decode(QByteArrayView(&c, 1)));
            const QByteArray bytes = codec.encode(upper);
            Q_ASSERT(bytes.size() <= qsizetype(built[size_t(byte)].bytes.size()));
            const auto length = std::min<size_t>(size_t(bytes.size()), 4);
            std::copy_n(bytes.constData(), length, built[size_t(byte)].bytes.begin());
            built[size_t(byte)].length = static_cast<unsigned char>(length);
        }
        return built;
    }();
    return table;
}

// A script's bytes as they are written: room is made ahead of a line, which is then written
// straight into it; finish() cuts off the room left over.
class ScriptBytes {
public:
    explicit ScriptBytes(QByteArray& bytes) : m_bytes(bytes), m_size(bytes.size()) {}
    // Where `count` more bytes may be written.
    char* room(qsizetype count)
    {
        if (m_room - m_size < count) {
            m_bytes.resize(m_size + count); // grows as appending would
            m_bytes.resize(m_bytes.capacity());
            m_data = m_bytes.data();
            m_room = m_bytes.size();
        }
        return m_data + m_size;
    }
    // The bytes written now end at `end`, within the room.
    void wrote(const char* end) { m_size = end - m_data; }
    void append(QByteArrayView bytes)
    {
        wrote(std::copy(bytes.begin(), bytes.end(), room(bytes.size())));
    }
    qsizetype size() const { return m_size; }
    void finish() { m_bytes.truncate(m_size); }

private:
    QByteArray& m_bytes;
    qsizetype m_size;
    // The bytes' own, not shared, once room was made: written without a check at each line.
    char* m_data = nullptr;
    qsizetype m_room = 0;
};

// Writes the pilots' lines straight into the bytes of both scripts: the keys are plain ASCII,
// the values the bytes of the pilot file (Windows-1252), so a line is never made as a string.
class PilotBlockWriter {
public:
    PilotBlockWriter(QByteArray& tournament, QByteArray& photo)
        : m_tournament(tournament), m_photo(photo)
    {
    }
    // The bytes of both scripts written so far.
    qsizetype size() const { return m_tournament.size() + m_photo.size(); }
    // Ends the writing: the scripts' bytes are what was written.
    void finish()
    {
        m_tournament.finish();
        m_photo.finish();
    }

    // One pilot's block in the tournament script and its entry in the photo script. `items`
    // are the 92 values of its pilot file, already checked with check_pilot_for_export().
    void WritePilotBlock(int enemy_number, int position, const PilotItems& items);
    // One line of either script: `key`, already in capitals, then `value` upper-cased.
    void WriteTournamentLine(const LineKey& key, QByteArrayView value = {})
    {
        write_line(m_tournament, key, value);
    }
    void WritePhotoLine(const LineKey& key, QByteArrayView value = {})
    {
        write_line(m_photo, key, value);
    }

private:
    static void write_line(ScriptBytes& script, const LineKey& key, QByteArrayView value);
    static char* write_upper_rest(ScriptBytes& script, const char* start, const char* at,
                                  QByteArrayView rest);
    void write_item_line(const BlockLine& line, const PilotItems& items);
    // A value's text as ItemValue::text() gives it, in Windows-1252 bytes.
    QByteArrayView value_text(const PilotItems::Item& item);
    QByteArrayView number_text(double number);
    // Hundredths as a plain decimal: 0, 0.03, 1.5, 3.
    QByteArrayView forget_text(const PilotItems::Item& forget);
    // The required fighter's RobotIndex, matched exactly; Varkul is not offered, so it gives
    // none.
    QByteArrayView fighter_number(const PilotItems::Item& name);

    ScriptBytes m_tournament;
    ScriptBytes m_photo;
    // Where a number's text is made; one value at a time is written.
    std::array<char, plain_decimal_room> m_digits{};
};

void PilotBlockWriter::write_line(ScriptBytes& script, const LineKey& key, QByteArrayView value)
{
    // Room for the line as plain ASCII, as nearly every value is, whose capitals are as long.
    char* const start = script.room(key.room_needed() + value.size() + 2);
    char* at = key.write(start);
    const char* const bytes = value.data();
    qsizetype i = 0;
    // A long value (a quote) 64 bytes at a time, in two loops of no branch that the compiler
    // makes vector code of: one to tell that they are all ASCII, one to upper-case them.
    constexpr qsizetype block = 64;
    for (; i + block <= value.size(); i += block) {
        unsigned char high_bits_of_block = 0;
        for (qsizetype k = 0; k < block; ++k)
            high_bits_of_block |= static_cast<unsigned char>(bytes[i + k]);
        if (high_bits_of_block & 0x80)
            break;
        for (qsizetype k = 0; k < block; ++k) {
            const auto c = static_cast<unsigned char>(bytes[i + k]);
            at[k] =
                static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 'a' - 'A' : 0));
        }
        at += block;
    }
    // The rest eight ASCII bytes at a time: a to z lose 0x20. Below 0x80 the sums stay within
    // their bytes.
    constexpr quint64 high_bits = 0x8080808080808080ULL;
    for (; i + 8 <= value.size(); i += 8) {
        const auto word = qFromUnaligned<quint64>(bytes + i);
        if (word & high_bits)
            break;
        const quint64 lower =
            (word + 0x1F1F1F1F1F1F1F1FULL) & ~(word + 0x0505050505050505ULL) & high_bits;
        qToUnaligned(word - (lower >> 2), at);
        at += 8;
    }
    for (; i < value.size(); ++i) {
        const auto c = static_cast<unsigned char>(bytes[i]);
        if (c >= 0x80)
            break;
        *at++ = static_cast<char>(c - (static_cast<unsigned char>(c - 'a') < 26 ? 'a' - 'A' : 0));
    }
    if (i < value.size())
        at = write_upper_rest(script, start, at, value.sliced(i));
    *at++ = '\r';
    *at++ = '\n';
    script.wrote(at);
}

// Above ASCII, a capital may take more bytes than its letter: `rest` of a value, written at
// `at` in the line begun at `start` with room made for it. Returns the end.
Q_NEVER_INLINE char* PilotBlockWriter::write_upper_rest(ScriptBytes& script, const char* start,
                                                        const char* at, QByteArrayView rest)
{
    const auto& table = upper_bytes();
    qsizetype length = 2;
    for (char c : rest)
        length += table[static_cast<unsigned char>(c)].length;
    const qsizetype written = at - start;
    char* end = script.room(written + length) + written;
    for (char c : rest) {
        const UpperBytes& upper = table[static_cast<unsigned char>(c)];
        end = std::copy_n(upper.bytes.data(), upper.length, end);
    }
    return end;
}

QByteArrayView PilotBlockWriter::number_text(double number)
{
    char* const begin = m_digits.data();
    return {begin, write_plain_decimal(number, begin)};
}

QByteArrayView PilotBlockWriter::value_text(const PilotItems::Item& item)
{
    switch (item.kind) {
    case ItemValue::Kind::Empty:
        return {};
    case ItemValue::Kind::Number:
        return item.plain ? item.bytes : number_text(item.number);
    case ItemValue::Kind::Text:
        return item.bytes;
    }
    return {};
}

QByteArrayView PilotBlockWriter::forget_text(const PilotItems::Item& forget)
{
    const double hundredths = forget.kind == ItemValue::Kind::Number ? forget.number : 0;
    if (hundredths != std::floor(hundredths) || std::fabs(hundredths) >= 1e15)
        return number_text(hundredths / 100);
    // Whole hundredths exactly, without binary fractions in between.
    const auto whole = static_cast<qint64>(std::fabs(hundredths));
    char* const begin = m_digits.data();
    char* at = begin;
    if (hundredths < 0)
        *at++ = '-';
    at = std::to_chars(at, begin + m_digits.size(), whole / 100).ptr;
    if (const qint64 fraction = whole % 100; fraction != 0) {
        *at++ = '.';
        *at++ = static_cast<char>('0' + fraction / 10);
        if (fraction % 10 != 0)
            *at++ = static_cast<char>('0' + fraction % 10);
    }
    return {begin, at};
}

QByteArrayView PilotBlockWriter::fighter_number(const PilotItems::Item& name)
{
    if (name.kind != ItemValue::Kind::Text)
        return {};
    const QStringList& names = robot_names();
    const QLatin1StringView held(name.bytes.data(), name.bytes.size());
    for (int robot = 1; robot < names.size(); ++robot) {
        if (names.at(robot) == held)
            return number_text(robot);
    }
    return {};
}

void PilotBlockWriter::WritePilotBlock(int enemy_number, int position, const PilotItems& items)
{
    Q_ASSERT(items.count() >= pilot_items::count);
    for (const BlockLine& line : block_lines()) {
        switch (line.source) {
        case BlockLine::Source::Enemy:
            WriteTournamentLine(line.key, number_text(enemy_number));
            break;
        case BlockLine::Source::Photo:
            WriteTournamentLine(line.key, number_text(position));
            break;
        case BlockLine::Source::Item:
            write_item_line(line, items);
            break;
        }
    }
    m_tournament.append("\r\n\r\n");

    for (const auto& [key, number] : photo_lines())
        WritePhotoLine(key, number == 0 ? number_text(position) : value_text(items.item(number)));
    m_photo.append("X=0\r\nY=152\r\n\r\n");
}

void PilotBlockWriter::write_item_line(const BlockLine& line, const PilotItems& items)
{
    const PilotItems::Item& value = items.item(line.number);
    switch (line.kind) {
    case pilot_items::Kind::Text:
        WriteTournamentLine(line.key, value_text(value));
        return;
    case pilot_items::Kind::Hundredths:
        WriteTournamentLine(line.key, forget_text(value));
        return;
    case pilot_items::Kind::Flag:
        // A switch is on only when it holds the number 1.
        if (value.kind != ItemValue::Kind::Number || value.number != 1)
            return;
        if (line.robot_number)
            WriteTournamentLine(line.key, fighter_number(items.item(line.value_item)));
        else if (line.value_item != 0)
            WriteTournamentLine(line.key, value_text(items.item(line.value_item)));
        else
            WriteTournamentLine(line.key);
        return;
    }
}

} // namespace

QString script_upper_case(QStringView text)
{
    QString upper;
    append_upper_unicode(upper, text);
    return upper;
}

ScriptWriter::ScriptWriter(QIODevice& tournament_script, QIODevice& photo_script)
    : m_tournament(tournament_script), m_photo(photo_script)
{
}

void ScriptWriter::write_tournament_section(const TournamentProperties& p,
                                            const QString& photo_script_name)
{
    // The single-line fields of one part, each on its line or all on one.
    const auto write_part = [this, &p](project_file::ScriptPart part) {
        using project_file::ScriptPart;
        QString joined;
        for (int index = 0; index < project_file::single_line_fields; ++index) {
            const project_file::SingleLine& field = project_file::single_line(index);
            if (field.part != part)
                continue;
            const QString& value = project_file::field(p, index);
            const QString line = QString::fromLatin1(field.script).arg(value);
            switch (part) {
            case ScriptPart::Head:
            case ScriptPart::Name:
            case ScriptPart::Width:
                // Keys in capitals; these values keep their case.
                m_tournament.write_text(line);
                break;
            case ScriptPart::Style:
                joined += line;
                break;
            case ScriptPart::Pages:
                // Tested as stored: a page of blanks is not empty.
                if (!value.isEmpty())
                    m_tournament.write_text(line.toUpper());
                break;
            }
        }
        if (part == ScriptPart::Style)
            m_tournament.write_text(joined.toUpper());
    };

    write_part(project_file::ScriptPart::Head);
    m_tournament.write_text(QStringLiteral("ENEMY PICS=") + photo_script_name);
    m_tournament.write_text(QStringLiteral("LANGUAGE=ENGLISH"));
    write_part(project_file::ScriptPart::Name);
    m_tournament.write_text(QStringLiteral("BEGIN DESCRIPTION"));
    write_part(project_file::ScriptPart::Width);
    write_part(project_file::ScriptPart::Style);
    // The description keeps its own line breaks; one line end follows it.
    m_tournament.write_text(p.description.toUpper());
    m_tournament.write_text(QStringLiteral("END DESCRIPTION"));
    write_part(project_file::ScriptPart::Pages);
    m_tournament.write_blank_line();
    m_tournament.write_blank_line();
}

void ScriptWriter::write_photo_head()
{
    m_photo.write_text(QStringLiteral("PHOTO PATH="));
    m_photo.write_blank_line();
}

Status ScriptWriter::finish()
{
    if (Status written = m_tournament.finish(); !written)
        return written;
    return m_photo.finish();
}

Status check_export_values(const TournamentProperties& properties, const QString& photo_script_name)
{
    const auto refused = [](const QString& what, const Status& problem) {
        return Status::failure(
            QStringLiteral("%1 %2. No script was written.").arg(what, problem.error()));
    };
    for (int index = 0; index < project_file::single_line_fields; ++index) {
        if (Status held = Windows1252::check_holds(project_file::field(properties, index)); !held)
            return refused(
                QStringLiteral("The tournament's \"%1\"").arg(project_file::field_label(index)),
                held);
    }
    if (Status held = Windows1252::check_holds(properties.description); !held)
        return refused(QStringLiteral("The tournament's description"), held);
    // The tournament script names the photo script; a "?" there would name another file.
    if (Status held = Windows1252::check_holds(photo_script_name); !held)
        return refused(QStringLiteral("The photo script's name \"%1\"")
                           .arg(printable_for_message(photo_script_name)),
                       held);
    return Status::success();
}

namespace {

// A run of pilots next to each other in the list, made into their parts of both scripts.
// Exporting a pilot is mostly opening a small file, reading it and formatting its lines, which
// does not depend on any other pilot: runs are made on helper threads and on the writing thread
// itself, and written in list order.
struct PilotRun {
    qsizetype first = 0;
    qsizetype count = 0;
    // The parts of the pilots before the first one that cannot be exported: nothing after a
    // problem is written.
    QByteArray blocks;        // in the tournament script
    QByteArray photo_entries; // in the photo script
    // Why pilots cannot be exported, by position in the list.
    std::vector<std::pair<qsizetype, Status>> problems;
    qsizetype largest_part = 0; // in bytes
    qint64 bytes_read = 0;      // of the pilot files
    bool made = false;
    // Left unmade by a helper that ran out of memory, for the writing thread to make.
    bool orphaned = false;
};

// `items` is the making thread's own: its buffer serves every pilot the thread reads.
void make_run(PilotRun& run, const QStringList& paths, PilotItems& items)
{
    // An ordinary pilot's part fits at once.
    constexpr qsizetype block_room = 1024;
    constexpr qsizetype photo_room = 128;
    run.blocks.reserve(run.count * block_room);
    run.photo_entries.reserve(run.count * photo_room);
    PilotBlockWriter writer(run.blocks, run.photo_entries);
    for (qsizetype position = run.first; position < run.first + run.count; ++position) {
        const QString& path = paths.at(position);
        Status read = items.read(path);
        run.bytes_read += items.file_size();
        if (read)
            read = check_pilot_for_export(items, path);
        if (!read) {
            run.problems.emplace_back(position, std::move(read));
            continue;
        }
        if (!run.problems.empty())
            continue;
        const qsizetype before = writer.size();
        writer.WritePilotBlock(static_cast<int>(position), static_cast<int>(position), items);
        run.largest_part = std::max(run.largest_part, writer.size() - before);
    }
    writer.finish();
}

// How much is made ahead of the writing. Until the first pilots show how large they are, runs
// are of one pilot; then they grow while pilots stay small, and large pilots (an item can hold
// a megabyte) are made one or a few at a time, so that memory stays within a few tens of
// megabytes whatever the pilots hold.
constexpr qsizetype run_bytes = qsizetype(64) * 1024;
constexpr qsizetype longest_run = 32;
constexpr qsizetype pending_bytes = qsizetype(24) * 1024 * 1024;
// Enough runs in hand for every thread to go on while the writing thread writes one.
constexpr qsizetype runs_per_thread = 3;
// What a pilot takes while it is made, as a multiple of its part of the scripts.
constexpr qsizetype making_factor = 8;

// The runs of pilots handed out and not yet written, shared by the writing thread and its
// helpers. Runs are handed out in list order, their length sized by the pilots made so far.
class PilotQueue {
public:
    // The cores are counted once: each count is a system call, and the queue is asked how many
    // helpers it wants after every run.
    explicit PilotQueue(const QStringList& paths)
        : m_paths(paths), m_cores(QThread::idealThreadCount())
    {
    }

    // How many helper threads the pilots not yet handed out are worth, by their count and by
    // the bytes of the pilot files read so far.
    int helpers_wanted() const;
    // `count` helper threads are making runs from now on.
    void set_helpers(int count);

    // The next run in list order, made: by a helper, or by the caller itself while none is
    // ready for it. Null once every pilot has been written.
    std::unique_ptr<PilotRun> take(PilotItems& items);
    // A helper thread's work: makes runs until every pilot is handed out or stop() is called.
    // A helper that runs out of memory ends and leaves its run to the writing thread, which
    // reports memory running out only when it cannot make the run either.
    void help();
    void stop();

private:
    qsizetype total() const { return m_paths.size(); }
    bool may_hand_out() const;
    PilotRun& hand_out();
    void made(PilotRun& run);

    qsizetype most_runs() const { return runs_per_thread * (m_helpers + 1); }

    const QStringList& m_paths;
    const int m_cores; // this process may run on
    int m_helpers = 0;
    mutable QMutex m_mutex;
    QWaitCondition m_run_made;
    QWaitCondition m_room;
    std::deque<std::unique_ptr<PilotRun>> m_runs; // handed out, not yet written
    qsizetype m_next = 0;                         // the first pilot not handed out
    qsizetype m_ahead = 0;                        // pilots handed out, not yet written
    qsizetype m_largest_part = 0;
    qsizetype m_pilots_made = 0;
    qint64 m_bytes_made = 0; // of the pilot files made so far
    bool m_stopped = false;
};

bool PilotQueue::may_hand_out() const
{
    if (m_next >= total())
        return false;
    const qsizetype pilot_bytes = std::max<qsizetype>(m_largest_part, 1) * making_factor;
    return m_runs.empty() ||
           (qsizetype(m_runs.size()) < most_runs() && m_ahead * pilot_bytes < pending_bytes);
}

PilotRun& PilotQueue::hand_out()
{
    const qsizetype length =
        m_largest_part == 0 ? 1 : std::clamp<qsizetype>(run_bytes / m_largest_part, 1, longest_run);
    auto queued = std::make_unique<PilotRun>();
    queued->first = m_next;
    queued->count = std::min(length, total() - m_next);
    // Queued before it counts: memory running out here leaves the queue as it was.
    m_runs.push_back(std::move(queued));
    PilotRun& run = *m_runs.back();
    m_next += run.count;
    m_ahead += run.count;
    return run;
}

void PilotQueue::made(PilotRun& run)
{
    run.made = true;
    m_largest_part = std::max(m_largest_part, run.largest_part);
    m_pilots_made += run.count;
    m_bytes_made += run.bytes_read;
    // Only the writing thread waits for runs, and only for the first one.
    if (&run == m_runs.front().get())
        m_run_made.wakeOne();
}

std::unique_ptr<PilotRun> PilotQueue::take(PilotItems& items)
{
    QMutexLocker lock(&m_mutex);
    const auto make_here = [&](PilotRun& run) {
        lock.unlock();
        make_run(run, m_paths, items);
        lock.relock();
        made(run);
    };
    for (;;) {
        if (!m_runs.empty() && m_runs.front()->made) {
            std::unique_ptr<PilotRun> run = std::move(m_runs.front());
            m_runs.pop_front();
            Q_ASSERT(run->first == m_next - m_ahead); // every pilot, in list order
            m_ahead -= run->count;
            m_room.wakeAll();
            return run;
        }
        if (!m_runs.empty() && m_runs.front()->orphaned) {
            PilotRun& run = *m_runs.front();
            PilotRun again;
            again.first = run.first;
            again.count = run.count;
            run = std::move(again);
            make_here(run);
        } else if (may_hand_out()) {
            make_here(hand_out());
        } else if (m_runs.empty()) {
            return nullptr;
        } else {
            m_run_made.wait(&m_mutex);
        }
    }
}

void PilotQueue::help()
{
    ::close_range(3, ~0U, CLOSE_RANGE_UNSHARE);
    PilotItems items;
    PilotRun* making = nullptr;
    try {
        QMutexLocker lock(&m_mutex);
        for (;;) {
            while (!m_stopped && m_next < total() && !may_hand_out())
                m_room.wait(&m_mutex);
            if (m_stopped || m_next >= total())
                return;
            making = &hand_out();
            lock.unlock();
            make_run(*making, m_paths, items);
            lock.relock();
            made(*making);
            making = nullptr;
        }
    } catch (...) {
        // Memory ran out, most likely: the run goes back, and the others carry on without
        // this thread.
        const QMutexLocker lock(&m_mutex);
        if (making) {
            making->orphaned = true;
            m_run_made.wakeAll();
        }
    }
}

void PilotQueue::stop()
{
    const QMutexLocker lock(&m_mutex);
    m_stopped = true;
    m_room.wakeAll();
}

// A thread costs about as much to start as a few dozen pilots take to make, and the writing
// thread makes runs too: a short list of small pilots is made on it alone, a long one, or one
// of large pilots, on no more threads than the cores this process may run on. A megabyte takes
// about as long to read and make as a few hundred small pilots.
constexpr qsizetype pilots_per_thread = 256;
constexpr qint64 bytes_per_thread = qint64(1) << 20;
constexpr int most_threads = 8;

int PilotQueue::helpers_wanted() const
{
    const QMutexLocker lock(&m_mutex);
    const qsizetype left = total() - m_next;
    qint64 threads = left / pilots_per_thread;
    if (m_pilots_made > 0)
        threads = std::max(threads, m_bytes_made / m_pilots_made * left / bytes_per_thread);
    // More threads than the pilots that may be made ahead of the writing would only wait.
    const qsizetype pilot_bytes = std::max<qsizetype>(m_largest_part, 1) * making_factor;
    threads = std::min<qint64>({threads, pending_bytes / pilot_bytes + 1, m_cores, most_threads});
    return static_cast<int>(std::max<qint64>(threads - 1, m_helpers));
}

void PilotQueue::set_helpers(int count)
{
    const QMutexLocker lock(&m_mutex);
    m_helpers = count;
}

// The helper threads of one export, stopped and waited for when it ends, however it ends.
// Plain threads: a QThread sets up an event loop of the platform's, which aborts the program
// when memory runs out rather than fail, and these threads need none.
class Helpers {
public:
    explicit Helpers(PilotQueue& queue) : m_queue(queue) { m_threads.reserve(most_threads); }
    // Starts threads until there are as many as the queue wants.
    void grow()
    {
        const int wanted = m_queue.helpers_wanted();
        if (wanted <= int(m_threads.size()) || m_failed)
            return;
        // The work needs little stack; less address space per thread also leaves more for a
        // process under a memory limit.
        constexpr size_t thread_stack = size_t(1024) * 1024;
        pthread_attr_t attributes;
        if (pthread_attr_init(&attributes) != 0)
            return;
        pthread_attr_setstacksize(&attributes, thread_stack);
        // Counted before they start, so that the first ones see room for the others' runs.
        m_queue.set_helpers(wanted);
        while (int(m_threads.size()) < wanted) {
            pthread_t thread;
            // Memory too short for another thread: the threads there are do the work.
            if (pthread_create(&thread, &attributes, &Helpers::run, &m_queue) != 0) {
                m_failed = true;
                break;
            }
            m_threads.push_back(thread);
        }
        m_queue.set_helpers(int(m_threads.size()));
        pthread_attr_destroy(&attributes);
    }
    ~Helpers()
    {
        m_queue.stop();
        for (pthread_t thread : m_threads)
            pthread_join(thread, nullptr);
    }
    Helpers(const Helpers&) = delete;
    Helpers& operator=(const Helpers&) = delete;

private:
    static void* run(void* queue)
    {
        static_cast<PilotQueue*>(queue)->help();
        return nullptr;
    }

    PilotQueue& m_queue;
    std::vector<pthread_t> m_threads;
    bool m_failed = false;
};

// Every pilot is read and checked; the first few problems are told together, so that a user
// who moved a folder of pilots sees more than one of them at a time.
class ProblemList {
public:
    explicit ProblemList(qsizetype pilot_count) : m_pilot_count(pilot_count) {}
    bool empty() const { return m_count == 0; }
    void add(qsizetype position, const Status& problem)
    {
        if (++m_count <= shown)
            m_problems.append(QStringLiteral("Pilot %1 of %2 in the list: %3")
                                  .arg(position + 1)
                                  .arg(m_pilot_count)
                                  .arg(problem.error()));
    }
    Status failure() const
    {
        QStringList problems = m_problems;
        if (m_count > shown)
            problems.append(
                QStringLiteral("... and %1 more pilots that cannot be read.").arg(m_count - shown));
        problems.append(QStringLiteral("No script was written."));
        return Status::failure(problems.join(QStringLiteral("\n\n")));
    }

private:
    static constexpr int shown = 5;
    qsizetype m_pilot_count;
    QStringList m_problems;
    int m_count = 0;
};

Status write_bytes(ScriptOutput& output, QByteArrayView bytes)
{
    if (output.device.write(bytes.data(), bytes.size()) == bytes.size())
        return Status::success();
    const QString reason = output.device.errorString();
    return write_failure_of(
        output.name, reason.isEmpty() ? QStringLiteral("the data could not be written") : reason);
}

// Gathers small parts into large writes.
class BufferedOutput {
public:
    explicit BufferedOutput(ScriptOutput& output) : m_output(output) {}
    Status write(const QByteArray& bytes)
    {
        // Large parts go out as they are, without a copy or a buffer as large as they are.
        if (m_pending.size() + bytes.size() > output_chunk) {
            if (Status flushed = flush(); !flushed)
                return flushed;
            if (bytes.size() >= output_chunk)
                return write_bytes(m_output, bytes);
        }
        if (m_pending.capacity() < output_chunk)
            m_pending.reserve(output_chunk);
        m_pending += bytes;
        return Status::success();
    }
    Status flush()
    {
        if (m_pending.isEmpty())
            return Status::success();
        const Status written = write_bytes(m_output, m_pending);
        m_pending.resize(0); // keeps the capacity, unlike clear()
        return written;
    }

private:
    static constexpr qsizetype output_chunk = qsizetype(64) * 1024;
    ScriptOutput& m_output;
    QByteArray m_pending;
};

// The tournament section and the photo script's head, made in memory first, so that a failure
// names the script that could not be written.
Status write_heads(const TournamentProperties& properties, const QString& photo_script_name,
                   ScriptOutput& tournament_script, ScriptOutput& photo_script)
{
    QBuffer tournament;
    QBuffer photo;
    tournament.open(QIODevice::WriteOnly);
    photo.open(QIODevice::WriteOnly);
    ScriptWriter writer(tournament, photo);
    writer.write_tournament_section(properties, photo_script_name);
    writer.write_photo_head();
    if (Status finished = writer.finish(); !finished)
        return finished;
    if (Status written = write_bytes(tournament_script, tournament.data()); !written)
        return written;
    return write_bytes(photo_script, photo.data());
}

// Every listed pilot's part of both scripts, in list order. Nothing more is written once a
// pilot has failed.
Status write_pilots(const QStringList& paths, ScriptOutput& tournament_script,
                    ScriptOutput& photo_script, const ExportProgress& progress,
                    const ExportAbandoned& abandoned)
{
    // The tables the making uses are made here, before there are helpers: made on first use
    // by a helper when memory is short, some of Qt's containers fail without throwing.
    block_lines();
    photo_lines();
    pilot_items::number_items();
    robot_names();
    upper_bytes();
    PilotQueue queue(paths);
    // Destroyed before the queue: its threads are stopped on any return.
    Helpers helpers(queue);
    helpers.grow();
    ProblemList problems(paths.size());
    BufferedOutput tournament(tournament_script);
    BufferedOutput photo(photo_script);
    PilotItems items;
    while (const std::unique_ptr<PilotRun> run = queue.take(items)) {
        // The pilots made so far tell how large the others are likely to be.
        helpers.grow();
        if (problems.empty()) {
            if (Status written = tournament.write(run->blocks); !written)
                return written;
            if (Status written = photo.write(run->photo_entries); !written)
                return written;
        }
        for (const auto& [position, problem] : run->problems)
            problems.add(position, problem);
        if (progress)
            progress(run->first + run->count, paths.size());
        // Leaving returns the helpers' runs unwritten; they stop after the one they make.
        if (abandoned && abandoned())
            return export_abandoned();
    }
    if (!problems.empty())
        return problems.failure();
    if (Status written = tournament.flush(); !written)
        return written;
    return photo.flush();
}

} // namespace

Status export_abandoned()
{
    return Status::failure(
        QStringLiteral("The export was abandoned as the program ended. No script was written."));
}

Status write_export_scripts(const TournamentProject& project, const QString& photo_script_name,
                            ScriptOutput tournament_script, ScriptOutput photo_script,
                            const ExportProgress& progress, const ExportAbandoned& abandoned)
{
    if (Status values = check_export_values(project.properties, photo_script_name); !values)
        return values;
    if (Status heads =
            write_heads(project.properties, photo_script_name, tournament_script, photo_script);
        !heads)
        return heads;
    return write_pilots(project.pilot_paths, tournament_script, photo_script, progress, abandoned);
}

Result<ExportScripts> build_export_scripts(const TournamentProject& project,
                                           const QString& photo_script_name,
                                           const ExportProgress& progress)
{
    ExportScripts scripts;
    QBuffer tournament(&scripts.tournament_script);
    QBuffer photo(&scripts.photo_script);
    tournament.open(QIODevice::WriteOnly);
    photo.open(QIODevice::WriteOnly);
    if (Status written = write_export_scripts(
            project, photo_script_name, {tournament, QStringLiteral("the tournament script")},
            {photo, QStringLiteral("the photo script")}, progress);
        !written)
        return written;
    tournament.close();
    photo.close();
    return scripts;
}

bool same_file(const QString& a, const QString& b)
{
    const QFileInfo first(a);
    const QFileInfo second(b);
    if (first.exists() != second.exists())
        return false;
    if (first.exists())
        return first.canonicalFilePath() == second.canonicalFilePath();
    return QDir::cleanPath(first.absoluteFilePath()) == QDir::cleanPath(second.absoluteFilePath());
}

Status check_export_targets(const QString& tournament_script_path, const QString& photo_script_path,
                            const QStringList& pilot_paths)
{
    // The tournament script names the photo script on a line of its own; a line break in the
    // name would add lines of the name's choosing.
    const QString photo_script_name = QFileInfo(photo_script_path).fileName();
    if (Status plain = check_no_control_characters(photo_script_name); !plain)
        return Status::failure(
            QStringLiteral("The photo script's name \"%1\" %2, which the tournament script "
                           "cannot carry. No script was written.")
                .arg(printable_for_message(photo_script_name), plain.error()));
    if (same_file(tournament_script_path, photo_script_path))
        return Status::failure(
            QStringLiteral("The tournament script and the photo script must be two files, but "
                           "both are \"%1\". No script was written.")
                .arg(printable_for_message(photo_script_path)));
    const QString tournament_name = QFileInfo(tournament_script_path).fileName();
    const QString& photo_name = photo_script_name;
    for (qsizetype position = 0; position < pilot_paths.size(); ++position) {
        const QString& pilot = pilot_paths.at(position);
        // Only a pilot of the same file name can be the same file (hard links aside). The name
        // is what follows the last "/", as QFileInfo gives it, without making one per pilot.
        const QStringView pilot_name = QStringView(pilot).sliced(pilot.lastIndexOf(u'/') + 1);
        for (const QString* script : {&tournament_script_path, &photo_script_path}) {
            const QString& script_name =
                script == &tournament_script_path ? tournament_name : photo_name;
            if (pilot_name == script_name && same_file(pilot, *script))
                return Status::failure(
                    QStringLiteral("\"%1\" is pilot %2 in the list: writing a script there "
                                   "would destroy that pilot file. No script was written.")
                        .arg(printable_for_message(*script))
                        .arg(position + 1));
        }
    }
    return Status::success();
}

Status export_tournament(const TournamentProject& project, const QString& tournament_script_path,
                         const QString& photo_script_path, const ExportProgress& progress,
                         const ExportAbandoned& abandoned)
{
    if (abandoned && abandoned())
        return export_abandoned();
    if (Status targets =
            check_export_targets(tournament_script_path, photo_script_path, project.pilot_paths);
        !targets)
        return targets;
    // Another export to the same folders waits until this one has put both scripts in place.
    // The program may end while another export holds the folders: it then waits no longer.
    const FolderLocks locks({tournament_script_path, photo_script_path}, abandoned);
    if (locks.gave_up())
        return export_abandoned();
    // An export killed between its renames is finished first, also one whose other script is
    // in another folder (its temporary files would otherwise be taken for leftovers and
    // removed, and its pair left half replaced).
    if (Status finished = finish_interrupted_commits(locks); !finished)
        return finished;
    // Both scripts go into temporary files beside them; whatever fails, those are removed and
    // the old scripts stay as they were.
    FileReplacement photo(photo_script_path, FileReplacement::InPlace::Refused);
    FileReplacement tournament(tournament_script_path, FileReplacement::InPlace::Refused);
    if (Status opened = photo.open(); !opened)
        return opened;
    if (Status opened = tournament.open(); !opened)
        return opened;
    if (Status written =
            write_export_scripts(project, QFileInfo(photo_script_path).fileName(),
                                 {tournament.device(), tournament_script_path},
                                 {photo.device(), photo_script_path}, progress, abandoned);
        !written)
        return written;
    // The last moment to stop: once the replacement has begun, it ends with both new scripts.
    if (abandoned && abandoned())
        return export_abandoned();
    return commit_replacements_together({&photo, &tournament}, tournament_script_path);
}

} // namespace vrk
