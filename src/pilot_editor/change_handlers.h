#pragma once

#include "files/pilot_record.h"

#include <span>

namespace vrk {

class PilotEditor;
class SecretOptionsDialog;

// A ruled box's change handler, which runs whenever the box's text changes, also when the
// program changes it. Named by pointer, so a handler that is renamed or missing does not build.
template <class Window> struct ChangeHandler {
    QString PilotRecord::*field; // the record's field the box holds
    void (Window::*handler)();
};

// Every ruled box of the two windows with its handler.
std::span<const ChangeHandler<PilotEditor>> editor_change_handlers();
std::span<const ChangeHandler<SecretOptionsDialog>> secret_options_change_handlers();

} // namespace vrk
