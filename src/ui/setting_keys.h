#pragma once

#include "settings.h"

#include <QLatin1StringView>
#include <QStringList>

namespace vrk {

// One setting: where the settings file keeps it and what it holds while it is not there.
template <class T> struct SettingKey {
    QLatin1StringView key;
    T preset;

    QString name() const { return QString(key); }
};

// Every setting the editor keeps, declared here once.
namespace settings_keys {
// File "Open Recent", most recent first.
inline const SettingKey<QStringList> recent_projects{QLatin1StringView("recent/projects"), {}};
// The script names of each project's last export, as project, script, photo script triples.
inline const SettingKey<QStringList> script_names{QLatin1StringView("export/scripts"), {}};
// The Compiler window's size and place, base64.
inline const SettingKey<QStringList> compiler_place{QLatin1StringView("windows/compiler"), {}};
// The pilots table's size and place, base64, and the columns it shows by their keys, in order.
inline const SettingKey<QStringList> pilot_table_place{QLatin1StringView("PilotsTable/geometry"),
                                                       {}};
inline const SettingKey<QStringList> pilot_table_columns{QLatin1StringView("PilotsTable/columns"),
                                                         {}};
// The folder each kind of file was last chosen in.
inline const SettingKey<QStringList> pilot_folder{QLatin1StringView("folders/pilots"), {}};
inline const SettingKey<QStringList> project_folder{QLatin1StringView("folders/projects"), {}};
inline const SettingKey<QStringList> script_folder{QLatin1StringView("folders/scripts"), {}};
inline const SettingKey<QStringList> picture_folder{QLatin1StringView("folders/pictures"), {}};
} // namespace settings_keys

inline QStringList read_setting(const Settings& settings, const SettingKey<QStringList>& setting)
{
    const QStringList kept = settings.strings(setting.name());
    return kept.isEmpty() ? setting.preset : kept;
}

inline void write_setting(Settings& settings, const SettingKey<QStringList>& setting,
                          const QStringList& values)
{
    settings.set_strings(setting.name(), values);
}

} // namespace vrk
