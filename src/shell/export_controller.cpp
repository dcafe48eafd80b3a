#include "export_controller.h"

#include "check_controller.h"
#include "compiler_window.h"
#include "document/tournament_document.h"
#include "export/compiler_tools.h"
#include "export/tournament_check.h"
#include "export_job.h"
#include "project_memory.h"
#include "ui/setting_keys.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QWidget>

#include <algorithm>

namespace vrk {
namespace {

// Script names are kept for the file itself, however it was reached.
QString script_names_key(const QString& project_file)
{
    const QFileInfo file(project_file);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

// A relative path counts from the current folder, which is read here: the export job must not
// depend on anything the window may change while it runs.
QString fixed_to_current_folder(const QString& path)
{
    return path.isEmpty() || !QDir::isRelativePath(path) ? path : QDir::current().filePath(path);
}

} // namespace

ExportController::ExportController(QWidget& window, Desktop& desktop, Settings& settings,
                                   TournamentDocument& document, const CheckController& check)
    : QObject(&window), m_window(window), m_desktop(desktop), m_settings(settings),
      m_document(document), m_check(check)
{
    const auto names_may_differ = [this] {
        Q_EMIT export_again_available(script_names().has_value());
    };
    connect(&m_document, &TournamentDocument::file_changed, this, names_may_differ);
    connect(&m_document, &TournamentDocument::saved, this, names_may_differ);
    connect(&m_document, &TournamentDocument::replaced, this, names_may_differ);
}

ExportController::~ExportController()
{
    if (m_compiler)
        write_setting(m_settings, settings_keys::compiler_place,
                      {QString::fromLatin1(m_compiler->placement().toBase64())});
    delete m_export;
}

std::optional<ScriptNames> ExportController::script_names() const
{
    if (m_document.file().isEmpty())
        return m_document.unsaved_script_names();
    return kept_script_names(m_settings, script_names_key(m_document.file()));
}

void ExportController::set_script_names(const std::optional<ScriptNames>& names)
{
    if (m_document.file().isEmpty())
        m_document.set_unsaved_script_names(names);
    else
        keep_script_names(m_settings, script_names_key(m_document.file()), names);
    Q_EMIT export_again_available(script_names().has_value());
}

void ExportController::export_with_dialogs()
{
    // One export at a time; the window takes no input while one runs.
    if (m_export)
        return;
    // The dialogs offer the names this tournament's last export used.
    if (const std::optional<ScriptNames> names = script_names()) {
        m_tournament_script_dialog.file_name = names->tournament_script;
        m_photo_script_dialog.file_name = names->photo_script;
    }
    const QString offered = m_tournament_script_dialog.file_name;
    // Nothing is created before both names are chosen, so a Cancel in either dialog leaves
    // every file as it was.
    if (m_desktop.choose_file(&m_window, m_tournament_script_dialog, FileDialogMode::Save)) {
        // A remembered tournament script put elsewhere or renamed takes its photo script
        // along: beside it, of the same name. (Without remembered names the photo dialog
        // opens in the folder just chosen anyway.)
        const QFileInfo before(offered);
        const QFileInfo chosen(m_tournament_script_dialog.file_name);
        if (offered != m_tournament_script_dialog.pattern &&
            (before.absolutePath() != chosen.absolutePath() ||
             before.completeBaseName() != chosen.completeBaseName()))
            m_photo_script_dialog.file_name =
                chosen.dir().filePath(chosen.completeBaseName() + QStringLiteral(".pic"));
        if (m_desktop.choose_file(&m_window, m_photo_script_dialog, FileDialogMode::Save))
            start_export(m_tournament_script_dialog.file_name, m_photo_script_dialog.file_name);
    }
    m_tournament_script_dialog.reset();
    m_photo_script_dialog.reset();
}

void ExportController::export_again()
{
    // Everything the export does after its dialogs, to the names they gave last time.
    const std::optional<ScriptNames> names = script_names();
    if (m_export || !names)
        return;
    start_export(names->tournament_script, names->photo_script);
}

void ExportController::hold_tools()
{
    m_tools_held = true;
}

void ExportController::release_tools()
{
    m_tools_held = false;
    if (std::function<void()> start = std::exchange(m_held_start, {}))
        start();
}

bool ExportController::close_after_export(std::function<void()> close)
{
    m_closing = true;
    m_tools_held = false;
    m_held_start = {};
    if (!m_export)
        return false;
    // The export finishes first, so that both scripts are whole; then the window closes
    // again by itself, without starting the tools. The window shows the progress till then.
    m_close = std::move(close);
    m_export->tell_closing();
    return true;
}

void ExportController::abandon_export()
{
    m_closing = true;
    m_abandoned = true;
    m_tools_held = false;
    m_held_start = {};
    m_close = {};
    if (m_export)
        m_export->abandon();
}

void ExportController::start_export(const QString& tournament_script, const QString& photo_script)
{
    QElapsedTimer since_command;
    since_command.start();
    Targets targets = targets_for(fixed_to_current_folder(tournament_script),
                                  fixed_to_current_folder(photo_script));
    if (!settle_dos_names(targets, since_command))
        return;
    // The last run's results go as soon as the next export starts.
    if (m_compiler)
        m_compiler->begin_run(QFileInfo(m_document.file()).fileName());
    // The files as the document resolves its entries, never the current folder.
    TournamentProject project{m_document.properties(), m_document.pilot_paths()};
    TournamentCheckRequest check = check_request(targets);
    const std::chrono::milliseconds progress_delay =
        std::max(m_progress_delay - std::chrono::milliseconds(since_command.elapsed()),
                 std::chrono::milliseconds(0));
    m_export = new ExportJob(m_window, std::move(project), targets.tournament_script,
                             targets.photo_script, progress_delay, std::move(check));
    // File "Exit" closes the window also while the export runs.
    m_export->keep_working(m_exit);
    connect(m_export, &ExportJob::finished, this,
            [this, targets, chosen = ScriptNames{tournament_script, photo_script}](
                const Status& exported) { export_finished(targets, chosen, exported); });
    Q_EMIT running_changed(true);
}

void ExportController::export_finished(const Targets& targets, const ScriptNames& chosen,
                                       const Status& exported)
{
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
    Q_EMIT running_changed(false);
    // Only names whose scripts were written are remembered: after an export that failed or was
    // cancelled, the check and the photo previews still look beside the scripts that exist,
    // and the dialogs and "Export again" still offer them.
    if (exported)
        set_script_names(chosen);
    else if (!m_abandoned)
        show_error(m_desktop, &m_window, QStringLiteral("File error"),
                   QStringLiteral("The tournament was not exported.\n\n%1").arg(exported.error()));
    if (m_closing) {
        if (std::function<void()> close = std::exchange(m_close, {}))
            close();
        return;
    }
    // Both scripts are complete on disk before the first tool starts.
    if (!exported)
        return;
    const qsizetype count = findings.size();
    if (m_tools_held)
        m_held_start = [this, targets, warnings, count] {
            start_compiler(targets, warnings, count);
        };
    else
        start_compiler(targets, warnings, count);
}

void ExportController::start_compiler(const Targets& targets, const QStringList& warnings,
                                      qsizetype finding_count)
{
    // The editor does not wait: the window follows the tools while the user goes on.
    // One window for the run, so that it stays where the user put it; the settings keep its
    // place for the next run.
    if (!m_compiler) {
        m_compiler = new CompilerWindow(m_desktop, &m_window);
        const QStringList kept = read_setting(m_settings, settings_keys::compiler_place);
        if (!kept.isEmpty())
            m_compiler->restore_placement(QByteArray::fromBase64(kept.constFirst().toLatin1()));
    }
    m_compiler->show_warnings(warnings, finding_count);
    m_compiler->run(tools_for(targets), QFileInfo(m_document.file()).fileName());
}

ExportController::Targets ExportController::targets_for(const QString& tournament_script,
                                                        const QString& photo_script) const
{
    Targets targets{tournament_script, photo_script};
    for (const QString* tool : {&enemies_tool, &photos_tool}) {
        // Each tool is looked for first in its own script's folder, where it will run.
        const QString& script = tool == &enemies_tool ? tournament_script : photo_script;
        const Result<FoundTool> found =
            find_tool(*tool, ToolSearch::from_environment(QFileInfo(script).absolutePath()));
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

bool ExportController::settle_dos_names(Targets& targets, QElapsedTimer& since_command)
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
    const QString tournament_path = tournament.dir().filePath(tournament_name);
    const QString photo_path = photo.dir().filePath(photo_name);
    QString text = QStringLiteral("%1 Export as %2 and %3 instead?")
                       .arg(strictest == ToolKind::Dos
                                ? QStringLiteral("DOS tools see only 8.3 names.")
                                : QStringLiteral("Windows tools open a device for such a name."),
                            tournament_name, photo_name);
    for (const Status* fits : {&tournament_fits, &photo_fits}) {
        if (!*fits && fits->error().contains(u"device"))
            text += QStringLiteral("\n\n") + fits->error() + u'.';
    }
    for (const QString* path : {&tournament_path, &photo_path}) {
        const bool replaced = path == &tournament_path ? tournament_name != tournament.fileName()
                                                       : photo_name != photo.fileName();
        if (replaced && QFileInfo::exists(*path))
            text += QStringLiteral("\n\n%1 exists already and would be replaced.")
                        .arg(QFileInfo(*path).fileName());
    }
    text +=
        QStringLiteral("\n\nNo writes the names as chosen, and the %1 tools are then not "
                       "started.")
            .arg(strictest == ToolKind::Dos ? QStringLiteral("DOS") : QStringLiteral("Windows"));
    const auto answer =
        m_desktop.show_message(&m_window, {QStringLiteral("Export to VRK"), text,
                                           QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel,
                                           QMessageBox::Question});
    since_command.restart();
    if (answer == QMessageBox::Yes) {
        targets.tournament_script = tournament_path;
        targets.photo_script = photo_path;
        return true;
    }
    if (answer == QMessageBox::No) {
        targets.kept_long_names = true;
        return true;
    }
    return false;
}

TournamentCheckRequest ExportController::check_request(const Targets& targets) const
{
    TournamentCheckRequest request = m_check.request();
    request.photos = PhotoFolder{QFileInfo(targets.photo_script).absolutePath(),
                                 targets.photo_tool_foreign, targets.photo_tool_dos};
    request.photos_unchecked.clear();
    request.tournament_script = targets.tournament_script;
    request.photo_script = targets.photo_script;
    return request;
}

QList<CompilerTool> ExportController::tools_for(const Targets& targets) const
{
    QList<CompilerTool> tools = compiler_tools(targets.tournament_script, targets.photo_script);
    if (!targets.kept_long_names)
        return tools;
    // The question before the export explained why; the tool's part of the window only says so.
    for (CompilerTool& tool : tools) {
        const Result<FoundTool> found =
            find_tool(tool.name, ToolSearch::from_environment(tool.working_directory));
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
