// Tournament "Check": what would break the compile, with the way to mend it.
#include "main_window.h"

#include "check_window.h"
#include "export/compiler_tools.h"
#include "export/tournament_check.h"
#include "pilot_list_widget.h"
#include "ui/modal.h"

#include <QDir>
#include <QFileInfo>

namespace vrk {

// Gathers what the tournament check needs, runs the check window, acts on the findings picked
// there, and settles script names and tools for an export. check_request() collects the window's
// present state, and export_check_request() starts from the same request. A finding comes back as
// a list position with a path, and finding_row() compares both with the present list before
// anything is opened, located or renumbered. For an export, export_targets() must come first, then
// settle_dos_names(), then tools_for(), because each reads flags set by the step before.
TournamentCheckRequest MainWindow::check_request() const
{
    TournamentCheckRequest request;
    request.paths = pilot_paths();
    // Relative paths count from the current folder, as the export reads them; the check reads
    // the files beside this thread, while the folder may change.
    request.working_folder = QDir::currentPath();
    request.baseline = m_check_baseline;
    request.meant_enemies = m_meant_enemies;
    // The photos are looked for where the last export put the photo script, as its tool sees
    // names.
    if (const std::optional<ScriptNames> names = script_names()) {
        const QString folder = QFileInfo(names->photo_script).absolutePath();
        const Result<FoundTool> tool = find_tool(photos_tool, ToolSearch::from_environment(folder));
        // A tool that is not found counts as Direct, so both flags below are then false. A Windows
        // tool gives true and false, a DOS tool true and true.
        const ToolKind kind = tool ? tool.value().kind.kind : ToolKind::Direct;
        request.photos = PhotoFolder{folder, kind != ToolKind::Direct, kind == ToolKind::Dos};
    } else {
        request.photos_unchecked = QStringLiteral(
            "the photos were not checked: the tournament has not been exported yet, so there is "
            "no photo script's folder to look in (the export checks them)");
    }
    return request;
}

void MainWindow::mnutourcheck_Click()
{
    // The window is made once and used again for later checks. The connections belong inside this
    // branch: made on each call, they would run every handler several times for one click.
    if (!m_check) {
        m_check = new CheckWindow(this);
        connect(m_check, &CheckWindow::open_requested, this, &MainWindow::open_finding);
        connect(m_check, &CheckWindow::locate_requested, this, &MainWindow::locate_finding);
        connect(m_check, &CheckWindow::renumber_requested, this, &MainWindow::renumber);
        connect(m_check, &CheckWindow::check_requested, this, &MainWindow::mnutourcheck_Click);
        center_on_screen(*m_check, this);
    }
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
    // The request is built anew for each run, so "Check again", which comes back through this
    // method, sees the list as it is now.
    m_check->run(check_request());
}

// Returns the row only if the same path still stands at the same position; otherwise it tells the
// user and returns -1. If the finding was for position 3 and that pilot has since moved to 2, the
// answer is -1: the path is not searched for elsewhere. Callers need show no message of their own.
int MainWindow::finding_row(int position, const QString& path)
{
    const QStringList paths = pilot_paths();
    if (position >= 0 && position < paths.size() && paths.at(position) == path)
        return position;
    show_error(m_desktop, m_check, QStringLiteral("Tournament check"),
               QStringLiteral("The pilot list has changed since the check: \"Check again\" "
                              "shows where things stand now."));
    return -1;
}

void MainWindow::open_finding(int position, const QString& path)
{
    const int row = finding_row(position, path);
    if (row < 0)
        return;
    // The edit command takes no row, so the finding's row is made the current one first.
    List1->setCurrentRow(row);
    mnupilotedit_Click();
}

void MainWindow::locate_finding(int position, const QString& path)
{
    const int row = finding_row(position, path);
    if (row < 0)
        return;
    // locate_pilot() does not report whether it changed anything, so the paths before and after
    // are compared. A cancelled dialog or a refused file leaves them equal, and the check is not
    // run again.
    const QStringList before = pilot_paths();
    locate_pilot(row);
    if (pilot_paths() != before)
        mnutourcheck_Click();
}

void MainWindow::renumber(const TournamentFinding& finding)
{
    // A negative renumber_to means the finding has no number to offer. The row is tested first, so
    // an outdated finding gets its message in either case.
    if (finding_row(finding.position, finding.path) < 0 || finding.renumber_to < 0)
        return;
    // The finding's own row may still match although the list has become shorter at its end. With
    // 5 pilots only 0 to 4 name an enemy, and the number is used as an index further down.
    if (finding.renumber_to >= List1->count())
        return;
    const auto answer = m_desktop.show_message(
        m_check,
        {QStringLiteral("Renumber"),
         QStringLiteral("Set Required Enemy in \"%1\" to %2?\n\nOnly that number changes in the "
                        "pilot file. Every tournament that uses this pilot file sees the change.")
             .arg(finding.file)
             .arg(finding.renumber_to),
         QMessageBox::Yes | QMessageBox::No, QMessageBox::Question});
    if (answer != QMessageBox::Yes)
        return;
    // The file is written before m_meant_enemies is touched, so a failed write leaves the
    // remembered enemy as it was.
    if (Status renumbered = renumber_required_enemy(finding.file, finding.renumber_to);
        !renumbered) {
        show_error(m_desktop, m_check, QStringLiteral("File error"), renumbered.error());
        return;
    }
    // The number now names that pilot in this list's order.
    m_meant_enemies.insert(pilot_paths().at(finding.position),
                           pilot_paths().at(finding.renumber_to));
    List1->refresh_names({pilot_paths().at(finding.position)});
    mnutourcheck_Click();
}

// Remembers which pilot a Required Enemy number stands for, as a path, because the number alone
// changes its meaning when the list order does. In a list A, B, C, a 2 in A's file stores C under
// A. A path outside the list changes nothing.
void MainWindow::required_enemy_set(const QString& path)
{
    const QStringList paths = pilot_paths();
    if (!paths.contains(path))
        return;
    const PilotSummary pilot = read_pilot_summary(path);
    const std::optional<int> enemy = whole_number(pilot.required_enemy);
    // The range is tested before the number is used as an index. An unreadable file, a
    // switched-off enemy, a text that is no whole number or a number past the list's end drops the
    // earlier entry instead of keeping an outdated one.
    if (pilot.readable() && pilot.required_enemy_on && enemy && *enemy >= 0 &&
        *enemy < paths.size())
        m_meant_enemies.insert(path, paths.at(*enemy));
    else
        m_meant_enemies.remove(path);
}

// Looks up both tools and records what kinds they are. The dos_tools and foreign_tools flags add
// up over the two, while the photo_tool flags describe the photo tool alone: a DOS enemies tool
// beside a Direct photo tool sets the first pair and leaves the second false.
MainWindow::ExportTargets MainWindow::export_targets(const QString& tournament_script,
                                                     const QString& photo_script) const
{
    ExportTargets targets{tournament_script, photo_script};
    for (const QString* tool : {&enemies_tool, &photos_tool}) {
        // Each tool is looked for first in its own script's folder, where it will run.
        const QString& script = tool == &enemies_tool ? tournament_script : photo_script;
        const Result<FoundTool> found =
            find_tool(*tool, ToolSearch::from_environment(QFileInfo(script).absolutePath()));
        // A tool that is not found sets no flag, so it puts no limit on the script names.
        if (!found)
            continue;
        const ToolKind kind = found.value().kind.kind;
        targets.dos_tools = targets.dos_tools || kind == ToolKind::Dos;
        targets.foreign_tools = targets.foreign_tools || kind != ToolKind::Direct;
        if (tool == &photos_tool) {
            targets.photo_tool_dos = kind == ToolKind::Dos;
            targets.photo_tool_foreign = kind != ToolKind::Direct;
        }
    }
    return targets;
}

// Returns false only when the question is cancelled, and the export then stops. Yes puts the
// suggested paths into targets, No sets kept_long_names; names that already fit pass without a
// question.
bool MainWindow::settle_dos_names(ExportTargets& targets)
{
    // DOS tools need 8.3 names; Windows ones (through wine) no device's name such as CON.
    const ToolKind strictest = targets.dos_tools       ? ToolKind::Dos
                               : targets.foreign_tools ? ToolKind::Windows
                                                       : ToolKind::Direct;
    const QFileInfo tournament(targets.tournament_script);
    const QFileInfo photo(targets.photo_script);
    const Status tournament_fits = check_tool_file_name(tournament.fileName(), strictest);
    const Status photo_fits = check_tool_file_name(photo.fileName(), strictest);
    if (tournament_fits && photo_fits)
        return true;
    const QString tournament_name =
        tournament_fits ? tournament.fileName() : dos_name_suggestion(tournament.fileName());
    const QString photo_name =
        photo_fits ? photo.fileName() : dos_name_suggestion(photo.fileName());
    // Only the file name may change; each script stays in the folder chosen for it.
    const QString tournament_path = tournament.dir().filePath(tournament_name);
    const QString photo_path = photo.dir().filePath(photo_name);
    QString text = QStringLiteral("%1 Export as %2 and %3 instead?")
                       .arg(strictest == ToolKind::Dos
                                ? QStringLiteral("DOS tools see only 8.3 names.")
                                : QStringLiteral("Windows tools open a device for such a name."),
                            tournament_name, photo_name);
    for (const Status* fits : {&tournament_fits, &photo_fits}) {
        // This goes by the wording of the error from check_tool_file_name(), so the word "device"
        // there must stay for the reason to be shown.
        if (!*fits && fits->error().contains(u"device"))
            text += QStringLiteral("\n\n") + fits->error() + u'.';
    }
    for (const QString* path : {&tournament_path, &photo_path}) {
        const bool replaced = path == &tournament_path ? tournament_name != tournament.fileName()
                                                       : photo_name != photo.fileName();
        // Only a suggested name that differs from the given one is looked up, since Yes would
        // write to a file the user did not name.
        if (replaced && QFileInfo::exists(*path))
            text += QStringLiteral("\n\n%1 exists already and would be replaced.")
                        .arg(QFileInfo(*path).fileName());
    }
    text +=
        QStringLiteral("\n\nNo writes the names as chosen, and the %1 tools are then not "
                       "started.")
            .arg(strictest == ToolKind::Dos ? QStringLiteral("DOS") : QStringLiteral("Windows"));
    const auto answer = m_desktop.show_message(
        this, {QStringLiteral("Export to VRK"), text,
               QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Question});
    if (answer == QMessageBox::Yes) {
        targets.tournament_script = tournament_path;
        targets.photo_script = photo_path;
        return true;
    }
    if (answer == QMessageBox::No) {
        // tools_for() reads this flag later and holds back the tools that cannot work with these
        // names.
        targets.kept_long_names = true;
        return true;
    }
    return false;
}

TournamentCheckRequest MainWindow::export_check_request(const ExportTargets& targets) const
{
    TournamentCheckRequest request = check_request();
    // check_request() takes the photo folder from the remembered script names; this export's own
    // target and the tool kinds already found for it replace that.
    request.photos = PhotoFolder{QFileInfo(targets.photo_script).absolutePath(),
                                 targets.photo_tool_foreign, targets.photo_tool_dos};
    request.tournament_script = targets.tournament_script;
    request.photo_script = targets.photo_script;
    return request;
}

QList<CompilerTool> MainWindow::tools_for(const ExportTargets& targets) const
{
    QList<CompilerTool> tools = compiler_tools(targets.tournament_script, targets.photo_script);
    if (!targets.kept_long_names)
        return tools;
    // The question before the export explained why; the tool's part of the window only says so.
    for (CompilerTool& tool : tools) {
        // The tool is looked up again from its working directory, because its kind decides whether
        // it may run.
        const Result<FoundTool> found =
            find_tool(tool.name, ToolSearch::from_environment(tool.working_directory));
        // A tool that already carries a failure keeps its own message, and a Direct tool still
        // runs, as the names do not hinder it.
        if (!tool.found && found && found.value().kind.kind != ToolKind::Direct)
            tool.found = Status::failure(
                QStringLiteral("\"%1\" is a %2 program and was not started: the scripts were "
                               "written under the names chosen, which %3.")
                    .arg(found.value().path,
                         found.value().kind.kind == ToolKind::Dos ? QStringLiteral("DOS")
                                                                  : QStringLiteral("Windows"),
                         found.value().kind.kind == ToolKind::Dos
                             ? QStringLiteral("DOS cannot see")
                             : QStringLiteral("name a device for it")));
    }
    return tools;
}

} // namespace vrk
