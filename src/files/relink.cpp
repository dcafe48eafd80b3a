#include "relink.h"

#include "pilot_record.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>
#include <utility>

namespace vrk {
namespace {

qsizetype last_separator(const QString& path, qsizetype before)
{
    const qsizetype slash = path.lastIndexOf(u'/', before);
    const qsizetype backslash = path.lastIndexOf(u'\\', before);
    return std::max(slash, backslash);
}

// A file that lies beside the project, with the name of the folder that holds it.
struct FoundFile {
    QString path;
    QString name;
    QString folder_name;
};

// The files of `folder` and of its subfolders down to `levels` more levels, by lower-case name.
// Folders reached through symbolic links are not entered, and a linked file is taken only when
// it lies in `tree` (a canonical path; empty: anywhere): the search stays inside the project's
// own tree.
void index_files(const QString& folder, int levels, const QString& tree,
                 QHash<QString, QList<FoundFile>>& index)
{
    const QDir dir(folder);
    const QString folder_name = dir.dirName();
    const QFileInfoList entries =
        dir.entryInfoList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
    for (const QFileInfo& entry : entries) {
        if (entry.isDir()) {
            if (levels > 0 && !entry.isSymLink())
                index_files(entry.absoluteFilePath(), levels - 1, tree, index);
            continue;
        }
        if (!entry.isFile())
            continue;
        if (entry.isSymLink() && !tree.isEmpty() &&
            !entry.canonicalFilePath().startsWith(tree + u'/'))
            continue;
        index[entry.fileName().toLower()].append(
            {entry.absoluteFilePath(), entry.fileName(), folder_name});
    }
}

// The files found for `name` that read as pilot files, as Add pilot would take them: a file
// of the right name may be anything (the project file itself, a note of the user's).
QList<FoundFile> pilot_files(const QHash<QString, QList<FoundFile>>& index, const QString& name)
{
    QList<FoundFile> pilots;
    for (const FoundFile& file : index.value(name.toLower())) {
        if (check_pilot_file(file.path))
            pilots.append(file);
    }
    return pilots;
}

// Narrows `files` to those `keep` accepts, unless none is.
template <class Keep> QList<FoundFile> preferred(const QList<FoundFile>& files, Keep keep)
{
    QList<FoundFile> kept;
    for (const FoundFile& file : files) {
        if (keep(file))
            kept.append(file);
    }
    return kept.isEmpty() ? files : kept;
}

bool exists(const QString& path)
{
    // A dangling symbolic link leads nowhere either.
    return !path.isEmpty() && QFileInfo::exists(path);
}

} // namespace

QString last_path_part(const QString& path)
{
    return path.mid(last_separator(path, -1) + 1);
}

QString last_folder_part(const QString& path)
{
    const qsizetype end = last_separator(path, -1);
    if (end <= 0)
        return {};
    const qsizetype start = last_separator(path, end - 1);
    return path.mid(start + 1, end - start - 1);
}

RelinkSearch find_moved_pilots(const QStringList& paths, const QString& project_file)
{
    RelinkSearch search;
    search.paths = paths;
    for (int position = 0; position < paths.size(); ++position) {
        if (!exists(paths.at(position)))
            search.missing.append(position);
    }
    if (search.missing.isEmpty())
        return search;

    QHash<QString, QList<FoundFile>> index;
    const QString tree = QFileInfo(project_file).absolutePath();
    index_files(tree, 2, QDir(tree).canonicalPath(), index);
    for (int position : std::as_const(search.missing)) {
        const QString& missing = paths.at(position);
        const QString name = last_path_part(missing);
        if (name.isEmpty())
            continue;
        QList<FoundFile> files = pilot_files(index, name);
        if (files.isEmpty())
            continue;
        const QString folder = last_folder_part(missing);
        files = preferred(files, [&folder](const FoundFile& file) {
            return !folder.isEmpty() && file.folder_name.compare(folder, Qt::CaseInsensitive) == 0;
        });
        files = preferred(files, [&name](const FoundFile& file) { return file.name == name; });
        if (files.size() == 1) {
            search.paths[position] = files.constFirst().path;
            search.relinked.append(position);
            continue;
        }
        QStringList found;
        for (const FoundFile& file : std::as_const(files))
            found.append(file.path);
        search.ambiguous.append(position);
        search.candidates.append(found);
    }
    return search;
}

QList<int> relink_in_folder(QStringList& paths, const QList<int>& positions, const QString& folder)
{
    QHash<QString, QList<FoundFile>> index;
    // The user chose this folder: what lies there is taken wherever a link leads.
    index_files(folder, 0, {}, index);
    QList<int> found;
    for (int position : positions) {
        const QString name = last_path_part(paths.at(position));
        const QList<FoundFile> files = preferred(
            pilot_files(index, name), [&name](const FoundFile& file) { return file.name == name; });
        if (files.size() != 1)
            continue;
        paths[position] = files.constFirst().path;
        found.append(position);
    }
    return found;
}

} // namespace vrk
