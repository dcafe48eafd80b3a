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

// Item numbers of the pilot file used by the block.
namespace item {
constexpr int robot = 1, quote = 2, name = 3, wins = 4, losses = 5, arm_speed = 6, arm_power = 7,
              leg_speed = 8, leg_power = 9, armor = 10, stun_resistance = 11, speed = 12,
              power = 13, endurance = 14, offense = 15, defense = 16, attitude_normal = 17,
              attitude_hyper = 18, attitude_jump = 19, attitude_def = 20, attitude_sniper = 21,
              ap_throw = 22, ap_special = 23, ap_jump = 24, ap_low = 25, ap_middle = 26,
              ap_high = 27, jump_pref = 28, move_forward_pref = 29, move_back_pref = 30, money = 31,
              learning = 32, forget = 33, color_1 = 34, color_2 = 35, color_3 = 36, winnings = 37,
              required_enemy = 38, required_max_rank = 39, required_vitality = 40,
              required_accuracy = 41, required_average_damage = 42, required_difficulty = 43,
              required_fighter = 44, secret = 45, required_enemy_on = 46, required_scrap = 47,
              required_destroy = 48, required_max_rank_on = 49, required_vitality_on = 50,
              required_accuracy_on = 51, required_average_damage_on = 52, required_fighter_on = 53,
              only_fight_once = 54, required_difficulty_on = 55, photo_filename = 56, sex = 58;
constexpr int first_check = 45, last_check = 55;
} // namespace item

bool is_check_item(int number)
{
    return (number >= item::first_check && number <= item::last_check) ||
           number >= pilot_items::first_enhancement;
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
    // Keys in capitals; these values keep their case.
    m_tournament.write_text(QStringLiteral("TOURNAMENT PIC=") + p.tournament_pic);
    m_tournament.write_text(QStringLiteral("TOURNAMENT END=") + p.tournament_end);
    m_tournament.write_text(QStringLiteral("REGISTRATION FEE=") + p.registration_fee);
    m_tournament.write_text(QStringLiteral("ASSUMED INITIAL VALUE=") + p.assumed_initial_value);
    m_tournament.write_text(QStringLiteral("WINNINGS MULTIPLIER=") + p.winnings_multiplier);
    m_tournament.write_text(QStringLiteral("ENEMY PICS=") + photo_script_name);
    m_tournament.write_text(QStringLiteral("LANGUAGE=ENGLISH"));
    m_tournament.write_text(QStringLiteral("TOURNAMENT NAME=") + p.tournament_name);
    m_tournament.write_text(QStringLiteral("BEGIN DESCRIPTION"));
    m_tournament.write_text(QStringLiteral("{WIDTH ") + p.description_width + u'}');
    m_tournament.write_text((QStringLiteral("{VMOVE ") + p.description_vmove +
                             QStringLiteral("}{SIZE ") + p.description_size +
                             QStringLiteral("}{COLOR ") + p.description_color + u'}')
                                .toUpper());
    // The description keeps its own line breaks; one line end follows it.
    m_tournament.write_text(p.description.toUpper());
    m_tournament.write_text(QStringLiteral("END DESCRIPTION"));
    const QString* pages[] = {&p.all_page_1, &p.all_page_2, &p.all_page_3, &p.all_page_4,
                              &p.all_page_5, &p.all_page_6, &p.all_page_7};
    for (int page = 0; page < 7; ++page) {
        // Tested as stored: a page of blanks is not empty.
        if (!pages[page]->isEmpty())
            m_tournament.write_text(
                (QStringLiteral("ALL PAGE%1=").arg(page + 1) + *pages[page]).toUpper());
    }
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

void ScriptWriter::write_key_value(QStringView key, QStringView value)
{
    m_line.resize(0);
    m_line += key;
    m_line += value;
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
    const auto set = [&items](int number) { return items.at(number - 1).is_number(1); };
    const auto line = [this, &items](QStringView key, int number) {
        write_key_value(key, items.at(number - 1));
    };
    const ItemValue photo_number = ItemValue::from_number(position);

    write_key_value(u"enemy=", ItemValue::from_number(enemy_number));
    line(u"name=", item::name);
    if (set(pilot_items::no_movement))
        WriteTournamentLine(u"no movement");
    line(u"robot=", item::robot);
    line(u"quote=", item::quote);
    if (set(item::secret))
        WriteTournamentLine(u"secret");
    if (set(item::required_enemy_on))
        line(u"required enemy=", item::required_enemy);
    if (set(item::required_scrap))
        WriteTournamentLine(u"required scrap");
    if (set(item::required_destroy))
        WriteTournamentLine(u"required destroy");
    if (set(item::required_max_rank_on))
        line(u"required max rank=", item::required_max_rank);
    if (set(item::required_vitality_on))
        line(u"required vitality=", item::required_vitality);
    if (set(item::required_accuracy_on))
        line(u"required accuracy=", item::required_accuracy);
    if (set(item::required_average_damage_on))
        line(u"required average damage=", item::required_average_damage);
    if (set(item::required_fighter_on))
        write_key_value(u"required fighter=",
                        fighter_number(items.at(item::required_fighter - 1).text()));
    if (set(item::only_fight_once))
        WriteTournamentLine(u"only fight once");
    if (set(item::required_difficulty_on))
        line(u"required difficulty=", item::required_difficulty);
    for (int number = pilot_items::first_enhancement; number <= pilot_items::last_enhancement;
         ++number) {
        if (!set(number))
            continue;
        // Robot counted from 1, box from 0.
        const int offset = number - pilot_items::first_enhancement;
        m_line.resize(0);
        m_line += u"enhancement ";
        append_value(m_line, ItemValue::from_number(offset / 3 + 1));
        m_line += u'=';
        append_value(m_line, ItemValue::from_number(offset % 3));
        WriteTournamentLine(m_line);
    }
    line(u"wins=", item::wins);
    line(u"losses=", item::losses);
    line(u"arm speed=", item::arm_speed);
    line(u"arm power=", item::arm_power);
    line(u"leg speed=", item::leg_speed);
    line(u"leg power=", item::leg_power);
    line(u"armor=", item::armor);
    line(u"stun resistance=", item::stun_resistance);
    write_key_value(u"photo=", photo_number);
    line(u"speed=", item::speed);
    line(u"power=", item::power);
    line(u"endurance=", item::endurance);
    line(u"offense=", item::offense);
    line(u"defense=", item::defense);
    line(u"attitude normal=", item::attitude_normal);
    line(u"attitude hyper=", item::attitude_hyper);
    line(u"attitude jump=", item::attitude_jump);
    line(u"attitude def=", item::attitude_def);
    line(u"attitude sniper=", item::attitude_sniper);
    line(u"ap throw=", item::ap_throw);
    line(u"ap special=", item::ap_special);
    line(u"ap jump=", item::ap_jump);
    line(u"ap low=", item::ap_low);
    line(u"ap middle=", item::ap_middle);
    line(u"ap high=", item::ap_high);
    line(u"jump pref=", item::jump_pref);
    line(u"move forward pref=", item::move_forward_pref);
    line(u"move back pref=", item::move_back_pref);
    line(u"learning=", item::learning);
    // The money line follows forget in the compiler's order, not in item order.
    write_key_value(u"forget=", forget_text(items.at(item::forget - 1)));
    line(u"money=", item::money);
    line(u"color 1=", item::color_1);
    line(u"color 2=", item::color_2);
    line(u"color 3=", item::color_3);
    line(u"winnings=", item::winnings);
    m_tournament.write_blank_line();
    m_tournament.write_blank_line();

    m_line.resize(0);
    m_line += u"Photo number=";
    append_value(m_line, photo_number);
    WritePhotoLine(m_line);
    m_line.resize(0);
    m_line += u"filename=";
    append_value(m_line, items.at(item::photo_filename - 1));
    WritePhotoLine(m_line);
    m_line.resize(0);
    m_line += u"sex=";
    append_value(m_line, items.at(item::sex - 1));
    WritePhotoLine(m_line);
    m_photo.write_text(u"X=0");
    m_photo.write_text(u"Y=152");
    m_photo.write_blank_line();
}

Status ScriptWriter::finish()
{
    if (Status written = m_tournament.finish(); !written)
        return written;
    return m_photo.finish();
}

Status check_pilot_for_export(const QList<ItemValue>& items, const QString& path)
{
    for (int number = 1; number <= items.size(); ++number) {
        if (number != item::forget && !is_check_item(number))
            continue;
        // An empty item counts as clear (and as a forget of 0); only a text is refused.
        const ItemValue& value = items.at(number - 1);
        if (!value.is_text())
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
