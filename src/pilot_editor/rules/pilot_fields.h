#pragma once

#include <QString>

namespace vrk {

// The window that holds a pilot file item while the program runs.
enum class PilotWindow { Editor, SecretOptions, Photo };
PilotWindow pilot_field_window(int item);

// The caption the user sees beside the field holding pilot file item `item` ("Arm Speed",
// "Required Vitality"); a box of the enhancement grid reads "<robot> <column>", e.g. "Mirrex 2".
QString pilot_field_label(int item);

// The range caption right of the field ("0 - 9", "-400 -- 400"), or empty.
QString pilot_field_range_caption(int item);

} // namespace vrk
