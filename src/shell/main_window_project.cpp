// The current project: New, Save, Save As, Load, "Open Recent", the title that names it, and
// the question before its changes are lost.
#include "main_window.h"

#include "check_controller.h"
#include "document/tournament_document.h"
#include "export_controller.h"
#include "files/item_file.h"
#include "project_memory.h"
#include "project_watcher.h"
#include "ui/settings.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

#include <cerrno>

#include <sys/stat.h>

namespace vrk {
namespace {

const QString main_title = QStringLiteral("Vorrkan - Tournament Editor");

// Whether `document` can be kept in a project file; if not, the user is told why.
bool storable_or_said(Desktop& desktop, QWidget* window, const TournamentDocument& document)
{
    const Status storable = document.check_storable();
    if (!storable)
        show_error(desktop, window, QStringLiteral("Cannot save"),
                   QStringLiteral("The tournament was not saved: %1. A tournament project file "
                                  "cannot give such a value back unchanged.")
                       .arg(storable.error()));
    return storable.ok();
}

} // namespace

void MainWindow::update_title()
{
    QString title = main_title;
    if (!m_document->file().isEmpty())
        title.prepend(QFileInfo(m_document->file()).fileName() + QStringLiteral(" - "));
    if (m_document->is_changed())
        title.prepend(u'*');
    // Qt would take a "[*]" in a file name for its own changed-mark placeholder.
    setWindowTitle(title.replace(QStringLiteral("[*]"), QStringLiteral("[*][*]")));
}

bool MainWindow::may_lose_changes()
{
    if (!m_document->is_changed())
        return true;
    const QString& file = m_document->file();
    const QString text =
        file.isEmpty() ? QStringLiteral("Save changes to the new tournament?")
                       : QStringLiteral("Save changes to %1?").arg(QFileInfo(file).fileName());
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

void MainWindow::new_tournament()
{
    if (!may_lose_changes())
        return;
    m_windows.discard_all();
    m_document->reset();
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    // A changed tournament is never lost without a question; it comes before anything else.
    // An export that ends while the question is open starts no tools before the answer.
    if (!m_leaving) {
        m_export->hold_tools();
        const bool may_close = may_lose_changes();
        if (!may_close) {
            m_export->release_tools();
            event->ignore();
            return;
        }
    }
    m_leaving = true;
    if (m_export->close_after_export([this] { close(); })) {
        event->ignore();
        return;
    }
    event->accept();
    QApplication::quit();
}

void MainWindow::project_changed_outside(bool removed)
{
    // The question waits until the pilot editor, a dialog or the export's progress is gone.
    if (QApplication::activeModalWidget() || m_export->running()) {
        if (!m_outside_change_waiting) {
            m_outside_change_waiting = true;
            QTimer::singleShot(300, this, [this, removed] {
                m_outside_change_waiting = false;
                project_changed_outside(removed);
            });
        }
        return;
    }
    const QString file = m_document->file();
    if (file.isEmpty())
        return;
    const QString name = QFileInfo(file).fileName();
    if (removed || !QFileInfo::exists(file)) {
        // Save then asks where to write it.
        m_document->mark_changed();
        show_error(m_desktop, this, QString(),
                   QStringLiteral("%1 was removed or renamed by another program.").arg(name));
        return;
    }
    const auto answer = m_desktop.show_message(
        this, {QString(),
               QStringLiteral("%1 was changed by another program. Reload it?").arg(name),
               QMessageBox::Yes | QMessageBox::No,
               QMessageBox::Question,
               {},
               {{QMessageBox::Yes, QStringLiteral("Reload")},
                {QMessageBox::No, QStringLiteral("Keep mine")}}});
    if (answer == QMessageBox::Yes) {
        open_project_file(file, false);
        return;
    }
    // The next Save asks before it replaces the other program's version.
    m_document->keep_mine();
}

bool MainWindow::save_project()
{
    if (m_document->file().isEmpty() || !QFileInfo::exists(m_document->file()))
        return save_project_as();
    return write_project(m_document->file());
}

bool MainWindow::save_project_as()
{
    // No file name would make such a value storable, so say so before asking for one.
    if (!storable_or_said(m_desktop, this, *m_document))
        return false;
    if (!m_document->file().isEmpty())
        m_project_dialog.file_name = m_document->file();
    const bool chosen = m_desktop.choose_file(this, m_project_dialog, FileDialogMode::Save);
    const QString target = m_project_dialog.file_name;
    m_project_dialog.reset();
    return chosen && write_project(target);
}

bool MainWindow::write_project(const QString& path)
{
    if (!storable_or_said(m_desktop, this, *m_document))
        return false;
    // The script names go with the tournament to its new file.
    const std::optional<ScriptNames> names = m_export->script_names();
    const QString before = m_document->file();
    const bool same_file = !before.isEmpty() && QFileInfo(before).canonicalFilePath() ==
                                                    QFileInfo(path).canonicalFilePath();
    if (same_file && m_document->kept_mine()) {
        const auto answer = m_desktop.show_message(
            this, {QString(),
                   QStringLiteral("%1 was changed by another program. Replace it with this "
                                  "tournament?")
                       .arg(QFileInfo(path).fileName()),
                   QMessageBox::Yes | QMessageBox::No, QMessageBox::Warning});
        if (answer != QMessageBox::Yes)
            return false;
    }
    const Status saved = same_file ? m_document->save() : m_document->save_as(path);
    if (!saved) {
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The tournament was not saved.\n\n%1").arg(saved.error()));
        return false;
    }
    if (!same_file)
        m_export->set_script_names(names);
    return true;
}

void MainWindow::choose_project_to_load()
{
    // The whole file is read before anything changes: a Cancel or a broken file keeps the
    // tournament on screen as it was.
    const bool chosen = m_desktop.choose_file(this, m_project_dialog, FileDialogMode::Open);
    // Taken out first: a Save that the question asks for uses the same dialog.
    const QString file = m_project_dialog.file_name;
    m_project_dialog.reset();
    if (chosen)
        open_project_file(file);
}

bool MainWindow::open_project_file(const QString& path, bool ask)
{
    const auto read = [this, &path] {
        Result<TournamentProject> project = TournamentDocument::read(path);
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
    if (ask && m_document->is_changed()) {
        if (!may_lose_changes())
            return false;
        // The changes may just have been saved to this very file.
        const QString saved_to = QFileInfo(m_document->file()).canonicalFilePath();
        if (!m_document->is_changed() && !saved_to.isEmpty() &&
            saved_to == QFileInfo(path).canonicalFilePath()) {
            project = read();
            if (!project)
                return false;
        }
    }
    m_document->take_loaded(path, project.value());
    // After the tournament is taken as loaded: a Yes there is a change to save.
    if (m_check->offer_relink(path))
        m_document->take_check_baseline();
    return true;
}

QStringList MainWindow::recent_projects() const
{
    return RecentProjects(m_settings).files();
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
                [this, file] { open_recent_project(QString(file)); });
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
    connect(clear, &QAction::triggered, this, [this] {
        RecentProjects(m_settings).clear();
        fill_recent_menu();
    });
}

void MainWindow::open_recent_project(const QString& path)
{
    // Only a file that is gone leaves the list: one that cannot be read (a folder on the way
    // that may not be entered, a file become a folder) is reported by the load and stays.
    struct stat status {};
    const QByteArray native = QFile::encodeName(path);
    const bool gone =
        ::stat(native.constData(), &status) != 0 && (errno == ENOENT || errno == ENOTDIR);
    if (gone) {
        RecentProjects(m_settings).remove(path);
        fill_recent_menu();
        show_error(m_desktop, this, QStringLiteral("Open Recent"),
                   QStringLiteral("\"%1\" is not there any more: it was moved, renamed or "
                                  "deleted. It is taken off the list of recent projects.")
                       .arg(printable_for_message(path)));
        return;
    }
    open_project_file(path);
}

} // namespace vrk
