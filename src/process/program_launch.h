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

// The one place where outside programs are started (beside the process that lets go of replaced
// files, file_release.h): no shell, no input, standard output and standard error merged into one
// channel. The process is running when this returns, or the failure says why it could not start.
// The program runs in a process group of its own (its process ID is the group's), beside a
// keeper process that ends whatever is left of that group (SIGTERM, then SIGKILL a second
// later) once the program has ended, however it ended, and when this program dies, even by
// SIGKILL; the program itself gets SIGTERM then. Processes that leave the group on purpose
// (wine's wineserver) are left alone.
Result<std::unique_ptr<QProcess>> start_process(const ProgramLaunch& launch);

// Asks the program `process` runs (started by start_process()) and every process of its group
// to end: SIGTERM now, SIGKILL a second later; finished() follows.
void end_program(QProcess& process);
// The same, waiting until the program has ended; for destructors.
void end_program_and_wait(QProcess& process);

// The program and its arguments as one would type them in a shell, for showing to the user:
// arguments with blanks or quotes are quoted.
QString command_line_text(const QString& program, const QStringList& arguments);
// The same with the launch's environment settings in front.
QString command_line_text(const ProgramLaunch& launch);

} // namespace vrk
