#pragma once

#include <QString>
#include <QStringList>

namespace vrk {

// One outside program to start without a shell and without waiting for it.
struct ProgramLaunch {
    QString program; // path of the executable (or of wine, for a DOS/Windows one)
    QStringList arguments;
    QString working_directory;

    friend bool operator==(const ProgramLaunch&, const ProgramLaunch&) = default;
};

} // namespace vrk
