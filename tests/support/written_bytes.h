#pragma once

// What the editor's file writers put into a file, as bytes.

#include "files/pilot_record.h"
#include "files/tournament_project.h"

#include <QByteArray>

namespace vrk::testing {

// The pilot file of `record`. A failed write ends the test program.
QByteArray pilot_bytes(const PilotRecord& record);
// The tournament project file of `project`. A failed write ends the test program.
QByteArray project_bytes(const TournamentProject& project);

} // namespace vrk::testing
