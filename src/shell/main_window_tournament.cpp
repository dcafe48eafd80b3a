// File "Save", "Load" and "Export to VRK".
#include "main_window.h"

#include "compiler_window.h"

#include "export/compiler_tools.h"
#include "export/export_scripts.h"
#include "export/tournament_check.h"
#include "export_job.h"
#include "files/tournament_project_file.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAction>
#include <QDir>

#include <algorithm>

namespace vrk {
namespace {

TournamentProject current_project(MainWindow& window)
{
    return {window.windows().form5.get().properties(), window.pilot_paths()};
}

// A relative path counts from the current folder, which is read here: the export job must not
// depend on anything the window may change while it runs.
QString fixed_to_current_folder(const QString& path)
{
    return path.isEmpty() || !QDir::isRelativePath(path) ? path : QDir::current().filePath(path);
}

} // namespace

void MainWindow::mnufilesafe_Click()
{
    const TournamentProject project = current_project(*this);
    // No file name would make such a value storable, so say so before asking for one.
    if (const Status storable = check_tournament_project_storable(project); !storable) {
        show_error(m_desktop, this, QStringLiteral("Cannot save"),
                   QStringLiteral("The tournament was not saved: %1. A tournament project file "
                                  "cannot give such a value back unchanged.")
                       .arg(storable.error()));
        return;
    }
    if (m_desktop.choose_file(this, m_dialog2, FileDialogMode::Save)) {
        if (Status saved = write_tournament_project(m_dialog2.file_name, project); !saved)
            show_error(m_desktop, this, QStringLiteral("File error"),
                       QStringLiteral("The tournament was not saved.\n\n%1").arg(saved.error()));
        else
            remember_check_baseline();
    }
    m_dialog2.reset();
}

void MainWindow::mnufileload_Click()
{
    // The whole file is read before anything changes: a Cancel or a broken file keeps the
    // tournament on screen as it was.
    if (m_desktop.choose_file(this, m_dialog2, FileDialogMode::Open))
        load_project_file(m_dialog2.file_name);
    m_dialog2.reset();
}

void MainWindow::load_project_file(const QString& path)
{
    const Result<TournamentProject> project = read_tournament_project(path);
    if (project) {
        m_windows.form5.get().set_properties(project.value().properties);
        set_pilot_paths(project.value().pilot_paths);
        offer_relink(path);
        remember_check_baseline();
    } else {
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The tournament was not loaded; nothing has changed.\n\n%1")
                       .arg(project.error()));
    }
}

void MainWindow::mnufileexport_Click()
{
    // One export at a time; the window takes no input while one runs.
    if (m_export)
        return;
    // Nothing is created before both names are chosen, so a Cancel in either dialog leaves
    // every file as it was.
    if (m_desktop.choose_file(this, m_dialog3, FileDialogMode::Save) &&
        m_desktop.choose_file(this, m_dialog4, FileDialogMode::Save))
        export_and_compile(m_dialog3.file_name, m_dialog4.file_name);
    m_dialog3.reset();
    m_dialog4.reset();
}

void MainWindow::export_and_compile(const QString& tournament_script, const QString& photo_script)
{
    ExportTargets targets = export_targets(fixed_to_current_folder(tournament_script),
                                           fixed_to_current_folder(photo_script));
    if (!settle_dos_names(targets))
        return;
    TournamentProject project = current_project(*this);
    for (QString& path : project.pilot_paths)
        path = fixed_to_current_folder(path);
    m_export =
        new ExportJob(*this, std::move(project), targets.tournament_script, targets.photo_script,
                      m_export_progress_delay, export_check_request(targets));
    // File "Exit" closes the window also while the export runs.
    m_export->keep_working(findChild<QAction*>(QStringLiteral("mnuexitq")));
    connect(m_export, &ExportJob::finished, this, [this, targets](const Status& exported) {
        // The first ones, as many as anyone reads in a box; the check window has them all.
        constexpr qsizetype shown = 200;
        const QList<TournamentFinding> findings = m_export->findings();
        QStringList warnings;
        for (qsizetype index = 0; index < std::min(shown, findings.size()); ++index)
            warnings.append(finding_text(findings.at(index)) + QStringLiteral(". ") +
                            findings.at(index).advice);
        if (findings.size() > shown)
            warnings.append(QStringLiteral("... and %1 more: Tournament > Check lists them all.")
                                .arg(findings.size() - shown));
        m_export->deleteLater();
        m_export = nullptr;
        if (!exported)
            show_error(
                m_desktop, this, QStringLiteral("File error"),
                QStringLiteral("The tournament was not exported.\n\n%1").arg(exported.error()));
        if (m_close_after_export) {
            close();
            return;
        }
        // Both scripts are complete on disk before the first tool starts.
        if (exported)
            start_compiler(targets, warnings, findings.size());
    });
}

void MainWindow::start_compiler(const ExportTargets& targets, const QStringList& warnings,
                                qsizetype finding_count)
{
    // The editor does not wait: the window follows the tools while the user goes on.
    if (!m_compiler)
        m_compiler = new CompilerWindow(m_desktop, this);
    m_compiler->show_warnings(warnings, finding_count);
    m_compiler->run(tools_for(targets));
}

} // namespace vrk
