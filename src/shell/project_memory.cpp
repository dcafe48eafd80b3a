/*
 * Keeps two lists in the settings: the recent projects, and the script names belonging to each
 * project. Both put the newest first and drop the oldest beyond a limit. Each change reads the
 * whole list, alters it and writes it back, so nothing is cached here.
 */
#include "project_memory.h"

#include "ui/setting_keys.h"

#include <QDir>
#include <QFileInfo>

namespace vrk {
namespace {

const QString recent_key = settings_keys::recent_projects.name();
// One entry per project: its path, then its tournament and photo scripts.
const QString script_names_key = settings_keys::script_names.name();
constexpr qsizetype entry_size = 3;

// Makes a path absolute with the platform's separators, so one file reached by different relative
// paths is listed once.
QString same_form(const QString& path)
{
    return QDir::toNativeSeparators(QFileInfo(path).absoluteFilePath());
}

} // namespace

QStringList RecentProjects::files() const
{
    QStringList files = m_settings.strings(recent_key);
    files.removeAll(QString());
    return files.mid(0, max_count);
}

void RecentProjects::add(const QString& path)
{
    QStringList list = files();
    const QString file = same_form(path);
    // Removing before prepending moves a known project to the front: A, B, C with B added becomes
    // B, A, C.
    list.removeAll(file);
    list.prepend(file);
    keep(list);
}

void RecentProjects::remove(const QString& path)
{
    QStringList list = files();
    // Compared as given, without same_form, so the path should be one that files() returned.
    list.removeAll(path);
    keep(list);
}

void RecentProjects::clear()
{
    keep({});
}

void RecentProjects::keep(const QStringList& files)
{
    m_settings.set_strings(recent_key, files.mid(0, max_count));
}

std::optional<ScriptNames> kept_script_names(const Settings& settings, const QString& project)
{
    const QStringList kept = settings.strings(script_names_key);
    // A last entry cut short (the file edited by hand) counts as none.
    for (qsizetype at = 0; at + entry_size <= kept.size(); at += entry_size) {
        if (kept.at(at) == project)
            return ScriptNames{kept.at(at + 1), kept.at(at + 2)};
    }
    return std::nullopt;
}

void keep_script_names(Settings& settings, const QString& project,
                       const std::optional<ScriptNames>& names)
{
    const QStringList kept = settings.strings(script_names_key);
    QStringList entries;
    // Without names the project's entry is only left out below, which forgets it.
    if (names)
        entries << project << names->tournament_script << names->photo_script;
    for (qsizetype at = 0; at + entry_size <= kept.size(); at += entry_size) {
        if (kept.at(at) != project &&
            entries.size() < qsizetype(max_projects_with_script_names) * entry_size)
            entries << kept.mid(at, entry_size);
    }
    settings.set_strings(script_names_key, entries);
}

} // namespace vrk
