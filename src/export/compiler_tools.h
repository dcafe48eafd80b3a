#pragma once

#include "export/program_launch.h"
#include "files/result.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace vrk {

// The game's two compiler tools.
inline const QString enemies_tool = QStringLiteral("enemies.exe");
inline const QString photos_tool = QStringLiteral("photos.exe");

// Where a tool given by its bare name is looked for: the folder it will run in, the editor's
// own folder, then the folders of PATH.
struct ToolSearch {
    QString working_directory;
    QString editor_directory;
    QString path_variable;

    // The editor's folder is the running program's; PATH is this process's.
    static ToolSearch from_environment(const QString& working_directory);
    QStringList folders() const;
};

// How to start `tool` with `arguments` in the search's working folder: the first file of that
// name (any case) that carries its run bit is started directly; a DOS/Windows program ("MZ")
// without one is started through wine from PATH. Fails with a message naming the tool and the
// folders searched.
Result<ProgramLaunch> find_tool(const QString& tool, const QStringList& arguments,
                                const ToolSearch& search);

struct CompilerLaunches {
    QList<ProgramLaunch> launches; // the tools that were found, enemies.exe first
    QStringList problems;          // one message per tool that was not
};

// enemies.exe with the tournament script's file name twice and photos.exe with the photo
// script's file name twice, each name one argument, both working in the photo script's folder
// (the tools find the scripts by bare name from there).
CompilerLaunches compiler_launches(const QString& tournament_script_path,
                                   const QString& photo_script_path);
CompilerLaunches compiler_launches(const QString& tournament_script_path,
                                   const QString& photo_script_path, const ToolSearch& search);

// Starts the program without a shell and without waiting for it.
Status start_detached(const ProgramLaunch& launch);

} // namespace vrk
