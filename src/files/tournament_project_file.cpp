#include "tournament_project_file.h"

#include "item_file.h"
#include "pilot_record.h"
#include "text_codec.h"

#include <QBuffer>
#include <QFile>

#include <array>
#include <cmath>
#include <limits>

namespace vrk {

namespace project_file {
namespace {

struct FieldDef {
    const char* label;
    QString TournamentProperties::*member;
};

// File order: the four description settings come before the tournament name.
constexpr FieldDef fields[single_line_fields] = {
    {"Tournament Picture", &TournamentProperties::tournament_pic},
    {"Tournament End", &TournamentProperties::tournament_end},
    {"Registration fee", &TournamentProperties::registration_fee},
    {"Assumed initial value", &TournamentProperties::assumed_initial_value},
    {"Winnings multiplier", &TournamentProperties::winnings_multiplier},
    {"All page 1", &TournamentProperties::all_page_1},
    {"All page 2", &TournamentProperties::all_page_2},
    {"All page 3", &TournamentProperties::all_page_3},
    {"All page 4", &TournamentProperties::all_page_4},
    {"All page 5", &TournamentProperties::all_page_5},
    {"All page 6", &TournamentProperties::all_page_6},
    {"All page 7", &TournamentProperties::all_page_7},
    {"Width", &TournamentProperties::description_width},
    {"Vmove", &TournamentProperties::description_vmove},
    {"Size", &TournamentProperties::description_size},
    {"Color", &TournamentProperties::description_color},
    {"Tournament name", &TournamentProperties::tournament_name},
};

} // namespace

QString field_label(int index)
{
    return QString::fromLatin1(fields[index].label);
}
QString& field(TournamentProperties& properties, int index)
{
    return properties.*(fields[index].member);
}
const QString& field(const TournamentProperties& properties, int index)
{
    return properties.*(fields[index].member);
}

} // namespace project_file

namespace {

using project_file::count_line;
using project_file::single_line_fields;

// A short, printable sample of what a line holds, for messages.
QString shown(const QString& text)
{
    constexpr qsizetype limit = 40;
    QString sample = text.left(limit);
    for (QChar& c : sample) {
        if (!c.isPrint())
            c = u'?';
    }
    return text.size() > limit ? sample + QStringLiteral("...") : sample;
}

QString field_description(int index)
{
    return QStringLiteral("\"%1\"").arg(project_file::field_label(index));
}

// The count and the length lines hold whole numbers within their ranges.
std::optional<int> whole_number(const ItemValue& value, qint64 lowest, qint64 highest)
{
    const double number = value.number();
    if (!value.is_number() || number != std::floor(number) || number < double(lowest) ||
        number > double(highest))
        return std::nullopt;
    return static_cast<int>(number);
}

constexpr qint64 lowest_count = std::numeric_limits<qint16>::min();
constexpr qint64 lowest_length = std::numeric_limits<qint32>::min();
constexpr qint64 highest_length = std::numeric_limits<qint32>::max();

class ProjectReader {
public:
    ProjectReader(QIODevice& device, const QString& source) : m_reader(device), m_source(source) {}

    Result<TournamentProject> read()
    {
        TournamentProject project;
        for (int index = 0; index < single_line_fields; ++index) {
            std::optional<QString> text = m_reader.read_text();
            if (!text)
                return failed(index + 1, field_description(index));
            project_file::field(project.properties, index) = std::move(*text);
        }

        const auto count = read_whole_number(count_line, QStringLiteral("the pilot count"),
                                             lowest_count, project_file::max_pilots);
        if (!count)
            return count.status();
        // A count of 0 or less reads no paths.
        const int paths = std::max(0, count.value());
        project.pilot_paths.reserve(paths);
        for (int path = 0; path < paths; ++path) {
            std::optional<QString> text = m_reader.read_text();
            if (!text)
                return failed(count_line + 1 + path,
                              QStringLiteral("path %1 of %2").arg(path + 1).arg(paths));
            project.pilot_paths.append(std::move(*text));
        }

        const int length_line = count_line + 1 + paths;
        const auto length = read_whole_number(length_line, QStringLiteral("the description length"),
                                              lowest_length, highest_length);
        if (!length)
            return length.status();
        project.properties.description.clear();
        if (length.value() > 0) {
            // The reader grows with what the file holds, not with what the length line claims.
            std::optional<QString> description = m_reader.read_chars(length.value());
            if (!description) {
                if (m_reader.failure() == ItemFileReader::Failure::EndOfFile)
                    return Status::failure(
                        QStringLiteral("\"%1\", line %2 (the description): the file ends before "
                                       "the %3 characters that line %4 announces.")
                            .arg(m_source)
                            .arg(length_line + 1)
                            .arg(length.value())
                            .arg(length_line));
                return failed(length_line + 1, QStringLiteral("the description"));
            }
            project.properties.description = std::move(*description);
        }
        return project;
    }

private:
    Status failed(int line, const QString& what) const
    {
        if (m_reader.failure() == ItemFileReader::Failure::EndOfFile) {
            if (line == 1)
                return Status::failure(
                    QStringLiteral("\"%1\" is empty: it is no tournament project file.")
                        .arg(m_source));
            return Status::failure(QStringLiteral("\"%1\" ends before line %2 (%3).")
                                       .arg(m_source)
                                       .arg(line)
                                       .arg(what));
        }
        return Status::failure(QStringLiteral("\"%1\", line %2 (%3): %4.")
                                   .arg(m_source)
                                   .arg(line)
                                   .arg(what, m_reader.failure_text()));
    }

    Result<int> read_whole_number(int line, const QString& what, qint64 lowest, qint64 highest)
    {
        std::optional<ItemValue> value = m_reader.read_value();
        if (!value)
            return failed(line, what);
        const std::optional<int> number = whole_number(*value, lowest, highest);
        if (!number) {
            const QString range =
                QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest);
            return Status::failure(QStringLiteral("\"%1\", line %2 (%3) holds \"%4\" where %5 "
                                                  "belongs.")
                                       .arg(m_source)
                                       .arg(line)
                                       .arg(what, shown(value->text()), range));
        }
        return *number;
    }

    ItemFileReader m_reader;
    const QString& m_source;
};

bool is_blank(char c)
{
    return c == ' ' || c == '\t';
}

enum ByteKind : unsigned char { line_end = 1, refused = 2, high = 4 };
constexpr std::array<unsigned char, 256> byte_kinds = [] {
    std::array<unsigned char, 256> kinds{};
    kinds['\r'] = kinds['\n'] = line_end;
    kinds[','] = kinds['"'] = refused;
    for (int byte = 0x80; byte < 0x100; ++byte)
        kinds[byte] = high;
    return kinds;
}();

// A project file in which no item before the description holds a comma or a double quote (what
// this program writes for every project it saves) is read here line by line, straight from
// memory: with thousands of paths that is several times faster than item reading. Anything
// else, every failure included, is left to the item reader, which words the messages.
class PlainProjectReader {
public:
    explicit PlainProjectReader(QByteArrayView bytes) : m_bytes(bytes) {}

    std::optional<TournamentProject> read()
    {
        TournamentProject project;
        for (int index = 0; index < single_line_fields; ++index) {
            if (!next_text(project_file::field(project.properties, index)))
                return std::nullopt;
        }
        const std::optional<int> count = next_number(lowest_count, project_file::max_pilots);
        if (!count)
            return std::nullopt;
        const int paths = std::max(0, *count);
        // A claimed count is no reason to allocate: each path takes at least one line end.
        project.pilot_paths.reserve(std::min<qsizetype>(paths, m_bytes.size() - m_pos));
        for (int path = 0; path < paths; ++path) {
            QString text;
            if (!next_text(text))
                return std::nullopt;
            project.pilot_paths.append(std::move(text));
        }
        const std::optional<int> length = next_number(lowest_length, highest_length);
        if (!length)
            return std::nullopt;
        project.properties.description.clear();
        if (*length > 0) {
            if (m_bytes.size() - m_pos < *length)
                return std::nullopt;
            project.properties.description = m_codec.decode(m_bytes.sliced(m_pos, *length));
        }
        return project;
    }

private:
    // Item reading of a line without commas and quotes: the line without the blanks at either
    // end, then one line end (CR LF, or a lone CR or LF) consumed.
    bool next_text(QString& text)
    {
        const qsizetype size = m_bytes.size();
        const char* bytes = m_bytes.data();
        while (m_pos < size && is_blank(bytes[m_pos]))
            ++m_pos;
        if (m_pos == size)
            return false;
        qsizetype end = m_pos;
        unsigned seen = 0;
        for (; end < size; ++end) {
            const unsigned char kind = byte_kinds[static_cast<unsigned char>(bytes[end])];
            if (kind & line_end)
                break;
            seen |= kind;
        }
        if ((seen & refused) || end - m_pos >= ItemFileReader::default_max_item_bytes)
            return false;
        qsizetype kept = end;
        while (kept > m_pos && is_blank(bytes[kept - 1]))
            --kept;
        const QByteArrayView item(bytes + m_pos, kept - m_pos);
        // ASCII is the same in Windows-1252 and Latin-1; the rest goes through the code page.
        text = (seen & high) ? m_codec.decode(item) : QString::fromLatin1(item);
        m_pos = end;
        if (m_pos < size)
            m_pos += bytes[m_pos] == '\r' && m_pos + 1 < size && bytes[m_pos + 1] == '\n' ? 2 : 1;
        return true;
    }

    std::optional<int> next_number(qint64 lowest, qint64 highest)
    {
        QString text;
        if (!next_text(text))
            return std::nullopt;
        return whole_number(ItemValue::classify(text), lowest, highest);
    }

    QByteArrayView m_bytes;
    qsizetype m_pos = 0;
    Windows1252 m_codec;
};

// Files larger than this are read item by item as they stream in.
constexpr qint64 plain_read_limit = 64 << 20;

} // namespace

namespace project_file {
Result<TournamentProject> read_by_items(QIODevice& device, const QString& source)
{
    return ProjectReader(device, source).read();
}
} // namespace project_file

QString tournament_project_limit_problem(const TournamentProject& project)
{
    for (int index = 0; index < single_line_fields; ++index) {
        const QString problem = item_limit_problem(project_file::field(project.properties, index));
        if (!problem.isEmpty())
            return QStringLiteral("%1 %2").arg(field_description(index), problem);
    }
    if (project.pilot_paths.size() > project_file::max_pilots)
        return QStringLiteral("the pilot list holds %1 pilots, more than the %2 a project file "
                              "can hold")
            .arg(project.pilot_paths.size())
            .arg(project_file::max_pilots);
    for (qsizetype position = 0; position < project.pilot_paths.size(); ++position) {
        const QString& path = project.pilot_paths.at(position);
        const QString problem = item_limit_problem(path);
        if (!problem.isEmpty())
            return QStringLiteral("pilot %1 in the list, \"%2\", %3")
                .arg(position + 1)
                .arg(shown(path), problem);
    }
    return {};
}

Status write_tournament_project(QIODevice& device, const TournamentProject& project)
{
    if (const QString problem = tournament_project_limit_problem(project); !problem.isEmpty())
        return Status::failure(problem);

    ItemFileWriter writer(device);
    for (int index = 0; index < single_line_fields; ++index)
        writer.write_text(project_file::field(project.properties, index));
    writer.write_number(static_cast<qint32>(project.pilot_paths.size()));
    for (const QString& path : project.pilot_paths)
        writer.write_text(path);
    // The length counts the bytes the description takes in the file. That is its number of
    // characters, unless a character outside the code page turned into one "?" byte.
    const QString& description = project.properties.description;
    const qsizetype length = Windows1252().encode(description).size();
    if (length > std::numeric_limits<qint32>::max())
        return Status::failure(QStringLiteral("the description is too long"));
    writer.write_number(static_cast<qint32>(length));
    writer.write_text(description);
    return writer.finish();
}

Status write_tournament_project(const QString& path, const TournamentProject& project)
{
    return write_file_atomically(
        path, [&project](QIODevice& device) { return write_tournament_project(device, project); });
}

Result<TournamentProject> read_tournament_project(QIODevice& device, const QString& source)
{
    if (device.isSequential() || device.size() - device.pos() > plain_read_limit)
        return project_file::read_by_items(device, source);
    const QByteArray bytes = device.readAll();
    if (std::optional<TournamentProject> project = PlainProjectReader(bytes).read())
        return std::move(*project);
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    return project_file::read_by_items(buffer, source);
}

Result<TournamentProject> read_tournament_project(const QString& path)
{
    QFile file(path);
    // Unbuffered: the item reader has a buffer of its own. A failure is explained (and tried
    // once more) the usual way.
    if (!file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
        if (Status opened = open_for_reading(file); !opened)
            return opened;
    }
    return read_tournament_project(file, path);
}

} // namespace vrk
