#include "compiler_tools.h"

#include "files/item_file.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>

namespace vrk {
namespace {

bool is_dos_program(const QString& path)
{
    QFile file(path);
    return open_for_reading(file) && file.read(2) == "MZ";
}

// Files in `folder` named `name` in any case; the exact spelling first.
QStringList files_named(const QString& folder, const QString& name)
{
    const QDir dir(folder);
    QStringList found;
    if (QFileInfo(dir.filePath(name)).isFile())
        found.append(dir.filePath(name));
    // DOS-era tools often come as ENEMIES.EXE; the file system here tells the cases apart.
    const QStringList matches =
        dir.entryList({name}, QDir::Files | QDir::System | QDir::Hidden, QDir::Name);
    for (const QString& match : matches) {
        if (match != name)
            found.append(dir.filePath(match));
    }
    return found;
}

QString find_wine(const ToolSearch& search)
{
    const QStringList path_folders =
        search.path_variable.split(QDir::listSeparator(), Qt::SkipEmptyParts);
    for (const QString& folder : path_folders) {
        const QFileInfo wine(QDir(folder).filePath(QStringLiteral("wine")));
        if (wine.isFile() && wine.isExecutable())
            return wine.absoluteFilePath();
    }
    return {};
}

} // namespace

ToolSearch ToolSearch::from_environment(const QString& working_directory)
{
    ToolSearch search;
    search.working_directory = working_directory;
    if (QCoreApplication::instance())
        search.editor_directory = QCoreApplication::applicationDirPath();
    search.path_variable = qEnvironmentVariable("PATH");
    return search;
}

QStringList ToolSearch::folders() const
{
    QStringList folders;
    const auto add = [&folders](const QString& folder) {
        // An empty PATH entry would mean "wherever the program happens to run": not searched.
        if (folder.isEmpty())
            return;
        const QString clean = QDir::cleanPath(QDir(folder).absolutePath());
        if (!folders.contains(clean))
            folders.append(clean);
    };
    add(working_directory);
    add(editor_directory);
    for (const QString& folder : path_variable.split(QDir::listSeparator(), Qt::SkipEmptyParts))
        add(folder);
    return folders;
}

Result<ProgramLaunch> find_tool(const QString& tool, const QStringList& arguments,
                                const ToolSearch& search)
{
    const QStringList folders = search.folders();
    QStringList passed_over;
    for (const QString& folder : folders) {
        for (const QString& path : files_named(folder, tool)) {
            const QFileInfo info(path);
            if (info.isExecutable())
                return ProgramLaunch{info.absoluteFilePath(), arguments, search.working_directory};
            if (is_dos_program(path)) {
                const QString wine = find_wine(search);
                if (!wine.isEmpty())
                    return ProgramLaunch{wine, QStringList{info.absoluteFilePath()} + arguments,
                                         search.working_directory};
                passed_over.append(
                    QStringLiteral("\"%1\" is a DOS/Windows program, but there is no wine in "
                                   "PATH to start it.")
                        .arg(path));
            } else {
                passed_over.append(
                    QStringLiteral("\"%1\" is neither marked as a program nor a DOS/Windows "
                                   "program.")
                        .arg(path));
            }
        }
    }
    const QString indent = QStringLiteral("\n    ");
    QString message =
        QStringLiteral("%1 was not found. Looked in:%2%3").arg(tool, indent, folders.join(indent));
    if (!passed_over.isEmpty())
        message += QStringLiteral("\nPassed over:") + indent + passed_over.join(indent);
    return Status::failure(message);
}

CompilerLaunches compiler_launches(const QString& tournament_script_path,
                                   const QString& photo_script_path)
{
    return compiler_launches(
        tournament_script_path, photo_script_path,
        ToolSearch::from_environment(QFileInfo(photo_script_path).absolutePath()));
}

CompilerLaunches compiler_launches(const QString& tournament_script_path,
                                   const QString& photo_script_path, const ToolSearch& search)
{
    // Each name is one argument, blanks and all. The compiler asks for its windows to open
    // minimised (enemies.exe) and maximised (photos.exe); on this desktop a window's state is
    // for its own program and window manager to decide, so that wish is not passed on.
    const QString tournament_name = QFileInfo(tournament_script_path).fileName();
    const QString photo_name = QFileInfo(photo_script_path).fileName();
    CompilerLaunches result;
    const std::pair<const QString*, QString> tools[] = {{&enemies_tool, tournament_name},
                                                        {&photos_tool, photo_name}};
    for (const auto& [tool, name] : tools) {
        Result<ProgramLaunch> launch = find_tool(*tool, {name, name}, search);
        if (launch)
            result.launches.append(std::move(launch).value());
        else
            result.problems.append(launch.error());
    }
    return result;
}

Status start_detached(const ProgramLaunch& launch)
{
    QProcess process;
    process.setProgram(launch.program);
    process.setArguments(launch.arguments);
    process.setWorkingDirectory(launch.working_directory);
    if (!process.startDetached())
        return Status::failure(
            QStringLiteral("Cannot start \"%1\": %2.").arg(launch.program, process.errorString()));
    return Status::success();
}

} // namespace vrk
