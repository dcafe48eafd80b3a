#pragma once

#include <QString>
#include <QStringList>

namespace vrk {

// The tournament-wide settings: the single-line texts and the multi-line description, all kept
// exactly as typed. Line breaks in the description are CR LF.
struct TournamentProperties {
    // The single-line texts start with their presets (tournament_project_file.cpp).
    TournamentProperties();

    QString tournament_pic;
    QString tournament_end;
    QString registration_fee;
    QString assumed_initial_value;
    QString winnings_multiplier;
    QString all_page_1;
    QString all_page_2;
    QString all_page_3;
    QString all_page_4;
    QString all_page_5;
    QString all_page_6;
    QString all_page_7;
    QString description_width;
    QString description_vmove;
    QString description_size;
    QString description_color;
    QString tournament_name;
    QString description = default_description();

    static QString default_description()
    {
        return QStringLiteral("Description of tournament\r\n\r\nWinnings:\r\nCompetitors:\r\n"
                              "Registration fee:\r\n");
    }

    friend bool operator==(const TournamentProperties&, const TournamentProperties&) = default;
};

// A pilot entry names its file from `folder` (the project file's) unless it is absolute. A
// plain test on the first character: a long list resolves every entry at each step, and an
// entry is a path on disk, never one of Qt's resource names.
inline bool is_relative_entry(const QString& entry)
{
    return !entry.isEmpty() && !entry.startsWith(u'/');
}

// An entry written on Windows with its drive or from the drive's root (`C:\VRK\ACE.PLR`,
// `\VRK\ACE.PLR`): no path of this system, only a name for the search beside the project.
inline bool is_windows_path_entry(const QString& entry)
{
    if (entry.startsWith(u'\\'))
        return true;
    return entry.size() >= 3 && entry.at(0).isLetter() && entry.at(0).unicode() < 128 &&
           entry.at(1) == u':' && (entry.at(2) == u'\\' || entry.at(2) == u'/');
}

inline QString resolve_entry(const QString& folder, const QString& entry)
{
    if (!is_relative_entry(entry) || folder.isEmpty())
        return entry;
    return folder.endsWith(u'/') ? folder + entry : folder + u'/' + entry;
}

// The properties plus the ordered pilot file paths.
struct TournamentProject {
    TournamentProperties properties;
    QStringList pilot_paths;

    friend bool operator==(const TournamentProject&, const TournamentProject&) = default;
};

} // namespace vrk
