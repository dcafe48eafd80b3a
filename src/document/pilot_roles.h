#pragma once

#include <Qt>

namespace vrk {

// The roles a model of the tournament's pilot entries answers beside Qt's own.
enum PilotRole {
    // The entry's pilot file, as an absolute path.
    PilotPathRole = Qt::UserRole + 1,
    // In headerData(): true for a column whose values are numbers (charts take these).
    NumericColumnRole = Qt::UserRole + 2,
    // What is wrong with a cell's value or the row's file, or nothing.
    PilotProblemRole = Qt::UserRole + 3,
};

} // namespace vrk
