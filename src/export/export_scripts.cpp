#include "export_scripts.h"

#include "files/file_replacement.h"
#include "files/pilot_record.h"
#include "files/text_codec.h"
#include "files/tournament_project_file.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFuture>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <deque>
#include <new>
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

Status check_pilot_for_export(const QList<ItemValue>& items, const QString& path)
{
    const qsizetype count = std::min<qsizetype>(items.size(), pilot_items::count);
    for (int number = 1; number <= count; ++number) {
        // Flags and forget must be numbers. An empty item counts as clear (and as a forget of
        // 0); only a text is refused.
        const ItemValue& value = items.at(number - 1);
        if (pilot_items::kind(number) == pilot_items::Kind::Text || !value.is_text())
            continue;
        return Status::failure(
            QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number belongs.")
                .arg(path)
                .arg(number)
                .arg(pilot_items::field_name(number), sample_for_message(value.text())));
    }
    return Status::success();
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
        return refused(QStringLiteral("The photo script's name \"%1\"").arg(photo_script_name),
                       held);
    return Status::success();
}

namespace {

// One pilot's part of both scripts, or why it cannot be exported.
struct PilotPart {
    QByteArray block;       // in the tournament script
    QByteArray photo_entry; // in the photo script
    Status status = Status::success();
};

// The parts of a run of pilots next to each other in the list.
struct PilotRun {
    std::vector<PilotPart> parts;
    qsizetype largest_part = 0; // in bytes
};

QByteArray take_bytes(QBuffer& buffer)
{
    QByteArray bytes = std::exchange(buffer.buffer(), QByteArray());
    buffer.seek(0);
    return bytes;
}

// Reads, checks and writes one pilot.
PilotPart make_part(ScriptWriter& writer, QBuffer& tournament, QBuffer& photo, const QString& path,
                    qsizetype position)
{
    PilotPart part;
    try {
        const Result<QList<ItemValue>> items = read_pilot_values(path);
        if (!items) {
            part.status = items.status();
            return part;
        }
        if (Status checked = check_pilot_for_export(items.value(), path); !checked) {
            part.status = checked;
            return part;
        }
        writer.WritePilotBlock(static_cast<int>(position), static_cast<int>(position),
                               items.value());
        if (Status finished = writer.finish(); !finished) {
            part.status = finished;
            return part;
        }
        part.block = take_bytes(tournament);
        part.photo_entry = take_bytes(photo);
    } catch (const std::bad_alloc&) {
        // Told like any other problem of this pilot rather than lost on a helper thread.
        part = PilotPart{};
        part.status = Status::failure(
            QStringLiteral("\"%1\": there is not enough memory to export it.").arg(path));
    }
    return part;
}

// Exporting a pilot is mostly opening a small file, reading it and formatting its lines, which
// does not depend on any other pilot: runs of pilots are made on a thread pool while the
// caller writes the runs before them.
PilotRun make_run(const QStringList& paths, qsizetype first, qsizetype count)
{
    QBuffer tournament;
    QBuffer photo;
    tournament.open(QIODevice::WriteOnly);
    photo.open(QIODevice::WriteOnly);
    ScriptWriter writer(tournament, photo);
    PilotRun run;
    run.parts.reserve(static_cast<size_t>(count));
    for (qsizetype position = first; position < first + count; ++position) {
        run.parts.push_back(make_part(writer, tournament, photo, paths.at(position), position));
        const PilotPart& part = run.parts.back();
        run.largest_part = std::max(run.largest_part, part.block.size() + part.photo_entry.size());
    }
    return run;
}

// How much is made ahead of the writing. Until the first pilots show how large they are,
// only a couple of runs of one pilot each are made; then runs grow while pilots stay small, and
// large pilots (an item can hold a megabyte) are made one or a few at a time, so that memory
// stays within a few tens of megabytes whatever the pilots hold.
constexpr int runs_ahead_per_thread = 2;
constexpr int most_threads = 8;
constexpr qsizetype run_bytes = qsizetype(256) * 1024;
constexpr qsizetype longest_run = 64;
constexpr size_t first_pending = 2;
constexpr qsizetype pending_bytes = qsizetype(24) * 1024 * 1024;
// What a pilot takes while it is made, as a multiple of its part of the scripts: its items as
// text, the lines formed from them and their bytes.
constexpr qsizetype making_factor = 8;

// Gathers small parts into large writes.
class BufferedOutput {
public:
    explicit BufferedOutput(ScriptOutput& output) : m_output(output) {}
    Status write(const QByteArray& bytes)
    {
        m_pending += bytes;
        return m_pending.size() >= output_chunk ? flush() : Status::success();
    }
    Status flush();

private:
    static constexpr qsizetype output_chunk = qsizetype(256) * 1024;
    ScriptOutput& m_output;
    QByteArray m_pending;
};

Status write_bytes(ScriptOutput& output, const QByteArray& bytes)
{
    if (output.device.write(bytes) == bytes.size())
        return Status::success();
    const QString reason = output.device.errorString();
    return Status::failure(
        QStringLiteral("Cannot write \"%1\": %2.")
            .arg(output.name,
                 reason.isEmpty() ? QStringLiteral("the data could not be written") : reason));
}

// A pool thread that cannot be created leaves the runs given to it undone for ever: the pool
// has no way to tell. When memory is so short that not even one thread can be made, the pilots
// are made on the export's own thread instead.
bool threads_can_start(uint stack_size)
{
    const std::unique_ptr<QThread> probe(QThread::create([] {}));
    probe->setStackSize(stack_size);
    probe->start();
    const bool started = probe->isRunning() || probe->isFinished();
    probe->wait();
    return started;
}

Status BufferedOutput::flush()
{
    const Status written = write_bytes(m_output, m_pending);
    m_pending.clear();
    return written;
}

} // namespace

Status write_export_scripts(const TournamentProject& project, const QString& photo_script_name,
                            ScriptOutput tournament_script, ScriptOutput photo_script,
                            const ExportProgress& progress)
{
    if (Status values = check_export_values(project.properties, photo_script_name); !values)
        return values;
    {
        // Made in memory first, so that a failure names the script that could not be written.
        QBuffer tournament;
        QBuffer photo;
        tournament.open(QIODevice::WriteOnly);
        photo.open(QIODevice::WriteOnly);
        ScriptWriter writer(tournament, photo);
        writer.write_tournament_section(project.properties, photo_script_name);
        writer.write_photo_head();
        if (Status finished = writer.finish(); !finished)
            return finished;
        if (Status written = write_bytes(tournament_script, tournament.data()); !written)
            return written;
        if (Status written = write_bytes(photo_script, photo.data()); !written)
            return written;
    }

    // Every pilot is read and checked; the first few problems are told together, so that a
    // user who moved a folder of pilots sees more than one of them at a time. Nothing more is
    // written once a pilot has failed.
    constexpr int problems_shown = 5;
    QStringList problems;
    int problem_count = 0;
    const QStringList& paths = project.pilot_paths;
    const qsizetype pilot_count = paths.size();

    struct PendingRun {
        qsizetype first;
        QFuture<PilotRun> run;
    };
    std::deque<PendingRun> pending;
    // Last of the locals the tasks use: its destructor waits for them, also on an early return.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, most_threads));
    // The work needs little stack; less address space per thread also leaves more for a
    // process under a memory limit.
    constexpr uint thread_stack = 1024 * 1024;
    pool.setStackSize(thread_stack);
    const bool on_pool = pilot_count > 0 && threads_can_start(thread_stack);
    const size_t most_pending =
        static_cast<size_t>(pool.maxThreadCount()) * static_cast<size_t>(runs_ahead_per_thread);
    size_t allowed_pending = std::min(first_pending, most_pending);
    qsizetype next = 0;
    qsizetype run_length = 1; // until the pilots' size is known
    const auto start_runs = [&] {
        while (pending.size() < allowed_pending && next < pilot_count) {
            const qsizetype count = std::min(run_length, pilot_count - next);
            pending.push_back(
                {next, on_pool ? QtConcurrent::run(&pool, make_run, std::cref(paths), next, count)
                               : QtFuture::makeReadyFuture(make_run(paths, next, count))});
            next += count;
        }
    };

    BufferedOutput tournament(tournament_script);
    BufferedOutput photo(photo_script);
    qsizetype largest_part = 0;
    start_runs();
    while (!pending.empty()) {
        const qsizetype first = pending.front().first;
        const PilotRun run = pending.front().run.result();
        pending.pop_front();
        largest_part = std::max(largest_part, run.largest_part);
        run_length =
            std::clamp<qsizetype>(run_bytes / std::max<qsizetype>(largest_part, 1), 1, longest_run);
        const qsizetype pilot_bytes = std::max<qsizetype>(largest_part, 1) * making_factor;
        allowed_pending = std::clamp<size_t>(
            static_cast<size_t>(pending_bytes / (pilot_bytes * run_length)), 1, most_pending);
        start_runs();
        for (size_t offset = 0; offset < run.parts.size(); ++offset) {
            const PilotPart& part = run.parts[offset];
            if (part.status.ok()) {
                if (problem_count > 0)
                    continue;
                if (Status written = tournament.write(part.block); !written)
                    return written;
                if (Status written = photo.write(part.photo_entry); !written)
                    return written;
                continue;
            }
            if (++problem_count <= problems_shown)
                problems.append(QStringLiteral("Pilot %1 of %2 in the list: %3")
                                    .arg(first + static_cast<qsizetype>(offset) + 1)
                                    .arg(pilot_count)
                                    .arg(part.status.error()));
        }
        if (progress)
            progress(first + static_cast<qsizetype>(run.parts.size()), pilot_count);
    }
    if (problem_count > 0) {
        if (problem_count > problems_shown)
            problems.append(QStringLiteral("... and %1 more pilots that cannot be read.")
                                .arg(problem_count - problems_shown));
        problems.append(QStringLiteral("No script was written."));
        return Status::failure(problems.join(QStringLiteral("\n\n")));
    }
    if (Status written = tournament.flush(); !written)
        return written;
    return photo.flush();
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
                .arg(photo_script_path));
    const QString tournament_name = QFileInfo(tournament_script_path).fileName();
    const QString& photo_name = photo_script_name;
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
    // Another export to the same folders waits until this one has put both scripts in place.
    const FolderLocks locks({tournament_script_path, photo_script_path});
    // Both scripts go into temporary files beside them; whatever fails, those are removed and
    // the old scripts stay as they were.
    FileReplacement photo(photo_script_path);
    FileReplacement tournament(tournament_script_path);
    if (Status opened = photo.open(); !opened)
        return opened;
    if (Status opened = tournament.open(); !opened)
        return opened;
    if (Status written = write_export_scripts(project, QFileInfo(photo_script_path).fileName(),
                                              {tournament.device(), tournament_script_path},
                                              {photo.device(), photo_script_path}, progress);
        !written)
        return written;
    return commit_replacements({&photo, &tournament});
}

} // namespace vrk
