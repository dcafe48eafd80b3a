#include "export_scripts.h"

#include "files/pilot_record.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>

#include <cmath>

namespace vrk {
namespace {

// Item numbers of the pilot file used by the block.
namespace item {
constexpr int robot = 1, quote = 2, name = 3, wins = 4, losses = 5, arm_speed = 6,
              arm_power = 7, leg_speed = 8, leg_power = 9, armor = 10, stun_resistance = 11,
              speed = 12, power = 13, endurance = 14, offense = 15, defense = 16,
              attitude_normal = 17, attitude_hyper = 18, attitude_jump = 19, attitude_def = 20,
              attitude_sniper = 21, ap_throw = 22, ap_special = 23, ap_jump = 24, ap_low = 25,
              ap_middle = 26, ap_high = 27, jump_pref = 28, move_forward_pref = 29,
              move_back_pref = 30, money = 31, learning = 32, forget = 33, color_1 = 34,
              color_2 = 35, color_3 = 36, winnings = 37, required_enemy = 38,
              required_max_rank = 39, required_vitality = 40, required_accuracy = 41,
              required_average_damage = 42, required_difficulty = 43, required_fighter = 44,
              secret = 45, required_enemy_on = 46, required_scrap = 47, required_destroy = 48,
              required_max_rank_on = 49, required_vitality_on = 50, required_accuracy_on = 51,
              required_average_damage_on = 52, required_fighter_on = 53, only_fight_once = 54,
              required_difficulty_on = 55, photo_filename = 56, sex = 58;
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

void ScriptWriter::WriteTournamentLine(const QString& text) { m_tournament.write_text(text.toUpper()); }

void ScriptWriter::WritePhotoLine(const QString& text) { m_photo.write_text(text.toUpper()); }

void ScriptWriter::WritePilotBlock(int enemy_number, int position, const QList<ItemValue>& items)
{
    Q_ASSERT(items.size() >= pilot_items::count);
    const auto value = [&items](int number) { return items.at(number - 1).text(); };
    const auto set = [&items](int number) { return items.at(number - 1).is_number(1); };
    const auto line = [this](const QString& key, const QString& text) {
        WriteTournamentLine(key + text);
    };
    const QString photo_number = QString::number(position);

    line(QStringLiteral("enemy="), QString::number(enemy_number));
    line(QStringLiteral("name="), value(item::name));
    if (set(pilot_items::no_movement))
        WriteTournamentLine(QStringLiteral("no movement"));
    line(QStringLiteral("robot="), value(item::robot));
    line(QStringLiteral("quote="), value(item::quote));
    if (set(item::secret))
        WriteTournamentLine(QStringLiteral("secret"));
    if (set(item::required_enemy_on))
        line(QStringLiteral("required enemy="), value(item::required_enemy));
    if (set(item::required_scrap))
        WriteTournamentLine(QStringLiteral("required scrap"));
    if (set(item::required_destroy))
        WriteTournamentLine(QStringLiteral("required destroy"));
    if (set(item::required_max_rank_on))
        line(QStringLiteral("required max rank="), value(item::required_max_rank));
    if (set(item::required_vitality_on))
        line(QStringLiteral("required vitality="), value(item::required_vitality));
    if (set(item::required_accuracy_on))
        line(QStringLiteral("required accuracy="), value(item::required_accuracy));
    if (set(item::required_average_damage_on))
        line(QStringLiteral("required average damage="), value(item::required_average_damage));
    if (set(item::required_fighter_on))
        line(QStringLiteral("required fighter="), fighter_number(value(item::required_fighter)));
    if (set(item::only_fight_once))
        WriteTournamentLine(QStringLiteral("only fight once"));
    if (set(item::required_difficulty_on))
        line(QStringLiteral("required difficulty="), value(item::required_difficulty));
    for (int number = pilot_items::first_enhancement; number <= pilot_items::last_enhancement;
         ++number) {
        if (!set(number))
            continue;
        const int offset = number - pilot_items::first_enhancement;
        WriteTournamentLine(QStringLiteral("enhancement %1=%2").arg(offset / 3 + 1).arg(offset % 3));
    }
    line(QStringLiteral("wins="), value(item::wins));
    line(QStringLiteral("losses="), value(item::losses));
    line(QStringLiteral("arm speed="), value(item::arm_speed));
    line(QStringLiteral("arm power="), value(item::arm_power));
    line(QStringLiteral("leg speed="), value(item::leg_speed));
    line(QStringLiteral("leg power="), value(item::leg_power));
    line(QStringLiteral("armor="), value(item::armor));
    line(QStringLiteral("stun resistance="), value(item::stun_resistance));
    line(QStringLiteral("photo="), photo_number);
    line(QStringLiteral("speed="), value(item::speed));
    line(QStringLiteral("power="), value(item::power));
    line(QStringLiteral("endurance="), value(item::endurance));
    line(QStringLiteral("offense="), value(item::offense));
    line(QStringLiteral("defense="), value(item::defense));
    line(QStringLiteral("attitude normal="), value(item::attitude_normal));
    line(QStringLiteral("attitude hyper="), value(item::attitude_hyper));
    line(QStringLiteral("attitude jump="), value(item::attitude_jump));
    line(QStringLiteral("attitude def="), value(item::attitude_def));
    line(QStringLiteral("attitude sniper="), value(item::attitude_sniper));
    line(QStringLiteral("ap throw="), value(item::ap_throw));
    line(QStringLiteral("ap special="), value(item::ap_special));
    line(QStringLiteral("ap jump="), value(item::ap_jump));
    line(QStringLiteral("ap low="), value(item::ap_low));
    line(QStringLiteral("ap middle="), value(item::ap_middle));
    line(QStringLiteral("ap high="), value(item::ap_high));
    line(QStringLiteral("jump pref="), value(item::jump_pref));
    line(QStringLiteral("move forward pref="), value(item::move_forward_pref));
    line(QStringLiteral("move back pref="), value(item::move_back_pref));
    line(QStringLiteral("learning="), value(item::learning));
    // The money line follows forget in the compiler's order, not in item order.
    line(QStringLiteral("forget="), forget_text(items.at(item::forget - 1)));
    line(QStringLiteral("money="), value(item::money));
    line(QStringLiteral("color 1="), value(item::color_1));
    line(QStringLiteral("color 2="), value(item::color_2));
    line(QStringLiteral("color 3="), value(item::color_3));
    line(QStringLiteral("winnings="), value(item::winnings));
    m_tournament.write_blank_line();
    m_tournament.write_blank_line();

    WritePhotoLine(QStringLiteral("Photo number=") + photo_number);
    WritePhotoLine(QStringLiteral("filename=") + value(item::photo_filename));
    WritePhotoLine(QStringLiteral("sex=") + value(item::sex));
    WritePhotoLine(QStringLiteral("X=0"));
    WritePhotoLine(QStringLiteral("Y=152"));
    m_photo.write_blank_line();
}

Status ScriptWriter::finish()
{
    if (Status written = m_tournament.finish(); !written)
        return written;
    return m_photo.finish();
}

QString pilot_export_problem(const QList<ItemValue>& items, const QString& path)
{
    for (int number = 1; number <= items.size(); ++number) {
        if (number != item::forget && !is_check_item(number))
            continue;
        // An empty item counts as clear (and as a forget of 0); only a text is refused.
        const ItemValue& value = items.at(number - 1);
        if (!value.is_text())
            continue;
        return QStringLiteral("\"%1\": item %2 (%3) holds \"%4\" where a number belongs.")
            .arg(path)
            .arg(number)
            .arg(pilot_items::field_name(number), shown(value.text()));
    }
    return {};
}

Result<ExportScripts> build_export_scripts(const TournamentProject& project,
                                           const QString& photo_script_name)
{
    QBuffer tournament;
    QBuffer photo;
    tournament.open(QIODevice::WriteOnly);
    photo.open(QIODevice::WriteOnly);
    ScriptWriter writer(tournament, photo);
    writer.write_tournament_section(project.properties, photo_script_name);
    writer.write_photo_head();

    // Every pilot is read and checked; the first few problems are told together, so that a
    // user who moved a folder of pilots sees more than one of them at a time.
    constexpr int problems_shown = 5;
    QStringList problems;
    int problem_count = 0;
    const auto pilot_count = project.pilot_paths.size();
    for (qsizetype position = 0; position < pilot_count; ++position) {
        const QString& path = project.pilot_paths.at(position);
        const Result<QList<ItemValue>> items = read_pilot_values(path);
        QString problem = items ? pilot_export_problem(items.value(), path) : items.error();
        if (problem.isEmpty()) {
            if (problem_count == 0)
                writer.WritePilotBlock(static_cast<int>(position), static_cast<int>(position),
                                       items.value());
            continue;
        }
        if (++problem_count <= problems_shown)
            problems.append(QStringLiteral("Pilot %1 of %2 in the list: %3")
                                .arg(position + 1)
                                .arg(pilot_count)
                                .arg(problem));
    }
    if (problem_count > 0) {
        if (problem_count > problems_shown)
            problems.append(QStringLiteral("... and %1 more pilots that cannot be read.")
                                .arg(problem_count - problems_shown));
        problems.append(QStringLiteral("No script was written."));
        return Status::failure(problems.join(QStringLiteral("\n\n")));
    }
    if (Status finished = writer.finish(); !finished)
        return finished;
    return ExportScripts{tournament.data(), photo.data()};
}

Status write_export_scripts(const QString& tournament_script_path,
                            const QString& photo_script_path, const ExportScripts& scripts)
{
    const auto write_bytes = [](QIODevice& device, const QByteArray& bytes) {
        if (device.write(bytes) != bytes.size())
            return Status::failure(device.errorString());
        return Status::success();
    };
    // The photo script is committed inside the tournament script's writing: if it fails, the
    // tournament script is not replaced either.
    return write_file_atomically(tournament_script_path, [&](QIODevice& tournament) {
        if (Status written = write_bytes(tournament, scripts.tournament_script); !written)
            return written;
        Status photo = write_file_atomically(photo_script_path, [&](QIODevice& device) {
            return write_bytes(device, scripts.photo_script);
        });
        if (!photo)
            return Status::failure(QStringLiteral("the photo script could not be written. %1")
                                       .arg(photo.error()));
        return Status::success();
    });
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

Status check_export_targets(const QString& tournament_script_path,
                            const QString& photo_script_path, const QStringList& pilot_paths)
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
            const QString& script_name = script == &tournament_script_path ? tournament_name
                                                                           : photo_name;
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
                         const QString& photo_script_path)
{
    if (Status targets =
            check_export_targets(tournament_script_path, photo_script_path, project.pilot_paths);
        !targets)
        return targets;
    const Result<ExportScripts> scripts =
        build_export_scripts(project, QFileInfo(photo_script_path).fileName());
    if (!scripts)
        return scripts.status();
    return write_export_scripts(tournament_script_path, photo_script_path, scripts.value());
}

} // namespace vrk
