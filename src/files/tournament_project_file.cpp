/*
 * Reads and writes the tournament project file as a fixed run of items: the single-line texts, the
 * pilot count, the paths, the description's length and the description. One table ties each
 * single-line text to its place in the file, its label and its preset, and the constructor,
 * reader, check and writer all walk that table, so its order is the file format. Reading stops at
 * the first item that fails and names its line. Writing checks the whole project first, then puts
 * out the items in the order in which the reader takes them.
 */
#include "tournament_project_file.h"

#include "item_file.h"
#include "pilot_record.h"
#include "text_codec.h"

#include <QScopeGuard>

#include <cmath>
#include <limits>

#include <unistd.h>

namespace vrk {

namespace project_file {
namespace {

using P = ScriptPart;

// File order: the four description settings come before the tournament name.
constexpr SingleLine fields[] = {
    {&TournamentProperties::tournament_pic, "Tournament Picture", "", P::Head, "TOURNAMENT PIC=%1"},
    {&TournamentProperties::tournament_end, "Tournament End", "", P::Head, "TOURNAMENT END=%1"},
    {&TournamentProperties::registration_fee, "Registration fee", "", P::Head,
     "REGISTRATION FEE=%1"},
    {&TournamentProperties::assumed_initial_value, "Assumed initial value", "", P::Head,
     "ASSUMED INITIAL VALUE=%1"},
    {&TournamentProperties::winnings_multiplier, "Winnings multiplier", "", P::Head,
     "WINNINGS MULTIPLIER=%1"},
    {&TournamentProperties::all_page_1, "All page 1", "", P::Pages, "ALL PAGE1=%1"},
    {&TournamentProperties::all_page_2, "All page 2", "", P::Pages, "ALL PAGE2=%1"},
    {&TournamentProperties::all_page_3, "All page 3", "", P::Pages, "ALL PAGE3=%1"},
    {&TournamentProperties::all_page_4, "All page 4", "", P::Pages, "ALL PAGE4=%1"},
    {&TournamentProperties::all_page_5, "All page 5", "", P::Pages, "ALL PAGE5=%1"},
    {&TournamentProperties::all_page_6, "All page 6", "", P::Pages, "ALL PAGE6=%1"},
    {&TournamentProperties::all_page_7, "All page 7", "", P::Pages, "ALL PAGE7=%1"},
    {&TournamentProperties::description_width, "Width", "290", P::Width, "{WIDTH %1}"},
    {&TournamentProperties::description_vmove, "Vmove", "63", P::Style, "{VMOVE %1}"},
    {&TournamentProperties::description_size, "Size", "6", P::Style, "{SIZE %1}"},
    {&TournamentProperties::description_color, "Color", "153", P::Style, "{COLOR %1}"},
    {&TournamentProperties::tournament_name, "Tournament name", "", P::Name, "TOURNAMENT NAME=%1"},
};
// A field added here and not counted, or counted and not added, does not build.
static_assert(std::size(fields) == single_line_fields);

} // namespace

const SingleLine& single_line(int index)
{
    Q_ASSERT(index >= 0 && index < single_line_fields);
    return fields[index];
}

// Reads the table without a range check of its own; the index must already be valid.
QString field_label(int index)
{
    return QString::fromLatin1(fields[index].label);
}
// The table holds a pointer to a member, not to a value, so one row serves every
// TournamentProperties object. The reference returned lives only as long as `properties`.
QString& field(TournamentProperties& properties, int index)
{
    return properties.*(fields[index].member);
}
// The same lookup for a project that must not change, as in the check and the writer.
const QString& field(const TournamentProperties& properties, int index)
{
    return properties.*(fields[index].member);
}

} // namespace project_file

// Fills the table's fields only; the description is not in the table and gets its text from the
// member's initializer in the header. The table is constexpr, so it is ready even for an object
// built during static initialization.
TournamentProperties::TournamentProperties()
{
    for (int index = 0; index < project_file::single_line_fields; ++index)
        project_file::field(*this, index) =
            QString::fromLatin1(project_file::single_line(index).preset);
}

namespace {

using project_file::count_line;
using project_file::single_line_fields;

// A short, printable sample of what a line holds, for messages.
QString field_description(int index)
{
    // Puts the field's label in quotes, for example "Width"; the value itself is not part of it.
    return QStringLiteral("\"%1\"").arg(project_file::field_label(index));
}

// The count and the length lines hold whole numbers within their ranges.
std::optional<int> whole_number(const ItemValue& value, qint64 lowest, qint64 highest)
{
    // A fraction differs from its floor and is refused, and so is a NaN, which equals nothing. An
    // infinity fails the range test. The cast comes last because converting a double that int
    // cannot hold is undefined, so the range passed in must lie within that of int.
    const double number = value.number();
    if (!value.is_number() || number != std::floor(number) || number < double(lowest) ||
        number > double(highest))
        return std::nullopt;
    return static_cast<int>(number);
}

// A negative 16-bit count is accepted and means no paths, while -32769 is an error.
constexpr qint64 lowest_count = std::numeric_limits<qint16>::min();
// Negative lengths down to this one are accepted too and give an empty description.
constexpr qint64 lowest_length = std::numeric_limits<qint32>::min();
constexpr qint64 highest_length = std::numeric_limits<qint32>::max();

// Takes one project from a device or an open file. The reader moves forward through the items, so
// an object is good for a single read(). It keeps a reference to the source name, not a copy: the
// string must outlive the object, as it does in the functions below, which use a temporary reader.
class ProjectReader {
public:
    ProjectReader(QIODevice& device, const QString& source) : m_reader(device), m_source(source) {}
    // A file by its descriptor: read whole at once, its items found where they stand.
    ProjectReader(const OpenFile& file, QByteArray& buffer, const QString& source)
        : m_reader(file.descriptor, file.size, buffer), m_source(source)
    {
    }

    Result<TournamentProject> read()
    {
        TournamentProject project;
        for (int index = 0; index < single_line_fields; ++index) {
            Result<QString> text = m_reader.read_text();
            if (!text)
                return failed(text.status(), index + 1, field_description(index));
            // Replaces the preset even when the item is empty, so an empty width in the file stays
            // empty and does not turn into "290".
            project_file::field(project.properties, index) = std::move(text).value();
        }

        // The upper limit is the one the check before writing uses, so every count that can be
        // written can be read back.
        const auto count = read_whole_number(count_line, QStringLiteral("the pilot count"),
                                             lowest_count, project_file::max_pilots);
        if (!count)
            return count.status();
        // A count of 0 or less reads no paths.
        const int paths = std::max(0, count.value());
        // The count has been limited to 32767 by now, so a false count cannot ask for more room
        // than that.
        project.pilot_paths.reserve(paths);
        for (int path = 0; path < paths; ++path) {
            Result<QString> text = m_reader.read_text();
            if (!text)
                return failed(text.status(), count_line + 1 + path,
                              QStringLiteral("path %1 of %2").arg(path + 1).arg(paths));
            project.pilot_paths.append(std::move(text).value());
        }

        const int length_line = count_line + 1 + paths;
        const auto length = read_whole_number(length_line, QStringLiteral("the description length"),
                                              lowest_length, highest_length);
        if (!length)
            return length.status();
        // A new project starts with the default description. Without this, a file with length 0
        // would come back with that default text in place of an empty one.
        project.properties.description.clear();
        if (length.value() > 0) {
            // The reader grows with what the file holds, not with what the length line claims.
            Result<QString> description = m_reader.read_chars(length.value());
            if (!description) {
                // A text cut short gets its own message, because it may have begun on its line;
                // failed() would say that the file ends before that line. The message also points
                // to the length line, as the number there may be what is wrong.
                if (m_reader.ended())
                    return Status::failure(
                        QStringLiteral("\"%1\", line %2 (the description): the file ends before "
                                       "the %3 characters that line %4 announces.")
                            .arg(printable_for_message(m_source))
                            .arg(length_line + 1)
                            .arg(length.value())
                            .arg(length_line));
                return failed(description.status(), length_line + 1,
                              QStringLiteral("the description"));
            }
            project.properties.description = std::move(description).value();
        }
        return project;
    }

private:
    Status failed(const Status& failure, int line, const QString& what) const
    {
        if (m_reader.ended()) {
            if (line == 1)
                return Status::failure(
                    QStringLiteral("\"%1\" is empty: it is no tournament project file.")
                        .arg(printable_for_message(m_source)));
            return Status::failure(QStringLiteral("\"%1\" ends before line %2 (%3).")
                                       .arg(printable_for_message(m_source))
                                       .arg(line)
                                       .arg(what));
        }
        return Status::failure(QStringLiteral("\"%1\", line %2 (%3): %4.")
                                   .arg(printable_for_message(m_source))
                                   .arg(line)
                                   .arg(what, failure.error()));
    }

    // Two kinds of failure can come out: the item could not be read, which failed() words, or it
    // was read but is no whole number within the range, and then the message quotes what stands
    // there.
    Result<int> read_whole_number(int line, const QString& what, qint64 lowest, qint64 highest)
    {
        Result<ItemValue> value = m_reader.read_value();
        if (!value)
            return failed(value.status(), line, what);
        const std::optional<int> number = whole_number(value.value(), lowest, highest);
        if (!number) {
            const QString range =
                QStringLiteral("a whole number from %1 to %2").arg(lowest).arg(highest);
            // The last three texts go in with one call to arg(), so a "%5" inside the quoted
            // sample stays as it is and is not taken for the place of the range.
            return Status::failure(QStringLiteral("\"%1\", line %2 (%3) holds \"%4\" where %5 "
                                                  "belongs.")
                                       .arg(printable_for_message(m_source))
                                       .arg(line)
                                       .arg(what, sample_for_message(value.value().text()), range));
        }
        return *number;
    }

    ItemFileReader m_reader;
    const QString& m_source;
};

} // namespace

// Stops at the first problem, in file order except that the number of pilots is tested before the
// single paths. The texts returned are sentence parts that begin with the culprit, so a caller can
// put them into a sentence of its own.
Status check_tournament_project_storable(const TournamentProject& project)
{
    for (int index = 0; index < single_line_fields; ++index) {
        const Status storable = check_item_storable(project_file::field(project.properties, index));
        if (!storable)
            return Status::failure(
                QStringLiteral("%1 %2").arg(field_description(index), storable.error()));
    }
    // The description may hold what the other fields may not, but not what the code page lacks.
    if (Status held = Windows1252::check_holds(project.properties.description); !held)
        return Status::failure(QStringLiteral("the description %1").arg(held.error()));
    if (project.pilot_paths.size() > project_file::max_pilots)
        return Status::failure(
            QStringLiteral("the pilot list holds %1 pilots, more than the %2 a project file "
                           "can hold")
                .arg(project.pilot_paths.size())
                .arg(project_file::max_pilots));
    // The position in the message counts from 1, as a user counts the list.
    for (qsizetype position = 0; position < project.pilot_paths.size(); ++position) {
        const QString& path = project.pilot_paths.at(position);
        const Status storable = check_item_storable(path);
        if (!storable)
            return Status::failure(QStringLiteral("pilot %1 in the list, \"%2\", %3")
                                       .arg(position + 1)
                                       .arg(sample_for_message(path), storable.error()));
    }
    return Status::success();
}

// The order of the calls is the file format and must stay in step with ProjectReader::read().
Status write_tournament_project(QIODevice& device, const TournamentProject& project)
{
    if (Status storable = check_tournament_project_storable(project); !storable)
        return storable;

    ItemFileWriter writer(device);
    for (int index = 0; index < single_line_fields; ++index)
        writer.write_text(project_file::field(project.properties, index));
    // The check above has limited the list to 32767 paths, so the cast loses nothing.
    writer.write_number(static_cast<qint32>(project.pilot_paths.size()));
    for (const QString& path : project.pilot_paths)
        writer.write_text(path);
    // The length counts the bytes the description takes in the file. That is its number of
    // characters, unless a character outside the code page turned into one "?" byte.
    const QString& description = project.properties.description;
    // CR and LF count as one byte each: the default description is 73 bytes long, 65 of them text
    // and 8 in its four line breaks.
    const qsizetype length = Windows1252().encode(description).size();
    if (length > std::numeric_limits<qint32>::max())
        return Status::failure(QStringLiteral("the description is too long"));
    writer.write_number(static_cast<qint32>(length));
    // An empty description is still written as an item after its length of 0; the reader ends at
    // the length and does not look at it.
    writer.write_text(description);
    // The results of the single writes are not looked at above; the status returned here is what
    // tells the caller of a failure.
    return writer.finish();
}

// The project is checked inside the callback, by the device overload, so a refused project reaches
// the atomic write as a failed status. The reference captured is used only during this call.
Status write_tournament_project(const QString& path, const TournamentProject& project)
{
    return write_file_atomically(
        path, [&project](QIODevice& device) { return write_tournament_project(device, project); });
}

Result<TournamentProject> read_tournament_project(QIODevice& device, const QString& source)
{
    return ProjectReader(device, source).read();
}

// Reads through the descriptor and not through a QIODevice; the items and messages are those of
// the device overload, with the path as the source name.
Result<TournamentProject> read_tournament_project(const QString& path)
{
    const Result<OpenFile> opened = open_regular_file(path);
    if (!opened)
        return opened.status();
    const int descriptor = opened.value().descriptor;
    // Set up only after the open has succeeded, when there is a descriptor to close. From here on
    // every way out closes it, after the reader and the buffer are gone, because locals are
    // destroyed in reverse order.
    const auto closing = qScopeGuard([descriptor] { ::close(descriptor); });
    QByteArray buffer;
    return ProjectReader(opened.value(), buffer, path).read();
}

} // namespace vrk
