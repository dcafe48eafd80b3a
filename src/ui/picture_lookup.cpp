/*
 * Tries a fixed order of places for a picture name and stops at the first file found: the photo
 * folder under the upper-cased name, the same folder without regard to case, the project folder,
 * then the name as a path. Only the first of these returns an empty note; the later ones return
 * the path with a warning. When all fail, the path is empty and the note lists the places that
 * were tried.
 */
#include "picture_lookup.h"

#include <QDir>
#include <QFileInfo>

namespace vrk {
namespace {

// The file in `folder` that `name` opens there: the exact name, or any file whose name differs
// only in case when case does not matter. Empty when there is none.
QString file_in(const QString& folder, const QString& name, bool ignore_case)
{
    const QFileInfo exact(QDir(folder).filePath(name));
    if (exact.isFile())
        return exact.filePath();
    if (!ignore_case)
        return {};
    // The folder is taken from the joined path, so a name such as sub/hero.pcx is searched for in
    // sub. Only the last part is compared without case.
    const QDir dir = exact.dir();
    for (const QString& entry : dir.entryList(QDir::Files | QDir::Hidden)) {
        if (entry.compare(exact.fileName(), Qt::CaseInsensitive) == 0)
            return dir.filePath(entry);
    }
    return {};
}

} // namespace

PictureFound find_picture(const QString& name, const PictureSearch& search)
{
    if (name.trimmed().isEmpty())
        return {{}, QStringLiteral("no picture chosen")};
    QStringList looked;
    if (!search.photo_folder.isEmpty()) {
        // hero.pcx is asked for as HERO.PCX. With tool_ignores_case set, a file hero.pcx already
        // satisfies this first try and gets no note.
        const QString opened = name.toUpper();
        if (QString path = file_in(search.photo_folder, opened, search.tool_ignores_case);
            !path.isEmpty())
            return {path, {}};
        // A native tool opens only the upper-case name.
        if (QString path = file_in(search.photo_folder, name, true); !path.isEmpty())
            return {path, QStringLiteral("found as %1, but photos.exe opens %2: rename the file")
                              .arg(QFileInfo(path).fileName(), opened)};
        looked << QStringLiteral("in the photo script's folder %1").arg(search.photo_folder);
    }
    const QString not_seen = search.photo_folder.isEmpty()
                                 ? QStringLiteral("photos.exe looks in the photo script's "
                                                  "folder, not known before the first export")
                                 : QStringLiteral("photos.exe will not see it");
    if (!search.project_folder.isEmpty()) {
        if (QString path = file_in(search.project_folder, name, true); !path.isEmpty())
            return {path, QStringLiteral("found only beside the project: %1").arg(not_seen)};
        looked << QStringLiteral("beside the project");
    }
    const QString typed = search.typed_from.isEmpty() || QDir::isAbsolutePath(name)
                              ? name
                              : QDir(search.typed_from).filePath(name);
    if (QFileInfo(typed).isFile())
        return {QFileInfo(typed).absoluteFilePath(),
                QStringLiteral("found only at its typed path: %1").arg(not_seen)};
    looked << QStringLiteral("at its typed path");
    // The typed path was just added, so there is always a last entry to take. Three places read as
    // "a, b or c", one stands alone.
    const QString last = looked.takeLast();
    const QString places =
        looked.isEmpty() ? last
                         : QStringLiteral("%1 or %2").arg(looked.join(QStringLiteral(", ")), last);
    return {{}, QStringLiteral("cannot show %1: it is not %2").arg(name, places)};
}

} // namespace vrk
