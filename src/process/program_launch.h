#pragma once

#include "files/result.h"

#include <QProcess>
#include <QString>
#include <QStringList>

#include <memory>

namespace vrk {

// One outside program to start without a shell.
struct ProgramLaunch {
    QString program; // path of the executable (or of the wine or DOSBox that runs it)
    QStringList arguments;
    QString working_directory;
    // "NAME=value" settings on top of this program's own environment.
    QStringList environment = {};

    friend bool operator==(const ProgramLaunch&, const ProgramLaunch&) = default;
};

// The one place where outside programs are started: no shell, no input, standard output and
// standard error merged into one channel. The process is running when this returns, or the
// failure says why it could not start. It dies with this program, even with a killed one.
Result<std::unique_ptr<QProcess>> start_process(const ProgramLaunch& launch);

// The program and its arguments as one would type them in a shell, for showing to the user:
// arguments with blanks or quotes are quoted.
QString command_line_text(const QString& program, const QStringList& arguments);
// The same with the launch's environment settings in front.
QString command_line_text(const ProgramLaunch& launch);

} // namespace vrk
