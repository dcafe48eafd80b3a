#include "project_watcher.h"

#include "document/pilot_list_model.h"
#include "document/tournament_document.h"

#include <QFileInfo>
#include <QtConcurrent>

#include <utility>

namespace vrk {
namespace {

// QFileInfo(path).absolutePath() without a QFileInfo for the usual absolute, clean path: the
// list's every step asks it of all 32767 entries.
QString folder_of(const QString& path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    if (slash > 0 && path.startsWith(u'/') && !path.contains(QStringLiteral("//")) &&
        !path.contains(QStringLiteral("/.")))
        return path.left(slash);
    return QFileInfo(path).absolutePath();
}

// Whether folder_of(path) is `folder`, without making a string: `path` is the folder's entry
// of a plain name.
bool in_folder(const QString& path, const QString& folder)
{
    const qsizetype length = folder.size();
    return length > 1 && path.size() > length + 1 && path.at(length) == u'/' &&
           path.at(length + 1) != u'.' && QStringView(path).left(length) == folder &&
           path.indexOf(u'/', length + 1) < 0 && folder.startsWith(u'/');
}

} // namespace

ProjectWatcher::ProjectWatcher(TournamentDocument& document, QObject* parent)
    : QObject(parent), m_document(document)
{
    // The system takes milliseconds to start watching a folder of thousands of files: the
    // watch lives on a thread of its own, which the window's thread only tells what to watch.
    m_folders = new QFileSystemWatcher;
    m_folders->moveToThread(&m_watching);
    connect(&m_watching, &QThread::finished, m_folders, &QObject::deleteLater);
    m_watching.setObjectName(QStringLiteral("Folder watch"));
    m_watching.start(QThread::LowPriority);
    m_gather.setSingleShot(true);
    m_gather.setInterval(gather_ms);
    connect(m_folders, &QFileSystemWatcher::directoryChanged, this, [this](const QString& folder) {
        m_pending.insert(folder);
        m_gather.start();
    });
    // A file written in place changes no folder: the project file is watched itself as well.
    connect(m_folders, &QFileSystemWatcher::fileChanged, this, [this](const QString& file) {
        m_pending.insert(QFileInfo(file).absolutePath());
        m_gather.start();
    });
    connect(&m_gather, &QTimer::timeout, this, &ProjectWatcher::look_at_pending);
    connect(&m_looking, &QFutureWatcher<QHash<QString, Seen>>::finished, this,
            [this] { compare(m_looking.result()); });
    connect(&m_document, &TournamentDocument::saved, this, [this] {
        take_project_as_written();
        follow_document();
    });
    // The list's reset before it has counted the folders.
    connect(&m_document, &TournamentDocument::replaced, this, [this] {
        take_project_as_written();
        watch_folders();
    });
    const PilotListModel* list = m_document.pilot_model();
    connect(list, &QAbstractItemModel::rowsInserted, this,
            [this](const QModelIndex&, int first, int last) {
                for (int row = first; row <= last; ++row)
                    m_row_folders.insert(row, QString());
                if (count_rows(first, last, 1))
                    watch_folders();
            });
    connect(list, &QAbstractItemModel::rowsAboutToBeRemoved, this,
            [this](const QModelIndex&, int first, int last) {
                m_folders_left = count_rows(first, last, -1);
                m_row_folders.remove(first, last - first + 1);
            });
    connect(list, &QAbstractItemModel::rowsRemoved, this, [this] {
        if (std::exchange(m_folders_left, false))
            watch_folders();
    });
    // A move changes no folder.
    connect(list, &QAbstractItemModel::rowsMoved, this,
            [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                const QStringList moved = m_row_folders.mid(first, last - first + 1);
                m_row_folders.remove(first, moved.size());
                const int at = to > first ? to - int(moved.size()) : to;
                for (qsizetype i = 0; i < moved.size(); ++i)
                    m_row_folders.insert(at + i, moved.at(i));
            });
    connect(list, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& top, const QModelIndex& bottom, const QList<int>& roles) {
                if (!roles.isEmpty() && !roles.contains(Qt::DisplayRole))
                    return;
                const bool left = count_rows(top.row(), bottom.row(), -1);
                if (count_rows(top.row(), bottom.row(), 1) || left)
                    watch_folders();
            });
    connect(list, &QAbstractItemModel::modelReset, this, &ProjectWatcher::follow_document);
}

ProjectWatcher::~ProjectWatcher()
{
    m_looking.disconnect(this);
    m_looking.waitForFinished();
    m_watching.quit();
    m_watching.wait();
}

ProjectWatcher::Seen ProjectWatcher::look_at(const QString& path)
{
    const QFileInfo file(path);
    if (!file.exists())
        return {};
    return {true, file.size(), file.lastModified()};
}

void ProjectWatcher::take_project_as_seen()
{
    if (!m_project.isEmpty())
        m_seen.insert(m_project, look_at(m_project));
}

void ProjectWatcher::take_project_as_written()
{
    m_project =
        m_document.file().isEmpty() ? QString() : QFileInfo(m_document.file()).absoluteFilePath();
    take_project_as_seen();
}

void ProjectWatcher::follow_document()
{
    m_pilot_folders.clear();
    m_row_folders.clear();
    for (int row = 0; row < m_document.pilot_count(); ++row)
        m_row_folders.append(QString());
    count_rows(0, m_document.pilot_count() - 1, 1);
    watch_folders();
}

bool ProjectWatcher::count_rows(int first, int last, int by)
{
    bool folders_changed = false;
    // Neighbouring entries mostly share a folder: each run of them is counted at once, and its
    // rows share the folder's string.
    for (int row = first; row <= last;) {
        if (by > 0)
            m_row_folders[row] = folder_of(m_document.pilot_path(row));
        const QString folder = m_row_folders.at(row);
        int run = 1;
        for (; row + run <= last; ++run) {
            QString& next = m_row_folders[row + run];
            if (by < 0) {
                if (next != folder)
                    break;
            } else if (in_folder(m_document.pilot_path(row + run), folder)) {
                next = folder;
            } else {
                break;
            }
        }
        row += run;
        int& count = m_pilot_folders[folder];
        count += by * run;
        if (count == 0) {
            m_pilot_folders.remove(folder);
            folders_changed = true;
        } else if (count == by * run) {
            folders_changed = true;
        }
    }
    return folders_changed;
}

void ProjectWatcher::watch_folders()
{
    QSet<QString> folders;
    if (!m_project.isEmpty())
        folders.insert(QFileInfo(m_project).absolutePath());
    for (auto folder = m_pilot_folders.cbegin(); folder != m_pilot_folders.cend(); ++folder)
        folders.insert(folder.key());
    // Runs on the watch's thread, after what was asked before. Then the project file is
    // looked at once more, after the moment changes are gathered for, for a change made before
    // its watch stood.
    QMetaObject::invokeMethod(m_folders, [this, watcher = m_folders, project = m_project, folders] {
        watch(*watcher, project, folders);
        QMetaObject::invokeMethod(this, [this] {
            QTimer::singleShot(gather_ms, this, &ProjectWatcher::look_at_project);
        });
    });
}

void ProjectWatcher::look_at_project()
{
    if (m_project.isEmpty())
        return;
    const auto before = m_seen.constFind(m_project);
    if (before == m_seen.cend())
        return;
    const Seen now = look_at(m_project);
    if (now == before.value())
        return;
    m_seen.insert(m_project, now);
    if (now.exists)
        Q_EMIT project_changed();
    else
        Q_EMIT project_removed();
}

void ProjectWatcher::watch(QFileSystemWatcher& watcher, const QString& project,
                           QSet<QString> folders)
{
    if (!project.isEmpty() && !watcher.files().contains(project) && QFileInfo(project).isFile())
        watcher.addPath(project);
    for (const QString& file : watcher.files()) {
        if (file != project)
            watcher.removePath(file);
    }
    QStringList gone;
    for (const QString& folder : watcher.directories()) {
        if (!folders.remove(folder))
            gone.append(folder);
    }
    if (!gone.isEmpty())
        watcher.removePaths(gone);
    QStringList added;
    for (const QString& folder : std::as_const(folders)) {
        if (QFileInfo(folder).isDir())
            added.append(folder);
    }
    if (!added.isEmpty())
        watcher.addPaths(added);
}

void ProjectWatcher::look_at_pending()
{
    if (m_looking.isRunning()) {
        m_gather.start();
        return;
    }
    // Only the files of the changed folders that the tournament names.
    QStringList files;
    if (!m_project.isEmpty() && m_pending.contains(QFileInfo(m_project).absolutePath()))
        files.append(m_project);
    for (const QString& path : m_document.pilot_paths()) {
        if (m_pending.contains(folder_of(path)))
            files.append(path);
    }
    m_pending.clear();
    if (files.isEmpty())
        return;
    m_looking.setFuture(QtConcurrent::run([files] {
        QHash<QString, Seen> seen;
        for (const QString& file : files)
            seen.insert(file, look_at(file));
        return seen;
    }));
}

void ProjectWatcher::compare(const QHash<QString, Seen>& seen)
{
    for (auto file = seen.cbegin(); file != seen.cend(); ++file) {
        const auto before = m_seen.constFind(file.key());
        const bool known = before != m_seen.cend();
        if (known && before.value() == file.value())
            continue;
        m_seen.insert(file.key(), file.value());
        if (file.key() == m_project) {
            // Seen before the editor's own save finished renaming: nothing changed then.
            if (!known)
                continue;
            if (file.value().exists)
                Q_EMIT project_changed();
            else
                Q_EMIT project_removed();
        } else {
            // A pilot's first look comes from a change in its folder, so it is refreshed too.
            Q_EMIT pilot_changed(file.key());
        }
    }
    // A folder removed and made again is watched again.
    watch_folders();
}

} // namespace vrk
