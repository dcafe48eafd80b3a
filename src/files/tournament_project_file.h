#pragma once

#include "result.h"
#include "tournament_project.h"

#include <QIODevice>
#include <QString>

namespace vrk {

// The tournament project file (.tor): the 17 single-line properties, the pilot count, the
// paths, the description's length and the description itself.
namespace project_file {
inline constexpr int single_line_fields = 17;
// The pilot count is a 16-bit signed number in the file.
inline constexpr int max_pilots = 32767;
inline constexpr int count_line = single_line_fields + 1;

// The label the properties dialog shows for single-line field `index` (0..16, file order).
QString field_label(int index);
// Read and write access to single-line field `index` (0..16, file order).
QString& field(TournamentProperties& properties, int index);
const QString& field(const TournamentProperties& properties, int index);
} // namespace project_file

// A value the file could not give back unchanged (a comma, a double quote, a line break or a
// blank at either end of a single-line field or a path, or too many pilots), described for the
// user; empty when the project can be stored.
QString tournament_project_limit_problem(const TournamentProject& project);

// Refuses a project with a limit problem before writing anything.
Status write_tournament_project(QIODevice& device, const TournamentProject& project);
// Replaces the file only once the whole project has reached the disk.
Status write_tournament_project(const QString& path, const TournamentProject& project);

// `source` names the file in messages. Reads only as far as the file goes, whatever the count
// and the length lines claim.
Result<TournamentProject> read_tournament_project(QIODevice& device, const QString& source);
Result<TournamentProject> read_tournament_project(const QString& path);

} // namespace vrk
