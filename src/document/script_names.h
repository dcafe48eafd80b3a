#pragma once

#include <QString>

namespace vrk {

// The two scripts an export last wrote for a project, as full paths.
struct ScriptNames {
    QString tournament_script;
    QString photo_script;

    friend bool operator==(const ScriptNames&, const ScriptNames&) = default;
};

} // namespace vrk
