// File "Save", "Save As...", "Load", "Export to VRK" and "Export again".
#include "main_window.h"

#include "compiler_window.h"
#include "ui/settings.h"

#include "export/compiler_tools.h"
#include "export/export_scripts.h"
#include "export/tournament_check.h"
#include "export_job.h"
#include "files/tournament_project_file.h"
#include "tournament_properties/tournament_properties_dialog.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>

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
    save_project();
}

void MainWindow::mnufilesaveas_Click()
{
    save_project_as();
}

bool MainWindow::check_storable(const TournamentProject& project)
{
    const Status storable = check_tournament_project_storable(project);
    if (!storable)
        show_error(m_desktop, this, QStringLiteral("Cannot save"),
                   QStringLiteral("The tournament was not saved: %1. A tournament project file "
                                  "cannot give such a value back unchanged.")
                       .arg(storable.error()));
    return bool(storable);
}

bool MainWindow::save_project()
{
    if (m_project_file.isEmpty())
        return save_project_as();
    const TournamentProject project = current_project(*this);
    return check_storable(project) && write_project(m_project_file, project);
}

bool MainWindow::save_project_as()
{
    const TournamentProject project = current_project(*this);
    // No file name would make such a value storable, so say so before asking for one.
    if (!check_storable(project))
        return false;
    if (!m_project_file.isEmpty())
        m_dialog2.file_name = m_project_file;
    const bool chosen = m_desktop.choose_file(this, m_dialog2, FileDialogMode::Save);
    const QString target = m_dialog2.file_name;
    m_dialog2.reset();
    return chosen && write_project(target, project);
}

bool MainWindow::write_project(const QString& path, const TournamentProject& project)
{
    if (Status saved = write_tournament_project(path, project); !saved) {
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The tournament was not saved.\n\n%1").arg(saved.error()));
        return false;
    }
    // The script names go with the tournament to its new file.
    const std::optional<ScriptNames> names = script_names();
    const QString before = m_project_file;
    take_as_unchanged(path, project);
    if (QFileInfo(before).canonicalFilePath() != QFileInfo(path).canonicalFilePath())
        set_script_names(names);
    return true;
}

void MainWindow::mnufileload_Click()
{
    // The whole file is read before anything changes: a Cancel or a broken file keeps the
    // tournament on screen as it was.
    const bool chosen = m_desktop.choose_file(this, m_dialog2, FileDialogMode::Open);
    // Taken out first: a Save that the question asks for uses the same dialog.
    const QString file = m_dialog2.file_name;
    m_dialog2.reset();
    if (chosen)
        open_project_file(file);
}

bool MainWindow::load_project_file(const QString& path)
{
    return load_project(path, false);
}

void MainWindow::open_project_file(const QString& path)
{
    load_project(path, true);
}

bool MainWindow::load_project(const QString& path, bool ask)
{
    const auto read = [this, &path] {
        Result<TournamentProject> project = read_tournament_project(path);
        if (!project)
            show_error(m_desktop, this, QStringLiteral("File error"),
                       QStringLiteral("The tournament was not loaded; nothing has changed.\n\n%1")
                           .arg(project.error()));
        return project;
    };
    // Only a file that can replace the tournament is worth the question.
    Result<TournamentProject> project = read();
    if (!project)
        return false;
    if (ask && is_changed()) {
        if (!may_lose_changes())
            return false;
        // The changes may just have been saved to this very file.
        const QString saved_to = QFileInfo(m_project_file).canonicalFilePath();
        if (!is_changed() && !saved_to.isEmpty() &&
            saved_to == QFileInfo(path).canonicalFilePath()) {
            project = read();
            if (!project)
                return false;
        }
    }
    TournamentPropertiesDialog& properties = m_windows.form5.get();
    properties.set_properties(project.value().properties);
    set_pilot_paths(project.value().pilot_paths);
    // The properties as the dialog holds them; the paths are the list's exactly.
    take_as_unchanged(path, {properties.properties(), project.value().pilot_paths});
    // After the tournament is taken as loaded: a Yes there is a change to save.
    if (offer_relink(path))
        remember_check_baseline(pilot_paths());
    return true;
}

void MainWindow::mnufileexport_Click()
{
    // One export at a time; the window takes no input while one runs.
    if (m_export)
        return;
    // The dialogs offer the names this tournament's last export used.
    if (const std::optional<ScriptNames> names = script_names()) {
        m_dialog3.file_name = names->tournament_script;
        m_dialog4.file_name = names->photo_script;
    }
    // Nothing is created before both names are chosen, so a Cancel in either dialog leaves
    // every file as it was.
    if (m_desktop.choose_file(this, m_dialog3, FileDialogMode::Save) &&
        m_desktop.choose_file(this, m_dialog4, FileDialogMode::Save)) {
        set_script_names(ScriptNames{m_dialog3.file_name, m_dialog4.file_name});
        export_and_compile(m_dialog3.file_name, m_dialog4.file_name);
    }
    m_dialog3.reset();
    m_dialog4.reset();
}

void MainWindow::mnufileexportagain_Click()
{
    // Everything the export does after its dialogs, to the names they gave last time.
    const std::optional<ScriptNames> names = script_names();
    if (m_export || !names)
        return;
    export_and_compile(names->tournament_script, names->photo_script);
}

void MainWindow::export_and_compile(const QString& tournament_script, const QString& photo_script)
{
    ExportTargets targets = export_targets(fixed_to_current_folder(tournament_script),
                                           fixed_to_current_folder(photo_script));
    if (!settle_dos_names(targets))
        return;
    // The last run's results go as soon as the next export starts.
    if (m_compiler)
        m_compiler->begin_run(QFileInfo(m_project_file).fileName());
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
    // One window for the run, so that it stays where the user put it; the settings keep its
    // place for the next run (see ~MainWindow).
    if (!m_compiler) {
        m_compiler = new CompilerWindow(m_desktop, this);
        const QStringList kept = m_settings.strings(QString::fromLatin1(compiler_place_key));
        if (!kept.isEmpty())
            m_compiler->restore_placement(QByteArray::fromBase64(kept.constFirst().toLatin1()));
    }
    m_compiler->show_warnings(warnings, finding_count);
    m_compiler->run(tools_for(targets), QFileInfo(m_project_file).fileName());
}

} // namespace vrk
