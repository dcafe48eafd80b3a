#include "export_scripts.h"

#include "files/pilot_record.h"
#include "files/text_codec.h"
#include "files/tournament_project_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <thread>
#include <utility>
#include <vector>

namespace vrk {
namespace {

using pilot_items::BlockPart;

// The items of each part of the pilot block, in item order.
const std::array<QList<int>, pilot_items::block_part_count>& block_items()
{
    static const auto parts = [] {
        std::array<QList<int>, pilot_items::block_part_count> built;
        for (int number = 1; number <= pilot_items::count; ++number)
            built[size_t(pilot_items::item(number).tournament_line.part)].append(number);
        return built;
    }();
    return parts;
}

// The required fighter's RobotIndex, matched exactly; Varkul is not offered, so it gives none.
QString fighter_number(const QString& name)
{
    const QStringList& names = robot_names();
    for (int robot = 1; robot < names.size(); ++robot) {
        if (names.at(robot) == name)
            return QString::number(robot);
    }
    return {};
}

// Hundredths as a plain decimal: 0, 0.03, 1.5, 3.
QString forget_text(const ItemValue& forget)
{
    const double hundredths = forget.number();
    if (hundredths == std::floor(hundredths) && std::fabs(hundredths) < 1e15) {
        // Whole hundredths exactly, without binary fractions in between.
        const qint64 whole = static_cast<qint64>(std::fabs(hundredths));
        QString text = hundredths < 0 ? QStringLiteral("-") : QString();
        text += QString::number(whole / 100);
        if (const qint64 fraction = whole % 100; fraction != 0) {
            text += u'.';
            text += QString::number(fraction / 10);
            if (fraction % 10 != 0)
                text += QString::number(fraction % 10);
        }
        return text;
    }
    return ItemValue::from_number(hundredths / 100).text();
}

} // namespace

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

namespace {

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

// toUpper() looks every character up in the Unicode tables; script lines are nearly always
// plain ASCII, where the mapping is a to z alone.
void append_upper(QString& out, QStringView text)
{
    const qsizetype start = out.size();
    out.resize(start + text.size());
    QChar* to = out.data() + start;
    for (QChar c : text) {
        const char16_t code = c.unicode();
        if (code >= 0x80) {
            out.truncate(start);
            append_upper_unicode(out, text);
            return;
        }
        *to++ = QChar(code >= u'a' && code <= u'z' ? char16_t(code - (u'a' - u'A')) : code);
    }
}

// A value's text, as ItemValue::text() gives it, without building a string for whole numbers.
void append_value(QString& out, const ItemValue& value)
{
    const double number = value.number();
    if (value.is_number() && number == std::floor(number) && std::fabs(number) < 1e15) {
        char digits[24];
        const auto end =
            std::to_chars(digits, digits + sizeof digits, static_cast<qint64>(number)).ptr;
        out += QLatin1StringView(digits, end - digits);
        return;
    }
    out += value.text();
}

} // namespace

void ScriptWriter::write_upper(ItemFileWriter& script, QStringView text)
{
    m_upper.resize(0); // keeps the capacity, unlike clear()
    append_upper(m_upper, text);
    script.write_text(m_upper);
}

void ScriptWriter::write_key_value(QStringView key, const ItemValue& value)
{
    m_line.resize(0);
    m_line += key;
    append_value(m_line, value);
    WriteTournamentLine(m_line);
}

void ScriptWriter::WriteTournamentLine(QStringView text)
{
    write_upper(m_tournament, text);
}

void ScriptWriter::WritePhotoLine(QStringView text)
{
    write_upper(m_photo, text);
}

void ScriptWriter::WritePilotBlock(int enemy_number, int position, const QList<ItemValue>& items)
{
    Q_ASSERT(items.size() >= pilot_items::count);
    const ItemValue photo_number = ItemValue::from_number(position);
    for (int part = int(BlockPart::None) + 1; part < pilot_items::block_part_count; ++part) {
        if (BlockPart(part) == BlockPart::Enemy)
            write_key_value(u"enemy=", ItemValue::from_number(enemy_number));
        else if (BlockPart(part) == BlockPart::Photo)
            write_key_value(u"photo=", photo_number);
        for (int number : block_items()[size_t(part)])
            write_item_line(number, items);
    }
    m_tournament.write_blank_line();
    m_tournament.write_blank_line();

    m_line.resize(0);
    m_line += u"Photo number=";
    append_value(m_line, photo_number);
    WritePhotoLine(m_line);
    for (int number = 1; number <= pilot_items::count; ++number) {
        if (const char* key = pilot_items::item(number).photo_key) {
            m_line.resize(0);
            m_line += QLatin1StringView(key);
            append_value(m_line, items.at(number - 1));
            WritePhotoLine(m_line);
        }
    }
    m_photo.write_text(u"X=0");
    m_photo.write_text(u"Y=152");
    m_photo.write_blank_line();
}

void ScriptWriter::write_item_line(int number, const QList<ItemValue>& items)
{
    const pilot_items::Item& item = pilot_items::item(number);
    const pilot_items::ScriptLine& line = item.tournament_line;
    const ItemValue& value = items.at(number - 1);
    if (item.kind == pilot_items::Kind::Flag && !value.is_number(1))
        return;
    m_line.resize(0);
    if (line.part == BlockPart::Enhancements) {
        // Robot counted from 1, box from 0.
        const int offset = number - pilot_items::first_enhancement;
        const int robot = offset / 3 + 1;
        const int box = offset % 3;
        m_line += u"enhancement ";
        append_value(m_line, ItemValue::from_number(robot));
        m_line += u'=';
        append_value(m_line, ItemValue::from_number(box));
        WriteTournamentLine(m_line);
        return;
    }
    m_line += QLatin1StringView(line.key);
    if (item.kind == pilot_items::Kind::Text)
        append_value(m_line, value);
    else if (item.kind == pilot_items::Kind::Hundredths)
        m_line += forget_text(value);
    else if (line.value == pilot_items::ScriptValue::RobotNumber)
        m_line += fighter_number(items.at(line.value_item - 1).text());
    else if (line.value_item != 0)
        append_value(m_line, items.at(line.value_item - 1));
    WriteTournamentLine(m_line);
}

Status ScriptWriter::finish()
{
    if (Status written = m_tournament.finish(); !written)
        return written;
    return m_photo.finish();
}

QString pilot_export_problem(const QList<ItemValue>& items, const QString& path)
{
    const qsizetype count = std::min<qsizetype>(items.size(), pilot_items::count);
    for (int number = 1; number <= count; ++number) {
        // Flags and forget must be numbers. An empty item counts as clear (and as a forget of
        // 0); only a text is refused.
        const ItemValue& value = items.at(number - 1);
        if (pilot_items::kind(number) == pilot_items::Kind::Text || !value.is_text())
            continue;
        return QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number belongs.")
            .arg(path)
            .arg(number)
            .arg(pilot_items::field_name(number), sample_for_message(value.text()));
    }
    return {};
}

namespace {

// One pilot's part of both scripts, or why it cannot be exported.
struct PilotPart {
    QByteArray block;       // in the tournament script
    QByteArray photo_entry; // in the photo script
    QString problem;        // empty when the pilot can be exported
};

QByteArray take_bytes(QBuffer& buffer)
{
    QByteArray bytes = std::exchange(buffer.buffer(), QByteArray());
    buffer.seek(0);
    return bytes;
}

// Exporting a pilot is mostly opening a small file, reading it and formatting its lines, which
// does not depend on any other pilot. A few helper threads make the next batch of pilots while
// the caller appends the current one to the scripts; the parts come back in list order.
class PilotPartMaker {
public:
    static constexpr qsizetype batch_size = 1024;

    explicit PilotPartMaker(const QStringList& paths) : m_paths(paths)
    {
        const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
        // A short list is done on the spot: starting threads would cost more than it saves.
        m_helpers = paths.size() < 64 ? 0 : static_cast<int>(std::clamp(cores - 1, 1u, 4u));
    }
    ~PilotPartMaker() { take(); }

    // Starts making the parts of the pilots from `first` on, at most batch_size of them.
    void start(qsizetype first)
    {
        m_first = first;
        m_count = std::min(batch_size, m_paths.size() - first);
        m_next = 0;
        m_batch.assign(static_cast<size_t>(m_count), {});
        if (m_helpers == 0) {
            work();
            return;
        }
        for (int helper = 0; helper < m_helpers; ++helper)
            m_threads.emplace_back([this] { work(); });
    }

    // Waits for the started batch.
    std::vector<PilotPart> take()
    {
        m_threads.clear(); // joins
        return std::move(m_batch);
    }

private:
    void work()
    {
        QBuffer tournament;
        QBuffer photo;
        tournament.open(QIODevice::WriteOnly);
        photo.open(QIODevice::WriteOnly);
        ScriptWriter writer(tournament, photo);
        for (qsizetype index; (index = m_next++) < m_count;) {
            const qsizetype position = m_first + index;
            PilotPart& part = m_batch[static_cast<size_t>(index)];
            part.problem = make(writer, position);
            if (!part.problem.isEmpty()) {
                m_problem_seen = true;
                continue;
            }
            // Nothing will be written once a pilot has failed, but every pilot is still checked.
            if (m_problem_seen)
                continue;
            if (Status finished = writer.finish(); !finished) {
                part.problem = finished.error();
                continue;
            }
            part.block = take_bytes(tournament);
            part.photo_entry = take_bytes(photo);
        }
    }

    // Reads and checks one pilot and, unless some pilot has failed, writes its lines.
    QString make(ScriptWriter& writer, qsizetype position)
    {
        const QString& path = m_paths.at(position);
        const Result<QList<ItemValue>> items = read_pilot_values(path);
        if (!items)
            return items.error();
        if (QString problem = pilot_export_problem(items.value(), path); !problem.isEmpty())
            return problem;
        if (!m_problem_seen)
            writer.WritePilotBlock(static_cast<int>(position), static_cast<int>(position),
                                   items.value());
        return {};
    }

    const QStringList& m_paths;
    int m_helpers = 0;
    qsizetype m_first = 0;
    qsizetype m_count = 0;
    std::atomic<qsizetype> m_next{0};
    std::atomic<bool> m_problem_seen{false};
    std::vector<PilotPart> m_batch;
    std::vector<std::jthread> m_threads;
};

} // namespace

Result<ExportScripts> build_export_scripts(const TournamentProject& project,
                                           const QString& photo_script_name,
                                           const ExportProgress& progress)
{
    ExportScripts scripts;
    {
        QBuffer tournament(&scripts.tournament_script);
        QBuffer photo(&scripts.photo_script);
        tournament.open(QIODevice::WriteOnly);
        photo.open(QIODevice::WriteOnly);
        ScriptWriter writer(tournament, photo);
        writer.write_tournament_section(project.properties, photo_script_name);
        writer.write_photo_head();
        if (Status finished = writer.finish(); !finished)
            return finished;
    }

    // Every pilot is read and checked; the first few problems are told together, so that a
    // user who moved a folder of pilots sees more than one of them at a time.
    constexpr int problems_shown = 5;
    QStringList problems;
    int problem_count = 0;
    const qsizetype pilot_count = project.pilot_paths.size();
    PilotPartMaker maker(project.pilot_paths);
    if (pilot_count > 0)
        maker.start(0);
    for (qsizetype first = 0; first < pilot_count; first += PilotPartMaker::batch_size) {
        const std::vector<PilotPart> batch = maker.take();
        if (first + PilotPartMaker::batch_size < pilot_count)
            maker.start(first + PilotPartMaker::batch_size);
        for (size_t offset = 0; offset < batch.size(); ++offset) {
            const PilotPart& part = batch[offset];
            if (part.problem.isEmpty()) {
                scripts.tournament_script += part.block;
                scripts.photo_script += part.photo_entry;
                continue;
            }
            if (++problem_count <= problems_shown)
                problems.append(QStringLiteral("Pilot %1 of %2 in the list: %3")
                                    .arg(first + static_cast<qsizetype>(offset) + 1)
                                    .arg(pilot_count)
                                    .arg(part.problem));
        }
        if (progress)
            progress(first + static_cast<qsizetype>(batch.size()), pilot_count);
    }
    if (problem_count > 0) {
        if (problem_count > problems_shown)
            problems.append(QStringLiteral("... and %1 more pilots that cannot be read.")
                                .arg(problem_count - problems_shown));
        problems.append(QStringLiteral("No script was written."));
        return Status::failure(problems.join(QStringLiteral("\n\n")));
    }
    return scripts;
}

Status write_export_scripts(const QString& tournament_script_path, const QString& photo_script_path,
                            const ExportScripts& scripts)
{
    return write_files_atomically({{photo_script_path, scripts.photo_script},
                                   {tournament_script_path, scripts.tournament_script}});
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
    if (same_file(tournament_script_path, photo_script_path))
        return Status::failure(
            QStringLiteral("The tournament script and the photo script must be two files, but "
                           "both are \"%1\". No script was written.")
                .arg(photo_script_path));
    const QString tournament_name = QFileInfo(tournament_script_path).fileName();
    const QString photo_name = QFileInfo(photo_script_path).fileName();
    for (qsizetype position = 0; position < pilot_paths.size(); ++position) {
        const QString& pilot = pilot_paths.at(position);
        // Only a pilot of the same file name can be the same file (hard links aside).
        const QString pilot_name = QFileInfo(pilot).fileName();
        for (const QString* script : {&tournament_script_path, &photo_script_path}) {
            const QString& script_name =
                script == &tournament_script_path ? tournament_name : photo_name;
            if (pilot_name == script_name && same_file(pilot, *script))
                return Status::failure(
                    QStringLiteral("\"%1\" is pilot %2 in the list: writing a script there "
                                   "would destroy that pilot file. No script was written.")
                        .arg(*script)
                        .arg(position + 1));
        }
    }
    return Status::success();
}

Status export_tournament(const TournamentProject& project, const QString& tournament_script_path,
                         const QString& photo_script_path, const ExportProgress& progress)
{
    if (Status targets =
            check_export_targets(tournament_script_path, photo_script_path, project.pilot_paths);
        !targets)
        return targets;
    const Result<ExportScripts> scripts =
        build_export_scripts(project, QFileInfo(photo_script_path).fileName(), progress);
    if (!scripts)
        return scripts.status();
    return write_export_scripts(tournament_script_path, photo_script_path, scripts.value());
}

} // namespace vrk
