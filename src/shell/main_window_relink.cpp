// Projects whose pilot files are no longer where they say: made on Windows, copied or moved.
#include "main_window.h"

#include "files/relink.h"
#include "pilot_list_widget.h"

#include <QDir>
#include <QFileInfo>

namespace vrk {
namespace {

// Mends pilot list entries whose files are no longer where the list says. offer_relink() searches
// for all of them after a project is loaded and asks once, while locate_pilot() lets the user pick
// a file for one entry and then tries the others in that file's folder. Both work on a separate
// list of paths and change the list on screen only at the end, through set_entries(), so a No, a
// Cancel or a refused file leaves it untouched.
QString was_were(qsizetype count)
{
    return count == 1 ? QStringLiteral("was") : QStringLiteral("were");
}

// The names found more than once, for the question: a few, and how many more.
QString ambiguous_names(const RelinkSearch& search, const QStringList& listed)
{
    if (search.ambiguous.isEmpty())
        return {};
    // With 7 such names, five are listed and the last line says "... and 2 more".
    constexpr qsizetype shown = 5;
    QStringList lines;
    for (qsizetype index = 0; index < std::min(shown, search.ambiguous.size()); ++index) {
        // The two lists run in parallel: ambiguous holds a pilot's position, and candidates holds
        // at the same index the places found for it. Positions count from 0, the text from 1.
        const int position = search.ambiguous.at(index);
        lines.append(QStringLiteral("pilot %1, %2: %3")
                         .arg(position + 1)
                         .arg(last_path_part(listed.at(position)),
                              search.candidates.at(index).join(QStringLiteral(", "))));
    }
    if (search.ambiguous.size() > shown)
        lines.append(QStringLiteral("... and %1 more").arg(search.ambiguous.size() - shown));
    return QStringLiteral("\n\nFound more than once, so not used (\"Locate...\" picks one):\n") +
           lines.join(u'\n');
}

} // namespace

// Returns true only if entries were changed. The caller then takes the new paths as the baseline
// for the check, so this must run after the project's pilots are in the list.
bool MainWindow::offer_relink(const QString& project_path)
{
    const QStringList listed = pilot_paths();
    const RelinkSearch search = find_moved_pilots(listed, project_path);
    if (search.relinked.isEmpty()) {
        // Nothing to offer, but what was found twice is worth knowing.
        if (!search.ambiguous.isEmpty())
            show_error(m_desktop, this, QStringLiteral("Pilot files not found"),
                       QStringLiteral("%1 of %2 pilot files %3 not found where the project says.")
                               .arg(search.missing.size())
                               .arg(listed.size())
                               .arg(was_were(search.missing.size())) +
                           ambiguous_names(search, listed));
        return false;
    }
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
    text += QStringLiteral(". Use them?") + ambiguous_names(search, listed);
    const auto answer =
        m_desktop.show_message(this, {QStringLiteral("Pilot files not found"), text,
                                      QMessageBox::Yes | QMessageBox::No, QMessageBox::Question});
    if (answer != QMessageBox::Yes)
        return false;
    // search.paths is indexed by list row, and only the rows in search.relinked are taken from it.
    set_entries(search.relinked, search.paths);
    return true;
}

void MainWindow::mnupilotlocate_Click()
{
    const int row = selected_pilot();
    if (row >= 0)
        locate_pilot(row);
}

void MainWindow::locate_pilot(int row)
{
    if (row < 0 || row >= List1->count())
        return;
    const QString missing = List1->item(row)->text();
    m_locate_dialog.title = QStringLiteral("Locate %1").arg(last_path_part(missing));
    const bool chosen = m_desktop.choose_file(this, m_locate_dialog, FileDialogMode::Open);
    // The choice is copied out before the reset, which readies the shared dialog for its next use.
    const QString picked = m_locate_dialog.file_name;
    m_locate_dialog.reset();
    if (!chosen)
        return;
    // The same proof as Add pilot's: a file that is no pilot does not go in.
    if (const Status checked = check_pilot_file(picked); !checked) {
        show_error(m_desktop, this, QStringLiteral("File error"),
                   QStringLiteral("The entry was not changed.\n\n%1").arg(checked.error()));
        return;
    }
    QStringList paths = pilot_paths();
    paths[row] = QFileInfo(picked).absoluteFilePath();
    QList<int> others;
    for (int position = 0; position < paths.size(); ++position) {
        // Entries whose files exist are left alone, even if the picked folder holds a file of the
        // same name.
        if (position != row && !QFileInfo::exists(paths.at(position)))
            others.append(position);
    }
    // The rows found there are returned, with their new paths put into paths. If row 0 was picked
    // and row 2 is found beside it, changed becomes 2, 0.
    QList<int> changed = relink_in_folder(paths, others, QFileInfo(picked).absolutePath());
    // The picked row is not among the others, so it is added here and gets written even if nothing
    // else was found.
    changed.append(row);
    set_entries(changed, paths);
}

// The rows must be valid both in the list and in paths, which holds an entry for every row and not
// just the changed ones. The names are refreshed once, after all the texts are set.
void MainWindow::set_entries(const QList<int>& rows, const QStringList& paths)
{
    QStringList changed;
    for (int row : rows) {
        List1->item(row)->setText(paths.at(row));
        changed.append(paths.at(row));
    }
    List1->refresh_names(changed);
}

void MainWindow::remember_check_baseline(const QStringList& paths)
{
    m_check_baseline = paths;
    // The remembered enemies belong to the earlier list order, so they go when a new baseline is
    // taken; check_request() hands both on together.
    m_meant_enemies.clear();
}

} // namespace vrk
