#pragma once

#include "result.h"
#include "tournament_project.h"

#include <QIODevice>
#include <QString>

namespace vrk {

// The tournament project file (.tor): the single-line properties, the pilot count, the
// paths, the description's length and the description itself.
namespace project_file {
// The number of single-line properties: the table of fields (tournament_project_file.cpp) and
// the properties dialog's table of places have this many rows, or do not build.
inline constexpr int single_line_fields = 17;
// The pilot count is a 16-bit signed number in the file.
inline constexpr int max_pilots = 32767;
inline constexpr int count_line = single_line_fields + 1;

// Where a single-line field stands in the tournament script's head: the head's first lines,
// the tournament name, the description's width, its style (one line for all of them, upper-cased)
// and the pages after the description (upper-cased, and only those that are not empty).
enum class ScriptPart { Head, Name, Width, Style, Pages };

// One single-line field of the project file, in file order.
struct SingleLine {
    QString TournamentProperties::*member;
    // How the field is named to the user, in the properties dialog and in messages.
    const char* label;
    // What a new tournament holds.
    const char* preset;
    ScriptPart part;
    // Its text in the tournament script; %1 stands for the value.
    const char* script;
};
const SingleLine& single_line(int index);

// The label of single-line field `index` (from 0, in file order).
QString field_label(int index);
// Read and write access to single-line field `index` (from 0, in file order).
QString& field(TournamentProperties& properties, int index);
const QString& field(const TournamentProperties& properties, int index);
} // namespace project_file

// Fails for a value the file could not give back unchanged (a comma, a double quote, a line break
// or a blank at either end of a single-line field or a path, or too many pilots), naming it and
// what is wrong with it.
Status check_tournament_project_storable(const TournamentProject& project);

// Refuses a project with a limit problem before writing anything.
Status write_tournament_project(QIODevice& device, const TournamentProject& project);
// Replaces the file only once the whole project has reached the disk.
Status write_tournament_project(const QString& path, const TournamentProject& project);

// `source` names the file in messages. Reads only as far as the file goes, whatever the count
// and the length lines claim.
Result<TournamentProject> read_tournament_project(QIODevice& device, const QString& source);
Result<TournamentProject> read_tournament_project(const QString& path);

} // namespace vrk
