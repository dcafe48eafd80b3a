#pragma once

#include "document/script_names.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vrk {

class Settings;

// The project files saved or loaded lately, most recent first, as File "Open Recent" lists them.
class RecentProjects {
public:
    static constexpr int max_count = 10;

    explicit RecentProjects(Settings& settings) : m_settings(settings) {}

    QStringList files() const;
    // Puts `path` first, once; the oldest beyond max_count go.
    void add(const QString& path);
    void remove(const QString& path);
    void clear();

private:
    void keep(const QStringList& files);

    Settings& m_settings;
};

// How many projects' script names are kept; the ones used longest ago go first.
inline constexpr int max_projects_with_script_names = 50;

// The script names kept for the project file `project` (a canonical path), or nothing.
std::optional<ScriptNames> kept_script_names(const Settings& settings, const QString& project);
// Keeps `names` for `project`; nothing: forgets the ones kept for it.
void keep_script_names(Settings& settings, const QString& project,
                       const std::optional<ScriptNames>& names);

} // namespace vrk
