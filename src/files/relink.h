#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace vrk {

// The last part of a path, after its last '/' or '\': projects made on Windows name their pilots
// with backslashes, which are no separators here.
QString last_path_part(const QString& path);
// The part before that, up to the separator before it; empty for a bare name.
QString last_folder_part(const QString& path);

// What looking for a project's missing pilot files beside it found.
struct RelinkSearch {
    // The pilot list with every entry that was found uniquely replaced by the file's absolute
    // path; the other entries stay as they were.
    QStringList paths;
    // Positions (from 0) of the entries that do not exist where the project says.
    QList<int> missing;
    // Of those, the ones found once beside the project, and so replaced in `paths`.
    QList<int> relinked;
    // Of those, the ones whose name was found more than once (in two folders, or as two files
    // differing only in case), with the files found, one list per entry.
    QList<int> ambiguous;
    QList<QStringList> candidates;

    qsizetype still_missing() const { return missing.size() - relinked.size(); }
};

// Looks for each entry of `paths` that names no existing file by its file name, in the folder
// of `project_file` and in its subfolders down to two levels. A file in a folder named as the
// missing path's last folder is preferred (case-insensitively, as on Windows); within the files
// left, a name of the same case is preferred, otherwise the name matches case-insensitively.
// A name still found more than once is not relinked. Only files that read as pilot files (as
// check_pilot_file() proves) count, and only inside the project's folder tree: folders reached
// through symbolic links are not entered, and a linked file is taken only when it leads into
// the tree.
RelinkSearch find_moved_pilots(const QStringList& paths, const QString& project_file);

// Looks for the entries at `positions` (missing files) in `folder` alone, by file name, exact
// case first: "Locate..." of one entry also mends the others whose files lie beside it. Returns
// the positions that were found, with `paths` changed for them. Only files that read as pilot
// files count; the folder is the user's choice, so a linked file is taken wherever it leads.
QList<int> relink_in_folder(QStringList& paths, const QList<int>& positions, const QString& folder);

} // namespace vrk
