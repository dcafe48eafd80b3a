/*
 * Holds a tournament's state and keeps track of whether it differs from an unchanged copy. An edit
 * is pushed on the undo stack as a command; the commands change the entries and properties through
 * the private functions, which adjust the count of differing positions, call update_changed() and
 * emit the signals. New, load, recovery and save bypass the stack and end in take_as_unchanged(),
 * which sets a new unchanged copy and clears what belonged to the old one. Relative entries count
 * from m_folder, so the file has to be set before loaded entries reach the model.
 */
#include "tournament_document.h"

#include "document_commands.h"
#include "pilot_list_model.h"

#include "export/export_scripts.h"
#include "files/pilot_record.h"

#include <QDir>
#include <QFileInfo>
#include <QUndoStack>

#include <algorithm>

namespace vrk {

// The model gets resolve() as a callback instead of a folder, so it follows m_folder whenever the
// file changes. m_folder is constructed after the model, so the callback may run only once the
// document is built.
TournamentDocument::TournamentDocument(QObject* parent)
    : QObject(parent),
      m_model(new PilotListModel([this](const QString& entry) { return resolve(entry); }, this)),
      m_undo(new QUndoStack(this))
{
}

TournamentDocument::~TournamentDocument()
{
    // The commands reach into the document as they go.
    m_undo->disconnect(this);
    // Deleted here because QObject would delete its children only after this class's members are
    // gone.
    delete m_undo;
    m_undo = nullptr;
}

const QStringList& TournamentDocument::pilot_entries() const
{
    return m_model->entries();
}

int TournamentDocument::pilot_count() const
{
    return int(pilot_entries().size());
}

QString TournamentDocument::resolve(const QString& entry) const
{
    if (!is_relative_entry(entry))
        return entry;
    return resolve_entry(m_folder.isEmpty() ? QDir::currentPath() : m_folder, entry);
}

// The row must be in range; at() does not allow for any other.
QString TournamentDocument::pilot_path(int row) const
{
    return resolve(pilot_entries().at(row));
}

QStringList TournamentDocument::pilot_paths() const
{
    QStringList paths;
    paths.reserve(pilot_count());
    for (const QString& entry : pilot_entries())
        paths.append(resolve(entry));
    return paths;
}

TournamentProject TournamentDocument::project() const
{
    return {m_properties, pilot_entries()};
}

// push() runs the command's redo at once, so the entries are in the list when this returns. An
// empty list leaves no step on the history.
void TournamentDocument::add_pilots(const QStringList& entries)
{
    if (!entries.isEmpty())
        m_undo->push(new AddPilotsCommand(*this, entries));
}

void TournamentDocument::remove_pilot(int row)
{
    if (row >= 0 && row < pilot_count())
        m_undo->push(new RemovePilotCommand(*this, row));
}

void TournamentDocument::move_pilot(int from, int to)
{
    if (from == to || from < 0 || to < 0 || from >= pilot_count() || to >= pilot_count())
        return;
    m_undo->push(new MovePilotCommand(*this, from, to));
}

void TournamentDocument::replace_pilots(const QStringList& entries)
{
    if (entries != pilot_entries())
        m_undo->push(new ReplacePilotsCommand(*this, entries));
}

void TournamentDocument::relink(const QList<int>& rows, const QStringList& paths,
                                const QString& text)
{
    if (!rows.isEmpty())
        m_undo->push(new RelinkCommand(*this, rows, paths, text));
}

void TournamentDocument::set_properties(const TournamentProperties& properties, int edit)
{
    if (properties == m_properties)
        return;
    m_undo->push(new PropertiesCommand(*this, m_properties, properties, edit,
                                       QStringLiteral("Tournament properties")));
}

void TournamentDocument::reset_properties()
{
    if (m_properties == TournamentProperties{})
        return;
    // Edit number 0 keeps the reset a step of its own, apart from the edits of a properties
    // dialog.
    m_undo->push(new PropertiesCommand(*this, m_properties, TournamentProperties{}, 0,
                                       QStringLiteral("Reset tournament properties")));
}

void TournamentDocument::reset()
{
    m_undo->clear();
    m_script_names.reset();
    apply_properties(TournamentProperties{});
    // The entries go straight to the model here, without recount(), so m_differing is out of date
    // until take_as_unchanged() counts it afresh.
    m_model->reset_entries({});
    take_as_unchanged({}, {});
    Q_EMIT pilots_changed();
    Q_EMIT replaced();
}

Result<TournamentProject> TournamentDocument::read(const QString& path)
{
    return read_tournament_project(path);
}

void TournamentDocument::take_loaded(const QString& path, const TournamentProject& project)
{
    m_undo->clear();
    m_script_names.reset();
    // The folder first: the entries count from it.
    set_file(path);
    apply_properties(project.properties);
    m_model->reset_entries(project.pilot_paths);
    take_as_unchanged(path, project);
    Q_EMIT pilots_changed();
    Q_EMIT replaced();
}

Status TournamentDocument::load(const QString& path)
{
    Result<TournamentProject> project = read(path);
    if (!project)
        return Status::failure(project.error());
    take_loaded(path, project.value());
    return Status::success();
}

void TournamentDocument::take_recovered(const TournamentRecovery& recovered)
{
    // Stays an empty project with preset properties when there is no file or it cannot be read;
    // the recovered tournament is then compared with that.
    TournamentProject on_disk;
    if (!recovered.project_file.isEmpty()) {
        if (Result<TournamentProject> read = read_tournament_project(recovered.project_file); read)
            on_disk = std::move(read).value();
    }
    m_undo->clear();
    set_file(recovered.project_file);
    apply_properties(recovered.project.properties);
    m_model->reset_entries(recovered.project.pilot_paths);
    take_as_unchanged(recovered.project_file, on_disk);
    // This and the two assignments below must follow take_as_unchanged(), which clears the script
    // names and replaces the check's memory. Without any script name the optional stays unset.
    if (!recovered.tournament_script.isEmpty() || !recovered.photo_script.isEmpty())
        m_script_names = ScriptNames{recovered.tournament_script, recovered.photo_script};
    m_check_baseline = recovered.check_baseline;
    m_meant_enemies = recovered.meant_enemies;
    // Unsaved work, whatever the file on disk holds now.
    mark_changed();
    Q_EMIT pilots_changed();
    Q_EMIT replaced();
}

Status TournamentDocument::check_storable() const
{
    return check_tournament_project_storable(project());
}

Status TournamentDocument::save()
{
    Q_ASSERT(!m_file.isEmpty());
    return write(m_file);
}

Status TournamentDocument::save_as(const QString& path)
{
    const QString folder = QFileInfo(path).absolutePath();
    // Canonical paths make two spellings of one folder, such as through a symbolic link, count as
    // the same. A folder that does not exist has an empty one; write() then gives the result.
    if (m_folder.isEmpty() || QFileInfo(folder).canonicalFilePath().isEmpty() ||
        QFileInfo(folder).canonicalFilePath() == QFileInfo(m_folder).canonicalFilePath())
        return write(path);
    // Relative entries stay relative, now to the new file's folder, so that they name the
    // same files. A Windows path stays as written: the search beside the project needs its name.
    const QStringList before = pilot_entries();
    QList<int> rows;
    QStringList moved;
    for (int row = 0; row < before.size(); ++row) {
        const QString& entry = before.at(row);
        if (!is_relative_entry(entry) || is_windows_path_entry(entry))
            continue;
        rows.append(row);
        // For example, "bots/a" of a project in /old, saved to /new, is resolved to /old/bots/a
        // and becomes "../old/bots/a".
        moved.append(QDir(folder).relativeFilePath(resolve(entry)));
    }
    if (rows.isEmpty())
        return write(path);
    TournamentProject written{m_properties, before};
    for (qsizetype at = 0; at < rows.size(); ++at)
        written.pilot_paths[rows.at(at)] = moved.at(at);
    // Written from a copy before anything in the document changes, so a failed save leaves the
    // entries, the file and the history as they were.
    if (Status saved = write_tournament_project(path, written); !saved)
        return saved;
    set_file(path);
    // The entries now count from the new folder; they are the same files as before.
    QStringList entries = pilot_entries();
    for (qsizetype at = 0; at < rows.size(); ++at)
        entries[rows.at(at)] = moved.at(at);
    // Earlier steps were made with entries that count from the old folder; undoing or redoing one
    // now could make an entry name another file.
    m_undo->clear();
    m_model->reset_entries(entries);
    take_as_unchanged(path, written);
    Q_EMIT pilots_changed();
    Q_EMIT saved(m_file);
    return Status::success();
}

// A failure returns before the file and the unchanged state are touched, so the tournament stays
// as changed as it was.
Status TournamentDocument::write(const QString& path)
{
    const TournamentProject written = project();
    if (Status saved = write_tournament_project(path, written); !saved)
        return saved;
    set_file(path);
    take_as_unchanged(path, written);
    Q_EMIT saved(m_file);
    return Status::success();
}

void TournamentDocument::keep_mine()
{
    // Set before mark_changed(), so that whoever hears changed_changed() already finds kept_mine()
    // true.
    m_kept_mine = true;
    mark_changed();
}

void TournamentDocument::mark_changed()
{
    // Overrides the comparison in update_changed(): even undoing back to equal contents leaves the
    // tournament changed until take_as_unchanged() clears the flag.
    m_marked_changed = true;
    // No step of the history is the file on disk any more.
    m_undo->resetClean();
    update_changed();
}

void TournamentDocument::set_unsaved_script_names(const std::optional<ScriptNames>& names)
{
    m_script_names = names;
}

// enemy_meant() looks the key up by the entry's text as listed, so a key spelled otherwise is not
// found. A second call for the same key replaces the first.
void TournamentDocument::set_meant_enemy(const QString& path, const QString& meant)
{
    m_meant_enemies.insert(path, meant);
}

void TournamentDocument::forget_meant_enemy(const QString& path)
{
    m_meant_enemies.remove(path);
}

QString TournamentDocument::enemy_meant(int row, int enemy) const
{
    // What was set since the baseline goes before it. Otherwise the number is an index into the
    // baseline: with A, B, C as loaded, enemy 1 means B wherever B stands now, and enemy 3 gives
    // an empty string.
    if (const auto set_since = m_meant_enemies.constFind(pilot_entries().at(row));
        set_since != m_meant_enemies.cend())
        return set_since.value();
    return enemy >= 0 && enemy < m_check_baseline.size() ? m_check_baseline.at(enemy) : QString();
}

void TournamentDocument::take_check_baseline()
{
    m_check_baseline = pilot_entries();
    m_meant_enemies.clear();
}

// Correct only if `change` alters no comparison outside [first, last). The range is counted under
// the old list and again under the new one, and only the difference enters m_differing.
template <class Change> void TournamentDocument::recount(int first, int last, Change change)
{
    m_differing -= count_differing(first, last);
    change();
    m_differing += count_differing(first, last);
}

void TournamentDocument::insert_entries(int row, const QStringList& entries)
{
    const int after = pilot_count() + int(entries.size());
    // An insertion shifts everything after it, so the range runs to the end of the longer list.
    // With A, B, C unchanged, inserting X at 1 gives A, X, B, C: positions 1 and 2 differ and 3 is
    // past the unchanged end, so the count goes from 0 to 3.
    recount(row, std::max(after, int(m_unchanged.pilot_paths.size())),
            [&] { m_model->insert_entries(row, entries); });
    update_changed();
    Q_EMIT pilots_changed();
}

void TournamentDocument::remove_entries(int row, int count)
{
    // The arguments are worked out before the removal, so the range covers the list at its old
    // length.
    recount(row, std::max(pilot_count(), int(m_unchanged.pilot_paths.size())),
            [&] { m_model->remove_entries(row, count); });
    update_changed();
    Q_EMIT pilots_changed();
}

void TournamentDocument::move_entry(int from, int to)
{
    // Only the entries between the two places shift; a move from 3 to 1 recounts positions 1 to 3.
    recount(std::min(from, to), std::max(from, to) + 1, [&] { m_model->move_entry(from, to); });
    update_changed();
    Q_EMIT pilots_changed();
}

void TournamentDocument::set_entries(const QList<int>& rows, const QStringList& entries)
{
    // The rows may lie far apart, so each is counted alone. A row must be listed only once, or its
    // difference would be counted twice.
    for (const int row : rows)
        m_differing -= count_differing(row, row + 1);
    m_model->set_entries(rows, entries);
    for (const int row : rows)
        m_differing += count_differing(row, row + 1);
    update_changed();
    Q_EMIT pilots_changed();
}

void TournamentDocument::replace_entries(const QStringList& entries)
{
    const int longest =
        int(std::max({qsizetype(pilot_count()), entries.size(), m_unchanged.pilot_paths.size()}));
    recount(0, longest, [&] { m_model->reset_entries(entries); });
    update_changed();
    Q_EMIT pilots_changed();
}

void TournamentDocument::apply_properties(const TournamentProperties& properties)
{
    if (properties == m_properties)
        return;
    m_properties = properties;
    update_changed();
    Q_EMIT properties_changed();
}

// Call this after the model and properties hold their new values: the count and the check's
// baseline are taken from them as they stand.
void TournamentDocument::take_as_unchanged(const QString& file, const TournamentProject& project)
{
    set_file(file);
    m_unchanged = project;
    m_differing =
        count_differing(0, int(std::max(qsizetype(pilot_count()), m_unchanged.pilot_paths.size())));
    m_marked_changed = false;
    m_kept_mine = false;
    m_undo->setClean();
    m_script_names.reset();
    take_check_baseline();
    update_changed();
}

void TournamentDocument::set_file(const QString& file)
{
    const QString absolute =
        file.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    if (absolute == m_file)
        return;
    // File and folder change together before the signal, so a listener that resolves entries gets
    // the new folder. m_file has native separators, while m_folder keeps Qt's forward slashes.
    m_file = absolute;
    m_folder = file.isEmpty() ? QString() : QFileInfo(file).absolutePath();
    Q_EMIT file_changed(m_file);
}

void TournamentDocument::update_changed()
{
    const bool changed =
        m_marked_changed || m_properties != m_unchanged.properties || m_differing > 0;
    // Announces only a real switch, so a run of edits to a changed tournament emits nothing more.
    if (changed == m_changed)
        return;
    m_changed = changed;
    Q_EMIT changed_changed(changed);
}

int TournamentDocument::count_differing(int first, int last) const
{
    const QStringList& entries = pilot_entries();
    const QStringList& unchanged = m_unchanged.pilot_paths;
    int differing = 0;
    // Callers may pass an end beyond both lists, as recount() does when the list shrinks; it is
    // cut to the longer one. With 2 entries against 3 unchanged ones, position 2 counts as
    // differing and position 3 is not looked at.
    last = std::min(last, int(std::max(entries.size(), unchanged.size())));
    for (int at = first; at < last; ++at) {
        if (at >= entries.size() || at >= unchanged.size() || entries.at(at) != unchanged.at(at))
            ++differing;
    }
    return differing;
}

} // namespace vrk
