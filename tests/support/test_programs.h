#pragma once

#include <QString>

namespace vrk::testing {

// The path of the program `name` built beside the tests (the folder in VRK_TEST_BIN).
QString test_program(const QString& name);
// Copies the stand-in compiler tool to `path`, over any file there, with its run bit.
void install_stand_in(const QString& path);

} // namespace vrk::testing
