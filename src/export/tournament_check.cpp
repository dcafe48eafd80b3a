/*
 * Checks the pilot files listed in a tournament and words what is wrong as findings. The paths are
 * resolved and read into summaries on several threads; the calling thread then walks the list in
 * order and looks at each pilot's file, its Required Enemy, repeated listings and, when a photo
 * folder is given, its photo. Summaries and paths are parallel lists joined by position, so they
 * must be equally long. Positions count from 0, as Required Enemy does, while finding_text()
 * counts pilots from 1. Only the renumbering at the end changes a pilot file.
 */
#include "tournament_check.h"

#include "export/compiler_tools.h"
#include "export/export_scripts.h"
#include "files/item_file.h"
#include "files/pilot_record.h"
#include "files/tournament_project.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>
#include <QThread>
#include <QThreadPool>
#include <QtConcurrent/QtConcurrentMap>

#include <algorithm>
#include <cmath>

namespace vrk {
namespace {

using Kind = TournamentFinding::Kind;

struct Items {
    int name = pilot_items::item_of(&PilotRecord::name);
    int robot = pilot_items::item_of(&PilotRecord::robot);
    int required_enemy = pilot_items::item_of(&PilotRecord::required_enemy);
    int required_enemy_on = pilot_items::item_of(&PilotRecord::required_enemy_on);
    int photo_filename = pilot_items::item_of(&PilotRecord::photo_filename);
};
const Items& item_numbers()
{
    // Made on the first call. The language lets one thread build a function's static while others
    // wait, which matters because summary_of() comes here from several threads at once.
    static const Items numbers;
    return numbers;
}

// Shows the number counted from 0, because that is what Required Enemy holds: Blaze at position 2
// is "Blaze (enemy 2)" here but "pilot 3 (Blaze)" in finding_text().
QString pilot_label(const QString& name, int position)
{
    return name.isEmpty() ? QStringLiteral("enemy %1").arg(position)
                          : QStringLiteral("%1 (enemy %2)").arg(name).arg(position);
}

QString file_of(const TournamentCheckRequest& request, const QString& path)
{
    return resolve_entry(
        request.working_folder.isEmpty() ? QDir::currentPath() : request.working_folder, path);
}

// Where each path is first listed.
using FirstPositions = QHash<QString, int>;

// Goes from the number itself to what it was meant to name, and returns at the first finding, so a
// pilot gets at most one about its enemy. The order matters: only after the range test may the
// number be used as an index into the paths and the pilots.
void check_required_enemy(const TournamentCheckRequest& request, const QList<PilotSummary>& pilots,
                          const FirstPositions& first_positions, int position,
                          QList<TournamentFinding>& findings)
{
    const PilotSummary& pilot = pilots.at(position);
    // An unreadable pilot has a finding of its own and no enemy to look at; with Required Enemy
    // switched off, the number is not looked at either.
    if (!pilot.readable() || !pilot.required_enemy_on)
        return;
    const qsizetype count = request.paths.size();
    TournamentFinding finding{Kind::EnemyNotWhole, position, request.paths.at(position),
                              pilot.name,          {},       {}};
    const QString change_it = QStringLiteral(
        "Open the pilot and set its Required Enemy to another pilot's enemy number (the first "
        "pilot in the list is enemy 0), or switch Required Enemy off.");
    const std::optional<int> enemy = whole_number(pilot.required_enemy);
    if (!enemy) {
        finding.problem = QStringLiteral("Required Enemy \"%1\" is not a whole number")
                              .arg(sample_for_message(pilot.required_enemy.text()));
        finding.advice = change_it;
        findings.append(finding);
        return;
    }
    // Numbers start at 0, so with 40 pilots 39 is the last that names one and 40 is refused.
    if (*enemy < 0 || *enemy >= count) {
        finding.kind = Kind::EnemyNoPilot;
        finding.problem = QStringLiteral("Required Enemy %1 names no pilot; the tournament has %2")
                              .arg(*enemy)
                              .arg(count);
        finding.advice = change_it;
        findings.append(finding);
        return;
    }
    if (*enemy == position) {
        finding.kind = Kind::EnemyItself;
        finding.problem = QStringLiteral("Required Enemy %1 names the pilot itself").arg(*enemy);
        finding.advice = change_it;
        findings.append(finding);
        return;
    }
    // Which pilot the number was meant for: the one it named at load or save, unless it was
    // set since.
    const QString& path = request.paths.at(position);
    QString meant;
    if (const auto set_since = request.meant_enemies.constFind(path);
        set_since != request.meant_enemies.cend())
        meant = set_since.value();
    else if (*enemy < request.baseline.size())
        meant = request.baseline.at(*enemy);
    // Nothing is known of the meaning when the baseline is empty or too short for the number, and
    // nothing has moved when the same path still stands there.
    if (meant.isEmpty() || meant == request.paths.at(*enemy))
        return;
    // Say the list was A, B, C, D at load, D requires enemy 1, and A has been removed since. The
    // baseline gives B for 1, the list now gives C, and B is found at 0, which is the number to
    // offer. A path no longer listed gives -1, and its name then has to be read from its file.
    const int now_at = first_positions.value(meant, -1);
    const QString meant_name =
        now_at >= 0 ? pilots.at(now_at).name : read_pilot_summary(file_of(request, meant)).name;
    const QString was = meant_name.isEmpty()
                            ? QStringLiteral("\"%1\"").arg(printable_for_message(meant))
                            : meant_name;
    const QString& now_name = pilots.at(*enemy).name;
    finding.kind = Kind::EnemyMoved;
    finding.problem =
        QStringLiteral("%1 requires enemy %2, which was %3 and is now %4")
            .arg(pilot_label(pilot.name, position))
            .arg(*enemy)
            .arg(was, now_name.isEmpty() ? QStringLiteral("\"%1\"").arg(
                                               printable_for_message(request.paths.at(*enemy)))
                                         : now_name);
    if (now_at == position) {
        // The pilot meant is this one: that number would make it name itself.
        finding.advice = QStringLiteral("%1 now stands at this pilot's own place (%2), so no "
                                        "number is offered: Required Enemy %2 would name the "
                                        "pilot itself. Open the pilot and set its Required "
                                        "Enemy to another pilot, or switch it off.")
                             .arg(was)
                             .arg(now_at);
    } else if (now_at >= 0) {
        // Set in this branch alone; in the others it keeps its -1, so that no number is offered.
        finding.renumber_to = now_at;
        finding.advice = QStringLiteral("\"Renumber\" sets Required Enemy to %1, where %2 "
                                        "stands now (this changes the pilot file).")
                             .arg(now_at)
                             .arg(was);
    } else {
        finding.advice = QStringLiteral("%1 is no longer listed: open the pilot and set its "
                                        "Required Enemy, or switch it off.")
                             .arg(was);
    }
    findings.append(finding);
}

// A file that is missing, no regular file, or no pilot file the export can read.
TournamentFinding file_finding(const PilotSummary& pilot, int position, const QString& path)
{
    using State = PilotSummary::State;
    const QString locate = QStringLiteral(
        "Use \"Locate...\" to pick the pilot file, or remove the pilot from the list.");
    // Worded anew from the path as listed, because the summary's own sentence names the resolved
    // path.
    if (pilot.state == State::Missing)
        return {Kind::Missing,
                position,
                path,
                {},
                QStringLiteral("\"%1\" does not exist").arg(printable_for_message(path)),
                locate};
    if (pilot.state == State::NotRegular)
        return {Kind::NotRegular, position, path, {}, pilot.problem, locate};
    // Unreadable is what remains, as the caller comes here only for pilots that are not
    // readable().
    return {Kind::Unreadable,
            position,
            path,
            {},
            pilot.problem,
            QStringLiteral("Open it in the pilot editor and save it again, or remove the pilot "
                           "from the list.")};
}

void check_photo(const PhotoFolder& photos, const FolderFiles& files, const QString& path,
                 const PilotSummary& pilot, int position, QList<TournamentFinding>& findings)
{
    const QString& photo = pilot.photo_filename;
    if (!pilot.readable() || photo.isEmpty())
        return;
    const PhotoLookup lookup = find_photo_as_tool_sees(photo, photos, &files);
    using Outcome = PhotoLookup::Outcome;
    // A lookup has a single outcome, so NotDosName hides whether the file is there at all; an
    // empty path tells that it is not. Such a pilot gets two findings, this one and the one about
    // its name below.
    if (lookup.outcome == Outcome::Missing || lookup.outcome == Outcome::NoFolder ||
        (lookup.outcome == Outcome::NotDosName && lookup.path.isEmpty()))
        findings.append(
            {Kind::PhotoMissing, position, path, pilot.name,
             QStringLiteral("the photo \"%1\" %2").arg(printable_for_message(photo), lookup.reason),
             lookup.outcome == Outcome::NoFolder
                 ? QStringLiteral("Export the photo script into the folder that "
                                  "holds the photos.")
                 : QStringLiteral("Put the photo file into that folder under the "
                                  "name the photo tool opens, or give the pilot the "
                                  "name of a photo that is there.")});
    if (lookup.outcome == Outcome::NotDosName) {
        // Told in the name as typed; its capitals fail the same way.
        const Status typed = check_dos_name(photo);
        // If the name as typed passes where its capitals failed, the error comes from the
        // capitals, since a Status that succeeded has none to show.
        findings.append(
            {Kind::PhotoNotDosName, position, path, pilot.name,
             QStringLiteral("the photo's name %1: the photo tool is a DOS program, which "
                            "sees only 8.3 names")
                 .arg(typed ? check_dos_name(lookup.name).error() : typed.error()),
             QStringLiteral("Rename the photo file to a name such as %1 and give the pilot "
                            "that name.")
                 .arg(dos_name_suggestion(photo))});
    }
}

} // namespace

std::optional<int> whole_number(const ItemValue& value)
{
    if (!value.is_number())
        return std::nullopt;
    const double number = value.number();
    // Far beyond any pilot count, and beyond an int.
    if (number != std::floor(number) || std::fabs(number) > 1e9)
        return std::nullopt;
    // What gets here has no fraction and lies within 1e9 of zero, so it fits an int, whose limit
    // is 2147483647. 3.5 and 2e9 were turned away above, and so was a NaN, which is unequal even
    // to itself.
    return static_cast<int>(number);
}

namespace {

// `items` is the reading thread's own: its buffer serves every file the thread reads.
PilotSummary summary_of(const QString& path, PilotItems& items)
{
    PilotSummary summary;
    // The export's check runs only on items that were read, so after a failed read the reader's
    // own error is the one kept.
    Status read = items.read(path);
    if (read)
        read = check_pilot_for_export(items, path);
    if (!read) {
        // Asked only of the few that fail: most files are read without a look at them first.
        const QFileInfo info(path);
        if (path.isEmpty() || !info.exists()) {
            summary.state = PilotSummary::State::Missing;
            summary.problem =
                QStringLiteral("\"%1\" does not exist").arg(printable_for_message(path));
            return summary;
        }
        // A folder at that path exists but is no file, so it becomes NotRegular. The state decides
        // the advice in file_finding(): locate another file, or save this one again.
        summary.state =
            info.isFile() ? PilotSummary::State::Unreadable : PilotSummary::State::NotRegular;
        summary.problem = read.error();
        // The reader's sentences end with a full stop; the findings add their own.
        if (summary.problem.endsWith(u'.'))
            summary.problem.chop(1);
        return summary;
    }
    const Items& numbers = item_numbers();
    summary.state = PilotSummary::State::Readable;
    summary.name = items.value(numbers.name).text();
    summary.robot = items.value(numbers.robot).text();
    summary.required_enemy_on = items.value(numbers.required_enemy_on).is_number(1);
    // Kept as the item's value, not as an int, so that check_required_enemy() can quote a text
    // that is no whole number.
    summary.required_enemy = items.value(numbers.required_enemy);
    summary.photo_filename = items.value(numbers.photo_filename).text();
    return summary;
}

} // namespace

PilotSummary read_pilot_summary(const QString& path)
{
    PilotItems items;
    return summary_of(path, items);
}

QList<PilotSummary> read_pilot_summaries(const QStringList& paths, const CheckProgress& progress,
                                         const CheckAbandoned& abandoned)
{
    // One summary per path is made beforehand, so the threads fill places by index: nothing is
    // appended, and the result stays in list order whichever thread finishes first.
    QList<PilotSummary> pilots(paths.size());
    // A pool of the check's own: the application's global one is left to the windows.
    QThreadPool pool;
    pool.setMaxThreadCount(std::clamp(QThread::idealThreadCount(), 1, 8));
    // Runs of files next to each other, each read by one thread with one buffer; progress is
    // told after each stretch of them.
    constexpr qsizetype run = 256;
    // 32 runs of 256 make 8192 files. A list of 10000 takes two stretches, and progress is told
    // 8192 and then 10000.
    constexpr qsizetype stretch = 32 * run;
    for (qsizetype first = 0; first < paths.size(); first += stretch) {
        QList<qsizetype> runs;
        for (qsizetype start = first; start < std::min(first + stretch, paths.size()); start += run)
            runs.append(start);
        // Taken once, before the threads start, because data() may detach the list and that must
        // not happen on several threads at once. The runs do not overlap, so no summary is written
        // by two threads.
        PilotSummary* const out = pilots.data();
        // Returns only when the whole stretch is done, so progress is told on the calling thread
        // and never while files are being read.
        QtConcurrent::blockingMap(&pool, runs, [&paths, &abandoned, out](qsizetype start) {
            PilotItems items;
            const qsizetype end = std::min(start + run, paths.size());
            // A file on a slow disk may take long: a program that is ending waits for no more.
            for (qsizetype index = start; index < end && !(abandoned && abandoned()); ++index)
                out[index] = summary_of(paths.at(index), items);
        });
        // Asked again here because the threads only leave their own runs early. Breaking before
        // progress is told keeps pilots that were skipped from being counted as read.
        if (abandoned && abandoned())
            break;
        if (progress)
            progress(std::min(first + stretch, paths.size()), paths.size());
    }
    return pilots;
}

FolderFiles::FolderFiles(const QString& folder) : m_folder(folder)
{
    const QDir dir(folder);
    m_exists = dir.exists();
    // entryList() leaves out hidden and system files unless asked for them, and a photo marked so
    // would then be reported as missing.
    for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        m_names.insert(name);
        m_by_lower[name.toLower()].append(name);
    }
}

QStringList FolderFiles::named(const QString& name, bool any_case) const
{
    QStringList found;
    if (m_names.contains(name))
        found.append(name);
    if (any_case) {
        // Adds the other spellings after the exact one, which is skipped here so that it is not
        // listed twice. Where a folder holds both "Ace.pcx" and "ACE.PCX", asking for "ACE.PCX"
        // gives that first, and find_photo_as_tool_sees() takes the first.
        for (const QString& other : m_by_lower.value(name.toLower())) {
            if (other != name)
                found.append(other);
        }
    }
    return found;
}

PhotoFolder photo_folder_of_script(const QString& photo_script)
{
    const QString folder = QFileInfo(photo_script).absolutePath();
    const Result<FoundTool> tool = find_tool(photos_tool, ToolSearch::from_environment(folder));
    // A tool that was not found counts as Direct: names must then match in their exact case, and
    // no 8.3 name is demanded.
    const ToolKind kind = tool ? tool.value().kind.kind : ToolKind::Direct;
    return PhotoFolder{folder, kind != ToolKind::Direct, kind == ToolKind::Dos};
}

PhotoLookup find_photo_as_tool_sees(const QString& photo_name, const PhotoFolder& photos,
                                    const FolderFiles* files)
{
    // Holds the listing for the rest of this function when the caller gave none; `files` then
    // points into it.
    std::optional<FolderFiles> read_now;
    if (!files)
        files = &read_now.emplace(photos.folder);
    PhotoLookup lookup;
    // The photo script writes the name in capitals, and that is the name the tool opens.
    lookup.name = script_upper_case(photo_name);
    using Outcome = PhotoLookup::Outcome;
    if (!files->exists()) {
        lookup.outcome = Outcome::NoFolder;
        lookup.reason = QStringLiteral("cannot be looked for: the photo script's folder \"%1\" "
                                       "does not exist")
                            .arg(printable_for_message(photos.folder));
        return lookup;
    }
    const QStringList found = files->named(lookup.name, photos.case_insensitive);
    // Filled in before the name is judged, because check_photo() takes an empty path with
    // NotDosName to mean that the file is missing as well.
    if (!found.isEmpty())
        lookup.path = QDir(photos.folder).filePath(found.constFirst());
    // Comes before Found is given: a file that is there is still out of a DOS tool's reach under a
    // name that is not 8.3.
    if (photos.dos_names && !check_dos_name(lookup.name)) {
        lookup.outcome = Outcome::NotDosName;
        lookup.reason = QStringLiteral("cannot be opened by a DOS program: %1")
                            .arg(check_dos_name(lookup.name).error());
        return lookup;
    }
    if (!found.isEmpty()) {
        lookup.outcome = Outcome::Found;
        return lookup;
    }
    lookup.outcome = Outcome::Missing;
    // Only for the message. If the tool tells cases apart and the folder holds "ace.pcx" while
    // "ACE.PCX" is opened, the user learns that the capitals are the trouble. For a tool that
    // ignores case this list is empty too, since the search above already took in every spelling.
    const QStringList other_case = files->named(lookup.name, true);
    if (lookup.name != photo_name || !other_case.isEmpty())
        lookup.reason =
            QStringLiteral("is not in the photo script's folder \"%1\" as the photo tool opens "
                           "it, \"%2\"%3")
                .arg(printable_for_message(photos.folder), printable_for_message(lookup.name),
                     other_case.isEmpty()
                         ? QString()
                         : QStringLiteral(" (there is \"%1\", and this photo tool tells the "
                                          "cases apart)")
                               .arg(printable_for_message(other_case.constFirst())));
    else
        lookup.reason = QStringLiteral("is not in the photo script's folder \"%1\"")
                            .arg(printable_for_message(photos.folder));
    return lookup;
}

QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const CheckProgress& progress,
                                          const CheckAbandoned& abandoned)
{
    QStringList files;
    files.reserve(request.paths.size());
    for (const QString& path : request.paths)
        files.append(file_of(request, path));
    const QList<PilotSummary> pilots = read_pilot_summaries(files, progress, abandoned);
    // Pilots left unread still have the state Missing they were made with, so going on would
    // report files as missing that nobody looked for.
    if (abandoned && abandoned())
        return {};
    return check_tournament(request, pilots);
}

QList<TournamentFinding> check_tournament(const TournamentCheckRequest& request,
                                          const QList<PilotSummary>& pilots)
{
    Q_ASSERT(pilots.size() == request.paths.size());
    QList<TournamentFinding> findings;
    FirstPositions first_positions;
    first_positions.reserve(request.paths.size());
    // A repeated path keeps its first position. Both the note on repeats and the number offered
    // for a moved enemy rely on that.
    for (int position = 0; position < request.paths.size(); ++position) {
        if (!first_positions.contains(request.paths.at(position)))
            first_positions.insert(request.paths.at(position), position);
    }
    // The folder is listed once for the whole check, not once for each pilot's photo.
    std::optional<FolderFiles> photo_names;
    if (request.photos)
        photo_names.emplace(request.photos->folder);
    for (int position = 0; position < request.paths.size(); ++position) {
        const QString& path = request.paths.at(position);
        const PilotSummary& pilot = pilots.at(position);
        if (!pilot.readable())
            findings.append(file_finding(pilot, position, path));
        check_required_enemy(request, pilots, first_positions, position, findings);
        // Only the later entries get the note: with one path at positions 0 and 4, the entry at 4
        // is said to repeat pilot 1.
        if (const int first = first_positions.value(path); first != position)
            findings.append(
                {Kind::ListedTwice, position, path, pilot.name,
                 QStringLiteral("the same file as pilot %1 is listed again").arg(first + 1),
                 QStringLiteral("If the same pilot is not meant to fight twice, "
                                "remove one of them.")});
        if (photo_names)
            check_photo(*request.photos, *photo_names, path, pilot, position, findings);
    }
    // Done before the finding about the scripts is added, as that one has no path to resolve.
    for (TournamentFinding& finding : findings)
        finding.file = file_of(request, finding.path);
    // Goes to the front with position -1, which makes finding_text() leave out the pilot. Without
    // a tournament script there is nothing to compare.
    if (const std::optional<ScriptsApart> apart =
            request.tournament_script.isEmpty()
                ? std::nullopt
                : scripts_apart(request.tournament_script, request.photo_script))
        findings.prepend({Kind::ScriptsApart, -1, {}, {}, apart->problem, apart->advice});
    return findings;
}

QString finding_text(const TournamentFinding& finding)
{
    if (finding.position < 0) {
        // No "pilot 3:" comes before this text, so the problem opens the sentence and needs a
        // capital.
        QString text = finding.problem;
        if (!text.isEmpty())
            text[0] = text[0].toUpper();
        return text;
    }
    QString pilot = QStringLiteral("pilot %1").arg(finding.position + 1);
    if (!finding.pilot_name.isEmpty())
        pilot += QStringLiteral(" (%1)").arg(finding.pilot_name);
    return QStringLiteral("%1: %2").arg(pilot, finding.problem);
}

QString finding_line(const QString& source, const TournamentFinding& finding)
{
    return QStringLiteral("%1: %2").arg(printable_for_message(source), finding_text(finding));
}

// Works on the bytes of the file instead of writing all items anew. It finds the item's line, puts
// the number there, reads the old and the new bytes as pilot files and compares them item by item.
// Each failure on the way returns before anything is written.
Status renumber_required_enemy(const QString& path, int enemy)
{
    QFile file(path);
    if (Status opened = open_for_reading(file); !opened)
        return opened;
    const QByteArray old_bytes = file.readAll();
    // readAll() gives back what it got even when reading broke off, and writing that back would
    // cut the file short.
    if (file.error() != QFile::NoError)
        return Status::failure(QStringLiteral("Cannot read \"%1\": %2.")
                                   .arg(printable_for_message(path), file.errorString()));
    // Closed before the file is replaced at the end, which Windows may refuse while it is open.
    file.close();

    const int line = item_numbers().required_enemy;
    qsizetype start = 0;
    // Item n is expected on line n, so n - 1 line ends are passed. For item 3 in "Ace\n2\n7\n",
    // start goes from 0 to 4 and then to 6, where the 7 stands. It turns -1 when the lines run
    // out, which ends the loop.
    for (int skipped = 1; skipped < line && start >= 0; ++skipped) {
        start = old_bytes.indexOf('\n', start);
        if (start >= 0)
            ++start;
    }
    const QString refused =
        QStringLiteral(
            "\"%1\" was not changed: its item %2 (required_enemy) is not on a line of its own, as "
            "the pilot editor writes it. Open the pilot in the pilot editor and set Required Enemy "
            "there.")
            .arg(printable_for_message(path))
            .arg(line);
    if (start < 0)
        return Status::failure(refused);
    // The last line may lack a line end and then reaches to the end of the file.
    qsizetype end = old_bytes.indexOf('\n', start);
    if (end < 0)
        end = old_bytes.size();
    // The carriage return of a Windows line end stays out of the range replaced, so the line keeps
    // its ending. On an empty line the byte before `end` belongs to the line above or does not
    // exist, hence the first test.
    if (end > start && old_bytes.at(end - 1) == '\r')
        --end;
    const QByteArray number = QByteArray::number(enemy);
    QByteArray new_bytes = old_bytes;
    new_bytes.replace(start, end - start, number);

    // Every other item must read back as it was: otherwise the line replaced held more than
    // Required Enemy.
    const auto values_of = [&path](const QByteArray& bytes) {
        QBuffer buffer;
        buffer.setData(bytes);
        buffer.open(QIODevice::ReadOnly);
        return read_pilot_values(buffer, path);
    };
    // If the old bytes cannot be read, the reader's own error is given. If only the new ones fail,
    // the edit broke the file, and the advice to use the pilot editor applies.
    const Result<QList<ItemValue>> before = values_of(old_bytes);
    if (!before)
        return Status::failure(QStringLiteral("\"%1\" was not changed: %2")
                                   .arg(printable_for_message(path), before.error()));
    const Result<QList<ItemValue>> after = values_of(new_bytes);
    if (!after)
        return Status::failure(refused);
    // Items are numbered from 1 but listed from 0. The changed item must now read as exactly
    // `enemy`; comparing it with its old value would refuse every real change.
    for (int number_read = 1; number_read <= pilot_items::count; ++number_read) {
        const ItemValue& value = after.value().at(number_read - 1);
        const bool same = number_read == line ? value.is_number(enemy)
                                              : value == before.value().at(number_read - 1);
        if (!same)
            return Status::failure(refused);
    }
    return write_files_atomically({{path, new_bytes}});
}

} // namespace vrk
