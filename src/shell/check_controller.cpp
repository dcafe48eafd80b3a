/*
 * Runs the tournament check and carries out the repairs its findings lead to. A request built from
 * the document goes to the check window, whose signals come back here with a position and an
 * entry; both are compared with the present list before anything changes. Renumber rewrites a
 * number in a pilot file and pushes an undo step holding the file's bytes from before and after,
 * while Locate and the relinking after a Load change the list's entries. The document also records
 * which pilot a Required Enemy means, and Renumber, its undo and a saved pilot file keep that
 * record in step.
 */
#include "check_controller.h"

#include "check_window.h"
#include "document/file_write_step.h"
#include "document/pilot_list_model.h"
#include "document/tournament_document.h"
#include "export/compiler_tools.h"
#include "export/tournament_check.h"
#include "files/item_file.h"
#include "files/relink.h"
#include "ui/modal.h"

#include <QAction>
#include <QDir>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QPointer>
#include <QUndoStack>
#include <QtConcurrent>

#include <functional>

namespace vrk {
namespace {

QString was_were(qsizetype count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

// The first few of `count` lines made by `line`, one a line, and how many more.
QString first_few(qsizetype count, const std::function<QString(qsizetype)>& line)
{
    constexpr qsizetype shown = 5;
    QStringList lines;
    for (qsizetype index = 0; index < std::min(shown, count); ++index)
        lines.append(line(index));
    // Seven lines give five and then "... and 2 more"; exactly five give no such last line.
    if (count > shown)
        lines.append(QStringLiteral("... and %1 more").arg(count - shown));
    return lines.join(u'\n');
}

// "pilot 3, ACE.PLR": the entry at `position` of `listed` by its place and its file's name,
// which a project from anywhere may hold unprintable characters in.
QString entry_for_message(int position, const QStringList& listed)
{
    // The name is filled in last, so a "%1" inside a file name is not taken for a place to fill.
    // `position` must be a valid index of `listed`.
    return QStringLiteral("pilot %1, %2")
        .arg(position + 1)
        .arg(printable_for_message(last_path_part(listed.at(position))));
}

// The entries not where the project says, for the question: a few, and how many more. Where
// some were found, the others are marked.
QString missing_names(const RelinkSearch& search, const QStringList& listed)
{
    return QStringLiteral("\n\nNot found where the project says:\n") +
           first_few(search.missing.size(), [&](qsizetype index) {
               const int position = search.missing.at(index);
               QString line = entry_for_message(position, listed);
               // With entries 1 and 4 missing and a file found for 4, just the line of entry 1
               // gets the mark. When nothing was found the mark would say nothing new, so it is
               // left out.
               if (!search.relinked.isEmpty() && !search.relinked.contains(position))
                   line += QStringLiteral(" (stays missing)");
               return line;
           });
}

// The names found more than once, for the question: a few, and how many more.
QString ambiguous_names(const RelinkSearch& search, const QStringList& listed)
{
    if (search.ambiguous.isEmpty())
        return {};
    return QStringLiteral("\n\nFound more than once, so not used (\"Locate...\" picks one):\n") +
           first_few(search.ambiguous.size(), [&](qsizetype index) {
               QStringList found;
               // `candidates` runs beside `ambiguous`: the paths at `index` belong to the entry
               // whose list position is ambiguous.at(index). `index` itself is not a position in
               // the list.
               for (const QString& candidate : search.candidates.at(index))
                   found.append(printable_for_message(candidate));
               return entry_for_message(search.ambiguous.at(index), listed) + QStringLiteral(": ") +
                      found.join(QStringLiteral(", "));
           });
}

QString relink_text(qsizetype count)
{
    return count == 1 ? QStringLiteral("Relink pilot")
                      : QStringLiteral("Relink %1 pilots").arg(count);
}

} // namespace

// The window is the QObject parent and deletes this controller; the desktop and the document are
// held by reference and must last as long as it is used.
CheckController::CheckController(QWidget& window, Desktop& desktop, TournamentDocument& document)
    : QObject(&window), m_window(window), m_desktop(desktop), m_document(document)
{
}

TournamentCheckRequest CheckController::request() const
{
    TournamentCheckRequest request;
    request.paths = m_document.pilot_entries();
    // Relative entries count from the project's folder, as the export reads them.
    request.working_folder = m_document.resolve(QStringLiteral("."));
    // This counts on resolve() joining the "." on unchanged: "/games/cup/." loses two characters
    // and becomes "/games/cup". If resolve() tidied the path, the cut would go into the folder's
    // name.
    request.working_folder.chop(2);
    request.baseline = m_document.check_baseline();
    request.meant_enemies = m_document.meant_enemies();
    // The photos are looked for where the last export put the photo script, as its tool sees
    // names.
    if (const QString photo_script = m_last_photo_script ? m_last_photo_script() : QString();
        !photo_script.isEmpty()) {
        request.photos = photo_folder_of_script(photo_script);
    } else {
        // The text starts in lower case and has no full stop because CheckWindow::show_findings()
        // makes it a sentence.
        request.photos_unchecked = QStringLiteral(
            "the photos were not checked: the tournament has not been exported yet, so there is "
            "no photo script's folder to look in (the export checks them)");
    }
    return request;
}

// Serves the menu, "Check again" and the repairs alike, so each of these runs works from a new
// request and not from the one before.
void CheckController::show_check()
{
    if (!m_check) {
        // Made once and kept, as closing it just hides it; the connections below must therefore
        // stay inside this block, or each call would add another set and signals would be handled
        // twice.
        m_check = new CheckWindow(&m_window);
        connect(m_check, &CheckWindow::open_requested, this,
                [this](int position, const QString& path) {
                    const int row = finding_row(position, path);
                    if (row >= 0)
                        Q_EMIT open_requested(row);
                });
        connect(m_check, &CheckWindow::locate_requested, this, &CheckController::locate_finding);
        connect(m_check, &CheckWindow::renumber_requested, this, &CheckController::renumber);
        connect(m_check, &CheckWindow::check_requested, this, &CheckController::show_check);
        // Ctrl+Z right after Renumber undoes it here as in the main window.
        QAction* undo = m_document.undo_stack()->createUndoAction(m_check);
        undo->setShortcut(QKeySequence::Undo);
        QAction* redo = m_document.undo_stack()->createRedoAction(m_check);
        redo->setShortcuts(
            {QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Z), QKeySequence(Qt::CTRL | Qt::Key_Y)});
        // A shortcut works where its action has been added to a widget; having the window as
        // parent is not enough.
        m_check->addActions({undo, redo});
        center_on_screen(*m_check, &m_window);
    }
    m_check->show();
    m_check->raise();
    m_check->activateWindow();
    m_check->run(request());
}

// A finding keeps the position it had when the check ran, and rows may have moved since. Place and
// entry must both match: after a removal above it, position 3 can hold another pilot. A caller
// must stop at -1; the user has been told by then.
int CheckController::finding_row(int position, const QString& path)
{
    const QStringList& entries = m_document.pilot_entries();
    if (position >= 0 && position < entries.size() && entries.at(position) == path)
        return position;
    show_error(m_desktop, m_check, QStringLiteral("Tournament check"),
               QStringLiteral("The pilot list has changed since the check: \"Check again\" "
                              "shows where things stand now."));
    return -1;
}

void CheckController::locate_finding(int position, const QString& path)
{
    const int row = finding_row(position, path);
    if (row < 0)
        return;
    // locate_pilot() does not say whether it changed anything, so the list is compared with this
    // copy. A cancelled dialog or a refused file leaves the findings on show without a new check.
    const QStringList before = m_document.pilot_entries();
    locate_pilot(row);
    if (m_document.pilot_entries() != before)
        show_check();
}

void CheckController::renumber(const TournamentFinding& finding)
{
    if (finding_row(finding.position, finding.path) < 0 || finding.renumber_to < 0)
        return;
    // The number is an index from 0, so in a list of 8 pilots 7 is the highest accepted.
    // finding_row() vouches for the finding's own row, not for the row this number points to.
    if (finding.renumber_to >= m_document.pilot_count())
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
    // The old bytes must be read before renumber_required_enemy() writes the file, since undo has
    // nothing else to restore it from.
    FileBytesChange change{finding.file, whole_file_bytes(finding.file).value_or(QByteArray()), {}};
    if (Status renumbered = renumber_required_enemy(finding.file, finding.renumber_to);
        !renumbered) {
        show_error(m_desktop, m_check, QStringLiteral("File error"), renumbered.error());
        return;
    }
    // Read back from the disk, so that the undo step knows the file as the write left it.
    change.after = whole_file_bytes(finding.file).value_or(QByteArray());
    // The number now names that pilot in this list's order.
    const QStringList& entries = m_document.pilot_entries();
    const QString entry = entries.at(finding.position);
    // The enemy is recorded by entry and not by number: with renumber_to 4, it is the entry now at
    // index 4 that is meant, wherever it moves later.
    const QString meant = entries.at(finding.renumber_to);
    // An earlier record is kept for undo to set again. No value means there was none, and undo
    // then removes the new record instead of setting an empty one.
    const std::optional<QString> meant_before =
        m_document.meant_enemies().contains(entry)
            ? std::optional<QString>(m_document.meant_enemies().value(entry))
            : std::nullopt;
    m_document.set_meant_enemy(entry, meant);
    // The number lives in the file and not in the list, so the model has to be told that this path
    // changed.
    m_document.pilot_model()->refresh({change.path});
    // Undo writes the file's bytes back and forgets the pilot meant, unless another program
    // has changed the file since; redo writes the number again.
    m_document.undo_stack()->push(
        new FileWriteStep(QStringLiteral("Renumber"), [controller = QPointer(this), change, entry,
                                                       meant, meant_before](bool undo) {
            // The step can run after this controller is gone. The bytes are then still put back,
            // but without a message and without touching the record.
            if (!controller)
                return put_back_bytes(change, undo, QStringLiteral("Renumber")).ok();
            return controller->put_back_renumber(change, undo, entry,
                                                 undo ? meant_before : std::optional(meant));
        }));
    // This stays last: the new run empties the window's findings, and `finding` may be one of
    // them.
    show_check();
}

bool CheckController::put_back_renumber(const FileBytesChange& change, bool undo,
                                        const QString& entry, const std::optional<QString>& meant)
{
    // The file goes first. If its bytes cannot be put back, the record is left alone and still
    // fits the number in the file.
    if (const Status put = put_back_bytes(change, undo, QStringLiteral("Renumber")); !put) {
        // One arg() call fills both places, so a "%1" within the error text stays as it is.
        show_error(m_desktop, m_check ? static_cast<QWidget*>(m_check) : &m_window,
                   QStringLiteral("Renumber"),
                   QStringLiteral("%1 of Renumber was not done, and can no longer be undone or "
                                  "redone: %2")
                       .arg(undo ? QStringLiteral("Undo") : QStringLiteral("Redo"), put.error()));
        return false;
    }
    if (meant)
        m_document.set_meant_enemy(entry, *meant);
    else
        m_document.forget_meant_enemy(entry);
    m_document.pilot_model()->refresh({change.path});
    // run() is called and not show_check(), so that an undo in the main window does not bring the
    // check window to the front. A hidden window is skipped, since showing it again starts a new
    // check anyway.
    if (m_check && m_check->isVisible())
        m_check->run(request());
    return true;
}

void CheckController::required_enemy_set(const QString& path)
{
    const QStringList& entries = m_document.pilot_entries();
    for (int row = 0; row < entries.size(); ++row) {
        if (m_document.pilot_path(row) != path)
            continue;
        // The number is taken from the saved file itself, so this must be called after the save.
        const PilotSummary pilot = read_pilot_summary(path);
        const std::optional<int> enemy = whole_number(pilot.required_enemy);
        // In a list of 4 pilots, number 3 records the entry at index 3. A 4, a negative number,
        // text that is no whole number, an enemy switched off or an unreadable file removes the
        // record instead.
        if (pilot.readable() && pilot.required_enemy_on && enemy && *enemy >= 0 &&
            *enemy < entries.size())
            m_document.set_meant_enemy(entries.at(row), entries.at(*enemy));
        else
            m_document.forget_meant_enemy(entries.at(row));
        // The first row with this path settles it; later rows are not looked at.
        return;
    }
}

// True means that the list took the files during this call. A long list gives false at once,
// whatever the user answers later, and the handler of the finished search then does the rest.
bool CheckController::offer_relink(const QString& project_path)
{
    // Relative entries count from the project's folder.
    const QStringList listed = m_document.pilot_paths();
    // The question, and a Yes applied; true when the list took the files.
    const auto offer = [this, listed](const RelinkSearch& search) {
        if (search.relinked.isEmpty()) {
            // Nothing to offer, but what was found twice is worth knowing.
            if (!search.ambiguous.isEmpty())
                show_error(m_desktop, &m_window, QStringLiteral("Pilot files not found"),
                           QStringLiteral("%1 of %2 pilot files %3 not found where the project "
                                          "says.")
                                   .arg(search.missing.size())
                                   .arg(listed.size())
                                   .arg(was_were(search.missing.size())) +
                               missing_names(search, listed) + ambiguous_names(search, listed));
            return false;
        }
        // With 5 of 20 missing and 1 found, this reads "5 of 20 pilot files were not found where
        // the project says; 1 was found beside the project".
        QString text = QStringLiteral("%1 of %2 pilot files %3 not found where the project says; "
                                      "%4 %5 found beside the project")
                           .arg(search.missing.size())
                           .arg(listed.size())
                           .arg(was_were(search.missing.size()))
                           .arg(search.relinked.size())
                           .arg(was_were(search.relinked.size()));
        if (search.still_missing() > 0)
            text += QStringLiteral(" (%1 %2 missing)")
                        .arg(search.still_missing())
                        .arg(search.still_missing() == 1 ? QStringLiteral("stays")
                                                         : QStringLiteral("stay"));
        text += QStringLiteral(". Use them?") + missing_names(search, listed) +
                ambiguous_names(search, listed);
        const auto answer = m_desktop.show_message(
            &m_window, {QStringLiteral("Pilot files not found"), text,
                        QMessageBox::Yes | QMessageBox::No, QMessageBox::Question});
        if (answer != QMessageBox::Yes)
            return false;
        QStringList paths;
        // search.paths is indexed by list position, while `paths` follows the order of `relinked`:
        // for rows 2 and 5 it holds two paths, in that order, to match the rows given to relink().
        for (int row : search.relinked)
            paths.append(search.paths.at(row));
        m_document.relink(search.relinked, paths, relink_text(search.relinked.size()));
        return true;
    };
    // An earlier Load's search is of no use any more.
    for (auto* earlier : findChildren<QFutureWatcher<RelinkSearch>*>(Qt::FindDirectChildrenOnly)) {
        // The earlier search may still be running, and deleting its watcher does not stop it.
        // Cutting the connection keeps its result from asking a question about a list that has
        // been replaced.
        earlier->disconnect(this);
        earlier->deleteLater();
    }
    // A short list is looked through at once. A long one takes the window's thread too long
    // (a file system call for every entry): it is searched on another thread, and the offer is
    // shown once that ends, only while the list is still the one loaded, so that its Yes is the
    // first step after the Load.
    constexpr qsizetype searched_at_once = 256;
    // Up to 256 entries the answer is known on return; from 257 on it comes later.
    if (listed.size() <= searched_at_once)
        return offer(find_moved_pilots(listed, project_path));
    // Copies for the handler, which runs after this call has returned and compares them with the
    // document as it is then.
    const QStringList loaded = m_document.pilot_entries();
    const QString file = m_document.file();
    auto* search = new QFutureWatcher<RelinkSearch>(this);
    connect(search, &QFutureWatcher<RelinkSearch>::finished, this,
            [this, search, offer, loaded, file] {
                // Deleted later and not at once, because this runs inside the watcher's own signal
                // and its result is still read below.
                search->deleteLater();
                // count() includes steps that were undone, so even an edit taken back stops the
                // offer; a new step would throw away its redo.
                const bool unchanged = m_document.undo_stack()->count() == 0 &&
                                       m_document.file() == file &&
                                       m_document.pilot_entries() == loaded;
                // The caller has long had its false, so the baseline is taken here, after the new
                // paths are in. A stale search asks nothing, as `unchanged` is tested first.
                if (unchanged && offer(search->result()))
                    m_document.take_check_baseline();
            });
    // Set after the connection, so that a quick search cannot finish unheard. The thread works on
    // its own copies of the arguments and does not touch the document.
    search->setFuture(QtConcurrent::run(find_moved_pilots, listed, project_path));
    return false;
}

void CheckController::locate_pilot(int row)
{
    if (row < 0 || row >= m_document.pilot_count())
        return;
    const QString missing = m_document.pilot_entries().at(row);
    m_locate_dialog.title = QStringLiteral("Locate %1").arg(last_path_part(missing));
    const bool chosen = m_desktop.choose_file(&m_window, m_locate_dialog, FileDialogMode::Open);
    // Copied before reset(), which follows whether or not a file was chosen.
    const QString picked = m_locate_dialog.file_name;
    m_locate_dialog.reset();
    if (!chosen)
        return;
    // The same proof as Add pilot's: a file that is no pilot does not go in.
    if (const Status checked = check_pilot_file(picked); !checked) {
        show_error(m_desktop, &m_window, QStringLiteral("File error"),
                   QStringLiteral("The entry was not changed.\n\n%1").arg(checked.error()));
        return;
    }
    QStringList paths = m_document.pilot_paths();
    paths[row] = QFileInfo(picked).absoluteFilePath();
    QList<int> others;
    for (int position = 0; position < paths.size(); ++position) {
        // Entries whose files exist are left out, so a file of the same name in the chosen folder
        // does not replace a working entry.
        if (position != row && !QFileInfo::exists(paths.at(position)))
            others.append(position);
    }
    QList<int> rows = relink_in_folder(paths, others, QFileInfo(picked).absolutePath());
    // The chosen row is not among `others`, so it cannot come twice. With row 3 chosen and 5 and 8
    // found in its folder, three rows change in one relink() call named "Relink 3 pilots"; row 3
    // alone is named "Locate pilot".
    rows.prepend(row);
    QStringList chosen_paths;
    for (int changed : rows)
        chosen_paths.append(paths.at(changed));
    m_document.relink(rows, chosen_paths,
                      rows.size() == 1 ? QStringLiteral("Locate pilot") : relink_text(rows.size()));
}

} // namespace vrk
