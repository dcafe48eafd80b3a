// The current project: the title that names it, the question before its changes are lost,
// "Open Recent", and the script names that its exports keep.
#include "main_window.h"

#include "tournament_properties/tournament_properties_dialog.h"
#include "ui/settings.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QMenu>

namespace vrk {
namespace {

const QString main_title = QStringLiteral("Vorrkan - Tournament Editor");

// Script names are kept for the file itself, however it was reached.
QString script_names_key(const QString& project_file)
{
    const QFileInfo file(project_file);
    const QString canonical = file.canonicalFilePath();
    return canonical.isEmpty() ? file.absoluteFilePath() : canonical;
}

} // namespace

TournamentProject MainWindow::project_on_screen() const
{
    // Properties never shown are the defaults; reading them must not make the dialog.
    const TournamentPropertiesDialog* dialog = m_windows.form5.existing();
    return {dialog ? dialog->properties() : TournamentProperties{}, pilot_paths()};
}

bool MainWindow::is_changed() const
{
    return project_on_screen() != m_unchanged;
}

void MainWindow::take_as_unchanged(const QString& file, const TournamentProject& shown)
{
    m_project_file =
        file.isEmpty() ? QString() : QDir::toNativeSeparators(QFileInfo(file).absoluteFilePath());
    // Given rather than read back from the list: a Load of a full list must not pay for it twice.
    m_unchanged = shown;
    m_unsaved_script_names.reset();
    remember_check_baseline(shown.pilot_paths);
    if (!m_project_file.isEmpty()) {
        RecentProjects(m_settings).add(m_project_file);
        fill_recent_menu();
    }
    set_title(false);
    update_export_again();
}

void MainWindow::update_title()
{
    set_title(is_changed());
}

void MainWindow::set_title(bool changed)
{
    m_title_update.stop();
    QString title = main_title;
    if (!m_project_file.isEmpty())
        title.prepend(QFileInfo(m_project_file).fileName() + QStringLiteral(" - "));
    if (changed)
        title.prepend(u'*');
    // Qt would take a "[*]" in a file name for its own changed-mark placeholder.
    setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

bool MainWindow::may_lose_changes()
{
    if (!is_changed())
        return true;
    const QString text =
        m_project_file.isEmpty()
            ? QStringLiteral("Save changes to the new tournament?")
            : QStringLiteral("Save changes to %1?").arg(QFileInfo(m_project_file).fileName());
    switch (m_desktop.show_message(
        this, {QString(), text, QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel,
               QMessageBox::Warning})) {
    case QMessageBox::Save:
        // A Save that is cancelled or fails keeps the tournament, so the command stops.
        return save_project();
    case QMessageBox::Discard:
        return true;
    default:
        return false;
    }
}

QStringList MainWindow::recent_projects() const
{
    return RecentProjects(m_settings).files();
}

void MainWindow::build_recent_menu()
{
    // Another editor may have added to the list meanwhile.
    connect(m_recent_menu, &QMenu::aboutToShow, this, &MainWindow::fill_recent_menu);
    fill_recent_menu();
}

void MainWindow::fill_recent_menu()
{
    // The entries may go while one of them is being handled; meanwhile they are no part of
    // the window any more.
    for (QAction* action : m_recent_menu->actions()) {
        m_recent_menu->removeAction(action);
        action->setParent(nullptr);
        action->deleteLater();
    }
    const QStringList files = recent_projects();
    for (qsizetype at = 0; at < files.size(); ++at) {
        QString number = QString::number(at + 1);
        number.insert(number.size() - 1, u'&');
        const QString& file = files.at(at);
        QAction* entry = m_recent_menu->addAction(
            QStringLiteral("%1 %2").arg(number, QString(file).replace(u'&', QStringLiteral("&&"))));
        entry->setObjectName(QStringLiteral("mnufilerecent%1").arg(at + 1));
        // A copy of its own: the entry (and what it holds) goes once the project is opened.
        connect(entry, &QAction::triggered, this,
                [this, file] { mnufilerecent_Click(QString(file)); });
    }
    if (const QString problem = m_settings.problem(); !problem.isEmpty()) {
        QAction* note = m_recent_menu->addAction(QStringLiteral("Kept for this run only: %1")
                                                     .arg(problem)
                                                     .replace(u'&', QStringLiteral("&&")));
        note->setEnabled(false);
    }
    m_recent_menu->addSeparator();
    QAction* clear = m_recent_menu->addAction(QStringLiteral("Clear list"));
    clear->setObjectName(QStringLiteral("mnufilerecentclear"));
    clear->setEnabled(!files.isEmpty());
    connect(clear, &QAction::triggered, this, &MainWindow::mnufilerecentclear_Click);
}

void MainWindow::mnufilerecent_Click(const QString& path)
{
    if (!QFileInfo::exists(path)) {
        RecentProjects(m_settings).remove(path);
        fill_recent_menu();
        show_error(m_desktop, this, QStringLiteral("Open Recent"),
                   QStringLiteral("\"%1\" is not there any more: it was moved, renamed or "
                                  "deleted. It is taken off the list of recent projects.")
                       .arg(path));
        return;
    }
    open_project_file(path);
}

void MainWindow::mnufilerecentclear_Click()
{
    RecentProjects(m_settings).clear();
    fill_recent_menu();
}

std::optional<ScriptNames> MainWindow::script_names() const
{
    if (m_project_file.isEmpty())
        return m_unsaved_script_names;
    return kept_script_names(m_settings, script_names_key(m_project_file));
}

void MainWindow::set_script_names(const std::optional<ScriptNames>& names)
{
    if (m_project_file.isEmpty())
        m_unsaved_script_names = names;
    else
        keep_script_names(m_settings, script_names_key(m_project_file), names);
    update_export_again();
}

void MainWindow::update_export_again()
{
    m_export_again->setEnabled(script_names().has_value());
}

} // namespace vrk
