#pragma once

#include <Qt>

namespace vrk {

// The roles of the document's pilot list model, beside Qt::DisplayRole (the entry as the
// project file holds it, relative or absolute).
// The entry's absolute path: a relative entry counts from the project file's folder.
inline constexpr int PilotPathRole = Qt::UserRole + 1;
// "Name, robot" of the pilot, once read; empty while unread or when the file is no pilot.
inline constexpr int PilotNamesRole = Qt::UserRole + 2;
// Why the file cannot be used (missing, unreadable, no pilot file); empty when it can.
inline constexpr int PilotProblemRole = Qt::UserRole + 3;
// In headerData(): true for a column whose values are numbers (the chart offers these; the
// chart's own role has the same number).
inline constexpr int NumericColumnRole = Qt::UserRole + 10;

} // namespace vrk
